// Registration of the program's file types with the user's desktop.
//
// The installed data folder holds a freedesktop desktop entry
// ("desktop/ostrelva.desktop") and a shared-mime-info package
// ("desktop/ostrelva-mime.xml") for the suite's extensions; the build's
// install step puts them where the whole machine sees them. Registering for
// one user writes them under that user's data folder ($XDG_DATA_HOME), the
// desktop entry starting this very program, and refreshes that folder's
// caches. It runs only when asked for, never at an ordinary start.
#pragma once

#include <string>
#include <vector>

namespace ostrelva {

struct SRegistration
{
    bool ok = false;
    // What was written, or why nothing was.
    std::string message;
};

// Writes <dataHome>/applications/ostrelva.desktop (its Exec line starting
// programPath) and <dataHome>/mime/packages/ostrelva.xml from the files of
// installedDataDir, then runs update-mime-database and
// update-desktop-database on those folders when they are installed.
SRegistration RegisterFileTypes(const std::string& installedDataDir, const std::string& dataHome,
                                const std::string& programPath);

// The desktop entry text with its Exec line starting programPath (quoted
// as the desktop entry format asks) with the entry's own arguments.
std::string DesktopEntryFor(const std::string& entry, const std::string& programPath);

// Runs a program with its arguments, without a shell, and waits for it.
// Its exit status; -1 when it could not be started.
int RunProgram(const std::vector<std::string>& arguments);

} // namespace ostrelva
