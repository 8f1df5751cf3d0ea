// The scroll thumb in the non-control transfer view over store pages that
// keep their item words: the item under the thumb and the view's last
// number come from the item words, assembling no view page, and they are
// the assembled pages' items.
#include "app/exerciser/EndpointConfig.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/TraceScroll.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

using namespace capture_test;

namespace {

// Drops the scroll thumb along the whole bar while the view has no page assembled, then assembles
// the view's pages and walks them to find which item each number belongs to. The order matters:
// the walk loads the pages, so the check that scrolling loaded none has to come first. The fixture
// readies the store, endpoint lists, filter and view builder, and its parameter switches the
// filter. The device number has to agree between the traffic, the endpoint table and the endpoint
// entries.
constexpr int kDevice = 5;

// Full-speed traffic of one device between SOFs: bulk IN reads ending
// short with NAKs between, bulk OUT writes, interrupt reports, control
// reads.
void ScriptDevice(CCaptureBuilder& b)
{
    b.SetPort(1);
    // A fixed seed gives the same traffic in every run, so a failing number can be looked up
    // again. The arithmetic is unsigned and wraps; the shift drops the low bits, which repeat
    // quickly in a generator of this kind.
    std::uint32_t x = 777;
    auto next = [&] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    auto payload = [](int n) { return std::vector<BYTE>(static_cast<size_t>(n), static_cast<BYTE>(n)); };
    BYTE toggle = kData0;
    auto flip = [&] {
        const BYTE t = toggle;
        toggle = toggle == kData0 ? kData1 : kData0;
        return t;
    };
    int frame = 0;
    // The margin of 100 keeps a pass from carrying the count over 20000: the longest one is an SOF
    // and four bulk reads, each after a NAKed one, 1 + 4 * (2 + 3) = 21 packets.
    while (b.Records(1).size() + 100 <= 20000) {
        b.Sof(frame++ & 0x7FF, kFull);
        switch (next() % 6) {
        case 0:
            b.Transaction(kSetup, kDevice, 0, kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kAck, kFull);
            b.Transaction(kIn, kDevice, 0, kData1, payload(18), kAck, kFull);
            b.Transaction(kOut, kDevice, 0, kData1, {}, kAck, kFull);
            break;
        case 1:
            b.Transaction(kIn, kDevice, 3, flip(), payload(8), kAck, kFull);
            break;
        case 2: {
            const int n = 1 + static_cast<int>(next() % 3);
            for (int i = 0; i < n; ++i)
                b.Transaction(kOut, kDevice, 2, flip(), payload(i + 1 == n ? 20 : 64), kAck, kFull);
            break;
        }
        default: {
            const int n = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < n; ++i) {
                // A NAKed IN carries no data and so leaves the toggle where it is.
                if (next() % 3 == 0)
                    b.Transaction(kIn, kDevice, 1, kNak, kFull);
                b.Transaction(kIn, kDevice, 1, flip(), payload(i + 1 == n ? 10 : 64), kAck, kFull);
            }
            break;
        }
        }
    }
    b.Finish();
}

struct SEntry
{
    int page;
    int index;
    int number;  // its first row in the view's order
    int rows;
    bool hidden;
};

class NonControlThumb : public ::testing::TestWithParam<bool>, public CStoreFixture
{
protected:
    void SetUp() override
    {
        ScriptDevice(m_script);
        Place(1000);
        m_doc = FreshDocument();
        CTraceStore& store = m_doc->GetStore();
        // Every store page built once: each then keeps its item words.
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, 2));
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
        // One byte per device, direction and endpoint, 128 * 2 * 16 = 4096. IN is the odd half:
        // device 5 endpoint 1 IN is (5 * 2 + 1) * 16 + 1 = 177, endpoint 2 OUT is 162. Endpoint 0
        // stays unmarked.
        std::vector<BYTE> table(4096, 0);
        table[((kDevice * 2 + 1) * 16) + 1] = 1;
        table[((kDevice * 2) * 16) + 2] = 1;
        table[((kDevice * 2 + 1) * 16) + 3] = 1;
        CTraceInventory& inventory = m_doc->GetInventory();
        inventory.BuildEndpointLists(table.data());
        CEndpointConfig& config = m_doc->GetEndpointConfig();
        config.SetInventory(&inventory);
        config.AddEntry(kDevice, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        config.AddEntry(kDevice, 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        config.AddEntry(kDevice, 3, 1, CEndpointConfig::kTypeInterrupt, 64, FALSE, TRUE);
        m_settings.m_nVisibleLevels = 15;
        m_settings.m_nRowHeight = 20;
        if (GetParam()) {
            m_filter.SetHideSOFs(1);
            m_filter.SetHideOutTransactions(1);
            m_settings.m_nViewerFiltering = 1;
        }
        Engine().SetDisplaySettings(&m_settings);
        Engine().SetViewFilter(GetParam() ? &m_filter : nullptr);
        Engine().GetZuvBuilder().SetEngine(&Engine());
        ASSERT_TRUE(Engine().GetZuvBuilder().Build());
        ASSERT_TRUE(Engine().GetZuvBuilder().IsIndexMode());
        Engine().SetZuvViewEnabled(TRUE);
        ASSERT_TRUE(Engine().IsZuvViewActive());
    }
    void TearDown() override
    {
        // Runs also after a SetUp that stopped at an assertion, hence the check of the document.
        if (m_doc)
            Engine().SetViewFilter(nullptr);
    }
    CTraceEngine& Engine() { return m_doc->GetEngine(); }

    // The assembled pages' entries in the view's order.
    std::vector<SEntry> Entries()
    {
        std::vector<SEntry> out;
        for (int z = 0; z < Engine().GetZuvPageCount(); ++z) {
            // Numbers run on from the page's first row by the packets of each item, hidden ones
            // included: after 100, an item of three packets puts the next at 103.
            int row = Engine().GetZuvPage(z)->GetFirstRow();
            CTransferList* list = Engine().LoadZuvPage(z, 2);
            for (int i = 0; list && i < list->GetCount(); ++i) {
                const CUSBTransfer* t = list->GetAt(i);
                int rows = 0;
                for (int s = 0; s < t->GetSplitCount(); ++s)
                    for (int r = 0; r < t->GetSplitAt(s)->GetTransactionCount(); ++r)
                        rows += t->GetSplitAt(s)->GetTransactionAt(r)->GetPacketCount();
                out.push_back({z, i, row, rows, t->IsHidden() != FALSE});
                row += rows;
            }
        }
        return out;
    }

    // Settings and filter are declared before the document, so they outlive the engine that was
    // given their addresses.
    CDisplaySettings m_settings;
    CSplitsFilterData m_filter;
    std::unique_ptr<CTransfersDoc> m_doc;
};

// The thumb dropped at places over the whole bar: the item at its number
// (the shown one before it when the filter hides it, else the one after).
TEST_P(NonControlThumb, TheItemUnderTheThumbComesFromTheItemWords)
{
    CEngineScrollItems items(Engine(), m_settings);
    CTraceScroller scroller(items);
    scroller.UpdateRange();
    const LONGLONG last = scroller.GetScale().GetLastItem();
    ASSERT_GT(last, 1000);
    std::vector<std::pair<LONGLONG, std::pair<int, int>>> landed;
    for (int k = 0; k <= 40; ++k) {
        // Bar units may be coarser than item numbers, so the number checked later is the one the
        // scroller reports and not last * k / 40.
        const int bar = scroller.GetScale().ToBar(last * k / 40);
        scroller.Scroll(tracescroll::kThumbPosition, 600, FALSE, bar);
        const CTracePosition first = scroller.GetFirstItem();
        landed.push_back({scroller.GetPosition(), {first.GetPage(), first.GetIndex()}});
    }
    // Has to come before Entries, which loads the view pages.
    EXPECT_EQ(Engine().GetLoadedZuvPageCount(), 0) << "no view page was assembled";

    const std::vector<SEntry> entries = Entries();
    size_t lastShown = entries.size();
    for (size_t k = entries.size(); k-- > 0 && lastShown == entries.size();)
        if (!entries[k].hidden)
            lastShown = k;
    ASSERT_LT(lastShown, entries.size());
    EXPECT_EQ(last, entries[lastShown].number + entries[lastShown].rows - 1);
    for (const auto& [number, at] : landed) {
        size_t k = 0;
        // An entry covers number to number + rows - 1: with 100 and three rows, 102 is still in it
        // and 103 belongs to the next.
        while (k < entries.size() && number >= entries[k].number + entries[k].rows)
            ++k;
        ASSERT_LT(k, entries.size()) << number;
        if (entries[k].hidden) {
            size_t shown = k;
            // The walk back halts at entry 0 even when that is hidden; only then does the search
            // turn forward. With 0 and 1 hidden and 2 shown, k = 1 goes to 0 and ends at 2.
            while (shown > 0 && entries[shown].hidden)
                --shown;
            if (entries[shown].hidden)
                while (shown < entries.size() && entries[shown].hidden)
                    ++shown;
            k = shown;
        }
        ASSERT_LT(k, entries.size()) << number;
        EXPECT_EQ(at, std::make_pair(entries[k].page, entries[k].index)) << "thumb at " << number;
    }
}

INSTANTIATE_TEST_SUITE_P(Filter, NonControlThumb, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

} // namespace
