// The payload report builder over a scripted trace cut into pages: the same
// offer and the same report on both routes (content indexes while the board
// holds the capture, the trace statistics otherwise), a device left out,
// the range's ends taken inclusive and in either order, the messages of a
// range that names no item or a hidden cursor, the save-first question,
// a cancel during the walk keeping a finished report of what was walked,
// and ranges of the non-control transfer view holding the transactions of
// the view's items.
#include "app/viewer/PayloadReportBuilder.h"

#include "app/capture/TraceInventory.h"
#include "app/capture/TracePage.h"
#include "app/capture/TransferList.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/reports/DataReportRangeChoice.h"
#include "app/reports/QELTTallyraDoc.h"
#include "app/tracedoc/NCXTransfers.h"
#include "app/tracedoc/TraceEngine.h"
#include "payloadreport/DataReportEngine.h"
#include "payloadreport/PayLoadRecords.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/ChildProcess.h"
#include "support/ExampleTrace.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using capture_test::CCaptureBuilder;

namespace {

// Device 5 (IN endpoint 1 with NAKs, OUT endpoint 2), device 3's control
// endpoint and (when asked) lone data packets, `rounds` rounds.
void PayloadReportSession(CCaptureBuilder& b, int rounds, bool lone)
{
    using namespace capture_test;
    b.SetGap(60, 100, 800);
    for (int i = 0; i < rounds; ++i) {
        const BYTE n = static_cast<BYTE>(i);
        b.Sof(300 + i, kFull);
        b.Transaction(kIn, 5, 1, kData0, {n, 0x01, 0x02}, kAck, kFull);
        b.Transaction(kOut, 5, 2, kData1, {0x20, n}, kAck, kFull);
        b.Transaction(kIn, 5, 1, kNak, kFull);
        if (i % 3 == 0)
            b.Transaction(kSetup, 3, 0, kData0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, n, 0x00}, kAck, kFull);
        if (lone && i % 4 == 1)
            b.Data(kData1, {0xE0, n}, kFull);
        b.Transaction(kIn, 5, 1, kData1, {n, 0x11, 0x12}, kAck, kFull);
    }
    b.Finish();
}

// The line of the level combos that offers a level (0 Event ... 4
// Transfer); levels without items are not offered.
int PayloadLevelLine(const CDataReportRangeChoice& c, int level)
{
    const auto& items = c.GetLevelItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].value == level)
            return static_cast<int>(i);
    ADD_FAILURE() << "level " << level << " not offered";
    return -1;
}

class PayloadReportBuilderTest : public ::testing::Test, public capture_test::CStoreFixture
{
protected:
    void Make(int rounds, size_t perPage, bool held, bool lone = true)
    {
        PayloadReportSession(m_script, rounds, lone);
        Open(perPage, held);
    }
    // A high-speed bus with a hub: split transactions, NYETs.
    void MakeHub(size_t records, size_t perPage, bool held)
    {
        capture_test::ScriptHubTraffic(m_script, records, 5);
        Open(perPage, held);
    }
    void Open(size_t perPage, bool held)
    {
        m_engine.SetHeld(held);
        Place(perPage);
        m_trace = FreshDocument();
        m_trace->GetNavigator().SetEngine(&m_trace->GetEngine());
        m_boxes.SetFallbackAnswer(IDOK);
    }
    // Builds the report into trace.rpt with the choice the action makes.
    BOOL Build(std::function<void(CDataReportRangeChoice&)> choose = {})
    {
        m_path = m_folder.Path("trace.rpt");
        CQELTTallyraDoc report;
        report.SetTallyraFilePathName(m_path.c_str());
        if (m_prepareReport)
            m_prepareReport(report);
        CPayloadReportBuilder builder;
        builder.Setup(m_trace->GetEngine(), *m_trace, report);
        // Saving writes every page into the sample file, with its item
        // words.
        builder.SetSaver([this] {
            ++m_saves;
            if (!m_saveWorks)
                return false;
            CTraceEngine& engine = m_trace->GetEngine();
            for (int p = 0; p < engine.GetPageCount(); ++p) {
                if (!engine.GetPageTransfers(p, CTraceEngine::HoldBrowse, FALSE))
                    return false;
                engine.ReleasePage(p, CTraceEngine::HoldBrowse);
            }
            return true;
        });
        builder.SetChooser([&](CDataReportRangeChoice& choice) {
            ++m_chooserCalls;
            choice.Open();
            m_offered.clear();
            for (const auto& item : choice.GetAddressItems())
                m_offered += std::string(item.text.c_str()) + "; ";
            if (choose)
                choose(choice);
            return m_pressOk;
        });
        const BOOL built = builder.Run();
        m_contentIndexRoute = builder.UsedContentIndex();
        m_viewRoute = builder.UsedFilteredView();
        return built;
    }
    // The payload bytes of the report per device address and endpoint, in
    // the report's order; the number of payloads.
    std::map<std::pair<int, int>, std::vector<BYTE>> BytesPerEndpoint(int& payloads)
    {
        CQELTTallyraDoc reader;
        reader.SetTempDir(CString((m_folder.Root() + "/").c_str()));
        EXPECT_TRUE(reader.OpenReportDocument(m_path.c_str()));
        CDataReportEngine* engine = reader.GetDataReportEnginePtr();
        std::map<std::pair<int, int>, std::vector<BYTE>> bytes;
        payloads = 0;
        CPayLoadRptArray* table = engine ? engine->GetDataPayLoadTable() : nullptr;
        for (INT_PTR g = 0; table && g < table->GetSize(); ++g) {
            const CDataPayLoadRpt* group = table->GetAt(g);
            auto& to = bytes[{group->GetParamID(0), group->GetParamID(1)}];
            for (int i = 0; i < group->GetPayLoadCount(); ++i) {
                const CDataPayLoadInfo* p = group->GetPayLoad(i);
                const auto data = engine->GetDataPayLoadRecordData(p->GetOffset(), static_cast<int>(p->GetLength()));
                to.insert(to.end(), data.get(), data.get() + p->GetLength());
                ++payloads;
            }
        }
        return bytes;
    }
    // The report file read back: per group its parameters, then per
    // payload its sub-parameters and bytes.
    std::string ReportText(int* payloads = nullptr)
    {
        CQELTTallyraDoc reader;
        reader.SetTempDir(CString((m_folder.Root() + "/").c_str()));
        EXPECT_TRUE(reader.OpenReportDocument(m_path.c_str()));
        CDataReportEngine* engine = reader.GetDataReportEnginePtr();
        std::ostringstream out;
        int count = 0;
        CPayLoadRptArray* table = engine ? engine->GetDataPayLoadTable() : nullptr;
        for (INT_PTR g = 0; table && g < table->GetSize(); ++g) {
            const CDataPayLoadRpt* group = table->GetAt(g);
            out << "[" << group->GetParamID(0) << " " << group->GetParamID(1) << " " << group->GetParamID(2) << "]";
            for (int i = 0; i < group->GetPayLoadCount(); ++i) {
                const CDataPayLoadInfo* p = group->GetPayLoad(i);
                out << " (";
                for (int s = 0; s < p->GetSubParamCount(); ++s)
                    out << p->GetSubParamID(s) << ",";
                const auto bytes = engine->GetDataPayLoadRecordData(p->GetOffset(), static_cast<int>(p->GetLength()));
                for (DWORD b = 0; b < p->GetLength(); ++b)
                    out << std::hex << int(bytes[b]) << std::dec << ".";
                out << ")";
                ++count;
            }
            out << "\n";
        }
        if (payloads)
            *payloads = count;
        return out.str();
    }

    std::unique_ptr<CTransfersDoc> m_trace;
    // Called on the report document once its file is set.
    std::function<void(CQELTTallyraDoc&)> m_prepareReport;
    testsupport::TempFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    std::string m_path;
    std::string m_offered;
    bool m_pressOk = true;
    bool m_saveWorks = true;
    bool m_contentIndexRoute = false;
    // The last build walked the non-control transfer view's pages.
    bool m_viewRoute = false;
    int m_saves = 0;
    int m_chooserCalls = 0;
};

TEST_F(PayloadReportBuilderTest, BothRoutesOfferTheSameAndGiveTheSameReport)
{
    // The board holds the capture first, then records again: the second
    // report learns the trace from its statistics.
    Make(12, 120, true);
    ASSERT_GT(m_trace->GetEngine().GetPageCount(), 2);
    std::string offered[2];
    std::string reports[2];
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "content indexes" : "statistics");
        m_engine.SetHeld(held);
        ASSERT_TRUE(Build());
        EXPECT_EQ(m_contentIndexRoute, held);
        offered[held] = m_offered;
        reports[held] = ReportText();
    }
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(offered[0], offered[1]);
    EXPECT_EQ(offered[1], "Device Addr. 3; Device Addr. 5; Device Addr: Unknown; ");
    EXPECT_EQ(reports[0], reports[1]);
    // Device 5's first IN payload: address, endpoint, direction IN; transfer,
    // transaction, ACK, type; its bytes. Device 3's SETUP is a control
    // transfer (direction 3); lone data packets have no address.
    EXPECT_NE(reports[1].find("[5 1 1] ("), std::string::npos) << reports[1];
    EXPECT_NE(reports[1].find(",2,0,0.1.2.)"), std::string::npos) << reports[1];
    EXPECT_NE(reports[1].find("[3 0 3]"), std::string::npos) << reports[1];
    EXPECT_NE(reports[1].find("[-1 -1 -1]"), std::string::npos) << reports[1];
    EXPECT_NE(reports[1].find("e0.1.)"), std::string::npos) << reports[1];
}

TEST_F(PayloadReportBuilderTest, OneHandshakeLeftOutGivesTheSameOfferAndReportOnBothRoutes)
{
    // Split transactions of three packets (SPLIT, token, handshake) keep
    // their handshake apart in the page's item words: the content index
    // must offer it as the statistics do.
    MakeHub(12000, 1500, true);
    ASSERT_GT(m_trace->GetEngine().GetPageCount(), 2);
    std::string full;
    ASSERT_TRUE(Build());
    full = ReportText();
    for (const int kind : {-1, 0, 5}) {  // none, "Acknowledged", "No Handshake"
        SCOPED_TRACE(kind < 0 ? "every handshake" : datareportrange::kHandshakeNames[size_t(kind)]);
        std::string reports[2];
        std::string offers[2];
        for (const bool held : {true, false}) {
            SCOPED_TRACE(held ? "content indexes" : "statistics");
            m_engine.SetHeld(held);
            ASSERT_TRUE(Build([&](CDataReportRangeChoice& choice) {
                std::string& offer = offers[held];
                for (int a = 0; a < int(choice.GetAddressItems().size()); ++a) {
                    choice.ChooseAddress(a, false);
                    offer += std::string(choice.GetAddressItems()[size_t(a)].text.c_str()) + ":";
                    for (int e = 0; e < int(choice.GetEndpointItems().size()); ++e) {
                        choice.ChooseEndpoint(e, false);
                        offer += std::string(choice.GetEndpointItems()[size_t(e)].text.c_str()) + "(";
                        const auto& lines = choice.GetHandshakeItems();
                        for (int h = 0; h < int(lines.size()); ++h) {
                            offer += std::string(lines[size_t(h)].text.c_str()) + ";";
                            if (lines[size_t(h)].data == kind && lines[size_t(h)].check != datareportrange::kUnchecked)
                                choice.ToggleHandshake(h);
                        }
                        offer += ") ";
                    }
                    offer += "\n";
                }
            }));
            EXPECT_EQ(m_contentIndexRoute, held);
            reports[held] = ReportText();
        }
        EXPECT_EQ(offers[0], offers[1]);
        EXPECT_EQ(reports[0], reports[1]);
        EXPECT_NE(offers[1].find("NYet"), std::string::npos) << offers[1];
        if (kind < 0) {
            EXPECT_EQ(reports[1], full);
        } else if (kind == 0) {
            EXPECT_LT(reports[1].size(), full.size()) << "the acknowledged payloads are left out";
        }
    }
}

TEST_F(PayloadReportBuilderTest, AnUncheckedDeviceLeavesNoPayloadOnEitherRoute)
{
    Make(8, 120, true);
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "content indexes" : "statistics");
        m_engine.SetHeld(held);
        ASSERT_TRUE(Build([](CDataReportRangeChoice& c) { c.ToggleAddress(1); }));  // device 5
        const std::string text = ReportText();
        EXPECT_EQ(text.find("[5 "), std::string::npos) << text;
        EXPECT_NE(text.find("[3 0 3]"), std::string::npos) << text;
    }
}

TEST_F(PayloadReportBuilderTest, NumberedEndsAreInclusiveAndTakenInEitherOrder)
{
    // Without lone data packets: every payload lies in a numbered
    // transaction.
    Make(6, 100000, true, false);
    int all = 0;
    ASSERT_TRUE(Build());
    ReportText(&all);
    ASSERT_GT(all, 0);
    const int transactions = m_trace->GetEngine().GetItemCount(2);
    ASSERT_GT(transactions, 4);
    // One transaction at a time gives every payload once; a number that
    // names no transaction is refused with its message.
    int sum = 0;
    int refused = 0;
    for (int n = 0; n <= transactions; ++n) {
        m_boxes.Clear();
        const BOOL built = Build([n](CDataReportRangeChoice& c) {
            c.ChooseLevel(true, PayloadLevelLine(c, 2));
            c.ChooseLevel(false, PayloadLevelLine(c, 2));
            c.SetItemNumber(true, DWORD(n));
            c.SetItemNumber(false, DWORD(n));
        });
        if (!built) {
            ++refused;
            ASSERT_EQ(m_boxes.Count(), 1u);
            EXPECT_EQ(m_boxes.Last().text.rfind("Invalid start Transaction number " + std::to_string(n), 0), 0u)
                << m_boxes.Last().text;
            continue;
        }
        int one = 0;
        ReportText(&one);
        EXPECT_LE(one, 1) << "transaction " << n;
        sum += one;
    }
    EXPECT_EQ(refused, 1) << "one number past the items";
    EXPECT_EQ(sum, all);
    // A range backwards gives the report of the range forwards.
    const auto range = [](DWORD from, DWORD to) {
        return [from, to](CDataReportRangeChoice& c) {
            c.ChooseLevel(true, PayloadLevelLine(c, 2));
            c.ChooseLevel(false, PayloadLevelLine(c, 2));
            c.SetItemNumber(true, from);
            c.SetItemNumber(false, to);
        };
    };
    ASSERT_TRUE(Build(range(3, DWORD(transactions - 2))));
    const std::string forwards = ReportText();
    ASSERT_TRUE(Build(range(DWORD(transactions - 2), 3)));
    EXPECT_EQ(ReportText(), forwards);
}

TEST_F(PayloadReportBuilderTest, ARangeNamingNoItemOrAHiddenCursorIsRefusedWithItsMessage)
{
    Make(4, 100000, true);
    CTracePosition first;
    m_trace->GetEngine().PositionFromNumber(first, 2, 1, 15);
    ASSERT_FALSE(first.IsNull());
    struct Case
    {
        const char* what;
        std::function<void(CDataReportRangeChoice&)> choose;
        const char* message;
    } cases[] = {
        {"start beyond the last transaction",
         [](auto& c) {
             c.ChooseLevel(true, PayloadLevelLine(c, 2));
             c.ChooseLevel(false, PayloadLevelLine(c, 2));
             c.SetItemNumber(true, 5000);
             c.SetItemNumber(false, 1);
         },
         "Invalid start Transaction number 5000"},
        {"both ends beyond",
         [](auto& c) {
             c.ChooseLevel(true, PayloadLevelLine(c, 2));
             c.ChooseLevel(false, PayloadLevelLine(c, 1));
             c.SetItemNumber(true, 5000);
             c.SetItemNumber(false, 90000);
         },
         "Invalid start Transaction number 5000 and \t\nInvalid end Packet number 90000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.Clear();
        EXPECT_FALSE(Build(c.choose));
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().text, c.message);
    }
    // Cursors: X set, Y hidden; the trigger cursor hidden too.
    *m_trace->GetNavigator().GetXCursor() = first;
    m_trace->GetNavigator().GetYCursor()->Reset();
    m_trace->GetNavigator().GetTriggerCursor()->Reset();
    m_boxes.Clear();
    EXPECT_TRUE(Build([](CDataReportRangeChoice& c) {
        ASSERT_EQ(c.GetCursorItems().size(), 1u);
        c.ChooseCursor(true, 0);
        c.ChooseCursor(false, 0);
    })) << "X to X";
    EXPECT_EQ(m_boxes.Count(), 0u);
    struct CursorCase
    {
        int from, to;
        const char* message;
    } cursorCases[] = {{1, 2, "Y-Cursor is hidden"}, {0, 2, "T-Cursor and Y-Cursor are hidden"}};
    for (const CursorCase& c : cursorCases) {
        // The dialog offers only the cursors set; the cursors may be hidden
        // between, so the builder asks again.
        *m_trace->GetNavigator().GetYCursor() = first;
        *m_trace->GetNavigator().GetTriggerCursor() = first;
        m_boxes.Clear();
        EXPECT_FALSE(Build([&](CDataReportRangeChoice& choice) {
            choice.ChooseCursor(true, c.from);
            choice.ChooseCursor(false, c.to);
            m_trace->GetNavigator().GetYCursor()->Reset();
            if (c.from == 0)
                m_trace->GetNavigator().GetTriggerCursor()->Reset();
        }));
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().text, c.message);
    }
}

TEST_F(PayloadReportBuilderTest, AnUnsavedTraceIsSavedFirstOrNoReportIsMade)
{
    Make(2, 100000, true);
    ASSERT_FALSE(m_trace->GetEngine().IsTraceSaved());
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(Build());
    EXPECT_EQ(m_boxes.Last().text, payloadreport::kSaveFirstQuestion);
    EXPECT_EQ(m_boxes.Last().buttons(), UINT(MB_OKCANCEL));
    EXPECT_EQ(m_saves, 0);
    EXPECT_EQ(m_chooserCalls, 0);
    m_saveWorks = false;
    EXPECT_FALSE(Build());
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(m_chooserCalls, 0);
    m_saveWorks = true;
    m_pressOk = false;
    EXPECT_FALSE(Build()) << "the dialog cancelled";
    EXPECT_EQ(m_chooserCalls, 1);
}

TEST_F(PayloadReportBuilderTest, ACancelDuringTheWalkKeepsAFinishedReportOfThePagesWalked)
{
    Make(40, 40, true);
    ASSERT_GT(m_trace->GetEngine().GetPageCount(), 20);
    int all = 0;
    {
        platform::ScriptedProgress progress;
        ASSERT_TRUE(Build());
        ASSERT_EQ(progress.OpenCount(), 1u);
        EXPECT_EQ(progress.Record(0).options.text, payloadreport::kPreparingText);
        ReportText(&all);
    }
    platform::ScriptedProgress progress;
    progress.CancelAfter(1);
    EXPECT_FALSE(Build());
    int walked = 0;
    ReportText(&walked);
    EXPECT_GT(walked, 0);
    EXPECT_LT(walked, all);
}

TEST_F(PayloadReportBuilderTest, PagesAreLetGoAfterTheWalkAndAPageTheViewerHeldKeepsItsItems)
{
    Make(20, 60, true);
    CTraceEngine& engine = m_trace->GetEngine();
    const int pages = engine.GetPageCount();
    ASSERT_GT(pages, 4);
    ASSERT_TRUE(Build()) << "the trace saved first";
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled on the first step" : "to the end");
        // The viewer shows page 1.
        ASSERT_NE(engine.GetPageTransfers(1, CTraceEngine::HoldBrowse, TRUE), nullptr);
        std::vector<bool> builtBefore(static_cast<size_t>(pages));
        int unbuilt = 0;
        for (int p = 0; p < pages; ++p) {
            builtBefore[size_t(p)] = engine.GetPage(p)->GetTransfers() != nullptr;
            unbuilt += builtBefore[size_t(p)] ? 0 : 1;
        }
        EXPECT_GT(unbuilt, pages / 2);
        platform::ScriptedProgress progress;
        if (cancel)
            progress.CancelAfter(1);
        EXPECT_EQ(Build(), cancel ? FALSE : TRUE);
        for (int p = 0; p < pages; ++p) {
            SCOPED_TRACE("page " + std::to_string(p));
            const CTracePage* page = engine.GetPage(p);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->GetLockBits() & CTraceEngine::HoldDataReport, 0);
            if (p == 1) {
                EXPECT_NE(page->GetTransfers(), nullptr) << "the viewer's page keeps its items";
                EXPECT_NE(page->GetLockBits() & CTraceEngine::HoldBrowse, 0);
            } else if (!builtBefore[size_t(p)]) {
                EXPECT_EQ(page->GetTransfers(), nullptr) << "a walked page is let go";
            }
        }
        // The report builds its pages without their flat facts; the viewer's
        // page keeps its own, and a page built afterwards gets them again.
        EXPECT_NE(engine.GetPage(1)->GetTransfers()->GetFacts(), nullptr);
        int later = 0;
        while (later < pages && (later == 1 || builtBefore[size_t(later)]))
            ++later;
        ASSERT_LT(later, pages);
        const CTransferList* built = engine.GetPageTransfers(later, CTraceEngine::HoldBrowse, TRUE);
        ASSERT_NE(built, nullptr);
        EXPECT_NE(built->GetFacts(), nullptr) << "a page built after the report";
        engine.ReleasePage(later, CTraceEngine::HoldBrowse);
        engine.ReleasePage(1, CTraceEngine::HoldBrowse);
    }
}

TEST_F(PayloadReportBuilderTest, AReportThatWouldPassFourGigabytesStopsWithItsMessageAndIsFinished)
{
    Make(12, 120, true);
    // The report's payloads begin just below 4 GiB (a sparse file): the
    // first few fit, a later one would pass the limit.
    m_prepareReport = [](CQELTTallyraDoc& report) {
        CDataReportEngine* engine = report.GetDataReportEnginePtr();
        ASSERT_NE(engine, nullptr);
        CFile* file = engine->GetFile();
        ASSERT_NE(file, nullptr);
        file->Seek(0xFFFFFFFFll - 40, CFile::begin);
        engine->SetFile(file);
    };
    m_boxes.Clear();
    EXPECT_FALSE(Build());
    ASSERT_EQ(m_boxes.Count(), 2u) << "the save-first question, then the refusal";
    EXPECT_NE(m_boxes.Last().text.find("cannot take more payload data"), std::string::npos)
        << m_boxes.Last().text;
    // Finished and put in place: the payloads that fit are listed in the
    // group table written after them.
    std::error_code error;
    const auto size = std::filesystem::file_size(m_path, error);
    ASSERT_FALSE(error) << "the report is in place";
    EXPECT_GT(size, 0xFFFFFFFFull - 40);
    EXPECT_FALSE(std::filesystem::exists(m_path + ".part"));
    for (int p = 0; p < m_trace->GetEngine().GetPageCount(); ++p)
        EXPECT_EQ(m_trace->GetEngine().GetPage(p)->GetLockBits() & CTraceEngine::HoldDataReport, 0) << p;
}

TEST_F(PayloadReportBuilderTest, EveryEndpointsPayloadsAreTheDataTsharksUsbDissectorFinds)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\")";
    // One page: no page cut separates a token from its data.
    Make(16, 100000, true);
    const std::string pcap = m_folder.Path("session.pcap");
    ASSERT_TRUE(m_script.WritePcap(pcap, 1));
    std::string out;
    ASSERT_EQ(testsupport::RunProgram({tshark, "-n", "-r", pcap, "-o",
                                       "usbll.global_pref_dissect_unknown_speed_as:Full-Speed", "-T", "fields", "-E",
                                       "separator=;", "-e", "usbll.pid", "-e", "usbll.device_addr", "-e",
                                       "usbll.endp", "-e", "usbll.data"},
                                      out),
              0)
        << out;
    // Per address and endpoint, the non-empty data packets that follow a
    // token of them.
    std::map<std::pair<int, int>, std::vector<BYTE>> dissected;
    int packets = 0;
    std::pair<int, int> token{-1, -1};
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ';'))
            f.push_back(field);
        f.resize(4);
        const int pid = static_cast<int>(std::strtol(f[0].c_str(), nullptr, 0)) & 0xF;
        if (pid == 0x1 || pid == 0x9 || pid == 0xD) {  // OUT, IN, SETUP
            token = {std::atoi(f[1].c_str()), std::atoi(f[2].c_str())};
        } else if ((pid == 0x3 || pid == 0xB) && !f[3].empty() && token.first >= 0) {
            std::string hex;
            for (char c : f[3])
                if (std::isxdigit(static_cast<unsigned char>(c)))
                    hex += c;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                dissected[token].push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            ++packets;
        } else if (pid == 0x2 || pid == 0xA) {  // a handshake ends the transaction
            token = {-1, -1};
        }
    }
    ASSERT_FALSE(dissected.empty()) << out;
    ASSERT_TRUE(Build());
    int payloads = 0;
    auto reported = BytesPerEndpoint(payloads);
    int lone = 0;
    for (const auto& [key, bytes] : reported)
        if (key.first < 0)
            lone += static_cast<int>(bytes.size());
    EXPECT_GT(lone, 0) << "the lone data packets are reported without an address";
    reported.erase({-1, -1});
    EXPECT_EQ(reported, dissected);
    EXPECT_EQ(payloads, packets + 4) << "and the four lone data packets of the session";
}

// Device 5's bulk IN reads of full packets ending short, device 3's bulk
// OUT writes between their packets, and now and then a write of device 5's
// bulk OUT endpoint, between SOFs.
void NonControlSession(CCaptureBuilder& b, int rounds)
{
    using namespace capture_test;
    b.SetGap(60, 100, 800);
    BYTE in = kData0, out3 = kData0, out5 = kData0;
    auto flip = [](BYTE& toggle) {
        const BYTE t = toggle;
        toggle = toggle == kData0 ? kData1 : kData0;
        return t;
    };
    for (int i = 0; i < rounds; ++i) {
        const BYTE n = static_cast<BYTE>(i);
        b.Sof(100 + i, kFull);
        for (int k = 0; k < 3; ++k) {
            b.Transaction(kIn, 5, 1, flip(in), std::vector<BYTE>(64, static_cast<BYTE>(n + k)), kAck, kFull);
            b.Transaction(kOut, 3, 2, flip(out3), {0x30, n, static_cast<BYTE>(k)}, kAck, kFull);
        }
        b.Transaction(kIn, 5, 1, kNak, kFull);
        b.Transaction(kIn, 5, 1, flip(in), {n, 0x5E}, kAck, kFull);  // short: the read ends
        if (i % 2 == 0)
            b.Transaction(kOut, 5, 2, flip(out5), {0x52, n}, kAck, kFull);
    }
    b.Finish();
}

// The trace view shows the non-control transfer view: device 5's endpoints
// are configured (its reads gathered into one transfer each), device 3's
// are not (its writes keep their captured form).
class PayloadReportOfTheNonControlView : public PayloadReportBuilderTest
{
protected:
    void SetUp() override
    {
        NonControlSession(m_script, 40);
        Open(60, true);
        CTraceStore& store = m_trace->GetStore();
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, 2));
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
        std::vector<BYTE> table(4096, 0);
        table[((5 * 2 + 1) * 16) + 1] = 1;
        table[((5 * 2) * 16) + 2] = 1;
        table[((3 * 2) * 16) + 2] = 1;
        CTraceInventory& inventory = m_trace->GetInventory();
        inventory.BuildEndpointLists(table.data());
        CEndpointConfig& config = m_trace->GetEndpointConfig();
        config.SetInventory(&inventory);
        config.AddEntry(5, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        config.AddEntry(5, 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        m_settings.m_nVisibleLevels = 15;
        CTraceEngine& e = Engine();
        e.SetDisplaySettings(&m_settings);
        e.SetViewFilter(nullptr);
        e.GetZuvBuilder().SetEngine(&e);
        e.BuildZuvPages();
        ASSERT_GT(e.GetZuvPageCount(), 2);
        ShowView(true);
    }
    CTraceEngine& Engine() { return m_trace->GetEngine(); }
    void ShowView(bool shown)
    {
        Engine().SetZuvViewEnabled(shown ? TRUE : FALSE);
        ASSERT_EQ(Engine().IsZuvViewActive() != FALSE, shown);
    }
    // The report as both views give it: per group (sorted) its payloads
    // without their transfer numbers, which each view gives its own.
    std::string ReportOfTransactions(int* payloads = nullptr)
    {
        static const std::regex transferNumber(" \\(-?[0-9]+,");
        std::istringstream lines(std::regex_replace(ReportText(payloads), transferNumber, " ("));
        std::vector<std::string> groups;
        for (std::string line; std::getline(lines, line);)
            groups.push_back(line);
        std::sort(groups.begin(), groups.end());
        std::string out;
        for (const std::string& g : groups)
            out += g + "\n";
        return out;
    }
    // A read of device 5 that device 3's writes interleave: its number in
    // the view, and the captions of its transactions and its data
    // transactions.
    struct SRead
    {
        int number = -1;
        int page = -1;
        int index = -1;
        std::vector<int> captions;
        int payloads = 0;
    };
    SRead InterleavedRead(int which)
    {
        CTraceEngine& e = Engine();
        SRead read;
        int seen = 0;
        for (int z = 0; z < e.GetZuvPageCount() && read.number < 0; ++z) {
            CTransferList* list = e.LoadZuvPage(z, CTraceEngine::HoldBrowse);
            for (int i = 0; list && i < list->GetCount() && read.number < 0; ++i) {
                const CUSBTransfer* t = list->GetAt(i);
                if (t->GetSplitCount() < 4 || seen++ != which)
                    continue;
                read.number = e.GetZuvPage(z)->GetEntryNumber(i);
                read.page = z;
                read.index = i;
                for (int s = 0; s < t->GetSplitCount(); ++s) {
                    const CUSBSplit* split = t->GetSplitAt(s);
                    for (int x = 0; x < split->GetTransactionCount(); ++x) {
                        read.captions.push_back(split->GetTransactionAt(x)->GetCaptionNumber());
                        read.payloads += split->GetTransactionAt(x)->HasDataPacket() ? 1 : 0;
                    }
                }
            }
            e.UnloadZuvPage(z, CTraceEngine::HoldBrowse);
        }
        return read;
    }
    static std::function<void(CDataReportRangeChoice&)> Numbers(int level, int from, int to)
    {
        return [=](CDataReportRangeChoice& c) {
            c.ChooseLevel(true, PayloadLevelLine(c, level));
            c.ChooseLevel(false, PayloadLevelLine(c, level));
            c.SetItemNumber(true, DWORD(from));
            c.SetItemNumber(false, DWORD(to));
        };
    }

    CDisplaySettings m_settings;
};

TEST_F(PayloadReportOfTheNonControlView, TheWholeViewGivesTheTransactionsOfTheWholeTrace)
{
    ShowView(false);
    int plain = 0;
    ASSERT_TRUE(Build());
    EXPECT_FALSE(m_viewRoute);
    const std::string whole = ReportOfTransactions(&plain);
    ShowView(true);
    // Pages held for browsing before the report may stay built.
    std::vector<bool> builtBefore;
    for (int p = 0; p < Engine().GetPageCount(); ++p)
        builtBefore.push_back(Engine().GetPage(p)->GetTransfers() != nullptr);
    ASSERT_LT(std::count(builtBefore.begin(), builtBefore.end(), true), 3);
    int covered = 0;
    for (int z = 0; z < Engine().GetZuvPageCount(); ++z)
        covered += Engine().GetZuvPage(z)->m_nLastStorePage - Engine().GetZuvPage(z)->m_nFirstStorePage + 1;
    ASSERT_GT(covered, Engine().GetZuvPageCount()) << "view pages cover several store pages";
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "content indexes" : "statistics");
        m_engine.SetHeld(held);
        platform::ScriptedProgress progress;
        int viewed = 0;
        ASSERT_TRUE(Build());
        EXPECT_TRUE(m_viewRoute);
        EXPECT_EQ(m_contentIndexRoute, held);
        EXPECT_EQ(ReportOfTransactions(&viewed), whole);
        EXPECT_EQ(viewed, plain);
        // The progress counts the store pages each view page covers.
        ASSERT_EQ(progress.OpenCount(), 1u);
        EXPECT_EQ(progress.Record(0).options.maximum, UINT(covered));
        // Walked pages are let go: no view page stays assembled, no store
        // page stays built that was not before.
        for (int z = 0; z < Engine().GetZuvPageCount(); ++z) {
            EXPECT_EQ(Engine().GetZuvPage(z)->GetLockBits() & CTraceEngine::HoldDataReport, 0) << "view page " << z;
            EXPECT_FALSE(Engine().GetZuvPage(z)->HasTransfers()) << "view page " << z;
        }
        for (int p = 0; p < Engine().GetPageCount(); ++p) {
            EXPECT_EQ(Engine().GetPage(p)->GetLockBits() & CTraceEngine::HoldDataReport, 0) << "store page " << p;
            if (!builtBefore[size_t(p)]) {
                EXPECT_EQ(Engine().GetPage(p)->GetTransfers(), nullptr) << "store page " << p;
            }
        }
    }
}

TEST_F(PayloadReportOfTheNonControlView, AViewRangeHoldsTheTransactionsOfItsItemsAsTheTraceViewChoosesThem)
{
    for (const int which : {0, 17}) {
        SCOPED_TRACE("read " + std::to_string(which));
        const SRead read = InterleavedRead(which);
        ASSERT_GE(read.number, 0);
        ASSERT_EQ(read.payloads, 4) << "three full packets and the short end";
        ASSERT_GT(read.captions.back() - read.captions.front() + 1, int(read.captions.size()))
            << "device 3's writes lie between";
        // The view's transfer by its number, and by the cursors on it.
        ShowView(true);
        int payloads = 0;
        ASSERT_TRUE(Build(Numbers(4, read.number, read.number)));
        const std::string byNumber = ReportOfTransactions(&payloads);
        EXPECT_EQ(payloads, read.payloads);
        EXPECT_EQ(byNumber.find("[3 "), std::string::npos) << byNumber;
        CTracePosition at;
        at.Set(read.page, read.index, CTraceEngine::kMaskTransfer);
        *m_trace->GetNavigator().GetXCursor() = at;
        *m_trace->GetNavigator().GetYCursor() = at;
        ASSERT_TRUE(Build([](CDataReportRangeChoice& c) {
            c.SetRangeMode(datareportrange::kCursorRange);
            c.ChooseCursor(true, 0);
            c.ChooseCursor(false, 1);
        }));
        EXPECT_EQ(ReportOfTransactions(), byNumber) << "X to Y on the view's transfer";
        // Its first and last transactions by number: in the view, device 3's
        // writes between them are items of their own, after this one.
        ASSERT_TRUE(Build(Numbers(2, read.captions.front(), read.captions.back())));
        EXPECT_TRUE(m_viewRoute);
        EXPECT_EQ(ReportOfTransactions(), byNumber) << "transactions of the view's transfer";
        // The same transactions chosen in the trace's own view: their
        // transaction numbers, device 3 left out.
        ShowView(false);
        ASSERT_TRUE(Build([&](CDataReportRangeChoice& c) {
            Numbers(2, read.captions.front(), read.captions.back())(c);
            for (int a = 0; a < int(c.GetAddressItems().size()); ++a)
                if (c.GetAddressItems()[size_t(a)].text == "Device Addr. 3")
                    c.ToggleAddress(a);
        }));
        EXPECT_EQ(ReportOfTransactions(), byNumber);
        m_trace->GetNavigator().GetXCursor()->Reset();
        m_trace->GetNavigator().GetYCursor()->Reset();
    }
}

// Pages not in memory are read through their transactions alone: the
// report is the one their items give, held built by the viewer, for the
// whole trace and for ranges that begin and end inside pages at every
// level, on both routes, on traces of every shape.
class PayloadReportOfUnbuiltPages : public PayloadReportBuilderTest
{
protected:
    using Choose = std::function<void(CDataReportRangeChoice&)>;

    // Lets go of the pages numbering built (the viewer holds none).
    void LetGoOfPages()
    {
        CTraceEngine& engine = m_trace->GetEngine();
        for (int p = 0; p < engine.GetPageCount(); ++p)
            engine.ReleasePage(p, CTraceEngine::HoldBrowse);
    }

    // The report of the pages' transactions, the pages not built, and the
    // report with every page held built by the viewer are the same; the
    // pages given stay unbuilt by the first. The number of payloads.
    int ExpectTheItemsReport(const Choose& choose, const std::vector<int>& unbuilt = {})
    {
        CTraceEngine& engine = m_trace->GetEngine();
        LetGoOfPages();
        EXPECT_TRUE(Build(choose));
        int payloads = 0;
        const std::string fromTransactions = ReportText(&payloads);
        // Only the pages the item counts of the range's dialog read are
        // built (and kept, as numbering keeps them).
        m_countedPages.clear();
        for (int p = 0; p < engine.GetPageCount(); ++p)
            if (engine.GetPage(p)->GetTransfers())
                m_countedPages.insert(p);
        EXPECT_LT(m_countedPages.size(), size_t(engine.GetPageCount()));
        for (int p : unbuilt)
            EXPECT_EQ(engine.GetPage(p)->GetTransfers(), nullptr) << "page " << p << " was built";
        for (int p = 0; p < engine.GetPageCount(); ++p)
            EXPECT_NE(engine.GetPageTransfers(p, CTraceEngine::HoldBrowse, FALSE), nullptr) << "page " << p;
        EXPECT_TRUE(Build(choose));
        const std::string fromItems = ReportText();
        LetGoOfPages();
        EXPECT_EQ(fromTransactions, fromItems);
        return payloads;
    }

    // The position of an item of the level at about fraction of its items
    // that does not begin its page's first transfer, on a page the report
    // walks unbuilt where the level has one.
    CTracePosition PositionInsidePage(int level, double fraction)
    {
        CTraceEngine& engine = m_trace->GetEngine();
        const int count = engine.GetItemCount(level);
        CTracePosition inside;
        for (int n = static_cast<int>(count * fraction); n < count; ++n) {
            CTracePosition pos;
            engine.PositionFromNumber(pos, level, n, 15);
            if (pos.IsNull() || pos.GetTransferIndex() == 0)
                continue;
            if (!m_countedPages.count(pos.GetPage()))
                return pos;
            if (inside.IsNull())
                inside = pos;
        }
        if (inside.IsNull())
            engine.PositionFromNumber(inside, level, static_cast<int>(count * fraction), 15);
        return inside;
    }

    // The whole trace, then ranges from the X to the Y cursor set on items
    // of two levels (1 packet, 2 transaction, 3 split, 4 transfer) inside
    // pages.
    void ExpectTheItemsReports()
    {
        const int all = ExpectTheItemsReport({});
        EXPECT_GT(all, 0);
        const std::pair<int, int> levels[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {1, 4}, {4, 2}, {3, 1}};
        CTraceEngine& engine = m_trace->GetEngine();
        CTraceNavigator& navigator = m_trace->GetNavigator();
        for (const auto& [from, to] : levels) {
            if (engine.GetItemCount(from) < 3 || engine.GetItemCount(to) < 3)
                continue;
            SCOPED_TRACE("levels " + std::to_string(from) + " to " + std::to_string(to));
            *navigator.GetXCursor() = PositionInsidePage(from, 0.3);
            *navigator.GetYCursor() = PositionInsidePage(to, 0.7);
            navigator.GetTriggerCursor()->Reset();
            std::vector<int> unbuilt;
            for (const CTracePosition* end : {navigator.GetXCursor(), navigator.GetYCursor()})
                if (!m_countedPages.count(end->GetPage()))
                    unbuilt.push_back(end->GetPage());
            const int some = ExpectTheItemsReport(
                [&](CDataReportRangeChoice& c) {
                    ASSERT_EQ(c.GetCursorItems().size(), 2u);
                    c.ChooseCursor(true, 0);
                    c.ChooseCursor(false, 1);
                },
                unbuilt);
            EXPECT_GT(some, 0);
            EXPECT_LT(some, all);
        }
    }

    void Restart()
    {
        m_trace.reset();
        m_script = CCaptureBuilder();
        m_file.SetLength(0);
    }

    std::set<int> m_countedPages;
};

TEST_F(PayloadReportOfUnbuiltPages, EveryShapeOfTrafficGivesTheReportOfTheItemsOnBothRoutes)
{
    struct Case
    {
        const char* what;
        std::function<void(CCaptureBuilder&)> script;
        size_t perPage;
    } cases[] = {
        {"control transfers, NAKs, SOFs and lone data packets",
         [](CCaptureBuilder& b) { PayloadReportSession(b, 30, true); }, 120},
        {"hub traffic: start and complete splits, NYETs, isochronous OUT",
         [](CCaptureBuilder& b) { capture_test::ScriptHubTraffic(b, 12000, 5, true); }, 1500},
        {"full-speed traffic: low speed behind PRE, control transfers",
         [](CCaptureBuilder& b) { capture_test::ScriptFullSpeedTraffic(b, 12000, 4); }, 1500},
        {"a session on two ports with the trigger, resets and errors", capture_test::ScriptMixedSession, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        c.script(m_script);
        Open(c.perPage, true);
        ASSERT_GT(m_trace->GetEngine().GetPageCount(), 2);
        for (const bool held : {true, false}) {
            SCOPED_TRACE(held ? "content indexes" : "statistics");
            m_engine.SetHeld(held);
            ExpectTheItemsReports();
            EXPECT_EQ(m_contentIndexRoute, held);
        }
    }
}

TEST_F(PayloadReportOfUnbuiltPages, EachTransactionAloneGivesItsOwnPayloadOnly)
{
    // Splits of several transactions (an OUT's data in its start split,
    // an IN's in its last complete split): a range of one transaction
    // inside a split holds no payload of the split's other transactions.
    capture_test::ScriptHubTraffic(m_script, 3000, 7);
    Open(500, true);
    CTraceEngine& engine = m_trace->GetEngine();
    CTraceNavigator& navigator = m_trace->GetNavigator();
    ASSERT_TRUE(Build());
    int all = 0;
    ReportText(&all);
    ASSERT_GT(all, 0);
    std::vector<CTracePosition> positions(static_cast<size_t>(engine.GetItemCount(2)));
    for (size_t n = 0; n < positions.size(); ++n)
        engine.PositionFromNumber(positions[n], 2, static_cast<int>(n), 15);
    navigator.GetTriggerCursor()->Reset();
    int sum = 0;
    int inSplits = 0;
    for (size_t n = 0; n < positions.size(); ++n) {
        SCOPED_TRACE("transaction " + std::to_string(n));
        LetGoOfPages();
        *navigator.GetXCursor() = positions[n];
        *navigator.GetYCursor() = positions[n];
        ASSERT_TRUE(Build([](CDataReportRangeChoice& c) {
            c.ChooseCursor(true, 0);
            c.ChooseCursor(false, 1);
        }));
        int one = 0;
        ReportText(&one);
        EXPECT_LE(one, 1);
        sum += one;
        inSplits += one && positions[n].GetTransactionIndex() > 0 ? 1 : 0;
    }
    EXPECT_EQ(sum, all);
    EXPECT_GT(inSplits, 0) << "payloads of transactions inside splits";
}

TEST_F(PayloadReportOfUnbuiltPages, TheExampleTraceGivesTheReportOfItsItems)
{
    Restart();
    const std::filesystem::path example = testsupport::CopyExampleTrace(m_folder.Root());
    ASSERT_FALSE(example.empty());
    m_trace = std::make_unique<CTransfersDoc>(&m_host);
    ASSERT_TRUE(m_trace->OnOpenDocument(example.c_str()));
    m_trace->GetNavigator().SetEngine(&m_trace->GetEngine());
    ExpectTheItemsReports();
    EXPECT_FALSE(m_contentIndexRoute);
    EXPECT_EQ(m_saves, 0);
    m_trace->OnCloseDocument();
}

TEST(PayloadReportPath, TheReportIsNamedAfterTheSampleFile)
{
    EXPECT_STREQ(payloadreport::ReportPathOf("/data/trace.smp").c_str(), "/data/trace.rpt");
    EXPECT_STREQ(payloadreport::ReportPathOf("ab").c_str(), "rpt");
}

} // namespace
