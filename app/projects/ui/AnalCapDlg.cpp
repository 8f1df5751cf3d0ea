/*
 * Builds the page on which a capture project's trigger and data capture filters are set, together
 * with an advanced trigger dialog and a separate dialog that edits a table of packet states. The
 * page decides little itself: each handler passes a control's id or text to the model in m_model,
 * and sync() then reads rows, checks, visibility and number bases back into the controls. All the
 * page's controls exist from the start and are found by id in m_controls, so switching the trigger
 * only shows, hides and enables them. m_bSyncing is set while the code itself writes to controls,
 * so that the text and focus handlers do not take those writes for user input. The model must
 * exist before build(), and build() must have run before anything that looks up a control.
 */
#include "app/projects/ui/AnalCapDlg.h"

#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/model/DisplaySettings.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/viewer/BookmarkDlgs.h"
#include "common/XMorvenalEdit.h"
#include "platform/MessageBox.h"

#include <cstdlib>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace capturepage;

namespace {

// True when the page or a window holding it is being destroyed or waits for
// its deletion. A closed project's frame is deleted only when the program is
// next idle, after its document and settings are gone; GTK hands the focused
// field its focus loss in between.
bool windowGoing(const wxWindow* page)
{
    // The walk starts at the page and goes up through its parents, because a frame waiting for
    // deletion is marked itself while the page inside it is not. The const_cast is there only
    // because IsScheduledForDestruction takes a plain pointer.
    for (const wxWindow* w = page; w; w = w->GetParent())
        if (w->IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(const_cast<wxWindow*>(w))))
            return true;
    return false;
}

// A radix field: its row (0 the trigger, 1 to 3 the filters), whether it
// is the endpoint, and its base button.
struct SRadixField
{
    int id;
    int row;
    bool endpoint;
    int button;
};

// The row indexes the address, endpoint and radix arrays of the settings, so it must stay within 0
// to 3. The filter ids have to match those build() uses for kFilterAddr, kFilterEp and their
// buttons, since m_controls is looked up with them and the result is cast unchecked. The second
// address and endpoint of a multiple transaction are not listed and are handled apart wherever
// this table is walked.
constexpr SRadixField kRadixFields[] = {
    {idTrigAddr, 0, false, idTrigAddrBase}, {idTrigEp, 0, true, idTrigEpBase},
    {1000, 1, false, 3110},                 {1001, 1, true, 3119},
    {1002, 2, false, 3111},                 {1003, 2, true, 3115},
    {1004, 3, false, 3112},                 {1005, 3, true, 3114},
};

// Matches the field's id as well as its button's, so 1000 and 3110 both give the address of filter
// 1. A caller that means the field alone must also test f->id == id. Any other id gives null.
const SRadixField* radixFieldOf(int id)
{
    for (const SRadixField& f : kRadixFields)
        if (f.id == id || f.button == id)
            return &f;
    return nullptr;
}

// Bases 4 and 5 show bits, and any other value shows hex digits. The pattern box has an ASCII form
// as well and so does its own conversion in applyDisplayBases().
void convert(CXMorvenalEdit* field, int base)
{
    if (base == 4 || base == 5)
        field->ChangeFormatToBin(0);
    else
        field->ChangeFormatToHex(0);
}

// The position in this array is the pattern index given to LeaveTimingPattern(), and build() lists
// its labels and stored texts in the same order: 0 to 2 for full and low speed, 3 and 4 for high
// speed. Reordering one list alone would store a pattern under another field.
constexpr int kTimingFields[5] = {idFullDPlus, idFullDMinus, idRcv, idHighDPlus, idHighDMinus};

} // namespace

// Gives null when the settings are not those of an easy capture project, so the caller has to be
// ready for no page. Otherwise the new page belongs to its wx parent.
wxWindow* CAnalCapDlg::Make(wxWindow* parent, CAnalCapDoc* doc, CAnalPrjSettings* settings)
{
    auto* capture = dynamic_cast<CAnalCapSettings*>(settings);
    return capture ? new CAnalCapDlg(parent, doc, capture) : nullptr;
}

CAnalCapDlg::CAnalCapDlg(wxWindow* parent, CDocumentCore* doc, CAnalCapSettings* settings)
    : wxPanel(parent, 579, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "CAnalCapDlg"), m_pDoc(doc),
      m_pSettings(settings)
{
    // The model gets this page as its IPrompts, through which it can show messages and run the
    // advanced dialog, and a callback that marks the document modified. The document may be null,
    // and then changes are simply not flagged.
    m_model = std::make_unique<CCaptureTriggerPage>(*settings, !settings->GetEnvironment().fixedSpeedBoard, *this,
                                                    [this] {
                                                        if (m_pDoc)
                                                            m_pDoc->SetModifiedFlag(TRUE);
                                                    });
    // The order matters: build() asks the model for the data-block rows and creates the controls,
    // and showValueTexts() and sync() then look those controls up. Init() runs before both so that
    // they show the model's initial state.
    build();
    initCustomPane();
    m_model->Init();
    showValueTexts();
    sync();
    // Page-change events of a notebook nested deeper also travel up to this one, hence the check
    // of the event's source. Skip() lets the notebook's other handlers see the event too.
    if (auto* book = dynamic_cast<wxNotebook*>(parent))
        book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this, book](wxBookCtrlEvent& event) {
            event.Skip();
            if (event.GetEventObject() == book && book->GetCurrentPage() == this)
                OnSetActive();
        });
}

CAnalCapDlg::~CAnalCapDlg()
{
    // The fields lose their focus while they are destroyed; by then the
    // document may have freed the settings, so nothing is written back.
    m_bSyncing = true;
    // The children go here and not in the base class destructor, which runs only after this
    // class's members are gone. The focus handlers called meanwhile still read m_bSyncing.
    DestroyChildren();
}

// The pane is given pointers to the transaction and the data blocks inside the settings, so its
// edits and the page's concern the same objects. Its changes reach the document through the
// modified hook, not through the model.
void CAnalCapDlg::initCustomPane()
{
    m_pCustomPane->SetTransaction(&m_pSettings->m_CustomTransaction);
    m_pCustomPane->SetDataBlocks(&m_pSettings->m_dataBlocks);
    m_pCustomPane->SetSpeed(m_pSettings->GetAnalyzerSpeed());
    m_pCustomPane->SetModifiedHook([this] {
        if (m_pDoc)
            m_pDoc->SetModifiedFlag(TRUE);
    });
    // Cancelling returns false and leaves the caller's comment as it was; only OK writes the new
    // text into it.
    m_pCustomPane->SetBookmarkAsker([this](CString& comment) {
        CBookmarkCommentDlg dialog(this);
        dialog.SetComment(comment);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        comment = dialog.m_strComment;
        return true;
    });
    // Without a project window host there are no display settings, and the pane is initialised
    // with null.
    IProjectWindowHost* app = projectwindowhost::Get();
    m_pCustomPane->Init(app ? app->GetDisplaySettings() : nullptr);
}

// Registers the control under its id, which is what makes sync() show, hide and enable it. It
// returns the window so that the call can stand inside a sizer's Add(). An id used twice would
// replace the earlier entry, and the first control would no longer be updated.
wxWindow* CAnalCapDlg::add(int id, wxWindow* window)
{
    m_controls[id] = window;
    return window;
}

// Device addresses have 7 bits and endpoints 4, which also picks the width of 80 or 56. With withX
// the field works in RadixBinX instead of RadixBin; the second address and endpoint are made
// without it.
CXMorvenalEdit* CAnalCapDlg::addressField(int id, int bits, bool withX)
{
    auto* field = new CXMorvenalEdit(this, id, wxEmptyString, wxDefaultPosition, wxSize(bits == 7 ? 80 : 56, -1));
    field->Initialize(withX ? RadixBinX : RadixBin, bits, bits, FALSE, BitTextMsbLeft);
    add(id, field);
    // No real base is 255, so the next applyDisplayBases() finds a difference and sets both the
    // field's format and its button's caption.
    m_appliedBase[id] = 255;
    return field;
}

// Lays out the controls of all trigger types side by side and leaves it to sync() to hide those
// that do not apply. The event handlers are bound at the very end, after the stored texts are
// loaded, so filling the fields here does not count as typing.
void CAnalCapDlg::build()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto label = [this](int id, const char* text) { return add(id, new wxStaticText(this, id, text)); };
    auto button = [this](int id, const char* text) {
        return add(id, new wxButton(this, id, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
    };
    auto choice = [this](int id) { return add(id, new wxChoice(this, id)); };
    auto row = [] { return new wxBoxSizer(wxHORIZONTAL); };
    const auto flags = wxSizerFlags().Centre().Border(wxALL, 3);

    // The trigger.
    auto* trigger = new wxStaticBoxSizer(wxVERTICAL, this, "Trigger");
    auto* r = row();
    r->Add(choice(idTriggerList), flags);
    r->Add(add(idManual, new wxCheckBox(this, idManual, "&Manual")), flags);
    r->Add(button(idAdvanced, "Advanced   Trigger"), flags);
    // wxRB_GROUP starts a radio group that Pattern and Length join by being created after it.
    // Another radio button created between them would become part of the group.
    r->Add(add(idPacket, new wxRadioButton(this, idPacket, "Packet", wxDefaultPosition, wxDefaultSize, wxRB_GROUP)),
           flags);
    r->Add(add(idPattern, new wxRadioButton(this, idPattern, "Pattern")), flags);
    r->Add(add(idLength, new wxRadioButton(this, idLength, "Length")), flags);
    r->Add(add(idMultiple, new wxCheckBox(this, idMultiple, "Multiple Transaction")), flags);
    trigger->Add(r);
    r = row();
    r->Add(label(idTrigAddrLabel, "Dev. Addr :"), flags);
    r->Add(addressField(idTrigAddr, 7, true), flags);
    r->Add(button(idTrigAddrBase, "(Bin)"), flags);
    r->Add(addressField(idMultiAddr, 7, false), flags);
    r->Add(button(idMultiAddrBase, "(Bin)"), flags);
    r->Add(label(idTrigEpLabel, "Endpoint :"), flags);
    r->Add(addressField(idTrigEp, 4, true), flags);
    r->Add(button(idTrigEpBase, "(Bin)"), flags);
    r->Add(addressField(idMultiEp, 4, false), flags);
    r->Add(button(idMultiEpBase, "(Bin)"), flags);
    trigger->Add(r);
    r = row();
    r->Add(label(idTypeLabel, "Type:"), flags);
    r->Add(choice(idTypeBox), flags);
    r->Add(label(idPatternLabel, " Data Pattern (Max 8 bytes)"), flags);
    auto* pattern = new CXMorvenalComboBox(this, idPatternBox, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    pattern->Initialize(RadixBinX, 0, 0, FALSE, BitTextMsbLeft);
    r->Add(add(idPatternBox, pattern), flags);
    m_appliedBase[idPatternBox] = 255;
    r->Add(button(idPatternBase, "(Hex)"), flags);
    r->Add(label(idConditionLabel, "Condition"), flags);
    r->Add(choice(idConditionBox), flags);
    r->Add(label(idLengthLabel, "Data Payload Length"), flags);
    r->Add(add(idLengthField, new wxTextCtrl(this, idLengthField, "", wxDefaultPosition, wxSize(70, -1))), flags);
    r->Add(label(idBytesLabel, "Bytes"), flags);
    r->Add(label(idVBusLabel, "VBus Value(v)  <="), flags);
    r->Add(add(idVBusField, new wxTextCtrl(this, idVBusField, "", wxDefaultPosition, wxSize(60, -1))), flags);
    r->Add(label(idCurrentLabel, "Operating Current Value (mA)  >="), flags);
    r->Add(add(idCurrentField, new wxTextCtrl(this, idCurrentField, "", wxDefaultPosition, wxSize(70, -1))), flags);
    trigger->Add(r);
    r = row();
    const char* timingLabels[5] = {"D+ Pattern :", "D- Pattern :", "RCV Pattern :", "D+ Pattern :", "D- Pattern :"};
    const int timingLabelIds[5] = {idFullDPlusLabel, idFullDMinusLabel, idRcvLabel, idHighDPlusLabel,
                                   idHighDMinusLabel};
    // Joins the two settings arrays into the order of kTimingFields, so index 3 is the first high
    // speed pattern. The fields are later limited to 8 characters for indexes 0 to 2 and to 4 for
    // 3 and 4.
    const std::array<CString, 5> timingTexts = {m_pSettings->m_timingPatterns[0], m_pSettings->m_timingPatterns[1],
                                                m_pSettings->m_timingPatterns[2],
                                                m_pSettings->m_highSpeedTimingPatterns[0],
                                                m_pSettings->m_highSpeedTimingPatterns[1]};
    r->Add(label(idFullGroup, "Full/Low Speed Patterns"), flags);
    for (int i = 0; i < 5; ++i) {
        if (i == 3)
            r->Add(label(idHighGroup, "High Speed Patterns"), flags);
        r->Add(label(timingLabelIds[i], timingLabels[i]), flags);
        auto* field = new wxTextCtrl(this, kTimingFields[i], timingTexts[i].c_str(), wxDefaultPosition,
                                     wxSize(i < 3 ? 80 : 48, -1));
        field->SetMaxLength(i < 3 ? 8 : 4);
        r->Add(add(kTimingFields[i], field), flags);
    }
    trigger->Add(r);
    top->Add(trigger, wxSizerFlags().Expand().Border(wxALL, 4));

    // The data capture filters.
    auto* capture = new wxStaticBoxSizer(wxVERTICAL, this, "Data Capture ");
    for (int i = 0; i < 3; ++i) {
        r = row();
        r->Add(choice(kFilterBox[i]), flags);
        r->Add(label(kFilterAddrLabel[i], "Dev. Addr :"), flags);
        r->Add(addressField(kFilterAddr[i], 7, true), flags);
        r->Add(button(kFilterAddrBase[i], "(Bin)"), flags);
        r->Add(label(kFilterEpLabel[i], "Endpoint :"), flags);
        r->Add(addressField(kFilterEp[i], 4, true), flags);
        r->Add(button(kFilterEpBase[i], "(Bin)"), flags);
        // Only the first filter can be a custom transaction, so its extra controls are made in
        // this row alone. The new wxRB_GROUP keeps Capture and Exclude independent of the
        // trigger's radio buttons.
        if (i == 0) {
            r->Add(add(idCustomCapture, new wxRadioButton(this, idCustomCapture, "Capture", wxDefaultPosition,
                                                          wxDefaultSize, wxRB_GROUP)),
                   flags);
            r->Add(add(idCustomExclude, new wxRadioButton(this, idCustomExclude, "Exclude")), flags);
            r->Add(add(idCustomSof, new wxCheckBox(this, idCustomSof, "Exclude &SOF")), flags);
            r->Add(add(idCustomKeepAlive, new wxCheckBox(this, idCustomKeepAlive, "Exclude &Keep Alive")), flags);
        }
        capture->Add(r);
    }
    // The custom transaction pattern pane, shown while the first filter is
    // "Custom Transaction".
    m_pCustomPane = new CCustomTransactionDlg(this);
    capture->Add(add(idCustomFrame, m_pCustomPane), wxSizerFlags().Expand().Border(wxALL, 2));
    top->Add(capture, wxSizerFlags().Expand().Border(wxALL, 4));

    auto* exclusions = row();
    // The static box is made with an id of its own and registered, so the frame is shown and
    // enabled by the model like any other control.
    auto* transactions = new wxStaticBoxSizer(new wxStaticBox(this, idTransactionsGroup, "Transactions"),
                                              wxHORIZONTAL);
    add(idTransactionsGroup, transactions->GetStaticBox());
    transactions->Add(add(idExcludeNak, new wxCheckBox(this, idExcludeNak, "Exclude &NAKs")), flags);
    transactions->Add(add(idExcludeNyet, new wxCheckBox(this, idExcludeNyet, "Exclude N&Yets")), flags);
    auto* events = new wxStaticBoxSizer(new wxStaticBox(this, idEventsGroup, "Events"), wxHORIZONTAL);
    add(idEventsGroup, events->GetStaticBox());
    events->Add(add(idExcludeKeepAlive, new wxCheckBox(this, idExcludeKeepAlive, "Exclude &Keep Alive")), flags);
    events->Add(add(idExcludeSof, new wxCheckBox(this, idExcludeSof, "Exclude &SOF")), flags);
    exclusions->Add(transactions, wxSizerFlags().Border(wxALL, 4));
    exclusions->Add(events, wxSizerFlags().Border(wxALL, 4));
    top->Add(exclusions);
    SetSizer(top);

    // The texts are loaded while the pattern box has no rows yet. It then has no selection, which
    // is the condition under which loadTexts() fills it.
    loadTexts();
    fillDataBlocks();
    // A stored block index is used only if such a row exists. With three rows, 2 selects the last
    // one, while 3 or -1 falls back to the stored pattern text.
    if (m_pSettings->m_nTriggerDataBlock >= 0 && m_pSettings->m_nTriggerDataBlock < static_cast<int>(pattern->GetCount()))
        pattern->SetSelection(m_pSettings->m_nTriggerDataBlock);
    else
        pattern->SetWindowTextA(m_pSettings->m_strTriggerDataPattern);

    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ReloadDataBlocks(); }, ID_ANALCAP_RELOAD_DATA_BLOCKS);
    // Command events travel up from the controls to the page, so one handler per kind serves them
    // all and tells them apart by id.
    Bind(wxEVT_CHOICE, &CAnalCapDlg::onChoice, this);
    Bind(wxEVT_CHECKBOX, &CAnalCapDlg::onCheck, this);
    Bind(wxEVT_RADIOBUTTON, &CAnalCapDlg::onRadio, this);
    Bind(wxEVT_BUTTON, &CAnalCapDlg::onButton, this);
    Bind(wxEVT_TEXT, &CAnalCapDlg::onText, this);
    Bind(wxEVT_COMBOBOX, &CAnalCapDlg::onPatternSelected, this, idPatternBox);
    // Focus events do not travel up to the parent as command events do, so each text field needs
    // its own binding.
    for (auto& [id, window] : m_controls)
        if (dynamic_cast<wxTextCtrl*>(window) || id == idPatternBox)
            window->Bind(wxEVT_KILL_FOCUS, &CAnalCapDlg::onLeave, this);
}

void CAnalCapDlg::loadTexts()
{
    // The fields take their bits as in a new page; sync shows them in
    // their bases again.
    for (const SRadixField& f : kRadixFields) {
        auto* field = static_cast<CXMorvenalEdit*>(m_controls[f.id]);
        // The stored strings are bits, so the field must be in binary form before it takes them;
        // left in hex it would read them as hex digits.
        field->ChangeFormatToBin(0);
        field->SetWindowTextA(f.endpoint ? m_pSettings->m_strEndpoint[f.row] : m_pSettings->m_strAddress[f.row]);
        // Resetting the marker makes the next sync() convert the field again even if its base has
        // not changed since it was last shown.
        m_appliedBase[f.id] = 255;
    }
    for (const auto& [id, text] : {std::pair<int, const CString*>{idMultiAddr, &m_pSettings->m_strSecondAddress},
                                   std::pair<int, const CString*>{idMultiEp, &m_pSettings->m_strSecondEndpoint}}) {
        auto* field = static_cast<CXMorvenalEdit*>(m_controls[id]);
        field->ChangeFormatToBin(0);
        field->SetWindowTextA(*text);
        m_appliedBase[id] = 255;
    }
    auto* pattern = static_cast<CXMorvenalComboBox*>(m_controls[idPatternBox]);
    // With a data block chosen, the box shows that row and the stored pattern text must not
    // replace it.
    if (pattern->GetSelection() == wxNOT_FOUND) {
        pattern->ChangeFormatToBin(0);
        pattern->SetWindowTextA(m_pSettings->m_strTriggerDataPattern);
        m_appliedBase[idPatternBox] = 255;
    }
    // ChangeValue() sends no text event, so loading the length does not go back to the model as an
    // edit.
    static_cast<wxTextCtrl*>(m_controls[idLengthField])->ChangeValue(wxString::Format("%i", m_pSettings->m_nLengthValue));
}

// Expects an empty box. Append() adds at the end while the item data is set from row 0 on, so with
// old rows left in place the block indexes would land on the wrong rows.
void CAnalCapDlg::fillDataBlocks()
{
    auto* pattern = static_cast<CXMorvenalComboBox*>(m_controls[idPatternBox]);
    const std::vector<CString> rows = m_model->DataBlockRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        pattern->Append(wxString::FromUTF8(rows[i].c_str()));
        pattern->SetItemData(static_cast<int>(i), i);
    }
}

// The box is cleared first, so that loadTexts() finds no selection and fillDataBlocks() starts at
// row 0. If the file cannot be read again, the fields keep their texts, but the rows are still
// filled from what the model holds. The flag covers all of it, because clearing and filling the
// box can raise text events.
void CAnalCapDlg::ReloadDataBlocks()
{
    auto* pattern = static_cast<CXMorvenalComboBox*>(m_controls[idPatternBox]);
    m_bSyncing = true;
    pattern->Clear();
    if (m_model->ReloadDataBlocks()) {
        loadTexts();
        showValueTexts();
    }
    fillDataBlocks();
    if (m_pSettings->m_nTriggerDataBlock == 0)
        pattern->SetSelection(0);
    m_bSyncing = false;
    // Called only after the flag is released, as sync() sets and clears the same flag itself.
    sync();
}

// Rebuilds the rows only if their number or a text differs, so an ordinary sync just moves the
// selection. A selection of -1 equals wxNOT_FOUND and leaves no row chosen.
void CAnalCapDlg::fillChoice(wxChoice* box, const SBox& rows)
{
    bool same = box->GetCount() == rows.rows.size();
    // If the counts differ, same is already false and the loop does not start, so GetString() is
    // never asked for a row the box lacks.
    for (size_t i = 0; same && i < rows.rows.size(); ++i)
        same = box->GetString(static_cast<unsigned>(i)) == rows.rows[i].text;
    if (!same) {
        box->Clear();
        for (const auto& row : rows.rows)
            box->Append(row.text);
    }
    box->SetSelection(rows.sel);
}

// Writes the model's whole state to the controls and is called after each click or choice. It
// clears m_bSyncing at the end whatever it was before, so a caller that still needs the guard must
// set it again.
void CAnalCapDlg::sync()
{
    m_bSyncing = true;
    CCaptureTriggerPage& m = *m_model;
    fillChoice(static_cast<wxChoice*>(m_controls[idTriggerList]), m.TriggerBox());
    for (int i = 0; i < 3; ++i)
        fillChoice(static_cast<wxChoice*>(m_controls[kFilterBox[i]]), m.FilterBox(i));
    fillChoice(static_cast<wxChoice*>(m_controls[idTypeBox]), m.TypeBox());
    fillChoice(static_cast<wxChoice*>(m_controls[idConditionBox]), m.ConditionBox());
    for (auto& [id, window] : m_controls) {
        window->Show(m.Shown(id));
        window->Enable(m.Enabled(id));
        // A check box takes its state either way, but a radio button is only ever switched on,
        // since that switches off the others of its group.
        if (auto* check = dynamic_cast<wxCheckBox*>(window))
            check->SetValue(m.Checked(id));
        else if (auto* radio = dynamic_cast<wxRadioButton*>(window); radio && m.Checked(id))
            radio->SetValue(true);
    }
    applyDisplayBases();
    // Hidden windows take no room in a sizer, so the layout is done again once the visibility of
    // every control is settled.
    Layout();
    m_bSyncing = false;
}

// Converts a field only when its stored base differs from the one last applied, so a sync caused
// by some other control leaves its digits alone. Toggling a base therefore only has to change the
// setting, and the new caption and format follow from here.
void CAnalCapDlg::applyDisplayBases()
{
    for (const SRadixField& f : kRadixFields) {
        const int base = f.endpoint ? m_pSettings->m_nEndpointRadix[f.row] : m_pSettings->m_nAddressRadix[f.row];
        if (m_appliedBase[f.id] == base)
            continue;
        m_appliedBase[f.id] = base;
        m_controls[f.button]->SetLabel(BaseCaption(base));
        convert(static_cast<CXMorvenalEdit*>(m_controls[f.id]), base);
    }
    const std::pair<int, int> multiple[] = {{idMultiAddr, m_pSettings->m_nSecondAddressRadix},
                                            {idMultiEp, m_pSettings->m_nSecondEndpointRadix}};
    for (const auto& [id, base] : multiple) {
        if (m_appliedBase[id] == base)
            continue;
        m_appliedBase[id] = base;
        m_controls[id == idMultiAddr ? idMultiAddrBase : idMultiEpBase]->SetLabel(BaseCaption(base));
        convert(static_cast<CXMorvenalEdit*>(m_controls[id]), base);
    }
    const int base = m_pSettings->m_nPatternRadix;
    if (m_appliedBase[idPatternBox] != base) {
        m_appliedBase[idPatternBox] = base;
        m_controls[idPatternBase]->SetLabel(BaseCaption(base));
        auto* box = static_cast<CXMorvenalComboBox*>(m_controls[idPatternBox]);
        // The chosen row is remembered before the format changes and set again afterwards, so a
        // data block stays selected when its base is toggled.
        const int selected = box->GetSelection();
        // Base 8 means ASCII and occurs here only; the address fields know just bits and hex.
        if (base == 8)
            box->ChangeFormatToAscii(0);
        else if (base == 5 || base == 4)
            box->ChangeFormatToBin(0);
        else
            box->ChangeFormatToHex(0);
        if (selected != wxNOT_FOUND)
            box->SetSelection(selected);
    }
}

// The analyzer speed is read again on each activation and passed to the pane, which otherwise
// keeps the speed it got when the page was made.
void CAnalCapDlg::OnSetActive()
{
    m_model->Activate();
    m_pCustomPane->SetSpeed(m_pSettings->GetAnalyzerSpeed());
    sync();
}

void CAnalCapDlg::RefreshTriggerList()
{
    m_model->RefreshTriggerList();
    sync();
}

// Sends each field through LeaveAddress(), the same call that losing the focus makes, so a field
// still being edited is stored as well. The value is requested as RadixBinX whatever base is on
// display. The second address and endpoint are not included; they reach the model as they are
// typed.
void CAnalCapDlg::CommitAddressFields()
{
    for (const SRadixField& f : kRadixFields)
        m_model->LeaveAddress(f.row, f.endpoint,
                              static_cast<CXMorvenalEdit*>(m_controls[f.id])->GetDataFromEngine(RadixBinX));
}

void CAnalCapDlg::onChoice(wxCommandEvent& event)
{
    const int row = event.GetSelection();
    const int id = event.GetId();
    // Kept for comparison, because the model changes the type in the settings directly. The
    // voltage and current texts are shown anew only if the type really changed, so other choices
    // do not overwrite them.
    const int before = m_model->Settings().m_nTriggerType;
    if (id == idTriggerList)
        m_model->ChooseTrigger(row);
    else if (id == idTypeBox)
        m_model->ChooseDataType(row);
    else if (id == idConditionBox)
        m_model->ChooseCondition(row);
    else
        for (int i = 0; i < 3; ++i)
            if (id == kFilterBox[i])
                m_model->ChooseFilter(i, row);
    if (m_model->Settings().m_nTriggerType != before)
        showValueTexts();
    sync();
}

// ChangeValue() raises no text event, so onText() does not record the new text. It has to be put
// in m_lastText here, or the next keystroke would be compared with an outdated one.
void CAnalCapDlg::showValueTexts()
{
    const std::pair<int, CString> texts[] = {{idVBusField, m_model->VBusText()},
                                             {idCurrentField, m_model->CurrentText()}};
    for (const auto& [id, text] : texts) {
        auto* field = static_cast<wxTextCtrl*>(m_controls[id]);
        field->ChangeValue(text.c_str());
        field->SetInsertionPoint(4);
        m_lastText[id] = text;
    }
}

void CAnalCapDlg::onCheck(wxCommandEvent& event)
{
    const int id = event.GetId();
    const bool on = event.IsChecked();
    if (id == idMultiple) {
        m_model->ClickMultipleTransaction(on);
        // Switching the option on loads the stored second address and endpoint again. Their base
        // markers are reset so that the sync() below converts both fields.
        if (on) {
            static_cast<CXMorvenalEdit*>(m_controls[idMultiAddr])->SetWindowTextA(m_pSettings->m_strSecondAddress);
            static_cast<CXMorvenalEdit*>(m_controls[idMultiEp])->SetWindowTextA(m_pSettings->m_strSecondEndpoint);
            m_appliedBase[idMultiAddr] = m_appliedBase[idMultiEp] = 255;
        }
    } else if (id == idCustomSof || id == idCustomKeepAlive) {
        m_model->ClickCustomFlag(id, on);
    } else {
        // The page's remaining check boxes all come this way with their id, Manual included.
        m_model->ClickExclude(id, on);
    }
    sync();
}

void CAnalCapDlg::onRadio(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case idPacket: m_model->ClickPacket(); break;
    case idPattern: m_model->ClickPattern(); break;
    case idLength: m_model->ClickLength(); break;
    case idCustomCapture: m_model->ClickCustomCapture(); break;
    case idCustomExclude: m_model->ClickCustomExclude(); break;
    default: break;
    }
    sync();
}

// The base buttons only change the stored radix; the field's text and the button's caption are
// converted by the sync() at the end.
void CAnalCapDlg::onButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == idAdvanced)
        m_model->ClickAdvancedTrigger();
    else if (id == idPatternBase)
        m_model->TogglePatternBase();
    else if (id == idMultiAddrBase || id == idMultiEpBase)
        m_model->ToggleMultipleBase(id == idMultiEpBase);
    else if (const SRadixField* f = radixFieldOf(id))
        m_model->ToggleAddressBase(f->row, f->endpoint);
    sync();
}

void CAnalCapDlg::onText(wxCommandEvent& event)
{
    if (m_bSyncing)
        return;
    const int id = event.GetId();
    // The count() test keeps operator[] from adding a null entry for an unknown id, which the loop
    // in sync() would then dereference.
    auto* window = m_controls.count(id) ? m_controls[id] : nullptr;
    if (const SRadixField* f = radixFieldOf(id); f && f->id == id) {
        m_model->EditAddress(f->row, f->endpoint, static_cast<CXMorvenalEdit*>(window)->GetDataFromEngine(RadixBinX));
    } else if (id == idMultiAddr || id == idMultiEp) {
        m_model->EditMultipleField(id == idMultiEp,
                                   static_cast<CXMorvenalEdit*>(window)->GetDataFromEngine(RadixBinX));
    } else if (id == idPatternBox) {
        auto* box = static_cast<CXMorvenalComboBox*>(window);
        // While a data block is chosen the text belongs to its row and is not a typed pattern.
        if (box->GetSelection() != wxNOT_FOUND)
            return;
        // TypePattern() gives a value when the text has to be shortened, namely the number of
        // characters to keep: with 4, only the first four on display stay. Writing them back would
        // call this handler again, hence the flag, and PatternCut() then gets the bits that
        // remain.
        if (const auto cut = m_model->TypePattern(box->GetDataFromEngine(RadixBinX))) {
            m_bSyncing = true;
            box->SetWindowTextA(CString(box->GetValue().Left(*cut).utf8_string()));
            m_bSyncing = false;
            m_model->PatternCut(box->GetDataFromEngine(RadixBinX));
        }
    } else if (id == idLengthField) {
        // atoi() reads leading digits only, so "12ab" counts as 12 and an empty field as 0.
        m_model->EditLength(std::atoi(static_cast<wxTextCtrl*>(window)->GetValue().utf8_string().c_str()));
    } else if (id == idVBusField || id == idCurrentField) {
        auto* field = static_cast<wxTextCtrl*>(window);
        const CString text(field->GetValue().utf8_string());
        // The model gets the text before and after the keystroke and answers with the one to show.
        // The field is rewritten only if that differs from what was typed, so the caret stays put
        // during accepted input.
        const CString shown = id == idVBusField ? m_model->EditVBus(m_lastText[id], text)
                                                : m_model->EditCurrent(m_lastText[id], text);
        m_lastText[id] = shown;
        if (shown != text) {
            field->ChangeValue(shown.c_str());
            field->SetInsertionPointEnd();
        }
    }
}

// Stores a field's final text when the user leaves it. Nothing is stored while the code itself is
// updating controls or while the page or a window around it is going away, since the settings may
// be gone by then. Skip() comes first so that wx's own focus handling runs in every case.
void CAnalCapDlg::onLeave(wxFocusEvent& event)
{
    event.Skip();
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!window || m_bSyncing || windowGoing(this))
        return;
    const int id = window->GetId();
    if (const SRadixField* f = radixFieldOf(id); f && f->id == id) {
        auto* field = static_cast<CXMorvenalEdit*>(window);
        // The bits go to the model before the format calls below touch the field's text.
        m_model->LeaveAddress(f->row, f->endpoint, field->GetDataFromEngine(RadixBinX));
        field->ChangeFormatToBin(0);
        if (m_appliedBase[id] != 5)
            field->ChangeFormatToHex(0);
        return;
    }
    auto* text = dynamic_cast<wxTextCtrl*>(window);
    if (!text)
        return;
    const CString value(text->GetValue().utf8_string());
    // Stays empty for fields none of the branches handles, such as the second address. An empty
    // result means that neither the field nor m_lastText is changed.
    CString shown;
    if (id == idLengthField)
        shown = m_model->LeaveLength(value);
    else if (id == idVBusField && m_model->Shown(idVBusField))
        shown = m_model->LeaveVBus(value);
    else if (id == idCurrentField && m_model->Shown(idCurrentField))
        shown = m_model->LeaveCurrent(value);
    else
        for (int i = 0; i < 5; ++i)
            if (id == kTimingFields[i])
                shown = m_model->LeaveTimingPattern(i, value);
    if (!shown.IsEmpty() && shown != value)
        text->ChangeValue(shown.c_str());
    if (!shown.IsEmpty())
        m_lastText[id] = shown;
}

// If the model refuses the block, the box already shows the new row and has to be put back: to the
// stored row if there is one, otherwise to the stored pattern text. The flag keeps that from being
// taken for typing.
void CAnalCapDlg::onPatternSelected(wxCommandEvent& event)
{
    auto* box = static_cast<CXMorvenalComboBox*>(m_controls[idPatternBox]);
    if (!m_model->ChooseDataBlock(event.GetSelection())) {
        const int stored = m_pSettings->m_nTriggerDataBlock;
        m_bSyncing = true;
        if (stored >= 0)
            box->SetSelection(stored);
        else
            box->SetWindowTextA(m_pSettings->m_strTriggerDataPattern);
        m_bSyncing = false;
    }
}

void CAnalCapDlg::Message(const CString& text, bool info, const char* title)
{
    platform::ShowMessageBox(text, title, MB_OK | (info ? MB_ICONINFORMATION : 0));
}

// Anything other than OK counts as a refusal.
bool CAnalCapDlg::AskOkCancel(const CString& text)
{
    return platform::ShowMessageBox(text, nullptr, MB_OKCANCEL) == IDOK;
}

// The dialog writes its choice into the settings itself when OK is pressed, so the result only
// says whether that happened.
bool CAnalCapDlg::RunAdvancedTrigger(CAnalCapSettings& settings)
{
    CAdvTriggerDlg dialog(this, settings);
    return dialog.ShowModal() == wxID_OK;
}

// --- Advanced Trigger setting ----------------------------------------------------------------------

CAdvTriggerDlg::CAdvTriggerDlg(wxWindow* parent, CAnalCapSettings& settings)
    : wxDialog(parent, 102, "Advanced Trigger setting"), m_settings(settings), m_choice(settings)
{
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    // Fills one titled list from a prepared box and hands the control back through out, which
    // refers to the dialog's member. A negative selection leaves the list with no row chosen.
    auto list = [this](int id, const char* title, const SBox& box, wxListBox*& out, wxBoxSizer* into) {
        auto* group = new wxStaticBoxSizer(wxVERTICAL, this, title);
        out = new wxListBox(group->GetStaticBox(), id, wxDefaultPosition, wxSize(150, 110), 0, nullptr,
                            wxLB_SINGLE | wxLB_ALWAYS_SB);
        for (const auto& row : box.rows)
            out->Append(row.text);
        if (box.sel >= 0)
            out->SetSelection(box.sel);
        group->Add(out, wxSizerFlags(1).Expand().Border(wxALL, 4));
        into->Add(group, wxSizerFlags(1).Expand().Border(wxALL, 6));
    };
    list(ID_TRANSACTION_TYPE, "Transaction type", m_choice.transactionTypes, m_transactions, lists);
    list(ID_DATA_TYPE, "Data type", m_choice.dataTypes, m_dataTypes, lists);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(lists, wxSizerFlags(1).Expand());
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border(wxALL, 6));
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CAdvTriggerDlg::onOk, this, wxID_OK);
}

// The settings are written only here, so Cancel leaves them untouched. With no row chosen
// GetSelection() gives -1, and that is passed on as it is. Skip() lets wxDialog's own handling of
// OK close the dialog; without it the dialog would stay open.
void CAdvTriggerDlg::onOk(wxCommandEvent& event)
{
    m_choice.transactionTypes.sel = m_transactions->GetSelection();
    m_choice.dataTypes.sel = m_dataTypes->GetSelection();
    m_choice.Store(m_settings);
    event.Skip();
}

// --- Transaction Window ------------------------------------------------------------------------------

CStateListCtrl::CStateListCtrl(wxWindow* parent, wxWindowID id, CTransWindowStates& states)
    : wxListCtrl(parent, id, wxDefaultPosition, wxSize(190, 200), wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN),
      m_states(states)
{
    AppendColumn("State", wxLIST_FORMAT_LEFT, 60);
    AppendColumn("Packet Name", wxLIST_FORMAT_LEFT, 105);
    // The report's rows lie in a window of their own, which takes the clicks.
    GetCellWindow()->Bind(wxEVT_LEFT_DOWN, &CStateListCtrl::onLeftDown, this);
}

// Where wx draws the list itself, the rows lie in an inner window whose class the public header
// only declares, hence the reinterpret_cast. On other platforms the control is its own cell
// window.
wxWindow* CStateListCtrl::GetCellWindow() const
{
#if defined(__WXGTK__) || defined(__WXUNIVERSAL__)
    return reinterpret_cast<wxWindow*>(m_mainWin);
#else
    return const_cast<CStateListCtrl*>(this);
#endif
}

// Stops at nine rows, the number of states kept, or earlier if fewer rows exist. Each row's item
// data holds the state's raw value beside its text.
void CStateListCtrl::ShowStates()
{
    for (int row = 0; row < GetItemCount() && row < 9; ++row) {
        SetItem(row, 0, m_states.StateText(row));
        SetItemData(row, m_states.State(row));
    }
}

void CStateListCtrl::onLeftDown(wxMouseEvent& event)
{
    event.Skip();
    int flags = 0;
    // Only clicks inside the first column count. At its initial width of 60, x = 59 changes the
    // state and x = 60 does not; the width is read at each click, so a resized column still works.
    const long row = HitTest(event.GetPosition(), flags);
    // The State cell is the first column.
    if (row == wxNOT_FOUND || event.GetPosition().x >= GetColumnWidth(0))
        return;
    // The state changes in m_states first, and the list is then redrawn from it, so the rows never
    // hold a state of their own.
    m_states.ClickState(static_cast<int>(row));
    ShowStates();
}

CTransWindowDlg::CTransWindowDlg(wxWindow* parent, const std::array<CString, 8>& names,
                                 const std::array<BYTE, 9>& states, bool enabled)
    : wxDialog(parent, 633, "Transaction Window"), m_states(states, enabled)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_list = new CStateListCtrl(this, ID_LIST, m_states);
    // All nine rows have to be inserted before their texts are set, and before ShowStates(), which
    // covers only existing rows. Rows 0 to 7 take the given names and row 8 stands for the rest.
    for (int row = 0; row < 9; ++row)
        m_list->InsertItem(row, "");
    for (int row = 0; row < 8; ++row)
        m_list->SetItem(row, 1, names[static_cast<size_t>(row)].c_str());
    m_list->SetItem(8, 1, "Others");
    m_list->ShowStates();
    m_list->Enable(enabled);
    m_enable = new wxCheckBox(this, ID_ENABLE, "Enable Window");
    m_enable->SetValue(enabled);
    top->Add(m_list, wxSizerFlags(1).Expand().Border(wxALL, 6));
    top->Add(m_enable, wxSizerFlags().Border(wxALL, 6));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_OK, "&OK"), wxSizerFlags().Border(wxALL, 4));
    buttons->Add(new wxButton(this, ID_CANCEL, "&Cancel"), wxSizerFlags().Border(wxALL, 4));
    top->Add(buttons, wxSizerFlags().Right());
    SetSizerAndFit(top);
    // Ticking the box updates the flag that IsWindowEnabled() returns and greys or frees the list
    // at once.
    m_enable->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        m_states.SetEnabled(event.IsChecked());
        m_list->Enable(event.IsChecked());
    });
    // OK takes the edits; Cancel, Escape and the close box leave them.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, ID_OK);
    // These buttons have ids of their own, which wxDialog does not treat as OK and Cancel, so the
    // modal loop is ended by hand. The caller gets the standard wxID_OK or wxID_CANCEL and should
    // read GetStates() only after the first, because edits stay in the dialog's m_states even when
    // it is cancelled.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, ID_CANCEL);
    SetEscapeId(ID_CANCEL);
}
