// The OBEX decoder on whole messages: the fields it reads for each code and
// header encoding, the codes the check records, the packet's format and
// what the decoding returns.
#include "ObexTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kelvadectest;

struct ObexCase
{
    const char* name;
    const char* hex;
    std::vector<ObexField> fields;
    std::vector<WORD> errors;
};

void PrintTo(const ObexCase& c, std::ostream* os)
{
    *os << c.hex;
}

class ObexMessages : public testing::TestWithParam<ObexCase>
{
};

TEST_P(ObexMessages, DecodeAndCheck)
{
    const ObexCase& c = GetParam();
    int result = -1;
    const auto packet = DecodeObex(c.hex, &result);
    EXPECT_EQ(c.fields, ObexFields(*packet));
    EXPECT_EQ(c.errors, ObexErrors(*packet));
    EXPECT_EQ(c.errors.empty() ? 1 : 0, result);
}

const ObexCase kMessages[] = {
    {"Empty", "", {}, {ObexErrorNoField}},
    {"OpCodeAlone", "81", {OpCode(0x81)}, {}},
    {"UnknownCode", "01 00 03", {OpCode(0x01), UnexpectedData("00 03")}, {ObexErrorUnknownOpCode}},
    {"Connect", "80 00 07 10 00 20 00", {OpCode(0x80), PktLen(7), Version(0x10), Flags(0), MaxLen(0x2000)}, {}},
    {"ConnectWithTarget", "80 00 0A 10 00 20 00 46 00 03",
     {OpCode(0x80), PktLen(10), Version(0x10), Flags(0), MaxLen(0x2000), HdrId(0x46), HdrLen(3)}, {}},
    {"ConnectFlagsOfARequestCode", "80 00 07 10 02 20 00",
     {OpCode(0x80), PktLen(7), Version(0x10), Flags(2), MaxLen(0x2000)}, {ObexErrorConnectFlags}},
    {"ConnectFlags40", "80 00 07 10 40 20 00", {OpCode(0x80), PktLen(7), Version(0x10), Flags(0x40), MaxLen(0x2000)}, {}},
    {"ConnectMaxBelow255", "80 00 07 10 00 00 FE",
     {OpCode(0x80), PktLen(7), Version(0x10), Flags(0), MaxLen(254)}, {ObexErrorMaxPacketLength}},
    {"ConnectMax255", "80 00 07 10 00 00 FF", {OpCode(0x80), PktLen(7), Version(0x10), Flags(0), MaxLen(255)}, {}},
    {"ConnectMax63999", "80 00 07 10 00 F9 FF", {OpCode(0x80), PktLen(7), Version(0x10), Flags(0), MaxLen(63999)}, {}},
    {"ConnectMaxAbove63999", "80 00 07 10 00 FA 00",
     {OpCode(0x80), PktLen(7), Version(0x10), Flags(0), MaxLen(64000)}, {ObexErrorMaxPacketLength}},
    {"ConnectCutShort", "80 00 07 10", {OpCode(0x80), PktLen(7), Version(0x10)},
     {ObexErrorOtherField, ObexErrorFieldLength}},
    {"ConnectResponse", "A0 00 07 10 00 20 00", {OpCode(0xA0), PktLen(7), Version(0x10), Flags(0), MaxLen(0x2000)}, {}},
    {"ConnectResponseFlags80", "A0 00 07 10 80 20 00",
     {OpCode(0xA0), PktLen(7), Version(0x10), Flags(0x80), MaxLen(0x2000)}, {ObexErrorConnectFlags}},
    {"SuccessWithBody", "A0 00 08 49 00 05 41 42", {OpCode(0xA0), PktLen(8), HdrId(0x49), HdrLen(5), Data("41 42")}, {}},
    {"SuccessBare", "A0 00 03", {OpCode(0xA0), PktLen(3)}, {}},
    // The decoder reads headers after 0x30; the check agrees.
    {"SuccessWithUserHeader", "A0 00 06 30 00 03", {OpCode(0xA0), PktLen(6), HdrId(0x30), HdrLen(3)}, {}},
    {"Disconnect", "81 00 03", {OpCode(0x81), PktLen(3)}, {}},
    // Count, Length and Connection Id hold the numbers sent.
    {"DisconnectWithConnectionId", "81 00 08 CB 00 00 00 01", {OpCode(0x81), PktLen(8), HdrId(0xCB), ConnectionId(1)}, {}},
    {"PutWithLength", "02 00 08 C3 00 00 01 00", {OpCode(0x02), PktLen(8), HdrId(0xC3), ObjectLength(256)}, {}},
    {"PutWithCount", "02 00 08 C0 00 00 00 02", {OpCode(0x02), PktLen(8), HdrId(0xC0), Count(2)}, {}},
    // A header of length 3 has no value, and the walk stays in step.
    {"PutWithEmptyNameThenBody", "02 00 0B 01 00 03 48 00 05 41 42",
     {OpCode(0x02), PktLen(11), HdrId(0x01), HdrLen(3), HdrId(0x48), HdrLen(5), Data("41 42")}, {}},
    {"FinalPutNameLengthAndBody", "82 00 15 01 00 07 00 61 00 00 C3 00 00 00 02 49 00 05 68 69",
     {OpCode(0x82), PktLen(21), HdrId(0x01), HdrLen(7), Data("00 61 00 00"), HdrId(0xC3), ObjectLength(2),
      HdrId(0x49), HdrLen(5), Data("68 69")},
     {}},
    {"GetWithTimeOf4Octets", "03 00 08 C4 11 22 33 44", {OpCode(0x03), PktLen(8), HdrId(0xC4), Data("11 22 33 44")}, {}},
    {"UserDefined4Octets", "03 00 08 F0 11 22 33 44", {OpCode(0x03), PktLen(8), HdrId(0xF0), Data("11 22 33 44")}, {}},
    // A user-defined one-octet header holds its value in "Hdr Len"; the
    // check looks no further.
    {"UserDefinedOneOctetThenUnknown", "02 00 07 B5 07 97 01",
     {OpCode(0x02), PktLen(7), HdrId(0xB5), HdrLen(7), HdrId(0x97), UnexpectedData("01")}, {}},
    {"UnknownHeader", "02 00 06 97 01 02", {OpCode(0x02), PktLen(6), HdrId(0x97), UnexpectedData("01 02")},
     {ObexErrorOtherField, ObexErrorUnknownHeader}},
    // Lengths below 3, text lengths of 0x8000 and more and lengths past
    // the data: the value takes the rest.
    {"HeaderLength2", "02 00 08 42 00 02 41 42", {OpCode(0x02), PktLen(8), HdrId(0x42), HdrLen(2), Data("41 42")}, {}},
    {"HeaderLength0", "02 00 09 01 00 00 41 42 43", {OpCode(0x02), PktLen(9), HdrId(0x01), HdrLen(0), Data("41 42 43")}, {}},
    {"TextLength8000", "02 00 09 01 80 00 41 42 43",
     {OpCode(0x02), PktLen(9), HdrId(0x01), HdrLen(0x8000), Data("41 42 43")}, {}},
    {"BytesLength8001", "02 00 09 48 80 01 41 42 43",
     {OpCode(0x02), PktLen(9), HdrId(0x48), HdrLen(0x8001), Data("41 42 43")}, {}},
    {"HeaderPastTheData", "02 00 20 48 00 10 41", {OpCode(0x02), PktLen(32), HdrId(0x48), HdrLen(16), Data("41")}, {}},
    {"HeaderLengthCutShort", "02 00 05 48 00", {OpCode(0x02), PktLen(5), HdrId(0x48), HdrLen(0)}, {}},
    // A SetPath request is checked as one.
    {"SetPath", "85 00 05 02 00", {OpCode(0x85), PktLen(5), PathFlags(2), PathConstants(0)}, {}},
    {"SetPathWithName", "85 00 0C 02 00 01 00 07 00 61 00 00",
     {OpCode(0x85), PktLen(12), PathFlags(2), PathConstants(0), HdrId(0x01), HdrLen(7), Data("00 61 00 00")}, {}},
    {"SetPathUnknownHeader", "85 00 07 00 00 97 01",
     {OpCode(0x85), PktLen(7), PathFlags(0), PathConstants(0), HdrId(0x97), UnexpectedData("01")},
     {ObexErrorOtherField, ObexErrorUnknownHeader}},
    {"ReservedRequest", "04 00 03", {OpCode(0x04), PktLen(3)}, {ObexErrorUnknownOpCode}},
    {"NotFoundWhateverFollows", "C4 00 03 97 01", {OpCode(0xC4), PktLen(3), HdrId(0x97), UnexpectedData("01")}, {}},
    {"AbortCutShort", "FF 00", {OpCode(0xFF), PktLen(0)}, {}},
};

INSTANTIATE_TEST_SUITE_P(Obex, ObexMessages, testing::ValuesIn(kMessages),
                         [](const testing::TestParamInfo<ObexCase>& info) { return std::string(info.param.name); });

} // namespace
