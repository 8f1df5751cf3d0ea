/*
 * Carries the parts that project windows share: a view that builds the window, readies the board
 * and prints the sheet's active page, and a scrolled panel that holds the run controls. A view
 * makes its frame and panel, attaches the project's settings to the run engine, then shows and
 * fits the panel; on closing it releases the pages before the frame goes. In the panel the make
 * and add functions create the controls that the show functions write and the typed and checked
 * functions read, so a control has to be made before it is shown or read. The view reaches the
 * board and the main frame through the project window host and mostly gives up quietly when there
 * is none.
 */
#include "app/projects/ui/ProjectFormView.h"

#include "app/analysis/FormViewFit.h"
#include "app/controls/ChildFrame.h"
#include "app/controls/NumericEdit.h"
#include "app/controls/ScrollBarEx.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/capture/AnalCapForm.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/capture/ProjectPageActions.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/sequencer/ProjectPageCommands.h"
#include "common/MorvenalEdit.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"
#include "platform/wx/ViewFrame.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

// --- the view ------------------------------------------------------------------------------

wxIMPLEMENT_ABSTRACT_CLASS(CProjectFormView, wxView);

// Gives 0 without a host. TakeMemorySize accepts only a size above 0, so a form then keeps its
// own.
int CProjectFormView::KeptSampleMemorySize()
{
    IProjectWindowHost* app = projectwindowhost::Get();
    return app ? app->GetAnalyzerHardware().GetKeptSampleMemorySize() : 0;
}

// Null when there is no application object or its top window is of another class, so callers have
// to test the result.
wxAuiMDIParentFrame* CProjectFormView::MainParent()
{
    return wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame) : nullptr;
}

CChildFrame* CProjectFormView::makeFrame(wxDocument* doc, wxAuiMDIParentFrame* parent,
                                         const std::function<wxWindow*(wxWindow* frame)>& makePanel)
{
    auto* frame = new CChildFrame(doc, this, parent, doc->GetUserReadableName());
    // The view gets its frame before the panel is made, so code run by makePanel can already call
    // GetFrame.
    SetFrame(frame);
    wxWindow* panel = makePanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    return frame;
}

// The result is empty in two cases: without a host, where nothing was done, and with readMemory
// false, where the settings are attached and the mode loaded all the same. The engine is handed
// the address of the settings, so ReleaseSettings has to run before they are freed.
std::optional<DWORD> CProjectFormView::PrepareBoard(CAnalPrjSettings& settings, int hardwareMode, bool readMemory,
                                                    std::optional<bool> secondPort)
{
    IProjectWindowHost* app = projectwindowhost::Get();
    if (!app)
        return std::nullopt;
    app->SetRequiredHardwareMode(static_cast<DWORD>(hardwareMode));
    CRunEngine& engine = app->GetRunEngine();
    engine.AttachSettings(&settings);
    engine.LoadHardwareMode(settings.GetAnalyzerSpeed(), FALSE);
    if (!readMemory)
        return std::nullopt;
    CAnalyzerHardware& hardware = app->GetAnalyzerHardware();
    // Empty leaves the port's mode as it is, while false is a real value that switches it off; a
    // plain bool could not tell the two apart.
    if (secondPort)
        hardware.SetPort2Mode(*secondPort ? TRUE : FALSE);
    const int size = hardware.GetSampleMemorySize(0);
    // A board that does not answer leaves the size last known.
    return static_cast<DWORD>(size > 0 ? size : hardware.GetKeptSampleMemorySize());
}

// Compares addresses, not contents: the engine is detached only if it holds one of the settings
// listed. If another project has attached its own since, that attachment stays.
void CProjectFormView::ReleaseSettings(std::initializer_list<const CAnalPrjSettings*> settings)
{
    IProjectWindowHost* app = projectwindowhost::Get();
    if (!app)
        return;
    const CAnalPrjSettings* attached = app->GetRunEngine().GetSettings();
    if (attached && std::find(settings.begin(), settings.end(), attached) != settings.end())
        app->GetRunEngine().AttachSettings(nullptr);
}

void CProjectFormView::showPrepared(wxScrolledWindow* panel)
{
    if (auto* frame = wxDynamicCast(GetFrame(), wxAuiMDIChildFrame))
        frame->Activate();
    // The project is the current document of the File menu's commands.
    Activate(true);
    FormViewRestoreAndFit(panel);
}

namespace {

// Every page under a window, however deep, told that its project goes.
void releaseProjectPages(wxWindow* window)
{
    // Depth first, a page before its own children. The search goes on below a page that was found,
    // so pages nested in pages are told too.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* page = dynamic_cast<IProjectPageCommands*>(child))
            page->ReleaseProject();
        releaseProjectPages(child);
    }
}

} // namespace

// Null when no page is active, when the page lacks CProjectPageActions, or when it has nothing to
// print now. The menu commands below ask through IProjectPageCommands instead, so a page has to
// answer both interfaces alike.
wxPrintout* CProjectFormView::OnCreatePrintout()
{
    auto* page = dynamic_cast<CProjectPageActions*>(activeSheetPage());
    return page && page->CanPrint() ? page->MakePrintout() : nullptr;
}

namespace {

// A null window gives null, as does a page without the interface, so callers need only one test.
IProjectPageCommands* commandsOf(wxWindow* page)
{
    return dynamic_cast<IProjectPageCommands*>(page);
}

} // namespace

bool CProjectFormView::canPrintActivePage() const
{
    IProjectPageCommands* page = commandsOf(activeSheetPage());
    return page && page->CanDoPageCommand(pagecmd::Print);
}

void CProjectFormView::printActivePage()
{
    if (IProjectPageCommands* page = commandsOf(activeSheetPage()); page && page->CanDoPageCommand(pagecmd::Print))
        page->DoPageCommand(pagecmd::Print);
}

// Each command gets a pair of handlers: one carries it out, the other greys its menu item by the
// same test on the page active at that moment.
void CProjectFormView::bindPagePrinting()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // Asked again here because the enabled state is refreshed only now and then, and the
        // active page may have changed since.
        if (!canPrintActivePage())
            return;
        printActivePage();
        if (wxFrame* frame = projectwindowhost::FrameWindow())
            frame->SetTitle(frame->GetTitle());
    }, wxID_PRINT);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(canPrintActivePage()); }, wxID_PRINT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (IProjectPageCommands* page = commandsOf(activeSheetPage());
            page && page->CanDoPageCommand(pagecmd::PrintPreview))
            page->DoPageCommand(pagecmd::PrintPreview);
    }, wxID_PREVIEW);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        IProjectPageCommands* page = commandsOf(activeSheetPage());
        e.Enable(page && page->CanDoPageCommand(pagecmd::PrintPreview));
    }, wxID_PREVIEW);
}

wxMenuBar* CProjectFormView::FrameMenuBar()
{
    wxFrame* frame = projectwindowhost::FrameWindow();
    return frame ? frame->GetMenuBar() : nullptr;
}

// Inserting at 0, 1 and 2 puts Undo, Redo and a separator above whatever the menu held. Each item
// is recorded with its menu so that removePageItems can take out just these.
void CProjectFormView::addUndoRedoItems(wxMenu& edit, int undoId, int redoId)
{
    m_pageItems.emplace_back(&edit, edit.Insert(0, undoId, "&Undo"));
    m_pageItems.emplace_back(&edit, edit.Insert(1, redoId, "&Redo"));
    m_pageItems.emplace_back(&edit, edit.InsertSeparator(2));
}

void CProjectFormView::removePageItems(wxMenuBar* bar)
{
    // A null bar means the menus may be gone, so their pointers are not touched and the records
    // are merely dropped. With a bar, the IndexOf test passes over items no longer in their menu,
    // as Destroy needs an item that is there.
    for (auto& [menu, item] : m_pageItems)
        if (bar && menu->GetMenuItems().IndexOf(item) != wxNOT_FOUND)
            menu->Destroy(item);
    m_pageItems.clear();
}

bool CProjectFormView::closeWindow(bool deleteWindow)
{
    // The document frees the project's settings right after its views
    // close, while the window lasts until the program is next idle.
    if (GetFrame())
        releaseProjectPages(GetFrame());
    return platform::wx::CloseViewFrame(*this, deleteWindow);
}

// --- the run controls ----------------------------------------------------------------------

namespace {

// The run controls' box, whose best width is its label's. The toolkit gives
// a framed box with controls inside its current width as its best one, so
// the form would never narrow below the widest it has been (a documents
// area narrowed by a docked bar or a smaller frame left Run and Abort past
// the window's edge).
class CRunControlsBox : public wxStaticBox
{
public:
    using wxStaticBox::wxStaticBox;

protected:
    // GetLabelText leaves out the mnemonic ampersand, so it adds no width. At standard DPI a label
    // of 80 by 13 pixels gives 100 by 23. The controls inside get their room from the sizer, not
    // from this size.
    wxSize DoGetBestSize() const override
    {
        const wxSize text = GetTextExtent(GetLabelText());
        return wxSize(text.x + FromDIP(20), text.y + FromDIP(10));
    }
};

} // namespace

wxStaticBoxSizer* CProjectFormPanel::makeRunControlsBox(const char* label)
{
    return new wxStaticBoxSizer(new CRunControlsBox(this, wxID_ANY, label), wxHORIZONTAL);
}

CProjectFormPanel::CProjectFormPanel(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL)
{
}

int CProjectFormPanel::BottomMargin(double fraction)
{
    // The run controls' strip is 130 pixels of the window when the fraction
    // is 0; a larger fraction narrows the space below them.
    fraction = std::clamp(fraction, 0.0, 1.0);
    // A fraction of 0 gives 130, 0.5 gives 65 + 5 = 70, and 1 gives just the 5. Values outside 0
    // to 1 were clamped above, so -2 counts as 0 and 3 as 1.
    int margin = static_cast<int>((1.0 - fraction) * 130.0);
    if (fraction != 0.0)
        margin += 5;
    return margin;
}

wxSizer* CProjectFormPanel::makeAutoRun(wxWindow* area)
{
    auto* autoRun = new wxBoxSizer(wxHORIZONTAL);
    m_pAutoRun = new wxCheckBox(area, ID_AUTO_RUN, "Aut&o Run");
    m_pAutoRunCount = new CMorvenalEdit(area, ID_AUTO_RUN_COUNT, "", wxDefaultPosition, wxSize(60, -1));
    m_pTimes = new wxStaticText(area, ID_AUTO_RUN_TIMES, "times");
    autoRun->Add(m_pAutoRun, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    autoRun->Add(m_pAutoRunCount, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    autoRun->Add(m_pTimes, 0, wxALIGN_CENTER_VERTICAL);
    return autoRun;
}

void CProjectFormPanel::makePreTrigger(wxWindow* area)
{
    // The 50 % is only a starting text, the same share SetPreTriggerRange uses without a form;
    // showPreTriggerCaption replaces it.
    m_pPreTriggerLabel = new wxStaticText(area, ID_PRE_TRIGGER_LABEL, "Pre-Tri&gger ( 50 % )");
    m_pPreTrigger = new CScrollBarEx(area, ID_PRE_TRIGGER, wxDefaultPosition, wxSize(120, -1));
}

wxSizer* CProjectFormPanel::makeSampleMemory(wxWindow* area, const char* countLabel, int countWidth)
{
    auto* right = new wxBoxSizer(wxVERTICAL);
    // The two radio buttons are created in a row, though the count sits between them on screen:
    // wxRB_GROUP opens a group that the radio button made next joins. Another one created in
    // between would join it as well.
    m_pPartial = new wxRadioButton(area, ID_PARTIAL_MEMORY, "Partial &Memory,", wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
    m_pEntire = new wxRadioButton(area, ID_ENTIRE_MEMORY, "E&ntire Memory");
    auto* samples = new wxBoxSizer(wxHORIZONTAL);
    m_pSamplesLabel = new wxStaticText(area, ID_SAMPLES_LABEL, countLabel);
    m_pSamples = new CNumericEdit(area, ID_SAMPLES, "", wxDefaultPosition, wxSize(countWidth, -1));
    m_pSamples->Initialize(0, -1);
    samples->Add(m_pSamplesLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    samples->Add(m_pSamples, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(m_pPartial, 0, wxBOTTOM, 2);
    right->Add(samples, 0, wxLEFT | wxBOTTOM, 4);
    right->Add(m_pEntire, 0);
    return right;
}

wxSizer* CProjectFormPanel::makeRunButtons(wxWindow* area, const char* runText)
{
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    m_pRun = new wxButton(area, ID_RUN, runText);
    m_pAbort = new wxButton(area, ID_ABORT, "&Abort");
    buttons->Add(m_pRun, 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(m_pAbort, 0, wxEXPAND);
    return buttons;
}

wxBoxSizer* CProjectFormPanel::makeAutoRunColumn(wxWindow* area)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(makeAutoRun(area), 0, wxBOTTOM, 6);
    return column;
}

void CProjectFormPanel::addPreTrigger(wxSizer* column, wxWindow* area, int barSpace)
{
    makePreTrigger(area);
    column->Add(m_pPreTriggerLabel, 0, wxBOTTOM, 2);
    column->Add(m_pPreTrigger, 0, wxEXPAND | wxBOTTOM, barSpace);
}

// For the kinds that have an exerciser. runExerciserChecked reads this box without a test, so a
// panel has to call this before it uses that or binds the handler.
void CProjectFormPanel::addRunExerciser(wxSizer* column, wxWindow* area)
{
    m_pRunExerciser = new wxCheckBox(area, ID_RUN_EXERCISER, "Run E&xerciser");
    column->Add(m_pRunExerciser, 0);
}

void CProjectFormPanel::addMemoryAndRunButtons(wxSizer* box, wxWindow* area, const char* countLabel, int countWidth,
                                               const char* runText)
{
    box->Add(makeSampleMemory(area, countLabel, countWidth), 0, wxEXPAND | wxALL, 4);
    box->Add(makeRunButtons(area, runText), 0, wxALL, 4);
    // No run is under way when the controls are made, so there is nothing to abort yet.
    m_pAbort->Enable(false);
}

// Keeps the inner sizer as a slot where sheets can be swapped without touching the rest of the
// column. Call it before placeSheet or dropSheetWindow, which both use that slot. The slot takes
// the column's spare height.
wxBoxSizer* CProjectFormPanel::makeSheetColumn()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pSheetSizer = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pSheetSizer, 1, wxEXPAND | wxALL, 5);
    return top;
}

// Null is accepted, so a first sheet needs no special case. Detach only takes the window out of
// the slot; Destroy ends it, and the caller's pointer must not be used afterwards.
void CProjectFormPanel::dropSheetWindow(wxWindow* sheet)
{
    if (!sheet)
        return;
    m_pSheetSizer->Detach(sheet);
    sheet->Destroy();
}

void CProjectFormPanel::placeSheet(wxWindow* sheet)
{
    // An earlier sheet has to be dropped first, or the two would share the slot's height. Adding
    // to a sizer moves nothing by itself, hence the Layout.
    m_pSheetSizer->Add(sheet, 1, wxEXPAND);
    Layout();
}

void CProjectFormPanel::showPreTriggerCaption(const CString& caption)
{
    m_pPreTriggerLabel->SetLabel(platform::wx::ToWx(caption));
}

void CProjectFormPanel::showPreTrigger(const CString& caption, int percent)
{
    showPreTriggerCaption(caption);
    showBarPosition(*m_pPreTrigger, percent);
}

void CProjectFormPanel::showSampleCount(DWORD count, std::optional<bool> entireMemory, bool countEnabled)
{
    // ChangeValue sends no text event, unlike SetValue, so showing the form's count is not
    // mistaken for typing.
    m_pSamples->ChangeValue(wxString::Format("%u", static_cast<unsigned>(count)));
    // Empty leaves both radio buttons as they are; true selects Entire Memory and false Partial
    // Memory.
    if (entireMemory) {
        m_pPartial->SetValue(!*entireMemory);
        m_pEntire->SetValue(*entireMemory);
    }
    m_pSamples->Enable(countEnabled);
    m_pSamplesLabel->Enable(countEnabled);
}

// When off, the count stays visible but greyed, so the number is still there when Auto Run is
// switched on again.
void CProjectFormPanel::showAutoRun(bool on, int count)
{
    m_pAutoRun->SetValue(on);
    m_pAutoRunCount->ChangeValue(wxString::Format("%d", count));
    m_pAutoRunCount->Enable(on);
    m_pTimes->Enable(on);
}

void CProjectFormPanel::showMemorySize(const CString& entireText, int countDigits)
{
    m_pEntire->SetLabel(platform::wx::ToWx(entireText));
    // Limits the characters typed, not the value: 6 digits still let 999999 through, so the form
    // has to check the count itself.
    m_pSamples->SetMaxLength(static_cast<unsigned long>(countDigits));
    Layout();
}

void CProjectFormPanel::setPreTriggerRange(int percent)
{
    m_pPreTrigger->SetRange(CAnalCapForm::kMinPreTrigger, CAnalCapForm::kMaxPreTrigger, CAnalCapForm::kPreTriggerPage);
    // SetThumbPosition counts from the bar's minimum, so the minimum is subtracted: were it 5, a
    // share of 50 would put the thumb at 45. The range has to be set first, since the minimum is
    // read back from the bar.
    m_pPreTrigger->SetThumbPosition(percent - m_pPreTrigger->GetScrollInfo().minimum);
}

void CProjectFormPanel::showBarPosition(CScrollBarEx& bar, int position)
{
    // GetScrollPos is compared in the range's own terms, while the thumb is set as an offset from
    // the minimum. A bar already in place is left alone.
    if (bar.GetScrollPos() != position)
        bar.SetThumbPosition(position - bar.GetScrollInfo().minimum);
}

// Binds one handler to the line, page, thumb and end moves, so that dragging reports along the way
// and again on release.
void CProjectFormPanel::bindBarScroll(int id, const std::function<void(wxScrollEvent&)>& handler)
{
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
          wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        Bind(type, handler, id);
}

int CProjectFormPanel::preTriggerBarPosition() const
{
    return m_pPreTrigger->GetScrollPos();
}

bool CProjectFormPanel::autoRunChecked() const
{
    return m_pAutoRun->GetValue();
}

bool CProjectFormPanel::runExerciserChecked() const
{
    return m_pRunExerciser->GetValue();
}

// Focus leaving a disabled field is not checked by onSampleCountLeft, since its count is not one
// the user can change.
bool CProjectFormPanel::sampleCountEnabled() const
{
    return m_pSamples->IsEnabled();
}

DWORD CProjectFormPanel::typedSampleCount() const
{
    const std::string text(m_pSamples->GetValue().utf8_str());
    // Parsed in 64 bits because unsigned long has only 32 on Windows. Empty text gives 0, "12a"
    // gives 12, and 4294967296 or more is cut to 4294967295 below instead of wrapping round to a
    // small count.
    const unsigned long long value = text.empty() ? 0 : std::strtoull(text.c_str(), nullptr, 10);
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

// Empty text or text without leading digits gives 0, and a minus sign is kept. No range is applied
// here, so the caller has to check the count.
long CProjectFormPanel::typedAutoRunCount() const
{
    const std::string text(m_pAutoRunCount->GetValue().utf8_str());
    return text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
}

void CProjectFormPanel::refuseSampleCount(const CString& message, UINT style)
{
    // Set at once and cleared only after the focus is back: the message box and SetFocus move the
    // focus themselves, and onSampleCountLeft would otherwise check the same count again and stack
    // up warnings.
    m_bRefusing = true;
    // Put off until the focus change is over, as a message box opened inside the focus handler
    // would disturb it. The message is captured by value because the caller's string is gone by
    // then.
    CallAfter([this, message, style] {
        AfxMessageBox(message.c_str(), style);
        if (m_pSamples) {
            m_pSamples->SetFocus();
            m_pSamples->SelectAll();
        }
        m_bRefusing = false;
    });
}

void CProjectFormPanel::refocusAutoRunCount()
{
    // Deferred for the same reason: focus set while it is still moving elsewhere could be lost
    // again.
    CallAfter([this] {
        if (m_pAutoRunCount)
            m_pAutoRunCount->SetFocus();
    });
}

void CProjectFormPanel::passReloadTo(wxWindow* page, int id, bool ownLevel)
{
    wxCommandEvent reload(wxEVT_MENU, id);
    reload.SetEventObject(this);
    // A menu command that the page leaves unhandled climbs to its parent windows. With ownLevel it
    // stops at the page, so this panel and the frame do not get it as a command of their own.
    if (ownLevel)
        reload.StopPropagation();
    // Handled before the call returns, so the event can live on the stack and the page has dealt
    // with it when the caller goes on.
    page->GetEventHandler()->ProcessEvent(reload);
}
