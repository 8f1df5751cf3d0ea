#include "app/controls/EscapeKey.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace escapekey {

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

// Whether the toolkit's own Escape handling clicks a button of the dialog:
// the one its escape id names, or for wxID_ANY Cancel, else the
// affirmative button.
bool hasEscapeButton(wxDialog& dialog)
{
    auto usable = [&dialog](int id) {
        auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
        return button && button->IsEnabled() && button->IsShown();
    };
    const int id = dialog.GetEscapeId();
    if (id == wxID_NONE)
        return false;
    if (id != wxID_ANY)
        return usable(id);
    return usable(wxID_CANCEL) || usable(dialog.GetAffirmativeId());
}

// A widget of the window has the keyboard focus and is on screen: the key
// goes to it, and through the toolkit's key hook up to the dialog.
bool focusShown(wxTopLevelWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    GtkWidget* focus = widget && GTK_IS_WINDOW(widget) ? gtk_window_get_focus(GTK_WINDOW(widget)) : nullptr;
    return focus && gtk_widget_is_drawable(focus);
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

void CloseOnEscape(wxDialog* dialog)
{
    if (!dialog)
        return;
    // The key hook runs from the focused control up to the dialog; a
    // control that used the key stopped it on the way.
    dialog->Bind(wxEVT_CHAR_HOOK, [dialog](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers() || dialog->GetEscapeId() == wxID_NONE ||
            hasEscapeButton(*dialog)) {
            event.Skip();
            return;
        }
        dialog->Close();
    });
    // Nothing focused: no key hook runs at all.
    WatchEscape(dialog, [dialog] {
        if (focusShown(*dialog) || dialog->GetEscapeId() == wxID_NONE)
            return false;
        dialog->Close();
        return true;
    });
}

} // namespace escapekey
