// The bulk-only wrapper decoder: command and status wrappers, cut short,
// with other signatures, and read as the program reads them.
#include "ScsiTestSupport.h"
#include "WrapperPacketChecks.h"

#include "decoders/massstorage/BulkOnlyWrapperSpec.h"
#include "decoders/massstorage/RbcProtocolSpec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// Checks the bulk-only wrapper decoder from raw bytes to field list. Cbw, Head and ScsiJoin build
// the input, and Decode turns it into a packet that WrapperPacketFault has also examined. The
// table cases then compare names and fields, while the later tests look fields up by id, decode
// twice into one packet and query the spec's name tables. The spec comes from GetInstance, so
// these tests share one object, but they only ask it questions. Numbers in a wrapper have their
// least significant byte first, which is why expected values look reversed beside the bytes.
const ScsiBytes kCbwHead = {0x55, 0x53, 0x42, 0x43};
const ScsiBytes kCswHead = {0x55, 0x53, 0x42, 0x53};

// A CBW: tag 0x12345678, transfer length 512, flags and byte 14 as given,
// LUN 0, the command block 28h 01 .. 0Fh.
ScsiBytes Cbw(BYTE flags = 0x80, BYTE cbLength = 10)
{
    // These 15 bytes come before the command block. The transfer length 00 02 00 00 reads as 512
    // because its lowest byte comes first.
    ScsiBytes cbw = ScsiJoin(kCbwHead, {0x78, 0x56, 0x34, 0x12, 0x00, 0x02, 0x00, 0x00, flags, 0x00, cbLength});
    // After the first byte each block byte equals its own position, so a block read from the wrong
    // offset gives a wrong value. The first eight bytes read as 0x0706050403020128.
    for (BYTE i = 0; i < 16; ++i)
        cbw.push_back(i == 0 ? 0x28 : i);
    return cbw;
}

ScsiBytes Head(ScsiBytes bytes, size_t size)
{
    // Cutting is the use here, but resize would also pad with zeros if size were larger than the
    // input.
    bytes.resize(size);
    return bytes;
}

// Gives the packet for the bytes after comparing it with the same data through WrapperPacketFault,
// so every test that decodes here gets that check too. It uses EXPECT rather than ASSERT because a
// fatal assertion can only stand in a function returning void.
CMassStorageBulkOnlyWrapperPacket Decode(const ScsiBytes& bytes)
{
    CByteArray array;
    ScsiToArray(bytes, array);
    CMassStorageBulkOnlyWrapperPacket packet(array);
    const std::string fault = WrapperPacketFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

struct WrapperCase
{
    const char* what;
    ScsiBytes bytes;
    const char* requestName;
    // The expected fields in decoding order, each as id, width in bits and value. A field cut
    // short by the end of the data keeps its id and has a smaller width, as the 8-bit tag in "five
    // bytes" shows.
    std::vector<FieldSeen> fields;
};

// GoogleTest finds this overload through the namespace of WrapperCase and prints the label for a
// failed case instead of the object's raw bytes.
void PrintTo(const WrapperCase& c, std::ostream* os)
{
    *os << c.what;
}

class WrapperCases : public testing::TestWithParam<WrapperCase>
{
};

// Both wrappers are expected wholly on the request side, a status wrapper included, so the
// response count and flag must be 0 in each case.
TEST_P(WrapperCases, DecodesItsFields)
{
    const WrapperCase& c = GetParam();
    const CMassStorageBulkOnlyWrapperPacket packet = Decode(c.bytes);
    EXPECT_EQ(std::string(c.requestName), packet.GetRequestName().c_str());
    EXPECT_EQ(c.fields, ScsiFields(packet, RequestSide));
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    EXPECT_EQ(0, packet.GetHasResponse());
}

// Within a byte the fields run from the lowest bit up. Flags 40h gives six reserved bits of 0,
// then the obsolete bit 1, then direction 0. Byte 14 E5h is 1110 0101, so its low five bits give
// length 5 and its top three give 7. In the 20-byte case 15 bytes go to the fields before the
// block, which leaves 5 bytes, or 40 bits. A signature that is unknown, incomplete or last in the
// data gives one field and an empty name.
INSTANTIATE_TEST_SUITE_P(
    BulkOnlyWrapper, WrapperCases,
    testing::Values(
        WrapperCase{"empty", {}, "", {}},
        WrapperCase{"three bytes", {0x55, 0x53, 0x42}, "", {{BotSignature, 24, 0x425355}}},
        // The data ends with the signature: it is not compared.
        WrapperCase{"signature alone", kCbwHead, "", {{BotSignature, 32, BotCbwSignature}}},
        WrapperCase{"five bytes",
                    ScsiJoin(kCbwHead, {0x01}),
                    "Command Block Wrapper",
                    {{BotSignature, 32, BotCbwSignature}, {BotTag, 8, 1}}},
        WrapperCase{"signature reordered", {0x43, 0x42, 0x53, 0x55, 1, 2, 3, 4, 5}, "", {{BotSignature, 32, 0x55534243}}},
        WrapperCase{"status wrapper",
                    ScsiJoin(kCswHead, {0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x00, 0x00, 0x01}),
                    "Command Status Wrapper",
                    {{BotSignature, 32, BotCswSignature},
                     {BotStatusTag, 32, 0x12345678},
                     {BotDataResidue, 32, 256},
                     {BotStatus, 8, 1}}},
        // Bytes after a status wrapper are not read.
        WrapperCase{"status wrapper and more",
                    ScsiJoin(kCswHead, {1, 0, 0, 0, 0, 0, 0, 0, 2, 0xAA, 0xBB}),
                    "Command Status Wrapper",
                    {{BotSignature, 32, BotCswSignature}, {BotStatusTag, 32, 1}, {BotDataResidue, 32, 0}, {BotStatus, 8, 2}}},
        WrapperCase{"flags 40h and byte 14 E5h",
                    Cbw(0x40, 0xE5),
                    "Command Block Wrapper",
                    {{BotSignature, 32, BotCbwSignature},
                     {BotTag, 32, 0x12345678},
                     {BotDataTransferLength, 32, 512},
                     {BotFlagsReserved, 6, 0},
                     {BotFlagsObsolete, 1, 1},
                     {BotFlagsDirection, 1, 0},
                     {BotLun, 4, 0},
                     {BotLunReserved, 4, 0},
                     {BotCommandBlockLength, 5, 5},
                     {BotCommandBlockLengthReserved, 3, 7},
                     {BotCommandBlock, 128, 0x0706050403020128}}},
        // Twenty bytes: the command block holds the last five.
        WrapperCase{"20-byte command wrapper",
                    Head(Cbw(), 20),
                    "Command Block Wrapper",
                    {{BotSignature, 32, BotCbwSignature},
                     {BotTag, 32, 0x12345678},
                     {BotDataTransferLength, 32, 512},
                     {BotFlagsReserved, 6, 0},
                     {BotFlagsObsolete, 1, 0},
                     {BotFlagsDirection, 1, 1},
                     {BotLun, 4, 0},
                     {BotLunReserved, 4, 0},
                     {BotCommandBlockLength, 5, 10},
                     {BotCommandBlockLengthReserved, 3, 0},
                     {BotCommandBlock, 40, 0x0403020128}}}),
    [](const testing::TestParamInfo<WrapperCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "20-byte command
        // wrapper" becomes "20_byte_command_wrapper". Labels must stay different after this
        // change, since duplicate names are refused.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The program's way in: the four fields found by id and read on the request
// side, the command block cut to the command set's length.
TEST(BulkOnlyWrapper, TheProgramReadsTheCommandWrapperById)
{
    ScsiBytes bytes = Cbw();
    bytes.push_back(0xEE);  // not part of the wrapper
    const CMassStorageBulkOnlyWrapperPacket packet = Decode(bytes);
    // The wrapper is 31 bytes, or 248 bits; the 32nd byte adds neither a field nor length.
    ASSERT_EQ(11, packet.GetNumberOfFields());
    EXPECT_EQ(11, packet.GetNumberOfRequestFields());
    EXPECT_EQ(248u, packet.GetPacketLength());

    // Field numbers start at 1, and 0 means that the packet has no field with this id.
    const auto read = [&](WORD id) {
        const BYTE n = packet.GetFieldIndex(id);
        EXPECT_NE(0, n) << id;
        CAdvAnlzData value;
        packet.GetFieldData(n, value, RequestSide);
        return value;
    };
    EXPECT_EQ(512u, read(BotDataTransferLength).Cast32Bits());
    EXPECT_EQ(1u, read(BotFlagsDirection).Cast8Bits());
    const BYTE cbLength = read(BotCommandBlockLength).Cast8Bits();
    EXPECT_EQ(10, cbLength);
    const CAdvAnlzData cb = read(BotCommandBlock);
    // Fatal, because the loop below takes 16 bytes out of the block by bit offset.
    ASSERT_EQ(128u, cb.GetLength());
    for (DWORD i = 0; i < 16; ++i)
        EXPECT_EQ(i == 0 ? 0x28u : i, cb.GetBits(8 * i, 8).Cast8Bits()) << i;
    // The operation code is the first byte of the block; the command set's
    // length of it replaces the wrapper's unless it is 0 (SCSI does not
    // know 28h, RBC does).
    const BYTE code = cb.GetBits(0, 8).Cast8Bits();
    EXPECT_EQ(0, CSCSIProtocolPacket().GetCommandLength(code));
    const BYTE rbcLength = CRBCProtocolPacket().GetCommandLength(code);
    EXPECT_EQ(10, rbcLength);
    // Only 8 * 10 = 80 of the 128 bits belong to the command. Without the cut the six filler bytes
    // would be decoded as data ahead of the 32 bits appended next.
    CAdvAnlzData command = cb.GetBits(0, 8u * (rbcLength ? rbcLength : cbLength));
    command += CAdvAnlzData(ULONGLONG{0xA1B2C3D4}, 32);
    const CRBCProtocolPacket rbc(command);
    EXPECT_EQ("READ (10)", std::string(rbc.GetRequestName().c_str()));
    EXPECT_EQ(6, rbc.GetNumberOfRequestFields());
    ASSERT_EQ(1, rbc.GetNumberOfResponseFields());
    CAdvAnlzData data;
    // With a side given, field 1 is the first field of that side, here the appended data.
    rbc.GetFieldData(1, data, ResponseSide);
    EXPECT_EQ(0xA1B2C3D4u, data.Cast32Bits());

    const CMassStorageBulkOnlyWrapperSpec* spec = CMassStorageBulkOnlyWrapperSpec::GetInstance();
    EXPECT_EQ("Data In", std::string(spec->GetFieldOptionAbbr(BotFlagsDirection, read(BotFlagsDirection)).c_str()));
    EXPECT_EQ("CBW", std::string(spec->GetFieldOptionAbbr(BotSignature, read(BotSignature)).c_str()));
    EXPECT_EQ("0", std::to_string(read(BotLun).Cast8Bits()));
}

// Statuses by name: the three of the standard, the obsolete one, and every
// other value reserved.
TEST(BulkOnlyWrapper, NamesEveryStatus)
{
    const CMassStorageBulkOnlyWrapperSpec* spec = CMassStorageBulkOnlyWrapperSpec::GetInstance();
    const std::pair<ULONGLONG, const char*> names[] = {
        {0, "Command Passed"}, {1, "Command Failed"}, {2, "Phase Error"}, {3, "Reserved Obsolete"},
        {4, "Reserved"},       {5, "Reserved"},       {6, "Reserved"},    {255, "Reserved"},
    };
    for (const auto& [status, name] : names)
        EXPECT_EQ(name, std::string(spec->GetFieldOptionName(BotStatus, CAdvAnlzData(status, 8)).c_str())) << status;
    EXPECT_EQ("Data Packet is CSW",
              std::string(spec->GetFieldOptionName(BotSignature, CAdvAnlzData(BotCswSignature, 32)).c_str()));
    // This is the command signature with its bytes in the opposite order, and it has no option
    // name.
    EXPECT_EQ("", std::string(spec->GetFieldOptionName(BotSignature, CAdvAnlzData(0x55534243, 32)).c_str()));
}

TEST(BulkOnlyWrapper, ADecodeIntoTheSamePacketReplacesItsFields)
{
    CMassStorageBulkOnlyWrapperPacket packet = Decode(Cbw());
    CByteArray array;
    ScsiToArray(ScsiJoin(kCswHead, {1, 0, 0, 0, 0, 0, 0, 0, 0}), array);
    // The packet held eleven fields before this call, so a count of 4 shows that the old ones are
    // gone.
    packet.RestructBy(CAdvAnlzData(array));
    EXPECT_EQ("Command Status Wrapper", std::string(packet.GetRequestName().c_str()));
    EXPECT_EQ(4, packet.GetNumberOfFields());
    EXPECT_EQ(4, packet.GetNumberOfRequestFields());
    // Not a wrapper: one field, the name of the last wrapper stays.
    ScsiToArray({1, 2, 3, 4, 5, 6}, array);
    // The first four bytes become the signature field and the other two are not read. The request
    // name is set only when a signature matches, so callers cannot take it as proof that the last
    // data was a wrapper.
    packet.RestructBy(CAdvAnlzData(array));
    EXPECT_EQ("Command Status Wrapper", std::string(packet.GetRequestName().c_str()));
    EXPECT_EQ(1, packet.GetNumberOfFields());
    EXPECT_EQ(1, packet.GetNumberOfRequestFields());
}

TEST(BulkOnlyWrapper, LayerFields)
{
    const CMassStorageBulkOnlyWrapperSpec* spec = CMassStorageBulkOnlyWrapperSpec::GetInstance();
    // Eleven fields of the command wrapper and three of the status wrapper, which share the
    // signature field. The ids must stay consecutive from BotFirstField.
    ASSERT_EQ(14, spec->GetNumberOfLayerFields());
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(BotFirstField + i, spec->GetLayerFieldId(i));
    EXPECT_EQ("Flags-Absolete", std::string(spec->GetLayerFieldName(BotFlagsObsolete).c_str()));
    EXPECT_EQ("Data Residue", std::string(spec->GetLayerFieldName(BotDataResidue).c_str()));
    EXPECT_EQ("Reserved", std::string(spec->GetFieldDescription(BotLunReserved, nullptr).c_str()));
}

} // namespace
