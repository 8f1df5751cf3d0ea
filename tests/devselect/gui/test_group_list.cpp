// The Select Device list of device groups (mode 2 of the device list) under
// a display.
#include "devselect/GroupSelectDlg.h"
#include "devselect/ZEMHwList.h"
#include "hal/ZEMDeviceGroup.h"
#include "platform/MessageBox.h"

#include "GuiSteps.h"
#include "devselect/SelectionLab.h"

#include <wx/textctrl.h>

namespace {

using namespace devtest;
using devselect::CGroupSelectDlg;

using GroupDialog = SelectionLab;

// Linear search over the model's rows by their first column; the first match wins and -1 means the
// text is not listed. Rows are looked up again at each use, because a scan or a new group can move
// them.
int RowOfText(const CGroupSelectDlg* dialog, const char* text)
{
    const auto& rows = dialog->GetModel().Rows();
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].FirstColumn() == text)
            return static_cast<int>(r);
    return -1;
}

// The click goes to the middle of the row's cell in column 1 and is sent to the main window, the
// child of the control that shows the rows. With ctrl set it adds the row to the selection instead
// of replacing it.
void ClickRow(CGroupSelectDlg* dialog, int row, bool ctrl = false)
{
    wxDataViewCtrl* tree = dialog->GetTree();
    const wxRect rect = tree->GetItemRect(dialog->ItemOfRow(row), tree->GetColumn(1));
    wxWindow* main = tree->GetMainWindow();
    ClickAt(main, wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2), ctrl);
}

// The steps are set up first and run while SelectDevice shows the dialog: hold a refused choice,
// pick three boards, cascade them, rename the group, press OK. The results are read from the list
// and the manager afterwards.
TEST_F(GroupDialog, BoardsAreCascadedRenamedAndChosenAsOneGroup)
{
    PlugSingles();
    PlugDuals(false);
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    CZEMDeviceGroup stored;
    stored.SetZEMGroupName("Stored");
    stored.SetZEMGroupDeviceID(Id(ZEM_PORT_USB, kMacFree));
    // The manager gets the stored group before SetLastConnectedGroup is called, and the dialog
    // must then hold exactly that one group, before it has been shown at all.
    dm->SetSerializedGroup(&stored);
    CZEMHwList hw(dm);
    hw.Initialize(2, 0);
    hw.SetLastConnectedGroup();
    CGroupSelectDlg* dialog = hw.GetGroupDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetStoredGroups().size(), 1u);
    EXPECT_EQ(dialog->GetStoredGroups()[0].name, "Stored");
    auto* ok = testsupport::FindChild<wxButton>(dialog, wxID_OK);
    auto* cascade = testsupport::FindChild<wxWindow>(dialog, devselect::kIdCascade);
    auto* breakButton = testsupport::FindChild<wxWindow>(dialog, devselect::kIdBreak);
    auto* rename = testsupport::FindChild<wxWindow>(dialog, devselect::kIdRename);
    platform::ScriptedMessageBoxes boxes;
    // These outlive the single steps: the lambdas capture them by reference and run later, inside
    // SelectDevice. The group's row is found in one step and used in the following ones.
    int groupRow = -1;
    int firstClickPolls = 0;
    // A step that returns true hands over to the next one; a step that returns false is polled
    // again. This is how the test waits for the dialog without blocking its events.
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen() && dialog->ScanRounds() >= 1 && !dialog->IsScanning(); },
        [&] {
            EXPECT_EQ(dialog->GetTree()->GetColumnCount(), 5u);
            EXPECT_EQ(dialog->GetTree()->GetColumn(4)->GetTitle(), "Alias Name");
            EXPECT_EQ(cascade->GetToolTipText(), "Press this button to cascade selected devices.");
            // The first row is selected; the held board cannot be chosen.
            ClickRow(dialog, RowOfText(dialog, "000A0000000B"));
            return true;
        },
        [&] {
            // On a loaded machine the click lands a moment later, or is lost
            // when it came before the tree took the pointer: click again now
            // and then.
            const std::vector<int> chosen = dialog->SelectedRows();
            if (chosen.size() != 1 || chosen[0] != RowOfText(dialog, "000A0000000B")) {
                // The click is repeated on polls 40, 80, 120 and so on, so a click that is merely
                // late has time to land first.
                if (++firstClickPolls % 40 == 0)
                    ClickRow(dialog, RowOfText(dialog, "000A0000000B"));
                return false;
            }
            // The held board can be selected, but neither OK nor Cascade may come on for it.
            EXPECT_FALSE(ok->IsEnabled());
            EXPECT_FALSE(cascade->IsEnabled());
            // Three free boards, the free single board first.
            ClickRow(dialog, RowOfText(dialog, "000A0000000A"));
            // The plain click before this one drops the held board from the selection; the two
            // Ctrl clicks then add to it, which gives three rows.
            ClickRow(dialog, RowOfText(dialog, "000A00000020"), true);
            ClickRow(dialog, RowOfText(dialog, "000A00000030"), true);
            return true;
        },
        [&] {
            // Simulated clicks are handled later, so the buttons are checked only once all three
            // rows are selected.
            if (dialog->SelectedRows().size() != 3u)
                return false;
            EXPECT_TRUE(ok->IsEnabled());
            EXPECT_TRUE(cascade->IsEnabled());
            ClickCentre(cascade);
            return true;
        },
        [&] {
            groupRow = dialog->GetModel().LastGroupRow();
            // ASSERT_GE returns without a value and would not compile in a lambda that returns
            // bool. So the check is an EXPECT, and the test of the row below keeps this step from
            // indexing the rows with -1.
            EXPECT_GE(groupRow, 0);
            if (groupRow < 0)
                return true;
            const auto& head = dialog->GetModel().Rows()[static_cast<size_t>(groupRow)];
            EXPECT_EQ(head.name, "Group");
            EXPECT_EQ(head.DeviceTypeText(), "Board 0220 , Cascaded");
            // The new group must already be open, with its own buttons on; Cascade goes off
            // because the boards are now in a group.
            EXPECT_TRUE(dialog->GetTree()->IsExpanded(dialog->ItemOfRow(groupRow)));
            EXPECT_TRUE(breakButton->IsEnabled());
            EXPECT_TRUE(rename->IsEnabled());
            EXPECT_FALSE(cascade->IsEnabled());
            // Rename: the name is typed in place.
            ClickCentre(rename);
            return true;
        },
        [&] {
            // The in-place editor over the name, its text selected.
            if (!dialog->GetNameEditor() || !dialog->GetNameEditor()->HasFocus())
                return false;
            EXPECT_EQ(dialog->GetNameEditor()->GetValue(), "Group");
            testsupport::SaveWindowCapture(dialog, "group-rename.png");
            wxUIActionSimulator sim;
            // The keys go to whichever window has the focus, hence the wait for the editor's focus
            // above. The typed text replaces the selected "Group", so the name becomes "Bench" and
            // not "GroupBench".
            sim.Text("Bench");
            sim.Char(WXK_RETURN);
            return true;
        },
        [&] {
            // The Return key is handled later too; the step waits until the new name has reached
            // the model.
            if (dialog->GetModel().Rows()[static_cast<size_t>(groupRow)].name != "Bench")
                return false;
            testsupport::SaveWindowCapture(dialog, "group-select.png");
            ClickRow(dialog, groupRow);
            return true;
        },
        [&] {
            EXPECT_TRUE(ok->IsEnabled());
            ClickCentre(ok);
            return true;
        },
    });
    // This call blocks while the steps run. The 1 means that OK was accepted, not how many boards
    // were chosen: here it stands for a group of three.
    EXPECT_EQ(hw.SelectDevice(0xFF, 0x08), 1);
    EXPECT_TRUE(steps.Done()) << "stopped before step " << steps.Reached();
    EXPECT_EQ(boxes.Count(), 0u);
    CByteArray chosen;
    ASSERT_EQ(hw.GetDeviceIndex(chosen), 1);
    // In this mode the chosen number is an index among the manager's groups, not among its
    // devices.
    CZEMDeviceGroup* group = dm->GetZEMDeviceGroup(chosen[0]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetZEMGroupName(), "Bench");
    ASSERT_EQ(group->GetNumOfDevices(), 3);
    EXPECT_EQ(group->GetZEMGroupDeviceID(0), Id(ZEM_PORT_USB, kMacFree));
}

TEST_F(GroupDialog, AGroupBrokenAgainAndAnEmptyNameRefused)
{
    PlugDuals(false);
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    auto* pair = new CZEMDeviceGroup;
    pair->SetZEMGroupName("Pair");
    pair->SetZEMGroupDeviceID(Id(ZEM_PORT_USB, kMacDual1));
    pair->SetZEMGroupDeviceID(Id(ZEM_PORT_USB, kMacDual1Second));
    dm->SetZEMDeviceGroup(pair);
    dm->RemoveDeviceFromDeviceGroups(Id(ZEM_PORT_USB, kMacDual1));
    dm->RemoveDeviceFromDeviceGroups(Id(ZEM_PORT_USB, kMacDual1Second));
    // Counted with the pair already in place, as the base for the check after Break.
    const int groups = dm->GetZEMGroupsNo();
    CZEMHwList hw(dm);
    hw.Initialize(2, 0);
    CGroupSelectDlg* dialog = hw.GetGroupDialog();
    platform::ScriptedMessageBoxes boxes;
    int firstClickPolls = 0;
    int renamePolls = 0;
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen() && dialog->ScanRounds() >= 1 && !dialog->IsScanning(); },
        [&] {
            // The rescan kept the pair.
            EXPECT_EQ(RowOfText(dialog, "Pair"), dialog->GetModel().LastGroupRow());
            ClickRow(dialog, RowOfText(dialog, "Pair"));
            return true;
        },
        [&] {
            // The first click may land late or be lost on a loaded machine
            // (see above): Rename only once the pair is really chosen.
            const std::vector<int> chosen = dialog->SelectedRows();
            if (chosen.size() != 1 || chosen[0] != RowOfText(dialog, "Pair")) {
                // Same pacing as in the test above: a new click on every 40th poll only.
                if (++firstClickPolls % 40 == 0)
                    ClickRow(dialog, RowOfText(dialog, "Pair"));
                return false;
            }
            ClickCentre(testsupport::FindChild<wxWindow>(dialog, devselect::kIdRename));
            return true;
        },
        [&] {
            if (!dialog->GetNameEditor() || !dialog->GetNameEditor()->HasFocus()) {
                // Rename is pressed again only while there is no editor. Once the editor exists
                // and merely lacks the focus, the step just waits, and such polls are not counted.
                if (!dialog->GetNameEditor() && ++renamePolls % 40 == 0)
                    ClickCentre(testsupport::FindChild<wxWindow>(dialog, devselect::kIdRename));
                return false;
            }
            wxUIActionSimulator sim;
            // The whole name is selected when the editor opens, so one Delete empties it and
            // Return then submits an empty name.
            sim.Char(WXK_DELETE);
            sim.Char(WXK_RETURN);
            return true;
        },
        [&] { return boxes.Count() == 1; },
        [&] {
            EXPECT_EQ(boxes.Last().text, "Group name should have a value.");
            // The scan made the groups anew: the pair is found by its row.
            const int row = RowOfText(dialog, "Pair");
            EXPECT_GE(row, 0);
            // The row carries the index of its group, which leads to the manager's own object: the
            // refused name must not have reached it.
            EXPECT_EQ(dm->GetZEMDeviceGroup(dialog->GetModel().Rows()[static_cast<size_t>(row)].group)->GetZEMGroupName(),
                      "Pair");
            ClickRow(dialog, RowOfText(dialog, "Pair"));
            ClickCentre(testsupport::FindChild<wxWindow>(dialog, devselect::kIdBreak));
            return true;
        },
        [&] {
            // With the pair broken no group row is left, so LastGroupRow gives -1, and OK is off.
            EXPECT_EQ(dialog->GetModel().LastGroupRow(), -1);
            EXPECT_FALSE(testsupport::FindChild<wxWindow>(dialog, wxID_OK)->IsEnabled());
            ClickCentre(testsupport::FindChild<wxWindow>(dialog, wxID_CANCEL));
            return true;
        },
    });
    EXPECT_EQ(hw.SelectDevice(0xFF, 0x08), 0);
    EXPECT_TRUE(steps.Done()) << "stopped before step " << steps.Reached();
    // Breaking is not undone by Cancel.
    ASSERT_EQ(dm->GetZEMGroupsNo(), groups + 1);
    // There is one group more than before. Indices start at 0, so the old count is now the index
    // of the last group: with 3 groups before, there are 4 and the last is number 3.
    EXPECT_EQ(dm->GetZEMDeviceGroup(groups)->GetZEMGroupName(), "Group");
}

} // namespace
