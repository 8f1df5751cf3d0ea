// The forms of a data block besides its archive record: the hex string, the
// range check of the byte edits and deletion by marks, the flat form of the
// clipboard (which another program may have left there), and the three text
// forms: bytes of any file, binary text and hex text, read and written.
#include "app/model/DataBlock.h"
#include "platform/Clipboard.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each character is one bit: '0', '1' or 'X' for don't care. Overwriting at position 0 of an empty
// block makes it grow to the length of the string.
CDataBlock BlockOfBits(const std::string& bits, const char* name = "")
{
    CDataBlock block;
    block.SetName(name);
    block.OverwriteBits(bits.data(), static_cast<DWORD>(bits.size()), 0);
    return block;
}

// For tests where only the length counts; the content is all ones.
CDataBlock BlockOfBytes(size_t bytes)
{
    return BlockOfBits(std::string(bytes * 8, '1'));
}

// Texts come in the order the boxes were shown, so one comparison checks their number, order and
// wording.
std::vector<std::string> BoxTexts(const platform::ScriptedMessageBoxes& boxes)
{
    std::vector<std::string> texts;
    for (const platform::MessageBoxRequest& r : boxes.Requests())
        texts.push_back(r.text);
    return texts;
}

// Reads text with a reader of the block, through an in-memory file.
template <class Reader>
BOOL ReadFormText(CDataBlock& block, std::string text, Reader reader)
{
    // The file works directly on the characters of text. That is why text is taken by value: the
    // copy is writable, lives until the reader returns, and may contain NULs.
    CMemFile file(reinterpret_cast<BYTE*>(text.data()), static_cast<UINT>(text.size()));
    return (block.*reader)(file);
}

std::string WrittenFormText(const CDataBlock& block, void (CDataBlock::*writer)(CFile&, int) const, int perLine)
{
    CMemFile file;
    (block.*writer)(file, perLine);
    // Built from pointer and length, because the file content has no closing NUL.
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// An empty result has several causes: no bits, fewer than four bits, or a don't care anywhere in
// the block. Callers that need to tell them apart must ask HasDontCare as well.
TEST(DataBlockForms, TheHexStringShowsWholeNibblesOfBlocksWithoutDontCare)
{
    const struct
    {
        const char* bits;
        const char* hex;
    } cases[] = {
        {"101000001111", "A0F"},
        {"10100000111", "A0"},  // the last three bits are left out
        {"0000000100100011010001010110011110001001101010111100110111101111", "0123456789ABCDEF"},
        {"1010X0001111", ""},
        {"101", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const CDataBlock block = BlockOfBits(c.bits);
        EXPECT_EQ(block.GetHexString(), c.hex);
        EXPECT_EQ(block.HasDontCare(), std::string(c.bits).find('X') != std::string::npos);
    }
}

TEST(DataBlockForms, SetBitLengthCutsOrGrowsWithZeros)
{
    CDataBlock block = BlockOfBits("1X1X1");
    block.SetBitLength(3);
    EXPECT_EQ(block.GetDataString(), "1X1");
    // Bits cut off earlier do not come back: the three new positions are zeros, although the block
    // once held X1 there.
    block.SetBitLength(6);
    EXPECT_EQ(block.GetDataString(), "1X1000");
    EXPECT_EQ(block.GetBitLength(), 6u);
}

// An insertion is measured by block length plus count, so 1000 + 23 passes and 1000 + 24 fails
// wherever it goes. An overwrite is measured by where it ends, so 1000 bytes at position 0 pass.
// Position 1000, just behind the last byte, is still allowed. The largest count at position 1000
// would wrap to 999 in 32 bits and look harmless, so the sum must not be formed in a DWORD.
TEST(DataBlockForms, CheckRangeRefusesPositionsBeyondTheBlockAndBlocksPast1023Bytes)
{
    const struct
    {
        DWORD count;
        DWORD position;
        int mode;
        bool positionError;
        bool lengthError;
    } cases[] = {
        {23, 1000, CDataBlock::CheckInsert, false, false},
        {24, 0, CDataBlock::CheckInsert, false, true},
        {23, 1000, CDataBlock::CheckOverwrite, false, false},
        {24, 1000, CDataBlock::CheckOverwrite, false, true},
        {1000, 0, CDataBlock::CheckOverwrite, false, false},
        {1, 1001, CDataBlock::CheckOverwrite, true, false},
        {30, 1001, CDataBlock::CheckOverwrite, true, true},
        {0xFFFFFFFFu, 1000, CDataBlock::CheckOverwrite, false, true},  // no wrap-around
    };
    const std::string positionText = "Incorrect Position:\nThe position is out of range.";
    const std::string lengthText = "Data Length Error :\nThe Maximum Length value should be 1023 .";
    CDataBlock block = BlockOfBytes(1000);
    // If the five extra bits were rounded up to a byte, position 1001 would become valid and
    // inserting 23 bytes would fail.
    block.SetBitLength(1000 * 8 + 5);  // bits after the last whole byte do not count
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.position << " mode " << c.mode);
        platform::ScriptedMessageBoxes boxes;
        // The same block serves all cases, so each check has to clear the flags of the one before:
        // the third case expects no length error right after the second raised one.
        EXPECT_EQ(block.CheckRange(c.count, c.position, c.mode), !c.positionError && !c.lengthError);
        EXPECT_EQ(block.HasPositionError(), c.positionError);
        EXPECT_EQ(block.HasLengthError(), c.lengthError);
        // When both checks fail, both boxes appear, the position box first.
        std::vector<std::string> expected;
        if (c.positionError)
            expected.push_back(positionText);
        if (c.lengthError)
            expected.push_back(lengthText);
        EXPECT_EQ(BoxTexts(boxes), expected);
    }
    // A copy carries the flags of the last check.
    platform::ScriptedMessageBoxes quiet;
    block.CheckRange(30, 1001, CDataBlock::CheckOverwrite);
    CDataBlock copy;
    copy = block;
    EXPECT_TRUE(copy.HasPositionError());
    EXPECT_TRUE(copy.HasLengthError());
}

TEST(DataBlockForms, MarkDeletedStaysInsideTheWholeBytesOfTheBlock)
{
    const std::string bytes = "00000000" "11111111" "0000XXXX" "10101010" "01010101";
    CDataBlock block = BlockOfBits(bytes + "101");
    // Four bytes from byte 2 would reach byte 5, but only the bits 101 are there. Marking stops at
    // the last whole byte and leaves those bits alone.
    block.MarkDeleted(2, 4);  // only bytes 2 to 4 exist
    const std::string marked = block.GetDataString().str();
    EXPECT_EQ(marked.substr(0, 16), bytes.substr(0, 16));
    EXPECT_EQ(marked.substr(16, 24), std::string(24, CDataBlock::kDeletedMark));
    EXPECT_EQ(marked.substr(40), "101");
    // Marking keeps the length; only this step takes the marked bits out and closes the gap, from
    // 43 bits to 19.
    block.RemoveMarked();
    EXPECT_EQ(block.GetDataString(), "0000000011111111101");

    // The same marking on a block without loose bits, where the range runs past the very end.
    CDataBlock five = BlockOfBits(bytes);
    five.MarkDeleted(2, 4);
    five.RemoveMarked();
    EXPECT_EQ(five.GetBitLength(), 16u);
    // A position beyond the bits marks nothing.
    five.MarkDeleted(3, 1);
    five.RemoveMarked();
    EXPECT_EQ(five.GetBitLength(), 16u);
}

TEST(DataBlockForms, TheFlatFormIsLaidOutByteByByteAndReadBack)
{
    CDataBlock block = BlockOfBits("10X", "ab");
    // Four different bytes, so the expected buffer shows that words are stored least significant
    // byte first.
    block.m_dwFormat = 0x01020304;
    // Three words hold the format, the number of bits and the length of the name. The name follows
    // without a NUL, then one character for each bit: 12 + 2 + 3 = 17 bytes.
    const std::vector<BYTE> expected = {0x04, 0x03, 0x02, 0x01, 3, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', '1', '0', 'X'};
    EXPECT_EQ(block.GetBufferSize(), expected.size());
    EXPECT_EQ(block.SaveToBuffer(), expected);

    // Starts with another name and longer data, so anything left over from before would show.
    CDataBlock read = BlockOfBits("1111", "old");
    ASSERT_TRUE(read.LoadFromBuffer(expected.data(), expected.size()));
    EXPECT_EQ(read.GetName(), "ab");
    EXPECT_EQ(read.GetDataString(), "10X");
    EXPECT_EQ(read.m_dwFormat, 0x01020304u);
    // Bytes after the form (a clipboard may round its data up) are no part of it.
    std::vector<BYTE> padded = expected;
    padded.resize(40, 0xEE);
    CDataBlock fromPadded;
    ASSERT_TRUE(fromPadded.LoadFromBuffer(padded.data(), padded.size()));
    EXPECT_EQ(fromPadded.GetDataString(), "10X");
}

// Both lengths and every bit character have to be checked before the block is touched, because a
// refused form must leave the old name and bits in place.
TEST(DataBlockForms, AFlatFormThatDoesNotHoldTogetherIsRefusedAndChangesNothing)
{
    // Builds a form from freely chosen lengths, which need not agree with the bytes that follow
    // them.
    const auto form = [](DWORD bits, DWORD name, const std::string& rest) {
        std::vector<BYTE> b = {1, 0, 0, 0};
        for (DWORD v : {bits, name})
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<BYTE>(v >> (8 * i)));
        b.insert(b.end(), rest.begin(), rest.end());
        return b;
    };
    const struct
    {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"shorter than its lengths", form(4, 2, "ab10X")},
        {"a name length past the buffer", form(0, 0xFFFFFFF0u, "ab")},
        {"lengths that wrap in 32 bits", form(1, 0xFFFFFFFFu, "ab1")},
        {"a bit that is no bit", form(3, 0, "102")},
        {"a lower-case x", form(3, 0, "10x")},
        {"the deletion mark", form(1, 0, std::string(1, CDataBlock::kDeletedMark))},
        {"no header", {1, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDataBlock block = BlockOfBits("0110", "kept");
        EXPECT_FALSE(block.LoadFromBuffer(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(block.GetName(), "kept");
        EXPECT_EQ(block.GetDataString(), "0110");
        EXPECT_EQ(block.m_dwFormat, 1u);
    }
}

TEST(DataBlockForms, TheClipboardCarriesTheFlatFormAndRefusesAStrangersData)
{
    platform::ScopedClipboard clipboard;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(BlockOfBits("1X01", "Setup").CopyToClipboard());
    const auto data = clipboard.Get().GetData("Data Block");
    ASSERT_TRUE(data.has_value());
    // Three header words, the five letters of "Setup" and four bit characters.
    EXPECT_EQ(data->size(), 12u + 5u + 4u);

    CDataBlock pasted;
    ASSERT_TRUE(pasted.PasteFromClipboard());
    EXPECT_EQ(pasted.GetName(), "Setup");
    EXPECT_EQ(pasted.GetDataString(), "1X01");
    EXPECT_EQ(boxes.Count(), 0u);

    // Another program's data under the same format name.
    const BYTE strange[] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, '1'};
    clipboard.Get().SetData("Data Block", strange, sizeof strange);
    EXPECT_FALSE(pasted.PasteFromClipboard());
    EXPECT_EQ(pasted.GetDataString(), "1X01");
    // These characters would be valid binary text, but this paste accepts only the flat form;
    // PasteText is the way in for text.
    clipboard.Get().SetText("0101");
    EXPECT_FALSE(pasted.PasteFromClipboard());
    EXPECT_EQ(BoxTexts(boxes), (std::vector<std::string>{"Can't copy from clipboard!", "Can't copy from clipboard!"}));
}

// After a '?' everything up to the '(' is skipped, and a comment there hides any '(' inside it.
// Four bits follow, blanks between them allowed, then everything up to the ')' is skipped. So the
// long case gives 01X1 from the parentheses and 0111 from the 7. Outside parentheses a digit
// stands for four bits and x for four don't cares.
TEST(DataBlockForms, HexTextReadsDigitsDontCaresExplicitNibblesAndComments)
{
    const struct
    {
        const char* text;
        const char* bits;
    } cases[] = {
        {"?(01X0)", "01X0"},
        {"x", "XXXX"},
        {"X", "XXXX"},
        {"1 ; comment\r\n2", "00010010"},
        {"1 ; comment\n2", "00010010"},  // a line ending in a line feed alone ends the comment too
        {"a\tF\r\n", "10101111"},
        {"? junk ;c(\r\n ( 0 1\tx 1 junk )7", "01X10111"},
        {"", ""},
        {"; only a comment", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One bit to begin with, so the cases without digits show that a successful read replaces
        // the content even with nothing.
        CDataBlock block = BlockOfBits("1");
        ASSERT_TRUE(ReadFormText(block, c.text, &CDataBlock::ReadHexText));
        EXPECT_EQ(block.GetDataString(), c.bits);
    }
    CDataBlock withNul;
    // Hex text skips a NUL, where binary text fails on it. The literal is in two pieces because
    // \05 would otherwise be read as a single octal escape, and the length is given because the
    // string would end at the NUL.
    ASSERT_TRUE(ReadFormText(withNul, std::string("A\0" "5", 3), &CDataBlock::ReadHexText));
    EXPECT_EQ(withNul.GetDataString(), "10100101");
}

// A reader must collect its bits aside and store them only at the end: "12 -" fails after two good
// digits, and the block still has its old bits. In "?;(0101)" the comment swallows the
// parentheses, so the nibble never opens.
TEST(DataBlockForms, HexTextThatBreaksItsGrammarFailsAndLeavesTheBlock)
{
    for (const char* text : {"G", "12 -", "?(01", "?(0101", "?(012)", "?", "?;(0101)", "?(01;0)"}) {
        SCOPED_TRACE(text);
        CDataBlock block = BlockOfBits("0110");
        EXPECT_FALSE(ReadFormText(block, text, &CDataBlock::ReadHexText));
        EXPECT_EQ(block.GetDataString(), "0110");
    }
}

TEST(DataBlockForms, BinaryTextReadsBitsSkipsBlanksAndCommentsAndFailsOnAnythingElse)
{
    const struct
    {
        std::string text;
        bool read;
        const char* bits;
    } cases[] = {
        {"0101 x", true, "0101X"},
        {"01\t10\r\n;note 2\r\n11", true, "011011"},
        {"1;note\n0", true, "10"},
        {"0102", false, "0110"},
        {std::string("0\0" "1", 3), false, "0110"},  // NUL is no blank here
        {"0A", false, "0110"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The failing cases expect exactly these bits again, though each of them starts with a
        // valid bit.
        CDataBlock block = BlockOfBits("0110");
        EXPECT_EQ(ReadFormText(block, c.text, &CDataBlock::ReadBinaryText), c.read);
        EXPECT_EQ(block.GetDataString(), c.bits);
    }
}

// Binary text puts a tab after each byte, hex text pads each byte to 16 columns, and the last byte
// of a full line gets a line break instead. With two bytes a line the third byte leaves its line
// open and keeps its tab or padding. In hex a nibble of four X becomes a plain X, while a mixed
// one needs the explicit form: 1X0X0000 is written as ?(1X0X)0.
TEST(DataBlockForms, TheWritersBreakLinesAfterEveryLineOfBytesAndLeaveAnUnfinishedOneOpen)
{
    // Three bytes and three bits that are not written.
    const CDataBlock block = BlockOfBits("00000001" "1X0X0000" "XXXX1111" "101");
    EXPECT_EQ(WrittenFormText(block, &CDataBlock::WriteBinaryText, 2), "00000001\t1X0X0000\r\nXXXX1111\t");
    EXPECT_EQ(WrittenFormText(block, &CDataBlock::WriteHexText, 2),
              "01" + std::string(14, ' ') + "?(1X0X)0\r\n" + "XF" + std::string(14, ' '));
    EXPECT_EQ(WrittenFormText(block, &CDataBlock::WriteHexText, 3),
              "01" + std::string(14, ' ') + "?(1X0X)0" + std::string(8, ' ') + "XF\r\n");
    EXPECT_EQ(WrittenFormText(block, &CDataBlock::WriteBinaryText, 1), "00000001\r\n1X0X0000\r\nXXXX1111\r\n");
    // An empty block writes nothing at all, not even a line break.
    EXPECT_EQ(WrittenFormText(CDataBlock(), &CDataBlock::WriteBinaryText, 2), "");
    EXPECT_EQ(WrittenFormText(CDataBlock(), &CDataBlock::WriteHexText, 2), "");

    // What is written reads back as the whole bytes.
    CDataBlock hex, binary;
    // The readers skip the tabs, padding and line breaks of the writers, so 24 of the 27 bits
    // return.
    ASSERT_TRUE(ReadFormText(hex, WrittenFormText(block, &CDataBlock::WriteHexText, 2), &CDataBlock::ReadHexText));
    ASSERT_TRUE(ReadFormText(binary, WrittenFormText(block, &CDataBlock::WriteBinaryText, 2),
                             &CDataBlock::ReadBinaryText));
    EXPECT_EQ(hex.GetDataString(), "000000011X0X0000XXXX1111");
    EXPECT_EQ(binary.GetDataString(), hex.GetDataString());
}

class DataBlockAsciiImport : public testing::Test
{
protected:
    // bytes cycling through every value, the high ones first.
    static std::string Input(size_t size)
    {
        std::string text(size, '\0');
        // Counts down from 255 to 0 and starts again: index 255 holds 0 and index 256 holds 255.
        for (size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>(255 - i % 256);
        return text;
    }
    BOOL Read(CDataBlock& block, std::string text) { return ReadFormText(block, std::move(text), &CDataBlock::ReadAsciiFile); }

    // Members, so that they stand ready before an import runs. Each test gets a fresh fixture, so
    // record 0 is the first progress window of that test.
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScriptedProgress m_progress;
};

TEST_F(DataBlockAsciiImport, EveryByteBecomesEightBitsUnderAProgressWindow)
{
    CDataBlock block = BlockOfBits("X");
    ASSERT_TRUE(Read(block, Input(2500)));
    ASSERT_EQ(block.GetBitLength(), 2500u * 8);
    // The bytes 255, 254 and 253, each with its most significant bit first.
    EXPECT_EQ(block.GetDataString().Left(24), "111111111111111011111101");
    EXPECT_EQ(block.GetDataString().Mid(255 * 8, 16), "0000000011111111");
    EXPECT_EQ(m_boxes.Count(), 0u);
    ASSERT_EQ(m_progress.OpenCount(), 1u);
    const platform::ProgressRecord record = m_progress.Record(0);
    EXPECT_EQ(record.options.text, "Loading data as text file");
    EXPECT_EQ(record.options.maximum, 2500u);
    EXPECT_TRUE(record.options.cancelAllowed);
    // The position moves once for every byte and runs from 1 to the full size.
    ASSERT_EQ(record.positions.size(), 2500u);
    EXPECT_EQ(record.positions.front(), 1u);
    EXPECT_EQ(record.positions.back(), 2500u);
    EXPECT_TRUE(record.closed);
}

// The cut goes to 150 * 1024 = 153600 bytes, or 1228800 bits, but it starts only at 151 KB: 154623
// bytes still count as 150 whole kilobytes and are read in full.
TEST_F(DataBlockAsciiImport, AnInputAbove150KilobytesIsCutTo153600BytesAfterTelling)
{
    CDataBlock block;
    ASSERT_TRUE(Read(block, Input(160000)));
    EXPECT_EQ(block.GetBitLength(), 1228800u);
    EXPECT_EQ(BoxTexts(m_boxes),
              std::vector<std::string>{"File is too large to Import,Only part of it will be Imported"});
    // The progress maximum is the size after the cut, not the size of the input.
    EXPECT_EQ(m_progress.Record(0).options.maximum, 153600u);

    // 151 KB less a byte is read whole.
    CDataBlock whole;
    ASSERT_TRUE(Read(whole, Input(151 * 1024 - 1)));
    EXPECT_EQ(whole.GetBitLength(), (151u * 1024 - 1) * 8);
    // Still the one box from the first import.
    EXPECT_EQ(m_boxes.Count(), 1u);
}

// A cancel is noticed only at multiples of 1000 bytes: asked for at 2500, it takes effect at 3000,
// after the third call of the pump. The read still reports success, so a caller cannot tell from
// the result that the data is incomplete.
TEST_F(DataBlockAsciiImport, CancelStopsAtTheNextThousandBytesKeepingWhatWasRead)
{
    m_progress.CancelAfter(2500);
    platform::ScriptedBusyPump pump;
    CDataBlock block;
    ASSERT_TRUE(Read(block, Input(10000)));
    EXPECT_EQ(block.GetBitLength(), 3000u * 8);
    EXPECT_EQ(pump.Calls(), 3u);
}

TEST(DataBlockForms, PasteTextReadsTheClipboardTextInTheChosenForm)
{
    platform::ScopedClipboard clipboard;
    platform::ScriptedMessageBoxes boxes;
    CDataBlock block = BlockOfBits("11");
    // Nothing has been put on the clipboard yet, which gives the box about copying and not one
    // about the format.
    EXPECT_FALSE(block.PasteText(CDataBlock::TextHex));
    EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{"Can't copy from clipboard!"});

    const struct
    {
        std::string text;
        int kind;
        bool read;
        const char* bits;
        const char* message;
    } cases[] = {
        {"AB", CDataBlock::TextAscii, true, "0100000101000010", nullptr},
        {"0101 x", CDataBlock::TextBinary, true, "0101X", nullptr},
        {"0F", CDataBlock::TextHex, true, "00001111", nullptr},
        {std::string("0F\0ZZ", 5), CDataBlock::TextHex, true, "00001111", nullptr},  // the text ends at its NUL
        {"012", CDataBlock::TextBinary, false, "11", "Invalid format:\nError reading file in binary format."},
        {"0G", CDataBlock::TextHex, false, "11", "Invalid format:\nError reading file in hexadecimal format."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One recorder serves all cases, so the boxes of the previous case must go first.
        boxes.Clear();
        CDataBlock target = BlockOfBits("11");
        clipboard.Get().SetText(c.text);
        EXPECT_EQ(target.PasteText(c.kind), c.read);
        EXPECT_EQ(target.GetDataString(), c.bits);
        EXPECT_EQ(BoxTexts(boxes), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    // Asked for directly, because every byte is acceptable as ASCII input and no paste above
    // brings this text up.
    EXPECT_EQ(CDataBlock::ReadFailureText(CDataBlock::TextAscii), "Invalid format:\nError reading file in ASCII format.");
}

} // namespace
