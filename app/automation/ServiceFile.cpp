/*
 * Registers the program as a service of the D-Bus session bus: WriteServiceFile takes the text
 * from ServiceFileText and writes it under the data home, and IsServerRegistration finds the
 * request for this among the arguments.
 */
#include "app/automation/ServiceFile.h"

#include "app/automation/AutomationBus.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cctype>

namespace automation {

std::string ServiceFileText(const std::string& programPath)
{
    // The bus splits Exec as a shell would: inside double quotes a
    // backslash escapes '"', '\', '$' and '`'.
    std::string quotedPath = "\"";
    for (char c : programPath) {
        // A path /opt/a b/x$1 becomes "/opt/a b/x\$1": the quotes hold the blank, the backslash
        // the dollar.
        if (c == '"' || c == '\\' || c == '$' || c == '`')
            quotedPath += '\\';
        quotedPath += c;
    }
    quotedPath += "\"";
    std::string text = "[D-BUS Service]\nName=";
    text.append(kBusName);
    text.append("\nExec=");
    text.append(quotedPath);
    text.append(" --automation\n");
    return text;
}

bool WriteServiceFile(const std::string& dataHome, const std::string& programPath, std::string& message)
{
    const std::string folder = platform::PathJoin(dataHome, "dbus-1/services");
    const std::string target = platform::PathJoin(folder, kServiceFileName);
    const std::string text = ServiceFileText(programPath);
    // Quoting does not cover a newline, which would end the Exec line early. It is tested first,
    // so such a path leaves the disk untouched.
    if (programPath.find('\n') != std::string::npos || !platform::MakeDirectories(folder) ||
        !platform::WriteFileReplacing(target.c_str(), text.data(), text.size())) {
        message = "The automation service could not be registered: " + target + " cannot be written.";
        return false;
    }
    message = "Registered the automation service in " + target + ".";
    return true;
}

bool IsServerRegistration(const std::vector<std::string>& arguments)
{
    for (std::string argument : arguments) {
        // Works on the loop's copy. The unsigned char parameter matters: tolower is undefined for
        // negative values.
        std::transform(argument.begin(), argument.end(), argument.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (argument == "/regserver" || argument == "-regserver" || argument == "--regserver")
            return true;
    }
    return false;
}

} // namespace automation
