// Opening long traces: what the open builds of a file saved without its
// inventory is built on all cores, equal to what page by page gives, with
// progress and Cancel, and is kept by the next save; the opened trace keeps
// its pages' item words in its file, and saves read them from the file the
// document holds and afterwards from the file just written, wherever the
// new page table put them, so that every save writes the words the trace
// had.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/ArchiveBytes.h"
#include "support/TraceFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace capture_test;

namespace {

class TraceOpening : public ::testing::Test, public CTraceFiles
{
protected:
    // A capture of mixed traffic in ten pages or so, saved as the program
    // saves a capture: its pages' summaries name no device.
    void SaveCapture(const char* name)
    {
        auto fresh = FreshCapture([](CCaptureBuilder& b) { ScriptTraffic(b, 40000, 5); }, 4000, name);
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(fresh->OnSaveDocument(Path(name)));
        fresh->OnCloseDocument();
    }
    // The document of a saved file read as opening reads it, the inventory
    // not filled yet.
    std::unique_ptr<CTransfersDoc> ReadOnly(const char* name)
    {
        auto doc = std::make_unique<CTransfersDoc>();
        CFile file(Path(name), CFile::modeRead | CFile::shareDenyNone);
        CArchive ar(&file, CArchive::load);
        doc->Serialize(ar);
        ar.Close();
        m_files.push_back(std::make_unique<CFile>(Path(name), CFile::modeRead | CFile::shareDenyNone));
        doc->SetSampleFile(m_files.back().get());
        return doc;
    }
    // What an inventory stores, and what the pages' summaries say.
    static testsupport::Bytes Stored(CTransfersDoc& doc) { return Summaries(doc, true); }
    // What the build gives: the inventory's statistics and its devices, and
    // the pages' summaries (with the whole inventory record: its endpoint
    // lists and the masks the pages' records give without a build, too).
    static testsupport::Bytes Summaries(CTransfersDoc& doc, bool wholeRecord = false)
    {
        CTraceInventory& inventory = doc.GetInventory();
        testsupport::Bytes out = testsupport::StoreBytes([&](CArchive& ar) {
            if (wholeRecord) {
                inventory.Serialize(ar);
                return;
            }
            for (int a = 0; a < CTraceInventory::kAddressCount; ++a)
                ar << static_cast<BYTE>(inventory.IsAddressPresent(a));
            inventory.GetStatistics().Serialize(ar);
            for (int p = 0; p < doc.GetStore().GetPageCount(); ++p)
                ar << static_cast<BYTE>(inventory.IsPageMerged(p));
        });
        for (int p = 0; p < doc.GetStore().GetPageCount(); ++p) {
            const testsupport::Bytes summary = testsupport::StoreBytes(
                [&](CArchive& ar) { doc.GetStore().GetPage(p)->GetSummary().Serialize(ar); });
            out.insert(out.end(), summary.begin(), summary.end());
        }
        return out;
    }

    // Every page's words and groups as the document reads them back.
    static std::vector<std::vector<BYTE>> Words(CTransfersDoc& doc)
    {
        std::vector<std::vector<BYTE>> out;
        CTraceStore& store = doc.GetStore();
        for (int p = 0; p < store.GetPageCount(); ++p) {
            EXPECT_TRUE(store.GetPage(p)->AreWordsInFile()) << p;
            EXPECT_TRUE(store.HoldPageWords(p)) << p;
            const CTracePage& page = *store.GetPage(p);
            std::vector<BYTE> bytes(page.GetItemWords().begin(), page.GetItemWords().end());
            for (const CItemGroups* groups : {&page.GetSplitGroups(), &page.GetTransferGroups()}) {
                for (INT_PTR i = 0; i < groups->GetSize(); ++i) {
                    const CItemGroups::CGroup g = groups->GetAt(i);
                    bytes.push_back(static_cast<BYTE>(g.GetSize()));
                    for (INT_PTR k = 0; k < g.GetSize(); ++k)
                        bytes.push_back(static_cast<BYTE>(g.GetAt(k)));
                }
            }
            store.ReleasePageWords(p);
            out.push_back(std::move(bytes));
        }
        return out;
    }
    // Whether each page shows anything under filters hiding traffic:
    // learnt from the file on several threads (fromFile), or from the words
    // held in memory.
    static std::vector<BOOL> FilterAnswers(CTransfersDoc& doc, bool fromFile)
    {
        CTraceStore& store = doc.GetStore();
        if (fromFile)
            store.LearnWordKinds(3);
        std::vector<BOOL> out;
        for (int p = 0; p < store.GetPageCount(); ++p) {
            if (!fromFile) {
                EXPECT_TRUE(store.HoldPageWords(p));
            }
            // Each speed alone shown; IN transactions hidden.
            for (int kind = 0; kind < 4; ++kind) {
                CSplitsFilterData filter;
                for (BYTE speed = 0; speed < 3; ++speed)
                    filter.SetSpeedFiltered(speed, kind < 3 && speed != kind);
                filter.SetHideInTransactions(kind == 3);
                out.push_back(store.GetPage(p)->AnyVisible(filter));
            }
            if (!fromFile)
                store.ReleasePageWords(p);
        }
        return out;
    }
    platform::ScriptedMessageBoxes m_boxes;
    std::vector<std::unique_ptr<CFile>> m_files;
};

TEST_F(TraceOpening, WhatTheOpenBuildsOnSeveralThreadsIsWhatItBuildsPageByPage)
{
    SaveCapture("built.smp");
    auto serial = ReadOnly("built.smp");
    ASSERT_GT(serial->GetStore().GetPageCount(), 5);
    const testsupport::Bytes before = Stored(*serial);
    ASSERT_TRUE(serial->GetInventory().FillFromPages(serial->GetStore(), nullptr, 1));
    const testsupport::Bytes want = Stored(*serial);
    ASSERT_NE(want, before);
    EXPECT_TRUE(serial->GetInventory().IsAddressPresent(9));
    for (int threads : {2, 4}) {
        auto parallel = ReadOnly("built.smp");
        ASSERT_TRUE(parallel->GetInventory().FillFromPages(parallel->GetStore(), nullptr, threads));
        EXPECT_EQ(Stored(*parallel), want) << threads << " threads";
    }
}

TEST_F(TraceOpening, PagesCountedAWindowAtATimeGiveWhatWholePagesGive)
{
    SaveCapture("windows.smp");
    auto whole = ReadOnly("windows.smp");
    whole->GetInventory().SetWalkWindowPackets(1 << 30);
    ASSERT_TRUE(whole->GetInventory().FillFromPages(whole->GetStore(), nullptr, 1));
    const testsupport::Bytes want = Stored(*whole);
    // Windows of one transfer up to a few dozen packets: each page's
    // counts, devices, SOF range and traffic keys run on over its windows.
    for (int window : {1, 7, 50}) {
        for (int threads : {1, 3}) {
            auto parts = ReadOnly("windows.smp");
            parts->GetInventory().SetWalkWindowPackets(window);
            ASSERT_TRUE(parts->GetInventory().FillFromPages(parts->GetStore(), nullptr, threads));
            EXPECT_EQ(Stored(*parts), want) << window << " packets a window, " << threads << " threads";
        }
    }
}

TEST_F(TraceOpening, PagesCountedWithoutTheirItemsGiveWhatTheirItemsGive)
{
    struct Case
    {
        const char* name;
        void (*script)(CCaptureBuilder&);
        size_t perPage;
    } cases[] = {
        {"mixed.smp", [](CCaptureBuilder& b) { ScriptTraffic(b, 40000, 5); }, 4000},
        {"hub.smp", [](CCaptureBuilder& b) { ScriptHubTraffic(b, 30000, 7, true); }, 3000},
        {"full-speed.smp", [](CCaptureBuilder& b) { ScriptFullSpeedTraffic(b, 30000, 2); }, 3000},
        // Two ports, the trigger, events and errors.
        {"session.smp", ScriptMixedSession, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_script = CCaptureBuilder();
        auto fresh = FreshCapture(c.script, c.perPage, c.name);
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(fresh->OnSaveDocument(Path(c.name)));
        fresh->OnCloseDocument();
        auto items = ReadOnly(c.name);
        items->GetInventory().SetCountsWithoutItems(false);
        ASSERT_TRUE(items->GetInventory().FillFromPages(items->GetStore(), nullptr, 1));
        const testsupport::Bytes want = Stored(*items);
        for (int threads : {1, 3}) {
            auto walked = ReadOnly(c.name);
            ASSERT_TRUE(walked->GetInventory().FillFromPages(walked->GetStore(), nullptr, threads));
            EXPECT_EQ(Stored(*walked), want) << threads << " threads";
        }
    }
}

TEST_F(TraceOpening, ACancelledBuildLeavesTheTraceAsItWasAndTheNextOneBuildsItAll)
{
    SaveCapture("cancel.smp");
    auto doc = ReadOnly("cancel.smp");
    const testsupport::Bytes before = Summaries(*doc);
    {
        platform::ScriptedProgress progress;
        progress.CancelAfter(1);
        EXPECT_FALSE(doc->GetInventory().FillFromPages(doc->GetStore(), CTransfersDoc::kTextUpdating, 2));
        ASSERT_EQ(progress.OpenCount(), 1u);
        const platform::ProgressRecord record = progress.Record(0);
        EXPECT_EQ(record.options.text, "Updating Sample File ...");
        EXPECT_TRUE(record.options.cancelAllowed);
        EXPECT_EQ(record.options.maximum, static_cast<UINT>(doc->GetStore().GetPageCount()));
        EXPECT_TRUE(record.cancelled);
        EXPECT_TRUE(record.closed);
    }
    EXPECT_EQ(Summaries(*doc), before) << "nothing of the cancelled build stays";
    for (int p = 0; p < doc->GetStore().GetPageCount(); ++p)
        EXPECT_FALSE(doc->GetStore().GetPage(p)->GetTransfers()) << "page " << p << " let go";

    EXPECT_TRUE(doc->GetInventory().FillFromPages(doc->GetStore(), nullptr, 2));
    auto whole = ReadOnly("cancel.smp");
    whole->GetInventory().FillFromPages(whole->GetStore(), nullptr, 1);
    EXPECT_EQ(Stored(*doc), Stored(*whole));
}

TEST_F(TraceOpening, TheOpenBuildsWithProgressAndTheNextSaveKeepsItForTheNextOpen)
{
    SaveCapture("kept.smp");
    testsupport::Bytes built;
    {
        platform::ScriptedProgress progress;
        CTransfersDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("kept.smp")));
        ASSERT_EQ(progress.OpenCount(), 1u);
        const platform::ProgressRecord record = progress.Record(0);
        EXPECT_EQ(record.options.text, "Updating Sample File ...");
        ASSERT_FALSE(record.positions.empty());
        EXPECT_EQ(record.positions.back(), static_cast<UINT>(doc.GetStore().GetPageCount()));
        EXPECT_FALSE(doc.IsModified()) << "only the user's save keeps it";
        built = Stored(doc);
        ASSERT_TRUE(doc.OnSaveDocument(Path("kept.smp")));
        doc.OnCloseDocument();
    }
    platform::ScriptedProgress progress;
    CTransfersDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("kept.smp")));
    EXPECT_EQ(progress.OpenCount(), 0u) << "nothing left to build";
    EXPECT_EQ(Stored(doc), built);
    for (int p = 0; p < doc.GetStore().GetPageCount(); ++p)
        EXPECT_FALSE(doc.GetStore().GetPage(p)->GetTransfers() && p > 0) << "page " << p << " built";
}

TEST_F(TraceOpening, SavesWriteTheWordsTheTraceHadWhereverTheTablePutsThem)
{
    {
        auto fresh = FreshCapture(ScriptMixedSession, 150, "words.smp");
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(fresh->OnSaveDocument(Path("words.smp")));
        // After its first save a capture keeps its words in the file too.
        for (int p = 0; p < fresh->GetStore().GetPageCount(); ++p)
            EXPECT_TRUE(fresh->GetStore().GetPage(p)->AreWordsInFile()) << p;
        fresh->OnCloseDocument();
    }
    CTransfersDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("words.smp")));
    ASSERT_GT(doc.GetStore().GetPageCount(), 2);
    const std::vector<std::vector<BYTE>> words = Words(doc);

    // The first page's record grows (a summary that names more traffic), so
    // every record behind it moves; saved in place, then to another file.
    CTraceContentSummary& summary = doc.GetStore().GetPage(0)->GetSummary();
    for (int endpoint = 0; endpoint < 16; ++endpoint)
        summary.AddKey(0, 1, 100, endpoint);
    ASSERT_TRUE(doc.OnSaveDocument(Path("words.smp")));
    EXPECT_EQ(Words(doc), words);
    doc.SetSaveMode(CTransfersDoc::SaveToOther);
    ASSERT_TRUE(doc.OnSaveDocument(Path("other.smp")));
    EXPECT_EQ(doc.GetPathName(), Path("other.smp"));
    EXPECT_EQ(Words(doc), words);
    // What a view filter learns of the words, from wherever they are now.
    const std::vector<BOOL> answers = FilterAnswers(doc, false);
    ASSERT_NE(std::count(answers.begin(), answers.end(), FALSE), 0) << "some page must show nothing";
    EXPECT_EQ(FilterAnswers(doc, true), answers);
    doc.OnCloseDocument();

    CTransfersDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("other.smp")));
    EXPECT_EQ(FilterAnswers(reopened, true), answers);
    EXPECT_EQ(Words(reopened), words);
    EXPECT_EQ(reopened.GetStore().GetPage(0)->GetSummary().GetKeyCount(), summary.GetKeyCount());
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(TraceOpening, APageTableBeyondTwoGigabytesStaysWhereItIsWhenSavedInPlace)
{
    SaveCapture("far.smp");
    CTransfersDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("far.smp")));
    const std::vector<std::string> digests = Digests(doc);
    // The table's place is a 32-bit value; one past 2 GB reads as negative.
    // (The file is sparse: the gap takes no room.)
    constexpr DWORD kFar = 0x80000100;
    doc.GetNavigator().SetPageTableOffset(static_cast<LONG>(kFar));
    ASSERT_TRUE(doc.OnSaveDocument(Path("far.smp")));
    EXPECT_EQ(static_cast<DWORD>(doc.GetNavigator().GetPageTableOffset()), kFar);
    doc.OnCloseDocument();

    CTransfersDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("far.smp")));
    EXPECT_EQ(Digests(reopened), digests) << "the page data was not written over";
    EXPECT_EQ(m_boxes.Count(), 0u);
}

} // namespace
