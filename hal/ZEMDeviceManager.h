// The device manager: the process-wide singleton that knows every board the
// computer reaches. It opens the port families the caller asks for, scans
// them, keeps one record per board in its device list, gives each board a
// 64-bit device identifier, answers per-board questions both by list index
// and by device identifier, prepares a board before a connection, remembers
// which command layer (CZEMMAL) and HAL object (CVantrel) serve a board, maps
// the library's message identifiers to texts and keeps the last error text.
//
// Call order: GetInstance, the search settings and file paths, Initialize,
// ScanDevices, per-board calls, ShutDown, KillInstance.
//
// Port families: USB, the parallel ports (EPP), Ethernet (discovery and
// address assignment; an hourly thread of the library renews the boards'
// DHCP leases), a remote board server, and the simulated boards (port types
// 1 and 16).
//
// One lock guards the device list, its groups and the last error text, so
// that a command layer on another thread may ask about its board while the
// caller scans.
#pragma once

#include "hal/HalTypes.h"
#include "hal/ZEMDeviceGroup.h"
#include "platform/CString.h"
#include "platform/Collections.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CVantrel;
class CZEMBoardTypes;
class CZEMEppScanner;
class CZEMEthernetScanner;
class CZEMRemoteScanner;
class CZEMLog;
class CZEMMAL;
class CZEMUsbScanner;
struct SBOARD_TYPES;

// One board of the device list; a plain record, copied by value.
struct SDeviceManager
{
    BYTE portType;
    BYTE portNumber;        // USB: scan index; EPP: LPT number 1 to 3
    int busy;               // held by another program or process
    int connectable;        // answered an attach during the scan
    int ownBoard;           // identified itself as one of the system's boards
    BYTE boardId;           // from the board's EEPROM; 0xFF for Ethernet and remote boards
    BYTE mac[6];            // EPP: byte 0 the LPT index from 0; USB boards without identity support: the scan index
    WORD productId;         // the key of the board-type table
    DWORD ipAddress;        // Ethernet boards: the address given to the board
    CZEMMAL* mal;           // not owned
    CVantrel* hal;          // not owned
    LONGLONG deviceId;      // MakeDeviceId(port type, MAC)
    int filtered;           // the product is not in the device-type filter
    int freshScanned;       // the last scan saw the board
    BYTE multiLinkOrder;    // position in a cascaded set; 0 from the scan
    int usb2;               // USB: the board runs at high speed
    int remotePortType;     // remote boards: 34, 36, 40 or 47
    int readyForMonitoring; // remote boards
    int leased;             // Ethernet: the address came from a lease held for the board
    DWORD leaseServer;      // Ethernet: the lease's server
    char alias[20];         // not NUL-terminated when 20 characters long
    char deviceFileName[1028];
};

// Codes of the device manager; the families' own codes pass through.
constexpr DWORD ZEM_DM_E_MESSAGES = 0xFFFFFFFF;  // the message table could not be loaded

class CZEMDeviceManager
{
public:
    static CZEMDeviceManager* GetInstance();
    static void KillInstance();
    static CZEMDeviceManager* ms_pDeviceManager;

    // The port type in bits 56 to 63, the six MAC bytes below it, byte 0
    // the most significant.
    static LONGLONG MakeDeviceId(BYTE portType, const BYTE* mac);

    CZEMDeviceManager(const CZEMDeviceManager&) = delete;
    CZEMDeviceManager& operator=(const CZEMDeviceManager&) = delete;

    // --- set-up -----------------------------------------------------------------------
    // The folder of the board-type file (empty: the installation's).
    void SetInfFilePath(const CString& path) { m_infPath = path; }
    CString GetInfFilePath() const { return m_infPath; }
    // The folder of the messages file; the table is loaded at once when empty.
    void SetEMessageFilePath(const CString& folder);
    CString GetEMessageFilePath() const { return m_messagePath; }
    // Port types to open and scan: 2, 4 and 8 combined; 32 alone; 1 or 16 a
    // simulated board.
    void SetSearchPortType(BYTE type) { m_searchPortType = type; }
    BYTE GetSearchPortType() const { return m_searchPortType; }
    void SetDeviceTypeFilter(DWORD filter) { m_deviceTypeFilter = filter; }
    DWORD GetDeviceTypeFilter() const { return m_deviceTypeFilter; }
    void SetRemoteServerInfo(const CString& server, LONG port, const CString& securityCode, int option);
    CString GetServerName() const { return m_serverName; }
    LONG GetTCPPortNumber() const { return m_serverPort; }
    CString GetSecurityCode() const { return m_securityCode; }
    // The port type the remote server is asked to search.
    void SetRemoteSearchPortType(BYTE type) { m_remoteSearchPortType = type; }
    // How Ethernet boards get their addresses (0 manual, 1, 2, 4, 8).
    void SetEthernetSearchMode(BYTE mode);
    BYTE GetEthernetSearchMode() const;
    // Stored as the remote scanner's scan mode while it is connected.
    void SetRemoteScanMode(int mode);
    // A note for the user about address assignment (the DHCP ports not
    // allowed), as the address assignment started last has it; empty when
    // there is none.
    CString GetAddressAssignmentNote() const;
    // The same, but only the first time in the process that there is one:
    // the user is told once (empty afterwards).
    CString TakeAddressAssignmentNote();
    // Lets the next note be taken again (tests).
    static void ForgetAddressAssignmentNoteTaken();
    // Renews the DHCP leases held for Ethernet boards (hourly).
    void RefreshDHCPIPs();

    DWORD Initialize();
    DWORD ShutDown();
    int IsInitialized() const;
    // Scans the families opened; the number of records.
    int ScanDevices();
    // Scans only these of the local families opened (2 USB, 4 Ethernet, 8
    // parallel port); the records of the others stay as they were. The
    // number of records.
    int ScanFamilies(BYTE families);

    // --- the list -------------------------------------------------------------------------
    int GetMaxDevices() const;
    int IsDeviceIndexValid(int index) const;
    // Indexes (ids) of the boards neither filtered nor busy and seen by the
    // last scan, in list order; the count.
    int GetAvailableDevicesIndexes(CByteArray& out) const;
    int GetAvailableDevicesIds(CArray<LONGLONG, LONGLONG>& out) const;
    int GetDeviceIndex(LONGLONG id) const;
    int GetDeviceIndex(BYTE portType, const BYTE* mac) const;
    // The MAC as twelve upper-case hexadecimal digits.
    int GetDeviceIndex(BYTE portType, const CString& mac) const;
    LONGLONG GetDeviceId(int index) const;
    void GetDeviceList(CArray<SDeviceManager, const SDeviceManager&>& out) const;
    void SetDeviceList(const CArray<SDeviceManager, const SDeviceManager&>& list);
    void RemoveDevice(LONGLONG id);
    // Dual boards seen by the last scan whose second board (id + 1) is
    // missing or was not seen.
    int GetSingleMasterDevices(CArray<LONGLONG, LONGLONG>& out) const;
    int HasUnreadySlave(int index) const;
    int HasUnreadySlave(LONGLONG id) const;

    // --- board types ------------------------------------------------------------------------
    void GetBoardTypes(const SBOARD_TYPES** out) const;
    int GetBoardTypesCount() const;
    int GetBoardTypeString(WORD productId, char* out) const;
    int IsDualBoard(WORD productId) const;
    int IsKWTSupportedBoard(WORD productId) const;
    int IsDualRVOBoard(WORD productId) const;

    // --- messages ---------------------------------------------------------------------------
    // The text of a message identifier, kept as the last error message; the
    // table's failure text when it has none.
    CString GetErrorMessage(const CString& id);
    CString GetLastErrorMessage() const;
    // A transport's own reason for a failure (the kernel refused a board's
    // device node), shown by whoever asks for the last error message.
    void SetLastError(const CString& text);

    // --- the USB library's version -------------------------------------------------------
    // The four numbers of the library's file version: 0, or 0xFFFFFFFF when
    // it has none.
    DWORD GetUSBDriverVersion(DWORD* a, DWORD* b, DWORD* c, DWORD* d);
    // 1 when the library's first version number is 8 or more; else the
    // failure is reported, USB scanning is shut down (for a version too
    // old) and 0 returned.
    int CheckUSBDriverVersion();

    // --- per board, by list index and by device identifier -------------------------------
    BYTE GetPortType(int index) const;
    BYTE GetPortType(LONGLONG id) const;
    BYTE GetPortNumber(int index) const;
    BYTE GetPortNumber(LONGLONG id) const;
    PortId GetPortIdentity(int index) const;
    PortId GetPortIdentity(LONGLONG id) const;
    int IsBusy(int index) const;
    int IsBusy(LONGLONG id) const;
    int IsConnectable(int index) const;
    int IsConnectable(LONGLONG id) const;
    int IsZEMDevice(int index) const;
    int IsZEMDevice(LONGLONG id) const;
    int IsFiltered(int index) const;
    int IsFiltered(LONGLONG id) const;
    int IsFreshScanned(int index) const;
    int IsFreshScanned(LONGLONG id) const;
    int IsReadyForMonitoring(int index) const;
    int IsReadyForMonitoring(LONGLONG id) const;
    BYTE GetBoardId(int index) const;
    BYTE GetBoardId(LONGLONG id) const;
    int GetMacAddress(int index, BYTE* mac) const;
    int GetMacAddress(LONGLONG id, BYTE* mac) const;
    int GetMacAddress(int index, CString& mac) const;
    int GetMacAddress(LONGLONG id, CString& mac) const;
    // Twelve digits and a NUL.
    int GetMacAddress(int index, char* mac) const;
    WORD GetProductId(int index) const;
    WORD GetProductId(LONGLONG id) const;
    DWORD GetIP(int index) const;
    DWORD GetIP(LONGLONG id) const;
    int SetMAL(int index, CZEMMAL* mal);
    int SetMAL(LONGLONG id, CZEMMAL* mal);
    CZEMMAL* GetMAL(int index) const;
    CZEMMAL* GetMAL(LONGLONG id) const;
    int SetHAL(int index, CVantrel* hal);
    int SetHAL(LONGLONG id, CVantrel* hal);
    CVantrel* GetHAL(int index) const;
    CVantrel* GetHAL(LONGLONG id) const;
    BYTE GetMultiLinkOrder(int index) const;
    BYTE GetMultiLinkOrder(LONGLONG id) const;
    int SetMultiLinkOrder(int index, BYTE order);
    int SetMultiLinkOrder(LONGLONG id, BYTE order);
    void SetBusyFlag(int index, int busy);
    void SetBusyFlag(LONGLONG id, int busy);  // every record with the id
    void SetConnectableFlag(int index, int connectable);
    void SetConnectableFlag(LONGLONG id, int connectable);  // every record with the id
    // The 20 alias bytes and a NUL (out holds 21 bytes); 1 when copied.
    int GetAliasName(int index, char* out) const;
    int GetAliasName(LONGLONG id, char* out) const;
    // Stores the alias (up to 20 characters) in the board's EEPROM through
    // the bound command layer, then in the record; 1 on success.
    int SetAliasName(int index, const char* alias);
    int SetAliasName(LONGLONG id, const char* alias);
    int GetDeviceFileName(int index, char* out);
    int GetDeviceFileName(LONGLONG id, char* out);
    int IsUSB2Device(int index) const;
    int GetRemotePortType(int index) const;
    int IsMatchWithSearchPortType(int index) const;
    int IsMatchWithSearchPortType(LONGLONG id) const;
    // Readies a board for a connection: 1 on success, else 0 with the last
    // error message set.
    int PrepareDevice(int index, int unused);
    int PrepareDevice(LONGLONG id, int unused);
    // A manual address for an Ethernet board: 0, 17 (not valid), 20 (in no
    // subnet of the adapter), 4 (invalid index), 18 (another station holds it);
    // by id 15 for an unknown id.
    DWORD SetManuallyIP(int index, DWORD ip);
    DWORD SetManuallyIP(LONGLONG id, DWORD ip);
    // Gives back what preparing took (an Ethernet board's lease); 0 when
    // there was nothing to give back.
    DWORD ReleaseDevice(int index);
    DWORD ReleaseDevice(LONGLONG id);

    // --- groups ---------------------------------------------------------------------------------
    int GetZEMGroupsNo() const;
    CZEMDeviceGroup* GetZEMDeviceGroup(int index) const;
    // Takes ownership; 1.
    int SetZEMDeviceGroup(CZEMDeviceGroup* group);
    int RemoveZEMGroup(int index);
    // Deletes the first group that holds exactly this one device; 1, or 0
    // when there is none.
    int RemoveDeviceFromDeviceGroups(LONGLONG id);
    void SetSerializedGroup(CZEMDeviceGroup* group);  // not owned
    int NumOfSerializedGroups() const;
    CZEMDeviceGroup* GetSerializedGroup(int index) const;

    // The manager's log ("DM_LOG.txt" in its name; disabled until enabled).
    CZEMLog* GetLogObject() const { return m_log.get(); }

private:
    CZEMDeviceManager();
    ~CZEMDeviceManager();

    // The record at index, or null; the caller holds the lock.
    SDeviceManager* At(int index);
    const SDeviceManager* At(int index) const;
    int IndexOf(LONGLONG id) const;
    // Runs `read` on the record of an index (or id) under the lock; the
    // failure value when there is none.
    template <typename R, typename F>
    R WithIndex(int index, R failure, F read) const;
    template <typename R, typename F>
    R WithId(LONGLONG id, R failure, F read) const;

    // The message's text (or the table's failure text) as the last error
    // message, then "<context>-><text>" and the code to the log.
    void Report(const char* messageId, const char* context, DWORD code);
    // The text of a message identifier, or the table's failure text.
    CString MessageText(const char* messageId);

    // Merges one scanned record; the default groups are rebuilt after it.
    void UpdateList(SDeviceManager record);
    void ScanEpp();
    void ScanUsb();
    bool MatchesDeviceTypeFilter(WORD productId) const;
    void DeleteAllZEMGroups();
    void FillDeviceGroupList();
    void GiveProductId(const SDeviceManager& record, CVantrel* hal) const;

    DWORD OpenEthernet();
    DWORD OpenRemote();
    void ScanEthernet();
    void ScanRemote();
    DWORD PrepareEthernetDevice(int index);
    DWORD ReleaseLease(const SDeviceManager& record);
    void StartHourlyTimer();
    void StopHourlyTimer();

    mutable std::recursive_mutex m_mutex;
    CString m_serverName;
    LONG m_serverPort = 0;
    CString m_securityCode;
    int m_remoteOption = 0;
    std::unique_ptr<CZEMLog> m_log;
    int m_initialized = 0;
    BYTE m_searchPortType = 0;
    DWORD m_deviceTypeFilter = 0xFFFFFFFF;
    std::unique_ptr<CZEMUsbScanner> m_usbScanner;
    std::unique_ptr<CZEMEppScanner> m_eppScanner;
    std::unique_ptr<CZEMEthernetScanner> m_ethernetScanner;
    std::unique_ptr<CZEMRemoteScanner> m_remoteScanner;
    BYTE m_remoteSearchPortType = 0;
    DWORD m_lastEthernetOpen = 0;
    // The hourly lease renewal.
    std::thread m_timer;
    std::mutex m_timerMutex;
    std::condition_variable m_timerWake;
    bool m_timerStop = false;
    CArray<SDeviceManager, const SDeviceManager&> m_devices;
    std::unique_ptr<CZEMBoardTypes> m_boardTypes;
    CString m_infPath;
    CString m_messagePath;
    CString m_lastError;
    CArray<CZEMDeviceGroup*, CZEMDeviceGroup*> m_groups;            // owned
    CArray<CZEMDeviceGroup*, CZEMDeviceGroup*> m_serializedGroups;  // not owned
};
