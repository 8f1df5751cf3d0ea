// The device tree behind the exerciser port: a device record (CUSBDev) with
// its descriptors, address and speeds; a hub record (CUSBHubDev) with its
// hub class descriptor, eight port status words and the records of the
// devices on its ports; and the scanner (CUSBDevScanner), the root of the
// tree, whose port 1 holds the device attached to the exerciser.
//
// The records read a device by capture passes: a request program is saved
// as the scan project, run on the board while the analyzer records the bus,
// and the device's answers are read back from the capture in the order of
// the program's control reads. Everything the passes need of the program
// around them comes through an IScanHost; making or reading a record
// touches no file.
#pragma once

#include "app/descriptors/ScanHost.h"
#include "app/descriptors/USBDescriptors.h"

#include <memory>

class CArchive;

class CUSBDev : public CObject
{
    DECLARE_DYNAMIC(CUSBDev)
public:
    // Each descriptor answer is read into a buffer of this size; at most
    // one byte less is parsed.
    static constexpr int kAnswerBuffer = 4096;
    static constexpr int kCurrentRecordVersion = 6;
    // The wait for the exerciser to finish a program.
    static constexpr DWORD kExerciserWaitMs = 5000;

    explicit CUSBDev(IScanHost* host = nullptr);
    CUSBDev(BYTE busSpeed, BYTE deviceSpeed, IScanHost* host = nullptr);
    ~CUSBDev() override;
    CUSBDev(const CUSBDev&) = delete;
    CUSBDev& operator=(const CUSBDev& src);

    void SetScanHost(IScanHost* host) { m_pHost = host; }
    IScanHost* GetScanHost() const { return m_pHost; }

    BYTE GetDeviceMode() const { return m_nDeviceMode; }
    void SetDeviceMode(BYTE mode) { m_nDeviceMode = mode; }
    BYTE GetDeviceAddress() const { return m_nAddress; }
    void SetDeviceAddress(BYTE address) { m_nAddress = address; }
    virtual BYTE GetDeviceSpeed() const { return m_nDeviceSpeed; }
    void SetDeviceSpeed(BYTE speed) { m_nDeviceSpeed = speed; }
    BYTE GetBusSpeed() const { return m_nBusSpeed; }
    void SetBusSpeed(BYTE speed) { m_nBusSpeed = speed; }
    BYTE GetCurrentConfiguration() const { return m_nCurrentConfiguration; }
    BOOL IsHighSpeed() const { return m_nDeviceSpeed == 0; }
    BOOL IsHub() const { return m_DeviceDescriptor.GetDeviceClass() == 9; }

    CUSBDesDev* GetDeviceDescriptor() { return &m_DeviceDescriptor; }
    const CUSBDesDev* GetDeviceDescriptor() const { return &m_DeviceDescriptor; }
    CUSBDesDevQualifier* GetDeviceQualifier() { return &m_DeviceQualifier; }
    CUSBDesOtherSpeedCfg* GetOtherSpeedConfiguration() { return &m_OtherSpeedConfiguration; }
    CUSBDesEP* GetEndpointDescriptor() { return &m_Endpoint; }
    CUSBDesOTG* GetOTGDescriptor() { return &m_OTGDescriptor; }
    DWORD HasOtherSpeedConfiguration() const { return m_bHasOtherSpeed; }
    void SetHasOtherSpeedConfiguration(DWORD on) { m_bHasOtherSpeed = on; }
    DWORD GetDeviceType() const { return m_bHasQualifier; }
    void SetDeviceType(DWORD on) { m_bHasQualifier = on; }
    DWORD GetOtgOption() const { return m_nOtgOption; }
    void SetOtgOption(DWORD option) { m_nOtgOption = option; }
    DWORD GetOtgDeviceType() const { return m_nOtgDeviceType; }
    void SetOtgDeviceType(DWORD type) { m_nOtgDeviceType = type; }
    int GetRecordVersion() const { return m_nRecordVersion; }
    int GetFileVersion() const { return m_nFileVersion; }
    void SetFileVersion(int version) { m_nFileVersion = version; }
    // "VID=%x PID=%x".
    CString GetVidPidText() const;

    // The device record; loading reads the layout of the stored record
    // version (versions above 6 or below 0 count as 0 in files older than
    // version 4, else as 4) and reads its descriptors with that version.
    void Serialize(CArchive& ar) override;

    // --- scan --------------------------------------------------------------------------
    // Reads the configurations (and, at high speed, the device qualifier).
    virtual BOOL Scan();
    BOOL SaveScanProject(const CScanProgram& program);
    BOOL RunScanCapture();
    void WaitForExerciser();
    // The data stage of the first or next control read of the last capture,
    // cut to kAnswerBuffer bytes; length 0 when there is none.
    void GetFirstControlReadData(BYTE* buffer, WORD& length);
    void GetNextControlReadData(BYTE* buffer, WORD& length);

    CScanProgram BuildConfigurationHeaderProgram() const;
    BOOL ReadConfigurationHeaders();
    CScanProgram BuildConfigurationProgram() const;
    BOOL ReadConfigurations();

    // The opening of every request program of this device (by bus speed).
    void AddBusPreamble(CScanProgram& program, bool headerProgram) const;

protected:
    // Reports a failed read: a message box, or the automation error flag
    // when the program runs as an automation server.
    void ReportFailure(const char* text) const;
    // Pauses unless the quiet flag is set.
    void PauseToRead() const;
    // A record made during a scan for a device whose first answer was read:
    // a hub record when the descriptor says class 9.
    static std::unique_ptr<CUSBDev> MakeScannedDevice(BYTE busSpeed, BYTE deviceSpeed, const BYTE* answer, WORD length,
                                                     IScanHost* host);

    IScanHost* m_pHost = nullptr;
    DWORD m_nOtgOption = 1;
    int m_nRecordVersion = 5;
    int m_nFileVersion = 6;
    DWORD m_nOtgDeviceType = 0;
    BYTE m_nBusSpeed = SpeedFull;
    BYTE m_nDeviceSpeed = SpeedFull;
    BYTE m_nCurrentConfiguration = 0;
    BYTE m_nReservedByte = 0;
    std::vector<SScanTransfer> m_scanTransfers;
    CUSBDesDev m_DeviceDescriptor;
    CUSBDesDevQualifier m_DeviceQualifier;
    CUSBDesOtherSpeedCfg m_OtherSpeedConfiguration;
    CUSBDesEP m_Endpoint;
    CUSBDesOTG m_OTGDescriptor;
    BYTE m_nAddress = 0;
    BYTE m_nDeviceMode = 0;
    size_t m_nReadCursor = 0;
    DWORD m_nReserved = 0;
    DWORD m_bHasOtherSpeed = 0;
    DWORD m_bHasQualifier = 0;
};

class CUSBHubDev : public CUSBDev
{
public:
    static constexpr int kPorts = 8;
    // Hubs nest at most this deep in a stored tree (USB allows five tiers
    // of hubs below the host).
    static constexpr int kMaxStoredNesting = 8;

    explicit CUSBHubDev(IScanHost* host = nullptr);
    CUSBHubDev(BYTE busSpeed, BYTE deviceSpeed, IScanHost* host = nullptr);
    ~CUSBHubDev() override;

    void Serialize(CArchive& ar) override;
    void DeleteChildren();
    // Takes over the whole record of other: its device record, hub class
    // descriptor, port words and the devices on its ports (other keeps no
    // children).
    void TakeTreeFrom(CUSBHubDev& other);
    CUSBDesCls* GetHubDescriptor() { return &m_HubDescriptor; }
    int GetPortCount() const;
    // Child record of a 0-based port index; nullptr at 8 or more.
    CUSBDev* GetPortDevice(int index) const;
    // Replaces the record of a 0-based port index (the hub owns it).
    void SetPortDevice(int index, std::unique_ptr<CUSBDev> device);
    DWORD GetPortStatus(int port) const { return port >= 1 && port <= kPorts ? m_PortStatus[port - 1] : 0; }
    void SetPortStatus(int port, DWORD status)
    {
        if (port >= 1 && port <= kPorts)
            m_PortStatus[port - 1] = status;
    }
    int CountConnectedPorts() const;
    // Speed of the device on port 1 to 8, by this hub's device speed.
    BYTE GetPortSpeed(int port) const;
    // The descendant with that address, depth first in port order; the hub
    // itself is not tested.
    CUSBDev* FindDevice(BYTE address) const;
    BYTE GetDeviceAddresses(std::vector<BYTE>& addresses) const;
    int GetDefaultIndex() const { return 0; }

    // The hub's configurations, then each child's.
    BOOL Scan() override;
    // The hub walk: reads the ports and sets up each connected device,
    // handing out addresses from nextAddress.
    virtual BOOL ScanPorts(BYTE& nextAddress);

    BOOL ReadHubStatus();
    CScanProgram BuildHubStatusProgram();
    BOOL ParseHubStatus();
    BOOL WalkPorts(BYTE& nextAddress);
    BOOL SetupPortDevice(int port, BYTE& nextAddress);
    CScanProgram BuildPortResetProgram(int port);
    CScanProgram BuildPortAddressProgram(int port, BYTE address);
    BOOL ReadPortDevice(int port);

protected:
    void SerializeHub(CArchive& ar, int nesting);
    // The preamble of the hub's port programs (bus speed 0 re-enumerates
    // the hub at address 2).
    void AddHubPreamble(CScanProgram& program, bool resetProgram);

    CUSBDesCls m_HubDescriptor;
    DWORD m_nHubReserved = 0;
    DWORD m_PortStatus[kPorts] = {};
    std::unique_ptr<CUSBDev> m_pPortDevice[kPorts];
};

class CUSBDevScanner : public CUSBHubDev
{
public:
    explicit CUSBDevScanner(IScanHost* host = nullptr);
    ~CUSBDevScanner() override = default;

    void SetFileVersion(int version) { m_nScanFileVersion = version; }
    int GetScanFileVersion() const { return m_nScanFileVersion; }
    BYTE GetNextAddress() const { return m_nNextAddress; }
    // The tree of other and its next address and file version.
    void TakeScanFrom(CUSBDevScanner& other);
    // The speed at which the last search ran.
    BYTE GetDeviceSpeed() const override { return m_nBusSpeed; }

    void Serialize(CArchive& ar) override;

    // The bus speed for the attached device (0 high, 1 full, 2 low);
    // FALSE when the probe run does not start.
    BOOL RunRequests(BYTE& speed);
    // speed 0 to 2 as given, 3 detected, others keep the last bus speed.
    BOOL FindDevices(BYTE speed);
    BOOL Scan() override;

    BOOL DetectFirstDevice();
    CScanProgram BuildFirstDeviceProbeProgram();
    CScanProgram BuildFirstDeviceAddressProgram();
    BOOL ReadFirstDevice();

    static constexpr const char* kTextLinkSpeedUnknown = "The analyzer could not read the speed of the bus.";

private:
    // Ends a search or scan: progress hidden, extraction progress on again,
    // busy state left.
    void EndLongOperation();
    // FALSE, reported, for a speed that is none of high, full and low.
    BOOL linkSpeedRead(BYTE speed);

    BYTE m_nNextAddress = 2;
    int m_nScanFileVersion = 6;
};
