// Marking the items of a page that the view filter hides: packets by PID,
// transactions by handshake and by device, whole transfers by device; and
// no marks when the filter hides nothing the trace holds or the viewer's
// filtering is off.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceInventory.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace capture_test;

namespace {

class ListFilterTest : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        // Port 1 of the mixed session: enumeration at full speed (SOFs, a
        // NAKed status stage), low speed behind a hub, high-speed bulk and
        // split transactions.
        ScriptMixedSession(m_script);
        Place(100000);
        m_doc = FreshDocument();
        ASSERT_TRUE(m_doc->GetStore().LoadPage(0, 2));
        m_list = m_doc->GetStore().GetPageTransfers(0);
        // The trace holds SOFs and NAKed transactions at full speed, and
        // device 0's endpoint 0.
        CTraceInventory& inventory = m_doc->GetInventory();
        inventory.SetPageCount(2);
        CTraceContentSummary summary;
        summary.SetPidMask(1, 1u << CUSBPacket::PidSof);
        summary.SetDirectionByte(1, 0x10);
        summary.SetAddress(0);
        summary.RebuildAddressList();
        inventory.MergePageSummary(summary);
        std::vector<BYTE> endpoints(4096, 0);
        endpoints[0] = 1;  // address 0, OUT, endpoint 0
        inventory.BuildEndpointLists(endpoints.data());
    }

    // Every transaction of the page, with its transfer.
    void ForEachTransaction(const std::function<void(CUSBTransfer*, CUSBTransaction*)>& visit)
    {
        for (int t = 0; t < m_list->GetCount(); ++t) {
            CUSBTransfer* x = m_list->GetAt(t);
            for (int s = 0; s < x->GetSplitCount(); ++s) {
                for (int r = 0; r < x->GetSplitAt(s)->GetTransactionCount(); ++r)
                    visit(x, x->GetSplitAt(s)->GetTransactionAt(r));
            }
        }
    }
    int CountHidden()
    {
        int n = 0;
        ForEachTransaction([&](CUSBTransfer*, CUSBTransaction* t) {
            for (int p = 0; p < t->GetPacketCount(); ++p)
                n += t->GetPacketAt(p)->IsHidden() ? 1 : 0;
        });
        return n;
    }

    std::unique_ptr<CTransfersDoc> m_doc;
    CTransferList* m_list = nullptr;
    CSplitsFilterData m_filter;
};

TEST_F(ListFilterTest, SofsAreHiddenAndSoIsWhatHoldsOnlySofs)
{
    m_filter.SetHideSOFs(1);
    m_list->ApplyFilter(&m_filter, &m_doc->GetInventory(), TRUE);
    EXPECT_EQ(m_list->GetFilter(), &m_filter);
    int sofs = 0;
    ForEachTransaction([&](CUSBTransfer* x, CUSBTransaction* t) {
        bool allSof = t->GetPacketCount() > 0;
        for (int p = 0; p < t->GetPacketCount(); ++p) {
            const CUSBPacket* packet = t->GetPacketAt(p);
            const bool sof = packet->IsPacket() && packet->GetPid() == CUSBPacket::PidSof;
            EXPECT_EQ(packet->IsHidden() != FALSE, sof);
            sofs += sof ? 1 : 0;
            allSof = allSof && sof;
        }
        EXPECT_EQ(t->IsHidden() != FALSE, allSof);
        if (allSof && x->GetSplitCount() == 1 && x->GetSplitAt(0)->GetTransactionCount() == 1) {
            EXPECT_TRUE(x->IsHidden());
        }
    });
    EXPECT_GT(sofs, 5);

    // Filtering off in the viewer, or a trace without SOFs: no marks.
    m_list->ApplyFilter(&m_filter, &m_doc->GetInventory(), FALSE);
    EXPECT_EQ(CountHidden(), 0);
    CTraceInventory withoutSofs;
    withoutSofs.SetPageCount(2);
    m_list->ApplyFilter(&m_filter, &withoutSofs, TRUE);
    EXPECT_EQ(CountHidden(), 0);
}

TEST_F(ListFilterTest, NakedTransactionsAreHiddenWithAllTheirPackets)
{
    m_filter.SetHideNAKedTransactions(1);
    m_list->ApplyFilter(&m_filter, &m_doc->GetInventory(), TRUE);
    int naked = 0;
    ForEachTransaction([&](CUSBTransfer*, CUSBTransaction* t) {
        const bool nak = t->GetHandshakePid() == CUSBPacket::PidNak;
        EXPECT_EQ(t->IsHidden() != FALSE, nak);
        for (int p = 0; p < t->GetPacketCount(); ++p)
            EXPECT_EQ(t->GetPacketAt(p)->IsHidden() != FALSE, nak);
        naked += nak ? 1 : 0;
    });
    EXPECT_GT(naked, 0);
}

TEST_F(ListFilterTest, ATransferOfAHiddenDeviceIsHiddenOutright)
{
    m_filter.SetEndpointFiltered(0, 0, TRUE);
    m_list->ApplyFilter(&m_filter, &m_doc->GetInventory(), TRUE);
    int hidden = 0;
    for (int t = 0; t < m_list->GetCount(); ++t) {
        CUSBTransfer* x = m_list->GetAt(t);
        const CUSBSplit* first = x->GetSplitAt(0);
        if (x->GetType() != 4 && first && first->GetFieldValue(4) == 0 && first->GetFieldValue(5) == 0) {
            EXPECT_TRUE(x->IsHidden());
            for (int s = 0; s < x->GetSplitCount(); ++s) {
                EXPECT_TRUE(x->GetSplitAt(s)->IsHidden());
                for (int r = 0; r < x->GetSplitAt(s)->GetTransactionCount(); ++r)
                    EXPECT_TRUE(x->GetSplitAt(s)->GetTransactionAt(r)->GetPacketAt(0)->IsHidden());
            }
            ++hidden;
        }
    }
    EXPECT_GT(hidden, 0);  // the enumeration's control transfers to address 0
    // The filter let go: every mark cleared.
    CSplitsFilterData none;
    m_list->ApplyFilter(&none, &m_doc->GetInventory(), TRUE);
    EXPECT_EQ(CountHidden(), 0);
    EXPECT_FALSE(m_list->GetAt(0)->IsHidden());
}

// A list known to hold no marks skips clearing them, until a transfer
// joins it: a marked copy added to a freshly built list is still cleared.
TEST_F(ListFilterTest, MarksOfTransfersAddedToABuiltListAreCleared)
{
    m_filter.SetHideSOFs(1);
    m_list->ApplyFilter(&m_filter, &m_doc->GetInventory(), TRUE);
    ASSERT_GT(CountHidden(), 0);
    int marked = 0;
    while (marked < m_list->GetCount() && !m_list->GetAt(marked)->IsHidden())
        ++marked;
    ASSERT_LT(marked, m_list->GetCount());

    CTransferList built;
    built.NoteUnmarked();
    CSplitsFilterData none;
    built.ApplyFilter(&none, &m_doc->GetInventory(), TRUE);
    built.AddNew()->Assign(*m_list->GetAt(marked));
    ASSERT_TRUE(built.GetAt(0)->IsHidden());
    built.ApplyFilter(&none, &m_doc->GetInventory(), TRUE);
    EXPECT_FALSE(built.GetAt(0)->IsHidden());
    const CUSBSplit* split = built.GetAt(0)->GetSplitAt(0);
    EXPECT_FALSE(split->IsHidden());
    EXPECT_FALSE(split->GetTransactionAt(0)->GetPacketAt(0)->IsHidden());

    // The page itself, once marked, is cleared again when the filter goes.
    m_list->ApplyFilter(&none, &m_doc->GetInventory(), TRUE);
    EXPECT_EQ(CountHidden(), 0);
}

} // namespace
