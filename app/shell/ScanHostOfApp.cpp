/*
 * Carries out a device search for the device view by driving the run engine with a scan project of
 * its own. A pass on a board goes through SaveScanProject, StartRun, ExtractSample and
 * LoadSampleTransfers in that order, and all but the last work on the one project that
 * GetScanProject creates on first use. The run engine is only lent a pointer to that project's
 * settings, so the destructor has to take it back. The application pointer may be null; queries
 * then give a fixed fallback and actions on the board do nothing or report FALSE.
 */
#include "app/shell/ScanHostOfApp.h"

#include "app/descriptors/USBDev.h"
#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "app/exerciser/ExrRequestGenerator.h"
#include "app/exerciser/ScanProgramWriter.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/RunEngine.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"

#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Keeps the first message box's text instead of showing it.
struct SFirstMessage : platform::IMessageBoxHandler
{
    std::string text;
    int Show(const platform::MessageBoxRequest& request) override
    {
        // Only the first non-empty text is kept; later messages are answered without being
        // recorded.
        if (text.empty())
            text = request.text;
        // The reading code still gets an answer, the default one for the box's buttons, so it runs
        // on without a user.
        return platform::MessageBoxDefaultAnswer(request.type);
    }
};

} // namespace

CScanHostOfApp::CScanHostOfApp(COstrelvaApp* app) : m_pApp(app) {}
// The body runs before the members are destroyed, so the settings' address is still valid for the
// comparison. If the engine has been attached to other settings in the meantime, they stay
// attached.
CScanHostOfApp::~CScanHostOfApp()
{
    // The run engine keeps no pointer to the scan project that goes now.
    if (m_pApp && m_pProject && m_pApp->GetRunEngine().GetSettings() == &m_pProject->GetSettings())
        m_pApp->GetRunEngine().AttachSettings(nullptr);
}

CAnalAdvCapDoc& CScanHostOfApp::GetScanProject()
{
    // The file is tried once per host: even after a failed read the replacement project is kept,
    // so the message cannot come up again.
    if (m_pProject)
        return *m_pProject;
    m_pProject = std::make_unique<CAnalAdvCapDoc>(m_pApp ? m_pApp->GetSettings().GetProjectEnvironment()
                                                         : SProjectEnvironment{});
    // Made together with the project; code that uses the generator must call GetScanProject first.
    m_pGenerator = std::make_unique<CExrRequestGenerator>();
    // Nothing is put between folder and name, so the folder string has to bring its own trailing
    // separator.
    const CString path = GetScanDescriptorDir() + kScanProjectName;
    std::error_code ec;
    bool read = false;
    CString problem = "is missing";
    if (std::filesystem::is_regular_file(path.c_str(), ec)) {
        // The project's own complaint becomes part of the one message that
        // names the file.
        SFirstMessage first;
        // The handler lives on this stack frame, so the previous one must be back in place before
        // the block ends.
        platform::IMessageBoxHandler* previous = platform::SetMessageBoxHandler(&first);
        read = m_pProject->OnOpenDocument(path.c_str()) != FALSE;
        platform::SetMessageBoxHandler(previous);
        if (!read) {
            // A fresh document replaces the one that failed to open, so nothing from a partial
            // read gets into the scan.
            m_pProject = std::make_unique<CAnalAdvCapDoc>(m_pApp ? m_pApp->GetSettings().GetProjectEnvironment()
                                                                 : SProjectEnvironment{});
            // With a recorded complaint "bad header" the user would read "cannot be read (bad
            // header)"; without one the brackets are left out.
            problem = CString("cannot be read") + (first.text.empty() ? CString() : " (" + CString(first.text.c_str()) + ")");
        }
    }
    if (!read && !IsQuiet())
        MessageBox(CString("The scan project ") + path + " " + problem + "; a new scan project is used.");
    // Defaults go only into a new project; one that was read keeps its own settings.
    if (!read)
        SetUpScanProject(*m_pProject);
    return *m_pProject;
}

void CScanHostOfApp::SetUpScanProject(CAnalAdvCapDoc& project)
{
    CAnalAdvCapSettings& settings = project.GetSettings();
    settings.m_strProjectName = "Scan";
    settings.m_bWholeMemory = 0;
    // 0x40000 is 262144 samples; with no pre-trigger part they all lie after the start.
    settings.m_dwSampleCount = 0x40000;
    settings.m_dwPreTrigger = 0;
    settings.m_transfers.RemoveAll();
}

BOOL CScanHostOfApp::writeProject(const CString& path)
{
    std::error_code ec;
    const std::filesystem::path p(path.c_str());
    // An existing file may be read-only, so owner write permission is added first. An error here
    // is ignored, because the save that follows reports failure itself.
    if (std::filesystem::exists(p, ec))
        std::filesystem::permissions(p, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    if (GetScanProject().OnSaveDocument(path.c_str()))
        return TRUE;
    if (!IsQuiet())
        MessageBox(CString("Cannot write the scan project ") + path + ".");
    return FALSE;
}

BOOL CScanHostOfApp::SaveScanProject(const CScanProgram& program)
{
    // Must come before the generator is used, since this call creates it.
    CAnalAdvCapDoc& project = GetScanProject();
    WriteScanProgram(*m_pGenerator, project.GetSettings(), program);
    const CString folder = GetScanDescriptorDir();
    // If Scan.acp cannot be written, no numbered copy is made and the counter stays where it is.
    if (!writeProject(folder + kScanProjectName))
        return FALSE;
    // The number is taken before the write: after a reset the first pass gives Scan0.acp, the next
    // Scan1.acp. A failed copy still uses up its number and makes the whole save fail.
    const int n = m_nProject++;
    return writeProject(folder + "Scan" + CString(std::to_string(n).c_str()) + ".acp");
}

void CScanHostOfApp::SetAnalyzerSpeed(BYTE speed)
{
    // Changes the project in memory only; the file follows with the next SaveScanProject.
    GetScanProject().GetSettings().SetAnalyzerSpeed(speed);
}

void CScanHostOfApp::SetExerciserSpeed(BYTE speed)
{
    GetScanProject().GetSettings().SetExerciserSpeed(speed);
}

void CScanHostOfApp::SetKeepGeneratingSOFs(BOOL on)
{
    GetScanProject().GetSettings().m_bKeepAliveAtEnd = on ? 1 : 0;
}

BOOL CScanHostOfApp::GetKeepGeneratingSOFsState()
{
    // Reads the run host's flag, not the project setting that SetKeepGeneratingSOFs writes.
    return m_pApp && m_pApp->GetRunHost().GetKeepAliveAtEnd() ? TRUE : FALSE;
}

BOOL CScanHostOfApp::StartRun()
{
    if (!m_pApp)
        return FALSE;
    CRunEngine& engine = m_pApp->GetRunEngine();
    // Attached anew for every run, because the engine may have been given other settings since the
    // last one.
    engine.AttachSettings(&GetScanProject().GetSettings());
    return engine.Run();
}

BOOL CScanHostOfApp::StopRun()
{
    return m_pApp ? m_pApp->GetRunEngine().Stop() : FALSE;
}

BOOL CScanHostOfApp::ExtractSample(const CString& path)
{
    if (!m_pApp)
        return FALSE;
    CAnalAdvCapSettings& settings = GetScanProject().GetSettings();
    const CString kept = settings.m_strSampleOutput;
    // The path must be in the settings before the engine extracts, as the extraction call itself
    // is not given it.
    settings.m_strSampleOutput = path;
    CRunEngine& engine = m_pApp->GetRunEngine();
    engine.AttachSettings(&settings);
    if (!engine.ExtractSample(0))
        return FALSE;
    settings.m_strSampleOutput = kept;
    return TRUE;
}

BOOL CScanHostOfApp::LoadSampleTransfers(const CString& path, std::vector<SScanTransfer>& transfers)
{
    // Cleared before anything can fail, so a failed load never leaves the previous pass's
    // transfers behind.
    transfers.clear();
    if (!m_pApp)
        return FALSE;
    BOOL loaded = FALSE;
    {
        // The inner scope destroys the trace document before the file is deleted; Windows may
        // refuse to delete a file that is still open.
        CTransfersDoc trace(m_pApp);
        // The sample's pages stay on the board: the engine serves them.
        trace.GetEngine().SetStoreOption(&m_pApp->GetRunEngine());
        if (trace.OnOpenDocument(path.c_str())) {
            // An opened sample counts as loaded even if it has no page; the caller then gets TRUE
            // with an empty list.
            loaded = TRUE;
            const CTransferList* list = trace.GetStore().GetPageCount() > 0
                                            ? trace.GetEngine().GetPageTransfers(0, CTraceEngine::HoldBrowse, FALSE)
                                            : nullptr;
            if (list) {
                for (int i = 0; i < list->GetCount(); ++i) {
                    const CUSBTransfer* t = list->GetAt(i);
                    if (!t)
                        continue;
                    SScanTransfer out;
                    // Type 0 is a control transfer. Other types are still added, without setup
                    // details, so the list keeps the order of the page.
                    out.control = t->GetType() == 0;
                    if (out.control) {
                        out.deviceToHost = t->GetSetupDirection() == 1;
                        const CUSBSplit* setup = t->GetSplitCount() > 0 ? t->GetSplitAt(0) : nullptr;
                        out.setupAcked = setup && setup->GetHandshake() == CUSBPacket::PidAck;
                        // Data is copied only for a device-to-host request whose setup packet was
                        // acknowledged; in any other case the data stays empty.
                        if (out.deviceToHost && out.setupAcked) {
                            CByteArray bytes;
                            t->GetDataStagePayload(bytes);
                            out.data.assign(bytes.GetData(), bytes.GetData() + bytes.GetSize());
                        }
                    }
                    transfers.push_back(std::move(out));
                }
            }
            trace.OnCloseDocument();
        }
    }
    // The scratch sample is not kept.
    std::error_code ec;
    // Runs even when the document could not be opened, so the path must name a file that may be
    // lost.
    std::filesystem::remove(path.c_str(), ec);
    return loaded;
}

BOOL CScanHostOfApp::LoadHardwareMode(BYTE speed, int flag)
{
    return m_pApp ? m_pApp->GetRunEngine().LoadHardwareMode(speed, flag != 0) : FALSE;
}

void CScanHostOfApp::KeepLoadedHardwareMode()
{
    // Makes the required mode equal to the loaded one.
    if (m_pApp)
        m_pApp->GetSettings().SetRequiredHardwareMode(m_pApp->GetSettings().GetLoadedHardwareMode());
}

void CScanHostOfApp::SendStopCommand()
{
    if (m_pApp)
        m_pApp->GetAnalyzerHardware().SendCommand165();
}

BOOL CScanHostOfApp::IsExerciserDone()
{
    // Without an application the exerciser counts as done, so a caller waiting for it is not held
    // up.
    return m_pApp ? m_pApp->GetAnalyzerHardware().GetExerciserStatusBit() != 0 : TRUE;
}

BYTE CScanHostOfApp::GetLinkSpeed()
{
    return m_pApp ? m_pApp->GetAnalyzerHardware().GetBusSpeed() : static_cast<BYTE>(SpeedFull);
}

int CScanHostOfApp::GetBoardType()
{
    return m_pApp ? m_pApp->GetSettings().m_nBoardType : 3;
}

BYTE CScanHostOfApp::GetAnalyzerSpeedSetting()
{
    return static_cast<BYTE>(m_pApp ? m_pApp->GetSettings().GetAnalyzerSpeed() : SpeedFull);
}

BOOL CScanHostOfApp::IsSimulation()
{
    return m_pApp ? m_pApp->GetAnalyzerHardware().IsSimulationMode() : TRUE;
}

BOOL CScanHostOfApp::ReadSimulatedScan(CUSBDevScanner& scanner, BOOL highSpeed)
{
    if (!m_pApp)
        return FALSE;
    const CString path =
        m_pApp->GetSettings().GetSimulationDir() + (highSpeed ? "ScanHighSpeed.sdv" : "ScanFullSpeed.sdv");
    return CUSBDeviceViewDoc::ReadScanFile(path.c_str(), scanner) == CUSBDeviceViewDoc::ReadResult::Ok;
}

CString CScanHostOfApp::GetScanDescriptorDir()
{
    return m_pApp ? m_pApp->GetSettings().GetScanDescriptorDir() : CString();
}

BOOL CScanHostOfApp::DeleteScratchFile(const CString& path)
{
    std::error_code ec;
    // A file that was not there also gives FALSE, as remove reports whether it deleted something.
    return std::filesystem::remove(path.c_str(), ec) ? TRUE : FALSE;
}

BOOL CScanHostOfApp::IsQuiet()
{
    return m_pApp && m_pApp->IsQuiet() ? TRUE : FALSE;
}

BOOL CScanHostOfApp::IsAutomationServer()
{
    return m_pApp ? m_pApp->IsAutomationMode() : FALSE;
}

void CScanHostOfApp::MessageBox(const CString& text)
{
    // Shows the box even in quiet mode; callers in this class test IsQuiet first.
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONINFORMATION);
}

void CScanHostOfApp::BeginBusy()
{
    if (m_pApp)
        m_pApp->BeginBusy();
}

void CScanHostOfApp::EndBusy()
{
    if (m_pApp)
        m_pApp->EndBusy();
}

void CScanHostOfApp::ShowWaitCursor(BOOL on)
{
    if (on)
        wxBeginBusyCursor();
    else if (wxIsBusy())
        wxEndBusyCursor();
}

DWORD CScanHostOfApp::GetTickCount()
{
    using namespace std::chrono;
    // The count wraps after 2^32 ms, about 49.7 days. Unsigned subtraction still gives the right
    // span: from 0xFFFFFFF0 to 0x10 is 32 ms.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void CScanHostOfApp::Pause(DWORD ms)
{
    // Blocks the calling thread, which handles no window events until the time is up.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
