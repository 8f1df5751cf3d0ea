// RAM-image samples: the board's memory images behind a "Sample" header,
// read and written as the file layout says, and turned by the conversion
// tool into a sample file that opens as a trace with the transfers a USB
// engineer knows the session to hold.
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/FileConversion.h"
#include "app/tracedoc/TxtViewerDoc.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "app/capture/RawRecordDecoder.h"
#include "support/ScriptedCapture.h"
#include "support/FileSizeLimit.h"
#include "support/TraceFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace capture_test;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
namespace fs = std::filesystem;

namespace {

Bytes SampleHeader(const char* type = "Sample", const char* version = "1")
{
    Bytes b(208, 0);
    std::memcpy(b.data(), "USB", 3);
    std::memcpy(b.data() + 64, type, std::strlen(type));
    std::memcpy(b.data() + 128, version, std::strlen(version));
    return b;
}

void WriteFile(const CString& path, const Bytes& bytes)
{
    std::ofstream out(static_cast<const char*>(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class RamImageTest : public ::testing::Test, public CTraceFiles
{
protected:
    platform::ScriptedMessageBoxes m_boxes;
};

TEST_F(RamImageTest, TheFileHoldsTheHeaderTheWordAndEachImageWithItsByteCount)
{
    CTxtViewerDoc doc;
    CSampleRamImages& images = doc.GetImages();
    images.GetFirstImage()->Allocate();
    images.GetFirstImage()->SetUsedBytes(8);
    std::memcpy(images.GetFirstImage()->GetBuffer(), "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    images.GetErrorImage()->Allocate();
    images.GetErrorImage()->SetUsedBytes(4);
    std::memcpy(images.GetErrorImage()->GetBuffer(), "\xAA\xBB\xCC\xDD", 4);
    images.SetSecondImageWord(1);
    images.GetSecondImage()->Allocate();
    images.GetSecondImage()->SetUsedBytes(0);
    ASSERT_TRUE(doc.OnSaveDocument(Path("one.smp")));
    // Each sampling image carries its trigger record (-1: none) and base
    // record behind its bytes.
    const Bytes saved = Concat({SampleHeader(), Le32(1), Le32(8), {1, 2, 3, 4, 5, 6, 7, 8}, Le32(0xFFFFFFFF), Le32(0),
                                Le32(4), {0xAA, 0xBB, 0xCC, 0xDD}, Le32(0), Le32(0xFFFFFFFF), Le32(0)});
    EXPECT_EQ(ReadAll(Path("one.smp")), saved);
    // A save the disk cannot take leaves the file as it was.
    images.GetFirstImage()->SetUsedBytes(4);
    {
        testsupport::CFileSizeLimit full(100);
        EXPECT_THROW(doc.OnSaveDocument(Path("one.smp")), CFileException);
    }
    EXPECT_EQ(ReadAll(Path("one.smp")), saved);

    // Word 0: two images after the word, and no second image after reading.
    WriteFile(Path("two.smp"), Concat({SampleHeader(), Le32(0), Le32(2), {9, 9}, Le32(5), Le32(0), Le32(0)}));
    CTxtViewerDoc read;
    ASSERT_TRUE(read.OnOpenDocument(Path("two.smp")));
    EXPECT_EQ(read.GetImages().GetSecondImage(), nullptr);
    EXPECT_EQ(read.GetImages().GetFirstImage()->GetUsedBytes(), 2);
    EXPECT_EQ(read.GetImages().GetFirstImage()->GetTriggerRecord(), 5);
    EXPECT_EQ(read.GetTitleText(), Path("two.smp"));
}

TEST_F(RamImageTest, AnotherKindOfFileIsLeftAsItIs)
{
    const Bytes project = Concat({SampleHeader("Capture Project", "5"), Bytes(40, 0x5A)});
    WriteFile(Path("a.ecp"), project);
    WriteFile(Path("b.ecp"), project);
    // Too short for a header: read, refused, and not written.
    const Bytes scrap = {'n', 'o', 't'};
    WriteFile(Path("c.ecp"), scrap);
    EXPECT_EQ(file_conversion::UpdateArchives(Dir().string().c_str(), "ecp"), 0);
    EXPECT_EQ(ReadAll(Path("a.ecp")), project);
    EXPECT_EQ(ReadAll(Path("b.ecp")), project);
    EXPECT_EQ(ReadAll(Path("c.ecp")), scrap);
    // Opened as a RAM-image sample, it is refused with the header's word.
    CTxtViewerDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(Path("a.ecp")));
    EXPECT_EQ(m_boxes.Last().text, "Invalid file format.");
}

// Through the framework's hooks (a wxString path) a file that cannot be read
// or written is answered false, not thrown at the framework.
TEST_F(RamImageTest, TheFrameworksHooksAnswerFalseForAFileTheyCannotRead)
{
    WriteFile(Path("x.smp"), Concat({SampleHeader(), Le32(0), Le32(0), Le32(0xFFFFFFFF), Le32(0), Le32(0)}));
    WriteFile(Path("cut.smp"), Concat({SampleHeader(), Le32(0), Le32(40), {1, 2}}));
    CTxtViewerDoc doc;
    wxDocument& framework = doc;
    EXPECT_TRUE(framework.OnOpenDocument(wxString::FromUTF8(Path("x.smp").c_str())));
    CTxtViewerDoc cut;
    wxDocument& cutFramework = cut;
    EXPECT_FALSE(cutFramework.OnOpenDocument(wxString::FromUTF8(Path("cut.smp").c_str())));
    EXPECT_FALSE(cutFramework.OnOpenDocument(wxString::FromUTF8(Path("absent.smp").c_str())));
    EXPECT_FALSE(framework.OnSaveDocument(wxString::FromUTF8(Path("no-such-folder/y.smp").c_str())));
    EXPECT_TRUE(framework.OnSaveDocument(wxString::FromUTF8(Path("y.smp").c_str())));
    EXPECT_EQ(ReadAll(Path("y.smp")), ReadAll(Path("x.smp")));
}

TEST_F(RamImageTest, OpeningASecondSampleClosesTheFirst)
{
    WriteFile(Path("x.smp"), Concat({SampleHeader(), Le32(0), Le32(0), Le32(0xFFFFFFFF), Le32(0), Le32(0)}));
    std::vector<CTxtViewerDoc*> closed;
    auto previous = CTxtViewerDoc::SetCloseHandler([&](CTxtViewerDoc* doc) { closed.push_back(doc); });
    CTxtViewerDoc first;
    CTxtViewerDoc second;
    ASSERT_TRUE(first.OnOpenDocument(Path("x.smp")));
    EXPECT_TRUE(closed.empty());
    ASSERT_TRUE(second.OnOpenDocument(Path("x.smp")));
    EXPECT_EQ(closed, std::vector<CTxtViewerDoc*>{&first});
    CTxtViewerDoc::SetCloseHandler(previous);
}

TEST_F(RamImageTest, AConvertedSampleOpensAsATraceWithTheSessionsTransfers)
{
    // The board's images of a scripted session, stored as a RAM-image
    // sample.
    CScriptedCapture capture(ScriptExampleSession);
    ASSERT_TRUE(capture.IsInstalled());
    CTxtViewerDoc sample;
    CSampleRamImages& images = sample.GetImages();
    capture.script.Install(*images.GetFirstImage(), 1);
    capture.script.InstallErrors(*images.GetErrorImage());
    fs::create_directories(Dir() / "s1");
    fs::create_directories(Dir() / "s2");
    ASSERT_TRUE(sample.OnSaveDocument(Path("s1/board.smp")));

    // The program's analyzer speed, high speed, goes into the converted
    // file's list.
    m_host.analyzerSpeed = 0;
    const file_conversion::SSampleConversion done = file_conversion::ConvertFirstSample(
        (Dir() / "s1").string().c_str(), (Dir() / "s2").string().c_str(), &m_host, {});
    EXPECT_EQ(done.outcome, file_conversion::SSampleConversion::Converted);
    const CString target = done.target;
    EXPECT_EQ(target, Path("s2/board.smp"));
    // Converting again, the user letting it replace the trace, onto a disk
    // that cannot take it leaves the converted file as it was.
    const auto converted = ReadAll(Path("s2/board.smp"));
    {
        testsupport::CFileSizeLimit full(100);
        EXPECT_THROW(file_conversion::ConvertFirstSample((Dir() / "s1").string().c_str(),
                                                         (Dir() / "s2").string().c_str(), &m_host,
                                                         [](const CString&, BOOL) { return TRUE; }),
                     CFileException);
    }
    EXPECT_EQ(ReadAll(Path("s2/board.smp")), converted);

    m_host.analyzerSpeed = 1;
    CTransfersDoc trace(&m_host);
    ASSERT_TRUE(trace.OnOpenDocument(target)) << (m_boxes.Count() ? m_boxes.Last().text : "");
    EXPECT_EQ(trace.GetNavigator().GetAnalyzerSpeed(), 0);
    ASSERT_EQ(trace.GetStore().GetPageCount(), 1);
    const CTransferList* list = trace.GetStore().GetPageTransfers(0);
    ASSERT_NE(list, nullptr);
    // The transfers the trace builder makes of the board's memories,
    // item for item.
    CSplitTransferBuilder builder(0, 0, 0, 0, 0);
    ASSERT_EQ(capture.Build(builder), 1);
    CTransferList built;
    built.AllocateTransfers(static_cast<int>(builder.GetTransferCount()));
    for (int i = 0; i < built.GetCount(); ++i)
        builder.GetTransfer(i, built.GetAt(i));
    EXPECT_EQ(Digest(list), Digest(&built));
    // Among them the session's control transfers and its split transaction.
    int controls = 0;
    int splits = 0;
    for (int t = 0; t < list->GetCount(); ++t) {
        controls += CUSBTransfer::IsControlType(list->GetAt(t)->GetType()) ? 1 : 0;
        for (int s = 0; s < list->GetAt(t)->GetSplitCount(); ++s)
            splits += list->GetAt(t)->GetSplitAt(s)->GetType() != 9 ? 1 : 0;
    }
    EXPECT_EQ(controls, 4);
    EXPECT_EQ(splits, 1);
    // The old layout is saved again in the layout of today.
    EXPECT_EQ(trace.GetHeader().GetVersion(), CString("2"));
    const std::vector<std::string> before = Digests(trace);
    ASSERT_TRUE(trace.OnSaveDocument(target));
    trace.OnCloseDocument();
    CTransfersDoc again(&m_host);
    ASSERT_TRUE(again.OnOpenDocument(target));
    EXPECT_EQ(Digests(again), before);
}

// What a trace's rows hold, counted by type: packets and bus events apart,
// transactions of a type other than 20 (lone items), among them the runs of
// SOFs, keep-alives and resets.
struct SRowCounts
{
    int packets = 0;
    int events = 0;
    int transactions = 0;
    int runs = 0;

    void Add(const CUSBTransfer& transfer)
    {
        for (int s = 0; s < transfer.GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer.GetSplitAt(s);
            for (int r = 0; r < split->GetTransactionCount(); ++r) {
                const CUSBTransaction* transaction = split->GetTransactionAt(r);
                if (transaction->GetType() != CUSBTransaction::TypeSingle)
                    ++transactions;
                if (transaction->GetType() >= CUSBTransaction::TypeSofs)
                    ++runs;
                for (int k = 0; k < transaction->GetPacketCount(); ++k)
                    (transaction->GetPacketAt(k)->IsPacket() ? packets : events) += 1;
            }
        }
    }
};

// A low-speed HID device polled now and then: a run of keep-alives between
// the polls (the host sends one a millisecond), each poll an interrupt IN
// answered with a report or NAKed.
void ScriptLowSpeedHid(CCaptureBuilder& b)
{
    b.SetPort(1);
    for (int poll = 0; poll < 6; ++poll) {
        for (int i = 0; i < 4; ++i)
            b.Event(kKindKeepAlive, 0, kLow, 100);
        if (poll % 3 == 2) {
            b.Transaction(kIn, 2, 1, kNak, kLow);
        } else {
            b.Transaction(kIn, 2, 1, poll % 2 ? kData1 : kData0, {0x00, static_cast<BYTE>(poll), 0x00}, kAck, kLow);
        }
    }
    b.Finish();
}

// A full-speed device idle between transfers: runs of SOFs, one a frame,
// between bulk OUT blocks.
void ScriptFullSpeedIdle(CCaptureBuilder& b)
{
    b.SetPort(1);
    int frame = 100;
    for (int block = 0; block < 5; ++block) {
        for (int i = 0; i < 5; ++i)
            b.Sof(frame++, kFull);
        b.Transaction(kOut, 5, 2, block % 2 ? kData1 : kData0, std::vector<BYTE>(64, static_cast<BYTE>(block)), kAck,
                      kFull);
    }
    b.Finish();
}

struct SConvertedSession
{
    const char* name;
    CScriptedCapture::Script script;
};

// A converted sample reports the counts its rows hold and those the page
// builder finds in the same capture: packets and bus events apart, and every
// transaction but a lone item, the runs of SOFs and keep-alives included
// (they were left out of the status line's count once). A session of every
// speed with resets, chirps and a disconnect; a low-speed HID device's polls
// between keep-alives; full-speed bulk blocks between SOFs.
TEST_F(RamImageTest, AConvertedSampleCountsWhatItsRowsHoldRunsIncluded)
{
    const SConvertedSession sessions[] = {
        {"mixed", ScriptMixedSession},
        {"low speed", ScriptLowSpeedHid},
        {"full speed", ScriptFullSpeedIdle},
    };
    for (const SConvertedSession& session : sessions) {
        SCOPED_TRACE(session.name);
        CScriptedCapture capture(session.script);
        ASSERT_TRUE(capture.IsInstalled());
        CTxtViewerDoc sample;
        CSampleRamImages& images = sample.GetImages();
        capture.script.Install(*images.GetFirstImage(), 1);
        capture.script.InstallErrors(*images.GetErrorImage());
        const CString source = Path((std::string(session.name) + ".smp").c_str());
        const CString target = Path((std::string(session.name) + "-converted.smp").c_str());
        ASSERT_TRUE(sample.OnSaveDocument(source));
        ASSERT_GT(file_conversion::ConvertRamSample(source, target, &m_host), 0);

        CTransfersDoc trace(&m_host);
        ASSERT_TRUE(trace.OnOpenDocument(target));
        const CTransferList* list = trace.GetStore().GetPageTransfers(0);
        ASSERT_NE(list, nullptr);
        SRowCounts rows;
        for (int t = 0; t < list->GetCount(); ++t)
            rows.Add(*list->GetAt(t));
        ASSERT_GT(rows.runs, 0) << "the capture holds runs of SOFs";

        // The page builder's transfers of the same port-1 capture.
        CSplitTransferBuilder builder(0, 0, 0, 0, 0);
        builder.BuildStored(nullptr, &capture.errors, &capture.port1, nullptr);
        SRowCounts built;
        for (LONG i = 0; i < static_cast<LONG>(builder.GetTransferCount()); ++i) {
            CUSBTransfer transfer;
            builder.GetTransfer(i, &transfer);
            built.Add(transfer);
        }
        EXPECT_EQ(built.transactions, rows.transactions);
        EXPECT_EQ(built.packets, rows.packets);

        CString expected;
        expected.Format("1 page(s), %d packet(s), %d bus event(s), %d transaction(s)", rows.packets, rows.events,
                        rows.transactions);
        EXPECT_EQ(trace.DescribeContents().Find(expected), 0) << trace.DescribeContents().c_str() << "\n"
                                                              << expected.c_str();
        // The item numbers: every packet and event has one, the runs no
        // transaction number.
        CTraceEngine& engine = trace.GetEngine();
        EXPECT_EQ(engine.GetItemCount(CTraceStore::LevelPacket), rows.packets);
        EXPECT_EQ(engine.GetItemCount(CTraceStore::LevelEvent), rows.events);
        EXPECT_EQ(engine.GetItemCount(CTraceStore::LevelTransaction), rows.transactions - rows.runs);
    }
}

TEST_F(RamImageTest, ConvertWithAnEmptySourceFolderDoesNothing)
{
    fs::create_directories(Dir() / "empty");
    EXPECT_EQ(file_conversion::ConvertFirstSample((Dir() / "empty").string().c_str(), Dir().string().c_str(),
                                                  &m_host, {})
                  .outcome,
              file_conversion::SSampleConversion::NoSample);
}

// Only a RAM-image sample is converted: a trace sample file (which has the
// same extension), a file of another kind and a file too short for a header
// are refused by name, silently, and nothing is written; a file in the
// target's place is replaced only when the user says so, also when it is
// the sample itself.
TEST_F(RamImageTest, ConvertRefusesWhatIsNoRamImageSampleAndAsksBeforeReplacingAFile)
{
    const Bytes ramSample = Concat({SampleHeader(), Le32(0), Le32(0), Le32(0xFFFFFFFF), Le32(0), Le32(0)});
    const Bytes trace = Concat({SampleHeader("Transfers", "3"), Bytes(300, 0x11)});
    const Bytes project = Concat({SampleHeader("Capture Project", "5"), Bytes(40, 0x5A)});
    const Bytes scrap = {'n', 'o', 't'};
    const Bytes older = Concat({SampleHeader("Transfers", "2"), Bytes(64, 0x22)});
    struct SCase
    {
        const char* name;
        Bytes source;
        bool targetExists;
        bool sameFolder;
        int answer;  // to the question; -1: none is asked
        file_conversion::SSampleConversion::Outcome outcome;
    };
    using O = file_conversion::SSampleConversion;
    const SCase cases[] = {
        {"a trace", trace, true, false, -1, O::NotRamImage},
        {"a project", project, false, false, -1, O::NotRamImage},
        {"a scrap", scrap, false, false, -1, O::NotRamImage},
        {"a trace in its own folder", trace, true, true, -1, O::NotRamImage},
        {"a sample onto a trace kept", ramSample, true, false, FALSE, O::Kept},
        {"a sample onto a trace replaced", ramSample, true, false, TRUE, O::Converted},
        {"a sample onto itself kept", ramSample, true, true, FALSE, O::Kept},
        {"a sample onto itself replaced", ramSample, true, true, TRUE, O::Converted},
        {"a sample into an empty folder", ramSample, false, false, -1, O::Converted},
    };
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = Dir() / ("from" + std::to_string(n));
        const fs::path targetFolder = c.sameFolder ? source : Dir() / ("to" + std::to_string(n));
        ++n;
        fs::create_directories(source);
        fs::create_directories(targetFolder);
        WriteFile(CString((source / "x.smp").c_str()), c.source);
        const CString target((targetFolder / "x.smp").c_str());
        if (c.targetExists && !c.sameFolder)
            WriteFile(target, older);
        const Bytes before = ReadAll(target);
        const size_t boxes = m_boxes.Count();
        std::vector<std::pair<CString, BOOL>> asked;
        const file_conversion::SSampleConversion done = file_conversion::ConvertFirstSample(
            source.c_str(), targetFolder.c_str(), &m_host, [&](const CString& path, BOOL isSource) {
                asked.emplace_back(path, isSource);
                return c.answer == TRUE ? TRUE : FALSE;
            });
        EXPECT_EQ(done.outcome, c.outcome);
        EXPECT_EQ(done.source, CString((source / "x.smp").c_str()));
        EXPECT_EQ(m_boxes.Count(), boxes) << "the tool's own words go to its status line";
        if (c.answer < 0) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].first, target);
            EXPECT_EQ(asked[0].second, c.sameFolder ? TRUE : FALSE);
        }
        if (c.outcome == O::Converted) {
            CTransfersDoc converted(&m_host);
            EXPECT_TRUE(converted.OnOpenDocument(target)) << "the target is a trace";
        } else {
            EXPECT_EQ(ReadAll(target), before) << "the file in the target's place is as it was";
            EXPECT_EQ(ReadAll(CString((source / "x.smp").c_str())), c.source);
        }
    }
    // The conversion itself refuses a file that is no sample, writing
    // nothing.
    WriteFile(Path("trace.smp"), trace);
    EXPECT_EQ(file_conversion::ConvertRamSample(Path("trace.smp"), Path("out.smp"), &m_host), -1);
    EXPECT_FALSE(fs::exists(Dir() / "out.smp"));
}

} // namespace
