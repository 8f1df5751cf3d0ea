// Reading and writing the program's configuration files as a whole.
//
// A configuration file is the stored form of one object, written through an
// archive. Writing goes to a new file beside the old one, which replaces
// it only when the write succeeded, and only when the bytes changed, so a
// failed save never loses the old file and a run that changed nothing
// leaves the files as they were. A file that cannot be read is moved aside
// as NAME.bad (NAME.bad.2, ... when that exists) so nothing is lost.
#pragma once

#include <functional>
#include <string>

class CArchive;

namespace ostrelva {

using ArchiveSerializer = std::function<void(CArchive&)>;

enum class ConfigLoad
{
    Loaded,
    Missing,  // no such file, or not readable: nothing was read
    Damaged,  // the reader threw: the file was moved aside
};

// Reads the file through a loading archive with a 4096-byte buffer:
// Damaged when the reader throws; the file stays where it is.
ConfigLoad ReadArchiveFile(const std::string& path, const ArchiveSerializer& read);

// As ReadArchiveFile; when the reader throws, the file is renamed to the name KeepDamagedFile gives
// and *keptAs (when given) receives that name.
ConfigLoad LoadConfigFile(const std::string& path, const ArchiveSerializer& read, std::string* keptAs = nullptr);

// Writes what the writer stores, when it differs from the file's bytes.
// False when the file could not be written (the old one stays).
bool SaveConfigFile(const std::string& path, const ArchiveSerializer& write);

// Renames a file to NAME.bad, or NAME.bad.N for the first N from 2 that
// is free; the new name, or "" when the rename failed.
std::string KeepDamagedFile(const std::string& path);

} // namespace ostrelva
