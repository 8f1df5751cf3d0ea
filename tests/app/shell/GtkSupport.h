// What the shell's tests ask GTK itself (kept apart: the X11 headers'
// macros clash with the tests' names).
#pragma once

class wxWindow;

namespace testsupport {

// Where a top-level window stands in the screen's stack as the window
// manager keeps it, from the bottom; -1 when it is not in it (no window
// manager keeps a stack, or the window is not shown).
int StackIndex(wxWindow* window);

} // namespace testsupport
