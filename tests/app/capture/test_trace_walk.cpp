// The trace store's walk over a whole trace: every page built once on
// worker threads, each visited with the transfers LoadPage builds for it
// and let go; pages in memory visited on the calling thread; progress and
// cancel; an error of a page raised on the calling thread. The windowed walk
// gives the same transfers, numbers and filter marks a window at a time.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceContentSummary.h"
#include "app/capture/TraceInventory.h"
#include "app/model/ItemPools.h"
#include "platform/Exceptions.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace capture_test;

namespace {

class TraceWalkTest : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        // Item pools as the program makes them (small): the workers take
        // their blocks through their caches.
        CreateItemPools(1);
        Capture(30000, 5, 3000);
        auto doc = FreshDocument();
        CTraceStore& store = doc->GetStore();
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, CTraceStore::kWalkLock));
            m_digests.push_back(Digest(store.GetPageTransfers(p)));
            m_stored.push_back(StoredBytes(*store.GetPageTransfers(p)));
            store.GetPage(p)->Unlock(CTraceStore::kWalkLock);
            ASSERT_TRUE(store.ReleasePage(p));
        }
        m_tableOffset = *doc->GetNavigator().GetNextFreeDataOffset();
        ASSERT_TRUE(store.WritePageTable(m_tableOffset, nullptr));
        ASSERT_GE(m_digests.size(), 8u);

        m_path = (std::filesystem::temp_directory_path() / ("ostrelva-walk-" + std::to_string(getpid()) + ".smp"))
                     .string();
        const std::vector<BYTE> bytes = FileBytes();
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(m_disk.Open(m_path.c_str(), CFile::modeReadWrite));
        m_doc = std::make_unique<CTransfersDoc>(&m_host);
        m_doc->SetSampleFile(&m_disk);
        ASSERT_TRUE(m_doc->GetStore().ReadPageTable(m_tableOffset, nullptr));
    }
    void TearDown() override
    {
        m_doc.reset();
        m_disk.Close();
        std::remove(m_path.c_str());
        ReleaseItemPools();
    }

    CTraceStore& Store() { return m_doc->GetStore(); }
    int Pages() { return Store().GetPageCount(); }

    // The digest of every page as a walk on threads visits it.
    std::vector<std::string> Walk(int threads)
    {
        std::vector<std::string> seen(static_cast<size_t>(Pages()), "not visited");
        std::vector<int> visits(static_cast<size_t>(Pages()), 0);
        EXPECT_TRUE(Store().WalkPages(0, Pages() - 1, threads, [&](int p, CTransferList& list) {
            seen[static_cast<size_t>(p)] = Digest(&list);
            ++visits[static_cast<size_t>(p)];
        }));
        for (int p = 0; p < Pages(); ++p)
            EXPECT_EQ(visits[static_cast<size_t>(p)], 1) << "page " << p;
        return seen;
    }

    // The digest of every page as a windowed walk on threads visits it, the
    // windows of a page put together in order, with the items the filter
    // hides. Checks that each page's windows follow each other, end with
    // one marked last, hold about windowPackets packets each and start
    // their numbers where the window before ended.
    std::vector<std::string> WalkWindows(CTraceStore& store, int threads, int windowPackets)
    {
        std::vector<std::string> seen(static_cast<size_t>(store.GetPageCount()));
        std::vector<std::string> marks(seen.size());
        std::vector<int> nextFirst(seen.size(), 0);
        std::vector<int> lastSeen(seen.size(), 0);
        std::vector<DWORD> nextPacket(seen.size(), 0);
        std::mutex lock;
        EXPECT_TRUE(store.WalkPageWindows(
            0, store.GetPageCount() - 1, threads,
            [&](const CTraceStore::SPageWindow& window, CTransferList& list) {
                const auto p = static_cast<size_t>(window.page);
                int packets = 0;
                int items = 0;
                ForEachItem(list, [&](const CUSBPacket* packet) {
                    ++items;
                    packets += packet->IsPacket() ? 1 : 0;
                });
                const std::string digest = Digest(&list);
                const std::string hidden = HiddenMarks(list);
                std::lock_guard guard(lock);
                EXPECT_EQ(window.first, nextFirst[p]) << "page " << p;
                EXPECT_EQ(lastSeen[p], 0) << "page " << p << ": a window after the last";
                if (window.first > 0) {
                    EXPECT_EQ(list.m_nFirstPacket, nextPacket[p]) << "page " << p;
                }
                if (!window.last && windowPackets > 1) {
                    EXPECT_GE(items, windowPackets) << "page " << p;
                }
                nextFirst[p] = window.first + list.GetCount();
                nextPacket[p] = list.m_nFirstPacket + static_cast<DWORD>(packets);
                lastSeen[p] += window.last ? 1 : 0;
                seen[p] += digest;
                marks[p] += hidden;
            },
            {}, windowPackets));
        for (size_t p = 0; p < seen.size(); ++p) {
            EXPECT_EQ(lastSeen[p], 1) << "page " << p;
            seen[p] += "|" + marks[p];
        }
        return seen;
    }
    // Every transfer of the list as a saved transfer list stores it, one
    // after the other: all that an item keeps (payload bytes, times,
    // senders, names, marks).
    static std::string StoredBytes(const CTransferList& list)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            for (int t = 0; t < list.GetCount(); ++t)
                list.GetAt(t)->Serialize(ar);
            ar.Close();
        }
        return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    }
    template <class Visit>
    static void ForEachItem(const CTransferList& list, Visit&& visit)
    {
        for (int t = 0; t < list.GetCount(); ++t) {
            const CUSBTransfer* transfer = list.GetAt(t);
            for (int s = 0; s < transfer->GetSplitCount(); ++s) {
                const CUSBSplit* split = transfer->GetSplitAt(s);
                for (int r = 0; r < split->GetTransactionCount(); ++r) {
                    const CUSBTransaction* transaction = split->GetTransactionAt(r);
                    for (int i = 0; i < transaction->GetPacketCount(); ++i)
                        visit(transaction->GetPacketAt(i));
                }
            }
        }
    }
    // The hidden marks of every transfer, split, transaction and packet.
    static std::string HiddenMarks(const CTransferList& list)
    {
        std::string marks;
        for (int t = 0; t < list.GetCount(); ++t) {
            const CUSBTransfer* transfer = list.GetAt(t);
            marks += transfer->IsHidden() ? 'T' : 't';
            for (int s = 0; s < transfer->GetSplitCount(); ++s) {
                const CUSBSplit* split = transfer->GetSplitAt(s);
                marks += split->IsHidden() ? 'S' : 's';
                for (int r = 0; r < split->GetTransactionCount(); ++r) {
                    const CUSBTransaction* transaction = split->GetTransactionAt(r);
                    marks += transaction->IsHidden() ? 'R' : 'r';
                    for (int i = 0; i < transaction->GetPacketCount(); ++i)
                        marks += transaction->GetPacketAt(i)->IsHidden() ? 'P' : 'p';
                }
            }
        }
        return marks;
    }

    std::vector<std::string> m_digests;
    std::vector<std::string> m_stored;
    DWORD m_tableOffset = 0;
    std::string m_path;
    CFile m_disk;
    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(TraceWalkTest, EveryPageGivesTheTransfersLoadPageBuildsWhateverTheThreads)
{
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(Walk(threads), m_digests);
    }
    // The pages themselves are left as they were, their items let go and
    // every pool block back.
    for (int p = 0; p < Pages(); ++p) {
        EXPECT_EQ(Store().GetPage(p)->m_nState, CTracePage::StateReleased);
        EXPECT_EQ(Store().GetPage(p)->GetTransfers(), nullptr);
    }
    EXPECT_EQ(CUSBPacket::GetPool().GetUsedCount(), 0u);
    EXPECT_EQ(CUSBPacket::GetPool().GetSlabUsedCount(), 0u);
    EXPECT_EQ(CUSBTransfer::GetPool().GetUsedCount(), 0u);
}

TEST_F(TraceWalkTest, WindowsGiveThePagesTransfersNumbersAndFilterMarks)
{
    // Packets other than data hidden, in a trace that holds them: the marks
    // a window gets are those its transfers get in the whole page.
    CTraceInventory& inventory = m_doc->GetInventory();
    inventory.SetPageCount(2);
    CTraceContentSummary summary;
    summary.SetPidMask(1, 0xFFFF);
    inventory.MergePageSummary(summary);
    m_host.displaySettings.m_nViewerFiltering = 1;
    CSplitsFilterData filter;
    filter.SetHideNonDataPackets(1);
    Store().SetViewSettings(&filter);
    std::vector<std::string> whole(static_cast<size_t>(Pages()));
    EXPECT_TRUE(Store().WalkPages(0, Pages() - 1, 2, [&](int p, CTransferList& list) {
        whole[static_cast<size_t>(p)] = Digest(&list) + "|" + HiddenMarks(list);
    }));
    ASSERT_NE(whole[1].find('P', whole[1].find('|')), std::string::npos) << "the filter hides something";
    for (int threads : {1, 3, 8}) {
        for (int window : {1, 97, CTraceStore::kWalkWindowPackets}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, windows of " << window);
            EXPECT_EQ(WalkWindows(Store(), threads, window), whole);
        }
    }
    Store().SetViewSettings(nullptr);
    EXPECT_EQ(CUSBPacket::GetPool().GetUsedCount(), 0u);
    EXPECT_EQ(CUSBTransfer::GetPool().GetUsedCount(), 0u);

    // A sample file that is not on disk: the pages are read here, a window
    // at a time all the same; a page in memory is one window.
    auto inMemory = ReadDocument(m_tableOffset);
    CTraceStore& store = inMemory->GetStore();
    ASSERT_TRUE(store.LoadPage(3, CTraceStore::kWalkLock));
    std::vector<std::string> seen = WalkWindows(store, 4, 50);
    ASSERT_EQ(seen.size(), m_digests.size());
    for (size_t p = 0; p < seen.size(); ++p)
        EXPECT_EQ(seen[p].substr(0, seen[p].find('|')), m_digests[p]) << "page " << p;
    EXPECT_NE(store.GetPageTransfers(3), nullptr) << "a page in memory keeps its items";
    store.GetPage(3)->Unlock(CTraceStore::kWalkLock);
}

TEST_F(TraceWalkTest, ItemsBuiltInTheMemoryOfItemsLetGoStoreWhatFreshItemsStore)
{
    // Windows of a few packets on the workers: most items are built where
    // the items of an earlier window (of this page or another) were, and
    // must keep nothing of them.
    for (int threads : {1, 3}) {
        for (int window : {1, 13, 97}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, windows of " << window);
            std::vector<std::string> stored(m_stored.size());
            std::mutex lock;
            EXPECT_TRUE(Store().WalkPageWindows(
                0, Pages() - 1, threads,
                [&](const CTraceStore::SPageWindow& w, CTransferList& list) {
                    const std::string bytes = StoredBytes(list);
                    std::lock_guard guard(lock);
                    stored[static_cast<size_t>(w.page)] += bytes;
                },
                {}, window));
            for (size_t p = 0; p < stored.size(); ++p)
                EXPECT_TRUE(stored[p] == m_stored[p]) << "page " << p;
        }
    }
    EXPECT_EQ(CUSBPacket::GetPool().GetUsedCount(), 0u);
    EXPECT_EQ(CUSBTransaction::GetPool().GetUsedCount(), 0u);
    EXPECT_EQ(CUSBSplit::GetPool().GetUsedCount(), 0u);
    EXPECT_EQ(CUSBTransfer::GetPool().GetUsedCount(), 0u);
}

TEST_F(TraceWalkTest, PagesInMemoryAreVisitedHereAndKeepTheirItems)
{
    ASSERT_TRUE(Store().LoadPage(2, CTraceStore::kWalkLock));
    const CTransferList* held = Store().GetPageTransfers(2);
    const std::thread::id here = std::this_thread::get_id();
    std::atomic<bool> elsewhere{false};
    std::thread::id visitor2;
    Store().WalkPages(0, Pages() - 1, 4, [&](int p, CTransferList&) {
        if (p == 2)
            visitor2 = std::this_thread::get_id();
        else if (std::this_thread::get_id() != here)
            elsewhere = true;
    });
    EXPECT_EQ(visitor2, here);
    EXPECT_TRUE(elsewhere) << "pages from the file are built on workers";
    EXPECT_EQ(Store().GetPageTransfers(2), held);
    Store().GetPage(2)->Unlock(CTraceStore::kWalkLock);

    // A sample file that is not on disk: every page here, the same trace.
    auto inMemory = ReadDocument(m_tableOffset);
    std::vector<std::string> seen(m_digests.size());
    EXPECT_TRUE(inMemory->GetStore().WalkPages(0, static_cast<int>(m_digests.size()) - 1, 4,
                                               [&](int p, CTransferList& list) {
                                                   EXPECT_EQ(std::this_thread::get_id(), here);
                                                   seen[static_cast<size_t>(p)] = Digest(&list);
                                               }));
    EXPECT_EQ(seen, m_digests);
}

TEST_F(TraceWalkTest, ProgressCountsThePagesAndCanCancel)
{
    std::vector<int> done;
    EXPECT_TRUE(Store().WalkPages(0, Pages() - 1, 2, [](int, CTransferList&) {}, [&](int n, int total) {
        EXPECT_EQ(total, Pages());
        done.push_back(n);
        return true;
    }));
    ASSERT_FALSE(done.empty());
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), Pages());

    // Cancelled at the first report: the pages under way finish, no others
    // start. The first page is held until the walk has asked whether to go
    // on, so that a fast worker cannot finish every page before the first
    // report.
    std::atomic<int> visited{0};
    std::atomic<bool> asked{false};
    EXPECT_FALSE(Store().WalkPages(
        0, Pages() - 1, 1,
        [&](int, CTransferList&) {
            ++visited;
            for (int i = 0; i < 1000 && !asked; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The walk takes the answer just after the callback returns.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        },
        [&](int, int) {
            asked = true;
            return false;
        }));
    EXPECT_TRUE(asked.load());
    EXPECT_LE(visited.load(), 1);
    EXPECT_EQ(CUSBPacket::GetPool().GetUsedCount(), 0u);
}

TEST_F(TraceWalkTest, ADamagedPageIsReportedOnTheCallingThread)
{
    Store().GetPage(5)->m_dwPort1Bytes = 0xFFFFFFF0;
    std::atomic<int> visited{0};
    EXPECT_THROW(Store().WalkPages(0, Pages() - 1, 4, [&](int, CTransferList&) { ++visited; }), CArchiveException);
    EXPECT_LT(visited.load(), Pages());
    EXPECT_EQ(CUSBPacket::GetPool().GetUsedCount(), 0u);
}

} // namespace
