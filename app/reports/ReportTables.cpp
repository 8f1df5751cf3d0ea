/*
 * Holds report tables as flat cell lists, builds them, finds what a scroll position shows, and
 * stores and loads them. A table is made by BeginTable, NewRow, AddCell and EndTable, or read by
 * Load. For showing, LocateVisibleTables picks tables and row ranges, LayoutColumns then sets
 * widths and shown flags within those ranges, and Layout last turns sizes into rectangles. A row
 * finds its cells through running totals of the cell counts, so counts, totals and cells have to
 * change together. Nominal widths are kept apart from shown widths, which lets scrolling cut a
 * cell and restore it.
 */
#include "app/reports/ReportTables.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <climits>

// --- cell --------------------------------------------------------------------------------

CReportCell& CReportCell::operator=(const CReportCell& other)
{
    if (this == &other)
        return *this;
    // Copies field by field and leaves m_dwVersion out; a field added to the cell has to be added
    // here too, or an assigned cell keeps its old value.
    m_bValid = other.m_bValid;
    m_bFixed = other.m_bFixed;
    m_rect = other.m_rect;
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    m_nFormat = other.m_nFormat;
    m_nNominalWidth = other.m_nNominalWidth;
    m_outlineColour = other.m_outlineColour;
    m_fillColour = other.m_fillColour;
    m_textColour = other.m_textColour;
    m_strText = other.m_strText;
    return *this;
}

// --- table -------------------------------------------------------------------------------

CReportTable::CReportTable(int rows, const int* rowCellCounts, std::vector<CReportCell> cells)
    : m_cells(std::move(cells)), m_nRowCount(std::clamp(rows, 0, kMaxRows))
{
    // The caller's counts must add up to the number of cells, since rows find their cells by these
    // counts alone. Just the first m_nRowCount counts are read, so rows above kMaxRows are not
    // taken.
    for (int r = 0; r < m_nRowCount; ++r)
        m_rowCellCounts[static_cast<size_t>(r)] = rowCellCounts[r];
    m_nFirstRow = 0;
    m_nEndRow = m_nRowCount;
    countRowStarts();
}

void CReportTable::countRowStarts()
{
    // Counts 3, 2 and 4 give starts 0, 3, 5 and 9; the extra last entry is the end of the cells.
    // Measured heights are dropped because the rows may now hold other cells.
    m_bHeightsKnown = false;
    m_rowStarts[0] = 0;
    for (int r = 0; r < m_nRowCount; ++r)
        m_rowStarts[static_cast<size_t>(r) + 1] = m_rowStarts[static_cast<size_t>(r)] + m_rowCellCounts[static_cast<size_t>(r)];
}

void CReportTable::SetSize(int rows, int cellsPerRow)
{
    m_nRowCount = std::clamp(rows, 0, kMaxRows);
    const int perRow = std::max(cellsPerRow, 0);
    m_cells.assign(static_cast<size_t>(m_nRowCount) * static_cast<size_t>(perRow), CReportCell());
    m_rowCellCounts.fill(0);
    for (int r = 0; r < m_nRowCount; ++r)
        m_rowCellCounts[static_cast<size_t>(r)] = perRow;
    countRowStarts();
}

void CReportTable::SetCellValues(int i, int width, int height, COLORREF outline, COLORREF fill)
{
    if (i < 0 || i >= GetCellCount())
        return;
    CReportCell& cell = GetCell(i);
    cell.m_nWidth = width;
    // LayoutColumns may shorten m_nWidth and later restores it from the nominal width, so both
    // start equal.
    cell.m_nNominalWidth = width;
    cell.m_nHeight = height;
    cell.m_outlineColour = outline;
    cell.m_fillColour = fill;
    cell.m_bValid = 1;
    // Clears the fixed mark, so FixCell has to come after this call.
    cell.m_bFixed = 0;
}

void CReportTable::SetCellText(int i, const CString& text, UINT format, COLORREF textColour)
{
    if (i < 0 || i >= GetCellCount())
        return;
    CReportCell& cell = GetCell(i);
    cell.m_strText = text;
    cell.m_nFormat = format;
    cell.m_textColour = textColour;
}

void CReportTable::FixCell(int i)
{
    if (i >= 0 && i < GetCellCount())
        GetCell(i).m_bFixed = 1;
}

int CReportTable::GetRowStart(int row) const
{
    // Row m_nRowCount is allowed and gives the end of the last row; rows outside the range are
    // pulled to the nearest end.
    return m_rowStarts[static_cast<size_t>(std::clamp(row, 0, m_nRowCount))];
}

bool CReportTable::InsertCell(int row, int position, int width, int height, const CString& text, UINT format,
                              COLORREF outline, COLORREF textColour, COLORREF fill)
{
    // A row past the last one has no cell count to grow.
    if (m_cells.empty() || row < 0 || row >= m_nRowCount || position < 0 ||
        position > m_rowCellCounts[static_cast<size_t>(row)])
        return false;
    const int at = GetRowStart(row) + position;
    // Cells behind the insertion point move up by one, so indexes of and references to cells taken
    // earlier no longer hold.
    m_cells.insert(m_cells.begin() + at, CReportCell());
    SetCellValues(at, width, height, outline, fill);
    SetCellText(at, text, format, textColour);
    ++m_rowCellCounts[static_cast<size_t>(row)];
    // With counts 3, 2 and 4, a cell added to row 1 turns starts 0, 3, 5, 9 into 0, 3, 6, 10; the
    // loop runs through m_nRowCount to move the end entry as well.
    for (int r = row + 1; r <= m_nRowCount; ++r)
        ++m_rowStarts[static_cast<size_t>(r)];
    return true;
}

void CReportTable::measureHeights() const
{
    // Fills the cached row heights and their sum in one pass; a row is as high as its highest
    // counted cell, and one without cells is 0 high. GetRowHeight and GetHeight call this when
    // m_bHeightsKnown is unset.
    m_nTotalHeight = 0;
    for (int row = 0; row < m_nRowCount; ++row) {
        const int start = GetRowStart(row);
        const int end = start + m_rowCellCounts[static_cast<size_t>(row)];
        int height = 0;
        for (int i = start; i < end; ++i)
            height = std::max(height, GetCell(i).CountedHeight());
        m_rowHeights[static_cast<size_t>(row)] = height;
        m_nTotalHeight += height;
    }
    m_bHeightsKnown = true;
}

int CReportTable::GetRowHeight(int row) const
{
    if (row < 0 || row >= m_nRowCount)
        return 0;
    if (!m_bHeightsKnown)
        measureHeights();
    return m_rowHeights[static_cast<size_t>(row)];
}

int CReportTable::GetRowWidth(int row) const
{
    if (row < 0 || row >= m_nRowCount)
        return 0;
    const int start = GetRowStart(row);
    const int end = start + m_rowCellCounts[static_cast<size_t>(row)];
    long long width = 0;
    for (int i = start; i < end; ++i)
        width += GetCell(i).CountedWidth();
    return static_cast<int>(std::clamp<long long>(width, INT_MIN, INT_MAX));
}

int CReportTable::GetHeight() const
{
    if (!m_bHeightsKnown)
        measureHeights();
    return m_nTotalHeight;
}

bool CReportTable::Layout(int x, int y, int rowUnit)
{
    if (m_nRowCount == 0 || m_cells.empty())
        return false;
    // bottom is the lowest edge reached so far and becomes the top of the next row. From y = 5
    // with rowUnit 1, shown cells of heights 1 and 3 both have top 5, and the next row starts at
    // 8.
    int bottom = y;
    // Limits the range to real rows; rows above m_nFirstRow take no space, so the first shown row
    // lands at y.
    const int first = std::max(m_nFirstRow, 0);
    const int end = std::min(m_nEndRow, m_nRowCount);
    int i = GetRowStart(first);
    for (int row = first; row < end; ++row) {
        const int top = bottom;
        long long column = x;
        const int rowEnd = i + m_rowCellCounts[static_cast<size_t>(row)];
        for (; i < rowEnd; ++i) {
            // Only the rectangles change: the heights measured stay.
            CReportCell& cell = m_cells[static_cast<size_t>(i)];
            // A hidden cell advances no column, so the next shown cell closes up to the one
            // before.
            if (!cell.m_bValid && !cell.m_bFixed)
                continue;
            cell.m_rect.left = static_cast<LONG>(column);
            cell.m_rect.top = top;
            column = std::clamp<long long>(column + cell.m_nWidth, -kColumnLimit, kColumnLimit);
            cell.m_rect.right = static_cast<LONG>(column);
            // A stored height can be anything: the row's bottom is kept in
            // range as its column is, so no sum can overflow.
            const long long cellBottom =
                std::clamp<long long>(static_cast<long long>(top) + static_cast<long long>(cell.m_nHeight) * rowUnit,
                                      -kRowLimit, kRowLimit);
            cell.m_rect.bottom = static_cast<LONG>(cellBottom);
            bottom = std::max(bottom, static_cast<int>(cellBottom));
            // A cell of height 0 has a flat rectangle that the painter draws as dashes; the extra
            // row keeps what follows from landing on them.
            if (cell.m_nHeight == 0 && bottom < kRowLimit)
                bottom += 1;
        }
    }
    return true;
}

// --- page setup --------------------------------------------------------------------------

LOGFONT CReportPageSetup::DefaultReportFont()
{
    LOGFONT font;
    font.lfHeight = 14;
    font.lfWeight = 500;
    font.lfOutPrecision = 1;
    SetFaceName(font, "Times New Roman");
    return font;
}

// --- building ----------------------------------------------------------------------------

BOOL CReportTableSet::BeginTable(const CString&)
{
    if (m_bFull)
        return FALSE;
    if (GetTableCount() >= kMaxTables) {
        // Once the set is full, the building and marking calls do nothing, so a report over the
        // limit keeps the tables finished so far.
        m_bFull = 1;
        return FALSE;
    }
    // The table takes up to 100 rows and 100,000 cells; its cells are made
    // as they are added, not all at once.
    m_bBuilding = true;
    m_buildCells.clear();
    m_buildRowCounts.fill(0);
    m_nRowsOpened = 0;
    m_nCellsInRow = 0;
    return TRUE;
}

void CReportTableSet::NewRow()
{
    if (m_bFull || !m_bBuilding)
        return;
    // A table holds 100 rows: past them, cells join the last row.
    if (m_nRowsOpened >= CReportTable::kMaxRows)
        return;
    // A row's cell count is written when the next row opens or the table ends. With 2 cells,
    // NewRow and 3 cells, this line stores 2 and EndTable stores 3.
    if (m_nRowsOpened > 0)
        m_buildRowCounts[static_cast<size_t>(m_nRowsOpened - 1)] = m_nCellsInRow;
    m_nCellsInRow = 0;
    ++m_nRowsOpened;
}

void CReportTableSet::AddCell(int width, int height, COLORREF outline, COLORREF fill)
{
    // A cell goes into an open row of a table begun.
    if (m_bFull || !m_bBuilding || m_nRowsOpened == 0 || static_cast<int>(m_buildCells.size()) >= kMaxCells)
        return;
    CReportCell cell;
    cell.m_nWidth = width;
    cell.m_nNominalWidth = width;
    cell.m_nHeight = height;
    cell.m_outlineColour = outline;
    cell.m_fillColour = fill;
    cell.m_bValid = 1;
    cell.m_nFormat = drawtext::DT_CENTER | drawtext::DT_VCENTER | drawtext::DT_SINGLELINE;
    cell.m_textColour = m_pageSetup.m_defaultTextColour;
    m_buildCells.push_back(std::move(cell));
    ++m_nCellsInRow;
}

void CReportTableSet::SetLastCellText(const CString& text, UINT format, COLORREF textColour)
{
    if (m_bFull || !m_bBuilding || m_buildCells.empty())
        return;
    CReportCell& cell = m_buildCells.back();
    cell.m_strText = text;
    cell.m_nFormat = format;
    cell.m_textColour = textColour;
}

void CReportTableSet::FixLastCell()
{
    if (m_bFull || !m_bBuilding || m_buildCells.empty())
        return;
    // A fixed cell keeps its full width and stays shown while other columns scroll; LayoutColumns
    // reads this mark.
    m_buildCells.back().m_bFixed = 1;
}

void CReportTableSet::EndTable()
{
    if (m_bFull || !m_bBuilding)
        return;
    if (m_nRowsOpened > 0)
        m_buildRowCounts[static_cast<size_t>(m_nRowsOpened - 1)] = m_nCellsInRow;
    m_bBuilding = false;
    m_tables.push_back(std::make_unique<CReportTable>(m_nRowsOpened, m_buildRowCounts.data(), std::move(m_buildCells)));
    m_buildCells = {};
    m_nRowsOpened = 0;
    m_nCellsInRow = 0;
}

void CReportTableSet::MarkFirstTable()
{
    if (m_bFull)
        return;
    // Opens an empty range whose end is exclusive. With no tables yet, two tables added and then
    // MarkLastTable give 0 to 2, that is tables 0 and 1.
    m_nHeaderFirst = m_nHeaderEnd = GetTableCount();
}

void CReportTableSet::MarkLastTable()
{
    if (!m_bFull)
        m_nHeaderEnd = GetTableCount();
}

CReportTable* CReportTableSet::GetTable(int i)
{
    return i >= 0 && i < GetTableCount() ? m_tables[static_cast<size_t>(i)].get() : nullptr;
}

const CReportTable* CReportTableSet::GetTable(int i) const
{
    return i >= 0 && i < GetTableCount() ? m_tables[static_cast<size_t>(i)].get() : nullptr;
}

void CReportTableSet::GetTotalSize(int& width, int& height)
{
    // Two passes are needed, because the widest row is known once all tables are measured. The
    // second pass changes the tables: with rows 30 and 22 wide, the narrower one gains a filler
    // cell of 8 in the background colour, as high as its row. Rows of width 0 stay as they are.
    int widest = 0;
    int rows = 0;
    for (const auto& table : m_tables) {
        for (int r = 0; r < table->GetRowCount(); ++r) {
            rows += table->GetRowHeight(r);
            widest = std::max(widest, table->GetRowWidth(r));
        }
    }
    for (const auto& table : m_tables) {
        for (int r = 0; r < table->GetRowCount(); ++r) {
            const int w = table->GetRowWidth(r);
            if (w > 0 && w < widest)
                table->InsertCell(r, table->GetRowCellCount(r), widest - w, table->GetRowHeight(r), CString(), 0,
                                  m_pageSetup.m_backgroundColour, m_pageSetup.m_defaultTextColour,
                                  m_pageSetup.m_backgroundColour);
        }
    }
    width = widest;
    height = rows;
}

// --- layout ------------------------------------------------------------------------------

void CReportTableSet::LocateVisibleTables(int scrollRow, int availableRows)
{
    const int count = GetTableCount();
    if (count == 0) {
        // Nothing to show, whatever the file said was shown last.
        m_nFirstVisible = 0;
        m_nLastVisible = -1;
        return;
    }
    int start = 0;
    // Scrolling starts behind the header and bottom tables: with header tables 0 and 1 and bottom
    // table 2, at table 3.
    if (HasBottomRange())
        start = m_nBottomEnd;
    else if (HasHeaderRange())
        start = m_nHeaderEnd;
    m_nFirstVisible = start;
    m_nLastVisible = -1;

    // Skip the rows above the scroll position.
    int skipped = 0;
    int used = 0;
    int t = start;
    for (; t < count; ++t) {
        CReportTable& table = *m_tables[static_cast<size_t>(t)];
        // With tables of 5 and 10 rows of height 1 and scrollRow 7, the first table is passed
        // whole (5 < 7); then rows 0 and 1 of the second bring skipped to 7 and r to 2, so row 2
        // is the first one shown.
        if (skipped + table.GetHeight() < scrollRow) {
            // Every row lies above the position: passed whole.
            skipped += table.GetHeight();
            m_nFirstVisible = t + 1;
            continue;
        }
        int r = 0;
        while (r < table.GetRowCount() && skipped < scrollRow)
            skipped += table.GetRowHeight(r++);
        if (r < table.GetRowCount() && skipped >= scrollRow) {
            if (r > 0) {
                // Inside the table: its rows from r on, the first row's
                // height counted once more.
                m_nFirstVisible = m_nLastVisible = t;
                table.m_nFirstRow = r;
                table.m_nEndRow = r;
                // In the same example with 4 rows available, used starts at 1 and reaches 5 after
                // rows 2 to 5, so m_nEndRow becomes 6.
                used = table.GetRowHeight(r);
                for (int row = r; row < table.GetRowCount() && used <= availableRows; ++row) {
                    used += table.GetRowHeight(row);
                    table.m_nEndRow = row + 1;
                }
                ++t;
            }
            // With r at 0 the position falls on the table's first row, and the loop below shows
            // the table from its start.
            break;
        }
        // Every row of the table was skipped.
        m_nFirstVisible = t + 1;
    }
    // Whole tables from their first row while rows are left.
    for (; t < count && used <= availableRows; ++t) {
        CReportTable& table = *m_tables[static_cast<size_t>(t)];
        table.m_nFirstRow = 0;
        table.m_nEndRow = 0;
        // The test with <= admits a row after the space is exactly used up, so a row cut off at
        // the bottom still shows: 4 rows available give 5 rows of height 1.
        for (int row = 0; row < table.GetRowCount() && used <= availableRows; ++row) {
            used += table.GetRowHeight(row);
            table.m_nEndRow = row + 1;
        }
        m_nLastVisible = t;
    }
}

void CReportTableSet::LayoutColumns(int scrollColumn, int width, int firstTable, int lastTable, BOOL firstShow)
{
    const int from = std::max(firstTable, 0);
    const int to = std::min(lastTable, GetTableCount() - 1);
    for (int t = from; t <= to; ++t) {
        CReportTable& table = *m_tables[static_cast<size_t>(t)];
        // Works on the row ranges set by LocateVisibleTables, so that call comes first.
        const int firstRow = std::max(table.m_nFirstRow, 0);
        const int endRow = std::min(table.m_nEndRow, table.GetRowCount());
        int start = table.GetRowStart(firstRow);
        for (int row = firstRow; row < endRow; ++row) {
            const int end = start + table.GetRowCellCount(row);
            // Cells left of the scroll column.
            int used = 0;
            // Three unfixed cells of width 10 at scrollColumn 15: the first two are passed, used
            // is 20 and i is 2.
            int i = start;
            while (i < end && used < scrollColumn) {
                CReportCell& cell = table.GetCell(i);
                // Passed cells are hidden first; the fixed ones get their mark back in the next
                // loop and do not count as scrolled.
                cell.m_bValid = 0;
                if (!cell.m_bFixed) {
                    cell.m_nWidth = cell.m_nNominalWidth;
                    used += cell.m_nWidth;
                }
                ++i;
            }
            // Fixed cells stay whole.
            int shown = 0;
            // Fixed cells are counted before the others, so that the width they take is no longer
            // available to scrolled cells.
            for (int k = start; k < end; ++k) {
                CReportCell& cell = table.GetCell(k);
                if (cell.m_bFixed) {
                    cell.m_nWidth = cell.m_nNominalWidth;
                    cell.m_bValid = 1;
                    shown += cell.m_nWidth;
                }
            }
            // The last cell skipped shows what lies right of the scroll
            // column.
            if (i > start) {
                const bool cut = firstShow ? shown < scrollColumn - used : used >= scrollColumn;
                if (cut) {
                    CReportCell& cell = table.GetCell(i - 1);
                    // The part right of the scroll column remains: 20 passed columns less 15 leave
                    // a width of 5.
                    cell.m_nWidth = used - scrollColumn;
                    cell.m_bValid = 1;
                    shown += cell.m_nWidth;
                }
            }
            // The cells that fill the width.
            for (; i < end && shown <= width; ++i) {
                CReportCell& cell = table.GetCell(i);
                // Widths come from the nominal value again, as an earlier layout may have cut
                // them. The loop's test with <= lets the last cell run past the right edge, which
                // leaves no gap there.
                cell.m_nWidth = cell.m_nNominalWidth;
                cell.m_bValid = 1;
                shown += cell.m_nWidth;
            }
            for (; i < end; ++i) {
                CReportCell& cell = table.GetCell(i);
                cell.m_nWidth = cell.m_nNominalWidth;
                // A fixed cell this far right loses m_bValid too, but Layout and the painter
                // accept either flag and still show it.
                cell.m_bValid = 0;
            }
            start = end;
        }
    }
}

// --- file --------------------------------------------------------------------------------

namespace {

void storeWord(CArchive& ar, DWORD word)
{
    ar << static_cast<unsigned int>(word);
}

DWORD loadWord(CArchive& ar)
{
    unsigned int word = 0;
    ar >> word;
    return word;
}

int loadInt(CArchive& ar)
{
    int value = 0;
    ar >> value;
    return value;
}

// The smallest stored cell: eight words and the length of an empty text.
constexpr ULONGLONG kStoredCellMinimum = 8 * 4 + 1;

} // namespace

void CReportTableSet::Store(CArchive& ar) const
{
    // Load reads these values in the same order, so both have to change together. Shown widths,
    // valid flags and rectangles are not written because the layout calls work them out again; a
    // table still being built is not written either.
    storeWord(ar, m_dwVersion);
    const CReportPageSetup& p = m_pageSetup;
    storeWord(ar, p.m_wordA);
    storeWord(ar, p.m_wordB);
    ar << p.m_nExtentWidth << p.m_nExtentHeight << p.m_nTopRow << p.m_nLeftColumn << p.m_nRightMargin;
    storeWord(ar, p.m_reserved);
    storeWord(ar, p.m_backgroundColour);
    storeWord(ar, p.m_defaultTextColour);
    storeWord(ar, p.m_wordC);
    ar << m_nHeaderFirst << m_nHeaderEnd << m_nBottomFirst << m_nBottomEnd << m_nFirstVisible << m_nLastVisible;
    ar << GetTableCount();
    for (const auto& table : m_tables) {
        storeWord(ar, table->m_dwVersion);
        ar << table->m_nRowCount;
        for (int r = 0; r < table->m_nRowCount; ++r)
            ar << table->m_rowCellCounts[static_cast<size_t>(r)];
        for (const CReportCell& cell : table->m_cells) {
            // Eight values of 4 bytes and the text make a cell; kStoredCellMinimum rests on that
            // count.
            storeWord(ar, cell.m_dwVersion);
            storeWord(ar, cell.m_bFixed ? 1 : 0);
            storeWord(ar, cell.m_fillColour);
            storeWord(ar, cell.m_textColour);
            storeWord(ar, cell.m_outlineColour);
            ar << cell.m_nNominalWidth << cell.m_nHeight;
            storeWord(ar, cell.m_nFormat);
            ar << cell.m_strText;
        }
    }
}

EReportLoad CReportTableSet::Load(CArchive& ar)
{
    // The old tables go at once, and the page setup is overwritten as it is read, even if the load
    // is refused later. Loading into a separate set and calling TakeFrom keeps the present report
    // until the result is known.
    m_tables.clear();
    auto refuse = [this](EReportLoad why) {
        m_tables.clear();
        m_nHeaderFirst = m_nHeaderEnd = m_nBottomFirst = m_nBottomEnd = -1;
        m_nFirstVisible = m_nLastVisible = 0;
        return why;
    };
    try {
        if (loadWord(ar) != kVersion)
            return refuse(EReportLoad::BadVersion);
        CReportPageSetup& p = m_pageSetup;
        p.m_wordA = loadWord(ar);
        p.m_wordB = loadWord(ar);
        ar >> p.m_nExtentWidth >> p.m_nExtentHeight >> p.m_nTopRow >> p.m_nLeftColumn >> p.m_nRightMargin;
        p.m_reserved = loadWord(ar);
        p.m_backgroundColour = loadWord(ar);
        p.m_defaultTextColour = loadWord(ar);
        p.m_wordC = loadWord(ar);
        int ranges[6] = {};
        for (int& value : ranges)
            value = loadInt(ar);
        const int count = loadInt(ar);
        if (count < 0 || count > kMaxTables)
            return refuse(EReportLoad::TooManyTables);
        // A range is none (-1) or lies inside the tables.
        auto rangeOk = [count](int first, int end) {
            if (first < -1 || end < -1 || first > count || end > count)
                return false;
            // With 5 tables, 0 to 2 and 5 to 5 pass and 3 to 2 does not; a -1 at either end counts
            // as no range.
            return first < 0 || end < 0 || first <= end;
        };
        if (!rangeOk(ranges[0], ranges[1]) || !rangeOk(ranges[2], ranges[3]))
            return refuse(EReportLoad::BadRange);
        // Each table holds at least its version word and row count.
        ar.RequireRemaining(static_cast<ULONGLONG>(count), 8);
        // New tables collect here and reach m_tables after the last check, so a refused file
        // leaves no half-read tables.
        std::vector<std::unique_ptr<CReportTable>> tables;
        tables.reserve(static_cast<size_t>(count));
        for (int t = 0; t < count; ++t) {
            if (loadWord(ar) != CReportTable::kVersion)
                return refuse(EReportLoad::BadVersion);
            const int rows = loadInt(ar);
            if (rows < 0)
                return refuse(EReportLoad::BadCellCount);
            if (rows > CReportTable::kMaxRows)
                return refuse(EReportLoad::TooManyRows);
            std::array<int, CReportTable::kMaxRows> counts{};
            long long cells = 0;
            for (int r = 0; r < rows; ++r) {
                counts[static_cast<size_t>(r)] = loadInt(ar);
                if (counts[static_cast<size_t>(r)] < 0)
                    return refuse(EReportLoad::BadCellCount);
                cells += counts[static_cast<size_t>(r)];
            }
            // The cells must fit in what the file still holds.
            ar.RequireRemaining(static_cast<ULONGLONG>(cells), kStoredCellMinimum);
            std::vector<CReportCell> loaded(static_cast<size_t>(cells));
            for (CReportCell& cell : loaded) {
                if (loadWord(ar) != CReportCell::kVersion)
                    return refuse(EReportLoad::BadVersion);
                cell.m_bFixed = loadWord(ar) != 0 ? 1 : 0;
                cell.m_fillColour = loadWord(ar);
                cell.m_textColour = loadWord(ar);
                cell.m_outlineColour = loadWord(ar);
                ar >> cell.m_nNominalWidth >> cell.m_nHeight;
                cell.m_nFormat = loadWord(ar);
                if (cell.m_nNominalWidth < 0 || cell.m_nNominalWidth > kMaxCellWidth || cell.m_nHeight < 0 ||
                    cell.m_nHeight > kMaxCellHeight)
                    return refuse(EReportLoad::BadCellSize);
                ar >> cell.m_strText;
                // Not shown until the first column layout; its width is
                // the nominal one meanwhile, so that row heights and the
                // total count the cell's own height.
                cell.m_bValid = 0;
                cell.m_nWidth = cell.m_nNominalWidth;
            }
            tables.push_back(std::make_unique<CReportTable>(rows, counts.data(), std::move(loaded)));
        }
        m_nHeaderFirst = ranges[0];
        m_nHeaderEnd = ranges[1];
        m_nBottomFirst = ranges[2];
        m_nBottomEnd = ranges[3];
        m_nFirstVisible = ranges[4];
        m_nLastVisible = ranges[5];
        // Counts that describe less than the file holds do not describe
        // the file.
        if (const ULONGLONG rest = ar.GetRemaining(); rest != 0 && rest != CArchive::nUnknownRemaining)
            return refuse(EReportLoad::TrailingData);
        m_tables = std::move(tables);
    } catch (const CArchiveException&) {
        // Archive errors from the reads above end up here; other kinds of exception pass on to the
        // caller.
        return refuse(EReportLoad::Damaged);
    }
    return EReportLoad::Ok;
}

void CReportTableSet::TakeFrom(CReportTableSet& other)
{
    // The tables change owner without moving in memory, so pointers to them stay usable. other
    // must be a different set, as its table list is cleared next.
    m_tables = std::move(other.m_tables);
    other.m_tables.clear();
    m_pageSetup = other.m_pageSetup;
    m_nPageRows = other.m_nPageRows;
    m_bFull = other.m_bFull;
    m_nFirstVisible = other.m_nFirstVisible;
    m_nLastVisible = other.m_nLastVisible;
    m_nBottomFirst = other.m_nBottomFirst;
    m_nHeaderFirst = other.m_nHeaderFirst;
    m_nBottomEnd = other.m_nBottomEnd;
    m_nHeaderEnd = other.m_nHeaderEnd;
    m_bBuilding = false;
    m_buildCells.clear();
    m_nRowsOpened = 0;
    m_nCellsInRow = 0;
}
