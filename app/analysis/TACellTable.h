// CTACellTable: the cell grid under the timing diagram. A rectangle of
// cells placed at an origin in device units, one width per column and one
// height per row; it says where a cell lies, which cell holds a point, how
// large the whole grid is, and writes texts into cells.
//
// The timing view keeps two: one sized for the whole document (how many
// rows and columns there are, the scroll ranges) and one rebuilt at every
// paint for the visible part only, through which cells are drawn and mouse
// positions resolved.
#pragma once

#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <vector>

// What a cell's text is written with: a device context seen only through
// the three calls the table makes.
class ITACellTextSurface
{
public:
    virtual ~ITACellTextSurface() = default;
    // Width and height of the whole text in the surface's current font.
    virtual SIZE GetTextExtent(const CString& text) = 0;
    // The text with its top-left corner at (x, y), not clipped.
    virtual void TextOut(int x, int y, const CString& text) = 0;
    // The text laid out in the rectangle by the format (DT_ flags), cut
    // with an ellipsis when too wide.
    virtual void DrawText(const CString& text, const CRect& rect, UINT format) = 0;
};

// Layout flags of DrawCellText's draw-text mode.
enum : UINT
{
    TA_DT_LEFT = 0x0000,
    TA_DT_VCENTER = 0x0004,
    TA_DT_SINGLELINE = 0x0020,
    TA_DT_NOCLIP = 0x0100,
    TA_DT_END_ELLIPSIS = 0x8000,
    TA_DT_WORD_ELLIPSIS = 0x40000,
};

class CTACellTable
{
public:
    static constexpr int kDefaultRowHeight = 30;
    static constexpr int kDefaultColumnWidth = 100;

    // Sets the origin and the counts and replaces the sizes: the heights
    // from rowHeights (rows values) or 30 each, the widths from
    // columnWidths (columns values, kept in 16 bits) or 100 each.
    void Init(int x, int y, int rows, int columns, const DWORD* rowHeights = nullptr,
              const DWORD* columnWidths = nullptr);

    void SetColumnWidth(int column, int width);
    void SetRowHeight(int row, int height);
    void SetAllColumnWidths(int width);
    void SetAllRowHeights(int height);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nColumns; }
    int GetColumnWidth(int column) const;
    int GetRowHeight(int row) const;
    int GetOriginX() const { return m_nX; }
    int GetOriginY() const { return m_nY; }

    // The origin to the sums of all widths and heights.
    void GetTableRect(CRect& rect) const;
    // The cell's rectangle; a row or column at or past its count is taken
    // as the last one.
    void GetCellRect(CRect& rect, int row, int column) const;
    // The first column whose right edge lies beyond x; -1 when x is
    // negative or past the last column.
    void ColumnFromX(int& column, int x) const;
    void RowFromY(int& row, int y) const;
    // The cell holding the point; -1, -1 outside the table (a rectangle
    // holds its left and top edges, not its right and bottom ones).
    void HitTest(int& row, int& column, int x, int y) const;

    // Writes a text into a cell: an empty text draws nothing. The cell's
    // top moves down by yOffset, its left right by 2, its bottom up by 1;
    // the text is centred vertically. In draw-text mode it is laid out by
    // the format with ellipses; otherwise written at the cell's left edge
    // and may run into the cells to its right.
    void DrawCellText(ITACellTextSurface& dc, const CString& text, int row, int column, UINT format,
                      bool useDrawText = false, int yOffset = 0) const;
    // The value in decimal, written as DrawCellText does without draw-text
    // mode or offset.
    void DrawCellNumber(ITACellTextSurface& dc, int value, int row, int column, UINT format) const;

private:
    int m_nX = 0;
    int m_nY = 0;
    std::vector<WORD> m_widths;
    std::vector<DWORD> m_heights;
    int m_nRows = 0;
    int m_nColumns = 0;
};
