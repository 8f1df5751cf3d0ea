// A finished capture becomes a sample file: the pages the board describes,
// the page report, the parts of the file in their order, and the trace that
// the file opens to, against the scripted capture the board holds.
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
#include <sys/stat.h>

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

} // namespace
