#include "app/reports/PlayerFile.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CPlayerFile::~CPlayerFile()
{
    Close();
}

void CPlayerFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_header = CPlayerFileHeader();
    m_nDataStart = m_nSize = m_nPosition = 0;
    m_strShortfall.Empty();
}

bool CPlayerFile::Open(const char* path, CString& error)
{
    Close();
    // The head record through the archive (a buffer of 4096 bytes); only a
    // plain file is read, so a pipe or a device cannot hold the program.
    CFile file;
    CFileException failure;
    struct stat info {};
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        error.Format("%s%s", path, kDamagedText);
        return false;
    }
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &failure)) {
        error = failure.GetErrorMessage();
        return false;
    }
    CPlayerFileHeader header;
    long long dataStart = 0;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        header.Serialize(ar);
        // Where the archive stands in the file, not what it read ahead.
        dataStart = static_cast<long long>(ar.GetPosition());
        ar.Close();
    } catch (CArchiveException&) {
        error.Format("%s%s", path, kDamagedText);
        return false;
    } catch (CFileException& e) {
        error = e.GetErrorMessage();
        return false;
    } catch (std::exception&) {
        // A length no file of this kind holds.
        error.Format("%s%s", path, kDamagedText);
        return false;
    }
    const long long size = static_cast<long long>(file.GetLength());
    file.Close();
    // The head record must fit the file: its samples' values are read on
    // demand, and a file shorter than they need reads -1 where it ends.
    if (dataStart > size) {
        error.Format("%s%s", path, kDamagedText);
        return false;
    }
    // A head that claims more samples than the file holds rows for is cut
    // to the rows held, with a note naming the file; a file without one
    // whole row is refused.
    CString shortfall;
    const long long rowBytes = 4LL * (static_cast<long long>(header.m_nCounterCount) + header.m_nTimerCount);
    if (rowBytes > 0) {
        const long long held = (size - dataStart) / rowBytes;
        if (static_cast<long long>(header.m_nSampleCount) > held) {
            if (held == 0) {
                error.Format("%s holds no row of samples while its head claims %u.", path,
                             static_cast<unsigned>(header.m_nSampleCount));
                return false;
            }
            shortfall.Format("%s holds fewer rows than its head claims: %lld of %u samples. The %lld rows it "
                             "holds are shown.",
                             path, held, static_cast<unsigned>(header.m_nSampleCount), held);
            header.m_nSampleCount = static_cast<DWORD>(held);
        }
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        CFileException reason(CFileException::OsErrorToException(errno), errno, path);
        error = reason.GetErrorMessage();
        return false;
    }
    m_fd = fd;
    m_header = header;
    m_nDataStart = dataStart;
    m_nSize = size;
    m_nPosition = dataStart;
    m_strShortfall = shortfall;
    return true;
}

int CPlayerFile::valueAt(long long sample, int column)
{
    if (m_fd < 0)
        return -1;
    long long at = m_nPosition;
    if (sample != -1) {
        if (sample < 0)
            return -1;
        const long long row = static_cast<long long>(m_header.m_nCounterCount) + m_header.m_nTimerCount;
        at = m_nDataStart + (sample * row + column) * 4;
    }
    if (at < m_nDataStart || at + 4 > m_nSize)
        return -1;
    unsigned char bytes[4];
    if (::pread(m_fd, bytes, sizeof(bytes), at) != static_cast<ssize_t>(sizeof(bytes)))
        return -1;
    m_nPosition = at + 4;
    return static_cast<int>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

int CPlayerFile::GetCount(long long sample, int counter)
{
    if (sample != -1 && (counter < 0 || counter >= m_header.m_nCounterCount))
        return -1;
    return valueAt(sample, counter);
}

int CPlayerFile::GetTime(long long sample, int timer)
{
    if (sample != -1 && (timer < 0 || timer >= m_header.m_nTimerCount))
        return -1;
    return valueAt(sample, m_header.m_nCounterCount + timer);
}
