// The "Data Report Setting" dialog opened from a small owner window of the
// test's own and answered with real clicks: the row width follows the
// chosen format, ASCII hides the text-panel check, the last parameter
// stays checked, a width out of range keeps the dialog open, and OK stores
// the choice.
#include "payloadreport/TallyraSettingDlg.h"

#include "payloadreport/TallyraDoc.h"

#include "support/DialogTestSupport.h"
#include "support/WxTestSupport.h"

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;

// Each test gets its own document, settings and owner window. The dialog works on m_setting by
// pointer, so a test drives the dialog first and checks m_setting after it has closed.
class SettingDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These captions come back in the dialog: the parameter ones as list entries, "Transfer"
        // and "Transaction" in the labels of the two view buttons.
        m_doc.SetMaxParams(3);
        m_doc.SetMaxSubParams(2);
        m_doc.SetParamCaption(0, "Device Address");
        m_doc.SetParamCaption(1, "Endpoint");
        m_doc.SetParamCaption(2, "Direction");
        m_doc.SetSubParamCaption(0, "Transfer");
        m_doc.SetSubParamCaption(1, "Transaction");
        // Only the first of the three parameters starts out shown. The test of the last checked
        // parameter depends on this, since unchecking entry 0 would leave none.
        for (BYTE f : {1, 0, 0})
            m_setting.m_paramFlags.Add(f);
        m_owner = new wxFrame(nullptr, wxID_ANY, "payload view", wxPoint(40, 40), wxSize(300, 200));
        m_owner->Show();
        // The clicks go to real screen positions, so the window has to be on screen before a test
        // begins.
        testsupport::PumpUntil([&] { return m_owner->IsShownOnScreen(); });
    }
    void TearDown() override { testsupport::DestroyAndWait(m_owner); }

    // What the owner does for its command: the dialog on its settings.
    int OpenSettingDialog()
    {
        CTallyraSettingDlg dialog(m_owner, &m_setting, &m_doc);
        return dialog.ShowModal();
    }

    // Moves the real pointer to the control's centre, so the control must be visible and
    // uncovered. The pauses let the move and then the click be handled before the caller checks
    // the result.
    static void Click(wxWindow* control)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(testsupport::ScreenCentre(control));
        PumpFor(60);
        sim.MouseClick();
        PumpFor(200);
    }

    CTallyraDoc m_doc;
    CTallyraSetting m_setting;
    wxFrame* m_owner = nullptr;
    // Takes the dialog's message boxes and records their requests, so tests can check how many
    // came and what they said.
    platform::ScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(SettingDlgTest, ClicksChooseTheFormatAndOkStoresIt)
{
    bool checked = false;
    // ShowModal blocks until the dialog closes, so the work is split: the second callback opens
    // the dialog and the first one drives it meanwhile.
    const bool ran = testsupport::WithModalDialog<CTallyraSettingDlg>(
        [&](CTallyraSettingDlg& dialog) {
            auto* bytes = testsupport::FindChild<wxTextCtrl>(&dialog, CTallyraSettingDlg::idBytesPerRow);
            auto* panel = testsupport::FindChild<wxCheckBox>(&dialog, CTallyraSettingDlg::idShowTextPanel);
            auto* first = testsupport::FindChild<wxRadioButton>(&dialog, CTallyraSettingDlg::idViewFirst);
            auto* second = testsupport::FindChild<wxRadioButton>(&dialog, CTallyraSettingDlg::idViewSecond);
            EXPECT_EQ(dialog.GetTitle(), "Data Report Setting");
            EXPECT_EQ(first->GetLabel(), "Transfers Only");
            // GetLabelText drops the mnemonic markup, so the text compares with a single ampersand
            // as the user sees it.
            EXPECT_EQ(second->GetLabelText(), "Transfers & Transactions");
            EXPECT_TRUE(second->GetValue());
            EXPECT_EQ(bytes->GetValue(), "15");

            Click(testsupport::FindChild<wxRadioButton>(&dialog, CTallyraSettingDlg::idBinary));
            EXPECT_EQ(bytes->GetValue(), "8");
            EXPECT_TRUE(panel->IsShown());
            Click(testsupport::FindChild<wxRadioButton>(&dialog, CTallyraSettingDlg::idAscii));
            EXPECT_EQ(bytes->GetValue(), "50");
            EXPECT_FALSE(panel->IsShown()) << "hidden with ASCII";

            // 0 bytes a row: the range message, the dialog stays open.
            bytes->SetFocus();
            // With the old "50" selected, the typed "0" replaces it instead of being added to it.
            bytes->SelectAll();
            wxUIActionSimulator sim;
            sim.Text("0");
            PumpFor(150);
            Click(dialog.FindWindow(wxID_OK));
            EXPECT_TRUE(dialog.IsShown());
            EXPECT_EQ(m_boxes.Count(), 1u);
            // Typed text goes to the focused window, so 64 arrives here only if the field has the
            // focus after the refused OK.
            bytes->SelectAll();
            sim.Text("64");
            PumpFor(150);
            Click(first);
            Click(testsupport::FindChild<wxRadioButton>(&dialog, CTallyraSettingDlg::idOffsetDecimal));
            // Set before the last click, because that click closes the dialog. It shows that every
            // step above was reached.
            checked = true;
            Click(dialog.FindWindow(wxID_OK));
        },
        [&] { EXPECT_EQ(OpenSettingDialog(), wxID_OK); });
    ASSERT_TRUE(ran);
    ASSERT_TRUE(checked);
    // Stops the test here if no message was recorded, as the next line reads entry 0.
    ASSERT_GE(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Requests()[0].text, "Please enter an integer between 1 and 2048.");
    EXPECT_EQ(m_setting.m_nDataFormat, 2);
    // Widths are kept per format: the 64 typed under ASCII lands in slot 2, while slot 0 keeps the
    // 15 shown at the start.
    EXPECT_EQ(m_setting.GetBytesPerRow(2), 64);
    EXPECT_EQ(m_setting.GetBytesPerRow(0), 15);
    EXPECT_FALSE(m_setting.m_bShowTextPanel) << "ASCII clears the text panel";
    EXPECT_TRUE(m_setting.m_bContinuousView);
    EXPECT_EQ(m_setting.m_nOffsetRadix, 3);
}

TEST_F(SettingDlgTest, TheLastCheckedParameterCannotBeUncheckedAndCancelChangesNothing)
{
    const bool ran = testsupport::WithModalDialog<CTallyraSettingDlg>(
        [&](CTallyraSettingDlg& dialog) {
            auto* list = testsupport::FindChild<wxCheckListBox>(&dialog, CTallyraSettingDlg::idParamList);
            ASSERT_EQ(list->GetCount(), 3u);
            EXPECT_EQ(list->GetString(0), "Device Address");
            EXPECT_TRUE(list->IsChecked(0));
            // A click on the first entry's box.
            const int height = list->GetItemHeight();
            // The click position is worked out from this height: a height of 20 gives y = 11, just
            // below the middle of the first row.
            ASSERT_GT(height, 0);
            wxUIActionSimulator sim;
            sim.MouseMove(list->ClientToScreen(wxPoint(12, height / 2 + 1)));
            PumpFor(60);
            sim.MouseClick();
            // Waits for the message itself, since the entry's state is only worth checking once
            // the dialog has reacted.
            testsupport::PumpUntil([&] { return m_boxes.Count() > 0; });
            EXPECT_TRUE(list->IsChecked(0)) << "checked again";
            Click(dialog.FindWindow(wxID_CANCEL));
        },
        [&] { EXPECT_EQ(OpenSettingDialog(), wxID_CANCEL); });
    ASSERT_TRUE(ran);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text, "At least one item has to be checked");
    EXPECT_TRUE(m_setting.IsParamShown(0));
    EXPECT_EQ(m_setting.m_nDataFormat, 0);
}
