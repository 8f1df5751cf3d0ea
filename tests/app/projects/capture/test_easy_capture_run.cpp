// The easy capture's run flow on a test clock: Run, the polls of timer 1,
// the documents of timer 6, the series of timer 2, Stop and Abort, the
// checks before a run and what a run fills in for the board. The host
// records what the flow asks of the window, the frame and the engine.
#include "app/projects/capture/EasyCaptureRun.h"
#include "ScriptedRunHost.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/hardware/CurrentChip.h"
#include "app/model/DataBlock.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/sequencer/Sequencer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using easyrun::State;

using runtest::ScriptedRunHost;

// Project settings, a scripted host and the flow under test. The flow refers to the other two, so
// they are declared before it and outlive it, and a test may still change them between
// construction and OnRun.
class EasyCaptureRun : public testing::Test
{
protected:
    EasyCaptureRun() : flow(settings, host)
    {
        // The host needs the flow to pass its timer events on, so this has to be set before the
        // clock is advanced; tests that build their own host do the same.
        host.run = &flow;
        settings.m_strSampleOutput = "out.smp";
    }
    // Counts the log entries equal to the whole text; an entry that merely begins with it is not
    // counted.
    int count(const std::string& entry) const
    {
        int n = 0;
        for (const std::string& line : host.log)
            n += line == entry ? 1 : 0;
        return n;
    }

    CAnalCapSettings settings;
    ScriptedRunHost host;
    CEasyCaptureRun flow;
};

// The times on the test clock: two polls pass by 250 ms, a third ends the capture at 300 ms, and
// the documents open by 500 ms. Later tests rely on this when they pick a moment such as 420 or
// 550 ms.
TEST_F(EasyCaptureRun, ARunPollsUntilTheCaptureEndsAndOpensItsSampleFile)
{
    flow.OnRun();
    EXPECT_EQ(flow.GetState(), State::Capturing);
    EXPECT_EQ(host.buttonText, "&Stop");
    EXPECT_TRUE(host.abortEnabled);
    EXPECT_EQ(host.busy, 1);
    EXPECT_EQ(host.log.front(), "mode 1");
    EXPECT_EQ(count("close out.smp"), 1) << "an open trace of the output file is closed first";
    EXPECT_EQ(count(std::string("progress ") + easyrun::kTextSampling), 1);
    // The temporary project was written with the translated sequence, and
    // the engine runs its settings.
    EXPECT_EQ(host.tempWrites, 1);
    EXPECT_GT(host.sequencerStates, 0);
    // The engine gets the flow's run settings, an object apart from the project's settings, so
    // what a run fills in for the board does not end up in the project.
    EXPECT_EQ(host.attached, &flow.GetRunSettings());

    host.Advance(250);
    EXPECT_EQ(flow.GetState(), State::Capturing) << "two polls: still capturing";
    host.Advance(50);
    EXPECT_EQ(flow.GetState(), State::Extracting);
    EXPECT_EQ(host.busy, 0);
    EXPECT_TRUE(host.waitCursor);
    EXPECT_EQ(host.buttonText, "&Run");
    EXPECT_TRUE(host.opened.empty()) << "the documents wait for timer 6";
    host.Advance(200);
    EXPECT_EQ(flow.GetState(), State::Idle);
    EXPECT_EQ(host.opened, std::vector<std::string>{"out.smp saved"}) << "the file is kept, saved whole";
    EXPECT_FALSE(host.waitCursor);
    EXPECT_FALSE(host.progressShown);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.messages.empty());
}

struct SeriesCase
{
    const char* output;
    int runs;
    std::vector<std::string> names;
};

TEST_F(EasyCaptureRun, AnAutoRunSeriesNumbersItsSampleFiles)
{
    // The number goes in front of the last dot of the file name: run.v2.smp splits into run.v2 and
    // smp and gives run.v21.smp. A name without an extension still gets the dot, so out becomes
    // "out1.". A series of one capture is numbered too.
    const SeriesCase cases[] = {
        {"out.smp", 3, {"out1.smp saved", "out2.smp saved", "out3.smp saved"}},
        {"out", 1, {"out1. saved"}},
        {"/data/run.v2.smp", 2, {"/data/run.v21.smp saved", "/data/run.v22.smp saved"}},
        // A dot in a folder's name is no extension.
        {"/home/u/.local/caps/capture", 2, {"/home/u/.local/caps/capture1. saved", "/home/u/.local/caps/capture2. saved"}},
        {"/a.b/c.d/out.smp", 1, {"/a.b/c.d/out1.smp saved"}},
    };
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.output);
        ScriptedRunHost h;
        CAnalCapSettings s;
        CEasyCaptureRun series(s, h);
        h.run = &series;
        s.m_strSampleOutput = c.output;
        s.m_bAutoRun = 1;
        s.m_nAutoRunCount = static_cast<DWORD>(c.runs);
        series.OnRun();
        h.Advance(10000);
        EXPECT_EQ(series.GetState(), State::Idle);
        EXPECT_EQ(h.opened, c.names);
        // The template's traces are closed before each capture.
        EXPECT_EQ(h.templateCloses, c.runs);
        EXPECT_EQ(s.m_strSampleOutput, CString(c.output)) << "the project keeps its own name";
    }
}

// A trace the series must close first is still being saved (its close is
// refused): the capture waits, trying again every kSaveWaitMs, and starts
// once the close went through, at the first capture of the series as at a
// later one; the files are numbered as without the wait.
TEST_F(EasyCaptureRun, ACaptureWaitsForATraceStillBeingSaved)
{
    struct WaitCase
    {
        const char* name;
        long before;  // when the closes start to be refused
        long quiet;   // from then, how long no capture starts
    };
    // Three closes are refused, at 0, 1 and 2 times kSaveWaitMs, and the fourth, at 3 times, goes
    // through. The quiet time ends 90 ms after the third, and the capture must start within the
    // next 20 ms, so these numbers fit a kSaveWaitMs of about 100. In the second case the first
    // capture's file opened at 500 ms; at 550 ms, kNextRunMs - 50 is left before the first
    // attempt.
    const WaitCase cases[] = {
        {"first capture", 0, 2 * easyrun::kSaveWaitMs + 90},
        {"second capture", 550, easyrun::kNextRunMs - 50 + 2 * easyrun::kSaveWaitMs + 90},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRunHost h;
        CAnalCapSettings s;
        CEasyCaptureRun series(s, h);
        h.run = &series;
        s.m_strSampleOutput = "out.smp";
        s.m_bAutoRun = 1;
        s.m_nAutoRunCount = 2;
        auto starts = [&h] {
            int n = 0;
            for (const std::string& line : h.log)
                n += line == "start" ? 1 : 0;
            return n;
        };
        // OnRun itself tries the first close, so for the first capture the refusals have to be in
        // place before the call; for the second they are set in the pause after the first capture.
        if (c.before == 0)
            h.savingTraceCloses = 3;
        series.OnRun();
        if (c.before > 0) {
            h.Advance(c.before);
            ASSERT_EQ(series.GetState(), State::BetweenRuns);
            h.savingTraceCloses = 3;
        }
        const int startedBefore = starts();
        h.Advance(c.quiet);
        EXPECT_EQ(starts(), startedBefore) << "a capture started while a trace was being saved";
        EXPECT_EQ(series.GetState(), State::BetweenRuns);
        EXPECT_EQ(h.busy, 0);
        h.Advance(20);
        EXPECT_EQ(starts(), startedBefore + 1) << "the capture did not start once the trace closed";
        EXPECT_EQ(series.GetState(), State::Capturing);

        h.Advance(10000);
        EXPECT_EQ(series.GetState(), State::Idle);
        // Refused attempts use up no number, so the files are still 1 and 2; the close count takes
        // in the two that went through and the three refused.
        EXPECT_EQ(h.opened, (std::vector<std::string>{"out1.smp saved", "out2.smp saved"}));
        EXPECT_EQ(h.templateCloses, 2 + 3);
        EXPECT_TRUE(h.messages.empty());
    }
}

// Stop, by the button or by Run > Stop (the operation lock alone).
TEST_F(EasyCaptureRun, StopOpensTheCaptureAndEndsTheSeries)
{
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "button" : "Run > Stop");
        ScriptedRunHost h;
        CAnalCapSettings s;
        CEasyCaptureRun r(s, h);
        h.run = &r;
        s.m_strSampleOutput = "out.smp";
        s.m_bAutoRun = 1;
        s.m_nAutoRunCount = 3;
        r.OnRun();
        // A thousand polls put the natural end of the capture far beyond the times used here, so
        // only the stop can end it.
        h.pollsUntilComplete = 1000;
        h.Advance(150);
        if (button)
            r.OnRun();  // the button reads "&Stop"
        else
            h.LockOperation();
        // Both ways lead to the same lock: the button's OnRun takes it as well. What was captured
        // up to then is kept, which is why one file is opened, while the two captures left in the
        // series are dropped.
        EXPECT_TRUE(h.locked);
        h.Advance(5000);
        EXPECT_EQ(r.GetState(), State::Idle);
        EXPECT_EQ(h.opened, std::vector<std::string>{"out1.smp saved"});
        int starts = 0;
        for (const std::string& line : h.log)
            starts += line == "start" ? 1 : 0;
        EXPECT_EQ(starts, 1);
        EXPECT_FALSE(h.locked) << "the lock goes with the busy count";
    }
}

TEST_F(EasyCaptureRun, AbortOpensNothingAndTheNextRunStartsANewSeries)
{
    settings.m_bAutoRun = 1;
    settings.m_nAutoRunCount = 3;
    flow.OnRun();
    host.Advance(1000);  // the first capture is open, the second runs
    ASSERT_EQ(host.opened.size(), 1u);
    host.pollsUntilComplete = 1000;
    host.Advance(600);
    ASSERT_EQ(flow.GetState(), State::Capturing);
    flow.OnAbort();
    EXPECT_FALSE(host.abortEnabled);
    EXPECT_EQ(host.buttonText, "&Run");
    host.Advance(5000);
    EXPECT_EQ(flow.GetState(), State::Idle);
    EXPECT_EQ(host.opened.size(), 1u);
    // Extraction ran for the first capture alone. Of the two stops, one belongs to that capture,
    // which ended normally, and one to the aborted second.
    EXPECT_EQ(count("extract"), 1);
    EXPECT_EQ(count("stop"), 2) << "the aborted capture is stopped on the board";

    host.pollsUntilComplete = 1;
    // Cleared so that the list shows the new series alone; its numbers start again at 1 instead of
    // going on from the aborted series.
    host.opened.clear();
    flow.OnRun();
    host.Advance(10000);
    EXPECT_EQ(host.opened, (std::vector<std::string>{"out1.smp saved", "out2.smp saved", "out3.smp saved"}));
}

// Run pressed between two captures of a series ends the series there
// instead of starting a second capture beside the waiting one.
TEST_F(EasyCaptureRun, RunBetweenTwoCapturesEndsTheSeries)
{
    settings.m_bAutoRun = 1;
    settings.m_nAutoRunCount = 3;
    flow.OnRun();
    host.Advance(550);
    ASSERT_EQ(flow.GetState(), State::BetweenRuns);
    flow.OnRun();
    EXPECT_EQ(flow.GetState(), State::Idle);
    host.Advance(5000);
    EXPECT_EQ(count("start"), 1);
    EXPECT_EQ(host.opened.size(), 1u);
}

// The window closing ends what runs: the board's capture is stopped and
// the application is not left busy; nothing opens later.
TEST_F(EasyCaptureRun, CancelEndsTheRunWithoutLeavingTheApplicationBusy)
{
    // A capture ends at 300 ms and its file opens by 500 ms, so the three moments fall into three
    // different phases. By 700 ms one file is already open, which is why the count is taken before
    // Cancel and compared with it afterwards.
    const long moments[] = {150, 420, 700};  // capturing, extracting, between runs
    for (const long at : moments) {
        SCOPED_TRACE(at);
        ScriptedRunHost h;
        CAnalCapSettings s;
        s.m_strSampleOutput = "out.smp";
        s.m_bAutoRun = 1;
        s.m_nAutoRunCount = 3;
        CEasyCaptureRun r(s, h);
        h.run = &r;
        r.OnRun();
        h.Advance(at);
        const size_t opened = h.opened.size();
        r.Cancel();
        EXPECT_EQ(r.GetState(), State::Idle);
        EXPECT_EQ(h.busy, 0);
        EXPECT_FALSE(h.waitCursor);
        // A timer left running would call into a flow whose window is closing.
        EXPECT_TRUE(h.timers.empty());
        h.Advance(5000);
        EXPECT_EQ(h.opened.size(), opened);
        int starts = 0;
        for (const std::string& line : h.log)
            starts += line == "start" ? 1 : 0;
        EXPECT_EQ(starts, 1);
    }
}

// A failure set up on the host before the run, the messages the user must see and how many times
// the board was started. Zero starts means that the run ended before that step.
struct FailureCase
{
    const char* name;
    void (*script)(ScriptedRunHost&);
    std::vector<std::string> messages;
    int starts;
};

TEST_F(EasyCaptureRun, FailuresEndTheRunWithTheirMessages)
{
    // A failed start still counts as one, since the attempt is logged. Its message is left out
    // when the host has a nonzero result code, the sign that the user was told already. A lost
    // timing status and an output file kept open end the run without a message too.
    const FailureCase cases[] = {
        {"board lost while polling", [](ScriptedRunHost& h) { h.present = false; }, {"Hardware not found."}, 1},
        {"start fails", [](ScriptedRunHost& h) { h.startResult = false; }, {"Hardware not found."}, 1},
        {"start fails having told the user",
         [](ScriptedRunHost& h) {
             h.startResult = false;
             h.resultCode = 1;
         },
         {},
         1},
        {"timing status lost", [](ScriptedRunHost& h) { h.timingStatus = -1; }, {}, 1},
        {"output file kept open by the user", [](ScriptedRunHost& h) { h.keepOutputOpen = true; }, {}, 0},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRunHost h;
        CAnalCapSettings s;
        s.m_strSampleOutput = "out.smp";
        CEasyCaptureRun r(s, h);
        h.run = &r;
        c.script(h);
        r.OnRun();
        h.Advance(3000);
        // Whatever the cause, the window must be back in its resting state: the Run button, no
        // abort, not busy and no timer left.
        EXPECT_EQ(r.GetState(), State::Idle);
        EXPECT_EQ(h.buttonText, "&Run");
        EXPECT_EQ(h.messages, c.messages);
        EXPECT_TRUE(h.opened.empty());
        EXPECT_EQ(h.busy, 0);
        EXPECT_FALSE(h.abortEnabled);
        EXPECT_TRUE(h.timers.empty());
        int starts = 0;
        for (const std::string& line : h.log)
            starts += line == "start" ? 1 : 0;
        EXPECT_EQ(starts, c.starts);
    }
}

// A capture that cannot be written ends an auto-run series with a word to
// the user rather than waiting silently with the wait cursor.
TEST_F(EasyCaptureRun, AFailedExtractionEndsTheSeriesAndSaysSo)
{
    settings.m_bAutoRun = 1;
    settings.m_nAutoRunCount = 3;
    // The capture itself succeeds and only the extraction fails, so one start is logged and the
    // two remaining captures of the series are dropped.
    host.extractResult = false;
    flow.OnRun();
    host.Advance(5000);
    EXPECT_EQ(flow.GetState(), State::Idle);
    EXPECT_FALSE(host.waitCursor);
    EXPECT_EQ(count("start"), 1);
    EXPECT_EQ(host.messages, std::vector<std::string>{easyrun::kTextExtractionFailed});
}

TEST_F(EasyCaptureRun, SimulationOpensTheDemonstrationAndShowsTheNotice)
{
    host.simulation = true;
    // Simulation must work without a board: present is false, and yet no "Hardware not found." may
    // appear.
    host.present = false;
    flow.OnRun();
    host.Advance(300 + 200);
    EXPECT_EQ(host.opened, std::vector<std::string>{"demo"});
    EXPECT_EQ(host.notices, 0);
    // The notice comes some time after the document, between 500 and 1300 ms, and a long further
    // wait must not repeat it.
    host.Advance(800);
    EXPECT_EQ(host.notices, 1);
    host.Advance(5000);
    EXPECT_EQ(host.notices, 1);
    EXPECT_EQ(count("extract"), 0);
    EXPECT_TRUE(host.messages.empty());
}

// A demonstration that cannot be stored as the run's file ends the run and
// the rest of its series, with no notice.
TEST_F(EasyCaptureRun, ADemonstrationNotStoredEndsTheSeries)
{
    host.simulation = true;
    host.present = false;
    // The attempt to open the demonstration is recorded even though it fails, so a single "demo"
    // entry shows that the second capture was not tried.
    host.demoResult = false;
    settings.m_bAutoRun = 1;
    settings.m_nAutoRunCount = 3;
    flow.OnRun();
    host.Advance(10000);
    EXPECT_EQ(flow.GetState(), State::Idle);
    EXPECT_EQ(host.opened, std::vector<std::string>{"demo"});
    EXPECT_EQ(host.notices, 0);
    EXPECT_FALSE(host.waitCursor);
    EXPECT_EQ(host.buttonText, "&Run");
}

struct LevelCase
{
    // 29 is the VBus trigger and 30 the current trigger; type 0 uses neither level.
    int trigger;
    float vbus;
    float current;
    const char* message;  // null: the run starts
};

TEST_F(EasyCaptureRun, TheTriggerLevelsAreCheckedBeforeARun)
{
    const char* current = "Please enter value between 3.00 and 760.00 for Operating Current value.";
    const char* vbus = "Please enter value between 0.1 and 7.5 for VBus measurement value.";
    // The limits themselves are accepted, 0.1 and 7.5 for VBus, 3.0 and 760.0 for the current, and
    // values just outside are refused. The last row has both levels out of range and still runs,
    // because its trigger uses neither.
    const LevelCase cases[] = {
        {29, 0.1f, 5, nullptr},   {29, 7.5f, 5, nullptr},  {29, 0.05f, 5, vbus},     {29, 7.6f, 5, vbus},
        {30, 5, 3.0f, nullptr},   {30, 5, 760.0f, nullptr}, {30, 5, 2.99f, current}, {30, 5, 760.5f, current},
        {0, 100.0f, 0.0f, nullptr},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trigger << " " << c.vbus << " " << c.current);
        ScriptedRunHost h;
        CAnalCapSettings s;
        CEasyCaptureRun r(s, h);
        h.run = &r;
        s.m_nTriggerType = c.trigger;
        s.m_fVBusThreshold = c.vbus;
        s.m_fCurrentThreshold = c.current;
        r.OnRun();
        if (c.message) {
            EXPECT_EQ(h.messages, std::vector<std::string>{c.message});
            EXPECT_EQ(r.GetState(), State::Idle);
            // The check comes before the temporary project is written, and the last thing asked of
            // the window is to show the trigger page.
            EXPECT_EQ(h.tempWrites, 0);
            ASSERT_FALSE(h.log.empty());
            EXPECT_EQ(h.log.back(), "trigger page");
        } else {
            EXPECT_TRUE(h.messages.empty());
            EXPECT_EQ(r.GetState(), State::Capturing);
            // The measurement the trigger needs goes to the run.
            EXPECT_EQ(r.GetRunSettings().m_bVBusMeasurement, c.trigger == 29 ? 1u : 0u);
            EXPECT_EQ(r.GetRunSettings().m_bCurrentMeasurement, c.trigger == 30 ? 1u : 0u);
        }
    }
}

// SE1 means both data lines high. The trigger is refused when the two patterns ask for a 1 in the
// same position: X1XX with X1XX is refused, X1XX with 1XXX is not. Speed 0 is high and 3 is auto;
// at speed 1 the same patterns are allowed.
TEST_F(EasyCaptureRun, NoTriggerOnSe1AtHighOrAutoSpeed)
{
    struct Case
    {
        BYTE speed;
        const char* plus;
        const char* minus;
        bool valid;
    };
    const Case cases[] = {
        {0, "X1XX", "X1XX", false}, {3, "1XXX", "1XXX", false}, {1, "X1XX", "X1XX", true},
        {0, "X1XX", "1XXX", true},  {0, "XXXX", "XXXX", true},
    };
    for (const Case& c : cases) {
        // The cast prints the speed as a number; a BYTE would go out as a character.
        SCOPED_TRACE(testing::Message() << int(c.speed) << c.plus << c.minus);
        CAnalCapSettings s;
        s.m_bTimingAnalyzer = 1;
        s.m_dwTimingOption = 1;
        s.SetAnalyzerSpeed(c.speed);
        s.m_highSpeedTimingPatterns = {c.plus, c.minus};
        EXPECT_EQ(easyrun::IsTimingTriggerValid(s), c.valid);
        s.m_dwTimingOption = 0;
        EXPECT_TRUE(easyrun::IsTimingTriggerValid(s)) << "without a timing trigger";
    }
    settings.m_bTimingAnalyzer = 1;
    settings.m_dwTimingOption = 1;
    settings.SetAnalyzerSpeed(0);
    settings.m_highSpeedTimingPatterns = {"1XXX", "1XXX"};
    flow.OnRun();
    EXPECT_EQ(host.messages, std::vector<std::string>{"Ostrelva can not trig on SE1 in high speed."});
    EXPECT_EQ(flow.GetState(), State::Idle);
}

TEST_F(EasyCaptureRun, ADataTriggerFillsTheBoardsDataTriggerRecord)
{
    CDataBlock block;
    block.InsertBits(std::string(80, '0').c_str(), 80, 0);
    // 64 ones followed by 16 zeros: if the record took more than its 64 characters, or took them
    // from the wrong end, a zero would show up.
    block.OverwriteBits((std::string(64, '1') + std::string(16, '0')).c_str(), 80, 0);
    settings.m_dataBlocks.AddEmpty(2);
    *settings.m_dataBlocks.GetAt(1) = block;
    settings.m_nTriggerType = 31;
    settings.m_nTriggerDataPid = 11;
    settings.m_nTriggerDataBlock = 1;
    // The values are chosen to differ, so that a mix-up of related fields, for example the two
    // options 3 and 7 or the two addresses, shows in the checks.
    settings.m_nLengthCondition = 2;
    settings.m_nLengthValue = 12;
    settings.m_nDataTriggerKind = 1;
    settings.m_nDataOption1 = 3;
    settings.m_nDataOption2 = 7;
    settings.m_strAddress[0] = "0000101";
    settings.m_strEndpoint[0] = "0001";
    settings.m_bMultipleTransaction = 1;
    settings.m_strSecondAddress = "0000110";
    settings.m_strSecondEndpoint = "0010";

    CDataTriggerRecord r;
    easyrun::FillDataTrigger(r, settings);
    EXPECT_EQ(r.m_bEnabled, 1u);
    EXPECT_EQ(r.m_nKind, 31u);
    EXPECT_EQ(r.m_nDataPid, 11u);
    EXPECT_EQ(r.m_nDataBlockIndex, 1);
    EXPECT_EQ(std::string(r.m_strDataPattern.c_str()), std::string(64, '1')) << "cut to 64 characters";
    EXPECT_EQ(r.m_nLengthCondition, 2u);
    EXPECT_EQ(r.m_nLengthValue, 12u);
    EXPECT_EQ(r.m_nDataMode, 1u);
    EXPECT_EQ(r.m_bMultipleTransaction, 1u);
    EXPECT_EQ(r.m_nLowBits, 3u);
    EXPECT_EQ(r.m_nSelector, 7u);
    EXPECT_EQ(r.m_strAddress, CString("0000101"));
    EXPECT_EQ(r.m_strEndpoint, CString("0001"));
    EXPECT_EQ(r.m_strSecondAddress, CString("0000110"));
    EXPECT_EQ(r.m_strSecondEndpoint, CString("0010"));

    // With index -1 the typed pattern replaces the block's bits in the same record, which must not
    // keep the 64 ones.
    settings.m_nTriggerDataBlock = -1;
    settings.m_strTriggerDataPattern = "1X01";
    easyrun::FillDataTrigger(r, settings);
    EXPECT_EQ(r.m_strDataPattern, CString("1X01")) << "the typed pattern";

    // A run switches the current chip's trigger on for itself and fills the
    // board's record; the stored custom transaction trigger stays the user's.
    settings.m_bCustomTrigger = 0;
    flow.OnRun();
    EXPECT_EQ(flow.GetRunSettings().m_dwCurrentChipOption, 1u);
    EXPECT_EQ(settings.m_bCustomTrigger, 0u);
    EXPECT_EQ(host.dataTrigger.m_nKind, 31u);
}

TEST_F(EasyCaptureRun, TheCaptureDescriptionTexts)
{
    using namespace easyrun::description;
    struct Case
    {
        int trigger;
        BYTE speed;
        DWORD timing, protocol, loop;
        int boardType;
        const char* name;
        const char* speedText;
        const char* analyzers;
        const char* loopText;
        const char* external;
    };
    // With neither analyzer chosen the text is the same as with both, loop count 0 reads Infinite,
    // and trigger type 31 has no name. The split trigger's name has two spaces before Transaction,
    // and the comparison is exact.
    const Case cases[] = {
        {7, 0, 0, 1, 0, 2, "In Transaction", "High", "Protocol Analyzer", "Infinite", "Bit 0: "},
        {29, 1, 1, 0, 5, 0, "VBus Measurement", "Full/Low", "Timing Analyzer", "Number (5)", "Bit 0: Bit 1: "},
        {31, 3, 1, 1, 1, 3, "", "Auto", "Timing & Protocol Analyzer", "Number (1)", "Bit 0: "},
        {18, 2, 0, 0, 0, 1, "Split Isochronous OUT  Transaction", "Low", "Timing & Protocol Analyzer", "Infinite",
         "Bit 0: Bit 1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        CAnalCapSettings s;
        s.m_nTriggerType = c.trigger;
        s.SetAnalyzerSpeed(c.speed);
        s.m_bTimingAnalyzer = c.timing;
        s.m_bProtocolAnalyzer = c.protocol;
        s.m_dwLoopCounter = c.loop;
        s.m_dwPreTrigger = 30;
        s.m_dwSampleCount = 4321;
        s.m_bSecondPort = 1;
        s.m_ExrCommandList = CExrCommandList(2);
        CCapturePatternSettings d;
        d.m_strTexts[kTriggerName] = "";
        // The memory size is written out in decimal: 0x40000 is 262144. Board types 0 and 1 have a
        // second external trigger bit in the text, types 2 and 3 only the first.
        easyrun::FillCaptureDescription(d, s, {0x40000, c.boardType});
        EXPECT_EQ(d.m_strTexts[kTriggerName], CString(c.name));
        EXPECT_EQ(d.m_strTexts[kAnalyzerSpeed], CString(c.speedText));
        EXPECT_EQ(d.m_strTexts[kAnalyzers], CString(c.analyzers));
        EXPECT_EQ(d.m_strTexts[kExerciserLoop], CString(c.loopText));
        EXPECT_EQ(d.m_strTexts[kMemorySize], CString("262144"));
        EXPECT_EQ(d.m_strTexts[kPreTrigger], CString("30"));
        EXPECT_EQ(d.m_strTexts[kSampleCount], CString("4321"));
        EXPECT_EQ(d.m_strTexts[kExerciserSpeed], CString("Low"));
        EXPECT_EQ(d.m_strTexts[kTriggerEvent], CString("Every_Event"));
        EXPECT_EQ(d.m_strTexts[kExternalTrigger].Left(7), CString("Bit 0: "));
        EXPECT_EQ(d.m_strTexts[kExternalTrigger].Find("Bit 1: ") >= 0, c.boardType < 2);
        EXPECT_EQ(d.m_nValues[kSecondPort], 1);
    }
}

// An exerciser program that no state starts is asked about once: OK
// cancels the run, Cancel runs it and the question is not asked again.
TEST_F(EasyCaptureRun, TheExerciserQuestion)
{
    CExrCommand command;
    ASSERT_TRUE(settings.m_ExrCommandList.Add(&command));
    settings.m_bRunExerciser = 0;
    host.answerOk = true;
    flow.OnRun();
    EXPECT_EQ(host.messages, std::vector<std::string>{"Select Run Exerciser to enable exercising "});
    EXPECT_EQ(flow.GetState(), State::Idle);
    EXPECT_EQ(host.tempWrites, 0);

    host.answerOk = false;
    flow.OnRun();
    EXPECT_EQ(flow.GetState(), State::Capturing);
    // Lets the run end, so that the next OnRun starts a new one instead of stopping this one.
    host.Advance(1000);
    flow.OnRun();
    // The total is two: the cancelled run asked, the second run asked and was let through, and the
    // third did not ask.
    EXPECT_EQ(host.messages.size(), 2u) << "asked once more only";
    EXPECT_GT(flow.GetRunSettings().m_transfers.GetCount(), 0) << "the program was generated";

    // With Run Exerciser the first state starts the program: no question.
    ScriptedRunHost h;
    // A new host starts with no messages, so a question asked by this run would show.
    CEasyCaptureRun r(settings, h);
    h.run = &r;
    settings.m_bRunExerciser = 1;
    r.OnRun();
    EXPECT_TRUE(h.messages.empty());
    EXPECT_TRUE(r.GetRunSettings().StartsExerciser());
}

} // namespace
