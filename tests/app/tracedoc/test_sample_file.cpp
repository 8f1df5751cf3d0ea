// The trace sample file: the records in the order and presence the format
// revision gives them, the page-table offset patched where the navigator
// record holds it, every revision the reader knows, and captures that come
// back item for item after a save.
#include "app/capture/TraceInventory.h"
#include "app/model/BookmarkList.h"
#include "app/tracedoc/TraceStatistics.h"
#include "app/tracedoc/TransfersDoc.h"
#include "fileinfo/HdrHeaderFileInfo.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/ExampleTrace.h"
#include "support/KeptInputs.h"
#include "support/SampleFileReader.h"
#include "support/TestHosts.h"
#include "support/TraceFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace capture_test;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;
using testsupport::ShortString;

namespace {

// The 208-byte signature header: family, type and version texts in fields
// of 64, 64 and 16 bytes, NUL padded, then 64 reserved zero bytes.
Bytes Signature(const char* version)
{
    Bytes b(208, 0);
    std::memcpy(b.data(), "USB", 3);
    std::memcpy(b.data() + 64, "Transfers", 9);
    std::memcpy(b.data() + 128, version, std::strlen(version));
    return b;
}

// A position record of version 1 with page 0 and every index -1.
Bytes DefaultPosition()
{
    return Concat({Le32(1), Le32(0), Le32(0xFFFFFFFF), Le32(0xFFFFFFFF), Le32(0xFFFFFFFF), Le32(0xFFFFFFFF)});
}

// The navigator record of a new document: version 4, five default
// positions, four zero words, speed 1, level mask 15, view flags 4, the
// page-table offset and the show-non-control-transfers flag.
Bytes NavigatorRecord(DWORD offset, DWORD version = 4)
{
    Bytes b = Le32(version);
    for (int i = 0; i < 5; ++i)
        b = Concat({b, DefaultPosition()});
    b = Concat({b, Le32(0), Le32(0), Le32(0), Le32(0), {1, 15, 4}, Le32(offset)});
    if (version > 3)
        b = Concat({b, Le32(0)});
    return b;
}

// Records of other classes, as their own writers store them.
Bytes InventoryOf(DWORD revision)
{
    // The version word, no page flags, the board error mask, the unused
    // word of revisions 2 to 5, the endpoint lists from revision 15 on,
    // then the statistics and the summary.
    CTraceInventory inventory;
    Bytes tail = testsupport::StoreBytes([&](CArchive& ar) { inventory.Serialize(ar); });
    // Behind u32 version, u32 count 0, u32 mask and 128 empty lists.
    const size_t head = 12 + 128 * 2;
    Bytes b = Concat({Le32(revision), Le32(0), Le32(0)});
    if (revision >= 2 && revision <= 5)
        b = Concat({b, Le32(0)});
    if (revision >= 15)
        b.insert(b.end(), tail.begin() + 12, tail.begin() + static_cast<long>(head));
    b.insert(b.end(), tail.begin() + static_cast<long>(head), tail.end());
    return b;
}
Bytes StatisticsRecord()
{
    CTraceStatistics statistics;
    return testsupport::StoreBytes([&](CArchive& ar) { statistics.Serialize(ar); });
}
Bytes BookmarksRecord()
{
    CBookmarkList bookmarks;
    return testsupport::StoreBytes([&](CArchive& ar) { bookmarks.Serialize(ar); });
}

const Bytes kDecoderAssignments = Concat({Le32(0), Le16(0)});
const Bytes kTaLink = Concat({Bytes(16, 0), Le32(0)});
// Version 4 and eight empty arrays.
const Bytes kEndpointConfig = Concat({Le16(4), Bytes(16, 0)});
// Version 1, transaction type 1, data type 16, three empty texts, no
// partial capture.
const Bytes kCapturePatterns = Concat({Le16(1), Le32(1), Le32(16), {0, 0, 0}, Le32(0)});
const Bytes kRunIdUnset = Bytes(16, 0xFF);
// u32 0, VBus -1.0 and -1.0, three zero words, byte 1, marking off (0),
// mode 1, "XX", "XXXX".
const Bytes kCaptureConditions = Concat({Le32(0), {0x00, 0x00, 0x80, 0xBF}, {0x00, 0x00, 0x80, 0xBF}, Le32(0), Le32(0),
                                         Le32(0), {1}, Le32(0), Le32(1), ShortString("XX"), ShortString("XXXX")});

// What comes behind the page table in a file of a revision, every record
// at its default: note, note time, inventory and the records the revision
// admits.
Bytes RecordsOfRevision(DWORD revision, const char* note = "")
{
    Bytes b = Concat({ShortString(note), ShortString(""), InventoryOf(revision)});
    if (revision > 3 && revision < 7)
        b = Concat({b, BookmarksRecord()});
    if (revision > 4)
        b = Concat({b, kDecoderAssignments});
    if (revision > 7)
        b = Concat({b, kTaLink});
    if (revision > 8)
        b = Concat({b, StatisticsRecord()});
    if (revision > 9)
        b = Concat({b, kEndpointConfig, Le32(0)});
    if (revision > 11)
        b = Concat({b, Le32(0)});
    if (revision > 13)
        b = Concat({b, kRunIdUnset});
    if (revision > 12)
        b = Concat({b, kCapturePatterns});
    if (revision > 15)
        b = Concat({b, kCaptureConditions});
    if (revision >= 7)
        b = Concat({b, BookmarksRecord()});
    return b;
}

// A whole file of a trace without pages.
Bytes EmptyTraceFile(DWORD revision, const char* version = "3", const char* note = "")
{
    const DWORD offset = static_cast<DWORD>(208 + NavigatorRecord(0).size());
    return Concat({Signature(version), NavigatorRecord(offset), Le32(0), RecordsOfRevision(revision, note)});
}

Bytes Store(CTransfersDoc& doc)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Reads the bytes into the document; the bytes left unread.
ULONGLONG Load(CTransfersDoc& doc, const Bytes& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    doc.Serialize(ar);
    ar.Flush();
    return file.GetLength() - file.GetPosition();
}

TEST(SampleFileFormat, NewTraceWritesEveryRecordOfTheCurrentRevisionInOrder)
{
    CTransfersDoc doc;
    const Bytes written = Store(doc);
    // Writers mark the information header present and put the header
    // record behind the run identifier; the rest is as a file whose header
    // is absent.
    const Bytes absent = EmptyTraceFile(16);
    const Bytes tail = Concat({kCapturePatterns, kCaptureConditions, BookmarksRecord()});
    const size_t flagAt = absent.size() - tail.size() - kRunIdUnset.size() - 4;
    ASSERT_GT(written.size(), absent.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<long>(flagAt)),
              Bytes(absent.begin(), absent.begin() + static_cast<long>(flagAt)));
    EXPECT_EQ(Bytes(written.begin() + static_cast<long>(flagAt), written.begin() + static_cast<long>(flagAt) + 20),
              Concat({Le32(1), kRunIdUnset}));
    EXPECT_EQ(Bytes(written.end() - static_cast<long>(tail.size()), written.end()), tail);
    ASSERT_NE(doc.GetInformationHeader(), nullptr);
    const Bytes header = testsupport::StoreBytes([&](CArchive& ar) { doc.GetInformationHeader()->Serialize(ar); });
    EXPECT_EQ(written.size(), absent.size() + header.size());
    EXPECT_TRUE(doc.GetSaveSucceeded());
    EXPECT_TRUE(doc.IsLoadComplete());
}

TEST(SampleFileFormat, ThePageTableOffsetIsPatchedIntoTheNavigatorRecord)
{
    CTransfersDoc doc;
    doc.m_strNote = "probe";
    const Bytes written = Store(doc);
    // The offset field: behind the header, the version, five positions of
    // 24 bytes, four words and three bytes.
    const size_t field = 208 + 4 + 5 * 24 + 16 + 3;
    DWORD offset = 0;
    std::memcpy(&offset, written.data() + field, 4);
    EXPECT_EQ(offset, field + 8);
    // The page table (count 0) is followed by the note.
    EXPECT_EQ(Bytes(written.begin() + offset, written.begin() + offset + 10),
              Concat({Le32(0), ShortString("probe")}));
}

// Every revision the reader knows: its records are read, none more, none
// less.
class SampleFileRevision : public ::testing::TestWithParam<DWORD>
{
};

TEST_P(SampleFileRevision, ReadsExactlyTheRecordsTheRevisionHolds)
{
    const DWORD revision = GetParam();
    CTransfersDoc doc;
    EXPECT_EQ(Load(doc, EmptyTraceFile(revision, "3", "hello")), 0u);
    EXPECT_TRUE(doc.GetSaveSucceeded());
    EXPECT_EQ(doc.m_strNote, CString("hello"));
    EXPECT_EQ(doc.GetInventory().GetVersion(), revision);
    EXPECT_EQ(doc.IsOldFile(), revision < 11 ? TRUE : FALSE);
    // Revisions before 16 carry no capture conditions: the store builds
    // with its defaults.
    EXPECT_TRUE(doc.IsLoadComplete());
}

INSTANTIATE_TEST_SUITE_P(Revisions, SampleFileRevision, ::testing::Values(3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 12u, 13u, 14u, 15u, 16u));

TEST(SampleFileFormat, OldRevisionsKeepTheirBookmarksWhereTheyStand)
{
    // Revision 5 has the bookmark list behind the inventory, revision 7 at
    // the end: a bookmark written at the place the revision gives is read.
    for (DWORD revision : {5u, 7u}) {
        CBookmarkList marks;
        CTracePosition at;
        at.Set(0, 3, 15);
        marks.Add(at, "here");
        const Bytes withMark = testsupport::StoreBytes([&](CArchive& ar) { marks.Serialize(ar); });
        Bytes file = EmptyTraceFile(revision);
        const Bytes empty = BookmarksRecord();
        // Replace the empty list at the revision's place by the one with a
        // bookmark.
        const size_t behindInventory =
            208 + NavigatorRecord(0).size() + 4 + 2 + InventoryOf(revision).size();
        auto where = revision < 7 ? file.begin() + static_cast<long>(behindInventory)
                                  : file.end() - static_cast<long>(empty.size());
        where = file.erase(where, where + static_cast<long>(empty.size()));
        file.insert(where, withMark.begin(), withMark.end());
        CTransfersDoc doc;
        EXPECT_EQ(Load(doc, file), 0u) << "revision " << revision;
        EXPECT_EQ(doc.GetNavigator().GetBookmarks()->GetCount(), 1) << "revision " << revision;
    }
}

// A refused file leaves no document busy: a busy trace would keep every
// trace window and the main window from closing.
TEST(SampleFileFormat, RefusesAnotherTypeOrANewerVersionAndIsNotLeftBusy)
{
    for (const char* version : {"4", "17"}) {
        CTransfersDoc doc;
        Bytes file = EmptyTraceFile(16, version);
        Load(doc, file);
        EXPECT_FALSE(doc.GetSaveSucceeded()) << version;
        EXPECT_TRUE(doc.IsLoadComplete()) << version;
    }
    Bytes other = EmptyTraceFile(16);
    std::memcpy(other.data() + 64, "Sample\0\0\0", 9);
    CTransfersDoc doc;
    Load(doc, other);
    EXPECT_FALSE(doc.GetSaveSucceeded());
}

TEST(SampleFileFormat, ATruncatedFileRaisesAnArchiveErrorAndTheDocumentIsNotBusy)
{
    const Bytes whole = EmptyTraceFile(16);
    for (size_t cut : {size_t{300}, whole.size() - 30, whole.size() - 1}) {
        CTransfersDoc doc;
        Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
        EXPECT_THROW(Load(doc, part), CArchiveException) << cut;
        EXPECT_TRUE(doc.IsLoadComplete()) << cut;
    }
}

} // namespace

namespace {

// The inputs kept from fuzzing the sample-file reader only load or raise
// the file layer's exceptions.
TEST(SampleFileFormat, KeptFuzzInputsLoadOrAreRefused)
{
    // A quiet program: no message boxes, from the documents or their
    // headers.
    testsupport::CModelHost program;
    program.quiet = true;
    testsupport::CTraceHost host;
    host.quiet = true;
    platform::ScriptedMessageBoxes boxes;
    const int inputs = testsupport::ForEachKeptInput("sample-file-regressions", [&](const auto& path, const auto& bytes) {
        try {
            testsupport::ReadSampleFile(bytes.data(), bytes.size(), &host);
        } catch (const CArchiveException&) {
        } catch (const CFileException&) {
        } catch (const CUserException&) {
        } catch (...) {
            ADD_FAILURE() << path << " raised an unexpected exception";
        }
    });
    EXPECT_GT(inputs, 0);
}

// The example trace of the program opens and holds the scripted session:
// its enumeration, bulk and interrupt traffic and the split transaction.
TEST(SampleFileFormat, TheExampleTraceOpens)
{
    capture_test::CTraceFiles files;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_NE(std::getenv("OSTRELVA_RESOURCES"), nullptr);
    const std::filesystem::path example = testsupport::CopyExampleTrace(files.Dir());
    ASSERT_FALSE(example.empty());
    CTransfersDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(example.c_str()));
    EXPECT_EQ(doc.GetHeader().GetVersion(), CString("3"));
    EXPECT_NE(doc.GetInformationHeader(), nullptr);
    const std::vector<std::string> pages = capture_test::CTraceFiles::Digests(doc);
    std::string all;
    for (const std::string& page : pages)
        all += page;
    // Four control transfers (type 0) and a split of type 0 (bulk IN).
    size_t controls = 0;
    for (size_t at = all.find("T0:"); at != std::string::npos; at = all.find("T0:", at + 1))
        ++controls;
    EXPECT_EQ(controls, 4u);
    EXPECT_NE(all.find("S0:"), std::string::npos);
    EXPECT_EQ(doc.DescribeContents().Find("transfer(s)") > 0, true);
    EXPECT_EQ(boxes.Count(), 0u);
    // The example stores the statistics of every page: opening it counts
    // nothing, and the search's pre-check on them is on.
    EXPECT_TRUE(doc.GetStatistics().IsWhole(doc.GetStore().GetPageCount()));
    EXPECT_FALSE(doc.IsModified()) << "the example's statistics were counted on open";
}

// Opening a trace makes it writable by its owner for the saves in place and
// leaves the other permission bits alone: a private trace stays private.
TEST(SampleFileFormat, OpeningKeepsTheFilesPermissionsAndAddsOnlyTheOwnersWrite)
{
    capture_test::CTraceFiles files;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_NE(std::getenv("OSTRELVA_RESOURCES"), nullptr);
    const struct
    {
        std::filesystem::perms before, after;
    } cases[] = {
        {std::filesystem::perms(0600), std::filesystem::perms(0600)},
        {std::filesystem::perms(0400), std::filesystem::perms(0600)},
        {std::filesystem::perms(0640), std::filesystem::perms(0640)},
        {std::filesystem::perms(0664), std::filesystem::perms(0664)},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::filesystem::path trace = testsupport::CopyExampleTrace(files.Dir(), "perm" + std::to_string(n++) + ".smp");
        ASSERT_FALSE(trace.empty());
        std::filesystem::permissions(trace, c.before);
        {
            CTransfersDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(trace.c_str()));
        }
        EXPECT_EQ(std::filesystem::status(trace).permissions(), c.after) << std::oct << static_cast<int>(c.before);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
