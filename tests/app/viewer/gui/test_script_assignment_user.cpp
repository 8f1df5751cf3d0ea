// Decoding scripts as a user adds and assigns them: the example trace
// opened, Trace > "Endpoint and High Level Interpretation Assignment
// Dialog", the Add button's file chooser answered with a script three
// times, the script rows of the protocol list, a device and two endpoints
// picked by real clicks (the second with Ctrl held), the script assigned
// and OK pressed; then the trace's assignment, the registry and the
// UDDScripts.cfg the program writes at exit. The shipped example scripts
// assigned the same way caption the example trace's messages, and the
// dialog opens with every column's header and texts whole.
#include "app/hld/EndpointGridCtrl.h"
#include "app/hld/EndpointHLDAssignmentDlg.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/hld/UDDScriptList.h"
#include "app/shell/OstrelvaApp.h"
#include "app/model/DisplayCell.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/CellEditor.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewMenus.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Stands in for the message boxes on screen, so that no box waits for a user while a test runs.
// The texts are used in two ways: as the result to compare at the end, and as a sign of progress
// that lets the next step of a test start.
class CRecordedMessages : public platform::IMessageBoxHandler
{
public:
    int Show(const platform::MessageBoxRequest& request) override
    {
        // The text is stored before the default answer goes back, so a step that polls texts sees
        // the message as soon as the caller can go on.
        texts.push_back(request.text);
        return platform::MessageBoxDefaultAnswer(request.type);
    }
    std::vector<std::string> texts;
};

// Builds a small script around one AddField line. The requirement and definition blocks are
// written as a pair, and the requirement decides: a definition passed with an empty requirement is
// dropped. With broken set, an unfinished AddField call is put inside the decoding block, so the
// script still has its protocol name but does not compile.
std::string ScriptOf(const std::string& name, const std::string& requirement = {}, const std::string& definition = {},
                     bool broken = false)
{
    std::string text = "[ProductName = QELT]\nProtocolName = \"" + name + "\"\n";
    if (!requirement.empty())
        text += "ProtocolTransferRequirement\n{\n" + requirement + "}\nProtocolTransferDefinition\n{\n" + definition + "}\n";
    text += "End\n[Decoding]\n{\n  Op = AddField(0, 8, \"Op\", \"op\", \"OP\");\n";
    if (broken)
        text += "  Op = AddField(;\n";
    return text + "}\nEnd\n";
}

// Runs what the user does once the chooser is open, looking for it on a
// GLib timer: the chooser opens from a button click, which the event loop
// must be left free to deliver.
struct SChooserWait
{
    std::function<void(GtkWidget*)> user;
    // Step runs about every 20 ms, so 500 attempts give the chooser roughly ten seconds to open
    // before the test is failed.
    int attemptsLeft = 500;

    // One tick of the timer. While no chooser is open and attempts remain, it asks to be called
    // again and keeps the object. Otherwise it has either run the user's part once or recorded a
    // failure, and it then deletes the object and removes the timer in the same call, so no later
    // tick can touch freed memory.
    static gboolean Step(gpointer data)
    {
        auto* wait = static_cast<SChooserWait*>(data);
        if (GtkWidget* chooser = testsupport::NextFileChooser()) {
            wait->user(chooser);
        } else if (--wait->attemptsLeft > 0) {
            return G_SOURCE_CONTINUE;
        } else {
            ADD_FAILURE() << "no file chooser open";
        }
        delete wait;
        return G_SOURCE_REMOVE;
    }
};

// The timer takes over the allocated wait, and Step frees it; the caller keeps nothing. The
// callback runs after this function has returned, so whatever it uses must be copied into it or
// live longer than the wait.
void WhenChooserOpen(std::function<void(GtkWidget*)> user)
{
    g_timeout_add(20, &SChooserWait::Step, new SChooserWait{std::move(user)});
}

class ScriptAssignmentByUser : public testsupport::CTraceShellTest
{
protected:
    // The recorder is a local of the test body and is already destroyed here, so the handler is
    // cleared before anything else can show a message. The documents are then marked unmodified,
    // because closing a changed wxDocument would ask about saving. Both must happen before the
    // base class takes the program down.
    void TearDown() override
    {
        platform::SetMessageBoxHandler(nullptr);
        if (m_app && m_app->GetDocManager())
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                doc->Modify(false);
        CTraceShellTest::TearDown();
    }

    // Sends real pointer input, with the position given in the window's client coordinates and
    // turned into screen coordinates. The yields between move, key and button let pending events
    // be handled in that order. Ctrl is pressed before the click and let go after it, since a key
    // left down would change the clicks that follow.
    static void Click(wxWindow* window, const wxPoint& client, bool ctrl = false)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(window->ClientToScreen(client));
        wxYield();
        if (ctrl) {
            sim.KeyDown(WXK_CONTROL);
            wxYield();
        }
        sim.MouseClick();
        wxYield();
        if (ctrl)
            sim.KeyUp(WXK_CONTROL);
    }
    static void ClickCentre(wxWindow* window)
    {
        Click(window, wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
    }
    // Turns the rows from the given index to the end into "name|type|state" strings, using the
    // first three columns. Passing kFirstScriptRow leaves out the rows above the scripts; a start
    // beyond the last row gives an empty result.
    static std::vector<std::string> RowTexts(wxListCtrl* list, long from)
    {
        std::vector<std::string> rows;
        for (long i = from; i < list->GetItemCount(); ++i)
            rows.push_back(std::string(list->GetItemText(i, 0).utf8_str()) + "|" +
                           std::string(list->GetItemText(i, 1).utf8_str()) + "|" +
                           std::string(list->GetItemText(i, 2).utf8_str()));
        return rows;
    }
};

TEST_F(ScriptAssignmentByUser, ScriptsAddedFromTheChooserAreAssignedToTheClickedEndpoints)
{
    // The user's scripts: one of two data endpoints (IN "Ain" first, then
    // OUT "Bout"), one named like a built-in protocol, one that fails.
    const fs::path folder = m_home->Root() / "scripts";
    fs::create_directories(folder);
    const std::string pair = (folder / "pair.asl").string();
    std::ofstream(pair) << ScriptOf(
        "Pair",
        "  Endpoint = Ain { EndpointNumber = 3 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }\n"
        "  Endpoint = Bout { EndpointNumber = 4 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }\n"
        "  USBControlTransfer { ControlRequest = 0xFE ControlType = Class }\n",
        "  ProtocolCommand = USBControlTransfer\n  ProtocolData = Ain, Bout\n");
    // The file name plays no part in the refusal expected later: it is the protocol name inside
    // the script that equals a built-in one.
    std::ofstream(folder / "hid.asl") << ScriptOf("HID Class");
    std::ofstream(folder / "broken.asl") << ScriptOf("Broken", {}, {}, true);
    // The waits below depend on this order. The broken script brings the first message, the one
    // with the taken name the second, and the good script brings none, so its arrival has to be
    // seen in the registry instead.
    const std::vector<std::string> chosen = {(folder / "broken.asl").string(), (folder / "hid.asl").string(), pair};

    CRecordedMessages messages;
    platform::SetMessageBoxHandler(&messages);
    ASSERT_NE(Open(), nullptr);
    CUDDScriptList& registry = COstrelvaApp::Get()->GetSettings().GetUddScripts();
    // The later counts are taken relative to this number, so the waits measure what the test
    // added.
    const int shipped = registry.GetCount();
    EXPECT_EQ(shipped, 2) << "the example scripts are registered at start-up";

    std::vector<std::string> rowsBefore;
    std::vector<std::string> rowsAfter;
    std::vector<std::string> assignedRows;
    std::vector<std::function<void(CEndpointHLDAssignmentDlg&)>> steps;
    auto grid = [](CEndpointHLDAssignmentDlg& d, int id) { return dynamic_cast<wxGrid*>(d.FindWindow(id)); };
    auto protocols = [](CEndpointHLDAssignmentDlg& d) {
        return dynamic_cast<wxListCtrl*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_PROTOCOL_LIST));
    };
    // Add, once per file, the chooser answered with it; each step waits
    // for what the one before it ends with.
    std::vector<std::function<bool()>> ready;
    // Adds one entry to ready and one to steps, which keeps the two lists in step: ready[i] must
    // hold before steps[i] runs. The path is copied into the step because the parameter is gone
    // when the step is run, while the lists and the recorder are locals of the test and can be
    // captured by reference.
    auto add = [&](const std::string& path, std::function<bool()> before) {
        ready.push_back(std::move(before));
        steps.push_back([&, path](CEndpointHLDAssignmentDlg& d) {
            // The rows are read before the first Add click. Later Add steps find the list filled
            // and leave it alone, so it keeps the state from before the user's scripts.
            if (rowsBefore.empty())
                rowsBefore = RowTexts(protocols(d), CEndpointHLDAssignmentDlg::kFirstScriptRow);
            // The wait for the chooser is set up before the click. The click yields to the event
            // loop, which may open the chooser before ClickCentre returns, and then nothing after
            // it could answer.
            WhenChooserOpen([path](GtkWidget* chooser) { testsupport::AcceptFile(chooser, path); });
            ClickCentre(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ADD_SCRIPT));
        });
    };
    add(chosen[0], [] { return true; });
    // One message means the broken script has been dealt with. Clicking Add earlier could start a
    // second chooser while the first file is still being processed.
    add(chosen[1], [&] { return messages.texts.size() >= 1; });
    add(chosen[2], [&] { return messages.texts.size() >= 2; });
    // Two and not three additions are awaited, because the script with the built-in name is
    // refused. With two shipped scripts the wait ends at four: the shipped pair, Broken and Pair.
    ready.push_back([&] { return registry.GetCount() >= shipped + 2; });
    // Device 3, then its endpoint 0x01(IN), then 0x02(OUT) with Ctrl.
    steps.push_back([&](CEndpointHLDAssignmentDlg& d) {
        rowsAfter = RowTexts(protocols(d), CEndpointHLDAssignmentDlg::kFirstScriptRow);
        wxGrid* devices = grid(d, CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID);
        // The row is looked up by device address, as row number and address are different things.
        // The click goes to column 1 because column 0 holds the ZUV check, and a click there could
        // change the mark as well as pick the device.
        for (int r = 0; r < d.GetModel().GetDeviceCount(); ++r)
            if (d.GetModel().GetDeviceAddress(r) == 3) {
                const wxRect cell = devices->CellToRect(r, 1);
                Click(devices->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
            }
    });
    // Queues a click on the endpoint row with the given label. The search happens when the step
    // runs, as the rows depend on the device picked before it. With ctrl the row is added to the
    // selection; without it the click starts a new one.
    auto endpoint = [&](const char* label, bool ctrl) {
        steps.push_back([&, label, ctrl](CEndpointHLDAssignmentDlg& d) {
            wxGrid* endpoints = grid(d, CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID);
            for (int r = 0; r < endpoints->GetNumberRows(); ++r)
                if (endpoints->GetCellValue(r, 0) == label) {
                    const wxRect cell = endpoints->CellToRect(r, 0);
                    Click(endpoints->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2), ctrl);
                }
        });
    };
    endpoint("0x01(IN)", false);
    endpoint("0x02(OUT)", true);
    // The script's row, then "Add To Assigned List", then OK.
    steps.push_back([&](CEndpointHLDAssignmentDlg& d) {
        wxListCtrl* list = protocols(d);
        for (long i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItemText(i, 0) == "Pair") {
                // The row is scrolled into view before its rectangle is asked for. The rectangle
                // is relative to the visible part of the list, so for a row out of view the click
                // would land outside the list.
                list->EnsureVisible(i);
                wxRect item;
                list->GetItemRect(i, item);
                Click(list, wxPoint(item.x + 20, item.y + item.height / 2));
            }
    });
    steps.push_back([&](CEndpointHLDAssignmentDlg& d) { ClickCentre(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ADD_TO_ASSIGNED)); });
    steps.push_back([&](CEndpointHLDAssignmentDlg& d) {
        // The assigned rows are copied before OK is clicked, because the list goes away with the
        // dialog.
        auto* assigned = dynamic_cast<wxListCtrl*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ASSIGNED_LIST));
        for (long i = 0; i < assigned->GetItemCount(); ++i)
            assignedRows.push_back(std::string(assigned->GetItemText(i, 0).utf8_str()) + "|" +
                                   std::string(assigned->GetItemText(i, 1).utf8_str()) + "|" +
                                   std::string(assigned->GetItemText(i, 2).utf8_str()) + "|" +
                                   std::string(assigned->GetItemText(i, 3).utf8_str()));
        ClickCentre(d.FindWindow(wxID_OK));
    });

    // The steps after Add wait until the chooser's files are all taken
    // (the progress window lets the loop run meanwhile).
    size_t next = 0;
    // Runs at most one step per call. With the dialog open it returns false and so goes on; once
    // the dialog is gone after at least one step, it returns true, which Done() reports to the
    // wait below. Before the first step a missing dialog only means that it has not opened yet.
    testsupport::Stepper stepper([&] {
        auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
        if (!dialog)
            return next > 0;
        // The first four steps have a condition; those after them lie past the end of ready and
        // run on the next call. A condition that does not hold leaves next unchanged, so the same
        // step is tried again.
        if (next < ready.size() && !ready[next]())
            return false;
        // The index is advanced before the step's body starts. The steps yield to the event loop,
        // and if this function were entered again meanwhile it would not repeat the step under
        // way.
        if (next < steps.size())
            steps[next++](*dialog);
        return false;
    });
    // The stepper has to exist before the menu is chosen, since the dialog is modal and the steps
    // are what answers it.
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
    PumpUntil([&] { return stepper.Done(); }, 30000);
    // Tells a dialog that closed early from one that was worked through: there are nine steps,
    // three for Add, one for the device, two for endpoints, and one each for script, assignment
    // and OK.
    EXPECT_EQ(next, steps.size()) << "every step reached the dialog";
    PumpFor(200);

    EXPECT_EQ(rowsBefore, (std::vector<std::string>{"Example Bulk Pipe|User-Def|Ok", "Example Interrupt Reports|User-Def|Ok"}));
    // A script with errors still gets a row, marked Error, while the one whose name is taken gets
    // none. That is why three files chosen add two rows.
    EXPECT_EQ(rowsAfter, (std::vector<std::string>{"Example Bulk Pipe|User-Def|Ok", "Example Interrupt Reports|User-Def|Ok",
                                                   "Broken|User-Def|Error", "Pair|User-Def|Ok"}));
    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{"Broken script has errors.",
                                        "A ProtocolName with the HID Class name already exists.Specify a different "
                                        "ProtocolName."}));
    // The endpoints were clicked as IN, then OUT, and come out in the reverse order after endpoint
    // 0x00. The script therefore sees the last row selected as its first data endpoint.
    EXPECT_EQ(assignedRows, std::vector<std::string>{"0x03|0x00, 0x02-OUT, 0x01-IN|Pair|User-Def"});

    // The trace took the assignment: the script's data endpoints fitted
    // onto the rows, last selected first; the registry keeps the script's own.
    CHLDAssginProtocolsData& set = m_view->GetTraceDocument()->GetDecoderAssignments();
    // The assignment is found by the script's path, not by its name. It stays null when no device
    // holds one for that path, which the assertion after the loops catches.
    const CHLDProtocolEndPoints* entry = nullptr;
    for (int d = 0; d < set.GetDeviceCount(); ++d)
        for (int i = 0; i < set.GetDevice(d)->GetCount(); ++i)
            if (set.GetDevice(d)->GetProtocol(i)->GetScriptPath() == pair.c_str())
                entry = set.GetDevice(d)->GetProtocol(i);
    ASSERT_NE(entry, nullptr);
    const CUDDScriptInfo* record = registry.FindByPath(pair.c_str());
    ASSERT_NE(record, nullptr);
    // These are the endpoint numbers written in the script text, 3 and 4, and not the 1 and 2 of
    // the rows it was assigned to. Assigning must not write the trace's numbers back into the
    // shared registry record.
    EXPECT_EQ(record->m_aEndpoints[1], 3);
    EXPECT_EQ(record->m_aEndpoints[2], 4);

    // At exit the registry is written with the user's scripts.
    for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
        doc->Modify(false);
    // The program is taken through its exit inside the test, as the registry file has to be on
    // disk before it is read below. The documents were marked unmodified first so that closing the
    // frame does not stop at a question about saving.
    CloseFrame();
    m_app->ExitShell();
    const fs::path file = m_home->UserRoot() / "SystemData/UDD Cfg/UDDScripts.cfg";
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4u);
    // The length is given to the string constructor because the text contains zero bytes. Without
    // it the string would end after the first byte and the comparison would be with one character
    // instead of four.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\0\0\0", 4));
    EXPECT_NE(bytes.find(pair), std::string::npos);
    // The script with errors is kept across sessions like the good one; the refused one leaves no
    // trace in the file.
    EXPECT_NE(bytes.find("broken.asl"), std::string::npos);
    EXPECT_EQ(bytes.find("hid.asl"), std::string::npos);
}

TEST_F(ScriptAssignmentByUser, SeveralScriptsChosenAtOnceAreAllAdded)
{
    // Two scripts picked together in one chooser session (Ctrl held in
    // the file list): both become script rows, neither is lost.
    const fs::path folder = m_home->Root() / "several";
    fs::create_directories(folder);
    std::ofstream(folder / "first.asl") << ScriptOf("First Of Two");
    std::ofstream(folder / "second.asl") << ScriptOf("Second Of Two");

    CRecordedMessages messages;
    platform::SetMessageBoxHandler(&messages);
    ASSERT_NE(Open(), nullptr);
    CUDDScriptList& registry = COstrelvaApp::Get()->GetSettings().GetUddScripts();
    const int shipped = registry.GetCount();

    std::vector<std::string> rowsAfter;
    // Step 0 starts the chooser, step 1 waits for its result and cancels the dialog, and 2 means
    // that nothing is left to do but wait for the dialog to go.
    int step = 0;
    wxColour badge;
    // A chooser that hands back fewer files must not hold the dialog open.
    const wxLongLong giveUp = wxGetLocalTimeMillis() + testsupport::kEventLimitMs;
    testsupport::Stepper stepper([&] {
        auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
        if (!dialog)
            return step > 0;
        auto* list = dynamic_cast<wxListCtrl*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_PROTOCOL_LIST));
        if (step == 0) {
            // Moved on before the click, because the click yields and a second pass through step 0
            // would open another chooser.
            ++step;
            // The icon-only button shows its own picture: a red badge.
            auto* removeAll = dynamic_cast<wxButton*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_REMOVE_ALL_SCRIPTS));
            if (removeAll && removeAll->GetBitmap().IsOk()) {
                // The colour is sampled from the button's own bitmap, not from the screen, so
                // themes and overlapping windows have no effect on it. It is compared after the
                // dialog has closed.
                const wxImage picture = removeAll->GetBitmap().ConvertToImage();
                badge = wxColour(picture.GetRed(14, 11), picture.GetGreen(14, 11), picture.GetBlue(14, 11));
            }
            // The paths are copied into the callback, since it runs from the timer after this
            // block has been left and its local vector is gone.
            const std::vector<std::string> both = {(folder / "first.asl").string(), (folder / "second.asl").string()};
            WhenChooserOpen([both](GtkWidget* chooser) { testsupport::AcceptFiles(chooser, both); });
            ClickCentre(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_ADD_SCRIPT));
        } else if (step == 1 && (registry.GetCount() >= shipped + 2 || wxGetLocalTimeMillis() > giveUp)) {
            ++step;
            // Skips the scripts that were registered before the test, so with two of them the
            // reading starts two rows below the first script row and holds just the new ones.
            rowsAfter = RowTexts(list, CEndpointHLDAssignmentDlg::kFirstScriptRow + shipped);
            // Cancel is enough here: the registry lookups at the end show that added scripts stay
            // registered even when the dialog is not confirmed.
            ClickCentre(dialog->FindWindow(wxID_CANCEL));
        }
        return false;
    });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
    PumpUntil([&] { return stepper.Done(); }, 30000);
    PumpFor(200);

    EXPECT_EQ(badge.GetAsString(wxC2S_CSS_SYNTAX).ToStdString(), "rgb(190, 40, 40)") << "the remove-all button's own picture";
    // Sorted because the order in which the chooser hands back the files is not part of what is
    // tested.
    std::sort(rowsAfter.begin(), rowsAfter.end());
    EXPECT_EQ(rowsAfter, (std::vector<std::string>{"First Of Two|User-Def|Ok", "Second Of Two|User-Def|Ok"}));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_NE(registry.FindByPath((folder / "first.asl").string().c_str()), nullptr);
    EXPECT_NE(registry.FindByPath((folder / "second.asl").string().c_str()), nullptr);
}

TEST_F(ScriptAssignmentByUser, MaxPacketSizeTypedIntoTheEndpointGridIsChecked)
{
    // Device 3's endpoint 0x01(IN): its row clicked, its size cell clicked
    // and typed into. 2000 is refused with the message and the cell keeps
    // its size; 512 is taken.
    CRecordedMessages messages;
    platform::SetMessageBoxHandler(&messages);
    ASSERT_NE(Open(), nullptr);

    std::string before;
    std::string afterRefused;
    std::string afterTaken;
    int storedSize = -1;
    int step = 0;
    int row = -1;
    int device = -1;
    // Types into whatever window has the focus, so a cell must have been clicked in an earlier
    // step. Return then ends the edit and makes the grid check the value.
    auto type = [](const char* text) {
        wxUIActionSimulator sim;
        sim.Text(text);
        wxYield();
        sim.Char(WXK_RETURN);
        wxYield();
    };
    const wxLongLong giveUp = wxGetLocalTimeMillis() + testsupport::kEventLimitMs;
    testsupport::Stepper stepper([&] {
        auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
        if (!dialog)
            return step > 0;
        auto* devices = dynamic_cast<wxGrid*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID));
        auto* endpoints = dynamic_cast<wxGrid*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID));
        // Gives the middle of the size cell, column 2 of the endpoint's row. It may be used only
        // after row has been found in step 1, because before that the index is -1.
        auto sizeCell = [&] {
            const wxRect cell = endpoints->CellToRect(row, 2);
            return wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2);
        };
        // The dialog is ended by force when a step never gets what it waits for. Without this the
        // modal loop could keep running and the test would hang instead of failing with the step's
        // number.
        if (wxGetLocalTimeMillis() > giveUp) {
            ADD_FAILURE() << "stuck at step " << step;
            dialog->EndModal(wxID_CANCEL);
            return false;
        }
        // A case that breaks without advancing step is tried again on the next call. That is how
        // the steps wait for rows, messages and editors without blocking the event loop they
        // depend on.
        switch (step) {
        case 0:
            for (int r = 0; r < dialog->GetModel().GetDeviceCount(); ++r)
                if (dialog->GetModel().GetDeviceAddress(r) == 3) {
                    device = r;
                    const wxRect cell = devices->CellToRect(r, 1);
                    Click(devices->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
                }
            ++step;
            break;
        case 1:
            // The endpoint rows follow from the device click of the step before and may not be
            // there yet, so the search is repeated until the label turns up.
            for (int r = 0; r < endpoints->GetNumberRows(); ++r)
                if (endpoints->GetCellValue(r, 0) == "0x01(IN)")
                    row = r;
            if (row < 0)
                break;
            before = endpoints->GetCellValue(row, 2).ToStdString();
            Click(endpoints->GetGridWindow(), sizeCell());
            ++step;
            break;
        case 2:
            type("2000");
            ++step;
            break;
        case 3:
            // The message shows that the refusal has been carried out. Reading the cell sooner
            // could return the old size just because the input had not arrived, and the check
            // would pass for the wrong reason.
            if (messages.texts.empty())
                break;
            afterRefused = endpoints->GetCellValue(row, 2).ToStdString();
            // An editor still open after the refusal is closed first, so that the next click
            // reaches the grid cell and not the text control lying over it.
            if (endpoints->IsCellEditControlShown())
                endpoints->HideCellEditControl();
            Click(endpoints->GetGridWindow(), sizeCell());
            ++step;
            break;
        case 4:
            type("512");
            ++step;
            break;
        case 5:
            // A visible editor means that Return has not been handled yet, and the cell would
            // still show the earlier value.
            if (endpoints->IsCellEditControlShown())
                break;
            afterTaken = endpoints->GetCellValue(row, 2).ToStdString();
            // The stored size is read back from the dialog's configuration as well as from the
            // cell, so a value that was merely displayed would be noticed. The rows are asked for
            // by grid row, held in device, whereas the lookup takes the device address 3.
            for (const hldassign::SEndpointRow& r : dialog->GetModel().EndpointRows(device))
                if (r.label == "0x01(IN)")
                    storedSize = dialog->GetModel().GetConfig().FindMaxPacketSize(3, r.endpoint, r.direction);
            // Cancelled once both values have been copied; the model read above belongs to the
            // dialog.
            ClickCentre(dialog->FindWindow(wxID_CANCEL));
            ++step;
            break;
        default:
            break;
        }
        return false;
    });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
    PumpUntil([&] { return stepper.Done(); }, 30000);
    PumpFor(200);

    EXPECT_FALSE(before.empty());
    // Exactly one message means that 2000 was refused once and 512 raised no complaint. The check
    // also guards the index on the following line.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Defined Max Packet Size is invalid.\rMax Packet Size must be between 0 to 1025.");
    EXPECT_EQ(afterRefused, before) << "a refused size leaves the cell as it was";
    EXPECT_EQ(afterTaken, "512");
    EXPECT_EQ(storedSize, 512);
}

TEST_F(ScriptAssignmentByUser, EndpointRowsArePickedWithShiftDragAndArrows)
{
    // Device 3's endpoint rows picked the user's ways: a click then a
    // Shift+click takes the rows between; a drag from the last row up to
    // the first takes them all; Up then leaves one row.
    // The simulated input reaches the program whenever the X server
    // delivers it: each step looks at the rows once the grid has had the
    // buttons and keys sent before it.
    ASSERT_NE(Open(), nullptr);
    std::vector<int> afterShift;
    std::vector<int> afterDrag;
    std::vector<int> afterUp;
    int rows = 0;
    int step = 0;
    // Counts button releases and Up keys that the endpoint grid's window has really received. The
    // steps wait on these counts and not on time: the plain click makes one release, the
    // Shift+click two and the drag three.
    int buttonsUp = 0;
    int upsDown = 0;
    const wxLongLong giveUp = wxGetLocalTimeMillis() + testsupport::kEventLimitMs;
    testsupport::Stepper stepper([&] {
        auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
        if (!dialog)
            return step > 0;
        auto* devices = dynamic_cast<wxGrid*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID));
        auto* endpoints = dynamic_cast<CEndpointGridCtrl*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID));
        auto centre = [&](int r) {
            const wxRect cell = endpoints->CellToRect(r, 0);
            return wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2);
        };
        if (wxGetLocalTimeMillis() > giveUp) {
            ADD_FAILURE() << "stuck at step " << step;
            dialog->EndModal(wxID_CANCEL);
            return false;
        }
        wxUIActionSimulator sim;
        switch (step) {
        case 0:
            for (int r = 0; r < dialog->GetModel().GetDeviceCount(); ++r)
                if (dialog->GetModel().GetDeviceAddress(r) == 3) {
                    const wxRect cell = devices->CellToRect(r, 1);
                    Click(devices->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
                }
            ++step;
            break;
        case 1:
            rows = endpoints->GetNumberRows();
            // Three rows are the least that can show a range: with two, Shift+click would have no
            // row in between to take.
            if (rows < 3)
                break;
            // The handlers are bound after the device click, so clicks in the other grid are not
            // counted. Skip() passes the event on to the grid, which would otherwise not select
            // anything. The counters they refer to are locals of the test and outlive the dialog.
            endpoints->GetGridWindow()->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
                ++buttonsUp;
                event.Skip();
            });
            endpoints->GetGridWindow()->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
                upsDown += event.GetKeyCode() == WXK_UP;
                event.Skip();
            });
            // This click sets the row from which the Shift+click extends the range. The pointer is
            // moved to the last row before Shift goes down, and the key is released at the end so
            // that the drag in the next step starts without it.
            Click(endpoints->GetGridWindow(), centre(0));
            sim.MouseMove(endpoints->GetGridWindow()->ClientToScreen(centre(rows - 1)));
            wxYield();
            sim.KeyDown(WXK_SHIFT);
            wxYield();
            sim.MouseClick();
            wxYield();
            sim.KeyUp(WXK_SHIFT);
            wxYield();
            ++step;
            break;
        case 2:
            // Two releases have to arrive before the selection is read, or the result would be
            // that of the first click alone.
            if (buttonsUp < 2)
                break;
            afterShift = endpoints->GetSelectedRowsLastFirst();
            sim.MouseMove(endpoints->GetGridWindow()->ClientToScreen(centre(rows - 1)));
            wxYield();
            sim.MouseDown();
            PumpFor(50);
            // The pointer travels in small moves with the events pumped between them, as a jump
            // could reach the grid as a single motion. Each row gets its centre and then points 4,
            // 8 and 12 pixels higher, so three rows make twelve moves of about 20 ms each.
            for (int r = rows - 1; r >= 0; --r)
                for (int y = 0; y < 4; ++y) {
                    sim.MouseMove(endpoints->GetGridWindow()->ClientToScreen(centre(r) - wxPoint(0, y * 4)));
                    PumpFor(20);
                }
            sim.MouseUp();
            PumpFor(50);
            ++step;
            break;
        case 3:
            // The third release belongs to the drag. Reading earlier would see a selection that is
            // still growing.
            if (buttonsUp < 3)
                break;
            afterDrag = endpoints->GetSelectedRowsLastFirst();
            // The drag ended on row 0, so the grid's cursor is at the top. Up has no row to move
            // to, yet it must reduce the selection to that one row.
            sim.Char(WXK_UP);
            wxYield();
            ++step;
            break;
        case 4:
            if (upsDown < 1)
                break;
            afterUp = endpoints->GetSelectedRowsLastFirst();
            ClickCentre(dialog->FindWindow(wxID_CANCEL));
            ++step;
            break;
        default:
            break;
        }
        return false;
    });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
    PumpUntil([&] { return stepper.Done(); }, 30000);
    PumpFor(200);

    // Stops the test if the dialog closed before the rows were counted; the expected list built
    // next would otherwise be empty and match empty results.
    ASSERT_GE(rows, 3);
    std::vector<int> all(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        all[static_cast<size_t>(r)] = r;
    // The grid reports rows in the order they were selected, which differs between the ways of
    // picking. Sorting a copy compares which rows were taken and leaves the order aside.
    auto sorted = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(afterShift), all);
    EXPECT_EQ(sorted(afterDrag), all);
    EXPECT_EQ(afterUp, std::vector<int>{0}) << "Up from the first row keeps it alone";
}

TEST_F(ScriptAssignmentByUser, ZuvCheckOfADeviceIsTickedByClicks)
{
    // Device 3's row clicked, then its ZUV check clicked: the mark turns
    // on; clicked again it turns off. The check is drawn differently.
    ASSERT_NE(Open(), nullptr);
    // One entry is added per reading: before the check is clicked, after the first click on it and
    // after the second. drawn holds the pixels of the same three moments under the same indices.
    std::vector<int> marks;
    std::vector<std::string> drawn;
    int device = -1;
    int step = 0;
    const wxLongLong giveUp = wxGetLocalTimeMillis() + testsupport::kEventLimitMs;
    wxLongLong nextAt = 0;
    testsupport::Stepper stepper([&] {
        auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
        if (!dialog)
            return step > 0;
        auto* devices = dynamic_cast<wxGrid*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID));
        if (wxGetLocalTimeMillis() > giveUp) {
            ADD_FAILURE() << "stuck at step " << step;
            dialog->EndModal(wxID_CANCEL);
            return false;
        }
        // Clicks apart by more than a double click's time.
        if (wxGetLocalTimeMillis() < nextAt)
            return false;
        // Counted from the start of this step, so the next one comes at least 700 ms later. It
        // also spaces out retries while the device row is still missing.
        nextAt = wxGetLocalTimeMillis() + 700;
        auto zuvCell = [&] {
            const wxRect cell = devices->CellToRect(device, 0);
            return wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2);
        };
        // Takes the mark from the model and the picture from the screen together, so that the two
        // can be compared for the same moment.
        auto readBack = [&] {
            marks.push_back(dialog->GetModel().GetZuvMark(device));
            // Refresh only marks the grid as needing a repaint; Update carries it out at once.
            // Without both, the copy could still show the check as it was before the click.
            devices->Refresh();
            devices->Update();
            wxClientDC dc(devices->GetGridWindow());
            const wxRect cell = devices->CellToRect(device, 0);
            wxBitmap shot(cell.width, cell.height);
            wxMemoryDC memory(shot);
            // The cell rectangle is in the grid's unscrolled coordinates, while the window's
            // device context counts from the visible corner. The position is converted for that
            // reason, and the size is left as it is.
            memory.Blit(0, 0, cell.width, cell.height, &dc, devices->CalcScrolledPosition(cell.GetTopLeft()).x,
                        devices->CalcScrolledPosition(cell.GetTopLeft()).y);
            // The bitmap is released from the memory context before it is read, as wxWidgets
            // requires for a bitmap that is still selected.
            memory.SelectObject(wxNullBitmap);
            const wxImage image = shot.ConvertToImage();
            // The pixels are kept as a string of raw bytes, three per pixel, so they can be
            // compared with one operator. The length is passed because black pixels are zero
            // bytes: a 20 by 10 cell gives 600 bytes.
            drawn.emplace_back(reinterpret_cast<const char*>(image.GetData()),
                               static_cast<size_t>(image.GetWidth() * image.GetHeight() * 3));
        };
        switch (step) {
        case 0:
            for (int r = 0; r < dialog->GetModel().GetDeviceCount(); ++r)
                if (dialog->GetModel().GetDeviceAddress(r) == 3)
                    device = r;
            if (device < 0)
                break;
            // The device is not picked yet, so this click serves to pick its row. The mark read in
            // the next step is the starting state, and toggling begins with the click made there.
            Click(devices->GetGridWindow(), zuvCell());
            ++step;
            break;
        case 1:
            readBack();
            Click(devices->GetGridWindow(), zuvCell());
            ++step;
            break;
        case 2:
            // A check editor that is still open may hold a value that the grid has not stored. It
            // is saved and then hidden before the reading, in that order, so that the mark and the
            // drawing both show the clicked state.
            if (devices->IsCellEditControlShown())
                devices->SaveEditControlValue(), devices->HideCellEditControl();
            readBack();
            Click(devices->GetGridWindow(), zuvCell());
            ++step;
            break;
        case 3:
            if (devices->IsCellEditControlShown())
                devices->SaveEditControlValue(), devices->HideCellEditControl();
            readBack();
            ClickCentre(dialog->FindWindow(wxID_CANCEL));
            ++step;
            break;
        default:
            break;
        }
        return false;
    });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
    PumpUntil([&] { return stepper.Done(); }, 30000);
    PumpFor(200);

    ASSERT_EQ(marks.size(), 3u);
    // The marks are compared with each other and not with fixed values, so the test holds whether
    // the device starts marked or not.
    EXPECT_NE(marks[0], marks[1]) << "a click on the check of the picked row turns it";
    EXPECT_EQ(marks[0], marks[2]) << "a second click turns it back";
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_NE(drawn[0], drawn[1]) << "the check is drawn as it stands";
}

// The program started from a copy of the installation's data: the compile
// logs it writes beside the shipped scripts when they are assigned stay
// out of the source tree.
class ShippedScriptsAssigned : public ScriptAssignmentByUser
{
protected:
    // The copy and the environment variable have to be in place before the base class starts the
    // program. If a condition fails, the function returns before that start, and the test body is
    // not run.
    void SetUp() override
    {
        const char* resources = std::getenv("OSTRELVA_RESOURCES");
        ASSERT_NE(resources, nullptr);
        ASSERT_TRUE(m_install.IsOk());
        const fs::path copy = fs::path(m_install.Root()) / "share";
        fs::copy(resources, copy, fs::copy_options::recursive);
        // The last argument replaces a value that is already set, so an outside setting cannot
        // lead the program to another data folder.
        setenv("OSTRELVA_DATA_DIR", copy.c_str(), 1);
        ScriptAssignmentByUser::SetUp();
    }
    // The program is closed first, while its data folder is still named by the variable. It is
    // unset afterwards so that later tests in the same process do not start with this copy.
    void TearDown() override
    {
        ScriptAssignmentByUser::TearDown();
        unsetenv("OSTRELVA_DATA_DIR");
    }

    // Belongs to the fixture, so the folder lasts through SetUp, the test and TearDown, for as
    // long as the program may use the copied data.
    testsupport::TempFolder m_install;
};

// The shipped example scripts assigned by clicks to the example trace's
// device: its bulk messages and interrupt reports carry captions, named
// by the scripts' option lists, in the Interpreted Data cells and in the
// text export.
TEST_F(ShippedScriptsAssigned, TheExampleScriptsCaptionTheExampleTrace)
{
    CRecordedMessages messages;
    platform::SetMessageBoxHandler(&messages);
    ASSERT_NE(Open(), nullptr);
    CUDDScriptList& registry = COstrelvaApp::Get()->GetSettings().GetUddScripts();
    ASSERT_EQ(registry.GetCount(), 2) << "the example scripts are registered at start-up";

    // The steps are collected first and played one per call once the dialog is open. There are
    // nine: the device, two endpoints, a script and Add, one endpoint, a script and Add, and OK.
    std::vector<std::function<void(CEndpointHLDAssignmentDlg&)>> steps;
    auto grid = [](CEndpointHLDAssignmentDlg& d, int id) { return dynamic_cast<wxGrid*>(d.FindWindow(id)); };
    steps.push_back([&](CEndpointHLDAssignmentDlg& d) {
        wxGrid* devices = grid(d, CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID);
        for (int r = 0; r < d.GetModel().GetDeviceCount(); ++r)
            if (d.GetModel().GetDeviceAddress(r) == 3) {
                const wxRect cell = devices->CellToRect(r, 1);
                Click(devices->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
            }
    });
    auto endpoint = [&](const char* label, bool ctrl) {
        steps.push_back([&, label, ctrl](CEndpointHLDAssignmentDlg& d) {
            wxGrid* endpoints = grid(d, CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID);
            for (int r = 0; r < endpoints->GetNumberRows(); ++r)
                if (endpoints->GetCellValue(r, 0) == label) {
                    const wxRect cell = endpoints->CellToRect(r, 0);
                    Click(endpoints->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2), ctrl);
                }
        });
    };
    // Queues two steps, one that clicks the script's row and one that presses the add button. They
    // are separate so that the event loop can handle the selection before the button acts on it.
    auto script = [&](const char* name) {
        steps.push_back([name](CEndpointHLDAssignmentDlg& d) {
            auto* list = dynamic_cast<wxListCtrl*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_PROTOCOL_LIST));
            for (long i = 0; i < list->GetItemCount(); ++i)
                if (list->GetItemText(i, 0) == name) {
                    list->EnsureVisible(i);
                    wxRect item;
                    list->GetItemRect(i, item);
                    Click(list, wxPoint(item.x + 20, item.y + item.height / 2));
                }
        });
        steps.push_back(
            [](CEndpointHLDAssignmentDlg& d) { ClickCentre(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ADD_TO_ASSIGNED)); });
    };
    // The order matters because the last endpoint selected is the first one handed to the script:
    // picking OUT and then IN with Ctrl gives the script IN first, then OUT.
    endpoint("0x02(OUT)", false);
    endpoint("0x01(IN)", true);
    script("Example Bulk Pipe");
    // Clicked without Ctrl, so the two bulk endpoints drop out of the selection and the second
    // script gets this endpoint alone.
    endpoint("0x03(IN)", false);
    script("Example Interrupt Reports");
    size_t assigned = 0;
    steps.push_back([&](CEndpointHLDAssignmentDlg& d) {
        // Counted before OK, while the model can still be reached. Two rows are expected, one per
        // script, although three endpoints were selected in all.
        assigned = d.GetModel().GetAssignedRows().size();
        ClickCentre(d.FindWindow(wxID_OK));
    });
    size_t next = 0;
    testsupport::Stepper stepper([&] {
        auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
        if (!dialog)
            return next > 0;
        if (next < steps.size())
            steps[next++](*dialog);
        return false;
    });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
    PumpUntil([&] { return stepper.Done(); }, 30000);
    EXPECT_EQ(next, steps.size()) << "every step reached the dialog";
    EXPECT_EQ(assigned, 2u);
    EXPECT_EQ(messages.texts, std::vector<std::string>{});

    // The captions of the rows each script decoded, as their cells show
    // them: transfer lines, and the transaction lines that carry the
    // captions of bulk and interrupt traffic.
    std::map<std::string, std::set<std::string>> captions;
    // Files the caption under the protocol that decoded the row and skips rows without a decoding
    // result. A decoded row that has no such cell is noted as "(no cell)", which then makes the
    // comparison of captions fail visibly instead of being passed over. As the values are sets, a
    // caption that repeats is kept once.
    auto note = [&](const CHLDTransferInfo* info, CCellEditor* cell) {
        if (info)
            captions[info->GetProtocolText().c_str()].insert(cell ? cell->GetValueText().c_str() : "(no cell)");
    };
    // Looks through the rows held by the pane at this moment and adds to what earlier calls found,
    // so captions from different pages build up. The result is true once both protocols have been
    // seen, whatever page they came from.
    auto collect = [&] {
        for (auto& row : m_view->GetPane()->GetRows()) {
            auto* line = dynamic_cast<CTransferRowRenderer*>(row.get());
            if (!line || !line->GetTransfer())
                continue;
            note(line->GetTransfer()->GetDecodingResult(), line->FindCell(26, CDisplayCell::PacketFieldFlag));
            for (int sr = 0; sr < line->GetSubRowCount(); ++sr) {
                // The sub-row is tested for null in the loop condition below, so a transfer line
                // with a missing part is passed over and the walk goes on with the next one.
                CSplitRowRenderer* split = line->GetSubRow(sr);
                for (int tr = 0; split && tr < split->GetSubRowCount(); ++tr) {
                    CTransactionRowRenderer* sub = split->GetSubRow(tr);
                    if (sub && sub->GetTransaction())
                        note(sub->GetTransaction()->GetDecodingResult(), sub->FindCell(26, CDisplayCell::PacketFieldFlag));
                }
            }
        }
        return captions.count("Example Bulk Pipe") && captions.count("Example Interrupt Reports");
    };
    // The messages lie below the enumeration: the user presses End, then
    // Page Up, a page at a time.
    wxWindow* rows = m_view->GetPane()->GetRowWindow();
    // The focus is set anew for every key, because simulated keys go to the focused window. The
    // pause afterwards gives the view time to scroll and rebuild its rows before they are read.
    auto key = [&](int code) {
        rows->SetFocus();
        PumpFor(30);
        wxUIActionSimulator sim;
        sim.Char(code);
        PumpFor(300);
    };
    // The first transfer the rows show: End moves it on.
    auto firstShown = [&]() -> const void* {
        // The address serves as an identity to compare and is not followed, so it does no harm if
        // the transfer behind an older value is gone. Null means that no transfer line is shown.
        for (auto& row : m_view->GetPane()->GetRows())
            if (auto* line = dynamic_cast<CTransferRowRenderer*>(row.get()); line && line->GetTransfer())
                return line->GetTransfer();
        return nullptr;
    };
    // Taken before End is pressed, as the wait below recognises the scrolled view by a change of
    // this value.
    const void* top = firstShown();
    key(WXK_END);
    // Ends as soon as both captions are found or the first transfer has changed. In the second
    // case the new page may still lack them, and the Page Up loop goes on from there, for ten
    // pages at most.
    PumpUntil([&] { return collect() || firstShown() != top; });
    for (int i = 0; i < 10 && !collect(); ++i)
        key(WXK_PAGEUP);
    // The counts are checked before the comparisons below, since indexing the map creates a
    // missing entry and would make a protocol look present.
    EXPECT_EQ(captions.count("Example Bulk Pipe"), 1u) << "the bulk messages decode" << ::testing::PrintToString(captions);
    EXPECT_EQ(captions.count("Example Interrupt Reports"), 1u) << "the reports decode";
    // The command's first byte, 0x7A, and the report's, 0x01.
    EXPECT_EQ(captions["Example Bulk Pipe"], std::set<std::string>{"Write Command"});
    EXPECT_EQ(captions["Example Interrupt Reports"], std::set<std::string>{"Button Report"});

    // Trace > Export To Text writes the same captions after the protocol.
    const fs::path folder = m_home->Root() / "exports";
    fs::create_directories(folder);
    // The answer to the chooser is arranged before the command is sent, since handling the command
    // may not return until the chooser has closed.
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), "examples"); });
    // The command is sent straight to the frame as a menu event, with the menu id worked out from
    // the command number, and not by clicking through the menu.
    wxCommandEvent exportEvent(wxEVT_MENU, viewer::MenuIdOfCommand(1003));
    exportEvent.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(exportEvent);
    // The name was given without an extension, so the export is expected to add ".txt" itself.
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(folder / "examples.txt"); }));
    // The file exists from the moment it is created, which may be before its text is complete; the
    // pause lets the export go on before the file is read.
    PumpFor(300);
    std::ifstream in(folder / "examples.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    for (const std::string& line : {std::string("Interpreted Example Bulk Pipe : Write Command"),
                                    std::string("Interpreted Example Interrupt Reports : Button Report")})
        EXPECT_NE(written.find(line), std::string::npos) << line;
    for (const char* protocol : {"Interpreted Example Bulk Pipe : ", "Interpreted Example Interrupt Reports : "})
        for (size_t at = written.find(protocol); at != std::string::npos; at = written.find(protocol, at + 1)) {
            // The first position behind the prefix, where the caption has to begin. The bulk
            // prefix is 32 characters long, so one found at 100 has its caption at 132. A line
            // end, a space or the end of the file at that place means that the caption is empty.
            const size_t after = at + std::string(protocol).size();
            EXPECT_TRUE(after < written.size() && written[after] != '\r' && written[after] != ' ')
                << "an empty caption at " << at;
        }
}

// The dialog as it opens from the Trace menu: every column header, every
// text of the built-in rows and of the example scripts' rows fits its
// column in the control's fonts, and every column is in view at once (the
// columns cannot be dragged wider).
TEST_F(ScriptAssignmentByUser, EveryColumnOfTheDialogShowsItsTextsWhole)
{
    ASSERT_NE(Open(), nullptr);
    // Faults are collected by name instead of being asserted one by one, so that a failure lists
    // all the texts and controls found in one run.
    std::vector<std::string> cut;
    std::vector<std::string> hidden;
    // Measures the text with the font it is drawn in and with the window's own device context, so
    // the result follows the fonts of the system the test runs on.
    auto extent = [](wxWindow* window, const wxFont& font, const wxString& text) {
        wxClientDC dc(window);
        dc.SetFont(font);
        return dc.GetTextExtent(text).x;
    };
    // Compares every header and cell with its column's width and adds up the widths. With 4 pixels
    // of margin, a text of 60 pixels fits a column of 64 and is reported at 63. The header is
    // measured with the label font and each cell with its own.
    auto gridColumns = [&](wxGrid* grid, const char* name) {
        int total = 0;
        for (int c = 0; c < grid->GetNumberCols(); ++c) {
            const int width = grid->GetColSize(c);
            total += width;
            // Labels and cells draw their text 2 pixels in from each side.
            const wxString label = grid->GetColLabelValue(c);
            if (extent(grid, grid->GetLabelFont(), label) + 4 > width)
                cut.push_back(std::string(name) + " header " + label.ToStdString());
            for (int r = 0; r < grid->GetNumberRows(); ++r) {
                const wxString value = grid->GetCellValue(r, c);
                if (extent(grid->GetGridWindow(), grid->GetCellFont(r, c), value) + 4 > width)
                    cut.push_back(std::string(name) + " cell " + value.ToStdString());
            }
        }
        // A visible width below the sum of the columns means that some of them can be reached only
        // by scrolling, even if each is wide enough for its text.
        if (grid->GetGridWindow()->GetClientSize().x < total)
            hidden.push_back(name);
    };
    // The same check for a list, where the margins differ: a text of 60 pixels needs 70 as a
    // header but 68 as an item. A list without rows still has its headers checked.
    auto listColumns = [&](wxListCtrl* list, const char* name) {
        int total = 0;
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            const int width = list->GetColumnWidth(c);
            total += width;
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, column);
            // The header keeps 5 pixels free on each side of its text, an
            // item 8 in all.
            if (extent(list, list->GetFont(), column.GetText()) + 10 > width)
                cut.push_back(std::string(name) + " header " + column.GetText().ToStdString());
            for (long i = 0; i < list->GetItemCount(); ++i)
                if (extent(list, list->GetFont(), list->GetItemText(i, c)) + 8 > width)
                    cut.push_back(std::string(name) + " item " + list->GetItemText(i, c).ToStdString());
        }
        if (list->GetClientSize().x < total)
            hidden.push_back(name);
    };
    std::vector<std::string> scriptRows;
    // The first function inspects the dialog while it is open, and the second opens it from the
    // menu. A failed assertion in the second leaves just that function, so ran has to be checked
    // afterwards as well.
    const bool ran = testsupport::WithModalDialog<CEndpointHLDAssignmentDlg>(
        [&](CEndpointHLDAssignmentDlg& d) {
            testsupport::SaveWindowCapture(&d, "hld_assignment_opened.png");
            auto* protocols = dynamic_cast<wxListCtrl*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_PROTOCOL_LIST));
            scriptRows = RowTexts(protocols, CEndpointHLDAssignmentDlg::kFirstScriptRow);
            gridColumns(dynamic_cast<wxGrid*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID)), "devices");
            gridColumns(dynamic_cast<wxGrid*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID)), "endpoints");
            listColumns(protocols, "protocols");
            listColumns(dynamic_cast<wxListCtrl*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ASSIGNED_LIST)), "assigned");
        },
        [&] {
            ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
        });
    ASSERT_TRUE(ran);
    // Shows that the shipped scripts' rows were present when the widths were measured; with an
    // empty list the width checks would have proved nothing about them.
    EXPECT_EQ(scriptRows, (std::vector<std::string>{"Example Bulk Pipe|User-Def|Ok", "Example Interrupt Reports|User-Def|Ok"}));
    EXPECT_EQ(cut, std::vector<std::string>{});
    EXPECT_EQ(hidden, std::vector<std::string>{});
}

} // namespace
