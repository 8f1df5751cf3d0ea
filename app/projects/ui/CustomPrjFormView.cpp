/*
 * Joins a custom project document to its window: the view owns the form and the run object, and
 * the panel shows the form and feeds edits back into it. OnCreate makes the frame before the file
 * is read, so the form, the sheet and its pages come with the first OnUpdate, through InitView.
 * Menu commands bound on the frame go to the active page, by its own class, through
 * IProjectPageCommands or as a forwarded event. Panel handlers write to the form, and ShowForm
 * copies the form's values to the controls with m_bShowing set, so that they are not taken for
 * edits.
 */
#include "app/projects/ui/CustomPrjFormView.h"

#include "app/analysis/FormViewFit.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/projects/ui/ProjectPages.h"
#include "app/controls/NumericEdit.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/capture/ProjectPageActions.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/RunEngine.h"
#include "app/sequencer/AnalSeqPage.h"
#include "app/controls/ChildFrame.h"
#include "app/projects/ui/CustomPrjSheet.h"
#include "app/controls/CommandIds.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/controls/ScrollBarEx.h"
#include "app/viewer/ViewerCommands.h"
#include "common/MorvenalEdit.h"
#include "common/MorvenalProgressCtrl.h"
#include "platform/MessageBox.h"
#include "platform/wx/MenuPlaces.h"
#include "platform/wx/Text.h"

#include <wx/defs.h>
#include <wx/aui/tabmdi.h>
#include <wx/frame.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>


using namespace customprj;

// The document manager makes the view through its run-time class information, without arguments;
// that needs the default constructor, and the real setup waits for OnCreate.
wxIMPLEMENT_DYNAMIC_CLASS(CCustomPrjFormView, CProjectFormView);

namespace {

using platform::wx::PathFromWx;
using platform::wx::PathToWx;
using platform::wx::ToWx;

constexpr const char* kAutoRunRefused = "Please enter an integer between 1 and 999999.";

IProjectFrame* mainFrame()
{
    return projectwindowhost::Frame();
}

// Empty until SetRunMaker is called. A function-local static is made on first use, so it can be
// set from start-up code in another source file whatever the order of static initialisation.
CCustomPrjFormView::RunMaker& runMaker()
{
    static CCustomPrjFormView::RunMaker maker;
    return maker;
}

} // namespace

// --- the view ------------------------------------------------------------------------------

void CCustomPrjFormView::SetRunMaker(RunMaker maker)
{
    runMaker() = std::move(maker);
}

CCustomPrjFormView::CCustomPrjFormView() = default;

CCustomPrjFormView::~CCustomPrjFormView()
{
    // The run object was made with a reference to this view, so it goes first, while the view's
    // other members still exist.
    m_run.reset();
}

// Refuses before anything is made when the document is of another class or there is no main
// window.
bool CCustomPrjFormView::OnCreate(wxDocument* doc, long)
{
    auto* project = dynamic_cast<CCustomPrjDoc*>(doc);
    wxAuiMDIParentFrame* parent = MainParent();
    if (!project || !parent)
        return false;
    // Without a maker the view still works but m_run stays null, and OnRun answers with the kNoRun
    // message.
    if (runMaker())
        m_run = runMaker()(*this);
    CChildFrame* frame = makePanelFrame(doc, parent, this);
    // Copy, Cut and Paste go to the active page while it takes them; Export
    // to the page that writes itself as text.
    for (const int command : {commandids::ID_EDIT_COPY, commandids::ID_EDIT_CUT, commandids::ID_EDIT_PASTE}) {
        frame->Bind(wxEVT_UPDATE_UI, [this, command](wxUpdateUIEvent& e) { e.Enable(editEnabled(command)); },
                    commandids::WxId(command));
        frame->Bind(wxEVT_MENU, [this, command](wxCommandEvent&) { onEdit(command); }, commandids::WxId(command));
    }
    frame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        IProjectPageCommands* page = activePageCommands();
        e.Enable(page && page->CanDoPageCommand(pagecmd::Export));
    }, commandids::WxId(kExportCommand));
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { onExport(); }, commandids::WxId(kExportCommand));
    for (const auto& [command, number] : {std::pair{pagecmd::Undo, kUndoCommand}, std::pair{pagecmd::Redo, kRedoCommand},
                                          std::pair{pagecmd::FullScreen, kFullScreenCommand},
                                          std::pair{pagecmd::ImportProgram, kImportProgramCommand}}) {
        // Structured bindings cannot be captured by a lambda before C++20, so the command is
        // copied into a plain variable.
        const pagecmd::ECommand pageCommand = command;
        frame->Bind(wxEVT_UPDATE_UI, [this, pageCommand](wxUpdateUIEvent& e) {
            IProjectPageCommands* page = activePageCommands();
            e.Enable(page && page->CanDoPageCommand(pageCommand));
        }, viewer::CommandWxId(number));
        frame->Bind(wxEVT_MENU, [this, pageCommand](wxCommandEvent&) {
            IProjectPageCommands* page = activePageCommands();
            // Asked again at the moment of the command, because the active page or its state may
            // have changed since the menu item was last updated.
            if (!page || !page->CanDoPageCommand(pageCommand))
                return;
            page->DoPageCommand(pageCommand);
            // The import marks the project itself, and only when it ends.
            if (pageCommand != pagecmd::FullScreen && pageCommand != pagecmd::ImportProgram)
                if (CCustomPrjDoc* project = GetProject())
                    project->SetModifiedFlag(TRUE);
        }, viewer::CommandWxId(number));
    }
    // Print Preview shows the program page's pages; it marks nothing.
    frame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(previewPage() != nullptr); },
                viewer::CommandWxId(kPrintPreviewCommand));
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (IProjectPageCommands* page = previewPage())
            page->DoPageCommand(pagecmd::PrintPreview);
    }, viewer::CommandWxId(kPrintPreviewCommand));
    bindPagePrinting();
    frame->Show(true);
    return true;
}

// Runs for every update the document sends, but goes past the title only until m_bInitialised is
// set, so later updates do not replace the form and what the user has entered in it.
void CCustomPrjFormView::OnUpdate(wxView*, wxObject*)
{
    CCustomPrjDoc* project = GetProject();
    // The window was made before the file was read: its title comes now.
    showTitle();
    if (!project || !m_pPanel || m_bInitialised)
        return;
    InitView();
    // Loading the form and making the pages may have marked the project through the form's
    // callback; a project just opened starts unmodified.
    project->SetModifiedFlag(FALSE);
}

// OnUpdate has checked the document and the panel; both are used here without a test. The order
// carries data forward: the form must exist before the memory size is set on it, and the panel
// must know its controls before ShowForm reads them.
void CCustomPrjFormView::InitView()
{
    CCustomPrjDoc* project = GetProject();
    // The project record is the one the file was read into: the form is
    // made only now.
    CCustomPrjData& data = project->GetData();
    CAnalPrjSettings* settings = data.GetSettings();
    m_form = std::make_unique<CCustomPrjForm>(data, [project] { project->SetModifiedFlag(TRUE); });
    // Set before the board and the pages are touched, so that an update arriving meanwhile does
    // not start a second round.
    m_bInitialised = true;

    // A capture project makes the board ready for it: the capture's hardware
    // mode, the project's settings in the run engine, and the memory read
    // with the project's second-port choice.
    if (settings && data.GetTemplateInfo().GetProjectKind() == 0)
        if (const std::optional<DWORD> size = PrepareBoard(*settings, 1, true, settings->m_bSecondPort != 0))
            m_form->SetMemorySize(*size);
    if (CCustomPrjSheet* sheet = m_pPanel->MakeSheet(project))
        sheet->AddPages();
    m_pPanel->ShowControlsOf(data.GetTemplateInfo());
    m_pPanel->ShowMemorySize(*m_form);
    m_form->Load();
    m_pPanel->ShowForm(*m_form);
    showPrepared(m_pPanel);
}

bool CCustomPrjFormView::OnClose(bool deleteWindow)
{
    // The base class closes the document here, which can ask about unsaved changes. A refusal must
    // leave the run, the menus and the board as they are, so nothing is undone earlier.
    if (!wxView::OnClose(deleteWindow))
        return false;
    if (m_run)
        m_run->Cancel();
    IProjectWindowHost* app = projectwindowhost::Get();
    if (m_form) {
        const CCustomPrjForm::SCloseActions actions = m_form->Closing();
        if (app && actions.endBusy)
            app->EndBusy();
        if (app && actions.hideProgress)
            if (CMorvenalProgressCtrl* progress = app->GetProgressCtrl())
                progress->Hide();
    }
    // The run engine must not keep the settings of a project that goes.
    if (CCustomPrjDoc* project = GetProject())
        ReleaseSettings({project->GetData().GetSettings()});
    // The items stand in the main frame's menu bar, which outlives this window, so they have to be
    // taken out explicitly.
    installPrintItem(false);
    installPageItems(false);
    // IsStopShown, SetRunCaption and OnRun test m_pPanel, so it must not keep pointing at a panel
    // that has gone with the window.
    if (closeWindow(deleteWindow))
        m_pPanel = nullptr;
    return true;
}

void CCustomPrjFormView::OnChangeFilename()
{
    // wxDocument calls this when the modified state flips as well as on a rename, so the star in
    // the title is renewed here too.
    showTitle();
}

void CCustomPrjFormView::showTitle()
{
    wxDocument* doc = GetDocument();
    if (auto* frame = wxDynamicCast(GetFrame(), wxAuiMDIChildFrame); frame && doc)
        frame->SetTitle(doc->GetUserReadableName() + (doc->IsModified() ? "*" : ""));
}

// Project windows share the main frame's menu bar. Each puts its items in when it becomes active
// and takes them out when it stops being so, which keeps the menus in step with the window in
// front.
void CCustomPrjFormView::OnActivateView(bool activate, wxView*, wxView*)
{
    installPrintItem(activate);
    installPageItems(activate);
}

void CCustomPrjFormView::installPageItems(bool install)
{
    wxMenuBar* bar = FrameMenuBar();
    if (!install) {
        removePageItems(bar);
        return;
    }
    if (!bar || !m_pageItems.empty())
        return;
    auto menuOf = [bar](const char* title) { return platform::wx::MenuTitled(bar, title); };
    // Looked up by command id and not by text: an item with the same id that is already there is
    // used as it is and not doubled.
    if (wxMenu* edit = menuOf("&Edit"); edit && !edit->FindItem(viewer::CommandWxId(kUndoCommand)))
        addUndoRedoItems(*edit, viewer::CommandWxId(kUndoCommand), viewer::CommandWxId(kRedoCommand));
    // The program page's import, in the File menu before its first separator.
    if (wxMenu* file = menuOf("&File"); file && !file->FindItem(viewer::CommandWxId(kImportProgramCommand))) {
        m_pageItems.emplace_back(file, file->Insert(platform::wx::FirstSeparator(*file), viewer::CommandWxId(kImportProgramCommand),
                                                    "Import Program From .SMP File"));
    }
    if (wxMenu* view = menuOf("&View"); view && !view->FindItem(viewer::CommandWxId(kFullScreenCommand)))
        m_pageItems.emplace_back(view, view->Append(viewer::CommandWxId(kFullScreenCommand), "Full Screen"));
}

// m_pPrintItem stands for the whole group of three. The other two stay null when the File menu
// already had such an item, and are then left alone on removal.
void CCustomPrjFormView::installPrintItem(bool install)
{
    wxFrame* frame = projectwindowhost::FrameWindow();
    wxMenu* file = platform::wx::MenuTitled(frame ? frame->GetMenuBar() : nullptr, "&File");
    if (!file)
        return;
    if (install && !m_pPrintItem) {
        // With a Print item already there, Preview and Export are not added either, and
        // m_pPrintItem stays null, so the removal below has nothing to do.
        if (file->FindItem(wxID_PRINT))
            return;
        size_t pos = platform::wx::FirstSeparator(*file);
        // The position moves on only for items really inserted. With the first separator at 4,
        // Print goes to 4, Preview to 5 and Export to 6, or Export to 5 when the menu already had
        // a Preview item.
        m_pPrintItem = file->Insert(pos++, wxID_PRINT, "&Print...\tCtrl+P", "Print the active page");
        if (!file->FindItem(viewer::CommandWxId(kPrintPreviewCommand)))
            m_pPreviewItem = file->Insert(pos++, viewer::CommandWxId(kPrintPreviewCommand), "Print Pre&view",
                                          "Preview the exerciser program's pages");
        if (!file->FindItem(commandids::WxId(kExportCommand)))
            m_pExportItem = file->Insert(pos, commandids::WxId(kExportCommand), "&Export...",
                                         "Export the active page as text");
    } else if (!install && m_pPrintItem) {
        for (wxMenuItem** item : {&m_pPrintItem, &m_pPreviewItem, &m_pExportItem}) {
            // The menu may no longer hold the item, so it is looked up by pointer before Destroy,
            // which both removes and deletes it.
            if (*item && file->GetMenuItems().IndexOf(*item) != wxNOT_FOUND)
                file->Destroy(*item);
            *item = nullptr;
        }
    }
}

namespace {

// Anything that is neither Copy nor Cut counts as Paste, so callers must pass one of the three
// edit ids, as the bindings in OnCreate do.
pagecmd::ECommand pageCommandOf(int command)
{
    return command == commandids::ID_EDIT_COPY  ? pagecmd::Copy
           : command == commandids::ID_EDIT_CUT ? pagecmd::Cut
                                              : pagecmd::Paste;
}

EEdit editOf(int command)
{
    return command == commandids::ID_EDIT_COPY  ? EEdit::Copy
           : command == commandids::ID_EDIT_CUT ? EEdit::Cut
                                              : EEdit::Paste;
}

} // namespace

IProjectPageCommands* CCustomPrjFormView::previewPage() const
{
    CCustomPrjSheet* sheet = GetSheet();
    if (!sheet || sheet->GetActivePageKind() != std::optional<EPage>(customprj::PageUsb2ExerciserProgram))
        return nullptr;
    IProjectPageCommands* page = activePageCommands();
    return page && page->CanDoPageCommand(pagecmd::PrintPreview) ? page : nullptr;
}

IProjectPageCommands* CCustomPrjFormView::activePageCommands() const
{
    // A cross-cast from the window to an interface it may also implement; it gives null both for
    // no page and for a page without page commands.
    return dynamic_cast<IProjectPageCommands*>(activeSheetPage());
}

bool CCustomPrjFormView::editEnabled(int command) const
{
    // A page that takes the page commands says itself what it does.
    if (IProjectPageCommands* page = activePageCommands())
        return page->CanDoPageCommand(pageCommandOf(command));
    CCustomPrjSheet* sheet = GetSheet();
    const auto active = sheet ? sheet->GetActivePageKind() : std::nullopt;
    return EditCommandEnabled(active, editOf(command), false, false);
}

// Tries three routes in order: the sequencer page, a page with page commands, and an event
// forwarded to the page's own handlers. They differ in who marks the project: the sequencer does
// it itself, while for the other two it is done here after Cut or Paste, since Copy changes
// nothing.
void CCustomPrjFormView::onEdit(int command)
{
    CCustomPrjSheet* sheet = GetSheet();
    if (!sheet)
        return;
    const auto active = sheet->GetActivePageKind();
    const EEdit kind = editOf(command);
    wxWindow* page = active ? sheet->GetPageWindow(*active) : nullptr;
    if (auto* sequencer = dynamic_cast<CAnalSeqPage*>(page)) {
        // The page marks the project itself when its states change.
        if (sequencer->CanDoPageCommand(pageCommandOf(command)))
            sequencer->DoPageCommand(pageCommandOf(command));
        return;
    }
    if (auto* commands = dynamic_cast<IProjectPageCommands*>(page)) {
        if (!commands->CanDoPageCommand(pageCommandOf(command)))
            return;
        commands->DoPageCommand(pageCommandOf(command));
        if (kind != EEdit::Copy)
            if (CCustomPrjDoc* project = GetProject())
                project->SetModifiedFlag(TRUE);
        return;
    }
    if (!page || !EditCommandEnabled(active, kind, false, false))
        return;
    // The page's own handler, and not back up to the frame.
    wxCommandEvent forwarded(wxEVT_MENU, commandids::WxId(command));
    forwarded.SetEventObject(page);
    // The frame has this same id bound to onEdit; an event climbing up from the page would come
    // back here and be forwarded again without end.
    forwarded.StopPropagation();
    // True only when a handler took the event without skipping it, so a page that ignores Cut or
    // Paste does not mark the project.
    const bool handled = page->GetEventHandler()->ProcessEvent(forwarded);
    if (handled && kind != EEdit::Copy)
        if (CCustomPrjDoc* project = GetProject())
            project->SetModifiedFlag(TRUE);
}

void CCustomPrjFormView::onExport()
{
    CCustomPrjSheet* sheet = GetSheet();
    const auto active = sheet ? sheet->GetActivePageKind() : std::nullopt;
    wxWindow* page = active ? sheet->GetPageWindow(*active) : nullptr;
    if (auto* sequencer = dynamic_cast<CAnalSeqPage*>(page)) {
        sequencer->Export();
        return;
    }
    if (auto* timing = dynamic_cast<CAnalTAPage*>(page)) {
        timing->Export();
        return;
    }
    projectpages::ExportPage(page, GetFrame());
}

wxWindow* CCustomPrjFormView::activeSheetPage() const
{
    CCustomPrjSheet* sheet = GetSheet();
    const auto active = sheet ? sheet->GetActivePageKind() : std::nullopt;
    return active ? sheet->GetPageWindow(*active) : nullptr;
}

// Has to agree with printActivePage: a page enabled here needs a branch there that prints it, so
// keep the two in step when a page type is added.
bool CCustomPrjFormView::canPrintActivePage() const
{
    CCustomPrjSheet* sheet = GetSheet();
    const auto active = sheet ? sheet->GetActivePageKind() : std::nullopt;
    if (!activeSheetPage())
        return false;
    // A page that takes the page commands says itself whether it prints
    // now (an empty program does not); the others print by their route.
    if (IProjectPageCommands* commands = activePageCommands())
        return commands->CanDoPageCommand(pagecmd::Print);
    return PrintRouteOf(active) != EPrint::Nothing;
}

void CCustomPrjFormView::printActivePage()
{
    CCustomPrjSheet* sheet = GetSheet();
    const auto active = sheet ? sheet->GetActivePageKind() : std::nullopt;
    wxWindow* page = activeSheetPage();
    if (auto* sequencer = dynamic_cast<CAnalSeqPage*>(page)) {
        sequencer->Print();
    } else if (auto* timing = dynamic_cast<CAnalTAPage*>(page)) {
        timing->PrintSettings();
    } else if (auto* commands = dynamic_cast<IProjectPageCommands*>(page);
               commands && commands->CanDoPageCommand(pagecmd::Print)) {
        commands->DoPageCommand(pagecmd::Print);
    } else if (page && PrintRouteOf(active) != EPrint::Nothing) {
        // The page prints itself (its own dialog, or the print flow it runs).
        wxCommandEvent forwarded(wxEVT_MENU, wxID_PRINT);
        forwarded.SetEventObject(page);
        forwarded.StopPropagation();
        page->GetEventHandler()->ProcessEvent(forwarded);
    }
}

// The run state is read off the button's caption. The whole label is compared, so code that offers
// Stop has to set exactly kStopText through SetRunCaption.
bool CCustomPrjFormView::IsStopShown() const
{
    return m_pPanel && m_pPanel->GetRunButton()->GetLabel() == kStopText;
}

void CCustomPrjFormView::SetRunCaption(const char* caption)
{
    if (m_pPanel)
        m_pPanel->GetRunButton()->SetLabel(caption);
}

// Serves both Run and Stop, as one button does both. While something is busy a new run is not
// begun, but a click on Stop goes through, or the run could not be ended from here.
void CCustomPrjFormView::OnRun()
{
    CCustomPrjDoc* project = GetProject();
    IProjectWindowHost* app = projectwindowhost::Get();
    if (!project || !m_pPanel)
        return;
    if (!IsStopShown() && app && app->GetBusyCount() != 0)
        return;
    const ERun run = RunProcedureOf(project->GetData().GetTemplateInfo());
    if (m_run)
        m_run->OnRun(run);
    else
        AfxMessageBox(kNoRun, MB_OK | MB_ICONINFORMATION);
    // Mode and caption are read after OnRun, which may have changed both, so the panel choice
    // rests on the state the run has left behind. Without a host the mode counts as 0.
    const DWORD mode = app ? app->GetRequiredHardwareMode() : 0;
    IProjectFrame* frame = mainFrame();
    switch (PanelAfterRun(IsStopShown(), mode, IsPerformanceRun(run))) {
    case EPanel::Show:
        if (frame)
            frame->ShowHardwarePanel(TRUE);
        break;
    case EPanel::Hide:
        if (frame)
            frame->ShowHardwarePanel(FALSE);
        break;
    case EPanel::Unchanged:
        break;
    }
}

// --- the form ------------------------------------------------------------------------------

CCustomPrjFormPanel::CCustomPrjFormPanel(wxWindow* parent, CCustomPrjFormView* view)
    : CProjectFormPanelOf(parent, view)
{
    // The controls must be there first, because bindHandlers also binds directly on some of them.
    build();
    bindHandlers();
}

CCustomPrjFormPanel::~CCustomPrjFormPanel() = default;

// Makes the controls of the different project kinds together, in one Run box. ShowControlsOf later
// hides those the project's template does not use, so a control that is not seen still exists and
// can be given values.
void CCustomPrjFormPanel::build()
{
    wxBoxSizer* top = makeSheetColumn();

    auto* box = makeRunControlsBox("Run");
    wxWindow* area = box->GetStaticBox();

    // The output file (capture) or the time interval and performance file.
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* output = new wxBoxSizer(wxHORIZONTAL);
    m_pOutputLabel = new wxStaticText(area, ID_OUTPUT_LABEL, "Output F&ile :");
    m_pOutputFile = new wxTextCtrl(area, ID_OUTPUT_FILE, "", wxDefaultPosition, wxSize(90, -1));
    m_pOutputBrowse = new wxButton(area, ID_OUTPUT_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    output->Add(m_pOutputLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    output->Add(m_pOutputFile, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    output->Add(m_pOutputBrowse, 0, wxALIGN_CENTER_VERTICAL);
    left->Add(output, 0, wxEXPAND | wxBOTTOM, 6);
    addPreTrigger(left, area, 4);
    m_pIntervalLabel = new wxStaticText(area, ID_INTERVAL_LABEL, "500 us");
    m_pInterval = new CScrollBarEx(area, ID_INTERVAL, wxDefaultPosition, wxSize(120, -1));
    left->Add(m_pIntervalLabel, 0, wxBOTTOM, 2);
    left->Add(m_pInterval, 0, wxEXPAND | wxBOTTOM, 4);
    auto* perf = new wxBoxSizer(wxHORIZONTAL);
    m_pSaveIntoFile = new wxCheckBox(area, ID_SAVE_INTO_FILE, "Save int&o file");
    m_pPerformanceFile = new wxTextCtrl(area, ID_PERFORMANCE_FILE, "", wxDefaultPosition, wxSize(90, -1));
    m_pPerformanceBrowse =
        new wxButton(area, ID_PERFORMANCE_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    perf->Add(m_pSaveIntoFile, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    perf->Add(m_pPerformanceFile, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    perf->Add(m_pPerformanceBrowse, 0, wxALIGN_CENTER_VERTICAL);
    left->Add(perf, 0, wxEXPAND);
    box->Add(left, 1, wxEXPAND | wxALL, 4);

    // Auto run and the exerciser.
    wxBoxSizer* middle = makeAutoRunColumn(area);
    addRunExerciser(middle, area);
    box->Add(middle, 0, wxEXPAND | wxALL, 4);

    // The sample memory, Run and Abort.
    addMemoryAndRunButtons(box, area, "Samp&les No :", 90, kRunText);

    // The run controls keep their distance to the bottom edge; the sheet
    // takes the rest.
    top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(top);
    m_pAutoRunCount->Initialize(0, 6);
    m_pPreTrigger->SetRange(1, 99, 10);
    // Positions count from 0, so the last one is one less than their number.
    m_pInterval->SetRange(0, kTimeIntervalPositions - 1, 5);
}

void CCustomPrjFormPanel::bindHandlers()
{
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(false); }, ID_OUTPUT_BROWSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(true); }, ID_PERFORMANCE_BROWSE);
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_bShowing && form())
            form()->SetOutputFile(PathFromWx(m_pOutputFile->GetValue()));
    }, ID_OUTPUT_FILE);
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_bShowing && form())
            form()->SetPerformanceOutput(PathFromWx(m_pPerformanceFile->GetValue()));
    }, ID_PERFORMANCE_FILE);
    bindBarScroll(ID_PRE_TRIGGER, [this](wxScrollEvent& event) { onScroll(event); });
    bindBarScroll(ID_INTERVAL, [this](wxScrollEvent& event) { onScroll(event); });
    bindFormHandlers();
    bindRunExerciser();
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (!form())
            return;
        form()->SetSaveIntoFile(m_pSaveIntoFile->GetValue());
        ShowForm(*form());
    }, ID_SAVE_INTO_FILE);
    // Focus events do not climb to the parent, so these two are bound on the controls and not by
    // id on the panel.
    m_pSamples->Bind(wxEVT_KILL_FOCUS, &CCustomPrjFormPanel::onSamplesLeft, this);
    m_pAutoRunCount->Bind(wxEVT_KILL_FOCUS, &CCustomPrjFormPanel::onAutoRunCountLeft, this);
    // The settings page tells of a changed sample memory (its second-port
    // choice): the samples value, its length and the Entire Memory caption
    // are read again.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (!form())
            return;
        if (const int kept = CProjectFormView::KeptSampleMemorySize(); kept > 0)
            form()->SetMemorySize(static_cast<DWORD>(kept));
        form()->Load();
        ShowMemorySize(*form());
        ShowForm(*form());
    }, ID_MEMORY_SIZE_CHANGED);
    // The project's data-block file may have changed: the packet page and
    // the USB 2 exerciser program page read it again; the message ends here.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        if (event.GetEventObject() != this && m_pSheet) {
            for (EPage kind : {PagePacket, PageUsb2ExerciserProgram}) {
                if (wxWindow* page = m_pSheet->GetPageWindow(kind))
                    passReloadTo(page, ID_RELOAD_DATA_BLOCKS, true);
            }
        }
    }, ID_RELOAD_DATA_BLOCKS);
}

void CCustomPrjFormPanel::EnableProtocolAnalyzerControls(bool enable)
{
    for (wxWindow* w : {static_cast<wxWindow*>(m_pOutputLabel), static_cast<wxWindow*>(m_pOutputFile),
                        static_cast<wxWindow*>(m_pOutputBrowse)})
        if (w)
            w->Enable(enable);
}

CCustomPrjSheet* CCustomPrjFormPanel::MakeSheet(CCustomPrjDoc* doc)
{
    dropSheet(m_pSheet);
    m_pSheet = new CCustomPrjSheet(this, doc);
    placeSheet(m_pSheet);
    return m_pSheet;
}

void CCustomPrjFormPanel::ShowControlsOf(const CCustomPrjTemplateInfo& info)
{
    // Kept because ShowForm and onScroll ask it later which controls are in use.
    m_controls = ControlsOf(info);
    const SControls& c = m_controls;
    for (wxWindow* w : {static_cast<wxWindow*>(m_pOutputLabel), static_cast<wxWindow*>(m_pOutputFile),
                        static_cast<wxWindow*>(m_pOutputBrowse)})
        w->Show(c.outputFile);
    m_pPreTriggerLabel->Show(c.preTrigger);
    m_pPreTrigger->Show(c.preTrigger);
    m_pPartial->Show(c.memoryChoice);
    m_pEntire->Show(c.memoryChoice);
    for (wxWindow* w : {static_cast<wxWindow*>(m_pAutoRun), static_cast<wxWindow*>(m_pAutoRunCount),
                        static_cast<wxWindow*>(m_pTimes)})
        w->Show(c.autoRun);
    m_pIntervalLabel->Show(c.timeInterval);
    m_pInterval->Show(c.timeInterval);
    for (wxWindow* w : {static_cast<wxWindow*>(m_pSaveIntoFile), static_cast<wxWindow*>(m_pPerformanceFile),
                        static_cast<wxWindow*>(m_pPerformanceBrowse)})
        w->Show(c.saveIntoFile);
    m_pSaveIntoFile->Enable(c.saveIntoFileEnabled);
    m_pSamplesLabel->Show(c.samplesLabel);
    m_pSamples->Show(c.samplesEdit);
    m_pRunExerciser->Show(c.runExerciser);
    m_pAbort->Show(c.abort);
    // Show does not move anything by itself; the sizer has to give the room of hidden controls to
    // the others.
    Layout();
}

// Copies the form to the controls and relies on ShowControlsOf having filled m_controls.
// m_bShowing is set meanwhile, so handlers that test it take a change for the program's and not
// the user's.
void CCustomPrjFormPanel::ShowForm(const CCustomPrjForm& f)
{
    m_bShowing = true;
    // Rewriting an equal text could move the caret while the user types, so it is compared first.
    // ChangeValue, unlike SetValue, sends no text event.
    if (m_controls.outputFile && m_pOutputFile->GetValue() != PathToWx(f.m_strOutputFile))
        m_pOutputFile->ChangeValue(PathToWx(f.m_strOutputFile));
    showPreTrigger(f.m_strPreTriggerCaption, f.m_nPreTrigger);
    if (m_controls.timeInterval) {
        m_pIntervalLabel->SetLabel(ToWx(f.m_strTimeIntervalCaption));
        showBarPosition(*m_pInterval, f.m_nTimeIntervalPosition);
    }
    // With the Partial and Entire choice, the last argument is true when Entire Memory is off.
    // Without it there is no choice to show, hence the empty optional, and the argument follows
    // the save-into-file box.
    if (m_controls.memoryChoice)
        showSampleCount(f.m_dwSamples, f.m_bEntireMemory, !f.m_bEntireMemory);
    else
        showSampleCount(f.m_dwSamples, std::nullopt, f.m_bSaveIntoFile);
    showAutoRun(f.m_bAutoRun, f.m_nAutoRunCount);
    m_pRunExerciser->SetValue(f.m_bRunExerciser);
    m_pSaveIntoFile->SetValue(f.m_bSaveIntoFile);
    if (m_pPerformanceFile->GetValue() != PathToWx(f.m_strPerformanceOutput))
        m_pPerformanceFile->ChangeValue(PathToWx(f.m_strPerformanceOutput));
    m_pPerformanceFile->Enable(f.m_bSaveIntoFile);
    m_pPerformanceBrowse->Enable(f.m_bSaveIntoFile);
    m_bShowing = false;
}

void CCustomPrjFormPanel::onBrowse(bool performance)
{
    if (!form())
        return;
    if (performance && !form()->m_bSaveIntoFile)
        return;
    CMorvenalFileDialog dialog(TRUE, performance ? "*.paf" : "*.smp", nullptr, OFN_HIDEREADONLY,
                               performance ? kPerformanceFilter : kOutputFilter, this);
    dialog.SetTitle("Select Output File");
    if (dialog.DoModal() != IDOK)
        return;
    if (performance)
        form()->ChoosePerformanceOutput(dialog.GetPathName());
    else
        form()->ChooseOutputFile(dialog.GetPathName());
    ShowForm(*form());
}

void CCustomPrjFormPanel::onScroll(wxScrollEvent& event)
{
    event.Skip();
    // The event object does not live until the deferred call, so the id is copied out and captured
    // by value.
    const int id = event.GetId();
    // The bar has moved its thumb by now.
    CallAfter([this, id] {
        if (!form())
            return;
        // A bar hidden for this project kind must not change the form, even if it sends a scroll
        // event.
        if (id == ID_PRE_TRIGGER && m_controls.preTrigger)
            form()->SetPreTrigger(m_pPreTrigger->GetScrollPos());
        else if (id == ID_INTERVAL && m_controls.timeInterval)
            form()->SetTimeIntervalPosition(m_pInterval->GetScrollPos());
        ShowForm(*form());
    });
}

void CCustomPrjFormPanel::onSamplesLeft(wxFocusEvent& event)
{
    event.Skip();
    // While a refusal is being shown its message box takes the focus itself, and that must not
    // raise a second one.
    if (m_bRefusing || m_bShowing || !form() || !sampleCountEnabled())
        return;
    const DWORD count = typedSampleCount();
    if (count == form()->m_dwSamples)
        return;
    if (const std::optional<CString> refused = form()->LeaveSampleCount(count))
        refuseSampleCount(*refused, MB_OK);
}

void CCustomPrjFormPanel::onAutoRunCountLeft(wxFocusEvent& event)
{
    event.Skip();
    if (!form() || !m_pAutoRunCount->IsEnabled())
        return;
    const long value = typedAutoRunCount();
    // Nothing more to do when the value is unchanged or LeaveAutoRunCount returns true; only a
    // changed and refused value goes on.
    if (value == form()->m_nAutoRunCount || form()->LeaveAutoRunCount(value))
        return;
    if (m_bRefusing)
        return;
    // Set before the call is deferred, so another loss of focus in between does not queue a second
    // message.
    m_bRefusing = true;
    // A message box opened inside a focus handler would disturb the focus change under way, so it
    // waits until the event is done.
    CallAfter([this] {
        AfxMessageBox(kAutoRunRefused, MB_OK | MB_ICONEXCLAMATION);
        if (m_pAutoRunCount) {
            m_pAutoRunCount->SetFocus();
            m_pAutoRunCount->SelectAll();
        }
        // Cleared only after the box has closed and the focus is back in the field, with the text
        // selected for retyping.
        m_bRefusing = false;
    });
}
