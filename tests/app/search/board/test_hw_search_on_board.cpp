// The board's memory search on the simulated board: the definitions
// program the real analyzer hardware object through a real run engine,
// and what reaches the board is read back from its access log. The board's
// scan is answered by setting its status and result registers.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/capture/SplitsFilterData.h"
#include "app/model/SearchPattern.h"
#include "app/projects/RunEngine.h"
#include "app/search/HwSearchDefinitions.h"
#include "app/search/PreparedSearchProjects.h"

#include "app/hardware/HwTestSupport.h"
#include "support/RunHosts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace hwtest;
using boardsim::CoreSpec;

// A quiet run without a main frame, on a board already loaded.
class QuietRunHost : public testsupport::CRecordingRunHost
{
public:
    QuietRunHost()
    {
        loaded = 1;
        errorMask = 0;
        quiet = TRUE;
        mainFrame = FALSE;
    }
};

// A wait that counts its turns and cancels at a given one.
class CountingWait : public IHwScanWait
{
public:
    int turns = 0;
    // The count is raised before it is compared, so -1 never matches and the wait is never
    // cancelled; 3 gives true, true, false.
    int cancelAt = -1;
    bool KeepWaiting() override { return ++turns != cancelAt; }
};

// Asks for one PID in slot 0 and nothing else: the other slots are set to -1, null or FALSE, so a
// test knows that whatever else is asked for was added by the test itself.
CSearchPattern PidCriterion(int pid)
{
    CSearchPattern c;
    c.m_pidSlots.fill(-1);
    c.m_eventSlots.fill(-1);
    c.m_otgSlots.fill(-1);
    c.m_transactionTypeSlots.fill(-1);
    c.m_mnemonicSlots.fill(nullptr);
    c.m_packetErrors.fill(FALSE);
    c.m_pidSlots[0] = pid;
    c.m_bPids = TRUE;
    return c;
}

// Connects the real analyzer object and run engine to the simulated board and hands both to the
// search definitions through parts. FindNext runs a scan to its end before it returns, so the
// board's answer has to be set up with AnswerScan or NeverEnd beforehand. Changes to parts are
// made before the definition is built from it.
class HwSearchOnBoard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        board = std::make_unique<UsbBoard>(CoreSpec{});
        ASSERT_TRUE(board->Ready());
        analyzer = std::make_unique<CAnalyzerHardware>();
        analyzer->SetInterface(&board->Interface());
        analyzer->SetHost(&analyzerHost, &board->Clock());
        analyzer->SetSimulationMode(FALSE);
        engine = std::make_unique<CRunEngine>(analyzer.get());
        engine->SetRunHost(&runHost, &board->Clock());
        folder = temp.Root() + "/";
        ASSERT_TRUE(hwsearch::WritePreparedProjects(folder));
        parts.hardware = analyzer.get();
        parts.runEngine = engine.get();
        parts.systemDataDir = folder;
        parts.userSystemDataDir = folder;
        parts.clock = &board->Clock();
        parts.wait = &wait;
        // Cleared last, so a test's log starts without the accesses made while the parts were
        // connected.
        board->Core().ClearLog();
    }
    Lines Log() { return board->Core().LogText(); }
    // The log lines from the first that starts with from, keeping those
    // that start with one of the prefixes.
    Lines Pick(const std::vector<std::string>& prefixes)
    {
        // Lines come out in the order of the log, not of the prefixes, so comparing the result
        // also checks the order of the accesses. The break keeps a line that fits two prefixes
        // from being entered twice.
        Lines out;
        for (const std::string& line : Log())
            for (const std::string& p : prefixes)
                if (line.rfind(p, 0) == 0) {
                    out.push_back(line);
                    break;
                }
        return out;
    }
    // The board ends its scan; with a hit, the found register holds value.
    void AnswerScan(bool hit, std::uint32_t value)
    {
        // Status bit 0x02 tells the waiting scan that the board is done. The result is queued for
        // reading: 0x10 in register 138 means a hit, and 160 to 163 give the value low byte first,
        // so 0xC0001235 is queued as 35, 12, 00, C0.
        board->Core().Edit([](CoreSpec& s) { s.status = static_cast<std::uint8_t>(s.status | 0x02); });
        board->Core().QueueReads(4, 138, {static_cast<std::uint8_t>(hit ? 0x10 : 0x00)});
        for (int i = 0; i < 4; ++i)
            board->Core().QueueReads(4, 160 + i, {static_cast<std::uint8_t>(value >> (8 * i))});
    }
    void NeverEnd()
    {
        // Cleared explicitly, because an earlier AnswerScan on the same board may have left the
        // bit set, and the scan would then end at once.
        board->Core().Edit([](CoreSpec& s) { s.status = static_cast<std::uint8_t>(s.status & ~0x02); });
    }

    // The order of these members matters: they are destroyed from last to first, so the engine
    // goes before the analyzer it was given, and the analyzer before its host and the board whose
    // interface and clock it uses.
    testsupport::TempFolder temp;
    std::string folder;
    std::unique_ptr<UsbBoard> board;
    testsupport::CQuietAnalyzerHost analyzerHost;
    QuietRunHost runHost;
    std::unique_ptr<CAnalyzerHardware> analyzer;
    std::unique_ptr<CRunEngine> engine;
    CountingWait wait;
    SHwSearchParts parts;
};

TEST_F(HwSearchOnBoard, PatternSearchProgramsTheBoardThenScansTheRange)
{
    CSearchPattern criterion = PidCriterion(9);
    // Errors 1 and 9 set one bit in each mask byte, 0x0202; inverted that is 0xFDFD, so registers
    // 2 and 3 both get FD.
    criterion.m_packetErrors[1] = TRUE;
    criterion.m_packetErrors[9] = TRUE;
    CHwSearchDefinition search(parts);
    ASSERT_TRUE(search.ProgramPatternSearch(criterion)) << search.GetError().c_str();
    // The error mask goes first (inverted, low byte first), then the
    // commands, the run-control word in search mode and the search word.
    Lines programmed = Pick({"write (10,", "command 1", "write (15,", "write (4, 16"});
    EXPECT_EQ(programmed, (Lines{"write (10, 2) FD", "write (10, 3) FD", "command 150", "command 165", "write (15, 0) 08",
                                 "write (15, 1) 00", "write (15, 2) 00", "write (4, 164) 00", "write (4, 165) 00",
                                 "write (4, 166) 00", "write (4, 167) 00"}));
    // Of the bits picked by 0x4E only 0x08 may be set here; the data search sets 0x40 as well.
    EXPECT_EQ(analyzer->GetLastWrittenRunControl() & 0x4E, 0x08u);
    const Lines log = Log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("bytes") != std::string::npos; }))
        << "the packet and sequencer memories are written";

    board->Core().ClearLog();
    AnswerScan(true, 0xC0001235);
    DWORD found = 0;
    // Both ends of the range go out low byte first: 0x100 as 00 01 00 00 to registers 160 to 163,
    // and 0x20304 as 04 03 02 00 to 140 to 143.
    EXPECT_EQ(search.FindNext(0x100, 0x20304, &found), 0);
    EXPECT_EQ(found, 0x1234u) << "bits 30 and 31 cleared, minus one";
    EXPECT_EQ(Pick({"command 1", "write", "read (4, 138)", "read (4, 160)"}),
              (Lines{"command 150", "command 165", "write (4, 160) 00", "write (4, 161) 01", "write (4, 162) 00",
                     "write (4, 163) 00", "write (4, 140) 04", "write (4, 141) 03", "write (4, 142) 02",
                     "write (4, 143) 00", "command 150", "command 180", "command 165", "read (4, 138) 1",
                     "read (4, 160) 1"}));
}

} // namespace

namespace {

TEST_F(HwSearchOnBoard, ScanEndings)
{
    // What a scan gives when the board finds nothing, never finishes, is
    // cancelled or loses a command: each sends 165 before it gives up.
    struct Case
    {
        const char* what;
        int ending;  // 0 no hit, 1 never ends, 2 cancelled on the third turn, 3 command 180 fails
        int searchResult;
        DWORD filterResult;
    } cases[] = {
        {"no hit", 0, -1, 0},
        {"the board never finishes", 1, -1, 0},
        {"the user cancels", 2, -2, 0},
        {"command 180 fails", 3, -1, 0},
    };
    parts.scanTimeoutMs = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each ending runs through two definitions because they report differently: the pattern
        // search returns -1 or -2 and leaves found alone, while the UDD search returns a position
        // and gives 0 for all four endings, so a cancel looks the same as no hit.
        for (int kind = 0; kind < 2; ++kind) {
            // Board, clock and wait serve all eight runs; a fault, recorded wait or turn count
            // left from one run would falsify the next.
            board->Core().ClearLog();
            board->Core().ClearFaults();
            board->Clock().waits.clear();
            wait.turns = 0;
            wait.cancelAt = c.ending == 2 ? 3 : -1;
            if (c.ending == 0)
                AnswerScan(false, 0x55);
            else
                NeverEnd();
            // Accesses count from one: two commands, eight range writes and command 150 make 11,
            // so the twelfth is command 180.
            if (c.ending == 3)
                board->Core().FailAccess(12);  // 150, 165, the eight range writes, 150, 180
            // A marker that must survive: in the no-hit case even the queued 0x55 must not reach
            // it.
            DWORD found = 77;
            if (kind == 0) {
                CHwSearchDefinition search(parts);
                EXPECT_EQ(search.FindNext(1, 2, &found), c.searchResult);
                EXPECT_EQ(found, 77u) << "nothing stored";
            } else {
                CUddSearchDefinition udd(parts);
                EXPECT_EQ(udd.FindNext(1, 2), c.filterResult);
            }
            const Lines commands = Pick({"command 1"});
            ASSERT_FALSE(commands.empty());
            if (c.ending != 3) {
                EXPECT_EQ(commands.back(), "command 165");
            }
            // Time is read from the waits recorded by the board's clock. They must add up to 2000
            // ms or more but stay below 2100, and with more than 100 turns that leaves under 21 ms
            // per turn, so a cancel is noticed quickly.
            if (c.ending == 1) {
                // Waited by the clock up to the time-out.
                ULONGLONG waited = 0;
                for (DWORD w : board->Clock().waits)
                    waited += w;
                EXPECT_GE(waited, parts.scanTimeoutMs);
                EXPECT_LT(waited, parts.scanTimeoutMs + 100);
                EXPECT_GT(wait.turns, 100) << "the program was kept alive while waiting";
            }
            if (c.ending == 2) {
                EXPECT_EQ(wait.turns, 3);
            }
        }
    }
}

// Both definitions write the run-control word and the search word in FindNext, after the log was
// cleared, but in opposite order: the filter writes the search word first, the UDD search the
// run-control word. Each returns the found register minus one, 0x200 giving 0x1FF and 0x41 giving
// 0x40.
TEST_F(HwSearchOnBoard, FilterAndUddScansWriteTheirRegistersInTheirOrder)
{
    CSplitsFilterData filter;
    filter.SetHideNonDataPackets(1);
    CHwFilterDefinition hwFilter(parts);
    hwFilter.SetFilter(&filter);
    hwFilter.SetFastestSpeed(1);
    ASSERT_TRUE(hwFilter.LoadAndProgram());
    board->Core().ClearLog();
    AnswerScan(true, 0x200);
    EXPECT_EQ(hwFilter.FindNext(0x10, 0x400), 0x1FFu);
    EXPECT_EQ(Pick({"write (15, 0)", "write (4, 164)"}), (Lines{"write (4, 164) 00", "write (15, 0) 08"}));

    CUddSearchDefinition udd(parts);
    udd.SetAddress(5);
    udd.SetEndpoint(2);
    ASSERT_TRUE(udd.LoadAndProgram());
    board->Core().ClearLog();
    AnswerScan(true, 0x41);
    EXPECT_EQ(udd.FindNext(0x10, 0x400), 0x40u);
    EXPECT_EQ(Pick({"write (15, 0)", "write (4, 164)"}), (Lines{"write (15, 0) 08", "write (4, 164) 00"}));
}

TEST_F(HwSearchOnBoard, AFailedErrorMaskWriteEndsTheBuildWithItsMessage)
{
    // The error mask is the first thing written, even for a criterion that asks for no packet
    // error, so failing the first access hits exactly that write.
    board->Core().FailAccess(1);
    CHwSearchDefinition search(parts);
    EXPECT_FALSE(search.ProgramPatternSearch(PidCriterion(9)));
    EXPECT_STREQ(search.GetError().c_str(), "The analyzer did not take the protocol-error mask of the search.");
    EXPECT_TRUE(Pick({"command 1", "write (15,"}).empty()) << "nothing else is programmed";
}

TEST_F(HwSearchOnBoard, PreparedProjectsTakeTheDeviceAndEndpoints)
{
    CUddSearchDefinition udd(parts);
    udd.SetFastestSpeed(0);
    udd.SetAddress(0x25);
    udd.SetEndpoint(255);
    ASSERT_TRUE(udd.LoadAndProgram());
    // An X in the field text is a bit left open. The address must have none in any of the four
    // patterns, while endpoint 255 leaves the endpoint's X in place.
    for (int slot = 0; slot < 4; ++slot) {
        const CUSBPacket* p = udd.GetMnemonics().GetPattern(slot);
        EXPECT_EQ(p->GetFieldValue(CUSBPacket::FieldAddress), 0x25) << slot;
        EXPECT_EQ(p->GetFieldText(CUSBPacket::FieldAddress, 4).Find('X'), -1) << slot;
        EXPECT_NE(p->GetFieldText(CUSBPacket::FieldEndpoint, 4).Find('X'), -1) << "endpoint 255 leaves it";
    }

    CUldSearchDefinition uld(parts);
    uld.SetFastestSpeed(0);
    uld.SetDirection(1);
    uld.SetAddressA(3);
    uld.SetAddressB(0x7E);
    uld.SetEndpointA(1);
    uld.SetEndpointB(2);
    uld.SetUseA(FALSE);
    ASSERT_TRUE(uld.LoadAndProgram());
    // Expected values by slot; -1 means the slot is not checked, not that it holds -1. Slot 1
    // depends on SetUseA: with FALSE it takes address B, 0x7E, and with TRUE address A, 3.
    const int addresses[8] = {3, 0x7E, 3, 3, 0x7E, -1, -1, 0x7E};
    const int endpoints[8] = {1, 2, -1, 1, 2, -1, -1, 2};
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        const CUSBPacket* p = uld.GetMnemonics().GetPattern(slot);
        if (addresses[slot] >= 0) {
            EXPECT_EQ(p->GetFieldValue(CUSBPacket::FieldAddress), addresses[slot]);
        }
        if (endpoints[slot] >= 0) {
            EXPECT_EQ(p->GetFieldValue(CUSBPacket::FieldEndpoint), endpoints[slot]);
        }
    }
    uld.SetUseA(TRUE);
    ASSERT_TRUE(uld.LoadAndProgram());
    EXPECT_EQ(uld.GetMnemonics().GetPattern(1)->GetFieldValue(CUSBPacket::FieldAddress), 3);

    // A prepared project that is not there: nothing to program.
    parts.systemDataDir = folder + "none/";
    // Only systemDataDir was changed and userSystemDataDir still names the good folder, so the
    // failure shows that this project is looked up in the former.
    CUddSearchDefinition missing(parts);
    EXPECT_FALSE(missing.LoadAndProgram());
}

TEST_F(HwSearchOnBoard, DeviceAndEndpointSearchUsesTheFirstFilterProject)
{
    CSearchPattern criterion = PidCriterion(9);
    criterion.m_bDeviceEndpointSearch = TRUE;
    // The address is given in hex digits and the endpoint in bits. Over seven address bits the 1
    // becomes 001 and the X becomes XXXX.
    criterion.m_strAddress = "1X";
    criterion.m_strEndpoint = "0011";
    CHwSearchDefinition search(parts);
    ASSERT_TRUE(search.ProgramPatternSearch(criterion));
    for (int slot = 0; slot < 3; ++slot) {
        const CUSBPacket* p = search.GetMnemonics().GetPattern(slot);
        EXPECT_EQ(p->GetFieldText(CUSBPacket::FieldAddress, 4), CString("001XXXX")) << slot;
        EXPECT_EQ(p->GetFieldText(CUSBPacket::FieldEndpoint, 4), CString("0011")) << slot;
    }
    EXPECT_TRUE(Pick({"write (10,"}).empty()) << "no error mask for this search";
}

TEST_F(HwSearchOnBoard, DataSearchModeAndWord)
{
    CSearchPattern criterion;
    criterion.SetDataPatternBits("10100101");
    criterion.m_nMatchMode = CSearchPattern::MatchLengthOnly;
    criterion.m_nCompareOperator = 4;
    criterion.m_nLength = 64;
    CHwSearchDefinition search(parts);
    ASSERT_TRUE(search.ProgramDataSearch(criterion)) << search.GetError().c_str();
    EXPECT_EQ(analyzer->GetLastWrittenRunControl() & 0x4E, 0x48u);
    EXPECT_EQ(Pick({"write (4, 16"}),
              (Lines{"write (4, 164) C0", "write (4, 165) 02", "write (4, 166) 10", "write (4, 167) 00"}));
}

TEST_F(HwSearchOnBoard, SimulationAnswersAtOnceWithWhatTheChipLastRead)
{
    analyzer->SetSimulationMode(TRUE);
    CHwSearchDefinition search(parts);
    ASSERT_TRUE(search.ProgramPatternSearch(PidCriterion(9)));
    DWORD found = 0;
    EXPECT_EQ(search.FindNext(0, 100, &found), -1);
    // No turn was taken, so the answer came without entering the wait for the board.
    EXPECT_EQ(wait.turns, 0);
    // Commands and the chip's registers are skipped (the search word is
    // written in any case).
    EXPECT_TRUE(Pick({"command", "write (4, 160)", "write (4, 140)", "read"}).empty());
}

} // namespace

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/model/DisplaySettings.h"
#include "app/search/HwTraceSearch.h"
#include "app/search/TraceSearcher.h"
#include "app/tracedoc/TraceEngine.h"

namespace {

TEST_F(HwSearchOnBoard, TheEngineFindsThePageOfTheBoardsHit)
{
    // Four pages the board still holds, 0x400 records each.
    CTraceStore store;
    // Page p covers 0x400 * p to 0x400 * p + 0x3FF, so page 2 runs from 0x800 to 0xBFF and the
    // trace ends at 0xFFF.
    for (int p = 0; p < 4; ++p) {
        auto* page = new CTracePage;
        page->m_nPort1Start = 0x400 * p;
        page->m_nPort1End = 0x400 * p + 0x3FF;
        store.AddPage(page);
    }
    CDisplaySettings settings;
    CSplitsFilterData filter;
    CTraceEngine traceEngine(&settings, &filter);
    traceEngine.SetStore(&store);
    CHwTraceSearch hardware(parts);
    traceEngine.SetHardwareSearch(&hardware);
    ASSERT_FALSE(traceEngine.IsTraceSaved());

    CTraceSearcher searcher;
    searcher.SetCriterion(PidCriterion(9));
    CTracePosition from;
    from.SetPage(1);
    // 0xA01 minus one is record 0xA00, which lies in page 2. The scan starts at page 1, so its
    // range is 0x400 to 0xFFF, written as 00 04 and FF 0F.
    AnswerScan(true, 0xA01);
    EXPECT_EQ(traceEngine.SearchPageHw(searcher, from), 2);
    EXPECT_TRUE(traceEngine.IsHardwareSearchPrepared());
    // Programmed once, then the range from page 1 to the end scanned.
    EXPECT_EQ(Pick({"write (4, 160)", "write (4, 161)", "write (4, 140)", "write (4, 141)", "command 180"}),
              (Lines{"write (4, 160) 00", "write (4, 161) 04", "write (4, 140) FF", "write (4, 141) 0F",
                     "command 180"}));

    // The next scan is not programmed again.
    board->Core().ClearLog();
    AnswerScan(false, 0);
    from.SetPage(3);
    EXPECT_EQ(traceEngine.SearchPageHw(searcher, from), -1);
    EXPECT_TRUE(Pick({"write (15,", "write (10,"}).empty());

    // The user's Cancel ends the scan: -2, command 165 last.
    board->Core().ClearLog();
    NeverEnd();
    // Earlier scans may have taken turns; without the reset the count could already be past 2 and
    // the cancel would never come.
    wait.turns = 0;
    wait.cancelAt = 2;
    from.SetPage(0);
    EXPECT_EQ(traceEngine.SearchPageHw(searcher, from), -2);
    EXPECT_EQ(Pick({"command 1"}).back(), "command 165");
}

} // namespace
