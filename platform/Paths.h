// Paths and the suite's folders.
//
// Code works with Linux paths ('/' separators). Paths that come from stored
// files, or that a user types in the form the stored files use, may be in
// Windows form; FromWindowsPath is the one place that turns them into Linux
// paths:
//
//   "C:\Data\x.smp"           -> "/Data/x.smp"     drive letter dropped
//   "C:\"  "C:"               -> "/"
//   "D:rel\x.asl"             -> "rel/x.asl"       drive-relative: relative
//   "\Data\x.smp"             -> "/Data/x.smp"
//   "..\scripts\a.asl"        -> "../scripts/a.asl" relative stays relative
//   "\\server\share\f.smp"    -> "//server/share/f.smp"
//   "\\?\C:\long\f"           -> "/long/f"         extended-length prefix dropped
//   "\\?\UNC\server\share\f"  -> "//server/share/f"
//   "C:\Data\\x"              -> "/Data/x"         runs of separators collapse
//   "C:D:x"                   -> "x"               every leading drive dropped
//   "/home/u/x.smp"           -> unchanged         Linux paths pass through
//
// A network path keeps its two leading slashes: Linux opens "//server/share"
// as "/server/share" (where a share may be mounted), and ToWindowsPath can
// give the stored form back. "." and ".." are kept as they are; relative
// paths stay relative (callers that store them relative keep them so and
// resolve them against their own folder with ResolveStoredPath).
//
// The path utilities below work on Linux paths only; convert first.
#pragma once

#include "platform/Encoding.h"

#include <optional>
#include <string>

namespace platform {

// --- Windows form -----------------------------------------------------------

// A stored Windows-form path as a Linux path (see the table above).
std::string FromWindowsPath(TextArg stored);

// A Linux path in Windows form, for stored formats whose paths are kept in
// that form: '/' becomes '\', an absolute path gets the drive letter
// (none when drive is 0), "//server/share" becomes "\\server\share" (a
// server named "?" goes behind "\\?\UNC\", which would otherwise read as
// the extended-length prefix), "//" becomes "\\".
// FromWindowsPath(ToWindowsPath(p)) == p for the absolute, relative and
// network paths FromWindowsPath gives.
std::string ToWindowsPath(TextArg path, char drive = 'C');

// --- paths stored relative to a root folder -----------------------------------
// Files that move with a user between machines keep the paths under the
// user's root folder relative to it: "..\" and the rest, in Windows form.
// root ends with '/'.

// A Linux path under root (longer than it and starting with it) becomes
// "../" and the rest without its leading separators (the root and separators
// alone stay unchanged); any other path is given back unchanged.
std::string MakeRelativeToRoot(TextArg path, TextArg root);

// A path starting with '.' becomes root followed by the path without its
// first three characters (separators that follow them are dropped too when
// root is not ""); any other path (and "") is given back unchanged.
std::string ExpandFromRoot(TextArg path, TextArg root);

// The stored form of a path: made relative to root, then in Windows form
// ("" stays ""). FromStoredPath reads it back.
std::string ToStoredPath(TextArg path, TextArg root);
std::string FromStoredPath(TextArg stored, TextArg root);

// --- utilities on Linux paths -----------------------------------------------

bool PathIsAbsolute(TextArg path);

// "dir/name.ext" -> "name.ext"; "" when the path ends with '/'.
std::string PathFileName(TextArg path);

// "dir/name.ext" -> "name". A leading dot is part of the name (".hidden").
std::string PathFileTitle(TextArg path);

// "dir/name.ext" -> "ext" (no dot); "" when the name has none.
std::string PathExtension(TextArg path);

// The path with its extension replaced; ext may start with a dot or not, and
// an empty ext removes the extension.
std::string PathReplaceExtension(TextArg path, TextArg ext);

// "dir/sub/name" -> "dir/sub"; "/name" -> "/"; "name" -> "".
std::string PathFolder(TextArg path);

// folder + '/' + name, with exactly one separator between them. An absolute
// name, or an empty folder, gives the name; an empty name gives the folder.
std::string PathJoin(TextArg folder, TextArg name);

// The path with one '/' at its end; an empty path stays empty.
std::string PathWithTrailingSeparator(TextArg path);

// The path without separators at its end ("/" stays "/").
std::string PathWithoutTrailingSeparator(TextArg path);

bool FileExists(TextArg path);       // a file (or anything but a folder)
bool DirectoryExists(TextArg path);

// Creates the folder and its missing parents. True when it exists afterwards.
bool MakeDirectories(TextArg path);

// Finds an existing file or folder whose name matches path without regard to
// case, one component at a time, for names stored on a system that ignored
// case. A component matches an entry whose name equals it ignoring the case
// of ASCII and Windows-1252 letters, also when the entry's name is the UTF-8
// form of the stored Windows-1252 name. When several entries match, the one
// that sorts first wins. The exact path wins when it exists. Nothing when no
// such file exists.
std::optional<std::string> FindFileNoCase(TextArg path);

// A stored path made usable: converted from Windows form, a relative one
// taken relative to baseFolder, and, when that file does not exist, the file
// found by FindFileNoCase. When nothing is found the converted path is given.
std::string ResolveStoredPath(TextArg stored, TextArg baseFolder);

// --- the suite's folders ------------------------------------------------------

// The running program's own path and folder (from /proc/self/exe).
std::string ExecutablePath();
std::string ExecutableDir();

// The user's home folder ($HOME, else the password database).
std::string HomeDir();

// Installed read-only data: $OSTRELVA_DATA_DIR when set; else
// <prefix>/share/ostrelva beside the running program's bin folder when it
// exists; else, for a program run from the build tree, the source tree's
// resources folder when it exists; else the configured install folder.
std::string InstalledDataDir();

// Per-user data: $XDG_DATA_HOME/ostrelva (default ~/.local/share/ostrelva).
std::string UserDataDir();

// Per-user configuration: $XDG_CONFIG_HOME/ostrelva (default ~/.config/ostrelva).
std::string ConfigDir();

} // namespace platform
