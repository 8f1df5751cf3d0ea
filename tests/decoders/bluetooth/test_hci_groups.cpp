// The commands of the link policy, host controller and baseband,
// informational, status and testing groups: their parameters, the
// branching of Set_Event_Filter, the counted lists, the descriptions of
// their own that some parameters carry, and data that ends early or runs on.
#include "HciPacketChecks.h"
#include "HciTestSupport.h"

#include "decoders/bluetooth/HCITexts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// The command's own description of a parameter, from the group tables.
std::string OwnDescription(BYTE ogf, WORD ocf)
{
    // Walks the groups and their commands and returns the first description found for the opcode.
    // A null description is passed over, since a std::string cannot be made from a null pointer.
    for (const SHCICommandGroup& group : HCICommandGroups())
        if (group.ogf == ogf)
            for (const SHCICommand& command : group.commands)
                if (command.ocf == ocf && command.description)
                    return command.description;
    // Empty when the opcode is in no group or its command has no text of its own. A row that sets
    // described for such a command would thus expect an empty description.
    return {};
}

// One command as raw bytes, opcode first and without a packet type, and the packet expected from
// it. A field is written as id, start bit, length in bits and value, so {HCIHostOgf, 10, 6, 3} is
// OGF 3 in bits 10 to 15. Values of several bytes are read low byte first.
struct GroupCase
{
    // Shown on failure. In the HostController suite it is also the source of the test's name, so
    // it must stay unique there once blanks and punctuation have become underscores.
    const char* what;
    // Needs at least one byte, since the test reads the first one without asking; a single byte is
    // taken as OGF 0.
    HciBytes bytes;
    const char* requestName;  // null: the name stays as it was
    std::vector<HciField> fields;
    // The field (1-based) that carries the command's own description; 0
    // when every field keeps its id's text.
    BYTE described = 0;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of GroupCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.what;
}

class HciGroupCommands : public testing::TestWithParam<GroupCase>
{};

TEST_P(HciGroupCommands, ReadTheirParametersAsTheCommandLaysThemOut)
{
    const GroupCase& c = GetParam();
    CHCIPacket packet;
    // With a name from before the decoding, a row whose requestName is null shows that the
    // decoding left the name alone, not just that it is empty.
    packet.SetRequestName("earlier");
    const CAdvAnlzData data = HciBits(c.bytes);
    packet.RestructBy(data, HCICommandPacket);
    EXPECT_EQ(c.requestName ? c.requestName : "earlier", std::string(packet.GetRequestName()));
    EXPECT_EQ(c.fields, HciFieldsOf(packet));
    EXPECT_EQ("", HciPacketFault(packet, data, HCICommandPacket));
    // The opcode is taken apart here without the decoder's help. For 05 0C, 0x0C >> 2 is OGF 3,
    // and 0x05 with the low two bits of 0x0C above it is OCF 5.
    const BYTE ogf = static_cast<BYTE>(c.bytes.size() > 1 ? c.bytes[1] >> 2 : 0);
    const WORD ocf = static_cast<WORD>(c.bytes[0] | (c.bytes.size() > 1 ? (c.bytes[1] & 3) << 8 : 0));
    // The loop covers the other fields as well as the described one, so a command's own text that
    // spreads to a neighbouring field fails too. Since n starts at 1, a described of 0 matches no
    // field.
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
        const CString expected = n == c.described
                                     ? CString(OwnDescription(ogf, ocf).c_str())
                                     : CHCISpec::GetInstance()->GetDefaultFieldAttr(packet.GetFieldId(n))->m_strDescription;
        EXPECT_EQ(expected, packet.GetFieldDesc(n)) << "field " << int(n);
    }
}

// Read as a field these six bytes give 0x665544332211, the first byte being the lowest.
const HciBytes kHciGroupsAddress = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

// head is a copy, so appending leaves kHciGroupsAddress as it is when that is the first argument.
// Nested calls put bytes both before and after the address.
HciBytes HciGroupsJoin(HciBytes head, const HciBytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A field that ends early keeps the bits there are: the page scan window at bit 40 has 8 bits,
// value 0x12. Bytes behind the last parameter become one HCIUnexpected field, AA BB giving 0xBBAA.
// In the event filter the two type bytes choose what follows: an empty condition is a field of
// length 0 at bit 40, and the reserved type 7 leaves the rest unexpected. With two handles the
// command's own description goes to field 5, the first handle, while field 7 keeps its id's text.
INSTANTIATE_TEST_SUITE_P(
    HostController, HciGroupCommands,
    testing::Values(
        GroupCase{"reset", {0x03, 0x0C, 0x00}, "Reset",
                  {{HCIHostOcf, 0, 10, 3}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 0}}},
        GroupCase{"reset with two stray bytes", {0x03, 0x0C, 0x00, 0xAA, 0xBB}, "Reset",
                  {{HCIHostOcf, 0, 10, 3}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 0},
                   {HCIUnexpected, 24, 16, 0xBBAA}}},
        GroupCase{"page scan activity cut in the window", {0x1C, 0x0C, 0x04, 0x00, 0x08, 0x12},
                  "Write_Page_Scan_Activity",
                  {{HCIHostOcf, 0, 10, 0x1C}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 4},
                   {HCIPageScanInterval, 24, 16, 0x0800}, {HCIPageScanWindow, 40, 8, 0x12}}},
        GroupCase{"page timeout little endian", {0x18, 0x0C, 0x02, 0x00, 0x08}, "Write_Page_Timeout",
                  {{HCIHostOcf, 0, 10, 0x18}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 2},
                   {HCIPageTimeout, 24, 16, 0x0800}}},
        GroupCase{"event filter clear all", {0x05, 0x0C, 0x01, 0x00}, "Set_Event_Filter",
                  {{HCIHostOcf, 0, 10, 5}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 1},
                   {HCIFilterType, 24, 8, 0}}},
        GroupCase{"event filter clear all and a byte", {0x05, 0x0C, 0x02, 0x00, 0x7F}, "Set_Event_Filter",
                  {{HCIHostOcf, 0, 10, 5}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 2},
                   {HCIFilterType, 24, 8, 0}, {HCIUnexpected, 32, 8, 0x7F}}},
        GroupCase{"event filter inquiry by class of device",
                  {0x05, 0x0C, 0x08, 0x01, 0x01, 0x0C, 0x02, 0x5A, 0xFF, 0x00, 0x1F},
                  "Set_Event_Filter",
                  {{HCIHostOcf, 0, 10, 5}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 8},
                   {HCIFilterType, 24, 8, 1}, {HCIInquiryResultFilterConditionType, 32, 8, 1},
                   {HCIConditionClassOfDevice, 40, 24, 0x5A020C}, {HCIConditionClassOfDeviceMask, 64, 24, 0x1F00FF}}},
        GroupCase{"event filter connection setup from all", {0x05, 0x0C, 0x03, 0x02, 0x00, 0x01},
                  "Set_Event_Filter",
                  {{HCIHostOcf, 0, 10, 5}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 3},
                   {HCIFilterType, 24, 8, 2}, {HCIConnectionSetupFilterConditionType, 32, 8, 0},
                   {HCIConditionAutoAcceptFlag, 40, 8, 1}}},
        GroupCase{"event filter new device, empty condition", {0x05, 0x0C, 0x03, 0x01, 0x00, 0x42},
                  "Set_Event_Filter",
                  {{HCIHostOcf, 0, 10, 5}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 3},
                   {HCIFilterType, 24, 8, 1}, {HCIInquiryResultFilterConditionType, 32, 8, 0},
                   {HCICondition, 40, 0, 0}, {HCIUnexpected, 40, 8, 0x42}}},
        GroupCase{"event filter connection setup by address",
                  HciGroupsJoin({0x05, 0x0C, 0x09, 0x02, 0x02}, HciGroupsJoin(kHciGroupsAddress, {0x02})),
                  "Set_Event_Filter",
                  {{HCIHostOcf, 0, 10, 5}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 9},
                   {HCIFilterType, 24, 8, 2}, {HCIConnectionSetupFilterConditionType, 32, 8, 2},
                   {HCIBdAddr, 40, 48, 0x665544332211}, {HCIConditionAutoAcceptFlag, 88, 8, 2}},
                  6},
        GroupCase{"event filter reserved condition type", {0x05, 0x0C, 0x03, 0x02, 0x07, 0x01},
                  "Set_Event_Filter",
                  {{HCIHostOcf, 0, 10, 5}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 3},
                   {HCIFilterType, 24, 8, 2}, {HCIConnectionSetupFilterConditionType, 32, 8, 7},
                   {HCIUnexpected, 40, 8, 1}}},
        GroupCase{"completed packets of two handles",
                  {0x35, 0x0C, 0x09, 0x02, 0x01, 0x00, 0x05, 0x00, 0x02, 0x00, 0x07, 0x00},
                  "Host_Number_Of_Completed_Packets\t",
                  {{HCIHostOcf, 0, 10, 0x35}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 9},
                   {HCINumberOfHandles, 24, 8, 2}, {HCIConnectionHandle, 32, 16, 1},
                   {HCIHostNumOfCompletedPackets, 48, 16, 5}, {HCIConnectionHandle, 64, 16, 2},
                   {HCIHostNumOfCompletedPackets, 80, 16, 7}},
                  5},
        GroupCase{"stored link keys, none", {0x11, 0x0C, 0x01, 0x00}, "Write_Stored_Link_Key",
                  {{HCIHostOcf, 0, 10, 0x11}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 1},
                   {HCINumKeysToWrite, 24, 8, 0}}},
        GroupCase{"stored link key cut in the key",
                  HciGroupsJoin({0x11, 0x0C, 0x17, 0x01}, HciGroupsJoin(kHciGroupsAddress, {0xA0, 0xA1})),
                  "Write_Stored_Link_Key",
                  {{HCIHostOcf, 0, 10, 0x11}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 0x17},
                   {HCINumKeysToWrite, 24, 8, 1}, {HCIBdAddr, 32, 48, 0x665544332211}, {HCILinkKey, 80, 16, 0xA1A0}},
                  5},
        GroupCase{"current IAC LAPs, two", {0x3A, 0x0C, 0x07, 0x02, 0x33, 0x8B, 0x9E, 0x00, 0x8B, 0x9E},
                  "Write_Current_IAC_LAP",
                  {{HCIHostOcf, 0, 10, 0x3A}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 7},
                   {HCINumCurrentIAC, 24, 8, 2}, {HCIIACLAP, 32, 24, 0x9E8B33}, {HCIIACLAP, 56, 24, 0x9E8B00}}},
        GroupCase{"short local name", {0x13, 0x0C, 0x03, 'O', 's', 0x00}, "Change_Local_Name",
                  {{HCIHostOcf, 0, 10, 0x13}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 3},
                   {HCIName, 24, 24, 0x00734F}}},
        GroupCase{"transmit power level", {0x2D, 0x0C, 0x03, 0x2A, 0x00, 0x01, 0xEE}, "Read_Transmit_Power_Level",
                  {{HCIHostOcf, 0, 10, 0x2D}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 3},
                   {HCIConnectionHandle, 24, 16, 0x2A}, {HCIPowerLevelType, 40, 8, 1}, {HCIUnexpected, 48, 8, 0xEE}},
                  4},
        GroupCase{"host buffer size", {0x33, 0x0C, 0x07, 0x9B, 0x06, 0xFF, 0x14, 0x00, 0x0A, 0x00},
                  "Host_Buffer_Size",
                  {{HCIHostOcf, 0, 10, 0x33}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 7},
                   {HCIHostACLDataPacketLength, 24, 16, 0x069B}, {HCIHostSCODataPacketLength, 40, 8, 0xFF},
                   {HCIHostTotalNumACLDataPackets, 48, 16, 0x14}, {HCIHostTotalNumSCODataPackets, 64, 16, 0x0A}}}),
    [](const testing::TestParamInfo<GroupCase>& info) {
        // GoogleTest takes letters, digits and underscores in a test name. Other characters become
        // one underscore apiece, so "new device, empty" turns into new_device__empty.
        std::string name;
        // The cast to unsigned char in the body is needed because std::isalnum is undefined for
        // negative char values.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The bytes present decide what is read, not the length byte: exit sniff mode says 0 and still
// gives its handle at bit 24. The opcode alone makes two fields and already sets the name. In the
// QoS setup the token rate starts at bit 24 + 16 + 8 + 8 = 56, and its three bytes 10 20 30 make a
// 24-bit field of value 0x302010. A handle cut to one byte still carries the command's own
// description, as in exit park mode.
INSTANTIATE_TEST_SUITE_P(
    LinkPolicy, HciGroupCommands,
    testing::Values(
        GroupCase{"hold mode opcode alone", {0x01, 0x08}, "HCI_Hold_Mode",
                  {{HCIPolicyOcf, 0, 10, 1}, {HCIPolicyOgf, 10, 6, 2}}},
        GroupCase{"sniff mode whole",
                  {0x03, 0x08, 0x0A, 0x2A, 0x00, 0x00, 0x08, 0x00, 0x04, 0x01, 0x00, 0x02, 0x00},
                  "HCI_Sniff_Mode",
                  {{HCIPolicyOcf, 0, 10, 3}, {HCIPolicyOgf, 10, 6, 2}, {HCITotalLength, 16, 8, 10},
                   {HCIConnectionHandle, 24, 16, 0x2A}, {HCISniffMaxInterval, 40, 16, 0x0800},
                   {HCISniffMinInterval, 56, 16, 0x0400}, {HCISniffAttempt, 72, 16, 1}, {HCISniffTimeout, 88, 16, 2}},
                  4},
        GroupCase{"QoS setup cut in the token rate",
                  {0x07, 0x08, 0x14, 0x01, 0x00, 0x00, 0x01, 0x10, 0x20, 0x30},
                  "HCI_QoS_Setup",
                  {{HCIPolicyOcf, 0, 10, 7}, {HCIPolicyOgf, 10, 6, 2}, {HCITotalLength, 16, 8, 20},
                   {HCIConnectionHandle, 24, 16, 1}, {HCIFlags, 40, 8, 0}, {HCIServiceType, 48, 8, 1},
                   {HCITokenRate, 56, 24, 0x302010}},
                  4},
        GroupCase{"read link policy settings", {0x0C, 0x08, 0x00}, "HCI_Read_Link_Policy_Settings",
                  {{HCIPolicyOcf, 0, 10, 0x0C}, {HCIPolicyOgf, 10, 6, 2}, {HCITotalLength, 16, 8, 0}}},
        GroupCase{"switch role with two more bytes", HciGroupsJoin({0x0B, 0x08, 0x07}, HciGroupsJoin(kHciGroupsAddress, {0x01, 0xCA, 0xFE})),
                  "HCI_Switch_Role",
                  {{HCIPolicyOcf, 0, 10, 0x0B}, {HCIPolicyOgf, 10, 6, 2}, {HCITotalLength, 16, 8, 7},
                   {HCIBdAddr, 24, 48, 0x665544332211}, {HCIRole, 72, 8, 1}, {HCIUnexpected, 80, 16, 0xFECA}},
                  4},
        GroupCase{"exit sniff mode whose length says 0", {0x04, 0x08, 0x00, 0x2A, 0x00}, "HCI_Exit_Sniff_Mode",
                  {{HCIPolicyOcf, 0, 10, 4}, {HCIPolicyOgf, 10, 6, 2}, {HCITotalLength, 16, 8, 0},
                   {HCIConnectionHandle, 24, 16, 0x2A}},
                  4},
        GroupCase{"exit park mode handle cut short", {0x06, 0x08, 0x02, 0x2A}, "HCI_Exit_Park_Mode",
                  {{HCIPolicyOcf, 0, 10, 6}, {HCIPolicyOgf, 10, 6, 2}, {HCITotalLength, 16, 8, 2},
                   {HCIConnectionHandle, 24, 8, 0x2A}},
                  4}));

// The status rows get a name once parameter data follows: one byte of the handle is enough for
// HCI_Get_Link_Quality, while the failed contact counter without a handle leaves the earlier name.
// Read BD address is named with no parameters at all. The description of the command's own sits on
// the handle, field 4 after OCF, OGF and length.
INSTANTIATE_TEST_SUITE_P(
    InformationalAndStatus, HciGroupCommands,
    testing::Values(
        GroupCase{"read BD address", {0x09, 0x10, 0x00}, "HCI_Read_BD_Address",
                  {{HCIInformationOcf, 0, 10, 9}, {HCIInformationOgf, 10, 6, 4}, {HCITotalLength, 16, 8, 0}}},
        GroupCase{"read BD address and a byte", {0x09, 0x10, 0x00, 0x00}, "HCI_Read_BD_Address",
                  {{HCIInformationOcf, 0, 10, 9}, {HCIInformationOgf, 10, 6, 4}, {HCITotalLength, 16, 8, 0},
                   {HCIUnexpected, 24, 8, 0}}},
        GroupCase{"read RSSI", {0x05, 0x14, 0x02, 0x2A, 0x00}, "HCI_Read_RSSI",
                  {{HCIStatusOcf, 0, 10, 5}, {HCIStatusOgf, 10, 6, 5}, {HCITotalLength, 16, 8, 2},
                   {HCIConnectionHandle, 24, 16, 0x2A}},
                  4},
        GroupCase{"failed contact counter without its handle", {0x01, 0x14, 0x00}, nullptr,
                  {{HCIStatusOcf, 0, 10, 1}, {HCIStatusOgf, 10, 6, 5}, {HCITotalLength, 16, 8, 0}}},
        GroupCase{"link quality handle cut short", {0x03, 0x14, 0x02, 0x01}, "HCI_Get_Link_Quality",
                  {{HCIStatusOcf, 0, 10, 3}, {HCIStatusOgf, 10, 6, 5}, {HCITotalLength, 16, 8, 2},
                   {HCIConnectionHandle, 24, 8, 1}},
                  4},
        GroupCase{"reset failed contact counter and surplus", {0x02, 0x14, 0x02, 0x01, 0x00, 0x0A, 0x0B},
                  "HCI_Reset_Failed_Contact_Counter",
                  {{HCIStatusOcf, 0, 10, 2}, {HCIStatusOgf, 10, 6, 5}, {HCITotalLength, 16, 8, 2},
                   {HCIConnectionHandle, 24, 16, 1}, {HCIUnexpected, 40, 16, 0x0B0A}},
                  4}));

// No row sets described, so the loopback mode must show its id's text. The device under test
// command takes no parameters: bytes behind its length are unexpected, and the opcode alone is
// enough for its name.
INSTANTIATE_TEST_SUITE_P(
    Testing, HciGroupCommands,
    testing::Values(
        GroupCase{"read loopback mode", {0x01, 0x18, 0x00}, "HCI_Read_Loopback_Mode",
                  {{HCITestingOcf, 0, 10, 1}, {HCITestingOgf, 10, 6, 6}, {HCITotalLength, 16, 8, 0}}},
        GroupCase{"write loopback mode", {0x02, 0x18, 0x01, 0x01}, "HCI_Write_Loopback_Mode",
                  {{HCITestingOcf, 0, 10, 2}, {HCITestingOgf, 10, 6, 6}, {HCITotalLength, 16, 8, 1},
                   {HCILoopbackMode, 24, 8, 1}}},
        GroupCase{"device under test mode and surplus", {0x03, 0x18, 0x00, 0xAA, 0xBB},
                  "HCI_Enable_Device_Under_Test_Mode",
                  {{HCITestingOcf, 0, 10, 3}, {HCITestingOgf, 10, 6, 6}, {HCITotalLength, 16, 8, 0},
                   {HCIUnexpected, 24, 16, 0xBBAA}}},
        GroupCase{"device under test opcode alone", {0x03, 0x18}, "HCI_Enable_Device_Under_Test_Mode",
                  {{HCITestingOcf, 0, 10, 3}, {HCITestingOgf, 10, 6, 6}}}));

// Every command of every group, with more parameter bytes than any layout
// takes (counts of 1): the table's parameters in order, then the rest.
TEST(HciGroupCommandTables, EveryCommandReadsItsParametersInOrder)
{
    for (const SHCICommandGroup& group : HCICommandGroups()) {
        for (const SHCICommand& command : group.commands) {
            // The OGF goes into the high six bits and the OCF into the low ten: 3 and 0x05 give
            // 0x0C05, laid out below as 05 0C.
            const WORD opcode = static_cast<WORD>(group.ogf << 10 | command.ocf);
            HciBytes bytes = {static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8), 0x00};
            // The fill value does two jobs. As a count it gives a counted list one entry, so its
            // parameters come once, as in the table; as filter type and condition type it takes
            // Set_Event_Filter down the class of device branch. The length byte stays 0 although
            // 300 bytes follow, so a decoder that took it as a bound would fail here.
            bytes.resize(3 + 300, 0x01);
            CHCIPacket packet(HciByteArray(bytes), HCICommandPacket);
            std::vector<WORD> expected = {group.ocfField, group.ogfField, HCITotalLength};
            // The fields of this layout depend on the values read, so the branch for filter type 1
            // and condition type 1 is spelled out instead of taken from the table.
            if (command.layout == HCIParameterLayout::EventFilter)
                expected.insert(expected.end(), {HCIFilterType, HCIInquiryResultFilterConditionType,
                                                 HCIConditionClassOfDevice, HCIConditionClassOfDeviceMask});
            else
                expected.insert(expected.end(), command.parameters.begin(), command.parameters.end());
            expected.push_back(HCIUnexpected);
            EXPECT_EQ(expected, HciFieldIds(packet)) << command.name;
            EXPECT_EQ(std::string(command.name), std::string(packet.GetRequestName()));
            // GetOpCodeOCF answers the id of the field that holds the OCF, not the OCF's number,
            // so it tells the command's group.
            EXPECT_EQ(group.ocfField, packet.GetOpCodeOCF()) << command.name;
            EXPECT_EQ("", HciPacketFault(packet, HciBits(bytes), HCICommandPacket)) << command.name;
        }
    }
}

// A counted list that runs past the packet's field limit: the packet stops
// at the limit, its last field holding all that is left, nothing lost.
TEST(HciGroupCommandTables, ACountedListEndsAtTheFieldLimitWithNothingLost)
{
    // Opcode 0x0C35 with length and handle count both 255. At two fields per entry the list alone
    // asks for 510 fields, more than a BYTE index can number.
    HciBytes bytes = {0x35, 0x0C, 0xFF, 0xFF};
    for (int entry = 0; entry < 255; ++entry)
        bytes.insert(bytes.end(), {static_cast<BYTE>(entry), 0x00, 0x01, 0x00});
    const CAdvAnlzData data = HciBits(bytes);
    CHCIPacket packet(data, HCICommandPacket);
    EXPECT_EQ("", HciPacketFault(packet, data, HCICommandPacket));
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, packet.GetNumberOfFields());
    const BYTE last = static_cast<BYTE>(packet.GetNumberOfFields());
    EXPECT_EQ(HCIUnexpected, packet.GetFieldId(last));
    // The limit falls inside an entry: the field before the last is a handle, so the rest begins
    // with that handle's count of completed packets.
    EXPECT_EQ(HCIConnectionHandle, packet.GetFieldId(static_cast<BYTE>(last - 1)));
}

// A description of the command's own is one kept copy, whatever the number
// of decodings; another command's text is another copy.
TEST(HciGroupCommandTables, ADescribedParameterKeepsOneCopyPerText)
{
    const HciBytes rssi = {0x05, 0x14, 0x02, 0x2A, 0x00};
    const CHCIPacket first(HciByteArray(rssi), HCICommandPacket);
    const CHCIPacket second(HciByteArray(rssi), HCICommandPacket);
    // Field 4 is the connection handle, behind OCF, OGF and length. Equal addresses show that both
    // packets use one kept copy rather than two with the same contents.
    EXPECT_EQ(first.GetFieldExtraAttr(4), second.GetFieldExtraAttr(4));
    const CHCIPacket quality(HciByteArray({0x03, 0x14, 0x02, 0x2A, 0x00}), HCICommandPacket);
    EXPECT_NE(first.GetFieldExtraAttr(4), quality.GetFieldExtraAttr(4));
    // The exit park text differs from the other link policy commands' by
    // one blank.
    const CHCIPacket exitPark(HciByteArray({0x06, 0x08, 0x02, 0x2A, 0x00}), HCICommandPacket);
    const CHCIPacket exitSniff(HciByteArray({0x04, 0x08, 0x02, 0x2A, 0x00}), HCICommandPacket);
    const std::string park(exitPark.GetFieldDesc(4));
    const std::string sniff(exitSniff.GetFieldDesc(4));
    // The two texts count as different although a single blank separates them. Matching kept
    // copies by anything looser than the exact text would show one command's description on the
    // other.
    EXPECT_EQ(sniff.size(), park.size() + 1);
    EXPECT_EQ(std::string::npos, park.find(". "));
}

// Every command of groups 2 to 6 whole, cut at every byte and at bits
// within bytes, with every filter and condition type of Set_Event_Filter
// and with counts up to the most: the packet rules hold.
TEST(HciGroupCommandTables, EveryCutKeepsThePacketRules)
{
    std::vector<HciBytes> inputs;
    // Builds the command with a length byte that fits the whole parameter list, then stores its
    // prefixes from 1 byte to full size, each with three bit cuts. With 40 parameter bytes that is
    // 43 prefixes and 129 inputs. The length byte is not adjusted to the cut, so the shorter
    // inputs promise more than they hold.
    const auto add = [&](WORD opcode, const HciBytes& parameters) {
        HciBytes whole = {static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8),
                          static_cast<BYTE>(parameters.size())};
        whole.insert(whole.end(), parameters.begin(), parameters.end());
        for (size_t length = 1; length <= whole.size(); ++length)
            for (BYTE drop : {0, 3, 7}) {
                // The leading byte carries the packet type in its low bits and the bit cut from
                // bit 3 up; a cut of 7 adds 7 << 3, which is 0x38.
                HciBytes input = {static_cast<BYTE>(HCICommandPacket | drop << 3)};
                input.insert(input.end(), whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
                inputs.push_back(input);
            }
    };
    // In the counted lists the fill is also the count: 0 gives an empty list, 1 and 2 short ones,
    // and 0xFF asks for 255 entries from the 39 bytes that remain.
    for (const SHCICommandGroup& group : HCICommandGroups())
        for (const SHCICommand& command : group.commands)
            for (BYTE fill : {0x00, 0x01, 0x02, 0xFF})
                add(static_cast<WORD>(group.ogf << 10 | command.ocf), HciBytes(40, fill));
    // The first two parameter bytes choose the branch of Set_Event_Filter. The fills above reach
    // it with two equal bytes, so the mixed pairs have to be added here.
    for (BYTE filter = 0; filter < 4; ++filter)
        for (BYTE condition = 0; condition < 4; ++condition)
            add(0x0C05, HciGroupsJoin({filter, condition}, HciBytes(12, 0x5A)));
    for (const HciBytes& input : inputs)
        ASSERT_EQ("", HciInputFault(input.data(), input.size())) << testing::PrintToString(input);
    // Counted lists at their largest count, with data far beyond.
    for (WORD opcode : {0x0C11, 0x0C35, 0x0C3A}) {
        // Packet type, opcode low byte first, then the length and the count, both 255.
        HciBytes input = {HCICommandPacket, static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8), 0xFF, 0xFF};
        // 6000 bytes outlast the longest of the three lists: a stored link key entry has 6 bytes
        // of address and 16 of key, so 255 entries take 5610. What is left over must still end up
        // in the packet.
        input.resize(input.size() + 6000, 0x03);
        ASSERT_EQ("", HciInputFault(input.data(), input.size())) << std::hex << opcode;
    }
}

} // namespace
