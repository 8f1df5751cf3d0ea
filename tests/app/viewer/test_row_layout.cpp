// The viewer's row geometry and expansion rules without a display: line and
// row heights from the font, how many rows fit, where rows start, which row
// a point falls on, where the cursor icons go, and what a key or an
// expand/close command does.
#include "app/shell/OstrelvaApp.h"
#include "app/viewer/RowLayout.h"
#include "app/viewer/TraceViewerPane.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <wx/defs.h>

namespace {

using namespace viewer;

TEST(RowGeometry, LineAndRowHeightsFollowTheFontWithAMinimum)
{
    const struct
    {
        int charHeight, line, row;
    } cases[] = {
        {12, 21, 42},  // small fonts keep the least line height
        {19, 21, 42},
        {20, 22, 44},
        {25, 27, 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charHeight);
        EXPECT_EQ(LineHeight(c.charHeight), c.line);
        EXPECT_EQ(RowHeightOf(c.charHeight), c.row);
    }
}

TEST(RowGeometry, RowsShownAndRowsLoadedForAWindowHeight)
{
    // Visible rows: height / (row height + gap) + 1; even a window 0 high
    // shows one.
    EXPECT_EQ(VisibleRowCount(0, 42), 1);
    EXPECT_EQ(VisibleRowCount(46, 42), 1);
    EXPECT_EQ(VisibleRowCount(47, 42), 2);
    EXPECT_EQ(VisibleRowCount(470, 42), 11);
    // Rows loaded: a row height of 15 steps 20 pixels: 100 pixels load
    // 5 + 1, 101 pixels 5 + 1 + 1, and a window of height 0 still two.
    EXPECT_EQ(RowsThatFit(100, 15), 6);
    EXPECT_EQ(RowsThatFit(101, 15), 7);
    EXPECT_EQ(RowsThatFit(0, 15), 2);
    EXPECT_EQ(RowsThatFit(19, 15), 2);
}

TEST(RowGeometry, RowsStartRightOfTheMarginLessTheHorizontalScroll)
{
    EXPECT_EQ(RowOriginX(30, 0), 31);
    EXPECT_EQ(RowOriginX(30, 2), 1);
    EXPECT_EQ(RowOriginX(30, 120), 31 - 1800);
    // A row that drew nothing does not move the next one down; others are
    // followed by the 5-pixel gap.
    EXPECT_EQ(NextRowTop(10, CRect(31, 10, 31, 52)), 10);
    EXPECT_EQ(NextRowTop(10, CRect(31, 10, 400, 52)), 57);
}

TEST(RowGeometry, APointInTheGapUnderARowBelongsToThatRow)
{
    const std::vector<SRowBox> rows = {
        {{0, 3}, CRect(31, 1, 500, 43)},
        {{1, 3}, CRect(31, 48, 500, 90)},
        {{0, 4}, CRect(31, 95, 500, 137)},
    };
    const struct
    {
        int y;
        SRowKey key;
    } cases[] = {
        {1, {0, 3}},  {43, {0, 3}},   {48, {0, 3}}, {49, {1, 3}}, {92, {1, 3}},
        {95, {1, 3}}, {96, {0, 4}},   {142, {0, 4}}, {143, {}},   {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(RowKeyAt(rows, c.y), c.key);
    }
    // 95 is both the gap of row 1 and the top of row 2: the first row in
    // order takes it.
    EXPECT_EQ(RowIndexAt(rows, 95), std::optional<size_t>(1));

    SRowKey first, last;
    VisibleRowKeys(rows, 100, first, last);
    EXPECT_EQ(first, (SRowKey{0, 3}));
    EXPECT_EQ(last, (SRowKey{0, 4}));
    VisibleRowKeys(rows, 95, first, last);
    EXPECT_EQ(last, (SRowKey{1, 3}));
    VisibleRowKeys({}, 95, first, last);
    EXPECT_TRUE(first.IsNone());
    EXPECT_TRUE(last.IsNone());
}

TEST(RowGeometry, PositionsNameTheirLevelAndTheirRow)
{
    CTracePosition p;
    EXPECT_EQ(PositionLevel(p), 1);
    p.SetTransactionIndex(2);
    EXPECT_EQ(PositionLevel(p), 3);
    p.SetSplitIndex(1);
    EXPECT_EQ(PositionLevel(p), 7);
    p.SetTransferIndex(0);
    EXPECT_EQ(PositionLevel(p), 15);
    p.SetPage(9);
    p.SetPacketIndex(4);
    EXPECT_EQ(KeyOfPosition(p, 15), (SRowKey{0, 9}));
    EXPECT_EQ(KeyOfPosition(p, 7), (SRowKey{1, 9}));
    EXPECT_EQ(KeyOfPosition(p, 3), (SRowKey{2, 9}));
    EXPECT_EQ(KeyOfPosition(p, 1), (SRowKey{4, 9}));
    EXPECT_EQ(TopIndexOf(p, 5), -1);
}

// Where the icons go: x of each icon kind in drawing order.
std::vector<std::pair<UINT, int>> iconXs(const SCursorMarks& marks)
{
    std::vector<std::pair<UINT, int>> out;
    for (const SIconPlacement& icon : PlaceCursorIcons(marks))
        out.emplace_back(icon.icon, icon.topLeft.x);
    return out;
}

TEST(CursorIcons, MarksOfOneRowStepRightSoThatAllShow)
{
    const CPoint row(1, 20);
    const CPoint other(1, 80);
    // X, Y and trigger on one row, the search hit elsewhere: trigger at 1,
    // X at 4, Y at 7.
    SCursorMarks marks{row, row, row, other};
    marks.yIsX = marks.yIsTrigger = true;
    EXPECT_EQ(iconXs(marks), (std::vector<std::pair<UINT, int>>{
                                 {IconYCursor, 7}, {IconXCursor, 4}, {IconTriggerCursor, 1}, {IconSearchHit, 1}}));
    // Every icon stands 8 pixels above its point.
    for (const SIconPlacement& icon : PlaceCursorIcons(marks))
        EXPECT_EQ(icon.topLeft.y, icon.icon == IconSearchHit ? 72 : 12);

    // Only the X cursor and the hit on a row: X at 4 over the hit at 1.
    SCursorMarks apart{CPoint(1, 200), row, CPoint(1, 140), row};
    apart.xIsHit = true;
    const auto xs = iconXs(apart);
    EXPECT_EQ(xs[1], (std::pair<UINT, int>{IconXCursor, 4}));
    EXPECT_EQ(xs[3], (std::pair<UINT, int>{IconSearchHit, 1}));

    // A program editor: no Y and no trigger icon; its X cursor is the
    // trigger's own object, so the X icon stands at 4.
    SCursorMarks editor{row, row, row, other};
    editor.traceMode = false;
    editor.traceViewer = false;
    editor.xIsTriggerObject = true;
    EXPECT_EQ(iconXs(editor), (std::vector<std::pair<UINT, int>>{{IconXCursor, 4}, {IconSearchHit, 1}}));

    // An item off screen has the point (-1, -8): its icon lies above the
    // window.
    SCursorMarks off{CPoint(-1, -8), CPoint(-1, -8), row, other};
    for (const SIconPlacement& icon : PlaceCursorIcons(off)) {
        if (icon.icon == IconXCursor) {
            EXPECT_LT(icon.topLeft.y + 16, 1);
        }
    }
}

TEST(RowLoading, ProgressShowsOnlyAboveTheThreshold)
{
    EXPECT_FALSE(ShowsLoadingProgress(0));
    EXPECT_FALSE(ShowsLoadingProgress(5000));
    EXPECT_TRUE(ShowsLoadingProgress(5001));
}

TEST(RowLoading, TheFirstItemStaysInsideTheTrace)
{
    EXPECT_EQ(ClampFirstItem(0, 0), -1);
    EXPECT_EQ(ClampFirstItem(12, 10), 9);  // scrolled past the end: the last item
    EXPECT_EQ(ClampFirstItem(-3, 10), 0);
    EXPECT_EQ(ClampFirstItem(4, 10), 4);
}

TEST(RowLoading, TheFirstRowOffsetIsKeptOnlyInsideTheRow)
{
    // (s - b) x r / span, truncated.
    EXPECT_EQ(FirstRowOffset(6, 103, 100, 12), 1);  // 1.5
    EXPECT_EQ(FirstRowOffset(6, 111, 100, 12), 5);  // 5.5
    EXPECT_EQ(FirstRowOffset(6, 112, 100, 12), 0);  // 6 would reach the row count
    EXPECT_EQ(FirstRowOffset(6, 101, 100, 12), 0);  // 0.5 truncates to 0
    EXPECT_EQ(FirstRowOffset(6, 99, 100, 12), 0);
    EXPECT_EQ(FirstRowOffset(6, 103, 100, 0), 0);
}

// A reporter that remembers what it was told.
class CScriptedProgress : public CRowLoadingProgress
{
public:
    void Begin(int maximum) override
    {
        begun = maximum;
        running = true;
    }
    void Step() override { ++steps; }
    void End() override { running = false; }
    int begun = -1;
    int steps = 0;
    bool running = false;
};

TEST(RowLoading, TheLongLoadScopeEndsOnEveryWayOut)
{
    CScriptedProgress progress;
    {
        CRowLoadingScope scope(&progress, 12);
        scope.Step();
        EXPECT_TRUE(progress.running);
    }
    EXPECT_EQ(progress.begun, 12);
    EXPECT_EQ(progress.steps, 1);
    EXPECT_FALSE(progress.running);
    // An exception out of the load ends the progress too.
    try {
        CRowLoadingScope scope(&progress, 3);
        throw std::runtime_error("page unreadable");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(progress.running);
    // Without a reporter nothing is shown.
    CRowLoadingScope none(nullptr, 3);
    none.Step();
}

TEST(RowLoading, TheApplicationsLongOperationFlagIsClearedAgain)
{
    COstrelvaApp app;
    CAppLoadingProgress progress;
    try {
        CRowLoadingScope scope(&progress, 5002);
        EXPECT_TRUE(app.m_bLongOperation);
        EXPECT_EQ(progress.GetMaximum(), 5002);
        EXPECT_EQ(progress.GetPosition(), 1);
        scope.Step();
        EXPECT_EQ(progress.GetPosition(), 2);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(app.m_bLongOperation);
}

TEST(Expansion, EachCommandFlipsItsLevelBitAndTwoPressesRestore)
{
    const struct
    {
        int command;
        BYTE bit;
    } cases[] = {{2584, 0x80}, {2575, 0x40}, {2576, 0x20}, {2581, 0x10}, {2563, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ExpandBitOf(c.command), c.bit);
        const BYTE start = 0x04;
        const BYTE once = ToggleExpandBit(start, c.bit);
        EXPECT_EQ(once & c.bit, c.bit);
        EXPECT_EQ(once & ~c.bit, start);
        EXPECT_EQ(ToggleExpandBit(once, c.bit), start);
    }
}

TEST(Expansion, KeysOpenCloseOrToggleTheItemAtTheCursor)
{
    const struct
    {
        int key;
        bool ctrl;
        ExpandKey action;
    } cases[] = {
        {'+', false, ExpandKey::Expand},          {WXK_NUMPAD_ADD, false, ExpandKey::Expand},
        {'-', false, ExpandKey::Collapse},        {WXK_NUMPAD_SUBTRACT, false, ExpandKey::Collapse},
        {WXK_RIGHT, true, ExpandKey::Expand},     {WXK_LEFT, true, ExpandKey::Collapse},
        {WXK_RIGHT, false, ExpandKey::None},      {WXK_LEFT, false, ExpandKey::None},  // horizontal scrolling
        {WXK_RETURN, false, ExpandKey::Toggle},   {WXK_SPACE, false, ExpandKey::Toggle},
        {'A', false, ExpandKey::None},            {WXK_PAGEDOWN, false, ExpandKey::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ExpandKeyOf(c.key, c.ctrl), c.action);
    }
    // "+" on an open item and "-" on a closed one change nothing.
    EXPECT_FALSE(KeyChangesExpansion(ExpandKey::Expand, true));
    EXPECT_TRUE(KeyChangesExpansion(ExpandKey::Expand, false));
    EXPECT_TRUE(KeyChangesExpansion(ExpandKey::Collapse, true));
    EXPECT_FALSE(KeyChangesExpansion(ExpandKey::Collapse, false));
    EXPECT_TRUE(KeyChangesExpansion(ExpandKey::Toggle, false));
    EXPECT_FALSE(KeyChangesExpansion(ExpandKey::None, true));
}

} // namespace
