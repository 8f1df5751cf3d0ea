// The base part of every analyzer project file, byte by byte. Records are
// laid out here field by field in the order of the format's table, each
// field present when the version of the record passes its test; the records
// of the sequencer and the capture patterns are their own (checked by their
// own tests) and are taken from new objects.
#include "app/projects/AnalPrjSettings.h"
#include "app/model/USBTransfer.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;
using testsupport::LoadBytes;
using testsupport::ShortString;
using testsupport::StoreBytes;

const char* const kRoot = "/home/user/.local/share/ostrelva/";

SProjectEnvironment Environment(BOOL fixedSpeedBoard = FALSE, int speed = 1)
{
    SProjectEnvironment e;
    e.analyzerSpeed = speed;
    e.fixedSpeedBoard = fixedSpeedBoard;
    e.userDataRoot = kRoot;
    e.userDataDir = std::string(kRoot) + "UserData/";
    e.dataBlocksFile = std::string(kRoot) + "SystemData/DataBlocks.dat";
    return e;
}

Bytes F32(float f)
{
    DWORD d = 0;
    std::memcpy(&d, &f, 4);
    return Le32(d);
}

// An event expression: u32 word 1, then 128 code bytes.
Bytes Expr(std::initializer_list<BYTE> codes)
{
    Bytes bytes(codes);
    bytes.resize(128, 0);
    return Concat({Le32(1), bytes});
}

// A trace position: version, page, the four indices.
Bytes Position(int page, std::array<int, 4> indices)
{
    return Concat({Le32(1), Le32(static_cast<DWORD>(page)), Le32(static_cast<DWORD>(indices[0])),
                   Le32(static_cast<DWORD>(indices[1])), Le32(static_cast<DWORD>(indices[2])),
                   Le32(static_cast<DWORD>(indices[3]))});
}

// The exerciser program record: stored word, speed, mode, view options, the
// edit position.
Bytes Program(BYTE speed, DWORD mode = 1, DWORD stored = 0, BYTE view = 0, const Bytes& position = {})
{
    return Concat({Le32(stored), {speed}, Le32(mode), {view}, position.empty() ? Position(0, {-1, -1, -1, -1}) : position});
}

Bytes Text(const std::string& s)
{
    return ShortString(s.c_str());
}

// The fields of the base record, with the values of a new project for a
// program whose board chooses its speed.
struct SFields
{
    DWORD options = 4, wholeMemory = 0, sampleCount = 1000, timeInterval = 1000000;
    std::string performanceOutput = "..\\UserData\\Out.paf", sampleOutput = "..\\UserData\\Out.smp";
    DWORD preTrigger = 50, reservedA = 1, loopCounter = 0, reservedB = 0;
    std::string clockText = "1000000";
    DWORD nakRetryOption = 1, externalClock = 0;
    BYTE clockChoice = 0;
    DWORD secondPort = 0, timingAnalyzer = 0;
    std::array<DWORD, 2> externalTrigger{};
    std::string projectName;
    DWORD creationTime = 1600000000;
    std::string dataBlockFile = "..\\SystemData\\DataBlocks.dat";
    DWORD projectWord = 0;
    Bytes eventMask = DefaultEventMask();
    std::array<DWORD, 4> counterEnables{}, timerEnables{};
    Bytes capturePatterns = StoreBytes([](CArchive& ar) { CMnemonicSet().Serialize(ar); });
    Bytes sequencer = StoreBytes([](CArchive& ar) { CSequencer().Serialize(ar); });
    Bytes transfers = Concat({Le32(3), Le32(0)});
    Bytes program = Program(1);
    Bytes expressions = Concat({Le32(1), Le32(0)});
    Bytes secondPortCondition = Expr({130, 255});
    std::array<Bytes, 4> counters{Expr({0, 255}), Expr({1, 255}), Expr({2, 255}), Expr({3, 255})};
    std::array<Bytes, 4> timers = counters;
    DWORD highSpeedTestMode = 0, protocolAnalyzer = 1, timingOption = 0;
    std::array<std::string, 3> timingPatterns{"XXXXXXXX", "XXXXXXXX", "XXXXXXXX"};
    std::string timingOutput = "..\\UserData\\Out.tas";
    BYTE analyzerSpeed = 3;
    std::array<std::string, 2> highSpeedPatterns{"XXXX", "XXXX"};
    DWORD vbus = 0;
    float vbusThreshold = 5.0f;
    DWORD speedItemCode = 100003;
    // An empty endpoint table: leading word, four empty arrays.
    Bytes endpoints = Concat({Le32(0), Le16(0), Le16(0), Le16(0), Le16(0)});
    DWORD reservedC = 1, current = 0;
    float currentThreshold = 5.0f;
    DWORD programBuilder = 1, keepAlive = 0;
    BYTE busSpeedCode = 1;
    DWORD partial = 0, partialIndex = 1;
    std::string partialAddress = "XX", partialEndpoint = "XXXX";
    DWORD partialCount = 0, partialOffset = 0, errorRetry = 4, nakRetry = 0;
    std::string customPattern = "00000000";
    DWORD customTrigger = 0;

    // Rows 0 to 3 and 8 to 11 hold 2 in every cell; rows 4 to 7 zero.
    static Bytes DefaultEventMask()
    {
        Bytes mask(108, 0);
        for (int row : {0, 1, 2, 3, 8, 9, 10, 11})
            std::fill(mask.begin() + row * 9, mask.begin() + row * 9 + 9, BYTE{2});
        return mask;
    }
};

// The record of the fields at a version: a field is there when the version
// passes its test.
Bytes Record(const SFields& f, DWORD v)
{
    Bytes r = Concat({Le32(v), Le32(f.options), Le32(f.wholeMemory), Le32(f.sampleCount), Le32(f.timeInterval),
                      Text(f.performanceOutput), Text(f.sampleOutput), Le32(f.preTrigger), Le32(f.reservedA),
                      Le32(f.loopCounter), Le32(f.reservedB), Text(f.clockText), Le32(f.nakRetryOption),
                      Le32(f.externalClock), {f.clockChoice}, Le32(f.secondPort), Le32(f.timingAnalyzer),
                      Le32(f.externalTrigger[0]), Le32(f.externalTrigger[1]), Text(f.projectName),
                      Le32(f.creationTime), Text(f.dataBlockFile), Le32(f.projectWord), f.eventMask});
    for (DWORD e : f.counterEnables)
        r = Concat({r, Le32(e)});
    for (DWORD e : f.timerEnables)
        r = Concat({r, Le32(e)});
    r = Concat({r, f.capturePatterns, f.sequencer, f.transfers});
    if (v >= 2)
        r = Concat({r, f.program});
    r = Concat({r, f.expressions, f.secondPortCondition});
    for (const Bytes& c : f.counters)
        r = Concat({r, c});
    for (const Bytes& t : f.timers)
        r = Concat({r, t});
    if (v > 2)
        r = Concat({r, Le32(f.highSpeedTestMode)});
    if (v > 3)
        r = Concat({r, Le32(f.protocolAnalyzer), Le32(f.timingOption), Text(f.timingPatterns[0]),
                    Text(f.timingPatterns[1]), Text(f.timingPatterns[2]), Text(f.timingOutput)});
    if (v > 4)
        r = Concat({r, {f.analyzerSpeed}});
    if (v > 5)
        r = Concat({r, Text(f.highSpeedPatterns[0]), Text(f.highSpeedPatterns[1])});
    if (v > 6)
        r = Concat({r, Le32(f.vbus), F32(f.vbusThreshold)});
    if (v > 7)
        r = Concat({r, Le32(f.speedItemCode)});
    if (v > 8)
        r = Concat({r, f.endpoints, Le32(f.reservedC)});
    if (v > 9)
        r = Concat({r, Le32(f.current), F32(f.currentThreshold), Le32(f.programBuilder), Le32(f.keepAlive),
                    {f.busSpeedCode}});
    if (v > 10)
        r = Concat({r, Le32(f.partial), Le32(f.partialIndex), Text(f.partialAddress), Text(f.partialEndpoint),
                    Le32(f.partialCount), Le32(f.partialOffset), Le32(f.errorRetry), Le32(f.nakRetry)});
    if (v > 11)
        r = Concat({r, Text(f.customPattern)});
    if (v > 12)
        r = Concat({r, Le32(f.customTrigger)});
    return r;
}

Bytes Store(CAnalPrjSettings& s)
{
    return StoreBytes([&](CArchive& ar) { s.Serialize(ar); });
}

void Load(CAnalPrjSettings& s, const Bytes& bytes)
{
    EXPECT_EQ(LoadBytes(bytes, [&](CArchive& ar) { s.Serialize(ar); }), 0u);
}

TEST(ProjectSettingsRecord, ANewProjectWritesTheGoldenBytes)
{
    CAnalPrjSettings s(Environment());
    s.m_creationTime = CTime(static_cast<std::time_t>(1600000000));
    const Bytes expected = Record(SFields{}, 13);
    EXPECT_EQ(Store(s), expected);

    // Read back into a project of the other board kind and written again:
    // the same bytes, version 13.
    CAnalPrjSettings copy(Environment(TRUE, 0));
    Load(copy, expected);
    EXPECT_EQ(copy.GetAnalyzerSpeed(), 3);
    EXPECT_EQ(copy.m_strSampleOutput, std::string(kRoot) + "UserData/Out.smp");
    EXPECT_EQ(copy.m_strDataBlockFile, std::string(kRoot) + "SystemData/DataBlocks.dat");
    // The loop counter of a fixed-speed board is at least 2.
    EXPECT_EQ(copy.m_dwLoopCounter, 2u);
    SFields back;
    back.loopCounter = 2;
    EXPECT_EQ(Store(copy), Record(back, 13));
}

// A version 4 project of a performance run at high speed: every field of
// that version set to something of its own.
SFields Version4Fields()
{
    SFields f;
    f.options = 0x11;
    f.wholeMemory = 1;
    f.sampleCount = 5000;
    f.timeInterval = 2000000;
    f.performanceOutput = "..\\UserData\\run.paf";
    f.sampleOutput = "C:\\captures\\a.smp";
    f.preTrigger = 25;
    f.reservedA = 7;
    f.loopCounter = 300;
    f.reservedB = 9;
    f.clockText = "12000000";
    f.nakRetryOption = 0;
    f.externalClock = 1;
    f.clockChoice = 4;
    f.secondPort = 1;
    f.timingAnalyzer = 1;
    f.externalTrigger = {3, 4};
    f.projectName = "Bench";
    f.creationTime = 1200000000;
    f.dataBlockFile = "";
    f.projectWord = 2;
    for (size_t i = 0; i < f.eventMask.size(); ++i)
        f.eventMask[i] = static_cast<BYTE>(i);
    f.counterEnables = {1, 0, 1, 0};
    f.timerEnables = {0, 1, 0, 1};
    f.program = Program(0, 0, 5, 0x78, Position(2, {1, 2, 3, 4}));
    f.expressions = Concat({Le32(1), Le32(1), Le32(1), Text("Rate"), Text("P0/P8"), Text("1/s"), Le32(1)});
    f.secondPortCondition = Expr({131, 255});
    // Pattern 0, an OR of two patterns, the protocol error, Bus_Idle.
    f.counters = {Expr({0, 255}), Expr({0, 167, 1, 255}), Expr({128, 255}), Expr({66, 255})};
    // Pattern 1, the protocol error, bus event 5 (no name), Suspend.
    f.timers = {Expr({1, 255}), Expr({128, 255}), Expr({69, 255}), Expr({79, 255})};
    f.highSpeedTestMode = 1;
    f.protocolAnalyzer = 0;
    f.timingOption = 6;
    f.timingPatterns = {"0101XXXX", "1X1X1X1X", "00000000"};
    f.timingOutput = "..\\UserData\\t.tas";
    return f;
}

TEST(ProjectSettingsRecord, AVersion4ProjectTakesItsNewerFieldsFromTheProgramRecord)
{
    const SFields old = Version4Fields();
    CAnalPrjSettings s(Environment());
    Load(s, Record(old, 4));

    EXPECT_EQ(s.GetVersion(), 13u);
    EXPECT_EQ(s.GetOptions(), 0x11u);
    EXPECT_EQ(s.m_bWholeMemory, 1u);
    EXPECT_EQ(s.m_dwSampleCount, 5000u);
    EXPECT_EQ(s.m_dwTimeInterval, 2000000u);
    EXPECT_EQ(s.m_strPerformanceOutput, std::string(kRoot) + "UserData/run.paf");
    EXPECT_EQ(s.m_strSampleOutput, "/captures/a.smp");
    EXPECT_EQ(s.m_dwPreTrigger, 25u);
    EXPECT_EQ(s.m_dwReservedA, 7u);
    EXPECT_EQ(s.m_dwLoopCounter, 300u);
    EXPECT_EQ(s.m_dwReservedB, 9u);
    EXPECT_EQ(s.m_strNonStandardClock, "12000000");
    EXPECT_EQ(s.m_dwNakRetryOption, 0u);
    EXPECT_EQ(s.m_bExternalClock, 1u);
    EXPECT_EQ(s.m_nClockChoice, 4);
    EXPECT_EQ(s.m_bSecondPort, 1u);
    EXPECT_EQ(s.m_bTimingAnalyzer, 1u);
    EXPECT_EQ(s.GetExternalTriggerModeText(0), "Trigger on positive edge");
    EXPECT_EQ(s.GetExternalTriggerModeText(1), "Trigger on negative edge");
    EXPECT_EQ(s.m_strProjectName, "Bench");
    EXPECT_EQ(s.m_creationTime.GetTime(), 1200000000);
    EXPECT_EQ(s.m_strDataBlockFile, "");
    EXPECT_EQ(s.m_dwProjectWord, 2u);
    EXPECT_EQ(s.GetEventMaskCell(0, 0), 0);
    EXPECT_EQ(s.GetEventMaskCell(11, 8), 107);
    EXPECT_EQ(s.GetCounterTimerMask(), 0x05 | 0xA0);
    EXPECT_EQ(s.m_exrProgram.GetSpeed(), 0);
    EXPECT_EQ(s.m_exrProgram.GetMode(), 0u);
    EXPECT_EQ(s.m_exrProgram.GetViewOptions(), 0x78);
    EXPECT_EQ(s.m_exrProgram.GetEditPosition()->GetPage(), 2);
    ASSERT_EQ(s.m_expressions.GetExpressionCount(), 1);
    EXPECT_EQ(s.m_expressions.GetExpression(0)->GetStoredForm(), "P0/P8");
    EXPECT_TRUE(s.m_secondPortCondition.Contains(131));
    EXPECT_EQ(s.m_bHighSpeedTestMode, 1u);
    EXPECT_EQ(s.m_bProtocolAnalyzer, 0u);
    EXPECT_EQ(s.m_dwTimingOption, 6u);
    EXPECT_EQ(s.m_timingPatterns[1], "1X1X1X1X");
    EXPECT_EQ(s.m_strTimingOutput, std::string(kRoot) + "UserData/t.tas");

    // What version 4 did not hold: the analyzer speed is the program's
    // speed, the speed item code and the bus speed code follow it, and the
    // rest keeps the defaults.
    EXPECT_EQ(s.GetAnalyzerSpeed(), 0);
    EXPECT_EQ(s.m_dwSpeedItemCode, 100005u);
    EXPECT_EQ(s.m_nBusSpeedCode, 0);
    EXPECT_EQ(s.m_highSpeedTimingPatterns[0], "XXXX");
    EXPECT_EQ(s.m_highSpeedTimingPatterns[1], "XXXX");
    EXPECT_EQ(s.m_fVBusThreshold, 5.0f);
    EXPECT_EQ(s.m_endpoints.GetCount(), 0);
    EXPECT_EQ(s.m_dwErrorRetry, 4u);
    EXPECT_EQ(s.m_strCustomPattern, "00000000");

    // The counter and timer names name expression variables 0 to 7: a
    // timer of the protocol error or of an unnamed bus event keeps the
    // variable's name.
    const char* names[] = {"Name1_Count", "Counter2", "Protocol_Error", "Bus_Idle_Count",
                           "Name2_Time",  "P2Time",   "P3Time",         "Suspend_Time"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.m_expressions.GetVariableName(i), names[i]) << i;

    SFields now = old;
    now.analyzerSpeed = 0;
    now.speedItemCode = 100005;
    now.busSpeedCode = 0;
    EXPECT_EQ(Store(s), Record(now, 13));
}

// A version 1 project: the program record lived in the full form of the
// transfer list (three cursors of four indices, form word 1, count, speed,
// option word, level mask, the transfers).
TEST(ProjectSettingsRecord, AVersion1ProjectTakesTheProgramRecordFromTheTransferList)
{
    CTransferList made;
    CUSBTransfer* bulk = made.AddNew();
    bulk->SetType(CUSBTransfer::TypeBulk, FALSE);
    testsupport::AppendPlain(*bulk, CUSBTransaction::TypeAsyncOut, {1, 2, 3});
    const Bytes transfer = StoreBytes([&](CArchive& ar) { bulk->Serialize(ar); });

    const Bytes cursors = Concat({Le32(0), Le32(1), Le32(2), Le32(3), Le32(5), Le32(6), Le32(7), Le32(8),
                                  Le32(9), Le32(10), Le32(11), Le32(12)});
    SFields old = Version4Fields();
    old.transfers = Concat({cursors, Le32(1), Le32(1), {2}, Le32(0), {7}, transfer});

    CAnalPrjSettings s(Environment());
    Load(s, Record(old, 1));
    EXPECT_EQ(s.m_exrProgram.GetMode(), 0u);
    EXPECT_EQ(s.m_exrProgram.GetSpeed(), 2);
    const CTracePosition* edit = s.m_exrProgram.GetEditPosition();
    EXPECT_EQ(edit->GetTransferIndex(), 0);
    EXPECT_EQ(edit->GetSplitIndex(), 1);
    EXPECT_EQ(edit->GetTransactionIndex(), 2);
    EXPECT_EQ(edit->GetPacketIndex(), 3);
    EXPECT_EQ(edit->GetLevelMask(), 7u);
    ASSERT_EQ(s.m_transfers.GetCount(), 1);
    EXPECT_TRUE(s.HasNonSofTransfers());
    // Neither field 34 nor the fields of version 4.
    EXPECT_EQ(s.m_bHighSpeedTestMode, 0u);
    EXPECT_EQ(s.m_bProtocolAnalyzer, 1u);
    EXPECT_EQ(s.m_strTimingOutput, std::string(kRoot) + "UserData/Out.tas");
    EXPECT_EQ(s.GetAnalyzerSpeed(), 2);
    EXPECT_EQ(s.m_dwSpeedItemCode, 100003u);
    EXPECT_EQ(s.m_nBusSpeedCode, 2);

    // Written back: the list in its compact form (form word 2), the record
    // with what it took.
    SFields now = old;
    now.transfers = Concat({Le32(2), Le32(1), transfer});
    now.program = Program(2, 0, 0, 0, Concat({Le32(1), Le32(0), Le32(0), Le32(1), Le32(2), Le32(3)}));
    now.highSpeedTestMode = 0;
    now.protocolAnalyzer = 1;
    now.timingOption = 0;
    now.timingPatterns = SFields{}.timingPatterns;
    now.timingOutput = "..\\UserData\\Out.tas";
    now.analyzerSpeed = 2;
    now.busSpeedCode = 2;
    EXPECT_EQ(Store(s), Record(now, 13));
}

TEST(ProjectSettingsRecord, TheLoopCounterOfFixedSpeedBoardsIsOneByteOfAtLeastTwo)
{
    struct Case
    {
        BOOL fixedSpeedBoard;
        DWORD stored, loaded;
    };
    const Case cases[] = {{TRUE, 0, 2},    {TRUE, 1, 2},     {TRUE, 2, 2},      {TRUE, 255, 255},
                          {TRUE, 300, 44}, {FALSE, 0, 0},    {FALSE, 1, 1},     {FALSE, 300, 300}};
    for (const Case& c : cases) {
        SFields f;
        f.loopCounter = c.stored;
        CAnalPrjSettings s(Environment(c.fixedSpeedBoard));
        Load(s, Record(f, 13));
        EXPECT_EQ(s.m_dwLoopCounter, c.loaded) << c.fixedSpeedBoard << " " << c.stored;
    }
    // The writer of a fixed-speed board keeps the low byte only.
    CAnalPrjSettings s(Environment(TRUE, 1));
    s.m_creationTime = CTime(static_cast<std::time_t>(1600000000));
    s.m_dwLoopCounter = 300;
    SFields f;
    f.loopCounter = 44;
    f.analyzerSpeed = 1;
    f.program = Program(1);
    EXPECT_EQ(Store(s), Record(f, 13));
}

TEST(ProjectSettingsRecord, CountsAndTextsPastTheEndAreRefused)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    SFields manyExpressions;
    manyExpressions.expressions = Concat({Le32(1), Le32(0x7FFFFFFF)});
    SFields manyTransfers;
    manyTransfers.transfers = Concat({Le32(3), Le32(0x10000000)});
    // The project name's length says 65533 bytes.
    SFields named;
    named.projectName = "NAME-MARKER";
    Bytes longName = Record(named, 13);
    const std::string marker = named.projectName;
    const auto at = std::search(longName.begin(), longName.end(), marker.begin(), marker.end());
    ASSERT_NE(at, longName.end());
    *(at - 1) = 0xFF;
    *at = 0xFD;
    *(at + 1) = 0xFF;
    const Bytes good = Record(SFields{}, 13);
    const Case cases[] = {
        {"cut in the last field", Bytes(good.begin(), good.end() - 1)},
        {"cut in the sequencer", Bytes(good.begin(), good.begin() + 400)},
        {"a name longer than the file", longName},
        {"more expressions than 32", Record(manyExpressions, 13)},
        {"more transfers than the file holds", Record(manyTransfers, 13)},
    };
    for (const Case& c : cases) {
        CAnalPrjSettings s(Environment());
        EXPECT_THROW(LoadBytes(c.bytes, [&](CArchive& ar) { s.Serialize(ar); }), CArchiveException) << c.what;
    }
}

// The program editor's flags live in the settings, not in the file: a new
// project with them set writes the golden bytes of a new project, a project
// read back has the defaults (shown transfer by transfer, no device
// emulation, manual toggles), and a copy of the settings takes them.
TEST(ProjectSettingsRecord, TheEditorsFlagsAreKeptInTheSettingsButNotInTheFile)
{
    CAnalPrjSettings s(Environment());
    s.m_creationTime = CTime(static_cast<std::time_t>(1600000000));
    EXPECT_EQ(s.m_nTransferView, 1u);
    EXPECT_EQ(s.m_bDeviceEmulation, 0u);
    EXPECT_EQ(s.m_bAutoToggle, 0u);
    s.m_nTransferView = 0;
    s.m_bDeviceEmulation = 1;
    s.m_bAutoToggle = 1;
    const Bytes expected = Record(SFields{}, 13);
    EXPECT_EQ(Store(s), expected);

    CAnalPrjSettings copy(Environment());
    copy = s;
    EXPECT_EQ(copy.m_nTransferView, 0u);
    EXPECT_EQ(copy.m_bDeviceEmulation, 1u);
    EXPECT_EQ(copy.m_bAutoToggle, 1u);

    CAnalPrjSettings read(Environment());
    Load(read, expected);
    EXPECT_EQ(read.m_nTransferView, 1u);
    EXPECT_EQ(read.m_bDeviceEmulation, 0u);
    EXPECT_EQ(read.m_bAutoToggle, 0u);
}

} // namespace
