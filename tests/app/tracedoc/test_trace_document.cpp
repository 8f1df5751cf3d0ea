// The trace document with real files: a capture saved and opened again
// comes back item for item; saves never lose the previous file; another
// opener is told apart; working files go when the document closes.
#include "app/tracedoc/TransfersDoc.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/TraceFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace capture_test;
namespace fs = std::filesystem;

namespace {

class TraceDocumentTest : public ::testing::Test, public CTraceFiles
{
protected:
    // A capture of the mixed session in several pages, saved to name.
    std::unique_ptr<CTransfersDoc> SavedCapture(const char* name, std::vector<std::string>* digests = nullptr)
    {
        auto doc = FreshCapture(ScriptMixedSession, 150, name);
        if (!doc)
            return nullptr;
        if (!doc->OnSaveDocument(Path(name)))
            return nullptr;
        if (digests)
            *digests = Digests(*doc);
        return doc;
    }
    platform::ScriptedMessageBoxes m_boxes;
};

TEST_F(TraceDocumentTest, ACaptureSavedAndOpenedAgainHoldsTheSameItems)
{
    std::vector<std::string> digests;
    auto doc = SavedCapture("mixed.smp", &digests);
    ASSERT_TRUE(doc);
    ASSERT_GT(doc->GetStore().GetPageCount(), 2);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), Path("mixed.smp"));
    EXPECT_EQ(doc->GetTitleText(), Path("mixed.smp"));
    // The working file became the saved file.
    EXPECT_FALSE(fs::exists(Dir() / "mixed.smp_"));
    doc->OnCloseDocument();
    doc.reset();

    CTransfersDoc reopened(&m_host);
    ASSERT_TRUE(reopened.OnOpenDocument(Path("mixed.smp")));
    EXPECT_EQ(reopened.GetHeader().GetVersion(), CString("3"));
    EXPECT_FALSE(reopened.IsModified());
    EXPECT_EQ(Digests(reopened), digests);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(TraceDocumentTest, SavingInPlaceAgainKeepsThePageTableWhereItWas)
{
    auto doc = SavedCapture("again.smp");
    ASSERT_TRUE(doc);
    const LONG offset = doc->GetNavigator().GetPageTableOffset();
    doc->OnCloseDocument();
    doc.reset();
    CTransfersDoc reopened(&m_host);
    ASSERT_TRUE(reopened.OnOpenDocument(Path("again.smp")));
    reopened.m_strNote = "checked";
    ASSERT_TRUE(reopened.OnSaveDocument(Path("again.smp"))) << (m_boxes.Count() ? m_boxes.Last().text : "");
    EXPECT_EQ(reopened.GetNavigator().GetPageTableOffset(), offset);
    reopened.OnCloseDocument();
    CTransfersDoc third(&m_host);
    ASSERT_TRUE(third.OnOpenDocument(Path("again.smp")));
    EXPECT_EQ(third.m_strNote, CString("checked"));
}

TEST_F(TraceDocumentTest, ASaveAsToAnotherFileMakesItTheOpenFile)
{
    std::vector<std::string> digests;
    auto doc = SavedCapture("first.smp", &digests);
    ASSERT_TRUE(doc);
    doc->SetSaveMode(CTransfersDoc::SaveToOther);
    ASSERT_TRUE(doc->OnSaveDocument(Path("second.smp"))) << (m_boxes.Count() ? m_boxes.Last().text : "");
    EXPECT_EQ(doc->GetSaveMode(), CTransfersDoc::SaveInPlace);
    EXPECT_EQ(doc->GetPathName(), Path("second.smp"));
    EXPECT_TRUE(fs::exists(Dir() / "first.smp"));
    doc->OnCloseDocument();
    CTransfersDoc reopened(&m_host);
    ASSERT_TRUE(reopened.OnOpenDocument(Path("second.smp")));
    EXPECT_EQ(Digests(reopened), digests);
}

TEST_F(TraceDocumentTest, AFailedSaveLeavesThePreviousFileAndTheDocumentModified)
{
    auto doc = SavedCapture("kept.smp");
    ASSERT_TRUE(doc);
    doc->OnCloseDocument();
    doc.reset();
    const std::vector<BYTE> before = ReadAll(Path("kept.smp"));

    // A capture whose board read fails half way is saved over that file.
    m_script = CCaptureBuilder();
    auto fresh = FreshCapture(ScriptMixedSession, 150, "other.smp");
    ASSERT_TRUE(fresh);
    m_engine.FailAfter(1);
    fresh->SetSaveMode(CTransfersDoc::SaveToOther);
    m_boxes.Clear();
    EXPECT_FALSE(fresh->OnSaveDocument(Path("kept.smp")));
    EXPECT_EQ(ReadAll(Path("kept.smp")), before);
    EXPECT_FALSE(fs::exists(Dir() / "kept.smp.part"));
    EXPECT_TRUE(fresh->IsModified());
    EXPECT_EQ(fresh->GetPathName(), Path("other.smp"));
    EXPECT_GE(m_boxes.Count(), 1u);
    // The capture is still there to be saved once the board answers.
    m_engine.FailAfter(-1);
    fresh->SetSaveMode(CTransfersDoc::SaveToOther);
    fresh->m_strNote = "second";
    ASSERT_TRUE(fresh->OnSaveDocument(Path("kept.smp")));
    const std::vector<std::string> digests = Digests(*fresh);
    fresh->OnCloseDocument();
    CTransfersDoc reopened(&m_host);
    ASSERT_TRUE(reopened.OnOpenDocument(Path("kept.smp")));
    EXPECT_EQ(reopened.m_strNote, CString("second"));
    EXPECT_EQ(Digests(reopened), digests);
}

TEST_F(TraceDocumentTest, AFileHeldByAnotherOpenerIsRefusedWithRetryAndCancel)
{
    auto doc = SavedCapture("held.smp");
    ASSERT_TRUE(doc);
    // The saved trace holds its file exclusively: a second document is
    // told so and may try again.
    m_boxes.Answer(IDRETRY);
    m_boxes.Answer(IDCANCEL);
    CTransfersDoc second(&m_host);
    EXPECT_FALSE(second.OnOpenDocument(Path("held.smp")));
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_EQ(m_boxes.Last().text.rfind("File already opened.\r\n", 0), 0u) << m_boxes.Last().text;
    EXPECT_EQ(m_boxes.Last().type & 0xF, MB_RETRYCANCEL);
    EXPECT_EQ(m_boxes.Last().icon(), MB_ICONSTOP);

    // Quiet, the refusal shows nothing.
    m_boxes.Clear();
    m_host.quiet = true;
    CTransfersDoc third(&m_host);
    EXPECT_FALSE(third.OnOpenDocument(Path("held.smp")));
    EXPECT_EQ(m_boxes.Count(), 0u);
    m_host.quiet = false;

    // A missing file is another error.
    CTransfersDoc fourth(&m_host);
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(fourth.OnOpenDocument(Path("missing.smp")));
    EXPECT_EQ(m_boxes.Last().text.rfind("Error in opening file.\r\n", 0), 0u);
}

TEST_F(TraceDocumentTest, ClosingAnUnsavedCaptureRemovesItsWorkingFile)
{
    auto doc = FreshCapture(ScriptMixedSession, 150, "dropped.smp");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->GetStore().LoadPage(0, 2));
    EXPECT_TRUE(fs::exists(Dir() / "dropped.smp_"));
    EXPECT_TRUE(doc->IsModified());
    doc->OnCloseDocument();
    EXPECT_FALSE(fs::exists(Dir() / "dropped.smp_"));
    EXPECT_FALSE(fs::exists(Dir() / "dropped.smp"));
}

TEST_F(TraceDocumentTest, WorkingNamesOfRangeSavesCountUpWhileTaken)
{
    CTransfersDoc doc(&m_host);
    const CString first = doc.MakeTempSampleName("/data/run/trace.smp");
    EXPECT_EQ(first, doc.GetTempDir() + "~$trace.smp");
    { CFile(first, CFile::modeCreate | CFile::modeWrite); }
    const CString second = doc.MakeTempSampleName("/data/run/trace.smp");
    EXPECT_EQ(second, doc.GetTempDir() + "~$trace1.smp");
    { CFile(second, CFile::modeCreate | CFile::modeWrite); }
    EXPECT_EQ(doc.MakeTempSampleName("/data/run/trace.smp"), doc.GetTempDir() + "~$trace2.smp");
    EXPECT_EQ(CTransfersDoc::GetFileTitleWithoutExtension("/data/run/trace.smp"), CString("trace"));
}

TEST_F(TraceDocumentTest, ASaveWithoutPagesDoesNothing)
{
    CTransfersDoc doc(&m_host);
    EXPECT_FALSE(doc.OnSaveDocument(Path("empty.smp")));
    EXPECT_FALSE(fs::exists(Dir() / "empty.smp"));
}

} // namespace

namespace {

class RangeSaveTest : public TraceDocumentTest
{
protected:
    // The transfers of the source between two transfer-level positions, in
    // order, as digests of one-transfer lists.
    std::vector<std::string> TransfersBetween(CTransfersDoc& doc, const CTracePosition& from, const CTracePosition& to)
    {
        std::vector<std::string> out;
        for (int p = from.GetPage(); p <= to.GetPage(); ++p) {
            const int count = doc.GetEngine().GetPageTransferCount(p);
            const int first = p == from.GetPage() ? from.GetTransferIndex() : 0;
            const int last = p == to.GetPage() ? to.GetTransferIndex() : count - 1;
            for (int t = first; t <= last; ++t)
                out.push_back(OneTransfer(*doc.GetEngine().GetTransfer(p, t, 1)));
            doc.GetEngine().ReleasePage(p, 1);
        }
        return out;
    }
    static std::string OneTransfer(const CUSBTransfer& t)
    {
        CTransferList one;
        one.AddNew()->Assign(t);
        return Digest(&one);
    }
    static std::vector<std::string> AllTransfers(CTransfersDoc& doc)
    {
        std::vector<std::string> out;
        for (int p = 0; p < doc.GetStore().GetPageCount(); ++p) {
            for (int t = 0; t < doc.GetEngine().GetPageTransferCount(p); ++t)
                out.push_back(OneTransfer(*doc.GetEngine().GetTransfer(p, t, 1)));
            doc.GetEngine().ReleasePage(p, 1);
        }
        return out;
    }
};

TEST_F(RangeSaveTest, ACursorRangeIsSavedAsAVersion2FileWithEachTransferOnce)
{
    auto doc = SavedCapture("source.smp");
    ASSERT_TRUE(doc);
    const int pages = doc->GetStore().GetPageCount();
    ASSERT_GE(pages, 3);
    CTracePosition from = MakePosition(1, 15, 1, -1, -1, -1);
    CTracePosition to = MakePosition(pages - 1, 15, 0, -1, -1, -1);
    const std::vector<std::string> expected = TransfersBetween(*doc, from, to);
    // End before start saves the same range.
    doc->GetNavigator().SetXCursor(to);
    doc->GetNavigator().SetYCursor(from);
    doc->SetSaveRangeKind(CTransfersDoc::RangeCursors);
    doc->SetSaveMode(CTransfersDoc::SaveToOther);
    doc->m_strNote = "range";
    EXPECT_FALSE(doc->OnSaveDocument(Path("range.smp")));  // the document keeps its name
    EXPECT_EQ(doc->GetPathName(), Path("source.smp"));
    ASSERT_TRUE(doc->GetSaveSucceeded()) << (m_boxes.Count() ? m_boxes.Last().text : "");

    CTransfersDoc range(&m_host);
    ASSERT_TRUE(range.OnOpenDocument(Path("range.smp")));
    EXPECT_EQ(range.GetHeader().GetVersion(), CString("2"));
    EXPECT_EQ(range.m_strNote, CString("range"));
    EXPECT_EQ(AllTransfers(range), expected);
}

TEST_F(RangeSaveTest, HiddenCursorsAndInvalidNumbersSaveNothing)
{
    auto doc = SavedCapture("source.smp");
    ASSERT_TRUE(doc);
    doc->SetSaveRangeKind(CTransfersDoc::RangeCursors);
    doc->SetSaveMode(CTransfersDoc::SaveToOther);
    EXPECT_FALSE(doc->OnSaveDocument(Path("none.smp")));
    EXPECT_EQ(m_boxes.Last().text, "X-Cursor and Y-Cursor are hidden");
    EXPECT_FALSE(fs::exists(Dir() / "none.smp"));

    doc->SetSaveRangeKind(CTransfersDoc::RangeNumbers);
    doc->GetRangeChoice() = {1, 2, 4, 100000, 1, 1};
    doc->SetSaveMode(CTransfersDoc::SaveToOther);
    EXPECT_FALSE(doc->OnSaveDocument(Path("none.smp")));
    EXPECT_EQ(m_boxes.Last().text, "Invalid start Transfer number 100000");
    EXPECT_FALSE(fs::exists(Dir() / "none.smp"));
}

TEST_F(RangeSaveTest, SelectedRowsOfOneTransferSaveItOnce)
{
    auto doc = SavedCapture("source.smp");
    ASSERT_TRUE(doc);
    // Rows of transfer 0 of page 0 and of transfer 1; transfer 0 again in
    // the second hundred rows, which the build takes as a chunk of its own.
    doc->GetSelection() = {{0, 0}, {0, 0}, {0, 1}, {0, 0}};
    doc->GetSelection().resize(100, {0, 1});
    doc->GetSelection().push_back({0, 0});
    doc->SetSaveRangeKind(CTransfersDoc::RangeSelected);
    doc->SetSaveMode(CTransfersDoc::SaveToOther);
    doc->OnSaveDocument(Path("picked.smp"));
    ASSERT_TRUE(doc->GetSaveSucceeded());
    const std::vector<std::string> expected =
        TransfersBetween(*doc, MakePosition(0, 15, 0, -1, -1, -1), MakePosition(0, 15, 1, -1, -1, -1));
    CTransfersDoc picked(&m_host);
    ASSERT_TRUE(picked.OnOpenDocument(Path("picked.smp")));
    EXPECT_EQ(AllTransfers(picked), expected);
}

TEST_F(RangeSaveTest, AFilteredSaveThatKeepsNothingSaysSoAndLeavesNoFile)
{
    auto doc = SavedCapture("source.smp");
    ASSERT_TRUE(doc);
    CTransfersDoc::SFilterOptions options;
    for (int address = 0; address < 128; ++address)
        options.devices.push_back(static_cast<BYTE>(address));
    options.devices.push_back(0xFF);
    // Without a trigger cursor nothing of a filtered device stays.
    doc->GetNavigator().GetTriggerCursor()->Reset();
    EXPECT_FALSE(doc->SaveFilteredDataAs(Path("filtered"), options));
    EXPECT_EQ(m_boxes.Last().text, "Nothing to save, all data is filtered.");
    EXPECT_FALSE(fs::exists(Dir() / "filtered.smp"));

    // Keep-alives and SOFs filtered: what is left opens and holds no SOF.
    CTransfersDoc::SFilterOptions sofs;
    sofs.hideSofs = TRUE;
    ASSERT_TRUE(doc->SaveFilteredDataAs(Path("nosof"), sofs));
    CTransfersDoc filtered(&m_host);
    ASSERT_TRUE(filtered.OnOpenDocument(Path("nosof.smp")));
    EXPECT_GT(filtered.GetStore().GetPageCount(), 0);
    for (const std::string& t : AllTransfers(filtered))
        EXPECT_EQ(t.find("R29:"), std::string::npos) << t;
}

} // namespace
