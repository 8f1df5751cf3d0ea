// The loaders of a run beyond the packet memory and the sequencer, on the
// simulated board: the exerciser program and the project a run leaves
// behind, the second analyzer port, the performance and timing analyzers,
// the measurements, the device emulation's clock, the performance output
// file, and a whole LoadMemories. The engine, the hardware object, the
// interface and the exerciser's program maker are the real ones; what
// reaches the board is compared with golden logs in tests/data/run-loaders
// (memory contents as a digest). A golden log that differs is written
// beside it as NAME.log.actual.
#include "app/capture/SplitsFilterData.h"
#include "app/exerciser/DevEmCompiler.h"
#include "app/exerciser/RunProgramMaker.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/PlayerFileHeader.h"
#include "app/projects/RunEngine.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Paths.h"

#include "app/hardware/HwTestSupport.h"
#include "tests/app/exerciser/ExrCompileFixture.h"
#include "support/RunHosts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace hwtest;
using boardsim::BoardCore;
using boardsim::CoreSpec;

// The device-emulation compiler asked only about the board.
class EmulationQuestions : public IDevEmHost
{
public:
    void LoadHardwareMode(int, int) override {}
    void StartTimer(int, int) override {}
    BOOL IsFixedSpeedBoard() const override { return FALSE; }
};

// The program around the run; what the engine shows or asks is written
// down in order. The emulation's clock is asked of the board through the
// device-emulation compiler, as the application does.
class LoaderRunHost : public testsupport::CRecordingRunHost
{
public:
    LoaderRunHost() { errorMask = 0; }

    CAnalyzerHardware* hardware = nullptr;
    // What the user picks in the clock alert (-1: keeps the emulation's).
    int alertSpeed = -1;

    BOOL GetEmulationClock(int& externalClock, int& choice, int& speed) override
    {
        EmulationQuestions questions;
        CDevEmCompiler compiler(*hardware, questions);
        if (!compiler.IsDeviceActive())
            return FALSE;
        compiler.GetClockSettings(externalClock, choice, speed);
        return TRUE;
    }
    void AskNonStandardClock(int& externalClock, int& choice, int& speed) override
    {
        events.push_back("clock alert " + std::to_string(externalClock) + " " + std::to_string(choice) + " " +
                         std::to_string(speed));
        if (alertSpeed >= 0)
            speed = alertSpeed;
    }
};

// FNV-1a over a memory write's bytes.
std::string Digest(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ULL;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The access log as golden text: a memory write carries the digest of its
// bytes.
Lines GoldenText(const BoardCore& core)
{
    Lines lines;
    for (const BoardCore::Access& access : core.Log()) {
        std::string line = BoardCore::Describe(access);
        if (access.op == BoardCore::Op::Write && line.find(" bytes") != std::string::npos)
            line += " digest " + Digest(access.data);
        lines.push_back(line);
    }
    return lines;
}

std::string DataPath(const std::string& name)
{
    const char* root = std::getenv("OSTRELVA_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/run-loaders/" + name + ".log";
}

// Compares the log with its golden file; a difference writes the log
// beside it.
void ExpectGolden(const Lines& log, const std::string& name)
{
    const std::string path = DataPath(name);
    Lines golden;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        golden.push_back(line);
    if (golden == log)
        return;
    std::ofstream out(path + ".actual");
    for (const std::string& line : log)
        out << line << '\n';
    ADD_FAILURE() << "the board's log differs from " << path << " (written beside as .actual)";
}

class RunLoaders : public ::testing::Test
{
protected:
    void Connect(CoreSpec core = {}, BOOL simulation = FALSE)
    {
        engine.reset();
        analyzer.reset();
        board.reset();
        board = std::make_unique<UsbBoard>(core);
        ASSERT_TRUE(board->Ready());
        temp.Write("QELT30B2A.bpf", std::string(1000, 'b'));
        temp.Write("QELT30B2P.bpf", std::string(1000, 'p'));
        board->Host().systemDataDir = (temp.Root() + "/").c_str();
        board->Host().boardType = core.boardType;
        analyzerHost.boardType = core.boardType;
        runHost.boardType = core.boardType;
        analyzer = std::make_unique<CAnalyzerHardware>();
        analyzer->SetInterface(&board->Interface());
        analyzer->SetHost(&analyzerHost, &board->Clock());
        analyzer->SetSimulationMode(simulation);
        runHost.hardware = analyzer.get();
        runHost.systemDir = temp.Root().c_str();
        engine = std::make_unique<CRunEngine>(analyzer.get());
        engine->SetRunHost(&runHost, &board->Clock());
        engine->SetExerciserProgramMaker(&maker);
        engine->AttachSettings(&settings);
        Core().ClearLog();
    }
    BoardCore& Core() { return board->Core(); }
    Lines Log() { return Core().LogText(); }
    Lines Matching(const std::string& prefix)
    {
        Lines out;
        for (const std::string& line : Log())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    Lines MemoryWrites()
    {
        Lines out;
        for (const std::string& line : GoldenText(Core()))
            if (line.find(" bytes digest ") != std::string::npos)
                out.push_back(line);
        return out;
    }
    // A small full-speed control read: SETUP, DATA0, ACK.
    void GiveProgram()
    {
        using P = CUSBPacket;
        exrtest::CompiledProgram p(1);
        CUSBTransaction* t = p.NewTransaction();
        p.Packet(t, P::PidSetup, true, 3, 0);
        p.Data(t, P::PidData0, true, "8006000100004000");
        p.Packet(t, P::PidAck, false);
        settings.m_transfers.Copy(p.list);
        settings.m_exrProgram.SetSpeed(1);
        settings.m_exrProgram.SetMode(1);
    }

    testsupport::TempFolder temp;
    std::unique_ptr<UsbBoard> board;
    testsupport::CQuietAnalyzerHost analyzerHost;
    LoaderRunHost runHost;
    CRunProgramMaker maker;
    CAnalPrjSettings settings;
    std::unique_ptr<CAnalyzerHardware> analyzer;
    std::unique_ptr<CRunEngine> engine;
};

// --- the exerciser ------------------------------------------------------------------------------

TEST_F(RunLoaders, ExerciserProgramIsWrittenOnceAndTheRunsProjectIsStored)
{
    Connect();
    GiveProgram();
    ASSERT_TRUE(engine->LoadExerciser());
    ExpectGolden(GoldenText(Core()), "exerciser");
    EXPECT_TRUE(runHost.events.empty());

    // The project beside the user's files holds the settings and the
    // program as played: one transfer a transaction, frame fillers before.
    CAnalAdvCapDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument((temp.Root() + "/" + CRunEngine::kTempProjectName).c_str()));
    EXPECT_EQ(doc.GetSettings().m_exrProgram.GetMode(), 1u);
    ASSERT_GE(doc.GetSettings().m_transfers.GetCount(), 1);
    EXPECT_EQ(doc.GetSettings().m_transfers.GetCount(), 1);

    // The same program again: nothing written.
    Core().ClearLog();
    ASSERT_TRUE(engine->LoadExerciser());
    EXPECT_TRUE(MemoryWrites().empty());

    // Without a folder the project is not stored, and the memory is still
    // loaded.
    Connect();
    runHost.systemDir = "";
    ASSERT_TRUE(std::remove((temp.Root() + "/" + CRunEngine::kTempProjectName).c_str()) == 0);
    ASSERT_TRUE(engine->LoadExerciser());
    EXPECT_EQ(MemoryWrites().size(), 1u);
    EXPECT_FALSE(platform::FileExists((temp.Root() + "/" + CRunEngine::kTempProjectName).c_str()));
}

// A maker whose program fills the memory to a given number of bytes.
class FillingMaker : public IExerciserProgramMaker
{
public:
    int usedBytes = 0;
    BOOL MakeProgram(CAnalPrjSettings&, CTransferList&, CExerciserProgramRam& image, BOOL) override
    {
        image.Allocate();
        image.Clear();
        std::fill(image.GetBuffer(), image.GetBuffer() + usedBytes, BYTE(0x5A));
        image.SetUsedBytes(usedBytes);
        return usedBytes < image.GetMemorySize();
    }
};

TEST_F(RunLoaders, AFullExerciserMemoryIsToldAndTheRunGoesOn)
{
    struct Case
    {
        bool full;
        BOOL quiet;
        bool told;
    } cases[] = {{false, FALSE, false}, {true, FALSE, true}, {true, TRUE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.full << c.quiet);
        Connect();
        FillingMaker filling;
        engine->SetExerciserProgramMaker(&filling);
        CExerciserProgramRam probe;
        probe.SetDepth(131072);  // the USB interface's depth
        filling.usedBytes = c.full ? probe.GetMemorySize() : 400;
        runHost.quiet = c.quiet;
        runHost.events.clear();
        ASSERT_TRUE(engine->LoadExerciser());
        const Lines told = {std::string("message ") + CRunEngine::kTextMemoryFilled};
        EXPECT_EQ(runHost.events, c.told ? told : Lines());
        // The used size decides how many records reach the board.
        long written = 0;
        for (const std::string& line : Matching("write (3, "))
            written += std::stol(line.substr(line.find(") ") + 2));
        EXPECT_EQ(written, filling.usedBytes);
    }
}

// --- the hardware filter's memories ---------------------------------------------------------------

TEST_F(RunLoaders, FilterMemoriesDropTheHiddenDevicesAndSpeeds)
{
    // The plain packet memory, then the filtered one on a fresh board: a
    // device hidden completely loses pattern bits 0 to 3 in the token row's
    // entries of its address (either endpoint bit 0), and nothing else
    // changes.
    Connect();
    settings.m_capturePatterns = CMnemonicSet();
    ASSERT_TRUE(engine->LoadPacketMemory(settings.m_capturePatterns));
    const size_t bytes = static_cast<size_t>(analyzer->GetPort1Packets().GetUsedBytes());
    ASSERT_GT(bytes, 512u);
    const std::vector<std::uint8_t> plain = Core().Memory(1, 0, bytes);
    Connect();
    CSplitsFilterData filter;
    filter.SetDeviceFiltered(5, TRUE);
    ASSERT_TRUE(engine->LoadFilterPacketMemory(settings.m_capturePatterns, filter, nullptr));
    const std::vector<std::uint8_t> filtered = Core().Memory(1, 0, bytes);
    std::vector<size_t> changed;
    for (size_t i = 0; i < bytes; ++i)
        if (plain[i] != filtered[i]) {
            changed.push_back(i);
            EXPECT_EQ(filtered[i], plain[i] & 0xF0) << i;
        }
    EXPECT_EQ(changed, (std::vector<size_t>{256 + 0x05, 256 + 0x85}));

    // The sequencer: nothing hidden compiles as the plain loader does (no
    // memory written again); a hidden speed changes the event memory.
    Connect();
    ASSERT_TRUE(engine->LoadSequencer(settings.m_sequencer));
    Core().ClearLog();
    CSplitsFilterData none;
    ASSERT_TRUE(engine->LoadFilterSequencer(settings.m_sequencer, none));
    EXPECT_TRUE(MemoryWrites().empty());
    CSplitsFilterData fullSpeed;
    fullSpeed.SetSpeedFiltered(1, TRUE);
    ASSERT_TRUE(engine->LoadFilterSequencer(settings.m_sequencer, fullSpeed));
    EXPECT_FALSE(Matching("write (2, ").empty());
    EXPECT_TRUE(Matching("write (4, ").empty());
}

// --- the second port, the analyzers, the measurements ------------------------------------------

TEST_F(RunLoaders, SecondPortLoaders)
{
    Connect();
    settings.m_bSecondPort = 1;
    settings.m_secondPortCondition.AddMnemonic(2);
    settings.m_dwSampleCount = 2000;
    settings.m_dwPreTrigger = 10;
    ASSERT_TRUE(engine->LoadSecondPortPacketMemory());
    ASSERT_TRUE(engine->LoadSecondPortSequencer());
    ASSERT_TRUE(engine->LoadSecondPortSampleCount());
    ExpectGolden(GoldenText(Core()), "second-port");
    // Memory size (the small layout of second-port mode is not set here:
    // the board's module code 3 gives 0x40000), post-trigger 90 % of 2000.
    EXPECT_EQ(Matching("write (8, 2"), Lines({"write (8, 24) 00", "write (8, 25) 00", "write (8, 26) 04",
                                             "write (8, 27) 00"}));
    EXPECT_EQ(Matching("write (8, 8)").front(), "write (8, 8) 08");
    EXPECT_EQ(Matching("write (8, 9)").front(), "write (8, 9) 07");
    // Again: registers only.
    Core().ClearLog();
    ASSERT_TRUE(engine->LoadSecondPortPacketMemory());
    ASSERT_TRUE(engine->LoadSecondPortSequencer());
    EXPECT_TRUE(MemoryWrites().empty());
    // A changed condition changes the second port's sequencer only.
    settings.m_secondPortCondition.AddMnemonic(3);
    ASSERT_TRUE(engine->LoadSecondPortPacketMemory());
    ASSERT_TRUE(engine->LoadSecondPortSequencer());
    EXPECT_TRUE(Matching("write (6, ").empty());
    EXPECT_FALSE(Matching("write (7, ").empty());
}

TEST_F(RunLoaders, PerformanceAnalyzerIntervalEnablesAndMemories)
{
    Connect();
    settings.SetOptions(CAnalPrjSettings::optPerformance, CAnalPrjSettings::optCapture);
    settings.m_dwTimeInterval = 1000000;  // 3749999 = 0x39386F
    settings.m_counterEnables = {1, 0, 1, 0};
    settings.m_timerEnables = {0, 1, 0, 0};
    settings.m_counterConditions[0].AddMnemonic(1);
    settings.m_timerConditions[1].AddBusEvent(1);
    settings.SetEventMaskCell(0, 2, 1);
    ASSERT_TRUE(engine->LoadPerformanceAnalyzer());
    ASSERT_TRUE(engine->LoadPerformanceMemories());
    ExpectGolden(GoldenText(Core()), "performance");
    EXPECT_EQ(Matching("write (5, "), Lines({"write (5, 32) 6F", "write (5, 33) 38", "write (5, 34) 39",
                                            "write (5, 35) 00", "write (5, 63) 25"}));
    Core().ClearLog();
    ASSERT_TRUE(engine->LoadPerformanceMemories());
    EXPECT_TRUE(MemoryWrites().empty());
}

TEST_F(RunLoaders, ReadCountersAndTimers)
{
    CoreSpec core;
    core.sampleReadyAfter = 1;
    Connect(core);
    DWORD counters[4] = {}, timers[4] = {};
    ASSERT_TRUE(engine->ReadCountersAndTimers(counters, timers));
    EXPECT_EQ(Log().front(), "command 180");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(counters[i], boardsim::Chip2Count(1, i) & 0xFFFFFF);
        EXPECT_EQ(timers[i], (boardsim::Chip2Time(1, i) & 0x3FFFFFFF) / 60);
    }
    Connect(core);
    Core().FailAccess(1);
    EXPECT_FALSE(engine->ReadCountersAndTimers(counters, timers));
}

TEST_F(RunLoaders, TimingAnalyzerByOptionAndSpeed)
{
    struct Case
    {
        const char* what;
        DWORD option;
        int speed;
        Lines writes;  // group 33 after the post-trigger count
    } cases[] = {
        {"option off: half the memory, no patterns", 0, 1, {}},
        {"full speed: the three 8-bit patterns", 1, 1,
         {"write (33, 20) F1", "write (33, 21) 0A", "write (33, 24) 00", "write (33, 25) FF", "write (33, 28) 80",
          "write (33, 29) 00"}},
        {"high speed: the two 4-bit patterns, mask in the high nibble", 1, 0, {"write (33, 16) 28", "write (33, 18) 52"}},
        {"automatic: both", 1, 3,
         {"write (33, 20) F1", "write (33, 21) 0A", "write (33, 24) 00", "write (33, 25) FF", "write (33, 28) 80",
          "write (33, 29) 00", "write (33, 16) 28", "write (33, 18) 52"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connect();
        settings.m_bTimingAnalyzer = 1;
        settings.m_dwTimingOption = c.option;
        settings.m_dwPreTrigger = 25;
        settings.SetAnalyzerSpeed(c.speed);
        settings.m_timingPatterns = {"1X0x1111", "XXXXXXXX", "00000001"};
        settings.m_highSpeedTimingPatterns = {"0X01", "X1X0"};
        ASSERT_TRUE(engine->LoadTimingAnalyzer());
        const Lines all = Matching("write (33, ");
        ASSERT_GE(all.size(), 4u);
        // Post-trigger count: 50 % without the option, 75 % with it.
        const DWORD depth = static_cast<DWORD>(analyzer->GetTimingAnalyzerRam().GetDepth());
        const DWORD post = c.option ? depth * 75 / 100 : depth / 2;
        char first[32];
        std::snprintf(first, sizeof first, "write (33, 12) %02X", static_cast<unsigned>(post & 0xFF));
        EXPECT_EQ(all[0], first);
        char third[32];
        std::snprintf(third, sizeof third, "write (33, 14) %02X", static_cast<unsigned>((post >> 16) & 0xFF));
        EXPECT_EQ(all[2], third);
        EXPECT_EQ(Lines(all.begin() + 4, all.end()), c.writes);
    }
}

TEST_F(RunLoaders, TimingAnalyzerPollAndStop)
{
    struct Case
    {
        const char* what;
        BOOL simulation;
        int flags;  // (33, 8); -1: the read fails
        int state;
        bool runFlagCleared;
    } cases[] = {
        {"recording", FALSE, 0x00, 1, false},
        {"stopped", FALSE, 0x02, 0, true},
        {"board lost", FALSE, -1, -1, true},
        {"simulation", TRUE, 0x00, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connect({}, c.simulation);
        runHost.runFlag = TRUE;
        if (c.flags >= 0)
            Core().Poke(33, 8, {static_cast<std::uint8_t>(c.flags)});
        else
            Core().FailAccess(1);
        EXPECT_EQ(engine->PollTimingAnalyzer(), c.state);
        EXPECT_EQ(runHost.runFlag == FALSE, c.runFlagCleared);
    }

    // Stop: command 165, the chip's state read back, bit 9 cleared in the
    // word the board gets.
    Connect();
    analyzer->SetRunBits(0xFFFFFF, 0x082600);
    ASSERT_TRUE(engine->StopTimingAnalyzer());
    const Lines log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "command 165");
    EXPECT_FALSE(Matching("read (33, ").empty());
    EXPECT_EQ(Matching("write (15, "), Lines({"write (15, 0) 00", "write (15, 1) 24", "write (15, 2) 08"}));
    Connect();
    Core().FailAccess(1);
    EXPECT_FALSE(engine->StopTimingAnalyzer());
    EXPECT_TRUE(Matching("write (15, ").empty());

    // The performance interval's flag: the board's sample-ready bit.
    CoreSpec ready;
    ready.status = 0x04;
    Connect(ready);
    int flag = -1;
    ASSERT_TRUE(engine->IsIntervalReady(flag));
    EXPECT_EQ(flag, 1);
    Connect();
    ASSERT_TRUE(engine->IsIntervalReady(flag));
    EXPECT_EQ(flag, 0);
    Connect({}, TRUE);
    ASSERT_TRUE(engine->IsIntervalReady(flag));
    EXPECT_EQ(flag, 1);
}

TEST_F(RunLoaders, MeasurementsAndTheKeepAliveAtTheEnd)
{
    Connect();
    settings.m_bVBusMeasurement = 1;
    settings.m_fVBusThreshold = 5.0f;
    settings.m_bCurrentMeasurement = 1;
    settings.m_fCurrentThreshold = 100.0f;  // 265.2 -> 265
    settings.m_bKeepAliveAtEnd = 1;
    settings.m_sequencer.GetState(1)->SetAction(CSeqState::StartExerciser, 1);
    Core().Poke(11, 8, {0x06});
    ASSERT_TRUE(engine->LoadMeasurements());
    EXPECT_EQ(Matching("write"), Lines({"write (17, 4) 50", "write (17, 5) 05", "write (17, 0) 2B", "write (17, 4) 09",
                                        "write (17, 5) 01", "write (17, 0) 0B", "write (11, 8) 07"}));
    EXPECT_TRUE(runHost.keepAliveAtEnd);

    // No state starts the exerciser: the bit goes, and so does the flag.
    Connect();
    settings.m_bVBusMeasurement = 0;
    settings.m_bCurrentMeasurement = 0;
    settings.m_sequencer.GetState(1)->SetAction(CSeqState::StartExerciser, 0);
    Core().Poke(11, 8, {0x07});
    ASSERT_TRUE(engine->LoadMeasurements());
    EXPECT_EQ(Matching("write"), Lines({"write (11, 8) 06"}));
    EXPECT_FALSE(runHost.keepAliveAtEnd);

    // The current chip's option programs the data trigger the capture views
    // set up; an option whose trigger is not switched on writes nothing and
    // lets the run go on.
    Connect();
    settings.m_dwCurrentChipOption = 1;
    ASSERT_TRUE(engine->LoadMeasurements());
    EXPECT_EQ(Matching("write (17, "), Lines());
    analyzer->GetCurrentChip().GetTriggerRecord().m_bEnabled = 1;
    Core().ClearLog();
    ASSERT_TRUE(engine->LoadMeasurements());
    EXPECT_FALSE(Matching("write (17, ").empty());
}

// --- the emulation's clock ------------------------------------------------------------------------

TEST_F(RunLoaders, ARunningEmulationsClockOverridesTheProjects)
{
    struct Case
    {
        const char* what;
        int required;
        BYTE active;  // (37, 0)
        BYTE external;
        DWORD choice, range;
        int alertSpeed;
        bool asked;
        const char* run1;  // (15, 1): bits 8 to 15 of the run-control word
        const char* clock; // (11, 4)
    } cases[] = {
        {"no emulation", 1, 0, 1, 2, 0, -1, false, "write (15, 1) 60", "write (11, 4) 00"},
        {"emulation without its own clock", 1, 1, 0, 2, 0, -1, false, "write (15, 1) 60", "write (11, 4) 00"},
        {"emulation at high speed, clock 2", 1, 1, 1, 2, 0, -1, true, "write (15, 1) A0", "write (11, 4) 02"},
        {"range 3 reads as high speed", 2, 1, 1, 1, 3, -1, true, "write (15, 1) A0", "write (11, 4) 01"},
        {"the user picks full speed", 1, 1, 1, 2, 0, 1, true, "write (15, 1) 60", "write (11, 4) 02"},
        {"performance projects keep their clock", 3, 1, 1, 2, 0, -1, false, "write (15, 1) 60", "write (11, 4) 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connect();
        runHost.required = c.required;
        runHost.alertSpeed = c.alertSpeed;
        runHost.events.clear();
        settings.SetAnalyzerSpeed(1);
        settings.m_exrProgram.SetSpeed(1);
        engine->AttachSettings(&settings);
        Core().Poke(37, 0, {c.active});
        analyzer->SetStoredTriple(c.choice, c.range, c.external);
        ASSERT_TRUE(engine->LoadMemories());
        EXPECT_EQ(std::count_if(runHost.events.begin(), runHost.events.end(),
                                [](const std::string& e) { return e.rfind("clock alert", 0) == 0; }),
                  c.asked ? 1 : 0);
        EXPECT_EQ(Matching("write (15, 1)").front(), c.run1);
        EXPECT_EQ(Matching("write (11, 4)").front(), c.clock);
        if (c.asked) {
            // The clock taken is stored back for the emulation.
            DWORD choice = 0, range = 0;
            BYTE external = 0;
            analyzer->GetStoredTriple(choice, range, external);
            EXPECT_EQ(choice, c.choice);
            EXPECT_EQ(range, static_cast<DWORD>(c.alertSpeed >= 0 ? c.alertSpeed : 0));
            EXPECT_EQ(external, 1);
        }
    }
}

// --- the performance output file -----------------------------------------------------------------

TEST_F(RunLoaders, PerformanceOutputFileHoldsTheHeadAndOneRowASample)
{
    CoreSpec core;
    core.sampleReadyAfter = 1;
    core.status = 0x04;
    Connect(core);
    runHost.required = 3;
    settings.SetOptions(CAnalPrjSettings::optPerformance | CAnalPrjSettings::optPerformanceFile,
                        CAnalPrjSettings::optCapture);
    settings.m_dwSampleCount = 3;
    const std::string path = temp.Root() + "/results.per";
    settings.m_strPerformanceOutput = path.c_str();
    settings.m_counterConditions[0].AddMnemonic(1);
    // The results of an earlier run are there until this run's replace
    // them, keeping the file's mode.
    temp.Write("results.per", "earlier results");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(engine->Run());
    EXPECT_NE(std::find(runHost.events.begin(), runHost.events.end(), "message Output is in " + path),
              runHost.events.end());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The head record as the player reads it, then three rows.
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    CPlayerFileHeader head;
    head.Serialize(ar);
    EXPECT_EQ(head.m_nSampleCount, 3u);
    EXPECT_EQ(head.m_nCounterCount, 4);
    EXPECT_EQ(head.m_nTimerCount, 4);
    std::array<CString, 4> counters, timers;
    settings.GetCounterNames(counters);
    settings.GetTimerNames(timers);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(head.GetCounterName(j), counters[static_cast<size_t>(j)]);
        EXPECT_EQ(head.GetTimerName(j), timers[static_cast<size_t>(j)]);
    }
    // The command 180 that starts the run takes the board's first sample;
    // the rows are the next three.
    for (int s = 2; s <= 4; ++s) {
        for (int i = 0; i < 4; ++i) {
            DWORD v = 0;
            ar >> v;
            EXPECT_EQ(v, boardsim::Chip2Count(s, i) & 0xFFFFFF) << s << " " << i;
        }
        for (int i = 0; i < 4; ++i) {
            DWORD v = 0;
            ar >> v;
            EXPECT_EQ(v, boardsim::Chip2Time(s, i) & 0x3FFFFFFF) << s << " " << i;
        }
    }
    BYTE extra = 0;
    EXPECT_EQ(ar.Read(&extra, 1), 0u);
}

TEST_F(RunLoaders, PerformanceOutputOnlyWhenAskedAndAFailureIsReported)
{
    // Bit 4 clear: no file, no message.
    Connect();
    runHost.required = 3;
    settings.SetOptions(CAnalPrjSettings::optPerformance, CAnalPrjSettings::optCapture);
    const std::string path = temp.Root() + "/results.per";
    settings.m_strPerformanceOutput = path.c_str();
    ASSERT_TRUE(engine->Run());
    EXPECT_FALSE(platform::FileExists(path.c_str()));
    EXPECT_TRUE(std::none_of(runHost.events.begin(), runHost.events.end(),
                             [](const std::string& e) { return e.rfind("message", 0) == 0; }));

    // A folder that cannot take the file: the run says so and fails.
    CoreSpec core;
    core.sampleReadyAfter = 1;
    core.status = 0x04;
    Connect(core);
    runHost.required = 3;
    runHost.events.clear();
    settings.SetOptions(CAnalPrjSettings::optPerformanceFile, 0);
    settings.m_dwSampleCount = 1;
    settings.m_strPerformanceOutput = (temp.Root() + "/missing/results.per").c_str();
    EXPECT_FALSE(engine->Run());
    EXPECT_EQ(runHost.events.back(), "message Cannot write the output file " + temp.Root() + "/missing/results.per");

    // A sample count beyond what the file takes (as a project file may
    // hold it) is refused before anything is sampled.
    Connect(core);
    runHost.events.clear();
    settings.m_dwSampleCount = 0x1000000;
    settings.m_strPerformanceOutput = path.c_str();
    // A failed run keeps the earlier results.
    temp.Write("results.per", "earlier results");
    EXPECT_FALSE(engine->WritePerformanceOutput());
    ASSERT_FALSE(runHost.events.empty());
    EXPECT_EQ(runHost.events.back(), "message Sample No is larger than 1048576, the most an output file holds.");
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier results");
    EXPECT_TRUE(Matching("read (5, ").empty());
}

// --- a whole LoadMemories ----------------------------------------------------------------------------

TEST_F(RunLoaders, WholeLoadWithEveryPartOn)
{
    Connect();
    GiveProgram();
    settings.SetOptions(CAnalPrjSettings::optPerformance, 0);
    settings.m_bSecondPort = 1;
    settings.m_bTimingAnalyzer = 1;
    settings.m_dwTimingOption = 1;
    settings.m_bVBusMeasurement = 1;
    settings.m_dwLoopCounter = 300;
    settings.m_dwSampleCount = 5000;
    // No device emulation runs.
    Core().Poke(37, 0, {0});
    ASSERT_TRUE(engine->LoadMemories());
    ExpectGolden(GoldenText(Core()), "load-memories");
    // A failed write or command anywhere ends it with FALSE.
    const Lines clean = Log();
    for (size_t i = 0; i < clean.size(); ++i) {
        if (clean[i].rfind("read", 0) == 0)
            continue;
        SCOPED_TRACE(clean[i]);
        Connect();
        Core().Poke(37, 0, {0});
        Core().ClearLog();
        Core().FailAccess(static_cast<int>(i + 1));
        EXPECT_FALSE(engine->LoadMemories());
        // A memory whose write failed is written again by the next load:
        // its kept copy took nothing of the failed write.
        if (clean[i].find(" bytes") != std::string::npos) {
            Core().ClearLog();
            ASSERT_TRUE(engine->LoadMemories());
            const Lines again = Log();
            EXPECT_NE(std::find(again.begin(), again.end(), clean[i]), again.end());
        }
    }
}

} // namespace
