// The User Defined Packet dialog driven as a user drives it: ticks in the
// lists, an address typed, Select All, OK and the overlap warning.
#include "app/controls/NumericEdit.h"
#include "app/search/UserDefinedPacketDlg.h"
#include "app/sequencer/PacketBitFormatter.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/uiaction.h>

namespace {

using testsupport::FindChild;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::ScreenCentre;
using testsupport::Stepper;

void ClickAt(const wxPoint& at)
{
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpUntil([&] { return wxGetMousePosition() == at; });
    sim.MouseClick();
    PumpFor(100);
}

// A list item's rectangle, found through the list's own hit test.
wxRect ItemRect(wxCheckListBox* list, int item)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < list->GetClientSize().y; ++y)
        if (list->HitTest(wxPoint(40, y)) == item) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    EXPECT_GE(top, 0) << "item " << item << " not shown";
    return wxRect(0, top, list->GetClientSize().x, bottom - top + 1);
}

// Ticks a list's item with a click on its check box.
void Tick(wxCheckListBox* list, int item)
{
    const bool before = list->IsChecked(item);
    const wxRect row = ItemRect(list, item);
    // The check box sits at the row's left; a click there toggles it.
    const wxPoint at = list->ClientToScreen(wxPoint(row.x + 10, row.y + row.height / 2));
    ClickAt(at);
    if (list->IsChecked(item) == before) {
        // Some themes toggle only on the row's text: select it, then the space bar.
        ClickAt(list->ClientToScreen(wxPoint(row.x + 40, row.y + row.height / 2)));
        if (list->IsChecked(item) == before) {
            wxUIActionSimulator().Char(' ');
            PumpFor(100);
        }
    }
    EXPECT_NE(before, list->IsChecked(item)) << "item " << item;
}

void Type(wxWindow* edit, const char* text)
{
    ClickAt(ScreenCentre(edit));
    auto* entry = dynamic_cast<wxTextCtrl*>(edit);
    entry->SelectAll();
    wxUIActionSimulator().Text(text);
    PumpUntil([&] { return entry->GetValue() == text; });
}

CUserDefinedPacketDlg* OpenDialog()
{
    auto* dialog = dynamic_cast<CUserDefinedPacketDlg*>(wxWindow::FindWindowById(CUserDefinedPacketDlg::kDialogId));
    return dialog && dialog->IsModal() && dialog->IsShownOnScreen() ? dialog : nullptr;
}

TEST(UserDefinedPacketDialog, TokensWithAnAddressThenOverlapWarningAccepted)
{
    CPacketBitFormatter formatter;
    platform::ScriptedMessageBoxes boxes({IDOK});
    CUserDefinedPacketDlg dialog(nullptr, formatter);
    int stage = 0;
    wxImage shot;
    Stepper stepper([&] {
        CUserDefinedPacketDlg* open = OpenDialog();
        if (!open)
            return false;
        auto* token = FindChild<wxCheckListBox>(open, CUserDefinedPacketDlg::kTokenListId);
        auto* address = FindChild<CNumericEdit>(open, CUserDefinedPacketDlg::kAddressId);
        auto* endpoint = FindChild<CNumericEdit>(open, CUserDefinedPacketDlg::kEndpointId);
        switch (stage) {
        case 0:
            PumpFor(200);
            // Opened with a short pattern: no ticks, don't-care address and endpoint.
            EXPECT_EQ("XX", address->GetValue());
            EXPECT_EQ("XXXX", endpoint->GetValue());
            Tick(token, 0);  // Token Out
            Tick(token, 3);  // Setup
            EXPECT_TRUE(address->IsEnabled());
            Type(address, "FF");
            Type(endpoint, "0011");
            // Leaving the address keeps seven bits of it.
            ClickAt(ScreenCentre(FindChild<wxButton>(open, CUserDefinedPacketDlg::kSelectAllId + 3)) + wxPoint(0, 40));
            PumpUntil([&] { return address->GetValue() == "7F"; });
            EXPECT_EQ("7F", address->GetValue());
            shot = testsupport::CaptureScreen(open->GetScreenRect());
            testsupport::SaveWindowCapture(open, "user-defined-packet.png");
            ClickAt(ScreenCentre(FindChild<wxButton>(open, wxID_OK)));
            stage = 1;
            return true;
        default:
            return true;
        }
    });
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_TRUE(stepper.Done());
    ASSERT_TRUE(shot.IsOk());
    EXPECT_GT(testsupport::CountColours(shot).colours, 2u);

    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Overlap Warning", boxes.Last().caption);
    EXPECT_EQ(MB_ICONEXCLAMATION, boxes.Last().icon());
    EXPECT_EQ(MB_OKCANCEL, boxes.Last().buttons());
    EXPECT_EQ("Your selection automatically includes these packets: \n\n"
              "1 - Token Out\n2 - SOF\n3 - Token In\n4 - Setup\n\n Do you want to proceed?",
              boxes.Last().text);
    // SOF joined the merge: its frame-number bits stand where the address is.
    const CString pattern = dialog.m_strPattern;
    ASSERT_EQ(24, pattern.GetLength());
    EXPECT_EQ(CString("XX01"), pattern.Mid(4, 4));
    for (int pid : {1, 5, 9, 13})
        EXPECT_TRUE(dialog.GetSelection()[pid]) << pid;
}

TEST(UserDefinedPacketDialog, PatternPreselectsAndDataTicksDisableTheEdits)
{
    CPacketBitFormatter formatter;
    platform::ScriptedMessageBoxes boxes;
    CUserDefinedPacketDlg dialog(nullptr, formatter);
    // Token In, address 0x2A, endpoint 0101 (check nibble, PID, ENDP0 ADDR6..0, CRC5, ENDP3..1).
    dialog.m_strPattern = CString("01101001") + "1" + "0101010" + "XXXXX" + "010";
    bool checked = false;
    int stage = 0;
    Stepper stepper([&] {
        CUserDefinedPacketDlg* open = OpenDialog();
        if (!open)
            return false;
        auto* token = FindChild<wxCheckListBox>(open, CUserDefinedPacketDlg::kTokenListId);
        auto* data = FindChild<wxCheckListBox>(open, CUserDefinedPacketDlg::kTokenListId + 1);
        auto* address = FindChild<CNumericEdit>(open, CUserDefinedPacketDlg::kAddressId);
        auto* endpoint = FindChild<CNumericEdit>(open, CUserDefinedPacketDlg::kEndpointId);
        if (stage == 0) {
            PumpFor(200);
            EXPECT_TRUE(token->IsChecked(1));
            EXPECT_FALSE(token->IsChecked(0));
            EXPECT_EQ("2A", address->GetValue());
            EXPECT_EQ("0101", endpoint->GetValue());
            // Select All under the Data list: the edits no longer apply.
            ClickAt(ScreenCentre(FindChild<wxButton>(open, CUserDefinedPacketDlg::kSelectAllId + 1)));
            for (unsigned i = 0; i < data->GetCount(); ++i)
                EXPECT_TRUE(data->IsChecked(i));
            EXPECT_FALSE(address->IsEnabled());
            EXPECT_FALSE(endpoint->IsEnabled());
            // Reset All clears every list and enables them again.
            ClickAt(ScreenCentre(FindChild<wxButton>(open, CUserDefinedPacketDlg::kResetAllId)));
            EXPECT_FALSE(token->IsChecked(1));
            EXPECT_TRUE(address->IsEnabled());
            Tick(data, 0);  // Data0
            EXPECT_FALSE(address->IsEnabled());
            checked = true;
            ClickAt(ScreenCentre(FindChild<wxButton>(open, wxID_OK)));
            stage = 1;
        }
        return true;
    });
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_TRUE(checked);
    EXPECT_EQ(0u, boxes.Count());
    // Data0 alone: check nibble 1100, PID 0011.
    EXPECT_EQ(CString("11000011"), dialog.m_strPattern.Left(8));
}

} // namespace
