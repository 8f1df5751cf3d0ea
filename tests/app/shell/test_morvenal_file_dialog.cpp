// The program's file dialog over the system chooser: a confirmed prompt's
// folder and filter entry are where the next prompt of another kind starts;
// a cancelled prompt changes nothing.
#include "app/controls/MorvenalFileDialog.h"
#include "app/shell/GuiApp.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "support/FileChooser.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtk/gtk.h>

namespace {

namespace fs = std::filesystem;

// What the chooser showed when it opened.
struct SChooserState
{
    std::string folder;
    int filter = -1;  // position of the selected filter, from 0
    int filters = 0;
};

class ProgramFileDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("GSETTINGS_BACKEND", "memory", 1);
        m_home = std::make_unique<testsupport::CTempHome>();
        m_app = COstrelvaWxApp::Get();
        ASSERT_NE(m_app, nullptr);
        ASSERT_TRUE(m_app->InitShell());
        ASSERT_NE(COstrelvaApp::Get(), nullptr);
        m_traces = (m_home->Root() / "traces").string();
        fs::create_directories(m_traces);
    }
    void TearDown() override
    {
        m_app->ExitShell();
        m_home.reset();
    }

    // Runs the user's part once the chooser is open; records what it
    // showed first.
    static void WhenOpen(SChooserState& seen, std::function<void(GtkWidget*)> user)
    {
        testsupport::WhenFileChooserOpen([&seen, user](GtkWidget* chooser) {
            if (gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser))) {
                seen.folder = folder;
                g_free(folder);
            }
            GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
            seen.filters = static_cast<int>(g_slist_length(filters));
            seen.filter = g_slist_index(filters, gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser)));
            g_slist_free(filters);
            user(chooser);
        });
    }

    // Picks the filter at a position and a name in a folder, then confirms.
    static std::function<void(GtkWidget*)> Confirm(std::string folder, std::string name, int filter)
    {
        return [folder, name, filter](GtkWidget* chooser) {
            GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
            if (auto* f = static_cast<GtkFileFilter*>(g_slist_nth_data(filters, static_cast<guint>(filter))))
                gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), f);
            g_slist_free(filters);
            testsupport::AcceptName(chooser, folder, name);
        };
    }

    static void Cancel(GtkWidget* chooser) { gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL); }

    static constexpr const char* kTraceFilter = "Sample Files (*.smp)|*.smp|Text Files (*.txt)|*.txt|"
                                                "RAM Files (*.ram)|*.ram|All Files (*.*)|*.*||";
    static constexpr const char* kProjectFilter = "Advanced Capture (*.acp)|*.acp|Easy Capture (*.ecp)|*.ecp|"
                                                  "Custom Projects (*.cpr)|*.cpr|All Files (*.*)|*.*||";

    std::unique_ptr<testsupport::CTempHome> m_home;
    COstrelvaWxApp* m_app = nullptr;
    std::string m_traces;
};

TEST_F(ProgramFileDialog, TheConfirmedFolderAndFilterEntryOpenTheNextPromptOfAnotherKind)
{
    const std::string userData = COstrelvaApp::Get()->GetSettings().GetUserDataDir().str();

    // The first prompt: the user's data folder, the first entry.
    SChooserState first;
    CMorvenalFileDialog save(FALSE, "smp", "Untitled", OFN_OVERWRITEPROMPT, kTraceFilter);
    WhenOpen(first, Confirm(m_traces, "Run1.SMP", 2));
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(first.folder + "/", userData);
    EXPECT_EQ(first.filters, 4);
    EXPECT_EQ(first.filter, 0);
    EXPECT_EQ(save.GetFilterIndex(), 3u);
    EXPECT_STREQ(save.GetPathName(), (m_traces + "/Run1.SMP").c_str()) << "the name keeps its case";
    std::string lower = m_traces + "/run1.smp";
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_STREQ(save.GetLowerCasePathName(), lower.c_str());

    // An open prompt of another kind starts there, with its own third entry;
    // cancelling it changes nothing.
    SChooserState second;
    CMorvenalFileDialog open(TRUE, "acp", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kProjectFilter);
    WhenOpen(second, Cancel);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(second.folder, m_traces);
    EXPECT_EQ(second.filter, 2);
    EXPECT_STREQ(CMorvenalFileDialog::GetRememberedFolder(), (m_traces + "/").c_str());
    EXPECT_EQ(CMorvenalFileDialog::GetRememberedFilterIndex(), 3u);

    // A prompt with fewer entries than the remembered one shows its first.
    SChooserState third;
    CMorvenalFileDialog text(FALSE, "txt", nullptr, OFN_OVERWRITEPROMPT, "Text Files (*.txt)|*.txt||");
    WhenOpen(third, Cancel);
    EXPECT_EQ(text.DoModal(), IDCANCEL);
    EXPECT_EQ(third.folder, m_traces);
    EXPECT_EQ(third.filters, 1);
    EXPECT_EQ(third.filter, 0);
}

TEST_F(ProgramFileDialog, TheTextFormatDialogAddsItsFormatChoiceAndKeepsASCIIUntouched)
{
    const std::string file = m_traces + "/blocks.txt";
    std::ofstream(file) << "00 11";
    CTextFormatFileDialog dialog(TRUE, "txt", nullptr, OFN_HIDEREADONLY, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
    EXPECT_EQ(dialog.GetFlags() & (OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT), OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT);
    std::string title;
    bool formatChoice = false;
    SChooserState seen;
    WhenOpen(seen, [&](GtkWidget* chooser) {
        title = gtk_window_get_title(GTK_WINDOW(chooser));
        formatChoice = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(chooser)) != nullptr;
        testsupport::AcceptFile(chooser, file);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(title, "Open");
    EXPECT_TRUE(formatChoice) << "the Format group is below the chooser";
    EXPECT_EQ(dialog.m_nFormat, 0) << "ASCII";
    EXPECT_STREQ(dialog.GetPathName(), file.c_str());
    EXPECT_STREQ(CMorvenalFileDialog::GetRememberedFolder(), (m_traces + "/").c_str());
}

} // namespace
