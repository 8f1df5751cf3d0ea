/*
 * Builds the window of a capture project and carries each user action from its controls to the
 * project's form object. The view makes the form and the run, then the frame, then the command
 * routes; closing turns the routes off, cancels the run and releases the settings before the
 * window goes. The panel lays out its controls first and binds events to them after. Radio
 * buttons, text fields and file dialogs change the form object, and ShowForm writes its state back
 * into the controls. While ShowForm runs, m_bShowing is set, so that the handlers which test it do
 * not take the program's own writing for user input.
 */
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapDlg.h"

#include "app/analysis/FormViewFit.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/projects/ui/ProjectPages.h"
#include "app/controls/ChildFrame.h"
#include "app/projects/ui/EasyRunHost.h"
#include "app/projects/capture/EasyCaptureRun.h"
#include "app/projects/capture/ProjectPageActions.h"
#include "app/controls/CommandIds.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/controls/ScrollBarEx.h"
#include "common/MorvenalEdit.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/defs.h>
#include <wx/aui/tabmdi.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

// A wxDocTemplate creates its view from this class information with no arguments, so the set-up
// that needs a document waits for OnCreate.
wxIMPLEMENT_DYNAMIC_CLASS(CAnalCapFormView, CProjectFormView);

namespace {

using platform::wx::PathFromWx;
using platform::wx::PathToWx;

} // namespace

// --- the view ------------------------------------------------------------------------------

CAnalCapFormView::CAnalCapFormView() = default;

// Defined here because the header only forward declares CPageCommandRoutes, and the unique_ptr
// needs the full type to delete it.
CAnalCapFormView::~CAnalCapFormView() = default;

// Fails before anything is made when the document is not a CAnalCapDoc or there is no main window,
// so a false return leaves nothing to undo.
bool CAnalCapFormView::OnCreate(wxDocument* doc, long)
{
    auto* project = dynamic_cast<CAnalCapDoc*>(doc);
    wxAuiMDIParentFrame* parent = MainParent();
    if (!project || !parent)
        return false;
    makeFormAndRun(*project);
    CChildFrame* frame = makePanelFrame(doc, parent, this);
    // Copy, Cut and Paste belong to the note page; Export to the settings
    // and note pages; Print to the exerciser, settings and note pages, each
    // of which prints itself, and Print Preview to the exerciser page.
    m_routes = std::make_unique<projectpages::CPageCommandRoutes>(
        frame, [this] { return activeSheetPage(); }, [project] { project->SetModifiedFlag(TRUE); });
    bindPagePrinting();
    // wxWidgets sends these update events again and again, so the three items follow a page change
    // without the sheet having to report it. The sheet is asked for each time because MakeSheet
    // can replace it; a pointer kept from here would outlive it. With an empty sheet the kind has
    // no value, which compares unequal to PageNote and disables the items.
    for (int command : {commandids::ID_EDIT_COPY, commandids::ID_EDIT_CUT, commandids::ID_EDIT_PASTE}) {
        frame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
            CAnalCapSheet* sheet = GetSheet();
            e.Enable(sheet && sheet->GetActivePageKind() == capsheet::PageNote);
        }, commandids::WxId(command));
    }
    frame->Show(true);
    return true;
}

// Gives null when there is no sheet or the sheet has no active page. A kind with a value implies a
// sheet, so the return line needs no second test of the pointer.
wxWindow* CAnalCapFormView::activeSheetPage() const
{
    CAnalCapSheet* sheet = GetSheet();
    const auto kind = sheet ? sheet->GetActivePageKind() : std::nullopt;
    return kind ? sheet->GetPageWindow(*kind) : nullptr;
}

// An activation that arrives before OnCreate has made the routes finds none and does nothing.
void CAnalCapFormView::OnActivateView(bool activate, wxView*, wxView*)
{
    if (m_routes)
        m_routes->Install(activate);
}

// The base class goes first because it closes the document, which can be refused, for instance
// when the user cancels the question about saving. In that case the routes, the run and the
// settings must all stay as they are.
bool CAnalCapFormView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    if (m_routes)
        m_routes->Install(false);
    // A capture that runs ends with its window.
    if (m_run)
        m_run->Cancel();
    // The run engine must not keep the settings of a project that goes,
    // nor those of its run.
    CAnalCapDoc* project = GetProject();
    // Two addresses are handed over, the project's own settings and those of the run, with null
    // standing in for a missing one. This has to happen while both objects still exist, and after
    // the cancel.
    ReleaseSettings({project ? &project->GetSettings() : nullptr, m_run ? &m_run->GetRunSettings() : nullptr});
    // The panel pointer is dropped only when closeWindow returns true; otherwise the view keeps
    // it.
    if (closeWindow(deleteWindow))
        m_pPanel = nullptr;
    return true;
}

void CAnalCapFormView::InitView()
{
    // The board is made ready for the project: the capture's hardware mode,
    // the project's settings in the run engine, and the memory read with the
    // project's second-port choice.
    prepareWindow(1, true, GetProject()->GetSettings().m_bSecondPort != 0);
}

// --- the form ------------------------------------------------------------------------------

CAnalCapFormPanel::CAnalCapFormPanel(wxWindow* parent, CAnalCapFormView* view)
    : CProjectFormPanelOf(parent, view)
{
    // The order matters: bindHandlers binds directly to m_pSamples and m_pAutoRunCount, which do
    // not exist until build has made them.
    build();
    bindHandlers();
}

CAnalCapFormPanel::~CAnalCapFormPanel() = default;

void CAnalCapFormPanel::build()
{
    wxBoxSizer* top = makeSheetColumn();

    auto* box = makeRunControlsBox("Analyzer");
    // The controls become children of the static box, not of the panel. Their command events still
    // climb through the box to the panel, which is why bindHandlers can bind most of them there by
    // id.
    wxWindow* area = box->GetStaticBox();

    // The analyzers and their output files.
    auto* left = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP opens a new group here and the next two buttons join it, so choosing one of the
    // three clears the others. A button put between them with the same style would split the
    // group.
    m_pProtocol = new wxRadioButton(area, ID_PROTOCOL, "Protocol Analyzer", wxDefaultPosition, wxDefaultSize,
                                    wxRB_GROUP);
    m_pTiming = new wxRadioButton(area, ID_TIMING, "Timing Analyzer");
    m_pBoth = new wxRadioButton(area, ID_BOTH, "Both Analyzers");
    auto* radios = new wxBoxSizer(wxVERTICAL);
    for (wxRadioButton* radio : {m_pProtocol, m_pTiming, m_pBoth})
        radios->Add(radio, 0, wxBOTTOM, 2);
    auto* analyzers = new wxBoxSizer(wxHORIZONTAL);
    analyzers->Add(radios, 0, wxRIGHT, 10);
    auto* files = new wxFlexGridSizer(3, 4, 6);
    // Column 1 holds the file name fields, so they take the spare width while labels and browse
    // buttons keep theirs.
    files->AddGrowableCol(1);
    m_pProtocolLabel = new wxStaticText(area, ID_PROTOCOL_LABEL, "Protocol Output F&ile");
    m_pProtocolFile = new wxTextCtrl(area, ID_PROTOCOL_FILE, "", wxDefaultPosition, wxSize(110, -1));
    m_pProtocolBrowse = new wxButton(area, ID_PROTOCOL_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_pTimingLabel = new wxStaticText(area, ID_TIMING_LABEL, "Timing Output Fi&le");
    m_pTimingFile = new wxTextCtrl(area, ID_TIMING_FILE, "", wxDefaultPosition, wxSize(110, -1));
    m_pTimingBrowse = new wxButton(area, ID_TIMING_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // The list order fills the three-column grid row by row: label, field and button for the
    // protocol file, then the same for the timing file. The casts give the different control types
    // one element type for the list.
    for (wxWindow* w : {static_cast<wxWindow*>(m_pProtocolLabel), static_cast<wxWindow*>(m_pProtocolFile),
                        static_cast<wxWindow*>(m_pProtocolBrowse), static_cast<wxWindow*>(m_pTimingLabel),
                        static_cast<wxWindow*>(m_pTimingFile), static_cast<wxWindow*>(m_pTimingBrowse)})
        files->Add(w, 0, wxALIGN_CENTER_VERTICAL | (w == m_pProtocolFile || w == m_pTimingFile ? wxEXPAND : 0));
    left->Add(files, 0, wxEXPAND | wxTOP, 2);
    analyzers->Add(left, 1, wxEXPAND);
    box->Add(analyzers, 1, wxEXPAND | wxALL, 4);

    // Auto run, the pre-trigger share and the exerciser.
    wxBoxSizer* middle = makeAutoRunColumn(area);
    addPreTrigger(middle, area, 6);
    addRunExerciser(middle, area);
    box->Add(middle, 0, wxEXPAND | wxALL, 4);

    // The sample memory, Run and Abort.
    addMemoryAndRunButtons(box, area, "Samp&les No", 110, "&Run");

    top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    top->AddSpacer(BottomMargin(1.0));
    SetSizer(top);
    m_pAutoRunCount->Initialize(0, 6);
}

void CAnalCapFormPanel::bindHandlers()
{
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onAnalyzer(CAnalCapForm::analyzerProtocol); }, ID_PROTOCOL);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onAnalyzer(CAnalCapForm::analyzerTiming); }, ID_TIMING);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onAnalyzer(CAnalCapForm::analyzerBoth); }, ID_BOTH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(false); }, ID_PROTOCOL_BROWSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(true); }, ID_TIMING_BROWSE);
    // Each typed character updates the form at once, so no separate step is needed to collect the
    // file names before a run.
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_bShowing && form())
            form()->SetProtocolOutput(PathFromWx(m_pProtocolFile->GetValue()));
    }, ID_PROTOCOL_FILE);
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_bShowing && form())
            form()->SetTimingOutput(PathFromWx(m_pTimingFile->GetValue()));
    }, ID_TIMING_FILE);
    bindBarScroll(ID_PRE_TRIGGER, [this](wxScrollEvent& event) { onPreTrigger(event); });
    bindFormHandlers();
    bindRunExerciser();
    // Focus events do not climb to the parent as command events do, so these two handlers must sit
    // on the controls themselves.
    m_pSamples->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) { onSampleCountLeft(event); });
    m_pAutoRunCount->Bind(wxEVT_KILL_FOCUS, &CAnalCapFormPanel::onAutoRunCountLeft, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { TakeMemorySize(); }, ID_ANALCAP_MEMORY_SIZE_CHANGED);
    Bind(wxEVT_MENU, &CAnalCapFormPanel::onReloadDataBlocks, this, ID_ANALCAP_RELOAD_DATA_BLOCKS);
}

// The old sheet is dropped before the new one is made and m_pSheet is set. The sheet's constructor
// leaves the notebook empty; its pages come with AddPages.
CAnalCapSheet* CAnalCapFormPanel::MakeSheet(CAnalCapDoc* doc, CAnalPrjSettings* settings)
{
    dropSheet(m_pSheet);
    m_pSheet = new CAnalCapSheet(this, doc, settings);
    placeSheet(m_pSheet);
    return m_pSheet;
}

void CAnalCapFormPanel::ShowForm(const CAnalCapForm& f)
{
    // Must stay set until the last control is written, since a handler running in between would
    // send half-shown values back to the form.
    m_bShowing = true;
    m_pProtocol->SetValue(f.m_nAnalyzer == CAnalCapForm::analyzerProtocol);
    m_pTiming->SetValue(f.m_nAnalyzer == CAnalCapForm::analyzerTiming);
    m_pBoth->SetValue(f.m_nAnalyzer == CAnalCapForm::analyzerBoth);
    for (wxWindow* w : {static_cast<wxWindow*>(m_pProtocolLabel), static_cast<wxWindow*>(m_pProtocolFile),
                        static_cast<wxWindow*>(m_pProtocolBrowse)})
        w->Enable(f.ProtocolOutputEnabled());
    for (wxWindow* w : {static_cast<wxWindow*>(m_pTimingLabel), static_cast<wxWindow*>(m_pTimingFile),
                        static_cast<wxWindow*>(m_pTimingBrowse)})
        w->Enable(f.TimingOutputEnabled());
    // Text that already matches is left alone, so the caret and selection survive when the form is
    // shown again. ChangeValue, unlike SetValue, sends no wxEVT_TEXT.
    if (m_pProtocolFile->GetValue() != PathToWx(f.m_strProtocolOutput))
        m_pProtocolFile->ChangeValue(PathToWx(f.m_strProtocolOutput));
    if (m_pTimingFile->GetValue() != PathToWx(f.m_strTimingOutput))
        m_pTimingFile->ChangeValue(PathToWx(f.m_strTimingOutput));
    showPreTrigger(f.m_strPreTriggerCaption, f.GetPreTrigger());
    showSampleCount(f.m_dwSampleCount, f.IsEntireMemory(), f.SampleCountEnabled());
    showAutoRun(f.m_bAutoRun, f.m_nAutoRunCount);
    m_pRunExerciser->SetValue(f.m_bRunExerciser);
    m_pRunExerciser->Show();
    m_bShowing = false;
}

// Gives null both for an unknown id and for a control that is not a text field.
wxTextCtrl* CAnalCapFormPanel::ControlText(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

void CAnalCapFormPanel::onAnalyzer(int choice)
{
    if (m_bShowing || !form())
        return;
    form()->ChooseAnalyzers(choice);
    // The choice decides which output file controls are enabled, so the whole form is shown again.
    ShowForm(*form());
    // The trigger list offers "Timing Patterns" only with the timing analyzer.
    if (m_pSheet)
        if (auto* page = dynamic_cast<CAnalCapDlg*>(m_pSheet->GetPageWindow(capsheet::PageTrigger)))
            page->RefreshTriggerList();
}

// Cancelling the dialog leaves the form as it was.
void CAnalCapFormPanel::onBrowse(bool timing)
{
    if (!form())
        return;
    CMorvenalFileDialog dialog(TRUE, timing ? "*.tas" : "*.smp", nullptr, OFN_HIDEREADONLY,
                               timing ? kTimingFilter : kProtocolFilter, this);
    dialog.SetTitle(timing ? "Select Timing Analyzer Output File" : "Select Output File");
    if (dialog.DoModal() != IDOK)
        return;
    if (timing)
        form()->ChooseTimingOutputFile(dialog.GetPathName());
    else
        form()->ChooseProtocolOutputFile(dialog.GetPathName());
    // The fields are filled from the form, not from the dialog, so they show the name as the form
    // holds it.
    ShowForm(*form());
}

void CAnalCapFormPanel::onAutoRunCountLeft(wxFocusEvent& event)
{
    event.Skip();
    // A disabled field cannot take the focus back, so its content is not checked.
    if (!form() || !m_pAutoRunCount->IsEnabled())
        return;
    // The range is tested on the long before the cast to int. A typed 0 fails the first test and
    // never reaches LeaveAutoRunCount; a value the form itself refuses also brings the focus back.
    const long value = typedAutoRunCount();
    // The field's own range reaches 1,000,000; the settings take 999,999.
    if (value >= 1 && value <= CAnalCapForm::kMaxAutoRunField && form()->LeaveAutoRunCount(static_cast<int>(value)))
        return;
    refocusAutoRunCount();
}

// The event is not skipped, so it climbs no further than this panel, whether or not a page was
// there to take it.
void CAnalCapFormPanel::onReloadDataBlocks(wxCommandEvent& event)
{
    // The data capture and trigger page reloads its data-block list when it
    // is there; it hears the message through the sheet. The message handed
    // on comes back up here when the page leaves it: it ends here.
    if (event.GetEventObject() == this)
        return;
    if (m_pSheet) {
        if (wxWindow* page = m_pSheet->GetPageWindow(capsheet::PageTrigger))
            passReloadTo(page, ID_ANALCAP_RELOAD_DATA_BLOCKS, false);
    }
}
