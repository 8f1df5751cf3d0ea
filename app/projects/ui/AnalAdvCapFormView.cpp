/*
 * Drives the window of an advanced capture project from opening to closing. OnCreate makes the
 * form and the run, then the frame with its panel, and last the menu handlers; OnClose stops the
 * run and gives the settings back before the window goes. What the user enters passes from the
 * panel's controls into the form, and ShowForm writes the form back, with m_bShowing telling the
 * two directions apart. Menu commands go through DoPageCommand to the active page of the sheet.
 * Because MakeSheet can replace the sheet, handlers look it and its pages up when they run.
 */
#include "app/projects/ui/AnalAdvCapFormView.h"

#include "app/analysis/FormViewFit.h"
#include "app/projects/capture/AdvCaptureRun.h"
#include "app/sequencer/ProjectPageCommands.h"
#include "app/projects/ui/AdvRunHost.h"
#include "app/controls/CommandIds.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/viewer/ViewerCommands.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/projects/ui/PacketsPage.h"
#include "app/projects/ui/ProjectPages.h"
#include "app/projects/ui/SettingPage.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/sequencer/AnalSeqPage.h"
#include "app/controls/ChildFrame.h"
#include "app/controls/ScrollBarEx.h"
#include "common/MorvenalEdit.h"
#include "platform/MessageBox.h"
#include "platform/wx/MenuPlaces.h"
#include "platform/wx/Text.h"

#include <wx/defs.h>
#include <wx/aui/tabmdi.h>
#include <wx/frame.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvCapFormView, CProjectFormView);

namespace {

using platform::wx::PathFromWx;
using platform::wx::PathToWx;

// The menu command of each page command, as the menus know it.
struct SPageCommandId
{
    pagecmd::ECommand command;
    int wxId;
};

// Export and Import Program are not in this table: DoPageCommand treats them apart from the page's
// own commands, and bindPageCommands adds their ids itself.
std::vector<SPageCommandId> pageCommandIds()
{
    return {
        {pagecmd::Cut, commandids::WxId(commandids::ID_EDIT_CUT)},
        {pagecmd::Copy, commandids::WxId(commandids::ID_EDIT_COPY)},
        {pagecmd::Paste, commandids::WxId(commandids::ID_EDIT_PASTE)},
        {pagecmd::Undo, viewer::CommandWxId(CAnalAdvCapFormView::kUndoCommand)},
        {pagecmd::Redo, viewer::CommandWxId(CAnalAdvCapFormView::kRedoCommand)},
        {pagecmd::Print, viewer::CommandWxId(CAnalAdvCapFormView::kPrintCommand)},
        {pagecmd::PrintPreview, viewer::CommandWxId(CAnalAdvCapFormView::kPrintPreviewCommand)},
        {pagecmd::FullScreen, viewer::CommandWxId(CAnalAdvCapFormView::kFullScreenCommand)},
    };
}

} // namespace

// --- the view ------------------------------------------------------------------------------

CAnalAdvCapFormView::CAnalAdvCapFormView() = default;

// The hook set in OnCreate captures this view, so it must leave the project before the view does;
// a later save would otherwise call into a destroyed object.
CAnalAdvCapFormView::~CAnalAdvCapFormView()
{
    if (auto* project = dynamic_cast<CAnalAdvCapDoc*>(GetDocument()))
        project->SetSaveViewHook(nullptr);
}

// The panel pointer is null before the window is made and again after OnClose, and the call then
// does nothing.
void CAnalAdvCapFormView::EnableProtocolOutput(bool on)
{
    if (m_pPanel)
        m_pPanel->EnableProtocolOutput(on);
}

// Both checks come before anything is made, so a document of another type or a missing main window
// fails with nothing to undo. The menu handlers are bound to GetFrame(), which is why
// bindPageCommands follows makePanelFrame, and the frame is shown when its handlers are in place.
bool CAnalAdvCapFormView::OnCreate(wxDocument* doc, long)
{
    auto* project = dynamic_cast<CAnalAdvCapDoc*>(doc);
    wxAuiMDIParentFrame* parent = MainParent();
    if (!project || !parent)
        return false;
    makeFormAndRun(*project);
    CChildFrame* frame = makePanelFrame(doc, parent, this);
    bindPageCommands();
    // A program shown split by split is written as its transfers.
    project->SetSaveViewHook([this](bool saving) {
        // The page is fetched at each save, as the sheet may have been made again since the hook
        // was set. With no sheet, or no splits page in it, the save goes on without this step.
        if (CAnalAdvCapSheet* sheet = GetSheet())
            if (auto* page = dynamic_cast<CAnalExrSplitsPage*>(sheet->GetPageWindow(advcapsheet::PageExerciserProgram)))
                page->SetSaveView(saving);
    });
    // The settings page tells of a memory size changed with the second
    // port, and of a new data-block file, which the packet page reads.
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (m_pPanel)
            m_pPanel->TakeMemorySize();
    }, CAnalSettingPage::ID_MEMORY_SIZE_CHANGED);
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CAnalAdvCapSheet* sheet = GetSheet())
            if (auto* packets = dynamic_cast<CAnalPacketsPage*>(sheet->GetPageWindow(advcapsheet::PagePackets)))
                packets->RefreshDataBlocks();
    }, CAnalSettingPage::ID_DATA_BLOCKS_CHANGED);
    frame->Show(true);
    return true;
}

// --- the commands of the active page ----------------------------------------------------

namespace {

// Gives null in three cases: no sheet, a sheet without an active page, or an active page that does
// not implement IProjectPageCommands. Callers have to test the result.
IProjectPageCommands* activePageCommands(CAnalAdvCapSheet* sheet)
{
    const auto kind = sheet ? sheet->GetActivePageKind() : std::nullopt;
    return kind ? dynamic_cast<IProjectPageCommands*>(sheet->GetPageWindow(*kind)) : nullptr;
}

} // namespace

bool CAnalAdvCapFormView::CanDoPageCommand(int command) const
{
    CAnalAdvCapSheet* sheet = GetSheet();
    // Answered before the active page is asked, because OnImportProgram brings up the program page
    // itself and so can start from any page, or from none.
    if (command == pagecmd::ImportProgram)
        return true;
    // An empty page kind compares unequal here, so a sheet without an active page falls through to
    // the null test below.
    if (command == pagecmd::Export && sheet && sheet->GetActivePageKind() == advcapsheet::PageExerciserProgram)
        return false;
    IProjectPageCommands* page = activePageCommands(sheet);
    return page && page->CanDoPageCommand(static_cast<pagecmd::ECommand>(command));
}

// Asks CanDoPageCommand again, so a direct call obeys the same rule as the menu's enabled state.
// Export and Import Program are carried out by the view, and the other commands are handed to the
// active page.
void CAnalAdvCapFormView::DoPageCommand(int command)
{
    if (!CanDoPageCommand(command))
        return;
    if (command == pagecmd::Export) {
        OnExport();
        return;
    }
    if (command == pagecmd::ImportProgram) {
        OnImportProgram();
        return;
    }
    IProjectPageCommands* page = activePageCommands(GetSheet());
    if (!page)
        return;
    page->DoPageCommand(static_cast<pagecmd::ECommand>(command));
    // Cut and Paste change the project.
    if ((command == pagecmd::Cut || command == pagecmd::Paste) && GetProject())
        GetProject()->SetModifiedFlag(TRUE);
}

void CAnalAdvCapFormView::OnExport()
{
    CAnalAdvCapSheet* sheet = GetSheet();
    const auto kind = sheet ? sheet->GetActivePageKind() : std::nullopt;
    projectpages::ExportPage(kind ? sheet->GetPageWindow(*kind) : nullptr, GetFrame());
}

// Works in two steps: make the program page active, then give that page the import command.
// ShowPage fails when the sheet has no such page or the page being left refuses, and the user is
// then told to switch by hand.
void CAnalAdvCapFormView::OnImportProgram()
{
    CAnalAdvCapSheet* sheet = GetSheet();
    if (!sheet || !sheet->ShowPage(advcapsheet::PageExerciserProgram)) {
        AfxMessageBox(kTextSwitchToProgramPage, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (IProjectPageCommands* page = activePageCommands(sheet))
        page->DoPageCommand(pagecmd::ImportProgram);
}

// The handlers sit on the frame and are bound once, apart from the menu items that
// installPageCommands adds and removes with activation. Every command gets a pair: one handler
// carries it out, the other sets its enabled state from CanDoPageCommand.
void CAnalAdvCapFormView::bindPageCommands()
{
    wxWindow* frame = GetFrame();
    std::vector<SPageCommandId> ids = pageCommandIds();
    ids.push_back({pagecmd::Export, viewer::CommandWxId(kExportCommand)});
    ids.push_back({pagecmd::ImportProgram, viewer::CommandWxId(kImportProgramCommand)});
    for (const SPageCommandId& id : ids) {
        // The lambdas outlive this loop and the local vector, so they capture a copy of the
        // number; a reference to id would dangle.
        const int command = id.command;
        frame->Bind(wxEVT_MENU, [this, command](wxCommandEvent&) { DoPageCommand(command); }, id.wxId);
        frame->Bind(wxEVT_UPDATE_UI, [this, command](wxUpdateUIEvent& e) { e.Enable(CanDoPageCommand(command)); },
                    id.wxId);
    }
}

void CAnalAdvCapFormView::OnActivateView(bool activate, wxView*, wxView*)
{
    // Runs for both directions: gaining activation adds the page commands to the menus, losing it
    // takes them out. The caption below is left alone while the busy count is above zero, since
    // the button may then be serving as Stop.
    installPageCommands(activate);
    // A window that gets the focus while no run is under way offers Run:
    // a caption left at "&Stop" would turn the next press into a stop.
    if (activate && m_pPanel)
        if (IProjectWindowHost* app = projectwindowhost::Get(); app && app->GetBusyCount() == 0)
            m_pPanel->GetRunButton()->SetLabel("&Run");
}

// m_pageItems lists what was added, with its menu, so that removal finds exactly those items. A
// list that is not empty means they are already in, and a second activation in a row adds nothing
// twice. A menu the bar does not have is skipped.
void CAnalAdvCapFormView::installPageCommands(bool install)
{
    wxMenuBar* bar = FrameMenuBar();
    if (!install) {
        removePageItems(bar);
        return;
    }
    if (!bar || !m_pageItems.empty())
        return;
    if (wxMenu* file = platform::wx::MenuTitled(bar, "&File")) {
        // Stepping the position after each insert keeps the listed order. If it starts at 4, the
        // four items land at 4, 5, 6 and 7, and what stood at 4 moves to 8.
        size_t at = platform::wx::FirstSeparator(*file);
        for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{
                 {viewer::CommandWxId(kExportCommand), "&Export..."},
                 {viewer::CommandWxId(kImportProgramCommand), "Import Program From .SMP File"},
                 {viewer::CommandWxId(kPrintCommand), "&Print...\tCtrl+P"},
                 {viewer::CommandWxId(kPrintPreviewCommand), "Print Pre&view"}})
            m_pageItems.emplace_back(file, file->Insert(at++, id, text));
    }
    if (wxMenu* edit = platform::wx::MenuTitled(bar, "&Edit"))
        addUndoRedoItems(*edit, viewer::CommandWxId(kUndoCommand), viewer::CommandWxId(kRedoCommand));
    if (wxMenu* view = platform::wx::MenuTitled(bar, "&View"))
        m_pageItems.emplace_back(view, view->Append(viewer::CommandWxId(kFullScreenCommand), "Full Screen"));
}

// The base class is asked first because the close can still be refused there, for instance when
// the user cancels saving. Up to that point the run, the settings and the menus are untouched, so
// the window can simply carry on.
bool CAnalAdvCapFormView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    // A capture that runs ends with its window.
    if (m_run)
        m_run->Cancel();
    // The run engine must not keep the settings of a project that goes,
    // nor its run copy.
    CAnalAdvCapDoc* project = GetProject();
    // Both addresses are taken while the project and the run still exist, so this has to come
    // before closeWindow. Either is null when its owner is absent.
    ReleaseSettings({project ? &project->GetSettings() : nullptr, m_run ? &m_run->GetRunCopy() : nullptr});
    installPageCommands(false);
    // Once closeWindow reports success the panel must not be used again; the null pointer is what
    // the handlers and EnableProtocolOutput test for.
    if (closeWindow(deleteWindow))
        m_pPanel = nullptr;
    return true;
}

// Serves the first showing and later updates alike: the second argument is true until
// m_bInitialised is set, which limits the memory reading to the first time.
void CAnalAdvCapFormView::InitView()
{
    // The board is made ready for the project: the capture's hardware mode
    // and the project's settings in the run engine; the memory is read once.
    prepareWindow(2, !m_bInitialised, std::nullopt);
}

// --- the form ------------------------------------------------------------------------------

CAnalAdvCapFormPanel::CAnalAdvCapFormPanel(wxWindow* parent, CAnalAdvCapFormView* view)
    : CProjectFormPanelOf(parent, view)
{
    // bindHandlers binds directly to the sample count and auto run fields, so the controls must
    // exist first.
    build();
    bindHandlers();
}

CAnalAdvCapFormPanel::~CAnalAdvCapFormPanel() = default;

// Lays out the run controls only. The sheet joins the column later, when MakeSheet calls
// placeSheet.
void CAnalAdvCapFormPanel::build()
{
    wxBoxSizer* top = makeSheetColumn();

    auto* box = makeRunControlsBox("Analyzer");
    // Controls inside a wxStaticBoxSizer take the static box as parent, not the panel, hence area
    // in the constructors below. Their command events still climb to the panel, where bindHandlers
    // catches them by id.
    wxWindow* area = box->GetStaticBox();

    // The output file.
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    m_pOutputLabel = new wxStaticText(area, ID_OUTPUT_LABEL, "Output F&ile");
    m_pOutputFile = new wxTextCtrl(area, ID_OUTPUT_FILE, "", wxDefaultPosition, wxSize(160, -1));
    m_pOutputBrowse = new wxButton(area, ID_OUTPUT_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    file->Add(m_pOutputLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    file->Add(m_pOutputFile, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    file->Add(m_pOutputBrowse, 0, wxALIGN_CENTER_VERTICAL);
    box->Add(file, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);

    // Auto run and the pre-trigger share.
    wxBoxSizer* middle = makeAutoRunColumn(area);
    addPreTrigger(middle, area, 0);
    box->Add(middle, 0, wxEXPAND | wxALL, 4);

    // The sample memory, Run and Abort.
    addMemoryAndRunButtons(box, area, "Samp&les No", 110, "&Run");

    top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    top->AddSpacer(BottomMargin(1.0));
    SetSizer(top);
    // A decimal field of six characters.
    m_pAutoRunCount->Initialize(0, CAnalAdvCapForm::kAutoRunCountChars);
}

void CAnalAdvCapFormPanel::bindHandlers()
{
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(); }, ID_OUTPUT_BROWSE);
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        // Text written by ShowForm must not come back as if typed, so the handler ignores it while
        // m_bShowing is set.
        if (!m_bShowing && form())
            form()->SetProtocolOutput(PathFromWx(m_pOutputFile->GetValue()));
    }, ID_OUTPUT_FILE);
    bindBarScroll(ID_PRE_TRIGGER, [this](wxScrollEvent& event) { onPreTrigger(event); });
    bindFormHandlers();
    // Focus events do not propagate to parent windows in wxWidgets, so these two are bound on the
    // fields themselves and not on the panel by id.
    m_pSamples->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) { onSampleCountLeft(event); });
    m_pAutoRunCount->Bind(wxEVT_KILL_FOCUS, &CAnalAdvCapFormPanel::onAutoRunCountLeft, this);
    // The board's sample memory size changed: the count's limit and texts
    // follow the size the board last reported.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (!form())
            return;
        // A size of zero or less is not passed to the form, which then keeps its limits; the
        // controls are written again either way.
        if (const int kept = CProjectFormView::KeptSampleMemorySize(); kept > 0)
            form()->MemorySizeChanged(static_cast<DWORD>(kept));
        ShowMemorySize(*form());
        ShowForm(*form());
    }, ID_ANALCAP_MEMORY_SIZE_CHANGED);
    // The project's data blocks may have changed: the packets and exerciser
    // program pages, when there, reload theirs (the message comes back up
    // from a page that leaves it: it ends here).
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        if (event.GetEventObject() == this || !m_pSheet)
            return;
        // Either page may be missing from the sheet, and GetPageWindow then gives null and the
        // page is passed over.
        for (advcapsheet::EPage kind : {advcapsheet::PagePackets, advcapsheet::PageExerciserProgram})
            if (wxWindow* page = m_pSheet->GetPageWindow(kind))
                passReloadTo(page, ID_ANALCAP_RELOAD_DATA_BLOCKS, false);
    }, ID_ANALCAP_RELOAD_DATA_BLOCKS);
}

// The old sheet is dropped before the new one is made, so pointers to it or to its pages are
// invalid after this call. The sheet's constructor adds no pages; they come with AddPages.
CAnalAdvCapSheet* CAnalAdvCapFormPanel::MakeSheet(CAnalAdvCapDoc* doc, CAnalPrjSettings* settings)
{
    dropSheet(m_pSheet);
    m_pSheet = new CAnalAdvCapSheet(this, doc, settings);
    // The sheet takes the room the run controls leave; a page's own size
    // (the program editor's, the settings page's) must not push them out of
    // the window.
    m_pSheet->SetMinSize(wxSize(200, 200));
    placeSheet(m_pSheet);
    return m_pSheet;
}

void CAnalAdvCapFormPanel::ShowForm(const CAnalAdvCapForm& f)
{
    m_bShowing = true;
    // Rewriting an unchanged text would move the insertion point under a user who is typing, so
    // the field is written only on a difference. ChangeValue also sends no text event, unlike
    // SetValue.
    if (m_pOutputFile->GetValue() != PathToWx(f.m_strProtocolOutput))
        m_pOutputFile->ChangeValue(PathToWx(f.m_strProtocolOutput));
    showPreTrigger(f.m_strPreTriggerCaption, f.GetPreTrigger());
    showSampleCount(f.m_dwSampleCount, f.IsEntireMemory(), f.SampleCountEnabled());
    showAutoRun(f.m_bAutoRun, f.m_nAutoRunCount);
    m_bShowing = false;
}

void CAnalAdvCapFormPanel::EnableProtocolOutput(bool on)
{
    // The casts give the three pointers one common type, which the braced list needs for its
    // element type to be deduced.
    for (wxWindow* w : {static_cast<wxWindow*>(m_pOutputLabel), static_cast<wxWindow*>(m_pOutputFile),
                        static_cast<wxWindow*>(m_pOutputBrowse)})
        w->Enable(on);
}

// Cancelling the dialog leaves the form as it was. After a choice the controls are filled from the
// form, so the field shows what the form stored and not merely what the dialog returned.
void CAnalAdvCapFormPanel::onBrowse()
{
    if (!form())
        return;
    CMorvenalFileDialog dialog(TRUE, "*.smp", nullptr, OFN_HIDEREADONLY, kOutputFilter, this);
    dialog.SetTitle("Select Output File");
    if (dialog.DoModal() != IDOK)
        return;
    form()->ChooseProtocolOutputFile(dialog.GetPathName());
    ShowForm(*form());
}

void CAnalAdvCapFormPanel::onAutoRunCountLeft(wxFocusEvent& event)
{
    // Skipped before any early return, because wxWidgets needs the focus event to reach the native
    // control as well.
    event.Skip();
    // A disabled field is not checked, so its contents cannot pull the focus back to a control the
    // user is unable to edit.
    if (!form() || !m_pAutoRunCount->IsEnabled())
        return;
    // The form judges the typed count: true lets the focus go, false sends the user back to the
    // field.
    if (form()->LeaveAutoRunCount(typedAutoRunCount()))
        return;
    refocusAutoRunCount();
}
