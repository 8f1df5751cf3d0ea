// How long a trace read from the board counts as still held by it: the
// store keeps the number of the capture the board's memory held when the
// trace was linked to the run engine, and the board holds it until a run
// records again or the board is attached or detached. Without a board
// (simulation) no trace is ever held.
#include "app/capture/TraceStore.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/projects/RunEngine.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(CaptureHold, ATraceIsHeldUntilTheBoardRecordsAgainOrIsLetGo)
{
    struct Case
    {
        const char* what;
        std::function<void(CHwInterface&)> after;
    } cases[] = {
        {"a run starts recording", [](CHwInterface& board) { board.BeginCapture(); }},
        {"the board is detached", [](CHwInterface& board) { board.DetachBoard(); }},
        {"a board is attached", [](CHwInterface& board) { board.AttachBoard(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHwInterface board;
        CAnalyzerHardware analyzer;
        analyzer.SetInterface(&board);
        analyzer.SetSimulationMode(FALSE);
        CRunEngine engine(&analyzer);
        CTraceStore trace;
        trace.SetRunEngine(&engine);
        EXPECT_TRUE(trace.IsHeldByBoard());
        c.after(board);
        EXPECT_FALSE(trace.IsHeldByBoard());
        // A trace linked now holds the new capture.
        CTraceStore next;
        next.SetRunEngine(&engine);
        EXPECT_TRUE(next.IsHeldByBoard());
    }
}

TEST(CaptureHold, NoTraceIsHeldWithoutABoardOrARunEngine)
{
    CHwInterface board;
    CAnalyzerHardware analyzer;
    analyzer.SetInterface(&board);
    analyzer.SetSimulationMode(TRUE);
    CRunEngine engine(&analyzer);
    CTraceStore simulated;
    simulated.SetRunEngine(&engine);
    EXPECT_FALSE(simulated.IsHeldByBoard()) << "a demonstration trace is not the board's";
    // The board switched on later does not make that trace its own.
    analyzer.SetSimulationMode(FALSE);
    EXPECT_FALSE(simulated.IsHeldByBoard());

    CTraceStore fromFile;
    EXPECT_FALSE(fromFile.IsHeldByBoard());
    fromFile.SetRunEngine(&engine);
    fromFile.SetRunEngine(nullptr);
    EXPECT_FALSE(fromFile.IsHeldByBoard());

    // Two boards never share a capture number.
    CHwInterface other;
    CAnalyzerHardware otherAnalyzer;
    otherAnalyzer.SetInterface(&other);
    otherAnalyzer.SetSimulationMode(FALSE);
    CRunEngine otherEngine(&otherAnalyzer);
    CTraceStore onOther;
    onOther.SetRunEngine(&otherEngine);
    analyzer.SetInterface(&other);
    EXPECT_TRUE(onOther.IsHeldByBoard());
    CTraceStore linkedBefore;
    analyzer.SetInterface(&board);
    linkedBefore.SetRunEngine(&engine);
    analyzer.SetInterface(&other);
    EXPECT_FALSE(linkedBefore.IsHeldByBoard()) << "the other board's capture taken for this one's";
}

} // namespace
