// The trace document with real files: a capture saved and opened again
// comes back item for item; saves never lose the previous file; another
// opener is told apart; working files go when the document closes.
#include "app/tracedoc/TransfersDoc.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"
#include "support/FileSizeLimit.h"
#include "support/TraceFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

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

// Saving in place never loses the user's trace: whatever step fails (the
// disk full at any point, the flush, the rename), the file stays byte for
// byte, no ".part" is left, the document says so and goes on with its old
// file; a save that goes through keeps the file's mode and owner.
TEST_F(TraceDocumentTest, ASaveThatFailsAtAnyStepLeavesTheTraceAndTheDocumentWorking)
{
    std::vector<std::string> digests;
    auto doc = SavedCapture("kept.smp", &digests);
    ASSERT_TRUE(doc);
    const std::string path = Path("kept.smp").c_str();
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const bool otherOwner = ::geteuid() == 0 && ::chown(path.c_str(), 65534, 65534) == 0;
    const std::vector<BYTE> before = ReadAll(Path("kept.smp"));
    const rlim_t size = before.size();

    struct SCase
    {
        const char* what;
        rlim_t limit;  // file-size limit, 0 none
        platform::ReplaceStep step;
        int error;     // injected at the step, 0 none
    };
    const SCase cases[] = {
        {"disk full at once", 1, platform::ReplaceStep::Sync, 0},
        {"disk full in the copy", size / 3, platform::ReplaceStep::Sync, 0},
        {"disk full near the end of the copy", size - 100, platform::ReplaceStep::Sync, 0},
        {"disk full in the records behind the pages", size, platform::ReplaceStep::Sync, 0},
        {"the flush to disk fails", 0, platform::ReplaceStep::Sync, EIO},
        {"the rename fails", 0, platform::ReplaceStep::Rename, EXDEV},
    };
    int note = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SetReplaceFault(
            [&c](platform::ReplaceStep step, const std::string&) { return step == c.step ? c.error : 0; });
        doc->m_strNote.Format("note %d, a little longer than the one before", ++note);
        m_boxes.Clear();
        {
            std::unique_ptr<testsupport::CFileSizeLimit> full;
            if (c.limit)
                full = std::make_unique<testsupport::CFileSizeLimit>(c.limit);
            EXPECT_FALSE(doc->OnSaveDocument(Path("kept.smp")));
        }
        platform::SetReplaceFault({});
        EXPECT_EQ(ReadAll(Path("kept.smp")), before);
        EXPECT_FALSE(fs::exists(path + ".part"));
        ASSERT_GE(m_boxes.Count(), 1u);
        EXPECT_NE(m_boxes.Last().text.find("kept.smp"), std::string::npos) << m_boxes.Last().text;
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(doc->IsLoadComplete());
        // The document still reads its trace from the old file.
        ASSERT_NE(doc->GetSampleFile(), nullptr);
        EXPECT_EQ(std::string(doc->GetSampleFile()->GetFilePath()), path);
        EXPECT_EQ(Digests(*doc), digests);
    }

    // Once the disk takes it, the same document saves.
    m_boxes.Clear();
    ASSERT_TRUE(doc->OnSaveDocument(Path("kept.smp"))) << (m_boxes.Count() ? m_boxes.Last().text : "");
    EXPECT_FALSE(fs::exists(path + ".part"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (otherOwner) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    doc->OnCloseDocument();
    doc.reset();
    CTransfersDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("kept.smp")));
    EXPECT_EQ(reopened.m_strNote, CString("note 6, a little longer than the one before"));
    EXPECT_EQ(Digests(reopened), digests);
}

// The same for a Save As over another trace and for a range save: the
// other file stays as it was, the document keeps its own.
TEST_F(TraceDocumentTest, AFailedSaveAsLeavesTheOtherFileAsItWas)
{
    auto doc = SavedCapture("mine.smp");
    ASSERT_TRUE(doc);
    {
        auto other = SavedCapture("other.smp");
        ASSERT_TRUE(other);
        other->OnCloseDocument();
    }
    const std::vector<BYTE> before = ReadAll(Path("other.smp"));
    platform::SetReplaceFault(
        [](platform::ReplaceStep step, const std::string&) { return step == platform::ReplaceStep::Rename ? EXDEV : 0; });
    for (int kind : {CTransfersDoc::RangeAll, CTransfersDoc::RangeNumbers}) {
        SCOPED_TRACE(kind);
        doc->SetSaveRangeKind(kind);
        doc->GetRangeChoice() = {1, 2, 4, 1, 4, 3};
        doc->SetSaveMode(CTransfersDoc::SaveToOther);
        m_boxes.Clear();
        EXPECT_FALSE(doc->OnSaveDocument(Path("other.smp")));
        EXPECT_EQ(ReadAll(Path("other.smp")), before);
        EXPECT_FALSE(fs::exists(Dir() / "other.smp.part"));
        EXPECT_EQ(doc->GetPathName(), Path("mine.smp"));
        ASSERT_NE(doc->GetSampleFile(), nullptr);
        EXPECT_EQ(doc->GetSampleFile()->GetFilePath(), Path("mine.smp"));
        EXPECT_GE(m_boxes.Count(), 1u);
    }
    platform::SetReplaceFault({});
}

// A ".part" left by a save that was killed goes when the trace is opened or
// saved again, not while another opener holds the trace.
TEST_F(TraceDocumentTest, APartLeftByAKilledSaveIsRemovedOnTheNextOpenOrSave)
{
    auto doc = SavedCapture("killed.smp");
    ASSERT_TRUE(doc);
    const fs::path part = Dir() / "killed.smp.part";
    std::ofstream(part) << "half a trace";
    // Another document cannot open the held trace, and leaves the part.
    m_boxes.Answer(IDCANCEL);
    CTransfersDoc second;
    EXPECT_FALSE(second.OnOpenDocument(Path("killed.smp")));
    EXPECT_TRUE(fs::exists(part));
    ASSERT_TRUE(doc->OnSaveDocument(Path("killed.smp")));
    EXPECT_FALSE(fs::exists(part));
    doc->OnCloseDocument();
    doc.reset();

    std::ofstream(part) << "half a trace";
    CTransfersDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("killed.smp")));
    EXPECT_FALSE(fs::exists(part));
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

// A file too short to hold the signature header is no trace: the open is
// refused with one message, and no document is left busy.
TEST_F(TraceDocumentTest, AFileShorterThanItsSignatureIsRefusedAndLeavesNothingBusy)
{
    auto doc = SavedCapture("whole.smp");
    ASSERT_TRUE(doc);
    doc->OnCloseDocument();
    doc.reset();
    const std::vector<BYTE> whole = ReadAll(Path("whole.smp"));
    ASSERT_GT(whole.size(), 208u);
    for (size_t size : {size_t{0}, size_t{1}, size_t{100}, size_t{207}}) {
        SCOPED_TRACE(size);
        const std::string name = "short" + std::to_string(size) + ".smp";
        {
            std::ofstream out(Dir() / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(size));
        }
        m_boxes.Clear();
        CTransfersDoc shortFile;
        EXPECT_FALSE(shortFile.OnOpenDocument(Path(name.c_str())));
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().text, "Invalid file format.");
        EXPECT_TRUE(shortFile.IsLoadComplete());
        EXPECT_EQ(shortFile.GetStore().GetPageCount(), 0);
    }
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
    // A transfer's items, types and errors without their numbers: a saved
    // range numbers its items anew.
    static std::string OneTransfer(const CUSBTransfer& t)
    {
        CTransferList one;
        one.AddNew()->Assign(t);
        return DigestWithoutNumbers(&one);
    }
    // The numbers of a trace's items in trace order, by kind.
    struct SNumbers
    {
        std::vector<int> transfers, splits, transactions, packets, events;
        // Transactions of a type other than 20 (lone items): the numbered
        // ones and the runs of SOFs, keep-alives and resets.
        int counted = 0;
        int runs = 0;
    };
    static SNumbers NumbersOf(CTransfersDoc& doc)
    {
        SNumbers n;
        for (int p = 0; p < doc.GetStore().GetPageCount(); ++p) {
            for (int t = 0; t < doc.GetEngine().GetPageTransferCount(p); ++t) {
                const CUSBTransfer* transfer = doc.GetEngine().GetTransfer(p, t, 1);
                if (transfer->GetType() != CUSBTransfer::TypeNone)
                    n.transfers.push_back(transfer->GetNumber());
                for (int s = 0; s < transfer->GetSplitCount(); ++s) {
                    const CUSBSplit* split = transfer->GetSplitAt(s);
                    if (split->GetType() != CUSBSplit::TypePlain)
                        n.splits.push_back(split->GetCaptionNumber());
                    for (int r = 0; r < split->GetTransactionCount(); ++r) {
                        const CUSBTransaction* transaction = split->GetTransactionAt(r);
                        if (transaction->GetCaptionNumber() >= 0 &&
                            transaction->GetType() != CUSBTransaction::TypeSingle)
                            n.transactions.push_back(transaction->GetCaptionNumber());
                        if (transaction->GetType() != CUSBTransaction::TypeSingle)
                            ++n.counted;
                        if (transaction->GetType() >= CUSBTransaction::TypeSofs)
                            ++n.runs;
                        for (int k = 0; k < transaction->GetPacketCount(); ++k) {
                            const CUSBPacket* item = transaction->GetPacketAt(k);
                            (item->IsPacket() ? n.packets : n.events).push_back(item->GetNameNumber());
                        }
                    }
                }
            }
            doc.GetEngine().ReleasePage(p, 1);
        }
        return n;
    }
    // 0, 1, 2, ... as a trace of its own numbers them.
    static void ExpectCountedFromZero(const std::vector<int>& numbers, const char* kind)
    {
        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], static_cast<int>(i)) << kind << " " << i;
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

// A range save writes another file: the document's own file stays a trace
// of its own kind, and the next Save writes it whole.
TEST_F(RangeSaveTest, SavingAfterARangeSaveKeepsTheTraceWhole)
{
    std::vector<std::string> digests;
    auto doc = SavedCapture("source.smp", &digests);
    ASSERT_TRUE(doc);
    doc->SetSaveRangeKind(CTransfersDoc::RangeNumbers);
    doc->GetRangeChoice() = {1, 2, 4, 1, 4, 3};
    doc->SetSaveMode(CTransfersDoc::SaveToOther);
    doc->OnSaveDocument(Path("part.smp"));
    ASSERT_TRUE(doc->GetSaveSucceeded()) << (m_boxes.Count() ? m_boxes.Last().text : "");
    EXPECT_EQ(doc->GetHeader().GetVersion(), CString("3"));

    doc->m_strNote = "saved after the range";
    ASSERT_TRUE(doc->OnSaveDocument(Path("source.smp"))) << (m_boxes.Count() ? m_boxes.Last().text : "");
    doc->OnCloseDocument();
    doc.reset();
    CTransfersDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("source.smp")));
    EXPECT_EQ(reopened.GetHeader().GetVersion(), CString("3"));
    EXPECT_EQ(reopened.m_strNote, CString("saved after the range"));
    EXPECT_EQ(Digests(reopened), digests);
}

// A saved range or filtered trace is numbered as a trace of its own: its
// items count from 0, and item numbers find them again.
TEST_F(RangeSaveTest, ASavedRangeIsNumberedAsATraceOfItsOwn)
{
    auto doc = SavedCapture("source.smp");
    ASSERT_TRUE(doc);
    const int pages = doc->GetStore().GetPageCount();
    doc->GetNavigator().SetXCursor(MakePosition(1, 15, 1, -1, -1, -1));
    doc->GetNavigator().SetYCursor(MakePosition(pages - 1, 15, 0, -1, -1, -1));
    doc->SetSaveRangeKind(CTransfersDoc::RangeCursors);
    doc->SetSaveMode(CTransfersDoc::SaveToOther);
    doc->OnSaveDocument(Path("range.smp"));
    ASSERT_TRUE(doc->GetSaveSucceeded());
    CTransfersDoc::SFilterOptions sofs;
    sofs.hideSofs = TRUE;
    ASSERT_TRUE(doc->SaveFilteredDataAs(Path("nosof.smp"), sofs));

    for (const char* name : {"range.smp", "nosof.smp"}) {
        SCOPED_TRACE(name);
        CTransfersDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(Path(name)));
        const SNumbers n = NumbersOf(saved);
        ASSERT_FALSE(n.transfers.empty());
        ASSERT_FALSE(n.packets.empty());
        ExpectCountedFromZero(n.transfers, "transfer");
        ExpectCountedFromZero(n.splits, "split");
        ExpectCountedFromZero(n.packets, "packet");
        ExpectCountedFromZero(n.events, "event");
        // Every transaction as a fresh trace numbers it, from page to page
        // without a gap (runs of SOFs, keep-alives and bus events take no
        // number of their own).
        ASSERT_FALSE(n.transactions.empty());
        ExpectCountedFromZero(n.transactions, "transaction");
        // The counts the trace reports are those of its rows; the runs are
        // transactions too.
        CTraceEngine& engine = saved.GetEngine();
        EXPECT_EQ(engine.GetItemCount(CTraceStore::LevelTransfer), static_cast<int>(n.transfers.size()));
        EXPECT_EQ(engine.GetItemCount(CTraceStore::LevelPacket), static_cast<int>(n.packets.size()));
        EXPECT_EQ(engine.GetItemCount(CTraceStore::LevelTransaction), static_cast<int>(n.transactions.size()));
        EXPECT_EQ(n.counted, static_cast<int>(n.transactions.size()) + n.runs);
        const CString counts = saved.DescribeContents();
        EXPECT_NE(counts.Find((", " + std::to_string(n.counted) + " transaction(s)").c_str()), -1) << counts.c_str();
        EXPECT_NE(counts.Find((", " + std::to_string(n.events.size()) + " bus event(s)").c_str()), -1) << counts.c_str();
        CTracePosition last;
        engine.PositionFromNumber(last, CTraceStore::LevelTransfer, static_cast<int>(n.transfers.size()) - 1, 15);
        EXPECT_FALSE(last.IsNull());
        CTracePosition beyond;
        engine.PositionFromNumber(beyond, CTraceStore::LevelTransfer, static_cast<int>(n.transfers.size()), 15);
        EXPECT_TRUE(beyond.IsNull());
    }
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
