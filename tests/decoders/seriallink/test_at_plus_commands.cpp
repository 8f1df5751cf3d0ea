// The extended commands after "+": the hands-free and headset commands in
// their accepted forms, upper case or all lower case; the identification
// and fax commands by their names in upper case; the ids each form
// records; the texts no command accepts.
#include "AtTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

struct PlusCase
{
    const char* text;  // the command text, upper case
    bool lowerCase;    // accepted all in lower case too
    WORD option;
    WORD format;
    const char* formatName;
};

void PrintTo(const PlusCase& c, std::ostream* os)
{
    *os << c.text;
}

// A test form ("=?") or read form ("?") records its own entry, every other
// accepted form the entry of its command's name.
const PlusCase kAccepted[] = {
    {"+CHLD", true, 296, 282, "AT+CHLD"},
    {"+CHLD=0", true, 296, 282, "AT+CHLD"},
    {"+CHLD=1", true, 296, 282, "AT+CHLD"},
    {"+CHLD=2", true, 296, 282, "AT+CHLD"},
    {"+CHLD=3", true, 296, 282, "AT+CHLD"},
    {"+CHLD=4", true, 296, 282, "AT+CHLD"},
    {"+CHLD=?", true, 297, 283, "AT+CHLD=?"},
    {"+CHUP", true, 298, 284, "AT+CHUP"},
    {"+CHUP=?", true, 299, 285, "AT+CHUP=?"},
    {"+CLIP", true, 300, 286, "AT+CLIP"},
    {"+CLIP=?", true, 301, 287, "AT+CLIP=?"},
    {"+CLIP?", true, 302, 288, "AT+CLIP?"},
    {"+CLIP=1", true, 300, 286, "AT+CLIP"},
    {"+CMER", true, 303, 289, "AT+CMER"},
    {"+CMER=?", true, 304, 290, "AT+CMER=?"},
    {"+CMER?", true, 305, 291, "AT+CMER?"},
    {"+CMER=3,0,0,1", true, 303, 289, "AT+CMER"},
    {"+CMER=", true, 303, 289, "AT+CMER"},
    {"+BINP", true, 306, 292, "AT+BINP"},
    {"+BINP=?", true, 307, 293, "AT+BINP=?"},
    {"+BINP?", true, 308, 294, "AT+BINP?"},
    {"+BINP=1", true, 306, 292, "AT+BINP"},
    {"+NREC=?", true, 310, 296, "AT+NREC=?"},
    {"+NREC?", true, 311, 297, "AT+NREC?"},
    {"+NREC=0", true, 309, 295, "AT+NREC"},
    {"+VGM", true, 312, 298, "AT+VGM"},
    {"+VGM=?", true, 313, 299, "AT+VGM=?"},
    {"+VGM?", true, 314, 300, "AT+VGM?"},
    {"+VGM=8", true, 312, 298, "AT+VGM"},
    {"+VGS", true, 315, 301, "AT+VGS"},
    {"+VGS=?", true, 316, 302, "AT+VGS=?"},
    {"+VGS?", true, 317, 303, "AT+VGS?"},
    {"+VGS=15", true, 315, 301, "AT+VGS"},
    // The prefix takes whatever follows, a second command too.
    {"+VGS=15+VGM=8", true, 315, 301, "AT+VGS"},
    {"+VGS=?X", true, 315, 301, "AT+VGS"},
    {"+CCWA", true, 318, 304, "AT+CCWA"},
    {"+CCWA=?", true, 319, 305, "AT+CCWA=?"},
    {"+CCWA?", true, 320, 306, "AT+CCWA?"},
    {"+CCWA=1", true, 318, 304, "AT+CCWA"},
    {"+GCAP", false, 321, 307, "AT+GCAP"},
    {"+GMI", false, 322, 308, "AT+GMI"},
    {"+GMM", false, 323, 309, "AT+GMM"},
    {"+GMR", false, 324, 310, "AT+GMR"},
    {"+FTS", false, 325, 311, "AT+FTS"},
    {"+FRS", false, 326, 312, "AT+FRS"},
    {"+FTM", false, 327, 313, "AT+FTM"},
    {"+FRM", false, 328, 314, "AT+FRM"},
    {"+FTH", false, 329, 315, "AT+FTH"},
    {"+FRH", false, 330, 316, "AT+FRH"},
    {"+FDT", false, 331, 317, "AT+FDT"},
    {"+FDR", false, 332, 318, "AT+FDR"},
    {"+FKS", false, 333, 319, "AT+FKS"},
};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class AtPlusCommand : public testing::TestWithParam<PlusCase>
{
protected:
    static void ExpectAccepted(const std::string& text, const PlusCase& c)
    {
        const auto packet = DecodeAt("AT" + text + "\r");
        EXPECT_EQ((AtDecoding{{Prefix(), Body(text), Cr()}, {c.option}, c.format, "AT Command", 3, 0, {}}),
                  DecodingOf(*packet))
            << text;
        EXPECT_EQ(c.formatName, std::string(packet->GetATFormatName().c_str())) << text;
    }
};

TEST_P(AtPlusCommand, IsAcceptedWithItsIds)
{
    const PlusCase& c = GetParam();
    ExpectAccepted(c.text, c);
    const std::string lower = Lower(c.text);
    if (c.lowerCase) {
        ExpectAccepted(lower, c);
    } else {
        const auto packet = DecodeAt("AT" + lower + "\r");
        EXPECT_EQ((std::vector<AtField>{Prefix(), Unknown(lower + "\r")}), AtFields(*packet)) << lower;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, AtPlusCommand, testing::ValuesIn(kAccepted));

TEST(AtPlusCommands, TextsNoCommandAcceptsAreUnknownToTheEnd)
{
    for (const std::string text : {"+", "+CHLD=12", "+CHLD=5", "+CHLD?", "+CHLD=", "+CHUP?", "+CHUP=1", "+NREC",
                                   "+nrec", "+NREC=1", "+Chld=1", "+chld=?X", "+CLI", "+CLIPX", "+VGS1", "+cLIP?",
                                   "+GCAP=?", "+GMI?", "+FTS=8", "+CIEV", "+CHLD "}) {
        const auto packet = DecodeAt("AT" + text + "\r");
        EXPECT_EQ((AtDecoding{{Prefix(), Unknown(text + "\r")},
                              {AtUnknownCommand},
                              AtFormatUnknownCommand,
                              "AT Command",
                              2,
                              0,
                              {AtErrorUnexpectedField}}),
                  DecodingOf(*packet))
            << Shown(text);
    }
}

TEST(AtPlusCommands, ACommandAfterOthersTakesTheRestOfTheLine)
{
    const auto packet = DecodeAt("ATE0&C1+chld=?\r\r\nOK\r\n");
    EXPECT_EQ((AtDecoding{{Prefix(), Body("E0"), Body("&C1"), Body("+chld=?"), Cr(), Cr(), Lf(), Response("OK"), Cr(),
                           Lf()},
                          {182, 11, 297, 281},
                          AtFormatMultiple,
                          "AT Command And AT Command Response",
                          9,
                          1,
                          {}}),
              DecodingOf(*packet));
    // The letter after the prefix form is its parameter, not a command.
    const auto prefixed = DecodeAt("AT+CMER=3E0\r");
    EXPECT_EQ((std::vector<AtField>{Prefix(), Body("+CMER=3E0"), Cr()}), AtFields(*prefixed));
}

} // namespace
