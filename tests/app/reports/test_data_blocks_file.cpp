// The data-blocks file (.dat): the signature header, the collection and its
// blocks, laid out byte by byte here, and what reading a file that cannot
// be read leaves behind.
#include "app/model/DataBlockList.h"
#include "app/reports/DBsDoc.h"
#include "platform/Clipboard.h"
#include "platform/File.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
    // The terminating zero is not copied; resize supplies the zeros and would cut a text longer
    // than the field.
    Bytes b(text, text + std::string(text).size());
    b.resize(size, 0);
    return b;
}

// 64 + 64 + 16 + 64 = 208 bytes. The defaults make a header the reader accepts, so a test can
// spoil one field at a time.
Bytes DataBlocksHeader(const char* type = "Data Blocks", const char* version = "3", const char* family = "USB")
{
    return Concat({Field(family, 64), Field(type, 64), Field(version, 16), Bytes(64, 0)});
}

// A block: u32 format word, u32 bit count, the name, the bit characters.
Bytes Block(const char* name, const char* bits, DWORD format = 1)
{
    // One byte is stored for each bit character, so "10100000XX11" has a bit count of 12 and takes
    // twelve bytes.
    const std::string b = bits;
    return Concat({Le32(format), Le32(static_cast<DWORD>(b.size())), ShortString(name), Bytes(b.begin(), b.end())});
}

// Two blocks: twelve bits with don't-care bits, and an empty one.
Bytes TwoBlocks()
{
    // The version word 1 and the count 2 come before the blocks. The empty block has format 5
    // instead of the default 1, so a lost format word would show.
    return Concat({Le32(1), Le32(2), Block("Setup data", "10100000XX11"), Block("", "", 5)});
}

// Reads the file raw, so it can be compared with bytes built here. A file that cannot be opened
// gives an empty result.
Bytes DataBlocksFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Built from a range, not a C string, so the header's zero bytes do not end the text.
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
    // The bytes can match because the file was made with version "3", the version the list writes.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { list.SerializeFile(ar); }), file);

    // A list without blocks: the header, the version word and a count of 0.
    CDataBlockList empty;
    const Bytes emptyFile = StoreBytes([&](CArchive& ar) { empty.SerializeFile(ar); });
    EXPECT_EQ(emptyFile, Concat({DataBlocksHeader(), Le32(1), Le32(0)}));
    // 208 bytes of header and two words of four bytes.
    EXPECT_EQ(emptyFile.size(), 216u);
}

TEST(DataBlocksFile, AnOlderVersionIsReadAndACopyIsDeep)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Write("old.dat", DataBlocksText(Concat({DataBlocksHeader("Data Blocks", "2"), TwoBlocks()})));
    CDataBlockList list;
    ASSERT_TRUE(list.ReadFile(path.c_str()));

    CDataBlockList copy;
    // The target starts with three blocks, so an assignment that appended would leave five instead
    // of two.
    copy.AddEmpty(3);
    copy = list;
    // Renaming and then emptying the source would show in the copy if the two lists shared their
    // blocks.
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
        // The two marks are compared as whole one-byte contents, so a longer file that begins with
        // '/' or '|' would still be written as a file.
        Bytes bytes;        // empty: no file at all; "/" a folder, "|" a pipe
        const char* shown;  // what LoadFile tells the user
    };
    // Kept in one variable because the loop recognises this message by its pointer and then
    // appends the path to it.
    const char* const cannotLoad = "Could not load the following DataBloack file:\r\n";
    // The header cases differ from a good file in one field each. The last three have a good
    // header, so reading fails inside the collection: at a count of 0x10000000 with no blocks
    // behind it, at 5000 bits with none present, and after one complete block.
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
        // This name is not written by any case, so empty bytes leave the path without a file.
        std::string path = folder.Path("missing.dat");
        // Opening a pipe for reading normally blocks until a writer comes, and none does here; a
        // reader that simply opened it would hang the test.
        if (c.bytes == Bytes{'/'})
            path = folder.Root();
        else if (c.bytes == Bytes{'|'})
            ::mkfifo((path = folder.Path("pipe.dat")).c_str(), 0644);
        else if (!c.bytes.empty())
            path = folder.Write("bad.dat", DataBlocksText(c.bytes));
        // Both entry points must refuse the same file: ReadFile silently, LoadFile with one
        // message.
        for (const bool quiet : {true, false}) {
            // A new list with one named block shows both kinds of damage: a list that was cleared
            // and one that took over part of the file.
            CDataBlockList list;
            list.AddEmpty(1);
            list.GetAt(0)->SetName("kept");
            // Takes the message boxes in place of the user, and is made anew for each pass so that
            // its count starts at 0.
            platform::ScriptedMessageBoxes boxes;
            EXPECT_FALSE(quiet ? list.ReadFile(path.c_str()) : list.LoadFile(path.c_str())) << c.what;
            ASSERT_EQ(list.GetSize(), 1) << c.what;
            EXPECT_EQ(list.GetBlockName(0), "kept") << c.what;
            if (quiet) {
                EXPECT_EQ(boxes.Count(), 0u) << c.what;
                continue;
            }
            ASSERT_EQ(boxes.Count(), 1u) << c.what;
            // A comparison of pointers, not of texts: the general message ends with the path,
            // while the format and version messages stand alone.
            const std::string expected = c.shown == cannotLoad ? c.shown + path : c.shown;
            EXPECT_EQ(boxes.Last().text, expected) << c.what;
        }
    }
}

TEST(DataBlocksFile, TheCollectionStreamRefusesCountsItCannotHold)
{
    CDataBlockList list;
    list.AddEmpty(2);
    // Three blocks are announced and one follows. Serialize throws, and the two blocks from before
    // must still be there.
    EXPECT_THROW(LoadBytes(Concat({Le32(1), Le32(3), Block("a", "1")}), [&](CArchive& ar) { list.Serialize(ar); }),
                 CArchiveException);
    EXPECT_EQ(list.GetSize(), 2);
    // The version word 9 is taken as it is and kept in m_dwVersion; the limit on newer files is
    // seen with the header's version field instead. The one block read replaces the two old ones.
    EXPECT_EQ(LoadBytes(Concat({Le32(9), Le32(1), Block("a", "1")}), [&](CArchive& ar) { list.Serialize(ar); }), 0u);
    EXPECT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list.m_dwVersion, 9u);
}


// Appends blocks of the given names.
void AddNamedDataBlocks(CDataBlockList& list, std::initializer_list<const char*> names)
{
    // AddNew gives a default name first, which SetName replaces as it stands; that lets a test set
    // up any names it likes.
    for (const char* name : names)
        list.GetAt(list.AddNew())->SetName(name);
}

TEST(DataBlocksFile, UniqueNamesNumberTheDefaultAndTakenNames)
{
    struct Case
    {
        // The arrays behind these lists live as long as the cases array itself; a Case copied out
        // of it must not outlive it.
        std::initializer_list<const char*> names;
        // Spaces and tabs around the name are dropped, so "  abc\t" gives "abc". The default name
        // is matched with its case: "DataBlock" gets a number at once, while "dataBlock" is an
        // ordinary free name.
        const char* base;
        const char* expected;
    };
    // A taken name is numbered from 2 whatever case the block has it in
    // (the name's own case is kept); the default name always carries a
    // number, from 1.
    const Case cases[] = {
        {{}, "", "DataBlock [1]"},
        {{}, "DataBlock", "DataBlock [1]"},
        {{}, "  abc\t", "abc"},
        {{}, "dataBlock", "dataBlock"},
        {{"abc", "DataBlock [1]"}, "ABC", "ABC [2]"},
        {{"abc", "DataBlock [1]"}, "", "DataBlock [2]"},
        {{"abc", "ABC [2]"}, "abc", "abc [3]"},
        {{"DataBlock [1]", "datablock [2]"}, "DataBlock", "DataBlock [3]"},
    };
    // With "abc" and "ABC [2]" in the list, the base "abc" is taken, "abc [2]" is taken in another
    // case, and "abc [3]" is the first free name.
    for (const Case& c : cases) {
        CDataBlockList list;
        AddNamedDataBlocks(list, c.names);
        EXPECT_EQ(list.MakeUniqueName(c.base), c.expected) << c.base;
    }
}

TEST(DataBlocksFile, BlocksAreAddedRemovedAndCutByIndex)
{
    CDataBlockList list;
    EXPECT_EQ(list.AddNew(), 0);
    EXPECT_EQ(list.AddNew(), 1);
    EXPECT_EQ(list.GetBlockName(0), "DataBlock [1]");
    EXPECT_EQ(list.GetBlockName(1), "DataBlock [2]");
    // An index past the end gives null or an empty string, so a caller of GetAt must check the
    // result.
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.GetBlockName(2), "");
    EXPECT_EQ(list.GetBlockHex(2), "");

    // -1 says that nothing could be marked.
    EXPECT_EQ(list.MarkDeleted(0, 0, 1), -1) << "an empty block";
    EXPECT_EQ(list.MarkDeleted(5, 0, 1), -1) << "no such block";
    list.GetAt(1)->InsertBits("0001001000110100", 16, 0);
    EXPECT_EQ(list.GetBlockHex(1), "1234");
    // Byte 1 is the last of the two, so one byte is marked although the range asks for more.
    // Marking and removing are separate steps: RemoveMarked takes out the 34 and leaves 12.
    EXPECT_EQ(list.MarkDeleted(1, 1, 4), 1);
    list.GetAt(1)->RemoveMarked();
    EXPECT_EQ(list.GetBlockHex(1), "12");

    EXPECT_FALSE(list.RemoveAt(2));
    EXPECT_FALSE(list.RemoveAt(-1));
    EXPECT_TRUE(list.RemoveAt(0));
    // The later block moves down to index 0 but keeps its name, so a number in a name says nothing
    // about the position.
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list.GetBlockName(0), "DataBlock [2]");
    EXPECT_EQ(list.GetAt(list.AddNew())->GetName(), "DataBlock [1]") << "the freed number is taken again";
}

TEST(DataBlocksFile, ImportAndPasteKeepABlockOnlyWhenItsTextReads)
{
    testsupport::TempFolder folder;
    struct Case
    {
        int kind;
        const char* text;
        // Null also chooses the branch below: the import must then return false, show the refusal
        // and add nothing.
        const char* hex;      // the block read; nullptr: refused
        const char* refusal;  // the message of the refusal
    };
    const Case cases[] = {
        {CDataBlock::TextHex, "12 ; comment\r\nab", "12AB", nullptr},
        {CDataBlock::TextHex, "12 G", nullptr, "Invalid format:\nError reading file in hexadecimal format."},
        {CDataBlock::TextBinary, "00010010\t1111", "12F", nullptr},
        {CDataBlock::TextBinary, "0120", nullptr, "Invalid format:\nError reading file in binary format."},
        {CDataBlock::TextAscii, "AB", "4142", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = folder.Write("bytes.txt", c.text);
        CDataBlockList list;
        // The list already has a block with the file's name, so an import that succeeds must come
        // out as "bytes.txt [2]".
        AddNamedDataBlocks(list, {"bytes.txt"});
        platform::ScriptedMessageBoxes boxes;
        {
            // The inner scope closes the file before the next case writes the same path again.
            CFile file(path.c_str(), CFile::modeRead);
            EXPECT_EQ(list.ImportFile(file, c.kind, "bytes.txt"), c.hex != nullptr);
        }
        if (c.hex) {
            ASSERT_EQ(list.GetSize(), 2);
            EXPECT_EQ(list.GetBlockHex(1), c.hex);
            EXPECT_EQ(list.GetBlockName(1), "bytes.txt [2]");
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            // A refused import must not leave a half-filled block behind.
            EXPECT_EQ(list.GetSize(), 1);
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, c.refusal);
        }

        // The same text pasted into a new last block.
        platform::ScopedClipboard clipboard;
        clipboard.Get().SetText(c.text);
        CDataBlockList pasted;
        // PasteIntoLast fills a block that already exists, so one is added for it. When the text
        // is refused that new block is removed again and "kept" remains.
        AddNamedDataBlocks(pasted, {"kept"});
        pasted.AddNew();
        // The refused import left a message in the same record.
        boxes.Clear();
        // Pasting is tried for the hexadecimal and binary kinds; the ASCII case covers the import
        // alone.
        if (c.kind != CDataBlock::TextAscii) {
            EXPECT_EQ(pasted.PasteIntoLast(c.kind), c.hex != nullptr);
            ASSERT_EQ(pasted.GetSize(), c.hex ? 2 : 1);
            EXPECT_EQ(pasted.GetBlockName(0), "kept");
            if (c.hex) {
                EXPECT_EQ(pasted.GetBlockHex(1), c.hex);
            }
        }
    }
}

// The program's side of a saved default file: its blocks and how often
// the projects were told.
struct SDataBlocksHostRecord : IDataBlocksHost
{
    CString defaultPath;
    CDataBlockList programBlocks;
    int told = 0;
    CString GetDefaultDataBlocksPath() const override { return defaultPath; }
    void DefaultDataBlocksSaved(const CDataBlockList& blocks) override
    {
        // Takes a copy, so the blocks can be checked apart from the document's own list.
        programBlocks = blocks;
        ++told;
    }
};

TEST(DataBlocksFile, SavingTheDefaultFileReplacesTheProgramsBlocksOnly)
{
    testsupport::TempFolder folder;
    // Declared before the document that is given its address, so it is destroyed after it.
    SDataBlocksHostRecord host;
    host.defaultPath = folder.Path("SystemData/DataBlocks.dat").c_str();
    // Saving does not create missing folders, as the last save of this test shows, so the default
    // file's folder is made first.
    std::filesystem::create_directories(folder.Path("SystemData"));
    CDBsDoc doc(&host);
    doc.GetBlocks().AddNew();
    doc.GetBlocks().GetAt(0)->InsertBits("10100101", 8, 0);

    // Elsewhere: the file is written, the program keeps its blocks.
    const std::string other = folder.Path("other.dat");
    ASSERT_TRUE(doc.OnSaveDocument(other.c_str()));
    EXPECT_EQ(host.told, 0);
    const Bytes written = DataBlocksFileBytes(other);
    EXPECT_EQ(written, Concat({DataBlocksHeader(), Le32(1), Le32(1), Block("DataBlock [1]", "10100101")}));

    // The default path in another case: the program's blocks follow.
    std::string upper = host.defaultPath.str();
    // "DataBlocks.dat" has 14 characters, so the file name changes its case and the folder stays
    // as it was. The comparison ignores case, and an empty path is not the default one.
    upper.replace(upper.size() - 14, 14, "DATABLOCKS.DAT");
    EXPECT_TRUE(CDBsDoc::IsDefaultPath(upper.c_str(), host.defaultPath));
    EXPECT_FALSE(CDBsDoc::IsDefaultPath("", host.defaultPath));
    // 10100101 is A5, the one block the host must now hold; the earlier save elsewhere did not
    // reach it.
    ASSERT_TRUE(doc.OnSaveDocument(host.defaultPath.c_str()));
    EXPECT_EQ(host.told, 1);
    ASSERT_EQ(host.programBlocks.GetSize(), 1);
    EXPECT_EQ(host.programBlocks.GetBlockHex(0), "A5");

    // A file's mode is kept; a file that cannot be written is left as it
    // was and the reason is shown.
    ::chmod(other.c_str(), 0640);
    doc.GetBlocks().AddNew();
    ASSERT_TRUE(doc.OnSaveDocument(other.c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    platform::ScriptedMessageBoxes boxes;
    // The folder does not exist, so the save returns false and shows one message.
    EXPECT_FALSE(doc.OnSaveDocument(folder.Path("no/such/folder/x.dat").c_str()));
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST(DataBlocksFile, TheDocumentOpensOnlyAFileTheReaderTakes)
{
    testsupport::TempFolder folder;
    const std::string good = folder.Write("good.dat", DataBlocksText(Concat({DataBlocksHeader(), TwoBlocks()})));
    const std::string newer =
        folder.Write("newer.dat", DataBlocksText(Concat({DataBlocksHeader("Data Blocks", "4"), TwoBlocks()})));
    // The same document opens both files, so the second open could destroy what the first one
    // read.
    CDBsDoc doc;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(doc.OnOpenDocument(wxString(good)));
    EXPECT_EQ(doc.GetBlocks().GetSize(), 2);
    EXPECT_EQ(doc.GetPathName(), good.c_str());
    EXPECT_FALSE(doc.OnOpenDocument(wxString(newer)));
    // One box in all: the good file opened without a message.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Invalid file version.");
    EXPECT_EQ(doc.GetBlocks().GetSize(), 2) << "the document keeps what it had";
}

} // namespace
