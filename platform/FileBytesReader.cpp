#include "platform/FileBytesReader.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFileBytesReader::CFileBytesReader(const CFile& file) : m_strFileName(file.GetFilePath())
{
    if (file.m_hFile == CFile::hFileNull)
        throwErrno(EBADF);
    m_fd = ::fcntl(file.m_hFile, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0)
        throwErrno(errno);
}

CFileBytesReader::~CFileBytesReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CFileBytesReader::throwErrno(int err) const
{
    AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
}

UINT CFileBytesReader::ReadAt(ULONGLONG position, void* buffer, UINT count) const
{
    BYTE* p = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, p + done, count - done, static_cast<off_t>(position + done));
        if (n < 0) {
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

ULONGLONG CFileBytesReader::GetLength() const
{
    struct stat st{};
    if (::fstat(m_fd, &st) != 0)
        throwErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}
