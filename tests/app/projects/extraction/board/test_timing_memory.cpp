// The timing analyzer's window read from the simulated board after the
// chip stopped: the registers the board reports, the records of its memory
// in the order they were written, and the positions relative to the
// window's first record.
#include "app/analysis/TADocument.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include "app/hardware/HwTestSupport.h"
#include "../ExtractionBoard.h"
#include "support/SigrokUsb.h"
#include "support/TempFolder.h"
#include "support/TimingBusScript.h"
#include "support/RunHosts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

using namespace hwtest;

constexpr DWORD kDepth = 0x40000;
constexpr BYTE kTimingGroup = 33;
constexpr BYTE kTimingSelect = 34;
// The two speed-change positions the board reports (bit 29: a change was
// seen); they differ in their low byte, which the board answers in turn.
constexpr DWORD kChangeHigh = 0x2003D400;
constexpr BYTE kFullToHigh = 0x10;
constexpr BYTE kHighToFull = 0x50;
constexpr LONGLONG kFullToHighAt = 0x03D410;
constexpr LONGLONG kHighToFullAt = 0x03D450;

DWORD timingRecord(DWORD address)
{
    return 0x5A000000u ^ (address * 0x9E37u) ^ address;
}

std::vector<std::uint8_t> le32(DWORD v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// A board whose timing memory holds timingRecord(a) at every address a,
// and the engine and hardware object over it.
class TimingBoard
{
public:
    TimingBoard()
    {
        std::vector<std::uint8_t> memory(kDepth * 4);
        for (DWORD a = 0; a < kDepth; ++a) {
            const DWORD r = timingRecord(a);
            for (int k = 0; k < 4; ++k)
                memory[a * 4 + static_cast<DWORD>(k)] = static_cast<std::uint8_t>(r >> (8 * k));
        }
        board.Core().SetMemory(kTimingSelect, 0, memory);
        analyzer.SetInterface(&board.Interface());
        analyzer.SetHost(&host, &board.Clock());
        analyzer.SetSimulationMode(FALSE);
        engine.AttachSettings(&settings);
        engine.SetRunHost(&runHost, &board.Clock());
    }

    // What the timing chip's registers hold when it stops; the engine stops
    // it and reads them back.
    // Bits 30 and 31 of the write address: the sampling the capture ended
    // in (3 high speed, the start; 1 full speed; 0 low speed).
    bool Stop(DWORD trigger, DWORD write, bool rolled, bool triggered, bool markers, DWORD endSampling = 0xC0000000u)
    {
        boardsim::BoardCore& core = board.Core();
        core.Poke(kTimingGroup, 0, le32(trigger));
        core.Poke(kTimingGroup, 4, le32(write | endSampling));
        core.Poke(kTimingGroup, 8, {static_cast<std::uint8_t>((rolled ? 1 : 0) | (triggered ? 2 : 0))});
        core.Poke(kTimingGroup, 32, le32(markers ? kChangeHigh : 0));
        if (markers)
            core.QueueReads(kTimingGroup, 32, {kFullToHigh, kHighToFull});
        core.Poke(kTimingGroup, 48, {0x34, 0x12});
        return engine.StopTimingAnalyzer() != FALSE;
    }

    boardsim::CoreSpec Spec() const
    {
        boardsim::CoreSpec core;
        core.moduleCode = 3;
        return core;
    }

    HalBoard board{Spec()};
    testsupport::CQuietAnalyzerHost host;
    CAnalyzerHardware analyzer;
    CAnalPrjSettings settings;
    extraction_test::CExtractionRunHost runHost;
    CRunEngine engine{&analyzer};
};

struct TimingCase
{
    const char* name;
    DWORD trigger, write;
    bool rolled, triggered, markers;
    DWORD preTrigger;
    LONGLONG start, count, position, first, second;
};

const TimingCase kTimingCases[] = {
    {"Triggered", 100000, 150000, false, true, false, 10, 73787, 76213, 26213, -1, -1},
    // Without a trigger the window ends at the write address.
    {"NotTriggered", 5, 150000, false, false, false, 10, 123787, 26213, 26213, -1, -1},
    {"TriggeredNearTheStart", 1000, 5000, false, true, false, 50, 0, 5000, 1000, -1, -1},
    {"RolledRunsOverTheRingEnd", 100, 200, true, true, true, 50, 131173, 131171, 131071,
     kFullToHighAt - 131173, kHighToFullAt - 131173},
    {"MarkersBeforeTheWindowCountRoundTheRing", 255000, 256000, false, true, true, 1, 252380, 3620, 2620,
     kFullToHighAt - 252380 + kDepth, kHighToFullAt - 252380 + kDepth},
    // The window starts at the write address: the whole ring.
    {"RolledFullRing", 132071, 1000, true, true, false, 50, 1000, kDepth, 131071, -1, -1},
    {"RolledWriteAddressZero", 200000, 0, true, true, false, 25, 134465, 127679, 65535, -1, -1},
    {"RolledNotTriggered", 0, 10, true, false, false, 50, 131083, 131071, 131071, -1, -1},
};

class TimingMemory : public testing::TestWithParam<TimingCase>
{
};

TEST_P(TimingMemory, TheWindowAndItsPositions)
{
    const TimingCase& c = GetParam();
    TimingBoard t;
    ASSERT_TRUE(t.board.Ready());
    t.settings.m_dwPreTrigger = c.preTrigger;
    ASSERT_TRUE(t.Stop(c.trigger, c.write, c.rolled, c.triggered, c.markers));
    t.board.Core().ClearLog();
    ASSERT_TRUE(t.engine.ReadTimingMemory());

    const CTimingAnalyzerRam& image = t.analyzer.GetTimingAnalyzerRam();
    ASSERT_EQ(image.GetUsedBytes(), c.count * 4);
    const BYTE* buffer = image.GetBuffer();
    for (LONGLONG i = 0; i < c.count; ++i) {
        const DWORD want = timingRecord(static_cast<DWORD>((c.start + i) % kDepth));
        DWORD got = 0;
        std::memcpy(&got, buffer + i * 4, 4);
        ASSERT_EQ(got, want) << "record " << i;
    }
    EXPECT_EQ(static_cast<LONGLONG>(image.GetPosition()), c.position);
    EXPECT_EQ(image.GetFirstPosition(), c.first);
    EXPECT_EQ(image.GetSecondPosition(), c.second);
    EXPECT_EQ(image.GetSpeed(), 0);
    EXPECT_EQ(image.GetLevel(), 0x1234);
    // The board is stopped before its memory is read.
    const auto log = t.board.Core().LogText();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "command 165");
}

INSTANTIATE_TEST_SUITE_P(Cases, TimingMemory, testing::ValuesIn(kTimingCases),
                         [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

// A failed access anywhere in the read (the stop command, the memory's own
// stop, the memory read) fails it; a timing run then says its memory could
// not be read, and no file follows.
TEST(TimingMemoryFailures, AFailedAccessFailsTheReadAndTheTimingFile)
{
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        TimingBoard t;
        t.settings.m_dwPreTrigger = 50;
        t.settings.m_bTimingAnalyzer = 1;
        t.settings.m_strTimingOutput = "never.tas";
        ASSERT_TRUE(t.Stop(100000, 150000, false, true, false));
        t.board.Core().FailAccess(n);
        EXPECT_FALSE(t.engine.ReadTimingMemory());
        t.board.Core().FailAccess(n);
        EXPECT_FALSE(t.engine.SaveTimingFile());
        EXPECT_EQ(t.runHost.events,
                  std::vector<std::string>{"message The timing analyzer's memory could not be read from the board."});
    }
}

// A timing run reads the memory and stores its document as the timing
// output file, tied to the packet trace of the run.
TEST(TimingFile, ATimingRunWritesItsDocument)
{
    testsupport::TempFolder dir;
    TimingBoard t;
    t.settings.m_dwPreTrigger = 50;
    t.settings.m_strTimingOutput = dir.Path("run.tas").c_str();
    ASSERT_TRUE(t.Stop(100000, 150000, false, true, false));
    t.board.Core().ClearLog();
    EXPECT_FALSE(t.engine.SaveTimingFile());
    EXPECT_TRUE(t.runHost.events.empty()) << "no timing analyzer in the project";
    EXPECT_TRUE(t.board.Core().LogText().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.Path("run.tas")));

    t.settings.m_bTimingAnalyzer = 1;
    const BYTE link[16] = {0xA1, 0xB2, 0xC3, 0xD4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(t.engine.SaveTimingFile(0x0105, link));
    EXPECT_TRUE(t.runHost.events.empty());

    CFile file;
    ASSERT_TRUE(file.Open(dir.Path("run.tas").c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    CTADoc doc;
    doc.Serialize(ar);
    // The window: records 0 to 149999 sampled at high speed to the end,
    // the last five of them unused; the trigger record 100000.
    const CTAExtractedData& data = doc.GetExtractedData();
    EXPECT_EQ(data.GetSampleCount(), (150000 - 5) * 16);
    EXPECT_EQ(data.GetTrigger(), 100000 * 16);
    EXPECT_EQ(data.GetFastestSampling(), 0);
    EXPECT_DOUBLE_EQ(data.GetTimeScale(), 0x1234 * 1.5259021896696422e-05 * 3.0 * 0.5);
    EXPECT_TRUE(doc.IsLinked());
    BYTE id[16] = {};
    doc.GetLinkId(id);
    EXPECT_EQ(std::memcmp(id, link, 16), 0);
    EXPECT_EQ(doc.GetTriggerItemCode(), 0x0105);
}

// A high-speed bus drawn by the test renderer, as the board's timing memory
// holds it: the run's timing file has its packets, fields and ends.
TEST(TimingFile, AHighSpeedBusInTheBoardsMemoryGivesItsPacketsInTheFile)
{
    using capture_test::CTimingBusScript;
    using capture_test::CTimingHsScript;
    CTimingHsScript bus;
    bus.Cells(CTimingHsScript::SE0, 40);
    const int in = bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Token(9, 5, 1)));
    bus.Cells(CTimingHsScript::SE0, 30);
    const int ack = bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Handshake(2)));
    bus.Cells(CTimingHsScript::SE0, 200);
    const std::vector<BYTE> records = bus.Records();
    const DWORD count = static_cast<DWORD>(records.size() / 4);

    testsupport::TempFolder dir;
    TimingBoard t;
    std::vector<std::uint8_t> memory(kDepth * 4);
    std::copy(records.begin(), records.end(), memory.begin());
    t.board.Core().SetMemory(kTimingSelect, 0, memory);
    t.settings.m_dwPreTrigger = 50;
    t.settings.m_bTimingAnalyzer = 1;
    t.settings.m_strTimingOutput = dir.Path("high.tas").c_str();
    ASSERT_TRUE(t.Stop(2, count, false, true, false));
    ASSERT_TRUE(t.engine.SaveTimingFile());

    CFile file;
    ASSERT_TRUE(file.Open(dir.Path("high.tas").c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    CTADoc doc;
    doc.Serialize(ar);
    const CTAExtractedData& data = doc.GetExtractedData();
    ASSERT_EQ(data.GetSampleCount(), static_cast<int>(count - 5) * 16);
    // Idle, IN (56 cells), its end of packet (8), idle, ACK (40), its end
    // of packet, idle to the end.
    const std::vector<std::pair<int, int>> events = {
        {CTAEvent::Idle, in - 1},  {CTAEvent::kPacket + 9, in + 167},  {CTAEvent::EOP, in + 191},
        {CTAEvent::Idle, ack - 1}, {CTAEvent::kPacket + 2, ack + 119}, {CTAEvent::EOP, ack + 143},
        {CTAEvent::Idle, data.GetSampleCount() - 1}};
    ASSERT_EQ(data.GetEventCount(), static_cast<int>(events.size()));
    for (int i = 0; i < data.GetEventCount(); ++i) {
        EXPECT_EQ(data.GetEvent(i)->GetCode(), events[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(data.GetEvent(i)->GetEnd(), events[static_cast<size_t>(i)].second) << i;
    }
    // The IN's address field: 5, over its 7 cells.
    const CTAPacketField* address = data.GetField(data.FindFieldIndex(in + 120));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->GetFieldId(), CTAPacketField::FieldDeviceAddress);
    ASSERT_EQ(address->GetValue().GetSize(), 1);
    EXPECT_EQ(address->GetValue()[0], 5);
    EXPECT_EQ(doc.GetReportData().GetPid(9), 1u);
}

// A device's chirp sequence at high speed in the board's timing memory: a
// K chirp and J, K, J chirps of 50 us, then a K of 30 us that ends it. The
// saved file has the chirps' events where the drawing puts them (the walk
// ends each on its last sample but one, as in the extraction's own tests)
// and flags both chirps in its report.
TEST(TimingFile, AChirpSequenceInTheBoardsMemoryGivesItsChirpsInTheFile)
{
    using capture_test::CTimingHsScript;
    constexpr int kChirp = 72000;  // 50 us at 1.44 GHz
    constexpr int kShort = 43200;  // 30 us
    CTimingHsScript bus;
    bus.Cells(CTimingHsScript::SE0, 30);
    const int first = bus.Position();
    for (int i = 0; i < 4; ++i)
        bus.Hold(i % 2 == 0 ? CTimingHsScript::K : CTimingHsScript::J, kChirp);
    bus.Hold(CTimingHsScript::K, kShort);
    bus.Cells(CTimingHsScript::SE0, 1000);
    const std::vector<BYTE> records = bus.Records();

    testsupport::TempFolder dir;
    TimingBoard t;
    std::vector<std::uint8_t> memory(kDepth * 4);
    std::copy(records.begin(), records.end(), memory.begin());
    t.board.Core().SetMemory(kTimingSelect, 0, memory);
    // The window starts at the memory's first record.
    t.settings.m_dwPreTrigger = 50;
    t.settings.m_bTimingAnalyzer = 1;
    t.settings.m_strTimingOutput = dir.Path("chirps.tas").c_str();
    ASSERT_TRUE(t.Stop(2, static_cast<DWORD>(records.size() / 4), false, true, false));
    ASSERT_TRUE(t.engine.SaveTimingFile());
    CTADoc doc;
    {
        CFile file;
        ASSERT_TRUE(file.Open(dir.Path("chirps.tas").c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        doc.Serialize(ar);
    }
    const CTAExtractedData& data = doc.GetExtractedData();
    std::vector<std::pair<int, int>> expected = {{CTAEvent::Idle, first - 1}};
    for (int i = 1; i <= 4; ++i)
        expected.emplace_back(i % 2 == 1 ? CTAEvent::ChirpK : CTAEvent::ChirpJ, first + i * kChirp - 2);
    expected.emplace_back(CTAEvent::UnKnown, first + 4 * kChirp + kShort - 2);
    expected.emplace_back(CTAEvent::Idle, data.GetSampleCount() - 1);
    std::vector<std::pair<int, int>> events;
    for (int i = 0; i < data.GetEventCount(); ++i)
        events.emplace_back(data.GetEvent(i)->GetCode(), data.GetEvent(i)->GetEnd());
    EXPECT_EQ(events, expected);
    EXPECT_EQ(doc.GetReportData().GetEvent(CTAEvent::ChirpK), 1u);
    EXPECT_EQ(doc.GetReportData().GetEvent(CTAEvent::ChirpJ), 1u);
}

// Full- and low-speed buses drawn by the test renderer in the board's
// timing memory (a reset, then token, data and handshake packets; a
// start-of-frame at full speed, a keep-alive at low speed). The run's
// timing file, read back, holds on its D+ and D- lines what sigrok-cli
// decodes (usb_signalling, usb_packet; 15 samples a bit: 180 MHz at full
// speed, 22.5 MHz at low speed), and its events and fields are those
// packets, PIDs, addresses, endpoints, ends of packet, resets and
// keep-alives.
TEST(TimingFile, FullAndLowSpeedBusesInTheBoardsMemoryAgreeWithSigrok)
{
    using capture_test::CTimingBusScript;
    ASSERT_TRUE(std::filesystem::exists(testsupport::kSigrokCli)) << "sigrok-cli is part of the development set-up";
    const struct
    {
        bool full;
        DWORD endSampling;
        const char* rate;
        const char* signalling;
    } speeds[] = {{true, 0x40000000u, "180000000", "full-speed"}, {false, 0, "22500000", "low-speed"}};
    for (const auto& speed : speeds) {
        SCOPED_TRACE(speed.signalling);
        CTimingBusScript bus(speed.full);
        bus.Idle(20);
        // A reset: SE0 well over 2.5 us at either rate.
        bus.Se0(1200, 24);
        bus.Idle(20);
        if (speed.full)
            bus.Packet(CTimingBusScript::Sof(0x2A7));
        else
            bus.Se0(2 * CTimingBusScript::kSamplesPerBit, 48);  // keep-alive
        bus.Idle(10);
        bus.Packet(CTimingBusScript::Token(9, 5, 1));
        bus.Idle(3);
        bus.Packet(CTimingBusScript::DataPacket(11, {0x12, 0x34}));
        bus.Idle(3);
        bus.Packet(CTimingBusScript::Handshake(2));
        bus.Idle(20);
        const std::vector<BYTE> records = bus.Records();

        testsupport::TempFolder dir;
        TimingBoard t;
        std::vector<std::uint8_t> memory(kDepth * 4);
        std::copy(records.begin(), records.end(), memory.begin());
        t.board.Core().SetMemory(kTimingSelect, 0, memory);
        t.settings.m_dwPreTrigger = 0;
        t.settings.m_bTimingAnalyzer = 1;
        t.settings.m_strTimingOutput = dir.Path("bus.tas").c_str();
        ASSERT_TRUE(t.Stop(0, static_cast<DWORD>(records.size() / 4), false, true, false, speed.endSampling));
        ASSERT_TRUE(t.engine.SaveTimingFile());
        CTADoc doc;
        {
            CFile file;
            ASSERT_TRUE(file.Open(dir.Path("bus.tas").c_str(), CFile::modeRead));
            CArchive ar(&file, CArchive::load);
            doc.Serialize(ar);
        }
        const CTAExtractedData& data = doc.GetExtractedData();
        ASSERT_GT(data.GetSampleCount(), 1000);

        const std::string capture = dir.Path("lines.bin");
        {
            std::ofstream out(capture, std::ios::binary);
            for (int i = 0; i < data.GetSampleCount(); ++i)
                out.put(static_cast<char>(data.GetDPlus(i) | data.GetDMinus(i) << 1));
        }
        const std::vector<testsupport::SSigrokUsbLine> lines =
            testsupport::RunSigrokUsb(capture, speed.rate, speed.signalling, "eop:reset:keep-alive");
        ASSERT_FALSE(lines.empty()) << "sigrok-cli gave nothing";

        // The document's events by kind: their first samples.
        std::map<int, std::set<int>> ours;
        int ourPackets = 0;
        for (int i = 0; i < data.GetEventCount(); ++i) {
            const int code = data.GetEvent(i)->GetCode();
            ourPackets += data.GetEvent(i)->IsPacket() ? 1 : 0;
            ours[code].insert(data.GetEventStart(i));
        }
        auto field = [&](BYTE id, int start) -> int {
            for (int i = 0; i < data.GetFieldCount(); ++i) {
                const CTAPacketField* f = data.GetField(i);
                if (f->GetFieldId() == id && std::abs(f->GetStart() - start) <= 1 && f->GetValue().GetSize() > 0)
                    return f->GetValue()[0];
            }
            return -1;
        };
        std::map<int, std::set<int>> theirs;
        int packets = 0;
        for (const testsupport::SSigrokUsbLine& line : lines) {
            SCOPED_TRACE(testing::Message() << line.start << "-" << line.end << " " << line.text);
            if (line.decoder == "usb_signalling") {
                const int code = line.text == "EOP"          ? CTAEvent::EOP
                                 : line.text == "Reset"      ? CTAEvent::Reset
                                 : line.text == "Keep-alive" ? CTAEvent::KeepAlive
                                                             : -1;
                EXPECT_GE(code, 0);
                theirs[code].insert(line.start);
                continue;
            }
            const size_t colon = line.text.find(": ");
            if (colon == std::string::npos) {
                ++packets;
                continue;
            }
            const std::string name = line.text.substr(0, colon), value = line.text.substr(colon + 2);
            if (name == "PID") {
                EXPECT_EQ(field(2, line.start), testsupport::SigrokPidOfName(value));
            } else if (name == "Address") {
                EXPECT_EQ(field(4, line.start), std::stoi(value));
            } else if (name == "Endpoint") {
                EXPECT_EQ(field(5, line.start), std::stoi(value));
            }
        }
        EXPECT_EQ(packets, speed.full ? 4 : 3);
        EXPECT_EQ(ourPackets, packets);
        // sigrok may place an edge one sample off (its bit clock's phase).
        for (int code : {int(CTAEvent::EOP), int(CTAEvent::Reset), int(CTAEvent::KeepAlive)}) {
            SCOPED_TRACE(code);
            const std::set<int>& a = ours[code];
            const std::set<int>& b = theirs[code];
            ASSERT_EQ(a.size(), b.size());
            for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
                EXPECT_LE(std::abs(*x - *y), 1) << *x << " against " << *y;
        }
        EXPECT_EQ(ours[CTAEvent::Reset].size(), 1u);
        EXPECT_EQ(ours[CTAEvent::KeepAlive].size(), speed.full ? 0u : 1u);
    }
}

} // namespace
