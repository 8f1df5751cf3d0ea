// The timing document as a capture run stores it: the samples unpacked from
// the timing memory, the speed stretches and display positions, and the
// bytes of the stored archive.
#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<BYTE> store(CTADoc& doc)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    const BYTE* data = file.GetData();
    return std::vector<BYTE>(data, data + file.GetLength());
}

struct TimingFileBytes
{
    std::vector<BYTE> b;
    TimingFileBytes& u8(BYTE v)
    {
        b.push_back(v);
        return *this;
    }
    TimingFileBytes& u16(WORD v) { return u8(BYTE(v)).u8(BYTE(v >> 8)); }
    TimingFileBytes& u32(DWORD v) { return u16(WORD(v)).u16(WORD(v >> 16)); }
    TimingFileBytes& text(const char* s)
    {
        b.insert(b.end(), s, s + std::strlen(s));
        return *this;
    }
    TimingFileBytes& f64(double v)
    {
        BYTE raw[8];
        std::memcpy(raw, &v, 8);
        b.insert(b.end(), raw, raw + 8);
        return *this;
    }
};

// Ten records sampled at full speed (bit 6) of a full-speed device (bit 7),
// the trigger in record 2.
std::vector<BYTE> fullSpeedRecords(int n)
{
    std::vector<BYTE> r;
    for (int i = 0; i < n; ++i) {
        r.push_back(BYTE(0xF0 ^ i));
        r.push_back(BYTE(0x0F ^ i));
        r.push_back(BYTE(0xAA ^ i));
        r.push_back(0xC0);
    }
    return r;
}

TEST(TimingDocument, TheStoredArchiveToTheByte)
{
    const std::vector<BYTE> records = fullSpeedRecords(10);
    STAMemory memory;
    memory.records = records.data();
    memory.count = 10;
    memory.trigger = 2;
    memory.finalSampling = 1;
    memory.calibration = 0x1234;
    CTADoc doc;
    CTAExtractor::Extract(memory, doc.GetExtractedData(), doc.GetReportData());
    const BYTE link[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    doc.SetLink(link);
    doc.SetTriggerItemCode(0x0102);

    // The last five records hold no samples: five records of 8 samples.
    TimingFileBytes want;
    for (int line = 0; line < 3; ++line) {
        want.u16(5);
        for (int i = 0; i < 5; ++i)
            want.u8(records[static_cast<size_t>(i * 4 + line)]);
    }
    want.u16(0);                                                   // clock phases
    want.u16(1).u16(0xFFFF).u16(0).u16(8).text("CTASpeed").u32(39).u8(1);  // sampling speed
    want.u16(1).u16(0x8001).u32(39).u8(1);                         // device speed
    want.u16(0).u16(0).u16(0);                                     // one-bits, events, fields
    for (int kind = 0; kind < 10; ++kind)
        want.u16(0);
    want.u32(40).u32(16).u32(40).u32(16).u8(1).u32(0);
    want.f64(static_cast<double>(0x1234) * 1.5259021896696422e-05 * 3.0 * 0.5);
    for (int w = 0; w < CTAReportData::kWords; ++w)
        want.u32(w == 56 ? 1 : 0);  // speed flags begin at word 55: full speed
    for (BYTE v : link)
        want.u8(v);
    want.u16(0x0102).u32(1).u32(0);
    EXPECT_EQ(store(doc), want.b);
}

TEST(TimingDocument, ReadBackStoresTheSameBytes)
{
    const std::vector<BYTE> records = fullSpeedRecords(12);
    STAMemory memory;
    memory.records = records.data();
    memory.count = 12;
    memory.trigger = 1;
    memory.finalSampling = 1;
    CTADoc doc;
    CTAExtractor::Extract(memory, doc.GetExtractedData(), doc.GetReportData());
    STABookmark mark;
    mark.position = 7;
    std::strcpy(mark.name, "here");
    doc.GetBookmarks().push_back(mark);
    const std::vector<BYTE> bytes = store(doc);

    std::vector<BYTE> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    CTADoc loaded;
    loaded.Serialize(ar);
    EXPECT_EQ(store(loaded), bytes);
    ASSERT_EQ(loaded.GetBookmarks().size(), 1u);
    EXPECT_STREQ(loaded.GetBookmarks()[0].name, "here");
    EXPECT_FALSE(loaded.IsLinked());
}

TEST(TimingDocument, ABookmarkCountBeyondTheLimitReadsNone)
{
    CTADoc doc;
    std::vector<BYTE> bytes = store(doc);
    // The count is the last word.
    const DWORD count = CTADoc::kMaxBookmarks + 1;
    std::memcpy(bytes.data() + bytes.size() - 4, &count, 4);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CTADoc loaded;
    loaded.Serialize(ar);
    EXPECT_TRUE(loaded.GetBookmarks().empty());
}

// Three records at full speed, then four at high speed (16 samples each):
// the full-speed samples take 8 display positions each.
TEST(TimingExtraction, AMixedCaptureLaysItsSamplesOnTheFastestSpeed)
{
    std::vector<BYTE> records = fullSpeedRecords(3);
    for (int i = 0; i < 9; ++i)
        records.insert(records.end(), {0xFF, 0x00, 0x0F, 0xF0});
    STAMemory memory;
    memory.records = records.data();
    memory.count = 12;
    memory.trigger = 4;
    memory.finalSampling = 0;
    memory.highSpeedSwitch = 3;
    CTADoc doc;
    CTAExtractor::Extract(memory, doc.GetExtractedData(), doc.GetReportData());
    const CTAExtractedData& data = doc.GetExtractedData();
    EXPECT_EQ(data.GetSampleCount(), 3 * 8 + 4 * 16);
    EXPECT_EQ(data.GetTrigger(), 24 + 16);
    EXPECT_EQ(data.IsMixedSampling(), 1u);
    EXPECT_EQ(data.GetFastestSampling(), 0);
    EXPECT_EQ(data.GetDisplayLength(), 24 * 8 + 64);
    EXPECT_EQ(data.GetDisplayTrigger(), 24 * 8 + 16);
    ASSERT_EQ(data.GetSamplingStretches().GetSize(), 2);
    EXPECT_EQ(static_cast<const CTASpeed*>(data.GetSamplingStretches()[0])->GetEnd(), 23);
    EXPECT_EQ(static_cast<const CTASpeed*>(data.GetSamplingStretches()[1])->GetEnd(), 87);
    EXPECT_EQ(doc.GetReportData().GetSpeed(0), 1u);
    EXPECT_EQ(doc.GetReportData().GetSpeed(1), 1u);
    // High speed: D+ from the two alternate-phase bytes 0xFF, 0x00 (no pair
    // decides the phase: the first byte comes first), RCV a copy of it.
    EXPECT_EQ(data.GetLine(CTAExtractedData::LineDPlus).GetSize(), 3 + 8);
    EXPECT_EQ(data.GetBit(CTAExtractedData::LineDPlus, 24), 1);
    EXPECT_EQ(data.GetBit(CTAExtractedData::LineDPlus, 25), 0);
    EXPECT_EQ(data.GetBit(CTAExtractedData::LineRcv, 25), 0);
    // D- from 0x0F and 0xF0: the first byte's low bits, then the second's
    // high bits, alternating.
    EXPECT_EQ(data.GetBit(CTAExtractedData::LineDMinus, 24), 1);
    EXPECT_EQ(data.GetBit(CTAExtractedData::LineDMinus, 32), 0);
    EXPECT_EQ(data.GetBit(CTAExtractedData::LineDMinus, 33), 1);
}

TEST(TimingExtraction, EdgesOfTheMemory)
{
    // A trigger past the used records is the last sample.
    std::vector<BYTE> records = fullSpeedRecords(10);
    STAMemory memory;
    memory.records = records.data();
    memory.count = 10;
    memory.trigger = 9;
    memory.finalSampling = 1;
    CTADoc doc;
    CTAExtractor::Extract(memory, doc.GetExtractedData(), doc.GetReportData());
    EXPECT_EQ(doc.GetExtractedData().GetTrigger(), 39);

    // No usable record still yields one; an empty memory none.
    memory.count = 3;
    CTADoc small;
    CTAExtractor::Extract(memory, small.GetExtractedData(), small.GetReportData());
    EXPECT_EQ(small.GetExtractedData().GetSampleCount(), 8);
    memory.count = 0;
    CTADoc empty;
    CTAExtractor::Extract(memory, empty.GetExtractedData(), empty.GetReportData());
    EXPECT_EQ(empty.GetExtractedData().GetSampleCount(), 0);

    // Switch positions past the memory never reach beyond it.
    memory.count = 10;
    memory.finalSampling = 0;
    memory.highSpeedSwitch = 1000;
    memory.fullLowSwitch = 900;
    CTADoc odd;
    CTAExtractor::Extract(memory, odd.GetExtractedData(), odd.GetReportData());
    EXPECT_EQ(odd.GetExtractedData().GetSampleCount(), 5 * 16);

    EXPECT_EQ(CTAExtractor::Interleave(0xFF, 0x00, 1), 0x5555);
    EXPECT_EQ(CTAExtractor::Interleave(0xFF, 0x00, 0), 0xAAAA);
}

} // namespace
