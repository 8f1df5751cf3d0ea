// The non-control view read from the store pages' content indexes: the page
// division made from the indexes against the one made from the assembled
// store transfers, and the row walkers against a walk over the assembled
// pages, over generated traces.
#include "app/exerciser/EndpointConfig.h"
#include "app/model/DisplaySettings.h"
#include "app/tracedoc/NCXTransfers.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/Progress.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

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

const STrace kTraces[] = {
    {"EndpointsBulk", [](CCaptureBuilder& b) { ScriptEndpointSession(b, 60000, 3); }, 2000, Flavour::Bulk},
    {"EndpointsMixed", [](CCaptureBuilder& b) { ScriptEndpointSession(b, 60000, 5); }, 1500, Flavour::Mixed},
    {"EndpointsSingleNoBreak", [](CCaptureBuilder& b) { ScriptEndpointSession(b, 60000, 9); }, 2500,
     Flavour::SingleAndNoBreak},
    {"EndpointsDeviceMissing", [](CCaptureBuilder& b) { ScriptEndpointSession(b, 40000, 11); }, 2000,
     Flavour::OneDeviceMissing},
    {"HubSplits", [](CCaptureBuilder& b) { ScriptHubTraffic(b, 60000, 21, true); }, 3000, Flavour::Mixed, true},
    {"MixedTraffic", [](CCaptureBuilder& b) { ScriptTraffic(b, 60000, 41); }, 3000, Flavour::Mixed, true},
    {"FullSpeedDownload", [](CCaptureBuilder& b) { ScriptFullSpeedTraffic(b, 60000, 17); }, 3000, Flavour::Bulk},
};

INSTANTIATE_TEST_SUITE_P(Traces, IndexedViewTest, ::testing::ValuesIn(kTraces),
                         [](const ::testing::TestParamInfo<STrace>& info) { return std::string(info.param.name); });

} // namespace
