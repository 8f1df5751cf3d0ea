// The plain Select Device list (mode 0 of the device list) under a display.
#include "devselect/DialogParts.h"
#include "devselect/SelectDeviceDlg.h"
#include "devselect/ZEMHwList.h"

#include "GuiSteps.h"
#include "devselect/SelectionLab.h"

namespace {

using namespace devtest;
using devselect::CSelectDeviceDlg;

using PlainListDialog = SelectionLab;

// The point lies 40 pixels into the row and halfway down it: a row at y 20 with a height of 18 is
// clicked at y 29.
wxPoint RowPoint(wxListCtrl* list, long row)
{
    wxRect rect;
    list->GetItemRect(row, rect);
    return wxPoint(rect.x + 40, rect.y + rect.height / 2);
}

// GetItemText without a column reads the first one, which holds the address; -1 means that the
// board is not listed.
long RowOfMac(wxListCtrl* list, const char* mac)
{
    for (long i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i) == mac)
            return i;
    return -1;
}

// The held board is clicked before the free one, so OK is seen staying off for a selected row
// before it comes on.
TEST_F(PlainListDialog, AFreeBoardIsChosenWithRealClicks)
{
    PlugSingles();
    ConnectParallelBoard();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB | ZEM_PORT_EPP);
    CZEMHwList hw(dm);
    hw.Initialize(0, 0);
    CSelectDeviceDlg* dialog = hw.GetPlainDialog();
    ASSERT_NE(dialog, nullptr);
    wxListCtrl* list = dialog->GetList();
    auto* ok = testsupport::FindChild<wxButton>(dialog, wxID_OK);
    long freeRow = -1, heldRow = -1;
    Steps steps(dialog, {
        // Shown, and the one automatic scan round made.
        [&] { return dialog->IsShownOnScreen() && dialog->ScanRounds() == 1 && !dialog->IsScanning(); },
        [&] {
            EXPECT_EQ(dialog->GetTitle(), "Select Device");
            EXPECT_EQ(list->GetColumnCount(), 4);
            wxListItem heading;
            // The mask says which fields GetColumn fills in; without it the heading would come
            // back without its text.
            heading.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(2, heading);
            EXPECT_EQ(heading.GetText(), "Connection Type");
            // Two single boards on USB and the one on the parallel port.
            EXPECT_EQ(list->GetItemCount(), 3);
            freeRow = RowOfMac(list, "000A0000000A");
            heldRow = RowOfMac(list, "000A0000000B");
            EXPECT_GE(freeRow, 0);
            EXPECT_GE(heldRow, 0);
            wxListItem cell;
            // An item is read by its row and column together, and both must be set before GetItem
            // is called. Column 1 says "Yes" for the board held elsewhere.
            cell.SetId(heldRow);
            cell.SetColumn(1);
            cell.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
            list->GetItem(cell);
            EXPECT_EQ(cell.GetText(), "Yes");
            EXPECT_FALSE(ok->IsEnabled());  // nothing chosen yet
            EXPECT_FALSE(testsupport::FindChild<wxWindow>(dialog, devselect::kIdProgress)->IsShown());
            EXPECT_FALSE(testsupport::FindChild<wxWindow>(dialog, devselect::kIdNoDevice)->IsShown());
            EXPECT_FALSE(testsupport::FindChild<wxWindow>(dialog, devselect::kIdHint)->IsShown());
            // The board held by the other process: selectable, OK stays off.
            ClickAt(list, RowPoint(list, heldRow));
            return true;
        },
        [&] {
            // The selection itself must have worked; otherwise OK being off would prove nothing
            // about the held board.
            EXPECT_TRUE(list->GetItemState(heldRow, wxLIST_STATE_SELECTED));
            EXPECT_FALSE(ok->IsEnabled());
            ClickAt(list, RowPoint(list, freeRow));
            return true;
        },
        [&] {
            EXPECT_TRUE(ok->IsEnabled());
            testsupport::SaveWindowCapture(dialog, "select-device.png");
            ClickCentre(ok);
            return true;
        },
    });
    EXPECT_EQ(hw.SelectDevice(0xFF, 0), 1);
    EXPECT_TRUE(steps.Done()) << "stopped before step " << steps.Reached();
    CByteArray chosen;
    ASSERT_EQ(hw.GetDeviceIndex(chosen), 1);
    EXPECT_EQ(chosen[0], dm->GetDeviceIndex(Id(ZEM_PORT_USB, kMacFree)));
    // The form without an argument gives the same index as the first entry of the array.
    EXPECT_EQ(hw.GetDeviceIndex(), chosen[0]);
}

// With multiple selection allowed, the rows are clicked from the bottom up, to show that the order
// of the clicks does not decide the order of the result.
TEST_F(PlainListDialog, SeveralBoardsComeBackInListOrder)
{
    PlugSingles();
    Release();  // both boards free
    ConnectParallelBoard();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB | ZEM_PORT_EPP);
    CZEMHwList hw(dm);
    // The second argument is 700 here, and at least two scan rounds are expected; the other plain
    // list tests pass 0 and expect exactly one.
    hw.Initialize(0, 700);
    CArray<LONGLONG, LONGLONG> last;
    last.Add(Id(ZEM_PORT_USB, kMacHeld));
    // The last board is set before the dialog runs, so that its row can be preselected once the
    // scans are over.
    hw.SetLastConnectedDeviceId(last);
    CSelectDeviceDlg* dialog = hw.GetPlainDialog();
    wxListCtrl* list = dialog->GetList();
    auto* ok = testsupport::FindChild<wxButton>(dialog, wxID_OK);
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen() && dialog->IsScanning(); },
        [&] {
            // While scanning: the progress bar and its text are shown.
            EXPECT_TRUE(testsupport::FindChild<wxWindow>(dialog, devselect::kIdProgress)->IsShown());
            EXPECT_TRUE(testsupport::FindChild<wxWindow>(dialog, devselect::kIdFinding)->IsShown());
            return true;
        },
        [&] { return !dialog->IsScanning(); },
        [&] {
            EXPECT_GE(dialog->ScanRounds(), 2);
            // The last board is preselected and OK is on.
            const long held = RowOfMac(list, "000A0000000B");
            EXPECT_TRUE(list->GetItemState(held, wxLIST_STATE_SELECTED));
            EXPECT_TRUE(ok->IsEnabled());
            // The hint, in its blue.
            auto* hint = testsupport::FindChild<wxWindow>(dialog, devselect::kIdHint);
            EXPECT_TRUE(hint->IsShown());
            // The hint is checked by its pixels on the screen, so it needs time to be painted
            // first.
            testsupport::PumpFor(100);
            EXPECT_TRUE(ShowsColour(hint->GetScreenRect(), devselect::HintColour(), 40));
            // The bottom row first, then the top row with Ctrl.
            ClickAt(list, RowPoint(list, 2));
            // The plain click on row 2 replaces the preselection and the Ctrl click adds row 0,
            // which leaves two of the three rows selected.
            ClickAt(list, RowPoint(list, 0), true);
            return true;
        },
        [&] {
            EXPECT_EQ(list->GetSelectedItemCount(), 2);
            ClickCentre(ok);
            return true;
        },
    });
    // Again 1 for an accepted dialog, not for the two boards chosen.
    EXPECT_EQ(hw.SelectDevice(0xFF, devselect::kSelectMulti), 1);
    EXPECT_TRUE(steps.Done()) << "stopped before step " << steps.Reached();
    CByteArray chosen;
    ASSERT_EQ(hw.GetDeviceIndex(chosen), 2);
    // The bottom row was clicked first, yet the lower index comes first; it belongs to the
    // parallel board in the top row.
    EXPECT_LT(chosen[0], chosen[1]);
    EXPECT_EQ(chosen[0], dm->GetDeviceIndex(Id(ZEM_PORT_EPP, {1, 0, 0, 0, 0, 0})));
}

// Nothing is plugged in, so the scan round ends with an empty list and Cancel is the only way out
// that the test takes.
TEST_F(PlainListDialog, AnEmptyListSaysSoAndCancelChoosesNothing)
{
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    CZEMHwList hw(dm);
    hw.Initialize(0, 0);
    CSelectDeviceDlg* dialog = hw.GetPlainDialog();
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen() && dialog->ScanRounds() == 1 && !dialog->IsScanning(); },
        [&] {
            auto* none = testsupport::FindChild<wxStaticText>(dialog, devselect::kIdNoDevice);
            EXPECT_TRUE(none->IsShown());
            EXPECT_EQ(none->GetLabel(), "No board was found.");
            EXPECT_FALSE(testsupport::FindChild<wxButton>(dialog, wxID_OK)->IsEnabled());
            ClickCentre(testsupport::FindChild<wxButton>(dialog, wxID_CANCEL));
            return true;
        },
    });
    EXPECT_EQ(hw.SelectDevice(0xFF, 0), 0);
    EXPECT_TRUE(steps.Done());
    CByteArray chosen;
    EXPECT_EQ(hw.GetDeviceIndex(chosen), 0);
    // With nothing chosen the array stays empty and the single index is 0xFF, so a caller must
    // check for that value before using it.
    EXPECT_EQ(hw.GetDeviceIndex(), 0xFF);
}

} // namespace
