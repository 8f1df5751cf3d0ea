// The "High Level Interpretation Assignment" dialog as a user works it,
// opened from a test owner: its lists, a script assigned to endpoints
// chosen with real clicks and keys, an undefined endpoint leading to the
// alert, the alert's "EP Setting" to the Endpoint Setting dialog, the
// Endpoints Editor from "Endpoints", and "Button1" to the newer dialog.
#include "app/hld/EndpointAlertDlg.h"
#include "app/hld/EndpointHLDAssignmentDlg.h"
#include "app/hld/EndpointSettingDlg.h"
#include "app/hld/HLDAssignmentDlg.h"
#include "app/hld/ScriptEndpointsDlg.h"
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDTransferRequirement.h"

#include "AssignmentOwner.h"
#include "app/hld/ScriptFiles.h"
#include "support/DialogTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

using namespace hldguitest;
using testsupport::WithModalDialog;

namespace {

// Reads in binary mode so the bytes arrive untranslated: one test looks for "\r\n" in a rewritten
// script, and a text-mode read could turn that into "\n". A file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Items(wxListBox* list)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        out.emplace_back(list->GetString(i).utf8_str());
    return out;
}

// Device 5: control, OUT 1, IN 2, IN 10. OUT 1 and IN 2 are defined; the
// script "Pair" (OUT 1 "CmdOut", IN 2 "DataIn") is registered.
class OlderAssignmentDialog : public ::testing::Test
{
protected:
    // Builds the state each test starts from. IN 10 is in the inventory but gets no configuration
    // entry, which is what the alert tests rely on. In the entries, direction 2 is OUT and 1 is
    // IN.
    void SetUp() override
    {
        m_owner = new COwner;
        testsupport::FillInventory(m_owner->inventory,
                                   {{5, 0, false}, {5, 0, true}, {5, 1, false}, {5, 2, true}, {5, 10, true}});
        m_owner->config.AddEntry(5, 1, 2, CEndpointConfig::kTypeBulk, 512, FALSE, TRUE);
        m_owner->config.AddEntry(5, 2, 1, CEndpointConfig::kTypeBulk, 512, FALSE, TRUE);
        m_path = m_folder.Write("pair.asl", testsupport::TwoEndpointScript("Pair"));
        // The numbers, directions and identifiers come from compiling the script itself, so the
        // registry record agrees with the file on disk. The arrays must be filled before Add
        // receives them.
        CUDDInterpreterEngine engine;
        engine.LoadAndCompileScript(m_path.c_str(), CString(), 0);
        CByteArray numbers, directions;
        CStringArray ids;
        engine.GetUDDUSBExtractionParameters()->GetUsedEndpoint(numbers, directions, ids);
        m_owner->scripts.Add("Pair", m_path.c_str(), 1, numbers, directions, ids);
        // Runs on each click of the owner's button. The result is recorded for OK and Cancel
        // alike, but assignments and configuration are taken back only after OK, so a test can
        // tell a cancelled change from an accepted one.
        m_owner->OnOpen([](COwner& owner) {
            CHLDAssignmentDlg dialog(&owner);
            dialog.SetAssignments(owner.assignments);
            dialog.SetTraceInventory(&owner.inventory);
            dialog.SetScriptList(&owner.scripts);
            dialog.GetEndpointConfig().CopyFrom(owner.config);
            owner.lastResult = dialog.ShowModal();
            if (owner.lastResult == wxID_OK) {
                owner.assignments.CopyFrom(dialog.GetAssignments());
                owner.config.CopyFrom(dialog.GetEndpointConfig());
                // Ties the configuration to the owner's own inventory again, as the owner's
                // constructor did, so it does not depend on what the copy did with that pointer
                // while the dialog is about to go.
                owner.config.SetInventory(&owner.inventory);
            }
        });
    }
    // Runs before the fixture's members are destroyed, so the window is gone while the temporary
    // folder and its script still exist.
    void TearDown() override { testsupport::DestroyAndWait(m_owner); }

    // Opens the dialog with a real click on the owner's button and runs the steps while it is up.
    // The steps must end by closing it with OK or Cancel. References to its windows are good only
    // inside the steps, so the tests copy what they want to check into locals.
    bool Run(const std::function<void(CHLDAssignmentDlg&)>& steps)
    {
        return WithModalDialog<CHLDAssignmentDlg>(steps, [this] { ClickCentre(m_owner->OpenButton()); });
    }
    static wxListBox* Endpoints(CHLDAssignmentDlg& d)
    {
        return dynamic_cast<wxListBox*>(d.FindWindow(CHLDAssignmentDlg::IDC_ENDPOINT_LIST));
    }
    static wxListCtrl* List(CHLDAssignmentDlg& d, int id) { return dynamic_cast<wxListCtrl*>(d.FindWindow(id)); }
    // Chooses the endpoint rows first to last by keys: a click on the
    // list, Home, Down to the first, then Shift+Down.
    static void ChooseEndpoints(CHLDAssignmentDlg& d, int first, int last)
    {
        wxListBox* list = Endpoints(d);
        // The click near the top edge gives the list the keyboard focus; Home then sets a known
        // starting row, whatever was selected before. Rows count from 0: for (1, 2) one Down moves
        // to row 1 and one Shift+Down extends the selection to row 2, which is OUT 1 and IN 2.
        // With first equal to last, a single row stays selected.
        Click(list, wxPoint(list->GetClientSize().x / 2, 6));
        Key(WXK_HOME);
        for (int i = 0; i < first; ++i)
            Key(WXK_DOWN);
        for (int i = first; i < last; ++i)
            Key(WXK_DOWN, wxMOD_SHIFT);
    }

    testsupport::TempFolder m_folder;
    // Created anew in SetUp and released through TearDown; the fixture has no destructor that
    // would do it.
    COwner* m_owner = nullptr;
    std::string m_path;
};

} // namespace

// Follows the path without obstacles: both chosen endpoints have configuration entries, so the
// script is assigned at once and no alert or message box comes up. What the dialog showed is
// compared after it has closed.
TEST_F(OlderAssignmentDialog, AScriptAssignedToClickedEndpointsReachesTheOwnerAfterOk)
{
    // Must outlive the run: its constructor installs the message box handler and its destructor
    // puts the previous one back. With nothing queued, each box gets its default answer, so an
    // unexpected one is recorded instead of halting the test.
    CAnswers answers;
    std::vector<std::string> endpoints, scripts, assigned;
    bool endpointsEnabled = false;
    ASSERT_TRUE(Run([&](CHLDAssignmentDlg& d) {
        EXPECT_EQ(d.GetTitle(), "High Level Interpretation Assignment");
        EXPECT_EQ(d.FindWindow(CHLDAssignmentDlg::IDC_BUTTON1)->GetLabel(), "Button1");
        endpoints = Items(Endpoints(d));
        scripts = Rows(List(d, CHLDAssignmentDlg::IDC_SCRIPT_LIST));
        ClickRow(List(d, CHLDAssignmentDlg::IDC_SCRIPT_LIST), 0);
        // The row click takes effect through events, so the button's state is waited for. The
        // wait's result is not used, hence the second reading below for the check at the end.
        PumpUntil([&] { return d.FindWindow(CHLDAssignmentDlg::IDC_ENDPOINTS)->IsEnabled(); });
        endpointsEnabled = d.FindWindow(CHLDAssignmentDlg::IDC_ENDPOINTS)->IsEnabled();
        ChooseEndpoints(d, 1, 2);
        ClickCentre(d.FindWindow(CHLDAssignmentDlg::IDC_ASSIGN_SCRIPT));
        PumpUntil([&] { return List(d, CHLDAssignmentDlg::IDC_ASSIGNED_LIST)->GetItemCount() > 0; });
        assigned = Rows(List(d, CHLDAssignmentDlg::IDC_ASSIGNED_LIST));
        testsupport::SaveWindowCapture(&d, "older-assignment.png");
        ClickCentre(d.FindWindow(wxID_OK));
    }));
    // Control endpoint 0 was captured in both directions but gives one line. Numbers are shown in
    // hexadecimal, so endpoint 10 reads 0x0A.
    EXPECT_EQ(endpoints, (std::vector<std::string>{"0x00 (CTRL)", "0x01 (OUT)", "0x02 (IN)", "0x0A (IN)"}));
    EXPECT_EQ(scripts, std::vector<std::string>{"Pair|Ok"});
    EXPECT_TRUE(endpointsEnabled);
    EXPECT_EQ(assigned, std::vector<std::string>{"0x05|0x01-OUT, 0x02-IN|Pair|User-defined"});
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
    EXPECT_EQ(m_owner->lastResult, wxID_OK);
    // An ASSERT, since the next line reaches into the first device and must not run without one.
    ASSERT_EQ(m_owner->assignments.GetDeviceCount(), 1);
    EXPECT_EQ(m_owner->assignments.GetDevice(0)->GetProtocol(0)->GetScriptPath(), m_path.c_str());
}

// No row is clicked before Remove, so the command has nothing to act on and has to answer with a
// message.
TEST_F(OlderAssignmentDialog, RemovingAScriptWithoutAMarkedRowSaysSo)
{
    CAnswers answers;
    ASSERT_TRUE(Run([&](CHLDAssignmentDlg& d) {
        ClickCentre(d.FindWindow(CHLDAssignmentDlg::IDC_REMOVE_SCRIPT));
        // The recording handler answers the box without showing a window, so the dialog is free
        // for the Cancel click as soon as the text has arrived.
        PumpUntil([&] { return !answers.texts.empty(); });
        ClickCentre(d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_EQ(answers.texts, std::vector<std::string>{"Select item to remove."});
    // The registry was handed to the dialog by address, so Cancel alone would not protect it; the
    // count shows that the command removed nothing.
    EXPECT_EQ(m_owner->scripts.GetCount(), 1);
    EXPECT_EQ(m_owner->lastResult, wxID_CANCEL);
}

// Three modal dialogs are stacked here: Assign brings up the alert, and the alert's button brings
// up the setting dialog. Each inner dialog is driven from the steps of the one beneath it, and the
// calls unwind in the reverse order.
TEST_F(OlderAssignmentDialog, AnUndefinedEndpointLeadsThroughTheAlertToTheEndpointSetting)
{
    CAnswers answers;
    std::string alertText;
    bool alertBlue = false;
    std::vector<std::string> settingRows;
    std::vector<std::string> settingEndpoints;
    bool settingRan = false;
    bool alertRan = false;
    ASSERT_TRUE(Run([&](CHLDAssignmentDlg& d) {
        ClickRow(List(d, CHLDAssignmentDlg::IDC_SCRIPT_LIST), 0);
        // IN 2 and IN 10: IN 10 has no entry.
        ChooseEndpoints(d, 2, 3);
        alertRan = WithModalDialog<CEndpointAlertDlg>(
            [&](CEndpointAlertDlg& alert) {
                alertText = alert.GetMessageLabel()->GetLabel().utf8_str();
                const wxImage shot = testsupport::CaptureScreen(alert.GetMessageLabel()->GetScreenRect());
                // Looks for one clearly blue pixel in the picture of the label and stops at the
                // first. Pure blue (0, 0, 255) passes; white (255, 255, 255) fails on red and
                // green, and black fails on blue. One pixel is enough because smoothed letter
                // edges blend with the background.
                for (int y = 0; y < shot.GetHeight() && !alertBlue; ++y)
                    for (int x = 0; x < shot.GetWidth() && !alertBlue; ++x)
                        alertBlue = shot.GetBlue(x, y) > 180 && shot.GetRed(x, y) < 90 && shot.GetGreen(x, y) < 90;
                settingRan = WithModalDialog<CEndpointSettingDlg>(
                    [&](CEndpointSettingDlg& setting) {
                        auto* list = dynamic_cast<wxListBox*>(setting.FindWindow(CEndpointSettingDlg::IDC_ENDPOINT_LIST));
                        settingEndpoints = Items(list);
                        // IN 10 is the third item: chosen by a click and keys.
                        Click(list, wxPoint(list->GetClientSize().x / 2, 6));
                        // Home selects row 0 and two Downs reach row 2. This list leaves out the
                        // control endpoint, so IN 10 is at index 2 here but at index 3 in the
                        // assignment dialog.
                        Key(WXK_HOME);
                        Key(WXK_DOWN);
                        Key(WXK_DOWN);
                        // Type and size are left as the dialog offers them; the row expected below
                        // shows that they are Bulk and 512.
                        ClickCentre(setting.FindWindow(CEndpointSettingDlg::IDC_ADD));
                        testsupport::SaveWindowCapture(&setting, "endpoint-setting.png");
                        auto* assigned =
                            dynamic_cast<wxListCtrl*>(setting.FindWindow(CEndpointSettingDlg::IDC_ASSIGNED_LIST));
                        // Three rows are the two entries from SetUp plus the one just added.
                        PumpUntil([&] { return assigned->GetItemCount() == 3; });
                        settingRows = Rows(assigned);
                        ClickCentre(setting.FindWindow(wxID_OK));
                    },
                    [&] { ClickCentre(alert.FindWindow(CEndpointAlertDlg::IDC_EP_SETTING)); }, 20000);
            },
            [&] { ClickCentre(d.FindWindow(CHLDAssignmentDlg::IDC_ASSIGN_SCRIPT)); }, 25000);
        // No step closes the alert: it ends together with the setting dialog, and only then can
        // the assignment dialog take this click.
        ClickCentre(d.FindWindow(wxID_OK));
    }));
    EXPECT_TRUE(alertRan);
    EXPECT_TRUE(settingRan);
    // The label breaks its text over lines; turning the breaks into blanks keeps the comparison
    // independent of where they fall.
    std::replace(alertText.begin(), alertText.end(), '\n', ' ');
    EXPECT_EQ(alertText, "Endpoints of device address 0x05 have to defined in Endpoint setting dialog.");
    EXPECT_TRUE(alertBlue);
    EXPECT_EQ(settingEndpoints, (std::vector<std::string>{"0x01 (OUT)", "0x02 (IN)", "0x0A (IN)"}));
    // Rows puts a bar before each column but the first, so the bar at the end of a row stands for
    // an empty last column.
    EXPECT_EQ(settingRows, (std::vector<std::string>{"0x05|0x01 (OUT)|Bulk|512|", "0x05|0x02 (IN)|Bulk|512|",
                                                     "0x05|0x0A (IN)|Bulk|512|"}));
    EXPECT_TRUE(answers.texts.empty());
    // The alert's copies came back and OK handed them to the owner; the
    // script was not assigned (the command ended with the alert).
    EXPECT_EQ(m_owner->config.GetType(5, 10, 1), CEndpointConfig::kTypeBulk);
    EXPECT_EQ(m_owner->assignments.GetDeviceCount(), 0);
}

// Opening the editor and leaving it without a change must not touch the file. The script's bytes
// are therefore read before and after and compared whole, which would also reveal a rewrite that
// altered only blanks or line ends.
TEST_F(OlderAssignmentDialog, EndpointsOpensTheEditorAndCloseLeavesTheScriptAsItWas)
{
    CAnswers answers;
    const std::string before = ReadAll(m_path);
    std::vector<std::string> cells;
    std::string title;
    bool ran = false;
    ASSERT_TRUE(Run([&](CHLDAssignmentDlg& d) {
        ClickRow(List(d, CHLDAssignmentDlg::IDC_SCRIPT_LIST), 0);
        ChooseEndpoints(d, 1, 2);
        ran = WithModalDialog<CScriptEndpointsDlg>(
            [&](CScriptEndpointsDlg& editor) {
                title = editor.GetTitle().utf8_str();
                wxGrid* grid = editor.GetGrid();
                // Flattens the grid row by row into one list. The expected value has 12 cells, two
                // rows of six columns, so an added or missing column fails the comparison too.
                for (int r = 0; r < 2; ++r)
                    for (int c = 0; c < grid->GetNumberCols(); ++c)
                        cells.emplace_back(grid->GetCellValue(r, c).utf8_str());
                ClickCentre(editor.FindWindow(wxID_OK));
            },
            [&] { ClickCentre(d.FindWindow(CHLDAssignmentDlg::IDC_ENDPOINTS)); }, 20000);
        ClickCentre(d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_TRUE(ran);
    // The title takes the file's name, "pair" from pair.asl, and not the protocol name "Pair".
    EXPECT_EQ(title, "pair Endpoints Editor");
    EXPECT_EQ(cells, (std::vector<std::string>{"Command", "CmdOut", "0x01 (Out)", "Bulk", "512", "Out", "Data", "DataIn",
                                               "0x02 (In)", "Bulk", "512", "In"}));
    EXPECT_EQ(ReadAll(m_path), before);
    EXPECT_TRUE(answers.texts.empty());
}

// The choice goes to the script file and the registry, not to the copies held by the assignment
// dialog. That is why it is still there after the assignment dialog is left with Cancel.
TEST_F(OlderAssignmentDialog, ChoosingTheOtherLabelInTheEditorRewritesTheScript)
{
    CAnswers answers;
    const std::string before = ReadAll(m_path);
    std::vector<std::string> rowsAfterChoice;
    ASSERT_TRUE(Run([&](CHLDAssignmentDlg& d) {
        ClickRow(List(d, CHLDAssignmentDlg::IDC_SCRIPT_LIST), 0);
        ChooseEndpoints(d, 1, 2);
        WithModalDialog<CScriptEndpointsDlg>(
            [&](CScriptEndpointsDlg& editor) {
                wxGrid* grid = editor.GetGrid();
                // Row 1's "Endpoint No." cell: a click selects it, a second
                // opens its drop-down editor; Down and Enter choose the
                // other label.
                const wxRect cell = grid->CellToRect(0, CScriptEndpointsDlg::kNumberColumn);
                // The rectangle is relative to the grid's cell area, so the clicks go to
                // GetGridWindow() and not to the grid, whose own area also takes in the labels.
                // The coordinates fit as long as the grid is not scrolled.
                const wxPoint centre(cell.x + cell.width / 2, cell.y + cell.height / 2);
                Click(grid->GetGridWindow(), centre);
                Click(grid->GetGridWindow(), centre);
                PumpUntil([&] { return grid->IsCellEditControlShown(); });
                // If the two clicks did not open the cell's editor, F2 opens it from the keyboard;
                // without an open editor, Down would only move the cell cursor.
                if (!grid->IsCellEditControlShown())
                    Key(WXK_F2);
                PumpFor(200);
                Key(WXK_DOWN);
                Key(WXK_RETURN);
                // The edit was made in row 0, but the wait watches row 1: choosing 0x02 (In) for
                // the command hands 0x01 (Out) to the data row, so the two labels change places.
                PumpUntil([&] { return grid->GetCellValue(1, CScriptEndpointsDlg::kNumberColumn) == "0x01 (Out)"; });
                for (int r = 0; r < 2; ++r)
                    rowsAfterChoice.emplace_back(grid->GetCellValue(r, CScriptEndpointsDlg::kNumberColumn).utf8_str());
                ClickCentre(editor.FindWindow(wxID_OK));
            },
            [&] { ClickCentre(d.FindWindow(CHLDAssignmentDlg::IDC_ENDPOINTS)); }, 20000);
        ClickCentre(d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_EQ(rowsAfterChoice, (std::vector<std::string>{"0x02 (In)", "0x01 (Out)"}));
    const std::string after = ReadAll(m_path);
    EXPECT_NE(after, before);
    // Pins the exact layout of the rewritten block, with its tabs, blanks and CR LF ends. The
    // identifier CmdOut stays, and its number goes from the 0x01 that SetUp wrote to 2.
    EXPECT_NE(after.find("\tEndpoint = CmdOut \r\n\t{ \r\n\t\tEndpointNumber =2 \r\n"), std::string::npos) << after;
    // Recompiled: the registry's record holds the exchanged endpoints.
    ASSERT_EQ(m_owner->scripts.GetAt(0)->m_aEndpoints.GetSize(), 2);
    // The first recorded endpoint belongs to CmdOut, which was 1 before the exchange.
    EXPECT_EQ(m_owner->scripts.GetAt(0)->m_aEndpoints[0], 2);
    EXPECT_EQ(m_owner->scripts.GetAt(0)->m_bCompiled, 1);
}

TEST_F(OlderAssignmentDialog, Button1OpensTheNewerDialogOverTheSameAssignments)
{
    std::string caption;
    // Starts at a value no list can report, so a newer dialog that never ran cannot pass for one
    // with an empty list.
    long rows = -1;
    // Must come before Run, because the owner hands its assignments over when the button is
    // clicked. One protocol on one device should appear as one row in the newer dialog, even with
    // no endpoints given.
    m_owner->assignments.AddProtocol(5, CByteArray(), CByteArray(), 2);
    ASSERT_TRUE(Run([&](CHLDAssignmentDlg& d) {
        WithModalDialog<CEndpointHLDAssignmentDlg>(
            [&](CEndpointHLDAssignmentDlg& newer) {
                caption = newer.GetTitle().utf8_str();
                rows = dynamic_cast<wxListCtrl*>(newer.FindWindow(CEndpointHLDAssignmentDlg::IDC_ASSIGNED_LIST))
                           ->GetItemCount();
                ClickCentre(newer.FindWindow(wxID_CANCEL));
            },
            [&] { ClickCentre(d.FindWindow(CHLDAssignmentDlg::IDC_BUTTON1)); }, 20000);
        ClickCentre(d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_EQ(caption, "Endpoint & High Level Interpretation Assignment");
    EXPECT_EQ(rows, 1);
}

// Checks two refusals and one cancelled change in a single visit to the setting dialog, then
// follows the cancelled change outwards: first the alert's copies, then the owner's configuration
// after OK.
TEST_F(OlderAssignmentDialog, TheEndpointSettingRefusesBadSizesAndItsCancelLeavesTheAlertsCopies)
{
    CAnswers answers;
    std::vector<std::string> addressRows;
    bool settingRan = false;
    // Starts as true so that the check fails if the alert's steps never reach the line that reads
    // the real value.
    bool noBreakAfterAlert = true;
    ASSERT_TRUE(Run([&](CHLDAssignmentDlg& d) {
        ClickRow(List(d, CHLDAssignmentDlg::IDC_SCRIPT_LIST), 0);
        ChooseEndpoints(d, 2, 3);
        WithModalDialog<CEndpointAlertDlg>(
            [&](CEndpointAlertDlg& alert) {
                settingRan = WithModalDialog<CEndpointSettingDlg>(
                    [&](CEndpointSettingDlg& setting) {
                        wxWindow* size = setting.FindWindow(CEndpointSettingDlg::IDC_MAX_PACKET_SIZE);
                        // The two values lie just outside the accepted range of 1 to 1024, one at
                        // each end.
                        for (const char* typed : {"0", "1025"}) {
                            ClickCentre(size);
                            // Selects the old text so that the typed digits replace it; otherwise
                            // they would be mixed with the size already in the field.
                            Key('A', wxMOD_CONTROL);
                            wxUIActionSimulator().Text(typed);
                            PumpFor(100);
                            ClickCentre(setting.FindWindow(CEndpointSettingDlg::IDC_ADD));
                            PumpFor(100);
                        }
                        ClickCentre(setting.FindWindow(CEndpointSettingDlg::IDC_NO_BREAK));
                        auto* addresses =
                            dynamic_cast<wxListCtrl*>(setting.FindWindow(CEndpointSettingDlg::IDC_ADDRESS_LIST));
                        // Waits for the row to leave its earlier text rather than for the new one,
                        // so a wrong new text still reaches the comparison below.
                        PumpUntil([&] { return addresses->GetItemText(0, 1) != "Break On Non-INT Eps"; });
                        addressRows = Rows(addresses);
                        ClickCentre(setting.FindWindow(wxID_CANCEL));
                    },
                    [&] { ClickCentre(alert.FindWindow(CEndpointAlertDlg::IDC_EP_SETTING)); }, 20000);
                // Read after the setting dialog has closed but still within the alert's steps,
                // while the reference to the alert is valid.
                noBreakAfterAlert = alert.GetEndpointConfig().IsNoBreakAddress(5) != FALSE;
            },
            [&] { ClickCentre(d.FindWindow(CHLDAssignmentDlg::IDC_ASSIGN_SCRIPT)); }, 25000);
        ClickCentre(d.FindWindow(wxID_OK));
    }));
    EXPECT_TRUE(settingRan);
    const std::string invalid = "Invalid maximum packet size.\nPlease enter non-zero number smaller than 1025.";
    EXPECT_EQ(answers.texts, (std::vector<std::string>{invalid, invalid}));
    EXPECT_EQ(addressRows, std::vector<std::string>{"0x05|Do Not Break On Non-INT Eps"});
    // Cancel: the alert closed and kept its copies as they were.
    EXPECT_FALSE(noBreakAfterAlert);
    // The assignment dialog ended with OK, so its configuration was copied to the owner; a change
    // that had slipped past the inner Cancel would show in the next two checks. IN 10 still has no
    // type because both attempts to add it were refused.
    EXPECT_EQ(m_owner->lastResult, wxID_OK);
    EXPECT_FALSE(m_owner->config.IsNoBreakAddress(5));
    EXPECT_EQ(m_owner->config.GetType(5, 10, 1), CEndpointConfig::kTypeNone);
}
