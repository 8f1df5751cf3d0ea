// The data pattern: text conversions with don't-care digits, mask-aware
// comparison and search, data-block references, and its archive and flat
// records (golden bytes worked out by hand from the record layout).
#include "app/model/DataPattern.h"

#include "app/model/DataBlockList.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

CDataPattern hex(const char* text)
{
    CDataPattern p;
    p.SetHexText(text);
    return p;
}

Bytes bytesOf(const CDataPattern& p)
{
    return p.GetBytes() ? Bytes(p.GetBytes(), p.GetBytes() + p.GetLength()) : Bytes();
}

Bytes maskOf(const CDataPattern& p)
{
    return p.GetMask() ? Bytes(p.GetMask(), p.GetMask() + p.GetLength()) : Bytes();
}

Bytes store(CDataPattern& p)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        p.Serialize(ar);
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

void load(CDataPattern& p, const Bytes& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    p.Serialize(ar);
}

// A data block of the given bit characters, appended to a collection.
CDataBlock* addBlock(CDataBlockList& list, const char* bits)
{
    list.AddEmpty(1);
    CDataBlock* block = list.GetAt(list.GetSize() - 1);
    block->InsertBits(bits, static_cast<DWORD>(std::strlen(bits)), 0);
    return block;
}

// --- text forms ---------------------------------------------------------------

TEST(DataPattern, HexTextKeepsDontCareNibbles)
{
    const CDataPattern p = hex("1X");
    EXPECT_EQ(bytesOf(p), Bytes{0x10});
    EXPECT_EQ(maskOf(p), Bytes{0x0F});
    EXPECT_TRUE(p.HasMask());
    EXPECT_EQ(p.GetHexText(), "1X");
    EXPECT_EQ(p.GetBinText(), "0001XXXX");
}

TEST(DataPattern, TextFormsOfBytesAndMasks)
{
    struct Case
    {
        const char* input;   // hexadecimal or, when binary is set, binary text
        bool binary;
        Bytes data;
        Bytes mask;          // empty: no mask
        const char* hexOut;
        const char* binOut;
    };
    const Case cases[] = {
        {"a5", false, {0xA5}, {}, "A5", "10100101"},
        // An odd last digit is dropped.
        {"123", false, {0x12}, {}, "12", "00010010"},
        {"XX01", false, {0x00, 0x01}, {0xFF, 0x00}, "XX01", "XXXXXXXX00000001"},
        // A nibble only partly don't care shows "?".
        {"0000XX00", true, {0x00}, {0x0C}, "0?", "0000XX00"},
        // A binary tail short of a byte is dropped; 'x' is a don't-care bit.
        {"1111000x101", true, {0xF0}, {0x01}, "F?", "1111000X"},
    };
    for (const Case& c : cases) {
        CDataPattern p;
        if (c.binary)
            p.SetBinText(c.input);
        else
            p.SetHexText(c.input);
        EXPECT_EQ(bytesOf(p), c.data) << c.input;
        EXPECT_EQ(maskOf(p), c.mask) << c.input;
        EXPECT_EQ(p.HasMask(), c.mask.empty() ? FALSE : TRUE) << c.input;
        EXPECT_EQ(p.GetHexText(), c.hexOut) << c.input;
        EXPECT_EQ(p.GetBinText(), c.binOut) << c.input;
    }
}

TEST(DataPattern, ReversedTextsReverseTheBitsOfEveryByte)
{
    const CDataPattern p = hex("1X");
    // 0x10 reversed is 0x08, the mask 0x0F reversed 0xF0.
    EXPECT_EQ(p.GetHexText(TRUE), "X8");
    EXPECT_EQ(p.GetBinText(TRUE), "XXXX1000");
}

TEST(DataPattern, FillMakesZeroOneOrDontCareBytes)
{
    CDataPattern p;
    ASSERT_TRUE(p.Fill('1', 3));
    EXPECT_EQ(p.GetHexText(), "FFFFFF");
    EXPECT_FALSE(p.HasMask());

    ASSERT_TRUE(p.Fill('x', 8));
    EXPECT_EQ(p.GetLength(), 8);
    EXPECT_TRUE(p.HasMask());
    EXPECT_EQ(p.GetHexText(), "XXXXXXXXXXXXXXXX");
    EXPECT_TRUE(p.Matches(hex("0123456789ABCDEF")));
    // Saved with its mask.
    EXPECT_EQ(p.GetRecordSize(), 32u);

    p.SetDataBlock(4);
    EXPECT_FALSE(p.Fill('Z', 4));
    EXPECT_EQ(p.GetLength(), 0);
    EXPECT_FALSE(p.UsesDataBlock());
    EXPECT_EQ(p.GetDataBlockIndex(), -1);
}

TEST(DataPattern, HexTextClearsADataBlockReferenceOnlyWhenThePatternHeldBytes)
{
    CDataPattern empty;
    empty.SetDataBlock(2);
    empty.SetHexText("AB");
    EXPECT_TRUE(empty.UsesDataBlock());
    EXPECT_EQ(empty.GetDataBlockIndex(), 2);

    CDataPattern held = hex("01");
    held.SetDataBlock(2);
    held.SetHexText("AB");
    EXPECT_FALSE(held.UsesDataBlock());
    EXPECT_EQ(held.GetDataBlockIndex(), -1);
    EXPECT_EQ(held.GetHexText(), "AB");
}

// --- display texts ------------------------------------------------------------------

TEST(DataPattern, DisplayTextsOfOwnBytes)
{
    const CDataPattern p = hex("4142");
    EXPECT_EQ(p.GetDisplayText(0), "16706");
    EXPECT_EQ(p.GetDisplayText(2), "4142");
    EXPECT_EQ(p.GetDisplayText(3), "4142");
    EXPECT_EQ(p.GetDisplayText(4), "0100000101000010");
    EXPECT_EQ(p.GetDisplayText(7), "AB");
    // Formats without a text form of their own show hexadecimal.
    EXPECT_EQ(p.GetDisplayText(6), "4142");
}

TEST(DataPattern, DisplayTextOfAReferencedDataBlockComesFromTheProgram)
{
    CDataPattern p = hex("FF");
    p.SetDataBlock(1);
    // No program-wide collection counts as no data.
    ASSERT_EQ(modelhost::Get(), nullptr);
    EXPECT_EQ(p.GetDisplayText(2), "");

    testsupport::CModelHost program;
    CDataBlockList& blocks = program.dataBlocks;
    addBlock(blocks, "00000000");
    addBlock(blocks, "0100000101X00010");
    EXPECT_EQ(p.GetDisplayText(2), "41?2");
    EXPECT_EQ(p.GetDisplayText(4), "0100000101X00010");
    // A character with a don't-care bit shows "?".
    EXPECT_EQ(p.GetDisplayText(7), "A?");
    // Other formats show the pattern's own bytes.
    EXPECT_EQ(p.GetDisplayText(6), "FF");

    // A collection handed in takes the place of the program's.
    CDataBlockList own;
    addBlock(own, "11110000");
    addBlock(own, "00001111");
    EXPECT_EQ(p.GetDisplayText(2, FALSE, &own), "0F");

    // An index past the collection shows nothing.
    p.SetDataBlock(7);
    EXPECT_EQ(p.GetDisplayText(2), "");
}

TEST(DataPattern, SetDisplayTextReadsEachFormat)
{
    struct Case
    {
        const char* text;
        int format;
        const char* hexOut;
    };
    const Case cases[] = {
        {"258", 0, "0102"},       // decimal, padded on the left to whole bytes
        {"1X", 3, "1X"},
        {"123", 2, "1203"},       // an odd count gets a 0 before its last digit
        {"101", 5, "05"},         // binary padded on the left
        {"1xx0000011", 4, "0??3"},
        {"AB", 7, "4142"},        // one byte per character
    };
    for (const Case& c : cases) {
        CDataPattern p;
        ASSERT_TRUE(p.SetDisplayText(c.text, c.format)) << c.text;
        EXPECT_EQ(p.GetHexText(), c.hexOut) << c.text << " in format " << c.format;
    }

    CDataPattern p = hex("AB");
    for (int format : {1, 6, 8})
        EXPECT_FALSE(p.SetDisplayText("12", format)) << format;
    EXPECT_EQ(p.GetHexText(), "AB");
}

TEST(DataPattern, EditingHexKeepsPartlyMaskedNibbles)
{
    CDataPattern p;
    p.SetBinText("0000XX0011110000");  // "0?F0"
    ASSERT_EQ(p.GetHexText(), "0?F0");
    // The cell shows "0?F0"; the user changes the last two digits.
    ASSERT_TRUE(p.SetDisplayText("0?12", 3));
    EXPECT_EQ(p.GetBinText(), "0000XX0000010010");
    // A "?" beyond the old pattern becomes don't care.
    ASSERT_TRUE(p.SetDisplayText("0?12??", 3));
    EXPECT_EQ(p.GetBinText(), "0000XX0000010010XXXXXXXX");
}

// --- comparison and search ------------------------------------------------------------

TEST(DataPattern, MatchesComparesOnlyBitsThatNeitherMaskHides)
{
    EXPECT_TRUE(hex("12").Matches(hex("1X")));
    EXPECT_TRUE(hex("1X").Matches(hex("12")));
    EXPECT_FALSE(hex("12").Matches(hex("13")));
    EXPECT_FALSE(hex("12").Matches(hex("1234")));
    EXPECT_TRUE(hex("").Matches(hex("")));
    EXPECT_TRUE(hex("X2").Matches(hex("3X")));
    EXPECT_FALSE(hex("X2").Matches(hex("X3")));
}

TEST(DataPattern, EqualityTakesFlagsIndexAndMaskIntoAccount)
{
    CDataPattern a = hex("1X");
    CDataPattern b;
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(maskOf(b), Bytes{0x0F});
    b.SetDataBlock(0);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(hex("10") == hex("1X"));
    EXPECT_FALSE(hex("10") == hex("11"));
}

TEST(DataPattern, FindLooksForwardAndBackwardWithMasks)
{
    const CDataPattern p = hex("0102030102");
    const BYTE needle[] = {0x01, 0x02};
    const BYTE noMask[] = {0x00, 0x00};
    const BYTE lowNibbleFree[] = {0x00, 0x0F};

    EXPECT_EQ(p.Find(0, needle, noMask, 2, TRUE), 0);
    EXPECT_EQ(p.Find(1, needle, noMask, 2, TRUE), 3);
    EXPECT_EQ(p.Find(4, needle, noMask, 2, TRUE), -1);  // runs past the end
    EXPECT_EQ(p.Find(4, needle, noMask, 2, FALSE), 3);
    EXPECT_EQ(p.Find(2, needle, noMask, 2, FALSE), 0);
    // A backward start beyond the end begins at length - n.
    EXPECT_EQ(p.Find(100, needle, noMask, 2, FALSE), 3);

    const BYTE loose[] = {0x01, 0x05};
    EXPECT_EQ(p.Find(0, loose, noMask, 2, TRUE), -1);
    EXPECT_EQ(p.Find(0, loose, lowNibbleFree, 2, TRUE), 0);
    EXPECT_EQ(p.Find(1, loose, lowNibbleFree, 2, TRUE), 3);

    // The pattern's own mask counts too.
    const CDataPattern masked = hex("AAX1BB");
    const BYTE wanted[] = {0x71};
    const BYTE none[] = {0x00};
    EXPECT_EQ(masked.Find(0, wanted, none, 1, TRUE), 1);
    EXPECT_EQ(masked.Find(2, wanted, none, 1, FALSE), 1);

    // Nothing to look for, or a needle longer than the pattern.
    EXPECT_EQ(p.Find(0, nullptr, noMask, 2, TRUE), -1);
    EXPECT_EQ(p.Find(0, needle, nullptr, 2, TRUE), -1);
    EXPECT_EQ(p.Find(0, needle, noMask, 0, TRUE), -1);
    EXPECT_EQ(hex("01").Find(0, needle, noMask, 2, FALSE), -1);
    EXPECT_EQ(hex("").Find(0, needle, noMask, 1, TRUE), -1);
}

TEST(DataPattern, MatchesDataBlock)
{
    CDataBlockList blocks;
    const CDataBlock* exact = addBlock(blocks, "0001001000110100");
    const CDataBlock* loose = addBlock(blocks, "00010010XXXX0100");
    const CDataBlock* shorter = addBlock(blocks, "00010010");

    EXPECT_TRUE(hex("1234").MatchesDataBlock(exact));
    EXPECT_FALSE(hex("1235").MatchesDataBlock(exact));
    EXPECT_TRUE(hex("12F4").MatchesDataBlock(loose));
    EXPECT_TRUE(hex("1XX4").MatchesDataBlock(exact));
    EXPECT_FALSE(hex("1234").MatchesDataBlock(shorter));
    EXPECT_FALSE(hex("1234").MatchesDataBlock(nullptr));

    // A block of 1024 bytes or more that is all don't care matches anything.
    CDataBlockList big;
    const std::string bits(1024 * 8, 'X');
    const CDataBlock* any = addBlock(big, bits.c_str());
    EXPECT_TRUE(hex("12").MatchesDataBlock(any));
    EXPECT_TRUE(hex("").MatchesDataBlock(any));
}

// --- records --------------------------------------------------------------------------

TEST(DataPattern, ArchiveRecordGoldenBytesAndRoundTrip)
{
    struct Case
    {
        CDataPattern pattern;
        Bytes record;
    };
    CDataPattern block;
    block.SetDataBlock(3);
    std::vector<Case> cases;
    cases.push_back({hex("1X"),
                     {0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x10, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}});
    cases.push_back({hex("A5B6"), {0x02, 0, 0, 0, 0, 0, 0, 0, 0xA5, 0xB6, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}});
    cases.push_back({block, {0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0, 0, 0, 0x01, 0, 0, 0}});

    for (Case& c : cases) {
        EXPECT_EQ(store(c.pattern), c.record);
        CDataPattern back = hex("EEEEEE");
        load(back, c.record);
        EXPECT_TRUE(back == c.pattern);

        // The flat record holds the same bytes.
        ASSERT_EQ(c.pattern.GetRecordSize(), c.record.size());
        Bytes flat(c.record.size(), 0xCC);
        EXPECT_EQ(c.pattern.WriteRecord(flat.data()), c.record.size());
        EXPECT_EQ(flat, c.record);
        CDataPattern fromFlat;
        EXPECT_EQ(fromFlat.ReadRecord(flat.data(), static_cast<DWORD>(flat.size())), flat.size());
        EXPECT_TRUE(fromFlat == c.pattern);
    }
}

TEST(DataPattern, RecordWithoutMaskFlagReadsNoMaskBytes)
{
    // Count 2, no mask, bytes, index -1, flag 0; then a byte of what follows.
    const Bytes record = {0x02, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x77};
    CMemFile file;
    file.Write(record.data(), static_cast<UINT>(record.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CDataPattern p;
    p.Serialize(ar);
    BYTE next = 0;
    ar >> next;
    EXPECT_EQ(next, 0x77);
    EXPECT_EQ(p.GetHexText(), "1234");
    EXPECT_FALSE(p.HasMask());
}

TEST(DataPattern, RecordsWhoseCountDoesNotFitAreRefused)
{
    // A count of 2^31 - 1 bytes with a mask, followed by four bytes.
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0, 0, 0, 1, 2, 3, 4};
    CDataPattern p = hex("12");
    EXPECT_THROW(load(p, huge), CArchiveException);

    // A mask that is cut short: two value bytes, one mask byte, no more.
    const Bytes cut = {0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x12, 0x34, 0x00};
    EXPECT_THROW(load(p, cut), CArchiveException);

    CDataPattern flat;
    EXPECT_EQ(flat.ReadRecord(huge.data(), static_cast<DWORD>(huge.size())), 0u);
    EXPECT_EQ(flat.GetLength(), 0);
    const Bytes full = {0x01, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(flat.ReadRecord(full.data(), static_cast<DWORD>(full.size()) - 1), 0u);
    EXPECT_EQ(flat.ReadRecord(full.data(), static_cast<DWORD>(full.size())), full.size());
    EXPECT_EQ(flat.GetHexText(), "AB");
}

} // namespace
