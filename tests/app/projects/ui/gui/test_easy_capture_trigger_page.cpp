// The "Data Capture and Trigger" page as the user reaches it: Configuration
// > Easy Mode, File > New > Easy Data Capture Project; the data trigger's
// three layouts read back from the screen, Multiple Transaction opening the
// Advanced Trigger dialog, a filter and an exclusion, the project saved and
// opened again with its choices. Then the Transaction Window dialog in a
// small owner: its State cells clicked, OK and Cancel.
#include "app/shell/GtkSupport.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/model/DataBlockList.h"
#include "common/XMorvenalEdit.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Drives the easy-mode trigger page through the running application's real menus, mouse clicks and
// keys, and checks what appears on screen against the settings held by the project document. The
// helpers find open projects through the document manager, walk from a project to its view, its
// sheet and the trigger page, and then reach controls by id. Most tests switch to Easy Mode, open
// a project and wait for the page before touching a control; the last two build their dialog or
// page directly. Effects of simulated input are polled for, since they arrive through the event
// loop. Pointers to a page, document or settings are good only while that project's window is
// open.
class EasyTriggerPage : public testsupport::CScriptedShellTest
{
protected:
    // The document manager may hold documents of other kinds, so the cast picks out the capture
    // projects. Waiting for this list to become empty is how the tests know that a closed project
    // has gone.
    std::vector<CAnalCapDoc*> Projects() const
    {
        std::vector<CAnalCapDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CAnalCapDoc*>(doc))
                found.push_back(project);
        return found;
    }

    // The trigger page of the one easy project open, once it is on screen.
    CAnalCapDlg* OpenPage()
    {
        CAnalCapDlg* page = nullptr;
        // Each poll looks everything up afresh and resets page, so a window still being built
        // yields null instead of a stale pointer. With no project or with two open, the view is
        // null as well, so a test must close its project before opening the next one.
        PumpUntil([&] {
            const auto projects = Projects();
            auto* view = projects.size() == 1 ? dynamic_cast<CAnalCapFormView*>(projects[0]->GetFirstView())
                                              : nullptr;
            page = view && view->GetSheet()
                       ? dynamic_cast<CAnalCapDlg*>(view->GetSheet()->GetPageWindow(capsheet::PageTrigger))
                       : nullptr;
            return page && page->IsShownOnScreen();
        });
        // Being shown does not mean that the first paint and the queued events are done; this
        // gives them time before a caller clicks or captures.
        PumpFor(300);
        return page;
    }

    // Finds a control among all descendants of the page. The result is null both when the id is
    // missing and when the control has another type, so a wrong T looks like a missing control.
    template <class T>
    static T* Control(wxWindow* page, int id)
    {
        return dynamic_cast<T*>(page->FindWindow(id));
    }

    // Picks a row of a drop-down list by its text, as its selection event.
    static bool Pick(wxWindow* page, int id, const char* text)
    {
        auto* box = Control<wxChoice>(page, id);
        if (!box)
            return false;
        // The second argument makes the match case sensitive. A missing text returns false, so a
        // renamed entry fails the caller's assertion instead of selecting row -1.
        const int row = box->FindString(text, true);
        if (row == wxNOT_FOUND)
            return false;
        // Setting the selection of a wxChoice from code sends no event, so the page would not
        // notice the change. The event below is built by hand with the row in its integer and is
        // handled before ProcessEvent returns.
        box->SetSelection(row);
        wxCommandEvent changed(wxEVT_CHOICE, id);
        changed.SetEventObject(box);
        changed.SetInt(row);
        box->GetEventHandler()->ProcessEvent(changed);
        PumpFor(150);
        return true;
    }

    // Captures what the screen shows in the page's rectangle, so the page has to be visible and
    // uncovered. The forced repaint and the pause let a layout change reach the screen first.
    static wxImage Look(wxWindow* page)
    {
        page->Update();
        PumpFor(250);
        return testsupport::CaptureScreen(page->GetScreenRect());
    }

    static bool Same(const wxImage& a, const wxImage& b)
    {
        // The sizes are compared first because std::equal reads the same number of bytes from both
        // images. A pixel takes three bytes, so a 200 by 100 image compares 60000; the cast does
        // that product in size_t instead of int.
        return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
               std::equal(a.GetData(), a.GetData() + static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3,
                          b.GetData());
    }
};

// The steps build on one another: the choices made in the first half are the ones looked for after
// the project is opened again, so changing a step changes what later checks expect.
TEST_F(EasyTriggerPage, TheDataTriggerMultipleTransactionAndTheChoicesSaved)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Easy Data Capture Project"}));
    CAnalCapDlg* page = OpenPage();
    ASSERT_NE(page, nullptr) << "the project window shows no trigger page";
    CAnalCapDoc* doc = Projects()[0];
    // This reference points into the document and ends with it. After the project is closed
    // further down, settings are read through Projects()[0] instead.
    CAnalCapSettings& settings = doc->GetSettings();
    // Checked before the first choice, so that the modified flag seen after picking "Data" must
    // come from that choice.
    EXPECT_FALSE(doc->IsModified());
    auto* sheet = dynamic_cast<CAnalCapSheet*>(page->GetParent());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetPageText(0), "Data Capture and Trigger");

    // The "Data" trigger: packet mode shows the type box.
    ASSERT_TRUE(Pick(page, capturepage::idTriggerList, "Data"));
    EXPECT_TRUE(doc->IsModified());
    // "Data" begins in packet mode, stored as trigger type 23. Choosing the pattern button turns
    // the type into 31, and m_nDataTriggerKind then tells pattern (0) from length (1).
    EXPECT_EQ(settings.m_nTriggerType, 23);
    EXPECT_TRUE(Control<wxWindow>(page, capturepage::idTypeBox)->IsShownOnScreen());
    EXPECT_FALSE(Control<wxWindow>(page, capturepage::idLengthField)->IsShownOnScreen());
    const wxImage packet = Look(page);
    testsupport::SaveWindowCapture(page, "trigger-page-packet.png");

    ClickControl(Control<wxRadioButton>(page, capturepage::idPattern));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_nTriggerType == 31; }));
    EXPECT_EQ(settings.m_nDataTriggerKind, 0u);
    EXPECT_TRUE(Control<wxWindow>(page, capturepage::idPatternBox)->IsShownOnScreen());
    EXPECT_TRUE(Control<wxWindow>(page, capturepage::idAdvanced)->IsShownOnScreen());
    EXPECT_FALSE(Control<wxWindow>(page, capturepage::idTypeBox)->IsShownOnScreen());
    const wxImage pattern = Look(page);
    testsupport::SaveWindowCapture(page, "trigger-page-pattern.png");

    ClickControl(Control<wxRadioButton>(page, capturepage::idLength));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_nDataTriggerKind == 1; }));
    EXPECT_TRUE(Control<wxWindow>(page, capturepage::idLengthField)->IsShownOnScreen());
    EXPECT_FALSE(Control<wxWindow>(page, capturepage::idPatternBox)->IsShownOnScreen());
    EXPECT_FALSE(Control<wxWindow>(page, capturepage::idMultiple)->IsEnabled());
    const wxImage length = Look(page);
    testsupport::SaveWindowCapture(page, "trigger-page-length.png");
    // All three pairs are needed: two layouts that both differ from the pattern layout could still
    // be equal to each other.
    EXPECT_FALSE(Same(packet, pattern));
    EXPECT_FALSE(Same(pattern, length));
    EXPECT_FALSE(Same(packet, length));

    // Multiple Transaction in pattern mode opens the Advanced Trigger
    // dialog without "Any Transaction" and with "In" chosen.
    ClickControl(Control<wxRadioButton>(page, capturepage::idPattern));
    // Multiple Transaction is disabled in length mode, so the page must be back in pattern mode
    // before the box is clicked.
    ASSERT_TRUE(PumpUntil([&] { return settings.m_nDataTriggerKind == 0; }));
    // A failed ASSERT inside the dialog callback leaves just the callback, so the findings are
    // carried out and checked afterwards. The -1 fails the row check if the list was not read.
    int rows = -1;
    wxString chosen;
    // The second callback opens the modal dialog and the first works in it while the opener is
    // still waiting. The first must end by pressing a button that closes the dialog.
    const bool ran = testsupport::WithModalDialog<CAdvTriggerDlg>(
        [&](CAdvTriggerDlg& dialog) {
            auto* types = Control<wxListBox>(&dialog, CAdvTriggerDlg::ID_TRANSACTION_TYPE);
            ASSERT_NE(types, nullptr);
            rows = static_cast<int>(types->GetCount());
            chosen = types->GetStringSelection();
            ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { ClickControl(Control<wxCheckBox>(page, capturepage::idMultiple)); });
    ASSERT_TRUE(ran) << "ticking Multiple Transaction opened no dialog";
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(chosen, "In");
    EXPECT_EQ(settings.m_bMultipleTransaction, 1u);
    // Option 2 is what OK stores with "In" chosen. The cancelled dialog further down is measured
    // against this same value.
    EXPECT_EQ(settings.m_nDataOption1, 2);
    EXPECT_TRUE(Control<wxWindow>(page, capturepage::idMultiEp)->IsShownOnScreen());
    EXPECT_FALSE(Control<wxWindow>(page, capturepage::idTrigEp)->IsShownOnScreen());

    // "Advanced   Trigger" opens the dialog again; Cancel keeps the choice.
    const bool again = testsupport::WithModalDialog<CAdvTriggerDlg>(
        [&](CAdvTriggerDlg& dialog) {
            auto* types = Control<wxListBox>(&dialog, CAdvTriggerDlg::ID_TRANSACTION_TYPE);
            ASSERT_NE(types, nullptr);
            types->SetSelection(1);
            ClickControl(dialog.FindWindow(wxID_CANCEL));
        },
        [&] { ClickControl(Control<wxButton>(page, capturepage::idAdvanced)); });
    ASSERT_TRUE(again) << "Advanced   Trigger opened no dialog";
    EXPECT_EQ(settings.m_nDataOption1, 2);

    // A filter and an exclusion.
    ASSERT_TRUE(Pick(page, capturepage::kFilterBox[0], "In Transaction"));
    EXPECT_EQ(settings.m_nDataCaptureType[0], 3);
    ClickControl(Control<wxCheckBox>(page, capturepage::idExcludeNak));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_bExcludeNAK != 0; }));

    // Saved, closed, and opened again as the last project.
    const fs::path file = m_home->Root() / "trigger.ecp";
    ASSERT_TRUE(doc->OnSaveDocument(wxString(file.string())));
    EXPECT_FALSE(doc->IsModified());
    // The frame may be deleted some time after Close returns. The weak reference turns null at
    // that moment, so the wait below covers both the window and its document.
    wxWeakRef<wxWindow> frame(doc->GetFirstView()->GetFrame());
    ASSERT_TRUE(frame);
    frame->Close();
    ASSERT_TRUE(PumpUntil([&] { return !frame && Projects().empty(); }));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Easy Data Capture Project"}));
    // The earlier page went with its window, so the pointer must be fetched again before any
    // control is looked up.
    page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(Projects()[0]->IsModified());
    // The choices are read from the controls, not from the settings, so this covers both loading
    // the file and showing its values on the page.
    EXPECT_EQ(Control<wxChoice>(page, capturepage::idTriggerList)->GetStringSelection(), "Data");
    EXPECT_TRUE(Control<wxRadioButton>(page, capturepage::idPattern)->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(page, capturepage::idMultiple)->GetValue());
    EXPECT_EQ(Control<wxChoice>(page, capturepage::kFilterBox[0])->GetStringSelection(), "In Transaction");
    EXPECT_TRUE(Control<wxCheckBox>(page, capturepage::idExcludeNak)->GetValue());
    EXPECT_EQ(Control<wxButton>(page, capturepage::idMultiAddrBase)->GetLabel(), "(Bin)");

    // The first filter's address base button: hex, then binary again; the
    // stored bits stay and each click marks the project.
    auto* address = Control<wxTextCtrl>(page, capturepage::kFilterAddr[0]);
    auto* base = Control<wxButton>(page, capturepage::kFilterAddrBase[0]);
    ASSERT_TRUE(address && base);
    EXPECT_EQ(base->GetLabel(), "(Bin)");
    EXPECT_EQ(address->GetValue(), "XXXXXXX");
    ClickControl(base);
    ASSERT_TRUE(PumpUntil([&] { return base->GetLabel() == "(Hex)"; }));
    EXPECT_NE(address->GetValue(), "XXXXXXX");
    EXPECT_TRUE(Projects()[0]->IsModified());
    ClickControl(base);
    ASSERT_TRUE(PumpUntil([&] { return base->GetLabel() == "(Bin)"; }));
    EXPECT_EQ(address->GetValue(), "XXXXXXX");
    // Address slot 0 belongs to the trigger, so the filter in row 0 keeps its address in slot 1.
    EXPECT_EQ(Projects()[0]->GetSettings().m_strAddress[1], "XXXXXXX");

    // "Timing Patterns" is offered with the timing analyzer alone.
    auto* triggers = Control<wxChoice>(page, capturepage::idTriggerList);
    // The analyzer buttons sit on the form panel, not on the trigger page, so they are looked up
    // from there. The trigger list is the same control throughout and just gains or loses its
    // entry.
    auto* form = dynamic_cast<CAnalCapFormView*>(Projects()[0]->GetFirstView())->GetPanel();
    EXPECT_EQ(triggers->FindString("Timing Patterns", true), wxNOT_FOUND);
    ClickControl(Control<wxRadioButton>(form, CAnalCapFormPanel::ID_BOTH));
    EXPECT_TRUE(PumpUntil([&] { return triggers->FindString("Timing Patterns", true) != wxNOT_FOUND; }));
    ClickControl(Control<wxRadioButton>(form, CAnalCapFormPanel::ID_PROTOCOL));
    EXPECT_TRUE(PumpUntil([&] { return triggers->FindString("Timing Patterns", true) == wxNOT_FOUND; }));

    // The VBus trigger shows its value with two decimals; a value out of
    // range is refused on leaving and the field shows the stored one.
    ASSERT_TRUE(Pick(page, capturepage::idTriggerList, "VBus Measurement"));
    auto* vbus = Control<wxTextCtrl>(page, capturepage::idVBusField);
    ASSERT_TRUE(vbus && vbus->IsShownOnScreen());
    EXPECT_EQ(vbus->GetValue(), "5.00");
    // Counted before the bad value is typed, so a message shown earlier cannot satisfy the wait
    // for the refusal.
    const size_t shownBefore = boxes->Count();
    ClickControl(vbus);
    // Simulated keys go to whichever window has the focus, so typing has to wait until the field
    // has it.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == vbus; }));
    // With the whole text selected, typing replaces "5.00"; otherwise the keys would be inserted
    // into it. 7.6 lies just above the upper limit of 7.5.
    vbus->SelectAll();
    wxUIActionSimulator keys;
    keys.Text("7.6");
    PumpFor(200);
    // Clicking another field takes the focus from the voltage field, and that is when the range is
    // checked.
    ClickControl(address);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > shownBefore; }));
    EXPECT_EQ(boxes->Last().text, "Please enter value between 0.1 and 7.5 for VBus measurement value.");
    EXPECT_EQ(vbus->GetValue(), "5.0");
    // A modified wxDocument asks about saving when it is closed, so the flag is cleared before the
    // test ends.
    Projects()[0]->Modify(false);
}

// A saved project opened again (Run > Easy Data Capture Project): the
// trigger's and the filters' address and endpoint fields are enabled as
// the page's rule says for each trigger and filter, and a disabled field
// takes no typing.
struct EasyTriggerEnabledCase
{
    // Names the case in failure messages through SCOPED_TRACE.
    const char* what;
    int trigger;
    // One capture type for each filter row, copied as it stands into the saved project. In the
    // cases below, a row holding 0 is expected to be disabled.
    std::array<int, 3> filters;
    // Whether the trigger's fields and each filter row's fields take input.
    bool triggerFields;
    // Expected state of the matching filter row; it covers the address, the endpoint and both base
    // buttons.
    std::array<bool, 3> rows;
};

TEST_F(EasyTriggerPage, AnOpenedProjectEnablesTheAddressFieldsByTheRule)
{
    // The trigger's own fields are open for types 6, 7 and 8 here. Filter values 2, 3 and 4 open
    // their row, while 0, 1 and 18 do not. The Resume case is the exception to keep in mind: its
    // second row holds 3 and still stays disabled. In the Manual case the middle row is 0, so rows
    // one and three open around a closed one.
    const EasyTriggerEnabledCase cases[] = {
        {"Any Transaction, Everything", 0, {1, 0, 0}, false, {false, false, false}},
        {"Snap Shot, Setup and In", 22, {2, 3, 0}, false, {true, true, false}},
        {"Bus Reset, In", 1, {3, 0, 0}, false, {true, false, false}},
        {"Resume, Any Transactions", 2, {18, 3, 0}, false, {false, false, false}},
        {"Protocol Error, three filters", 4, {2, 3, 4}, false, {true, true, true}},
        {"In Transaction, In", 7, {3, 0, 0}, true, {true, false, false}},
        {"Out Transaction, Out and Setup", 8, {4, 2, 0}, true, {true, true, false}},
        {"Setup Transaction, Everything", 6, {1, 0, 0}, true, {false, false, false}},
        {"Manual, In and Out", 32, {3, 0, 4}, false, {true, false, true}},
    };
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    COstrelvaApp& app = *m_app->GetApplication();
    for (const EasyTriggerEnabledCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = m_home->Root() / "rule.ecp";
        {
            // The project is written by a separate document whose scope ends before the menu
            // command, so the page shown later has its values from the file. The same file name is
            // overwritten in each round.
            CAnalCapDoc saved(app.GetSettings().GetProjectEnvironment());
            CAnalCapSettings& s = saved.GetSettings();
            s.m_nTriggerType = c.trigger;
            // Manual triggering is held in a flag as well as in the type, so the case with type 32
            // sets both.
            s.m_bManualTrig = c.trigger == 32 ? 1 : 0;
            s.m_nTriggerSource = 0;
            s.m_nDataCaptureType = c.filters;
            ASSERT_TRUE(saved.OnSaveDocument(file.c_str()));
        }
        // The Run command opens the project named here, so this must be set before the menu is
        // chosen.
        app.GetSettings().m_strLastEasyCapture = file.string();
        ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Easy Data Capture Project"}));
        CAnalCapDlg* page = OpenPage();
        ASSERT_NE(page, nullptr);
        CAnalCapDoc* doc = Projects()[0];
        // Stops the test if loading changed the trigger, because the expected states below hold
        // just for the trigger of this case.
        ASSERT_EQ(doc->GetSettings().m_nTriggerType, c.trigger) << "the trigger was not kept";

        for (int id : {capturepage::idTrigAddr, capturepage::idTrigEp, capturepage::idTrigAddrBase,
                       capturepage::idTrigEpBase})
            EXPECT_EQ(Control<wxWindow>(page, id)->IsEnabled(), c.triggerFields) << "trigger control " << id;
        for (int row = 0; row < 3; ++row)
            for (int id : {capturepage::kFilterAddr[row], capturepage::kFilterEp[row], capturepage::kFilterAddrBase[row],
                           capturepage::kFilterEpBase[row]})
                EXPECT_EQ(Control<wxWindow>(page, id)->IsEnabled(), c.rows[row])
                    << "filter row " << row << " control " << id;

        // Opening a project and enabling its fields must not count as an edit. This is checked
        // before the typing below.
        EXPECT_FALSE(doc->IsModified());

        // Typing into the trigger's disabled address field changes nothing.
        if (!c.triggerFields && Control<wxWindow>(page, capturepage::idTrigAddr)->IsShownOnScreen()) {
            auto* address = Control<wxTextCtrl>(page, capturepage::idTrigAddr);
            const wxString shown = address->GetValue();
            ClickControl(address);
            wxUIActionSimulator keys;
            keys.Text("1010101");
            PumpFor(200);
            // Both the shown text and the stored bits are compared, since either could change
            // without the other.
            EXPECT_EQ(address->GetValue(), shown);
            EXPECT_EQ(doc->GetSettings().m_strAddress[0], "XXXXXXX");
        }

        // Clearing the flag avoids the question about saving. The wait then makes sure that this
        // project is gone, because OpenPage in the next round finds a page just when a single
        // project is open.
        doc->Modify(false);
        wxWeakRef<wxWindow> frame(doc->GetFirstView()->GetFrame());
        frame->Close();
        ASSERT_TRUE(PumpUntil([&] { return !frame && Projects().empty(); }));
    }
}

// The Transaction Window dialog, opened by its owner: a click in a State
// cell advances it, "None" stays; OK hands the states back, "&Cancel"
// leaves them.
// The project window's message that the data blocks changed: the pattern
// box offers the blocks of the project's file and the first is chosen.
TEST_F(EasyTriggerPage, TheDataBlocksMessageRefillsThePatternBox)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Easy Data Capture Project"}));
    CAnalCapDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    CAnalCapDoc* doc = Projects()[0];
    auto* view = dynamic_cast<CAnalCapFormView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CAnalCapSettings& settings = doc->GetSettings();
    ASSERT_TRUE(Pick(page, capturepage::idTriggerList, "Data"));
    ClickControl(Control<wxRadioButton>(page, capturepage::idPattern));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_nTriggerType == 31; }));
    auto* box = Control<CXMorvenalComboBox>(page, capturepage::idPatternBox);
    ASSERT_NE(box, nullptr);

    testsupport::TempFolder folder;
    const std::string path = folder.Path("blocks.dat");
    {
        // The list, archive and file live in this inner scope, so the file is complete and closed
        // before the page is told to read it.
        CDataBlockList blocks;
        blocks.AddEmpty(2);
        blocks.GetAt(0)->SetName("Setup");
        blocks.GetAt(0)->InsertBits("10100101", 8, 0);
        blocks.GetAt(1)->SetName("Bulk Out");
        blocks.GetAt(1)->InsertBits("11110000", 8, 0);
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        blocks.SerializeFile(ar);
        // Closing the archive writes out what it still buffers, which has to happen while the file
        // is open.
        ar.Close();
    }
    settings.m_strDataBlockFile = path.c_str();
    // Starting from -1, the 0 expected at the end shows that the refill itself chose the first
    // block.
    settings.m_nTriggerDataBlock = -1;

    // The message is sent to the form panel as a menu event, the route by which the project window
    // learns of changed blocks. The handler has run when ProcessEvent returns.
    wxCommandEvent changed(wxEVT_MENU, ID_ANALCAP_RELOAD_DATA_BLOCKS);
    view->GetPanel()->GetEventHandler()->ProcessEvent(changed);
    PumpFor(150);
    // The count is asserted first, since asking the box for a row it does not have is an error in
    // itself.
    ASSERT_EQ(box->GetCount(), 2u);
    EXPECT_EQ(box->GetString(0), "[Setup]");
    EXPECT_EQ(box->GetString(1), "[Bulk Out]");
    // The item data holds the block's index in the file, so the second row carries 1.
    EXPECT_EQ(box->GetItemData(1), 1u);
    EXPECT_EQ(box->GetSelection(), 0);
    EXPECT_EQ(settings.m_nTriggerDataBlock, 0);
}

TEST_F(EasyTriggerPage, TheTransactionWindowCyclesStatesAndCancelKeepsNothing)
{
    const std::array<CString, 8> names = {"SOF", "SETUP", "IN", "OUT", "PING", "ACK", "NAK", "DATA"};
    // There are nine states for eight names: the last one belongs to the extra row that the dialog
    // labels "Others".
    const std::array<BYTE, 9> states = {1, 0, 3, 2, 0, 0, 0, 0, 1};
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        std::array<BYTE, 9> after{};
        wxString firstText, othersName;
        int result = -1;
        // The dialog lives on the opener's stack and is gone once ShowModal has returned and that
        // callback ends. Texts and states are therefore copied out while it is still open, before
        // the closing button is pressed.
        const bool ran = testsupport::WithModalDialog<CTransWindowDlg>(
            [&](CTransWindowDlg& dialog) {
                CStateListCtrl* list = dialog.GetList();
                othersName = list->GetItemText(8, 1);
                for (int row : {0, 1, 2}) {
                    wxRect cell;
                    // The cell rectangle is in the list's client coordinates and has to be
                    // converted for a screen click. The point lies 8 pixels in from the left edge,
                    // halfway down the cell.
                    list->GetSubItemRect(row, 0, cell);
                    testsupport::ClickAtScreen(
                        list->ClientToScreen(cell.GetPosition() + wxPoint(8, cell.height / 2)));
                    PumpFor(150);
                }
                firstText = list->GetItemText(0, 0);
                after = dialog.GetStates();
                ClickControl(dialog.FindWindow(ok ? CTransWindowDlg::ID_OK : CTransWindowDlg::ID_CANCEL));
            },
            [&] {
                CTransWindowDlg dialog(m_frame, names, states, true);
                result = dialog.ShowModal();
            });
        ASSERT_TRUE(ran);
        EXPECT_EQ(othersName, "Others");
        EXPECT_EQ(firstText, "Next");
        // One click moves a state along 1, 2, 3 and back to 1, while 0 stays. Rows 0 to 2 start as
        // 1, 0, 3 and so become 2, 0, 1; the rows that were not clicked keep their values. State 2
        // is the one shown as "Next".
        EXPECT_EQ(after, (std::array<BYTE, 9>{2, 0, 1, 2, 0, 0, 0, 0, 1}));
        EXPECT_EQ(result, ok ? wxID_OK : wxID_CANCEL);
    }
}

// A field that loses its focus stores its bits; once the window holding the
// page is closed (deleted when the program is next idle, after the project
// and its settings went), the late focus loss writes nothing back.
TEST_F(EasyTriggerPage, AFieldLeftWhileItsWindowClosesWritesNothingBack)
{
    // The round without closing proves that a lost focus does write the bits. Without it, the
    // unchanged zeros of the closing round could simply mean that the event did nothing.
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing);
        CAnalCapSettings settings;
        settings.m_strAddress[0] = "0000000";
        auto* owner = new wxFrame(m_frame, wxID_ANY, "Trigger Page Owner", wxPoint(40, 40), wxSize(900, 700));
        // The page works on a settings object on this loop's stack, with no document behind it.
        // The owner deletes the page as its child, so the owner must be gone before the round ends
        // and the settings with it.
        auto* page = new CAnalCapDlg(owner, nullptr, &settings);
        owner->Show();
        ASSERT_TRUE(PumpUntil([&] { return page->IsShownOnScreen(); }));
        auto* field = dynamic_cast<CXMorvenalEdit*>(page->FindWindow(capturepage::idTrigAddr));
        ASSERT_NE(field, nullptr);
        field->ChangeFormatToBin(0);
        field->SetWindowTextA("1010101");
        // Typing stores the bits at once; what is there now only the focus
        // loss can write back.
        settings.m_strAddress[0] = "0000000";
        // This just marks the window for deletion at the next idle time. The field and page still
        // exist below, which is the very state in which a late focus loss arrives.
        if (closing)
            wxTheApp->ScheduleForDestruction(owner);
        wxFocusEvent left(wxEVT_KILL_FOCUS, field->GetId());
        left.SetEventObject(field);
        // The event is handled directly, without running the event loop in between, so the
        // scheduled deletion cannot happen before the handler runs.
        field->GetEventHandler()->ProcessEvent(left);
        EXPECT_EQ(std::string(settings.m_strAddress[0]), closing ? "0000000" : "1010101");
        // The open window has to be destroyed here, while the scheduled one just needs the loop to
        // run until its deletion is done.
        if (!closing)
            ASSERT_TRUE(testsupport::DestroyAndWait(owner));
        else
            ASSERT_TRUE(PumpUntil([&] { return !wxTheApp->IsScheduledForDestruction(owner); }))
                << "the closed window goes when the program is idle";
    }
}

} // namespace
