// Damaged sample files: a page table whose records do not fit the file or
// each other is refused at the open with the archive's message naming the
// file; a page whose data cannot be read is reported once and left out,
// while the rest of the trace stays readable, viewable and exportable.
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/TraceFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace capture_test;
namespace fs = std::filesystem;

namespace {

// Places of values inside a page record.
constexpr size_t kFirstItemField = 8;
constexpr size_t kLastItemField = 12;
constexpr size_t kDataOffsetField = 37;

class DamagedTraceTest : public ::testing::Test, public CTraceFiles
{
protected:
    // A saved capture of several pages, closed; the file offsets of its
    // page records come with it.
    void SaveCapture(const char* name)
    {
        auto doc = FreshCapture(ScriptMixedSession, 150, name);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->OnSaveDocument(Path(name)));
        Remember(*doc);
        doc->OnCloseDocument();
    }
    // A copy of every page of a saved capture as a file of transfer lists
    // (a filtered save that hides nothing).
    void SaveTransferLists(const char* name)
    {
        SaveCapture("source.smp");
        CTransfersDoc source;
        ASSERT_TRUE(source.OnOpenDocument(Path("source.smp")));
        ASSERT_TRUE(source.SaveFilteredDataAs(Path(name), CTransfersDoc::SFilterOptions()));
        source.OnCloseDocument();
        CTransfersDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(Path(name)));
        ASSERT_EQ(saved.GetHeader().GetVersion(), CString("2"));
        Remember(saved);
        saved.OnCloseDocument();
    }
    // Where each page record of the document's file begins, and where each
    // page's data lies.
    void Remember(CTransfersDoc& doc)
    {
        m_records.clear();
        m_dataOffsets.clear();
        size_t at = static_cast<size_t>(doc.GetNavigator().GetPageTableOffset()) + 4;
        for (int p = 0; p < doc.GetStore().GetPageCount(); ++p) {
            // The record is written whole: its words are brought back from
            // the file for it.
            ASSERT_TRUE(doc.GetStore().HoldPageWords(p));
            CMemFile record;
            {
                CArchive ar(&record, CArchive::store);
                doc.GetStore().GetPage(p)->Serialize(ar);
                ar.Close();
            }
            doc.GetStore().ReleasePageWords(p);
            m_records.push_back(at);
            m_dataOffsets.push_back(doc.GetStore().GetPage(p)->m_dwDataOffset);
            at += static_cast<size_t>(record.GetLength());
        }
    }
    void Patch(const char* name, size_t at, const void* bytes, size_t size)
    {
        std::fstream file(Dir() / name, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(at));
        file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    void PatchPage(const char* name, int page, size_t field, int value)
    {
        Patch(name, m_records[static_cast<size_t>(page)] + field, &value, sizeof value);
    }

    std::vector<size_t> m_records;
    std::vector<DWORD> m_dataOffsets;
    platform::ScriptedMessageBoxes m_boxes;
};

TEST_F(DamagedTraceTest, APageTableThatDoesNotFitIsRefusedWithTheFilesName)
{
    SaveCapture("good.smp");
    ASSERT_GE(m_records.size(), 3u);
    const std::vector<BYTE> good = ReadAll(Path("good.smp"));
    const int fileSize = static_cast<int>(good.size());
    CTransfersDoc reader;
    ASSERT_TRUE(reader.OnOpenDocument(Path("good.smp")));
    const int firstOfPage1 = reader.GetStore().GetPage(1)->m_nFirstItemIndex;
    const int lastOfPage1 = reader.GetStore().GetPage(1)->m_nLastItemIndex;
    reader.OnCloseDocument();

    struct SCase
    {
        const char* what;
        int page;
        size_t field;
        int value;
    };
    const SCase cases[] = {
        {"first item index of the lowest number", 1, kFirstItemField, INT_MIN},
        {"last item index before the first", 1, kLastItemField, firstOfPage1 - 2},
        {"last item index of the highest number", 2, kLastItemField, INT_MAX},
        {"a page beginning inside the page before", 2, kFirstItemField, lastOfPage1},
        {"data past the end of the file", 1, kDataOffsetField, fileSize + 4096},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::copy_file(Dir() / "good.smp", Dir() / "bad.smp", fs::copy_options::overwrite_existing);
        PatchPage("bad.smp", c.page, c.field, c.value);
        m_boxes.Clear();
        CTransfersDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(Path("bad.smp")));
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_NE(m_boxes.Last().text.find(Path("bad.smp").c_str()), std::string::npos) << m_boxes.Last().text;
        EXPECT_NE(m_boxes.Last().text.find("bad format"), std::string::npos) << m_boxes.Last().text;
        EXPECT_TRUE(doc.IsLoadComplete());
    }
}

TEST_F(DamagedTraceTest, APageThatCannotBeReadIsReportedOnceAndTheRestStaysUsable)
{
    SaveTransferLists("lists.smp");
    ASSERT_GE(m_records.size(), 3u);
    const std::vector<BYTE> garbage(32, 0xFF);
    Patch("lists.smp", m_dataOffsets[1], garbage.data(), garbage.size());

    CTransfersDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("lists.smp")));
    m_boxes.Clear();
    CTraceEngine& engine = doc.GetEngine();
    EXPECT_NE(engine.GetPageTransfers(0, 1, FALSE), nullptr);
    EXPECT_EQ(engine.GetPageTransfers(1, 1, FALSE), nullptr);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_NE(m_boxes.Last().text.find(Path("lists.smp").c_str()), std::string::npos) << m_boxes.Last().text;
    // Asked again (the viewer asks for every row), the page says nothing more.
    EXPECT_EQ(engine.GetTransfer(1, 0, 1), nullptr);
    CTracePosition at;
    engine.PositionFromNumber(at, CTraceStore::LevelTransfer, doc.GetStore().GetPage(1)->m_nTransfersBefore, 15);
    EXPECT_NE(engine.GetPageTransfers(2, 1, FALSE), nullptr);
    EXPECT_EQ(m_boxes.Count(), 1u);

    // The text export writes what can be read.
    const CString text = Path("lists.txt");
    EXPECT_TRUE(doc.ExportTextTo(text));
    EXPECT_GT(fs::file_size(static_cast<const char*>(text)), 1000u);
    EXPECT_EQ(m_boxes.Count(), 1u);
}

TEST_F(DamagedTraceTest, ADamagedFirstPageDoesNotStopTheOpen)
{
    SaveTransferLists("first.smp");
    const std::vector<BYTE> garbage(32, 0xFF);
    Patch("first.smp", m_dataOffsets[0], garbage.data(), garbage.size());
    CTransfersDoc doc;
    m_boxes.Clear();
    ASSERT_TRUE(doc.OnOpenDocument(Path("first.smp")));
    EXPECT_LE(m_boxes.Count(), 1u);
    EXPECT_NE(doc.GetEngine().GetPageTransfers(1, 1, FALSE), nullptr);
}

} // namespace
