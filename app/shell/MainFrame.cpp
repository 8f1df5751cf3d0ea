/*
 * Runs the main window: it builds menus, docked bars and a status bar, then binds command ids to
 * handlers that act on the documents. Documents are not listed here but found through the document
 * manager, by view, class or template. Files open through OpenDocumentByExtension with COpeners or
 * straight through a template, and are saved through SaveDocument with CSaveDocument and
 * CSaveHost. The application's busy count greys the commands that start work. The application
 * holds callbacks into the frame, which the constructor sets and the destructor withdraws. A close
 * refused during a background save is carried out later from idle time.
 */
#include "app/shell/MainFrame.h"

#include "app/analysis/ChartDoc.h"
#include "app/analysis/ui/CurveCaptureRun.h"
#include "app/analysis/ui/TAView.h"
#include "app/controls/ChildFrame.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/exerciser/DevEmCompiler.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/model/ItemPools.h"
#include "app/projects/ProjectTexts.h"
#include "app/projects/QuickRun.h"
#include "app/render/DisplaySettingDlg.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/CustomPrjFormView.h"
#include "app/reports/DBsDoc.h"
#include "app/reports/PlayerHost.h"
#include "app/reports/SaveRangeDlg.h"
#include "app/search/FilteringDlg.h"
#include "app/sequencer/ProtocolErrorMaskDlg.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/CacheMemoryDlg.h"
#include "app/shell/MainFrameProjectSelect.h"
#include "app/shell/ProjectSelectPane.h"
#include "app/shell/HardwarePanelHostOfApp.h"
#include "app/shell/CompareFilesDlg.h"
#include "app/shell/DocManager.h"
#include "app/sequencer/ui/MnemonicsDlg.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/FilterAlertDlg.h"
#include "app/shell/HelpTopics.h"
#include "app/controls/InPlaceEdits.h"
#include "app/shell/OpenByKind.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ProjectConversion.h"
#include "app/shell/ProjectFiles.h"
#include "app/shell/QuickRunHost.h"
#include "app/shell/ShellCommands.h"
#include "app/tracedoc/DocumentClosing.h"
#include "app/tracedoc/FileConversionDlg.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/CellInsertDlg.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/TransfersViewChildFrame.h"
#include "app/viewer/ViewerSearch.h"
#include "asl/generator/WeftworkDoc.h"
#include "common/MorvenalHtmlHelp.h"
#include "common/MorvenalProgressCtrl.h"
#include "common/XDropMenu.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/SavePlace.h"
#include "platform/wx/Text.h"
#include "platform/wx/WatchedLaunch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <wx/arrstr.h>
#include <wx/artprov.h>
#include <wx/settings.h>
#include <wx/aui/auibar.h>
#include <wx/statbmp.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

using namespace mainframe;
using shellcmd::WxId;

namespace {

// Copies the text into a string of its own as UTF-8, the form in which this code hands paths and
// names to everything outside the toolkit. wxString::FromUTF8 is the way back; converting with the
// locale's encoding instead could spoil names with other letters.
std::string utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

void tell(const wxString& text, UINT type = MB_OK | MB_ICONINFORMATION)
{
    platform::ShowMessageBox(platform::wx::FromWx(text).c_str(), nullptr, type);
}

// Saves the display settings to their file at once; when the file cannot be
// written the user is told that the change holds only until the program
// ends.
void saveDisplaySettings(CUSBSetting& settings)
{
    const CString path = settings.GetDisplaySettingsPath();
    if (settings.GetDisplaySettings().SaveToFile(path.c_str()))
        return;
    tell("The display settings could not be saved to\n\n" + wxString::FromUTF8(path.c_str()) +
             "\n\nThey are used until the program ends; the next start takes the settings saved before.",
         MB_OK | MB_ICONEXCLAMATION);
}

// The menu text of a command from the command table.
wxString menuText(int command)
{
    const shellcmd::SCommand* row = shellcmd::FindCommand(command);
    // A command without a row in the table gives an empty text here, and append() gives it an
    // empty tip, so a new command needs its table row before it goes into a menu.
    return row ? wxString::FromUTF8(row->menuText) : wxString();
}

// Takes text and tip from the command table, and the toolkit id from WxId(). The handlers are
// bound through the same WxId() mapping; an entry added with the bare command number could miss
// its handler.
wxMenuItem* append(wxMenu* menu, int command, wxItemKind kind = wxITEM_NORMAL)
{
    const shellcmd::SCommand* row = shellcmd::FindCommand(command);
    return menu->Append(WxId(command), menuText(command), row ? wxString::FromUTF8(row->tip) : wxString(), kind);
}

// The red of the slash across a button's other-state picture.
constexpr unsigned char kOtherStateRed = 0xD0;

// Tool images: the desktop's own where one fits, else the tip's initials.
wxBitmap toolBitmap(int command, const char* tip)
{
    using namespace shellcmd;
    // Pairs a command with one of the toolkit's art ids. Several commands may share a picture, as
    // those with the plus and minus signs do; the first row with the command is used.
    struct SArt
    {
        int command;
        const char* art;
    };
    static const SArt arts[] = {
        {ID_NEW_PROJECT, wxART_NEW},         {ID_FILE_OPEN, wxART_FILE_OPEN},
        {ID_VIEW_SAMPLE_FILE, wxART_REPORT_VIEW}, {ID_FILE_SAVE, wxART_FILE_SAVE},
        {ID_EDIT_CUT, wxART_CUT},            {ID_EDIT_COPY, wxART_COPY},
        {ID_EDIT_PASTE, wxART_PASTE},        {ID_LAST_CUSTOM_PROJECT, wxART_FILE_SAVE_AS},
        {ID_RUN_DEFAULT_PROJECT, wxART_GO_FORWARD}, {ID_STOP, wxART_CROSS_MARK},
        {ID_OPEN_USER_DATA, wxART_FOLDER_OPEN}, {ID_CONTEXT_HELP, wxART_HELP},
        {33286, wxART_FIND},                 {33287, wxART_GO_DOWN},
        {33288, wxART_GO_UP},                {33307, wxART_PLUS},
        {33308, wxART_MINUS},                {32772, wxART_PLUS},
        {32774, wxART_MINUS},                {33550, wxART_PLUS},
        {33551, wxART_MINUS},                {4519, wxART_FIND},
        {4520, wxART_GO_DOWN},               {4521, wxART_GO_UP},
        {32805, wxART_PLUS},                 {32806, wxART_MINUS},
        {32803, wxART_PRINT},
    };
    // Finding a row is not enough: when the desktop's theme supplies no valid bitmap for the art
    // id, the search goes on to its end and the button gets the drawn tile below.
    for (const SArt& art : arts) {
        if (art.command == command) {
            const wxBitmap bitmap = wxArtProvider::GetBitmap(art.art, wxART_TOOLBAR, wxSize(16, 16));
            if (bitmap.IsOk())
                return bitmap;
        }
    }
    // Up to two initials of the tip on a small tile.
    wxString initials;
    // True where a word may begin: at the start of the tip and after a blank, a slash or a hyphen.
    // "Open user data" gives "OU", as the loop ends at two initials. A word that begins with
    // another sign, such as "(all", gives none, because the bracket already used up the start.
    bool start = true;
    for (const char* p = tip; *p && initials.length() < 2; ++p) {
        // The casts are needed because isalnum and toupper are defined only for values of an
        // unsigned char (and EOF); a byte of a UTF-8 letter can be negative as a plain char.
        if (start && std::isalnum(static_cast<unsigned char>(*p)))
            initials += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        start = *p == ' ' || *p == '/' || *p == '-';
    }
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(0xE8, 0xEE, 0xF6)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(0x50, 0x70, 0xA0)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, 16, 16);
    dc.SetFont(wxFont(wxFontInfo(6).Family(wxFONTFAMILY_SWISS).Bold()));
    dc.SetTextForeground(wxColour(0x20, 0x30, 0x60));
    const wxSize extent = dc.GetTextExtent(initials);
    // Centres the text on the tile by its measured size: initials 10 pixels wide start at (16 -
    // 10) / 2 = 3.
    dc.DrawText(initials, (16 - extent.x) / 2, (16 - extent.y) / 2);
    // The bitmap has to be taken out of the drawing context before it is used elsewhere; the
    // toolkit does not allow a bitmap to be selected in a context and drawn by another at the same
    // time.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// A button's picture in its other state: its first picture struck through
// by a red slash (a level expanded, an item hidden, a switch turned).
wxBitmap otherStateBitmap(const wxBitmap& first)
{
    wxBitmap bitmap(first.GetWidth(), first.GetHeight());
    wxMemoryDC dc(bitmap);
    // A new bitmap has undefined content, and the first picture is drawn with its transparent
    // parts left out, so the ground is painted first in the colour of a button's face.
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    dc.DrawBitmap(first, 0, 0, true);
    dc.SetPen(wxPen(wxColour(kOtherStateRed, 0, 0), 2));
    // Runs from the lower left to the upper right with a margin of about one pixel: on a picture
    // of 16 by 16 from (1, 14) to (14, 1).
    dc.DrawLine(1, bitmap.GetHeight() - 2, bitmap.GetWidth() - 2, 1);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The templates whose documents a mode's step closes.
std::vector<int> projectTemplatesOf(modes::EMode mode)
{
    // Custom leaves the switch instead of returning, so the return below serves it and also any
    // value outside the three modes. A new mode therefore needs its own case, or it would be
    // treated as Custom.
    switch (mode) {
    case modes::Easy:
        return {ostrelva::TemplateEasyCapture, ostrelva::TemplateEasyPerformance};
    case modes::Advanced:
        return {ostrelva::TemplateAdvancedCapture, ostrelva::TemplateAdvancedPerformance};
    case modes::Custom:
        break;
    }
    return {ostrelva::TemplateCustomProject};
}

COstrelvaDocManager* docManagerOf(wxDocManager* manager)
{
    // Gives null both for no manager and for a manager of another class, so callers need a single
    // test before they use the templates.
    return dynamic_cast<COstrelvaDocManager*>(manager);
}

// The application marked busy for the scope's life (nested scopes count).
class CBusyScope
{
public:
    explicit CBusyScope(COstrelvaApp* app) : m_pApp(app)
    {
        if (m_pApp)
            m_pApp->BeginBusy();
    }
    // Ends the busy state on every way out of the scope, early returns included. A BeginBusy
    // without its EndBusy would leave the count above zero, and the commands that start work would
    // stay grey.
    ~CBusyScope()
    {
        if (m_pApp)
            m_pApp->EndBusy();
    }
    // A copy would call EndBusy a second time for one BeginBusy and end the busy state while an
    // outer scope still needs it.
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    COstrelvaApp* m_pApp;
};

} // namespace

// The single list read both by TryBefore, which keeps these commands from windows that show no
// trace, and by BindCommands, which greys them by default. A Report command that acts on the trace
// in front belongs here to get both.
const std::vector<int>& CMainFrame::ReportCommands()
{
    static const std::vector<int> commands = {shellcmd::ID_STATISTICAL_REPORT, shellcmd::ID_DATA_REPORT,
                                              shellcmd::ID_VIEWER_DATA_REPORT};
    return commands;
}

// Compares the active child window with the frame of each view of each document. The answer is
// null when no child is active and also when the active child belongs to no document's view, so
// callers must expect null even while windows are open.
wxView* CMainFrame::ViewInFront() const
{
    const wxWindow* front = GetActiveChild();
    wxDocManager* docs = GetDocumentManager();
    if (!front || !docs)
        return nullptr;
    for (wxDocument* doc : docs->GetDocumentsVector())
        for (wxView* view : doc->GetViewsVector())
            if (view->GetFrame() == front)
                return view;
    return nullptr;
}

wxDocument* CMainFrame::DocumentInFront() const
{
    if (wxView* view = ViewInFront())
        return view->GetDocument();
    // Reached when no view owns the window in front. The document manager's current document then
    // serves, which may itself be null.
    return GetDocumentManager() ? GetDocumentManager()->GetCurrentDocument() : nullptr;
}

bool CMainFrame::TryBefore(wxEvent& event)
{
    // TryBefore runs ahead of the frame's own handlers, so returning true here ends a Report
    // command before the base class or a binding made in BindCommands sees it. Events of other
    // types, and commands outside the list, go on to the base class.
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU || type == wxEVT_UPDATE_UI) {
        const int command = shellcmd::CommandOf(event.GetId());
        const std::vector<int>& reports = ReportCommands();
        // Not to the trace the framework last activated, but to the one in
        // front, or to none.
        if (command && std::find(reports.begin(), reports.end(), command) != reports.end() &&
            !dynamic_cast<CTransfersView*>(ViewInFront())) {
            // An update event wants an answer, so the entry is greyed explicitly; a menu event
            // needs none and is simply swallowed by the return below.
            if (type == wxEVT_UPDATE_UI)
                static_cast<wxUpdateUIEvent&>(event).Enable(false);
            return true;
        }
    }
    return CMainFrameBase::TryBefore(event);
}

// --- the mode menus over the frame's menu bar -------------------------------------------

class CMainFrame::CModeMenus : public modes::IModeMenus
{
public:
    explicit CModeMenus(CMainFrame& frame) : m_frame(frame) {}

    // Looks the menu up on every call instead of keeping a pointer, because menus are inserted
    // into and removed from the bar while the program runs. Null means that the menu is not there;
    // HasMenu reports that, and Insert and Delete then do nothing.
    wxMenu* MenuOf(modes::EModeMenu which) const
    {
        wxMenuBar* bar = m_frame.GetMenuBar();
        if (!bar)
            return nullptr;
        if (which == modes::RunMenu) {
            // Searched by title first, without regard to the ampersand. Only if that fails is the
            // fourth menu, index 3, taken, and only when the bar has more than three menus;
            // otherwise there is no Run menu.
            int index = bar->FindMenu("&Run");
            if (index == wxNOT_FOUND && bar->GetMenuCount() > 3)
                index = 3;
            return index == wxNOT_FOUND ? nullptr : bar->GetMenu(index);
        }
        int index = bar->FindMenu("&File");
        if (index == wxNOT_FOUND)
            index = 0;
        wxMenu* file = bar->GetMenuCount() ? bar->GetMenu(index) : nullptr;
        if (!file || !file->GetMenuItemCount())
            return nullptr;
        // Found by its place, not its text: the submenu must stay the first entry of the File
        // menu. With a plain command in that place GetSubMenu() gives null and the mode's entries
        // are not inserted.
        return file->FindItemByPosition(0)->GetSubMenu();
    }

    bool HasMenu(modes::EModeMenu menu) const override { return MenuOf(menu) != nullptr; }

    void Insert(modes::EModeMenu which, size_t position, const modes::SModeEntry& entry) override
    {
        // A position past the end is drawn back to the end, since the toolkit refuses an insertion
        // beyond the item count: position 9 in a menu of 4 entries becomes 4, which appends.
        if (wxMenu* menu = MenuOf(which))
            menu->Insert(std::min(position, menu->GetMenuItemCount()), WxId(entry.command),
                         wxString::FromUTF8(entry.text));
    }

    void Delete(modes::EModeMenu which, int command) override
    {
        wxMenu* menu = MenuOf(which);
        if (!menu)
            return;
        // Loops because a command may stand in the menu more than once. Destroy also frees the
        // item, so each round searches afresh; with the command absent the loop ends at once.
        while (wxMenuItem* item = menu->FindChildItem(WxId(command)))
            menu->Destroy(item);
    }

    void ShowLastProjectButton(bool show) override
    {
        // Refills the bar only when the state changes. While the Standard bar does not exist yet
        // the flag is still stored: FillToolBar then returns at once, and the later first fill
        // reads the flag.
        if (m_frame.m_bShowLastProject == show && m_frame.m_bars[StandardBar])
            return;
        m_frame.m_bShowLastProject = show;
        m_frame.FillToolBar(StandardBar);
    }

private:
    CMainFrame& m_frame;
};

// --- construction -----------------------------------------------------------------------

CMainFrame::CMainFrame(wxDocManager* manager)
    : CMainFrameBase(manager, nullptr, wxID_ANY, kTitle, wxDefaultPosition, wxSize(1024, 720)),
      m_pApp(COstrelvaApp::Get())
{
    // The frame opens maximised; a window manager restores a frame mapped
    // maximised to the least size it allows, which would be the menu bar
    // alone: the least size keeps the bars and a documents area.
    SetMinSize(wxSize(kMinFrameWidth, kMinFrameHeight));
    // A timing view's X cursor moves the trace views of its run.
    CTAView::SetTraceLinkSink([this](const BYTE linkId[16], double time, int itemCode) {
        // The link id names the run, so that only trace views belonging to the timing view's run
        // are asked to move.
        SyncTraceViewsToTime(time, itemCode, linkId);
    });
    // The pools keep this size for the whole run; a changed cache setting
    // takes effect at the next start.
    if (m_pApp)
        CreateItemPools(m_pApp->GetSettings().m_nCacheSizeAtStart);
    StartTempFolder();
    // Has to come before BuildBars, which reads these flags from the settings to decide which bars
    // show at the start.
    LoadBarFlags();
    // The two callbacks copy the application pointer and test it on each use, so without an
    // application the project files get an empty environment and the last custom project is not
    // remembered.
    m_ownProjectFiles = std::make_unique<projectconversion::CProjectFiles>(
        [app = m_pApp] { return app ? app->GetSettings().GetProjectEnvironment() : SProjectEnvironment{}; },
        [app = m_pApp](const CString& path) {
            if (app)
                app->GetSettings().m_strLastCustomProject = path;
        });
    m_ownQuestions = std::make_unique<projectconversion::CDialogQuestions>(this);
    // The opening code works through these two plain pointers, while the frame owns the objects
    // behind them. Whatever they are pointed at has to live as long as the pointers are used.
    m_projectFiles = m_ownProjectFiles.get();
    m_questions = m_ownQuestions.get();

    // The manager must know its window before it takes panes; the destructor's UnInit() undoes
    // this step.
    m_mgr.SetManagedWindow(this);
    m_mgr.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("Documents").CenterPane().PaneBorder(false));
    BuildMenus();
    BuildBars();

    // Made after BuildMenus and BuildBars, because the mode menus edit the menu bar and the
    // Standard bar that those two create.
    m_modeMenus = std::make_unique<CModeMenus>(*this);
    int fallbackMode = modes::Advanced;
    int& mode = m_pApp ? m_pApp->GetSettings().m_nOperatingMode : fallbackMode;
    // A stored mode outside the known range, from a damaged file say, becomes Advanced. As the
    // variable is a reference into the settings, the stored value is corrected as well.
    if (mode < modes::Advanced || mode > modes::Custom)
        mode = modes::Advanced;
    // The hooks are matched by position: whether a mode's projects are open, closing the projects,
    // showing the project bar, and rebuilding the menus for the new mode. CloseProjects answers
    // false when the user cancels.
    m_modes = std::make_unique<modes::COperatingModes>(
        mode, modes::COperatingModes::SHooks{
                  [this](modes::EMode m) { return ProjectsOpen(m); }, [this] { return CloseProjects(true); },
                  [this](bool show) { m_projectBar.Show(show); },
                  [this](modes::EMode to) {
                      modes::RebuildModeMenus(*m_modeMenus, to);
                      // The speed combo stays over its button.
                      m_mgr.Update();
                  }});
    // The mode's menus.
    modes::InitModeMenus(*m_modeMenus, m_modes->GetMode());
    // BuildBars left the project bar hidden; Custom mode is the one that starts with it shown.
    if (m_modes->GetMode() == modes::Custom)
        m_projectBar.Show(true);
    m_mgr.Update();

    BindCommands();
    if (m_pApp) {
        // The application and its run host call back into this frame through these functions, all
        // of which capture it. Each one set here needs its counterpart in the destructor.
        m_pApp->SetCloseProjectsHandler([this] { return CloseProjects() ? TRUE : FALSE; });
        // What a run shows and asks of the frame.
        m_pApp->GetRunHost().SetFrameServices([this](BOOL on) { ShowKeepAliveToolBar(on); },
                                              [this](BOOL on) { ShowHardwarePanel(on); },
                                              [this] { return IsDeviceInactive() ? FALSE : TRUE; },
                                              [this] { return UpdateDeviceMenu(); });
    }
    if (COstrelvaDocManager* docs = docManagerOf(manager)) {
        // Files opened through the document manager take the same route as File > Open. The final
        // 1 is the value that OnFileOpen passes for a dialog closed with OK.
        docs->SetOpenHandler([this](const wxString& path) {
            const wxFileName name(path);
            return OpenDocumentByExtension(utf8(path), utf8(name.GetExt()), 1);
        });
    }
}

CMainFrame::~CMainFrame()
{
    // The callbacks that capture the frame are withdrawn first, here and further down, since their
    // holders may outlive it and would otherwise call into a destroyed window.
    CTAView::SetTraceLinkSink(nullptr);
    m_bNormalScreen = FALSE;
    // Done while the settings can still be reached. The values go into the configuration object;
    // writing that object to its file is left to the shut-down of the application.
    SaveBarFlags();
    if (COstrelvaDocManager* docs = docManagerOf(GetDocumentManager()))
        docs->SetOpenHandler(nullptr);
    m_statusTimer.Stop();
    if (m_pApp) {
        m_pApp->SetCloseProjectsHandler(nullptr);
        m_pApp->GetRunHost().ClearFrameServices();
        m_pApp->GetUsbPortHost().SetStatusTimerCalls(nullptr, nullptr);
        m_pApp->GetAnalyzerHost().SetKeepAliveToolbarHider(nullptr);
        m_pApp->GetSettings().SetTempSessionDir("");
    }
    // The manager has hooked itself into the frame's event handling and must let go of it before
    // the window is destroyed; the toolkit demands this call.
    m_mgr.UnInit();
    ReleaseItemPools();
    ReleaseApplicationHelp();
}

void CMainFrame::StartTempFolder()
{
    if (!m_pApp)
        return;
    CUSBSetting& settings = m_pApp->GetSettings();
    const std::string root = settings.GetTempRootDir().str();
    // What ended runs left behind goes; running instances keep theirs.
    CTempSession::RemoveEndedSessions(root);
    // The settings learn of the folder only when the session could be opened. The destructor sets
    // the folder back to an empty text.
    if (m_tempSession.Open(root))
        settings.SetTempSessionDir(m_tempSession.Folder());
}

namespace {

// The bars whose visibility the settings keep, with their configuration
// keys; the trace views' bars come and go with the Report menu.
struct SBarFlag
{
    // BarCount marks a flag without a docked bar and is not a valid index into m_bars. The loops
    // that index m_bars test viewerBar first, which is false in that row; keep that order of tests
    // when a loop is changed.
    EBar bar;
    // A pointer to a member of the settings, which lets one loop read or write every flag as
    // settings.*f.flag.
    BOOL CUSBSetting::*flag;
    const char* key;
    bool viewerBar;
};
constexpr SBarFlag kBarFlags[] = {
    {StandardBar, &CUSBSetting::m_bShowStandardToolbar, "/Toolbars/Standard", false},
    {AttachDetachBar, &CUSBSetting::m_bShowAttachDetachToolbar, "/Toolbars/Attach-Detach", false},
    {SearchBar, &CUSBSetting::m_bShowSearchToolbar, "/Toolbars/Search", true},
    {ViewerViewBar, &CUSBSetting::m_bShowViewerViewToolbar, "/Toolbars/Viewer View", true},
    {FilteringBar, &CUSBSetting::m_bShowFilteringToolbar, "/Toolbars/Filtering", true},
    // (A floating bar of its own, not one of the docked bars.)
    {BarCount, &CUSBSetting::m_bShowKeepAliveToolbar, "/Toolbars/Exerciser Keep-Alive", false},
};

} // namespace

void CMainFrame::LoadBarFlags()
{
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!m_pApp || !config)
        return;
    CUSBSetting& settings = m_pApp->GetSettings();
    for (const SBarFlag& f : kBarFlags) {
        bool shown = false;
        // Read() answers false for a key that is not stored, and the flag then keeps the value the
        // settings already have. A first start thus takes the settings' defaults.
        if (config->Read(f.key, &shown))
            settings.*f.flag = shown ? TRUE : FALSE;
    }
}

void CMainFrame::SaveBarFlags()
{
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!m_pApp || !config)
        return;
    const CUSBSetting& settings = m_pApp->GetSettings();
    // Written to the file with the rest of the configuration at exit; a
    // flag that did not change leaves the file as it is.
    for (const SBarFlag& f : kBarFlags) {
        const bool shown = settings.*f.flag != FALSE;
        // Starts as the opposite of the present state and is replaced by the stored value if there
        // is one. A key that is missing is written in any case; one that already holds the same
        // value is not.
        bool stored = !shown;
        if (!config->Read(f.key, &stored) || stored != shown)
            config->Write(f.key, shown);
    }
}

// --- menus --------------------------------------------------------------------------------

void CMainFrame::BuildMenus()
{
    // A lambda cannot name itself, so it receives itself as the last argument. That lets the New
    // and Toolbars submenus be filled by the same rules as the menus that contain them.
    auto fill = [this](wxMenu* menu, const std::vector<int>& entries, auto& self) -> void {
        for (int entry : entries) {
            switch (entry) {
            case MenuSeparator:
                menu->AppendSeparator();
                break;
            case MenuRecentFiles:
                // The document manager lists the recent files here.
                if (wxDocManager* manager = GetDocumentManager()) {
                    // The first call makes the history keep this menu up to date from now on; the
                    // second adds the files it already holds, which the first does not do.
                    manager->FileHistoryUseMenu(menu);
                    manager->FileHistoryAddFilesToMenu(menu);
                }
                break;
            case MenuNew: {
                auto* sub = new wxMenu;
                self(sub, NewMenuEntries(), self);
                menu->AppendSubMenu(sub, "&New");
                break;
            }
            case MenuToolbars: {
                auto* sub = new wxMenu;
                self(sub, ToolbarsMenuEntries(), self);
                menu->AppendSubMenu(sub, "&Toolbars");
                break;
            }
            default:
                // Entries that are none of the markers above are command numbers. The kind must be
                // settled here, because the toolkit fixes it when the item is made: check, else
                // radio, else plain.
                append(menu, entry,
                       IsCheckItem(entry) ? wxITEM_CHECK : IsRadioItem(entry) ? wxITEM_RADIO : wxITEM_NORMAL);
                break;
            }
        }
    };
    auto* bar = new wxMenuBar;
    for (const SMenuSpec& spec : MainMenus()) {
        auto* menu = new wxMenu;
        fill(menu, spec.entries, fill);
        bar->Append(menu, spec.title);
    }
    // The AUI parent frame puts its Window menu before Help.
    auto* window = new wxMenu;
    // Next and Previous carry the toolkit's own ids, so that the parent frame carries them out
    // itself; the remaining entries are commands of the program with handlers bound in this class.
    for (int entry : WindowMenu().entries) {
        if (entry == MenuWindowNext || entry == MenuWindowPrevious)
            window->Append(entry == MenuWindowNext ? wxID_MDI_WINDOW_NEXT : wxID_MDI_WINDOW_PREV,
                           MenuEntryText(entry));
        else
            append(window, entry);
    }
    // Replaces the toolkit's default Window menu, and comes before SetMenuBar so that the new bar
    // receives this one. The frame owns the menu from here on.
    SetWindowMenu(window);
    SetMenuBar(bar);
    RemoveSpeedMenuItems();
}

void CMainFrame::RemoveSpeedMenuItems()
{
    wxMenuBar* bar = GetMenuBar();
    // Boards for which IsFixedSpeedBoard() is true are the ones given the speed combo, where the
    // user sets the speed, so they keep the two speed entries. The entries go only on the other
    // boards.
    if (!m_pApp || m_pApp->GetSettings().IsFixedSpeedBoard() || !bar)
        return;
    const int index = bar->FindMenu("&Configuration");
    wxMenu* menu = index == wxNOT_FOUND ? nullptr : bar->GetMenu(size_t(index));
    wxMenuItem* first = menu ? menu->FindChildItem(WxId(shellcmd::ID_FULL_LOW_SPEED)) : nullptr;
    if (!first)
        return;
    // The separator above the two entries goes with them.
    const size_t position = size_t(menu->GetMenuItems().IndexOf(first));
    // Looked at before the entries are destroyed, since the position is counted from the first of
    // them. An entry at position 0 has nothing above it, and a neighbour that is no separator
    // stays.
    if (position > 0 && menu->FindItemByPosition(position - 1)->IsSeparator())
        menu->Destroy(menu->FindItemByPosition(position - 1));
    for (int command : {shellcmd::ID_FULL_LOW_SPEED, shellcmd::ID_HIGH_SPEED})
        menu->Destroy(WxId(command));
}

void CMainFrame::UpdateModeMenus()
{
    // After the mode's entries are updated the Report menu is asked for again if a trace is open.
    // InsertReportMenu does nothing when the menu is already there, so repeated calls add no
    // second one.
    modes::UpdateModeMenus(*m_modeMenus, m_modes->GetMode());
    if (IsTraceOpen())
        InsertReportMenu();
}

void CMainFrame::InsertViewerMenu()
{
    // Opening a second trace stops here. Without this test each further trace would show the
    // viewer bars again according to the flags.
    if (m_bReportMenu)
        return;
    InsertReportMenu();
    // Without an application there are no flags to ask, and all viewer bars are shown.
    const CUSBSetting* settings = m_pApp ? &m_pApp->GetSettings() : nullptr;
    for (const SBarFlag& f : kBarFlags) {
        if (f.viewerBar && m_bars[f.bar])
            m_mgr.GetPane(m_bars[f.bar]).Show(!settings || settings->*f.flag);
    }
    m_mgr.Update();
    m_bReportMenu = TRUE;
}

void CMainFrame::RemoveViewerMenu()
{
    // Called as a trace view goes: its document still counts.
    if (CountTraces() > 1)
        return;
    if (wxMenuBar* bar = GetMenuBar()) {
        const int report = bar->FindMenu(projecttexts::kReportMenu);
        if (report != wxNOT_FOUND) {
            // Remove() only takes the menu off the bar and hands it to the caller, who has to
            // delete it.
            delete bar->Remove(report);
            bar->Refresh();
        }
    }
    // Only the panes are hidden; the flags in the settings stay as they are, so the next
    // InsertViewerMenu brings back the bars that the flags ask for.
    for (const SBarFlag& f : kBarFlags) {
        if (f.viewerBar && m_bars[f.bar])
            m_mgr.GetPane(m_bars[f.bar]).Show(false);
    }
    m_mgr.Update();
    m_bReportMenu = FALSE;
}

void CMainFrame::InsertReportMenu()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar || bar->FindMenu(projecttexts::kReportMenu) != wxNOT_FOUND)
        return;
    // Gives the place for the Report menu: with Configuration at index 4, Report is inserted at 4
    // and Configuration moves to 5. A bar without a Configuration menu gets no Report menu.
    const int configuration = bar->FindMenu("&Configuration");
    if (configuration == wxNOT_FOUND)
        return;
    auto* report = new wxMenu;
    for (int entry : ReportMenu().entries)
        append(report, entry);
    bar->Insert(configuration, report, ReportMenu().title);
    bar->Refresh();
}

// --- bars ---------------------------------------------------------------------------------

void CMainFrame::SetViewerBarButtonImage(UINT id, int image)
{
    SetBarButtonImage(ViewerViewBar, id, image);
}

void CMainFrame::SetFilteringBarButtonImage(UINT id, int image)
{
    SetBarButtonImage(FilteringBar, id, image);
}

int CMainFrame::GetBarButtonImage(EBar bar, UINT id) const
{
    // BarCount or a larger value has no entry in m_bars and leads to the answer -1, as do a bar
    // not built and a button that is not on the bar.
    wxAuiToolBar* tools = bar < BarCount ? m_bars[bar] : nullptr;
    wxAuiToolBarItem* tool = tools ? tools->FindTool(WxId(static_cast<int>(id))) : nullptr;
    // The tool's user data holds the image number plus one, because a new tool starts with 0. Thus
    // 0 reads as -1, no image set yet, and image 0, stored as 1, reads as 0. SetBarButtonImage
    // must keep to the same shift.
    return tool ? static_cast<int>(tool->GetUserData()) - 1 : -1;
}

void CMainFrame::SetBarButtonImage(EBar bar, UINT id, int image)
{
    wxAuiToolBar* tools = m_bars[bar];
    wxAuiToolBarItem* tool = tools ? tools->FindTool(WxId(static_cast<int>(id))) : nullptr;
    const SBarImage* picture = BarImage(bar, image);
    // The update handlers ask on every idle turn: only a change redraws.
    if (!tool || !picture || tool->GetUserData() == image + 1)
        return;
    // The tip is needed for the initials when the desktop has no picture. It is looked up by the
    // picture's command, which need not be the command of the button that shows it; with no match
    // it stays empty.
    const char* tip = "";
    for (const SToolButton& button : ToolBar(bar).buttons)
        if (button.command == picture->command)
            tip = button.tip;
    const wxBitmap first = toolBitmap(picture->command, tip);
    tools->SetToolBitmap(tool->GetId(), picture->otherState ? otherStateBitmap(first) : first);
    tool->SetUserData(image + 1);
    tools->Refresh(false);
}

// A read-only box of two lines (a single-line box shows a line break as a
// glyph and cuts the rest), wide enough for every line of the texts it may
// be given, measured in its own font.
static wxTextCtrl* makeReadOutLines(wxWindow* bar, const SToolButton& button)
{
    auto* box = new wxTextCtrl(bar, button.command, wxString(), wxDefaultPosition, wxSize(button.width, -1),
                               wxTE_READONLY | wxTE_MULTILINE | wxTE_NO_VSCROLL | wxTE_DONTWRAP);
    int width = button.width;
    // Measures each line by itself, since the box is as wide as its widest line and not as the
    // whole text. The zero character as the last argument of wxSplit turns escaping off, so that a
    // backslash in a text is kept.
    if (button.texts)
        for (const CString& text : button.texts())
            for (const wxString& line : wxSplit(wxString::FromUTF8(text.str()), '\n', '\0'))
                width = std::max(width, box->GetTextExtent(line).GetWidth());
    // Leaves room for four more characters in width and half a line plus 8 pixels in height for
    // the border. With characters 16 pixels high the box is 2 * 16 + 8 + 8 = 48 pixels high.
    const wxSize size(width + 4 * box->GetCharWidth(), 2 * box->GetCharHeight() + box->GetCharHeight() / 2 + 8);
    box->SetMinSize(size);
    box->SetSize(size);
    return box;
}

// Fills a bar from its description, both when it is built and when its buttons change, as with the
// last-project button. A bar that does not exist yet is passed over without an error.
void CMainFrame::FillToolBar(EBar which)
{
    wxAuiToolBar* bar = m_bars[which];
    if (!bar)
        return;
    // Clear() forgets the tools but leaves the child windows alive. That is why the read-out boxes
    // below are searched for with FindWindow first: a refill reuses the box with its text instead
    // of making a second one with the same id.
    bar->Clear();
    for (const SToolButton& button : ToolBar(which).buttons) {
        const wxString tip = wxString::FromUTF8(button.tip);
        switch (button.kind) {
        case EButton::ReadOut: {
            auto* box = dynamic_cast<wxControl*>(bar->FindWindow(button.command));
            if (!box)
                box = new wxTextCtrl(bar, button.command, wxString(), wxDefaultPosition, wxSize(button.width, -1),
                                     wxTE_READONLY);
            bar->AddControl(box);
            break;
        }
        case EButton::ReadOutLines: {
            auto* box = dynamic_cast<wxControl*>(bar->FindWindow(button.command));
            if (!box)
                box = makeReadOutLines(bar, button);
            bar->AddControl(box);
            break;
        }
        case EButton::Combo:
            // Only on boards whose speed the user chooses.
            if (m_speedCombo)
                bar->AddControl(m_speedCombo);
            break;
        case EButton::Separator:
            bar->AddSeparator();
            break;
        case EButton::Check:
            bar->AddTool(WxId(button.command), tip, toolBitmap(button.command, button.tip), tip, wxITEM_CHECK);
            break;
        case EButton::DropDown:
        case EButton::Normal:
            // "Last saved project" is a button of Custom mode only.
            if (button.command == shellcmd::ID_LAST_CUSTOM_PROJECT && !m_bShowLastProject)
                break;
            bar->AddTool(WxId(button.command), tip, toolBitmap(button.command, button.tip), tip);
            if (button.kind == EButton::DropDown)
                bar->SetToolDropDown(WxId(button.command), true);
            break;
        }
    }
    // Lays the tools out; needed after the last change to them and before GetBestSize(), which
    // would otherwise give the old size.
    bar->Realize();
    wxAuiPaneInfo& pane = m_mgr.GetPane(bar);
    // During the first fill the bar is not a pane yet, as BuildToolBar adds it only afterwards,
    // and the pane found is invalid. Only a refill has to tell the manager the new size.
    if (pane.IsOk()) {
        pane.BestSize(bar->GetBestSize());
        m_mgr.Update();
    }
}

wxAuiToolBar* CMainFrame::BuildToolBar(const SToolBarSpec& spec)
{
    auto* bar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER | wxAUI_TB_HORZ_LAYOUT);
    bar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CMainFrame::OnToolDropDown, this);
    bar->SetName(spec.caption);
    // Entered before the next two steps, because BuildSpeedCombo and FillToolBar both reach the
    // bar through m_bars.
    m_bars[spec.bar] = bar;
    // The combo has to exist before the bar is filled: FillToolBar adds it where the description
    // has a combo and leaves the place out when there is none.
    if (spec.bar == StandardBar && m_pApp && m_pApp->GetSettings().IsFixedSpeedBoard())
        BuildSpeedCombo();
    FillToolBar(spec.bar);
    // Toolbars dock at the top, right or bottom edge, never the left.
    m_mgr.AddPane(bar, wxAuiPaneInfo()
                           .Name(spec.caption)
                           .Caption(spec.caption)
                           .ToolbarPane()
                           .Top()
                           .LeftDockable(false)
                           .Row(spec.bar <= AttachDetachBar ? 0 : 1));
    return bar;
}

void CMainFrame::BuildBars()
{
    for (const SToolBarSpec& spec : ToolBars())
        BuildToolBar(spec);
    BuildStatusBar();

    m_projectBar.Create(this, m_mgr, 132, 139, 1020);
    AttachProjectSelectPane(*this, m_pApp);
    // Hidden until a command or Custom mode asks for it; the constructor shows it again when the
    // program starts in Custom mode.
    m_projectBar.Show(false);

    // Without an application the Standard bar counts as wanted and the attach-detach bar as not
    // wanted; with one, the settings decide both.
    const bool standard = !m_pApp || m_pApp->GetSettings().m_bShowStandardToolbar;
    const bool attach = m_pApp && m_pApp->GetSettings().m_bShowAttachDetachToolbar;
    for (const SToolBarSpec& spec : ToolBars())
        m_mgr.GetPane(m_bars[spec.bar]).Show(ShownAtStart(spec.bar, standard, attach));
}

void CMainFrame::BuildSpeedCombo()
{
    // Needs the application and the bar: BuildToolBar calls this only when m_pApp is set and after
    // it has entered the Standard bar in m_bars.
    wxAuiToolBar* bar = m_bars[StandardBar];
    m_speedCombo = new wxChoice(bar, WxId(shellcmd::ID_SPEED_COMBO), wxDefaultPosition, wxSize(kSpeedComboWidth, -1));
    m_speedCombo->SetFont(wxFont(wxFontInfo(wxSize(0, SpeedComboFontHeight(0.0))).Family(wxFONTFAMILY_SWISS).Bold()));
    FillSpeedCombo(m_pApp->GetSettings().GetAnalyzerSpeed());
    m_speedCombo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // The selection is an index into SpeedItems(), which holds because FillSpeedCombo appends
        // the items in that order. The item's data is the speed, not the index.
        const int selection = m_speedCombo->GetSelection();
        if (selection != wxNOT_FOUND)
            ChangeAnalyzerSpeed(SpeedItems()[size_t(selection)].data);
    });
}

void CMainFrame::FillSpeedCombo(int speed)
{
    if (!m_speedCombo)
        return;
    m_speedCombo->Clear();
    for (const SSpeedItem& item : SpeedItems())
        m_speedCombo->Append(item.text);
    // Setting the selection from code raises no choice event in the toolkit, so a refill does not
    // come back into ChangeAnalyzerSpeed.
    m_speedCombo->SetSelection(SpeedSelection(speed));
}

// Gathers how the board is connected right now. OnIdleUpdate calls it on idle turns to keep the
// port pane current, so it should stay cheap. Without an application the structure's defaults are
// returned.
mainframe::SConnection CMainFrame::GetConnection() const
{
    SConnection connection;
    if (m_pApp) {
        connection.simulation = m_pApp->GetAnalyzerHardware().IsSimulationMode();
        connection.portType = m_pApp->GetPortType();
        connection.address = m_pApp->GetDeviceIdText();
        connection.parallelPort = m_pApp->GetPortNumber();
    }
    return connection;
}

void CMainFrame::BuildStatusBar()
{
    m_statusBar = new CDropMenuStatusBar(kPaneDeviceButton);
    m_statusBar->Create(this, wxID_ANY);
    SetStatusBar(m_statusBar);
    // Without an application the layout of board type 3 is used, which includes the device button
    // and the state icon, as these appear from type 2 on.
    const int boardType = m_pApp ? m_pApp->GetSettings().m_nBoardType : 3;
    const SConnection connection = GetConnection();
    const std::vector<SStatusPane> panes = StatusPanes(boardType, connection);
    std::vector<int> ids, widths;
    for (const SStatusPane& pane : panes) {
        // Entered before the width is worked out, so ids.size() is one more than the index of the
        // present pane; the value 2 tested below means pane 1.
        ids.push_back(pane.id);
        // The desktop's font is wider than the one the widths were made
        // for: a pane that shows at all is at least as wide as its text.
        int width = pane.width;
        // A pane 50 pixels wide whose text measures 60 becomes 76, the text and 16 for the
        // margins. Widths of zero or less are left as they are, so a pane meant not to show stays
        // that way.
        if (width > 0)
            width = std::max(width, m_statusBar->GetTextExtent(platform::wx::ToWx(pane.text)).x + 16);
        if (width > 0 && pane.id == kPaneDeviceButton)
            width = std::max(width, m_statusBar->GetTextExtent(kDeviceButtonCaption).x + 40);
        // Pane 1 of an emulation board ends in the state icon.
        if (width > 0 && ids.size() == 2 && boardType >= 2)
            width += kDeviceStateIconRoom;
        widths.push_back(width);
    }
    m_statusBar->SetIndicators(ids, widths);
    for (size_t i = 0; i < panes.size(); ++i)
        m_statusBar->SetStatusText(platform::wx::ToWx(panes[i].text), static_cast<int>(i));
    // Pane 3 holds the port text, so StatusPanes must give at least four panes. OnIdleUpdate
    // compares against this copy and writes the pane only when the text has changed.
    m_lastPortText = panes[3].text;

    // The device button and its menu.
    CXDropMenuBtn* button = m_statusBar->GetButton();
    button->InitButtonCtrl(kDeviceButtonCaption, 0, 0, 0, 0, 0, 0);
    button->SetSize(std::max(70, m_statusBar->GetTextExtent(kDeviceButtonCaption).x + 30), 16);
    auto* menu = new wxMenu;
    menu->SetTitle(kDeviceMenuTitle);
    for (const SDeviceMenuItem& item : DeviceMenuItems()) {
        if (!item.command) {
            menu->AppendSeparator();
            continue;
        }
        wxMenuItem* entry = menu->Append(WxId(item.command), wxString::FromUTF8(item.text));
        if (item.simulationOnly)
            entry->Enable(connection.simulation);
    }
    // The menu goes over to the button, and the pointer kept here is what later changes to its
    // entries go through.
    m_deviceMenu = button->InitMenuCtrl(menu);
    // A click on the caption opens the menu as the arrow does: the caption
    // names the menu, there is nothing else for it to do.
    m_statusBar->Bind(wxEVT_MCCBN_SELCHANGE, [button](CDropMenuNotifyEvent& event) {
        const NMDROPMENU& record = event.GetRecord();
        if (record.hwndFrom != button || record.code != BN_CLICKED ||
            record.idFrom != static_cast<UINT_PTR>(button->GetId())) {
            // Notices of other controls or of other kinds are passed on, so that their own
            // handlers still receive them.
            event.Skip();
            return;
        }
        // The menu is opened only after the click has been dealt with. The button could be
        // destroyed in between, and the weak reference is then empty, so nothing is opened.
        wxWeakRef<CXDropMenuBtn> alive(button);
        button->CallAfter([alive] {
            if (alive)
                alive->DropDown(TRUE);
        });
    });
    // The button is hidden instead of left out, so that it and its menu exist for every board type
    // and code that uses them needs no special case.
    if (boardType < 2)
        button->Hide();
    m_statusBar->RepositionButton();
    if (boardType >= 2) {
        m_deviceStateIcon = new wxStaticBitmap(m_statusBar, wxID_ANY, wxBitmap(16, 16));
        // Skip() lets the status bar's own size handling run as well; without it the panes would
        // not be laid out anew. The icon is drawn again because a new size can move its pane.
        m_statusBar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            DrawDeviceStateIcon();
        });
        DrawDeviceStateIcon();
    }

    // Lies directly to the right of the progress bar, which takes up the pixels from 1 to 200; the
    // text starts at 201. Both are children of the status bar and lie over its panes.
    m_statusText = new wxStaticText(m_statusBar, 1002, wxString(), wxPoint(201, 1), wxSize(400, 17),
                                    wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_progress = new CMorvenalProgressCtrl(m_statusBar, 1001, wxPoint(1, 1), wxSize(200, 16));
    m_progress->m_pText = m_statusText;
    m_progress->SetMinMax(0, 20);
    m_progress->Show(false);
    SetStatusText("Ready");
}

void CMainFrame::OnToolDropDown(wxAuiToolBarEvent& event)
{
    auto* bar = dynamic_cast<wxAuiToolBar*>(event.GetEventObject());
    // The headers button has a menu of its own, made for the active trace, so it is dealt with
    // before the fixed lists of DropDownMenu().
    if (shellcmd::CommandOf(event.GetId()) == kHeadersButton && event.IsDropDownClicked()) {
        ShowHeaderMenu(ActiveTracePane());
        return;
    }
    const std::vector<int>& items = DropDownMenu(shellcmd::CommandOf(event.GetId()));
    // A click on the button beside its arrow also arrives here. Skipping the event lets the
    // toolbar go on and send the button's normal command; a handled event would suppress it.
    if (!bar || !event.IsDropDownClicked() || items.empty()) {
        event.Skip();
        return;
    }
    // The button's menu just below its arrow; the button stays down while
    // the menu is open.
    wxMenu menu;
    for (int command : items)
        append(&menu, command);
    const wxRect rect = bar->GetToolRect(event.GetId());
    bar->SetToolSticky(event.GetId(), true);
    // Returns only when the menu is closed, so the menu may be a local variable and the button is
    // released at the right moment by the next line.
    bar->PopupMenu(&menu, rect.GetBottomLeft() + wxPoint(0, 1));
    bar->SetToolSticky(event.GetId(), false);
}

namespace {

mainframe::EBar frameBarOfCurve(int bar)
{
    // Any value other than VBusDroop counts as the inrush bar, so a third kind of curve would need
    // a case of its own here.
    return bar == curvebar::VBusDroop ? mainframe::VBusDroopBar : mainframe::InrushBar;
}

} // namespace

void CMainFrame::ShowCurveBar(int bar, bool show)
{
    ShowBar(frameBarOfCurve(bar), show);
}

wxAuiToolBar* CMainFrame::GetCurveBar(int bar)
{
    return GetBar(frameBarOfCurve(bar));
}

void CMainFrame::ShowBar(EBar bar, bool show)
{
    if (!m_bars[bar])
        return;
    m_mgr.GetPane(m_bars[bar]).Show(show);
    // In the place the docking order gives it (a bar shown by a window, as
    // the curve window's, kept its first place otherwise, past the frame's
    // edge on a smaller frame).
    ArrangeToolBars();
}

bool CMainFrame::IsBarShown(EBar bar) const
{
    // The cast is needed only because the manager's GetPane is not const; nothing is changed. A
    // bar that was not built counts as hidden.
    return m_bars[bar] && const_cast<wxAuiManager&>(m_mgr).GetPane(m_bars[bar]).IsShown();
}

// --- commands ---------------------------------------------------------------------------

void CMainFrame::OnCommandRange(int command, std::function<void()> handler)
{
    // Binds a single command. In wxWidgets wxEVT_TOOL is another name for wxEVT_MENU, so two
    // bindings exist for the same event. The handler still runs once, because it does not call
    // Skip() and the search ends at the first match; adding a Skip() would make a toggle run
    // twice.
    Bind(wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, WxId(command));
    Bind(wxEVT_TOOL, [handler](wxCommandEvent&) { handler(); }, WxId(command));
}

void CMainFrame::BindCommands()
{
    using namespace shellcmd;
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdleUpdate, this);
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &CMainFrame::OnDisplaySetting, this, WxId(ID_DISPLAY_SETTING));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CCompareFilesDlg(this).ShowModal(); }, WxId(shellcmd::ID_COMPARE_FILES));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowFileConversionDialog(this, m_pApp); }, WxId(shellcmd::ID_FILE_CONVERSION));
    // Context help of the main window: the default topic.
    auto help = [this] { GetApplicationHelp().MorvenalHtmlHelpContext(this, 0, HH_HELP_CONTEXT); };
    for (int command : {ID_HELP_FINDER, ID_CONTEXT_HELP, ID_DEFAULT_HELP})
        OnCommandRange(command, help);

    OnCommandRange(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommandRange(ID_FILE_SAVE, [this] {
        wxDocument* doc = DocumentInFront();
        // A document that has no file of its own yet (the framework names
        // new ones "unnamed1") is asked a name for.
        const wxString file = doc ? doc->GetFilename() : wxString();
        // An absolute name is saved in place. The empty path is the same request that Save As
        // makes.
        SaveDocument(wxFileName(file).IsAbsolute() ? utf8(file) : std::string());
    });
    OnCommandRange(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    // The script generator writes its script itself, and a chart stores
    // nothing: the framework's saves are not offered while their window is
    // the active one.
    for (int command : {ID_FILE_SAVE, ID_FILE_SAVE_AS})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
            // Greys the entry only for these two document classes. For others Skip() leaves the
            // decision to the framework's own handler, which knows whether there is something to
            // save.
            wxDocument* doc = DocumentInFront();
            if (dynamic_cast<CWeftworkDoc*>(doc) || dynamic_cast<CChartDoc*>(doc))
                e.Enable(false);
            else
                e.Skip();
        }, WxId(command));
    OnCommandRange(ID_VIEW_SAMPLE_FILE, [this] { OnViewFile("Sample File (*.smp)|*.smp|", ostrelva::TemplateTrace); });
    OnCommandRange(ID_VIEW_TIMING_FILE,
                   [this] { OnViewFile("Timing Analyzer File (*.tas)|*.tas|", ostrelva::TemplateTimingAnalyzer); });
    OnCommandRange(ID_VIEW_INRUSH_FILE,
                   [this] { OnViewFile("Inrush Current File (*.irc)|*.irc|", ostrelva::TemplateCurve); });
    OnCommandRange(ID_VIEW_PLAY_FILE, [this] {
        OpenPlayerPanel(this, GetDocumentManager(), [this]() -> wxDocument* {
            auto* docs = docManagerOf(GetDocumentManager());
            return docs ? docs->OpenWithTemplate(ostrelva::TemplateChart, wxString(), wxDOC_NEW) : nullptr;
        });
    });
    OnCommandRange(ID_FILE_NEW_DATABLOCKS, [this] {
        if (auto* docs = docManagerOf(GetDocumentManager()))
            docs->OpenWithTemplate(ostrelva::TemplateDataBlocks, wxString(), wxDOC_NEW);
    });
    OnCommandRange(ID_DEFAULT_DATA_BLOCKS, [this] {
        if (!m_pApp)
            return;
        // Without the default file yet the editor starts empty on its path,
        // so that its first save makes the file.
        const std::string path = m_pApp->GetSettings().GetDataBlocksFilePath().str();
        if (platform::FileExists(path)) {
            OpenWithTemplate(ostrelva::TemplateDataBlocks, path);
        } else if (auto* docs = docManagerOf(GetDocumentManager())) {
            if (auto* doc = dynamic_cast<CDBsDoc*>(
                    docs->OpenWithTemplate(ostrelva::TemplateDataBlocks, wxString(), wxDOC_NEW)))
                doc->SetPathName(CString(path));
        }
    });
    OnCommandRange(ID_OPEN_USER_DATA, [this] {
        if (m_pApp)
            ShowWithDesktop(m_pApp->GetUserDataDir().str());
    });
    OnCommandRange(ID_VIEW_MAIN_TOOLBAR, [this] {
        // Switches from what is really on the screen and not from the stored flag. The flag is
        // then brought into line, as it is the flag that SaveBarFlags stores.
        const bool show = !IsBarShown(StandardBar);
        ShowBar(StandardBar, show);
        if (m_pApp)
            m_pApp->GetSettings().m_bShowStandardToolbar = show ? TRUE : FALSE;
    });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(IsBarShown(StandardBar)); },
         WxId(ID_VIEW_MAIN_TOOLBAR));

    // Modes.
    OnCommandRange(ID_EASY_MODE, [this] { m_modes->SwitchTo(modes::Easy); });
    OnCommandRange(ID_ADVANCE_MODE, [this] { m_modes->SwitchTo(modes::Advanced); });
    OnCommandRange(ID_CUSTOM_MODE, [this] { m_modes->SwitchTo(modes::Custom); });
    OnCommandRange(ID_EASY_TO_CUSTOM, [this] { m_modes->SwitchEasyToCustom(); });
    OnCommandRange(ID_CUSTOM_TO_ADVANCED, [this] { m_modes->SwitchCustomToAdvanced(); });
    OnCommandRange(ID_ADVANCED_TO_EASY, [this] { m_modes->SwitchAdvancedToEasy(); });

    // Projects.
    auto last = [this](int which) -> CString {
        // The stored paths are read when a command runs, not when it is bound, so a project saved
        // meanwhile is the one reopened. Easy performance has no case of its own and is served by
        // the default.
        if (!m_pApp)
            return CString();
        CUSBSetting& s = m_pApp->GetSettings();
        switch (which) {
        case ostrelva::TemplateAdvancedCapture:
            return s.m_strLastAdvancedCapture;
        case ostrelva::TemplateEasyCapture:
            return s.m_strLastEasyCapture;
        case ostrelva::TemplateAdvancedPerformance:
            return s.m_strLastAdvancedPerformance;
        default:
            return s.m_strLastEasyPerformance;
        }
    };
    OnCommandRange(ID_RUN_ADVANCED_CAPTURE, [this, last] {
        OnReopenLastProject(modes::Advanced, ostrelva::TemplateAdvancedCapture, last(ostrelva::TemplateAdvancedCapture));
    });
    OnCommandRange(ID_RUN_EASY_CAPTURE, [this, last] {
        OnReopenLastProject(modes::Easy, ostrelva::TemplateEasyCapture, last(ostrelva::TemplateEasyCapture));
    });
    OnCommandRange(ID_RUN_ADVANCED_PERFORMANCE, [this, last] {
        OnReopenLastProject(modes::Advanced, ostrelva::TemplateAdvancedPerformance,
                            last(ostrelva::TemplateAdvancedPerformance));
    });
    OnCommandRange(ID_RUN_EASY_PERFORMANCE, [this, last] {
        OnReopenLastProject(modes::Easy, ostrelva::TemplateEasyPerformance, last(ostrelva::TemplateEasyPerformance));
    });
    OnCommandRange(ID_LAST_CUSTOM_PROJECT, [this] { OnReopenLastCustomProject(); });
    OnCommandRange(ID_NEW_PROJECT, [this] { m_projectBar.Show(true); });
    OnCommandRange(ID_SHOW_PROJECT_BAR, [this] { m_projectBar.Show(true); });
    const std::pair<int, int> newProjects[] = {
        {ID_NEW_EASY_CAPTURE, ostrelva::TemplateEasyCapture},
        {ID_NEW_EASY_PERFORMANCE, ostrelva::TemplateEasyPerformance},
        {ID_NEW_ADVANCED_CAPTURE, ostrelva::TemplateAdvancedCapture},
        {ID_NEW_ADVANCED_PERFORMANCE, ostrelva::TemplateAdvancedPerformance},
    };
    for (const auto& [command, templateIndex] : newProjects) {
        const int index = templateIndex;
        OnCommandRange(command, [this, index] {
            if (auto* docs = docManagerOf(GetDocumentManager()))
                docs->OpenWithTemplate(index, wxString(), wxDOC_NEW);
        });
    }
    OnCommandRange(ID_RUN_DEFAULT_PROJECT, [this] { OnRunDefaultProject(); });
    OnCommandRange(ID_VBUS_MEASUREMENT, [this] { OpenMeter(meter::EKind::VBus); });
    OnCommandRange(ID_OPERATING_CURRENT, [this] { OpenMeter(meter::EKind::OperatingCurrent); });
    OnCommandRange(ID_SUSPEND_CURRENT, [this] { OpenMeter(meter::EKind::SuspendCurrent); });
    OnCommandRange(ID_UNCONFIGURED_CURRENT, [this] { OpenMeter(meter::EKind::UnconfiguredCurrent); });
    OnCommandRange(ID_VBUS_DROOP_MEASUREMENT, [this] { RunCurveCapture(ECurveKind::VBusDroop); });
    OnCommandRange(ID_INRUSH_CURRENT, [this] { RunCurveCapture(ECurveKind::Inrush); });
    // A new script in the script generator.
    OnCommandRange(ID_NEW_SCRIPT, [this] {
        auto* docs = docManagerOf(GetDocumentManager());
        if (!docs)
            return;
        if (auto* doc = dynamic_cast<CWeftworkDoc*>(
                docs->OpenWithTemplate(ostrelva::TemplateScriptGenerator, wxString(), wxDOC_NEW));
            doc && m_pApp) {
            // The examples folder when it takes new files (an installed
            // program's does not), else the user's data folder.
            std::string folder = m_pApp->GetSettings().GetUddScriptsDir().str();
            // Making a file in a folder takes both the right to write and the right to enter it,
            // hence the two flags. A folder that does not exist fails the test too and leads to
            // the user's data folder.
            if (::access(folder.c_str(), W_OK | X_OK) != 0)
                folder = m_pApp->GetUserDataDir().str();
            doc->SetFilePathName(folder);
            const CString temp = m_pApp->GetTempDir();
            if (!temp.IsEmpty())
                doc->SetTempDirPath(temp.str());
        }
    });

    OnCommandRange(ID_MNEMONICS, [this] { OpenMnemonics(); });
    OnCommandRange(ID_PROTOCOL_ERRORS, [this] { OpenProtocolErrorMask(); });

    // Commands that start work wait while a long operation runs.
    for (int command : {ID_INRUSH_CURRENT, ID_UNCONFIGURED_CURRENT, ID_SUSPEND_CURRENT, ID_OPERATING_CURRENT,
                        ID_VBUS_MEASUREMENT, ID_VBUS_DROOP_MEASUREMENT,
                        ID_RUN_ADVANCED_PERFORMANCE, ID_RUN_EASY_PERFORMANCE, ID_RUN_ADVANCED_CAPTURE,
                        ID_RUN_EASY_CAPTURE, ID_FILE_OPEN, ID_RUN_DEFAULT_PROJECT, ID_LAST_CUSTOM_PROJECT}) {
        // This only greys the entry. A handler that must not run while the program is busy has to
        // test for itself as well, as OnRunDefaultProject does. Without an application nothing
        // counts as busy.
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!m_pApp || m_pApp->GetBusyCount() == 0); },
             WxId(command));
    }

    // Viewer Config: the Cell Insert dialog over the viewer's display
    // settings, saved after OK.
    OnCommandRange(ID_VIEWER_CONFIG, [this] {
        if (COstrelvaApp* app = COstrelvaApp::Get()) {
            CUSBSetting& settings = app->GetSettings();
            if (viewer::RunCellInsertDialog(this, settings.GetDisplaySettings()))
                saveDisplaySettings(settings);
        }
    });

    // Stop: the running operation polls the lock.
    OnCommandRange(ID_STOP, [this] {
        if (m_pApp)
            m_pApp->LockOperation();
    });
    // The reverse of the commands above: Stop can be chosen only while at least one operation
    // runs. Nested busy scopes raise the count, so it stays available until the outermost one
    // ends.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_pApp && m_pApp->GetBusyCount() > 0); },
         WxId(ID_STOP));
    OnCommandRange(ID_WINDOW_CLOSE_ALL, [this] { OnCloseAll(); });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(GetActiveChild() != nullptr); },
         WxId(ID_WINDOW_CLOSE_ALL));
    OnCommandRange(shellcmd::ID_CACHE_MEMORY, [this] { OnCacheMemory(); });

    // The Standard bar's drop-down menus.
    OnCommandRange(ID_ANALYZER_PROJECT, [this] {
        if (CProjectSelectPane* pane = ProjectSelectPaneOf(*this))
            pane->CreateProject();
    });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        CProjectSelectPane* pane = ProjectSelectPaneOf(*this);
        e.Enable(pane && pane->CanCreateProject());
    },
         WxId(ID_ANALYZER_PROJECT));
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) { e.Enable(m_pApp && m_pApp->GetSettings().m_nBoardType >= 2); },
         WxId(ID_OTG_PROJECT));
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) { e.Enable(m_pApp && m_pApp->GetSettings().m_nBoardType >= 2); },
         WxId(ID_OTG_DUAL_ROLE_PROJECT));
    // A custom project can be made the default project.
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             wxDocument* doc = GetDocumentManager() ? GetDocumentManager()->GetCurrentDocument() : nullptr;
             auto* docs = docManagerOf(GetDocumentManager());
             e.Enable(doc && docs && doc->GetDocumentTemplate() == docs->GetTemplate(ostrelva::TemplateCustomProject));
         },
         WxId(ID_SET_DEFAULT_PROJECT));
    OnCommandRange(ID_SET_DEFAULT_PROJECT, [this] { OnSetAsDefaultProject(); });
    OnCommandRange(ID_CHECK_UPDATES, [] { tell(kNoUpdateCheck); });

    // The Report menu's entries act on the trace in front: greyed while no
    // trace view is (TryBefore keeps them from any other window).
    for (int command : ReportCommands())
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, WxId(command));
    BindFrameTools();
    BindHardwareWindows();
    BindRelays();
    BindEmulation();
}

// --- the default project ----------------------------------------------------------------

void CMainFrame::OnSetAsDefaultProject()
{
    wxDocument* doc = GetDocumentManager() ? GetDocumentManager()->GetCurrentDocument() : nullptr;
    auto* docs = docManagerOf(GetDocumentManager());
    // Repeats the test of the update handler, because a command can arrive without the entry
    // having been updated for the present document.
    if (!m_pApp || !doc || !docs || doc->GetDocumentTemplate() != docs->GetTemplate(ostrelva::TemplateCustomProject))
        return;
    const CUSBSetting& settings = m_pApp->GetSettings();
    // The name is made from the board type and the analyzer speed of this moment, so the same
    // command can write a different file after the speed was changed.
    const std::string path = std::string(settings.GetEasyRunDir().str()) +
                             framerules::DefaultProjectFileName(settings.m_nBoardType, settings.GetAnalyzerSpeed());
    const CString question = framerules::DefaultProjectQuestion(utf8(doc->GetFilename()));
    if (platform::ShowMessageBox(question.c_str(), "Notify", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    std::string error;
    // The document is written to the path that the callback receives, not to the target itself.
    // Success needs the stream to open, the document to write itself and the flush to work; a full
    // disk may show only at the flush, when buffered data is written out.
    const bool written = framerules::WriteReplacing(path, [doc](const std::string& part) {
        std::ofstream stream(part, std::ios::binary | std::ios::trunc);
        return stream && doc->SaveObject(stream) && stream.flush();
    }, error);
    if (!written)
        tell("The default project could not be written to\n\n" + wxString::FromUTF8(path) + "\n\n" +
                 wxString::FromUTF8(error),
             MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::OnRunDefaultProject()
{
    // The menu entry is disabled while the program is busy; a command that
    // arrives all the same must not close a project whose capture runs.
    if (!m_pApp || m_pApp->GetBusyCount() != 0)
        return;
    // Made on first use and kept for later runs. CloseProjects drops it after the projects are
    // closed, and the next run then makes a new one.
    if (!m_quickRun)
        m_quickRun = std::make_unique<CQuickRunOfFrame>(*this, *m_pApp);
    m_quickRun->RunDefaultProject();
}

void CMainFrame::OnFileSaveAs()
{
    // The file chooser runs a loop of its own, in which a second Save As
    // could arrive.
    if (m_nSavingAs != 0)
        return;
    // Holds the mark for the length of this call. It has to be back at 0 afterwards, or each later
    // Save As would be ignored by the test above.
    CFlagGuard guard(&m_nSavingAs, 1);
    SaveDocument(std::string());
}

// --- opening ----------------------------------------------------------------------------

class CMainFrame::COpeners : public openbykind::IOpeners
{
public:
    explicit COpeners(CMainFrame& frame) : m_frame(frame) {}
    // The document opened last through OpenWithTemplate or OpenEmulation, null when that failed.
    // SetScriptTempFolder and AfterSampleOpened act on it, so they make sense only after an
    // opening. The document manager owns the document.
    wxDocument* opened = nullptr;

    bool OpenWithTemplate(int templateIndex, const std::string& path) override
    {
        opened = m_frame.OpenWithTemplate(templateIndex, path);
        return opened != nullptr;
    }
    std::optional<std::string> ConvertProject(openbykind::EOldProject kind, const std::string& path) override
    {
        projectconversion::IProjectFiles* files = m_frame.m_projectFiles;
        if (!files || !m_frame.m_questions)
            return std::nullopt;
        // The old project is read before the Updating Old Project question:
        // a file that does not read is refused, told once, and nothing is
        // asked or written.
        bool read = false;
        // The flag carries the result of the reading out of the callback, which also returns it so
        // that ReadOrRefuse can tell the user. Only a project that was read goes on to the
        // conversion.
        COstrelvaDocManager::ReadOrRefuse(templateOf(kind), wxString::FromUTF8(path), [&] {
            read = files->Load(kind, path) != nullptr;
            return read;
        });
        if (!read)
            return std::nullopt;
        projectconversion::SConversionContext context;
        // Takes the answer of IsFixedSpeedBoard() as it is: the boards it names are those with the
        // speed combo.
        context.userChosenSpeed = m_frame.m_pApp && m_frame.m_pApp->GetSettings().IsFixedSpeedBoard();
        context.tempFolder = m_frame.m_pApp ? m_frame.m_pApp->GetSettings().GetTempDir().str() : std::string();
        return projectconversion::ConvertProject(kind, path, context, *files, *m_frame.m_questions);
    }
    bool OpenCustomProject(const std::string& path) override { return m_frame.OpenCustomProject(path); }
    bool Launch(const std::vector<std::string>& argv) override { return m_frame.Launch(argv); }
    bool LaunchDefault(const std::string& path) override
    {
        // The empty first argument stands for no configured editor, as TextEditor() also returns
        // an empty text when none is set.
        if (m_frame.Launch(openbykind::TextViewerCommand("", path)))
            return true;
        tell("No program could be started to show the file.\n\n" + wxString::FromUTF8(path),
             MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    std::string TextEditor() const override
    {
        wxConfigBase* config = wxConfigBase::Get(false);
        // A missing configuration and a missing key give the same empty text, so the caller has
        // one case to deal with.
        return config ? utf8(config->Read(openbykind::kTextEditorKey, wxString())) : std::string();
    }
    // The opened script's temporary copies go to the program's temp folder.
    void SetScriptTempFolder() override
    {
        auto* script = dynamic_cast<CWeftworkDoc*>(opened);
        if (script && m_frame.m_pApp) {
            const CString temp = m_frame.m_pApp->GetTempDir();
            if (!temp.IsEmpty())
                script->SetTempDirPath(temp.str());
        }
    }
    void AfterSampleOpened() override { m_frame.AfterSampleOpened(opened); }
    void ReportUnknown(const std::string&) override
    {
        platform::ShowMessageBox(openbykind::kUnknownFileType, "Error", MB_OK | MB_ICONSTOP);
    }
    bool OpenEmulation(const std::string& path) override
    {
        opened = m_frame.OpenEmulationFile(wxString::FromUTF8(path));
        return opened != nullptr;
    }

private:
    static size_t templateOf(openbykind::EOldProject kind)
    {
        // The advanced performance kind leaves the switch and is served by the return below, which
        // also gives the function a result for values outside the list.
        switch (kind) {
        case openbykind::EOldProject::EasyCapture:
            return ostrelva::TemplateEasyCapture;
        case openbykind::EOldProject::AdvancedCapture:
            return ostrelva::TemplateAdvancedCapture;
        case openbykind::EOldProject::EasyPerformance:
            return ostrelva::TemplateEasyPerformance;
        case openbykind::EOldProject::AdvancedPerformance:
            break;
        }
        return ostrelva::TemplateAdvancedPerformance;
    }

    CMainFrame& m_frame;
};

void CMainFrame::NotifyDataBlocksChanged()
{
    wxDocManager* manager = GetDocumentManager();
    if (!manager)
        return;
    for (wxDocument* doc : manager->GetDocumentsVector()) {
        for (wxView* view : doc->GetViewsVector()) {
            wxWindow* panel = nullptr;
            // The panels have separate command numbers: the easy and advanced capture forms share
            // one, the custom project form has its own. Views of other classes leave the panel
            // null and are passed over.
            int command = 0;
            if (auto* easy = dynamic_cast<CAnalCapFormView*>(view)) {
                panel = easy->GetPanel();
                command = ID_ANALCAP_RELOAD_DATA_BLOCKS;
            } else if (auto* advanced = dynamic_cast<CAnalAdvCapFormView*>(view)) {
                panel = advanced->GetPanel();
                command = ID_ANALCAP_RELOAD_DATA_BLOCKS;
            } else if (auto* custom = dynamic_cast<CCustomPrjFormView*>(view)) {
                panel = custom->GetPanel();
                command = CCustomPrjFormPanel::ID_RELOAD_DATA_BLOCKS;
            }
            // Queued and not sent, so that a panel reloads only when the event loop gets to it,
            // after the caller has finished. wxQueueEvent takes ownership of the event, which
            // therefore must not be deleted here.
            if (panel)
                wxQueueEvent(panel, new wxCommandEvent(wxEVT_MENU, command));
        }
    }
}

wxDocument* CMainFrame::OpenWithTemplate(int templateIndex, const std::string& path)
{
    COstrelvaDocManager* docs = docManagerOf(GetDocumentManager());
    if (!docs)
        return nullptr;
    return docs->OpenWithTemplate(static_cast<size_t>(templateIndex), wxString::FromUTF8(path), wxDOC_SILENT);
}

bool CMainFrame::OpenCustomProject(const std::string& path)
{
    return OpenProjectAtItsSpeed(ostrelva::TemplateCustomProject, path);
}

// Opens a project after its analyzer speed has been settled, on boards where that matters. The
// order is read, ask, open: a file that cannot be read or a speed that is not accepted leaves the
// open windows untouched.
bool CMainFrame::OpenProjectAtItsSpeed(int templateIndex, const std::string& path)
{
    // Boards that choose their speed open any project as it is.
    if (!m_pApp || !m_pApp->GetSettings().IsFixedSpeedBoard() || !m_projectFiles)
        return OpenWithTemplate(templateIndex, path) != nullptr;
    // The project is read before its speed is asked about: a file that
    // does not read is refused without a question.
    COstrelvaDocManager* docs = docManagerOf(GetDocumentManager());
    if (!docs || !docs->CheckFileReads(static_cast<size_t>(templateIndex), wxString::FromUTF8(path)))
        return false;
    const std::optional<int> speed = m_projectFiles->ReadAnalyzerSpeed(templateIndex, path);
    if (!speed)
        return false;
    // Only the answer 1 goes on to open the project; any other leaves it closed, and the caller
    // gets false.
    if (m_pApp->CheckProjectSpeed(*speed) != 1)
        return false;
    OpenWithTemplate(templateIndex, path);
    // The combo is set from the settings again, since the speed they hold after the check need not
    // be the one it showed before.
    FillSpeedCombo(m_pApp->GetSettings().GetAnalyzerSpeed());
    return true;
}

bool CMainFrame::Launch(const std::vector<std::string>& argv, std::string* whyNot)
{
    // A launcher that has been set takes the place of the real start altogether: none of the
    // checks below run, and whyNot is left untouched.
    if (m_launcher)
        return m_launcher(argv);
    // Gives every refusal the same form: the reason goes to the caller if it asked for one, and
    // the answer is false.
    auto refuse = [whyNot](const std::string& why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    if (argv.empty())
        return refuse("no program is named");
    // A program that is not there is told as such, not as one that ended
    // with an error: the started process could only say it with its exit
    // status. A name is looked up in the absolute folders of PATH only,
    // here and when it is started, never in the current folder.
    const char* pathVariable = std::getenv("PATH");
    // An unset PATH is passed as an empty text, because getenv then gives null, from which no
    // string may be made.
    const std::string why = framerules::ProgramStartProblem(argv.front(), pathVariable ? pathVariable : "");
    if (!why.empty())
        return refuse(why);
    // An argument array: no shell sees the path; a program that ends with
    // an error is told to the user.
    if (!platform::wx::LaunchWatched(argv))
        return refuse("the system could not start a new process");
    return true;
}

void CMainFrame::ShowWithDesktop(const std::string& path)
{
    if (!Launch({"xdg-open", path}))
        tell("No program could be started to show the folder.\n\n" + wxString::FromUTF8(path),
             MB_OK | MB_ICONEXCLAMATION);
}

// The common route of File > Open and of the document manager's open handler. A result of 1 stands
// for a file that was chosen, 0 for a cancelled dialog. The return value is the document recorded
// in the openers, so null also covers a file that led to no document of its own.
wxDocument* CMainFrame::OpenDocumentByExtension(const std::string& path, const std::string& extension, int result)
{
    // Loading is a long operation: the application is busy meanwhile.
    CBusyScope busy(m_pApp);
    COpeners openers(*this);
    openbykind::OpenDocumentByExtension(path, extension, result, openers);
    return openers.opened;
}

// For callers that already know the file is a trace, whatever its extension. It must end in the
// same AfterSampleOpened step as the general route, or the menus and the filter notice would be
// missing.
wxDocument* CMainFrame::OpenSampleFile(const wxString& path)
{
    CBusyScope busy(m_pApp);
    wxDocument* doc = OpenWithTemplate(ostrelva::TemplateTrace, utf8(path));
    if (doc)
        AfterSampleOpened(doc);
    return doc;
}

void CMainFrame::AfterSampleOpened(wxDocument* doc)
{
    // The menus come first because the notice may open a modal dialog, and they would stay out of
    // date until it closes.
    UpdateModeMenus();
    ShowFilterAlertNote(doc);
}

void CMainFrame::ShowFilterAlertNote(wxDocument* doc)
{
    // A trace shown filtered says so, and the notice goes by itself.
    auto* trace = dynamic_cast<CTransfersDoc*>(doc);
    if (!trace || !m_pApp || !m_pApp->m_bShowFilterAlert)
        return;
    // View > Show Filtering Message turns it off too.
    for (const framerules::SMessageSwitch& sw : framerules::MessageSwitches())
        if (sw.command == framerules::kShowFilteringMessage && !IsMessageSwitchChecked(sw))
            return;
    // Two conditions: filtering is switched on in the display settings, and the filter has an
    // effect on this trace. A filter that hides nothing raises no notice.
    if (m_pApp->GetSettings().GetDisplaySettings().m_nViewerFiltering &&
        viewersearch::engineview::IsFilterEffective(trace->GetEngine()))
        ShowFilterAlert();
}

void CMainFrame::OnFileOpen()
{
    CMorvenalFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, openbykind::OpenFilter().c_str(), this);
    const INT_PTR result = dialog.DoModal();
    const std::string path = dialog.GetPathName().str();
    // A cancelled dialog is not ended here but passed on as 0 together with its path, so the
    // opening routine decides what happens then.
    OpenDocumentByExtension(path, platform::PathExtension(path), result == IDOK ? 1 : 0);
}

void CMainFrame::OnViewFile(const char* filter, int templateIndex)
{
    CMorvenalFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, filter, this);
    if (dialog.DoModal() != IDOK)
        return;
    // Traces take their own route because opening one also updates the mode menus and may show the
    // filter notice; timing and current files need neither.
    if (templateIndex == ostrelva::TemplateTrace)
        OpenSampleFile(platform::wx::ToWx(dialog.GetPathName()));
    else
        OpenWithTemplate(templateIndex, dialog.GetPathName().str());
}

// Switches to the project's mode first and gives up if that is refused, for example when the user
// cancels the closing of open projects. Then come three choices in order: a project of this kind
// already open, the last saved file, a new project.
void CMainFrame::OnReopenLastProject(modes::EMode mode, int templateIndex, const CString& path)
{
    if (!m_modes->SwitchTo(mode))
        return;
    COstrelvaDocManager* docs = docManagerOf(GetDocumentManager());
    COstrelvaDocTemplate* temp = docs ? docs->GetTemplate(templateIndex) : nullptr;
    if (!temp)
        return;
    for (wxDocument* doc : docs->GetDocumentsVector()) {
        if (doc->GetDocumentTemplate() == temp) {
            if (wxView* view = doc->GetFirstView())
                view->Activate(true);
            // An open project of the same template wins, even when the stored path names another
            // file. Its first view is activated and nothing is read.
            return;
        }
    }
    // An empty path and a file that has been moved or deleted are treated alike: a new project is
    // started and no error is shown.
    if (path.IsEmpty() || !platform::FileExists(path.c_str()))
        docs->OpenWithTemplate(templateIndex, wxString(), wxDOC_NEW);
    else
        OpenProjectAtItsSpeed(templateIndex, path.str());
}

void CMainFrame::OnReopenLastCustomProject()
{
    if (!m_modes->SwitchTo(modes::Custom))
        return;
    const CString path = m_pApp ? m_pApp->GetSettings().m_strLastCustomProject : CString();
    // Unlike the other kinds, a missing custom project is told to the user and no new one is
    // started. The switch to Custom mode has already happened by then.
    if (path.IsEmpty() || !platform::FileExists(path.c_str())) {
        AfxMessageBox("No last saved .cpr file.", MB_OK);
        return;
    }
    OpenCustomProject(path.str());
}

// --- saving -----------------------------------------------------------------------------

class CMainFrame::CSaveDocument : public saving::ISaveDocument
{
public:
    explicit CSaveDocument(wxDocument* doc) : m_doc(doc) {}

    // Lists the class names from the document's own class up to the root, following the first base
    // class only. Classes without the toolkit's class information do not appear under their own
    // name.
    std::vector<std::string> ClassChain() const override
    {
        std::vector<std::string> chain;
        for (const wxClassInfo* info = m_doc->GetClassInfo(); info; info = info->GetBaseClass1())
            chain.push_back(utf8(info->GetClassName()));
        return chain;
    }
    std::string GetPathName() const override { return utf8(m_doc->GetFilename()); }
    bool IsTrace() const override { return trace() != nullptr; }
    // Has an effect on traces only. For other documents the call is ignored and GetTraceSaveMode
    // answers 0.
    void SetTraceSaveMode(int mode) override
    {
        if (CTransfersDoc* t = trace())
            t->SetSaveMode(mode);
    }
    int GetTraceSaveMode() const override { return trace() ? trace()->GetSaveMode() : 0; }
    // The trace's own save-as dialog, which also asks what part to save.
    std::string AskTracePath() override
    {
        CTransfersDoc* t = trace();
        return t ? t->GetSaveFileName(CSaveRangeDlg::SampleFile).str() : std::string();
    }
    bool SaveTo(const std::string& path) override
    {
        if (CTransfersDoc* t = trace()) {
            // What the trace would say of a failed save goes into the
            // routine's one message; anything else it says is shown as
            // it would be.
            CString said;
            t->CollectMessages(&said);
            // A range save writes another file and the document keeps its
            // name and state; it answers FALSE even when it succeeded.
            const bool whole = t->OnSaveDocument(path.c_str()) != FALSE;
            // The trace holds a pointer to the local text until here. It has to be withdrawn
            // before the text goes out of scope, or a later message would be written to memory
            // that is gone.
            t->CollectMessages(nullptr);
            // Tells a saved range from a failure, as both come back as FALSE. It is a saved range
            // only if the last mode was not SaveInPlace and the trace reports success; FALSE after
            // saving in place is a failure.
            m_bRangeSaved = !whole && t->GetLastSaveMode() != CTransfersDoc::SaveInPlace && t->GetSaveSucceeded();
            const bool saved = whole || m_bRangeSaved;
            m_failure.clear();
            if (!saved)
                m_failure = said.str();
            else if (!said.IsEmpty())
                platform::ShowMessageBox(said, nullptr, MB_OK | MB_ICONEXCLAMATION);
            return saved;
        }
        return m_doc->OnSaveDocument(wxString::FromUTF8(path));
    }
    void SetPathName(const std::string& path) override
    {
        // Relies on the flag that SaveTo has just set, so the path may only be changed after the
        // save. A saved range is another file: the document keeps its name, and the range does not
        // enter the list of recent files.
        if (m_bRangeSaved)
            return;
        m_doc->SetFilename(wxString::FromUTF8(path), true);
        if (wxDocManager* manager = m_doc->GetDocumentManager())
            manager->AddFileToHistory(wxString::FromUTF8(path));
    }
    bool IsModified() const override { return m_doc->IsModified(); }
    void SetModified(bool modified) override
    {
        // After a saved range the document as a whole is still unsaved, so its modified mark stays
        // and closing still asks.
        if (!m_bRangeSaved)
            m_doc->Modify(modified);
    }
    // The title is the bare file name without folder and extension: /tmp/run.smp gives "run".
    void AfterSave() override { m_doc->SetTitle(wxFileName(m_doc->GetFilename()).GetName()); }

    std::string FailureText() const override { return m_failure; }

private:
    CTransfersDoc* trace() const { return dynamic_cast<CTransfersDoc*>(m_doc); }
    wxDocument* m_doc;
    bool m_bRangeSaved = false;
    std::string m_failure;
};

class CMainFrame::CSaveHost : public saving::ISaveHost
{
public:
    explicit CSaveHost(CMainFrame& frame) : m_frame(frame) {}
    std::optional<std::string> AskSavePath(const std::string& filter, const std::string& extension) override
    {
        // An empty extension is passed as null, which tells the dialog that there is none to add.
        // The overwrite question is left to the dialog.
        CMorvenalFileDialog dialog(FALSE, extension.empty() ? nullptr : extension.c_str(), "New",
                                   OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), &m_frame);
        // No value means that the user cancelled, which the saver can tell from a path that is
        // empty.
        if (dialog.DoModal() != IDOK)
            return std::nullopt;
        return dialog.GetPathName().str();
    }
    void CommitEdits() override
    {
        // An edit in progress is committed when it loses the focus.
        if (wxWindow* focus = wxWindow::FindFocus()) {
            // Choosing a menu entry or a toolbar button need not move the keyboard focus, so the
            // loss of focus is reported by hand. The focus itself stays where it is, and the user
            // can go on typing after the save.
            wxFocusEvent lose(wxEVT_KILL_FOCUS, focus->GetId());
            lose.SetEventObject(focus);
            focus->GetEventHandler()->ProcessEvent(lose);
        }
    }
    bool IsSimulation() const override
    {
        // Without an application there is no board either, and that counts as simulation.
        return !m_frame.m_pApp || m_frame.m_pApp->GetAnalyzerHardware().IsSimulationMode();
    }
    std::string WhyNotWritable(const std::string& path) override { return platform::WhyNotWritable(path); }

private:
    CMainFrame& m_frame;
};

// An empty path asks for a file name, a given one is saved to directly. The document is the one in
// front, the same that the update handlers of the save entries look at.
bool CMainFrame::SaveDocument(const std::string& path)
{
    // Saving is a long operation: the application is busy meanwhile.
    CBusyScope busy(m_pApp);
    wxDocument* doc = DocumentInFront();
    CSaveHost host(*this);
    if (!doc) {
        std::unique_ptr<CSaveDocument> none;
        // The saver is called even without a document and decides itself what that means; its
        // answer is passed on.
        return m_saver.SaveDocument(nullptr, path, host);
    }
    CSaveDocument document(doc);
    const bool saved = m_saver.SaveDocument(&document, path, host);
    // Only after a successful save. The manager notes the written file first; the window titles
    // are then brought up to date at once instead of at the next idle turn.
    if (COstrelvaDocManager* docs = docManagerOf(GetDocumentManager()); docs && saved) {
        docs->NoteFileWritten(doc);
        docs->ApplyTitles();
    }
    return saved;
}

// --- projects and closing -----------------------------------------------------------

bool CMainFrame::ProjectsOpen(modes::EMode mode) const
{
    COstrelvaDocManager* docs = docManagerOf(GetDocumentManager());
    if (!docs)
        return false;
    for (int index : projectTemplatesOf(mode)) {
        // May be null when the template does not exist. It is tested together with the comparison
        // below, since a document without a template would otherwise match it.
        wxDocTemplate* temp = docs->GetTemplate(index);
        for (wxDocument* doc : docs->GetDocumentsVector()) {
            if (temp && doc->GetDocumentTemplate() == temp)
                return true;
        }
    }
    return false;
}

bool CMainFrame::CloseProjects(bool emulation)
{
    // Without the program's own manager there are no projects to close, which counts as success
    // and lets a mode switch go on.
    COstrelvaDocManager* docs = docManagerOf(GetDocumentManager());
    if (!docs)
        return true;
    std::vector<int> templates;
    for (modes::EMode mode : {modes::Easy, modes::Advanced, modes::Custom})
        for (int index : projectTemplatesOf(mode))
            templates.push_back(index);
    if (emulation)
        for (int index : {ostrelva::TemplateDeviceEmulation, ostrelva::TemplateAdvancedDeviceEmulation,
                          ostrelva::TemplateOtgDualRole})
            templates.push_back(index);
    // Collected before anything is closed, because closing a document takes it out of the
    // manager's list, and a loop over that list would lose its place.
    std::vector<wxDocument*> projects;
    for (int index : templates)
        for (wxDocument* doc : docs->GetDocumentsVector())
            if (doc->GetDocumentTemplate() == docs->GetTemplate(index))
                projects.push_back(doc);
    // Every question first: Cancel leaves every project open. A
    // device-emulation project asks as its window does when it closes.
    for (wxDocument* doc : projects) {
        bool kept = true;
        // An unmodified emulation project is not asked about; 0 is then passed as the answer,
        // which is none of the buttons of the question.
        if (dynamic_cast<CAnalAdvDevModeDoc*>(doc)) {
            const int answer = doc->IsModified() ? platform::ShowMessageBox(CDevEmChildFrame::kSaveDefaultQuestion,
                                                                            "Save", MB_YESNOCANCEL | MB_ICONQUESTION)
                                                 : 0;
            kept = CDevEmChildFrame::CloseForAnswer(doc, answer);
            // Clears the modified mark after the question has been answered, so that the closing
            // below does not ask a second time.
            if (kept)
                doc->Modify(false);
        } else {
            kept = doc->OnSaveModified();
        }
        if (!kept)
            return false;
    }
    // Reached only when no question was cancelled. CloseUnlessSaving makes an exception for a
    // document whose save is still running, so a project may outlast this loop.
    for (wxDocument* doc : projects)
        docclose::CloseUnlessSaving(*docs, doc);
    // The run object for the default project is not kept beyond the projects it worked with;
    // OnRunDefaultProject makes a new one when needed.
    m_quickRun.reset();
    return true;
}

int CMainFrame::CountTraces() const
{
    int count = 0;
    if (wxDocManager* docs = GetDocumentManager()) {
        // The comparison adds 1 for a trace and 0 for any other document, so two traces and a
        // chart give 2.
        for (wxDocument* doc : docs->GetDocumentsVector())
            count += dynamic_cast<CTransfersDoc*>(doc) != nullptr;
    }
    return count;
}

bool CMainFrame::IsTraceOpen() const
{
    wxDocManager* docs = GetDocumentManager();
    if (!docs)
        return false;
    for (wxDocument* doc : docs->GetDocumentsVector()) {
        if (dynamic_cast<CTransfersDoc*>(doc))
            return true;
    }
    return false;
}

void CMainFrame::OnCloseAll()
{
    wxDocManager* docs = GetDocumentManager();
    if (!docs)
        return;
    // Every question first: Cancel keeps every document open.
    for (wxDocument* doc : docs->GetDocumentsVector()) {
        if (!doc->OnSaveModified())
            return;
    }
    // The argument forces the closing, so it does not stop at a document that refuses; the user
    // had the chance to cancel in the loop above.
    docs->CloseDocuments(true);
}

void CMainFrame::MinimizeAllChildFrames(BOOL minimize)
{
    // Documents are tabs of one notebook here: the run's windows come to
    // the front by themselves, nothing is minimised.
    (void)minimize;
}

bool CMainFrame::IsTraceBusy() const
{
    // A trace reading or writing its file, or a trace view searching while
    // it pumps the event loop, must not be closed under its feet.
    if (!CTransfersViewChildFrame::NoTraceDocumentBusy())
        return true;
    if (wxDocManager* docs = GetDocumentManager()) {
        for (wxDocument* doc : docs->GetDocumentsVector())
            for (wxView* view : doc->GetViewsVector())
                if (auto* trace = dynamic_cast<CTransfersView*>(view); trace && trace->IsSearchBusy())
                    return true;
    }
    return false;
}

// A close that cannot be vetoed goes on even while a trace is busy. All others are refused in that
// case, before anything has been stopped or closed, so the program carries on as before.
void CMainFrame::OnClose(wxCloseEvent& event)
{
    // A busy trace: the close is ignored, without a message; while a trace
    // is saved on a worker it is kept and carried out when the save ended.
    if (event.CanVeto() && IsTraceBusy()) {
        // Only a save in the background is remembered for a later close. When a search or a
        // reading keeps the trace busy, the request is dropped and the user has to close again.
        if (CTransfersViewChildFrame::AnyTraceSavingInBackground())
            m_bCloseWhenSaved = true;
        event.Veto();
        return;
    }
    m_bCloseWhenSaved = false;
    m_bPrintPreview = FALSE;
    // The meters close with the frame (their measurements stop).
    const std::vector<wxWeakRef<wxWindow>> meters = m_meterDialogs;
    // Walks a copy of the list, since closing a meter can change the list itself. The weak
    // references turn empty when a window goes, and a window already being deleted is not closed
    // twice.
    for (const wxWeakRef<wxWindow>& dlg : meters)
        if (dlg && !dlg->IsBeingDeleted())
            dlg->Close(true);
    // Boards with device emulation stop emulating when the program ends.
    if (m_pApp && m_pApp->GetSettings().m_nBoardType >= 2 && m_devEmulation) {
        m_devEmulation->ActivateDevice(FALSE);
        wxMilliSleep(30);
    }
    // The framework's close: save questions, then destruction.
    event.Skip();
}

void CMainFrame::OnIdleUpdate(wxIdleEvent& event)
{
    event.Skip();
    if (m_bCloseWhenSaved && !IsTraceBusy() && CTransfersViewChildFrame::CanCarryOutPutOffClose()) {
        // Cleared before Close(), which sends a new close event through OnClose. If that is
        // refused, because the user cancels a save question say, the close is not tried again on
        // each idle turn.
        m_bCloseWhenSaved = false;
        Close();
        // Nothing more is updated in this turn, as the frame may already be on its way out.
        return;
    }
    if (CProjectSelectPane* pane = ProjectSelectPaneOf(*this))
        pane->UpdateCreateButton();
    // Windows follow their documents' titles (a chart named by its meter,
    // a report once built, a project saved under another name).
    if (COstrelvaDocManager* docs = docManagerOf(GetDocumentManager()))
        docs->ApplyTitles();
    if (!m_statusBar)
        return;
    // The message line tells what the active trace holds, and "Ready"
    // once no trace is active; it changes only when the active document
    // does, so that menu tips and progress texts stay.
    wxDocument* active = GetDocumentManager() ? GetDocumentManager()->GetCurrentDocument() : nullptr;
    // (A document that went leaves the reference empty: the line then
    // still shows it until "Ready" replaces it.)
    if (active != m_statusDocument.get() || (!active && m_bStatusShowsDocument)) {
        m_statusDocument = active;
        m_bStatusShowsDocument = active != nullptr;
        auto* trace = dynamic_cast<CTransfersDoc*>(active);
        SetStatusText(trace ? platform::wx::ToWx(trace->DescribeContents()) : wxString("Ready"));
    }
    // Worked out on every idle turn, but the pane is written only when the text differs from the
    // last one, which avoids constant redrawing. Plugging in a board thus shows up without an
    // event of its own.
    const CString text = PortPaneText(GetConnection());
    if (text != m_lastPortText) {
        m_lastPortText = text;
        m_statusBar->SetStatusText(platform::wx::ToWx(text), 3);
    }
}

namespace {

// How long a Filter Alert stays unless the user closes it first.
constexpr int kFilterAlertMilliseconds = 4000;

// Runs an alert modally; when the user has not closed it after four seconds
// the timer does, the way close says.
void showForAWhile(wxDialog& dialog, const std::function<void()>& close)
{
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The user may have closed the dialog just before the timer fires; closing a dialog that
        // is no longer modal would be wrong.
        if (dialog.IsModal())
            close();
    });
    timer.StartOnce(kFilterAlertMilliseconds);
    // Blocks until the dialog is closed, but runs an event loop meanwhile, and it is there that
    // the timer's event arrives.
    dialog.ShowModal();
    // A dialog closed by the user leaves the timer running. It is stopped before the dialog and
    // the callback, which its handler holds by reference, go out of scope.
    timer.Stop();
}

} // namespace

void CMainFrame::ShowFilterAlert()
{
    if (m_pApp && !m_pApp->m_bShowFilterAlert)
        return;
    CFilterAlertDlg dialog(this);
    // Points at a local dialog and is therefore valid only while showForAWhile runs; it must be
    // cleared before this method returns.
    m_filterAlert = &dialog;
    showForAWhile(dialog, [&dialog] { dialog.Close(); });
    m_filterAlert = nullptr;
}

void CMainFrame::ShowFilterAlertDialog(BOOL* shown)
{
    // Only one such alert is open at a time. A second call made while the first runs its event
    // loop returns at once and leaves *shown unchanged.
    if (m_noMatchAlert)
        return;
    CNoMatchAlertDlg dialog(this);
    m_noMatchAlert = &dialog;
    // The timer takes the check box as OK does.
    showForAWhile(dialog, [&dialog] { dialog.Close(); });
    m_noMatchAlert = nullptr;
    // The dialog's box says "don't show", the caller's variable says "show", so the value is
    // turned round. Callers that do not need the answer may pass null.
    if (shown)
        *shown = dialog.m_bDontShow ? FALSE : TRUE;
}

void CMainFrame::OnCacheMemory()
{
    if (!m_pApp)
        return;
    CUSBSetting& settings = m_pApp->GetSettings();
    CCacheMemoryDlg dialog(this);
    dialog.UseItemPools();
    dialog.SetCurrentSize(settings.m_nCacheSizeAtStart);
    dialog.SetSelectedSize(settings.m_nCacheSizeNextStart);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Changes only the value for the next start. The size at start must stay as it is, because it
    // is the size with which the item pools were made and which the dialog shows as the current
    // one.
    settings.m_nCacheSizeNextStart = dialog.GetSelectedSize();
    AfxMessageBox(kCacheRestart, MB_OKCANCEL);
}

void CMainFrame::OnDisplaySetting(wxCommandEvent&)
{
    COstrelvaApp* app = COstrelvaApp::Get();
    if (!app)
        return;
    CDisplaySettingDlg dialog(this);
    dialog.Load(app->GetSettings().GetDisplaySettings());
    if (dialog.ShowModal() != wxID_OK)
        return;
    CUSBSetting& settings = app->GetSettings();
    // The header mode stays the open trace views' (the header commands
    // keep it), whatever the dialog held.
    const int headerMode = viewer::HeaderModeOfOpenViews(GetDocumentManager());
    // Copying overwrites every display setting, the header mode among them, so the mode taken from
    // the open views is put back afterwards. In the other order it would be lost.
    settings.GetDisplaySettings().Copy(dialog.GetSettings());
    settings.GetDisplaySettings().m_nHeaderMode = headerMode;
    // Saved now, so that a crash later loses no change.
    saveDisplaySettings(settings);
    ApplyDisplaySettings(nullptr);
}

int CMainFrame::OpenMnemonics(wxWindow* parent)
{
    COstrelvaApp* app = COstrelvaApp::Get();
    if (!app)
        return wxID_CANCEL;
    CUSBSetting& settings = app->GetSettings();
    CMnemonicsDlg dialog(parent ? parent : this, settings.GetMnemonics(),
                         settings.GetCfgDir() + CMnemonicsEditing::kConfigFileName, settings.GetDisplaySettings(),
                         settings.GetAnalyzerSpeed(), &settings.GetDataBlocks());
    // The trace views are updated whichever button closed the dialog; the result matters only to
    // the caller. Without an application the method answers wxID_CANCEL and opens nothing.
    const int result = dialog.ShowModal();
    // The trace views label their packets with the set as it now is.
    ApplyDisplaySettings(nullptr);
    return result;
}

void CMainFrame::OpenProtocolErrorMask()
{
    COstrelvaApp* app = COstrelvaApp::Get();
    if (!app)
        return;
    CUSBSetting& settings = app->GetSettings();
    CProtocolErrorMaskDlg dialog(this);
    dialog.SetReadOnly(false);
    dialog.SetMask(settings.GetProtocolErrorMask());
    // The dialog works on its own mask, handed over before it opens, and the settings change only
    // after OK.
    if (dialog.ShowModal() == wxID_OK)
        settings.SetProtocolErrorMask(dialog.GetMask());
}

void CMainFrame::OnAbout(wxCommandEvent&)
{
    // The dialog starts programs through Launch, so that the checks on the program's name apply to
    // it too, and so does a launcher that has been set in place of the real start.
    CAboutDlg dialog(this, [this](const std::vector<std::string>& argv) { return Launch(argv); });
    dialog.SetDescription("USB protocol analyzer suite");
    dialog.SetLinkTarget(CAboutDlg::kDownloadPage);
    dialog.SetSupportAddress(CAboutDlg::kSupportAddress);
    dialog.SetPictureFile("Ostrelva.jpg");
    // Without an application the dialog still opens, with the description, the link and the
    // support address; the picture folder, the product title and the information are then not set.
    if (COstrelvaApp* app = COstrelvaApp::Get()) {
        dialog.SetPictureFolder(app->GetSettings().GetPicsDir());
        dialog.SetProductTitle(app->GetProductTitle());
        dialog.SetInformation(app->GetAboutInformation());
    }
    dialog.LoadPage();
    dialog.ShowModal();
}
