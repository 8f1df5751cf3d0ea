/*
 * Checks how pattern text typed in some radix becomes a bit value with a don't-care mask, and how
 * integers turn into digit text and back. Two tables feed the masked and the plain parser, each
 * row giving a text, its limits and the expected result. The field tests use an overload that also
 * takes the current field, which lends its hidden bits to each question mark that has a partner
 * there. They read the result back through ToString where the shown text matters. Every test
 * builds its own objects, so the tests can run in any order.
 */
#include "common/AdvAnlzTools.h"

#include "support/BitTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::bytesOf;
using testsupport::fromBytes;

// ---------------------------------------------------------------------------
// Patterns with a mask

struct MaskedCase
{
    // Rows fill these members by position, and several neighbours share a type, so swapping two of
    // them would still compile and quietly change what the rows of both tables mean.
    const char* text;
    unsigned char radix;
    BitTextOrder order;
    // A 0 here sets no limit: "255" in decimal with both at 0 gets its natural 8 bits.
    DWORD minBits, maxBits;
    // The expected return value; when it is 0, the columns after it are not compared.
    int ok;
    DWORD bits;
    // A set mask bit means don't-care, and the data bit under it is expected to be 0: "X1" in
    // hexadecimal gives data 0x01 with mask 0xF0.
    ULONGLONG data, mask;
};

TEST(AdvAnlzTools, MaskedPatterns)
{
    // Cutting keeps the low bits: "ABC" is 1010 1011 1100, and a maximum of 6 leaves 111100, or
    // 0x3C. With the least significant bit on the left, binary text loses its last characters
    // instead, so "10110" cut to 3 keeps "101". A minimum can shorten too: "1F" with minimum 5 and
    // no maximum ends at 5 bits, not 8.
    const MaskedCase cases[] = {
        // Binary: X marks don't-care; the order picks which end is bit 0.
        {"1X0", RadixBinX, BitTextMsbLeft, 0, 0, 1, 3, 0b100, 0b010},
        {" 1x0 ", RadixBin, BitTextMsbLeft, 0, 0, 1, 3, 0b100, 0b010},
        {"1X0", RadixBinX, BitTextLsbLeft, 0, 0, 1, 3, 0b001, 0b010},
        {"1X0", RadixBinX, BitTextMsbLeft, 5, 0, 1, 5, 0b00100, 0b00010},  // new top bits 0, significant
        {"10110", RadixBin, BitTextMsbLeft, 0, 3, 1, 3, 0b110, 0},         // the top characters go
        {"10110", RadixBin, BitTextLsbLeft, 0, 3, 1, 3, 0b101, 0},
        {"1", RadixBin, BitTextMsbLeft, 4, 2, 1, 4, 0b0001, 0},  // maximum raised to the minimum
        {"111111", RadixBin, BitTextMsbLeft, 2, 4, 1, 4, 0xF, 0},
        {"102", RadixBin, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        // Hexadecimal: four bits a digit, X four don't-care bits.
        {"1F", RadixHex, BitTextMsbLeft, 0, 0, 1, 8, 0x1F, 0},
        {"1F", RadixHexX, BitTextLsbLeft, 0, 5, 1, 5, 0x1F, 0},
        {"1F", RadixHexX, BitTextLsbLeft, 5, 0, 1, 5, 0x1F, 0},
        {"X1", RadixHexX, BitTextMsbLeft, 0, 0, 1, 8, 0x01, 0xF0},
        {"ab", RadixHex, BitTextMsbLeft, 0, 0, 1, 8, 0xAB, 0},
        {"A", RadixHex, BitTextMsbLeft, 8, 0, 1, 8, 0x0A, 0},
        {"ABC", RadixHex, BitTextMsbLeft, 0, 6, 1, 6, 0x3C, 0},
        {"", RadixHexX, BitTextMsbLeft, 6, 0, 1, 6, 0, 0x3F},
        {"G1", RadixHex, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        {"?1", RadixHexX, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        // Decimal: digits, or X only.
        {"255", RadixDec, BitTextMsbLeft, 0, 0, 1, 8, 255, 0},
        {"255", RadixDec, BitTextMsbLeft, 0, 12, 1, 12, 255, 0},
        {"5", RadixDec, BitTextMsbLeft, 16, 0, 1, 3, 5, 0},  // the minimum takes no part
        {"0", RadixDec, BitTextMsbLeft, 0, 0, 1, 1, 0, 0},
        {"1", RadixDec, BitTextMsbLeft, 0, 0, 1, 1, 1, 0},
        {"2", RadixDec, BitTextMsbLeft, 0, 0, 1, 2, 2, 0},
        {"300", RadixDec, BitTextMsbLeft, 0, 4, 1, 4, 300 & 0xF, 0},
        {"9223372036854775807", RadixDec, BitTextMsbLeft, 0, 0, 1, 63, 0x7FFFFFFFFFFFFFFFull, 0},
        {"XXX", RadixDec, BitTextMsbLeft, 0, 0, 1, 10, 0, 0x3FF},  // 999 needs 10 bits
        {"xx", RadixDec, BitTextMsbLeft, 0, 4, 1, 4, 0, 0xF},
        {"1X", RadixDec, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        {"-1", RadixDec, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        // Not radixes of this parser.
        {"1", RadixFloat, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        {"a", RadixASCII, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
    };
    const CAdvAnlzTools tools;
    for (const MaskedCase& c : cases) {
        // The radix is an unsigned char, which a stream would print as a character, so the cast
        // makes it a number. The trace lasts for one pass of the loop and names the failing row.
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" radix " << int(c.radix) << " order " << c.order
                                        << " min " << c.minBits << " max " << c.maxBits);
        // Fresh objects for each row, so that no row can pass on bits left by the one before.
        CAdvAnlzData data, mask;
        EXPECT_EQ(c.ok, tools.ExtractMaskedData(c.text, c.radix, data, mask, c.order, c.minBits, c.maxBits));
        if (!c.ok)
            continue;
        // The lengths need their own check because the 64-bit values don't show leading zeros: "1"
        // widened to 4 bits still reads as 1. The mask must be as long as the data.
        EXPECT_EQ(c.bits, data.GetLength());
        EXPECT_EQ(c.bits, mask.GetLength());
        EXPECT_EQ(c.data, data.Cast64Bits());
        EXPECT_EQ(c.mask, mask.Cast64Bits());
    }
}

TEST(AdvAnlzTools, PlainPatterns)
{
    // The mask column goes unused, as ExtractData returns none. This parser refuses X and both X
    // radixes. An empty hexadecimal text succeeds with 0 bits even under a minimum of 4, where the
    // masked parser fills the minimum with don't-care bits. Leading zeros count towards the
    // length, so "01F" has 12 bits.
    const MaskedCase cases[] = {
        {"5", RadixDec, BitTextMsbLeft, 0, 0, 1, 3, 5, 0},
        {" 1234 ", RadixDec, BitTextMsbLeft, 0, 16, 1, 16, 1234, 0},
        {"12a", RadixDec, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        {"1010", RadixBin, BitTextMsbLeft, 0, 0, 1, 4, 0b1010, 0},
        {"1010", RadixBin, BitTextLsbLeft, 0, 0, 1, 4, 0b0101, 0},
        {"0001010", RadixBin, BitTextMsbLeft, 0, 3, 1, 7, 0b1010, 0},  // no length limits
        {"1X", RadixBin, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        {"0x1F", RadixHex, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        {"1f", RadixHex, BitTextMsbLeft, 0, 0, 1, 8, 0x1F, 0},
        {"01F", RadixHex, BitTextMsbLeft, 0, 0, 1, 12, 0x1F, 0},
        {"1F", RadixHex, BitTextLsbLeft, 0, 5, 1, 5, 0x1F, 0},
        {"", RadixHex, BitTextMsbLeft, 4, 0, 1, 0, 0, 0},
        {"X1", RadixHex, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        {"1", RadixHexX, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        {"1", RadixBinX, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
        {"1", RadixASCII, BitTextMsbLeft, 0, 0, 0, 0, 0, 0},
    };
    const CAdvAnlzTools tools;
    for (const MaskedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" radix " << int(c.radix) << " order " << c.order);
        CAdvAnlzData data;
        EXPECT_EQ(c.ok, tools.ExtractData(c.text, c.radix, data, c.order, c.minBits, c.maxBits));
        if (c.ok) {
            EXPECT_EQ(c.bits, data.GetLength());
            EXPECT_EQ(c.data, data.Cast64Bits());
        }
    }
}

// ---------------------------------------------------------------------------
// The entry controls' field parser

TEST(AdvAnlzTools, FieldParserKeepsTheCurrentBitsUnderAQuestionMark)
{
    const CAdvAnlzTools tools;
    // Current: 0x5A with its digit 5 partly don't-care (shown "?A").
    const CAdvAnlzMaskedField current(CAdvAnlzData(0x5A, 8), CAdvAnlzData(0x30, 8));
    // The checks below rest on this text. 0x5A with mask 0x30 is 01XX 1010, so the upper digit has
    // no single value and shows as a question mark.
    ASSERT_STREQ("?A", current.ToString(RadixHexX));

    CAdvAnlzMaskedField out;
    EXPECT_EQ(1, tools.ExtractMaskedData("?3", RadixHexX, out, current, BitTextMsbLeft, 0, 0));
    // The upper digit stays 01XX, stored as 0100 with mask 0011, and the typed 3 replaces the A.
    EXPECT_EQ(0x43u, out.Data().Cast32Bits());
    EXPECT_EQ(0x30u, out.Mask().Cast32Bits());
    EXPECT_STREQ("?3", out.ToString(RadixHexX));

    // A ? without a partner in the current value is four don't-care bits.
    const CAdvAnlzMaskedField plain(CAdvAnlzData(0x5A, 8), CAdvAnlzData(0x00, 8));
    EXPECT_EQ(1, tools.ExtractMaskedData("?3", RadixHexX, out, plain, BitTextMsbLeft, 0, 0));
    EXPECT_EQ(0x03u, out.Data().Cast32Bits());
    EXPECT_EQ(0xF0u, out.Mask().Cast32Bits());
    // Question marks pair up by their order, not by their position: the one typed as the low digit
    // takes over 01XX from the high digit of the current value.
    EXPECT_EQ(1, tools.ExtractMaskedData("1?", RadixHex, out, current, BitTextMsbLeft, 0, 0));
    EXPECT_EQ(0x14u, out.Data().Cast32Bits());  // 0001 01XX
    EXPECT_EQ(0x03u, out.Mask().Cast32Bits());

    // An odd-length current value lines its binary text up with its digits.
    const CAdvAnlzMaskedField six(CAdvAnlzData(0x2F, 6), CAdvAnlzData(0x10, 6));
    ASSERT_STREQ("?F", six.ToString(RadixHexX));
    // The six bits are 1X 1111, so the top digit is 001X. Keeping it and typing 0 gives 001X 0000,
    // which the maximum cuts to 1X 0000.
    EXPECT_EQ(1, tools.ExtractMaskedData("?0", RadixHexX, out, six, BitTextMsbLeft, 0, 6));
    EXPECT_EQ(6u, out.GetLength());
    EXPECT_EQ(0x20u, out.Data().Cast32Bits());
    EXPECT_EQ(0x10u, out.Mask().Cast32Bits());
}

TEST(AdvAnlzTools, FieldParserSetsTheFieldOnFailureToo)
{
    const CAdvAnlzTools tools;
    const CAdvAnlzMaskedField current(CAdvAnlzData(0x5A, 8));
    // Starts with three set bits, so anything left over after a failed call would show.
    CAdvAnlzMaskedField out(CAdvAnlzData(0x7, 3));

    // A refused text still replaces the field: it becomes as long as the minimum with every bit
    // don't-care. With a minimum of 0, as in the failures further down, it becomes empty.
    EXPECT_EQ(0, tools.ExtractMaskedData("G1", RadixHex, out, current, BitTextMsbLeft, 8, 0));
    EXPECT_EQ(8u, out.GetLength());
    EXPECT_EQ(0u, out.Data().Cast32Bits());
    EXPECT_EQ(0xFFu, out.Mask().Cast32Bits());

    // Empty text is not an error; it means that all bits of the minimum are don't-care.
    EXPECT_EQ(1, tools.ExtractMaskedData("", RadixHexX, out, current, BitTextMsbLeft, 4, 0));
    EXPECT_EQ(4u, out.GetLength());
    EXPECT_EQ(0xFu, out.Mask().Cast32Bits());

    EXPECT_EQ(0, tools.ExtractMaskedData("1X2", RadixDec, out, current, BitTextMsbLeft, 0, 0));
    EXPECT_EQ(0u, out.GetLength());
    EXPECT_EQ(0u, out.Mask().GetLength());

    // This success leaves two bits in the field, so the empty result after the next call must come
    // from the failure itself.
    EXPECT_EQ(1, tools.ExtractMaskedData("1x", RadixBinX, out, current, BitTextMsbLeft, 0, 0));
    EXPECT_EQ(0x2u, out.Data().Cast32Bits());
    EXPECT_EQ(0x1u, out.Mask().Cast32Bits());
    EXPECT_EQ(0, tools.ExtractMaskedData("12", RadixBinX, out, current, BitTextMsbLeft, 0, 0));
    EXPECT_EQ(0u, out.GetLength());

    // Two X digits stand for up to 99, which needs 7 bits; the maximum of 8 widens that, as it
    // does for plain decimal numbers.
    EXPECT_EQ(1, tools.ExtractMaskedData("XX", RadixDec, out, current, BitTextMsbLeft, 0, 8));
    EXPECT_EQ(8u, out.GetLength());
    EXPECT_STREQ("X", out.ToString(RadixDec));  // the decimal text of 0, masked
}

TEST(AdvAnlzTools, TextFieldParser)
{
    const CAdvAnlzTools tools;
    const CAdvAnlzMaskedField empty;
    CAdvAnlzMaskedField out;

    // The last character is byte 0 with order 1, so the text reads back.
    EXPECT_EQ(1, tools.ExtractMaskedData(" AB ", RadixASCII, out, empty, BitTextMsbLeft, 0, 0));
    // The outer spaces are dropped and the rest is stored backwards, B in byte 0 and A in byte 1.
    EXPECT_EQ((Bytes{'B', 'A'}), bytesOf(out.Data()));
    EXPECT_EQ(0u, out.Mask().Cast32Bits());
    EXPECT_STREQ("AB", out.ToString(RadixASCII));
    EXPECT_EQ(1, tools.ExtractMaskedData("a", RadixName, out, empty, BitTextMsbLeft, 16, 0));
    EXPECT_EQ(16u, out.GetLength());
    EXPECT_EQ(1, tools.ExtractMaskedData("", RadixASCII, out, empty, BitTextMsbLeft, 8, 0));
    EXPECT_EQ(8u, out.GetLength());
    EXPECT_EQ(0xFFu, out.Mask().Cast32Bits());

    // "a?" with the second character partly don't-care: a ? keeps it.
    const CAdvAnlzMaskedField current(fromBytes({0x62, 0x61}, 16), fromBytes({0x03, 0x00}, 16));
    // Byte 1 is shown first, as "a". Byte 0 is 0110 00XX, so it shows as a question mark in text,
    // while in hexadecimal only its low digit does.
    ASSERT_STREQ("a?", current.ToString(RadixASCII));
    ASSERT_STREQ("616?", current.ToString(RadixHexX));
    EXPECT_EQ(1, tools.ExtractMaskedData("a?", RadixASCII, out, current, BitTextMsbLeft, 0, 0));
    EXPECT_EQ((Bytes{0x60, 0x61}), bytesOf(out.Data()));
    EXPECT_EQ((Bytes{0x03, 0x00}), bytesOf(out.Mask()));

    // The first ? without a partner is 0; later ones are the character.
    EXPECT_EQ(1, tools.ExtractMaskedData("???", RadixASCII, out, current, BitTextMsbLeft, 0, 0));
    // Read from the last byte down: the first question mark takes the partner 0x60 with mask 0x03,
    // the second becomes a zero byte and the third a literal '?'. Neither of those two gets
    // don't-care bits, unlike in hexadecimal.
    EXPECT_EQ((Bytes{'?', 0x00, 0x60}), bytesOf(out.Data()));
    EXPECT_EQ((Bytes{0x00, 0x00, 0x03}), bytesOf(out.Mask()));
}

// ---------------------------------------------------------------------------
// Integer text helpers

TEST(AdvAnlzTools, IntegerTextHelpers)
{
    const CAdvAnlzTools tools;
    EXPECT_EQ(10, tools.Char2Int('A'));
    EXPECT_EQ(15, tools.Char2Int('F'));
    EXPECT_EQ(9, tools.Char2Int('9'));
    // No range check here: a letter past F simply yields its distance from '0', which is 23 for G.
    EXPECT_EQ('G' - '0', tools.Char2Int('G'));
    EXPECT_STREQ("001a", tools.Int2Str(0x1A));
    // Four digits is the least width, not a limit, whereas Str2Int below reads just the first four
    // characters of "12345".
    EXPECT_STREQ("12345", tools.Int2Str(0x12345));
    EXPECT_EQ(255, tools.Str2Int("00FF"));
    EXPECT_EQ(0x1234, tools.Str2Int("12345"));
    EXPECT_EQ(0xA, tools.Str2Int("A"));
    EXPECT_EQ(0, tools.Str2Int(""));
}

TEST(BitWiseOperator, DigitTexts)
{
    const CBitWiseOperator op;
    struct Case
    {
        CString text;
        CString expected;
    };
    // A width that is too small keeps the low digits, and one that is too large pads with zeros.
    // The 65-digit binary row goes past bit 63, where a plain 64-bit shift would be undefined.
    // ExtendZeroLeft gives an empty text, not its input, when the input already has the requested
    // length.
    const Case cases[] = {
        {op.IntToHex(0xABC, 2), "BC"},
        {op.IntToHex(0xABC, 5), "00ABC"},
        {op.IntToHex(0xFFFFFFFFFFFFFFFFull, 18), "00FFFFFFFFFFFFFFFF"},
        {op.IntToHex(5, 0), ""},
        {op.IntToBin(5, 4), "0101"},
        {op.IntToBin(5, 2), "01"},
        {op.IntToBin(1ull << 63, 65), CString("01") + CString('0', 63)},
        {op.IntToBin(5, -1), ""},
        {op.IntToDec(12345, 3), "345"},
        {op.IntToDec(7, 3), "007"},
        {op.IntToDec(0xFFFFFFFFFFFFFFFFull, 22), "0018446744073709551615"},
        {op.IntToDec(7, 0), ""},
        {op.ExtendZeroLeft("12", 4), "0012"},
        {op.ExtendZeroLeft("1234", 4), ""},
        {op.DeleteZeroLeft("0012"), "12"},
        {op.DeleteZeroLeft("000"), ""},
        {op.DeleteZeroLeft("100"), "100"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, c.text);

    EXPECT_EQ(11u, op.BinToInt("1011"));
    // A character that is no digit counts as 0 but keeps its place: "1a1" reads as 101, and "12a3"
    // below as 1203.
    EXPECT_EQ(5u, op.BinToInt("1a1"));
    EXPECT_EQ(0xFFFFFFFFFFull, op.BinToInt64(CString('1', 40)));
    // BinToInt returns 32 bits, so 40 ones don't fit; BinToInt64 above keeps them all.
    EXPECT_EQ(0xFFFFFFFFu, op.BinToInt(CString('1', 40)));
    EXPECT_EQ(1203u, op.DecToInt("12a3"));
    EXPECT_EQ(0x1AFu, op.HexToInt("1aF"));
    EXPECT_EQ(0x10u, op.HexToInt("1G"));
    // The second argument is a number of bits, not digits: 4 leaves one hexadecimal digit and 0
    // leaves nothing.
    EXPECT_EQ(0xFu, op.HexToInt("FFF", 4));
    EXPECT_EQ(0xFFFu, op.HexToInt("FFF", 32));
    EXPECT_EQ(0u, op.HexToInt("FFF", 0));
    EXPECT_EQ(0x80, op.Reverse(0x01));
    // Mirrors the bits within the byte: 0001 1100 becomes 0011 1000.
    EXPECT_EQ(0x38, op.Reverse(0x1C));
    EXPECT_EQ(0x8000, op.Reverse16(0x0001));
    EXPECT_EQ(0x2C48, op.Reverse16(0x1234));
}

} // namespace
