/*
 * Shows the fields of a SEEPROM record in a two-column grid and passes the edited ones back to the
 * model. One table drives both directions: the constructor makes a control for each row from the
 * model's text, and OnUpdate walks the same rows to collect the edits before the model's Update.
 */
#include "tools/haltest/SeepromFieldsDlg.h"

#include "tools/haltest/HexEdit.h"

#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace brenlow {

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace {

struct SFieldRow
{
    int id;
    const char* label;
    // A pointer to member, so one row serves both to read the text and to store it.
    std::string SEepromFields::*field;
    int limit;  // 0: shown only
};

const SFieldRow kFieldRows[] = {
    {kIdFieldVelDb, "VELDB version:", &SEepromFields::velDbVersion, 0},
    {kIdFieldTcp, "TCP port:", &SEepromFields::tcpPort, 4},
    {kIdFieldUdp, "UDP port:", &SEepromFields::udpPort, 4},
    {kIdFieldMcs, "MCS version:", &SEepromFields::mcsVersion, 4},
    {kIdFieldProductId, "Product Id:", &SEepromFields::productId, 0},
    {kIdFieldBanks, "Memory Bank Number:", &SEepromFields::bankNumbers, 2},
    {kIdFieldBoardId, "Board Id:", &SEepromFields::boardId, 0},
};

} // namespace

CSeepromFieldsDlg::CSeepromFieldsDlg(wxWindow* parent, CVantrel& hal)
    : wxDialog(parent, wxID_ANY, "SEEPROM Fields"), m_model(hal)
{
    // Must come before the loop, which fills the controls from the fields.
    m_model.Open();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    for (const SFieldRow& row : kFieldRows) {
        grid->Add(new wxStaticText(this, wxID_STATIC, row.label), 0, wxALIGN_CENTER_VERTICAL);
        wxWindow* shown = nullptr;
        if (row.limit > 0) {
            auto* edit = new CHexEdit(this, row.id, true, row.limit, wxTE_CENTRE);
            edit->ChangeValue(ToWx(m_model.fields.*row.field));
            shown = edit;
        } else {
            shown = new wxStaticText(this, row.id, ToWx(m_model.fields.*row.field), wxDefaultPosition, wxSize(80, -1),
                                     wxST_NO_AUTORESIZE);
        }
        grid->Add(shown, 0, wxEXPAND);
    }
    top->Add(grid, 0, wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdUpdate, "Update"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Exit"));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CSeepromFieldsDlg::OnUpdate, this, kIdUpdate);
}

void CSeepromFieldsDlg::OnUpdate(wxCommandEvent&)
{
    // The test must match the constructor's: a row with limit 0 has a static text, for which the
    // cast to a text control would be wrong.
    for (const SFieldRow& row : kFieldRows)
        if (row.limit > 0)
            m_model.fields.*row.field = FromWx(static_cast<wxTextCtrl*>(FindWindow(row.id))->GetValue());
    // Runs after the copying because it works on the model's fields; the dialog then closes
    // whatever the outcome.
    m_model.Update();
    EndModal(wxID_OK);
}

} // namespace brenlow
