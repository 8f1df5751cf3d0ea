// The device record, its stored form and its capture passes.
#include "app/descriptors/USBDev.h"

#include "platform/Archive.h"

#include <algorithm>
#include <cstring>

// Keeps the record of one USB device and fills it by running request programs on the bus and
// reading back the capture. A pass goes in a fixed order: a Build method makes the program,
// SaveScanProject stores it, RunScanCapture runs it and loads the transfers, and a Read method
// takes the answers. The transfers and the read cursor are shared state, so each Read method must
// consume answers in the order in which its program requested them. The stored form is versioned,
// and loading picks the fields by the record version found.
IMPLEMENT_DYNAMIC(CUSBDev, CObject)

namespace {

// bytes / bMaxPacketSize0 + 1 IN packets; `whenZero` when the packet size is
// not known.
int packetsFor(int bytes, BYTE maxPacket0, int whenZero)
{
    // A 10-byte answer gets 10 / 8 + 1 = 2 packets at size 8 and 10 / 64 + 1 = 1 at size 64. An
    // exact multiple gets one more than its data fills: 16 / 8 + 1 = 3.
    return maxPacket0 ? bytes / maxPacket0 + 1 : whenZero;
}

} // namespace

CUSBDev::CUSBDev(IScanHost* host) : m_pHost(host) {}

CUSBDev::CUSBDev(BYTE busSpeed, BYTE deviceSpeed, IScanHost* host)
    : m_pHost(host), m_nBusSpeed(busSpeed), m_nDeviceSpeed(deviceSpeed)
{
}

CUSBDev::~CUSBDev() = default;

// Copies the descriptors and state but leaves the target's host, file version, OTG device type and
// captured transfers as they are. TakeTreeFrom copies the OTG device type itself.
CUSBDev& CUSBDev::operator=(const CUSBDev& src)
{
    if (this == &src)
        return *this;
    m_nRecordVersion = src.m_nRecordVersion;
    m_nBusSpeed = src.m_nBusSpeed;
    m_nDeviceSpeed = src.m_nDeviceSpeed;
    m_nCurrentConfiguration = src.m_nCurrentConfiguration;
    m_nReservedByte = src.m_nReservedByte;
    m_nAddress = src.m_nAddress;
    m_nDeviceMode = src.m_nDeviceMode;
    // The deep copy hands the device speed down to the configurations of
    // the source it walks (their speed codes are working values).
    auto& source = const_cast<CUSBDesDev&>(src.m_DeviceDescriptor);
    source.SetSpeed(m_nDeviceSpeed);
    m_DeviceDescriptor.CopyFrom(source);
    m_nReserved = src.m_nReserved;
    m_bHasOtherSpeed = src.m_bHasOtherSpeed;
    m_bHasQualifier = src.m_bHasQualifier;
    m_DeviceQualifier = src.m_DeviceQualifier;
    m_OtherSpeedConfiguration.CopyFrom(const_cast<CUSBDesOtherSpeedCfg&>(src.m_OtherSpeedConfiguration));
    m_Endpoint.CopyFrom(src.m_Endpoint);
    m_OTGDescriptor = src.m_OTGDescriptor;
    m_nOtgOption = src.m_nOtgOption;
    return *this;
}

CString CUSBDev::GetVidPidText() const
{
    return FormatString("VID=%x PID=%x", static_cast<unsigned>(m_DeviceDescriptor.GetVendorId()),
                        static_cast<unsigned>(m_DeviceDescriptor.GetProductId()));
}

// Storing writes the current layout whatever version was loaded. Fields are read in the order they
// are written, so a new one needs a higher version and its own test on loading.
void CUSBDev::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_nRecordVersion = kCurrentRecordVersion;
        ar << m_nRecordVersion << m_nBusSpeed << m_nDeviceSpeed << m_nCurrentConfiguration << m_nReservedByte
           << m_nAddress << m_nDeviceMode << m_nReserved << m_bHasOtherSpeed << m_bHasQualifier << m_nOtgDeviceType
           << m_nOtgOption;
        m_DeviceDescriptor.Serialize(ar, kCurrentRecordVersion);
        m_OTGDescriptor.Serialize(ar);
        return;
    }
    int version = 0;
    ar >> version;
    if (version > kCurrentRecordVersion || version < 0)
        version = m_nFileVersion < 4 ? 0 : 4;
    m_nRecordVersion = version;
    ar >> m_nBusSpeed >> m_nDeviceSpeed >> m_nCurrentConfiguration >> m_nReservedByte >> m_nAddress;
    // The tests add up: a version 4 record has the mode and the three words after it, but neither
    // the OTG fields nor the OTG descriptor, which keep their present values.
    if (version >= 3)
        ar >> m_nDeviceMode;
    if (version >= 4)
        ar >> m_nReserved >> m_bHasOtherSpeed >> m_bHasQualifier;
    if (version >= 6)
        ar >> m_nOtgDeviceType >> m_nOtgOption;
    m_DeviceDescriptor.Serialize(ar, version);
    if (version >= 6)
        m_OTGDescriptor.Serialize(ar);
}

// --- capture passes -------------------------------------------------------------------

void CUSBDev::ReportFailure(const char* text) const
{
    // Needs a host; the pointer is not tested here.
    if (m_pHost->IsAutomationServer())
        m_pHost->SetAutomationError();
    else
        m_pHost->MessageBox(text);
}

void CUSBDev::PauseToRead() const
{
    if (!m_pHost->IsQuiet())
        m_pHost->Pause(1000);
}

BOOL CUSBDev::SaveScanProject(const CScanProgram& program)
{
    return m_pHost && m_pHost->SaveScanProject(program);
}

// The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 it
// gives 0x200, or 512 ms.
void CUSBDev::WaitForExerciser()
{
    const DWORD start = m_pHost->GetTickCount();
    // No error when the time runs out: the pass reads what was captured,
    // and the reads report the answers that are missing.
    while (!m_pHost->IsExerciserDone())
        if (m_pHost->GetTickCount() - start >= kExerciserWaitMs)
            break;
}

BOOL CUSBDev::RunScanCapture()
{
    if (!m_pHost || !m_pHost->StartRun())
        return FALSE;
    WaitForExerciser();
    if (!m_pHost->StopRun())
        return FALSE;
    const CString path =
        m_pHost->GetScanDescriptorDir() + FormatString("Scan_%d.smp", m_pHost->NextSampleNumber());
    if (!m_pHost->ExtractSample(path))
        return FALSE;
    // The old answers go only once the new sample is extracted; a failure before this point leaves
    // the previous transfers and cursor in place.
    m_scanTransfers.clear();
    m_nReadCursor = 0;
    return m_pHost->LoadSampleTransfers(path, m_scanTransfers);
}

void CUSBDev::GetFirstControlReadData(BYTE* buffer, WORD& length)
{
    m_nReadCursor = 0;
    GetNextControlReadData(buffer, length);
}

// Skips transfers that are not control reads or whose setup was not acknowledged. The cursor moves
// past the transfer it returns, even one with no data, so length 0 can mean an empty answer as
// well as the end of the capture. The buffer must hold kAnswerBuffer bytes.
void CUSBDev::GetNextControlReadData(BYTE* buffer, WORD& length)
{
    length = 0;
    while (m_nReadCursor < m_scanTransfers.size()) {
        const SScanTransfer& t = m_scanTransfers[m_nReadCursor++];
        if (!t.control || !t.deviceToHost || !t.setupAcked)
            continue;
        // The answer is cut to the buffer before it is copied.
        const size_t n = std::min<size_t>(t.data.size(), kAnswerBuffer);
        if (n)
            std::memcpy(buffer, t.data.data(), n);
        length = static_cast<WORD>(n);
        return;
    }
}

void CUSBDev::AddBusPreamble(CScanProgram& program, bool headerProgram) const
{
    program.Add(ScanStepKind::SpeedMode, m_nBusSpeed);
    program.Add(ScanStepKind::TargetSpeed, m_nDeviceSpeed);
    // Full and low speed only resume the bus, without a reset, so the device keeps its address for
    // the requests that follow. Low speed uses keep-alives where full speed uses SOFs.
    switch (m_nBusSpeed) {
    case SpeedFull:
        program.Add(ScanStepKind::Resume, 20);
        program.Add(ScanStepKind::SOFs, 3);
        program.Add(ScanStepKind::Resume, 20);
        program.Add(ScanStepKind::SOFs, 182);
        break;
    case SpeedLow:
        program.Add(ScanStepKind::Resume, 20);
        program.Add(ScanStepKind::KeepAlives, 3);
        program.Add(ScanStepKind::Resume, 20);
        program.Add(ScanStepKind::KeepAlives, 182);
        break;
    default: {
        // High speed re-enumerates the device at address 2 in every program.
        const bool high = m_nBusSpeed == SpeedHigh;
        if (high || !headerProgram)
            program.Add(ScanStepKind::TargetSpeed, 0);
        program.Add(ScanStepKind::BusReset, 10);
        program.Add(ScanStepKind::SOFs, 4);
        program.Add(ScanStepKind::SetAddress, high ? 0 : m_nAddress, 2);
        program.Add(ScanStepKind::SetConfiguration, 2, 1);
        program.Add(ScanStepKind::SOFs, 4);
        break;
    }
    }
}

// Asks for one packet of each configuration descriptor, enough to learn the total length from
// which BuildConfigurationProgram sizes its requests.
CScanProgram CUSBDev::BuildConfigurationHeaderProgram() const
{
    CScanProgram program;
    AddBusPreamble(program, true);
    program.Add(ScanStepKind::GetConfiguration, m_nAddress);
    for (int i = 0; i < m_DeviceDescriptor.GetNumConfigurations(); ++i)
        program.Add(ScanStepKind::GetConfigurationDescriptor, m_nAddress, i, 1);
    program.Add(ScanStepKind::Close);
    return program;
}

// Needs the configurations read by the header pass. The qualifier request comes last because
// ReadConfigurations reads it after all the configurations.
CScanProgram CUSBDev::BuildConfigurationProgram() const
{
    CScanProgram program;
    AddBusPreamble(program, false);
    program.Add(ScanStepKind::GetConfiguration, m_nAddress);
    const BYTE mps = m_DeviceDescriptor.GetMaxPacketSize0();
    for (int i = 0; i < m_DeviceDescriptor.GetNumConfigurations(); ++i) {
        const CUSBDesCfg* cfg = m_DeviceDescriptor.GetConfiguration(i);
        // A total of 34 bytes asks for 34 / 8 + 1 = 5 packets at size 8, which is also the size
        // assumed when none is known. A configuration with no record counts as 0 bytes and asks
        // for one packet.
        const int total = cfg ? cfg->GetTotalLength() : 0;
        program.Add(ScanStepKind::GetConfigurationDescriptor, m_nAddress, i, mps ? total / mps + 1 : total / 8 + 1);
    }
    if (m_nBusSpeed == SpeedHigh) {
        program.Add(ScanStepKind::SOFs, 3);
        program.Add(ScanStepKind::GetDeviceQualifier, m_nAddress, 0, packetsFor(10, mps, 2));
    }
    program.Add(ScanStepKind::Close);
    return program;
}

// Serves both passes: after the first it parses the opening packet of each configuration, after
// the second the longer answers.
BOOL CUSBDev::ReadConfigurationHeaders()
{
    std::vector<BYTE> buffer(kAnswerBuffer);
    WORD length = 0;
    GetFirstControlReadData(buffer.data(), length);
    if (length == 0) {
        ReportFailure("Can not read current Configuration value");
        return FALSE;
    }
    m_nCurrentConfiguration = buffer[0];
    // The old configurations are dropped before the new ones are read, so a failure in the loop
    // leaves only those parsed so far.
    m_DeviceDescriptor.RemoveAllConfigurations();
    for (int i = 0; i < m_DeviceDescriptor.GetNumConfigurations(); ++i) {
        GetNextControlReadData(buffer.data(), length);
        if (length == 0) {
            ReportFailure("Can not read Configuration Descriptor");
            return FALSE;
        }
        WORD remaining = std::min<WORD>(length, kAnswerBuffer - 1);
        m_DeviceDescriptor.AddConfiguration()->Parse(buffer.data(), remaining);
    }
    return TRUE;
}

BOOL CUSBDev::ReadConfigurations()
{
    if (!ReadConfigurationHeaders())
        return FALSE;
    // The cursor now stands just past the last configuration, where the qualifier's answer
    // follows. A missing qualifier does not fail the read.
    if (m_nBusSpeed == SpeedHigh) {
        std::vector<BYTE> buffer(kAnswerBuffer);
        WORD length = 0;
        GetNextControlReadData(buffer.data(), length);
        m_DeviceQualifier.Parse(buffer.data(), std::min<WORD>(length, kAnswerBuffer - 1));
    }
    return TRUE;
}

// The order of the two passes matters: the second program is built from lengths that the first one
// read. The host is tested here because the steps below use it directly.
BOOL CUSBDev::Scan()
{
    if (!m_pHost)
        return FALSE;
    m_pHost->SetProgressText(FormatString("Scan device with Address %d ...", m_nAddress));
    if (!SaveScanProject(BuildConfigurationHeaderProgram()) || !RunScanCapture() || !ReadConfigurationHeaders())
        return FALSE;
    if (!SaveScanProject(BuildConfigurationProgram()) || !RunScanCapture() || !ReadConfigurations())
        return FALSE;
    return TRUE;
}

std::unique_ptr<CUSBDev> CUSBDev::MakeScannedDevice(BYTE busSpeed, BYTE deviceSpeed, const BYTE* answer, WORD length,
                                                    IScanHost* host)
{
    // A plain record is parsed first to learn the class. The class byte lies at offset 4 of a
    // device descriptor, so an 8-byte first packet is enough to choose a hub record.
    std::unique_ptr<CUSBDev> device = std::make_unique<CUSBDev>(busSpeed, deviceSpeed, host);
    device->m_DeviceDescriptor.Parse(answer, length);
    if (device->IsHub()) {
        device = std::make_unique<CUSBHubDev>(busSpeed, deviceSpeed, host);
        device->m_DeviceDescriptor.Parse(answer, length);
    }
    return device;
}
