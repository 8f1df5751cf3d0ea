// The root capture-project object called as the bus calls it, on a program
// in simulation with a board it can attach: the analyzer type both ways,
// the pre-trigger share, the sample count against the board's memory, the
// output files through the settings' path check, the project file, and what
// a run checks before it touches the project.
#include "AutomationBoard.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/CaptureProject.h"
#include "app/automation/UsbGeneralServices.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace automation;
using automationtest::CAutomationBoard;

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
    for (const Case c : {Case{0, StatusBadArgument}, Case{100, StatusBadArgument}, Case{-5, StatusBadArgument},
                         Case{1, StatusOk}, Case{99, StatusOk}}) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(m_project.SetPreTrigger(c.percent), c.result);
    }
    EXPECT_EQ(m_project.GetPreTrigger(), 99);

    // The simulated program's memory: the count must stay below it.
    const long memory = m_board.hardware.GetSampleMemorySize(0);
    ASSERT_GT(memory, 10);
    struct CountCase
    {
        long count;
        long result;
    };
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
    EXPECT_EQ(m_project.SetPAOutputFile(sample), StatusOk);
    EXPECT_EQ(m_project.SetTAOutputFile(timing), StatusOk);
    struct Case
    {
        const char* why;
        std::string path;
    };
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
    ASSERT_EQ(other.Open(file), StatusOk);
    EXPECT_EQ(other.GetPreTrigger(), 33);
    EXPECT_EQ(other.GetAnalyzerType(), 2);
    EXPECT_EQ(other.GetPAOutputFile(), Path("keep.smp"));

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
    m_board.host.busy = 1;
    EXPECT_EQ(m_project.CheckRunPreconditions(), StatusBusy);
    m_board.host.busy = 0;
    EXPECT_EQ(m_project.CheckRunPreconditions(), 18);
    m_project.GetProject().m_nTriggerType = 0;
    EXPECT_EQ(m_project.CheckRunPreconditions(), StatusOk);
}

} // namespace
