#include "app/shell/FileTypeRegistration.h"

#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ostrelva {

namespace {

bool readText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Writes the text unless the file already holds it.
bool writeText(const std::string& path, const std::string& text)
{
    std::string old;
    if (readText(path, old) && old == text)
        return true;
    if (!platform::MakeDirectories(platform::PathFolder(path)))
        return false;
    return platform::WriteFileReplacing(path.c_str(), text.data(), text.size());
}

// An argument of an Exec line: quoted when it holds a reserved character,
// with '"', '`', '$' and '\' escaped inside the quotes; then the value's own
// escaping of '\' and the field-code escaping of '%'.
std::string execArgument(const std::string& argument)
{
    const bool quote = argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string out;
    if (quote)
        out += '"';
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
    }
    if (quote)
        out += '"';
    std::string escaped;
    for (char c : out) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '%')
            escaped += "%%";
        else
            escaped += c;
    }
    return escaped;
}

bool hasProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && access(platform::PathJoin(folder, name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace

std::string DesktopEntryFor(const std::string& entry, const std::string& programPath)
{
    std::istringstream lines(entry);
    std::string line;
    std::string out;
    while (std::getline(lines, line)) {
        if (line.rfind("Exec=", 0) == 0) {
            // Keep the entry's own arguments (the field codes) after the program.
            const std::string rest = line.substr(5);
            const size_t space = rest.find(' ');
            line = "Exec=" + execArgument(programPath) + (space == std::string::npos ? "" : rest.substr(space));
        } else if (line.rfind("TryExec=", 0) == 0) {
            line = "TryExec=" + programPath;
        }
        out += line + "\n";
    }
    return out;
}

int RunProgram(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SRegistration RegisterFileTypes(const std::string& installedDataDir, const std::string& dataHome,
                                const std::string& programPath)
{
    SRegistration result;
    const std::string entryFile = platform::PathJoin(installedDataDir, "desktop/ostrelva.desktop");
    const std::string mimeFile = platform::PathJoin(installedDataDir, "desktop/ostrelva-mime.xml");
    std::string entry;
    std::string mime;
    if (!readText(entryFile, entry) || !readText(mimeFile, mime)) {
        result.message = "The desktop files of the installation were not found in " + installedDataDir + ".";
        return result;
    }
    const std::string applications = platform::PathJoin(dataHome, "applications");
    const std::string mimeRoot = platform::PathJoin(dataHome, "mime");
    const std::string entryTarget = platform::PathJoin(applications, "ostrelva.desktop");
    const std::string mimeTarget = platform::PathJoin(mimeRoot, "packages/ostrelva.xml");
    if (!writeText(entryTarget, DesktopEntryFor(entry, programPath)) || !writeText(mimeTarget, mime)) {
        result.message = "The file types could not be registered: " + dataHome + " cannot be written.";
        return result;
    }
    if (hasProgram("update-mime-database"))
        RunProgram({"update-mime-database", mimeRoot});
    if (hasProgram("update-desktop-database"))
        RunProgram({"update-desktop-database", applications});
    result.ok = true;
    result.message = "Registered the Ostrelva file types in " + entryTarget + " and " + mimeTarget + ".";
    return result;
}

} // namespace ostrelva
