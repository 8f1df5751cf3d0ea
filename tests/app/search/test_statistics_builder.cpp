// Counting a trace into statistics: a page cut at any item counts, in its
// two parts, exactly what the whole page counts; the trace statistics built
// on every core store the bytes a one-core count stores; a long build shows
// progress and stops between pages on Cancel, keeping what it counted.
#include "app/model/ItemPools.h"
#include "app/search/StatisticsCollection.h"
#include "app/search/TraceStatistics.h"
#include "platform/Archive.h"
#include "platform/Progress.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace capture_test;

namespace {

// Every row of a page in trace order: each transfer, then its splits, each
// split then its transactions, each transaction then its packets (indices
// below an item's level are -1).
std::vector<CTracePosition> Rows(int page, const CTransferList& list)
{
    std::vector<CTracePosition> rows;
    for (int t = 0; t < list.GetCount(); ++t) {
        const CUSBTransfer* transfer = list.GetAt(t);
        rows.push_back(MakePosition(page, 15, t, -1, -1, -1));
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            rows.push_back(MakePosition(page, 15, t, s, -1, -1));
            for (int x = 0; x < split->GetTransactionCount(); ++x) {
                rows.push_back(MakePosition(page, 15, t, s, x, -1));
                for (int p = 0; p < split->GetTransactionAt(x)->GetPacketCount(); ++p)
                    rows.push_back(MakePosition(page, 15, t, s, x, p));
            }
        }
    }
    return rows;
}

// The counts of two collections agree: every record of either, summed by
// its keys in both; the frame counters.
void ExpectSameCounts(const CStatisticsCollection& a, const CStatisticsCollection& b, const std::string& where)
{
    for (const CStatisticsCollection* c : {&a, &b}) {
        for (int i = 0; i < c->GetEventCount(); ++i) {
            const CEventStatistic* r = c->GetEventAt(i);
            DWORD na = 0, nb = 0;
            double t = 0;
            a.SumEvents(r->GetEventCode(), r->GetPort(), na, t);
            b.SumEvents(r->GetEventCode(), r->GetPort(), nb, t);
            EXPECT_EQ(na, nb) << where << " event " << int(r->GetEventCode());
        }
        for (int i = 0; i < c->GetPacketCount(); ++i) {
            const CPacketStatistic* r = c->GetPacketAt(i);
            DWORD na = 0, nb = 0;
            double t = 0;
            a.SumPackets(r->GetPid(), r->GetPort(), r->GetSpeed(), na, t);
            b.SumPackets(r->GetPid(), r->GetPort(), r->GetSpeed(), nb, t);
            EXPECT_EQ(na, nb) << where << " PID " << int(r->GetPid());
        }
        for (int i = 0; i < c->GetTransactionCount(); ++i) {
            const CTransactionStatistic* r = c->GetTransactionAt(i);
            DWORD na = 0, nb = 0;
            double d = 0, ipd = 0;
            a.SumTransactionsByKeys(r->GetType(), r->GetPort(), r->GetSpeed(), r->GetDeviceAddress(),
                                    r->GetEndpoint(), r->GetHandshake(), r->GetDataLength(), r->GetPacketCount(), na,
                                    d, ipd);
            b.SumTransactionsByKeys(r->GetType(), r->GetPort(), r->GetSpeed(), r->GetDeviceAddress(),
                                    r->GetEndpoint(), r->GetHandshake(), r->GetDataLength(), r->GetPacketCount(), nb,
                                    d, ipd);
            EXPECT_EQ(na, nb) << where << " transaction type " << int(r->GetType());
        }
        for (int i = 0; i < c->GetSplitCount(); ++i) {
            const CSplitStatistic* r = c->GetSplitAt(i);
            DWORD na = 0, nb = 0;
            a.SumSplits(r->GetSplitType(), r->GetPort(), r->GetDeviceAddress(), r->GetEndpoint(), na);
            b.SumSplits(r->GetSplitType(), r->GetPort(), r->GetDeviceAddress(), r->GetEndpoint(), nb);
            EXPECT_EQ(na, nb) << where << " split type " << int(r->GetSplitType());
        }
        for (int i = 0; i < c->GetTransferCount(); ++i) {
            const CTransferStatistic::Keys& k = c->GetTransferAt(i)->GetKeys();
            DWORD na = 0, nb = 0, bytes = 0;
            double t = 0;
            const int kind = (k.requestType >> 5) & 3, recipient = k.requestType & 0x1F, dir = k.requestType >> 7;
            a.SumTransfers(k.port, k.speed, k.address, k.request, kind, recipient, dir, k.status, na, bytes, t);
            b.SumTransfers(k.port, k.speed, k.address, k.request, kind, recipient, dir, k.status, nb, bytes, t);
            EXPECT_EQ(na, nb) << where << " transfer request " << int(k.request);
        }
        for (int i = 0; i < c->GetErrorCount(); ++i) {
            const CErrorStatistic* r = c->GetErrorAt(i);
            DWORD na = 0, nb = 0;
            a.SumErrors(r->GetErrorIndex(), r->GetLevel(), na);
            b.SumErrors(r->GetErrorIndex(), r->GetLevel(), nb);
            EXPECT_EQ(na, nb) << where << " error " << int(r->GetErrorIndex()) << "/" << int(r->GetLevel());
        }
    }
    for (int cls : {0, 1}) {
        EXPECT_EQ(a.GetFrameCount(cls), b.GetFrameCount(cls)) << where << " frames of class " << cls;
        EXPECT_EQ(a.GetFrameBytes(cls), b.GetFrameBytes(cls)) << where << " frame bytes of class " << cls;
    }
}

std::vector<BYTE> Stored(CTraceStatistics& statistics)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        statistics.Serialize(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

class PageCountingTest : public ::testing::Test, public CStoreFixture
{
};

TEST_F(PageCountingTest, PartsOfAPageCutAtAnyItemAddUpToTheWholePage)
{
    // The mixed session: high speed with splits, SOF groups, trailer runs,
    // events, two ports.
    ScriptMixedSession(m_script);
    Place(100000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    ASSERT_TRUE(store.LoadPage(0, 2));
    const CTransferList* list = store.GetPageTransfers(0);
    ASSERT_NE(list, nullptr);

    CStatisticsCollection page;
    page.CollectPage(0, list);
    ASSERT_TRUE(page.IsCollected());
    CPageStatistics whole;
    whole.Merge(page);
    ASSERT_GT(whole.GetPacketCount(), 3);
    ASSERT_GT(whole.GetFrameCount(0), 0u);
    ASSERT_GT(whole.GetSplitCount(), 0);

    // The whole page as a range from its first to its last row counts the
    // same.
    const std::vector<CTracePosition> rows = Rows(0, *list);
    CStatisticsCollection range;
    range.CollectPageRange(0, list, &rows.front(), &rows.back());
    ExpectSameCounts(page, range, "first to last row");

    for (size_t k = 1; k < rows.size(); ++k) {
        CStatisticsCollection before, after;
        before.CollectPageRange(0, list, nullptr, &rows[k - 1]);
        after.CollectPageRange(0, list, &rows[k], nullptr);
        CPageStatistics merged;
        merged.Merge(before);
        merged.Merge(after);
        ExpectSameCounts(whole, merged, "cut before row " + std::to_string(k));
        if (HasFailure())
            break;
    }
}

TEST_F(PageCountingTest, PacketsEventsAndFramesOfAKnownPage)
{
    CCaptureBuilder& b = m_script;
    b.SetPort(1);
    b.Sof(0x123, kFull);
    b.Transaction(kIn, 5, 1, kData0, {1, 2, 3}, kAck, kFull);
    b.Sof(0x124, kFull);
    b.Transaction(kIn, 5, 1, kNak, kFull);
    b.Transaction(kOut, 5, 2, kData1, {9}, kAck, kFull);
    b.Sof(0x125, kFull);
    b.Finish();
    Place(100000);
    auto doc = FreshDocument();
    ASSERT_TRUE(doc->GetStore().LoadPage(0, 2));
    CStatisticsCollection c;
    c.CollectPage(0, doc->GetStore().GetPageTransfers(0));

    DWORD n = 0;
    double t = 0;
    c.SumPackets(CUSBPacket::PidSof, 1, 1, n, t);
    EXPECT_EQ(n, 3u);
    c.SumPackets(CUSBPacket::PidIn, -1, -1, n, t);
    EXPECT_EQ(n, 2u);
    c.SumPackets(-1, -1, -1, n, t);
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(c.GetLowestFrame(), 0x123);
    EXPECT_EQ(c.GetHighestFrame(), 0x125);
    EXPECT_EQ(c.GetFrameCount(1), 3u);
    // Frame 0x124 carries IN+DATA0(3)+ACK = 3 + 6 + 1, frame 0x125 IN+NAK
    // and OUT+DATA1(1)+ACK = 4 + 3 + 4 + 1.
    EXPECT_EQ(c.GetFrameBytes(1), 10u + 12u);
    EXPECT_TRUE(c.FrameNumberMayMatch("12X"));
    EXPECT_FALSE(c.FrameNumberMayMatch("13X"));
    EXPECT_TRUE(c.HasRecordKey45(5, 2));
    EXPECT_FALSE(c.HasRecordKey45(5, 3));
    DWORD count = 0, bytes = 0, packets = 0;
    double duration = 0, delay = 0;
    c.SumTransactions(-1, -1, -1, 5, 1, CUSBPacket::PidNak, count, duration, delay, bytes, packets);
    EXPECT_EQ(count, 1u);
    // An IN transaction has no OUT or SETUP token: -1 each.
    EXPECT_DOUBLE_EQ(delay, -1.0);
}

class TraceStatisticsTest : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        CreateItemPools(1);
        Capture(60000, 11, 3000);
        auto doc = FreshDocument();
        CTraceStore& store = doc->GetStore();
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, CTraceStore::kWalkLock));
            store.GetPage(p)->Unlock(CTraceStore::kWalkLock);
            ASSERT_TRUE(store.ReleasePage(p));
        }
        const DWORD offset = *doc->GetNavigator().GetNextFreeDataOffset();
        ASSERT_TRUE(store.WritePageTable(offset, nullptr));
        m_path = (std::filesystem::temp_directory_path() / ("ostrelva-stat-" + std::to_string(getpid()) + ".smp"))
                     .string();
        const std::vector<BYTE> bytes = FileBytes();
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(m_disk.Open(m_path.c_str(), CFile::modeReadWrite));
        m_doc = std::make_unique<CTransfersDoc>(&m_host);
        m_doc->SetSampleFile(&m_disk);
        ASSERT_TRUE(m_doc->GetStore().ReadPageTable(offset, nullptr));
        ASSERT_GT(Pages(), 12);
    }
    void TearDown() override
    {
        m_doc.reset();
        m_disk.Close();
        std::remove(m_path.c_str());
        ReleaseItemPools();
    }
    int Pages() { return m_doc->GetStore().GetPageCount(); }

    // The statistics of the trace counted page by page on this thread.
    std::vector<BYTE> OneByOne()
    {
        CTraceStatistics statistics;
        CTraceStore& store = m_doc->GetStore();
        for (int p = 0; p < Pages(); ++p) {
            EXPECT_TRUE(store.LoadPage(p, 2));
            statistics.AddPage(p, store.GetPageTransfers(p));
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
        EXPECT_TRUE(statistics.IsComplete());
        return Stored(statistics);
    }

    std::unique_ptr<CTransfersDoc> m_doc;
    CFile m_disk;
    std::string m_path;
};

TEST_F(TraceStatisticsTest, AWholeBuildOnEveryCoreStoresWhatAOneCoreCountStores)
{
    const std::vector<BYTE> expected = OneByOne();
    for (int threads : {1, 4}) {
        CTraceStatistics statistics;
        statistics.SetTraceEngine(&m_doc->GetEngine());
        statistics.SetThreads(threads);
        statistics.Reset(Pages());
        ASSERT_TRUE(statistics.Build(nullptr, nullptr, "", TRUE));
        EXPECT_TRUE(statistics.IsComplete());
        EXPECT_TRUE(statistics.IsTotalChanged());
        EXPECT_EQ(statistics.GetResult(), statistics.GetTotal());
        EXPECT_TRUE(Stored(statistics) == expected) << threads << " threads";
        // Built again, nothing is counted.
        ASSERT_TRUE(statistics.Build(nullptr, nullptr, "", TRUE));
        EXPECT_FALSE(statistics.IsTotalChanged());
    }
}

TEST_F(TraceStatisticsTest, ARangeCountsItsPartialPagesAndTheFullPagesBetween)
{
    CTraceStatistics statistics;
    statistics.SetTraceEngine(&m_doc->GetEngine());
    statistics.Reset(Pages());
    const CTracePosition start = MakePosition(2, 15, 3, -1, -1, -1);
    const CTracePosition end = MakePosition(Pages() - 2, 15, 5, -1, -1, -1);
    ASSERT_TRUE(statistics.Build(&start, &end, "", TRUE));
    CPageStatistics* range = statistics.GetResult();
    ASSERT_NE(range, statistics.GetTotal());

    // The same range as its pages' parts, counted here.
    CPageStatistics expected;
    CStatisticsCollection part;
    part.CollectPageRange(2, &m_doc->GetEngine(), &start, nullptr);
    expected.Merge(part);
    for (int p = 3; p < Pages() - 2; ++p) {
        part.CollectPageRange(p, &m_doc->GetEngine(), nullptr, nullptr);
        expected.Merge(part);
    }
    part.CollectPageRange(Pages() - 2, &m_doc->GetEngine(), nullptr, &end);
    expected.Merge(part);
    ExpectSameCounts(expected, *range, "range");
    DWORD inRange = 0, inTrace = 0;
    double t = 0;
    range->SumPackets(-1, -1, -1, inRange, t);
    ASSERT_TRUE(statistics.Build(nullptr, nullptr, "", TRUE));
    statistics.GetTotal()->SumPackets(-1, -1, -1, inTrace, t);
    EXPECT_LT(inRange, inTrace);
    EXPECT_GT(inRange, 0u);
}

TEST_F(TraceStatisticsTest, ProgressShowsOverNinePagesAndCancelKeepsWhatWasCounted)
{
    platform::ScriptedProgress progress;
    progress.CancelAfter(4);
    CTraceStatistics statistics;
    statistics.SetTraceEngine(&m_doc->GetEngine());
    statistics.SetThreads(1);
    statistics.Reset(Pages());
    EXPECT_FALSE(statistics.Build(nullptr, nullptr, "Updating", TRUE));
    ASSERT_EQ(progress.OpenCount(), 1u);
    EXPECT_EQ(progress.Record(0).options.text, "Updating");
    EXPECT_EQ(progress.Record(0).options.maximum, static_cast<UINT>(Pages()));
    // The pages under way when Cancel came are finished and kept.
    DWORD collected = 0;
    for (int p = 0; p < Pages(); ++p)
        collected += statistics.IsPageCollected(p) ? 1 : 0;
    EXPECT_GE(statistics.GetPagesCounted(), 4u);
    EXPECT_EQ(statistics.GetPagesCounted(), collected);

    // The next build counts only the rest, and ends with the bytes of a
    // one-core count.
    progress.CancelAfter(0);
    ASSERT_TRUE(statistics.Build(nullptr, nullptr, "", TRUE));
    EXPECT_TRUE(statistics.IsComplete());
    EXPECT_TRUE(Stored(statistics) == OneByOne());
}

TEST_F(TraceStatisticsTest, NinePagesOrFewerShowNoProgress)
{
    platform::ScriptedProgress progress;
    CTraceStatistics statistics;
    statistics.SetTraceEngine(&m_doc->GetEngine());
    statistics.Reset(Pages());
    const CTracePosition start = MakePosition(0, 15, 0, -1, -1, -1);
    const CTracePosition end = MakePosition(8, 15, 0, -1, -1, -1);
    ASSERT_TRUE(statistics.Build(&start, &end, "", TRUE));
    EXPECT_EQ(progress.OpenCount(), 0u);
}

} // namespace
