// The general services object on a simulated board, called as the bus
// calls it: the boards of a port type and the attach by device
// identifier, what needs a live board, the protocol-error mask, the end of
// a capture with the run's busy mark, and a sample file saved as text
// without touching the user's windows.
#include "AutomationBoard.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/AutomationObject.h"
#include "app/automation/UsbGeneralServices.h"
#include "support/ExampleTrace.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace automation;
using automationtest::CAutomationBoard;

class GeneralServicesOnBoard : public testing::Test
{
protected:
    // Lists the USB boards and attaches the simulated one.
    void Attach()
    {
        ASSERT_EQ(m_services.GetDeviceIDList(2), automationtest::kBoardId);
        ASSERT_EQ(m_services.AttachToDevice(automationtest::kBoardId), StatusOk);
        ASSERT_FALSE(m_board.hardware.IsSimulationMode());
    }
    // A protocol capture started on the board, as a project's Run leaves
    // it: the busy mark raised, the run's settings attached, the board
    // recording until command 165.
    void StartCapture()
    {
        m_board.board->Core().Edit([](boardsim::CoreSpec& spec) {
            spec.captureRun.armed = true;
            spec.captureRun.statusReads = 1000;
        });
        m_run.m_bProtocolAnalyzer = 1;
        m_run.m_bTimingAnalyzer = 0;
        m_run.m_strSampleOutput = (m_board.Temp().Root() + "/run.smp").c_str();
        m_board.engine.AttachSettings(&m_run);
        ASSERT_TRUE(m_board.hardware.SendCommand180());
        m_board.host.busy = 1;
    }

    testsupport::CModelHost m_model;
    CAutomationBoard m_board;
    CAnalPrjSettings m_run;
    CUsbGeneralServices m_services{m_board.host};
};

TEST_F(GeneralServicesOnBoard, WithoutAnAttachedBoardWhatNeedsItAnswersThree)
{
    long size = 99;
    EXPECT_EQ(m_services.GetMaxMemorySize(size), StatusNoHardware);
    EXPECT_EQ(size, 0);
    BOOL stopped = TRUE;
    EXPECT_EQ(m_services.IsHardwareStopped(stopped), StatusNoHardware);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(m_services.AttachDevice(), StatusNoHardware);
    EXPECT_EQ(m_services.DetachDevice(), StatusNoHardware);
    EXPECT_EQ(m_services.DetachFromPort(), StatusNoHardware);
    // Nothing saved is no saved trace, with or without a run's settings.
    EXPECT_EQ(m_services.SaveOutFiles(), StatusNoHardware);
    m_run.m_bProtocolAnalyzer = 1;
    m_run.m_strSampleOutput = (m_board.Temp().Root() + "/run.smp").c_str();
    m_board.engine.AttachSettings(&m_run);
    EXPECT_EQ(m_services.SaveOutFiles(), StatusNoHardware);
    EXPECT_FALSE(std::filesystem::exists(m_board.Temp().Root() + "/run.smp"));
}

TEST_F(GeneralServicesOnBoard, SavingWithNoRunOnTheLiveBoardIsRefused)
{
    Attach();
    EXPECT_EQ(m_services.SaveOutFiles(), StatusNoHardware);
    m_run.m_bProtocolAnalyzer = 0;
    m_run.m_bTimingAnalyzer = 0;
    m_board.engine.AttachSettings(&m_run);
    EXPECT_EQ(m_services.SaveOutFiles(), StatusNoHardware);
    EXPECT_TRUE(m_board.host.closed.empty());
}

TEST_F(GeneralServicesOnBoard, TheListedBoardIsAttachedByTheLastTwelveDigitsOfItsId)
{
    // Without a list the port type is USB.
    EXPECT_EQ(m_services.GetPortType(), 2);
    EXPECT_EQ(m_services.AttachToDevice("A1B2C3D4E"), StatusBadArgument);
    EXPECT_EQ(m_services.AttachToDevice("00A1B2C3D4E"), StatusBadArgument);  // 11 characters
    EXPECT_EQ(m_services.GetDeviceIDList(0x10008), "");  // the low 16 bits: the parallel port
    EXPECT_EQ(m_services.GetPortType(), 8);
    Attach();
    EXPECT_EQ(m_services.GetPortType(), 2);
    // Now live: the memory size of the board.
    long size = 0;
    EXPECT_EQ(m_services.GetMaxMemorySize(size), StatusOk);
    EXPECT_GT(size, 0);
    EXPECT_EQ(m_services.AttachDevice(), StatusOk);
    EXPECT_EQ(m_services.DetachDevice(), StatusOk);
}

TEST_F(GeneralServicesOnBoard, AnIdOfAnotherBoardIsRefusedWithTwo)
{
    ASSERT_EQ(m_services.GetDeviceIDList(2), automationtest::kBoardId);
    EXPECT_EQ(m_services.AttachToDevice("0200000A1B2C3D4F"), StatusAttachFailed);
    EXPECT_EQ(m_services.AttachToDevice(std::string(1 << 20, 'G')), StatusAttachFailed);
    EXPECT_TRUE(m_board.hardware.IsSimulationMode());
}

TEST_F(GeneralServicesOnBoard, ProtocolErrorsAreBitsOfTheMask)
{
    struct Case
    {
        short error;
        BOOL enabled;
    };
    // The default mask checks every error but 12 ("Bus Error (SE1)").
    for (const Case c : {Case{0, TRUE}, Case{12, FALSE}, Case{14, TRUE}, Case{15, FALSE}, Case{20, FALSE},
                         Case{-1, FALSE}}) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(m_services.IsProtocolErrorEnabled(c.error), c.enabled);
    }
    EXPECT_EQ(m_services.EnableProtocolError(15, TRUE), StatusBadArgument);
    EXPECT_EQ(m_services.EnableProtocolError(-1, TRUE), StatusBadArgument);
    EXPECT_EQ(m_board.host.errorMask, 0xFFFFEFFFu);
    EXPECT_EQ(m_services.EnableProtocolError(12, TRUE), StatusOk);
    EXPECT_EQ(m_services.EnableProtocolError(0, FALSE), StatusOk);
    EXPECT_EQ(m_board.host.errorMask, 0xFFFFFFFEu);
    EXPECT_TRUE(m_services.IsProtocolErrorEnabled(12));
    EXPECT_FALSE(m_services.IsProtocolErrorEnabled(0));
}

TEST_F(GeneralServicesOnBoard, TheBusyMarkOfARunStaysUntilItsCaptureStopped)
{
    Attach();
    StartCapture();
    BOOL stopped = TRUE;
    ASSERT_EQ(m_services.IsHardwareStopped(stopped), StatusOk);
    EXPECT_FALSE(stopped);
    // Still running: a second Run must find the program busy.
    EXPECT_EQ(m_board.host.busy, 1);
    EXPECT_EQ(m_services.SaveOutFiles(), StatusCaptureRunning);
    EXPECT_EQ(m_board.host.busy, 1);
    EXPECT_TRUE(m_board.host.closed.empty());

    ASSERT_TRUE(m_board.hardware.SendCommand165());
    ASSERT_EQ(m_services.IsHardwareStopped(stopped), StatusOk);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(m_board.host.busy, 0);
}

TEST_F(GeneralServicesOnBoard, SavingTheOutputClosesOnlyTheWindowOfTheFileItWrites)
{
    Attach();
    StartCapture();
    ASSERT_TRUE(m_board.hardware.SendCommand165());
    const long result = m_services.SaveOutFiles();
    // The board's memory holds no pages: the extraction fails, after the
    // busy mark went down.
    EXPECT_TRUE(result == StatusOk || result == StatusExtractFailed) << result;
    EXPECT_EQ(m_board.host.busy, 0);
    EXPECT_EQ(m_board.host.closed, std::vector<std::string>{m_board.Temp().Root() + "/run.smp"});
}

// The window of the file about to be written shows a trace still being
// saved: the program answers busy before it touches the board or the file,
// and the run keeps its busy mark; asked again once the save has ended,
// the call goes through.
TEST_F(GeneralServicesOnBoard, SavingTheOutputWaitsWhileItsWindowIsBeingSaved)
{
    Attach();
    StartCapture();
    ASSERT_TRUE(m_board.hardware.SendCommand165());
    m_board.host.windowBeingSaved = true;
    EXPECT_EQ(m_services.SaveOutFiles(), StatusBusy);
    EXPECT_EQ(m_board.host.busy, 1);

    m_board.host.windowBeingSaved = false;
    const long result = m_services.SaveOutFiles();
    EXPECT_TRUE(result == StatusOk || result == StatusExtractFailed) << result;
    EXPECT_EQ(m_board.host.busy, 0);
    const std::string output = m_board.Temp().Root() + "/run.smp";
    EXPECT_EQ(m_board.host.closed, (std::vector<std::string>{output, output}));
}

TEST_F(GeneralServicesOnBoard, ASampleFileIsSavedAsTextFromADocumentOfItsOwn)
{
    const std::filesystem::path folder = m_board.Temp().Root();
    const std::filesystem::path sample = testsupport::CopyExampleTrace(folder);
    ASSERT_FALSE(sample.empty());
    const std::string text = (folder / "example.txt").string();
    ASSERT_EQ(m_services.SaveSmpAsText(sample.string(), text), StatusOk);
    std::ifstream in(text);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(written.size(), 100u);
    // No window was asked to close, and the sample is free again.
    EXPECT_TRUE(m_board.host.closed.empty());
    ASSERT_EQ(m_services.SaveSmpAsText(sample.string(), text), StatusOk);
}

TEST_F(GeneralServicesOnBoard, PathsAreCheckedBeforeAnythingIsOpened)
{
    const std::filesystem::path folder = m_board.Temp().Root();
    const std::string sample = testsupport::CopyExampleTrace(folder).string();
    const std::string fifo = (folder / "pipe.smp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = (folder / "out.txt").string();
    struct Case
    {
        std::string sample;
        std::string text;
        long result;
    };
    const Case cases[] = {
        {(folder / "missing.smp").string(), text, StatusFileReadFailed},
        {"example.smp", text, StatusBadArgument},  // relative
        {sample, "out.txt", StatusBadArgument},
        {fifo, text, StatusBadArgument},  // reading it would block
        {folder.string(), text, StatusBadArgument},
        {sample, (folder / "none" / "out.txt").string(), StatusBadArgument},
        {sample, fifo, StatusBadArgument},
        {sample, "/" + std::string(1 << 20, 'a'), StatusBadArgument},
        {(folder / "out.txt").string(), text, StatusFileReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample.substr(0, 80) + " -> " + c.text.substr(0, 80));
        EXPECT_EQ(m_services.SaveSmpAsText(c.sample, c.text), c.result);
    }
    EXPECT_FALSE(std::filesystem::exists(text));
}

TEST_F(GeneralServicesOnBoard, ReleaseAllComponentsAsksTheProgramToEndASecondLater)
{
    m_services.ReleaseAllComponents();
    EXPECT_EQ(m_board.host.quits, std::vector<unsigned>{1000});
}

TEST(AutomationClasses, MethodsAreFoundInAnyCaseInTableOrder)
{
    const SClass* cls = FindClass("USB.UsbGeneralServices");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(FindClass("usb.usbgeneralservices"), nullptr);  // ProgIDs exactly
    EXPECT_EQ(FindMethod(*cls, "savesmpastext"), &cls->methods()[8]);
    EXPECT_EQ(FindMethod(*cls, "GETDEVICEIDLIST"), &cls->methods()[11]);
    EXPECT_EQ(FindMethod(*cls, "GetDeviceIDLis"), nullptr);
    std::vector<std::string> names;
    for (const SMethod& m : cls->methods())
        names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"AttachToDevice", "IsHardwareStopped", "SaveOutFiles",
                                               "EnableProtocolError", "GetMaxMemorySize", "AttachDevice",
                                               "DetachDevice", "IsProtocolErrorEnabled", "SaveSmpAsText",
                                               "ReleaseAllComponents", "DetachFromPort", "GetDeviceIDList"}));
}

} // namespace
