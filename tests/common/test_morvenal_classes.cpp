/*
 * Covers creating folder paths, opening files with an optional error message, the types that
 * string concatenation gives, and worker threads that can be asked to stop. The file tests share a
 * fixture that gives each test an empty folder of its own and removes it afterwards. The thread
 * tests follow one order: start the thread, make it end, wait for it, read the exit code, and only
 * then delete the object. The test, not the thread, owns that object.
 */
#include "common/MorvenalFile.h"
#include "common/MorvenalString.h"
#include "common/MorvenalThread.h"

#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder for one test, removed afterwards.
class TempFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "morvenal-XXXXXX").string();
        // mkdtemp writes the real name over the six X characters, so it needs the string's own
        // writable buffer; the changed pattern is then the folder's path.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_root = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        fs::remove_all(m_root, ec);
    }
    std::string Path(const char* relative) const { return (fs::path(m_root) / relative).string(); }

    std::string m_root;
};

using MorvenalFileCreateDir = TempFolder;

TEST_F(MorvenalFileCreateDir, CreatesTheWholePathWithOrWithoutTrailingSeparator)
{
    for (const char* relative : {"a/b/c/", "x/y/z", "single"}) {
        const std::string path = Path(relative);
        EXPECT_TRUE(CMorvenalFile::CreateDir(path.c_str())) << relative;
        EXPECT_TRUE(fs::is_directory(path)) << relative;  // the last folder too
    }
    // An existing folder is fine, and so is one whose parents exist.
    EXPECT_TRUE(CMorvenalFile::CreateDir(Path("a/b").c_str()));
    // Builds on the folders a and a/b that the loop above left; only d is new.
    EXPECT_TRUE(CMorvenalFile::CreateDir(Path("a/b/d").c_str()));
    EXPECT_TRUE(fs::is_directory(Path("a/b/d")));
}

TEST_F(MorvenalFileCreateDir, ConvertsStoredWindowsPathsAndRefusesFiles)
{
    // A relative path in the stored form, resolved from the current folder.
    const fs::path previous = fs::current_path();
    fs::current_path(m_root);
    const BOOL created = CMorvenalFile::CreateDir("Logs\\Pages\\");
    // The current folder belongs to the whole process, so it is put back before anything is
    // checked; the answer waits in created until then.
    fs::current_path(previous);
    EXPECT_TRUE(created);
    EXPECT_TRUE(fs::is_directory(Path("Logs/Pages")));

    // A file in the way is a failure, not a success.
    std::ofstream(Path("plain")) << "x";
    EXPECT_FALSE(CMorvenalFile::CreateDir(Path("plain").c_str()));
    // Here the file stands where a parent folder is needed, not at the end of the path.
    EXPECT_FALSE(CMorvenalFile::CreateDir(Path("plain/sub/").c_str()));
    EXPECT_FALSE(CMorvenalFile::CreateDir(""));
}

using MorvenalFileOpen = TempFolder;

// MorvenalFileOpen is a second name for the TempFolder class. TEST_F uses that name for the suite,
// so the two groups share a fixture but are listed apart.
TEST_F(MorvenalFileOpen, ReportsFailureOnlyWhenAsked)
{
    platform::ScriptedMessageBoxes boxes;
    const std::string missing = Path("missing.smp");
    CMorvenalFile file;
    EXPECT_FALSE(file.Open(missing.c_str(), CFile::modeRead, FALSE));
    EXPECT_EQ(0u, boxes.Count());

    CFileException error;
    // The failure is reported in both ways at once: the caller's exception is filled in and the
    // box is shown with the same text.
    EXPECT_FALSE(file.Open(missing.c_str(), CFile::modeRead, TRUE, &error));
    EXPECT_EQ(CFileException::fileNotFound, error.m_cause);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(error.GetErrorMessage().str(), boxes.Last().text);
    EXPECT_EQ(MB_OK, boxes.Last().type);
    EXPECT_EQ(0u, boxes.Last().helpId);
    EXPECT_NE(std::string::npos, boxes.Last().text.find("missing.smp"));

    // Without an exception of the caller's the message is still the error's.
    boxes.Clear();
    EXPECT_FALSE(file.Open(missing.c_str(), CFile::modeRead, TRUE));
    ASSERT_EQ(1u, boxes.Count());
    // error still describes the failure above, which had the same path and cause, so its text is
    // the one to expect.
    EXPECT_EQ(error.GetErrorMessage().str(), boxes.Last().text);

    boxes.Clear();
    const std::string present = Path("present.smp");
    std::ofstream(present) << "data";
    EXPECT_TRUE(file.Open(present.c_str(), CFile::modeRead, TRUE));
    EXPECT_EQ(4u, file.GetLength());
    // The same object is opened again below, so it has to be closed first.
    file.Close();
    // The framework's own Open stays reachable.
    EXPECT_TRUE(file.Open(present.c_str(), CFile::modeRead));
    EXPECT_EQ(0u, boxes.Count());
}

TEST(MorvenalString, ConcatenationsGiveMorvenalStrings)
{
    static_assert(std::has_virtual_destructor_v<CMorvenalString>);
    const CMorvenalString a("ab"), b(CString("cd"));
    // decltype compares the exact type: an operator inherited from CString that gave back a plain
    // CString would stop the build here, although the text comparisons below would still pass.
    static_assert(std::is_same_v<decltype(a + b), CMorvenalString>);
    static_assert(std::is_same_v<decltype(a + 'x'), CMorvenalString>);
    static_assert(std::is_same_v<decltype('x' + a), CMorvenalString>);
    static_assert(std::is_same_v<decltype(a + "t"), CMorvenalString>);
    static_assert(std::is_same_v<decltype("t" + a), CMorvenalString>);
    EXPECT_STREQ("abcd", a + b);
    EXPECT_STREQ("abx", a + 'x');
    EXPECT_STREQ("xab", 'x' + a);
    EXPECT_STREQ("abtext", a + "text");
    EXPECT_STREQ("textab", "text" + a);

    EXPECT_STREQ("", CMorvenalString());
    EXPECT_STREQ("abc", CMorvenalString("abcdef", 3));
    EXPECT_STREQ("---", CMorvenalString('-', 3));
    CMorvenalString s;
    s = "assigned";
    EXPECT_STREQ("assigned", s);
    s = CString("from CString");
    EXPECT_STREQ("from CString", s);
    s = a;
    EXPECT_STREQ("ab", static_cast<const char*>(s));
}

// A worker whose own loop polls the stop request.
class CPollingThread : public CMorvenalThread
{
    // Gives the class a runtime class that can create objects, which AfxBeginThread needs to build
    // the thread object itself.
    DECLARE_DYNCREATE(CPollingThread)
public:
    int Run() override
    {
        // Tells the test that the loop has been reached. The flag is atomic because two threads
        // use it.
        running = true;
        // IsStoped reports the request, not the end of the thread: the worker itself reads it
        // while still running, and returns once it is set.
        while (!IsStoped())
            Sleep(1);
        // The return value of Run becomes the thread's exit code, which the test reads after the
        // wait.
        return 7;
    }
    static std::atomic<bool> running;
};
std::atomic<bool> CPollingThread::running{false};
IMPLEMENT_DYNCREATE(CPollingThread, CMorvenalThread)

TEST(MorvenalThread, CreatableByNameAndOwnedByItsCreator)
{
    CRuntimeClass* cls = CRuntimeClass::FromName("CMorvenalThread");
    ASSERT_EQ(RUNTIME_CLASS(CMorvenalThread), cls);
    EXPECT_EQ(RUNTIME_CLASS(CWinThread), cls->m_pBaseClass);
    // 0xFFFF is the schema number of classes that can be created by name but do not take part in
    // serialization.
    EXPECT_EQ(0xFFFFu, cls->m_wSchema);
    CObject* object = CRuntimeClass::CreateObject("CMorvenalThread");
    auto* thread = dynamic_cast<CMorvenalThread*>(object);
    ASSERT_NE(nullptr, thread);
    EXPECT_FALSE(thread->IsStoped());
    // With automatic deletion off, the object is still there after the thread ends, so the wait
    // and the exit code can be used; the test has to delete it.
    EXPECT_FALSE(thread->m_bAutoDelete);

    // Its own message loop runs until told to quit; the object outlives the
    // thread.
    ASSERT_TRUE(thread->CreateThread());
    // The first parameter of WM_QUIT is the exit code of the message loop, so this 3 comes back
    // from GetExitCode.
    ASSERT_TRUE(thread->PostThreadMessage(WM_QUIT, 3, 0));
    EXPECT_EQ(WAIT_OBJECT_0, thread->WaitForEnd(10000));
    DWORD code = 0;
    EXPECT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(3u, code);
    delete thread;
}

TEST(MorvenalThread, StopRequestEndsTheWorkLoop)
{
    // The flag is static and stays true after a run, so it is cleared before a new thread starts.
    CPollingThread::running = false;
    CWinThread* started = AfxBeginThread(RUNTIME_CLASS(CPollingThread));
    ASSERT_NE(nullptr, started);
    auto* thread = static_cast<CPollingThread*>(started);
    // Waits until the worker is inside Run, so that the checks and the stop request below meet a
    // loop that is really running.
    while (!CPollingThread::running)
        Sleep(1);
    DWORD code = 0;
    EXPECT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(STILL_ACTIVE, code);

    thread->Stop(TRUE);
    EXPECT_TRUE(thread->IsStoped());
    EXPECT_EQ(WAIT_OBJECT_0, thread->WaitForEnd(10000));
    EXPECT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(7u, code);
    delete thread;  // not deleted by the thread
}

} // namespace
