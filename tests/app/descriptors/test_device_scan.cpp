// Device searches and configuration scans played over a simulated device
// tree: the programs each pass builds, the records they leave, the
// addresses handed out, and every message and failure path.
#include "platform/Archive.h"
#include "platform/File.h"
#include "tests/support/SimDeviceTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using scansim::Bytes;
using scansim::CSimScanHost;
using scansim::DeviceDescriptor;
using scansim::MakeDevice;
using scansim::MakeHub;
using scansim::SimpleConfiguration;

// The steps of one kind in a program.
std::vector<SScanStep> StepsOf(const CScanProgram& program, ScanStepKind kind)
{
    // The copies keep program order, so index 0 is the first step of that kind. An empty result is
    // how the tests show that a request was not made.
    std::vector<SScanStep> out;
    for (const SScanStep& s : program.steps)
        if (s.kind == kind)
            out.push_back(s);
    return out;
}

// Compares whole texts, not parts of them, so final periods and dots count. It says nothing about
// order or how often the text appears.
bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Everything a search or scan set up is taken down again.
void ExpectLongOperationEnded(const CSimScanHost& host)
{
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(host.progressShown, 0);
    // The flag must read TRUE again after failures too: the failure test calls this helper for
    // each of its cases.
    EXPECT_TRUE(host.extractionShowsProgress);
}

TEST(DeviceScan, FullSpeedDeviceAlone)
{
    CSimScanHost host;
    // The speed codes are 0 for high, 1 for full and 2 for low speed. The descriptor's arguments
    // are class, endpoint 0 packet size, vendor, product and number of configurations.
    host.root = MakeDevice(1, DeviceDescriptor(0xFF, 8, 0x04B4, 0x1002, 1), {SimpleConfiguration(1, 8)});
    CUSBDevScanner scanner(&host);
    ASSERT_TRUE(scanner.FindDevices(1));
    ExpectLongOperationEnded(host);
    ASSERT_EQ(host.programs.size(), 2u) << "one probe pass, one addressing pass";
    EXPECT_EQ(host.programs[0].repeatCount, 25);
    // The last number of this step is the count of packets to read. The probe asks for one,
    // because the device's packet size is only known once its first bytes have arrived.
    EXPECT_EQ(StepsOf(host.programs[0], ScanStepKind::GetDeviceDescriptor)[0], (SScanStep{ScanStepKind::GetDeviceDescriptor, 0, 0, 1}));
    // The first answer held 8 bytes: the addressing pass asks 18 / 8 + 1.
    EXPECT_EQ(StepsOf(host.programs[1], ScanStepKind::GetDeviceDescriptor)[0].c, 3);

    CUSBDev* device = scanner.GetPortDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->IsHub());
    // The first device found gets address 2 and each further one the next number, so the scanner
    // stands at 3 after this search.
    EXPECT_EQ(device->GetDeviceAddress(), 2);
    EXPECT_EQ(device->GetBusSpeed(), 1);
    EXPECT_EQ(device->GetDeviceSpeed(), 1);
    // The addressing pass replaced the 8 bytes of the probe with the full 18-byte descriptor.
    EXPECT_EQ(device->GetDeviceDescriptor()->GetReceivedLength(), 18);
    // The ids are shown as lower-case hex without leading zeros, so 0x04B4 becomes 4b4.
    EXPECT_EQ(device->GetVidPidText(), CString("VID=4b4 PID=1002"));
    EXPECT_EQ(scanner.GetNextAddress(), 3);
    EXPECT_EQ(scanner.FindDevice(2), device);
    EXPECT_TRUE(Contains(host.progressTexts, "A device is detected, Dev. Addr.=2"));

    // Scan fills in the records the search made, so the device pointer taken above is used again
    // below to read the configurations.
    ASSERT_TRUE(scanner.Scan());
    ExpectLongOperationEnded(host);
    EXPECT_EQ(device->GetCurrentConfiguration(), 1);
    ASSERT_EQ(device->GetDeviceDescriptor()->GetConfigurationCount(), 1);
    const CUSBDesCfg* cfg = device->GetDeviceDescriptor()->GetConfiguration(0);
    EXPECT_EQ(cfg->GetTotalLength(), 25);
    ASSERT_EQ(cfg->GetInterfaceCount(), 1);
    EXPECT_EQ(cfg->GetInterface(0)->GetAlternate(0)->GetInterfaceClass(), 8);
    EXPECT_TRUE(Contains(host.progressTexts, "Scan device with Address 2 ..."));
    // Header pass: one packet per configuration; full pass: 25 / 8 + 1; no
    // qualifier request at full speed.
    const CScanProgram& full = host.programs.back();
    // 25 bytes at 8 a packet are three full packets and one byte: 25 / 8 gives 3, and the added
    // one fetches the rest.
    EXPECT_EQ(StepsOf(full, ScanStepKind::GetConfigurationDescriptor)[0].c, 4);
    EXPECT_TRUE(StepsOf(full, ScanStepKind::GetDeviceQualifier).empty());
    EXPECT_EQ(device->GetDeviceQualifier()->GetReceivedLength(), 10) << "the qualifier stays as it was";
}

TEST(DeviceScan, HubWalkHandsOutAddressesDepthFirst)
{
    CSimScanHost host;
    host.root = MakeHub(1);
    // The ports array counts from 0 while messages count from 1: ports[1] is port 2, and ports[4]
    // is the port 5 named in the progress text below.
    host.root->ports[1] = MakeDevice(1, DeviceDescriptor(3, 8, 1, 1), {SimpleConfiguration(1, 3)});
    auto inner = MakeHub(1);
    inner->ports[0] = MakeDevice(1, DeviceDescriptor(0, 64, 2, 2), {SimpleConfiguration(1, 8)});
    // The inner hub gets its device before the move, as inner is empty afterwards.
    host.root->ports[2] = std::move(inner);
    host.root->ports[4] = MakeDevice(2, DeviceDescriptor(3, 8, 3, 3), {SimpleConfiguration(1, 3)});

    CUSBDevScanner scanner(&host);
    ASSERT_TRUE(scanner.FindDevices(1));
    ExpectLongOperationEnded(host);
    // The cast yields null unless the scanner made a hub record, so it also checks that the device
    // was recognized as a hub.
    auto* hub = dynamic_cast<CUSBHubDev*>(scanner.GetPortDevice(0));
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->GetDeviceAddress(), 2);
    // Only the hub's own ports count: 2, 3 and 5. The device behind the inner hub is not among
    // them.
    EXPECT_EQ(hub->CountConnectedPorts(), 3);
    EXPECT_EQ(hub->GetPortCount(), 7);
    EXPECT_EQ(hub->GetHubDescriptor()->GetHubCharacteristics(), 0x00A9);
    EXPECT_TRUE(Contains(host.progressTexts, "A hub is detected, Dev. Addr=2"));
    EXPECT_TRUE(Contains(host.progressTexts, "3 devices detected."));
    EXPECT_TRUE(Contains(host.progressTexts, "Setup device connected to port 5, Dev. Addr=6"));
    EXPECT_TRUE(Contains(host.progressTexts, "Connected device is a hub."));

    ASSERT_NE(hub->GetPortDevice(1), nullptr);
    EXPECT_EQ(hub->GetPortDevice(1)->GetDeviceAddress(), 3);
    auto* innerHub = dynamic_cast<CUSBHubDev*>(hub->GetPortDevice(2));
    ASSERT_NE(innerHub, nullptr);
    // Addresses follow the walk: outer hub 2, device on port 2 gets 3, inner hub 4, the device
    // behind it 5, and only then port 5 gets 6.
    EXPECT_EQ(innerHub->GetDeviceAddress(), 4);
    ASSERT_NE(innerHub->GetPortDevice(0), nullptr);
    EXPECT_EQ(innerHub->GetPortDevice(0)->GetDeviceAddress(), 5) << "the inner hub's walk runs before port 5";
    CUSBDev* low = hub->GetPortDevice(4);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->GetDeviceAddress(), 6);
    EXPECT_EQ(low->GetDeviceSpeed(), 2) << "port status bit 9";
    // The two speeds differ here: the device itself is low speed, while the bus it is reached
    // through still runs at full speed.
    EXPECT_EQ(low->GetBusSpeed(), 1);
    // GetPortSpeed takes the port number counted from 1, whereas GetPortDevice above takes an
    // index from 0. Both lines mean the device in ports[4].
    EXPECT_EQ(hub->GetPortSpeed(5), 2);
    EXPECT_EQ(scanner.GetNextAddress(), 7);

    std::vector<BYTE> addresses;
    // The return value is the number of addresses put into the vector, each hub coming before the
    // devices behind it.
    EXPECT_EQ(scanner.GetDeviceAddresses(addresses), 5);
    EXPECT_EQ(addresses, (std::vector<BYTE>{2, 3, 4, 5, 6}));
    EXPECT_EQ(scanner.FindDevice(5), innerHub->GetPortDevice(0));
    EXPECT_EQ(scanner.FindDevice(9), nullptr);
    // A hub searches only what hangs below it, while the scanner's FindDevice also finds the
    // device at its own port.
    EXPECT_EQ(hub->FindDevice(2), nullptr) << "a hub does not find itself";

    // The whole tree's configurations, each device at its own address.
    ASSERT_TRUE(scanner.Scan());
    EXPECT_EQ(low->GetDeviceDescriptor()->GetConfigurationCount(), 1);
    EXPECT_EQ(innerHub->GetPortDevice(0)->GetDeviceDescriptor()->GetConfigurationCount(), 1);
    EXPECT_TRUE(Contains(host.progressTexts, "Scan device with Address 6 ..."));
}

TEST(DeviceScan, HighSpeedHubIsNotWalked)
{
    CSimScanHost host;
    host.root = MakeHub(0);
    // Bytes 2 and 3 hold the release 0x0200, low byte first. A newly made qualifier record shows
    // release 1.00, so reading 0x02 back from byte 3 proves that this answer was stored.
    host.root->qualifier = {10, 6, 0x00, 0x02, 9, 0, 1, 64, 1, 0};
    host.root->ports[0] = MakeDevice(0, DeviceDescriptor(0, 64, 1, 1));
    CUSBDevScanner scanner(&host);
    ASSERT_TRUE(scanner.FindDevices(0));
    // The two programs are the probe and addressing passes. No program follows for the hub's
    // ports, so the device in ports[0] stays unknown.
    EXPECT_EQ(host.programs.size(), 2u);
    EXPECT_TRUE(Contains(host.progressTexts, "A hub is detected, Dev. Addr=2"));
    auto* hub = dynamic_cast<CUSBHubDev*>(scanner.GetPortDevice(0));
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->GetPortDevice(0), nullptr);

    // At high speed every program re-enumerates the device and the full
    // pass reads the device qualifier.
    ASSERT_TRUE(scanner.Scan());
    const CScanProgram& full = host.programs.back();
    // A bus reset returns the device to address 0, so the program must set address 2 again before
    // it can use the address the search handed out.
    EXPECT_EQ(StepsOf(full, ScanStepKind::BusReset).size(), 1u);
    EXPECT_EQ(StepsOf(full, ScanStepKind::SetAddress)[0], (SScanStep{ScanStepKind::SetAddress, 0, 2, 0}));
    EXPECT_EQ(StepsOf(full, ScanStepKind::GetDeviceQualifier)[0].c, 1);
    EXPECT_EQ(hub->GetDeviceQualifier()->GetBytes()[2], 0x00);
    EXPECT_EQ(hub->GetDeviceQualifier()->GetBytes()[3], 0x02);
}

TEST(DeviceScan, PacketCountsAndConfigurationCounts)
{
    struct Case
    {
        // A packet size of 0 is counted as 8: the 18-byte device descriptor takes 18 / 8 + 1 = 3
        // packets and the 10-byte qualifier 10 / 8 + 1 = 2.
        BYTE maxPacket0;
        BYTE numConfigurations;
        // Configurations the simulated device really answers. They match the announced number in
        // these cases; ScanMessagesAndCutAnswers covers a device that announces more than it
        // answers.
        int configurationsHeld;
        int addressPackets;  // GET_DESCRIPTOR of the addressing pass
        int fullPackets;     // per configuration in the full pass
        int qualifierPackets;
    };
    // With 64-byte packets each of the three descriptors fits in one packet, for instance 25 / 64
    // + 1 = 1. The case without configurations has no full-pass packets to count, so its 0 is
    // never compared.
    for (const Case c : {Case{0, 1, 1, 3, 25 / 8 + 1, 2}, Case{64, 0, 0, 1, 0, 1}, Case{64, 2, 2, 1, 1, 1}}) {
        CSimScanHost host;
        std::vector<Bytes> configurations;
        // Configuration values start at 1, since value 0 means an unconfigured device in USB.
        for (int i = 0; i < c.configurationsHeld; ++i)
            configurations.push_back(SimpleConfiguration(static_cast<BYTE>(i + 1), 3));
        host.root = MakeDevice(0, DeviceDescriptor(0, c.maxPacket0, 1, 1, c.numConfigurations), configurations);
        CUSBDevScanner scanner(&host);
        // The cast makes a failure print the number; a BYTE would be printed as a character.
        ASSERT_TRUE(scanner.FindDevices(0)) << int(c.maxPacket0);
        EXPECT_EQ(StepsOf(host.programs[1], ScanStepKind::GetDeviceDescriptor)[0].c, c.addressPackets);
        ASSERT_TRUE(scanner.Scan());
        // With a single device the order of programs is fixed: 0 probe, 1 addressing, 2
        // configuration headers, 3 full configurations.
        const CScanProgram& header = host.programs[2];
        EXPECT_EQ(StepsOf(header, ScanStepKind::GetConfigurationDescriptor).size(), c.numConfigurations);
        // The current configuration is asked for once, however many configurations there are, even
        // when there are none.
        EXPECT_EQ(StepsOf(header, ScanStepKind::GetConfiguration).size(), 1u);
        const CScanProgram& full = host.programs[3];
        for (const SScanStep& s : StepsOf(full, ScanStepKind::GetConfigurationDescriptor))
            EXPECT_EQ(s.c, c.fullPackets);
        EXPECT_EQ(StepsOf(full, ScanStepKind::GetDeviceQualifier)[0].c, c.qualifierPackets);
        EXPECT_EQ(scanner.GetPortDevice(0)->GetDeviceDescriptor()->GetConfigurationCount(), c.configurationsHeld);
    }
}

TEST(DeviceScan, FailuresEndTheSearchAndItsBusyState)
{
    // Each pass's failure, and the answers that are no device.
    struct Case
    {
        const char* name;
        // Runs on a host that already holds a device the search would find, so the change made
        // here is what causes the failure.
        std::function<void(CSimScanHost&)> arrange;
        // A null pointer demands that no message at all was shown; it does not skip the check.
        const char* message;  // nullptr: none
        // Errors reported to an automation client, which take the place of the message box: that
        // case expects one error and no message.
        int automationErrors;
    };
    const Case cases[] = {
        {"save fails", [](CSimScanHost& h) { h.failSave = 1; }, nullptr, 0},
        {"run does not start", [](CSimScanHost& h) { h.failStart = 2; }, nullptr, 0},
        {"stop fails", [](CSimScanHost& h) { h.failStop = 1; }, nullptr, 0},
        {"upload fails", [](CSimScanHost& h) { h.failExtract = 2; }, nullptr, 0},
        {"sample does not open", [](CSimScanHost& h) { h.failLoad = 1; }, nullptr, 0},
        {"no device", [](CSimScanHost& h) { h.root.reset(); }, "Device not found", 0},
        {"19-byte answer",
         [](CSimScanHost& h) {
             // The descriptor grows from 18 to 19 bytes and its length byte is set to match. An
             // answer of that size is treated as no device.
             h.root->device.push_back(0);
             h.root->device[0] = 19;
         },
         "Device not found", 0},
        {"automation server", [](CSimScanHost& h) { h.root.reset(), h.automation = TRUE; }, nullptr, 1},
        {"user stopped", [](CSimScanHost& h) { h.locked = TRUE; }, nullptr, 0},
        {"probe run does not start", [](CSimScanHost& h) { h.failStart = 1; }, nullptr, 0},
    };
    for (const Case& c : cases) {
        CSimScanHost host;
        host.root = MakeDevice(1, DeviceDescriptor(0, 64, 1, 1), {SimpleConfiguration(1, 3)});
        c.arrange(host);
        CUSBDevScanner scanner(&host);
        // Only speed 3 makes the search probe the link first, so the probe failure needs it. The
        // case is picked by its name, which must therefore stay the same here and in the table.
        // The name is turned into a std::string because comparing the pointers would not compare
        // the text.
        const BYTE speed = std::string(c.name) == "probe run does not start" ? 3 : 1;
        EXPECT_FALSE(scanner.FindDevices(speed)) << c.name;
        ExpectLongOperationEnded(host);
        if (c.message)
            EXPECT_TRUE(Contains(host.messages, c.message)) << c.name;
        else
            EXPECT_TRUE(host.messages.empty()) << c.name;
        EXPECT_EQ(host.automationErrors, c.automationErrors) << c.name;
    }
}

TEST(DeviceScan, ProbeRunAndFixedSpeedBoards)
{
    // A fixed-speed board set to high speed: no probe run.
    CSimScanHost host;
    host.boardType = 0;
    host.analyzerSetting = 0;
    host.root = MakeDevice(0, DeviceDescriptor(0, 64, 1, 1));
    CUSBDevScanner scanner(&host);
    // Speed 3 asks the scanner to find the speed itself. Here it takes 0 from the analyzer setting
    // and needs no extra run.
    ASSERT_TRUE(scanner.FindDevices(3));
    EXPECT_EQ(scanner.GetDeviceSpeed(), 0);
    EXPECT_EQ(host.starts, 2) << "only the two enumeration passes ran";

    // A board of type 2: the probe finds the link speed the analyzer saw.
    CSimScanHost probing;
    probing.linkSpeed = 2;
    probing.root = MakeDevice(2, DeviceDescriptor(0, 8, 1, 1));
    CUSBDevScanner second(&probing);
    ASSERT_TRUE(second.FindDevices(3));
    EXPECT_EQ(second.GetDeviceSpeed(), 2);
    // Program 0 is now the speed probe, which moves the enumeration passes up by one: programs[1]
    // is the first of them.
    EXPECT_EQ(StepsOf(probing.programs[0], ScanStepKind::SpeedProbe).size(), 1u);
    EXPECT_EQ(probing.exerciserSpeed, 2);
    // A low-speed bus carries keep-alives in place of start-of-frame packets, so the program has
    // to contain them.
    EXPECT_EQ(StepsOf(probing.programs[1], ScanStepKind::KeepAlives).size(), 2u) << "keep-alives at low speed";
    EXPECT_EQ(second.GetPortDevice(0)->GetDeviceSpeed(), 2);
}

// A link speed the analyzer cannot read (its register did not answer)
// fails the probe: no enumeration runs at a made-up speed, the failure is
// told, and the search leaves its busy state.
TEST(DeviceScan, AnUnreadableLinkSpeedFailsTheProbe)
{
    // With busyOther set the search gives up before it builds any program; without it the probe
    // runs and then fails on the reading. Both ways must end with the same message.
    for (const BOOL busyOther : {FALSE, TRUE}) {
        CSimScanHost host;
        // Being quiet does not hide this failure: the message is still expected below.
        host.quiet = TRUE;
        host.busyOther = busyOther;
        host.linkSpeed = 255;
        host.root = MakeDevice(1, DeviceDescriptor(0, 64, 1, 1));
        CUSBDevScanner scanner(&host);
        EXPECT_FALSE(scanner.FindDevices(3)) << busyOther;
        EXPECT_EQ(host.programs.size(), busyOther ? 0u : 1u) << "only the probe ran";
        EXPECT_EQ(scanner.GetPortDevice(0), nullptr);
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages.back(), CUSBDevScanner::kTextLinkSpeedUnknown);
        EXPECT_EQ(host.busy, 0);
    }
}

TEST(DeviceScan, ScanMessagesAndCutAnswers)
{
    CSimScanHost host;
    host.quiet = FALSE;
    // The descriptor announces two configurations but the device holds one. The search does not
    // notice, as it reads no configurations; the first Scan fails on it.
    host.root = MakeDevice(1, DeviceDescriptor(0, 64, 1, 1, 2), {SimpleConfiguration(1, 3)});
    // Scan_2.smp is left out on purpose, so Scan_3.smp lies behind a gap and must survive.
    host.scratchFiles = {"/scan/Scan_0.smp", "/scan/Scan_1.smp", "/scan/Scan_3.smp", "/scan/Scan0.acp"};
    CUSBDevScanner scanner(&host);
    ASSERT_TRUE(scanner.FindDevices(1));
    EXPECT_TRUE(Contains(host.messages, "Attach the exerciser and the device to Main Analyzer port."));
    EXPECT_EQ(host.deleted, (std::vector<std::string>{"/scan/Scan_0.smp", "/scan/Scan_1.smp", "/scan/Scan0.acp"}))
        << "deleting stops at the first name that is not there";
    EXPECT_GT(host.pauses, 0);

    // Two configurations announced, one answered.
    EXPECT_FALSE(scanner.Scan());
    EXPECT_TRUE(Contains(host.messages, "Can not read Configuration Descriptor"));
    ExpectLongOperationEnded(host);

    // A record whose address nobody answers: no GET_CONFIGURATION answer.
    scanner.GetPortDevice(0)->SetDeviceAddress(9);
    EXPECT_FALSE(scanner.Scan());
    EXPECT_TRUE(Contains(host.messages, "Can not read current Configuration value"));

    // An answer longer than the read buffer is cut to it.
    Bytes big(5000, 0);
    big[0] = 9;
    big[1] = 2;
    // The total length is stored low byte first: 5000 is 0x1388, giving 0x88 and then 0x13.
    big[2] = 5000 & 0xFF;
    big[3] = 5000 >> 8;
    for (size_t i = 9; i + 2 < big.size(); i += 3) {
        big[i] = 3;  // three-byte vendor descriptors
        big[i + 1] = 0x41;
    }
    host.root->configurations = {big};
    // Byte 17 is the number of configurations. This changes only the simulated device; the
    // scanner's record still holds the 2 read during the search and is set separately below.
    host.root->device[17] = 1;
    scanner.GetPortDevice(0)->SetDeviceAddress(2);
    scanner.GetPortDevice(0)->GetDeviceDescriptor()->SetNumConfigurations(1);
    ASSERT_TRUE(scanner.Scan());
    std::vector<BYTE> buffer(CUSBDev::kAnswerBuffer);
    WORD length = 0;
    CUSBDev* device = scanner.GetPortDevice(0);
    device->GetFirstControlReadData(buffer.data(), length);
    // The configuration is the second control read of the capture, so the first must be fetched
    // before it. Each call overwrites the buffer and the length.
    device->GetNextControlReadData(buffer.data(), length);
    EXPECT_EQ(length, CUSBDev::kAnswerBuffer);
    const CUSBDesCfg* cfg = device->GetDeviceDescriptor()->GetConfiguration(0);
    ASSERT_NE(cfg, nullptr);
    // After the 9-byte header 4086 bytes remain, exactly 1362 descriptors of three bytes. The
    // rounding up would count a cut one: parsing 4096 bytes would give 1363.
    EXPECT_EQ(cfg->GetClassDescriptorCount(), (4095 - 9 + 2) / 3) << "4095 bytes are parsed";
}

TEST(DeviceScan, ExerciserThatNeverFinishesEndsTheWaitWithoutError)
{
    CSimScanHost host;
    host.exerciserDone = FALSE;
    host.root = MakeDevice(1, DeviceDescriptor(0, 64, 1, 1));
    CUSBDevScanner scanner(&host);
    ASSERT_TRUE(scanner.FindDevices(1));
    // Each of the two passes waits its full time on the host's simulated clock, then goes on to
    // read the capture, so the search still succeeds.
    EXPECT_GE(host.clock, 2 * CUSBDev::kExerciserWaitMs);
    EXPECT_LE(host.clock, 2 * CUSBDev::kExerciserWaitMs + 10);
}

TEST(DeviceScan, HubErrors)
{
    CSimScanHost host;
    host.quiet = FALSE;
    host.root = MakeHub(1);
    host.root->hubDescriptor.resize(11, 0);  // longer than a hub descriptor
    host.root->hubDescriptor[0] = 11;
    CUSBDevScanner scanner(&host);
    // A hub whose own descriptor cannot be read fails the whole search, unlike a silent device on
    // one of its ports, as the second half shows.
    EXPECT_FALSE(scanner.FindDevices(1));
    EXPECT_TRUE(Contains(host.messages, "Error reading Hub Class Descriptor"));
    ExpectLongOperationEnded(host);

    // A port device that does not answer is skipped; the walk goes on.
    CSimScanHost second;
    second.root = MakeHub(1);
    // An empty descriptor makes a device that is connected but gives no answer.
    second.root->ports[0] = MakeDevice(1, Bytes{});
    second.root->ports[3] = MakeDevice(1, DeviceDescriptor(0, 64, 1, 1));
    CUSBDevScanner other(&second);
    ASSERT_TRUE(other.FindDevices(1));
    auto* hub = dynamic_cast<CUSBHubDev*>(other.GetPortDevice(0));
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->GetPortDevice(0), nullptr);
    ASSERT_NE(hub->GetPortDevice(3), nullptr);
    // The silent device used up no address: the hub has 2 and the next device that answers gets 3.
    EXPECT_EQ(hub->GetPortDevice(3)->GetDeviceAddress(), 3);
}

TEST(DeviceScan, SimulationReadsThePreparedFile)
{
    CSimScanHost host;
    host.simulation = TRUE;
    host.quiet = FALSE;
    // The start value is neither TRUE nor FALSE, so the check below also proves that the callback
    // ran.
    BOOL askedHigh = -1;
    host.readSimulated = [&](CUSBDevScanner&, BOOL high) {
        askedHigh = high;
        return FALSE;
    };
    // Setting 0 asks for the high-speed file although the search is called with full speed: in
    // simulation the analyzer setting decides.
    host.analyzerSetting = 0;
    CUSBDevScanner scanner(&host);
    EXPECT_FALSE(scanner.FindDevices(1));
    EXPECT_EQ(askedHigh, TRUE);
    EXPECT_TRUE(Contains(host.messages, "Device not found"));
    EXPECT_TRUE(scanner.Scan()) << "a loaded scan file holds the configurations";
    EXPECT_TRUE(host.programs.empty());
}

} // namespace

namespace {

TEST(DeviceScan, MakingAndReadingRecordsAsksNothingOfTheHost)
{
    CSimScanHost host;
    CUSBDevScanner scanner(&host);
    auto hub = std::make_unique<CUSBHubDev>(1, 1, &host);
    hub->SetPortDevice(0, std::make_unique<CUSBDev>(1, 2, &host));
    // Ownership of the hub and its port device passes to the scanner, so the port is filled before
    // the move.
    scanner.SetPortDevice(0, std::move(hub));
    CMemFile file;
    {
        // The inner block ends the storing archive before the file is read, and Close writes out
        // what it still buffers.
        CArchive ar(&file, CArchive::store);
        scanner.Serialize(ar);
        ar.Close();
    }
    // Writing left the position at the end; loading has to start from the beginning.
    file.SeekToBegin();
    CUSBDevScanner loaded(&host);
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
    // These records were never given an address, so they carry 0 and are found under it.
    ASSERT_NE(loaded.FindDevice(0), nullptr);
    // A sum of zero means that none of the three kinds of call was made.
    EXPECT_EQ(host.saves + host.starts + host.loads, 0);
    EXPECT_TRUE(host.deleted.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.analyzerSpeed, 0xFF) << "the scan settings are left alone";
}

} // namespace
