// What the exerciser editor's dialogs decide: type and code, setup texts and
// the class dialogs' refusals; the endpoints dialog's offers, rows and Add
// checks; which bit each bit-width control edits; the refresh dialog's
// lists, number checks and the transfers a refresh re-times.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrClassesData.h"
#include "app/exerciser/ExrDialogRules.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/EndpointTable.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using namespace exrdialogs;

// The typed text is padded on the left with zeros to four digits, or cut to its leftmost four,
// before its first byte is turned into a class request.
TEST(ExrClassDialogRules, TypeAndCodeIsMadeAClassRequest)
{
    // In the first byte, bit 5 is set and bit 4 cleared, while the other bits stay as typed. So 12
    // becomes 22, FF becomes EF and 40 becomes 60, and A3 already fits and is unchanged. The
    // second byte passes through. Empty input counts as 0000 and gives 2000.
    const std::pair<const char*, const char*> cases[] = {
        {"8", "2008"}, {"1234", "2234"}, {"FFFF", "EFFF"}, {"4001", "6001"}, {"A30A", "A30A"},
        {"", "2000"},  {"123456", "2234"},
    };
    for (const auto& [entered, expected] : cases)
        EXPECT_EQ(NormaliseTypeCode(entered), expected) << entered;
}

TEST(ExrClassDialogRules, SetupTakesTheTypeAndCodeInFront)
{
    // The text is first padded on the left to 16 digits, then its first four are overwritten, so a
    // lone 1 ends up as the last digit.
    EXPECT_EQ(PrefixSetup("2000", "1"), "2000" + std::string(11, '0') + "1");
    // Longer than 16 digits: the leftmost 16 are kept before the prefix.
    EXPECT_EQ(PrefixSetup("A30A", "11112222333344445555"), "A30A222233334444");
    // With exactly 16 digits there is no padding or cutting: FFFF gives way to 2301 and the other
    // twelve digits stay in place.
    EXPECT_EQ(PrefixSetup("2301", "FFFF000001000000"), "2301000001000000");
}

TEST(ExrClassDialogRules, TheThreeRefusals)
{
    // These checks return the message to show, and an empty string means the input is accepted.
    EXPECT_EQ(CheckClassName(""), "Please enter class name.");
    EXPECT_EQ(CheckClassName("Audio"), "");

    CExrClassesData set;
    // A fresh set already holds a class at index 0, which the checks below rely on. Its request 1
    // has type and code 2301.
    const CExrClassReqCodes* hub = set.GetClassAt(0);
    // Modifying request 1 without changing its type and code is accepted;
    // another request with it, or a new one, is refused.
    EXPECT_EQ(CheckRequest(hub, 1, "2301000001000000"), "");
    // The index names the request being modified, which is left out of the search for duplicates.
    // Here request 2 would collide with request 1.
    EXPECT_EQ(CheckRequest(hub, 2, "2301000001000000"), "A request with this type and code already is defined.");
    // Index -1 stands for a new request, so nothing is left out. The setup differs from the stored
    // one after the fourth digit and is still refused, because only type and code are compared.
    EXPECT_EQ(CheckRequest(hub, -1, "2301000000000000"), "A request with this type and code already is defined.");
    EXPECT_EQ(CheckRequest(hub, -1, "2399000000000000"), "");
    // Without a class there is nothing to collide with, so a null pointer gives no refusal.
    EXPECT_EQ(CheckRequest(nullptr, -1, "2301000000000000"), "");

    EXPECT_EQ(CheckClassesHaveRequests(set), "");
    set.AddClass("Empty One");
    set.AddClass("Empty Two");
    // With two classes lacking requests, the message names the first one in the set.
    EXPECT_EQ(CheckClassesHaveRequests(set), "Please enter proper request(s) for class Empty One.");
    set.RemoveAll();
    EXPECT_EQ(CheckClassesHaveRequests(set), "");
}

TEST(ExrClassDialogRules, ChoicesSelectionsAndRequestValues)
{
    CExrClassesData set;
    set.AddClass("Audio");
    // The list holds the classes in set order, each carrying its index as data, followed by None
    // with -1. The added class therefore lands at 1, behind the one a new set starts with.
    const auto choices = ClassChoices(set);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[1].text, "Audio");
    EXPECT_EQ(choices[1].data, 1);
    EXPECT_EQ(choices[2].text, "None");
    EXPECT_EQ(choices[2].data, -1);
    set.RemoveAll();
    ASSERT_EQ(ClassChoices(set).size(), 1u);

    // The arguments are the removed index and the number of items left. The selection stays at the
    // same index, steps back to the last item when the end was removed (3 of 3 left gives 2), and
    // is -1 for an empty list.
    EXPECT_EQ(SelectionAfterRemove(1, 3), 1);
    EXPECT_EQ(SelectionAfterRemove(3, 3), 2);
    EXPECT_EQ(SelectionAfterRemove(0, 0), -1);

    EXPECT_EQ(RequestValueText(0xFF), "FF");
    EXPECT_EQ(RequestValueText(5), "05");
    // The text is read as hexadecimal in either case, and an empty field counts as 0.
    EXPECT_EQ(ReadRequestValue("a"), 10);
    EXPECT_EQ(ReadRequestValue(""), 0);
}

// An inventory of (address, endpoint) pairs, with an address that has only
// endpoints above 15.
SInventoryView Inventory(const std::set<std::pair<int, int>>& present)
{
    // Both lambdas outlive this call and the caller's set may be a temporary, so they share
    // ownership of a copy instead of holding a reference.
    auto shared = std::make_shared<std::set<std::pair<int, int>>>(present);
    return {[shared](int a) {
                // Any endpoint makes the address present, even one above 15. That is how address 9
                // below exists without having an endpoint to offer.
                for (const auto& p : *shared)
                    if (p.first == a)
                        return true;
                return false;
            },
            [shared](int a, int e) { return shared->count({a, e}) != 0; }};
}

TEST(ExrEndpointsRules, AddressesAndEndpointsOfTheProgram)
{
    // Address 9 has endpoint 20 alone, so it is present in the inventory yet missing from the
    // offered addresses.
    const SInventoryView inv = Inventory({{5, 0}, {5, 2}, {9, 20}, {1, 1}});
    const auto addresses = OfferedAddresses(inv);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].text, "Dev Addr 0x01");
    EXPECT_EQ(addresses[1].text, "Dev Addr 0x05");
    // The data is the address itself, not the position in the list.
    EXPECT_EQ(addresses[1].data, 5);
    const auto endpoints = OfferedEndpoints(inv, 5);
    ASSERT_EQ(endpoints.size(), 2u);
    EXPECT_EQ(endpoints[1].text, "Endpoint 0x02");
    EXPECT_EQ(endpoints[1].data, 2);
    // An address of -1 means none is chosen, and no endpoints are offered for it.
    EXPECT_TRUE(OfferedEndpoints(inv, -1).empty());
    EXPECT_TRUE(OfferedAddresses(Inventory({})).empty());
}

TEST(ExrEndpointsRules, AddChecksInOrderAndRows)
{
    CExrClassesData classes;
    CEndpointTable table;
    struct SCase
    {
        // A value of -1 means nothing is selected for address and endpoint, and no class for cls.
        int address, endpoint, size, cls;
        const char* refusal;
        bool focusSize;
    };
    // The cases run against one table and depend on their order: the second valid attempt at
    // address 5, endpoint 2 is refused because an earlier case added it. Sizes 1 and 1024 are
    // accepted while 0, -4 and 1025 are not, which fixes the range at 1 to 1024.
    const SCase cases[] = {
        {-1, -1, 0, -1, kInvalidMaxPacketSize, true}, // the size goes first
        {5, 2, -4, -1, kInvalidMaxPacketSize, true},
        {5, 2, 1025, -1, kInvalidMaxPacketSize, true},
        {-1, -1, 64, -1, kNoAddress, false},
        {5, -1, 64, -1, kNoEndpoint, false},
        {5, 2, 64, 0, "", false}, // endpoint 2 takes no class whatever is selected
        {5, 2, 8, -1, kEndpointAssigned, false},
        {5, 0, 1024, 0, "", false},
        {6, 0, 1, -1, "", false},
    };
    for (const SCase& c : cases) {
        const SAddEndpoint r = AddEndpoint(table, c.address, c.endpoint, c.size, c.cls);
        EXPECT_EQ(r.refusal, c.refusal) << c.address << " " << c.endpoint << " " << c.size;
        EXPECT_EQ(r.focusSize, c.focusSize);
    }
    // Only the accepted cases left a row, in the order they were added: 5/2, 5/0 and 6/0.
    ASSERT_EQ(table.GetCount(), 3);
    BYTE a, e;
    WORD size, cls;
    table.GetAt(0, a, e, size, cls);
    // Class 0 was selected for this endpoint, but the row stores 0xFFFF, the value for no class.
    EXPECT_EQ(cls, 0xFFFF);
    // Address and endpoint are shown in hex and the size in decimal. The dashes mark an endpoint
    // that takes no class, unlike None, which is shown for an endpoint 0 without one.
    EXPECT_EQ(EndpointRowTexts(a, e, size, cls, classes), (std::array<CString, 4>{"0x05", "0x02", "64", "---"}));
    table.GetAt(1, a, e, size, cls);
    EXPECT_EQ(EndpointRowTexts(a, e, size, cls, classes), (std::array<CString, 4>{"0x05", "0x00", "1024", "HUB"}));
    table.GetAt(2, a, e, size, cls);
    EXPECT_EQ(EndpointRowTexts(a, e, size, cls, classes)[3], "None");
    // A class removed since still gives a row.
    classes.RemoveAll();
    // The row keeps a class index, which can outlast the class, so the text falls back to the bare
    // number.
    EXPECT_EQ(EndpointRowTexts(5, 0, 8, 0, classes)[3], "Removed class 0");

    // Once removed, the endpoint can be added again.
    table.RemoveAt(0);
    EXPECT_EQ(AddEndpoint(table, 5, 2, 64, -1).refusal, "");
}

// Speed and PID decide which fields a packet has, so the positions checked below hold for this
// kind of packet.
void MakeFullSpeedOut(CUSBPacket& p)
{
    p.SetSpeed(CUSBPacket::SpeedFull);
    p.SetPid(CUSBPacket::PidOut);
}

// The result refers into the vector passed in, so callers keep that vector in a local variable
// while they use the field.
const SBitField& FieldNamed(const std::vector<SBitField>& fields, const char* name)
{
    for (const SBitField& f : fields)
        if (f.name == name)
            return f;
    // ADD_FAILURE does not end the test, so a static empty field gives the caller a valid
    // reference to carry on with.
    static SBitField none;
    ADD_FAILURE() << name;
    return none;
}

TEST(ExrBitWidthRules, SliderFieldsAndTheBitsTheyEdit)
{
    CUSBPacket out;
    MakeFullSpeedOut(out);
    const auto fields = SliderFields(out);
    std::vector<std::string> names;
    for (const SBitField& f : fields)
        names.emplace_back(f.name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"Synch", "PID", "Check", "Device Addr", "Endpoint", "CRC5", "EOP"}));

    // The seven address bits lie at positions 16 to 22 and the sliders run downwards through them:
    // slider 0 edits 22 and slider 6 edits 16.
    const SBitField& address = FieldNamed(fields, "Device Addr");
    EXPECT_EQ(SliderBitPosition(address, 0), 22);
    EXPECT_EQ(SliderBitPosition(address, 6), 16);
    // The CRC runs the other way, with slider 0 on its lowest position, 27, and slider 4 on 31.
    const SBitField& crc = FieldNamed(fields, "CRC5");
    EXPECT_EQ(SliderBitPosition(crc, 0), 27);
    EXPECT_EQ(SliderBitPosition(crc, 4), 31);
    // The slider scale is reversed against the codes: code 3 sits at position 0, and position 3
    // gives code 0.
    EXPECT_EQ(SliderPositionOfCode(3), 0);
    EXPECT_EQ(CodeOfSliderPosition(3), 0);
}

TEST(ExrBitWidthRules, CodesOfSlidersAllBitsAndTheEndOfPacket)
{
    CUSBPacket p;
    MakeFullSpeedOut(p);
    const auto fields = SliderFields(p);
    const SBitField& address = FieldNamed(fields, "Device Addr");
    // Slider 0 maps to position 22, so that bit takes code 1 while its neighbour 21 keeps the
    // initial code 3.
    SetSliderCode(p, address, 0, 1);
    EXPECT_EQ(p.GetBitWidthCode(22), 1);
    EXPECT_EQ(p.GetBitWidthCode(21), 3);
    // Codes 3, 3, ..., 1: not common, so All Bits shows 100%.
    EXPECT_EQ(CommonCode(p, address), 3);
    SetAllCodes(p, address, 0);
    for (int pos = 16; pos <= 22; ++pos)
        EXPECT_EQ(p.GetBitWidthCode(pos), 0) << pos;
    // Position 23 is the first one past the address field and must keep its code when all address
    // bits are set.
    EXPECT_EQ(p.GetBitWidthCode(23), 3);
    EXPECT_EQ(CommonCode(p, address), 0);

    // End-of-packet codes are kept apart from the others, in the second set of bit width codes,
    // and there the slider number is used directly as the bit number.
    const SBitField& eop = FieldNamed(fields, "EOP");
    SetSliderCode(p, eop, 1, 2);
    EXPECT_EQ(p.GetSecondBitWidthCode(1), 2);
    EXPECT_EQ(p.GetSecondBitWidthCode(0), 3);
    EXPECT_EQ(SliderCode(p, eop, 1), 2);
}

TEST(ExrBitWidthRules, OptionDialogFieldsRowsAndKinds)
{
    // Here the field list follows from the PID value alone, without a packet, and the names are
    // spelled differently from those of the sliders.
    auto names = [](int pid) {
        std::vector<std::string> n;
        for (const SBitField& f : OptionFields(pid))
            n.emplace_back(f.name.c_str());
        return n;
    };
    EXPECT_EQ(names(13), (std::vector<std::string>{"Synch", "Pid", "Check", "Device addr", "End point", "Crc 5", "EOP"}));
    EXPECT_EQ(names(5), (std::vector<std::string>{"Synch", "Pid", "Check", "Frame No", "Crc 5", "EOP"}));
    EXPECT_EQ(names(11), (std::vector<std::string>{"Synch", "Pid", "Check", "Crc 16", "EOP"}));
    EXPECT_EQ(names(0), (std::vector<std::string>{"Synch", "Pid", "Check", "EOP"}));
    // Row 0 of "Pid" is position 11; EOP rows name bits 1 and 0.
    EXPECT_EQ(OptionRowPosition(OptionFields(1)[1], 0), 11);
    EXPECT_EQ(OptionRowPosition(OptionFields(1).back(), 0), 1);
    EXPECT_EQ(PacketKindText(12), "Preamle Packet");
    EXPECT_EQ(PacketKindText(7), "");
}

TEST(ExrRefreshRules, KindsSidesAndRange)
{
    // The counts are indexed by level and empty levels are left out. The data keeps the level, so
    // the second choice carries 4 although it stands at list position 1.
    const auto kinds = KindChoices({0, 12, 0, 0, 5});
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].text, "Packet");
    EXPECT_EQ(kinds[1].data, 4);
    EXPECT_TRUE(KindChoices({0, 0, 0, 0, 0}).empty());
    EXPECT_EQ(InitialRange(0), RangeAll);
    EXPECT_EQ(InitialRange(2), RangeSelected);
    // The first flag picks the start or the end side, and the second adds the cursor as a further
    // choice.
    EXPECT_EQ(PositionChoices(true, false).size(), 1u);
    EXPECT_EQ(PositionChoices(false, true)[1].text, "X-Cursor");
    EXPECT_EQ(PositionChoices(false, true)[0].text, "End of Sample");
}

TEST(ExrRefreshRules, NumberChecks)
{
    // Level 1 has 20 items and level 4 has 5. Numbers count from 0, so the highest accepted are 19
    // and 4.
    const std::array<int, 5> counts = {0, 20, 0, 0, 5};
    EXPECT_EQ(CheckNumbers(RangeByNumber, 4, 5, 4, 0, counts).refusal,
              "Invalid start Transfer number 5,\nPlease enter a non-zero number smaller than 5.");
    EXPECT_TRUE(CheckNumbers(RangeByNumber, 4, 5, 4, 0, counts).startEdit);
    EXPECT_EQ(CheckNumbers(RangeByNumber, 4, 4, 1, 3, counts).refusal, "");
    EXPECT_EQ(CheckNumbers(RangeByNumber, 4, 0, 1, 19, counts).refusal, "");
    // The start number passes here, so the refusal concerns the end number and startEdit is false,
    // which tells the two edits apart.
    const SNumberCheck end = CheckNumbers(RangeByNumber, 4, 0, 1, 20, counts);
    EXPECT_EQ(end.refusal, "Invalid end Packet number 20,\nPlease enter a non-zero number smaller than 20.");
    EXPECT_FALSE(end.startEdit);
    // A number above the signed range is refused, as the dialog compares signed.
    EXPECT_NE(CheckNumbers(RangeByNumber, 4, 0xFFFFFFFFu, 4, 0, counts).refusal, "");
    // Numbers are checked only when the range is chosen by number, so 99 does not matter for the
    // whole program.
    EXPECT_EQ(CheckNumbers(RangeAll, 4, 99, 4, 99, counts).refusal, "");
}

TEST(ExrRefreshRules, TransfersARefreshRetimes)
{
    struct SCase
    {
        int range, start, end;
        std::vector<int> selected;
        int first, last;
    };
    // The program has 10 transfers. A selection is reduced to its lowest and highest index, so {6,
    // 2, 4} gives 2 to 6, and numbers entered in reverse are swapped. An empty selection gives -1
    // for both ends.
    const SCase cases[] = {
        {RangeAll, -1, -1, {}, 0, 9},
        {RangeSelected, -1, -1, {6, 2, 4}, 2, 6},
        {RangeSelected, -1, -1, {}, -1, -1},
        {RangeByPosition, -1, -1, {}, 0, 9}, // both sides the program's ends
        {RangeByPosition, 3, -1, {}, 3, 9},
        {RangeByPosition, -1, 4, {}, 0, 4},
        {RangeByNumber, 7, 2, {}, 2, 7},
    };
    for (const SCase& c : cases) {
        const STransferRange r = RetimedTransfers(c.range, 10, c.start, c.end, c.selected);
        EXPECT_EQ(r.first, c.first) << c.range << " " << c.start << " " << c.end;
        EXPECT_EQ(r.last, c.last) << c.range << " " << c.start << " " << c.end;
    }
    // An empty program has no transfer to re-time, so even the full range answers -1.
    EXPECT_EQ(RetimedTransfers(RangeAll, 0, -1, -1, {}).first, -1);
}

} // namespace

namespace {

using namespace exrdialogs;

// Builds a two-transfer program, control at index 0 and bulk out at index 1, and lets the tests
// refit it to endpoint tables of different packet sizes.
class EndpointRefit : public testing::Test
{
protected:
    EndpointRefit()
    {
        builder.SetTransferList(&list);
        builder.SetProgram(&program);
        builder.SetSpeedCodeTarget(&speedCode);
        for (int type : {CUSBTransfer::TypeControl, CUSBTransfer::TypeBulkOut}) {
            builder.SetInsertPosition(-1, -1, -1, -1, -1);
            builder.AddItem(CExrProgramBuilder::CommandAdd, CExrProgramBuilder::LevelTransfer, type);
        }
        // GET_DESCRIPTOR of 64 bytes, and 64 bytes out.
        list.GetAt(0)->SetSetupDataText("8006000100004000", 2);
        // The number of data stages follows from this total and the packet size: 64 bytes need
        // eight stages at size 8 and one at size 64.
        list.GetAt(1)->SetBytesTransferred(64);
    }
    int Splits(int t) const { return list.GetAt(t)->GetSplitCount(); }
    // Refills the one shared table and returns a reference to it, so a later call changes what an
    // earlier result shows. Addresses come from the transfers themselves, so the rows match
    // whatever the builder assigned.
    const CEndpointTable& Table(WORD size)
    {
        table.RemoveAll();
        table.Add(list.GetAt(0)->GetDeviceAddress(), 0, size, CEndpointTable::kNoClass);
        table.Add(list.GetAt(1)->GetDeviceAddress(), list.GetAt(1)->GetEndpoint(), size, CEndpointTable::kNoClass);
        return table;
    }
    CEndpointTable table;

    // The list and the program are declared ahead of the builder that is given their addresses, so
    // the builder is destroyed first.
    CTransferList list;
    CExrProgram program{1};
    CExrProgramBuilder builder;
    DWORD speedCode = CExrProgramBuilder::CommandFullSpeedTiming;
};

TEST_F(EndpointRefit, DataStagesFollowTheNewSizesWithoutAsking)
{
    // Must exist before the refits run, so that a box raised by either of them would be counted.
    platform::ScriptedMessageBoxes boxes;
    EXPECT_EQ(RefitTransfers(list, Table(8), nullptr, &builder, nullptr), 2);
    EXPECT_EQ(Splits(0), 1 + 8 + 1) << "setup, eight data stages of 8 bytes, status";
    EXPECT_EQ(Splits(1), 8);
    // Refitting works in both directions: the eight data stages merge back into one, leaving
    // setup, data and status.
    EXPECT_EQ(RefitTransfers(list, Table(64), nullptr, &builder, nullptr), 2);
    EXPECT_EQ(Splits(0), 3);
    EXPECT_EQ(Splits(1), 1);
    EXPECT_EQ(boxes.Count(), 0u) << "the refit asks nothing per transfer";
}

TEST_F(EndpointRefit, ACancelStopsAtTheTransferItNames)
{
    // Starts from one data stage per transfer, so that a refit to 16 bytes shows up in the split
    // counts.
    RefitTransfers(list, Table(64), nullptr, &builder, nullptr);
    std::vector<int> asked;
    // The callback is asked before each transfer is refitted. It accepts 0 and declines 1, so the
    // result counts one refitted transfer.
    EXPECT_EQ(RefitTransfers(list, Table(16), nullptr, &builder,
                             [&](int i) {
                                 asked.push_back(i);
                                 return i < 1;
                             }),
              1);
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
    // At 16 bytes per packet, 64 bytes take four data stages between setup and status.
    EXPECT_EQ(Splits(0), 1 + 4 + 1);
    EXPECT_EQ(Splits(1), 1) << "the transfer after the cancel keeps its data stage";
}

TEST(ExrClassIdOfTransfers, ControlTransfersTakeTheirDevicesClass)
{
    CEndpointTable table;
    // The class belongs to the device's endpoint 0 row, which both kinds of control transfer find
    // by address.
    table.Add(5, 0, 64, 3);
    table.Add(6, 1, 64, CEndpointTable::kNoClass);
    EXPECT_EQ(ClassIdOfTransfer(CUSBTransfer::TypeControl, 5, &table), 3);
    EXPECT_EQ(ClassIdOfTransfer(CUSBTransfer::TypeSplitControl, 5, &table), 3);
    // The address is the same, but a bulk transfer takes no class from it.
    EXPECT_EQ(ClassIdOfTransfer(CUSBTransfer::TypeBulkOut, 5, &table), 0xFFFF);
    EXPECT_EQ(ClassIdOfTransfer(CUSBTransfer::TypeControl, 6, &table), 0xFFFF);
    // Without a table the answer is also 0xFFFF, the value for no class.
    EXPECT_EQ(ClassIdOfTransfer(CUSBTransfer::TypeControl, 5, nullptr), 0xFFFF);
}

} // namespace
