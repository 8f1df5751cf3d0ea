// The Device Selection Dialog's logic: which port kinds the dialog offers,
// and what one press of OK does (restart the device manager, ask for an
// adapter, a remote server or addresses where needed, scan, let the user
// choose in a Select Device list, prepare every chosen device). Every
// window it opens goes through ISelectionUi, so that the flow runs without
// a display with the windows answered by a test; the dialog
// (DeviceSelectionDlg.h) and the program use the wx windows
// (WxSelectionUi.h).
#pragma once

#include "devselect/IpDefinitionList.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CZEMDeviceManager;

namespace devselect {

struct SRemoteSettings;
class CDeviceSelection;

// What outlives one choice and the port configuration file keeps, apart
// from the port kind and MAC of the chosen device.
struct SStoredSelection
{
    CIpDefinitionList addresses;
    CArray<LONGLONG, LONGLONG> lastIds;  // the devices of the last connection
    CByteArray lastOrders;               // one multilink order per id
    // The remote server.
    CString server = "localhost";
    int serverByHostName = 1;  // 0: the server is given as an address
    int serverPort = 8080;
    CString securityCode;
    int rememberCode = 0;  // the security code is kept only when set
    int internet = 0;      // "Internet Remote Connection"

    // The remote server as it is when the file cannot be read to its end.
    void ResetServer();
    // The remote connection settings dialog filled from what is stored (the
    // code only when it is remembered), and what it gave back.
    void ToDialog(SRemoteSettings& s) const;
    void FromDialog(const SRemoteSettings& s);
};

// The windows of the selection. The program shows wx dialogs; tests answer.
class ISelectionUi
{
public:
    virtual ~ISelectionUi() = default;
    // The Device Selection Dialog: every OK the user presses calls
    // selection.Confirm(*this), which closes the dialog when it answers
    // true. True when the dialog closed with OK.
    virtual bool RunSelectionDialog(CDeviceSelection& selection) = 0;
    // The network adapter choice, shown only when the host has several
    // adapters and "adapter.cfg" in folder names none of them. False only
    // when the user cancelled it.
    virtual bool ChooseAdapter(const CString& folder) = 0;
    // The remote connection settings dialog; true for OK.
    virtual bool EditRemoteSettings(SRemoteSettings& settings) = 0;
    // A Select Device list (mode 0 plain, 1 with "Multilink Analyzer", 2
    // device groups) over the device manager's last scan: 0 when cancelled;
    // else chosen holds the device (group) indexes.
    virtual int SelectDevices(int mode, DWORD scanDuration, const CArray<LONGLONG, LONGLONG>& lastIds, BYTE kind,
                              BYTE flags, CByteArray& chosen) = 0;
    // The IP Definition dialog over the boards (method 1 starts on
    // automatic): false unless OK; automatic is 1 when it ended on
    // "Obtain IP addresses automatically".
    virtual bool DefineIpAddresses(const CByteArray& boards, int method, int& automatic) = 0;
    // The second address of a dual board: 0 when cancelled or none entered.
    virtual DWORD AskSecondAddress(DWORD first, DWORD second) = 0;
    // The "Acquiring Network Address..." window, shown and closed again.
    virtual void ShowAcquiringAddress(bool show) = 0;
    // The Device Selection Dialog's caption during an attempt.
    virtual void SetCaption(const char* caption) = 0;
    virtual void ShowWaitCursor(bool on) = 0;
};

class CDeviceSelection
{
public:
    // The port radios, in the dialog's order.
    enum ERadio : int
    {
        kAllPortsRadio,
        kLptRadio,
        kUsbRadio,
        kEthernetRadio,
        kSimulationRadio,
        kRemoteRadio,
        kNwmRadio,
        kRadioCount
    };
    static constexpr const char* kCaption = "Device Selection Dialog";
    // The results of SetManuallyIP the user is told about.
    static constexpr DWORD kInvalidAddress = 17;
    static constexpr DWORD kAddressInConflict = 18;

    explicit CDeviceSelection(SStoredSelection& stored) : m_stored(stored) {}

    // --- set before the dialog shows ---------------------------------------------
    BYTE m_portKind = 0xFF;  // in: the stored kind; out: the kind connected
    BYTE m_flags = 0;        // the selection flags (exactly 0x08: device groups)
    WORD m_visibility = 0;   // bit 0 LPT, 1 USB, 2 Ethernet, 3 remote, 4 NWM-482 simulation
    WORD m_enability = 0;
    DWORD m_scanDuration = 3000;
    CString m_downloadAddress;

    // --- after OK -------------------------------------------------------------------------
    BYTE m_deviceIndex = 0;  // the last device prepared
    CByteArray m_chosen;     // device indexes, or group indexes in group mode

    // --- the dialog's state ------------------------------------------------------------
    int m_radio = kAllPortsRadio;
    BYTE m_available = 0;  // the kinds "All Ports" searches
    CString m_allPortsText = "All Ports";
    bool m_shown[kRadioCount] = {};
    bool m_enabled[kRadioCount] = {};

    // The radios shown and enabled by the masks, the "All Ports" text and
    // the radio preselected from the stored kind.
    void InitDialog();
    // The port kind a radio searches (radio 0: the available kinds).
    BYTE SearchKindOfRadio(int radio) const;
    static const char* RadioText(int radio);

    // One press of OK: true when every chosen device is prepared and the
    // dialog closes; false leaves it open (after a message, or silently
    // when the user cancelled a window it opened).
    bool Confirm(ISelectionUi& ui);
    // The addresses of the chosen Ethernet boards: applies the listed ones,
    // then asks in the IP Definition dialog. 1 to go on, 0 to stay.
    int DefineAddresses(ISelectionUi& ui, const CByteArray& indexes);
    // Tells the user of an invalid (17) or conflicting (18) address: 0;
    // other results: 1 without a message.
    static int ReportAddressError(CZEMDeviceManager& dm, DWORD result, DWORD address);

    SStoredSelection& Stored() { return m_stored; }

private:
    bool OnOK(ISelectionUi& ui);
    bool ConnectGroups(ISelectionUi& ui);
    // The adapter choice, the device manager's restart, the remote server
    // and the scan (steps shared by both kinds of OK); false to stay open.
    bool Search(ISelectionUi& ui, BYTE kind, bool keepList);
    // Simulation: the first slot of a simulated kind; false when none.
    bool ChooseSimulationSlot(BYTE kind, bool nwmToo);

    SStoredSelection& m_stored;
};

// Before Ethernet boards get addresses automatically: the device manager's
// note that DHCP cannot be used (and why), in a message box the first time
// there is one in the process.
void ShowAddressNoteOnce(CZEMDeviceManager& dm);

} // namespace devselect
