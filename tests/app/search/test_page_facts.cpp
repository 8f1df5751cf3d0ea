// The flat facts of a page's items: counting them gives the records, times
// and frames the item walk gives, over whole pages and any part of one, on
// scripted sessions and the example trace; a page walked a window at a time
// holds the facts its whole build holds; a list whose transfers change
// drops its facts.
#include "app/capture/PageFacts.h"
#include "app/capture/StatisticsCollection.h"
#include "app/model/DataPattern.h"
#include "app/model/ItemPools.h"
#include "support/ExampleTraceDoc.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace capture_test;

namespace {

// Rows of a page to cut it at: every row, or about limit of them evenly
// spread.
std::vector<CTracePosition> FactsCutRows(int page, const CTransferList& list, size_t limit)
{
    std::vector<CTracePosition> rows = PageRows(page, list);
    // A page with few rows comes back whole, even an empty one, so rows.back() below is reached
    // only when there is at least one row.
    if (rows.size() <= limit)
        return rows;
    std::vector<CTracePosition> some;
    // Rounding the step up keeps the picked rows within the limit: 1000 rows with a limit of 120
    // give a step of 1000 / 120 + 1 = 9 and so 112 rows, 0, 9, 18 up to 999.
    const size_t step = rows.size() / limit + 1;
    for (size_t i = 0; i < rows.size(); i += step)
        some.push_back(rows[i]);
    // The last row is a cut wherever the stride ended. It can be in the list already, as row 999
    // of 1000 is with a step of 9; its ranges are then just counted twice.
    some.push_back(rows.back());
    return some;
}

// What a page counts: whole, and from the start to each cut row and from
// each cut row to the end.
std::vector<std::vector<BYTE>> FactsPageCounts(int page, const CTransferList& list,
                                               const std::vector<CTracePosition>& cuts)
{
    // The order of the counts tells which one failed: entry 0 is the whole page, entries 2k + 1
    // and 2k + 2 are the parts before and after cut k, and the last entry is the page counted
    // through BeginPage. With 3 cuts there are 8 entries, and entry 4 runs from cut 1 to the end.
    std::vector<std::vector<BYTE>> counts;
    CStatisticsCollection c;
    c.CollectPage(page, &list);
    counts.push_back(StoredBytes(c));
    for (const CTracePosition& cut : cuts) {
        // A null bound stands for the page's own start or end, so each cut is tested once as an
        // end and once as a start.
        c.CollectPageRange(page, &list, nullptr, &cut);
        counts.push_back(StoredBytes(c));
        c.CollectPageRange(page, &list, &cut, nullptr);
        counts.push_back(StoredBytes(c));
    }
    // A page counted as one part through BeginPage/AddTransfers.
    c.BeginPage(page);
    c.AddTransfers(list);
    c.EndPage();
    counts.push_back(StoredBytes(c));
    return counts;
}

// Counting the page's facts gives, byte for byte, what walking its items
// gives (the items' walk counts the list once its facts are dropped).
void ExpectFactsCountAsItems(int page, CTransferList& list, const std::string& where)
{
    // A failed ASSERT leaves only this function, so the calling test still goes on to unlock and
    // release the page.
    ASSERT_NE(list.GetFacts(), nullptr) << where;
    // The cuts are chosen once and used for both passes, so entry i means the same range in each.
    // At most 121 cuts give at most 244 counts a pass.
    const std::vector<CTracePosition> cuts = FactsCutRows(page, list, 120);
    const auto fromFacts = FactsPageCounts(page, list, cuts);
    list.DropFacts();
    ASSERT_EQ(list.GetFacts(), nullptr);
    const auto fromItems = FactsPageCounts(page, list, cuts);
    // The facts are taken again so that the list goes back to the caller with facts, as it came.
    list.AppendFacts();
    ASSERT_NE(list.GetFacts(), nullptr);
    // The loop indexes both vectors by the size of the first, so the sizes have to agree before it
    // runs.
    ASSERT_EQ(fromFacts.size(), fromItems.size());
    for (size_t i = 0; i < fromFacts.size(); ++i)
        EXPECT_TRUE(fromFacts[i] == fromItems[i]) << where << ", count " << i << " of " << fromFacts.size();
}

std::string PayloadHex(const BYTE* bytes, size_t n)
{
    CDataPattern payload;
    payload.SetBytes(bytes, static_cast<int>(n));
    return ":" + payload.GetHexText().str();
}

// Every value the facts hold for each transfer and what lies below it,
// ranges given as counts: transfer by transfer, independent of where the
// transfer's items lie in the arrays.
std::vector<std::string> FactsTransferTexts(const CPageFacts& f)
{
    std::vector<std::string> texts;
    char buffer[256];
    // Only the count and the codes are written, never r.first, as that index depends on what else
    // is in the arrays. Codes 7 and 9 give "[7 9 ]" whether they start at index 0 or at 40.
    auto codes = [&](CPageFacts::SRange r) {
        std::string s = "[";
        for (uint32_t i = 0; i < r.count; ++i)
            s += std::to_string(f.errorCodes[r.first + i]) + " ";
        return s + "]";
    };
    for (size_t t = 0; t < f.GetTransferCount(); ++t) {
        const CPageFacts::STransfers& tr = f.transfers;
        // Durations and times are printed with %a, hexadecimal floating point, which loses no
        // digits: equal texts mean equal values, with no rounding to hide a small difference.
        std::snprintf(buffer, sizeof(buffer), "T%d %d %d %d %d %d %d %d %a", tr.type[t], tr.requestType[t],
                      tr.request[t], tr.port[t], tr.speed[t], tr.address[t], tr.incomplete[t], tr.bytes[t],
                      tr.duration[t]);
        std::string text = buffer + codes(tr.errorCodes[t]);
        // The ranges nest: a transfer's range indexes the page-wide split array, a split's range
        // the transaction array, and a transaction's range the packet array. The indexes s, x and
        // k are therefore positions in the whole arrays, not within the parent.
        for (uint32_t s = tr.splits[t].first; s < tr.splits[t].first + tr.splits[t].count; ++s) {
            const CPageFacts::SSplits& sp = f.splits;
            std::snprintf(buffer, sizeof(buffer), " S%d %d %d %d", sp.type[s], sp.port[s], sp.address[s],
                          sp.endpoint[s]);
            text += buffer + codes(sp.errorCodes[s]);
            const CPageFacts::SRange xr = sp.transactions[s];
            for (uint32_t x = xr.first; x < xr.first + xr.count; ++x) {
                const CPageFacts::STransactions& tx = f.transactions;
                std::snprintf(buffer, sizeof(buffer), " X%d %d %d %d %d %d %d %d %d %d %d %a %a", tx.type[x],
                              tx.tokenKind[x], tx.port[x], tx.speed[x], tx.address[x], tx.endpoint[x],
                              tx.handshake[x], tx.hasData[x], tx.realPackets[x], tx.dataLength[x], tx.byteCount[x],
                              tx.duration[x], tx.interPacketDelay[x]);
                text += buffer + codes(tx.errorCodes[x]);
                const CPageFacts::SRange kr = tx.packets[x];
                for (uint32_t k = kr.first; k < kr.first + kr.count; ++k) {
                    const CPageFacts::SPackets& p = f.packets;
                    std::snprintf(buffer, sizeof(buffer), " P%d %d %d %d %d %d %d %u %a %a %a %d", p.isPacket[k],
                                  p.code[k], p.port[k], p.speed[k], p.address[k], p.endpoint[k], p.frame[k],
                                  static_cast<unsigned>(p.errors[k]), p.time[k], p.duration[k], p.idle[k],
                                  p.payloadLength[k]);
                    text += buffer;
                    // An opaque payload has no plain bytes in the facts, so its offset is not
                    // followed. The printed length still carries the kOpaque mark, which keeps
                    // such a packet distinct in the text.
                    if (p.payloadLength[k] != CPageFacts::kOpaque)
                        text += PayloadHex(f.payloads.data() + p.payloadOffset[k], p.payloadLength[k]);
                }
            }
        }
        texts.push_back(text);
    }
    return texts;
}

struct SFactsSession
{
    const char* name;
    std::function<void(CCaptureBuilder&)> script;
    // Handed to Place, which divides the session into pages.
    size_t perPage;
};

const std::vector<SFactsSession>& FactsSessions()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<SFactsSession> sessions = {
        {"mixed", [](CCaptureBuilder& b) { ScriptMixedSession(b); }, 100000},
        {"example", [](CCaptureBuilder& b) { ScriptExampleSession(b); }, 100000},
        {"enumeration", [](CCaptureBuilder& b) { ScriptEnumerationSession(b); }, 100000},
        {"traffic", [](CCaptureBuilder& b) { ScriptTraffic(b, 12000, 5); }, 3000},
        {"full speed", [](CCaptureBuilder& b) { ScriptFullSpeedTraffic(b, 12000, 7); }, 4000},
        {"hub with a stall", [](CCaptureBuilder& b) { ScriptHubTraffic(b, 12000, 3, true); }, 5000},
    };
    return sessions;
}

// The documents and lists are locals of the test bodies, so they are destroyed before TearDown
// releases the pools.
class PageFactsTest : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override { CreateItemPools(1); }
    void TearDown() override { ReleaseItemPools(); }
};

TEST_F(PageFactsTest, CountingTheFactsGivesWhatTheItemWalkGivesOnScriptedSessions)
{
    for (const SFactsSession& session : FactsSessions()) {
        // Each session gets a fixture of its own, not the test's, so that no script adds to the
        // builder of the one before.
        CStoreFixture fixture;
        session.script(fixture.m_script);
        fixture.Place(session.perPage);
        auto doc = fixture.FreshDocument();
        CTraceStore& store = doc->GetStore();
        ASSERT_GT(store.GetPageCount(), 0) << session.name;
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, CTraceStore::kWalkLock)) << session.name;
            CTransferList* list = store.GetPageTransfers(p);
            ASSERT_NE(list, nullptr);
            ExpectFactsCountAsItems(p, *list, std::string(session.name) + " page " + std::to_string(p));
            // The walk lock taken by LoadPage is given back before the page is released, and the
            // list is not used after that.
            store.GetPage(p)->Unlock(CTraceStore::kWalkLock);
            store.ReleasePage(p);
        }
    }
}

TEST_F(PageFactsTest, CountingTheFactsGivesWhatTheItemWalkGivesOnTheExampleTrace)
{
    testsupport::WithExampleTraceStore([](CTraceStore& store) {
        ASSERT_GT(store.GetPageCount(), 0);
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, CTraceStore::kWalkLock));
            CTransferList* list = store.GetPageTransfers(p);
            ASSERT_NE(list, nullptr);
            ExpectFactsCountAsItems(p, *list, "example page " + std::to_string(p));
            store.GetPage(p)->Unlock(CTraceStore::kWalkLock);
            store.ReleasePage(p);
        }
    });
}

TEST_F(PageFactsTest, APageWalkedAWindowAtATimeHoldsTheFactsOfItsWholeBuild)
{
    ScriptHubTraffic(m_script, 12000, 9, true);
    Place(5000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    // Built whole (and written to the sample file on release).
    std::vector<std::vector<std::string>> whole;
    for (int p = 0; p < store.GetPageCount(); ++p) {
        ASSERT_TRUE(store.LoadPage(p, CTraceStore::kWalkLock));
        const CPageFacts* facts = store.GetPageTransfers(p)->GetFacts();
        ASSERT_NE(facts, nullptr);
        ASSERT_GT(facts->GetPacketCount(), 0u);
        // The facts are kept as texts because the list they belong to goes with the page, which is
        // released before the next one loads.
        whole.push_back(FactsTransferTexts(*facts));
        store.GetPage(p)->Unlock(CTraceStore::kWalkLock);
        ASSERT_TRUE(store.ReleasePage(p));
    }
    // Set before the windowed walks, whose visitor requires facts on each list it is handed.
    store.SetWalksBuildFacts(true);
    for (int window : {1, 13, 97}) {
        std::vector<std::vector<std::string>> windows(whole.size());
        int visits = 0;
        ASSERT_TRUE(store.WalkPageWindows(
            0, store.GetPageCount() - 1, 1,
            [&](const CTraceStore::SPageWindow& w, CTransferList& list) {
                ++visits;
                ASSERT_NE(list.GetFacts(), nullptr);
                // Windows append to their page's texts in the order they arrive. A transfer cut in
                // two by a window edge would give two texts where the whole build has one, so the
                // comparison below also shows that transfers stay in one piece.
                for (std::string& text : FactsTransferTexts(*list.GetFacts()))
                    windows[static_cast<size_t>(w.page)].push_back(std::move(text));
            },
            {}, window));
        // More visits than pages means that at least one page came in several windows; otherwise
        // the comparison would only repeat the whole build.
        EXPECT_GT(visits, store.GetPageCount()) << window << " packets a window";
        for (size_t p = 0; p < whole.size(); ++p)
            EXPECT_TRUE(windows[p] == whole[p]) << "page " << p << " in windows of " << window << " packets";
    }
}

TEST_F(PageFactsTest, AListWhoseTransfersChangeDropsItsFacts)
{
    ScriptMixedSession(m_script);
    Place(100000);
    auto doc = FreshDocument();
    ASSERT_TRUE(doc->GetStore().LoadPage(0, CTraceStore::kWalkLock));
    const CTransferList& built = *doc->GetStore().GetPageTransfers(0);
    // Enough transfers for InsertNew(1) and RemoveAt(0) to be in range and to leave a list that is
    // not empty.
    ASSERT_GT(built.GetCount(), 3);
    const std::vector<std::pair<const char*, std::function<void(CTransferList&)>>> changes = {
        {"a transfer inserted", [](CTransferList& l) { l.InsertNew(1); }},
        {"a transfer removed", [](CTransferList& l) { l.RemoveAt(0); }},
        {"an existing transfer inserted", [](CTransferList& l) { l.InsertAt(0, new CUSBTransfer); }},
        {"data toggles corrected", [](CTransferList& l) { l.UpdateDataToggles(-1, 0); }},
        {"every transfer removed", [](CTransferList& l) { l.RemoveAll(); }},
    };
    for (const auto& [name, change] : changes) {
        CTransferList list;
        // Each change works on a fresh copy, so none sees the effect of the one before and the
        // page's own list stays as built.
        list.Copy(built);
        EXPECT_EQ(list.GetFacts(), nullptr) << "a copy takes no facts";
        list.AppendFacts();
        // Without facts at this point, finding none after the change would prove nothing.
        ASSERT_NE(list.GetFacts(), nullptr);
        change(list);
        EXPECT_EQ(list.GetFacts(), nullptr) << name;
        // A transfer added at the end leaves the facts short until taken.
        list.AppendFacts();
        list.AddNew();
        EXPECT_EQ(list.GetFacts(), nullptr) << name << ", then one added";
        list.AppendFacts();
        EXPECT_NE(list.GetFacts(), nullptr) << name << ", facts taken again";
    }
}

} // namespace
