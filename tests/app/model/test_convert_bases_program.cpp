#include "app/model/ConvertBases.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using CB = ostrelva::CConvertBases;

TEST(ProgramConvertBases, SharesTheLibraryConversions)
{
    // The program's class is the library's with members of its own: one
    // implementation of the common conversions, both classes in one process.
    ::CConvertBases* base = nullptr;
    CB program;
    base = &program;
    EXPECT_STREQ("11XXXX", base->HexToBin("3X", 6));
    EXPECT_STREQ("11XXXX", CB::HexToBin("3X", 6));
    EXPECT_STREQ("0005", program.BinToHex2("101", 4, true));
}

TEST(ProgramConvertBases, PatternInRange)
{
    struct Case
    {
        const char* pattern;
        ULONGLONG low;
        ULONGLONG high;
        bool inRange;
    } cases[] = {
        {"5", 0x3, 0x7, true},
        {"8", 0x3, 0x7, false},
        {"2", 0x3, 0x7, false},
        {"X", 0x3, 0x7, true},
        {"10", 0x05, 0x20, true},    // 0x10 lies between 0x05 and 0x20
        {"92", 0x00, 0x7F, false},   // 0x92 lies above 0x7F
        {"1X", 0x18, 0x1A, true},    // 0x18..0x1A are among 0x10..0x1F
        {"2X", 0x05, 0x1F, false},
        {"X3", 0x14, 0x22, false},   // only 0x03, 0x13, 0x23, ... match
        {"X3", 0x14, 0x23, true},
        {"x?", 0xFE, 0xFF, true},
        {"0012", 0x12, 0x12, true},
        {"100", 0x00, 0xFF, false},
        {"5", 0x7, 0x3, false},      // an empty range
        {"", 0x10, 0x20, true},
        {"0000000000000000001", 0x0, 0x1, true},  // more than 16 digits: leading zeros only
        {"1000000000000000000", 0x0, ~0ULL, false},
        {"FFFFFFFFFFFFFFFF", 0x0, ~0ULL, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inRange, CB::IsPatternInRange(c.pattern, c.low, c.high) != 0) << c.pattern;
}

TEST(ProgramConvertBases, ValidPattern)
{
    struct Case
    {
        const char* text;
        unsigned char radix;
        DWORD length;
        bool valid;
    } cases[] = {
        {"AB", 2, 3, false},  // wrong length
        {"AB", 2, 2, true},
        {"aF09", 2, 0xFFFFFFFFu, true},
        {"AX", 2, 0xFFFFFFFFu, false},
        {"AX", 3, 0xFFFFFFFFu, true},
        {"A?", 3, 0xFFFFFFFFu, false},
        {"01xX", 5, 0xFFFFFFFFu, true},
        {"012", 5, 0xFFFFFFFFu, false},
        {"anything", 7, 0xFFFFFFFFu, true},
        {"", 5, 0xFFFFFFFFu, true},
        {"", 5, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, CB::IsValidPattern(c.text, c.radix, c.length) != 0) << c.text << " " << int(c.radix);
}

TEST(ProgramConvertBases, BitAndByteReversal)
{
    const std::array<unsigned char, 3> in{0x01, 0xC0, 0x5A};
    std::array<unsigned char, 3> out{};
    CB::ReverseBitsOfBytes(out.data(), in.data(), 3);
    EXPECT_EQ((std::array<unsigned char, 3>{0x80, 0x03, 0x5A}), out);

    // Twelve bits 0x001 (bit 0 set) reversed: bit 11 set.
    out.fill(0xFF);
    const std::array<unsigned char, 2> twelve{0x01, 0x00};
    CB::ReverseBitString(out.data(), twelve.data(), 12);
    EXPECT_EQ(0x00, out[0]);
    EXPECT_EQ(0x08, out[1]);
    EXPECT_EQ(0xFF, out[2]);  // only the bytes of the bit string are zeroed
    // Bits 0, 1 and 9 of ten bits go to 9, 8 and 0.
    const std::array<unsigned char, 2> ten{0x03, 0x02};
    CB::ReverseBitString(out.data(), ten.data(), 10);
    EXPECT_EQ(0x01, out[0]);
    EXPECT_EQ(0x03, out[1]);

    EXPECT_STREQ("5634AB12", CB::ReverseByteOrderOfText("12AB3456", 2));
    EXPECT_STREQ("12AB345", CB::ReverseByteOrderOfText("12AB345", 3));  // not whole bytes
    EXPECT_STREQ("0000111111110000", CB::ReverseByteOrderOfText("1111000000001111", 4));
    EXPECT_STREQ("cba", CB::ReverseByteOrderOfText("abc", 7));
}

TEST(ProgramConvertBases, FitLengthAndPatternParts)
{
    EXPECT_STREQ("0012", CB::FitLength("12", 4));
    EXPECT_STREQ("123", CB::FitLength("12345", 3));  // leftmost characters kept
    EXPECT_STREQ("12", CB::FitLength("12", 2));

    DWORD value = 0xDEAD, mask = 0xBEEF;
    CB::PatternToValueAndMask("1X0x1", &value, &mask);
    EXPECT_EQ(0x11u, value);
    EXPECT_EQ(0x0Au, mask);
    CB::PatternToValueAndMask(CString('X', 33), &value, &mask);  // too long for 32 bits
    EXPECT_EQ(0u, value);
    EXPECT_EQ(0u, mask);
}

} // namespace
