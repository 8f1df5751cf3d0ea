// The header painters' arithmetic: captions broken into lines at the
// screen's width (which fixes the header line count), hidden captions
// taking no room, the run header's centring, and the one caption of the
// run header and the left column.
#include "payloadreport/PayLoadHeaderPainter.h"

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Characters 8 wide and 16 high; captions "Addr", "Endpoint", "Dir".
void AddHeaderPainterColumns(CPayLoadHeaderPainter& painter)
{
    painter.SetCharSize(8, 16);
    painter.AddColumn("Addr", 5);
    painter.AddColumn("Endpoint", 5);
    painter.AddColumn("Dir", 5);
}

std::vector<std::pair<int, int>> HeaderPlaces(const CPayLoadHeaderPainter& painter)
{
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < painter.GetColumnCount(); ++i)
        places.emplace_back(painter.GetColumn(i).x, painter.GetColumn(i).y);
    return places;
}

} // namespace

TEST(PayLoadHeaderPainters, CaptionsBreakAtTheScreensWidthAndHiddenOnesTakeNoRoom)
{
    // Each line starts at 16 + 10 + 10 = 36; the rooms are (4 + 5 + 5) x 8 =
    // 112, (8 + 10) x 8 = 144 and (3 + 10) x 8 = 104.
    struct Case
    {
        const char* what;
        int screen;
        std::vector<BYTE> shown;
        std::vector<std::pair<int, int>> places;
        int lines;
        int height;
    };
    const Case cases[] = {
        {"one line", 1280, {1, 1, 1}, {{36, 0}, {148, 0}, {292, 0}}, 1, 16},
        {"the third on a line of its own", 300, {1, 1, 1}, {{36, 0}, {148, 0}, {36, 16}}, 2, 32},
        {"every caption on a line of its own", 150, {1, 1, 1}, {{36, 0}, {36, 16}, {36, 32}}, 3, 48},
        {"the first never moves", 50, {1, 1, 1}, {{36, 0}, {36, 16}, {36, 32}}, 3, 48},
        {"a hidden one leaves no gap", 1280, {1, 0, 1}, {{36, 0}, {148, 0}, {148, 0}}, 1, 16},
        {"a hidden one does not break", 260, {1, 0, 1}, {{36, 0}, {148, 0}, {148, 0}}, 1, 16},
        {"all hidden", 1280, {0, 0, 0}, {{36, 0}, {36, 0}, {36, 0}}, 1, 16},
    };
    for (const Case& c : cases) {
        CPayLoadParamHeaderPainter painter;
        AddHeaderPainterColumns(painter);
        for (int i = 0; i < 3; ++i)
            painter.SetColumnShown(i, c.shown[static_cast<size_t>(i)]);
        painter.ArrangeColumns(900, c.screen);
        EXPECT_EQ(HeaderPlaces(painter), c.places) << c.what;
        EXPECT_EQ(painter.GetLineCount(), c.lines) << c.what;
        EXPECT_EQ(painter.GetTotalHeight(), c.height) << c.what;
        EXPECT_EQ(painter.GetContentWidth(), 900) << c.what;
    }

    // The content width does not move the breaks: only the screen does.
    CPayLoadParamHeaderPainter narrow;
    AddHeaderPainterColumns(narrow);
    narrow.ArrangeColumns(100, 1280);
    EXPECT_EQ(narrow.GetLineCount(), 1);
}

TEST(PayLoadHeaderPainters, TheRunHeaderCentresItsCaptionAndTakesOneCaptionOnly)
{
    platform::ScriptedMessageBoxes boxes;
    CPayLoadSubHeaderPainter sub;
    sub.SetCharSize(8, 16);
    EXPECT_TRUE(sub.AddColumn("Transfer", 8));
    // (8 + 8) x 8 = 128 of room: centred in 600 it starts at 300 - 64.
    sub.ArrangeColumns(600);
    EXPECT_EQ(HeaderPlaces(sub), (std::vector<std::pair<int, int>>{{236, 0}}));
    EXPECT_EQ(sub.GetLineCount(), 1);
    EXPECT_EQ(sub.GetTotalHeight(), 16);
    sub.ArrangeColumns(100);
    EXPECT_EQ(sub.GetColumn(0).x, 0) << "never left of the indent";
    // A strip 1200 wide with its caption centred in its first 700.
    sub.ArrangeColumnsCentredIn(1200, 700);
    EXPECT_EQ(HeaderPlaces(sub), (std::vector<std::pair<int, int>>{{286, 0}}));
    EXPECT_EQ(sub.GetContentWidth(), 1200);

    EXPECT_FALSE(sub.AddColumn("Transaction", 8));
    CPayLoadLeftColumnPainter left;
    EXPECT_TRUE(left.AddColumn("Trans. No", 10));
    EXPECT_FALSE(left.AddColumn("Other", 10));
    EXPECT_EQ(sub.GetColumnCount(), 1);
    EXPECT_EQ(left.GetColumnCount(), 1);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, "Sub header should not has more than one caption");
    EXPECT_EQ(boxes.Last().buttons(), MB_OK);
}
