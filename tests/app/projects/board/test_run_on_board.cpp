// A project run on the simulated board: the engine, the analyzer hardware
// object and the hardware interface are the real ones, and what reaches the
// board is read back from the board's access log. The host of the run is
// scripted; waits go to a clock that only counts them.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/sequencer/Sequencer.h"

#include "app/hardware/HwTestSupport.h"
#include "support/RunHosts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace hwtest;
using boardsim::BoardCore;
using boardsim::CoreSpec;

// The program around a run, as a test scripts it; what the engine tells it
// is written down in order, but for the keep-alive bar, which these runs
// leave to the loaders' tests. The capture warning is shown until the
// user turns it off.
class ScriptedRunHost : public testsupport::CRecordingRunHost
{
public:
    ScriptedRunHost() { captureWarning = TRUE; }
    void ShowKeepAliveBar(BOOL) override {}
};

// Connect puts a 1000-byte file under each of these names in the temporary system folder, so a
// fixture test can load them. Other names the engine can form, such as QELT30B3P.bpf, are checked
// as text alone and get no file here; a fixture test that needs one must add it to this list
// first.
const char* const kAllBitstreams[] = {
    "QELT15B4HE.bpf", "QELT15B4FE.bpf", "QELT15B4HS.bpf", "QELT15B4FS.bpf", "QELT20B2HE.bpf",
    "QELT20B2FE.bpf", "QELT20B2HS.bpf", "QELT20B2FS.bpf", "QELT30B2A.bpf",  "QELT30B2P.bpf",
    "QELT30B4A.bpf",  "QELT30B4P.bpf",  "QELT15b4HE50.bpf", "QELT15b4FE50.bpf"};

// Each test drives the engine through this fixture and then reads what reached the board with Log
// or Logged. Connect can be called many times in one test: it replaces the board, the hardware
// object and the engine, while settings, runHost and analyzerHost keep what earlier steps left in
// them. A case must therefore set again every host field or setting it depends on.
class RunOnBoard : public ::testing::Test
{
protected:
    // Builds the chain from the board up: board, hardware object on the board's interface, engine
    // on the hardware object. The ASSERT inside leaves this function and not the calling test, so
    // a test goes on after a board that is not ready.
    void Connect(int boardType = 2, BOOL simulation = FALSE)
    {
        // The old objects go in the reverse order of their making, because the engine was given a
        // plain pointer to the hardware object, and that one a pointer to the board's interface
        // and clock.
        engine.reset();
        analyzer.reset();
        board.reset();
        CoreSpec core;
        core.boardType = boardType;
        board = std::make_unique<UsbBoard>(core);
        ASSERT_TRUE(board->Ready());
        for (const char* name : kAllBitstreams)
            temp.Write(name, std::string(1000, 'b'));
        board->Host().systemDataDir = (temp.Root() + "/").c_str();
        // Three hosts hold a board type of their own, and all must agree with the core's; a type
        // set in only some of them would mix two boards in one run.
        board->Host().boardType = boardType;
        analyzerHost.boardType = boardType;
        runHost.boardType = boardType;
        analyzer = std::make_unique<CAnalyzerHardware>();
        analyzer->SetInterface(&board->Interface());
        analyzer->SetHost(&analyzerHost, &board->Clock());
        analyzer->SetSimulationMode(simulation);
        engine = std::make_unique<CRunEngine>(analyzer.get());
        engine->SetRunHost(&runHost, &board->Clock());
        engine->AttachSettings(&settings);
        // Accesses made while connecting are dropped, so the log starts with the test's own calls
        // and a position in it can be turned into an access number for FailAccess.
        Core().ClearLog();
    }
    BoardCore& Core() { return board->Core(); }
    Lines Log() { return Core().LogText(); }
    // Whether the log holds a line starting with text.
    bool Logged(const std::string& text)
    {
        // Texts are compared from the start of the line, so a register can be named without its
        // value. The closing bracket matters: "write (11, 1)" finds "write (11, 1) 2C" but not
        // "write (11, 10) 01".
        const Lines log = Log();
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(text, 0) == 0; });
    }

    // Members are destroyed from the last to the first, so the engine goes before the hardware
    // object, and both before the settings, hosts and board they point to. Keep that order when
    // adding a member.
    testsupport::TempFolder temp;
    std::unique_ptr<UsbBoard> board;
    testsupport::CQuietAnalyzerHost analyzerHost;
    ScriptedRunHost runHost;
    CAnalPrjSettings settings;
    std::unique_ptr<CAnalyzerHardware> analyzer;
    std::unique_ptr<CRunEngine> engine;
};

// --- pattern texts ------------------------------------------------------------------------------

TEST(RunPatternTexts, AddressAndTimingPatterns)
{
    // Address patterns have bit 0 at the right end. In "1X0" the 1 is bit 2, giving value 4, and
    // the X is bit 1, giving mask 2. Another character, as in "1?1", takes up a position but sets
    // neither value nor mask, hence 5 and 0.
    struct Case
    {
        const char* text;
        DWORD value, mask;
    } cases[] = {{"1X0", 4, 2}, {"x1", 1, 2}, {"", 0, 0}, {"0000001", 1, 0}, {"XXXXXXX", 0, 0x7F}, {"1?1", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The outputs start at 99 so that the empty pattern, which must give 0 and 0, cannot pass
        // by leaving them untouched.
        DWORD value = 99, mask = 99;
        CRunEngine::ParsePatternBits(c.text, value, mask);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(mask, c.mask);
    }
    // Timing patterns count from the left as bit 0.
    BYTE value = 0, mask = 0;
    // From the left: 1 is bit 0, X bit 1, 0 bit 2, x bit 3, and the four ones are bits 4 to 7. The
    // value is 0x01 + 0xF0 = 0xF1 and the mask 0x02 + 0x08 = 0x0A.
    CRunEngine::ParseTimingPattern("1X0x1111", value, mask);
    EXPECT_EQ(value, 0xF1);
    EXPECT_EQ(mask, 0x0A);
    // The variables still hold 0xF1 and 0x0A from the call before, so this also shows that the
    // outputs are replaced and not merged. A shorter pattern leaves the upper bits 0.
    CRunEngine::ParseTimingPattern("X10X", value, mask);
    EXPECT_EQ(value, 0x02);
    EXPECT_EQ(mask, 0x09);
}

// --- bitstream choice ---------------------------------------------------------------------------

TEST(RunBitstreams, NamesByBoardSpeedAndMode)
{
    // On board types 0 and 1 the name ends in H or F for the speed and E or S for the mode (1 and
    // 2 give E, 3 and 4 give S). Types 2 and 3 have no speed in the name, just A or P for the
    // mode, and OE is added for variant 2 with the dual flag. Example: type 1, variant 2, speed 1,
    // mode 3 gives 20B3, F, S: QELT20B3FS.bpf.
    struct Case
    {
        int type, variant, dual, version, speed, mode;
        const char* name;
    } cases[] = {
        {0, 0, 0, 0, 0, 1, "QELT15B4HE.bpf"},  {0, 1, 1, 0, 1, 2, "QELT15B4FE.bpf"},
        {1, 2, 0, 0, 1, 3, "QELT20B3FS.bpf"},  {1, 0, 0, 0, 0, 4, "QELT20B2HS.bpf"},
        {2, 2, 1, 0, 0, 1, "QELT30B3AOE.bpf"}, {2, 2, 0, 0, 1, 3, "QELT30B3P.bpf"},
        {3, 2, 1, 0, 1, 4, "QELT30B4POE.bpf"}, {3, 0, 0, 0, 1, 1, "QELT30B4A.bpf"},
        // Modes above 4 (and 0) take the capture names; speed 0 high speed.
        {0, 0, 0, 0, 0, 7, "QELT15B4HE.bpf"},  {1, 0, 0, 0, 3, 0, "QELT20B2FE.bpf"},
        // Hardware version 2 on board type 0: one pair for every mode.
        {0, 0, 0, 2, 1, 1, "QELT15b4FE50.bpf"}, {0, 0, 0, 2, 1, 3, "QELT15b4FE50.bpf"},
        {0, 2, 1, 3, 0, 4, "QELT15b4HE50.bpf"},
        // Variant 3 names no file.
        {2, 3, 0, 0, 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(CRunEngine::BitstreamName(c.type, c.variant, c.dual, c.version, c.speed, c.mode).c_str(),
                     c.name);
    }
}

TEST(RunBitstreams, LoadedPathComparedWithoutFolderCaseOrExtension)
{
    ScriptedRunHost host;
    CRunEngine engine;
    // This engine has no hardware object and no clock, so the comparison has to work from the
    // host's board values and the given path alone.
    engine.SetRunHost(&host, nullptr);
    host.boardType = 3;
    struct Case
    {
        const char* path;
        int speed, mode;
        bool loaded;
    } cases[] = {
        {"/opt/ostrelva/Bitstreams/QELT30B4A.BPF", 1, 1, true},
        {"C:\\Suite\\System\\qelt30b4a.bpf", 0, 2, true},
        {"QELT30B4A", 1, 1, true},
        {"QELT30B4P.bpf", 1, 1, false},
        {"/x/QELT30B4A.bpf/", 1, 3, false},
        {"", 1, 1, false},
    };
    // The wanted name is formed from the host's board type with the asked speed and mode. Type 3
    // has no speed in its names and modes 1 and 2 share a file, which is why speed 0 with mode 2
    // matches the same file as speed 1 with mode 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(engine.IsBitstreamLoaded(c.speed, c.mode, c.path) != FALSE, c.loaded);
    }
    // A negative dual-role flag is read as 0 and stored back.
    host.variant = 2;
    // Taken as a set flag, -3 would add OE to the name for variant 2 and the plain QELT30B4A.bpf
    // would no longer match.
    host.dualRole = -3;
    EXPECT_TRUE(engine.IsBitstreamLoaded(1, 1, "QELT30B4A.bpf"));
    EXPECT_EQ(host.dualRole, 0);
}

TEST_F(RunOnBoard, ReloadMatrixOfTheHardwareMode)
{
    // Here required is the mode asked for, and loaded and loadedPath are what the host records.
    // The speed is that of the tested call, and engineSpeed that of the engine's previous load, -1
    // for none. In the first type 0 case the recorded name already fits speed 0, yet the board is
    // programmed, because the engine last loaded at speed 1.
    struct Case
    {
        const char* what;
        int boardType, required, loaded;
        const char* loadedPath;
        int speed, engineSpeed;
        bool programs;
        int loadedAfter;
    } cases[] = {
        {"same mode and file", 2, 1, 1, "QELT30B2A.bpf", 1, 1, false, 1},
        {"capture to performance", 2, 3, 1, "QELT30B2A.bpf", 1, 1, true, 3},
        {"performance file already loaded for performance", 2, 4, 3, "QELT30B2P.bpf", 0, 0, false, 3},
        {"other file in the same mode", 2, 2, 1, "QELT30B2P.bpf", 1, 1, true, 2},
        {"nothing loaded, no mode asked", 2, 0, 0, "", 1, -1, true, 2},
        {"no mode asked, capture file loaded", 2, 0, 3, "QELT30B2A.bpf", 1, 1, false, 3},
        {"mode above 4", 2, 5, 0, "", 1, -1, false, 0},
        {"fixed-speed board, speed change", 0, 1, 1, "QELT15B4HE.bpf", 0, 1, true, 1},
        {"other board, speed only in the name", 3, 1, 1, "QELT30B4A.bpf", 0, 1, false, 1},
        {"fixed-speed board, speed change of name", 1, 1, 1, "QELT20B2HE.bpf", 1, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connect(c.boardType);
        runHost.required = c.required;
        runHost.loaded = c.loaded;
        runHost.loadedPath = c.loadedPath;
        if (c.engineSpeed >= 0) {
            // Reach the engine's loaded speed by a load of its own.
            const int keepRequired = runHost.required;
            const CString keepPath = runHost.loadedPath;
            // Mode 1 with nothing recorded as loaded makes this call program the board at
            // engineSpeed. The load changes the host's record, so the values of the case are put
            // back before the call under test.
            runHost.required = 1;
            runHost.loaded = 0;
            ASSERT_TRUE(engine->LoadHardwareMode(c.engineSpeed, FALSE));
            runHost.required = keepRequired;
            runHost.loaded = c.loaded;
            runHost.loadedPath = keepPath;
        }
        // The preparing load above has already been counted, so programming is judged by the
        // growth of the count. The call itself returns true in all cases, also when there is
        // nothing to load, as for mode 5.
        const int loadsBefore = Core().BitstreamLoads();
        EXPECT_TRUE(engine->LoadHardwareMode(c.speed, FALSE));
        EXPECT_EQ(Core().BitstreamLoads() > loadsBefore, c.programs);
        EXPECT_EQ(runHost.loaded, c.loadedAfter);
    }
}

TEST_F(RunOnBoard, ReprogrammingAskedAboutARunningEmulation)
{
    struct Case
    {
        BOOL quiet, confirm;
        bool asked, programs;
    } cases[] = {{FALSE, FALSE, true, false}, {FALSE, TRUE, true, true}, {TRUE, FALSE, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quiet << c.confirm);
        Connect(2);
        // Asking for mode 3 while mode 1 is recorded makes a reload necessary; without that there
        // would be nothing to ask the user about.
        runHost.required = 3;
        runHost.loaded = 1;
        runHost.emulationActive = TRUE;
        runHost.quiet = c.quiet;
        runHost.confirm = c.confirm;
        // The host outlives Connect, so a question left from the case before would otherwise be
        // counted again.
        runHost.events.clear();
        EXPECT_EQ(engine->LoadHardwareMode(1, FALSE) != FALSE, c.programs);
        EXPECT_EQ(Core().BitstreamLoads() > 0, c.programs);
        const bool asked = std::count(runHost.events.begin(), runHost.events.end(), "emulation question") > 0;
        EXPECT_EQ(asked, c.asked);
        // Cancel leaves the loaded mode as it was.
        EXPECT_EQ(runHost.loaded, c.programs ? 3 : 1);
    }
    // A board that fails its access test is programmed even when the names
    // match.
    Connect(2);
    // Quiet is still on from the last case, so the active emulation raises no question here. Mode
    // and name both match, which leaves the failed access test as the reason to program.
    runHost.required = 1;
    runHost.loaded = 1;
    runHost.loadedPath = "QELT30B2A.bpf";
    Core().QueueReads(11, 2, {0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_TRUE(engine->LoadHardwareMode(1, FALSE));
    EXPECT_GT(Core().BitstreamLoads(), 0);
}

// --- the run-control word -------------------------------------------------------------------

TEST(RunControlWord, BitsFromTheSettings)
{
    using S = CAnalPrjSettings;
    // The plain word 0x086010 has bits 4, 13, 14 and 19 set, and the other cases differ from it by
    // a few bits. Bits 14 and 15 follow the speed: 1 sets bit 14, 0 sets bit 15, 3 sets neither.
    // The external clock sets bit 5, but at bus speed code 4 it sets bit 20 instead.
    struct Case
    {
        const char* what;
        std::function<void(S&)> set;
        // Bit 17 of the previous word decides bit 8 of the new one: clear in 0x010000, it sets bit
        // 8 unless the second-port mode is on; set in 0x030000, it leaves bit 8 clear. Bit 16 is
        // not carried over, as the plain case shows: it is set before and clear after.
        DWORD previous;
        BOOL port2Mode;
        DWORD word;
    } cases[] = {
        {"plain capture at full speed, no module", [](S&) {}, 0x030000, FALSE, 0x086000 | 0x10},
        {"module fitted sets bit 8", [](S&) {}, 0x010000, FALSE, 0x086110},
        {"second-port mode clears bit 8", [](S& s) { s.m_bSecondPort = 1; }, 0x010000, TRUE, 0x086011},
        {"high speed", [](S& s) { s.SetAnalyzerSpeed(0); }, 0x030000, FALSE, 0x08A010},
        {"automatic speed", [](S& s) { s.SetAnalyzerSpeed(3); }, 0x030000, FALSE, 0x082010},
        {"performance project", [](S& s) { s.SetOptions(S::optPerformance, S::optCapture); }, 0x030000, FALSE, 0x086016},
        {"timing analyzer and trigger option, test mode",
         [](S& s) {
             s.m_bTimingAnalyzer = 1;
             s.m_dwTimingOption = 1;
             s.m_bHighSpeedTestMode = 1;
         },
         0x030000, FALSE, 0x087610},
        {"VBus only", [](S& s) { s.m_bVBusMeasurement = 1; }, 0x030000, FALSE, 0x096010},
        {"current only", [](S& s) { s.m_bCurrentMeasurement = 1; }, 0x030000, FALSE, 0x096010},
        {"both measurements leave bit 16 clear",
         [](S& s) {
             s.m_bVBusMeasurement = 1;
             s.m_bCurrentMeasurement = 1;
         },
         0x030000, FALSE, 0x086010},
        {"current-chip kind 0 and 1",
         [](S& s) {
             s.m_dwCurrentChipOption = 1;
             s.m_dwCurrentChipKind = 1;
         },
         0x030000, FALSE, 0x0C6010},
        {"external clock", [](S& s) { s.m_bExternalClock = 1; }, 0x030000, FALSE, 0x086030},
        {"external clock at bus speed code 4",
         [](S& s) {
             s.m_bExternalClock = 1;
             s.m_nBusSpeedCode = 4;
         },
         0x030000, FALSE, 0x186010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S settings;
        // Program speed, mode and analyzer speed are fixed before the case changes anything, so
        // the expected words do not hang on the defaults of the settings. The case runs last and
        // may override them.
        settings.m_exrProgram.SetSpeed(0);
        settings.m_exrProgram.SetMode(0);
        settings.SetAnalyzerSpeed(1);
        c.set(settings);
        char text[16];
        const DWORD word = CRunEngine::ComputeRunControl(settings, c.previous, c.port2Mode, settings.GetAnalyzerSpeed(),
                                                         settings.m_bExternalClock, settings.m_nBusSpeedCode);
        // Both words are compared as six hex digits so that a failure shows the differing bits in
        // hex. The buffer holds the longest 32-bit value, eight digits and the terminator.
        std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(word));
        char want[16];
        std::snprintf(want, sizeof want, "%06X", static_cast<unsigned>(c.word));
        EXPECT_STREQ(text, want);
    }
}

// --- the run --------------------------------------------------------------------------------

TEST_F(RunOnBoard, RunProgramsOnceThenWritesRegistersOnly)
{
    Connect(2);
    // Each byte of the counter is different, so the log shows the byte order: the low byte 01 goes
    // to (11, 9) and the high byte 03 to (11, 11).
    settings.m_dwLoopCounter = 0x030201;
    ASSERT_TRUE(engine->Run());
    EXPECT_TRUE(runHost.runFlag);
    const int loads = Core().BitstreamLoads();
    EXPECT_EQ(loads, 1);
    Lines log = Log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front(), "command 150");
    // The run ends with the board reset and then command 180. Nothing may be written after them,
    // so new register writes belong before this pair.
    EXPECT_EQ(Lines(log.end() - 2, log.end()), Lines({"command 150", "command 180"}));
    EXPECT_TRUE(Logged("write (35, 0) 4096 bytes"));
    EXPECT_TRUE(Logged("write (11, 9) 01"));
    EXPECT_TRUE(Logged("write (11, 11) 03"));
    BYTE id[16] = {};
    engine->GetRunId(id);
    // Byte 6 carries the version in its upper half and byte 8 the variant in its top two bits, as
    // the UUID standard lays them out.
    EXPECT_EQ(id[6] >> 4, 4);  // a version-4 identifier
    EXPECT_EQ(id[8] & 0xC0, 0x80);
    BYTE first[16];
    std::copy(id, id + 16, first);

    // The second run of the same project reprograms nothing, yet resets the
    // board and waits a second again.
    runHost.loadedPath = "QELT30B2A.bpf";
    board->Clock().waits.clear();
    Core().ClearLog();
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(Core().BitstreamLoads(), loads);
    EXPECT_EQ(std::count(board->Clock().waits.begin(), board->Clock().waits.end(), 1000u), 1);
    EXPECT_TRUE(Logged("write (10, 0) A5"));
    engine->GetRunId(id);
    EXPECT_FALSE(std::equal(id, id + 16, first));

    // Stop must cause exactly one command and one event, so what the second run left in both
    // records is cleared first.
    runHost.events.clear();
    Core().ClearLog();
    EXPECT_TRUE(engine->Stop());
    EXPECT_EQ(Log(), Lines({"command 165"}));
    EXPECT_EQ(runHost.events, Lines({"indicator hidden"}));
}

TEST_F(RunOnBoard, CountersByBoardKind)
{
    // Counts go out low byte first: 300 is 0x012C, so type 2 gets 2C, 01, 00, while type 0 gets 2C
    // in (11, 1). A retry count of 0 is written as 0x8000, seen as 00 and then 80, whereas 0x1234
    // is written unchanged as 34 and 12.
    struct Case
    {
        int boardType;
        DWORD loop, nak, err;
        Lines present, absent;
    } cases[] = {
        {0, 300, 0, 0, {"write (11, 1) 2C"}, {"write (11, 9)", "write (11, 12)", "write (11, 14)", "write (10, 7)"}},
        {2, 300, 0, 0, {"write (11, 9) 2C", "write (11, 10) 01", "write (11, 11) 00", "write (11, 14) 00",
                        "write (11, 15) 80", "write (11, 12) 00", "write (11, 13) 80"}, {"write (11, 1)"}},
        {3, 1, 0x1234, 7, {"write (11, 14) 34", "write (11, 15) 12", "write (11, 12) 07", "write (11, 13) 00"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boardType);
        Connect(c.boardType);
        settings.m_dwLoopCounter = c.loop;
        settings.m_dwNakRetry = c.nak;
        settings.m_dwErrorRetry = c.err;
        ASSERT_TRUE(engine->LoadMemories());
        for (const std::string& line : c.present)
            EXPECT_TRUE(Logged(line)) << line;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(Logged(line)) << line;
    }
}

TEST_F(RunOnBoard, SampleCountAboveTheMemoryIsLoweredInTheSettings)
{
    Connect(2);
    // The size is asked from the hardware object, so the test holds for whatever memory the
    // simulated board reports.
    const DWORD memory = static_cast<DWORD>(analyzer->GetSampleMemorySize());
    settings.m_dwSampleCount = memory + 1;
    settings.m_dwPreTrigger = 25;
    ASSERT_TRUE(engine->LoadMemories());
    EXPECT_EQ(settings.m_dwSampleCount, memory);
    EXPECT_EQ(runHost.events, Lines({"message Sample No is larger than available memory."}));
    // Post-trigger count: 75 % of the memory.
    const DWORD post = memory / 4 * 3;
    char line[40];
    std::snprintf(line, sizeof line, "write (4, 140) %02X", static_cast<unsigned>(post & 0xFF));
    EXPECT_TRUE(Logged(line));
    // Quiet: lowered without a message.
    Connect(2);
    // The limit still applies when the host is quiet; only the message goes away. The memory size
    // from above is reused because the board type is the same.
    runHost.quiet = TRUE;
    runHost.events.clear();
    settings.m_dwSampleCount = memory + 100;
    ASSERT_TRUE(engine->LoadMemories());
    EXPECT_EQ(settings.m_dwSampleCount, memory);
    EXPECT_TRUE(runHost.events.empty());
}

TEST_F(RunOnBoard, CaptureWarningOnlyForLinkCodesOneThreeAndFailure)
{
    // Codes 1 and 3 are shown as they are, and 0, 7 and 15 show nothing. The remaining states
    // tried, 2 and 9, are both shown as 16.
    struct Case
    {
        int state;  // bits 3 to 6 of (10, 8)
        int shown;  // the code shown, -1 none
    } cases[] = {{0, -1}, {1, 1}, {3, 3}, {7, -1}, {15, -1}, {2, 16}, {9, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Connect(2);
        // The state has to be placed after Connect, which makes a new board. Shifted by 3, state
        // 15 becomes 0x78 and fills bits 3 to 6.
        Core().Poke(10, 8, {static_cast<std::uint8_t>(c.state << 3)});
        runHost.events.clear();
        // A shown warning takes this flag down, and the host is kept between cases, so it is
        // raised again each time.
        runHost.captureWarning = TRUE;
        runHost.keepShowing = FALSE;
        ASSERT_TRUE(engine->Run());
        const bool shown = c.shown >= 0;
        const std::string text = "capture warning " + std::to_string(c.shown);
        EXPECT_EQ(std::count(runHost.events.begin(), runHost.events.end(), text), shown ? 1 : 0);
        // "Don't show again" ticked: the flag goes down only when shown.
        EXPECT_EQ(runHost.captureWarning != FALSE, !shown);
    }
    // A cleared check skips the warning once.
    Connect(2);
    Core().Poke(10, 8, {1 << 3});
    engine->SetCaptureWarningCheck(FALSE);
    runHost.events.clear();
    ASSERT_TRUE(engine->Run());
    EXPECT_TRUE(runHost.events.empty());
    EXPECT_TRUE(engine->GetCaptureWarningCheck());
}

TEST_F(RunOnBoard, SimulationRunsWithoutTouchingTheBoard)
{
    Connect(2, TRUE);
    // The mode is recorded as loaded although no bitstream is sent, and the first poll already
    // reports the end of the run and takes the run flag down.
    ASSERT_TRUE(engine->Run());
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(runHost.loaded, 1);
    EXPECT_TRUE(engine->PollRunEnd());
    EXPECT_FALSE(runHost.runFlag);
}

TEST_F(RunOnBoard, AFailedWriteOrCommandEndsTheRunWithFalse)
{
    // A clean run's accesses. Two kinds are the hardware object's own
    // business and left out: the identity question (command 0, whose answer
    // is the identity read) and the board reset that closes a bitstream
    // load (the run resets the board again before it starts).
    Connect(2);
    ASSERT_TRUE(engine->Run());
    const Lines clean = Log();
    ASSERT_GT(clean.size(), 20u);
    // Position of the bitstream load in the clean log. The failure loop includes this access but
    // skips those between it and the next board reset.
    const size_t bitstream = static_cast<size_t>(
        std::find_if(clean.begin(), clean.end(), [](const std::string& l) { return l.rfind("board bitstream", 0) == 0; }) -
        clean.begin());
    ASSERT_LT(bitstream, clean.size());
    const size_t loadEnd = static_cast<size_t>(std::find(clean.begin() + static_cast<long>(bitstream), clean.end(),
                                                         "command 150") - clean.begin());
    // Each round repeats the clean run on a fresh board with one access made to fail. This relies
    // on the run making its accesses in the same order every time, since the failing one is picked
    // by position.
    for (size_t i = 0; i < clean.size(); ++i) {
        if (clean[i] == "command 0" || (i > bitstream && i < loadEnd) || clean[i].rfind("read", 0) == 0)
            continue;
        SCOPED_TRACE(clean[i]);
        Connect(2);
        // Log positions start at 0 and access numbers at 1. The call must follow Connect, which
        // replaces the board.
        Core().FailAccess(static_cast<int>(i + 1));
        EXPECT_FALSE(engine->Run());
        // The failed access must be the last line of the log: the run stops there and sends the
        // board nothing more.
        EXPECT_EQ(Log().back().find(" failed") != std::string::npos ||
                      Log().back().find(" unanswered") != std::string::npos,
                  true);
    }
}


// The memory writes of the log ("write (3, 0) 4096 bytes" lines), the
// endpoint memory's clearing left out.
Lines MemoryWrites(const Lines& log)
{
    // The order of the writes is kept, so comparing two results checks the sequence and sizes as
    // well as the targets.
    Lines writes;
    for (const std::string& line : log)
        if (line.rfind("write (", 0) == 0 && line.find(" bytes") != std::string::npos &&
            line.rfind("write (35,", 0) != 0)
            writes.push_back(line);
    return writes;
}

TEST_F(RunOnBoard, MemoriesAreWrittenOnlyWhenChanged)
{
    Connect(2);
    settings.m_sequencer = CSequencer();
    ASSERT_TRUE(engine->Run());
    const Lines first = MemoryWrites(Log());
    // Packet memory, three timer/counter regions, state and event memories.
    ASSERT_GE(first.size(), 5u);

    // The same project again: registers only.
    runHost.loadedPath = "QELT30B2A.bpf";
    // Board, hardware object and engine are kept from the first run. A call to Connect here would
    // lose what the engine knows of the memories, and everything would be written again.
    Core().ClearLog();
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(MemoryWrites(Log()), Lines());
    // A register write proves that the run reached the board; an empty list of memory writes alone
    // would also fit a run that did nothing.
    EXPECT_TRUE(Logged("write (15, 0)"));

    // After a reprogramming every memory is written again.
    runHost.required = 3;
    ASSERT_TRUE(engine->LoadHardwareMode(1, FALSE));
    runHost.required = 1;
    // Mode 1 is recorded again but with an empty path, which matches no file name, so the run
    // cannot take the board as already loaded.
    runHost.loaded = 1;
    runHost.loadedPath = "";
    Core().ClearLog();
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(MemoryWrites(Log()), first);
}

TEST_F(RunOnBoard, AMemoryWriteThatFailedIsWrittenAgainNextRun)
{
    Connect(2);
    ASSERT_TRUE(engine->Run());
    const Lines first = MemoryWrites(Log());
    ASSERT_FALSE(first.empty());
    for (const std::string& target : first) {
        SCOPED_TRACE(target);
        Connect(2);
        // Fail exactly that memory's write in the first run.
        ASSERT_TRUE(engine->Run());
        // The position is found anew for each memory because the host keeps its state between
        // rounds. After the first round loadedPath names the file, so a later run may make fewer
        // accesses before the same write.
        const Lines clean = Log();
        const size_t at = static_cast<size_t>(std::find(clean.begin(), clean.end(), target) - clean.begin());
        Connect(2);
        Core().FailAccess(static_cast<int>(at + 1));
        EXPECT_FALSE(engine->Run());
        // The next run finds the kept copy unchanged and writes it.
        runHost.loadedPath = "QELT30B2A.bpf";
        // There is no Connect between the failed run and this one, since the test is about what
        // the engine remembers after the failure.
        Core().ClearLog();
        ASSERT_TRUE(engine->Run());
        const Lines again = MemoryWrites(Log());
        EXPECT_NE(std::find(again.begin(), again.end(), target), again.end());
    }
}

TEST_F(RunOnBoard, PartialCaptureWordFromTheSettings)
{
    // Worked through for the first case: (5, 0) is the offset 2; (5, 2) is 0x0E, which is offset 2
    // + count 10 + 2. Endpoint 1X0X has value 8 and mask 5, packed as 0x58 with the mask in the
    // upper half. (5, 5) and (5, 6) are the address value and mask, and (5, 7) joins the list bits
    // 1 with the switch 4 to give 05.
    struct Case
    {
        DWORD on, listIndex;
        const char* address;
        const char* endpoint;
        DWORD bytes, offset;
        Lines words;
    } cases[] = {
        // List index 5 keeps its two bits (1); bit 26 is the switch alone.
        {1, 5, "05", "1X0X", 10, 2,
         {"write (5, 0) 02", "write (5, 1) 00", "write (5, 2) 0E", "write (5, 3) 00", "write (5, 4) 58",
          "write (5, 5) 05", "write (5, 6) 00", "write (5, 7) 05"}},
        {0, 3, "XX", "XXXX", 0, 0,
         {"write (5, 0) 00", "write (5, 1) 00", "write (5, 2) 02", "write (5, 3) 00", "write (5, 4) F0",
          "write (5, 5) 00", "write (5, 6) 7F", "write (5, 7) 03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Connect(2);
        // All six fields are set in each case because the settings live through Connect, and a
        // field left out would keep the value of the case before.
        settings.m_bPartialPayload = c.on;
        settings.m_dwPartialListIndex = c.listIndex;
        settings.m_strPartialAddress = c.address;
        settings.m_strPartialEndpoint = c.endpoint;
        settings.m_dwPartialByteCount = c.bytes;
        settings.m_dwPartialOffset = c.offset;
        ASSERT_TRUE(engine->LoadMemories());
        Lines group5;
        for (const std::string& line : Log())
            if (line.rfind("write (5, ", 0) == 0)
                group5.push_back(line);
        // Comparing whole lists demands exactly these eight writes in ascending order, with no
        // second write to the group.
        EXPECT_EQ(group5, c.words);
    }
}

} // namespace
