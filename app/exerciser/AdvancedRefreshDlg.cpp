/*
 * Lets the user choose which part of an exerciser program to refresh and what to change in it. The
 * caller sets the mode, the item counts, the selection count and the cursor flag first;
 * TransferDataToWindow then fills the lists and enables only what those values allow. OK reads the
 * controls back into the members, has the numbers checked against the counts, and closes the
 * dialog only when both steps succeed. The range is held as an index into the four radio buttons.
 */
#include "app/exerciser/AdvancedRefreshDlg.h"

#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Carries the number itself in the pointer-sized client data; nothing is allocated, so nothing
// needs freeing. Going through intptr_t keeps the sign, so -1 comes back from dataOf as -1.
void* itemData(int data)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(data));
}

// With nothing selected, as in an empty list, the caller's fallback is returned.
int dataOf(wxChoice* c, int otherwise)
{
    const int i = c->GetSelection();
    return i == wxNOT_FOUND ? otherwise : static_cast<int>(reinterpret_cast<intptr_t>(c->GetClientData(i)));
}

// Replaces the old entries, so filling again does not double them. A filled wxChoice has no
// selection of its own, hence the explicit choice of the first entry.
void fill(wxChoice* c, const std::vector<exrdialogs::SChoice>& entries)
{
    c->Clear();
    for (const exrdialogs::SChoice& e : entries)
        c->Append(wxString(e.text.c_str()), itemData(e.data));
    if (!entries.empty())
        c->SetSelection(0);
}

// Accepts a whole decimal number from 0 to the limit, with blanks around it ignored: " 12 " gives
// 12, while an empty text or "1x" is refused. On refusal the user is told the range, the focus
// returns to the field, and the caller must stop and not use the value.
bool readNumber(wxTextCtrl* edit, unsigned long long limit, unsigned long long& value)
{
    const wxString t = edit->GetValue().Trim().Trim(false);
    if (!t.ToULongLong(&value) || value > limit) {
        platform::ShowMessageBox(
            wxString::Format("Please enter an integer between 0 and %llu.", limit).utf8_str().data(), nullptr,
            MB_OK | MB_ICONEXCLAMATION);
        edit->SetFocus();
        return false;
    }
    return true;
}

} // namespace

CAdvancedRefreshDlg::CAdvancedRefreshDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, kCaption)
{
    auto* rangeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Refresh Range");
    wxWindow* rb = rangeBox->GetStaticBox();
    // Starts the radio group that the other three range buttons join. They need the same parent
    // window and this creation order, because their array positions must match the exrdialogs
    // range values that index m_range.
    m_range[0] = new wxRadioButton(rb, IdAll, "All Samples", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    rangeBox->Add(m_range[0], 0, wxALL, 3);
    auto* byPosition = new wxBoxSizer(wxHORIZONTAL);
    m_range[1] = new wxRadioButton(rb, IdByPosition, "From");
    m_startPosition = new wxChoice(rb, IdStartPosition);
    m_endPosition = new wxChoice(rb, IdEndPosition);
    byPosition->Add(m_range[1], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    byPosition->Add(m_startPosition, 0, wxRIGHT, 4);
    byPosition->Add(new wxStaticText(rb, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    byPosition->Add(m_endPosition);
    rangeBox->Add(byPosition, 0, wxALL, 3);
    auto* byNumber = new wxBoxSizer(wxHORIZONTAL);
    m_range[2] = new wxRadioButton(rb, IdByNumber, "From");
    m_startKind = new wxChoice(rb, IdStartKind);
    m_startNumber = new wxTextCtrl(rb, IdStartNumber, "0", wxDefaultPosition, wxSize(90, -1));
    m_endKind = new wxChoice(rb, IdEndKind);
    m_endNumber = new wxTextCtrl(rb, IdEndNumber, "0", wxDefaultPosition, wxSize(90, -1));
    byNumber->Add(m_range[2], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    byNumber->Add(m_startKind, 0, wxRIGHT, 2);
    byNumber->Add(new wxStaticText(rb, wxID_ANY, "No"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    byNumber->Add(m_startNumber, 0, wxRIGHT, 4);
    byNumber->Add(new wxStaticText(rb, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    byNumber->Add(m_endKind, 0, wxRIGHT, 2);
    byNumber->Add(new wxStaticText(rb, wxID_ANY, "No"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    byNumber->Add(m_endNumber);
    rangeBox->Add(byNumber, 0, wxALL, 3);
    m_range[3] = new wxRadioButton(rb, IdSelected, "Selected Samples");
    rangeBox->Add(m_range[3], 0, wxALL, 3);

    auto* itemsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Refresh Items");
    wxWindow* ib = itemsBox->GetStaticBox();
    m_refreshTiming = new wxCheckBox(ib, IdRefreshTiming, "Refresh Timing and Frame Numbers");
    itemsBox->Add(m_refreshTiming, 0, wxALL, 3);
    auto* addressRow = new wxBoxSizer(wxHORIZONTAL);
    m_changeAddresses = new wxCheckBox(ib, IdChangeAddresses, "Change All Device Addresses To");
    m_address = new wxTextCtrl(ib, IdAddress, "0", wxDefaultPosition, wxSize(60, -1));
    addressRow->Add(m_changeAddresses, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    addressRow->Add(m_address);
    itemsBox->Add(addressRow, 0, wxALL, 3);
    auto* endpointRow = new wxBoxSizer(wxHORIZONTAL);
    m_changeEndpoints = new wxCheckBox(ib, IdChangeEndpoints, "Change All Endpoint Numbers To");
    m_endpoint = new wxTextCtrl(ib, IdEndpoint, "0", wxDefaultPosition, wxSize(60, -1));
    endpointRow->Add(m_changeEndpoints, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    endpointRow->Add(m_endpoint);
    itemsBox->Add(endpointRow, 0, wxALL, 3);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(rangeBox, 0, wxALL | wxEXPAND, 8);
    top->Add(itemsBox, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);

    // The handler does not skip the event, so the standard OK handling does not run and onOk alone
    // decides whether the dialog closes.
    Bind(wxEVT_BUTTON, &CAdvancedRefreshDlg::onOk, this, wxID_OK);
    m_changeAddresses->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { enableValueEdits(); });
    m_changeEndpoints->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { enableValueEdits(); });
    // Using a side's controls chooses its range.
    for (wxChoice* c : {m_startPosition, m_endPosition})
        c->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            m_range[exrdialogs::RangeByPosition]->SetValue(true);
            // The control still needs its own focus handling, so the event is passed on.
            e.Skip();
        });
    for (wxWindow* w : {static_cast<wxWindow*>(m_startKind), static_cast<wxWindow*>(m_endKind),
                        static_cast<wxWindow*>(m_startNumber), static_cast<wxWindow*>(m_endNumber)})
        w->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            // Without any items this range is disabled and must not become the chosen one.
            if (m_range[exrdialogs::RangeByNumber]->IsEnabled())
                m_range[exrdialogs::RangeByNumber]->SetValue(true);
            e.Skip();
        });
    for (wxChoice* c : {m_startPosition, m_endPosition})
        c->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_range[exrdialogs::RangeByPosition]->SetValue(true); });
    for (wxChoice* c : {m_startKind, m_endKind})
        c->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_range[exrdialogs::RangeByNumber]->SetValue(true); });
}

// wxWidgets calls this when the dialog is initialised, so the input members must be set before it
// is shown.
bool CAdvancedRefreshDlg::TransferDataToWindow()
{
    fill(m_startPosition, exrdialogs::PositionChoices(true, m_bXCursorValid));
    fill(m_endPosition, exrdialogs::PositionChoices(false, m_bXCursorValid));
    m_nStartPosition = m_nEndPosition = exrdialogs::kProgramEnd;
    // Both ends offer the same kinds, built from the item counts. An empty result means there is
    // nothing to number, and the whole by-number row is switched off below.
    const auto kinds = exrdialogs::KindChoices(m_counts);
    fill(m_startKind, kinds);
    fill(m_endKind, kinds);
    const bool anyItems = !kinds.empty();
    for (wxWindow* w : {static_cast<wxWindow*>(m_startKind), static_cast<wxWindow*>(m_endKind),
                        static_cast<wxWindow*>(m_startNumber), static_cast<wxWindow*>(m_endNumber),
                        static_cast<wxWindow*>(m_range[exrdialogs::RangeByNumber])})
        w->Enable(anyItems);
    // Matches the first entry, which fill has just selected in both lists.
    if (anyItems)
        m_nStartKind = m_nEndKind = kinds.front().data;
    // The button is enabled only when something is selected; the starting range is derived from
    // the same count.
    m_range[exrdialogs::RangeSelected]->Enable(m_nSelectionCount > 0);
    m_nRange = exrdialogs::InitialRange(m_nSelectionCount);
    m_range[m_nRange]->SetValue(true);
    // Mode 1 leaves only the endpoint change available, and ticks it. The other modes start with
    // the timing refresh ticked, and mode 2 merely shortens its label.
    if (m_nMode == 1) {
        m_refreshTiming->SetValue(false);
        m_refreshTiming->Enable(false);
        m_changeAddresses->Enable(false);
        m_address->Enable(false);
        m_changeEndpoints->SetValue(true);
    } else {
        if (m_nMode == 2)
            m_refreshTiming->SetLabel("Refresh Timing");
        m_refreshTiming->SetValue(true);
    }
    m_startNumber->ChangeValue(wxString::Format("%u", m_nStartNumber));
    m_endNumber->ChangeValue(wxString::Format("%u", m_nEndNumber));
    m_address->ChangeValue(wxString::Format("%d", m_nAddress));
    m_endpoint->ChangeValue(wxString::Format("%d", m_nEndpoint));
    // Ticking a box from code sends no event, so the edits are matched to the boxes here, after
    // the mode has set them.
    enableValueEdits();
    return true;
}

void CAdvancedRefreshDlg::enableValueEdits()
{
    // The box must be enabled as well as ticked, because mode 1 disables it without clearing its
    // tick.
    m_address->Enable(m_changeAddresses->IsEnabled() && m_changeAddresses->GetValue());
    m_endpoint->Enable(m_changeEndpoints->GetValue());
}

// Copies the controls into the members and returns false at the first number refused. Members read
// before that point keep their new values, so the results count only after a true return.
bool CAdvancedRefreshDlg::ReadControls()
{
    for (int r = 0; r < 4; ++r)
        if (m_range[r]->GetValue())
            m_nRange = r;
    m_nStartPosition = dataOf(m_startPosition, exrdialogs::kProgramEnd);
    m_nEndPosition = dataOf(m_endPosition, exrdialogs::kProgramEnd);
    // An empty kind list has no selection, and the kind then stays as it was.
    m_nStartKind = dataOf(m_startKind, m_nStartKind);
    m_nEndKind = dataOf(m_endKind, m_nEndKind);
    m_bRefreshTiming = m_refreshTiming->GetValue() ? TRUE : FALSE;
    m_bChangeAddresses = m_changeAddresses->GetValue() ? TRUE : FALSE;
    m_bChangeEndpoints = m_changeEndpoints->GetValue() ? TRUE : FALSE;
    unsigned long long v = 0;
    // The limit is the largest value a 32-bit DWORD holds, so the cast below loses nothing:
    // 4294967295 passes and 4294967296 is refused. All four fields must hold a valid number, even
    // when the chosen range or boxes do not use them.
    if (!readNumber(m_startNumber, 4294967295ULL, v))
        return false;
    m_nStartNumber = static_cast<DWORD>(v);
    if (!readNumber(m_endNumber, 4294967295ULL, v))
        return false;
    m_nEndNumber = static_cast<DWORD>(v);
    // Address and endpoint are stored as int, hence the lower limit of 2147483647. This is only a
    // storage bound, not a check against USB address or endpoint ranges.
    if (!readNumber(m_address, 2147483647ULL, v))
        return false;
    m_nAddress = static_cast<int>(v);
    if (!readNumber(m_endpoint, 2147483647ULL, v))
        return false;
    m_nEndpoint = static_cast<int>(v);
    return true;
}

void CAdvancedRefreshDlg::onOk(wxCommandEvent&)
{
    if (!ReadControls())
        return;
    // Each number has passed its own limit by now; this checks them together with the range, the
    // kinds and the item counts.
    const exrdialogs::SNumberCheck check =
        exrdialogs::CheckNumbers(m_nRange, m_nStartKind, m_nStartNumber, m_nEndKind, m_nEndNumber, m_counts);
    // An empty refusal text means the numbers are accepted. Otherwise the text is shown, the
    // cursor goes to the end of the field at fault, and the dialog stays open for a correction.
    if (!check.refusal.IsEmpty()) {
        platform::ShowMessageBox(check.refusal.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        wxTextCtrl* edit = check.startEdit ? m_startNumber : m_endNumber;
        edit->SetFocus();
        edit->SetInsertionPointEnd();
        return;
    }
    EndModal(wxID_OK);
}
