// Input that reaches the program through the X server, as a user's does:
// what the toolkit's own input simulator cannot send (the mouse wheel).
#pragma once

#include <wx/gdicmn.h>

namespace testsupport {

// Turns the mouse wheel over a point of the screen: notches below 0 scroll
// down (towards the user), above 0 up. FALSE when the display is not an X
// display.
bool WheelAt(const wxPoint& screen, int notches);

} // namespace testsupport
