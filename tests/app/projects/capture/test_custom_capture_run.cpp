// The capture run of a custom project on a test clock: the checks before a
// run in their order, the easy trigger's level checks, single runs, auto-run
// series, Stop and Abort, simulation, and a timing analyzer that fails. The
// host records what the run asks of the window, the frame and the engine.
#include "app/projects/capture/CustomCaptureRun.h"

#include "ScriptedRunHost.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/hardware/CurrentChip.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/sequencer/Sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using easyrun::State;

// The easy run's scripted host with what the custom run asks beyond it.
class ScriptedCustomHost : public runtest::BasicScriptedRunHost<CCustomCaptureRun>, public ICustomCaptureHost
{
public:
    // --- what the custom run asks beyond the easy one
    bool noRecordedData = false;
    // With these defaults a plain project passes the checks and starts capturing, so a test
    // changes just the answer it is about.
    bool sequencerLeaves = true;
    bool outputFilesPass = true;
    bool skipHighSpeed = false;
    int loops = 0;
    int commits = 0;
    std::vector<customprj::EPage> pages;
    // Wait notices are kept apart from the message boxes, so a test can tell which of the two ways
    // a refusal was shown.
    std::vector<std::string> notices1500;
    void ShowPage(customprj::EPage page) override { pages.push_back(page); }
    void CommitPageEdits() override { ++commits; }
    bool SequencerCanLeave() override { return sequencerLeaves; }
    bool HasNoRecordedData() override { return noRecordedData; }
    void ShowWaitNotice(const CString& text) override { notices1500.emplace_back(text.c_str()); }
    bool SkipHighSpeedProgramCheck() override { return skipHighSpeed; }
    bool CheckOutputFiles(CAnalPrjSettings&) override { return outputFilesPass; }
    int CheckLoops(CTransferList&) override { return loops; }
};

// Fixture with one project, one host and one run. Tests edit the settings and the host after the
// run is built and expect the next OnRun to see the edits, so the run has to work on these very
// objects and not on copies taken at construction.
class CustomCaptureRun : public testing::Test
{
protected:
    CustomCaptureRun() : flow(settings, false, host)
    {
        // The run needs the host to be built and the host needs the run to drive it, so the host
        // gets its pointer here, once the run exists.
        host.run = &flow;
        settings.m_strSampleOutput = "out.smp";
    }
    // Counts log entries that equal the text exactly; an entry that merely contains it does not
    // count.
    int count(const std::string& entry) const
    {
        int n = 0;
        for (const std::string& line : host.log)
            n += line == entry ? 1 : 0;
        return n;
    }

    // The order of these three members matters: the run takes references to the settings and the
    // host, so both are declared before it, which builds them first and destroys them last.
    CAnalCapSettings settings;
    ScriptedCustomHost host;
    CCustomCaptureRun flow;
};

// Gives the sequencer's first state a StartExerciser action, adding a state when there is none. A
// project with transfers but without this action raises the start question, so tests of other
// program checks call this first to get past it.
void startExerciserInFirstState(CAnalPrjSettings& s)
{
    CSeqState* state = s.m_sequencer.GetStateCount() > 0 ? s.m_sequencer.GetState(0) : s.m_sequencer.AddState();
    state->SetAction(CSeqState::StartExerciser, 1);
}

// Follows one run on the test clock: at 300 the capture is over and the upload runs, and at 500
// the run is idle again with its sample file open.
TEST_F(CustomCaptureRun, AnAdvancedRunCapturesAndOpensTheSampleFileItLeavesInPlace)
{
    flow.OnRun(false);
    // OnRun(false) selects the advanced procedure, logged as "mode 2"; OnRun(true) selects the
    // easy one, logged as "mode 1". The mode has to be the first thing the run asks for, before
    // any check can refuse.
    EXPECT_EQ(host.log.front(), "mode 2");
    EXPECT_EQ(flow.GetState(), State::Capturing);
    EXPECT_EQ(host.buttonText, "&Stop");
    EXPECT_TRUE(host.abortEnabled);
    EXPECT_EQ(host.busy, 1);
    EXPECT_EQ(count("close out.smp"), 1) << "an open trace of the output file is closed first";
    EXPECT_EQ(host.attached, &flow.GetRunSettings()) << "the engine runs the copy, not the project";
    EXPECT_EQ(host.tempWrites, 0) << "a custom project writes no temporary project";

    host.Advance(300);
    EXPECT_EQ(flow.GetState(), State::Extracting);
    // The busy mark covers the capture alone: it is gone while the state is still Extracting.
    EXPECT_EQ(host.busy, 0);
    host.Advance(200);
    EXPECT_EQ(flow.GetState(), State::Idle);
    EXPECT_EQ(count("extract"), 1);
    EXPECT_EQ(host.opened, std::vector<std::string>{"out.smp saved"}) << "the file is kept, saved whole";
    EXPECT_EQ(host.buttonText, "&Run");
    EXPECT_FALSE(host.abortEnabled);
    // A timer left behind would go on calling into a run that is already idle.
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.messages.empty());
}

// Each row sets up one fault; the run must refuse with its message (or
// page, or popup) and leave the project idle, the button at "&Run".
struct RefusalCase
{
    const char* name;
    // Called after the run is built and before OnRun, so it can change both the project and the
    // host's answers.
    std::function<void(CAnalCapSettings&, ScriptedCustomHost&)> setup;
    // The last message box expected; empty means that none may appear. The notice below is read
    // the same way, while the pages must match as a whole list.
    std::string message;
    std::vector<customprj::EPage> pages;
    std::string notice;
};

// The second row is the one that pins an order: it sets two faults at once and expects the SE1
// message and page with no notice, so the SE1 check has to come before the one for recorded data.
TEST_F(CustomCaptureRun, TheAdvancedChecksRefuseInTheirOrder)
{
    // Both high-speed patterns ask for a 1 in the same position, which on USB's two data lines is
    // a single-ended one. The speed is set to 0, high speed, where the run refuses such a trigger.
    auto se1 = [](CAnalCapSettings& s, ScriptedCustomHost&) {
        s.m_bTimingAnalyzer = 1;
        s.m_dwTimingOption = 1;
        s.SetAnalyzerSpeed(0);
        s.m_highSpeedTimingPatterns = {"X1XX", "X1XX"};
    };
    const RefusalCase cases[] = {
        {"SE1 trigger at high speed", se1, easyrun::kTextSe1, {customprj::PageTimingAnalyzer}, ""},
        {"SE1 before the no-recorded-data popup",
         [&](CAnalCapSettings& s, ScriptedCustomHost& h) {
             se1(s, h);
             h.noRecordedData = true;
         },
         easyrun::kTextSe1, {customprj::PageTimingAnalyzer}, ""},
        {"no recorded data", [](CAnalCapSettings&, ScriptedCustomHost& h) { h.noRecordedData = true; }, "", {},
         customrun::kTextNoRecordedData},
        {"sequencer page keeps the focus",
         [](CAnalCapSettings&, ScriptedCustomHost& h) { h.sequencerLeaves = false; }, "", {}, ""},
        {"output files", [](CAnalCapSettings&, ScriptedCustomHost& h) { h.outputFilesPass = false; }, "", {}, ""},
        {"timers on a fixed-speed board",
         [](CAnalCapSettings& s, ScriptedCustomHost& h) {
             // Board type 1 refuses sequencer timers; type 2 accepts the same action in the test
             // after this one. The action alone is enough, no transfer is needed.
             h.boardType = 1;
             s.m_sequencer.AddState()->SetAction(CSeqState::SetTimer1, 1);
         },
         customrun::kTextTimersNotSupported, {}, ""},
        {"program without a start, OK",
         [](CAnalCapSettings& s, ScriptedCustomHost& h) {
             s.m_transfers.AddNew();
             // OK on this question ends the run and Cancel lets it go on, so the row has to answer
             // OK to see a refusal.
             h.answerOk = true;
         },
         customrun::kTextStartExerciserState0, {}, ""},
        {"non-standard clock, OK",
         [](CAnalCapSettings& s, ScriptedCustomHost& h) {
             // The start action keeps the start question away, and speed 1 keeps the row off the
             // high-speed program check that the next row meets with speed 0. What remains to
             // object to is the external clock.
             startExerciserInFirstState(s);
             s.m_ExrCommandList.SetSpeed(1);
             s.m_transfers.AddNew();
             s.m_bExternalClock = 1;
             h.answerOk = true;
         },
         customrun::kTextNonStandardClock, {}, ""},
        {"high-speed program without reset and SOFs",
         [](CAnalCapSettings& s, ScriptedCustomHost&) {
             startExerciserInFirstState(s);
             s.m_ExrCommandList.SetSpeed(0);
             s.m_transfers.AddNew();
         },
         customrun::kTextHighSpeedProgram, {}, ""},
        {"program loops", [](CAnalCapSettings&, ScriptedCustomHost& h) { h.loops = 1; }, "",
         {customprj::PageUsb2ExerciserProgram}, ""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The host's messages, pages and log add up over its life, so each row gets its own host,
        // project and run; sharing them would let one row's refusal satisfy the next.
        ScriptedCustomHost h;
        CAnalCapSettings s;
        s.m_strSampleOutput = "out.smp";
        CCustomCaptureRun run(s, false, h);
        h.run = &run;
        c.setup(s, h);
        // The button is set to "&Stop" beforehand, so finding "&Run" afterwards proves that the
        // refusal restored the caption and did not merely leave it alone.
        h.buttonText = "&Stop";
        run.OnRun(false);
        EXPECT_EQ(run.GetState(), State::Idle);
        EXPECT_EQ(h.buttonText, "&Run");
        EXPECT_EQ(h.busy, 0);
        EXPECT_TRUE(h.timers.empty());
        EXPECT_EQ(h.messages.empty() ? std::string() : h.messages.back(), c.message);
        EXPECT_EQ(h.pages, c.pages);
        EXPECT_EQ(h.notices1500.empty() ? std::string() : h.notices1500.back(), c.notice);
        // A refusal has to come before the engine is started, not after a start that is then taken
        // back.
        EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "start"), 0);
    }
}

TEST_F(CustomCaptureRun, TimersAreAllowedOnAutoSpeedBoardsAndTheSkipFlagPassesAHighSpeedProgram)
{
    settings.m_sequencer.AddState()->SetAction(CSeqState::SetTimer1, 1);
    host.boardType = 2;
    flow.OnRun(false);
    EXPECT_EQ(flow.GetState(), State::Capturing);
    flow.Cancel();

    // The second half needs its own host and project, because the first project holds a timer
    // action and its host has already logged a run. Its setup is that of the refused high-speed
    // program, with the skip flag as the difference.
    ScriptedCustomHost h;
    CAnalCapSettings s;
    CCustomCaptureRun run(s, false, h);
    h.run = &run;
    startExerciserInFirstState(s);
    s.m_ExrCommandList.SetSpeed(0);
    s.m_transfers.AddNew();
    h.skipHighSpeed = true;
    run.OnRun(false);
    EXPECT_EQ(run.GetState(), State::Capturing);
    EXPECT_TRUE(h.messages.empty());
    run.Cancel();
}

TEST_F(CustomCaptureRun, CancelOnAQuestionGoesOnAndSilencesItForTheView)
{
    settings.m_transfers.AddNew();
    // False stands for Cancel, which here means "run anyway".
    host.answerOk = false;
    flow.OnRun(false);
    ASSERT_EQ(host.messages, std::vector<std::string>{customrun::kTextStartExerciserState0});
    EXPECT_EQ(flow.GetState(), State::Capturing);
    // 1000 is more than the 300 of the capture and the 200 of the upload, so the run is idle and
    // the next OnRun starts a new one instead of stopping this one.
    host.Advance(1000);
    ASSERT_EQ(flow.GetState(), State::Idle);
    flow.OnRun(false);
    EXPECT_EQ(host.messages.size(), 1u) << "asked once per view";
    host.Advance(1000);
    flow.ResetQuestions();
    flow.OnRun(false);
    EXPECT_EQ(host.messages.size(), 2u) << "asked again once the view prepares its kind again";
    flow.Cancel();
}

TEST_F(CustomCaptureRun, TheSofNoticeIsGivenOncePerViewBySpeedCode)
{
    const std::pair<DWORD, const char*> cases[] = {
        {100003, customrun::kTextSofs}, {100004, customrun::kTextKeepAlives}, {100005, customrun::kTextSofsSplits}};
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        ScriptedCustomHost h;
        CAnalCapSettings s;
        CCustomCaptureRun run(s, false, h);
        h.run = &run;
        // With a start action present the start question stays away, which leaves the notice as
        // the one message expected.
        startExerciserInFirstState(s);
        s.m_transfers.AddNew()->SetType(CUSBTransfer::TypeBulk, FALSE);
        s.m_ExrCommandList.SetSpeed(1);
        s.m_dwProgramBuilder = 1;
        s.m_dwSpeedItemCode = code;
        h.skipHighSpeed = true;
        run.OnRun(false);
        h.Advance(1000);
        // The second run must add no message. Comparing the whole list with a single text below
        // checks the wording and the "once" together.
        run.OnRun(false);
        h.Advance(1000);
        EXPECT_EQ(h.messages, std::vector<std::string>{text});
    }
}

struct SeriesCase
{
    const char* output;
    // Zero is a valid count: the series ends at once, opens nothing and leaves the run idle.
    int runs;
    std::vector<std::string> names;
};

// The run number goes in front of the extension: the second run of "out.smp" writes "out2.smp". A
// name without an extension gets the number and a bare dot, so "base" becomes "base2.". The word
// "saved" after each name comes from the test host and shows that the file was saved whole.
TEST_F(CustomCaptureRun, AnAutoRunSeriesNumbersAndSavesItsSampleFiles)
{
    const SeriesCase cases[] = {
        {"out.smp", 3, {"out1.smp saved", "out2.smp saved", "out3.smp saved"}},
        {"base", 3, {"base1. saved", "base2. saved", "base3. saved"}},
        {"out.smp", 0, {}},
    };
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.output + std::to_string(c.runs));
        ScriptedCustomHost h;
        CAnalCapSettings s;
        CCustomCaptureRun series(s, false, h);
        h.run = &series;
        s.m_strSampleOutput = c.output;
        s.m_bAutoRun = 1;
        s.m_nAutoRunCount = static_cast<DWORD>(c.runs);
        series.OnRun(false);
        // One round takes 300 for the capture, 200 for the upload and 500 for the pause, so three
        // rounds need at most 3000 and this leaves ample room for a run too many to show up.
        h.Advance(10000);
        EXPECT_EQ(series.GetState(), State::Idle);
        EXPECT_EQ(h.opened, c.names);
        EXPECT_EQ(h.templateCloses, c.runs);
        EXPECT_EQ(h.busy, 0);
        // The numbered names belong to the run's copy of the settings. Written into the project
        // they would pile up, and a second series would start from "out3.smp".
        EXPECT_EQ(s.m_strSampleOutput, CString(c.output)) << "the project keeps its own name";
    }
}

TEST_F(CustomCaptureRun, StopDuringTheSecondOfFiveUploadsThatCaptureAndEndsTheSeries)
{
    settings.m_bAutoRun = 1;
    settings.m_nAutoRunCount = 5;
    flow.OnRun(false);
    // At 1000 the first file is open and the second capture has just begun, which is the moment
    // the test wants to stop.
    host.Advance(300 + 200 + 500);  // the first capture, its upload, the pause
    ASSERT_EQ(host.opened.size(), 1u);
    ASSERT_EQ(flow.GetState(), State::Capturing);
    // While a capture runs, OnRun acts as Stop. The caption changes back immediately, but the
    // capture in hand is still uploaded, so two files open and the third run never starts.
    flow.OnRun(false);  // the button reads "&Stop"
    EXPECT_EQ(host.buttonText, "&Run");
    host.Advance(10000);
    EXPECT_EQ(host.opened, (std::vector<std::string>{"out1.smp saved", "out2.smp saved"}));
    EXPECT_EQ(flow.GetState(), State::Idle);
    EXPECT_EQ(host.busy, 0);
    EXPECT_FALSE(host.locked) << "the lock ends with the busy mark";
}

TEST_F(CustomCaptureRun, AbortStopsTheCaptureUploadsNothingAndEndsTheSeries)
{
    settings.m_bAutoRun = 1;
    settings.m_nAutoRunCount = 5;
    flow.OnRun(false);
    // Abort comes at 100, before the capture would end at 300. Unlike Stop it discards the
    // capture: no extraction and no file, and the single "start" in the log shows that the
    // remaining four runs are dropped.
    host.Advance(100);
    flow.OnAbort();
    EXPECT_FALSE(host.abortEnabled);
    host.Advance(10000);
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(count("extract"), 0);
    EXPECT_EQ(count("stop"), 1) << "the board is stopped";
    EXPECT_EQ(count("start"), 1);
    EXPECT_EQ(flow.GetState(), State::Idle);
    EXPECT_EQ(host.busy, 0);
}

TEST_F(CustomCaptureRun, InSimulationModeTheDemonstrationSampleOpensWithItsNotice)
{
    host.simulation = true;
    flow.OnRun(false);
    host.Advance(5000);
    EXPECT_EQ(host.opened, std::vector<std::string>{"demo"});
    EXPECT_EQ(host.notices, 1);
    // The demonstration sample stands in for a captured one, so there is nothing to extract from a
    // board.
    EXPECT_EQ(count("extract"), 0);
    EXPECT_EQ(flow.GetState(), State::Idle);
}

// Three failures follow one another on the same run, so each also checks that the one before left
// it able to start again.
TEST_F(CustomCaptureRun, FailuresWhileCapturingEndTheBusyMarkAndStopTheBoard)
{
    // A timing analyzer that reads as failed.
    settings.m_bTimingAnalyzer = 1;
    flow.OnRun(false);
    // Set after OnRun, so that the start succeeds and the failure is met while the capture is
    // being watched.
    host.timingStatus = -1;
    host.Advance(100);
    EXPECT_EQ(flow.GetState(), State::Idle);
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(count("stop"), 1);
    EXPECT_EQ(host.buttonText, "&Run");
    EXPECT_TRUE(host.timers.empty());
    // The board goes away.
    host.timingStatus = 0;
    flow.OnRun(false);
    // The board disappears after a good start, which takes the run through its check during the
    // capture and not through the checks before it.
    host.present = false;
    host.Advance(100);
    EXPECT_EQ(host.messages.back(), easyrun::kTextHardwareNotFound);
    EXPECT_EQ(host.busy, 0);
    // The engine refuses to start.
    host.present = true;
    host.startResult = false;
    flow.OnRun(false);
    // The message list is not cleared between the failures, so this is the total for all three.
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(host.buttonText, "&Run");
}

// Type 29 is judged by its VBus level and type 30 by its current. The rows lie close to the
// limits: a current of 760.0 runs and 760.5 is refused, so the upper limit itself belongs to the
// range, while 2.9 falls below the lower one.
TEST_F(CustomCaptureRun, TheEasyProcedureChecksTheTriggerLevelsAndTranslatesIntoTheCopy)
{
    struct LevelCase
    {
        int type;
        float vbus;
        float current;
        bool runs;
    };
    const LevelCase cases[] = {
        {29, 0.05f, 5.0f, false}, {29, 7.5f, 5.0f, true}, {30, 5.0f, 2.9f, false},
        {30, 5.0f, 760.0f, true}, {30, 5.0f, 760.5f, false},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.vbus) + " " + std::to_string(c.current));
        ScriptedCustomHost h;
        CAnalCapSettings s;
        CCustomCaptureRun run(s, false, h);
        h.run = &run;
        s.m_nTriggerType = c.type;
        s.m_fVBusThreshold = c.vbus;
        s.m_fCurrentThreshold = c.current;
        run.OnRun(true);
        EXPECT_EQ(h.log.front(), "mode 1");
        EXPECT_EQ(run.GetState() == State::Capturing, c.runs);
        if (!c.runs) {
            // A refused level brings the easy capture page to the front, where the value can be
            // corrected, with one message and no more.
            EXPECT_EQ(h.pages, std::vector<customprj::EPage>{customprj::PageEasyCapture});
            EXPECT_EQ(h.messages.size(), 1u);
        } else {
            EXPECT_GT(run.GetRunSettings().m_sequencer.GetStateCount(), 0) << "the trigger was translated";
            // These two flags are read from the project and not from the run's copy: the easy
            // procedure switches on the measurement its trigger needs and leaves the other off.
            EXPECT_EQ(s.m_bVBusMeasurement != 0, c.type == 29);
            EXPECT_EQ(s.m_bCurrentMeasurement != 0, c.type == 30);
        }
        // Cancel is called for refused rows too, where nothing is running; the busy mark has to be
        // at 0 either way.
        run.Cancel();
        EXPECT_EQ(h.busy, 0);
    }
}

TEST_F(CustomCaptureRun, TheCaptureDescriptionIsFilledByMemberNumber)
{
    // Whatever an earlier run left goes: a reset puts every value back,
    // member 6 to 4.
    for (int& value : host.description.m_nValues)
        value = 9;
    host.description.m_strTexts[CCapturePatternSettings::TextIndex(14)] = "stale";
    host.boardType = 1;
    settings.m_nTriggerType = 1;  // an easy trigger: not the advanced procedure's
    // This value and the ones below are chosen to be recognisable in the table of texts: 4321 has
    // to turn up as member 32, the pre-trigger 30 as member 16 and the loop counter 7 as "Number
    // (7)" in member 22.
    settings.m_dwSampleCount = 4321;
    settings.m_dwPreTrigger = 30;
    settings.m_bTimingAnalyzer = 1;
    settings.m_bProtocolAnalyzer = 0;
    settings.SetAnalyzerSpeed(3);
    settings.m_nBusSpeedCode = 4;
    settings.m_nClockChoice = 0;
    settings.m_dwLoopCounter = 7;
    settings.m_bSecondPort = 1;
    settings.m_bKeepAliveAtEnd = 1;
    // Member 20 has to show this name with an exclamation mark in front, so the text is built from
    // the pattern's own name.
    settings.m_capturePatterns.SetName(2, "MyPattern");
    settings.m_secondPortCondition.SetSingleEvent(0x22);
    flow.OnRun(false);
    // A reference to the host's description, not a snapshot, so it shows what the latest run
    // wrote.
    const CCapturePatternSettings& d = host.description;
    const std::pair<int, const char*> texts[] = {
        {14, ""},        {15, "262144"},        {16, "30"},     {17, "Timing Analyzer"}, {18, "Auto"},
        {19, "2   MHz"}, {20, "!MyPattern"},    {22, "Number (7)"}, {32, "4321"},
    };
    // Member numbers are not array positions. Texts and numbers sit in two separate arrays, and
    // TextIndex and ValueIndex turn a member number into its place in the right one.
    for (const auto& [member, text] : texts)
        EXPECT_EQ(d.m_strTexts[CCapturePatternSettings::TextIndex(member)], CString(text)) << "member " << member;
    const std::pair<int, int> values[] = {{2, 0}, {3, 0}, {4, 0}, {6, 4}, {7, 0}, {8, 0}, {9, 0},
                                          {26, 0}, {27, 0}, {28, 1}, {29, 0}, {30, 1}, {31, 0}, {33, 0}};
    for (const auto& [member, value] : values)
        EXPECT_EQ(d.m_nValues[CCapturePatternSettings::ValueIndex(member)], value) << "member " << member;
    flow.Cancel();
}

// The easy data trigger switches the current chip on for the run only: the
// project's stored custom transaction trigger keeps its value. The trace's
// description keeps the trigger for its trigger information; another
// trigger type leaves those members at their reset values.
TEST_F(CustomCaptureRun, TheEasyDataTriggerSetsTheCurrentChipAndTheTracesTriggerMembers)
{
    settings.m_nTriggerType = CAnalCapSettings::triggerDataPattern;
    // PID 11 is DATA1, which the description stores as choice 2.
    settings.m_nTriggerDataPid = 11;
    // With -1 no data block is chosen, so the typed pattern on the next line is what the trigger
    // uses.
    settings.m_nTriggerDataBlock = -1;
    settings.m_strTriggerDataPattern = "1010XXXX";
    settings.m_strEndpoint[0] = "0001";
    settings.m_strAddress[0] = "0000011";
    // Set to 1 beforehand so that a run which overwrote or cleared the user's own trigger would be
    // noticed below.
    settings.m_bCustomTrigger = 1;
    settings.m_dwCurrentChipKind = 1;
    flow.OnRun(true);
    ASSERT_EQ(flow.GetState(), State::Capturing) << (host.messages.empty() ? "" : host.messages.back());
    EXPECT_EQ(flow.GetRunSettings().m_dwCurrentChipOption, 1u) << "the run programs the current chip's trigger";
    EXPECT_EQ(settings.m_bCustomTrigger, 1u) << "the stored custom transaction trigger is the user's";
    EXPECT_EQ(host.dataTrigger.m_strDataPattern, CString("1010XXXX"));
    const CCapturePatternSettings& d = host.description;
    EXPECT_EQ(d.m_nTriggerDataType, 2) << "DATA1";
    EXPECT_EQ(d.m_nTriggerTransactionType, 1) << "any transaction";
    EXPECT_EQ(d.m_strTriggerPattern, CString("1010XXXX"));
    EXPECT_EQ(d.m_strTriggerEndpoint, CString("0001"));
    EXPECT_EQ(d.m_strTriggerAddress, CString("0000011"));
    EXPECT_EQ(d.m_nValues[CCapturePatternSettings::ValueIndex(4)], -1);
    EXPECT_EQ(d.m_nValues[CCapturePatternSettings::ValueIndex(8)], 1);
    flow.Cancel();

    // The same host is used again, so the pattern, endpoint and address of the first run are still
    // in its description when this run starts and have to be cleared by it.
    settings.m_nTriggerType = 1;
    settings.m_bCustomTrigger = 0;
    flow.OnRun(true);
    ASSERT_EQ(flow.GetState(), State::Capturing);
    EXPECT_EQ(flow.GetRunSettings().m_dwCurrentChipOption, 0u);
    EXPECT_EQ(settings.m_bCustomTrigger, 0u);
    EXPECT_EQ(d.m_nTriggerDataType, 16) << "the reset value";
    EXPECT_TRUE(d.m_strTriggerPattern.IsEmpty());
    // Member 8 is 1 after both easy runs and 0 after the advanced one below, so it follows the
    // procedure and not the kind of trigger.
    EXPECT_EQ(d.m_nValues[CCapturePatternSettings::ValueIndex(8)], 1);
    flow.Cancel();

    // The advanced procedure fills none of them.
    settings.m_nTriggerType = CAnalCapSettings::triggerDataPattern;
    // The data trigger is chosen again but run through the advanced procedure, which shows that
    // the trigger type alone does not fill these members.
    flow.OnRun(false);
    EXPECT_TRUE(d.m_strTriggerPattern.IsEmpty());
    EXPECT_EQ(d.m_nValues[CCapturePatternSettings::ValueIndex(8)], 0);
    flow.Cancel();
}

// The choices follow the PIDs in numeric order: 3, 7, 11 and 15 (DATA0, DATA2, DATA1 and MDATA)
// give 0 to 3, so DATA1 is choice 2 and not 1. The page's "Any Data" code 16 gives 4, and so does
// 0, which is no data PID.
TEST(CustomCaptureDescription, DataPidsMapToTheDataTypeChoices)
{
    const std::pair<int, int> cases[] = {{3, 0}, {7, 1}, {11, 2}, {15, 3}, {16, 4}, {0, 4}};
    for (const auto& [pid, choice] : cases)
        EXPECT_EQ(customrun::DataTypeChoiceOfPid(pid), choice) << "pid " << pid;
}

} // namespace
