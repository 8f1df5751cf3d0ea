// The Search dialog as a user gets it: opened with Ctrl+R in the rows and
// from the Trace menu over the example trace, changed with real clicks, and
// the pane's criterion, the hit and the next view's criterion checked after
// OK and after Cancel.
#include "app/controls/CheckControls.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/search/SearchDlg.h"
#include "app/sequencer/ui/MnemonicsDlg.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/USBSetting.h"
#include "app/viewer/TraceViewMenus.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/time.h>
#include <wx/uiaction.h>

namespace {

using namespace searchdlg;
using testsupport::PumpFor;

// Drives the modal Search dialog over an example trace with simulated keys, menu commands and
// mouse clicks, then compares what it left behind. Each test opens the trace, hands WithDialog one
// function that opens the dialog and another that works in it, and copies the dialog's state into
// locals for checks after it has closed. Results are read from three places: the pane's own
// criterion, the criterion in the application's settings, and the row window's search hit. The
// helpers find list entries by text and turn a hit back into a packet.
class SearchDialogTest : public testsupport::CTraceShellTest
{
protected:
    SearchDialogTest() : CTraceShellTest("search-dialog.smp") {}

    CTraceViewerPane* Pane() const { return m_view->GetPane(); }
    // Returns a reference into the application's settings, so assigning to the result replaces the
    // criterion that a newly opened view starts from.
    static CSearchPattern& ProgramCriterion()
    {
        return COstrelvaApp::Get()->GetSettings().GetDisplaySettings().GetSearchCriterion();
    }

    static CSearchDlg* ShownDialog()
    {
        return testsupport::ShownModal<CSearchDlg>();
    }
    static void ClickAt(const wxPoint& screen) { testsupport::ClickAtScreen(screen); }
    static void Click(wxWindow* control) { testsupport::ClickControl(control); }
    // A click on the check box of the list's entry with that text.
    static bool ClickCheckOf(CCheckTreeCtrl* list, const wxString& text)
    {
        wxTreeItemIdValue cookie;
        // Only the direct children of the root are looked at, and the first one whose text matches
        // exactly is used.
        for (wxTreeItemId item = list->GetFirstChild(list->GetRootItem(), cookie); item.IsOk();
             item = list->GetNextChild(list->GetRootItem(), cookie)) {
            if (list->GetItemText(item) != text)
                continue;
            // An item scrolled out of view has no bounding rectangle, so it is brought into view
            // and events are pumped before its position is asked for.
            list->EnsureVisible(item);
            PumpFor(50);
            wxRect rect;
            if (!list->GetBoundingRect(item, rect, true))
                return false;
            // The rectangle covers only the label, and the check box sits just left of it. With a
            // label at x 40, y 100 and height 18, the click lands at (31, 109), in client
            // coordinates until converted to the screen.
            ClickAt(list->ClientToScreen(wxPoint(rect.x - 9, rect.y + rect.height / 2)));
            return true;
        }
        return false;
    }

    // Runs the dialog's steps once it is on screen, while open() opens it.
    bool WithDialog(const std::function<void(CSearchDlg&)>& steps, const std::function<void()>& open)
    {
        return testsupport::WithModalDialog<CSearchDlg>(steps, open);
    }
    void MenuCommand(int command)
    {
        // The event is processed synchronously, so a command that opens a modal dialog returns
        // here only once that dialog has closed.
        wxCommandEvent event(wxEVT_MENU, viewer::MenuIdOfCommand(command));
        event.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(event);
    }
    const CUSBPacket* PacketAt(const CTracePosition& at)
    {
        CUSBTransfer* transfer = Pane()->GetTransfer(at.GetPage(), at.GetTransferIndex(), 2);
        // A hit may stop above packet level, leaving a negative index. Returning null lets the
        // caller's assertion report that instead of indexing with it.
        if (!transfer || at.GetSplitIndex() < 0 || at.GetTransactionIndex() < 0 || at.GetPacketIndex() < 0)
            return nullptr;
        return transfer->GetSplitAt(at.GetSplitIndex())
            ->GetTransactionAt(at.GetTransactionIndex())
            ->GetPacketAt(at.GetPacketIndex());
    }
};

TEST_F(SearchDialogTest, CtrlROpensItAndOkSearchesForTheCheckedPacketAndANewViewStartsFromIt)
{
    ASSERT_NE(Open(), nullptr);
    // Starting from a blank criterion means that the 9 found in the settings after OK was put
    // there during this test.
    ProgramCriterion() = CSearchPattern();
    wxString caption;
    // Each flag starts at the opposite of the value expected later, so a reading that was never
    // taken fails the test.
    bool packetsShown = false;
    bool lookForShown = true;
    bool port2Enabled = true;
    size_t packetEntries = 0;
    ASSERT_TRUE(WithDialog(
        [&](CSearchDlg& dialog) {
            caption = dialog.GetTitle();
            packetsShown = dialog.GetCategoryPanel(kPacketsEvents)->IsShown();
            lookForShown = dialog.GetCategoryPanel(kDataPattern)->IsShown();
            port2Enabled = dialog.GetBox(kPort2)->IsEnabled();
            packetEntries = dialog.GetList(kPacketsList)->GetChildrenCount(dialog.GetList(kPacketsList)->GetRootItem());
            testsupport::SaveWindowCapture(&dialog, "search_dialog.png");
            // A failed assertion leaves only this lambda, in which case the OK click below is
            // skipped.
            ASSERT_TRUE(ClickCheckOf(dialog.GetList(kPacketsList), "Token In"));
            Click(dialog.FindWindow(wxID_OK));
        },
        [&] {
            // The simulated key goes to whichever window has the focus, so the rows must have it,
            // and the pump lets the change settle first.
            Pane()->GetRowWindow()->SetFocus();
            PumpFor(50);
            wxUIActionSimulator().Char('R', wxMOD_CONTROL);
        }));
    EXPECT_EQ(caption, "Search");
    EXPECT_TRUE(packetsShown);
    EXPECT_FALSE(lookForShown);
    EXPECT_FALSE(port2Enabled) << "the example has no port-2 traffic";
    EXPECT_EQ(packetEntries, 21u);

    // The pane's criterion took the checked IN token, and the search found
    // one from the start of the trace.
    const CSearchPattern& criterion = Pane()->GetDisplaySettings()->GetSearchCriterion();
    EXPECT_TRUE(criterion.m_bPids);
    // 9 is the USB packet identifier of an IN token, the same number the found packet must report
    // below.
    EXPECT_EQ(criterion.m_pidSlots[2], 9);
    const CTracePosition hit = Pane()->GetRowWindow()->GetSearchHit();
    const CUSBPacket* packet = PacketAt(hit);
    ASSERT_NE(packet, nullptr) << "a hit on a packet";
    EXPECT_EQ(packet->GetPid(), 9);

    // The program's settings keep it: a trace opened next starts from it.
    EXPECT_EQ(ProgramCriterion().m_pidSlots[2], 9);
    CTransfersView* second = CTraceShellTest::Open(CopyExample("second.smp"));
    ASSERT_NE(second, nullptr);
    // No dialog was ever opened over this second view, so the value can only have come from the
    // application's settings.
    EXPECT_EQ(second->GetPane()->GetDisplaySettings()->GetSearchCriterion().m_pidSlots[2], 9);
    ProgramCriterion() = CSearchPattern();
}

TEST_F(SearchDialogTest, TheTraceMenuOpensItAndCancelKeepsTheCriterion)
{
    ASSERT_NE(Open(), nullptr);
    // The label is checked on the same command number that MenuCommand sends below, tying the
    // visible menu entry to the dialog it opens.
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(viewer::MenuIdOfCommand(33240));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "Search");
    // Must exist before the dialog opens, so that a message box raised at any step is counted.
    platform::ScriptedMessageBoxes boxes;
    bool lookForShown = false;
    bool domainShownWithPattern = true;
    bool packetsEnabled = true;
    bool mnemonicsButtonShown = false;
    bool mnemonicsOpened = false;
    bool searchStillOpen = false;
    wxWindow* mnemonicsParent = nullptr;
    CSearchDlg* searchDialog = nullptr;
    ASSERT_TRUE(WithDialog(
        [&](CSearchDlg& dialog) {
            searchDialog = &dialog;
            ASSERT_TRUE(ClickCheckOf(dialog.GetList(kSearchForList), "Data Pattern"));
            lookForShown = dialog.GetCategoryPanel(kDataPattern)->IsShown();
            // IsShownOnScreen also looks at the parents, so it turns false whether the box itself
            // or a panel around it is hidden.
            domainShownWithPattern = dialog.GetBox(kPort1)->IsShownOnScreen();
            packetsEnabled = dialog.GetChoices()->Category(kPacketsEvents)->enabled;
            // Advance shows the Mnemonics button, which opens the Mnemonics
            // dialog over the search; Cancel there leaves the search open.
            Click(dialog.FindWindow(kAdvance));
            mnemonicsButtonShown = dialog.FindWindow(kMnemonicsButton)->IsShownOnScreen();
            // This runs a second modal dialog inside the first one's steps and returns after the
            // inner one closes, so the next line sees the search dialog as Cancel left it.
            mnemonicsOpened = testsupport::WithModalDialog<CMnemonicsDlg>(
                [&](CMnemonicsDlg& mnemonics) {
                    mnemonicsParent = mnemonics.GetParent();
                    Click(mnemonics.FindWindow(wxID_CANCEL));
                },
                [&] { Click(dialog.FindWindow(kMnemonicsButton)); });
            searchStillOpen = dialog.IsModal();
            Click(dialog.FindWindow(wxID_CANCEL));
        },
        [&] { MenuCommand(33240); }));
    EXPECT_TRUE(lookForShown);
    EXPECT_FALSE(domainShownWithPattern);
    EXPECT_FALSE(packetsEnabled);
    EXPECT_TRUE(mnemonicsButtonShown);
    EXPECT_TRUE(mnemonicsOpened);
    // Only the addresses are compared, as the dialog has already closed by now.
    EXPECT_EQ(mnemonicsParent, static_cast<wxWindow*>(searchDialog));
    EXPECT_TRUE(searchStillOpen);
    EXPECT_EQ(boxes.Count(), 0u);

    const CSearchPattern& criterion = Pane()->GetDisplaySettings()->GetSearchCriterion();
    EXPECT_FALSE(criterion.m_bDataPattern);
    EXPECT_FALSE(criterion.m_bPids);
    EXPECT_TRUE(Pane()->GetRowWindow()->GetSearchHit().IsNull()) << "nothing searched";
}

TEST_F(SearchDialogTest, OkInTheMnemonicsDialogRenamesTheEntriesAndKeepsTheirChecks)
{
    ASSERT_NE(Open(), nullptr);
    CMnemonicSet& set = COstrelvaApp::Get()->GetSettings().GetMnemonics();
    // Appends texts and check states in list order, so the same index in both vectors describes
    // the same entry.
    auto read = [](CCheckTreeCtrl* list, std::vector<wxString>& names, std::vector<int>& checks) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = list->GetFirstChild(list->GetRootItem(), cookie); item.IsOk();
             item = list->GetNextChild(list->GetRootItem(), cookie)) {
            names.push_back(list->GetItemText(item));
            checks.push_back(list->GetCheck(item));
        }
    };
    std::vector<wxString> namesBefore, names;
    std::vector<int> checksBefore, checks;
    bool mnemonicsOpened = false;
    ASSERT_TRUE(WithDialog(
        [&](CSearchDlg& dialog) {
            Click(dialog.FindWindow(kAdvance));
            CCheckTreeCtrl* list = dialog.GetList(kMnemonicsList);
            ClickCheckOf(dialog.GetList(kSearchForList), "Mnemonics");
            ASSERT_TRUE(ClickCheckOf(list, "Name2"));
            // Taken after the click on Name2, so the snapshot includes a checked entry.
            read(list, namesBefore, checksBefore);
            mnemonicsOpened = testsupport::WithModalDialog<CMnemonicsDlg>(
                [&](CMnemonicsDlg& mnemonics) {
                    // What a row's name edit does to the program's set.
                    set.SetName(1, "Setup");
                    Click(mnemonics.FindWindow(wxID_OK));
                },
                [&] { Click(dialog.FindWindow(kMnemonicsButton)); });
            // Read while the search dialog is still open, so the new name must have reached the
            // existing list. Index 1 is the second entry, which goes from Name2 to Setup while
            // Name1 stays.
            read(list, names, checks);
            Click(dialog.FindWindow(wxID_CANCEL));
        },
        [&] { MenuCommand(33240); }));
    EXPECT_TRUE(mnemonicsOpened);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(namesBefore[1], "Name2");
    EXPECT_EQ(names[0], "Name1");
    EXPECT_EQ(names[1], "Setup");
    // Without a checked entry the comparison below would hold even if refreshing the list had
    // cleared every check.
    EXPECT_NE(std::count(checksBefore.begin(), checksBefore.end(), int(CCheckTreeCtrl::kChecked)), 0)
        << "a click checked an entry";
    EXPECT_EQ(checks, checksBefore) << "each entry keeps its check";
}

} // namespace
