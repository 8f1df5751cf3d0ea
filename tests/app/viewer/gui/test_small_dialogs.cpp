// The trace viewer's small dialogs on screen: a bookmark comment that must
// not be empty, the bookmarks the shown levels can list, the Go To kinds
// and their number range, and the read-only mnemonics marks.
#include "app/model/BookmarkList.h"
#include "app/model/DisplaySettings.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/viewer/BookmarkDlgs.h"
#include "platform/MessageBox.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

namespace {

using testsupport::Stepper;

// Drives each small dialog through a real modal run and checks both what it shows and what it
// leaves in its members. RunModal shows a dialog and hands it to a test's step, which reads the
// controls, makes choices and closes it. After the modal loop ends the dialog object still lives
// on the test's stack, so its results are read from there. Pos builds bookmark positions on all
// four levels, with -1 for a level the position does not reach.
CTracePosition Pos(int page, int transfer, int split, int transaction, int packet)
{
    CTracePosition p;
    p.SetLevelMask(15);
    p.SetPage(page);
    p.SetTransferIndex(transfer);
    p.SetSplitIndex(split);
    p.SetTransactionIndex(transaction);
    p.SetPacketIndex(packet);
    return p;
}

// Runs the dialog modally; step acts on it once it is shown.
template <typename Dialog>
int RunModal(Dialog& dialog, const std::function<void(Dialog&)>& step)
{
    bool done = false;
    // The stepper must exist before ShowModal, which blocks until the dialog ends. Returning false
    // leaves the step for a later call, so it never acts on a dialog not yet on screen. The step
    // has to end the dialog itself, or ShowModal does not return.
    Stepper stepper([&] {
        if (!dialog.IsModal() || !dialog.IsShownOnScreen())
            return false;
        step(dialog);
        done = true;
        return true;
    });
    const int result = dialog.ShowModal();
    // Catches a dialog that closed before the step ran, when the step's own checks would have been
    // skipped unnoticed.
    EXPECT_TRUE(done);
    return result;
}

TEST(SmallDialogs, BookmarkCommentMustNotBeEmpty)
{
    platform::ScriptedMessageBoxes boxes;
    CBookmarkCommentDlg dialog(nullptr);
    const int result = RunModal<CBookmarkCommentDlg>(dialog, [&](CBookmarkCommentDlg& d) {
        EXPECT_FALSE(d.OnOK());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Bookmark must have a comment");
        EXPECT_EQ(boxes.Last().caption, "No Comment Warning");
        EXPECT_EQ(boxes.Last().icon(), MB_ICONEXCLAMATION);
        EXPECT_TRUE(d.IsModal()) << "the dialog stays open";
        // ChangeValue sets the text without sending a text event, so OnOK has to read the control
        // itself.
        static_cast<wxTextCtrl*>(d.FindWindow(CBookmarkCommentDlg::kCommentId))->ChangeValue("reset here");
        EXPECT_TRUE(d.OnOK());
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.m_strComment, CString("reset here"));
}

TEST(SmallDialogs, GoToBookmarkListsWhatTheLevelsShow)
{
    CBookmarkList bookmarks;
    bookmarks.Add(Pos(0, 1, -1, -1, -1), "a transfer");
    bookmarks.Add(Pos(0, 2, 0, -1, -1), "a split");
    bookmarks.Add(Pos(0, 3, 0, 1, -1), "a transaction");
    bookmarks.Add(Pos(1, 0, 0, 0, 2), "a packet");
    CDisplaySettings settings;
    EXPECT_EQ(bookmarkdlgs::LevelMaskOf(settings), 15);

    CGoToBookmarkDlg dialog(nullptr, &bookmarks);
    dialog.m_pDisplaySettings = &settings;
    // Of the mask's four bits, 3 keeps the two for transactions and packets. A bookmark is judged
    // by its deepest level, so the transfer and the split drop out and two of the four remain.
    dialog.m_nLevelMask = 3;
    RunModal<CGoToBookmarkDlg>(dialog, [](CGoToBookmarkDlg& d) {
        ASSERT_EQ(d.GetList().GetCount(), 2u);
        EXPECT_EQ(d.GetList().GetString(0), "a transaction");
        EXPECT_EQ(d.GetList().GetString(1), "a packet");
        // Row 1 of the filtered list is the fourth bookmark added, so the dialog must map the row
        // back to its bookmark: page 1, packet 2.
        d.GetList().SetSelection(1);
        d.OnOK();
    });
    EXPECT_EQ(dialog.m_posSelected.GetPage(), 1);
    EXPECT_EQ(dialog.m_posSelected.GetPacketIndex(), 2);

    // OK with nothing chosen: a null position. The toolkit selects the
    // list's first row when the list takes the focus, which a loaded
    // desktop may give it before OK: the choice is taken back first.
    RunModal<CGoToBookmarkDlg>(dialog, [](CGoToBookmarkDlg& d) {
        d.GetList().SetSelection(wxNOT_FOUND);
        d.OnOK();
    });
    // The same dialog object ran before, so page 1 and packet 2 must have been cleared, not kept.
    EXPECT_EQ(dialog.m_posSelected.GetPage(), 0);
    EXPECT_EQ(dialog.m_posSelected.GetTransferIndex(), -1);
    EXPECT_EQ(dialog.m_posSelected.GetPacketIndex(), -1);
}

TEST(SmallDialogs, GoToOffersKindsWithCountsAndChecksTheNumber)
{
    platform::ScriptedMessageBoxes boxes;
    CGoToDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), " Go To");
    dialog.SetObjectCount(0, 4);
    dialog.SetObjectCount(1, 10);
    // Kind 7 gets a count but adds no row: the list holds just kinds 0 and 1.
    dialog.SetObjectCount(7, 99);
    const int result = RunModal<CGoToDlg>(dialog, [&](CGoToDlg& d) {
        ASSERT_EQ(d.GetKinds().GetCount(), 2u);
        EXPECT_EQ(d.GetKinds().GetString(0), "Event");
        EXPECT_EQ(d.GetKinds().GetString(1), "Packet");
        d.GetKinds().SetSelection(1);
        // SetSelection sends no event, so the handler is called by hand to update the limit.
        d.OnKindChanged();
        // Numbers start at 0, so 10 packets end at 9; 10 is the first refused and 9 the last
        // accepted.
        EXPECT_EQ(d.m_nMaxNumber, 9u);
        d.GetNumber().ChangeValue("10");
        EXPECT_FALSE(d.OnOK());
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(d.IsModal());
        d.GetNumber().ChangeValue("9");
        static_cast<wxCheckBox*>(d.FindWindow(CGoToDlg::kMoveXId))->SetValue(true);
        EXPECT_TRUE(d.OnOK());
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.m_nKind, 1);
    EXPECT_EQ(dialog.m_nNumber, 9u);
    EXPECT_TRUE(dialog.m_bMoveXCursor);
}

TEST(SmallDialogs, MnemonicsListMarksWithoutChange)
{
    CMnemonicSet set;
    for (int i = 0; i < 8; ++i) {
        CString name;
        name.Format("Pattern %d", i);
        set.SetName(i, name);
    }
    const WORD ids[] = {1, 6};
    CMnemonicsListDlg dialog(nullptr, &set);
    dialog.SetMnemonics(ids, 2);
    RunModal<CMnemonicsListDlg>(dialog, [](CMnemonicsListDlg& d) {
        ASSERT_EQ(d.GetList().GetCount(), 8u);
        EXPECT_EQ(d.GetList().GetString(6), "Pattern 6");
        // Checks the unmarked rows too, so a stray mark fails as well as a missing one.
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(d.GetList().IsChecked(i), i == 1 || i == 6) << i;
        EXPECT_FALSE(d.GetList().IsEnabled());
        d.EndModal(wxID_OK);
    });
    // Without SetMnemonics the list stays empty, although the set still holds eight names.
    CMnemonicsListDlg empty(nullptr, &set);
    RunModal<CMnemonicsListDlg>(empty, [](CMnemonicsListDlg& d) {
        EXPECT_EQ(d.GetList().GetCount(), 0u);
        d.EndModal(wxID_CANCEL);
    });
}

} // namespace
