/*
 * Builds the settings page of a project and keeps its controls in step with a CSettingPageModel,
 * which holds the rules. A user's event goes to an on... handler, which passes the choice or text
 * to the model; sync() then rewrites the controls from the model's Controls(). m_bSyncing is set
 * while that happens, so that the page's own writes neither come back as user input nor mark the
 * document modified. Text fields report twice: each change as it is typed, and once more through
 * leaveField() when the focus goes. Printing and text export read the settings object, not the
 * controls.
 */
#include "app/projects/ui/SettingPage.h"

#include "app/projects/ui/ProjectPages.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/projects/ui/ProjectPagePrint.h"
#include "app/projects/AnalPrjSettings.h"
#include "common/XMorvenalEdit.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/docview.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cstdlib>

using namespace settingpage;

namespace {

using platform::wx::FromWx;
using platform::wx::PathToWx;
using platform::wx::ToWx;

// Reads the leading decimal digits of a field and saturates instead of wrapping: "12" gives 12, an
// empty field gives 0, and "4294967296", one more than a DWORD holds, gives 0xFFFFFFFF. The wider
// 64-bit parse is what makes the overflow visible before the cast.
DWORD numberOf(const wxString& text)
{
    const std::string s(text.utf8_str());
    if (s.empty())
        return 0;
    const unsigned long long value = std::strtoull(s.c_str(), nullptr, 10);
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

// The exerciser settings on one page.
class CSettingPrintout : public CProjectPagePrintout
{
public:
    // The laid-out page is taken by value and kept, so changes to the settings after the printout
    // is made do not reach the paper.
    explicit CSettingPrintout(SPrintPage page) : m_page(std::move(page)) {}
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override
    {
        *minPage = *maxPage = *pageFrom = *pageTo = 1;
    }
    // Must agree with GetPageInfo, which announces page 1 as the whole range; a second page would
    // need both changed.
    bool HasPage(int page) override { return page == 1; }
    bool OnPrintPage(int) override
    {
        // Nothing is drawn when the page cannot be started, and false tells the print framework to
        // stop the job.
        if (!BeginPage())
            return false;
        Frame(0, m_page.frameTop, 4500, m_page.frameBottom);
        // The rules run over the same width, 0 to 4500, as the frame above; change the two
        // together or the lines stop short of the border or cross it.
        for (int y : m_page.lines)
            HorizontalLine(y, 0, 4500);
        for (const SPrintText& text : m_page.texts)
            Text(text.x, text.y, text.text);
        return true;
    }

private:
    SPrintPage m_page;
};

} // namespace

// The caption for a trigger button, by table position: mode 3 gives "Rising Edge". A mode of 5 or
// more gives an empty caption instead of reading past the table, so a new mode needs its text
// added here in the same order.
const char* CAnalSettingPage::TriggerButtonText(DWORD mode)
{
    static constexpr const char* kTexts[] = {"Masked", "Level 1", "Level 0", "Rising Edge", "Falling Edge"};
    return mode < std::size(kTexts) ? kTexts[mode] : "";
}

// The order in the body matters. The model must exist before bindHandlers() lets events reach it,
// and the controls must exist before anything calls sync(). The page keeps plain pointers to the
// document and the settings and does not delete them, so both have to outlive it; the document may
// be null, the settings may not, since they are dereferenced for the model.
CAnalSettingPage::CAnalSettingPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings,
                                   const SPageSetup& setup, SSettingPageServices services)
    : wxScrolledWindow(parent, 436, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL,
                       "CAnalSettingPage"),
      m_pDoc(doc),
      m_pSettings(settings), m_services(std::move(services))
{
    // Passes the member m_services, because the parameter was already moved from in the
    // initialiser list. The callback is how the model reports a change: it ends in markModified(),
    // which decides whether the document is really touched.
    m_model = std::make_unique<CSettingPageModel>(*settings, setup, [this] { markModified(); }, m_services);
    build();
    bindHandlers();
    m_model->Init();
    // The digit limit is taken from the model's control state, so this waits until Init() has run.
    m_pLoopField->Initialize(0, m_model->Controls().loopDigits);
    m_pNakField->Initialize(0, 5);
    m_pErrorField->Initialize(0, 5);
    // The controls carry only placeholder texts after build(), so the page is filled once here;
    // the same call is then handed on for when the page is shown.
    OnSetActive();
    projectpages::CallWhenShown(this, parent, [this] { OnSetActive(); });
    // A page in a book also hears that the book is about to turn. At PAGE_CHANGING the current
    // page is still the one being left, so the test picks out this page's own departure. The event
    // object is compared because book events travel up from nested books too, and Skip() leaves
    // the event to other handlers.
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(parent)) {
        book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, [this, book](wxBookCtrlEvent& event) {
            event.Skip();
            if (event.GetEventObject() == book && book->GetCurrentPage() == this)
                OnKillActive();
        });
    }
}

CAnalSettingPage::~CAnalSettingPage() = default;

// Called by the model on a change. Changes made while m_bSyncing is set come from the page itself,
// such as those of Activate(), and must not make the document look edited. Without a document
// there is nothing to mark.
void CAnalSettingPage::markModified()
{
    if (m_pDoc && !m_bSyncing)
        m_pDoc->Modify(true);
}

// Tells the windows above this page that something changed, as a menu command, because command
// events climb the parent chain until one is handled. It carries only the id, so a receiver has to
// fetch the new values itself. ProcessEvent runs the handlers before it returns.
void CAnalSettingPage::sendUp(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

// Creates and lays out the controls in two columns; their values, captions and enabled states come
// later from sync(). The controls of a group are children of its static box, not of the page, so
// that hiding or showing the box takes its contents along.
void CAnalSettingPage::build()
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    top->Add(left, 0, wxALL, 4);
    top->Add(right, 0, wxALL, 4);

    // Speed.
    auto* speedBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Analyzer Speed");
    wxWindow* sp = speedBox->GetStaticBox();
    // wxRB_GROUP on the first button starts a set; the buttons after it join until the next one
    // with that style.
    m_speed[0] = new wxRadioButton(sp, ID_AUTO_SPEED, "Auto Speed", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_speed[1] = new wxRadioButton(sp, ID_FULL_LOW_SPEED, "Full/Low Speed");
    m_speed[2] = new wxRadioButton(sp, ID_HIGH_SPEED, "High Speed");
    for (auto* r : m_speed)
        speedBox->Add(r, 0, wxALL, 3);
    left->Add(speedBox, 0, wxEXPAND | wxBOTTOM, 4);

    // Non-standard clock.
    auto* clockBox = new wxStaticBoxSizer(wxVERTICAL, this, "Clock");
    wxWindow* cp = clockBox->GetStaticBox();
    m_pNonStandard = new wxCheckBox(cp, ID_NON_STANDARD, "NonStandard ");
    clockBox->Add(m_pNonStandard, 0, wxALL, 3);
    auto* clocks = new wxBoxSizer(wxHORIZONTAL);
    // The five ids must be consecutive from ID_CLOCK_0: onRadio() gets the clock back by
    // subtraction, so ID_CLOCK_0 + 3 becomes clock 3. "External" is only a placeholder, as sync()
    // sets each caption.
    for (int i = 0; i < 5; ++i) {
        m_clocks[static_cast<size_t>(i)] = new wxRadioButton(cp, ID_CLOCK_0 + i, "External", wxDefaultPosition,
                                                             wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        clocks->Add(m_clocks[static_cast<size_t>(i)], 0, wxALL, 2);
    }
    clockBox->Add(clocks);
    auto* clockSpeed = new wxBoxSizer(wxHORIZONTAL);
    // A new radio set in the same box. Without wxRB_GROUP here, choosing a speed would clear the
    // chosen clock, since all seven buttons would form one set.
    m_pClockFull = new wxRadioButton(cp, ID_CLOCK_FULL, "Full Speed", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pClockLow = new wxRadioButton(cp, ID_CLOCK_LOW, "Low Speed");
    clockSpeed->Add(m_pClockFull, 0, wxALL, 2);
    clockSpeed->Add(m_pClockLow, 0, wxALL, 2);
    clockBox->Add(clockSpeed);
    left->Add(clockBox, 0, wxEXPAND | wxBOTTOM, 4);

    // The exerciser's loop counter, retries and keep-alive.
    auto* exrBox = new wxStaticBoxSizer(wxVERTICAL, this, "Host Exerciser Loop Counter");
    wxWindow* ep = exrBox->GetStaticBox();
    auto* loop = new wxBoxSizer(wxHORIZONTAL);
    m_pLoopInfinite = new wxRadioButton(ep, ID_LOOP_INFINITE, "Infinite", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pLoopNumber = new wxRadioButton(ep, ID_LOOP_NUMBER, "Number");
    m_pLoopField = new CNumericEdit(ep, ID_LOOP_FIELD, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
    loop->Add(m_pLoopInfinite, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    loop->Add(m_pLoopNumber, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    loop->Add(m_pLoopField, 0, wxALL, 2);
    exrBox->Add(loop);
    m_pKeepAlive = new wxCheckBox(ep, ID_KEEP_ALIVE, "Generate SOFs/KeepAlives when exerciser program ends");
    exrBox->Add(m_pKeepAlive, 0, wxALL, 3);
    left->Add(exrBox, 0, wxEXPAND | wxBOTTOM, 4);

    auto* retryBox = new wxStaticBoxSizer(wxVERTICAL, this, "Host Exerciser Transaction Retry");
    wxWindow* rp = retryBox->GetStaticBox();
    // Kept so that sync() can hide the whole retry group through its box.
    m_pRetryGroup = rp;
    // Builds one row and hands its three controls back through the reference parameters. The ids
    // are counted up from the first one: number is infiniteId + 1 and the field infiniteId + 2.
    // The id constants of each row must therefore stay consecutive in that order, or the handlers,
    // which switch on the named ids, would miss the controls.
    auto retryRow = [&](const char* label, int infiniteId, wxRadioButton*& infinite, wxRadioButton*& number,
                        CNumericEdit*& field) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(rp, wxID_ANY, label, wxDefaultPosition, wxSize(60, -1)), 0,
                 wxALL | wxALIGN_CENTER_VERTICAL, 2);
        infinite = new wxRadioButton(rp, infiniteId, "Infinite", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        number = new wxRadioButton(rp, infiniteId + 1, "Number");
        field = new CNumericEdit(rp, infiniteId + 2, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
        row->Add(infinite, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        row->Add(number, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        row->Add(field, 0, wxALL, 2);
        retryBox->Add(row);
    };
    retryRow("NAK", ID_NAK_INFINITE, m_pNakInfinite, m_pNakNumber, m_pNakField);
    retryRow("Error", ID_ERROR_INFINITE, m_pErrorInfinite, m_pErrorNumber, m_pErrorField);
    left->Add(retryBox, 0, wxEXPAND | wxBOTTOM, 4);

    // Second port.
    auto* portBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Second Port");
    wxWindow* pp = portBox->GetStaticBox();
    m_pSecondPort = new wxCheckBox(pp, ID_SECOND_PORT, "Enable");
    m_pStoreLabel = new wxStaticText(pp, wxID_ANY, "Store");
    m_pStore = new wxChoice(pp, ID_STORE, wxDefaultPosition, wxSize(150, -1));
    portBox->Add(m_pSecondPort, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    portBox->Add(m_pStoreLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    portBox->Add(m_pStore, 0, wxALL, 3);
    right->Add(portBox, 0, wxEXPAND | wxBOTTOM, 4);

    // External trigger.
    auto* trigBox = new wxStaticBoxSizer(wxVERTICAL, this, "External Trigger");
    wxWindow* tp = trigBox->GetStaticBox();
    m_pBitsLabel = new wxStaticText(tp, wxID_ANY, "External_Bits");
    trigBox->Add(m_pBitsLabel, 0, wxALL, 2);
    auto* bits = new wxBoxSizer(wxHORIZONTAL);
    m_pBit0Label = new wxStaticText(tp, wxID_ANY, "Bit0");
    m_pBit0 = new wxButton(tp, ID_BIT0, "Masked", wxDefaultPosition, wxSize(110, -1));
    m_pOrLabel = new wxStaticText(tp, wxID_ANY, "OR");
    m_pBit1Label = new wxStaticText(tp, wxID_ANY, "Bit1");
    m_pBit1 = new wxButton(tp, ID_BIT1, "Masked", wxDefaultPosition, wxSize(110, -1));
    for (wxWindow* w : {static_cast<wxWindow*>(m_pBit0Label), static_cast<wxWindow*>(m_pBit0),
                        static_cast<wxWindow*>(m_pOrLabel), static_cast<wxWindow*>(m_pBit1Label),
                        static_cast<wxWindow*>(m_pBit1)})
        bits->Add(w, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    trigBox->Add(bits);
    auto* output = new wxBoxSizer(wxHORIZONTAL);
    m_pOutputLabel = new wxStaticText(tp, wxID_ANY, "Output Trigger :");
    m_pOutputTrigger = new CXMorvenalEdit(tp, ID_OUTPUT_TRIGGER, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
    m_pOutputTrigger->Initialize(RadixBin, 8, 8, FALSE, BitTextMsbLeft);
    output->Add(m_pOutputLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    output->Add(m_pOutputTrigger, 0, wxALL, 2);
    trigBox->Add(output);
    m_pSequencerNote = new wxStaticText(tp, wxID_ANY, "Please Set Output Trigger in Sequencer Page");
    trigBox->Add(m_pSequencerNote, 0, wxALL, 2);
    right->Add(trigBox, 0, wxEXPAND | wxBOTTOM, 4);

    m_pTestMode = new wxCheckBox(this, ID_TEST_MODE, "High Speed Test Mode");
    right->Add(m_pTestMode, 0, wxALL, 3);

    // Partial data payload capture.
    auto* partialBox = new wxStaticBoxSizer(wxVERTICAL, this, "Partial Capture");
    wxWindow* cap = partialBox->GetStaticBox();
    m_pPartialGroup = cap;
    m_pPartial = new wxCheckBox(cap, ID_PARTIAL, "Partial Data Payload Capture");
    partialBox->Add(m_pPartial, 0, wxALL, 2);
    wxArrayString kinds;
    // The list follows the order of PartialKinds(), so a selected row number is also the index
    // given to ChoosePartialKind() and the one sync() selects again.
    for (const SPartialKind& kind : PartialKinds())
        kinds.Add(kind.name);
    m_pPartialKind = new wxListBox(cap, ID_PARTIAL_KIND, wxDefaultPosition, wxSize(-1, 80), kinds);
    partialBox->Add(m_pPartialKind, 0, wxALL | wxEXPAND, 2);
    auto* fields = new wxFlexGridSizer(2, 2, 2);
    // Adds a label and its edit as the next two cells of the two-column grid, so the order of the
    // calls below is the order of the rows.
    auto field = [&](const char* label, int id, int type, int chars) {
        fields->Add(new wxStaticText(cap, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new CNumericEdit(cap, id, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
        edit->Initialize(type, chars);
        fields->Add(edit);
        return edit;
    };
    m_pAddress = field("Device Address (Hex) :", ID_PARTIAL_ADDRESS, 3, 2);
    m_pEndpoint = field("Endpoint (Bin):", ID_PARTIAL_ENDPOINT, 5, 4);
    m_pBytes = field("Number of Bytes to Capture:", ID_PARTIAL_BYTES, 0, 5);
    m_pOffset = field("From Data Payload Offset:", ID_PARTIAL_OFFSET, 0, 5);
    partialBox->Add(fields, 0, wxALL, 2);
    right->Add(partialBox, 0, wxEXPAND | wxBOTTOM, 4);

    // The data-block file.
    auto* blockBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Data Block File");
    wxWindow* bp = blockBox->GetStaticBox();
    // Read-only, so the path changes through the browse button and the model, not by typing.
    m_pDataBlockPath = new wxTextCtrl(bp, ID_DATA_BLOCK_PATH, wxEmptyString, wxDefaultPosition, wxSize(260, -1),
                                      wxTE_READONLY);
    m_pBrowse = new wxButton(bp, ID_DATA_BLOCK_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_pOpenBlocks = new wxBitmapButton(bp, ID_DATA_BLOCK_OPEN, wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_BUTTON));
    m_pOpenBlocks->SetToolTip("Open the data-block file");
    blockBox->Add(m_pDataBlockPath, 1, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    blockBox->Add(m_pBrowse, 0, wxALL, 2);
    blockBox->Add(m_pOpenBlocks, 0, wxALL, 2);
    // Placed at the foot of the left column although created last. The tab order follows creation,
    // so the keyboard reaches this group after those of the right column.
    left->Add(blockBox, 0, wxEXPAND | wxBOTTOM, 4);

    SetSizer(top);
    // The page scrolls rather than make its window taller than the screen.
    SetScrollRate(10, 10);
    SetMinSize(wxSize(kMinWidth, kMinHeight));
}

// One handler per kind of event is bound on the page and sorts by control id, which works because
// command events climb from the controls through the static boxes to the page. Focus events do not
// climb, so those are bound on each field.
void CAnalSettingPage::bindHandlers()
{
    Bind(wxEVT_RADIOBUTTON, &CAnalSettingPage::onRadio, this);
    Bind(wxEVT_CHECKBOX, &CAnalSettingPage::onCheck, this);
    Bind(wxEVT_TEXT, &CAnalSettingPage::onText, this);
    Bind(wxEVT_BUTTON, &CAnalSettingPage::onButton, this);
    // This handler and the list box one below only inform the model. Unlike the radio and check
    // handlers they do not call sync(), so other controls that depend on the choice are refreshed
    // at the next sync.
    Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        if (!m_bSyncing && event.GetId() == ID_STORE)
            m_model->ChooseStore(m_pStore->GetSelection());
    });
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        if (!m_bSyncing && event.GetId() == ID_PARTIAL_KIND)
            m_model->ChoosePartialKind(m_pPartialKind->GetSelection());
    });
    // The byte count and offset fields are not listed: they have no step on leaving, and onText()
    // alone passes them to the model.
    for (wxWindow* field : {static_cast<wxWindow*>(m_pLoopField), static_cast<wxWindow*>(m_pNakField),
                            static_cast<wxWindow*>(m_pErrorField), static_cast<wxWindow*>(m_pOutputTrigger),
                            static_cast<wxWindow*>(m_pAddress), static_cast<wxWindow*>(m_pEndpoint)}) {
        const int id = field->GetId();
        field->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent& event) {
            // The control must still see its own focus loss, or the native caret and selection
            // handling would be upset.
            event.Skip();
            // The field is left once the focus has gone.
            CallAfter([this, id] { leaveField(id); });
        });
    }
}

// Passes a choice to the model and then redraws the page, since one choice can change what else is
// enabled or shown. Ids that belong to no known set return without a redraw.
void CAnalSettingPage::onRadio(wxCommandEvent& event)
{
    if (m_bSyncing)
        return;
    const int id = event.GetId();
    switch (id) {
    case ID_AUTO_SPEED:
        m_model->ChooseSpeed(speedAuto);
        break;
    case ID_FULL_LOW_SPEED:
        m_model->ChooseSpeed(speedFullLow);
        break;
    case ID_HIGH_SPEED:
        m_model->ChooseSpeed(speedHigh);
        break;
    case ID_CLOCK_FULL:
    case ID_CLOCK_LOW:
        m_model->ChooseClockSpeed(id == ID_CLOCK_LOW);
        break;
    case ID_LOOP_INFINITE:
    case ID_LOOP_NUMBER:
        // The number in the field goes to the model before the choice between infinite and number,
        // so that the choice is made with what the user sees and the sync below does not bring
        // back an older value.
        m_model->TypeLoopNumber(numberOf(m_pLoopField->GetValue()));
        m_model->ChooseLoopInfinite(id == ID_LOOP_INFINITE);
        break;
    case ID_NAK_INFINITE:
    case ID_NAK_NUMBER:
        m_model->ChooseRetryInfinite(CSettingPageModel::retryNak, id == ID_NAK_INFINITE);
        break;
    case ID_ERROR_INFINITE:
    case ID_ERROR_NUMBER:
        m_model->ChooseRetryInfinite(CSettingPageModel::retryError, id == ID_ERROR_INFINITE);
        break;
    default:
        if (id >= ID_CLOCK_0 && id <= ID_CLOCK_EXTERNAL)
            m_model->ChooseClock(id - ID_CLOCK_0);
        else
            return;
    }
    sync();
}

void CAnalSettingPage::onCheck(wxCommandEvent& event)
{
    if (m_bSyncing)
        return;
    const bool on = event.IsChecked();
    switch (event.GetId()) {
    case ID_NON_STANDARD:
        m_model->SetNonStandard(on);
        break;
    case ID_KEEP_ALIVE:
        m_model->SetKeepAlive(on);
        break;
    // The page is brought up to date before the message goes up, so that windows reacting to the
    // new memory size find it consistent. It returns here because the sync at the end would only
    // repeat the work.
    case ID_SECOND_PORT:
        m_model->SetSecondPort(on);
        sync();
        sendUp(ID_MEMORY_SIZE_CHANGED);
        return;
    case ID_TEST_MODE:
        m_model->SetTestMode(on);
        break;
    case ID_PARTIAL:
        m_model->SetPartial(on);
        break;
    default:
        return;
    }
    sync();
}

// Hands the text to the model at every change without a sync, so a half-typed value is not
// rewritten and the other controls do not flicker; the refresh comes when the field is left. An
// emptied number field reaches the model as 0.
void CAnalSettingPage::onText(wxCommandEvent& event)
{
    if (m_bSyncing)
        return;
    switch (event.GetId()) {
    case ID_LOOP_FIELD:
        m_model->TypeLoopNumber(numberOf(m_pLoopField->GetValue()));
        break;
    case ID_NAK_FIELD:
        m_model->TypeRetryNumber(CSettingPageModel::retryNak, numberOf(m_pNakField->GetValue()));
        break;
    case ID_ERROR_FIELD:
        m_model->TypeRetryNumber(CSettingPageModel::retryError, numberOf(m_pErrorField->GetValue()));
        break;
    case ID_OUTPUT_TRIGGER:
        m_model->TypeOutputTrigger(FromWx(m_pOutputTrigger->GetValue()));
        break;
    case ID_PARTIAL_ADDRESS:
        m_model->TypeAddress(FromWx(m_pAddress->GetValue()));
        break;
    case ID_PARTIAL_ENDPOINT:
        m_model->TypeEndpoint(FromWx(m_pEndpoint->GetValue()));
        break;
    case ID_PARTIAL_BYTES:
        m_model->TypeByteCount(FromWx(m_pBytes->GetValue()));
        break;
    case ID_PARTIAL_OFFSET:
        m_model->TypeOffset(FromWx(m_pOffset->GetValue()));
        break;
    default:
        break;
    }
}

// Finishes the entry in a field. The loop and retry numbers can be refused with a text to show,
// while the other fields are simply taken over by the model. Ids without a step on leaving do
// nothing, which OnKillActive() relies on, because it passes the id of whichever control has the
// focus.
void CAnalSettingPage::leaveField(int id)
{
    std::optional<CString> refused;
    wxWindow* field = nullptr;
    switch (id) {
    case ID_LOOP_FIELD:
        refused = m_model->LeaveLoopNumber();
        field = m_pLoopField;
        break;
    case ID_NAK_FIELD:
        refused = m_model->LeaveRetryNumber(CSettingPageModel::retryNak);
        field = m_pNakField;
        break;
    case ID_ERROR_FIELD:
        refused = m_model->LeaveRetryNumber(CSettingPageModel::retryError);
        field = m_pErrorField;
        break;
    case ID_OUTPUT_TRIGGER:
        // The text is read again from the control here, whereas the other fields rely on what
        // onText() has already given to the model.
        m_model->LeaveOutputTrigger(FromWx(m_pOutputTrigger->GetValue()));
        break;
    case ID_PARTIAL_ADDRESS:
        m_model->LeaveAddress();
        break;
    case ID_PARTIAL_ENDPOINT:
        m_model->LeaveEndpoint();
        break;
    default:
        return;
    }
    if (refused) {
        AfxMessageBox(refused->c_str(), MB_OK | MB_ICONEXCLAMATION);
        // The focus goes back only to a field the user can see; when the page is already hidden
        // the message alone must do. Returning without sync() leaves the refused text in place for
        // correction.
        if (field && field->IsShownOnScreen())
            field->SetFocus();
        return;
    }
    sync();
}

// Needs no m_bSyncing test, because setting a button's label raises no click. Buttons it does not
// know are skipped so that a parent can handle them.
void CAnalSettingPage::onButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_BIT0:
    case ID_BIT1:
        // Moves one of the two external bits on to its next trigger mode; the sync then puts the
        // new caption on the button.
        m_model->AdvanceTriggerMode(event.GetId() == ID_BIT0 ? 0 : 1);
        sync();
        break;
    case ID_DATA_BLOCK_BROWSE: {
        CMorvenalFileDialog dialog(TRUE, "*.dat", nullptr, OFN_HIDEREADONLY, kDataBlockFilter, this);
        if (dialog.DoModal() != IDOK)
            return;
        // Only an accepted file is shown and announced to the windows above; after a refusal or a
        // cancelled dialog the page stays as it was.
        if (m_model->ChooseDataBlockFile(dialog.GetPathName())) {
            sync();
            sendUp(ID_DATA_BLOCKS_CHANGED);
        }
        break;
    }
    case ID_DATA_BLOCK_OPEN:
        // The path comes from the settings, not from the text box. The service is optional, so it
        // is tested before the call.
        if (!m_pSettings->m_strDataBlockFile.IsEmpty() && m_services.openDataBlocks)
            m_services.openDataBlocks(m_pSettings->m_strDataBlockFile);
        break;
    default:
        event.Skip();
        break;
    }
}

// Brings the model and controls up to date when the page comes up. Merely looking at the page must
// not make the document count as edited, so the modified state is noted first and put back last,
// which also preserves a true edit made earlier.
void CAnalSettingPage::OnSetActive()
{
    const bool wasModified = m_pDoc && m_pDoc->IsModified();
    m_bSyncing = true;
    m_model->Activate();
    // The flag is a plain bool, not a count, and sync() clears it when it ends. Calling sync()
    // inside a guarded stretch would therefore lift the guard too early.
    m_bSyncing = false;
    sync();
    if (m_pDoc)
        m_pDoc->Modify(wasModified);
}

// Runs the leaving step at once instead of waiting for the deferred one, so that the entry is in
// the model before the book turns. A refused value shows its message but does not hold the page
// back, as no result is returned and the page change is not vetoed.
void CAnalSettingPage::OnKillActive()
{
    // A field being typed in keeps what it shows.
    if (wxWindow* focus = wxWindow::FindFocus(); focus && IsDescendant(focus))
        leaveField(focus->GetId());
    m_pSettings->LoadDataBlockFile(m_pSettings->m_strDataBlockFile);
}

// Rewrites every control from the model's state, whatever has changed, so handlers need not know
// which controls a choice affects. Data flows one way here: nothing is read from the controls into
// the model.
void CAnalSettingPage::sync()
{
    m_bSyncing = true;
    const SControls& c = m_model->Controls();
    m_speed[0]->SetValue(c.speed == speedAuto);
    m_speed[1]->SetValue(c.speed == speedFullLow);
    m_speed[2]->SetValue(c.speed == speedHigh);
    for (auto* r : m_speed)
        r->Enable(c.speedEnabled);
    m_pNonStandard->SetValue(c.nonStandard);
    m_pNonStandard->Enable(c.nonStandardEnabled);
    for (size_t i = 0; i < m_clocks.size(); ++i) {
        // A clock without a caption has a null pointer in the state, which is shown as an empty
        // label.
        m_clocks[i]->SetLabel(c.clockCaptions[i] ? c.clockCaptions[i] : "");
        m_clocks[i]->SetValue(static_cast<int>(i) == c.clock);
        m_clocks[i]->Enable(c.clocksEnabled);
    }
    m_pClockFull->SetLabel(ToWx(c.fullSpeedCaption));
    m_pClockLow->SetLabel(ToWx(c.lowSpeedCaption));
    m_pClockFull->SetValue(!c.lowClockSpeed);
    m_pClockLow->SetValue(c.lowClockSpeed);
    m_pClockFull->Enable(c.clockSpeedEnabled);
    m_pClockLow->Enable(c.clockSpeedEnabled);

    m_pLoopInfinite->SetValue(c.loopInfinite);
    m_pLoopNumber->SetValue(!c.loopInfinite);
    // A field with the focus is left alone, here and below, because replacing its text would move
    // the caret and could undo what is being typed. It catches up at the sync after it is left,
    // which is deferred until the focus has moved on.
    if (wxWindow::FindFocus() != m_pLoopField)
        m_pLoopField->ChangeValue(wxString::Format("%u", static_cast<unsigned>(c.loopNumber)));
    m_pLoopInfinite->Enable(c.exerciserEnabled);
    m_pLoopNumber->Enable(c.exerciserEnabled);
    m_pLoopField->Enable(c.loopNumberEnabled);
    m_pKeepAlive->SetValue(c.keepAlive);
    m_pKeepAlive->Enable(c.exerciserEnabled);
    m_pRetryGroup->Show(c.retryGroupShown);
    m_pNakInfinite->SetValue(c.nakInfinite);
    m_pNakNumber->SetValue(!c.nakInfinite);
    m_pErrorInfinite->SetValue(c.errorInfinite);
    m_pErrorNumber->SetValue(!c.errorInfinite);
    if (wxWindow::FindFocus() != m_pNakField)
        m_pNakField->ChangeValue(wxString::Format("%u", static_cast<unsigned>(c.nakNumber)));
    if (wxWindow::FindFocus() != m_pErrorField)
        m_pErrorField->ChangeValue(wxString::Format("%u", static_cast<unsigned>(c.errorNumber)));
    for (wxWindow* w : {static_cast<wxWindow*>(m_pNakInfinite), static_cast<wxWindow*>(m_pNakNumber),
                        static_cast<wxWindow*>(m_pErrorInfinite), static_cast<wxWindow*>(m_pErrorNumber)})
        w->Enable(c.exerciserEnabled);
    m_pNakField->Enable(c.nakNumberEnabled);
    m_pErrorField->Enable(c.errorNumberEnabled);

    m_pSecondPort->SetValue(c.secondPort);
    m_pSecondPort->Enable(c.secondPortEnabled);
    // The entries can differ from one sync to the next, so the list is rebuilt. Clear() also drops
    // the selection, which is why it is set only after the entries are back.
    m_pStore->Clear();
    for (const SStoreEntry& entry : c.store)
        m_pStore->Append(ToWx(entry.name));
    m_pStore->SetSelection(c.storeSelection);
    m_pStore->Enable(c.storeEnabled);
    m_pStoreLabel->Enable(c.secondPortEnabled);

    m_pBitsLabel->SetLabel(ToWx(c.externalBitsLabel));
    m_pBit0Label->SetLabel(ToWx(c.bit0Label));
    m_pBit0->SetLabel(TriggerButtonText(c.triggerModes[0]));
    m_pBit1->SetLabel(TriggerButtonText(c.triggerModes[1]));
    m_pBit0->SetToolTip(TriggerModeName(c.triggerModes[0]));
    m_pBit1->SetToolTip(TriggerModeName(c.triggerModes[1]));
    for (wxWindow* w : {static_cast<wxWindow*>(m_pOrLabel), static_cast<wxWindow*>(m_pBit1Label),
                        static_cast<wxWindow*>(m_pBit1)})
        w->Show(c.bit1Shown);
    for (wxWindow* w : {static_cast<wxWindow*>(m_pBit0), static_cast<wxWindow*>(m_pBit1),
                        static_cast<wxWindow*>(m_pBit0Label), static_cast<wxWindow*>(m_pBit1Label),
                        static_cast<wxWindow*>(m_pOrLabel), static_cast<wxWindow*>(m_pBitsLabel)})
        w->Enable(c.triggerEnabled);
    m_pOutputLabel->Show(c.outputTriggerShown);
    m_pOutputTrigger->Show(c.outputTriggerShown);
    m_pOutputLabel->Enable(c.outputTriggerEnabled);
    m_pOutputTrigger->Enable(c.outputTriggerEnabled);
    // This field is filled by SetWindowTextA and not by ChangeValue, which sends no text event.
    // Should an event arise during the call, onText() ignores it because m_bSyncing is still set.
    if (wxWindow::FindFocus() != m_pOutputTrigger)
        m_pOutputTrigger->SetWindowTextA(c.outputTrigger.c_str());
    m_pSequencerNote->Show(c.sequencerNoteShown);

    m_pTestMode->SetValue(c.testMode);
    m_pTestMode->Enable(c.testModeEnabled);

    m_pPartialGroup->Show(c.partialShown);
    m_pPartial->SetValue(c.partial);
    m_pPartialKind->SetSelection(c.partialKind);
    if (wxWindow::FindFocus() != m_pAddress)
        m_pAddress->ChangeValue(ToWx(c.partialAddress));
    if (wxWindow::FindFocus() != m_pEndpoint)
        m_pEndpoint->ChangeValue(ToWx(c.partialEndpoint));
    if (wxWindow::FindFocus() != m_pBytes)
        m_pBytes->ChangeValue(wxString::Format("%u", static_cast<unsigned>(c.partialByteCount)));
    if (wxWindow::FindFocus() != m_pOffset)
        m_pOffset->ChangeValue(wxString::Format("%u", static_cast<unsigned>(c.partialOffset)));
    // These follow the check box, which itself stays enabled so that partial capture can be
    // switched on again.
    for (wxWindow* w : {static_cast<wxWindow*>(m_pPartialKind), static_cast<wxWindow*>(m_pAddress),
                        static_cast<wxWindow*>(m_pEndpoint), static_cast<wxWindow*>(m_pBytes),
                        static_cast<wxWindow*>(m_pOffset)})
        w->Enable(c.partial);

    m_pDataBlockPath->ChangeValue(PathToWx(c.dataBlockFile));
    m_bSyncing = false;
    // Groups may have been shown or hidden above, which changes the room the page needs. The
    // scrollable area is measured first, then the controls are arranged in it.
    FitInside();
    Layout();
}

// Lays the page out from the settings and the clock at the moment of the call. The page keeps no
// pointer to the new printout, so it belongs to the caller.
wxPrintout* CAnalSettingPage::MakePrintout()
{
    return new CSettingPrintout(PrintPage(*m_pSettings, CTime::GetCurrentTime()));
}

void CAnalSettingPage::Print()
{
    PrintProjectPage(this, MakePrintout());
}

// Writes the same settings that the printout shows, stamped with the current time. The result and
// the error text come straight from SaveSettingsText; no message is shown here, so telling the
// user is up to the caller.
bool CAnalSettingPage::SaveAsText(const CString& path, CString& error)
{
    return SaveSettingsText(path.c_str(), *m_pSettings, CTime::GetCurrentTime(), error);
}
