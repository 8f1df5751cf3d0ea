// The letter commands of a command line: every letter with and without each
// of its digits, in either case, with its option number and format; digits
// a letter does not take; the letters that start no command; the letter A.
#include "AtTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

struct LetterRow
{
    char letter;
    const char* digits;
    WORD format;        // without a digit
    WORD option;
    WORD firstDigitFormat;  // the digits' ids follow on in the order listed
    WORD firstDigitOption;
};

const LetterRow kLetters[] = {
    {'B', "01", 170, 174, 171, 175},     {'C', "01", 173, 177, 174, 178},     {'E', "01", 177, 181, 178, 182},
    {'F', "01", 180, 184, 181, 185},     {'H', "01", 183, 187, 184, 188},     {'I', "01267", 186, 190, 187, 191},
    {'L', "0123", 192, 196, 193, 197},   {'M', "0123", 197, 201, 198, 202},   {'N', "012345", 202, 206, 203, 207},
    {'O', "01", 209, 213, 210, 214},     {'Q', "01", 212, 216, 213, 217},     {'V', "01", 215, 219, 216, 220},
    {'W', "012", 218, 222, 219, 223},    {'X', "01234", 222, 226, 223, 227},  {'Y', "01", 228, 232, 229, 233},
    {'Z', "01", 231, 235, 232, 236},
};

void PrintTo(const LetterRow& row, std::ostream* os)
{
    *os << row.letter;
}

class AtLetter : public testing::TestWithParam<LetterRow>
{
protected:
    // The line AT<command> CR decodes to the one command with the ids.
    static void ExpectCommand(const std::string& command, WORD option, WORD format)
    {
        const auto packet = DecodeAt("AT" + command + "\r");
        EXPECT_EQ((std::vector<AtField>{Prefix(), Body(command), Cr()}), AtFields(*packet)) << command;
        EXPECT_EQ(std::vector<WORD>{option}, CommandList(*packet)) << command;
        EXPECT_EQ(format, packet->GetATPacketFormat()) << command;
        std::string formatName = "AT";
        for (char c : command)
            formatName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(formatName, std::string(packet->GetATFormatName().c_str())) << command;
        EXPECT_EQ(std::vector<WORD>{}, Errors(*packet)) << command;
        // The value of the field in upper case has a name, the option's;
        // lower case has none.
        const bool upper = std::isupper(static_cast<unsigned char>(command[0])) != 0;
        DWORD bytes = 0;
        const std::string brief = packet->GetFieldBriefPattern(2, RadixBCD, bytes).c_str();
        const CString abbr = CAdvAnlzATCommandSpec::GetInstance()->GetFieldOptionAbbr(AtCommandBody, BitsOf(command));
        EXPECT_EQ(upper, !abbr.IsEmpty()) << command;
        if (upper) {
            EXPECT_EQ(std::string(abbr.c_str()), brief) << command;
        }
    }
};

TEST_P(AtLetter, EveryFormHasItsIds)
{
    const LetterRow& row = GetParam();
    const std::string letter(1, row.letter);
    const std::string lower(1, static_cast<char>(std::tolower(row.letter)));
    ExpectCommand(letter, row.option, row.format);
    ExpectCommand(lower, row.option, row.format);
    const std::string digits = row.digits;
    for (size_t i = 0; i < digits.size(); ++i) {
        const WORD format = static_cast<WORD>(row.firstDigitFormat + i);
        const WORD option = static_cast<WORD>(row.firstDigitOption + i);
        ExpectCommand(letter + digits[i], option, format);
        ExpectCommand(lower + digits[i], option, format);
    }
}

TEST_P(AtLetter, ADigitItDoesNotTakeIsLeftForTheNextPass)
{
    const LetterRow& row = GetParam();
    const std::string digits = row.digits;
    for (char d = '0'; d <= '9'; ++d) {
        if (digits.find(d) != std::string::npos)
            continue;
        const std::string line = std::string("AT") + row.letter + d + "\r";
        const auto packet = DecodeAt(line);
        EXPECT_EQ((std::vector<AtField>{Prefix(), Body(std::string(1, row.letter)), Unknown(std::string(1, d) + "\r")}),
                  AtFields(*packet))
            << line;
        EXPECT_EQ((std::vector<WORD>{row.option, AtUnknownCommand}), CommandList(*packet)) << line;
        EXPECT_EQ(AtFormatMultiple, packet->GetATPacketFormat()) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Letters, AtLetter, testing::ValuesIn(kLetters),
                         [](const testing::TestParamInfo<LetterRow>& info) {
                             return std::string(1, info.param.letter);
                         });

TEST(AtLetters, LettersOfNoCommandMakeTheLineUnknown)
{
    for (const char* body : {"G", "J", "K", "P", "R", "S", "T", "U", "S0=1", "p", "t", "k1"}) {
        const auto packet = DecodeAt(std::string("AT") + body + "\r");
        EXPECT_EQ((std::vector<AtField>{Prefix(), Unknown(std::string(body) + "\r")}), AtFields(*packet)) << body;
        EXPECT_EQ(std::vector<WORD>{AtUnknownCommand}, CommandList(*packet)) << body;
        EXPECT_EQ(AtFormatUnknownCommand, packet->GetATPacketFormat()) << body;
    }
}

TEST(AtLetters, CommandsFollowOneAnotherWithoutSeparators)
{
    // E takes no 5: E alone, then V1; a second digit ends the line.
    const auto packet = DecodeAt("ATEV1X42\r");
    EXPECT_EQ((std::vector<AtField>{Prefix(), Body("E"), Body("V1"), Body("X4"), Unknown("2\r")}),
              AtFields(*packet));
    EXPECT_EQ((std::vector<WORD>{181, 221, 231, AtUnknownCommand}), CommandList(*packet));
    EXPECT_EQ((std::vector<WORD>{AtErrorUnexpectedField}), Errors(*packet));
    const auto spaced = DecodeAt("ATE0 V1\r");
    EXPECT_EQ((std::vector<AtField>{Prefix(), Body("E0"), Unknown(" V1\r")}), AtFields(*spaced));
}

} // namespace
