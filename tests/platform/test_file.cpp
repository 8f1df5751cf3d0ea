/*
 * Checks the file classes against real files and memory blocks: CFile with its open, share and
 * status rules, CFileBytesReader, CMemFile and CStdioFile. The tests on disk share a fixture that
 * gives each one its own temporary directory, and they compare what the classes report with what
 * standard streams find there. Inner scopes matter in several tests, because a file object has to
 * be destroyed, and so closed, before its contents are read back or the path is opened again.
 */
#include "platform/File.h"
#include "platform/FileBytesReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates a fresh directory before each test and deletes it afterwards, so tests cannot see each
// other's files. The helpers use standard streams and not CFile, which keeps the check of the disk
// contents independent of the code under test.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ost-file-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array and is
        // copied to m_dir only afterwards.
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = tmpl;
    }
    void TearDown() override
    {
        // The delete is recursive because some tests create subfolders.
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(0, std::system(cmd.c_str()));
    }
    std::string path(const char* name) const { return m_dir + "/" + name; }
    static std::string contents(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeFile(const std::string& p, const std::string& data)
    {
        std::ofstream out(p, std::ios::binary);
        out << data;
    }

    std::string m_dir;
};

TEST_F(FileTest, ReadWriteSeekLength)
{
    CFile f;
    ASSERT_TRUE(f.Open(path("a.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite));
    f.Write("0123456789", 10);
    EXPECT_EQ(10u, f.GetLength());
    EXPECT_EQ(4u, f.Seek(4, CFile::begin));
    // Zero filled, so that the three bytes read below are followed by a terminator for the string
    // comparison.
    char buf[4] = {};
    EXPECT_EQ(3u, f.Read(buf, 3));
    EXPECT_STREQ("456", buf);
    // One byte is left from here, so a request for three returns 1 and the next returns 0;
    // reaching the end is not an error.
    EXPECT_EQ(9u, f.Seek(-1, CFile::end));
    EXPECT_EQ(1u, f.Read(buf, 3));
    EXPECT_EQ(0u, f.Read(buf, 3));
    f.SetLength(3);
    EXPECT_EQ(3u, f.GetLength());
    EXPECT_STREQ("a.bin", f.GetFileName());
    EXPECT_STREQ("a", f.GetFileTitle());
    EXPECT_EQ(path("a.bin"), f.GetFilePath().str());
    f.Close();
    EXPECT_EQ("012", contents(path("a.bin")));
    // The file is closed by now and the target is negative; the call has to throw and not return a
    // position.
    EXPECT_THROW(f.Seek(-20, CFile::begin), CFileException);
}

TEST_F(FileTest, CreateTruncatesUnlessNoTruncate)
{
    writeFile(path("t.txt"), "existing");
    {
        // modeNoTruncate keeps the eight old bytes and SeekToEnd puts the '+' behind them. The
        // second open below lacks that flag and empties the file without writing anything.
        CFile f(path("t.txt").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        f.SeekToEnd();
        f.Write("+", 1);
    }
    EXPECT_EQ("existing+", contents(path("t.txt")));
    {
        CFile f(path("t.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
    }
    EXPECT_EQ("", contents(path("t.txt")));
}

TEST_F(FileTest, OpenFailuresNameTheirCause)
{
    struct Case
    {
        std::string name;
        UINT flags;
        int cause;
    };
    ASSERT_EQ(0, mkdir(path("sub").c_str(), 0755));
    // A missing folder in the path counts as fileNotFound, just like a missing file, while opening
    // an existing folder as a file gives accessDenied.
    const Case cases[] = {
        {path("missing.bin"), CFile::modeRead, CFileException::fileNotFound},
        {path("nodir/x.bin"), CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
        {path("sub"), CFile::modeRead, CFileException::accessDenied},
        {path("missing.bin/x"), CFile::modeRead, CFileException::fileNotFound},
    };
    for (const Case& c : cases) {
        CFile f;
        CFileException e;
        // Open reports failure through its return value and fills in e; the constructor tried
        // further down has no such argument and throws instead.
        EXPECT_FALSE(f.Open(c.name.c_str(), c.flags, &e)) << c.name;
        EXPECT_EQ(c.cause, e.m_cause) << c.name;
        EXPECT_EQ(c.name, e.m_strFileName.str());
        EXPECT_FALSE(e.GetErrorMessage().IsEmpty());
    }
    try {
        CFile f(path("missing.bin").c_str(), CFile::modeRead);
        FAIL() << "opened a missing file";
    } catch (const CFileException& e) {
        EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
        EXPECT_NE(nullptr, std::strstr(e.what(), "missing.bin"));
    }
}

TEST_F(FileTest, ShareModesActAsLocksBetweenOpeners)
{
    writeFile(path("s.bin"), "data");
    const std::string p = path("s.bin");
    struct Case
    {
        UINT first;
        UINT second;
        bool secondOpens;
    };
    // The second open fails when either side refuses the access the other one has. In the fifth
    // row the first opener shares everything, yet the second denies writing while a writer is
    // already there. Two readers that both deny writing get along, as neither writes. shareCompat
    // shuts out the second reader just as shareExclusive does.
    const Case cases[] = {
        {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareCompat, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeReadWrite | CFile::shareDenyNone, false},
        {CFile::modeWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyWrite, false},
        {CFile::modeWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyNone, true},
        {CFile::modeRead | CFile::shareDenyRead, CFile::modeWrite | CFile::shareDenyNone, true},
        {CFile::modeRead | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
    };
    for (const Case& c : cases) {
        CFile a;
        ASSERT_TRUE(a.Open(p.c_str(), c.first));
        // Both openers live in one process, so locks that belong to the process, as classic POSIX
        // record locks do, would not keep them apart.
        CFile b;
        CFileException e;
        EXPECT_EQ(c.secondOpens, b.Open(p.c_str(), c.second, &e) == TRUE) << std::hex << c.first << " then " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(CFileException::sharingViolation, e.m_cause);
        }
        // Runs for refused opens too, so Abort has to accept a file that is not open.
        b.Abort();
        a.Close();
        // Closing the first opener lifts its locks.
        CFile again;
        // An exclusive open succeeds only if neither a nor b has left a lock behind.
        EXPECT_TRUE(again.Open(p.c_str(), CFile::modeReadWrite | CFile::shareExclusive));
    }
}

TEST_F(FileTest, RefusedCreateDoesNotTruncateTheOtherOpenersFile)
{
    writeFile(path("keep.bin"), "precious");
    CFile holder(path("keep.bin").c_str(), CFile::modeRead | CFile::shareDenyWrite);
    CFile f;
    CFileException e;
    // modeCreate would empty the file, so the sharing check has to come before the truncation. In
    // the opposite order the open would still be refused, but the holder's data would be gone.
    EXPECT_FALSE(f.Open(path("keep.bin").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone, &e));
    EXPECT_EQ(CFileException::sharingViolation, e.m_cause);
    EXPECT_EQ("precious", contents(path("keep.bin")));
}

TEST_F(FileTest, RenameNeverReplacesAndRemoveRefusesFolders)
{
    writeFile(path("a"), "A");
    writeFile(path("b"), "B");
    try {
        // A plain POSIX rename would silently replace b. The refused call also has to leave a in
        // place, since the next Rename moves it to c.
        CFile::Rename(path("a").c_str(), path("b").c_str());
        FAIL() << "rename replaced a file";
    } catch (const CFileException& e) {
        EXPECT_EQ(CFileException::accessDenied, e.m_cause);
    }
    EXPECT_EQ("B", contents(path("b")));
    CFile::Rename(path("a").c_str(), path("c").c_str());
    EXPECT_EQ("A", contents(path("c")));
    CFile::Remove(path("c").c_str());
    CFileStatus st;
    // GetStatus answers a missing file with false, whereas Remove throws for it.
    EXPECT_FALSE(CFile::GetStatus(path("c").c_str(), st));
    EXPECT_THROW(CFile::Remove(path("c").c_str()), CFileException);
    // The folder is empty on purpose for this check: the C library's remove would delete an empty
    // folder, so CFile::Remove has to refuse it by itself.
    ASSERT_EQ(0, mkdir(path("d").c_str(), 0755));
    EXPECT_THROW(CFile::Remove(path("d").c_str()), CFileException);
}

TEST_F(FileTest, StatusReportsSizeTimesAndAttributes)
{
    writeFile(path(".hidden"), "12345");
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(path(".hidden").c_str(), st));
    EXPECT_EQ(5u, st.m_size);
    // Nothing but the leading dot in the name marks this file as hidden.
    EXPECT_TRUE(st.m_attribute & CFile::hidden);
    EXPECT_FALSE(st.m_attribute & CFile::directory);
    EXPECT_EQ(path(".hidden"), st.m_szFullName.str());
    // The write happened just before, so the times should nearly agree; a minute of slack in
    // either direction keeps the check from depending on exact clocks.
    EXPECT_LE(std::abs(static_cast<long long>((CTime::GetCurrentTime() - st.m_mtime).GetTotalSeconds())), 60);
    ASSERT_TRUE(CFile::GetStatus(m_dir.c_str(), st));
    EXPECT_TRUE(st.m_attribute & CFile::directory);
    CFile f(path(".hidden").c_str(), CFile::modeRead | CFile::shareDenyNone);
    ASSERT_TRUE(f.GetStatus(st));
    EXPECT_EQ(5u, st.m_size);
}

// A reader made of an open file reads at the places it names, leaves the
// file's own position alone, and goes on reading once the file's owner has
// closed it; a file that is not open, and a read past the end, are told.
TEST_F(FileTest, BytesReaderKeepsItsOwnDescriptorAndPosition)
{
    writeFile(path("bytes.bin"), "0123456789abcdef");
    // The exclusive share mode would refuse a second open by path, so the reader has to work from
    // the file already open. The unique_ptr allows the CFile to be destroyed while the reader
    // lives on.
    auto file = std::make_unique<CFile>(path("bytes.bin").c_str(), CFile::modeReadWrite | CFile::shareExclusive);
    file->Seek(3, CFile::begin);
    const CFileBytesReader reader(*file);
    char buffer[8] = {};
    EXPECT_EQ(reader.ReadAt(10, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(file->GetPosition(), 3u);
    char own[2] = {};
    // Reads from 3, where Seek left the position, although ReadAt has fetched bytes at 10 in
    // between.
    ASSERT_EQ(file->Read(own, 2), 2u);
    EXPECT_EQ(std::string(own, 2), "34");

    file->Close();
    file.reset();
    EXPECT_EQ(reader.GetLength(), 16u);
    // The file has 16 bytes, so from offset 14 two of the eight requested are delivered.
    EXPECT_EQ(reader.ReadAt(14, buffer, 8), 2u) << "only what is there";
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(reader.ReadAt(0, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "012");

    CFile closed;
    try {
        CFileBytesReader none(closed);
        ADD_FAILURE() << "a closed file gave a reader";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_lOsError, EBADF);
    }
}

TEST(MemFile, GrowsSeeksPastTheEndAndZeroFillsGaps)
{
    CMemFile f(16);
    f.Write("abc", 3);
    // Seeking past the end is allowed, and the next write extends the file: one byte at 40 makes
    // the length 41, and the bytes 3 to 39 have to read as zero.
    f.Seek(40, CFile::begin);
    f.Write("z", 1);
    ASSERT_EQ(41u, f.GetLength());
    for (int i = 3; i < 40; ++i)
        EXPECT_EQ(0, f.GetData()[i]) << i;
    f.SeekToBegin();
    char buf[8] = {};
    EXPECT_EQ(3u, f.Read(buf, 3));
    EXPECT_STREQ("abc", buf);
    // The position was 3 after the read; shrinking to 2 pulls it back to the new end, so the next
    // read finds nothing.
    f.SetLength(2);
    EXPECT_EQ(2u, f.GetPosition());
    EXPECT_EQ(0u, f.Read(buf, 8));
    EXPECT_THROW(f.Seek(-1, CFile::begin), CFileException);

    // Detach hands the block over to the caller, who releases it with free, and leaves the file
    // empty.
    BYTE* block = f.Detach();
    EXPECT_EQ(0u, f.GetLength());
    std::free(block);
}

TEST(MemFile, FixedBlocksAreReadAndOverwrittenButNotGrown)
{
    BYTE block[4] = {1, 2, 3, 4};
    // The file works directly on the caller's array: the write at the start changes block[0]. It
    // cannot enlarge that array, so a write at the end throws.
    CMemFile f(block, sizeof block);
    EXPECT_EQ(4u, f.GetLength());
    BYTE b = 0;
    f.Seek(2, CFile::begin);
    f.Read(&b, 1);
    EXPECT_EQ(3, b);
    f.SeekToBegin();
    f.Write("\x09", 1);
    EXPECT_EQ(9, block[0]);
    f.SeekToEnd();
    EXPECT_THROW(f.Write("x", 1), CMemoryException);
}

TEST_F(FileTest, StdioTextModeWritesAndReadsCrLf)
{
    {
        // In text mode each '\n' is written as CR LF, which the raw contents below confirm.
        CStdioFile f(path("t.txt").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("line one\nline two\n");
        f.WriteString("no end");
    }
    EXPECT_EQ("line one\r\nline two\r\nno end", contents(path("t.txt")));
    CStdioFile f(path("t.txt").c_str(), CFile::modeRead | CFile::typeText);
    CString line;
    // The CString overload drops the line end, while the buffer overload keeps it as a single '\n'
    // without the CR. A last line without an end still counts as a line; after it the overloads
    // return false and null.
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_STREQ("line one", line);
    char buf[64];
    EXPECT_STREQ("line two\n", f.ReadString(buf, sizeof buf));
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_STREQ("no end", line);
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_EQ(nullptr, f.ReadString(buf, sizeof buf));
}

TEST_F(FileTest, StdioBinaryModeKeepsBytesAndReadsPlainLines)
{
    {
        CStdioFile f(path("b.txt").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        // Binary mode writes the bytes as they are, so the lone LF gets no CR and the existing CR
        // LF is not doubled.
        f.WriteString("a\nb\r\n");
    }
    EXPECT_EQ("a\nb\r\n", contents(path("b.txt")));
    // Text mode also has to split lines that end in LF alone. The final LF ends "lines" and does
    // not start another, empty line, so the third read fails.
    writeFile(path("lf.txt"), "unix\nlines\n");
    CStdioFile f(path("lf.txt").c_str(), CFile::modeRead | CFile::typeText);
    CString line;
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_STREQ("unix", line);
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_STREQ("lines", line);
    EXPECT_FALSE(f.ReadString(line));
}

} // namespace
