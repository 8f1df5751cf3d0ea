// The timing extraction's high-speed pass: line states drawn at 1.44 GHz
// (support/TimingBusScript's CTimingHsScript, 3 samples a bit cell, the
// records' two phases interleaved) go through the whole extraction. The
// expected ends are worked out from the drawing: the walk reads a cell as
// the state on two of its three samples, so a change read one sample into
// a cell ends the run one sample early.
#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"
#include "support/TimingBusScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using capture_test::CTimingBusScript;
using capture_test::CTimingHsScript;

constexpr int kHsSof = 5, kHsIn = 9, kHsData1 = 11, kHsAck = 2;

struct SHsRecognitionRun
{
    std::vector<BYTE> records;
    CTAExtractedData data;
    CTAReportData report;

    explicit SHsRecognitionRun(const CTimingHsScript& bus, int trigger = 0)
    {
        records = bus.Records();
        CTAExtractor::Extract(bus.Memory(records, trigger), data, report);
    }
    // The events as "code@end".
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (int i = 0; i < data.GetEventCount(); ++i)
            events.push_back(std::to_string(data.GetEvent(i)->GetCode()) + "@" +
                             std::to_string(data.GetEvent(i)->GetEnd()));
        return events;
    }
    // The fields as "id:bytes [start,end]".
    std::vector<std::string> Fields() const
    {
        std::vector<std::string> fields;
        for (int i = 0; i < data.GetFieldCount(); ++i) {
            const CTAPacketField* f = data.GetField(i);
            std::string text = std::to_string(f->GetFieldId()) + ":";
            char hex[4];
            for (INT_PTR k = 0; k < f->GetValue().GetSize(); ++k) {
                std::snprintf(hex, sizeof hex, "%02X", f->GetValue()[k]);
                text += hex;
            }
            fields.push_back(text + " [" + std::to_string(f->GetStart()) + "," + std::to_string(f->GetEnd()) + "]");
        }
        return fields;
    }
};

std::string hsEvent(int code, int end)
{
    return std::to_string(code) + "@" + std::to_string(end);
}

std::string hsField(int id, const std::string& hex, int start, int end)
{
    return std::to_string(id) + ":" + hex + " [" + std::to_string(start) + "," + std::to_string(end) + "]";
}

std::string hsHex(std::initializer_list<int> bytes)
{
    std::string s;
    char hex[4];
    for (int b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        s += hex;
    }
    return s;
}

BYTE hsReversed(BYTE b)
{
    BYTE r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<BYTE>(r | (((b >> i) & 1) << (7 - i)));
    return r;
}

TEST(TimingHighSpeed, TheDrawnLinesComeBackFromTheInterleavedRecords)
{
    CTimingHsScript bus;
    bus.Cells(CTimingHsScript::SE0, 10);
    const int start = bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Handshake(kHsAck)));
    bus.Cells(CTimingHsScript::SE0, 20);
    SHsRecognitionRun run(bus);
    // SYNC: K, J, ... then K, K.
    for (int cell = 0; cell < 32; ++cell) {
        const int expected = cell == 31 ? 1 : cell % 2 == 0 ? 1 : 0;
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(run.data.GetLineState(start + 3 * cell + k), expected) << cell << " " << k;
    }
    EXPECT_EQ(run.data.GetLineState(start - 1), CTAExtractedData::StateSE0);
    EXPECT_EQ(run.data.GetSamplingSpeedAt(start), CTAExtractedData::SpeedHigh);
    EXPECT_EQ(run.report.GetSpeed(CTAExtractedData::SpeedHigh), 1u);
}

// IN, DATA1 (a 12-cell SYNC), ACK and an SOF (its end of packet 40 cells)
// on an idle (SE0) high-speed bus.
TEST(TimingHighSpeed, PacketsGiveTheirEventsFieldsAndEnds)
{
    CTimingHsScript bus;
    bus.Cells(CTimingHsScript::SE0, 40);
    const int in = bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Token(kHsIn, 5, 1)));
    bus.Cells(CTimingHsScript::SE0, 30);
    const std::vector<BYTE> payload = {0x12, 0x34};
    const int data = bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::DataPacket(kHsData1, payload)), 12);
    bus.Cells(CTimingHsScript::SE0, 30);
    const int ack = bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Handshake(kHsAck)));
    bus.Cells(CTimingHsScript::SE0, 30);
    const int sof = bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Sof(0x2A7)), 32, 40);
    bus.Cells(CTimingHsScript::SE0, 50);
    SHsRecognitionRun run(bus);
    const int end = run.data.GetSampleCount() - 1;

    // Cells: IN 32 + 8 + 11 + 5, DATA1 12 + 8 + 16 + 16, ACK 32 + 8, SOF
    // 32 + 8 + 11 + 5; each then an end of packet of 8 (SOF 40) cells.
    const int inEnd = in + 3 * 56 - 1, dataEnd = data + 3 * 52 - 1, ackEnd = ack + 3 * 40 - 1, sofEnd = sof + 3 * 56 - 1;
    const std::vector<std::string> events = {
        hsEvent(1, in - 1),   hsEvent(100 + kHsIn, inEnd),     hsEvent(0, inEnd + 24),
        hsEvent(1, data - 1), hsEvent(100 + kHsData1, dataEnd), hsEvent(0, dataEnd + 24),
        hsEvent(1, ack - 1),  hsEvent(100 + kHsAck, ackEnd),   hsEvent(0, ackEnd + 24),
        hsEvent(1, sof - 1),  hsEvent(100 + kHsSof, sofEnd),   hsEvent(0, sofEnd + 120),
        hsEvent(1, end)};
    EXPECT_EQ(run.Events(), events);

    const WORD crc16 = capture_test::BusCrc16(payload);
    const std::string sync = "80000000";
    const std::vector<std::string> fields = {
        // IN to address 5, endpoint 1; the CRC5's first cell is 0x10.
        hsField(0, sync, in, in + 95), hsField(2, "09", in + 96, in + 107), hsField(3, "06", in + 108, in + 119),
        hsField(4, "05", in + 120, in + 140), hsField(5, "01", in + 141, in + 152),
        hsField(14, hsHex({capture_test::BusCrc5(5 | (1 << 7), 11)}), in + 153, in + 167),
        // DATA1: the data in the order sent; the CRC16 its last 8 cells
        // first, each byte's first cell 0x80.
        hsField(0, sync, data, data + 35), hsField(2, "0B", data + 36, data + 47), hsField(3, "04", data + 48, data + 59),
        hsField(7, "1234", data + 60, data + 107),
        hsField(15, hsHex({hsReversed(static_cast<BYTE>(crc16 >> 8)), hsReversed(static_cast<BYTE>(crc16 & 0xFF))}),
                data + 108, data + 155),
        hsField(0, sync, ack, ack + 95), hsField(2, "02", ack + 96, ack + 107), hsField(3, "0D", ack + 108, ack + 119),
        // SOF: the frame number's low byte first.
        hsField(0, sync, sof, sof + 95), hsField(2, "05", sof + 96, sof + 107), hsField(3, "0A", sof + 108, sof + 119),
        hsField(6, "A702", sof + 120, sof + 152),
        hsField(14, hsHex({capture_test::BusCrc5(0x2A7, 11)}), sof + 153, sof + 167)};
    EXPECT_EQ(run.Fields(), fields);

    // The one bits: the SYNC's last K repeats; its J cells before do not.
    EXPECT_TRUE(run.data.IsOneBit(in + 93));
    EXPECT_FALSE(run.data.IsOneBit(in + 90));
    // The bus clock: high on the first sample of each of the packet's cells.
    EXPECT_EQ(run.data.GetClockLevel(in + 96), 1);
    EXPECT_EQ(run.data.GetClockLevel(in + 97), 0);
    EXPECT_EQ(run.data.GetClockLevel(in - 3), 0);

    for (int pid : {kHsIn, kHsData1, kHsAck, kHsSof})
        EXPECT_EQ(run.report.GetPid(pid), 1u) << pid;
    EXPECT_EQ(run.report.GetField(0), 1u);
    EXPECT_EQ(run.report.GetField(1), 0u);
    for (int kind = 0; kind < CTAExtractedData::kErrorKinds; ++kind)
        EXPECT_EQ(run.report.GetError(kind), 0u) << kind;
}

TEST(TimingHighSpeed, ASyncOfTwelveCellsOrMoreStartsAPacket)
{
    const struct
    {
        int syncCells;
        bool packet;
    } cases[] = {{32, true}, {16, true}, {12, true}, {10, false}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.syncCells);
        CTimingHsScript bus;
        bus.Cells(CTimingHsScript::SE0, 40);
        const int start = bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Handshake(kHsAck)), c.syncCells);
        const int eopEnd = start + 3 * (c.syncCells + 16) - 1;
        bus.Cells(CTimingHsScript::SE0, 40);
        SHsRecognitionRun run(bus);
        const int end = run.data.GetSampleCount() - 1;
        if (c.packet) {
            EXPECT_EQ(run.Events(), (std::vector<std::string>{hsEvent(1, start - 1), hsEvent(100 + kHsAck, eopEnd - 24),
                                                                hsEvent(0, eopEnd), hsEvent(1, end)}));
            ASSERT_GE(run.data.GetFieldCount(), 2);
            EXPECT_EQ(run.data.GetField(1)->GetStart(), start + 3 * c.syncCells);
        } else {
            // No packet: the failed attempt leaves the walk a cell behind,
            // which then reads each cell's state a cell late; the toggling
            // is one unknown stretch up to the cell before the line goes
            // back to SE0.
            EXPECT_EQ(run.Events(), (std::vector<std::string>{hsEvent(1, start - 1), hsEvent(12, eopEnd - 1),
                                                                hsEvent(1, end)}));
            EXPECT_EQ(run.data.GetFieldCount(), 0);
        }
    }
}

// A K chirp and J, K, J chirps of 50 us, then a K of 30 us that ends the
// sequence.
TEST(TimingHighSpeed, AlternatingChirpsEndAtAShortOne)
{
    constexpr int kChirp = 72000;   // 50 us at 1.44 GHz
    constexpr int kShort = 43200;   // 30 us
    CTimingHsScript bus;
    bus.Cells(CTimingHsScript::SE0, 30);
    const int first = bus.Position();
    for (int i = 0; i < 4; ++i)
        bus.Hold(i % 2 == 0 ? CTimingHsScript::K : CTimingHsScript::J, kChirp);
    bus.Hold(CTimingHsScript::K, kShort);
    bus.Cells(CTimingHsScript::SE0, 1000);
    SHsRecognitionRun run(bus);
    const int end = run.data.GetSampleCount() - 1;
    // The chirp's K is first taken for a packet's SYNC; that attempt leaves
    // the cells starting one sample before each change, so every chirp ends
    // on its last sample but one.
    std::vector<std::string> events = {hsEvent(1, first - 1)};
    for (int i = 1; i <= 4; ++i)
        events.push_back(hsEvent(i % 2 == 1 ? CTAEvent::ChirpK : CTAEvent::ChirpJ, first + i * kChirp - 2));
    events.push_back(hsEvent(CTAEvent::UnKnown, first + 4 * kChirp + kShort - 2));
    events.push_back(hsEvent(CTAEvent::Idle, end));
    EXPECT_EQ(run.Events(), events);
    EXPECT_EQ(run.report.GetEvent(CTAEvent::ChirpK), 1u);
    EXPECT_EQ(run.report.GetEvent(CTAEvent::ChirpJ), 1u);
}

TEST(TimingHighSpeed, ThreeMillisecondsOfSe0BeforeAFullSpeedStretchAreASuspend)
{
    for (bool fullAfter : {true, false}) {
        SCOPED_TRACE(fullAfter);
        CTimingHsScript bus;
        bus.Cells(CTimingHsScript::J, 200);
        const int se0 = bus.Position();
        bus.Cells(CTimingHsScript::SE0, 1440000 + 40);
        if (fullAfter) {
            CTimingBusScript slow;
            slow.Idle(40);
            bus.Slow(slow);
        }
        SHsRecognitionRun run(bus);
        ASSERT_GE(run.data.GetSamplingStretchCount(), 1);
        const int highEnd = run.data.GetSamplingStretch(0)->GetEnd();
        const int end = run.data.GetSampleCount() - 1;
        // The J before is no chirp (too short): unknown.
        std::vector<std::string> events = {hsEvent(CTAEvent::UnKnown, se0 - 1)};
        if (fullAfter) {
            events.push_back(hsEvent(CTAEvent::Suspend, highEnd));
            events.push_back(hsEvent(CTAEvent::Idle, end));
        } else {
            events.push_back(hsEvent(CTAEvent::Idle, end));
        }
        EXPECT_EQ(run.Events(), events);
    }
}

// A J of 5 to 10 ms (2,400,000 to 4,800,000 cells) is a session request
// (SRP); a K of 20 ms or more (9,600,000 cells) that ends in SE0 is a
// Resume. Shorter or longer runs, and a long K that ends in J, stay
// unknown. Each run starts at the capture's first sample, so its cells
// count from there and the change falls on a cell's edge.
TEST(TimingHighSpeed, SrpAndResumeAreTakenByTheLengthOfTheirRun)
{
    constexpr int J = CTimingHsScript::J, K = CTimingHsScript::K, SE0 = CTimingHsScript::SE0;
    struct Case
    {
        int state;
        int cells;
        int after;
        int code;
    } cases[] = {
        {J, 2400000 - 1, SE0, CTAEvent::UnKnown}, {J, 2400000, SE0, CTAEvent::SRP},
        {J, 4800000, SE0, CTAEvent::SRP},         {J, 4800000 + 1, SE0, CTAEvent::UnKnown},
        {K, 9600000 - 1, SE0, CTAEvent::UnKnown}, {K, 9600000, SE0, CTAEvent::Resume},
        {K, 9600000, J, CTAEvent::UnKnown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " for " << c.cells << " cells, then " << c.after);
        CTimingHsScript bus;
        bus.Cells(c.state, c.cells);
        const int change = bus.Position();
        bus.Cells(c.after, 100);
        int last = change;
        if (c.after == J) {
            // The J's own short run is unknown too, and one event with it.
            last = bus.Position();
            bus.Cells(SE0, 100);
        }
        SHsRecognitionRun run(bus);
        const int end = run.data.GetSampleCount() - 1;
        EXPECT_EQ(run.Events(), (std::vector<std::string>{hsEvent(c.code, last - 1), hsEvent(CTAEvent::Idle, end)}));
        EXPECT_EQ(run.report.GetEvent(CTAEvent::SRP), c.code == CTAEvent::SRP ? 1u : 0u);
        EXPECT_EQ(run.report.GetEvent(CTAEvent::Resume), c.code == CTAEvent::Resume ? 1u : 0u);
    }
}

// A full-speed stretch, a high-speed one and a full-speed one again: the
// events of both passes come in time order.
TEST(TimingHighSpeed, BothPassesEventsAreMergedInTimeOrder)
{
    CTimingHsScript bus;
    CTimingBusScript before;
    before.Hold(1, 0, 400, 8);
    before.Packet(CTimingBusScript::Sof(0x123));
    before.Idle(20);
    bus.Slow(before);
    const int highStart = bus.Position();
    bus.Cells(CTimingHsScript::SE0, 40);
    const int in = bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Token(kHsIn, 5, 1)));
    bus.Cells(CTimingHsScript::SE0, 40);
    CTimingBusScript after;
    after.Idle(30);
    after.Packet(CTimingBusScript::Handshake(kHsAck));
    after.Idle(30);
    bus.Slow(after);
    SHsRecognitionRun run(bus);

    ASSERT_EQ(run.data.GetSamplingStretchCount(), 3);
    EXPECT_EQ(run.data.GetSamplingStretch(0)->GetEnd(), highStart - 1);
    const std::vector<int> codes = {1, 100 + kHsSof, 0, 1,    // full speed
                                    1, 100 + kHsIn, 0, 1,     // high speed
                                    1, 100 + kHsAck, 0, 1};   // full speed
    std::vector<int> got;
    for (int i = 0; i < run.data.GetEventCount(); ++i) {
        got.push_back(run.data.GetEvent(i)->GetCode());
        if (i > 0) {
            EXPECT_GT(run.data.GetEvent(i)->GetEnd(), run.data.GetEvent(i - 1)->GetEnd()) << i;
        }
    }
    EXPECT_EQ(got, codes);
    // The high-speed stretch's events lie in it.
    ASSERT_EQ(run.data.GetEventCount(), 12);
    EXPECT_EQ(run.data.GetEvent(3)->GetEnd(), highStart - 1);
    EXPECT_EQ(run.data.GetEvent(4)->GetEnd(), in - 1);
    EXPECT_EQ(run.data.GetEvent(7)->GetEnd(), run.data.GetSamplingStretch(1)->GetEnd());
    EXPECT_EQ(run.report.GetSpeed(CTAExtractedData::SpeedHigh), 1u);
    EXPECT_EQ(run.report.GetSpeed(CTAExtractedData::SpeedFull), 1u);
    EXPECT_EQ(run.data.IsMixedSampling(), 1u);
}

// Extracted traffic has the idle between an end of packet and the next
// packet as its own event; the gap is measured across it, at either speed:
// a slow answer to an IN is an InterPacket error over the idle, a quick one
// none.
TEST(TimingHighSpeed, TheGapToAnAnswerIsMeasuredAcrossTheIdleBetween)
{
    for (const auto& [highCells, fullBits] : {std::pair{1000, 100}, std::pair{40, 8}}) {
        SCOPED_TRACE(highCells);
        CTimingHsScript high;
        high.Cells(CTimingHsScript::SE0, 40);
        high.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Token(kHsIn, 5, 1)));
        high.Cells(CTimingHsScript::SE0, highCells);
        high.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::DataPacket(kHsData1, {0x12, 0x34})));
        high.Cells(CTimingHsScript::SE0, 40);
        CTimingBusScript full;
        full.Idle(30);
        full.Packet(CTimingBusScript::Token(kHsIn, 5, 1));
        full.Idle(fullBits);
        full.Packet(CTimingBusScript::DataPacket(kHsData1, {0x12, 0x34}));
        full.Idle(30);
        high.Slow(full);
        SHsRecognitionRun run(high);
        int packets = 0;
        for (int i = 0; i < run.data.GetEventCount(); ++i) {
            if (!run.data.GetEvent(i)->IsPacket())
                continue;
            ++packets;
            ASSERT_GT(i, 0);
            EXPECT_EQ(run.data.GetEvent(i - 1)->GetCode(), CTAEvent::Idle) << i;
        }
        EXPECT_EQ(packets, 4);
        EXPECT_EQ(run.data.GetErrorCount(7), 0);
        const bool slow = highCells > 100;
        ASSERT_EQ(run.data.GetErrorCount(8), slow ? 2 : 0);
        // Each error covers an idle: from after an end of packet to before
        // the DATA1.
        for (int k = 0; k < run.data.GetErrorCount(8); ++k) {
            const CTAError* error = run.data.GetErrorList(8)->At(k);
            bool afterEop = false, beforePacket = false;
            for (int i = 1; i < run.data.GetEventCount(); ++i) {
                const CTAEvent* event = run.data.GetEvent(i);
                afterEop |= event->GetCode() == CTAEvent::EOP && event->GetEnd() + 1 == error->GetStart();
                beforePacket |= event->GetCode() == CTAEvent::Idle && event->GetEnd() == error->GetEnd() &&
                                i + 1 < run.data.GetEventCount() && run.data.GetEvent(i + 1)->GetCode() == 100 + kHsData1;
            }
            EXPECT_TRUE(afterEop) << k;
            EXPECT_TRUE(beforePacket) << k;
        }
    }
}

} // namespace
