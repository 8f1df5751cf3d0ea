// The root capture-project object called as the bus calls it, on a program
// in simulation with a board it can attach: the analyzer type both ways,
// the pre-trigger share, the sample count against the board's memory, the
// output files through the settings' path check, the project file, what a
// run checks before it touches the project, and the run and stop of a
// capture on the board.
#include "AutomationBoard.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/CaptureAndTrigger.h"
#include "app/automation/CaptureProject.h"
#include "app/automation/UsbGeneralServices.h"
#include "app/exerciser/ExrCommand.h"
#include "app/sequencer/Sequencer.h"
#include "platform/MessageBox.h"
#include "support/CaptureSessions.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using namespace automation;
using automationtest::CAutomationBoard;

// Calls the project object directly, with no bus between. The program starts in simulation without
// a live board; a test that needs one attaches it through CUsbGeneralServices on the same host.
// m_project is declared last because it is built on the board's host.
class CaptureProjectObject : public testing::Test
{
protected:
    std::string Path(const std::string& name) const { return m_board.Temp().Path(name); }

    testsupport::CModelHost m_model;
    CAutomationBoard m_board;
    CUsbEasyDataCapturePrj m_project{m_board.host};
};

TEST_F(CaptureProjectObject, TheAnalyzerTypeReadsBackAndNeitherAnalyzerReadsAsBoth)
{
    struct Case
    {
        short type;
        DWORD protocol, timing;
    };
    // The type maps to two flags: 0 is the protocol analyzer alone, 1 the timing analyzer alone, 2
    // both. The row with 0 comes last, because the refused values below are expected to leave 0 in
    // place.
    for (const Case c : {Case{1, 0, 1}, Case{2, 1, 1}, Case{0, 1, 0}}) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(m_project.SetAnalyzerType(c.type), StatusOk);
        EXPECT_EQ(m_project.GetProject().m_bProtocolAnalyzer, c.protocol);
        EXPECT_EQ(m_project.GetProject().m_bTimingAnalyzer, c.timing);
        EXPECT_EQ(m_project.GetAnalyzerType(), c.type);
    }
    for (short refused : {3, -1}) {
        EXPECT_EQ(m_project.SetAnalyzerType(refused), StatusBadArgument);
        EXPECT_EQ(m_project.GetAnalyzerType(), 0);
    }
    // The timing flag is already 0 from the last row, so now neither analyzer is set. The setter
    // cannot produce this state, but the getter still has to answer something for it, and answers
    // 2.
    m_project.GetProject().m_bProtocolAnalyzer = 0;
    EXPECT_EQ(m_project.GetAnalyzerType(), 2);
}

TEST_F(CaptureProjectObject, PreTriggerAndSampleCountTakeOnlyTheirRanges)
{
    struct Case
    {
        short percent;
        long result;
    };
    // The accepted range is 1 to 99. The refused values come first and 99 last, so the read after
    // the loop shows the last accepted value.
    for (const Case c : {Case{0, StatusBadArgument}, Case{100, StatusBadArgument}, Case{-5, StatusBadArgument},
                         Case{1, StatusOk}, Case{99, StatusOk}}) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(m_project.SetPreTrigger(c.percent), c.result);
    }
    EXPECT_EQ(m_project.GetPreTrigger(), 99);

    // The simulated program's memory: the count must stay below it.
    const long memory = m_board.hardware.GetSampleMemorySize(0);
    // Makes 10, the smallest count allowed, lie below the memory size; otherwise the row that
    // accepts 10 would contradict the upper limit.
    ASSERT_GT(memory, 10);
    struct CountCase
    {
        long count;
        long result;
    };
    // The accepted range is 10 to memory - 1, and the rows stand on both sides of each edge. The
    // order matters again, since the last accepted count is read back.
    for (const CountCase c : {CountCase{9, StatusBadArgument}, CountCase{-1, StatusBadArgument},
                              CountCase{memory, StatusBadArgument}, CountCase{10, StatusOk},
                              CountCase{memory - 1, StatusOk}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(m_project.SetSamplesNo(c.count), c.result);
    }
    EXPECT_EQ(m_project.GetSamplesNo(), memory - 1);

    m_project.SetEntireMemory(TRUE);
    m_project.SetRunExerciser(TRUE);
    EXPECT_TRUE(m_project.IsEntireMemorySet());
    EXPECT_TRUE(m_project.IsRunExerciserSet());
}

TEST_F(CaptureProjectObject, OutputFilesPassThePathCheckAndKeepTheirCase)
{
    const std::string sample = Path("Run.SMP");
    const std::string timing = Path("Run.tas");
    // The capital extension is accepted, and the path is later read back with its capitals, so the
    // check compares without case but stores what it was given.
    EXPECT_EQ(m_project.SetPAOutputFile(sample), StatusOk);
    EXPECT_EQ(m_project.SetTAOutputFile(timing), StatusOk);
    struct Case
    {
        const char* why;
        std::string path;
    };
    // Each row breaks one rule of the path check while the file set above stays in place, which is
    // read back after the loop. The .tas name is good for the timing analyzer but not here, and
    // the line after the loop tries the reverse.
    for (const Case& c : {Case{"wrong extension", Path("run.tas")}, Case{"missing folder", Path("none/run.smp")},
                          Case{"relative", "run.smp"}, Case{"a folder", m_board.Temp().Root() + "/.smp/"},
                          Case{"empty", ""}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(m_project.SetPAOutputFile(c.path), StatusBadArgument);
    }
    EXPECT_EQ(m_project.SetTAOutputFile(Path("run.smp")), StatusBadArgument);
    EXPECT_EQ(m_project.GetPAOutputFile(), sample);
    EXPECT_EQ(m_project.GetTAOutputFile(), timing);
}

TEST_F(CaptureProjectObject, ASavedProjectOpensInAnotherRootAndBadFilesAreRefused)
{
    ASSERT_EQ(m_project.SetPreTrigger(33), StatusOk);
    ASSERT_EQ(m_project.SetAnalyzerType(2), StatusOk);
    ASSERT_EQ(m_project.SetPAOutputFile(Path("keep.smp")), StatusOk);
    const std::string file = Path("capture.ecp");
    ASSERT_EQ(m_project.Save(file), StatusOk);
    EXPECT_EQ(m_project.Save(Path("missing/capture.ecp")), StatusBadArgument);
    EXPECT_EQ(m_project.Save(Path("capture.txt")), StatusBadArgument);
    // The extension is compared without regard to case.
    ASSERT_EQ(m_project.Save(Path("CAPITALS.ECP")), StatusOk);
    EXPECT_EQ(CUsbEasyDataCapturePrj(m_board.host).Open(Path("CAPITALS.ECP")), StatusOk);

    CUsbEasyDataCapturePrj other(m_board.host);
    // The settings were chosen to be read back from another object, so the values can have come
    // only through the file.
    ASSERT_EQ(other.Open(file), StatusOk);
    EXPECT_EQ(other.GetPreTrigger(), 33);
    EXPECT_EQ(other.GetAnalyzerType(), 2);
    EXPECT_EQ(other.GetPAOutputFile(), Path("keep.smp"));

    // The folder has the right extension, so the name alone does not refuse it. A path that is no
    // readable file is a bad argument, whereas an existing file with the wrong contents answers
    // StatusFileReadFailed.
    std::filesystem::create_directory(Path("folder.ecp"));
    EXPECT_EQ(other.Open(Path("absent.ecp")), StatusBadArgument);
    EXPECT_EQ(other.Open(Path("folder.ecp")), StatusBadArgument);
    EXPECT_EQ(other.Open(m_board.Temp().Write("garbage.ecp", "not a project")), StatusFileReadFailed);
    // A failure flag that an earlier load left does not refuse the next
    // one: Open clears it first.
    m_board.host.headerFailure = TRUE;
    EXPECT_EQ(other.Open(file), StatusOk);
    EXPECT_EQ(other.GetPreTrigger(), 33);
}

// A project file cut anywhere after its header, or its header alone: the
// open is refused with 4, asks nothing on the screen, and every setting
// keeps what it held, not the part read before the cut.
TEST_F(CaptureProjectObject, ACutProjectFileIsRefusedWholeAndLeavesEverySettingAsBefore)
{
    ASSERT_EQ(m_project.SetPreTrigger(80), StatusOk);
    ASSERT_EQ(m_project.SetAnalyzerType(2), StatusOk);
    ASSERT_EQ(m_project.GetCaptureAndTrigger().SetTriggerType(3), StatusOk);
    ASSERT_EQ(m_project.SetPAOutputFile(Path("stored.smp")), StatusOk);
    const std::string file = Path("whole.ecp");
    ASSERT_EQ(m_project.Save(file), StatusOk);
    const auto size = static_cast<size_t>(std::filesystem::file_size(file));
    // Keeps the fixed lengths 100, 208 and 212 below the file's size, so that they are real cuts.
    ASSERT_GT(size, 220u);

    CUsbEasyDataCapturePrj other(m_board.host);
    // These values differ from the saved ones in each setting compared below. A load that stopped
    // halfway would show up as 80, 2, 3 or stored.smp.
    ASSERT_EQ(other.SetPreTrigger(10), StatusOk);
    ASSERT_EQ(other.SetAnalyzerType(0), StatusOk);
    ASSERT_EQ(other.GetCaptureAndTrigger().SetTriggerType(1), StatusOk);
    ASSERT_EQ(other.SetPAOutputFile(Path("before.smp")), StatusOk);
    // A program someone works in: a message would wait for the user.
    m_board.host.automationMode = FALSE;
    // Stands in for the real message boxes and counts them, so a question asked during the refused
    // opens shows up at the end instead of blocking the test.
    platform::ScriptedMessageBoxes boxes;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The lengths run from a short beginning to a file that lacks just its last byte, which is the
    // hardest cut to notice.
    for (const size_t length : {size_t{100}, size_t{208}, size_t{212}, size / 2, size - 1}) {
        SCOPED_TRACE(length);
        const std::string cut = m_board.Temp().Write("cut.ecp", bytes.substr(0, length));
        EXPECT_EQ(other.Open(cut), StatusFileReadFailed);
        EXPECT_EQ(other.GetPreTrigger(), 10);
        EXPECT_EQ(other.GetAnalyzerType(), 0);
        EXPECT_EQ(other.GetCaptureAndTrigger().GetTriggerType(), 1);
        EXPECT_EQ(other.GetPAOutputFile(), Path("before.smp"));
    }
    // The uncut file opens in the same object, which shows that the cuts caused the refusals and
    // that the refused opens left the object usable.
    EXPECT_EQ(other.Open(file), StatusOk);
    EXPECT_EQ(other.GetPreTrigger(), 80);
    EXPECT_EQ(other.GetAnalyzerType(), 2);
    EXPECT_EQ(other.GetCaptureAndTrigger().GetTriggerType(), 3);
    EXPECT_EQ(other.GetPAOutputFile(), Path("stored.smp"));
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text;
}

TEST_F(CaptureProjectObject, ARunNeedsALiveBoardThenAnIdleProgramThenAgreeingSettings)
{
    // A ping trigger at full speed contradicts itself, but without a board
    // that is not looked at.
    m_project.GetProject().SetAnalyzerSpeed(1);
    m_project.GetProject().m_nTriggerType = 11;
    EXPECT_EQ(m_project.CheckRunPreconditions(), StatusNoHardware);

    CUsbGeneralServices services(m_board.host);
    ASSERT_EQ(services.GetDeviceIDList(2), automationtest::kBoardId);
    ASSERT_EQ(services.AttachToDevice(automationtest::kBoardId), StatusOk);
    // The settings still contradict each other here, so StatusBusy instead of 18 shows that the
    // busy state is looked at first.
    m_board.host.busy = 1;
    EXPECT_EQ(m_project.CheckRunPreconditions(), StatusBusy);
    m_board.host.busy = 0;
    // 18 is the code of CheckCaptureConsistency for a ping trigger at full speed, passed on
    // unchanged.
    EXPECT_EQ(m_project.CheckRunPreconditions(), 18);
    m_project.GetProject().m_nTriggerType = 0;
    EXPECT_EQ(m_project.CheckRunPreconditions(), StatusOk);
}

} // namespace

// A root whose program has attached the simulated board, which holds a
// recorded capture for the next run.
class CaptureProjectRun : public CaptureProjectObject
{
protected:
    // Brings the program to the state in which Run can succeed: a live board attached, a recorded
    // capture for it to deliver and a name for the sample file.
    void SetUp() override
    {
        ASSERT_EQ(m_services.GetDeviceIDList(2), automationtest::kBoardId);
        ASSERT_EQ(m_services.AttachToDevice(automationtest::kBoardId), StatusOk);
        m_records = m_board.RecordCapture(capture_test::ScriptEnumerationSession);
        ASSERT_EQ(m_project.SetPAOutputFile(Path("run.smp")), StatusOk);
    }
    // The scratch file that Run writes into the user's SystemData folder. The path is built from
    // the temporary folder and not from the host, so it stays the same when a test points the host
    // elsewhere.
    std::string Scratch() const { return m_board.Temp().Root() + "/SystemData/CD&TTemp.acp"; }
    // Polls as a script does until the board reports the capture's end.
    bool WaitForTheEnd()
    {
        // The limit of 20 turns a capture that does not end into a failed test instead of a hang.
        // A status other than StatusOk gives up at once, since later polls could not be believed.
        for (int polls = 0; polls < 20; ++polls) {
            BOOL stopped = FALSE;
            if (m_services.IsHardwareStopped(stopped) != StatusOk)
                return false;
            if (stopped)
                return true;
        }
        return false;
    }

    // Shares the host with m_project, so the board attached through this object is the one the
    // project runs on.
    CUsbGeneralServices m_services{m_board.host};
    size_t m_records = 0;
};

TEST_F(CaptureProjectRun, ARunTranslatesStartsTheBoardAndStaysBusyUntilItsCaptureEnds)
{
    m_project.GetProject().m_nTriggerType = 23;  // "Data"
    m_project.SetRunExerciser(TRUE);
    // Attaching has already talked to the board. Clearing the log here means that the start
    // command found below comes from Run.
    m_board.board->Core().ClearLog();
    ASSERT_EQ(m_project.Run(), StatusOk);

    // The translated project went to the board and into the scratch file,
    // which opens as an advanced capture project with the same sequence.
    CAnalAdvCapSettings& run = m_project.GetRunCopy();
    // Guards the read of state 0 in the next line.
    ASSERT_GT(run.m_sequencer.GetStateCount(), 0);
    // The exerciser switch set on the project arrives as an action of the first sequencer state in
    // the translated copy.
    EXPECT_EQ(run.m_sequencer.GetState(0)->GetAction(CSeqState::StartExerciser), 1);
    // The engine works on the translated copy inside the project object, compared here by address.
    // The copy therefore has to live as long as the engine uses it.
    EXPECT_EQ(m_board.engine.GetSettings(), &run);
    EXPECT_EQ(m_board.host.requiredMode, 1);
    CAnalAdvCapDoc scratch;
    ASSERT_TRUE(scratch.OnOpenDocument(Scratch().c_str()));
    EXPECT_EQ(scratch.GetSettings().m_sequencer.GetStateCount(), run.m_sequencer.GetStateCount());
    EXPECT_EQ(scratch.GetSettings().m_strSampleOutput, Path("run.smp").c_str());
    // The board was programmed and started (command 180).
    bool started = false;
    for (const std::string& line : m_board.board->Core().LogText())
        started = started || line.find("command 180") != std::string::npos;
    EXPECT_TRUE(started);

    EXPECT_EQ(m_board.host.busy, 1);
    // The running capture blocks even the project that started it.
    EXPECT_EQ(m_project.Run(), StatusBusy);
    // The end of the capture is noticed through these polls; until then the program counts as
    // busy, and the output file is saved after it.
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_EQ(m_board.host.busy, 0);
    ASSERT_EQ(m_services.SaveOutFiles(), StatusOk);
    EXPECT_TRUE(std::filesystem::exists(Path("run.smp")));
}

TEST_F(CaptureProjectRun, ARunStopsAtItsFirstFailingStepWithNothingStarted)
{
    struct Case
    {
        const char* what;
        std::function<void(CAutomationBoard&, CAnalCapSettings&)> arrange;
        long result;
    };
    // The rows follow the order of the steps in Run: the timing patterns, the translation of the
    // exerciser program, the scratch file, and last the board. Each row spoils one step and leaves
    // the earlier ones intact, so the status tells how far the run came.
    const Case cases[] = {
        {"SE1 on the high-speed timing lines",
         [](CAutomationBoard&, CAnalCapSettings& p) {
             p.m_bTimingAnalyzer = 1;
             p.m_dwTimingOption = 1;
             p.SetAnalyzerSpeed(0);
             p.m_highSpeedTimingPatterns = {"X1XX", "01X0"};
         },
         StatusTimingPattern},
        {"an exerciser loop without its end",
         [](CAutomationBoard&, CAnalCapSettings& p) {
             CExrCommand repeated;
             repeated.m_nLoopStart = 1;
             p.m_ExrCommandList.Add(&repeated);
         },
         StatusProgramFailed},
        {"no folder for the scratch file",
         [](CAutomationBoard& board, CAnalCapSettings&) {
             // Names a folder that does not exist, so the scratch file cannot be created in it.
             board.host.userSystemData = (board.Temp().Root() + "/none/").c_str();
         },
         StatusScratchFailed},
        // The last: the board can be programmed no more.
        {"the board is not programmed",
         [](CAutomationBoard& board, CAnalCapSettings&) {
             std::filesystem::remove_all(board.Temp().Root() + "/Installed");
         },
         StatusRunFailed},
    };
    // One row changes this folder in the shared host, so it is put back after each row; the
    // project is made anew, but the host is not.
    const CString folder = m_board.host.userSystemData;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUsbEasyDataCapturePrj project(m_board.host);
        c.arrange(m_board, project.GetProject());
        // Removes what an earlier run left, so that the check below speaks about this run.
        // Removing a file that is not there is no error.
        std::filesystem::remove(Scratch());
        EXPECT_EQ(project.Run(), c.result);
        EXPECT_EQ(m_board.host.busy, 0);
        // The scratch file is written before the board is programmed. It therefore exists just for
        // the row that fails at the board and for none that fails earlier.
        EXPECT_EQ(std::filesystem::exists(Scratch()), c.result == StatusRunFailed);
        m_board.host.userSystemData = folder;
    }
}

TEST_F(CaptureProjectRun, StopEndsTheRunAndAFailedStopLeavesNoLock)
{
    ASSERT_EQ(m_project.Run(), StatusOk);
    // Makes one access to the board fail. The first Stop then cannot end the capture, so the
    // program stays busy, but it has to give back its lock; the second Stop finds the board
    // working and ends the run.
    m_board.board->Core().FailAccess(1);
    EXPECT_EQ(m_project.Stop(), StatusNoHardware);
    EXPECT_EQ(m_board.host.locked, 0);
    EXPECT_EQ(m_board.host.busy, 1);
    EXPECT_EQ(m_project.Stop(), StatusOk);
    EXPECT_EQ(m_board.host.locked, 0);
    EXPECT_EQ(m_board.host.busy, 0);
    // A stopped capture leaves nothing behind that would keep the next run from starting.
    EXPECT_EQ(m_project.Run(), StatusOk);

    // Without a live board neither is tried.
    ASSERT_EQ(m_services.DetachFromPort(), StatusOk);
    m_board.hardware.SetSimulationMode(TRUE);
    EXPECT_EQ(m_project.Stop(), StatusNoHardware);
    EXPECT_EQ(m_project.Run(), StatusNoHardware);
}

TEST_F(CaptureProjectRun, ARootReleasedDuringItsCaptureStopsItAndFreesTheProgram)
{
    // Held by pointer so that the object can be destroyed in the middle of its capture, as happens
    // when a client releases it or leaves.
    auto project = std::make_unique<CUsbEasyDataCapturePrj>(m_board.host);
    ASSERT_EQ(project->SetPAOutputFile(Path("other.smp")), StatusOk);
    ASSERT_EQ(project->Run(), StatusOk);
    project.reset();
    // The engine pointed at the run copy inside the released object. Without this reset it would
    // go on using freed memory.
    EXPECT_EQ(m_board.engine.GetSettings(), nullptr);
    EXPECT_EQ(m_board.host.busy, 0);
    // Another project can run at once, which it could not if the busy mark had outlived the
    // released one.
    EXPECT_EQ(m_project.Run(), StatusOk);
}
