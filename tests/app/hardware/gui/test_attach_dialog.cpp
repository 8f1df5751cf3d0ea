// The Attach dialog as a user meets it: a board was unplugged and plugged
// in again among others, and the next board operation asks which board to
// attach. The user types into the index, clicks the spin and the dialog's
// buttons.
#include "app/hardware/AttachDlg.h"

#include "../HwTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/ThreadCalls.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using namespace hwtest;
using testsupport::PumpUntil;
using testsupport::ScreenCentre;
using testsupport::Stepper;

// Plays a user who answers the Attach dialog while a board operation waits for the answer. Make
// leaves the first board detached but back on the bus, so the register write in a test leads to
// the board question and does not return until the dialog is closed. A Stepper therefore has to be
// set up before the write: its function is called again until it returns true, finds the dialog
// through Dialog and types and clicks in it. After the write the tests look at the port index, the
// boards' registers and the message boxes.
class AttachDialogTest : public ::testing::Test
{
protected:
    // n boards; the first is unplugged and plugged in again, and the board
    // question goes to the Attach dialog.
    void Make(int n)
    {
        board = std::make_unique<UsbBoard>(boardsim::CoreSpec{}, n);
        ASSERT_TRUE(board->Ready());
        // Both hooks are set before the unplug, because the removal has to reach DetachBoard for
        // the next write to ask its question.
        board->UsbHost().onRemoved = [this] { board->Interface().DetachBoard(); };
        board->UsbHost().chooser = [](int count) { return hw::AskWhichBoard(nullptr, count); };
        // Keeps the same simulated board, with its registers and identity, so that it can go back
        // on the bus.
        auto first = board->BoardPtr(0);
        board->Bus().Unplug(UsbBoard::PathOf(0));
        // Whatever the unplug posted is run while the board is still gone; plugging in first would
        // mix the removal with the return.
        platform::RunPostedCalls();
        board->Bus().Plug(UsbBoard::PathOf(0), first);
    }
    // Null until the dialog is modal and on the screen, so that a Stepper that runs early just
    // tries again.
    static CAttachDlg* Dialog()
    {
        auto* dialog = dynamic_cast<CAttachDlg*>(wxWindow::FindWindowById(CAttachDlg::IDD));
        return dialog && dialog->IsModal() && dialog->IsShownOnScreen() ? dialog : nullptr;
    }
    // The pointer moves asynchronously; a click sent before it arrives would land on whatever lay
    // under the old position.
    static void Click(wxWindow* button)
    {
        wxUIActionSimulator sim;
        const wxPoint at = ScreenCentre(button);
        sim.MouseMove(at);
        PumpUntil([&] { return wxGetMousePosition() == at; });
        sim.MouseClick();
    }
    // Replaces the index by typing.
    static void TypeIndex(wxTextCtrl* edit, const char* text)
    {
        // Simulated keys go to the window that has the focus, so typing has to wait for it.
        edit->SetFocus();
        PumpUntil([&] { return edit->HasFocus(); });
        edit->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text);
        // Waits for the last key to be handled, so that a following click cannot overtake the
        // typing.
        PumpUntil([&] { return edit->GetValue() == text; });
    }

    platform::ScriptedMessageBoxes boxes;
    std::unique_ptr<UsbBoard> board;
};

TEST_F(AttachDialogTest, ThreeBoardsFoundTheSpinRunsToTwoAndThreeIsRefused)
{
    Make(3);
    // Carries the progress from one call of the stepper's function to the next.
    int stage = 0;
    wxImage shot;
    Stepper stepper([&] {
        CAttachDlg* dialog = Dialog();
        if (!dialog)
            return false;
        auto* edit = testsupport::FindChild<wxTextCtrl>(dialog, CAttachDlg::IDC_INDEX);
        auto* spin = testsupport::FindChild<wxSpinButton>(dialog, CAttachDlg::IDC_SPIN);
        auto* ok = testsupport::FindChild<wxButton>(dialog, wxID_OK);
        switch (stage) {
        case 0:
            EXPECT_EQ(dialog->GetTitle(), "Attach");
            EXPECT_EQ(testsupport::FindChild<wxStaticText>(dialog, CAttachDlg::IDC_COUNT)->GetLabel(),
                      "3 Dovra devices found.");
            // Indices count from 0, so three boards give the range 0 to 2.
            EXPECT_EQ(spin->GetMin(), 0);
            EXPECT_EQ(spin->GetMax(), 2);
            EXPECT_EQ(edit->GetValue(), "0");
            EXPECT_EQ(ok->GetLabel(), "Attach");
            dialog->Refresh();
            PumpUntil([&] {
                shot = testsupport::CaptureScreen(dialog->GetScreenRect());
                return shot.IsOk() && testsupport::CountColours(shot).colours > 2;
            });
            testsupport::SaveWindowCapture(dialog, "attach-dialog.png");
            // One past the last index of three boards.
            TypeIndex(edit, "3");
            Click(ok);
            stage = 1;
            // The message can only be looked for once the click has been handled, so the rest is
            // left to a later call.
            return false;
        case 1:
            // Refused: the range message, and the dialog stays open.
            if (boxes.Count() == 0)
                return false;
            EXPECT_EQ(boxes.Last().text, "Please enter an integer between 0 and 2.");
            TypeIndex(edit, "2");
            Click(ok);
            stage = 2;
            return true;
        }
        return true;
    });
    EXPECT_TRUE(board->Interface().WriteRegister(11, 2, 0x44));
    EXPECT_EQ(stage, 2);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_GT(testsupport::CountColours(shot).colours, 2u);
    // Only the 3 raised a message; the 2 was taken silently.
    EXPECT_EQ(boxes.Count(), 1u);
    // The third board took the write.
    EXPECT_EQ(board->Port().GetPortIndex(), 2);
    BYTE value = 0;
    board->Board(2).Core().Peek(11, 2, &value, 1);
    EXPECT_EQ(value, 0x44);
}

// A typed index is where the spin steps on from: 1 typed, one click on the
// spin's up arrow gives 2.
TEST_F(AttachDialogTest, TheSpinStepsOnFromTheTypedIndex)
{
    Make(3);
    wxString afterClick;
    Stepper stepper([&] {
        CAttachDlg* dialog = Dialog();
        if (!dialog)
            return false;
        auto* edit = testsupport::FindChild<wxTextCtrl>(dialog, CAttachDlg::IDC_INDEX);
        auto* spin = testsupport::FindChild<wxSpinButton>(dialog, CAttachDlg::IDC_SPIN);
        TypeIndex(edit, "1");
        // The up arrow is the spin's upper half.
        const wxRect rect = spin->GetScreenRect();
        // A quarter of the height down is the middle of the upper half: a spin 20 pixels high at y
        // 100 is clicked at 105.
        const wxPoint up(rect.x + rect.width / 2, rect.y + rect.height / 4);
        wxUIActionSimulator sim;
        sim.MouseMove(up);
        PumpUntil([&] { return wxGetMousePosition() == up; });
        sim.MouseClick();
        // A spin still standing at 0 would step to 1, leave the text as it is and fail the
        // comparison with 2 below.
        PumpUntil([&] { return edit->GetValue() != "1"; });
        afterClick = edit->GetValue();
        Click(testsupport::FindChild<wxButton>(dialog, wxID_OK));
        return true;
    });
    EXPECT_TRUE(board->Interface().WriteRegister(11, 2, 0x44));
    EXPECT_EQ(afterClick, "2");
    EXPECT_EQ(board->Port().GetPortIndex(), 2);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(AttachDialogTest, AbortAttachesNothing)
{
    Make(2);
    bool aborted = false;
    Stepper stepper([&] {
        CAttachDlg* dialog = Dialog();
        if (!dialog)
            return false;
        EXPECT_EQ(testsupport::FindChild<wxStaticText>(dialog, CAttachDlg::IDC_COUNT)->GetLabel(),
                  "2 Dovra devices found.");
        auto* abort = testsupport::FindChild<wxButton>(dialog, wxID_CANCEL);
        EXPECT_EQ(abort->GetLabel(), "Abort");
        Click(abort);
        // Shows that the write failed after the question was asked, not before it.
        aborted = true;
        return true;
    });
    EXPECT_FALSE(board->Interface().WriteRegister(11, 2, 0x44));
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(board->Port().IsDeviceOpen());
    EXPECT_FALSE(board->UsbHost().attached);
    for (int i = 0; i < 2; ++i) {
        BYTE value = 0;
        board->Board(i).Core().Peek(11, 2, &value, 1);
        // Compares with the value written, so nothing is assumed about what the register held
        // before.
        EXPECT_NE(value, 0x44);
    }
}

} // namespace
