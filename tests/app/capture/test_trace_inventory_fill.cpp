// An opened trace's inventory filled from its pages: the endpoint lists
// from the pages' transaction words, everything else from the pages built
// one at a time when the inventory knows nothing of the trace, and nothing
// rebuilt when it does.
#include "app/capture/TraceInventory.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/tracedoc/TransfersDoc.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using capture_test::CStoreFixture;

class InventoryFill : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        Capture(12000, 7, 3000);
        m_doc = FreshDocument();
    }
    CTraceStore& Store() { return m_doc->GetStore(); }
    CTraceInventory& Inventory() { return m_doc->GetInventory(); }

    // The (address, endpoint) pairs the inventory lists.
    std::set<std::pair<int, int>> Listed() const
    {
        std::set<std::pair<int, int>> listed;
        for (int a = 0; a < CTraceInventory::kAddressCount; ++a)
            for (int e = 0; e < 16; ++e)
                if (m_doc->GetInventory().IsEndpointPresent(a, e))
                    listed.insert({a, e});
        return listed;
    }
    // The pairs the built pages' statistics counted.
    std::set<std::pair<int, int>> Counted()
    {
        std::set<std::pair<int, int>> counted;
        for (const CTraceDeviceStatistics* d :
             Inventory().GetStatistics().GetDevices(CTraceDeviceStatistics::KindTransaction))
            counted.insert({d->GetAddress(), d->GetEndpoint()});
        return counted;
    }

    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(InventoryFill, AnInventoryThatKnowsNothingIsFilledFromEveryPageAndThePagesAreLetGo)
{
    ASSERT_GT(Store().GetPageCount(), 2);
    // Pages looked at once keep their transaction words.
    for (int p = 0; p < Store().GetPageCount(); ++p) {
        ASSERT_TRUE(Store().LoadPage(p, 2));
        Store().GetPage(p)->Unlock(2);
        Store().ReleasePage(p);
        ASSERT_GT(Store().GetPage(p)->GetItemWordCount(), 0);
    }
    Inventory().FillFromPages(Store());
    EXPECT_TRUE(Inventory().HasCompleteStatistics());
    const auto counted = Counted();
    ASSERT_FALSE(counted.empty());
    EXPECT_EQ(Listed(), counted) << "the words list what the statistics count";
    for (const auto& [address, endpoint] : counted)
        EXPECT_TRUE(Inventory().IsAddressPresent(address)) << address;
    for (int p = 0; p < Store().GetPageCount(); ++p) {
        EXPECT_FALSE(CTracePage::IsInMemoryState(Store().GetPage(p)->m_nState)) << p;
        EXPECT_FALSE(Store().GetPage(p)->IsLocked()) << p;
    }
}

TEST_F(InventoryFill, PagesWithoutTransactionWordsListTheEndpointsTheStatisticsCounted)
{
    for (int p = 0; p < Store().GetPageCount(); ++p)
        Store().GetPage(p)->GetItemWords().RemoveAll();
    Inventory().FillFromPages(Store());
    EXPECT_FALSE(Listed().empty());
    EXPECT_EQ(Listed(), Counted());
}

TEST_F(InventoryFill, AnInventoryThatKnowsItsTraceBuildsNoPage)
{
    // The first page's summary, as a capture leaves it.
    Inventory().SetPageCount(Store().GetPageCount());
    ASSERT_TRUE(Store().LoadPage(0, 2));
    Store().ComputePageStatistics(0);
    Store().RefreshPageSummary(0);
    Inventory().MergePageSummary(Store().GetPage(0)->GetSummary());
    Store().GetPage(0)->Unlock(2);
    Store().ReleasePage(0);

    Inventory().FillFromPages(Store());
    for (int p = 1; p < Store().GetPageCount(); ++p)
        EXPECT_EQ(Store().GetPage(p)->m_nState, CTracePage::StateOnBoard) << "page " << p << " was built";
    EXPECT_FALSE(Listed().empty()) << "the endpoints still come from the words";
}

} // namespace
