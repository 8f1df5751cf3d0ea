// A page's transactions walked without its items: every transaction of a
// page read back from the sample file comes in the order, with the numbers,
// facts and payload bytes of the page's built items, on traces of every
// shape the capture builder makes; the content statistics and summary
// counted from the walk are those counted from the built items; pages the
// walk leaves to a build (in memory, holding the trigger) visit nothing,
// and a damaged page is reported as loading reports it.
#include "app/capture/PageTransactionWalk.h"

#include "app/capture/TraceContentStatistics.h"

#include "app/model/ItemPools.h"
#include "support/ExampleTraceDoc.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

using namespace capture_test;

namespace {

// A transaction as the report reads it.
std::string TransactionLine(int t, int s, int x, int transferNumber, int caption, int type, int address,
                            int endpoint, int handshake, bool data, const BYTE* bytes, int length)
{
    std::ostringstream out;
    out << t << "." << s << "." << x << " T" << transferNumber << " #" << caption << " type " << type << " @"
        << address << "/" << endpoint << " hs " << handshake;
    if (data) {
        out << " data";
        for (int i = 0; i < length; ++i)
            out << " " << int(bytes[i]);
    }
    return out.str() + "\n";
}

// The transactions of a built page.
std::string ItemLines(CTransferList& list)
{
    std::string lines;
    for (int t = 0; t < list.GetCount(); ++t) {
        CUSBTransfer* transfer = list.GetAt(t);
        const int number = transfer->GetType() == CUSBTransfer::TypeNone ? -1 : transfer->GetNumber();
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            CUSBSplit* split = transfer->GetSplitAt(s);
            for (int x = 0; x < split->GetTransactionCount(); ++x) {
                CUSBTransaction* r = split->GetTransactionAt(x);
                int length = 0;
                const BYTE* bytes = r->GetData(length);
                lines += TransactionLine(t, s, x, number, r->GetCaptionNumber(), r->GetType(),
                                         r->GetFieldValue(CUSBPacket::FieldAddress),
                                         r->GetFieldValue(CUSBPacket::FieldEndpoint), r->GetHandshakePid(),
                                         r->HasDataPacket() != FALSE, bytes, length);
            }
        }
    }
    return lines;
}

// Control reads and writes, NAKed INs, SOF runs and data packets outside
// any transaction.
void ScriptControlAndLoneData(CCaptureBuilder& b, int rounds)
{
    b.SetGap(60, 100, 800);
    for (int i = 0; i < rounds; ++i) {
        const BYTE n = static_cast<BYTE>(i);
        for (int f = 0; f < 3; ++f)
            b.Sof(100 + 3 * i + f, kFull);
        b.Transaction(kSetup, 3, 0, kData0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}, kAck, kFull);
        b.Transaction(kIn, 3, 0, kNak, kFull);
        b.Transaction(kIn, 3, 0, kData1, {0x12, 0x01, n}, kAck, kFull);
        b.Transaction(kOut, 3, 0, kData1, {}, kAck, kFull);
        b.Data(kData0, {0xE0, n}, kFull);
        b.Transaction(kSetup, 3, 0, kData0, {0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, kAck, kFull);
        b.Transaction(kIn, 3, 0, kData1, {}, kAck, kFull);
        b.Transaction(kOut, 4, 2, kData0, {n, 0x44}, kAck, kFull);
        b.Handshake(kAck, kFull);
    }
    b.Finish();
}

class PageTransactionWalkTest : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override { CreateItemPools(1); }
    void TearDown() override
    {
        m_doc.reset();
        ReleaseItemPools();
    }

    // Places the scripted capture in pages of about perPage records and
    // writes every page to the sample file (each then read back).
    void Save(size_t perPage)
    {
        Place(perPage);
        m_doc = FreshDocument();
        CTraceStore& store = m_doc->GetStore();
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, 2));
            store.GetPage(p)->Unlock(2);
            ASSERT_TRUE(store.ReleasePage(p));
        }
    }

    // The lines of a page's walk; walked: what the walk answered.
    std::string WalkLines(int p, BOOL& walked)
    {
        std::string lines;
        walked = m_doc->GetStore().WalkPageTransactions(p, m_walk, [&](const STransactionVisit& v) {
            const CTransactionRecognizer::SFacts& f = *v.facts;
            auto value = [](BYTE b) { return b == CTransactionRecognizer::kNone ? -1 : int(b); };
            int length = 0;
            const BYTE* bytes = m_walk.GetPayload(v, length);
            lines += TransactionLine(v.transfer, v.split, v.transaction, v.transferNumber, v.captionNumber, f.type,
                                     value(f.address), value(f.endpoint), f.handshake,
                                     f.data != CTransactionRecognizer::kNone, bytes, length);
        });
        return lines;
    }

    // Every page walked gives the lines of its built items; the pages stay
    // unbuilt. The number of payloads seen.
    int ExpectPagesAsBuilt()
    {
        CTraceStore& store = m_doc->GetStore();
        EXPECT_GT(store.GetPageCount(), 2);
        int payloads = 0;
        for (int p = 0; p < store.GetPageCount(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p));
            BOOL walked = FALSE;
            const std::string walk = WalkLines(p, walked);
            EXPECT_EQ(store.GetPage(p)->GetTransfers(), nullptr);
            EXPECT_TRUE(store.LoadPage(p, 2));
            const std::string items = ItemLines(*store.GetPageTransfers(p));
            store.GetPage(p)->Unlock(2);
            EXPECT_TRUE(store.ReleasePage(p));
            if (store.GetPage(p)->m_nTrigger) {
                EXPECT_FALSE(walked) << "the trigger's page is built";
                EXPECT_EQ(walk, "");
                continue;
            }
            EXPECT_TRUE(walked);
            EXPECT_EQ(walk, items);
            for (size_t at = items.find(" data"); at != std::string::npos; at = items.find(" data", at + 1))
                ++payloads;
        }
        return payloads;
    }

    // Runs check over each scripted trace, saved in pages.
    void ForEveryTrace(const std::function<void()>& check)
    {
        struct Case
        {
            const char* what;
            std::function<void(CCaptureBuilder&)> script;
            size_t perPage;
        } cases[] = {
            {"hub traffic: start and complete splits, NYETs, isochronous OUT",
             [](CCaptureBuilder& b) { ScriptHubTraffic(b, 12000, 3, true); }, 1500},
            {"full-speed traffic: low speed behind PRE, control transfers",
             [](CCaptureBuilder& b) { ScriptFullSpeedTraffic(b, 12000, 4); }, 1500},
            {"mixed traffic: PING, trailer runs, events", [](CCaptureBuilder& b) { ScriptTraffic(b, 12000, 5); },
             1500},
            {"a session on two ports with the trigger, resets, keep-alives and errors", ScriptMixedSession, 60},
            {"control transfers, SOF runs and lone data packets",
             [](CCaptureBuilder& b) { ScriptControlAndLoneData(b, 30); }, 200},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            m_doc.reset();
            m_script = CCaptureBuilder();
            m_file.SetLength(0);
            c.script(m_script);
            Save(c.perPage);
            check();
        }
    }

    // What a page's counting gives: the statistics' record, page index and
    // SOF range, the summary made again from them, and the traffic keys.
    static std::string Counted(const CTraceContentStatistics& stats, const CTraceStatisticsBuilder& builder,
                               const CTraceContentSummary& pageSummary)
    {
        CTraceContentStatistics copy;
        copy.Add(stats);
        CTraceContentSummary summary = pageSummary;
        builder.RefreshSummary(stats, summary);
        CTraceContentSummary keys = builder.GetSummary();
        std::ostringstream out;
        out << stats.GetPageIndex() << " frames " << stats.GetLowestFrame() << "-" << stats.GetHighestFrame();
        for (const auto& bytes : {StoredBytes(copy), StoredBytes(summary), StoredBytes(keys)}) {
            out << "\n";
            for (BYTE b : bytes)
                out << int(b) << ",";
        }
        return out.str();
    }

    // Every page of the store read back from its file counts, walked
    // without items, as its built items count; the trigger's page is left
    // to its items. The store's pages stay unbuilt.
    static void ExpectCountsAsBuilt(CTraceStore& store)
    {
        ASSERT_GT(store.GetPageCount(), 0);
        int walked = 0;
        for (int p = 0; p < store.GetPageCount(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p));
            CTraceContentStatistics walkStats;
            CTraceStatisticsBuilder walkCounter;
            bool visited = false;
            const bool trigger = store.GetPage(p)->m_nTrigger != 0;
            ASSERT_TRUE(store.WalkPageTransactionsOrWindows(
                p, p, 1,
                [&](int page, CSplitTransferBuilder* builder) {
                    EXPECT_EQ(page, p);
                    visited = true;
                    walkStats.SetPageIndex(page);
                    walkCounter.BeginPage(walkStats);
                    if (builder) {
                        builder->WalkTransactions(
                            [&](const STransactionVisit& v) { walkCounter.AddVisit(v, walkStats); });
                        walkCounter.EndVisits(walkStats);
                    }
                    walkCounter.EndPage(walkStats);
                },
                [&](const CTraceStore::SPageWindow&, CTransferList&) { EXPECT_TRUE(trigger); }));
            EXPECT_EQ(visited, !trigger);
            EXPECT_EQ(store.GetPage(p)->GetTransfers(), nullptr);
            if (!visited)
                continue;
            ++walked;
            ASSERT_TRUE(store.LoadPage(p, 2));
            CTraceContentStatistics itemStats;
            itemStats.SetPageIndex(p);
            CTraceStatisticsBuilder itemCounter;
            itemCounter.Compute(store.GetPageTransfers(p), itemStats);
            store.GetPage(p)->Unlock(2);
            EXPECT_TRUE(store.ReleasePage(p));
            const CTraceContentSummary& summary = store.GetPage(p)->GetSummary();
            EXPECT_EQ(Counted(walkStats, walkCounter, summary), Counted(itemStats, itemCounter, summary));
        }
        EXPECT_GT(walked, 0);
    }

    std::unique_ptr<CTransfersDoc> m_doc;
    CPageTransactionWalk m_walk;
};

TEST_F(PageTransactionWalkTest, EveryShapeOfTrafficGivesTheTransactionsOfTheBuiltItems)
{
    ForEveryTrace([&] { EXPECT_GT(ExpectPagesAsBuilt(), 0); });
}

TEST_F(PageTransactionWalkTest, EveryShapeOfTrafficCountsAsItsBuiltItems)
{
    ForEveryTrace([&] { ExpectCountsAsBuilt(m_doc->GetStore()); });
}

TEST_F(PageTransactionWalkTest, TheExampleTraceCountsAsItsBuiltItems)
{
    testsupport::WithExampleTraceStore([&](CTraceStore& store) {
        // The open built the first page for the view.
        for (int p = 0; p < store.GetPageCount(); ++p) {
            if (store.GetPage(p)->GetTransfers()) {
                ASSERT_TRUE(store.ReleasePage(p));
            }
        }
        ExpectCountsAsBuilt(store);
    });
}

TEST_F(PageTransactionWalkTest, APageInMemoryIsLeftToItsItemsAndADamagedPageIsReported)
{
    ScriptControlAndLoneData(m_script, 20);
    Save(150);
    CTraceStore& store = m_doc->GetStore();
    ASSERT_GT(store.GetPageCount(), 2);
    BOOL walked = TRUE;
    ASSERT_TRUE(store.LoadPage(1, 2));
    EXPECT_EQ(WalkLines(1, walked), "");
    EXPECT_FALSE(walked) << "a page in memory";
    store.GetPage(1)->Unlock(2);
    ASSERT_TRUE(store.ReleasePage(1));

    std::vector<int> damaged;
    store.SetPageDamageReport([&](int p, const CString&) { damaged.push_back(p); });
    store.GetPage(2)->m_dwDataOffset = static_cast<DWORD>(m_file.GetLength()) + 100;
    EXPECT_EQ(WalkLines(2, walked), "");
    EXPECT_TRUE(walked);
    EXPECT_EQ(damaged, std::vector<int>{2});
    EXPECT_TRUE(store.IsPageDamaged(2));
    EXPECT_NE(WalkLines(0, walked), "") << "the other pages are walked";
}

} // namespace
