// HCI events: the layouts of codes 0x01 to 0x20, the counted records, the
// unknown, logo testing and vendor events, Command Status named after its
// command, Command Complete with the return parameters of the finished
// command, and data that ends early or runs on.
#include "HciPacketChecks.h"
#include "HciTestSupport.h"

#include "decoders/bluetooth/HCIEventTexts.h"
#include "decoders/bluetooth/HCITexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// One event and all that reading it must produce. The three suites below feed the same test body,
// so a new layout needs just a new row.
struct EventCase
{
    // Printed by PrintTo when a case fails. It is not part of the test's name, as the suites give
    // no name generator, so it may hold spaces and punctuation.
    const char* what;
    HciBytes bytes;
    const char* requestName;  // null: the name stays as it was
    // The complete list in packet order, surplus included; a field too many fails the case just as
    // a missing one does.
    std::vector<HciField> fields;
    // Stays 0 except where a byte follows a vendor opcode; there the packet reports HCIUnexpected
    // as its OCF.
    int opCodeOcf = 0;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// EventCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.what;
}

class HciEvents : public testing::TestWithParam<EventCase>
{};

// Compares name, fields and OCF with the row, then lets HciPacketFault check the packet against
// its data, where an empty string means nothing was found.
TEST_P(HciEvents, ReadAsTheirLayoutSays)
{
    const EventCase& c = GetParam();
    CHCIPacket packet;
    // A name set beforehand tells an event that leaves the name alone from one that sets it.
    packet.SetRequestName("earlier");
    const CAdvAnlzData data = HciBits(c.bytes);
    // RestructBy is used instead of the reading constructor because the packet must already carry
    // its earlier name when the data arrives.
    packet.RestructBy(data, HCIEventPacket);
    EXPECT_EQ(c.requestName ? c.requestName : "earlier", std::string(packet.GetRequestName()));
    EXPECT_EQ(c.fields, HciFieldsOf(packet));
    EXPECT_EQ(c.opCodeOcf, packet.GetOpCodeOCF());
    EXPECT_EQ("", HciPacketFault(packet, data, HCIEventPacket));
}

// The head is taken by value, so the bytes are appended to a copy and a shared constant such as
// kAddress can be passed as either argument. Calls nest to build an event from several pieces.
HciBytes Join(HciBytes head, const HciBytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Six different bytes, so that a swapped or shifted address cannot give the expected value by
// chance.
const HciBytes kAddress = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
// The same address as a number, with the first byte on the wire lowest.
constexpr ULONGLONG kAddressValue = 0x665544332211ull;

// The two header fields of an event of the code and length byte.
std::vector<HciField> Header(BYTE code, BYTE length)
{
    // Code in bits 0 to 7 and length in bits 8 to 15, so the parameters of an event start at bit
    // 16. The length is given by the caller and need not agree with the bytes.
    return {{HCIEventCode, 0, 8, code}, {HCIEventTotalLength, 8, 8, length}};
}

// Does for expected fields what Join does for bytes; the offsets in the tail are counted from the
// start of the packet, not from the end of the header.
std::vector<HciField> With(std::vector<HciField> head, const std::vector<HciField>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// An Inquiry Result record takes 48 + 8 + 8 + 8 + 24 + 16 = 112 bits, so after the count the first
// record starts at bit 24 and the second at 136. Three bytes are left for the second, which gives
// a 24-bit piece of the address and nothing more. The 128-bit link key is compared by its low 64
// bits. For a vendor event the length byte decides where the data ends: a length of 2 takes two
// bytes and leaves the rest unexpected, while 0 takes everything. Logo testing and unknown events
// have no separate length field.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HciEvents,
    testing::Values(
        EventCase{"an empty event adds nothing", {}, nullptr, {}},
        EventCase{"a lone code byte has no name", {0x05}, nullptr, {{HCIEventCode, 0, 8, 0x05}}},
        EventCase{"a header alone has no name", {0x05, 0x04}, nullptr, Header(0x05, 4)},
        EventCase{"Disconnection Complete reads its reason with the Disconnect command's field",
                  {0x05, 0x04, 0x00, 0x2A, 0x00, 0x13},
                  "DisconnectionCompleteEvent",
                  With(Header(0x05, 4), {{27104, 16, 8, 0}, {27101, 24, 16, 0x2A}, {HCIReason, 40, 8, 0x13}})},
        EventCase{"Connection Complete with two bytes over",
                  Join(Join({0x03, 0x0D, 0x00, 0x2A, 0x00}, kAddress), {0x01, 0x00, 0xEE, 0xFF}),
                  "ConnectionCompleteEvent",
                  With(Header(0x03, 0x0D), {{27100, 16, 8, 0},
                                            {27101, 24, 16, 0x2A},
                                            {27094, 40, 48, kAddressValue},
                                            {27102, 88, 8, 1},
                                            {27103, 96, 8, 0},
                                            {HCIUnexpected, 104, 16, 0xFFEE}})},
        EventCase{"Connection Packet Type Changed reads an ACL packet type",
                  {0x1D, 0x05, 0x00, 0x01, 0x00, 0x18, 0xCC},
                  "ConnectionPacketTypeChangedEvent",
                  With(Header(0x1D, 5), {{27144, 16, 8, 0}, {27101, 24, 16, 1}, {27145, 40, 16, 0xCC18}})},
        EventCase{"a cut event keeps its name and the bits of the last field",
                  {0x0C, 0x08, 0x00, 0x01, 0x00, 0x01, 0x0A},
                  "ReadRemoteVersionInformationCompleteEvent",
                  With(Header(0x0C, 8), {{27115, 16, 8, 0}, {27101, 24, 16, 1}, {27116, 40, 8, 1}, {27117, 48, 8, 0x0A}})},
        EventCase{"Inquiry Result: two responses, one record and a half",
                  Join(Join(Join({0x02, 0x1D, 0x02}, kAddress), {0x01, 0x02, 0x00, 0x0C, 0x02, 0x5A, 0x34, 0x92}),
                       {0xA1, 0xA2, 0xA3}),
                  "InquiryResultEvent",
                  With(Header(0x02, 0x1D), {{27093, 16, 8, 2},
                                            {27094, 24, 48, kAddressValue},
                                            {27095, 72, 8, 1},
                                            {27096, 80, 8, 2},
                                            {27097, 88, 8, 0},
                                            {27098, 96, 24, 0x5A020C},
                                            {27099, 120, 16, 0x9234},
                                            {27094, 136, 24, 0xA3A2A1}})},
        EventCase{"Inquiry Result of no responses: what follows is unexpected",
                  {0x02, 0x01, 0x00, 0xAA, 0xBB},
                  "InquiryResultEvent",
                  With(Header(0x02, 1), {{27093, 16, 8, 0}, {HCIUnexpected, 24, 16, 0xBBAA}})},
        EventCase{"Number Of Completed Packets: two handles as records",
                  {0x13, 0x09, 0x02, 0x01, 0x00, 0x05, 0x00, 0x02, 0x00, 0x07, 0x00},
                  "NumberOfCompletedPacketsEvent",
                  With(Header(0x13, 9), {{27133, 16, 8, 2},
                                         {27101, 24, 16, 1},
                                         {27134, 40, 16, 5},
                                         {27101, 56, 16, 2},
                                         {27134, 72, 16, 7}})},
        EventCase{"Return Link Keys: a key record",
                  Join(Join({0x15, 0x17, 0x01}, kAddress), HciBytes(16, 0xC3)),
                  "ReturnLinkKeysEvent",
                  With(Header(0x15, 0x17),
                       {{27138, 16, 8, 1}, {27094, 24, 48, kAddressValue}, {27139, 72, 128, 0xC3C3C3C3C3C3C3C3ull}})},
        EventCase{"Loopback Command: the looped opcode, then the rest of the command",
                  {0x19, 0x05, 0x05, 0x0C, 0x02, 0xAA, 0xBB},
                  "LoopbackCommandEvent",
                  With(Header(0x19, 5), {{27141, 16, 16, 0x0C05}, {HCIUnexpected, 32, 24, 0xBBAA02}})},
        EventCase{"an unknown code keeps its length byte in the rest",
                  {0x22, 0x02, 0xAA, 0xBB},
                  "UnKnown",
                  {{HCIEventCode, 0, 8, 0x22}, {HCIUnexpected, 8, 24, 0xBBAA02}}},
        EventCase{"code 0 is unknown", {0x00}, "UnKnown", {{HCIEventCode, 0, 8, 0}}},
        EventCase{"logo testing data includes the length byte",
                  {0xFE, 0x03, 0x01, 0x02, 0x03},
                  "Bluetooth Logo Testing",
                  {{HCIEventCode, 0, 8, 0xFE}, {HCILogoTestingData, 8, 32, 0x03020103}}},
        EventCase{"a vendor event of length 0 takes the rest as its data",
                  {0xFF, 0x00, 0x01, 0x02, 0x03},
                  "Vendor Event",
                  {{HCIEventCode, 0, 8, 0xFF}, {HCIEventTotalLength, 8, 8, 0}, {HCIVendorData, 16, 24, 0x030201}}},
        EventCase{"a vendor event of length 2 leaves three bytes over",
                  {0xFF, 0x02, 0x01, 0x02, 0x03, 0x04, 0x05},
                  "Vendor Event",
                  {{HCIEventCode, 0, 8, 0xFF},
                   {HCIEventTotalLength, 8, 8, 2},
                   {HCIVendorData, 16, 16, 0x0201},
                   {HCIUnexpected, 32, 24, 0x050403}}},
        EventCase{"a vendor event's code alone", {0xFF}, "Vendor Event", {{HCIEventCode, 0, 8, 0xFF}}}));

// The opcode sits at bit 32 with its low byte first: 01 04 is 0x0401, so the low 10 bits give OCF
// 1 and the top six give group 1. The group selects the field ids, as 03 0C, or 0x0C03, shows with
// OCF 3 in the fields of group 3. A vendor opcode 0xFC01 has group 0x3F, and 0x2001 has group 8,
// which matches no command. If the second byte is missing the group is unknown, so the 8 bits
// present go to the general OCF field and the name has no command in front.
INSTANTIATE_TEST_SUITE_P(
    CommandStatus, HciEvents,
    testing::Values(
        EventCase{"named after the link control command",
                  {0x0F, 0x04, 0x00, 0x01, 0x01, 0x04},
                  "HCI_Inquiry Command Status Event",
                  With(Header(0x0F, 4),
                       {{27129, 16, 8, 0}, {HCINumCommandPackets, 24, 8, 1}, {HCILinkOcf, 32, 10, 1}, {HCILinkOgf, 42, 6, 1}})},
        EventCase{"named after a host controller command, in its group's fields",
                  {0x0F, 0x04, 0x0C, 0x01, 0x03, 0x0C},
                  "Reset Command Status Event",
                  With(Header(0x0F, 4),
                       {{27129, 16, 8, 0x0C}, {HCINumCommandPackets, 24, 8, 1}, {HCIHostOcf, 32, 10, 3}, {HCIHostOgf, 42, 6, 3}})},
        EventCase{"the opcode's second byte missing",
                  {0x0F, 0x03, 0x00, 0x01, 0x01},
                  "Command Status Event",
                  With(Header(0x0F, 3), {{27129, 16, 8, 0}, {HCINumCommandPackets, 24, 8, 1}, {HCIUnknownGroupOcf, 32, 8, 1}})},
        EventCase{"a vendor opcode with a byte after it is no inquiry",
                  {0x0F, 0x05, 0x00, 0x01, 0x01, 0xFC, 0x07},
                  "Vendor Command Command Status Event",
                  With(Header(0x0F, 5), {{27129, 16, 8, 0},
                                         {HCINumCommandPackets, 24, 8, 1},
                                         {HCIVendorOcf, 32, 10, 1},
                                         {HCILinkOgf, 42, 6, 0x3F},
                                         {HCIUnexpected, 48, 8, 7}}),
                  HCIUnexpected},
        EventCase{"a vendor opcode that ends the event",
                  {0x0F, 0x04, 0x00, 0x01, 0x01, 0xFC},
                  "Vendor Command Command Status Event",
                  With(Header(0x0F, 4),
                       {{27129, 16, 8, 0}, {HCINumCommandPackets, 24, 8, 1}, {HCIVendorOcf, 32, 10, 1}, {HCILinkOgf, 42, 6, 0x3F}})},
        EventCase{"an opcode of group 8 is unknown",
                  {0x0F, 0x04, 0x00, 0x01, 0x01, 0x20},
                  "UnKnown Command Status Event",
                  With(Header(0x0F, 4),
                       {{27129, 16, 8, 0}, {HCINumCommandPackets, 24, 8, 1}, {HCIUnknownGroupOcf, 32, 10, 1}, {HCILinkOgf, 42, 6, 8}})}));

// Command Complete events: the event header, then the tail the return
// parameters are read from.
INSTANTIATE_TEST_SUITE_P(
    CommandComplete, HciEvents,
    testing::Values(
        EventCase{"Reset",
                  {0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00},
                  "Reset Command Complete Event",
                  With(Header(0x0E, 4),
                       {{HCINumCommandPackets, 16, 8, 1}, {HCIHostOcf, 24, 10, 3}, {HCIHostOgf, 34, 6, 3}, {27162, 40, 8, 0}})},
        EventCase{"Read_BD_Address reads the whole address",
                  Join({0x0E, 0x0A, 0x01, 0x09, 0x10, 0x00}, kAddress),
                  "HCI_Read_BD_Address Command Complete Event",
                  With(Header(0x0E, 0x0A), {{HCINumCommandPackets, 16, 8, 1},
                                            {HCIInformationOcf, 24, 10, 9},
                                            {HCIInformationOgf, 34, 6, 4},
                                            {27253, 40, 8, 0},
                                            {27254, 48, 48, kAddressValue}})},
        EventCase{"Read_BD_Address cut inside the address",
                  {0x0E, 0x07, 0x01, 0x09, 0x10, 0x00, 0x11, 0x22, 0x33},
                  "HCI_Read_BD_Address Command Complete Event",
                  With(Header(0x0E, 7), {{HCINumCommandPackets, 16, 8, 1},
                                         {HCIInformationOcf, 24, 10, 9},
                                         {HCIInformationOgf, 34, 6, 4},
                                         {27253, 40, 8, 0},
                                         {27254, 48, 24, 0x332211}})},
        EventCase{"a command HCI answers with Command Status leaves its status over",
                  {0x0E, 0x04, 0x01, 0x01, 0x04, 0x00},
                  "HCI_Read_Clock_Offset Command Complete Event",
                  With(Header(0x0E, 4), {{HCINumCommandPackets, 16, 8, 1},
                                         {HCILinkOcf, 24, 10, 1},
                                         {HCILinkOgf, 34, 6, 1},
                                         {HCIUnexpected, 40, 8, 0}})},
        EventCase{"an unknown OCF of a known group",
                  {0x0E, 0x04, 0x01, 0x02, 0x0C, 0x00},
                  "UnKnown",
                  With(Header(0x0E, 4), {{HCINumCommandPackets, 16, 8, 1},
                                         {HCIHostOcf, 24, 10, 2},
                                         {HCIHostOgf, 34, 6, 3},
                                         {HCIUnexpected, 40, 8, 0}})},
        EventCase{"a vendor opcode and a status byte",
                  {0x0E, 0x04, 0x01, 0x01, 0xFC, 0x00},
                  "UnKnown",
                  With(Header(0x0E, 4), {{HCINumCommandPackets, 16, 8, 1},
                                         {HCIVendorOcf, 24, 10, 1},
                                         {HCILinkOgf, 34, 6, 0x3F},
                                         {HCIUnexpected, 40, 8, 0}}),
                  HCIUnexpected},
        EventCase{"a vendor opcode that ends the event",
                  {0x0E, 0x03, 0x01, 0x01, 0xFC},
                  "CommandCompleteEvent",
                  With(Header(0x0E, 3), {{HCINumCommandPackets, 16, 8, 1}, {HCIVendorOcf, 24, 10, 1}, {HCILinkOgf, 34, 6, 0x3F}})},
        EventCase{"a tail of one byte", {0x0E, 0x01, 0x01}, "CommandCompleteEvent",
                  With(Header(0x0E, 1), {{HCINumCommandPackets, 16, 8, 1}})},
        EventCase{"a tail of two bytes: part of an OCF of no group",
                  {0x0E, 0x02, 0x01, 0x03},
                  "CommandCompleteEvent",
                  With(Header(0x0E, 2), {{HCINumCommandPackets, 16, 8, 1}, {HCIUnknownGroupOcf, 24, 8, 3}})},
        EventCase{"Read_Local_Name with a name of ten bytes",
                  Join({0x0E, 0x0E, 0x01, 0x14, 0x0C, 0x00}, {'O', 's', 't', 'r', 'e', 'l', 'v', 'a', 0, 0}),
                  "Read_Local_Name Command Complete Event",
                  With(Header(0x0E, 0x0E), {{HCINumCommandPackets, 16, 8, 1},
                                            {HCIHostOcf, 24, 10, 0x14},
                                            {HCIHostOgf, 34, 6, 3},
                                            {27177, 40, 8, 0},
                                            {27178, 48, 80, 0x61766C657274734Full}})},
        EventCase{"Read_Current_IAC_LAP: the count and two LAP bytes in one field",
                  {0x0E, 0x0B, 0x01, 0x39, 0x0C, 0x00, 0x02, 0x33, 0x8B, 0x9E, 0x00, 0x8B, 0x9E},
                  "Read_Current_IAC_LAP Command Complete Event",
                  With(Header(0x0E, 0x0B), {{HCINumCommandPackets, 16, 8, 1},
                                            {HCIHostOcf, 24, 10, 0x39},
                                            {HCIHostOgf, 34, 6, 3},
                                            {27229, 40, 8, 0},
                                            {27230, 48, 24, 0x8B3302},
                                            {HCIUnexpected, 72, 32, 0x9E8B009E}})},
        EventCase{"Read_Voice_Setting reads the command parameter's field",
                  {0x0E, 0x06, 0x01, 0x25, 0x0C, 0x00, 0x60, 0x00},
                  "Read_Voice_Setting Command Complete Event",
                  With(Header(0x0E, 6), {{HCINumCommandPackets, 16, 8, 1},
                                         {HCIHostOcf, 24, 10, 0x25},
                                         {HCIHostOgf, 34, 6, 3},
                                         {27205, 40, 8, 0},
                                         {HCIVoiceSetting, 48, 16, 0x0060}})},
        EventCase{"Role_Discovery of the link policy group",
                  {0x0E, 0x07, 0x01, 0x09, 0x08, 0x00, 0x2A, 0x00, 0x01},
                  "HCI_Role_Discovery Command Complete Event",
                  With(Header(0x0E, 7), {{HCINumCommandPackets, 16, 8, 1},
                                         {HCIPolicyOcf, 24, 10, 9},
                                         {HCIPolicyOgf, 34, 6, 2},
                                         {27155, 40, 8, 0},
                                         {27156, 48, 16, 0x2A},
                                         {27157, 64, 8, 1}})},
        EventCase{"Read_RSSI of the status group",
                  {0x0E, 0x07, 0x01, 0x05, 0x14, 0x00, 0x2A, 0x00, 0xF6},
                  "HCI_Read_RSSI Command Complete Event",
                  With(Header(0x0E, 7), {{HCINumCommandPackets, 16, 8, 1},
                                         {HCIStatusOcf, 24, 10, 5},
                                         {HCIStatusOgf, 34, 6, 5},
                                         {27260, 40, 8, 0},
                                         {27156, 48, 16, 0x2A},
                                         {27261, 64, 8, 0xF6}})},
        EventCase{"Read_Loopback_Mode of the testing group",
                  {0x0E, 0x05, 0x01, 0x01, 0x18, 0x00, 0x01},
                  "HCI_Read_Loopback_Mode Command Complete Event",
                  With(Header(0x0E, 5), {{HCINumCommandPackets, 16, 8, 1},
                                         {HCITestingOcf, 24, 10, 1},
                                         {HCITestingOgf, 34, 6, 6},
                                         {27262, 40, 8, 0},
                                         {27263, 48, 8, 1}})}));

// Builds each event from the table itself, so a row added to the table is tested without a new
// case here. Field lengths come from the default attributes, which the reader must agree with for
// the ids to line up.
TEST(HciEventLayouts, EveryCodeOfTheTableIsReadWithItsNameAndAllItsBytes)
{
    // Each event of 0x01 to 0x20 filled to its layout's length (records
    // counted once) and one byte over: named, every field of the layout read
    // whole, the byte over unexpected.
    ASSERT_EQ(32u, HCIEvents().size());
    for (const SHCIEvent& event : HCIEvents()) {
        // Its parameters depend on the finished command, so these events are built from the return
        // tables in the next test.
        if (event.layout == HCIEventLayout::CommandComplete)
            continue;
        // The length byte is a placeholder until all the parameters are in place.
        HciBytes bytes = {event.code, 0};
        // Collects the expected ids in step with the bytes; each append to one needs its match in
        // the other.
        std::vector<WORD> ids = {HCIEventCode, HCIEventTotalLength};
        for (size_t i = 0; i < event.parameters.size(); ++i) {
            const WORD id = event.parameters[i];
            // The table holds ids alone, so the width of each parameter is looked up. It is used
            // in whole bytes below: 48 bits add six bytes.
            const DWORD bits = CHCISpec::GetInstance()->GetDefaultFieldAttr(id)->m_dwLength;
            // A count of one record; a Command Status opcode of Reset.
            const BYTE fill = i == 0 && event.layout == HCIEventLayout::Records ? 1 : 0x5A;
            // In a counted event the first parameter is the number of records. A fill of 1 makes
            // the fields that follow appear once, as they stand in the table; 0x5A would announce
            // 90 records.
            bytes.insert(bytes.end(), bits / 8, fill);
            ids.push_back(id);
        }
        // The opcode is not among the listed parameters. The bytes 03 0C are 0x0C03, Reset, and
        // two bytes give two fields, as the OCF and the group share them.
        if (event.layout == HCIEventLayout::CommandStatus) {
            bytes.insert(bytes.end(), {0x03, 0x0C});
            ids.insert(ids.end(), {HCIHostOcf, HCIHostOgf});
        }
        // One byte past the layout must come out as a single unexpected field at the end, which
        // shows that the last parameter did not swallow it.
        bytes.push_back(0xEE);
        ids.push_back(HCIUnexpected);
        // Leaves out the two header bytes and the byte over. With four parameter bytes the event
        // has 7 bytes and its length is 4.
        bytes[1] = static_cast<BYTE>(bytes.size() - 3);
        const CAdvAnlzData data = HciBits(bytes);
        CHCIPacket packet(data, HCIEventPacket);
        // A Command Status event is named after the command in its opcode, so the name in the
        // table does not apply to it.
        const std::string expected =
            event.layout == HCIEventLayout::CommandStatus ? "Reset Command Status Event" : event.name;
        // The cast prints the code as a number; a BYTE would be written as a character.
        EXPECT_EQ(expected, std::string(packet.GetRequestName())) << int(event.code);
        // Comparing ids is enough for the order and number of fields; that the bytes are fully
        // covered is left to HciPacketFault below.
        EXPECT_EQ(ids, HciFieldIds(packet)) << event.name;
        EXPECT_EQ("", HciPacketFault(packet, data, HCIEventPacket)) << event.name;
        // The label of the event: its code's option.
        EXPECT_FALSE(HciShown(packet, 1).empty());
    }
}

// Walks the return tables as the test above walks the event table, so each command is checked for
// its name, its group's opcode fields and its parameters in order.
TEST(HciEventLayouts, EveryCommandOfTheReturnTablesIsNamedAndReadWhole)
{
    // Each command's Command Complete with its return parameters and one byte
    // over, in the fields of its group; the byte over is unexpected.
    const WORD ocfFields[] = {HCILinkOcf, HCIPolicyOcf, HCIHostOcf, HCIInformationOcf, HCIStatusOcf, HCITestingOcf};
    // One group for each entry of ocfFields, which is indexed by group number; a seventh group
    // would need an entry there first.
    ASSERT_EQ(6u, HCIReturnParameterGroups().size());
    for (const SHCIReturnGroup& group : HCIReturnParameterGroups())
        for (const SHCIReturnParameters& command : group.commands) {
            // The shift binds before the or: group 3 and OCF 3 give 3 << 10 | 3 = 0x0C03, sent as
            // 03 0C.
            const WORD opcode = static_cast<WORD>(group.ogf << 10 | command.ocf);
            // Code, a length filled in later, one command packet, then the opcode with its low
            // byte first.
            HciBytes bytes = {0x0E, 0, 0x01, static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8)};
            // Groups are numbered from 1, hence the index ogf - 1. The group's OGF field is taken
            // as the id right after its OCF field, so these ids have to stay in pairs.
            std::vector<WORD> ids = {HCIEventCode, HCIEventTotalLength, HCINumCommandPackets,
                                     ocfFields[group.ogf - 1], static_cast<WORD>(ocfFields[group.ogf - 1] + 1)};
            for (WORD id : command.parameters) {
                // Zeros make the status parameter report success, which the text check at the end
                // of the loop needs.
                bytes.insert(bytes.end(), CHCISpec::GetInstance()->GetDefaultFieldAttr(id)->m_dwLength / 8, 0x00);
                ids.push_back(id);
            }
            bytes.push_back(0xEE);
            ids.push_back(HCIUnexpected);
            // Unlike in the test above, the length counts the byte over; that byte must still come
            // out as unexpected, since no parameter claims it.
            bytes[1] = static_cast<BYTE>(bytes.size() - 2);
            const CAdvAnlzData data = HciBits(bytes);
            CHCIPacket packet(data, HCIEventPacket);
            // The opcode is printed in hex on failure, which identifies the command even if its
            // name is what went wrong.
            EXPECT_EQ(command.name, std::string(packet.GetRequestName())) << std::hex << opcode;
            EXPECT_EQ(ids, HciFieldIds(packet)) << command.name;
            EXPECT_EQ("", HciPacketFault(packet, data, HCIEventPacket)) << command.name;
            // The byte over follows the opcode here too, but the OCF is reported just for a vendor
            // opcode, so it stays 0.
            EXPECT_EQ(0, packet.GetOpCodeOCF());
            // Every status parameter shows its success text for 0x00.
            if (!command.parameters.empty()) {
                // Field 6 is the first return parameter, after the code, length, packet count, OCF
                // and OGF. A command without parameters has the unexpected byte in that place, so
                // it is skipped.
                EXPECT_EQ(HciOptionAbbr(command.parameters.front(), 0, 8), HciShown(packet, 6)) << command.name;
            }
        }
}

// Just the general packet check is applied, because writing out these field lists would be
// impractical. What matters is that each input is read to its end without losing bits.
TEST(HciEventLayouts, OversizedAndCountedInputStaysWithinThePacketAndLosesNothing)
{
    // A count of 255 records runs past the packet's field limit; an event far
    // longer than 255 parameter bytes; a vendor event longer than a field.
    HciBytes inquiry = {0x02, 0xFF, 0xFF};
    // A record is 14 bytes, so the event has 3573 bytes and all 255 announced records are really
    // present. At six fields a record that would make 1530 fields.
    inquiry.resize(3 + 255 * 14, 0x42);
    HciBytes completed = {0x13, 0xFF, 0xFF};
    // A record is a handle and a count of two bytes each, which gives 1023 bytes and would make
    // 510 record fields.
    completed.resize(3 + 255 * 4, 0x01);
    HciBytes unknown = {0x40, 0xFF};
    // 9000 bytes are 72000 bits, so what follows the code cannot fit in one field of 65535 bits
    // and has to be split.
    unknown.resize(9000, 0x33);
    HciBytes vendor = {0xFF, 0x00};
    // A length of 0 gives all the remaining bytes to the vendor data, so here it is the data that
    // outgrows a single field, not the unexpected rest.
    vendor.resize(9000, 0x44);
    HciBytes complete = {0x0E, 0xFF, 0x01, 0x03, 0x0C};
    // A Command Complete for Reset, which takes one status byte; the thousands of zeros after it
    // are surplus.
    complete.resize(9000, 0x00);
    for (const HciBytes& bytes : {inquiry, completed, unknown, vendor, complete}) {
        const CAdvAnlzData data = HciBits(bytes);
        CHCIPacket packet(data, HCIEventPacket);
        EXPECT_EQ("", HciPacketFault(packet, data, HCIEventPacket)) << int(bytes[0]);
    }
}

// --- Option lists ---------------------------------------------------------------------------

struct OptionCase
{
    // Selects the field whose option list is searched; the value alone is not enough, as 0x05 has
    // no option in field 27186 and is reserved in 27197.
    WORD fieldId;
    ULONGLONG value;
    // Width of the value in bits. It is passed on with the value, so it should be the width the
    // field has in a packet, 8 or 16 in the rows below.
    unsigned char bits;
    const char* name;  // empty: no option names the value
    // The shorter or prefixed text of the same option; it is empty exactly in the rows where the
    // name is.
    const char* abbr;
};

// The id is written before std::hex takes effect, so it appears in decimal as in the tables and
// just the value in hex.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.fieldId << " = 0x" << std::hex << c.value;
}

class HciEventOptions : public testing::TestWithParam<OptionCase>
{};

// Looks the value up without building a packet, so options can be tested for values that no layout
// case above contains.
TEST_P(HciEventOptions, NameTheValue)
{
    const OptionCase& c = GetParam();
    EXPECT_EQ(c.name, HciOptionName(c.fieldId, c.value, c.bits));
    EXPECT_EQ(c.abbr, HciOptionAbbr(c.fieldId, c.value, c.bits));
}

// The rows sit on the edges of ranges: event codes 0x21 and 0xFD are unknown, while 0xFE and 0xFF
// have names. In the packet type fields an option names a single bit. For 27145 the value 0x0008
// is DM1, but 0x0018 has two bits set and no option matches it, so both texts are empty. The same
// holds for 0x0000 in 27146. The status fields 27100 and 27129 have their own text for 0x00 and
// take the other values from the error list.
INSTANTIATE_TEST_SUITE_P(
    Events, HciEventOptions,
    testing::Values(OptionCase{HCIEventCode, 0xFE, 8, "Bluetooth Logo Testing", "Bluetooth Logo Testing"},
                    OptionCase{HCIEventCode, 0xFD, 8, "UnKnown", "UnKnown"},
                    OptionCase{HCIEventCode, 0x21, 8, "UnKnown", "UnKnown"},
                    OptionCase{HCIEventCode, 0x00, 8, "UnKnown", "UnKnown"},
                    OptionCase{HCIEventCode, 0xFF, 8, "Vendor Event", "Vendor Event"},
                    OptionCase{HCIEventCode, 0x0F, 8, "CommandStatusEvent", "Command Status Event"},
                    OptionCase{27100, 0x00, 8, "ConnectionSuccessfullyCompleted", "Connection Successfully Completed"},
                    OptionCase{27100, 0x05, 8, "Error: Authentication Failure", "Error: Authentication Failure"},
                    OptionCase{27129, 0x00, 8, "CommandCurrentlyInPending", "Command Currently In Pending"},
                    OptionCase{27129, 0x2A, 8, "Error: Reserved", "Error: Reserved"},
                    OptionCase{27145, 0x0008, 16, "DM1", "DM1"},
                    OptionCase{27145, 0x0018, 16, "", ""},
                    OptionCase{27145, 0x0001, 16, "Reserved0", "Reserved"},
                    OptionCase{27146, 0x0100, 16, "Reserved5", "Reserved"},
                    OptionCase{27146, 0x0020, 16, "HV1", "HV1"},
                    OptionCase{27146, 0x0000, 16, "", ""},
                    OptionCase{27097, 0x07, 8, "Reserved", "Reserved"},
                    OptionCase{27112, 0x01, 8, "UsingTemporaryLinkKey", "UsingTemporary Link Key"},
                    OptionCase{27102, 0x00, 8, "SCOConnection_VoiceChannels", "SCO Connection Voice Channels"},
                    OptionCase{27136, 0x09, 8, "Reserved", "Reserved"}));

// Here the name is the bare text and the abbreviation puts the field's own label and two
// underscores before it, so that equal names such as succeeded or Reserved can be told apart.
// Error texts carry no label. Gaps between named values stay empty: field 27252 has texts for 0x00
// and 0x01, none for 0x02 and 0x03, and is reserved at 0x04. In 27157 both 0x01 and 0xFF give the
// same role.
INSTANTIATE_TEST_SUITE_P(
    ReturnParameters, HciEventOptions,
    testing::Values(OptionCase{27147, 0x00, 8, "succeeded", "InqueryCancelStatus__succeeded"},
                    OptionCase{27160, 0x00, 8, "succeeded", "WriteLinkPolicySettingsStatus__succeeded"},
                    OptionCase{27161, 0x00, 8, "succeeded", "SetEventMaskStatus__succeeded"},
                    OptionCase{27265, 0x12, 8, "Error: Invalid HCI Command Parameters",
                               "Error: Invalid HCI Command Parameters"},
                    OptionCase{27157, 0x00, 8, "Master", "RoleDiscoveryCurrentRole__Master"},
                    OptionCase{27157, 0x01, 8, "Slave", "RoleDiscoveryCurrentRole__Slave"},
                    OptionCase{27157, 0xFF, 8, "Slave", "RoleDiscoveryCurrentRole__Slave"},
                    OptionCase{27159, 0x0003, 16, "", ""},
                    OptionCase{27159, 0x8000, 16, "Reserved", "ReadLinkPolicySettings__Reserved"},
                    OptionCase{27159, 0x0000, 16, "DisableAllLMModes", "ReadLinkPolicySettings__DisableAllLMModes"},
                    OptionCase{27166, 0x01, 8, "FixedPIN", "ReadPINType__FixedPIN"},
                    OptionCase{27186, 0x05, 8, "", ""},
                    OptionCase{27186, 0xFF, 8, "Reserved", "ReadScanEnable__Reserved"},
                    OptionCase{27197, 0x05, 8, "Reserved", "ReadAuthenticationEnable__Reserved"},
                    OptionCase{27252, 0x00, 8, "NorthAmericaAndEuropeAndJapan", "ReadCountryCode__NorthAmericaAndEuropeAndJapan"},
                    OptionCase{27252, 0x01, 8, "France", "ReadCountryCode__France"},
                    OptionCase{27252, 0x02, 8, "", ""},
                    OptionCase{27252, 0x03, 8, "", ""},
                    OptionCase{27252, 0x04, 8, "Reserved", "ReadCountryCode__Reserved"},
                    OptionCase{27215, 0x03, 8, "", ""},
                    OptionCase{27239, 0x01, 8, "BluetoothHCISpecification1_1",
                               "ReadLocalVersionInformationHCIVersion__BluetoothHCISpecification1_1"}));

// The error list's text of the value.
std::string ErrorText(ULONGLONG value)
{
    // Both ends of a row belong to it, so the reserved row answers for 0x2A and 0xFF alike. A row
    // without a name of its own uses its abbreviation as the name.
    for (const SOptionRow& row : HCIErrorCodeOptions())
        if (row.low <= value && value <= row.high)
            return row.name ? row.name : row.abbr;
    // Reached for 0x00, which no error row covers; callers ask for the values from 0x01 up.
    return {};
}

TEST(HciEventOptionLists, EveryStatusFieldNamesSuccessByItselfAndEveryErrorByTheErrorList)
{
    // The status fields: the first return parameter of every row that has
    // one, and the event status fields. 0x00 is the field's own text, every
    // other value the error list's, whose list comes first.
    std::vector<WORD> statuses;
    // Commands may share a status field, so each id is taken once. Commands without return
    // parameters have no status and are passed over.
    for (const SHCIReturnGroup& group : HCIReturnParameterGroups())
        for (const SHCIReturnParameters& command : group.commands)
            if (!command.parameters.empty() &&
                std::find(statuses.begin(), statuses.end(), command.parameters.front()) == statuses.end())
                statuses.push_back(command.parameters.front());
    // Stops the test if the tables gain or lose a status field, since the loop below would
    // otherwise check fewer fields without failing.
    ASSERT_EQ(72u, statuses.size());
    for (const SHCISuccessOption& event : HCIEventSuccessOptions())
        statuses.push_back(event.fieldId);
    // The event list adds 16 ids to the 72 from the return tables; these are appended without a
    // search for duplicates.
    ASSERT_EQ(88u, statuses.size());
    for (WORD id : statuses) {
        const std::string success = HciOptionName(id, 0, 8);
        EXPECT_FALSE(success.empty()) << id;
        // If the error list also covered 0x00 its text could win, as that list comes first; a
        // success text containing Error would show this.
        EXPECT_EQ(std::string::npos, success.find("Error")) << id;
        // From this id on, the status fields share the text succeeded. Lower ids are event fields
        // with wording of their own, for which the two checks above are enough.
        if (id >= 27147) {
            EXPECT_EQ("succeeded", success) << id;
            const CString abbr = CHCISpec::GetInstance()->GetDefaultFieldAttr(id)->m_strAbbr;
            // The label is normally the prefix of the abbreviated text, but a field labelled just
            // Status is left out of this check.
            if (abbr != "Status") {
                EXPECT_EQ(std::string(abbr.c_str()) + "__succeeded", HciOptionAbbr(id, 0, 8)) << id;
            }
        }
        // The first and last single codes and both ends of the reserved range. An extra option in
        // a field's own list that hid one of them would give a different text.
        for (ULONGLONG value : {0x01ull, 0x29ull, 0x2Aull, 0xFFull})
            EXPECT_EQ(ErrorText(value), HciOptionName(id, value, 8)) << id;
    }
}

} // namespace
