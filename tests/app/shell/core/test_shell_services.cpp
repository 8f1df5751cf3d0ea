// The shell's small services and the temporary-file sessions.
#include "app/shell/ShellServices.h"
#include "app/shell/TempSession.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Tests the shell's helper functions for trying out a file, wording file errors, writing hex text
// and coding the Windows version, and then the clean-up of temporary sessions. The helpers are
// called directly with values and scripted message box answers. The session test needs real
// processes: it keeps one session open itself, lets a child process leave another behind, and
// checks which files RemoveEndedSessions takes away.
TEST(ShellServices, CanOpenFileLeavesNoTraceOfItsTestAndRetriesUntilCancel)
{
    testsupport::TempFolder folder;
    const std::string fresh = folder.Path("new.smp");
    EXPECT_TRUE(shell::CanOpenFile(fresh.c_str(), TRUE, CFile::modeCreate | CFile::modeWrite));
    EXPECT_FALSE(fs::exists(fresh)) << "the test created the file and left it";

    const std::string existing = folder.Write("kept.smp", "abc");
    // With modeNoTruncate the trial must leave the contents alone, so the three bytes of "abc" are
    // still there afterwards.
    EXPECT_TRUE(shell::CanOpenFile(existing.c_str(), TRUE, CFile::modeCreate | CFile::modeWrite | CFile::modeNoTruncate));
    EXPECT_EQ(fs::file_size(existing), 3u);

    // A missing file: Retry once, then Cancel; without prompting no box.
    const std::string missing = folder.Path("missing/none.smp");
    platform::ScriptedMessageBoxes boxes;
    // The answers are used in order. Retry makes a second attempt, which fails and shows the
    // second box, and Cancel ends the loop with FALSE. That is why exactly two boxes are counted.
    boxes.Answer(IDRETRY);
    boxes.Answer(IDCANCEL);
    EXPECT_FALSE(shell::CanOpenFile(missing.c_str(), TRUE, CFile::modeRead));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().buttons(), MB_RETRYCANCEL);
    EXPECT_EQ(boxes.Last().icon(), MB_ICONEXCLAMATION);
    EXPECT_FALSE(shell::CanOpenFile(missing.c_str(), FALSE, CFile::modeRead));
    EXPECT_EQ(boxes.Count(), 2u);
}

TEST(ShellServices, FileErrorTextsAndHexText)
{
    // A text with %s gets the error put in its place. A text without it is added after the error,
    // separated by a blank line.
    EXPECT_EQ(shell::FormatFileError("No such file", "Error in opening file.\r\n%s"),
              "Error in opening file.\r\nNo such file");
    EXPECT_EQ(shell::FormatFileError("No such file", "Press Cancel."), "No such file\r\n\r\nPress Cancel.");
    const CFileException error(CFileException::fileNotFound, ENOENT, "/x/a.smp");
    EXPECT_EQ(shell::FormatFileError(error, "%s"), error.GetErrorMessage());

    // The text always has 16 digits, so 255 is filled up to 00000000000000FF; the flag only adds
    // the 0x. A text given for zero replaces the whole result, prefix included.
    EXPECT_EQ(shell::Int64ToHexText(255, TRUE), "0x00000000000000FF");
    EXPECT_EQ(shell::Int64ToHexText(0xABCDEF0123456789ULL, FALSE), "ABCDEF0123456789");
    EXPECT_EQ(shell::Int64ToHexText(0, FALSE), "0000000000000000");
    EXPECT_EQ(shell::Int64ToHexText(0, TRUE), "0x0000000000000000");
    EXPECT_EQ(shell::Int64ToHexText(0, TRUE, "none"), "none");
}

TEST(ShellServices, WindowsVersionCodes)
{
    using V = shell::SSystemVersion;
    // In the 9x rows the code grows with the version, and 5.0 gets the same code as 4.90. In the
    // NT rows only particular versions have a code of their own, and the rest, such as 5.2, 6.1
    // and 3.51, give 1. With the last flag FALSE, 9x 4.10 falls back to 2 and NT 5.1 to 1.
    const struct
    {
        V version;
        int code;
    } cases[] = {
        {{V::Windows9x, 3, 0, TRUE}, 0},  {{V::Windows9x, 4, 0, TRUE}, 2},  {{V::Windows9x, 4, 10, TRUE}, 3},
        {{V::Windows9x, 4, 90, TRUE}, 4}, {{V::Windows9x, 5, 0, TRUE}, 4},  {{V::Windows9x, 4, 10, FALSE}, 2},
        {{V::WindowsNT, 4, 0, TRUE}, 5},  {{V::WindowsNT, 5, 0, TRUE}, 6},  {{V::WindowsNT, 5, 1, TRUE}, 7},
        {{V::WindowsNT, 5, 2, TRUE}, 1},  {{V::WindowsNT, 6, 0, TRUE}, 8},  {{V::WindowsNT, 6, 1, TRUE}, 1},
        {{V::WindowsNT, 10, 0, TRUE}, 9}, {{V::WindowsNT, 5, 1, FALSE}, 1}, {{V::WindowsNT, 3, 51, TRUE}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version.major << "." << c.version.minor);
        EXPECT_EQ(shell::GetWindowsVersionCode(c.version), c.code);
    }
}

TEST(TempSession, EndedInstancesLoseTheirFilesRunningOnesAndStrangersKeepThem)
{
    testsupport::TempFolder temp;
    // A file that no instance made, and a folder of another program.
    const std::string stranger = temp.Write("notes.txt", "mine");
    fs::create_directories(temp.Path("other"));
    std::ofstream(temp.Path("other/~$x.smp")) << "x";

    // A running instance: this process's own session.
    CTempSession running;
    ASSERT_TRUE(running.Open(temp.Root()));
    std::ofstream(running.Folder() + "~$a.smp") << "running";

    // An ended instance: a child process that made its session and exited.
    const pid_t child = fork();
    // A separate process is needed because a session counts as ended only when its owner is gone.
    ASSERT_GE(child, 0);
    if (child == 0) {
        CTempSession ended;
        if (!ended.Open(temp.Root()))
            _exit(1);
        std::ofstream(ended.Folder() + "~$b.smp") << "ended";
        std::ofstream(ended.Folder() + "~$c.ecp") << "ended";
        // _exit runs no destructors, so the child's session folder and both files stay behind as
        // they would after a crash. The streams above were temporaries and have already written
        // their text.
        _exit(0);
    }
    int status = 0;
    // The child must be gone before the clean-up runs, or its session would still count as
    // running.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A folder being made by a starting instance has no lock file yet.
    fs::create_directories(temp.Path("run-1-starting"));
    std::ofstream(temp.Path("run-1-starting/~$d.smp")) << "starting";

    // The result counts files and not folders: the child left ~$b.smp and ~$c.ecp in one folder,
    // which gives 2.
    EXPECT_EQ(CTempSession::RemoveEndedSessions(temp.Root()), 2);
    int sessions = 0;
    // Counts the entries whose names begin with "run-". The running session and run-1-starting
    // remain, so 2 is expected.
    for (const auto& entry : fs::directory_iterator(temp.Root()))
        sessions += entry.path().filename().string().rfind("run-", 0) == 0;
    EXPECT_EQ(sessions, 2) << "the ended session's folder should be gone";
    EXPECT_TRUE(fs::exists(running.Folder() + "~$a.smp"));
    EXPECT_TRUE(fs::exists(temp.Path("run-1-starting/~$d.smp")));
    EXPECT_TRUE(fs::exists(stranger));
    EXPECT_TRUE(fs::exists(temp.Path("other/~$x.smp")));

    // A second instance's clean-up leaves this running one alone too.
    EXPECT_EQ(CTempSession::RemoveEndedSessions(temp.Root()), 0);
    EXPECT_TRUE(fs::exists(running.Folder() + "~$a.smp"));
}

} // namespace
