// Counting a trace into statistics: a page cut at any item counts, in its
// two parts, exactly what the whole page counts; the trace statistics built
// on every core store the bytes a one-core count stores; a long build shows
// progress and stops between pages on Cancel, keeping what it counted.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/StatisticsCollection.h"
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/tracedoc/TraceStatistics.h"
#include "platform/Archive.h"
#include "platform/Progress.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace capture_test;

namespace {

// The counts of two collections agree: every record of either, summed by
// its keys in both; the frame counters.
void ExpectSameCounts(const CStatisticsCollection& a, const CStatisticsCollection& b, const std::string& where)
{
    // Walking the records of both sides is what makes the check symmetric. A key found only in b
    // is never reached from a's records, but on the second pass a's sum for it is compared with
    // b's and the two differ. Only counts are compared; the times and durations the Sum calls hand
    // back are not looked at.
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
        // Transactions are summed by the full key, down to data length and packet count. Two
        // collections that agree on the total of a type but split it differently over lengths or
        // handshakes therefore still fail.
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
            // The request type byte is taken apart into the three fields SumTransfers filters by:
            // bits 5 and 6 the kind, the low five bits the recipient, bit 7 the direction. 0x21
            // gives kind 1, recipient 1, direction 0; 0x80 gives kind 0, recipient 0, direction 1.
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
    // Frame counters are kept per class and not as records, so the record loops above cannot reach
    // them. Class 1 is the one the full-speed page below counts into, class 0 the one the mixed
    // high-speed session fills.
    for (int cls : {0, 1}) {
        EXPECT_EQ(a.GetFrameCount(cls), b.GetFrameCount(cls)) << where << " frames of class " << cls;
        EXPECT_EQ(a.GetFrameBytes(cls), b.GetFrameBytes(cls)) << where << " frame bytes of class " << cls;
    }
}

std::vector<BYTE> Stored(CTraceStatistics& statistics)
{
    return StoredBytes(statistics);
}

// Fixture for tests that count a single page held in memory. The document is a member because the
// transfer list handed to a test belongs to a page of its store; as a local it would be destroyed
// before the test read the list.
class PageCountingTest : public ::testing::Test, public CStoreFixture
{
protected:
    // The first page of the mixed session (high speed with splits, SOF
    // groups, trailer runs, events, two ports), built; nullptr when it
    // cannot be loaded.
    const CTransferList* LoadMixedSessionPage()
    {
        // The session has to be scripted and placed before the document is made from it. The page
        // is not unlocked again here, so the list returned stays usable for the rest of the test.
        ScriptMixedSession(m_script);
        Place(100000);
        m_mixedDoc = FreshDocument();
        CTraceStore& store = m_mixedDoc->GetStore();
        return store.LoadPage(0, 2) ? store.GetPageTransfers(0) : nullptr;
    }

    std::unique_ptr<CTransfersDoc> m_mixedDoc;
};

// Every row in turn becomes the first row of the second part, so the cut falls before transfers,
// splits, transactions and packets alike. Counting an item in both parts, or in neither, changes a
// sum and shows up at the cut that caused it.
TEST_F(PageCountingTest, PartsOfAPageCutAtAnyItemAddUpToTheWholePage)
{
    const CTransferList* list = LoadMixedSessionPage();
    ASSERT_NE(list, nullptr);

    CStatisticsCollection page;
    page.CollectPage(0, list);
    ASSERT_TRUE(page.IsCollected());
    // The whole page is merged into an empty CPageStatistics so that each cut compares one merged
    // result with another; merging a single collection must not change its counts.
    CPageStatistics whole;
    whole.Merge(page);
    // These guards keep the test from passing on a page with nothing to cut: without packets,
    // class 0 frames and splits, the comparisons below would hold trivially.
    ASSERT_GT(whole.GetPacketCount(), 3);
    ASSERT_GT(whole.GetFrameCount(0), 0u);
    ASSERT_GT(whole.GetSplitCount(), 0);

    // The whole page as a range from its first to its last row counts the
    // same.
    const std::vector<CTracePosition> rows = PageRows(0, *list);
    CStatisticsCollection range;
    range.CollectPageRange(0, list, &rows.front(), &rows.back());
    ExpectSameCounts(page, range, "first to last row");

    // Both bounds of a range are inclusive, so the parts end at row k-1 and begin at row k. With k
    // = 1 the first part is row 0 alone and the second is all the rest. The loop starts at 1
    // because a cut before row 0 leaves no row to end the first part.
    for (size_t k = 1; k < rows.size(); ++k) {
        CStatisticsCollection before, after;
        before.CollectPageRange(0, list, nullptr, &rows[k - 1]);
        after.CollectPageRange(0, list, &rows[k], nullptr);
        CPageStatistics merged;
        merged.Merge(before);
        merged.Merge(after);
        // Stopping at the first bad cut names the row that matters; the cuts after it would mostly
        // repeat the same mismatch.
        ExpectSameCounts(whole, merged, "cut before row " + std::to_string(k));
        if (HasFailure())
            break;
    }
}

// Three SOFs and three transactions with sizes worked out by hand, so the counts are checked
// against fixed numbers and not against another run of the same counting code.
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
    // Each sum replaces what n held, which lets one variable serve all three calls: 3, then 2,
    // then 11. An argument of -1 matches any value. The 11 are 3 SOFs, IN+DATA0+ACK, IN+NAK and
    // OUT+DATA1+ACK, that is 3 + 3 + 2 + 3.
    c.SumPackets(CUSBPacket::PidSof, 1, 1, n, t);
    EXPECT_EQ(n, 3u);
    c.SumPackets(CUSBPacket::PidIn, -1, -1, n, t);
    EXPECT_EQ(n, 2u);
    c.SumPackets(-1, -1, -1, n, t);
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(c.GetLowestFrame(), 0x123);
    EXPECT_EQ(c.GetHighestFrame(), 0x125);
    // A token takes 3 bytes, a handshake 1, and a data packet its payload plus 3 for the PID and
    // CRC16. The SOF packets themselves are not part of the byte sum checked next.
    EXPECT_EQ(c.GetFrameCount(1), 3u);
    // Frame 0x124 carries IN+DATA0(3)+ACK = 3 + 6 + 1, frame 0x125 IN+NAK
    // and OUT+DATA1(1)+ACK = 4 + 3 + 4 + 1.
    EXPECT_EQ(c.GetFrameBytes(1), 10u + 12u);
    // The answer follows from the range of frames seen, 0x123 to 0x125: "12X" can fit a number in
    // it, "13X" lies wholly above it.
    EXPECT_TRUE(c.FrameNumberMayMatch("12X"));
    EXPECT_FALSE(c.FrameNumberMayMatch("13X"));
    // The keys asked for are device address and endpoint. The script uses endpoints 1 and 2 of
    // device 5, so the pair with endpoint 3 has to be absent.
    EXPECT_TRUE(c.HasRecordKey45(5, 2));
    EXPECT_FALSE(c.HasRecordKey45(5, 3));
    DWORD count = 0, bytes = 0, packets = 0;
    double duration = 0, delay = 0;
    // Of the two IN transactions on endpoint 1 only the second ended in NAK, so the handshake
    // filter leaves exactly one.
    c.SumTransactions(-1, -1, -1, 5, 1, CUSBPacket::PidNak, count, duration, delay, bytes, packets);
    EXPECT_EQ(count, 1u);
    // An IN transaction has no OUT or SETUP token: -1 each.
    EXPECT_DOUBLE_EQ(delay, -1.0);
}

// Control transfers count the bytes of their data stage as captured: the
// payloads that got through, not the setup packet nor a NAKed retry.
TEST_F(PageCountingTest, ControlTransfersCountTheBytesTheirDataStageMoved)
{
    CCaptureBuilder& b = m_script;
    b.SetPort(1);
    b.Sof(0x10, kFull);
    // The last two setup bytes are the requested length, low byte first: 18, 0 asks for 18 bytes.
    // The data stage delivers them as 16 + 2, with a NAKed IN between that moves nothing. The 8
    // setup bytes and the empty OUT that closes the transfer add nothing either.
    b.Transaction(kSetup, 5, 0, kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kAck, kFull);
    b.Transaction(kIn, 5, 0, kData1, std::vector<BYTE>(16, 1), kAck, kFull);
    b.Transaction(kIn, 5, 0, kNak, kFull);
    b.Transaction(kIn, 5, 0, kData0, {1, 2}, kAck, kFull);
    b.Transaction(kOut, 5, 0, kData1, {}, kAck, kFull);
    b.Sof(0x11, kFull);
    // An OUT request of 3 bytes whose data packet is on the bus twice. The first try is NAKed, so
    // only the repeat counts and the transfer adds 3, not 6.
    b.Transaction(kSetup, 5, 0, kData0, {0x21, 9, 0, 2, 0, 0, 3, 0}, kAck, kFull);
    b.Transaction(kOut, 5, 0, kData1, {7, 8, 9}, kNak, kFull);
    b.Transaction(kOut, 5, 0, kData1, {7, 8, 9}, kAck, kFull);
    b.Transaction(kIn, 5, 0, kData1, {}, kAck, kFull);
    b.Finish();
    Place(100000);
    auto doc = FreshDocument();
    ASSERT_TRUE(doc->GetStore().LoadPage(0, 2));
    CStatisticsCollection c;
    c.CollectPage(0, doc->GetStore().GetPageTransfers(0));
    DWORD count = 0, bytes = 0;
    double t = 0;
    // Only the address is given, so both control transfers fall into the one sum.
    c.SumTransfers(-1, -1, 5, -1, -1, -1, -1, -1, count, bytes, t);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes, 18u + 3u);
}

// The packet records found through the table by key: each key once, in
// the order a plain walk meets it, with that walk's packet count and time.
TEST_F(PageCountingTest, PacketRecordsHoldEachKeyOnceInTheOrderAPlainWalkMeetsThem)
{
    // The expected records are built by a walk with a plain linear search, independent of the
    // lookup under test, and are then compared index by index. A right set of records in a
    // different order fails as well.
    const CTransferList* list = LoadMixedSessionPage();
    ASSERT_NE(list, nullptr);

    struct SKey
    {
        int pid, port, speed;
        DWORD count;
        double time;
    };
    std::vector<SKey> expected;
    CStatisticsCollection::SItemVisitor visitor;
    // The visitor is called for events too, as they sit among the packets; they have no PID record
    // and are passed over.
    visitor.packet = [&](const CUSBPacket* packet, const CTracePosition&) {
        if (!packet->IsPacket())
            return;
        const int pid = CStatisticsCollection::PacketPidOf(packet);
        // A negative sum of duration and idle time counts as 0, so an item without a usable time
        // cannot lower the total of its key.
        const double t = std::max(packet->GetDuration() + packet->GetIdleTime(), 0.0);
        // A key already met only grows in place, and a new one goes to the end. The list therefore
        // stays in order of first meeting, which is the order asked of the real records.
        for (SKey& k : expected) {
            if (k.pid == pid && k.port == packet->GetPort() && k.speed == packet->GetSpeed()) {
                ++k.count;
                k.time += t;
                return;
            }
        }
        expected.push_back({pid, packet->GetPort(), packet->GetSpeed(), 1, t});
    };
    CStatisticsCollection::WalkPageItems(0, *list, nullptr, nullptr, visitor);
    // With only a few keys, order and lookup would hardly be put to the test, so the page must
    // supply at least nine.
    ASSERT_GT(expected.size(), 8u);

    CStatisticsCollection c;
    c.CollectPage(0, list);
    ASSERT_EQ(c.GetPacketCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const CPacketStatistic* r = c.GetPacketAt(static_cast<int>(i));
        EXPECT_EQ(r->GetPid(), expected[i].pid) << "record " << i;
        EXPECT_EQ(r->GetPort(), expected[i].port) << "record " << i;
        EXPECT_EQ(r->GetSpeed(), expected[i].speed) << "record " << i;
        EXPECT_EQ(r->GetCount(), expected[i].count) << "record " << i;
        // The sums can be held to this tight tolerance because both sides add the same times in
        // the same order; adding in another order could round differently.
        EXPECT_DOUBLE_EQ(r->GetTime(), expected[i].time) << "record " << i;
    }
}

// Fixture for builds over a whole trace. It writes a captured trace to a real file and opens that
// as a second document, so that builds read their pages through the document's engine from disk.
// The tests share the document and each makes its own statistics.
class TraceStatisticsTest : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        CreateItemPools(1);
        Capture(60000, 11, 3000);
        auto doc = FreshDocument();
        CTraceStore& store = doc->GetStore();
        // Each page is loaded, unlocked and released before the page table is written. The unlock
        // has to name the same lock the load took, and it comes before the release, which is
        // required to succeed.
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, CTraceStore::kWalkLock));
            store.GetPage(p)->Unlock(CTraceStore::kWalkLock);
            ASSERT_TRUE(store.ReleasePage(p));
        }
        // The table goes to the next free offset, read only once the pages are done with. The same
        // offset is used below to read the table back from the copied file, so the two calls must
        // agree on it.
        const DWORD offset = *doc->GetNavigator().GetNextFreeDataOffset();
        ASSERT_TRUE(store.WritePageTable(offset, nullptr));
        // The process id in the name keeps test processes running side by side from overwriting
        // each other's trace.
        m_path = (std::filesystem::temp_directory_path() / ("ostrelva-stat-" + std::to_string(getpid()) + ".smp"))
                     .string();
        const std::vector<BYTE> bytes = FileBytes();
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file, so the Open below finds all of its bytes.
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(m_disk.Open(m_path.c_str(), CFile::modeReadWrite));
        m_doc = std::make_unique<CTransfersDoc>(&m_host);
        m_doc->SetSampleFile(&m_disk);
        ASSERT_TRUE(m_doc->GetStore().ReadPageTable(offset, nullptr));
        // The tests rely on this length: ranges end at the last page but one, a nine-page range
        // must be shorter than the trace, and a whole build must be long enough to show progress.
        ASSERT_GT(Pages(), 12);
    }
    void TearDown() override
    {
        // The document goes first because it was given a pointer to m_disk and has to be gone
        // before the file closes. The item pools are released last, when no document of this
        // fixture uses them any more.
        m_doc.reset();
        m_disk.Close();
        std::remove(m_path.c_str());
        ReleaseItemPools();
    }
    int Pages() { return m_doc->GetStore().GetPageCount(); }

    // The statistics of the trace counted page by page on this thread.
    std::vector<BYTE> OneByOne()
    {
        // The reference for the builds: pages are added in trace order, each held by its lock
        // until it is counted. Build and its threads play no part in it, so a mistake in dividing
        // or joining the work cannot hide in the expected bytes.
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

// Comparing stored bytes is stricter than comparing sums: the order of the records and the exact
// time values must also come out the same, whether one thread counts or four share the pages.
TEST_F(TraceStatisticsTest, AWholeBuildOnEveryCoreStoresWhatAOneCoreCountStores)
{
    const std::vector<BYTE> expected = OneByOne();
    for (int threads : {1, 4}) {
        CTraceStatistics statistics;
        statistics.SetTraceEngine(&m_doc->GetEngine());
        statistics.SetThreads(threads);
        // Reset tells the statistics how many pages the trace has and comes before the first
        // Build.
        statistics.Reset(Pages());
        ASSERT_TRUE(statistics.Build(nullptr, nullptr, "", TRUE));
        EXPECT_TRUE(statistics.IsComplete());
        EXPECT_TRUE(statistics.IsTotalChanged());
        // With neither start nor end given, the result is the total itself, the same object and
        // not a copy. A range build gives a different object, as the range test below checks.
        EXPECT_EQ(statistics.GetResult(), statistics.GetTotal());
        EXPECT_TRUE(Stored(statistics) == expected) << threads << " threads";
        // Built again, nothing is counted.
        ASSERT_TRUE(statistics.Build(nullptr, nullptr, "", TRUE));
        EXPECT_FALSE(statistics.IsTotalChanged());
    }
}

TEST_F(TraceStatisticsTest, PagesCountedAWindowAtATimeStoreWhatWholePagesStore)
{
    const std::vector<BYTE> expected = OneByOne();
    // Windows of one transfer up to a few dozen packets: every page's
    // records, frames and times run on over its windows.
    for (int window : {1, 7, 50}) {
        for (int threads : {1, 3}) {
            CTraceStatistics statistics;
            statistics.SetTraceEngine(&m_doc->GetEngine());
            statistics.SetThreads(threads);
            // The window size is set before Build and changes only how a page is walked. A window
            // ending inside a frame must not start a second record or count the frame twice, or
            // the bytes would differ from the reference.
            statistics.SetWalkWindowPackets(window);
            statistics.Reset(Pages());
            ASSERT_TRUE(statistics.Build(nullptr, nullptr, "", TRUE));
            EXPECT_TRUE(Stored(statistics) == expected) << window << " packets a window, " << threads << " threads";
        }
    }
}

TEST_F(TraceStatisticsTest, ARangeCountsItsPartialPagesAndTheFullPagesBetween)
{
    CTraceStatistics statistics;
    statistics.SetTraceEngine(&m_doc->GetEngine());
    statistics.Reset(Pages());
    // The range starts at transfer 3 of page 2 and ends at transfer 5 of the last page but one.
    // Both end pages are thus cut, while the pages between them are counted whole.
    const CTracePosition start = MakePosition(2, 15, 3, -1, -1, -1);
    const CTracePosition end = MakePosition(Pages() - 2, 15, 5, -1, -1, -1);
    ASSERT_TRUE(statistics.Build(&start, &end, "", TRUE));
    CPageStatistics* range = statistics.GetResult();
    ASSERT_NE(range, statistics.GetTotal());

    // The same range as its pages' parts, counted here.
    CPageStatistics expected;
    CStatisticsCollection part;
    // The same collection serves every page, so each CollectPageRange has to replace what the last
    // one left; otherwise earlier pages would be merged again. The first page is open at its end,
    // the last at its start, and those between at both.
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
    // Building the whole trace after a range has to fill in the pages the range did not need. The
    // range sum was taken before this call and must be smaller than the trace's, yet not zero.
    ASSERT_TRUE(statistics.Build(nullptr, nullptr, "", TRUE));
    statistics.GetTotal()->SumPackets(-1, -1, -1, inTrace, t);
    EXPECT_LT(inRange, inTrace);
    EXPECT_GT(inRange, 0u);
}

TEST_F(TraceStatisticsTest, ProgressShowsOverNinePagesAndCancelKeepsWhatWasCounted)
{
    platform::ScriptedProgress progress;
    // Cancel comes by count and not by time, and one thread does the work, so the build stops at a
    // predictable point. It then returns false though nothing went wrong with the pages.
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
    // At least four and not exactly four, since a page already under way at Cancel is finished and
    // kept. The counter must also match the flags of the single pages, because the next build
    // relies on them to skip what is done.
    EXPECT_GE(statistics.GetPagesCounted(), 4u);
    EXPECT_EQ(statistics.GetPagesCounted(), collected);

    // The next build counts only the rest, and ends with the bytes of a
    // one-core count.
    progress.CancelAfter(0);
    // There is no Reset before this call, so the pages kept from the cancelled build still count.
    // Equal bytes at the end show that the interruption neither lost a page nor counted one twice.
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
    // Pages 0 to 8 are nine pages, the largest number that shows no progress. The trace itself is
    // longer, so it must be the pages of the range that decide and not those of the trace.
    const CTracePosition start = MakePosition(0, 15, 0, -1, -1, -1);
    const CTracePosition end = MakePosition(8, 15, 0, -1, -1, -1);
    ASSERT_TRUE(statistics.Build(&start, &end, "", TRUE));
    EXPECT_EQ(progress.OpenCount(), 0u);
}

} // namespace

namespace {

// One row of a page: its position (indices below its level -1) and its item.
struct SRow
{
    // One of the four pointers is set, that of the row's own level; the others stay null. A pick
    // function can therefore tell the level by testing a pointer.
    CTracePosition at;
    const CUSBTransfer* transfer = nullptr;
    const CUSBSplit* split = nullptr;
    const CUSBTransaction* transaction = nullptr;
    const CUSBPacket* packet = nullptr;
};

// The rows that pick() takes among those of the pages that lie between
// start and end (both included; none: from the trace's start, to its end),
// in trace order. Items live only while their page is held: pick() sees
// them then.
std::vector<CTracePosition> RowsBetween(CTraceEngine& engine, const CTracePosition* start, const CTracePosition* end,
                                        const std::function<bool(const SRow&)>& pick)
{
    std::vector<CTracePosition> rows;
    const int first = start ? start->GetPage() : 0;
    const int last = end ? end->GetPage() : engine.GetPageCount() - 1;
    for (int page = first; page <= last; ++page) {
        // The page is held while its rows are looked at and released at the end of the loop. Only
        // positions are kept, so nothing in the returned list points into a released page.
        const CTransferList* list = engine.GetPageTransfers(page, CTraceEngine::HoldStatistics, TRUE);
        EXPECT_NE(list, nullptr) << page;
        if (!list)
            continue;
        // The bounds are tested for each row by itself. A transfer that lies before start is left
        // out, but the walk still goes down into it, so the rows beneath it that are in the range
        // are found.
        auto add = [&](const SRow& row) {
            if ((start && row.at < *start) || (end && row.at > *end))
                return;
            if (pick(row))
                rows.push_back(row.at);
        };
        for (int t = 0; t < list->GetCount(); ++t) {
            const CUSBTransfer* transfer = list->GetAt(t);
            add({MakePosition(page, 15, t, -1, -1, -1), transfer});
            for (int s = 0; s < transfer->GetSplitCount(); ++s) {
                const CUSBSplit* split = transfer->GetSplitAt(s);
                add({MakePosition(page, 15, t, s, -1, -1), nullptr, split});
                for (int x = 0; x < split->GetTransactionCount(); ++x) {
                    const CUSBTransaction* transaction = split->GetTransactionAt(x);
                    add({MakePosition(page, 15, t, s, x, -1), nullptr, nullptr, transaction});
                    for (int k = 0; k < transaction->GetPacketCount(); ++k)
                        add({MakePosition(page, 15, t, s, x, k), nullptr, nullptr, nullptr,
                             transaction->GetPacketAt(k)});
                }
            }
        }
        engine.ReleasePage(page, CTraceEngine::HoldStatistics);
    }
    return rows;
}

// One query of the find operations: which rows it picks, and the find and
// locate calls for the n-th.
struct SQuery
{
    std::string name;
    std::function<bool(const SRow&)> picks;
    // n counts from 1. Past the last match, find gives a null position and locate gives -1;
    // otherwise locate writes the page and returns a place of at least 1.
    std::function<CTracePosition(const CTraceStatistics&, int n)> find;
    std::function<int(const CTraceStatistics&, int& page, int n)> locate;
};

std::vector<SQuery> Queries()
{
    // -1 stands for any value, in the predicate as in the calls. The inner lambdas capture by copy
    // because pid and speed are gone once the query is returned.
    auto packet = [](int pid, int speed) {
        return SQuery{"packets PID " + std::to_string(pid) + " speed " + std::to_string(speed),
                      [=](const SRow& r) {
                          return r.packet && r.packet->IsPacket() && (pid == -1 || r.packet->GetPid() == pid) &&
                                 (speed == -1 || r.packet->GetSpeed() == speed);
                      },
                      [=](const CTraceStatistics& s, int n) { return s.FindPacketItem(n, pid, -1, speed, 15); },
                      [=](const CTraceStatistics& s, int& page, int n) {
                          return s.LocatePacketPage(page, n, pid, -1, speed);
                      }};
    };
    auto transactions = [](int type, int handshake) {
        return SQuery{"transactions type " + std::to_string(type) + " handshake " + std::to_string(handshake),
                      [=](const SRow& r) {
                          if (!r.transaction)
                              return false;
                          const int t = r.transaction->GetType();
                          // Types 20 and 28 upwards are not found by the transaction queries even
                          // when any type is asked for, so the plain walk has to skip them too.
                          // Otherwise every n after such a row would be off by one.
                          if (t == 20 || t >= 28)
                              return false;
                          return (type == -1 || t == type) &&
                                 (handshake == -1 || r.transaction->GetHandshakePid() == handshake);
                      },
                      [=](const CTraceStatistics& s, int n) {
                          return s.FindTransactionItem(n, type, -1, -1, -1, -1, handshake, -1, -1, 15);
                      },
                      [=](const CTraceStatistics& s, int& page, int n) {
                          return s.LocateTransactionPage(page, n, type, -1, -1, -1, -1, handshake, -1, -1);
                      }};
    };
    // The queries without arguments also leave out one kind each: event code 2, split type 9 and
    // transfer type 4. The predicates must keep to the same exclusions as the find calls, or the
    // two numberings drift apart.
    return {
        packet(-1, -1),
        packet(CUSBPacket::PidSof, -1),
        packet(CUSBPacket::PidData0, 0),
        packet(CUSBPacket::PidNak, -1),
        transactions(-1, -1),
        transactions(0, CUSBPacket::PidNak),
        SQuery{"events",
               [](const SRow& r) { return r.packet && !r.packet->IsPacket() && r.packet->GetEventCode() != 2; },
               [](const CTraceStatistics& s, int n) { return s.FindEventItem(n, -1, -1, 15); },
               [](const CTraceStatistics& s, int& page, int n) { return s.LocateEventPage(page, n, -1, -1); }},
        SQuery{"splits", [](const SRow& r) { return r.split && r.split->GetType() != 9; },
               [](const CTraceStatistics& s, int n) { return s.FindSplitItem(n, -1, -1, -1, -1, 15); },
               [](const CTraceStatistics& s, int& page, int n) { return s.LocateSplitPage(page, n, -1, -1, -1, -1); }},
        SQuery{"transfers", [](const SRow& r) { return r.transfer && r.transfer->GetType() != 4; },
               [](const CTraceStatistics& s, int n) { return s.FindTransferItem(n, -1, -1, -1, -1, -1, -1, -1, -1, 15); },
               [](const CTraceStatistics& s, int& page, int n) {
                   return s.LocateTransferPage(page, n, -1, -1, -1, -1, -1, -1, -1, -1);
               }},
    };
}

bool SamePosition(const CTracePosition& a, const CTracePosition& b)
{
    // Page and the four indices identify a row. The 15 passed to MakePosition is not compared.
    return a.GetPage() == b.GetPage() && a.GetTransferIndex() == b.GetTransferIndex() &&
           a.GetSplitIndex() == b.GetSplitIndex() && a.GetTransactionIndex() == b.GetTransactionIndex() &&
           a.GetPacketIndex() == b.GetPacketIndex();
}

// For failure messages: page 4, transfer 9, split 0, transaction 1, packet 0 reads 4:9/0/1/0, and
// a -1 marks an index below the row's level.
std::string Text(const CTracePosition& p)
{
    return std::to_string(p.GetPage()) + ":" + std::to_string(p.GetTransferIndex()) + "/" +
           std::to_string(p.GetSplitIndex()) + "/" + std::to_string(p.GetTransactionIndex()) + "/" +
           std::to_string(p.GetPacketIndex());
}

} // namespace

// Finding by number uses the counts to pick a page and then an item in it; the plain walk numbers
// the rows one by one. Agreement over ranges cut at several depths shows that partial first and
// last pages are numbered from the range's bound and not from the page's start.
TEST_F(TraceStatisticsTest, TheNthItemOfARangeIsTheNthItemAPlainWalkOverTheRangePicks)
{
    CTraceEngine& engine = m_doc->GetEngine();
    // Ranges cut inside items at different depths, one within a page, and
    // the whole trace.
    const CTracePosition starts[] = {MakePosition(2, 15, 3, 0, 1, 1), MakePosition(1, 15, 0, 0, -1, -1),
                                     MakePosition(4, 15, 2, -1, -1, -1)};
    const CTracePosition ends[] = {MakePosition(Pages() - 2, 15, 5, 0, 0, -1),
                                   MakePosition(3, 15, 4, -1, -1, -1), MakePosition(4, 15, 9, 0, 1, 0)};
    // The first three rounds take a pair from the arrays; the fourth passes null for both bounds
    // and covers the whole trace.
    for (int r = 0; r <= 3; ++r) {
        const CTracePosition* start = r < 3 ? &starts[r] : nullptr;
        const CTracePosition* end = r < 3 ? &ends[r] : nullptr;
        CTraceStatistics statistics;
        statistics.SetTraceEngine(&engine);
        statistics.Reset(Pages());
        ASSERT_TRUE(statistics.Build(start, end, "", TRUE));
        for (const SQuery& query : Queries()) {
            const std::string where = "range " + std::to_string(r) + ", " + query.name;
            const std::vector<CTracePosition> expected = RowsBetween(engine, start, end, query.picks);
            // Every one of a few, the first and the last, and one past the end.
            const int count = static_cast<int>(expected.size());
            // For 10 matches this tries 1, 2, 3, 5, 9 and 10. For few matches some values repeat
            // or fall outside 1 to count, and the loop skips those outside; with none at all, only
            // the check past the end remains.
            std::vector<int> ns = {1, 2, count / 3, count / 2, count - 1, count};
            for (int n : ns) {
                if (n < 1 || n > count)
                    continue;
                const CTracePosition& want = expected[static_cast<size_t>(n - 1)];
                const CTracePosition got = query.find(statistics, n);
                EXPECT_TRUE(SamePosition(got, want)) << where << " n " << n << ": " << Text(got) << " not "
                                                     << Text(want);
                // The page starts out as -1, so a locate that returns a place without writing the
                // page is caught.
                int page = -1;
                const int place = query.locate(statistics, page, n);
                EXPECT_EQ(page, want.GetPage()) << where << " n " << n;
                EXPECT_GE(place, 1) << where << " n " << n;
            }
            int page = -1;
            // Also holds for a query with no match in the range: count is 0 and already the first
            // item must be reported as missing.
            EXPECT_EQ(query.locate(statistics, page, count + 1), -1) << where;
            EXPECT_TRUE(query.find(statistics, count + 1).IsNull()) << where;
            if (HasFailure())
                return;
        }
    }
}

// A collection holding the transaction records a test gives it.
class CRecords : public CStatisticsCollection
{
public:
    // Adds one record with count 1 and no times. Endpoint and port are fixed at 1, and the data
    // flag shares the key's port byte with the port number, which is why it is combined by OR.
    void Add(int type, int address, int speed, bool data, int handshake)
    {
        CTransactionStatistic::Keys keys;
        keys.type = static_cast<BYTE>(type);
        keys.port = static_cast<BYTE>(1 | (data ? CTransactionStatistic::kDataFlag : 0));
        keys.speed = static_cast<BYTE>(speed);
        keys.address = static_cast<BYTE>(address);
        keys.endpoint = 1;
        keys.handshake = static_cast<BYTE>(handshake);
        appendCopy(CTransactionStatistic(keys, 1, 0.0, 0.0));
    }
};

TEST(StatisticsQueries, AVisibleTransactionIsOneTheFilterDoesNotHide)
{
    // These hide the names used to script captures above: here a handshake is the plain PID number
    // that goes into the record's key, 2 for ACK and 10 for NAK.
    constexpr int kAck = 2, kNak = 10;
    struct SCase
    {
        const char* name;
        int type, speed;
        bool data;
        int handshake;
        std::function<void(CSplitsFilterData&)> hide;
        bool visible;
    };
    // Every record is for device 3, endpoint 1, so hiding (3, 1) removes it and hiding (3, 2) does
    // not. Most filters come in pairs, one record they hide and one they must leave alone, so that
    // a filter hiding too much fails as well as one hiding too little.
    const std::vector<SCase> cases = {
        {"nothing hidden", 0, 1, true, kAck, [](CSplitsFilterData&) {}, true},
        {"NAKed hidden", 0, 1, false, kNak, [](CSplitsFilterData& f) { f.SetHideNAKedTransactions(1); }, false},
        {"ACKed with NAKed hidden", 0, 1, true, kAck, [](CSplitsFilterData& f) { f.SetHideNAKedTransactions(1); },
         true},
        {"no data, non-data hidden", 1, 1, false, kAck, [](CSplitsFilterData& f) { f.SetHideNonDataPackets(1); },
         false},
        {"data, non-data hidden", 1, 1, true, kAck, [](CSplitsFilterData& f) { f.SetHideNonDataPackets(1); }, true},
        {"endpoint hidden", 0, 1, true, kAck, [](CSplitsFilterData& f) { f.SetEndpointFiltered(3, 1, TRUE); }, false},
        {"other endpoint hidden", 0, 1, true, kAck, [](CSplitsFilterData& f) { f.SetEndpointFiltered(3, 2, TRUE); },
         true},
        {"IN hidden", 2, 0, true, kAck, [](CSplitsFilterData& f) { f.SetHideInTransactions(1); }, false},
        {"split IN hidden", 8, 0, true, kAck, [](CSplitsFilterData& f) { f.SetHideInTransactions(1); }, false},
        {"OUT with IN hidden", 3, 0, true, kAck, [](CSplitsFilterData& f) { f.SetHideInTransactions(1); }, true},
        {"OUT hidden", 3, 0, true, kAck, [](CSplitsFilterData& f) { f.SetHideOutTransactions(1); }, false},
        {"SETUP hidden", 4, 1, true, kAck, [](CSplitsFilterData& f) { f.SetHideSetupTransactions(1); }, false},
        {"PING with every class hidden", 5, 0, false, kAck,
         [](CSplitsFilterData& f) {
             f.SetHideInTransactions(1);
             f.SetHideOutTransactions(1);
             f.SetHideSetupTransactions(1);
         },
         true},
        {"preamble at a hidden speed, full and low hidden", 21, 2, true, kAck,
         [](CSplitsFilterData& f) {
             // A preamble record is hidden only when speeds 1 and 2 are both filtered; the next
             // case filters speed 2 alone and the record stays visible, although 2 is its own
             // speed.
             f.SetSpeedFiltered(1, TRUE);
             f.SetSpeedFiltered(2, TRUE);
         },
         false},
        {"preamble, full speed shown", 21, 2, true, kAck, [](CSplitsFilterData& f) { f.SetSpeedFiltered(2, TRUE); },
         true},
        {"plain IN at a hidden speed (not tested)", 0, 2, true, kAck,
         [](CSplitsFilterData& f) {
             f.SetSpeedFiltered(1, TRUE);
             f.SetSpeedFiltered(2, TRUE);
         },
         true},
    };
    for (const SCase& c : cases) {
        // Filter and records are made anew for each case, so no setting carries over into the
        // next.
        CSplitsFilterData filter;
        c.hide(filter);
        CRecords records;
        records.Add(c.type, 3, c.speed, c.data, c.handshake);
        EXPECT_EQ(records.HasVisibleTransaction(filter) != FALSE, c.visible) << c.name;
        // A second, visible record makes the answer true.
        records.Add(25, 9, 0, true, kAck);  // a type of no class
        EXPECT_TRUE(records.HasVisibleTransaction(filter)) << c.name << " with a visible record after it";
    }
    // With no record there is nothing to see, so the answer is false even when the filter hides
    // nothing.
    EXPECT_FALSE(CRecords().HasVisibleTransaction(CSplitsFilterData())) << "no records";
}
