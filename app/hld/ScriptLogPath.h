// Where the compile log of a decoding script goes: the script's path with
// its last three characters ("asl") replaced by "txt" (a path shorter than
// that gets "txt" added). A script in the installation's data folder (the
// shipped examples; read-only once installed) logs into the user's data
// folder instead, under the same path relative to it.
#pragma once

#include "platform/CString.h"

#include <string>

namespace hld {

// The rule with the two folders given (either may be empty: no such folder).
CString ScriptLogPath(const CString& scriptPath, const std::string& installedDataDir,
                      const std::string& userDataDir);

// The rule with the program's folders (platform/Paths.h); the log's folder
// in the user's data folder is made when missing.
CString ScriptLogPath(const CString& scriptPath);

} // namespace hld
