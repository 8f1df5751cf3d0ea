#include "app/shell/TreeListCtrl.h"

#include <algorithm>
#include <wx/imaglist.h>

wxString STreeListRow::GetColumnText(int column) const
{
    return column >= 0 && size_t(column) < columnTexts.size() ? columnTexts[size_t(column)] : wxString();
}

void STreeListRow::SetColumnText(int column, const wxString& text)
{
    if (column < 0)
        return;
    if (size_t(column) >= columnTexts.size())
        columnTexts.resize(size_t(column) + 1);
    columnTexts[size_t(column)] = text;
}

CTreeListCtrl::CTreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxListCtrl(parent, id, pos, size, wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES)
{
    // The rows are drawn by the list's main window, which gets the clicks.
    // (the window the list scrolls).
    GetTargetWindow()->Bind(wxEVT_LEFT_DOWN, &CTreeListCtrl::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &CTreeListCtrl::OnKeyDown, this);
}

CTreeListCtrl::~CTreeListCtrl() = default;

void CTreeListCtrl::SetRowImages(wxImageList* images)
{
    SetImageList(images, wxIMAGE_LIST_SMALL);
}

STreeListRow* CTreeListCtrl::AddRow(STreeListRow* parent, std::unique_ptr<STreeListRow> row)
{
    row->parent = parent;
    row->level = parent ? parent->level + 1 : 0;
    STreeListRow* added = row.get();
    (parent ? parent->children : m_roots).push_back(std::move(row));
    RefreshRows();
    return added;
}

void CTreeListCtrl::AppendShown(STreeListRow* row, std::vector<STreeListRow*>& shown) const
{
    shown.push_back(row);
    if (row->expanded)
        for (const auto& child : row->children)
            AppendShown(child.get(), shown);
}

void CTreeListCtrl::RefreshRows()
{
    const long selected = GetSelectedRow();
    const STreeListRow* selectedRow = GetRowData(selected);
    m_shown.clear();
    for (const auto& root : m_roots)
        AppendShown(root.get(), m_shown);
    Freeze();
    DeleteAllItems();
    for (size_t i = 0; i < m_shown.size(); ++i) {
        const STreeListRow& row = *m_shown[i];
        // The tree column: indented by the level, with the expand mark.
        wxString label(' ', size_t(row.level) * 4);
        label += row.children.empty() ? "   " : (row.expanded ? "-  " : "+  ");
        label += row.text;
        const long item = InsertItem(long(i), label, GetRowImage(row));
        for (int c = 1; c < GetColumnCount(); ++c)
            SetItem(item, c, row.GetColumnText(c - 1));
    }
    Thaw();
    const long again = GetRowIndex(selectedRow);
    if (again >= 0)
        SelectRow(again);
}

void CTreeListCtrl::SelectRow(long index)
{
    SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

STreeListRow* CTreeListCtrl::GetRowData(long index) const
{
    return index >= 0 && size_t(index) < m_shown.size() ? m_shown[size_t(index)] : nullptr;
}

long CTreeListCtrl::GetRowIndex(const STreeListRow* row) const
{
    for (size_t i = 0; i < m_shown.size(); ++i)
        if (m_shown[i] == row)
            return long(i);
    return -1;
}

void CTreeListCtrl::Expand(STreeListRow* row, bool expand)
{
    if (!row || row->children.empty() || row->expanded == expand)
        return;
    row->expanded = expand;
    RefreshRows();
}

void CTreeListCtrl::SetCurrentColumn(int column)
{
    m_nCurrentColumn = std::max(0, std::min(column, GetColumnCount() - 1));
}

std::unique_ptr<STreeListRow> CTreeListCtrl::CopyRowData(const STreeListRow& row) const
{
    auto copy = std::make_unique<STreeListRow>();
    copy->text = row.text;
    copy->columnTexts = row.columnTexts;
    copy->image = row.image;
    copy->columnValues = row.columnValues;
    copy->expanded = row.expanded;
    copy->level = row.level;
    return copy;
}

int CTreeListCtrl::GetRowImage(const STreeListRow& row) const
{
    return row.image;
}

void CTreeListCtrl::OnCellClick(long, int)
{
}

BOOL CTreeListCtrl::OnCellKey()
{
    return FALSE;
}

void CTreeListCtrl::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    int flags = 0;
    long column = -1;
    const long row = HitTest(event.GetPosition(), flags, &column);
    if (row < 0)
        return;
    if (column < 0) {
        // The list tells the row only: find the cell whose rectangle (in the
        // list's coordinates) holds the point.
        const wxPoint point = event.GetPosition() + GetTargetWindow()->GetPosition();
        for (int c = 0; c < GetColumnCount() && column < 0; ++c) {
            wxRect cell;
            if (GetSubItemRect(row, c, cell) && point.x >= cell.x && point.x < cell.x + cell.width)
                column = c;
        }
    }
    if (column >= 0)
        SetCurrentColumn(int(column));
    // A click on the tree column's mark opens or closes the row.
    STreeListRow* data = GetRowData(row);
    if (column == 0 && HasChildren(data)) {
        CallAfter([this, data] { Expand(data, !data->expanded); });
        return;
    }
    CallAfter([this, row, column] { OnCellClick(row, int(column)); });
}

void CTreeListCtrl::OnKeyDown(wxKeyEvent& event)
{
    STreeListRow* row = GetRowData(GetSelectedRow());
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        if (m_nCurrentColumn == 0 && IsExpanded(row))
            Expand(row, false);
        else
            SetCurrentColumn(m_nCurrentColumn - 1);
        return;
    case WXK_RIGHT:
        if (m_nCurrentColumn == 0 && HasChildren(row) && !IsExpanded(row))
            Expand(row, true);
        else
            SetCurrentColumn(m_nCurrentColumn + 1);
        return;
    case WXK_F2:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (OnCellKey())
            return;
        break;
    default:
        break;
    }
    event.Skip();
}
