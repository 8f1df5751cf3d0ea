#include "app/shell/EscapeKey.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace shellkeys {

namespace {

using Action = std::function<bool()>;

// Every event of the top-level window passes here before its own handlers
// and before the window hands a key on to the focused child.
gboolean onEvent(GtkWidget*, GdkEvent* event, gpointer data)
{
    if (event->type != GDK_KEY_PRESS || event->key.keyval != GDK_KEY_Escape)
        return FALSE;
    const auto* action = static_cast<const Action*>(data);
    return (*action)() ? TRUE : FALSE;
}

void dropAction(gpointer data, GClosure*)
{
    delete static_cast<Action*>(data);
}

} // namespace

void WatchEscape(wxTopLevelWindow* window, std::function<bool()> action)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget || !action)
        return;
    g_signal_connect_data(widget, "event", G_CALLBACK(onEvent), new Action(std::move(action)), dropAction,
                          GConnectFlags(0));
}

} // namespace shellkeys
