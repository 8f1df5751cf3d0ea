// The advanced capture's run flow on a test clock: the checks before a run
// in their order, the two questions asked until Cancel, the note shown once,
// the capture description's texts, and a run and a series end to end with
// the run copy the engine keeps.
#include "app/projects/capture/AdvCaptureRun.h"
#include "ScriptedRunHost.h"

#include "app/model/USBTransfer.h"
#include "app/projects/AnalAdvCapSettings.h"
#include "app/sequencer/MnemonicSet.h"
#include "platform/MessageBox.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using easyrun::State;

class ScriptedAdvHost : public runtest::ScriptedRunHost, public IAdvRunHost
{
public:
    bool sequencerOk = true;
    bool keepAlive = false;
    std::vector<std::string> information;

    void ShowTriggerPage() override { log.push_back("timing page"); }
    void EndPendingPageEdit() override { log.push_back("edit ended"); }
    bool CheckSequencerPage() override
    {
        log.push_back("sequencer checked");
        return sequencerOk;
    }
    void ShowProgramPage() override { log.push_back("program page"); }
    void ShowInformation(const CString& text) override { information.emplace_back(text.c_str()); }
    bool IsKeepAliveGenerationOn() const override { return keepAlive; }
    bool OpenCaptureAskingToSave(const CString& path, bool save) override
    {
        opened.push_back(std::string(path.c_str()) + " asking" + (save ? " saved" : ""));
        return true;
    }
};

// A program transfer: a wrapper (type 4) whose first item is the event or
// packet of the code, or a bulk transfer.
void AddWrapper(CAnalPrjSettings& s, int code, BOOL packet)
{
    CUSBTransfer* transfer = s.m_transfers.AddNew();
    CUSBSplit* split = transfer->AppendNewSplit(9, FALSE);
    split->AddTransaction(20, FALSE);
    split->GetTransactionAt(0)->AddPacket(code, packet);
}

CUSBTransfer* AddBulk(CAnalPrjSettings& s)
{
    CUSBTransfer* transfer = s.m_transfers.AddNew();
    testsupport::AppendPlain(*transfer, CUSBTransaction::TypeAsyncOut, {1, 2});
    transfer->SetType(CUSBTransfer::TypeBulk, FALSE);
    return transfer;
}

void StartExerciser(CAnalPrjSettings& s)
{
    s.m_sequencer.GetState(0)->SetAction(CSeqState::StartExerciser, 1);
}

class AdvCaptureRun : public testing::Test
{
protected:
    AdvCaptureRun() : flow(settings, host)
    {
        host.run = &flow;
        settings.m_strSampleOutput = "out.smp";
        // A full-speed program unless a case says otherwise.
        settings.m_exrProgram.SetSpeed(1);
    }
    bool started() const
    {
        for (const std::string& line : host.log)
            if (line == "start")
                return true;
        return false;
    }
    bool logged(const std::string& entry) const
    {
        for (const std::string& line : host.log)
            if (line == entry)
                return true;
        return false;
    }
    // Lets a started capture end and its documents open.
    void Finish() { host.Advance(1000); }

    platform::ScriptedMessageBoxes boxes;
    CAnalAdvCapSettings settings;
    ScriptedAdvHost host;
    CAdvCaptureRun flow;
};

// Each check stops the run with its own message, or with the page it
// shows; the checks run in order, so an earlier one hides a later one.
TEST_F(AdvCaptureRun, EachCheckStopsTheRunInItsTurn)
{
    struct SCase
    {
        const char* what;
        std::function<void(CAnalAdvCapSettings&, ScriptedAdvHost&)> make;
        std::vector<std::string> messages;     // the flow's own messages
        std::vector<std::string> boxTexts;     // messages the settings show
        std::vector<std::string> information;  // with the information icon
        const char* page;                      // a page shown, or null
        bool runs;
    };
    auto se1 = [](CAnalAdvCapSettings& s, ScriptedAdvHost&) {
        s.m_bTimingAnalyzer = 1;
        s.m_dwTimingOption = 1;
        s.SetAnalyzerSpeed(0);
        s.m_highSpeedTimingPatterns = {"X1XX", "X1XX"};
    };
    auto timers = [](CAnalAdvCapSettings& s, ScriptedAdvHost& h) {
        h.boardType = 1;
        s.m_sequencer.GetState(0)->SetAction(CSeqState::SetTimer1, 1);
    };
    auto highSpeedWithoutReset = [](CAnalAdvCapSettings& s, ScriptedAdvHost&) {
        StartExerciser(s);
        s.m_exrProgram.SetSpeed(0);
        AddWrapper(s, 5, TRUE);
    };
    auto unbalanced = [](CAnalAdvCapSettings& s, ScriptedAdvHost&) {
        StartExerciser(s);
        AddBulk(s)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0)->SetLoopStart(TRUE);
    };
    const SCase cases[] = {
        {"nothing wrong", [](CAnalAdvCapSettings&, ScriptedAdvHost&) {}, {}, {}, {}, nullptr, true},
        {"SE1 at high speed", se1, {easyrun::kTextSe1}, {}, {}, "timing page", false},
        {"SE1 and no output file: the first check speaks",
         [&](CAnalAdvCapSettings& s, ScriptedAdvHost& h) {
             se1(s, h);
             s.m_strSampleOutput = "";
         },
         {easyrun::kTextSe1}, {}, {}, "timing page", false},
        {"busy", [](CAnalAdvCapSettings&, ScriptedAdvHost& h) { h.busy = 1; }, {}, {}, {}, nullptr, false},
        {"the sequencer page refuses", [](CAnalAdvCapSettings&, ScriptedAdvHost& h) { h.sequencerOk = false; }, {},
         {}, {}, nullptr, false},
        {"no output file", [](CAnalAdvCapSettings& s, ScriptedAdvHost&) { s.m_strSampleOutput = ""; }, {},
         {"Enter output file."}, {}, nullptr, false},
        {"timers on a board of type 1", timers, {}, {}, {advrun::kTextTimersCounters}, nullptr, false},
        {"timers on a board of type 2",
         [&](CAnalAdvCapSettings& s, ScriptedAdvHost& h) {
             timers(s, h);
             h.boardType = 2;
         },
         {}, {}, {}, nullptr, true},
        {"high-speed program without a reset", highSpeedWithoutReset, {advrun::kTextHighSpeedStart}, {}, {},
         nullptr, false},
        {"high-speed program with a reset and an SOF",
         [](CAnalAdvCapSettings& s, ScriptedAdvHost&) {
             StartExerciser(s);
             s.m_exrProgram.SetSpeed(0);
             AddWrapper(s, 6, FALSE);
             AddWrapper(s, 5, TRUE);
         },
         {}, {}, {}, nullptr, true},
        {"high-speed program while keep-alives are generated",
         [&](CAnalAdvCapSettings& s, ScriptedAdvHost& h) {
             highSpeedWithoutReset(s, h);
             h.keepAlive = true;
         },
         {}, {}, {}, nullptr, true},
        {"high-speed program in test mode",
         [&](CAnalAdvCapSettings& s, ScriptedAdvHost& h) {
             highSpeedWithoutReset(s, h);
             s.m_bHighSpeedTestMode = 1;
         },
         {}, {}, {}, nullptr, true},
        {"a loop without its end", unbalanced, {}, {"Error in Loop(s) "}, {}, "program page", false},
    };
    for (const SCase& c : cases) {
        CAnalAdvCapSettings s;
        s.m_strSampleOutput = "out.smp";
        s.m_exrProgram.SetSpeed(1);
        ScriptedAdvHost h;
        CAdvCaptureRun run(s, h);
        h.run = &run;
        c.make(s, h);
        const size_t before = boxes.Count();
        run.OnRun();
        std::vector<std::string> shown;
        for (size_t i = before; i < boxes.Count(); ++i)
            shown.emplace_back(boxes.Requests()[i].text);
        EXPECT_EQ(h.messages, c.messages) << c.what;
        EXPECT_EQ(shown, c.boxTexts) << c.what;
        EXPECT_EQ(h.information, c.information) << c.what;
        bool pageShown = false;
        bool started = false;
        for (const std::string& line : h.log) {
            pageShown |= c.page && line == c.page;
            started |= line == "start";
        }
        EXPECT_EQ(pageShown, c.page != nullptr) << c.what;
        EXPECT_EQ(started, c.runs) << c.what;
        EXPECT_EQ(run.GetState(), c.runs ? State::Capturing : State::Idle) << c.what;
        EXPECT_EQ(h.buttonText, c.runs ? "&Stop" : "&Run") << c.what;
        EXPECT_EQ(h.log.front(), "mode 2") << c.what;
        run.Cancel();
    }
}

// OK ends the run and the question comes back; Cancel lets the run go on
// and the question is not asked again by this flow.
TEST_F(AdvCaptureRun, EachQuestionIsAskedUntilItIsAnsweredWithCancel)
{
    struct SCase
    {
        const char* question;
        std::function<void(CAnalAdvCapSettings&)> make;
    };
    const SCase cases[] = {
        {advrun::kTextStartExerciser, [](CAnalAdvCapSettings& s) { AddBulk(s); }},
        {advrun::kTextNonStandardClock,
         [](CAnalAdvCapSettings& s) {
             StartExerciser(s);
             AddBulk(s);
             s.m_bExternalClock = 1;
         }},
    };
    for (const SCase& c : cases) {
        CAnalAdvCapSettings s;
        s.m_strSampleOutput = "out.smp";
        s.m_exrProgram.SetSpeed(1);
        c.make(s);
        ScriptedAdvHost h;
        CAdvCaptureRun run(s, h);
        h.run = &run;
        h.answerOk = true;
        run.OnRun();
        run.OnRun();
        EXPECT_EQ(h.messages, (std::vector<std::string>{c.question, c.question})) << c.question;
        EXPECT_EQ(run.GetState(), State::Idle);
        h.answerOk = false;
        run.OnRun();
        EXPECT_EQ(run.GetState(), State::Capturing) << c.question;
        h.Advance(1000);
        ASSERT_EQ(run.GetState(), State::Idle);
        h.messages.clear();
        run.OnRun();
        EXPECT_TRUE(h.messages.empty()) << c.question << ": asked again after Cancel";
        EXPECT_EQ(run.GetState(), State::Capturing);
        run.Cancel();
    }
}

// The note on SOFs or keep-alives generated between transactions follows
// the speed code word and is shown once, across runs.
TEST_F(AdvCaptureRun, TheBetweenTransactionsNoteIsShownOncePerFlow)
{
    struct SCase
    {
        BYTE speed;
        DWORD speedItem;
        const char* note;
    };
    const SCase cases[] = {
        {1, 100003, advrun::kTextSofsBetween},
        {2, 100004, advrun::kTextKeepAlivesBetween},
        {1, 100006, nullptr},
    };
    for (const SCase& c : cases) {
        CAnalAdvCapSettings s;
        s.m_strSampleOutput = "out.smp";
        s.m_exrProgram.SetSpeed(c.speed);
        s.m_dwSpeedItemCode = c.speedItem;
        s.m_bKeepAliveAtEnd = 1;
        StartExerciser(s);
        AddBulk(s);
        ScriptedAdvHost h;
        CAdvCaptureRun run(s, h);
        h.run = &run;
        run.OnRun();
        h.Advance(1000);
        run.OnRun();
        h.Advance(1000);
        const std::vector<std::string> expected = c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{};
        EXPECT_EQ(h.messages, expected) << c.speedItem;
        EXPECT_TRUE(run.WasNoteShown()) << c.speedItem;
    }
    // A high-speed program's code word becomes 100005 on the way.
    EXPECT_STREQ(advrun::BetweenTransactionsNote(100005), advrun::kTextSofsBetweenSplits);
}

TEST_F(AdvCaptureRun, TheTriggerEventIsNamedByTheProjectsPatterns)
{
    CMnemonicSet patterns;
    patterns.SetName(3, "Setups");
    struct SCase
    {
        int code;
        CString text;
    };
    const SCase cases[] = {
        {3, "Setups"}, {35, "!Setups"}, {0, patterns.GetName(0)}, {39, "!" + patterns.GetName(7)},
        {130, "Every_Event"}, {132, "NONE"}, {64 + 6, "Bus_Reset"}, {20, ""}, {40, ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(advrun::TriggerEventText(c.code, patterns), c.text) << c.code;

    // The description takes it, and the exerciser speed of the program.
    settings.m_capturePatterns.SetName(3, "Setups");
    settings.m_secondPortCondition.SetSingleEvent(35);
    settings.m_exrProgram.SetSpeed(2);
    flow.OnRun();
    EXPECT_EQ(host.description.m_strTexts[easyrun::description::kTriggerEvent], "!Setups");
    EXPECT_EQ(host.description.m_strTexts[easyrun::description::kExerciserSpeed], "Low");
}

// A run copies the project's settings into the run copy, which the engine
// keeps attached through the capture; the trace opened asks to be saved,
// and a series saves each of its numbered traces.
TEST_F(AdvCaptureRun, ARunRunsTheCopyAndASeriesSavesItsTraces)
{
    settings.m_dwSampleCount = 4321;
    flow.OnRun();
    ASSERT_EQ(flow.GetState(), State::Capturing);
    EXPECT_EQ(host.attached, &flow.GetRunCopy());
    EXPECT_NE(&flow.GetRunCopy(), static_cast<CAnalPrjSettings*>(&settings));
    EXPECT_EQ(flow.GetRunCopy().m_dwSampleCount, 4321u);
    EXPECT_EQ(host.tempWrites, 0) << "the project itself is run: no temporary project";
    host.attached = nullptr;
    Finish();
    EXPECT_EQ(host.attached, nullptr) << "the run copy stays attached; it is not attached again";
    EXPECT_EQ(host.opened, std::vector<std::string>{"out.smp asking"});

    host.opened.clear();
    settings.m_bAutoRun = 1;
    settings.m_nAutoRunCount = 2;
    flow.OnRun();
    EXPECT_EQ(flow.GetTotalRuns(), 2);
    Finish();
    Finish();
    EXPECT_EQ(host.opened, (std::vector<std::string>{"out1.smp asking saved", "out2.smp asking saved"}));
    EXPECT_EQ(flow.GetState(), State::Idle);
}

// In simulation the demonstration sample opens with the notice.
TEST_F(AdvCaptureRun, SimulationOpensTheDemonstrationWithTheNotice)
{
    host.simulation = true;
    flow.OnRun();
    host.Advance(3000);
    EXPECT_EQ(host.opened, std::vector<std::string>{"demo"});
    EXPECT_EQ(host.notices, 1);
}

} // namespace
