// The answers a program gives before its toolkit starts: help and version
// need no display, and a start without one is told what it lacks.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct SStartOption
{
    std::string name;  // "--automation"
    std::string help;
};

// When the arguments ask for the help ("--help", "-h") or the version
// ("--version"), the text to print and true; else false.
bool AnswerWithoutDisplay(const std::vector<std::string>& arguments, const std::string& program,
                          const std::string& version, const std::vector<SStartOption>& options, std::string& text);

// Whether the environment names a display the toolkit can open (DISPLAY or
// WAYLAND_DISPLAY set and not empty).
bool DisplayNamed();

} // namespace platform
