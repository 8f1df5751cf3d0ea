#include "app/viewer/CellInsertDlg.h"

#include "platform/wx/Text.h"

#include <cctype>
#include <climits>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace viewer {

namespace {

using platform::wx::FromWx;
using platform::wx::ToWx;

CString decimal(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

} // namespace

// --- what the dialog does --------------------------------------------------------------

CDisplayCell* CCellInsertEdit::CellOf(int group, int s)
{
    if (s < 0)
        return nullptr;
    switch (group) {
    case PacketFields:
        return s < m_settings.GetPacketFieldCellCount() ? m_settings.GetPacketFieldCell(s) : nullptr;
    case PacketTypes:
        return s < m_settings.GetPacketTypeCellCount() ? m_settings.GetPacketTypeCell(s) : nullptr;
    case EventTypes:
        return s < m_settings.GetEventTypeCellCount() ? m_settings.GetEventTypeCell(s) : nullptr;
    case TransactionTypes:
        return s < m_settings.GetTransactionTypeCellCount() ? m_settings.GetTransactionTypeCell(s) : nullptr;
    case SplitTypes:
        return s < m_settings.GetSplitTypeCellCount() ? m_settings.GetSplitTypeCell(s) : nullptr;
    case OtherTypes:
        switch (s) {
        case 0:
            return m_settings.GetPacketHeaderCell();
        case 1:
            return m_settings.GetEventHeaderCell();
        case 2:
            return m_settings.GetTransactionHeaderCell();
        case 3:
            return m_settings.GetSplitHeaderCell();
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

void CCellInsertEdit::SelectGroup(int group)
{
    if (group < 0 || group >= GroupCount)
        return;
    m_nGroup = group;
    m_items.clear();
    if (group == OtherTypes) {
        for (int i = 0; i < 5; ++i)
            m_items.push_back({kOtherTypes[i], i});
    } else {
        for (int i = 0;; ++i) {
            const CDisplayCell* cell = CellOf(group, i);
            if (!cell)
                break;
            m_items.push_back({cell->m_strHeader, group == PacketFields ? cell->GetId() : i});
        }
    }
    // The first cell is loaded as well, so that Edit never writes the
    // fields of the group shown before into it.
    SelectItem(m_items.empty() ? -1 : 0);
}

void CCellInsertEdit::SelectItem(int s)
{
    m_nSelected = s;
    m_pCell = CellOf(m_nGroup, s);
    if (m_pCell)
        load(*m_pCell);
}

void CCellInsertEdit::load(const CDisplayCell& cell)
{
    m_fields.header = cell.m_strHeader;
    m_fields.dataType = cell.m_nDataFormat;
    m_fields.gapSize = decimal(cell.m_nGapSize);
    m_fields.haveTip = cell.m_bHasTip != FALSE;
    m_fields.readOnly = cell.m_bReadOnly != FALSE;
    m_fields.tip = cell.m_strTip;
    m_fields.visible = cell.m_bVisible != FALSE;
    m_fields.cellLength = decimal(cell.m_nLength);
}

void CCellInsertEdit::StoreCell()
{
    CDisplayCell* cell = CellOf(m_nGroup, m_nSelected);
    if (!cell)
        return;
    cell->m_strHeader = m_fields.header;
    if (m_fields.dataType >= 0)
        cell->m_nDataFormat = m_fields.dataType;
    cell->m_nGapSize = DecimalByte(m_fields.gapSize);
    cell->m_bHasTip = m_fields.haveTip;
    cell->m_bReadOnly = m_fields.readOnly;
    cell->m_strTip = m_fields.tip;
    cell->m_bVisible = m_fields.visible;
    cell->m_nLength = DecimalByte(m_fields.cellLength);
}

void CCellInsertEdit::SetReadOnly(bool readOnly)
{
    m_fields.readOnly = readOnly;
    if (m_pCell)
        m_pCell->m_bReadOnly = readOnly;
}

void CCellInsertEdit::SetDataType(int type)
{
    m_fields.dataType = type;
    if (type >= 0 && m_pCell)
        m_pCell->m_nDataFormat = type;
}

BYTE CCellInsertEdit::DecimalByte(const CString& text)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    unsigned value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        value = value * 10u + static_cast<unsigned>(*p - '0');
    if (negative)
        value = 0u - value;
    return static_cast<BYTE>(value & 0xFFu);
}

// --- the dialog -------------------------------------------------------------------------

CCellInsertDlg::CCellInsertDlg(wxWindow* parent) : wxDialog(parent, IDD, kCaption)
{
    build();
}

void CCellInsertDlg::build()
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    auto* groups = new wxStaticBoxSizer(wxVERTICAL, this, "Cells Group");
    wxWindow* groupBox = groups->GetStaticBox();
    const std::pair<int, const char*> radios[CCellInsertEdit::GroupCount] = {
        {IDC_PACKET_FIELDS, "Packet Fields"},         {IDC_PACKET_TYPES, "Packet Types"},
        {IDC_EVENT_TYPES, "Event Types"},             {IDC_TRANSACTION_TYPES, "Transaction Types"},
        {IDC_SPLIT_TYPES, "Split Types"},             {IDC_OTHER_TYPES, "Other Types"},
    };
    for (int g = 0; g < CCellInsertEdit::GroupCount; ++g) {
        m_groups[g] = new wxRadioButton(groupBox, radios[g].first, radios[g].second, wxDefaultPosition,
                                        wxDefaultSize, g == 0 ? wxRB_GROUP : 0);
        m_groups[g]->Bind(wxEVT_RADIOBUTTON, [this, g](wxCommandEvent&) { onGroup(g); });
        groups->Add(m_groups[g], 0, wxALL, 3);
    }
    top->Add(groups, 0, wxEXPAND | wxALL, 8);

    auto* cells = new wxStaticBoxSizer(wxVERTICAL, this, "Cells");
    wxWindow* cellBox = cells->GetStaticBox();
    m_cells = new wxListBox(cellBox, IDC_CELLS, wxDefaultPosition, wxSize(180, 220), 0, nullptr, wxLB_SINGLE);
    cells->Add(m_cells, 1, wxEXPAND | wxALL, 3);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(cellBox, IDC_ADD, "&Add"), 0, wxRIGHT, 3);
    buttons->Add(new wxButton(cellBox, IDC_EDIT, "&Edit"), 0, wxRIGHT, 3);
    buttons->Add(new wxButton(cellBox, IDC_DELETE, "&Delete"));
    cells->Add(buttons, 0, wxALL, 3);
    top->Add(cells, 0, wxEXPAND | wxTOP | wxBOTTOM, 8);

    auto* fields = new wxFlexGridSizer(2, 4, 6);
    auto label = [&](const char* text) { fields->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL); };
    label("Config Type : ");
    fields->Add(new wxChoice(this, IDC_CONFIG_TYPE), 0, wxEXPAND);
    label("&Header :");
    m_header = new wxTextCtrl(this, IDC_HEADER);
    fields->Add(m_header, 0, wxEXPAND);
    label("Tip &String :");
    m_tip = new wxTextCtrl(this, IDC_TIP);
    fields->Add(m_tip, 0, wxEXPAND);
    label("Data Type :");
    wxArrayString types;
    for (const char* type : CCellInsertEdit::kDataTypes)
        types.Add(type);
    m_dataType = new wxChoice(this, IDC_DATA_TYPE, wxDefaultPosition, wxDefaultSize, types);
    fields->Add(m_dataType, 0, wxEXPAND);
    label("Cell Length :");
    m_cellLength = new wxTextCtrl(this, IDC_CELL_LENGTH);
    fields->Add(m_cellLength, 0, wxEXPAND);
    label("&Gap Size :");
    m_gapSize = new wxTextCtrl(this, IDC_GAP_SIZE);
    fields->Add(m_gapSize, 0, wxEXPAND);
    m_visible = new wxCheckBox(this, IDC_VISIBLE, "&Visible");
    m_readOnly = new wxCheckBox(this, IDC_READONLY, "&ReadOnly");
    m_haveTip = new wxCheckBox(this, IDC_HAVE_TIP, "Have &Tip");
    fields->Add(m_visible);
    fields->Add(m_readOnly);
    fields->Add(m_haveTip);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(fields, 0, wxEXPAND | wxALL, 8);
    right->AddStretchSpacer();
    auto* okCancel = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, "&OK");
    okCancel->AddButton(ok);
    okCancel->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    okCancel->Realize();
    right->Add(okCancel, 0, wxEXPAND | wxALL, 8);
    top->Add(right, 1, wxEXPAND);
    SetSizerAndFit(top);

    m_cells->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        readControls();
        m_edit.SelectItem(m_cells->GetSelection());
        showFields();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        readControls();
        m_edit.StoreCell();
        showList();
    }, IDC_EDIT);
    m_readOnly->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        readControls();
        m_edit.SetReadOnly(m_readOnly->GetValue());
    });
    m_dataType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (m_dataType->GetSelection() >= 0)
            m_edit.SetDataType(m_dataType->GetSelection());
    });
}

bool CCellInsertDlg::TransferDataToWindow()
{
    m_groups[CCellInsertEdit::PacketFields]->SetValue(true);
    m_edit.SelectGroup(CCellInsertEdit::PacketFields);
    showList();
    showFields();
    return true;
}

void CCellInsertDlg::onGroup(int group)
{
    readControls();
    m_edit.SelectGroup(group);
    showList();
    showFields();
}

void CCellInsertDlg::readControls()
{
    CCellInsertEdit::SFields& f = m_edit.Fields();
    f.header = FromWx(m_header->GetValue());
    f.tip = FromWx(m_tip->GetValue());
    f.gapSize = FromWx(m_gapSize->GetValue());
    f.cellLength = FromWx(m_cellLength->GetValue());
    f.readOnly = m_readOnly->GetValue();
    f.haveTip = m_haveTip->GetValue();
    f.visible = m_visible->GetValue();
    f.dataType = m_dataType->GetSelection();
}

void CCellInsertDlg::showList()
{
    m_cells->Clear();
    for (const CCellInsertEdit::SItem& item : m_edit.GetItems())
        m_cells->Append(ToWx(item.text));
    if (m_edit.GetSelectedItem() >= 0 && m_edit.GetSelectedItem() < static_cast<int>(m_cells->GetCount()))
        m_cells->SetSelection(m_edit.GetSelectedItem());
}

void CCellInsertDlg::showFields()
{
    const CCellInsertEdit::SFields& f = m_edit.Fields();
    m_header->ChangeValue(ToWx(f.header));
    m_tip->ChangeValue(ToWx(f.tip));
    m_gapSize->ChangeValue(ToWx(f.gapSize));
    m_cellLength->ChangeValue(ToWx(f.cellLength));
    m_readOnly->SetValue(f.readOnly);
    m_haveTip->SetValue(f.haveTip);
    m_visible->SetValue(f.visible);
    m_dataType->SetSelection(f.dataType >= 0 && f.dataType < 8 ? f.dataType : wxNOT_FOUND);
}

bool RunCellInsertDialog(wxWindow* parent, CDisplaySettings& settings)
{
    CCellInsertDlg dialog(parent);
    dialog.GetSettings().Copy(settings);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    settings.Copy(dialog.GetSettings());
    return true;
}

} // namespace viewer
