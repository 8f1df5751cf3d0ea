// The Search For Data Pattern dialog's radix changes: what the edit shows of
// the kept hex pattern in each radix, and the hex pattern after typing.
#include "app/search/SearchDataPatternDlg.h"

#include <gtest/gtest.h>

namespace {

constexpr int kHex = 2;
constexpr int kBinary = 4;
constexpr int kAscii = 7;

TEST(DataPatternRadix, ThePatternIsShownAndReadBackInEachRadix)
{
    const struct
    {
        int radix;
        const char* hex;
        const char* shown;
    } cases[] = {
        {kAscii, "4142", "AB"},
        {kBinary, "0F", "00001111"},
        {kBinary, "A5", "10100101"},
        {kHex, "0A", "0A"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(datapattern::ShownText(c.radix, c.hex), c.shown) << c.hex;
        // Typing what is shown gives the same pattern back.
        EXPECT_STREQ(datapattern::HexAfterTyping(c.radix, c.shown, c.hex), c.hex) << c.hex;
        EXPECT_STREQ(datapattern::PatternHex(c.radix, c.shown, c.hex), c.hex) << c.hex;
    }
    // Leaving the edit in hex makes whole bytes of the digits.
    EXPECT_STREQ(datapattern::WholeBytesHex("A"), "0A");
    EXPECT_STREQ(datapattern::WholeBytesHex("ABC"), "0ABC");
    EXPECT_STREQ(datapattern::WholeBytesHex("4142"), "4142");
    // Typing in ASCII rebuilds the pattern from the characters.
    EXPECT_STREQ(datapattern::HexAfterTyping(kAscii, "ABC", "4142"), "414243");
}

} // namespace
