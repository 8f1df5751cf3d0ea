#include "app/shell/DescriptorGridCtrl.h"

#include "app/descriptors/USBDescriptors.h"
#include "common/ConvertBases.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <initializer_list>
#include <wx/valtext.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace descriptorgrid {

namespace {

struct SKindLayout
{
    EKind kind;
    int rows;                       // including the heading row
    std::vector<int> lines;         // of rows 1 to rows - 1
    std::vector<int> greyRows;      // value cells shown grey
    std::vector<int> lockedRows;    // value cells not edited
};

const std::vector<SKindLayout>& Layouts()
{
    static const std::vector<SKindLayout> layouts = {
        {kDevice, 15, {1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 14}, {2, 14}},
        {kConfiguration, 9, {1, 1, 1, 1, 1, 1, 5, 2}, {2, 3, 4}, {2, 3, 4}},
        {kOtherSpeed, 9, {1, 1, 1, 1, 1, 1, 5, 2}, {2}, {}},
        {kInterface, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 3, 5}, {2, 3, 5}},
        {kAlternate, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 3, 5}, {2, 3, 5}},
        {kEndpoint, 7, {1, 1, 3, 4, 3, 2}, {2}, {2}},
        {kQualifier, 10, {1, 1, 1, 2, 1, 2, 1, 1, 1}, {2}, {}},
        {kOTG, 4, {1, 1, 4}, {2}, {2}},
        {kOther, 1, {}, {}, {}},
    };
    return layouts;
}

const SKindLayout& LayoutOf(EKind kind)
{
    for (const SKindLayout& layout : Layouts())
        if (layout.kind == kind)
            return layout;
    return Layouts().back();
}

bool Contains(const std::vector<int>& rows, int row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// The alternate setting whose fields an interface shows: its first.
const CObject* FieldOwner(const CObject* descriptor)
{
    if (const auto* interface = dynamic_cast<const CUSBDesInt*>(descriptor))
        return interface->GetAlternateCount() > 0 ? interface->GetAlternate(0) : nullptr;
    return descriptor;
}

} // namespace

EKind KindOf(const CObject* descriptor)
{
    if (dynamic_cast<const CUSBDesDev*>(descriptor))
        return kDevice;
    if (dynamic_cast<const CUSBDesDevQualifier*>(descriptor))
        return kQualifier;
    if (dynamic_cast<const CUSBDesOtherSpeedCfg*>(descriptor))
        return kOtherSpeed;
    if (dynamic_cast<const CUSBDesCfg*>(descriptor))
        return kConfiguration;
    if (dynamic_cast<const CUSBDesInt*>(descriptor))
        return kInterface;
    if (dynamic_cast<const CUSBDesAlt*>(descriptor))
        return kAlternate;
    if (dynamic_cast<const CUSBDesEP*>(descriptor))
        return kEndpoint;
    if (dynamic_cast<const CUSBDesOTG*>(descriptor))
        return kOTG;
    return kOther;
}

int RowCount(EKind kind)
{
    return LayoutOf(kind).rows;
}

int LineCount(EKind kind, int row)
{
    const SKindLayout& layout = LayoutOf(kind);
    return row >= 1 && size_t(row) <= layout.lines.size() ? layout.lines[size_t(row) - 1] : 1;
}

bool IsGreyValue(EKind kind, int row)
{
    return Contains(LayoutOf(kind).greyRows, row);
}

bool IsEditable(EKind kind, int row)
{
    return row >= 1 && row < RowCount(kind) && !Contains(LayoutOf(kind).lockedRows, row);
}

CString ValueText(const CString& value)
{
    std::string text = static_cast<const char*>(value);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.erase(0, 2);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text.c_str();
}

CString FieldText(const CObject* descriptor, int row, int column)
{
    const CObject* owner = FieldOwner(descriptor);
    if (const auto* d = dynamic_cast<const CUSBDesDev*>(owner))
        return d->GetTableText(row, column);
    if (const auto* d = dynamic_cast<const CUSBDesDevQualifier*>(owner))
        return d->GetTableText(row, column);
    if (const auto* d = dynamic_cast<const CUSBDesCfg*>(owner))
        return d->GetTableText(row, column);
    if (const auto* d = dynamic_cast<const CUSBDesAlt*>(owner))
        return d->GetTableText(row, column);
    if (const auto* d = dynamic_cast<const CUSBDesEP*>(owner))
        return d->GetTableText(row, column);
    if (const auto* d = dynamic_cast<const CUSBDesOTG*>(owner))
        return d->GetTableText(row, column);
    return "";
}

BOOL SetField(CObject* descriptor, int row, DWORD value)
{
    CObject* owner = const_cast<CObject*>(FieldOwner(descriptor));
    if (auto* d = dynamic_cast<CUSBDesDev*>(owner))
        return d->SetFieldValue(row, value);
    if (auto* d = dynamic_cast<CUSBDesDevQualifier*>(owner))
        return d->SetFieldValue(row, value);
    if (auto* d = dynamic_cast<CUSBDesCfg*>(owner))
        return d->SetFieldValue(row, value);
    if (auto* d = dynamic_cast<CUSBDesAlt*>(owner))
        return d->SetFieldValue(row, value);
    if (auto* d = dynamic_cast<CUSBDesEP*>(owner))
        return d->SetFieldValue(row, value);
    if (auto* d = dynamic_cast<CUSBDesOTG*>(owner))
        return d->SetFieldValue(row, value);
    return FALSE;
}

} // namespace descriptorgrid

using namespace descriptorgrid;

CDescriptorGridCtrl::CDescriptorGridCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxGrid(parent, id, pos, size)
{
    CreateGrid(0, 5);
    Bind(wxEVT_GRID_EDITOR_SHOWN, &CDescriptorGridCtrl::OnEditorShown, this);
    Bind(wxEVT_GRID_CELL_CHANGED, &CDescriptorGridCtrl::OnCellChanged, this);
}

void CDescriptorGridCtrl::SetDescriptor(CObject* descriptor)
{
    m_pDescriptor = descriptor;
    m_kind = KindOf(descriptor);

    EnableEditing(true);
    SetDefaultCellBackgroundColour(wxColour(240, 240, 240));
    SetRowLabelSize(0);
    SetColLabelSize(30);
    static const char* const headings[] = {"Offset", "Field", "Size (Byte)", "Value (Hex)", "Description"};
    static const int widths[] = {40, 145, 40, 55, 350};
    for (int c = 0; c < 5; ++c) {
        SetColLabelValue(c, headings[c]);
        SetColSize(c, widths[c]);
    }
    SetColLabelTextOrientation(wxHORIZONTAL);
    SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);

    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    const int fieldRows = RowCount(m_kind) - 1;
    if (fieldRows > 0)
        AppendRows(fieldRows);
    for (int row = 1; row <= fieldRows; ++row)
        FillRow(row);
    ForceRefresh();
}

void CDescriptorGridCtrl::FillRow(int row)
{
    const int r = row - 1;
    SetRowSize(r, 20 * LineCount(m_kind, row));
    for (int c = 0; c < 5; ++c) {
        CString text = FieldText(m_pDescriptor, row, c);
        if (c == 3)
            text = ValueText(text);
        SetCellValue(r, c, ToWx(text));
        SetCellBackgroundColour(r, c, wxColour(240, 240, 240));
        SetReadOnly(r, c, !(c == 3 && descriptorgrid::IsEditable(m_kind, row)));
    }
    SetCellAlignment(r, 4, wxALIGN_LEFT, wxALIGN_CENTRE);
    SetCellRenderer(r, 4, new wxGridCellAutoWrapStringRenderer);
    if (!IsGreyValue(m_kind, row))
        SetCellTextColour(r, 3, wxColour(0, 0, 255));
    // The value is typed in hexadecimal, at most two digits a byte.
    const long size = std::max(1L, std::strtol(FieldText(m_pDescriptor, row, 2), nullptr, 10));
    auto* editor = new wxGridCellTextEditor(size_t(2 * size));
    wxTextValidator hex(wxFILTER_INCLUDE_CHAR_LIST);
    hex.SetCharIncludes("0123456789abcdefABCDEF");
    editor->SetValidator(hex);
    SetCellEditor(r, 3, editor);
}

void CDescriptorGridCtrl::OnEditorShown(wxGridEvent& event)
{
    const int row = event.GetRow() + 1;
    if (event.GetCol() != 3 || !descriptorgrid::IsEditable(m_kind, row)) {
        event.Veto();
        return;
    }
    m_nEditRow = row;
    m_strEditText = FromWx(GetCellValue(event.GetRow(), 3)).c_str();
    event.Skip();
}

void CDescriptorGridCtrl::OnCellChanged(wxGridEvent& event)
{
    if (event.GetCol() == 3)
        SetFieldValue(event.GetRow() + 1, FromWx(GetCellValue(event.GetRow(), 3)).c_str());
    event.Skip();
}

void CDescriptorGridCtrl::SetFieldValue(int row, const CString& text)
{
    if (!m_pDescriptor || !descriptorgrid::IsEditable(m_kind, row))
        return;
    SetField(m_pDescriptor, row, static_cast<DWORD>(CConvertBases::htoi(text)));
    SetCellValue(row - 1, 3, ToWx(ValueText(FieldText(m_pDescriptor, row, 3))));
    SetCellValue(row - 1, 4, ToWx(FieldText(m_pDescriptor, row, 4)));
}

void CDescriptorGridCtrl::StoreAllFields()
{
    for (int row = 1; row < RowCount(m_kind); ++row)
        SetFieldValue(row, FromWx(GetCellValue(row - 1, 3)).c_str());
}
