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

#include "devselect/IpDefinitionList.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CArchive;

namespace devselect {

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
};

} // namespace devselect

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

    CZEMPortSelect();
    virtual ~CZEMPortSelect();
    CZEMPortSelect(const CZEMPortSelect&) = delete;
    CZEMPortSelect& operator=(const CZEMPortSelect&) = delete;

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

    DWORD m_scanDuration = 3000;
    CString m_cfgFile;
    devselect::SStoredSelection m_stored;
    CString m_downloadAddress;
    BYTE m_portType = kNone;
    BYTE m_deviceIndex = 0;
    CByteArray m_chosen;
    BYTE m_mac[6] = {};
    WORD m_visibility = 0x00EF;
    WORD m_enability = 0x0000;
    bool m_groupMode = false;
};
