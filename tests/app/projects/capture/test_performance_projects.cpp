// The performance-analyzer projects: the advanced (.app) and easy (.epp)
// files byte by byte, their refusals, the easy project's preset and series
// tables, and when the expressions' chart is on.
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;
using testsupport::LoadBytes;
using testsupport::ShortString;
using testsupport::StoreBytes;

// Builds project files by hand from small byte pieces and compares them with what the documents
// save, then feeds such files back through OnOpenDocument. The helpers supply the header, the base
// stream and the tail of command list and scanner; the tests put them in file order with the
// performance fields between them. Tests of copying, presets and series names work on the settings
// alone. The creation time is fixed, as it is part of the stream and the current time would make
// the bytes differ from run to run.
constexpr std::time_t kPerformanceProjectCreated = 1650000000;

// Fixed folders make the stored output path predictable: /home/perf/Data/Out.paf is written as
// ..\Data\Out.paf and resolved again on loading.
SProjectEnvironment PerformanceProjectEnvironment()
{
    SProjectEnvironment environment;
    environment.userDataRoot = "/home/perf/";
    environment.userDataDir = "/home/perf/Data/";
    return environment;
}

// The header is 208 bytes, zero filled, with the family at 0, the type at 64 and the version at
// 128. The version is a text digit, so it must be changed as a character and not as a number.
// Lengths are not checked here, so a type longer than 63 characters would leave no zero before the
// version.
Bytes PerformanceProjectHeader(const std::string& type, const std::string& version)
{
    Bytes b(208, 0);
    const std::string family = "USB";
    std::copy(family.begin(), family.end(), b.begin());
    std::copy(type.begin(), type.end(), b.begin() + 64);
    std::copy(version.begin(), version.end(), b.begin() + 128);
    return b;
}

// Reads in binary mode, since these files contain zero bytes and line-end values that must arrive
// unchanged.
Bytes PerformanceProjectFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds the string from the byte range, so zero bytes within the file do not end it early.
std::string PerformanceProjectText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The base stream, the command list and the scanner of settings as they
// stand: other classes' formats, tested with those classes.
Bytes PerformanceBaseStream(CAnalPrjSettings& settings)
{
    // The qualified call bypasses the override of the derived settings and writes the base part
    // alone. An ordinary virtual call would put the whole project stream here, and the performance
    // fields would appear twice in the expected bytes.
    return StoreBytes([&](CArchive& ar) { settings.CAnalPrjSettings::Serialize(ar); });
}

// The two streams follow each other without a separator, commands first, so the order here must
// match the order in the file.
Bytes PerformanceTailStreams(CExrCommandList& commands, CUSBDevScanner& scanner)
{
    return StoreBytes([&](CArchive& ar) {
        commands.Serialize(ar);
        scanner.Serialize(ar);
    });
}

// --- the advanced project ------------------------------------------------------------

TEST(PerformanceProjects, ANewAdvancedProjectIsWrittenFieldByField)
{
    testsupport::TempFolder folder;
    CAnalAdvPADoc doc(PerformanceProjectEnvironment());
    CAnalAdvPASettings& s = doc.GetSettings();
    s.m_creationTime = CTime(kPerformanceProjectCreated);
    // These defaults also fix the expected bytes below, where the counts chart is on without the
    // test setting it.
    EXPECT_EQ(s.GetOptions(), 1u);
    EXPECT_EQ(s.m_dwSampleCount, 100u);
    EXPECT_EQ(s.m_sequencer.GetStateCount(), 1);
    // Only the events count chart is shown.
    EXPECT_TRUE(s.IsCountsChartOn());
    EXPECT_FALSE(s.IsTimesChartOn() || s.IsCountsReportOn() || s.IsTimesReportOn() || s.IsExprChartOn() ||
                 s.IsExprReportOn());

    // The values chosen differ from the defaults and from each other, so that swapped flags or a
    // wrong byte order in 0x1234 would show in the file.
    s.m_bExprChart = 1;
    s.m_bTimesReport = 1;
    s.m_nScaleMode = CAnalAdvPASettings::scaleManualAbsolute;
    s.m_nManualScale = 0x1234;
    std::vector<CString> saved;
    doc.SetPathListener([&](const CString& path) { saved.push_back(path); });
    const std::string path = folder.Path("Rates.app");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    // The listener must be told the saved path, and just once for one save.
    EXPECT_EQ(saved, std::vector<CString>{CString(path.c_str())});

    // The word 2 after the base stream is the format version of the performance part and is
    // separate from the "2" in the header. The six flags come as chart and report pairs:
    // expressions 1 and 0, counters 1 and 0, timers 0 and 1.
    const Bytes expected = Concat({PerformanceProjectHeader("Analyzer_Advanced_Performance", "2"),
                                   PerformanceBaseStream(s), Le32(2),
                                   // expressions', counters', timers' chart and report
                                   Le32(1), Le32(0), Le32(1), Le32(0), Le32(0), Le32(1),
                                   // scale mode, manual scale value
                                   Le32(3), Le16(0x1234), PerformanceTailStreams(s.m_ExrCommandList, s.m_DevScanner)});
    EXPECT_EQ(PerformanceProjectFileBytes(path), expected);

    CAnalAdvPADoc read(PerformanceProjectEnvironment());
    // Takes the place of real message boxes, so that a message shown while opening is counted and
    // does not wait for a user.
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(read.OnOpenDocument(path.c_str()));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(read.GetSettings().m_nManualScale, 0x1234);
    EXPECT_EQ(read.GetSettings().m_nScaleMode, 3u);
    EXPECT_TRUE(read.GetSettings().IsTimesReportOn());
    EXPECT_EQ(read.GetPathName(), CString(path.c_str()));
}

// A version-1 file ends after the manual scale value: the command list and
// scanner stay as made, and it is saved again as version 1 without them.
TEST(PerformanceProjects, AnAdvancedProjectOfVersionOneSavesAgainWithoutCommandsAndScanner)
{
    testsupport::TempFolder folder;
    CAnalAdvPASettings base(PerformanceProjectEnvironment());
    base.m_dwSampleCount = 2000;
    base.m_creationTime = CTime(kPerformanceProjectCreated);
    // The header still says "2" while the format version after the base stream is 1. The flags
    // read 0 1 for the expressions, 1 1 for the counters and 0 0 for the timers, then scale mode 1
    // and manual value 7.
    const Bytes file = Concat({PerformanceProjectHeader("Analyzer_Advanced_Performance", "2"),
                               PerformanceBaseStream(base), Le32(1), Le32(0), Le32(1), Le32(1), Le32(1), Le32(0),
                               Le32(0), Le32(1), Le16(7)});
    const std::string path = folder.Write("Old.app", PerformanceProjectText(file));
    CAnalAdvPADoc doc(PerformanceProjectEnvironment());
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(doc.GetSettings().GetFormatVersion(), 1u);
    EXPECT_EQ(doc.GetSettings().m_dwSampleCount, 2000u);
    EXPECT_EQ(doc.GetSettings().m_nScaleMode, 1u);
    EXPECT_TRUE(doc.GetSettings().IsCountsReportOn());
    const std::string again = folder.Path("Again.app");
    ASSERT_TRUE(doc.OnSaveDocument(again.c_str()));
    // Equal bytes prove both points at once: the version read is the version written, and nothing
    // follows the manual value.
    EXPECT_EQ(PerformanceProjectFileBytes(again), file);
}

// A copy takes the flags, the scale and the command list, then the base;
// the format version and the scanner stay.
TEST(PerformanceProjects, AnAdvancedCopyKeepsItsFormatVersion)
{
    CAnalAdvPASettings source;
    // Loading a version-1 stream is what gives the source format version 1, so that it differs
    // from the fresh copy's 2. Past the version, the flags are 1 1, 0 1 and 1 1, with scale mode 2
    // and manual value 9.
    LoadBytes(Concat({PerformanceBaseStream(source), Le32(1), Le32(1), Le32(1), Le32(0), Le32(1), Le32(1), Le32(1),
                      Le32(2), Le16(9)}),
              [&](CArchive& ar) { source.Serialize(ar); });
    // Set after loading, so that the count can reach the copy just through the base part of the
    // assignment.
    source.m_dwSampleCount = 321;
    CAnalAdvPASettings copy;
    copy = source;
    // The copy keeps its own version 2 and not the source's 1, so it would still be saved with
    // commands and scanner.
    EXPECT_EQ(copy.GetFormatVersion(), 2u);
    EXPECT_EQ(copy.m_nManualScale, 9);
    EXPECT_EQ(copy.m_nScaleMode, 2u);
    EXPECT_TRUE(copy.IsTimesChartOn() && copy.IsTimesReportOn() && copy.IsCountsReportOn());
    EXPECT_FALSE(copy.IsCountsChartOn());
    EXPECT_EQ(copy.m_dwSampleCount, 321u);
}

TEST(PerformanceProjects, TheExpressionsChartIsOnOnlyWithAnEnabledValidExpression)
{
    platform::ScriptedMessageBoxes boxes;
    CAnalAdvPASettings s;
    s.m_bExprChart = 1;
    s.m_bExprReport = 1;
    // Both flags are set, but with an empty list there is nothing to draw, so the chart counts as
    // off.
    EXPECT_FALSE(s.IsExprChartOn());
    ASSERT_TRUE(s.m_expressions.AddExpression("Bad", "P1Count+", ""));
    ASSERT_TRUE(s.m_expressions.AddExpression("Off", "P1Count", ""));
    // Expression 1 is valid and merely switched off; it is the one that turns the chart on further
    // down.
    s.m_expressions.SetExpressionEnabled(1, 0);
    // A variable switched off fails the run-time check too.
    ASSERT_TRUE(s.m_expressions.AddExpression("Gone", "P2Time", ""));
    // Variable 5 is P2Time: four counters come first, then the timers, so 4 + 1 = 5.
    s.m_expressions.SetVariableEnabled(5, 0);
    // The three expressions fail for three different reasons: faulty text, switched off, and a
    // variable that is off.
    EXPECT_FALSE(s.IsExprChartOn());
    EXPECT_FALSE(s.IsExprReportOn());
    s.m_expressions.SetExpressionEnabled(1, 1);
    EXPECT_TRUE(s.IsExprChartOn());
    EXPECT_TRUE(s.IsExprReportOn());
    s.m_bExprChart = 0;
    EXPECT_FALSE(s.IsExprChartOn());
    // Just "Off" counts as active. "Bad" and "Gone" are enabled, but they still fail the checks.
    EXPECT_EQ(s.GetActiveExpressionCount(), 1);
}

// --- the easy project ----------------------------------------------------------------

// The fields the easy file carries after the base stream, for settings
// whose values the test chose.
struct SEasyPerformanceFields
{
    // The defaults are the values a new easy project writes, so a test sets just the fields it
    // changes. The members stand in file order, which makes it easier to compare them with the
    // byte list below.
    DWORD options = 4;
    DWORD samples = 1000;
    DWORD interval = 1000000;
    // Kept in the stored form, relative and with backslashes, unlike the full path the settings
    // hold in memory.
    const char* output = "..\\Data\\Out.paf";
    DWORD reservedA = 1, loop = 0, reservedB = 0;
    const char* clock = "1000000";
    DWORD nakOption = 1, externalClock = 0;
    BYTE clockChoice = 0;
    DWORD secondPort = 0, triggerMode0 = 0, triggerMode1 = 0;
    const char* name = "";
    DWORD created = kPerformanceProjectCreated;
    const char* dataBlocks = "";
    // The page word comes back as m_dwProjectWord when the file is loaded.
    DWORD page = 0, runExerciser = 0;
    const char* address = "XX";
    DWORD showReport = 1;
    BYTE category = 0;
    std::vector<DWORD> items;
    // These two are written just for version 2. A version-1 file lacks them, and its reader must
    // end up with the same 4 and 0.
    DWORD errorRetry = 4, nakRetry = 0;
};

// Writes the fields in file order. Without the retry counts the result has the layout of version
// 1, whose last part is the item list.
Bytes EasyPerformanceFields(const SEasyPerformanceFields& f, bool withRetries)
{
    // The item list is a count followed by one 4-byte word per item, so an empty list is just four
    // zero bytes.
    Bytes items = Le32(static_cast<DWORD>(f.items.size()));
    for (DWORD item : f.items)
        items = Concat({items, Le32(item)});
    return Concat({Le32(f.options), Le32(f.samples), Le32(f.interval), ShortString(f.output), Le32(f.reservedA),
                   Le32(f.loop), Le32(f.reservedB), ShortString(f.clock), Le32(f.nakOption), Le32(f.externalClock),
                   Bytes{f.clockChoice}, Le32(f.secondPort), Le32(f.triggerMode0), Le32(f.triggerMode1),
                   ShortString(f.name), Le32(f.created), ShortString(f.dataBlocks), Le32(f.page),
                   Le32(f.runExerciser), ShortString(f.address), Le32(f.showReport), Bytes{f.category}, items,
                   withRetries ? Concat({Le32(f.errorRetry), Le32(f.nakRetry)}) : Bytes{}});
}

TEST(PerformanceProjects, ANewEasyProjectIsWrittenWithTheBaseFieldsTwice)
{
    testsupport::TempFolder folder;
    CAnalPADoc doc(PerformanceProjectEnvironment());
    CAnalPASettings& s = doc.GetSettings();
    s.m_creationTime = CTime(kPerformanceProjectCreated);
    EXPECT_EQ(s.m_nCategory, 0);
    EXPECT_EQ(s.GetPresetFileName(), "");
    EXPECT_EQ(s.m_bShowReport, 1u);
    EXPECT_EQ(s.m_strPerformanceOutput, "/home/perf/Data/Out.paf");

    // The same three values are set again in the field record below. The other fields must match
    // its defaults, which checks the defaults of a new project along with the layout.
    s.m_nCategory = 2;
    s.m_selectedItems = {3};
    s.m_dwLoopCounter = 5;
    const std::string path = folder.Path("Nyet.epp");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    SEasyPerformanceFields fields;
    fields.category = 2;
    fields.items = {3};
    fields.loop = 5;
    // Here the format version comes straight after the header and before the base stream, whereas
    // the advanced project writes it after the base stream.
    EXPECT_EQ(PerformanceProjectFileBytes(path),
              Concat({PerformanceProjectHeader("Analyzer_Easy_Performance", "1"), Le32(2), PerformanceBaseStream(s),
                      EasyPerformanceFields(fields, true),
                      PerformanceTailStreams(s.m_ExrCommandList, s.m_DevScanner)}));

    // The later copy of a base field is the one kept.
    CAnalPASettings base(PerformanceProjectEnvironment());
    // The base stream gets 500, 9 and Base.paf, the later fields 777, 11 and Later.paf, so the
    // values read back tell which copy was used.
    base.m_dwSampleCount = 500;
    base.m_dwErrorRetry = 9;
    base.m_strPerformanceOutput = "/home/perf/Base.paf";
    fields.samples = 777;
    fields.errorRetry = 11;
    fields.output = "..\\Later.paf";
    fields.name = "Later";
    const std::string twice = folder.Write(
        "Twice.epp", PerformanceProjectText(Concat({PerformanceProjectHeader("Analyzer_Easy_Performance", "1"),
                                                    Le32(2), PerformanceBaseStream(base),
                                                    EasyPerformanceFields(fields, true),
                                                    PerformanceTailStreams(s.m_ExrCommandList, s.m_DevScanner)})));
    CAnalPADoc read(PerformanceProjectEnvironment());
    ASSERT_TRUE(read.OnOpenDocument(twice.c_str()));
    EXPECT_EQ(read.GetSettings().m_dwSampleCount, 777u);
    EXPECT_EQ(read.GetSettings().m_dwErrorRetry, 11u);
    EXPECT_EQ(read.GetSettings().m_strPerformanceOutput, "/home/perf/Later.paf");
    EXPECT_EQ(read.GetSettings().m_strProjectName, "Later");
    // Not stored as a name: it follows from category 2 and item 3, which were read from the file.
    EXPECT_EQ(read.GetSettings().GetPresetFileName(), "TT_NYet.app");
}

// A version-1 file has no base stream and no retry counts; saved again it
// is a version-2 file that loads with the same values.
TEST(PerformanceProjects, AnEasyProjectOfVersionOneSavesAgainAsVersionTwo)
{
    testsupport::TempFolder folder;
    SEasyPerformanceFields fields;
    // Nearly every field is moved off its default, so a field that is skipped or read at the wrong
    // offset shows up in the checks.
    fields.options = 0x11;
    fields.samples = 262144;
    fields.interval = 250;
    fields.output = "C:\\elsewhere\\run.paf";
    fields.loop = 3;
    fields.clock = "48000000";
    fields.externalClock = 1;
    fields.clockChoice = 4;
    fields.secondPort = 1;
    fields.triggerMode1 = 3;
    fields.name = "Old";
    fields.page = 2;
    fields.runExerciser = 1;
    fields.address = "1F";
    fields.showReport = 0;
    fields.category = 1;
    // The order matters, because the first item decides the series names: item 6 gives "Async In".
    // The order 6, 2 also shows that the list is not sorted.
    fields.items = {6, 2};
    CExrCommandList commands;
    CUSBDevScanner scanner;
    const std::string path = folder.Write(
        "Old.epp", PerformanceProjectText(Concat({PerformanceProjectHeader("Analyzer_Easy_Performance", "1"),
                                                  Le32(1), EasyPerformanceFields(fields, false),
                                                  PerformanceTailStreams(commands, scanner)})));

    // Runs twice, on the old file as read and on its saved version-2 form, so both are held to the
    // same values. The label tells which pass failed.
    const auto check = [&](CAnalPASettings& s, const char* what) {
        EXPECT_EQ(s.GetOptions(), 0x11u) << what;
        EXPECT_EQ(s.m_dwSampleCount, 262144u) << what;
        EXPECT_EQ(s.m_dwTimeInterval, 250u) << what;
        // The stored path had a drive letter and backslashes; loading drops the drive and turns
        // the separators round.
        EXPECT_EQ(s.m_strPerformanceOutput, "/elsewhere/run.paf") << what;
        EXPECT_EQ(s.m_dwLoopCounter, 3u) << what;
        EXPECT_EQ(s.m_strNonStandardClock, "48000000") << what;
        EXPECT_EQ(s.m_bExternalClock, 1u) << what;
        EXPECT_EQ(s.m_nClockChoice, 4) << what;
        EXPECT_EQ(s.m_bSecondPort, 1u) << what;
        EXPECT_EQ(s.m_externalTriggerModes[1], 3u) << what;
        EXPECT_EQ(s.m_strProjectName, "Old") << what;
        EXPECT_EQ(s.m_creationTime.GetTime(), kPerformanceProjectCreated) << what;
        EXPECT_EQ(s.m_dwProjectWord, 2u) << what;
        EXPECT_EQ(s.m_bRunExerciser, 1u) << what;
        EXPECT_EQ(s.m_strDeviceAddress, "1F") << what;
        EXPECT_EQ(s.m_bShowReport, 0u) << what;
        EXPECT_EQ(s.m_selectedItems, (std::vector<DWORD>{6, 2})) << what;
        // The old file has no retry counts, so these are the defaults of new settings.
        EXPECT_EQ(s.m_dwErrorRetry, 4u) << what;
        EXPECT_EQ(s.m_dwNakRetry, 0u) << what;
        CString first = "keep", second = "keep";
        s.GetSeriesNames(first, second);
        EXPECT_EQ(first, "Async In_(us)") << what;
        EXPECT_EQ(second, "Preamble Async In_(us)") << what;
    };
    CAnalPADoc doc(PerformanceProjectEnvironment());
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    check(doc.GetSettings(), "version 1");
    const std::string again = folder.Path("Again.epp");
    ASSERT_TRUE(doc.OnSaveDocument(again.c_str()));
    const Bytes saved = PerformanceProjectFileBytes(again);
    // Guards the iterator range below, which would run past the end of a shorter file.
    ASSERT_GT(saved.size(), 212u);
    // Bytes 208 to 211 come directly after the header and hold the format version, now 2.
    EXPECT_EQ(Bytes(saved.begin() + 208, saved.begin() + 212), Le32(2));
    CAnalPADoc read(PerformanceProjectEnvironment());
    ASSERT_TRUE(read.OnOpenDocument(again.c_str()));
    check(read.GetSettings(), "saved as version 2");
}

TEST(PerformanceProjects, TheHeaderDecidesWhichKindOpens)
{
    testsupport::TempFolder folder;
    CAnalAdvPADoc advanced;
    ASSERT_TRUE(advanced.OnSaveDocument(folder.Path("A.app").c_str()));
    CAnalPADoc easy;
    ASSERT_TRUE(easy.OnSaveDocument(folder.Path("E.epp").c_str()));
    Bytes newer = PerformanceProjectFileBytes(folder.Path("A.app"));
    // Offset 128 is the version text in the header, so this turns "2" into "3" and leaves the rest
    // valid.
    newer[128] = '3';
    const std::string newerPath = folder.Write("Newer.app", PerformanceProjectText(newer));
    Bytes cut = PerformanceProjectFileBytes(folder.Path("E.epp"));
    // Losing three bytes leaves the header intact, so the file passes the type and version checks
    // and fails just when the stream runs out.
    cut.resize(cut.size() - 3);
    const std::string cutPath = folder.Write("Cut.epp", PerformanceProjectText(cut));

    struct Case
    {
        bool asAdvanced;
        std::string path;
        const char* shown;
    };
    const Case cases[] = {
        {true, folder.Path("E.epp"), "Invalid file format."},
        {false, folder.Path("A.app"), "Invalid file format."},
        {true, newerPath, "Invalid file version."},
        {false, cutPath, "Failed to open document."},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that the count of one covers the messages of this case
        // alone.
        platform::ScriptedMessageBoxes boxes;
        // Both kinds are opened through their common base class, so one loop can test either
        // reader.
        std::unique_ptr<CPerfProjectDoc> doc;
        if (c.asAdvanced)
            doc = std::make_unique<CAnalAdvPADoc>();
        else
            doc = std::make_unique<CAnalPADoc>();
        EXPECT_FALSE(doc->OnOpenDocument(c.path.c_str())) << c.path;
        ASSERT_EQ(boxes.Count(), 1u) << c.path;
        EXPECT_EQ(boxes.Last().text, c.shown) << c.path;
        // A refused file must not become the document's path, or a later save could overwrite it.
        EXPECT_TRUE(doc->GetPathName().IsEmpty()) << c.path;
    }
}

// A stranger's item count is checked against what the file holds before
// anything is allocated for it.
TEST(PerformanceProjects, AnItemCountBeyondTheFileIsRefused)
{
    SEasyPerformanceFields fields;
    // Without retry counts the stream ends in the item list, and that list is empty, so the last
    // four bytes are the item count itself.
    const Bytes good = Concat({Le32(1), EasyPerformanceFields(fields, false)});
    // At four bytes an item, the two large counts pass 32 bits: 0x7FFFFFFF times 4 wraps to
    // 0xFFFFFFFC, and 0xFFFFFFFF times 4 to the same value. The 1000 is an ordinary number that
    // would need 4000 bytes the stream does not have.
    for (DWORD count : {0x7FFFFFFFu, 0xFFFFFFFFu, 1000u}) {
        Bytes bad = good;
        std::copy_n(Le32(count).begin(), 4, bad.end() - 4);
        CAnalPASettings s;
        EXPECT_THROW(LoadBytes(bad, [&](CArchive& ar) { s.Serialize(ar); }), CArchiveException) << count;
        // The refusal must come before the list is resized, so no half-read selection is left
        // behind.
        EXPECT_TRUE(s.m_selectedItems.empty()) << count;
    }
}

TEST(PerformanceProjects, PresetsFollowCategoryItemAndSpeed)
{
    struct Case
    {
        BYTE category;
        long item;
        BYTE speed;
        const char* preset;
    };
    // Speeds 0, 1 and 2 select the HS, FS and LS presets. Where a measurement has no LS preset,
    // speed 2 takes the FS one, as with item 7 of category 0. Some presets, such as BU_Ping.app,
    // have no speed in their name. An item past the end, an unknown category or no item at all
    // gives an empty name.
    const Case cases[] = {
        {0, 8, 1, "GP_AverageHostLatencyFS.app"},
        {0, 8, 0, "GP_AverageDeviceLatencyHS.app"},
        {0, 8, 2, "GP_AverageHostLatencyLS.app"},
        {0, 7, 2, "GP_AverageHostLatencyFS.app"},
        {0, 4, 2, "GP_AverageDataPayloadLS.app"},
        {0, 0, 3, "GP_BusUtilization.app"},
        // The automatic speed takes the high-speed preset.
        {0, 5, 3, "GP_DataRateHS.app"},
        {1, 0, 3, "BU_SetupHS.app"},
        {1, 0, 2, "BU_SetupFS.app"},
        {1, 1, 2, "BU_Ping.app"},
        {1, 9, 1, "BU_IsoOutFS.app"},
        {2, 3, 0, "TT_NYet.app"},
        {2, 2, 1, "TT_StallFS.app"},
        {3, 1, 2, "EF_Transfer.app"},
        {0, 9, 0, ""},
        {2, 5, 0, ""},
        {4, 0, 0, ""},
        {0, -1, 0, ""},
    };
    for (const Case& c : cases) {
        CAnalPASettings s;
        s.m_nCategory = c.category;
        // An item of -1 means that nothing is selected, so the list is left empty and no number is
        // stored.
        if (c.item >= 0)
            s.m_selectedItems = {static_cast<DWORD>(c.item)};
        s.SetAnalyzerSpeed(c.speed);
        EXPECT_EQ(s.GetPresetFileName(), c.preset) << int(c.category) << "/" << c.item << "/" << int(c.speed);
    }
}

TEST(PerformanceProjects, SeriesNamesFollowTheChosenItem)
{
    struct Case
    {
        BYTE category;
        long item;
        const char* first;
        const char* second;
    };
    // Category 1 has a second, preamble series for most of its items, but not for item 9, Iso Out.
    // "keep" marks a name that must not be written, so a caller has to set both strings before the
    // call.
    const Case cases[] = {
        {0, 0, "Bus Utilization_(%)", "keep"},
        {0, 8, "Average Device Latency_(us)", "keep"},
        {1, 0, "Setup_(us)", "Preamble Setup_(us)"},
        {1, 7, "Async_(us)", "Preamble Async_(us)"},
        {1, 9, "Iso Out_(us)", "keep"},
        {2, 4, "ERR_(%)", "keep"},
        {3, 0, "Device Efficiency_(%)", "keep"},
        {0, 9, "keep", "keep"},
        {4, 0, "keep", "keep"},
        {0, -1, "keep", "keep"},
    };
    for (const Case& c : cases) {
        CAnalPASettings s;
        s.m_nCategory = c.category;
        if (c.item >= 0)
            s.m_selectedItems = {static_cast<DWORD>(c.item)};
        CString first = "keep", second = "keep";
        s.GetSeriesNames(first, second);
        EXPECT_EQ(first, c.first) << int(c.category) << "/" << c.item;
        EXPECT_EQ(second, c.second) << int(c.category) << "/" << c.item;
    }
    // The easy page's lists name the items it offers.
    EXPECT_EQ(CAnalPASettings::GetMeasurements(0).size(), 7u);
    // The first entry offered is item 2, so a row of the page and its item number are different
    // things.
    EXPECT_EQ(CAnalPASettings::GetMeasurements(1).front().item, 2u);
    EXPECT_STREQ(CAnalPASettings::GetMeasurements(3).back().name, "Transfer");
    // An unknown category gives an empty list, so callers can go through the result without
    // checking the category first.
    EXPECT_TRUE(CAnalPASettings::GetMeasurements(4).empty());
}

// The easy copy takes the base, category, items, run-exerciser flag and
// commands; the address and the show-report flag stay.
TEST(PerformanceProjects, AnEasyCopyKeepsAddressAndShowReport)
{
    CAnalPASettings source;
    source.m_nCategory = 3;
    source.m_selectedItems = {1};
    source.m_bRunExerciser = 1;
    source.m_strDeviceAddress = "7A";
    source.m_bShowReport = 0;
    source.m_dwTimeInterval = 500;
    CAnalPASettings copy;
    // The copy starts with two items of its own to show that the assignment replaces the list and
    // does not add to it.
    copy.m_selectedItems = {4, 5};
    copy = source;
    EXPECT_EQ(copy.m_nCategory, 3);
    EXPECT_EQ(copy.m_selectedItems, std::vector<DWORD>{1});
    EXPECT_EQ(copy.m_bRunExerciser, 1u);
    EXPECT_EQ(copy.m_dwTimeInterval, 500u);
    // "XX" and 1 are the defaults of new settings; the source had "7A" and 0, so these two were
    // not taken over.
    EXPECT_EQ(copy.m_strDeviceAddress, "XX");
    EXPECT_EQ(copy.m_bShowReport, 1u);
}

// --- custom projects of the performance kind ----------------------------------------

// A kind-1 custom project: header, record version, template (version,
// source 0, empty name, kind 1, five states and ids, launch mode and
// selected kind 0), then the stream of the settings the template chose.
Bytes PerformanceCustomProject(const Bytes& states, const Bytes& settingsStream)
{
    // The empty name is one zero length byte. Both lists have a 4-byte count followed by one byte
    // per entry, and the states come before the ids. The settings stream follows the template
    // because the template has to be read first to know which settings class to make.
    return Concat({PerformanceProjectHeader("Custom_Project", "0"), Le32(0), Le16(0), Le32(0), Bytes{0}, Le32(1),
                   Le32(5), states, Le32(5), Bytes{6, 7, 2, 3, 5}, Le32(0), Le32(0), settingsStream});
}

TEST(PerformanceProjects, AKindOneCustomProjectHoldsTheSettingsItsTemplateChooses)
{
    testsupport::TempFolder folder;
    const SProjectEnvironment environment = PerformanceProjectEnvironment();
    struct Case
    {
        const char* name;
        Bytes states;
        bool advanced;
    };
    // The states belong to the ids 6, 7, 2, 3 and 5 by position. The advanced row switches on 6, 2
    // and 5, the easy row 7, 3 and 5. Id 5 is on in both rows, so it cannot be what decides
    // between them.
    const Case cases[] = {
        {"Advanced.cpr", Bytes{1, 0, 1, 0, 1}, true},
        {"Easy.cpr", Bytes{0, 1, 0, 1, 1}, false},
    };
    for (const Case& c : cases) {
        // The maker is handed in from outside and creates the settings object that fits the
        // template.
        CCustomPrjDoc doc(environment, MakePerformanceSettingsMaker(environment));
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.m_dwProjectKind = CCustomPrjData::kPerformanceKind;
        info.AddComponentIds({6, 7, 2, 3, 5});
        info.AddComponentStates(std::vector<BYTE>(c.states.begin(), c.states.end()));
        // Called after the kind, ids and states are set, since the class of the returned settings
        // depends on them.
        CAnalPrjSettings* settings = doc.GetData().GetSettings();
        ASSERT_NE(settings, nullptr) << c.name;
        EXPECT_EQ(dynamic_cast<CAnalAdvPASettings*>(settings) != nullptr, c.advanced) << c.name;
        EXPECT_EQ(dynamic_cast<CAnalPASettings*>(settings) != nullptr, !c.advanced) << c.name;
        // The same time and interval are set on the expected settings below; a value set in just
        // one place would make the streams differ.
        settings->m_creationTime = CTime(kPerformanceProjectCreated);
        settings->m_dwTimeInterval = 125000;
        const std::string path = folder.Path(c.name);
        ASSERT_TRUE(doc.OnSaveDocument(path.c_str())) << c.name;

        Bytes settingsStream;
        if (c.advanced) {
            // The expected stream comes from separate settings of the concrete class, so the
            // comparison shows that the document wrote the full derived stream and not just the
            // base part.
            CAnalAdvPASettings expected(environment);
            expected.m_creationTime = CTime(kPerformanceProjectCreated);
            expected.m_dwTimeInterval = 125000;
            settingsStream = StoreBytes([&](CArchive& ar) { expected.Serialize(ar); });
        } else {
            CAnalPASettings expected(environment);
            expected.m_creationTime = CTime(kPerformanceProjectCreated);
            expected.m_dwTimeInterval = 125000;
            settingsStream = StoreBytes([&](CArchive& ar) { expected.Serialize(ar); });
        }
        EXPECT_EQ(PerformanceProjectFileBytes(path), PerformanceCustomProject(c.states, settingsStream)) << c.name;

        platform::ScriptedMessageBoxes boxes;
        // The reader gets a maker but no template values, so it must work out the settings class
        // from the file alone.
        CCustomPrjDoc read(environment, MakePerformanceSettingsMaker(environment));
        ASSERT_TRUE(read.OnOpenDocument(path.c_str())) << c.name;
        EXPECT_EQ(boxes.Count(), 0u) << c.name;
        ASSERT_NE(read.GetData().GetSettings(), nullptr) << c.name;
        // A value other than the default shows that the settings stream was really read after the
        // template, and not just that an object was made.
        EXPECT_EQ(read.GetData().GetSettings()->m_dwTimeInterval, 125000u) << c.name;
        EXPECT_EQ(dynamic_cast<CAnalAdvPASettings*>(read.GetData().GetSettings()) != nullptr, c.advanced) << c.name;
    }
}

} // namespace
