// Where a read broke off, held back notices and the save place check: what
// an opener and a save need to tell the user why a file was refused.
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/HeldNotices.h"
#include "platform/ReadFailure.h"
#include "platform/SavePlace.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string writeBytes(testsupport::TempFolder& folder, const char* name, const std::string& bytes)
{
    const std::string path = (fs::path(folder.Root()) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Reads a string and then four numbers from the file, as a reader that
// catches the archive's exception and only answers false.
bool readRecord(const std::string& path)
{
    try {
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        CString name;
        DWORD value = 0;
        ar >> name;
        for (int i = 0; i < 4; ++i)
            ar >> value;
        return true;
    } catch (const CArchiveException&) {
        return false;
    }
}

TEST(ReadFailure, TheArchiveNotesItsFileAndWhereTheReadBrokeOff)
{
    testsupport::TempFolder folder;
    // A name of 3 characters, then two numbers of the four.
    const std::string cut = writeBytes(folder, "cut.bin", std::string("\x03" "abc", 4) + std::string(8, '\x01'));
    platform::ClearReadFailure();
    EXPECT_FALSE(readRecord(cut));
    std::optional<platform::SReadFailure> failure = platform::LastReadFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->file, cut);
    EXPECT_TRUE(failure->endOfFile);
    EXPECT_EQ(failure->position, 12u) << "the two numbers read";

    // The first failure is kept until cleared; a read that works notes
    // nothing.
    const std::string whole = writeBytes(folder, "whole.bin", std::string("\x01" "a", 2) + std::string(16, '\x02'));
    EXPECT_TRUE(readRecord(whole));
    EXPECT_EQ(platform::LastReadFailure()->file, cut);
    platform::ClearReadFailure();
    EXPECT_TRUE(readRecord(whole));
    EXPECT_FALSE(platform::LastReadFailure());

    // A string longer than the file: refused where its length was read.
    const std::string longName = writeBytes(folder, "long.bin", std::string("\xFF\x00\x10" "ab", 5));
    EXPECT_FALSE(readRecord(longName));
    ASSERT_TRUE(platform::LastReadFailure());
    EXPECT_EQ(platform::LastReadFailure()->file, longName);
    EXPECT_EQ(platform::LastReadFailure()->position, 3u);

    // Each thread keeps its own.
    platform::ClearReadFailure();
    bool otherSawNone = false;
    std::thread([&] { otherSawNone = !platform::LastReadFailure(); }).join();
    EXPECT_FALSE(readRecord(cut));
    std::thread([&] { otherSawNone = otherSawNone && !platform::LastReadFailure(); }).join();
    EXPECT_TRUE(otherSawNone);
    EXPECT_TRUE(platform::LastReadFailure());

    // A reader of its own notes its place the same way, unless one is noted.
    platform::ClearReadFailure();
    platform::NoteReadFailure({"/x/own", 42, false});
    platform::NoteReadFailure({"/x/later", 7, true});
    EXPECT_EQ(platform::LastReadFailure()->file, "/x/own");
    EXPECT_EQ(platform::LastReadFailure()->position, 42u);
    platform::ClearReadFailure();
}

// A memory archive read inside a file's reading is the innermost: its
// failure names no file, and the file's reading goes on as before.
TEST(ReadFailure, TheInnermostLoadingArchiveIsTheOneNoted)
{
    testsupport::TempFolder folder;
    const std::string path = writeBytes(folder, "outer.bin", std::string(8, '\x05'));
    platform::ClearReadFailure();
    CFile file(path.c_str(), CFile::modeRead);
    CArchive outer(&file, CArchive::load);
    DWORD value = 0;
    outer >> value;
    {
        CMemFile memory;
        CArchive inner(&memory, CArchive::load);
        EXPECT_THROW(inner >> value, CArchiveException);
    }
    ASSERT_TRUE(platform::LastReadFailure());
    EXPECT_EQ(platform::LastReadFailure()->file, "");
    platform::ClearReadFailure();
    outer >> value;
    EXPECT_THROW(outer >> value, CArchiveException);
    ASSERT_TRUE(platform::LastReadFailure());
    EXPECT_EQ(platform::LastReadFailure()->file, path);
    EXPECT_EQ(platform::LastReadFailure()->position, 8u);
    platform::ClearReadFailure();
}

TEST(HeldNotices, NoticesWaitQuestionsGoOnAndReleaseShowsThemOnce)
{
    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    {
        platform::CHeldNotices held;
        AfxMessageBox("Noted on the way.", MB_OK | MB_ICONEXCLAMATION);
        // A question is asked at once.
        EXPECT_EQ(AfxMessageBox("Go on?", MB_YESNO), IDNO);
        EXPECT_EQ(boxes.Count(), 1u);
        ASSERT_EQ(held.Notices().size(), 1u);
        EXPECT_EQ(held.Notices()[0].text, "Noted on the way.");
        held.Release();
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Last().text, "Noted on the way.");
        // Later notices are shown as they come.
        AfxMessageBox("After.", MB_OK);
        EXPECT_EQ(boxes.Count(), 3u);
    }
    {
        platform::CHeldNotices held;
        AfxMessageBox("Said otherwise.", MB_OK);
        held.Drop();
        AfxMessageBox("The one message.", MB_OK);
    }
    ASSERT_EQ(boxes.Count(), 4u);
    EXPECT_EQ(boxes.Last().text, "The one message.");
    // Gone without a word: the handler before is back.
    {
        platform::CHeldNotices held;
        AfxMessageBox("Forgotten.", MB_OK);
    }
    AfxMessageBox("Shown.", MB_OK);
    EXPECT_EQ(boxes.Last().text, "Shown.");
    EXPECT_EQ(boxes.Count(), 5u);
}

TEST(SavePlace, SaysInTheSystemsWordsWhyNoFileCanBeSavedThere)
{
    testsupport::TempFolder folder;
    const std::string file = writeBytes(folder, "plain.txt", "x");
    const std::string here = (fs::path(folder.Root()) / "new.dat").string();
    const struct
    {
        std::string path;
        std::string why;
    } cases[] = {
        {here, ""},
        {file, ""},  // replaced in place: its folder takes new files
        {(fs::path(folder.Root()) / "missing" / "new.dat").string(), std::strerror(ENOENT)},
        {file + "/new.dat", std::strerror(ENOTDIR)},
        {folder.Root(), std::strerror(EISDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::WhyNotWritable(c.path), c.why);
    }
    // Nothing is left behind by the asking.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Root()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

} // namespace
