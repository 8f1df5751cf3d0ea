// The program editor's endpoints setting as the user reaches it in an
// advanced capture project (Alt+F9, the "Exerciser Program" tab, the
// endpoints button): the device of the program is offered, its endpoint 0
// takes the class "HUB" of the program's class definitions, and the
// control transfer then carries that class.
#include "app/exerciser/ExrEndpointsDlg.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Drives the endpoints dialog with simulated menu, key and mouse input, then checks the outcome in
// the project's settings instead of on the screen. A control transfer has to be in the program
// first, because the dialog's address list is expected to hold just that one device. The class
// chosen there is followed from the dialog's row to the endpoint settings and on to the transfer's
// class id. The fixture adds nothing of its own: the frame, the application and the scripted
// message boxes come from its base.
class AdvCaptureProgramDialogs : public testsupport::CScriptedShellTest
{
protected:
};

TEST_F(AdvCaptureProgramDialogs, EndpointsButtonGivesTheDeviceAClassOfTheProgramsSet)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    // Simulated keys go to whichever window has the focus, so the frame is raised and focused, and
    // given time to settle, before Alt+F9 is sent.
    m_frame->Raise();
    m_frame->SetFocus();
    PumpFor(150);
    wxUIActionSimulator sim;
    sim.Char(WXK_F9, wxMOD_ALT);
    CAnalAdvCapFormView* view = nullptr;
    PumpUntil([&] {
        // Each poll starts from null, so a pointer found on an earlier pass is not kept once its
        // document has left the list.
        view = nullptr;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CAnalAdvCapDoc*>(doc))
                view = dynamic_cast<CAnalAdvCapFormView*>(project->GetFirstView());
        return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen();
    });
    ASSERT_NE(view, nullptr) << "Alt+F9 opened no advanced capture window";
    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_TRUE(sheet->ShowPage(advcapsheet::PageExerciserProgram));
    auto* page = dynamic_cast<CAnalExrSplitsPage*>(sheet->GetPageWindow(advcapsheet::PageExerciserProgram));
    ASSERT_NE(page, nullptr);
    CExrProgramPane* pane = page->GetPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCanvas()->IsShownOnScreen(); }));
    CAnalAdvCapDoc* doc = view->GetProject();

    // Down highlights the popup's first entry and Return takes it, which adds one transfer to the
    // program.
    wxWindow* transferButton = pane->GetControl(CExrProgramPane::IdTransferPopup);
    const wxRect r = transferButton->GetRect();
    testsupport::UseDropDownMenu(pane, wxPoint(r.x + r.width / 2, r.y + r.height / 2),
                                 [](wxMenu*) { return std::vector<int>{WXK_DOWN, WXK_RETURN}; });
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSettings().m_transfers.GetCount() == 1; }));
    // The transfer starts with class id 0xFFFF, so the 0 expected at the end can only come from
    // the dialog.
    EXPECT_EQ(doc->GetSettings().m_transfers.GetAt(0)->GetClassId(), 0xFFFF);

    CExrClassesData& classes = COstrelvaApp::Get()->GetSettings().GetExrClasses();
    // Addresses are compared, not contents: an equal copy of the class set would fail here.
    ASSERT_EQ(&pane->GetClasses(), &classes) << "the editor edits the program's class set";
    std::vector<std::string> row;
    wxWindow* button = pane->GetControl(CExrProgramPane::IdEndpoints);
    ASSERT_TRUE(button->IsShownOnScreen() && button->IsEnabled());
    // The last lambda clicks the button that opens the dialog, and the first works inside it while
    // it is open. An ASSERT that fails in there leaves only the lambda, not the test.
    const bool ran = testsupport::WithModalDialog<CExrEndpointsDlg>(
        [&](CExrEndpointsDlg& dialog) {
            ASSERT_EQ(dialog.GetAddresses()->GetCount(), 1u);
            ASSERT_EQ(dialog.GetEndpoints()->GetString(0), "Endpoint 0x00");
            ASSERT_TRUE(dialog.GetClasses()->IsEnabled()) << "endpoint 0 takes a class";
            EXPECT_EQ(dialog.GetClasses()->GetString(0), "HUB");
            dialog.GetClasses()->SetSelection(0);
            testsupport::ClickControl(dialog.FindWindow(CExrEndpointsDlg::IdAdd));
            ASSERT_TRUE(PumpUntil([&] { return dialog.GetRows()->GetItemCount() == 1; }));
            // The cells are copied out while the dialog still exists, and compared after it has
            // closed.
            for (int c = 0; c < 4; ++c)
                row.push_back(dialog.GetRows()->GetItemText(0, c).ToStdString());
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            PumpFor(150);
        },
        [&] { testsupport::ClickControl(button); });
    ASSERT_TRUE(ran) << "the endpoints button opened its dialog";
    EXPECT_EQ(row, (std::vector<std::string>{"0x00", "0x00", "8", "HUB"}));
    EXPECT_EQ(doc->GetSettings().m_endpoints.GetClassCode(0), 0);
    EXPECT_EQ(boxes->Count(), 0u) << "the sizes did not change: no question";
    EXPECT_EQ(doc->GetSettings().m_transfers.GetAt(0)->GetClassId(), 0) << "the control transfer names HUB requests";
    EXPECT_TRUE(doc->IsModified());
}

} // namespace
