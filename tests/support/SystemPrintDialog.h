// Printing through the system's print dialog as the user does: the dialog
// a command opens is given the file printer, the output file (PDF) and the
// pages, then its Print button is pressed; the file is then the user's.
#pragma once

#include "support/WxTestSupport.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <wx/time.h>

namespace testsupport {

// The system print dialog on screen; nullptr when none is.
inline GtkPrintUnixDialog* ShownSystemPrintDialog()
{
    GtkPrintUnixDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* at = windows; at; at = at->next)
        if (GTK_IS_PRINT_UNIX_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data)))
            found = GTK_PRINT_UNIX_DIALOG(at->data);
    g_list_free(windows);
    return found;
}

// Runs print (the user's command) and answers the system print dialog it
// opens: the file printer, PDF into file, the pages ("first-last" as the
// dialog takes them, all when empty), then Print. before, when given, runs
// first on every step until it returns true (a dialog of the program's own
// ahead of the system's). A question (a file to replace) is turned down.
// A print dialog still open after 30 s is cancelled, so the test never
// stands in its loop. True when the dialog was answered, nothing was asked
// and file holds the pages.
inline bool PrintToFileThroughSystemDialog(const std::function<void()>& print, const std::filesystem::path& file,
                                           const std::string& pages = {},
                                           const std::function<bool()>& before = {})
{
    // One output file for the whole test program: the dialog keeps it from
    // print to print once the file printer is chosen.
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() / ("ostrelva-printed-" + std::to_string(::getpid()) + ".pdf");
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    bool beforeDone = !before;
    bool filledIn = false;
    bool printed = false;
    bool asked = false;
    const wxLongLong deadline = wxGetLocalTimeMillis() + kEventLimitMs;
    Stepper stepper([&] {
        if (!beforeDone) {
            beforeDone = before();
            return false;
        }
        GtkPrintUnixDialog* system = ShownSystemPrintDialog();
        if (!system)
            return false;
        if (wxGetLocalTimeMillis() > deadline) {
            gtk_dialog_response(GTK_DIALOG(system), GTK_RESPONSE_CANCEL);
            return true;
        }
        if (!filledIn) {
            GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(system);
            gtk_print_settings_set_printer(settings, "Print to File");
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
            gchar* uri = g_filename_to_uri(output.c_str(), nullptr, nullptr);
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
            g_free(uri);
            if (pages.empty()) {
                gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_ALL);
            } else {
                // The dialog's "first-last" as the settings keep it, from 0.
                GtkPageRange range{};
                range.start = std::atoi(pages.c_str()) - 1;
                range.end = std::atoi(pages.c_str() + pages.find('-') + 1) - 1;
                gtk_print_settings_set_page_ranges(settings, &range, 1);
                gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_RANGES);
            }
            gtk_print_unix_dialog_set_settings(system, settings);
            g_object_unref(settings);
            filledIn = true;
            return false;
        }
        // The file printer is listed a moment after the dialog opens.
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(system);
        if (!printer || std::string(gtk_printer_get_name(printer)) != "Print to File")
            return false;
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(system), GTK_RESPONSE_OK);
        if (!button || !gtk_widget_is_sensitive(button))
            return false;
        printed = true;
        gtk_button_clicked(GTK_BUTTON(button));
        return true;
    });
    Stepper questions([&] {
        GList* windows = gtk_window_list_toplevels();
        for (GList* at = windows; at; at = at->next)
            if (GTK_IS_MESSAGE_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data))) {
                asked = true;
                gtk_dialog_response(GTK_DIALOG(at->data), GTK_RESPONSE_CANCEL);
            }
        g_list_free(windows);
        return false;
    });
    print();
    if (printed)
        PumpUntil([&] { return std::filesystem::exists(output); });
    PumpFor(100);
    std::error_code failed;
    std::filesystem::rename(output, file, failed);
    return printed && !asked && !failed;
}

} // namespace testsupport
