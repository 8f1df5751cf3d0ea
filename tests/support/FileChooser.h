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

namespace detail {

// One answer to a chooser, retried on a GLib timer (20 ms) until the
// chooser holds what the user chose, then confirmed. A timer, unlike a
// queue of calls, leaves the loop idle in between, so the chooser can load
// its folders.
struct SChooserAnswer
{
    GtkWidget* chooser;
    std::function<void(GtkFileChooser*)> choose;
    std::function<bool(const std::string&)> holds;
    int attemptsLeft = 250;

    static gboolean Step(gpointer data)
    {
        auto* answer = static_cast<SChooserAnswer*>(data);
        if (!gtk_widget_get_visible(answer->chooser)) {
            g_object_unref(answer->chooser);
            delete answer;
            return G_SOURCE_REMOVE;
        }
        std::string chosen;
        if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(answer->chooser))) {
            chosen = path;
            g_free(path);
        }
        if (answer->holds(chosen) || --answer->attemptsLeft <= 0) {
            gtk_dialog_response(GTK_DIALOG(answer->chooser), GTK_RESPONSE_ACCEPT);
            g_object_unref(answer->chooser);
            delete answer;
            return G_SOURCE_REMOVE;
        }
        answer->choose(GTK_FILE_CHOOSER(answer->chooser));
        return G_SOURCE_CONTINUE;
    }

    static void Start(GtkWidget* chooser, std::function<void(GtkFileChooser*)> choose,
                      std::function<bool(const std::string&)> holds)
    {
        g_object_ref(chooser);
        choose(GTK_FILE_CHOOSER(chooser));
        g_timeout_add(20, &Step, new SChooserAnswer{chooser, std::move(choose), std::move(holds)});
    }
};

} // namespace detail

// Types a name into a save chooser in a folder ("" keeps its folder) and
// confirms it once the chooser has taken both. The chooser loads the folder
// it opened in meanwhile, and that load can move it back from a folder set
// early: the folder and name are set again until they hold.
inline void AcceptName(GtkWidget* chooser, const std::string& folder, const std::string& name)
{
    detail::SChooserAnswer::Start(
        chooser,
        [folder, name](GtkFileChooser* c) {
            if (!folder.empty())
                gtk_file_chooser_set_current_folder(c, folder.c_str());
            gtk_file_chooser_set_current_name(c, name.c_str());
        },
        [folder, name](const std::string& chosen) {
            return folder.empty() ? !chosen.empty() : chosen == folder + "/" + name;
        });
}

// Selects the entry of the chooser's file type list whose name begins with
// the given text, as the user does in the list below the files; false when
// there is none.
inline bool ChooseFileType(GtkWidget* chooser, const std::string& name)
{
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
    GtkFileFilter* found = nullptr;
    for (GSList* node = filters; node && !found; node = node->next) {
        const char* shown = gtk_file_filter_get_name(GTK_FILE_FILTER(node->data));
        if (shown && std::string(shown).rfind(name, 0) == 0)
            found = GTK_FILE_FILTER(node->data);
    }
    g_slist_free(filters);
    if (found)
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), found);
    return found != nullptr;
}

// Picks an existing file in an open chooser and confirms it once the
// chooser has taken it.
inline void AcceptFile(GtkWidget* chooser, const std::string& path)
{
    detail::SChooserAnswer::Start(
        chooser, [path](GtkFileChooser* c) { gtk_file_chooser_select_filename(c, path.c_str()); },
        [path](const std::string& chosen) { return chosen == path; });
}

} // namespace testsupport
