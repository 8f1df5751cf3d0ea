#include "GtkSupport.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toolbar.h>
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

bool WindowManagerKeepsStack()
{
    GdkScreen* screen = gdk_screen_get_default();
    return screen && GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_CLIENT_LIST_STACKING"));
}

bool ToolCentre(wxToolBar* bar, int id, wxPoint& screen)
{
    const int pos = bar->GetToolPos(id);
    if (pos == wxNOT_FOUND)
        return false;
    GtkToolItem* item = gtk_toolbar_get_nth_item(bar->GTKGetToolbar(), pos);
    if (!item || !gtk_widget_get_mapped(GTK_WIDGET(item)))
        return false;
    GtkWidget* widget = GTK_WIDGET(item);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0;
    int y = 0;
    if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y))
        return false;
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    GtkAllocation size;
    gtk_widget_get_allocation(widget, &size);
    screen = wxPoint(ox + x + size.width / 2, oy + y + size.height / 2);
    return size.width > 0 && size.height > 0;
}

} // namespace testsupport
