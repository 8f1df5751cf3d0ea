// A scripted capture on the simulated board, from the command that starts
// it to the sample file: the engine, the analyzer hardware object and the
// hardware interface are the real ones. The board records the capture
// (its capture-run model), hands out the capture's page descriptors when
// asked for an upload, and serves the records from its sample memory.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/tracedoc/ExtractionDocument.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"

#include "app/hardware/HwTestSupport.h"
#include "../ExtractionBoard.h"
#include "support/BoardMemory.h"
#include "support/CaptureSessions.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"
#include "support/RunHosts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace hwtest;

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string traceText(CTransfersDoc& doc, const std::string& path)
{
    doc.SetTextClock([] { return std::time_t(0); });
    if (!doc.WriteTextRange(path.c_str(), FALSE, FALSE, nullptr, nullptr))
        return "(not written)";
    std::string text = readText(path);
    const size_t body = text.find("\n\n");
    return body == std::string::npos ? text : text.substr(body);
}

// Equal texts but for start times moved by one constant.
std::string sameTraceText(const std::string& a, const std::string& b)
{
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    int line = 0;
    bool haveShift = false;
    double shift = 0;
    while (true) {
        const bool ga = static_cast<bool>(std::getline(ia, la));
        const bool gb = static_cast<bool>(std::getline(ib, lb));
        ++line;
        if (!ga || !gb)
            return ga == gb ? std::string() : "line " + std::to_string(line) + ": one text ends";
        if (la.rfind("Start Time", 0) == 0 && lb.rfind("Start Time", 0) == 0) {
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

// The wire the board is reached over.
enum class Wire
{
    Hal,
    ParallelPort,
    DirectUsb,
};

struct BoardCase
{
    const char* name;
    void (*script)(capture_test::CCaptureBuilder&);
    DWORD base;
    BOOL wholeMemory;
    Wire wire = Wire::Hal;
    // The second port records too: the first port keeps one page of the
    // sample memory, the second port the next.
    bool secondPort = false;
};

// The second port's records: distinct bytes for each record.
ULONGLONG port2Record(DWORD i)
{
    return 0xA500000000000000ULL | (static_cast<ULONGLONG>(i) * 0x010203ULL) | (i % 7 == 0 ? 0x0200 : 0);
}
constexpr DWORD kPort2Write = 3000;

class ExtractionOnBoard : public testing::TestWithParam<BoardCase>
{
};

TEST_P(ExtractionOnBoard, TheSampleFileHoldsTheScriptedCapture)
{
    const BoardCase& c = GetParam();
    platform::ScriptedMessageBoxes boxes;
    testsupport::TempFolder dir;
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;

    // The capture where the board would have written it: its records and
    // error words in the sample memories, its pages cut as the board cuts
    // them.
    // Module code 3: two pages of 0x20000 records, the second port's
    // records in the second.
    const DWORD kRing = c.secondPort ? 0x20000 : 0x40000;
    capture_test::CCaptureBuilder capture;
    c.script(capture);
    capture_test::CBoardRunEngine layout;
    layout.SetCapture(capture, c.base, kRing);
    const auto pages = capture_test::MakeBoardPages(capture, layout, 400);
    ASSERT_GT(pages.size(), 2u);

    boardsim::CoreSpec core;
    core.moduleCode = 3;
    for (const auto& p : pages)
        core.pageDescriptors.push_back(extraction_test::MakeHeader(*p, kRing));
    core.captureRun.armed = true;
    core.captureRun.statusReads = 4;
    core.captureRun.write = layout.m_nWriteAddress;
    core.captureRun.trigger = layout.m_nTriggerAddress;
    core.captureRun.triggered = layout.m_bTriggered != FALSE;
    core.captureRun.rolledOver = layout.m_bRolledOver != FALSE;
    core.captureRun.parallelPort = c.wire == Wire::ParallelPort;
    if (c.secondPort) {
        core.captureRun.port2.recorded = true;
        core.captureRun.port2.write = kPort2Write;
    }
    // The parallel port reads the capture-information block while the
    // sample-busy line (0x80) is up.
    if (c.wire == Wire::ParallelPort)
        core.status = 0x80;
    std::unique_ptr<BoardConnection> connection;
    switch (c.wire) {
    case Wire::Hal: connection = std::make_unique<HalBoard>(core); break;
    case Wire::ParallelPort: connection = std::make_unique<LptBoard>(core); break;
    case Wire::DirectUsb: connection = std::make_unique<UsbBoard>(core); break;
    }
    BoardConnection& board = *connection;
    ASSERT_TRUE(board.Ready());
    const std::vector<ULONGLONG>& records = capture.Records(1);
    for (size_t i = 0; i < records.size(); ++i) {
        std::vector<std::uint8_t> bytes(8);
        for (int k = 0; k < 8; ++k)
            bytes[static_cast<size_t>(k)] = static_cast<std::uint8_t>(records[i] >> (8 * k));
        board.Core().SetMemory(0, ((c.base + i) % kRing) * 8, bytes);
    }
    for (DWORD i = 0; c.secondPort && i < kPort2Write; ++i) {
        std::vector<std::uint8_t> bytes(8);
        for (int k = 0; k < 8; ++k)
            bytes[static_cast<size_t>(k)] = static_cast<std::uint8_t>(port2Record(i) >> (8 * k));
        board.Core().SetMemory(0, (0x20000ULL + i) * 8, bytes);
    }

    testsupport::CQuietAnalyzerHost analyzerHost;
    CAnalyzerHardware analyzer;
    analyzer.SetInterface(&board.Interface());
    analyzer.SetHost(&analyzerHost, &board.Clock());
    analyzer.SetSimulationMode(FALSE);
    analyzer.SetPort2Mode(c.secondPort);
    ASSERT_EQ(analyzer.GetSampleMemorySize(), static_cast<int>(kRing));

    extraction_test::CExtractionRunHost runHost;
    CAnalPrjSettings settings;
    settings.m_bWholeMemory = c.wholeMemory;
    settings.m_dwSampleCount = static_cast<DWORD>(records.size());
    settings.m_dwPreTrigger = 0;
    settings.m_bSecondPort = c.secondPort;
    settings.m_strSampleOutput = dir.Path("board.smp").c_str();
    CRunEngine engine(&analyzer);
    engine.AttachSettings(&settings);
    engine.SetRunHost(&runHost, &board.Clock());
    engine.SetCaptureHost(&host);
    engine.SetSampleDocumentMaker([&host] { return std::make_unique<CExtractionDocument>(&host); });

    // The capture runs from command 180 until the board says it ended.
    ASSERT_TRUE(analyzer.SendCommand180());
    int polls = 0;
    while (!engine.PollRunEnd() && ++polls < 20) {
    }
    EXPECT_EQ(polls, 3) << "the board's run ends after its status reads";
    ASSERT_TRUE(engine.Stop());
    board.Core().ClearLog();
    ASSERT_TRUE(engine.ExtractSample(0));
    EXPECT_EQ(engine.m_nWindowStart, c.base);
    EXPECT_EQ(engine.m_nWindowCount, records.size());

    // The sample memory (select 0: one page at this module code) was read
    // for the two pages the extraction decodes, nothing more.
    int sampleReads = 0;
    for (const std::string& line : board.Core().LogText())
        sampleReads += line.rfind("read (0,", 0) == 0 ? 1 : 0;
    // (The parallel port reads a range in many pieces: counted elsewhere;
    // the second port's window is read with each page.)
    if (c.wire != Wire::ParallelPort && !c.secondPort) {
        EXPECT_GE(sampleReads, 1);
        EXPECT_LE(sampleReads, 2);
    }

    CTransfersDoc doc(&host);
    doc.GetEngine().SetStoreOption(&engine);
    ASSERT_TRUE(doc.OnOpenDocument(static_cast<const char*>(settings.m_strSampleOutput)));
    const std::string extracted = traceText(doc, dir.Path("board.txt"));
    if (c.secondPort) {
        // Every page of the reopened trace was read from the board with the
        // second port's records and written into the sample file with them.
        CTraceStore& store = doc.GetStore();
        ASSERT_GT(store.GetPageCount(), 2);
        for (int p = 0; p < store.GetPageCount(); ++p) {
            const CTracePage* page = store.GetPage(p);
            EXPECT_NE(page->m_nTwoPorts, 0) << "page " << p;
            EXPECT_EQ(page->m_dwPort2Bytes, kPort2Write * 8) << "page " << p;
        }
        // A two-port page of the capture reads the second port's window
        // from the second bank of the board's sample memory with its own
        // records.
        CTracePage page;
        page.m_nPort1Start = 0;
        page.m_nPort1End = 399;
        page.m_nTwoPorts = 1;
        ASSERT_TRUE(engine.AttachSampleRams(&page));
        const CSamplingRam* port2 = page.GetPort2Memory();
        ASSERT_NE(port2, nullptr);
        ASSERT_EQ(page.m_dwPort2Bytes, kPort2Write * 8);
        ASSERT_EQ(port2->GetUsedBytes(), static_cast<int>(kPort2Write * 8));
        for (DWORD i = 0; i < kPort2Write; ++i) {
            ULONGLONG r = 0;
            for (int k = 7; k >= 0; --k)
                r = (r << 8) | port2->GetBuffer()[i * 8 + static_cast<DWORD>(k)];
            ASSERT_EQ(r, port2Record(i)) << "record " << i;
        }
        EXPECT_EQ(port2->GetTriggerRecord(), static_cast<int>(kPort2Write) - 2);
        bool port2Read = false;
        for (const std::string& line : board.Core().LogText())
            port2Read = port2Read || line.rfind("read (16, 0)", 0) == 0;
        EXPECT_TRUE(port2Read) << "the second port's records come from the second bank";
    }
    doc.OnCloseDocument();

    const std::string reference = dir.Path("reference.smp");
    ASSERT_FALSE(capture_test::WriteScriptedTrace(reference, c.script, 400, &host).empty());
    CTransfersDoc expected(&host);
    ASSERT_TRUE(expected.OnOpenDocument(reference.c_str()));
    const std::string expectedText = traceText(expected, dir.Path("reference.txt"));
    expected.OnCloseDocument();
    EXPECT_GT(extracted.size(), 1000u);
    EXPECT_EQ(sameTraceText(extracted, expectedText), "");
}

void traffic(capture_test::CCaptureBuilder& b)
{
    capture_test::ScriptTraffic(b, 6000, 5);
}

const BoardCase kBoardCases[] = {
    {"TriggeredWholeMemory", capture_test::ScriptExampleSession, 0, TRUE},
    {"CountModeAtTheStart", traffic, 0, FALSE},
    {"CountModeOverTheRingEnd", traffic, 0x40000 - 2500, FALSE},
    {"ParallelPort", traffic, 0x40000 - 2500, FALSE, Wire::ParallelPort},
    {"DirectUsb", traffic, 0x40000 - 2500, FALSE, Wire::DirectUsb},
    {"SecondPort", traffic, 0, FALSE, Wire::Hal, true},
};

INSTANTIATE_TEST_SUITE_P(Captures, ExtractionOnBoard, testing::ValuesIn(kBoardCases),
                         [](const testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

} // namespace
