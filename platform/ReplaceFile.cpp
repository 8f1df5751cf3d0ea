/*
 * Both save functions end in CReplacementFile, whose Commit runs sync, mode, close and rename in
 * that order, so a failure before the rename has touched only the ".part". SaveArchiveFile
 * collects the writer's output in memory and passes it to WriteFileReplacing, which turns a
 * CFileException into false. The constructor and RemoveStaleReplacement resolve links and build
 * the ".part" name the same way, so they agree on the file. The flag m_done tells the destructor
 * whether a ".part" is still there to discard.
 */
#include "platform/ReplaceFile.h"

#include "platform/Archive.h"
#include "platform/Paths.h"
#include "platform/SavePlace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

ReplaceFault& fault()
{
    static ReplaceFault current;
    return current;
}

// A nonzero result stands in for the system call's errno, and Commit then skips the real call;
// with no fault installed the result is 0 and the call goes ahead.
int injected(ReplaceStep step, const std::string& target)
{
    return fault() ? fault()(step, target) : 0;
}

// A file reached through a symbolic link is replaced where the link points.
std::string resolvedTarget(const char* target)
{
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it and never report S_ISLNK. A path
    // that does not exist yet is returned as given.
    if (!target || ::lstat(target, &st) != 0 || !S_ISLNK(st.st_mode))
        return target ? target : "";
    char real[PATH_MAX];
    return ::realpath(target, real) ? std::string(real) : std::string(target);
}

// The folder's entry of a rename is on the disk once the folder is synced;
// a file system that cannot sync folders keeps it anyway.
void syncFolder(const std::string& path)
{
    const std::string folder = PathFolder(path);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The new file takes the old one's owner and group where the system lets
// us (a user may give a file to a group of theirs, not to another user),
// then its permission bits (a change of owner may clear set-id bits).
void keepOwnerAndMode(int fd, const std::string& target)
{
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0)
        return;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        // If changing both is refused, the second call passes -1 as the user, which leaves the
        // owner alone and tries the group by itself.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    (void)::fchmod(fd, old.st_mode & 07777);
}

} // namespace

std::string ReplacementName(const std::string& target)
{
    return target + ".part";
}

std::string WhyNotWritable(const std::string& path)
{
    const std::string target = resolvedTarget(path.c_str());
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "it is not a plain file";
    // A save makes its new file beside the target: a name of the same
    // folder that nobody else uses, made and removed again.
    std::string probe = target + ".XXXXXX";
    // mkostemp writes the name it chose over the X's in probe, so the unlink below removes exactly
    // the file made here.
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

CReplacementFile::CReplacementFile(const char* target)
    : m_target(resolvedTarget(target))
    , m_part(ReplacementName(m_target))
{
    // A throw from here means the destructor never runs, so a ".part" that another save holds is
    // not unlinked.
    CFileException error;
    if (!m_file.Open(m_part.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &error))
        throw error;
}

CReplacementFile::~CReplacementFile()
{
    if (!m_done)
        Discard();
}

void CReplacementFile::Discard()
{
    m_done = true;
    m_file.Abort();
    ::unlink(m_part.c_str());
}

void CReplacementFile::SetMode(unsigned mode)
{
    // Kept as well as applied, because Commit copies the old file's bits onto the ".part" and must
    // then set these again. While the file is released, only the kept value changes.
    m_mode = static_cast<int>(mode & 07777);
    if (!m_done && !m_released)
        (void)::fchmod(m_file.m_hFile, static_cast<mode_t>(m_mode));
}

void CReplacementFile::ReleaseForWriter()
{
    if (m_done || m_released)
        return;
    m_file.Close();
    m_released = true;
}

void CReplacementFile::Commit(const std::function<void()>& beforeRename)
{
    // err is passed by value, so the calls inside Discard cannot change the errno that is
    // reported.
    auto fail = [this](int err) {
        Discard();
        CFileException::ThrowOsError(err, m_target.c_str());
    };
    if (m_done)
        fail(EBADF);
    if (m_released) {
        CFileException error;
        // Opened without modeCreate, which would empty what the writer has just put there.
        if (!m_file.Open(m_part.c_str(), CFile::modeReadWrite | CFile::shareExclusive, &error))
            fail(error.m_lOsError > 0 ? static_cast<int>(error.m_lOsError) : EIO);
        m_released = false;
    }
    m_file.Flush();
    int err = injected(ReplaceStep::Sync, m_target);
    if (err == 0 && ::fsync(m_file.m_hFile) != 0)
        err = errno;
    if (err != 0)
        fail(err);
    keepOwnerAndMode(m_file.m_hFile, m_target);
    // Must follow keepOwnerAndMode: with an old file of 0644 and SetMode(0600), the later call
    // wins and the result is 0600.
    if (m_mode >= 0 && ::fchmod(m_file.m_hFile, static_cast<mode_t>(m_mode)) != 0)
        fail(errno);
    try {
        // Closed before the rename, so that an error reported only at close still leaves the
        // target as it was.
        m_file.Close();
    } catch (const CFileException& e) {
        fail(e.m_lOsError > 0 ? static_cast<int>(e.m_lOsError) : EIO);
    }
    if (beforeRename) {
        try {
            beforeRename();
        } catch (...) {
            Discard();
            throw;
        }
    }
    err = injected(ReplaceStep::Rename, m_target);
    if (err == 0 && ::rename(m_part.c_str(), m_target.c_str()) != 0)
        err = errno;
    if (err != 0)
        fail(err);
    // Set only once the rename has succeeded; from here the destructor has nothing to remove.
    m_done = true;
    syncFolder(m_target);
}

bool WriteFileReplacing(const char* path, const void* bytes, size_t size, CFileException* error, int mode)
{
    try {
        CReplacementFile out(path);
        if (mode >= 0)
            out.SetMode(static_cast<unsigned>(mode));
        const auto* p = static_cast<const BYTE*>(bytes);
        for (size_t done = 0; done < size;) {
            // Write takes a UINT count, so large content goes out in pieces of at most 1 GiB: 2.5
            // GiB takes three writes. A size of 0 skips the loop and commits an empty file.
            const UINT n = static_cast<UINT>(std::min<size_t>(size - done, 1u << 30));
            out.File().Write(p + done, n);
            done += n;
        }
        out.Commit();
        return true;
    } catch (const CFileException& e) {
        // The user knows the file by its own name, not by its ".part".
        if (error) {
            *error = e;
            error->m_strFileName = path;
        }
        return false;
    }
}

bool SaveArchiveFile(const char* path, const std::function<void(CArchive&)>& write, bool skipWhenUnchanged,
                     CFileException* error, int mode)
{
    CMemFile memory;
    try {
        CArchive ar(&memory, CArchive::store, 4096);
        ar.m_strFileName = path;
        write(ar);
        // Closing flushes the archive's buffer into memory; the bytes and length read below would
        // otherwise miss its tail.
        ar.Close();
    } catch (const CFileException& e) {
        if (error)
            *error = e;
        return false;
    } catch (const CException&) {
        if (error)
            *error = CFileException(CFileException::genericException, -1, path);
        return false;
    }
    const BYTE* bytes = memory.GetData();
    const size_t size = static_cast<size_t>(memory.GetLength());
    if (skipWhenUnchanged) {
        CFile old;
        // Comparing lengths first avoids reading a file that cannot match.
        if (old.Open(path, CFile::modeRead | CFile::shareDenyWrite) && old.GetLength() == size) {
            std::vector<BYTE> existing(size);
            try {
                if (size == 0 || (old.Read(existing.data(), static_cast<UINT>(size)) == size &&
                                  std::memcmp(existing.data(), bytes, size) == 0))
                    return true;
            } catch (const CFileException&) {
                // Unreadable: written again below.
            }
        }
    }
    return WriteFileReplacing(path, bytes, size, error, mode);
}

bool RemoveStaleReplacement(const char* target)
{
    const std::string part = ReplacementName(resolvedTarget(target));
    if (!FileExists(part))
        return true;
    // A save in progress holds its ".part" exclusively.
    CFile probe;
    // Any failure to open counts as still held, and the ".part" is left in place.
    if (!probe.Open(part.c_str(), CFile::modeRead | CFile::shareExclusive))
        return false;
    probe.Close();
    return ::unlink(part.c_str()) == 0;
}

ReplaceFault SetReplaceFault(ReplaceFault next)
{
    ReplaceFault previous = std::move(fault());
    fault() = std::move(next);
    return previous;
}

} // namespace platform
