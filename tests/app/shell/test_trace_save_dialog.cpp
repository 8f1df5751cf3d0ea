// The save-as dialog of a trace over the system chooser: the range controls
// below it, the choice the document keeps, and the export or save that
// follows.
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/reports/SaveRangeDlg.h"
#include "app/shell/GuiApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TransfersView.h"
#include "platform/MessageBox.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/SmallTrace.h"
#include "support/StoreFixture.h"
#include "support/TempHome.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtk/gtk.h>
#include <sstream>
#include <string>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>

namespace {

namespace fs = std::filesystem;

// A range control below the open chooser.
template <typename Control>
Control* Find(int id)
{
    wxWindow* controls = CSaveRangeDlg::GetOpenRangeControls();
    auto* control = controls ? dynamic_cast<Control*>(controls->FindWindow(id)) : nullptr;
    if (!control)
        ADD_FAILURE() << "no control " << id << " below the chooser";
    return control;
}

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
            // Far beyond the small trace's transfers.
            Find<wxSpinCtrl>(CSaveRangeDlg::IDC_FROM_NUMBER)->SetValue(1000);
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

// File > Save As with a number range: the numbers the trace shows its
// packets by, 0 for the first and the count minus 1 for the last, save
// every packet; the count itself names none, and the chooser comes back
// with the range as it was for the user to mend.
class TraceSaveRangeFromMenu : public testsupport::CScriptedShellTest
{
};

TEST_F(TraceSaveRangeFromMenu, TheFirstAndLastPacketsShownNumbersSaveEveryPacket)
{
    setenv("GSETTINGS_BACKEND", "memory", 1);
    ASSERT_NE(Open(), nullptr);
    const int count = m_view->GetTraceDocument()->GetEngine().GetItemCount(CTraceStore::LevelPacket);
    ASSERT_GT(count, 1);
    const fs::path folder = m_home->Root() / "ranges";
    fs::create_directories(folder);

    int opened = 0;
    int fromShownAgain = -1;
    bool numbersChosenAgain = false;
    // The chooser that comes back after the refusal holds the range as the
    // user left it: only the To number is mended.
    auto mend = [&](GtkWidget* chooser) {
        ++opened;
        numbersChosenAgain = Find<wxRadioButton>(CSaveRangeDlg::IDC_NUMBERS)->GetValue();
        fromShownAgain = Find<wxSpinCtrl>(CSaveRangeDlg::IDC_FROM_NUMBER)->GetValue();
        Find<wxSpinCtrl>(CSaveRangeDlg::IDC_TO_NUMBER)->SetValue(count - 1);
        testsupport::AcceptName(chooser, folder.string(), "all.smp");
    };
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        ++opened;
        Find<wxRadioButton>(CSaveRangeDlg::IDC_NUMBERS)->SetValue(true);
        for (int id : {CSaveRangeDlg::IDC_FROM_LEVEL, CSaveRangeDlg::IDC_TO_LEVEL})
            Find<wxChoice>(id)->SetSelection(Find<wxChoice>(id)->FindString("Packet"));
        Find<wxSpinCtrl>(CSaveRangeDlg::IDC_FROM_NUMBER)->SetValue(0);
        Find<wxSpinCtrl>(CSaveRangeDlg::IDC_TO_NUMBER)->SetValue(count);
        testsupport::WhenFileChooserOpen(mend);
        testsupport::AcceptName(chooser, folder.string(), "over.smp");
    });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"File", "Save As..."}));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return fs::exists(folder / "all.smp"); }, 30000));
    testsupport::PumpFor(200);

    EXPECT_EQ(opened, 2);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, "Enter a non zero number smaller than " + std::to_string(count));
    EXPECT_FALSE(fs::exists(folder / "over.smp"));
    EXPECT_TRUE(numbersChosenAgain);
    EXPECT_EQ(fromShownAgain, 0);
    CTransfersDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument((folder / "all.smp").c_str()));
    EXPECT_EQ(saved.GetEngine().GetItemCount(CTraceStore::LevelPacket), count);
    saved.OnCloseDocument();
}

} // namespace
