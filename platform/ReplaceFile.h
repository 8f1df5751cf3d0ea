// Saving a user's file without ever losing it.
//
// The new content is written into a file beside the old one (the name with
// ".part" added), flushed to the disk, given the old file's permission bits
// (and its owner and group where the system lets us), and only then renamed
// over the old file in one step. Until that rename the old file is left as
// it was; a save that fails at any step removes its ".part" and leaves the
// old file byte for byte as before. A file reached through a symbolic link
// is replaced where the link points; the link stays.
//
//   platform::CReplacementFile out(path);   // path + ".part", open read-write
//   write into out.File() ...
//   out.Commit();                           // throws CFileException; path unchanged then
//
// Trace saves write through CReplacementFile; the settings files through
// SaveArchiveFile or WriteFileReplacing.
#pragma once

#include "platform/File.h"

#include <functional>
#include <string>
#include <vector>

class CArchive;

namespace platform {

// The name under which a file's new content is written: path + ".part".
std::string ReplacementName(const std::string& target);

class CReplacementFile
{
public:
    // Creates the ".part" file beside target (a ".part" left by an
    // interrupted save is emptied), open read-write and exclusively.
    // Throws CFileException when it cannot be made, or when another opener
    // is writing it.
    explicit CReplacementFile(const char* target);
    // Discards the new content unless it was committed.
    ~CReplacementFile();
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;

    CFile& File() { return m_file; }
    // The new file gets these permission bits (at once, before anything is
    // written into it) instead of the old file's: for files that hold a
    // secret (0600).
    void SetMode(unsigned mode);
    // The file that will be replaced (links resolved) and the ".part" name.
    const std::string& Target() const { return m_target; }
    const std::string& PartPath() const { return m_part; }

    // Closes the ".part" (it stays) so that a writer that opens files by
    // name can fill it through PartPath(); Commit takes it up again.
    void ReleaseForWriter();
    // Flushes the new content to the disk, gives it the target's mode and
    // owner, closes it and renames it over the target. On failure the
    // ".part" is removed, the target is unchanged and CFileException names
    // the target. beforeRename, when given, runs once the new content is on
    // the disk, just before the rename: what it throws removes the ".part",
    // leaves the target and is thrown on (a long save's last chance to be
    // cancelled).
    void Commit(const std::function<void()>& beforeRename = {});
    // Closes and removes the ".part"; the target is unchanged.
    void Discard();

private:
    std::string m_target;
    std::string m_part;
    CFile m_file;
    bool m_done = false;
    bool m_released = false;
    int m_mode = -1;
};

// The mode argument below: the old file's permission bits are kept.
constexpr int kKeepMode = -1;

// The whole of size bytes as the new content of path, written as above
// (with the permission bits mode instead of the old file's when given).
// False, with the reason in error when given, when it could not be
// written; the old file stays then.
bool WriteFileReplacing(const char* path, const void* bytes, size_t size, CFileException* error = nullptr,
                        int mode = kKeepMode);

// What write stores (through an archive of 4096-byte buffer) as the new
// content of path, written as above. With skipWhenUnchanged a file that
// already holds those bytes is left alone. False, with the reason in error
// when given, when the writer threw or the file could not be written.
// mode as for WriteFileReplacing.
bool SaveArchiveFile(const char* path, const std::function<void(CArchive&)>& write, bool skipWhenUnchanged = false,
                     CFileException* error = nullptr, int mode = kKeepMode);

// Removes the ".part" of target that an interrupted save left behind,
// unless another opener still holds it. True when none is left.
bool RemoveStaleReplacement(const char* target);

// --- fault injection for tests ----------------------------------------------------

// The steps of CReplacementFile::Commit at which a test can make the system
// fail: the fault returns an errno value for the step to fail with, or 0.
enum class ReplaceStep
{
    Sync,
    Rename
};
using ReplaceFault = std::function<int(ReplaceStep step, const std::string& target)>;
// Installs a fault (an empty one removes it); returns the one before.
ReplaceFault SetReplaceFault(ReplaceFault fault);

} // namespace platform
