// The trace pane's view switches in the running shell: the filtering
// switch from the pane's button and the Trace menu (the rows and buttons
// change and change back), the idle-time column of every open trace view,
// and the endpoint and decoder assignment dialog opened from the menu.
#include "app/capture/SplitsFilterData.h"
#include "app/exerciser/NCXDialogs.h"
#include "app/hld/EndpointHLDAssignmentDlg.h"
#include "app/model/DisplaySettings.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/USBSetting.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/TracePaneFiltering.h"
#include "app/viewer/TraceViewMenus.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

namespace {

// Fixture for tests that drive the running shell on an example trace. Pane() and Rows() go through
// m_view, so a test with several open views must set m_view to the one it means before using them.
class TraceFilteringTest : public testsupport::CTraceShellTest
{
protected:
    TraceFilteringTest() : CTraceShellTest("filtering.smp") {}

    CTraceViewerPane* Pane() const { return m_view->GetPane(); }
    // Returned by reference, so a write changes the application's own filter. The pane does not
    // show such a change by itself here: the first test calls RefreshAfterFilterChange after
    // writing.
    CSplitsFilterData& AppFilter() { return COstrelvaApp::Get()->GetSettings().GetViewFilter(); }
    // A packet field the rows show (not the sync fields the trace viewer
    // never shows); -1 when none.
    int ShownField() const
    {
        const CDisplaySettings* s = Pane()->GetDisplaySettings();
        // The first match wins: ids 0 and 1 are passed over, and so are null and hidden cells.
        // With visible cells of ids 1, 5 and 7 the result is 5.
        for (int i = 0; i < s->GetPacketFieldCellCount(); ++i) {
            const CDisplayCell* field = s->GetPacketFieldCell(i);
            if (field && field->GetId() > 1 && field->m_bVisible)
                return field->GetId();
        }
        return -1;
    }
    // An id without a cell counts as not shown, so false alone does not prove that a filter hid
    // the field. The caller therefore takes its id from ShownField while the field is still
    // visible.
    bool FieldShown(int id) const
    {
        const CDisplayCell* cell = Pane()->GetDisplaySettings()->FindCell(id);
        return cell && cell->m_bVisible;
    }
    // The event is processed before ProcessWindowEvent returns. When the command opens a modal
    // dialog, this call stays inside the dialog's loop until something ends it, so a test must
    // create its Stepper before calling Command.
    void Command(int command)
    {
        wxCommandEvent event(wxEVT_MENU, viewer::MenuIdOfCommand(command));
        event.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(event);
        testsupport::PumpFor(150);
    }
    // Takes the pixels from the screen and not from the row data, so the rows must have been
    // repainted first. Callers pump events between a change and the capture.
    wxImage Rows() const { return testsupport::CaptureScreen(Pane()->GetRowWindow()->GetScreenRect()); }
};

// The assignment dialog once it runs on screen; nullptr before.
CEndpointHLDAssignmentDlg* ShownDialog()
{
    // Both conditions matter: EndModal needs a running modal loop, and the callers read or capture
    // controls that must already be on screen. The null result lets a Stepper try again later.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<CEndpointHLDAssignmentDlg*>(window); found && found->IsModal() &&
                                                                            found->IsShownOnScreen())
            return found;
    return nullptr;
}

// The size test comes first and short-circuits, which keeps std::equal from reading past the end
// of b's data. A wxImage holds three bytes per pixel, so a 200 by 100 image compares 60000 bytes.
// The match must be exact, and alpha is not compared.
bool SameImage(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

} // namespace

TEST_F(TraceFilteringTest, ThePaneButtonSwitchesFilteringOffAndTheMenuOnAgain)
{
    ASSERT_NE(Open(), nullptr);
    // The filter hides a packet field while filtering is on.
    const int field = ShownField();
    // ShownField gives -1 when no field qualifies; stopping here keeps that value from being used
    // as a field id below.
    ASSERT_GE(field, 0);
    AppFilter().SetFieldHidden(field, 1);
    Pane()->RefreshAfterFilterChange();
    testsupport::PumpFor(200);
    EXPECT_FALSE(FieldShown(field));
    EXPECT_EQ(Pane()->GetFilteringIcon(), viewer::kFilteringOnIcon);
    EXPECT_TRUE(Pane()->GetControl(viewer::kFilteringDialogButton)->IsEnabled());
    // The reference picture with the field hidden. It must differ from the rows once filtering is
    // off and match them again, pixel for pixel, once filtering is back on.
    const wxImage filtered = Rows();

    // The pane's switch: button 2567.
    auto* button = dynamic_cast<wxButton*>(Pane()->GetControl(viewer::kFilteringSwitchButton));
    ASSERT_NE(button, nullptr);
    testsupport::SendCommand(button, wxEVT_BUTTON);
    testsupport::PumpFor(200);
    EXPECT_EQ(Pane()->GetDisplaySettings()->m_nViewerFiltering, 0);
    // The pane and the application each have display settings, and the switch has to reach both.
    // Checking one alone would miss a pane that disagrees with the program.
    EXPECT_EQ(COstrelvaApp::Get()->GetSettings().GetDisplaySettings().m_nViewerFiltering, 0);
    EXPECT_EQ(Pane()->GetFilteringIcon(), viewer::kFilteringOffIcon);
    EXPECT_FALSE(Pane()->GetControl(viewer::kFilteringDialogButton)->IsEnabled());
    EXPECT_TRUE(FieldShown(field));
    const wxImage unfiltered = Rows();
    EXPECT_FALSE(SameImage(filtered, unfiltered)) << "the rows look the same with filtering off";

    // The Trace menu's check item shows the state and switches it back.
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(viewer::MenuIdOfCommand(33377));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsCheckable());
    // Check marks are set by update handlers, which otherwise wait for idle time or for the menu
    // to open. Both updates are forced here so that IsChecked reads the current state.
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    m_view->GetMenus()->GetMenu()->UpdateUI(m_view);
    // The mark has the opposite sense to the setting: the item is checked while m_nViewerFiltering
    // is 0, that is, with filtering off.
    EXPECT_TRUE(item->IsChecked());
    Command(33377);
    EXPECT_EQ(Pane()->GetDisplaySettings()->m_nViewerFiltering, 1);
    EXPECT_EQ(COstrelvaApp::Get()->GetSettings().GetDisplaySettings().m_nViewerFiltering, 1);
    EXPECT_EQ(Pane()->GetFilteringIcon(), viewer::kFilteringOnIcon);
    EXPECT_TRUE(Pane()->GetControl(viewer::kFilteringDialogButton)->IsEnabled());
    EXPECT_FALSE(FieldShown(field));
    testsupport::PumpFor(200);
    EXPECT_TRUE(SameImage(filtered, Rows()));
    // Undoes the write to the application's filter made at the start, so the hidden field does not
    // stay behind in the settings.
    AppFilter().SetFieldHidden(field, 0);
}

TEST_F(TraceFilteringTest, IdleTimeFromOneViewChangesEveryOpenTrace)
{
    ASSERT_NE(Open(), nullptr);
    CTransfersView* first = m_view;
    CTransfersView* second = Open(CopyExample("second.smp"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // The starting state is read and not assumed, so the test holds whether the column begins
    // hidden or shown. The comparison with 0 turns the stored number into a bool that can be
    // negated.
    const bool hiddenBefore = first->GetPane()->GetFilterSettings().IsFieldHidden(viewer::kIdleTimeField) != 0;

    // Opening the second trace moved m_view to it. The first view is made current again in the
    // fixture and activated in the shell, because the later Command goes to the main frame and
    // names no view.
    m_view = first;
    first->GetFrame()->Raise();
    first->Activate(true);
    testsupport::PumpFor(150);
    first->GetPane()->OnToggleIdleTime();
    testsupport::PumpFor(200);
    // The toggle was called on the first pane alone, so the second view's changed value shows that
    // the setting spread to the other open trace.
    for (CTransfersView* view : {first, second})
        EXPECT_EQ(view->GetPane()->GetFilterSettings().IsFieldHidden(viewer::kIdleTimeField) != 0, !hiddenBefore);
    EXPECT_EQ(AppFilter().IsFieldHidden(viewer::kIdleTimeField) != 0, !hiddenBefore);
    // And back, through the view's command.
    Command(33512);
    for (CTransfersView* view : {first, second})
        EXPECT_EQ(view->GetPane()->GetFilterSettings().IsFieldHidden(viewer::kIdleTimeField) != 0, hiddenBefore);
}

TEST_F(TraceFilteringTest, TheAssignmentDialogOpensFromTheMenuAndCancelChangesNothing)
{
    ASSERT_NE(Open(), nullptr);
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(viewer::MenuIdOfCommand(33495));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "Endpoint and High Level Interpretation Assignment Dialog");
    CTransfersDoc* doc = m_view->GetTraceDocument();
    const int entriesBefore = doc->GetEndpointConfig().GetCount();
    // Counts the addresses present in the trace over 0 to 127, the whole 7-bit USB address range.
    // The device grid must show one row for each, so three present addresses mean three rows.
    const int devicesInTrace = [&] {
        int n = 0;
        for (int a = 0; a < 128; ++a)
            n += doc->GetInventory().IsAddressPresent(a) ? 1 : 0;
        return n;
    }();

    wxString caption;
    // No real row count is -1, so a grid or list that was not found fails the comparisons below
    // and cannot pass as an empty one.
    int deviceRows = -1;
    int protocolRows = -1;
    wxString firstProtocol;
    wxString firstAddress;
    bool drawn = false;
    // Runs while Command is held in the dialog's modal loop. It returns false until the dialog is
    // up, then copies what it sees into the locals above, since the checks come after the dialog
    // has ended.
    testsupport::Stepper stepper([&] {
        CEndpointHLDAssignmentDlg* dialog = ShownDialog();
        if (!dialog)
            return false;
        // Gives the dialog time to paint before its pixels are captured.
        testsupport::PumpFor(150);
        caption = dialog->GetTitle();
        auto* devices = dynamic_cast<wxGrid*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID));
        auto* protocols = dynamic_cast<wxListCtrl*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_PROTOCOL_LIST));
        if (devices) {
            deviceRows = devices->GetNumberRows();
            if (deviceRows > 0)
                firstAddress = devices->GetCellValue(0, 1);
        }
        if (protocols) {
            protocolRows = protocols->GetItemCount();
            firstProtocol = protocols->GetItemText(0);
            // The list is on screen: its area is not one flat colour.
            const wxImage image = testsupport::CaptureScreen(protocols->GetScreenRect());
            // Each pixel is compared with the first one, starting at byte 3, the second pixel. The
            // scan stops at the first difference, so a single pixel of another colour is enough.
            const unsigned char* p = image.GetData();
            for (int i = 3; i < image.GetWidth() * image.GetHeight() * 3 && !drawn; i += 3)
                drawn = p[i] != p[0] || p[i + 1] != p[1] || p[i + 2] != p[2];
        }
        testsupport::SaveWindowCapture(dialog, "assignment_dialog.png");
        dialog->EndModal(wxID_CANCEL);
        return true;
    });
    Command(33495);
    EXPECT_TRUE(stepper.Done());
    EXPECT_EQ(caption, CEndpointHLDAssignmentDlg::kCaption);
    EXPECT_EQ(deviceRows, devicesInTrace);
    if (devicesInTrace > 0) {
        EXPECT_TRUE(firstAddress.StartsWith("0x"));
    }
    // The 15 built-in protocols, then the registered scripts.
    EXPECT_EQ(protocolRows, 15 + COstrelvaApp::Get()->GetSettings().GetUddScripts().GetCount());
    EXPECT_EQ(firstProtocol, "Mass Storage - SCSI (SPC-2)");
    EXPECT_TRUE(drawn);
    // Cancel hands nothing back.
    EXPECT_EQ(doc->GetEndpointConfig().GetCount(), entriesBefore);
    EXPECT_FALSE(doc->GetShowNonControlTransfers());
}

TEST_F(TraceFilteringTest, MarkingADeviceInTheAssignmentDialogShowsItsNonControlTransfers)
{
    ASSERT_NE(Open(), nullptr);
    CTransfersDoc* doc = m_view->GetTraceDocument();

    // Also ends the search: the loop below runs while this is negative, so one device at most is
    // ticked. A value still at -1 afterwards means no device had data endpoints.
    int address = -1;
    wxString zuvBefore;
    wxString firstEndpoint;
    testsupport::Stepper stepper([&] {
        CEndpointHLDAssignmentDlg* dialog = ShownDialog();
        if (!dialog)
            return false;
        auto* devices = dynamic_cast<wxGrid*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID));
        auto* endpoints = dynamic_cast<wxGrid*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID));
        // The user picks the first device with data endpoints and ticks its
        // ZUV mark.
        const hldassign::CEndpointAssignment& model = dialog->GetModel();
        for (int d = 0; d < model.GetDeviceCount() && address < 0; ++d) {
            if (!model.HasDataEndpoints(d))
                continue;
            address = model.GetDeviceAddress(d);
            // Selecting comes before the endpoint grid is read, so that its first cell belongs to
            // this device.
            dialog->SelectDevice(d);
            zuvBefore = devices->GetCellValue(d, 0);
            firstEndpoint = endpoints->GetCellValue(0, 0);
            // Setting a grid cell from code sends no change event, so the event a user's tick
            // would cause is built and sent by hand. Without it the dialog would not be told of
            // the new mark.
            devices->SetCellValue(d, 0, "1");
            wxGridEvent changed(devices->GetId(), wxEVT_GRID_CELL_CHANGED, devices, d, 0);
            devices->GetEventHandler()->ProcessEvent(changed);
        }
        // OK is sent even when no device was ticked. Otherwise the modal loop would go on and
        // Command would not return.
        testsupport::SendCommand(dialog->FindWindow(wxID_OK), wxEVT_BUTTON);
        return true;
    });
    // A warning would mean the ticked device did not count as complete.
    bool warned = false;
    // If the warning came up with nobody to answer it, its modal loop would hang the test. This
    // stepper ends it and records that it appeared; it is not expected to finish, so its Done is
    // not checked.
    testsupport::Stepper warning([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* found = dynamic_cast<CNCXAssignWarningDlg*>(window); found && found->IsModal()) {
                warned = true;
                found->EndModal(wxID_OK);
            }
        return warned;
    });
    platform::ScriptedMessageBoxes boxes;
    Command(33495);
    // Checked before the skip, so a dialog that never opened fails the test and is not mistaken
    // for a trace without suitable devices.
    ASSERT_TRUE(stepper.Done());
    if (address < 0)
        GTEST_SKIP() << "the trace has no device with data endpoints";
    EXPECT_EQ(zuvBefore, "");
    EXPECT_TRUE(firstEndpoint.StartsWith("0x"));
    // The device is complete: no warning, the view is built and shown.
    EXPECT_FALSE(warned);
    EXPECT_TRUE(boxes.Requests().empty());
    EXPECT_TRUE(doc->GetShowNonControlTransfers());
    EXPECT_TRUE(doc->GetEndpointConfig().IsCompleteDevice(address));
    EXPECT_TRUE(doc->GetEngine().HasZuvPages());
    EXPECT_TRUE(doc->GetEngine().IsZuvViewActive());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(Pane()->GetRows().empty());
    // Later traces take the configuration, without this trace's inventory.
    const CEndpointConfig& defaults = COstrelvaApp::Get()->GetSettings().GetEndpointConfig();
    EXPECT_EQ(defaults.GetCount(), doc->GetEndpointConfig().GetCount());
    EXPECT_EQ(defaults.GetInventory(), nullptr);

    // Switched off from the view's command, the rows come back whole.
    Command(33646);
    EXPECT_FALSE(doc->GetShowNonControlTransfers());
    EXPECT_FALSE(doc->GetEngine().IsZuvViewActive());
    EXPECT_FALSE(Pane()->GetRows().empty());
    // Accepting the dialog filled the application's default configuration too. It is emptied so
    // that this trace's devices do not carry over to traces opened later.
    COstrelvaApp::Get()->GetSettings().GetEndpointConfig().RemoveAll();
    // Closing asks nothing: the changes are left unsaved.
    doc->Modify(false);
}

namespace {

// Runs the dialog modally, looks at it and ends it with the control's
// command (a button, or the close box for wxID_NONE).
void runDialog(wxDialog& dialog, const std::function<void()>& look, int endWith)
{
    // The stepper must exist before ShowModal, which blocks until the dialog ends. The look
    // callback runs first, while the controls are live and still hold the state the user would
    // see.
    testsupport::Stepper stepper([&] {
        if (!dialog.IsModal() || !dialog.IsShownOnScreen())
            return false;
        look();
        if (endWith == wxID_NONE)
            dialog.Close();
        else
            testsupport::SendCommand(dialog.FindWindow(endWith), wxEVT_BUTTON);
        return true;
    });
    dialog.ShowModal();
    // Fails if the dialog ended without the stepper, in which case look never ran and its checks
    // were silently missed.
    EXPECT_TRUE(stepper.Done());
}

} // namespace

TEST(NonControlQuestions, SaveConfirmTiesItsTwoCheckBoxes)
{
    CNCXSaveConfirmDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), CNCXSaveConfirmDlg::kCaption);
    wxString text;
    runDialog(dialog, [&] {
        auto* dontShow = testsupport::FindChild<wxCheckBox>(&dialog, CNCXSaveConfirmDlg::IDC_DONT_SHOW);
        auto* always = testsupport::FindChild<wxCheckBox>(&dialog, CNCXSaveConfirmDlg::IDC_ALWAYS_SAVE);
        always->SetValue(true);
        // SetValue changes a box without sending an event, so the click's event follows by hand to
        // run the dialog's handler. The tie goes one way in each direction: ticking always-save
        // ticks don't-show, and clearing don't-show clears always-save.
        testsupport::SendCommand(always, wxEVT_CHECKBOX, 1);
        EXPECT_TRUE(dontShow->GetValue());
        dontShow->SetValue(false);
        testsupport::SendCommand(dontShow, wxEVT_CHECKBOX, 0);
        EXPECT_FALSE(always->GetValue());
        // Don't-show alone leaves always-save as it was.
        dontShow->SetValue(true);
        testsupport::SendCommand(dontShow, wxEVT_CHECKBOX, 1);
        EXPECT_FALSE(always->GetValue());
    }, wxID_YES);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_YES);
    // The getters are read after the dialog has ended and must give the last state of the boxes:
    // don't-show ticked, always-save clear.
    EXPECT_TRUE(dialog.GetDontShow());
    EXPECT_FALSE(dialog.GetAlwaysSave());

    // The close box answers No.
    CNCXSaveConfirmDlg closed(nullptr);
    runDialog(closed, [] {}, wxID_NONE);
    EXPECT_EQ(closed.GetReturnCode(), wxID_NO);
}

TEST(NonControlQuestions, TheWarningListsAddressesInHexadecimal)
{
    // Two parallel arrays: entry i of the second says whether the device at entry i of the first
    // is complete. Address 5 goes with 1 and reads "Ok"; address 10 goes with 0 and gets the
    // incomplete text. SetData takes their addresses, and being declared before the dialog they
    // outlive it.
    CByteArray addresses;
    CByteArray complete;
    addresses.Add(5);
    complete.Add(1);
    addresses.Add(10);
    complete.Add(0);
    CNCXAssignWarningDlg dialog(nullptr);
    dialog.SetData(&addresses, &complete);
    std::vector<wxString> cells;
    runDialog(dialog, [&] {
        auto* list = testsupport::FindChild<wxListCtrl>(&dialog, CNCXAssignWarningDlg::IDC_LIST);
        // Collects columns 1 and 2 row by row, so two devices give four strings in the order
        // address, state, address, state.
        for (long row = 0; row < list->GetItemCount(); ++row)
            for (int column : {1, 2})
                cells.push_back(list->GetItemText(row, column));
        auto* dontShow = testsupport::FindChild<wxCheckBox>(&dialog, CNCXAssignWarningDlg::IDC_DONT_SHOW);
        dontShow->SetValue(true);
        testsupport::SendCommand(dontShow, wxEVT_CHECKBOX, 1);
    }, wxID_OK);
    // The address text has two upper-case hexadecimal digits and a trailing space, so 10 becomes
    // "0x0A "; the comparison is exact and includes that space.
    EXPECT_EQ(cells, (std::vector<wxString>{"0x05 ", "Ok", "0x0A ", "Endpoint(s) are not defined completely"}));
    EXPECT_TRUE(dialog.GetDontShow());

    // One empty array serves as both lists. With no devices to name, the dialog must still open
    // and change its label to the text for none.
    CByteArray none;
    CNCXAssignWarningDlg empty(nullptr);
    empty.SetData(&none, &none);
    wxString label;
    runDialog(empty, [&] { label = empty.FindWindow(CNCXAssignWarningDlg::IDC_LABEL)->GetLabel(); }, wxID_OK);
    EXPECT_EQ(label, CNCXAssignWarningDlg::kTextNone);
}
