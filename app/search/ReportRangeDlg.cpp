/*
 * Lets the user choose the range of a statistical report and keeps the choice for the caller. The
 * caller sets the maxima and the cursors first, because ShowModal fills the lists from them and
 * disables what has no entries. While the dialog is open, working in a row switches the mode to
 * that row, and readControls copies the controls into the members. OK ends the dialog once the
 * numbers pass, if they are in use, and the getters then give the result.
 */
#include "app/search/ReportRangeDlg.h"

#include "app/reports/ItemNumberCheck.h"
#include "platform/MessageBox.h"

#include <cstdint>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace reportrange {

const char* const kKindNames[kKindCount] = {"Event", "Packet", "Transaction", "Split", "Transfer"};
const char* const kCursorNames[3] = {"T-Cursor", "X-Cursor", "Y-Cursor"};

std::vector<SEntry> KindEntries(const DWORD (&maxima)[kKindCount])
{
    // An entry keeps its kind number, since its place in the list can differ: maxima of 0, 10, 0,
    // 0, 3 give Packet with 1 and Transfer with 4.
    std::vector<SEntry> entries;
    for (int kind = 0; kind < kKindCount; ++kind)
        if (maxima[kind])
            entries.push_back({kind, kKindNames[kind]});
    return entries;
}

std::vector<SEntry> CursorEntries(BOOL x, BOOL y, BOOL trigger)
{
    std::vector<SEntry> entries;
    if (trigger)
        entries.push_back({0, kCursorNames[0]});
    if (x)
        entries.push_back({1, kCursorNames[1]});
    if (y)
        entries.push_back({2, kCursorNames[2]});
    return entries;
}

std::optional<SRangeError> Validate(const DWORD (&maxima)[kKindCount], int fromKind, DWORD fromNumber, int toKind,
                                    DWORD toNumber)
{
    auto check = [&](int kind, DWORD number, bool from) -> std::optional<SRangeError> {
        // A kind outside 0 to 4 gets the maximum 0, so maxima is not read past its end.
        const DWORD maximum = kind >= 0 && kind < kKindCount ? maxima[kind] : 0;
        if (itemnumbercheck::NamesAnItem(number, maximum))
            return std::nullopt;
        SRangeError error;
        error.message = itemnumbercheck::Refusal(maximum);
        error.from = from;
        return error;
    };
    // The from side is checked first, so with two bad numbers the error is about from.
    if (auto error = check(fromKind, fromNumber, true))
        return error;
    return check(toKind, toNumber, false);
}

} // namespace reportrange

using namespace reportrange;

CReportRangeDlg::CReportRangeDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, "Select Statistical Report Range")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(6, 4, 8);
    m_range = reportrangerows::MakeRows(this, grid, 80);
    top->Add(grid, 0, wxALL, 10);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);

    // The range follows where the user works.
    for (wxWindow* w : {static_cast<wxWindow*>(m_range.fromCursor), static_cast<wxWindow*>(m_range.toCursor)})
        w->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            setMode(kCursors);
            // Skip passes the event on; without it the control would miss its own focus handling.
            e.Skip();
        });
    for (wxWindow* w : {static_cast<wxWindow*>(m_range.fromNumber), static_cast<wxWindow*>(m_range.toNumber),
                        static_cast<wxWindow*>(m_range.fromItem), static_cast<wxWindow*>(m_range.toItem)})
        w->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            setMode(kNumbers);
            e.Skip();
        });
    // A click that opens a list or goes into an edit counts as working there.
    for (wxWindow* w : {static_cast<wxWindow*>(m_range.fromCursor), static_cast<wxWindow*>(m_range.toCursor)})
        w->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            setMode(kCursors);
            e.Skip();
        });
    for (wxWindow* w : {static_cast<wxWindow*>(m_range.fromNumber), static_cast<wxWindow*>(m_range.toNumber),
                        static_cast<wxWindow*>(m_range.fromItem), static_cast<wxWindow*>(m_range.toItem)})
        w->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            setMode(kNumbers);
            e.Skip();
        });
    for (int i = 0; i < 3; ++i)
        m_range.radios[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { m_nRangeMode = i; });
    // The handler does not call Skip, so the dialog's own OK handling stays out and the window
    // closes when OnOK decides so.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (m_dwFrom != 0)
            readControls();
        if (validate())
            EndModal(wxID_CANCEL);
    });
}

void CReportRangeDlg::SetMaximum(int kind, DWORD maximum)
{
    if (kind >= 0 && kind < kKindCount)
        m_maxima[kind] = maximum;
}

void CReportRangeDlg::SetCursorsSet(BOOL x, BOOL y, BOOL trigger)
{
    m_bXSet = x;
    m_bYSet = y;
    m_bTriggerSet = trigger;
}

int CReportRangeDlg::ShowModal()
{
    // The lists are rebuilt at each showing, so changed maxima and cursors take effect the next
    // time the dialog opens.
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CReportRangeDlg::OnInitDialog()
{
    auto fill = [](wxChoice* choice, const std::vector<SEntry>& entries) {
        choice->Clear();
        // The client pointer carries the number itself, not an address; readControls casts it back
        // the same way.
        for (const SEntry& e : entries)
            choice->Append(e.name, reinterpret_cast<void*>(static_cast<intptr_t>(e.data)));
        if (!entries.empty())
            choice->SetSelection(0);
    };
    const std::vector<SEntry> cursors = CursorEntries(m_bXSet, m_bYSet, m_bTriggerSet);
    fill(m_range.fromCursor, cursors);
    fill(m_range.toCursor, cursors);
    const bool anyCursor = !cursors.empty();
    // With no cursor set, the two lists and their radio button are disabled together, so this mode
    // cannot be picked by hand.
    m_range.fromCursor->Enable(anyCursor);
    m_range.toCursor->Enable(anyCursor);
    m_range.radios[kCursors]->Enable(anyCursor);
    const std::vector<SEntry> kinds = KindEntries(m_maxima);
    fill(m_range.fromItem, kinds);
    fill(m_range.toItem, kinds);
    const bool anyKind = !kinds.empty();
    for (wxWindow* w : {static_cast<wxWindow*>(m_range.fromItem), static_cast<wxWindow*>(m_range.toItem),
                        static_cast<wxWindow*>(m_range.fromNumber), static_cast<wxWindow*>(m_range.toNumber),
                        static_cast<wxWindow*>(m_range.radios[kNumbers])})
        w->Enable(anyKind);
    // Each showing starts with all samples, while the numbers come back from the members.
    m_nRangeMode = kAllSamples;
    m_range.radios[kAllSamples]->SetValue(true);
    m_range.fromNumber->ChangeValue(wxString::Format("%u", m_dwFrom));
    m_range.toNumber->ChangeValue(wxString::Format("%u", m_dwTo));
}

void CReportRangeDlg::setMode(int mode)
{
    // The order matters: readControls sets m_nRangeMode from the radio button that is still on, so
    // the new mode has to be written after it.
    readControls();
    m_nRangeMode = mode;
    m_range.radios[mode]->SetValue(true);
}

void CReportRangeDlg::readControls()
{
    auto data = [](wxChoice* choice) {
        const int at = choice->GetSelection();
        // An empty list has no selection and reads as 0.
        return at == wxNOT_FOUND ? 0 : static_cast<int>(reinterpret_cast<intptr_t>(choice->GetClientData(at)));
    };
    m_nFromCursor = data(m_range.fromCursor);
    m_nToCursor = data(m_range.toCursor);
    m_nFromKind = data(m_range.fromItem);
    m_nToKind = data(m_range.toItem);
    m_dwFrom = reportrangerows::NumberOf(*m_range.fromNumber);
    m_dwTo = reportrangerows::NumberOf(*m_range.toNumber);
    for (int i = 0; i < 3; ++i)
        if (m_range.radios[i]->GetValue())
            m_nRangeMode = i;
}

bool CReportRangeDlg::validate()
{
    const auto error = reportrange::Validate(m_maxima, m_nFromKind, m_dwFrom, m_nToKind, m_dwTo);
    if (!error)
        return true;
    // The focus goes to the number that was refused, so the user can correct it at once.
    AfxMessageBox(error->message, MB_OK);
    (error->from ? m_range.fromNumber : m_range.toNumber)->SetFocus();
    return false;
}

bool CReportRangeDlg::OnOK()
{
    readControls();
    // The numbers are checked in the number mode alone; a refusal leaves the dialog open.
    if (m_nRangeMode == kNumbers && !validate())
        return false;
    EndModal(wxID_OK);
    return true;
}
