/*
 * Scans the arguments for help or version requests and builds the reply as text, and tests the
 * environment for a display name; both leave printing and exiting to the caller.
 */
#include "platform/StartOptions.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

bool AnswerWithoutDisplay(const std::vector<std::string>& arguments, const std::string& program,
                          const std::string& version, const std::vector<SStartOption>& options, std::string& text)
{
    bool help = false;
    bool showVersion = false;
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;  // what follows are file names
        if (argument == "--help" || argument == "-h")
            help = true;
        else if (argument == "--version")
            showVersion = true;
    }
    // Help wins when both were asked for, whatever their order, because the scan finishes before
    // either is answered.
    if (help) {
        text = "Usage: " + program + " [options] [file...]\n";
        size_t width = 0;
        for (const SStartOption& option : options)
            width = std::max(width, option.name.size());
        for (const SStartOption& option : options)
            text += "  " + option.name + std::string(width - option.name.size() + 2, ' ') + option.help + "\n";
        // The built-in names are padded by their own lengths, 10 and 9: with width 12 they get 4
        // and 5 spaces, so both help texts start in the options' column.
        text += "  -h, --help" + std::string(width > 10 ? width - 10 + 2 : 2, ' ') + "show this help and exit\n";
        text += "  --version" + std::string(width > 9 ? width - 9 + 2 : 2, ' ') + "show the version and exit\n";
        return true;
    }
    if (showVersion) {
        text = program + " " + version + "\n";
        return true;
    }
    return false;
}

bool DisplayNamed()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace platform
