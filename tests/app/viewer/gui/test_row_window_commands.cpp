// The trace window's selection, copy, popups, search and pane commands as a
// user meets them: rows selected with the mouse and keys, copied and read in
// a second open trace, the cell popup's Copy, a data-pattern search with
// Next Match, and the pane's keys and buttons.
#include "app/capture/TraceInventory.h"
#include "app/controls/NumericEdit.h"
#include "app/model/DataPattern.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "app/render/TraceRowRenderer.h"
#include "app/search/SearchDataPatternDlg.h"
#include "app/shell/DocManager.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/controls/NotePopup.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/BookmarkDlgs.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerTransfersBorder.h"
#include "app/viewer/ViewerWiring.h"
#include "common/ConvertBases.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <wx/scrolbar.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using testsupport::Stepper;

class RowWindowCommands : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        CTraceShellTest::SetUp();
        if (HasFatalFailure())
            return;
        // The clipboard of the test, in place of the system's.
        m_scoped.emplace();
        for (const char* name : {"first.smp", "second.smp"})
            CopyExample(name);
    }

    void TearDown() override
    {
        CloseFrame();
        m_scoped.reset();
        CTraceShellTest::TearDown();
    }

    // Opens a copy of the example trace and waits for its rows.
    CTransfersView* Open(const char* name) { return CTraceShellTest::Open(m_home->Root() / name); }

    static void Mouse(CViewerTransfers* rows, wxEventType type, const wxPoint& at, bool left, bool ctrl = false)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetLeftDown(left);
        event.SetControlDown(ctrl);
        event.SetEventObject(rows);
        rows->GetEventHandler()->ProcessEvent(event);
        testsupport::PumpFor(20);
    }

    static wxPoint Centre(const CRect& r) { return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    std::optional<platform::ScopedClipboard> m_scoped;
    platform::InProcessClipboard& Clipboard() { return m_scoped->Get(); }
};

TEST_F(RowWindowCommands, RowsSelectedWithTheMouseAndKeysAreCopiedToAnotherTrace)
{
    CTransfersView* first = Open("first.smp");
    ASSERT_NE(first, nullptr);
    CTraceViewerPane* pane = first->GetPane();
    CViewerTransfers* rows = pane->GetRowWindow();
    const std::vector<viewer::SRowBox> boxes = rows->GetRowBoxes();
    ASSERT_GE(boxes.size(), 6u);

    // A rubber band from the second row down to the fifth.
    Mouse(rows, wxEVT_LEFT_DOWN, Centre(boxes[1].rect), true);
    Mouse(rows, wxEVT_MOTION, Centre(boxes[3].rect), true);
    Mouse(rows, wxEVT_MOTION, Centre(boxes[4].rect), true);
    Mouse(rows, wxEVT_LEFT_UP, Centre(boxes[4].rect), false);
    std::vector<viewer::SRowKey> expected = {boxes[1].key, boxes[2].key, boxes[3].key, boxes[4].key};
    EXPECT_EQ(rows->GetSelection(), expected);
    viewerwiring::CPaneItems& items = viewerwiring::RowControllerOf(*rows)->GetItems();
    for (const viewer::SRowKey& key : expected)
        EXPECT_EQ(items.IsSelected(key.page, key.index), std::optional<bool>(true)) << key.page << "/" << key.index;

    // Ctrl and a click on a selected row takes it out.
    Mouse(rows, wxEVT_LEFT_DOWN, Centre(boxes[2].rect), true, true);
    Mouse(rows, wxEVT_LEFT_UP, Centre(boxes[2].rect), false, true);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(rows->GetSelection(), expected);
    EXPECT_EQ(items.IsSelected(boxes[2].key.page, boxes[2].key.index), std::optional<bool>(false));
    // The rows are drawn again with the selection marked.
    pane->FillRows(TRUE, TRUE);
    testsupport::PumpFor(100);

    // Ctrl+C copies the three selected rows.
    Clipboard().SetText("before");
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'C';
    key.m_controlDown = true;
    key.SetEventObject(rows);
    rows->GetEventHandler()->ProcessEvent(key);
    ASSERT_TRUE(itemclipboard::CanPaste(Clipboard()));
    const auto data = Clipboard().GetData(itemclipboard::kFormatName);
    ASSERT_TRUE(data);
    const itemclipboard::SReadResult copied = itemclipboard::ReadItems(*data);
    ASSERT_TRUE(copied.ok) << copied.error.c_str();
    ASSERT_EQ(copied.items.size(), 3u);

    // The second trace, open beside the first, reads the same items from
    // the clipboard: each the image of its own row at the same place.
    CTransfersView* second = Open("second.smp");
    ASSERT_NE(second, nullptr);
    CTraceViewerPane* other = second->GetPane();
    viewerwiring::CRowWindowController* controller = viewerwiring::RowControllerOf(*other->GetRowWindow());
    ASSERT_NE(controller, nullptr);
    // Items read back lose their view marks (selection), so both sides are
    // compared as read back.
    auto again = [](const itemclipboard::SReadItem& item) {
        itemclipboard::CImageWriter writer;
        if (item.transfer)
            writer.Add(*item.transfer);
        else if (item.split)
            writer.Add(*item.split);
        else if (item.transaction)
            writer.Add(*item.transaction);
        else
            writer.Add(*item.packet);
        return writer.Finish();
    };
    // The same rows of the second trace, copied there, are the same items.
    CRowSelection same;
    for (const viewer::SRowKey& key : expected)
        same.Add(key.index, key.page);
    const itemclipboard::SCopyResult theirs =
        itemclipboard::CopyItems(controller->GetItems(), same, CTracePosition(), false);
    const itemclipboard::SReadResult read = itemclipboard::ReadItems(theirs.data);
    ASSERT_EQ(read.items.size(), copied.items.size());
    for (size_t i = 0; i < copied.items.size(); ++i)
        EXPECT_EQ(again(copied.items[i]), again(read.items[i])) << "row " << i;

    // A plain click clears the selection.
    Mouse(rows, wxEVT_LEFT_DOWN, Centre(boxes[5].rect), true);
    Mouse(rows, wxEVT_LEFT_UP, Centre(boxes[5].rect), false);
    EXPECT_FALSE(rows->HasSelection());

    // A band dragged below the window scrolls the rows while the button is
    // held, and selects down to the last row on screen.
    const int firstItem = pane->GetFirstItem();
    const wxPoint below(Centre(boxes[1].rect).x + 40, rows->GetClientSize().y + 30);
    Mouse(rows, wxEVT_LEFT_DOWN, Centre(boxes[1].rect), true);
    Mouse(rows, wxEVT_MOTION, below, true);
    EXPECT_FALSE(viewerwiring::RowControllerOf(*rows)->GetBand().IsEmpty());
    testsupport::PumpFor(300);
    EXPECT_GT(pane->GetFirstItem(), firstItem);
    Mouse(rows, wxEVT_LEFT_UP, below, false);
    viewer::SRowKey firstShown;
    viewer::SRowKey lastShown;
    rows->GetVisibleRowKeys(firstShown, lastShown);
    ASSERT_TRUE(rows->HasSelection());
    EXPECT_EQ(rows->GetSelection().front(), boxes[1].key);
    EXPECT_EQ(rows->GetSelection().back(), lastShown);
    EXPECT_FALSE(rows->HasCapture());
}

TEST_F(RowWindowCommands, CellPopupCopiesTheItemUnderTheMouse)
{
    CTransfersView* view = Open("first.smp");
    ASSERT_NE(view, nullptr);
    CViewerTransfers* rows = view->GetPane()->GetRowWindow();
    viewerwiring::CRowWindowController* controller = viewerwiring::RowControllerOf(*rows);
    ASSERT_NE(controller, nullptr);
    std::vector<viewer::SRowBox> boxes = rows->GetRowBoxes();
    ASSERT_GE(boxes.size(), 3u);
    // A point on the third row's number cell.
    CTraceRowRenderer* row = rows->RowAt(Centre(boxes[2].rect).y);
    ASSERT_NE(row, nullptr);
    const CRect cell = row->GetHeaderCell().GetValueRect();
    const wxPoint point = Centre(cell);
    rowmenus::CMenuModel menu;
    Mouse(rows, wxEVT_RIGHT_DOWN, point, false);
    const int kind = controller->PrepareContextMenu(point, menu);
    if (kind == rowmenus::kTraceCellMenu) {
        EXPECT_TRUE(menu.IsEnabled(rowmenus::kCopy));
        EXPECT_FALSE(menu.IsEnabled(rowmenus::kColor));
    } else {
        EXPECT_EQ(kind, rowmenus::kNoMenu) << "a click on a row opens the cell menu or moves the Y cursor";
    }
    // Choosing Copy in the popup.
    controller->m_chooseCommand = [](const rowmenus::CMenuModel&) { return int(rowmenus::kCopy); };
    controller->ShowContextMenu(point);
    if (kind == rowmenus::kTraceCellMenu) {
        const auto data = Clipboard().GetData(itemclipboard::kFormatName);
        ASSERT_TRUE(data);
        EXPECT_EQ(itemclipboard::ReadItems(*data).items.size(), 1u);
        EXPECT_FALSE(rows->HasSelection()) << "a copy of the row under the mouse leaves the selection";
    }
    // Below the rows, right of the margin: the background popup with its
    // Copy grayed while nothing is selected.
    const wxSize client = rows->GetClientSize();
    // The end of the trace, so that the rows stop above the window's bottom.
    view->GetPane()->OnRowsVScroll(wxEVT_SCROLL_BOTTOM, 0);
    testsupport::PumpFor(100);
    boxes = rows->GetRowBoxes();
    ASSERT_FALSE(boxes.empty());
    if (boxes.back().rect.bottom + 20 < client.y) {
        const int background =
            controller->PrepareContextMenu(wxPoint(client.x / 2 + 40, boxes.back().rect.bottom + 15), menu);
        EXPECT_EQ(background, rowmenus::kTraceBackgroundMenu);
        EXPECT_FALSE(menu.IsEnabled(rowmenus::kCopy));
        EXPECT_FALSE(menu.IsEnabled(rowmenus::kNextSearch));
        // The Filtering submenu lists the devices the trace's inventory holds.
        const rowmenus::SMenuItem* filtering = nullptr;
        for (const rowmenus::SMenuItem& item : menu.Items())
            if (item.popup && item.text == "&Filtering")
                filtering = &item;
        ASSERT_NE(filtering, nullptr);
        int devices = 0;
        for (const rowmenus::SMenuItem& item : filtering->children)
            devices += item.popup && std::string(item.text.c_str()).rfind("Device (", 0) == 0 ? 1 : 0;
        auto* doc = dynamic_cast<CTransfersDoc*>(view->GetPane()->GetDocument());
        ASSERT_NE(doc, nullptr);
        const CTraceInventory& inventory = doc->GetInventory();
        int present = 0;
        for (int address = 0; address < 128; ++address)
            present += inventory.IsAddressPresent(address) && inventory.CountEndpoints(address) > 0 ? 1 : 0;
        EXPECT_EQ(devices, present);
        const bool filteringOn = view->GetPane()->GetDisplaySettings()->m_nViewerFiltering != 0;
        EXPECT_EQ(rowmenus::CMenuModel(filtering->children).IsEnabled(rowmenus::kPort1),
                  filteringOn && inventory.IsPortPresent(1));
    }
    // Copy Data below the rows copies nothing and leaves the clipboard.
    Clipboard().SetText("kept");
    Mouse(rows, wxEVT_RIGHT_DOWN, wxPoint(client.x / 2, client.y - 3), false);
    EXPECT_TRUE(controller->RunCommand(rowmenus::kCopyData));
    EXPECT_EQ(Clipboard().GetText().value_or(""), "kept");
    // In the margin: no popup at all.
    EXPECT_EQ(controller->PrepareContextMenu(wxPoint(10, client.y - 5), menu), rowmenus::kNoMenu);
}

TEST_F(RowWindowCommands, DataPatternSearchFindsThePacketAndNextMatchGoesOn)
{
    CTransfersView* view = Open("first.smp");
    ASSERT_NE(view, nullptr);
    CTraceViewerPane* pane = view->GetPane();
    viewerwiring::CPaneController* controller = viewerwiring::PaneControllerOf(*pane);
    ASSERT_NE(controller, nullptr);
    // A payload of the trace's first page to look for.
    CTraceEngine* engine = pane->GetTraceEngine();
    ASSERT_NE(engine, nullptr);
    CString pattern;
    for (int i = 0; pattern.IsEmpty(); ++i) {
        const CUSBPacket* packet = engine->GetPacket(0, i, CTraceEngine::HoldBrowse);
        ASSERT_NE(packet, nullptr) << "no payload on the first page";
        const CDataPattern& payload = packet->GetPayload();
        if (packet->IsPacket() && payload.GetLength() >= 2)
            CConvertBases::ByteToHex(payload.GetBytes(), nullptr, pattern, 2);
    }
    platform::ScriptedMessageBoxes boxes;
    // The data-pattern search asks for the pattern.
    Stepper answer([&] {
        auto* dialog = dynamic_cast<CSearchDataPatternDlg*>(wxWindow::FindWindowById(CSearchDataPatternDlg::kDialogId));
        if (!dialog || !dialog->IsModal())
            return false;
        dialog->GetEdit().SetValue(platform::wx::ToWx(pattern));
        dialog->OnOK();
        return true;
    });
    controller->OnSearchDataPattern();
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(boxes.Count(), 0u);
    const CTracePosition hit = pane->GetRowWindow()->GetSearchHit();
    EXPECT_GE(hit.GetPacketIndex(), 0);
    EXPECT_TRUE(pane->GetControl(2571)->IsEnabled()) << "Next Match after the first hit";
    EXPECT_TRUE(controller->GetSearch().IsNextEnabled());

    // F3 goes on to the next match, or says there is none.
    EXPECT_TRUE(controller->OnKey(WXK_F3, false));
    const CTracePosition next = pane->GetRowWindow()->GetSearchHit();
    EXPECT_TRUE(next != hit || boxes.Count() == 1u);

    // A pattern nowhere in the trace: "No match found".
    boxes.Clear();
    Stepper none([&] {
        auto* dialog = dynamic_cast<CSearchDataPatternDlg*>(wxWindow::FindWindowById(CSearchDataPatternDlg::kDialogId));
        if (!dialog || !dialog->IsModal())
            return false;
        dialog->GetEdit().SetValue("0123456789ABCDEF0123456789ABCDEF");
        dialog->OnOK();
        return true;
    });
    EXPECT_EQ(controller->OnSearchDataPattern(), viewersearch::kNothingForward);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "No match found");
}

TEST_F(RowWindowCommands, PaneKeysAndButtons)
{
    CTransfersView* view = Open("first.smp");
    ASSERT_NE(view, nullptr);
    CTraceViewerPane* pane = view->GetPane();
    viewerwiring::CPaneController* controller = viewerwiring::PaneControllerOf(*pane);
    ASSERT_NE(controller, nullptr);

    // Page Down moves the first row on, Home goes back to the top.
    const int firstBefore = pane->GetFirstItem();
    EXPECT_TRUE(controller->OnKey(WXK_PAGEDOWN, false));
    testsupport::PumpFor(50);
    EXPECT_GT(pane->GetFirstItem(), firstBefore);
    EXPECT_TRUE(controller->OnKey(WXK_HOME, false));
    testsupport::PumpFor(50);
    EXPECT_EQ(pane->GetFirstItem(), firstBefore);
    // A plain R is swallowed; F3 does nothing before a search.
    EXPECT_TRUE(controller->OnKey('R', false));
    EXPECT_FALSE(controller->OnKey(WXK_F3, false));

    // Zoom In: the font two units larger.
    const LONG height = pane->GetDisplaySettings()->GetLogFont().lfHeight;
    wxCommandEvent zoom(wxEVT_BUTTON, 2577);
    pane->GetEventHandler()->ProcessEvent(zoom);
    EXPECT_EQ(pane->GetDisplaySettings()->GetLogFont().lfHeight, height - 2);

    // SMP Notes: the note pop-up on the document's note; a change marks the
    // trace modified.
    auto* doc = dynamic_cast<CTransfersDoc*>(pane->GetDocument());
    ASSERT_NE(doc, nullptr);
    doc->Modify(false);
    Stepper note([&] {
        auto* dialog = dynamic_cast<CNotePopupDlg*>(wxWindow::FindWindowById(CNotePopupDlg::kDialogId));
        if (!dialog || !dialog->IsModal())
            return false;
        dialog->GetEdit().ChangeValue("captured on the desk hub");
        dialog->Close();
        return true;
    });
    wxCommandEvent notes(wxEVT_BUTTON, 2580);
    pane->GetEventHandler()->ProcessEvent(notes);
    EXPECT_TRUE(note.Done());
    EXPECT_EQ(doc->m_strNote, CString("captured on the desk hub"));
    EXPECT_FALSE(doc->m_strNoteTime.IsEmpty());
    EXPECT_TRUE(doc->IsModified());
    // Closing the window would ask whether to save the change.
    doc->Modify(false);

    // Go To Bookmark with nothing chosen: "No match found".
    platform::ScriptedMessageBoxes boxes;
    Stepper bookmark([&] {
        auto* dialog = dynamic_cast<CGoToBookmarkDlg*>(wxWindow::FindWindowById(CGoToBookmarkDlg::kDialogId));
        if (!dialog || !dialog->IsModal())
            return false;
        dialog->OnOK();
        return true;
    });
    wxCommandEvent go(wxEVT_BUTTON, 2579);
    pane->GetEventHandler()->ProcessEvent(go);
    EXPECT_TRUE(bookmark.Done());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "No match found");
}

} // namespace
