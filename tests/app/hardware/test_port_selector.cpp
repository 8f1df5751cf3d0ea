// Start-up detection of directly attached boards: USB first, then LPT1 to
// LPT3, or one connection by the port code; simulation when nothing
// answers, after asking when asked to.
#include "app/hardware/HwPortSelector.h"

#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwLptPort.h"
#include "app/hardware/HwUsbPort.h"

#include "HwTestSupport.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace {

using namespace hwtest;
using boardsim::SimLptBoard;

// The program's direct connections: a simulated USB bus and parallel ports,
// the two back-ends over them, the interface and the analyzer hardware.
struct DirectConnections
{
    // The boards are connected before the back-ends are created, and both simulator scopes are
    // already in place by then. The initializers run in the order of the member declarations, not
    // in the order written here.
    explicit DirectConnections(bool usbBoard, std::vector<int> lptBoards)
        : usbScope(bus), lptScope(ports), interface(&host, &clock)
    {
        if (usbBoard)
            bus.Plug("1-1", UsbBoard::MakeBoard({}, 0));
        for (int lpt : lptBoards)
            ports.ConnectAnalyzer(lpt, std::make_shared<SimLptBoard>());
        usb = std::make_unique<CHwUsbPort>(&portHost, &host, &clock);
        usb->SetPortIndex(0);
        lpt = std::make_unique<CHwLptPort>(&portHost, &host, &clock);
    }

    // The declaration order matters: each scope is built from the simulator declared just before
    // it, and the back-ends below hold pointers to the hosts and the clock. Members are destroyed
    // in reverse, so the back-ends go before the objects they point to.
    boardsim::SimUsbBus bus;
    boardsim::UsbSimulatorScope usbScope;
    boardsim::SimParallelPort ports;
    boardsim::PortSimulatorScope lptScope;
    RecordingHost host;
    FakeClock clock;
    RecordingUsbHost portHost;
    std::unique_ptr<CHwUsbPort> usb;
    std::unique_ptr<CHwLptPort> lpt;
    CHwInterface interface;
    CAnalyzerHardware analyzer;
};

TEST(PortSelector, BindsTheBackEndsIntoTheInterface)
{
    DirectConnections c(false, {1});
    CHwPortSelector selector(c.interface, c.analyzer, c.lpt.get(), c.usb.get(), nullptr);
    EXPECT_EQ(selector.GetPortCode(), CHwPortSelector::PortSimulation);
    EXPECT_TRUE(selector.IsSimulation());
    BYTE id = 0;
    ASSERT_EQ(c.lpt->DetectBoard(id, 1), 1);
    // The test itself hands no back-end to the interface. Choosing the LPT kind works because the
    // selector's constructor has bound the port it was given.
    c.interface.SetKind(CHwInterface::KindLpt);
    EXPECT_EQ(c.interface.GetLptNumber(), 1);
    EXPECT_EQ(c.interface.ReadBoardId(), 0x6F);
}

TEST(PortSelector, DetectHardwareByPortCode)
{
    struct Case
    {
        const char* name;
        // As the cases show, 0 searches, 1 to 3 name one parallel port, 4 is USB and 5 is
        // simulation.
        int portCode;
        BOOL ask;
        bool usbBoard;
        std::vector<int> lptBoards;
        int answer;  // to the simulation notice; 0: none expected
        BOOL result;
        // A board found by searching LPT changes the code to its port number, 0 to 2 for LPT2,
        // while one found by searching USB leaves it at 0.
        int portCodeAfter;
        int kind;  // the interface's kind (3 before)
        BOOL simulation;
    };
    // The outcomes to keep apart are the ones without a board. Not asking, or an OK, gives success
    // with code 5 and simulation on; Cancel gives FALSE, keeps the code and leaves simulation off.
    const Case cases[] = {
        {"SimulationReturnsAtOnce", 5, TRUE, true, {1}, 0, TRUE, 5, 3, TRUE},
        {"SearchFindsUsbFirst", 0, TRUE, true, {1}, 0, TRUE, 0, 1, FALSE},
        {"SearchFindsABoardOnLpt2Only", 0, TRUE, false, {2}, 0, TRUE, 2, 2, FALSE},
        {"Lpt3Alone", 3, TRUE, false, {1, 3}, 0, TRUE, 3, 2, FALSE},
        {"Lpt1AloneFindsNothingOnLpt2", 1, FALSE, false, {2}, 0, TRUE, 5, 3, TRUE},
        {"UsbWithABoard", 4, TRUE, true, {}, 0, TRUE, 4, 1, FALSE},
        {"UsbWithoutABoardFindsNoParallelPortBoard", 4, FALSE, false, {1}, 0, TRUE, 5, 3, TRUE},
        {"NothingAndNotAskedIsSimulationSilently", 0, FALSE, false, {}, 0, TRUE, 5, 3, TRUE},
        {"NothingAskedAndOk", 0, TRUE, false, {}, IDOK, TRUE, 5, 3, TRUE},
        {"NothingAskedAndCancelKeepsThePortCode", 2, TRUE, false, {}, IDCANCEL, FALSE, 2, 3, FALSE},
        {"UsbAskedAndCancel", 4, TRUE, false, {1}, IDCANCEL, FALSE, 4, 3, FALSE},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        DirectConnections c(t.usbBoard, t.lptBoards);
        CHwPortSelector selector(c.interface, c.analyzer, c.lpt.get(), c.usb.get(), nullptr);
        // Starting from a kind that detection does not pick in these cases makes an untouched
        // interface visible: the rows without a board still expect 3 afterwards.
        c.interface.SetKind(CHwInterface::KindHal);
        selector.SetPortCode(t.portCode);
        // The scripted boxes, with the answer if there is one, must be in place before
        // DetectHardware, which shows its notice during the call.
        platform::ScriptedMessageBoxes boxes;
        if (t.answer)
            boxes.Answer(t.answer);
        EXPECT_EQ(selector.DetectHardware(t.ask), t.result);
        EXPECT_EQ(selector.GetPortCode(), t.portCodeAfter);
        EXPECT_EQ(c.interface.GetKind(), t.kind);
        EXPECT_EQ(c.analyzer.IsSimulationMode(), t.simulation);
        if (t.answer) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, "No Ostrelva Hardware found.\nSoftware will run in Simulation Mode.");
            EXPECT_EQ(boxes.Last().buttons(), static_cast<UINT>(MB_OKCANCEL));
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
        // A board found stays attached by its back-end.
        if (t.kind == CHwInterface::KindLpt) {
            // For a parallel board the port code after the search is also the LPT number, so it
            // serves to check both the open port and the interface.
            EXPECT_TRUE(c.ports.IsOpen(t.portCodeAfter));
            EXPECT_EQ(c.interface.GetLptNumber(), t.portCodeAfter);
        }
        if (t.kind == CHwInterface::KindUsb) {
            EXPECT_TRUE(c.usb->IsDeviceOpen());
            EXPECT_TRUE(c.ports.Log().empty());  // the parallel ports were not tried
        }
    }
}

} // namespace
