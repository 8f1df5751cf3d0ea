// Replacing a user's file: the new content goes in whole or not at all,
// with the old file's mode and owner; any failure leaves the old file byte
// for byte and no ".part" behind.
#include "platform/Archive.h"
#include "platform/ReplaceFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "support/UserDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary folder. The injected fault outlives the call that set it, so
// TearDown clears it even when a failed assertion ends a test early.
class ReplaceFileTest : public ::testing::Test
{
protected:
    void TearDown() override { platform::SetReplaceFault({}); }

    static struct stat StatOf(const std::string& path)
    {
        // Zeroed first, so a file that cannot be read shows mode 0 and fails the mode checks
        // instead of comparing leftover memory.
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st;
    }
    bool Replace(const std::string& path, const std::string& bytes, CFileException* error = nullptr)
    {
        return platform::WriteFileReplacing(path.c_str(), bytes.data(), bytes.size(), error);
    }

    testsupport::TempFolder m_dir;
};

TEST_F(ReplaceFileTest, TheNewContentKeepsTheModeAndOwnerOfTheOldFile)
{
    const std::string path = m_dir.Write("private.cfg", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Only a privileged test can hand the file to another user.
    const bool otherOwner = ::geteuid() == 0 && ::chown(path.c_str(), 65534, 65534) == 0;

    ASSERT_TRUE(Replace(path, "new and longer"));
    EXPECT_EQ(testsupport::ReadFile(path), "new and longer");
    const struct stat st = StatOf(path);
    // The mask drops the file type bits, which st_mode holds next to the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (otherOwner) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_FALSE(fs::exists(path + ".part"));

    // A new file gets the mode every new file gets.
    const std::string fresh = m_dir.Path("fresh.cfg");
    // The mask can be read only by setting another, so the next line puts it back at once. With a
    // mask of 022 the new file is expected to have 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(Replace(fresh, "x"));
    EXPECT_EQ(StatOf(fresh).st_mode & 07777, 0666u & ~mask);
}

TEST_F(ReplaceFileTest, AFileReachedThroughALinkIsReplacedWhereTheLinkPoints)
{
    const std::string real = m_dir.Write("real.cfg", "old");
    const std::string link = m_dir.Path("link.cfg");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(Replace(link, "new"));
    // Renaming the new file onto the link's own path would turn the link into a plain file and
    // leave the real one old.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testsupport::ReadFile(real), "new");
}

TEST_F(ReplaceFileTest, AFailureAtAnyStepLeavesTheOldFileAndNoPart)
{
    const std::string old(5000, 'o');
    const std::string path = m_dir.Write("kept.cfg", old);
    const std::string bigger(20000, 'n');
    struct SCase
    {
        const char* what;
        platform::ReplaceStep step;
        // In the two full disk rows this is 0, so the step named there plays no part and the size
        // limit alone makes the save fail.
        int error;      // injected at the step, or 0
        rlim_t limit;   // file-size limit, or 0 for none
    };
    const SCase cases[] = {
        {"full disk before anything is written", platform::ReplaceStep::Sync, 0, 1},
        {"full disk half way", platform::ReplaceStep::Sync, 0, 10000},
        {"flush to disk fails", platform::ReplaceStep::Sync, EIO, 0},
        {"rename fails", platform::ReplaceStep::Rename, EXDEV, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Answers with the error for the chosen step and with 0, meaning go on, for the others.
        // Setting it again in the next round replaces it.
        platform::SetReplaceFault([&c](platform::ReplaceStep step, const std::string&) {
            return step == c.step ? c.error : 0;
        });
        CFileException error;
        {
            // Held by pointer because a row may have no limit. The block ends it right after the
            // save, before the results are read back.
            std::unique_ptr<testsupport::CFileSizeLimit> limit;
            if (c.limit)
                limit = std::make_unique<testsupport::CFileSizeLimit>(c.limit);
            EXPECT_FALSE(Replace(path, bigger, &error));
        }
        EXPECT_EQ(testsupport::ReadFile(path), old);
        EXPECT_FALSE(fs::exists(path + ".part"));
        // The name has to end in the 8 characters of "kept.cfg". An error naming "kept.cfg.part"
        // would have the match 13 characters before its end and fail here.
        EXPECT_EQ(std::string(error.m_strFileName).find("kept.cfg"), std::string(error.m_strFileName).size() - 8)
            << error.m_strFileName;
        EXPECT_NE(error.m_cause, CFileException::none);
    }
    // Once the system lets it, the same save goes through.
    platform::SetReplaceFault({});
    EXPECT_TRUE(Replace(path, bigger));
    EXPECT_EQ(testsupport::ReadFile(path), bigger);
}

TEST_F(ReplaceFileTest, APartLeftByAnInterruptedSaveGoesUnlessAnotherOpenerHoldsIt)
{
    const std::string path = m_dir.Write("trace.smp", "trace");
    m_dir.Write("trace.smp.part", "half");
    {
        CFile writer;
        // Stands for another opener still at work on the part file. While this exclusive hold
        // lasts, the part may be neither removed nor reused; the end of the block releases it.
        ASSERT_TRUE(writer.Open((path + ".part").c_str(), CFile::modeReadWrite | CFile::shareExclusive));
        EXPECT_FALSE(platform::RemoveStaleReplacement(path.c_str()));
        EXPECT_TRUE(fs::exists(path + ".part"));
        // Nor does a second save write over it.
        EXPECT_THROW(platform::CReplacementFile second(path.c_str()), CFileException);
    }
    EXPECT_TRUE(platform::RemoveStaleReplacement(path.c_str()));
    EXPECT_FALSE(fs::exists(path + ".part"));
    EXPECT_EQ(testsupport::ReadFile(path), "trace");
}

TEST_F(ReplaceFileTest, AnArchiveFileIsWrittenOnlyWhenItChangedAndNeverByAWriterThatFailed)
{
    const std::string path = m_dir.Path("settings.cfg");
    // Makes a writer that stores one int, which fills the 4 bytes compared below, lowest byte
    // first.
    auto store = [](int value) { return [value](CArchive& ar) { ar << value; }; };
    ASSERT_TRUE(platform::SaveArchiveFile(path.c_str(), store(7)));
    const auto written = fs::last_write_time(path);
    // Changing the mode does not alter the last write time, so the comparison below still holds.
    // The mode is checked again at the end, after a real rewrite.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    // Unchanged content: the file is not touched.
    ::usleep(20000);
    // The last argument asks for a write only if the content differs. The pause before it gives a
    // needless rewrite a later time stamp that the check would see.
    ASSERT_TRUE(platform::SaveArchiveFile(path.c_str(), store(7), true));
    EXPECT_EQ(fs::last_write_time(path), written);
    // A writer that throws half way leaves the file as it was.
    EXPECT_FALSE(platform::SaveArchiveFile(path.c_str(), [](CArchive& ar) {
        ar << 1;
        AfxThrowArchiveException(CArchiveException::badIndex);
    }));
    // The length is given because the content holds zero bytes, at which a plain literal would
    // end.
    EXPECT_EQ(testsupport::ReadFile(path), std::string("\x07\0\0\0", 4));
    ASSERT_TRUE(platform::SaveArchiveFile(path.c_str(), store(8), true));
    EXPECT_EQ(testsupport::ReadFile(path), std::string("\x08\0\0\0", 4));
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
}

TEST_F(ReplaceFileTest, AFileForASecretIsOwnerOnlyFromItsFirstByteWhateverTheOldFileAllowed)
{
    const std::string path = m_dir.Path("secret.cfg");
    ASSERT_TRUE(platform::WriteFileReplacing(path.c_str(), "old", 3));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    {
        platform::CReplacementFile out(path.c_str());
        // Has to come before the first Write. Otherwise the secret would sit for a while in a part
        // file with wider permissions.
        out.SetMode(0600);
        // Nobody else can read the new content while it is being written.
        EXPECT_EQ(StatOf(out.PartPath()).st_mode & 07777, 0600u);
        out.File().Write("new", 3);
        out.Commit();
    }
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
    EXPECT_EQ(testsupport::ReadFile(path), "new");
    // Opened up again, so that a save which merely kept the old file's mode would end at 0644 and
    // fail the check.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(platform::SaveArchiveFile(path.c_str(), [](CArchive& ar) { ar << 1; }, false, nullptr, 0600));
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
}

} // namespace
