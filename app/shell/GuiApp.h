// The wx application: it creates the program's application object
// (COstrelvaApp) and drives it, and owns what only the GUI has: the document
// manager, the settings file, the seams and the main frame.
#pragma once

#include "platform/StartOptions.h"

#include <memory>
#include <span>
#include <vector>
#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/weakref.h>

class CAutomationService;
class CMainFrame;
class COstrelvaApp;
namespace contexthelp {
class CContextHelpKeys;
}
class COstrelvaDocManager;
class wxCmdLineParser;

// The switches of the command line, with their help.
std::vector<platform::SStartOption> OstrelvaStartOptions();

class COstrelvaWxApp : public wxApp
{
public:
    // A switch of the program's command line: its long name (without the
    // leading "--") and what --help says of it.
    struct SCommandLineSwitch
    {
        const char* name;
        const char* help;
    };
    // The program's own switches (the toolkit adds --help and --verbose),
    // in the order --help lists them.
    static std::span<const SCommandLineSwitch> CommandLineSwitches();

    COstrelvaWxApp();
    ~COstrelvaWxApp() override;

    // The running application (nullptr when none, or of another class).
    static COstrelvaWxApp* Get();

    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // The steps of start-up and shut-down, in their order. OnInit and OnExit
    // run them; tests run them without a command line.
    // Title, GUI seams, the configuration, the application object with its
    // settings (folders, default files, configuration files) and
    // InitInstance, the recent-file list and the document templates.
    bool InitShell();
    // Creates and shows the main frame, which becomes the top window, and
    // cleans the recent-file list it shows.
    CMainFrame* CreateMainFrame();
    // Opens a file by its extension; false (after telling the user) when it
    // cannot.
    bool OpenDocumentFile(const wxString& path);
    // Saves the settings and releases what InitShell made.
    void ExitShell();

    COstrelvaDocManager* GetDocManager() const { return m_docManager.get(); }
    COstrelvaApp* GetApplication() const { return m_application.get(); }
    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }

    // The configuration key naming the group whose members may not run the
    // program (none by default).
    static constexpr const char* kRestrictedGroupKey = "/Security/RestrictedGroup";

    // Tests: start-up puts the hardware into simulation instead of asking
    // for the board in the Device Selection Dialog.
    void SetStartWithoutBoard(bool on) { m_startWithoutBoard = on; }

    // Started with --automation: no board (simulation), quiet, the main
    // frame hidden, message boxes answered without a window, and the
    // program ends when its last automation object is released.
    bool IsAutomationStart() const { return m_automation; }
    // The automation objects on the session bus (null until OnInit served
    // them, or when the bus was refused).
    CAutomationService* GetAutomationService() const { return m_automationService.get(); }

    // Files named on the command line.
    const wxArrayString& GetStartFiles() const { return m_startFiles; }

private:
    // The board chosen and attached, or simulation; false ends start-up.
    bool connectHardware();
    // F1 and the help mode, over the application's help.
    void installContextHelp();

    std::unique_ptr<COstrelvaApp> m_application;
    std::unique_ptr<CAutomationService> m_automationService;
    std::unique_ptr<contexthelp::CContextHelpKeys> m_helpKeys;
    std::unique_ptr<COstrelvaDocManager> m_docManager;
    wxWeakRef<CMainFrame> m_mainFrame;
    wxArrayString m_startFiles;
    bool m_shellStarted = false;
    bool m_startWithoutBoard = false;
    bool m_automation = false;
};
