// The exerciser object of a root capture project, called as the bus calls
// it, on a program in simulation with a board it can attach and devices
// behind the board's exerciser port: the device search and its found
// table, the questions about a found device, the commands each kind makes,
// the loop marks and the texts a client reads back.
#include "AutomationBoard.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/CaptureProject.h"
#include "app/automation/EasyExerciser.h"
#include "app/automation/UsbGeneralServices.h"
#include "app/exerciser/ExrCommand.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "support/ScanSimulationFiles.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace automation;
using automationtest::CAutomationBoard;

SValue exrShort(short value)
{
    return SValue::Short(value);
}

// A variant holding a string, as the bus hands it on.
SValue exrWrongVariant()
{
    SValue v;
    v.type = 'v';
    v.wrongVariant = true;
    return v;
}

// SetUp prepares the simulated bus but attaches nothing, so a test has no live board until it
// calls Attach or Search itself. Services and exerciser object share one host, which is how a
// board attached through the one becomes searchable through the other.
class EasyExerciserOnBoard : public testing::Test
{
protected:
    void SetUp() override
    {
        m_board.host.deviceTree = [] { return capture_test::FullSpeedSimulationTree(); };
        // The board sees a full-speed bus.
        m_board.board->Core().Poke(10, 1, {0x02});
    }
    void Attach()
    {
        // The identifier list is asked for first and has to name the board, then that identifier
        // is attached. A failed ASSERT in here leaves just this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop their own test as well.
        ASSERT_EQ(m_services.GetDeviceIDList(2), automationtest::kBoardId);
        ASSERT_EQ(m_services.AttachToDevice(automationtest::kBoardId), StatusOk);
    }
    // The hub, the storage device on its port 2 and the mouse on its port 5.
    void Search()
    {
        ASSERT_NO_FATAL_FAILURE(Attach());
        ASSERT_EQ(Exr().FindDevice(), StatusOk);
        ASSERT_EQ(Exr().GetFoundDevicesNo(), 3);
    }
    CEasyExerciser& Exr() { return m_root.GetExerciser(); }
    CExrCommandList& List() { return m_root.GetProject().m_ExrCommandList; }
    // Reads index GetCount() - 1, which is -1 on an empty list, and dereferences the pointer
    // without a check. Call it after an add that returned StatusOk, as the tests do.
    const CExrCommand& Last() { return *List().GetAt(List().GetCount() - 1); }
    std::array<std::string, 6> Texts(short index)
    {
        std::array<std::string, 6> texts;
        EXPECT_EQ(Exr().GetCommandProperties(index, texts), StatusOk);
        return texts;
    }
    long Add(short kind, short device, SValue p1 = exrShort(0), SValue p2 = exrShort(0))
    {
        return Exr().AddCommand(kind, device, p1, p2, exrShort(0));
    }

    testsupport::CModelHost m_model;
    CAutomationBoard m_board;
    // Both objects take m_board.host in their initialisers, and members are built in the order
    // written, so m_board has to stay declared above them. Destruction runs the other way round
    // and takes them down before the board.
    CUsbGeneralServices m_services{m_board.host};
    CUsbEasyDataCapturePrj m_root{m_board.host};
};

TEST_F(EasyExerciserOnBoard, WithoutALiveBoardNothingIsSearchedAndNoDeviceIsOffered)
{
    EXPECT_EQ(Exr().FindDevice(), StatusNoHardware);
    EXPECT_EQ(m_board.host.scanHostsMade, 0);
    EXPECT_EQ(Exr().GetFoundDevicesNo(), 0);
    EXPECT_EQ(Add(0, 0), StatusBadArgument);
    EXPECT_EQ(List().GetCount(), 0);
    // Each refused query leaves the value written first.
    short value = 77;
    EXPECT_EQ(Exr().GetDeviceEndPointsNo(0, value), StatusBadArgument);
    // The expected values alternate, 77 to 0, then -1, 0 and -1, so each check would notice a
    // query that left the previous value standing. Count and direction report 0 on refusal, type
    // and endpoint number -1.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Exr().GetEndPointType(0, 0, value), StatusBadArgument);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(Exr().GetEndPointDirection(0, 0, value), StatusBadArgument);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Exr().GetEndPointNo(0, 0, value), StatusBadArgument);
    EXPECT_EQ(value, -1);
    BOOL hub = TRUE;
    EXPECT_EQ(Exr().IsDeviceHub(0, hub), StatusBadArgument);
    EXPECT_FALSE(hub);
}

TEST_F(EasyExerciserOnBoard, TheSearchFindsTheTreeDepthFirstWithTheScanBitRaisedMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(Attach());
    // The list's speed is set to 0 first, so the 1 read after the search must come from the scan
    // of the full-speed bus. Clearing the log likewise limits the register writes read below to
    // those of this search.
    List().SetSpeed(0);
    m_board.board->Core().ClearLog();
    ASSERT_EQ(Exr().FindDevice(), StatusOk);
    std::vector<BYTE> addresses;
    m_root.GetProject().m_DevScanner.GetDeviceAddresses(addresses);
    ASSERT_EQ(addresses.size(), 3u);
    ASSERT_EQ(Exr().GetFoundDevicesNo(), 3);
    BOOL hub = FALSE;
    EXPECT_EQ(Exr().IsDeviceHub(0, hub), StatusOk);
    EXPECT_TRUE(hub);
    EXPECT_EQ(Exr().IsDeviceHub(1, hub), StatusOk);
    EXPECT_FALSE(hub);
    EXPECT_EQ(List().GetSpeed(), 1);
    // The exerciser control register's scan bit: raised, then lowered.
    std::vector<int> controls;
    // A matching log line is "write (11, 8) " followed by hex data. The rfind with position 0 is a
    // prefix test, and the prefix is 14 characters long, so substr(14) starts at the data and stoi
    // reads it in base 16.
    for (const std::string& line : m_board.board->Core().LogText())
        if (line.rfind("write (11, 8) ", 0) == 0)
            controls.push_back(std::stoi(line.substr(14), nullptr, 16));
    const auto raised = std::find_if(controls.begin(), controls.end(), [](int v) { return (v & 0x04) != 0; });
    ASSERT_NE(raised, controls.end());
    // Looks for a clear bit from the raised write onwards, so a clear one before it does not
    // count. The last write must have the bit clear too, or it would stay raised after the search.
    EXPECT_NE(std::find_if(raised, controls.end(), [](int v) { return (v & 0x04) == 0; }), controls.end());
    EXPECT_EQ(controls.back() & 0x04, 0);
    // A second search reuses its host.
    EXPECT_EQ(Exr().FindDevice(), StatusOk);
    EXPECT_EQ(m_board.host.scanHostsMade, 1);
}

TEST(EasyExerciserStartMode, TheStartModeFollowsTheScannedSpeedOnTheFreeSpeedBoardsOnly)
{
    testsupport::CModelHost model;
    struct Case
    {
        int boardType;
        std::uint8_t busCode;  // what the board reads of the bus
        bool highSpeedTree;
        BYTE speed;
        DWORD start;
    };
    // Bus code 0x02 with a full-speed tree gives speed 1, and 0x04 with a high-speed tree gives
    // speed 0. Board type 2 then ends with start mode 0 and type 3 with 1, while type 1 keeps the
    // 5 set before the search.
    for (const Case c : {Case{2, 0x02, false, 1, 0}, Case{3, 0x04, true, 0, 1}, Case{1, 0x02, false, 1, 5}}) {
        SCOPED_TRACE(c.boardType);
        CAutomationBoard board;
        board.host.boardType = c.boardType;
        board.host.deviceTree = [c] {
            return c.highSpeedTree ? capture_test::HighSpeedSimulationTree() : capture_test::FullSpeedSimulationTree();
        };
        board.board->Core().Poke(10, 1, {c.busCode});
        CUsbGeneralServices services(board.host);
        CUsbEasyDataCapturePrj root(board.host);
        ASSERT_EQ(services.GetDeviceIDList(2), automationtest::kBoardId);
        ASSERT_EQ(services.AttachToDevice(automationtest::kBoardId), StatusOk);
        root.GetProject().m_ExrCommandList.SetStartMode(5);
        ASSERT_EQ(root.GetExerciser().FindDevice(), StatusOk);
        EXPECT_EQ(root.GetProject().m_ExrCommandList.GetSpeed(), c.speed);
        EXPECT_EQ(root.GetProject().m_ExrCommandList.GetStartMode(), c.start);
    }
}

TEST_F(EasyExerciserOnBoard, AFailedSearchOrARefusedHeaderLeavesNoDeviceOffered)
{
    ASSERT_NO_FATAL_FAILURE(Search());
    // The first search filled the table with three devices. A failing one must empty it again, so
    // that old indexes are refused instead of reaching devices of an earlier scan.
    m_board.host.failSearch = true;
    EXPECT_EQ(Exr().FindDevice(), StatusScanFailed);
    EXPECT_EQ(Exr().GetFoundDevicesNo(), 0);
    EXPECT_EQ(Add(0, 0), StatusBadArgument);

    m_board.host.failSearch = false;
    ASSERT_EQ(Exr().FindDevice(), StatusOk);
    EXPECT_EQ(Exr().GetFoundDevicesNo(), 3);
    m_board.host.refuseHeader = true;
    EXPECT_EQ(Exr().FindDevice(), StatusScanFailed);
    EXPECT_EQ(Exr().GetFoundDevicesNo(), 0);
}

TEST_F(EasyExerciserOnBoard, TheEndpointQueriesWalkTheFirstAlternateSetting)
{
    ASSERT_NO_FATAL_FAILURE(Search());
    enum Query
    {
        Count,
        Type,
        Direction,
        Number
    };
    // The value is checked on refused rows too, which is why they carry 0 or -1. The endpoint is a
    // zero-based index within the device and not its number: on device 1, index 1 is the bulk OUT
    // endpoint numbered 2. Directions read 1 for IN and 2 for OUT; types use the USB codes, 2 for
    // bulk and 3 for interrupt. Count rows ignore the endpoint.
    struct Case
    {
        Query query;
        short device, endpoint;
        long code;
        short value;
    };
    // Device 1 is the storage device (bulk IN 1, bulk OUT 2), device 2 the
    // mouse (interrupt IN 1).
    const Case cases[] = {
        {Count, 1, 0, StatusOk, 2},           {Count, 2, 0, StatusOk, 1},
        {Count, 3, 0, StatusBadArgument, 0},  {Count, -1, 0, StatusBadArgument, 0},
        {Type, 1, 0, StatusOk, 2},            {Type, 2, 0, StatusOk, 3},
        {Type, 1, 2, StatusBadArgument, -1},  {Type, 1, -1, StatusBadArgument, -1},
        {Direction, 1, 0, StatusOk, 1},       {Direction, 1, 1, StatusOk, 2},
        {Direction, 2, 1, StatusBadArgument, 0}, {Number, 1, 1, StatusOk, 2},
        {Number, 2, 0, StatusOk, 1},          {Number, 3, 0, StatusBadArgument, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.query << " " << c.device << " " << c.endpoint);
        short value = 99;
        long code = -1;
        switch (c.query) {
        case Count:
            code = Exr().GetDeviceEndPointsNo(c.device, value);
            break;
        case Type:
            code = Exr().GetEndPointType(c.device, c.endpoint, value);
            break;
        case Direction:
            code = Exr().GetEndPointDirection(c.device, c.endpoint, value);
            break;
        case Number:
            code = Exr().GetEndPointNo(c.device, c.endpoint, value);
            break;
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(value, c.value);
    }

    // A found device the tree no longer holds.
    m_root.GetProject().m_DevScanner.DeleteChildren();
    short value = 0;
    // The found table still has index 1, so the argument passes the range check and the lookup in
    // the tree fails instead. That gives StatusNoDevice, where an index outside the table gives
    // StatusBadArgument.
    EXPECT_EQ(Exr().GetDeviceEndPointsNo(1, value), StatusNoDevice);
    EXPECT_EQ(Exr().GetEndPointNo(1, 0, value), StatusNoDevice);
    BOOL hub = TRUE;
    EXPECT_EQ(Exr().IsDeviceHub(0, hub), StatusNoDevice);
    EXPECT_EQ(Add(0, 1), StatusNoDevice);
}

TEST_F(EasyExerciserOnBoard, EachKindReadsItsParametersAndRefusesWhatItCannotTake)
{
    ASSERT_NO_FATAL_FAILURE(Search());
    struct Case
    {
        short kind, device;
        SValue p1, p2;
        long code;
    };
    // Device 0 is the hub, 1 the storage device (bMaxPacketSize0 64, 32
    // bytes of configuration), 2 the mouse (8, 34 bytes).
    const Case cases[] = {
        {1, 1, exrShort(3), exrShort(0), StatusBadArgument},
        {1, 1, SValue::Long(1), exrShort(0), StatusBadArgument},
        {1, 1, exrWrongVariant(), exrShort(0), StatusBadArgument},
        {4, 1, exrShort(128), exrShort(0), StatusBadArgument},
        {4, 1, exrShort(-1), exrShort(0), StatusBadArgument},
        {6, 0, exrShort(2), exrShort(0), StatusBadArgument},
        {7, 0, exrShort(14), exrShort(1), StatusBadArgument},
        {7, 0, exrShort(4), exrShort(10), StatusBadArgument},
        {7, 0, exrShort(4), SValue::Long(1), StatusBadArgument},
        {7, 1, exrShort(4), exrShort(1), StatusNotHub},
        {15, 2, exrShort(0), exrShort(0), StatusNotHub},
        {16, 1, exrShort(2), exrShort(0), StatusBadArgument},
        {17, 2, SValue::Long(0), exrShort(0), StatusBadArgument},
        {18, 1, exrShort(0), exrShort(0), StatusBadArgument},
        {-1, 1, exrShort(0), exrShort(0), StatusBadArgument},
        {0, 3, exrShort(0), exrShort(0), StatusBadArgument},
    };
    // Several rows sit just past a limit: address 127 is taken and 128 refused, port 9 taken and
    // 10 refused, port feature 13 taken and 14 refused. The storage device has two endpoints, so
    // endpoint index 2 is refused. A hub request with good parameters to a device that is no hub
    // gets its own code, StatusNotHub.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " device " << c.device);
        EXPECT_EQ(Add(c.kind, c.device, c.p1, c.p2), c.code);
    }
    EXPECT_EQ(List().GetCount(), 0);

    // The request holds bmRequestType in the high byte and bRequest in the low one, so 0x8006 is
    // Get Descriptor; 0xFFFF and 0xFFFE mark IN and OUT data transfers, which have no setup
    // request. The descriptor is 255 when the command asks for none. Packets are rounded up: the
    // storage device's 32 configuration bytes fit one 64-byte packet, the mouse's 34 bytes need
    // five of 8.
    struct Made
    {
        short kind, device, p1, p2;
        WORD request;
        BYTE descriptor;
        short packets;
        BYTE endpoint, endpointType, newAddress, port;
        WORD selector, configuration;
    };
    const Made made[] = {
        {0, 1, 0, 0, 0x8008, 255, 1, 0, 0, 0, 0, 0, 0},
        {1, 1, 1, 0, 0x8006, 1, 3, 0, 0, 0, 0, 0, 0},
        {1, 1, 2, 0, 0x8006, 2, 1, 0, 0, 0, 0, 0, 0},
        {1, 2, 2, 0, 0x8006, 2, 5, 0, 0, 0, 0, 0, 0},
        {4, 1, 127, 0, 0x0005, 255, 1, 0, 0, 127, 0, 0, 0},
        {5, 2, 0x123, 0, 0x0009, 255, 1, 0, 0, 0, 0, 0, 0x123},
        {6, 0, 1, 0, 0x2001, 255, 1, 0, 0, 0, 0, 1, 0},
        {7, 0, 13, 9, 0x2301, 255, 1, 0, 0, 0, 9, 13, 0},
        {11, 0, 4, 3, 0x2303, 255, 1, 0, 0, 0, 3, 4, 0},
        {14, 0, 0, 0, 0xA30A, 255, 1, 0, 0, 0, 0, 0, 0},
        {16, 1, 0, 0, 0xFFFF, 255, 1, 1, 2, 0, 0, 0, 0},
        {17, 1, 1, 0, 0xFFFE, 255, 1, 2, 2, 0, 0, 0, 0},
        {16, 2, 0, 0, 0xFFFF, 255, 1, 1, 3, 0, 0, 0, 0},
    };
    const CUSBDevScanner& scanner = m_root.GetProject().m_DevScanner;
    for (const Made& m : made) {
        SCOPED_TRACE(testing::Message() << "kind " << m.kind << " device " << m.device);
        ASSERT_EQ(Add(m.kind, m.device, exrShort(m.p1), exrShort(m.p2)), StatusOk);
        const CExrCommand& c = Last();
        std::vector<BYTE> addresses;
        scanner.GetDeviceAddresses(addresses);
        // The scanner's address list runs in the same order as the found table, so the device
        // index picks the address the command should carry.
        const CUSBDev* device = scanner.FindDevice(addresses[static_cast<size_t>(m.device)]);
        EXPECT_EQ(c.m_nAddress, device->GetDeviceAddress());
        EXPECT_EQ(c.m_nBusSpeed, 1);
        EXPECT_EQ(c.m_nDeviceSpeed, device->GetDeviceSpeed());
        EXPECT_EQ(c.m_nHub != 0, m.device == 0);
        EXPECT_EQ(c.m_nRequest, m.request);
        EXPECT_EQ(c.m_nDescriptorType, m.descriptor);
        EXPECT_EQ(c.m_nPacketCount, m.packets);
        EXPECT_EQ(c.m_nEndpoint, m.endpoint);
        EXPECT_EQ(c.m_nEndpointType, m.endpointType);
        EXPECT_EQ(c.m_nNewAddress, m.newAddress);
        EXPECT_EQ(c.m_nPort, m.port);
        EXPECT_EQ(c.m_nSelector, m.selector);
        EXPECT_EQ(c.m_nConfiguration, m.configuration);
        EXPECT_EQ(c.m_nUseDataBlock, 0u);
        EXPECT_EQ(c.m_nDataBlock, -1);
    }
    EXPECT_EQ(Exr().GetNumberOfCommands(), static_cast<short>(std::size(made)));
}

TEST_F(EasyExerciserOnBoard, CommandsAddressedByHandAreNotCheckedAgainstTheScan)
{
    ASSERT_NO_FATAL_FAILURE(Search());
    // The list's bus speed is put to 0 by hand so that it differs from the speeds the accepted
    // calls pass. The command made below with speed 2 then shows both sources: m_nBusSpeed 0 from
    // the list, m_nDeviceSpeed 2 from the caller.
    List().SetSpeed(0);
    const SValue none = exrShort(0);
    struct Refused
    {
        short speed, address, endpoint, type, kind;
    };
    for (const Refused r : {Refused{3, 5, 0, 0, 0}, Refused{-1, 5, 0, 0, 0}, Refused{1, 128, 0, 0, 0},
                            Refused{1, 5, 16, 0, 0}, Refused{1, 5, 0, 4, 0}, Refused{1, 5, 0, 0, 18}}) {
        SCOPED_TRACE(testing::Message() << r.speed << " " << r.address << " " << r.endpoint << " " << r.type << " "
                                        << r.kind);
        EXPECT_EQ(Exr().AddUserDefineCommand(r.speed, r.address, r.endpoint, r.type, r.kind, none, none, none),
                  StatusBadArgument);
    }
    EXPECT_EQ(List().GetCount(), 0);

    // A port feature to an address nobody answers: taken, no hub test.
    ASSERT_EQ(Exr().AddUserDefineCommand(2, 5, 0, 0, 7, exrShort(4), exrShort(2), none), StatusOk);
    EXPECT_EQ(Last().m_nBusSpeed, 0);
    EXPECT_EQ(Last().m_nDeviceSpeed, 2);
    EXPECT_EQ(Last().m_nHub, 0u);
    // Data transfers keep the endpoint the caller gave.
    ASSERT_EQ(Exr().AddUserDefineCommand(1, 5, 9, 3, 16, exrShort(7), none, none), StatusOk);
    // AddCommand picks the endpoint by the index in the first parameter; here the 7 plays no such
    // part, and endpoint 9 with type 3 goes in as given. The parameter must still be a short, as
    // the Long refused next shows.
    EXPECT_EQ(Last().m_nEndpoint, 9);
    EXPECT_EQ(Last().m_nEndpointType, 3);
    EXPECT_EQ(Exr().AddUserDefineCommand(1, 5, 9, 3, 16, SValue::Long(7), none, none), StatusBadArgument);
    // The configuration's length is read from the scan: an address it does
    // not hold has none.
    EXPECT_EQ(Exr().AddUserDefineCommand(1, 5, 0, 0, 1, exrShort(2), none, none), StatusNoDevice);
    std::vector<BYTE> addresses;
    m_root.GetProject().m_DevScanner.GetDeviceAddresses(addresses);
    ASSERT_EQ(Exr().AddUserDefineCommand(1, addresses[2], 0, 0, 1, exrShort(2), none, none), StatusOk);
    EXPECT_EQ(Last().m_nPacketCount, 5);
    EXPECT_EQ(List().GetCount(), 3);
}

TEST_F(EasyExerciserOnBoard, InsertingTakesOnlyPositionsInsideTheListAndAFullListRefuses)
{
    ASSERT_NO_FATAL_FAILURE(Search());
    const SValue none = exrShort(0);
    EXPECT_EQ(Exr().InsertCommand(0, 0, 1, none, none, none), StatusBadArgument);
    ASSERT_EQ(Add(0, 1), StatusOk);
    // With one command in the list, position 1 is its end, and inserting there is refused;
    // appending needs AddCommand. An empty list therefore has no position to insert at, not even
    // 0.
    EXPECT_EQ(Exr().InsertCommand(1, 3, 1, none, none, none), StatusBadArgument);
    EXPECT_EQ(Exr().InsertUserDefineCommand(1, 1, 5, 0, 0, 3, none, none, none), StatusBadArgument);
    ASSERT_EQ(Exr().InsertCommand(0, 3, 1, none, none, none), StatusOk);
    ASSERT_EQ(Exr().InsertUserDefineCommand(1, 1, 5, 0, 0, 2, none, none, none), StatusOk);
    // The list held 0x8008; inserting at 0 put 0x8000 before it, and inserting at 1 put 0x810A
    // between the two. Each insert pushes the command at its position one place back.
    EXPECT_EQ(List().GetAt(0)->m_nRequest, 0x8000);
    EXPECT_EQ(List().GetAt(1)->m_nRequest, 0x810A);
    EXPECT_EQ(List().GetAt(2)->m_nRequest, 0x8008);

    EXPECT_EQ(Exr().DeleteCommand(3), StatusBadArgument);
    EXPECT_EQ(Exr().DeleteCommand(1), StatusOk);
    EXPECT_EQ(List().GetAt(1)->m_nRequest, 0x8008);
    while (List().GetCount() < CExrCommandList::kMaxCommands)
        ASSERT_EQ(Add(0, 1), StatusOk);
    // The arguments are good, so StatusCommandRefused tells a full list apart from a bad argument,
    // and adding and inserting answer alike.
    EXPECT_EQ(Add(0, 1), StatusCommandRefused);
    EXPECT_EQ(Exr().AddUserDefineCommand(1, 5, 0, 0, 0, none, none, none), StatusCommandRefused);
    EXPECT_EQ(Exr().InsertCommand(0, 0, 1, none, none, none), StatusCommandRefused);
    EXPECT_EQ(Exr().DeleteAllCommands(), StatusOk);
    EXPECT_EQ(Exr().GetNumberOfCommands(), 0);
}

TEST_F(EasyExerciserOnBoard, TheTextsAreThoseOfTheExerciserPageColumns)
{
    ASSERT_NO_FATAL_FAILURE(Search());
    const SValue none = exrShort(0);
    ASSERT_EQ(Add(4, 1, exrShort(0x2A)), StatusOk);                                              // 0
    ASSERT_EQ(Add(7, 0, exrShort(4), exrShort(3)), StatusOk);                                    // 1
    ASSERT_EQ(Add(11, 0, exrShort(13), exrShort(9)), StatusOk);                                  // 2
    ASSERT_EQ(Add(1, 2, exrShort(2)), StatusOk);                                                 // 3
    ASSERT_EQ(Add(17, 1, exrShort(1)), StatusOk);                                                // 4
    ASSERT_EQ(Exr().AddUserDefineCommand(1, 0x45, 3, 3, 7, exrShort(1), exrShort(2), none), StatusOk); // 5
    ASSERT_EQ(Add(5, 1, exrShort(0x1F3)), StatusOk);                                             // 6
    ASSERT_EQ(Add(8, 0), StatusOk);                                                              // 7

    std::vector<BYTE> addresses;
    m_root.GetProject().m_DevScanner.GetDeviceAddresses(addresses);
    // Builds the device column from the vendor and product text and the address in two hex digits,
    // in the form "VID=781 PID=5567 (03)". The address comes from the scan, so the rows do not
    // depend on fixed numbers.
    const auto name = [&](size_t device) {
        const CUSBDev* d = m_root.GetProject().m_DevScanner.FindDevice(addresses[device]);
        return std::string(d->GetVidPidText().c_str()) + FormatString(" (%02x)", addresses[device]).str();
    };
    using Row = std::array<std::string, 6>;
    // The six texts are the loop mark, device, endpoint, command, feature and parameter. Addresses
    // show in hex, 0x2A as 2a. Configuration values do too, but 0x1F3 shows as f3: the text keeps
    // the low byte although the command's field holds the whole word. Port feature 13 has no name
    // and leaves its column empty.
    EXPECT_EQ(Texts(0), (Row{"", name(1), "00 (Control)", "Set Address", "", "  Addr. = 2a"}));
    EXPECT_EQ(Texts(1), (Row{"", name(0), "00 (Control)", "Clear Port Feature", "Port_Reset", "  Port  3"}));
    EXPECT_EQ(Texts(2), (Row{"", name(0), "00 (Control)", "Set Port Feature", "", "  Port  9"}));
    EXPECT_EQ(Texts(3), (Row{"", name(2), "00 (Control)", "Get Descriptor  Configuration", "", ""}));
    EXPECT_EQ(Texts(4), (Row{"", name(1), "02 (Bulk)", "OUT", "", ""}));
    // A command addressed by hand shows as User Def. with the address in hex. The command text
    // reads Invalid Command here, yet the feature and port columns are still filled from the
    // parameters.
    EXPECT_EQ(Texts(5), (Row{"", "User Def. (45)", "03 (Interrupt)", "Invalid Command", "Port_Enable", "  Port  2"}));
    EXPECT_EQ(Texts(6), (Row{"", name(1), "00 (Control)", "Set Configuration", "", "  Cfg. Val. = f3"}));
    EXPECT_EQ(Texts(7), (Row{"", name(0), "00 (Control)", "Get Class Descriptor", "", ""}));

    // Loop marks: repeat, then end on the same command.
    ASSERT_EQ(Exr().SetRepeatCommand(3, TRUE), StatusOk);
    EXPECT_EQ(Texts(3)[0], "Repeat");
    ASSERT_EQ(Exr().SetEndOfLoop(3, TRUE), StatusOk);
    // The marks replace one another: Repeat gives way to End, and End to Start. Clearing Start
    // then leaves an empty text, so neither earlier mark was kept underneath.
    EXPECT_EQ(Texts(3)[0], "End");
    ASSERT_EQ(Exr().SetStartOfLoop(3, TRUE), StatusOk);
    EXPECT_EQ(Texts(3)[0], "Start");
    ASSERT_EQ(Exr().SetStartOfLoop(3, FALSE), StatusOk);
    EXPECT_EQ(Texts(3)[0], "");
    EXPECT_EQ(Exr().SetRepeatCommand(8, TRUE), StatusBadArgument);
    EXPECT_EQ(Exr().SetEndOfLoop(-1, TRUE), StatusBadArgument);

    // A refused index writes nothing.
    Row kept{"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(Exr().GetCommandProperties(8, kept), StatusBadArgument);
    EXPECT_EQ(kept, (Row{"a", "b", "c", "d", "e", "f"}));

    EXPECT_EQ(Exr().SetStartExerciserWith(1), StatusOk);
    EXPECT_EQ(List().GetStartMode(), 1u);
}

} // namespace
