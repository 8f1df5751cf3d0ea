// A finished capture becomes a sample file: the pages the board describes,
// the page report, the parts of the file in their order, and the trace that
// the file opens to, against the scripted capture the board holds.
#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"
#include "app/capture/TraceInventory.h"
#include "app/capture/TraceStore.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/tracedoc/ExtractionDocument.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include "ExtractionBoard.h"
#include "support/CaptureSessions.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <filesystem>
#include <set>

namespace {

using extraction_test::CExtractionBoard;
using extraction_test::CExtractionRunHost;

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The trace's text as the document exports it, without the header lines
// that name the file and the time.
std::string traceText(CTransfersDoc& doc, const std::string& path)
{
    doc.SetTextClock([] { return std::time_t(0); });
    if (!doc.WriteTextRange(path.c_str(), FALSE, FALSE, nullptr, nullptr))
        return "(not written)";
    std::string text = readText(path);
    const size_t body = text.find("\n\n");
    return body == std::string::npos ? text : text.substr(body);
}

// The two texts are the same trace: every line equal, except that the
// start times of one are those of the other moved by one constant (the
// traces count time from different base records). Returns the first
// difference, empty when there is none.
std::string sameTraceText(const std::string& a, const std::string& b)
{
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    int line = 0;
    bool haveShift = false;
    double shift = 0;
    const std::string timeTag = "Start Time";
    while (true) {
        const bool ga = static_cast<bool>(std::getline(ia, la));
        const bool gb = static_cast<bool>(std::getline(ib, lb));
        ++line;
        if (!ga || !gb)
            return ga == gb ? std::string() : "line " + std::to_string(line) + ": one text ends";
        if (la.rfind(timeTag, 0) == 0 && lb.rfind(timeTag, 0) == 0) {
            const double ta = std::stod(la.substr(la.find(':') + 1));
            const double tb = std::stod(lb.substr(lb.find(':') + 1));
            if (!haveShift) {
                shift = tb - ta;
                haveShift = true;
            }
            if (std::abs(tb - ta - shift) > 2e-8)
                return "line " + std::to_string(line) + ": " + la + " | " + lb;
            continue;
        }
        if (la != lb)
            return "line " + std::to_string(line) + ": " + la + " | " + lb;
    }
}

// A scripted capture in the board's ring, the engine set up to extract it
// as the program sets it up.
struct ExtractionLab
{
    testsupport::TempFolder dir;
    testsupport::CTraceHost host;
    CExtractionRunHost runHost;
    CAnalPrjSettings settings;
    capture_test::CCaptureBuilder capture;
    CExtractionBoard board;
    std::vector<std::unique_ptr<CTracePage>> boardPages;

    ExtractionLab(void (*script)(capture_test::CCaptureBuilder&), DWORD base, DWORD ring, size_t recordsPerPage)
    {
        host.hardware.SetSimulationMode(TRUE);
        host.quiet = true;
        script(capture);
        board.SetCapture(capture, base, ring);
        board.ReportCapture();
        boardPages = capture_test::MakeBoardPages(capture, board, recordsPerPage);
        board.ServePages(boardPages);
        settings.m_bWholeMemory = 1;
        settings.m_strSampleOutput = dir.Path("capture.smp").c_str();
        board.AttachSettings(&settings);
        board.SetRunHost(&runHost, nullptr);
        board.SetCaptureHost(&host);
        board.SetSampleDocumentMaker([this] { return std::make_unique<CExtractionDocument>(&host); });
    }

    // The extracted file opened as the program opens it after a run, the
    // board still holding the pages.
    std::string OpenedText()
    {
        CTransfersDoc doc(&host);
        doc.GetEngine().SetStoreOption(&board);
        if (!doc.OnOpenDocument(static_cast<const char*>(settings.m_strSampleOutput)))
            return "(not opened)";
        std::string text = traceText(doc, dir.Path("extracted.txt"));
        doc.OnCloseDocument();
        return text;
    }
    // The same capture saved the way a trace is saved, opened from its file.
    std::string ReferenceText(void (*script)(capture_test::CCaptureBuilder&), size_t recordsPerPage)
    {
        const std::string path = dir.Path("reference.smp");
        if (capture_test::WriteScriptedTrace(path, script, recordsPerPage, &host).empty())
            return "(reference not written)";
        CTransfersDoc doc(&host);
        if (!doc.OnOpenDocument(path.c_str()))
            return "(reference not opened)";
        std::string text = traceText(doc, dir.Path("reference.txt"));
        doc.OnCloseDocument();
        return text;
    }
};

TEST(SampleExtraction, TheFileOpensToTheTraceTheBoardHolds)
{
    platform::ScriptedMessageBoxes boxes;
    ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
    ASSERT_GT(lab.boardPages.size(), 2u);
    ASSERT_TRUE(lab.board.ExtractSample(0));
    const std::string extracted = lab.OpenedText();
    const std::string reference = lab.ReferenceText(capture_test::ScriptExampleSession, 400);
    EXPECT_GT(extracted.size(), 1000u);
    EXPECT_EQ(sameTraceText(extracted, reference), "");
}

// A fresh capture opens on what the board said of its pages: the pages
// stay on the board, only the first is read (for the first screen), even
// when the board's page descriptions name PIDs and no device.
TEST(SampleExtraction, AFreshCaptureOpensWithoutReadingEveryPage)
{
    platform::ScriptedMessageBoxes boxes;
    ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
    ASSERT_GT(lab.boardPages.size(), 2u);
    // Every page's description: SOFs at high speed, no device addresses.
    for (auto& header : lab.board.headers)
        header[0x34] = 0x08;
    ASSERT_TRUE(lab.board.ExtractSample(0));
    lab.board.ClearReads();

    CTransfersDoc doc(&lab.host);
    doc.GetEngine().SetStoreOption(&lab.board);
    ASSERT_TRUE(doc.OnOpenDocument(static_cast<const char*>(lab.settings.m_strSampleOutput)));
    std::set<LONG> pagesRead;
    for (const auto& read : lab.board.SampleReads())
        pagesRead.insert(read.first);
    EXPECT_LE(pagesRead.size(), 1u);
    EXPECT_TRUE(doc.GetInventory().GetSummary().SofSeenAtAnySpeed());
    doc.OnCloseDocument();
}

TEST(SampleExtraction, SinglePageModeReadsTheWindowAsOnePage)
{
    platform::ScriptedMessageBoxes boxes;
    ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
    ASSERT_TRUE(lab.board.ExtractSample(1));
    // No page header is read: the board is not asked for an upload.
    EXPECT_EQ(lab.board.nextHeader, 0u);
    const std::string extracted = lab.OpenedText();
    const std::string reference = lab.ReferenceText(capture_test::ScriptExampleSession, 1u << 30);
    EXPECT_GT(extracted.size(), 1000u);
    EXPECT_EQ(sameTraceText(extracted, reference), "");
}

void smallTraffic(capture_test::CCaptureBuilder& b)
{
    capture_test::ScriptTraffic(b, 6000, 3);
}

// A count-mode capture that ran over the ring's end, its first page ending
// at the memory's last record (the board says so with end address 0), the
// next starting at record 0.
TEST(SampleExtraction, ACaptureOverTheRingEnd)
{
    platform::ScriptedMessageBoxes boxes;
    constexpr DWORD kRing = 0x100000;
    constexpr size_t kPerPage = 400;
    DWORD firstPageLength = 0;
    {
        ExtractionLab probe(smallTraffic, 0, kRing, kPerPage);
        ASSERT_GT(probe.boardPages.size(), 2u);
        firstPageLength = static_cast<DWORD>(probe.boardPages[0]->m_nPort1End) + 1;
    }
    ExtractionLab lab(smallTraffic, kRing - firstPageLength, kRing, kPerPage);
    ASSERT_EQ(lab.boardPages[0]->m_nPort1End, static_cast<int>(kRing - 1));
    ASSERT_EQ(lab.capture.GetTriggerRecord(), -1);
    ASSERT_TRUE(lab.board.rolledOver);
    const DWORD records = static_cast<DWORD>(lab.capture.Records(1).size());
    lab.settings.m_bWholeMemory = 0;
    lab.settings.m_dwSampleCount = records;
    // The ring around the capture holds idle records.
    const DWORD base = lab.board.GetBase();
    lab.board.recordAt = [&lab, base, records](LONGLONG address) {
        const LONGLONG i = (address - base + kRing) % kRing;
        return i < records ? lab.board.RecordAt(address) : extraction_test::kIdleRecord;
    };

    ASSERT_TRUE(lab.board.ExtractSample(0));
    EXPECT_EQ(lab.board.m_nWindowStart, base);
    EXPECT_EQ(lab.board.m_nWindowCount, records);
    const std::string extracted = lab.OpenedText();
    const std::string reference = lab.ReferenceText(smallTraffic, kPerPage);
    EXPECT_GT(extracted.size(), 1000u);
    EXPECT_EQ(sameTraceText(extracted, reference), "");
}

// The page report: the main items, a section per page from the page
// headers, and the protocol-error lines, when the debug-log folder exists;
// the RAM-format file of the capture beside it.
TEST(SampleExtraction, PageReportWhenTheDebugLogFolderExists)
{
    platform::ScriptedMessageBoxes boxes;
    ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
    const std::string logDir = lab.dir.Path("log") + "/";
    std::filesystem::create_directory(logDir);
    lab.host.debugLogDir = logDir.c_str();
    // A report of an earlier extraction is replaced.
    std::ofstream(logDir + "PagesReportLog.txt") << "old report";
    lab.board.m_dwProtocolErrorWord = 0x2A;
    ASSERT_TRUE(lab.board.ExtractSample(0));

    const DWORD write = lab.board.write;
    const DWORD trigger = lab.board.trigger;
    char head[512];
    std::snprintf(head, sizeof head,
                  "--------- Main items report -------------\r\n"
                  "Is hardware trigged = TRUE\r\n"
                  "Is RAM Roll Overed = FALSE\r\n"
                  "Offset Address = 0x%X\r\n"
                  "Trig Address = 0x%X\r\n"
                  "Start Address = 0x0\r\n"
                  "End Address = 0x%X\r\n"
                  "Total Count(Writed Lines No)= 0x%X\r\n"
                  "\r\n--------------- Report of Page 0 ---------------\r\n",
                  write, trigger, write - 1, write);
    const std::string report = readText(logDir + "PagesReportLog.txt");
    EXPECT_EQ(report.substr(0, std::string(head).size()), head);
    const std::string tail = "\r\n--------------- Protocol Errors ---------------\r\nExist Protocol Errors: 0X2a";
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    size_t sections = 0;
    for (size_t at = report.find("Report of Page"); at != std::string::npos; at = report.find("Report of Page", at + 1))
        ++sections;
    EXPECT_EQ(sections, lab.boardPages.size());
    // The RAM-format file: the 8-byte head and every record of the window.
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(logDir + "SampleFile.ram", ec), 8 + 8 * static_cast<uintmax_t>(write));
}

TEST(SampleExtraction, NoReportWithoutTheDebugLogFolder)
{
    platform::ScriptedMessageBoxes boxes;
    ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
    ASSERT_TRUE(lab.board.ExtractSample(0));
    EXPECT_FALSE(std::filesystem::exists(lab.dir.Path("PagesReportLog.txt")));
    EXPECT_FALSE(std::filesystem::exists("PagesReportLog.txt"));
}

// The sample file's parts in their order, each read back with its own
// reader, and nothing after the last.
TEST(SampleExtraction, TheFilesPartsInTheirOrder)
{
    platform::ScriptedMessageBoxes boxes;
    ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
    lab.settings.m_nClockChoice = 1;
    lab.settings.m_nBusSpeedCode = 1;
    lab.settings.m_bExternalClock = 1;
    lab.settings.SetAnalyzerSpeed(0);
    lab.board.AttachSettings(&lab.settings);
    lab.runHost.boardType = 2;
    const BYTE runId[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    lab.board.SetRunId(runId);
    ASSERT_TRUE(lab.board.ExtractSample(0));

    CFile file;
    ASSERT_TRUE(file.Open(static_cast<const char*>(lab.settings.m_strSampleOutput), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    CTransfersDoc parts(&lab.host);
    // 1. The signature header.
    ASSERT_TRUE(parts.GetHeader().Serialize(ar));
    EXPECT_TRUE(parts.GetHeader().Check(CTransfersDoc::kType, CTransfersDoc::kVersionRecords));
    // 2. and 3. The navigator, whose page-table place names the table that
    // follows it.
    parts.GetNavigator().Serialize(ar);
    const LONG table = parts.GetNavigator().GetPageTableOffset();
    EXPECT_EQ(static_cast<ULONGLONG>(table), ar.GetPosition());
    parts.GetStore().ReadPageTable(static_cast<DWORD>(table), &ar);
    ASSERT_EQ(parts.GetStore().GetPageCount(), static_cast<int>(lab.boardPages.size()));
    for (int p = 0; p < parts.GetStore().GetPageCount(); ++p) {
        SCOPED_TRACE(p);
        const CTracePage& page = *parts.GetStore().GetPage(p);
        const CTracePage& board = *lab.boardPages[static_cast<size_t>(p)];
        EXPECT_EQ(page.m_nState, CTracePage::StateOnBoard);
        EXPECT_EQ(page.m_nPort1Start, board.m_nPort1Start);
        EXPECT_EQ(page.m_nPort1End, board.m_nPort1End);
        EXPECT_EQ(page.m_nFirstItemIndex, board.m_nFirstItemIndex);
        EXPECT_EQ(page.m_nLastItemIndex, board.m_nLastItemIndex);
        EXPECT_EQ(page.m_nEndTransfer, board.m_nEndTransfer);
    }
    const CTracePage& last = *lab.boardPages.back();
    // The navigator's totals.
    EXPECT_EQ(parts.GetNavigator().GetWord(0), static_cast<DWORD>(last.m_nLastItemIndex + 1));
    EXPECT_EQ(parts.GetNavigator().GetWord(1), static_cast<DWORD>(last.m_nEndTransaction));
    EXPECT_EQ(parts.GetNavigator().GetWord(2), static_cast<DWORD>(last.m_nEndSplit));
    EXPECT_EQ(parts.GetNavigator().GetWord(3), static_cast<DWORD>(last.m_nEndTransfer));
    // 4. Two empty texts.
    CString note, noteTime;
    ar >> note >> noteTime;
    EXPECT_TRUE(note.IsEmpty());
    EXPECT_TRUE(noteTime.IsEmpty());
    // 5. to 9. The inventory, the decoder assignments, the document's link,
    // the statistics and the endpoint configuration.
    parts.GetInventory().Serialize(ar);
    EXPECT_EQ(parts.GetInventory().GetVersion(), CTransfersDoc::kRevision);
    parts.GetDecoderAssignments().Serialize(ar);
    parts.SerializeTALink(ar);
    SRunIdentifier link;
    parts.GetTALinkId(link);
    EXPECT_EQ(link.data1, 0x04030201u);
    EXPECT_EQ(link.data4[7], 16);
    EXPECT_TRUE(parts.HasTALink());
    parts.GetStatistics().Serialize(ar);
    parts.GetEndpointConfig().Serialize(ar);
    // 10. The trace engine's pages of the non-control view (none).
    parts.GetEngine().SerializeZuvPages(ar);
    // 11. and 12. A u32 0 and the run identifier.
    DWORD zero = 1;
    ar >> zero;
    EXPECT_EQ(zero, 0u);
    parts.SerializeRunId(ar);
    EXPECT_TRUE(parts.GetRunId() == link);
    // 13. The capture pattern settings.
    parts.GetCapturePatternSettings().Serialize(ar);
    // 14. A u32 0 and the information record.
    float vbus = 0, current = 0;
    DWORD currentTrigger = 9, clock = 0, external = 0, partial = 9, partialKind = 0;
    BYTE speed = 9;
    CString address, endpoint;
    ar >> zero >> vbus >> current >> currentTrigger >> clock >> external >> speed >> partial >> partialKind >>
        address >> endpoint;
    EXPECT_EQ(zero, 0u);
    EXPECT_EQ(vbus, -1.0f);
    EXPECT_EQ(current, -1.0f);
    EXPECT_EQ(currentTrigger, 0u);
    EXPECT_EQ(clock, 4000000u) << "clock choice 1, a board that is not fixed-speed, bus speed 1";
    EXPECT_EQ(external, 1u);
    EXPECT_EQ(speed, 0);
    EXPECT_EQ(partial, 0u);
    EXPECT_EQ(partialKind, 1u);
    EXPECT_STREQ(address, "XX");
    EXPECT_STREQ(endpoint, "XXXX");
    // 15. The bookmarks, and the file ends there.
    parts.GetNavigator().GetBookmarks()->Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u);
    ar.Close();
}

LONGLONG recordTime(ULONGLONG record)
{
    LONGLONG t = static_cast<LONGLONG>((record >> 16) & 0xFFFFFFFFFFull);
    return t & (1ll << 39) ? t - (1ll << 40) : t;
}

// The trace's base time is the trigger record's time stamp; a trigger that
// lies in no page gives way to the last page's last record but one.
TEST(SampleExtraction, TheBaseTimeComesFromTheTriggerPage)
{
    struct Case
    {
        const char* name;
        bool triggerOutside;
    };
    for (const Case c : {Case{"trigger inside", false}, Case{"trigger outside every page", true}}) {
        SCOPED_TRACE(c.name);
        platform::ScriptedMessageBoxes boxes;
        ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
        ASSERT_TRUE(lab.board.triggered);
        LONGLONG expected = recordTime(lab.board.RecordAt(lab.board.trigger));
        if (c.triggerOutside) {
            lab.board.trigger = 0x100000 - 10;
            expected = recordTime(lab.board.RecordAt(lab.boardPages.back()->m_nPort1End - 1));
        }
        ASSERT_TRUE(lab.board.ExtractSample(0));
        EXPECT_EQ(lab.board.GetTriggerTime(), expected);
        EXPECT_NE(expected, 0);
    }
}

// Any failing board step ends the extraction with FALSE, and the sample
// file of an earlier run stays as it was.
TEST(SampleExtraction, AFailingBoardStepWritesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(CExtractionBoard&)> breakIt;
    };
    const Case cases[] = {
        {"capture state", [](CExtractionBoard& b) { b.stateReads = 0; }},
        {"command 150", [](CExtractionBoard& b) { b.failingCommands = {150}; }},
        // Readying the board for the upload is checked: stale page headers
        // would describe another capture.
        {"prepare upload", [](CExtractionBoard& b) { b.prepareResult = FALSE; }},
        {"first header", [](CExtractionBoard& b) { b.headers.clear(); }},
        {"header in the middle", [](CExtractionBoard& b) { b.headers.resize(2); }},
        {"dropped USB header", [](CExtractionBoard& b) {
             b.interfaceKind = 1;
             b.headers.clear();
         }},
        {"a board that never ends its pages", [](CExtractionBoard& b) {
             for (auto& h : b.headers)
                 h[0] = 0;
         }},
        {"a header ending beyond the memory", [](CExtractionBoard& b) {
             extraction_test::putLe32(&b.headers[1][4], 0x200001);
         }},
        {"record read of the trigger page", [](CExtractionBoard& b) { b.FailAfter(0); }},
        {"no board: simulation", [](CExtractionBoard& b) { b.simulating = TRUE; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScriptedMessageBoxes boxes;
        ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
        const std::string path = static_cast<const char*>(lab.settings.m_strSampleOutput);
        std::ofstream(path) << "earlier run";
        c.breakIt(lab.board);
        EXPECT_FALSE(lab.board.ExtractSample(0));
        EXPECT_EQ(readText(path), "earlier run");
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST(SampleExtraction, TheUsbInterfaceDropsItsFirstHeader)
{
    platform::ScriptedMessageBoxes boxes;
    ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
    lab.board.interfaceKind = 1;
    lab.board.headers.insert(lab.board.headers.begin(), extraction_test::Header{});
    ASSERT_TRUE(lab.board.ExtractSample(0));
    EXPECT_EQ(lab.board.nextHeader, lab.board.headers.size());
    EXPECT_EQ(sameTraceText(lab.OpenedText(), lab.ReferenceText(capture_test::ScriptExampleSession, 400)), "");
}

// An old sample file that cannot be replaced: Retry tries again, Cancel
// gives up; quiet, nobody is asked.
TEST(SampleExtraction, AnOldFileThatCannotBeReplacedAsksRetryOrCancel)
{
    for (const BOOL quiet : {FALSE, TRUE}) {
        SCOPED_TRACE(quiet ? "quiet" : "asking");
        platform::ScriptedMessageBoxes boxes({IDRETRY, IDCANCEL});
        ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
        lab.runHost.quiet = quiet;
        const std::string path = static_cast<const char*>(lab.settings.m_strSampleOutput);
        // A folder of that name cannot be replaced by a file.
        std::filesystem::create_directory(path);
        EXPECT_FALSE(lab.board.ExtractSample(0));
        EXPECT_TRUE(std::filesystem::is_directory(path));
        if (quiet) {
            EXPECT_EQ(boxes.Count(), 0u);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 2u);
        const auto request = boxes.Last();
        EXPECT_EQ(std::string(request.text),
                  "Can not delete the following file to recreate it:\r\n\r\n" + path + "\r\nFile may already opened.");
        EXPECT_EQ(request.type & 0x0F, MB_RETRYCANCEL);
        EXPECT_EQ(request.type & MB_ICONSTOP, MB_ICONSTOP);
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
}

// A large capture: the progress of the upload, and no record read beyond
// the two pages the extraction decodes.
TEST(SampleExtraction, ALargeCaptureReadsOnlyTheDecodedPages)
{
    platform::ScriptedMessageBoxes boxes;
    platform::ScriptedProgress progress;
    ExtractionLab lab([](capture_test::CCaptureBuilder& b) { capture_test::ScriptTraffic(b, 300000, 7); }, 0,
                      0x1000000, 20000);
    ASSERT_GT(lab.board.write, 262144u);
    ASSERT_GT(lab.boardPages.size(), 10u);
    lab.board.ClearReads();
    ASSERT_TRUE(lab.board.ExtractSample(0));
    // Not triggered: the last page twice (as the trigger page and as the
    // last page), nothing else.
    const CTracePage& last = *lab.boardPages.back();
    ASSERT_FALSE(lab.board.SampleReads().empty());
    for (const auto& read : lab.board.SampleReads()) {
        EXPECT_EQ(read.first, last.m_nPort1Start);
        EXPECT_EQ(read.count, last.m_nPort1End - last.m_nPort1Start + 1);
    }
    bool retrieving = false;
    for (const auto& record : progress.Records())
        retrieving = retrieving || record.options.text == "Retrieving information from hardware...";
    EXPECT_TRUE(retrieving);
}

TEST(SampleExtraction, ShowsItsProgressWhenTheProgramAsks)
{
    platform::ScriptedMessageBoxes boxes;
    platform::ScriptedProgress progress;
    auto extracting = [&progress] {
        std::vector<platform::ProgressRecord> found;
        for (const auto& record : progress.Records())
            if (record.options.text == "Extracting Protocol Layers ...")
                found.push_back(record);
        return found;
    };
    ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
    ASSERT_TRUE(lab.board.ExtractSample(0));
    EXPECT_TRUE(extracting().empty());
    lab.runHost.extractionProgress = TRUE;
    lab.board.ServePages(lab.boardPages);
    ASSERT_TRUE(lab.board.ExtractSample(0));
    ASSERT_EQ(extracting().size(), 1u);
    EXPECT_TRUE(extracting()[0].closed);
}

// Without a board: the demonstration samples one after another, each saved
// as the run's sample file.
TEST(SampleExtraction, DemoSamplesInTurn)
{
    CAnalPrjSettings settings;
    settings.m_strSampleOutput = "/data/run.smp";
    CExtractionRunHost host;
    host.simulationDir = "/sim/";
    host.demoCounter = 8;
    CRunEngine engine;
    engine.AttachSettings(&settings);
    engine.SetRunHost(&host, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(engine.OpenDemoSample());
    EXPECT_EQ(host.events, (std::vector<std::string>{"open /sim/DemoSmp8.smp", "save as /data/run.smp",
                                                      "open /sim/DemoSmp9.smp", "save as /data/run.smp",
                                                      "open /sim/DemoSmp1.smp", "save as /data/run.smp"}));
    EXPECT_EQ(host.demoCounter, 2);

    // The counter goes on when a demonstration file is missing.
    host.events.clear();
    host.openResult = FALSE;
    EXPECT_FALSE(engine.OpenDemoSample());
    EXPECT_EQ(host.events, std::vector<std::string>{"open /sim/DemoSmp2.smp"});
    EXPECT_EQ(host.demoCounter, 3);
}

TEST(SampleExtraction, ATimingRunWithoutABoardSaysItsMemoryIsNotRead)
{
    CAnalPrjSettings settings;
    CExtractionRunHost host;
    CRunEngine engine;
    engine.AttachSettings(&settings);
    engine.SetRunHost(&host, nullptr);
    EXPECT_FALSE(engine.SaveTimingFile());
    EXPECT_TRUE(host.events.empty()) << "no timing analyzer in the project";
    settings.m_bTimingAnalyzer = 1;
    EXPECT_FALSE(engine.SaveTimingFile());
    EXPECT_EQ(host.events,
              std::vector<std::string>{"message The timing analyzer's memory could not be read from the board."});
    host.quiet = TRUE;
    EXPECT_FALSE(engine.SaveTimingFile());
    EXPECT_EQ(host.events.size(), 1u);
}

// Without a board a timing run takes the demonstration timing document of
// the simulation folder as its timing file, replacing an old one; a demo
// that is missing or damaged leaves the old file as it was.
TEST(SampleExtraction, TheDemoTimingDocumentBecomesTheTimingFile)
{
    testsupport::TempFolder dir;
    std::vector<BYTE> records(40 * 4, 0x5A);
    STAMemory memory;
    memory.records = records.data();
    memory.count = 40;
    memory.trigger = 3;
    memory.finalSampling = 1;
    CTADoc demo;
    CTAExtractor::Extract(memory, demo.GetExtractedData(), demo.GetReportData());
    {
        CFile file;
        ASSERT_TRUE(file.Open(dir.Path("Timing1.tas").c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        demo.Serialize(ar);
        ar.Close();
    }
    const std::string output = dir.Path("out.tas");
    {
        std::ofstream(output) << "old";
    }
    std::filesystem::permissions(output, std::filesystem::perms::owner_read);

    CAnalPrjSettings settings;
    settings.m_strTimingOutput = output.c_str();
    CExtractionRunHost host;
    host.simulationDir = dir.Path("").c_str();
    CRunEngine engine;
    engine.AttachSettings(&settings);
    engine.SetRunHost(&host, nullptr);
    ASSERT_TRUE(engine.OpenDemoTiming());
    EXPECT_EQ(readText(output), readText(dir.Path("Timing1.tas")));

    // A damaged demo: the timing file stays.
    std::filesystem::permissions(output, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    {
        std::ofstream(output) << "old";
    }
    const std::string whole = readText(dir.Path("Timing1.tas"));
    {
        std::ofstream(dir.Path("Timing1.tas"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    }
    EXPECT_FALSE(engine.OpenDemoTiming());
    EXPECT_EQ(readText(output), "old");
    std::filesystem::remove(dir.Path("Timing1.tas"));
    EXPECT_FALSE(engine.OpenDemoTiming());
    EXPECT_EQ(readText(output), "old");
}

// The demonstration traces that runs without a board open, as shipped.
TEST(SampleExtraction, TheShippedDemoTracesOpen)
{
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    ASSERT_NE(resources, nullptr);
    platform::ScriptedMessageBoxes boxes;
    testsupport::TempFolder dir;
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "DemoSmp" + std::to_string(n) + ".smp";
        SCOPED_TRACE(name);
        const std::string path = dir.Path(name);
        std::filesystem::copy_file(std::filesystem::path(resources) / "SystemData" / "Simulation" / name, path);
        CTransfersDoc doc(&host);
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_GT(doc.GetStore().GetPageCount(), 0);
        EXPECT_GT(traceText(doc, dir.Path(name + ".txt")).size(), 1000u);
        doc.OnCloseDocument();
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace

namespace {

// Progress windows with one text report the user's Cancel once a position
// is set on them; the others are never cancelled.
class CancelWindowsOf
{
public:
    explicit CancelWindowsOf(std::string text)
    {
        m_previous = platform::SetProgressFactory([text](const platform::ProgressOptions& options) {
            return std::unique_ptr<platform::IProgress>(std::make_unique<Window>(options, options.text == text));
        });
    }
    ~CancelWindowsOf() { platform::SetProgressFactory(m_previous); }

private:
    class Window : public platform::InvisibleProgress
    {
    public:
        Window(const platform::ProgressOptions& options, bool cancels) : InvisibleProgress(options), m_cancels(cancels) {}
        void SetPos(UINT pos) override
        {
            InvisibleProgress::SetPos(pos);
            m_set = true;
        }
        void StepIt() override
        {
            InvisibleProgress::StepIt();
            m_set = true;
        }
        bool IsCancelled() const override { return m_cancels && m_set; }

    private:
        bool m_cancels;
        bool m_set = false;
    };
    platform::ProgressFactory m_previous;
};

// Cancel while the file's page table is written: the run has no sample
// file, and the one of an earlier run stays as it was.
TEST(SampleExtraction, ACancelledTableWriteKeepsTheEarlierFile)
{
    platform::ScriptedMessageBoxes boxes;
    CancelWindowsOf cancel(CTraceStore::kTextSavingTable);
    ExtractionLab lab(capture_test::ScriptExampleSession, 0, 0x100000, 400);
    ASSERT_GE(lab.boardPages.size(), 2u);
    const std::string path = static_cast<const char*>(lab.settings.m_strSampleOutput);
    std::ofstream(path) << "earlier run";
    EXPECT_FALSE(lab.board.ExtractSample(0));
    EXPECT_TRUE(readText(path) == "earlier run") << "the earlier file was replaced";
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_EQ(boxes.Count(), 0u) << "a cancel is no file to retry";
}

} // namespace
