// Answering the system's file chooser in GUI tests: find the chooser a
// dialog opened and act on it as the user would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <string>
#include <vector>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/time.h>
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

namespace detail {

// Cancels every file chooser that comes on screen for the next minute:
// a chooser nobody answers would hold the test in its loop for ever.
inline gboolean CancelLateChoosers(gpointer data)
{
    auto* ticksLeft = static_cast<int*>(data);
    if (GtkWidget* chooser = NextFileChooser())
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    if (--*ticksLeft > 0)
        return G_SOURCE_CONTINUE;
    delete ticksLeft;
    return G_SOURCE_REMOVE;
}

} // namespace detail

namespace detail {

// The first widget inside a widget (itself included) that `is` picks;
// nullptr without one.
inline GtkWidget* FindWidget(GtkWidget* widget, const std::function<bool(GtkWidget*)>& is)
{
    if (is(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* node = children; node && !found; node = node->next)
            found = FindWidget(GTK_WIDGET(node->data), is);
        g_list_free(children);
    }
    return found;
}

// The chooser's bar of folder buttons above its files; nullptr without one.
inline GtkWidget* FindPathBar(GtkWidget* chooser)
{
    return FindWidget(chooser, [](GtkWidget* w) { return std::string(G_OBJECT_TYPE_NAME(w)) == "GtkPathBar"; });
}

// What a path bar shows: its folder buttons, the label of the one pressed
// (the folder shown) and how many of their icons are still being looked up.
struct SPathBarState
{
    int buttons = 0;
    int iconsAwaited = 0;
    std::string pressed;
    bool pressedFound = false;
};

inline void CountIcons(GtkWidget* widget, gpointer data)
{
    if (GTK_IS_IMAGE(widget) && gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_EMPTY)
        ++static_cast<SPathBarState*>(data)->iconsAwaited;
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), &CountIcons, data);
}

inline void FindLabel(GtkWidget* widget, gpointer data)
{
    if (GTK_IS_LABEL(widget))
        *static_cast<std::string*>(data) = gtk_label_get_text(GTK_LABEL(widget));
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), &FindLabel, data);
}

inline void ReadPathBarButton(GtkWidget* widget, gpointer data)
{
    if (!GTK_IS_TOGGLE_BUTTON(widget))
        return;
    auto* state = static_cast<SPathBarState*>(data);
    ++state->buttons;
    CountIcons(widget, data);
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))) {
        state->pressedFound = true;
        FindLabel(widget, &state->pressed);
    }
}

// Whether the chooser's path bar shows the chooser's folder with every icon
// of its buttons: the toolkit has finished walking up the folder's parents.
// The toolkit forgets an icon still being looked up for a button it drops
// when the folder changes during that walk, and sets it later on the
// button's freed picture (a toolkit critical): a user sees the chooser
// settle before choosing, and so does the test. True for a chooser without
// a path bar.
inline bool PathBarShowsFolder(GtkWidget* chooser)
{
    GtkWidget* bar = FindPathBar(chooser);
    if (!bar)
        return true;
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
    if (!folder)
        return false;
    gchar* name = g_filename_display_basename(folder);
    const bool root = std::string(folder) == "/";
    const std::string shown = name;
    g_free(name);
    g_free(folder);
    SPathBarState state;
    gtk_container_forall(GTK_CONTAINER(bar), &ReadPathBarButton, &state);
    return state.buttons > 0 && state.iconsAwaited == 0 && state.pressedFound &&
           (root ? state.pressed.empty() : state.pressed == shown);
}

// One wait for a chooser: a GLib timer (10 ms) looks for it until it opens,
// for a minute at most and while the test that asked runs. A timer leaves
// the loop free in between, so the click or key that opens the chooser is
// taken meanwhile; a queue of calls that posts itself again would hold the
// loop in its pending calls, and the click would never arrive. The chooser
// is handed over once it is on screen and shows its folder, its path bar
// settled (one that shows recent files has none: it is handed over half a
// second later; one whose path bar does not settle, after 5 s).
struct SChooserWait
{
    std::function<void(GtkWidget*)> user;
    wxLongLong deadline;
    const testing::TestInfo* test;
    GtkWidget* seen = nullptr;
    int ticksSeen = 0;

    static constexpr int kNoFolderTicks = 50;
    static constexpr int kUnsettledTicks = 500;

    // The open chooser not answered yet and on screen, not marked.
    static GtkWidget* Candidate()
    {
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* chooser = nullptr;
        for (GList* node = windows; node && !chooser; node = node->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(node->data) && gtk_widget_get_mapped(GTK_WIDGET(node->data)) &&
                !g_object_get_data(G_OBJECT(node->data), "answered"))
                chooser = GTK_WIDGET(node->data);
        g_list_free(windows);
        return chooser;
    }

    bool Ready(GtkWidget* chooser)
    {
        if (chooser != seen) {
            seen = chooser;
            ticksSeen = 0;
        }
        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
        g_free(folder);
        ++ticksSeen;
        if (!folder)
            return ticksSeen >= kNoFolderTicks;
        return PathBarShowsFolder(chooser) || ticksSeen >= kUnsettledTicks;
    }

    static gboolean Look(gpointer data)
    {
        auto* wait = static_cast<SChooserWait*>(data);
        if (testing::UnitTest::GetInstance()->current_test_info() != wait->test) {
            delete wait;
            return G_SOURCE_REMOVE;
        }
        if (GtkWidget* chooser = Candidate(); chooser && wait->Ready(chooser)) {
            g_object_set_data(G_OBJECT(chooser), "answered", chooser);
            // Taken off first: what the user does may run a loop of its own.
            std::function<void(GtkWidget*)> user = std::move(wait->user);
            delete wait;
            user(chooser);
            return G_SOURCE_REMOVE;
        }
        if (wxGetLocalTimeMillis() < wait->deadline)
            return G_SOURCE_CONTINUE;
        ADD_FAILURE() << "no file chooser open";
        g_timeout_add(100, &CancelLateChoosers, new int(600));
        delete wait;
        return G_SOURCE_REMOVE;
    }
};

} // namespace detail

// Runs what the user does once the chooser is open. The chooser may take a
// few turns of the event loop to appear (seconds on a loaded machine), so
// look again until it does, for a minute at most and while the test that
// asked runs; a chooser that comes later still is cancelled. The look may
// start before the click, key or menu command that opens the chooser.
inline void WhenFileChooserOpen(std::function<void(GtkWidget*)> user, wxLongLong deadline = 0)
{
    if (deadline == 0)
        deadline = wxGetLocalTimeMillis() + 60000;
    auto* wait = new detail::SChooserWait{std::move(user), deadline,
                                          testing::UnitTest::GetInstance()->current_test_info()};
    g_timeout_add(10, &detail::SChooserWait::Look, wait);
}

namespace detail {

// One answer to a chooser, retried on a GLib timer (20 ms) until the
// chooser holds what the user chose, then confirmed. A timer, unlike a
// queue of calls, leaves the loop idle in between, so the chooser can load
// its folders. A chooser busy loading may refuse the confirmation: it is
// confirmed again every 5 s while it stays open, and cancelled (the test
// fails) after a minute, so no chooser is left waiting for an answer.
struct SChooserAnswer
{
    // What the chooser holds now: its path, or every selected path of a
    // chooser that takes several.
    static std::vector<std::string> Chosen(GtkFileChooser* chooser)
    {
        std::vector<std::string> chosen;
        if (!gtk_file_chooser_get_select_multiple(chooser)) {
            if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
                chosen.emplace_back(path);
                g_free(path);
            }
            return chosen;
        }
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* node = names; node; node = node->next) {
            chosen.emplace_back(static_cast<const char*>(node->data));
            g_free(node->data);
        }
        g_slist_free(names);
        return chosen;
    }

    static constexpr int kTickMs = 20;
    static constexpr int kChooseTicks = 250;
    static constexpr int kConfirmAgainTicks = 250;
    static constexpr int kGiveUpTicks = 3000;

    GtkWidget* chooser;
    std::function<void(GtkFileChooser*)> choose;
    std::function<bool(const std::vector<std::string>&)> holds;
    int ticks = 0;
    int confirmedAt = -1;

    static gboolean Step(gpointer data)
    {
        auto* answer = static_cast<SChooserAnswer*>(data);
        if (!gtk_widget_get_visible(answer->chooser) || ++answer->ticks >= kGiveUpTicks) {
            if (gtk_widget_get_visible(answer->chooser)) {
                ADD_FAILURE() << "the file chooser did not take the answer";
                gtk_dialog_response(GTK_DIALOG(answer->chooser), GTK_RESPONSE_CANCEL);
            }
            g_object_unref(answer->chooser);
            delete answer;
            return G_SOURCE_REMOVE;
        }
        if (answer->confirmedAt >= 0) {
            if (answer->ticks - answer->confirmedAt >= kConfirmAgainTicks) {
                answer->confirmedAt = answer->ticks;
                gtk_dialog_response(GTK_DIALOG(answer->chooser), GTK_RESPONSE_ACCEPT);
            }
            return G_SOURCE_CONTINUE;
        }
        if (answer->holds(Chosen(GTK_FILE_CHOOSER(answer->chooser))) || answer->ticks >= kChooseTicks) {
            answer->confirmedAt = answer->ticks;
            gtk_dialog_response(GTK_DIALOG(answer->chooser), GTK_RESPONSE_ACCEPT);
            return G_SOURCE_CONTINUE;
        }
        // Chosen again only once the chooser shows the folder the last
        // choice opened: choosing during the toolkit's walk of its path
        // bar starts the walk over (see PathBarShowsFolder).
        if (PathBarShowsFolder(answer->chooser))
            answer->choose(GTK_FILE_CHOOSER(answer->chooser));
        return G_SOURCE_CONTINUE;
    }

    static void Start(GtkWidget* chooser, std::function<void(GtkFileChooser*)> choose,
                      std::function<bool(const std::vector<std::string>&)> holds)
    {
        g_object_ref(chooser);
        choose(GTK_FILE_CHOOSER(chooser));
        g_timeout_add(kTickMs, &Step, new SChooserAnswer{chooser, std::move(choose), std::move(holds)});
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
        [folder, name](const std::vector<std::string>& chosen) {
            return chosen.size() == 1 && (folder.empty() || chosen[0] == folder + "/" + name);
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

// The names of the chooser's file types, in the order of its list.
inline std::vector<std::string> FileTypeNames(GtkWidget* chooser)
{
    std::vector<std::string> names;
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
    for (GSList* node = filters; node; node = node->next) {
        const char* shown = gtk_file_filter_get_name(GTK_FILE_FILTER(node->data));
        names.emplace_back(shown ? shown : "");
    }
    g_slist_free(filters);
    return names;
}

namespace detail {

// The radio button labelled `label` inside a widget; nullptr without one.
inline GtkWidget* FindRadioLabelled(GtkWidget* widget, const std::string& label)
{
    return FindWidget(widget, [&label](GtkWidget* w) {
        const char* shown = GTK_IS_RADIO_BUTTON(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
        return shown && label == shown;
    });
}

} // namespace detail

// Turns on the radio button labelled `label` in the program's own area below
// the chooser's files (a text file's Format), as a click on it does; false
// when the chooser has no such button.
inline bool ChooseExtraRadio(GtkWidget* chooser, const std::string& label)
{
    GtkWidget* extra = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(chooser));
    GtkWidget* radio = extra ? detail::FindRadioLabelled(extra, label) : nullptr;
    if (radio)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(radio), TRUE);
    return radio != nullptr;
}

// Picks an existing file in an open chooser and confirms it once the
// chooser has taken it.
inline void AcceptFile(GtkWidget* chooser, const std::string& path)
{
    detail::SChooserAnswer::Start(
        chooser, [path](GtkFileChooser* c) { gtk_file_chooser_select_filename(c, path.c_str()); },
        [path](const std::vector<std::string>& chosen) { return chosen == std::vector<std::string>{path}; });
}

namespace detail {

// The first tree view inside a widget: the chooser's file list.
inline GtkWidget* FindTreeView(GtkWidget* widget)
{
    return FindWidget(widget, [](GtkWidget* w) { return GTK_IS_TREE_VIEW(w) && gtk_widget_get_visible(w); });
}

} // namespace detail

// Picks several files of one folder that holds nothing else the chooser
// shows, as the user does: the folder opened at one of them, then every
// file of its list selected (Ctrl+A in the list); confirmed once the
// chooser holds them all.
inline void AcceptFiles(GtkWidget* chooser, std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    detail::SChooserAnswer::Start(
        chooser,
        [paths](GtkFileChooser* c) {
            const std::vector<std::string> held = detail::SChooserAnswer::Chosen(c);
            if (held.empty()) {
                gtk_file_chooser_select_filename(c, paths.front().c_str());
                return;
            }
            if (GtkWidget* list = detail::FindTreeView(GTK_WIDGET(c))) {
                gtk_widget_grab_focus(list);
                gtk_tree_selection_select_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)));
            }
        },
        [paths](std::vector<std::string> chosen) {
            std::sort(chosen.begin(), chosen.end());
            return chosen == paths;
        });
}

} // namespace testsupport
