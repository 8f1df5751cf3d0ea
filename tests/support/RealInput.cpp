/*
 * Sends input through the X connection GDK already holds, so that it comes back to the program as
 * X events. Each function returns false before sending anything when the default display is not an
 * X11 one. The requests are flushed but not waited for: true means sent, not handled, so a caller
 * has to let the event loop run before it looks for the effect.
 */
#include "support/RealInput.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

bool WheelAt(const wxPoint& screen, int notches)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return false;
    Display* x = gdk_x11_display_get_xdisplay(display);
    // The pointer has to move first, because button events go to the window under it.
    XTestFakeMotionEvent(x, -1, screen.x, screen.y, CurrentTime);
    // Buttons 4 and 5 are the wheel's notches up and down.
    const unsigned int button = notches < 0 ? 5 : 4;
    // Notches of -3 click button 5 three times; 0 only moves the pointer.
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
        XTestFakeButtonEvent(x, button, True, CurrentTime);
        XTestFakeButtonEvent(x, button, False, CurrentTime);
    }
    XFlush(x);
    return true;
}

bool CloseAsWindowManager(wxWindow* topLevel)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display) || !topLevel || !topLevel->GetHandle())
        return false;
    GdkWindow* window = gtk_widget_get_window(topLevel->GetHandle());
    if (!window)
        return false;
    Display* x = gdk_x11_display_get_xdisplay(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gdk_x11_window_get_xid(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XFlush(x);
    return true;
}

bool UnfocusAllWindows()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return false;
    Display* x = gdk_x11_display_get_xdisplay(display);
    XSetInputFocus(x, None, RevertToNone, CurrentTime);
    XFlush(x);
    return true;
}

} // namespace testsupport
