// A scripted capture on the simulated board, from the command that starts
// it to the sample file: the engine, the analyzer hardware object and the
// hardware interface are the real ones. The board records the capture
// (its capture-run model), hands out the capture's page descriptors when
// asked for an upload, and serves the records from its sample memory.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/AnalyzerHost.h"
#include "app/hardware/HwInterface.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/projects/RunHost.h"
#include "app/tracedoc/ExtractionDocument.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"

#include "app/hardware/HwTestSupport.h"
#include "../ExtractionBoard.h"
#include "support/BoardMemory.h"
#include "support/CaptureSessions.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace hwtest;

class QuietAnalyzerHost : public IAnalyzerHost
{
public:
    int GetBoardType() const override { return 2; }
    void SetHardwareProgramming(BOOL) override {}
    CString GetSimulationDir() const override { return CString(); }
    void SetKeepAlive(BOOL) override {}
    void EndBusy() override {}
    BOOL IsOperationLocked() const override { return FALSE; }
    void ShowProgress(int, const char*) override {}
    void StepProgress() override {}
    void HideProgress() override {}
};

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

struct BoardCase
{
    const char* name;
    void (*script)(capture_test::CCaptureBuilder&);
    DWORD base;
    BOOL wholeMemory;
    // Over the parallel port instead of the hardware access layer.
    bool parallelPort = false;
};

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
    constexpr DWORD kRing = 0x40000;  // module code 3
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
    core.captureRun.parallelPort = c.parallelPort;
    // The parallel port reads the capture-information block while the
    // sample-busy line (0x80) is up.
    if (c.parallelPort)
        core.status = 0x80;
    std::unique_ptr<BoardConnection> connection;
    if (c.parallelPort)
        connection = std::make_unique<LptBoard>(core);
    else
        connection = std::make_unique<HalBoard>(core);
    BoardConnection& board = *connection;
    ASSERT_TRUE(board.Ready());
    const std::vector<ULONGLONG>& records = capture.Records(1);
    for (size_t i = 0; i < records.size(); ++i) {
        std::vector<std::uint8_t> bytes(8);
        for (int k = 0; k < 8; ++k)
            bytes[static_cast<size_t>(k)] = static_cast<std::uint8_t>(records[i] >> (8 * k));
        board.Core().SetMemory(0, ((c.base + i) % kRing) * 8, bytes);
    }

    QuietAnalyzerHost analyzerHost;
    CAnalyzerHardware analyzer;
    analyzer.SetInterface(&board.Interface());
    analyzer.SetHost(&analyzerHost, &board.Clock());
    analyzer.SetSimulationMode(FALSE);
    ASSERT_EQ(analyzer.GetSampleMemorySize(), static_cast<int>(kRing));

    extraction_test::CExtractionRunHost runHost;
    CAnalPrjSettings settings;
    settings.m_bWholeMemory = c.wholeMemory;
    settings.m_dwSampleCount = static_cast<DWORD>(records.size());
    settings.m_dwPreTrigger = 0;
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
    // (The parallel port reads a range in many pieces: counted elsewhere.)
    if (!c.parallelPort) {
        EXPECT_GE(sampleReads, 1);
        EXPECT_LE(sampleReads, 2);
    }

    CTransfersDoc doc(&host);
    doc.GetEngine().SetStoreOption(&engine);
    ASSERT_TRUE(doc.OnOpenDocument(static_cast<const char*>(settings.m_strSampleOutput)));
    const std::string extracted = traceText(doc, dir.Path("board.txt"));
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
    {"ParallelPort", traffic, 0x40000 - 2500, FALSE, true},
};

INSTANTIATE_TEST_SUITE_P(Captures, ExtractionOnBoard, testing::ValuesIn(kBoardCases),
                         [](const testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

} // namespace
