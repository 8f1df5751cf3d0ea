// The dial command: the letter D and its dial string to the end of the
// line, known ("Dial Parameters", the line's CR after it) or not
// ("Unkown Dial Parameters" with the CR, code 0x8E); quoted parts.
#include "AtTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

AtField Dial(const std::string& text)
{
    return {AtDialParameters, text};
}

AtField UnknownDial(const std::string& text)
{
    return {AtUnknownDialParameters, text};
}

constexpr WORD kDialOption = 180;
constexpr WORD kDialFormat = 176;
constexpr const char* kAtDialCommand = "AT Command";
const std::vector<WORD> kAtDialNone;
const std::vector<WORD> kUnknownDial = {AtErrorUnknownDial};

struct DialCase
{
    const char* what;
    std::string input;
    AtDecoding expected;
};

void PrintTo(const DialCase& c, std::ostream* os)
{
    *os << c.what << ": \"" << Shown(c.input) << "\"";
}

class AtDial : public testing::TestWithParam<DialCase>
{
};

TEST_P(AtDial, DecodesAsTheGrammarSays)
{
    const DialCase& c = GetParam();
    EXPECT_EQ(c.expected, DecodingOf(*DecodeAt(c.input)));
}

// A line of the dial command alone with a dial string the decoder knows.
DialCase Known(const char* what, const std::string& dialString)
{
    return {what,
            "ATD" + dialString + "\r",
            {{Prefix(), Body("D"), Dial(dialString), Cr()}, {kDialOption}, kDialFormat, kAtDialCommand, 4, 0, kAtDialNone}};
}

// The same with a dial string it does not know.
DialCase NotKnown(const char* what, const std::string& dialString)
{
    return {what,
            "ATD" + dialString + "\r",
            {{Prefix(), Body("D"), UnknownDial(dialString + "\r")},
             {kDialOption},
             kDialFormat,
             kAtDialCommand,
             3,
             0,
             kUnknownDial}};
}

// {fields, command list, format, request name, request and response field
// counts, errors}
const DialCase kDialCases[] = {
    Known("digits", "123"),
    Known("tone, pause and wait", "T555,12W9"),
    Known("every modifier", "LPRS=TW,!@0"),
    Known("an empty dial string", ""),
    // The dialling digits, the semicolon of a voice call and blanks.
    Known("star and hash", "*99#"),
    Known("the international prefix", "+4930"),
    Known("a blank", " 555"),
    Known("the tone digits A to D", "A1B2C3D4"),
    Known("a voice call that stays in command mode", "555;"),
    Known("blanks between the digits", "T 030 12 34"),
    NotKnown("a letter of no dialling meaning", "X12"),
    NotKnown("a dash", "555-1234"),
    NotKnown("a question mark", "12?"),
    NotKnown("one quote", "T\"555"),
    NotKnown("three quotes", "\"1\"2\""),
    Known("a quoted part", "T\"A*1\""),
    Known("after a pair of quotes nothing is checked", "\"12\"X-?"),
    {"the letter in lower case, the string as received",
     "atdp5\r",
     {{Prefix("at"), Body("d"), Dial("p5"), Cr()}, {kDialOption}, kDialFormat, kAtDialCommand, 4, 0, kAtDialNone}},
    {"after another command",
     "ATE0D123\r",
     {{Prefix(), Body("E0"), Body("D"), Dial("123"), Cr()}, {182, kDialOption}, 322, kAtDialCommand, 5, 0, kAtDialNone}},
    {"two dial lines",
     "ATD1\rATDX\r",
     {{Prefix(), Body("D"), Dial("1"), Cr(), Prefix(), Body("D"), UnknownDial("X\r")},
      {kDialOption, kDialOption},
      322,
      kAtDialCommand,
      7,
      0,
      kUnknownDial}},
    {"an unknown dial string, then the response",
     "ATDX\r\r\nNO CARRIER\r\n",
     {{Prefix(), Body("D"), UnknownDial("X\r"), Cr(), Lf(), Response("NO CARRIER"), Cr(), Lf()},
      {kDialOption, 294},
      322,
      "AT Command And AT Command Response",
      7,
      1,
      kUnknownDial}},
    {"unknown dial parameters and unknown data",
     "ATD?\rxyz",
     {{Prefix(), Body("D"), UnknownDial("?\r"), Unknown("xyz")},
      {kDialOption, AtUnknownCommand},
      322,
      kAtDialCommand,
      4,
      0,
      {AtErrorUnknownDial, AtErrorUnexpectedField}}},
    {"a line without its CR is unknown",
     "ATD123",
     {{Prefix(), Unknown("D123")}, {AtUnknownCommand}, 320, kAtDialCommand, 2, 0, {AtErrorUnexpectedField}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AtDial, testing::ValuesIn(kDialCases));

TEST(AtDialCharacters, OnlyTheDiallingCharactersNeedNoQuotes)
{
    // Every printable character and a few others, alone between digits.
    const std::string known = "0123456789*#+ABCDabcd,!=@LPRSTWlprstw; ";
    for (int c = 1; c < 256; ++c) {
        if (c == '\r' || c == '"')
            continue;
        const std::string dialString = std::string("12") + static_cast<char>(c) + "3";
        const auto packet = DecodeAt("ATD" + dialString + "\r");
        const bool isKnown = known.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(isKnown ? kAtDialNone : kUnknownDial, Errors(*packet)) << "character " << c;
        const std::vector<AtField> fields = AtFields(*packet);
        ASSERT_EQ(isKnown ? 4u : 3u, fields.size()) << "character " << c;
        EXPECT_EQ(isKnown ? Dial(dialString) : UnknownDial(dialString + "\r"), fields[2]) << "character " << c;
    }
}

} // namespace
