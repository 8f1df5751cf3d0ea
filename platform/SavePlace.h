// Whether a file can be saved at a path, asked before anything is written.
#pragma once

#include <string>

namespace platform {

// Why a file could not be saved at path, in the system's words ("Permission
// denied", "Not a directory", "No such file or directory", "Is a
// directory"), found by making and removing a new file beside it as a save
// (platform/ReplaceFile.h) does; empty when a save could write there.
// Nothing at path is touched.
std::string WhyNotWritable(const std::string& path);

} // namespace platform
