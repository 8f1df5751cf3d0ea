// Responses after their CR LF: the fifteen the decoder knows with their
// option numbers and formats, and what it sets apart as unexpected:
// unframed lines, unknown words, data after a response, bits of a partial
// octet.
#include "AtTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

struct KnownResponse
{
    std::string line;  // without its framing
    WORD option;
    WORD format;
    const char* formatName;
};

const KnownResponse kKnown[] = {
    {"OK", 281, 267, "OK"},
    {"ERROR", 282, 268, "ERROR"},
    {"RING", 283, 269, "RING"},
    {"CONNECT", 292, 278, "CONNECT"},
    {"CONNECT 115200", 292, 278, "CONNECT"},
    {"CONNECT 9600/ARQ", 292, 278, "CONNECT"},
    {"BUSY", 293, 279, "BUSY"},
    {"NO CARRIER", 294, 280, "NO CARRIER"},
    {"NO DIALTONE", 295, 281, "NO DIALTONE"},
    {"+CIEV: 2,1", 284, 270, "CIEV"},
    {"+ciev: 2,1", 284, 270, "CIEV"},
    {"+CIEV:", 284, 270, "CIEV"},
    {"+BINP: \"5551234\"", 285, 271, "BINP"},
    {"+CLIP: \"5551234\",129", 286, 272, "CLIP"},
    {"+clip:", 286, 272, "CLIP"},
    {"+BVRA: 1", 287, 273, "BVRA"},
    {"+VGM: 8", 288, 274, "VGM"},
    {"+VGS: 15", 289, 275, "VGS"},
    {"+vgs:9", 289, 275, "VGS"},
    {"+BSIR: 1", 290, 276, "BSIR"},
    {"+CCWA: \"5551234\",129,1", 291, 277, "CCWA"},
};

void PrintTo(const KnownResponse& r, std::ostream* os)
{
    *os << r.line;
}

class AtKnownResponse : public testing::TestWithParam<KnownResponse>
{
};

TEST_P(AtKnownResponse, IsRecognised)
{
    const KnownResponse& r = GetParam();
    const auto packet = DecodeAt("\r\n" + r.line + "\r\n");
    const AtDecoding expected = {
        {Cr(), Lf(), Response(r.line), Cr(), Lf()}, {r.option}, r.format, "AT Command Response", 4, 1, {}};
    EXPECT_EQ(expected, DecodingOf(*packet));
    EXPECT_EQ(r.formatName, std::string(packet->GetATFormatName().c_str()));
}

INSTANTIATE_TEST_SUITE_P(Responses, AtKnownResponse, testing::ValuesIn(kKnown),
                         [](const testing::TestParamInfo<KnownResponse>& info) {
                             std::string name;
                             for (char c : info.param.line)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name + "_" + std::to_string(info.index);
                         });

struct UnexpectedCase
{
    const char* what;
    std::string input;
    std::vector<AtField> fields;
    std::vector<WORD> list;
    WORD format;
};

void PrintTo(const UnexpectedCase& c, std::ostream* os)
{
    *os << c.what;
}

class AtUnexpectedLine : public testing::TestWithParam<UnexpectedCase>
{
};

TEST_P(AtUnexpectedLine, IsSetApart)
{
    const UnexpectedCase& c = GetParam();
    const auto packet = DecodeAt(c.input);
    EXPECT_EQ(c.fields, AtFields(*packet));
    EXPECT_EQ(c.list, CommandList(*packet));
    EXPECT_EQ(c.format, packet->GetATPacketFormat());
    EXPECT_EQ((std::vector<WORD>{AtErrorUnexpectedField}), Errors(*packet));
}

const std::vector<WORD> kOne = {AtUnexpectedResponse};

const UnexpectedCase kAtResponsesUnexpected[] = {
    {"mixed case", "\r\n+Ciev: 2,1\r\n", {Cr(), Lf(), Unexpected("+Ciev: 2,1\r\n")}, kOne, 321},
    {"a result code in lower case", "\r\nok\r\n", {Cr(), Lf(), Unexpected("ok\r\n")}, kOne, 321},
    {"a result code with more after it", "\r\nOK.\r\n", {Cr(), Lf(), Unexpected("OK.\r\n")}, kOne, 321},
    {"CONNECT and a word", "\r\nCONNECT FAX\r\n", {Cr(), Lf(), Unexpected("CONNECT FAX\r\n")}, kOne, 321},
    {"CONNECT run on", "\r\nCONNECT115200\r\n", {Cr(), Lf(), Unexpected("CONNECT115200\r\n")}, kOne, 321},
    {"a response the decoder does not know",
     "\r\n+CGMI: X\r\n",
     {Cr(), Lf(), Unexpected("+CGMI: X\r\n")},
     kOne,
     321},
    {"CR LF alone", "\r\n", {Cr(), Lf(), Unexpected("")}, kOne, 321},
    {"no terminator", "\r\nOK", {Cr(), Lf(), Unexpected("OK")}, kOne, 321},
    {"a CR as the last octet", "\r\nOK\r", {Cr(), Lf(), Unexpected("OK\r")}, kOne, 321},
    {"a letter for the LF", "\r\nOK\rX", {Cr(), Lf(), Unexpected("OK\rX")}, kOne, 321},
    {"data after a response",
     "\r\nOK\r\n\r\nRING\r\n",
     {Cr(), Lf(), Response("OK"), Cr(), Lf(), Unexpected("\r\nRING\r\n")},
     {281, AtUnexpectedResponse},
     321},
};

INSTANTIATE_TEST_SUITE_P(Cases, AtUnexpectedLine, testing::ValuesIn(kAtResponsesUnexpected));

// The bits of a partial last octet.
TEST(AtResponseBits, APartialOctetAfterAResponseIsUnexpected)
{
    // 51 bits: CR LF OK CR LF and three bits.
    TextBytes bytes("\r\nOK\r\n");
    bytes.bytes.Add(0x05);
    const auto packet = DecodeAtBits(CAdvAnlzData(bytes.bytes, 51));
    EXPECT_EQ((std::vector<WORD>{AtCarriageReturn, AtLineFeed, AtResponse, AtCarriageReturn, AtLineFeed,
                                 AtUnexpectedResponse}),
              [&] {
                  std::vector<WORD> ids;
                  for (const AtField& f : AtFields(*packet))
                      ids.push_back(f.id);
                  return ids;
              }());
    EXPECT_EQ(3u, packet->GetFieldLength(6));
    EXPECT_EQ((std::vector<WORD>{281, AtUnexpectedResponse}), CommandList(*packet));
    EXPECT_EQ(321, packet->GetATPacketFormat());
    EXPECT_EQ(1, packet->GetNumberOfResponseFields());
}

TEST(AtResponseBits, APartialOctetAfterAnUnframedLineIsTheNextElement)
{
    // 35 bits: CR LF OK and three bits: the line is unexpected, and the
    // three bits are read after it, as unknown data.
    TextBytes bytes("\r\nOK");
    bytes.bytes.Add(0x05);
    const auto packet = DecodeAtBits(CAdvAnlzData(bytes.bytes, 35));
    ASSERT_EQ(4, packet->GetNumberOfFields());
    EXPECT_EQ((std::vector<AtField>{Cr(), Lf(), Unexpected("OK"), Unknown("\x05")}), AtFields(*packet));
    EXPECT_EQ(3u, packet->GetFieldLength(4));
    EXPECT_EQ((std::vector<WORD>{AtUnexpectedResponse, AtUnknownCommand}), CommandList(*packet));
    EXPECT_EQ(AtFormatMultiple, packet->GetATPacketFormat());
}

TEST(AtResponseBits, AnLfOfAPartialOctetDoesNotFrameTheLine)
{
    // CR LF OK CR and four bits holding 1010: no whole LF after the CR.
    TextBytes bytes("\r\nOK\r");
    bytes.bytes.Add(0x0A);
    const auto packet = DecodeAtBits(CAdvAnlzData(bytes.bytes, 44));
    EXPECT_EQ(AtUnexpectedResponse, packet->GetFieldId(3));
    EXPECT_EQ((std::vector<WORD>{AtUnexpectedResponse, AtUnknownCommand}), CommandList(*packet));
}

} // namespace
