// Attaching the board: by port type and MAC over each road (the direct USB
// back-end, the parallel-port back-end, a command layer of the hardware
// access layer), the start-up choice with its windows answered by the test,
// and the automation's rescan, device list and attach. The device manager
// reads the board list and messages the program ships.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/AttachHost.h"
#include "app/hardware/HwPortSelector.h"
#include "devselect/DeviceSelection.h"
#include "hal/HalTypes.h"
#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMLog.h"
#include "hal/ZEMMAL.h"
#include "hal/ZEMMessages.h"
#include "platform/MessageBox.h"

#include "HwTestSupport.h"
#include "support/ScriptedSelectionUi.h"
#include "support/UserDataFolder.h"
#include "support/boardsim/SimLptBoard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace hwtest;
namespace fs = std::filesystem;

// The device manager goes after everything that holds a command layer.
struct ManagerEnd
{
    ~ManagerEnd()
    {
        CZEMDeviceManager::KillInstance();
        CZEMLog::SetDataRoot(nullptr);
    }
};

const std::array<std::uint8_t, 6> kMac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};

class BoardAttach : public testing::Test
{
protected:
    BoardAttach() : m_usbScope(m_bus), m_portScope(m_ports)
    {
        m_previousPause = vantrel::SetPauseHandler([](DWORD) {});
        CZEMLog::SetDataRoot(m_temp.Root().c_str());
        CZEMMessageTable::KillInstance();
        // The program's own board list and messages in the user's folder.
        MakeUserSystemData(m_temp.Root(), m_app);
        m_analyzer.SetInterface(&m_interface);
        m_analyzer.SetHost(nullptr, &m_clock);
        m_analyzer.SetAttachParts(&m_app, &m_selector, &m_usb, &m_ui);
    }
    ~BoardAttach() override
    {
        if (CZEMMAL* layer = m_hal.GetCommandLayer())
            layer->ShutDown();
        m_hal.SetCommandLayer(nullptr);
        vantrel::SetPauseHandler(std::move(m_previousPause));
    }

    // A board of the command protocol (with its network identity) on USB.
    std::shared_ptr<boardsim::SimBoard> PlugNetworkBoard(WORD product, WORD mcsVersion = 0x0101,
                                                         const std::string& path = "1-1")
    {
        boardsim::BoardSpec spec;
        spec.productId = product;
        spec.mac = kMac;
        spec.eeprom[116] = static_cast<std::uint8_t>(mcsVersion >> 8);
        spec.eeprom[117] = static_cast<std::uint8_t>(mcsVersion);
        auto board = std::make_shared<boardsim::SimBoard>(spec);
        m_bus.Plug(path, board);
        return board;
    }
    // A board without network identity answering the direct back-end's
    // packets, identifying as a board of the type.
    void PlugDirectBoard(int boardType, const std::string& path = "1-1")
    {
        boardsim::CoreSpec core;
        core.boardType = boardType;
        m_bus.Plug(path, std::make_shared<boardsim::SimBoard>(boardsim::DirectBoardSpec(), core));
    }
    // A parallel-port board on LPT2, seen by the device manager's scan and
    // driven by the parallel-port back-end.
    void ConnectParallelBoard()
    {
        m_ports.Connect(2, boardsim::EppBoardSpec{0xA8, boardsim::Handshake::First});
        m_ports.ConnectAnalyzer(2, std::make_shared<boardsim::SimLptBoard>());
    }
    // The device manager after a scan of the port types, as the choice
    // leaves it.
    CZEMDeviceManager* Scanned(BYTE types)
    {
        EXPECT_EQ(m_analyzer.RescanDevices(types, 0), 0u);
        return CZEMDeviceManager::GetInstance();
    }
    std::string CfgFile() const { return m_temp.Root() + "/SystemData/Cfg/Port.cfg"; }

    ManagerEnd m_end;
    testsupport::TempFolder m_temp;
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_usbScope;
    boardsim::SimParallelPort m_ports;
    boardsim::PortSimulatorScope m_portScope;
    RecordingHost m_host;
    FakeClock m_clock;
    RecordingUsbHost m_portHost;
    CHwUsbPort m_usb{&m_portHost, &m_host, &m_clock};
    CHwLptPort m_lpt{&m_portHost, &m_host, &m_clock};
    CHwHalPort m_hal{&m_host, &m_clock};
    CHwInterface m_interface{&m_host, &m_clock};
    CAnalyzerHardware m_analyzer;
    CHwPortSelector m_selector{m_interface, m_analyzer, &m_lpt, &m_usb, &m_hal};
    devtest::ScriptedSelectionUi m_ui;
    TestAttachHost m_app;
    std::function<void(DWORD)> m_previousPause;
};

TEST_F(BoardAttach, ADirectUsbBoardListedAfterAParallelBoardIsAttachedByItsPlaceAmongUsbBoards)
{
    ConnectParallelBoard();
    PlugDirectBoard(1);
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB | ZEM_PORT_EPP);
    const int index = dm->GetDeviceIndex(ZEM_PORT_USB, CString("000000000000"));
    ASSERT_GT(index, 0);  // the parallel ports are the manager's first
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(m_analyzer.Attach(ZEM_PORT_USB, "000000000000"));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(m_usb.GetPortIndex(), 0);
    EXPECT_TRUE(m_usb.IsDeviceOpen());
    EXPECT_EQ(m_interface.GetKind(), CHwInterface::KindUsb);
    EXPECT_FALSE(m_analyzer.IsSimulationMode());
    EXPECT_EQ(m_app.deviceIndex, index);
    EXPECT_EQ(m_app.portNumber, 0);
    EXPECT_EQ(m_app.portType, ZEM_PORT_USB);
    EXPECT_EQ(m_app.deviceText, "000000000000");
    EXPECT_EQ(m_app.productId, 528);  // identity 0x6D
    EXPECT_EQ(m_hal.GetCommandLayer(), nullptr);
}

TEST_F(BoardAttach, AParallelPortBoardIsAttachedByItsPortAndIdentity)
{
    ConnectParallelBoard();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_EPP);
    CByteArray found;
    ASSERT_EQ(dm->GetAvailableDevicesIndexes(found), 1);
    CString mac;
    dm->GetMacAddress(static_cast<int>(found[0]), mac);
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(m_analyzer.Attach(ZEM_PORT_EPP, mac));
    EXPECT_EQ(m_app.portNumber, 2);
    EXPECT_EQ(m_selector.GetPortCode(), 2);
    EXPECT_EQ(m_interface.GetKind(), CHwInterface::KindLpt);
    EXPECT_EQ(m_app.productId, 544);  // the simulated board identifies as 0x6F
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(BoardAttach, ABoardWithANetworkIdentityGoesThroughACommandLayer)
{
    struct Case
    {
        WORD product;
        WORD mcsVersion;
        BOOL result;
        int type, variant;
        const char* message;
        bool kept;  // the command layer handed to the back-end
    };
    const Case cases[] = {
        {4615, 0x0101, TRUE, 3, 2, nullptr, true},
        {4640, 0x8002, FALSE, 3, 2, "Old Firmware, Please update your Hardware.", true},
        {4613, 0x8002, TRUE, 0, 2, nullptr, true},  // the firmware matters to type 3 only
        {517, 0x0101, TRUE, 0, 2, nullptr, true},
        // A product driven directly only: let go at once.
        {0x0210, 0x0101, FALSE, -1, -1, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        m_app.boardType = m_app.boardVariant = -1;
        PlugNetworkBoard(c.product, c.mcsVersion);
        CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
        platform::ScriptedMessageBoxes boxes;
        EXPECT_EQ(m_analyzer.Attach(ZEM_PORT_USB, "000A1B2C3D4E"), c.result);
        EXPECT_EQ(m_interface.GetKind(), CHwInterface::KindHal);
        EXPECT_EQ(m_app.productId, c.product);
        EXPECT_EQ(m_app.boardType, c.type);
        EXPECT_EQ(m_app.boardVariant, c.variant);
        EXPECT_EQ(m_clock.waits, std::vector<DWORD>({20}));
        if (c.message) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, c.message);
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
        if (c.kept) {
            ASSERT_NE(m_hal.GetCommandLayer(), nullptr);
            EXPECT_TRUE(m_hal.GetCommandLayer()->IsAttached());
            m_hal.GetCommandLayer()->ShutDown();
            m_hal.SetCommandLayer(nullptr);
        } else {
            EXPECT_EQ(m_hal.GetCommandLayer(), nullptr);
            EXPECT_EQ(dm->GetMAL(0), nullptr);
        }
        m_bus.Unplug("1-1");
        m_clock.waits.clear();
    }
}

TEST_F(BoardAttach, WhatIsNoBoardOfTheManagerIsRefusedAfterTheTextIsKept)
{
    PlugNetworkBoard(4615);
    Scanned(ZEM_PORT_USB);
    struct Case
    {
        BYTE portType;
        const char* text;
        int index;  // recorded; -100: not asked
    };
    const Case cases[] = {
        {ZEM_PORT_SIMULATED, "000A1B2C3D4E", -100},
        {ZEM_PORT_REMOTE, "000A1B2C3D4E", -100},
        {ZEM_PORT_USB, "0A1B2C3D4E", -100},      // too short
        {ZEM_PORT_ETHERNET, "000A1B2C3D4E", -1},  // not on Ethernet
        {ZEM_PORT_USB, "000A1B2C3D4F", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_app.deviceIndex = -100;
        EXPECT_FALSE(m_analyzer.Attach(c.portType, c.text));
        EXPECT_EQ(m_app.deviceText, c.text);
        EXPECT_EQ(m_app.deviceIndex, c.index);
        EXPECT_EQ(m_hal.GetCommandLayer(), nullptr);
    }
    // A longer text is read by its last twelve digits.
    EXPECT_TRUE(m_analyzer.Attach(ZEM_PORT_USB, "USB:000A1B2C3D4E"));
    EXPECT_EQ(m_app.deviceIndex, 0);
}

TEST_F(BoardAttach, ACommandLayerThatCannotAttachLeavesTheBoardTypeAndAtStartUpAsksToGoOnInSimulation)
{
    auto board = PlugNetworkBoard(4615);
    Scanned(ZEM_PORT_USB);
    // Gone after the scan: the command layer cannot open it.
    m_bus.Unplug("1-1");
    {
        platform::ScriptedMessageBoxes boxes;
        EXPECT_TRUE(m_analyzer.Attach(ZEM_PORT_USB, "000A1B2C3D4E"));
        EXPECT_EQ(m_app.boardType, -1);
        EXPECT_EQ(m_hal.GetCommandLayer(), nullptr);
        EXPECT_EQ(boxes.Count(), 0u);
    }
    // At start-up the user hears of it, and chooses.
    m_bus.Plug("1-1", board);
    for (int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer);
        fs::remove(CfgFile());
        m_ui = devtest::ScriptedSelectionUi{};
        m_ui.radios = {devselect::CDeviceSelection::kUsbRadio};
        m_ui.select = [&](CZEMDeviceManager& dm, int mode, BYTE flags, CByteArray& chosen) {
            const int result = devtest::Choose({CZEMDeviceManager::MakeDeviceId(ZEM_PORT_USB, kMac.data())})(dm, mode, flags,
                                                                                                              chosen);
            m_bus.Unplug("1-1");
            return result;
        };
        platform::ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        boxes.Answer(answer);
        m_analyzer.SetSimulationMode(FALSE);
        EXPECT_EQ(m_analyzer.SelectAndAttach(), answer == IDOK ? TRUE : FALSE);
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Last().text, CHwPortSelector::kNoHardwareText);
        EXPECT_EQ(m_analyzer.IsSimulationMode(), answer == IDOK ? TRUE : FALSE);
        m_bus.Plug("1-1", board);
    }
}

// A board whose device node the kernel refuses to this user: the user
// hears which node, on the direct road and through a command layer, and
// may go on in simulation.
TEST_F(BoardAttach, APermissionFailureNamesTheBoardsDeviceNode)
{
    struct Case
    {
        const char* name;
        bool direct;
        std::string text;
    };
    const std::string hint =
        "\nInstall the udev rule of \"Boards on USB\" in the README, then plug the board in again.";
    const Case cases[] = {{"direct", true, hint}, {"commandLayer", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZEMDeviceManager::KillInstance();
        const std::string path = c.direct ? "1-2" : "1-3";
        std::array<BYTE, 6> mac{};
        if (c.direct) {
            PlugDirectBoard(2, path);
        } else {
            PlugNetworkBoard(4615, 0x0101, path);
            std::copy(kMac.begin(), kMac.end(), mac.begin());
        }
        Scanned(ZEM_PORT_USB);
        m_bus.DenyAccess(path);
        fs::remove(CfgFile());
        m_ui = devtest::ScriptedSelectionUi{};
        m_ui.radios = {devselect::CDeviceSelection::kUsbRadio};
        m_ui.select = devtest::Choose({CZEMDeviceManager::MakeDeviceId(ZEM_PORT_USB, mac.data())});
        platform::ScriptedMessageBoxes boxes;
        boxes.SetFallbackAnswer(IDOK);
        m_analyzer.SetSimulationMode(FALSE);
        EXPECT_TRUE(m_analyzer.SelectAndAttach());
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Requests()[0].text,
                  "The USB board could not be opened: permission denied on " + m_bus.NodeOf(path) + "." + c.text);
        EXPECT_EQ(boxes.Last().text, CHwPortSelector::kNoHardwareText);
        EXPECT_TRUE(m_analyzer.IsSimulationMode());
        m_bus.Unplug(path);
    }
}

TEST_F(BoardAttach, StartUpAttachesTheChosenBoardOrSimulationAndCancelEndsIt)
{
    PlugDirectBoard(2);
    struct Case
    {
        int radio;  // -1: Cancel
        BOOL result;
        BYTE portType;
        BOOL simulation;
    };
    const Case cases[] = {
        {-1, FALSE, 0xEE, FALSE},
        {devselect::CDeviceSelection::kSimulationRadio, TRUE, ZEM_PORT_SIMULATED, TRUE},
        {devselect::CDeviceSelection::kUsbRadio, TRUE, ZEM_PORT_USB, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        CZEMDeviceManager::KillInstance();
        fs::remove(CfgFile());
        m_app.portType = 0xEE;
        m_ui = devtest::ScriptedSelectionUi{};
        if (c.radio >= 0)
            m_ui.radios = {c.radio};
        m_ui.select = devtest::Choose({CZEMDeviceManager::MakeDeviceId(ZEM_PORT_USB, std::array<BYTE, 6>{}.data())});
        platform::ScriptedMessageBoxes boxes;
        m_analyzer.SetSimulationMode(FALSE);
        EXPECT_EQ(m_analyzer.SelectAndAttach(), c.result);
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(m_ui.log.front(), "dialog");
        EXPECT_EQ(m_app.portType, c.portType);
        EXPECT_EQ(m_analyzer.IsSimulationMode(), c.simulation);
        EXPECT_EQ(fs::exists(CfgFile()), c.result == TRUE);
        // The device manager was pointed at the user's board list and messages.
        EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetDeviceTypeFilter(), 0x40030u);
        EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetEMessageFilePath(), m_app.systemData + "Inf");
    }
    EXPECT_EQ(m_interface.GetKind(), CHwInterface::KindUsb);
    EXPECT_EQ(m_app.productId, 544);
    EXPECT_EQ(m_app.deviceText, "000000000000");
}

TEST_F(BoardAttach, TheDeviceListIsEveryAvailableIdInSixteenUpperCaseDigits)
{
    EXPECT_EQ(m_analyzer.GetDeviceIdList(ZEM_PORT_USB), "");
    PlugNetworkBoard(4615, 0x0101, "1-1");
    boardsim::BoardSpec second;
    second.productId = 4613;
    second.mac = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x0B};
    m_bus.Plug("1-2", std::make_shared<boardsim::SimBoard>(second));
    EXPECT_EQ(m_analyzer.GetDeviceIdList(ZEM_PORT_USB), "0200000A1B2C3D4E,0200000A0000000B");
    EXPECT_EQ(m_analyzer.GetDeviceIdList(ZEM_PORT_EPP), "");

    // A manager that cannot start: its board list is missing.
    fs::remove(fs::path(m_temp.Root()) / "SystemData" / "Inf" / "Quasko.inf");
    EXPECT_EQ(m_analyzer.RescanDevices(ZEM_PORT_USB, 0), 0x2000001u);
}

TEST_F(BoardAttach, TheAutomationPreparesTheBoardAndKeepsItsCommandLayer)
{
    PlugNetworkBoard(4615);
    BYTE mac[6] = {0x00, 0x0A, 0x1B, 0, 0, 0};
    // Without a started manager nothing is prepared.
    EXPECT_EQ(m_analyzer.PrepareDevice(ZEM_PORT_USB, mac, TRUE, 0), 0);
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    // Bytes 3 to 5 zero: the one available board, whose MAC is filled in.
    ASSERT_EQ(m_analyzer.PrepareDevice(ZEM_PORT_USB, mac, FALSE, 0), 1);
    EXPECT_EQ(std::vector<BYTE>(mac, mac + 6), std::vector<BYTE>(kMac.begin(), kMac.end()));
    EXPECT_EQ(m_analyzer.GetOwnedCommandLayer(), nullptr);
    ASSERT_EQ(m_analyzer.PrepareDevice(ZEM_PORT_USB, mac, TRUE, 0), 1);
    CZEMMAL* layer = m_analyzer.GetOwnedCommandLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(dm->GetMAL(0), layer);
    EXPECT_EQ(m_app.deviceIndex, 0);
    EXPECT_FALSE(m_analyzer.IsDeviceInUse(0));
    // Once its layer is attached the board is in use: not prepared again.
    ASSERT_EQ(layer->AttachDevice(1), 0u);
    EXPECT_TRUE(m_analyzer.IsDeviceInUse(0));
    EXPECT_EQ(m_analyzer.PrepareDevice(ZEM_PORT_USB, mac, TRUE, 0), 0);
    EXPECT_EQ(m_analyzer.GetOwnedCommandLayer(), layer);
    BYTE other[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4F};
    EXPECT_EQ(m_analyzer.PrepareDevice(ZEM_PORT_USB, other, TRUE, 0), 0);
    layer->DetachDevice();
    EXPECT_FALSE(m_analyzer.IsDeviceInUse(0));
    // A new attach replaces the kept layer.
    ASSERT_EQ(m_analyzer.PrepareDevice(ZEM_PORT_USB, mac, TRUE, 0), 1);
    EXPECT_NE(m_analyzer.GetOwnedCommandLayer(), nullptr);
    EXPECT_EQ(dm->GetMAL(0), m_analyzer.GetOwnedCommandLayer());
}

} // namespace
