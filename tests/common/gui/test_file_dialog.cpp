// The file dialog over the system's file chooser: the caller's button text,
// filters that ignore case, the path as typed with its default extension,
// and the parent's notice.
#include "common/XFileDialog.h"
#include "platform/MessageBox.h"
#include "support/FileChooser.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

namespace {

namespace fs = std::filesystem;

// Gives a test its own temporary folder with three files and a shown parent frame. DoModal does
// not return until the dialog is answered, so a test passes the user's part to WhenOpen first,
// collects what it sees in local variables and checks them after DoModal.
class FileChooser : public testing::Test
{
protected:
    void SetUp() override
    {
        // The chooser keeps its settings; tests keep theirs in memory.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        std::string pattern = (fs::temp_directory_path() / "ostrelva-chooser-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's, so it needs a writable string, and
        // pattern holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // The names differ in what a filter looks at: an upper-case extension, another extension,
        // and no extension.
        for (const char* name : {"TRACE.SMP", "notes.txt", "README"})
            std::ofstream(fs::path(m_folder) / name) << "x";
        m_frame = new wxFrame(nullptr, wxID_ANY, "Files", wxPoint(30, 30), wxSize(300, 200));
        m_frame->Show();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // wxWidgets deletes a top-level window later, from the event loop, so events are pumped
        // before the folder goes.
        m_frame->Destroy();
        testsupport::PumpFor(20);
        std::error_code ec;
        // With an error code the removal reports a failure there instead of throwing, so a
        // leftover folder does not fail a test.
        fs::remove_all(m_folder, ec);
    }

    // Must be called before DoModal, which blocks the test until this function has answered the
    // chooser.
    static void WhenOpen(std::function<void(GtkWidget*)> user) { testsupport::WhenFileChooserOpen(std::move(user)); }

    static std::string ButtonLabel(GtkWidget* chooser, int response)
    {
        // GTK returns null when no button carries the response; the empty text then fails the
        // callers' check against "".
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), response);
        return button ? gtk_button_get_label(GTK_BUTTON(button)) : "";
    }

    static bool Shows(GtkFileFilter* filter, const char* name)
    {
        // Asks the filter itself about a name, without listing a folder. Only the display name is
        // filled in, and contains tells GTK that no other field may be read.
        GtkFileFilterInfo info{};
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = name;
        return gtk_file_filter_filter(filter, &info);
    }

    std::string m_folder;
    wxFrame* m_frame = nullptr;
};

TEST_F(FileChooser, SaveShowsTheCallersTextAndReturnsThePathAsTypedWithItsExtension)
{
    std::string seenPath;
    // The event comes while DoModal runs, so the handler is bound first; seenPath stays empty if
    // the parent is never told.
    m_frame->Bind(EVT_XFILEDIALOG_FILENAMEOK, [&](wxCommandEvent& e) { seenPath = e.GetString().utf8_string(); });
    // The filter text holds pairs of description and pattern split by "|" and ends with "||", so
    // two filters are expected in the chooser.
    CXFileDialog dialog(FALSE, ".smp", "Capture", OFN_OVERWRITEPROMPT, "Samples (*.smp)|*.smp|All Files (*.*)|*.*||",
                        m_frame, 0, m_folder.c_str(), "Export trace", "&Export", nullptr, nullptr, nullptr, nullptr, 1);
    std::string okLabel, cancelLabel;
    bool samplesShowUpperCase = false, samplesHideText = false, allShowsNoExtension = false;
    WhenOpen([&](GtkWidget* chooser) {
        okLabel = ButtonLabel(chooser, GTK_RESPONSE_ACCEPT);
        cancelLabel = ButtonLabel(chooser, GTK_RESPONSE_CANCEL);
        GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
        // With another number of filters the three flags stay false and the checks after DoModal
        // fail, instead of reading a missing list entry.
        if (g_slist_length(filters) == 2) {
            auto* samples = GTK_FILE_FILTER(g_slist_nth_data(filters, 0));
            auto* all = GTK_FILE_FILTER(g_slist_nth_data(filters, 1));
            samplesShowUpperCase = Shows(samples, "TRACE.SMP");
            samplesHideText = !Shows(samples, "notes.txt");
            allShowsNoExtension = Shows(all, "README");
        }
        // The caller owns the list but not the filters in it, so only the list is freed.
        g_slist_free(filters);
        // Typed without an extension, so ".smp" must be added. MyCapture.smp is not among the
        // files made in SetUp, so there is nothing to overwrite.
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "MyCapture");
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // GTK marks the shortcut letter with an underscore, so "&Export" has to arrive as "_Export".
    EXPECT_EQ(okLabel, "_Export");
    EXPECT_NE(cancelLabel, "") << "the Cancel button keeps its standard text";
    EXPECT_TRUE(samplesShowUpperCase) << "*.smp shows TRACE.SMP";
    EXPECT_TRUE(samplesHideText);
    EXPECT_TRUE(allShowsNoExtension) << "*.* shows a file without an extension";
    const std::string expected = m_folder + "/MyCapture.smp";
    EXPECT_STREQ(dialog.GetPathName(), expected.c_str()) << "case kept, default extension added";
    EXPECT_EQ(seenPath, expected) << "the parent hears of the confirmed name";
    EXPECT_EQ(dialog.GetSelectedFilter(), 1u);
}

wxWindow* CreateReadOnlyBox(wxWindow* parent)
{
    // The box is created as a child of the given parent, which then owns it.
    return new wxCheckBox(parent, wxID_ANY, "Open read-only");
}

TEST_F(FileChooser, TemplateAddsItsControlsAndCancelReturnsNoPathWithStandardTexts)
{
    constexpr int kTemplate = 20500;
    // The dialog finds the controls by this number, which its constructor gets too, so the
    // registration has to be in place before the dialog runs.
    CXFileDialog::RegisterTemplate(kTemplate, CreateReadOnlyBox);
    bool notified = false;
    m_frame->Bind(EVT_XFILEDIALOG_FILENAMEOK, [&](wxCommandEvent&) { notified = true; });
    CXFileDialog dialog(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST, "Samples (*.smp)|*.smp||", m_frame,
                        kTemplate, m_folder.c_str());
    std::string okLabel;
    bool extraControls = false;
    WhenOpen([&](GtkWidget* chooser) {
        okLabel = ButtonLabel(chooser, GTK_RESPONSE_ACCEPT);
        // Read while the chooser is open, and kept in a flag for the checks after it has closed.
        extraControls = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(chooser)) != nullptr;
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    CXFileDialog::UnregisterTemplate(kTemplate);
    EXPECT_TRUE(extraControls) << "the template's controls are in the chooser";
    EXPECT_NE(okLabel, "");
    // This dialog was given no button text, so the caption must be a standard one and not the text
    // the other test uses.
    EXPECT_EQ(okLabel.find("Export"), std::string::npos);
    EXPECT_TRUE(dialog.GetPathName().IsEmpty());
    EXPECT_FALSE(notified);
}

} // namespace
