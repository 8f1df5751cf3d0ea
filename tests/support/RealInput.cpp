#include "support/RealInput.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

bool WheelAt(const wxPoint& screen, int notches)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return false;
    Display* x = gdk_x11_display_get_xdisplay(display);
    XTestFakeMotionEvent(x, -1, screen.x, screen.y, CurrentTime);
    // Buttons 4 and 5 are the wheel's notches up and down.
    const unsigned int button = notches < 0 ? 5 : 4;
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
        XTestFakeButtonEvent(x, button, True, CurrentTime);
        XTestFakeButtonEvent(x, button, False, CurrentTime);
    }
    XFlush(x);
    return true;
}

} // namespace testsupport
