// Starting a program that is to show the user something (the desktop's
// viewer of a written file, an editor) with an argument array, never a
// shell line, and watching its end: a program that ends with an error
// (xdg-open finding nothing to show a file with, an editor that cannot
// open it) is told to the user with what it did not show, instead of
// failing silently.
#pragma once

#include <string>
#include <vector>

namespace platform::wx {

// Starts argv; its first entry is a path, or a name looked up in the
// absolute folders of PATH (never the current folder). False when nothing
// could be started. When the program ends with an error the user is told,
// naming the program and its last argument (the file it was to show).
bool LaunchWatched(const std::vector<std::string>& argv);

} // namespace platform::wx
