// The Select Device list with the "Multilink Analyzer" option (mode 1 of the
// device list) under a display.
#include "devselect/MultilinkSelectDlg.h"
#include "devselect/ZEMHwList.h"

#include "GuiSteps.h"
#include "devselect/SelectionLab.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>

namespace {

using namespace devtest;
using devselect::CMultilinkSelectDlg;

using MultilinkDialog = SelectionLab;

// Column 0 holds the address. The result -1 is also used as a check in its own right, for a board
// that must not be listed.
int RowOfMac(wxGrid* grid, const char* mac)
{
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        if (grid->GetCellValue(r, 0) == mac)
            return r;
    return -1;
}

// CellToRect ignores scrolling, so the centre is converted to where it now lies in the grid
// window. A cell at x 300, 80 wide, has its centre at 340; with the grid scrolled by 120 the click
// belongs at 220.
wxPoint CellPoint(wxGrid* grid, int row, int col)
{
    const wxRect rect = grid->CellToRect(row, col);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(rect.x + rect.width / 2, rect.y + rect.height / 2, &x, &y);
    return wxPoint(x, y);
}

// Opens the Order editor of a row with a real key and picks an option.
bool PickOrder(wxGrid* grid, int row, const wxString& option)
{
    grid->SetFocus();
    // The grid window needs the focus, as the simulated F2 goes to the focused window; the short
    // pump lets the focus and cursor changes settle first.
    grid->GetGridWindow()->SetFocus();
    grid->SetGridCursor(row, 4);
    testsupport::PumpFor(50);
    wxUIActionSimulator sim;
    sim.Char(WXK_F2);
    if (!testsupport::PumpUntil([&] { return grid->IsCellEditControlShown(); }))
        return false;
    wxGridCellEditor* editor = grid->GetCellEditor(row, 4);
    auto* combo = dynamic_cast<wxComboBox*>(editor->GetControl());
    // GetCellEditor adds a reference that the caller must give back. The combo box stays usable
    // afterwards, since the grid keeps its own reference to the editor.
    editor->DecRef();
    if (!combo)
        return false;
    const int index = combo->FindString(option);
    if (index == wxNOT_FOUND)
        return false;
    // SetSelection sends no event, so the grid learns of the choice only when Return closes the
    // editor and its value is taken over.
    combo->SetSelection(index);
    testsupport::PumpFor(30);
    sim.Char(WXK_RETURN);
    return testsupport::PumpUntil([&] { return !grid->IsCellEditControlShown(); });
}

// Two boards get their units in the reverse of their address order, so the result shows whether
// the unit or the address decides the order.
TEST_F(MultilinkDialog, TwoDualBoardsAreLinkedInUnitOrder)
{
    PlugSingles();
    PlugDuals();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    CZEMHwList hw(dm);
    hw.Initialize(1, 0);
    CMultilinkSelectDlg* dialog = hw.GetMultilinkDialog();
    ASSERT_NE(dialog, nullptr);
    wxGrid* grid = dialog->GetGrid();
    auto* ok = testsupport::FindChild<wxButton>(dialog, wxID_OK);
    auto* box = testsupport::FindChild<wxCheckBox>(dialog, devselect::kIdMultilinkBox);
    int dual1 = -1, dual2 = -1, single = -1;
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen() && dialog->ScanRounds() >= 1 && !dialog->IsScanning(); },
        [&] {
            // Two complete dual boards are plugged in, enough for a link, so the box is on and
            // ticked and the Order column is there.
            EXPECT_TRUE(box->IsEnabled());
            EXPECT_TRUE(box->GetValue());
            EXPECT_EQ(grid->GetNumberCols(), 5);
            EXPECT_EQ(grid->GetColLabelValue(4), "Order");
            dual1 = RowOfMac(grid, "000A00000020");
            dual2 = RowOfMac(grid, "000A00000030");
            single = RowOfMac(grid, "000A0000000A");
            EXPECT_EQ(RowOfMac(grid, "000A00000040"), -1);  // its second board is missing
            // These rows are used as indices by all later steps, so each of them must have been
            // found.
            EXPECT_TRUE(dual1 >= 0 && dual2 >= 0 && single >= 0);
            // A board that cannot be linked: grey "No Select", read-only.
            EXPECT_EQ(grid->GetCellValue(single, 4), "No Select");
            EXPECT_TRUE(grid->IsReadOnly(single, 4));
            EXPECT_FALSE(ok->IsEnabled());
            // A real click makes a row current: the dark blue.
            ClickAt(grid->GetGridWindow(), CellPoint(grid, single, 1));
            return true;
        },
        [&] {
            EXPECT_EQ(dialog->GetModel().CurrentRow(), single);
            EXPECT_EQ(grid->GetCellBackgroundColour(single, 1), devselect::CurrentRowColour());
            // The cell's attribute was checked above; this part looks at the screen itself, so the
            // grid first gets time to repaint.
            testsupport::PumpFor(100);
            wxRect cell = grid->CellToRect(single, 1);
            // The rectangle is relative to the grid window and is moved to screen coordinates;
            // shrinking it by 3 pixels on each side keeps the grid lines out.
            cell.SetPosition(grid->GetGridWindow()->ClientToScreen(cell.GetPosition()));
            EXPECT_TRUE(ShowsColour(cell.Deflate(3), devselect::CurrentRowColour(), 8));
            // Another row current: the read-only cell grey again.
            ClickAt(grid->GetGridWindow(), CellPoint(grid, dual1, 1));
            return true;
        },
        [&] {
            EXPECT_EQ(grid->GetCellBackgroundColour(single, 4), devselect::ReadOnlyColour());
            EXPECT_TRUE(PickOrder(grid, dual2, "Unit 1"));
            return true;
        },
        [&] {
            EXPECT_EQ(grid->GetCellValue(dual2, 4), "Unit 1");
            EXPECT_FALSE(ok->IsEnabled());  // one unit is no link
            // The second unit completes the link, and the next step finds OK enabled.
            EXPECT_TRUE(PickOrder(grid, dual1, "Unit 2"));
            return true;
        },
        [&] {
            EXPECT_TRUE(ok->IsEnabled());
            testsupport::SaveWindowCapture(dialog, "multilink-select.png");
            ClickCentre(ok);
            return true;
        },
    });
    // One accepted dialog gives 1, while the list of indices below holds both linked boards.
    EXPECT_EQ(hw.SelectDevice(0xFF, 0x02), 1);
    EXPECT_TRUE(steps.Done()) << "stopped before step " << steps.Reached();
    CByteArray chosen;
    ASSERT_EQ(hw.GetDeviceIndex(chosen), 2);
    // Unit 1 comes first, although its address is the higher one. The manager must also have
    // stored the order, as 1 and 2.
    EXPECT_EQ(chosen[0], dm->GetDeviceIndex(Id(ZEM_PORT_USB, kMacDual2)));
    EXPECT_EQ(chosen[1], dm->GetDeviceIndex(Id(ZEM_PORT_USB, kMacDual1)));
    EXPECT_EQ(dm->GetMultiLinkOrder(Id(ZEM_PORT_USB, kMacDual2)), 1);
    EXPECT_EQ(dm->GetMultiLinkOrder(Id(ZEM_PORT_USB, kMacDual1)), 2);
}

// The list starts with one complete dual board, gains a second through Rescan and is then narrowed
// by hand. It ends with a single choice even though a link would have been possible.
TEST_F(MultilinkDialog, ABoardPluggedDuringTheRescanWidensTheList)
{
    PlugSingles();
    Plug("2-1", haltest::ScanBoard(haltest::kDualBoard, kMacDual1));
    // A dual board is listed only with its second board present, so both halves are plugged in.
    Plug("2-2", haltest::ScanBoard(haltest::kAnalyzer, kMacDual1Second));
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    CZEMHwList hw(dm);
    hw.Initialize(1, 0);
    CMultilinkSelectDlg* dialog = hw.GetMultilinkDialog();
    wxGrid* grid = dialog->GetGrid();
    auto* box = testsupport::FindChild<wxCheckBox>(dialog, devselect::kIdMultilinkBox);
    auto* ok = testsupport::FindChild<wxButton>(dialog, wxID_OK);
    int narrow = 0;
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen() && dialog->ScanRounds() >= 1 && !dialog->IsScanning(); },
        [&] {
            // One free dual board: a single choice, no Order column.
            EXPECT_FALSE(box->IsEnabled());
            EXPECT_FALSE(box->GetValue());
            EXPECT_EQ(grid->GetNumberCols(), 4);
            // The width without the Order column is kept as the base for both later size checks.
            narrow = dialog->GetSize().x;
            // The free board current: OK on; the held one: off.
            ClickAt(grid->GetGridWindow(), CellPoint(grid, RowOfMac(grid, "000A0000000B"), 1));
            return true;
        },
        [&] {
            // The held board can be made current, but that alone must not enable OK.
            EXPECT_FALSE(ok->IsEnabled());
            ClickAt(grid->GetGridWindow(), CellPoint(grid, RowOfMac(grid, "000A00000020"), 1));
            return true;
        },
        [&] {
            EXPECT_TRUE(ok->IsEnabled());
            Plug("2-3", haltest::ScanBoard(haltest::kDualBoard, kMacDual2));
            Plug("2-4", haltest::ScanBoard(haltest::kAnalyzer, kMacDual2Second));
            // Both halves of the new board are in place before Rescan is pressed, so the one scan
            // can find it complete.
            ClickCentre(testsupport::FindChild<wxButton>(dialog, devselect::kIdRescan));
            return true;
        },
        [&] { return !dialog->IsScanning() && grid->GetNumberCols() == 5; },
        [&] {
            // The wait above asks for five columns as well as for the end of the scan: right after
            // the click the scan may not have begun, and "not scanning" alone would pass too
            // early.
            EXPECT_TRUE(box->IsEnabled());
            EXPECT_TRUE(box->GetValue());
            // The Order column makes the dialog 100 pixels wider: from 500, say, to 600. Clearing
            // the box must give exactly the old width back.
            EXPECT_EQ(dialog->GetSize().x, narrow + 100);
            // Clearing the box narrows it again; the current board is chosen.
            ClickCentre(box);
            return true;
        },
        [&] {
            EXPECT_EQ(grid->GetNumberCols(), 4);
            EXPECT_EQ(dialog->GetSize().x, narrow);
            // Without the Order column the current row is the choice, so one click on it is enough
            // before OK.
            ClickAt(grid->GetGridWindow(), CellPoint(grid, RowOfMac(grid, "000A00000030"), 1));
            return true;
        },
        [&] {
            ClickCentre(ok);
            return true;
        },
    });
    EXPECT_EQ(hw.SelectDevice(0xFF, 0x02), 1);
    EXPECT_TRUE(steps.Done()) << "stopped before step " << steps.Reached();
    CByteArray chosen;
    // Only the current board comes back, not the pair that could have been linked.
    ASSERT_EQ(hw.GetDeviceIndex(chosen), 1);
    EXPECT_EQ(chosen[0], dm->GetDeviceIndex(Id(ZEM_PORT_USB, kMacDual2)));
}

} // namespace
