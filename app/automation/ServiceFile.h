// The session bus's service file of the automation: the bus starts the
// program with --automation when a client asks for org.ostrelva.Automation
// and no program serves it. Registration writes it for one user under
// $XDG_DATA_HOME/dbus-1/services; the install step puts one for the
// installed program under the prefix's share/dbus-1/services.
#pragma once

#include <string>
#include <vector>

namespace automation {

// The file's name in a services folder.
constexpr const char* kServiceFileName = "org.ostrelva.Automation.service";

// The file's text, its Exec line starting programPath (quoted for the
// bus's parser) with --automation.
std::string ServiceFileText(const std::string& programPath);

// Writes <dataHome>/dbus-1/services/<kServiceFileName> (the folders made
// when missing, the file replaced whole). message tells what was written,
// or why nothing was.
bool WriteServiceFile(const std::string& dataHome, const std::string& programPath, std::string& message);

// Whether the command line asks for the registration of the server: an
// argument that is, in any case, "/regserver", "-regserver" or
// "--regserver".
bool IsServerRegistration(const std::vector<std::string>& arguments);

} // namespace automation
