// The non-control view read from the store pages' content indexes: the page
// division made from the indexes against the one made from the assembled
// store transfers, and the row walkers against a walk over the assembled
// pages, over generated traces.
#include "app/exerciser/EndpointConfig.h"
#include "app/model/CapturedPayload.h"
#include "app/model/DisplaySettings.h"
#include "app/tracedoc/NCXTransfers.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/Progress.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace capture_test;

namespace {

// Full-speed bulk and interrupt traffic of several devices with the cases
// the view's rules tell apart: full and short packets, NAKs, STALLs,
// control transfers, SOFs and keep-alive runs between them.
void ScriptEndpointSession(CCaptureBuilder& b, size_t maxRecords, unsigned seed)
{
    b.SetPort(1);
    std::uint32_t x = seed * 2654435761u + 7;
    int frame = 0;
    auto next = [&] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    auto payload = [&](int n) { return std::vector<BYTE>(static_cast<size_t>(n), static_cast<BYTE>(n)); };
    BYTE toggle = kData0;
    auto flip = [&] {
        const BYTE t = toggle;
        toggle = toggle == kData0 ? kData1 : kData0;
        return t;
    };
    while (b.Records(1).size() + 200 <= maxRecords) {
        b.Sof(frame++ & 0x7FF, kFull);
        const unsigned pick = next() % 16;
        const int device = 2 + static_cast<int>(next() % 3);  // 2, 3, 4
        switch (pick) {
        case 0:  // a control read of the device's descriptor
            b.Transaction(kSetup, device, 0, kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kAck, kFull);
            b.Transaction(kIn, device, 0, kData1, payload(18), kAck, kFull);
            b.Transaction(kOut, device, 0, kData1, {}, kAck, kFull);
            break;
        case 1:  // a STALL on bulk IN 1 or interrupt IN 3
            b.Transaction(kIn, device, (next() & 1) ? 1 : 3, kStall, kFull);
            break;
        case 2:
        case 3:  // NAKs
            b.Transaction(kIn, device, 1 + static_cast<int>(next() % 3), kNak, kFull);
            break;
        case 4: {  // interrupt IN 3: one or two reports
            const int reports = 1 + static_cast<int>(next() % 2);
            for (int r = 0; r < reports; ++r)
                b.Transaction(kIn, device, 3, flip(), payload(r + 1 == reports ? 3 : 8), kAck, kFull);
            break;
        }
        case 5:  // keep-alive-like events between frames
            b.Event(kKindKeepAlive, 0, kLow, 80);
            b.Event(kKindKeepAlive, 0, kLow, 80);
            break;
        case 6:  // bulk OUT 2, full packets, sometimes short at the end
        case 7: {
            const int n = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < n; ++i)
                b.Transaction(kOut, device, 2, flip(), payload(i + 1 == n && (next() & 1) ? 20 : 64), kAck, kFull);
            break;
        }
        default: {  // bulk IN 1: 64, 64, ..., a short end, with NAKs between
            const int n = 1 + static_cast<int>(next() % 6);
            for (int i = 0; i < n; ++i) {
                if ((next() % 5) == 0)
                    b.Transaction(kIn, device, 1, kNak, kFull);
                b.Transaction(kIn, device, 1, flip(), payload(i + 1 == n ? static_cast<int>(next() % 64) : 64), kAck,
                              kFull);
            }
            break;
        }
        }
    }
    b.Finish();
}

// How the trace's endpoints are configured.
enum class Flavour
{
    Bulk,               // every data endpoint bulk
    Mixed,              // endpoint 3 interrupt (gathering), the others bulk
    SingleAndNoBreak,   // endpoint 3 interrupt single, device 3 no-break
    OneDeviceMissing    // like Mixed, device 4's OUT endpoint left out
};

struct STrace
{
    const char* name;
    std::function<void(CCaptureBuilder&)> script;
    size_t perPage;
    Flavour flavour;
    bool splits = false;  // the trace holds split transactions
};

// One page record as numbers, to compare whole records.
std::vector<int> Fields(const CNCXTransfer& p)
{
    return {p.m_nPageIndex,      p.GetFirstRow(),       p.GetLastRow(),         p.m_nPacketsBefore,
            p.m_nEventsBefore,   p.m_nTransfersBefore,  p.m_nSplitsBefore,      p.m_nTransactionsBefore,
            p.m_nEndPacket,      p.m_nEndEvent,         p.m_nEndTransaction,    p.m_nEndTransfer,
            p.m_nEndSplit,       p.m_nFirstTransfer,    p.m_nFirstStorePage,    p.m_nLastTransfer,
            p.m_nLastStorePage,  p.m_nZuvStart,         p.m_nZuvEnd};
}
const char* const kFieldNames[] = {"page index",  "rows at start", "last row",  "packets before", "events before",
                                   "controls before", "splits before", "transactions before", "packets at end",
                                   "events at end", "transactions at end", "controls at end", "splits at end",
                                   "first transfer", "first store page", "last transfer", "last store page",
                                   "count at start", "count at end"};

class IndexedViewTest : public ::testing::TestWithParam<STrace>, public CStoreFixture
{
protected:
    void SetUp() override
    {
        GetParam().script(m_script);
        Place(GetParam().perPage);
        m_doc = FreshDocument();
        CTraceStore& store = m_doc->GetStore();
        // Every store page built once: each then keeps its content index.
        std::vector<BYTE> table(4096, 0);
        std::map<std::tuple<int, int, int>, int> longest;
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, 2));
            CTransferList* list = store.GetPageTransfers(p);
            for (int t = 0; t < list->GetCount(); ++t) {
                const CUSBTransfer* x = list->GetAt(t);
                for (int s = 0; s < x->GetSplitCount(); ++s) {
                    const CUSBSplit* split = x->GetSplitAt(s);
                    for (int r = 0; r < split->GetTransactionCount(); ++r) {
                        const CUSBTransaction* tr = split->GetTransactionAt(r);
                        const int d = tr->GetDirection();
                        if (d != 1 && d != 2)
                            continue;
                        const int a = tr->GetFieldValue(CUSBPacket::FieldAddress);
                        const int e = tr->GetFieldValue(CUSBPacket::FieldEndpoint);
                        if (a < 0 || a > 127 || e < 1 || e > 15)
                            continue;
                        table[static_cast<size_t>(((a * 2 + (d == 1 ? 1 : 0)) * 16) + e)] = 1;
                        int& l = longest[{a, e, d}];
                        l = std::max(l, tr->GetDataLength());
                    }
                }
            }
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
        CTraceInventory& inventory = m_doc->GetInventory();
        inventory.BuildEndpointLists(table.data());
        CEndpointConfig& config = m_doc->GetEndpointConfig();
        config.SetInventory(&inventory);
        const Flavour f = GetParam().flavour;
        for (const auto& [key, length] : longest) {
            const auto [a, e, d] = key;
            if (f == Flavour::OneDeviceMissing && a == 4 && d == 2)
                continue;
            const bool interrupt = f != Flavour::Bulk && e == 3;
            config.AddEntry(static_cast<BYTE>(a), static_cast<BYTE>(e), static_cast<BYTE>(d),
                            interrupt ? CEndpointConfig::kTypeInterrupt : CEndpointConfig::kTypeBulk,
                            static_cast<WORD>(length > 0 ? length : 64),
                            f == Flavour::SingleAndNoBreak && interrupt, TRUE);
        }
        if (f == Flavour::SingleAndNoBreak)
            config.SetNoBreakAddress(3, TRUE);
        ASSERT_TRUE(config.HasCompleteDevice());
        Engine().SetDisplaySettings(&m_settings);
        Engine().SetViewFilter(nullptr);
        Builder().SetEngine(&Engine());
    }
    CTraceEngine& Engine() { return m_doc->GetEngine(); }
    CNCXTransfers& Builder() { return Engine().GetZuvBuilder(); }
    std::vector<std::vector<int>> Pages()
    {
        std::vector<std::vector<int>> out;
        for (int i = 0; i < Engine().GetZuvPageCount(); ++i)
            out.push_back(Fields(*Engine().GetZuvPage(i)));
        return out;
    }

    CDisplaySettings m_settings;
    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_P(IndexedViewTest, BothBuildsGiveTheSamePages)
{
    ASSERT_TRUE(Builder().BuildFromTransfers());
    const auto fromTransfers = Pages();
    // Pages with split transactions are built from their transfers: the
    // index's split groups do not always cut where the trace's do.
    ASSERT_EQ(Builder().IsIndexMode(), !GetParam().splits);
    ASSERT_TRUE(Builder().Build());
    if (GetParam().splits) {
        EXPECT_EQ(Pages(), fromTransfers);
        return;
    }
    EXPECT_GT(fromTransfers.size(), 3u);
    ASSERT_TRUE(Builder().BuildFromIndex());
    const auto fromIndex = Pages();
    ASSERT_EQ(fromIndex.size(), fromTransfers.size());
    for (size_t p = 0; p < fromIndex.size(); ++p) {
        for (size_t f = 0; f < fromIndex[p].size(); ++f)
            ASSERT_EQ(fromIndex[p][f], fromTransfers[p][f]) << "page " << p << ": " << kFieldNames[f];
    }
}

// What a walk over the assembled pages answers: each entry's row (the row
// of its first split in capture order) and whether it is shown.
struct SAssembled
{
    std::vector<std::vector<int>> rows;     // per view page, per entry
    std::vector<std::vector<bool>> shown;   // per view page, per entry
    std::vector<std::vector<std::vector<const CUSBSplit*>>> splits;
    std::map<const CUSBSplit*, std::pair<int, int>> entryOfSplit;  // (page, entry)
    std::map<int, const CUSBSplit*> splitAtRow;  // first row of every store split
    // Per view page, per entry: its bytes transferred.
    std::vector<std::vector<int>> bytes;
};

SAssembled Assemble(CTraceEngine& e)
{
    SAssembled a;
    for (int z = 0; z < e.GetZuvPageCount(); ++z) {
        const CNCXTransfer* page = e.GetZuvPage(z);
        std::map<const CUSBSplit*, int> rowOf;
        std::map<const CUSBSplit*, const CUSBTransfer*> storeOf;
        int row = page->GetFirstRow();
        for (int s = page->m_nFirstStorePage; s <= page->m_nLastStorePage; ++s) {
            const int count = e.GetPageTransferCount(s);
            const int from = s == page->m_nFirstStorePage ? page->m_nFirstTransfer : 0;
            const int to = s == page->m_nLastStorePage ? page->m_nLastTransfer : count - 1;
            for (int t = from; t <= to; ++t) {
                const CUSBTransfer* transfer = e.GetTransfer(s, t, 2);
                for (int k = 0; k < transfer->GetSplitCount(); ++k) {
                    const CUSBSplit* split = transfer->GetSplitAt(k);
                    rowOf[split] = row;
                    storeOf[split] = transfer;
                    a.splitAtRow[row] = split;
                    for (int x = 0; x < split->GetTransactionCount(); ++x)
                        row += split->GetTransactionAt(x)->GetPacketCount();
                }
            }
        }
        CTransferList* list = e.LoadZuvPage(z, 2);
        a.rows.emplace_back();
        a.shown.emplace_back();
        a.splits.emplace_back();
        a.bytes.emplace_back();
        for (int i = 0; list && i < list->GetCount(); ++i) {
            const CUSBTransfer* entry = list->GetAt(i);
            a.rows.back().push_back(rowOf.at(entry->GetSplitAt(0)));
            a.shown.back().push_back(!entry->IsHidden());
            a.splits.back().emplace_back();
            // A store transfer shown as it is keeps its bytes; a gathered
            // one adds up what each of its splits moved on its kind of
            // endpoint.
            const bool gathered = storeOf.at(entry->GetSplitAt(0)) != entry;
            int bytes = gathered ? 0 : entry->GetBytesTransferred();
            for (int k = 0; k < entry->GetSplitCount(); ++k) {
                a.splits.back().back().push_back(entry->GetSplitAt(k));
                a.entryOfSplit[entry->GetSplitAt(k)] = {z, i};
                if (gathered)
                    bytes += capturedpayload::OfSplit(*entry->GetSplitAt(k), entry->GetEndpointKind());
            }
            a.bytes.back().push_back(bytes);
            EXPECT_EQ(entry->GetBytesTransferred(), bytes) << "view page " << z << " entry " << i;
        }
    }
    return a;
}

// The row of the first shown entry after (z, o), or before it; -1 for none.
int NextShown(const SAssembled& a, int z, int o)
{
    for (size_t p = static_cast<size_t>(z); p < a.rows.size(); ++p, o = -1) {
        for (size_t i = static_cast<size_t>(o + 1); i < a.rows[p].size(); ++i) {
            if (a.shown[p][i])
                return a.rows[p][i];
        }
    }
    return -1;
}
int PrevShown(const SAssembled& a, int z, int o)
{
    for (int p = z; p >= 0; --p) {
        const int from = p == z ? o - 1 : static_cast<int>(a.rows[static_cast<size_t>(p)].size()) - 1;
        for (int i = from; i >= 0; --i) {
            if (a.shown[static_cast<size_t>(p)][static_cast<size_t>(i)])
                return a.rows[static_cast<size_t>(p)][static_cast<size_t>(i)];
        }
    }
    return -1;
}

class WalkerTest : public IndexedViewTest
{
protected:
    void CheckWalkers(bool filtered)
    {
        CTraceEngine& e = Engine();
        CSplitsFilterData filter;
        if (filtered) {
            filter.SetHideSOFs(1);
            filter.SetHideOutTransactions(1);
            m_settings.m_nViewerFiltering = 1;
            e.SetViewFilter(&filter);
        }
        ASSERT_TRUE(Builder().Build());
        // The scroll steps, item by item from the top down and from the end
        // up (a few hundred each way, over several view pages), answer from the item words: no view
        // page is assembled.
        constexpr size_t kSteps = 150;
        std::vector<std::pair<int, int>> forward;
        std::vector<std::pair<int, int>> backward;
        for (int page = 0, index = -1; forward.size() < kSteps;) {
            CTracePosition next;
            e.NextVisibleZuvTransfer(next, page, index);
            if (next.GetPage() == page && next.GetIndex() == index)
                break;
            page = next.GetPage();
            index = next.GetIndex();
            forward.emplace_back(page, index);
        }
        for (int page = e.GetZuvPageCount() - 1, index = 1 << 30; backward.size() < kSteps;) {
            CTracePosition prev;
            e.PreviousVisibleZuvTransfer(prev, page, index);
            if (prev.GetPage() == page && prev.GetIndex() == index)
                break;
            page = prev.GetPage();
            index = prev.GetIndex();
            backward.emplace_back(page, index);
        }
        EXPECT_EQ(e.GetLoadedZuvPageCount(), 0);
        const SAssembled a = Assemble(e);
        std::vector<std::pair<int, int>> shownEntries;
        for (size_t p = 0; p < a.shown.size(); ++p)
            for (size_t i = 0; i < a.shown[p].size(); ++i)
                if (a.shown[p][i])
                    shownEntries.emplace_back(static_cast<int>(p), static_cast<int>(i));
        using Entries = std::vector<std::pair<int, int>>;
        const auto n = static_cast<std::ptrdiff_t>(std::min(kSteps, shownEntries.size()));
        const Entries top(shownEntries.begin(), shownEntries.begin() + n);
        const Entries end(shownEntries.end() - n, shownEntries.end());
        EXPECT_EQ(forward, top);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, end);
        CNCXTransfers& w = Builder();
        int checked = 0;
        for (int z = 0; z < e.GetZuvPageCount(); z += 3) {
            const int n = static_cast<int>(a.rows[static_cast<size_t>(z)].size());
            for (int o = 0; o < n; ++o) {
                ASSERT_EQ(w.GetItemRow(z, o), a.rows[static_cast<size_t>(z)][static_cast<size_t>(o)]) << z << "/" << o;
                ASSERT_EQ(w.GetNextRow(z, o), NextShown(a, z, o)) << z << "/" << o;
                ASSERT_EQ(w.GetPrevRow(z, o), PrevShown(a, z, o)) << z << "/" << o;
                ++checked;
            }
            EXPECT_EQ(w.GetItemRow(z, n), -1);
        }
        EXPECT_GT(checked, 100);
        // The row before a row: the last shown entry before the entry that
        // holds the row.
        for (auto it = a.splitAtRow.begin(); it != a.splitAtRow.end(); std::advance(it, 1)) {
            if (it->first % 7 != 0)
                continue;
            const auto [z, o] = a.entryOfSplit.at(it->second);
            const int expected = PrevShown(a, z, o);
            ASSERT_EQ(w.GetRowBefore(it->first), expected < 0 ? it->first : expected) << "row " << it->first;
        }
        // A screen's rows from any entry's row: the assembled entries from
        // there on, each with the very splits of the assembled transfer.
        m_settings.m_nRowHeight = 20;
        m_settings.m_nViewMode = 0;
        for (int z = 1; z < e.GetZuvPageCount(); z += 5) {
            const int o = static_cast<int>(a.rows[static_cast<size_t>(z)].size()) / 2;
            int start = a.rows[static_cast<size_t>(z)][static_cast<size_t>(o)];
            auto rows = w.GetRows(start, &m_settings, 25 * 40, TRUE);
            ASSERT_FALSE(rows->entries.empty());
            // 40 entries fill the budget; the 41st passes it (fewer at the
            // end of the trace).
            std::vector<std::pair<int, int>> expected;
            for (size_t p = static_cast<size_t>(z); p < a.rows.size() && expected.size() < 41; ++p) {
                for (size_t i = p == static_cast<size_t>(z) ? static_cast<size_t>(o) : 0; i < a.rows[p].size(); ++i) {
                    if (a.shown[p][i] && expected.size() < 41)
                        expected.emplace_back(static_cast<int>(p), static_cast<int>(i));
                }
            }
            ASSERT_EQ(expected.size(), rows->entries.size());
            EXPECT_EQ(start, a.rows[static_cast<size_t>(expected[0].first)][static_cast<size_t>(expected[0].second)]);
            for (size_t k = 0; k < expected.size(); ++k) {
                const CNCXTransfers::SRowEntry& entry = rows->entries[k];
                ASSERT_EQ(entry.page, expected[k].first) << k;
                ASSERT_EQ(entry.ordinal, expected[k].second) << k;
                std::vector<const CUSBSplit*> got;
                for (int s = 0; s < entry.item->GetSplitCount(); ++s)
                    got.push_back(entry.item->GetSplitAt(s));
                EXPECT_EQ(got, a.splits[static_cast<size_t>(entry.page)][static_cast<size_t>(entry.ordinal)])
                    << "page " << entry.page << " entry " << entry.ordinal;
                EXPECT_EQ(entry.item->GetBytesTransferred(),
                          a.bytes[static_cast<size_t>(entry.page)][static_cast<size_t>(entry.ordinal)])
                    << "page " << entry.page << " entry " << entry.ordinal;
            }
        }
        // Scrolling back a screen: the ten shown items before an item come
        // first, then that item.
        for (int z = 2; z < e.GetZuvPageCount(); z += 7) {
            int o = static_cast<int>(a.rows[static_cast<size_t>(z)].size()) / 2;
            while (o > 0 && !a.shown[static_cast<size_t>(z)][static_cast<size_t>(o)])
                --o;
            const int row = a.rows[static_cast<size_t>(z)][static_cast<size_t>(o)];
            int back = row;
            for (int k = 0; k < 10; ++k) {
                const auto [pz, po] = a.entryOfSplit.at(a.splitAtRow.at(back));
                back = PrevShown(a, pz, po);
                ASSERT_GE(back, 0);
            }
            int start = row;
            auto rows = e.GetZuvDataRowsBefore(start, 25 * 10, TRUE);
            EXPECT_EQ(start, back) << "page " << z;
            ASSERT_GT(rows->entries.size(), 10u);
            EXPECT_EQ(rows->entries[10].page, z);
            EXPECT_EQ(rows->entries[10].ordinal, o);
        }
        e.SetViewFilter(nullptr);
    }
};

TEST_P(WalkerTest, WalkersAgreeWithTheAssembledPages)
{
    ASSERT_TRUE(Builder().IsIndexMode());
    CheckWalkers(false);
}

TEST_P(WalkerTest, WalkersAgreeWithTheAssembledPagesFiltered)
{
    ASSERT_TRUE(Builder().IsIndexMode());
    CheckWalkers(true);
}

// A view entry as the viewer draws it.
using SEntryFacts = std::tuple<int, int, int, int, int, int, int, bool>;
SEntryFacts FactsOf(const CUSBTransfer& t)
{
    return {t.GetType(),        t.GetDeviceAddress(),       t.GetEndpoint(), t.GetPacketCount(),
            t.GetSplitCount(),  t.GetBytesTransferred(),    t.GetNumber(),   t.IsHidden() != FALSE};
}

// The assembled pages in the view's order: each entry where it starts in
// the view's rows (entries laid one after the other), its facts, and the
// packet counts of its transactions split by split.
struct SViewEntry
{
    int page;
    int index;
    int viewRow;
    int rows;
    SEntryFacts facts;
    std::vector<std::vector<int>> packets;
};

// Where a split of a store transfer (store page, transfer, split) stands in
// the view (view page, entry, split).
using SSplitPlace = std::map<std::vector<int>, std::vector<int>>;

std::vector<SViewEntry> ViewEntries(CTraceEngine& e, SSplitPlace* places = nullptr)
{
    std::vector<SViewEntry> out;
    for (int z = 0; z < e.GetZuvPageCount(); ++z) {
        int row = e.GetZuvPage(z)->GetFirstRow();
        CTransferList* list = e.LoadZuvPage(z, 2);
        std::map<const CUSBSplit*, std::vector<int>> inView;
        for (int i = 0; places && list && i < list->GetCount(); ++i)
            for (int k = 0; k < list->GetAt(i)->GetSplitCount(); ++k)
                inView[list->GetAt(i)->GetSplitAt(k)] = {z, i, k};
        const CNCXTransfer* page = e.GetZuvPage(z);
        for (int s = page->m_nFirstStorePage; places && s <= page->m_nLastStorePage; ++s) {
            const int from = s == page->m_nFirstStorePage ? page->m_nFirstTransfer : 0;
            const int to = s == page->m_nLastStorePage ? page->m_nLastTransfer : e.GetPageTransferCount(s) - 1;
            for (int t = from; t <= to; ++t) {
                const CUSBTransfer* transfer = e.GetTransfer(s, t, 2);
                for (int k = 0; k < transfer->GetSplitCount(); ++k)
                    (*places)[{s, t, k}] = inView.at(transfer->GetSplitAt(k));
            }
        }
        for (int i = 0; list && i < list->GetCount(); ++i) {
            const CUSBTransfer* t = list->GetAt(i);
            SViewEntry v{z, i, row, 0, FactsOf(*t), {}};
            for (int s = 0; s < t->GetSplitCount(); ++s) {
                v.packets.emplace_back();
                for (int x = 0; x < t->GetSplitAt(s)->GetTransactionCount(); ++x) {
                    v.packets.back().push_back(t->GetSplitAt(s)->GetTransactionAt(x)->GetPacketCount());
                    v.rows += v.packets.back().back();
                }
            }
            row += v.rows;
            out.push_back(std::move(v));
        }
    }
    return out;
}

// The viewer's row questions in index mode: the item at a scroll number
// (a row of the view's order), the number of an item, the last item, and
// a screen of rows prepared for drawing, all answered from the item words,
// then checked against the assembled pages.
class ViewerRowsTest : public IndexedViewTest
{
protected:
    struct SAnswer
    {
        int row;
        std::vector<int> at;  // page, entry, split, transaction, packet
        int number;           // the view row of the entry found
    };
    struct SScreen
    {
        int first;
        int items;
        std::vector<std::pair<int, int>> keys;
        std::vector<SEntryFacts> facts;
        std::vector<int> firstRow;
    };

    void Check(bool filtered)
    {
        CTraceEngine& e = Engine();
        CSplitsFilterData filter;
        if (filtered) {
            filter.SetHideSOFs(1);
            filter.SetHideOutTransactions(1);
            m_settings.m_nViewerFiltering = 1;
            e.SetViewFilter(&filter);
        }
        m_settings.m_nVisibleLevels = 15;
        m_settings.m_nRowHeight = 20;
        m_settings.m_nViewMode = 0;
        ASSERT_TRUE(Builder().Build());
        e.SetZuvViewEnabled(TRUE);
        ASSERT_TRUE(e.IsZuvViewActive());
        const int lastPage = e.GetZuvPageCount() - 1;
        const int endRow = e.GetZuvPage(lastPage)->GetLastRow();
        // Scroll numbers spread over the trace, and the first rows of view
        // pages (where one page ends and the next begins).
        std::vector<int> rows;
        for (int k = 0; k < 61; ++k)
            rows.push_back(static_cast<int>(static_cast<long long>(endRow - 1) * k / 60));
        for (int z = 1; z <= lastPage; z += 4)
            rows.push_back(e.GetZuvPage(z)->GetFirstRow());
        std::vector<SAnswer> answers;
        for (int row : rows) {
            CTracePosition at;
            e.ZuvPositionFromRowNumber(at, row);
            CTracePosition top;
            top.Set(at.GetPage(), at.GetTransferIndex(), CTraceEngine::kMaskTransfer);
            answers.push_back({row,
                               {at.GetPage(), at.GetTransferIndex(), at.GetSplitIndex(), at.GetTransactionIndex(),
                                at.GetPacketIndex()},
                               e.GetRowNumber(top, TRUE)});
        }
        // A screen of 40 items at those places (a thumb dropped there) and
        // at the end.
        std::vector<SScreen> screens;
        auto prepare = [&](int first) {
            int packets = 0;
            SScreen screen{first, e.PrepareRows(first, 20, packets, 15, TRUE), {}, {}, {}};
            for (int i = 0; i < screen.items; ++i) {
                int page = -1;
                int index = -1;
                const CUSBTransfer* t = e.GetTransferRow(i, page, index);
                ASSERT_NE(t, nullptr);
                screen.keys.emplace_back(page, index);
                screen.facts.push_back(FactsOf(*t));
            }
            screen.firstRow = {e.GetFirstRowPosition().GetPage(), e.GetFirstRowPosition().GetTransferIndex()};
            screens.push_back(std::move(screen));
        };
        for (size_t k = 0; k < rows.size(); k += 6)
            prepare(rows[k]);
        CTracePosition last;
        e.GetLastVisibleTransfer(last);
        const int lastNumber = e.GetRowNumber(last, TRUE);
        prepare(lastNumber);
        // The rows drawn keep their store pages while the other holds let
        // go (their gathered transfers borrow the pages' splits).
        std::map<int, bool> inMemory;
        for (const auto& [page, index] : screens.back().keys) {
            const CNCXTransfer* z = e.GetZuvPage(page);
            for (int s = z->m_nFirstStorePage; s <= z->m_nLastStorePage; ++s)
                inMemory[s] = e.GetPage(s)->GetTransfers() != nullptr;
        }
        e.ClearRememberedHolds(CTraceEngine::HoldBrowse);
        e.ReleaseUnheldPages();
        for (const auto& [s, loaded] : inMemory)
            EXPECT_EQ(e.GetPage(s)->GetTransfers() != nullptr, loaded) << "store page " << s;
        for (int i = 0; i < screens.back().items; ++i) {
            int p = -1;
            int x = -1;
            EXPECT_EQ(FactsOf(*e.GetTransferRow(i, p, x)), screens.back().facts[static_cast<size_t>(i)]);
        }
        // Store positions (a transfer, a split of it) in the view, and back.
        std::map<std::vector<int>, std::vector<int>> toView;
        std::map<std::vector<int>, std::vector<int>> toStore;
        for (int s = 0, n = 0; s < e.GetPageCount(); ++s) {
            for (int t = 0; t < e.GetPageTransferCount(s); ++t) {
                if (n++ % 29 != 0)
                    continue;
                const int splits = e.GetTransfer(s, t, 2)->GetSplitCount();
                for (int k = -1; k < splits && k < 2; ++k) {
                    CTracePosition store;
                    store.Set(s, t, CTraceEngine::kMaskTransfer);
                    store.SetSplitIndex(k);
                    CTracePosition view;
                    e.StoreToZuvPosition(view, store);
                    toView[{s, t, k}] = {view.GetPage(), view.GetTransferIndex(), view.GetSplitIndex()};
                    CTracePosition back;
                    e.ZuvToStorePosition(back, view);
                    toStore[{s, t, k}] = {back.GetPage(), back.GetTransferIndex(), back.GetSplitIndex()};
                }
            }
        }
        ASSERT_GT(toView.size(), 50u);
        EXPECT_EQ(e.GetLoadedZuvPageCount(), 0) << "no view page was assembled";

        // The same questions answered by the assembled pages.
        SSplitPlace places;
        const std::vector<SViewEntry> entries = ViewEntries(e, &places);
        std::map<std::vector<int>, std::vector<int>> storeOf;
        for (const auto& [store, view] : places)
            storeOf[view] = store;
        for (const auto& [store, view] : toView) {
            const int k = store[2];
            std::vector<int> expected = places.at({store[0], store[1], k < 0 ? 0 : k});
            if (k < 0)
                expected[2] = -1;
            EXPECT_EQ(view, expected) << "store " << store[0] << "/" << store[1] << "/" << k;
            // Back from the view: the store transfer that holds that split
            // (the whole item: its first split's).
            std::vector<int> back = store;
            if (k < 0) {
                back = storeOf.at({expected[0], expected[1], 0});
                back[2] = -1;
            }
            EXPECT_EQ(toStore.at(store), back) << "store " << store[0] << "/" << store[1] << "/" << k;
        }
        ASSERT_FALSE(entries.empty());
        auto entryAt = [&](int row) -> size_t {
            for (size_t k = 0; k < entries.size(); ++k)
                if (row >= entries[k].viewRow && row < entries[k].viewRow + entries[k].rows)
                    return k;
            return entries.size();
        };
        for (const SAnswer& a : answers) {
            const size_t k = entryAt(a.row);
            ASSERT_LT(k, entries.size()) << "row " << a.row;
            const SViewEntry& v = entries[k];
            int offset = a.row - v.viewRow;
            std::vector<int> expected{v.page, v.index, -1, -1, -1};
            for (size_t s = 0; s < v.packets.size() && expected[2] < 0; ++s)
                for (size_t x = 0; x < v.packets[s].size() && expected[2] < 0; ++x) {
                    if (offset < v.packets[s][x])
                        expected = {v.page, v.index, static_cast<int>(s), static_cast<int>(x), offset};
                    else
                        offset -= v.packets[s][x];
                }
            EXPECT_EQ(a.at, expected) << "row " << a.row;
            EXPECT_EQ(a.number, v.viewRow) << "row " << a.row;
        }
        // The last shown entry closes the view.
        size_t lastShown = entries.size();
        for (size_t k = entries.size(); k-- > 0 && lastShown == entries.size();)
            if (!std::get<7>(entries[k].facts))
                lastShown = k;
        ASSERT_LT(lastShown, entries.size());
        EXPECT_EQ(std::make_pair(last.GetPage(), last.GetTransferIndex()),
                  std::make_pair(entries[lastShown].page, entries[lastShown].index));
        EXPECT_EQ(lastNumber, entries[lastShown].viewRow);
        // Each screen: the entry at its number, or the shown one before it
        // when the filter hides it (else the one after), then the shown
        // entries in order, 40 of them where the trace has them.
        for (const SScreen& screen : screens) {
            size_t k = entryAt(screen.first);
            ASSERT_LT(k, entries.size()) << "screen at " << screen.first;
            if (std::get<7>(entries[k].facts)) {
                size_t before = k;
                while (before > 0 && std::get<7>(entries[before].facts))
                    --before;
                if (!std::get<7>(entries[before].facts))
                    k = before;
            }
            std::vector<std::pair<int, int>> keys;
            std::vector<SEntryFacts> facts;
            for (; k < entries.size() && keys.size() < 40; ++k) {
                if (std::get<7>(entries[k].facts))
                    continue;
                keys.emplace_back(entries[k].page, entries[k].index);
                facts.push_back(entries[k].facts);
            }
            EXPECT_EQ(screen.keys, keys) << "screen at " << screen.first;
            EXPECT_EQ(screen.facts, facts) << "screen at " << screen.first;
            ASSERT_FALSE(keys.empty());
            EXPECT_EQ(screen.firstRow, (std::vector<int>{keys[0].first, keys[0].second}));
        }
        e.SetZuvViewEnabled(FALSE);
        e.SetViewFilter(nullptr);
    }
};

TEST_P(ViewerRowsTest, AThumbJumpAndAScreenOfRowsAssembleNoViewPage)
{
    ASSERT_TRUE(Builder().IsIndexMode());
    Check(false);
}

TEST_P(ViewerRowsTest, AThumbJumpAndAScreenOfRowsAssembleNoViewPageFiltered)
{
    ASSERT_TRUE(Builder().IsIndexMode());
    Check(true);
}

const STrace kTraces[] = {
    {"EndpointsBulk", [](CCaptureBuilder& b) { ScriptEndpointSession(b, 60000, 3); }, 2000, Flavour::Bulk},
    {"EndpointsMixed", [](CCaptureBuilder& b) { ScriptEndpointSession(b, 60000, 5); }, 1500, Flavour::Mixed},
    {"EndpointsSingleNoBreak", [](CCaptureBuilder& b) { ScriptEndpointSession(b, 60000, 9); }, 2500,
     Flavour::SingleAndNoBreak},
    {"EndpointsDeviceMissing", [](CCaptureBuilder& b) { ScriptEndpointSession(b, 40000, 11); }, 2000,
     Flavour::OneDeviceMissing},
    {"FullSpeedDownload", [](CCaptureBuilder& b) { ScriptFullSpeedTraffic(b, 60000, 17); }, 3000, Flavour::Bulk},
    {"HubSplits", [](CCaptureBuilder& b) { ScriptHubTraffic(b, 60000, 21, true); }, 3000, Flavour::Mixed, true},
    {"MixedTraffic", [](CCaptureBuilder& b) { ScriptTraffic(b, 60000, 41); }, 3000, Flavour::Mixed, true},
};

auto traceName = [](const ::testing::TestParamInfo<STrace>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Traces, IndexedViewTest, ::testing::ValuesIn(kTraces), traceName);
// The walkers read the indexes: the traces without split transactions.
INSTANTIATE_TEST_SUITE_P(Traces, WalkerTest, ::testing::ValuesIn(kTraces, kTraces + 5), traceName);
INSTANTIATE_TEST_SUITE_P(Traces, ViewerRowsTest, ::testing::ValuesIn(kTraces, kTraces + 5), traceName);

} // namespace

namespace {

// A trace of bulk traffic cut into a given number of store pages.
class BuildProgressTest : public ::testing::Test, public CStoreFixture
{
protected:
    void Make(int pages)
    {
        ScriptEndpointSession(m_script, 20000, 13);
        const size_t records = m_script.Records(1).size();
        Place((records + static_cast<size_t>(pages) - 1) / static_cast<size_t>(pages));
        m_doc = FreshDocument();
        ASSERT_EQ(m_doc->GetStore().GetPageCount(), pages);
        CTraceInventory& inventory = m_doc->GetInventory();
        std::vector<BYTE> table(4096, 0);
        for (int a = 2; a <= 4; ++a) {
            table[static_cast<size_t>(((a * 2 + 1) * 16) + 1)] = 1;
            table[static_cast<size_t>(((a * 2) * 16) + 2)] = 1;
            table[static_cast<size_t>(((a * 2 + 1) * 16) + 3)] = 1;
        }
        inventory.BuildEndpointLists(table.data());
        CEndpointConfig& config = m_doc->GetEndpointConfig();
        config.SetInventory(&inventory);
        for (int a = 2; a <= 4; ++a) {
            config.AddEntry(static_cast<BYTE>(a), 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
            config.AddEntry(static_cast<BYTE>(a), 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
            config.AddEntry(static_cast<BYTE>(a), 3, 1, CEndpointConfig::kTypeInterrupt, 8, FALSE, TRUE);
        }
        m_doc->GetEngine().GetZuvBuilder().SetEngine(&m_doc->GetEngine());
    }
    CTraceEngine& Engine() { return m_doc->GetEngine(); }

    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(BuildProgressTest, MoreThanTenStorePagesShowProgressThatCancels)
{
    Make(11);
    {
        platform::ScriptedProgress progress;
        platform::ScriptedBusyPump pump;
        ASSERT_TRUE(Engine().GetZuvBuilder().Build());
        ASSERT_EQ(progress.OpenCount(), 1u);
        const platform::ProgressRecord r = progress.Record(0);
        EXPECT_EQ(r.options.text, "Loading Non Control Transfers...");
        EXPECT_TRUE(r.options.cancelAllowed);
        EXPECT_EQ(r.options.maximum, 11u);
        EXPECT_EQ(r.positions.size(), 11u);
        EXPECT_TRUE(r.closed);
        // The display is kept alive once a store page.
        EXPECT_EQ(pump.Calls(), 11u);
        EXPECT_TRUE(Engine().HasZuvPages());
    }
    // Cancel half way (the pages now keep their indexes): no page is left,
    // and the build says so.
    ASSERT_TRUE(Engine().GetZuvBuilder().IsIndexMode());
    platform::ScriptedProgress progress;
    progress.CancelAfter(5);
    EXPECT_FALSE(Engine().GetZuvBuilder().Build());
    EXPECT_FALSE(Engine().HasZuvPages());
    EXPECT_EQ(progress.Record(0).positions.size(), 5u);
    // The same from the transfers.
    platform::ScriptedProgress again;
    again.CancelAfter(3);
    EXPECT_FALSE(Engine().GetZuvBuilder().BuildFromTransfers());
    EXPECT_FALSE(Engine().HasZuvPages());
}

TEST_F(BuildProgressTest, TenStorePagesShowNoWindow)
{
    Make(10);
    platform::ScriptedProgress progress;
    ASSERT_TRUE(Engine().GetZuvBuilder().Build());
    EXPECT_EQ(progress.OpenCount(), 0u);
    EXPECT_TRUE(Engine().HasZuvPages());
}

TEST_F(BuildProgressTest, WithoutACompleteDeviceThereAreNoPagesAndWalkersAnswerNothing)
{
    Make(10);
    CNCXTransfers& b = Engine().GetZuvBuilder();
    ASSERT_TRUE(b.Build());
    // Device 4's interrupt endpoint loses its entry: no device stays
    // complete once the others lose theirs too.
    CEndpointConfig& config = m_doc->GetEndpointConfig();
    config.RemoveAll();
    config.AddEntry(4, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    ASSERT_FALSE(config.HasCompleteDevice());
    EXPECT_EQ(b.GetItemRow(0, 0), -1);
    EXPECT_EQ(b.GetNextRow(0, 0), -1);
    EXPECT_EQ(b.GetPrevRow(0, 1), -1);
    EXPECT_EQ(b.GetRowBefore(123), 123);
    int start = 5;
    CDisplaySettings settings;
    EXPECT_TRUE(b.GetRows(start, &settings, 1000, TRUE)->entries.empty());
    EXPECT_EQ(start, 5);
    EXPECT_FALSE(b.Build());
    EXPECT_FALSE(Engine().HasZuvPages());
}

} // namespace

namespace {

TEST(ViewPageList, DetachingLeavesTheListToItsNewOwnerOnlyWhenNoHolderIsLeft)
{
    CNCXTransfer page;
    auto* list = new CTransferList;
    page.SetTransfers(list);
    page.Lock(4);
    EXPECT_FALSE(page.DetachTransfers());
    EXPECT_EQ(page.GetTransfers(), list);
    page.Unlock(4);
    ASSERT_TRUE(page.DetachTransfers());
    EXPECT_FALSE(page.HasTransfers());
    // The page no longer frees the list (a second free would stop the test
    // under the address sanitizer).
    delete list;
}

} // namespace

namespace {

using ViewPageHolds = IndexedViewTest;

// An assembled view page lists splits of its store pages: when the rows let
// their holds go (the store pages' holds cleared, the unheld pages
// released), the view page still held must keep whole transfers, and so
// must it after another holder (an export) held it and let it go.
TEST_P(ViewPageHolds, AHeldViewPageKeepsItsStorePagesWhenTheRowsLetGo)
{
    ASSERT_TRUE(Builder().Build());
    CTraceEngine& e = Engine();
    e.SetZuvViewEnabled(TRUE);
    const int last = e.GetZuvPageCount() - 1;
    ASSERT_GT(last, 0);
    const std::string before = Digest(e.LoadZuvPage(last, CTraceEngine::HoldBrowse));
    e.ClearRememberedHolds(CTraceEngine::HoldBrowse);
    e.ReleaseUnheldPages();
    EXPECT_EQ(Digest(e.LoadZuvPage(last, CTraceEngine::HoldBrowse)), before) << "after the rows let go";
    ASSERT_NE(e.LoadZuvPageTransient(last, CTraceEngine::HoldSave), nullptr);
    e.UnloadZuvPage(last, CTraceEngine::HoldSave);
    e.ClearRememberedHolds(CTraceEngine::HoldBrowse);
    e.ReleaseUnheldPages();
    EXPECT_EQ(Digest(e.LoadZuvPage(last, CTraceEngine::HoldBrowse)), before) << "after an export let go";
    // Every hold gone: the view page is dropped and assembled anew.
    e.ClearHoldsEverywhere(CTraceEngine::HoldBrowse);
    e.ReleaseAllUnheld();
    EXPECT_EQ(Digest(e.LoadZuvPage(last, CTraceEngine::HoldBrowse)), before) << "assembled anew";
    e.SetZuvViewEnabled(FALSE);
}

INSTANTIATE_TEST_SUITE_P(Traces, ViewPageHolds, ::testing::ValuesIn(kTraces, kTraces + 2), traceName);

} // namespace
