// Answering the system's file chooser in GUI tests: find the chooser a
// dialog opened and act on it as the user would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/utils.h>

namespace testsupport {

// The open file chooser not answered yet, marked answered now; nullptr when
// none is open. A dialog that opens its chooser again gets a new one.
inline GtkWidget* NextFileChooser()
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* chooser = nullptr;
    for (GList* node = windows; node && !chooser; node = node->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data)) &&
            !g_object_get_data(G_OBJECT(node->data), "answered"))
            chooser = GTK_WIDGET(node->data);
    g_list_free(windows);
    if (chooser)
        g_object_set_data(G_OBJECT(chooser), "answered", chooser);
    return chooser;
}

// Runs what the user does once the chooser is open. The chooser may take a
// few turns of the event loop to appear, so look again until it does.
inline void WhenFileChooserOpen(std::function<void(GtkWidget*)> user, int attemptsLeft = 500)
{
    wxTheApp->CallAfter([user, attemptsLeft] {
        if (GtkWidget* chooser = NextFileChooser()) {
            user(chooser);
        } else if (attemptsLeft > 0) {
            wxMilliSleep(10);
            WhenFileChooserOpen(user, attemptsLeft - 1);
        } else {
            ADD_FAILURE() << "no file chooser open";
        }
    });
}

// Types a name into the chooser in a folder ("" keeps its folder) and
// confirms it once the chooser has taken both: the chooser moves to a
// folder while the event loop turns, and a confirmation before that would
// be ignored.
inline void AcceptName(GtkWidget* chooser, const std::string& folder, const std::string& name,
                       int attemptsLeft = 500)
{
    if (attemptsLeft == 500) {
        if (!folder.empty())
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.c_str());
    }
    std::string chosen;
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
        chosen = path;
        g_free(path);
    }
    const bool ready = folder.empty() ? !chosen.empty() : chosen == folder + "/" + name;
    if (ready || attemptsLeft == 0) {
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        return;
    }
    g_object_ref(chooser);
    wxTheApp->CallAfter([chooser, folder, name, attemptsLeft] {
        wxMilliSleep(10);
        if (gtk_widget_get_visible(chooser))
            AcceptName(chooser, folder, name, attemptsLeft - 1);
        g_object_unref(chooser);
    });
}

} // namespace testsupport
