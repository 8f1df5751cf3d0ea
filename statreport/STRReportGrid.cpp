/*
 * Shows one page of the report as a grid and turns clicks, keys and menu commands into sorting,
 * filtering, hiding, formatting and row picking. The base grid opens a drop-down list over a cell
 * and takes its result back; the report grid uses that list for its filter row. RefreshPage
 * rebuilds the whole grid from the report data and fills m_columns and m_rows, which translate
 * grid positions into the page's own column and row numbers. Handlers have to translate through
 * them before they touch the data, and they call RefreshPage after changing it.
 */
#include "statreport/STRReportGrid.h"

#include "platform/wx/Text.h"
#include "statreport/ReportGridModel.h"
#include "statreport/STRDialogs.h"
#include "statreport/STRFormView.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/popupwin.h>
#include <wx/stattext.h>
#include <wx/sizer.h>

#include <algorithm>

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace {

const wxColour kHeaderColour(53, 105, 157);
const wxColour kFilterColour(106, 106, 0);
const wxColour kTotalColour(168, 0, 168);
const wxColour kLinkColour(0, 0, 255);
// The sort mark of the header cell and the filter mark of the filter cell.
const wxColour kSortMarkColour(40, 40, 40);
const wxColour kFilterMarkColour(160, 160, 160);
const wxColour kFilteredMarkColour(200, 0, 0);
constexpr int kHeaderHeight = 18;
constexpr int kRowHeight = 16;

// A cell's text with a small triangle in its bottom-right corner: the
// header of the sort column (pointing up while ascending) and every filter
// cell (grey, or red while its column is filtered).
class MarkedCellRenderer : public wxGridCellStringRenderer
{
public:
    enum Mark
    {
        SortUp,
        SortDown,
        Filter,
        Filtered
    };
    explicit MarkedCellRenderer(Mark mark) : m_mark(mark) {}

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        // The text is drawn first, so that the mark lies on top of it. In a cell whose right and
        // bottom are 99 and 17, the upward mark has its corners at (89,14), (96,14) and (93,7).
        wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        const int size = 7;
        const int right = rect.GetRight() - 3;
        const int bottom = rect.GetBottom() - 3;
        wxPoint points[3];
        if (m_mark == SortUp) {
            points[0] = {right - size, bottom};
            points[1] = {right, bottom};
            points[2] = {right - size / 2, bottom - size};
        } else {
            // Both filter marks share the downward shape of a descending sort; only the colour
            // tells them apart.
            points[0] = {right - size, bottom - size};
            points[1] = {right, bottom - size};
            points[2] = {right - size / 2, bottom};
        }
        const wxColour colour = m_mark == SortUp || m_mark == SortDown ? kSortMarkColour
                                : m_mark == Filtered                  ? kFilteredMarkColour
                                                                      : kFilterMarkColour;
        dc.SetPen(wxPen(colour));
        dc.SetBrush(wxBrush(colour));
        dc.DrawPolygon(3, points);
    }
    // Without this override a clone would be the plain string renderer and lose the mark.
    wxGridCellRenderer* Clone() const override { return new MarkedCellRenderer(m_mark); }

private:
    Mark m_mark;
};

} // namespace

// --- the in-place list grid -------------------------------------------------------------------------

CInPlaceGridCtrl::CInPlaceGridCtrl(wxWindow* parent, wxWindowID id) : wxGrid(parent, id)
{
    // The empty table is needed now, because RefreshPage later adds and deletes rows and columns
    // in it.
    CreateGrid(0, 0);
    // The toolkit's own cell editors stay off; cells are edited only through the list that
    // OpenList puts over them.
    EnableEditing(false);
    SetRowLabelSize(0);
    // A click on the current cell, or a double click, edits it.
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& event) {
        // The cursor has not moved yet at this point, so this tells a click on the cell that was
        // already current from a click that only moves there.
        const bool current = event.GetRow() == GetGridCursorRow() && event.GetCol() == GetGridCursorCol();
        event.Skip();
        if (current && m_bEditable)
            CallAfter([this, row = event.GetRow(), col = event.GetCol()] { OnEditCell(row, col, 0); });
    });
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent& event) {
        event.Skip();
        if (m_bEditable)
            CallAfter([this, row = event.GetRow(), col = event.GetCol()] { OnEditCell(row, col, 0); });
    });
    GetGridWindow()->Bind(EVT_INPLACE_END_EDIT, [this](CInPlaceEditEvent& event) {
        // A late end from a list that has since been replaced must not clear the pointer to the
        // new one.
        if (event.GetEventObject() == m_pList)
            m_pList = nullptr;
        OnEndEditCell(event.m_nRow, event.m_nColumn, event.m_strText, event.m_nItemData);
    });
}

void CInPlaceGridCtrl::OnEditCell(int nRow, int nCol, UINT)
{
    CStringArray texts;
    CDWordArray data;
    const char* choices[] = {"0<->1", "1->0", "0<-1"};
    // The item data is the position of the choice, 0 to 2, and comes back through OnEndEditCell.
    for (DWORD i = 0; i < 3; ++i) {
        texts.Add(choices[i]);
        data.Add(i);
    }
    OpenList(nRow, nCol, texts, data);
}

void CInPlaceGridCtrl::OpenList(int nRow, int nCol, const CStringArray& texts, const CDWordArray& itemData, bool force)
{
    // force opens the list even in a grid that is not editable, but it does not get round the
    // range and read-only checks.
    if ((!m_bEditable && !force) || nRow < 0 || nCol < 0 || nRow >= GetNumberRows() || nCol >= GetNumberCols() ||
        IsReadOnly(nRow, nCol))
        return;
    // Scrolling has to come first, since the position worked out below depends on where the grid
    // is scrolled to.
    MakeCellVisible(nRow, nCol);
    wxRect rect = CellToRect(nRow, nCol);
    if (rect.IsEmpty())
        return;
    // CellToRect counts from the grid's origin, while the list is a child of the cells' window and
    // needs the position as scrolled.
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    // Only one list is held at a time, so an open one is ended before its pointer is overwritten.
    if (m_pList)
        m_pList->EndEdit();
    m_pList = new CInPlaceList(GetGridWindow(), rect, nRow, nCol, texts, itemData,
                               CString(FromWx(GetCellValue(nRow, nCol))), 0, 0);
}

void CInPlaceGridCtrl::OnEndEditCell(int nRow, int nCol, const CString& text, long)
{
    // The grid may have been rebuilt smaller while the list was open, so the cell is checked again
    // before the text is written.
    if (nRow >= 0 && nCol >= 0 && nRow < GetNumberRows() && nCol < GetNumberCols())
        SetCellValue(nRow, nCol, ToWx(text));
}

CString CInPlaceGridCtrl::CellText(CCellData& cell)
{
    return strgrid::CellText(cell);
}

// --- the report grid ------------------------------------------------------------------------------------

CSTRReportGrid::CSTRReportGrid(wxWindow* parent, CSTRFormView* form, CSTRReportItems* report, int page)
    : CInPlaceGridCtrl(parent, wxID_ANY), m_pForm(form), m_pReport(report), m_nPage(page), m_tipTimer(this)
{
    // The labels are off because the column headers are an ordinary grid row, which can be clicked
    // and carry a sort mark.
    SetColLabelSize(0);
    DisableDragRowSize();
    SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    SetCellHighlightPenWidth(1);
    // Handlers bound later run first, so this one sees a click before the base class does and can
    // keep it from there by not skipping the event.
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CSTRReportGrid::onLeftClick, this);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CSTRReportGrid::onRightClick, this);
    Bind(wxEVT_KEY_DOWN, &CSTRReportGrid::onKey, this);
    GetGridWindow()->Bind(wxEVT_MOTION, &CSTRReportGrid::onMotion, this);
    GetGridWindow()->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        m_tipTimer.Stop();
        hideTip();
        event.Skip();
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { showTip(); }, m_tipTimer.GetId());
    // Which key ended the filter list, seen before the base class takes
    // the list's end: Esc leaves the filter as it was.
    GetGridWindow()->Bind(EVT_INPLACE_END_EDIT, [this](CInPlaceEditEvent& event) {
        const auto* list = dynamic_cast<const CInPlaceList*>(event.GetEventObject());
        m_nListEndKey = list ? list->GetLastKey() : 0;
        event.Skip();
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // The menu item is disabled for such a column as well; the check here keeps the rule for a
        // command that arrives any other way.
        if (strgrid::CanHideColumn(*m_pReport, m_nPage, m_nContextColumn))
            strgrid::SetColumnVisible(*m_pReport, m_nPage, m_nContextColumn, false);
        RefreshPage(false);
    }, kHideId);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        strgrid::ShowAllColumns(*m_pReport, m_nPage);
        RefreshPage(false);
    }, kUnhideAllId);
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        // The command id carries the page's column number: kUnhideFirstId + 4 shows column 4
        // again.
        strgrid::SetColumnVisible(*m_pReport, m_nPage, event.GetId() - kUnhideFirstId, true);
        RefreshPage(false);
    }, kUnhideFirstId, kUnhideFirstId + 999);
    const std::pair<int, int> formats[] = {
        {kAsciiId, strgrid::kFormatAscii}, {kBinaryId, strgrid::kFormatBinary},
        {kDecimalId, strgrid::kFormatDecimal}, {kHexId, strgrid::kFormatHex}};
    // Each command gets its own handler with its own copy of the format code; the column is read
    // from m_nContextColumn when the command runs.
    for (const auto& [commandId, format] : formats)
        Bind(wxEVT_MENU, [this, code = format](wxCommandEvent&) {
            strgrid::SetColumnFormat(*m_pReport, m_nPage, m_nContextColumn, code);
            RefreshPage(false);
        }, commandId);
}

CSTRReportGrid::~CSTRReportGrid()
{
    m_tipTimer.Stop();
}

int CSTRReportGrid::ColumnAt(int gridCol) const
{
    // With m_columns {0, 2, 3}, grid column 1 is page column 2, and grid column 3, the filler,
    // gives -1.
    return gridCol >= 0 && gridCol < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(gridCol)] : -1;
}

int CSTRReportGrid::DataRowAt(int gridRow) const
{
    // The header and filter rows come out negative here and so give -1, as does a row past the
    // end.
    const int at = gridRow - kFirstDataRow;
    return at >= 0 && at < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(at)] : -1;
}

int CSTRReportGrid::GridRowOf(int dataRow) const
{
    // The reverse of DataRowAt; a row that is filtered out is not in m_rows and gives -1.
    const auto found = std::find(m_rows.begin(), m_rows.end(), dataRow);
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin()) + kFirstDataRow;
}

int CSTRReportGrid::GridColOf(int column) const
{
    const auto found = std::find(m_columns.begin(), m_columns.end(), column);
    return found == m_columns.end() ? -1 : static_cast<int>(found - m_columns.begin());
}

void CSTRReportGrid::RefreshPage(bool regroup)
{
    CSTRReportDataItem* item = page();
    if (!item)
        return;
    // Grouping comes before the rows are read, so that m_rows already reflects it.
    if (regroup)
        strgrid::GroupEqualRows(*m_pReport, m_nPage);
    BeginBatch();
    ClearSelection();
    m_columns.clear();
    for (int c = 0; c < item->GetColsCount(); ++c)
        if (item->GetCloumnItem(c)->m_nVisible)
            m_columns.push_back(c);
    m_rows = strgrid::ShownRows(*item);
    m_nShownRows = item->GetShowRowsCount();
    // One column more than the visible ones: the last is a filler without data, for which ColumnAt
    // gives -1.
    const int cols = static_cast<int>(m_columns.size()) + 1;
    const int rows = static_cast<int>(m_rows.size()) + kFirstDataRow;
    // Everything is deleted and added anew, so that no colour or mark from the previous layout
    // stays on a cell that now shows something else.
    if (GetNumberCols() > 0)
        DeleteCols(0, GetNumberCols());
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    AppendCols(cols);
    AppendRows(rows);

    wxGridCellAttr* header = new wxGridCellAttr;
    header->SetTextColour(kHeaderColour);
    header->SetBackgroundColour(GetLabelBackgroundColour());
    // The grid takes over the attribute object here, so it must not be deleted; the same goes for
    // the renderers set below.
    SetRowAttr(kHeaderRow, header);
    wxGridCellAttr* filter = new wxGridCellAttr;
    filter->SetTextColour(kFilterColour);
    filter->SetBackgroundColour(GetLabelBackgroundColour());
    SetRowAttr(kFilterRow, filter);
    SetRowSize(kHeaderRow, kHeaderHeight);
    SetRowSize(kFilterRow, kRowHeight + 2);

    for (int g = 0; g < static_cast<int>(m_columns.size()); ++g) {
        CColumnData* column = item->GetCloumnItem(m_columns[static_cast<size_t>(g)]);
        SetCellValue(kHeaderRow, g, ToWx(column->m_strHeader));
        // A column that is hidden while it is the sort column simply gets no mark, since only
        // visible columns pass through this loop.
        if (item->m_nSortColumn == m_columns[static_cast<size_t>(g)])
            SetCellRenderer(kHeaderRow, g,
                            new MarkedCellRenderer(item->m_nSortDirection ? MarkedCellRenderer::SortUp
                                                                           : MarkedCellRenderer::SortDown));
        SetCellValue(kFilterRow, g, ToWx(strgrid::FilterText(*column)));
        if (column->m_nFilterable)
            SetCellRenderer(kFilterRow, g,
                            new MarkedCellRenderer(column->m_nFilterKind != strgrid::kFilterAll
                                                       ? MarkedCellRenderer::Filtered
                                                       : MarkedCellRenderer::Filter));
        for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
            CCellData* cell = column->GetCell(m_rows[static_cast<size_t>(r)]);
            const int gridRow = r + kFirstDataRow;
            SetCellValue(gridRow, g, ToWx(strgrid::CellText(*cell)));
            // The totals colour goes before the link colour, so a total that also has a link is
            // not shown as one.
            if (cell->GetCellType() == ctTotal)
                SetCellTextColour(gridRow, g, kTotalColour);
            else if (cell->GetCellHasLink())
                SetCellTextColour(gridRow, g, kLinkColour);
        }
    }
    for (int r = kFirstDataRow; r < rows; ++r)
        SetRowSize(r, kRowHeight + 2);
    // The false keeps these sizes from becoming minimum widths, so the user can still narrow a
    // column. In the loop below a column sized 30 ends at 50, as 44 is too small, and one sized 60
    // ends at 74.
    AutoSizeColumns(false);
    // Columns at least as wide as their header and filter texts need, with
    // room for the marks.
    for (int g = 0; g + 1 < cols; ++g)
        SetColSize(g, std::max(GetColSize(g) + 14, 50));
    // The filler takes what is left of the width.
    int used = 0;
    for (int g = 0; g + 1 < cols; ++g)
        used += GetColSize(g);
    // With 600 pixels of room and 450 used the filler gets 150; when the columns need more than
    // there is, it gets 0 instead of a negative width.
    SetColSize(cols - 1, std::max(0, GetGridWindow()->GetClientSize().x - used));
    EndBatch();
    ForceRefresh();
}

void CSTRReportGrid::onLeftClick(wxGridEvent& event)
{
    hideTip();
    const int row = event.GetRow();
    const int col = event.GetCol();
    if (ColumnAt(col) < 0)
        return;
    // These clicks are not skipped, so the cursor stays where it was and the base class does not
    // start a second edit from the same click.
    if (row == kHeaderRow || row == kFilterRow) {
        OnEditCell(row, col, 0);
        return;
    }
    event.Skip();
    pickRow(row);
}

void CSTRReportGrid::OnEditCell(int nRow, int nCol, UINT)
{
    const int column = ColumnAt(nCol);
    CSTRReportDataItem* item = page();
    if (column < 0 || !item)
        return;
    if (nRow == kHeaderRow) {
        // Sorting moves the rows and filtering may remove them, so the links of the row picked
        // before are switched off first.
        m_pForm->EnableLinkControls(FALSE);
        strgrid::SortPage(*m_pReport, m_nPage, column);
        RefreshPage(false);
    } else if (nRow == kFilterRow) {
        m_pForm->EnableLinkControls(FALSE);
        openFilterList(nCol);
    } else {
        pickRow(nRow);
    }
}

void CSTRReportGrid::openFilterList(int gridCol)
{
    CColumnData* column = page()->GetCloumnItem(ColumnAt(gridCol));
    if (!column || !column->m_nFilterable)
        return;
    if (column->m_nDisplayFormat != strgrid::kFormatAsFilled)
        strgrid::RebuildFilterValues(*column);
    CStringArray texts;
    CDWordArray data;
    texts.Add("All");
    data.Add(0);
    texts.Add("Custom");
    data.Add(1);
    // Values start at 2, after All and Custom: the third value has i = 2 and item data 4, which
    // applyFilterChoice turns back into index 2.
    for (INT_PTR i = 0; i < column->m_filterValues.GetSize(); ++i) {
        texts.Add(column->m_filterValues[i]);
        data.Add(static_cast<DWORD>(i + 2));
    }
    OpenList(kFilterRow, gridCol, texts, data, true);
}

void CSTRReportGrid::OnEndEditCell(int nRow, int nCol, const CString&, long itemData)
{
    // Unlike the base class this does not write the chosen text into the cell; the filter text is
    // drawn from the column's own state by RefreshPage.
    if (nRow != kFilterRow)
        return;
    // Translated now and not in the deferred call, because m_columns may have changed by the time
    // that runs.
    const int column = ColumnAt(nCol);
    if (column < 0 || itemData < 0 || m_nListEndKey == WXK_ESCAPE) {
        RefreshPage(false);
        return;
    }
    // The filter runs once the list is gone (the Custom dialog is modal).
    CallAfter([this, column, itemData] { applyFilterChoice(column, itemData); });
}

void CSTRReportGrid::applyFilterChoice(int column, long itemData)
{
    // The call was deferred, so the page and the column are looked up again instead of being
    // passed along.
    CColumnData* col = page() ? page()->GetCloumnItem(column) : nullptr;
    if (!col)
        return;
    // Custom is handled before the comparison below, so choosing it opens the dialog even when a
    // custom filter is already set.
    if (itemData == 1) {
        runCustomFilter(column);
        return;
    }
    const int kind = itemData == 0 ? strgrid::kFilterAll : strgrid::kFilterValue;
    // All keeps the index of the last chosen value and changes only the kind.
    const int index = itemData == 0 ? col->m_nFilterValueIndex : static_cast<int>(itemData - 2);
    // Choosing what is already set skips the filter run; the index matters only for a value
    // filter, since All ignores it.
    if (kind == col->m_nFilterKind && (kind == strgrid::kFilterAll || index == col->m_nFilterValueIndex)) {
        RefreshPage(false);
        return;
    }
    strgrid::ApplyColumnFilter(*m_pReport, m_nPage, column, kind, index);
    RefreshPage(false);
}

void CSTRReportGrid::runCustomFilter(int column)
{
    CColumnData* col = page()->GetCloumnItem(column);
    CSTRCustomFilterDlg dialog(this, col->m_filterValues, col->m_filterChecks);
    // Only OK applies the filter. It is applied even if the kind was custom before, since the
    // ticked values may differ.
    if (dialog.ShowModal() == wxID_OK)
        strgrid::ApplyColumnFilter(*m_pReport, m_nPage, column, strgrid::kFilterCustom, col->m_nFilterValueIndex);
    RefreshPage(false);
}

void CSTRReportGrid::pickRow(int gridRow)
{
    const int row = DataRowAt(gridRow);
    if (row < 0)
        return;
    // The form is given the page's row number, not the grid's. It refuses a row without a link
    // cell, and then no row stays selected.
    if (!m_pForm->SelectCell(m_nPage, row, 0)) {
        ClearSelection();
        return;
    }
    SelectRow(gridRow);
}

void CSTRReportGrid::onKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int row = GetGridCursorRow();
    int target = -1;
    // With m_nShownRows 5, Down on data row 5 goes to 6 and Down on 6 stays there. From above the
    // data it jumps to the first data row. Shift+Tab counts as modified and is passed on.
    if ((key == WXK_DOWN || key == WXK_TAB) && !event.HasAnyModifiers()) {
        // The keys stop on the row above the totals row.
        target = row < kFirstDataRow ? kFirstDataRow : (row <= m_nShownRows ? row + 1 : row);
    } else if (key == WXK_UP && !event.HasAnyModifiers()) {
        target = row >= kFirstDataRow + 1 ? row - 1 : row;
    } else {
        event.Skip();
        return;
    }
    // Catches Up pressed in the header or filter row, and Down on a page that has no rows to show.
    if (target < kFirstDataRow || target >= GetNumberRows())
        return;
    // The grid has no current column until one is set and then reports -1, which becomes column 0.
    SetGridCursor(target, std::max(0, GetGridCursorCol()));
    MakeCellVisible(target, std::max(0, GetGridCursorCol()));
    pickRow(target);
}

void CSTRReportGrid::onRightClick(wxGridEvent& event)
{
    hideTip();
    showContextMenu(event.GetRow(), event.GetCol(), event.GetPosition());
}

void CSTRReportGrid::showContextMenu(int, int gridCol, const wxPoint& at)
{
    CSTRReportDataItem* item = page();
    const int column = ColumnAt(gridCol);
    if (!item || column < 0)
        return;
    // Has to be set before the menu pops up, since the Hide and Format handlers read the column
    // from here.
    m_nContextColumn = column;
    CColumnData* col = item->GetCloumnItem(column);
    wxMenu menu;
    menu.Append(kHideId, "Hide");
    menu.Enable(kHideId, strgrid::CanHideColumn(*m_pReport, m_nPage, column));
    bool hidden = false;
    // The parent menu takes over this submenu only when it is appended, so it is deleted below
    // when no column is hidden.
    auto* unhide = new wxMenu;
    for (int c = 0; c < item->GetColsCount(); ++c)
        if (!item->GetCloumnItem(c)->m_nVisible) {
            unhide->Append(kUnhideFirstId + c, ToWx(item->GetCloumnItem(c)->m_strHeader));
            hidden = true;
        }
    unhide->AppendSeparator();
    unhide->Append(kUnhideAllId, "Unhide All");
    if (hidden)
        menu.AppendSubMenu(unhide, "Unhide");
    else
        delete unhide;
    if (col->m_allowedFormats.GetSize() > 0) {
        auto* formats = new wxMenu;
        const std::pair<int, int> items[] = {{kHexId, strgrid::kFormatHex},
                                             {kBinaryId, strgrid::kFormatBinary},
                                             {kAsciiId, strgrid::kFormatAscii},
                                             {kDecimalId, strgrid::kFormatDecimal}};
        const char* labels[] = {"Hex", "Binary", "Ascii", "Decimal"};
        for (int i = 0; i < 4; ++i) {
            formats->AppendRadioItem(items[i].first, labels[i]);
            bool allowed = false;
            for (INT_PTR f = 0; f < col->m_allowedFormats.GetSize(); ++f)
                allowed = allowed || col->m_allowedFormats[f] == items[i].second;
            // Formats the column does not allow stay in the menu but cannot be chosen.
            formats->Enable(items[i].first, allowed);
        }
        const int current = col->m_nDisplayFormat == strgrid::kFormatAsFilled ? 0 : col->m_nDisplayFormat;
        for (const auto& [commandId, code] : items)
            if (code == current)
                formats->Check(commandId, true);
        menu.AppendSubMenu(formats, "Format");
    }
    (void)at;
    // Popped up from the cells' window, whose commands reach the grid.
    GetGridWindow()->PopupMenu(&menu, GetGridWindow()->ScreenToClient(wxGetMousePosition()));
}

void CSTRReportGrid::onMotion(wxMouseEvent& event)
{
    event.Skip();
    // The mouse position is relative to the visible part, while YToRow and XToCol expect it with
    // the scrolling added.
    const wxPoint logical = CalcUnscrolledPosition(event.GetPosition());
    const int gridRow = YToRow(logical.y);
    const int gridCol = XToCol(logical.x);
    const int column = ColumnAt(gridCol);
    CSTRReportDataItem* item = page();
    wxString text;
    if (item && column >= 0) {
        CColumnData* col = item->GetCloumnItem(column);
        if (gridRow == kHeaderRow || gridRow == kFilterRow) {
            text = ToWx(col->m_strTip);
        } else if (const int row = DataRowAt(gridRow); row >= 0) {
            text = ToWx(col->GetCell(row)->GetCommentSring());
        }
    }
    // Any movement hides the tip and starts the delay again. An event with the same text at the
    // same point changes nothing, so a tip already showing stays up.
    if (text != m_tipText || event.GetPosition() != m_tipPoint) {
        hideTip();
        m_tipText = text;
        m_tipPoint = event.GetPosition();
        m_tipTimer.Stop();
        if (!text.empty())
            m_tipTimer.StartOnce(kTipDelayMs);
    }
}

void CSTRReportGrid::showTip()
{
    hideTip();
    // The tab may have been changed or the form hidden while the timer ran.
    if (m_tipText.empty() || !IsShownOnScreen())
        return;
    m_pTip = new wxPopupWindow(this, wxBORDER_SIMPLE);
    m_pTip->SetBackgroundColour(wxColour(255, 255, 225));
    auto* label = new wxStaticText(m_pTip, wxID_ANY, m_tipText);
    label->SetForegroundColour(*wxBLACK);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 0, wxALL, 3);
    m_pTip->SetSizerAndFit(sizer);
    // Set off from the pointer by 10 pixels to the right and 5 down, so that the tip does not open
    // directly under it.
    m_pTip->Position(GetGridWindow()->ClientToScreen(m_tipPoint + wxPoint(10, 5)), wxSize(0, 0));
    m_pTip->Show();
}

void CSTRReportGrid::hideTip()
{
    if (m_pTip) {
        m_pTip->Destroy();
        // Cleared so that a second call does nothing, as hideTip is called from many places
        // whether or not a tip is up.
        m_pTip = nullptr;
    }
}

wxPopupWindow* CSTRReportGrid::GetTipWindow() const
{
    return m_pTip;
}
