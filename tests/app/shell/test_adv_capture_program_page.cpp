// The exerciser program editor as the user reaches it in an advanced capture
// project: Configuration > Advance Mode, Alt+F9, the "Exerciser Program"
// tab; the transfer button's popup adds a CONTROL transfer to the project's
// program, which marks the project modified.
#include "app/model/USBTransfer.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/shell/AnalAdvCapFormView.h"
#include "app/shell/AnalAdvCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/viewer/AnalExrSplitsPage.h"
#include "app/viewer/ExrProgramPane.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <wx/uiaction.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Drives the real main frame with menu, keyboard and popup input to check that a transfer added in
// the exerciser program page ends up in the project's own program. The fixture adds scripted
// message boxes to the shell fixture and closes the frame while they are still in place. OpenView
// finds the project window among the open documents once it is laid out, and the test goes on from
// there to the sheet, the page and its pane.
class AdvCaptureProgramPage : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    }
    void TearDown() override
    {
        // The test leaves a modified project, so closing may ask whether to save it. The answer
        // has to be set before CloseFrame, and the boxes must outlive that call.
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }
    CAnalAdvCapFormView* OpenView()
    {
        CAnalAdvCapFormView* view = nullptr;
        // Looks through all the documents again on each round, because the window appears only as
        // events are handled. The view alone is not enough: the panel must be on screen and higher
        // than 100 pixels, since the test later clicks at positions taken from the layout. The
        // view is null if no project window turned up.
        PumpUntil([&] {
            view = nullptr;
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* project = dynamic_cast<CAnalAdvCapDoc*>(doc))
                    view = dynamic_cast<CAnalAdvCapFormView*>(project->GetFirstView());
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }
    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
};

TEST_F(AdvCaptureProgramPage, AltF9ThenTheExerciserProgramTabEditsTheProjectsProgram)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    // Simulated keys go to whichever window has the focus, so the frame is brought forward before
    // Alt+F9 is sent.
    m_frame->Raise();
    m_frame->SetFocus();
    PumpFor(150);
    wxUIActionSimulator sim;
    sim.Char(WXK_F9, wxMOD_ALT);
    PumpFor(300);
    CAnalAdvCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr) << "Alt+F9 opened no advanced capture window";
    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->HasPage(advcapsheet::PageExerciserProgram));
    auto* page = dynamic_cast<CAnalExrSplitsPage*>(sheet->GetPageWindow(advcapsheet::PageExerciserProgram));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sheet->GetPageText(static_cast<size_t>(sheet->FindPage(page))), "Exerciser Program");
    ASSERT_TRUE(sheet->ShowPage(advcapsheet::PageExerciserProgram));
    CExrProgramPane* pane = page->GetPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCanvas()->IsShownOnScreen(); }, 3000));
    CAnalAdvCapDoc* doc = view->GetProject();
    EXPECT_FALSE(doc->IsModified());
    // Comparing addresses shows that the pane works on the project's list itself. With a copy, the
    // added transfer would never reach the document.
    EXPECT_EQ(pane->GetProgramList(), &doc->GetSettings().m_transfers) << "the editor edits the project's program";

    wxWindow* button = pane->GetControl(CExrProgramPane::IdTransferPopup);
    ASSERT_NE(button, nullptr);
    // The rectangle is relative to the button's parent, so its centre is passed together with the
    // pane.
    const wxRect r = button->GetRect();
    // Down and Return pick the first entry of the popup, which adds a transfer of type 0.
    testsupport::UseDropDownMenu(pane, wxPoint(r.x + r.width / 2, r.y + r.height / 2),
                                 [](wxMenu*) { return std::vector<int>{WXK_DOWN, WXK_RETURN}; });
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSettings().m_transfers.GetCount() == 1; }));
    EXPECT_EQ(doc->GetSettings().m_transfers.GetAt(0)->GetType(), 0) << "CONTROL";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(pane->GetRows().size(), 1u);
    // The picture is only saved for looking at; no check compares it.
    testsupport::SaveWindowCapture(view->GetPanel(), "adv-capture-program-page.png");
}

} // namespace
