// The page part of the sample file: the page table in every record
// version, the inventory and statistics behind it, saving in place and
// copying a working data file; saving while pages are on the board, without
// a board, in silent mode, cancelled, and with a failing board read; and
// the page table's own checks of what it reads.
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/StoreFixture.h"
#include "support/PageRecords.h"
#include "support/StatisticsBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace capture_test;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::PageRecord;

namespace {

// Writes the page table at offset and then the inventory and statistics
// records, as the document writes them.
void WriteTableAndRecords(CTransfersDoc& doc, CFile& file, DWORD offset)
{
    CArchive ar(&file, CArchive::store);
    ASSERT_TRUE(doc.GetStore().WritePageTable(offset, &ar));
    doc.GetInventory().Serialize(ar);
    doc.GetStatistics().Serialize(ar);
    ar.Close();
}

// Reads them back.
void ReadTableAndRecords(CTransfersDoc& doc, CFile& file, DWORD offset)
{
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    ASSERT_TRUE(doc.GetStore().ReadPageTable(offset, &ar));
    doc.GetInventory().Serialize(ar);
    doc.GetStatistics().Serialize(ar);
}

class StoreSavingTest : public ::testing::Test, public CStoreFixture
{
protected:
    // A saved trace: the pages written from the board, then the table, the
    // inventory and the statistics. The table's offset.
    DWORD SaveTrace(CTransfersDoc& doc)
    {
        CTraceStore& store = doc.GetStore();
        EXPECT_TRUE(store.SaveAll(nullptr, nullptr));
        doc.GetInventory().SetPageCount(store.GetPageCount());
        for (int p = 0; p < store.GetPageCount(); ++p)
            doc.GetInventory().MergePageSummary(store.GetPage(p)->GetSummary());
        testsupport::StoredCollection total;
        total.packets.push_back(testsupport::PacketRecord(5, 1, 1, 40, 0.25));
        LoadStatistics(doc, testsupport::TraceStatisticsBytes(store.GetPageCount(), total, 0));
        const DWORD offset = *doc.GetNavigator().GetNextFreeDataOffset();
        WriteTableAndRecords(doc, m_file, offset);
        return offset;
    }
    static void LoadStatistics(CTransfersDoc& doc, const Bytes& bytes)
    {
        testsupport::LoadBytes(bytes, [&](CArchive& ar) { doc.GetStatistics().Serialize(ar); });
    }
};

TEST_F(StoreSavingTest, SavingInPlaceAfterBrowsingRewritesThePagePartByteForByte)
{
    Capture(20000, 29, 3000);
    auto doc = FreshDocument();
    const DWORD offset = SaveTrace(*doc);
    const Bytes saved = FileBytes();

    // Another document opens the file, browses every page and saves in
    // place: nothing changes.
    CTransfersDoc reread(&m_host);
    reread.SetSampleFile(&m_file);
    ReadTableAndRecords(reread, m_file, offset);
    CTraceStore& store = reread.GetStore();
    ASSERT_EQ(store.GetPageCount(), static_cast<int>(m_boardPages.size()));
    for (int p = 0; p < store.GetPageCount(); ++p) {
        ASSERT_TRUE(store.LoadPage(p, 2));
        store.GetPage(p)->Unlock(2);
        if (p % 2 == 0) {
            ASSERT_TRUE(store.ReleasePage(p));
        }
    }
    DWORD next = offset;
    ASSERT_TRUE(store.SaveAll(nullptr, &next));
    EXPECT_EQ(next, offset);  // nothing written
    WriteTableAndRecords(reread, m_file, offset);
    EXPECT_EQ(FileBytes(), saved);
}

TEST(StorePageTable, RecordsOfEveryVersionRoundTripWithTheInventoryAndStatistics)
{
    CMemFile file;
    file.SetFilePath("table.smp");
    CTransfersDoc source;
    source.GetInventory().SetPageCount(4);
    CTraceContentSummary summary;
    summary.SetPidMask(0, 0x0F0F);
    summary.SetAddress(5);
    summary.RebuildAddressList();
    source.GetInventory().MergePageSummary(summary);
    const Bytes inventory =
        testsupport::StoreBytes([&](CArchive& ar) { source.GetInventory().Serialize(ar); });
    testsupport::StoredCollection total;
    total.packets.push_back(testsupport::PacketRecord(1, 1, 0, 7, 0.5));
    const Bytes statistics = testsupport::TraceStatisticsBytes(4, total, 4);
    // Pages of record versions 5, 3, 1 and 0 (and filter caches marked
    // valid and invalid), each stored at the index its record names, with
    // the items of its place. (The index arrays of one archive name their
    // class once: only one page of the table holds groups.) The pages' data
    // lie behind the table.
    auto page = [](DWORD version, int valid, int index) {
        return PageRecord(version, valid, static_cast<DWORD>(index), 100 * index, 100 * index + 99);
    };
    const Bytes table = Concat({Le32(4), page(5, 1, 0), page(3, 0, 1), page(0, 1, 3), page(1, 1, 2), inventory,
                                statistics});
    const Bytes data(0x1400 - 24 - table.size(), 0x22);
    const Bytes bytes = Concat({Bytes(24, 0x11), table, data});
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));

    CTransfersDoc doc;
    doc.SetSampleFile(&file);
    ReadTableAndRecords(doc, file, 24);
    CTraceStore& store = doc.GetStore();
    ASSERT_EQ(store.GetPageCount(), 4);
    EXPECT_EQ(store.GetPage(2)->GetVersion(), 1u);
    EXPECT_EQ(store.GetPage(3)->GetVersion(), 0u);
    EXPECT_EQ(store.GetPage(3)->m_nPageIndex, 3);

    WriteTableAndRecords(doc, file, 24);
    const Bytes expected = Concat({Bytes(24, 0x11), Le32(4), page(5, 1, 0), page(3, 0, 1), page(1, 1, 2),
                                   page(0, 1, 3), inventory, statistics, data});
    const Bytes written(file.GetData(), file.GetData() + file.GetLength());
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], expected[i]) << "byte " << i;
}

TEST(StorePageTable, CountsAndIndicesTheFileCannotHoldAreRefused)
{
    const struct
    {
        const char* what;
        Bytes table;
        int cause;
    } cases[] = {
        {"a count beyond the file", Concat({Le32(0x40000000), PageRecord(5, 1, 0)}), CArchiveException::endOfFile},
        {"a huge count", Le32(0xFFFFFFFF), CArchiveException::endOfFile},
        {"an index outside the table", Concat({Le32(1), PageRecord(5, 1, 7)}), CArchiveException::badIndex},
        {"a negative index", Concat({Le32(1), PageRecord(5, 1, 0xFFFFFFFF)}), CArchiveException::badIndex},
        {"two pages of one index", Concat({Le32(2), PageRecord(5, 1, 0), PageRecord(5, 1, 0)}),
         CArchiveException::badIndex},
        {"a page cut short", Concat({Le32(1), Bytes(110, 0)}), CArchiveException::endOfFile},
    };
    for (const auto& c : cases) {
        CMemFile file;
        file.Write(c.table.data(), static_cast<UINT>(c.table.size()));
        CTraceStore store;
        store.SetSampleFile(&file);
        int cause = -1;
        try {
            store.ReadPageTable(0, nullptr);
        } catch (const CArchiveException& e) {
            cause = e.m_cause;
        }
        EXPECT_EQ(cause, c.cause) << c.what;
        EXPECT_EQ(store.GetPageCount(), 0) << c.what;
    }
}

TEST_F(StoreSavingTest, APageRecordedBeforeItsMemoriesWereWrittenIsLeftOutOnReading)
{
    // Pages built without a file stay unwritten; a table written then
    // records them as state 4, with no data.
    Capture(8000, 31, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    ASSERT_NO_FATAL_FAILURE(BuildUnwritten(store, {0}));
    store.GetPage(1)->m_nState = CTracePage::StateBuiltUnwritten;  // the second code of state 3
    store.SetSampleFile(&m_file);
    const DWORD offset = static_cast<DWORD>(m_file.GetLength());
    ASSERT_TRUE(store.WritePageTable(offset, nullptr));
    // The page keeps its state in memory.
    EXPECT_EQ(store.GetPage(0)->m_nState, CTracePage::StateBuilt);

    auto reread = ReadDocument(offset);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(reread->GetStore().GetPage(p)->m_nState, CTracePage::StateRecorded);
        EXPECT_EQ(reread->GetStore().GetPage(p)->m_dwDataOffset, CTraceStore::kNoData);
    }
    std::vector<CString> reasons;
    reread->GetStore().SetPageDamageReport([&](int, const CString& reason) { reasons.push_back(reason); });
    EXPECT_FALSE(reread->GetStore().LoadPage(0, 2));
    EXPECT_TRUE(reread->GetStore().IsPageDamaged(0));
    EXPECT_FALSE(reread->GetStore().GetPage(0)->IsLocked());
    // Not read again, nor told again.
    EXPECT_FALSE(reread->GetStore().LoadPage(0, 2));
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], CString("Unexpected file format in trace.smp."));
}

TEST_F(StoreSavingTest, WithoutTheBoardPagesStillOnItCannotBeSaved)
{
    Capture(8000, 37, 4000);
    auto doc = FreshDocument();
    m_host.hardware.SetSimulationMode(FALSE);  // no interface: the board does not answer
    {
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(doc->GetStore().SaveAll(nullptr, nullptr));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, CTraceStore::kTextNoBoard);
    }
    {
        // Silent: refused all the same, without a box.
        m_host.silent = TRUE;
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(doc->GetStore().SaveAll(nullptr, nullptr));
        EXPECT_EQ(boxes.Count(), 0u);
    }
    EXPECT_EQ(doc->GetStore().GetPage(0)->m_nState, CTracePage::StateOnBoard);
}

TEST_F(StoreSavingTest, ASilentSaveDoesTheWholeWorkAndShowsNothing)
{
    Capture(12000, 41, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    // Two pages built without a file, the others on the board.
    ASSERT_NO_FATAL_FAILURE(BuildUnwritten(store, {0, 1}));
    store.SetSampleFile(&m_file);

    m_host.silent = TRUE;
    platform::ScriptedProgress progress;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(store.SaveAll(nullptr, nullptr));
    EXPECT_EQ(progress.OpenCount(), 0u);
    EXPECT_EQ(boxes.Count(), 0u);
    // The save told the program it is not idle.
    EXPECT_EQ(m_host.idleClears, 1);
    EXPECT_EQ(store.GetPage(0)->m_nState, CTracePage::StateWritten);
    for (int p = 2; p < store.GetPageCount(); ++p)
        EXPECT_EQ(store.GetPage(p)->m_nState, CTracePage::StateReleased);
    const DWORD offset = *doc->GetNavigator().GetNextFreeDataOffset();
    EXPECT_GT(offset, kHeadBytes);
    ASSERT_TRUE(store.WritePageTable(offset, nullptr));
    EXPECT_EQ(progress.OpenCount(), 0u);

    // A saved trace has nothing left to write: the save returns at once.
    const Bytes before = FileBytes();
    DWORD next = offset;
    ASSERT_TRUE(store.SaveAll(nullptr, &next));
    EXPECT_EQ(next, offset);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(StoreSavingTest, ACancelledSaveStopsAfterThePagesWritten)
{
    Capture(20000, 43, 3000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    platform::ScriptedProgress progress;
    progress.CancelAfter(2);
    EXPECT_FALSE(store.SaveAll(nullptr, nullptr));
    EXPECT_EQ(store.GetPage(0)->m_nState, CTracePage::StateReleased);
    EXPECT_EQ(store.GetPage(1)->m_nState, CTracePage::StateReleased);
    EXPECT_EQ(store.GetPage(2)->m_nState, CTracePage::StateOnBoard);
    EXPECT_FALSE(store.AreAllPagesSaved());
    EXPECT_TRUE(progress.Record(0).closed);
    // The upload memory is let go.
    EXPECT_EQ(m_engine.GetRawSampleImage(), nullptr);
    EXPECT_EQ(store.GetUploadFirst(), -1);
}

TEST_F(StoreSavingTest, AFailedBoardReadWhileSavingCleansUpAndRaises)
{
    Capture(20000, 47, 3000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    platform::ScriptedProgress progress;
    // The first window reads its records and errors; the next fails.
    m_engine.FailAfter(2);
    const std::string path = (std::filesystem::temp_directory_path() / "ostrelva-save-fail.smp").string();
    CFile target(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    CArchive ar(&target, CArchive::store);
    DWORD offset = 0;
    EXPECT_THROW(store.SaveAll(&ar, &offset), CUserException);
    EXPECT_EQ(store.GetPage(0)->m_nState, CTracePage::StateReleased);  // written before the failure
    EXPECT_EQ(store.GetPage(store.GetPageCount() - 1)->m_nState, CTracePage::StateOnBoard);
    EXPECT_TRUE(progress.Record(0).closed);
    EXPECT_EQ(m_engine.GetRawSampleImage(), nullptr);
    EXPECT_FALSE(target.IsOpen());  // the archive's file is closed
    ar.Abort();
    std::remove(path.c_str());
}

TEST_F(StoreSavingTest, AWorkingDataFileIsCopiedBehindTheHeadInSilentModeToo)
{
    // The pages are written into a working file from offset 0...
    Capture(12000, 53, 4000);
    const std::string path = (std::filesystem::temp_directory_path() / "ostrelva-working.smp_").string();
    std::vector<std::string> digests;
    {
        auto doc = FreshDocument();
        CFile working(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        doc->SetSampleFile(&working);
        doc->GetNavigator().SetPageTableOffset(0);
        for (int p = 0; p < doc->GetStore().GetPageCount(); ++p) {
            ASSERT_TRUE(doc->GetStore().LoadPage(p, 2));
            digests.push_back(Digest(doc->GetStore().GetPageTransfers(p)));
        }
        EXPECT_EQ(doc->GetStore().GetPage(0)->m_dwDataOffset, 0u);
        working.Close();

        // ...and copied into the sample file behind its head, in silent
        // mode: the pages' offsets move by the head's size.
        m_host.silent = TRUE;
        m_file.SetLength(0);
        const Bytes head(kHeadBytes, 0xEE);
        m_file.Write(head.data(), kHeadBytes);
        DWORD offset = kHeadBytes;
        {
            CArchive ar(&m_file, CArchive::store);
            ASSERT_TRUE(doc->GetStore().AppendDataFile(&ar, &offset, path.c_str()));
            EXPECT_EQ(offset, static_cast<DWORD>(std::filesystem::file_size(path)) + kHeadBytes);
            EXPECT_EQ(doc->GetStore().GetPage(0)->m_dwDataOffset, kHeadBytes);
            ASSERT_TRUE(doc->GetStore().WritePageTable(offset, &ar));
            ar.Close();
        }
        // A working file that cannot be read.
        CArchive ar(&m_file, CArchive::store);
        DWORD other = 0;
        EXPECT_FALSE(doc->GetStore().AppendDataFile(&ar, &other, "/nonexistent/working.smp_"));
        ar.Abort();
        m_host.silent = FALSE;

        EXPECT_EQ(ReadDocument(offset)->GetStore().GetPageCount(), static_cast<int>(digests.size()));
        ExpectReadBack(offset, digests);
    }
    std::remove(path.c_str());
}

TEST_F(StoreSavingTest, WritingCapturedPagesReadsTheUnwrittenOnesFromTheBoard)
{
    Capture(12000, 59, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    // Pages 0 and 2 built without a file: the engine's images now hold page 2.
    std::vector<std::string> digests;
    ASSERT_NO_FATAL_FAILURE(BuildUnwritten(store, {0, 2}, &digests));
    DWORD offset = kHeadBytes;
    {
        CArchive ar(&m_file, CArchive::store);
        ASSERT_TRUE(store.WritePages(&ar, &offset));
        ar.Close();
    }
    EXPECT_EQ(store.GetPage(0)->m_nState, CTracePage::StateReleased);
    EXPECT_EQ(store.GetPage(0)->GetTransfers(), nullptr);
    EXPECT_EQ(store.GetPage(1)->m_nState, CTracePage::StateOnBoard);  // left on the board
    store.SetSampleFile(&m_file);
    ASSERT_TRUE(store.LoadPage(0, 2));
    EXPECT_EQ(Digest(store.GetPageTransfers(0)), digests[0]);
}

TEST_F(StoreSavingTest, ASaveThatCannotWriteAPageReportsItAndLeavesThePageUnwritten)
{
    Capture(12000, 61, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    // Built without a file, and saved with none at hand: nothing can be written.
    ASSERT_NO_FATAL_FAILURE(BuildUnwritten(store, {0}));
    const int built = store.GetPage(0)->m_nState;
    EXPECT_FALSE(store.SaveAll(nullptr, nullptr));
    EXPECT_EQ(store.GetPage(0)->m_nState, built);
    EXPECT_EQ(store.GetPage(1)->m_nState, CTracePage::StateOnBoard);
    EXPECT_FALSE(store.AreAllPagesSaved());

    // A page still on the board that cannot be written stays on the board.
    auto onBoard = FreshDocument();
    onBoard->GetStore().SetSampleFile(nullptr);
    EXPECT_FALSE(onBoard->GetStore().SaveAll(nullptr, nullptr));
    EXPECT_EQ(onBoard->GetStore().GetPage(0)->m_nState, CTracePage::StateOnBoard);
}

TEST_F(StoreSavingTest, CopyingATraceIntoANewFileTakesEveryPagesData)
{
    Capture(16000, 67, 4000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    ASSERT_TRUE(store.SaveAll(nullptr, nullptr));
    ASSERT_GE(store.GetPageCount(), 3);
    // Every page's items as saved; page 1 is left built (state 7), the
    // others released (state 8).
    std::vector<std::string> digests;
    for (int p = 0; p < store.GetPageCount(); ++p) {
        ASSERT_TRUE(store.LoadPage(p, 2));
        digests.push_back(Digest(store.GetPageTransfers(p)));
        store.GetPage(p)->Unlock(CTracePage::kLockNumbering);
        if (p != 1) {
            ASSERT_TRUE(store.ReleasePage(p));
        }
    }
    ASSERT_EQ(store.GetPage(1)->m_nState, CTracePage::StateWritten);
    ASSERT_EQ(store.GetPage(0)->m_nState, CTracePage::StateReleased);

    // The new file has a longer head, so every page moves.
    CMemFile copy;
    copy.SetFilePath("copy.smp");
    const Bytes head(2 * kHeadBytes, 0xDD);
    copy.Write(head.data(), static_cast<UINT>(head.size()));
    DWORD offset = 2 * kHeadBytes;
    {
        CArchive ar(&copy, CArchive::store);
        ASSERT_TRUE(store.WritePages(&ar, &offset));
        ASSERT_TRUE(store.WritePageTable(offset, &ar));
        ar.Close();
    }
    EXPECT_EQ(store.GetPage(0)->m_dwDataOffset, 2 * kHeadBytes);

    CTransfersDoc reread(&m_host);
    reread.SetSampleFile(&copy);
    ASSERT_TRUE(reread.GetStore().ReadPageTable(offset, nullptr));
    ASSERT_EQ(reread.GetStore().GetPageCount(), store.GetPageCount());
    for (int p = 0; p < store.GetPageCount(); ++p) {
        ASSERT_TRUE(reread.GetStore().LoadPage(p, 2)) << "page " << p;
        EXPECT_EQ(Digest(reread.GetStore().GetPageTransfers(p)), digests[p]) << "page " << p;
    }
}

} // namespace
