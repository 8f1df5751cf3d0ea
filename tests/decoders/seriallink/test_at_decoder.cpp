// The AT command decoder's frame: how the data is cut into command lines,
// prefixes, responses, lone CRs and unknown data, which format and request
// name the packet gets, what the check records, and that a decoding owes
// nothing to the one before it.
#include "AtTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

constexpr const char* kCommand = "AT Command";
constexpr const char* kResponse = "AT Command Response";
constexpr const char* kBoth = "AT Command And AT Command Response";
constexpr const char* kUnexpected = "Unexpected Data";
const std::vector<WORD> kNone;
const std::vector<WORD> kUnexpectedField = {AtErrorUnexpectedField};

struct FrameCase
{
    const char* what;
    std::string input;
    AtDecoding expected;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.what << ": \"" << Shown(c.input) << "\"";
}

class AtFrame : public testing::TestWithParam<FrameCase>
{
};

TEST_P(AtFrame, DecodesAsTheGrammarSays)
{
    const FrameCase& c = GetParam();
    const auto packet = DecodeAt(c.input);
    EXPECT_EQ(c.expected, DecodingOf(*packet));
}

// {fields, command list, format, request name, request and response field
// counts, errors}
const FrameCase kFrameCases[] = {
    {"one command", "ATE0\r", {{Prefix(), Body("E0"), Cr()}, {182}, 178, kCommand, 3, 0, kNone}},
    {"every command of a line is accepted",
     "ATE0V1\r",
     {{Prefix(), Body("E0"), Body("V1"), Cr()}, {182, 221}, 322, kCommand, 4, 0, kNone}},
    {"four commands",
     "ATE0V1Q0X4\r",
     {{Prefix(), Body("E0"), Body("V1"), Body("Q0"), Body("X4"), Cr()}, {182, 221, 217, 231}, 322, kCommand, 6, 0,
      kNone}},
    {"a bare AT line",
     "AT\r",
     {{Prefix(), Unknown("\r")}, {AtUnknownCommand}, 320, kCommand, 2, 0, kUnexpectedField}},
    {"the prefix in mixed case", "aTe1\r", {{Prefix("aT"), Body("e1"), Cr()}, {183}, 179, kCommand, 3, 0, kNone}},
    {"the prefix in lower case", "atz\r", {{Prefix("at"), Body("z"), Cr()}, {235}, 231, kCommand, 3, 0, kNone}},
    {"two command lines",
     "ATE0\rATV1\r",
     {{Prefix(), Body("E0"), Cr(), Prefix(), Body("V1"), Cr()}, {182, 221}, 322, kCommand, 6, 0, kNone}},
    {"the escape sequence", "+++", {{Switch()}, {}, AtNoFormat, kCommand, 1, 0, kNone}},
    {"the repeat prefix", "A/", {{Repeat()}, {}, AtNoFormat, kCommand, 1, 0, kNone}},
    {"the repeat prefix and a lone CR", "A/\r", {{Repeat(), Cr()}, {}, 322, kCommand, 2, 0, kNone}},
    {"a response", "\r\nOK\r\n", {{Cr(), Lf(), Response("OK"), Cr(), Lf()}, {281}, 267, kResponse, 4, 1, kNone}},
    {"a command line and its response",
     "ATH\r\r\nOK\r\n",
     {{Prefix(), Body("H"), Cr(), Cr(), Lf(), Response("OK"), Cr(), Lf()}, {187, 281}, 322, kBoth, 7, 1, kNone}},
    {"a lone CR", "\r", {{Cr()}, {}, AtNoFormat, kUnexpected, 1, 0, kNone}},
    {"a line feed first",
     "\nATE0\r",
     {{Unknown("\nATE0\r")}, {AtUnknownCommand}, 320, kUnexpected, 1, 0, kUnexpectedField}},
    {"a digit first", "5", {{Unknown("5")}, {AtUnknownCommand}, 320, kUnexpected, 1, 0, kUnexpectedField}},
    {"two pluses", "++X", {{Unknown("++X")}, {AtUnknownCommand}, 320, kUnexpected, 1, 0, kUnexpectedField}},
    {"A without T or /", "AX", {{Unknown("AX")}, {AtUnknownCommand}, 320, kUnexpected, 1, 0, kUnexpectedField}},
    {"a lone A", "A", {{Unknown("A")}, {AtUnknownCommand}, 320, kUnexpected, 1, 0, kUnexpectedField}},
    {"unknown data after a command line keeps the command's name",
     "ATE0\rxyz",
     {{Prefix(), Body("E0"), Cr(), Unknown("xyz")}, {182, AtUnknownCommand}, 322, kCommand, 4, 0,
      kUnexpectedField}},
    {"an S-register command is unknown",
     "ATS0=1\r",
     {{Prefix(), Unknown("S0=1\r")}, {AtUnknownCommand}, 320, kCommand, 2, 0, kUnexpectedField}},
    {"W2", "ATW2\r", {{Prefix(), Body("W2"), Cr()}, {225}, 221, kCommand, 3, 0, kNone}},
    {"the answer command on its line", "ATA\r", {{Prefix(), Body("A"), Cr()}, {173}, 169, kCommand, 3, 0, kNone}},
    {"the answer command after another",
     "ATE0A\r",
     {{Prefix(), Body("E0"), Body("A"), Cr()}, {182, 173}, 322, kCommand, 4, 0, kNone}},
    {"the answer command with its own prefix",
     "ATE0ATA\r",
     {{Prefix(), Body("E0"), Body("ATA"), Cr()}, {182, 173}, 322, kCommand, 4, 0, kNone}},
    {"a second prefix inside the line",
     "ATE0ATH0\r",
     {{Prefix(), Body("E0"), Prefix(), Body("H0"), Cr()}, {182, 188}, 322, kCommand, 5, 0, kNone}},
    {"a repeat inside the line", "ATA/\r", {{Prefix(), Repeat(), Cr()}, {}, AtNoFormat, kCommand, 3, 0, kNone}},
    {"a command after a repeat inside the line stands where none is accepted",
     "ATEA/ATA\r",
     {{Prefix(), Body("E"), Repeat(), Body("ATA"), Cr()}, {181, 173}, 322, kCommand, 5, 0, kUnexpectedField}},
    {"A followed by something else is unknown",
     "ATA5\r",
     {{Prefix(), Unknown("A5\r")}, {AtUnknownCommand}, 320, kCommand, 2, 0, kUnexpectedField}},
    {"a semicolon makes the rest of the line unknown",
     "ATE0;V1\r",
     {{Prefix(), Body("E0"), Unknown(";V1\r")}, {182, AtUnknownCommand}, 322, kCommand, 3, 0, kUnexpectedField}},
    {"a bare AT at the end", "AT", {{Prefix()}, {}, AtNoFormat, kCommand, 1, 0, kNone}},
    {"a line without its CR",
     "ATE0",
     {{Prefix(), Unknown("E0")}, {AtUnknownCommand}, 320, kCommand, 2, 0, kUnexpectedField}},
    {"a CR right after AT takes the rest",
     "AT\rATE0\r",
     {{Prefix(), Unknown("\rATE0\r")}, {AtUnknownCommand}, 320, kCommand, 2, 0, kUnexpectedField}},
    {"the line ends at its first CR",
     "ATE0\r\rATV1\r",
     {{Prefix(), Body("E0"), Cr(), Cr(), Prefix(), Body("V1"), Cr()}, {182, 221}, 322, kCommand, 7, 0, kNone}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AtFrame, testing::ValuesIn(kFrameCases));

TEST(AtFrameBits, AFewBitsAreOnePartialCharacter)
{
    // Three bits, 101: unknown data of one partial character.
    const auto packet = DecodeAtBits(CAdvAnlzData(0x5, 3));
    ASSERT_EQ(1, packet->GetNumberOfFields());
    EXPECT_EQ(AtUnknownCommand, packet->GetFieldId(1));
    EXPECT_EQ(3u, packet->GetFieldLength(1));
    EXPECT_EQ(320, packet->GetATPacketFormat());
    // Five bits that make a CR: a lone CR of five bits.
    const auto cr = DecodeAtBits(CAdvAnlzData(0x0D, 5));
    EXPECT_EQ((std::vector<AtField>{Cr()}), AtFields(*cr));
    EXPECT_EQ(5u, cr->GetFieldLength(1));
}

TEST(AtFrameBits, EmptyDataIsNoDecoding)
{
    CATCommandPacket packet;
    EXPECT_EQ(0, packet.RestructBy(CAdvAnlzData()));
    EXPECT_EQ(0, packet.GetNumberOfFields());
    EXPECT_EQ(1, packet.RestructBy(BitsOf("\r")));
}

TEST(AtFrameBits, OnlyAtCommandPacketsAreFilled)
{
    // The spec asked to fill another kind of packet leaves it empty.
    CReqRespProtocolPacket other;
    other.SetRequestName("earlier");
    EXPECT_EQ(0, CAdvAnlzATCommandSpec::GetInstance()->InterpretPacketData(BitsOf("ATE0\r"), other, 0));
    EXPECT_EQ(0, other.GetNumberOfFields());
}

// A packet holds 254 fields: data that needs more keeps the rest in its
// last field, an unknown command, so that nothing of it is lost.
struct CapCase
{
    int escapes;      // "+++" elements, one field each
    int fields;       // the packet's fields
    bool restUnknown; // the last field is the rest as an unknown command
};

void PrintTo(const CapCase& c, std::ostream* os)
{
    *os << c.escapes << " escapes";
}

class AtFieldCap : public testing::TestWithParam<CapCase>
{
};

TEST_P(AtFieldCap, TheLastFieldTakesTheRest)
{
    const CapCase& c = GetParam();
    std::string input;
    for (int i = 0; i < c.escapes; ++i)
        input += "+++";
    const auto packet = DecodeAt(input);
    ASSERT_EQ(c.fields, packet->GetNumberOfFields());
    const BYTE last = static_cast<BYTE>(c.fields);
    EXPECT_EQ(c.restUnknown ? AtUnknownCommand : AtSwitchToCommandMode, packet->GetFieldId(last));
    EXPECT_EQ(c.restUnknown ? 24u * (c.escapes - c.fields + 1) : 24u, packet->GetFieldLength(last));
    EXPECT_EQ(c.restUnknown ? kUnexpectedField : kNone, Errors(*packet));
    EXPECT_EQ(c.restUnknown ? std::vector<WORD>{AtUnknownCommand} : kNone, CommandList(*packet));
}

INSTANTIATE_TEST_SUITE_P(Cases, AtFieldCap,
                         testing::Values(CapCase{253, 253, false}, CapCase{254, 254, false},
                                         CapCase{255, 254, true}, CapCase{1000, 254, true}));

TEST(AtFieldCap, LongCommandLines)
{
    // Lines of three and five fields, lone CRs, repeats: the 254th field is
    // where the cut falls, whatever element it falls in.
    for (const std::string element : {"ATE0\r", "ATE0V1Q0\r", "\r", "A/"}) {
        std::string input;
        for (int i = 0; i < 300; ++i)
            input += element;
        const auto packet = DecodeAt(input);
        EXPECT_EQ(CAdvAnlzPacket::MaxFields, packet->GetNumberOfFields()) << Shown(element);
        EXPECT_EQ(AtUnknownCommand, packet->GetFieldId(CAdvAnlzPacket::MaxFields)) << Shown(element);
    }
}

// A decoding owes nothing to the one before it: decoded again into a
// packet that held anything else, every input gives what a new packet
// gives. (The format, the request name and the counts of the earlier data
// do not stay behind where the new data chooses none.)
TEST(AtDecodeState, ADecodingOwesNothingToTheOneBefore)
{
    const std::vector<std::string> inputs = {"ATE0\r",  "ATE0V1\r", "+++",  "A/", "\r\nOK\r\n", "\r",
                                             "ATS0=1\r", "AT",       "xyz", "ATH\r\r\nRING\r\n", ""};
    for (const std::string& before : inputs) {
        for (const std::string& input : inputs) {
            CATCommandPacket fresh{TextBytes(input)};
            CATCommandPacket reused{TextBytes(before)};
            reused.RestructBy(BitsOf(input));
            AtDecoding expected = DecodingOf(fresh);
            // Data without bits writes no name, and a decoding keeps the
            // names it does not write: the earlier name stays.
            if (input.empty())
                expected.requestName = DecodingOf(CATCommandPacket{TextBytes(before)}).requestName;
            EXPECT_EQ(expected, DecodingOf(reused)) << "\"" << Shown(input) << "\" after \""
                                                              << Shown(before) << "\"";
            EXPECT_EQ(fresh.GetATFormatName(), reused.GetATFormatName());
        }
    }
}

TEST(AtDecodeState, APacketWithoutACommandHasNoFormatName)
{
    CATCommandPacket packet(TextBytes("ATE0\r"));
    ASSERT_EQ("ATE0", std::string(packet.GetATFormatName().c_str()));
    for (const std::string input : {"+++", "A/", "\r", "AT", ""}) {
        packet.RestructBy(BitsOf("ATE0\r"));
        packet.RestructBy(BitsOf(input));
        EXPECT_EQ(AtNoFormat, packet.GetATPacketFormat()) << Shown(input);
        EXPECT_EQ("", std::string(packet.GetATFormatName().c_str())) << Shown(input);
    }
    EXPECT_EQ(AtNoFormat, CATCommandPacket().GetATPacketFormat());
}

} // namespace
