#include "devselect/ZEMPortSelect.h"

#include "devselect/DeviceRows.h"
#include "devselect/RemoteConnectionDlg.h"
#include "devselect/WxSelectionUi.h"
#include "hal/ZEMDeviceGroup.h"
#include "hal/ZEMDeviceManager.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <cstring>

CZEMPortSelect::CZEMPortSelect() : m_wxUi(std::make_unique<devselect::CWxSelectionUi>()), m_ui(m_wxUi.get()) {}

CZEMPortSelect::~CZEMPortSelect() = default;

int CZEMPortSelect::SelectPort(const char* cfgFile, BYTE flags)
{
    SetCfgFileName(cfgFile);
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    m_groupMode = flags == kGroupFlags;
    ReadCFG();
    if (flags & kMonitoringFlag) {
        const int result = MonitoringSelectPort(flags);
        WriteCFG();
        return result;
    }
    // A cancelled adapter choice leaves the quiet way out, not the dialog.
    const bool adapterCancelled = m_portType == kEthernet && !m_ui->ChooseAdapter(dm->GetEMessageFilePath());
    if (!adapterCancelled) {
        const int quick = QuickReconnect();
        if (quick >= 0)
            return quick;
    }

    devselect::CDeviceSelection& dlg = m_selection;
    dlg.m_portKind = m_portType;
    dlg.m_flags = flags;
    dlg.m_visibility = m_visibility;
    dlg.m_enability = m_enability;
    dlg.m_scanDuration = m_scanDuration;
    dlg.m_downloadAddress = m_downloadAddress;
    if (!m_ui->RunSelectionDialog(dlg))
        return 0;
    m_portType = dlg.m_portKind;
    m_deviceIndex = dlg.m_deviceIndex;
    dm = CZEMDeviceManager::GetInstance();
    if (m_groupMode) {
        m_chosen.RemoveAll();
        m_stored.lastIds.RemoveAll();
        m_stored.lastOrders.RemoveAll();
        for (INT_PTR i = 0; i < dlg.m_chosen.GetSize(); ++i) {
            m_chosen.Add(dlg.m_chosen[i]);
            const CZEMDeviceGroup* group = dm->GetZEMDeviceGroup(dlg.m_chosen[i]);
            for (int k = 0; group && k < group->GetNumOfDevices(); ++k)
                m_stored.lastIds.Add(group->GetZEMGroupDeviceID(k));
        }
    } else {
        RememberDevices(dlg.m_chosen);
    }
    dm->GetMacAddress(static_cast<int>(m_deviceIndex), m_mac);
    WriteCFG();
    return 1;
}

void CZEMPortSelect::RememberDevices(const CByteArray& chosen)
{
    const CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    m_chosen.RemoveAll();
    m_stored.lastIds.RemoveAll();
    m_stored.lastOrders.RemoveAll();
    for (INT_PTR i = 0; i < chosen.GetSize(); ++i) {
        const int index = chosen[i];
        m_chosen.Add(chosen[i]);
        m_stored.lastIds.Add(dm->GetDeviceId(index));
        m_stored.lastOrders.Add(dm->GetMultiLinkOrder(index));
    }
}

int CZEMPortSelect::MonitoringSelectPort(BYTE flags)
{
    devselect::SRemoteSettings settings;
    m_stored.ToDialog(settings);
    if (!m_ui->EditRemoteSettings(settings))
        return 0;
    m_stored.FromDialog(settings);
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    dm->SetRemoteServerInfo(m_stored.server, m_stored.serverPort, m_stored.securityCode, m_stored.internet);
    dm->SetSearchPortType(kRemote);
    dm->SetRemoteSearchPortType(kRemote);
    if (!dm->IsInitialized() && dm->Initialize() != 0) {
        AfxMessageBox(dm->GetLastErrorMessage());
        return 0;
    }
    dm->SetRemoteScanMode(1);
    dm->ScanDevices();
    CByteArray chosen;
    if (!m_ui->SelectDevices(0, m_scanDuration, m_stored.lastIds, kRemote, flags, chosen))
        return 0;
    RememberDevices(chosen);
    dm->GetMacAddress(static_cast<int>(m_deviceIndex), m_mac);
    return 1;
}

BYTE CZEMPortSelect::GetDeviceIndex(CByteArray& out) const
{
    out.RemoveAll();
    out.Append(m_chosen);
    return static_cast<BYTE>(out.GetSize());
}

LONGLONG CZEMPortSelect::GetDeviceId() const
{
    return CZEMDeviceManager::GetInstance()->GetDeviceId(m_deviceIndex);
}

int CZEMPortSelect::GetDeviceId(CArray<LONGLONG, LONGLONG>& out) const
{
    out.RemoveAll();
    const CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    for (INT_PTR i = 0; i < m_chosen.GetSize(); ++i)
        out.Add(dm->GetDeviceId(m_chosen[i]));
    return static_cast<int>(out.GetSize());
}

void CZEMPortSelect::SetDeviceTypeFilter(DWORD filter)
{
    CZEMDeviceManager::GetInstance()->SetDeviceTypeFilter(filter);
}

void CZEMPortSelect::SetNewURL(const char* address)
{
    if (address && *address)
        m_downloadAddress = address;
}

void CZEMPortSelect::ReadCFG()
{
    CFile file;
    if (!file.Open(m_cfgFile, CFile::modeRead | CFile::shareDenyWrite))
        return;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = m_cfgFile;
        Serialize(ar);
    } catch (const CException&) {
        // Unreadable: the settings stay as they were.
    }
}

void CZEMPortSelect::WriteCFG()
{
    if (platform::SaveArchiveFile(m_cfgFile, [this](CArchive& ar) { Serialize(ar); }, false, nullptr, 0600))
        return;
    const CString text = CZEMDeviceManager::GetInstance()->GetErrorMessage("IDE_SAVE_PORT_CFG");
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CZEMPortSelect::Serialize(CArchive& ar)
{
    devselect::SStoredSelection& s = m_stored;
    if (ar.IsStoring()) {
        ar << m_portType;
        ar.Write(m_mac, 6);
        s.addresses.Serialize(ar);
        ar << s.serverByHostName << s.server << s.serverPort << s.rememberCode << s.internet;
        if (s.rememberCode)
            ar << s.securityCode;
        ar << static_cast<DWORD>(s.lastIds.GetSize());
        for (INT_PTR i = 0; i < s.lastIds.GetSize(); ++i) {
            const auto id = static_cast<ULONGLONG>(s.lastIds[i]);
            ar << static_cast<DWORD>(id >> 32) << static_cast<DWORD>(id);
            if (!m_groupMode)
                ar << (i < s.lastOrders.GetSize() ? s.lastOrders[i] : BYTE(0));
        }
        return;
    }
    // Every field takes its value only once it was read whole. A file that
    // ends early keeps what was read before, with the remote server back at
    // its defaults; a damaged address block only loses its records.
    try {
        BYTE kind = 0;
        BYTE mac[6];
        ar >> kind;
        m_portType = kind;
        ar.EnsureRead(mac, 6);
        std::memcpy(m_mac, mac, 6);
        try {
            s.addresses.Serialize(ar);
        } catch (const CArchiveException&) {
            s.addresses.RemoveAll();
        }
        int byHostName = 0, port = 0, remember = 0, internet = 0;
        CString server;
        ar >> byHostName;
        s.serverByHostName = byHostName;
        ar >> server;
        s.server = server;
        ar >> port;
        s.serverPort = port;
        ar >> remember;
        s.rememberCode = remember;
        ar >> internet;
        s.internet = internet;
        if (remember) {
            CString code;
            ar >> code;
            s.securityCode = code;
        }
        LoadDevices(ar);
    } catch (const CException&) {
        s.ResetServer();
    }
}

// The device entries are 9 bytes (with the order byte), or 8 in group mode.
// The file carries no mark of the mode that wrote it: entries that do not
// fill the rest of the file in this mode are read in the size that does.
// A count beyond the file appends nothing.
void CZEMPortSelect::LoadDevices(CArchive& ar)
{
    DWORD count = 0;
    ar >> count;
    UINT size = m_groupMode ? 8 : 9;
    const ULONGLONG rest = ar.GetRemaining();
    if (rest != CArchive::nUnknownRemaining && ULONGLONG(count) * size != rest) {
        if (ULONGLONG(count) * 8 == rest)
            size = 8;
        else if (ULONGLONG(count) * 9 == rest)
            size = 9;
    }
    ar.RequireRemaining(count, size);
    devselect::SStoredSelection& s = m_stored;
    for (DWORD i = 0; i < count; ++i) {
        DWORD high = 0, low = 0;
        BYTE order = 0;
        ar >> high >> low;
        if (size == 9)
            ar >> order;
        s.lastIds.Add(static_cast<LONGLONG>((ULONGLONG(high) << 32) | low));
        if (!m_groupMode)
            s.lastOrders.Add(order);
    }
}

namespace {

// The results of SetManuallyIP that leave the address unusable.
constexpr DWORD kInvalidAddress = 17;
constexpr DWORD kAddressInConflict = 18;
constexpr DWORD kOutsideSubnet = 20;

// The port mask bit of an LPT, USB or Ethernet port kind; 0 for others.
WORD MaskBitOf(BYTE kind)
{
    switch (kind) {
    case CZEMPortSelect::kLpt:
        return 0x01;
    case CZEMPortSelect::kUsb:
        return 0x02;
    case CZEMPortSelect::kEthernet:
        return 0x04;
    default:
        return 0;
    }
}

} // namespace

int CZEMPortSelect::QuickReconnect()
{
    const devselect::SStoredSelection& s = m_stored;
    const WORD bit = MaskBitOf(m_portType);
    if (s.lastIds.GetSize() != 1 || bit == 0 || !(m_visibility & bit) || !(m_enability & bit))
        return -1;
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    dm->SetSearchPortType(m_portType);
    s.addresses.ApplySearchMode(*dm);
    if (!dm->IsInitialized() && dm->Initialize() != 0) {
        AfxMessageBox(dm->GetLastErrorMessage());
        return 0;
    }
    dm->ScanDevices();
    CByteArray available;
    dm->GetAvailableDevicesIndexes(available);
    if (available.GetSize() != 1)
        return -1;
    const int index = available[0];
    CString mac;
    dm->GetMacAddress(index, mac);
    if (!IsMacAddressEqual(mac))
        return -1;
    BYTE macBytes[6] = {};
    dm->GetMacAddress(index, macBytes);
    DWORD first = 0, second = 0;
    s.addresses.Find(macBytes, &first, &second);
    const bool manual = m_portType == kEthernet && s.addresses.GetMethod() != CIpDefinitionList::kAutomatic;
    if (manual) {
        const DWORD r = dm->SetManuallyIP(index, first);
        if (r == kInvalidAddress || r == kAddressInConflict || r == kOutsideSubnet)
            return -1;
    } else if (m_portType == kEthernet) {
        devselect::ShowAddressNoteOnce(*dm);
    }
    if (!dm->PrepareDevice(index, 0)) {
        AfxMessageBox(dm->GetLastErrorMessage());
        return 0;
    }
    m_deviceIndex = static_cast<BYTE>(index);
    m_chosen.RemoveAll();
    m_chosen.Add(m_deviceIndex);

    if (dm->IsDualBoard(dm->GetProductId(index))) {
        const int secondIndex = dm->GetDeviceIndex(dm->GetDeviceId(index) + 1);
        if (manual && secondIndex >= 0) {
            const DWORD r = dm->SetManuallyIP(secondIndex, second);
            if (r == kInvalidAddress || r == kAddressInConflict)
                return -1;
        }
        if (secondIndex < 0 || !dm->PrepareDevice(secondIndex, 0)) {
            AfxMessageBox(dm->GetErrorMessage("IDE_SECOND_BOARD_WAS_NOT_DETECTED"));
            return 0;
        }
    }

    if (m_groupMode) {
        // The choice of the group list is a group: the one this board leads.
        const LONGLONG id = dm->GetDeviceId(index);
        m_chosen.RemoveAll();
        for (int g = 0; g < dm->GetZEMGroupsNo(); ++g) {
            const CZEMDeviceGroup* group = dm->GetZEMDeviceGroup(g);
            if (group && group->GetNumOfDevices() > 0 && group->GetZEMGroupDeviceID(0) == id) {
                m_chosen.Add(static_cast<BYTE>(g));
                break;
            }
        }
    }
    return 1;
}

BOOL CZEMPortSelect::IsMacAddressEqual(const CString& text) const
{
    CString mine;
    mine.Format("%02X%02X%02X%02X%02X%02X", m_mac[0], m_mac[1], m_mac[2], m_mac[3], m_mac[4], m_mac[5]);
    return mine == text;
}

BOOL CZEMPortSelect::IsDeviceIdIsAvailable(LONGLONG id) const
{
    CArray<LONGLONG, LONGLONG> ids;
    CZEMDeviceManager::GetInstance()->GetAvailableDevicesIds(ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        if (ids[i] == id)
            return TRUE;
    }
    return FALSE;
}

CString CZEMPortSelect::IpToString(DWORD address)
{
    return devselect::AddressText(address);
}
