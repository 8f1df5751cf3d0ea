// The memory images' files and streams in their bytes: range and image
// files (a u32 byte count, then the records), the text dump, the streams of
// the sampling and timing-analyzer images, and the ranges and counts the
// loaders refuse or clamp.
#include "app/hardware/MemoryImages.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;

namespace {

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Record i of an image holds the bytes i * width .. i * width + width - 1,
// each taken modulo 256.
void FillCounting(CHwRam& image)
{
    ASSERT_TRUE(image.Allocate());
    for (int i = 0; i < image.GetMemorySize(); ++i)
        image.GetBuffer()[i] = static_cast<BYTE>(i);
}

class MemoryFiles : public ::testing::Test
{
protected:
    testsupport::TempFolder m_dir;
    platform::ScriptedMessageBoxes m_boxes;
};

TEST_F(MemoryFiles, RangeFileIsTheByteCountThenTheRecords)
{
    CSequencerStateRam ram;  // 32 records of 4 bytes
    FillCounting(ram);
    const std::string path = m_dir.Path("state.ram");
    ASSERT_TRUE(ram.DumpRange(path.c_str(), 2, 3));
    EXPECT_EQ(ReadFile(path), Concat({Le32(12), {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}}));

    // The whole image as an image file, and the same bytes as its stream.
    ASSERT_TRUE(ram.DumpRange(path.c_str(), 0, 32));
    Bytes whole = Le32(128);
    for (int i = 0; i < 128; ++i)
        whole.push_back(static_cast<BYTE>(i));
    EXPECT_EQ(ReadFile(path), whole);
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { ram.Serialize(ar); }), whole);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Root()), {}), 1);
    EXPECT_EQ(m_boxes.Count(), 0u);

    // A save the disk cannot take says why and leaves the old file.
    CTimingAnalyzerRam big;
    FillCounting(big);
    {
        testsupport::CFileSizeLimit full(100);
        EXPECT_FALSE(big.DumpRange(path.c_str(), 0, 1000));
    }
    EXPECT_EQ(ReadFile(path), whole);
    EXPECT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Root()), {}), 1);
}

TEST_F(MemoryFiles, RangesBeyondTheDepthAreRefused)
{
    CSequencerStateRam ram;
    FillCounting(ram);
    const int depth = ram.GetDepth();
    struct SCase
    {
        int first;
        int count;
        bool ok;
    };
    const SCase cases[] = {{10, depth - 9, false}, {10, depth - 10, true}, {-1, 2, false}, {0, depth + 1, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ", " + std::to_string(c.count));
        m_boxes.Clear();
        const std::string path = m_dir.Path("range" + std::to_string(c.count) + ".ram");
        EXPECT_EQ(ram.DumpRange(path.c_str(), c.first, c.count), c.ok ? TRUE : FALSE);
        if (c.ok) {
            EXPECT_EQ(ReadFile(path).size(), 4u + static_cast<size_t>(depth - 10) * 4);
            EXPECT_EQ(m_boxes.Count(), 0u);
        } else {
            EXPECT_FALSE(std::filesystem::exists(path));
            ASSERT_EQ(m_boxes.Count(), 1u);
            EXPECT_EQ(m_boxes.Last().text, "Invalid range");
            // The same range refused for loading, with the image unchanged.
            m_boxes.Clear();
            ram.SetUsedBytes(12);
            EXPECT_FALSE(ram.LoadRange(m_dir.Path("range.ram").c_str(), c.first, c.count));
            EXPECT_EQ(m_boxes.Last().text, "Invalid range");
        }
    }
    // Without a buffer there is nothing to write.
    CSequencerStateRam empty;
    EXPECT_FALSE(empty.DumpRange(m_dir.Path("empty.ram").c_str(), 0, 4));
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("empty.ram")));
}

TEST_F(MemoryFiles, LoadingTakesTheWholeRecordsTheFileHolds)
{
    CTimingAnalyzerRam ram;  // 4-byte records
    const std::string five = m_dir.Path("five.ram");
    WriteFile(five, Concat({Le32(20), {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5}}));
    ASSERT_TRUE(ram.LoadRange(five.c_str(), 100, 10));
    EXPECT_EQ(ram.GetUsedBytes(), 105 * 4);
    EXPECT_EQ(ram.GetBuffer()[100 * 4], 1);
    EXPECT_EQ(ram.GetBuffer()[104 * 4 + 3], 5);
    EXPECT_EQ(ram.GetBuffer()[105 * 4], 0);

    // A count that is not a whole number of records loads the whole ones.
    const std::string odd = m_dir.Path("odd.ram");
    WriteFile(odd, Concat({Le32(6), {7, 7, 7, 7, 8, 8}}));
    ASSERT_TRUE(ram.LoadRange(odd.c_str(), 0, 4));
    EXPECT_EQ(ram.GetUsedBytes(), 4);

    // A file shorter than its count fails; a missing file fails with the
    // reason shown.
    const std::string shortFile = m_dir.Path("short.ram");
    WriteFile(shortFile, Concat({Le32(8), {1, 2, 3}}));
    ram.SetUsedBytes(40);
    EXPECT_FALSE(ram.LoadRange(shortFile.c_str(), 0, 2));
    EXPECT_FALSE(ram.LoadFile(shortFile.c_str()));
    EXPECT_EQ(ram.GetUsedBytes(), 40);
    m_boxes.Clear();
    EXPECT_FALSE(ram.LoadFile(m_dir.Path("none.ram").c_str()));
    EXPECT_EQ(m_boxes.Count(), 1u);
}

TEST_F(MemoryFiles, AnImageFileLargerThanTheMemoryLoadsTheMemorySize)
{
    CPerfEventRam ram;  // 32 records of 2 bytes: 64 bytes
    Bytes records;
    for (int i = 0; i < 70; ++i)
        records.push_back(static_cast<BYTE>(i + 1));
    const std::string path = m_dir.Path("big.ram");
    WriteFile(path, Concat({Le32(70), records}));
    ASSERT_TRUE(ram.LoadFile(path.c_str()));
    EXPECT_EQ(ram.GetUsedBytes(), 64);
    EXPECT_EQ(ram.GetBuffer()[63], 64);

    // In a stream the surplus is passed over, so what follows is read in
    // step; a count beyond what the stream holds is refused.
    CPerfEventRam streamed;
    DWORD after = 0;
    EXPECT_EQ(testsupport::LoadBytes(Concat({Le32(70), records, Le32(0xCAFE)}),
                                     [&](CArchive& ar) {
                                         streamed.Serialize(ar);
                                         ar >> after;
                                     }),
              0u);
    EXPECT_EQ(streamed.GetUsedBytes(), 64);
    EXPECT_EQ(after, 0xCAFEu);
    EXPECT_THROW(testsupport::LoadBytes(Concat({Le32(0x7FFFFFFF), {1, 2}}),
                                        [&](CArchive& ar) { streamed.Serialize(ar); }),
                 CArchiveException);
}

TEST_F(MemoryFiles, TextDumpShowsBytesThreeToZeroOfEachEightByteGroup)
{
    CSamplingRam ram(16);
    ASSERT_TRUE(ram.Allocate());
    for (int i = 0; i < 8 * 16; ++i)
        ram.GetBuffer()[i] = static_cast<BYTE>(0xA0 + i);
    ram.GetBuffer()[80] = 0x78;
    ram.GetBuffer()[81] = 0x56;
    ram.GetBuffer()[82] = 0x34;
    ram.GetBuffer()[83] = 0x12;
    const std::string path = m_dir.Path("dump.txt");
    ASSERT_TRUE(ram.DumpText(path.c_str()));
    const Bytes text = ReadFile(path);
    const std::string s(text.begin(), text.end());
    EXPECT_EQ(s.substr(0, 25), "00000     a3 a2 a1 a0\r\n00");
    EXPECT_NE(s.find("0000a     12 34 56 78\r\n"), std::string::npos);
    EXPECT_EQ(s.size(), 16u * 23);

    // The first word of each line of od -A n -t x4 -w8 over the same bytes.
    const std::string bytesPath = m_dir.Path("bytes.bin");
    WriteFile(bytesPath, Bytes(ram.GetBuffer(), ram.GetBuffer() + 8 * 16));
    if (FILE* od = popen(("od -A n -t x4 -w8 " + bytesPath).c_str(), "r")) {
        char line[128];
        int i = 0;
        while (fgets(line, sizeof line, od)) {
            const std::string word = std::string(line).substr(1, 8);
            const std::string ours = s.substr(static_cast<size_t>(i) * 23 + 10, 11);
            std::string digits;
            for (char c : ours)
                if (c != ' ')
                    digits += c;
            EXPECT_EQ(digits, word) << "line " << i;
            ++i;
        }
        pclose(od);
        EXPECT_EQ(i, 16);
    }

    // 20 used bytes: two whole groups, two lines; none: an empty file.
    ram.SetUsedBytes(20);
    ASSERT_TRUE(ram.DumpText(path.c_str()));
    EXPECT_EQ(ReadFile(path).size(), 2u * 23);
    ram.SetUsedBytes(0);
    ASSERT_TRUE(ram.DumpText(path.c_str()));
    EXPECT_TRUE(ReadFile(path).empty());
}

TEST_F(MemoryFiles, SamplingAndTimingStreamsCarryTheirOwnFields)
{
    CSamplingRam sampling(4);
    ASSERT_TRUE(sampling.Allocate());
    sampling.SetUsedBytes(8);
    for (int i = 0; i < 8; ++i)
        sampling.GetBuffer()[i] = static_cast<BYTE>(0x10 + i);
    sampling.SetTriggerRecord(-1);
    sampling.SetBaseRecord(0x01020304);
    sampling.SetTriggerTime(99);
    const Bytes stored = testsupport::StoreBytes([&](CArchive& ar) { sampling.Serialize(ar); });
    EXPECT_EQ(stored, Concat({Le32(8), {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, Le32(0xFFFFFFFF),
                              Le32(0x01020304)}));
    CSamplingRam back(4);
    back.Reset(0, TRUE);
    EXPECT_EQ(testsupport::LoadBytes(stored, [&](CArchive& ar) { back.Serialize(ar); }), 0u);
    EXPECT_EQ(back.GetTriggerRecord(), -1);
    EXPECT_EQ(back.GetBaseRecord(), 0x01020304u);
    EXPECT_EQ(back.GetTriggerTime(), 0);  // not stored
    EXPECT_TRUE(back.IsSinglePageMode());
    EXPECT_TRUE(back == sampling);

    // A plain image's stream lacks the two words.
    CHwRam& plain = back;
    const Bytes base = testsupport::StoreBytes([&](CArchive& ar) { plain.CHwRam::Serialize(ar); });
    EXPECT_THROW(testsupport::LoadBytes(base, [&](CArchive& ar) { back.Serialize(ar); }), CArchiveException);

    CTimingAnalyzerRam timing;
    EXPECT_EQ(timing.GetSpeed(), 1);
    EXPECT_EQ(timing.GetFirstPosition(), -1);
    ASSERT_TRUE(timing.Allocate());
    timing.SetUsedBytes(4);
    std::memcpy(timing.GetBuffer(), "\x01\x02\x03\x04", 4);
    timing.SetPosition(0x11223344);
    timing.SetSpeed(2);
    timing.SetSecondPosition(0x100);
    timing.SetLevel(0xBEEF);
    const Bytes t = testsupport::StoreBytes([&](CArchive& ar) { timing.Serialize(ar); });
    EXPECT_EQ(t, Concat({Le32(4), {1, 2, 3, 4}, Le32(0x11223344), {2}, Le32(0xFFFFFFFF), Le32(0x100), Le16(0xBEEF)}));
    CTimingAnalyzerRam timingBack;
    testsupport::LoadBytes(t, [&](CArchive& ar) { timingBack.Serialize(ar); });
    EXPECT_EQ(timingBack.GetFirstPosition(), -1);
    EXPECT_EQ(timingBack.GetSecondPosition(), 0x100);
    EXPECT_EQ(timingBack.GetLevel(), 0xBEEF);
    EXPECT_EQ(timingBack.GetSpeed(), 2);
}

TEST_F(MemoryFiles, AssignmentAndComparison)
{
    CSequencerStateRam a;
    CSequencerStateRam b;
    FillCounting(a);
    ASSERT_TRUE(b.Allocate());
    a.SetUsedBytes(0);
    b.SetUsedBytes(0);
    EXPECT_TRUE(a == b);  // nothing used: equal whatever the contents
    a.SetUsedBytes(8);
    EXPECT_FALSE(a == b);

    CExerciserProgramRam copy;
    copy.Assign(a);
    EXPECT_EQ(copy.GetDepth(), 32);
    EXPECT_EQ(copy.GetSelectCode(), 4);
    EXPECT_EQ(copy.GetName(), "Exerciser");  // the name stays
    EXPECT_EQ(copy.GetUsedBytes(), 8);
    EXPECT_TRUE(copy == a);
    EXPECT_NE(copy.GetBuffer(), a.GetBuffer());
    copy.GetBuffer()[copy.GetMemorySize() + 10 * 4 - 1] = 1;  // with its slack
}

} // namespace
