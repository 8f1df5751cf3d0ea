// The rules of the project settings base: the defaults the program and
// board hand in, the counter and timer names, options and output paths,
// the exerciser speed codes, assignment, the sequencer questions and the
// project's data-block file.
#include "app/projects/AnalPrjSettings.h"
#include "app/model/USBTransfer.h"
#include "platform/Archive.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::ShortString;

TEST(AnalPrjSettings, DefaultsFollowTheProgramAndTheBoardHandedIn)
{
    {
        // Nothing handed in: a program that has not met its board, whose
        // board type chooses its speed itself.
        CAnalPrjSettings s;
        EXPECT_EQ(s.GetAnalyzerSpeed(), 3);
        EXPECT_EQ(s.m_exrProgram.GetSpeed(), 1);
        EXPECT_EQ(s.m_bExternalClock, 0u);
        EXPECT_EQ(s.m_nClockChoice, 0);
        EXPECT_EQ(s.m_nBusSpeedCode, 1);
        EXPECT_EQ(s.GetOptions(), 4u);
        EXPECT_EQ(s.m_strPerformanceOutput, "Out.paf");
    }
    struct Case
    {
        BOOL fixedSpeedBoard;
        int speed, analyzer, exerciser;
    };
    // A fixed-speed board passes the handed-in speed to both analyzer and exerciser. Otherwise
    // that speed is ignored and the defaults 3 and 1 apply, so {FALSE, 0} and {FALSE, 1} expect
    // the same result.
    const Case cases[] = {{TRUE, 0, 0, 0}, {TRUE, 1, 1, 1}, {FALSE, 0, 3, 1}, {FALSE, 1, 3, 1}};
    for (const Case& c : cases) {
        SProjectEnvironment e;
        e.analyzerSpeed = c.speed;
        e.fixedSpeedBoard = c.fixedSpeedBoard;
        // The folder ends with a slash because the output names are put straight behind it. With
        // no folder given, as in the first block, only "Out.paf" remains.
        e.userDataDir = "/data/UserData/";
        CAnalPrjSettings s(e);
        EXPECT_EQ(s.GetAnalyzerSpeed(), c.analyzer) << c.fixedSpeedBoard << " " << c.speed;
        EXPECT_EQ(s.m_exrProgram.GetSpeed(), c.exerciser) << c.fixedSpeedBoard << " " << c.speed;
        EXPECT_EQ(s.m_strPerformanceOutput, "/data/UserData/Out.paf");
        EXPECT_EQ(s.m_strSampleOutput, "/data/UserData/Out.smp");
        EXPECT_EQ(s.m_strTimingOutput, "/data/UserData/Out.tas");
        // The handed-in speed is only a default: a later call may change it on either kind of
        // board.
        EXPECT_EQ(s.SetAnalyzerSpeed(2), 2);
        EXPECT_EQ(s.GetAnalyzerSpeed(), 2);
    }
    // The program record and the capture patterns take the project's data
    // blocks.
    CAnalPrjSettings s;
    // Both hold the address of a member of this same object, so they must follow the object they
    // belong to when settings are assigned.
    EXPECT_EQ(s.m_exrProgram.GetDataBlocks(), &s.m_dataBlocks);
    EXPECT_EQ(s.m_capturePatterns.GetDataBlocks(), &s.m_dataBlocks);
}

// A condition of the given codes (ended by 255).
void SetCodes(CSeqEventExpr& condition, std::initializer_list<BYTE> codes)
{
    std::vector<BYTE> bytes(codes);
    // The end code is added here and counted in the length, so callers list only the codes that
    // matter.
    bytes.push_back(CSeqEventExpr::codeEnd);
    condition.SetCodes(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(AnalPrjSettings, CounterAndTimerNamesComeFromTheirConditions)
{
    struct Case
    {
        std::initializer_list<BYTE> codes;
        // The expected texts are formats: %d takes the number of the counter or timer, starting at
        // 1.
        const char* counter;
        const char* timer;
    };
    // "given" stands for a text the single code leaves as it was.
    const Case cases[] = {
        {{0}, "Sync_Count", "Sync_Time"},
        {{7}, "Name8_Count", "Name8_Time"},
        {{64 + 2}, "Bus_Idle_Count", "Bus_Idle_Time"},
        {{64 + 1}, "End_Of_Packet_Count", "End_Of_Packet_Time"},
        {{64 + 15}, "Suspend_Count", "Suspend_Time"},
        {{64 + 14}, "Connect_Count", "Connect_Time"},
        {{64 + 5}, "given", "given"},
        {{64 + 29}, "given", "given"},  // HNP lies outside 64 to 79
        {{128}, "Protocol_Error", "given"},
        {{130}, "given", "given"},
        {{1, 167, 2}, "Counter%d", "Timer%d"},
    };
    // A single code below 64 takes the name of that capture pattern, so 0 gives "Sync" and 7 the
    // default "Name8". Codes from 64 are bus events, and those without a name leave the text
    // alone. Code 128 names a counter but not a timer. A condition of several codes falls back to
    // the numbered name, such as "Counter3" for i = 2.
    for (const Case& c : cases) {
        CAnalPrjSettings s;
        s.m_capturePatterns.SetName(0, "Sync");
        for (int i = 0; i < 4; ++i) {
            SetCodes(s.m_counterConditions[static_cast<size_t>(i)], c.codes);
            SetCodes(s.m_timerConditions[static_cast<size_t>(i)], c.codes);
        }
        // The arrays are both input and output. Starting them with a known text shows which
        // entries were left unwritten.
        std::array<CString, 4> counters{"given", "given", "given", "given"};
        std::array<CString, 4> timers = counters;
        s.GetCounterNames(counters);
        s.GetTimerNames(timers);
        for (int i = 0; i < 4; ++i) {
            CString counter;
            CString timer;
            counter.Format(c.counter, i + 1);
            timer.Format(c.timer, i + 1);
            EXPECT_EQ(counters[static_cast<size_t>(i)], counter) << c.counter << " " << i;
            EXPECT_EQ(timers[static_cast<size_t>(i)], timer) << c.timer << " " << i;
        }
    }
    // A new project counts and times patterns 0 to 3.
    CAnalPrjSettings s;
    std::array<CString, 4> names;
    s.GetCounterNames(names);
    EXPECT_EQ(names[3], "Name4_Count");
}

TEST(AnalPrjSettings, OptionsAndOutputPaths)
{
    CAnalPrjSettings s;
    // The first argument sets bits and the second clears them afterwards. From the default 4,
    // setting 0x11 gives 0x15 and clearing 0x04 leaves 0x11.
    EXPECT_TRUE(s.SetOptions(0x11, 0x04));
    EXPECT_EQ(s.GetOptions(), 0x11u);
    s.SetOptions(0x20, 0x10);
    // 0x11 with 0x20 set is 0x31; clearing 0x10 leaves 0x21.
    EXPECT_EQ(s.GetOptions(), 0x21u);
    // Clearing wins over setting the same bit.
    s.SetOptions(0x02, 0x02);
    EXPECT_EQ(s.GetOptions(), 0x21u);

    s.m_strSampleOutput = "/d/run.smp";
    s.m_strPerformanceOutput = "/d/run.paf";
    EXPECT_EQ(s.GetOutputFilePath(0x04), "/d/run.smp");
    // Both bits are given here, and the sample bit 0x04 takes precedence over the performance bit
    // 0x01.
    EXPECT_EQ(s.GetOutputFilePath(0x05), "/d/run.smp");
    EXPECT_EQ(s.GetOutputFilePath(0x01), "/d/run.paf");
    EXPECT_EQ(s.GetOutputFilePath(0x10), "");

    struct Case
    {
        const char* sample;
        const char* timing;
    };
    // Only what follows the last period of the file name is replaced, so "run.v2.smp" keeps its
    // "v2". A name ending in a period gets no second one, and an empty path stays empty instead of
    // becoming ".tas".
    const Case cases[] = {
        {"/d/run.smp", "/d/run.tas"},
        {"/d/run.v2.smp", "/d/run.v2.tas"},
        {"/d/run", "/d/run.tas"},
        {"/d/run.", "/d/run.tas"},
        // A period in a folder's name is not the file's extension.
        {"/home/u/.local/share/ostrelva/UserData/Out", "/home/u/.local/share/ostrelva/UserData/Out.tas"},
        {"", ""},
    };
    for (const Case& c : cases) {
        s.m_strSampleOutput = c.sample;
        EXPECT_EQ(s.GetTimingFilePath(), c.timing) << c.sample;
    }

    // Mode 5 has no text, and index 2 is past the two triggers. Both give an empty text.
    s.m_externalTriggerModes = {0, 5};
    EXPECT_EQ(s.GetExternalTriggerModeText(0), "Masked");
    EXPECT_EQ(s.GetExternalTriggerModeText(1), "");
    EXPECT_EQ(s.GetExternalTriggerModeText(2), "");
}

TEST(AnalPrjSettings, TheExerciserSpeedKeepsTheSpeedItemCodeInLine)
{
    struct Case
    {
        DWORD code;
        BYTE speed;
        DWORD after;
    };
    // SetExerciserSpeed from speed 1.
    const Case set[] = {{100003, 0, 100005}, {100003, 1, 100003}, {100004, 2, 100003}, {100004, 1, 100004}};
    // A change of speed picks the item code: 100005 for speed 0, 100003 for speed 2. Setting the
    // speed it already has leaves the code alone, so 100004 survives with speed 1 but becomes
    // 100003 with speed 2.
    for (const Case& c : set) {
        CAnalPrjSettings s;
        s.m_dwSpeedItemCode = c.code;
        s.SetExerciserSpeed(c.speed);
        EXPECT_EQ(s.m_dwSpeedItemCode, c.after) << c.code << " " << int(c.speed);
        EXPECT_EQ(s.m_exrProgram.GetSpeed(), c.speed);
    }
    // GetExerciserSpeed with the program at a speed.
    const Case get[] = {{100003, 0, 100005}, {100005, 1, 100003}, {100005, 2, 100003}, {100004, 2, 100004}};
    // The getter corrects only a code that contradicts the speed: 100003 at speed 0, or 100005 at
    // another speed. Code 100004 is left as it is at speed 2, unlike in the setter.
    for (const Case& c : get) {
        CAnalPrjSettings s;
        // Setting the speed on the program record itself goes past the settings, which is how code
        // and speed come to disagree.
        s.m_exrProgram.SetSpeed(c.speed);
        s.m_dwSpeedItemCode = c.code;
        // This call has to come before the check of the code, because reading the speed is what
        // rewrites the code.
        EXPECT_EQ(s.GetExerciserSpeed(), c.speed);
        EXPECT_EQ(s.m_dwSpeedItemCode, c.after) << c.code << " " << int(c.speed);
    }
}

TEST(AnalPrjSettings, AssignmentLeavesTheDataBlockFileAndTheProgramRecordButItsSpeed)
{
    SProjectEnvironment fixed;
    fixed.fixedSpeedBoard = TRUE;
    CAnalPrjSettings source(fixed);
    source.m_strProjectName = "Source";
    source.m_strDataBlockFile = "/d/source.dat";
    // The view word and the program's mode get values that differ from the target's, so that a
    // copy of either would show in the checks below.
    source.m_dwViewWord = 7;
    source.m_exrProgram.SetSpeed(0);
    source.m_exrProgram.SetMode(0);
    source.m_dwSampleCount = 4096;
    source.SetOptions(0x01, 0x04);
    source.m_dwPingFlag = 1;
    source.m_endpoints.Add(3, 1, 512, 8);
    source.m_dataBlocks.AddEmpty(2);
    source.m_sequencer.AddState();
    SetCodes(source.m_counterConditions[2], {128});
    source.m_expressions.SetVariableName(12, "Extra");
    source.m_transfers.AddNew();
    source.SetEventMaskCell(4, 8, 9);

    CAnalPrjSettings target;
    // The target gets its own file name and mode first; both must still be there after the
    // assignment.
    target.m_strDataBlockFile = "/d/target.dat";
    target.m_exrProgram.SetMode(1);
    target = source;
    EXPECT_EQ(target.m_strProjectName, "Source");
    EXPECT_EQ(target.m_strDataBlockFile, "/d/target.dat");
    EXPECT_EQ(target.m_dwViewWord, 0u);
    EXPECT_EQ(target.m_exrProgram.GetSpeed(), 0);
    EXPECT_EQ(target.m_exrProgram.GetMode(), 1u);
    EXPECT_EQ(target.m_dwSampleCount, 4096u);
    EXPECT_EQ(target.GetOptions(), 0x01u);
    EXPECT_EQ(target.GetAnalyzerSpeed(), source.GetAnalyzerSpeed());
    EXPECT_EQ(target.m_dwPingFlag, 1u);
    EXPECT_EQ(target.m_endpoints.GetMaxPacketSize(3, 1), 512);
    EXPECT_EQ(target.m_dataBlocks.GetSize(), 2);
    // A new sequencer has two states, and the one added to the source makes three.
    EXPECT_EQ(target.m_sequencer.GetStateCount(), 3);
    EXPECT_TRUE(target.m_counterConditions[2].Contains(128));
    EXPECT_EQ(target.m_expressions.GetVariableName(12), "Extra");
    EXPECT_EQ(target.m_transfers.GetCount(), 1);
    EXPECT_EQ(target.GetEventMaskCell(4, 8), 9);
    // Its patterns still take the target's own blocks.
    EXPECT_EQ(target.m_capturePatterns.GetDataBlocks(), &target.m_dataBlocks);
}

TEST(AnalPrjSettings, TheSequencerSaysWhetherTimersCountersAndTheExerciserTakePart)
{
    CAnalPrjSettings s;
    EXPECT_FALSE(s.UsesTimersOrCounters());
    EXPECT_FALSE(s.StartsExerciser());
    EXPECT_FALSE(s.NeedsStartExerciser());
    EXPECT_FALSE(s.HasNonSofTransfers());

    // A program of one start-of-frame transfer needs a state to start it.
    s.m_transfers.AddNew();
    // True while the list holds a transfer and no state starts the exerciser. A start-of-frame
    // transfer, the type AddNew gives, is enough for this but does not count for
    // HasNonSofTransfers.
    EXPECT_TRUE(s.NeedsStartExerciser());
    EXPECT_FALSE(s.HasNonSofTransfers());
    s.m_transfers.AddNew()->SetType(CUSBTransfer::TypeBulk, FALSE);
    EXPECT_TRUE(s.HasNonSofTransfers());
    // One state with this action is enough to answer both questions the other way.
    s.m_sequencer.GetState(1)->SetAction(CSeqState::StartExerciser, 1);
    EXPECT_TRUE(s.StartsExerciser());
    EXPECT_FALSE(s.NeedsStartExerciser());

    for (CSeqState::Action action :
         {CSeqState::SetCounter1, CSeqState::SetCounter2, CSeqState::SetTimer1, CSeqState::SetTimer2,
          CSeqState::EnableTimer1, CSeqState::EnableTimer2, CSeqState::EnableCounter1, CSeqState::EnableCounter2}) {
        // Fresh settings for each action, so that every one of the eight has to be recognised by
        // itself.
        CAnalPrjSettings t;
        t.m_sequencer.GetState(1)->SetAction(action, 1);
        EXPECT_TRUE(t.UsesTimersOrCounters()) << action;
    }
    for (BYTE code = 180; code <= 184; ++code) {
        CAnalPrjSettings t;
        // The code stands last, behind pattern 0 and the OR code 167, so the whole condition has
        // to be searched and not just its first code.
        SetCodes(t.m_sequencer.GetState(0)->GetIfStatement().GetCondition(), {0, 167, code});
        EXPECT_TRUE(t.UsesTimersOrCounters()) << int(code);
    }
    CAnalPrjSettings none;
    // With no states left, the questions must answer no without reaching for a state.
    none.m_sequencer.RemoveAllStates();
    EXPECT_FALSE(none.UsesTimersOrCounters());
    EXPECT_FALSE(none.StartsExerciser());
}

// A data-blocks file of one block.
std::string OneBlockFile(const char* name)
{
    // Pads the text with zeros to a fixed width; a longer text would be cut to that width.
    auto field = [](const char* text, size_t size) {
        Bytes b(text, text + std::string(text).size());
        b.resize(size, 0);
        return b;
    };
    // The four fields take 64 + 64 + 16 + 64 = 208 bytes and the four words 16 more, so the
    // block's name starts at offset 224 with its length byte.
    const Bytes bytes = Concat({field("USB", 64), field("Data Blocks", 64), field("3", 16), Bytes(64, 0), Le32(1),
                                Le32(1), Le32(1), Le32(8), ShortString(name), Bytes(8, '1')});
    // Built from the byte range and not from a C string, which would end at the first padding
    // zero.
    return std::string(bytes.begin(), bytes.end());
}

TEST(AnalPrjSettings, TheDataBlockFileIsReadAndAFileThatCannotBeReadChangesNothing)
{
    testsupport::TempFolder folder;
    SProjectEnvironment e;
    e.dataBlocksFile = folder.Write("DataBlocks.dat", OneBlockFile("Default"));
    // The constructor itself reads the data-block file named in the environment, so one block is
    // there before any load call.
    CAnalPrjSettings s(e);
    ASSERT_EQ(s.m_dataBlocks.GetSize(), 1);
    EXPECT_EQ(s.m_dataBlocks.GetBlockName(0), "Default");

    // An empty name counts as success and leaves the blocks as they are.
    EXPECT_TRUE(s.LoadDataBlockFile(""));
    EXPECT_FALSE(s.LoadDataBlockFile(folder.Path("missing.dat").c_str()));
    EXPECT_FALSE(s.LoadDataBlockFile(folder.Write("bad.dat", "not a data-blocks file").c_str()));
    // A folder in place of a file is refused as well. After all three failures the earlier block
    // must still be there, so a failed read may not empty the list first.
    EXPECT_FALSE(s.LoadDataBlockFile(folder.Root().c_str()));
    ASSERT_EQ(s.m_dataBlocks.GetSize(), 1);
    EXPECT_EQ(s.m_dataBlocks.GetBlockName(0), "Default");

    // A file that can be read replaces the old blocks, so "Other" is now at index 0.
    EXPECT_TRUE(s.LoadDataBlockFile(folder.Write("other.dat", OneBlockFile("Other")).c_str()));
    EXPECT_EQ(s.m_dataBlocks.GetBlockName(0), "Other");
    // Loading the file's name does not change the project's file name.
    EXPECT_EQ(s.m_strDataBlockFile, e.dataBlocksFile);
}

TEST(AnalPrjSettings, AProjectWhoseDataBlockFileCannotBeReadStillLoads)
{
    testsupport::TempFolder folder;
    SProjectEnvironment e;
    e.userDataRoot = folder.Root() + "/";
    e.dataBlocksFile = folder.Write("DataBlocks.dat", OneBlockFile("Default"));
    CAnalPrjSettings saved(e);
    // Cutting at 230 keeps 6 bytes from offset 224: the length byte 7 and "Damag". The file
    // therefore has a whole header and ends inside the block's name. Assigning the member only
    // records the name and reads nothing.
    saved.m_strDataBlockFile = folder.Write("damaged.dat", OneBlockFile("Damaged").substr(0, 230));
    saved.m_strProjectName = "Loads";
    const Bytes bytes = testsupport::StoreBytes([&](CArchive& ar) { saved.Serialize(ar); });

    CAnalPrjSettings loaded(e);
    EXPECT_EQ(testsupport::LoadBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
    EXPECT_EQ(loaded.m_strProjectName, "Loads");
    // The project keeps the name of the file it could not read, while its blocks stay those the
    // constructor took from the default file. The two may therefore differ after a load.
    EXPECT_EQ(loaded.m_strDataBlockFile, folder.Path("damaged.dat"));
    ASSERT_EQ(loaded.m_dataBlocks.GetSize(), 1);
    EXPECT_EQ(loaded.m_dataBlocks.GetBlockName(0), "Default");
}

} // namespace
