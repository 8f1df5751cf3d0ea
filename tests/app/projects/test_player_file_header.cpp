// The head record of the performance output file: its bytes, and a record
// read back, including records it cannot hold.
#include "app/projects/PlayerFileHeader.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The archive must be closed before the file is measured, because it may still hold bytes in its
// own buffer. Detach then passes ownership of the memory to this function, which copies it and
// frees it.
Bytes Store(CPlayerFileHeader& header)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        header.Serialize(ar);
        ar.Close();
    }
    // The length is read before Detach, since a detached memory file no longer has its contents.
    const auto n = static_cast<size_t>(file.GetLength());
    BYTE* data = file.Detach();
    Bytes bytes(data, data + n);
    free(data);
    return bytes;
}

// The bytes are taken by value because CMemFile wants a writable buffer. The copy lives until the
// return, so it outlasts both the file and the archive that read from it.
void Load(CPlayerFileHeader& header, Bytes bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    header.Serialize(ar);
}

TEST(PlayerFileHeader, BytesOfARecordAndItsReadBack)
{
    CPlayerFileHeader header;
    header.m_nSampleCount = 0x01020304;
    header.SetNames({"IN_Count", "B", "", "Counter4"}, {"Protocol_Error", "Timer2", "Timer3", "Timer4"});
    const Bytes bytes = Store(header);
    // Version 1, the sample count with its low byte first, two counts of 4, then each name behind
    // a length byte: 8 and "IN_Count", 1 and "B", 0 for the empty third name.
    const Bytes head = {1, 0x04, 0x03, 0x02, 0x01, 4, 0, 0, 0, 4, 0, 0, 0, 8, 'I', 'N', '_', 'C', 'o', 'u', 'n', 't', 1, 'B', 0};
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
    // Names, then the 208-byte signature: "USB" with empty type and version.
    ASSERT_GE(bytes.size(), 208u);
    // The signature is found from the end because the names before it vary in length.
    const Bytes signature(bytes.end() - 208, bytes.end());
    EXPECT_EQ(std::string(signature.begin(), signature.begin() + 3), "USB");
    EXPECT_EQ(signature[3], 0);
    EXPECT_EQ(signature[64], 0) << "empty type";
    EXPECT_EQ(signature[128], 0) << "empty version";

    CPlayerFileHeader back;
    Load(back, bytes);
    EXPECT_EQ(back.m_nSampleCount, 0x01020304u);
    EXPECT_STREQ(back.GetCounterName(0).c_str(), "IN_Count");
    EXPECT_STREQ(back.GetTimerName(0).c_str(), "Protocol_Error");
    EXPECT_STREQ(back.GetTimerName(3).c_str(), "Timer4");
    EXPECT_STREQ(back.GetTimerName(4).c_str(), "") << "past the count";
    EXPECT_STREQ(back.GetCounterName(-1).c_str(), "");
}

TEST(PlayerFileHeader, RecordsItCannotHoldAreRefusedAndNothingKept)
{
    CPlayerFileHeader header;
    header.SetNames({"a", "b", "c", "d"}, {"e", "f", "g", "h"});
    header.m_nSampleCount = 3;
    const Bytes good = Store(header);
    struct Case
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"five counter names", [&] {
             Bytes b = good;
             // Bytes 5 to 8 hold the counter count, so its low byte changes from 4 to 5.
             b[5] = 5;
             return b;
         }()},
        {"negative timer count", [&] {
             Bytes b = good;
             // Bytes 9 to 12 hold the timer count; 0x80 in the top byte makes it 0x80000004, which
             // is negative as a signed number.
             b[12] = 0x80;
             return b;
         }()},
        {"another version", [&] {
             Bytes b = good;
             b[0] = 2;
             return b;
         }()},
        {"signature cut short", Bytes(good.begin(), good.end() - 10)},
        {"names cut short", Bytes(good.begin(), good.begin() + 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPlayerFileHeader back;
        EXPECT_THROW(Load(back, c.bytes), CArchiveException);
        // The cut signature fails only after the counts and names were there to read, so a loader
        // that filled the header as it went would leave 3 here.
        EXPECT_EQ(back.m_nSampleCount, 0u);
        EXPECT_EQ(back.m_nCounterCount, 0);
    }
}

} // namespace
