// The save-as dialog of a trace over the system chooser: the range controls
// below it, the choice the document keeps, and the export or save that
// follows.
#include "app/capture/TracePage.h"
#include "app/reports/SaveRangeDlg.h"
#include "app/shell/GuiApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/FileChooser.h"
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
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        if (auto* selected = Find<wxRadioButton>(CSaveRangeDlg::IDC_SELECTED))
            selectedOffered = selected->IsEnabled();
        if (auto* cursors = Find<wxRadioButton>(CSaveRangeDlg::IDC_CURSORS))
            cursors->SetValue(true);
        testsupport::AcceptName(chooser, m_folder.string(), "part");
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
        GtkWidget* chooser = testsupport::NextFileChooser();
        if (!chooser)
            return false;
        ++opened;
        if (opened == 1) {
            if (auto* selected = Find<wxRadioButton>(CSaveRangeDlg::IDC_SELECTED))
                selectedOffered = selected->IsEnabled();
            Find<wxRadioButton>(CSaveRangeDlg::IDC_NUMBERS)->SetValue(true);
            Find<wxSpinCtrl>(CSaveRangeDlg::IDC_FROM_NUMBER)->SetValue(0);
            testsupport::AcceptName(chooser, m_folder.string(), "bad");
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
