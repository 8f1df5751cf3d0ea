// The trace window's commands as a user reaches them: the row popups by a
// real right click at a cell (the shown menu's item chosen), the main
// frame's menus and bars by the menu event the frame receives, keys
// through the X server. The tests check what the user then has: the
// bookmark in the trace's list, the clipboard, the file written, the
// window shown, the view's position.
#include "app/controls/NumericEdit.h"
#include "app/model/BookmarkList.h"
#include "app/model/ConvertBases.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/BitViewDlg.h"
#include "app/render/DisplaySettingDlg.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/reports/DataReportRangeDlg.h"
#include "app/reports/SaveFilteredDlg.h"
#include "app/reports/SaveRangeDlg.h"
#include "app/search/FilteringDlg.h"
#include "app/search/ReportRangeDlg.h"
#include "app/search/SearchDataPatternDlg.h"
#include "app/shell/MainFrame.h"
#include "app/controls/NotePopup.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/BookmarkDlgs.h"
#include "app/viewer/ItemClipboard.h"
#include "app/viewer/RowContextMenus.h"
#include "app/viewer/TraceViewCommands.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerTransfers.h"
#include "app/viewer/ViewerWiring.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"
#include "support/FileChooser.h"
#include "support/RealInput.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

class TraceCommandsUser : public testsupport::CTraceShellTest
{
protected:
    void TearDown() override
    {
        if (m_app)
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                doc->Modify(false);
        CTraceShellTest::TearDown();
    }

    CTraceViewerPane* Pane() const { return m_view->GetPane(); }
    CViewerTransfers* Rows() const { return Pane()->GetRowWindow(); }

    void OpenTrace()
    {
        ASSERT_NE(Open(), nullptr);
        ASSERT_FALSE(Pane()->GetRows().empty());
    }

    void Click(const wxPoint& client, int button = wxMOUSE_BTN_LEFT)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(Rows()->ClientToScreen(client));
        PumpFor(30);
        sim.MouseClick(button);
        PumpFor(200);
    }
    void Key(int code, int modifiers = wxMOD_NONE)
    {
        Rows()->SetFocus();
        PumpFor(30);
        wxUIActionSimulator sim;
        sim.Char(code, modifiers);
        PumpFor(200);
    }
    // A command of the frame's menus or bars, as the frame receives it.
    void FrameCommand(int command)
    {
        wxCommandEvent event(wxEVT_MENU, viewer::MenuIdOfCommand(command));
        event.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(event);
        PumpFor(150);
    }
    // A real right click at a point of the rows; the popup's item is chosen
    // from the menu as shown. The shown menu is kept.
    void Popup(const wxPoint& at, int command)
    {
        auto* controller = viewerwiring::RowControllerOf(*Rows());
        ASSERT_NE(controller, nullptr);
        bool offered = false;
        bool shown_ = false;
        controller->m_chooseCommand = [&](const rowmenus::CMenuModel& shown) {
            shown_ = true;
            m_shown = shown;
            offered = shown.IsEnabled(command);
            return offered ? command : -1;
        };
        Click(at, wxMOUSE_BTN_RIGHT);
        // Just after a window came or went (the wave form, a dialog) the
        // display server may take the first press as the pointer's entry:
        // the user clicks again.
        if (!shown_)
            Click(at, wxMOUSE_BTN_RIGHT);
        controller->m_chooseCommand = nullptr;
        EXPECT_TRUE(shown_) << "a popup comes up at " << at.x << "," << at.y;
        EXPECT_TRUE(offered) << "the popup offers " << command;
    }
    // A point right of every row's cells: the background popup's place.
    wxPoint Background() const
    {
        const int x = Rows()->GetClientSize().x - 12;
        for (int y = 10; y < Rows()->GetClientSize().y - 10; y += 4) {
            CTraceRowRenderer* row = Rows()->RowAt(y);
            CTraceRowRenderer* hit = nullptr;
            if (row && !row->HitTest(x, y, hit))
                return wxPoint(x, y);
        }
        ADD_FAILURE() << "no background beside the rows";
        return wxPoint(x, 10);
    }
    // Selects the rows of two row boxes with a rubber band.
    void SelectRows(size_t first, size_t last)
    {
        const std::vector<viewer::SRowBox> boxes = Rows()->GetRowBoxes();
        ASSERT_GT(boxes.size(), last);
        auto centre = [&](const CRect& r) {
            return Rows()->ClientToScreen(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        };
        wxUIActionSimulator sim;
        sim.MouseMove(centre(boxes[first].rect));
        PumpFor(30);
        sim.MouseDown();
        PumpFor(30);
        sim.MouseMove(centre(boxes[last].rect));
        PumpFor(60);
        sim.MouseUp();
        PumpFor(200);
        ASSERT_TRUE(Rows()->HasSelection());
    }
    // The first modal top-level window of a class.
    template <class Dialog>
    static Dialog* ModalDialog()
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<Dialog*>(top); dialog && dialog->IsModal())
                return dialog;
        return nullptr;
    }
    // Answers the next modal dialog of a class with Cancel; true once it
    // came up.
    template <class Dialog>
    static std::unique_ptr<testsupport::Stepper> CancelWhenShown()
    {
        return std::make_unique<testsupport::Stepper>([] {
            Dialog* dialog = ModalDialog<Dialog>();
            if (!dialog)
                return false;
            dialog->EndModal(wxID_CANCEL);
            return true;
        });
    }

    // Whether the rows show the item a position names (its packet, when it
    // names one) somewhere inside the window.
    bool ShowsItem(const CTracePosition& wanted) const
    {
        const wxSize size = Rows()->GetClientSize();
        for (int y = 2; y < size.y - 2; y += 2)
            for (int x : {40, 120, 240}) {
                CTracePosition at = Rows()->PositionAt(x, y);
                if (!at.IsNull() && at.GetPage() == wanted.GetPage() &&
                    at.GetTransferIndex() == wanted.GetTransferIndex() &&
                    at.GetSplitIndex() == wanted.GetSplitIndex() &&
                    at.GetTransactionIndex() == wanted.GetTransactionIndex() &&
                    at.GetPacketIndex() == wanted.GetPacketIndex())
                    return true;
            }
        return false;
    }
    // The last data packet of the trace's transfer with the most splits:
    // deep inside a long transfer.
    CTracePosition DeepDataPacket(CUSBPacket*& packet) const
    {
        CTracePosition best;
        best.Reset();
        int most = 0;
        packet = nullptr;
        for (int page = 0; page < Pane()->GetPageCount(); ++page)
            for (int t = 0; t < Pane()->GetTransferCount(page); ++t) {
                CUSBTransfer* transfer = Pane()->GetTransfer(page, t, 2);
                if (!transfer || transfer->GetSplitCount() <= most)
                    continue;
                for (int s = transfer->GetSplitCount() - 1; s >= 0; --s) {
                    CUSBSplit* split = transfer->GetSplitAt(s);
                    for (int x = 0; x < split->GetTransactionCount(); ++x)
                        for (int k = 0; k < split->GetTransactionAt(x)->GetPacketCount(); ++k) {
                            CUSBPacket* p = split->GetTransactionAt(x)->GetPacketAt(k);
                            if (p->IsPacket() && p->HasField(CUSBPacket::FieldData) &&
                                p->GetPayload().GetLength() >= 2) {
                                best.Set(page, t, 15);
                                best.SetSplitIndex(s);
                                best.SetTransactionIndex(x);
                                best.SetPacketIndex(k);
                                packet = p;
                                most = transfer->GetSplitCount();
                            }
                        }
                    if (most == transfer->GetSplitCount())
                        break;
                }
            }
        return best;
    }

    rowmenus::CMenuModel m_shown;
};

// --- the cell popup on sub-rows ---------------------------------------------------------------

TEST_F(TraceCommandsUser, TheCellPopupOnAPacketInsideAnOpenTransferBookmarksThatPacket)
{
    OpenTrace();
    FrameCommand(33310);  // every transfer open
    FrameCommand(33292);  // every transaction open
    // A packet's cell inside an open transfer, found where the user sees it.
    wxPoint at;
    CUSBPacket* packet = nullptr;
    for (int y = 5; y < Rows()->GetClientSize().y - 5 && !packet; y += 3) {
        CTraceRowRenderer* row = Rows()->RowAt(y);
        if (!dynamic_cast<CTransferRowRenderer*>(row))
            continue;
        for (int x = 60; x < 400 && !packet; x += 10) {
            CTraceRowRenderer* hit = nullptr;
            CCellEditor* cell = nullptr;
            auto* sub = row->HitTest(x, y, hit) ? dynamic_cast<CPacketRowRenderer*>(hit) : nullptr;
            if (sub && sub->GetPacket() && sub->GetCellAt(x, y, cell) && !sub->GetPacket()->HasBookmark()) {
                packet = sub->GetPacket();
                at = wxPoint(x, y);
            }
        }
    }
    ASSERT_NE(packet, nullptr) << "an open transfer shows its packets";
    CBookmarkList* bookmarks = Pane()->GetBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    const int before = bookmarks->GetCount();

    testsupport::Stepper answer([&] {
        CBookmarkCommentDlg* dialog = ModalDialog<CBookmarkCommentDlg>();
        if (!dialog)
            return false;
        static_cast<wxTextCtrl*>(dialog->FindWindow(CBookmarkCommentDlg::kCommentId))->ChangeValue("this packet");
        dialog->OnOK();
        return true;
    });
    // The cell popup comes up (its Color item is the cell's), and its
    // Bookmarks marks the packet under the click.
    Popup(at, rowmenus::kBookmarks);
    EXPECT_TRUE(m_shown.IsEnabled(rowmenus::kColor) || m_shown.IsEnabled(rowmenus::kCopyData) ||
                m_shown.IsEnabled(rowmenus::kShowHeader))
        << "the cell popup, not the background's";
    ASSERT_TRUE(answer.Done()) << "the bookmark asks for its comment";
    EXPECT_TRUE(packet->HasBookmark());
    ASSERT_EQ(bookmarks->GetCount(), before + 1);
    CTracePosition listed;
    EXPECT_EQ(std::string(bookmarks->GetAt(before, listed)), "this packet");
    EXPECT_NE(listed.GetPacketIndex(), -1) << "the list names the packet, not its transfer";
}

// The Bit View that Show\Hide Wave Form opens closes as any window does:
// Escape and the window manager's close (its close box, Alt+F4) hide it,
// and the menu's check follows.
TEST_F(TraceCommandsUser, TheBitViewClosesByEscapeAndByTheWindowManager)
{
    OpenTrace();
    wxMenuItem* wave = m_frame->GetMenuBar()->FindItem(viewer::MenuIdOfCommand(33306));
    ASSERT_NE(wave, nullptr);
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "the window manager's close");
        FrameCommand(33306);
        CBitViewDlg* bits = Pane()->GetWaveForm();
        ASSERT_NE(bits, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return bits->IsShownOnScreen(); }));
        if (escape) {
            // Keys go to the window under the pointer on a bare display.
            wxWindow* label = bits->FindWindow(CBitViewDlg::IDC_LINE_PLUS);
            ASSERT_NE(label, nullptr);
            wxUIActionSimulator sim;
            sim.MouseMove(label->GetScreenRect().GetPosition() + wxPoint(3, 3));
            bits->SetFocus();
            PumpFor(100);
            sim.Char(WXK_ESCAPE);
        } else {
            ASSERT_TRUE(testsupport::CloseAsWindowManager(bits));
        }
        EXPECT_TRUE(PumpUntil([&] { return !bits->IsShown(); }));
        EXPECT_FALSE(Pane()->IsWaveFormShown());
        m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        PumpFor(50);
        EXPECT_FALSE(wave->IsChecked());
    }
    // Shown again by the same command.
    FrameCommand(33306);
    ASSERT_NE(Pane()->GetWaveForm(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Pane()->GetWaveForm()->IsShownOnScreen(); }));
}

// --- the background popup's items --------------------------------------------------------------

TEST_F(TraceCommandsUser, TheBackgroundPopupsItemsEachDoWhatTheySay)
{
    OpenTrace();
    Pane()->GetDisplaySettings()->m_nViewerFiltering = 1;
    // Show Wave: the wave form comes up below the rows, and goes again.
    Popup(Background(), rowmenus::kShowWave);
    EXPECT_TRUE(Pane()->IsWaveFormShown());
    ASSERT_NE(Pane()->GetWaveForm(), nullptr);
    EXPECT_TRUE(Pane()->GetWaveForm()->IsShown());
    Popup(Background(), rowmenus::kShowWave);
    EXPECT_FALSE(Pane()->IsWaveFormShown());

    // View Full Screen: the main frame's full screen, toggled back.
    Popup(Background(), rowmenus::kViewFullScreen);
    EXPECT_TRUE(m_frame->IsFullScreen());
    Popup(Background(), rowmenus::kViewFullScreen);
    EXPECT_FALSE(m_frame->IsFullScreen());

    // Setting: the Display Setting dialog.
    {
        auto cancel = CancelWhenShown<CDisplaySettingDlg>();
        Popup(Background(), rowmenus::kSetting);
        EXPECT_TRUE(cancel->Done()) << "Setting opens the Display Setting dialog";
    }

    // Filtering Dialog and Statistical Report open their dialogs.
    {
        auto cancel = CancelWhenShown<CFilteringDlg>();
        Popup(Background(), rowmenus::kFilteringDialog);
        EXPECT_TRUE(cancel->Done()) << "Filtering Dialog opens the Filtering dialog";
    }
    {
        auto cancel = CancelWhenShown<CReportRangeDlg>();
        Popup(Background(), rowmenus::kStatisticalReport);
        EXPECT_TRUE(cancel->Done()) << "Statistical Report asks for the report's range";
    }
    {
        auto cancel = CancelWhenShown<CDataReportRangeDlg>();
        Popup(Background(), rowmenus::kDataReport);
        EXPECT_TRUE(cancel->Done()) << "Data Report asks what the payload report takes";
    }
}

// --- the Trace menu and the bars ---------------------------------------------------------------

TEST_F(TraceCommandsUser, EveryTraceViewCommandIsOnAMenuOrABar)
{
    OpenTrace();
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<wxAuiToolBar*> toolbars;
    for (wxWindow* child : m_frame->GetChildren())
        if (auto* toolbar = dynamic_cast<wxAuiToolBar*>(child))
            toolbars.push_back(toolbar);
    // Ids that are another id's twin on the popups, the print framework's
    // own, or items the trace never enables.
    const std::set<int> elsewhere = {
        57642,                // Select All: no effect in a trace
        57608,                // print without the dialog: no menu of its own
        33204,                // the popup's Data Report; the Report menu carries 33221
        33250,                // the full view button: no action here
        33363,                // Restore View: the full screen bar's
        33338,                // the device filter drop-down of the Filtering bar
        33222, 57635, 57637,  // never enabled in a trace
    };
    for (const viewer::STraceViewCommand& command : viewer::TraceViewCommands()) {
        if (elsewhere.count(command.id))
            continue;
        const int id = viewer::MenuIdOfCommand(command.id);
        bool reached = bar->FindItem(id) != nullptr;
        for (wxAuiToolBar* toolbar : toolbars)
            reached = reached || toolbar->FindTool(id) != nullptr;
        EXPECT_TRUE(reached) << command.id << " " << command.text;
    }
}

TEST_F(TraceCommandsUser, TheTraceMenusViewCommandsReachThePane)
{
    OpenTrace();
    const CDisplaySettings& settings = *Pane()->GetDisplaySettings();
    // Zoom In and Zoom Out change the rows' font.
    const int height = std::abs(settings.GetLogFont().lfHeight);
    FrameCommand(33307);
    EXPECT_EQ(std::abs(settings.GetLogFont().lfHeight), height + 2);
    FrameCommand(33308);
    EXPECT_EQ(std::abs(settings.GetLogFont().lfHeight), height);

    // Show\Hide Wave Form, checked while shown.
    wxMenuItem* wave = m_frame->GetMenuBar()->FindItem(viewer::MenuIdOfCommand(33306));
    ASSERT_NE(wave, nullptr);
    FrameCommand(33306);
    EXPECT_TRUE(Pane()->IsWaveFormShown());
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    PumpFor(50);
    EXPECT_TRUE(wave->IsChecked());
    FrameCommand(33306);
    EXPECT_FALSE(Pane()->IsWaveFormShown());

    // Full Screen and back.
    FrameCommand(33353);
    EXPECT_TRUE(m_frame->IsFullScreen());
    FrameCommand(33353);
    EXPECT_FALSE(m_frame->IsFullScreen());

    // The dialogs of Note To SMP, Search For Bookmark and Display come up.
    {
        auto cancel = CancelWhenShown<CNotePopupDlg>();
        FrameCommand(33302);
        EXPECT_TRUE(cancel->Done()) << "Note To SMP";
    }
    {
        auto cancel = CancelWhenShown<CGoToBookmarkDlg>();
        FrameCommand(33282);
        EXPECT_TRUE(cancel->Done()) << "Search For Bookmark";
    }
    {
        auto cancel = CancelWhenShown<CDisplaySettingDlg>();
        FrameCommand(33219);
        EXPECT_TRUE(cancel->Done()) << "Display";
    }
    {
        auto cancel = CancelWhenShown<CFilteringDlg>();
        FrameCommand(33376);
        EXPECT_TRUE(cancel->Done()) << "Filtering Dialog";
    }
}

// --- copy ---------------------------------------------------------------------------------------

TEST_F(TraceCommandsUser, EditCopyAndTheBackgroundPopupsCopyTakeTheSelectedRows)
{
    OpenTrace();
    platform::ScopedClipboard clipboard;
    // A click puts the X cursor on a row (Edit > Copy is offered with one),
    // then a rubber band selects three rows.
    const CRect first = Pane()->GetRows().front()->GetRect();
    Click(wxPoint(first.left + 60, first.top + 8));
    SelectRows(1, 3);
    std::set<std::pair<int, int>> selected;
    for (const viewer::SRowKey& key : Rows()->GetRowSelection().Keys())
        selected.insert({key.page, key.index});
    ASSERT_EQ(selected.size(), 3u);
    auto copied = [&]() -> int {
        const auto data = clipboard.Get().GetData(itemclipboard::kFormatName);
        if (!data)
            return 0;
        const itemclipboard::SReadResult read = itemclipboard::ReadItems(*data);
        EXPECT_TRUE(read.ok) << static_cast<const char*>(read.error);
        return static_cast<int>(read.items.size());
    };

    // Edit > Copy: the three rows.
    FrameCommand(57634);
    EXPECT_EQ(copied(), 3);

    // The background popup's Copy, offered with a selection: the same
    // three rows (it used to copy nothing).
    clipboard.Get().Clear();
    Popup(Background(), rowmenus::kCopy);
    EXPECT_EQ(copied(), 3);
    EXPECT_EQ(Rows()->GetRowSelection().Keys().size(), 3u) << "copying keeps the selection";
}

// --- Export To Text ------------------------------------------------------------------------------

TEST_F(TraceCommandsUser, ExportToTextOfTheSelectedRowsWritesThoseRows)
{
    OpenTrace();
    SelectRows(0, 1);
    const std::filesystem::path folder = m_home->Root() / "exports";
    std::filesystem::create_directories(folder);
    bool offered = false;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        wxWindow* controls = CSaveRangeDlg::GetOpenRangeControls();
        auto* selected =
            controls ? dynamic_cast<wxRadioButton*>(controls->FindWindow(CSaveRangeDlg::IDC_SELECTED)) : nullptr;
        offered = selected && selected->IsEnabled();
        if (selected)
            selected->SetValue(true);
        testsupport::AcceptName(chooser, folder.string(), "two");
    });
    FrameCommand(1003);
    EXPECT_TRUE(offered) << "Selected Samples is offered with rows selected";
    std::ifstream in(folder / "two.txt", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::ostringstream text;
    text << in.rdbuf();
    // The packets and events of the two selected rows, each as a block of
    // its own, and nothing else of the trace.
    int items = 0;
    for (const viewer::SRowKey& key : Rows()->GetRowSelection().Keys()) {
        CUSBTransfer* transfer = Pane()->GetTransfer(key.page, key.index, 2);
        ASSERT_NE(transfer, nullptr);
        for (int s = 0; s < transfer->GetSplitCount(); ++s)
            for (int x = 0; x < transfer->GetSplitAt(s)->GetTransactionCount(); ++x)
                items += transfer->GetSplitAt(s)->GetTransactionAt(x)->GetPacketCount();
    }
    auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = text.str().find(what); at != std::string::npos; at = text.str().find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_GT(items, 0);
    EXPECT_EQ(count("PacketType\t : ") + count("Event Name  : "), items) << text.str().substr(0, 2000);
}

TEST_F(TraceCommandsUser, UpAndDownGiveTheWaveFormTheXCursorsPacket)
{
    OpenTrace();
    CUSBPacket* deep = nullptr;
    const CTracePosition later = DeepDataPacket(deep);
    ASSERT_NE(deep, nullptr);
    // The wave form of the first row's packet.
    CTracePosition first;
    first.Set(Pane()->GetRows().front()->GetPage(), Pane()->GetRows().front()->GetRecordIndex(), 15);
    first.SetSplitIndex(0);
    first.SetTransactionIndex(0);
    first.SetPacketIndex(0);
    Pane()->SetXCursor(first);
    Key('W', wxMOD_CONTROL);
    ASSERT_TRUE(Pane()->IsWaveFormShown());
    const CUSBPacket* shown = Pane()->GetWaveFormBits().GetPacket();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown, deep);
    // The X cursor moves elsewhere; Down shows its packet's wave form, and
    // so does Up.
    Pane()->SetXCursor(later);
    Key(WXK_DOWN);
    EXPECT_EQ(Pane()->GetWaveFormBits().GetPacket(), deep);
    Pane()->SetXCursor(first);
    Key(WXK_UP);
    EXPECT_EQ(Pane()->GetWaveFormBits().GetPacket(), shown);
}

TEST_F(TraceCommandsUser, DisplaySettingKeepsTheHeaderModeOfTheOpenTraces)
{
    OpenTrace();
    // Hide Repeated Headers from the Trace menu's Show\Hide Headers.
    FrameCommand(33505);
    ASSERT_EQ(Pane()->GetDisplaySettings()->m_nHeaderMode, 2);
    // The program's settings were loaded from a file with another mode.
    CDisplaySettings& program = COstrelvaApp::Get()->GetSettings().GetDisplaySettings();
    program.m_nHeaderMode = 0;
    // Tools > Display Setting and the Trace menu's Display, answered OK:
    // the traces keep hiding their repeated headers.
    for (int command : {32973, 33219}) {
        testsupport::Stepper ok([] {
            CDisplaySettingDlg* dialog = ModalDialog<CDisplaySettingDlg>();
            if (!dialog)
                return false;
            dialog->EndModal(wxID_OK);
            return true;
        });
        FrameCommand(command);
        ASSERT_TRUE(ok.Done()) << command;
        EXPECT_EQ(program.m_nHeaderMode, 2) << command;
        EXPECT_EQ(Pane()->GetDisplaySettings()->m_nHeaderMode, 2) << command;
        program.m_nHeaderMode = 0;
    }
}

// --- Save Filtered Data As ----------------------------------------------------------------------

TEST_F(TraceCommandsUser, SaveFilteredDataAsLeavesOutTheSofsTheUserTicks)
{
    OpenTrace();
    ASSERT_TRUE(m_view->GetTraceDocument()->GetInventory().IsPidPresent(4)) << "the example holds SOFs";
    const std::filesystem::path folder = m_home->Root() / "filtered";
    std::filesystem::create_directories(folder);
    bool offered = false;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        wxWindow* controls = CSaveFilteredDlg::GetOpenControls();
        auto* sofs = controls ? dynamic_cast<wxCheckBox*>(controls->FindWindow(CSaveFilteredDlg::IDC_SOFS)) : nullptr;
        offered = sofs && sofs->IsEnabled();
        if (sofs)
            sofs->SetValue(true);
        testsupport::AcceptName(chooser, folder.string(), "nosof");
    });
    FrameCommand(33403);
    EXPECT_TRUE(offered) << "the SOF box is offered for a trace with SOFs";
    const std::filesystem::path saved = folder / "nosof.smp";
    ASSERT_TRUE(std::filesystem::exists(saved));
    CTransfersDoc filtered;
    ASSERT_TRUE(filtered.OnOpenDocument(saved.c_str()));
    EXPECT_GT(filtered.GetEngine().GetItemCount(1), 0) << "the rest of the trace is there";
    EXPECT_FALSE(filtered.GetInventory().IsPidPresent(4)) << "no SOF is left";
}

// --- bringing an item into view ------------------------------------------------------------------

TEST_F(TraceCommandsUser, ToXCursorShowsAPacketDeepInALongTransfer)
{
    OpenTrace();
    CUSBPacket* packet = nullptr;
    const CTracePosition deep = DeepDataPacket(packet);
    ASSERT_NE(packet, nullptr);
    ASSERT_FALSE(ShowsItem(deep));
    Pane()->SetXCursor(deep);
    FrameCommand(33448);
    EXPECT_TRUE(ShowsItem(deep)) << "the X cursor's packet is in the window";
}

TEST_F(TraceCommandsUser, ASearchHitIsShownInTheWindowWithItsDataFieldOpen)
{
    OpenTrace();
    CUSBPacket* packet = nullptr;
    DeepDataPacket(packet);
    ASSERT_NE(packet, nullptr);
    CString pattern;
    CConvertBases::ByteToHex(packet->GetPayload().GetBytes(), nullptr, pattern, 2);
    testsupport::Stepper answer([&] {
        auto* dialog = dynamic_cast<CSearchDataPatternDlg*>(wxWindow::FindWindowById(CSearchDataPatternDlg::kDialogId));
        if (!dialog || !dialog->IsModal())
            return false;
        dialog->GetEdit().SetValue(platform::wx::ToWx(pattern));
        dialog->OnOK();
        return true;
    });
    FrameCommand(33285);
    ASSERT_TRUE(answer.Done());
    const CTracePosition hit = Rows()->GetSearchHit();
    ASSERT_FALSE(hit.IsNull()) << "the payload is found";
    ASSERT_NE(hit.GetPacketIndex(), -1);
    EXPECT_TRUE(ShowsItem(hit)) << "the hit packet is in the window";
    CUSBTransfer* transfer = Pane()->GetTransfer(hit.GetPage(), hit.GetTransferIndex(), 2);
    ASSERT_NE(transfer, nullptr);
    CUSBPacket* found = transfer->GetSplitAt(hit.GetSplitIndex())
                            ->GetTransactionAt(hit.GetTransactionIndex())
                            ->GetPacketAt(hit.GetPacketIndex());
    EXPECT_TRUE(found->IsDataExpanded()) << "its data field is open";
}

} // namespace
