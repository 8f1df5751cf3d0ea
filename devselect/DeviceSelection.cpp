#include "devselect/DeviceSelection.h"

#include "devselect/DeviceRows.h"
#include "devselect/RemoteConnectionDlg.h"
#include "hal/ZEMDeviceGroup.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMMessages.h"
#include "platform/MessageBox.h"

namespace devselect {

void SStoredSelection::ResetServer()
{
    serverByHostName = 1;
    server = "localhost";
    serverPort = 8080;
    securityCode.Empty();
    internet = 0;
}

void SStoredSelection::ToDialog(SRemoteSettings& s) const
{
    s.addressKind = serverByHostName ? 1 : 0;
    s.server = server;
    if (serverByHostName)
        s.hostName = server;
    s.port = static_cast<UINT>(serverPort);
    s.rememberCode = rememberCode;
    s.securityCode = rememberCode ? securityCode : CString();
    s.internet = internet;
}

void SStoredSelection::FromDialog(const SRemoteSettings& s)
{
    serverByHostName = s.addressKind ? 1 : 0;
    server = s.server;
    serverPort = static_cast<int>(s.port);
    rememberCode = s.rememberCode ? 1 : 0;
    securityCode = s.securityCode;
    internet = s.internet ? 1 : 0;
}

namespace {

constexpr BYTE kSimulation = 0x01;
constexpr BYTE kUsb = 0x02;
constexpr BYTE kEthernet = 0x04;
constexpr BYTE kLpt = 0x08;
constexpr BYTE kNwmSimulation = 0x10;
constexpr BYTE kRemote = 0x20;
constexpr BYTE kEveryKind = 0xFF;
constexpr BYTE kGroupFlags = 0x08;
constexpr BYTE kMultilinkFlags = 0x02;

// One row per port radio: its text, the kind it searches, the bit of the
// port masks that shows and enables it (none: always there), and the text
// it adds to "All Ports".
struct SRadioRow
{
    const char* text;
    BYTE kind;
    WORD maskBit;
    const char* allPortsPart;
};

constexpr SRadioRow kRadios[CDeviceSelection::kRadioCount] = {
    {"All Ports", 0, 0, nullptr},
    {"LPT", kLpt, 0x01, " LPT /"},
    {"USB", kUsb, 0x02, " USB /"},
    {"Ethernet", kEthernet, 0x04, " Ethernet /"},
    {"Hardware Not Installed [Simulation Mode]", kSimulation, 0, nullptr},
    {"Remote devices", kRemote, 0x08, nullptr},
    {"NWM-482 Simulation Mode", kNwmSimulation, 0x10, nullptr},
};

// The order in which the masks' bits are looked at.
constexpr int kFilterOrder[] = {CDeviceSelection::kLptRadio, CDeviceSelection::kUsbRadio,
                                CDeviceSelection::kEthernetRadio, CDeviceSelection::kRemoteRadio,
                                CDeviceSelection::kNwmRadio};

void ShowLastError(CZEMDeviceManager& dm)
{
    AfxMessageBox(dm.GetLastErrorMessage());
}

// Closes the "Acquiring Network Address..." window on every way out.
class CAcquiringWindow
{
public:
    CAcquiringWindow(ISelectionUi& ui, bool show) : m_ui(ui), m_shown(show)
    {
        if (m_shown)
            m_ui.ShowAcquiringAddress(true);
    }
    ~CAcquiringWindow()
    {
        if (m_shown)
            m_ui.ShowAcquiringAddress(false);
    }
    CAcquiringWindow(const CAcquiringWindow&) = delete;
    CAcquiringWindow& operator=(const CAcquiringWindow&) = delete;

private:
    ISelectionUi& m_ui;
    bool m_shown;
};

} // namespace

void ShowAddressNoteOnce(CZEMDeviceManager& dm)
{
    const CString note = dm.TakeAddressAssignmentNote();
    if (!note.IsEmpty())
        AfxMessageBox(note, MB_OK | MB_ICONINFORMATION);
}

const char* CDeviceSelection::RadioText(int radio)
{
    return radio >= 0 && radio < kRadioCount ? kRadios[radio].text : "";
}

void CDeviceSelection::InitDialog()
{
    m_available = 0;
    CString text = "All Ports ";
    for (int r = 0; r < kRadioCount; ++r) {
        m_shown[r] = kRadios[r].maskBit == 0;
        m_enabled[r] = kRadios[r].maskBit == 0;
    }
    for (int r : kFilterOrder) {
        const WORD bit = kRadios[r].maskBit;
        if (!(m_visibility & bit))
            continue;
        m_shown[r] = true;
        if (!(m_enability & bit))
            continue;
        m_enabled[r] = true;
        m_available |= kRadios[r].kind;
        if (kRadios[r].allPortsPart)
            text += kRadios[r].allPortsPart;
    }
    m_allPortsText = text.Left(text.GetLength() - 1);

    m_radio = kAllPortsRadio;
    switch (m_portKind) {
    case kSimulation:
        m_radio = kSimulationRadio;
        break;
    case kUsb:
    case kEthernet:
    case kLpt:
    case kRemote:
    case kNwmSimulation:
        for (int r = 1; r < kRadioCount; ++r) {
            if (kRadios[r].kind == m_portKind && (m_available & m_portKind))
                m_radio = r;
        }
        break;
    case kEveryKind:
        m_available = kEveryKind;
        break;
    default:
        break;
    }
}

BYTE CDeviceSelection::SearchKindOfRadio(int radio) const
{
    if (radio == kAllPortsRadio)
        return m_available;
    return radio > 0 && radio < kRadioCount ? kRadios[radio].kind : 0;
}

bool CDeviceSelection::Confirm(ISelectionUi& ui)
{
    return m_flags == kGroupFlags ? ConnectGroups(ui) : OnOK(ui);
}

bool CDeviceSelection::Search(ISelectionUi& ui, BYTE kind, bool keepList)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    const DWORD filter = dm->GetDeviceTypeFilter();
    const CString infPath = dm->GetInfFilePath();
    const CString messagePath = dm->GetEMessageFilePath();

    if ((kind == kEthernet || kind == kEveryKind) && !ui.ChooseAdapter(messagePath))
        return false;

    // Every attempt starts from a fresh device manager; what it knew of the
    // boards stays unless the device groups are chosen.
    CArray<SDeviceManager, const SDeviceManager&> list;
    if (keepList)
        dm->GetDeviceList(list);
    dm->ShutDown();
    CZEMDeviceManager::KillInstance();
    dm = CZEMDeviceManager::GetInstance();
    dm->SetInfFilePath(infPath);
    dm->SetEMessageFilePath(messagePath);
    dm->SetDeviceTypeFilter(filter);
    if (keepList)
        dm->SetDeviceList(list);

    if (kind == kRemote) {
        SRemoteSettings settings;
        m_stored.ToDialog(settings);
        if (!ui.EditRemoteSettings(settings))
            return false;
        m_stored.FromDialog(settings);
        dm->SetRemoteServerInfo(m_stored.server, m_stored.serverPort, m_stored.securityCode, m_stored.internet);
    }

    ui.ShowWaitCursor(true);
    ui.SetCaption("Device Selection Dialog ( Searching Devices... )");
    dm->SetSearchPortType(kind);
    dm->SetRemoteSearchPortType(m_available);
    if (!dm->IsInitialized() && dm->Initialize() != 0) {
        ui.ShowWaitCursor(false);
        ShowLastError(*dm);
        return false;
    }
    dm->ScanDevices();
    ui.ShowWaitCursor(false);
    ui.SetCaption("Device Selection Dialog ( Connecting Device... )");
    return true;
}

bool CDeviceSelection::ChooseSimulationSlot(BYTE kind, bool nwmToo)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    m_portKind = kind;
    for (int i = 0; i < dm->GetMaxDevices(); ++i) {
        const BYTE type = dm->GetPortType(i);
        if (type == kSimulation || (nwmToo && type == kNwmSimulation)) {
            m_deviceIndex = static_cast<BYTE>(i);
            m_chosen.RemoveAll();
            m_chosen.Add(m_deviceIndex);
            return true;
        }
    }
    return false;
}

bool CDeviceSelection::OnOK(ISelectionUi& ui)
{
    const BYTE kind = SearchKindOfRadio(m_radio);
    if (!Search(ui, kind, true))
        return false;
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    if (kind == kSimulation || kind == kNwmSimulation)
        return ChooseSimulationSlot(kind, true);

    for (INT_PTR i = 0; i < m_stored.lastIds.GetSize() && i < m_stored.lastOrders.GetSize(); ++i)
        dm->SetMultiLinkOrder(m_stored.lastIds[i], m_stored.lastOrders[i]);
    CByteArray chosen;
    const int mode = m_flags == kMultilinkFlags ? 1 : 0;
    if (!ui.SelectDevices(mode, m_scanDuration, m_stored.lastIds, kind, m_flags, chosen))
        return false;
    m_chosen.RemoveAll();
    m_chosen.Append(chosen);

    // Every dual board needs its second board free and answering; the last
    // one that lacks it is named.
    int ethernetCount = 0;
    int unready = -1;
    for (INT_PTR i = 0; i < m_chosen.GetSize(); ++i) {
        const int index = m_chosen[i];
        const bool ethernet = dm->GetPortType(index) == kEthernet;
        ethernetCount += ethernet ? 1 : 0;
        if (!dm->IsDualBoard(dm->GetProductId(index)))
            continue;
        ethernetCount += ethernet ? 1 : 0;
        const LONGLONG second = dm->GetDeviceId(index) + 1;
        if (dm->IsBusy(second) || !dm->IsConnectable(second))
            unready = index;
    }
    if (unready >= 0) {
        const auto id = static_cast<ULONGLONG>(dm->GetDeviceId(unready));
        AfxMessageBox(FillPlaceholders(dm->GetErrorMessage("IDE_SECOND_BOARD_IS_NOT_READY"),
                                       {static_cast<long long>((id >> 32) & 0xFFFF),
                                        static_cast<long long>(id & 0xFFFFFFFF)}));
        return false;
    }
    if ((kind & kEthernet) && ethernetCount != 0 && !DefineAddresses(ui, m_chosen))
        return false;

    const bool automatic = ethernetCount != 0 && m_stored.addresses.GetMethod() != 0;
    if (automatic)
        ShowAddressNoteOnce(*dm);
    CAcquiringWindow acquiring(ui, automatic);
    for (INT_PTR i = 0; i < m_chosen.GetSize(); ++i) {
        const int index = m_chosen[i];
        if (!dm->PrepareDevice(index, 0)) {
            ShowLastError(*dm);
            return false;
        }
        m_portKind = dm->GetPortType(index);
        m_deviceIndex = static_cast<BYTE>(index);
        if (!dm->IsDualBoard(dm->GetProductId(index)))
            continue;
        const int second = dm->GetDeviceIndex(dm->GetDeviceId(index) + 1);
        if (second < 0 || !dm->PrepareDevice(second, 0)) {
            AfxMessageBox(dm->GetErrorMessage("IDE_SECOND_BOARD_WAS_NOT_DETECTED"));
            return false;
        }
    }
    return true;
}

bool CDeviceSelection::ConnectGroups(ISelectionUi& ui)
{
    const BYTE kind = SearchKindOfRadio(m_radio);
    if (!Search(ui, kind, false))
        return false;
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    CByteArray available;
    dm->GetAvailableDevicesIndexes(available);
    if (available.GetSize() == 0) {
        if (AfxMessageBox(dm->GetErrorMessage("IDE_NO_HARDWARE_GOTO_SIMULATION"), MB_YESNO) != IDYES)
            return false;
        m_portKind = kSimulation;
        m_deviceIndex = 0;
        m_chosen.RemoveAll();
        m_chosen.Add(0);
        const CString infPath = dm->GetInfFilePath();
        const CString messagePath = dm->GetEMessageFilePath();
        dm->ShutDown();
        CZEMDeviceManager::KillInstance();
        dm = CZEMDeviceManager::GetInstance();
        dm->SetSearchPortType(kSimulation);
        dm->SetInfFilePath(infPath);
        dm->SetEMessageFilePath(messagePath);
        if (dm->Initialize() != 0) {
            ShowLastError(*dm);
            return false;
        }
        dm->ScanDevices();
        return true;
    }
    if (kind == kSimulation)
        return ChooseSimulationSlot(kind, false);

    CByteArray groups;
    if (!ui.SelectDevices(2, m_scanDuration, m_stored.lastIds, kind, m_flags, groups))
        return false;
    m_chosen.RemoveAll();
    m_chosen.Append(groups);

    // The members of the chosen groups, as device indexes.
    std::vector<std::vector<int>> members;
    CByteArray ethernet;
    for (INT_PTR g = 0; g < m_chosen.GetSize(); ++g) {
        members.emplace_back();
        const CZEMDeviceGroup* group = dm->GetZEMDeviceGroup(m_chosen[g]);
        for (int k = 0; group && k < group->GetNumOfDevices(); ++k) {
            const int index = dm->GetDeviceIndex(group->GetZEMGroupDeviceID(k));
            members.back().push_back(index);
            if (index >= 0 && dm->GetPortType(index) == kEthernet)
                ethernet.Add(static_cast<BYTE>(index));
        }
    }
    if ((kind & kEthernet) && ethernet.GetSize() != 0 && !DefineAddresses(ui, ethernet))
        return false;
    if (ethernet.GetSize() != 0 && m_stored.addresses.GetMethod() == CIpDefinitionList::kAutomatic)
        ShowAddressNoteOnce(*dm);

    static constexpr BYTE kKindOfRadio[kRadioCount] = {kEveryKind, kLpt, kUsb, kEthernet, kSimulation, kRemote,
                                                       kSimulation};
    for (const std::vector<int>& group : members) {
        for (int index : group) {
            if (!dm->PrepareDevice(index, 0)) {
                ShowLastError(*dm);
                return false;
            }
            m_portKind = m_radio >= 0 && m_radio < kRadioCount ? kKindOfRadio[m_radio] : kSimulation;
            m_deviceIndex = static_cast<BYTE>(index);
            if (!dm->IsDualBoard(dm->GetProductId(index)))
                continue;
            const LONGLONG secondId = dm->GetDeviceId(index) + 1;
            if (m_stored.addresses.GetMethod() != CIpDefinitionList::kAutomatic) {
                BYTE mac[6] = {};
                DWORD first = 0, second = 0;
                dm->GetMacAddress(secondId, mac);
                m_stored.addresses.Find(mac, &first, &second);
                const DWORD entered = ui.AskSecondAddress(first, second);
                if (entered == 0)
                    return false;
                if (!ReportAddressError(*dm, dm->SetManuallyIP(secondId, entered), entered))
                    return false;
            }
            if (!dm->PrepareDevice(secondId, 0)) {
                ShowLastError(*dm);
                return false;
            }
        }
    }
    return true;
}

int CDeviceSelection::DefineAddresses(ISelectionUi& ui, const CByteArray& indexes)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    CByteArray boards;
    boards.Append(indexes);
    CIpDefinitionList& list = m_stored.addresses;
    if (list.GetMethod() != CIpDefinitionList::kAutomatic) {
        for (INT_PTR i = boards.GetSize() - 1; i >= 0; --i) {
            const int index = boards[i];
            if (dm->GetPortType(index) != kEthernet) {
                boards.RemoveAt(i);
                continue;
            }
            BYTE mac[6] = {};
            DWORD first = 0, second = 0;
            dm->GetMacAddress(index, mac);
            if (list.Find(mac, &first, &second) < 0)
                continue;
            ReportAddressError(*dm, dm->SetManuallyIP(index, first), first);
            if (dm->IsDualBoard(dm->GetProductId(index)))
                ReportAddressError(*dm, dm->SetManuallyIP(dm->GetDeviceId(index) + 1, second), second);
        }
    }
    if (boards.GetSize() == 0)
        return 0;
    int automatic = list.GetMethod() == CIpDefinitionList::kAutomatic ? 1 : 0;
    if (!ui.DefineIpAddresses(boards, static_cast<int>(list.GetMethod()), automatic))
        return 0;
    if (!automatic) {
        for (INT_PTR i = 0; i < boards.GetSize(); ++i) {
            const int index = boards[i];
            BYTE mac[6] = {};
            dm->GetMacAddress(index, mac);
            DWORD second = 0;
            if (dm->IsDualBoard(dm->GetProductId(index))) {
                const LONGLONG secondId = dm->GetDeviceId(index) + 1;
                second = dm->GetDeviceIndex(secondId) >= 0 ? dm->GetIP(secondId) : 0;
            }
            list.SetAddresses(mac, dm->GetIP(index), second);
        }
    }
    list.SetMethod(automatic ? CIpDefinitionList::kAutomatic : 0);
    list.ApplySearchMode(*dm);
    return 1;
}

int CDeviceSelection::ReportAddressError(CZEMDeviceManager& dm, DWORD result, DWORD address)
{
    const char* id = result == kInvalidAddress ? "IDE_INVALID_IP" : result == kAddressInConflict ? "IDE_CONFLICT_IP" : nullptr;
    if (!id)
        return 1;
    AfxMessageBox(MessageWithAddress(dm, id, address));
    return 0;
}

} // namespace devselect
