// Sequential byte streams, as the decoder framework saves and loads its
// records through them.
//
// Read and Write move a single position. Results:
// - S_OK: every byte requested was read or written.
// - S_FALSE from Read: the end of the stream came first; *read tells how
//   many bytes were read (0 at the end). Readers that accept only S_OK
//   therefore stop at a truncated record instead of taking short data.
// - an error code: the transfer failed; *read or *written tells how many
//   bytes were moved before the failure.
// The count pointers may be null. A null buffer with a non-zero size gives
// STG_E_INVALIDPOINTER.
//
// Streams are plain objects: whoever creates one owns it and deletes it
// (there is no reference counting); functions taking an IStream* only use
// it for the duration of the call.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <utility>
#include <vector>

class IStream
{
public:
    virtual ~IStream() = default;

    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;

protected:
    IStream() = default;
    IStream(const IStream&) = default;
    IStream& operator=(const IStream&) = default;
};

// A growable stream in memory. Writing at the position overwrites and
// extends the bytes (a gap left by a seek past the end reads as zeros);
// SeekToBegin reads back what was written.
class CMemoryStream : public IStream
{
public:
    CMemoryStream() = default;
    // A stream holding these bytes, positioned at the start.
    explicit CMemoryStream(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}
    CMemoryStream(const void* data, size_t size);

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;

    void SeekToBegin() { m_position = 0; }
    void Seek(ULONGLONG position) { m_position = position; }
    ULONGLONG GetPosition() const { return m_position; }

    const std::vector<BYTE>& GetBytes() const { return m_bytes; }
    const BYTE* GetData() const { return m_bytes.data(); }
    ULONGLONG GetSize() const { return m_bytes.size(); }
    // Takes the bytes out, leaving the stream empty at position 0.
    std::vector<BYTE> Detach();

private:
    std::vector<BYTE> m_bytes;
    ULONGLONG m_position = 0;
};

// A stream over a file, opened by path or wrapping an open descriptor
// (a file, pipe or socket), from the descriptor's current position.
// Writing to a pipe or socket whose reader has gone raises SIGPIPE unless
// the program ignores that signal.
class CFileStream : public IStream
{
public:
    // Open modes, as the storage flags: STGM_CREATE creates the file or
    // empties an existing one.
    enum : DWORD
    {
        STGM_READ = 0x0000,
        STGM_WRITE = 0x0001,
        STGM_READWRITE = 0x0002,
        STGM_CREATE = 0x1000
    };

    CFileStream() = default;
    // Wraps fd; the stream closes it when ownsFd is true.
    CFileStream(int fd, bool ownsFd);
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Opens the path (closing a previous file). S_OK, or
    // STG_E_FILENOTFOUND, STG_E_PATHNOTFOUND, STG_E_ACCESSDENIED,
    // STG_E_INVALIDFUNCTION (bad mode) or E_FAIL.
    HRESULT Open(const char* path, DWORD mode);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int GetDescriptor() const { return m_fd; }

    // A read failure gives STG_E_READFAULT (STG_E_ACCESSDENIED on a stream
    // not open for reading); a write failure STG_E_WRITEFAULT,
    // STG_E_MEDIUMFULL or STG_E_ACCESSDENIED. Both give E_UNEXPECTED when
    // no file is open.
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;

private:
    int m_fd = -1;
    bool m_ownsFd = false;
};

// Little-endian values through a stream, as the stream records store them.
// Each returns the stream's result; a read that is not S_OK leaves the value
// as it was.
HRESULT StreamWriteBytes(IStream* stream, const void* data, ULONG size);
HRESULT StreamReadBytes(IStream* stream, void* data, ULONG size);
HRESULT StreamWriteWord(IStream* stream, WORD value);
HRESULT StreamReadWord(IStream* stream, WORD& value);
HRESULT StreamWriteDword(IStream* stream, DWORD value);
HRESULT StreamReadDword(IStream* stream, DWORD& value);
