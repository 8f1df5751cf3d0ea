// The trace statistics a sample file stores: a capture saved (its pages
// read from the board while browsing or uploaded by the save), a range or
// the filtered data saved as a trace of its own, each stores statistics of
// every page, equal to those counted afresh; a file whose statistics cover
// fewer pages than it holds has them counted when it is opened, and the
// next save writes them.
#include "app/tracedoc/TraceStatistics.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/StoredStatistics.h"
#include "support/TraceFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace capture_test;
using testsupport::CountedStatistics;
using testsupport::ReadStoredStatistics;

namespace {

class StoredStatisticsTest : public ::testing::Test, public CTraceFiles
{
protected:
    // The statistics stored at path are whole and what a count of the
    // trace gives.
    void ExpectWholeStored(const char* name)
    {
        const testsupport::SStoredStatistics stored = ReadStoredStatistics(Path(name), &m_host);
        EXPECT_GT(stored.pages, 1);
        EXPECT_TRUE(stored.whole) << stored.counted << " of " << stored.pages << " pages counted";
        const auto counted = CountedStatistics(Path(name), &m_host);
        EXPECT_TRUE(stored.bytes == counted) << "stored statistics differ from a count";
    }

    platform::ScriptedMessageBoxes m_boxes;
};

// Pages read from the board while the user browses are counted then; the
// save uploads and counts the others. A whole count before the save, which
// reads every page from the board, counts each page once.
TEST_F(StoredStatisticsTest, ACaptureSavedStoresStatisticsOfEveryPage)
{
    for (int browsed : {0, 2, 1, -1}) {  // none, every other page, every page; -1 a whole count
        SCOPED_TRACE(browsed);
        const std::string name = "capture" + std::to_string(browsed + 1) + ".smp";
        auto doc = FreshCapture(ScriptMixedSession, 150, name.c_str());
        ASSERT_TRUE(doc);
        const int pages = doc->GetStore().GetPageCount();
        ASSERT_GT(pages, 3);
        for (int p = 0; browsed > 0 && p < pages; p += browsed) {
            ASSERT_TRUE(doc->GetStore().LoadPage(p, 2));
            doc->GetEngine().ReleasePage(p, 2);
        }
        if (browsed < 0) {
            ASSERT_TRUE(doc->GetStatistics().Build(nullptr, nullptr, "", FALSE));
            EXPECT_TRUE(doc->GetStatistics().IsWhole(pages));
        }
        ASSERT_TRUE(doc->OnSaveDocument(Path(name.c_str())));
        EXPECT_TRUE(doc->GetStatistics().IsWhole(pages));
        doc->OnCloseDocument();
        ExpectWholeStored(name.c_str());
        // Opened, there is nothing to count and nothing to save.
        CTransfersDoc reopened(&m_host);
        ASSERT_TRUE(reopened.OnOpenDocument(Path(name.c_str())));
        EXPECT_FALSE(reopened.IsModified());
        EXPECT_TRUE(reopened.GetStatistics().IsComplete());
    }
}

TEST_F(StoredStatisticsTest, ARangeOrTheFilteredDataSavedStoresStatisticsOfEveryPage)
{
    auto doc = FreshCapture(ScriptMixedSession, 150, "source.smp");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->OnSaveDocument(Path("source.smp")));
    const int pages = doc->GetStore().GetPageCount();
    const struct
    {
        const char* name;
        std::function<void(CTransfersDoc&)> save;
    } cases[] = {
        {"cursors.smp",
         [&](CTransfersDoc& d) {
             d.GetNavigator().SetXCursor(MakePosition(1, 15, 1, -1, -1, -1));
             d.GetNavigator().SetYCursor(MakePosition(pages - 1, 15, 0, -1, -1, -1));
             d.SetSaveRangeKind(CTransfersDoc::RangeCursors);
             d.SetSaveMode(CTransfersDoc::SaveToOther);
             d.OnSaveDocument(Path("cursors.smp"));
         }},
        {"numbers.smp",
         [&](CTransfersDoc& d) {
             d.SetSaveRangeKind(CTransfersDoc::RangeNumbers);
             d.GetRangeChoice() = {1, 2, 4, 1, 4, 3};
             d.SetSaveMode(CTransfersDoc::SaveToOther);
             d.OnSaveDocument(Path("numbers.smp"));
         }},
        {"filtered.smp",
         [&](CTransfersDoc& d) {
             CTransfersDoc::SFilterOptions sofs;
             sofs.hideSofs = TRUE;
             d.SaveFilteredDataAs(Path("filtered.smp"), sofs);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.save(*doc);
        ASSERT_TRUE(doc->GetSaveSucceeded()) << (m_boxes.Count() ? m_boxes.Last().text : "");
        ExpectWholeStored(c.name);
    }
}

// Statistics of fewer pages than the file holds (those of older saves
// among them) are counted on open: the document then waits to be saved,
// and the save stores them whole.
TEST_F(StoredStatisticsTest, StatisticsOfFewerPagesThanTheFileHoldsAreCountedOnOpen)
{
    auto capture = FreshCapture(ScriptMixedSession, 150, "source.smp");
    ASSERT_TRUE(capture);
    ASSERT_TRUE(capture->OnSaveDocument(Path("source.smp")));
    const int pages = capture->GetStore().GetPageCount();
    capture->OnCloseDocument();
    capture.reset();
    const testsupport::Bytes whole = ReadStoredStatistics(Path("source.smp"), &m_host).bytes;

    // How the stored statistics fall short: collections of the pages
    // given, of those the pages counted.
    const struct
    {
        const char* name;
        int collections;
        std::vector<int> counted;
    } cases[] = {
        {"none counted", pages, {}},
        {"the first page counted", pages, {0}},
        {"all but the last counted", pages, [&] {
             std::vector<int> all;
             for (int p = 0; p + 1 < pages; ++p)
                 all.push_back(p);
             return all;
         }()},
        {"one collection, counted", 1, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CTransfersDoc doc(&m_host);
            ASSERT_TRUE(doc.OnOpenDocument(Path("source.smp")));
            CTraceStatistics& statistics = doc.GetStatistics();
            statistics.RemoveAll();
            statistics.Reset(c.collections);
            for (int p : c.counted) {
                ASSERT_TRUE(doc.GetStore().LoadPage(p, 2));
                statistics.AddPage(p, doc.GetStore().GetPageTransfers(p));
                doc.GetEngine().ReleasePage(p, 2);
            }
            ASSERT_TRUE(doc.OnSaveDocument(Path("source.smp")));
        }
        ASSERT_FALSE(ReadStoredStatistics(Path("source.smp"), &m_host).whole);

        CTransfersDoc doc(&m_host);
        ASSERT_TRUE(doc.OnOpenDocument(Path("source.smp")));
        EXPECT_TRUE(doc.GetStatistics().IsWhole(pages));
        EXPECT_TRUE(doc.IsModified()) << "the counted statistics wait for the next save";
        ASSERT_TRUE(doc.OnSaveDocument(Path("source.smp")));
        doc.OnCloseDocument();
        EXPECT_TRUE(ReadStoredStatistics(Path("source.smp"), &m_host).bytes == whole);
    }
    EXPECT_EQ(m_boxes.Count(), 0u);
}

} // namespace
