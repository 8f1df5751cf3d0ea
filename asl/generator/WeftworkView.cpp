/*
 * Shows the script wizard as a form of five pages around one shared editor, either inside a
 * document view or alone in a dialog. The view creates the frame and the form and passes document
 * updates on to the form. The form keeps the current step; Next and Back let certain pages
 * validate, write or refuse before moveTo shows the neighbouring one. Editor events mark the
 * document changed, and a compile request runs the writer, then refreshes the result box and the
 * current page. Detach has to come before the view or the document goes, because the form holds
 * plain pointers to both.
 */
#include "asl/generator/WeftworkView.h"

#include "asl/generator/LineNumberMargin.h"
#include "asl/generator/ScriptEditorView.h"
#include "asl/generator/WeftworkDoc.h"
#include "asl/generator/WizardPages.h"
#include "platform/MessageBox.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cstdio>

using namespace weftwork;

namespace {

// The one maker shared by all views, empty until SetFrameMaker is called. As a local static it is
// constructed on first use, so it can be set at any point of the program's start.
CWeftworkView::FrameMaker& frameMaker()
{
    static CWeftworkView::FrameMaker maker;
    return maker;
}

} // namespace

// --- view -------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(CWeftworkView, wxView);

void CWeftworkView::SetFrameMaker(FrameMaker maker)
{
    frameMaker() = std::move(maker);
}

CWeftworkView::~CWeftworkView()
{
    // Covers a view deleted without a completed OnClose; after one, m_pForm is already null.
    if (m_pForm)
        m_pForm->Detach();
}

bool CWeftworkView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    // The form belongs to its parent window and may outlive this view, so its back pointers are
    // cleared before the view forgets it. A refused close returned above and leaves the form
    // working.
    if (m_pForm)
        m_pForm->Detach();
    m_pForm = nullptr;
    return true;
}

bool CWeftworkView::OnCreate(wxDocument* doc, long)
{
    auto* document = dynamic_cast<CWeftworkDoc*>(doc);
    if (!document)
        return false;
    wxFrame* frame = nullptr;
    if (frameMaker())
        frame = frameMaker()(doc, this);
    // Used when no maker is set and also when the maker returns null.
    if (!frame)
        frame = new wxDocChildFrame(doc, this, wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame), wxID_ANY,
                                    "Script Generator", wxDefaultPosition, wxSize(1000, 760));
    SetFrame(frame);
    m_pForm = new CWeftworkForm(frame, this, document);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pForm, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
    frame->Show(true);
    return true;
}

void CWeftworkView::OnUpdate(wxView*, wxObject*)
{
    if (!m_pForm)
        return;
    // The first update does the full first load of the form; each later one only tells it that the
    // model changed. The flag is set before the call, so an update raised from inside
    // InitialUpdate takes the second path.
    if (!m_bInitialised) {
        m_bInitialised = true;
        m_pForm->InitialUpdate();
        return;
    }
    m_pForm->ModelChanged();
}

CWeftworkDoc* CWeftworkView::GetWeftworkDoc() const
{
    return dynamic_cast<CWeftworkDoc*>(GetDocument());
}

int CWeftworkView::GetStep() const
{
    // Without a form the answer is the first step, for which the document asks no save question on
    // closing.
    return m_pForm ? m_pForm->GetStep() : StepDefinition;
}

bool CWeftworkView::SaveScript()
{
    return m_pForm && m_pForm->SaveScript();
}

// --- form -------------------------------------------------------------------------------

CWeftworkForm::CWeftworkForm(wxWindow* parent, CWeftworkView* view, CWeftworkDoc* doc)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_pView(view), m_pDoc(doc)
{
    m_pCaption = new wxStaticText(this, wxID_ANY, "Script Generator");
    m_pCaption->SetFont(m_pCaption->GetFont().Bold());
    m_pBook = new wxSimplebook(this, wxID_ANY, wxDefaultPosition, wxSize(800, 215));
    buildToolBar();
    m_pIntro = new wxStaticText(this, IdIntro,
                                "Script Generator\n\nCreate a new decoding script or load an existing one, then "
                                "define its endpoints, options, valid ranges and decoding statements step by step.");
    m_pMargin = new CLineNumberMargin(this, IdMargin, wxDefaultPosition, wxSize(40, -1));
    m_pEditor = new CScriptEditorView(this, IdEditor, wxDefaultPosition, wxSize(400, 200));
    m_pEditor->SetUpForGenerator();
    m_pEditor->SetLineNumberMargin(m_pMargin);
    m_pEndpoints = new wxListCtrl(this, IdEndpointList, wxDefaultPosition, wxSize(400, 200),
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
    const std::pair<const char*, int> columns[] = {
        {"Endpoint ID", 136}, {"Endpoint No.", 80}, {"Type", 70}, {"Max Packet Size", 100}, {"Direction", 70}};
    for (const auto& [title, width] : columns)
        m_pEndpoints->AppendColumn(title, wxLIST_FORMAT_CENTRE, width);
    // Without wrapping, a row of the box is a line of the text, which ClickOnCompileResult relies
    // on to find the clicked message.
    m_pResult = new wxTextCtrl(this, IdCompileResult, "", wxDefaultPosition, wxSize(-1, 100),
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    m_pBack = new wxButton(this, IdBack, kBackText);
    m_pNext = new wxButton(this, IdNext, kNextText);
    m_pHelp = new wxButton(this, IdHelp, "&Help");

    m_writer.SetEditor(m_pEditor);
    // The writer works on the document's own model, not a copy, so the pages, the result box and
    // the writer see the same compile. The document must therefore outlive its use.
    m_writer.SetModel(&doc->GetModel());

    m_pages[StepDefinition] = new CDefProtocolPage(m_pBook, this);
    m_pages[StepExtraction] = new CProExtractionPage(m_pBook, this);
    m_pages[StepOptions] = new CDefOptionsPage(m_pBook, this);
    m_pages[StepRanges] = new CValidRangesPage(m_pBook, this);
    m_pages[StepStatements] = new CDecodingStatementsPage(m_pBook, this);
    // Pages are added in array order, so a step number is both the index into m_pages and the page
    // index in the book. A new step has to keep the two the same.
    for (CWizardPage* page : m_pages)
        m_pBook->AddPage(page, wxString());

    // Intro, margin with editor, and endpoint list share this row; EnableDisableControls shows
    // those that the step needs, and the hidden ones take no space.
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(m_pIntro, 1, wxEXPAND | wxALL, 10);
    middle->Add(m_pMargin, 0, wxEXPAND);
    middle->Add(m_pEditor, 1, wxEXPAND | wxLEFT, 5);
    middle->Add(m_pEndpoints, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_pBack, 0, wxRIGHT, 5);
    buttons->Add(m_pNext, 0, wxRIGHT, 5);
    buttons->Add(m_pHelp, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pCaption, 0, wxALL, 5);
    sizer->Add(m_pBook, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(m_pToolBar, 0, wxEXPAND | wxTOP, 5);
    sizer->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(m_pResult, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);

    m_pBack->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrevButton(); });
    m_pNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNextButton(); });
    // Help has nothing to show.
    m_pHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {});
    Bind(EVT_SCRIPT_EDITOR_COMMAND, &CWeftworkForm::onEditorCommand, this);
    // Selecting and deselecting call the same page method, so the page also hears when no endpoint
    // is left selected. The list belongs to the form, hence the check that the extraction page is
    // the current one.
    m_pEndpoints->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        if (m_nStep == StepExtraction)
            static_cast<CProExtractionPage*>(m_pages[StepExtraction])->OnSelectEndpoint();
        e.Skip();
    });
    m_pEndpoints->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
        if (m_nStep == StepExtraction)
            static_cast<CProExtractionPage*>(m_pages[StepExtraction])->OnSelectEndpoint();
        e.Skip();
    });
    m_pResult->Bind(wxEVT_LEFT_DOWN, &CWeftworkForm::onResultClick, this);
    m_pResult->Bind(wxEVT_LEFT_DCLICK, &CWeftworkForm::onResultClick, this);
    // Puts the controls in their first-step state already here, before InitialUpdate has loaded
    // any page.
    EnableDisableControls(StepDefinition);
}

CWeftworkForm::~CWeftworkForm()
{
    // Detach clears m_pView, so a view that went first is not called here; in the dialog it is
    // null from the start.
    if (m_pView)
        m_pView->FormGone();
}

// After this the handlers that test m_pDoc do nothing, so events still queued for the form cannot
// reach a deleted document through them.
void CWeftworkForm::Detach()
{
    m_pView = nullptr;
    m_pDoc = nullptr;
}

const char* CWeftworkForm::ToolTipOf(int command)
{
    switch (command) {
    case wxID_FIND:
        return "Find";
    case wxID_REPLACE:
        return "Replace";
    case wxID_CUT:
        return "Cut";
    case wxID_COPY:
        return "Copy";
    case wxID_PASTE:
        return "Paste";
    case wxID_UNDO:
        return "Undo (Ctrl+Z)";
    case wxID_REDO:
        return "Redo (Ctrl+Y)";
    case wxID_PRINT:
        return "Print";
    case wxID_PREVIEW:
        return "Print preview";
    case kCompileTool:
        return "Compile";
    default:
        return "";
    }
}

void CWeftworkForm::buildToolBar()
{
    m_pToolBar = new wxToolBar(this, IdToolbar, wxDefaultPosition, wxDefaultSize, wxTB_FLAT | wxTB_HORIZONTAL);
    const std::pair<int, wxArtID> tools[] = {
        {wxID_FIND, wxART_FIND},   {wxID_REPLACE, wxART_FIND_AND_REPLACE}, {0, wxArtID()},
        {wxID_CUT, wxART_CUT},     {wxID_COPY, wxART_COPY},                {wxID_PASTE, wxART_PASTE},
        {0, wxArtID()},            {wxID_UNDO, wxART_UNDO},                {wxID_REDO, wxART_REDO},
        {0, wxArtID()},            {wxID_PRINT, wxART_PRINT},              {wxID_PREVIEW, wxART_REPORT_VIEW},
        {0, wxArtID()},            {kCompileTool, wxART_EXECUTABLE_FILE},
    };
    // An id of 0 in the table stands for a separator.
    for (const auto& [id, art] : tools) {
        if (!id) {
            m_pToolBar->AddSeparator();
            continue;
        }
        m_pToolBar->AddTool(id, ToolTipOf(id), wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(16, 16)),
                            ToolTipOf(id));
    }
    m_pToolBar->Realize();
    m_pToolBar->Bind(wxEVT_TOOL, &CWeftworkForm::onTool, this);
    m_pToolBar->Bind(wxEVT_UPDATE_UI, &CWeftworkForm::onUpdateTool, this);
}

void CWeftworkForm::onTool(wxCommandEvent& event)
{
    if (!m_pEditor)
        return;
    switch (event.GetId()) {
    case wxID_FIND:
        m_pEditor->ShowFindDialog(false);
        break;
    case wxID_REPLACE:
        m_pEditor->ShowFindDialog(true);
        break;
    case wxID_CUT:
        m_pEditor->Cut();
        break;
    case wxID_COPY:
        m_pEditor->Copy();
        break;
    case wxID_PASTE:
        m_pEditor->Paste();
        break;
    case wxID_UNDO:
        m_pEditor->Undo();
        break;
    case wxID_REDO:
        m_pEditor->Redo();
        break;
    case wxID_PRINT:
        m_pEditor->Print();
        break;
    case wxID_PREVIEW:
        m_pEditor->PrintPreview();
        break;
    case kCompileTool:
        m_pEditor->Compile();
        break;
    default:
        break;
    }
}

// Cut and Copy need a selection that is not empty, Paste needs text on the clipboard, and Find and
// Replace need some text in the editor. The remaining tools stay enabled.
void CWeftworkForm::onUpdateTool(wxUpdateUIEvent& event)
{
    switch (event.GetId()) {
    case wxID_CUT:
    case wxID_COPY:
        event.Enable(m_pEditor && m_pEditor->GetSelectionStart() != m_pEditor->GetSelectionEnd());
        break;
    case wxID_PASTE:
        event.Enable(m_pEditor && CScriptEditorView::ClipboardHasText());
        break;
    case wxID_FIND:
    case wxID_REPLACE:
        event.Enable(m_pEditor && m_pEditor->GetLength() > 0);
        break;
    default:
        event.Enable(true);
        break;
    }
}

// The first page is loaded from the model before it is shown and activated. The model's paths
// should be set by then; a later change to them arrives through ModelChanged.
void CWeftworkForm::InitialUpdate()
{
    m_bBuilt = true;
    m_pages[StepDefinition]->LoadFromModel();
    m_pBook->SetSelection(StepDefinition);
    m_pages[StepDefinition]->OnSetActive();
    EnableDisableControls(StepDefinition);
    UpdateCompileResultEdit();
}

void CWeftworkForm::ModelChanged()
{
    // Only the first page is reloaded; on a later step the change is left for the page's own
    // loading, so what is being edited there is not overwritten.
    if (m_nStep == StepDefinition)
        m_pages[StepDefinition]->LoadFromModel();
}

void CWeftworkForm::SetHostCaption(const wxString& text)
{
    m_pCaption->SetLabel(text);
}

wxString CWeftworkForm::GetHostCaption() const
{
    return m_pCaption->GetLabel();
}

void CWeftworkForm::EnableDisableControls(int step)
{
    SStepControls c;
    // Where there is no entry for the step, the controls stay as they are.
    if (!StepControlsOf(step, c))
        return;
    m_pIntro->Show(c.intro);
    m_pToolBar->Show(c.toolbar);
    m_pMargin->Show(c.editor);
    m_pEditor->Show(c.editor);
    m_pResult->Show(c.editor);
    m_pEndpoints->Show(c.endpoints);
    m_pBack->Enable(c.back);
    // A null text keeps the label that the button already has.
    if (c.nextText)
        m_pNext->SetLabel(c.nextText);
    // Showing and hiding does not move the other windows, so the sizers have to be run again.
    Layout();
}

// The step is not checked here: callers must pass a valid index. OnNextButton returns on the last
// step and OnPrevButton on the first before they get this far. m_nStep is set first, so code run
// by OnSetActive already sees the new step.
void CWeftworkForm::moveTo(int step)
{
    m_nStep = step;
    m_pBook->SetSelection(static_cast<size_t>(step));
    m_pages[step]->OnSetActive();
    EnableDisableControls(step);
}

void CWeftworkForm::OnNextButton()
{
    switch (m_nStep) {
    case StepDefinition:
        // A refusal keeps the wizard on the first page with nothing else changed.
        if (!static_cast<CDefProtocolPage*>(m_pages[StepDefinition])->ValidateAndOpen())
            return;
        break;
    case StepExtraction:
        static_cast<CProExtractionPage*>(m_pages[StepExtraction])->WriteOnNext();
        break;
    case StepStatements:
        // The last step has no page after it, so this case returns whether or not the save worked.
        // After a failed save the wizard stays open with the script. After a good one, the finish
        // handler ends the dialog if one is set; otherwise the document closes itself.
        if (SaveScript()) {
            if (m_finish)
                m_finish();
            else
                m_pDoc->CloseSaved();
        }
        return;
    default:
        break;
    }
    // Reached from every step but the last; the options and ranges steps have nothing to check and
    // come straight here.
    moveTo(m_nStep + 1);
    UpdateCompileResultEdit();
}

void CWeftworkForm::OnPrevButton()
{
    if (m_nStep == StepDefinition)
        return;
    // The extraction page can refuse to be left, for example from step StepExtraction back to
    // StepDefinition; the other pages are not asked.
    if (m_nStep == StepExtraction && !static_cast<CProExtractionPage*>(m_pages[StepExtraction])->LeavePage())
        return;
    moveTo(m_nStep - 1);
}

// Used by Next on the last page and, through the view, by Yes in the close question. The result
// tells both whether they may close, and the user has already been told of a failure.
bool CWeftworkForm::SaveScript()
{
    if (m_writer.SaveToScriptFile())
        return true;
    const std::string text = "Cannot save the script as " + m_pDoc->GetModel().m_strScriptPath.str() +
                             ".\nThe script is kept in the window.";
    platform::ShowMessageBox(text.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CWeftworkForm::onEditorCommand(wxCommandEvent& event)
{
    if (!m_pDoc)
        return;
    // A compile request also counts as a change, so closing after it asks about saving even when
    // no edit was reported.
    if (event.GetInt() == CScriptEditorView::ScriptChanged) {
        m_pDoc->SetChanged();
    } else if (event.GetInt() == CScriptEditorView::CompileScript) {
        m_pDoc->SetChanged();
        UpdateScriptInfo();
    }
}

void CWeftworkForm::UpdateScriptInfo()
{
    if (!m_pDoc)
        return;
    // The order matters: the result box and the page both read the model, so the recompile has to
    // come first. The first page is left out because it holds the choice of script, not data from
    // the compiled text.
    m_writer.SaveToTempAndRecompile();
    UpdateCompileResultEdit();
    if (m_nStep != StepDefinition)
        m_pages[m_nStep]->LoadFromModel();
}

void CWeftworkForm::UpdateCompileResultEdit()
{
    if (!m_pDoc)
        return;
    const CWeftworkData& model = m_pDoc->GetModel();
    std::string text = CompileResultText(model.GetErrorHandler(), model.m_strScriptName.str());
    // The control ends its lines in LF alone.
    std::string shown;
    for (char c : text)
        if (c != '\r')
            shown += c;
    // ChangeValue, unlike SetValue, sends no text event.
    m_pResult->ChangeValue(wxString::FromUTF8(shown));
}

void CWeftworkForm::onResultClick(wxMouseEvent& event)
{
    event.Skip();
    // The click moves the insertion point only in the control's default handling, after this
    // handler returns. Reading it at once would give the previously clicked row, so the work is
    // put off until the event is through.
    CallAfter([this] { ClickOnCompileResult(); });
}

void CWeftworkForm::ClickOnCompileResult()
{
    long x = 0, y = 0;
    if (!m_pResult->PositionToXY(m_pResult->GetInsertionPoint(), &x, &y))
        return;
    // y counts rows from 0, so a click in the third row passes 2. A result of 0 means that the row
    // names no script line, and the editor stays where it is.
    if (const int line = CompileResultJump(std::string(m_pResult->GetValue().utf8_str()), static_cast<int>(y)))
        ShowLine(line);
}

void CWeftworkForm::ShowLine(int line)
{
    int scrollTo = 0, select = 0;
    if (!ShowLineTargets(line, scrollTo, select))
        return;
    // Both calls select, so their order decides the outcome: the first line serves for scrolling,
    // and the second is the one left selected.
    m_pEditor->SelectLine(scrollTo);
    m_pEditor->SelectLine(select);
}
