#include "app/render/DisplaySettingDlg.h"

#include "app/model/ColourRef.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/fontdlg.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

#include <cstdlib>
#include <cstring>

namespace {

using platform::wx::ToWx;

constexpr int kGroupIds[CDisplaySettingEdit::GroupCount] = {
    CDisplaySettingDlg::IDC_PACKET_FIELDS,      CDisplaySettingDlg::IDC_PACKET_TYPES,
    CDisplaySettingDlg::IDC_EVENT_TYPES,        CDisplaySettingDlg::IDC_TRANSACTION_TYPES,
    CDisplaySettingDlg::IDC_SPLIT_TYPES,        CDisplaySettingDlg::IDC_TRANSFER_FIELDS,
    CDisplaySettingDlg::IDC_OTHER_FIELDS};
constexpr const char* kGroupCaptions[CDisplaySettingEdit::GroupCount] = {
    "&Packet Fields", "Packet Types", "Event Types", "Transaction Types", "Split Types", "Transfer Fields",
    "Other Fields"};

} // namespace

CDisplaySettingDlg::CDisplaySettingDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Display Setting", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    build();
    Load(m_edit.GetSettings());
}

void CDisplaySettingDlg::build()
{
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* groupBox = new wxStaticBoxSizer(wxVERTICAL, this, "Cells Group");
    for (int g = 0; g < CDisplaySettingEdit::GroupCount; ++g) {
        m_groups[g] = new wxRadioButton(groupBox->GetStaticBox(), kGroupIds[g], kGroupCaptions[g],
                                        wxDefaultPosition, wxDefaultSize, g == 0 ? wxRB_GROUP : 0);
        groupBox->Add(m_groups[g], 0, wxALL, 2);
        m_groups[g]->Bind(wxEVT_RADIOBUTTON, [this, g](wxCommandEvent&) {
            m_edit.SelectGroup(g);
            ShowState();
        });
    }
    left->Add(groupBox, 0, wxEXPAND | wxALL, 4);

    auto* unitBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Duration Time Unit");
    m_unitTime = new wxRadioButton(unitBox->GetStaticBox(), IDC_UNIT_TIME, "&Time", wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP);
    m_unitBit = new wxRadioButton(unitBox->GetStaticBox(), IDC_UNIT_BIT, "&Bit");
    unitBox->Add(m_unitTime, 0, wxALL, 2);
    unitBox->Add(m_unitBit, 0, wxALL, 2);
    left->Add(unitBox, 0, wxEXPAND | wxALL, 4);

    auto* lengthRow = new wxBoxSizer(wxHORIZONTAL);
    lengthRow->Add(new wxStaticText(this, wxID_ANY, "Field &Length :"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_length = new wxTextCtrl(this, IDC_FIELD_LENGTH, "", wxDefaultPosition, wxSize(60, -1), 0,
                              wxTextValidator(wxFILTER_DIGITS));
    m_length->SetMaxLength(3);
    lengthRow->Add(m_length, 0, wxRIGHT, 4);
    lengthRow->Add(new wxStaticText(this, wxID_ANY, "(Characters)"), 0, wxALIGN_CENTER_VERTICAL);
    left->Add(lengthRow, 0, wxALL, 4);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->Add(new wxStaticText(this, wxID_ANY, "Cells"), 0, wxLEFT | wxTOP, 4);
    m_cells = new wxListBox(this, IDC_CELLS, wxDefaultPosition, wxSize(180, 220));
    middle->Add(m_cells, 1, wxEXPAND | wxALL, 4);
    auto* colourRow = new wxBoxSizer(wxHORIZONTAL);
    colourRow->Add(new wxButton(this, IDC_PORT1, "Port&1"), 0, wxRIGHT, 2);
    colourRow->Add(new wxButton(this, IDC_PORT2, "Port&2"), 0, wxRIGHT, 2);
    colourRow->Add(new wxButton(this, IDC_READONLY, "&ReadOnly Fields"));
    middle->Add(colourRow, 0, wxALL, 4);

    auto* right = new wxBoxSizer(wxVERTICAL);
    m_sample = new wxPanel(this, IDC_SAMPLE, wxDefaultPosition, wxSize(200, 48), wxBORDER_SUNKEN);
    m_sample->Bind(wxEVT_PAINT, &CDisplaySettingDlg::onPaintSample, this);
    right->Add(m_sample, 0, wxEXPAND | wxALL, 4);
    auto* cellColours = new wxBoxSizer(wxHORIZONTAL);
    cellColours->Add(new wxButton(this, IDC_FOREGROUND, "Fore&ground"), 0, wxRIGHT, 2);
    cellColours->Add(new wxButton(this, IDC_BACKGROUND, "Background"));
    right->Add(cellColours, 0, wxALL, 4);
    right->Add(new wxStaticText(this, wxID_ANY, "Data Forma&t :"), 0, wxLEFT | wxTOP, 4);
    m_format = new wxChoice(this, IDC_DATA_FORMAT);
    right->Add(m_format, 0, wxEXPAND | wxALL, 4);
    right->Add(new wxButton(this, IDC_FONT, "&Font"), 0, wxALL, 4);
    m_bytesLabel = new wxStaticText(this, IDC_BYTES_LABEL, "Bytes no in data field row (1 - 100) :");
    right->Add(m_bytesLabel, 0, wxLEFT | wxTOP, 4);
    m_bytesPerRow = new wxTextCtrl(this, IDC_BYTES_PER_ROW, "", wxDefaultPosition, wxSize(60, -1), 0,
                                   wxGenericValidator(&m_edit.m_nBytesPerRow));
    right->Add(m_bytesPerRow, 0, wxALL, 4);
    right->Add(new wxStaticText(this, wxID_ANY, "Bit Ordering :"), 0, wxLEFT | wxTOP, 4);
    m_bitOrdering = new wxChoice(this, IDC_BIT_ORDERING);
    m_bitOrdering->Append("MSB --> LSB");
    m_bitOrdering->Append("LSB --> MSB");
    m_bitOrdering->SetSelection(0);
    right->Add(m_bitOrdering, 0, wxEXPAND | wxALL, 4);
    m_allBitOrdering = new wxCheckBox(this, IDC_ALL_BIT_ORDERING, "All Fields Bit Ordering", wxDefaultPosition,
                                      wxDefaultSize, 0, wxGenericValidator(&m_edit.m_bBitOrderingAll));
    right->Add(m_allBitOrdering, 0, wxALL, 4);
    m_msbFirst = new wxRadioButton(this, IDC_MSB_FIRST, "MSB --> LSB", wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
    m_lsbFirst = new wxRadioButton(this, IDC_LSB_FIRST, "LSB --> MSB");
    right->Add(m_msbFirst, 0, wxLEFT, 16);
    right->Add(m_lsbFirst, 0, wxLEFT, 16);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 0, wxEXPAND);
    columns->Add(middle, 1, wxEXPAND);
    columns->Add(right, 0, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(columns, 1, wxEXPAND | wxALL, 4);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    m_cells->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
        m_edit.SelectItem(e.GetSelection());
        refreshCell();
    });
    m_format->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        const auto& formats = m_edit.GetFormatChoices();
        if (e.GetSelection() < 0 || e.GetSelection() >= static_cast<int>(formats.size()))
            return;
        m_edit.SetFormat(formats[static_cast<size_t>(e.GetSelection())].format);
        refreshCell();
    });
    m_length->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_bUpdating)
            m_edit.SetFieldLength(std::atoi(m_length->GetValue().utf8_str()));
    });
    m_bitOrdering->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { m_edit.SetCellBitOrdering(e.GetSelection()); });
    m_allBitOrdering->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        m_edit.m_bBitOrderingAll = e.IsChecked();
        m_msbFirst->Enable(e.IsChecked());
        m_lsbFirst->Enable(e.IsChecked());
        refreshCell();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (CDisplayCell* cell = m_edit.GetSelectedCell()) {
            COLORREF colour = cell->m_crText;
            chooseColour(colour);
            if (colour != cell->m_crText)
                m_edit.SetForeground(colour);
        }
        m_sample->Refresh();
    }, IDC_FOREGROUND);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (CDisplayCell* cell = m_edit.GetSelectedCell())
            chooseColour(cell->m_crBackground);
        m_sample->Refresh();
    }, IDC_BACKGROUND);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseColour(m_edit.GetSettings().m_crPort1); }, IDC_PORT1);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseColour(m_edit.GetSettings().m_crPort2); }, IDC_PORT2);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseColour(m_edit.GetSettings().m_crReadOnly); }, IDC_READONLY);
    Bind(wxEVT_BUTTON, &CDisplaySettingDlg::onFont, this, IDC_FONT);
    Bind(wxEVT_BUTTON, &CDisplaySettingDlg::onOk, this, wxID_OK);
}

void CDisplaySettingDlg::Load(const CDisplaySettings& source)
{
    m_edit.Load(source);
    TransferDataToWindow();
}

bool CDisplaySettingDlg::TransferDataToWindow()
{
    if (!wxDialog::TransferDataToWindow())
        return false;
    (m_edit.m_nDurationUnit == 1 ? m_unitBit : m_unitTime)->SetValue(true);
    (m_edit.m_nBitOrdering == 1 ? m_lsbFirst : m_msbFirst)->SetValue(true);
    m_msbFirst->Enable(m_edit.m_bBitOrderingAll);
    m_lsbFirst->Enable(m_edit.m_bBitOrderingAll);
    ShowState();
    return true;
}

bool CDisplaySettingDlg::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    m_edit.m_nDurationUnit = m_unitBit->GetValue() ? 1 : 0;
    m_edit.m_nBitOrdering = m_lsbFirst->GetValue() ? 1 : 0;
    return true;
}

void CDisplaySettingDlg::ShowState()
{
    m_groups[m_edit.GetGroup()]->SetValue(true);
    fillList();
    refreshCell();
}

void CDisplaySettingDlg::fillList()
{
    m_cells->Clear();
    for (const auto& item : m_edit.GetItems())
        m_cells->Append(ToWx(item.text));
    if (m_edit.GetSelectedItem() >= 0)
        m_cells->SetSelection(m_edit.GetSelectedItem());
}

void CDisplaySettingDlg::refreshCell()
{
    m_bUpdating = true;
    m_format->Clear();
    for (const auto& choice : m_edit.GetFormatChoices())
        m_format->Append(choice.text);
    m_format->SetSelection(m_edit.GetFormatIndex());
    m_format->Enable(m_edit.IsFormatEnabled());
    m_bytesPerRow->Enable(m_edit.IsBytesPerRowEnabled());
    m_bytesLabel->SetLabel(ToWx(m_edit.GetBytesPerRowLabel()));
    if (const CDisplayCell* cell = m_edit.GetSelectedCell()) {
        m_length->ChangeValue(wxString::Format("%d", cell->m_nLength));
        m_bitOrdering->Enable(m_edit.IsCellBitOrderingEnabled());
        if (m_edit.IsCellBitOrderingEnabled())
            m_bitOrdering->SetSelection(cell->m_nBitOrdering ? 1 : 0);
    }
    m_bUpdating = false;
    m_sample->Refresh();
}

void CDisplaySettingDlg::chooseColour(COLORREF& colour)
{
    wxColourData data;
    data.SetColour(ToWxColour(colour));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() == wxID_OK)
        colour = FromWxColour(dialog.GetColourData().GetColour());
}

void CDisplaySettingDlg::onFont(wxCommandEvent&)
{
    wxFontData data;
    data.SetInitialFont(m_edit.GetSettings().GetFont());
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxFont font = dialog.GetFontData().GetChosenFont();
    LOGFONT logFont = m_edit.GetSettings().GetLogFont();
    logFont.lfHeight = -font.GetPixelSize().GetHeight();
    logFont.lfWeight = font.GetWeight() >= wxFONTWEIGHT_BOLD ? 700 : 400;
    logFont.lfItalic = font.GetStyle() == wxFONTSTYLE_ITALIC ? 1 : 0;
    SetFaceName(logFont, font.GetFaceName().utf8_str());
    m_edit.SetFont(logFont);
    m_sample->Refresh();
}

void CDisplaySettingDlg::onOk(wxCommandEvent&)
{
    if (!Validate() || !TransferDataFromWindow())
        return;
    const CString refusal = m_edit.Apply();
    if (refusal.IsEmpty()) {
        EndModal(wxID_OK);
        return;
    }
    AfxMessageBox(refusal.c_str(), MB_OK | MB_ICONEXCLAMATION);
    ShowState();
    m_bytesPerRow->SetSelection(0, 5);
    m_bytesPerRow->SetFocus();
}

void CDisplaySettingDlg::onPaintSample(wxPaintEvent&)
{
    wxPaintDC dc(m_sample);
    const CDisplayCell* cell = m_edit.GetSelectedCell();
    if (!cell)
        return;
    const wxRect area(wxPoint(0, 0), m_sample->GetClientSize());
    dc.SetBrush(wxBrush(ToWxColour(cell->m_crBackground)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(area);
    dc.SetFont(m_edit.GetSettings().GetFont());
    dc.SetTextForeground(ToWxColour(cell->m_crText));
    dc.DrawLabel(ToWx(CDisplaySettingEdit::ListText(*cell)), area, wxALIGN_CENTER);
}
