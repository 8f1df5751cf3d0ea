// The trace store: a fresh capture built page by page from the board (and
// written at once), saved from the board in upload windows, read back from
// the sample file into the same trace; releasing pages; numbering across
// pages; finding pages; positions; the view filter and flagged positions.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TracePositionList.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace capture_test;

namespace {

class TraceStoreTest : public ::testing::Test, public CStoreFixture
{
protected:
    // Builds every page of a fresh document from the board (each written
    // to the sample file at once) and keeps its digest; then releases them
    // and writes the page table. The table's offset.
    DWORD BuildAndRelease(CTransfersDoc& doc, std::vector<std::string>& digests)
    {
        CTraceStore& store = doc.GetStore();
        for (int p = 0; p < store.GetPageCount(); ++p) {
            EXPECT_TRUE(store.LoadPage(p, 4));
            EXPECT_EQ(store.GetPage(p)->m_nState, CTracePage::StateWritten);
            digests.push_back(Digest(store.GetPageTransfers(p)));
            store.GetPage(p)->Unlock(4);
            EXPECT_TRUE(store.ReleasePage(p));
        }
        const DWORD offset = *doc.GetNavigator().GetNextFreeDataOffset();
        EXPECT_TRUE(store.WritePageTable(offset, nullptr));
        return offset;
    }
};

TEST_F(TraceStoreTest, AFreshCaptureIsBuiltPageByPageAndReadsBackAsTheSameTrace)
{
    Capture(30000, 3, 4000);
    ASSERT_GE(m_boardPages.size(), 6u);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    EXPECT_FALSE(store.AreAllPagesSaved());

    std::vector<std::string> digests;
    const DWORD tableOffset = BuildAndRelease(*doc, digests);
    EXPECT_TRUE(store.AreAllPagesSaved());
    // Each page's memories follow the one before, from the head on, and the
    // page table follows the last page.
    DWORD expected = kHeadBytes;
    for (int p = 0; p < store.GetPageCount(); ++p) {
        const CTracePage& page = *store.GetPage(p);
        EXPECT_EQ(page.m_nState, CTracePage::StateReleased);
        EXPECT_EQ(page.GetTransfers(), nullptr);
        EXPECT_EQ(page.m_dwDataOffset, expected);
        EXPECT_EQ(page.m_dwPort1Bytes, static_cast<DWORD>(page.m_nPort1End - page.m_nPort1Start + 1) * 8);
        expected += page.m_dwPort1Bytes + (page.m_nHasErrors ? page.m_dwErrorBytes : 0);
        // A built page knows where its packet-level items end.
        EXPECT_EQ(page.m_nLastItemIndex, m_boardPages[static_cast<size_t>(p)]->m_nLastItemIndex);
        EXPECT_GT(page.GetItemWordCount(), 0);
    }
    EXPECT_EQ(tableOffset, expected);

    // Another document reads the table and builds the same trace from the
    // file, with no run engine at all.
    auto reread = ReadDocument(tableOffset);
    CTraceStore& again = reread->GetStore();
    ASSERT_EQ(again.GetPageCount(), store.GetPageCount());
    for (int p = 0; p < again.GetPageCount(); ++p) {
        EXPECT_EQ(again.GetPage(p)->m_nState, CTracePage::StateReleased);
        ASSERT_TRUE(again.LoadPage(p, 2)) << p;
        EXPECT_EQ(again.GetPage(p)->m_nState, CTracePage::StateWritten);
        EXPECT_EQ(Digest(again.GetPageTransfers(p)), digests[static_cast<size_t>(p)]) << "page " << p;
    }
    // The numbers run on from page to page.
    EXPECT_EQ(again.GetFirstNumberOnPage(1, CTraceStore::LevelPacket), again.GetPage(1)->m_nPacketsBefore);
    EXPECT_EQ(again.GetLastNumberOnPage(0, CTraceStore::LevelPacket) + 1,
              again.GetFirstNumberOnPage(1, CTraceStore::LevelPacket));
}

TEST_F(TraceStoreTest, SaveAllUploadsThePagesStillOnTheBoardInWindows)
{
    // Pages of 3000 records: a window of 1 MB holds a few of them.
    Capture(40000, 5, 3000);
    std::vector<std::string> digests;
    {
        auto reference = FreshDocument();
        reference->GetStore().SetSampleFile(nullptr);  // built only, not written
        for (int p = 0; p < reference->GetStore().GetPageCount(); ++p) {
            ASSERT_TRUE(reference->GetStore().LoadPage(p, 2));
            EXPECT_EQ(reference->GetStore().GetPage(p)->m_nState, CTracePage::StateBuilt);
            digests.push_back(Digest(reference->GetStore().GetPageTransfers(p)));
        }
    }
    m_engine.ClearReads();

    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    platform::ScriptedProgress progress;
    platform::ScriptedBusyPump pump;
    ASSERT_TRUE(store.SaveAll(nullptr, nullptr));

    // One board read per window: consecutive pages, at most 1 MB of
    // records, never into the last page unless it is the one asked for.
    const int pages = store.GetPageCount();
    const auto& reads = m_engine.SampleReads();
    ASSERT_GE(reads.size(), 2u);
    EXPECT_LT(reads.size(), static_cast<size_t>(pages));
    LONG next = store.GetPage(0)->m_nPort1Start;
    for (const CBoardRunEngine::SRead& read : reads) {
        EXPECT_EQ(read.first, next);
        EXPECT_LE(static_cast<DWORD>(read.count) * 8, CTraceStore::kUploadWindowBytes + 8 * 3000 + 8 * 1200);
        next = read.first + read.count;
    }
    EXPECT_EQ(reads.back().first, store.GetPage(pages - 1)->m_nPort1Start);  // the last page alone
    EXPECT_EQ(next, store.GetPage(pages - 1)->m_nPort1End + 1);
    // Each page written, its memory released afterwards.
    for (int p = 0; p < pages; ++p)
        EXPECT_EQ(store.GetPage(p)->m_nState, CTracePage::StateReleased);
    EXPECT_EQ(m_engine.GetRawSampleImage(), nullptr);
    EXPECT_EQ(store.GetUploadFirst(), -1);

    // Progress over the pages, the busy pump around every position.
    ASSERT_EQ(progress.OpenCount(), 1u);
    const platform::ProgressRecord record = progress.Record(0);
    EXPECT_EQ(record.options.text, CTraceStore::kTextSaving);
    EXPECT_EQ(record.options.maximum, static_cast<UINT>(pages));
    EXPECT_EQ(record.positions.size(), static_cast<size_t>(pages));
    EXPECT_TRUE(record.closed);
    EXPECT_EQ(pump.Calls(), static_cast<size_t>(2 * pages));

    // The pages read back are those built straight from the board.
    const DWORD offset = *doc->GetNavigator().GetNextFreeDataOffset();
    ASSERT_TRUE(store.WritePageTable(offset, nullptr));
    ASSERT_EQ(digests.size(), static_cast<size_t>(pages));
    ExpectReadBack(offset, digests);
}

TEST_F(TraceStoreTest, AReleasedPageFreesItsItemsAndIsBuiltAgainOnDemand)
{
    Capture(12000, 7, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    ASSERT_TRUE(store.LoadPage(1, 2));
    const std::string first = Digest(store.GetPageTransfers(1));
    // A locked page stays; so does one that is not built.
    EXPECT_FALSE(store.ReleasePage(1));
    EXPECT_FALSE(store.UnloadPage(1));
    EXPECT_FALSE(store.ReleasePage(0));
    store.GetPage(1)->Unlock(2);
    ASSERT_TRUE(store.ReleasePage(1));
    EXPECT_EQ(store.GetPageTransfers(1), nullptr);
    EXPECT_EQ(store.GetPage(1)->GetPort1Memory(), nullptr);
    EXPECT_EQ(store.GetPage(1)->GetErrorMemory(), nullptr);
    ASSERT_TRUE(store.LoadPage(1, 2));
    EXPECT_EQ(Digest(store.GetPageTransfers(1)), first);

    // Items unloaded while the page stays written come back from the file.
    store.GetPage(1)->Unlock(2);
    ASSERT_TRUE(store.UnloadPage(1));
    EXPECT_EQ(store.GetPage(1)->m_nState, CTracePage::StateWritten);
    ASSERT_TRUE(store.LoadPage(1, 2));
    EXPECT_EQ(Digest(store.GetPageTransfers(1)), first);

    // Without a file a fresh page stays built and unwritten: it cannot be
    // released, and its items, unloaded, come back from the board.
    doc->GetStore().SetSampleFile(nullptr);
    ASSERT_TRUE(store.LoadPage(2, 2));
    EXPECT_EQ(store.GetPage(2)->m_nState, CTracePage::StateBuilt);
    const std::string third = Digest(store.GetPageTransfers(2));
    store.GetPage(2)->Unlock(2);
    EXPECT_FALSE(store.ReleasePage(2));
    ASSERT_TRUE(store.UnloadPage(2));
    ASSERT_TRUE(store.LoadPage(2, 2));
    EXPECT_EQ(Digest(store.GetPageTransfers(2)), third);
}

TEST_F(TraceStoreTest, AnUnwrittenPageIsReadFromTheBoardAgainBeforeItIsWritten)
{
    // Two fresh pages built without a file: the run engine's images hold
    // the second page's records when the first is saved.
    Capture(12000, 9, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    std::vector<std::string> digests;
    ASSERT_NO_FATAL_FAILURE(BuildUnwritten(store, {0, 1}, &digests));
    store.SetSampleFile(&m_file);
    ASSERT_TRUE(store.SaveAll(nullptr, nullptr));
    EXPECT_EQ(store.GetPage(0)->m_nState, CTracePage::StateWritten);

    const DWORD offset = *doc->GetNavigator().GetNextFreeDataOffset();
    ASSERT_TRUE(store.WritePageTable(offset, nullptr));
    ExpectReadBack(offset, {digests[0]});
}

TEST_F(TraceStoreTest, AFreshPageWhoseMemoryCannotBeReadRaisesAndStaysOnTheBoard)
{
    Capture(8000, 2, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    m_engine.FailAfter(0);
    EXPECT_THROW(store.LoadPage(0, 2), CUserException);
    EXPECT_EQ(store.GetPage(0)->m_nState, CTracePage::StateOnBoard);
    // No run engine at all: the same.
    store.SetRunEngine(nullptr);
    EXPECT_THROW(store.BuildPage(store.GetPage(1)), CUserException);
}

TEST_F(TraceStoreTest, NumbersOfEveryLevelRunAcrossPages)
{
    Capture(20000, 11, 3000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    const CTracePage& last = *m_boardPages.back();
    // How many numbered items of each level the trace holds: the board's
    // totals at the end of the last page.
    const std::map<int, int> totals = {{CTraceStore::LevelEvent, last.m_nEndEvent},
                                       {CTraceStore::LevelPacket, last.m_nEndPacket},
                                       {CTraceStore::LevelTransaction, last.m_nEndTransaction},
                                       {CTraceStore::LevelSplit, last.m_nEndSplit},
                                       {CTraceStore::LevelTransfer, last.m_nEndTransfer}};
    for (const auto& [level, total] : totals) {
        ASSERT_GT(total, 0) << "level " << level;
        EXPECT_EQ(store.GetItemCountOfLevel(level), total) << "level " << level;
        const int first = store.FindPageWithLevelForward(0, level);
        const int lastPage = store.FindPageWithLevelBackward(store.GetPageCount() - 1, level);
        // Every few numbers: the page that holds it, and the item with it.
        for (int n = 0; n < total; n += std::max(1, total / 7)) {
            const int p = store.FindPageOfNumber(first, lastPage, level, n);
            ASSERT_GE(p, 0) << "level " << level << " number " << n;
            EXPECT_LE(store.GetFirstNumberOnPage(p, level), n);
            EXPECT_GE(store.GetLastNumberOnPage(p, level), n);
            CTracePosition pos;
            store.PositionFromNumber(pos, level, n, 15);
            ASSERT_EQ(pos.GetPage(), p);
            const CUSBTransfer* transfer = store.GetTransfer(p, pos.GetTransferIndex());
            ASSERT_NE(transfer, nullptr);
            int number = transfer->GetNumber();
            if (level != CTraceStore::LevelTransfer) {
                const CUSBSplit* split = transfer->GetSplitAt(pos.GetSplitIndex());
                number = split->GetCaptionNumber();
                if (level != CTraceStore::LevelSplit) {
                    const CUSBTransaction* t = split->GetTransactionAt(pos.GetTransactionIndex());
                    number = t->GetCaptionNumber();
                    if (level <= CTraceStore::LevelPacket)
                        number = t->GetPacketAt(pos.GetPacketIndex())->GetNameNumber();
                }
            }
            EXPECT_EQ(number, n) << "level " << level;
        }
        EXPECT_EQ(store.FindPageOfNumber(first, lastPage, level, total), -1);
        EXPECT_EQ(store.FindPageOfNumber(first, lastPage, level, -1), -1);
    }

    // A packet number under the packet view: the entry of the page's
    // time-ordered packet list.
    CTracePosition pos;
    const int n = last.m_nPacketsBefore + 5;
    store.PositionFromNumber(pos, CTraceStore::LevelPacket, n, 1);
    ASSERT_GE(pos.GetPacketIndex(), 0);
    EXPECT_EQ(store.GetPacket(pos.GetPage(), pos.GetPacketIndex())->GetNameNumber(), n);
    // A number no item carries gives a reset position.
    store.PositionFromNumber(pos, CTraceStore::LevelPacket, last.m_nEndPacket + 10, 15);
    EXPECT_EQ(pos.GetTransferIndex(), -1);
    EXPECT_EQ(pos.GetPage(), 0);
}

TEST_F(TraceStoreTest, TheItemCountOfALevelLooksPastPagesWithoutIt)
{
    // A control transfer, then only SOFs: the later pages hold no transfer
    // that carries a number.
    m_script.Transaction(kSetup, 5, 0, kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kAck, kFull);
    m_script.Transaction(kIn, 5, 0, kData1, std::vector<BYTE>(18, 1), kAck, kFull);
    m_script.Transaction(kOut, 5, 0, kData1, {}, kAck, kFull);
    for (int i = 0; i < 400; ++i)
        m_script.Sof(i, kFull);
    m_script.Finish();
    Place(400);
    ASSERT_GE(m_boardPages.size(), 3u);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    const int lastPage = store.GetPageCount() - 1;
    EXPECT_FALSE(store.PageHasLevel(lastPage, CTraceStore::LevelTransfer));
    EXPECT_EQ(store.GetFirstNumberOnPage(lastPage, CTraceStore::LevelTransfer), -1);
    EXPECT_EQ(store.GetItemCountOfLevel(CTraceStore::LevelTransfer), 1);
    EXPECT_EQ(store.FindPageWithLevelBackward(lastPage, CTraceStore::LevelTransfer), 0);
    EXPECT_EQ(store.FindPageWithLevelForward(1, CTraceStore::LevelTransfer), -1);
    // Out of the table.
    EXPECT_EQ(store.FindPageWithLevelForward(lastPage + 1, CTraceStore::LevelTransfer), -1);
    EXPECT_EQ(store.FindPageWithLevelBackward(-1, CTraceStore::LevelTransfer), -1);

    CTransfersDoc empty(&m_host);
    EXPECT_EQ(empty.GetStore().GetItemCountOfLevel(CTraceStore::LevelPacket), 0);
}

TEST(TraceStoreTable, FindingThePageOfAnItemAndOfAnAddress)
{
    CTraceStore store;
    EXPECT_EQ(store.FindPageOfItem(0), -1);
    // Pages of items 0-9, 10-19, 20-29, 30-39, 40-49; addresses 100-199,
    // 200-299, ..., the last page wrapping round the ring to 50.
    for (int p = 0; p < 5; ++p) {
        auto* page = new CTracePage;
        page->m_nFirstItemIndex = 10 * p;
        page->m_nLastItemIndex = 10 * p + 9;
        page->m_nPort1Start = 100 * (p + 1);
        page->m_nPort1End = p == 4 ? 50 : 100 * (p + 1) + 99;
        store.AddPage(page);
        EXPECT_EQ(page->m_nPageIndex, p);
    }
    const struct
    {
        int item;
        int page;
    } items[] = {{0, 0}, {9, 0}, {10, 1}, {25, 2}, {39, 3}, {40, 4}, {49, 4}, {50, -1}, {-1, -1}, {-100, -1}};
    for (const auto& c : items)
        EXPECT_EQ(store.FindPageOfItem(c.item), c.page) << "item " << c.item;

    const struct
    {
        int address;
        int page;
    } addresses[] = {{100, 0}, {199, 0}, {250, 1}, {499, 3}, {500, 4}, {0x7FFFFFF, 4}, {0, 4}, {50, 4}, {51, -1},
                     {99, -1}};
    for (const auto& c : addresses)
        EXPECT_EQ(store.FindPageOfAddress(c.address), c.page) << "address " << c.address;

    // Accessors out of the table.
    EXPECT_EQ(store.GetPage(5), nullptr);
    EXPECT_EQ(store.GetItemCountOfPage(5), 0);
    EXPECT_EQ(store.GetPageTransfers(-1), nullptr);
    EXPECT_EQ(store.GetFilterMatch(7), 0);
    EXPECT_TRUE(store.IsFilterMatchValid(7));
    store.SetFilterMatch(1, 1);
    EXPECT_TRUE(store.IsFilterMatchValid(1));
    store.InvalidateFilterMatch(1);
    EXPECT_FALSE(store.IsFilterMatchValid(1));
    EXPECT_EQ(store.GetItemCountOfPage(2), 10);
}

TEST(TraceStoreTable, ThePreviousPosition)
{
    CTraceStore store;
    for (int p = 0; p < 2; ++p) {
        auto* page = new CTracePage;
        page->m_nFirstItemIndex = 10 * p;
        page->m_nLastItemIndex = 10 * p + 9;
        store.AddPage(page);
    }
    CTracePosition out;
    // Within a page: the index before, the other indices kept.
    store.GetPreviousPosition(out, MakePosition(1, 15, 3, 1, 2, 0));
    EXPECT_EQ(out.GetTransferIndex(), 2);
    EXPECT_EQ(out.GetSplitIndex(), 1);
    store.GetPreviousPosition(out, MakePosition(1, 1, -1, -1, -1, 4));
    EXPECT_EQ(out.GetPacketIndex(), 3);
    // At the start of a page: the previous page's last item (its
    // packet-level count for the packet view).
    store.GetPreviousPosition(out, MakePosition(1, 1, -1, -1, -1, 0));
    EXPECT_EQ(out.GetPage(), 0);
    EXPECT_EQ(out.GetPacketIndex(), 9);
    // At the start of the trace, or under another mask: reset.
    store.GetPreviousPosition(out, MakePosition(0, 3, -1, -1, 0, 2));
    EXPECT_EQ(out.GetPage(), 0);
    EXPECT_EQ(out.GetTransactionIndex(), -1);
    EXPECT_EQ(out.GetPacketIndex(), -1);
    store.GetPreviousPosition(out, MakePosition(1, 31, 4, 0, 0, 0));
    EXPECT_EQ(out.GetTransferIndex(), -1);
}

TEST_F(TraceStoreTest, FlaggedPositionsAreAppliedWhenThePageIsBuiltForBrowsing)
{
    Capture(8000, 13, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    CTracePosition pos;
    pos.Set(0, 1, 15);
    store.GetPage(0)->GetFlaggedPositions().SetFlag(pos, CTracePositionList::kFlagExpanded, TRUE);
    store.GetPage(1)->GetFlaggedPositions().SetFlag(pos, CTracePositionList::kFlagExpanded, TRUE);

    // Lock bits other than exactly 2 build the page without them.
    ASSERT_TRUE(store.LoadPage(0, 2 | 4));
    EXPECT_FALSE(store.GetTransfer(0, 1)->IsExpanded());
    ASSERT_TRUE(store.LoadPage(1, 2));
    EXPECT_TRUE(store.GetTransfer(1, 1)->IsExpanded());

    // Clearing a flag of a kind on every page.
    store.SetFlagForKind(kTraceKindTransfer, CTracePositionList::kFlagExpanded, FALSE);
    EXPECT_EQ(store.GetPage(0)->GetFlaggedPositions().GetCount(), 0);
    EXPECT_EQ(store.GetPage(1)->GetFlaggedPositions().GetCount(), 0);
}

TEST_F(TraceStoreTest, TheViewFilterMarksABuiltPageAndWaitsForOneNotInMemory)
{
    Capture(8000, 17, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    // The trace holds SOFs (as the board's page descriptors say); the
    // program's view filter hides them.
    doc->GetInventory().SetPageCount(store.GetPageCount());
    CTraceContentSummary summary;
    summary.SetPidMask(1, 1u << CUSBPacket::PidSof);
    doc->GetInventory().MergePageSummary(summary);
    ASSERT_TRUE(store.LoadPage(0, 2));
    m_host.viewFilter.SetHideSOFs(1);
    auto sofs = [&](int p, int& hidden, int& shown) {
        hidden = shown = 0;
        CTransferList* list = store.GetPageTransfers(p);
        list->BuildPacketList();
        for (int i = 0; i < list->GetPacketLevelCount(); ++i) {
            const CUSBPacket* packet = list->GetPacketByTime(i);
            if (packet->IsPacket() && packet->GetPid() == CUSBPacket::PidSof)
                (packet->IsHidden() ? hidden : shown)++;
        }
    };
    // A page in memory: filtered when asked.
    store.RequestViewFilter(0, &m_host.viewFilter);
    int hidden = 0;
    int shown = 0;
    sofs(0, hidden, shown);
    EXPECT_EQ(hidden, 0);  // nothing was waiting
    store.SetFilterPending(0, TRUE);
    EXPECT_TRUE(store.ApplyViewFilter(0));
    sofs(0, hidden, shown);
    EXPECT_GT(hidden, 0);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(store.GetPage(0)->m_nPending & CTracePage::kPendingViewFilter, 0);

    // A page not in memory waits for it and is filtered when it is built.
    EXPECT_FALSE(store.ApplyViewFilter(1));
    store.RequestViewFilter(1, &m_host.viewFilter);
    EXPECT_NE(store.GetPage(1)->m_nPending & CTracePage::kPendingViewFilter, 0);
    ASSERT_TRUE(store.LoadPage(1, 2));
    sofs(1, hidden, shown);
    EXPECT_GT(hidden, 0);
    EXPECT_EQ(shown, 0);

    // With the viewer's filtering off, the marks are cleared.
    m_host.displaySettings.m_nViewerFiltering = 0;
    store.SetFilterPending(1, TRUE);
    store.ApplyViewFilter(1);
    sofs(1, hidden, shown);
    EXPECT_EQ(hidden, 0);
}

TEST_F(TraceStoreTest, ViewsAndLevelFlagsOfTheItemsGivenOut)
{
    Capture(8000, 19, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    ASSERT_TRUE(store.LoadPage(0, 2));
    store.SetDisplayFlags(0x20);
    EXPECT_EQ(store.GetTransfer(0, 0)->GetLevelFlags(), 0x20);
    EXPECT_EQ(store.GetSplit(0, 0)->GetLevelFlags(), 0x20);
    EXPECT_EQ(store.GetTransaction(0, 0)->GetLevelFlags(), 0x20);
    EXPECT_EQ(store.GetTransfer(0, store.GetTransferCount(0)), nullptr);
    EXPECT_EQ(store.GetPacket(3, 0), nullptr);  // not built

    // Switching the view builds that level's list on every page in memory.
    store.SetSplitView();
    EXPECT_EQ(store.GetViewLevelMask(), 7);
    EXPECT_GT(store.GetPageTransfers(0)->GetSplitCount(), 0);
    store.SetTransactionView();
    EXPECT_EQ(store.GetViewLevelMask(), 3);
    EXPECT_GT(store.GetTransactionCount(0), 0);
    EXPECT_TRUE(store.IsPageBuilt(0));
    EXPECT_FALSE(store.IsPageBuilt(1));

    // A pending expand request is applied, and cleared, when the page is
    // built from the board.
    store.SetDisplayFlags(0x80);
    store.GetPage(1)->m_nPending = CTracePage::kPendingTransferExpand;
    ASSERT_TRUE(store.LoadPage(1, 2));
    EXPECT_EQ(store.GetPage(1)->m_nPending, 0);
    EXPECT_TRUE(store.GetTransfer(1, 0)->IsExpanded());

    // Statistics of a built page, and the summary rebuilt from them.
    store.ComputePageStatistics(0);
    ASSERT_NE(store.GetPage(0)->GetStatistics(), nullptr);
    EXPECT_EQ(store.GetPage(0)->GetStatistics()->GetPageIndex(), 0);
    EXPECT_GT(store.GetPage(0)->GetStatistics()->GetTransactionCount(1) +
                  store.GetPage(0)->GetStatistics()->GetTransactionCount(0),
              0u);
    store.RefreshPageSummary(0);
    EXPECT_NE(store.GetPageSummary(0)->GetSpeeds(), 0);
}

TEST_F(TraceStoreTest, TheTriggerPositionNamesTheTriggerPacket)
{
    ScriptMixedSession(m_script);
    Place(150);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    int triggerPage = -1;
    for (int p = 0; p < store.GetPageCount(); ++p) {
        if (store.GetPage(p)->m_nTrigger)
            triggerPage = p;
    }
    ASSERT_GE(triggerPage, 0);
    ASSERT_TRUE(store.LoadPage(triggerPage, 2));
    const CTracePosition& trigger = store.GetTriggerPosition();
    ASSERT_EQ(trigger.GetPage(), triggerPage);
    const CUSBTransfer* transfer = store.GetTransfer(triggerPage, trigger.GetTransferIndex());
    ASSERT_NE(transfer, nullptr);
    const CUSBPacket* packet = transfer->GetSplitAt(trigger.GetSplitIndex())
                                   ->GetTransactionAt(trigger.GetTransactionIndex())
                                   ->GetPacketAt(trigger.GetPacketIndex());
    ASSERT_NE(packet, nullptr);
    EXPECT_TRUE(packet->IsTrigger());
}

TEST_F(TraceStoreTest, TheEngineHoldsAndReleasesPagesByHolderBits)
{
    Capture(12000, 23, 4000);
    auto doc = FreshDocument();
    CTraceEngine& engine = doc->GetEngine();
    ASSERT_NE(engine.GetTransfer(0, 0, 2), nullptr);
    ASSERT_NE(engine.GetPacket(1, 0, 2 | 4), nullptr);
    ASSERT_NE(engine.GetPacket(1, 1, 2), nullptr);
    EXPECT_EQ(engine.GetRememberedCount(), 2);
    // Browsing lets go; the page also held for searching stays.
    engine.ClearRememberedHolds(2 | 8);
    engine.ReleaseUnheldPages();
    EXPECT_EQ(doc->GetStore().GetPageTransfers(0), nullptr);
    EXPECT_NE(doc->GetStore().GetPageTransfers(1), nullptr);
    EXPECT_EQ(engine.GetRememberedCount(), 1);
    EXPECT_EQ(engine.GetTransfer(9, 0, 2), nullptr);
}

} // namespace
