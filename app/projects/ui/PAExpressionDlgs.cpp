/*
 * Two modal dialogs that edit expressions as text. The event dialog keeps its working text in
 * m_text: each button or double-click changes it by a perfpage rule, and show puts the result in a
 * box the user cannot type in. The expression dialog is a plain form of three fields, read back
 * through its getters. Neither writes to the settings; the changed text stays in the dialog for
 * the caller to fetch.
 */
#include "app/projects/ui/PAExpressionDlgs.h"

#include "app/projects/AnalPrjSettings.h"
#include "app/projects/capture/PerfPageRules.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>

namespace {

using platform::wx::FromWx;
using platform::wx::ToWx;

} // namespace

CPAEventExprDlg::CPAEventExprDlg(wxWindow* parent, int index, const CAnalPrjSettings* settings)
    : wxDialog(parent, 632, kTitle)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_pEvents = new wxListBox(this, ID_EVENTS, wxDefaultPosition, wxSize(160, 220), 0, nullptr, wxLB_SINGLE);
    sizer->Add(m_pEvents, 0, wxEXPAND | wxALL, 6);
    auto* middle = new wxFlexGridSizer(2, 4, 4);
    middle->Add(new wxButton(this, ID_OR, "+", wxDefaultPosition, wxSize(50, -1)));
    middle->Add(new wxStaticText(this, wxID_ANY, "OR"), 0, wxALIGN_CENTER_VERTICAL);
    middle->Add(new wxButton(this, ID_BACK, "<--", wxDefaultPosition, wxSize(50, -1)));
    middle->Add(new wxStaticText(this, wxID_ANY, "BackSpace"), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(middle, 0, wxALL, 6);
    auto* right = new wxBoxSizer(wxVERTICAL);
    m_pText = new wxTextCtrl(this, ID_TEXT, wxEmptyString, wxDefaultPosition, wxSize(260, 150),
                             wxTE_MULTILINE | wxTE_READONLY);
    // Disabled as well as read-only, so it takes no focus; the text changes only through the list
    // and the buttons.
    m_pText->Disable();
    right->Add(m_pText, 1, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_OK, "&Ok"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, ID_CANCEL, "&Cancel"), 0, wxALL, 4);
    right->Add(buttons, 0, wxALIGN_RIGHT);
    sizer->Add(right, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    // The Cancel button has an id of its own, not wxID_CANCEL, so the dialog must be told which
    // button the Escape key stands for.
    SetEscapeId(ID_CANCEL);

    // Without settings the dialog opens with an empty list and an empty expression.
    if (settings) {
        // The same names serve the list and the starting text, so an event reads alike in both.
        const auto names = perfpage::PatternNamesOf(*settings);
        // The entry's number travels in the item's client data pointer; intptr_t widens it to
        // pointer size first. OnEventChosen works with the item's text alone.
        for (const perfpage::SEventEntry& entry : perfpage::EventDialogEntries(names))
            m_pEvents->Append(ToWx(entry.text), reinterpret_cast<void*>(static_cast<intptr_t>(entry.value)));
        // Indexes 0 to 3 are the counters and 4 to 7 the timers: 6 opens m_timerConditions[2].
        // With another index the expression starts empty.
        if (index >= 0 && index < 4)
            m_text = settings->m_counterConditions[static_cast<size_t>(index)].ToString(names);
        else if (index >= 4 && index < 8)
            m_text = settings->m_timerConditions[static_cast<size_t>(index - 4)].ToString(names);
    }
    show();

    m_pEvents->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnEventChosen(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOr(); }, ID_OR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBack(); }, ID_BACK);
    // These ids are the dialog's own, so wxDialog does not close by itself: OnOk can refuse, and
    // EndModal turns the choice into the standard wxID_OK or wxID_CANCEL.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, ID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, ID_CANCEL);
}

void CPAEventExprDlg::show()
{
    m_pText->ChangeValue(ToWx(m_text));
}

void CPAEventExprDlg::OnEventChosen()
{
    const int selection = m_pEvents->GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    // AppendEvent works on m_text directly and tells by its result whether the box needs showing
    // again; AppendOr is used in the same way.
    if (perfpage::AppendEvent(m_text, FromWx(m_pEvents->GetString(static_cast<unsigned>(selection)))))
        show();
}

void CPAEventExprDlg::OnOr()
{
    if (perfpage::AppendOr(m_text))
        show();
}

void CPAEventExprDlg::OnBack()
{
    // Takes away a whole token, not a single character.
    m_text = perfpage::RemoveLastToken(m_text);
    show();
}

void CPAEventExprDlg::OnOk()
{
    // A refused text leaves the dialog open with the expression unchanged, so the user can go on
    // from there.
    if (!perfpage::CanAcceptEventText(m_text)) {
        AfxMessageBox(perfpage::kTextExpressionError);
        return;
    }
    EndModal(wxID_OK);
}

CPAExpressionDlg::CPAExpressionDlg(wxWindow* parent, const CString& name, const CString& text, const CString& unit)
    : wxDialog(parent, 582, kTitle)
{
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    m_pName = new wxTextCtrl(this, ID_NAME, ToWx(name), wxDefaultPosition, wxSize(320, -1));
    m_pText = new wxTextCtrl(this, ID_EXPRESSION, ToWx(text), wxDefaultPosition, wxSize(320, -1));
    m_pUnit = new wxTextCtrl(this, ID_UNIT, ToWx(unit), wxDefaultPosition, wxSize(320, -1));
    grid->Add(new wxStaticText(this, wxID_ANY, "Expression Name"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pName, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Expression"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pText, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Unit"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pUnit, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 8);
    // The buttons have the standard ids, which wxDialog handles itself, so no handlers are bound
    // here and the text is accepted without a check.
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);
}

// The getters read the controls directly, so they also work after the dialog was closed, as long
// as the dialog object exists.
CString CPAExpressionDlg::GetExprName() const
{
    return FromWx(m_pName->GetValue());
}

CString CPAExpressionDlg::GetText() const
{
    return FromWx(m_pText->GetValue());
}

CString CPAExpressionDlg::GetUnit() const
{
    return FromWx(m_pUnit->GetValue());
}
