// Going to cursors, object numbers and report rows over a scripted view.
#include "app/viewer/TraceGoTo.h"

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace viewer;

namespace {

CTracePosition item(int page, int index, int mask = 15)
{
    CTracePosition pos;
    pos.Reset();
    pos.Set(page, index, static_cast<DWORD>(mask));
    return pos;
}

CTracePosition none(int mask = 15)
{
    CTracePosition pos;
    pos.Reset();
    pos.SetLevelMask(static_cast<DWORD>(mask));
    return pos;
}

class CScriptedView : public IGoToView
{
public:
    CTracePosition GetTriggerCursor() override { return trigger; }
    CTracePosition GetXCursor() override { return x; }
    CTracePosition GetYCursor() override { return y; }
    void SetXCursor(const CTracePosition& pos) override { x = pos; }
    void SetYCursor(const CTracePosition& pos) override { y = pos; }
    bool IsPositionHidden(const CTracePosition& pos, int, int) override
    {
        return pos.IsNull() || hidden.count(pos.GetIndex()) > 0;
    }
    void ShowPosition(const CTracePosition& pos) override { shown.push_back(pos); }
    void ExpandPathTo(const CTracePosition& pos) override { expanded.push_back(pos); }
    int GetVisibleLevels() override { return visibleLevels; }
    int GetAppLevelMask() override { return appMask; }
    int GetItemCount(int kind) override { return counts[kind]; }
    CTracePosition PositionFromNumber(int kind, int number, int mask) override
    {
        asked.push_back({kind, number, mask});
        return number < counts[kind] ? item(0, number, mask) : none(mask);
    }
    bool IsFilterActive() override { return filterActive; }
    CTracePosition ToFilteredPosition(const CTracePosition& pos) override
    {
        CTracePosition out = pos;
        out.SetPage(pos.GetPage() + 100);
        return out;
    }

    CTracePosition trigger = none();
    CTracePosition x = none();
    CTracePosition y = none();
    std::set<int> hidden;
    std::vector<CTracePosition> shown;
    std::vector<CTracePosition> expanded;
    int visibleLevels = 15;
    int appMask = 15;
    int counts[5] = {4, 50, 20, 10, 5};
    std::vector<std::array<int, 3>> asked;
    bool filterActive = false;
};

} // namespace

TEST(TraceGoTo, ACursorIsShownUnlessTheFilterHidesIt)
{
    CScriptedView view;
    platform::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(CanGoToCursor(view, GoToCursor::X));
    view.trigger = item(1, 2);
    view.x = item(0, 7);
    view.y = item(0, 9);
    view.hidden = {9};
    for (GoToCursor c : {GoToCursor::Trigger, GoToCursor::X, GoToCursor::Y})
        EXPECT_TRUE(CanGoToCursor(view, c));
    GoToCursorPosition(view, GoToCursor::Trigger);
    GoToCursorPosition(view, GoToCursor::X);
    GoToCursorPosition(view, GoToCursor::Y);
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.shown[0].GetPage(), 1);
    EXPECT_EQ(view.shown[1].GetIndex(), 7);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Y-Cursor is filtered");
    view.trigger = item(0, 9);
    GoToCursorPosition(view, GoToCursor::Trigger);
    EXPECT_EQ(boxes.Last().text, "T-Cursor is filtered");
}

TEST(TraceGoTo, TheGoToDialogOffersTheKindsTheShownLevelsHold)
{
    CScriptedView view;
    const std::pair<int, std::array<int, 5>> cases[] = {
        {1, {4, 50, 0, 0, 0}},
        {3, {4, 50, 20, 0, 0}},
        {7, {4, 50, 20, 10, 0}},
        {15, {4, 50, 20, 10, 5}},
    };
    for (const auto& [mask, counts] : cases) {
        view.appMask = mask;
        EXPECT_EQ(GoToObjectCounts(view), counts) << mask;
    }
    view.appMask = 1;
    EXPECT_TRUE(CanGoToObject(view));
    view.counts[0] = view.counts[1] = 0;
    EXPECT_FALSE(CanGoToObject(view));  // transactions exist but are not offered
}

TEST(TraceGoTo, AnObjectNumberOpensThePathMovesTheXCursorAndShowsTheItem)
{
    CScriptedView view;
    platform::ScriptedMessageBoxes boxes;
    view.appMask = 7;
    GoToObject(view, 1, 12, true);
    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_EQ(view.asked[0], (std::array<int, 3>{1, 12, 7}));
    ASSERT_EQ(view.expanded.size(), 1u);
    EXPECT_EQ(view.x.GetIndex(), 12);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].GetIndex(), 12);

    // Without the X box the cursor stays; a hidden or missing number is
    // reported by kind and number, and nothing moves.
    GoToObject(view, 2, 3, false);
    EXPECT_EQ(view.x.GetIndex(), 12);
    view.hidden = {30};
    GoToObject(view, 1, 30, true);
    EXPECT_EQ(boxes.Last().text, "Packet number 30 is filtered");
    GoToObject(view, 4, 5, true);
    EXPECT_EQ(boxes.Last().text, "Transfer number 5 is filtered");
    EXPECT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.x.GetIndex(), 12);
}

TEST(TraceGoTo, AReportRowPassesItsPagesCellsAndDescribesItsItem)
{
    struct SCase
    {
        int pageId;
        std::vector<SReportCell> row;
        std::vector<int> cells;
        const char* description;
        bool search;
    };
    auto cells = [](std::initializer_list<int> values) {
        std::vector<SReportCell> row;
        for (int v : values)
            row.push_back({1, v});
        return row;
    };
    const SCase cases[] = {
        {0, cells({2, 7}), {2, 7}, "Bus_Idle", true},
        {0, cells({6, 7}), {6, 7}, "Desired", true},
        {0, {{2, 1}, {1, 7}}, {-1, 7}, "Desired", true},  // an event row's first cell needs the flag 1
        {1, cells({5, 1, 2}), {5, 1, 2}, "SOF", true},
        {1, cells({0, 1, 2}), {0, 1, 2}, "", true},
        {1, cells({16, 1, 2}), {16, 1, 2}, "Desired", true},
        {1, {{1, 10}, {0, 3}, {1, 4}}, {10, -1, 4}, "NAK", true},
        {2, cells({22, 1, 2, 3, 4, 5, 6, 7}), {22, 1, 2, 3, 4, 5, 7}, "Out", true},
        {2, cells({23, 1, 2, 3, 4, 5, 6, 7}), {23, 1, 2, 3, 4, 5, 7}, "SetUp", true},
        {2, cells({2}), {2, -1, -1, -1, -1, -1, -1}, "In", true},
        {2, cells({40}), {40, -1, -1, -1, -1, -1, -1}, "Desired", true},
        {3, cells({6, 1, 2, 3}), {6, 1, 2, 3}, "SetUp Split", true},
        {4, cells({2, 9, 3, 4, 5, 6, 7, 8}), {2, 3, 4, 5, 6, 7, 8}, "Vendor", true},
        {5, cells({10, 0, 1}), {10, 1}, "", true},
        {5, cells({33, 0, 0}), {33, 0}, "Desired", true},
        {5, cells({50, 0, 3}), {50, 3}, "Desired", true},
        {6, cells({1, 2}), {}, "", false},
        {7, cells({1}), {}, "", false},
    };
    for (const SCase& c : cases) {
        SReportSelection selection;
        selection.page = 0;
        selection.pageId = c.pageId;
        selection.row = c.row;
        const SReportLookup lookup = MakeReportLookup(selection);
        SCOPED_TRACE(testing::Message() << "page " << c.pageId << " cell " << c.row[0].value);
        EXPECT_EQ(lookup.search, c.search);
        EXPECT_EQ(lookup.cells, c.cells);
        EXPECT_EQ(lookup.description, CString(c.description));
    }
    // A protocol error of the transaction level is named by its code.
    SReportSelection error;
    error.pageId = 5;
    error.row = cells({32, 0, 1});
    EXPECT_FALSE(MakeReportLookup(error).description.IsEmpty());
    EXPECT_NE(MakeReportLookup(error).description, CString("Desired"));
}

TEST(TraceGoTo, TheReportJumpMovesTheChosenCursorInTheViewShown)
{
    CScriptedView view;
    platform::ScriptedMessageBoxes boxes;
    view.visibleLevels = 7;
    std::vector<int> askedLevels;
    auto find = [&](int pageId, int levels, int n, const std::vector<int>&) {
        askedLevels.push_back(levels);
        return pageId == 1 ? item(0, n, levels) : none(levels);
    };
    SReportSelection selection;
    selection.page = 2;
    selection.pageId = 1;
    selection.objectNumber = 3;
    selection.row = {{1, 11}, {1, 0}, {1, 0}};
    selection.selectedCursor = 1;
    GoToReportRow(view, selection, find);
    EXPECT_EQ(askedLevels, std::vector<int>{7});
    EXPECT_EQ(view.y.GetIndex(), 3);
    EXPECT_TRUE(view.x.IsNull());
    ASSERT_EQ(view.shown.size(), 1u);

    // In the filtered view the found item is converted first.
    view.filterActive = true;
    selection.selectedCursor = 0;
    GoToReportRow(view, selection, find);
    EXPECT_EQ(view.x.GetPage(), 100);
    EXPECT_EQ(view.shown.back().GetPage(), 100);
    EXPECT_EQ(boxes.Count(), 0u);

    // A Performance row is never searched: an empty first word.
    selection.pageId = 6;
    GoToReportRow(view, selection, find);
    EXPECT_EQ(boxes.Last().text, " Performance No 3 is filtered");
    // A transaction row of type 22 that finds nothing.
    selection.pageId = 2;
    selection.row = {{1, 22}};
    GoToReportRow(view, selection, find);
    EXPECT_EQ(boxes.Last().text, "Out Transaction No 3 is filtered");
    // No selection, or an empty row: nothing.
    const size_t before = boxes.Count();
    selection.page = -1;
    GoToReportRow(view, selection, find);
    selection.page = 0;
    selection.row.clear();
    GoToReportRow(view, selection, find);
    EXPECT_EQ(boxes.Count(), before);
    EXPECT_EQ(view.shown.size(), 2u);
}
