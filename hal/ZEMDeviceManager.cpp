#include "hal/ZEMDeviceManager.h"

#include "hal/Vantrel.h"
#include "hal/ZEMBoardTypes.h"
#include "hal/ZEMDeviceGroup.h"
#include "hal/ZEMEEPROM.h"
#include "hal/ZEMEppScanner.h"
#include "hal/ZEMEthernetScanner.h"
#include "hal/ZEMIpAddressProvider.h"
#include "hal/ZEMRemoteScanner.h"
#include "hal/ZemIpHlpApi.h"
#include "hal/ZEMFileVersionInfo.h"
#include "hal/ZEMLog.h"
#include "hal/ZEMMAL.h"
#include "hal/ZEMMessages.h"
#include "hal/ZEMUsbDevice.h"
#include "hal/ZEMUsbScanner.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

CZEMDeviceManager* CZEMDeviceManager::ms_pDeviceManager = nullptr;

namespace {

std::mutex g_instanceMutex;
// The address assignment's note was given to the user in this process.
std::atomic<bool> g_addressNoteTaken{false};

constexpr const char* kInvalidIndex = "The device index is invalid!";
constexpr int kLogLines = 100;
constexpr DWORD kPrepareWaitMs = 1000;

bool IsSimulated(BYTE searchPortType)
{
    return searchPortType == ZEM_PORT_SIMULATED || searchPortType == ZEM_PORT_SIMULATED2;
}

} // namespace

CZEMDeviceManager* CZEMDeviceManager::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!ms_pDeviceManager)
        ms_pDeviceManager = new CZEMDeviceManager;
    return ms_pDeviceManager;
}

void CZEMDeviceManager::KillInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete ms_pDeviceManager;
    ms_pDeviceManager = nullptr;
}

LONGLONG CZEMDeviceManager::MakeDeviceId(BYTE portType, const BYTE* mac)
{
    ULONGLONG id = static_cast<ULONGLONG>(portType) << 56;
    for (int i = 0; i < 6; ++i)
        id |= static_cast<ULONGLONG>(mac ? mac[i] : 0) << (8 * (5 - i));
    return static_cast<LONGLONG>(id);
}

CZEMDeviceManager::CZEMDeviceManager()
    : m_log(std::make_unique<CZEMLog>("DM_LOG.txt", kLogLines)),
      m_usbScanner(std::make_unique<CZEMUsbScanner>()),
      m_eppScanner(std::make_unique<CZEMEppScanner>()),
      m_ethernetScanner(std::make_unique<CZEMEthernetScanner>()),
      m_remoteScanner(std::make_unique<CZEMRemoteScanner>()),
      m_boardTypes(std::make_unique<CZEMBoardTypes>())
{
    CZEMMessageTable::GetInstance();
}

CZEMDeviceManager::~CZEMDeviceManager()
{
    StopHourlyTimer();
    m_eppScanner.reset();
    m_usbScanner.reset();
    m_ethernetScanner.reset();
    m_remoteScanner.reset();
    CZEMMessageTable::KillInstance();
    DeleteAllZEMGroups();
    m_log->Save();
    m_log->DisableLog();
}

// --- messages -----------------------------------------------------------------------------------

CString CZEMDeviceManager::MessageText(const char* messageId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CZEMMessageTable& table = CZEMMessageTable::GetInstance();
    CString text;
    return table.Lookup(messageId, text) ? text : table.GetFailureText();
}

void CZEMDeviceManager::SetLastError(const CString& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_lastError = text;
}

void CZEMDeviceManager::Report(const char* messageId, const char* context, DWORD code)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const CString text = MessageText(messageId);
    SetLastError(text);
    m_log->AddErrorCode(FormatString("%s->[%s]", context, text.c_str()).c_str(), code);
}

CString CZEMDeviceManager::GetErrorMessage(const CString& id)
{
    const CString text = MessageText(id.c_str());
    SetLastError(text);
    return text;
}

CString CZEMDeviceManager::GetLastErrorMessage() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_lastError;
}

void CZEMDeviceManager::SetEMessageFilePath(const CString& folder)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_messagePath = folder;
    // adapter.cfg and IpTable.cfg live beside the messages file.
    CZemIpHlpApi::SetConfigFolder(folder);
    CZEMIpAddressProvider::SetTableFolder(folder);
    CZEMMessageTable& table = CZEMMessageTable::GetInstance();
    table.SetFilePath(folder);
    if (table.GetCount() == 0)
        table.Load();
}

void CZEMDeviceManager::SetRemoteServerInfo(const CString& server, LONG port, const CString& securityCode, int option)
{
    m_serverName = server;
    m_serverPort = port;
    m_securityCode = securityCode;
    m_remoteOption = option;
}

// --- life cycle -----------------------------------------------------------------------------------

DWORD CZEMDeviceManager::Initialize()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_log->AddText("DeviceManager::Initialize()", CZEMLog::kEnter);
    m_lastError.Empty();

    CZEMMessageTable& table = CZEMMessageTable::GetInstance();
    table.SetFilePath(m_messagePath);
    if (table.GetCount() == 0 && !table.Load()) {
        m_lastError = table.GetFailureText();
        m_log->AddErrorCode(FormatString("%s->[%s]", "HAL-Messages->Load", m_lastError.c_str()).c_str(),
                            ZEM_DM_E_MESSAGES);
        m_log->AddText("DeviceManager::Initialize()", CZEMLog::kLeave);
        return ZEM_DM_E_MESSAGES;
    }

    const DWORD typesResult = m_boardTypes->Read(m_infPath);
    if (typesResult != 0) {
        m_lastError = MessageText("IDE_NO_INF_EXIST");
        m_log->AddErrorCode(m_lastError.c_str(), typesResult);
        m_log->AddText("DeviceManager::Initialize()", CZEMLog::kLeave);
        return typesResult;
    }

    int opened = 0;
    DWORD result = 0;
    bool remoteAsked = false;
    if (m_searchPortType & ZEM_PORT_USB) {
        const DWORD code = m_usbScanner->Open();
        if (code == 0) {
            m_usbScanner->SetBoardTypes(m_boardTypes.get());
            opened = 1;
        } else {
            Report("IDE_USB_OPENING", "USB-Initialize", code);
            result = code;
        }
    }
    if (m_searchPortType & ZEM_PORT_ETHERNET) {
        // Reports its own failures.
        const DWORD code = OpenEthernet();
        if (code == 0)
            opened = 1;
        else
            result = code;
    }
    if (m_searchPortType & ZEM_PORT_EPP) {
        const DWORD code = m_eppScanner->Open();
        if (code == 0) {
            opened = 1;
        } else {
            Report("IDE_PLINVO_OPENING", "EPP-Initialize", code);
            result = code;
        }
    }
    if (m_searchPortType == ZEM_PORT_REMOTE) {
        remoteAsked = true;
        result = OpenRemote();
        if (result != 0)
            Report("IDE_REMOTE_OPENING", "REMOTE-Initialize", result);
    }
    if (!remoteAsked && opened)
        result = 0;
    m_initialized = 1;
    m_log->AddText("DeviceManager::Initialize()", CZEMLog::kLeave);
    return result;
}

DWORD CZEMDeviceManager::ShutDown()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_initialized = 0;
    StopHourlyTimer();
    m_devices.RemoveAll();
    m_lastError.Empty();
    DWORD result = 0;
    if (m_searchPortType & ZEM_PORT_EPP) {
        result = m_eppScanner->Close();
        if (result != 0)
            m_lastError = MessageText("IDE_PLINVO_CLOSING");
    }
    if (result == 0 && (m_searchPortType & ZEM_PORT_USB)) {
        result = m_usbScanner->Close();
        if (result != 0)
            m_lastError = MessageText("IDE_USB_CLOSING");
    }
    StopHourlyTimer();
    if (result == 0 && (m_searchPortType & ZEM_PORT_ETHERNET)) {
        result = m_ethernetScanner->Close();
        if (result != 0)
            m_lastError = MessageText("IDE_TCP_CLOSING");
    }
    if (result == 0 && m_searchPortType == ZEM_PORT_REMOTE && m_remoteScanner->IsConnected()) {
        result = m_remoteScanner->Close();
        if (result != 0)
            m_lastError = MessageText("IDE_REMOTE_CLOSING");
    }
    DeleteAllZEMGroups();
    return result;
}

int CZEMDeviceManager::IsInitialized() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_initialized;
}

DWORD CZEMDeviceManager::OpenEthernet()
{
    StartHourlyTimer();
    CZEMIpAddressProvider* provider = CZEMIpAddressProvider::GetInstance();
    m_lastEthernetOpen = provider->Init();
    if (m_lastEthernetOpen != 0) {
        m_log->AddErrorCode("TCP-Initialize->[An old error code]", m_lastEthernetOpen);
        m_lastEthernetOpen = provider->Init();
    }
    if (m_lastEthernetOpen != 0) {
        Report("IDE_ERROR_READ_ADAPTER_INFO", "TCP-Initialize", ZEM_IPA_E_ADAPTER);
        return ZEM_IPA_E_ADAPTER;
    }
    const DWORD result = m_ethernetScanner->Open();
    const CString note = provider->GetNote();
    if (!note.IsEmpty())
        m_log->AddText(note.c_str(), CZEMLog::kLine);
    if (result != 0)
        Report("IDE_TCP_OPENING", "TCP-Initialize", result);
    return result;
}

CString CZEMDeviceManager::GetAddressAssignmentNote() const
{
    // A change of the search mode starts the address assignment anew.
    return CZEMIpAddressProvider::GetInstance()->GetNote();
}

CString CZEMDeviceManager::TakeAddressAssignmentNote()
{
    const CString note = GetAddressAssignmentNote();
    if (note.IsEmpty() || g_addressNoteTaken.exchange(true))
        return CString();
    return note;
}

void CZEMDeviceManager::ForgetAddressAssignmentNoteTaken()
{
    g_addressNoteTaken = false;
}

DWORD CZEMDeviceManager::OpenRemote()
{
    return m_remoteScanner->Open(m_serverName, m_serverPort, m_securityCode, m_remoteOption);
}

void CZEMDeviceManager::SetEthernetSearchMode(BYTE mode)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_ethernetScanner->SetEthernetSearchMode(mode);
}

BYTE CZEMDeviceManager::GetEthernetSearchMode() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_ethernetScanner->GetEthernetSearchMode();
}

void CZEMDeviceManager::SetRemoteScanMode(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_remoteScanner->IsConnected())
        m_remoteScanner->SetScanMode(mode);
}

void CZEMDeviceManager::StartHourlyTimer()
{
    std::lock_guard<std::mutex> lock(m_timerMutex);
    if (m_timer.joinable())
        return;
    m_timerStop = false;
    m_timer = std::thread([this] {
        std::unique_lock<std::mutex> wait(m_timerMutex);
        while (!m_timerStop) {
            if (m_timerWake.wait_for(wait, std::chrono::hours(1), [this] { return m_timerStop; }))
                break;
            wait.unlock();
            RefreshDHCPIPs();
            wait.lock();
        }
    });
}

void CZEMDeviceManager::StopHourlyTimer()
{
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        m_timerStop = true;
    }
    m_timerWake.notify_all();
    if (m_timer.joinable() && m_timer.get_id() != std::this_thread::get_id())
        m_timer.join();
}

void CZEMDeviceManager::RefreshDHCPIPs()
{
    std::vector<SDeviceManager> leased;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (INT_PTR i = 0; i < m_devices.GetSize(); ++i)
            if (m_devices[i].portType == ZEM_PORT_ETHERNET && m_devices[i].ipAddress != 0 && m_devices[i].leased)
                leased.push_back(m_devices[i]);
    }
    CZEMDhcpClient* dhcp = CZEMIpAddressProvider::GetInstance()->GetDhcpClient();
    if (!dhcp)
        return;
    // Not under the list's lock: each renewal waits for the server.
    for (const SDeviceManager& d : leased)
        dhcp->Renew(d.mac);
}

// --- scanning ---------------------------------------------------------------------------------------

int CZEMDeviceManager::ScanDevices()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i)
        m_devices[i].freshScanned = 0;
    if (IsSimulated(m_searchPortType)) {
        // The simulated board's record is all zero but its port type.
        SDeviceManager record{};
        record.portType = m_searchPortType;
        UpdateList(record);
    } else {
        if (m_searchPortType & ZEM_PORT_EPP)
            ScanEpp();
        if (m_searchPortType & ZEM_PORT_USB)
            ScanUsb();
        if (m_searchPortType & ZEM_PORT_ETHERNET)
            ScanEthernet();
        if (m_searchPortType == ZEM_PORT_REMOTE) {
            m_remoteScanner->SetSearchPortType(m_remoteSearchPortType);
            ScanRemote();
        }
    }
    return static_cast<int>(m_devices.GetSize());
}

int CZEMDeviceManager::ScanFamilies(BYTE families)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (IsSimulated(m_searchPortType) || m_searchPortType == ZEM_PORT_REMOTE)
        return ScanDevices();
    families &= m_searchPortType & (ZEM_PORT_USB | ZEM_PORT_ETHERNET | ZEM_PORT_EPP);
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i)
        if (m_devices[i].portType & families)
            m_devices[i].freshScanned = 0;
    if (families & ZEM_PORT_EPP)
        ScanEpp();
    if (families & ZEM_PORT_USB)
        ScanUsb();
    if (families & ZEM_PORT_ETHERNET)
        ScanEthernet();
    return static_cast<int>(m_devices.GetSize());
}

void CZEMDeviceManager::ScanEthernet()
{
    if (!m_ethernetScanner->IsOpen() || m_ethernetScanner->Search() != 0)
        return;
    for (int i = 0; i < m_ethernetScanner->GetCount(); ++i) {
        SDeviceManager record{};
        record.portType = ZEM_PORT_ETHERNET;
        record.portNumber = static_cast<BYTE>(i);
        record.busy = m_ethernetScanner->IsBusy(i);
        record.connectable = 1;
        record.ownBoard = 1;
        record.boardId = 0xFF;
        m_ethernetScanner->GetMacAddress(i, record.mac);
        m_ethernetScanner->GetAliasName(i, record.alias);
        record.productId = m_ethernetScanner->GetProductId(i);
        record.deviceId = MakeDeviceId(record.portType, record.mac);
        record.filtered = MatchesDeviceTypeFilter(record.productId) ? 0 : 1;
        UpdateList(record);
    }
}

void CZEMDeviceManager::ScanRemote()
{
    m_devices.RemoveAll();
    if (!m_remoteScanner->IsConnected() || m_remoteScanner->Search() != 0)
        return;
    const int count = m_remoteScanner->GetCount();
    for (int i = 0; i < count; ++i) {
        SDeviceManager record{};
        record.portType = ZEM_PORT_REMOTE;
        record.portNumber = static_cast<BYTE>(i);
        record.remotePortType = m_remoteScanner->GetRemotePortType(i);
        record.busy = m_remoteScanner->IsBusy(i);
        record.connectable = 1;
        record.ownBoard = 1;
        record.boardId = 0xFF;
        m_remoteScanner->GetMacAddress(i, record.mac);
        record.productId = m_remoteScanner->GetProductId(i);
        record.readyForMonitoring = m_remoteScanner->IsReadyForMonitoring(i);
        record.deviceId = MakeDeviceId(record.portType, record.mac);
        record.filtered = MatchesDeviceTypeFilter(record.productId) ? 0 : 1;
        UpdateList(record);
    }
}

void CZEMDeviceManager::ScanEpp()
{
    if (!m_eppScanner->IsInitialized() || m_eppScanner->Search() != 0)
        return;
    for (int i = 0; i < m_eppScanner->GetCount(); ++i) {
        const CZEMEppScanner::Record* found = m_eppScanner->At(i);
        SDeviceManager record{};
        record.portType = ZEM_PORT_EPP;
        record.portNumber = static_cast<BYTE>(i + 1);
        record.busy = found->busy;
        record.connectable = found->connectable;
        record.ownBoard = found->ownBoard;
        record.boardId = found->boardId;
        std::memcpy(record.mac, found->mac, 6);
        record.productId = found->productId;
        record.deviceId = MakeDeviceId(record.portType, record.mac);
        record.filtered = MatchesDeviceTypeFilter(record.productId) ? 0 : 1;
        UpdateList(record);
    }
}

void CZEMDeviceManager::ScanUsb()
{
    if (!m_usbScanner->IsInitialized() || m_usbScanner->Search() != 0)
        return;
    for (int i = 0; i < m_usbScanner->GetCount(); ++i) {
        SDeviceManager record{};
        record.portType = ZEM_PORT_USB;
        record.portNumber = static_cast<BYTE>(i);
        m_usbScanner->GetDeviceFileName(i, record.deviceFileName);
        record.busy = m_usbScanner->IsBusy(i);
        record.connectable = m_usbScanner->IsConnectable(i);
        record.ownBoard = m_usbScanner->IsZEMDevice(i);
        record.boardId = m_usbScanner->GetBoardId(i);
        record.usb2 = m_usbScanner->IsUSB2Device(i);
        m_usbScanner->GetMacAddress(i, record.mac);
        m_usbScanner->GetAliasName(i, record.alias);
        record.productId = m_usbScanner->GetProductId(i);
        record.deviceId = MakeDeviceId(record.portType, record.mac);
        record.filtered = MatchesDeviceTypeFilter(record.productId) ? 0 : 1;
        UpdateList(record);
    }
}

bool CZEMDeviceManager::MatchesDeviceTypeFilter(WORD productId) const
{
    return m_boardTypes->MatchesDeviceTypeFilter(productId, m_deviceTypeFilter);
}

void CZEMDeviceManager::UpdateList(SDeviceManager record)
{
    SDeviceManager* known = nullptr;
    for (INT_PTR i = 0; i < m_devices.GetSize() && !known; ++i) {
        SDeviceManager& d = m_devices[i];
        if (d.deviceId == record.deviceId && d.productId == record.productId && d.boardId == record.boardId)
            known = &d;
    }
    if (known) {
        // A known board keeps what was set for it (address, bound objects,
        // multilink order) and takes what a scan tells afresh.
        known->freshScanned = 1;
        known->portNumber = record.portNumber;
        std::memcpy(known->deviceFileName, record.deviceFileName, sizeof known->deviceFileName);
        known->busy = record.busy;
        known->connectable = record.connectable;
        known->leased = 0;
    } else {
        record.freshScanned = 1;
        m_devices.Add(record);
    }
    DeleteAllZEMGroups();
    FillDeviceGroupList();
}

// --- the list -----------------------------------------------------------------------------------------

SDeviceManager* CZEMDeviceManager::At(int index)
{
    return index >= 0 && index < m_devices.GetSize() ? &m_devices[index] : nullptr;
}

const SDeviceManager* CZEMDeviceManager::At(int index) const
{
    return index >= 0 && index < m_devices.GetSize() ? &m_devices[index] : nullptr;
}

int CZEMDeviceManager::IndexOf(LONGLONG id) const
{
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i) {
        if (m_devices[i].deviceId == id)
            return static_cast<int>(i);
    }
    return -1;
}

template <typename R, typename F>
R CZEMDeviceManager::WithIndex(int index, R failure, F read) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const SDeviceManager* record = At(index);
    return record ? read(*record) : failure;
}

template <typename R, typename F>
R CZEMDeviceManager::WithId(LONGLONG id, R failure, F read) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return WithIndex(IndexOf(id), failure, read);
}

int CZEMDeviceManager::GetMaxDevices() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(m_devices.GetSize());
}

int CZEMDeviceManager::IsDeviceIndexValid(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return At(index) ? 1 : 0;
}

int CZEMDeviceManager::GetAvailableDevicesIndexes(CByteArray& out) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i) {
        const SDeviceManager& d = m_devices[i];
        if (!d.filtered && !d.busy && d.freshScanned)
            out.Add(static_cast<BYTE>(i));
    }
    return static_cast<int>(out.GetSize());
}

int CZEMDeviceManager::GetAvailableDevicesIds(CArray<LONGLONG, LONGLONG>& out) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i) {
        const SDeviceManager& d = m_devices[i];
        if (!d.filtered && !d.busy && d.freshScanned)
            out.Add(d.deviceId);
    }
    return static_cast<int>(out.GetSize());
}

int CZEMDeviceManager::GetDeviceIndex(LONGLONG id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return IndexOf(id);
}

int CZEMDeviceManager::GetDeviceIndex(BYTE portType, const BYTE* mac) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (INT_PTR i = 0; mac && i < m_devices.GetSize(); ++i) {
        if (m_devices[i].portType == portType && std::memcmp(m_devices[i].mac, mac, 6) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int CZEMDeviceManager::GetDeviceIndex(BYTE portType, const CString& mac) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i) {
        CString text;
        GetMacAddress(static_cast<int>(i), text);
        if (m_devices[i].portType == portType && text == mac)
            return static_cast<int>(i);
    }
    return -1;
}

LONGLONG CZEMDeviceManager::GetDeviceId(int index) const
{
    return WithIndex(index, LONGLONG(0), [](const SDeviceManager& d) { return d.deviceId; });
}

void CZEMDeviceManager::GetDeviceList(CArray<SDeviceManager, const SDeviceManager&>& out) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i)
        out.Add(m_devices[i]);
}

void CZEMDeviceManager::SetDeviceList(const CArray<SDeviceManager, const SDeviceManager&>& list)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_devices.RemoveAll();
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        m_devices.Add(list[i]);
}

void CZEMDeviceManager::RemoveDevice(LONGLONG id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int index = IndexOf(id);
    if (index >= 0)
        m_devices.RemoveAt(index);
}

int CZEMDeviceManager::GetSingleMasterDevices(CArray<LONGLONG, LONGLONG>& out) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i) {
        const SDeviceManager& d = m_devices[i];
        if (!d.freshScanned || !m_boardTypes->IsDualBoard(d.productId))
            continue;
        const SDeviceManager* second = At(IndexOf(d.deviceId + 1));
        if (!second || !second->freshScanned)
            out.Add(d.deviceId);
    }
    return static_cast<int>(out.GetSize());
}

int CZEMDeviceManager::HasUnreadySlave(LONGLONG id) const
{
    CArray<LONGLONG, LONGLONG> masters;
    GetSingleMasterDevices(masters);
    for (INT_PTR i = 0; i < masters.GetSize(); ++i) {
        if (masters[i] == id)
            return 1;
    }
    return 0;
}

int CZEMDeviceManager::HasUnreadySlave(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const SDeviceManager* d = At(index);
    return d ? HasUnreadySlave(d->deviceId) : 0;
}

// --- board types -----------------------------------------------------------------------------------

void CZEMDeviceManager::GetBoardTypes(const SBOARD_TYPES** out) const
{
    if (out)
        *out = m_boardTypes->GetBoardTypes();
}

int CZEMDeviceManager::GetBoardTypesCount() const
{
    return m_boardTypes->GetBoardTypesCount();
}

int CZEMDeviceManager::GetBoardTypeString(WORD productId, char* out) const
{
    return m_boardTypes->GetBoardTypeString(productId, out);
}

int CZEMDeviceManager::IsDualBoard(WORD productId) const
{
    return m_boardTypes->IsDualBoard(productId);
}

int CZEMDeviceManager::IsKWTSupportedBoard(WORD productId) const
{
    return m_boardTypes->IsKWTSupportedBoard(productId);
}

int CZEMDeviceManager::IsDualRVOBoard(WORD productId) const
{
    return m_boardTypes->IsDualRVOBoard(productId);
}

// --- the USB library's version -----------------------------------------------------------------------

DWORD CZEMDeviceManager::GetUSBDriverVersion(DWORD* a, DWORD* b, DWORD* c, DWORD* d)
{
    DWORD numbers[4] = {};
    auto give = [&](DWORD result) {
        if (a)
            *a = numbers[0];
        if (b)
            *b = numbers[1];
        if (c)
            *c = numbers[2];
        if (d)
            *d = numbers[3];
        return result;
    };
    const CString path = CZEMUsbDevice::DriverLibraryPath();
    CZEMFileVersionInfo info(path);
    CString version;
    if (path.IsEmpty() || !info.Load() || !info.GetFileVersion(version) || version.Find('.') < 0)
        return give(0xFFFFFFFF);
    std::vector<DWORD> parts;
    const std::string text = version.str();
    for (size_t at = 0;;) {
        const size_t dot = text.find('.', at);
        parts.push_back(static_cast<DWORD>(std::strtoul(text.substr(at, dot - at).c_str(), nullptr, 10)));
        if (dot == std::string::npos)
            break;
        at = dot + 1;
    }
    // The first number, the next ones in order, and always the last into d
    // (three numbers leave c at 0).
    numbers[0] = parts.front();
    numbers[3] = parts.back();
    if (parts.size() >= 3)
        numbers[1] = parts[1];
    if (parts.size() >= 4)
        numbers[2] = parts[2];
    return give(0);
}

int CZEMDeviceManager::CheckUSBDriverVersion()
{
    DWORD a = 0, b = 0, c = 0, d = 0;
    if (GetUSBDriverVersion(&a, &b, &c, &d) != 0) {
        Report("IDE_USB_GET_DRIVER_VERSION_FAILED", "USB-Initialize", 0xFFFFFFFF);
        return 0;
    }
    if (a < 8) {
        Report("IDE_USB_WRONG_DRIVER_VERSION", "USB-Initialize", a);
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_usbScanner->Close();
        return 0;
    }
    return 1;
}

// --- per board ----------------------------------------------------------------------------------------

BYTE CZEMDeviceManager::GetPortType(int index) const
{
    return WithIndex(index, BYTE(0xFF), [](const SDeviceManager& d) { return d.portType; });
}

BYTE CZEMDeviceManager::GetPortType(LONGLONG id) const
{
    return WithId(id, BYTE(0xFF), [](const SDeviceManager& d) { return d.portType; });
}

BYTE CZEMDeviceManager::GetPortNumber(int index) const
{
    return WithIndex(index, BYTE(0xFF), [](const SDeviceManager& d) { return d.portNumber; });
}

BYTE CZEMDeviceManager::GetPortNumber(LONGLONG id) const
{
    return WithId(id, BYTE(0xFF), [](const SDeviceManager& d) { return d.portNumber; });
}

PortId CZEMDeviceManager::GetPortIdentity(int index) const
{
    return WithIndex(index, MakePortId(0xFFFFFFFF), [index](const SDeviceManager& d) {
        switch (d.portType) {
        case ZEM_PORT_USB:
        case ZEM_PORT_EPP:
        case ZEM_PORT_REMOTE:
            return MakePortId(d.portNumber);
        case ZEM_PORT_ETHERNET:
            return MakePortId(d.ipAddress);
        default:
            return MakePortId(static_cast<DWORD>(index));
        }
    });
}

PortId CZEMDeviceManager::GetPortIdentity(LONGLONG id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return GetPortIdentity(IndexOf(id));
}

#define OST_DM_FLAG(name, field)                                                                             \
    int CZEMDeviceManager::name(int index) const                                                             \
    {                                                                                                        \
        return WithIndex(index, 0, [](const SDeviceManager& d) { return d.field; });                       \
    }                                                                                                        \
    int CZEMDeviceManager::name(LONGLONG id) const                                                           \
    {                                                                                                        \
        return WithId(id, 0, [](const SDeviceManager& d) { return d.field; });                             \
    }
OST_DM_FLAG(IsBusy, busy)
OST_DM_FLAG(IsConnectable, connectable)
OST_DM_FLAG(IsZEMDevice, ownBoard)
OST_DM_FLAG(IsFiltered, filtered)
OST_DM_FLAG(IsFreshScanned, freshScanned)
OST_DM_FLAG(IsReadyForMonitoring, readyForMonitoring)
#undef OST_DM_FLAG

BYTE CZEMDeviceManager::GetBoardId(int index) const
{
    return WithIndex(index, BYTE(0xFF), [](const SDeviceManager& d) { return d.boardId; });
}

BYTE CZEMDeviceManager::GetBoardId(LONGLONG id) const
{
    return WithId(id, BYTE(0xFF), [](const SDeviceManager& d) { return d.boardId; });
}

int CZEMDeviceManager::GetMacAddress(int index, BYTE* mac) const
{
    return WithIndex(index, 0, [mac](const SDeviceManager& d) {
        if (!mac)
            return 0;
        std::memcpy(mac, d.mac, 6);
        return 1;
    });
}

int CZEMDeviceManager::GetMacAddress(LONGLONG id, BYTE* mac) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return GetMacAddress(IndexOf(id), mac);
}

int CZEMDeviceManager::GetMacAddress(int index, CString& text) const
{
    BYTE mac[6];
    const int result = GetMacAddress(index, mac);
    text = result ? FormatString("%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5])
                  : CString("FFFFFFFFFFFF");
    return result;
}

int CZEMDeviceManager::GetMacAddress(LONGLONG id, CString& text) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return GetMacAddress(IndexOf(id), text);
}

int CZEMDeviceManager::GetMacAddress(int index, char* out) const
{
    CString text;
    if (!out || !GetMacAddress(index, text))
        return 0;
    std::memcpy(out, text.c_str(), 13);
    return 1;
}

WORD CZEMDeviceManager::GetProductId(int index) const
{
    return WithIndex(index, WORD(0xFFFF), [](const SDeviceManager& d) { return d.productId; });
}

WORD CZEMDeviceManager::GetProductId(LONGLONG id) const
{
    return WithId(id, WORD(0xFFFF), [](const SDeviceManager& d) { return d.productId; });
}

DWORD CZEMDeviceManager::GetIP(int index) const
{
    return WithIndex(index, DWORD(0xFFFFFFFF), [](const SDeviceManager& d) { return d.ipAddress; });
}

DWORD CZEMDeviceManager::GetIP(LONGLONG id) const
{
    return WithId(id, DWORD(0xFFFFFFFF), [](const SDeviceManager& d) { return d.ipAddress; });
}

void CZEMDeviceManager::GiveProductId(const SDeviceManager& record, CVantrel* hal) const
{
    // A simulated board has no product to give.
    if (hal && !IsSimulated(m_searchPortType))
        hal->SetProductId(record.productId);
}

int CZEMDeviceManager::SetMAL(int index, CZEMMAL* mal)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SDeviceManager* d = At(index);
    if (!d)
        return 0;
    if (mal)
        GiveProductId(*d, mal->GetHAL());
    d->mal = mal;
    return 1;
}

int CZEMDeviceManager::SetMAL(LONGLONG id, CZEMMAL* mal)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return SetMAL(IndexOf(id), mal);
}

CZEMMAL* CZEMDeviceManager::GetMAL(int index) const
{
    return WithIndex(index, static_cast<CZEMMAL*>(nullptr), [](const SDeviceManager& d) { return d.mal; });
}

CZEMMAL* CZEMDeviceManager::GetMAL(LONGLONG id) const
{
    return WithId(id, static_cast<CZEMMAL*>(nullptr), [](const SDeviceManager& d) { return d.mal; });
}

int CZEMDeviceManager::SetHAL(int index, CVantrel* hal)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SDeviceManager* d = At(index);
    if (!d)
        return 0;
    GiveProductId(*d, hal);
    d->hal = hal;
    return 1;
}

int CZEMDeviceManager::SetHAL(LONGLONG id, CVantrel* hal)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return SetHAL(IndexOf(id), hal);
}

CVantrel* CZEMDeviceManager::GetHAL(int index) const
{
    return WithIndex(index, static_cast<CVantrel*>(nullptr), [](const SDeviceManager& d) { return d.hal; });
}

CVantrel* CZEMDeviceManager::GetHAL(LONGLONG id) const
{
    return WithId(id, static_cast<CVantrel*>(nullptr), [](const SDeviceManager& d) { return d.hal; });
}

BYTE CZEMDeviceManager::GetMultiLinkOrder(int index) const
{
    return WithIndex(index, BYTE(0xFF), [](const SDeviceManager& d) { return d.multiLinkOrder; });
}

BYTE CZEMDeviceManager::GetMultiLinkOrder(LONGLONG id) const
{
    return WithId(id, BYTE(0xFF), [](const SDeviceManager& d) { return d.multiLinkOrder; });
}

int CZEMDeviceManager::SetMultiLinkOrder(int index, BYTE order)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SDeviceManager* d = At(index);
    if (!d)
        return 0;
    d->multiLinkOrder = order;
    return 1;
}

int CZEMDeviceManager::SetMultiLinkOrder(LONGLONG id, BYTE order)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return SetMultiLinkOrder(IndexOf(id), order);
}

void CZEMDeviceManager::SetBusyFlag(int index, int busy)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (SDeviceManager* d = At(index))
        d->busy = busy;
}

void CZEMDeviceManager::SetBusyFlag(LONGLONG id, int busy)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i) {
        if (m_devices[i].deviceId == id)
            m_devices[i].busy = busy;
    }
}

void CZEMDeviceManager::SetConnectableFlag(int index, int connectable)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (SDeviceManager* d = At(index))
        d->connectable = connectable;
}

void CZEMDeviceManager::SetConnectableFlag(LONGLONG id, int connectable)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i) {
        if (m_devices[i].deviceId == id)
            m_devices[i].connectable = connectable;
    }
}

int CZEMDeviceManager::GetAliasName(int index, char* out) const
{
    return WithIndex(index, 0, [out](const SDeviceManager& d) {
        if (!out)
            return 0;
        std::memcpy(out, d.alias, sizeof d.alias);
        out[sizeof d.alias] = '\0';
        return 1;
    });
}

int CZEMDeviceManager::GetAliasName(LONGLONG id, char* out) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int index = IndexOf(id);
    return index < 0 ? 0 : GetAliasName(index, out);
}

int CZEMDeviceManager::SetAliasName(int index, const char* alias)
{
    // The board is written outside the lock; the record takes the alias
    // once the board has it.
    CZEMMAL* mal = GetMAL(index);
    CZEMEEPROM* eeprom = mal ? mal->GetHAL()->GetEEPROM() : nullptr;
    if (!eeprom || !alias)
        return 0;
    BYTE bytes[20] = {};
    std::memcpy(bytes, alias, strnlen(alias, sizeof bytes));
    if (!eeprom->LoadEEPROM(0))
        return 0;
    eeprom->SetAliasName(bytes);
    if (!eeprom->SaveEEPROM(0))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SDeviceManager* d = At(index);
    if (!d)
        return 0;
    std::memcpy(d->alias, bytes, sizeof d->alias);
    return 1;
}

int CZEMDeviceManager::SetAliasName(LONGLONG id, const char* alias)
{
    return SetAliasName(GetDeviceIndex(id), alias);
}

int CZEMDeviceManager::GetDeviceFileName(int index, char* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const SDeviceManager* d = At(index);
    if (!d) {
        m_lastError = kInvalidIndex;
        return 0;
    }
    m_lastError.Empty();
    if (out)
        std::memcpy(out, d->deviceFileName, strnlen(d->deviceFileName, sizeof d->deviceFileName - 1) + 1);
    return 1;
}

int CZEMDeviceManager::GetDeviceFileName(LONGLONG id, char* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return GetDeviceFileName(IndexOf(id), out);
}

int CZEMDeviceManager::IsUSB2Device(int index) const
{
    return WithIndex(index, 0, [](const SDeviceManager& d) { return d.portType == ZEM_PORT_USB ? d.usb2 : 0; });
}

int CZEMDeviceManager::GetRemotePortType(int index) const
{
    return WithIndex(index, 255, [](const SDeviceManager& d) { return d.remotePortType; });
}

int CZEMDeviceManager::IsMatchWithSearchPortType(int index) const
{
    return WithIndex(index, 0, [this](const SDeviceManager& d) {
        const BYTE s = m_searchPortType;
        return d.portType == (s & ZEM_PORT_USB) || d.portType == (s & ZEM_PORT_ETHERNET) ||
                       d.portType == (s & ZEM_PORT_EPP) || d.portType == (s & ZEM_PORT_REMOTE)
                   ? 1
                   : 0;
    });
}

int CZEMDeviceManager::IsMatchWithSearchPortType(LONGLONG id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return IsMatchWithSearchPortType(IndexOf(id));
}

// --- preparing a board -------------------------------------------------------------------------------

int CZEMDeviceManager::PrepareDevice(int index, int)
{
    const BYTE portType = GetPortType(index);
    if (!IsDeviceIndexValid(index)) {
        SetLastError(kInvalidIndex);
        return 0;
    }
    if (portType == ZEM_PORT_ETHERNET)
        return PrepareEthernetDevice(index) == 0 ? 1 : 0;
    // Not under the lock: the board is given time to settle.
    vantrel::Pause(kPrepareWaitMs);
    SetLastError(CString());
    return 1;
}

int CZEMDeviceManager::PrepareDevice(LONGLONG id, int unused)
{
    const int index = GetDeviceIndex(id);
    if (index < 0) {
        const ULONGLONG bits = static_cast<ULONGLONG>(id);
        SetLastError(FillPlaceholders(MessageText("IDE_BOARD_WAS_NOT_DETECTED"),
                                      {static_cast<long long>((bits >> 32) & 0xFFFF),
                                       static_cast<long long>(bits & 0xFFFFFFFF)}));
        return 0;
    }
    return PrepareDevice(index, unused);
}

DWORD CZEMDeviceManager::PrepareEthernetDevice(int index)
{
    SDeviceManager record;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        record = *At(index);
    }
    DWORD ip = record.ipAddress;
    int leased = 0;
    DWORD server = 0;
    if (m_ethernetScanner->GetEthernetSearchMode() != 0) {
        // Not under the list's lock: a DHCP exchange waits for the server.
        const DWORD code = CZEMIpAddressProvider::GetInstance()->GetAddress(&ip, record.mac, &leased, &server);
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            if (SDeviceManager* d = At(index)) {
                d->leased = leased;
                d->leaseServer = server;
            }
        }
        if (code == ZEM_IPA_E_IN_USE) {
            SetLastError(FillPlaceholders(MessageText("IDE_CONFLICT_AUTOIP"),
                                          {CZemIpHlpApi::IpToString(ip).c_str()}));
            return code;
        }
        if (code != 0) {
            SetLastError(MessageText("IDE_GET_FREE_IP_REQUEST"));
            return code;
        }
    }
    if (CZemIpHlpApi::GetInstance()->IsIpValid(ip) && m_ethernetScanner->SetIpAddress(record.portNumber, ip) == 0) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (SDeviceManager* d = At(index)) {
            d->ipAddress = ip;
            if (d->hal)
                d->hal->SetPortIdentity(MakePortId(ip));
        }
        m_lastError.Empty();
        return 0;
    }
    CString mac;
    GetMacAddress(index, mac);
    SetLastError(FillPlaceholders(MessageText("IDE_IP_ASSIGNING_ERROR"),
                                  {CZemIpHlpApi::IpToString(ip).c_str(), mac.c_str()}));
    return ZEM_ETH_E_SHORT_SEND;
}

DWORD CZEMDeviceManager::SetManuallyIP(int index, DWORD ip)
{
    CZemIpHlpApi* helper = CZemIpHlpApi::GetInstance();
    if (!helper->IsIpValid(ip))
        return 17;
    if (!helper->IsIpInAValidSubnet(ip, 0))
        return 20;
    SDeviceManager record;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!At(index))
            return 4;
        record = *At(index);
    }
    if (helper->HasIpConflict(ip, record.mac) > 0)
        return ZEM_IPA_E_IN_USE;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (SDeviceManager* d = At(index))
        d->ipAddress = ip;
    return 0;
}

DWORD CZEMDeviceManager::SetManuallyIP(LONGLONG id, DWORD ip)
{
    const int index = GetDeviceIndex(id);
    if (index < 0)
        return 15;
    return SetManuallyIP(index, ip);
}

DWORD CZEMDeviceManager::ReleaseDevice(int index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const SDeviceManager* d = At(index);
    if (d && d->portType == ZEM_PORT_ETHERNET && d->ipAddress != 0 && d->leased)
        return ReleaseLease(*d);
    return 0;
}

DWORD CZEMDeviceManager::ReleaseDevice(LONGLONG id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return ReleaseDevice(IndexOf(id));
}

DWORD CZEMDeviceManager::ReleaseLease(const SDeviceManager& record)
{
    CZEMDhcpClient* dhcp = CZEMIpAddressProvider::GetInstance()->GetDhcpClient();
    return dhcp ? static_cast<DWORD>(dhcp->Release(record.ipAddress, record.mac, record.leaseServer)) : 0;
}

// --- groups ------------------------------------------------------------------------------------------------

void CZEMDeviceManager::DeleteAllZEMGroups()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (INT_PTR i = 0; i < m_groups.GetSize(); ++i)
        delete m_groups[i];
    m_groups.RemoveAll();
}

void CZEMDeviceManager::FillDeviceGroupList()
{
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i) {
        if (m_devices[i].filtered)
            continue;
        auto* group = new CZEMDeviceGroup;
        group->SetZEMGroupName("Group");
        group->SetZEMGroupDeviceID(m_devices[i].deviceId);
        m_groups.Add(group);
    }
}

int CZEMDeviceManager::GetZEMGroupsNo() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(m_groups.GetSize());
}

CZEMDeviceGroup* CZEMDeviceManager::GetZEMDeviceGroup(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return index >= 0 && index < m_groups.GetSize() ? m_groups[index] : nullptr;
}

int CZEMDeviceManager::SetZEMDeviceGroup(CZEMDeviceGroup* group)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_groups.Add(group);
    return 1;
}

int CZEMDeviceManager::RemoveZEMGroup(int index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (index < 0 || index >= m_groups.GetSize())
        return 0;
    delete m_groups[index];
    m_groups.RemoveAt(index);
    return 1;
}

int CZEMDeviceManager::RemoveDeviceFromDeviceGroups(LONGLONG id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (INT_PTR i = 0; i < m_groups.GetSize(); ++i) {
        CZEMDeviceGroup* group = m_groups[i];
        if (group->GetNumOfDevices() == 1 && group->GetZEMGroupDeviceID(0) == id) {
            delete group;
            m_groups.RemoveAt(i);
            return 1;
        }
    }
    return 0;
}

void CZEMDeviceManager::SetSerializedGroup(CZEMDeviceGroup* group)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_serializedGroups.Add(group);
}

int CZEMDeviceManager::NumOfSerializedGroups() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(m_serializedGroups.GetSize());
}

CZEMDeviceGroup* CZEMDeviceManager::GetSerializedGroup(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return index >= 0 && index < m_serializedGroups.GetSize() ? m_serializedGroups[index] : nullptr;
}
