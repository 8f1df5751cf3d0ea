/*
 * Lets automation clients load, edit, save, run and stop an easy capture project. A dispatch table
 * unpacks the values of a call, hands them to the matching method and packs the result again. The
 * child objects work on the settings inside m_document, so their changes and those of Open meet in
 * one place. Run translates these settings into a separate run copy, saves it to a scratch file
 * and attaches the copy to the run engine. A successful start raises the host's busy mark, which
 * Stop or the destructor lowers.
 */
#include "app/automation/CaptureProject.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/AutomationHost.h"
#include "app/automation/CaptureAndTrigger.h"
#include "app/automation/CaptureConsistency.h"
#include "app/automation/CaptureSetting.h"
#include "app/automation/EasyExerciser.h"
#include "app/automation/UsbGeneralServices.h"
#include "app/exerciser/ExrRequestGenerator.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/RunEngine.h"
#include "app/projects/capture/EasyCaptureRun.h"
#include "app/projects/capture/EasyCaptureTranslator.h"
#include "app/sequencer/Sequencer.h"
#include "platform/Archive.h"
#include "platform/File.h"

using namespace automation;

namespace {

// The cast is unchecked, so the handlers below may be called only with an object of this class;
// ClassRow ties the table to it.
CUsbEasyDataCapturePrj& self(CAutomationObject& object)
{
    return static_cast<CUsbEasyDataCapturePrj&>(object);
}

ValueList status(long code)
{
    return {SValue::Long(static_cast<std::int32_t>(code))};
}

ValueList flag(BOOL value)
{
    return {SValue::Bool(value != FALSE)};
}

// A child object travels as its bus path under the tag 'o', not as a pointer.
ValueList child(const CAutomationObject& object)
{
    return {SValue{'o', 0, object.GetBusPath(), false}};
}

// The board configuration of an easy capture.
constexpr DWORD kEasyCaptureMode = 1;

// The methods in dispatch order.
const std::vector<SMethod>& captureProjectMethods()
{
    // Built once, on the first call. A row holds the name, the argument letters, the result
    // letters and the handler. Handlers read a[0] without looking at the list's size, so the
    // arguments must match the row's letters before the call: "SetPreTrigger" has "n" for one
    // short and "i" for the status it returns.
    static const std::vector<SMethod> methods = {
        {"GetCaptureAndTrigger", "", "o",
         [](CAutomationObject& o, const ValueList&) { return child(self(o).GetCaptureAndTrigger()); }},
        {"Open", "s", "i", [](CAutomationObject& o, const ValueList& a) { return status(self(o).Open(a[0].text)); }},
        {"Save", "s", "i", [](CAutomationObject& o, const ValueList& a) { return status(self(o).Save(a[0].text)); }},
        {"Run", "", "i", [](CAutomationObject& o, const ValueList&) { return status(self(o).Run()); }},
        {"Stop", "", "i", [](CAutomationObject& o, const ValueList&) { return status(self(o).Stop()); }},
        {"SetAnalyzerType", "n", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return status(self(o).SetAnalyzerType(static_cast<short>(a[0].number)));
         }},
        {"SetPAOutputFile", "s", "i",
         [](CAutomationObject& o, const ValueList& a) { return status(self(o).SetPAOutputFile(a[0].text)); }},
        {"SetTAOutputFile", "s", "i",
         [](CAutomationObject& o, const ValueList& a) { return status(self(o).SetTAOutputFile(a[0].text)); }},
        {"SetPreTrigger", "n", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return status(self(o).SetPreTrigger(static_cast<short>(a[0].number)));
         }},
        {"SetEntireMemory", "b", "",
         [](CAutomationObject& o, const ValueList& a) {
             // The method returns nothing, so the handler answers with an empty list to match the
             // row's empty result letters.
             self(o).SetEntireMemory(a[0].number ? TRUE : FALSE);
             return ValueList{};
         }},
        {"SetSamplesNo", "i", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return status(self(o).SetSamplesNo(static_cast<long>(a[0].number)));
         }},
        {"SetRunExerciser", "b", "",
         [](CAutomationObject& o, const ValueList& a) {
             self(o).SetRunExerciser(a[0].number ? TRUE : FALSE);
             return ValueList{};
         }},
        {"GetSetting", "", "o", [](CAutomationObject& o, const ValueList&) { return child(self(o).GetSetting()); }},
        {"GetAnalyzerType", "", "n",
         [](CAutomationObject& o, const ValueList&) { return ValueList{SValue::Short(self(o).GetAnalyzerType())}; }},
        {"IsEntireMemorySet", "", "b", [](CAutomationObject& o, const ValueList&) { return flag(self(o).IsEntireMemorySet()); }},
        {"GetPAOutputFile", "", "s",
         [](CAutomationObject& o, const ValueList&) { return ValueList{SValue::String(self(o).GetPAOutputFile())}; }},
        {"GetTAOutputFile", "", "s",
         [](CAutomationObject& o, const ValueList&) { return ValueList{SValue::String(self(o).GetTAOutputFile())}; }},
        {"GetPreTrigger", "", "n",
         [](CAutomationObject& o, const ValueList&) { return ValueList{SValue::Short(self(o).GetPreTrigger())}; }},
        {"IsRunExerciserSet", "", "b", [](CAutomationObject& o, const ValueList&) { return flag(self(o).IsRunExerciserSet()); }},
        {"GetSamplesNo", "", "i",
         [](CAutomationObject& o, const ValueList&) {
             return ValueList{SValue::Long(static_cast<std::int32_t>(self(o).GetSamplesNo()))};
         }},
        {"GetExerciser", "", "o", [](CAutomationObject& o, const ValueList&) { return child(self(o).GetExerciser()); }},
    };
    return methods;
}

} // namespace

// Two checks must both pass, the host's own with its extension rule and then IsAcceptablePath.
// Either refusal gives the same code, so a caller cannot tell which one objected.
long automation::CheckProjectPath(const IAutomationHost& host, const std::string& path, const char* extension,
                                  bool mustExist)
{
    if (host.CheckFilePath(path.c_str(), extension, mustExist ? TRUE : FALSE) != 0)
        return StatusBadArgument;
    return IsAcceptablePath(path, mustExist) ? StatusOk : StatusBadArgument;
}

// The children are built on the settings inside m_document, so m_document must be constructed
// before them and its settings object must stay in place for as long as they live.
CUsbEasyDataCapturePrj::CUsbEasyDataCapturePrj(IAutomationHost& host)
    : m_host(host), m_document(host.GetProjectEnvironment()), m_runDocument(host.GetProjectEnvironment()),
      m_captureAndTrigger(std::make_unique<CCaptureAndTrigger>(m_document.GetSettings())),
      m_exerciser(std::make_unique<CEasyExerciser>(host, m_document.GetSettings())),
      m_setting(std::make_unique<CSetting>(host, m_document.GetSettings()))
{
}

CUsbEasyDataCapturePrj::~CUsbEasyDataCapturePrj()
{
    // The engine must not keep the run copy that goes with this object: a
    // capture still running is stopped and its busy mark lowered, so that
    // the program can run again.
    CRunEngine& engine = m_host.GetRunEngine();
    // Only an engine attached to this object's run copy is touched; a run that belongs to another
    // project object goes on undisturbed.
    if (engine.GetSettings() == &GetRunCopy()) {
        if (m_host.GetBusyCount() != 0 && !engine.PollRunEnd()) {
            engine.Stop();
            m_host.EndBusy();
        }
        // Detached even when the run has already ended, because the engine would otherwise keep a
        // pointer to a destroyed copy.
        engine.AttachSettings(nullptr);
    }
    // The children go first, while the settings they were built on still exist.
    m_captureAndTrigger.reset();
    m_exerciser.reset();
    m_setting.reset();
}

const SClass& CUsbEasyDataCapturePrj::ClassRow()
{
    static const SClass row = {kProgId, "org.ostrelva.Automation.UsbEasyDataCapturePrj", &captureProjectMethods,
                               [](IAutomationHost& host) -> std::unique_ptr<CAutomationObject> {
                                   return std::make_unique<CUsbEasyDataCapturePrj>(host);
                               }};
    return row;
}

const SClass& CUsbEasyDataCapturePrj::Class() const
{
    return ClassRow();
}

// The pointers are borrowed: the object keeps ownership, and they are valid only while it lives.
std::vector<SChild> CUsbEasyDataCapturePrj::Children()
{
    return {{"CaptureAndTrigger", m_captureAndTrigger.get()},
            {"EasyExerciser", m_exerciser.get()},
            {"Setting", m_setting.get()}};
}

long CUsbEasyDataCapturePrj::checkPath(const std::string& path, const char* extension, bool mustExist) const
{
    return CheckProjectPath(m_host, path, extension, mustExist);
}

// Checks the path, reads the file into a temporary document, then carries the settings over
// through an archive in memory. They are loaded into the existing settings object, so the
// children's references stay valid.
long CUsbEasyDataCapturePrj::Open(const std::string& path)
{
    // HasHeaderFailure is asked after the read below; a failure left from an earlier call would
    // make a good file look unreadable.
    m_host.ClearHeaderFailure();
    // This pattern, used by the setters and Run too, relies on StatusOk being zero: any other code
    // is true and is passed straight back.
    if (const long refused = checkPath(path, "ecp", true))
        return refused;
    // Read into a fresh document and taken only once the whole file was
    // read: a cut or damaged file leaves every setting as it was. The call
    // answers with its status, never with a message on the screen.
    CAnalCapDoc fresh(m_host.GetProjectEnvironment());
    fresh.SetOpenWithoutMessages(true);
    try {
        if (!fresh.OnOpenDocument(path.c_str()) || m_host.HasHeaderFailure())
            return StatusFileReadFailed;
        CMemFile memory;
        {
            // The inner scope closes and destroys the storing archive before the same memory is
            // read.
            CArchive store(&memory, CArchive::store);
            fresh.GetSettings().Serialize(store);
            store.Close();
        }
        // Storing leaves the position at the end of the data, so loading has to start again from
        // the beginning.
        memory.SeekToBegin();
        CArchive load(&memory, CArchive::load);
        m_document.GetSettings().Serialize(load);
    } catch (const CException&) {
        return StatusFileReadFailed;
    }
    // Reached only after a complete load, so a refused or failed Open keeps the former path name
    // and modified flag.
    m_document.SetPathName(path.c_str());
    m_document.SetModifiedFlag(FALSE);
    return StatusOk;
}

long CUsbEasyDataCapturePrj::Save(const std::string& path)
{
    if (const long refused = checkPath(path, "ecp", false))
        return refused;
    return m_document.OnSaveDocument(path.c_str()) ? StatusOk : StatusFileWriteFailed;
}

// Type 0 is the protocol analyzer alone, 1 the timing analyzer alone and 2 both. Type 1, for
// example, stores protocol 0 and timing 1.
long CUsbEasyDataCapturePrj::SetAnalyzerType(short type)
{
    if (type < 0 || type > 2)
        return StatusBadArgument;
    CAnalCapSettings& project = GetProject();
    project.m_bProtocolAnalyzer = type != 1 ? 1 : 0;
    project.m_bTimingAnalyzer = type != 0 ? 1 : 0;
    return StatusOk;
}

// Reverses SetAnalyzerType. The last return also covers a project with neither flag set, so 2 does
// not prove that both are on.
short CUsbEasyDataCapturePrj::GetAnalyzerType() const
{
    const CAnalCapSettings& settings = project();
    const bool protocol = settings.m_bProtocolAnalyzer != 0;
    const bool timing = settings.m_bTimingAnalyzer != 0;
    if (protocol && !timing)
        return 0;
    if (timing && !protocol)
        return 1;
    return 2;
}

// The file need not exist yet, as a run may create it. A refused path leaves the stored one
// unchanged.
long CUsbEasyDataCapturePrj::SetPAOutputFile(const std::string& path)
{
    if (const long refused = checkPath(path, "smp", false))
        return refused;
    GetProject().m_strSampleOutput = path.c_str();
    return StatusOk;
}

long CUsbEasyDataCapturePrj::SetTAOutputFile(const std::string& path)
{
    if (const long refused = checkPath(path, "tas", false))
        return refused;
    GetProject().m_strTimingOutput = path.c_str();
    return StatusOk;
}

std::string CUsbEasyDataCapturePrj::GetPAOutputFile() const
{
    return project().m_strSampleOutput.c_str();
}

std::string CUsbEasyDataCapturePrj::GetTAOutputFile() const
{
    return project().m_strTimingOutput.c_str();
}

long CUsbEasyDataCapturePrj::SetPreTrigger(short percent)
{
    if (percent < 1 || percent > 99)
        return StatusBadArgument;
    GetProject().m_dwPreTrigger = static_cast<DWORD>(percent);
    return StatusOk;
}

short CUsbEasyDataCapturePrj::GetPreTrigger() const
{
    // Only the low 16 bits are returned; the 1 to 99 that SetPreTrigger accepts come back
    // unchanged.
    return static_cast<short>(project().m_dwPreTrigger & 0xFFFF);
}

void CUsbEasyDataCapturePrj::SetEntireMemory(BOOL entire)
{
    GetProject().m_bWholeMemory = entire ? 1 : 0;
}

BOOL CUsbEasyDataCapturePrj::IsEntireMemorySet() const
{
    return project().m_bWholeMemory != 0 ? TRUE : FALSE;
}

long CUsbEasyDataCapturePrj::SetSamplesNo(long count)
{
    if (count < kMinSamples)
        return StatusBadArgument;
    const int memory = m_host.GetAnalyzerHardware().GetSampleMemorySize(0);
    // A board whose memory size cannot be read takes no count: any count
    // would pass the comparison below.
    if (memory <= 0)
        return StatusNoHardware;
    // The count must stay below the memory size: with a size of 65536, 65535 passes this test and
    // 65536 is refused.
    if (static_cast<unsigned long>(count) >= static_cast<unsigned long>(memory))
        return StatusBadArgument;
    GetProject().m_dwSampleCount = static_cast<DWORD>(count);
    return StatusOk;
}

long CUsbEasyDataCapturePrj::GetSamplesNo() const
{
    return static_cast<long>(project().m_dwSampleCount);
}

void CUsbEasyDataCapturePrj::SetRunExerciser(BOOL run)
{
    GetProject().m_bRunExerciser = run ? 1 : 0;
}

BOOL CUsbEasyDataCapturePrj::IsRunExerciserSet() const
{
    return project().m_bRunExerciser != 0 ? TRUE : FALSE;
}

// Tests the board first, then the busy mark, then the settings. The consistency codes 15 to 31 are
// returned through the same value as the status codes, and 0 means that the run may start.
long CUsbEasyDataCapturePrj::CheckRunPreconditions()
{
    CAnalyzerHardware& hardware = m_host.GetAnalyzerHardware();
    if (!hardware.IsHardwarePresent() || hardware.IsSimulationMode())
        return StatusNoHardware;
    if (m_host.GetBusyCount() != 0)
        return StatusBusy;
    return CheckCaptureConsistency(GetProject());
}

// Each step builds on the one before: shared settings, translation, exerciser program, scratch
// file, engine start. The first failure returns its own status, and the busy mark is raised only
// at the very end.
long CUsbEasyDataCapturePrj::Run()
{
    if (const long refused = CheckRunPreconditions())
        return refused;
    CAnalCapSettings& project = GetProject();
    CAnalAdvCapSettings& run = GetRunCopy();
    // The cast selects the base part that both kinds of project settings have in common; the easy
    // trigger and captures reach the run copy through TranslateToGeneral below.
    run = static_cast<const CAnalPrjSettings&>(project);
    m_host.SetRequiredHardwareMode(kEasyCaptureMode);
    // The board cannot trigger on SE1 (both high-speed lines 1 at once).
    if (!easyrun::IsTimingTriggerValid(project))
        return StatusTimingPattern;
    // A translation that left states out would capture something else than
    // the project asks: nothing is started.
    if (!easycapture::TranslateToGeneral(project, run).Complete())
        return StatusRunFailed;
    // Without sequencer states there is no state to carry the start action, and no exerciser
    // program is generated either.
    if (run.m_sequencer.GetStateCount() > 0) {
        // The flag governs only the start action on the first state. The program below is
        // generated whether or not the exerciser is to run.
        if (project.m_bRunExerciser)
            if (CSeqState* first = run.m_sequencer.GetState(0))
                first->SetAction(CSeqState::StartExerciser, 1);
        CExrRequestGenerator generator;
        // Commands come from the easy project but data blocks from the run copy, so the copy must
        // be filled before this point.
        generator.SetCommandList(project.m_ExrCommandList, &run.m_dataBlocks);
        generator.Attach(&run.m_transfers, &run.m_exrProgram, FALSE);
        if (!generator.Generate())
            return StatusProgramFailed;
    }
    std::string scratch = m_host.GetUserSystemDataDir().c_str();
    // Adds the separator only where it is missing: "/data" and "/data/" lead to the same file. An
    // empty directory leaves the bare file name, which is relative to the working directory.
    if (!scratch.empty() && scratch.back() != '/')
        scratch += '/';
    scratch += CRunEngine::kTempProjectName;
    if (!m_runDocument.OnSaveDocument(scratch.c_str()))
        return StatusScratchFailed;
    CRunEngine& engine = m_host.GetRunEngine();
    // The engine receives the address of the run copy, not a copy of its own, so the destructor
    // has to detach it.
    engine.AttachSettings(&run);
    if (!engine.Run())
        return StatusRunFailed;
    // Raised only once the engine has started, so a failed start leaves no mark that would make
    // the next Run answer StatusBusy.
    m_host.BeginBusy();
    return StatusOk;
}

// The board is checked before the lock is taken, so that early return has nothing to release.
long CUsbEasyDataCapturePrj::Stop()
{
    CAnalyzerHardware& hardware = m_host.GetAnalyzerHardware();
    if (!hardware.IsHardwarePresent() || hardware.IsSimulationMode())
        return StatusNoHardware;
    m_host.LockOperation();
    if (!m_host.GetRunEngine().Stop()) {
        // The lock would keep every later stop and capture window waiting.
        m_host.ReleaseOperationLock();
        return StatusNoHardware;
    }
    // Balances the BeginBusy of Run. After a failed stop the mark is left as it was, and Run goes
    // on refusing while the count is not zero.
    m_host.EndBusy();
    return StatusOk;
}
