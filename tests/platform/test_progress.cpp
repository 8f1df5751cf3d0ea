/*
 * Checks progress windows and the busy pump that long operations call between steps. Tests open
 * windows through platform::OpenProgress, which hands out an invisible one unless a
 * ScriptedProgress is alive to record the calls and play the cancelling user. A ScriptedBusyPump
 * does the same for PumpBusy. Both stay installed for the lifetime of the object, so the scopes in
 * the tests decide which one answers. saveAllPages drives window and pump together, and its return
 * value shows where a cancel took effect.
 */
#include "platform/Progress.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using platform::ProgressOptions;

// A long operation as the suite writes them: one step per page, the pump
// between pages, stop on cancel.
int saveAllPages(UINT pages)
{
    auto progress = platform::OpenProgress({"Saving in Progress...", pages});
    int written = 0;
    for (UINT i = 0; i < pages; ++i) {
        // Counted before the cancel check, so the page on which the cancel is noticed is part of
        // the result.
        ++written;
        platform::PumpBusy();
        // Positions start at 0: three pages report 0, 1 and 2. With a pump call on either side,
        // each page pumps twice.
        progress->SetPos(i);
        platform::PumpBusy();
        if (progress->IsCancelled())
            break;
    }
    progress->Close();
    return written;
}

TEST(Progress, DefaultIsInvisibleAndNeverCancels)
{
    auto progress = platform::OpenProgress({"x", 3});
    for (int i = 0; i < 10; ++i)
        progress->StepIt();
    EXPECT_FALSE(progress->IsCancelled());
    EXPECT_EQ(saveAllPages(7), 7);
}

struct WrapCase
{
    UINT maximum;
    std::vector<UINT> set;
    std::vector<UINT> shown;
};

class ProgressWrap : public testing::TestWithParam<WrapCase>
{
};

// The expected positions are the given one modulo maximum + 1, as the maximum itself is still a
// valid position: with maximum 10, 11 gives 0 and 23 gives 1. With maximum 0xFFFFFFFF that sum no
// longer fits a 32-bit UINT and becomes 0, so the last case guards against dividing by it.
TEST_P(ProgressWrap, PositionsPastTheMaximumStartAgain)
{
    platform::InvisibleProgress progress(platform::ProgressOptions("", GetParam().maximum));
    std::vector<UINT> shown;
    for (UINT pos : GetParam().set) {
        progress.SetPos(pos);
        shown.push_back(progress.GetPos());
    }
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressWrap,
                         testing::Values(WrapCase{10, {0, 5, 10}, {0, 5, 10}},
                                         WrapCase{10, {11, 12, 22, 23}, {0, 1, 0, 1}},
                                         WrapCase{0, {0, 1, 7}, {0, 0, 0}},
                                         WrapCase{1, {1, 2, 3}, {1, 0, 1}},
                                         WrapCase{0xFFFFFFFFu, {0xFFFFFFFFu, 5}, {0xFFFFFFFFu, 5}}));

TEST(Progress, StepItAndCallsAfterClose)
{
    platform::InvisibleProgress progress({"a", 2});
    progress.StepIt();
    progress.StepIt();
    EXPECT_EQ(progress.GetPos(), 2u);
    progress.StepIt();
    EXPECT_EQ(progress.GetPos(), 0u);
    progress.SetRange(50);
    // Under the old maximum of 2 this would wrap to 40 mod 3 = 1, so reading 40 shows that the new
    // range counts.
    progress.SetPos(40);
    EXPECT_EQ(progress.GetPos(), 40u);
    progress.Close();
    progress.SetPos(3);
    progress.SetText("b");
    EXPECT_EQ(progress.GetPos(), 40u);
    EXPECT_EQ(progress.GetText(), "a");
}

TEST(ScriptedProgress, RecordsWhatEachWindowWasTold)
{
    platform::ScriptedProgress scripted;
    {
        auto p = platform::OpenProgress({"Analyzing Indexes ...", 11, true, "Search"});
        p->SetPos(1);
        p->StepIt();
        p->SetText("Loading file information...");
        p->SetRange(20);
        p->SetPos(12);
        // Destroyed without Close: still closed.
    }
    platform::OpenProgress({"second", 0, false})->Close();

    ASSERT_EQ(scripted.OpenCount(), 2u);
    const platform::ProgressRecord first = scripted.Record(0);
    EXPECT_EQ(first.options.caption, "Search");
    EXPECT_EQ(first.options.text, "Analyzing Indexes ...");
    EXPECT_EQ(first.options.maximum, 11u);
    // StepIt is recorded as the position it reached, 2, in the same list as the SetPos calls.
    EXPECT_EQ(first.positions, (std::vector<UINT>{1, 2, 12}));
    EXPECT_EQ(first.ranges, (std::vector<UINT>{20}));
    EXPECT_EQ(first.texts, (std::vector<std::string>{"Loading file information..."}));
    EXPECT_TRUE(first.closed);
    EXPECT_FALSE(first.cancelled);
    EXPECT_FALSE(scripted.Record(1).options.cancelAllowed);
    EXPECT_THROW(scripted.Record(2), std::out_of_range);
}

TEST(ScriptedProgress, CancelAfterStopsTheOperationThere)
{
    platform::ScriptedProgress scripted;
    scripted.CancelAfter(3);
    EXPECT_EQ(saveAllPages(10), 3);
    const auto record = scripted.Record(0);
    EXPECT_TRUE(record.cancelled);
    EXPECT_EQ(record.positions, (std::vector<UINT>{0, 1, 2}));
    EXPECT_TRUE(record.closed);

    // Each window counts its own positions.
    EXPECT_EQ(saveAllPages(2), 2);
    // The two positions of the window before are not carried over, or this one would stop after
    // its first page.
    EXPECT_EQ(saveAllPages(5), 3);
}

TEST(ScriptedProgress, UninstallPutsThePreviousFactoryBack)
{
    {
        platform::ScriptedProgress outer;
        {
            platform::ScriptedProgress inner;
            platform::OpenProgress({});
            EXPECT_EQ(inner.OpenCount(), 1u);
        }
        platform::OpenProgress({});
        // Still 1 after two opens in this scope: the window opened under the inner script never
        // reached the outer one.
        EXPECT_EQ(outer.OpenCount(), 1u);
    }
    auto p = platform::OpenProgress({});
    EXPECT_NE(dynamic_cast<platform::InvisibleProgress*>(p.get()), nullptr);
}

TEST(BusyPump, RunsTheInstalledPumpAndIgnoresNestedCalls)
{
    platform::PumpBusy();  // no pump: nothing happens
    int nested = 0;
    platform::ScriptedBusyPump pump([&] {
        ++nested;
        platform::PumpBusy();  // an event handler that pumps again
    });
    EXPECT_EQ(saveAllPages(4), 4);
    EXPECT_EQ(pump.Calls(), 8u);
    // Four pages with two pumps each make 8. A nested call neither runs the handler again, which
    // would recurse without end, nor adds to the count.
    EXPECT_EQ(nested, 8);
}

// A worker's progress and pumps must not reach the user interface, whose
// toolkit works on its own thread only.
TEST(BusyPump, ProgressAndPumpDoNothingOnAnotherThread)
{
    platform::ScriptedProgress progress;
    platform::ScriptedBusyPump pump;
    std::thread worker([] {
        platform::OpenProgress({"Elsewhere", 3})->SetPos(1);
        platform::PumpBusy();
    });
    // Joining first keeps the counts below from being read while the worker still runs.
    worker.join();
    EXPECT_EQ(progress.OpenCount(), 0u);
    EXPECT_EQ(pump.Calls(), 0u);
    // The same calls on the installing thread are counted, so the zeros above come from the thread
    // and not from a missing script.
    platform::OpenProgress({"Here", 3});
    platform::PumpBusy();
    EXPECT_EQ(progress.OpenCount(), 1u);
    EXPECT_EQ(pump.Calls(), 1u);
}

TEST(BusyPump, ExceptionFromThePumpLeavesItUsable)
{
    bool fail = true;
    platform::ScriptedBusyPump pump([&] {
        if (fail)
            throw std::runtime_error("pump");
    });
    EXPECT_THROW(platform::PumpBusy(), std::runtime_error);
    fail = false;
    // The mark that detects nested calls has to be cleared while the exception unwinds; otherwise
    // this call would pass for a nested one and the count would stay at 1.
    platform::PumpBusy();
    EXPECT_EQ(pump.Calls(), 2u);
}

} // namespace
