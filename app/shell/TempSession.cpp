#include "app/shell/TempSession.h"

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Opens and locks a lock file without waiting; -1 when it is locked by a
// running instance or cannot be opened. The lock counts only while the file
// is still the one at that path (a cleaner may have removed it meanwhile).
int lockFile(const fs::path& path, bool create)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    struct stat opened{}, named{};
    if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

CTempSession::~CTempSession()
{
    if (m_lockFd < 0)
        return;
    // A run that ends normally takes its files with it; the lock file goes
    // last, while still held.
    std::error_code ec;
    const fs::path folder(m_folder);
    for (const fs::directory_entry& file : fs::directory_iterator(folder, ec)) {
        if (file.path().filename() != kLockName && !file.is_directory(ec))
            fs::remove(file.path(), ec);
    }
    fs::remove(folder / kLockName, ec);
    ::close(m_lockFd);
    fs::remove(folder, ec);
}

bool CTempSession::Open(const std::string& tempRoot)
{
    if (m_lockFd >= 0)
        return true;
    std::error_code ec;
    fs::create_directories(tempRoot, ec);
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string pattern = (fs::path(tempRoot) / (std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            return false;
        const int fd = lockFile(fs::path(pattern) / kLockName, true);
        if (fd >= 0) {
            m_lockFd = fd;
            m_folder = pattern + "/";
            return true;
        }
        fs::remove_all(pattern, ec);
    }
    return false;
}

int CTempSession::RemoveEndedSessions(const std::string& tempRoot)
{
    int removed = 0;
    std::error_code ec;
    fs::directory_iterator it(tempRoot, ec);
    if (ec)
        return 0;  // a Temp folder that cannot be read is skipped
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) != 0 || !entry.is_directory(ec) || entry.is_symlink(ec))
            continue;
        const fs::path lock = entry.path() / kLockName;
        if (!fs::exists(lock, ec))
            continue;  // being made by a starting instance
        const int fd = lockFile(lock, false);
        if (fd < 0)
            continue;  // its instance still runs
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path(), ec)) {
            if (file.path().filename() == kLockName || file.is_directory(ec))
                continue;
            if (fs::remove(file.path(), ec))
                ++removed;
        }
        // The lock file goes last, while still held; then the folder when
        // nothing is left in it.
        fs::remove(lock, ec);
        ::close(fd);
        fs::remove(entry.path(), ec);
    }
    return removed;
}
