// The easy exerciser page's rules without a window: its vocabularies, the
// fields of each command, the command made from the fields (for a
// user-defined and a scanned device, with the refusals of an incomplete
// device), the row texts of loaded commands, the loop markers, the field
// filters, the start-mode rules and the printed column widths.
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBDev.h"
#include "app/exerciser/ExrCommand.h"
#include "app/exerciser/ExrPageRules.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"

#include <gtest/gtest.h>

#include <set>

using namespace exrpage;

namespace {

// Builds an 18-byte USB device descriptor with bcdUSB 2.00 and one configuration. The packet size
// stands at offset 7, and the two 16-bit ids go low byte first, so vendor 0x781 becomes 81 07 at
// offsets 8 and 9.
std::vector<BYTE> DeviceBytes(BYTE deviceClass, BYTE maxPacket0, WORD vendor, WORD product)
{
    return {18, 1, 0x00, 0x02, deviceClass, 0, 0, maxPacket0, static_cast<BYTE>(vendor),
            static_cast<BYTE>(vendor >> 8), static_cast<BYTE>(product), static_cast<BYTE>(product >> 8),
            0, 1, 1, 2, 0, 1};
}

// One configuration (wTotalLength 32): interface 0 with a bulk OUT endpoint
// 2 and a bulk IN endpoint 1.
std::vector<BYTE> ConfigurationBytes()
{
    // The length adds up as 9 for the configuration, 9 for the interface and 7 for each of two
    // endpoints. Bytes added here need wTotalLength, and for an endpoint bNumEndpoints, changed
    // with them. The order matters too: a test below picks the IN endpoint as entry 1.
    return {9, 2, 32, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 2, 8, 6, 0x50, 0,
            7, 5, 0x02, 2, 64, 0, 0, 7, 5, 0x81, 2, 64, 0, 0};
}

// A scanner with a full-speed device at address 2 (bMaxPacketSize0 64,
// VID 781, PID 5567) holding ConfigurationBytes, and such a device at
// address 3 cut after the link given (0 nothing, 1 the configuration, 2 the
// interface; 3 the whole chain).
class ScannedDevices : public ::testing::Test
{
protected:
    // Builds the tree from the leaf up: the device at address 2 goes into the hub's port 0, then
    // the hub into the scanner's port 0. Hub port 1 is left for addCutDevice.
    void SetUp() override
    {
        auto hub = std::make_unique<CUSBHubDev>(1, 1);
        hub->SetDeviceAddress(4);
        const auto hubBytes = DeviceBytes(9, 8, 0x451, 0x2046);
        hub->GetDeviceDescriptor()->Parse(hubBytes.data(), 18);
        hub->SetPortDevice(0, makeDevice(2, 3));
        // The plain pointer has to be taken before the move on the next line, which leaves the
        // local unique_ptr empty.
        m_pHub = hub.get();
        m_scanner.SetPortDevice(0, std::move(hub));
    }
    // Makes a device whose own descriptor is always parsed, so that a cut shows up further along
    // the chain. Parsing the configuration bytes supplies the rest of it when links is 3.
    std::unique_ptr<CUSBDev> makeDevice(BYTE address, int links)
    {
        auto device = std::make_unique<CUSBDev>(1, 1);
        device->SetDeviceAddress(address);
        const auto bytes = DeviceBytes(8, 64, 0x781, 0x5567);
        device->GetDeviceDescriptor()->Parse(bytes.data(), 18);
        if (links >= 3) {
            const auto cfg = ConfigurationBytes();
            WORD remaining = static_cast<WORD>(cfg.size());
            device->GetDeviceDescriptor()->AddConfiguration()->Parse(cfg.data(), remaining);
        } else if (links >= 1) {
            // For 1 and 2 the objects are added by hand without parsing any bytes. With 1 the
            // configuration has no interface; with 2 the interface exists but no alternative
            // setting is given to it.
            CUSBDesCfg* cfg = device->GetDeviceDescriptor()->AddConfiguration();
            if (links >= 2)
                cfg->AddInterface();
        }
        return device;
    }
    // Uses hub port 1 at each call, so a loop over several cuts puts its next device where the
    // last one was, and the complete device at address 2 stays in place.
    void addCutDevice(int links) { m_pHub->SetPortDevice(1, makeDevice(3, links)); }

    CUSBDevScanner m_scanner;
    // Does not own the hub, which was handed to m_scanner in SetUp; it serves to reach the hub's
    // ports afterwards.
    CUSBHubDev* m_pHub = nullptr;
};

} // namespace

TEST(ExrPageVocabulary, CodesAndNamesAreTheBoardsAndTheChangeBitsStayApart)
{
    // A request code holds bmRequestType in its high byte and bRequest in its low byte: 0x8006 is
    // type 0x80 with request 6. The data transfers are no control requests and take codes from the
    // top of the range, such as 0xFFFE for OUT.
    EXPECT_EQ(StandardRequests().size(), 6u);
    EXPECT_EQ(HubRequests().size(), 10u);
    EXPECT_STREQ(NameOf(StandardRequests(), 0x8006), "Get Descriptor");
    EXPECT_STREQ(NameOf(HubRequests(), 0xA30A), "Get TT Status");
    EXPECT_STREQ(NameOf(DataTransfers(), 0xFFFE), "OUT");
    // A code missing from a vocabulary gives a null name. 0x2303 is a hub request, so the standard
    // list does not know it.
    EXPECT_EQ(NameOf(StandardRequests(), 0x2303), nullptr);
    EXPECT_STREQ(NameOf(SetPortSelectors(), 22), "Port_Indicator");
    EXPECT_EQ(NameOf(SetPortSelectors(), 16), nullptr) << "change bits are cleared only";

    // The change bits bear the names of 0 to 4 and keep codes of their own.
    const Vocabulary& clear = ClearPortSelectors();
    EXPECT_EQ(clear.size(), 14u);
    // The set drops duplicates, so equal sizes prove that no code occurs twice among the 14
    // entries.
    std::set<int> codes;
    for (const SNamedCode& entry : clear)
        codes.insert(entry.code);
    EXPECT_EQ(codes.size(), clear.size());
    // Bits 1 and 17, for example, share one name, so a choice has to be told apart by its code and
    // not by its text.
    for (int bit = 0; bit <= 4; ++bit)
        EXPECT_STREQ(NameOf(clear, bit + 16), NameOf(clear, bit));

    // Speed code 0 is high speed. The argument decides whether it is offered; without it the list
    // starts at Full and has two entries.
    EXPECT_EQ(Speeds(true).front().code, 0);
    ASSERT_EQ(Speeds(false).size(), 2u);
    EXPECT_STREQ(Speeds(false).front().name, "Full");
    EXPECT_STREQ(NameOf(EndpointTypes(), 3), "Interrupt");
}

// Checks which input fields a request code brings up and which vocabulary fills its selector list.
// The feature requests differ by recipient: 0x20 addresses the hub and 0x23 one of its ports.
TEST(ExrPageFields, EachCommandShowsItsFieldsAndSelectors)
{
    struct Case
    {
        int request;
        unsigned fields;
        const Vocabulary* selectors;
    } cases[] = {
        {0x2001, FieldSelector, &HubFeatures()},
        {0x2003, FieldSelector | FieldPort, &HubFeatures()},
        {0x2301, FieldSelector | FieldPort, &ClearPortSelectors()},
        {0x2303, FieldSelector | FieldPort, &SetPortSelectors()},
        {0x0005, FieldAddress, nullptr},
        {0x0009, FieldCfgVal, nullptr},
        {0x8006, FieldDescriptorType, nullptr},
        {0xFFFE, FieldData, nullptr},
        {0xFFFF, 0, nullptr},
        {0xA006, 0, nullptr},
    };
    for (const Case& c : cases) {
        const SCommandFields f = FieldsFor(c.request);
        EXPECT_EQ(f.fields, c.fields) << std::hex << c.request;
        // Compares addresses, not contents, so the vocabulary functions must return a reference to
        // the same object at each call. A null pointer means the command has no selector list.
        EXPECT_EQ(f.selectors, c.selectors) << std::hex << c.request;
    }
}

TEST(ExrPageFields, EndpointAndCommandEntriesFollowTheDevice)
{
    // A user-defined device that is not a hub may choose among four endpoint types; a hub has two,
    // the second being interrupt with code 3.
    EXPECT_EQ(UserEndpointEntries(false).size(), 4u);
    const Vocabulary hub = UserEndpointEntries(true);
    ASSERT_EQ(hub.size(), 2u);
    EXPECT_EQ(hub[1].code, 3);
    EXPECT_EQ(CommandEntries(0, false, std::nullopt).size(), 6u);
    // The hub's control endpoint offers the 6 standard requests and the 10 hub requests together.
    EXPECT_EQ(CommandEntries(0, true, std::nullopt).size(), 16u);
    // A user-defined hub's interrupt endpoint offers both directions; a
    // scanned endpoint only its own.
    EXPECT_EQ(CommandEntries(3, true, std::nullopt).size(), 2u);
    // The last argument is the scanned endpoint's direction: true for IN, false for OUT, and
    // nullopt where no direction is known.
    const Vocabulary in = CommandEntries(2, false, true);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_STREQ(in[0].name, "IN");
    const Vocabulary out = CommandEntries(2, false, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].code, 0xFFFE);
}

TEST(ExrPageCommand, UserDefinedFieldsMakeTheCommand)
{
    struct Case
    {
        const char* what;
        SPageEntry entry;
        short packets;
        std::vector<BYTE> data;
    };
    // Both texts are wider than their fields, and the low bits are kept: "FF" in seven bits is
    // 0x7F, and "10011" in four bits is 0011, or 3. The other entries are copies of this one with
    // a field or two changed.
    SPageEntry device;
    device.devAddr = "FF";
    device.endpoint = "10011";
    device.descriptorType = 1;
    SPageEntry configuration = device;
    configuration.descriptorType = 2;
    SPageEntry endpoint = device;
    endpoint.descriptorType = 5;
    SPageEntry oddData = device;
    oddData.request = 0xFFFE;
    oddData.dataText = "ABC";
    SPageEntry setAddress = device;
    setAddress.request = 0x0005;
    // The packet count is length / packet size + 1 in whole numbers. With packet size 8, the 18
    // bytes of a device descriptor give 3, 9 give 2 and 7 give 1. The OUT and Set Address cases
    // also expect 2, as the length 9 would give, although the OUT carries two data bytes.
    Case cases[] = {
        {"device descriptor, packet size 8", device, 3, {}},
        {"configuration keeps the length 9", configuration, 2, {}},
        {"endpoint descriptor is 7 long", endpoint, 1, {}},
        {"odd hex data gets a leading zero", oddData, 2, {0x0A, 0xBC}},
        {"any command gets its packet count", setAddress, 2, {}},
    };
    for (const Case& c : cases) {
        CExrCommand command;
        CString refusal;
        // A user-defined entry takes nothing from a scan, so a null scanner is accepted here.
        ASSERT_TRUE(MakeCommand(c.entry, nullptr, command, refusal)) << c.what;
        EXPECT_EQ(command.m_nPacketCount, c.packets) << c.what;
        EXPECT_EQ(command.m_nAddress, 0x7F) << c.what;
        EXPECT_EQ(command.m_nEndpoint, 3) << c.what;
        // -1 stands for no data block; 0 would be a valid place in the block list.
        EXPECT_EQ(command.m_nDataBlock, -1) << c.what;
        EXPECT_EQ(std::vector<BYTE>(command.GetData(), command.GetData() + command.GetDataCount()), c.data) << c.what;
        EXPECT_EQ(command.m_nLoopStart | command.m_nLoopEnd, 0u) << c.what;
    }
}

// Shows how each field is read: the port as decimal ("12" is 12), the configuration value and new
// address as hex. The new address keeps seven bits, so "85" becomes 0x05, and selector 0x116 loses
// its bit 8 and becomes 0x16.
TEST(ExrPageCommand, DataBlockPortAndValuesComeFromTheirFields)
{
    SPageEntry entry;
    entry.request = 0xFFFE;
    entry.dataBlock = 2;
    entry.dataText = "1234";
    entry.port = "12";
    entry.cfgVal = "1A";
    entry.newAddress = "85";
    entry.selector = 0x116;
    entry.hub = true;
    entry.speed = 2;
    entry.busSpeed = 1;
    CExrCommand command;
    CString refusal;
    ASSERT_TRUE(MakeCommand(entry, nullptr, command, refusal));
    EXPECT_EQ(command.m_nUseDataBlock, 1u);
    EXPECT_EQ(command.m_nDataBlock, 2);
    // A chosen data block wins over typed data: the text "1234" is not stored in the command.
    EXPECT_EQ(command.GetDataCount(), 0u);
    EXPECT_EQ(command.m_nPort, 12);
    EXPECT_EQ(command.m_nConfiguration, 0x1A);
    EXPECT_EQ(command.m_nNewAddress, 0x05);
    EXPECT_EQ(command.m_nSelector, 0x16);
    EXPECT_EQ(command.m_nHub, 1u);
    EXPECT_EQ(command.m_nDeviceSpeed, 2);
    EXPECT_EQ(command.m_nBusSpeed, 1);

    // Text that is not wholly a number gives port 0, as do an empty field and a number too large
    // for 32 bits.
    for (const char* notANumber : {"x1", "", "1 2", "99999999999"})
        EXPECT_EQ(PortNumber(notANumber), 0) << notANumber;
}

// Here the address, packet size and endpoint come from the scanned descriptors, found by the
// device's address. The same command object is filled again at each step, so later results must
// overwrite earlier ones.
TEST_F(ScannedDevices, AScannedDeviceGivesItsAddressSizesAndEndpoints)
{
    SPageEntry entry;
    entry.userDefined = false;
    entry.scannedAddress = 2;
    entry.request = 0x8006;
    entry.descriptorType = 1;
    CExrCommand command;
    CString refusal;
    ASSERT_TRUE(MakeCommand(entry, &m_scanner, command, refusal)) << refusal.c_str();
    EXPECT_EQ(command.m_nAddress, 2);
    EXPECT_EQ(command.m_nPacketCount, 1) << "18 / 64 + 1";
    EXPECT_EQ(command.m_nEndpoint, 0);
    EXPECT_EQ(command.m_nHub, 0u);

    // The configuration's whole length for other descriptor types.
    entry.descriptorType = 2;
    ASSERT_TRUE(MakeCommand(entry, &m_scanner, command, refusal));
    EXPECT_EQ(command.m_nPacketCount, 1) << "32 / 64 + 1";

    // The endpoint at the entry's place: the IN endpoint 1 is the second.
    entry.request = 0xFFFF;
    // The entry counts endpoints from 0 in descriptor order, so 1 finds address 0x81. The command
    // gets the number 1 without the direction bit.
    entry.endpointType = 2;
    entry.endpointEntry = 1;
    ASSERT_TRUE(MakeCommand(entry, &m_scanner, command, refusal));
    EXPECT_EQ(command.m_nEndpoint, 1);
    EXPECT_EQ(command.m_nEndpointType, 2);

    SDeviceChain found;
    // This must stop the test on a fault, because the next line dereferences the alternative
    // setting that FindChain fills in.
    ASSERT_EQ(FindChain(m_scanner, 2, found), EChainFault::None);
    const Vocabulary entries = ScannedEndpointEntries(*found.alternate);
    ASSERT_EQ(entries.size(), 3u) << "the endpoints bNumEndpoints counts, then Control";
    EXPECT_STREQ(entries[0].name, "Bulk");
    EXPECT_STREQ(entries[2].name, "Control");
}

// Walks the chain device, configuration, interface, alternative setting, and expects the message
// of the link that breaks first. In the first case the device on port 1 is complete, but no device
// has address 9.
TEST_F(ScannedDevices, AnIncompleteDeviceIsRefusedByItsFirstMissingLink)
{
    struct Case
    {
        int links;
        BYTE address;
        const char* text;
    } cases[] = {
        {3, 9, "Bad Device Descriptor information, you cannot add commands for this device."},
        {0, 3, "Bad Configuration descriptor information you cannot add commands for this device."},
        {1, 3, "Bad Interface Descriptor information you cannot add commands for this device."},
        {2, 3, "Bad Alternative Setting Descriptor information you cannot add commands for this device."},
    };
    for (const Case& c : cases) {
        addCutDevice(c.links);
        SPageEntry entry;
        entry.userDefined = false;
        entry.scannedAddress = c.address;
        CExrCommand command;
        // A marker that neither the entry nor the scanned devices contain, so a refusal that wrote
        // to the command before failing would be noticed.
        command.m_nAddress = 0x55;
        CString refusal;
        EXPECT_FALSE(MakeCommand(entry, &m_scanner, command, refusal)) << c.links;
        EXPECT_EQ(std::string(refusal.c_str()), c.text);
        EXPECT_EQ(command.m_nAddress, 0x55) << "the command is left as it was";
    }
}

TEST_F(ScannedDevices, RowsOfLoadedCommands)
{
    CDataBlockList blocks;
    blocks.AddEmpty(2);
    // Names the block at place 1, counted from 0, which the OUT row with m_nDataBlock = 1 must
    // show instead of data bytes.
    blocks.GetAt(1)->SetName("Payload");
    // Makes a command from its request code and a lambda that sets the fields the row is about.
    // The rest keep their defaults, which is why many rows read "User Def. (00)" and "Control
    // (00)".
    auto make = [](WORD request, auto set) {
        CExrCommand c;
        c.m_nRequest = request;
        set(c);
        return c;
    };
    // The cells are loop marker, device, endpoint, command, selector and value. Address 2 is in
    // the scan and shows its ids; 0x12 is not and shows as user-defined. Selector 17 is a change
    // bit, so it has a name when cleared but is invalid when set. Command 0x2003 is invalid
    // because m_nHub is not set. Ports print in decimal, addresses and configuration values in
    // hex.
    struct Case
    {
        CExrCommand command;
        std::array<const char*, 6> cells;
    } cases[] = {
        {make(0x8006, [](CExrCommand& c) { c.m_nAddress = 2; c.m_nDescriptorType = 2; c.m_nLoopStart = 1; }),
         {"Start", "VID=781 PID=5567 (02)", "Control (00)", "Get Descriptor  Configuration", "", ""}},
        {make(0xA006, [](CExrCommand& c) { c.m_nAddress = 0x12; c.m_nDescriptorType = 9; c.m_nHub = 1; c.m_nLoopStart = 1; c.m_nLoopEnd = 1; }),
         {"Repeat", "User Def. (12)", "Control (00)", "Get Class Descriptor  ", "", ""}},
        {make(0x2301, [](CExrCommand& c) { c.m_nHub = 1; c.m_nSelector = 17; c.m_nPort = 12; c.m_nLoopEnd = 1; }),
         {"End", "User Def. (00)", "Control (00)", "Clear Port Feature", "Port_Enable", "  Port  12"}},
        {make(0x2303, [](CExrCommand& c) { c.m_nHub = 1; c.m_nSelector = 17; c.m_nPort = 3; }),
         {"-------", "User Def. (00)", "Control (00)", "Set Port Feature", "Invalid Selector", "  Port  3"}},
        {make(0x2003, [](CExrCommand& c) { c.m_nSelector = 1; }),
         {"-------", "User Def. (00)", "Control (00)", "Invalid Command", "Invalid Selector", ""}},
        {make(0x0009, [](CExrCommand& c) { c.m_nConfiguration = 0xAB; }),
         {"-------", "User Def. (00)", "Control (00)", "Set Configuration", "", "  Cfg. Val. = ab"}},
        {make(0x0005, [](CExrCommand& c) { c.m_nNewAddress = 0x7E; }),
         {"-------", "User Def. (00)", "Control (00)", "Set Address", "", "  Addr. = 7e"}},
        {make(0xFFFE, [](CExrCommand& c) { c.m_nEndpointType = 2; c.m_nEndpoint = 0xF; const BYTE d[] = {0x0A, 0xBC}; c.SetData(d, 2); }),
         {"-------", "User Def. (00)", "Bulk (0f)", "OUT", "", "0ABC"}},
        {make(0xFFFE, [](CExrCommand& c) { c.m_nUseDataBlock = 1; c.m_nDataBlock = 1; }),
         {"-------", "User Def. (00)", "Control (00)", "OUT", "", "Payload"}},
        {make(0x1234, [](CExrCommand&) {}),
         {"-------", "User Def. (00)", "Control (00)", "Invalid Command", "", ""}},
    };
    for (const Case& c : cases) {
        const SRowTexts row = RowTexts(c.command, &m_scanner, &blocks);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(std::string(row.cells[i].c_str()), c.cells[i]) << std::hex << c.command.m_nRequest << " cell " << i;
        EXPECT_EQ(row.loopState, LoopStateOf(c.command));
    }
}

// The markers go round from none to Start, End, Repeat and back to none. The pairs are the start
// and end flags, and Repeat sets both, making a loop of one command.
TEST(ExrPageLoop, ClicksCycleTheStatesAndSetTheFlags)
{
    CExrCommand command;
    int state = LoopNone;
    const std::pair<const char*, std::pair<DWORD, DWORD>> expected[] = {
        {"Start", {1, 0}}, {"End", {0, 1}}, {"Repeat", {1, 1}}, {"-------", {0, 0}}, {"Start", {1, 0}}};
    for (const auto& [text, flags] : expected) {
        state = NextLoopState(state);
        ApplyLoopState(command, state);
        EXPECT_STREQ(LoopText(state), text);
        EXPECT_EQ(command.m_nLoopStart, flags.first) << text;
        EXPECT_EQ(command.m_nLoopEnd, flags.second) << text;
        // The state is worked out again from the two flags, so a saved command needs no separate
        // state.
        EXPECT_EQ(LoopStateOf(command), state);
    }
    // A value outside the four states falls back to none.
    EXPECT_EQ(NextLoopState(7), LoopNone);
}

// The hex filter keeps the low bits and pads to the given digits. For "123456789ABCDEF" the last
// byte 0xEF cut to seven bits is 6F, so a long text must not saturate or be refused. The binary
// filter likewise keeps the last characters and pads on the left.
TEST(ExrPageFilters, FieldsAreKeptToTheirWidth)
{
    struct Case
    {
        const char* text;
        int bits;
        int digits;
        const char* shown;
    } hex[] = {{"FF", 7, 2, "7F"}, {"0FF", 8, 2, "FF"}, {"1FF", 8, 2, "FF"}, {"", 7, 2, "00"},
               {"zz", 7, 2, "00"}, {"a", 7, 2, "0A"}, {"123456789ABCDEF", 7, 2, "6F"}};
    for (const Case& c : hex)
        EXPECT_EQ(std::string(FilterHex(c.text, c.bits, c.digits).c_str()), c.shown) << c.text;
    EXPECT_EQ(std::string(FilterBinary("10101", 4).c_str()), "0101");
    EXPECT_EQ(std::string(FilterBinary("1", 4).c_str()), "0001");
    EXPECT_EQ(std::string(FilterBinary("12x1", 4).c_str()), "1001") << "other characters count as 0";
}

// A fixed-speed board goes by the application's speed and other boards by the project's. Speed 0
// is high and turns the exerciser off with mode 1 forced; project speed 3 means automatic.
TEST(ExrPageStartMode, BoardProjectSpeedAndLastSpeedDecide)
{
    struct Case
    {
        const char* what;
        SStartInput in;
        bool enabled;
        // An empty optional means that the check asks for no change of that value, which differs
        // from asking for 0.
        std::optional<DWORD> forced;
        std::optional<BYTE> busSpeed;
        std::optional<BYTE> lastSeen;
        bool probed;
    };
    // The positional arguments are fixed board, application speed, project speed, last seen speed,
    // current bus speed and detected speed.
    auto input = [](bool fixed, BYTE app, BYTE project, std::optional<BYTE> last, BYTE bus, BYTE detected) {
        SStartInput in;
        in.fixedSpeedBoard = fixed;
        in.appAnalyzerSpeed = app;
        in.projectSpeed = project;
        in.lastSeen = last;
        in.busSpeed = bus;
        in.detectedSpeed = detected;
        return in;
    };
    // The last four cases show when an automatic project probes. If the last seen speed is not 3,
    // the detected speed decides and becomes the bus speed. If it is already 3, the detected speed
    // is ignored: bus speed 2 stays enabled though 0 was detected, and bus speed 0 stays off
    // though 1 was detected.
    const Case cases[] = {
        {"high-speed project", input(false, 1, 0, std::nullopt, 1, 1), false, 1, std::nullopt, std::nullopt, false},
        {"fixed board set to high", input(true, 0, 1, std::nullopt, 1, 1), false, 1, std::nullopt, std::nullopt, false},
        {"fixed board at full", input(true, 1, 1, std::nullopt, 1, 1), true, std::nullopt, std::nullopt, 1, false},
        {"full-speed project", input(false, 0, 1, std::nullopt, 1, 1), true, std::nullopt, std::nullopt, 1, false},
        {"auto, first time, full found", input(false, 1, 3, std::nullopt, 3, 1), true, std::nullopt, 1, 3, true},
        {"auto, first time, high found", input(false, 1, 3, 1, 1, 0), false, 1, 0, 3, true},
        {"auto seen before: no probe", input(false, 1, 3, 3, 2, 0), true, std::nullopt, std::nullopt, 3, false},
        {"auto seen before at high", input(false, 1, 3, 3, 0, 1), false, 1, 0, 3, false},
    };
    for (const Case& c : cases) {
        const SStartResult r = CheckStartMode(c.in);
        EXPECT_EQ(r.enabled, c.enabled) << c.what;
        EXPECT_EQ(r.forcedMode, c.forced) << c.what;
        EXPECT_EQ(r.busSpeed, c.busSpeed) << c.what;
        EXPECT_EQ(r.lastSeen, c.lastSeen) << c.what;
        EXPECT_EQ(r.probed, c.probed) << c.what;
    }

    // When ruled is false the result makes no decision, so enabled and mode are not looked at.
    EXPECT_FALSE(StartAfterScan(1, 0).ruled);
    const SScannedStart high = StartAfterScan(2, 0);
    EXPECT_TRUE(high.ruled);
    EXPECT_FALSE(high.enabled);
    EXPECT_EQ(high.mode, 1u);
    const SScannedStart full = StartAfterScan(3, 1);
    EXPECT_TRUE(full.enabled);
    EXPECT_EQ(full.mode, 0u);
}

TEST(ExrPagePrinting, ColumnsAreAsWideAsTheirLongestTextAndPagesAreCounted)
{
    std::vector<std::array<CString, 6>> rows{{"Start", "User Def. (02)", "Control (00)", "Get Descriptor  Device", "", ""},
                                             {"-------", "VID=781 PID=5567 (03)", "Bulk (01)", "IN", "", ""}};
    // Each width is the longer of a minimum and the longest text in the column: "VID=781 PID=5567
    // (03)" has 21 characters and "Get Descriptor  Device" 22. The last two columns are empty in
    // both rows and keep the minimum 8 and 4 that the next line shows for no rows.
    EXPECT_EQ(PrintColumnWidths(rows), (std::array<int, 6>{7, 21, 12, 22, 8, 4}));
    EXPECT_EQ(PrintColumnWidths({}), (std::array<int, 6>{4, 11, 8, 7, 8, 4}));
    // The height is 244. Taking off 46 leaves eleven lines of 18, yet 10 rows are expected, so one
    // line's height is not available to rows.
    EXPECT_EQ(PrintRowsPerPage(46 + 18 * 11, 18), 10);
    // A page too low for a single row still reports 1, which keeps a page count divided by it from
    // dividing by zero.
    EXPECT_EQ(PrintRowsPerPage(10, 18), 1);
    EXPECT_EQ(PrintPageCount(0, 10), 0);
    EXPECT_EQ(PrintPageCount(10, 10), 1);
    // Page counts round up, so the eleventh row opens a second page, while no rows give no pages.
    EXPECT_EQ(PrintPageCount(11, 10), 2);
}
