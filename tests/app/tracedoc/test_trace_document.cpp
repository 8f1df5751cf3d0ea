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

    CTransfersDoc reopened;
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
    CTransfersDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("again.smp")));
    reopened.m_strNote = "checked";
    ASSERT_TRUE(reopened.OnSaveDocument(Path("again.smp"))) << (m_boxes.Count() ? m_boxes.Last().text : "");
    EXPECT_EQ(reopened.GetNavigator().GetPageTableOffset(), offset);
    reopened.OnCloseDocument();
    CTransfersDoc third;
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
    CTransfersDoc reopened;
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
    CTransfersDoc reopened;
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
    CTransfersDoc second;
    EXPECT_FALSE(second.OnOpenDocument(Path("held.smp")));
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_EQ(m_boxes.Last().text.rfind("File already opened.\r\n", 0), 0u) << m_boxes.Last().text;
    EXPECT_EQ(m_boxes.Last().type & 0xF, MB_RETRYCANCEL);
    EXPECT_EQ(m_boxes.Last().icon(), MB_ICONSTOP);

    // Quiet, the refusal shows nothing.
    m_boxes.Clear();
    m_app.m_bQuiet = TRUE;
    CTransfersDoc third;
    EXPECT_FALSE(third.OnOpenDocument(Path("held.smp")));
    EXPECT_EQ(m_boxes.Count(), 0u);
    m_app.m_bQuiet = FALSE;

    // A missing file is another error.
    CTransfersDoc fourth;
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
    const CString first = CTransfersDoc::MakeTempSampleName("/data/run/trace.smp");
    EXPECT_EQ(first, CTransfersDoc::GetTempDir() + "~$trace.smp");
    { CFile(first, CFile::modeCreate | CFile::modeWrite); }
    const CString second = CTransfersDoc::MakeTempSampleName("/data/run/trace.smp");
    EXPECT_EQ(second, CTransfersDoc::GetTempDir() + "~$trace1.smp");
    { CFile(second, CFile::modeCreate | CFile::modeWrite); }
    EXPECT_EQ(CTransfersDoc::MakeTempSampleName("/data/run/trace.smp"), CTransfersDoc::GetTempDir() + "~$trace2.smp");
    EXPECT_EQ(CTransfersDoc::GetFileTitleWithoutExtension("/data/run/trace.smp"), CString("trace"));
}

TEST_F(TraceDocumentTest, ASaveWithoutPagesDoesNothing)
{
    CTransfersDoc doc;
    EXPECT_FALSE(doc.OnSaveDocument(Path("empty.smp")));
    EXPECT_FALSE(fs::exists(Dir() / "empty.smp"));
}

} // namespace
