// The main frame: an AUI MDI parent frame under the document manager. It
// builds its toolbars, status bar and menus from the shell's tables
// (MainFrameBars.h, ShellCommands.h), switches the operating modes, opens
// every document kind by its extension, saves the active document and
// closes in order. It sets up the trace item pools from the cache-memory
// setting when it is constructed and releases them when it is destroyed,
// and keeps its temporary files in a folder of its own.
#pragma once

#include <wx/defs.h>  // before the AUI header, which tests the build options

#include "app/analysis/ui/MeasureWindowHost.h"
#include "app/emulation/DevEmScriptHost.h"
#include "app/emulation/ui/DevEmFrame.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/viewer/ViewerHost.h"
#include "app/shell/DocumentSaving.h"
#include "app/shell/FrameRules.h"
#include "app/analysis/MeterReadings.h"
#include "app/shell/MainFrameBars.h"
#include "app/shell/OperatingModes.h"
#include "app/shell/PaneHolder.h"
#include "app/shell/TempSession.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/aui/framemanager.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/overlay.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class CDisplaySettings;
class CDropMenuStatusBar;
class CHwStatusPanel;
class CHardwarePanelDlg;
class CHardwarePanelHostOfApp;
class CMorvenalProgressCtrl;
class CAnalAdvDevModeFormView;
class CAnalAdvAdvDevModeFormView;
class CAnalAdvOTGDualRoleExrFormView;
class CDevEmCompiler;
class COTGDevEmCompiler;
class IDevEmHost;
class COstrelvaApp;
class CFilterAlertDlg;
class CNoMatchAlertDlg;
class CQuickRunOfFrame;
class CViewerPane;
class wxAuiToolBar;
class wxAuiToolBarEvent;
class wxChoice;
class wxStaticBitmap;
class wxStaticText;

namespace projectconversion {
class IProjectFiles;
class IConversionQuestions;
class CProjectFiles;
class CDialogQuestions;
} // namespace projectconversion

using CMainFrameBase = wxDocParentFrameAny<wxAuiMDIParentFrame>;

class CMeterDlg;
class IHwClock;
enum class ECurveKind;

class CMainFrame : public CMainFrameBase,
                   public IViewerFrame,
                   public IProjectFrame,
                   public ICurveFrame,
                   public IDevEmFrame,
                   public IDevEmScriptHost
{
public:
    explicit CMainFrame(wxDocManager* manager);
    ~CMainFrame() override;

    // The title of the main window.
    static constexpr const char* kTitle = "Ostrelva";
    // The least size the user can give the frame.
    static constexpr int kMinFrameWidth = 640;
    static constexpr int kMinFrameHeight = 480;
    // The question after a new cache size was chosen.
    static constexpr const char* kCacheRestart = "To affecting the cash Memory you have to restart the Application";
    // What Help > Check for updates says: the program does not look for
    // newer versions itself.
    static constexpr const char* kNoUpdateCheck =
        "Ostrelva does not look for newer versions itself. Your system's package manager, or the place you "
        "got Ostrelva from, tells you when a newer version is there.";
    // The Report menu's entries (Statistical Report, Data Report, Viewer
    // Data Report): each acts on the trace whose window is in front, and is
    // greyed while no trace's window is, whatever else is in front.
    static const std::vector<int>& ReportCommands();
    // The view of the document window in front (nullptr for none), and its
    // document (else the framework's current one): what File > Save saves.
    wxView* ViewInFront() const;
    wxDocument* DocumentInFront() const;

    // --- bars ---------------------------------------------------------------------------
    wxAuiManager& GetAuiManager() { return m_mgr; }
    wxAuiToolBar* GetBar(mainframe::EBar bar) const { return m_bars[bar]; }
    void ShowBar(mainframe::EBar bar, bool show);
    bool IsBarShown(mainframe::EBar bar) const;
    // ICurveFrame: the Inrush and VBus Droop bars.
    void ShowCurveBar(int bar, bool show) override;
    wxAuiToolBar* GetCurveBar(int bar) override;
    CDropMenuStatusBar* GetDropMenuStatusBar() const { return m_statusBar; }
    CMorvenalProgressCtrl* GetProgress() const { return m_progress; }
    wxStaticText* GetStatusTextControl() const { return m_statusText; }
    // The analyzer-speed combo (nullptr on boards that choose their speed).
    wxChoice* GetSpeedCombo() const { return m_speedCombo; }
    // Empties the combo and fills it; selects the item of the speed.
    void FillSpeedCombo(int speed);
    // A new analyzer speed from the combo or the Configuration menu: the
    // open projects are closed first (each may ask to be saved); when the
    // user keeps one open the speed stays and the combo shows it again.
    void ChangeAnalyzerSpeed(int speed);
    // Takes Configuration's speed entries away on boards that choose their
    // speed themselves.
    void RemoveSpeedMenuItems();
    CProjectPaneHolder& GetProjectBar() { return m_projectBar; }
    // The default project's quick run, from its first Run > Default
    // Analyzer/Host Exerciser Project until the project documents close.
    CQuickRunOfFrame* GetQuickRun() const { return m_quickRun.get(); }
    // Set while File > Save As runs; a second Save As meanwhile is ignored.
    bool IsSavingAs() const { return m_nSavingAs != 0; }
    wxMenu* GetDeviceMenu() const { return m_deviceMenu; }
    // The connection of the status bar's port pane.
    mainframe::SConnection GetConnection() const;

    // --- modes ----------------------------------------------------------------------------
    modes::COperatingModes& GetModes() { return *m_modes; }
    int GetOperatingMode() const override { return m_modes->GetMode(); }
    // After a document template's menu replaced the menu bar: the mode's
    // entries back, and the Report menu while a trace is open.
    void UpdateModeMenus();
    // The trace views' menu and toolbars: asked for by every trace view
    // when it opens (the Report menu before Configuration, the Search,
    // Viewer View and Filtering toolbars shown as the settings say; nothing
    // when they are there already), taken away when the last trace's view
    // goes.
    void InsertViewerMenu() override;
    void RemoveViewerMenu() override;
    bool HasViewerMenu() const { return m_bReportMenu != FALSE; }
    // Makes a copy of the settings the application's display settings
    // (nullptr: they already are) and has every open trace pane take them
    // again (MainFrameViewers.cpp).
    void ApplyDisplaySettings(const CDisplaySettings* settings) override;
    // Every open trace view filters again and rebuilds its rows, after a
    // filter setting or a column changed.
    void RefreshAllTraceViews() override;
    // Setting > Mnemonics: the Mnemonics dialog over the program's set
    // (parent: the window it opens over, the frame when null); every trace
    // view then takes the set again. The dialog's result.
    int OpenMnemonics(wxWindow* parent = nullptr) override;
    // Setting > Protocol Errors: the enable list over the settings' mask,
    // stored on OK.
    void OpenProtocolErrorMask();

    // --- opening and saving --------------------------------------------------------------
    // The dispatch of File > Open and of every file given to the program.
    // Returns the document opened (nullptr when none, or when the file
    // went to another program).
    wxDocument* OpenDocumentByExtension(const std::string& path, const std::string& extension, int result);
    wxDocument* OpenSampleFile(const wxString& path);
    // After a sample file opened: the mode menus, and the Filter Alert when
    // the trace is shown filtered.
    void AfterSampleOpened(wxDocument* doc);
    // A capture's new trace window: what a sample file opened gets, the
    // Filter Alert included.
    void OnNewCaptureDocument(wxDocument* doc) override { AfterSampleOpened(doc); }
    // Saves the active document ("" asks for a path).
    bool SaveDocument(const std::string& path);
    // Saves the active document under path (a run's output file).
    BOOL SaveActiveDocumentAs(const CString& path) { return SaveDocument(path.c_str()) ? TRUE : FALSE; }
    bool IsSaving() const { return m_saver.IsSaving(); }
    // The project subsystem's reader and writer of project files (none
    // yet: older projects cannot be converted).
    void SetProjectFiles(projectconversion::IProjectFiles* files) { m_projectFiles = files; }
    void SetConversionQuestions(projectconversion::IConversionQuestions* questions) { m_questions = questions; }
    // Starts a program with arguments, never through a shell (tests
    // replace it).
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
    void SetLauncher(Launcher launcher) { m_launcher = std::move(launcher); }

    // --- windows ---------------------------------------------------------------------------
    void MinimizeAllChildFrames(BOOL minimize) override;
    // After a trace opened: the Filter Alert notice when the program's
    // filter hides something the trace holds (and the notice is wanted).
    void ShowFilterAlertNote(wxDocument* doc);
    // Shows the Filter Alert notice, closed by itself after four seconds.
    void ShowFilterAlert();
    // The timing link found no matching sample: the "No match found" Filter
    // Alert, closed by itself as by its OK button after four seconds.
    // Afterwards *shown is 1 unless the user ticked "Don't show this message
    // again"; while the alert is open already nothing happens and *shown
    // stays. Called by the trace viewer's link to a timing capture.
    void ShowFilterAlertDialog(BOOL* shown);
    CNoMatchAlertDlg* GetFilterAlertDialog() const { return m_noMatchAlert; }
    // The temporary folder of this run.
    const CTempSession& GetTempSession() const { return m_tempSession; }

    // --- device status, tools, bars and full screen (MainFrameTools.cpp) -----------------
    // The attach state and the Detach And Attach countdown.
    framerules::CAttachControl& GetAttachControl() { return *m_attach; }
    // The back-ends attached the board.
    void ClearDetachedFlag() { m_attach->ClearDetachedFlag(); }
    // The floating bar "Detach" of the countdown (nullptr while none).
    wxAuiToolBar* GetCountdownBar() const { return m_countdownBar; }
    // The toolbars docked in their fixed order: Standard and Attach-Detach,
    // then the visible viewer bars side by side, then each measurement bar
    // on a row of its own.
    void ArrangeToolBars();
    // Gives the command's button on the Viewer View (Filtering) bar the
    // picture of that bar's image strip at the index; nothing when the bar
    // has no such button or the strip no such picture. The trace view shows
    // its states so.
    void SetViewerBarButtonImage(UINT id, int image) override;
    void SetFilteringBarButtonImage(UINT id, int image) override;
    // The strip index a button shows; -1 while it shows its first picture.
    int GetBarButtonImage(mainframe::EBar bar, UINT id) const;
    // Enters or leaves the full-screen view (entering needs an open
    // document window); the new state.
    bool ToggleFullScreen() override;
    bool IsFullScreen() const override { return m_bFullScreen != FALSE; }
    wxAuiToolBar* GetFullScreenBar() const { return m_fullScreenBar; }
    // Set by Capture Screen until the rubber band is drawn or cancelled.
    bool IsCaptureMode() const { return m_bCaptureMode; }
    // Before the board is programmed to write a trace to path (".smp" is
    // added unless the name ends in it, in any case): an open trace of that
    // file (letter case aside) is closed, another trace not yet written to
    // its file is offered saving first; then the path is tested for
    // writing, without emptying a file that is there. FALSE when the user
    // cancels or the path cannot be written: the board is then not
    // programmed. Called by the run engine and the hardware back-ends.
    BOOL CloseSampleFileBeforeProgramming(const CString& path) override;
    // Before the board is programmed to write a timing capture to path
    // (".tas" added unless the name ends in it): an open timing-analyzer
    // document of exactly that file is closed. Called by the capture and
    // custom project pages.
    void CloseTimingFileBeforeProgramming(const CString& path) override;
    // The exerciser's bar that stops its continuous SOF and keep-alive
    // generation: shown (when the setting allows it) or taken away. Without
    // a board nothing is generated and nothing shows. Called by the run
    // engine and the exerciser when generation starts.
    void ShowKeepAliveToolBar(BOOL show) override;
    static constexpr const char* kKeepAliveBarTitle = "Exerciser Continue Generating SOFs\\KeepALives";
    // The floating keep-alive bar (nullptr while none).
    wxAuiToolBar* GetKeepAliveBar() const { return m_keepAliveBar; }
    bool IsKeepAliveBarShown() const;

    // --- the hardware status panel and the self-test (MainFrameHardware.cpp) ---
    // With show set and the settings' show-hardware-panel flag on, pops the
    // hardware status panel up at the frame's lower right corner; otherwise
    // hides it. Called by the run engine when a run stops and by the custom
    // project pages.
    void ShowHardwarePanel(BOOL show) override;
    CHwStatusPanel* GetHardwarePanel() const { return m_hwStatusPanel; }
    // The service key's "HardWare Panel" (Ctrl+Alt+Shift+H): opened, or
    // raised when open; null when none is open.
    void OpenServicePanel();
    CHardwarePanelDlg* GetServicePanel() const;
    // Utility > Self Test: the Self Test dialog over the frame, modal.
    void OnSelfTest();

    // Sends EVT_EMULATION_STATE to every view of every document of the
    // template: TRUE when at least one view got it, FALSE for none or a null
    // template.
    BOOL NotifyTemplateViews(wxDocTemplate* templ);

    // Whether the emulated device is inactive (the status icon's state).
    BOOL IsDeviceInactive() const { return m_bEmulationInactive; }
    // The status timer that follows the emulated device (boards of types 2
    // and 3); the board's reconnection stops it and starts it again.
    bool IsStatusTimerRunning() const { return m_statusTimer.IsRunning(); }
    // The icon of the emulation state at the right end of status pane 1
    // (boards with device emulation; nullptr on others).
    wxStaticBitmap* GetDeviceStateIcon() const { return m_deviceStateIcon; }
    // Shows the icon of the emulated device's state in status pane 1.
    void DrawDeviceStateIcon();

    // --- device emulation (MainFrameEmulation.cpp) ------------------------------------
    // The easy device-emulation window: the one open comes to the front;
    // otherwise the project of the device-mode folder's "Device
    // Emulation.adm" opens (a new one when there is no such file). Run >
    // Easy Device Emulation and the status bar's Device >> Open Device
    // Emulation Dialog; in Advanced mode the program first goes to Easy
    // mode. nullptr when no window is open afterwards.
    CAnalAdvDevModeFormView* OnShowEasyDeviceEmulation();
    // File > New > Easy Device Emulation (Alt+F3) and the project bar's
    // entry: the easy window, then its Default Device step (which asks).
    void OnEasyDeviceEmulation();
    // A device-emulation file given to the program: the window of its kind
    // (".adm" easy, ".ade" advanced), which then imports the file as its
    // Import does.
    wxDocument* OpenEmulationFile(const wxString& path);
    // The advanced device-emulation window: the one open comes to the
    // front; otherwise the project of the device-mode folder's "Advance
    // Device Emulation.ade" opens (a new one when there is no such file).
    // Run > Advanced Device Emulation. nullptr when no window is open
    // afterwards.
    CAnalAdvAdvDevModeFormView* OnShowAdvancedDeviceEmulation();
    // File > New > Advanced Device Emulation (Alt+F12) and the project
    // bar's entry: the advanced window, then its Default Device step.
    void OnAdvancedDeviceEmulation();
    // The OTG dual-role window (boards of types 2 and 3 only): Run >
    // Advanced OTG Dual-Role Device Project, the status bar's Device >>
    // Open OTG Dual-Role Device Dialog and the project bar's entry.
    CAnalAdvOTGDualRoleExrFormView* OnShowOtgDualRole();
    // The Standard bar's New Project > Advanced OTG Dual-Role Device
    // Project (Alt+F11): the OTG window, then its Default Device step.
    void OnOtgDualRoleProject();
    static constexpr const char* kOtgNeedsBoard =
        "The OTG dual-role device is emulated by the boards that support OTG only.";
    // The first view of the last document of a template; nullptr when none.
    wxView* FindTemplateView(int templateIndex) const;
    // The Device menu's Activate Device Emulation on a board: the emulated
    // device switched to the other state, the status pane and the menu
    // following it.
    void ToggleDeviceEmulation();
    // The Device menu's Activate OTG Dual-Role Device on a board: the same
    // through an OTG compiler made for it.
    void ToggleOtgDevice();
    // The frame's emulation compiler (asks the board's state, switches it).
    COTGDevEmCompiler& GetEmulationCompiler() { return *m_devEmulation; }

    // IDevEmFrame.
    CAnalyzerHardware& GetEmulationHardware() override;
    IDevEmHost& GetEmulationHost() override;
    int GetEmulationWord() const override;
    void SetEmulationWord(int word) override;
    int GetEmulationOff() const override { return m_bEmulationInactive; }
    void SetEmulationOff(int off) override;
    void ShowEmulationStatus(const CString& text) override;
    // IDevEmScriptHost.
    std::string GetScriptLogFolder() const override;
    void ShowScriptLog(const std::string& path) override;

    // --- the trace view's drop-downs and the commands they send back (MainFrameRelays.cpp) ---
    // The Filtering bar's device drop-down for a trace pane: a sub-menu per
    // device of the trace with its endpoints, checked where the pane's
    // filter hides them. The pane becomes the frame's viewer pane, which
    // the chosen entry (a command 34132..36308) goes to.
    void ShowDeviceFilterMenu(CViewerPane* pane);
    // The Viewer View bar's header drop-down for a trace pane: Show All
    // Headers, Hide All Headers, Hide Repeated Headers, the pane's own mode
    // marked; the chosen one goes to the pane.
    void ShowHeaderMenu(CViewerPane* pane);
    // The Search bar's go-to drop-down: To Trigger Cursor, To X- Cursor,
    // To Y- Cursor, To Object Number; the chosen command goes to the
    // active trace view.
    void ShowGoToMenu();
    // The pane of the last drop-down (nullptr once its window is gone).
    CViewerPane* GetViewerPane() const;

    // --- the time link of a run's trace and timing capture (MainFrameRelays.cpp) ----
    // Every view of a timing document with this 16-byte link id moves its
    // X cursor to the time and the trace's item code; nothing when none
    // matches. No window is activated.
    void SyncTimingViewsToTime(double time, int itemCode, const BYTE linkId[16]) override;
    // Every view of a trace whose timing link id matches puts its X cursor
    // on the record the time and the item code name.
    void SyncTraceViewsToTime(double time, int itemCode, const BYTE linkId[16]);

    // --- the chart windows' closing (MainFrameRelays.cpp) ---------------------------
    // A modeless meter dialog that charts its readings: the frame passes
    // each chart's closing (EVT_CHART_CLOSED, the chart id in GetInt) on to
    // it while it exists. Adding one twice adds it once.
    void AddMeterDialog(wxWindow* dialog);
    // Opens the meter of a kind (Run > Operating Current Measurement, VBus
    // Measurement, Suspend Current Measurement, UnConfigured Current
    // Measurement): one window each (the two suspend meters share one),
    // nothing while it is shown; the suspend command opens the Vcc form on
    // a board of type 1.
    void OpenMeter(meter::EKind kind);
    CMeterDlg* GetMeter(meter::EKind kind) const;
    // The clock of the meters opened from now on (their chip's settling
    // waits); the system's unless set.
    void SetMeterClock(IHwClock* clock) { m_pMeterClock = clock; }
    // Passes a chart's closing on to every meter dialog that exists.
    void OnChartClosed(wxCommandEvent& event);

    // --- the inrush and droop captures (MainFrameCaptures.cpp) ---------------------
    // Runs the capture window of a kind modally (Run > Inrush Current
    // Measurement, VBus Droop Measurement); after the droop window the bars
    // are laid out again.
    void RunCurveCapture(ECurveKind kind);
    // The clock of the captures' board waits: the system's unless another
    // is set (not owned; nullptr for the system's).
    void SetCaptureClock(IHwClock* clock) { m_pCaptureClock = clock; }

    // --- the program's data blocks ------------------------------------------------
    // The default data-blocks file was saved from the editor: every open
    // easy capture, advanced capture and custom project window is sent the
    // command 1186 (posted to its form panel) and reloads its data blocks.
    void NotifyDataBlocksChanged();

private:
    class CModeMenus;
    class COpeners;
    class CSaveDocument;
    class CSaveHost;

    void StartTempFolder();
    // The bars' visibility flags of the settings, kept in the program's
    // configuration between runs.
    void LoadBarFlags();
    void SaveBarFlags();
    void BuildMenus();
    void BuildBars();
    wxAuiToolBar* BuildToolBar(const mainframe::SToolBarSpec& spec);
    // (Re)fills a toolbar's tools from its table row.
    void FillToolBar(mainframe::EBar bar);
    void SetBarButtonImage(mainframe::EBar bar, UINT id, int image);
    void BuildStatusBar();
    void BuildSpeedCombo();
    // The menu of a drop-down button's arrow.
    void OnToolDropDown(wxAuiToolBarEvent& event);
    void BindCommands();
    void OnCommandRange(int command, std::function<void()> handler);

    // Handlers.
    void OnFileOpen();
    void OnViewFile(const char* filter, int templateIndex);
    void OnCacheMemory();
    void OnCloseAll();
    void OnReopenLastProject(modes::EMode mode, int templateIndex, const CString& path);
    void OnReopenLastCustomProject();
    void OnClose(wxCloseEvent& event);
    void OnIdleUpdate(wxIdleEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnDisplaySetting(wxCommandEvent& event);
    // Setting > Set As Default Project: the active custom project is
    // written as the default project of the board and speed.
    void OnSetAsDefaultProject();
    // Run > Default Analyzer/Host Exerciser Project: the default project
    // of the board's speed opens and runs.
    void OnRunDefaultProject();
    void OnFileSaveAs();

    // The Report menu's rule, before any window sees its commands.
    bool TryBefore(wxEvent& event) override;

    bool ProjectsOpen(modes::EMode mode) const;
    // Saves (asking) and closes the open project documents; with emulation,
    // the device-emulation projects too (a mode switch). false when the
    // user kept them.
    bool CloseProjects(bool emulation = false);
    bool IsTraceOpen() const;
    // Whether a trace document reads or writes its file, or a trace view
    // searches: the frame does not close then.
    bool IsTraceBusy() const;
    int CountTraces() const;
    void InsertReportMenu();
    wxDocument* OpenWithTemplate(int templateIndex, const std::string& path);
    bool OpenCustomProject(const std::string& path);
    // Opens a project with its template; on a board whose speed the user
    // chooses, the project's speed is matched first (the user may change
    // the program's speed or stop). False when the file cannot be read or
    // the user stopped.
    bool OpenProjectAtItsSpeed(int templateIndex, const std::string& path);
    // Starts a program; one that cannot start returns false with the
    // reason in whyNot, one that ends with an error is told to the user.
    bool Launch(const std::vector<std::string>& argv, std::string* whyNot = nullptr);
    // Shows a folder through the desktop; a failure is told.
    void ShowWithDesktop(const std::string& path);

    // MainFrameTools.cpp.
    class CAttachHooks;
    void BindFrameTools();
    void ToggleBar(mainframe::EBar bar);
    // A floating bar of one button at a point of the client area (nullptr
    // when it cannot be made).
    wxAuiToolBar* MakeFloatingBar(const wxString& title, int command, const wxString& label, const wxBitmap& image,
                                  const wxString& tip, const wxPoint& at);
    bool MakeCountdownBar();
    void DestroyCountdownBar();
    void StartToolProgram(int command);
    void ToggleMessageSwitch(const framerules::SMessageSwitch& sw);
    bool IsMessageSwitchChecked(const framerules::SMessageSwitch& sw) const;
    void OnCharHook(wxKeyEvent& event);
    void StartCaptureScreen();
    void OnCaptureMouse(wxMouseEvent& event);
    void EndCapture(bool save);
    void SaveCapture(const wxRect& rect);
    void OnDeviceActivate(int command);
    // The keep-alive bar's button: the board stops generating SOFs and
    // keep-alives, and the bar goes.
    void OnStopKeepAlive();
    // The Activate items' marks from the emulated device's state, then the
    // views of the OTG dual-role, easy and advanced device-emulation
    // documents told: the last template's NotifyTemplateViews result (FALSE
    // on boards without device emulation).
    BOOL UpdateDeviceMenu();
    // The marks, the state's text in status pane 1 and its icon.
    void ShowDeviceState();
    // One tick of the status timer.
    void OnStatusTimer();

    // MainFrameEmulation.cpp.
    class CDevEmHostOfFrame;
public:
    // The emulated device's state read from a live board into the status
    // pane, its icon and the menu (after a script switched it).
    void RefreshEmulationState();

private:
    void BindEmulation();
    void toggleEmulatedDevice(CDevEmCompiler& compiler);
    // The device-emulation window of a template (the kind's): the one open
    // comes to the front, else the kind's current setting opens.
    CAnalAdvDevModeFormView* showEmulationWindow(int templateIndex, int kind);
    // One status tick on a board: the emulated device's state read from
    // the board into the status pane, the menu and the emulation windows.
    void ReadEmulationState();

    // MainFrameHardware.cpp.
    void BindHardwareWindows();
    // The panel's pointer at (right - 15, bottom - 20) of the frame window.
    wxPoint HardwarePanelAnchor() const;
    // The frame was iconified: a panel on screen goes with it, keeping its
    // shown flag.
    void HideHardwarePanelWithFrame();
    // After a maximize or a restore: a panel that is not showing is hidden
    // again, one that went with the iconified frame comes back, and a shown
    // one sits at the frame's new corner.
    void PlaceHardwarePanelAfterRestore();

    // MainFrameRelays.cpp.
    void BindRelays();
    // A command 34132..36308 that no control sent goes to the viewer pane;
    // it counts as handled even when the pane has gone.
    void OnViewerPaneCommand(wxCommandEvent& event);
    // The pane of the active view when it shows a trace.
    CViewerPane* ActiveTracePane() const;

    COstrelvaApp* m_pApp = nullptr;
    wxAuiManager m_mgr;
    std::array<wxAuiToolBar*, mainframe::BarCount> m_bars{};
    CDropMenuStatusBar* m_statusBar = nullptr;
    CMorvenalProgressCtrl* m_progress = nullptr;
    wxStaticText* m_statusText = nullptr;
    wxChoice* m_speedCombo = nullptr;
    wxMenu* m_deviceMenu = nullptr;  // owned by the status bar's button
    wxStaticBitmap* m_deviceStateIcon = nullptr;
    CProjectPaneHolder m_projectBar;
    CFilterAlertDlg* m_filterAlert = nullptr;
    CNoMatchAlertDlg* m_noMatchAlert = nullptr;
    // The document whose contents the message line shows.
    wxWeakRef<wxDocument> m_statusDocument;
    bool m_bStatusShowsDocument = false;
    std::unique_ptr<CModeMenus> m_modeMenus;
    std::unique_ptr<modes::COperatingModes> m_modes;
    std::unique_ptr<CQuickRunOfFrame> m_quickRun;
    std::int32_t m_nSavingAs = 0;
    // A close that arrived while a trace was saved on a worker; carried out
    // once the save ended.
    bool m_bCloseWhenSaved = false;
    saving::CDocumentSaver m_saver;
    CTempSession m_tempSession;
    projectconversion::IProjectFiles* m_projectFiles = nullptr;
    projectconversion::IConversionQuestions* m_questions = nullptr;
    // The project files and the Updating Old Project dialog the frame sets
    // for itself (tests may set others).
    std::unique_ptr<projectconversion::CProjectFiles> m_ownProjectFiles;
    std::unique_ptr<projectconversion::CDialogQuestions> m_ownQuestions;
    Launcher m_launcher;
    CString m_lastPortText;
    bool m_bShowLastProject = false;
    // Set while the trace views' menu and toolbars are in the frame.
    BOOL m_bReportMenu = FALSE;
    BOOL m_bPrintPreview = FALSE;
    BOOL m_bEmulationInactive = TRUE;
    BOOL m_bNormalScreen = TRUE;
    BOOL m_bSelfTestEnabled = TRUE;
    int m_nDeviceStatusPeriod = 5000;

    // Attach, detach and the countdown.
    std::unique_ptr<framerules::IAttachHooks> m_attachHooks;
    std::unique_ptr<framerules::CAttachControl> m_attach;
    wxTimer m_countdownTimer;
    wxAuiToolBar* m_countdownBar = nullptr;
    wxTimer m_statusTimer;
    // The emulation compiler of the frame and what it asks of the program.
    std::unique_ptr<IDevEmHost> m_devEmHost;
    std::unique_ptr<COTGDevEmCompiler> m_devEmulation;
    // The hardware status panel, a window of its own owned by the frame.
    CHwStatusPanel* m_hwStatusPanel = nullptr;
    // Set while the panel is hidden because the frame is iconified.
    bool m_bHwPanelWentWithFrame = false;
    // The service panel and its link to the program.
    wxWeakRef<CHardwarePanelDlg> m_servicePanel;
    std::unique_ptr<CHardwarePanelHostOfApp> m_servicePanelHost;
    // Full screen: the bars visible before it (bit per EBar, bit 9 the
    // status bar), the menu bar taken away, the window's place.
    BOOL m_bFullScreen = FALSE;
    unsigned m_nVisibleBars = 0;
    wxMenuBar* m_savedMenu = nullptr;
    wxRect m_savedRect;
    wxAuiToolBar* m_fullScreenBar = nullptr;
    wxAuiToolBar* m_keepAliveBar = nullptr;
    // Screen capture: the rubber band over the frame's client area.
    bool m_bCaptureMode = false;
    bool m_bCaptureDragging = false;
    wxPoint m_captureStart;
    framerules::SRect m_captureRect;
    wxOverlay m_captureOverlay;
    // The viewer pane the last drop-down was for (a CViewerPane).
    wxWeakRef<wxWindow> m_viewerPane;
    std::vector<wxWeakRef<wxWindow>> m_meterDialogs;
    wxWeakRef<wxWindow> m_operatingCurrentDlg;
    wxWeakRef<wxWindow> m_vbusDlg;
    wxWeakRef<wxWindow>& meterSlot(meter::EKind kind);
    IHwClock* m_pMeterClock = nullptr;
    // The two suspend meters share one window slot.
    wxWeakRef<wxWindow> m_suspendDlg;
    wxWeakRef<wxWindow> m_unconfiguredDlg;
    IHwClock* m_pCaptureClock = nullptr;
};
