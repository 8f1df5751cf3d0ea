// The trace inventory: which source answers (delegate, merged statistics,
// merged summary), the queries over each, and the inventory record.
#include "app/capture/TraceInventory.h"
#include "app/model/EndpointTable.h"
#include "app/tracedoc/TraceStatistics.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"
#include "support/RecordWriter.h"
#include "support/StatisticsBytes.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::Bytes;
using testsupport::LoadBytes;
using testsupport::RecordWriter;
using testsupport::StoreBytes;

namespace {

using Dev = CTraceDeviceStatistics;

// A 4096-byte endpoint table with the given (address, endpoint, IN) entries.
std::vector<BYTE> endpointTable(std::initializer_list<std::tuple<int, int, bool>> entries)
{
    std::vector<BYTE> table(4096, 0);
    for (const auto& [address, endpoint, in] : entries)
        table[static_cast<size_t>(((address * 2 + (in ? 1 : 0)) % 512) * 16 + endpoint)] = 1;
    return table;
}

// A page summary of a full-speed device 5: a SETUP and a NAKed IN.
CTraceContentSummary pageSummary()
{
    CTraceContentSummary s;
    s.SetAddress(5);
    s.SetSpeeds(0x02);
    s.SetPorts(0x01);
    s.NoteTransaction(4, 1, FALSE);
    s.NoteTransaction(0, 1, TRUE);
    s.SetPidMask(1, (1u << 13) | (1u << 3) | (1u << 2) | (1u << 9) | (1u << 10));
    s.SetEventMask(1u << 12);
    s.SetPlainTransactions(1);
    return s;
}

// The inventory of a two-page trace whose statistics are not merged yet.
struct SummaryOnly
{
    CTraceInventory inventory;
    SummaryOnly()
    {
        inventory.SetPageCount(2);
        inventory.MergePageSummary(pageSummary());
        const auto table = endpointTable({{5, 1, true}, {5, 0, false}, {5, 0, true}});
        inventory.BuildEndpointLists(table.data());
    }
};

// Statistics of one page: device 3 endpoint 0 at high speed on port 1.
void fillPageStatistics(CTraceContentStatistics& stats, int page)
{
    stats.SetPageIndex(page);
    stats.CountPacket(1, 0, 13, 1e-6);
    stats.FindOrAddDevice(Dev::KindTransaction, 3, 0)->AddTransaction(4, 0, 0, 1e-6);
}

} // namespace

TEST(TraceInventory, WithoutStatisticsTheMergedSummaryAnswers)
{
    SummaryOnly t;
    const CTraceInventory& inv = t.inventory;
    EXPECT_FALSE(inv.HasCompleteStatistics());
    EXPECT_TRUE(inv.IsAddressPresent(5));
    EXPECT_FALSE(inv.IsAddressPresent(3));
    EXPECT_TRUE(inv.IsEndpointPresent(5, 1));
    EXPECT_FALSE(inv.IsEndpointPresent(5, 2));
    EXPECT_EQ(2, inv.CountEndpoints(5));
    EXPECT_EQ(0, inv.CountEndpoints(200));
    EXPECT_TRUE(inv.IsSpeedPresent(1));
    EXPECT_FALSE(inv.IsSpeedPresent(0));
    EXPECT_EQ(1, inv.GetFastestSpeed());
    EXPECT_TRUE(inv.IsTransactionTypePresent(4));
    EXPECT_TRUE(inv.HasSetupTransactions());
    EXPECT_TRUE(inv.HasInTransactions());
    EXPECT_FALSE(inv.HasOutTransactions());
    EXPECT_TRUE(inv.HasPlainTransactions());
    EXPECT_TRUE(inv.IsPidPresent(13 - 1));
    EXPECT_FALSE(inv.IsPidPresent(5 - 1));
    EXPECT_TRUE(inv.HasNonDataPids());
    EXPECT_TRUE(inv.IsEventPresent(CTraceContentStatistics::EventIndexOf(12)));
    EXPECT_FALSE(inv.IsEventPresent(CTraceContentStatistics::EventIndexOf(7)));
    EXPECT_FALSE(inv.IsEventPresent(40));
    EXPECT_TRUE(inv.HasNakTransactions());
    EXPECT_EQ(127, inv.GetHighestFreeAddress());
}

TEST(TraceInventory, NakedTransactionsAreFoundAtEverySpeed)
{
    // The page memory decoder notes NAKs per speed; a high-speed device that
    // NAKs must be reported too.
    CTraceInventory inv;
    inv.SetPageCount(2);
    CTraceContentSummary s;
    s.NoteTransaction(1, 0, TRUE);
    inv.MergePageSummary(s);
    EXPECT_TRUE(inv.HasNakTransactions());
}

TEST(TraceInventory, EndpointDirectionsComeFromTheEndpointLists)
{
    SummaryOnly t;
    const CTraceInventory& inv = t.inventory;
    struct Case
    {
        int address, endpoint, kind;
        bool present;
    } cases[] = {
        {5, 1, 2, true},   // IN entry
        {5, 1, 3, false},  // no OUT entry of endpoint 1
        {5, 0, 3, true},
        {5, 7, 1, true},   // control: any entry of endpoint 0
        {4, 0, 1, false},
        {200, 1, 2, true},  // any address
        {200, 2, 2, false},
        {5, 1, 9, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.present, inv.IsEndpointDirectionPresent(c.address, c.endpoint, c.kind) != FALSE)
            << c.address << "/" << c.endpoint << " kind " << c.kind;
    ASSERT_EQ(3, inv.GetEndpointList(5).GetSize());
    EXPECT_EQ(0x10, inv.GetEndpointList(5)[0]);  // endpoint 0 IN comes first
    EXPECT_EQ(0x00, inv.GetEndpointList(5)[1]);
    EXPECT_EQ(0x11, inv.GetEndpointList(5)[2]);
}

TEST(TraceInventory, CompleteStatisticsDependOnThePageFlags)
{
    struct Case
    {
        const char* name;
        int pages;
        std::vector<int> merged;
        BOOL statisticsOnly;
        bool complete;
    } cases[] = {
        {"no pages", 0, {}, FALSE, true},
        {"one page, not merged", 1, {}, FALSE, true},
        {"two pages, one merged", 2, {0}, FALSE, false},
        {"two pages, both merged", 2, {0, 1}, FALSE, true},
        {"statistics only", 2, {0, 1}, TRUE, false},
    };
    for (const Case& c : cases) {
        CTraceInventory inv;
        inv.SetPageCount(c.pages);
        inv.SetStatisticsOnly(c.statisticsOnly);
        for (int page : c.merged) {
            CTraceContentStatistics stats;
            stats.SetPageIndex(page);
            inv.MergePageStatistics(stats);
        }
        EXPECT_EQ(c.complete, inv.HasCompleteStatistics() != FALSE) << c.name;
    }
}

TEST(TraceInventory, MergedStatisticsAnswerOnceEveryPageIsIn)
{
    SummaryOnly t;
    CTraceInventory& inv = t.inventory;
    for (int page : {0, 1, 1}) {  // page 1 offered twice
        CTraceContentStatistics stats;
        fillPageStatistics(stats, page);
        inv.MergePageStatistics(stats);
    }
    ASSERT_TRUE(inv.HasCompleteStatistics());
    EXPECT_EQ(2u, inv.GetStatistics().GetPacketCount(1, 0, 13));
    // The summary says device 5 at full speed; the statistics say device 3
    // at high speed, and they win.
    EXPECT_TRUE(inv.IsAddressPresent(3));
    EXPECT_FALSE(inv.IsAddressPresent(5));
    EXPECT_EQ(0, inv.GetFastestSpeed());
    EXPECT_TRUE(inv.IsPortPresent(1));
    EXPECT_FALSE(inv.HasNakTransactions());
    EXPECT_FALSE(inv.HasInTransactions());
    EXPECT_TRUE(inv.HasPlainTransactions());

    // Statistics of a page the inventory has no flag for are not taken.
    CTraceContentStatistics stray;
    fillPageStatistics(stray, 7);
    inv.MergePageStatistics(stray);
    EXPECT_EQ(2u, inv.GetStatistics().GetPacketCount(1, 0, 13));
}

TEST(TraceInventory, BoardErrorsAnswerUntilStatisticsAreComplete)
{
    CTraceInventory inv;
    inv.SetPageCount(2);
    inv.SetBoardErrorMask(0x8);
    EXPECT_TRUE(inv.HasErrorKind(0x8, 0));
    EXPECT_FALSE(inv.HasErrorKind(0x4, 0));
}

TEST(TraceInventory, AReadyDelegateAnswersEveryQuery)
{
    testsupport::StoredCollection total;
    total.packets.push_back(testsupport::PacketRecord(5, 2, 2, 10, 0.1));  // low-speed SOFs on port 2
    total.transactions.push_back(testsupport::TransactionRecord(
        {.type = 1, .port = 2 | 0x10, .speed = 2, .address = 9, .endpoint = 3, .handshake = 10, .tokenKind = 3}));
    total.events.push_back(testsupport::EventRecord(26, 2, 1, 0.0));  // chirp K
    total.errors.push_back(testsupport::ErrorRecord(5, 0, 1));
    CTraceStatistics statistics;
    LoadBytes(testsupport::TraceStatisticsBytes(1, total, 1), [&](CArchive& ar) { statistics.Serialize(ar); });
    ASSERT_TRUE(statistics.IsComplete());

    SummaryOnly t;
    CTraceInventory& inv = t.inventory;
    inv.SetStatisticsOnly(TRUE);
    inv.SetDelegate(&statistics);

    EXPECT_TRUE(inv.HasCompleteStatistics());
    EXPECT_TRUE(inv.IsAddressPresent(9));
    EXPECT_FALSE(inv.IsAddressPresent(5));
    EXPECT_TRUE(inv.IsEndpointPresent(9, 3));
    EXPECT_FALSE(inv.IsEndpointPresent(5, 1));
    EXPECT_TRUE(inv.IsEndpointDirectionPresent(9, 3, 3));
    EXPECT_FALSE(inv.IsEndpointDirectionPresent(9, 3, 2));
    EXPECT_TRUE(inv.IsEndpointDirectionPresent(200, 3, 3));
    EXPECT_EQ(2, inv.GetFastestSpeed());
    EXPECT_TRUE(inv.IsPortPresent(2));
    EXPECT_FALSE(inv.IsPortPresent(1));
    EXPECT_TRUE(inv.HasOutTransactions());
    EXPECT_FALSE(inv.HasSetupTransactions());
    EXPECT_TRUE(inv.HasPlainTransactions());
    EXPECT_TRUE(inv.IsPidPresent(5 - 1));
    EXPECT_FALSE(inv.IsPidPresent(13 - 1));
    EXPECT_TRUE(inv.HasNakTransactions());
    EXPECT_TRUE(inv.IsEventPresent(CTraceContentStatistics::EventIndexOf(7)));
    EXPECT_FALSE(inv.IsEventPresent(CTraceContentStatistics::EventIndexOf(12)));
    EXPECT_TRUE(inv.HasErrorKind(0x20, 0));
    EXPECT_FALSE(inv.HasErrorKind(0x40, 0));

    // Statistics that are not complete leave the question to the inventory.
    CTraceStatistics partial;
    LoadBytes(testsupport::TraceStatisticsBytes(2, total, 1), [&](CArchive& ar) { partial.Serialize(ar); });
    inv.SetDelegate(&partial);
    EXPECT_FALSE(inv.HasCompleteStatistics());
    EXPECT_TRUE(inv.IsAddressPresent(5));  // statistics-only: the merged summary answers again
    EXPECT_FALSE(inv.IsAddressPresent(9));
}

TEST(TraceInventory, HighestFreeAddressSkipsUsedAddresses)
{
    CTraceInventory inv;
    inv.SetPageCount(2);
    CTraceContentSummary s;
    s.SetAddress(127);
    s.SetAddress(126);
    inv.MergePageSummary(s);
    EXPECT_EQ(125, inv.GetHighestFreeAddress());
}

TEST(TraceInventory, EndpointTablesGiveTheLargestPacketSize)
{
    CTraceInventory inv;
    auto* a = new CEndpointTable;
    a->Add(3, 1, 64, CEndpointTable::kNoClass);
    auto* b = new CEndpointTable;
    b->Add(3, 1, 512, CEndpointTable::kNoClass);
    inv.AddEndpointTable(a);
    inv.AddEndpointTable(b);
    EXPECT_EQ(512, inv.GetMaxOverTables(3, 1));
    EXPECT_EQ(8, inv.GetMaxOverTables(3, 2));  // unknown endpoints have 8
    EXPECT_TRUE(inv.AnyTableHas(3, 1));
    EXPECT_FALSE(inv.AnyTableHas(4, 1));
    EXPECT_EQ(b, inv.GetEndpointTable(1));
    EXPECT_EQ(nullptr, inv.GetEndpointTable(2));
}

TEST(TraceInventory, BuildingEndpointListsDropsTransferRecords)
{
    CTraceInventory inv;
    inv.GetStatistics().FindOrAddDevice(Dev::KindTransfer, 3, 0)->AddSpeed(0, 1.0);
    inv.GetStatistics().FindOrAddDevice(Dev::KindTransaction, 3, 0)->AddTransaction(4, 0, 0, 1.0);
    const auto table = endpointTable({{127, 15, false}});
    inv.BuildEndpointLists(table.data());
    EXPECT_TRUE(inv.GetStatistics().GetDevices(Dev::KindTransfer).IsEmpty());
    EXPECT_EQ(1, inv.GetStatistics().GetDevices(Dev::KindTransaction).GetSize());
    ASSERT_EQ(1, inv.GetEndpointList(127).GetSize());
    EXPECT_EQ(15, inv.GetEndpointList(127)[0]);
}

TEST(TraceInventory, Version16RecordIsWrittenFieldByField)
{
    CTraceInventory inv;
    inv.SetPageCount(2);
    CTraceContentStatistics page0;
    page0.SetPageIndex(0);
    inv.MergePageStatistics(page0);
    inv.SetBoardErrorMask(0x8);
    const auto table = endpointTable({{1, 1, true}});
    inv.BuildEndpointLists(table.data());

    CTraceContentStatistics emptyStats;
    CTraceContentSummary emptySummary;
    RecordWriter w;
    w.u32(16).u32(2).u32(1).u32(0).u32(0x8);
    for (int a = 0; a < 128; ++a) {
        if (a == 1)
            w.u16(1).u8(0x11);
        else
            w.u16(0);
    }
    w.append(StoreBytes([&](CArchive& ar) { emptyStats.Serialize(ar); }));
    w.append(StoreBytes([&](CArchive& ar) { emptySummary.Serialize(ar); }));
    const Bytes bytes = StoreBytes([&](CArchive& ar) { inv.Serialize(ar); });
    EXPECT_EQ(w.bytes, bytes);

    CTraceInventory back;
    EXPECT_EQ(0u, LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); }));
    EXPECT_FALSE(back.IsOlderFile());
    EXPECT_TRUE(back.IsPageMerged(0));
    EXPECT_FALSE(back.IsPageMerged(1));
    EXPECT_EQ(bytes, StoreBytes([&](CArchive& ar) { back.Serialize(ar); }));
}

TEST(TraceInventory, OlderRecordsLoadAndAreWrittenAsVersion16)
{
    CTraceContentStatistics emptyStats;
    CTraceContentSummary emptySummary;
    const Bytes statsBytes = StoreBytes([&](CArchive& ar) { emptyStats.Serialize(ar); });
    const Bytes summaryBytes = StoreBytes([&](CArchive& ar) { emptySummary.Serialize(ar); });

    for (DWORD version : {5u, 14u}) {
        RecordWriter w;
        w.u32(version).u32(1).u32(1).u32(0x4);
        if (version <= 5)
            w.u32(0);  // a word that only versions 2 to 5 carry
        w.append(statsBytes).append(summaryBytes);

        CTraceInventory inv;
        const auto table = endpointTable({{2, 2, true}});
        inv.BuildEndpointLists(table.data());
        EXPECT_EQ(0u, LoadBytes(w.bytes, [&](CArchive& ar) { inv.Serialize(ar); })) << "version " << version;
        EXPECT_TRUE(inv.IsOlderFile());
        EXPECT_EQ(version, inv.GetVersion());
        EXPECT_TRUE(inv.GetEndpointList(2).IsEmpty());
        EXPECT_EQ(0x4u, inv.GetBoardErrorMask());

        const Bytes rewritten = StoreBytes([&](CArchive& ar) { inv.Serialize(ar); });
        EXPECT_FALSE(inv.IsOlderFile());
        EXPECT_EQ(Bytes({16, 0, 0, 0}), Bytes(rewritten.begin(), rewritten.begin() + 4));
        EXPECT_EQ(w.bytes.size() - (version <= 5 ? 4 : 0) + 128 * 2, rewritten.size());
    }
}

TEST(TraceInventory, DamagedPageCountIsRefused)
{
    const Bytes bad = RecordWriter().u32(16).u32(0x40000000u).u32(0).bytes;
    CTraceInventory inv;
    try {
        LoadBytes(bad, [&](CArchive& ar) { inv.Serialize(ar); });
        ADD_FAILURE() << "a damaged page count was accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(CArchiveException::endOfFile, e.m_cause);
    }
}

TEST(TraceInventory, ALaterVersionIsRefused)
{
    // A record of version 17 that would read as a version-16 one.
    CTraceInventory current;
    Bytes later = StoreBytes([&](CArchive& ar) { current.Serialize(ar); });
    later[0] = CTraceInventory::kCurrentVersion + 1;
    CTraceInventory inv;
    try {
        LoadBytes(later, [&](CArchive& ar) { inv.Serialize(ar); });
        ADD_FAILURE() << "a later version was read as the current one";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(CArchiveException::badSchema, e.m_cause);
    }
}

namespace {

// Endpoint tables made from the pages' item words: the largest payload of an
// endpoint over the pages, and a placeholder for a data packet without its
// token.
TEST(TraceInventoryTables, EndpointTablesAreMadeOncePerPageFromTheItemWords)
{
    using namespace capture_test;
    CStoreFixture fixture;
    CCaptureBuilder& b = fixture.m_script;
    const auto inTransaction = [&](int address, int endpoint, size_t bytes) {
        b.Token(kIn, address, endpoint, kFull);
        b.Data(kData0, std::vector<BYTE>(bytes, 0x5A), kFull);
        b.Handshake(kAck, kFull);
    };
    inTransaction(3, 1, 10);
    inTransaction(3, 1, 64);
    inTransaction(3, 1, 20);
    b.Token(kOut, 4, 2, kFull);
    b.Data(kData1, std::vector<BYTE>(8, 1), kFull);
    b.Handshake(kAck, kFull);
    b.Data(kData0, {1, 2, 3}, kFull);  // no token before it
    b.Finish();
    fixture.Place(0x100000);
    auto doc = fixture.FreshDocument();
    CTraceStore& store = doc->GetStore();
    ASSERT_EQ(store.GetPageCount(), 1);
    ASSERT_TRUE(store.LoadPage(0, 2));

    CTraceInventory& inventory = doc->GetInventory();
    inventory.BuildEndpointTables(doc->GetEngine().GetStore());
    ASSERT_EQ(inventory.GetEndpointTableCount(), 1);
    EXPECT_EQ(inventory.GetMaxOverTables(3, 1), 64);
    EXPECT_EQ(inventory.GetMaxOverTables(4, 2), 8);
    EXPECT_TRUE(inventory.AnyTableHas(128, 16));
    EXPECT_FALSE(inventory.AnyTableHas(3, 2));

    // Tables that exist are kept.
    inventory.BuildEndpointTables(doc->GetEngine().GetStore());
    EXPECT_EQ(inventory.GetEndpointTableCount(), 1);
}

} // namespace
