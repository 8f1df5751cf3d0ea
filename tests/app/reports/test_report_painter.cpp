// Drawing a table report onto a recording surface whose font has cells of
// 8 x 16 pixels ("B") and 8 pixels a character: boxes, dash lines, vertical
// lines, the text formats, and the page of header, scrolled and bottom
// tables.
#include "ReportBuilding.h"
#include "app/reports/ReportPainter.h"
#include "app/reports/ReportViewRules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using reporttest::AddTable;
using namespace drawtext;

// Turns each drawing call into one line of text, in call order, so a test can compare a whole
// drawing at once. The text size is fixed, which makes the expected positions plain arithmetic.
class CRecordingSurface : public IReportSurface
{
public:
    SIZE TextExtent(const CString& text) override { return {static_cast<LONG>(8 * text.GetLength()), 16}; }
    void SetColours(COLORREF outline, COLORREF fill, COLORREF text) override
    {
        std::ostringstream s;
        // The hex setting holds for all three values, without a prefix or leading zeros: 0x0000FF
        // is recorded as "ff". The order is outline, fill, text.
        s << std::hex << "colours " << outline << " " << fill << " " << text;
        steps.push_back(s.str());
    }
    void DrawLine(int x0, int y0, int x1, int y1) override
    {
        steps.push_back("line " + std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(x1) + "," +
                        std::to_string(y1));
    }
    void DrawRectangle(const RECT& r) override
    {
        steps.push_back("box " + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
                        "," + std::to_string(r.bottom));
    }
    void DrawTextAt(const CString& text, int x, int y, const RECT* clip) override
    {
        // Only the presence of a clip rectangle is recorded, not its edges.
        steps.push_back("text \"" + text.str() + "\" " + std::to_string(x) + "," + std::to_string(y) +
                        (clip ? " clipped" : ""));
    }
    // The steps but the colours.
    std::vector<std::string> Shapes() const
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the step begins with "colours".
        for (const std::string& s : steps)
            if (s.rfind("colours", 0) != 0)
                out.push_back(s);
        return out;
    }
    std::vector<std::string> steps;
};

std::vector<std::string> Placed(const char* text, UINT format, RECT rect)
{
    CRecordingSurface surface;
    std::vector<std::string> out;
    for (const SPlacedText& line : PlaceCellText(text, format, rect, surface))
        out.push_back(line.text.str() + "@" + std::to_string(line.x) + "," + std::to_string(line.y));
    return out;
}

TEST(ReportPainter, TextIsPlacedByItsFormat)
{
    // Room for ten characters across and three lines down.
    const RECT r{0, 0, 80, 48};
    struct Case
    {
        const char* what;
        const char* text;
        UINT format;
        std::vector<std::string> placed;
    };
    // "Ab" is 16 x 16, so centred it stands at (80 - 16) / 2 = 32 and (48 - 16) / 2 = 16, and at
    // right and bottom at 64 and 32. When wrapping, "aaa bbb" takes 56 pixels; with " ccc" it
    // would take 88, more than the 80 there are.
    const Case cases[] = {
        {"the producers' format: centred on one line", "Ab", DT_CENTER | DT_VCENTER | DT_SINGLELINE, {"Ab@32,16"}},
        {"left and top", "Ab", DT_LEFT | DT_SINGLELINE, {"Ab@0,0"}},
        {"right and bottom", "Ab", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, {"Ab@64,32"}},
        {"lines one below the other; no middle without a single line", "one\r\ntwo\nlast", DT_CENTER | DT_VCENTER,
         {"one@28,0", "two@28,16", "last@24,32"}},
        {"words wrapped at the width", "aaa bbb ccc dd", DT_WORDBREAK, {"aaa bbb@0,0", "ccc dd@0,16"}},
        {"a single line takes its line ends as blanks", "a\nb", DT_SINGLELINE, {"a b@0,0"}},
        {"a prefix mark takes the next character", "&File && more", DT_SINGLELINE, {"File & more@0,0"}},
        {"no prefix", "&File", DT_SINGLELINE | DT_NOPREFIX, {"&File@0,0"}},
        {"nothing for an empty text", "", DT_SINGLELINE | DT_CENTER, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Placed(c.text, c.format, r), c.placed) << c.what;
}

// One row: a box of three columns, a line four columns wide, a vertical
// line two rows high; laid out at column 1, row 2.
TEST(ReportPainter, BoxesDashLinesAndVerticalLinesAreDrawnByTheirSize)
{
    CReportTableSet set;
    AddTable(set, {{{3, 1, "Ab"}, {4, 0}, {0, 2}}});
    CReportTable& t = *set.GetTable(0);
    t.GetCell(0).m_outlineColour = 0x0000FF;
    t.GetCell(0).m_textColour = 0x00FF00;
    // The cells take 3 + 4 + 0 columns, well within 100, so none is cut or hidden.
    set.LayoutColumns(0, 100, 0, 0, FALSE);
    ASSERT_TRUE(t.Layout(1, 2, 1));
    CRecordingSurface surface;
    CReportPainter painter;
    painter.DrawTable(surface, t);
    // The box spans columns 1 to 4 and rows 2 to 3, so 8,32 to 32,48, with its 16-pixel text
    // centred at 8 + (24 - 16) / 2 = 12. The line starts at column 4 and gets two dashes a column,
    // eight for four. The vertical line stands at column 1 + 3 + 4 = 8, pixel 64, from row 2 to
    // row 4.
    EXPECT_EQ(surface.steps, (std::vector<std::string>{
                                 "colours ff e6ffff ff00",
                                 "box 8,32 32,48",
                                 "text \"Ab\" 12,32 clipped",
                                 "colours 0 e6ffff 4",
                                 "text \"--------\" 32,32",
                                 "colours 0 e6ffff 4",
                                 "line 64,32 64,64",
                             }));
    // The vertical line starts at row 2 and is two rows high, so it ends at 4, below the box,
    // which ends at 3.
    EXPECT_EQ(painter.m_nCurrentRow, 4) << "the last cell's bottom";

    // A row not drawn, or a table without cells, draws nothing.
    t.m_nFirstRow = 1;
    // The table's only row is row 0, so a first row of 1 leaves the range of drawn rows empty.
    surface.steps.clear();
    painter.DrawTable(surface, t);
    EXPECT_TRUE(surface.steps.empty());
}

// A header table, three scrolled tables of which two are visible, and a
// bottom table at the foot of a page of 10 rows.
TEST(ReportPainter, APageHasTheHeaderTablesOnTopAndTheBottomTablesAtTheFoot)
{
    CReportTableSet set;
    set.MarkFirstTable();
    AddTable(set, {{{2, 1, "H"}}});
    set.MarkLastTable();
    AddTable(set, {{{2, 1, "a"}}});
    AddTable(set, {{{2, 1, "b"}}});
    AddTable(set, {{{2, 1, "c"}}});
    AddTable(set, {{{2, 1, "F"}}});
    // The marks set the header range only. The bottom range is written directly, with its end one
    // past the last table, so [4, 5) is table "F" alone.
    set.m_nBottomFirst = 4;
    set.m_nBottomEnd = 5;
    set.m_nPageRows = 10;
    for (int t = 0; t < 5; ++t)
        set.LayoutColumns(0, 100, t, t, FALSE);
    CRecordingSurface surface;
    CReportPainter painter;
    // The visible tables are given as first and last, both included: 2 and 3 are "b" and "c", and
    // "a" is scrolled away.
    painter.DrawPage(surface, set, 2, 3, 1, false);
    std::vector<std::string> texts;
    for (const std::string& s : surface.Shapes())
        if (s.rfind("text", 0) == 0)
            texts.push_back(s);
    // The one-row header puts "b" on row 1 and "c" on row 2, at 16 and 32 pixels. The bottom table
    // takes the last of ten rows, 9 * 16 = 144. One character in a box of two columns is centred
    // at (16 - 8) / 2 = 4.
    EXPECT_EQ(texts, (std::vector<std::string>{"text \"H\" 4,0 clipped", "text \"b\" 4,16 clipped",
                                               "text \"c\" 4,32 clipped", "text \"F\" 4,144 clipped"}));
    // One header row and two scrolled rows make 3; the bottom table's place at row 9 does not show
    // in it.
    EXPECT_EQ(painter.m_nCurrentRow, 3) << "the row after the scrolled tables";

    // Erasing draws everything in the background colour.
    surface.steps.clear();
    painter.DrawPage(surface, set, 2, 3, 1, true);
    for (const std::string& s : surface.steps) {
        // The shapes are recorded among the steps as well; only the colour steps are compared
        // here.
        if (s.rfind("colours", 0) == 0) {
            EXPECT_EQ(s, "colours e6ffff e6ffff e6ffff");
        }
    }

    // Past the tables, nothing.
    surface.steps.clear();
    // The set ends at table 4. With a visible range past it, even the header and bottom tables are
    // left undrawn.
    painter.DrawPage(surface, set, 6, 7, 1, false);
    EXPECT_TRUE(surface.steps.empty());
}

} // namespace
