// The trace engine over scripted captures of several pages: pages held and
// released by holder bits, page relevance under the view filter, item and
// row numbers, walks over visible items, the viewer's rows and level
// conversion as a property of every item.
#include "app/capture/SplitsFilterData.h"
#include "app/model/DisplaySettings.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace capture_test;

namespace {

constexpr WORD kBrowse = CTraceEngine::HoldBrowse;
constexpr WORD kSearch = CTraceEngine::HoldSearch;
constexpr WORD kStatistics = CTraceEngine::HoldStatistics;

class EngineTest : public ::testing::Test, public CStoreFixture
{
protected:
    // A capture of about records records cut into pages of perPage.
    void Open(size_t records, unsigned seed, size_t perPage)
    {
        Capture(records, seed, perPage);
        m_doc = FreshDocument();
        Engine().SetViewFilter(&m_filter);
        Engine().SetDisplaySettings(&m_settings);
        // What the capture holds, as the run leaves it in the inventory.
        CTraceStore& store = m_doc->GetStore();
        CTraceInventory& inventory = m_doc->GetInventory();
        inventory.SetPageCount(store.GetPageCount());
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, 2));
            store.ComputePageStatistics(p);
            inventory.MergePageSummary(store.GetPage(p)->GetSummary());
            if (const CTraceContentStatistics* stats = store.GetPage(p)->GetStatistics())
                inventory.MergePageStatistics(*stats);
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
    }
    CTraceEngine& Engine() { return m_doc->GetEngine(); }
    CTracePage* Page(int p) { return m_doc->GetStore().GetPage(p); }
    bool Loaded(int p) { return Page(p) && Page(p)->GetTransfers() != nullptr; }

    // Every top-level item of the mask over the whole trace, page by page.
    std::vector<std::pair<int, int>> AllItems(DWORD mask)
    {
        std::vector<std::pair<int, int>> items;
        CTraceEngine& e = Engine();
        for (int p = 0; p < e.GetPageCount(); ++p) {
            int count = 0;
            switch (mask) {
            case 1:
                if (CTransferList* list = e.GetPageTransfers(p, kBrowse, TRUE)) {
                    list->BuildPacketList();
                    count = list->GetPacketLevelCount();
                }
                break;
            case 3:
                count = e.GetPageTransactionCount(p);
                break;
            case 7:
                count = e.GetPageSplitCount(p);
                break;
            default:
                count = e.GetPageTransferCount(p);
                break;
            }
            for (int i = 0; i < count; ++i)
                items.emplace_back(p, i);
        }
        return items;
    }

    CSplitsFilterData m_filter;
    CDisplaySettings m_settings;
    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(EngineTest, HolderBitsDecideWhichPagesStay)
{
    Open(12000, 3, 3000);
    CTraceEngine& e = Engine();
    ASSERT_GE(e.GetPageCount(), 3);
    // Loading twice with remembering notes the page once.
    ASSERT_TRUE(e.EnsurePageLoaded(0, kBrowse | kSearch, TRUE));
    ASSERT_TRUE(e.EnsurePageLoaded(0, kBrowse, TRUE));
    ASSERT_TRUE(e.EnsurePageLoaded(1, kBrowse, TRUE));
    EXPECT_EQ(e.GetRememberedCount(), 2);
    // The viewer clears browsing and statistics before a new screen: the
    // page still searched stays, the other goes.
    e.ClearRememberedHolds(kBrowse | kStatistics);
    e.ReleaseUnheldPages();
    EXPECT_TRUE(Loaded(0));
    EXPECT_FALSE(Loaded(1));
    EXPECT_EQ(e.GetRememberedCount(), 1);
    // Out of range: nothing, never an error.
    EXPECT_EQ(e.EnsurePageLoaded(-1, kBrowse, TRUE), 0);
    EXPECT_EQ(e.EnsurePageLoaded(e.GetPageCount(), kBrowse, TRUE), 0);
    EXPECT_EQ(e.GetTransfer(0, 1 << 20, kBrowse), nullptr);
    // The search page: held with bit 4 until released; releasing with none
    // set changes nothing.
    EXPECT_EQ(e.ReleaseSearchPage(), -1);
    e.HoldSearchPage(2);
    ASSERT_TRUE(e.EnsurePageLoaded(2, kBrowse, TRUE));
    e.ClearRememberedHolds(kBrowse);
    e.ReleaseUnheldPages();
    EXPECT_TRUE(Loaded(2));
    e.ReleaseSearchPage();
    EXPECT_EQ(e.GetSearchPage(), -1);
    EXPECT_FALSE(Loaded(2));
}

TEST_F(EngineTest, EditedPagesAreNotDroppedUnsaved)
{
    Open(8000, 5, 4000);
    CTraceEngine& e = Engine();
    CUSBTransfer* t = e.GetTransfer(0, 0, kBrowse);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(Page(0)->m_nState, CTracePage::StateWritten);
    t->SetBookmarkComment("edited");
    Page(0)->SetModified(TRUE);
    // The page's file data cannot hold the edit: the page stays in memory
    // with it rather than being read back without it.
    EXPECT_FALSE(e.ReleasePage(0, kBrowse));
    EXPECT_TRUE(Loaded(0));
    EXPECT_EQ(e.GetTransfer(0, 0, kBrowse)->GetBookmarkComment(), CString("edited"));
    // An unedited page goes as soon as its holder lets go.
    ASSERT_NE(e.GetTransfer(1, 0, kBrowse), nullptr);
    EXPECT_TRUE(e.ReleasePage(1, kBrowse));
    EXPECT_FALSE(Loaded(1));
}

TEST_F(EngineTest, HidingBothPortsLeavesNothingVisible)
{
    Open(9000, 7, 3000);
    CTraceEngine& e = Engine();
    m_filter.SetPortFiltered(1, TRUE);
    m_filter.SetPortFiltered(2, TRUE);
    e.SetFilterDirty(TRUE);
    e.RecomputePageRelevance();
    for (int p = 0; p < e.GetPageCount(); ++p) {
        EXPECT_EQ(e.IsPageRelevant(p), 0) << p;
        EXPECT_FALSE(Loaded(p)) << "decided without building page " << p;
    }
    CTracePosition last;
    e.GetLastVisibleItem(last, 15);
    EXPECT_EQ(last.GetPage(), 0);
    EXPECT_EQ(last.GetTransferIndex(), -1);
    int packets = -1;
    EXPECT_EQ(e.PrepareRows(0, 20, packets, 15, FALSE), 0);
    // Showing everything again makes every page relevant.
    m_filter.SetPortFiltered(1, FALSE);
    m_filter.SetPortFiltered(2, FALSE);
    e.SetFilterDirty(TRUE);
    for (int p = 0; p < e.GetPageCount(); ++p)
        EXPECT_EQ(e.IsPageRelevant(p), 1) << p;
    EXPECT_EQ(e.GetVisibleRowTotal(), m_doc->GetStore().GetLastItemIndex(e.GetPageCount() - 1) + 1);
}

// The decoders' searches for a device's next or previous transfer go by the
// device, not by what the view filter shows: hiding both ports changes
// nothing they find.
TEST_F(EngineTest, DeviceSearchesFindTheSameWhateverTheViewFilterHides)
{
    Open(12000, 7, 3000);
    CTraceEngine& e = Engine();
    const int pages = e.GetPageCount();
    ASSERT_GE(pages, 3);
    // From the last transfer of the first page and the first of the last.
    CTracePosition endOfFirst;
    endOfFirst.Set(0, e.GetPageTransferCount(0) - 1, 15);
    CTracePosition startOfLast;
    startOfLast.Set(pages - 1, 0, 15);
    // A device and endpoint of bulk or interrupt traffic past the first page.
    SUldCriteria criteria;
    bool found = false;
    for (int p = 1; p < pages && !found; ++p) {
        for (int t = 0; t < e.GetPageTransferCount(p) && !found; ++t) {
            const CUSBTransfer* transfer = e.GetTransfer(p, t, kBrowse);
            const CUSBSplit* split = transfer->GetSplitAt(0);
            if (transfer->GetType() != CUSBTransfer::TypeNone || !split || split->GetFieldValue(4) <= 0 ||
                split->GetFieldValue(5) <= 0 || split->GetHandshake() == CUSBPacket::PidNak)
                continue;
            criteria.address = split->GetFieldValue(4);
            criteria.endpoint = split->GetFieldValue(5);
            criteria.direction = split->GetDirection();
            found = true;
        }
    }
    ASSERT_TRUE(found);
    auto searches = [&] {
        std::vector<CTracePosition> out(3);
        e.FindNextDeviceTransferUld(out[0], endOfFirst, criteria);
        e.FindNextDeviceTransfer(out[1], endOfFirst, criteria.address, criteria.endpoint);
        e.FindPreviousDeviceTransfer(out[2], startOfLast, criteria.address, criteria.endpoint);
        return out;
    };
    const std::vector<CTracePosition> shown = searches();
    EXPECT_GT(shown[0].GetPage(), 0);
    EXPECT_GT(shown[1].GetPage(), 0);
    EXPECT_GE(shown[2].GetPage(), 0);
    EXPECT_LT(shown[2].GetPage(), pages - 1);

    m_filter.SetPortFiltered(1, TRUE);
    m_filter.SetPortFiltered(2, TRUE);
    e.SetFilterDirty(TRUE);
    e.RecomputePageRelevance();
    const std::vector<CTracePosition> hidden = searches();
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(hidden[i].GetPage(), shown[i].GetPage()) << i;
        EXPECT_EQ(hidden[i].GetTransferIndex(), shown[i].GetTransferIndex()) << i;
    }
}

TEST_F(EngineTest, WalksVisitEveryVisibleItemInOrder)
{
    Open(12000, 11, 3000);
    CTraceEngine& e = Engine();
    for (DWORD mask : {15u, 7u, 3u, 1u}) {
        const auto items = AllItems(mask);
        ASSERT_GT(items.size(), 20u) << mask;
        // Forward from before the first item to past the last.
        CTracePosition at;
        e.NextVisibleItem(at, mask, 0, -1);
        size_t n = 0;
        for (; n < items.size(); ++n) {
            ASSERT_EQ(std::make_pair(at.GetPage(), at.GetIndex()), items[n]) << "mask " << mask << " item " << n;
            CTracePosition next;
            e.NextVisibleItem(next, mask, at.GetPage(), at.GetIndex());
            if (n + 1 == items.size()) {
                // After the last: the starting position comes back.
                EXPECT_EQ(next.GetPage(), at.GetPage());
                EXPECT_EQ(next.GetIndex(), at.GetIndex());
            }
            at = next;
        }
        // Backward from the end.
        CTracePosition back;
        e.GetLastVisibleItem(back, mask);
        for (size_t k = items.size(); k-- > 0;) {
            ASSERT_EQ(std::make_pair(back.GetPage(), back.GetIndex()), items[k]) << "mask " << mask << " item " << k;
            CTracePosition previous;
            e.PreviousVisibleItem(previous, mask, back.GetPage(), back.GetIndex());
            back = previous;
        }
        e.ClearRememberedHolds(kBrowse);
        e.ReleaseUnheldPages();
    }
    // A mask outside the four gives a default position.
    CTracePosition other;
    e.NextVisibleItem(other, 31, 0, 0);
    EXPECT_EQ(other.GetLevelMask(), 15u);
    EXPECT_EQ(other.GetTransferIndex(), -1);
}

TEST_F(EngineTest, WalksSkipWhatTheFilterHides)
{
    Open(12000, 13, 3000);
    CTraceEngine& e = Engine();
    // Hide SOF packets: the packet walk never lands on one, and lands on
    // every other packet.
    m_filter.SetHideSOFs(1);
    m_settings.m_nVisibleLevels = 1;
    e.SetFilterDirty(TRUE);
    const auto items = AllItems(1);
    size_t visible = 0;
    for (const auto& [p, i] : items)
        visible += e.GetPacket(p, i, kBrowse)->IsHidden() ? 0 : 1;
    ASSERT_LT(visible, items.size());
    ASSERT_GT(visible, 0u);
    CTracePosition at;
    e.NextVisibleItem(at, 1, 0, -1);
    size_t walked = 0;
    for (;;) {
        CUSBPacket* packet = e.GetPacket(at.GetPage(), at.GetIndex(), kBrowse);
        ASSERT_NE(packet, nullptr);
        EXPECT_FALSE(packet->IsHidden());
        EXPECT_NE(packet->GetPid(), CUSBPacket::PidSof);
        ++walked;
        CTracePosition next;
        e.NextVisibleItem(next, 1, at.GetPage(), at.GetIndex());
        if (next.GetPage() == at.GetPage() && next.GetIndex() == at.GetIndex())
            break;
        at = next;
    }
    EXPECT_EQ(walked, visible);
}

TEST_F(EngineTest, RowNumbersAndPositionsAgree)
{
    Open(9000, 17, 3000);
    CTraceEngine& e = Engine();
    const int total = m_doc->GetStore().GetLastItemIndex(e.GetPageCount() - 1) + 1;
    for (DWORD mask : {1u, 3u, 7u, 15u}) {
        int previous = -1;
        for (int row = 0; row < total; row += 7) {
            CTracePosition pos;
            e.PositionFromRowNumber(pos, row, mask);
            ASSERT_GE(pos.GetPage(), 0);
            const int back = e.GetRowNumber(pos, FALSE);
            // Rows in the time lists and in tree order may name another
            // packet of the same item, never another page's.
            if (mask == 1) {
                EXPECT_EQ(back, row) << "mask " << mask;
            }
            EXPECT_GE(back, m_doc->GetStore().GetFirstItemIndex(pos.GetPage()));
            EXPECT_LE(back, m_doc->GetStore().GetLastItemIndex(pos.GetPage()));
            if (mask == 15) {
                EXPECT_GE(back, previous) << "rows of transfers in order";
            }
            previous = back;
        }
        e.ClearRememberedHolds(kBrowse);
        e.ReleaseUnheldPages();
    }
    // The row of a transfer row (split -1) is its first packet's.
    CTracePosition transfer;
    transfer.Set(1, 2, 15);
    CTracePosition firstPacket = transfer;
    firstPacket.SetSplitIndex(0);
    firstPacket.SetTransactionIndex(0);
    firstPacket.SetPacketIndex(0);
    EXPECT_EQ(e.GetRowNumber(transfer, FALSE), e.GetRowNumber(firstPacket, FALSE));
    // The rows run to the last visible item's end.
    EXPECT_EQ(e.GetTotalRows(1), total);
}

TEST_F(EngineTest, RowsOfAScreenFollowTheWalk)
{
    Open(12000, 19, 3000);
    CTraceEngine& e = Engine();
    int packets = 0;
    const int items = e.PrepareRows(0, 40, packets, 15, TRUE);
    // Twice the window in lines, one line per item with the line flag.
    EXPECT_EQ(items, 80);
    EXPECT_GT(packets, items);
    int page = -1;
    int index = -1;
    CUSBTransfer* first = e.GetTransferRow(0, page, index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(index, 0);
    for (int row = 1; row < items; ++row) {
        int p = -1;
        int i = -1;
        CUSBTransfer* t = e.GetTransferRow(row, p, i);
        ASSERT_NE(t, nullptr) << row;
        EXPECT_EQ(t, e.GetTransfer(p, i, kBrowse));
        EXPECT_TRUE(p > page || (p == page && i > index)) << "row " << row;
        page = p;
        index = i;
    }
    // A window that starts on a later page starts at the item of that row.
    const int row = m_doc->GetStore().GetFirstItemIndex(2) + 5;
    e.PrepareRows(row, 10, packets, 1, TRUE);
    EXPECT_EQ(e.GetFirstRowPosition().GetPage(), 2);
    EXPECT_EQ(e.GetFirstRowPosition().GetPacketIndex(), 5);
    // Only the pages of the window are held afterwards.
    EXPECT_LE(e.GetRememberedCount(), 2);
}

TEST_F(EngineTest, PacketRowsGoThroughTheTreeAndSkipLoneWrappers)
{
    Open(24000, 23, 6000);
    CTraceEngine& e = Engine();
    // The packet rows of the transfer view in tree order: every packet of
    // a transaction that is not a lone-item wrapper, in the first split of
    // a transfer other than a control transfer.
    int expected = 0;
    for (const auto& [p, i] : AllItems(15)) {
        const CUSBTransfer* t = e.GetTransfer(p, i, kBrowse);
        const int splits = t->GetType() == CUSBTransfer::TypeControl ? t->GetSplitCount() : 1;
        for (int s = 0; s < splits && s < t->GetSplitCount(); ++s) {
            const CUSBSplit* split = t->GetSplitAt(s);
            for (int x = 0; x < split->GetTransactionCount(); ++x) {
                if (split->GetTransactionAt(x)->GetType() != 20)
                    expected += split->GetTransactionAt(x)->GetPacketCount();
            }
        }
    }
    ASSERT_GT(expected, 100);
    CTracePosition at;
    at.Set(0, 0, 15);
    at.SetPacketIndex(-1);
    CTracePosition first;
    e.NextPacketRow(first, at, 15);
    at = first;
    int steps = 1;
    for (;;) {
        const CUSBTransfer* t = e.GetTransfer(at.GetPage(), at.GetTransferIndex(), kBrowse);
        ASSERT_NE(t, nullptr);
        const CUSBTransaction* x = t->GetSplitAt(at.GetSplitIndex())->GetTransactionAt(at.GetTransactionIndex());
        ASSERT_NE(x, nullptr);
        EXPECT_NE(x->GetType(), 20) << "a lone packet has no packet row of its own";
        ASSERT_NE(x->GetPacketAt(at.GetPacketIndex()), nullptr);
        CTracePosition next;
        e.NextPacketRow(next, at, 15);
        if (!(next != at))
            break;
        // And back again.
        CTracePosition back;
        e.PreviousPacketRow(back, next, 15);
        EXPECT_FALSE(back != at) << "step " << steps;
        at = next;
        ++steps;
    }
    EXPECT_EQ(steps, expected);
}

// Level conversion as a property: for every item of generated traces,
// converting its position to another mask and back gives the position
// again. Packet rows (mask 1) name one packet and come back exactly from
// every mask; a transaction row comes back from the split and transfer
// masks, a split row from the transfer mask.
class ConversionProperty : public EngineTest, public ::testing::WithParamInterface<unsigned>
{
};

TEST_P(ConversionProperty, ThereAndBackAgain)
{
    Open(6000, GetParam(), 2000);
    CTraceEngine& e = Engine();
    const std::vector<std::tuple<DWORD, DWORD>> roundTrips = {
        {1, 3}, {1, 7}, {1, 15}, {3, 7}, {3, 15}, {7, 15},
    };
    int checked = 0;
    for (const auto& [from, to] : roundTrips) {
        for (const auto& [p, i] : AllItems(from)) {
            CTracePosition start;
            start.Set(p, i, from);
            if (from == 3)
                start.SetPacketIndex(0);
            if (from == 7) {
                start.SetTransactionIndex(0);
                start.SetPacketIndex(0);
            }
            CTracePosition there;
            CTracePosition back;
            e.ConvertPosition(there, start, to);
            ASSERT_EQ(there.GetLevelMask(), to);
            ASSERT_EQ(there.GetPage(), p) << "a conversion never changes the page";
            e.ConvertPosition(back, there, from);
            ASSERT_EQ(back.GetLevelMask(), from);
            EXPECT_EQ(back.GetIndex(), i) << "mask " << from << " -> " << to << " page " << p << " item " << i;
            EXPECT_EQ(back.GetPacketIndex(), start.GetPacketIndex());
            ++checked;
        }
        e.ClearRememberedHolds(kBrowse);
        e.ReleaseUnheldPages();
    }
    EXPECT_GT(checked, 300);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConversionProperty, ::testing::Values(29u, 31u, 37u));

} // namespace

namespace {

// Which pages may hold what a filter lets through, from the pages' summaries
// alone (pages not built, no item words): the quick test takes a page as
// surely relevant when it holds what the filter cannot hide by address, and
// the summary test decides the others.
TEST(RelevanceMap, PacketsWithoutADeviceAddressKeepAPageRelevant)
{
    constexpr int kFull = 1;
    constexpr WORD kDataPids = 0x8888;
    constexpr WORD kAck = 1u << CUSBPacket::PidAck;
    struct SCase
    {
        const char* what;
        WORD errant;       // packets without a device address, full speed
        bool hideOut;      // OUT packets hidden (with every other non-data PID)
        bool hideFull;     // full speed hidden
        BYTE relevant;
    };
    const SCase cases[] = {
        {"data packets without an address", kDataPids, false, false, 1},
        {"data packets without an address, OUT hidden", kDataPids, true, false, 1},
        {"data packets without an address at a hidden speed", kDataPids, false, true, 0},
        {"a handshake without an address", kAck, false, false, 1},
        {"a handshake without an address, OUT hidden", kAck, true, false, 0},
        {"nothing without an address", 0, false, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTraceEngine engine;
        CTraceStore store;
        engine.SetStore(&store);
        auto page = std::make_unique<CTracePage>();
        page->m_nState = CTracePage::StateReleased;
        CTraceContentSummary& sum = page->GetSummary();
        sum.SetSpeeds(1u << kFull);
        sum.SetPorts(1);
        sum.SetErrantMask(kFull, c.errant);
        store.AddPage(page.release());
        // The filter hides SOFs and every device: what is left is what has
        // no address.
        CSplitsFilterData filter;
        filter.SetHideSOFs(1);
        filter.SetHideNonDataPackets(c.hideOut ? 1 : 0);
        filter.SetSpeedFiltered(kFull, c.hideFull ? TRUE : FALSE);
        for (int address = 0; address < 128; ++address)
            filter.SetDeviceFiltered(static_cast<BYTE>(address), TRUE);
        CByteArray map;
        engine.BuildRelevanceMap(&filter, map);
        ASSERT_EQ(map.GetSize(), 1);
        EXPECT_EQ(map[0], c.relevant);
    }
}

} // namespace

namespace {

// The device searches of the script decoding keep to the endpoint they are
// given (0xFF: any endpoint of the device), forward and backward, and pass
// over what the device refused.
TEST_F(EngineTest, DeviceSearchesKeepToTheirEndpoint)
{
    Open(12000, 7, 3000);
    CTraceEngine& e = Engine();
    struct SFound
    {
        int page = -1;
        int index = -1;
    };
    // Every answering transfer of the trace, in order, with its device and
    // endpoint.
    struct SItem
    {
        int page;
        int index;
        int address;
        int endpoint;
    };
    std::vector<SItem> items;
    for (int p = 0; p < e.GetPageCount(); ++p)
        for (int t = 0; t < e.GetPageTransferCount(p); ++t) {
            const CUSBTransfer* transfer = e.GetTransfer(p, t, kBrowse);
            const CUSBSplit* split = transfer ? transfer->GetSplitAt(0) : nullptr;
            if (!split)
                continue;
            const CUSBTransaction* first = split->GetTransactionAt(0);
            const int handshake = transfer->GetType() == CUSBTransfer::TypeNone
                                      ? (split->GetType() == CUSBSplit::TypePlain && first ? first->GetHandshakePid()
                                                                                           : split->GetHandshake())
                                      : 0;
            if (transfer->GetType() == CUSBTransfer::TypeNone &&
                (handshake == CUSBPacket::PidNak || handshake == CUSBPacket::PidStall ||
                 (split->GetType() == CUSBSplit::TypePlain && (!first || first->GetType() == CUSBTransaction::TypePing))))
                continue;
            items.push_back({p, t, split->GetFieldValue(4), split->GetFieldValue(5)});
        }
    // A device with traffic on two endpoints or more.
    int address = -1;
    int endpoint = -1;
    for (const SItem& a : items)
        for (const SItem& b : items)
            if (address < 0 && a.address == b.address && a.address > 0 && a.endpoint != b.endpoint && b.endpoint > 0) {
                address = b.address;
                endpoint = b.endpoint;
            }
    ASSERT_GE(address, 0);
    auto expected = [&](size_t from, int wanted, bool forward) {
        SFound f;
        for (size_t k = from; k < items.size(); forward ? ++k : --k) {
            if (k != from && items[k].address == address && (wanted == 0xFF || items[k].endpoint == wanted))
                return SFound{items[k].page, items[k].index};
            if (!forward && k == 0)
                break;
        }
        return f;
    };
    int checked = 0;
    for (size_t k = 0; k < items.size(); k += items.size() / 40 + 1) {
        CTracePosition at;
        at.Set(items[k].page, items[k].index, 15);
        for (int wanted : {endpoint, 0xFF}) {
            for (bool forward : {true, false}) {
                CTracePosition out;
                if (forward)
                    e.FindNextDeviceTransfer(out, at, address, wanted);
                else
                    e.FindPreviousDeviceTransfer(out, at, address, wanted);
                const SFound want = expected(k, wanted, forward);
                EXPECT_EQ(out.GetPage(), want.page) << k << " " << wanted << " " << forward;
                if (want.page >= 0) {
                    EXPECT_EQ(out.GetTransferIndex(), want.index) << k << " " << wanted << " " << forward;
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 40);
}

} // namespace
