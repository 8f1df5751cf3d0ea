/*
 * Implements file access over three kinds of storage: a system descriptor (CFile), a memory block
 * (CMemFile) and a buffered C stream on top of a descriptor (CStdioFile). CFile::Open checks share
 * modes through lock markers before it truncates anything, and CStdioFile::Open builds on it by
 * wrapping the same descriptor in a stream. From then on the stream owns that descriptor, which is
 * why CStdioFile has its own Close and Abort. Open reports failure through its return value and an
 * optional error object, while the reading, writing and seeking methods throw CFileException. Line
 * ending translation happens only in CStdioFile, and only in text mode.
 */
#include "platform/File.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {

// ---------------------------------------------------------------------------
// Share modes as advisory locks.
//
// Every opener holds shared locks on marker bytes far past any real data:
// one for "reads", one for "writes", one for "denies readers" and one for
// "denies writers". An open conflicts with another opener when it wants an
// access the other denies, or denies an access the other has. Locks are open
// file description locks, so they also work between descriptors of one
// process and vanish when the descriptor is closed.
constexpr off_t kShareBase = static_cast<off_t>(0x7FFFFFFF00000000LL);
enum ShareByte : off_t
{
    kReads = 0,
    kWrites = 1,
    kDeniesRead = 2,
    kDeniesWrite = 3
};

// Uses a read lock so that many openers can hold the same marker at once. Such a lock needs a
// descriptor open for reading, which is why Open gets a second one for modeWrite. The struct must
// start zeroed, because open file description locks require l_pid to be 0. The call does not wait.
bool setShareLock(int fd, off_t which)
{
    struct flock fl{};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareBase + which;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when another opener holds the marker byte.
bool heldByOther(int fd, off_t which)
{
    // Asks whether a write lock could be placed, since that clashes with the shared markers of
    // others. Locks held through the same open file description never clash, so the caller's own
    // markers are not reported.
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareBase + which;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;  // file system without locks: nothing to enforce
    return fl.l_type != F_UNLCK;
}

// Takes the share locks of an open; false when it conflicts with another.
bool acquireShare(int fd, UINT flags)
{
    // The low two bits select the access and the 0x70 bits the share mode. shareCompat is treated
    // like shareExclusive and denies both reading and writing.
    UINT access = flags & 3;
    UINT share = flags & 0x70;
    bool reads = access == CFile::modeRead || access == CFile::modeReadWrite;
    bool writes = access == CFile::modeWrite || access == CFile::modeReadWrite;
    bool denyRead = share == CFile::shareCompat || share == CFile::shareExclusive || share == CFile::shareDenyRead;
    bool denyWrite = share == CFile::shareCompat || share == CFile::shareExclusive || share == CFile::shareDenyWrite;

    // Mark first, then look: two openers racing both see each other.
    bool supported = true;
    if (reads)
        supported = setShareLock(fd, kReads) && supported;
    if (writes)
        supported = setShareLock(fd, kWrites) && supported;
    if (denyRead)
        supported = setShareLock(fd, kDeniesRead) && supported;
    if (denyWrite)
        supported = setShareLock(fd, kDeniesWrite) && supported;
    // On a file system that cannot lock, the open goes ahead without share checks.
    if (!supported && (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP))
        return true;

    // Each access is checked against the opposite denial and each denial against the opposite
    // access. Suppose A reads and denies writers, so it holds kReads and kDeniesWrite. B, opening
    // for read and write and denying nothing, finds kDeniesWrite held and is refused; had B asked
    // only to read, it would pass. Markers set by a refused opener go away when Open closes the
    // descriptor.
    if (reads && heldByOther(fd, kDeniesRead))
        return false;
    if (writes && heldByOther(fd, kDeniesWrite))
        return false;
    if (denyRead && heldByOther(fd, kReads))
        return false;
    if (denyWrite && heldByOther(fd, kWrites))
        return false;
    return true;
}

// Joins the name to the current directory without resolving links or "..". The name comes back
// unchanged if the directory cannot be determined.
CString absolutePath(const char* name)
{
    if (!name || !*name)
        return CString();
    if (name[0] == '/')
        return CString(name);
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return CString(name);
    std::string p(cwd);
    // In the root directory cwd already ends in a slash, so "a.txt" becomes "/a.txt" and not
    // "//a.txt".
    if (p.empty() || p.back() != '/')
        p += '/';
    p += name;
    return CString(p);
}

CString fileNamePart(const CString& path)
{
    int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

bool fillStatus(const char* name, const struct stat& st, CFileStatus& status)
{
    status.m_ctime = CTime(st.st_ctime);
    status.m_mtime = CTime(st.st_mtime);
    status.m_atime = CTime(st.st_atime);
    status.m_size = static_cast<ULONGLONG>(st.st_size);
    BYTE attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= CFile::directory;
    // Tests what this process may do, not the mode bits alone. Any failure of the check, not just
    // a missing permission, sets readOnly.
    if (access(name, W_OK) != 0)
        attr |= CFile::readOnly;
    CString base = fileNamePart(CString(name));
    // ".profile" counts as hidden; the length test leaves out "." and the comparison leaves out
    // "..".
    if (base.GetLength() > 1 && base[0] == '.' && base != "..")
        attr |= CFile::hidden;
    status.m_attribute = attr;
    status.m_szFullName = absolutePath(name);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// CFile

CFile::CFile() = default;

// Wraps a descriptor without owning it: the destructor leaves it open, though an explicit Close or
// Abort still closes it. No path is set, so error messages say "the file".
CFile::CFile(int fd) : m_hFile(fd), m_bCloseOnDelete(FALSE)
{
}

// If Open fails, the destructor will not run for this object, so Open has to release its
// descriptors itself before it returns.
CFile::CFile(const char* fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

// Members are set only on the way to success; each failure path closes what it opened and leaves
// the object closed. The error object is optional and receives the name as the caller gave it, not
// the absolute path.
BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    auto failWith = [&](int err) {
        if (error) {
            error->m_cause = CFileException::OsErrorToException(err);
            error->m_lOsError = err;
            error->m_strFileName = fileName;
        }
        return FALSE;
    };
    if (m_hFile != hFileNull)
        return failWith(EBUSY);
    if (!fileName || !*fileName)
        return failWith(ENOENT);

    int flags = O_CLOEXEC;
    switch (openFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: return failWith(EINVAL);
    }
    if (openFlags & modeCreate)
        flags |= O_CREAT;

    int fd = ::open(fileName, flags, 0666);
    if (fd < 0)
        return failWith(errno);
    struct stat st{};
    // The system allows a directory to be opened for reading, so it has to be detected and refused
    // here.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failWith(EACCES);
    }
    int lockFd = fd;
    // The markers are read locks, which a write-only descriptor cannot take. A second, read-only
    // descriptor carries them and must stay open as long as the file, because closing it drops the
    // markers.
    if ((openFlags & 3) == modeWrite) {
        lockFd = ::open(fileName, O_RDONLY | O_CLOEXEC);
        if (lockFd < 0)
            lockFd = hFileNull;  // not readable: the share mode cannot be kept
    }
    if (lockFd != hFileNull && !acquireShare(lockFd, openFlags)) {
        if (lockFd != fd)
            ::close(lockFd);
        ::close(fd);
        return failWith(EWOULDBLOCK);
    }
    if (lockFd != fd)
        m_lockFd = lockFd;
    // Truncate only once the share check has passed, so a refused open
    // cannot destroy the other opener's file.
    if ((openFlags & modeCreate) && !(openFlags & modeNoTruncate) && ftruncate(fd, 0) != 0) {
        // Saved first because the close calls below may change errno.
        int err = errno;
        releaseLockFd();
        ::close(fd);
        return failWith(err);
    }
    m_hFile = fd;
    m_bCloseOnDelete = TRUE;
    // Made absolute now, so a later change of the current directory does not alter the path that
    // GetFilePath and error messages show.
    m_strFileName = absolutePath(fileName);
    return TRUE;
}

// Does not return, so callers need no exit of their own after it. Call it before anything else can
// change errno.
void CFile::throwErrno(int err) const
{
    AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
}

void CFile::releaseLockFd()
{
    if (m_lockFd != hFileNull)
        ::close(m_lockFd);
    m_lockFd = hFileNull;
}

// Clears the members before the result of close is known. If this throws, the object already
// counts as closed, and the destructor will not close the same number again. Closing twice is
// harmless.
void CFile::Close()
{
    releaseLockFd();
    int fd = m_hFile;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (fd != hFileNull && ::close(fd) != 0)
        throwErrno(errno);
}

// Like Close but ignores errors, which lets the destructor use it without throwing.
void CFile::Abort()
{
    releaseLockFd();
    if (m_hFile != hFileNull)
        ::close(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}

// Keeps reading until count bytes have arrived or the file ends, so a short result means end of
// file: asking for 100 bytes with 60 left returns 60. A zero count returns before the handle check
// and so works on a closed file too.
UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0)
        return 0;
    if (m_hFile == hFileNull)
        throwErrno(EBADF);
    BYTE* p = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::read(m_hFile, p + done, count - done);
        if (n < 0) {
            // A signal interrupted the call before any data moved; it is simply repeated.
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

// Returns only when all the bytes are written. After an exception, the part already written stays
// in the file and the position has moved past it.
void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    if (m_hFile == hFileNull)
        throwErrno(EBADF);
    const BYTE* p = static_cast<const BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::write(m_hFile, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        // No progress without an error is treated as a full disk; otherwise the loop could run
        // forever.
        if (n == 0)
            throwErrno(ENOSPC);
        done += static_cast<UINT>(n);
    }
}

// Any value of from other than begin or current counts from the end. Moving past the end is
// allowed and does not lengthen the file until something is written there.
ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (m_hFile == hFileNull)
        throwErrno(EBADF);
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    // The cause is fixed as badSeek because the errno mapping would turn a value such as EINVAL
    // into genericException; the errno itself is still passed along.
    if (pos < 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_hFile == hFileNull)
        throwErrno(EBADF);
    off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

// Asks for the file's status instead of seeking to the end, so the position stays put.
ULONGLONG CFile::GetLength() const
{
    if (m_hFile == hFileNull)
        throwErrno(EBADF);
    struct stat st{};
    if (fstat(m_hFile, &st) != 0)
        throwErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

// Cuts the file or extends it with zeros. The position does not move and may end up past the new
// end.
void CFile::SetLength(ULONGLONG newLength)
{
    if (m_hFile == hFileNull)
        throwErrno(EBADF);
    if (ftruncate(m_hFile, static_cast<off_t>(newLength)) != 0)
        throwErrno(errno);
}

void CFile::Flush()
{
    // Writes go straight to the system; nothing is buffered here.
}

// Fails at once instead of waiting when another opener holds part of the range. A count of 0 locks
// from position to the end of the file, however far it grows. The descriptor must be open for
// writing.
void CFile::LockRange(ULONGLONG position, ULONGLONG count)
{
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(position);
    fl.l_len = static_cast<off_t>(count);
    if (fcntl(m_hFile, F_OFD_SETLK, &fl) != 0)
        AfxThrowFileException(CFileException::lockViolation, errno, m_strFileName);
}

void CFile::UnlockRange(ULONGLONG position, ULONGLONG count)
{
    struct flock fl{};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(position);
    fl.l_len = static_cast<off_t>(count);
    if (fcntl(m_hFile, F_OFD_SETLK, &fl) != 0)
        AfxThrowFileException(CFileException::lockViolation, errno, m_strFileName);
}

CString CFile::GetFileName() const
{
    return fileNamePart(m_strFileName);
}

// Drops only the last extension: "a.tar.gz" gives "a.tar". A dot in first place is no extension,
// so ".profile" stays whole.
CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot <= 0 ? name : name.Left(dot);
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

BOOL CFile::GetStatus(CFileStatus& status) const
{
    struct stat st{};
    if (m_hFile == hFileNull || fstat(m_hFile, &st) != 0)
        return FALSE;
    return fillStatus(m_strFileName, st, status) ? TRUE : FALSE;
}

BOOL CFile::GetStatus(const char* fileName, CFileStatus& status)
{
    struct stat st{};
    if (!fileName || stat(fileName, &st) != 0)
        return FALSE;
    return fillStatus(fileName, st, status) ? TRUE : FALSE;
}

void CFile::Rename(const char* oldName, const char* newName)
{
    // Renaming never replaces an existing file.
    if (renameat2(AT_FDCWD, oldName, AT_FDCWD, newName, RENAME_NOREPLACE) == 0)
        return;
    // EINVAL and ENOSYS can mean that the file system or kernel lacks the no-replace rename. The
    // fallback then looks for the target itself and reports EEXIST, which maps to accessDenied, if
    // it is there.
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        struct stat st{};
        if (stat(newName, &st) == 0)
            err = EEXIST;
        else if (::rename(oldName, newName) == 0)
            return;
        else
            err = errno;
    }
    AfxThrowFileException(CFileException::OsErrorToException(err), err, oldName);
}

void CFile::Remove(const char* fileName)
{
    struct stat st{};
    if (fileName && stat(fileName, &st) == 0 && S_ISDIR(st.st_mode))
        AfxThrowFileException(CFileException::accessDenied, EISDIR, fileName);
    if (!fileName || ::unlink(fileName) != 0)
        AfxThrowFileException(CFileException::OsErrorToException(errno), errno, fileName);
}

// ---------------------------------------------------------------------------
// CMemFile

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes)
{
}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : m_nGrowBytes(0)
{
    Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile()
{
    if (m_lpBuffer && m_bAutoDelete)
        std::free(m_lpBuffer);
}

// growBytes decides ownership. With 0 the caller keeps the block, and it must outlive its use
// here. Otherwise this object frees or reallocates it, so it must come from malloc. A block owned
// before is freed first.
void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes)
{
    if (m_lpBuffer && m_bAutoDelete)
        std::free(m_lpBuffer);
    m_lpBuffer = buffer;
    m_nBufferSize = size;
    m_nGrowBytes = growBytes;
    // A fixed block holds data to read; a growable one starts empty.
    m_nFileSize = growBytes == 0 ? size : 0;
    m_nPosition = 0;
    m_bAutoDelete = growBytes != 0;
}

// Hands the block to the caller, who must release a growable one with free. The sizes are reset,
// so take the length beforehand. The object can be written again if its grow size is not 0.
BYTE* CMemFile::Detach()
{
    BYTE* block = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bAutoDelete = true;
    return block;
}

// Refuses without exception: a memory file has no name to open.
BOOL CMemFile::Open(const char*, UINT, CFileException* error)
{
    if (error) {
        error->m_cause = CFileException::genericException;
        error->m_lOsError = EINVAL;
    }
    return FALSE;
}

void CMemFile::Close()
{
    if (m_lpBuffer && m_bAutoDelete)
        std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bAutoDelete = true;
}

void CMemFile::Abort()
{
    Close();
}

// Ensures capacity only; the file size is left to the caller, and so is clearing the new bytes.
// Growth goes in whole steps: from 0 with a step of 1024, a request for 1500 gives 2048. A fixed
// block cannot grow and throws instead.
void CMemFile::growTo(ULONGLONG newSize)
{
    if (newSize <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0 || !m_bAutoDelete)
        AfxThrowMemoryException();
    ULONGLONG size = m_nBufferSize;
    while (size < newSize)
        size += m_nGrowBytes;
    // The result goes into a local first: when realloc fails, the old block is still valid and
    // still owned by the member.
    BYTE* p = static_cast<BYTE*>(std::realloc(m_lpBuffer, static_cast<size_t>(size)));
    if (!p)
        AfxThrowMemoryException();
    m_lpBuffer = p;
    m_nBufferSize = size;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    // Seek may have put the position past the end; leaving here keeps the subtraction below from
    // wrapping.
    if (m_nPosition >= m_nFileSize || count == 0)
        return 0;
    ULONGLONG n = m_nFileSize - m_nPosition;
    if (n > count)
        n = count;
    std::memcpy(buffer, m_lpBuffer + m_nPosition, static_cast<size_t>(n));
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    ULONGLONG end = m_nPosition + count;
    // Done before any member changes, so a failed growth leaves size and position as they were.
    // With size 10, position 15 and count 4, end is 19: bytes 10 to 14 are zeroed, 15 to 18 are
    // written and the size becomes 19.
    growTo(end);
    // A write past the end leaves zeros in the gap, never stale memory.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<size_t>(m_nPosition - m_nFileSize));
    std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition = end;
    if (end > m_nFileSize)
        m_nFileSize = end;
}

// Only a target below 0 is an error. In a file of 100 bytes, -20 from the end gives 80; a position
// past the end is kept without growing the block.
ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_nPosition)
                                                         : static_cast<LONGLONG>(m_nFileSize);
    LONGLONG pos = base + offset;
    if (pos < 0)
        AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
    m_nPosition = static_cast<ULONGLONG>(pos);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength)
{
    growTo(newLength);
    // Clears old contents too: cutting 10 bytes to 4 and then extending to 8 zeroes bytes 4 to 7.
    // Shrinking keeps the block's capacity.
    if (newLength > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<size_t>(newLength - m_nFileSize));
    m_nFileSize = newLength;
    if (m_nPosition > newLength)
        m_nPosition = newLength;
}

void CMemFile::LockRange(ULONGLONG, ULONGLONG)
{
    AfxThrowNotSupportedException();
}

void CMemFile::UnlockRange(ULONGLONG, ULONGLONG)
{
    AfxThrowNotSupportedException();
}

// ---------------------------------------------------------------------------
// CStdioFile

CStdioFile::CStdioFile(const char* fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

// The stream must be closed here. Once the base destructor runs, Abort means CFile::Abort, which
// would close the descriptor beneath the stream and lose buffered data.
CStdioFile::~CStdioFile()
{
    if (m_pStream)
        Abort();
}

// The base call does the share check and any truncation; the type flags are removed because only
// this class uses them. Text mode applies unless typeBinary is given.
BOOL CStdioFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    if (!CFile::Open(fileName, openFlags & ~UINT(typeText | typeBinary), error))
        return FALSE;
    const char* mode = "rb";
    switch (openFlags & 3) {
    // Unlike fopen, fdopen does not truncate for "w", so modeNoTruncate still holds.
    case modeWrite: mode = "wb"; break;
    // On a stream open for both directions, the C library requires a Seek between reading and
    // writing.
    case modeReadWrite: mode = "r+b"; break;
    default: break;
    }
    m_pStream = fdopen(m_hFile, mode);
    if (!m_pStream) {
        int err = errno;
        CFile::Abort();
        if (error) {
            error->m_cause = CFileException::OsErrorToException(err);
            error->m_lOsError = err;
            error->m_strFileName = fileName;
        }
        return FALSE;
    }
    m_text = (openFlags & typeBinary) == 0;
    return TRUE;
}

// fclose also closes the descriptor, so CFile::Close must not follow: the number might already
// belong to another file. Buffered data is written at this point, so a full disk may show up only
// here.
void CStdioFile::Close()
{
    releaseLockFd();
    FILE* stream = m_pStream;
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (stream && std::fclose(stream) != 0)
        throwErrno(errno);
}

// Buffered data is still written out, but a failure goes unreported; call Close to learn of it.
void CStdioFile::Abort()
{
    releaseLockFd();
    if (m_pStream)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    if (!m_pStream)
        throwErrno(EBADF);
    BYTE* out = static_cast<BYTE*>(buffer);
    if (!m_text) {
        size_t n = std::fread(out, 1, count, m_pStream);
        if (n < count && std::ferror(m_pStream))
            throwErrno(errno);
        return static_cast<UINT>(n);
    }
    // In text mode "\r\n" becomes a single '\n' and a lone '\r' is kept. Reading 3 characters of
    // "a\r\nb" returns "a\nb" but consumes 4 bytes, so the position can advance by more than the
    // result.
    UINT n = 0;
    while (n < count) {
        int c = std::fgetc(m_pStream);
        if (c == EOF)
            break;
        if (c == '\r') {
            int next = std::fgetc(m_pStream);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, m_pStream);
        }
        out[n++] = static_cast<BYTE>(c);
    }
    if (std::ferror(m_pStream))
        throwErrno(errno);
    return n;
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    if (!m_pStream)
        throwErrno(EBADF);
    const char* p = static_cast<const char*>(buffer);
    if (!m_text) {
        if (std::fwrite(p, 1, count, m_pStream) != count)
            throwErrno(errno);
        return;
    }
    // Writes the text between newlines in one go and replaces each '\n' with "\r\n": "a\nb" goes
    // out as 4 bytes. A '\r' in the input is copied as it is, so callers should pass bare
    // newlines.
    const char* end = p + count;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        size_t run = static_cast<size_t>((nl ? nl : end) - p);
        if (run && std::fwrite(p, 1, run, m_pStream) != run)
            throwErrno(errno);
        p += run;
        if (nl) {
            if (std::fwrite("\r\n", 1, 2, m_pStream) != 2)
                throwErrno(errno);
            ++p;
        }
    }
}

// Offsets count bytes in the file, not translated characters, so a position for text mode should
// come from GetPosition.
ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    if (!m_pStream)
        throwErrno(EBADF);
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    if (fseeko(m_pStream, static_cast<off_t>(offset), whence) != 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return GetPosition();
}

ULONGLONG CStdioFile::GetPosition() const
{
    if (!m_pStream)
        throwErrno(EBADF);
    off_t pos = ftello(m_pStream);
    if (pos < 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CStdioFile::GetLength() const
{
    if (!m_pStream)
        throwErrno(EBADF);
    // The size comes from the descriptor, which knows nothing of data still in the stream's
    // buffer.
    std::fflush(m_pStream);
    return CFile::GetLength();
}

void CStdioFile::Flush()
{
    if (m_pStream && std::fflush(m_pStream) != 0)
        throwErrno(errno);
}

// Adds neither a newline nor a terminator; a null text writes nothing.
void CStdioFile::WriteString(const char* text)
{
    if (text)
        Write(text, static_cast<UINT>(std::strlen(text)));
}

// Returns the line without its newline. FALSE means that nothing was left to read, so an empty
// line still gives TRUE: "a\n\n" yields "a", then "", then FALSE. A last line without a newline is
// returned as well.
BOOL CStdioFile::ReadString(CString& line)
{
    line.Empty();
    if (!m_pStream)
        throwErrno(EBADF);
    std::string s;
    bool any = false;
    for (;;) {
        int c = std::fgetc(m_pStream);
        if (c == EOF)
            break;
        any = true;
        if (c == '\n')
            break;
        s += static_cast<char>(c);
    }
    if (std::ferror(m_pStream))
        throwErrno(errno);
    // Only text mode drops the '\r' of a "\r\n" pair; binary mode leaves it in the line.
    if (m_text && !s.empty() && s.back() == '\r')
        s.pop_back();
    line = s;
    return any ? TRUE : FALSE;
}

// Unlike the CString overload, keeps the newline, which tells a complete line from one cut at
// maxLength - 1 characters; the next call continues a cut line. With maxLength 4, "ab\r\n" gives
// "ab\n" in text mode.
char* CStdioFile::ReadString(char* buffer, UINT maxLength)
{
    if (!m_pStream)
        throwErrno(EBADF);
    if (!buffer || maxLength == 0)
        return nullptr;
    UINT n = 0;
    while (n + 1 < maxLength) {
        int c = std::fgetc(m_pStream);
        if (c == EOF)
            break;
        if (m_text && c == '\r') {
            int next = std::fgetc(m_pStream);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, m_pStream);
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (std::ferror(m_pStream))
        throwErrno(errno);
    buffer[n] = '\0';
    // No characters means end of file, or a maxLength of 1, which has room only for the
    // terminator.
    return n ? buffer : nullptr;
}
