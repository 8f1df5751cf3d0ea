#include "app/analysis/TACellTable.h"

#include <cstdio>

void CTACellTable::Init(int x, int y, int rows, int columns, const DWORD* rowHeights, const DWORD* columnWidths)
{
    m_nX = x;
    m_nY = y;
    m_nRows = rows > 0 ? rows : 0;
    m_nColumns = columns > 0 ? columns : 0;
    m_heights.assign(static_cast<size_t>(m_nRows), kDefaultRowHeight);
    m_widths.assign(static_cast<size_t>(m_nColumns), kDefaultColumnWidth);
    if (rowHeights)
        for (int r = 0; r < m_nRows; ++r)
            m_heights[static_cast<size_t>(r)] = rowHeights[r];
    if (columnWidths)
        for (int c = 0; c < m_nColumns; ++c)
            m_widths[static_cast<size_t>(c)] = static_cast<WORD>(columnWidths[c]);
}

void CTACellTable::SetColumnWidth(int column, int width)
{
    if (column >= 0 && column < m_nColumns)
        m_widths[static_cast<size_t>(column)] = static_cast<WORD>(width);
}

void CTACellTable::SetRowHeight(int row, int height)
{
    if (row >= 0 && row < m_nRows)
        m_heights[static_cast<size_t>(row)] = static_cast<DWORD>(height);
}

void CTACellTable::SetAllColumnWidths(int width)
{
    m_widths.assign(m_widths.size(), static_cast<WORD>(width));
}

void CTACellTable::SetAllRowHeights(int height)
{
    m_heights.assign(m_heights.size(), static_cast<DWORD>(height));
}

int CTACellTable::GetColumnWidth(int column) const
{
    return column >= 0 && column < m_nColumns ? m_widths[static_cast<size_t>(column)] : 0;
}

int CTACellTable::GetRowHeight(int row) const
{
    return row >= 0 && row < m_nRows ? static_cast<int>(m_heights[static_cast<size_t>(row)]) : 0;
}

void CTACellTable::GetTableRect(CRect& rect) const
{
    int width = 0;
    for (WORD w : m_widths)
        width += w;
    int height = 0;
    for (DWORD h : m_heights)
        height += static_cast<int>(h);
    rect = CRect(m_nX, m_nY, m_nX + width, m_nY + height);
}

void CTACellTable::GetCellRect(CRect& rect, int row, int column) const
{
    if (row >= m_nRows)
        row = m_nRows - 1;
    if (column >= m_nColumns)
        column = m_nColumns - 1;
    int left = m_nX;
    for (int c = 0; c < column; ++c)
        left += m_widths[static_cast<size_t>(c)];
    int top = m_nY;
    for (int r = 0; r < row; ++r)
        top += static_cast<int>(m_heights[static_cast<size_t>(r)]);
    rect = CRect(left, top, left + GetColumnWidth(column), top + GetRowHeight(row));
}

void CTACellTable::ColumnFromX(int& column, int x) const
{
    column = -1;
    if (x < 0)
        return;
    int right = m_nX;
    for (int c = 0; c < m_nColumns; ++c) {
        right += m_widths[static_cast<size_t>(c)];
        if (right > x) {
            column = c;
            return;
        }
    }
}

void CTACellTable::RowFromY(int& row, int y) const
{
    row = -1;
    if (y < 0)
        return;
    int bottom = m_nY;
    for (int r = 0; r < m_nRows; ++r) {
        bottom += static_cast<int>(m_heights[static_cast<size_t>(r)]);
        if (bottom > y) {
            row = r;
            return;
        }
    }
}

void CTACellTable::HitTest(int& row, int& column, int x, int y) const
{
    row = column = -1;
    CRect table;
    GetTableRect(table);
    if (x < table.left || x >= table.right || y < table.top || y >= table.bottom)
        return;
    int top = m_nY;
    for (int r = 0; r < m_nRows; ++r) {
        const int bottom = top + static_cast<int>(m_heights[static_cast<size_t>(r)]);
        if (y >= top && y < bottom) {
            int left = m_nX;
            for (int c = 0; c < m_nColumns; ++c) {
                const int right = left + m_widths[static_cast<size_t>(c)];
                if (x >= left && x < right) {
                    row = r;
                    column = c;
                    return;
                }
                left = right;
            }
        }
        top = bottom;
    }
}

void CTACellTable::DrawCellText(ITACellTextSurface& dc, const CString& text, int row, int column, UINT format,
                                bool useDrawText, int yOffset) const
{
    if (text.IsEmpty())
        return;
    CRect rect;
    GetCellRect(rect, row, column);
    rect.top += yOffset;
    rect.left += 2;
    rect.bottom -= 1;
    const SIZE extent = dc.GetTextExtent(text);
    const int y = rect.top + (rect.bottom - extent.cy - rect.top) / 2;
    if (useDrawText) {
        rect.top = y;
        dc.DrawText(text, rect, format | TA_DT_WORD_ELLIPSIS | TA_DT_END_ELLIPSIS);
    } else {
        dc.TextOut(rect.left, y, text);
    }
}

void CTACellTable::DrawCellNumber(ITACellTextSurface& dc, int value, int row, int column, UINT format) const
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    DrawCellText(dc, CString(text), row, column, format);
}
