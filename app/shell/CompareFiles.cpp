#include "app/shell/CompareFiles.h"

#include "platform/Exceptions.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file opened for reading only. It takes no share lock: comparing reads
// nothing that another open could mind, so a trace open in the viewer
// (which holds its file for itself) can be compared too.
class CReadOnlyFile
{
public:
    explicit CReadOnlyFile(const std::string& path) : m_path(path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            fail(errno);
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(m_fd);
            fail(err);
        }
    }
    ~CReadOnlyFile() { ::close(m_fd); }
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

    // Fills the buffer as far as the file goes; the count read.
    size_t Read(char* buffer, size_t size)
    {
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(m_fd, buffer + got, size - got);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(errno);
            }
            got += static_cast<size_t>(n);
        }
        return got;
    }

private:
    [[noreturn]] void fail(int err) const
    {
        throw CFileException(CFileException::OsErrorToException(err), err, m_path.c_str());
    }

    std::string m_path;
    int m_fd = -1;
};

} // namespace

SCompareOutcome CompareFileContents(const std::string& firstPath, const std::string& secondPath)
{
    SCompareOutcome outcome;
    try {
        CReadOnlyFile first(firstPath);
        CReadOnlyFile second(secondPath);
        std::array<char, 2048> a{};
        std::array<char, 2048> b{};
        for (;;) {
            const size_t na = first.Read(a.data(), a.size());
            const size_t nb = second.Read(b.data(), b.size());
            if (na != nb || std::memcmp(a.data(), b.data(), na) != 0) {
                outcome.result = ECompareResult::Different;
                break;
            }
            if (na == 0) {
                outcome.result = ECompareResult::Identical;
                break;
            }
        }
    } catch (const CFileException& e) {
        outcome.result = ECompareResult::Failed;
        outcome.error = static_cast<const char*>(e.GetErrorMessage());
    }
    return outcome;
}

namespace comparefiles {

const char* StatusAfterBrowse(bool firstField, bool otherFieldEmpty)
{
    if (!otherFieldEmpty)
        return kStatusBoth;
    return firstField ? kStatusFirstOnly : kStatusSecondOnly;
}

const char* StatusAfterTyping(bool firstEmpty, bool secondEmpty)
{
    return !firstEmpty && !secondEmpty ? kStatusBoth : kStatusSelect;
}

const char* MissingPathMessage(bool firstEmpty, bool secondEmpty)
{
    if (firstEmpty && secondEmpty)
        return "Select files that you wish to compare";
    if (firstEmpty)
        return "Select first file that you wish to compare";
    if (secondEmpty)
        return "Select second file that you wish to compare";
    return nullptr;
}

} // namespace comparefiles
