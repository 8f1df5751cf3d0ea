// The ATAPI decoder's recording, playback and device-control commands: their
// command blocks, the parameter lists sent with them and the data returned,
// built from the command set's byte and bit offsets by the test's own
// packing (AtapiPacking.h) and read back field by field.
#include "AtapiPacketChecks.h"
#include "AtapiPacking.h"
#include "ScsiTestSupport.h"

#include "decoders/massstorage/AtapiProtocolSpec.h"
#include "decoders/massstorage/AtapiRecordingReaders.h"
#include "support/KeptInputs.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/cdrom.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// Builds ATAPI commands bit by bit from tables of expected fields, decodes them, and compares each
// decoded field's id, start bit, length and value with the table. AtapiPack turns a table of
// AtapiSpot entries into bytes, Decode makes the packet and checks the general packet rules on the
// way, and PlacedFields and Expected bring both sides into the same Placed form. ReadBlockOf goes
// below the packet and calls the command block reader directly, for cut blocks and for the value
// that steers the data phase. Further tests cover lengths that lie, random bytes, stored seeds,
// the kernel's own structures and the displayed names.
constexpr WORD kR = AtapiReserved;
constexpr WORD kC = AtapiControlByte;
// Fourth member of a spot: the field is a number sent highest byte first. Without it a field of
// several bytes is read lowest byte first, which is how reserved and opaque bytes come out: the
// bytes 5A A5 give 0xA55A.
constexpr bool kMsb = true;

std::string AtapiRecordingText(const CString& s)
{
    // Copying into a std::string makes EXPECT_EQ compare characters. Two plain char pointers would
    // be compared by address.
    return s.c_str();
}

// Tests that go through here check the packet rules as well as their own expectations, so a broken
// rule shows up even where a test looks at one field only.
CATAPIPacket Decode(const ScsiBytes& bytes)
{
    CByteArray array;
    ScsiToArray(bytes, array);
    CATAPIPacket packet(array);
    // The packet is checked against the same bytes it was decoded from. The check is an EXPECT
    // because gtest's ASSERT macros need a function returning void; the packet is returned even
    // after a fault.
    const std::string fault = AtapiPacketFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// A field as the packet holds it: id, start bit, length, value (low 64 bits).
struct Placed
{
    // The same id may occur several times in one packet, as the reserved fields do, so an id alone
    // does not identify a field; its place in the vector and its start bit do.
    WORD id;
    DWORD start;
    // Length in bits. It is 0 for a field that is present in the packet although the data ended
    // before it.
    DWORD length;
    ULONGLONG value;

    // Member by member comparison, which also lets EXPECT_EQ compare whole vectors of fields, so a
    // missing, additional or reordered field fails as well as a wrong value.
    bool operator==(const Placed&) const = default;
};

// gtest finds this by its name and argument type and uses it when a comparison fails. Start and
// length are shown in decimal and the value in hex, with the stream set back to decimal
// afterwards.
void PrintTo(const Placed& p, std::ostream* os)
{
    *os << "{" << p.id << " at " << p.start << ", " << p.length << " bits, 0x" << std::hex << p.value << std::dec
        << "}";
}

// Reads the fields back through the packet's public access. Field numbers start at 1, and a
// negative count means up to the last field.
std::vector<Placed> PlacedFields(const CProtocolPacket& packet, int from = 1, int count = -1)
{
    std::vector<Placed> out;
    // With a count the range is inclusive: from 9 and count 2 reads fields 9 and 10. A count of 0
    // puts the end before the start, so the result is empty.
    const int last = count < 0 ? packet.GetNumberOfFields() : from + count - 1;
    for (int n = from; n <= last; ++n) {
        // The packet takes field numbers as a byte, but the loop counts in an int. A byte counter
        // could not pass 255 and would never leave the loop if that were the last number.
        const auto b = static_cast<BYTE>(n);
        CAdvAnlzData value;
        packet.GetFieldData(b, value);
        // The length comes from the data handed back for the field, and the start bit from the
        // packet's attribute, so a mismatch in either one shows up in the comparison.
        out.push_back({packet.GetFieldId(b), packet.GetFieldExtraAttr(b)->m_dwStartBit, value.GetLength(),
                       value.Cast64Bits()});
    }
    return out;
}

// Turns a table into the form PlacedFields returns. The spots must be listed in the order the
// decoder adds its fields, since the vectors are compared element by element.
std::vector<Placed> Expected(const std::vector<AtapiSpot>& spots)
{
    // Taken from the packing helper, so that spots without a value of their own are expected to
    // hold what AtapiPack writes for them.
    const std::vector<ULONGLONG> values = AtapiSpotValues(spots);
    std::vector<Placed> out;
    // Values are cut to the width of their field: a 3-bit field keeps value & 7. Fields of 64 bits
    // or more take the value unmasked, because shifting a 64-bit number by 64 is undefined in C++.
    for (size_t i = 0; i < spots.size(); ++i)
        out.push_back({spots[i].id, spots[i].offset, spots[i].bits,
                       spots[i].bits >= 64 ? values[i] : values[i] & ((ULONGLONG{1} << spots[i].bits) - 1)});
    return out;
}

// The operation code is given an explicit value because the tests also use it to look up the
// length of the block.
AtapiSpot Op(BYTE code)
{
    return {AtapiOperationCode, 0, 8, false, code};
}

// --- command blocks ---------------------------------------------------------------------

struct BlockCase
{
    // The exact request name the packet must report. It also labels the case in gtest's output
    // through PrintTo.
    const char* request;
    std::vector<AtapiSpot> spots;  // the operation code first
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
    *os << c.request;
}

// The fixture has no state of its own; it exists to bind the cases below to the parameterized
// test.
class AtapiCommandBlocks : public testing::TestWithParam<BlockCase>
{
};

// Every field where the command set puts it, with its value; the handed-out
// values are 0 here, so the request holds the command block alone.
TEST_P(AtapiCommandBlocks, ReadEveryFieldAtItsOffset)
{
    // The length comes from the command spec and the offsets from the table, so the test also
    // holds the two against each other.
    const BlockCase& c = GetParam();
    const BYTE code = static_cast<BYTE>(c.spots.front().value);
    const BYTE length = CATAPISpec::GetCommandLength(code);
    const ScsiBytes bytes = AtapiPack(c.spots, length);
    // A wrong size would make later field mismatches misleading, so the test stops here.
    ASSERT_EQ(length, bytes.size());
    const CATAPIPacket packet = Decode(bytes);
    EXPECT_EQ(c.request, AtapiRecordingText(packet.GetRequestName()));
    EXPECT_EQ(c.spots.size(), static_cast<size_t>(packet.GetNumberOfRequestFields()));
    // Restricted to the request part, so that fields a command may add for returned data do not
    // enter the comparison with the command block's table.
    EXPECT_EQ(Expected(c.spots), PlacedFields(packet, 1, packet.GetNumberOfRequestFields()));
    // The control byte has to be the last spot and has to end exactly where the block does. For
    // Format Unit it starts at bit 40 and is 8 bits long, which gives 48, the 6 bytes of its
    // block.
    const AtapiSpot& control = c.spots.back();
    EXPECT_EQ(kC, control.id);
    EXPECT_EQ(length * 8u, control.offset + control.bits);
}

// Offsets count bits from the start of the block, with bit 0 the lowest bit of a byte, and follow
// each other without gaps because reserved bits are spots too. In Read CD, byte 9 is one reserved
// bit at 72, then fields at 73, 75, 76, 77 and 79, which ends at 80. Lengths that announce further
// data carry an explicit 0; a packed value there would announce a data phase the table does not
// describe.
INSTANTIATE_TEST_SUITE_P(
    Atapi, AtapiCommandBlocks,
    testing::Values(
        BlockCase{"Format Unit",
                  {Op(0x04), {AtapiFormatCode, 8, 3}, {AtapiCmdList, 11, 1}, {AtapiFmtData, 12, 1, false, 0},
                   {kR, 13, 11}, {AtapiInterleave, 24, 16, kMsb}, {kC, 40, 8}}},
        BlockCase{"Read Capacity",
                  {Op(0x25), {AtapiRelAdr, 8, 1}, {kR, 9, 7}, {AtapiBlockAddress, 16, 32, kMsb}, {kR, 48, 16},
                   {AtapiPmi, 64, 1}, {kR, 65, 7}, {kC, 72, 8}}},
        BlockCase{"Write(10)",
                  {Op(0x2A), {AtapiRelAdr, 8, 1}, {kR, 9, 2}, {AtapiFua, 11, 1}, {AtapiDpo, 12, 1}, {kR, 13, 3},
                   {AtapiBlockAddress, 16, 32, kMsb}, {kR, 48, 8}, {AtapiTransferLength, 56, 16, kMsb}, {kC, 72, 8}}},
        BlockCase{"Write And Verify(10)",
                  {Op(0x2E), {AtapiRelAdr, 8, 1}, {AtapiBytChk, 9, 1}, {kR, 10, 2}, {AtapiDpo, 12, 1}, {kR, 13, 3},
                   {AtapiBlockAddress, 16, 32, kMsb}, {kR, 48, 8}, {AtapiTransferLength, 56, 16, kMsb}, {kC, 72, 8}}},
        BlockCase{"Synchronize Cache",
                  {Op(0x35), {AtapiRelAdr, 8, 1}, {AtapiImmed, 9, 1}, {kR, 10, 6}, {AtapiBlockAddress, 16, 32, kMsb},
                   {kR, 48, 8}, {AtapiNumberOfBlocks, 56, 16, kMsb}, {kC, 72, 8}}},
        BlockCase{"Play Audio(10)",
                  {Op(0x45), {AtapiRelAdr, 8, 1}, {kR, 9, 7}, {AtapiStartingBlockAddress, 16, 32, kMsb}, {kR, 48, 8},
                   {AtapiPlayLength, 56, 16, kMsb}, {kC, 72, 8}}},
        BlockCase{"Get Configuration",
                  {Op(0x46), {AtapiRt, 8, 2}, {kR, 10, 6}, {AtapiStartingFeature, 16, 16, kMsb}, {kR, 32, 24},
                   {AtapiAllocationLength, 56, 16, kMsb, 0}, {kC, 72, 8}}},
        BlockCase{"Play Audio MSF",
                  {Op(0x47), {kR, 8, 16}, {AtapiStartingM, 24, 8}, {AtapiStartingS, 32, 8}, {AtapiStartingF, 40, 8},
                   {AtapiEndingM, 48, 8}, {AtapiEndingS, 56, 8}, {AtapiEndingF, 64, 8}, {kC, 72, 8}}},
        BlockCase{"Get Event/Status Notification",
                  {Op(0x4A), {AtapiImmed, 8, 1}, {kR, 9, 23}, {AtapiNotificationClassRequest, 32, 8}, {kR, 40, 16},
                   {AtapiAllocationLength, 56, 16, kMsb, 0}, {kC, 72, 8}}},
        BlockCase{"Pause Resume", {Op(0x4B), {kR, 8, 56}, {AtapiResume, 64, 1}, {kR, 65, 7}, {kC, 72, 8}}},
        BlockCase{"Stop Play Unit", {Op(0x4E), {kR, 8, 64}, {kC, 72, 8}}},
        BlockCase{"Read Disk Information",
                  {Op(0x51), {kR, 8, 48}, {AtapiAllocationLength, 56, 16, kMsb, 0}, {kC, 72, 8}}},
        BlockCase{"Reserve Track", {Op(0x53), {kR, 8, 32}, {AtapiReservationSize, 40, 32, kMsb}, {kC, 72, 8}}},
        BlockCase{"Send OPC Information",
                  {Op(0x54), {AtapiDoOpc, 8, 1}, {kR, 9, 47}, {AtapiParameterListLength, 56, 16, kMsb, 0},
                   {kC, 72, 8}}},
        BlockCase{"Close Track/Session",
                  {Op(0x5B), {AtapiImmed, 8, 1}, {kR, 9, 7}, {AtapiTrack, 16, 1}, {AtapiSession, 17, 1},
                   {kR, 18, 14}, {AtapiTrackNumber, 32, 16, kMsb}, {kR, 48, 24}, {kC, 72, 8}}},
        BlockCase{"Send CUE Sheet",
                  {Op(0x5D), {kR, 8, 40}, {AtapiCueSheetSize, 48, 24, kMsb, 0}, {kC, 72, 8}}},
        BlockCase{"Blank",
                  {Op(0xA1), {AtapiBlankingType, 8, 3}, {kR, 11, 1}, {AtapiImmed, 12, 1}, {kR, 13, 3},
                   {AtapiStartAddressTrack, 16, 32, kMsb}, {kR, 48, 40}, {kC, 88, 8}}},
        BlockCase{"Send Event",
                  {Op(0xA2), {AtapiImmed, 8, 1}, {kR, 9, 55}, {AtapiParameterListLength, 64, 16, kMsb, 0},
                   {kR, 80, 8}, {kC, 88, 8}}},
        BlockCase{"Send Key",
                  {Op(0xA3), {kR, 8, 56}, {AtapiParameterListLength, 64, 16, kMsb, 0}, {AtapiKeyFormat, 80, 6},
                   {AtapiAgid, 86, 2}, {kC, 88, 8}}},
        BlockCase{"Play Audio(12)",
                  {Op(0xA5), {AtapiRelAdr, 8, 1}, {kR, 9, 7}, {AtapiBlockAddress, 16, 32, kMsb},
                   {AtapiPlayLength, 48, 32, kMsb}, {kR, 80, 8}, {kC, 88, 8}}},
        BlockCase{"Set Read Ahead",
                  {Op(0xA7), {kR, 8, 8}, {AtapiTriggerLba, 16, 32, kMsb}, {AtapiReadAheadLba, 48, 32, kMsb},
                   {kR, 80, 8}, {kC, 88, 8}}},
        BlockCase{"Get Performance",
                  {Op(0xAC), {AtapiExcept, 8, 2}, {AtapiWrite, 10, 1}, {AtapiTolerance, 11, 2}, {kR, 13, 3},
                   {AtapiStartingLba, 16, 32, kMsb}, {kR, 48, 16}, {AtapiMaximumDescriptors, 64, 16, kMsb},
                   {kR, 80, 8}, {kC, 88, 8}}},
        BlockCase{"Set Streaming",
                  {Op(0xB6), {kR, 8, 64}, {AtapiParameterListLength, 72, 16, kMsb, 0}, {kC, 88, 8}}},
        BlockCase{"Read CD MSF",
                  {Op(0xB9), {kR, 8, 2}, {AtapiSectorType, 10, 3}, {kR, 13, 11}, {AtapiStartingM, 24, 8},
                   {AtapiStartingS, 32, 8}, {AtapiStartingF, 40, 8}, {AtapiEndingM, 48, 8}, {AtapiEndingS, 56, 8},
                   {AtapiEndingF, 64, 8}, {kR, 72, 1}, {AtapiErrorField, 73, 2}, {AtapiEdcEcc, 75, 1},
                   {AtapiUserData, 76, 1}, {AtapiHeaderCodes, 77, 2}, {AtapiSync, 79, 1},
                   {AtapiSubChannelBits, 80, 3}, {kR, 83, 5}, {kC, 88, 8}}},
        BlockCase{"Scan",
                  {Op(0xBA), {AtapiRelAdr, 8, 1}, {kR, 9, 3}, {AtapiDirect, 12, 1}, {kR, 13, 3},
                   {AtapiScanStart, 16, 32, kMsb}, {kR, 48, 30}, {AtapiScanType, 78, 2}, {kR, 80, 8}, {kC, 88, 8}}},
        BlockCase{"Mechanism Status",
                  {Op(0xBD), {kR, 8, 56}, {AtapiAllocationLength, 64, 16, kMsb, 0}, {kR, 80, 8}, {kC, 88, 8}}},
        BlockCase{"Read CD",
                  {Op(0xBE), {AtapiRelAdr, 8, 1}, {kR, 9, 1}, {AtapiSectorType, 10, 3}, {kR, 13, 3},
                   {AtapiStartingBlockAddress, 16, 32, kMsb}, {AtapiTransferLength, 48, 24, kMsb}, {kR, 72, 1},
                   {AtapiErrorField, 73, 2}, {AtapiEdcEcc, 75, 1}, {AtapiUserData, 76, 1},
                   {AtapiHeaderCodes, 77, 2}, {AtapiSync, 79, 1}, {AtapiSubChannelBits, 80, 3}, {kR, 83, 5},
                   {kC, 88, 8}}},
        BlockCase{"Send DVD Structure",
                  {Op(0xBF), {kR, 8, 48}, {AtapiStructureFormat, 56, 8},
                   {AtapiStructureLength, 64, 16, kMsb, 0}, {kR, 80, 8}, {kC, 88, 8}}}));

// Fixes the set of codes the recording readers answer for. The number equals the number of block
// cases above, so a command added to the readers needs a case there and a new count here.
TEST(AtapiCommandBlocksKnown, AreTheTwentyEightOfTheRecordingPlaybackAndControlSet)
{
    int known = 0;
    // The counter is an int because a byte would wrap from 0xFF to 0 and the loop would not end.
    // Each true result adds 1.
    for (int code = 0; code <= 0xFF; ++code)
        known += atapi::HasRecordingCommand(static_cast<BYTE>(code));
    EXPECT_EQ(28, known);
    // A sample of codes the recording readers must not claim.
    for (BYTE code : {0x23, 0x42, 0x43, 0x52, 0xA4, 0xA6, 0xAD, 0x28, 0x12, 0xC0})
        EXPECT_FALSE(atapi::HasRecordingCommand(code)) << int(code);
}

// --- the block reader: short and long blocks, handed-out values -----------------------------

struct ReadBlock
{
    std::vector<Placed> fields;
    // Number of bits the reader reports having consumed, counted from the byte after the operation
    // code.
    DWORD bits;
    // The value the reader hands to its caller for the data phase, such as an allocation length.
    ULONGLONG out;
};

// The block of the code read from the bytes after its operation code.
ReadBlock ReadBlockOf(BYTE code, const ScsiBytes& afterCode)
{
    // The operation code is not part of this data, so positions are 8 bits lower than in the
    // command block tables: the transfer length of Read CD is at 48 there and at 40 here.
    CByteArray array;
    ScsiToArray(afterCode, array);
    const CAdvAnlzData data(array);
    CATAPIPacket packet;
    SFieldCursor cursor(data, packet);
    ReadBlock read;
    // The reader must write the handed-out value even for commands that have none; the case "no
    // value" below expects 0 then.
    read.bits = atapi::ReadCommandBlock(*CATAPISpec::GetInstance(), code, cursor, &read.out);
    // Has to follow the call above, which adds the fields to the packet through the cursor.
    read.fields = PlacedFields(packet);
    return read;
}

TEST(AtapiBlockReader, ABlockEndingInsideAFieldKeepsWhatCameAndAddsTheRestEmpty)
{
    // Get Configuration cut inside "Starting Feature Number": one byte of
    // it, kept as captured; the later fields empty where the data ended.
    const ReadBlock read = ReadBlockOf(0x46, {0xC1, 0xAB});
    // 0xC1 is 11000001 in binary: its low two bits give 1 and the upper six give 0x30. The feature
    // number has 8 of its 16 bits, and what follows it sits at bit 16 with length 0.
    const std::vector<Placed> expected = {{AtapiRt, 0, 2, 1},
                                          {kR, 2, 6, 0x30},
                                          {AtapiStartingFeature, 8, 8, 0xAB},
                                          {kR, 16, 0, 0},
                                          {AtapiAllocationLength, 16, 0, 0},
                                          {kC, 16, 0, 0}};
    EXPECT_EQ(expected, read.fields);
    EXPECT_EQ(16u, read.bits);
    // The allocation length was never reached, so the caller is told 0.
    EXPECT_EQ(0u, read.out);

    // Read CD cut in the middle of its 24-bit transfer length: the two
    // bytes that came, most significant first.
    const ReadBlock cd = ReadBlockOf(0xBE, {0, 0, 0, 0, 0, 0x12, 0x34});
    // Read CD has 16 fields with its operation code, so 15 remain here. Index 5 is the transfer
    // length, and an ASSERT guards the access to it.
    ASSERT_EQ(15u, cd.fields.size());
    EXPECT_EQ((Placed{AtapiTransferLength, 40, 16, 0x1234}), cd.fields[5]);
    for (size_t i = 6; i < cd.fields.size(); ++i)
        EXPECT_EQ(0u, cd.fields[i].length) << i;
    // Seven bytes came and all of them were used, although the full block would have 11 after the
    // operation code.
    EXPECT_EQ(56u, cd.bits);

    // Nothing after the operation code: every field there, every one empty.
    const ReadBlock none = ReadBlockOf(0xA1, {});
    // A cut block still has its full number of fields, so field numbers mean the same in short and
    // complete packets.
    EXPECT_EQ(7u, none.fields.size());
    EXPECT_EQ(0u, none.bits);
}

// Calls the reader directly, so the number that decides about the data phase is tested apart from
// the decoding of that phase.
TEST(AtapiBlockReader, HandsOutTheValueTheDataPhaseDependsOn)
{
    struct Case
    {
        const char* what;
        // The operation code is passed separately; afterCode starts with byte 1 of the block.
        BYTE code;
        ScsiBytes afterCode;
        ULONGLONG out;
    };
    // Set bits around a value show that nothing leaks in from its neighbours. For Format Unit,
    // 0x10 has only bit 4 of byte 1 set, which is bit 12 of the block; 0xEF has every other bit
    // set and must give 0. For Get Performance, 0xFE gives 2 from its low two bits. A length cut
    // after its first byte counts with what came: 01 gives 1, not 256.
    const Case cases[] = {
        {"FmtData alone", 0x04, {0x10, 0, 0, 0, 0}, 1},
        {"FmtData among set bits", 0x04, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
        {"FmtData clear among set bits", 0x04, {0xEF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"allocation length 01 02", 0x46, {0, 0, 0, 0, 0, 0, 0x01, 0x02, 0}, 258},
        {"allocation length with one byte", 0x4A, {0, 0, 0, 0, 0, 0, 0x01}, 1},
        {"disc information allocation length", 0x51, {0, 0, 0, 0, 0, 0, 0x00, 0x22, 0}, 0x22},
        {"mechanism status allocation length", 0xBD, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x08, 0, 0}, 0x8008},
        {"CUE sheet size", 0x5D, {0, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0}, 0x010203},
        {"structure data length", 0xBF, {0, 0, 0, 0, 0, 0, 0, 0x05, 0x06, 0, 0}, 0x0506},
        {"send event parameter list length", 0xA2, {0, 0, 0, 0, 0, 0, 0, 0x00, 0x08, 0, 0}, 8},
        {"send key parameter list length", 0xA3, {0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0xFF, 0}, 0x100},
        {"OPC parameter list length", 0x54, {0, 0, 0, 0, 0, 0, 0x00, 0x08, 0}, 8},
        {"streaming parameter list length", 0xB6, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x1C, 0}, 0x1C},
        {"Except 2", 0xAC, {0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
        {"Except 1", 0xAC, {0x01}, 1},
        {"no value", 0x2A, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, ReadBlockOf(c.code, c.afterCode).out) << c.what;
}

TEST(AtapiBlockReader, ReadsNoMoreThanItsLayout)
{
    // Write And Verify(10) handed twelve bytes: ten are its block, the two
    // others are left to the caller.
    const ReadBlock read = ReadBlockOf(0x2E, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // The block is 10 bytes, of which the operation code is not counted here, so 9 * 8 = 72 bits
    // are used and the bytes 10 and 11 stay unread.
    EXPECT_EQ(72u, read.bits);
    EXPECT_EQ(9u, read.fields.size());
    EXPECT_EQ((Placed{kC, 64, 8, 9}), read.fields.back());

    // Decoded whole, the surplus bytes form no field.
    const CATAPIPacket packet = Decode({0x2E, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    EXPECT_EQ(10, packet.GetNumberOfFields());
    // The packet ends after its 10-byte block at 80 bits, although 12 bytes were passed in.
    EXPECT_EQ(80, packet.GetPacketLength());
    EXPECT_EQ(10, packet.GetNumberOfRequestFields());

    // Read Capacity handed a 12-byte block: its two surplus bytes are the
    // start of the capacity data.
    const CATAPIPacket capacity = Decode({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB});
    // Eight request fields and two for the returned capacity. The second of these is there even
    // though no byte is left for it.
    ASSERT_EQ(10, capacity.GetNumberOfFields());
    EXPECT_EQ(8, capacity.GetNumberOfRequestFields());
    // Returned data begins straight after the 10-byte block, at bit 80. Two of the four address
    // bytes came, read highest first as 0xAABB, and the block length is left empty at bit 96.
    EXPECT_EQ((std::vector<Placed>{{AtapiBlockAddress, 80, 16, 0xAABB}, {AtapiBlockLength, 96, 0, 0}}),
              PlacedFields(capacity, 9));
}

// --- data phases ----------------------------------------------------------------------

struct DataCase
{
    const char* what;
    // Offsets of the data phase are absolute, counted from the operation code; Then() below does
    // the shifting.
    std::vector<AtapiSpot> spots;  // command block and data phase, in order
    const char* request;
    // Includes the operation code and also parameters sent to the device, since those belong to
    // the request.
    int requestFields;             // the rest are response fields
    const char* response;          // "" when there is no response part
};

// Names the case by its description, because several cases share one request name.
void PrintTo(const DataCase& c, std::ostream* os)
{
    *os << c.what;
}

class AtapiDataPhases : public testing::TestWithParam<DataCase>
{
};

TEST_P(AtapiDataPhases, ReadEveryFieldAtItsOffset)
{
    const DataCase& c = GetParam();
    const CATAPIPacket packet = Decode(AtapiPack(c.spots));
    EXPECT_EQ(c.request, AtapiRecordingText(packet.GetRequestName()));
    // Compares the complete packet, command block and data phase together, so surplus fields after
    // the expected ones fail too.
    EXPECT_EQ(Expected(c.spots), PlacedFields(packet));
    EXPECT_EQ(c.requestFields, packet.GetNumberOfRequestFields());
    // An empty response name in the table stands for a packet without a response part; its
    // response count and flag must then be 0.
    const bool response = *c.response != 0;
    // Request and response must add up to the whole packet: for the capacity case, 10 spots less 8
    // request fields leave 2.
    EXPECT_EQ(response ? static_cast<int>(c.spots.size()) - c.requestFields : 0, packet.GetNumberOfResponseFields());
    EXPECT_EQ(response ? 1 : 0, packet.GetHasResponse());
    if (response) {
        EXPECT_EQ(c.response, AtapiRecordingText(packet.GetResponseName()));
    }
}

// Command blocks whose handed-out value is given.
std::vector<AtapiSpot> FormatUnitBlock(ULONGLONG fmtData)
{
    // The reserved bits and the format code are fixed too, and FmtData is the caller's choice: 1
    // lets a format list follow the block, 0 does not. The block is 6 bytes long, the number its
    // users pass to Then().
    return {Op(0x04), {AtapiFormatCode, 8, 3, false, 1}, {AtapiCmdList, 11, 1, false, 0},
            {AtapiFmtData, 12, 1, false, fmtData}, {kR, 13, 11, false, 0}, {AtapiInterleave, 24, 16, kMsb},
            {kC, 40, 8}};
}

// Blocks of commands that return data, with the allocation length as parameter. With 0 no response
// fields are expected. The Mechanism Status block is 12 bytes, the others are 10, and callers must
// pass the matching size to Then().
std::vector<AtapiSpot> AllocationBlock(BYTE code, ULONGLONG allocation)
{
    if (code == 0xBD)
        return {Op(code), {kR, 8, 56}, {AtapiAllocationLength, 64, 16, kMsb, allocation}, {kR, 80, 8}, {kC, 88, 8}};
    if (code == 0x51)
        return {Op(code), {kR, 8, 48}, {AtapiAllocationLength, 56, 16, kMsb, allocation}, {kC, 72, 8}};
    if (code == 0x46)
        return {Op(code), {AtapiRt, 8, 2}, {kR, 10, 6}, {AtapiStartingFeature, 16, 16, kMsb}, {kR, 32, 24},
                {AtapiAllocationLength, 56, 16, kMsb, allocation}, {kC, 72, 8}};
    // Any code not handled above gets the layout of Get Event/Status Notification, so a further
    // command needs a branch of its own.
    return {Op(code), {AtapiImmed, 8, 1}, {kR, 9, 23}, {AtapiNotificationClassRequest, 32, 8}, {kR, 40, 16},
            {AtapiAllocationLength, 56, 16, kMsb, allocation}, {kC, 72, 8}};
}

// Blocks of commands that send a parameter list, with its length as parameter. 0x5D and 0x54 have
// 10-byte blocks and the rest 12-byte ones, which decides the shift passed to Then().
std::vector<AtapiSpot> ListLengthBlock(BYTE code, ULONGLONG length)
{
    switch (code) {
    case 0x5D:
        return {Op(code), {kR, 8, 40}, {AtapiCueSheetSize, 48, 24, kMsb, length}, {kC, 72, 8}};
    case 0xBF:
        return {Op(code), {kR, 8, 48}, {AtapiStructureFormat, 56, 8}, {AtapiStructureLength, 64, 16, kMsb, length},
                {kR, 80, 8}, {kC, 88, 8}};
    case 0xA2:
        return {Op(code), {AtapiImmed, 8, 1}, {kR, 9, 55}, {AtapiParameterListLength, 64, 16, kMsb, length},
                {kR, 80, 8}, {kC, 88, 8}};
    case 0xA3:
        return {Op(code), {kR, 8, 56}, {AtapiParameterListLength, 64, 16, kMsb, length}, {AtapiKeyFormat, 80, 6},
                {AtapiAgid, 86, 2}, {kC, 88, 8}};
    case 0x54:
        return {Op(code), {AtapiDoOpc, 8, 1}, {kR, 9, 47}, {AtapiParameterListLength, 56, 16, kMsb, length},
                {kC, 72, 8}};
    // This is the layout of Set Streaming, whose length is at bit 72 and not at 64. A code without
    // a case of its own would silently get it.
    default:
        return {Op(code), {kR, 8, 64}, {AtapiParameterListLength, 72, 16, kMsb, length}, {kC, 88, 8}};
    }
}

// The except value selects the descriptor size expected in the data: 16 bytes for 0 and 4 bytes
// for 1. These ten fields form the request part of each performance case.
std::vector<AtapiSpot> PerformanceBlock(ULONGLONG except)
{
    return {Op(0xAC), {AtapiExcept, 8, 2, false, except}, {AtapiWrite, 10, 1}, {AtapiTolerance, 11, 2},
            {kR, 13, 3}, {AtapiStartingLba, 16, 32, kMsb}, {kR, 48, 16}, {AtapiMaximumDescriptors, 64, 16, kMsb},
            {kR, 80, 8}, {kC, 88, 8}};
}

// Spots at offsets from the first byte of the data phase, moved behind a
// block of the given bytes.
std::vector<AtapiSpot> Then(std::vector<AtapiSpot> block, DWORD blockBytes, const std::vector<AtapiSpot>& data)
{
    // Works on a copy of each spot, so shared tables such as the disc information keep their own
    // offsets.
    for (AtapiSpot s : data) {
        // Example: a format descriptor at bit 32 of the list, behind the 6-byte block, lands at 32
        // + 48 = 80. A block size of 0 simply joins two lists that already share the same origin,
        // as with a performance header and its descriptors.
        s.offset += blockBytes * 8;
        block.push_back(s);
    }
    return block;
}

// The first 11 bits of the list. The next bit decides what follows the header, so FormatList adds
// it with the value of the case.
const std::vector<AtapiSpot> kFormatListHeader = {
    {AtapiFormatHeaderReserved, 0, 8}, {AtapiFormatHeaderVs, 8, 1}, {AtapiFormatHeaderImmed, 9, 1},
    {AtapiFormatHeaderTryOut, 10, 1}};

// Completes the 4-byte header. With ip 0 the format descriptor comes next, at bit 32. With ip 1 a
// 4-byte pattern header comes first, so the descriptor moves to bit 64, and further by the pattern
// itself: three pattern bytes put it at 64 + 24 = 88. The caller's tail has to match the ip it
// passes.
std::vector<AtapiSpot> FormatList(ULONGLONG ip, std::vector<AtapiSpot> tail)
{
    std::vector<AtapiSpot> list = kFormatListHeader;
    list.insert(list.end(), {{AtapiFormatHeaderIp, 11, 1, false, ip}, {AtapiFormatHeaderStpf, 12, 1},
                             {AtapiFormatHeaderDcrt, 13, 1}, {AtapiFormatHeaderDpry, 14, 1},
                             {AtapiFormatHeaderFov, 15, 1}, {AtapiFormatDescriptorLength, 16, 16, kMsb}});
    list.insert(list.end(), tail.begin(), tail.end());
    return list;
}

// Covers the first 33 bytes, up to bit 264. The count of OPC entries is left out because it varies
// by case. Session and track numbers have their low and high bytes in separate places and stay
// separate fields, and the reserved id is used three times.
const std::vector<AtapiSpot> kDiscInformation = {
    {AtapiDiscInfoLength, 0, 16, kMsb}, {AtapiDiscStatus, 16, 2}, {AtapiLastSessionState, 18, 2},
    {AtapiErasable, 20, 1}, {AtapiDiscReserved, 21, 3}, {AtapiFirstTrack, 24, 8}, {AtapiSessionsLsb, 32, 8},
    {AtapiFirstTrackLastSessionLsb, 40, 8}, {AtapiLastTrackLastSessionLsb, 48, 8}, {AtapiDiscReserved, 56, 5},
    {AtapiUru, 61, 1}, {AtapiDbcV, 62, 1}, {AtapiDidV, 63, 1}, {AtapiDiscType, 64, 8}, {AtapiSessionsMsb, 72, 8},
    {AtapiFirstTrackLastSessionMsb, 80, 8}, {AtapiLastTrackLastSessionMsb, 88, 8}, {AtapiDiscId, 96, 32, kMsb},
    {AtapiLeadInStart, 128, 32, kMsb}, {AtapiLeadOutStart, 160, 32, kMsb}, {AtapiDiscBarCode, 192, 64, kMsb},
    {AtapiDiscReserved, 256, 8}};

// The announced count and the entries in the tail are independent, so a case can announce entries
// that never came. The count is the 34th byte, so entries start at bit 272.
std::vector<AtapiSpot> DiscInformation(ULONGLONG entries, std::vector<AtapiSpot> tail)
{
    std::vector<AtapiSpot> info = kDiscInformation;
    info.push_back({AtapiOpcEntryCount, 264, 8, false, entries});
    info.insert(info.end(), tail.begin(), tail.end());
    return info;
}

// The length counts the bytes after its own four, so it includes the other four header bytes.
// Descriptors get length - 4: 36 leaves 32 bytes, two of 16, and 12 leaves 8, two of 4. Lengths of
// 4 or less leave none, and a value such as 2 must not wrap around in that subtraction.
std::vector<AtapiSpot> PerformanceHeader(ULONGLONG length)
{
    return {{AtapiPerformanceDataLength, 0, 32, kMsb, length}, {AtapiPerformanceExcept, 32, 1},
            {AtapiPerformanceWrite, 33, 1}, {AtapiPerformanceReserved, 34, 30}};
}

// Spots for complete descriptors, one behind the other. From bit 64 with 16 bytes each they start
// at 64 and 192.
std::vector<AtapiSpot> Descriptors(DWORD from, DWORD bytes, int count)
{
    std::vector<AtapiSpot> out;
    for (int k = 0; k < count; ++k)
        out.push_back({AtapiPerformanceDescriptor, from + static_cast<DWORD>(k) * bytes * 8, bytes * 8});
    return out;
}

// Most commands here come with a length of 0, where the packet ends with the block, and with a
// length that opens the data phase. Parameters sent to the device raise the request count and
// leave the response name empty; returned data forms a response. Variable parts take their size
// from the length inside the data: a feature data length of 2 gives 16 bits, a slot table length
// of 4 gives 32. With 20 bytes of performance descriptors, the first takes 16 bytes and the second
// keeps the 4 left over, 32 bits at bit 192.
INSTANTIATE_TEST_SUITE_P(
    Atapi, AtapiDataPhases,
    testing::Values(
        DataCase{"format unit, FmtData 0, data following",
                 FormatUnitBlock(0), "Format Unit", 7, ""},
        DataCase{"format unit, IP 0: the format descriptor at bit 32",
                 Then(FormatUnitBlock(1), 6, FormatList(0, {{AtapiFormatDescriptor, 32, 64}})), "Format Unit", 18,
                 ""},
        DataCase{"format unit, IP 1, no pattern: the format descriptor at bit 64",
                 Then(FormatUnitBlock(1), 6,
                      FormatList(1, {{AtapiPatternReserved, 32, 5}, {AtapiPatternSi, 37, 1},
                                     {AtapiPatternModifier, 38, 2}, {AtapiPatternType, 40, 8},
                                     {AtapiPatternLength, 48, 16, kMsb, 0}, {AtapiFormatDescriptor, 64, 64}})),
                 "Format Unit", 23, ""},
        DataCase{"format unit, IP 1, a pattern of three bytes",
                 Then(FormatUnitBlock(1), 6,
                      FormatList(1, {{AtapiPatternReserved, 32, 5}, {AtapiPatternSi, 37, 1},
                                     {AtapiPatternModifier, 38, 2}, {AtapiPatternType, 40, 8},
                                     {AtapiPatternLength, 48, 16, kMsb, 3}, {AtapiPattern, 64, 24, kMsb},
                                     {AtapiFormatDescriptor, 88, 64}})),
                 "Format Unit", 24, ""},
        DataCase{"read capacity",
                 Then({Op(0x25), {AtapiRelAdr, 8, 1}, {kR, 9, 7}, {AtapiBlockAddress, 16, 32, kMsb}, {kR, 48, 16},
                       {AtapiPmi, 64, 1}, {kR, 65, 7}, {kC, 72, 8}},
                      10, {{AtapiBlockAddress, 0, 32, kMsb}, {AtapiBlockLength, 32, 32, kMsb}}),
                 "Read Capacity", 8, "Capacity"},
        DataCase{"get configuration, allocation length 0, data following",
                 AllocationBlock(0x46, 0), "Get Configuration", 7, ""},
        DataCase{"get configuration with two feature bytes",
                 Then(AllocationBlock(0x46, 16), 10,
                      {{AtapiFeatureDataLength, 0, 32, kMsb, 2}, {AtapiFeatureReserved, 32, 16},
                       {AtapiCurrentProfile, 48, 16, kMsb}, {AtapiFeatureDescriptors, 64, 16}}),
                 "Get Configuration", 7, "Configuration"},
        DataCase{"get configuration, data length 0",
                 Then(AllocationBlock(0x46, 8), 10,
                      {{AtapiFeatureDataLength, 0, 32, kMsb, 0}, {AtapiFeatureReserved, 32, 16},
                       {AtapiCurrentProfile, 48, 16, kMsb}}),
                 "Get Configuration", 7, "Configuration"},
        DataCase{"get event status notification, allocation length 0",
                 AllocationBlock(0x4A, 0), "Get Event/Status Notification", 7, ""},
        DataCase{"get event status notification with four event bytes",
                 Then(AllocationBlock(0x4A, 8), 10,
                      {{AtapiEventDataLength, 0, 16, kMsb, 4}, {AtapiEventNotificationClass, 16, 3},
                       {AtapiEventReserved, 19, 4}, {AtapiEventNea, 23, 1}, {AtapiSupportedEventClasses, 24, 8},
                       {AtapiEventData, 32, 32}}),
                 "Get Event/Status Notification", 7, "Event_Status_Notification"},
        DataCase{"get event status notification, event data length 0",
                 Then(AllocationBlock(0x4A, 4), 10,
                      {{AtapiEventDataLength, 0, 16, kMsb, 0}, {AtapiEventNotificationClass, 16, 3},
                       {AtapiEventReserved, 19, 4}, {AtapiEventNea, 23, 1}, {AtapiSupportedEventClasses, 24, 8}}),
                 "Get Event/Status Notification", 7, "Event_Status_Notification"},
        DataCase{"read disc information, allocation length 0",
                 AllocationBlock(0x51, 0), "Read Disk Information", 4, ""},
        DataCase{"read disc information with two OPC entries",
                 Then(AllocationBlock(0x51, 50), 10,
                      DiscInformation(2, {{AtapiOpcEntry, 272, 64}, {AtapiOpcEntry, 336, 64}})),
                 "Read Disk Information", 4, "Disc_Information"},
        DataCase{"read disc information, three OPC entries and no bytes after the count",
                 Then(AllocationBlock(0x51, 34), 10,
                      DiscInformation(3, {{AtapiOpcEntry, 272, 0}, {AtapiOpcEntry, 272, 0},
                                          {AtapiOpcEntry, 272, 0}})),
                 "Read Disk Information", 4, "Disc_Information"},
        DataCase{"mechanism status, allocation length 0",
                 AllocationBlock(0xBD, 0), "Mechanism Status", 5, ""},
        DataCase{"mechanism status with a slot table of four bytes",
                 Then(AllocationBlock(0xBD, 12), 12,
                      {{AtapiSlotLow, 0, 5}, {AtapiChangerState, 5, 2}, {AtapiFault, 7, 1}, {AtapiSlotHigh, 8, 3},
                       {AtapiMechanismReserved, 11, 1}, {AtapiDoorOpen, 12, 1}, {AtapiMechanismState, 13, 3},
                       {AtapiCurrentLba, 16, 24, kMsb}, {AtapiSlotsAvailable, 40, 8},
                       {AtapiSlotTableLength, 48, 16, kMsb, 4}, {AtapiSlotTable, 64, 32}}),
                 "Mechanism Status", 5, "Mechanism_Status"},
        DataCase{"get performance, E 0 and L 36: two 16-byte descriptors",
                 Then(PerformanceBlock(0), 12,
                      Then(PerformanceHeader(36), 0, Descriptors(64, 16, 2))),
                 "Get Performance", 10, "Performance"},
        DataCase{"get performance, E 1 and L 12: two 4-byte descriptors",
                 Then(PerformanceBlock(1), 12, Then(PerformanceHeader(12), 0, Descriptors(64, 4, 2))),
                 "Get Performance", 10, "Performance"},
        DataCase{"get performance, L 4: no descriptor",
                 Then(PerformanceBlock(0), 12, PerformanceHeader(4)), "Get Performance", 10, "Performance"},
        DataCase{"get performance, L 2: no descriptor",
                 Then(PerformanceBlock(1), 12, PerformanceHeader(2)), "Get Performance", 10, "Performance"},
        DataCase{"get performance, L 36 with 20 bytes of descriptors: the second one partial",
                 Then(PerformanceBlock(0), 12,
                      Then(PerformanceHeader(36), 0,
                           {{AtapiPerformanceDescriptor, 64, 128}, {AtapiPerformanceDescriptor, 192, 32}})),
                 "Get Performance", 10, "Performance"},
        DataCase{"send cue sheet, size 0, data following",
                 ListLengthBlock(0x5D, 0), "Send CUE Sheet", 4, ""},
        DataCase{"send cue sheet of three bytes",
                 Then(ListLengthBlock(0x5D, 3), 10, {{AtapiCueSheetData, 0, 24}}), "Send CUE Sheet", 5, ""},
        DataCase{"send dvd structure, length 0", ListLengthBlock(0xBF, 0), "Send DVD Structure", 6, ""},
        DataCase{"send dvd structure of five bytes",
                 Then(ListLengthBlock(0xBF, 5), 12, {{AtapiCommandData, 0, 40}}), "Send DVD Structure", 7, ""},
        DataCase{"send event, length 0", ListLengthBlock(0xA2, 0), "Send Event", 6, ""},
        DataCase{"send event parameters",
                 Then(ListLengthBlock(0xA2, 8), 12,
                      {{AtapiEventParameterLength, 0, 16, kMsb}, {AtapiSendNotificationClass, 16, 3},
                       {AtapiSendHeaderReserved, 19, 13}, {AtapiOperationalEvent, 32, 4},
                       {AtapiListReserved, 36, 4}, {AtapiOperationalStatus, 40, 4}, {AtapiListReserved, 44, 3},
                       {AtapiPersistentPrevent, 47, 1}, {AtapiOperationalRequest, 48, 16, kMsb}}),
                 "Send Event", 15, ""},
        DataCase{"send key, length 0", ListLengthBlock(0xA3, 0), "Send Key", 6, ""},
        DataCase{"send key parameter list of twelve bytes, the first eight filled",
                 Then(ListLengthBlock(0xA3, 12), 12, {{AtapiKeyParameterList, 0, 96}}), "Send Key", 7, ""},
        DataCase{"send OPC information, length 0", ListLengthBlock(0x54, 0), "Send OPC Information", 5, ""},
        DataCase{"send OPC information parameters",
                 Then(ListLengthBlock(0x54, 8), 10, {{AtapiOpcSpeed, 0, 16, kMsb}, {AtapiOpcValue, 16, 48, kMsb}}),
                 "Send OPC Information", 7, ""},
        DataCase{"set streaming, length 0", ListLengthBlock(0xB6, 0), "Set Streaming", 4, ""},
        DataCase{"set streaming performance descriptor",
                 Then(ListLengthBlock(0xB6, 28), 12,
                      {{AtapiStreamingRa, 0, 1}, {AtapiStreamingExact, 1, 1}, {AtapiStreamingRdd, 2, 1},
                       {AtapiListReserved, 3, 29}, {AtapiStreamingStartLba, 32, 32, kMsb},
                       {AtapiStreamingEndLba, 64, 32, kMsb}, {AtapiStreamingReadSize, 96, 32, kMsb},
                       {AtapiStreamingReadTime, 128, 32, kMsb}, {AtapiStreamingWriteSize, 160, 32, kMsb},
                       {AtapiStreamingWriteTime, 192, 32, kMsb}}),
                 "Set Streaming", 14, ""}));

// A data phase whose announced length is larger than what came: the field
// holds what is left.
TEST(AtapiDataPhaseLengths, ALengthLargerThanTheDataTakesWhatIsLeft)
{
    // Get Configuration announcing 0xFFFFFFFF feature bytes, three sent.
    const ScsiBytes bytes = ScsiJoin({0x46, 0, 0, 0, 0, 0, 0, 0x10, 0, 0},
                                     {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x00, 0x10, 0xA1, 0xA2, 0xA3});
    const CATAPIPacket packet = Decode(bytes);
    // Seven fields of the block, three of the feature header and one for the descriptors.
    ASSERT_EQ(11, packet.GetNumberOfFields());
    // Bit 144 is the 10-byte block plus the 8-byte header. The huge length is cut to the three
    // bytes present, and being opaque data they read lowest byte first: A1 A2 A3 becomes 0xA3A2A1.
    EXPECT_EQ((Placed{AtapiFeatureDescriptors, 144, 24, 0xA3A2A1}), PlacedFields(packet, 11, 1).front());
    EXPECT_EQ(4, packet.GetNumberOfResponseFields());

    // Send CUE Sheet announcing 16 MiB, nothing sent: an empty field.
    const CATAPIPacket cue = Decode({0x5D, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
    ASSERT_EQ(5, cue.GetNumberOfFields());
    // The announced sheet still gets its field, with length 0, so a missing data phase differs
    // from one that was never announced. It counts as part of the request.
    EXPECT_EQ(AtapiCueSheetData, cue.GetFieldId(5));
    EXPECT_EQ(0, cue.GetFieldLength(5));
    EXPECT_EQ(5, cue.GetNumberOfRequestFields());
}

// The parts that repeat stop at the packet's field limit and lose nothing.
TEST(AtapiDataPhaseLengths, RepeatedPartsStopAtTheFieldLimit)
{
    // 255 OPC entries announced and sent: 4 + 24 fields before them, so the
    // packet fills up and its last field holds all that is left.
    ScsiBytes info = ScsiJoin({0x51, 0, 0, 0, 0, 0, 0, 0x08, 0x00, 0}, ScsiBytes(34, 0x11));
    // The last of the 34 bytes is the entry count.
    info.back() = 255;
    info.resize(info.size() + 255 * 8, 0x22);
    const CATAPIPacket full = Decode(info);
    // Far more entries are present than a packet has room for, so the repeated part has to give up
    // its last place to the field holding the remainder.
    EXPECT_EQ(CAdvAnlzPacket::MaxFields, full.GetNumberOfFields());
    // Nothing is dropped: 10 + 34 + 255 * 8 bytes make 2084, and the packet must cover all 16672
    // bits.
    EXPECT_EQ(static_cast<DWORD>(info.size() * 8), static_cast<DWORD>(full.GetPacketLength()));
    EXPECT_EQ(CProtocolSpec::UnexpectedFieldId, full.GetFieldId(CAdvAnlzPacket::MaxFields));

    // 255 entries announced, none sent: empty entries up to the limit.
    ScsiBytes announced = ScsiJoin({0x51, 0, 0, 0, 0, 0, 0, 0x08, 0x00, 0}, ScsiBytes(34, 0));
    announced.back() = 255;
    const CATAPIPacket empty = Decode(announced);
    EXPECT_EQ(CAdvAnlzPacket::MaxFields, empty.GetNumberOfFields());
    // No bytes remain here, so no field for a remainder is needed and the last place is an
    // ordinary, empty entry.
    EXPECT_EQ(AtapiOpcEntry, empty.GetFieldId(CAdvAnlzPacket::MaxFields));

    // Performance data announcing 4 GiB of 4-byte descriptors, 2000 bytes
    // of them sent.
    ScsiBytes performance = ScsiJoin({0xAC, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    // 2000 bytes would make 500 descriptors of 4 bytes, and the announced length would allow
    // vastly more. Both the data and the field limit have to bound the loop.
    performance.resize(performance.size() + 2000, 0x5A);
    const CATAPIPacket descriptors = Decode(performance);
    EXPECT_EQ(CAdvAnlzPacket::MaxFields, descriptors.GetNumberOfFields());
    EXPECT_EQ(static_cast<DWORD>(performance.size() * 8), static_cast<DWORD>(descriptors.GetPacketLength()));
    // The ten fields subtracted are those of the Get Performance block; the rest of the packet
    // belongs to the response.
    EXPECT_EQ(CAdvAnlzPacket::MaxFields - 10, descriptors.GetNumberOfResponseFields());
}

// Captured bytes are a stranger's: behind each of these codes, random data
// of any length, and data whose lengths and counts are small enough to be
// met, keep the rules of every packet.
TEST(AtapiDataPhaseInputs, RandomDataBehindEachCodeKeepsTheRules)
{
    // A fixed seed makes each run produce the same inputs, so the round number in a failure
    // message is enough to reproduce it.
    std::mt19937 random(106);
    // Collected from the readers themselves, so a newly supported command is included without a
    // change here.
    std::vector<BYTE> codes;
    for (int code = 0; code <= 0xFF; ++code)
        if (atapi::HasRecordingCommand(static_cast<BYTE>(code)))
            codes.push_back(static_cast<BYTE>(code));
    ScsiBytes bytes;
    for (int round = 0; round < 6000; ++round) {
        // At least one byte, because the operation code is written to bytes[0] below. Sizes go up
        // to 700.
        bytes.resize(1 + random() % 700);
        for (BYTE& b : bytes)
            b = static_cast<BYTE>(random());
        // Every other round, small numbers: lengths that fit the data.
        if (round % 2)
            for (size_t k = 1; k < bytes.size(); k += 1 + random() % 3)
                bytes[k] = static_cast<BYTE>(random() % 40);
        // Set after the random fill, which would otherwise overwrite the operation code.
        bytes[0] = codes[round % codes.size()];
        // Stops at the first fault, since one mistake would probably repeat over many rounds.
        ASSERT_EQ("", AtapiInputFault(bytes.data(), bytes.size())) << "round " << round;
    }
}

// The fuzz seeds of these commands: each decodes within the rules, whole
// and cut, and its data phase is read.
TEST(AtapiDataPhaseInputs, TheFuzzSeedsKeepTheRulesAndReachTheirData)
{
    const int inputs = testsupport::ForEachKeptInput(
        "atapi-seeds", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_EQ("", AtapiInputFault(bytes.data(), bytes.size())) << path.filename().string();
            // Guards the reads of bytes[0] below. Inside the lambda a failed ASSERT leaves only
            // this call, not the whole test.
            ASSERT_FALSE(bytes.empty());
            const CATAPIPacket packet = Decode(ScsiBytes(bytes.begin(), bytes.end()));
            const DWORD block = CATAPISpec::GetCommandLength(bytes[0]) * 8u;
            const BYTE last = static_cast<BYTE>(packet.GetNumberOfFields());
            // The control byte starts 8 bits before the end of the block. A last field that starts
            // later must come from the data phase, so a seed that decodes as a bare command fails
            // here.
            EXPECT_GT(packet.GetFieldExtraAttr(last)->m_dwStartBit, block - 8) << path.filename().string();
        });
    // Without a minimum, a missing or empty seed folder would let the test pass with nothing
    // checked.
    EXPECT_GE(inputs, 7);
}

// --- outside layouts: the kernel's disc information and feature header ------------------

TEST(AtapiKernelLayouts, DiscInformationAgreesWithTheKernelsRecord)
{
    // The kernel's structure is filled through its member names, so the offsets come from a source
    // independent of the tables above.
    disc_information info;
    std::memset(&info, 0, sizeof info);
    // Numbers of several bytes are stored in network order, as they are on the wire, and converted
    // back with ntohs and ntohl for the comparison.
    info.disc_information_length = htons(0x0120);
    info.disc_status = 2;
    info.border_status = 1;
    info.erasable = 1;
    // The track and session bytes are all different, from 0x11 to 0x17, so two swapped fields
    // cannot go unnoticed.
    info.n_first_track = 0x11;
    info.n_sessions_lsb = 0x12;
    info.first_track_lsb = 0x13;
    info.last_track_lsb = 0x14;
    info.uru = 1;
    // A 0 between two set flags would reveal a decoder that is off by one bit.
    info.dbc_v = 0;
    info.did_v = 1;
    info.disc_type = 0x20;
    info.n_sessions_msb = 0x15;
    info.first_track_msb = 0x16;
    info.last_track_msb = 0x17;
    info.disc_id = htonl(0xCAFEF00D);
    info.lead_in = htonl(0x00013A20);
    info.lead_out = htonl(0x00473B12);
    const BYTE barCode[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::memcpy(info.disc_bar_code, barCode, 8);
    info.n_opc = 1;
    // The record's bytes up to its last member (the compiler pads it to 36).
    const size_t size = offsetof(disc_information, n_opc) + 1;
    // 34 bytes are 272 bits, where the table above puts the first OPC entry.
    ASSERT_EQ(34u, size);

    // The allocation length 0x2A is 42: the 34 bytes of the record and one OPC entry of 8.
    ScsiBytes bytes = {0x51, 0, 0, 0, 0, 0, 0, 0x00, 0x2A, 0};
    const auto* raw = reinterpret_cast<const BYTE*>(&info);
    bytes.insert(bytes.end(), raw, raw + size);
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    const CATAPIPacket packet = Decode(bytes);

    struct Pair
    {
        WORD id;
        ULONGLONG kernel;
    };
    const Pair pairs[] = {
        {AtapiDiscInfoLength, ntohs(info.disc_information_length)},
        {AtapiDiscStatus, info.disc_status},
        {AtapiLastSessionState, info.border_status},
        {AtapiErasable, info.erasable},
        {AtapiFirstTrack, info.n_first_track},
        {AtapiSessionsLsb, info.n_sessions_lsb},
        {AtapiFirstTrackLastSessionLsb, info.first_track_lsb},
        {AtapiLastTrackLastSessionLsb, info.last_track_lsb},
        {AtapiUru, info.uru},
        {AtapiDbcV, info.dbc_v},
        {AtapiDidV, info.did_v},
        {AtapiDiscType, info.disc_type},
        {AtapiSessionsMsb, info.n_sessions_msb},
        {AtapiFirstTrackLastSessionMsb, info.first_track_msb},
        {AtapiLastTrackLastSessionMsb, info.last_track_msb},
        {AtapiDiscId, ntohl(info.disc_id)},
        {AtapiLeadInStart, ntohl(info.lead_in)},
        {AtapiLeadOutStart, ntohl(info.lead_out)},
        {AtapiDiscBarCode, 0x0123456789ABCDEFull},
        {AtapiOpcEntryCount, info.n_opc},
        {AtapiOpcEntry, 0x0807060504030201ull},
    };
    for (const Pair& p : pairs) {
        // The id must occur exactly once, or the value looked up by id would be ambiguous. The
        // reserved fields repeat and are therefore not among the pairs.
        EXPECT_EQ(1, ScsiCount(packet, p.id)) << p.id;
        EXPECT_EQ(p.kernel, ScsiValue(packet, p.id)) << p.id;
    }
    // Block, record and entry are 10 + 34 + 8 = 52 bytes, and the fields must cover them without a
    // rest.
    EXPECT_EQ(static_cast<DWORD>(bytes.size() * 8), static_cast<DWORD>(packet.GetPacketLength()));
}

TEST(AtapiKernelLayouts, ConfigurationHeaderAgreesWithTheKernelsFeatureHeader)
{
    feature_header header;
    header.data_len = htonl(12);
    // Two different reserved bytes show the byte order: 5A then A5 must read as 0xA55A, lowest
    // byte first, unlike the numbers around them.
    header.reserved1 = 0x5A;
    header.reserved2 = 0xA5;
    header.curr_profile = htons(0x0012);
    // The structure is copied as raw bytes below, so it must have no padding.
    ASSERT_EQ(8u, sizeof header);
    // The allocation length 0x14 is 20: the 8-byte header plus the 12 bytes of features.
    ScsiBytes bytes = {0x46, 0x02, 0, 0, 0, 0, 0, 0x00, 0x14, 0};
    const auto* raw = reinterpret_cast<const BYTE*>(&header);
    bytes.insert(bytes.end(), raw, raw + sizeof header);
    const ScsiBytes features = {0x00, 0x00, 0x03, 0x04, 0x00, 0x08, 0x01, 0x00, 0xAA, 0xBB, 0xCC, 0xDD};
    bytes.insert(bytes.end(), features.begin(), features.end());
    const CATAPIPacket packet = Decode(bytes);
    EXPECT_EQ(ULONGLONG{ntohl(header.data_len)}, ScsiValue(packet, AtapiFeatureDataLength));
    EXPECT_EQ(ULONGLONG{0xA55A}, ScsiValue(packet, AtapiFeatureReserved));
    EXPECT_EQ(ULONGLONG{ntohs(header.curr_profile)}, ScsiValue(packet, AtapiCurrentProfile));
    // The feature descriptors are not taken apart: the 12 bytes form a single field of 96 bits at
    // the end of the packet.
    ASSERT_EQ(1, ScsiCount(packet, AtapiFeatureDescriptors));
    const BYTE last = static_cast<BYTE>(packet.GetNumberOfFields());
    EXPECT_EQ(AtapiFeatureDescriptors, packet.GetFieldId(last));
    EXPECT_EQ(96, packet.GetFieldLength(last));
    EXPECT_EQ(4, packet.GetNumberOfResponseFields());
}

// The names of these readers' fields, byte for byte.
TEST(AtapiRecordingNames, StayAsUsersHaveSeenThem)
{
    struct Name
    {
        WORD id;
        const char* name;
    };
    // Spelling, case and blanks are part of what is fixed, including "Persistant" and the blank at
    // the end of "Format List Header_Reserved ". Tidying a name in the spec fails this test.
    const Name names[] = {
        {AtapiPersistentPrevent, "Persistant prevent"},
        {AtapiFormatHeaderReserved, "Format List Header_Reserved "},
        {AtapiFormatHeaderVs, "Format List Header-VS"},
        {AtapiPatternLength, "Initialize Pattern Descriptor-Initialization Pattern Length"},
        {AtapiListReserved, "reserved"},
        {AtapiSlotTableLength, "Mechanism status header_Length of slot table(s)"},
        {AtapiCueSheetData, "Cue Sheet Data"},
        {AtapiOpcSpeed, "OPC Speed in Kbytes per Second"},
        {AtapiSessionsLsb, "Number of Sessions (LSB)"},
    };
    CATAPISpec* spec = CATAPISpec::GetInstance();
    for (const Name& n : names)
        EXPECT_EQ(n.name, AtapiRecordingText(spec->GetLayerFieldName(n.id))) << n.id;
}

} // namespace
