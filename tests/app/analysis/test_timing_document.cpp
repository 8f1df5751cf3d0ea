// The timing document as a capture run stores it: the samples unpacked from
// the timing memory, the speed stretches and display positions, and the
// bytes of the stored archive.
#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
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
    want.u16(0);                                                   // one-bits
    // Hardware code 0 from the first sample on: a packet run at the start
    // of the capture is an unknown event (12) to the last sample.
    want.u16(1).u16(0xFFFF).u16(0).u16(8).text("CTAEvent").u32(39).u8(12);
    want.u16(0);                                                   // fields
    for (int kind = 0; kind < 10; ++kind)
        want.u16(0);
    want.u32(40).u32(16).u32(40).u32(16).u8(1).u32(0);
    want.f64(static_cast<double>(0x1234) * 1.5259021896696422e-05 * 3.0 * 0.5);
    // Event flags begin at word 16 (UnKnown: 28), speed flags at word 55
    // (full speed: 56).
    for (int w = 0; w < CTAReportData::kWords; ++w)
        want.u32(w == 28 || w == 56 ? 1 : 0);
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
    CTABookmark mark;
    mark.position = 7;
    mark.SetName("here");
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

// A document holding a record of every class, worked out by hand: each
// class's first record brings the new-class tag, schema 0 and the name;
// later records of the class only its index tag (classes and records share
// one index sequence from 1).
TEST(TimingDocument, EveryRecordClassToTheByte)
{
    CTAViewerConfig config;
    CTADoc doc(&config);
    CTAExtractedData& data = doc.GetExtractedData();
    data.AddSample(CTAExtractedData::LineDPlus, 0x0F);
    data.AddSample(CTAExtractedData::LineDMinus, 0xF0);
    data.AddSample(CTAExtractedData::LineRcv, 0x0F);
    data.AddClockPhase(0, 1);
    data.AddSamplingStretch(7, 1);
    data.AddDeviceSpeedStretch(7, 1);
    data.AddOneBits(2, 3);
    data.AddEvent(1, CTAEvent::Idle);
    data.AddPacketEvent(7, 5);
    CByteArray pid;
    pid.Add(0xA5);
    data.AddPacketField(2, 3, 2, &pid);
    CByteArray payload;
    payload.Add(0x12);
    payload.Add(0x34);
    data.AddPacketField(4, 7, 7, &payload);
    data.AddError(1, 2, 0);
    data.AddError(5, 6, 3);
    data.SetSampleCount(8);
    data.SetTrigger(3);
    data.SetDisplayInfo(0, 8, 3);
    data.SetFastestSampling(1);
    data.SetTimeScale(1.5);
    doc.GetReportData().SetPid(5, 1);
    doc.GetReportData().SetEvent(1, 1);
    doc.GetReportData().SetError(3, 1);
    doc.GetReportData().SetField(7, 1);
    doc.GetReportData().SetSpeed(1, 1);
    doc.SetLink(0x11223344, 0x5566, 0x7788, 0x04030201, 0x08070605);
    doc.SetTriggerItemCode(0x0105);
    doc.GetBookmarks().resize(2);
    doc.GetBookmarks()[0].position = 2;
    doc.GetBookmarks()[0].SetName("first");
    doc.GetBookmarks()[1].position = -4;
    doc.GetBookmarks()[1].SetName(std::string(60, 'x').c_str());

    TimingFileBytes want;
    want.u16(1).u8(0x0F).u16(1).u8(0xF0).u16(1).u8(0x0F);
    want.u16(1).u16(0xFFFF).u16(0).u16(8).text("CTABound").u32(0).u32(1);   // class 1, record 2
    want.u16(1).u16(0xFFFF).u16(0).u16(8).text("CTASpeed").u32(7).u8(1);    // class 3, record 4
    want.u16(1).u16(0x8003).u32(7).u8(1);                                   // record 5
    want.u16(1).u16(0x8001).u32(2).u32(3);                                  // record 6
    want.u16(2).u16(0xFFFF).u16(0).u16(8).text("CTAEvent").u32(1).u8(1);    // class 7, record 8
    want.u16(0x8007).u32(7).u8(105);                                        // record 9
    want.u16(2).u16(0xFFFF).u16(0).u16(14).text("CTAPacketField");          // class 10, record 11
    want.u32(2).u32(3).u8(2).u32(1).u8(0xA5);
    want.u16(0x800A).u32(4).u32(7).u8(7).u32(2).u8(0x12).u8(0x34);          // record 12
    want.u16(1).u16(0xFFFF).u16(0).u16(8).text("CTAError").u32(1).u32(2).u8(0);  // kind 0: class 13
    for (int kind = 1; kind < 3; ++kind)
        want.u16(0);
    want.u16(1).u16(0x800D).u32(5).u32(6).u8(3);                            // kind 3
    for (int kind = 4; kind < 10; ++kind)
        want.u16(0);
    want.u32(8).u32(3).u32(8).u32(3).u8(1).u32(0).f64(1.5);
    // Report words: PIDs 0..15, events 16..28, errors 29..38, fields
    // 39..54, speeds 55..58.
    for (int w = 0; w < 59; ++w)
        want.u32(w == 5 || w == 16 + 1 || w == 29 + 3 || w == 39 + 7 || w == 55 + 1 ? 1 : 0);
    want.u32(0x11223344).u16(0x5566).u16(0x7788);
    for (BYTE b = 1; b <= 8; ++b)
        want.u8(b);
    want.u16(0x0105).u32(1);
    want.u32(2);
    want.u32(2).text("first");
    for (int i = 5; i < 52; ++i)
        want.u8(0);
    want.u32(0);
    want.u32(DWORD(-4));
    for (int i = 0; i < 51; ++i)
        want.u8('x');
    want.u8(0).u32(0);
    const std::vector<BYTE> bytes = store(doc);
    EXPECT_EQ(bytes, want.b);

    // Read back, every record is there and stores the same bytes.
    std::vector<BYTE> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    CTADoc loaded(&config);
    loaded.Serialize(ar);
    EXPECT_EQ(store(loaded), bytes);
    EXPECT_EQ(loaded.GetExtractedData().GetField(1)->GetText(), "Data[0x3412]");
    EXPECT_EQ(loaded.GetExtractedData().GetErrorCount(3), 1);
    EXPECT_EQ(loaded.GetBookmarks()[1].position, -4);
    EXPECT_EQ(std::strlen(loaded.GetBookmarks()[1].name), 51u);
}

TEST(TimingDocument, ANeverLinkedDocumentWritesAZeroLink)
{
    CTADoc doc;
    const std::vector<BYTE> bytes = store(doc);
    // The end: 59 report words, 16 link bytes, code, linked, bookmark count.
    TimingFileBytes tail;
    for (int i = 0; i < 16; ++i)
        tail.u8(0);
    tail.u16(0).u32(0).u32(0);
    ASSERT_GE(bytes.size(), tail.b.size());
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - static_cast<long>(tail.b.size()), bytes.end()), tail.b);
    EXPECT_FALSE(doc.IsLinked());
}

// Each list takes only its own record class; a record read twice (a back
// reference) or a null entry is refused, and the document stays as it was.
TEST(TimingDocument, AListRefusesRecordsOfAnotherClass)
{
    CTADoc original;
    original.GetExtractedData().AddSamplingStretch(7, 1);
    original.GetExtractedData().SetSampleCount(8);
    const std::vector<BYTE> good = store(original);

    struct SCase
    {
        const char* what;
        std::vector<BYTE> speedList;
    };
    const std::vector<SCase> cases = {
        {"a range in the speed list", TimingFileBytes().u16(1).u16(0xFFFF).u16(0).u16(8).text("CTABound").u32(0).u32(7).b},
        {"an error record", TimingFileBytes().u16(1).u16(0xFFFF).u16(0).u16(8).text("CTAError").u32(0).u32(7).u8(0).b},
        {"the document itself", TimingFileBytes().u16(1).u16(0xFFFF).u16(0).u16(6).text("CTADoc").b},
        {"a null entry", TimingFileBytes().u16(1).u16(0).b},
        {"a back reference", TimingFileBytes().u16(2).u16(0xFFFF).u16(0).u16(8).text("CTASpeed").u32(3).u8(1).u16(2).b},
        {"an unknown class", TimingFileBytes().u16(1).u16(0xFFFF).u16(0).u16(7).text("CTAThing").b},
    };
    for (const SCase& c : cases) {
        // Three empty lines and an empty clock list, then the speed list.
        std::vector<BYTE> bytes = TimingFileBytes().u16(0).u16(0).u16(0).u16(0).b;
        bytes.insert(bytes.end(), c.speedList.begin(), c.speedList.end());
        bytes.resize(bytes.size() + 64, 0);
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        CTADoc doc;
        doc.GetExtractedData().AddSamplingStretch(7, 1);
        doc.GetExtractedData().SetSampleCount(8);
        EXPECT_THROW(doc.Serialize(ar), CArchiveException) << c.what;
        EXPECT_EQ(store(doc), good) << c.what;
    }
}

// A file cut anywhere is refused and leaves the document as it was.
TEST(TimingDocument, ATruncatedFileLeavesTheDocumentAsItWas)
{
    CTADoc full;
    full.GetExtractedData().AddSample(0, 0x55);
    full.GetExtractedData().AddEvent(3, CTAEvent::Reset);
    CByteArray bytesOfField;
    bytesOfField.Add(1);
    full.GetExtractedData().AddPacketField(0, 3, 7, &bytesOfField);
    full.GetExtractedData().AddError(0, 1, 9);
    full.GetBookmarks().resize(1);
    const std::vector<BYTE> bytes = store(full);

    CTADoc kept;
    kept.GetExtractedData().AddSamplingStretch(99, 2);
    kept.SetTriggerItemCode(7);
    const std::vector<BYTE> before = store(kept);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<BYTE> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        CMemFile file(part.data(), static_cast<UINT>(part.size()));
        CArchive ar(&file, CArchive::load);
        EXPECT_THROW(kept.Serialize(ar), CArchiveException) << cut;
        ASSERT_EQ(store(kept), before) << cut;
    }
}

// A file stating fewer than no samples is refused: every position of the
// capture's last sample would be counted from it.
TEST(TimingDocument, ANegativeSampleCountIsRefused)
{
    CTADoc stated;
    stated.GetExtractedData().AddSamplingStretch(7, 1);
    stated.GetExtractedData().SetSampleCount(-2147483647 - 1);
    std::vector<BYTE> bytes = store(stated);

    CTADoc kept;
    kept.GetExtractedData().AddSamplingStretch(99, 2);
    kept.GetExtractedData().SetSampleCount(100);
    const std::vector<BYTE> before = store(kept);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_THROW(kept.Serialize(ar), CArchiveException);
    EXPECT_EQ(store(kept), before);
    EXPECT_EQ(kept.GetExtractedData().GetSampleCount(), 100);
}

// TA.cfg as the display configuration stores it, worked out by hand.
TEST(TimingViewerConfig, TheFileToTheByte)
{
    CTAViewerConfig config;
    config.SetDisplayedCount(3);
    config.SetDisplayedEntry(0, 2);
    config.SetDisplayedEntry(1, 0);
    config.SetDisplayedEntry(2, 7);
    for (int option = 1; option <= 7; ++option)
        config.SetOption(option, DWORD(0x10 + option));
    config.SetColumnWidth(120);
    config.SetRowHeight(44);
    config.SetZoomMode(2);
    config.SetColour(36, 0x123456);
    config.SetExpanded(11, 1);

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        config.Serialize(ar);
        ar.Close();
    }
    TimingFileBytes want;
    want.u32(3).u32(2).u32(0).u32(7);
    want.u32(0x15).u32(0x16);
    want.u32(120).u32(44);
    want.u32(0x11).u32(0x14).u32(0x17).u32(0x12).u32(0x13);
    want.u8(2);
    const DWORD colours[37] = {
        0x164BE9, 0x1EB235, 0xC1943E, 0xFF00FF,                                                     // 4
        0xD1DB24, 0x53C53A, 0x8A9A65, 0x748B80, 0xC400C4, 0xDD1DE2, 0xC806F9, 0xC43CC0, 0x0000FF, 0xA75884,  // 10
        0x03347C, 0xA8C43C, 0xD629C5, 0x9B11EE,                                                     // 4
        0xFF8080, 0x8000FF, 0xC08000, 0x008000, 0xFF8000, 0x10EFEA, 0x033480, 0x404080, 0xFF0000,
        0x00AA00, 0x8000FF, 0x800080, 0x0000FF,                                                     // 13
        0xBD27D8, 0x000000, 0xFF00FF, 0xFF9393, 0x2FBB00,                                           // 5
        0x123456,                                                                                   // 1
    };
    for (DWORD c : colours)
        want.u32(c);
    for (int i = 0; i < 12; ++i)
        want.u32(i == 11 ? 1 : 0);
    const std::vector<BYTE> got(file.GetData(), file.GetData() + file.GetLength());
    EXPECT_EQ(got, want.b);

    // Read into a fresh configuration, it stores the same bytes.
    std::vector<BYTE> copy = got;
    CMemFile in(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&in, CArchive::load);
    CTAViewerConfig loaded;
    loaded.Serialize(ar);
    EXPECT_EQ(loaded.GetDisplayedCount(), 3);
    EXPECT_EQ(loaded.GetDisplayedEntry(2), 7);
    EXPECT_EQ(loaded.GetOption(3), 0x13u);
    EXPECT_EQ(loaded.GetZoomMode(), 2);
    EXPECT_EQ(loaded.GetColour(36), 0x123456u);
    EXPECT_EQ(loaded.GetExpanded(11), 1u);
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
