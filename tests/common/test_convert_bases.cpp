/*
 * Checks conversions between binary, hexadecimal, decimal, character and byte forms of a value,
 * along with validity checks and pattern matching. Most tests run small tables of inputs through
 * static functions of one class and compare the exact text or number returned. Two marks run
 * through the patterns: X for a don't-care digit and ? for a digit that cannot be expressed or is
 * unknown. The tests also fix how partial groups are padded, which end is cut when a width is too
 * small, and what bad, empty or oversized input returns. Byte conversions carry don't-care bits in
 * a separate mask, where a set bit means X.
 */
#include "common/ConvertBases.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using CB = CConvertBases;

// An input and the text expected for it, shared by the tests whose conversions need no further
// argument.
struct ConvertBasesTextCase
{
    const char* in;
    const char* out;
};

TEST(ConvertBasesDigits, HexDigitValuesAndGroups)
{
    EXPECT_EQ(0, CB::HexCharToInt('0'));
    EXPECT_EQ(9, CB::HexCharToInt('9'));
    EXPECT_EQ(10, CB::HexCharToInt('A'));
    EXPECT_EQ(15, CB::HexCharToInt('f'));
    // A character that is no hex digit counts as 0, so the result alone cannot tell 'G' or 'X'
    // from '0'.
    EXPECT_EQ(0, CB::HexCharToInt('G'));
    EXPECT_EQ(0, CB::HexCharToInt('X'));

    // The character form keeps the case of x in its four-character group, and a character it does
    // not know gives four question marks.
    const ConvertBasesTextCase toBin[] = {{"0", "0000"}, {"5", "0101"}, {"a", "1010"}, {"F", "1111"},
                              {"X", "XXXX"}, {"x", "xxxx"}, {"?", "????"}, {"g", "????"}};
    for (const auto& c : toBin)
        EXPECT_STREQ(c.out, CB::Hex1ToBin4(c.in[0])) << c.in;
    // The one-character text form writes a lower-case x as upper-case X.
    EXPECT_STREQ("XXXX", CB::Hex1ToBin4(CString("x")));
    EXPECT_STREQ("1100", CB::Hex1ToBin4(CString("C")));
    // The text form needs exactly one character, so two characters or none give the unknown group.
    EXPECT_STREQ("????", CB::Hex1ToBin4(CString("12")));
    EXPECT_STREQ("????", CB::Hex1ToBin4(CString()));

    // A group becomes X only when all four characters are X in either case. A mix such as "1X00",
    // a foreign digit or a length other than four gives "?".
    const ConvertBasesTextCase toHex[] = {{"0000", "0"}, {"1001", "9"}, {"1111", "F"}, {"XXXX", "X"}, {"xXxX", "X"},
                              {"1X00", "?"}, {"012", "?"},  {"0210", "?"}, {"00000", "?"}};
    for (const auto& c : toHex) {
        EXPECT_STREQ(c.out, CB::Bin4ToHex1(c.in)) << c.in;
        // The character version has to agree with the text version on the same input, bad groups
        // included.
        EXPECT_EQ(c.out[0], CB::Bin4ToHex1char(c.in)) << c.in;
    }
    // Two upper-case digits come back even for a small value, so 0x0A keeps its leading zero.
    EXPECT_STREQ("0A", CB::_i8ToHex(0x0A));
    EXPECT_STREQ("FF", CB::_i8ToHex(0xFF));
}

TEST(ConvertBasesText, BinaryToHexKeepsDontCareDigits)
{
    // Groups are counted from the right. "10X1X" splits into "1" and "0X1X": the first is padded
    // to 0001 and gives 1, the second mixes X with digits and gives ?.
    const ConvertBasesTextCase cases[] = {
        {"10X1X", "1?"},  // partial first group "1" padded with 0
        {"XX1010", "XA"}, // an all-X partial first group is padded with X
        {"xx1010", "XA"}, // upper-cased first
        {"X1010", "XA"},
        {"1X1010", "?A"}, // a partial group with any other digit is padded with 0
        {"11110000", "F0"},
        {"1", "1"},
        {"", ""},
        {"XXXXXXXX", "XX"},
        {"0X0X0000", "?0"},
    };
    // The flag makes no difference for these inputs, so both settings are held to the same answer.
    for (const auto& c : cases) {
        EXPECT_STREQ(c.out, CB::BinToHex(c.in, false)) << c.in;
        EXPECT_STREQ(c.out, CB::BinToHex(c.in, true)) << c.in;
    }
}

TEST(ConvertBasesText, BinaryToHexWithDigitCount)
{
    // 101 is padded to 0101, which is 5, and the digit count 4 then adds three zeros. A count of
    // -1 keeps the natural length.
    EXPECT_STREQ("0005", CB::BinToHex2("101", 4, true));
    EXPECT_STREQ("5", CB::BinToHex2("101", -1, true));
    EXPECT_STREQ("34", CB::BinToHex2("000100110100", 2, false));  // rightmost digits kept
    // zeros forces 0 padding even where the first group is all X.
    EXPECT_STREQ("?A", CB::BinToHex2("XX1010", -1, true));
    // Without the zeros flag the first group "XX" is filled to XXXX and gives X. With it the group
    // becomes 00XX, a mix, and gives ?.
    EXPECT_STREQ("XA", CB::BinToHex2("XX1010", -1, false));
    // Digits added to reach the count are 0 even when the first real digit is X.
    EXPECT_STREQ("00XA", CB::BinToHex2("XX1010", 4, false));
}

TEST(ConvertBasesText, HexToBinaryWithBitCount)
{
    // A bit count cuts or pads on the left: "3X" is 0011XXXX and 6 bits keep 11XXXX, while "A5" at
    // 10 bits gains two zeros. A count of -1 leaves whole groups of four.
    struct Case
    {
        const char* hex;
        int bits;
        const char* bin;
    } cases[] = {
        {"3X", 6, "11XXXX"},
        {"3X", -1, "0011XXXX"},
        {"3x", -1, "0011xxxx"},
        {"A5", 10, "0010100101"},
        {"FF", 7, "1111111"},
        {"1?", -1, "0001????"},
        {"", 4, "0000"},
        {"", -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.bin, CB::HexToBin(c.hex, c.bits)) << c.hex << " " << c.bits;
}

TEST(ConvertBasesText, HexToBinaryTakesUnknownDigitsFromTheCurrentPattern)
{
    // '?' takes the four binary digits at its own digit position.
    EXPECT_STREQ("1X0X1010", CB::HexToBin("?A", CString("1X0X0000")));
    // 3 gives 0011, and ? in second place takes the pattern's second group, 1X01.
    EXPECT_STREQ("00111X01", CB::HexToBin("3?", CString("00001X01")));
    // The current pattern is first extended to whole groups, with X when its
    // leading characters are X, else with 0.
    EXPECT_STREQ("XXXX0101", CB::HexToBin("?5", CString("XX00001111")));
    // The ten characters are extended to 001X 0000 1111. Positions count from the left, so the
    // first digit ? takes 001X and the 5 overrides the second group.
    EXPECT_STREQ("001X0101", CB::HexToBin("?5", CString("1X00001111")));
    // The result is cut to the current pattern's length when that is shorter.
    EXPECT_STREQ("XX10101", CB::HexToBin("?5", CString("XX10000")));
    // A5 gives 10100101, and the four-character pattern keeps its rightmost four. A longer pattern
    // does not widen the result, as the next check shows.
    EXPECT_STREQ("0101", CB::HexToBin("A5", CString("0000")));
    EXPECT_STREQ("10100101", CB::HexToBin("A5", CString("000000000000")));
    // A '?' with no group of the current pattern at its position stays "????".
    EXPECT_STREQ("????", CB::HexToBin("1?", CString("0000")));
    EXPECT_STREQ("0????", CB::HexToBin("1??", CString("11110")));
}

TEST(ConvertBasesText, Base1ToBase2ConvertsOnlyBinaryAndHex)
{
    EXPECT_STREQ("1?", CB::Base1ToBase2(CB::Binary, CB::Hexadecimal, "10X1X"));
    EXPECT_STREQ("0011XXXX", CB::Base1ToBase2(CB::Hexadecimal, CB::Binary, "3X"));
    // With equal bases the text comes back untouched, not padded to whole groups.
    EXPECT_STREQ("101", CB::Base1ToBase2(CB::Binary, CB::Binary, "101"));
    EXPECT_STREQ("3X", CB::Base1ToBase2(CB::Hexadecimal, CB::Hexadecimal, "3X"));
    EXPECT_STREQ("12", CB::Base1ToBase2(static_cast<CB::NumBaseEnum>(1), CB::Binary, "12"));
}

TEST(ConvertBasesText, DecimalConversions)
{
    EXPECT_STREQ("10", CB::BinToDec("1010"));
    EXPECT_STREQ("0", CB::BinToDec("10X0"));  // not a number
    // 64 ones are the largest value that fits. One more digit gives "0", the same answer as for a
    // text that is not a number.
    EXPECT_STREQ("18446744073709551615", CB::BinToDec(CString('1', 64)));
    EXPECT_STREQ("0", CB::BinToDec(CString('1', 65)));

    EXPECT_STREQ("1010", CB::DecToBin("10"));
    EXPECT_STREQ("0", CB::DecToBin("0"));
    EXPECT_STREQ("0", CB::DecToBin("abc"));
    EXPECT_STREQ("11111111", CB::DecToBin(" 255"));
    // A negative number is written as its 64-bit two's complement, so -1 equals the largest
    // unsigned value in the next check.
    EXPECT_STREQ(CString('1', 64), CB::DecToBin("-1"));
    EXPECT_STREQ(CString('1', 64), CB::DecToBin("18446744073709551615"));
    EXPECT_STREQ("00001010", CB::DecToBin(CString("10"), 8));
    EXPECT_STREQ("010", CB::DecToBin(CString("10"), 3));  // rightmost digits kept

    EXPECT_STREQ("10", CB::HexToDec("A"));
    EXPECT_STREQ("255", CB::HexToDec("ff"));
    EXPECT_STREQ("4096", CB::HexToDec("1000"));
    EXPECT_STREQ("18446744073709551615", CB::HexToDec("FFFFFFFFFFFFFFFF"));
    EXPECT_STREQ("0", CB::HexToDec(""));
}

TEST(ConvertBasesText, IntegerTexts)
{
    EXPECT_STREQ("-42", CB::IntToDec(-42));
    EXPECT_STREQ("9223372036854775807", CB::IntToDec(0x7FFFFFFFFFFFFFFFLL));

    EXPECT_STREQ("0", CB::IntToBin(0LL));
    EXPECT_STREQ("101", CB::IntToBin(5LL));
    // The signed form writes the 64-bit pattern without leading zeros: one digit for 0, all 64 for
    // a negative number.
    EXPECT_STREQ(CString('1', 64), CB::IntToBin(-1LL));
    EXPECT_STREQ("1" + CString('0', 63), CB::IntToBin(static_cast<LONGLONG>(0x8000000000000000ULL)));

    EXPECT_STREQ("00000101", CB::IntToBin(5ULL, 8));
    EXPECT_STREQ("01", CB::IntToBin(5ULL, 2));  // low digits kept
    EXPECT_STREQ("", CB::IntToBin(5ULL, 0));
    // A width beyond 64 is filled with 0, so the all-ones value is not extended as if it had a
    // sign.
    EXPECT_STREQ("0" + CString('1', 64), CB::IntToBin(~0ULL, 65));

    // These digits are lower case, unlike those of _i8ToHex and BinToHex.
    EXPECT_STREQ("00ab", CB::IntToHex(0xAB, 4));
    EXPECT_STREQ("cd", CB::IntToHex(0xABCD, 2));
    EXPECT_STREQ("ff", CB::IntToHex(-1, 2));
    // -1 is taken as a 64-bit pattern of sixteen f digits, and the seventeenth place is filled
    // with 0.
    EXPECT_STREQ("0ffffffffffffffff", CB::IntToHex(-1, 17));
    EXPECT_STREQ("", CB::IntToHex(1, 0));

    char buffer[12];
    // The filler shows which characters were written: after eight digits the next three must still
    // be '#'.
    std::memset(buffer, '#', sizeof buffer);
    CB::IntToString(5, buffer, 8);
    EXPECT_EQ(std::string("00000101###"), std::string(buffer, 11));  // no terminator written
    CB::IntToString(0x1FF, buffer, 4);
    // 0x1FF is nine ones in binary; only the low four digits are written over the start of the
    // buffer.
    EXPECT_EQ(std::string("1111"), std::string(buffer, 4));
}

TEST(ConvertBasesText, CharacterTexts)
{
    EXPECT_STREQ("AB", CB::BinToTxt("0100000101000010"));
    // Groups of eight are taken from the left here, so the three characters left over are at the
    // end. BinToHex groups from the right instead.
    EXPECT_STREQ("A", CB::BinToTxt("01000001101"));   // short last group dropped
    EXPECT_STREQ("?", CB::BinToTxt("0100X001"));      // a bad group gives '?'
    EXPECT_STREQ("", CB::BinToTxt("0100"));
    // Where char is signed, 0xE9 is negative, yet it must give just "E9". The newline shows that a
    // small code keeps its leading zero, 0A.
    EXPECT_STREQ("41E90A", CB::TxtToHex(CString("A\xE9\n")));
    EXPECT_STREQ("", CB::TxtToHex(""));
    EXPECT_STREQ("AB", CB::HexToTxt("4142"));
    // The pairs 41 and 6a give "Aj", and the single 7 becomes the character with code 7.
    EXPECT_STREQ("Aj\x07", CB::HexToTxt("416a7"));     // a lone last digit is kept
    const CString high = CB::HexToTxt("E9");
    ASSERT_EQ(1, high.GetLength());
    // The cast is needed because char may be signed, and the character would then compare as a
    // negative number.
    EXPECT_EQ(0xE9, static_cast<unsigned char>(high[0]));
}

TEST(ConvertBasesText, HexBytesWithMask)
{
    // The filler 0xEE differs from the values expected below, so a byte that was not written can
    // be recognised.
    std::array<unsigned char, 3> data{0xEE, 0xEE, 0xEE}, mask{0xEE, 0xEE, 0xEE};
    CB::HexToByte("1X", data.data(), mask.data());
    EXPECT_EQ(0x10, data[0]);
    // X sets the four mask bits of its digit and leaves the data bits 0, so "1X" gives data 0x10
    // with mask 0x0F.
    EXPECT_EQ(0x0F, mask[0]);
    EXPECT_EQ(0xEE, data[1]);  // only length / 2 bytes are written

    // "xA" and "b5" fill two bytes, and the fifth character has no partner and is ignored. The
    // third byte keeps its filler.
    CB::HexToByte("xAb5F", data.data(), mask.data());
    EXPECT_EQ((std::array<unsigned char, 3>{0x0A, 0xB5, 0xEE}), data);
    EXPECT_EQ((std::array<unsigned char, 3>{0xF0, 0x00, 0xEE}), mask);

    // The mask may be null when only the data is wanted.
    CB::HexToByte("C3", data.data(), nullptr);
    EXPECT_EQ(0xC3, data[0]);

    data.fill(0x77);
    CB::HexToByte("F", data.data(), mask.data());
    EXPECT_EQ(0x77, data[0]);  // nothing written for a single digit

    // And back: X for a whole masked nibble, ? for a partly masked one.
    const unsigned char bytes[] = {0x12, 0xA0, 0x3C};
    // Mask 0x81 sets one bit in each half of 0x3C, so neither half is wholly masked and both give
    // ?. Mask 0x0F covers the low half of 0xA0, giving "AX".
    const unsigned char masks[] = {0x00, 0x0F, 0x81};
    CString hex("pre:");
    CB::ByteToHex(bytes, masks, hex, 3);
    EXPECT_STREQ("pre:12AX??", hex);
    // ByteToHex appends to its text, as the kept "pre:" shows, so the text is emptied before the
    // next check.
    hex.Empty();
    CB::ByteToHex(bytes, nullptr, hex, 3);
    EXPECT_STREQ("12A03C", hex);
}

TEST(ConvertBasesText, BinaryBytesWithMask)
{
    const unsigned char bytes[] = {0x81, 0x0F};
    const unsigned char masks[] = {0x00, 0xF0};
    CString bin;
    CB::ByteToBin(bytes, masks, bin, 2);
    EXPECT_STREQ("10000001XXXX1111", bin);
    CB::ByteToBin(bytes, nullptr, bin, 1);  // appends
    EXPECT_STREQ("10000001XXXX111110000001", bin);

    std::array<unsigned char, 3> data{0xEE, 0xEE, 0xEE}, mask{0xEE, 0xEE, 0xEE};
    // The second group X1X00111 gives data 01000111, which is 0x47, and mask 10100000, which is
    // 0xA0.
    CB::BinToByte("1000000xX1X0011101", data.data(), mask.data());  // trailing "01" ignored
    EXPECT_EQ(0x80, data[0]);
    EXPECT_EQ(0x01, mask[0]);
    EXPECT_EQ(0x47, data[1]);
    EXPECT_EQ(0xA0, mask[1]);
    EXPECT_EQ(0xEE, data[2]);
    // Each 2 sets no data bit, so the low half of the byte is 0. The mask is again optional.
    CB::BinToByte("10102222", data.data(), nullptr);
    EXPECT_EQ(0xA0, data[0]);
}

TEST(ConvertBasesText, ExtendAndComplement)
{
    // The last argument chooses the side that is filled: true for the left, false for the right.
    // It has no effect on cutting.
    EXPECT_STREQ("0012", CB::ExtendString("12", '0', 4, true));
    EXPECT_STREQ("12  ", CB::ExtendString("12", ' ', 4, false));
    EXPECT_STREQ("345", CB::ExtendString("12345", '0', 3, true));
    EXPECT_STREQ("345", CB::ExtendString("12345", '0', 3, false));  // rightmost either way
    EXPECT_STREQ("12", CB::ExtendString("12", '0', 2, true));

    // The length is raised to the next multiple of four, and a text already at one, the empty text
    // included, stays as it is.
    EXPECT_STREQ("0101", CB::ExtendZeroLeft("101"));
    EXPECT_STREQ("0000", CB::ExtendZeroLeft("0000"));
    EXPECT_STREQ("", CB::ExtendZeroLeft(""));
    EXPECT_STREQ("00110101", CB::ExtendZeroLeft("110101"));

    EXPECT_STREQ("01X", CB::Complement("10x"));
    // One character outside 0, 1 and X empties the whole result, so an empty answer can also mean
    // bad input.
    EXPECT_STREQ("", CB::Complement("102"));
    EXPECT_STREQ("", CB::Complement(""));
}

TEST(ConvertBasesNumbers, ValidityChecks)
{
    // With second argument 0 only the digits 0 and 1 pass; with 1, X in either case passes too. An
    // empty text counts as valid.
    EXPECT_TRUE(CB::IsBin("0110", 0));
    EXPECT_FALSE(CB::IsBin("01X0", 0));
    EXPECT_TRUE(CB::IsBin("01Xx", 1));
    EXPECT_FALSE(CB::IsBin("012", 1));
    EXPECT_TRUE(CB::IsBin("", 0));
    EXPECT_TRUE(CB::IsHex("09afAFXx?"));
    EXPECT_FALSE(CB::IsHex("0G"));
    EXPECT_FALSE(CB::IsHex("1 2"));
    EXPECT_TRUE(CB::IsHex(""));
}

TEST(ConvertBasesNumbers, BinaryValues)
{
    struct Case
    {
        CString text;
        int b;
        int b8;
        DWORD b32;
        ULONGLONG b64;
    } cases[] = {
        {"101", 5, 5, 5, 5},
        {"111111111", 255, 0, 511, 511},  // btoi keeps 8 bits; _btoi8 refuses 9 characters
        {"10102", 0, '?', 0, 0},
        {"1X", 0, '?', 0, 0},
        {"", 0, 0, 0, 0},
        {CString('1', 32), 255, 0, 0xFFFFFFFFu, 0xFFFFFFFFull},
        {CString('1', 33), 255, 0, 0, 0x1FFFFFFFFull},
        {"1" + CString('0', 63), 0, 0, 0, 0x8000000000000000ull},
        {CString('1', 65), 255, 0, 0, 0},
    };
    // The four readers differ on long input. Nine ones are 511: btoi keeps the low 8 bits, 255,
    // _btoi8 gives 0, and the wider two read it whole. _btoi32 gives 0 above 32 digits and _btoi64
    // above 64, while a bad character makes _btoi8 return '?' and the others 0.
    for (const auto& c : cases) {
        EXPECT_EQ(c.b, CB::btoi(c.text)) << c.text;
        EXPECT_EQ(c.b8, CB::_btoi8(c.text)) << c.text;
        EXPECT_EQ(c.b32, CB::_btoi32(c.text)) << c.text;
        EXPECT_EQ(c.b64, CB::_btoi64(c.text)) << c.text;
    }
    EXPECT_EQ(0x1A, CB::htoi("1a"));
    EXPECT_EQ(0x10F, CB::htoi("10F"));
    EXPECT_EQ(0x102, CB::htoi("1G2"));  // a non-digit counts as 0
    // Eight F digits fill all 32 bits, which read as a signed int is -1.
    EXPECT_EQ(-1, CB::htoi("FFFFFFFF"));

    EXPECT_EQ(1, CB::GetDigitsNo(0));
    EXPECT_EQ(1, CB::GetDigitsNo(9));
    EXPECT_EQ(2, CB::GetDigitsNo(10));
    EXPECT_EQ(10, CB::GetDigitsNo(2147483647));
    // The sign is not counted, so -123 has three digits; 0 counts as one.
    EXPECT_EQ(3, CB::GetDigitsNo(-123));
}

TEST(ConvertBasesNumbers, PatternMatching)
{
    // For Match the lengths must be equal. X in either text and either case matches the character
    // opposite, but letters otherwise compare with case.
    struct Case
    {
        const char* a;
        const char* b;
        bool match;
    } matches[] = {
        {"1010", "1010", true}, {"1X10", "1010", true}, {"1010", "10x0", true}, {"1010", "1011", false},
        {"101", "1010", false}, {"", "", true},         {"", "X", false},       {"ab", "AB", false},
    };
    for (const auto& c : matches)
        EXPECT_EQ(c.match, CB::Match(c.a, c.b) != 0) << c.a << " / " << c.b;

    // For MatchExt an X at the end of the second text also covers what remains, so "12X" accepts
    // "12345". In the middle it stands for one character, so "1X3" does not. Letters match without
    // regard to case.
    Case ext[] = {
        {"12345", "12X", true}, {"12345", "1X3", false}, {"123", "1X3", true},  {"ab3", "AB3", true},
        {"12", "123", false},   {"1x3", "1F3", true},    {"12345", "", false},  {"", "", true},
        {"123", "12x", true},
    };
    for (const auto& c : ext)
        EXPECT_EQ(c.match, CB::MatchExt(c.a, c.b) != 0) << c.a << " / " << c.b;
}

} // namespace
