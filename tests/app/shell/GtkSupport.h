// What the shell's tests ask GTK itself (kept apart: the X11 headers'
// macros clash with the tests' names).
#pragma once

class wxWindow;

namespace testsupport {

// Where a top-level window stands in the screen's stack as the window
// manager keeps it, from the bottom; -1 when it is not in it (no window
// manager keeps a stack, or the window is not shown).
int StackIndex(wxWindow* window);

// Whether a window manager that keeps the screen's stack runs on the
// display: known at once, where StackIndex only stays -1 without one.
bool WindowManagerKeepsStack();

} // namespace testsupport

class wxToolBar;
class wxPoint;

namespace testsupport {

// The screen point at the centre of a toolbar's tool as GTK lays it out
// (the toolkit's bar keeps no rectangles of its own); false when the tool
// is not on the bar or not shown.
bool ToolCentre(wxToolBar* bar, int id, wxPoint& screen);

} // namespace testsupport
