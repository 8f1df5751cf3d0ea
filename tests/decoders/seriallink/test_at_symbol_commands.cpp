// The commands of one letter after a lead character: & \ % and the symbols
// " ) * - : @. Every command with and without each of its digits, in
// either case, with its option number, format and value name; digits a
// command does not take; letters no command of a lead takes (the rest of
// the line after & \ %, the symbol alone after the others).
#include "AtTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

struct SymbolRow
{
    const char* command;   // lead and letter
    const char* digits;    // the digits it takes, in the order of its ids
    WORD format;           // without a digit
    WORD option;
    WORD firstDigitFormat; // the digits' ids follow on in the order listed
    WORD firstDigitOption;
    WORD unusedOption = 0; // an option number the digits' ids pass over
};

const SymbolRow kSymbolRows[] = {
    {"&A", "01", 0, 3, 1, 4},
    {"&B", "01", 3, 6, 4, 7},
    {"&C", "01", 6, 9, 7, 10},
    {"&D", "0123", 9, 12, 10, 13},
    {"&F", "12", 14, 17, 15, 18},
    {"&G", "012", 17, 20, 18, 21},
    {"&J", "01", 21, 24, 22, 25},
    {"&K", "0123456", 24, 27, 25, 28},
    {"&L", "01", 32, 35, 33, 36},
    {"&M", "0123", 35, 38, 36, 39},
    {"&P", "0123", 40, 43, 41, 44},
    {"&Q", "0123456", 45, 48, 46, 49},
    {"&R", "01", 53, 56, 54, 57},
    {"&S", "012", 56, 59, 57, 60},
    {"&T", "01345678", 60, 63, 61, 64, 66},
    {"&V", "", 69, 73, 0, 0},
    {"&W", "01", 70, 74, 71, 75},
    {"&X", "012", 73, 77, 74, 78},
    {"&Y", "01", 77, 81, 78, 82},
    {"\\A", "0123", 80, 84, 81, 85},
    {"\\B", "123456789", 85, 89, 86, 90},
    {"\\C", "012", 95, 99, 96, 100},
    {"\\E", "01", 99, 103, 100, 104},
    {"\\G", "01", 102, 106, 103, 107},
    {"\\J", "01", 105, 109, 106, 110},
    {"\\K", "012345", 108, 112, 109, 113},
    {"\\L", "01", 115, 119, 116, 120},
    {"\\N", "01234567", 118, 122, 119, 123},
    {"\\O", "", 127, 131, 0, 0},
    {"\\Q", "0123456", 128, 132, 129, 133},
    {"\\U", "", 136, 140, 0, 0},
    {"\\V", "01", 137, 141, 138, 142},
    {"\\W", "01", 140, 144, 141, 145},
    {"\\X", "01", 143, 147, 144, 148},
    {"\\Y", "", 146, 150, 0, 0},
    {"\\Z", "", 147, 151, 0, 0},
    {"%A", "0", 148, 152, 149, 153},
    {"%C", "0123", 150, 154, 151, 155},
    {"%E", "012", 155, 159, 156, 160},
    {"%F", "0123", 159, 163, 160, 164},
    {"%G", "01", 164, 168, 165, 169},
    {"%L", "", 167, 171, 0, 0},
    {"%Q", "", 168, 172, 0, 0},
    {"*H", "012", 234, 238, 235, 239},
    {"\"H", "0123", 238, 242, 239, 243},
    {"\"N", "012", 243, 247, 244, 248},
    {"-J", "01", 247, 251, 248, 252},
    {"-K", "012", 250, 254, 251, 255},
    {"-Q", "01", 254, 258, 255, 259},
    {")M", "01", 257, 261, 258, 262},
    {"@M", "012", 260, 264, 261, 265},
    {":E", "01", 264, 268, 265, 269},
};

void PrintTo(const SymbolRow& row, std::ostream* os)
{
    *os << row.command;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string AtSymbolCommandsLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class AtSymbolCommand : public testing::TestWithParam<SymbolRow>
{
protected:
    // The line AT<command> CR decodes to the one command with the ids, its
    // format named "AT" and the command in upper case; in upper case its
    // value has the option's name.
    static void ExpectCommand(const std::string& command, WORD option, WORD format)
    {
        const auto packet = DecodeAt("AT" + command + "\r");
        EXPECT_EQ((std::vector<AtField>{Prefix(), Body(command), Cr()}), AtFields(*packet)) << command;
        EXPECT_EQ(std::vector<WORD>{option}, CommandList(*packet)) << command;
        EXPECT_EQ(format, packet->GetATPacketFormat()) << command;
        EXPECT_EQ("AT" + Upper(command), std::string(packet->GetATFormatName().c_str())) << command;
        EXPECT_EQ(std::vector<WORD>{}, Errors(*packet)) << command;
        if (command == Upper(command)) {
            DWORD bytes = 0;
            const std::string brief = packet->GetFieldBriefPattern(2, RadixBCD, bytes).c_str();
            const CString abbr =
                CAdvAnlzATCommandSpec::GetInstance()->GetFieldOptionAbbr(AtCommandBody, BitsOf(command));
            EXPECT_FALSE(abbr.IsEmpty()) << command;
            EXPECT_EQ(std::string(abbr.c_str()), brief) << command;
        }
    }
};

TEST_P(AtSymbolCommand, EveryFormHasItsIds)
{
    const SymbolRow& row = GetParam();
    const std::string command = row.command;
    ExpectCommand(command, row.option, row.format);
    ExpectCommand(AtSymbolCommandsLower(command), row.option, row.format);
    const std::string digits = row.digits;
    WORD option = row.firstDigitOption;
    for (size_t i = 0; i < digits.size(); ++i, ++option) {
        if (option == row.unusedOption)
            ++option;
        const WORD format = static_cast<WORD>(row.firstDigitFormat + i);
        ExpectCommand(command + digits[i], option, format);
        ExpectCommand(AtSymbolCommandsLower(command) + digits[i], option, format);
    }
}

TEST_P(AtSymbolCommand, ADigitItDoesNotTakeIsLeftForTheNextPass)
{
    // &F0, &T2, \B0, %A1, &V1, :E2 and the like: the command without its
    // digit, then the digit and the CR unknown.
    const SymbolRow& row = GetParam();
    const std::string digits = row.digits;
    for (char d = '0'; d <= '9'; ++d) {
        if (digits.find(d) != std::string::npos)
            continue;
        const std::string line = std::string("AT") + row.command + d + "\r";
        const auto packet = DecodeAt(line);
        EXPECT_EQ((std::vector<AtField>{Prefix(), Body(row.command), Unknown(std::string(1, d) + "\r")}),
                  AtFields(*packet))
            << Shown(line);
        EXPECT_EQ((std::vector<WORD>{row.option, AtUnknownCommand}), CommandList(*packet)) << Shown(line);
        EXPECT_EQ(AtFormatMultiple, packet->GetATPacketFormat()) << Shown(line);
        EXPECT_EQ((std::vector<WORD>{AtErrorUnexpectedField}), Errors(*packet)) << Shown(line);
    }
}

// Test names: the lead's name and the letter.
std::string RowName(const testing::TestParamInfo<SymbolRow>& info)
{
    const std::string command = info.param.command;
    const char* const leads[][2] = {{"&", "Amp"},  {"\\", "Backslash"}, {"%", "Percent"},
                                    {"*", "Star"}, {"\"", "Quote"},      {"-", "Dash"},
                                    {")", "Paren"}, {"@", "At"},           {":", "Colon"}};
    for (const auto& lead : leads)
        if (command.substr(0, 1) == lead[0])
            return lead[1] + command.substr(1);
    return "Other";
}

INSTANTIATE_TEST_SUITE_P(Commands, AtSymbolCommand, testing::ValuesIn(kSymbolRows), RowName);

// The letters each lead takes.
std::string LettersOf(char lead)
{
    std::string letters;
    for (const SymbolRow& row : kSymbolRows)
        if (row.command[0] == lead)
            letters += row.command[1];
    return letters;
}

TEST(AtSymbolLeads, AfterAmpersandBackslashPercentALetterOfNoCommandMakesTheLineUnknown)
{
    // &E, &Z1, \D, %R, and a digit, a blank or the CR right after the lead.
    for (const char lead : {'&', '\\', '%'}) {
        const std::string letters = LettersOf(lead);
        std::vector<std::string> bodies = {"1", " A", ""};
        for (char c = 'A'; c <= 'Z'; ++c)
            if (letters.find(c) == std::string::npos) {
                bodies.push_back(std::string(1, c) + "1");
                bodies.push_back(std::string(1, static_cast<char>(std::tolower(c))));
            }
        for (const std::string& body : bodies) {
            const std::string line = std::string("AT") + lead + body + "\r";
            const auto packet = DecodeAt(line);
            EXPECT_EQ((std::vector<AtField>{Prefix(), Unknown(lead + body + "\r")}), AtFields(*packet))
                << Shown(line);
            EXPECT_EQ(std::vector<WORD>{AtUnknownCommand}, CommandList(*packet)) << Shown(line);
            EXPECT_EQ(AtFormatUnknownCommand, packet->GetATPacketFormat()) << Shown(line);
        }
    }
}

TEST(AtSymbolLeads, AfterTheOtherSymbolsALetterOfNoCommandCostsTheSymbolAlone)
{
    for (const char lead : {'*', '"', '-', ')', '@', ':'}) {
        const std::string letters = LettersOf(lead);
        for (char c = 'A'; c <= 'Z'; ++c) {
            if (letters.find(c) != std::string::npos)
                continue;
            const std::string command = std::string(1, c) + "0";
            const std::string line = std::string("AT") + lead + command + "\r";
            const auto packet = DecodeAt(line);
            const std::vector<AtField> fields = AtFields(*packet);
            ASSERT_GE(fields.size(), 3u) << Shown(line);
            // The symbol alone, without a command list entry; the letter
            // starts a command of its own.
            EXPECT_EQ(Unknown(std::string(1, lead)), fields[1]) << Shown(line);
            EXPECT_EQ(AtFormatMultiple, packet->GetATPacketFormat()) << Shown(line);
            EXPECT_EQ((std::vector<WORD>{AtErrorUnexpectedField}), Errors(*packet)) << Shown(line);
            const auto alone = DecodeAt("AT" + command + "\r");
            std::vector<AtField> expected = AtFields(*alone);
            expected.insert(expected.begin() + 1, Unknown(std::string(1, lead)));
            EXPECT_EQ(expected, fields) << Shown(line);
            EXPECT_EQ(CommandList(*alone), CommandList(*packet)) << Shown(line);
        }
    }
}

struct LineCase
{
    const char* what;
    std::string input;
    AtDecoding expected;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.what << ": \"" << Shown(c.input) << "\"";
}

class AtSymbolLine : public testing::TestWithParam<LineCase>
{
};

TEST_P(AtSymbolLine, DecodesAsTheGrammarSays)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(c.expected, DecodingOf(*DecodeAt(c.input)));
}

const std::vector<WORD> kAtSymbolCommandsNone;
const std::vector<WORD> kAtSymbolCommandsUnexpectedField = {AtErrorUnexpectedField};
constexpr const char* kAtSymbolCommandsCommand = "AT Command";

// {fields, command list, format, request name, request and response field
// counts, errors}
const LineCase kLineCases[] = {
    {"two ampersand commands",
     "AT&C1&D2\r",
     {{Prefix(), Body("&C1"), Body("&D2"), Cr()}, {11, 15}, 322, kAtSymbolCommandsCommand, 4, 0, kAtSymbolCommandsNone}},
    {"two percent commands",
     "AT%C3%E1\r",
     {{Prefix(), Body("%C3"), Body("%E1"), Cr()}, {158, 161}, 322, kAtSymbolCommandsCommand, 4, 0, kAtSymbolCommandsNone}},
    {"a modem's set-up line",
     "AT&FE0V1&C1&D2\\N3%C1S0=0\r",
     {{Prefix(), Body("&F"), Body("E0"), Body("V1"), Body("&C1"), Body("&D2"), Body("\\N3"), Body("%C1"),
       Unknown("S0=0\r")},
      {17, 182, 221, 11, 15, 126, 156, AtUnknownCommand},
      322,
      kAtSymbolCommandsCommand,
      9,
      0,
      kAtSymbolCommandsUnexpectedField}},
    {"&K10: &K1, then an unknown digit",
     "AT&K10\r",
     {{Prefix(), Body("&K1"), Unknown("0\r")}, {29, AtUnknownCommand}, 322, kAtSymbolCommandsCommand, 3, 0, kAtSymbolCommandsUnexpectedField}},
    {"&V followed by another command", "AT&VE0\r",
     {{Prefix(), Body("&V"), Body("E0"), Cr()}, {73, 182}, 322, kAtSymbolCommandsCommand, 4, 0, kAtSymbolCommandsNone}},
    {"*X0: the star alone, then X0",
     "AT*X0\r",
     {{Prefix(), Unknown("*"), Body("X0"), Cr()}, {227}, 322, kAtSymbolCommandsCommand, 4, 0, kAtSymbolCommandsUnexpectedField}},
    {") before the CR",
     "AT)\r",
     {{Prefix(), Unknown(")"), Cr()}, {}, 320, kAtSymbolCommandsCommand, 3, 0, kAtSymbolCommandsUnexpectedField}},
    {"a symbol before a letter of no command",
     "AT-S0=1\r",
     {{Prefix(), Unknown("-"), Unknown("S0=1\r")}, {AtUnknownCommand}, 322, kAtSymbolCommandsCommand, 3, 0, kAtSymbolCommandsUnexpectedField}},
    {"two symbols, the second one's command",
     "AT@*H2\r",
     {{Prefix(), Unknown("@"), Body("*H2"), Cr()}, {241}, 322, kAtSymbolCommandsCommand, 4, 0, kAtSymbolCommandsUnexpectedField}},
    {"a symbol before an ampersand command",
     "AT:&D2\r",
     {{Prefix(), Unknown(":"), Body("&D2"), Cr()}, {15}, 322, kAtSymbolCommandsCommand, 4, 0, kAtSymbolCommandsUnexpectedField}},
    {"a symbol command before a response",
     "AT-Q1\r\r\nOK\r\n",
     {{Prefix(), Body("-Q1"), Cr(), Cr(), Lf(), Response("OK"), Cr(), Lf()},
      {260, 281},
      322,
      "AT Command And AT Command Response",
      7,
      1,
      kAtSymbolCommandsNone}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AtSymbolLine, testing::ValuesIn(kLineCases));

} // namespace
