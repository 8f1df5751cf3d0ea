/*
 * Checks conversion between Windows-1252 and UTF-8, for single code points and for whole strings.
 * One table covers the bytes 0x80 to 0x9F, and a loop puts the 256 byte values through a round
 * trip as one string. Two parameterized suites follow: the first expects both directions to agree,
 * the second converts only from UTF-8 and shows what malformed or unmappable input turns into.
 */
#include "platform/Encoding.h"

#include <gtest/gtest.h>

namespace {

using platform::Cp1252ToUtf8;
using platform::Utf8ToCp1252;

// The whole 0x80..0x9F block, where Windows-1252 differs from Latin-1.
struct HighByte
{
    unsigned char byte;
    char32_t codePoint;
};

// The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character assigned and map to the code point
// of the same value. Without that the round trip below would lose them.
constexpr HighByte kHighBlock[] = {
    {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026},
    {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039},
    {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
    {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
    {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
    {0x9E, 0x017E}, {0x9F, 0x0178},
};

TEST(Encoding, HighBlockMapsExactlyBothWays)
{
    for (const HighByte& h : kHighBlock) {
        // The cast makes the byte print as a number; an unsigned char would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(h.byte));
        EXPECT_EQ(platform::Cp1252ToCodePoint(h.byte), h.codePoint);
        EXPECT_EQ(platform::CodePointToCp1252(h.codePoint), int(h.byte));
    }
}

TEST(Encoding, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // The string begins with a zero byte, so the conversion has to go by length and not stop at a
    // terminator.
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_TRUE(platform::IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

struct Conversion
{
    const char* name;
    std::string cp1252;
    std::string utf8;
};

class EncodingConversions : public testing::TestWithParam<Conversion>
{
};

TEST_P(EncodingConversions, ToUtf8AndBack)
{
    EXPECT_EQ(Cp1252ToUtf8(GetParam().cp1252), GetParam().utf8);
    EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), GetParam().cp1252);
}

// The e after \xDF is written as \x65 because a hex escape would swallow a following hex digit.
// The last pair passes explicit lengths, since a plain literal would end at its zero.
INSTANTIATE_TEST_SUITE_P(
    Texts, EncodingConversions,
    testing::Values(Conversion{"empty", "", ""},
                    Conversion{"ascii", "Saving Data ...", "Saving Data ..."},
                    Conversion{"latin1", "Gr\xFC\xDF\x65 \xE0 \xA9 \xFF", "Grüße à © ÿ"},
                    Conversion{"trademark", "Ostrelva\x99 Protocol Suite", "Ostrelva™ Protocol Suite"},
                    Conversion{"quotes", "\x93q\x94 \x91s\x92 \x85", "“q” ‘s’ …"},
                    Conversion{"euro", "\x80 5", "€ 5"},
                    Conversion{"embedded zero", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<Conversion>& info) {
        // GoogleTest does not accept spaces in parameter names, so "embedded zero" becomes
        // "embedded_zero".
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ')
                c = '_';
        return n;
    });

struct Lossy
{
    std::string utf8;
    std::string cp1252;
};

class EncodingUnmappable : public testing::TestWithParam<Lossy>
{
};

TEST_P(EncodingUnmappable, BecomesQuestionMark)
{
    EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), GetParam().cp1252);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingUnmappable,
    testing::Values(Lossy{"☃", "?"},                   // no Windows-1252 byte
                    Lossy{"a\xF0\x9F\x98\x80z", "a?z"},  // outside the BMP: one '?'
                    Lossy{"\xC2\x85", "?"},              // a C1 control that 0x85 does not stand for
                    Lossy{"\xC2\x81", "\x81"},           // an unassigned byte's own C1 control
                    Lossy{"a\xFF" "b", "a?b"},           // invalid byte
                    Lossy{"\xC0\xAF", "??"},             // overlong '/': not decoded to '/'
                    Lossy{"\xED\xA0\x80", "???"},        // a surrogate
                    Lossy{"\xE2\x82", "??"},             // cut short at the end
                    Lossy{"\xE2\x82q", "??q"}));         // cut short before a character

TEST(Encoding, Utf8Validation)
{
    EXPECT_TRUE(platform::IsValidUtf8("plain"));
    EXPECT_TRUE(platform::IsValidUtf8("Grüße ☃ \xF0\x9F\x98\x80"));
    EXPECT_FALSE(platform::IsValidUtf8("Gr\xFC\xDF"));
    EXPECT_FALSE(platform::IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(platform::IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_TRUE(platform::IsAscii("abc"));
    EXPECT_FALSE(platform::IsAscii("\x80"));
}

TEST(Encoding, AcceptsEveryStringType)
{
    // The same single byte is passed as a CString and as a std::string; a null pointer converts to
    // an empty string.
    const CString c("\x80");
    const std::string s("\x80");
    EXPECT_EQ(Cp1252ToUtf8(c), "€");
    EXPECT_EQ(Cp1252ToUtf8(s), "€");
    EXPECT_EQ(Cp1252ToUtf8(static_cast<const char*>(nullptr)), "");
}

} // namespace
