// The numeric edit, its Binary Format dialog and the note pop-up as a user
// meets them: typed keys filtered by the entry type, a hexadecimal field
// edited as binary digits, a read-only field left alone, and a note whose
// changes are taken over on closing but not on Escape.
#include "app/controls/BinaryFormatDlg.h"
#include "app/controls/NumericEdit.h"
#include "app/controls/NotePopup.h"
#include "platform/wx/Text.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ScreenCentre;
using testsupport::Stepper;

// Gives each test a live CNumericEdit on a shown frame. A test picks the entry type with
// Initialize, then types real keys or answers the modal dialog, and checks the text left in the
// field.
class NumericEditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Numeric", wxPoint(60, 60), wxSize(360, 200));
        auto* panel = new wxPanel(m_frame);
        m_edit = new CNumericEdit(panel, 1038, wxEmptyString, wxPoint(20, 20), wxSize(200, -1));
        m_frame->Show();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_edit->IsShownOnScreen(); }));
        testsupport::PumpFor(100);
    }
    void TearDown() override { EXPECT_TRUE(testsupport::DestroyAndWait(m_frame)); }

    // Waits for the pointer and then for the focus, as both may arrive late. Neither wait is
    // asserted: a failed one shows up as wrong text from Type.
    void Focus()
    {
        wxUIActionSimulator sim;
        sim.MouseMove(ScreenCentre(m_edit));
        testsupport::PumpUntil([&] { return wxGetMousePosition() == ScreenCentre(m_edit); });
        m_edit->SetFocus();
        testsupport::PumpUntil([&] { return m_edit->HasFocus(); });
    }
    // Waits for the expected text but returns what is really there, so after a timeout the
    // caller's comparison shows the actual text. The wait ends at the first match, so the expected
    // text should be complete only after the last key.
    wxString Type(const char* text, const wxString& expected)
    {
        wxUIActionSimulator sim;
        sim.Text(text);
        testsupport::PumpUntil([&] { return m_edit->GetValue() == expected; });
        return m_edit->GetValue();
    }

    // Runs a mode command; the step answers the Binary Format dialog once it
    // is open.
    void RunModeCommand(int command, const std::function<void(CBinaryFormatDlg&)>& answer)
    {
        // The stepper has to exist before the command runs: the command blocks in the dialog's
        // modal loop until the answer closes the dialog.
        bool answered = false;
        Stepper stepper([&] {
            auto* dialog = dynamic_cast<CBinaryFormatDlg*>(wxWindow::FindWindowById(CBinaryFormatDlg::kDialogId));
            // The dialog can be found before its modal loop runs, when it is too early to end it;
            // false asks for another try.
            if (!dialog || !dialog->IsModal())
                return false;
            answer(*dialog);
            answered = true;
            return true;
        });
        EXPECT_TRUE(m_edit->RunMenuCommand(command));
        EXPECT_TRUE(answered);
    }

    wxFrame* m_frame = nullptr;
    CNumericEdit* m_edit = nullptr;
};

TEST_F(NumericEditTest, BinaryFieldAdmitsOnlyItsDigits)
{
    m_edit->Initialize(4, 16);
    Focus();
    // The 2 is refused and the keys around it are kept: 0, 1, 1. Type 5 below also takes X in
    // either case, so 1x2X0 loses just its 2.
    EXPECT_EQ(Type("0121", "011"), "011");
    m_edit->Clear();
    m_edit->Initialize(5, 16);
    EXPECT_EQ(Type("1x2X0", "1xX0"), "1xX0");
}

TEST_F(NumericEditTest, HexFieldEditedAsBinaryDigits)
{
    m_edit->Initialize(2, 8);
    m_edit->ChangeValue("1F");
    // Each hex digit opens as four binary digits: 1 is 0001 and F is 1111. On OK the way back
    // turns 0001 1110 into 1E.
    RunModeCommand(numericedit::kBinaryMode, [](CBinaryFormatDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Binary Format");
        EXPECT_EQ(dialog.GetField().GetValue(), "00011111");
        EXPECT_EQ(dialog.GetField().m_nEntryType, 4);
        dialog.GetField().ChangeValue("00011110");
        dialog.OnOK();
    });
    EXPECT_EQ(m_edit->GetValue(), "1E");

    // Cancel leaves the text as it was.
    RunModeCommand(numericedit::kBinaryMode, [](CBinaryFormatDlg& dialog) {
        dialog.GetField().ChangeValue("11111111");
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(m_edit->GetValue(), "1E");
}

TEST_F(NumericEditTest, BinaryFieldEditedAsHexDigits)
{
    m_edit->Initialize(5, 16);
    m_edit->ChangeValue("XXXX0001");
    // Four binary digits fold into one hex digit, and four X into a single X, so XXXX 0001 opens
    // as X1. On the way back X becomes XXXX and 7 becomes 0111.
    RunModeCommand(numericedit::kHexMode, [](CBinaryFormatDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "HEX Format");
        EXPECT_EQ(dialog.GetGroupBox().GetLabel(), " HEX Editor ");
        EXPECT_EQ(dialog.GetField().GetValue(), "X1");
        EXPECT_EQ(dialog.GetField().m_nEntryType, 3);
        dialog.GetField().ChangeValue("X7");
        dialog.OnOK();
    });
    EXPECT_EQ(m_edit->GetValue(), "XXXX0111");
}

TEST_F(NumericEditTest, ReadOnlyFieldOpensReadOnlyAndKeepsItsText)
{
    m_edit->Initialize(2, 8);
    m_edit->ChangeValue("A5");
    m_edit->SetEditable(false);
    RunModeCommand(numericedit::kBinaryMode, [](CBinaryFormatDlg& dialog) {
        EXPECT_FALSE(dialog.GetField().IsEditable());
        // ChangeValue works even on a read-only control, so OK is pressed with text that differs;
        // the field must still hold A5 and not 00.
        dialog.GetField().ChangeValue("00000000");
        dialog.OnOK();
    });
    EXPECT_EQ(m_edit->GetValue(), "A5");
}

TEST_F(NumericEditTest, SelectAllDisabledOnceEverythingIsSelected)
{
    m_edit->Initialize(0, 8);
    m_edit->ChangeValue("123");
    EXPECT_TRUE(m_edit->RunMenuCommand(numericedit::kSelectAll));
    // The state is a snapshot, so it is taken after the selection; the menu items are derived from
    // it.
    const numericedit::SEditState state = m_edit->EditState();
    EXPECT_TRUE(state.wholeTextSelected);
    for (const numericedit::SMenuItem& item : numericedit::ContextMenuItems(state)) {
        if (item.command == numericedit::kSelectAll) {
            EXPECT_FALSE(item.enabled);
        }
    }
    EXPECT_TRUE(m_edit->RunMenuCommand(numericedit::kClear));
    EXPECT_EQ(m_edit->GetValue(), "");
}

// Adds nothing to wxDocument; the tests only read its modified flag.
class NoteDocument : public wxDocument
{
};

class NotePopupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(40, 40), wxSize(700, 500));
        m_frame->Show();
        testsupport::PumpUntil([&] { return m_frame->IsShownOnScreen(); });
    }
    void TearDown() override { EXPECT_TRUE(testsupport::DestroyAndWait(m_frame)); }

    // Runs the note modally; step acts on it once it is shown.
    void RunNote(CString& note, CString& stamp, const std::function<void(CNotePopupDlg&)>& step)
    {
        CNotePopupDlg dialog(m_frame);
        // The dialog gets pointers to the caller's strings, so the tests read the results from
        // them once ShowModal has returned.
        dialog.SetNote(&note, &stamp);
        dialog.SetDocument(&m_document);
        bool done = false;
        Stepper stepper([&] {
            // Steps capture pixels and close the dialog, so it must be both on the screen and in
            // its modal loop.
            if (!dialog.IsModal() || !dialog.IsShownOnScreen())
                return false;
            step(dialog);
            done = true;
            return true;
        });
        dialog.ShowModal();
        EXPECT_TRUE(done);
    }

    wxFrame* m_frame = nullptr;
    // Shared by the runs within one test, so a flag set by one run carries into the next.
    NoteDocument m_document;
};

TEST_F(NotePopupTest, EmptyStampIsSetOnOpeningAndUnchangedCloseKeepsTheDocument)
{
    CString note = "USB stick, port 2";
    CString stamp;
    wxImage shot;
    RunNote(note, stamp, [&](CNotePopupDlg& dialog) {
        EXPECT_FALSE(dialog.GetShownStamp().IsEmpty());
        EXPECT_EQ(dialog.GetEdit().GetValue(), "USB stick, port 2");
        dialog.Refresh();
        // The screen shows the note once the tooltip colour fills it.
        testsupport::PumpUntil(
            [&] {
                shot = testsupport::CaptureScreen(wxRect(dialog.ClientToScreen(wxPoint(0, 0)), dialog.GetClientSize()));
                // The probe lies near the left edge, 20 rows above the bottom. The last capture
                // stays in shot for the caption check below.
                return shot.IsOk() && shot.GetRed(2, shot.GetHeight() - 20) > 100;
            });
        dialog.PressAt(wxPoint(dialog.GetClientSize().x - 8, 8));  // the close box
    });
    // The stamp made on opening reaches the caller though the note is unchanged, and that alone
    // does not mark the document.
    EXPECT_FALSE(stamp.IsEmpty());
    EXPECT_EQ(note, CString("USB stick, port 2"));
    EXPECT_FALSE(m_document.IsModified());
    // The dark caption strip is drawn across the top.
    ASSERT_TRUE(shot.IsOk());
    const int y = 7;
    // Half the width keeps the probe clear of the note icon on the left and the close box on the
    // right.
    const int x = shot.GetWidth() / 2;
    EXPECT_LT(shot.GetRed(x, y), 40);
    EXPECT_LT(shot.GetGreen(x, y), 40);
    EXPECT_GT(shot.GetBlue(x, y), 60);
}

TEST_F(NotePopupTest, ChangeTakenOverOnCloseButNotOnEscape)
{
    CString note = "first";
    CString stamp = "January 01 2026, 10:00:00";
    RunNote(note, stamp, [](CNotePopupDlg& dialog) {
        // Only the case of one letter differs, so the second run, which closes normally, also
        // shows that case counts as a change.
        dialog.GetEdit().ChangeValue("firsT");
        dialog.Cancel();
    });
    EXPECT_EQ(note, CString("first"));
    EXPECT_EQ(stamp, CString("January 01 2026, 10:00:00"));
    EXPECT_FALSE(m_document.IsModified());

    RunNote(note, stamp, [](CNotePopupDlg& dialog) {
        dialog.GetEdit().ChangeValue("firsT");
        dialog.PressAt(wxPoint(10, 5));  // over the note icon: nothing
        EXPECT_TRUE(dialog.IsModal());
        dialog.Close();
    });
    EXPECT_EQ(note, CString("firsT"));
    EXPECT_NE(stamp, CString("January 01 2026, 10:00:00"));
    EXPECT_TRUE(m_document.IsModified());
}

} // namespace
