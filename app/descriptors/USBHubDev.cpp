// The hub record: ports, stored form, searches over the tree and the hub
// walk; and the scanner at the root of the tree.
#include "app/descriptors/USBDev.h"

#include "platform/Archive.h"

#include <algorithm>

namespace {

// Builds and searches a tree of hub and device records, stores it, and finds the devices by
// walking the ports on the bus. The search starts at FindDevices, which settles the bus speed,
// sets up the device on port 1 and, if that is a hub not running at high speed, passes it to
// ScanPorts; nested hubs are walked by recursion. One address counter is passed by reference
// through the whole walk, so addresses follow the order of discovery. Each device takes two
// passes, the first to learn its packet size and the second to read its descriptor and give it an
// address. Loading and storing recurse over the same tree and must visit the fields and ports in
// the same order.
int packetsFor(int bytes, BYTE maxPacket0, int whenZero)
{
    return maxPacket0 ? bytes / maxPacket0 + 1 : whenZero;
}

// SOFs for ms milliseconds, or as many keep-alives at low speed.
void addFrames(CScanProgram& program, BYTE busSpeed, int ms)
{
    program.Add(busSpeed == SpeedLow ? ScanStepKind::KeepAlives : ScanStepKind::SOFs, ms);
}

} // namespace

CUSBHubDev::CUSBHubDev(IScanHost* host) : CUSBDev(host) {}

CUSBHubDev::CUSBHubDev(BYTE busSpeed, BYTE deviceSpeed, IScanHost* host) : CUSBDev(busSpeed, deviceSpeed, host) {}

CUSBHubDev::~CUSBHubDev() = default;

void CUSBHubDev::DeleteChildren()
{
    for (auto& child : m_pPortDevice)
        child.reset();
}

// Moves the children instead of copying them, so pointers to child records stay valid but now
// belong to this hub. Both hubs keep their own host and file version, and the moved children keep
// the host they already hold.
void CUSBHubDev::TakeTreeFrom(CUSBHubDev& other)
{
    if (this == &other)
        return;
    CUSBDev::operator=(other);
    m_nOtgDeviceType = other.m_nOtgDeviceType;
    m_HubDescriptor = other.m_HubDescriptor;
    m_nHubReserved = other.m_nHubReserved;
    for (int i = 0; i < kPorts; ++i) {
        m_PortStatus[i] = other.m_PortStatus[i];
        m_pPortDevice[i] = std::move(other.m_pPortDevice[i]);
    }
}

int CUSBHubDev::GetPortCount() const
{
    // The descriptor's count is capped at the 8 slots of the record, so a hub that reports 10
    // ports gives 8.
    return std::min<int>(m_HubDescriptor.GetNumberOfPorts(), kPorts);
}

CUSBDev* CUSBHubDev::GetPortDevice(int index) const
{
    return index >= 0 && index < kPorts ? m_pPortDevice[index].get() : nullptr;
}

void CUSBHubDev::SetPortDevice(int index, std::unique_ptr<CUSBDev> device)
{
    // Assigning destroys the record that was in the slot, with its children if it was a hub. An
    // index out of range destroys the device passed in.
    if (index >= 0 && index < kPorts)
        m_pPortDevice[index] = std::move(device);
}

int CUSBHubDev::CountConnectedPorts() const
{
    // Bit 0 of a port status word is the connection bit.
    return static_cast<int>(std::count_if(std::begin(m_PortStatus), std::end(m_PortStatus),
                                          [](DWORD s) { return (s & 1) != 0; }));
}

// Bit 10 marks a high speed device and bit 9 a low speed one; neither means full speed. Under a
// high speed hub 0x0503 gives 0, 0x0303 gives 2 and 0x0103 gives 1. A full speed hub ignores bit
// 10, and below a low speed record the answer is 2. Any other hub speed gives 3.
BYTE CUSBHubDev::GetPortSpeed(int port) const
{
    const DWORD status = GetPortStatus(port);
    switch (m_nDeviceSpeed) {
    case SpeedHigh:
        return (status & (1u << 10)) ? 0 : (status & (1u << 9)) ? 2 : 1;
    case SpeedFull:
        return (status & (1u << 9)) ? 2 : 1;
    case SpeedLow:
        return 2;
    default:
        return 3;
    }
}

// A child is tested before its own children, and the first match wins if an address occurs twice.
// The result is nullptr when no descendant has the address.
CUSBDev* CUSBHubDev::FindDevice(BYTE address) const
{
    for (const auto& child : m_pPortDevice) {
        if (!child)
            continue;
        if (child->GetDeviceAddress() == address)
            return child.get();
        if (auto* hub = dynamic_cast<const CUSBHubDev*>(child.get()))
            if (CUSBDev* found = hub->FindDevice(address))
                return found;
    }
    return nullptr;
}

// Appends to the list without clearing it, so the result counts entries the caller already had
// there. The recursive calls can drop their result because they fill the same list. Parents come
// before their children.
BYTE CUSBHubDev::GetDeviceAddresses(std::vector<BYTE>& addresses) const
{
    for (const auto& child : m_pPortDevice) {
        if (!child)
            continue;
        addresses.push_back(child->GetDeviceAddress());
        if (auto* hub = dynamic_cast<const CUSBHubDev*>(child.get()))
            hub->GetDeviceAddresses(addresses);
    }
    return static_cast<BYTE>(addresses.size());
}

// --- stored form ------------------------------------------------------------------------

void CUSBHubDev::Serialize(CArchive& ar)
{
    SerializeHub(ar, 0);
}

namespace {

// The record version of the device record read last in a loaded subtree
// (depth first, ports in order): the trailing hub class descriptor of a
// hub is read with it.
int lastReadVersion(const CUSBDev& device)
{
    // Ports are tried from the last down because the highest occupied one was read last. With
    // children at index 0 and 3 the answer comes from index 3, and from inside it if that child is
    // a hub with children.
    if (auto* hub = dynamic_cast<const CUSBHubDev*>(&device))
        for (int i = CUSBHubDev::kPorts - 1; i >= 0; --i)
            if (const CUSBDev* child = hub->GetPortDevice(i))
                return lastReadVersion(*child);
    return device.GetRecordVersion();
}

} // namespace

// Layout: device record, an optional leading hub descriptor, the reserved word, eight ports with
// their children inline, then the hub descriptor once more. Storing and loading must agree on when
// the leading copy is there, or all that follows is read out of step.
void CUSBHubDev::SerializeHub(CArchive& ar, int nesting)
{
    CUSBDev::Serialize(ar);
    if (ar.IsStoring()) {
        // The device record went out as version 6; the leading hub class
        // descriptor goes with it only where a reader of this file version
        // takes it (files older than version 4 hold it for version-2
        // records only), so a stored old-version file reads back.
        if (m_nFileVersion >= 4)
            m_HubDescriptor.Serialize(ar, kCurrentRecordVersion);
        ar << m_nHubReserved;
        for (int i = 0; i < kPorts; ++i) {
            CUSBDev* child = m_pPortDevice[i].get();
            auto* hub = dynamic_cast<CUSBHubDev*>(child);
            ar << m_PortStatus[i] << static_cast<int>(child ? 1 : 0);
            if (!child)
                continue;
            // The hub flag is written only for an occupied port and tells the loader which type of
            // record to create.
            ar << static_cast<int>(hub ? 1 : 0);
            // Children are written under this tree's file version, as they
            // are read.
            child->SetFileVersion(m_nFileVersion);
            if (hub)
                hub->SerializeHub(ar, nesting + 1);
            else
                child->Serialize(ar);
        }
        m_HubDescriptor.Serialize(ar, kCurrentRecordVersion);
        return;
    }
    // The base Serialize has just set this from the archive, so it describes this hub's own record
    // and not those of its children.
    const int version = m_nRecordVersion;
    // A version 6 record has the leading descriptor in a file of version 6 but not in one of
    // version 3, which matches the test made on storing.
    if ((m_nFileVersion >= 4 && version >= 5) || (m_nFileVersion <= 3 && version == 2))
        m_HubDescriptor.Serialize(ar, version);
    ar >> m_nHubReserved;
    // The old children go first, so a port stored as empty does not keep an earlier device.
    DeleteChildren();
    for (int i = 0; i < kPorts; ++i) {
        int present = 0;
        ar >> m_PortStatus[i] >> present;
        if (!present)
            continue;
        int isHub = 0;
        ar >> isHub;
        if (isHub) {
            // A stranger's file could nest hubs without end; USB trees are
            // a few tiers deep.
            if (nesting + 1 > kMaxStoredNesting)
                AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
            auto hub = std::make_unique<CUSBHubDev>(m_pHost);
            hub->SetFileVersion(m_nFileVersion);
            // The port slot takes ownership before the child is read; the raw pointer stays valid
            // because the slot keeps the record alive.
            CUSBHubDev* raw = hub.get();
            m_pPortDevice[i] = std::move(hub);
            raw->SerializeHub(ar, nesting + 1);
        } else {
            auto device = std::make_unique<CUSBDev>(m_pHost);
            device->SetFileVersion(m_nFileVersion);
            CUSBDev* raw = device.get();
            m_pPortDevice[i] = std::move(device);
            raw->Serialize(ar);
        }
    }
    // The trailing copy replaces whatever the leading one set. It must be read after the port
    // loop, as its version comes from the last record loaded there.
    m_HubDescriptor.Serialize(ar, lastReadVersion(*this));
}

// --- scans ------------------------------------------------------------------------------

BOOL CUSBHubDev::Scan()
{
    if (!CUSBDev::Scan())
        return FALSE;
    for (auto& child : m_pPortDevice)
        if (child)
            child->Scan();
    return TRUE;
}

// ReadHubStatus must come first, as the walk relies on the port status words it stores. The lock
// is tested between the two so that a locked operation ends before any port is reset.
BOOL CUSBHubDev::ScanPorts(BYTE& nextAddress)
{
    if (!m_pHost || !ReadHubStatus())
        return FALSE;
    if (m_pHost->IsOperationLocked())
        return FALSE;
    return WalkPorts(nextAddress);
}

// Not const, because at high speed the hub gets address 2 on the bus and the record has to follow.
// Callers must run it before they add requests that use m_nAddress.
void CUSBHubDev::AddHubPreamble(CScanProgram& program, bool resetProgram)
{
    program.Add(ScanStepKind::SpeedMode, m_nBusSpeed);
    program.Add(ScanStepKind::TargetSpeed, m_nDeviceSpeed);
    switch (m_nBusSpeed) {
    case SpeedHigh:
        program.Add(ScanStepKind::TargetSpeed, 0);
        program.Add(ScanStepKind::BusReset, 10);
        program.Add(ScanStepKind::SOFs, 4);
        program.Add(ScanStepKind::SetAddress, 0, 2);
        program.Add(ScanStepKind::SetConfiguration, 2, 1);
        program.Add(ScanStepKind::SOFs, 18);
        m_nAddress = 2;
        break;
    // No bus reset here, so the hub keeps its address and configuration from the earlier programs.
    case SpeedFull:
    case SpeedLow:
        program.Add(ScanStepKind::Resume, 20);
        addFrames(program, m_nBusSpeed, 3);
        program.Add(ScanStepKind::Resume, 20);
        addFrames(program, m_nBusSpeed, 182);
        break;
    default:
        if (resetProgram) {
            program.Add(ScanStepKind::Resume, 20);
            program.Add(ScanStepKind::SOFs, 185);
        }
        break;
    }
}

// The control reads go out as hub descriptor, then ports 1 to 8, and ParseHubStatus takes the
// answers in that order. All 8 ports are addressed because the hub's port count arrives only with
// this capture.
CScanProgram CUSBHubDev::BuildHubStatusProgram()
{
    CScanProgram program;
    program.Add(ScanStepKind::SpeedMode, m_nBusSpeed);
    program.Add(ScanStepKind::TargetSpeed, m_nDeviceSpeed);
    if (m_nBusSpeed == SpeedHigh) {
        program.Add(ScanStepKind::TargetSpeed, 0);
        program.Add(ScanStepKind::BusReset, 10);
        program.Add(ScanStepKind::SOFs, 4);
        program.Add(ScanStepKind::SetAddress, 0, 2);
        program.Add(ScanStepKind::SetConfiguration, 2, 1);
        program.Add(ScanStepKind::SOFs, 18);
        m_nAddress = 2;
    } else if (m_nBusSpeed == SpeedFull || m_nBusSpeed == SpeedLow) {
        program.Add(ScanStepKind::Resume, 20);
    }
    // 18 bytes take 18 / 8 + 1 = 3 packets at size 8 and 18 / 64 + 1 = 1 at size 64; an unknown
    // size gives 2.
    program.Add(ScanStepKind::GetHubDescriptor, m_nAddress, 0,
                packetsFor(18, m_DeviceDescriptor.GetMaxPacketSize0(), 2));
    // Ports are powered before their status is read, since a port without power does not report a
    // connected device. The frames in between give the hub time.
    for (int port = 1; port <= kPorts; ++port)
        program.Add(ScanStepKind::SetPortFeature, m_nAddress, port, PortPower);
    if (m_nBusSpeed == SpeedLow)
        program.Add(ScanStepKind::KeepAlives, 5);
    else if (m_nBusSpeed == SpeedHigh || m_nBusSpeed == SpeedFull)
        program.Add(ScanStepKind::SOFs, 5);
    for (int port = 1; port <= kPorts; ++port)
        program.Add(ScanStepKind::GetPortStatus, m_nAddress, port);
    program.Add(ScanStepKind::Close);
    return program;
}

// Needs the capture of BuildHubStatusProgram. A missing or oversized hub descriptor, or a status
// longer than 4 bytes, ends the parse; ports read before that keep their new status.
BOOL CUSBHubDev::ParseHubStatus()
{
    std::vector<BYTE> buffer(kAnswerBuffer);
    WORD length = 0;
    GetFirstControlReadData(buffer.data(), length);
    if (length == 0 || length > CUSBDesCls::kSize) {
        if (!m_pHost->IsQuiet())
            m_pHost->MessageBox("Error reading Hub Class Descriptor");
        return FALSE;
    }
    m_HubDescriptor.Parse(buffer.data(), length);
    for (int port = 1; port <= kPorts; ++port) {
        GetNextControlReadData(buffer.data(), length);
        if (length > 4) {
            if (!m_pHost->IsQuiet())
                m_pHost->MessageBox("Error reading Hub Port Status");
            return FALSE;
        }
        // A port without an answer keeps the status word it had, which is 0 in a new record.
        if (length == 0)
            continue;
        // A short answer defines only the bytes received; the others read 0.
        DWORD status = 0;
        // The low byte comes first: 01 03 00 00 gives 0x0301, a connected device with the low
        // speed bit set.
        for (WORD i = 0; i < length; ++i)
            status |= static_cast<DWORD>(buffer[i]) << (8 * i);
        m_PortStatus[port - 1] = status;
    }
    return TRUE;
}

BOOL CUSBHubDev::ReadHubStatus()
{
    m_pHost->SetProgressText("Reading hub ports status ...");
    if (!SaveScanProject(BuildHubStatusProgram()) || !RunScanCapture())
        return FALSE;
    if (!ParseHubStatus())
        return FALSE;
    if (const int connected = CountConnectedPorts()) {
        m_pHost->SetProgressText(FormatString("%d devices detected.", connected));
        PauseToRead();
    }
    return TRUE;
}

// Returns FALSE only when the operation is locked. Addresses go depth first: if port 1 holds a hub
// that gets 3 and its two devices get 4 and 5, the device on port 2 gets 6.
BOOL CUSBHubDev::WalkPorts(BYTE& nextAddress)
{
    for (int port = 1; port <= kPorts; ++port) {
        if (!(m_PortStatus[port - 1] & 1))
            continue;
        m_pHost->SetProgressText(FormatString("Setup device connected to port %d, Dev. Addr=%d", port, nextAddress));
        PauseToRead();
        if (m_pHost->IsOperationLocked())
            return FALSE;
        // A device that can't be set up is passed over, and the walk goes on with the next port
        // and the same address.
        if (!SetupPortDevice(port, nextAddress))
            continue;
        if (auto* hub = dynamic_cast<CUSBHubDev*>(m_pPortDevice[port - 1].get())) {
            m_pHost->SetProgressText("Connected device is a hub.");
            PauseToRead();
            // The result is dropped, so trouble below a nested hub does not end the walk of this
            // one; a lock that still holds is seen at the next connected port.
            hub->ScanPorts(nextAddress);
        }
    }
    return TRUE;
}

// Resets the port so that its device answers at address 0, then asks for one packet of the device
// descriptor, as the packet size is not yet known.
CScanProgram CUSBHubDev::BuildPortResetProgram(int port)
{
    CScanProgram program;
    AddHubPreamble(program, true);
    program.Add(ScanStepKind::ClearPortFeature, m_nAddress, port, CPortConnection);
    program.Add(ScanStepKind::SetPortFeature, m_nAddress, port, PortReset);
    addFrames(program, m_nBusSpeed, 13);
    program.Add(ScanStepKind::ClearPortFeature, m_nAddress, port, CPortReset);
    program.Add(ScanStepKind::ClearPortFeature, m_nAddress, port, CPortEnable);
    addFrames(program, m_nBusSpeed, 182);
    // The target speed changes only after the last request to the hub, because from here on the
    // program talks to the device.
    program.Add(ScanStepKind::TargetSpeed, GetPortSpeed(port));
    program.Add(ScanStepKind::GetDeviceDescriptor, 0, 0, 1);
    program.Add(ScanStepKind::Close);
    return program;
}

// Relies on the record that the first ReadPortDevice put in the port, whose packet size sets the
// length of the descriptor request.
CScanProgram CUSBHubDev::BuildPortAddressProgram(int port, BYTE address)
{
    CScanProgram program;
    AddHubPreamble(program, false);
    program.Add(ScanStepKind::TargetSpeed, GetPortSpeed(port));
    const CUSBDev* first = GetPortDevice(port - 1);
    const BYTE mps = first ? first->GetDeviceDescriptor()->GetMaxPacketSize0() : 0;
    program.Add(ScanStepKind::GetDeviceDescriptor, 0, 0, packetsFor(18, mps, 3));
    // The descriptor is read while the device still answers at address 0; the configuration
    // request must already use the new address.
    program.Add(ScanStepKind::SetAddress, 0, address);
    program.Add(ScanStepKind::SetConfiguration, address, 1);
    program.Add(ScanStepKind::Close);
    return program;
}

BOOL CUSBHubDev::ReadPortDevice(int port)
{
    std::vector<BYTE> buffer(kAnswerBuffer);
    WORD length = 0;
    GetFirstControlReadData(buffer.data(), length);
    if (length == 0 || length > CUSBDesDev::kSize) {
        if (!m_pHost->IsQuiet())
            m_pHost->MessageBox("Device not found");
        return FALSE;
    }
    // Replaces the port's record on each pass, while a failed read leaves the old one. The speed
    // passed is the hub's own; SetupPortDevice puts in the port's speed afterwards.
    SetPortDevice(port - 1, MakeScannedDevice(m_nBusSpeed, m_nDeviceSpeed, buffer.data(), length, m_pHost));
    return TRUE;
}

BOOL CUSBHubDev::SetupPortDevice(int port, BYTE& nextAddress)
{
    if (!SaveScanProject(BuildPortResetProgram(port)) || !RunScanCapture() || !ReadPortDevice(port))
        return FALSE;
    if (!SaveScanProject(BuildPortAddressProgram(port, nextAddress)) || !RunScanCapture() || !ReadPortDevice(port))
        return FALSE;
    // The address and speed are set only now because the second read made a new record, which
    // starts at address 0. The counter moves on only when both passes succeed.
    CUSBDev* device = GetPortDevice(port - 1);
    device->SetDeviceAddress(nextAddress++);
    device->SetDeviceSpeed(GetPortSpeed(port));
    return TRUE;
}

// --- the scanner ------------------------------------------------------------------------

CUSBDevScanner::CUSBDevScanner(IScanHost* host) : CUSBHubDev(host) {}

void CUSBDevScanner::Serialize(CArchive& ar)
{
    // The hub code reads m_nFileVersion and hands it to the children, but the scanner's
    // SetFileVersion sets its own field, so it is copied over before anything is stored or loaded.
    m_nFileVersion = m_nScanFileVersion;
    CUSBHubDev::Serialize(ar);
    if (ar.IsStoring())
        ar << m_nNextAddress;
    else
        ar >> m_nNextAddress;
}

void CUSBDevScanner::TakeScanFrom(CUSBDevScanner& other)
{
    TakeTreeFrom(other);
    m_nNextAddress = other.m_nNextAddress;
    m_nScanFileVersion = other.m_nScanFileVersion;
}

// Undoes the ShowProgress, SetExtractionShowsProgress and BeginBusy calls of FindDevices and Scan.
// Every return after BeginBusy has to pass through here.
void CUSBDevScanner::EndLongOperation()
{
    m_pHost->HideProgress();
    m_pHost->SetExtractionShowsProgress(TRUE);
    m_pHost->EndBusy();
}

// Boards 0 and 1 follow the analyzer's setting, and for one other than high they read the link and
// take full speed unless it says low. Other boards use full speed in simulation, the present link
// speed while another operation runs, and a probe run otherwise.
BOOL CUSBDevScanner::RunRequests(BYTE& speed)
{
    const int board = m_pHost->GetBoardType();
    if (board == 0 || board == 1) {
        const BYTE setting = m_pHost->GetAnalyzerSpeedSetting();
        if (setting == SpeedHigh) {
            speed = SpeedHigh;
            return TRUE;
        }
        m_pHost->LoadHardwareMode(setting, 0);
        m_pHost->SendStopCommand();
        const BYTE link = m_pHost->GetLinkSpeed();
        speed = (link == SpeedFull || link == SpeedLow) ? link : static_cast<BYTE>(SpeedFull);
        return TRUE;
    }
    if (m_pHost->IsSimulation()) {
        speed = SpeedFull;
        return TRUE;
    }
    if (m_pHost->IsBusyWithOtherOperation()) {
        speed = m_pHost->GetLinkSpeed();
        return linkSpeedRead(speed);
    }
    // A probe run: a bus reset and one SOF at high speed, the analyzer on
    // automatic speed, then the speed the analyzer saw.
    m_pHost->SetExerciserSpeed(SpeedHigh);
    m_pHost->SetAnalyzerSpeed(3);
    m_pHost->SetKeepGeneratingSOFs(m_pHost->GetKeepGeneratingSOFsState());
    CScanProgram probe;
    probe.Add(ScanStepKind::SpeedMode, SpeedHigh);
    probe.Add(ScanStepKind::TargetSpeed, SpeedHigh);
    probe.Add(ScanStepKind::SpeedProbe);
    if (!SaveScanProject(probe) || !m_pHost->StartRun())
        return FALSE;
    // The link speed is read while the run is on, after a short wait. The stop command goes out
    // before the speed is judged, so an unreadable speed does not leave the run going.
    m_pHost->Pause(100);
    speed = m_pHost->GetLinkSpeed();
    m_pHost->SendStopCommand();
    if (!linkSpeedRead(speed))
        return FALSE;
    m_pHost->SetExerciserSpeed(speed);
    return TRUE;
}

BOOL CUSBDevScanner::linkSpeedRead(BYTE speed)
{
    // A speed the analyzer could not read (its register did not answer)
    // must not become the bus speed of the search.
    if (speed <= SpeedLow)
        return TRUE;
    ReportFailure(kTextLinkSpeedUnknown);
    return FALSE;
}

// Needs m_nBusSpeed to be settled. The device hangs directly on the bus, so bus and target speed
// are the same. One packet is requested because the packet size is unknown until this answer is
// read.
CScanProgram CUSBDevScanner::BuildFirstDeviceProbeProgram()
{
    CScanProgram program;
    program.repeatCount = 25;
    program.Add(ScanStepKind::SpeedMode, m_nBusSpeed);
    program.Add(ScanStepKind::TargetSpeed, m_nBusSpeed);
    program.Add(ScanStepKind::BusReset, 50);
    addFrames(program, m_nBusSpeed, 15);
    program.Add(ScanStepKind::BusReset, 50);
    program.Add(ScanStepKind::KeepGeneratingSOFs);
    addFrames(program, m_nBusSpeed, 15);
    program.Add(ScanStepKind::GetDeviceDescriptor, 0, 0, 1);
    program.Add(ScanStepKind::Close);
    return program;
}

// Takes the packet size from the record of the probe pass and asks for 3 packets when it is 0.
// Address 2 is fixed here and agrees with m_nNextAddress only because FindDevices sets that to 2
// beforehand.
CScanProgram CUSBDevScanner::BuildFirstDeviceAddressProgram()
{
    CScanProgram program;
    program.repeatCount = 25;
    program.Add(ScanStepKind::SpeedMode, m_nBusSpeed);
    program.Add(ScanStepKind::TargetSpeed, m_nBusSpeed);
    program.Add(ScanStepKind::BusReset, 50);
    program.Add(ScanStepKind::KeepGeneratingSOFs);
    addFrames(program, m_nBusSpeed, 15);
    program.Add(ScanStepKind::BusReset, 50);
    addFrames(program, m_nBusSpeed, 15);
    const CUSBDev* first = GetPortDevice(0);
    const BYTE mps = first ? first->GetDeviceDescriptor()->GetMaxPacketSize0() : 0;
    program.Add(ScanStepKind::GetDeviceDescriptor, 0, 0, packetsFor(18, mps, 3));
    program.Add(ScanStepKind::SetAddress, 0, 2);
    program.Add(ScanStepKind::SetConfiguration, 2, 1);
    program.Add(ScanStepKind::Close);
    return program;
}

BOOL CUSBDevScanner::ReadFirstDevice()
{
    std::vector<BYTE> buffer(kAnswerBuffer);
    WORD length = 0;
    GetFirstControlReadData(buffer.data(), length);
    if (length == 0 || length > CUSBDesDev::kSize) {
        ReportFailure("Device not found");
        return FALSE;
    }
    // Port 1 of the root is index 0. The device runs at the bus speed, so that value is passed for
    // both speeds.
    SetPortDevice(0, MakeScannedDevice(m_nBusSpeed, m_nBusSpeed, buffer.data(), length, m_pHost));
    return TRUE;
}

// The second pass replaces the record made by the first, so address and speed are set after it. On
// success m_nNextAddress goes from 2 to 3, the first address for devices behind a hub.
BOOL CUSBDevScanner::DetectFirstDevice()
{
    if (!SaveScanProject(BuildFirstDeviceProbeProgram()))
        return FALSE;
    m_pHost->SetProgressText("Detecting first device ...");
    if (!RunScanCapture() || !ReadFirstDevice())
        return FALSE;
    if (!SaveScanProject(BuildFirstDeviceAddressProgram()) || !RunScanCapture() || !ReadFirstDevice())
        return FALSE;
    CUSBDev* device = GetPortDevice(0);
    device->SetDeviceAddress(m_nNextAddress++);
    device->SetDeviceSpeed(m_nBusSpeed);
    return TRUE;
}

BOOL CUSBDevScanner::FindDevices(BYTE speed)
{
    if (!m_pHost)
        return FALSE;
    if (!m_pHost->IsQuiet())
        m_pHost->MessageBox("Attach the exerciser and the device to Main Analyzer port.");
    // The destructor takes the wait cursor down on every return path below.
    struct WaitCursor
    {
        IScanHost* host;
        explicit WaitCursor(IScanHost* h) : host(h) { host->ShowWaitCursor(TRUE); }
        ~WaitCursor() { host->ShowWaitCursor(FALSE); }
    } waitCursor(m_pHost);

    if (!m_pHost->IsAutomationServer() && !m_pHost->CloseSampleDocument())
        return FALSE;

    // A simulated scan returns before progress and busy state are set up, so it needs no
    // EndLongOperation.
    if (m_pHost->IsSimulation()) {
        if (m_pHost->ReadSimulatedScan(*this, m_pHost->GetAnalyzerSpeedSetting() == SpeedHigh))
            return TRUE;
        if (!m_pHost->IsQuiet())
            m_pHost->MessageBox("Device not found");
        return FALSE;
    }

    m_pHost->ResetSampleCounter();
    const CString folder = m_pHost->GetScanDescriptorDir();
    // Deletes numbers from 0 up and stops for each pattern at the first one that can't be deleted,
    // so files after a gap in the numbering stay.
    for (const char* pattern : {"Scan_%d.smp", "Scan_%d.smp_", "Scan%d.acp"})
        for (int n = 0; m_pHost->DeleteScratchFile(folder + FormatString(pattern, n)); ++n) {
        }
    m_pHost->ClearProgress();
    m_pHost->ShowProgress();
    m_pHost->SetExtractionShowsProgress(FALSE);
    m_pHost->BeginBusy();
    m_pHost->KeepLoadedHardwareMode();

    if (speed <= SpeedLow) {
        m_nBusSpeed = speed;
    } else if (speed == 3) {
        // Detection writes to a local, so a failed probe leaves the last bus speed unchanged.
        BYTE detected = SpeedHigh;
        if (!RunRequests(detected)) {
            // The probe run did not start: the search ends with that failure.
            EndLongOperation();
            m_pHost->ClearScanInProgress();
            return FALSE;
        }
        m_nBusSpeed = detected;
    }
    m_pHost->KeepLoadedHardwareMode();
    m_pHost->SetAnalyzerSpeed(m_nBusSpeed);
    m_pHost->SetExerciserSpeed(m_nBusSpeed);
    m_nNextAddress = 2;
    m_pHost->ResetProjectCounter();

    if (!DetectFirstDevice()) {
        EndLongOperation();
        m_pHost->ClearScanInProgress();
        return FALSE;
    }
    if (m_pHost->IsOperationLocked()) {
        EndLongOperation();
        return FALSE;
    }
    // Not null here, as DetectFirstDevice succeeds only with a record in port 1.
    CUSBDev* device = GetPortDevice(0);
    m_pHost->SetProgressText(device->IsHub() ? FormatString("A hub is detected, Dev. Addr=%d", 2)
                                             : FormatString("A device is detected, Dev. Addr.=%d", 2));
    PauseToRead();
    // A hub running at high speed is recorded but its ports are not walked, and the search still
    // succeeds.
    if (auto* hub = dynamic_cast<CUSBHubDev*>(device); hub && hub->GetDeviceSpeed() != SpeedHigh) {
        // Passing the member by reference leaves it at the next free address after the walk, which
        // is the value Serialize stores. A failure here keeps the devices found so far.
        if (!hub->ScanPorts(m_nNextAddress)) {
            EndLongOperation();
            return FALSE;
        }
    }
    EndLongOperation();
    return TRUE;
}

// The root stands for the exerciser port and has no descriptors of its own to read, so only the
// device on port 1 is scanned; if that is a hub, its Scan covers the children. In simulation
// nothing is read and the result is TRUE.
BOOL CUSBDevScanner::Scan()
{
    if (!m_pHost)
        return FALSE;
    if (m_pHost->IsSimulation())
        return TRUE;
    m_pHost->ClearProgress();
    m_pHost->ShowProgress();
    m_pHost->SetExtractionShowsProgress(FALSE);
    m_pHost->BeginBusy();
    CUSBDev* device = GetPortDevice(0);
    if (!device) {
        EndLongOperation();
        return FALSE;
    }
    const BOOL result = device->Scan();
    EndLongOperation();
    return result;
}
