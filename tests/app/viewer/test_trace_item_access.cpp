// The trace viewer's access to a trace of several pages: the rows of a
// window item after item, items and counts by page, the page index check,
// and scrolling over the real items (every item reached once, the end
// reached, hidden items skipped).
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceInventory.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/viewer/TraceItemAccess.h"
#include "app/viewer/TraceScroll.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace capture_test;

namespace {

class CRecordedProgress : public CIndexCheckProgress
{
public:
    void Start(int maximum, const char* text) override
    {
        max = maximum;
        caption = text;
    }
    BOOL Step() override { return ++steps < cancelAfter ? TRUE : FALSE; }
    void End() override { ended = true; }

    int max = 0;
    std::string caption;
    int steps = 0;
    int cancelAfter = 1 << 30;
    bool ended = false;
};

class ItemAccessTest : public ::testing::Test, public CStoreFixture
{
protected:
    void Open(size_t records, size_t perPage)
    {
        Capture(records, 5, perPage);
        m_doc = FreshDocument();
        Engine().SetViewFilter(&m_filter);
        Engine().SetDisplaySettings(&m_settings);
        m_doc->GetNavigator().SetEngine(&Engine());
        // What the capture holds, as the run leaves it in the inventory.
        CTraceStore& store = m_doc->GetStore();
        CTraceInventory& inventory = m_doc->GetInventory();
        inventory.SetPageCount(store.GetPageCount());
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, 2));
            store.ComputePageStatistics(p);
            inventory.MergePageSummary(store.GetPage(p)->GetSummary());
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
    }
    CTraceEngine& Engine() { return m_doc->GetEngine(); }

    CSplitsFilterData m_filter;
    CDisplaySettings m_settings;
    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(ItemAccessTest, AWindowOfRowsIsWalkedItemAfterItem)
{
    Open(12000, 3000);
    CTraceItemAccess access(Engine());
    ASSERT_GE(access.GetPageCount(), 3);
    int work = 0;
    const int first = access.GetPageFirstNumber(1);
    const int items = access.FindItems(first, 20, work, 15, FALSE);
    ASSERT_GT(items, 5);
    EXPECT_GT(work, 0);
    int page = -1;
    int index = -1;
    ASSERT_NE(access.FindTransferAt(0, page, index), nullptr);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(access.ConvertPositionToView(MakePosition(page, 15, index, -1, -1, -1)), first);
    // Asking twice with the same non-zero i gives two successive transfers.
    std::pair<int, int> last(page, index);
    for (int call = 0; call < 2; ++call) {
        ASSERT_NE(access.FindTransferAt(1, page, index), nullptr);
        EXPECT_TRUE(std::make_pair(page, index) > last);
        last = {page, index};
    }
    EXPECT_EQ(access.GetTransfer(page, index, 2), Engine().GetTransfer(page, index, CTraceEngine::HoldBrowse));
    EXPECT_EQ(access.GetTransfer(page, 1 << 20, 2), nullptr);
    EXPECT_EQ(access.GetPageFirstNumber(access.GetPageCount()), -1);
    EXPECT_EQ(access.GetPageFirstNumber(-1), -1);
    EXPECT_GT(access.GetPacketCount(0), access.GetTransactionCount(0) / 2);
}

TEST_F(ItemAccessTest, TheIndexCheckShowsProgressOnlyAboveTenPages)
{
    Open(30000, 2000);
    const int pages = Engine().GetPageCount();
    ASSERT_GT(pages, 10);
    CTraceItemAccess access(Engine());
    CRecordedProgress progress;
    EXPECT_EQ(access.AnalyzeIndexes(&progress), 0);
    EXPECT_EQ(progress.max, pages);
    EXPECT_EQ(progress.caption, "Analyzing Indexes ...");
    EXPECT_EQ(progress.steps, pages);
    EXPECT_TRUE(progress.ended);
    // Cancel ends the check after the current page.
    CRecordedProgress cancelled;
    cancelled.cancelAfter = 3;
    access.AnalyzeIndexes(&cancelled);
    EXPECT_EQ(cancelled.steps, 3);
}

TEST_F(ItemAccessTest, ATenPageTraceIsCheckedWithoutProgress)
{
    Open(40000, 1000000);
    while (Engine().GetPageCount() < 10)
        Engine().AddPage(new CTracePage());
    ASSERT_EQ(Engine().GetPageCount(), 10);
    CTraceItemAccess access(Engine());
    CRecordedProgress progress;
    access.AnalyzeIndexes(&progress);
    EXPECT_EQ(progress.steps, 0);
    EXPECT_EQ(progress.caption, "");
}

TEST_F(ItemAccessTest, ScrollingReachesEveryTransferOnceAndTheEnd)
{
    Open(12000, 3000);
    CEngineScrollItems items(Engine(), m_settings);
    CTraceScroller scroller(items);
    scroller.UpdateRange();
    ASSERT_GT(scroller.GetScale().GetLastItem(), 100);
    std::set<std::pair<int, int>> seen;
    CTracePosition previous;
    for (int step = 0; step < 100000; ++step) {
        const CTracePosition first = scroller.GetFirstItem();
        ASSERT_FALSE(first.IsNull());
        if (step > 0 && !(first != previous))
            break;  // the end: a line down no longer moves
        EXPECT_TRUE(seen.insert({first.GetPage(), first.GetIndex()}).second) << "seen twice";
        previous = first;
        // Past every row of the item.
        scroller.SetFirstRowOffset(std::max(0, items.RowCount(first) - 1));
        scroller.Scroll(tracescroll::kLineDown, 400, FALSE);
    }
    int transfers = 0;
    for (int p = 0; p < Engine().GetPageCount(); ++p)
        transfers += Engine().GetPageTransferCount(p);
    EXPECT_EQ(static_cast<int>(seen.size()), transfers);

    // The bottom shows the last transfer; the top the first.
    scroller.Scroll(tracescroll::kBottom, 400, FALSE);
    const CTracePosition last = scroller.GetFirstItem();
    EXPECT_EQ(last.GetPage(), Engine().GetPageCount() - 1);
    EXPECT_EQ(last.GetIndex(), Engine().GetPageTransferCount(last.GetPage()) - 1);
    scroller.Scroll(tracescroll::kTop, 400, FALSE);
    EXPECT_EQ(scroller.GetFirstItem().GetPage(), 0);
    EXPECT_EQ(scroller.GetFirstItem().GetIndex(), 0);
}

TEST_F(ItemAccessTest, PagesDownAndUpWalkTheTraceWithoutSkippingItems)
{
    Open(12000, 3000);
    m_settings.m_nVisibleLevels = 3;
    Engine().PrepareTransactionLists();
    CEngineScrollItems items(Engine(), m_settings);
    CTraceScroller scroller(items);
    scroller.UpdateRange();
    // Page down until the end: each window starts after the last one.
    LONGLONG previous = -1;
    int pages = 0;
    while (pages < 10000) {
        const LONGLONG at = items.NumberOf(scroller.GetFirstItem());
        if (at <= previous)
            break;
        previous = at;
        if (!scroller.Scroll(tracescroll::kPageDown, 300, FALSE).moved)
            break;
        ++pages;
    }
    EXPECT_GT(pages, 10);
    const CTracePosition end = scroller.GetFirstItem();
    EXPECT_TRUE(items.NextVisible(end).GetIndex() == end.GetIndex() && items.NextVisible(end).GetPage() == end.GetPage());
    // As many pages back up reach the top.
    for (int i = 0; i <= pages + 1; ++i)
        scroller.Scroll(tracescroll::kPageUp, 300, FALSE);
    EXPECT_EQ(scroller.GetPosition(), 0);
}

TEST_F(ItemAccessTest, HiddenItemsAreNeverTheFirstRow)
{
    Open(6000, 3000);
    m_settings.m_nVisibleLevels = 1;
    Engine().PreparePacketLists();
    ASSERT_TRUE(Engine().EnsurePageLoaded(0, CTraceEngine::HoldBrowse, TRUE));
    // Hide packets 3 to 9 of page 0 as a filter would.
    for (int i = 3; i < 10; ++i)
        Engine().GetPacket(0, i, CTraceEngine::HoldBrowse)->SetHidden(TRUE);
    CEngineScrollItems items(Engine(), m_settings);
    for (LONGLONG n = 3; n < 10; ++n) {
        const CTracePosition at = items.ItemAtNumber(n);
        EXPECT_TRUE(at.GetIndex() == 2 || at.GetIndex() == 10) << n << " -> " << at.GetIndex();
    }
    CTraceScroller scroller(items);
    scroller.UpdateRange();
    scroller.SetPosition(2);
    scroller.Scroll(tracescroll::kLineDown, 300, FALSE);
    EXPECT_EQ(scroller.GetFirstItem().GetIndex(), 10);
    scroller.Scroll(tracescroll::kLineUp, 300, FALSE);
    EXPECT_EQ(scroller.GetFirstItem().GetIndex(), 2);
}

} // namespace
