// The print set-up's range: all samples, cursors, numbers or the selection,
// and the messages that stop a print before it starts.
#include "app/viewer/PrintSetupDlg.h"

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

using namespace viewer;

namespace {

CTracePosition item(int index, int mask = 15)
{
    CTracePosition pos;
    pos.Reset();
    pos.Set(0, index, static_cast<DWORD>(mask));
    return pos;
}

CTracePosition none()
{
    CTracePosition pos;
    pos.Reset();
    pos.SetLevelMask(15);
    return pos;
}

class CScriptedSource : public IPrintRangeSource
{
public:
    int GetVisibleLevels() override { return visible; }
    CTracePosition FirstItem(int mask) override { return itemCount ? item(0, mask) : none(); }
    CTracePosition LastItem(int mask) override { return itemCount ? item(itemCount - 1, mask) : none(); }
    CTracePosition GetCursor(int which) override { return cursors[which]; }
    int GetAppLevelMask() override { return appMask; }
    CTracePosition PositionFromNumber(int kind, int number, int mask) override
    {
        asked.push_back({kind, number, mask});
        return number >= 0 && number < itemCount ? item(number, mask) : none();
    }
    bool IsFilterActive() override { return filterActive; }
    CTracePosition ToFilteredView(const CTracePosition& pos) override
    {
        CTracePosition out = pos;
        out.SetPage(7);
        return out;
    }
    void ExpandPathTo(const CTracePosition& pos) override { expanded.push_back(pos.GetIndex()); }

    int visible = 7;
    int appMask = 15;
    int itemCount = 40;
    CTracePosition cursors[3] = {none(), item(3), none()};
    bool filterActive = false;
    std::vector<std::array<int, 3>> asked;
    std::vector<int> expanded;
};

SPrintRangeChoice choose(int kind)
{
    SPrintRangeChoice c;
    c.kind = kind;
    return c;
}

} // namespace

TEST(PrintRange, AllSamplesRunFromTheFirstToTheLastItemOfTheShownLevel)
{
    CScriptedSource source;
    platform::ScriptedMessageBoxes boxes;
    auto range = ResolvePrintRange(choose(SPrintRangeChoice::AllSamples), source);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start.GetIndex(), 0);
    EXPECT_EQ(range->end.GetIndex(), 39);
    EXPECT_EQ(range->start.GetLevelMask(), 7u);
    EXPECT_FALSE(range->selection);
    // In the filtered view, positions of that view.
    source.filterActive = true;
    range = ResolvePrintRange(choose(SPrintRangeChoice::AllSamples), source);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start.GetPage(), 7);
    EXPECT_EQ(range->end.GetPage(), 7);
    // An empty trace.
    source.itemCount = 0;
    EXPECT_FALSE(ResolvePrintRange(choose(SPrintRangeChoice::AllSamples), source));
    EXPECT_EQ(boxes.Last().text, "Nothing to print");
}

TEST(PrintRange, CursorsThatNameNoItemAreReportedByName)
{
    CScriptedSource source;
    platform::ScriptedMessageBoxes boxes;
    SPrintRangeChoice c = choose(SPrintRangeChoice::CursorRange);
    c.startCursor = 2;
    c.endCursor = 2;
    EXPECT_FALSE(ResolvePrintRange(c, source));
    EXPECT_EQ(boxes.Last().text, "Y-Cursor and Y-Cursor are hidden");
    c.startCursor = 1;
    c.endCursor = 0;
    EXPECT_FALSE(ResolvePrintRange(c, source));
    EXPECT_EQ(boxes.Last().text, "T-Cursor is hidden");
    source.cursors[0] = item(9);
    const auto range = ResolvePrintRange(c, source);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start.GetIndex(), 3);
    EXPECT_EQ(range->end.GetIndex(), 9);
}

TEST(PrintRange, NumbersAreTheViewsAndInvalidOnesAreReportedTogether)
{
    CScriptedSource source;
    platform::ScriptedMessageBoxes boxes;
    source.appMask = 3;
    SPrintRangeChoice c = choose(SPrintRangeChoice::NumberRange);
    c.startKind = 1;
    c.startNumber = 5;
    c.endKind = 2;
    c.endNumber = 12;
    const auto range = ResolvePrintRange(c, source);
    ASSERT_TRUE(range);
    // The items the view shows as 5 and 12.
    EXPECT_EQ(source.asked[0], (std::array<int, 3>{1, 5, 3}));
    EXPECT_EQ(source.asked[1], (std::array<int, 3>{2, 12, 3}));
    EXPECT_EQ(source.expanded, (std::vector<int>{5, 12}));
    EXPECT_EQ(boxes.Count(), 0u);
    // In the filtered view the numbered items print as that view's rows.
    source.filterActive = true;
    const auto inView = ResolvePrintRange(c, source);
    ASSERT_TRUE(inView);
    EXPECT_EQ(inView->start.GetPage(), 7);
    EXPECT_EQ(inView->end.GetPage(), 7);
    source.filterActive = false;
    source.expanded.resize(2);

    // The first and last items: 0 and the count minus 1.
    c.startNumber = 0;
    c.endNumber = 39;
    ASSERT_TRUE(ResolvePrintRange(c, source));
    EXPECT_EQ(source.expanded, (std::vector<int>{5, 12, 0, 39}));
    source.expanded.resize(2);

    c.startNumber = 40;  // the count names no item
    EXPECT_FALSE(ResolvePrintRange(c, source));
    EXPECT_EQ(boxes.Last().text, "Invalid start Packet number 40");
    c.endNumber = 45;
    EXPECT_FALSE(ResolvePrintRange(c, source));
    EXPECT_EQ(boxes.Last().text, "Invalid start Packet number 40 and \t\nInvalid end Transaction number 45");
    EXPECT_EQ(source.expanded.size(), 2u);
}

TEST(PrintRange, SelectedSamplesPrintTheSelection)
{
    CScriptedSource source;
    const auto range = ResolvePrintRange(choose(SPrintRangeChoice::SelectedSamples), source);
    ASSERT_TRUE(range);
    EXPECT_TRUE(range->selection);
    EXPECT_TRUE(range->start.IsNull());
    const auto other = ResolvePrintRange(choose(9), source);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->selection);
}
