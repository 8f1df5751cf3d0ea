#include "app/search/ReportRangeDlg.h"

#include "platform/MessageBox.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace reportrange {

const char* const kKindNames[kKindCount] = {"Event", "Packet", "Transaction", "Split", "Transfer"};
const char* const kCursorNames[3] = {"T-Cursor", "X-Cursor", "Y-Cursor"};

std::vector<SEntry> KindEntries(const DWORD (&maxima)[kKindCount])
{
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
        const DWORD maximum = kind >= 0 && kind < kKindCount ? maxima[kind] : 0;
        if (number <= maximum)
            return std::nullopt;
        SRangeError error;
        error.message.Format("Enter a non zero number smaller than %d", static_cast<int>(maximum));
        error.from = from;
        return error;
    };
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
    m_radios[0] = new wxRadioButton(this, kAllSamplesId, "All Samples", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_radios[1] = new wxRadioButton(this, kCursorRangeId, "From");
    m_radios[2] = new wxRadioButton(this, kNumberRangeId, "From");
    m_fromCursor = new wxChoice(this, kFromCursorId);
    m_toCursor = new wxChoice(this, kToCursorId);
    m_fromKind = new wxChoice(this, kFromKindId);
    m_toKind = new wxChoice(this, kToKindId);
    m_fromNumber = new wxTextCtrl(this, kFromNumberId, "0", wxDefaultPosition, wxSize(80, -1));
    m_toNumber = new wxTextCtrl(this, kToNumberId, "0", wxDefaultPosition, wxSize(80, -1));
    auto label = [this](const char* text) { return new wxStaticText(this, wxID_ANY, text); };

    grid->Add(m_radios[0], 0, wxALIGN_CENTER_VERTICAL);
    for (int i = 0; i < 5; ++i)
        grid->Add(0, 0);
    grid->Add(m_radios[1], 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_fromCursor);
    grid->Add(label("To"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_toCursor);
    grid->Add(0, 0);
    grid->Add(0, 0);
    grid->Add(m_radios[2], 0, wxALIGN_CENTER_VERTICAL);
    auto* from = new wxBoxSizer(wxHORIZONTAL);
    from->Add(m_fromKind);
    from->Add(label("No"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    from->Add(m_fromNumber);
    grid->Add(from);
    grid->Add(label("To"), 0, wxALIGN_CENTER_VERTICAL);
    auto* to = new wxBoxSizer(wxHORIZONTAL);
    to->Add(m_toKind);
    to->Add(label("No"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    to->Add(m_toNumber);
    grid->Add(to);
    grid->Add(0, 0);
    grid->Add(0, 0);
    top->Add(grid, 0, wxALL, 10);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);

    // The range follows where the user works.
    for (wxWindow* w : {static_cast<wxWindow*>(m_fromCursor), static_cast<wxWindow*>(m_toCursor)})
        w->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            setMode(kCursors);
            e.Skip();
        });
    for (wxWindow* w : {static_cast<wxWindow*>(m_fromNumber), static_cast<wxWindow*>(m_toNumber),
                        static_cast<wxWindow*>(m_fromKind), static_cast<wxWindow*>(m_toKind)})
        w->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            setMode(kNumbers);
            e.Skip();
        });
    // A click that opens a list or goes into an edit counts as working there.
    for (wxWindow* w : {static_cast<wxWindow*>(m_fromCursor), static_cast<wxWindow*>(m_toCursor)})
        w->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            setMode(kCursors);
            e.Skip();
        });
    for (wxWindow* w : {static_cast<wxWindow*>(m_fromNumber), static_cast<wxWindow*>(m_toNumber),
                        static_cast<wxWindow*>(m_fromKind), static_cast<wxWindow*>(m_toKind)})
        w->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            setMode(kNumbers);
            e.Skip();
        });
    for (int i = 0; i < 3; ++i)
        m_radios[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { m_nRangeMode = i; });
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
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CReportRangeDlg::OnInitDialog()
{
    auto fill = [](wxChoice* choice, const std::vector<SEntry>& entries) {
        choice->Clear();
        for (const SEntry& e : entries)
            choice->Append(e.name, reinterpret_cast<void*>(static_cast<intptr_t>(e.data)));
        if (!entries.empty())
            choice->SetSelection(0);
    };
    const std::vector<SEntry> cursors = CursorEntries(m_bXSet, m_bYSet, m_bTriggerSet);
    fill(m_fromCursor, cursors);
    fill(m_toCursor, cursors);
    const bool anyCursor = !cursors.empty();
    m_fromCursor->Enable(anyCursor);
    m_toCursor->Enable(anyCursor);
    m_radios[kCursors]->Enable(anyCursor);
    const std::vector<SEntry> kinds = KindEntries(m_maxima);
    fill(m_fromKind, kinds);
    fill(m_toKind, kinds);
    const bool anyKind = !kinds.empty();
    for (wxWindow* w : {static_cast<wxWindow*>(m_fromKind), static_cast<wxWindow*>(m_toKind),
                        static_cast<wxWindow*>(m_fromNumber), static_cast<wxWindow*>(m_toNumber),
                        static_cast<wxWindow*>(m_radios[kNumbers])})
        w->Enable(anyKind);
    m_nRangeMode = kAllSamples;
    m_radios[kAllSamples]->SetValue(true);
    m_fromNumber->ChangeValue(wxString::Format("%u", m_dwFrom));
    m_toNumber->ChangeValue(wxString::Format("%u", m_dwTo));
}

void CReportRangeDlg::setMode(int mode)
{
    readControls();
    m_nRangeMode = mode;
    m_radios[mode]->SetValue(true);
}

void CReportRangeDlg::readControls()
{
    auto data = [](wxChoice* choice) {
        const int at = choice->GetSelection();
        return at == wxNOT_FOUND ? 0 : static_cast<int>(reinterpret_cast<intptr_t>(choice->GetClientData(at)));
    };
    m_nFromCursor = data(m_fromCursor);
    m_nToCursor = data(m_toCursor);
    m_nFromKind = data(m_fromKind);
    m_nToKind = data(m_toKind);
    m_dwFrom = static_cast<DWORD>(std::strtoul(m_fromNumber->GetValue().utf8_str(), nullptr, 10));
    m_dwTo = static_cast<DWORD>(std::strtoul(m_toNumber->GetValue().utf8_str(), nullptr, 10));
    for (int i = 0; i < 3; ++i)
        if (m_radios[i]->GetValue())
            m_nRangeMode = i;
}

bool CReportRangeDlg::validate()
{
    const auto error = reportrange::Validate(m_maxima, m_nFromKind, m_dwFrom, m_nToKind, m_dwTo);
    if (!error)
        return true;
    AfxMessageBox(error->message, MB_OK);
    (error->from ? m_fromNumber : m_toNumber)->SetFocus();
    return false;
}

bool CReportRangeDlg::OnOK()
{
    readControls();
    if (m_nRangeMode == kNumbers && !validate())
        return false;
    EndModal(wxID_OK);
    return true;
}
