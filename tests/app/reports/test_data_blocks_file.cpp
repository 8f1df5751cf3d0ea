// The data-blocks file (.dat): the signature header, the collection and its
// blocks, laid out byte by byte here, and what reading a file that cannot
// be read leaves behind.
#include "app/model/DataBlockList.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::LoadBytes;
using testsupport::ShortString;
using testsupport::StoreBytes;

// A text in a zero-padded field of the header.
Bytes Field(const char* text, size_t size)
{
    Bytes b(text, text + std::string(text).size());
    b.resize(size, 0);
    return b;
}

Bytes DataBlocksHeader(const char* type = "Data Blocks", const char* version = "3", const char* family = "USB")
{
    return Concat({Field(family, 64), Field(type, 64), Field(version, 16), Bytes(64, 0)});
}

// A block: u32 format word, u32 bit count, the name, the bit characters.
Bytes Block(const char* name, const char* bits, DWORD format = 1)
{
    const std::string b = bits;
    return Concat({Le32(format), Le32(static_cast<DWORD>(b.size())), ShortString(name), Bytes(b.begin(), b.end())});
}

// Two blocks: twelve bits with don't-care bits, and an empty one.
Bytes TwoBlocks()
{
    return Concat({Le32(1), Le32(2), Block("Setup data", "10100000XX11"), Block("", "", 5)});
}

std::string DataBlocksText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

TEST(DataBlocksFile, AFileReadsIntoTheListAndIsWrittenBackAsItWas)
{
    testsupport::TempFolder folder;
    const Bytes file = Concat({DataBlocksHeader(), TwoBlocks()});
    const std::string path = folder.Write("blocks.dat", DataBlocksText(file));

    CDataBlockList list;
    ASSERT_TRUE(list.LoadFile(path.c_str()));
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetBlockName(0), "Setup data");
    EXPECT_EQ(list.GetAt(0)->GetDataString(), "10100000XX11");
    EXPECT_EQ(list.GetAt(0)->GetBitLength(), 12u);
    EXPECT_EQ(list.GetAt(1)->GetBitLength(), 0u);
    EXPECT_EQ(list.GetAt(1)->m_dwFormat, 5u);
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { list.SerializeFile(ar); }), file);

    // A list without blocks: the header, the version word and a count of 0.
    CDataBlockList empty;
    const Bytes emptyFile = StoreBytes([&](CArchive& ar) { empty.SerializeFile(ar); });
    EXPECT_EQ(emptyFile, Concat({DataBlocksHeader(), Le32(1), Le32(0)}));
    EXPECT_EQ(emptyFile.size(), 216u);
}

TEST(DataBlocksFile, AnOlderVersionIsReadAndACopyIsDeep)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Write("old.dat", DataBlocksText(Concat({DataBlocksHeader("Data Blocks", "2"), TwoBlocks()})));
    CDataBlockList list;
    ASSERT_TRUE(list.ReadFile(path.c_str()));

    CDataBlockList copy;
    copy.AddEmpty(3);
    copy = list;
    list.GetAt(0)->SetName("changed");
    list.RemoveAll();
    ASSERT_EQ(copy.GetSize(), 2);
    EXPECT_EQ(copy.GetBlockName(0), "Setup data");
    EXPECT_EQ(copy.GetAt(0)->GetDataString(), "10100000XX11");
}

TEST(DataBlocksFile, AFileThatCannotBeReadLeavesTheListAsItWas)
{
    testsupport::TempFolder folder;
    struct Case
    {
        const char* what;
        Bytes bytes;        // empty: no file at all; "/" a folder, "|" a pipe
        const char* shown;  // what LoadFile tells the user
    };
    const char* const cannotLoad = "Could not load the following DataBloack file:\r\n";
    const Case cases[] = {
        {"no file", {}, cannotLoad},
        {"a folder", {'/'}, cannotLoad},
        {"a pipe", {'|'}, cannotLoad},
        {"another type", Concat({DataBlocksHeader("Mnemonics"), TwoBlocks()}), "Invalid file format."},
        {"another family", Concat({DataBlocksHeader("Data Blocks", "3", "PCI"), TwoBlocks()}), "Invalid file format."},
        {"a newer version", Concat({DataBlocksHeader("Data Blocks", "4"), TwoBlocks()}), "Invalid file version."},
        {"a header cut short", Bytes(100, 0), "Invalid file format."},
        {"more blocks than the file holds", Concat({DataBlocksHeader(), Le32(1), Le32(0x10000000)}), cannotLoad},
        {"a bit count past the end", Concat({DataBlocksHeader(), Le32(1), Le32(1), Le32(1), Le32(5000), ShortString("x")}),
         cannotLoad},
        {"the second block cut short", Concat({DataBlocksHeader(), Le32(1), Le32(2), Block("a", "1"), Le32(1)}), cannotLoad},
    };
    for (const Case& c : cases) {
        std::string path = folder.Path("missing.dat");
        if (c.bytes == Bytes{'/'})
            path = folder.Root();
        else if (c.bytes == Bytes{'|'})
            ::mkfifo((path = folder.Path("pipe.dat")).c_str(), 0644);
        else if (!c.bytes.empty())
            path = folder.Write("bad.dat", DataBlocksText(c.bytes));
        for (const bool quiet : {true, false}) {
            CDataBlockList list;
            list.AddEmpty(1);
            list.GetAt(0)->SetName("kept");
            platform::ScriptedMessageBoxes boxes;
            EXPECT_FALSE(quiet ? list.ReadFile(path.c_str()) : list.LoadFile(path.c_str())) << c.what;
            ASSERT_EQ(list.GetSize(), 1) << c.what;
            EXPECT_EQ(list.GetBlockName(0), "kept") << c.what;
            if (quiet) {
                EXPECT_EQ(boxes.Count(), 0u) << c.what;
                continue;
            }
            ASSERT_EQ(boxes.Count(), 1u) << c.what;
            const std::string expected = c.shown == cannotLoad ? c.shown + path : c.shown;
            EXPECT_EQ(boxes.Last().text, expected) << c.what;
        }
    }
}

TEST(DataBlocksFile, TheCollectionStreamRefusesCountsItCannotHold)
{
    CDataBlockList list;
    list.AddEmpty(2);
    EXPECT_THROW(LoadBytes(Concat({Le32(1), Le32(3), Block("a", "1")}), [&](CArchive& ar) { list.Serialize(ar); }),
                 CArchiveException);
    EXPECT_EQ(list.GetSize(), 2);
    EXPECT_EQ(LoadBytes(Concat({Le32(9), Le32(1), Block("a", "1")}), [&](CArchive& ar) { list.Serialize(ar); }), 0u);
    EXPECT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list.m_dwVersion, 9u);
}

} // namespace
