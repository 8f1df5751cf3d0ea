/*
 * Shows the fields of one USB descriptor as a five-column grid and lets the user change the values
 * in hexadecimal. The descriptorgrid functions choose a layout by the descriptor's class and pass
 * reads and writes to the matching type; the control builds its rows from them in SetDescriptor.
 * An edit runs from StartEdit through the in-place editor to OnEndEdit and SetFieldValue, which
 * writes the descriptor and reads the texts back. Descriptor rows count from 1, with 0 the
 * heading, while wxGrid rows count from 0, hence the many row - 1. The control works on the
 * caller's descriptor itself, so that object must stay alive until another one or null is set.
 */
#include "app/emulation/ui/DescriptorGridCtrl.h"

#include "app/descriptors/USBDescriptors.h"
#include "app/controls/InPlaceEdits.h"
#include "app/emulation/DevEmTree.h"
#include "common/ConvertBases.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <initializer_list>
#include <wx/dcclient.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace descriptorgrid {

namespace {

// The row layout of one descriptor kind. Its line list needs rows - 1 entries, and the grey and
// locked lists hold row numbers counted from 1.
struct SKindLayout
{
    EKind kind;
    int rows;                       // including the heading row
    std::vector<int> lines;         // of rows 1 to rows - 1
    // Grey is a matter of colour only and does not lock a cell: row 2 of the qualifier and
    // other-speed kinds is grey yet can be edited.
    std::vector<int> greyRows;      // value cells shown grey
    std::vector<int> lockedRows;    // value cells not edited
};

const std::vector<SKindLayout>& Layouts()
{
    // Built once, so the references LayoutOf returns stay valid. The kOther entry must remain
    // last, because LayoutOf falls back to the last one for a kind it does not find.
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
    // An interface without alternate settings gives null, for which FieldText answers an empty
    // text and SetField answers FALSE.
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
    // Tested before the plain configuration, from which this class derives; in the other order
    // each other-speed descriptor would be taken for a configuration.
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
    // A null descriptor ends here too, as each cast of null fails, and so gets the layout without
    // field rows.
    return kOther;
}

int RowCount(EKind kind)
{
    return LayoutOf(kind).rows;
}

int LineCount(EKind kind, int row)
{
    const SKindLayout& layout = LayoutOf(kind);
    // Row 4 of an endpoint reads lines[3], which is 4. Row 0 and rows past the list count as one
    // line.
    return row >= 1 && size_t(row) <= layout.lines.size() ? layout.lines[size_t(row) - 1] : 1;
}

bool IsGreyValue(EKind kind, int row)
{
    return Contains(LayoutOf(kind).greyRows, row);
}

bool IsEditable(EKind kind, int row)
{
    // For a device, with 15 rows and rows 2 and 14 locked, this leaves rows 1 and 3 to 13.
    return row >= 1 && row < RowCount(kind) && !Contains(LayoutOf(kind).lockedRows, row);
}

CString ValueText(const CString& value)
{
    std::string text = static_cast<const char*>(value);
    // Drops the prefix and raises the digits, so 0x1f becomes 1F; a text without the prefix is
    // only raised. The character goes to toupper as unsigned, since a negative value would be
    // undefined there.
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
    // Other-speed configurations are served here as well, since they derive from the configuration
    // class.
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
    // The cast only undoes the const that FieldOwner adds, as the descriptor came in writable. For
    // an interface the write lands in its first alternate setting.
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

namespace {

// The editor's identifier, and the entry type of hexadecimal values.
constexpr int kEditorId = 8;
constexpr int kHexEntry = 2;

// Least column widths in pixels; FitToTexts widens them where the font needs it and does not go
// below them.
const int kWidths[] = {40, 145, 40, 55, 350};

// The heading of a column (the editor's vocabulary), its unit in
// parentheses on a line of its own so that the narrow columns stay narrow.
wxString headingOf(int column)
{
    wxString heading = devemtree::kGridHeadings[column];
    heading.Replace(" (", "\n(");
    return heading;
}

} // namespace

CDescriptorGridCtrl::CDescriptorGridCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxGrid(parent, id, pos, size)
{
    CreateGrid(0, 5);
    // The grid's own editors stay closed: a value cell is edited with the
    // in-place edit of the grids, started by a typed key or a double click.
    EnableEditing(true);
    Bind(wxEVT_CHAR, &CDescriptorGridCtrl::OnChar, this);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent& event) {
        // The grid's row is turned into a descriptor row. When no edit starts, the event is
        // skipped so that the grid's own handling goes on.
        if (!StartEdit(event.GetRow() + 1, event.GetCol(), inplace::kLeftButton))
            event.Skip();
    });
    Bind(EVT_GRID_END_LABEL_EDIT, &CDescriptorGridCtrl::OnEndEdit, this);
}

void CDescriptorGridCtrl::SetDescriptor(CObject* descriptor)
{
    // Closed before the pointer and the kind change, so that an edit still open ends against the
    // descriptor it belongs to and not the new one.
    CloseEditor();
    m_pDescriptor = descriptor;
    m_kind = KindOf(descriptor);

    SetDefaultCellBackgroundColour(wxColour(240, 240, 240));
    SetRowLabelSize(0);
    SetColLabelTextOrientation(wxHORIZONTAL);
    SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    for (int c = 0; c < 5; ++c)
        SetColLabelValue(c, headingOf(c));

    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    // The heading row is the grid's column label, so it is not among the appended rows. A null
    // descriptor gives 1 - 1 = 0 rows and an empty grid.
    const int fieldRows = RowCount(m_kind) - 1;
    if (fieldRows > 0)
        AppendRows(fieldRows);
    for (int row = 1; row <= fieldRows; ++row)
        FillRow(row);
    // Comes after the rows are filled, because it measures their texts.
    FitToTexts();
    ForceRefresh();
}

void CDescriptorGridCtrl::FitToTexts()
{
    // The widths and heights are those of the program's own font; the
    // desktop's font may be wider or taller, and then each column is as
    // wide as its longest heading line or cell text, and each row as high
    // as its wrapped description.
    wxClientDC dc(this);
    dc.SetFont(GetLabelFont());
    int labelLines = 1;
    std::vector<int> widths(std::begin(kWidths), std::end(kWidths));
    for (int c = 0; c < 5; ++c) {
        const wxArrayString lines = wxSplit(headingOf(c), '\n');
        labelLines = std::max(labelLines, static_cast<int>(lines.size()));
        for (const wxString& line : lines)
            widths[c] = std::max(widths[c], dc.GetTextExtent(line).x + 10);
    }
    // Two heading lines in a font 15 pixels high need 2 * 15 + 8 = 38; a smaller result is raised
    // to 30.
    SetColLabelSize(std::max(30, labelLines * dc.GetCharHeight() + 8));
    dc.SetFont(GetDefaultCellFont());
    // The description column is left out, because its text wraps and adds to the row's height
    // instead of the column's width.
    for (int r = 0; r < GetNumberRows(); ++r)
        for (int c = 0; c < 4; ++c)
            widths[c] = std::max(widths[c], dc.GetTextExtent(GetCellValue(r, c)).x + 10);
    for (int c = 0; c < 5; ++c)
        SetColSize(c, widths[c]);
    for (int r = 0; r < GetNumberRows(); ++r) {
        // The attribute and the renderer are counted references handed to the caller, so each is
        // released after measuring. The height is measured at the final width of the description
        // column, which is why the widths are settled first.
        wxGridCellAttr* attr = GetOrCreateCellAttr(r, 4);
        wxGridCellRenderer* renderer = attr->GetRenderer(this, r, 4);
        const int wrapped = renderer->GetBestHeight(*this, *attr, dc, r, 4, widths[4]);
        renderer->DecRef();
        attr->DecRef();
        SetRowSize(r, std::max(20 * LineCount(m_kind, r + 1), wrapped));
    }
}

void CDescriptorGridCtrl::FillRow(int row)
{
    const int r = row - 1;
    SetRowSize(r, 20 * LineCount(m_kind, row));
    for (int c = 0; c < 5; ++c) {
        CString text = FieldText(m_pDescriptor, row, c);
        // Only the value column loses its 0x prefix.
        if (c == 3)
            text = ValueText(text);
        SetCellValue(r, c, ToWx(text));
        SetCellBackgroundColour(r, c, wxColour(240, 240, 240));
        // Editing is enabled for the grid as a whole, so this mark on each cell is what keeps the
        // grid's own editors closed.
        SetReadOnly(r, c, true);
    }
    SetCellAlignment(r, 4, wxALIGN_LEFT, wxALIGN_CENTRE);
    SetCellRenderer(r, 4, new wxGridCellAutoWrapStringRenderer);
    if (!IsGreyValue(m_kind, row))
        SetCellTextColour(r, 3, wxColour(0, 0, 255));
}

bool CDescriptorGridCtrl::StartEdit(int row, int column, int firstChar)
{
    // Refuses other columns, locked rows and an empty grid before anything changes, so callers can
    // offer a cell without checking it.
    if (!m_pDescriptor || column != 3 || !descriptorgrid::IsEditable(m_kind, row))
        return false;
    const int r = row - 1;
    if (!IsVisible(r, column, false))
        MakeCellVisible(r, column);
    wxRect rect = CellToRect(r, column);
    if (rect.IsEmpty())
        return false;
    // An edit open in another cell is ended before the cursor moves and the new editor takes its
    // place.
    CloseEditor();
    SetGridCursor(r, column);
    // The owner hears that an edit begins.
    wxGridEvent begin(GetId(), wxEVT_GRID_EDITOR_SHOWN, this, r, column);
    GetEventHandler()->ProcessEvent(begin);
    m_nEditRow = row;
    m_strEditText = FromWx(GetCellValue(r, column)).c_str();
    int x = 0;
    int y = 0;
    // CellToRect counts from the start of the whole grid, but the editor is a child of the visible
    // grid window, so the scroll offset has to come off.
    CalcScrolledPosition(rect.x, rect.y, &x, &y);
    rect.SetPosition(wxPoint(x, y));
    // Two hexadecimal digits a byte of the field.
    const long size = std::max(1L, std::strtol(FieldText(m_pDescriptor, row, 2), nullptr, 10));
    m_pEditor = new CGridInPlaceEdit(GetGridWindow(), rect, 0, kEditorId, row, column, m_strEditText, firstChar,
                                     kHexEntry, static_cast<int>(2 * size));
    return true;
}

void CDescriptorGridCtrl::CloseEditor()
{
    if (CGridInPlaceEdit* editor = m_pEditor.get())
        editor->EndEdit();
    m_pEditor = nullptr;
}

void CDescriptorGridCtrl::OnChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Without a grid cursor the row is -1 + 1 = 0, which StartEdit refuses, so the key goes on to
    // the grid.
    const int row = GetGridCursorRow() + 1;
    const bool typed = (key >= 32 && key < 127) || key == WXK_BACK || key == WXK_RETURN;
    if (!typed || event.ControlDown() || event.AltDown() || !StartEdit(row, GetGridCursorCol(), key)) {
        event.Skip();
        return;
    }
}

int CDescriptorGridCtrl::NextEditableRow(int row, int step) const
{
    // In a device, going down from row 1 passes the locked row 2 and gives 3. From row 13 only the
    // locked 14 is left, so the start row comes back and the same cell opens again.
    for (int r = row + step; r >= 1 && r < RowCount(m_kind); r += step)
        if (descriptorgrid::IsEditable(m_kind, r))
            return r;
    return row;
}

void CDescriptorGridCtrl::OnEndEdit(CCellEditEvent& event)
{
    // An end event from an editor that is no longer the current one is ignored, so it cannot write
    // over the cell or clear the newer editor.
    if (event.GetEventObject() != m_pEditor.get())
        return;
    m_pEditor = nullptr;
    const int row = event.m_nRow;
    SetCellValue(row - 1, event.m_nColumn, ToWx(event.m_strText));
    // Listeners hear of the change while the cell holds the text as typed and the descriptor its
    // old value; SetFieldValue writes the descriptor afterwards.
    wxGridEvent changed(GetId(), wxEVT_GRID_CELL_CHANGED, this, row - 1, event.m_nColumn);
    GetEventHandler()->ProcessEvent(changed);
    SetFieldValue(row, event.m_strText);

    // Tab and the moving keys go on to the value cell they lead to, with
    // its editor open: Tab and Down to the next value the user can change,
    // Up to the one before, Page Up and Page Down to the first and the last.
    int next = 0;
    switch (event.m_nLastKey) {
    case inplace::kTab:
    case WXK_DOWN:
        next = NextEditableRow(row, 1);
        break;
    case WXK_UP:
        next = NextEditableRow(row, -1);
        break;
    case WXK_PAGEUP:
        // Starting from 0 or from RowCount, both outside the field rows, lets the search consider
        // the first and the last row too.
        next = NextEditableRow(0, 1);
        break;
    case WXK_PAGEDOWN:
        next = NextEditableRow(RowCount(m_kind), -1);
        break;
    default:
        // Other keys, or an edit ended without one of these, store the value and open no further
        // cell.
        return;
    }
    // Once the ended editor has given the focus back.
    CallAfter([this, next] { StartEdit(next, 3, inplace::kTab); });
}

void CDescriptorGridCtrl::SetFieldValue(int row, const CString& text)
{
    if (!m_pDescriptor || !descriptorgrid::IsEditable(m_kind, row))
        return;
    // The typed text is read as hexadecimal, so 1f stores 31. Value and description are then read
    // back from the descriptor, so the row shows what it really holds, here 1F, even if the write
    // was not taken.
    SetField(m_pDescriptor, row, static_cast<DWORD>(CConvertBases::htoi(text)));
    SetCellValue(row - 1, 3, ToWx(ValueText(FieldText(m_pDescriptor, row, 3))));
    SetCellValue(row - 1, 4, ToWx(FieldText(m_pDescriptor, row, 4)));
}

void CDescriptorGridCtrl::StoreAllFields()
{
    // Locked rows are passed over inside SetFieldValue, so their fields are not rewritten from the
    // texts shown. CDescriptorEditDlg relies on this pass before it writes its copy back.
    for (int row = 1; row < RowCount(m_kind); ++row)
        SetFieldValue(row, FromWx(GetCellValue(row - 1, 3)).c_str());
}
