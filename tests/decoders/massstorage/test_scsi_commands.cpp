// The SCSI decoder's command descriptor blocks: the fields of each CDB, the
// request names, the unknown command, short data and decoding again.
#include "ScsiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// Decodes hand-written command blocks with ScsiDecode and compares the names, fields and counts
// that the packet reports. Each CommandCase row goes through one parameterised test, which checks
// the request side as a whole and accepts no response. The plain tests after it cover what a row
// cannot express: a length that wraps, data cut short, and one packet object decoded twice. A
// FieldSeen holds the field id, its width in bits and its value, in that order, so an empty field
// has width 0 and differs from a present field of value 0.
struct CommandCase
{
    const char* label;
    // The whole buffer given to the decoder, which may run past the CDB: the INQUIRY row with EVPD
    // 1 carries 0x11 and 0x22 behind its six bytes, and neither may turn up in a field.
    ScsiBytes bytes;
    const char* requestName;
    // Compared as one list, so a missing, additional or reordered field fails the row. Reserved
    // gaps need entries too: TEST UNIT READY is 8 + 32 + 8 = 48 bits.
    std::vector<FieldSeen> request;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing row; it
// must stay in the namespace of CommandCase to be found.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.label;
}

class ScsiCommandFields : public testing::TestWithParam<CommandCase>
{
};

TEST_P(ScsiCommandFields, ShowEveryFieldOfTheCdbInOrder)
{
    const CommandCase& c = GetParam();
    const CSCSIProtocolPacket packet = ScsiDecode(c.bytes);
    // Wrapping the expected name in std::string makes this a comparison of text, not of two
    // pointers.
    EXPECT_EQ(std::string(c.requestName), packet.GetRequestName().c_str());
    EXPECT_EQ(c.request, ScsiFields(packet, RequestSide));
    // Rows must therefore be commands that answer nothing here; a command whose opcode sets the
    // response flag, such as 0x5E, needs a test of its own.
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    EXPECT_EQ(0, packet.GetHasResponse());
}

// Within a byte the fields run from bit 0 up: LOG SENSE byte 2 is 0x4D, so the low six bits give
// page code 0x0D and the top two give PC 1. Multi-byte numbers are big-endian, but the Data of an
// unknown command keeps wire order with the first byte lowest: 01 02 03 reads 0x030201. A field
// wider than 64 bits is compared by its first eight bytes, as in the 72-bit Data of the 0x28 row.
INSTANTIATE_TEST_SUITE_P(
    Cdbs, ScsiCommandFields,
    testing::Values(
        CommandCase{"test unit ready: 48 bits",
                    {0, 0, 0, 0, 0, 0},
                    "TEST UNIT READY",
                    {{ScsiOperationCode, 8, 0}, {ScsiReserved, 32, 0}, {ScsiControl, 8, 0}}},
        CommandCase{"mode sense(10): DBD, page 3Fh, allocation length big-endian",
                    {0x5A, 0x08, 0x3F, 0, 0, 0, 0, 0x00, 0xFF, 0},
                    "MODE SNSE(10)",
                    {{ScsiOperationCode, 8, 0x5A},
                     {ScsiReserved, 3, 0},
                     {ScsiDBD, 1, 1},
                     {ScsiLLBAA, 1, 0},
                     {ScsiReserved, 3, 0},
                     {ScsiPageCode, 6, 0x3F},
                     {ScsiPC, 2, 0},
                     {ScsiReserved, 32, 0},
                     {ScsiAllocationLength, 16, 0xFF},
                     {ScsiControl, 8, 0}}},
        CommandCase{"receive diagnostic results: the page code takes the whole byte",
                    {0x1C, 0x01, 0x80, 0x00, 0x20, 0x00},
                    "DIAGNOSTIC RESULT",
                    {{ScsiOperationCode, 8, 0x1C},
                     {ScsiPCV, 1, 1},
                     {ScsiReserved, 7, 0},
                     {ScsiPageCode, 8, 0x80},
                     {ScsiAllocationLength, 16, 0x20},
                     {ScsiControl, 8, 0}}},
        CommandCase{"inquiry with EVPD 1 reads no data after the CDB",
                    {0x12, 0x01, 0x80, 0x00, 0xFF, 0x00, 0x11, 0x22},
                    "INQUIRY",
                    {{ScsiOperationCode, 8, 0x12},
                     {ScsiEVPD, 1, 1},
                     {ScsiCmdDt, 1, 0},
                     {ScsiReserved, 6, 0},
                     {ScsiPageOrOperationCode, 8, 0x80},
                     {ScsiReserved, 8, 0},
                     {ScsiAllocationLength, 8, 0xFF},
                     {ScsiControl, 8, 0}}},
        CommandCase{"receive: a 24-bit transfer length",
                    {0x08, 0x00, 0x01, 0x02, 0x03, 0x80},
                    "RECEIVE",
                    {{ScsiOperationCode, 8, 0x08},
                     {ScsiReserved, 8, 0},
                     {ScsiTransferLength, 24, 0x010203},
                     {ScsiControl, 8, 0x80}}},
        CommandCase{"write buffer shows its parameter list length as the allocation length",
                    {0x3B, 0x02, 0x07, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00},
                    "WRITE BUFFER",
                    {{ScsiOperationCode, 8, 0x3B},
                     {ScsiMode, 4, 2},
                     {ScsiReserved, 4, 0},
                     {ScsiBufferId, 8, 7},
                     {ScsiBufferOffset, 24, 0x100},
                     {ScsiAllocationLength, 24, 0x200},
                     {ScsiControl, 8, 0}}},
        CommandCase{"send diagnostic: the self-test bits from bit 0 up",
                    {0x1D, 0b1010'0101, 0x00, 0x12, 0x34, 0x00},
                    "SEND DIAGNOSTIC",
                    {{ScsiOperationCode, 8, 0x1D},
                     {ScsiUnitOffL, 1, 1},
                     {ScsiDevOffL, 1, 0},
                     {ScsiSelfTest, 1, 1},
                     {ScsiReserved, 1, 0},
                     {ScsiPF, 1, 0},
                     {ScsiSelfTestCode, 3, 0b101},
                     {ScsiReserved, 8, 0},
                     {ScsiParameterListLength, 16, 0x1234},
                     {ScsiControl, 8, 0}}},
        CommandCase{"log sense: parameter pointer and allocation length big-endian",
                    {0x4D, 0x01, 0x4D, 0, 0, 0x12, 0x34, 0x01, 0x00, 0},
                    "LOG SENSE",
                    {{ScsiOperationCode, 8, 0x4D},
                     {ScsiSP, 1, 1},
                     {ScsiPPC, 1, 0},
                     {ScsiReserved, 6, 0},
                     {ScsiPageCode, 6, 0x0D},
                     {ScsiPC, 2, 1},
                     {ScsiReserved, 16, 0},
                     {ScsiParameterPointer, 16, 0x1234},
                     {ScsiAllocationLength, 16, 0x100},
                     {ScsiControl, 8, 0}}},
        CommandCase{"an unknown code shows the number of bytes after it and the bytes",
                    {0xC0, 0x01, 0x02, 0x03},
                    "Unknown",
                    {{ScsiOperationCode, 8, 0xC0}, {ScsiLength, 8, 3}, {ScsiData, 24, 0x030201}}},
        CommandCase{"an unknown code alone: Length 0 and an empty Data",
                    {0xC0},
                    "Unknown",
                    {{ScsiOperationCode, 8, 0xC0}, {ScsiLength, 8, 0}, {ScsiData, 0, 0}}},
        CommandCase{"read(10) is not one of the decoder's commands",
                    {0x28, 0, 0, 0, 0, 0x10, 0, 0, 0x08, 0},
                    "Unknown",
                    {{ScsiOperationCode, 8, 0x28}, {ScsiLength, 8, 9}, {ScsiData, 72, 0x0800001000000000}}}));

TEST(ScsiCommand, LengthOfAnUnknownCommandCountsBytesModulo256)
{
    // 300 bytes after the code: the 8-bit Length shows 44, the Data field
    // holds every byte.
    ScsiBytes bytes(301, 0x5A);
    // Replaces the fill byte at the front with a code the decoder does not know; left at 0x5A, the
    // buffer would decode as MODE SENSE(10).
    bytes[0] = 0xC1;
    const CSCSIProtocolPacket packet = ScsiDecode(bytes);
    EXPECT_EQ(300u % 256u, ScsiValue(packet, ScsiLength));
    // Fields are numbered from 1: the code is field 1, Length field 2 and Data field 3. The width
    // is 2400 bits, so it must not be derived from the wrapped Length.
    EXPECT_EQ(300u * 8u, packet.GetFieldLength(3));
}

TEST(ScsiCommand, PersistentReserveInWithoutReaderKeepsNameAndFlag)
{
    // Byte 1 selects service action 2, while the data tests use 0 and 1, which do have a record
    // layout. The four bytes behind the 10-byte CDB count as neither request nor response fields.
    const CSCSIProtocolPacket packet = ScsiDecode({0x5E, 0x02, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 1, 2, 3, 4});
    EXPECT_EQ(5, packet.GetNumberOfRequestFields());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    // The flag and the response name are set although the response count is 0, so a caller may not
    // take the flag as proof that a response field exists.
    EXPECT_EQ(1, packet.GetHasResponse());
    EXPECT_EQ("Persistent Reserve in Parameter Data", packet.GetResponseName());
}

TEST(ScsiCommand, NamesOfCommandsThatShareOrSpellTheirLayouts)
{
    const struct
    {
        BYTE code;
        const char* name;
    } cases[] = {{0x56, "RESERVE(10)"}, {0x57, "RELEASE(10)"}, {0x5A, "MODE SNSE(10)"},
                 {0x3B, "WRITE BUFFER"}, {0x3C, "READ BUFFER"}, {0x1C, "DIAGNOSTIC RESULT"},
                 {0x84, "RECEIVE COPY RESULTS"}, {0x1E, "PREVENT ALLOW MEDIUM REMOVAL"}};
    for (const auto& c : cases) {
        // The decoder's own length table sizes the block, zero-filled. The table gives 0 for a
        // code it does not decode, so each code listed above must be a decoded one, or there would
        // be no first byte to write.
        ScsiBytes cdb(CSCSIProtocolSpec::GetCommandLength(c.code), 0);
        cdb[0] = c.code;
        // The cast to int prints the code as a number; a BYTE would be streamed as a character.
        EXPECT_EQ(std::string(c.name), ScsiDecode(cdb).GetRequestName().c_str()) << int(c.code);
    }
}

TEST(ScsiCommand, ShortDataGivesWhatIsThere)
{
    // Nothing: no field, no name, InterpretPacketData still succeeds.
    CSCSIProtocolPacket empty;
    // Calls the spec directly because its return value is under test; the constructor used
    // elsewhere does not hand it back.
    EXPECT_EQ(1, empty.GetSpec()->InterpretPacketData(CAdvAnlzData(), empty, 0));
    EXPECT_EQ(0, empty.GetNumberOfFields());
    EXPECT_EQ("", empty.GetRequestName());

    // Five bits: one short operation code, no names, no counts.
    const CAdvAnlzData fiveBits(0x12, 5);
    CSCSIProtocolPacket shortCode(fiveBits);
    EXPECT_EQ("", ScsiPacketFault(shortCode, fiveBits));
    // Stops the test if the field is missing, since the next check reads field 1.
    ASSERT_EQ(1, shortCode.GetNumberOfFields());
    EXPECT_EQ(5u, shortCode.GetFieldLength(1));
    // The lone field counts in the packet's total but not as a request field, so the two counts
    // may differ.
    EXPECT_EQ(0, shortCode.GetNumberOfRequestFields());
    EXPECT_EQ("", shortCode.GetRequestName());

    // A CDB cut short: every field is there, the missing ones empty.
    const CSCSIProtocolPacket cut = ScsiDecode({0x1A, 0x08, 0x3F});
    EXPECT_EQ("MODE SENSE(6)", cut.GetRequestName());
    const std::vector<FieldSeen> fields = ScsiFields(cut, RequestSide);
    // Three bytes fill fields 0 to 5 and leave 6 to 8 without bits. The list keeps its full
    // length, so positions in it hold for a cut CDB as well.
    ASSERT_EQ(9u, fields.size());
    // PC is the top two bits of 0x3F and ends the third byte: value 0 but width 2, unlike the
    // empty fields after it.
    EXPECT_EQ((FieldSeen{ScsiPC, 2, 0}), fields[5]);
    EXPECT_EQ((FieldSeen{ScsiReserved, 0, 0}), fields[6]);
    EXPECT_EQ((FieldSeen{ScsiControl, 0, 0}), fields[8]);
}

TEST(ScsiCommand, LoneInquiryCodeReadsEveryInquiryFieldEmpty)
{
    // EVPD, CmdDt and the allocation length read as 0: the standard inquiry
    // data follow, each field empty.
    const CSCSIProtocolPacket packet = ScsiDecode({0x12});
    // The same eight fields as for a complete INQUIRY CDB, seven of them empty.
    EXPECT_EQ(8, packet.GetNumberOfRequestFields());
    EXPECT_EQ("Standard Inquiry Data", packet.GetResponseName());
    EXPECT_EQ(1, packet.GetHasResponse());
    const std::vector<FieldSeen> response = ScsiFields(packet, ResponseSide);
    // An allocation length that reads as 0 does not shorten the record: all 47 fields appear,
    // whereas a length of 4 in the data tests stops after the first ten.
    EXPECT_EQ(10u + 22u + 5u + 8u + 2u, response.size());
    for (const FieldSeen& f : response)
        EXPECT_EQ(0u, f.length) << f.id;
}

TEST(ScsiCommand, SecondDecodeLeavesNoFieldOfTheFirst)
{
    // The first decode is a REQUEST SENSE with 18 data bytes, chosen because it fills both the
    // request and the response side.
    CSCSIProtocolPacket packet(ScsiBits(ScsiJoin({0x03, 0, 0, 0, 18, 0}, ScsiBytes(18, 0x70))));
    // Without response fields from the first decode, the checks after the second would pass even
    // if nothing were cleared.
    ASSERT_GT(packet.GetNumberOfResponseFields(), 0);
    // Reuses the same object, so the counts, names, flag and field list must all be replaced.
    packet.RestructBy(ScsiBits({0x00, 0, 0, 0, 0, 0}));
    EXPECT_EQ(3, packet.GetNumberOfFields());
    EXPECT_EQ(3, packet.GetNumberOfRequestFields());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    EXPECT_EQ(0, packet.GetHasResponse());
    EXPECT_EQ("TEST UNIT READY", packet.GetRequestName());
    // Searches by id as well, so a leftover sense field would show even if the counts had been
    // reset.
    EXPECT_EQ(0, ScsiCount(packet, ScsiResponseCode));
}

} // namespace
