/*
 * Computes where a script's compile log goes: beside the script, or at the mirrored place under
 * the user folder when the script resolves to a path inside the installed data folder. The
 * overload that takes both folders only computes; the one-argument overload supplies the program's
 * folders and creates the directory.
 */
#include "app/hld/ScriptLogPath.h"

#include "asl/ScriptLogName.h"
#include "platform/Paths.h"

#include <filesystem>
#include <system_error>

namespace hld {

namespace {

namespace fs = std::filesystem;

CString besideScript(const CString& scriptPath)
{
    return CString(asl::ScriptLogName(scriptPath.c_str()));
}

// The script's path relative to folder when it lies inside it (both taken
// as the file system resolves them), else nothing.
bool relativeInside(const fs::path& script, const std::string& folder, fs::path& relative)
{
    if (folder.empty())
        return false;
    std::error_code error;
    // weakly_canonical accepts a path whose tail does not exist yet, and the error code overload
    // reports failure without throwing.
    const fs::path base = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    const fs::path file = fs::weakly_canonical(script, error);
    if (error)
        return false;
    relative = file.lexically_relative(base);
    // A leading ".." means outside the base, an empty path that no relative form exists, "." the
    // base itself.
    return !relative.empty() && *relative.begin() != ".." && relative.is_relative() && relative != ".";
}

} // namespace

CString ScriptLogPath(const CString& scriptPath, const std::string& installedDataDir, const std::string& userDataDir)
{
    const CString beside = besideScript(scriptPath);
    fs::path relative;
    if (userDataDir.empty() || !relativeInside(std::string(scriptPath.c_str()), installedDataDir, relative))
        return beside;
    const CString name = besideScript(CString(relative.string()));
    return CString((fs::path(userDataDir) / std::string(name.c_str())).string());
}

CString ScriptLogPath(const CString& scriptPath)
{
    const std::string user = platform::UserDataDir();
    const CString log = ScriptLogPath(scriptPath, platform::InstalledDataDir(), user);
    // A result other than the beside path can only be the redirected one.
    if (log != besideScript(scriptPath))
        platform::MakeDirectories(fs::path(std::string(log.c_str())).parent_path().string());
    return log;
}

} // namespace hld
