// The print-range and Cell Insert dialogs on a display: what they offer,
// what they hand back, and that Cancel changes nothing.
#include "support/DialogTestSupport.h"

#include "app/viewer/CellInsertDlg.h"
#include "app/viewer/PrintSetupDlg.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <functional>

namespace {

using testsupport::FindChild;
using testsupport::SaveWindowCapture;
using testsupport::SendCommand;

// Ends the modal dialog that shows next with a button, after a look.
void endWith(wxDialog& dialog, int button, const std::function<void()>& look)
{
    // The step has to be in place before ShowModal, which blocks until something calls EndModal;
    // the look and the closing both happen inside that nested event loop.
    testsupport::Stepper stepper([&] {
        // Returning false leaves the step undone while the dialog is not yet modal and on screen,
        // because EndModal is valid only on a dialog running modally.
        if (!dialog.IsModal() || !dialog.IsShownOnScreen())
            return false;
        // A failed ASSERT inside the look returns from that lambda alone, so EndModal below still
        // runs and the test does not hang in ShowModal.
        look();
        dialog.EndModal(button);
        return true;
    });
    dialog.ShowModal();
}

} // namespace

TEST(PrintRangeDialog, OffersTheShownKindsAndHandsBackTheChoice)
{
    using viewer::CPrintRangeDlg;
    CPrintRangeDlg dialog(nullptr, true);
    EXPECT_EQ(dialog.GetTitle(), "Print Preview Setting");
    dialog.SetObjectCount(0, 3);
    dialog.SetObjectCount(1, 50);  // packets only: transactions and above not offered
    viewer::SPrintRangeChoice start;
    // EnableSelectedSamples is not called on this dialog, so the requested kind is unavailable and
    // the choice is expected to fall back to all samples.
    start.kind = viewer::SPrintRangeChoice::SelectedSamples;  // not offered: no selection
    dialog.SetChoice(start);

    // Declared outside the lambda so that the choice, read while the dialog is still up, can be
    // checked after it has closed.
    viewer::SPrintRangeChoice got;
    endWith(dialog, wxID_OK, [&] {
        auto* selected = FindChild<wxRadioButton>(&dialog, CPrintRangeDlg::IDC_SELECTED_SAMPLES);
        EXPECT_FALSE(selected->IsEnabled());
        EXPECT_TRUE(FindChild<wxRadioButton>(&dialog, CPrintRangeDlg::IDC_ALL_SAMPLES)->GetValue());
        auto* kinds = FindChild<wxChoice>(&dialog, CPrintRangeDlg::IDC_FROM_KIND);
        ASSERT_EQ(kinds->GetCount(), 2u);
        EXPECT_EQ(kinds->GetString(0), "Event");
        EXPECT_EQ(kinds->GetString(1), "Packet");
        EXPECT_FALSE(kinds->IsEnabled());
        auto* numbers = FindChild<wxRadioButton>(&dialog, CPrintRangeDlg::IDC_NUMBER_RANGE);
        // SetValue changes the button without raising an event, so the command is sent by hand;
        // the dialog's handler then enables the range controls.
        numbers->SetValue(true);
        SendCommand(numbers, wxEVT_RADIOBUTTON);
        EXPECT_TRUE(kinds->IsEnabled());
        kinds->SetSelection(0);
        // The first object's number as the trace view shows it.
        FindChild<wxSpinCtrl>(&dialog, CPrintRangeDlg::IDC_FROM_NUMBER)->SetValue(0);
        // 40 lies beyond the 3 events but within the 50 packets. The end kind is left untouched
        // and is expected to be 1, the last kind offered.
        FindChild<wxSpinCtrl>(&dialog, CPrintRangeDlg::IDC_TO_NUMBER)->SetValue(40);
        FindChild<wxCheckBox>(&dialog, CPrintRangeDlg::IDC_FIT_TO_PAGE)->SetValue(true);
        SaveWindowCapture(&dialog, "print-range.png");
        got = dialog.GetChoice();
    });
    EXPECT_EQ(got.kind, viewer::SPrintRangeChoice::NumberRange);
    EXPECT_EQ(got.startKind, 0);
    EXPECT_EQ(got.endKind, 1);
    EXPECT_EQ(got.startNumber, 0);
    EXPECT_EQ(got.endNumber, 40);
    EXPECT_TRUE(got.fitToPage);

    CPrintRangeDlg printing(nullptr, false);
    EXPECT_EQ(printing.GetTitle(), "Print Setting");
    // With the selection enabled first, the same start choice that fell back above is now kept.
    printing.EnableSelectedSamples(true);
    printing.SetChoice(start);
    // This dialog is never shown, so the transfer that showing it would trigger is called directly
    // to bring the choice into the controls.
    printing.TransferDataToWindow();
    EXPECT_TRUE(FindChild<wxRadioButton>(&printing, CPrintRangeDlg::IDC_SELECTED_SAMPLES)->GetValue());
    EXPECT_EQ(printing.GetChoice().kind, viewer::SPrintRangeChoice::SelectedSamples);
}

TEST(CellInsertDialog, OkCopiesTheEditedCellsBackAndCancelDiscardsThem)
{
    using viewer::CCellInsertDlg;
    CDisplaySettings application;
    // A copy of the text, not a reference into the settings, so it still holds the starting header
    // when compared after the edits.
    const CString firstHeader = application.GetPacketFieldCell(0)->m_strHeader;

    // Cancel: whatever was edited, the application's settings stay.
    {
        CCellInsertDlg dialog(nullptr);
        // Copy fills the object it is called on from its argument: here the dialog's own settings
        // take the application's values, and edits stay there until copied back.
        dialog.GetSettings().Copy(application);
        endWith(dialog, wxID_CANCEL, [&] {
            FindChild<wxTextCtrl>(&dialog, CCellInsertDlg::IDC_HEADER)->SetValue("Edited");
            SendCommand(FindChild<wxButton>(&dialog, CCellInsertDlg::IDC_EDIT), wxEVT_BUTTON);
            // Shows that the edit did reach the dialog's settings; without this, the unchanged
            // header below would prove nothing.
            EXPECT_EQ(dialog.GetSettings().GetPacketFieldCell(0)->m_strHeader, CString("Edited"));
        });
    }
    EXPECT_EQ(application.GetPacketFieldCell(0)->m_strHeader, firstHeader);

    // OK: the Other Types group, the split header renamed, gap 300.
    CCellInsertDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Cell Insert");
    dialog.GetSettings().Copy(application);
    endWith(dialog, wxID_OK, [&] {
        auto* list = FindChild<wxListBox>(&dialog, CCellInsertDlg::IDC_CELLS);
        EXPECT_EQ(list->GetString(0), wxString(firstHeader.c_str()));
        auto* other = FindChild<wxRadioButton>(&dialog, CCellInsertDlg::IDC_OTHER_TYPES);
        other->SetValue(true);
        SendCommand(other, wxEVT_RADIOBUTTON);
        // Fatal on a mismatch, since the rows at index 3 and 4 are used next.
        ASSERT_EQ(list->GetCount(), 5u);
        EXPECT_EQ(list->GetString(4), "High Speed EOP");
        list->SetSelection(3);
        // SetSelection raises no event either; sending it with index 3 makes the dialog load that
        // cell into the edit fields.
        SendCommand(list, wxEVT_LISTBOX, 3);
        EXPECT_EQ(FindChild<wxTextCtrl>(&dialog, CCellInsertDlg::IDC_HEADER)->GetValue(),
                  wxString(application.GetSplitHeaderCell()->m_strHeader.c_str()));
        FindChild<wxTextCtrl>(&dialog, CCellInsertDlg::IDC_HEADER)->SetValue("Split No");
        FindChild<wxTextCtrl>(&dialog, CCellInsertDlg::IDC_GAP_SIZE)->SetValue("300");
        SendCommand(FindChild<wxButton>(&dialog, CCellInsertDlg::IDC_EDIT), wxEVT_BUTTON);
        // The row keeps its fixed name after the header becomes "Split No", whereas the first
        // packet field row above showed the header text itself.
        EXPECT_EQ(list->GetString(3), "Split Header");
        SaveWindowCapture(&dialog, "cell-insert.png");
    });
    // The caller carries out the OK: the application's settings change only through this copy,
    // which the Cancel case leaves out.
    application.Copy(dialog.GetSettings());
    EXPECT_EQ(application.GetSplitHeaderCell()->m_strHeader, CString("Split No"));
    // The gap comes back as its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(application.GetSplitHeaderCell()->m_nGapSize, 44);
}
