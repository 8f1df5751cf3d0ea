// The timing extraction's recognition: a full-speed bus drawn sample by
// sample with its hardware event codes (support/TimingBusScript) goes
// through the whole extraction, and the events, packets, fields, signalling
// errors and the report are compared with what was drawn; the gaps between
// packets and the hardware codes are checked over tables of cases.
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

constexpr int kSof = 5, kIn = 9, kData0 = 3, kData1 = 11, kAck = 2, kOut = 1, kSetup = 13, kSplit = 8, kPing = 4,
              kNak = 10;

BYTE reversed(BYTE b)
{
    BYTE r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<BYTE>(r | (((b >> i) & 1) << (7 - i)));
    return r;
}

// The extraction of a drawn bus into data and report.
struct STimingRecognitionRun
{
    std::vector<BYTE> records;
    CTAExtractedData data;
    CTAReportData report;

    explicit STimingRecognitionRun(const CTimingBusScript& bus, int trigger = 0)
    {
        records = bus.Records();
        CTAExtractor::Extract(CTimingBusScript::Memory(records, trigger), data, report);
    }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (int i = 0; i < data.GetEventCount(); ++i)
            codes.push_back(data.GetEvent(i)->GetCode());
        return codes;
    }
    // The fields as "id:bytes" in order.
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
            fields.push_back(text);
        }
        return fields;
    }
    int Errors() const
    {
        int n = 0;
        for (int kind = 0; kind < CTAExtractedData::kErrorKinds; ++kind)
            n += data.GetErrorCount(kind);
        return n;
    }
};

std::string hexOf(std::initializer_list<int> bytes)
{
    std::string s;
    char hex[4];
    for (int b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        s += hex;
    }
    return s;
}

TEST(TimingRecognition, TheTestBusCrcsMeetTheCatalogueCheckValues)
{
    const std::string check = "123456789";
    const std::vector<BYTE> bytes(check.begin(), check.end());
    // The catalogue gives CRC-5/USB reflected: the register's bit 4 as bit 0.
    const BYTE crc5 = capture_test::BusCrc5Bits(CTimingBusScript::Bytes(bytes));
    BYTE reflected = 0;
    for (int i = 0; i < 5; ++i)
        reflected = static_cast<BYTE>(reflected | (((crc5 >> i) & 1) << (4 - i)));
    EXPECT_EQ(reflected, 0x19);
    EXPECT_EQ(capture_test::BusCrc16(bytes), 0xB4C8);
}

TEST(TimingRecognition, ATransactionOnAFullSpeedBusGivesItsPacketsFieldsAndReport)
{
    CTimingBusScript bus;
    bus.Hold(1, 0, 400, 8);
    const int sofStart = bus.Position();
    const int sofEop = bus.Packet(CTimingBusScript::Sof(0x2A7));
    bus.Idle(10);
    bus.Packet(CTimingBusScript::Token(kIn, 5, 1));
    bus.Idle(3);
    const std::vector<BYTE> payload = {0x12, 0x34};
    bus.Packet(CTimingBusScript::DataPacket(kData1, payload));
    bus.Idle(3);
    const int ackEop = bus.Packet(CTimingBusScript::Handshake(kAck));
    bus.Idle(20);
    STimingRecognitionRun run(bus, sofStart / 8);

    const std::vector<int> idleThenPacket = {1, 100 + kSof, 0, 1, 100 + kIn, 0, 1, 100 + kData1, 0, 1, 100 + kAck, 0, 1};
    EXPECT_EQ(run.Codes(), idleThenPacket);
    // The idle ends before the sync's first K; the packet at its last bit;
    // the end of packet at its last SE0 sample.
    ASSERT_GE(run.data.GetEventCount(), 3);
    EXPECT_EQ(run.data.GetEvent(0)->GetEnd(), sofStart - 1);
    EXPECT_EQ(run.data.GetEvent(1)->GetEnd(), sofEop - 1);
    EXPECT_EQ(run.data.GetEvent(2)->GetEnd(), sofEop + 29);
    EXPECT_EQ(run.data.GetEvent(11)->GetEnd(), ackEop + 29);

    const WORD crc16 = capture_test::BusCrc16(payload);
    const std::vector<std::string> fields = {
        // SOF: sync, PID, check, frame number (most significant byte first), CRC5.
        "1:80", "2:05", "3:0A", "6:" + hexOf({0x02, 0xA7}), "14:" + hexOf({capture_test::BusCrc5(0x2A7, 11)}),
        // IN to address 5, endpoint 1.
        "1:80", "2:09", "3:06", "4:05", "5:01", "14:" + hexOf({capture_test::BusCrc5(5 | (1 << 7), 11)}),
        // DATA1: the data's last byte first; the CRC16 in transmission order.
        "1:80", "2:0B", "3:04", "7:3412", "15:" + hexOf({reversed(static_cast<BYTE>(crc16 & 0xFF)), reversed(static_cast<BYTE>(crc16 >> 8))}),
        // ACK.
        "1:80", "2:02", "3:0D"};
    EXPECT_EQ(run.Fields(), fields);
    EXPECT_EQ(run.Errors(), 0);
    // The SOF's sync starts at the trigger; its field covers the 8 cells.
    EXPECT_EQ(run.data.GetTrigger(), sofStart);
    ASSERT_GT(run.data.GetFieldCount(), 0);
    EXPECT_EQ(run.data.GetField(0)->GetStart(), sofStart);
    EXPECT_EQ(run.data.GetField(0)->GetEnd(), sofStart + 8 * 15 - 1);
    // Bit cells: a clock pulse at the start of each.
    EXPECT_EQ(run.data.GetClockLevel(sofStart + 15), 1);
    EXPECT_EQ(run.data.GetClockLevel(sofStart + 22), 0);

    for (int pid : {kSof, kIn, kData1, kAck})
        EXPECT_EQ(run.report.GetPid(pid), 1u) << pid;
    EXPECT_EQ(run.report.GetPid(kOut), 0u);
    EXPECT_EQ(run.report.GetEvent(CTAEvent::EOP), 1u);
    EXPECT_EQ(run.report.GetEvent(CTAEvent::Idle), 1u);
    EXPECT_EQ(run.report.GetEvent(CTAEvent::Reset), 0u);
    for (int field : {1, 2, 3, 4, 5, 6, 7, 14, 15})
        EXPECT_EQ(run.report.GetField(field), 1u) << field;
    EXPECT_EQ(run.report.GetField(8), 0u);
    EXPECT_EQ(run.report.GetSpeed(CTAExtractedData::SpeedFull), 1u);
    for (int kind = 0; kind < CTAExtractedData::kErrorKinds; ++kind)
        EXPECT_EQ(run.report.GetError(kind), 0u) << kind;
}

TEST(TimingRecognition, MalformedSignallingBecomesErrors)
{
    // Seven ones without a stuffed zero: a DATA1 (its PID ends in a 0)
    // carrying 0x7F. The run of the PID's last 0 and the seven 1s is eight
    // cells; Bit Stuff covers the cell 105 samples into it.
    {
        CTimingBusScript bus;
        bus.Hold(1, 0, 400, 8);
        const int start = bus.Position();
        bus.Packet(CTimingBusScript::DataPacket(kData1, {0x7F}), false);
        bus.Idle(10);
        STimingRecognitionRun run(bus);
        ASSERT_EQ(run.data.GetErrorCount(3), 1);
        const int run0 = start + 15 * 15;
        EXPECT_EQ(run.data.GetErrorList(3)->At(0)->GetStart(), run0 + 105);
        EXPECT_EQ(run.data.GetErrorList(3)->At(0)->GetEnd(), run0 + 120);
        EXPECT_EQ(run.report.GetError(3), 1u);
    }
    // A sync of 0x40: field Synch 40 and Bad Sync over it.
    {
        CTimingBusScript bus;
        bus.Hold(1, 0, 400, 8);
        const int start = bus.Position();
        bus.Packet(CTimingBusScript::Bytes({0x40, 0xD2}));
        bus.Idle(10);
        STimingRecognitionRun run(bus);
        ASSERT_GT(run.data.GetFieldCount(), 0);
        EXPECT_EQ(run.Fields()[0], "1:40");
        ASSERT_EQ(run.data.GetErrorCount(4), 1);
        EXPECT_EQ(run.data.GetErrorList(4)->At(0)->GetStart(), start);
        EXPECT_EQ(run.data.GetErrorList(4)->At(0)->GetEnd(), run.data.GetField(0)->GetEnd());
    }
    // End of packet: 37 samples of SE0 (200 ns) are too long, 32 (172 ns)
    // and 30 are not; 12 (61 ns) are too short.
    const struct
    {
        int samples;
        bool invalid;
    } eops[] = {{37, true}, {32, false}, {30, false}, {12, true}};
    for (const auto& c : eops) {
        CTimingBusScript bus;
        bus.Hold(1, 0, 400, 8);
        const int eop = bus.Packet(CTimingBusScript::Handshake(kAck), true, c.samples);
        bus.Idle(10);
        STimingRecognitionRun run(bus);
        EXPECT_EQ(run.data.GetErrorCount(0), c.invalid ? 1 : 0) << c.samples;
        if (c.invalid && run.data.GetErrorCount(0) == 1) {
            EXPECT_EQ(run.data.GetErrorList(0)->At(0)->GetStart(), eop);
            EXPECT_EQ(run.data.GetErrorList(0)->At(0)->GetEnd(), eop + c.samples - 1);
        }
    }
}

// The gap after an end of packet is measured to the end of the event after
// it: the next packet's own end when it follows at once, or the end of the
// idle the extraction records before it.
TEST(TimingRecognition, GapsAfterAPacketAreMeasuredToTheEndOfTheNextEvent)
{
    const struct
    {
        int previous, next, gap;
        int kind;  // -1: no error
        bool idleBetween;
    } cases[] = {
        {kIn, kData1, 300, 8, false},   {kData0, kAck, 270, -1, false}, {kData0, kAck, 271, 8, false},
        {kPing, kNak, 300, 8, false},   {kIn, kNak, 300, 8, false},     {kOut, kData0, 113, 7, false},
        {kOut, kData0, 112, -1, false}, {kSetup, kData0, 200, 7, false}, {kSplit, kIn, 200, 7, false},
        {kSof, kData0, 999, -1, false}, {kSetup, kAck, 999, -1, false}, {kData0, kData1, 999, -1, false},
        // Across the idle before the next packet.
        {kIn, kData1, 300, 8, true},    {kIn, kData1, 270, -1, true},   {kData0, kAck, 271, 8, true},
        {kOut, kData0, 113, 7, true},   {kOut, kData0, 112, -1, true},  {kSof, kData0, 999, -1, true},
    };
    for (const auto& c : cases) {
        CTAExtractedData data;
        data.AddPacketEvent(100, static_cast<BYTE>(c.previous));
        data.AddEvent(130, CTAEvent::EOP);
        if (c.idleBetween)
            data.AddEvent(130 + c.gap, CTAEvent::Idle);
        // A packet after an idle ends well past the gap's limits.
        data.AddPacketEvent(130 + c.gap + (c.idleBetween ? 480 : 0), static_cast<BYTE>(c.next));
        CTAExtractor(data).CheckPacketGaps();
        SCOPED_TRACE(testing::Message() << c.previous << " then " << c.next << " after " << c.gap
                                        << (c.idleBetween ? " across an idle" : ""));
        for (int kind : {7, 8}) {
            ASSERT_EQ(data.GetErrorCount(kind), kind == c.kind ? 1 : 0) << kind;
            if (kind == c.kind) {
                EXPECT_EQ(data.GetErrorList(kind)->At(0)->GetStart(), 131);
                EXPECT_EQ(data.GetErrorList(kind)->At(0)->GetEnd(), 130 + c.gap);
            }
        }
    }
    // Something else between the end of packet and the packet: no gap.
    CTAExtractedData data;
    data.AddPacketEvent(100, static_cast<BYTE>(kIn));
    data.AddEvent(130, CTAEvent::EOP);
    data.AddEvent(200, CTAEvent::Reset);
    data.AddEvent(900, CTAEvent::Idle);
    data.AddPacketEvent(1400, static_cast<BYTE>(kData1));
    CTAExtractor(data).CheckPacketGaps();
    EXPECT_EQ(data.GetErrorCount(8), 0);
}

// On a drawn bus: an IN token, then a DATA1 whose SYNC starts 300 samples
// after the token's end of packet gives InterPacket over the idle; 270
// samples are within the limit.
TEST(TimingRecognition, ASlowAnswerOnTheBusIsAnInterPacketError)
{
    for (const auto& [idleBits, gap] : {std::pair{19, 300}, std::pair{17, 270}}) {
        SCOPED_TRACE(gap);
        CTimingBusScript bus;
        bus.Hold(1, 0, 400, 8);
        const int eop = bus.Packet(CTimingBusScript::Token(kIn, 5, 1));
        bus.Idle(idleBits);
        const int data1 = bus.Position();
        bus.Packet(CTimingBusScript::DataPacket(kData1, {0x12, 0x34}));
        bus.Idle(10);
        ASSERT_EQ(data1 - (eop + 2 * 15), gap);
        STimingRecognitionRun run(bus);
        ASSERT_EQ(run.data.GetErrorCount(7), 0);
        ASSERT_EQ(run.data.GetErrorCount(8), gap > 270 ? 1 : 0);
        if (gap > 270) {
            EXPECT_EQ(run.data.GetErrorList(8)->At(0)->GetStart(), eop + 2 * 15);
            EXPECT_EQ(run.data.GetErrorList(8)->At(0)->GetEnd(), data1 - 1);
        }
    }
}

TEST(TimingRecognition, HardwareCodesBecomeBusEvents)
{
    const struct
    {
        std::vector<int> codes;
        std::vector<int> events;
    } cases[] = {
        {{8, 12, 29, 30, 32, 56, 60, 8}, {1, 10, 7, 8, 11, 9, 4, 1}},
        // Codes without a bus event, and the end of a high-speed stretch.
        {{8, 20, 63, 8}, {1, 12, 12, 1}},
        // A keep-alive just before a reset is dropped; so is a reset just
        // before a disconnect.
        {{8, 48, 24, 8}, {1, 3, 1}},
        {{8, 24, 44, 8}, {1, 6, 1}},
        {{8, 48, 8, 24, 8}, {1, 5, 1, 3, 1}},
    };
    for (const auto& c : cases) {
        CTimingBusScript bus;
        for (int code : c.codes)
            bus.Hold(1, 0, 160, code);
        STimingRecognitionRun run(bus);
        std::vector<int> codes = run.Codes();
        EXPECT_EQ(codes, c.events) << testing::PrintToString(c.codes);
        for (int event : c.events)
            EXPECT_EQ(run.report.GetEvent(event), 1u) << event;
    }
}

TEST(TimingRecognition, AKeepAliveAndResetEndOnTheirLastSe0Sample)
{
    CTimingBusScript bus;
    bus.Hold(1, 0, 400, 8);
    const int reset = bus.Position();
    bus.Se0(2000, 24);
    bus.Idle(20);
    STimingRecognitionRun run(bus);
    ASSERT_EQ(run.Codes(), (std::vector<int>{1, 3, 1}));
    EXPECT_EQ(run.data.GetEvent(0)->GetEnd(), reset - 1);
    EXPECT_EQ(run.data.GetEvent(1)->GetEnd(), reset + 1999);
}

} // namespace
