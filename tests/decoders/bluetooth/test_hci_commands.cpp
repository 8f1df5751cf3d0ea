// The framing of HCI commands: which opcodes a group reader takes, and how
// vendor and unknown commands show.
#include "HciTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

struct FramingCase
{
    const char* what;
    HciBytes bytes;
    const char* requestName;  // null: the name stays as it was
    int opCodeOcf;
    std::vector<HciField> fields;
};

class HciCommandFraming : public testing::TestWithParam<FramingCase>
{};

TEST_P(HciCommandFraming, ShowsTheOpcodeAndTheRestAsTheGroupSays)
{
    const FramingCase& c = GetParam();
    CHCIPacket packet;
    packet.SetRequestName("earlier");
    packet.RestructBy(HciBits(c.bytes), HCICommandPacket);
    EXPECT_EQ(c.requestName ? c.requestName : "earlier", std::string(packet.GetRequestName()));
    EXPECT_EQ(c.opCodeOcf, packet.GetOpCodeOCF());
    EXPECT_EQ(c.fields, HciFieldsOf(packet));
}

INSTANTIATE_TEST_SUITE_P(
    Opcodes, HciCommandFraming,
    testing::Values(
        // Host controller and baseband: the group's own opcode fields and its
        // parameters.
        FramingCase{"reset", {0x03, 0x0C, 0x00}, "Reset", HCIHostOcf,
                    {{HCIHostOcf, 0, 10, 3}, {HCIHostOgf, 10, 6, 3}, {HCITotalLength, 16, 8, 0}}},
        FramingCase{"host command with parameters",
                    {0x13, 0x0C, 0x02, 0x41, 0x42},
                    "Change_Local_Name",
                    HCIHostOcf,
                    {{HCIHostOcf, 0, 10, 0x13},
                     {HCIHostOgf, 10, 6, 3},
                     {HCITotalLength, 16, 8, 2},
                     {HCIName, 24, 16, 0x4241}}},
        // Informational parameters are named before their reader runs.
        FramingCase{"read local version",
                    {0x01, 0x10, 0x00},
                    "HCI_Read_Local_Version_Information",
                    HCIInformationOcf,
                    {{HCIInformationOcf, 0, 10, 1}, {HCIInformationOgf, 10, 6, 4}, {HCITotalLength, 16, 8, 0}}},
        FramingCase{"read BD address", {0x09, 0x10}, "HCI_Read_BD_Address", HCIInformationOcf,
                    {{HCIInformationOcf, 0, 10, 9}, {HCIInformationOgf, 10, 6, 4}}},
        // An OCF that is no command of its group.
        FramingCase{"link control 0x0008",
                    {0x08, 0x04, 0x00},
                    "UnKnown",
                    HCILinkOcf,
                    {{HCILinkOcf, 0, 10, 8}, {HCIUnexpected, 10, 14, 0x01}}},
        // An unknown group's OCF goes into a field that names no command.
        FramingCase{"unknown group 0",
                    {0x00, 0x00, 0x01, 0x7F},
                    "UnKnown",
                    HCIUnknownGroupOcf,
                    {{HCIUnknownGroupOcf, 0, 10, 0}, {HCILinkOgf, 10, 6, 0}, {HCIUnexpected, 16, 16, 0x7F01}}},
        FramingCase{"unknown group 0, opcode alone", {0x00, 0x00}, "UnKnown", 0,
                    {{HCIUnknownGroupOcf, 0, 10, 0}, {HCILinkOgf, 10, 6, 0}}},
        FramingCase{"unknown group 0x10",
                    {0x05, 0x40, 0x00},
                    "UnKnown",
                    HCIUnknownGroupOcf,
                    {{HCIUnknownGroupOcf, 0, 10, 5}, {HCILinkOgf, 10, 6, 0x10}, {HCIUnexpected, 16, 8, 0}}},
        // One byte: the OGF reads as 0.
        FramingCase{"one byte", {0x01}, "UnKnown", 0, {{HCIUnknownGroupOcf, 0, 8, 1}}},
        // Vendor commands: OCF, OGF, then the length and the parameters as
        // vendor data.
        FramingCase{"vendor with two parameter bytes",
                    {0x01, 0xFC, 0x02, 0xAA, 0xBB},
                    "Vendor Command",
                    HCIVendorOcf,
                    {{HCIVendorOcf, 0, 10, 1}, {HCILinkOgf, 10, 6, 63}, {HCIVendorData, 16, 24, 0xBBAA02}}},
        FramingCase{"vendor opcode alone", {0x01, 0xFC}, "Vendor Command", 0,
                    {{HCIVendorOcf, 0, 10, 1}, {HCILinkOgf, 10, 6, 63}}},
        FramingCase{"vendor first byte", {0x01}, "UnKnown", 0, {{HCIUnknownGroupOcf, 0, 8, 1}}}),
    [](const testing::TestParamInfo<FramingCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(HciCommandFraming, TheVendorOcfIsNamedVendorCommand)
{
    CHCIPacket packet(HciByteArray({0x01, 0xFC, 0x02, 0xAA, 0xBB}), HCICommandPacket);
    EXPECT_EQ("Vendor Command", HciCommandLabel(packet));
    EXPECT_EQ("Vendor-Specific debug command", HciShown(packet, 2));
}

// An opcode's OCF field and what it shows, alike in a command, a Command
// Status and a Command Complete: the group's command name, "UnKnown" for an
// OCF no command of its group has, "Vendor Command" for every vendor OCF,
// and no command's name for an unknown group.
TEST(HciCommandFraming, AnOpcodeShowsItsOcfAlikeInCommandsAndBothEvents)
{
    const struct
    {
        WORD opcode;
        WORD ocfField;
        const char* shown;
    } opcodes[] = {
        {0xFC01, HCIVendorOcf, "Vendor Command"},
        {0x2001, HCIUnknownGroupOcf, "UnKnown"},
        {0x0C02, HCIHostOcf, "UnKnown"},
        {0x0401, HCILinkOcf, "HCI_Inquiry"},
    };
    for (const auto& o : opcodes) {
        const BYTE low = static_cast<BYTE>(o.opcode);
        const BYTE high = static_cast<BYTE>(o.opcode >> 8);
        const struct
        {
            const char* what;
            HciBytes bytes;
            HCIPacketType type;
            BYTE ocfFieldNumber;
        } carriers[] = {
            {"command", {low, high, 0x00}, HCICommandPacket, 1},
            {"Command Status", {0x0F, 0x04, 0x00, 0x01, low, high}, HCIEventPacket, 5},
            {"Command Complete", {0x0E, 0x04, 0x01, low, high, 0x00}, HCIEventPacket, 4},
        };
        for (const auto& c : carriers) {
            SCOPED_TRACE(testing::Message() << std::hex << o.opcode << " in a " << c.what);
            CHCIPacket packet(HciByteArray(c.bytes), c.type);
            ASSERT_LE(c.ocfFieldNumber, packet.GetNumberOfFields());
            EXPECT_EQ(o.ocfField, packet.GetFieldId(c.ocfFieldNumber));
            EXPECT_EQ(o.shown, HciShown(packet, c.ocfFieldNumber));
        }
    }
    // A command is labelled by its OCF field.
    EXPECT_EQ("UnKnown", HciCommandLabel(CHCIPacket(HciByteArray({0x01, 0x20, 0x00}), HCICommandPacket)));
}

// A refused OCF of groups 2 to 6 goes into its own group's OCF field, so the
// command label never names a link control command.
TEST(HciCommandFraming, ARefusedOcfOfAnotherGroupIsNotNamedAsALinkControlCommand)
{
    for (const HciBytes& bytes : {HciBytes{0x02, 0x0C, 0x00}, HciBytes{0x02, 0x08, 0x00}, HciBytes{0x04, 0x14, 0x00},
                                  HciBytes{0x04, 0x18, 0x00}}) {
        CHCIPacket packet(HciByteArray(bytes), HCICommandPacket);
        const WORD groupOcf = static_cast<WORD>(HCILinkOcf + 2 * ((bytes[1] >> 2) - 1));
        EXPECT_EQ("UnKnown", std::string(packet.GetRequestName()));
        EXPECT_EQ(groupOcf, packet.GetOpCodeOCF());
        ASSERT_EQ(2, packet.GetNumberOfFields());
        EXPECT_EQ(groupOcf, packet.GetFieldId(1));
        EXPECT_NE(std::string("HCI_Inquiry_Cancel"), HciCommandLabel(packet));
        EXPECT_NE(std::string("HCI_Exit_Periodic_Inquiry_Mode"), HciCommandLabel(packet));
    }
}

// The accepted OCFs of each group, against what is refused around them.
TEST(HciCommandFraming, EachGroupTakesTheCommandsOfItsVersion)
{
    const struct
    {
        BYTE ogf;
        std::vector<WORD> accepted;
        std::vector<WORD> refused;
    } groups[] = {
        {1, {0x01, 0x07, 0x09, 0x0F, 0x11, 0x1F}, {0x00, 0x08, 0x10, 0x12, 0x1E, 0x20, 0x3FF}},
        {2, {0x01, 0x03, 0x07, 0x09, 0x0B, 0x0D}, {0x00, 0x02, 0x08, 0x0A, 0x0E}},
        {3, {0x01, 0x03, 0x05, 0x08, 0x0B, 0x0D, 0x11, 0x2F, 0x31, 0x33, 0x35, 0x3E},
         {0x02, 0x04, 0x06, 0x07, 0x0C, 0x0E, 0x10, 0x30, 0x32, 0x34, 0x3F}},
        {4, {0x01, 0x03, 0x05, 0x07, 0x09}, {0x00, 0x02, 0x04, 0x08, 0x0A}},
        {5, {0x01, 0x02, 0x03, 0x05}, {0x00, 0x04, 0x06}},
        {6, {0x01, 0x02, 0x03}, {0x00, 0x04}},
    };
    for (const auto& group : groups) {
        for (const bool accept : {true, false}) {
            for (WORD ocf : accept ? group.accepted : group.refused) {
                const WORD opcode = static_cast<WORD>(group.ogf << 10 | ocf);
                CHCIPacket packet(HciByteArray({static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8), 0x00}),
                                  HCICommandPacket);
                const bool unknown = std::string(packet.GetRequestName()) == "UnKnown";
                EXPECT_EQ(accept, !unknown) << std::hex << opcode;
                // Accepted: OCF, OGF and length; refused: OCF and the rest.
                EXPECT_EQ(accept ? 3 : 2, packet.GetNumberOfFields()) << std::hex << opcode;
            }
        }
    }
}

} // namespace
