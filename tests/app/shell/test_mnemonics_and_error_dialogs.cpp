// The Mnemonics dialog and the protocol-error enable dialog as a user
// reaches them: from the Setting menu and the Standard bar, with real
// clicks on boxes, fields and buttons, and what the program then keeps
// (the settings' mask, the set and "Mnemonics.cfg") checked. A mnemonic
// ticked and confirmed names the packets of an open trace it matches.
#include "app/controls/NumericEdit.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/render/CellEditor.h"
#include "app/render/PacketRowRenderer.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/sequencer/MnemonicsEditing.h"
#include "app/sequencer/ProtocolErrorMaskDlg.h"
#include "app/shell/DocManager.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameBars.h"
#include "app/sequencer/ui/MnemonicsDlg.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerTransfers.h"
#include "platform/MessageBox.h"
#include "support/CaptureBuilder.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempHome.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <vector>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// Runs the whole shell for one test: a temporary home, the application and its main frame. The
// tests open the dialogs through that frame and then read the live settings, or the files written,
// to see what was kept.
class SettingDialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The home is made before InitShell and released after ExitShell, so it is in place for as
        // long as the shell runs.
        m_home = std::make_unique<testsupport::CTempHome>();
        m_app = COstrelvaWxApp::Get();
        ASSERT_NE(m_app, nullptr);
        ASSERT_TRUE(m_app->InitShell());
        m_frame = m_app->CreateMainFrame();
        ASSERT_NE(m_frame, nullptr);
    }
    void TearDown() override
    {
        // A fatal failure in SetUp skips the test body but still runs TearDown, so the frame may
        // be null here.
        if (m_frame) {
            // wxWidgets deletes a closed top-level window later, from the event loop. The weak
            // reference turns null when that has happened, and events are pumped until then so
            // that the frame is gone before ExitShell.
            wxWeakRef<CMainFrame> ref(m_frame);
            m_frame->Close(true);
            PumpUntil([&] { return !ref; });
        }
        m_app->ExitShell();
        m_home.reset();
    }
    CUSBSetting& Settings() { return m_app->GetApplication()->GetSettings(); }
    std::string ConfigPath()
    {
        // No separator is put between the two parts, so the directory text has to end with one.
        return std::string(static_cast<const char*>(Settings().GetCfgDir())) + CMnemonicsEditing::kConfigFileName;
    }
    static void Click(wxWindow* control) { testsupport::ClickControl(control); }
    static void ClickAt(const wxPoint& screen) { testsupport::ClickAtScreen(screen); }
    static void Key(int key)
    {
        wxUIActionSimulator().Char(key);
        // The simulated key arrives as ordinary events, which have to be pumped before a caller
        // looks at the result.
        PumpFor(150);
    }
    // A click on the check box of an item of the enable list.
    static bool ClickItemBox(wxCheckListBox* list, int item)
    {
        // The rows the list's own hit test gives the item.
        int first = -1;
        int last = -1;
        // Walks down the visible height one pixel at a time at x = 30 and keeps the first and last
        // y that hit the item. If those are 40 and 59, the click below goes to y = 49, the middle
        // of the row, at x = 12 where the box is.
        for (int y = 0; y < list->GetClientSize().GetHeight(); ++y)
            if (list->HitTest(wxPoint(30, y)) == item) {
                if (first < 0)
                    first = y;
                last = y;
            }
        // An item that is scrolled out of view or not in the list has no visible pixel, so no
        // click is sent.
        if (first < 0)
            return false;
        ClickAt(list->ClientToScreen(wxPoint(12, (first + last) / 2)));
        // True says that the click was sent, not that the box changed: item 12 of the error list
        // gets its click and stays clear.
        return true;
    }

    std::unique_ptr<testsupport::CTempHome> m_home;
    COstrelvaWxApp* m_app = nullptr;
    // Not owned by the fixture: closing the frame is what destroys it.
    CMainFrame* m_frame = nullptr;
};

// Clicks three boxes and compares the stored mask. Item n of the list stands for bit n, so
// clearing 0 and 13 takes 0xFFFFEFFF to 0xFFFFCFFE.
TEST_F(SettingDialogsTest, ProtocolErrorsFromTheSettingMenuStoresTheClickedMaskOnOk)
{
    // Bit 12 is already clear in the starting mask, which is why item 12 is the one box expected
    // unchecked below.
    ASSERT_EQ(Settings().GetProtocolErrorMask(), 0xFFFFEFFFu);
    std::vector<wxString> texts;
    std::vector<bool> checks;
    bool cancelShown = false;
    // The second lambda opens the dialog and the first works it while it is up. The dialog's state
    // is therefore copied to locals, to be checked once it has closed.
    ASSERT_TRUE(testsupport::WithModalDialog<CProtocolErrorMaskDlg>(
        [&](CProtocolErrorMaskDlg& dialog) {
            wxCheckListBox* list = dialog.GetList();
            for (unsigned i = 0; i < list->GetCount(); ++i) {
                texts.push_back(list->GetString(i));
                checks.push_back(list->IsChecked(i));
            }
            cancelShown = dialog.FindWindow(wxID_CANCEL)->IsShown();
            testsupport::SaveWindowCapture(&dialog, "protocol-error-mask.png");
            // ERR0 off, ERR12 stays as it is, ERR13 off.
            ASSERT_TRUE(ClickItemBox(list, 0));
            // This click is made on purpose on a box that must not react; the check below finds it
            // still clear.
            ASSERT_TRUE(ClickItemBox(list, 12));
            ASSERT_TRUE(ClickItemBox(list, 13));
            EXPECT_FALSE(list->IsChecked(0));
            EXPECT_FALSE(list->IsChecked(12)) << "Bus Error (SE1) cannot be changed";
            Click(dialog.FindWindow(wxID_OK));
        },
        [&] { ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Setting", "Protocol Errors"})); }));
    ASSERT_EQ(texts.size(), 15u);
    EXPECT_EQ(texts[0], "ERR0 - Bit Stuff");
    EXPECT_EQ(texts[14], "ERR14 - Truncated Transaction");
    for (size_t n = 0; n < checks.size(); ++n)
        EXPECT_EQ(checks[n], n != 12) << n;
    EXPECT_TRUE(cancelShown);
    // Bits 15 to 31 stay as they were.
    EXPECT_EQ(Settings().GetProtocolErrorMask(), 0xFFFFEFFFu & ~1u & ~(1u << 13));
}

TEST_F(SettingDialogsTest, ProtocolErrorsButtonsDisableAllEnableAllAndCancel)
{
    // One round: open from the Standard bar, press the given button, click in the list, then leave
    // by the given closing button. The three rounds below share the settings, so their order
    // matters.
    auto run = [&](int button, int close) {
        return testsupport::WithModalDialog<CProtocolErrorMaskDlg>(
            [&](CProtocolErrorMaskDlg& dialog) {
                Click(dialog.FindWindow(button));
                // The list had the focus and lost it to the button.
                ClickItemBox(dialog.GetList(), 3);
                // The second click undoes the first, so item 3 ends as the button left it and the
                // expected masks need no allowance for it.
                ClickItemBox(dialog.GetList(), 3);
                Click(dialog.FindWindow(close));
            },
            [&] {
                ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(mainframe::StandardBar),
                                                   shellcmd::WxId(shellcmd::ID_PROTOCOL_ERRORS)));
            });
    };
    ASSERT_TRUE(run(CProtocolErrorMaskDlg::kDisableAllId, wxID_OK));
    // Disable All clears the high bits as well, unlike clicks on single boxes, which leave bits 15
    // to 31 alone.
    EXPECT_EQ(Settings().GetProtocolErrorMask(), 0u);
    ASSERT_TRUE(run(CProtocolErrorMaskDlg::kEnableAllId, wxID_OK));
    // This round starts from 0. The boxes alone would give 0x6FFF, bits 0 to 14 without 12, so the
    // high bits must come from the default mask.
    EXPECT_EQ(Settings().GetProtocolErrorMask(), 0xFFFFEFFFu) << "the default mask keeps its high bits";
    ASSERT_TRUE(run(CProtocolErrorMaskDlg::kDisableAllId, wxID_CANCEL));
    // The dialog was left with everything disabled, yet Cancel keeps the mask stored by the round
    // before.
    EXPECT_EQ(Settings().GetProtocolErrorMask(), 0xFFFFEFFFu);
}

TEST_F(SettingDialogsTest, MnemonicsOkWritesTheBoxesAndTheEditedFieldToMnemonicsCfg)
{
    CMnemonicSet& set = Settings().GetMnemonics();
    // Copied before the dialog opens, so that the check after it can show that "2A" really is a
    // new value.
    const CString addressBefore = set.GetPattern(1)->GetFieldText(CUSBPacket::FieldAddress, 2);
    wxString title;
    ASSERT_TRUE(testsupport::WithModalDialog<CMnemonicsDlg>(
        [&](CMnemonicsDlg& dialog) {
            title = dialog.GetTitle();
            testsupport::SaveWindowCapture(&dialog, "mnemonics.png");
            Click(dialog.GetCheckBox(0));
            Click(dialog.GetCheckBox(3));
            // The address of pattern 1 typed in its row.
            CCellEditor* cell = dialog.GetRow(1).FindOwnCell(CUSBPacket::FieldAddress);
            ASSERT_NE(cell, nullptr);
            const CRect& v = cell->GetValueRect();
            // The cell's rectangle is in the border window's coordinates, so its centre is
            // converted to screen coordinates for the real click.
            ClickAt(dialog.GetBorder()->ClientToScreen(wxPoint((v.left + v.right) / 2, (v.top + v.bottom) / 2)));
            ASSERT_TRUE(dialog.GetBorder()->GetEditBox().IsShown());
            CNumericEdit* edit = dialog.GetBorder()->GetEditBox().GetControl();
            // With the old text selected, the typed digits replace it instead of being added to
            // it.
            edit->SelectAll();
            wxUIActionSimulator().Text("2A");
            // Waits for the typed text to reach the field before Return is sent. Upper makes the
            // comparison work whichever case the field keeps.
            PumpUntil([&] { return edit->GetValue().Upper().Contains("2A"); });
            // Return ends the edit and puts the text in the pattern, before OK is clicked.
            Key(WXK_RETURN);
            Click(dialog.FindWindow(wxID_OK));
        },
        [&] { ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Setting", "Mnemonics"})); }));
    EXPECT_EQ(title, "Mnemonics ");
    EXPECT_NE(addressBefore, CString("2A"));
    // A separate set is loaded from the file, so these checks prove what was written and not just
    // what is in memory.
    CMnemonicSet stored;
    ASSERT_TRUE(stored.LoadFile(ConfigPath().c_str()));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stored.IsEnabled(i), i == 0 || i == 3 ? 1 : 0) << i;
    EXPECT_EQ(stored.GetPattern(1)->GetFieldText(CUSBPacket::FieldAddress, 2), CString("2A"));
    EXPECT_EQ(set.GetPattern(1)->GetFieldText(CUSBPacket::FieldAddress, 2), CString("2A"));
}

TEST_F(SettingDialogsTest, MnemonicsCancelFromTheStandardBarPutsTheFileBack)
{
    CMnemonicSet& set = Settings().GetMnemonics();
    // The file is written first so that Cancel has a known state to go back to.
    ASSERT_TRUE(set.SaveFile(ConfigPath().c_str()));
    const CString before = set.GetPattern(2)->GetFieldText(CUSBPacket::FieldAddress, 2);
    ASSERT_TRUE(testsupport::WithModalDialog<CMnemonicsDlg>(
        [&](CMnemonicsDlg& dialog) {
            Click(dialog.GetCheckBox(5));
            CCellEditor* cell = dialog.GetRow(2).FindOwnCell(CUSBPacket::FieldAddress);
            ASSERT_NE(cell, nullptr);
            const CRect& v = cell->GetValueRect();
            ClickAt(dialog.GetBorder()->ClientToScreen(wxPoint((v.left + v.right) / 2, (v.top + v.bottom) / 2)));
            CNumericEdit* edit = dialog.GetBorder()->GetEditBox().GetControl();
            edit->SelectAll();
            wxUIActionSimulator().Text("33");
            PumpUntil([&] { return edit->GetValue().Upper().Contains("33"); });
            Key(WXK_RETURN);
            // This is what makes Cancel matter here: the program's own pattern has changed while
            // the dialog is still open.
            EXPECT_EQ(set.GetPattern(2)->GetFieldText(CUSBPacket::FieldAddress, 2), CString("33"))
                << "the row edits the program's pattern at once";
            Click(dialog.FindWindow(wxID_CANCEL));
        },
        [&] {
            ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(mainframe::StandardBar),
                                               shellcmd::WxId(shellcmd::ID_MNEMONICS)));
        }));
    EXPECT_EQ(set.GetPattern(2)->GetFieldText(CUSBPacket::FieldAddress, 2), before);
    // Box 5 was ticked in the dialog, but Cancel leaves the set's flag clear.
    EXPECT_EQ(set.IsEnabled(5), 0);
}

}  // namespace

namespace {

// Three sources of flags are kept apart by number: the set has 2 enabled, the file to load has 6,
// and the user ticks box 0. Where each number turns up afterwards shows which source was used.
TEST_F(SettingDialogsTest, MnemonicsSaveWritesTheSetsFlagsAndLoadKeepsTheBoxes)
{
    CMnemonicSet& set = Settings().GetMnemonics();
    set.SetEnabled(2, 1);
    const std::string saved = std::string(static_cast<const char*>(Settings().GetCfgDir())) + "Saved.MNC";
    CMnemonicSet other;
    other.SetName(4, "FromFile");
    other.SetEnabled(6, 1);
    const std::string loaded = std::string(static_cast<const char*>(Settings().GetCfgDir())) + "other.mnc";
    ASSERT_TRUE(other.SaveFile(loaded.c_str()));
    ASSERT_TRUE(testsupport::WithModalDialog<CMnemonicsDlg>(
        [&](CMnemonicsDlg& dialog) {
            // Replaces the choice of a file, so Save and Load get fixed paths and no file dialog
            // has to be driven.
            dialog.m_chooseFile = [&](bool save) { return CString(save ? saved.c_str() : loaded.c_str()); };
            Click(dialog.GetCheckBox(0));
            // Save comes before Load and after the tick on box 0: the saved file must hold flag 2
            // alone, although boxes 0 and 2 are both ticked by then.
            Click(dialog.FindWindow(CMnemonicsDlg::kSaveId));
            Click(dialog.FindWindow(CMnemonicsDlg::kLoadId));
            EXPECT_TRUE(dialog.GetCheckBox(0)->IsChecked());
            EXPECT_TRUE(dialog.GetCheckBox(2)->IsChecked());
            // Load brings in the names and patterns, but flag 6 of the file does not reach the
            // boxes.
            EXPECT_FALSE(dialog.GetCheckBox(6)->IsChecked());
            // The rows show the loaded patterns.
            EXPECT_EQ(dialog.GetRow(4).GetPacket(), set.GetPattern(4));
            Click(dialog.FindWindow(wxID_OK));
        },
        [&] { ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Setting", "Mnemonics"})); }));
    CMnemonicSet read;
    ASSERT_TRUE(read.LoadFile(saved.c_str()));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(read.IsEnabled(i), i == 2 ? 1 : 0) << "Save wrote the set's flags, not the boxes: " << i;
    // The name came from the loaded file, while the flags checked next came from the boxes when OK
    // was clicked.
    EXPECT_EQ(set.GetName(4), CString("FromFile"));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(set.IsEnabled(i), i == 0 || i == 2 ? 1 : 0) << "OK stored the boxes: " << i;
}

TEST_F(SettingDialogsTest, ProtocolErrorsReadOnlyShowsOnlyOkAndKeepsEveryBox)
{
    auto* dialog = new CProtocolErrorMaskDlg(m_frame);
    // 0x0F has bits 0 to 3 set, so item 0 starts ticked and item 5 clear. Clicking one of each
    // shows that a box can be neither cleared nor ticked.
    dialog->SetMask(0x0000000Fu);
    // Fills the boxes from the mask before the dialog is shown.
    dialog->TransferDataToWindow();
    dialog->Show();
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    PumpFor(200);
    EXPECT_TRUE(dialog->IsReadOnly());
    EXPECT_FALSE(dialog->FindWindow(wxID_CANCEL)->IsShown());
    EXPECT_FALSE(dialog->FindWindow(CProtocolErrorMaskDlg::kDisableAllId)->IsShown());
    EXPECT_FALSE(dialog->FindWindow(CProtocolErrorMaskDlg::kEnableAllId)->IsShown());
    ASSERT_TRUE(ClickItemBox(dialog->GetList(), 0));
    ASSERT_TRUE(ClickItemBox(dialog->GetList(), 5));
    EXPECT_TRUE(dialog->GetList()->IsChecked(0));
    EXPECT_FALSE(dialog->GetList()->IsChecked(5));
    EXPECT_EQ(dialog->GetMask(), 0x0000000Fu);
    // The dialog is shown without a modal loop, so the test itself has to destroy it and wait for
    // that before TearDown closes the frame.
    testsupport::DestroyAndWait(dialog);
}

// Adds to the trace shell the search for IN token rows that are on screen, which the mnemonic's
// cell is then looked for in.
class MnemonicsInTrace : public testsupport::CTraceShellTest
{
protected:
    CTraceViewerPane* Pane() const { return m_view->GetPane(); }
    // The packet rows on screen whose packet is an IN token (of `like`'s
    // address and endpoint when given).
    std::vector<CPacketRowRenderer*> InRows(const CUSBPacket* like = nullptr) const
    {
        std::vector<CPacketRowRenderer*> rows;
        for (auto& row : Pane()->GetRows()) {
            // Rows of other kinds give null from the cast and are passed over by the test below.
            auto* packet = dynamic_cast<CPacketRowRenderer*>(row.get());
            const CUSBPacket* p = packet ? packet->GetPacket() : nullptr;
            // The last condition drops a row that reaches the bottom edge of the window, since it
            // may be cut off.
            if (!p || !p->IsPacket() || p->GetPid() != CUSBPacket::PidIn ||
                packet->GetRect().bottom >= Pane()->GetRowWindow()->GetClientSize().y)
                continue;
            if (like && (p->GetFieldText(CUSBPacket::FieldAddress, 2) != like->GetFieldText(CUSBPacket::FieldAddress, 2) ||
                         p->GetFieldText(CUSBPacket::FieldEndpoint, 2) != like->GetFieldText(CUSBPacket::FieldEndpoint, 2)))
                continue;
            // These are plain pointers to rows the pane holds, so ask again after anything that
            // may rebuild the rows.
            rows.push_back(packet);
        }
        return rows;
    }
    // Trace > Hide Transaction Level (when the packets are not the only
    // level shown), then Page Down until IN tokens are on screen.
    std::vector<CPacketRowRenderer*> ShowInRows(const CUSBPacket* like = nullptr)
    {
        if (Pane()->GetDisplaySettings()->m_nVisibleLevels != 1) {
            // The command is sent straight to the frame as a menu event, without opening the menu.
            // It is skipped when one level is already shown.
            wxCommandEvent hide(wxEVT_MENU, viewer::MenuIdOfCommand(33380));
            hide.SetEventObject(m_frame);
            m_frame->GetEventHandler()->ProcessEvent(hide);
        }
        std::vector<CPacketRowRenderer*> rows;
        // Looks before it pages, so rows already on screen are found without scrolling. After 60
        // tries the result is empty, and callers have to check for that.
        for (int page = 0; page < 60 && rows.empty(); ++page) {
            PumpFor(150);
            rows = InRows(like);
            if (rows.empty()) {
                // Simulated keys go to the focused window, so the rows need the focus before Page
                // Down.
                Pane()->GetRowWindow()->SetFocus();
                wxUIActionSimulator().Char(WXK_PAGEDOWN);
            }
        }
        return rows;
    }
};

// A full-speed session: INs to device 3 endpoint 1 and to device 5
// endpoint 2, NAKed, and OUTs with their data.
void MnemonicsInTraceSession(capture_test::CCaptureBuilder& b)
{
    using namespace capture_test;
    // Twelve rounds with frame numbers 300 to 311. An IN to device 3 comes directly before one to
    // device 5, so a screen of packets tends to show both a matching and a non-matching IN.
    for (int i = 0; i < 12; ++i) {
        b.Sof(300 + i, kFull);
        b.Transaction(kIn, 3, 1, kNak, kFull);
        b.Transaction(kIn, 5, 2, kNak, kFull);
        b.Transaction(kOut, 3, 2, kData0, {1, 2, 3, 4}, kAck, kFull);
    }
    b.Finish();
}

// The trace at its packet level; its first IN token (device 3, endpoint 1)
// made pattern 0 "Kelpie"; Setting > Mnemonics, that box ticked, OK: the IN
// rows of that device and endpoint draw a Mnemonics cell holding "Kelpie",
// the other INs none.
TEST_F(MnemonicsInTrace, ATickedMnemonicNamesTheTracesMatchingPackets)
{
    m_trace = m_home->Root() / "mnemonics.smp";
    ASSERT_FALSE(capture_test::WriteScriptedTrace(m_trace, MnemonicsInTraceSession, 400,
                                                  m_app->GetDocManager()->GetTraceHost())
                     .empty());
    ASSERT_NE(Open(), nullptr);
    std::vector<CPacketRowRenderer*> ins = ShowInRows();
    ASSERT_FALSE(ins.empty()) << "no IN token on screen";
    // The packet is copied by value because the row it comes from may be replaced when the trace
    // is drawn again.
    CUSBPacket in;
    in = *ins.front()->GetPacket();
    // Checks the starting state, so that a cell found later can be put down to the ticked
    // mnemonic.
    for (CPacketRowRenderer* row : ins)
        ASSERT_EQ(row->FindOwnCell(CDisplaySettings::MnemonicsId), nullptr) << "no mnemonic is ticked yet";

    CMnemonicSet& set = m_app->GetApplication()->GetSettings().GetMnemonics();
    *set.GetPattern(0) = in;
    set.SetName(0, "Kelpie");
    ASSERT_TRUE(testsupport::WithModalDialog<CMnemonicsDlg>(
        [&](CMnemonicsDlg& dialog) {
            testsupport::ClickControl(dialog.GetCheckBox(0));
            // Waits until the box shows the tick, as OK stores the state the boxes have at that
            // moment.
            PumpUntil([&] { return dialog.GetCheckBox(0)->GetValue(); });
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Setting", "Mnemonics"})); }));
    ASSERT_TRUE(set.IsEnabled(0));

    // The open trace draws its rows again, with the name.
    PumpFor(300);
    // Pages on if needed, looking for the pattern's own address and endpoint and not just for an
    // IN token.
    ASSERT_FALSE(ShowInRows(&in).empty()) << "the matching IN tokens are on screen again";
    int matching = 0;
    // Called without a packet to match, so the INs to device 5 are included and can be checked for
    // having no cell.
    for (CPacketRowRenderer* row : InRows()) {
        const CUSBPacket& p = *row->GetPacket();
        const bool same = p.GetFieldText(CUSBPacket::FieldAddress, 2) == in.GetFieldText(CUSBPacket::FieldAddress, 2) &&
                          p.GetFieldText(CUSBPacket::FieldEndpoint, 2) == in.GetFieldText(CUSBPacket::FieldEndpoint, 2);
        CCellEditor* cell = row->FindOwnCell(CDisplaySettings::MnemonicsId);
        if (!same) {
            EXPECT_EQ(cell, nullptr);
            continue;
        }
        ++matching;
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->IsVisible());
        EXPECT_EQ(cell->GetValueText(), CString("Kelpie"));
        // The name is drawn: its value's place holds more than the
        // background.
        const CRect& v = cell->GetValueRect();
        wxWindow* rows = Pane()->GetRowWindow();
        // A value that runs past the right edge is not captured, because the picture would take in
        // pixels outside the window. The row still counts as matching.
        if (v.right > rows->GetClientSize().x)
            continue;
        const wxImage drawn = testsupport::CaptureScreen(
            wxRect(rows->ClientToScreen(wxPoint(v.left, v.top)), wxSize(v.right - v.left, v.bottom - v.top)));
        EXPECT_GT(testsupport::CountColours(drawn).colours, 2u);
    }
    // Without this the loop could pass with no matching row looked at.
    EXPECT_GT(matching, 0);
    // Strictly fewer matches than IN rows means that at least one row without the name was on
    // screen.
    EXPECT_LT(matching, static_cast<int>(InRows().size())) << "INs of the other device are on screen too";
    testsupport::SaveWindowCapture(Pane()->GetRowWindow(), "trace-mnemonics.png");
}

}  // namespace
