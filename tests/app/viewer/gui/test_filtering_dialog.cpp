// The Filtering dialog as a user gets it: opened from the Trace menu and
// the filtering toolbar's button over the example trace, changed with real
// clicks, and the pane's filter checked after OK and after Cancel.
#include "app/capture/SplitsFilterData.h"
#include "app/controls/CheckControls.h"
#include "app/search/FilteringDlg.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/USBSetting.h"
#include "app/viewer/TracePaneFiltering.h"
#include "app/viewer/TraceViewMenus.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <wx/time.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;

// Fixture that opens the dialog over the example trace and compares two filters: the pane's own
// and the application's. The steps given to WithDialog run while the opening call is still inside
// the dialog's modal loop.
class FilteringDialogTest : public testsupport::CTraceShellTest
{
protected:
    FilteringDialogTest() : CTraceShellTest("filtering-dialog.smp") {}

    CTraceViewerPane* Pane() const { return m_view->GetPane(); }
    // Returns a reference into the application's settings, not a copy. Writing through it changes
    // the filter for the whole program, which is why the tests that change it put a default one
    // back at the end.
    CSplitsFilterData& AppFilter() { return COstrelvaApp::Get()->GetSettings().GetViewFilter(); }

    static CFilteringDlg* ShownDialog()
    {
        return testsupport::ShownModal<CFilteringDlg>();
    }
    static void ClickAt(const wxPoint& screen) { testsupport::ClickAtScreen(screen); }
    static void Click(wxWindow* control) { testsupport::ClickControl(control); }

    // Runs the dialog's steps once it is on screen, while open() opens it.
    // A dialog that does not come on screen within 20 s is closed, and the
    // steps count as not run.
    bool WithDialog(const std::function<void(CFilteringDlg&)>& steps, const std::function<void()>& open)
    {
        return testsupport::WithModalDialog<CFilteringDlg>(steps, open);
    }
    // Sends the command to the frame as a menu choice would. For a command that opens a modal
    // dialog the call comes back after the dialog has closed.
    void MenuCommand(int command)
    {
        wxCommandEvent event(wxEVT_MENU, viewer::MenuIdOfCommand(command));
        event.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(event);
    }
    static bool PumpUntil(const std::function<bool()>& done) { return testsupport::PumpUntil(done); }
};

TEST_F(FilteringDialogTest, TheTraceMenuOpensItAndOkHidesWhatWasClicked)
{
    ASSERT_NE(Open(), nullptr);
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(viewer::MenuIdOfCommand(33376));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "Filtering Dialog");
    // The example must start with its SOFs shown, or the check after OK would prove nothing.
    ASSERT_FALSE(Pane()->GetFilterSettings().GetHideSOFs());

    // Filled while the dialog is open and checked after it has closed, when its controls can no
    // longer be asked.
    wxString caption;
    wxString firstDevice;
    bool sofsEnabled = false;
    bool port2Enabled = true;
    unsigned fieldCount = 0;
    ASSERT_TRUE(WithDialog(
        [&](CFilteringDlg& dialog) {
            caption = dialog.GetTitle();
            fieldCount = dialog.GetFieldsList()->GetCount();
            wxTreeItemIdValue cookie;
            CCheckTreeCtrl* devices = dialog.GetDeviceList();
            const wxTreeItemId first = devices->GetFirstChild(devices->GetRootItem(), cookie);
            firstDevice = devices->GetItemText(first);
            sofsEnabled = dialog.GetBox(filtering::kSofs)->IsEnabled();
            port2Enabled = dialog.GetBox(filtering::kPort2)->IsEnabled();
            testsupport::SaveWindowCapture(&dialog, "filtering_dialog.png");
            // The SOFs box, then the first device's check box (left of its
            // text), then OK.
            Click(dialog.GetBox(filtering::kSofs));
            wxRect text;
            ASSERT_TRUE(devices->GetBoundingRect(first, text, true));
            // The check box has no rectangle of its own to ask for, so the click goes 9 pixels
            // left of the text at half its height: text at 40, 10 and 16 high is clicked at 31,
            // 18.
            ClickAt(devices->ClientToScreen(wxPoint(text.x - 9, text.y + text.height / 2)));
            Click(dialog.FindWindow(wxID_OK));
        },
        [&] { MenuCommand(33376); }));
    EXPECT_EQ(caption, "Filtering");
    EXPECT_EQ(fieldCount, 23u);
    EXPECT_EQ(firstDevice, "Device ( 000 )");
    EXPECT_TRUE(sofsEnabled);
    EXPECT_FALSE(port2Enabled) << "the example has no port-2 traffic";

    // The pane, the display settings and the application took the result.
    EXPECT_TRUE(Pane()->GetFilterSettings().GetHideSOFs());
    EXPECT_TRUE(AppFilter().GetHideSOFs());
    // Compares addresses: the display settings must point at the pane's own filter, not at an
    // equal copy that later changes would miss.
    EXPECT_EQ(Pane()->GetDisplaySettings()->GetFilterData(), &Pane()->GetFilterSettings());
    // Ticking the device in the tree has to filter all of its endpoints, numbers 0 to 15.
    for (BYTE ep = 0; ep < 16; ++ep)
        EXPECT_TRUE(AppFilter().IsEndpointFiltered(0, ep)) << int(ep);
    AppFilter() = CSplitsFilterData();
}

TEST_F(FilteringDialogTest, TheToolbarButtonOpensItAndResetAllThenCancelChangesNothing)
{
    ASSERT_NE(Open(), nullptr);
    // The filter is given a device and a box that are set beforehand, so that Reset All has
    // something to clear and Cancel something to keep.
    AppFilter().SetDeviceFiltered(3, TRUE);
    AppFilter().SetHideKeepAlives(1);
    Pane()->RefreshAfterFilterChange();
    PumpFor(150);
    // A copy, taken after the refresh, so that it holds what the pane uses when the dialog opens.
    const CSplitsFilterData before = Pane()->GetFilterSettings();

    int stateOfDevice3 = -1;
    bool keepAlivesChecked = false;
    ASSERT_TRUE(WithDialog(
        [&](CFilteringDlg& dialog) {
            const auto& devices = dialog.GetChoices()->Devices();
            // The state stays -1 when the dialog does not list device 3, and the check after the
            // dialog then fails.
            for (const auto& d : devices)
                if (d.address == 3)
                    stateOfDevice3 = d.state;
            keepAlivesChecked = dialog.GetBox(filtering::kKeepAlives)->GetValue();
            Click(dialog.FindWindow(CFilteringDlg::kResetAllId));
            // Shows that Reset All really cleared the box; without this, a button that did nothing
            // would pass the checks after Cancel as well.
            EXPECT_FALSE(dialog.GetBox(filtering::kKeepAlives)->GetValue());
            Click(dialog.FindWindow(wxID_CANCEL));
        },
        [&] { MenuCommand(33327); }));
    EXPECT_EQ(stateOfDevice3, filtering::kChecked);
    EXPECT_TRUE(keepAlivesChecked);
    EXPECT_FALSE(Pane()->GetFilterSettings().IsDifferent(before));
    EXPECT_TRUE(AppFilter().IsEndpointFiltered(3, 0));
    EXPECT_TRUE(AppFilter().GetHideKeepAlives());
    AppFilter() = CSplitsFilterData();
}

TEST_F(FilteringDialogTest, CtrlFInTheRowsOpensItAndOkTakesTheClick)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_FALSE(Pane()->GetFilterSettings().GetHideSOFs());
    ASSERT_TRUE(WithDialog(
        [&](CFilteringDlg& dialog) {
            Click(dialog.GetBox(filtering::kSofs));
            Click(dialog.FindWindow(wxID_OK));
        },
        [&] {
            // The simulated key goes to the focused window, so the rows take the focus first and
            // the pump lets that happen before the key is sent.
            Pane()->GetRowWindow()->SetFocus();
            PumpFor(50);
            wxUIActionSimulator().Char('F', wxMOD_CONTROL);
        }));
    EXPECT_TRUE(Pane()->GetFilterSettings().GetHideSOFs());
    AppFilter() = CSplitsFilterData();

    // With filtering off the key opens nothing (a dialog that opens all
    // the same is closed again).
    Pane()->OnToggleFiltering();
    PumpFor(100);
    bool opened = false;
    // Set up before the key is sent, because a modal dialog would hold the test inside the pump
    // below and nothing after it could close the dialog.
    testsupport::Stepper guard([&] {
        if (CFilteringDlg* dialog = ShownDialog()) {
            opened = true;
            dialog->EndModal(wxID_CANCEL);
            return true;
        }
        return false;
    });
    Pane()->GetRowWindow()->SetFocus();
    PumpFor(50);
    wxUIActionSimulator().Char('F', wxMOD_CONTROL);
    // There is no event to wait for when nothing should open, so the test gives the dialog a fixed
    // time in which it could appear.
    PumpFor(400);
    EXPECT_FALSE(opened);
    Pane()->OnToggleFiltering();
}

TEST_F(FilteringDialogTest, TheCommandsAreOfferedOnlyWhileFilteringIsOn)
{
    ASSERT_NE(Open(), nullptr);
    // Asks the view for a command's state as the toolkit does for menus and tool buttons. A fresh
    // update event reads as disabled until a handler enables it, so the checks for true also show
    // that the view answers for the command.
    auto enabled = [&](int command) {
        wxUpdateUIEvent update(viewer::MenuIdOfCommand(command));
        update.SetEventObject(m_frame);
        m_view->ProcessEvent(update);
        return update.GetEnabled();
    };
    EXPECT_TRUE(enabled(33327));
    EXPECT_TRUE(enabled(33376));
    // Switches filtering off for the two checks that follow; the same call at the end switches it
    // on again.
    Pane()->OnToggleFiltering();
    PumpFor(100);
    EXPECT_FALSE(enabled(33327));
    EXPECT_FALSE(enabled(33376));
    Pane()->OnToggleFiltering();
}

} // namespace
