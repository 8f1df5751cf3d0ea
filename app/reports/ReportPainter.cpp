/*
 * Turns report tables into text, lines and rectangles on a drawing surface. DrawPage places header
 * tables, scrolled tables and bottom tables in that order, running Layout and then drawTable for a
 * table. m_nCurrentRow carries the position between them: it gives a table its top row, and
 * drawTable moves it to the bottom of what was drawn. Cell rectangles are in character units and
 * become pixels through the size of "B" at the moment of drawing, so Layout has to run first.
 * PlaceCellText works out where text goes without drawing it.
 */
#include "app/reports/ReportPainter.h"

#include <algorithm>

using namespace drawtext;

namespace {

// The text without its prefix marks.
std::string withoutPrefixes(const std::string& text)
{
    // The character after a mark is copied unread, so "A&B && C&" becomes "AB & C": the doubled
    // mark leaves one, and the last, with nothing after it, is dropped.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

// The lines of a text, split at CR LF, LF or CR.
std::vector<std::string> splitLines(const std::string& text)
{
    // Starting with one line means an empty text still yields one empty line; "a", CR LF, CR, "b"
    // yields "a", an empty line and "b".
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

int textWidth(IReportSurface& surface, const std::string& text)
{
    return surface.TextExtent(CString(text)).cx;
}

// A line broken at blanks into pieces no wider than width (a word wider
// than width stands alone).
std::vector<std::string> wrapLine(IReportSurface& surface, const std::string& line, int width)
{
    std::vector<std::string> out;
    std::string current;
    size_t i = 0;
    while (i < line.size()) {
        size_t end = line.find(' ', i);
        if (end == std::string::npos)
            end = line.size();
        const std::string word = line.substr(i, end - i);
        const std::string tried = current.empty() ? word : current + " " + word;
        // The first word is taken whatever its width, or an overwide word would push out an empty
        // piece. At 10 pixels a character and width 50, "ab cd efg" gives "ab cd" (50 fits) and
        // "efg".
        if (!current.empty() && textWidth(surface, tried) > width) {
            out.push_back(current);
            current = word;
        } else {
            current = tried;
        }
        i = end + 1;
    }
    out.push_back(current);
    return out;
}

// A line cell's dash pairs beyond these lie past any screen.
constexpr int kMostDashes = 4096;

// Columns or rows in pixels, kept within what drawing coordinates hold.
LONG pixels(long long units, int unitPixels)
{
    // The product is formed in 64 bits before it is clamped, so a large column count cannot
    // overflow LONG.
    return static_cast<LONG>(std::clamp<long long>(units * unitPixels, -(1LL << 30), 1LL << 30));
}

int alignedX(UINT format, const RECT& rect, int width)
{
    // In a rectangle from 10 to 110 a text 40 wide starts at 40 when centred and at 70 when set
    // right; a much wider text starts left of the rectangle.
    if (format & DT_CENTER)
        return rect.left + (rect.right - rect.left - width) / 2;
    if (format & DT_RIGHT)
        return rect.right - width;
    return rect.left;
}

} // namespace

std::vector<SPlacedText> PlaceCellText(const CString& given, UINT format, const RECT& rect, IReportSurface& surface)
{
    std::vector<SPlacedText> placed;
    std::string text = given.str();
    // Marks go before measuring, or they would widen the text and shift its alignment.
    if (!(format & DT_NOPREFIX))
        text = withoutPrefixes(text);
    if (format & DT_SINGLELINE) {
        std::replace(text.begin(), text.end(), '\r', ' ');
        std::replace(text.begin(), text.end(), '\n', ' ');
        const SIZE size = surface.TextExtent(CString(text.empty() ? std::string("B") : text));
        const int width = text.empty() ? 0 : static_cast<int>(size.cx);
        int y = rect.top;
        if (format & DT_VCENTER)
            y = rect.top + (rect.bottom - rect.top - size.cy) / 2;
        else if (format & DT_BOTTOM)
            y = rect.bottom - size.cy;
        if (!text.empty())
            placed.push_back({CString(text), alignedX(format, rect, width), y});
        return placed;
    }
    const int lineHeight = surface.TextExtent(CString("B")).cy;
    int y = rect.top;
    for (const std::string& line : splitLines(text)) {
        const std::vector<std::string> pieces =
            (format & DT_WORDBREAK) ? wrapLine(surface, line, rect.right - rect.left) : std::vector<std::string>{line};
        for (const std::string& piece : pieces) {
            if (!piece.empty())
                placed.push_back({CString(piece), alignedX(format, rect, textWidth(surface, piece)), y});
            // An empty piece places nothing but still takes a line's height, which keeps blank
            // lines.
            y += lineHeight;
        }
    }
    return placed;
}

void CReportPainter::DrawPage(IReportSurface& surface, CReportTableSet& set, int first, int last, int rowUnit,
                              bool erase)
{
    const int count = set.GetTableCount();
    if (count == 0 || first > count || last > count)
        return;
    const CReportPageSetup& setup = set.GetPageSetup();
    const COLORREF background = setup.m_backgroundColour;
    const COLORREF* eraseColour = erase ? &background : nullptr;
    // Layout reads m_nCurrentRow and drawTable then moves it on, so the next call starts below
    // this table.
    auto layOutAndDraw = [&](int t) {
        CReportTable* table = set.GetTable(t);
        if (!table)
            return;
        m_nCurrentColumn = setup.m_nLeftColumn;
        table->Layout(setup.m_nLeftColumn, m_nCurrentRow, rowUnit);
        drawTable(surface, *table, eraseColour);
    };
    m_nCurrentRow = setup.m_nTopRow;
    if (set.HasHeaderRange())
        for (int t = set.m_nHeaderFirst; t < set.m_nHeaderEnd; ++t)
            layOutAndDraw(t);
    // A first equal to the table count passes the test above and draws no scrolled table here,
    // while header and bottom tables still appear.
    for (int t = std::max(first, 0); t <= std::min(last, count - 1); ++t)
        layOutAndDraw(t);
    // The bottom tables borrow m_nCurrentRow: with 40 page rows and 3 rows of bottom tables they
    // start at 37, and afterwards the row left by the tables above is put back.
    const int remembered = m_nCurrentRow;
    if (set.HasBottomRange()) {
        int height = 0;
        for (int t = set.m_nBottomFirst; t < set.m_nBottomEnd; ++t)
            if (const CReportTable* table = set.GetTable(t))
                height += table->GetHeight();
        m_nCurrentRow = set.m_nPageRows - height;
        for (int t = set.m_nBottomFirst; t < set.m_nBottomEnd; ++t)
            layOutAndDraw(t);
    }
    m_nCurrentRow = remembered;
}

void CReportPainter::DrawTable(IReportSurface& surface, const CReportTable& table)
{
    drawTable(surface, table, nullptr);
}

void CReportPainter::drawTable(IReportSurface& surface, const CReportTable& table, const COLORREF* eraseColour)
{
    // A table without cells or rows to draw leaves m_nCurrentRow alone, so it takes no space.
    if (table.GetCellCount() == 0 || table.m_nFirstRow >= table.m_nEndRow)
        return;
    const int firstRow = std::max(table.m_nFirstRow, 0);
    const int endRow = std::min(table.m_nEndRow, table.GetRowCount());
    // The character size of the surface's font; it stays for the table.
    const SIZE b = surface.TextExtent(CString("B"));
    const int cw = b.cx;
    const int ch = b.cy;
    bool drawn = false;
    int lastBottom = 0;
    int i = table.GetRowStart(firstRow);
    for (int row = firstRow; row < endRow; ++row) {
        const int end = i + table.GetRowCellCount(row);
        for (; i < end; ++i) {
            const CReportCell& cell = table.GetCell(i);
            // Layout skips the same cells, so their rectangles hold no current position.
            if (!cell.m_bValid && !cell.m_bFixed)
                continue;
            const RECT r{pixels(cell.m_rect.left, cw), pixels(cell.m_rect.top, ch), pixels(cell.m_rect.right, cw),
                         pixels(cell.m_rect.bottom, ch)};
            if (eraseColour)
                surface.SetColours(*eraseColour, *eraseColour, *eraseColour);
            else
                surface.SetColours(cell.m_outlineColour, cell.m_fillColour, cell.m_textColour);
            if (r.top == r.bottom && r.left != r.right) {
                // A horizontal line: a dash pair per column.
                std::string dashes;
                for (int k = 0; k < std::min(cell.m_nWidth, kMostDashes); ++k)
                    dashes += "--";
                surface.DrawTextAt(CString(dashes), r.left, r.top, nullptr);
            } else if (r.left == r.right && r.top != r.bottom) {
                surface.DrawLine(r.left, r.top, r.left, pixels(cell.m_rect.top + cell.m_nHeight, ch));
            } else {
                if (r.top == r.bottom)
                    surface.DrawLine(r.left, r.top, r.right, r.top);
                if (r.bottom - r.top >= 2)
                    surface.DrawRectangle(r);
                const bool clip = !(cell.m_nFormat & DT_NOCLIP);
                for (const SPlacedText& line : PlaceCellText(cell.m_strText, cell.m_nFormat, r, surface))
                    surface.DrawTextAt(line.text, line.x, line.y, clip ? &r : nullptr);
            }
            drawn = true;
            lastBottom = r.bottom;
        }
    }
    // Turns the last drawn cell's pixel bottom back into rows: 96 pixels at a height of 16 give
    // row 6. The test of ch avoids a division by zero when the surface measures no height.
    m_nCurrentRow = drawn && ch != 0 ? lastBottom / ch : 0;
}
