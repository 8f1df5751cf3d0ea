#include "GtkSupport.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

namespace testsupport {

int StackIndex(wxWindow* window)
{
    const XID wanted = gdk_x11_window_get_xid(gtk_widget_get_window(window->GetHandle()));
    GList* stack = gdk_screen_get_window_stack(gdk_screen_get_default());
    int index = -1;
    int i = 0;
    for (GList* entry = stack; entry; entry = entry->next, ++i) {
        if (gdk_x11_window_get_xid(GDK_WINDOW(entry->data)) == wanted)
            index = i;
        g_object_unref(entry->data);
    }
    g_list_free(stack);
    return index;
}

} // namespace testsupport
