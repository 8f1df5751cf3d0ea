/*
 * Shows the one or two bound endpoints of a script in a grid and lets the user exchange them. The
 * CEndpointsBinding holds the state: fill and onCellChanged copy its texts into the cells, and a
 * picked label goes back through ChooseLabel. Each button ends the dialog with its own id, Close
 * and Assign only after a check. RunEditor then calls Finish, which carries the choice into the
 * records, and translates the id for the editor.
 */
#include "app/hld/ScriptEndpointsDlg.h"

#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using namespace scriptendpoints;

namespace {

const std::pair<const char*, int> kColumns[] = {{"Data Type", 83},     {"Endpoint ID", 85},    {"Endpoint No.", 85},
                                                {"Endpoint Type", 90}, {"Max Packet Size", 100}, {"Dir", 50}};
// Only the first two rows are ever filled; the others stay empty and read-only.
constexpr int kRows = 4;

} // namespace

CScriptEndpointsDlg::CScriptEndpointsDlg(wxWindow* parent, CEndpointsBinding& binding, const CString& title)
    : wxDialog(parent, IDD, title.c_str(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_binding(binding)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pHint = new wxStaticText(this, IDC_HINT, kHint);
    m_pHint->SetForegroundColour(wxColour(0, 0, 255));
    top->Add(m_pHint, 0, wxALL, 8);
    m_pGrid = new wxGrid(this, IDC_GRID);
    m_pGrid->CreateGrid(kRows, static_cast<int>(std::size(kColumns)));
    m_pGrid->HideRowLabels();
    m_pGrid->DisableDragColSize();
    m_pGrid->DisableDragRowSize();
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
        m_pGrid->SetColLabelValue(c, kColumns[c].first);
        m_pGrid->SetColSize(c, kColumns[c].second);
    }
    top->Add(m_pGrid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "Close"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_ASSIGN, "Assign"));
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    fill();
    SetSizerAndFit(top);

    m_pGrid->Bind(wxEVT_GRID_CELL_CHANGED, &CScriptEndpointsDlg::onCellChanged, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onClose(wxID_OK); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onClose(IDC_ASSIGN); }, IDC_ASSIGN);
    // Cancel skips onClose, so it also works while both rows name the same endpoint.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CANCEL);
}

void CScriptEndpointsDlg::fill()
{
    const auto& records = m_binding.Records();
    wxArrayString labels;
    for (const CString& label : m_binding.Labels())
        labels.Add(label.c_str());
    // Every cell is locked first; the loop below unlocks just the number cell of the rows it
    // fills.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c)
            m_pGrid->SetReadOnly(r, c);
    for (int r = 0; r < static_cast<int>(records.size()) && r < 2; ++r) {
        const SEndpointRecord& record = records[static_cast<size_t>(r)];
        m_pGrid->SetCellValue(r, 0, m_binding.DataType(r).c_str());
        m_pGrid->SetCellValue(r, 1, record.id.c_str());
        m_pGrid->SetCellValue(r, kNumberColumn, m_binding.CellLabel(r).c_str());
        m_pGrid->SetCellValue(r, 3, record.type.c_str());
        m_pGrid->SetCellValue(r, 4, record.maxPacketSize.c_str());
        m_pGrid->SetCellValue(r, 5, record.direction.c_str());
        // The grid takes over the editor object, so each row gets a new one.
        m_pGrid->SetCellEditor(r, kNumberColumn, new wxGridCellChoiceEditor(labels));
        m_pGrid->SetReadOnly(r, kNumberColumn, false);
    }
}

void CScriptEndpointsDlg::onCellChanged(wxGridEvent& event)
{
    const int r = event.GetRow();
    if (event.GetCol() != kNumberColumn || r < 0 || r > 1)
        return;
    m_binding.ChooseLabel(r, CString(m_pGrid->GetCellValue(r, kNumberColumn).ToStdString()));
    // Choosing a label can change the other row too, so both cells are written again. With "0x01
    // (In)" and "0x02 (Out)", picking the second label in row 0 moves "0x01 (In)" to row 1.
    for (int row = 0; row < static_cast<int>(m_binding.Labels().size()); ++row)
        m_pGrid->SetCellValue(row, kNumberColumn, m_binding.CellLabel(row).c_str());
}

void CScriptEndpointsDlg::onClose(int result)
{
    // A cell still open for editing has not reached the binding yet. Saving it raises the change
    // event, so onCellChanged runs before the dialog ends.
    if (m_pGrid->IsCellEditControlEnabled())
        m_pGrid->SaveEditControlValue();
    if (m_binding.HasSameEndpoints()) {
        platform::ShowMessageBox(kSameEndpoints, kErrorCaption);
        // The dialog stays open after the message.
        return;
    }
    EndModal(result);
}

void CScriptEndpointsWxUi::Message(const CString& text, const CString& caption)
{
    // The stop icon goes with the error caption only, and an empty caption is passed on as null.
    platform::ShowMessageBox(text.c_str(), caption.IsEmpty() ? nullptr : caption.c_str(),
                             caption == kErrorCaption ? MB_OK | MB_ICONSTOP : MB_OK);
}

int CScriptEndpointsWxUi::RunEditor(CEndpointsBinding& binding, const CString& caption)
{
    CScriptEndpointsDlg dialog(m_pParent, binding, caption);
    const int answer = dialog.ShowModal();
    // Finish runs after a Cancel as well; the editor ignores the exchange in that case.
    binding.Finish();
    // Any answer other than the two known ids counts as Cancel.
    return answer == wxID_OK ? kClose : answer == CScriptEndpointsDlg::IDC_ASSIGN ? kAssign : kCancel;
}
