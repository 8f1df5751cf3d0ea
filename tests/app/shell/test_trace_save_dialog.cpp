// The save-as dialog of a trace over the system chooser: the range controls
// below it, the choice the document keeps, and the export or save that
// follows.
#include "app/capture/TracePage.h"
#include "app/reports/SaveRangeDlg.h"
#include "app/shell/GuiApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/SmallTrace.h"
#include "support/StoreFixture.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtk/gtk.h>
#include <sstream>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>

namespace {

namespace fs = std::filesystem;

class TraceSaveDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("GSETTINGS_BACKEND", "memory", 1);
        m_home = std::make_unique<testsupport::CTempHome>();
        m_app = COstrelvaWxApp::Get();
        ASSERT_TRUE(m_app->InitShell());
        m_folder = m_home->Root() / "exports";
        fs::create_directories(m_folder);
        auto page = std::make_unique<CTracePage>();
        page->m_nState = CTracePage::StateBuilt;
        page->SetTransfers(testsupport::SmallTrace().release());
        m_doc = std::make_unique<CTransfersDoc>();
        m_doc->GetStore().AddPage(page.release());
        m_doc->GetInventory().SetPageCount(1);
    }
    void TearDown() override
    {
        m_doc.reset();
        m_app->ExitShell();
        m_home.reset();
    }

    // The open chooser the user has not answered yet, marked answered; or
    // nullptr.
    static GtkWidget* NextChooser()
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

    // Runs the user's part once a chooser is open.
    static void WhenOpen(std::function<void(GtkWidget*)> user, int attemptsLeft = 500)
    {
        wxTheApp->CallAfter([user, attemptsLeft] {
            if (GtkWidget* chooser = NextChooser()) {
                user(chooser);
            } else if (attemptsLeft > 0) {
                wxMilliSleep(10);
                WhenOpen(user, attemptsLeft - 1);
            } else {
                ADD_FAILURE() << "no file chooser open";
            }
        });
    }

    // A range control below the open chooser.
    template <typename Control>
    static Control* Find(int id)
    {
        wxWindow* controls = CSaveRangeDlg::GetOpenRangeControls();
        auto* control = controls ? dynamic_cast<Control*>(controls->FindWindow(id)) : nullptr;
        if (!control)
            ADD_FAILURE() << "no control " << id << " below the chooser";
        return control;
    }

    std::unique_ptr<testsupport::CTempHome> m_home;
    COstrelvaWxApp* m_app = nullptr;
    fs::path m_folder;
    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(TraceSaveDialog, TheCursorRangeChosenBelowTheChooserIsWhatTheTextHolds)
{
    m_doc->GetNavigator().SetXCursor(capture_test::MakePosition(0, 15, 1, 0, 0, 0));
    m_doc->GetNavigator().SetYCursor(capture_test::MakePosition(0, 15, 2, 0, 0, 0));
    bool selectedOffered = true;
    WhenOpen([&](GtkWidget* chooser) {
        if (auto* selected = Find<wxRadioButton>(CSaveRangeDlg::IDC_SELECTED))
            selectedOffered = selected->IsEnabled();
        if (auto* cursors = Find<wxRadioButton>(CSaveRangeDlg::IDC_CURSORS))
            cursors->SetValue(true);
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), m_folder.c_str());
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "part");
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    });
    EXPECT_TRUE(m_doc->ExportText());
    EXPECT_FALSE(selectedOffered) << "no rows are selected";
    EXPECT_EQ(m_doc->GetSaveRangeKind(), CTransfersDoc::RangeCursors);
    std::ifstream in(m_folder / "part.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // From the SOF to the keep-alive: no bulk transfer.
    EXPECT_EQ(text.str().find("Transfer Header"), std::string::npos);
    EXPECT_NE(text.str().find("PacketType\t : SOF\r\n"), std::string::npos);
    EXPECT_NE(text.str().find("Event Name  : Keep_Alive\r\n"), std::string::npos);
}

TEST_F(TraceSaveDialog, AnInvalidNumberIsShownAndTheChooserOpensAgain)
{
    platform::ScriptedMessageBoxes boxes;
    m_doc->GetSelection() = {{0, 0}};
    int opened = 0;
    bool selectedOffered = false;
    // Polled on a timer, so that the first chooser's loop can end between
    // the two answers.
    testsupport::Stepper user([&] {
        GtkWidget* chooser = NextChooser();
        if (!chooser)
            return false;
        ++opened;
        if (opened == 1) {
            if (auto* selected = Find<wxRadioButton>(CSaveRangeDlg::IDC_SELECTED))
                selectedOffered = selected->IsEnabled();
            Find<wxRadioButton>(CSaveRangeDlg::IDC_NUMBERS)->SetValue(true);
            Find<wxSpinCtrl>(CSaveRangeDlg::IDC_FROM_NUMBER)->SetValue(0);
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), m_folder.c_str());
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "bad");
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
            return false;
        }
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        return true;
    });
    EXPECT_FALSE(m_doc->ExportText());
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(selectedOffered) << "a row is selected";
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text.rfind("Enter a non zero number smaller than ", 0), 0u) << boxes.Last().text;
    EXPECT_FALSE(fs::exists(m_folder / "bad.txt"));
}

} // namespace
