// ACL and SCO data packets: handle, flags, length, data and what is left.
#include "HciTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// One captured packet with the fields it must be split into. Each row below is built with the type
// that selects the layout, so the same bytes can stand in two rows and give different field ids
// for the two ACL directions.
struct DataCase
{
    // Becomes the test's name suffix through the lambda at the end of the instantiation, so it
    // must be unique and hold just letters, digits and underscores.
    const char* what;
    HCIPacketType type;
    HciBytes bytes;
    // Expected in packet order as id, first bit, length in bits and value. Values are read with
    // the earlier byte lowest, so A1 A2 A3 gives 0xA3A2A1.
    std::vector<HciField> fields;
};

class HciDataPackets : public testing::TestWithParam<DataCase>
{};

TEST_P(HciDataPackets, ReadHandleFlagsLengthAndData)
{
    const DataCase& c = GetParam();
    CHCIPacket packet(HciByteArray(c.bytes), c.type);
    // Both ACL directions share one request name; what tells them apart is the id of the broadcast
    // flag field.
    EXPECT_EQ(c.type == HCIScoDataPacket ? "HCI SCO Data Packet" : "HCI ACL Data Packet",
              std::string(packet.GetRequestName()));
    EXPECT_EQ(c.fields, HciFieldsOf(packet));
    // Data packets carry no opcode, so the OCF has to stay 0 even for a reserved handle or surplus
    // bytes.
    EXPECT_EQ(0, packet.GetOpCodeOCF());
}

// The bytes 01 20 form the word 0x2001: the low 12 bits give handle 1, bits 12 and 13 give 2, bits
// 14 and 15 give 0. In acl_reserved_handle the word is 0x2F00, so reading stops after the handle
// 0xF00, and the 28 bits left are 2 | 0x03 << 4 | 0x00 << 12 | 0xA1 << 20 = 0xA100032. The field
// after that starts at bit 40, the packet's end, with length 0. A length larger than the packet,
// such as 10 with three bytes present, yields the bits that are there.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HciDataPackets,
    testing::Values(
        DataCase{"acl_to_controller",
                 HCIAclHostToControllerPacket,
                 {0x01, 0x20, 0x03, 0x00, 0xA1, 0xA2, 0xA3},
                 {{HCIAclHandle, 0, 12, 1},
                  {HCIAclBoundaryFlag, 12, 2, 2},
                  {HCIAclHostBroadcastFlag, 14, 2, 0},
                  {HCIAclLength, 16, 16, 3},
                  {HCIAclData, 32, 24, 0xA3A2A1}}},
        DataCase{"acl_to_host",
                 HCIAclControllerToHostPacket,
                 {0x01, 0x20, 0x03, 0x00, 0xA1, 0xA2, 0xA3},
                 {{HCIAclHandle, 0, 12, 1},
                  {HCIAclBoundaryFlag, 12, 2, 2},
                  {HCIAclControllerBroadcastFlag, 14, 2, 0},
                  {HCIAclLength, 16, 16, 3},
                  {HCIAclData, 32, 24, 0xA3A2A1}}},
        DataCase{"acl_longer_than_its_length",
                 HCIAclHostToControllerPacket,
                 {0x01, 0x20, 0x03, 0x00, 0xA1, 0xA2, 0xA3, 0xB1, 0xB2},
                 {{HCIAclHandle, 0, 12, 1},
                  {HCIAclBoundaryFlag, 12, 2, 2},
                  {HCIAclHostBroadcastFlag, 14, 2, 0},
                  {HCIAclLength, 16, 16, 3},
                  {HCIAclData, 32, 24, 0xA3A2A1},
                  {HCIUnexpected, 56, 16, 0xB2B1}}},
        DataCase{"acl_shorter_than_its_length",
                 HCIAclControllerToHostPacket,
                 {0x01, 0x10, 0x0A, 0x00, 0xA1, 0xA2, 0xA3},
                 {{HCIAclHandle, 0, 12, 1},
                  {HCIAclBoundaryFlag, 12, 2, 1},
                  {HCIAclControllerBroadcastFlag, 14, 2, 0},
                  {HCIAclLength, 16, 16, 10},
                  {HCIAclData, 32, 24, 0xA3A2A1}}},
        // A length of 0 takes what follows as data.
        DataCase{"acl_length_zero",
                 HCIAclHostToControllerPacket,
                 {0x01, 0x20, 0x00, 0x00, 0xB1, 0xB2},
                 {{HCIAclHandle, 0, 12, 1},
                  {HCIAclBoundaryFlag, 12, 2, 2},
                  {HCIAclHostBroadcastFlag, 14, 2, 0},
                  {HCIAclLength, 16, 16, 0},
                  {HCIAclData, 32, 16, 0xB2B1}}},
        // A reserved handle: the rest is unexpected, and the boundary flag
        // after it finds nothing.
        DataCase{"acl_reserved_handle",
                 HCIAclHostToControllerPacket,
                 {0x00, 0x2F, 0x03, 0x00, 0xA1},
                 {{HCIAclHandle, 0, 12, 0xF00},
                  {HCIUnexpected, 12, 28, 0xA100032},
                  {HCIAclBoundaryFlag, 40, 0, 0}}},
        DataCase{"acl_two_bytes",
                 HCIAclControllerToHostPacket,
                 {0x34, 0xE2},
                 {{HCIAclHandle, 0, 12, 0x234}, {HCIAclBoundaryFlag, 12, 2, 2}, {HCIAclControllerBroadcastFlag, 14, 2, 3}}},
        DataCase{"sco",
                 HCIScoDataPacket,
                 {0x02, 0x00, 0x02, 0xC1, 0xC2},
                 {{HCIScoHandle, 0, 12, 2}, {HCIScoReserved, 12, 4, 0}, {HCIScoLength, 16, 8, 2}, {HCIScoData, 24, 16, 0xC2C1}}},
        DataCase{"sco_longer_than_its_length",
                 HCIScoDataPacket,
                 {0x02, 0xF0, 0x01, 0xC1, 0xC2},
                 {{HCIScoHandle, 0, 12, 2},
                  {HCIScoReserved, 12, 4, 0xF},
                  {HCIScoLength, 16, 8, 1},
                  {HCIScoData, 24, 8, 0xC1},
                  {HCIUnexpected, 32, 8, 0xC2}}},
        DataCase{"sco_length_zero",
                 HCIScoDataPacket,
                 {0x02, 0x00, 0x00, 0xC1, 0xC2},
                 {{HCIScoHandle, 0, 12, 2}, {HCIScoReserved, 12, 4, 0}, {HCIScoLength, 16, 8, 0}, {HCIScoData, 24, 16, 0xC2C1}}},
        DataCase{"sco_reserved_handle",
                 HCIScoDataPacket,
                 {0xFF, 0x0F, 0x01},
                 {{HCIScoHandle, 0, 12, 0xFFF}, {HCIUnexpected, 12, 12, 0x010}, {HCIScoReserved, 24, 0, 0}}}),
    [](const testing::TestParamInfo<DataCase>& info) { return std::string(info.param.what); });

// One set of bytes is read in both directions, because the same two broadcast bits have a
// different field and different texts for each.
TEST(HciDataPackets, FlagsAreNamedByDirection)
{
    const HciBytes bytes = {0x01, 0x60, 0x00, 0x00};  // boundary 2, broadcast 1
    CHCIPacket toController(HciByteArray(bytes), HCIAclHostToControllerPacket);
    CHCIPacket toHost(HciByteArray(bytes), HCIAclControllerToHostPacket);
    // HciShown and GetFieldName count fields from 1: handle 1, boundary flag 2, broadcast flag 3.
    EXPECT_EQ("FirstPacketOfHigherLayerMessage", HciShown(toController, 2));
    EXPECT_EQ("ActiveBroadcast", HciShown(toController, 3));
    EXPECT_EQ("Packet_Boundary_Flag_HostToController", std::string(toController.GetFieldName(3)));
    EXPECT_EQ("PacketReceivedAsSlaveNotInParkModE", HciShown(toHost, 3));
    EXPECT_EQ("Broadcast_Flag", std::string(toHost.GetFieldName(3)));
    // Option texts are compared character for character, so the trailing tab belongs to the
    // expected name.
    EXPECT_EQ("PacketReceivedAsSlaveInParkMode\t", HciOptionName(HCIAclControllerBroadcastFlag, 2, 2));
    EXPECT_EQ("Reserved", HciOptionName(HCIAclBoundaryFlag, 3, 2));
    EXPECT_EQ("PointToPoint", HciOptionName(HCIAclControllerBroadcastFlag, 0, 2));
    EXPECT_EQ("NoBroadcastOnlyPointToPoint", HciOptionName(HCIAclHostBroadcastFlag, 0, 2));
}

TEST(HciDataPackets, AnEmptyPacketKeepsItsNameAndHasNoFields)
{
    // Starting from a packet with a real ACL header means that fields left over from it would show
    // in the counts below.
    CHCIPacket packet(HciByteArray({0x01, 0x20, 0x00, 0x00}), HCIAclHostToControllerPacket);
    packet.SetRequestName("kept");
    for (HCIPacketType type : {HCIAclHostToControllerPacket, HCIAclControllerToHostPacket, HCIScoDataPacket}) {
        // The same packet is read again for each type, so empty data has to clear the fields while
        // leaving the request name alone.
        packet.RestructBy(CAdvAnlzData(), type);
        EXPECT_EQ(0, packet.GetNumberOfFields());
        EXPECT_EQ("kept", std::string(packet.GetRequestName()));
    }
}

// What no layout covers is shown whole, in fields of at most 65535 bits, so
// that nothing captured is lost beyond the first 65535 bits.
TEST(HciDataPackets, AllSurplusIsShownHoweverLong)
{
    // The length bytes 01 00 claim one data byte, A1, so everything appended after it is surplus.
    HciBytes bytes = {0x01, 0x20, 0x01, 0x00, 0xA1};
    const size_t surplus = 20000;
    // The value wraps every 256 bytes. A varying pattern makes a lost or misplaced stretch show up
    // when the fields are joined again, which a constant fill would hide.
    for (size_t i = 0; i < surplus; ++i)
        bytes.push_back(static_cast<BYTE>(i));
    CHCIPacket packet(HciByteArray(bytes), HCIAclHostToControllerPacket);
    DWORD shown = 0;
    for (const HciField& f : HciFieldsOf(packet)) {
        shown += f.length;
        // The 160000 surplus bits need at least three fields, since two of 65535 bits hold just
        // 131070.
        if (f.id == HCIUnexpected) {
            EXPECT_LE(f.length, 65535u);
        }
    }
    // The lengths add up to the whole packet, 20005 bytes or 160040 bits. This catches lost bits;
    // the joined comparison below also checks their content and order.
    EXPECT_EQ(bytes.size() * 8, shown);
    CAdvAnlzData joined;
    packet.GetPacketData(joined);
    EXPECT_TRUE(joined == HciBits(bytes));
    // A vendor command's data and an unknown command's rest alike.
    bytes[0] = 0x01;
    // With 0x01 before it this makes the opcode 0xFC01, whose top six bits are 0x3F, the vendor
    // group, and whose OCF is 1.
    bytes[1] = 0xFC;
    CHCIPacket vendor(HciByteArray(bytes), HCICommandPacket);
    // The same object is filled again here and below, so GetPacketData has to replace its earlier
    // content for the comparisons to hold.
    vendor.GetPacketData(joined);
    EXPECT_TRUE(joined == HciBits(bytes));
    // The opcode is now 0x0001, OCF 1 of group 0, which takes the path for unknown commands.
    bytes[1] = 0x00;
    CHCIPacket unknown(HciByteArray(bytes), HCICommandPacket);
    unknown.GetPacketData(joined);
    EXPECT_TRUE(joined == HciBits(bytes));
}

} // namespace
