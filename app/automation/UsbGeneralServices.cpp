/*
 * Lets automation clients attach boards, follow a run and save its files, set the protocol error
 * mask and export a trace as text. A table maps each method name to a handler that unpacks the
 * arguments by position, calls the object and packs the reply. The object works on the hardware,
 * run engine and busy mark it reaches through its host. Two orders matter: GetDeviceIDList stores
 * the port type that AttachToDevice uses, and the files of a run are saved only after its captures
 * have ended.
 */
#include "app/automation/UsbGeneralServices.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/AutomationHost.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "common/ConvertBases.h"
#include "platform/Exceptions.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <random>

using namespace automation;

namespace {

// An embedded null is refused because the C calls would stop there and act on a shorter path than
// the one checked. The size stays below PATH_MAX to leave room for the terminator.
bool isWellFormedPath(const std::string& path)
{
    return !path.empty() && path[0] == '/' && path.size() < PATH_MAX && path.find('\0') == std::string::npos;
}

// 1 a regular file, 0 absent, -1 something else (a folder, a device, a
// pipe).
int kindOf(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts as one. Any failure of stat
    // counts as absent, a dangling link included.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return S_ISREG(st.st_mode) ? 1 : -1;
}

bool folderExists(const std::string& path)
{
    // The path must contain a slash, which isWellFormedPath ensures beforehand. For "/a.txt" the
    // slash is at 0 and the folder is "/"; for "/tmp/a.txt" it is "/tmp".
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st{};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The cast is unchecked and relies on the table's handlers being called only with objects of this
// class.
CUsbGeneralServices& self(CAutomationObject& object)
{
    return static_cast<CUsbGeneralServices&>(object);
}

ValueList status(long code)
{
    return {SValue::Long(static_cast<std::int32_t>(code))};
}

const std::vector<SMethod>& generalServicesMethods()
{
    // A row holds the name, the argument and reply signatures in D-Bus type codes (s string, i
    // 32-bit, n 16-bit, b boolean) and the handler. Handlers index the arguments without checking
    // their number, so a signature and its handler must be changed together, as must the order of
    // the reply's values.
    static const std::vector<SMethod> methods = {
        {"AttachToDevice", "s", "i",
         [](CAutomationObject& o, const ValueList& a) { return status(self(o).AttachToDevice(a[0].text)); }},
        {"IsHardwareStopped", "", "ib",
         [](CAutomationObject& o, const ValueList&) {
             BOOL stopped = FALSE;
             // Called before the reply is built, so that the output is written by the time it is
             // read.
             const long result = self(o).IsHardwareStopped(stopped);
             return ValueList{SValue::Long(result), SValue::Bool(stopped != FALSE)};
         }},
        {"SaveOutFiles", "", "i", [](CAutomationObject& o, const ValueList&) { return status(self(o).SaveOutFiles()); }},
        {"EnableProtocolError", "nb", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return status(self(o).EnableProtocolError(static_cast<short>(a[0].number), a[1].number ? TRUE : FALSE));
         }},
        {"GetMaxMemorySize", "", "ii",
         [](CAutomationObject& o, const ValueList&) {
             long size = 0;
             const long result = self(o).GetMaxMemorySize(size);
             return ValueList{SValue::Long(result), SValue::Long(static_cast<std::int32_t>(size))};
         }},
        {"AttachDevice", "", "i", [](CAutomationObject& o, const ValueList&) { return status(self(o).AttachDevice()); }},
        {"DetachDevice", "", "i", [](CAutomationObject& o, const ValueList&) { return status(self(o).DetachDevice()); }},
        {"IsProtocolErrorEnabled", "n", "b",
         [](CAutomationObject& o, const ValueList& a) {
             return ValueList{SValue::Bool(self(o).IsProtocolErrorEnabled(static_cast<short>(a[0].number)) != FALSE)};
         }},
        {"SaveSmpAsText", "ss", "i",
         [](CAutomationObject& o, const ValueList& a) { return status(self(o).SaveSmpAsText(a[0].text, a[1].text)); }},
        {"ReleaseAllComponents", "", "",
         [](CAutomationObject& o, const ValueList&) {
             self(o).ReleaseAllComponents();
             return ValueList{};
         }},
        {"DetachFromPort", "", "i", [](CAutomationObject& o, const ValueList&) { return status(self(o).DetachFromPort()); }},
        {"GetDeviceIDList", "i", "s",
         [](CAutomationObject& o, const ValueList& a) {
             return ValueList{SValue::String(self(o).GetDeviceIDList(static_cast<long>(a[0].number)))};
         }},
    };
    return methods;
}

} // namespace

// With mustExist only an existing regular file passes. Without it an absent name passes too, if
// its folder exists: "/tmp/new.txt" is accepted, while the folder "/tmp" itself is refused either
// way.
bool automation::IsAcceptablePath(const std::string& path, bool mustExist)
{
    if (!isWellFormedPath(path))
        return false;
    const int kind = kindOf(path);
    if (mustExist)
        return kind == 1;
    return kind >= 0 && folderExists(path);
}

CUsbGeneralServices::CUsbGeneralServices(IAutomationHost& host) : m_host(host) {}

const SClass& CUsbGeneralServices::ClassRow()
{
    static const SClass row = {kProgId, "org.ostrelva.Automation.UsbGeneralServices", &generalServicesMethods,
                               [](IAutomationHost& host) -> std::unique_ptr<CAutomationObject> {
                                   return std::make_unique<CUsbGeneralServices>(host);
                               }};
    return row;
}

const SClass& CUsbGeneralServices::Class() const
{
    return ClassRow();
}

// Simulation counts as not ready even when a board is present.
bool CUsbGeneralServices::isHardwareReady()
{
    CAnalyzerHardware& hardware = m_host.GetAnalyzerHardware();
    return !hardware.IsSimulationMode() && hardware.IsHardwarePresent();
}

std::string CUsbGeneralServices::GetDeviceIDList(long portType)
{
    // The port type is kept for a later AttachToDevice. Only its low byte reaches the hardware:
    // 0x10203 is cut to 0x0203 here and passed on as 0x03.
    m_nPortType = static_cast<WORD>(portType & 0xFFFF);
    return m_host.GetAnalyzerHardware().GetDeviceIdList(static_cast<BYTE>(m_nPortType)).c_str();
}

long CUsbGeneralServices::AttachToDevice(const std::string& deviceId)
{
    // Only the last 12 characters count, as six bytes of two hex digits each; anything before them
    // is ignored. The test also keeps the subtraction below from wrapping on a short text.
    if (deviceId.size() < 12)
        return StatusBadArgument;
    const std::string digits = deviceId.substr(deviceId.size() - 12);
    BYTE mac[6];
    // The first digit of a pair is the high half: "AF" gives 10 * 16 + 15 = 175.
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<BYTE>(::CConvertBases::HexCharToInt(digits[2 * i]) * 16 +
                                   ::CConvertBases::HexCharToInt(digits[2 * i + 1]));
    CAnalyzerHardware& hardware = m_host.GetAnalyzerHardware();
    const BYTE portType = static_cast<BYTE>(m_nPortType);
    // The device is prepared by its bytes, then attached by the same digits as text. Attach is not
    // tried when the preparation fails, and both failures give one status.
    if (!hardware.PrepareDevice(portType, mac, TRUE, 1))
        return StatusAttachFailed;
    if (!hardware.Attach(portType, CString(digits.c_str())))
        return StatusAttachFailed;
    return StatusOk;
}

long CUsbGeneralServices::GetMaxMemorySize(long& size)
{
    // Written first, so a refused call replies with 0.
    size = 0;
    if (!isHardwareReady())
        return StatusNoHardware;
    size = m_host.GetAnalyzerHardware().GetSampleMemorySize(0);
    return StatusOk;
}

long CUsbGeneralServices::switchDeviceUnderTest(bool attach)
{
    if (!isHardwareReady())
        return StatusNoHardware;
    CAnalyzerHardware& hardware = m_host.GetAnalyzerHardware();
    // The hardware mode is loaded before the switch only if the register test fails and the host
    // reports no mode as loaded. The host is not asked when the test succeeds.
    if (!hardware.TestRegisterAccess() && !m_host.IsHardwareModeLoaded())
        m_host.GetRunEngine().LoadHardwareMode(m_host.GetAnalyzerSpeed(), FALSE);
    // Board types 0 and 1 build the register's byte from 0.
    const BOOL fixedSpeedBoard = m_host.GetBoardType() <= 1 ? TRUE : FALSE;
    if (attach)
        hardware.AttachDeviceUnderTest(fixedSpeedBoard);
    else
        hardware.DetachDeviceUnderTest(fixedSpeedBoard);
    return StatusOk;
}

long CUsbGeneralServices::AttachDevice()
{
    return switchDeviceUnderTest(true);
}

long CUsbGeneralServices::DetachDevice()
{
    return switchDeviceUnderTest(false);
}

long CUsbGeneralServices::DetachFromPort()
{
    CHwInterface* hw = m_host.GetAnalyzerHardware().GetInterface();
    // A missing interface and a failed detach get the same status.
    return hw && hw->DetachBoard() ? StatusOk : StatusNoHardware;
}

long CUsbGeneralServices::EnableProtocolError(short error, BOOL enable)
{
    // The error number is the bit's position in the mask, so the range is checked before the
    // shift. Enabling error 3 adds 1 << 3 = 8, turning mask 0x01 into 0x09; disabling it gives
    // 0x01 again.
    if (error < 0 || error >= kProtocolErrorCount)
        return StatusBadArgument;
    DWORD mask = m_host.GetProtocolErrorMask();
    if (enable)
        mask |= 1u << error;
    else
        mask &= ~(1u << error);
    m_host.SetProtocolErrorMask(mask);
    return StatusOk;
}

BOOL CUsbGeneralServices::IsProtocolErrorEnabled(short error)
{
    // The reply has no status, so an error number out of range reads as not enabled. With mask
    // 0x09, error 3 gives TRUE and error 1 FALSE.
    if (error < 0 || error >= kProtocolErrorCount)
        return FALSE;
    return (m_host.GetProtocolErrorMask() >> error) & 1 ? TRUE : FALSE;
}

// Answers 0 without polling when no timing analyzer takes part or the board type is 0, so 0 alone
// does not prove that a timing capture ended. Callers treat a negative state as lost hardware, and
// SaveOutFiles treats 1 as still running.
int CUsbGeneralServices::timingState(bool timing)
{
    if (!timing || m_host.GetBoardType() == 0)
        return 0;
    return m_host.GetRunEngine().PollTimingAnalyzer();
}

long CUsbGeneralServices::IsHardwareStopped(BOOL& stopped)
{
    stopped = FALSE;
    if (!isHardwareReady())
        return StatusNoHardware;
    CRunEngine& engine = m_host.GetRunEngine();
    const CAnalPrjSettings* run = engine.GetSettings();
    const bool protocol = run && run->m_bProtocolAnalyzer;
    const bool timing = run && run->m_bTimingAnalyzer;
    // The engine is polled only if the run uses the protocol analyzer. Without run settings both
    // flags are false and the answer stays FALSE with StatusOk.
    const bool protocolDone = protocol && engine.PollRunEnd();
    if (m_host.GetBoardType() == 0) {
        stopped = protocolDone ? TRUE : FALSE;
    } else {
        const int state = timingState(timing);
        if (state < 0)
            return StatusNoHardware;
        // The timing flag is tested along with the state because timingState also gives 0 for a
        // run without timing.
        stopped = protocolDone || (timing && state == 0) ? TRUE : FALSE;
    }
    // The busy mark of the run is lowered only once the capture stopped, so
    // that a second run cannot start over a running one.
    if (stopped)
        m_host.EndBusy();
    return StatusOk;
}

long CUsbGeneralServices::SaveOutFiles()
{
    // Without a live board, or with no run of an analyzer on it, there is
    // nothing to save: a script must not take the answer for a saved trace.
    if (!isHardwareReady())
        return StatusNoHardware;
    CRunEngine& engine = m_host.GetRunEngine();
    CAnalPrjSettings* run = engine.GetSettings();
    const bool protocol = run && run->m_bProtocolAnalyzer;
    // On board type 0 a timing setting is ignored, so a run with nothing but timing is refused
    // there as having nothing to save.
    const bool timing = run && run->m_bTimingAnalyzer && m_host.GetBoardType() != 0;
    if (!protocol && !timing)
        return StatusNoHardware;
    const int state = timingState(timing);
    if (state < 0)
        return StatusNoHardware;
    // Each analyzer that takes part must have ended; until then nothing is closed or written, and
    // the client can call again.
    if ((protocol && !engine.PollRunEnd()) || (timing && state == 1))
        return StatusCaptureRunning;
    // Only the windows showing the files about to be written are closed.
    // One whose trace is still being saved stays, and the program is busy
    // until that save has ended: the run keeps its busy mark and the call
    // may be made again.
    if ((protocol && !m_host.CloseWindowsShowing(run->m_strSampleOutput)) ||
        (timing && !m_host.CloseWindowsShowing(run->m_strTimingOutput)))
        return StatusBusy;
    m_host.EndBusy();
    if (timing)
        engine.StopTimingAnalyzer();
    if (protocol) {
        // Comes before the timing part, which opens the sample output file to read its trigger
        // item and link.
        if (!engine.ExtractSample(1))
            return StatusExtractFailed;
    }
    if (!timing)
        return StatusOk;
    WORD triggerItem = 0;
    BYTE link[16] = {};
    bool linked = false;
    if (protocol) {
        // The timing file names the trace's trigger item and the run that
        // links the two files.
        CTransfersDoc trace(m_host.GetTraceDocumentHost());
        // A trace that does not open does not stop the save: the trigger item stays 0 and the
        // timing file gets no link.
        if (trace.OnOpenDocument(run->m_strSampleOutput.c_str())) {
            trace.GetEngine().SetStoreOption(&engine);
            triggerItem = trace.GetTriggerItemCode();
            if (trace.HasTALink()) {
                SRunIdentifier id;
                trace.GetTALinkId(id);
                // The identifier's fields fill the 16 bytes without gaps: 4 at offset 0, 2 at 4, 2
                // at 6 and 8 at 8. The three integers keep the machine's byte order.
                std::memcpy(link, &id.data1, 4);
                std::memcpy(link + 4, &id.data2, 2);
                std::memcpy(link + 6, &id.data3, 2);
                std::memcpy(link + 8, id.data4, 8);
            } else {
                std::random_device random;
                for (BYTE& b : link)
                    b = static_cast<BYTE>(random());
            }
            linked = true;
            trace.OnCloseDocument();
        }
    }
    // A run with timing alone arrives here with trigger item 0 and a null link.
    engine.SaveTimingFile(triggerItem, linked ? link : nullptr);
    return StatusOk;
}

long CUsbGeneralServices::SaveSmpAsText(const std::string& sampleFile, const std::string& textFile)
{
    if (!isWellFormedPath(sampleFile) || !isWellFormedPath(textFile))
        return StatusBadArgument;
    const int sampleKind = kindOf(sampleFile);
    // An absent sample is reported as a failed read, but a folder or device in its place as a bad
    // argument. The text file may be absent or an existing regular file.
    if (sampleKind == 0)
        return StatusFileReadFailed;
    if (sampleKind < 0 || !IsAcceptablePath(textFile, false))
        return StatusBadArgument;
    // A document of its own, without a window: the user's windows stay.
    CTransfersDoc trace(m_host.GetTraceDocumentHost());
    if (!trace.OnOpenDocument(sampleFile.c_str()))
        return StatusFileReadFailed;
    BOOL written = FALSE;
    try {
        written = trace.WriteTextRange(textFile.c_str(), FALSE, FALSE, nullptr, nullptr);
    } catch (const CFileException&) {
        // Turning the exception into a failed write lets the document be closed below on this path
        // too, and gives the client a status.
        written = FALSE;
    }
    trace.OnCloseDocument();
    return written ? StatusOk : StatusFileWriteFailed;
}

void CUsbGeneralServices::ReleaseAllComponents()
{
    // The quit is scheduled with a delay, not carried out here, so the call can return first.
    m_host.QuitAfter(kQuitDelayMs);
}
