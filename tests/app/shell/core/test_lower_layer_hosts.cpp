// What the application object hands the layers below the shell: it is the
// traffic model's host while it lives, and the host of the trace documents
// and their stores, answering from its settings, hardware and flags.
#include "app/model/HeaderFile.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/InformationHeaderFill.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"
#include "support/UserDataFolder.h"
#include "support/boardsim/SimUsbBus.h"
#include "platform/ThreadCalls.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(AppHosts, TheNewestApplicationObjectIsTheModelHostWhileItLives)
{
    ASSERT_EQ(modelhost::Get(), nullptr);
    {
        COstrelvaApp outer;
        EXPECT_EQ(modelhost::Get(), static_cast<IModelHost*>(&outer));
        {
            COstrelvaApp inner;
            EXPECT_EQ(modelhost::Get(), static_cast<IModelHost*>(&inner));
            EXPECT_EQ(modelhost::ProgramDataBlocks(), &inner.GetDataBlocks());
            EXPECT_EQ(modelhost::ProgramDisplaySettings(), &inner.GetSettings().GetDisplaySettings());
        }
        EXPECT_EQ(modelhost::Get(), static_cast<IModelHost*>(&outer));
    }
    EXPECT_EQ(modelhost::Get(), nullptr);
}

TEST(AppHosts, AQuietApplicationTakesAShortHeaderAsAFailureFlagInsteadOfABox)
{
    ostrelva::CHeaderFile written;
    written.Initialize("Trace", "3");
    CMemFile stored;
    {
        CArchive ar(&stored, CArchive::store);
        ASSERT_TRUE(written.Serialize(ar));
        ar.Close();
    }
    auto loadShort = [&] {
        CMemFile file;
        file.Write(stored.GetData(), 20);
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        ostrelva::CHeaderFile reader;
        return reader.Serialize(ar);
    };

    platform::ScriptedMessageBoxes boxes;
    COstrelvaApp app;
    EXPECT_FALSE(loadShort());
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_FALSE(app.m_bHeaderFailure);

    app.m_bQuiet = TRUE;
    EXPECT_FALSE(loadShort());
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(app.m_bHeaderFailure, 1);
    EXPECT_TRUE(static_cast<ITraceDocumentHost&>(app).IsQuiet());
}

TEST(AppHosts, TheTraceHostAnswersFromTheSettingsHardwareAndFlags)
{
    COstrelvaApp app;
    ITraceDocumentHost& host = app;
    EXPECT_EQ(host.GetAnalyzer(), &app.GetAnalyzerHardware());
    EXPECT_EQ(host.GetDisplaySettings(), &app.GetSettings().GetDisplaySettings());
    EXPECT_EQ(host.GetViewFilter(), &app.GetSettings().GetViewFilter());

    app.GetSettings().SetAnalyzerSpeed(0);
    EXPECT_EQ(host.GetAnalyzerSpeed(), 0);
    app.GetSettings().GetDisplaySettings().m_nViewerFiltering = 0;
    EXPECT_FALSE(host.IsViewerFilteringOn());
    app.GetSettings().GetDisplaySettings().m_nViewerFiltering = 1;
    EXPECT_TRUE(host.IsViewerFilteringOn());

    // Silent only while running as an automation server.
    EXPECT_FALSE(host.IsStorageSilent());
    app.m_bAutomationStart = TRUE;
    EXPECT_TRUE(host.IsStorageSilent());

    // A long storage operation clears the idle flag.
    app.m_bIdle = TRUE;
    host.ClearIdleFlag();
    EXPECT_FALSE(app.m_bIdle);

    // The information header's program part.
    app.GetSettings().m_nBoardType = 2;
    app.GetSettings().m_nBoardVariant = 1;
    app.GetSettings().m_nOperatingMode = 1;
    app.GetAnalyzerHardware().SetSimulationMode(TRUE);
    SHeaderFillSources s;
    s.simulation = FALSE;
    host.FillHeaderSources(s);
    EXPECT_EQ(s.boardType, 2);
    EXPECT_EQ(s.boardVariant, 1);
    EXPECT_EQ(s.operatingMode, 1);
    EXPECT_TRUE(s.simulation);
    EXPECT_EQ(s.versionText, CUSBSetting::GetVersionText());
    EXPECT_EQ(s.interfaceKind, app.GetHwInterface().GetKind());
}

TEST(AppHosts, TheLogFolderOnlyWhenTheUserMadeItBeforeTheSettings)
{
    testsupport::CUserDataFolder folder;
    {
        COstrelvaApp app;
        EXPECT_TRUE(static_cast<ITraceDocumentHost&>(app).GetDebugLogDir().IsEmpty());
    }
    std::filesystem::create_directories(folder.Logs());
    COstrelvaApp app;
    EXPECT_EQ(std::string(static_cast<ITraceDocumentHost&>(app).GetDebugLogDir()), folder.Logs().string() + "/");
}

TEST(AppHosts, TheTemporaryFolderOnceTheSettingsArePlaced)
{
    testsupport::TempFolder install;
    testsupport::TempFolder user;
    testsupport::CUserDataFolder data;
    COstrelvaApp app;
    ITraceDocumentHost& host = app;
    // Not started: the documents choose their own folder.
    EXPECT_TRUE(host.GetTempDir().IsEmpty());
    app.GetSettings().SetSaveAtExit(false);
    platform::ScriptedMessageBoxes boxes;
    app.GetSettings().Start(install.Root(), user.Root());
    EXPECT_EQ(host.GetTempDir(), app.GetSettings().GetTempDir());
    EXPECT_EQ(std::string(host.GetTempDir()).rfind(user.Root(), 0), 0u);
}

TEST(AppHosts, TheHardwareInterfaceTakesTheBoardFactsAndFoldersOfTheApplication)
{
    testsupport::TempFolder install;
    testsupport::TempFolder user;
    testsupport::CUserDataFolder data;
    platform::ScriptedMessageBoxes boxes;
    COstrelvaApp app;
    app.GetSettings().SetSaveAtExit(false);
    app.GetSettings().Start(install.Root(), user.Root());
    app.GetSettings().m_nBoardType = 1;
    app.GetSettings().m_nBoardVariant = 2;
    // The back-end over the hardware access layer is bound; without a
    // command layer it reaches no board.
    CHwInterface& hw = app.GetHwInterface();
    hw.SetKind(CHwInterface::KindHal);
    ASSERT_EQ(app.GetSettings().m_nOtgSelector, -1);
    EXPECT_EQ(hw.LoadBoardBitstream(1, 3), kLoadFileNotFound);
    // The choice read the settings (type 1, variant 2: "QELT20B3FS.bpf") and
    // stored the OTG selector back as 0; the name is the program's.
    EXPECT_EQ(app.GetSettings().m_nOtgSelector, 0);
    EXPECT_EQ(app.GetLastBitstreamName(), "QELT20B3FS.bpf");
    EXPECT_EQ(boxes.Count(), 1u);
    SHeaderFillSources s;
    app.FillHeaderSources(s);
    EXPECT_EQ(s.lastFpgaFile, "QELT20B3FS.bpf");
    EXPECT_EQ(s.interfaceKind, CHwInterface::KindHal);
    EXPECT_EQ(s.lptNumber, -1);
    EXPECT_EQ(s.moduleTotalMB, 3);
    // In automation nothing is shown.
    app.m_bAutomationStart = TRUE;
    EXPECT_EQ(hw.LoadExpansionFpga("/nowhere/umem.bpf"), kLoadFileNotFound);
    EXPECT_EQ(boxes.Count(), 1u);
    BYTE value = 0;
    EXPECT_FALSE(hw.ReadRegister(11, 2, value));
    EXPECT_EQ(hw.GetLastHalError(), CHwHalPort::kNoCommandLayer);
}

} // namespace

namespace {

// The application's direct USB back-end keeps what it learns in the
// application: the identified board in the settings, the attached flag, and
// the removal of the board detaches it through the hardware interface.
TEST(AppHosts, TheDirectUsbBackEndKeepsItsBoardInTheApplication)
{
    boardsim::SimUsbBus bus;
    boardsim::UsbSimulatorScope scope(bus);
    boardsim::CoreSpec core;
    core.boardType = 1;
    core.boardVariant = 2;
    bus.Plug("1-1", std::make_shared<boardsim::SimBoard>(boardsim::DirectBoardSpec(), core));
    platform::ScriptedMessageBoxes boxes;
    COstrelvaApp app;
    app.GetHwInterface().SetKind(CHwInterface::KindUsb);
    app.GetUsbPort().SetPortIndex(0);
    ASSERT_EQ(app.GetUsbPort().AttachFirstBoard(), 1);
    EXPECT_EQ(app.GetSettings().m_nBoardType, 1);
    EXPECT_EQ(app.GetSettings().m_nBoardVariant, 2);
    EXPECT_TRUE(app.GetUsbPortHost().IsUsbAttached());
    BYTE id = app.GetHwInterface().ReadBoardId();
    EXPECT_EQ(id, boardsim::BoardCore::IdentityByte(1, 2));

    app.GetUsbPortHost().m_bRunArmed = TRUE;
    bus.Unplug("1-1");
    platform::RunPostedCalls();
    EXPECT_FALSE(app.GetUsbPortHost().IsUsbAttached());
    EXPECT_FALSE(app.GetUsbPort().IsDeviceOpen());
    // The next operation finds no board: the run is no longer armed.
    EXPECT_EQ(app.GetHwInterface().ReadBoardId(), 0xFF);
    EXPECT_FALSE(app.GetUsbPortHost().m_bRunArmed);
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
