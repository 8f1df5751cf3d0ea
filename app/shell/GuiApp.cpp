#include "app/shell/GuiApp.h"

#include "app/viewer/NrziExport.h"

#include "app/shell/AutomationService.h"
#include "app/shell/ContextHelp.h"
#include "app/projects/ui/AnalPAFormViews.h"
#include "app/projects/ui/CustomPrjRun.h"
#include "app/render/PacketRowRenderer.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/shell/DocManager.h"
#include "app/shell/HelpTopics.h"
#include "app/shell/MainFrame.h"
#include "app/analysis/ui/MeterDialogs.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ProgressDlg.h"
#include "app/shell/ProjectSelectBar.h"
#include "common/MorvenalHtmlHelp.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/wx/Seams.h"
#include "platform/wx/Text.h"

#include <cstdio>
#include <string>

#include <wx/cmdline.h>
#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/aui/auibar.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/window.h>

namespace {

// A control of a window by its id, not looking into status bars, toolbars
// and the project selection bar, whose own controls (the main frame's
// progress bar, the bar's pin) take such ids too, nor into other top-level
// windows.
wxWindow* findStartControl(wxWindow* window, int id)
{
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || dynamic_cast<wxStatusBar*>(child) || dynamic_cast<wxToolBarBase*>(child) ||
            dynamic_cast<wxAuiToolBar*>(child) || dynamic_cast<CProjectSelectBar*>(child))
            continue;
        if (child->GetId() == id)
            return child;
        if (wxWindow* found = findStartControl(child, id))
            return found;
    }
    return nullptr;
}

// The modal dialog open last, if any.
wxDialog* openModalDialog()
{
    wxDialog* modal = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            modal = dialog;
    return modal;
}

} // namespace

COstrelvaWxApp::COstrelvaWxApp() = default;

COstrelvaWxApp::~COstrelvaWxApp() = default;

COstrelvaWxApp* COstrelvaWxApp::Get()
{
    return dynamic_cast<COstrelvaWxApp*>(wxApp::GetInstance());
}

std::span<const COstrelvaWxApp::SCommandLineSwitch> COstrelvaWxApp::CommandLineSwitches()
{
    static constexpr SCommandLineSwitch switches[] = {
        {"register-file-types", "register the file types with your desktop (under $XDG_DATA_HOME) and exit"},
        {"regserver", "register the file types and the automation service (under $XDG_DATA_HOME) and exit"},
        {"automation", "serve the automation objects on the session bus only: simulated board, no window"},
    };
    return switches;
}

// The same switches as the start answers them before the toolkit is up.
std::vector<platform::SStartOption> OstrelvaStartOptions()
{
    std::vector<platform::SStartOption> options;
    for (const COstrelvaWxApp::SCommandLineSwitch& option : COstrelvaWxApp::CommandLineSwitches())
        options.push_back({std::string("--") + option.name, option.help});
    return options;
}

void COstrelvaWxApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    for (const SCommandLineSwitch& option : CommandLineSwitches())
        parser.AddSwitch("", option.name, option.help);
    parser.AddParam("file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
}

bool COstrelvaWxApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (!wxApp::OnCmdLineParsed(parser))
        return false;
    m_automation = parser.Found("automation");
    m_startFiles.clear();
    for (size_t i = 0; i < parser.GetParamCount(); ++i)
        m_startFiles.push_back(parser.GetParam(i));
    return true;
}

bool COstrelvaWxApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    if (!InitShell())
        return false;
    // Every start serves the automation objects when no other program
    // does; a program started for them ends without the bus.
    m_automationService = std::make_unique<CAutomationService>(*m_application);
    std::string refused;
    if (!m_automationService->Start(m_automation, refused)) {
        std::fprintf(stderr, "ostrelva: automation not served: %s\n", refused.c_str());
        m_automationService.reset();
        if (m_automation) {
            ExitShell();
            return false;
        }
    }
    CreateMainFrame();
    for (const wxString& file : m_startFiles)
        OpenDocumentFile(file);
    return true;
}

int COstrelvaWxApp::OnExit()
{
    ExitShell();
    return wxApp::OnExit();
}

bool COstrelvaWxApp::InitShell()
{
    if (m_shellStarted)
        return true;
    SetAppName("ostrelva");
    SetAppDisplayName(CMainFrame::kTitle);
    platform::SetApplicationTitle(CMainFrame::kTitle);
    platform::wx::InstallSeams();
    // Long operations show the program's own progress window.
    platform::SetProgressFactory(&CProgressDlg::Open);

    // Settings live in one file under the user's configuration folder.
    const std::string configFile = platform::PathJoin(platform::ConfigDir(), "ostrelva.conf");
    wxConfigBase* config = new wxFileConfig(GetAppName(), wxEmptyString, wxString::FromUTF8(configFile),
                                            wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    wxConfigBase::Set(config);

    m_docManager = std::make_unique<COstrelvaDocManager>();
    // Custom project windows run their captures.
    CCustomPrjRunOfView::Install();
    // Trace windows offer Save As NRZI.
    viewer::RegisterNrziTraceExporter();
    // Trace rows name the enabled mnemonics (Setting > Mnemonics) their
    // packets match.
    CPacketRowRenderer::SetMnemonicSource([]() -> const CMnemonicSet* {
        COstrelvaApp* app = COstrelvaApp::Get();
        return app ? &app->GetSettings().GetMnemonics() : nullptr;
    });
    m_shellStarted = true;

    // The settings object makes the user's folders, copies the shipped
    // defaults and loads the configuration files before start-up proper.
    m_application = std::make_unique<COstrelvaApp>();
    m_application->GetSettings().Start(platform::InstalledDataDir(), platform::UserDataDir());
    if (m_automation) {
        m_application->m_bAutomationStart = TRUE;
        m_application->m_bQuiet = TRUE;
        // Nobody sits at the screen: boxes are written to the error output
        // and answered with their default button.
        platform::SetMessageBoxHandler(nullptr);
    }
    m_application->SetRestrictedGroup(platform::wx::FromWx(config->Read(kRestrictedGroupKey, wxString())));
    m_application->SetBusyChangeHandler([this] {
        if (m_mainFrame)
            m_mainFrame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    });
    m_application->SetProgressProvider([this] { return m_mainFrame ? m_mainFrame->GetProgress() : nullptr; });
    m_application->SetRunButtonsHandler([this](BOOL enable) {
        // The easy performance projects' windows follow, each one's Run
        // button reading "&Stop" while the program is busy.
        if (m_docManager)
            for (wxDocument* doc : m_docManager->GetDocumentsVector())
                for (wxView* view : doc->GetViewsVector())
                    if (auto* easy = dynamic_cast<CAnalPAFormView*>(view))
                        easy->EnableRun(enable != FALSE);
        // The start buttons of the active window (the measurement and
        // self-test dialogs) follow too.
        // The window the user works in: an open modal dialog, wherever the
        // program's focus was left (focusing a control of the frame behind
        // it would bring the frame over the dialog); else the one with the
        // keyboard focus (a desktop without a window manager has no active
        // window).
        wxWindow* active = openModalDialog();
        if (!active && wxWindow::FindFocus())
            active = wxGetTopLevelParent(wxWindow::FindFocus());
        if (!active)
            active = wxGetActiveWindow();
        // A meter knows its own Start button (its other controls may share
        // these ids: the unconfigured meter's Print is 1001, the Vcc
        // meter's pull-up edit too).
        if (auto* meterDlg = dynamic_cast<CMeterDlg*>(active)) {
            meterDlg->EnableStartButton(enable);
            return;
        }
        for (int id : {1001, 1002, 1003}) {
            if (wxWindow* button = active ? findStartControl(active, id) : nullptr) {
                button->Enable(enable != FALSE);
                button->SetFocus();
            }
        }
    });
    installContextHelp();
    if (!m_application->InitInstance() || !connectHardware()) {
        ExitShell();
        return false;
    }
    m_docManager->FileHistoryLoad(*config);
    // The trace documents are made with the application object around them.
    m_docManager->SetTraceHost(m_application.get());
    m_docManager->AddTemplates();
    // Last: the shipped example scripts join the script registry.
    m_application->GetSettings().LoadUddScripts(!m_application->IsAutomationMode());
    return true;
}

bool COstrelvaWxApp::connectHardware()
{
    if (m_automation) {
        m_application->ConnectForAutomation();
        return true;
    }
    if (m_startWithoutBoard) {
        m_application->GetAnalyzerHardware().SetSimulationMode(TRUE);
        return true;
    }
    return m_application->ConnectHardware() != FALSE;
}

CMainFrame* COstrelvaWxApp::CreateMainFrame()
{
    auto* frame = new CMainFrame(m_docManager.get());
    m_mainFrame = frame;
    // A run without a board opens its demonstration trace through the frame.
    if (m_application) {
        wxWeakRef<CMainFrame> ref(frame);
        m_application->GetRunHost().SetDocumentServices(
            [ref](const CString& path) {
                return ref && ref->OpenSampleFile(wxString::FromUTF8(path.c_str())) ? TRUE : FALSE;
            },
            [ref](const CString& path) { return ref ? ref->SaveActiveDocumentAs(path) : FALSE; });
    }
    SetTopWindow(frame);
    // Entries that must not be reopened leave the list the frame shows.
    m_docManager->CleanRecentFileList();
    if (wxConfigBase* config = wxConfigBase::Get(false))
        m_docManager->SaveRecentFileList(*config);
    // The main window opens maximised; a program started for automation
    // keeps it hidden.
    if (!m_automation) {
        frame->Maximize();
        frame->Show();
    }
    return frame;
}

bool COstrelvaWxApp::OpenDocumentFile(const wxString& path)
{
    if (!m_docManager)
        return false;
    wxFileName name(path);
    name.MakeAbsolute();
    return m_docManager->CreateDocument(name.GetFullPath(), wxDOC_SILENT) != nullptr;
}

void COstrelvaWxApp::installContextHelp()
{
    m_application->SetActiveViewProbe([this] {
        return m_docManager && m_docManager->GetCurrentView() ? contexthelp::EView::Other : contexthelp::EView::None;
    });
    m_application->SetHelpHandler([](DWORD id) {
        const std::string book = DefaultHtmlHelpBookPath();
        if (!platform::FileExists(book)) {
            CString text;
            text.Format("The help file did not found!\r\n\r\n%s", book.c_str());
            AfxMessageBox(text, MB_OK);
            return;
        }
        GetApplicationHelp().MorvenalHtmlHelpContext(nullptr, id, HH_HELP_CONTEXT);
    });
    m_helpKeys = std::make_unique<contexthelp::CContextHelpKeys>();
}

void COstrelvaWxApp::ExitShell()
{
    if (!m_shellStarted)
        return;
    m_shellStarted = false;
    m_helpKeys.reset();
    m_automationService.reset();
    if (m_application)
        m_application->ExitInstance();
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        if (m_docManager)
            m_docManager->SaveRecentFileList(*config);
        platform::MakeDirectories(platform::ConfigDir());
        config->Flush();
    }
    // The documents still open go before the application object they were
    // made with.
    m_docManager.reset();
    m_application.reset();
    platform::wx::RemoveSeams();
    delete wxConfigBase::Set(nullptr);
}
