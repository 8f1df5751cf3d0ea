// What the timing model answers about a sample: names and field texts,
// levels and line states, the event, field and error searches, display
// positions and times, the link to a packet trace, the drawing flags of each
// row, and the display state of a document.
#include "app/analysis/TADocument.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Fills a line with bytes of 8 samples.
void fillLine(CTAExtractedData& data, int line, std::initializer_list<BYTE> bytes)
{
    // Each byte adds eight samples, lowest bit first: 0x99 gives 1, 0, 0, 1, 1, 0, 0, 1, which is
    // why D+ is expected high on samples 0 and 3 and low on 1 and 2 in LevelsAndLineStates.
    for (BYTE b : bytes)
        data.AddSample(line, b);
}

void setBytes(CByteArray& a, std::initializer_list<BYTE> bytes)
{
    for (BYTE b : bytes)
        a.Add(b);
}

// Samples 0 to 99 at full speed, then 100 to 109 at low speed.
void fullThenLow(CTAExtractedData& data)
{
    // A stretch is given by its last sample only and starts right after the one before it, so the
    // order of these two calls decides the ranges: 0 to 99, then 100 to 109.
    data.AddSamplingStretch(99, CTAExtractedData::SpeedFull);
    data.AddSamplingStretch(109, CTAExtractedData::SpeedLow);
    data.SetSampleCount(110);
    data.SetFastestSampling(CTAExtractedData::SpeedFull);
    // The 1 marks a capture whose speeds differ, and 180 is the length in display positions: 100
    // full-speed samples take one position each and 10 low-speed samples take 8 each, 100 + 80.
    data.SetDisplayInfo(1, 180, 0);
}

// Events: Idle 0..9, SOF 10..19, EOP 20..24, Reset 25..39, Idle 40..49,
// ACK 50..59, EOP 60..69; the packets' Sync and PID fields; trigger 30.
void busEvents(CTAExtractedData& data, int samples = 70)
{
    // Events carry only their last sample, like the sampling stretches, so each begins where the
    // previous one stopped. A packet event takes a PID instead of an event code, and
    // GetEventCodeAt reports it as 100 plus the PID, 105 for the SOF here.
    data.AddEvent(9, CTAEvent::Idle);
    data.AddPacketEvent(19, 5);
    data.AddEvent(24, CTAEvent::EOP);
    data.AddEvent(39, CTAEvent::Reset);
    data.AddEvent(49, CTAEvent::Idle);
    data.AddPacketEvent(59, 2);
    data.AddEvent(69, CTAEvent::EOP);
    CByteArray sof;
    setBytes(sof, {5});
    CByteArray ack;
    setBytes(ack, {2});
    // Fields name both their first and last sample because they may leave gaps: samples 16 to 19
    // belong to the SOF packet but to no field, and the searches depend on that.
    data.AddPacketField(10, 12, 1);
    // The byte arrays are locals and are gone once this helper returns, yet the tests later read
    // "PID: SOF[0x05]" from the field, so a field has to keep bytes of its own.
    data.AddPacketField(13, 15, 2, &sof);
    data.AddPacketField(50, 52, 1);
    data.AddPacketField(53, 55, 2, &ack);
    // A count above 70 leaves samples after the last event. EachRowAtTheEdges passes 75 to get 70
    // to 74 as such a tail.
    data.AddSamplingStretch(samples - 1, CTAExtractedData::SpeedFull);
    data.SetSampleCount(samples);
    data.SetTrigger(30);
    data.SetDisplayInfo(0, samples, 30);
    data.SetFastestSampling(CTAExtractedData::SpeedFull);
}

TEST(TimingNames, EveryTableHasOneRowPerCode)
{
    // The second number is the row count each table must have. Codes have to equal row positions,
    // so a row added in the middle or left out shifts the rest and fails here.
    const std::vector<std::pair<std::span<const STANameRow>, int>> tables = {
        {tanames::Events(), 13}, {tanames::Errors(), 10}, {tanames::Pids(), 17}, {tanames::Fields(), 28}};
    for (const auto& [table, size] : tables) {
        ASSERT_EQ(table.size(), static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            EXPECT_EQ(table[static_cast<size_t>(i)].code, i);
    }
    EXPECT_STREQ(tanames::Find(tanames::Events(), 7), "Chirp_J");
    EXPECT_STREQ(tanames::Find(tanames::Errors(), 8), "InterPacket");
    EXPECT_STREQ(tanames::Find(tanames::Pids(), 16), "User Defined");
    EXPECT_STREQ(tanames::Find(tanames::Fields(), 22), "EOP Duration Time");
    // The field codes run from 0 to 27, so 28 is the first one without a row and the lookup
    // answers null instead of a text.
    EXPECT_EQ(tanames::Find(tanames::Fields(), 28), nullptr);
    EXPECT_STREQ(tanames::SpeedText(0), "High-Speed");
    EXPECT_STREQ(tanames::SpeedText(2), "Low-Speed");
    EXPECT_STREQ(tanames::SpeedText(3), "Unknown-Speed");
    // 255 is also what GetDeviceSpeedAt returns for a sample outside the known stretches, so it
    // needs a readable text as much as 3 does.
    EXPECT_STREQ(tanames::SpeedText(255), "Unknown-Speed");
}

std::string hexRun(int n, const char* pair)
{
    // Repeats a two-digit hex pair, giving the digits that a field value of n equal bytes shows.
    std::string s;
    for (int i = 0; i < n; ++i)
        s += pair;
    return s;
}

TEST(TimingNames, FieldTexts)
{
    struct SCase
    {
        BYTE id;
        std::vector<BYTE> value;
        std::string text;
    };
    // Data shows its bytes last first, so 0x12, 0x34 reads 0x3412, while CRC16 shows them in
    // stored order. A value without bytes still gets its brackets and the 0x prefix.
    const std::vector<SCase> cases = {
        {4, {0x05}, "DevAddr[0x05]"},
        {2, {13}, "PID: Setup[0x0D]"},
        {7, {0x12, 0x34}, "Data[0x3412]"},
        {15, {0x12, 0x34}, "CRC16[0x1234]"},
        {5, {}, "Endpoint[0x]"},
        {2, {}, "PID: [0x]"},
        // A byte the PID table does not name; an id the field table does
        // not name.
        {2, {0x4B}, "PID: UnKnown[0x4B]"},
        {200, {1}, "UnKnown"},
        // 100 characters stay; 102 are cut to 96 and "...]".
        {7, std::vector<BYTE>(46, 0xCD), "Data[0x" + hexRun(46, "CD") + "]"},
        {7, std::vector<BYTE>(47, 0xAB), ("Data[0x" + hexRun(47, "AB")).substr(0, 96) + "...]"},
        {7, std::vector<BYTE>(5000, 0xAB), ("Data[0x" + hexRun(47, "AB")).substr(0, 96) + "...]"},
    };
    // The 46-byte value makes 7 + 92 + 1 = 100 characters and stays whole; 47 bytes would make
    // 102. The cut text is 96 + 4 = 100 characters again. Its first 96 characters use fewer than
    // 47 bytes, so the 5000-byte value must give the very same text.
    for (const SCase& c : cases) {
        CTAPacketField field(0, 1, c.id);
        CByteArray value;
        for (BYTE b : c.value)
            value.Add(b);
        field.SetValue(&value);
        EXPECT_EQ(std::string(field.GetText()), c.text) << int(c.id) << " " << c.value.size();
        EXPECT_LE(field.GetText().GetLength(), CTAPacketField::kMaxText);
    }
}

TEST(TimingReport, EachGroupKeepsItsWords)
{
    // The groups share one array of words, and the codes chosen sit at the edges of their groups,
    // so that an overlap between neighbours would show up.
    CTAReportData report;
    report.SetPid(15, 1);
    report.SetEvent(12, 1);
    report.SetError(9, 1);
    report.SetField(0, 1);
    report.SetSpeed(3, 1);
    report.SetSpeed(4, 1);  // out of its group: nothing
    EXPECT_EQ(report.GetPid(15), 1u);
    EXPECT_EQ(report.GetEvent(12), 1u);
    EXPECT_EQ(report.GetError(9), 1u);
    EXPECT_EQ(report.GetField(0), 1u);
    EXPECT_EQ(report.GetSpeed(3), 1u);
    // Collecting the nonzero words catches writes that the getters miss. PID 15 lands in word 15,
    // event 12 in 28, error 9 in 38, field 0 in 39 and speed 3 in 58; a word written by the
    // refused speed 4 would appear as an extra entry.
    std::set<int> set;
    for (int w = 0; w < CTAReportData::kWords; ++w)
        if (report.GetWord(w))
            set.insert(w);
    EXPECT_EQ(set, (std::set<int>{15, 28, 38, 39, 58}));
    report.Reset();
    EXPECT_EQ(report.GetPid(15), 0u);
}

// Each byte holds (D+, D-) = (1,0), (0,1), (0,0), (1,1) twice; the device
// runs at full speed for samples 0..7, low 8..15, high 16..23.
TEST(TimingSamples, LevelsAndLineStates)
{
    // The same three bytes are used for every speed, so a difference in line state between the
    // ranges can come only from the device speed.
    CTAExtractedData data;
    fillLine(data, CTAExtractedData::LineDPlus, {0x99, 0x99, 0x99});
    fillLine(data, CTAExtractedData::LineDMinus, {0xAA, 0xAA, 0xAA});
    fillLine(data, CTAExtractedData::LineRcv, {0x01, 0x00, 0x00});
    data.AddDeviceSpeedStretch(7, CTAExtractedData::SpeedFull);
    data.AddDeviceSpeedStretch(15, CTAExtractedData::SpeedLow);
    data.AddDeviceSpeedStretch(23, CTAExtractedData::SpeedHigh);
    data.SetSampleCount(24);

    struct SCase
    {
        int sample;
        int dPlus, dMinus, rcv;
        BYTE state;
    };
    // The columns are sample, D+, D-, RCV and state, with 0 for J, 1 for K, 2 for SE0 and 3 for
    // SE1. Low speed swaps J and K: levels (1,0) read 0 at sample 0 but 1 at sample 8. Outside the
    // capture the levels read 1 and the state 255.
    const SCase cases[] = {
        {-1, 1, 1, 1, 255}, {24, 1, 1, 1, 255},                                       // outside
        {0, 1, 0, 1, 0},    {1, 0, 1, 0, 1},   {2, 0, 0, 0, 2},  {3, 1, 1, 0, 3},     // full: J K SE0 SE1
        {8, 1, 0, 0, 1},    {9, 0, 1, 0, 0},   {10, 0, 0, 0, 2}, {11, 1, 1, 0, 3},    // low: K J
        {16, 1, 0, 0, 0},   {17, 0, 1, 0, 1},  {18, 0, 0, 0, 2}, {19, 1, 1, 0, 2},    // high: SE1 reads SE0
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(data.GetDPlus(c.sample), c.dPlus) << c.sample;
        EXPECT_EQ(data.GetDMinus(c.sample), c.dMinus) << c.sample;
        EXPECT_EQ(data.GetRcv(c.sample), c.rcv) << c.sample;
        EXPECT_EQ(data.GetLineState(c.sample), c.state) << c.sample;
    }
    // The last device speed stretch ends at 23, so sample 30 has no speed.
    EXPECT_EQ(data.GetDeviceSpeedAt(30), 255);
    EXPECT_STREQ(data.GetSpeedText(0), "Unknown-Speed");  // no sampling stretch

    // A high-speed bit cell: J on samples 0..2, then SE0; the majority of
    // three samples from each.
    CTAExtractedData hs;
    fillLine(hs, CTAExtractedData::LineDPlus, {0x07});
    fillLine(hs, CTAExtractedData::LineDMinus, {0x00});
    hs.AddDeviceSpeedStretch(7, CTAExtractedData::SpeedHigh);
    hs.SetSampleCount(8);
    // The vote covers the given sample and the two after it. From 1 it sees J, J, SE0 and answers
    // J; from 2 it sees J, SE0, SE0 and answers SE0. From 6 two samples remain and agree, which is
    // enough; from 7 only one remains, so the answer is 255. A start outside the capture also
    // gives 255.
    const std::pair<int, int> bits[] = {{0, 0}, {1, 0}, {2, 2}, {5, 2}, {6, 2}, {7, 255}, {-1, 255}, {8, 255}};
    for (const auto& [sample, state] : bits)
        EXPECT_EQ(hs.GetHsBitState(sample), state) << sample;
    // J, K, SE0: no state twice.
    EXPECT_EQ(data.GetHsBitState(16), 255);
    // Samples 17 to 19 read K, SE0 and SE0, because high speed turns the SE1 at 19 into SE0, so
    // SE0 wins two to one.
    EXPECT_EQ(data.GetHsBitState(17), 2);
}

TEST(TimingSamples, EventFieldAndErrorSearches)
{
    CTAExtractedData data;
    busEvents(data);
    // The arguments are first sample, last sample and kind. Two errors of one kind are needed to
    // tell forward from backward searches.
    data.AddError(1, 2, 2);
    data.AddError(5, 6, 2);
    // The search takes the first event that ends at or after the sample. That is why -5 still
    // finds event 0, while 70, past the last end, finds none.
    const std::pair<int, int> events[] = {{-5, 0}, {0, 0}, {9, 0}, {10, 1}, {69, 6}, {70, -1}};
    for (const auto& [sample, index] : events)
        EXPECT_EQ(data.FindEventIndex(sample), index) << sample;
    EXPECT_EQ(data.GetEventCodeAt(12), 105);
    EXPECT_EQ(data.GetEventCodeAt(70), 255);
    // Sample 26 lies in the Reset from 25 to 39, whose middle is 32. Sample 75 is in no event and
    // comes back unchanged.
    EXPECT_EQ(data.GetEventMidpoint(26), 32);
    EXPECT_EQ(data.GetEventMidpoint(75), 75);

    const std::pair<int, int> fields[] = {{9, -1}, {10, 0}, {15, 1}, {16, -1}, {53, 3}, {56, -1}};
    for (const auto& [sample, index] : fields)
        EXPECT_EQ(data.FindFieldIndex(sample), index) << sample;
    // The flag starts at 0 so that the -1 checked below can only have been written by the call.
    int flag = 0;
    EXPECT_EQ(std::string(data.GetEventText(14, &flag)), "PID: SOF[0x05]");
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(std::string(data.GetEventText(18)), "");  // in the packet, in no field
    EXPECT_EQ(std::string(data.GetEventText(30)), "Reset");
    EXPECT_EQ(std::string(data.GetEventText(-1)), "");

    // The arguments are kind, then sample. Sample 3 lies between the two errors of kind 2, kind 3
    // has no errors, and kind 11 does not exist; all three answer -1 alike.
    EXPECT_EQ(data.FindErrorIndex(2, 5), 1);
    EXPECT_EQ(data.FindErrorIndex(2, 3), -1);
    EXPECT_EQ(data.FindErrorIndex(3, 1), -1);
    EXPECT_EQ(data.FindErrorIndex(11, 1), -1);
    // The search looks strictly past the given sample: from 1, where an error starts, it goes on
    // to 5, and from 5 it finds nothing. FALSE searches the other way under the same rule.
    EXPECT_EQ(data.FindNextErrorStart(2, 1, TRUE), 5);
    EXPECT_EQ(data.FindNextErrorStart(2, 5, TRUE), -1);
    EXPECT_EQ(data.FindNextErrorStart(2, 5, FALSE), 1);
    EXPECT_EQ(data.FindNextErrorStart(2, 1, FALSE), -1);
    // Only the error starting at 5 lies after sample 3, so the one from 1 to 2 must remain.
    data.RemoveErrorsAfter(3);
    EXPECT_EQ(data.GetErrorCount(2), 1);
}

TEST(TimingSamples, BuildingOperations)
{
    CTAExtractedData data;
    // The call either lengthens the last event to the given end or appends a new one. The first
    // three calls must leave one EOP ending at 8 that keeps its own code though an unknown came
    // last; Reset then makes the second event.
    data.AddOrExtendEvent(3, CTAEvent::EOP);
    data.AddOrExtendEvent(5, CTAEvent::EOP);      // same code: longer
    data.AddOrExtendEvent(8, CTAEvent::UnKnown);  // unknown after EOP: longer
    data.AddOrExtendEvent(9, CTAEvent::Reset);
    ASSERT_EQ(data.GetEventCount(), 2);
    EXPECT_EQ(data.GetEvent(0)->GetEnd(), 8);
    EXPECT_EQ(data.GetEvent(0)->GetCode(), CTAEvent::EOP);

    // Idle goes on into a high-speed SE0 (samples 16.. hold SE0).
    CTAExtractedData hs;
    // D+ is high on samples 0 to 15 with D- low throughout, giving J there and SE0 from 16 on.
    // Whether Idle grows depends on the sample just after the new end, so the ends 10 and 15 used
    // below look at samples 11 and 16.
    fillLine(hs, CTAExtractedData::LineDPlus, {0xFF, 0xFF, 0x00});
    fillLine(hs, CTAExtractedData::LineDMinus, {0x00, 0x00, 0x00});
    hs.AddDeviceSpeedStretch(23, CTAExtractedData::SpeedHigh);
    hs.SetSampleCount(24);
    hs.AddEvent(7, CTAEvent::Idle);
    hs.AddOrExtendEvent(10, CTAEvent::Resume);  // J at 11: a new event
    hs.AddEvent(14, CTAEvent::Idle);
    hs.AddOrExtendEvent(15, CTAEvent::Reset);   // SE0 at 16: Idle grows
    // The events are Idle, Resume and Idle. The Reset asked for at 15 is not a fourth one; it only
    // moved the end of the last Idle from 14 to 15.
    ASSERT_EQ(hs.GetEventCount(), 3);
    EXPECT_EQ(hs.GetEvent(2)->GetEnd(), 15);

    // Only two events exist, so removing index 5 must change nothing; removing index 0 then leaves
    // the Reset.
    data.RemoveEventAt(5);
    data.RemoveEventAt(0);
    EXPECT_EQ(data.GetEventCount(), 1);
    data.AddClockPhase(0, 1);
    data.AddOneBits(2, 3);
    // Error kinds run from 0 to 9, so 10 has no list to go into and must be ignored rather than
    // written past the lists.
    data.AddError(0, 1, 10);  // no such kind
    // List numbers run from 0 to 15. The call with 16 afterwards must do nothing.
    for (int list = 0; list < 16; ++list)
        data.ClearList(list);
    data.ClearList(16);
    EXPECT_EQ(data.GetEventCount(), 0);
    EXPECT_EQ(data.GetClockPhases().GetSize(), 0);
    EXPECT_EQ(data.GetOneBits().GetSize(), 0);
}

TEST(TimingDisplay, PositionsOfAMixedCapture)
{
    CTAExtractedData data;
    fullThenLow(data);
    struct SCase
    {
        int position, sample, sub, stretched;
    };
    // Position 103 is 3 into the low-speed part: 3 / 8 gives sample 100 with sub-position 3.
    // Position 179 is 79 in, giving sample 109 and sub-position 7. Positions outside the 180 come
    // back unchanged and count as not stretched.
    const SCase cases[] = {
        {0, 0, 0, 0},     {99, 99, 0, 0},   {100, 100, 0, 8}, {103, 100, 3, 8}, {107, 100, 7, 8},
        {108, 101, 0, 8}, {179, 109, 7, 8}, {180, 180, 0, 0}, {-3, -3, 0, 0},
    };
    for (const SCase& c : cases) {
        // The outputs start at -1 because most of the expected values are 0; a call that left them
        // alone would otherwise pass.
        int sub = -1;
        int stretched = -1;
        EXPECT_EQ(data.DisplayToSample(c.position, &sub, &stretched), c.sample) << c.position;
        EXPECT_EQ(sub, c.sub) << c.position;
        EXPECT_EQ(stretched, c.stretched) << c.position;
    }
    // A sample maps to the first of its positions: 109 gives 100 + 9 * 8 = 172. Sample 200 is
    // outside the capture and comes back unchanged.
    const std::pair<int, int> back[] = {{0, 0}, {99, 99}, {100, 100}, {101, 108}, {109, 172}, {200, 200}};
    for (const auto& [sample, position] : back)
        EXPECT_EQ(data.SampleToDisplay(sample), position) << sample;

    // One speed: positions are samples.
    CTAExtractedData plain;
    plain.AddSamplingStretch(99, CTAExtractedData::SpeedFull);
    plain.SetSampleCount(100);
    // The leading 0 says the capture has one speed, and without it positions and samples must stay
    // equal in both directions.
    plain.SetDisplayInfo(0, 100, 0);
    EXPECT_EQ(plain.DisplayToSample(57), 57);
    EXPECT_EQ(plain.SampleToDisplay(57), 57);
}

// High-speed samples 0..99, low-speed 100..109, full-speed 110..119: a
// low-speed sample takes 64 positions (1.44 GHz over 22.5 MHz), a
// full-speed one 8.
TEST(TimingDisplay, ALowSpeedSampleUnderHighSpeedSamplingTakesTheRatesRatio)
{
    CTAExtractedData data;
    data.AddSamplingStretch(99, CTAExtractedData::SpeedHigh);
    data.AddSamplingStretch(109, CTAExtractedData::SpeedLow);
    data.AddSamplingStretch(119, CTAExtractedData::SpeedFull);
    data.SetSampleCount(120);
    data.SetFastestSampling(CTAExtractedData::SpeedHigh);
    // The stored display length is left at 0, so the sum checked below and the conversions must
    // come from the stretches and not from this value.
    data.SetDisplayInfo(1, 0, 0);
    EXPECT_EQ(data.ComputeDisplayLength(), 100 + 640 + 80);
    struct SCase
    {
        int position, sample, sub, stretched;
    };
    // The low-speed samples take positions 100 to 739 and the full-speed ones 740 to 819. Position
    // 739 is 639 into the low-speed part, and 639 = 9 * 64 + 63, hence sample 109 and sub-position
    // 63.
    const SCase cases[] = {
        {99, 99, 0, 0},   {100, 100, 0, 64}, {163, 100, 63, 64}, {164, 101, 0, 64},
        {739, 109, 63, 64}, {740, 110, 0, 8}, {747, 110, 7, 8},  {819, 119, 7, 8},
    };
    for (const SCase& c : cases) {
        int sub = -1;
        int stretched = -1;
        EXPECT_EQ(data.DisplayToSample(c.position, &sub, &stretched), c.sample) << c.position;
        EXPECT_EQ(sub, c.sub) << c.position;
        EXPECT_EQ(stretched, c.stretched) << c.position;
    }
    const std::pair<int, int> back[] = {{100, 100}, {101, 164}, {109, 676}, {110, 740}, {111, 748}};
    for (const auto& [sample, position] : back)
        EXPECT_EQ(data.SampleToDisplay(sample), position) << sample;

    // The speed row's edges: the low-speed stretch's last sample ends on
    // its 64th position, not its 8th.
    CTAViewerConfig config;
    CTADoc doc(&config);
    CTAExtractedData& held = doc.GetExtractedData();
    held.AddSamplingStretch(99, CTAExtractedData::SpeedHigh);
    held.AddSamplingStretch(109, CTAExtractedData::SpeedLow);
    held.AddSamplingStretch(119, CTAExtractedData::SpeedFull);
    held.SetSampleCount(120);
    held.SetFastestSampling(CTAExtractedData::SpeedHigh);
    // A display length from when every slower sample took 8 positions:
    // loading the file puts it right.
    held.SetDisplayInfo(1, 100 + 80 + 80, 0);
    held.SetTrigger(105);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        // The archive is closed before the bytes are taken, since what it still buffers reaches
        // the file only then.
        ar.Close();
    }
    std::vector<BYTE> bytes(file.GetData(), file.GetData() + file.GetLength());
    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&in, CArchive::load);
    CTADoc loaded(&config);
    loaded.Serialize(ar);
    EXPECT_EQ(loaded.GetDisplayLength(), 820);
    EXPECT_EQ(loaded.GetDisplayTrigger(), 100 + 5 * 64);
    using S = CTASampleDisplayer;
    EXPECT_EQ(loaded.GetEdgeFlags(S::SignalBusSpeed, 676), 2);   // the last low-speed sample's first position
    // Sample 109 covers positions 676 to 739. Taking 8 positions for a low-speed sample would put
    // its end at 683, so this position must show no end flag.
    EXPECT_EQ(loaded.GetEdgeFlags(S::SignalBusSpeed, 683), 2);   // its 8th
    EXPECT_EQ(loaded.GetEdgeFlags(S::SignalBusSpeed, 739), 6);   // its 64th ends the stretch
    // For the bookmark row the level is the sub-position within the sample: 739 - 676 = 63.
    EXPECT_EQ(loaded.GetSignalLevel(S::SignalBookmark, 739), 63);
}

TEST(TimingDisplay, TimesAndSamplesAtATime)
{
    const double fs = CTAExtractedData::GetPeriod(1);
    const double ls = CTAExtractedData::GetPeriod(2);
    EXPECT_DOUBLE_EQ(CTAExtractedData::GetPeriod(0), 6.944444444444445e-10);
    // Code 3 is no known speed, and its period of 0 lets it add no time.
    EXPECT_DOUBLE_EQ(CTAExtractedData::GetPeriod(3), 0.0);

    CTAExtractedData full;
    full.AddSamplingStretch(999, CTAExtractedData::SpeedFull);
    full.SetSampleCount(1000);
    full.SetFastestSampling(CTAExtractedData::SpeedFull);
    // Full speed takes 180 samples in a microsecond, so 180 steps make 1e-6 seconds. The sign
    // follows the direction from the first sample to the second.
    EXPECT_NEAR(full.GetTimeBetween(0, 180), 1e-6, 1e-15);
    EXPECT_NEAR(full.GetTimeBetween(180, 0), -1e-6, 1e-15);
    EXPECT_EQ(full.GetTimeBetween(5, 5), 0.0);
    EXPECT_NEAR(full.GetDisplayTimeBetween(0, 180), 1e-6, 1e-15);
    EXPECT_NEAR(full.GetDisplayTimeBetween(180, 0), -1e-6, 1e-15);

    struct SCase
    {
        int from;
        double seconds;
        int sample;
    };
    // The extra half period keeps floating-point rounding from landing one sample short of 180 or
    // 0. Times that reach past either end stop at the first or last sample.
    const SCase fullCases[] = {
        {0, 1e-6 + fs / 2, 180}, {180, -1e-6 - fs / 2, 0}, {0, 1.0, 999}, {500, -1.0, 0}, {5, 0.0, 5},
    };
    for (const SCase& c : fullCases)
        EXPECT_EQ(full.GetSampleAtTime(c.from, c.seconds), c.sample) << c.from << " " << c.seconds;

    // Across the stretch boundary the step from 99 to 100 takes no time.
    CTAExtractedData mixed;
    fullThenLow(mixed);
    // From 99 to 101 only the step from 100 to 101 counts, one low-speed period. From 90 there are
    // nine full-speed steps to 99 before it.
    EXPECT_NEAR(mixed.GetTimeBetween(99, 101), ls, 1e-18);
    EXPECT_NEAR(mixed.GetTimeBetween(90, 101), 9 * fs + ls, 1e-18);
    // Going forward, 9 * fs leads from 90 to 99, the step to 100 is free, and 2.5 * ls covers two
    // whole samples to 102. Going back from 102, 2 * ls reaches 100, the step to 99 is free, and
    // 9.5 * fs covers nine whole samples to 90. The unused half is dropped both ways.
    const SCase mixedCases[] = {
        {90, 9 * fs + 2.5 * ls, 102},
        {102, -(2 * ls + 9.5 * fs), 90},
        {105, 100 * ls, 109},
        {105, -1.0, 0},
    };
    for (const SCase& c : mixedCases)
        EXPECT_EQ(mixed.GetSampleAtTime(c.from, c.seconds), c.sample) << c.from << " " << c.seconds;
    // Without a sampling stretch there is no period to count with: times are 0 and a search stays
    // at its starting sample.
    CTAExtractedData none;
    EXPECT_EQ(none.GetTimeBetween(0, 10), 0.0);
    EXPECT_EQ(none.GetSampleAtTime(4, 1.0), 4);
}

TEST(TimingErrors, RowsKeepTheirKinds)
{
    CTAExtractedData data;
    data.AddError(0, 10, 1);
    data.AddError(5, 20, 4);
    data.AddError(28, 29, 9);
    data.SetSampleCount(30);
    struct SCase
    {
        int sample;
        std::string rows[3];
    };
    // The errors overlap on samples 5 to 10, which forces the second into the next row. Sample 7
    // is asked after 25 on purpose: the rows must come out the same when the question goes back to
    // an earlier sample.
    const SCase cases[] = {
        {3, {"False EOP", "", ""}},
        {6, {"False EOP", "Bad Sync", ""}},
        {15, {"", "Bad Sync", ""}},  // the second stays in its row
        {25, {"", "", ""}},
        {7, {"False EOP", "Bad Sync", ""}},
        {29, {"Skew", "", ""}},
    };
    for (const SCase& c : cases)
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(std::string(data.GetErrorRowText(c.sample, row)), c.rows[row]) << c.sample << " row " << row;
}

TEST(TimingLink, ItemCodesBothWays)
{
    // Codes with bit 0x100 set become 100 plus their low byte: 0x105 gives 105, and 0x1FF gives
    // 100 + 255 = 355. The smaller codes go through a fixed mapping in which several share one
    // event, and 0, 3, 16 and 30 end at 12.
    const std::pair<int, int> mapped[] = {
        {0x105, 105}, {0x1FF, 355}, {0, 12},  {3, 12},  {4, 2},   {6, 3},   {11, 6},  {12, 5},  {15, 4},
        {29, 4},      {17, 10},     {19, 10}, {20, 9},  {21, 9},  {22, 11}, {25, 11}, {26, 8},  {28, 8},
        {27, 7},      {30, 12},     {16, 12},
    };
    for (const auto& [code, event] : mapped)
        EXPECT_EQ(CTAExtractedData::MapItemCode(code), event) << code;

    CTAExtractedData data;
    busEvents(data);
    // EOP and Idle take the code of the item before them: 22 follows the SOF packet and gives
    // 0x105, 45 follows the Reset and gives 6. Sample 5 is in an Idle with nothing before it and
    // sample 70 is past the events, so both give 16.
    const std::pair<int, int> codes[] = {{5, 16}, {12, 0x105}, {22, 0x105}, {30, 6}, {45, 6}, {65, 0x102}, {70, 16}};
    for (const auto& [sample, code] : codes)
        EXPECT_EQ(data.GetItemCodeAt(sample), code) << sample;

    // The trigger is at sample 30, inside the Reset that starts at 25. The ACK packet at 50 is the
    // one packet after it.
    EXPECT_EQ(data.FindItemAfterTrigger(0x102), 50);
    EXPECT_EQ(data.FindItemAfterTrigger(0x105), 25);  // none after: the first item
    EXPECT_EQ(data.FindItemAfterTrigger(6), 25);
    EXPECT_EQ(data.FindItemAfterTrigger(0), 25);
    EXPECT_EQ(data.FindItemFromEnd(0x105), 10);
    // No packet has PID 0x0A, so the search falls back to the last item, the ACK packet at 50.
    EXPECT_EQ(data.FindItemFromEnd(0x10A), 50);
    EXPECT_EQ(data.FindNearestItem(30, 0x105), 13);  // the packet's PID
    EXPECT_EQ(data.FindNearestItem(30, 0x102), 53);
    EXPECT_EQ(data.FindNearestItem(45, 6), 25);
    EXPECT_EQ(data.FindNearestItem(5, 0x104), 0);  // none: the event there, the first

    // This capture has an Idle and an EOP but no packet or reset, so neither search has an item to
    // fall back on; they give the first and the last sample.
    CTAExtractedData idle;
    idle.AddEvent(9, CTAEvent::Idle);
    idle.AddEvent(19, CTAEvent::EOP);
    idle.SetSampleCount(20);
    EXPECT_EQ(idle.FindItemAfterTrigger(0x105), 0);
    EXPECT_EQ(idle.FindItemFromEnd(0x105), 19);
}

TEST(TimingFlags, EachRowAtTheEdges)
{
    using E = CTAExtractedData;
    CTAExtractedData speeds;
    fullThenLow(speeds);
    // The flags are a sum: 2 for a sample inside the capture, 1 for the first sample of a run and
    // 4 for its last. The change between 99 and 100 gives 6 and then 3, and samples outside give
    // 0.
    const std::pair<int, int> speedFlags[] = {{-1, 0}, {0, 3}, {50, 2}, {99, 6}, {100, 3}, {105, 2}, {109, 6}, {110, 0}};
    for (const auto& [sample, flags] : speedFlags)
        EXPECT_EQ(speeds.GetSpeedFlags(sample), flags) << sample;
    CTAExtractedData oneFirst;
    oneFirst.AddSamplingStretch(0, E::SpeedHigh);
    oneFirst.AddSamplingStretch(9, E::SpeedFull);
    oneFirst.SetSampleCount(10);
    // A run of one sample both starts and ends there, 1 + 2 + 4.
    EXPECT_EQ(oneFirst.GetSpeedFlags(0), 7);

    CTAExtractedData lines;
    // The bits of 0x0F raise D+ on samples 0 to 3 only, so the line changes between 3 and 4.
    // Sample 7 counts as an end because the capture stops there.
    fillLine(lines, E::LineDPlus, {0x0F});
    fillLine(lines, E::LineDMinus, {0x00});
    lines.SetSampleCount(8);
    const std::pair<int, int> lineFlags[] = {{-1, 0}, {0, 3}, {1, 2}, {3, 6}, {4, 3}, {5, 2}, {7, 6}, {8, 0}};
    for (const auto& [sample, flags] : lineFlags)
        EXPECT_EQ(lines.GetLineFlags(sample), flags) << sample;

    CTAExtractedData events;
    busEvents(events, 75);
    // A sample in a packet adds 8, and the edges there are those of the fields: 12 ends the Sync
    // field with 8 + 4 + 2 and 13 starts the PID field with 8 + 2 + 1. Sample 74 ends the tail
    // behind the last event.
    const std::pair<int, int> eventFlags[] = {
        {-1, 0}, {0, 3}, {5, 2}, {9, 6}, {10, 11}, {11, 10}, {12, 14}, {13, 11}, {19, 14},
        {20, 3}, {69, 6}, {72, 2}, {74, 6}, {75, 0},
    };
    for (const auto& [sample, flags] : eventFlags)
        EXPECT_EQ(events.GetEventFlags(sample), flags) << sample;

    CTAExtractedData errors;
    errors.AddError(0, 10, 1);
    errors.AddError(5, 20, 4);
    errors.AddError(28, 29, 9);
    errors.SetSampleCount(30);
    struct SCase
    {
        int sample, row, flags;
    };
    // The columns are sample, row and flags. Edges belong to the row that shows the error: sample
    // 5 starts Bad Sync in row 1, and the Skew at 29 leaves row 1 at 0.
    const SCase errorFlags[] = {
        {-1, 0, 0}, {0, 0, 3}, {5, 1, 3}, {6, 1, 2}, {10, 0, 6}, {20, 1, 6},
        {25, 0, 0}, {28, 0, 3}, {29, 0, 6}, {29, 1, 0}, {30, 0, 0},
    };
    for (const SCase& c : errorFlags)
        EXPECT_EQ(errors.GetErrorRowFlags(c.sample, c.row), c.flags) << c.sample << " row " << c.row;
    CTAExtractedData single;
    single.AddError(0, 0, 2);
    single.SetSampleCount(1);
    EXPECT_EQ(single.GetErrorRowFlags(0, 0), 7);
}

TEST(TimingDocumentState, SignalsAndTheDisplayedList)
{
    CTAViewerConfig config;
    // Set before the document is created, so the check in the loop below shows that the expanded
    // state comes from the configuration and reaches signal 6 alone.
    config.SetExpanded(6, 1);
    CTADoc doc(&config);
    CTASampleDisplayer& display = doc.GetDisplay();
    struct SRow
    {
        const char* name;
        WORD kind, secondSize, height;
    };
    const SRow rows[12] = {
        {"Bus Clock", 2, 82, 60},    {"Bus Speed", 16, 72, 45}, {"D+", 2, 72, 45},          {"D-", 2, 78, 50},
        {"RCV(D+ - D-)", 2, 79, 50}, {"Data", 2, 83, 55},       {"Line Status", 15, 83, 55}, {"Events", 16, 72, 45},
        {"Errors1", 17, 78, 50},     {"Errors2", 17, 79, 50},   {"Errors3", 17, 82, 60},    {"BOOKMARK", 14, 0, 85},
    };
    ASSERT_EQ(display.GetSignalCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const CTASignal* s = display.GetSignal(i);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, rows[i].name);
        EXPECT_EQ(s->kind, rows[i].kind) << i;
        EXPECT_EQ(s->secondSize, rows[i].secondSize) << i;
        EXPECT_EQ(s->height, rows[i].height) << i;
        EXPECT_EQ(s->shown, 1) << i;
        EXPECT_EQ(s->expanded, i == 6 ? 1u : 0u) << i;
        EXPECT_EQ(display.GetOrderEntry(i), i);
    }
    EXPECT_EQ(display.GetSignal(12), nullptr);

    // Eight signals shown at first.
    EXPECT_EQ(display.GetDisplayedCount(), 8);
    EXPECT_EQ(display.FindDisplayed(8), -1);
    // The arguments are the place in the list, then the signal. Signal 11 goes to place 1 and the
    // old entries from there on move up, so signal 7 ends at place 8.
    display.InsertDisplayed(1, 11);
    EXPECT_EQ(display.GetDisplayedIndex(0), 0);
    EXPECT_EQ(display.GetDisplayedIndex(1), 11);
    EXPECT_EQ(display.GetDisplayedIndex(2), 1);
    EXPECT_EQ(display.GetDisplayedIndex(8), 7);
    EXPECT_STREQ(display.GetDisplayedSignal(1)->name, "BOOKMARK");
    display.InsertDisplayed(40, 9);  // past the end: appended
    EXPECT_EQ(display.GetDisplayedIndex(9), 9);
    // Takes a place in the list, not a signal number: signal 0 goes, 11 moves to the front and 9
    // ends at place 8.
    display.RemoveDisplayed(0);
    EXPECT_EQ(display.GetDisplayedCount(), 9);
    EXPECT_EQ(display.GetDisplayedIndex(0), 11);
    EXPECT_EQ(display.FindDisplayed(9), 8);
    display.RemoveDisplayed(9);  // out of range: nothing
    EXPECT_EQ(display.GetDisplayedCount(), 9);
    // Twelve is all there is room for.
    for (int i = 0; i < 6; ++i)
        display.AppendDisplayed(10);
    EXPECT_EQ(display.GetDisplayedCount(), 12);
    EXPECT_EQ(display.GetDisplayedIndex(12), -1);
    EXPECT_EQ(display.GetDisplayedSignal(12), nullptr);
    display.ClearDisplayed();
    EXPECT_EQ(display.GetDisplayedCount(), 0);
    // A stranger's configuration may name a signal that does not exist.
    config.SetDisplayedCount(1);
    // Signals are numbered 0 to 11, so entry 40 must be looked up as null and not used as an
    // index.
    config.SetDisplayedEntry(0, 40);
    EXPECT_EQ(display.GetDisplayedSignal(0), nullptr);

    // Both bookmarks share position 4, and a lookup by position gives the first of them. Renaming
    // goes by name, so it can still reach the second, and an unknown name changes nothing.
    doc.GetBookmarks().resize(2);
    doc.GetBookmarks()[0].position = 4;
    doc.GetBookmarks()[0].SetName("one");
    doc.GetBookmarks()[1].position = 4;
    doc.GetBookmarks()[1].SetName("two");
    EXPECT_EQ(std::string(display.GetBookmarkName(4)), "one");
    display.RenameBookmark("two", "three");
    display.RenameBookmark("none", "four");
    EXPECT_STREQ(doc.GetBookmarks()[1].name, "three");
    EXPECT_EQ(std::string(display.GetBookmarkName(5)), "");
}

TEST(TimingDocumentState, ABookmarkCountAboveTheLimitSetsTheWorkingCursor)
{
    CTAViewerConfig config;
    // The option is cleared first so that the 1 expected after loading can only come from the
    // load.
    config.SetOption(CTAViewerConfig::OptionWorkingCursor, 0);
    CTADoc doc(&config);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(file.GetData(), file.GetData() + file.GetLength());
    for (int count : {501, -501}) {
        // The document has no bookmarks, so its stored form ends with their count and the last
        // four bytes can be replaced. With bookmarks present this would overwrite other data. The
        // negative count checks that the size is judged by magnitude.
        std::memcpy(bytes.data() + bytes.size() - 4, &count, 4);
        CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&in, CArchive::load);
        CTADoc loaded(&config);
        loaded.Serialize(ar);
        EXPECT_TRUE(loaded.GetBookmarks().empty());
        EXPECT_EQ(config.GetOption(CTAViewerConfig::OptionWorkingCursor), 1u);
        config.SetOption(CTAViewerConfig::OptionWorkingCursor, 0);
    }
}

TEST(TimingViewerConfig, DefaultsCopyAndInvalidCounts)
{
    CTAViewerConfig config;
    EXPECT_EQ(config.GetDisplayedCount(), 8);
    // Options are numbered from 1 to 7, hence the i - 1 when reading this array.
    const DWORD options[] = {1, 0, 0, 1, 1, 0, 1};
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(config.GetOption(i), options[i - 1]) << i;
    EXPECT_EQ(config.GetColumnWidth(), 60);
    EXPECT_EQ(config.GetRowHeight(), 30);
    EXPECT_EQ(config.GetColour(0), 0x164BE9u);
    EXPECT_EQ(config.GetColour(32), 0u);  // the 33rd starts black
    EXPECT_EQ(config.GetColour(36), 0xE118ABu);
    config.SetColour(32, 0xABCDEF);
    config.SetColour(0, 0);
    // Restoring the defaults brings colour 0 back but leaves colour 32 as set.
    config.SetDefaultColors();
    EXPECT_EQ(config.GetColour(32), 0xABCDEFu);
    EXPECT_EQ(config.GetColour(0), 0x164BE9u);

    // The copy takes count, row height, options 1, 4, 5, 7, displayed
    // signals, colours and expanded flags.
    CTAViewerConfig other;
    other.SetDisplayedCount(2);
    other.SetDisplayedEntry(1, 9);
    other.SetRowHeight(12);
    other.SetColumnWidth(200);
    other.SetZoomMode(3);
    // The value 7 matches no default, so every option that is copied can be told from one that is
    // kept.
    for (int i = 1; i <= 7; ++i)
        other.SetOption(i, 7);
    other.SetColour(5, 1);
    other.SetExpanded(3, 1);
    config = other;
    EXPECT_EQ(config.GetDisplayedCount(), 2);
    EXPECT_EQ(config.GetDisplayedEntry(1), 9);
    EXPECT_EQ(config.GetRowHeight(), 12);
    EXPECT_EQ(config.GetColumnWidth(), 60);
    EXPECT_EQ(config.GetZoomMode(), 0);
    const DWORD copied[] = {7, 0, 0, 7, 7, 0, 7};
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(config.GetOption(i), copied[i - 1]) << i;
    EXPECT_EQ(config.GetColour(5), 1u);
    EXPECT_EQ(config.GetExpanded(3), 1u);

    // A count below 0 or above 12 is refused by name; the rest stays.
    for (int count : {13, -1}) {
        // The displayed count is the first thing stored, so it fills the first four bytes; the
        // zeros after it would change the row height if reading went on.
        std::vector<BYTE> bytes(4 + 200, 0);
        std::memcpy(bytes.data(), &count, 4);
        CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&in, CArchive::load);
        // Stands in for the real message box and records it, so it must exist before Serialize
        // runs. A new one for each count keeps the expected number at 1.
        platform::ScriptedMessageBoxes boxes;
        CTAViewerConfig read;
        read.SetRowHeight(17);
        read.Serialize(ar);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Invalid Sample file");
        EXPECT_EQ(boxes.Last().type & MB_ICONSTOP, MB_ICONSTOP);
        EXPECT_EQ(read.GetDisplayedCount(), 8);
        EXPECT_EQ(read.GetRowHeight(), 17);
    }
    // Count 0 is valid; sizes out of the view's range are brought into it.
    CTAViewerConfig zero;
    // Count 0 must survive the trip and not fall back to the default 8. The width 0 comes back as
    // 1 and the height 1000 as 95.
    zero.SetDisplayedCount(0);
    zero.SetColumnWidth(0);
    zero.SetRowHeight(1000);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        zero.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(file.GetData(), file.GetData() + file.GetLength());
    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&in, CArchive::load);
    CTAViewerConfig read;
    read.Serialize(ar);
    EXPECT_EQ(read.GetDisplayedCount(), 0);
    EXPECT_EQ(read.GetColumnWidth(), 1);
    EXPECT_EQ(read.GetRowHeight(), 95);
}

// What a row shows at a display position of a mixed capture: a low-speed
// sample spans 8 positions.
TEST(TimingDocumentState, SignalLevelsTextsAndEdges)
{
    CTADoc doc;
    CTAExtractedData& data = doc.GetExtractedData();
    fullThenLow(data);
    // Fourteen bytes make 112 samples, enough for the 110 of the capture. Byte 12 covers samples
    // 96 to 103, and the upper half of 0xF0 raises D+ on 100 to 103.
    for (int i = 0; i < 14; ++i) {
        data.AddSample(CTAExtractedData::LineDPlus, i == 12 ? 0xF0 : 0x00);
        data.AddSample(CTAExtractedData::LineDMinus, 0xFF);
        data.AddSample(CTAExtractedData::LineRcv, 0x00);
    }
    data.AddDeviceSpeedStretch(109, CTAExtractedData::SpeedFull);
    data.AddClockPhase(2, 3);
    data.AddOneBits(100, 100);
    // Reset covers samples 0 to 101 and so ends inside the low-speed part, where a sample takes 8
    // positions.
    data.AddEvent(101, CTAEvent::Reset);
    data.AddEvent(109, CTAEvent::Idle);
    data.AddError(100, 105, 5);
    doc.GetBookmarks().resize(1);
    // Bookmarks are kept by display position. Positions 104 and 105 both lie in sample 100, yet
    // only 104 is expected to show the name.
    doc.GetBookmarks()[0].position = 104;
    doc.GetBookmarks()[0].SetName("low");

    using S = CTASampleDisplayer;
    struct SLevel
    {
        int signal, position, level;
    };
    // Position 108 is sample 101, just past the one bit at 100, so Data reads 0. The Events row
    // answers with the sub-position, 5 at position 105. Positions outside 0 to 179 give -1.
    const SLevel levels[] = {
        {S::SignalBusClock, 2, 1}, {S::SignalBusClock, 4, 0},   {S::SignalDPlus, 99, 0},  {S::SignalDMinus, 99, 1},
        {S::SignalRcv, 99, 0},     {S::SignalData, 100, 1},     {S::SignalData, 108, 0},  {S::SignalLineStatus, 99, 1},
        {S::SignalDPlus, -1, -1},  {S::SignalDPlus, 180, -1},   {S::SignalEvents, 105, 5}, {S::SignalEvents, 99, 0},
    };
    for (const SLevel& c : levels)
        EXPECT_EQ(doc.GetSignalLevel(c.signal, c.position), c.level) << c.signal << " at " << c.position;
    // D+ is 1 on samples 100..103 (byte 12 is 0xF0), D- always: SE1.
    EXPECT_EQ(doc.GetSignalLevel(S::SignalLineStatus, 100), 3);
    // Position 132 is the first of sample 104, where D+ has fallen back to 0, so the line reads K.
    EXPECT_EQ(doc.GetSignalLevel(S::SignalLineStatus, 100 + 4 * 8), 1);

    struct SText
    {
        int signal, position;
        std::string text;
    };
    // Position 130 is 30 into the low-speed part, sample 103, which is past the end of the Reset
    // and shows Idle.
    const SText texts[] = {
        {S::SignalBusSpeed, 50, "Full-Speed"}, {S::SignalBusSpeed, 120, "Low-Speed"}, {S::SignalLineStatus, 10, "K"},
        {S::SignalEvents, 100, "Reset"},       {S::SignalEvents, 130, "Idle"},        {S::SignalErrors1, 100, "Jitter_NT"},
        {S::SignalErrors2, 100, ""},           {S::SignalBookmark, 104, "low"},        {S::SignalBookmark, 105, ""},
        {S::SignalDPlus, 10, ""},              {S::SignalBusSpeed, 180, ""},           {S::SignalBusSpeed, -2, ""},
    };
    for (const SText& c : texts) {
        int flag = 0;
        EXPECT_EQ(std::string(doc.GetSignalText(c.signal, c.position, &flag)), c.text) << c.signal << " at " << c.position;
        EXPECT_EQ(flag, -1);
    }

    // Edges: a stretched sample starts at its first position and ends at
    // its last.
    struct SEdge
    {
        int signal, position, flags;
    };
    // Position 172 is the first of sample 109 and shows no end; the end comes at 179. In the same
    // way the error ending at sample 105 shows its end at 100 + 5 * 8 + 7 = 147 and not at 146.
    const SEdge edges[] = {
        {S::SignalBusSpeed, -1, 2},   {S::SignalBusSpeed, 181, 2},  {S::SignalLineStatus, 0, 1}, {S::SignalEvents, 0, 1},
        {S::SignalBusSpeed, 0, 3},    {S::SignalDPlus, 50, 2},      {S::SignalBusSpeed, 99, 6},
        {S::SignalBusSpeed, 100, 3},  // the stretch starts: sub-position 0 keeps the start only
        {S::SignalBusSpeed, 103, 2},  // inside: neither
        {S::SignalBusSpeed, 179, 6},  // the last sample ends at its sub-position 7
        {S::SignalBusSpeed, 172, 2},  // the last sample's first position: its end waits
        {S::SignalEvents, 108, 2},    {S::SignalEvents, 115, 6},   // Reset ends at sample 101
        {S::SignalErrors1, 100, 3},   {S::SignalErrors1, 147, 6},  {S::SignalErrors1, 146, 2},
    };
    for (const SEdge& c : edges)
        EXPECT_EQ(doc.GetEdgeFlags(c.signal, c.position), c.flags) << c.signal << " at " << c.position;

    // The 80 low-speed positions cover ten samples of 8 full-speed periods each, so all 180
    // positions last one full-speed period and add up to a microsecond.
    EXPECT_NEAR(doc.GetTimeBetween(0, 180), 1e-6, 1e-15);
}

} // namespace
