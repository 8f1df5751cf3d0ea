/*
 * Pins down the 208-byte stored form of a file header and the checks made on one that was read.
 * The form has texts at offsets 0, 64 and 128 and reserved bytes from 144 to the end. store and
 * load run Serialize over a file in memory, and headerBytes builds the same image by hand for
 * comparison. A header is constructed with the family it expects, gets its content from Initialize
 * or from loading, and only then can be checked against a type and version. Error messages go to a
 * scripted recorder, which has to exist before the call that may show one.
 */
#include "common/HeaderFile.h"

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes store(CHeaderFile& header)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        EXPECT_TRUE(header.Serialize(ar));
        // Closing writes the archive's buffer to the file, so the length and data read below are
        // complete.
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Loads a header from the bytes; returns Serialize's answer.
bool load(CHeaderFile& header, const Bytes& bytes)
{
    CMemFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end; without this the archive would find no bytes to
    // load.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    return header.Serialize(ar);
}

// The 208 bytes of a header with the given texts.
Bytes headerBytes(const char* family, const char* type, const char* version)
{
    // The zero fill supplies the NUL of each text, the unused rest of the fields and the reserved
    // bytes, so only the characters are copied. The texts must be shorter than their fields.
    Bytes b(208, 0);
    std::memcpy(b.data(), family, std::strlen(family));
    std::memcpy(b.data() + 64, type, std::strlen(type));
    std::memcpy(b.data() + 128, version, std::strlen(version));
    return b;
}

TEST(HeaderFile, StoredLayoutIsAlways208Bytes)
{
    CHeaderFile header("USB");
    header.Initialize("Trace", "12");
    EXPECT_EQ(headerBytes("USB", "Trace", "12"), store(header));

    // Texts are cut so that each keeps its NUL inside its field.
    CHeaderFile longTexts(CString('F', 80));
    // Texts of 80, 70 and 20 characters meet fields of 64, 64 and 16 bytes, which leaves 63, 63
    // and 15 characters.
    longTexts.Initialize(CString('T', 70), "12345678901234567890");
    const Bytes b = store(longTexts);
    ASSERT_EQ(208u, b.size());
    EXPECT_EQ(Bytes(63, 'F'), Bytes(b.begin(), b.begin() + 63));
    EXPECT_EQ(0, b[63]);
    EXPECT_EQ(Bytes(63, 'T'), Bytes(b.begin() + 64, b.begin() + 127));
    EXPECT_EQ(0, b[127]);
    EXPECT_EQ(Bytes(b.begin() + 128, b.begin() + 143), Bytes({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1',
                                                              '2', '3', '4', '5'}));
    EXPECT_EQ(0, b[143]);

    // Initialize copies the new texts with their NUL over the old ones; the
    // rest of the fields keeps what it held.
    header.Initialize("Project", "3");
    Bytes expected = headerBytes("USB", "Project", "3");
    // The 2 of the former version 12 lies where the NUL of the new 3 goes, so nothing of it is
    // left.
    expected[128 + 1] = 0;
    EXPECT_EQ(expected, store(header));
    header.Initialize("Pro", "3");
    // The NUL replaces only the j; e, c and t stay in the stored bytes, although a reader of the
    // text stops after Pro.
    expected[64 + 3] = 0;  // "Pro\0ect\0"
    EXPECT_EQ(expected, store(header));
}

TEST(HeaderFile, ReadsBackAndKeepsTheReservedBytes)
{
    Bytes bytes = headerBytes("USB", "Trace", "7");
    // Each reserved byte gets its own nonzero value, so zeroed or shifted bytes would show in the
    // comparison.
    for (int i = 144; i < 208; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<BYTE>(i);
    CHeaderFile header("USB");
    ASSERT_TRUE(load(header, bytes));
    EXPECT_STREQ("USB", header.GetFamily());
    EXPECT_STREQ("Trace", header.GetType());
    EXPECT_STREQ("7", header.GetVersion());
    EXPECT_EQ(bytes, store(header));

    CHeaderFile copy(header);
    EXPECT_EQ(bytes, store(copy));
    CHeaderFile assigned("Other");
    assigned = header;
    // Assignment also takes over the expected family, replacing the one given to the constructor.
    EXPECT_STREQ("USB", assigned.GetExpectedFamily());
    EXPECT_EQ(bytes, store(assigned));
}

TEST(HeaderFile, VersionAndKindChecks)
{
    platform::ScriptedMessageBoxes boxes;
    CHeaderFile written("USB");
    written.Initialize("Trace", "3");
    const Bytes bytes = store(written);

    // The stored header says version 3, and the reader's version must be at least that: 3 and 4
    // pass, 2 does not. The comparison is by number, so 10 passes although it sorts before 3 as
    // text.
    struct Case
    {
        const char* family;  // the reader's
        const char* type;
        const char* version;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"USB", "Trace", "3", nullptr},
        {"USB", "Trace", "4", nullptr},
        {"USB", "Trace", " 10 beta", nullptr},  // read as atoi reads
        {"USB", "Trace", "2", "Invalid file version."},
        {"USB", "Trace", "", "Invalid file version."},
        {"USB", "trace", "3", "Invalid file format."},  // case-sensitive
        {"USB", "Trace2", "3", "Invalid file format."},
        {"usb", "Trace", "3", "Invalid file format."},
        {"USB", "trace", "1", "Invalid file format."},  // the kind is checked first
    };
    for (const auto& c : cases) {
        boxes.Clear();
        CHeaderFile reader(c.family);
        // Loading succeeds for the reader of another family too; the family is compared only in
        // the checks below.
        ASSERT_TRUE(load(reader, bytes));
        const bool accepted = c.message == nullptr;
        EXPECT_EQ(accepted, reader.Check(c.type, c.version)) << c.type << " " << c.version;
        EXPECT_EQ(0u, boxes.Count());  // Check shows nothing
        EXPECT_EQ(accepted, reader.CheckAndShowMessage(c.type, c.version)) << c.type << " " << c.version;
        if (accepted) {
            EXPECT_EQ(0u, boxes.Count());
        } else {
            ASSERT_EQ(1u, boxes.Count());
            EXPECT_EQ(c.message, boxes.Last().text);
            EXPECT_EQ("Error", boxes.Last().caption);
            EXPECT_EQ(MB_OK, boxes.Last().buttons());
        }
    }
}

TEST(HeaderFile, ShortHeadersAreRefused)
{
    platform::ScriptedMessageBoxes boxes;
    const Bytes full = headerBytes("USB", "Trace", "3");
    // The cuts fall before the first byte, inside a field, exactly between two fields, and one
    // byte short of a full header.
    for (size_t size : {size_t{0}, size_t{20}, size_t{64}, size_t{100}, size_t{207}}) {
        boxes.Clear();
        CHeaderFile header("USB");
        header.Initialize("Before", "1");
        EXPECT_FALSE(load(header, Bytes(full.begin(), full.begin() + static_cast<long>(size)))) << size;
        // The message comes from loading itself; no check has been called yet.
        ASSERT_EQ(1u, boxes.Count()) << size;
        EXPECT_EQ("Invalid file format.", boxes.Last().text);
        EXPECT_EQ("Error", boxes.Last().caption);
        // The refused header keeps what it held.
        EXPECT_STREQ("Before", header.GetType());
    }
    boxes.Clear();
    CHeaderFile header("USB");
    EXPECT_TRUE(load(header, full));
    EXPECT_EQ(0u, boxes.Count());
}

TEST(HeaderFile, VersionNumbersReadLikeAtoi)
{
    struct Case
    {
        const char* text;
        long long value;
    } cases[] = {
        {"3", 3}, {"  42", 42}, {"\t7x", 7}, {"12.5", 12}, {"", 0}, {"abc", 0}, {"-2", -2}, {"+9", 9},
        {"99999999999999999999999", 9223372036854775807LL},
    };
    // Leading blanks and a sign are accepted and reading stops at the first other character, so
    // 12.5 gives 12. The long run of nines does not wrap round but stops at the largest 64-bit
    // value.
    for (const auto& c : cases)
        EXPECT_EQ(c.value, CHeaderFile::ReadVersionNumber(c.text, std::strlen(c.text))) << c.text;
    // A stored field of 16 digits has no NUL: only the field is read.
    const char field[16] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', '5', '6'};
    // The length passed in is the only bound here, so all 16 digits count.
    EXPECT_EQ(1234567890123456LL, CHeaderFile::ReadVersionNumber(field, sizeof field));
}

} // namespace
