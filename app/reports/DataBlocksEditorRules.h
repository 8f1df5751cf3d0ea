// What the data-blocks editor decides, without its window: the grid's
// columns, rows and cell texts for a block, the column widths, the address
// the generators start at, typing into a cell, deleting the selected cells,
// the cell-length choices of the two views and the export file's name.
//
// The grid has one fixed row (the headings) and one fixed column (the
// addresses); data column k (1 to C) holds cell k of a row, the last column
// ("Text") the row's bytes as characters. Row r (from 1) starts at byte
// (r - 1) x C x b, C cells per row of b bytes each.
#pragma once

#include "app/model/DataBlock.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace dbseditor {

enum EViewMode
{
    ViewBinary = 0,
    ViewHex = 1
};

// How the grid shows a block.
struct SGridShape
{
    int cellsPerRow = 16;  // C: 1, 2, 4, 8 or 16
    int cellLength = 1;    // b: bytes a cell, 1, 2, 4, 8 or 16 (16 only in the hex view)
    int viewMode = ViewHex;

    int BytesPerRow() const { return cellsPerRow * cellLength; }
    int ColumnCount() const { return cellsPerRow + 2; }
    int TextColumn() const { return cellsPerRow + 1; }
    bool IsDataCell(int row, int col) const { return row >= 1 && col >= 1 && col <= cellsPerRow; }
    // The byte a data cell starts at.
    DWORD CellByte(int row, int col) const
    {
        return static_cast<DWORD>(((row - 1) * cellsPerRow + col - 1) * cellLength);
    }
    // Characters a full cell shows: 8b in the binary view, 2b in the hex view.
    int CellWidth() const { return viewMode == ViewBinary ? 8 * cellLength : 2 * cellLength; }
};

// The headings of the columns: "Address", the byte ranges of the data
// columns ("0", "(2-3)", "Bytes(4-7)") and "Text".
std::vector<CString> ColumnHeadings(const SGridShape& shape);
// Grid rows with the heading row: 1 without a block or for an empty one,
// else (L - 1) / (8R) + 2 for L bits and R bytes a row.
int RowCount(const CDataBlock* block, const SGridShape& shape);

// One data row as shown: the address of its first byte, the texts of its
// data cells (empty past the block) and the row's bytes as characters.
struct SGridRow
{
    CString address;
    std::vector<CString> cells;
    std::string text;
};
// The data rows of a block (rows 1 on); none without a block.
std::vector<SGridRow> Rows(const CDataBlock* block, const SGridShape& shape);
// The text of a cell of bits (whole bytes): the bits themselves in the
// binary view, their hex form in the hex view ('X' four don't-care bits,
// '?' a nibble that mixes them).
CString CellText(const std::string& bits, int viewMode);
// Each whole byte of the bits as one character; '?' for a byte with a
// don't-care bit.
std::string TextOfBytes(const std::string& bits);

// Column widths in twips: a data column 1040 x b + 70 (binary view) or
// 260 x b + 70 (hex view); the "Text" column 130 x R + 70.
int DataColumnTwips(const SGridShape& shape);
int TextColumnTwips(const SGridShape& shape);
// Twips as screen pixels (1440 twips an inch, at the screen's dots per inch).
int TwipsToPixels(int twips, int dpi = 96);
// Pixels a heading keeps clear on each side of its text.
constexpr int kHeadingMarginPixels = 5;
// The data columns' width in pixels: that of DataColumnTwips, widened when
// the widest heading of the data columns (its text widestHeadingPixels
// wide) needs more, so that no heading is cut ("Bytes(12-15)" of 4-byte
// cells in the hex view).
int DataColumnPixels(const SGridShape& shape, int widestHeadingPixels, int dpi = 96);

// Where the generators put their bytes: the current cell's byte when it is
// a data cell holding text, else the block's length in whole bytes; a value
// of 1023 or more is lowered by one.
DWORD DefaultAddress(const CDataBlock* block, const SGridShape& shape, int row, int col, bool cellHasText);

// The cell lengths offered: 1, 2, 4, 8, and 16 in the hex view only; their
// labels ("1   Byte" ... "16 Byte") and those of the cells per row.
std::vector<int> CellLengths(int viewMode);
CString CellLengthLabel(int length);
CString CellsPerRowLabel(int cells);
inline constexpr int kCellsPerRowChoices[] = {1, 2, 4, 8, 16};
// The cell length kept when the view changes: 16 bytes become 8 in the
// binary view.
int CellLengthForView(int length, int viewMode);

// Typing into the grid's cells: the cell typed into last, the position in
// its text and whether the last cell of the grid is full.
class CGridTyping
{
public:
    struct SResult
    {
        bool changed = false;  // the cell's text (and the block) changed
        CString text;          // the cell's text after the key
        int row = 0;           // the grid's current cell after the key
        int col = 0;
    };
    // A key typed into cell (row, col) that shows cellText, the grid having
    // rowCount rows. Accepted: 'X'/'x' (as 'X'), '0'/'1' in the binary view,
    // hex digits (upper-cased) in the hex view. The character takes the
    // place of the one at the typing position of a full cell, or is
    // inserted; the cell's bits are then written over block from the cell's
    // byte (a hex digit's '?' keeps the block's bits). When the cell is full
    // the current cell moves right, to the next row after the last data
    // column, and stays at the last cell of the grid, after which keys are
    // ignored until another cell is typed into.
    SResult Key(int row, int col, char key, const CString& cellText, const SGridShape& shape, int rowCount,
                CDataBlock* block);

    int Position() const { return m_nPosition; }
    bool AtEnd() const { return m_bEnd; }

private:
    int m_nRow = -1;
    int m_nCol = -1;
    int m_nPosition = 0;
    bool m_bEnd = false;
};

// The bits a cell's text stands for: the text itself in the binary view;
// four bits a digit in the hex view ('X' four 'X'), a '?' digit taking the
// bits at its place in `current`.
std::string CellBits(const CString& text, int viewMode, const std::string& current);

// The grid's selection, in any order of its corners.
struct SSelection
{
    int row = 0;
    int col = 0;
    int rowSel = 0;
    int colSel = 0;
};
inline constexpr const char* kDeleteCellsQuestion = "Are you sure you want to delete the selected portion of Data Block?";
// Deletes the bytes of the selected data cells after `confirm` said yes
// (the "Text" column left out; a selection of it alone, or one that starts
// beyond the block, does nothing and asks nothing). True when bytes went.
bool DeleteSelectedCells(CDataBlock& block, const SGridShape& shape, SSelection selection,
                         const std::function<bool()>& confirm);

// The name an export writes to: a name without an extension gets ".htx"
// (hex view) or ".btx" (binary view).
CString ExportFileName(const CString& chosen, int viewMode);

} // namespace dbseditor
