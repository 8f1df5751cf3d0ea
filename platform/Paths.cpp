/*
 * Converts stored Windows-form paths to Linux paths and back, splits and joins Linux paths, finds
 * files whose names differ only in case, and works out the program's data and configuration
 * folders. A stored path enters through FromWindowsPath; ResolveStoredPath then joins it to a base
 * folder and falls back on FindFileNoCase, while FromStoredPath expands it against a root. Disk
 * lookups use the error_code overloads, so a file-system error shows in the result and not as an
 * exception.
 */
#include "platform/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// Appends s with every separator as '/' and runs of separators as one.
void appendCollapsed(std::string& out, std::string_view s, char sep)
{
    for (char c : s) {
        if (isSep(c)) {
            // Text already in out counts too: with out at "//", a separator at the start of s adds
            // nothing.
            if (out.empty() || out.back() != sep)
                out += sep;
        } else {
            out += c;
        }
    }
}

// Case folding of Windows-1252 text: ASCII and the accented letters.
unsigned char foldByte(unsigned char b)
{
    if (b >= 'A' && b <= 'Z')
        return static_cast<unsigned char>(b + 0x20);
    // Capitals from 0xC0 to 0xDE have their small letters 0x20 higher: 0xC9 becomes 0xE9. 0xD7 is
    // the multiplication sign, and folding it would make it equal to the division sign 0xF7.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
        return static_cast<unsigned char>(b + 0x20);
    switch (b) {
    case 0x8A: return 0x9A;  // S caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z caron
    case 0x9F: return 0xFF;  // Y diaeresis
    default: return b;
    }
}

std::string fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
    return out;
}

bool nameMatches(const std::string& foldedStored, const std::string& diskName)
{
    if (fold(diskName) == foldedStored)
        return true;
    // A name written by a UTF-8 system for a stored Windows-1252 name.
    return !IsAscii(diskName) && IsValidUtf8(diskName) && fold(Utf8ToCp1252(diskName)) == foldedStored;
}

// An XDG base folder: the variable when it holds an absolute path (relative
// values are to be ignored), else the default under the home folder.
std::string xdgDir(const char* name, const char* homeRelative)
{
    const char* v = std::getenv(name);
    if (v && v[0] == '/')
        return PathWithoutTrailingSeparator(v);
    return PathJoin(HomeDir(), homeRelative);
}

} // namespace

std::string FromWindowsPath(TextArg arg)
{
    std::string_view s = arg;
    bool network = false;
    if (startsWith(s, "\\\\?\\UNC\\") || startsWith(s, "//?/UNC/")) {
        s.remove_prefix(8);
        network = true;
    } else if (startsWith(s, "\\\\?\\") || startsWith(s, "//?/")) {
        s.remove_prefix(4);
    }

    std::string out;
    out.reserve(s.size() + 1);
    // After the UNC prefix comes a server name, so no drive is looked for there. A path that loses
    // a drive here is not tested for a network form afterwards: "C:\\server" gives "/server", not
    // "//server".
    if (!network && s.size() >= 2 && isAsciiLetter(s[0]) && s[1] == ':') {
        // Every drive goes: a relative path left starting with "D:" would
        // read as drive-relative once written back.
        while (s.size() >= 2 && isAsciiLetter(s[0]) && s[1] == ':')
            s.remove_prefix(2);
        if (s.empty())
            return "/";
    } else if (network || (s.size() >= 2 && isSep(s[0]) && isSep(s[1]))) {
        out = "//";
        while (!s.empty() && isSep(s.front()))
            s.remove_prefix(1);
    }
    appendCollapsed(out, s, '/');
    return out;
}

std::string ToWindowsPath(TextArg arg, char drive)
{
    std::string_view s = arg;
    std::string out;
    out.reserve(s.size() + 2);
    // Exactly two leading separators mark a network path. "///x" has three, so it is handled as an
    // absolute path and becomes "C:\x" with the default drive.
    if (s.size() >= 2 && isSep(s[0]) && isSep(s[1]) && (s.size() == 2 || !isSep(s[2]))) {
        s.remove_prefix(2);
        // A server named "?" would read back as the extended-length prefix
        // "\\?\": such a path keeps its server behind the prefix's network
        // form.
        out = s.size() >= 2 && s[0] == '?' && isSep(s[1]) ? "\\\\?\\UNC\\" : "\\\\";
    } else if (!s.empty() && isSep(s[0]) && drive != 0) {
        out += drive;
        out += ':';
    }
    appendCollapsed(out, s, '\\');
    return out;
}

std::string MakeRelativeToRoot(TextArg pathArg, TextArg rootArg)
{
    const std::string_view path = pathArg;
    const std::string_view root = rootArg;
    // This compares text, not folders, so root has to end with '/' for the match to stop at a
    // folder boundary. With root "/home/u/", "/home/u/a/x.smp" gives "../a/x.smp", while
    // "/home/user/x.smp" does not match and comes back unchanged.
    if (!root.empty() && path.size() > root.size() && path.substr(0, root.size()) == root) {
        std::string_view rest = path.substr(root.size());
        while (!rest.empty() && isSep(rest.front()))
            rest.remove_prefix(1);
        // Separators alone after the root: the root itself.
        if (!rest.empty())
            return "../" + std::string(rest);
    }
    return std::string(path);
}

std::string ExpandFromRoot(TextArg pathArg, TextArg root)
{
    const std::string_view path = pathArg;
    if (path.empty() || path[0] != '.')
        return std::string(path);
    // The three characters skipped are the "../" that MakeRelativeToRoot puts in front. A path of
    // three characters or fewer leaves nothing, and the result is root alone.
    std::string_view rest = path.size() > 3 ? path.substr(3) : std::string_view();
    // A root ends with '/': the rest's own leading separators are not kept.
    while (!root.view().empty() && !rest.empty() && isSep(rest.front()))
        rest.remove_prefix(1);
    return std::string(root.view()) + std::string(rest);
}

std::string ToStoredPath(TextArg path, TextArg root)
{
    const std::string relative = MakeRelativeToRoot(path, root);
    return relative.empty() ? relative : ToWindowsPath(relative);
}

std::string FromStoredPath(TextArg stored, TextArg root)
{
    // Conversion comes first, so root is added as it stands and is not itself converted. With root
    // "/home/u/", "..\a\x.smp" becomes "../a/x.smp" and then "/home/u/a/x.smp".
    return ExpandFromRoot(FromWindowsPath(stored), root);
}

bool PathIsAbsolute(TextArg path)
{
    return !path.view().empty() && path.view().front() == '/';
}

std::string PathFileName(TextArg arg)
{
    const std::string_view s = arg;
    const size_t slash = s.rfind('/');
    return std::string(slash == std::string_view::npos ? s : s.substr(slash + 1));
}

namespace {
// Position of the extension's dot in a file name, npos when none.
size_t extensionDot(std::string_view name)
{
    const size_t dot = name.rfind('.');
    // A dot at position 0 belongs to the name and does not count. "a.tar.gz" gives 5, the last
    // dot.
    return dot == 0 ? std::string_view::npos : dot;
}
} // namespace

std::string PathFileTitle(TextArg path)
{
    std::string name = PathFileName(path);
    const size_t dot = extensionDot(name);
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string PathExtension(TextArg path)
{
    const std::string name = PathFileName(path);
    const size_t dot = extensionDot(name);
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string PathReplaceExtension(TextArg arg, TextArg extArg)
{
    const std::string_view path = arg;
    std::string_view ext = extArg;
    if (!ext.empty() && ext.front() == '.')
        ext.remove_prefix(1);
    // The dot is sought only behind the last '/', so one in a folder name is not taken for the
    // extension's. In "dir.d/name.ext" nameStart is 6 and dot is 4, and the first 10 characters,
    // "dir.d/name", are kept.
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = extensionDot(path.substr(nameStart));
    std::string out(dot == std::string_view::npos ? path : path.substr(0, nameStart + dot));
    if (!ext.empty()) {
        out += '.';
        out += ext;
    }
    return out;
}

std::string PathFolder(TextArg arg)
{
    const std::string_view s = arg;
    size_t slash = s.rfind('/');
    if (slash == std::string_view::npos)
        return std::string();
    // A run of separators before the name goes as a whole: "dir//name" gives "dir". Reaching
    // position 0 means that only separators precede the name, hence "/".
    while (slash > 0 && s[slash - 1] == '/')
        --slash;
    return slash == 0 ? std::string("/") : std::string(s.substr(0, slash));
}

std::string PathJoin(TextArg folderArg, TextArg nameArg)
{
    const std::string_view folder = folderArg;
    std::string_view name = nameArg;
    if (folder.empty() || PathIsAbsolute(name))
        return std::string(name);
    if (name.empty())
        return std::string(folder);
    std::string out = PathWithTrailingSeparator(folder);
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    out += name;
    return out;
}

std::string PathWithTrailingSeparator(TextArg arg)
{
    std::string out(arg.view());
    if (!out.empty() && out.back() != '/')
        out += '/';
    return out;
}

std::string PathWithoutTrailingSeparator(TextArg arg)
{
    std::string out(arg.view());
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool FileExists(TextArg path)
{
    std::error_code ec;
    const auto st = fs::status(fs::path(std::string(path.view())), ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool DirectoryExists(TextArg path)
{
    std::error_code ec;
    return fs::is_directory(fs::path(std::string(path.view())), ec);
}

bool MakeDirectories(TextArg path)
{
    if (path.view().empty())
        return false;
    std::error_code ec;
    // Neither ec nor the return value decides: create_directories returns false also for a folder
    // that was already there, so the folder itself is looked up afterwards.
    fs::create_directories(fs::path(std::string(path.view())), ec);
    return DirectoryExists(path);
}

std::optional<std::string> FindFileNoCase(TextArg arg)
{
    const std::string_view path = arg;
    if (path.empty())
        return std::nullopt;
    std::error_code ec;
    if (fs::exists(fs::path(std::string(path)), ec))
        return std::string(path);

    // current is the path as found on disk so far. It is empty or ends with '/', so that a
    // component can be appended directly.
    std::string current = PathIsAbsolute(path) ? "/" : "";
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty())
            continue;

        std::string exact = current + std::string(component);
        // "." and ".." are taken as they are, since a directory listing leaves them out. An exact
        // name is preferred to a search at each level.
        if (component == "." || component == ".." || fs::exists(fs::path(exact), ec)) {
            current = PathWithTrailingSeparator(exact);
            continue;
        }

        const std::string folded = fold(component);
        std::vector<std::string> matches;
        // An empty current means the working folder, which has to be named "." to be listed. When
        // the folder cannot be opened, ec ends the loop at once and there are no matches.
        fs::directory_iterator it(current.empty() ? fs::path(".") : fs::path(current), ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (nameMatches(folded, name))
                matches.push_back(std::move(name));
        }
        if (matches.empty())
            return std::nullopt;
        // Directory order is unspecified, and sorting makes the choice repeatable. The order is by
        // byte, so "DATA" comes before "data".
        std::sort(matches.begin(), matches.end());
        current = PathWithTrailingSeparator(current + matches.front());
    }
    // Keep the caller's form: no trailing separator unless it had one.
    if (path.back() != '/')
        current = PathWithoutTrailingSeparator(current);
    return current;
}

std::string ResolveStoredPath(TextArg stored, TextArg baseFolder)
{
    std::string path = FromWindowsPath(stored);
    // An empty path has to leave here, because PathJoin would turn it into baseFolder itself.
    if (path.empty())
        return path;
    if (!PathIsAbsolute(path) && !baseFolder.view().empty())
        path = PathJoin(baseFolder, path);
    std::error_code ec;
    if (fs::exists(fs::path(path), ec))
        return path;
    if (auto found = FindFileNoCase(path))
        return *found;
    return path;
}

std::string ExecutablePath()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string ExecutableDir()
{
    return PathFolder(ExecutablePath());
}

std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return PathWithoutTrailingSeparator(home);
    // getpwuid returns storage that a later call may overwrite; the return copies pw_dir into a
    // string at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string InstalledDataDir()
{
    // The variable wins even when its folder does not exist, whereas the folder beside the program
    // must exist to be chosen.
    if (const char* v = std::getenv("OSTRELVA_DATA_DIR"); v && *v)
        return PathWithoutTrailingSeparator(v);
    const std::string exeDir = ExecutableDir();
    if (!exeDir.empty()) {
        // With the program in "/opt/x/bin" this is "/opt/x/share/ostrelva": lexically_normal
        // removes "bin/.." as text, without looking at the disk.
        const std::string beside = fs::path(PathJoin(exeDir, "../share/ostrelva")).lexically_normal().string();
        if (DirectoryExists(beside))
            return PathWithoutTrailingSeparator(beside);
    }
#ifdef OSTRELVA_SOURCE_RESOURCES
    if (DirectoryExists(OSTRELVA_SOURCE_RESOURCES))
        return OSTRELVA_SOURCE_RESOURCES;
#endif
#ifdef OSTRELVA_INSTALL_DATADIR
    return OSTRELVA_INSTALL_DATADIR;
#else
    return "/usr/local/share/ostrelva";
#endif
}

std::string UserDataDir()
{
    return PathJoin(xdgDir("XDG_DATA_HOME", ".local/share"), "ostrelva");
}

std::string ConfigDir()
{
    return PathJoin(xdgDir("XDG_CONFIG_HOME", ".config"), "ostrelva");
}

} // namespace platform
