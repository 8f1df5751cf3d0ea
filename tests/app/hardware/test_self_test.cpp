// The self-test of the board's memories against the simulated board: the
// items of both modes on every board type, with and without a memory module,
// compared in order with the memories each board has; faults injected per
// memory, in the board's own tests and in the expansion memory; a failed
// access, a stop and the fault log; the two threads over the queue.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/SelfTest.h"

#include "HwTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace hwtest;
using boardsim::BoardCore;
using boardsim::CoreSpec;

// The memories tested before the capture memories, by board type.
Lines BoardMemories(int type)
{
    // The result is compared element by element with the engine's items, so the order of these
    // pushes is part of what the tests check, and a memory inserted in the wrong place fails them
    // even when its name is right.
    Lines names;
    if (type != 0)
        names = {"Analyzer2 Packets RAM", "Exerciser RAM"};
    // Type 0 skips both of these blocks, so its list starts at "Packet RAM". Types 1 to 3 have
    // three entries in front of it.
    if (type != 0)
        names.push_back("Inrush Current RAM");
    names.push_back("Packet RAM");
    names.push_back("Sequencer Event RAM");
    // Types 2 and 3 have these two memories, types 0 and 1 do not. The capture entries below split
    // the types differently, pairing 1 with 2 and 0 with 3, so the two conditions cannot be
    // merged.
    if (type >= 2) {
        names.push_back("Timing Analyzer RAM");
        names.push_back("Device Mode Exerciser RAM");
    }
    // Types 1 and 2 test their capture banks as images, 0 and 3 let the
    // board test them.
    if (type == 1 || type == 2) {
        names.push_back("OnBoard Sampling RAM Bank1");
        names.push_back("OnBoard Sampling RAM Bank2");
        names.push_back("OnBoard Protocol Error RAM");
    } else {
        // The bank names match the other branch, but the last entry here is "OnBoard Protocol
        // Error" without "RAM". The comparison is on exact text, so the difference must stay.
        names.push_back("OnBoard Sampling RAM Bank1");
        names.push_back("OnBoard Sampling RAM Bank2");
        names.push_back("OnBoard Protocol Error");
    }
    return names;
}

// Expected items of the expansion module, chosen by its module code. Code 0 gives 8 sampling and 4
// protocol error banks (12 items), code 1 gives 16 and 8 (24 items), code 2 gives 32 and 16 (48
// items). Any other code gives an empty list, which is how the tests use code 3 for a board
// without a module.
Lines ExpansionBanks(int code)
{
    Lines names;
    const int n = code == 0 ? 8 : code == 1 ? 16 : code == 2 ? 32 : 0;
    for (int bank = 1; bank <= n; ++bank)
        names.push_back("UMem Sampling RAM Bank" + std::to_string(bank));
    // Error banks are half as many as sampling banks and come after the whole sampling series, not
    // interleaved with it.
    for (int bank = 1; bank <= n / 2; ++bank)
        names.push_back("UMem Protocol Error RAM Bank" + std::to_string(bank));
    return names;
}

// Every item "Testing <name> OK", except those named failing.
Lines AllOk(const Lines& names, const Lines& failing = {})
{
    Lines texts;
    for (const std::string& n : names) {
        // The match is on the whole name. A name in failing that is not in names changes nothing
        // here, so a misspelt one shows up as an "OK" expected where the run reports "Error".
        const bool bad = std::find(failing.begin(), failing.end(), n) != failing.end();
        texts.push_back("Testing " + n + (bad ? " Error" : " OK"));
    }
    return texts;
}

// The first list is taken by value, so appending works on a copy and the caller's list stays as it
// was.
Lines Cat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies the queue's item texts in index order. The tests call it after the engine has returned on
// the same thread, so the count does not move while it loops.
Lines Texts(CTstResultQueue& queue)
{
    Lines texts;
    for (int i = 0; i < queue.GetCount(); ++i) {
        CTstResultItem* item = nullptr;
        EXPECT_EQ(queue.GetAt(i, item), CTstResultQueue::kItem);
        texts.push_back(item->GetText().c_str());
    }
    return texts;
}

// A clock that acts at each wait of the expansion test's poll (500 ms),
// told the number of the poll.
struct ActingClock : IHwClock
{
    std::function<void(int polls)> act;
    int polls = 0;
    ULONGLONG now = 0;
    void Wait(DWORD ms) override
    {
        // Time moves by the requested amount without sleeping, so long polls cost no real time
        // while Now() still advances for code that measures it.
        now += ms;
        // The counter sits behind the check of act, so polls are counted only while an action is
        // set. Waits of another length pass without calling it.
        if (ms == 500 && act)
            act(++polls);
    }
    ULONGLONG Now() override { return now; }
};

// A board of a type on the hardware-access-layer wire with the analyzer
// object over it; the engine runs on the test's thread.
class SelfTestRun : public ::testing::Test
{
protected:
    // Replaces the board and analyzer with fresh ones, so faults, failures and edits made on an
    // earlier board do not carry over. It must run before Run() or Context() are used, since they
    // rely on the analyzer and board type set here. The queue, the log folder and the told
    // messages are not reset.
    void Connect(CoreSpec core, const Backend* backend = nullptr)
    {
        // The analyzer holds a pointer to the board's interface and clock, so it goes before the
        // board does.
        analyzer.reset();
        board.reset();
        board = backend ? backend->connect(core) : std::make_unique<HalBoard>(core);
        // A fatal assertion in a helper leaves only the helper. The calling test would carry on
        // after it.
        ASSERT_TRUE(board->Ready());
        board->Host().boardType = core.boardType;
        board->Host().boardVariant = core.boardVariant;
        analyzer = std::make_unique<CAnalyzerHardware>();
        analyzer->SetInterface(&board->Interface());
        analyzer->SetHost(nullptr, &board->Clock());
        analyzer->SetSimulationMode(FALSE);
        boardType = core.boardType;
        // Drops the accesses made while connecting, so positions in the log count from the start
        // of the run that follows. The failed-access test depends on that.
        Core().ClearLog();
    }
    BoardCore& Core() { return board->Core(); }
    FakeClock& Clock() { return board->Clock(); }
    // Built anew for each engine, so a logDir set after Connect() still takes effect. The seed is
    // the same each time, and the messages the engine tells are collected in the fixture's list.
    selftest::SEngineContext Context()
    {
        selftest::SEngineContext c;
        c.boardType = boardType;
        c.debugLogDir = logDir;
        c.seed = 7;
        c.tell = [this](const char* text) { told.push_back(text); };
        return c;
    }
    // The items of one run of a mode.
    Lines Run(int mode)
    {
        // A new engine for each call, run synchronously, so the queue is complete when Run()
        // returns. The queue itself is shared by the calls, and the tests expect it to hold the
        // latest run's items alone.
        CTstLowLevelEngine engine(*analyzer, Clock(), Context());
        engine.SetMode(mode);
        engine.SetQueue(&queue);
        engine.Run();
        EXPECT_TRUE(queue.IsDone());
        return Texts(queue);
    }

    // Members are destroyed in reverse order of declaration, so the analyzer declared after the
    // board goes first, as in Connect().
    std::unique_ptr<BoardConnection> board;
    std::unique_ptr<CAnalyzerHardware> analyzer;
    CTstResultQueue queue;
    int boardType = 2;
    CString logDir;
    Lines told;
};

// --- the items of each board ------------------------------------------------------------------

TEST_F(SelfTestRun, BothModesGiveEachBoardsMemoriesInOrderWithAndWithoutAModule)
{
    for (int mode : {selftest::kQuick, selftest::kAdvanced}) {
        for (int type = 0; type <= 3; ++type) {
            // Code 3 stands for no module, and codes 0 and 2 are the smallest and largest module
            // that ExpansionBanks() knows.
            for (int code : {3, 0, 2}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " type " + std::to_string(type) + " module " +
                             std::to_string(code));
                CoreSpec core;
                core.boardType = type;
                core.moduleCode = static_cast<std::uint8_t>(code);
                Connect(core);
                Core().KeepLog(false);
                EXPECT_EQ(Run(mode), AllOk(Cat(BoardMemories(type), ExpansionBanks(code))));
            }
        }
    }
}

// The board stays connected but must see no access at all. The expected list still has expansion
// banks, because in simulation the module comes from the simulation and not from the board's spec.
TEST_F(SelfTestRun, InSimulationEveryMemoryPassesWithoutTouchingTheBoard)
{
    for (int mode : {selftest::kQuick, selftest::kAdvanced}) {
        for (int type = 0; type <= 3; ++type) {
            SCOPED_TRACE(type);
            CoreSpec core;
            core.boardType = type;
            Connect(core);
            analyzer->SetSimulationMode(TRUE);
            // The clock records its waits, and clearing them leaves those of this run for the
            // count below.
            Clock().waits.clear();
            // The simulated module has 16 banks.
            EXPECT_EQ(Run(mode), AllOk(Cat(BoardMemories(type), ExpansionBanks(1))));
            EXPECT_TRUE(Core().Log().empty());
            // The expansion banks come 100 ms apart.
            EXPECT_GE(std::count(Clock().waits.begin(), Clock().waits.end(), 100u), 24);
        }
    }
}

// --- faults in the memories ----------------------------------------------------------------------

struct SFault
{
    // Names the row in the failure trace, since the loop runs all rows through the same assertion.
    const char* what;
    int boardType;
    int mode;
    // Sets up the board.
    void (*inject)(BoardCore& core);
    // The memories expected to report "Error". The others on that board must still report "OK", so
    // a fault that spills over into a second memory fails the row.
    Lines failing;
};

TEST_F(SelfTestRun, QuickFindsTiedAddressLinesAndAdvancedStuckBits)
{
    // The first argument of the inject calls is the memory's group, the second the address line or
    // data bit. Bits count through the record's bytes: bit 13 is bit 5 of byte 1 and bit 14 is bit
    // 6, both in the high nibble, while bit 9 is bit 1 and lies in the low nibble that both
    // sampling banks use. The rows mix the modes, so tied lines are also tried in advanced mode
    // and stuck bits in quick mode.
    const SFault faults[] = {
        {"tied line in the packet memory", 2, selftest::kQuick,
         [](BoardCore& c) { c.TieAddressLine(1, 6, false); }, {"Packet RAM"}},
        {"tied line high in the timing memory", 3, selftest::kQuick,
         [](BoardCore& c) { c.TieAddressLine(34, 10, true); }, {"Timing Analyzer RAM"}},
        {"tied line in the sequencer events", 0, selftest::kAdvanced,
         [](BoardCore& c) { c.TieAddressLine(2, 3, false); }, {"Sequencer Event RAM"}},
        {"stuck bit in the exerciser memory", 1, selftest::kAdvanced,
         [](BoardCore& c) { c.StickDataBit(3, 17, true); }, {"Exerciser RAM"}},
        {"stuck bit in the device-mode memory", 2, selftest::kQuick,
         [](BoardCore& c) { c.StickDataBit(36, 30, false); }, {"Device Mode Exerciser RAM"}},
        // Byte 1 of the sampling records: bank 2 keeps only its low nibble,
        // so a stuck bit above it fails bank 1 alone.
        {"stuck high nibble bit in the sampling banks", 2, selftest::kQuick,
         [](BoardCore& c) { c.StickDataBit(0, 13, true); }, {"OnBoard Sampling RAM Bank1"}},
        {"stuck high nibble bit, advanced", 1, selftest::kAdvanced,
         [](BoardCore& c) { c.StickDataBit(0, 14, false); }, {"OnBoard Sampling RAM Bank1"}},
        {"stuck low nibble bit fails both banks", 2, selftest::kAdvanced,
         [](BoardCore& c) { c.StickDataBit(0, 9, true); },
         {"OnBoard Sampling RAM Bank1", "OnBoard Sampling RAM Bank2"}},
        {"tied line in the protocol errors", 1, selftest::kQuick,
         [](BoardCore& c) { c.TieAddressLine(12, 14, false); }, {"OnBoard Protocol Error RAM"}},
    };
    for (const SFault& f : faults) {
        SCOPED_TRACE(f.what);
        CoreSpec core;
        core.boardType = f.boardType;
        // The default spec has no expansion module, so the expected items stop at the onboard
        // memories.
        Connect(core);
        Core().KeepLog(false);
        f.inject(Core());
        EXPECT_EQ(Run(f.mode), AllOk(BoardMemories(f.boardType), f.failing));
    }
}

// Here the simulated board reports the failures itself, and the engine has to turn its flags and
// masks into the right item names. The rows use types 0 and 3, the ones whose capture banks are
// tested by the board.
TEST_F(SelfTestRun, TheBoardsOwnTestsReportTheirBanks)
{
    struct SRow
    {
        const char* what;
        int boardType;
        int code;
        boardsim::SelfTestSpec spec;
        Lines failing;
    };
    // The specs are built field by field, so what is not set keeps its default.
    boardsim::SelfTestSpec bank1;
    bank1.bank1Fails = true;
    boardsim::SelfTestSpec bank2AndErrors;
    bank2AndErrors.bank2Fails = true;
    bank2AndErrors.errorFails = true;
    boardsim::SelfTestSpec expansion;
    expansion.samplingMask = 0x80000005;  // banks 1, 3 and 32
    expansion.errorMask = 0x00008002;     // banks 2 and 16
    // The result is held back for several polls, so the row also shows that the engine keeps
    // polling and does not report early.
    expansion.pollsUntilDone = 6;
    expansion.endState = 3;
    // In the masks bit n - 1 stands for bank n: 0x80000005 has bits 0, 2 and 31 set, which gives
    // banks 1, 3 and 32, and 0x00008002 has bits 1 and 15 set, which gives banks 2 and 16. Module
    // code 2 is needed for this row, as only it has a bank 32.
    const SRow rows[] = {
        {"bank 1 on type 0", 0, 3, bank1, {"OnBoard Sampling RAM Bank1"}},
        {"bank 2 and errors on type 3", 3, 3, bank2AndErrors,
         {"OnBoard Sampling RAM Bank2", "OnBoard Protocol Error"}},
        {"expansion banks of a 64 MB module", 3, 2, expansion,
         {"UMem Sampling RAM Bank1", "UMem Sampling RAM Bank3", "UMem Sampling RAM Bank32",
          "UMem Protocol Error RAM Bank2", "UMem Protocol Error RAM Bank16"}},
    };
    for (const SRow& row : rows) {
        // The expected items do not depend on the mode, so both are held to the same list.
        for (int mode : {selftest::kQuick, selftest::kAdvanced}) {
            SCOPED_TRACE(std::string(row.what) + " mode " + std::to_string(mode));
            CoreSpec core;
            core.boardType = row.boardType;
            core.moduleCode = static_cast<std::uint8_t>(row.code);
            core.selfTest = row.spec;
            Connect(core);
            Core().KeepLog(false);
            EXPECT_EQ(Run(mode), AllOk(Cat(BoardMemories(row.boardType), ExpansionBanks(row.code)), row.failing));
        }
    }
}

// The register test of one memory writes its walking bits at the addresses
// of its address lines, then reads them back.
TEST_F(SelfTestRun, TheRegisterTestWritesItsBitsAtTheAddressLines)
{
    CoreSpec core;
    core.boardType = 0;
    Connect(core);
    Run(selftest::kQuick);
    // The first memory of board type 0: packet recognition, group 1, one-byte
    // records, 19 address lines.
    Lines expected;
    // Builds the text in the form the log uses, for example "write (1, 32) 02", with the value as
    // two hex digits.
    auto w = [](int address, int value) {
        char text[48];
        std::snprintf(text, sizeof text, "write (1, %d) %02X", address, value);
        return std::string(text);
    };
    // Leaves out the value read, which the log's text carries after the bracket. It is cut off
    // there too before comparing.
    auto r = [](int address) { return "read (1, " + std::to_string(address) + ")"; };
    // One pass for each bit of the one-byte record: 20 writes (address 0 and the 19 address
    // lines), then 20 reads in the same order, so a pass takes 40 accesses and the whole test 320.
    // Reading after all the writes lets a tied line show up, because a later write then lands on
    // an earlier address.
    for (int b = 0; b < 8; ++b) {
        // At address 0 the bit walks down, from 0x80 in pass 0 to 0x01 in pass 7.
        expected.push_back(w(0, 0x80 >> b));
        for (int i = 0; i < 19; ++i)
            expected.push_back(w(1 << i, 1 << ((((i / 8) + 1) * b + 3 * i + 1) % 8)));
        expected.push_back(r(0));
        for (int i = 0; i < 19; ++i)
            expected.push_back(r(1 << i));
    }
    Lines seen;
    // The run covers all memories of the board, so accesses to other groups are skipped.
    for (const BoardCore::Access& a : Core().Log()) {
        if (a.group != 1)
            continue;
        std::string text = BoardCore::Describe(a);
        // Cuts after the last closing bracket, which turns a read's text into the form r() builds.
        if (a.op == BoardCore::Op::Read)
            text = text.substr(0, text.rfind(')') + 1);
        seen.push_back(text);
    }
    EXPECT_EQ(seen, expected);
    // Worked by hand: line 5 at b = 1 gets 1 << ((1 + 15 + 1) mod 8) = 0x02
    // at address 32; line 9 at b = 2 gets 1 << ((4 + 27 + 1) mod 8) = 0x01
    // at address 512.
    EXPECT_EQ(seen[40 + 1 + 5], w(32, 0x02));
    // The index is 40 accesses for each earlier pass, plus 1 for the write at address 0, plus the
    // line's number: 80 + 1 + 9.
    EXPECT_EQ(seen[80 + 1 + 9], w(512, 0x01));
}

// --- how a run ends ---------------------------------------------------------------------------------

TEST_F(SelfTestRun, AFailedAccessEndsTheRunQuietlyWithTheItemsSoFar)
{
    CoreSpec core;
    core.boardType = 2;
    core.moduleCode = 0;
    Connect(core);
    // A first run without faults, made for its access log. The same spec and seed are used again
    // below, so a position found here holds for the second board.
    Run(selftest::kQuick);
    // The access that starts the third memory's test (the inrush memory,
    // group 18) fails on a fresh board.
    const std::vector<BoardCore::Access> log = Core().Log();
    // Finds the first access to group 18, which is where the inrush memory's test begins.
    const auto third = std::find_if(log.begin(), log.end(), [](const BoardCore::Access& a) { return a.group == 18; });
    ASSERT_NE(third, log.end());
    Connect(core);
    // The failing access is counted from one, while the distance in the log is counted from zero,
    // hence the + 1.
    Core().FailAccess(static_cast<int>(third - log.begin()) + 1);
    // The memory whose access failed gets no item, not even an "Error" one, and nothing after it
    // is tested.
    EXPECT_EQ(Run(selftest::kQuick), AllOk({"Analyzer2 Packets RAM", "Exerciser RAM"}));
    EXPECT_TRUE(told.empty());

    // An expansion state that cannot be read says so and ends the run: the
    // board goes away during the second poll's wait.
    Connect(core);
    Core().KeepLog(false);
    // Keeps the expansion test from finishing before the board stops answering in the second wait.
    Core().Edit([](CoreSpec& s) { s.selfTest.pollsUntilDone = 1000; });
    ActingClock clock;
    clock.act = [&](int polls) {
        if (polls == 2)
            Core().StopAnswering(true);
    };
    // Built directly and not through Run(), because the engine has to wait on the acting clock.
    CTstLowLevelEngine engine(*analyzer, clock, Context());
    engine.SetQueue(&queue);
    engine.Run();
    EXPECT_EQ(clock.polls, 2);
    // The told list is never cleared, but it was checked to be empty above, so this message comes
    // from the second part.
    EXPECT_EQ(told, Lines({"Hardware not found."}));
    // The onboard memories were finished before the expansion poll began, and their items stay. No
    // expansion bank is listed, since its result never arrived.
    EXPECT_EQ(Texts(queue), AllOk(BoardMemories(2)));
}

TEST_F(SelfTestRun, StopDuringTheExpansionPollEndsWithinOnePoll)
{
    CoreSpec core;
    core.boardType = 3;
    core.moduleCode = 1;
    // Far more polls than the test allows, so the run can end only through the stop.
    core.selfTest.pollsUntilDone = 1000000;
    Connect(core);
    Core().KeepLog(false);
    // The engine is asked to stop while it waits for its third poll.
    ActingClock clock;
    CTstLowLevelEngine engine(*analyzer, clock, Context());
    // Set after the engine is built because it captures the engine. It runs inside the engine's
    // own wait, so the stop arrives at a known point without a second thread.
    clock.act = [&](int polls) {
        if (polls == 3)
            engine.Stop(TRUE);
    };
    engine.SetQueue(&queue);
    Core().KeepLog(true);
    // Restricts the log to this run, so the count of state reads below is exact.
    Core().ClearLog();
    engine.Run();
    EXPECT_EQ(clock.polls, 3);
    const Lines log = Core().LogText();
    // Counts the state reads that returned 1 or 2. Three waits against two reads show that the
    // wait comes before the read, and that the stop during the third wait keeps the third read
    // from happening.
    EXPECT_EQ(std::count(log.begin(), log.end(), "read (4, 180) 1") + std::count(log.begin(), log.end(), "read (4, 180) 2"),
              2)
        << "no state is read after the stop";
    // A stopped run still marks the queue as done, so whoever reads the queue can finish.
    EXPECT_TRUE(queue.IsDone());
    // The items shown so far stay.
    EXPECT_EQ(Texts(queue), AllOk(BoardMemories(3)));
}

// --- the fault log ------------------------------------------------------------------------------

TEST_F(SelfTestRun, TheFaultLogListsEachFaultWordOrSaysAllIsWell)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path("SelfTestLog.txt");
    auto read = [&] {
        // Binary mode keeps the carriage returns, which are part of the expected text.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string start = "--------- Start Of Self Test Error Report -------------\r\n";
    const std::string end = "---------  End Of Self Test Error Report  -------------\r\n";

    // An older read-only log is replaced.
    folder.Write("SelfTestLog.txt", "old");
    ::chmod(path.c_str(), 0444);
    CoreSpec core;
    core.boardType = 3;
    core.moduleCode = 0;
    Connect(core);
    // The folder is passed with its trailing slash. Setting it after Connect() is early enough,
    // because Context() reads it when the run starts.
    logDir = (folder.Root() + "/").c_str();
    Core().KeepLog(false);
    Run(selftest::kQuick);
    EXPECT_EQ(read(), start + "All memory are OK.\r\n" + end);

    // Kinds 1 to 3 with the low 25 bits of the word; kind 0 ends the list.
    core.selfTest.faults[0] = 0x1000000Au | 0x02000000u;  // a bit above the address
    // The top hex digit is the kind, here 2 for "PE". The low 25 bits are the address: 0x21ABCDEF
    // & 0x01FFFFFF = 0x1ABCDEF. In the word before, 0x1200000A, bit 25 lies above that range and
    // is dropped, which leaves A.
    core.selfTest.faults[1] = 0x21ABCDEFu;
    core.selfTest.faults[2] = 0x30000000u;
    // Entry 3 is left unset and serves as the kind-0 word that ends the list.
    core.selfTest.faults[4] = 0x10000001u;  // after the kind-0 word: not listed
    // The changed spec reaches the simulated board only through a new connection.
    Connect(core);
    Core().KeepLog(false);
    Run(selftest::kAdvanced);
    EXPECT_EQ(read(), start + "Fault is in SMP memory in address A \r\n" +
                          "Fault is in PE memory in address 1ABCDEF \r\n" +
                          "Fault is in SMP + PE memorys in address 0 \r\n" + end);

    // Without debug logging nothing is written.
    std::filesystem::remove(path);
    logDir = "";
    Connect(core);
    Core().KeepLog(false);
    Run(selftest::kQuick);
    // The file of the earlier runs was removed first, so its presence here would mean that this
    // run wrote it.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// --- the test bitstream ------------------------------------------------------------------------------

class RecordingSelfTestHost : public ISelfTestHost
{
public:
    // Type 2 with variant 2 selects QELT30B3TST.bpf, the file the loading test puts in place.
    int boardType = 2;
    int boardVariant = 2;
    int hardwareVersion = 0;
    CString testDir;
    // The calls in the order they came, so a test can check the sequence as well as the content.
    Lines events;

    int GetBoardType() const override { return boardType; }
    int GetBoardVariant() const override { return boardVariant; }
    int GetHardwareVersion() const override { return hardwareVersion; }
    CString GetLowLevelTestDir() const override { return testDir; }
    CString GetDebugLogDir() const override { return CString(); }
    void SetSelfTestOpen(BOOL open) override { events.push_back(open ? "open" : "closed"); }
    void StopStatusTimer() override { events.push_back("timer stopped"); }
    void StartStatusTimer(UINT ms) override { events.push_back("timer " + std::to_string(ms)); }
    // Agrees each time and leaves no event, so it does not show up in the expected list.
    BOOL CloseSampleFilesBeforeProgramming() override { return TRUE; }
    void SetLoadedHardwareMode(DWORD mode) override { events.push_back("loaded mode " + std::to_string(mode)); }
    void BeginBusy() override { events.push_back("busy"); }
    void EndBusy() override { events.push_back("not busy"); }
    void HideProgress() override { events.push_back("progress hidden"); }
};

// Type, variant and hardware version go in, a file name comes out. For type 0 version 2 adds "50"
// to the name, while type 1 keeps its plain name even at version 5. A variant with no bitstream,
// such as 3 on type 3, gives an empty name.
TEST(SelfTestBitstream, NamesFollowTheBoardAndTheHardwareVersion)
{
    EXPECT_EQ(selftest::BitstreamName(0, 1, 0), "QELT15B4TST.bpf");
    EXPECT_EQ(selftest::BitstreamName(0, 1, 2), "QELT15B4TST50.bpf");
    EXPECT_EQ(selftest::BitstreamName(1, 1, 5), "QELT20B2TST.bpf");
    EXPECT_EQ(selftest::BitstreamName(1, 2, 0), "QELT20B3TST.bpf");
    EXPECT_EQ(selftest::BitstreamName(2, 0, 0), "QELT30B2TST.bpf");
    EXPECT_EQ(selftest::BitstreamName(2, 2, 0), "QELT30B3TST.bpf");
    EXPECT_EQ(selftest::BitstreamName(3, 0, 0), "QELT30B3TST.bpf");
    EXPECT_EQ(selftest::BitstreamName(3, 3, 0), "");
}

TEST(SelfTestBitstream, ASecondStartLoadsNothingWhileTheBoardAnswers)
{
    CoreSpec core;
    core.boardType = 2;
    core.boardVariant = 2;
    core.moduleCode = 1;
    HalBoard board(core);
    ASSERT_TRUE(board.Ready());
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.Path("Tst Low Level"));
    std::filesystem::create_directories(folder.Path("UMem"));
    // The two files differ in length and content, so the checks below can tell which one reached
    // the board and which one the expansion memory.
    folder.Write("Tst Low Level/QELT30B3TST.bpf", std::string(1500, 't'));
    folder.Write("UMem/umem.bpf", std::string(700, 'u'));
    board.Host().systemDataDir = (folder.Root() + "/").c_str();
    board.Core().Poke(26, 1, {0x01});  // the expansion memory is ready
    CAnalyzerHardware analyzer;
    analyzer.SetInterface(&board.Interface());
    analyzer.SetHost(nullptr, &board.Clock());
    RecordingSelfTestHost host;
    host.testDir = (folder.Root() + "/Tst Low Level/").c_str();
    BOOL loaded = FALSE;
    Lines start;
    // Records how the load switches the start control, to check that it is off during the load and
    // on again afterwards.
    auto enable = [&](BOOL on) { start.push_back(on ? "enabled" : "disabled"); };

    ASSERT_TRUE(selftest::LoadTestBitstream(analyzer, host, loaded, enable));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(board.Core().BoardBitstream(), std::vector<std::uint8_t>(1500, 't'));
    EXPECT_EQ(board.Core().ExpansionBitstream(), std::vector<std::uint8_t>(700, 'u'));
    // One load for the board and one for the expansion memory.
    EXPECT_EQ(board.Core().BitstreamLoads(), 2);
    EXPECT_EQ(start, Lines({"disabled", "enabled"}));
    EXPECT_EQ(host.events, Lines({"loaded mode 0"}));

    // Again: the board answers its access test, nothing is loaded.
    ASSERT_TRUE(selftest::LoadTestBitstream(analyzer, host, loaded, enable));
    EXPECT_EQ(board.Core().BitstreamLoads(), 2);
    // The start control was not touched either, so the list still has its two entries from the
    // first load.
    EXPECT_EQ(start.size(), 2u);

    // A board that fails the access test gets the bitstream again.
    board.Core().QueueReads(11, 2, {0x00, 0x00, 0x00, 0x00, 0x00});
    ASSERT_TRUE(selftest::LoadTestBitstream(analyzer, host, loaded, enable));
    // Both bitstreams are loaded again, 2 + 2, although the loaded flag was still set from before.
    // The flag alone does not skip a load.
    EXPECT_EQ(board.Core().BitstreamLoads(), 4);

    // A missing file fails the load; in simulation nothing is asked.
    host.boardVariant = 0;
    // Variant 0 asks for QELT30B2TST.bpf, which was not written. The flag is cleared so that the
    // load is attempted and the check after it can show that a failure leaves it unset.
    loaded = FALSE;
    EXPECT_FALSE(selftest::LoadTestBitstream(analyzer, host, loaded, enable));
    EXPECT_FALSE(loaded);
    analyzer.SetSimulationMode(TRUE);
    // Empties the log of the earlier loads, so that the final check covers the simulated call
    // alone.
    board.Core().ClearLog();
    EXPECT_TRUE(selftest::LoadTestBitstream(analyzer, host, loaded, enable));
    EXPECT_TRUE(board.Core().Log().empty());
}

// --- the two threads ------------------------------------------------------------------------------

// Items handed over from the monitor's thread.
class RecordingSink : public ITstResultSink
{
public:
    // Called on the monitor's thread while the test's thread may read, so the list is guarded and
    // the text is copied out of the item at once.
    void PostResult(const CTstResultItem& item) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_texts.push_back(item.GetText().c_str());
    }
    void PostDone() override { m_done = true; }
    // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
    Lines Texts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }
    // Atomic because the monitor's thread sets it and the test's thread reads it without the
    // mutex.
    std::atomic<bool> m_done{false};

private:
    std::mutex m_mutex;
    Lines m_texts;
};

TEST_F(SelfTestRun, TheMonitorHandsEveryItemOnInOrderAndSaysWhenDone)
{
    for (bool simulation : {true, false}) {
        SCOPED_TRACE(simulation);
        CoreSpec core;
        core.boardType = 2;
        core.moduleCode = 0;
        Connect(core);
        Core().KeepLog(false);
        // Group 6 is the memory reported as "Analyzer2 Packets RAM". The fault is there in both
        // rounds, but in simulation the board is not touched and the item must still pass.
        Core().TieAddressLine(6, 2, true);
        analyzer->SetSimulationMode(simulation ? TRUE : FALSE);
        auto engine = std::make_unique<CTstLowLevelEngine>(*analyzer, Clock(), Context());
        engine->SetMode(selftest::kQuick);
        engine->SetQueue(&queue);
        CTstLowLevelMonitor monitor;
        RecordingSink sink;
        monitor.SetQueue(&queue);
        monitor.SetDialog(&sink);
        // The queue is shared with the previous round and still holds its finished run. It is
        // started anew before the threads run, so the monitor, which is resumed first, does not
        // take the old end for its own.
        queue.Begin();
        // Both threads are created suspended, so a failure to create either one ends the test
        // before any work has begun.
        ASSERT_TRUE(engine->CreateThread(CREATE_SUSPENDED));
        ASSERT_TRUE(monitor.CreateThread(CREATE_SUSPENDED));
        monitor.ResumeThread();
        engine->ResumeThread();
        EXPECT_EQ(engine->WaitForEnd(20000), WAIT_OBJECT_0);
        // Both threads must have ended before the sink is read and before the monitor, sink and
        // engine go out of scope at the end of the round.
        EXPECT_EQ(monitor.WaitForEnd(20000), WAIT_OBJECT_0);
        EXPECT_TRUE(sink.m_done);
        // The simulated module has 16 banks whatever the spec says, the board's own module code 0
        // gives 8.
        const Lines memories = Cat(BoardMemories(2), ExpansionBanks(simulation ? 1 : 0));
        EXPECT_EQ(sink.Texts(), AllOk(memories, simulation ? Lines{} : Lines{"Analyzer2 Packets RAM"}));
    }
}

} // namespace

namespace {

// Every wire reaches the same memories: a tied line found over each.
class SelfTestOverWires : public ::testing::TestWithParam<Backend>
{
};

// The same fault and the same expected items for each back-end, so a difference points to the wire
// and not to the engine. Group 18 is the inrush memory, and the expansion banks of module code 0
// have to pass over the wire as well.
TEST_P(SelfTestOverWires, QuickFindsATiedLineOverEveryBackEnd)
{
    CoreSpec core;
    core.boardType = 2;
    core.moduleCode = 0;
    std::unique_ptr<BoardConnection> board = GetParam().connect(core);
    ASSERT_TRUE(board->Ready());
    board->Host().boardType = 2;
    board->Core().KeepLog(false);
    board->Core().TieAddressLine(18, 4, false);
    CAnalyzerHardware analyzer;
    analyzer.SetInterface(&board->Interface());
    analyzer.SetHost(nullptr, &board->Clock());
    // Without a log folder or a tell function set, the context keeps its defaults apart from the
    // board type.
    selftest::SEngineContext context;
    context.boardType = 2;
    CTstLowLevelEngine engine(analyzer, board->Clock(), context);
    CTstResultQueue queue;
    engine.SetQueue(&queue);
    engine.Run();
    EXPECT_EQ(Texts(queue), AllOk(Cat(BoardMemories(2), ExpansionBanks(0)), {"Inrush Current RAM"}));
}

// The back-end's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Backends, SelfTestOverWires, ::testing::ValuesIn(Backends()),
                         [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

} // namespace
