// How the timing window moves without a window: the selection keys, the
// signal list's edits, Go To's range, where a search starts, the cursor
// steps, the automatic scroll, the signal dialogs' lists and the time link
// with the packet trace.
#include "app/analysis/TADocument.h"
#include "app/analysis/TANavigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> timingDisplayedOrder(const CTASampleDisplayer& display)
{
    std::vector<int> order;
    for (int i = 0; i < display.GetDisplayedCount(); ++i)
        order.push_back(display.GetDisplayedIndex(i));
    return order;
}

// A display state of its own whose shown signals are those given.
class TimingNavigationDisplay
{
public:
    explicit TimingNavigationDisplay(std::vector<int> shown)
    {
        display.SetUpSignals();
        display.ClearDisplayed();
        for (int s : shown)
            display.AppendDisplayed(s);
    }
    CTASampleDisplayer display;
};

TEST(TimingNavigation, UpAndDownMoveTheSelectionAndScrollAtTheEdges)
{
    struct
    {
        tanav::ESelectKey key;
        int selected, count, first, rows;
        int selectedAfter, scroll;
    } const cases[] = {
        {tanav::SelectDown, 2, 8, 0, 5, 3, 0},
        {tanav::SelectDown, 4, 8, 0, 5, 5, 1},   // leaves the rows shown
        {tanav::SelectDown, 7, 8, 3, 5, 7, 0},   // the last stays
        {tanav::SelectUp, 3, 8, 3, 5, 2, -1},
        {tanav::SelectUp, 0, 8, 0, 5, 0, 0},     // not above 0
        {tanav::SelectDown, 0, 0, 0, 5, 0, 0},   // an empty list
    };
    for (const auto& c : cases) {
        const tanav::SSelectMove move = tanav::MoveSelection(c.key, c.selected, c.count, c.first, c.rows);
        EXPECT_EQ(move.selected, c.selectedAfter) << c.selected;
        EXPECT_EQ(move.scrollRows, c.scroll) << c.selected;
    }
    EXPECT_TRUE(tanav::ValidSelection(0, 0));
    EXPECT_FALSE(tanav::ValidSelection(3, 3));
    EXPECT_FALSE(tanav::ValidSelection(-1, 3));
    EXPECT_EQ(tanav::SelectionAfterDelete(3, 3), 2);
    EXPECT_EQ(tanav::SelectionAfterDelete(1, 3), 1);
    EXPECT_EQ(tanav::SelectionAfterDelete(0, 0), 0);
}

TEST(TimingNavigation, InsertedSignalsAndDroppedRowsTakeTheirPlaces)
{
    TimingNavigationDisplay state({0, 1, 2, 3, 4});
    // A then B inserted at 3: B at 3, A at 4.
    tanav::InsertChosen(state.display, 3, {CTASampleDisplayer::SignalEvents, CTASampleDisplayer::SignalBookmark});
    EXPECT_EQ(timingDisplayedOrder(state.display), (std::vector<int>{0, 1, 2, 11, 7, 3, 4}));

    // A row dropped on its own row or outside the list changes nothing.
    EXPECT_FALSE(tanav::DropSignal(state.display, 2, 2));
    EXPECT_FALSE(tanav::DropSignal(state.display, 2, 7));
    EXPECT_EQ(timingDisplayedOrder(state.display), (std::vector<int>{0, 1, 2, 11, 7, 3, 4}));
    // Dragged down and up: the signal takes the drop row, which is selected.
    EXPECT_EQ(tanav::DropSignal(state.display, 0, 3), 3);
    EXPECT_EQ(timingDisplayedOrder(state.display), (std::vector<int>{1, 2, 11, 0, 7, 3, 4}));
    EXPECT_EQ(tanav::DropSignal(state.display, 6, 0), 0);
    EXPECT_EQ(timingDisplayedOrder(state.display), (std::vector<int>{4, 1, 2, 11, 0, 7, 3}));

    // Into an empty list: at 0.
    TimingNavigationDisplay empty({});
    tanav::InsertChosen(empty.display, 0, {5});
    EXPECT_EQ(timingDisplayedOrder(empty.display), (std::vector<int>{5}));
}

TEST(TimingNavigation, GoToCountsFromTheTriggerCursorWithinTheCapture)
{
    // T = 399 in a display of 800.
    const tanav::SRange range = tanav::GoToRange(399, 800);
    EXPECT_EQ(range.minimum, -399);
    EXPECT_EQ(range.maximum, 401);
    EXPECT_EQ(tanav::GoToPosition(0, 399, 800), 399);
    EXPECT_EQ(tanav::GoToPosition(-399, 399, 800), 0);
    EXPECT_EQ(tanav::GoToPosition(400, 399, 800), 799);
    // The range's end lies one past the last position.
    EXPECT_FALSE(tanav::GoToPosition(range.maximum, 399, 800));
    EXPECT_FALSE(tanav::GoToPosition(-400, 399, 800));
}

TEST(TimingNavigation, ASearchStartsFromTheSampleUnderTheChosenCursor)
{
    // 100 full-speed samples, then 10 low-speed ones taking 8 positions
    // each: display position 124 is sample 103.
    CTAExtractedData data;
    data.AddSamplingStretch(99, CTAExtractedData::SpeedFull);
    data.AddSamplingStretch(109, CTAExtractedData::SpeedLow);
    data.SetSampleCount(110);
    data.SetTrigger(50);
    data.SetFastestSampling(CTAExtractedData::SpeedFull);
    data.SetDisplayInfo(1, 180, 51);
    ASSERT_EQ(data.DisplayToSample(124), 103);
    struct
    {
        DWORD start, direction;
        int expected;
    } const cases[] = {
        {CTASearchCriteria::StartEnds, CTASearchCriteria::Forward, -1},
        {CTASearchCriteria::StartEnds, CTASearchCriteria::Backward, 110},
        {CTASearchCriteria::StartTrigger, CTASearchCriteria::Forward, 50},
        {CTASearchCriteria::StartX, CTASearchCriteria::Forward, 103},
        {CTASearchCriteria::StartY, CTASearchCriteria::Backward, 20},
        {CTASearchCriteria::StartSearchPointer, CTASearchCriteria::Forward, 104},
    };
    for (const auto& c : cases) {
        CTASearchCriteria criteria;
        criteria.startPoint = c.start;
        criteria.direction = c.direction;
        EXPECT_EQ(tanav::SearchStart(criteria, data, 124, 20, 132), c.expected) << c.start;
    }
}

TEST(TimingNavigation, ACursorStepStaysInTheCaptureAndTheViewFollows)
{
    struct
    {
        int cursor, step, first, last, spc;
        int after;
        tanav::EFollow follow;
        int columns;
    } const cases[] = {
        {799, 1, 700, 799, 1, 799, tanav::FollowNone, 0},       // the last sample stays
        {0, -1, 0, 99, 1, 0, tanav::FollowNone, 0},
        {99, 1, 0, 99, 1, 100, tanav::FollowOneColumn, 1},
        {50, -1, 50, 149, 1, 49, tanav::FollowOneColumn, -1},
        {300, 1, 0, 99, 1, 301, tanav::FollowJump, 1},
    };
    for (const auto& c : cases) {
        const tanav::SStep step = tanav::StepCursor(c.cursor, c.step, 800, c.first, c.last, c.spc);
        EXPECT_EQ(step.cursor, c.after) << c.cursor;
        EXPECT_EQ(step.follow, c.follow) << c.cursor;
        EXPECT_EQ(step.columns, c.columns) << c.cursor;
    }
}

TEST(TimingNavigation, AHeldButtonScrollsTowardsTheEdgeThePointerPassed)
{
    const tanav::SArea area = tanav::DataArea(800, 600);
    EXPECT_EQ(area.right, 782);
    EXPECT_EQ(area.bottom, 582);
    const tanav::SAutoScrollState middle{5, 100, 2, 8, false, 190};
    const tanav::SAutoScrollState atStart{0, 100, 0, 8, false, 190};
    struct
    {
        int x, y;
        tanav::SAutoScrollState state;
        tanav::EAutoScroll direction;
    } const cases[] = {
        {400, 300, middle, tanav::AutoNone},
        {790, 300, middle, tanav::AutoRight},
        {400, 590, middle, tanav::AutoDown},
        {400, 60, middle, tanav::AutoUp},
        {100, 300, middle, tanav::AutoLeft},
        {100, 590, middle, tanav::AutoLeft},  // the later test wins
        {100, 300, atStart, tanav::AutoNone},  // nothing left of column 0
        {400, 60, atStart, tanav::AutoNone},
        {400, 60, {5, 100, 2, 8, true, 190}, tanav::AutoNone},  // not up while dragging
        {790, 300, {100, 100, 2, 8, false, 190}, tanav::AutoNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tanav::AutoScrollDirection(c.x, c.y, area, c.state), c.direction) << c.x << "," << c.y;
    EXPECT_EQ(tanav::AutoScrollStep(tanav::AutoLeft).columns, -10);
    EXPECT_EQ(tanav::AutoScrollStep(tanav::AutoDown).rows, 10);
}

TEST(TimingNavigation, TheSignalDialogsListsMoveSignalsAndNameTheirIndices)
{
    TimingNavigationDisplay state({2, 3, 7});
    EXPECT_EQ(tanav::SignalIndexOfName(state.display, "BOOKMARK"), 11);
    EXPECT_EQ(tanav::SignalIndexOfName(state.display, "Events"), 7);
    EXPECT_EQ(tanav::SignalIndexOfName(state.display, "nothing"), -1);
    const std::vector<std::string> hidden = tanav::HiddenSignalNames(state.display);
    ASSERT_EQ(hidden.size(), 9u);
    EXPECT_EQ(hidden.front(), "Bus Clock");
    EXPECT_EQ(hidden.back(), "BOOKMARK");

    tanav::CActiveSignals lists(state.display);
    EXPECT_EQ(lists.Active(), (std::vector<std::string>{"D+", "D-", "Events"}));
    // Two remaining signals added before the selected "D-".
    lists.Add({0, 1}, 1);
    EXPECT_EQ(lists.Active(), (std::vector<std::string>{"D+", "Bus Clock", "Bus Speed", "D-", "Events"}));
    EXPECT_EQ(timingDisplayedOrder(state.display), (std::vector<int>{2, 0, 1, 3, 7}));
    lists.Remove({0, 4});
    EXPECT_EQ(lists.Active(), (std::vector<std::string>{"Bus Clock", "Bus Speed", "D-"}));
    lists.AddAll();
    EXPECT_EQ(lists.Active().size(), 12u);
    EXPECT_EQ(state.display.GetDisplayedCount(), 12);
    EXPECT_TRUE(lists.Remaining().empty());
    lists.RemoveAll();
    EXPECT_EQ(state.display.GetDisplayedCount(), 0);
    EXPECT_EQ(lists.Remaining().size(), 12u);
    lists.Add({3}, -1);
    lists.Commit();
    EXPECT_EQ(timingDisplayedOrder(state.display).size(), 1u);

    EXPECT_EQ(tanav::ColumnWidthField(500), 301);
    EXPECT_EQ(tanav::ColumnWidthField(1), 1);
    EXPECT_FALSE(tanav::ColumnWidthField(0));
    EXPECT_EQ(tanav::RowHeightField(200), 95);
    EXPECT_FALSE(tanav::RowHeightField(0));
}

// Full speed throughout: Idle 0..99, SOF 100..119 (SYNC 100..103, PID
// 104..107), EOP 120..199, Reset 200..399, Idle 400..599, SOF 600..619
// (PID 604..607), Idle to 999; trigger at 300.
void fillTimingLinkCapture(CTAExtractedData& data)
{
    data.AddSamplingStretch(999, CTAExtractedData::SpeedFull);
    data.SetSampleCount(1000);
    data.SetTrigger(300);
    data.SetDisplayInfo(0, 1000, 300);
    data.SetTimeScale(1.0);
    data.AddEvent(99, CTAEvent::Idle);
    data.AddPacketEvent(119, 5);
    data.AddEvent(199, CTAEvent::EOP);
    data.AddEvent(399, CTAEvent::Reset);
    data.AddEvent(599, CTAEvent::Idle);
    data.AddPacketEvent(619, 5);
    data.AddEvent(999, CTAEvent::Idle);
    data.AddPacketField(100, 103, CTAPacketField::FieldSynch);
    data.AddPacketField(104, 107, CTAPacketField::FieldPid);
    data.AddPacketField(600, 603, CTAPacketField::FieldSynch);
    data.AddPacketField(604, 607, CTAPacketField::FieldPid);
}

TEST(TimingNavigation, TheTraceLinkSendsTimesAndCodesAndFindsThemBack)
{
    CTAExtractedData data;
    fillTimingLinkCapture(data);
    // The trigger's item is the SOF packet (0x100 + PID 5): the reference
    // is the first SOF from the trigger on.
    const int reference = tanav::LinkReference(data, 0x105);
    EXPECT_EQ(reference, 600);
    // The X cursor in the Reset: the middle of the Reset, its event code.
    const tanav::STraceLink reset = tanav::TraceLinkAt(data, reference, 250);
    EXPECT_DOUBLE_EQ(reset.time, data.GetTimeBetween(600, 299));
    EXPECT_LT(reset.time, 0.0);
    EXPECT_EQ(data.MapItemCode(reset.itemCode), CTAEvent::Reset);
    // In a packet: the packet's code, 0x100 plus its PID.
    const tanav::STraceLink sof = tanav::TraceLinkAt(data, reference, 110);
    EXPECT_EQ(sof.itemCode, 0x105);

    // Back from the trace: the nearest event of the code, a packet at its
    // PID field; the capture's ends at the ends.
    EXPECT_EQ(tanav::LinkedPosition(data, reference, sof.time, 0x105), 104);
    EXPECT_EQ(tanav::LinkedPosition(data, reference, reset.time, reset.itemCode), 200);
    EXPECT_EQ(tanav::LinkedPosition(data, reference, -1.0, 0x105), 0);
    EXPECT_EQ(tanav::LinkedPosition(data, reference, 1.0, 0x105), 999);

    // A trigger within 10 samples of the end counts from the end.
    CTAExtractedData late;
    fillTimingLinkCapture(late);
    late.SetTrigger(995);
    EXPECT_EQ(tanav::LinkReference(late, 0x105), 600);
    EXPECT_EQ(tanav::LinkReference(late, 6), 200);
}

} // namespace
