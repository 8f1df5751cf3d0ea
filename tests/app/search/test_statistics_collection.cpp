// Statistic records and collections: presence queries, merging and the
// stored forms; the trace statistics that hold them.
#include "app/capture/StatisticsCollection.h"
#include "app/tracedoc/TraceStatistics.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"
#include "support/StatisticsBytes.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::LoadBytes;
using testsupport::StoreBytes;
using testsupport::StoredCollection;
using testsupport::TransactionFields;

namespace {

template <class T>
Bytes store(T& object)
{
    return StoreBytes([&](CArchive& ar) { object.Serialize(ar); });
}

template <class T>
void load(T& object, const Bytes& bytes)
{
    EXPECT_EQ(0u, LoadBytes(bytes, [&](CArchive& ar) { object.Serialize(ar); }));
}

// One record of each kind.
StoredCollection sampleCollection()
{
    StoredCollection c;
    c.page = 4;
    c.events.push_back(testsupport::EventRecord(5, 1, 2, 0.25));
    c.events.push_back(testsupport::EventRecord(26, 2, 1, 0.5));
    c.packets.push_back(testsupport::PacketRecord(9, 1, 0, 7, 1.5));
    const TransactionFields in{.type = 0, .port = 1 | 0x10, .address = 3, .endpoint = 1, .handshake = 10,
                               .count = 4, .dataLength = 64, .duration = 2.0, .delay = -4.0};
    c.transactions.push_back(testsupport::TransactionRecord(in));
    c.splits.push_back(testsupport::SplitRecord(0, 1, 3, 1, 6));
    c.transfers.push_back(testsupport::TransferRecord(0x80, 6, 1, 0, 3, 0, 1, 18, 0.001));
    c.errors.push_back(testsupport::ErrorRecord(5, 0, 3));
    c.errors.push_back(testsupport::ErrorRecord(1, 2, 1));
    c.lowestFrame = 10;
    c.highestFrame = 20;
    c.startTime = 1.0;
    c.endTime = 2.0;
    c.frames[0] = 8;
    c.frames[2] = 800;
    return c;
}

} // namespace

TEST(StatisticsCollection, ErrorIndexFollowsTheLevelTables)
{
    struct Case
    {
        int code, level, index;
    } cases[] = {
        {0x20, 0, 5},       {5, 0, -1},        {0x1, 0, 0},    {0x4000, 0, 14}, {0x8000, 0, -1},
        {0xFFFF, 0, 15},    {0x10000, 0, 16},  {0x80000, 0, 19}, {static_cast<int>(0xFFFF0000u), 0, 20},
        {0x100000, 0, -1},  {32, 1, 0},        {38, 1, 6},     {39, 1, -1},     {40, 2, 1},
        {43, 3, 0},         {47, 3, 4},        {48, 3, -1},    {32, 4, -1},     {-1, 0, -1},
        {0x20, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, CStatisticsCollection::GetErrorIndex(c.code, c.level))
            << std::hex << c.code << " level " << std::dec << c.level;
}

TEST(StatisticsCollection, StoredFormRoundTripsAndAnswersQueries)
{
    const Bytes bytes = sampleCollection().CollectionBytes();
    CStatisticsCollection c;
    load(c, bytes);
    EXPECT_EQ(bytes, store(c));
    EXPECT_TRUE(c.IsCollected());
    EXPECT_FALSE(c.IsOutdated());
    EXPECT_EQ(4, c.GetPage());
    EXPECT_EQ(800u, c.GetFrameBytes(0));
    EXPECT_EQ(0u, c.GetFrameBytes(2));

    EXPECT_TRUE(c.HasEvent(5, 1));
    EXPECT_FALSE(c.HasEvent(13, -1));  // high-speed EOPs are kept as code 5
    EXPECT_FALSE(c.HasEvent(5, 2));
    EXPECT_TRUE(c.HasEventGroup(7));   // chirp K stands in the chirp group
    EXPECT_FALSE(c.HasEventGroup(26 + 100));
    EXPECT_TRUE(c.HasRecord(9, -1, -1));
    EXPECT_FALSE(c.HasRecord(9, 2, -1));
    EXPECT_TRUE(c.HasSpeed(0));
    EXPECT_FALSE(c.HasSpeed(1));
    EXPECT_TRUE(c.HasPortTraffic(2));  // by the chirp event alone
    EXPECT_FALSE(c.HasPortTraffic(3));
    // The data flag is not part of the port.
    EXPECT_TRUE(c.HasRecordMatching(0, 1, 0, 3, 1, 10, 2));
    EXPECT_TRUE(c.HasRecordKey4(3));
    EXPECT_TRUE(c.HasRecordKey45(3, 1));
    EXPECT_FALSE(c.HasRecordKey45(3, 2));
    EXPECT_TRUE(c.HasRecordKey45_8(3, 1, 2));
    EXPECT_FALSE(c.HasRecordKey45_8(3, 1, 3));
    EXPECT_TRUE(c.HasError(0x20, 0));
    EXPECT_TRUE(c.HasError(40, 2));
    EXPECT_FALSE(c.HasError(39, 2));
    EXPECT_TRUE(c.HasErrorIndex(1, -1));

    const CTransactionStatistic* t = c.GetTransactionAt(0);
    EXPECT_EQ(1, t->GetPort());
    EXPECT_TRUE(t->HasData());
    EXPECT_DOUBLE_EQ(-4.0, t->GetInterPacketDelay());
}

TEST(StatisticsCollection, OlderFormsAreReadAndMarkedOutdated)
{
    // A collection of version 1: not collected, outdated.
    StoredCollection v1 = sampleCollection();
    v1.version = 1;
    CStatisticsCollection a;
    load(a, v1.CollectionBytes());
    EXPECT_FALSE(a.IsCollected());
    EXPECT_TRUE(a.IsOutdated());

    // A transaction record of version 0 lacks the token-kind byte and is not
    // outdated by it.
    StoredCollection t0;
    TransactionFields old;
    old.version = 0;
    old.tokenKind = 3;  // not stored
    t0.transactions.push_back(testsupport::TransactionRecord(old));
    CStatisticsCollection b;
    const Bytes bytes = t0.CollectionBytes();
    load(b, bytes);
    EXPECT_FALSE(b.IsOutdated());
    EXPECT_EQ(0, b.GetTransactionAt(0)->GetTokenKind());
    EXPECT_EQ(bytes, store(b));

    // Any other record of another version outdates the collection.
    StoredCollection e1;
    e1.errors.push_back(testsupport::ErrorRecord(0, 0, 1, 1));
    CStatisticsCollection c;
    load(c, e1.CollectionBytes());
    EXPECT_TRUE(c.IsOutdated());
    EXPECT_TRUE(c.IsCollected());
    store(c);
    EXPECT_FALSE(c.IsOutdated());
    EXPECT_FALSE(c.GetErrorAt(0)->IsOutdated());
}

TEST(StatisticsCollection, DamagedRecordCountsAreRefused)
{
    StoredCollection c = sampleCollection();
    Bytes bytes = c.CollectionBytes();
    // The event count follows version, collected flag and page.
    bytes[10 + 3] = 0x10;
    CStatisticsCollection collection;
    try {
        LoadBytes(bytes, [&](CArchive& ar) { collection.Serialize(ar); });
        ADD_FAILURE() << "a damaged count was accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(CArchiveException::endOfFile, e.m_cause);
    }
}

TEST(PageStatistics, MergeAddsMatchingRecordsAndAppendsOthers)
{
    CStatisticsCollection first;
    load(first, sampleCollection().CollectionBytes());

    StoredCollection second;
    second.events.push_back(testsupport::EventRecord(5, 1, 3, 0.75));
    // The sample's transaction, but without data.
    const TransactionFields same{.type = 0, .port = 1, .address = 3, .endpoint = 1, .handshake = 10,
                                 .count = 1, .dataLength = 64, .duration = 0.5, .delay = -1.0};
    second.transactions.push_back(testsupport::TransactionRecord(same));
    second.packets.push_back(testsupport::PacketRecord(9, 1, 1, 1, 0.1));  // another speed
    second.lowestFrame = 1;
    second.highestFrame = 2000;
    second.startTime = 0.5;
    second.endTime = 1.5;
    second.frames[0] = 2;
    CStatisticsCollection other;
    load(other, second.CollectionBytes());

    CPageStatistics total;
    total.Merge(first);
    EXPECT_TRUE(total.IsTimeRangeSet());
    EXPECT_DOUBLE_EQ(1.0, total.GetStartTime());
    total.Merge(other);

    ASSERT_EQ(2, total.GetEventCount());
    EXPECT_EQ(5u, total.GetEventAt(0)->GetCount());
    EXPECT_DOUBLE_EQ(1.0, total.GetEventAt(0)->GetTime());
    ASSERT_EQ(1, total.GetTransactionCount());
    EXPECT_EQ(5u, total.GetTransactionAt(0)->GetCount());
    EXPECT_DOUBLE_EQ(-5.0, total.GetTransactionAt(0)->GetInterPacketDelay());
    EXPECT_EQ(2, total.GetPacketCount());
    EXPECT_EQ(1, total.GetSplitCount());
    EXPECT_EQ(1, total.GetTransferCount());
    EXPECT_EQ(2, total.GetErrorCount());
    EXPECT_DOUBLE_EQ(0.5, total.GetStartTime());
    EXPECT_DOUBLE_EQ(2.0, total.GetEndTime());
    EXPECT_EQ(10u, total.GetFrameCount(0));
    EXPECT_EQ(800u, total.GetFrameBytes(0));
    // Frame numbers and the collected flag describe single pages.
    EXPECT_EQ(0xEFFF, total.GetLowestFrame());
    EXPECT_EQ(0, total.GetHighestFrame());
    EXPECT_FALSE(total.IsCollected());

    // The merge target's stored form adds a word and the time-range flag.
    const Bytes bytes = store(total);
    CPageStatistics back;
    load(back, bytes);
    EXPECT_TRUE(back.IsTimeRangeSet());
    EXPECT_EQ(bytes, store(back));
    EXPECT_EQ(Bytes({0, 0, 1, 0, 0, 0}), Bytes(bytes.end() - 6, bytes.end()));
}

TEST(TraceStatistics, NewStatisticsAreOutdatedAndIncomplete)
{
    CTraceStatistics s;
    EXPECT_TRUE(s.IsOutdated());
    EXPECT_FALSE(s.IsComplete());
    s.Reset(3);
    EXPECT_EQ(3, s.GetPageCount());
    EXPECT_NE(nullptr, s.GetPage(2));
    EXPECT_EQ(nullptr, s.GetPage(3));
    EXPECT_EQ(nullptr, s.GetPage(-1));
    EXPECT_FALSE(s.IsPageCollected(0));
    EXPECT_FALSE(s.IsComplete());
    s.Reset(5);  // only an empty page list is reset
    EXPECT_EQ(3, s.GetPageCount());
}

TEST(TraceStatistics, StoredFormRoundTripsAndTellsCompleteness)
{
    const Bytes bytes = testsupport::TraceStatisticsBytes(2, sampleCollection(), 2);
    CTraceStatistics s;
    load(s, bytes);
    EXPECT_TRUE(s.IsComplete());
    EXPECT_FALSE(s.IsOutdated());
    EXPECT_TRUE(s.IsPageCollected(1));
    EXPECT_EQ(1, s.GetPage(1)->GetPage());
    EXPECT_TRUE(s.GetTotal()->HasRecordKey4(3));
    EXPECT_EQ(bytes, store(s));

    // Another version word, or an outdated total, asks for a rebuild.
    CTraceStatistics v1;
    load(v1, testsupport::TraceStatisticsBytes(2, sampleCollection(), 2, 1));
    EXPECT_TRUE(v1.IsOutdated());
    StoredCollection oldTotal = sampleCollection();
    oldTotal.version = 1;
    CTraceStatistics outdatedTotal;
    load(outdatedTotal, testsupport::TraceStatisticsBytes(1, oldTotal, 1));
    EXPECT_TRUE(outdatedTotal.IsOutdated());
    store(outdatedTotal);
    EXPECT_FALSE(outdatedTotal.IsOutdated());

    // Fewer pages counted than pages: not complete.
    CTraceStatistics partial;
    load(partial, testsupport::TraceStatisticsBytes(2, sampleCollection(), 1));
    EXPECT_FALSE(partial.IsComplete());
}

TEST(TraceStatistics, DamagedPageCountIsRefused)
{
    Bytes bytes = testsupport::TraceStatisticsBytes(1, sampleCollection(), 1);
    bytes[2 + 3] = 0x40;
    CTraceStatistics s;
    try {
        LoadBytes(bytes, [&](CArchive& ar) { s.Serialize(ar); });
        ADD_FAILURE() << "a damaged page count was accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(CArchiveException::endOfFile, e.m_cause);
    }
    EXPECT_EQ(0, s.GetPageCount());
}
