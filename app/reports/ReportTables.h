// The table report: tables of text cells that the measuring projects build
// after a run, and their stored form (the ".rpt" file of a table report).
//
// A cell carries its own geometry in character units of the report font
// (columns and rows), its outline, fill and text colours, the format of its
// text and the text itself; nothing is computed from what a cell holds. A
// cell with width and height is a box with text, one of height 0 a
// horizontal line, one of width 0 (and some height) a vertical line.
//
// The producers build a report in this order: MarkFirstTable; for each
// table BeginTable, NewRow, AddCell (each optionally followed by
// SetLastCellText and FixLastCell), NewRow between rows, EndTable;
// MarkLastTable after the last header table; then the document's total.
// Building past a capacity (1000 tables, 100 rows or 100,000 cells in a
// table) is ignored, not reported.
//
// The view lays the tables out and scrolls them: LocateVisibleTables picks
// the rows that fit below the header tables, LayoutColumns the cells right
// of the horizontal scroll position (fixed cells stay), CReportTable::Layout
// gives each shown cell its rectangle in columns and rows.
#pragma once

#include "app/model/ViewerFont.h"
#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <array>
#include <memory>
#include <vector>

class CArchive;

// The text formats a cell's text is drawn with (the flags of the text
// drawing call reports are written with).
namespace drawtext {
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_NOPREFIX = 0x0800;
} // namespace drawtext

class CReportCell
{
public:
    static constexpr DWORD kVersion = 1;

    CReportCell() = default;
    // Copies every field but the version word.
    CReportCell(const CReportCell& other) { *this = other; }
    CReportCell& operator=(const CReportCell& other);

    BYTE m_bValid = 0;    // takes part in layout and drawing
    BYTE m_bFixed = 0;    // stays when the view scrolls sideways (row labels)
    RECT m_rect{0, 0, 0, 0};  // columns and rows, given by CReportTable::Layout
    int m_nWidth = 0;     // current width; the column layout may cut it
    int m_nHeight = 0;    // rows; 0 makes a horizontal line
    UINT m_nFormat = drawtext::DT_CENTER;
    int m_nNominalWidth = 0;  // the width given when the cell was added
    COLORREF m_outlineColour = 0;
    COLORREF m_fillColour = 0xE6FFFF;
    COLORREF m_textColour = 0;
    CString m_strText;
    DWORD m_dwVersion = kVersion;

    // The rows the cell counts for its row's height: its height when both
    // its height and current width are non-zero, else 1.
    int CountedHeight() const { return m_nHeight != 0 && m_nWidth != 0 ? m_nHeight : 1; }
    // The columns its nominal width counts for: 0 counts 1.
    int CountedWidth() const { return m_nNominalWidth == 0 ? 1 : m_nNominalWidth; }
};

class CReportTable
{
public:
    static constexpr int kMaxRows = 100;
    static constexpr DWORD kVersion = 1;
    // Columns past this one are not laid out further (a row of very many
    // wide cells stays within the drawing coordinates).
    static constexpr int kColumnLimit = 1 << 24;
    // The furthest a row's bottom is laid out, up or down.
    static constexpr int kRowLimit = 1 << 30;

    CReportTable() = default;
    // A finished table: the row cell counts of rows rows and their cells.
    CReportTable(int rows, const int* rowCellCounts, std::vector<CReportCell> cells);

    // Row count := rows (at most 100), cell count := rows x cellsPerRow;
    // the cells are replaced by that many default cells.
    void SetSize(int rows, int cellsPerRow);
    void SetCellValues(int i, int width, int height, COLORREF outline, COLORREF fill);
    void SetCellText(int i, const CString& text, UINT format, COLORREF textColour);
    void FixCell(int i);
    // Inserts a cell before the cell at position of row (at its end when
    // position is the row's cell count); only when the table has cells and
    // row and position lie inside. False when refused.
    bool InsertCell(int row, int position, int width, int height, const CString& text, UINT format,
                    COLORREF outline, COLORREF textColour, COLORREF fill);

    // The largest counted height of the row's cells; 0 for an empty row or
    // one outside the table.
    int GetRowHeight(int row) const;
    // The sum of the counted nominal widths of the row's cells.
    int GetRowWidth(int row) const;
    // The sum of the row heights.
    int GetHeight() const;

    // Gives the shown cells (valid or fixed) of the drawn rows their
    // rectangles, the first at column x and row y; a row starts below the
    // lowest cell of the row before, and a line cell (height 0) takes one
    // row more. False when the table has no row or no cell.
    bool Layout(int x, int y, int rowUnit);

    int GetRowCount() const { return m_nRowCount; }
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    int GetRowCellCount(int row) const { return row >= 0 && row < m_nRowCount ? m_rowCellCounts[row] : 0; }
    // The index of the row's first cell.
    int GetRowStart(int row) const;
    // A cell or the cells to change: the rows' heights are measured again
    // when next asked for (do not keep the reference across a measure).
    CReportCell& GetCell(int i)
    {
        m_bHeightsKnown = false;
        return m_cells[static_cast<size_t>(i)];
    }
    const CReportCell& GetCell(int i) const { return m_cells[static_cast<size_t>(i)]; }
    std::vector<CReportCell>& Cells()
    {
        m_bHeightsKnown = false;
        return m_cells;
    }
    const std::vector<CReportCell>& Cells() const { return m_cells; }

    // The rows drawn: [first row, end row).
    int m_nFirstRow = 0;
    int m_nEndRow = 0;

private:
    friend class CReportTableSet;

    // Where each row's cells start, kept with the counts (a redraw far down
    // a long report walks every row above it).
    void countRowStarts();
    // The rows' heights and their sum, measured once and kept until a cell
    // may change: a redraw far down a long report skips every row above it.
    void measureHeights() const;

    std::vector<CReportCell> m_cells;
    std::array<int, kMaxRows> m_rowCellCounts{};
    std::array<int, kMaxRows + 1> m_rowStarts{};
    int m_nRowCount = 0;
    DWORD m_dwVersion = kVersion;
    mutable std::array<int, kMaxRows> m_rowHeights{};
    mutable int m_nTotalHeight = 0;
    mutable bool m_bHeightsKnown = false;
};

// The page setup of a report. Only some of its words are used; the others
// are stored as they are.
struct CReportPageSetup
{
    DWORD m_wordB = 1;
    DWORD m_wordC = 1;
    LOGFONT m_font = DefaultReportFont();  // not stored
    COLORREF m_backgroundColour = 0xE6FFFF;
    COLORREF m_defaultTextColour = 4;
    int m_nExtentWidth = 798;   // the report's width in columns, at each redraw
    int m_nExtentHeight = 1128; // and its height in rows
    int m_nLeftColumn = 0;
    int m_nRightMargin = 5;
    int m_nTopRow = 0;
    DWORD m_reserved = 0;
    DWORD m_wordA = 1;

    // "Times New Roman", 14 high, weight 500.
    static LOGFONT DefaultReportFont();
};

// Why a stored table set was refused.
enum class EReportLoad
{
    Ok,
    NotAReport,      // another kind of file, or shorter than its header
    NewerVersion,    // a header version above the program's
    Damaged,         // the file ends early
    TooManyTables,   // more than 1000
    TooManyRows,     // a table of more than 100 rows
    BadCellCount,    // a negative row cell count
    TrailingData,    // more stored than the counts describe
    BadVersion,      // a version word other than 1
    BadRange,        // a range outside the tables
    BadCellSize,     // a cell wider or taller than a report shows, or negative
};

class CReportTableSet
{
public:
    static constexpr int kMaxTables = 1000;
    static constexpr int kMaxCellsPerRow = 1000;
    static constexpr int kMaxCells = CReportTable::kMaxRows * kMaxCellsPerRow;
    // The largest cell a stored report may hold, in columns and rows.
    static constexpr int kMaxCellWidth = 100000;
    static constexpr int kMaxCellHeight = 1000;
    static constexpr DWORD kVersion = 1;

    CReportTableSet() = default;
    CReportTableSet(const CReportTableSet&) = delete;
    CReportTableSet& operator=(const CReportTableSet&) = delete;

    // --- building ---
    // False, and the set full from then on, when 1000 tables exist. The
    // title is not used.
    BOOL BeginTable(const CString& title = CString());
    void NewRow();
    void AddCell(int width, int height, COLORREF outline, COLORREF fill);
    void SetLastCellText(const CString& text, UINT format, COLORREF textColour);
    void FixLastCell();
    void EndTable();
    void MarkFirstTable();
    void MarkLastTable();
    bool IsFull() const { return m_bFull != 0; }

    // --- reading ---
    int GetTableCount() const { return static_cast<int>(m_tables.size()); }
    CReportTable* GetTable(int i);
    const CReportTable* GetTable(int i) const;
    CReportPageSetup& GetPageSetup() { return m_pageSetup; }
    const CReportPageSetup& GetPageSetup() const { return m_pageSetup; }

    // The widest row (counted widths) and the sum of all row heights; rows
    // narrower than the widest get a filler cell in the background colour
    // at their end. Empty rows stay empty.
    void GetTotalSize(int& width, int& height);

    // --- layout ---
    // The tables and rows shown below the header tables from scroll row
    // on, in availableRows rows: first and last visible table, and each
    // one's drawn rows.
    void LocateVisibleTables(int scrollRow, int availableRows);
    // Which cells of the drawn rows of tables first to last are shown, and
    // how wide, from scroll column on.
    void LayoutColumns(int scrollColumn, int width, int firstTable, int lastTable, BOOL firstShow);

    bool HasHeaderRange() const { return m_nHeaderFirst >= 0 && m_nHeaderEnd >= 0; }
    bool HasBottomRange() const { return m_nBottomFirst >= 0 && m_nBottomEnd >= 0; }

    // --- file ---
    void Store(CArchive& ar) const;
    // Reads a stored set into this (empty) one; on a refusal the set is
    // left empty. Counts are checked before anything is allocated.
    EReportLoad Load(CArchive& ar);
    // Takes the tables, ranges and page setup of another set (a set read
    // from a file); the other is left empty.
    void TakeFrom(CReportTableSet& other);

    int m_nPageRows = 0;
    BYTE m_bFull = 0;
    int m_nFirstVisible = 0;
    int m_nLastVisible = 0;
    int m_nBottomFirst = -1;
    int m_nHeaderFirst = -1;
    int m_nBottomEnd = -1;
    int m_nHeaderEnd = -1;

private:
    CReportPageSetup m_pageSetup;
    DWORD m_dwVersion = kVersion;

    // The table under construction: its cells so far (never more than
    // kMaxCells), the rows opened and their cell counts.
    bool m_bBuilding = false;
    int m_nCellsInRow = 0;
    int m_nRowsOpened = 0;
    std::array<int, CReportTable::kMaxRows> m_buildRowCounts{};
    std::vector<CReportCell> m_buildCells;

    std::vector<std::unique_ptr<CReportTable>> m_tables;
};
