// The capture record decoder: a scripted session read back item by item,
// the timing rules, the base time, protocol errors and damaged memories.
#include "app/capture/CaptureBoard.h"
#include "app/capture/CaptureParameters.h"
#include "app/capture/RawRecordDecoder.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBPacket.h"
#include "app/projects/AnalPrjSettings.h"
#include "DecodeCheck.h"
#include "support/CaptureSessions.h"
#include "support/ScriptedCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace capture_test;

namespace {

// A memory image holding records.
void Fill(CSamplingRam& ram, const std::vector<ULONGLONG>& records)
{
    FillWords(ram, records);
    ram.SetTriggerRecord(-1);
    ram.SetTriggerTime(0);
}

void FillErrors(CProtocolErrorRam& ram, const std::vector<DWORD>& words)
{
    FillWords(ram, words);
}

ULONGLONG Data(BYTE b, LONGLONG t)
{
    return MakeRecord(kKindData, b, t);
}

ULONGLONG Mark(int kind, int speed, LONGLONG t, int sub = 0)
{
    return MakeRecord(kind, static_cast<BYTE>((sub << 2) | LineSpeedBits(speed)), t);
}

// --- a whole session ---------------------------------------------------------------

class DecodedSession : public ::testing::Test, public CScriptedCapture
{
protected:
    DecodedSession() : CScriptedCapture(ScriptMixedSession) {}
    void SetUp() override { ASSERT_TRUE(IsInstalled()); }

    // Reads every item of a port and checks it against the script.
    void ExpectPort(int port)
    {
        const std::vector<SBuiltItem>& items = script.Items(port);
        ASSERT_EQ(decoder.GetItemCount(port), items.size());
        CUSBPacket packet;
        for (DWORD i = 0; i < items.size(); ++i) {
            ASSERT_EQ(decoder.ReadItem(i, &packet, port), 1);
            ExpectItem(items[i], packet, script.GetBaseTime(),
                       "port " + std::to_string(port) + " item " + std::to_string(i));
        }
    }

    CRawRecordDecoder decoder;
};

TEST_F(DecodedSession, EveryItemOfBothPortsReadsBackAsWritten)
{
    SCaptureParameters params;
    decoder.AttachStored(&params, &errors, &port1, &port2);
    ASSERT_EQ(decoder.BuildIndexes(1, TRUE), 1);
    EXPECT_EQ(decoder.GetBaseTime(), script.GetBaseTime());
    // The trigger record moves from the idle record before the trigger item
    // to the item itself.
    EXPECT_EQ(port1.GetTriggerRecord(), script.GetTriggerRecord());
    ExpectPort(1);
    ExpectPort(2);

    size_t packets = 0;
    for (int port = 1; port <= 2; ++port)
        for (const SBuiltItem& item : script.Items(port))
            packets += item.isPacket;
    EXPECT_EQ(decoder.GetPacketCount(0), packets);
    EXPECT_EQ(decoder.GetItemCount(0), script.Items(1).size() + script.Items(2).size());
    EXPECT_GT(packets, 180u);  // a session of a few hundred packets
}

TEST_F(DecodedSession, AFreshCaptureReadsTheSameWithoutBoardHardware)
{
    // No hardware handed in: no VBus measurement; the project settings'
    // defaults (no sampling).
    CAnalPrjSettings settings;
    decoder.Attach(settings.GetCaptureSettings(), SCaptureBoard{}, &errors, &port1, &port2);
    EXPECT_EQ(decoder.GetVBusVoltage(), -1.0f);
    EXPECT_EQ(decoder.GetVBusCurrent(), -1.0f);
    EXPECT_FALSE(decoder.IsSamplingMode());
    ASSERT_EQ(decoder.BuildIndexes(1, TRUE), 1);
    ExpectPort(1);
    ExpectPort(2);
}

TEST_F(DecodedSession, OnlyTheTriggerItemCarriesTheVBusValues)
{
    SCaptureParameters params;
    params.m_fVBusVoltage = 5.02f;
    params.m_fVBusCurrent = 0.25f;
    params.m_nVBusFlag = 1;
    decoder.AttachStored(&params, &errors, &port1, &port2);
    ASSERT_EQ(decoder.BuildIndexes(1, TRUE), 1);
    CUSBPacket packet;
    int marked = 0;
    for (DWORD i = 0; i < decoder.GetItemCount(1); ++i) {
        ASSERT_EQ(decoder.ReadItem(i, &packet, 1), 1);
        if (packet.IsTrigger()) {
            ++marked;
            // The trigger record's stamp is the base time; the full-speed
            // SETUP began the board's latency (77 ticks) before it.
            EXPECT_EQ(packet.GetTimePs(), -TicksToPs(77));
            EXPECT_TRUE(packet.HasVBusVoltage());
            EXPECT_TRUE(packet.HasVBusCurrent());
            EXPECT_TRUE(packet.HasVBusFlag());
            EXPECT_FLOAT_EQ(packet.GetVBusVoltage(), 5.02f);
            EXPECT_FLOAT_EQ(packet.GetVBusCurrent(), 0.25f);
            EXPECT_EQ(packet.GetPid(), CUSBPacket::PidSetup);
        } else {
            EXPECT_FALSE(packet.HasVBusVoltage() || packet.HasVBusCurrent() || packet.HasVBusFlag()) << i;
        }
    }
    EXPECT_EQ(marked, 1);
    // A packet reused from the trigger item loses the marks on port 2.
    ASSERT_EQ(decoder.ReadItem(0, &packet, 2), 1);
    EXPECT_FALSE(packet.IsTrigger());
}

TEST_F(DecodedSession, PacketAndEventListsFollowTheIndex)
{
    decoder.AttachStored(nullptr, &errors, &port1, &port2);
    // Requests 2, 4 and 6 build nothing.
    for (int request : {2, 4, 6}) {
        ASSERT_EQ(decoder.BuildIndexes(request, TRUE), 1);
        EXPECT_EQ(decoder.GetItemEntry(0, 1), nullptr) << request;
    }
    ASSERT_EQ(decoder.BuildIndexes(3, TRUE), 1);
    EXPECT_EQ(decoder.GetPacketList(1).size(), decoder.GetPacketCount(1));
    EXPECT_TRUE(decoder.GetEventList(1).empty());
    ASSERT_EQ(decoder.BuildIndexes(7, FALSE), 1);
    for (int port = 1; port <= 2; ++port) {
        const std::vector<SBuiltItem>& items = script.Items(port);
        std::vector<DWORD> packets;
        std::vector<DWORD> events;
        for (DWORD i = 0; i < items.size(); ++i)
            (items[i].isPacket ? packets : events).push_back(i);
        EXPECT_EQ(decoder.GetPacketList(port), packets);
        EXPECT_EQ(decoder.GetEventList(port), events);
        EXPECT_EQ(decoder.GetEventCount(port), events.size());
    }
}

// --- timing ------------------------------------------------------------------------------

TEST(RawRecordDecoderLatency, TableInTicks)
{
    CRawRecordDecoder d;
    struct Case
    {
        int kind, speed, code, other;
        LONGLONG ticks;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 5},       {0, 1, 0, 0, 77},      {0, 2, 0, 0, 620},     {0, 3, 0, 0, 0},
        {1, 1, 0, 0, 7},       {9, 2, 0, 0, 56},      {5, 0, 0, 0, 1},       {13, 0, 0, 0, 1},
        {2, 0, 4, 0, 3},       {2, 0, 5, 0, 4},       {2, 0, 13, 0, 4},      {2, 0, 1, 0, 0},
        {2, 1, 0, 1, 122},     {2, 2, 11, 2, 122},    {2, 1, 1, 1, 4},       {2, 2, 9, 2, 4},
        {2, 1, 5, 0, 4},       {2, 1, 2, 1, 65},      {2, 1, 2, 0, 0},       {2, 1, 4, 1, 7},
        {2, 2, 6, 2, 7},       {2, 1, 12, 1, 12},     {2, 1, 3, 1, 0},       {4, 0, 0, 0, 77},
        {4, 1, 0, 0, 77},      {4, 2, 0, 0, 619},     {6, 0, 0, 0, 198888},  {6, 1, 0, 0, 1152},
        {6, 2, 0, 0, 1152},    {11, 1, 0, 0, 400},    {12, 1, 0, 0, 16},     {12, 2, 0, 0, 86},
        {15, 1, 0, 0, -31},    {20, 0, 0, 0, 16320},  {20, 1, 0, 0, 408},    {20, 2, 0, 0, 51},
        {21, 0, 0, 0, 32640},  {21, 1, 0, 0, 816},    {21, 2, 0, 0, 102},    {26, 1, 0, 0, 480},
        {27, 0, 0, 0, 480},    {28, 2, 0, 0, 480},    {3, 1, 0, 0, 0},       {17, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.GetLatency(c.kind, c.speed, c.code, c.other), c.ticks)
            << "kind " << c.kind << " speed " << c.speed << " code " << c.code;
}

TEST(RawRecordDecoderLatency, SamplingModeCountsBitsOfTheSamplingClock)
{
    CSamplingRam port1;
    Fill(port1, {Data(0x69, 100)});
    CAnalPrjSettings settings;
    settings.m_bExternalClock = 1;
    settings.m_nClockChoice = 0;  // 2 MHz on a board that is not fixed-speed
    settings.SetAnalyzerSpeed(1);
    CRawRecordDecoder d;
    d.Attach(settings.GetCaptureSettings(), SCaptureBoard{}, nullptr, &port1, nullptr);
    ASSERT_TRUE(d.IsSamplingMode());
    ASSERT_EQ(d.GetSamplingClock(), 2000000u);
    // A bit at 2 MHz is 30 ticks, at five times that 6 ticks.
    EXPECT_EQ(d.GetLatency(0, 1, 0, 0), 465);        // 15.5 bits
    EXPECT_EQ(d.GetLatency(1, 1, 0, 0), 42);         // 7 bits at 10 MHz
    EXPECT_EQ(d.GetLatency(9, 2, 0, 0), 42);
    EXPECT_EQ(d.GetLatency(4, 2, 0, 0), 465);
    EXPECT_EQ(d.GetLatency(5, 0, 0, 0), 225);        // 7.5 bits
    EXPECT_EQ(d.GetLatency(2, 0, 4, 0), 90);         // 3 bits
    EXPECT_EQ(d.GetLatency(2, 0, 13, 0), 90);
    EXPECT_EQ(d.GetLatency(6, 1, 0, 0), 114 + 1000);  // 19 bits at 10 MHz, plus 1000
    EXPECT_EQ(d.GetLatency(12, 1, 0, 0), 60 + 6);
    EXPECT_EQ(d.GetLatency(11, 1, 0, 0), 400);       // not a sampled entry
    settings.SetAnalyzerSpeed(0);
    d.Attach(settings.GetCaptureSettings(), SCaptureBoard{}, nullptr, &port1, nullptr);
    EXPECT_EQ(d.GetLatency(0, 0, 0, 0), 1185);       // 39.5 bits at high speed

    // The packets say so.
    ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
    CUSBPacket p;
    ASSERT_EQ(d.ReadItem(0, &p, 1), 1);
    EXPECT_TRUE(p.IsSamplingMode());
    EXPECT_EQ(p.GetSamplingClock(), 2000000u);
}

TEST(RawRecordDecoderAttach, SamplingClockFromTheProjectsChoice)
{
    CSamplingRam port1;
    Fill(port1, {Data(0x69, 100)});
    struct Case
    {
        BOOL fixedSpeedBoard;
        BYTE choice;
        BYTE list;
        DWORD hz;
    };
    const Case cases[] = {
        {FALSE, 0, 1, 2000000}, {FALSE, 1, 1, 4000000}, {FALSE, 2, 0, 6000000}, {FALSE, 3, 4, 7500000},
        {FALSE, 0, 2, 125000},  {FALSE, 3, 2, 1000000}, {FALSE, 2, 2, 500000},  {TRUE, 0, 1, 125000},
        {TRUE, 3, 1, 1000000},  {TRUE, 2, 2, 500000},   {FALSE, 4, 1, 0},       {FALSE, 5, 1, 0},
        {TRUE, 4, 1, 0},
    };
    for (const Case& c : cases) {
        CAnalPrjSettings settings;
        settings.m_nClockChoice = c.choice;
        settings.m_nBusSpeedCode = c.list;
        CRawRecordDecoder d;
        d.Attach(settings.GetCaptureSettings(), SCaptureBoard{nullptr, c.fixedSpeedBoard}, nullptr, &port1, nullptr);
        EXPECT_EQ(d.GetSamplingClock(), c.hz)
            << "fixed speed " << c.fixedSpeedBoard << " choice " << int(c.choice) << " list " << int(c.list);
    }
}

TEST(RawRecordDecoderAttach, TheMeasurementsOfTheBoardHandedIn)
{
    CAnalyzerHardware hw;
    hw.SetSimulationMode(TRUE);
    CDataTriggerRecord& trigger = hw.GetCurrentChip().GetTriggerRecord();
    trigger.m_nKind = 31;
    trigger.m_bMultipleTransaction = 1;
    CSamplingRam port1;
    Fill(port1, {Data(0x69, 100)});
    CAnalPrjSettings settings;
    settings.m_nClockChoice = 4;  // external: the board's time counter, 0 in simulation
    CRawRecordDecoder d;
    d.Attach(settings.GetCaptureSettings(), SCaptureBoard{&hw, FALSE}, nullptr, &port1, nullptr);
    EXPECT_EQ(d.GetSamplingClock(), 0u);
    // The board reports no VBus option: nothing measured.
    EXPECT_EQ(d.GetVBusVoltage(), -1.0f);
    EXPECT_EQ(d.GetVBusCurrent(), -1.0f);
    EXPECT_EQ(d.GetVBusFlag(), 1);
    trigger.m_nDataMode = 1;
    d.Attach(settings.GetCaptureSettings(), SCaptureBoard{&hw, FALSE}, nullptr, &port1, nullptr);
    EXPECT_EQ(d.GetVBusFlag(), 0);
}

TEST(RawRecordDecoderTiming, EndOfPacketLengths)
{
    // Packets starting at tick 1000 on the bus, ending in the ways a memory
    // can end them.
    struct Case
    {
        const char* what;
        std::vector<ULONGLONG> records;
        int speed;
        LONGLONG eop;  // ticks
        LONGLONG end;  // tick
    };
    const Case cases[] = {
        // The EOP runs from the end mark less its latency to the record
        // after it less 4 ticks.
        {"full speed, idle after",
         {Data(0x69, 1077), Data(0x82, 1117), Data(0x18, 1157), Mark(1, 1, 1167), Mark(2, 1, 1179)},
         1, (1179 - 4) - (1167 - 7), 1179 - 4},
        // One low-speed bit time, in ticks.
        {"full speed, end mark last", {Data(0x69, 1077), Data(0x82, 1117), Data(0x18, 1157), Mark(1, 1, 1167)}, 1,
         40, 1160 + 40},
        // Eight low-speed bit times.
        {"low speed, end mark last", {Data(0xD2, 1620), Mark(9, 2, 1700)}, 2, 320, 1644 + 320},
        {"high speed, lone end mark last", {Data(0xD2, 1005), Mark(13, 0, 1007)}, 0, 0, 1006},
        // From the first trailer record less 1 to the record after the run
        // plus 1 less its latency.
        {"high speed, trailer closed",
         {Data(0xD2, 1005), Mark(5, 0, 1006), Mark(5, 0, 1007), Mark(13, 0, 1008), Mark(2, 0, 1012)}, 0,
         (1008 + 1 - 1) - (1006 - 1), 1012 - 4},
        {"high speed, open trailer, next packet",
         {Data(0xD2, 1005), Mark(5, 0, 1006), Mark(5, 0, 1007), Data(0xA5, 1105), Data(0, 1106), Data(0, 1107),
          Mark(13, 0, 1109)},
         0, (1105 + 1 - 5) - (1006 - 1), 1105 - 5},
        {"high speed, open trailer last", {Data(0xD2, 1005), Mark(5, 0, 1006), Mark(5, 0, 1007)}, 0,
         (1007 + 1) - (1006 - 1), 1007 - 1},
        {"data run at the end", {Data(0xD2, 1000), Data(0x00, 1006)}, 3, 0, 1006},
    };
    for (const Case& c : cases) {
        CSamplingRam port1;
        Fill(port1, c.records);
        CRawRecordDecoder d;
        d.AttachStored(nullptr, nullptr, &port1, nullptr);
        ASSERT_EQ(d.GetBaseTime(), 0);
        ASSERT_EQ(d.BuildIndexes(1, TRUE), 1) << c.what;
        CUSBPacket p;
        ASSERT_EQ(d.ReadItem(0, &p, 1), 1) << c.what;
        EXPECT_EQ(p.GetSpeed(), c.speed) << c.what;
        EXPECT_EQ(p.GetEOPLengthPs(), TicksToPs(c.eop)) << c.what;
        EXPECT_EQ(p.GetTimePs(), TicksToPs(1000)) << c.what;
        EXPECT_EQ(p.GetRawDurationPs(), TicksToPs(c.end - 1000)) << c.what;
    }
}

// The board stamps every record a latency after its bus event, the trigger
// record too: read back, every item stands where the bus had it, counted from
// the trigger record's stamp, whether the trigger item opens the capture or
// follows other items, and the item before it ends where it begins.
TEST(RawRecordDecoderTiming, EveryItemStandsWhereTheBusHadIt)
{
    struct Case
    {
        const char* name;
        std::function<void(CCaptureBuilder&)> script;
        size_t trigger;
    };
    const Case cases[] = {
        {"a low-speed capture opening with the trigger on a keep-alive",
         [](CCaptureBuilder& b) {
             b.MarkTrigger();
             b.Event(kKindKeepAlive, 0, kLow, 80);
             b.Wait(600);
             b.Event(kKindKeepAlive, 0, kLow, 80);
             b.Wait(600);
             b.Transaction(kIn, 3, 1, kData1, {1, 2}, kAck, kLow);
         },
         0},
        {"a full-speed capture opening with the trigger on a SETUP",
         [](CCaptureBuilder& b) {
             b.MarkTrigger();
             b.Transaction(kSetup, 0, 0, kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kAck, kFull);
             b.Wait(3000);
             b.Transaction(kIn, 0, 0, kData1, {0x12, 1}, kAck, kFull);
         },
         0},
        {"a full-speed trigger right after other traffic",
         [](CCaptureBuilder& b) {
             b.Sof(100, kFull);
             b.Wait(2000);
             b.Token(kOut, 2, 1, kFull);
             b.Data(kData0, {1, 2, 3}, kFull);
             // No idle record: the handshake ends where the trigger item
             // begins.
             SPacketOptions direct;
             direct.idleAfter = false;
             b.Handshake(kAck, kFull, direct);
             b.MarkTrigger();
             b.Transaction(kIn, 2, 1, kData1, {4, 5}, kAck, kFull);
             b.Wait(2000);
             b.Sof(101, kFull);
         },
         4},
        {"a high-speed trigger after other traffic",
         [](CCaptureBuilder& b) {
             b.Sof(7, kHigh);
             b.Transaction(kOut, 5, 2, kData0, {9, 8}, kAck, kHigh);
             b.MarkTrigger();
             b.Transaction(kIn, 5, 2, kNak, kHigh);
             b.Sof(8, kHigh);
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedCapture capture(c.script);
        ASSERT_TRUE(capture.IsInstalled());
        CRawRecordDecoder d;
        d.AttachStored(nullptr, &capture.errors, &capture.port1, nullptr);
        ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
        const std::vector<SBuiltItem>& items = capture.script.Items(1);
        ASSERT_EQ(d.GetItemCount(1), items.size());
        std::vector<CUSBPacket> read(items.size());
        for (DWORD i = 0; i < items.size(); ++i) {
            ASSERT_EQ(d.ReadItem(i, &read[i], 1), 1);
            ExpectItem(items[i], read[i], capture.script.GetBaseTime(), "item " + std::to_string(i));
            EXPECT_GE(read[i].GetRawDurationPs(), 0) << "item " << i;
            const LONGLONG base = capture.script.GetBaseTime();
            EXPECT_EQ(read[i].GetTimePs() - read[0].GetTimePs(),
                      TicksToPs(items[i].busStart - base) - TicksToPs(items[0].busStart - base))
                << "item " << i << " from the first";
        }
        ASSERT_TRUE(read[c.trigger].IsTrigger());
        if (c.trigger > 0 && items[c.trigger - 1].end == items[c.trigger].busStart) {
            const CUSBPacket& before = read[c.trigger - 1];
            EXPECT_EQ(before.GetTimePs() + before.GetRawDurationPs(), read[c.trigger].GetTimePs())
                << "the item before ends where it begins";
        }
    }
}

// A capture as the bus had it: three full-speed SOFs exactly 1 ms apart,
// the first of them the trigger, and a low-speed capture that opens with a
// keep-alive of 1.333 us. The board stamps a full-speed PID 77 ticks after
// it began on the bus, a low-speed keep-alive 86 ticks after, and the
// trigger record's stamp is the zero of the trace's times (the base time
// every page shares and trace files keep), so the trigger item starts its
// latency before it: the first SOF at -1.283 us, the keep-alive at
// -1.433 us.
TEST(RawRecordDecoderTiming, TheFirstIntervalOfACaptureIsTheBusInterval)
{
    constexpr LONGLONG kFirst = 600000;  // bus times, in ticks of 60 MHz
    constexpr LONGLONG kMillisecond = 60000;
    CScriptedCapture sofs([](CCaptureBuilder& b) {
        b.SetGap(0, 0, 0);
        b.AdvanceTo(kFirst);
        b.MarkTrigger();
        b.Sof(100, kFull);
        b.AdvanceTo(kFirst + kMillisecond);
        b.Sof(101, kFull);
        b.AdvanceTo(kFirst + 2 * kMillisecond);
        b.Sof(102, kFull);
    });
    ASSERT_TRUE(sofs.IsInstalled());
    const std::vector<SBuiltItem>& items = sofs.script.Items(1);
    ASSERT_EQ(items.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        ASSERT_EQ(items[i].busStart, kFirst + static_cast<LONGLONG>(i) * kMillisecond) << "the script's bus";

    CRawRecordDecoder d;
    d.AttachStored(nullptr, &sofs.errors, &sofs.port1, nullptr);
    ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
    ASSERT_EQ(d.GetItemCount(1), 3u);
    EXPECT_EQ(d.GetBaseTime(), kFirst + 77) << "the base time: the trigger record's own stamp";
    std::vector<CUSBPacket> read(3);
    for (DWORD i = 0; i < 3; ++i)
        ASSERT_EQ(d.ReadItem(i, &read[i], 1), 1);
    ASSERT_TRUE(read[0].IsTrigger());
    const char* shown[] = {"-000.000 001 28", "000.000 998 72", "000.001 998 72"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_STREQ(read[i].FormatTime(TRUE).c_str(), shown[i]) << "SOF " << i;
    // Each time is turned into picoseconds on its own: 1 ps either way.
    EXPECT_NEAR(read[1].GetTimePs() - read[0].GetTimePs(), 1000000000, 1) << "the first interval: 1 ms";
    EXPECT_NEAR(read[2].GetTimePs() - read[1].GetTimePs(), 1000000000, 1) << "the second interval: 1 ms";
    // The trigger SOF is as long on the bus as the others.
    EXPECT_GT(read[0].GetRawDurationPs(), 0);
    EXPECT_EQ(read[0].GetRawDurationPs(), read[1].GetRawDurationPs());
    EXPECT_EQ(read[0].GetEOPLengthPs(), read[1].GetEOPLengthPs());

    CScriptedCapture keepAlive([](CCaptureBuilder& b) {
        b.MarkTrigger();
        b.Event(kKindKeepAlive, 0, kLow, 80);  // 1.333 us on the bus
        b.Wait(600);
        b.Event(kKindKeepAlive, 0, kLow, 80);
    });
    ASSERT_TRUE(keepAlive.IsInstalled());
    CRawRecordDecoder low;
    low.AttachStored(nullptr, &keepAlive.errors, &keepAlive.port1, nullptr);
    ASSERT_EQ(low.BuildIndexes(1, TRUE), 1);
    CUSBPacket first;
    CUSBPacket second;
    ASSERT_EQ(low.ReadItem(0, &first, 1), 1);
    ASSERT_EQ(low.ReadItem(1, &second, 1), 1);
    ASSERT_TRUE(first.IsTrigger());
    EXPECT_STREQ(first.FormatTime(TRUE).c_str(), "-000.000 001 43") << "the trigger keep-alive's start";
    EXPECT_EQ(first.GetTimePs(), -TicksToPs(86));
    EXPECT_STREQ(first.FormatDuration(TRUE).c_str(), "000.000 001 33") << "the keep-alive's own length";
    EXPECT_EQ(second.GetTimePs() - first.GetTimePs(), TicksToPs(80 + 600)) << "keep-alive to keep-alive";
}

TEST(RawRecordDecoderTiming, TheIdleTimeBetweenDecodedPacketsIsTheBusIdle)
{
    // A packet's decoded duration runs to the end of its end-of-packet: the
    // idle time after it is what the bus was idle, at every speed.
    for (int speed : {kHigh, kFull, kLow}) {
        CScriptedCapture capture([speed](CCaptureBuilder& b) {
            b.Transaction(kIn, 2, 1, kData0, {1, 2, 3, 4}, kAck, speed);
            b.Transaction(kOut, 2, 2, kData1, {5}, kNak, speed);
        });
        ASSERT_TRUE(capture.IsInstalled());
        CRawRecordDecoder d;
        d.AttachStored(nullptr, &capture.errors, &capture.port1, nullptr);
        ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
        const std::vector<SBuiltItem>& items = capture.script.Items(1);
        std::vector<CUSBPacket> read(items.size());
        for (DWORD i = 0; i < items.size(); ++i)
            ASSERT_EQ(d.ReadItem(i, &read[i], 1), 1);
        for (size_t i = 0; i + 1 < items.size(); ++i) {
            read[i].SetNextPacket(&read[i + 1]);
            EXPECT_GT(read[i].GetEOPLengthPs(), 0);
            // Within the picoseconds the truncated tick conversions lose.
            EXPECT_NEAR(static_cast<double>(TicksToPs(items[i + 1].busStart - items[i].end)),
                        read[i].GetIdleTime() * 1e12, 3.0)
                << "speed " << speed << ", packet " << i;
            EXPECT_DOUBLE_EQ(read[i].GetBusTime(), read[i].GetRawDuration());
        }
    }
}

TEST(RawRecordDecoderTiming, TimeStampsAreSignedFortyBits)
{
    CSamplingRam port1;
    // A session-valid event (no latency) from tick -5 to tick 3, the base
    // time at -2.
    Fill(port1, {Mark(3, 1, -5), Mark(2, 1, 3), Mark(4, 1, 200)});
    port1.SetTriggerTime(-2);
    CRawRecordDecoder d;
    d.AttachStored(nullptr, nullptr, &port1, nullptr);
    EXPECT_EQ(d.GetBaseTime(), -2);
    ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
    CUSBPacket p;
    ASSERT_EQ(d.ReadItem(0, &p, 1), 1);
    EXPECT_EQ(p.GetEventCode(), 3);
    EXPECT_EQ(p.GetTimePs(), TicksToPs(-5 + 2));
    EXPECT_EQ(p.GetRawDurationPs(), TicksToPs(3 - -5));
}

// --- the base time ---------------------------------------------------------------------------

TEST(RawRecordDecoderBaseTime, FoundFromTheTriggerRecord)
{
    // 0 SOF data x3, 3 end, 4 idle, 5 kind 8 sub 8, 6 reset event, 7 idle,
    // 8 IN data x3, 11 end, 12 idle.
    const std::vector<ULONGLONG> records = {
        Data(0xA5, 100), Data(0x01, 140), Data(0xE8, 180), Mark(1, 1, 190), Mark(2, 1, 200),
        Mark(8, 1, 210, 8), Mark(6, 1, 2000), Mark(2, 1, 3000), Data(0x69, 4000), Data(0x82, 4040),
        Data(0x18, 4080), Mark(1, 1, 4090), Mark(2, 1, 4100)};
    struct Case
    {
        int trigger;
        int found;  // -2: no base time (stays 0)
    };
    const Case cases[] = {
        {0, 0},   {2, 0},    // inside a data run: back to its first record
        {3, 6},   {4, 6},    // past the end mark, the idle and kind 8/8 to the event
        {7, 8},   {9, 8},    // past the idle to the packet
        {11, 8},  {12, 8},   // past the end: backwards from the last record
        {40, 8},
    };
    for (const Case& c : cases) {
        CSamplingRam port1;
        Fill(port1, records);
        port1.SetTriggerRecord(c.trigger);
        CRawRecordDecoder d;
        d.AttachStored(nullptr, nullptr, &port1, nullptr);
        EXPECT_EQ(port1.GetTriggerRecord(), c.found) << c.trigger;
        EXPECT_EQ(d.GetBaseTime(), static_cast<LONGLONG>(records[c.found] >> 16 & 0xFFFFFFFFFFull)) << c.trigger;
    }

    // Only idle records and end marks: no base time.
    CSamplingRam idle;
    Fill(idle, {Mark(2, 1, 10), Mark(1, 1, 20), Mark(8, 1, 30, 8)});
    idle.SetTriggerRecord(1);
    CRawRecordDecoder d;
    d.AttachStored(nullptr, nullptr, &idle, nullptr);
    EXPECT_EQ(d.GetBaseTime(), 0);
    EXPECT_EQ(idle.GetTriggerRecord(), 1);
}

TEST(RawRecordDecoderBaseTime, WithoutTriggerRecordTheStoredTime)
{
    CSamplingRam port1;
    Fill(port1, {Data(0x69, 5000)});
    port1.SetTriggerTime(4321);
    CRawRecordDecoder d;
    d.AttachStored(nullptr, nullptr, &port1, nullptr);
    EXPECT_EQ(d.GetBaseTime(), 4321);

    CSamplingRam empty;
    ASSERT_TRUE(empty.Allocate());
    empty.SetUsedBytes(0);
    empty.SetTriggerTime(4321);
    d.AttachStored(nullptr, nullptr, &empty, nullptr);
    EXPECT_EQ(d.GetBaseTime(), -1);
    EXPECT_EQ(empty.GetTriggerTime(), -1);
}

// --- records and errors ------------------------------------------------------------------------

TEST(RawRecordDecoderRecords, EventCodesAndSkippedRecords)
{
    struct Case
    {
        int kind, sub, code;
    };
    const Case cases[] = {
        {3, 1, 17},  {3, 2, 18},  {3, 4, 19},  {3, 8, 3},   {3, 0, 3},   {7, 1, 26},  {7, 2, 27},
        {7, 4, 28},  {7, 8, 7},   {8, 1, 22},  {8, 2, 23},  {8, 4, 24},  {8, 3, 8},   {14, 1, 20},
        {14, 2, 21}, {14, 4, 20}, {14, 8, 14}, {14, 5, 14}, {4, 1, 4},   {6, 2, 6},   {15, 8, 15},
        {1, 0, 1},   {9, 0, 9},   {5, 0, 5},   {13, 0, 13}, {11, 4, 11},
    };
    std::vector<ULONGLONG> records;
    for (const Case& c : cases) {
        EXPECT_EQ(CRawRecordDecoder::GetEventCode(c.kind, c.sub), c.code) << c.kind << "/" << c.sub;
        records.push_back(Mark(c.kind, 1, 1000 * static_cast<LONGLONG>(records.size() + 1), c.sub));
        // Records that never become items, between the events.
        records.push_back(Mark(2, 1, 1000 * static_cast<LONGLONG>(records.size()) + 10));
        records.push_back(Mark(8, 0, 1000 * static_cast<LONGLONG>(records.size()) + 20, 8));
    }
    CSamplingRam port1;
    CSamplingRam port2;
    Fill(port1, records);
    Fill(port2, records);
    CRawRecordDecoder d;
    d.AttachStored(nullptr, nullptr, &port1, &port2);
    ASSERT_EQ(d.BuildIndexes(5, TRUE), 1);
    for (int port = 1; port <= 2; ++port) {
        ASSERT_EQ(d.GetItemCount(port), std::size(cases));
        EXPECT_EQ(d.GetEventCount(port), std::size(cases));
        CUSBPacket p;
        for (DWORD i = 0; i < std::size(cases); ++i) {
            ASSERT_EQ(d.ReadItem(i, &p, port), 1);
            EXPECT_FALSE(p.IsPacket());
            EXPECT_EQ(p.GetEventCode(), cases[i].code);
            EXPECT_EQ(p.GetSpeed(), 1);
            EXPECT_EQ(p.GetPort(), port);
        }
    }
}

TEST(RawRecordDecoderRecords, ProtocolErrorsOfAPacketsRecords)
{
    // IN token (records 0-2), end mark 3, idle 4 and 5, then a NAK (6),
    // end 7, idle 8, an ACK (9), end 10 and directly a SOF (11-13), end 14.
    // Each record has its own error bit.
    const std::vector<ULONGLONG> records = {Data(0x69, 77),  Data(0x82, 117), Data(0x18, 157), Mark(1, 1, 167),
                                            Mark(2, 1, 179), Mark(2, 1, 190), Data(0x5A, 400), Mark(1, 1, 450),
                                            Mark(2, 1, 462), Data(0xD2, 600), Mark(1, 1, 650), Data(0xA5, 800),
                                            Data(0x01, 840), Data(0xE8, 880), Mark(1, 1, 890)};
    std::vector<DWORD> words;
    for (DWORD i = 0; i < records.size(); ++i)
        words.push_back(1u << i);
    CSamplingRam port1;
    Fill(port1, records);
    CProtocolErrorRam errors;
    FillErrors(errors, words);
    CRawRecordDecoder d;
    d.AttachStored(nullptr, &errors, &port1, nullptr);
    ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
    CUSBPacket p;
    ASSERT_EQ(d.ReadItem(0, &p, 1), 1);
    // Its records, the next two, and the idle record after those.
    EXPECT_EQ(p.GetErrors(), 0x3Fu);
    ASSERT_EQ(d.ReadItem(1, &p, 1), 1);
    EXPECT_EQ(p.GetErrors(), 0x1C0u);
    // The next two records of a full-speed packet reach into the SOF.
    ASSERT_EQ(d.ReadItem(2, &p, 1), 1);
    EXPECT_EQ(p.GetErrors(), 0xE00u);
    ASSERT_EQ(d.ReadItem(3, &p, 1), 1);
    EXPECT_EQ(p.GetErrors(), 0x7800u);

    // Word 0 of the error memory belongs to record 4: the packet's own
    // words lie before it.
    port1.SetBaseRecord(4);
    d.AttachStored(nullptr, &errors, &port1, nullptr);
    ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
    EXPECT_EQ(d.GetErrorWordIndex(3), -1);
    EXPECT_EQ(d.GetErrorWordIndex(4), 0);
    EXPECT_EQ(d.GetErrorWordIndex(14), 10);
    EXPECT_EQ(d.GetErrorWordIndex(15), -1);  // past the port-1 records
    ASSERT_EQ(d.ReadItem(0, &p, 1), 1);
    EXPECT_EQ(p.GetErrors(), 0x3u);  // words 0 and 1: records 4 and 5
    errors.SetUsedBytes(4 * 2);      // only two words
    EXPECT_EQ(d.GetErrorWordIndex(6), -1);

    // Without an error memory, none.
    d.AttachStored(nullptr, nullptr, &port1, nullptr);
    EXPECT_EQ(d.GetErrorWordIndex(0), -1);
}

TEST(RawRecordDecoderRecords, Port2PacketsTakeNoErrorWords)
{
    const std::vector<ULONGLONG> records = {Data(0x5A, 400), Mark(1, 1, 450), Mark(2, 1, 462)};
    CSamplingRam port1;
    CSamplingRam port2;
    Fill(port1, records);
    Fill(port2, records);
    CProtocolErrorRam errors;
    FillErrors(errors, {0x10, 0x20, 0x40});
    CRawRecordDecoder d;
    d.AttachStored(nullptr, &errors, &port1, &port2);
    ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
    CUSBPacket p;
    ASSERT_EQ(d.ReadItem(0, &p, 1), 1);
    EXPECT_EQ(p.GetErrors(), 0x70u);
    ASSERT_EQ(d.ReadItem(0, &p, 2), 1);
    EXPECT_EQ(p.GetErrors(), 0u);
}

TEST(RawRecordDecoderRecords, CountsOfPacketRecordsForTheRunEngine)
{
    // 0 idle, 1-3 data, 4 end, 5 reset, 6-7 data, 8 trailer, 9 end.
    CSamplingRam ram;
    Fill(ram, {Mark(2, 1, 1), Data(1, 2), Data(2, 3), Data(3, 4), Mark(1, 1, 5), Mark(6, 1, 6), Data(4, 7),
               Data(5, 8), Mark(5, 0, 9), Mark(13, 0, 10)});
    CRawRecordDecoder d;
    EXPECT_EQ(d.CountRecordsBack(nullptr, 3), -1);
    EXPECT_EQ(d.CountRecordsForward(nullptr, 3), -1);
    EXPECT_EQ(d.CountRecordsBack(&ram, 4), 4);
    EXPECT_EQ(d.CountRecordsBack(&ram, 5), 0);
    EXPECT_EQ(d.CountRecordsBack(&ram, 9), 4);
    EXPECT_EQ(d.CountRecordsForward(&ram, 0), 5);
    EXPECT_EQ(d.CountRecordsForward(&ram, 5), 5);
    EXPECT_EQ(d.CountRecordsForward(&ram, 9), 1);
    CSamplingRam fromStart;
    Fill(fromStart, {Data(1, 2), Data(2, 3), Mark(1, 1, 5), Mark(2, 1, 6)});
    EXPECT_EQ(d.CountRecordsBack(&fromStart, 2), 4);  // reaches the first record: one more
}

// --- damaged and empty memories ---------------------------------------------------------------

TEST(RawRecordDecoderDamage, TrailerRunsPastTheLimitEndTheItem)
{
    for (int port = 1; port <= 2; ++port) {
        const int limit = port == 1 ? 127 : 255;
        std::vector<ULONGLONG> records = {Data(0xD2, 5)};
        for (int i = 0; i < limit + 3; ++i)
            records.push_back(Mark(5, 0, 6 + i));
        records.push_back(Mark(13, 0, 6 + limit + 3));
        CSamplingRam ram;
        Fill(ram, records);
        CRawRecordDecoder d;
        d.AttachStored(nullptr, nullptr, port == 1 ? &ram : nullptr, port == 2 ? &ram : nullptr);
        ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
        // The packet takes limit trailer records; the other three and the
        // end mark are events of their own.
        ASSERT_EQ(d.GetItemCount(port), 5u) << port;
        EXPECT_EQ(d.GetPacketCount(port), 1u);
        CUSBPacket p;
        ASSERT_EQ(d.ReadItem(0, &p, port), 1);
        EXPECT_EQ(p.GetSpeed(), 0);
        int count = 0;
        p.GetRawBytes(count);
        EXPECT_EQ(count, 2 * 127);  // at most 127 trailer bytes are kept
        for (DWORD i = 1; i < 5; ++i) {
            ASSERT_EQ(d.ReadItem(i, &p, port), 1);
            EXPECT_FALSE(p.IsPacket());
            EXPECT_EQ(p.GetEventCode(), i < 4 ? 5 : 13);
        }
    }
}

TEST(RawRecordDecoderDamage, DataRunAtTheEndAndEventsWhereAPacketWasExpected)
{
    CSamplingRam port1;
    // An end mark with no data before it, a high-speed trailer alone, then
    // a data run cut by the end of the memory.
    Fill(port1, {Mark(1, 1, 10), Mark(2, 1, 20), Mark(5, 0, 30), Mark(13, 0, 31), Data(0xC3, 40), Data(0x01, 41)});
    CRawRecordDecoder d;
    d.AttachStored(nullptr, nullptr, &port1, nullptr);
    ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
    ASSERT_EQ(d.GetItemCount(1), 4u);
    CUSBPacket p;
    const int codes[] = {1, 5, 13};
    for (DWORD i = 0; i < 3; ++i) {
        ASSERT_EQ(d.ReadItem(i, &p, 1), 1);
        EXPECT_FALSE(p.IsPacket());
        EXPECT_EQ(p.GetEventCode(), codes[i]);
    }
    ASSERT_EQ(d.ReadItem(3, &p, 1), 1);
    EXPECT_TRUE(p.IsPacket());
    EXPECT_EQ(p.GetSpeed(), 3);
    EXPECT_EQ(p.GetPid(), 3);
    EXPECT_TRUE(p.HasError(18));  // DATA0 with one byte after its PID
}

TEST(RawRecordDecoderDamage, EmptyMissingAndZeroedMemories)
{
    CRawRecordDecoder d;
    CUSBPacket p;
    // No memory at all.
    d.AttachStored(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(d.BuildIndexes(1, TRUE), 0);
    EXPECT_EQ(d.GetItemCount(0), 0u);
    EXPECT_EQ(d.ReadItem(0, &p, 1), 0);
    // An image without a buffer and an allocated one without records.
    CSamplingRam unallocated;
    CSamplingRam empty;
    ASSERT_TRUE(empty.Allocate());
    empty.SetUsedBytes(0);
    d.AttachStored(nullptr, nullptr, &unallocated, &empty);
    EXPECT_EQ(d.BuildIndexes(7, TRUE), 0);
    EXPECT_EQ(d.ReadItem(0, &p, 2), 0);
    EXPECT_EQ(d.CountRecordsBack(&empty, 0), 0);
    EXPECT_EQ(d.CountRecordsForward(&empty, 0), 1);

    // A memory of zeros: one data run over the whole memory, longer than a
    // 16-bit length can hold; it reads as one packet of unknown speed.
    CSamplingRam zeros;
    ASSERT_TRUE(zeros.Allocate());
    ASSERT_TRUE(zeros.Clear());
    zeros.SetUsedBytes(zeros.GetMemorySize());
    d.AttachStored(nullptr, nullptr, &zeros, nullptr);
    ASSERT_EQ(d.BuildIndexes(7, TRUE), 1);
    ASSERT_EQ(d.GetItemCount(1), 1u);
    EXPECT_EQ(d.GetItemEntry(0, 1)->length, zeros.GetDepth());
    ASSERT_EQ(d.ReadItem(0, &p, 1), 1);
    EXPECT_EQ(p.GetSpeed(), 3);
    EXPECT_EQ(p.GetPid(), 0);
    EXPECT_TRUE(p.HasError(17));
    // Bad item numbers and ports.
    EXPECT_EQ(d.ReadItem(1, &p, 1), 0);
    EXPECT_EQ(d.ReadItem(0, &p, 2), 0);
    EXPECT_EQ(d.ReadItem(0, &p, 3), 0);
    EXPECT_EQ(d.ReadItem(0, nullptr, 1), 0);
}

TEST(RawRecordDecoderDamage, ReusedDecoderAndPacketCarryNothingOver)
{
    CCaptureBuilder b;
    b.Data(kData0, {1, 2, 3, 4}, kFull);
    b.Finish();
    CSamplingRam first;
    ASSERT_TRUE(b.Install(first, 1));
    CRawRecordDecoder d;
    d.AttachStored(nullptr, nullptr, &first, nullptr);
    ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
    CUSBPacket p;
    ASSERT_EQ(d.ReadItem(0, &p, 1), 1);
    ASSERT_EQ(p.GetPayload().GetLength(), 4);

    // The same packet object reads an event of another memory.
    CSamplingRam second;
    Fill(second, {Mark(6, 1, 5000), Mark(2, 1, 9000)});
    d.AttachStored(nullptr, nullptr, &second, nullptr);
    ASSERT_EQ(d.BuildIndexes(1, TRUE), 1);
    ASSERT_EQ(d.GetItemCount(1), 1u);
    ASSERT_EQ(d.ReadItem(0, &p, 1), 1);
    EXPECT_FALSE(p.IsPacket());
    EXPECT_EQ(p.GetPayload().GetLength(), 0);
    EXPECT_EQ(p.GetEOPLengthPs(), 0);
    EXPECT_EQ(d.ReadItem(1, &p, 1), 0);
}

} // namespace
