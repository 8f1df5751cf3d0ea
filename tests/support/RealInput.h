// Input that reaches the program through the X server, as a user's does:
// what the toolkit's own input simulator cannot send (the mouse wheel, a
// window manager's close, the keyboard focus taken from every window).
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

namespace testsupport {

// Turns the mouse wheel over a point of the screen: notches below 0 scroll
// down (towards the user), above 0 up. FALSE when the display is not an X
// display.
bool WheelAt(const wxPoint& screen, int notches);

// Asks a top-level window to close as a window manager does on its close
// box or Alt+F4 (the X server's WM_DELETE_WINDOW message), so that it
// arrives as a close the window may refuse. FALSE when the display is not
// an X display or the window is not realised.
bool CloseAsWindowManager(wxWindow* topLevel);

// Takes the X server's keyboard focus from every window, as when the
// window that had it went away and nothing gave it to another: the
// program's windows have no focus until one is given it. FALSE when the
// display is not an X display.
bool UnfocusAllWindows();

} // namespace testsupport
