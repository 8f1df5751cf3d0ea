// The entry point through which a program chooses the board (or boards) it
// works with, and the port configuration file in which the last choice is
// remembered.
//
// Use: construct; SetDeviceTypeFilter, the port masks, the download address
// and the scan duration; choose; read GetPortType and GetDeviceIndex; the
// chosen devices are then open in the device manager. The object serves
// one choice. The device manager is asked for afresh on every call, since
// the selection dialogs restart it.
//
// The port configuration file (little-endian, no signature):
//   port kind (1), MAC (6), address method (4), reserved (4), record count
//   (4), records of MAC (6), first and second address (4 each; an address
//   an earlier record holds is written 0), host-name flag (4), server
//   (archive string), server port (4), remember flag (4), Internet flag (4),
//   security code (archive string, only when the remember flag is set),
//   device count (4), device entries: high then low 32 bits of the id, then
//   (except in group mode) the multilink order byte.
#pragma once

#include "devselect/DeviceSelection.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Types.h"

#include <memory>

class CArchive;


class CZEMPortSelect
{
public:
    // Port kinds (the device manager's own values).
    static constexpr BYTE kSimulation = 0x01;
    static constexpr BYTE kUsb = 0x02;
    static constexpr BYTE kEthernet = 0x04;
    static constexpr BYTE kLpt = 0x08;
    static constexpr BYTE kNwmSimulation = 0x10;
    static constexpr BYTE kRemote = 0x20;
    static constexpr BYTE kNone = 0xFF;
    // The selection flags of the device-group list.
    static constexpr BYTE kGroupFlags = 0x08;

    // The selection flag of the remote monitoring choice.
    static constexpr BYTE kMonitoringFlag = 0x10;

    CZEMPortSelect();
    virtual ~CZEMPortSelect();
    CZEMPortSelect(const CZEMPortSelect&) = delete;
    CZEMPortSelect& operator=(const CZEMPortSelect&) = delete;

    // Chooses the devices: reads the configuration file, reconnects the one
    // board of the last choice quietly when it is all that is found, else
    // runs the Device Selection Dialog and remembers its choice in the
    // file. 1 when the chosen devices are prepared in the device manager, 0
    // when cancelled or failed. Flags with 0x10 choose among a remote
    // server's devices; exactly 0x08 chooses device groups.
    int SelectPort(const char* cfgFile, BYTE flags);
    // The windows of the choice (the wx dialogs unless another is given;
    // the caller keeps ownership).
    void SetUi(devselect::ISelectionUi* ui) { m_ui = ui; }

    BYTE GetPortType() const { return m_portType; }
    BYTE GetDeviceIndex() const { return m_deviceIndex; }
    // The chosen indexes (group indexes in group mode); their count.
    BYTE GetDeviceIndex(CByteArray& out) const;
    // The device manager's id of the device index.
    LONGLONG GetDeviceId() const;
    // The ids of the devices at the chosen indexes; their count.
    int GetDeviceId(CArray<LONGLONG, LONGLONG>& out) const;

    // Board-type group bits: a board whose type has none of them is left
    // out of every list.
    void SetDeviceTypeFilter(DWORD filter);
    // Which port radios show (bit 0 LPT, 1 USB, 2 Ethernet, 3 remote, 4
    // NWM-482 simulation) and which of them can be chosen.
    void SetPortVisibility(WORD mask) { m_visibility = mask; }
    void SetPortEnability(WORD mask) { m_enability = mask; }
    WORD GetPortVisibility() const { return m_visibility; }
    WORD GetPortEnability() const { return m_enability; }
    // A non-empty address replaces that of the download link.
    void SetNewURL(const char* address);
    const CString& GetNewURL() const { return m_downloadAddress; }
    void SetScanDuration(DWORD ms) { m_scanDuration = ms; }
    DWORD GetScanDuration() const { return m_scanDuration; }
    void SetCfgFileName(const char* path) { m_cfgFile = path ? path : ""; }
    // The flags of the choice: exactly 0x08 reads and writes the device
    // entries without order bytes.
    void SetGroupMode(bool groupMode) { m_groupMode = groupMode; }

    // Loads the port configuration file into this object (a missing or
    // unreadable file leaves everything as it was).
    void ReadCFG();
    // Stores this object's choice in the port configuration file, owner
    // only since it can hold the security code; a failure is shown.
    void WriteCFG();
    void Serialize(CArchive& ar);

    // Reconnects the one board of the last choice without a dialog: 1 when
    // it (and the second board of a dual board) is prepared, 0 after a
    // failure shown in a message box, -1 when the choice must be made in
    // the Device Selection Dialog (no single stored board of an enabled
    // LPT, USB or Ethernet port, not exactly that board found, or its
    // stored address refused). The file is not rewritten.
    int QuickReconnect();
    // The remote monitoring choice: the server, then its devices. 1 when
    // chosen; the port kind and device index stay as they were.
    int MonitoringSelectPort(BYTE flags);

    const devselect::SStoredSelection& Stored() const { return m_stored; }
    devselect::SStoredSelection& Stored() { return m_stored; }
    const BYTE* GetMac() const { return m_mac; }

    // Whether the MAC of the last choice, as twelve upper-case digits,
    // equals text.
    BOOL IsMacAddressEqual(const CString& text) const;
    // Whether id is among the device manager's available devices.
    BOOL IsDeviceIdIsAvailable(LONGLONG id) const;
    static CString IpToString(DWORD address);

private:
    void LoadDevices(CArchive& ar);
    // The chosen device indexes become the choice and the devices of the
    // last connection, with their multilink orders.
    void RememberDevices(const CByteArray& chosen);

    DWORD m_scanDuration = 3000;
    CString m_cfgFile;
    devselect::SStoredSelection m_stored;
    devselect::CDeviceSelection m_selection{m_stored};
    std::unique_ptr<devselect::ISelectionUi> m_wxUi;
    devselect::ISelectionUi* m_ui = nullptr;
    CString m_downloadAddress;
    BYTE m_portType = kNone;
    BYTE m_deviceIndex = 0;
    CByteArray m_chosen;
    BYTE m_mac[6] = {};
    WORD m_visibility = 0x00EF;
    WORD m_enability = 0x0000;
    bool m_groupMode = false;
};
