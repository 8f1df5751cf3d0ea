// Attaching the board: the port choice at start-up, the attach by port
// type and MAC, and the automation's rescan, attach and device list.
#include "app/hardware/AnalyzerHardware.h"

#include "app/hardware/AttachHost.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwPortSelector.h"
#include "app/hardware/HwUsbPort.h"
#include "devselect/ZEMPortSelect.h"
#include "hal/HalTypes.h"
#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMEEPROM.h"
#include "hal/ZEMMAL.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr BYTE kSimulationPort = 0x01;
constexpr BYTE kUsbPort = 0x02;
constexpr BYTE kEthernetPort = 0x04;
constexpr BYTE kLptPort = 0x08;
// Board-type groups of the boards the program drives.
constexpr DWORD kDeviceTypeFilter = 0x40030;
constexpr DWORD kManagerFailed = 0x2000001;
constexpr WORD kOldFirmware = 0x8002;
constexpr const char* kOldFirmwareText = "Old Firmware, Please update your Hardware.";

// The product of a board whose identity byte is read directly; 0 for an
// identity that names none.
WORD ProductOfIdentity(BYTE id)
{
    switch (id) {
    case 0x65:
    case 0x6D:
    case 0x75:
        return 528;
    case 0x67:
    case 0x6F:
    case 0x77:
        return 544;
    default:
        return 0;
    }
}

// The board type and variant of a product driven over the hardware access
// layer; false for a product the program does not drive.
bool TypeOfProduct(WORD product, int& type, int& variant)
{
    switch (product) {
    case 4640:
    case 4641:
    case 4615:
        type = 3;
        variant = 2;
        return true;
    case 517:
    case 4613:
    case 4614:
        type = 0;
        variant = 2;
        return true;
    default:
        return false;
    }
}

// What the user is told of a board whose product the program does not drive.
CString UndrivableBoardText(const CZEMDeviceManager& dm, WORD product, const CString& deviceText)
{
    char name[256] = {};
    dm.GetBoardTypeString(product, name);
    CString text;
    text.Format("The board \"%s\" (product %04X, device %s) is not one this program can drive.", name,
                static_cast<unsigned>(product), deviceText.c_str());
    return text;
}

// The last twelve characters as six hexadecimal bytes (a pair that is no
// number gives 0).
void ParseMac(const CString& digits, BYTE mac[6])
{
    for (int i = 0; i < 6; ++i) {
        const char pair[3] = {digits[2 * i], digits[2 * i + 1], 0};
        char* end = nullptr;
        const unsigned long value = std::strtoul(pair, &end, 16);
        mac[i] = end == pair + 2 ? static_cast<BYTE>(value) : 0;
    }
}

} // namespace

void CAnalyzerHardware::SetAttachParts(IAttachHost* host, CHwPortSelector* selector, CHwUsbPort* usb,
                                       devselect::ISelectionUi* ui)
{
    m_pAttachHost = host;
    m_pPortSelector = selector;
    m_pUsbPort = usb;
    m_pSelectionUi = ui;
}

void CAnalyzerHardware::setInfPaths(CZEMDeviceManager& dm) const
{
    const CString folder = m_pAttachHost->GetUserSystemDataDir() + "Inf";
    dm.SetInfFilePath(folder);
    dm.SetEMessageFilePath(folder);
}

BOOL CAnalyzerHardware::SelectAndAttach()
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    CZEMPortSelect selector;
    if (m_pSelectionUi)
        selector.SetUi(m_pSelectionUi);
    selector.SetNewURL(m_pAttachHost->GetDownloadAddress());
    selector.SetDeviceTypeFilter(kDeviceTypeFilter);
    setInfPaths(*dm);
    // Every port kind this system reaches can be chosen.
    selector.SetPortEnability(7);
    const CString cfg = m_pAttachHost->GetCfgDir() + "Port.cfg";
    if (!selector.SelectPort(cfg, 0))
        return FALSE;

    CByteArray chosen;
    selector.GetDeviceIndex(chosen);
    const int index = chosen.GetSize() ? chosen[0] : 0;
    dm = CZEMDeviceManager::GetInstance();
    m_pAttachHost->SetDeviceIndex(index);
    m_pAttachHost->SetPortNumber(dm->GetPortNumber(index));
    const BYTE portType = selector.GetPortType();
    m_pAttachHost->SetPortType(portType);
    if (portType == kSimulationPort) {
        SetSimulationMode(TRUE);
        return TRUE;
    }
    CString text = "000000000000";
    dm->GetMacAddress(index, text);
    m_pAttachHost->SetDeviceIdText(text);
    WORD product = 0;
    switch (attachBoard(portType, text, &product)) {
    case EAttach::Attached:
        return TRUE;
    case EAttach::Refused:
    case EAttach::Stopped:
        return FALSE;
    case EAttach::LayerFailed: {
        const CString why = CZEMDeviceManager::GetInstance()->GetLastErrorMessage();
        AfxMessageBox(why.IsEmpty() ? CString("The board could not be attached.") : why,
                      MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    case EAttach::Undrivable:
        AfxMessageBox(UndrivableBoardText(*CZEMDeviceManager::GetInstance(), product, text),
                      MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    // The board chosen could not be reached or driven: the user has heard
    // why and may go on without it rather than with a program bound to no
    // board.
    if (AfxMessageBox(CHwPortSelector::kNoHardwareText, MB_OKCANCEL) == IDCANCEL)
        return FALSE;
    SetSimulationMode(TRUE);
    return TRUE;
}

BOOL CAnalyzerHardware::Attach(BYTE portType, const CString& deviceText)
{
    switch (attachBoard(portType, deviceText)) {
    case EAttach::Attached:
    case EAttach::LayerFailed:
        return TRUE;
    default:
        return FALSE;
    }
}

CAnalyzerHardware::EAttach CAnalyzerHardware::attachBoard(BYTE portType, const CString& deviceText,
                                                           WORD* undrivableProduct)
{
    IAttachHost& host = *m_pAttachHost;
    host.SetDeviceIdText(deviceText);
    if ((portType != kUsbPort && portType != kEthernetPort && portType != kLptPort) || deviceText.GetLength() < 12)
        return EAttach::Refused;
    const CString digits = deviceText.Right(12);
    BYTE mac[6];
    ParseMac(digits, mac);
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    dm->IsInitialized();
    const int index = dm->GetDeviceIndex(portType, mac);
    host.SetDeviceIndex(index);
    if (index < 0)
        return EAttach::Refused;
    host.SetPortNumber(dm->GetPortNumber(index));
    host.SetPortType(portType);
    SetSimulationMode(FALSE);

    auto identify = [&] {
        if (const WORD product = ProductOfIdentity(m_pInterface->ReadBoardId()))
            host.SetBoardProductId(product);
    };
    if (portType == kUsbPort && digits.Right(6) == "000000") {
        // The direct back-end numbers USB boards only; the device manager
        // lists parallel-port boards first. Its port number of a USB board
        // is the board's place among the USB boards.
        m_pUsbPort->SetPortIndex(dm->GetPortNumber(index));
        m_pPortSelector->SetPortCode(CHwPortSelector::PortUsb);
        if (!m_pPortSelector->DetectHardware(TRUE))
            return EAttach::Stopped;
        identify();
        return EAttach::Attached;
    }
    if (portType == kLptPort) {
        m_pInterface->SetKind(CHwInterface::KindLpt);
        m_pPortSelector->SetPortCode(host.GetPortNumber());
        if (!m_pPortSelector->DetectHardware(TRUE))
            return EAttach::Stopped;
        host.SetBoardProductId(544);
        identify();
        return EAttach::Attached;
    }

    m_pInterface->SetKind(CHwInterface::KindHal);
    auto layer = std::make_unique<CZEMMAL>();
    layer->ForceEthernetWorkingMode(2);
    if (layer->Initialize(index, 1) != 0)
        return EAttach::LayerFailed;
    const LONGLONG id = dm->GetDeviceId(index);
    dm->SetMAL(id, layer.get());
    if (layer->AttachDevice(1) != 0) {
        dm->SetMAL(id, nullptr);
        layer->ShutDown();
        return EAttach::LayerFailed;
    }
    const WORD product = dm->GetProductId(id);
    m_pClock->Wait(20);
    int type = 0, variant = 0;
    if (!TypeOfProduct(product, type, variant)) {
        // A board this program cannot drive is let go at once, free for
        // whatever can drive it.
        host.SetBoardProductId(product);
        dm->SetMAL(id, nullptr);
        layer->DetachDevice();
        layer->ShutDown();
        if (undrivableProduct)
            *undrivableProduct = product;
        return EAttach::Undrivable;
    }
    CZEMMAL* handed = layer.release();
    m_pInterface->SetHalCommandLayer(handed);
    m_pInterface->SetHalDeviceName(deviceText);
    WORD mcsVersion = 0;
    if (CZEMEEPROM* eeprom = handed->GetHAL()->GetEEPROM()) {
        eeprom->LoadEEPROM(1);
        mcsVersion = eeprom->GetMcsVersion();
    }
    host.SetBoardProductId(product);
    host.SetBoardTypeAndVariant(type, variant);
    if (type == 3 && mcsVersion == kOldFirmware) {
        AfxMessageBox(kOldFirmwareText);
        return EAttach::Refused;
    }
    return EAttach::Attached;
}

DWORD CAnalyzerHardware::RescanDevices(BYTE portType, DWORD ipAddress)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    if (dm->IsInitialized()) {
        dm->ShutDown();
        CZEMDeviceManager::KillInstance();
    }
    dm = CZEMDeviceManager::GetInstance();
    dm->SetSearchPortType(portType);
    if (portType == kEthernetPort) {
        if (ipAddress != 0) {
            dm->SetEthernetSearchMode(0);
            dm->SetManuallyIP(0, ipAddress);
        } else {
            dm->SetEthernetSearchMode(1);
        }
    }
    setInfPaths(*dm);
    if (dm->Initialize() != 0)
        return kManagerFailed;
    dm->ScanDevices();
    return 0;
}

int CAnalyzerHardware::PrepareDevice(BYTE portType, BYTE* mac, BOOL createCommandLayer, int initArgument)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    if (!dm->IsInitialized())
        return 0;
    CByteArray available;
    dm->GetAvailableDevicesIndexes(available);
    int index = -1;
    if (mac[3] == 0 && mac[4] == 0 && mac[5] == 0 && available.GetSize() == 1) {
        index = available[0];
        dm->GetMacAddress(index, mac);
    } else {
        index = dm->GetDeviceIndex(portType, mac);
    }
    if (index == -1 || IsDeviceInUse(index) || dm->IsBusy(index))
        return 0;
    const int result = dm->PrepareDevice(index, 0);
    if (!createCommandLayer || result == 0)
        return result;
    if (m_ownedMal) {
        m_ownedMal->ShutDown();
        m_ownedMal.reset();
    }
    auto layer = std::make_unique<CZEMMAL>();
    if (layer->Initialize(index, initArgument) != 0) {
        layer->ShutDown();
        return 0;
    }
    dm->SetMAL(index, layer.get());
    m_pAttachHost->SetDeviceIndex(index);
    m_ownedMal = std::move(layer);
    return result;
}

BOOL CAnalyzerHardware::IsDeviceInUse(int index) const
{
    return CZEMDeviceManager::GetInstance()->IsConnectable(index) && m_ownedMal && m_ownedMal->IsAttached() ? TRUE
                                                                                                            : FALSE;
}

CString CAnalyzerHardware::GetDeviceIdList(BYTE portType)
{
    RescanDevices(portType, 0);
    CArray<LONGLONG, LONGLONG> ids;
    CZEMDeviceManager::GetInstance()->GetAvailableDevicesIds(ids);
    CString list;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(ids[i]));
        if (i)
            list += ",";
        list += digits;
    }
    return list;
}
