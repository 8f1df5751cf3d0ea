/*
 * Exercises the memory, file and fault-injecting streams through the IStream calls they share. Two
 * helpers, writeRecord and readRecord, move a length-prefixed text and hand back the first result
 * that is not S_OK, so one record format tests full transfers, short reads and errors alike. A
 * memory stream keeps one position for reading and writing, which is why it is sought back to its
 * start before its records are read. Files are made in a temporary folder that is removed when the
 * test ends.
 */
#include "platform/Stream.h"

#include "support/FailingStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Writes a record (32-bit length, bytes) and stops at the first failure, as
// the stream savers do.
HRESULT writeRecord(IStream* stream, const std::string& text)
{
    const ULONG n = static_cast<ULONG>(text.size());
    // The length goes out low byte first, whatever the byte order of the machine. 70000 is 0x11170
    // and becomes 70 11 01 00 in hex.
    const BYTE length[4] = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                            static_cast<BYTE>(n >> 24)};
    HRESULT hr = stream->Write(length, 4, nullptr);
    if (hr != S_OK)
        return hr;
    return n ? stream->Write(text.data(), n, nullptr) : S_OK;
}

HRESULT readRecord(IStream* stream, std::string& text)
{
    BYTE length[4];
    HRESULT hr = stream->Read(length, 4, nullptr);
    if (hr != S_OK)
        return hr;
    // The top byte is widened before the shift: as a promoted int, a byte of 0x80 or more shifted
    // by 24 would reach the sign bit.
    const ULONG n = length[0] | (length[1] << 8) | (length[2] << 16) | (static_cast<ULONG>(length[3]) << 24);
    // The bytes land in a local buffer first, so a failed or short read leaves the caller's text
    // as it was.
    std::string buffer(n, '\0');
    if (n && (hr = stream->Read(buffer.data(), n, nullptr)) != S_OK)
        return hr;
    text = buffer;
    return S_OK;
}

class TempDir
{
public:
    TempDir()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ost-stream-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace

TEST(CMemoryStreamTest, RecordsRoundTripAfterSeekToBegin)
{
    CMemoryStream stream;
    for (const char* text : {"alpha", "", "\xE9t\xE9"})
        ASSERT_EQ(writeRecord(&stream, text), S_OK);
    EXPECT_EQ(stream.GetSize(), 4u + 5 + 4 + 0 + 4 + 3);
    EXPECT_EQ(stream.GetData()[0], 5);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());

    stream.SeekToBegin();
    for (const char* expected : {"alpha", "", "\xE9t\xE9"}) {
        // The old content makes the empty record prove itself: readRecord must replace it with
        // nothing.
        std::string text = "old";
        ASSERT_EQ(readRecord(&stream, text), S_OK);
        EXPECT_EQ(text, expected);
    }
    BYTE extra;
    ULONG read = 99;
    EXPECT_EQ(stream.Read(&extra, 1, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
}

TEST(CMemoryStreamTest, ShortReadAtEndGivesSFalseAndTheBytesThatWereThere)
{
    CMemoryStream stream(std::vector<BYTE>{1, 2, 3});
    std::array<BYTE, 8> buffer{};
    ULONG read = 0;
    EXPECT_EQ(stream.Read(buffer.data(), 2, &read), S_OK);
    EXPECT_EQ(read, 2u);
    // One byte is left of the three, so asking for eight gives S_FALSE, a count of 1 and the value
    // 3 at the front of the buffer.
    EXPECT_EQ(stream.Read(buffer.data(), 8, &read), S_FALSE);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(buffer[0], 3);

    // A record cut short is refused rather than filled with what is there.
    CMemoryStream truncated(std::vector<BYTE>{10, 0, 0, 0, 'a', 'b'});
    std::string text = "kept";
    EXPECT_EQ(readRecord(&truncated, text), S_FALSE);
    EXPECT_EQ(text, "kept");
}

TEST(CMemoryStreamTest, WritingInsideOverwritesAndPastTheEndFillsWithZeros)
{
    CMemoryStream stream;
    ASSERT_EQ(stream.Write("abcdef", 6, nullptr), S_OK);
    stream.Seek(2);
    ULONG written = 0;
    ASSERT_EQ(stream.Write("XY", 2, &written), S_OK);
    EXPECT_EQ(written, 2u);
    // After the overwrite the stream is still six bytes long, so writing at 8 leaves offsets 6 and
    // 7 to be zeroed and makes nine bytes.
    stream.Seek(8);
    ASSERT_EQ(stream.Write("Z", 1, nullptr), S_OK);
    const std::vector<BYTE> expected = {'a', 'b', 'X', 'Y', 'e', 'f', 0, 0, 'Z'};
    EXPECT_EQ(stream.GetBytes(), expected);

    EXPECT_EQ(stream.Detach(), expected);
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.GetPosition(), 0u);
}

TEST(CMemoryStreamTest, ZeroSizesAndNullBuffers)
{
    CMemoryStream stream;
    EXPECT_EQ(stream.Write(nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(stream.Read(nullptr, 0, nullptr), S_OK);  // nothing asked, nothing missing
    EXPECT_EQ(stream.Write(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream.Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream.GetSize(), 0u);
}

TEST(CFileStreamTest, FileWrittenByPathReadsBack)
{
    TempDir dir;
    const std::string path = dir.File("records.bin");
    {
        CFileStream out;
        ASSERT_EQ(out.Open(path.c_str(), CFileStream::STGM_WRITE | CFileStream::STGM_CREATE), S_OK);
        ASSERT_EQ(writeRecord(&out, "first"), S_OK);
        ASSERT_EQ(writeRecord(&out, std::string(70000, 'q')), S_OK);
    }
    CFileStream in;
    ASSERT_EQ(in.Open(path.c_str(), CFileStream::STGM_READ), S_OK);
    std::string text;
    ASSERT_EQ(readRecord(&in, text), S_OK);
    EXPECT_EQ(text, "first");
    ASSERT_EQ(readRecord(&in, text), S_OK);
    EXPECT_EQ(text, std::string(70000, 'q'));
    BYTE b;
    ULONG read = 1;
    EXPECT_EQ(in.Read(&b, 1, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
    // Opened for reading only.
    EXPECT_EQ(in.Write("x", 1, nullptr), STG_E_ACCESSDENIED);

    // STGM_CREATE empties an existing file.
    CFileStream again;
    // Read access is requested too, so that the Read below reports an empty file and not a refused
    // access.
    ASSERT_EQ(again.Open(path.c_str(), CFileStream::STGM_READWRITE | CFileStream::STGM_CREATE), S_OK);
    EXPECT_EQ(again.Read(&b, 1, &read), S_FALSE);
}

TEST(CFileStreamTest, OpenFailuresAndClosedStreams)
{
    TempDir dir;
    CFileStream stream;
    EXPECT_EQ(stream.Open(dir.File("missing").c_str(), CFileStream::STGM_READ), STG_E_FILENOTFOUND);
    EXPECT_EQ(stream.Open(dir.File("no/such/folder").c_str(), CFileStream::STGM_WRITE | CFileStream::STGM_CREATE),
              STG_E_PATHNOTFOUND);
    EXPECT_EQ(stream.Open(dir.File("x").c_str(), CFileStream::STGM_READ | CFileStream::STGM_CREATE),
              STG_E_INVALIDFUNCTION);
    EXPECT_FALSE(stream.IsOpen());
    BYTE b = 0;
    EXPECT_EQ(stream.Read(&b, 1, nullptr), E_UNEXPECTED);
    EXPECT_EQ(stream.Write(&b, 1, nullptr), E_UNEXPECTED);
}

TEST(CFileStreamTest, DescriptorStreamsCarryRecordsThroughAPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    CFileStream reader(fds[0], true);
    {
        CFileStream writer(fds[1], true);
        ASSERT_EQ(writeRecord(&writer, "over the pipe"), S_OK);
        ASSERT_EQ(writer.Write("\x05\x00", 2, nullptr), S_OK);  // a record cut short
    }  // closes the write end
    std::string text;
    ASSERT_EQ(readRecord(&reader, text), S_OK);
    EXPECT_EQ(text, "over the pipe");
    BYTE length[4];
    ULONG read = 0;
    // The write end must be closed by now. Otherwise the reader would wait for the other two bytes
    // and not report the end.
    EXPECT_EQ(reader.Read(length, 4, &read), S_FALSE);
    EXPECT_EQ(read, 2u);

    // Not owned: the descriptor stays open after the stream goes.
    int other[2];
    ASSERT_EQ(::pipe(other), 0);
    { CFileStream borrowed(other[1], false); }
    // The read end is still open here, as writing to a pipe without a reader raises SIGPIPE.
    EXPECT_EQ(::write(other[1], "k", 1), 1);
    ::close(other[0]);
    ::close(other[1]);
}

TEST(CFailingStreamTest, FailsAtTheLimitAfterMovingTheBytesBeforeIt)
{
    CFailingStream stream(6, STG_E_MEDIUMFULL);
    ULONG written = 0;
    EXPECT_EQ(stream.Write("abcd", 4, &written), S_OK);
    // Four of the six allowed bytes are used, so two more go through before the error, and the
    // count still reports them.
    EXPECT_EQ(stream.Write("efgh", 4, &written), STG_E_MEDIUMFULL);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(writeRecord(&stream, "x"), STG_E_MEDIUMFULL);

    // A limit of 5 lets the four length bytes and 'a' through, so the failure falls inside the
    // text.
    CFailingStream input({3, 0, 0, 0, 'a', 'b', 'c'}, 5, STG_E_READFAULT);
    std::string text = "kept";
    EXPECT_EQ(readRecord(&input, text), STG_E_READFAULT);
    EXPECT_EQ(text, "kept");
}
