// The RBC decoder: the seven commands it reads, unknown codes, the
// commands it hands to the SCSI decoder, and its tables.
#include "ScsiTestSupport.h"
#include "WrapperPacketChecks.h"

#include "decoders/massstorage/RbcProtocolSpec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// Checks the RBC decoder against expected fields and against the SCSI decoder it hands commands
// to. RbcDecode builds each packet and has RbcPacketFault compare it with its input; it reports
// with EXPECT because it must return a value. The table cases list both sides of a packet, and the
// comparison tests flatten packets to text with Shown so that two decoders can be compared line by
// line. The last tests query the spec's tables for lengths, names and field attributes. Both specs
// are shared instances that keep field copies between decodes, so the test that counts those
// copies depends on the order of its calls.
CRBCProtocolPacket RbcDecode(const ScsiBytes& bytes)
{
    CByteArray array;
    ScsiToArray(bytes, array);
    CRBCProtocolPacket packet(array);
    const std::string fault = RbcPacketFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// The parentheses matter: with braces the two arguments would be taken as a list of byte values.
ScsiBytes Zeros(size_t n)
{
    return ScsiBytes(n, 0);
}

struct RbcCase
{
    const char* what;
    ScsiBytes bytes;
    const char* requestName;
    const char* responseName;
    // Follows the command and not the data: "read 10 alone" expects 1 with an empty response list.
    int hasResponse;
    std::vector<FieldSeen> request;
    // Kept apart from the request fields, so a field that lands on the wrong side fails the case
    // even if its id and value are right.
    std::vector<FieldSeen> response;
};

// Prints the label for a failed case; without it GoogleTest would dump the object's bytes.
void PrintTo(const RbcCase& c, std::ostream* os)
{
    *os << c.what;
}

class RbcCases : public testing::TestWithParam<RbcCase>
{
};

TEST_P(RbcCases, DecodesItsFields)
{
    const RbcCase& c = GetParam();
    const CRBCProtocolPacket packet = RbcDecode(c.bytes);
    EXPECT_EQ(std::string(c.requestName), packet.GetRequestName().c_str());
    EXPECT_EQ(std::string(c.responseName), packet.GetResponseName().c_str());
    EXPECT_EQ(c.hasResponse, packet.GetHasResponse());
    EXPECT_EQ(c.request, ScsiFields(packet, RequestSide));
    EXPECT_EQ(c.response, ScsiFields(packet, ResponseSide));
}

// Building blocks for the expected lists below. Changing one of them changes each case that uses
// it.
const FieldSeen kOpCode28{RbcOperationCode, 8, 0x28};
const FieldSeen kReserved{RbcReserved8, 8, 0};
const FieldSeen kControl{RbcControl, 8, 0};
// Ten one-byte fields, the code, eight reserved bytes and the control byte, matching the ten bytes
// of kReadCapacity.
const std::vector<FieldSeen> kReadCapacityCdb = {{RbcOperationCode, 8, 0x25}, kReserved, kReserved, kReserved,
                                                 kReserved, kReserved,        kReserved, kReserved, kReserved,
                                                 kControl};
const ScsiBytes kReadCapacity = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Two 32-bit numbers with the most significant byte first: 00 00 FF FF is 65535 and 00 00 02 00 is
// 512.
const ScsiBytes kCapacityData = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00};

// Addresses and lengths in a command have their highest byte first, so 00 00 10 00 is 4096, while
// data is read lowest byte first, so DE AD is 0xADDE. 8192 data bytes are 65536 bits, one more
// than the 65535 of a field; the last byte is 80h, so the bit left over is 1. Byte 13h of
// START_STOP_UNIT is 0001 0011, which gives start 1, loej 1, reserved 0 and power condition 1.
// Surplus bytes go to the request side if the command has no response, as with FORMAT_UNIT.
INSTANTIATE_TEST_SUITE_P(
    Rbc, RbcCases,
    testing::Values(
        RbcCase{"empty", {}, "", "", 0, {}, {}},
        RbcCase{"read 10 with 4096 bytes",
                ScsiJoin({0x28, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x00}, Zeros(4096)),
                "READ (10)",
                "READ (10)",
                1,
                {kOpCode28, kReserved, {RbcLogicalBlockAddress, 32, 4096}, kReserved, {RbcTransferLength, 16, 8},
                 kControl},
                {{RbcCommandDataBlock, 32768, 0}}},
        // 8192 data bytes are one bit more than a field holds: the bit is
        // shown, not dropped.
        RbcCase{"read 10 with 8192 bytes",
                ScsiJoin({0x28, 0, 0, 0, 0, 0, 0, 0, 0x10, 0}, ScsiJoin(Zeros(8191), {0x80})),
                "READ (10)",
                "READ (10)",
                1,
                {kOpCode28, kReserved, {RbcLogicalBlockAddress, 32, 0}, kReserved, {RbcTransferLength, 16, 16},
                 kControl},
                {{RbcCommandDataBlock, 65535, 0}, {RbcUnexpectedData, 1, 1}}},
        RbcCase{"read 10 alone", {0x28}, "READ (10)", "READ (10)", 1, {kOpCode28}, {}},
        RbcCase{"read 10 cut in its address",
                {0x28, 0x00, 0x12, 0x34, 0x56},
                "READ (10)",
                "READ (10)",
                1,
                {kOpCode28, kReserved, {RbcLogicalBlockAddress, 24, 0x123456}},
                {}},
        RbcCase{"read capacity with 8 bytes",
                ScsiJoin(kReadCapacity, kCapacityData),
                "READ_CAPACITY",
                "READ_CAPACITY Data",
                1,
                kReadCapacityCdb,
                {{RbcReturnedLogicalBlockAddress, 32, 65535}, {RbcBlockLength, 32, 512}}},
        // Surplus bytes after the response stay on the response side.
        RbcCase{"read capacity with 12 bytes",
                ScsiJoin(ScsiJoin(kReadCapacity, kCapacityData), {1, 2, 3, 4}),
                "READ_CAPACITY",
                "READ_CAPACITY Data",
                1,
                kReadCapacityCdb,
                {{RbcReturnedLogicalBlockAddress, 32, 65535}, {RbcBlockLength, 32, 512}, {RbcUnexpectedData, 32, 0x04030201}}},
        RbcCase{"start stop unit",
                {0x1B, 0x01, 0x00, 0x00, 0x13, 0x00},
                "START_STOP_UNIT",
                "",
                0,
                {{RbcOperationCode, 8, 0x1B},
                 {RbcImmed, 1, 1},
                 {RbcReserved7, 7, 0},
                 kReserved,
                 kReserved,
                 {RbcStart, 1, 1},
                 {RbcLoej, 1, 1},
                 {RbcReserved2, 2, 0},
                 {RbcPowerConditions, 4, 1},
                 kControl},
                {}},
        RbcCase{"format unit with two more bytes",
                {0x04, 0, 0, 0, 0, 0, 0xAB, 0xCD},
                "FORMAT_UNIT",
                "",
                0,
                {{RbcOperationCode, 8, 0x04}, kReserved, kReserved, kReserved, kReserved, kControl,
                 {RbcUnexpectedData, 16, 0xCDAB}},
                {}},
        RbcCase{"synchronize cache",
                {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0x07},
                "SYNCHRONIZE_CACHE",
                "",
                0,
                {{RbcOperationCode, 8, 0x35}, kReserved, kReserved, kReserved, kReserved, kReserved, kReserved,
                 kReserved, kReserved, {RbcControl, 8, 7}},
                {}},
        RbcCase{"write 10 with FUA",
                {0x2A, 0x08, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0xDE, 0xAD},
                "WRITE (10)",
                "WRITE (10)",
                1,
                {{RbcOperationCode, 8, 0x2A},
                 {RbcReserved3, 3, 0},
                 {RbcFua, 1, 1},
                 {RbcReserved4, 4, 0},
                 {RbcLogicalBlockAddress, 32, 0x102},
                 kReserved,
                 {RbcTransferLength, 16, 1},
                 kControl},
                {{RbcCommandDataBlock, 16, 0xADDE}}},
        RbcCase{"verify 10",
                {0x2F, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x01, 0x00, 0x00},
                "VERIFY(10)",
                "VERIFY(10)",
                1,
                {{RbcOperationCode, 8, 0x2F}, kReserved, {RbcLogicalBlockAddress, 32, 0xAABBCCDD}, kReserved,
                 {RbcVerificationLength, 16, 256}, kControl},
                {}},
        RbcCase{"unknown code",
                {0xA8, 1, 2, 3},
                "UnKnnown",
                "",
                0,
                {{RbcOperationCode, 8, 0xA8}, {RbcUnexpectedData, 24, 0x030201}},
                {}}),
    [](const testing::TestParamInfo<RbcCase>& info) {
        // The label becomes the test's name, where blanks and punctuation are not allowed: "read
        // 10 alone" gives "read_10_alone". Two labels that differ only in such characters would
        // clash.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The program takes the response side from its first field: after a
// surplus behind the response that is still the returned address.
TEST(Rbc, TheResponseSideStartsWithTheFirstResponseField)
{
    const CRBCProtocolPacket packet = RbcDecode(ScsiJoin(ScsiJoin(kReadCapacity, kCapacityData), {1, 2, 3, 4}));
    // Numbers restart at 1 on each side. This is the eleventh field of the whole packet, after the
    // ten of the command.
    EXPECT_EQ("RETURNED_LOGICAL_BLOCK_ADDRESS", std::string(packet.GetFieldName(1, ResponseSide).c_str()));
    EXPECT_EQ("CONTROL", std::string(packet.GetFieldName(10, RequestSide).c_str()));
}

// What a packet shows, field by field: id, place, value and texts.
std::vector<std::string> Shown(const CReqRespProtocolPacket& packet)
{
    // The first entry holds the names, counts and response flag, so field n of the packet stands
    // at index n of the result.
    std::vector<std::string> out = {std::string(packet.GetRequestName().c_str()) + "|" +
                                    packet.GetResponseName().c_str() + "|" +
                                    std::to_string(packet.GetNumberOfRequestFields()) + "/" +
                                    std::to_string(packet.GetNumberOfResponseFields()) + "/" +
                                    std::to_string(packet.GetHasResponse())};
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
        CAdvAnlzData value;
        // No side is given, so n runs through request and response fields alike.
        packet.GetFieldData(n, value);
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(n);
        // An entry reads id@start+length=value name/abbreviation, for instance 22021@16+8=7
        // Reserved/Reserved. Start and length are in bits. The tests below compare these strings
        // literally, so a change of format has to be made there too.
        out.push_back(std::to_string(attr->m_wFieldId) + "@" + std::to_string(attr->m_dwStartBit) + "+" +
                      std::to_string(attr->m_dwLength) + "=" + std::to_string(value.Cast64Bits()) + " " +
                      attr->m_strName.c_str() + "/" + attr->m_strAbbr.c_str());
    }
    return out;
}

TEST(Rbc, HandsThePrimaryCommandsToTheScsiDecoder)
{
    // INQUIRY data of 36 bytes. Byte 4 counts the bytes that follow it, so it is 36 - 5 = 31.
    ScsiBytes inquiry(36, ' ');
    inquiry[0] = 0x0E;
    inquiry[4] = 31;
    // The data lengths agree with the commands in front of them: INQUIRY asks for 36 bytes and
    // gets 36, REQUEST SENSE asks for 18 and gets 18, with 10 in its byte 7 for the bytes after
    // the first eight.
    const ScsiBytes commands[] = {
        ScsiJoin({0x12, 0, 0, 0, 36, 0}, inquiry),
        {0x00, 0, 0, 0, 0, 0},
        ScsiJoin({0x03, 0, 0, 0, 18, 0}, {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0, 0, 0, 0, 0}),
        {0x1A, 0x08, 0x3F, 0, 0xC0, 0},
        {0x1E, 0, 0, 0, 1, 0},
        {0x5E, 0x00, 0, 0, 0, 0, 0, 0x00, 0x20, 0},
    };
    for (const ScsiBytes& bytes : commands) {
        // The cast makes the trace show the code as a number; a BYTE would be printed as a
        // character.
        SCOPED_TRACE(int(bytes[0]));
        EXPECT_EQ(Shown(ScsiDecode(bytes)), Shown(RbcDecode(bytes)));
    }
}

// WRITE BUFFER differs from the SCSI decode only in its "Buffer Id", shown
// as "Reserved" with its id and value; the SCSI decoder's own keeps its
// name, and its kept copies are not the RBC decoder's.
TEST(Rbc, WriteBufferShowsItsBufferIdAsReserved)
{
    const ScsiBytes writeBuffer = {0x3B, 0x02, 0x07, 0x00, 0x01, 0x20, 0x00, 0x00, 0x10, 0x00, 1, 2, 3};
    // Taken before any decode in this test. ScsiDecode may add copies to the SCSI spec, so the
    // count has to be compared again before the first call of it below.
    const INT_PTR scsiKept = CSCSIProtocolSpec::GetInstance()->GetNumberOfFieldReferences();
    const std::vector<std::string> rbc = Shown(RbcDecode(writeBuffer));
    // A decode of new layouts on the RBC spec (a cut command) adds to the
    // RBC spec's copies only.
    RbcDecode(ScsiBytes(writeBuffer.begin(), writeBuffer.begin() + 7));
    // Still equal after two RBC decodes, one of them cut to seven bytes, so neither has put a copy
    // into the SCSI spec.
    EXPECT_EQ(scsiKept, CSCSIProtocolSpec::GetInstance()->GetNumberOfFieldReferences());
    const std::vector<std::string> scsi = Shown(ScsiDecode(writeBuffer));
    // Fatal, because the loop indexes both lists by the size of the first.
    ASSERT_EQ(scsi.size(), rbc.size());
    for (size_t i = 0; i < scsi.size(); ++i) {
        if (i == 4) {  // field 4, after the names
            // The search text ends at the slash, which leaves the SCSI abbreviation open. On the
            // RBC side both the name and the abbreviation must read "Reserved".
            EXPECT_NE(std::string::npos, scsi[i].find("22021@16+8=7 Buffer Id/")) << scsi[i];
            EXPECT_EQ("22021@16+8=7 Reserved/Reserved", rbc[i]);
        } else {
            EXPECT_EQ(scsi[i], rbc[i]);
        }
    }
    // Decoded again, and after the SCSI decode: the same.
    EXPECT_EQ(rbc, Shown(RbcDecode(writeBuffer)));
    const CRBCProtocolPacket again = RbcDecode(writeBuffer);
    EXPECT_EQ("Reserved", std::string(again.GetFieldDesc(4).c_str()));
    // The RBC decodes in between must not have renamed the field for the SCSI decoder, which would
    // happen if the two shared one attribute.
    EXPECT_EQ(scsi, Shown(ScsiDecode(writeBuffer)));
}

TEST(Rbc, CommandLengths)
{
    // An empty packet is enough, since the length depends on the code alone.
    const CRBCProtocolPacket packet;
    // The counter is an int because a BYTE would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        int expected = 0;
        switch (code) {
        case 0x00: case 0x03: case 0x04: case 0x12: case 0x15: case 0x16: case 0x17: case 0x1A: case 0x1B:
        case 0x1E:
            expected = 6;
            break;
        case 0x25: case 0x28: case 0x2A: case 0x2F: case 0x35: case 0x3B: case 0x5E: case 0x5F:
            expected = 10;
            break;
        // Codes outside the two lists have length 0. The bulk-only wrapper test reads that 0 as
        // "not known" and then takes the length from the wrapper.
        default:
            break;
        }
        EXPECT_EQ(expected, packet.GetCommandLength(static_cast<BYTE>(code))) << code;
    }
}

TEST(Rbc, NamesOperationCodesPowerConditionsAndFormats)
{
    const CRBCProtocolSpec* spec = CRBCProtocolSpec::GetInstance();
    // The width has to match the field: operation codes are 8 bits wide, power conditions 4.
    const auto abbr = [&](WORD id, ULONGLONG value, unsigned char width) {
        return std::string(spec->GetFieldOptionAbbr(id, CAdvAnlzData(value, width)).c_str());
    };
    EXPECT_EQ("READ (10)", abbr(RbcOperationCode, 0x28, 8));
    EXPECT_EQ("VERIFY (10)", abbr(RbcOperationCode, 0x2F, 8));
    EXPECT_EQ("WRITE_BUFFER command", abbr(RbcOperationCode, 0x3B, 8));
    EXPECT_EQ("REQUEST_SENSE", abbr(RbcOperationCode, 0x03, 8));
    EXPECT_EQ("Unknown", abbr(RbcOperationCode, 0xA8, 8));
    // These three codes, 2Bh, 2Eh and 5Dh, give an empty text, unlike A8h, which gives "Unknown".
    for (ULONGLONG none : {43, 46, 93})
        EXPECT_EQ("", abbr(RbcOperationCode, none, 8)) << none;
    EXPECT_EQ("Place device in Active condition", abbr(RbcPowerConditions, 1, 4));
    EXPECT_EQ("Reserved", abbr(RbcPowerConditions, 15, 4));

    CByteArray formats;
    const CSCSIProtocolSpec* scsi = CSCSIProtocolSpec::GetInstance();
    CByteArray scsiFormats;
    // The RBC list is the SCSI list's count plus 18, the same number as the codes with a length in
    // CommandLengths. The check is fatal because the next line indexes the last element, which an
    // empty list does not have.
    ASSERT_EQ(scsi->GetAvailableFormats(scsiFormats) + 18, spec->GetAvailableFormats(formats));
    EXPECT_EQ(0x3B, formats[formats.GetSize() - 1]);
    // Format names and operation code abbreviations are separate texts: code 28h is "READ" here
    // and "READ (10)" above.
    EXPECT_EQ("READ", std::string(spec->GetFormatName(0x28).c_str()));
    EXPECT_EQ("VERIFY", std::string(spec->GetFormatName(0x2F).c_str()));
    EXPECT_EQ("INQUIRY", std::string(spec->GetFormatName(0x12).c_str()));
    // A code of the SCSI set only keeps its SCSI name.
    EXPECT_EQ(scsi->GetFormatName(0xA0), spec->GetFormatName(0xA0));
}

TEST(Rbc, AnswersForItsOwnFieldsOnly)
{
    const CRBCProtocolSpec* spec = CRBCProtocolSpec::GetInstance();
    ASSERT_EQ(19, spec->GetNumberOfLayerFields());
    EXPECT_EQ(RbcOperationCode, spec->GetLayerFieldId(0));
    EXPECT_EQ(RbcUnexpectedData, spec->GetLayerFieldId(18));
    // The lookup takes a field id, not an index like GetLayerFieldId above.
    EXPECT_EQ("RETURNED_LOGICAL_BLOCK_ADDRESS", std::string(spec->GetLayerFieldName(28010).c_str()));
    // The RBC spec has no default attribute for a SCSI field id, even though it passes whole
    // commands to the SCSI decoder.
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(ScsiOperationCode));
    ASSERT_NE(nullptr, spec->GetDefaultFieldAttr(CProtocolSpec::UnexpectedFieldId));
    // The limit in bits that makes the 8192-byte read in the table spill one bit into
    // RbcUnexpectedData.
    EXPECT_EQ(65535u, spec->GetDefaultFieldAttr(RbcCommandDataBlock)->m_dwLength);
    // The two specs must be different objects, as the separate copy counts in the WRITE BUFFER
    // test require.
    EXPECT_NE(static_cast<const CProtocolSpec*>(spec), CSCSIProtocolSpec::GetInstance());
}

} // namespace
