/*
 * Builds two settings pages for performance projects and writes the user's choices into the
 * settings object each page was given, without an Ok step. The advanced page edits eight event
 * conditions, the report and chart flags, the chart scale and the expression checks; OnSetActive
 * loads its controls from the settings. The simpler page offers four kinds of measurement with a
 * list of items and a formula. Which entries, values and states are valid is decided by the
 * perfpage functions, whose results the pages carry to the controls. The settings must not be
 * null, while the document may be.
 */
#include "app/projects/ui/PerfSettingPages.h"

#include "app/projects/ui/ProjectPages.h"
#include "app/controls/CheckControls.h"
#include "app/projects/capture/AnalAdvPASettings.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/ui/PAExpressionDlgs.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/docview.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <functional>

namespace {

using platform::wx::ToWx;

} // namespace

// --- CAnalAdvPASettingPage ----------------------------------------------------------------

CAnalAdvPASettingPage::CAnalAdvPASettingPage(wxWindow* parent, wxDocument* doc, CAnalAdvPASettings* settings)
    : wxPanel(parent, 311, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "CAnalAdvPASettingPage"),
      m_pDoc(doc), m_pSettings(settings)
{
    // The controls have to exist before OnSetActive fills them. The same refresh is then
    // registered for the times the page is shown, as the settings can change while another page is
    // in front.
    build();
    OnSetActive();
    projectpages::CallWhenShown(this, parent, [this] { OnSetActive(); });
}

CAnalAdvPASettingPage::~CAnalAdvPASettingPage() = default;

void CAnalAdvPASettingPage::build()
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    for (int group = 0; group < 2; ++group) {
        const bool counter = group == 0;
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, counter ? "Counters" : "Timers");
        auto* rows = new wxFlexGridSizer(3, 4, 4);
        for (int n = 0; n < 4; ++n) {
            // Counters take places 0 to 3 and timers 4 to 7, so Timer 2, with n = 1, is at 5.
            // GetList, GetExpressionButton and the loops over eight lists rely on this layout.
            const size_t at = static_cast<size_t>(counter ? n : n + 4);
            const int listId = counter ? kCounterLists[static_cast<size_t>(n)] : kTimerLists[static_cast<size_t>(n)];
            const int buttonId =
                counter ? kCounterButtons[static_cast<size_t>(n)] : kTimerButtons[static_cast<size_t>(n)];
            rows->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY,
                                       wxString::Format(counter ? "Counter %d" : "Timer %d", n + 1)),
                      0, wxALIGN_CENTER_VERTICAL);
            m_lists[at] = new wxChoice(box->GetStaticBox(), listId, wxDefaultPosition, wxSize(170, -1));
            rows->Add(m_lists[at]);
            // Sized to its text: a fixed narrow width cuts the "..." away under
            // the theme's padding.
            m_buttons[at] = new wxButton(box->GetStaticBox(), buttonId, "...", wxDefaultPosition, wxDefaultSize,
                                         wxBU_EXACTFIT);
            rows->Add(m_buttons[at]);
            // counter and n are captured by value, as the loop variables are gone by the time an
            // event arrives.
            m_lists[at]->Bind(wxEVT_CHOICE, [this, counter, n](wxCommandEvent&) { OnSelChange(counter, n); });
            m_buttons[at]->Bind(wxEVT_BUTTON, [this, counter, n](wxCommandEvent&) { OnExpressionButton(counter, n); });
        }
        box->Add(rows, 0, wxALL, 4);
        left->Add(box, 0, wxEXPAND | wxALL, 4);
    }
    top->Add(left, 0, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* flags = new wxBoxSizer(wxHORIZONTAL);
    const char* groups[] = {"Counters", "Timers", "Expressions"};
    // The order is report, then chart, for each group, and has to match kFlagBoxes and the array
    // in OnSetActive. The chart box of "Timers" has group 1 and k 1, so its place is 1 * 2 + 1 =
    // 3, which is m_bTimesChart.
    DWORD* fields[] = {&m_pSettings->m_bCountsReport, &m_pSettings->m_bCountsChart, &m_pSettings->m_bTimesReport,
                       &m_pSettings->m_bTimesChart,   &m_pSettings->m_bExprReport,  &m_pSettings->m_bExprChart};
    for (size_t group = 0; group < 3; ++group) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, groups[group]);
        for (size_t k = 0; k < 2; ++k) {
            const size_t at = group * 2 + k;
            m_flags[at] = new wxCheckBox(box->GetStaticBox(), kFlagBoxes[at], k == 0 ? "Show Report" : "Show Chart");
            box->Add(m_flags[at], 0, wxALL, 3);
            // The handler keeps the pointer to the settings field itself and not the local array,
            // which ends with build.
            DWORD* field = fields[at];
            m_flags[at]->Bind(wxEVT_CHECKBOX, [this, at, field](wxCommandEvent&) {
                *field = m_flags[at]->GetValue() ? 1 : 0;
                markModified();
            });
        }
        flags->Add(box, 1, wxALL, 4);
    }
    right->Add(flags, 0, wxEXPAND);

    auto* scale = new wxStaticBoxSizer(wxHORIZONTAL, this, "Chart Scale");
    const char* scaleTexts[] = {"Relative", "Logarithmic", "Auto Absolute", "Manual Absolute:"};
    const int scaleIds[] = {ID_RELATIVE, ID_LOGARITHMIC, ID_AUTO_ABSOLUTE, ID_MANUAL_ABSOLUTE};
    // The button's place is the mode number handed to OnScaleMode and used by OnSetActive, so the
    // four texts and ids must keep this order. Only the first button carries wxRB_GROUP, which
    // joins the rest to it.
    for (size_t mode = 0; mode < 4; ++mode) {
        m_scales[mode] = new wxRadioButton(scale->GetStaticBox(), scaleIds[mode], scaleTexts[mode], wxDefaultPosition,
                                           wxDefaultSize, mode == 0 ? wxRB_GROUP : 0);
        scale->Add(m_scales[mode], 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
        m_scales[mode]->Bind(wxEVT_RADIOBUTTON,
                             [this, mode](wxCommandEvent&) { OnScaleMode(static_cast<DWORD>(mode)); });
    }
    m_pScaleValue = new wxTextCtrl(scale->GetStaticBox(), ID_SCALE_VALUE, wxEmptyString, wxDefaultPosition,
                                   wxSize(60, -1));
    // Four characters allow plain numbers up to 9999; whether a number is acceptable is decided
    // when the field loses the focus.
    m_pScaleValue->SetMaxLength(4);
    m_pScaleValue->Disable();
    m_pScaleValue->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // The event is skipped first because the native control needs it for its own focus
        // handling.
        event.Skip();
        OnKillFocusScaleValue();
    });
    scale->Add(m_pScaleValue, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    right->Add(scale, 0, wxEXPAND | wxALL, 4);

    auto* expressions = new wxStaticBoxSizer(wxVERTICAL, this, "Expressions");
    m_pExpressions = new CCheckListBoxEx(expressions->GetStaticBox(), ID_EXPRESSIONS, wxDefaultPosition,
                                         wxSize(-1, 150));
    m_pExpressions->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnKillFocusExpressions();
    });
    expressions->Add(m_pExpressions, 1, wxEXPAND | wxALL, 3);
    right->Add(expressions, 1, wxEXPAND | wxALL, 4);
    top->Add(right, 1, wxEXPAND);
    SetSizer(top);
}

wxChoice* CAnalAdvPASettingPage::GetList(bool counter, int n) const
{
    // An n outside 0 to 3 gives null; without the test, a counter with n = 4 would reach the first
    // timer's list.
    return n >= 0 && n < 4 ? m_lists[static_cast<size_t>(counter ? n : n + 4)] : nullptr;
}

wxButton* CAnalAdvPASettingPage::GetExpressionButton(bool counter, int n) const
{
    return n >= 0 && n < 4 ? m_buttons[static_cast<size_t>(counter ? n : n + 4)] : nullptr;
}

void CAnalAdvPASettingPage::markModified()
{
    if (m_pDoc)
        m_pDoc->Modify(true);
}

// The entries are kept as members because OnSelChange uses a list's selection as an index into
// them; lists and entries must therefore be filled together and in the same order. Clearing a list
// also loses its selection, so selectCurrentEvents has to follow.
void CAnalAdvPASettingPage::fillEventLists()
{
    const auto names = perfpage::PatternNamesOf(*m_pSettings);
    m_counterEntries = perfpage::EventListEntries(names, true);
    m_timerEntries = perfpage::EventListEntries(names, false);
    for (size_t at = 0; at < 8; ++at) {
        const auto& entries = at < 4 ? m_counterEntries : m_timerEntries;
        m_lists[at]->Clear();
        for (const perfpage::SEventEntry& entry : entries)
            m_lists[at]->Append(ToWx(entry.text));
    }
}

void CAnalAdvPASettingPage::selectCurrentEvents()
{
    for (size_t at = 0; at < 8; ++at) {
        const bool counter = at < 4;
        // Timer conditions have an array of their own that starts at 0: place 6 is
        // m_timerConditions[2], the list labelled "Timer 3".
        const CSeqEventExpr& condition =
            counter ? m_pSettings->m_counterConditions[at] : m_pSettings->m_timerConditions[at - 4];
        const perfpage::SCurrentEntry current =
            perfpage::CurrentEntry(condition, counter ? m_counterEntries : m_timerEntries);
        m_lists[at]->SetSelection(current.index);
        // The "..." button is shown only where the current condition is an expression; Layout then
        // fits the rows to the buttons that are left.
        m_buttons[at]->Show(current.expression);
    }
    Layout();
}

void CAnalAdvPASettingPage::OnSetActive()
{
    // The entries must be filled first, since the current selection is looked up in them.
    fillEventLists();
    selectCurrentEvents();
    const DWORD* fields[] = {&m_pSettings->m_bCountsReport, &m_pSettings->m_bCountsChart,
                             &m_pSettings->m_bTimesReport,  &m_pSettings->m_bTimesChart,
                             &m_pSettings->m_bExprReport,   &m_pSettings->m_bExprChart};
    // wxWidgets raises no event for values set from code, so loading the page does not mark the
    // document as modified.
    for (size_t i = 0; i < m_flags.size(); ++i)
        m_flags[i]->SetValue(*fields[i] != 0);
    const DWORD mode = m_pSettings->m_nScaleMode;
    // A stored mode above 3 has no button, and the test keeps it from indexing past the array.
    if (mode < 4)
        m_scales[mode]->SetValue(true);
    const bool manual = mode == CAnalAdvPASettings::scaleManualAbsolute;
    m_pScaleValue->Enable(manual);
    // The number appears only in manual mode; in the other modes the field is disabled and blank
    // after a refresh.
    m_pScaleValue->ChangeValue(manual ? wxString::Format("%u", unsigned(m_pSettings->m_nManualScale)) : wxString());
    refreshExpressions();
}

// Returns true only when the dialog ended with Ok and its text was applied. On false the settings
// are untouched, and callers skip their refresh and the modified mark.
bool CAnalAdvPASettingPage::runExpressionDialog(bool counter, int n)
{
    CPAEventExprDlg dialog(this, perfpage::VariableSlot(counter, n), m_pSettings);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    perfpage::ApplyChoice(*m_pSettings, counter, n, dialog.GetText(), true);
    return true;
}

void CAnalAdvPASettingPage::OnSelChange(bool counter, int n)
{
    wxChoice* list = GetList(counter, n);
    // wxNOT_FOUND covers both a missing list and a list without a selection, so the index used
    // below is valid.
    const int selection = list ? list->GetSelection() : wxNOT_FOUND;
    if (selection == wxNOT_FOUND)
        return;
    const auto& entries = counter ? m_counterEntries : m_timerEntries;
    const perfpage::SEventEntry& entry = entries[static_cast<size_t>(selection)];
    wxButton* button = GetExpressionButton(counter, n);
    // The marker entry is no event: it opens the dialog, which supplies the text. Any other entry
    // is applied by its own text, with the last argument false to tell it from an expression.
    if (entry.value == perfpage::kExpressionMarker) {
        if (!runExpressionDialog(counter, n))
            return;
        button->Show();
    } else {
        perfpage::ApplyChoice(*m_pSettings, counter, n, entry.text, false);
        button->Hide();
    }
    // Showing or hiding the button changes the room the row needs.
    Layout();
    // ApplyChoice is given the whole settings object, so the expression lines are built again from
    // it.
    refreshExpressions();
    markModified();
}

void CAnalAdvPASettingPage::OnExpressionButton(bool counter, int n)
{
    // The button is already visible here, so unlike in OnSelChange no new layout is needed.
    if (!runExpressionDialog(counter, n))
        return;
    refreshExpressions();
    markModified();
}

void CAnalAdvPASettingPage::OnScaleMode(DWORD mode)
{
    // Mode, value and field state are taken from the result and not from the argument, so the
    // rules for a mode stay in ChooseScaleMode.
    const perfpage::SScale scale = perfpage::ChooseScaleMode(mode, m_pSettings->m_nManualScale);
    m_pSettings->m_nScaleMode = scale.mode;
    m_pSettings->m_nManualScale = scale.value;
    m_pScaleValue->Enable(scale.fieldEnabled);
    // When the mode does not use the field, its old text stays, greyed out, until OnSetActive
    // blanks it.
    if (scale.fieldEnabled)
        m_pScaleValue->ChangeValue(wxString::Format("%u", unsigned(scale.value)));
    markModified();
}

void CAnalAdvPASettingPage::OnKillFocusScaleValue()
{
    // In the modes without a manual value there is nothing to check, and no message may appear.
    if (!m_pScaleValue->IsEnabled())
        return;
    const wxString text = m_pScaleValue->GetValue();
    // strtod reads a leading number and ignores the rest, so "12abc" counts as 12; an empty field
    // or plain words give 0. ScaleValueFromNumber then decides whether the number is accepted.
    const double number = std::strtod(text.utf8_str(), nullptr);
    if (const auto value = perfpage::ScaleValueFromNumber(number)) {
        // Merely passing through the field with the same value does not mark the document.
        if (*value != m_pSettings->m_nManualScale) {
            m_pSettings->m_nManualScale = *value;
            markModified();
        }
        return;
    }
    // The message waits until the focus has settled, then the field shows
    // the stored value and takes the focus back.
    CallAfter([this] {
        AfxMessageBox(perfpage::kTextIntegerNumber);
        m_pScaleValue->ChangeValue(wxString::Format("%u", unsigned(m_pSettings->m_nManualScale)));
        m_pScaleValue->SetFocus();
    });
}

// Rebuilds the list from the stored expressions. Ticks made in the list are not stored until
// OnKillFocusExpressions runs, so the rebuild shows only those already taken.
void CAnalAdvPASettingPage::refreshExpressions()
{
    m_pExpressions->Clear();
    for (const perfpage::SExpressionLine& line : perfpage::ExpressionLines(m_pSettings->m_expressions)) {
        const int at = m_pExpressions->Append(ToWx(line.text));
        // Each line carries its expression's index, as its place in the list need not be the same.
        // The number itself is stored in the pointer, so there is nothing to free.
        m_pExpressions->SetClientData(static_cast<unsigned>(at),
                                      reinterpret_cast<void*>(static_cast<intptr_t>(line.index)));
        m_pExpressions->Check(static_cast<unsigned>(at), line.checked);
        m_pExpressions->EnableLine(static_cast<unsigned>(at), line.enabled);
    }
}

void CAnalAdvPASettingPage::OnKillFocusExpressions()
{
    // Pairs each expression index with its tick: a first line that carries index 3 and is ticked
    // gives {3, true}.
    std::vector<std::pair<int, bool>> checks;
    for (unsigned i = 0; i < m_pExpressions->GetCount(); ++i)
        checks.emplace_back(static_cast<int>(reinterpret_cast<intptr_t>(m_pExpressions->GetClientData(i))),
                            m_pExpressions->IsChecked(i));
    perfpage::TakeExpressionChecks(m_pSettings->m_expressions, checks);
}

// --- CAnalPASettingPage -------------------------------------------------------------------

CAnalPASettingPage::CAnalPASettingPage(wxWindow* parent, wxDocument* doc, CAnalPASettings* settings)
    : wxPanel(parent, 449, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "CAnalPASettingPage"), m_pDoc(doc),
      m_pSettings(settings)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* kinds = new wxStaticBoxSizer(wxVERTICAL, this, "Measurement");
    // The order of the texts is the order of kKindRadios and of the category numbers 0 to 3 that
    // OnKind receives.
    const char* texts[] = {"&General Performance", "Bus Utili&zation", "Tra&nsaction Termination", "Efficienc&y"};
    for (size_t kind = 0; kind < 4; ++kind) {
        m_kinds[kind] = new wxRadioButton(kinds->GetStaticBox(), kKindRadios[kind], texts[kind], wxDefaultPosition,
                                          wxDefaultSize, kind == 0 ? wxRB_GROUP : 0);
        kinds->Add(m_kinds[kind], 0, wxALL, 4);
        m_kinds[kind]->Bind(wxEVT_RADIOBUTTON, [this, kind](wxCommandEvent&) { OnKind(static_cast<int>(kind)); });
    }
    top->Add(kinds, 0, wxALL, 4);
    auto* right = new wxBoxSizer(wxVERTICAL);
    m_pItems = new CCheckListBoxEx(this, ID_ITEMS, wxDefaultPosition, wxSize(-1, 160));
    right->Add(m_pItems, 1, wxEXPAND | wxALL, 4);
    // Room for two lines of formula whatever it shows.
    m_pFormula = new wxStaticText(this, ID_FORMULA, wxEmptyString, wxDefaultPosition, wxSize(-1, 40));
    m_pFormula->SetMinSize(wxSize(100, 40));
    // The formula in blue.
    m_pFormula->SetForegroundColour(wxColour(0, 0, 255));
    right->Add(m_pFormula, 0, wxEXPAND | wxALL, 4);
    top->Add(right, 1, wxEXPAND);
    SetSizer(top);

    // Ticking, selecting and double clicking share one handler, because it reads all ticks and the
    // selected row from the list and needs nothing from the event.
    m_pItems->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
        event.Skip();
        OnItemsChanged();
    });
    m_pItems->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        event.Skip();
        OnItemsChanged();
    });
    m_pItems->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& event) {
        event.Skip();
        OnItemsChanged();
    });
    // A stored category above 3 has no button and is left out, as it would index past the array.
    if (m_pSettings->m_nCategory < 4)
        m_kinds[m_pSettings->m_nCategory]->SetValue(true);
    // The page is shown directly and not through OnKind, which would mark the document as
    // modified.
    show(perfpage::EasyPageFromSettings(*m_pSettings));
}

CAnalPASettingPage::~CAnalPASettingPage() = default;

void CAnalPASettingPage::show(const perfpage::SEasyPage& page)
{
    // The same rows are updated in place (this runs inside the list's own
    // toggle notification); another kind's rows replace them.
    bool same = m_pItems->GetCount() == page.rows.size();
    // The loop starts only when the counts agree, so GetString is not asked for a row past the
    // end, and it stops at the first text that differs.
    for (size_t row = 0; same && row < page.rows.size(); ++row)
        same = m_pItems->GetString(static_cast<unsigned>(row)) == ToWx(page.rows[row]);
    if (!same) {
        m_pItems->Clear();
        for (const CString& row : page.rows)
            m_pItems->Append(ToWx(row));
    }
    // Ticks and enabled states are written whether the rows were kept or replaced. checked and
    // enabled are read without a bounds test, so they must be at least as long as rows.
    for (size_t row = 0; row < page.rows.size(); ++row) {
        m_pItems->Check(static_cast<unsigned>(row), page.checked[row]);
        m_pItems->EnableLine(static_cast<unsigned>(row), page.enabled[row]);
    }
    // The label keeps its room: no new layout (which, before the page has
    // its size, would give the list a negative height).
    m_pFormula->SetLabel(ToWx(page.formula));
}

void CAnalPASettingPage::OnKind(int kind)
{
    // When the choice is not taken, the list, the formula and the modified state stay as they are.
    if (!perfpage::ChooseEasyKind(*m_pSettings, kind))
        return;
    // The selection is dropped before the new kind is shown, and the formula of the page is
    // blanked below, so no formula stands there without a selected row.
    m_pItems->SetSelection(wxNOT_FOUND);
    perfpage::SEasyPage page = perfpage::EasyPageFromSettings(*m_pSettings);
    page.formula = CString();
    show(page);
    if (m_pDoc)
        m_pDoc->Modify(true);
}

void CAnalPASettingPage::OnItemsChanged()
{
    std::vector<bool> checked;
    for (unsigned i = 0; i < m_pItems->GetCount(); ++i)
        checked.push_back(m_pItems->IsChecked(i));
    // The ticks go in by row number, together with the selected row, which is wxNOT_FOUND when
    // there is none. The returned page is what the list then shows, so it can differ from what was
    // ticked.
    show(perfpage::EasyItemsChanged(*m_pSettings, checked, m_pItems->GetSelection()));
    if (m_pDoc)
        m_pDoc->Modify(true);
}
