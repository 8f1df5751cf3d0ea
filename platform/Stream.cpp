/*
 * Moves bytes between callers and either a vector or a POSIX descriptor behind one interface, and
 * layers fixed-width little-endian values on top. Each transfer zeroes the caller's count first,
 * checks its arguments, moves the bytes, then reports how many went through. The memory stream
 * advances its own position, while the file stream relies on the offset the system keeps for the
 * descriptor.
 */
#include "platform/Stream.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {

void setCount(ULONG* count, ULONG value)
{
    if (count)
        *count = value;
}

} // namespace

// A null data pointer yields an empty stream whatever size says, as the end pointer then equals
// the start.
CMemoryStream::CMemoryStream(const void* data, size_t size)
    : m_bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + (data ? size : 0))
{
}

HRESULT CMemoryStream::Read(void* buffer, ULONG size, ULONG* read)
{
    setCount(read, 0);
    if (size == 0)
        return S_OK;
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    // A seek may leave the position past the end; the subtraction is unsigned, so that case is set
    // to 0 instead of wrapping. With 10 bytes, position 7 and size 5, n is 3 and the result
    // S_FALSE.
    const ULONGLONG available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const ULONG n = available < size ? static_cast<ULONG>(available) : size;
    if (n > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    setCount(read, n);
    return n == size ? S_OK : S_FALSE;
}

HRESULT CMemoryStream::Write(const void* buffer, ULONG size, ULONG* written)
{
    setCount(written, 0);
    if (size == 0)
        return S_OK;
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    // Tested as a subtraction so that position plus size cannot overflow: a huge position from
    // Seek is refused before end is computed.
    if (m_position > m_bytes.max_size() || m_bytes.max_size() - m_position < size)
        return STG_E_MEDIUMFULL;
    const ULONGLONG end = m_position + size;
    try {
        if (end > m_bytes.size())
            m_bytes.resize(end);
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    std::memcpy(m_bytes.data() + m_position, buffer, size);
    m_position = end;
    setCount(written, size);
    return S_OK;
}

std::vector<BYTE> CMemoryStream::Detach()
{
    std::vector<BYTE> bytes = std::move(m_bytes);
    m_bytes.clear();
    m_position = 0;
    return bytes;
}

CFileStream::CFileStream(int fd, bool ownsFd) : m_fd(fd), m_ownsFd(ownsFd)
{
}

CFileStream::~CFileStream()
{
    Close();
}

HRESULT CFileStream::Open(const char* path, DWORD mode)
{
    // The old descriptor goes first, so a failed Open leaves the stream closed rather than on the
    // previous file.
    Close();
    if (!path)
        return STG_E_INVALIDPOINTER;
    int flags;
    switch (mode & 0x3) {
    case STGM_READ:
        flags = O_RDONLY;
        break;
    case STGM_WRITE:
        flags = O_WRONLY;
        break;
    case STGM_READWRITE:
        flags = O_RDWR;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    if (mode & STGM_CREATE) {
        if ((mode & 0x3) == STGM_READ)
            return STG_E_INVALIDFUNCTION;
        flags |= O_CREAT | O_TRUNC;
    }
    // O_CLOEXEC keeps the descriptor out of programs started by exec; 0666 is narrowed by the
    // process umask when a file is created.
    const int fd = ::open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
            // A missing file, or a missing folder on the way to it.
            return (mode & STGM_CREATE) ? STG_E_PATHNOTFOUND : STG_E_FILENOTFOUND;
        case ENOTDIR:
            return STG_E_PATHNOTFOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return STG_E_ACCESSDENIED;
        default:
            return E_FAIL;
        }
    }
    m_fd = fd;
    m_ownsFd = true;
    return S_OK;
}

void CFileStream::Close()
{
    // A borrowed descriptor is only forgotten, and resetting m_fd makes a second Close, such as
    // the destructor's, do nothing.
    if (m_fd >= 0 && m_ownsFd)
        ::close(m_fd);
    m_fd = -1;
    m_ownsFd = false;
}

HRESULT CFileStream::Read(void* buffer, ULONG size, ULONG* read)
{
    setCount(read, 0);
    if (m_fd < 0)
        return E_UNEXPECTED;
    if (size == 0)
        return S_OK;
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    auto* p = static_cast<BYTE*>(buffer);
    ULONG done = 0;
    // A pipe or socket may deliver fewer bytes than asked, so reading goes on until the buffer is
    // full, the end comes or an error other than EINTR occurs.
    while (done < size) {
        const ssize_t n = ::read(m_fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            setCount(read, done);
            return error == EBADF ? STG_E_ACCESSDENIED : STG_E_READFAULT;
        }
        if (n == 0)
            break;
        done += static_cast<ULONG>(n);
    }
    setCount(read, done);
    return done == size ? S_OK : S_FALSE;
}

HRESULT CFileStream::Write(const void* buffer, ULONG size, ULONG* written)
{
    setCount(written, 0);
    if (m_fd < 0)
        return E_UNEXPECTED;
    if (size == 0)
        return S_OK;
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    const auto* p = static_cast<const BYTE*>(buffer);
    ULONG done = 0;
    // As in Read, one call may take only part of the data, so the next resumes at p + done.
    while (done < size) {
        const ssize_t n = ::write(m_fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            setCount(written, done);
            if (error == ENOSPC || error == EDQUOT || error == EFBIG)
                return STG_E_MEDIUMFULL;
            return error == EBADF ? STG_E_ACCESSDENIED : STG_E_WRITEFAULT;
        }
        done += static_cast<ULONG>(n);
    }
    setCount(written, done);
    return S_OK;
}

HRESULT StreamWriteBytes(IStream* stream, const void* data, ULONG size)
{
    ULONG written = 0;
    return stream->Write(data, size, &written);
}

HRESULT StreamReadBytes(IStream* stream, void* data, ULONG size)
{
    ULONG read = 0;
    return stream->Read(data, size, &read);
}

HRESULT StreamWriteWord(IStream* stream, WORD value)
{
    // Shifts fix the byte order whatever the host's: 0x1234 is stored as 34 12.
    const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
    return StreamWriteBytes(stream, bytes, 2);
}

HRESULT StreamReadWord(IStream* stream, WORD& value)
{
    BYTE bytes[2] = {};
    const HRESULT hr = StreamReadBytes(stream, bytes, 2);
    if (hr == S_OK)
        value = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
    return hr;
}

HRESULT StreamWriteDword(IStream* stream, DWORD value)
{
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    return StreamWriteBytes(stream, bytes, 4);
}

HRESULT StreamReadDword(IStream* stream, DWORD& value)
{
    BYTE bytes[4] = {};
    const HRESULT hr = StreamReadBytes(stream, bytes, 4);
    // The casts to DWORD come before the shifts, since a top byte of 0x80 or more shifted by 24 as
    // an int would reach the sign bit.
    if (hr == S_OK)
        value = bytes[0] | (DWORD(bytes[1]) << 8) | (DWORD(bytes[2]) << 16) | (DWORD(bytes[3]) << 24);
    return hr;
}
