// The trace window as a user meets it: the levels switched from the
// Filtering toolbar, the Trace menu and the background popup; an expanded
// transfer scrolled into with the wheel and the keys; the header modes
// filling the window; the scroll bars' thumbs dragged and clicked; the row
// icons and marks; the endpoint of lone items; the dialogs a row opens; the
// pages of the example that cut no transfer. Every input goes through the X
// server (mouse, wheel, keys) or is the menu event the main frame receives;
// the tests check what is drawn (pixels read back) or where the view stands.
// With OSTRELVA_TEST_CAPTURE_DIR set the pictures are saved as PNG files.
#include "app/controls/NumericEdit.h"
#include "app/model/BookmarkList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/BitViewDlg.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/search/SearchDataPatternDlg.h"
#include "app/sequencer/ProtocolErrorListDlg.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/BookmarkDlgs.h"
#include "app/viewer/RowContextMenus.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerTransfers.h"
#include "app/viewer/ViewerWiring.h"
#include "common/ConvertBases.h"
#include "platform/MessageBox.h"
#include "support/CaptureSessions.h"
#include "support/FrameCommands.h"
#include "support/RealInput.h"
#include "support/ScriptedTraceFile.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

constexpr COLORREF kBackground = 0xF0F0F0;
// The blue of the selection and bookmark marks.
constexpr COLORREF kMarkBlue = RGB(0x18, 0x50, 0xC8);

class TraceWindowUser : public testsupport::CTraceShellTest
{
protected:
    // The traces are closed without saving what a test changed.
    void TearDown() override
    {
        if (m_app)
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                doc->Modify(false);
        CTraceShellTest::TearDown();
    }

    CTraceViewerPane* Pane() const { return m_view->GetPane(); }
    CViewerTransfers* Rows() const { return Pane()->GetRowWindow(); }
    const CDisplaySettings& Settings() const { return *Pane()->GetDisplaySettings(); }
    int Mask() const { return Settings().m_nVisibleLevels; }

    void OpenTrace()
    {
        ASSERT_NE(Open(), nullptr);
        ASSERT_FALSE(Pane()->GetRows().empty());
    }

    // What the row window shows now.
    wxImage Capture(const std::string& name)
    {
        Rows()->Redraw();
        PumpFor(150);
        const wxImage image = testsupport::CaptureScreen(wxRect(Rows()->GetScreenPosition(), Rows()->GetClientSize()));
        if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
            image.SaveFile(wxString::FromUTF8(dir) + "/user-" + wxString::FromUTF8(name) + ".png",
                           wxBITMAP_TYPE_PNG);
        return image;
    }

    // The mouse, the wheel and the keys, through the X server.
    void Click(const wxPoint& client, int button = wxMOUSE_BTN_LEFT)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(Rows()->ClientToScreen(client));
        PumpFor(30);
        sim.MouseClick(button);
        PumpFor(200);
    }
    void Click(const CRect& r) { Click(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)); }
    void Wheel(int notches)
    {
        const wxRect rows = Rows()->GetScreenRect();
        ASSERT_TRUE(testsupport::WheelAt(wxPoint(rows.x + rows.width / 2, rows.y + rows.height / 2), notches));
        PumpFor(150);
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
    // from the menu as shown.
    void Popup(const wxPoint& at, int command)
    {
        auto* controller = viewerwiring::RowControllerOf(*Rows());
        ASSERT_NE(controller, nullptr);
        bool offered = false;
        controller->m_chooseCommand = [&](const rowmenus::CMenuModel& shown) {
            offered = shown.IsEnabled(command);
            return offered ? command : -1;
        };
        Click(at, wxMOUSE_BTN_RIGHT);
        controller->m_chooseCommand = nullptr;
        EXPECT_TRUE(offered) << "the popup offers " << command;
    }

    // The first top row that passes a test.
    CTraceRowRenderer* FindRow(const std::function<bool(CTraceRowRenderer&)>& test) const
    {
        for (auto& row : Pane()->GetRows())
            if (row && test(*row))
                return row.get();
        return nullptr;
    }
    CTransferRowRenderer* TransferRow(int page, int index) const
    {
        return dynamic_cast<CTransferRowRenderer*>(
            FindRow([&](CTraceRowRenderer& r) { return r.GetPage() == page && r.GetRecordIndex() == index; }));
    }
    CTransferRowRenderer* FirstControlTransfer() const
    {
        return dynamic_cast<CTransferRowRenderer*>(FindRow([](CTraceRowRenderer& r) {
            auto* t = dynamic_cast<CTransferRowRenderer*>(&r);
            return t && t->GetTransfer() && t->GetTransfer()->GetType() == CUSBTransfer::TypeControl;
        }));
    }

    static int ColourPixels(const wxImage& image, const CRect& r, COLORREF colour)
    {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(image.GetHeight(), static_cast<int>(r.bottom));
             ++y)
            for (int x = std::max(0, static_cast<int>(r.left));
                 x < std::min(image.GetWidth(), static_cast<int>(r.right)); ++x)
                if (image.GetRed(x, y) == GetRValue(colour) && image.GetGreen(x, y) == GetGValue(colour) &&
                    image.GetBlue(x, y) == GetBValue(colour))
                    ++n;
        return n;
    }
    // Pixels of text strokes (darker than mid grey) in a rectangle.
    static int DarkPixels(const wxImage& image, const CRect& r)
    {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(image.GetHeight(), static_cast<int>(r.bottom));
             ++y)
            for (int x = std::max(0, static_cast<int>(r.left));
                 x < std::min(image.GetWidth(), static_cast<int>(r.right)); ++x)
                if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 100)
                    ++n;
        return n;
    }
    // Pixels of a rectangle not in a colour.
    static int NotColourPixels(const wxImage& image, const CRect& r, COLORREF colour)
    {
        const int area = std::max(0, std::min(image.GetWidth(), static_cast<int>(r.right)) - std::max(0, static_cast<int>(r.left))) *
                         std::max(0, std::min(image.GetHeight(), static_cast<int>(r.bottom)) - std::max(0, static_cast<int>(r.top)));
        return area - ColourPixels(image, r, colour);
    }
    // Pixels of a rectangle in neither of two colours.
    static int OtherPixels(const wxImage& image, const CRect& r, COLORREF a, COLORREF b)
    {
        const int area = std::max(0, std::min(image.GetWidth(), static_cast<int>(r.right)) - std::max(0, static_cast<int>(r.left))) *
                         std::max(0, std::min(image.GetHeight(), static_cast<int>(r.bottom)) - std::max(0, static_cast<int>(r.top)));
        return area - ColourPixels(image, r, a) - ColourPixels(image, r, b);
    }
};

// --- the levels ------------------------------------------------------------------------------

TEST_F(TraceWindowUser, LevelsSwitchFromTheFilteringToolbarTheTraceMenuAndTheBackgroundPopup)
{
    OpenTrace();
    ASSERT_EQ(Mask(), 15);
    // The Filtering toolbar comes with the trace and carries the three
    // level buttons.
    wxAuiToolBar* filtering = nullptr;
    for (wxWindow* child : m_frame->GetChildren())
        if (auto* bar = dynamic_cast<wxAuiToolBar*>(child); bar && bar->FindTool(viewer::MenuIdOfCommand(33312)))
            filtering = bar;
    ASSERT_NE(filtering, nullptr);
    EXPECT_TRUE(filtering->IsShownOnScreen());
    for (int command : {33311, 33312, 33313})
        EXPECT_NE(filtering->FindTool(viewer::MenuIdOfCommand(command)), nullptr) << command;

    // Its Show/Hide Splits button: splits go, and the transfers with them.
    const wxImage transfers = Capture("levels-15");
    FrameCommand(33312);
    EXPECT_EQ(Mask(), 3);
    EXPECT_EQ(Pane()->GetNavigator()->GetLevelMask(), 3);
    ASSERT_FALSE(Pane()->GetRows().empty());
    EXPECT_NE(dynamic_cast<CTransactionRowRenderer*>(Pane()->GetRows().front().get()), nullptr);
    const wxImage transactions = Capture("levels-3");
    EXPECT_GT(OtherPixels(transactions, CRect(0, 0, transactions.GetWidth(), transactions.GetHeight()), kBackground,
                          0xD2D2D2),
              1000);

    // The Trace menu's "Hide Transaction Level", checked by its update rule
    // as the level is hidden.
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(viewer::MenuIdOfCommand(33380));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "Hide Transaction Level");
    ASSERT_TRUE(item->IsCheckable());
    FrameCommand(33380);
    EXPECT_EQ(Mask(), 1);
    EXPECT_NE(dynamic_cast<CPacketRowRenderer*>(Pane()->GetRows().front().get()), nullptr);
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    PumpFor(50);
    EXPECT_TRUE(item->IsChecked());

    // The background popup's View Configuration > Show Transfers: every
    // level back.
    const CRect first = Pane()->GetRows().front()->GetRect();
    Popup(wxPoint(Rows()->GetClientSize().x - 20, first.top + 5), rowmenus::kShowTransfers);
    EXPECT_EQ(Mask(), 15);
    EXPECT_NE(dynamic_cast<CTransferRowRenderer*>(Pane()->GetRows().front().get()), nullptr);
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    PumpFor(50);
    EXPECT_FALSE(item->IsChecked());
    EXPECT_FALSE(m_view->GetDocument()->IsModified()) << "looking at the trace changes nothing to save";
}

// --- scrolling into an item ------------------------------------------------------------------

TEST_F(TraceWindowUser, TheWheelScrollsIntoAnExpandedTransferLineByLine)
{
    OpenTrace();
    CTransferRowRenderer* transfer = FirstControlTransfer();
    ASSERT_NE(transfer, nullptr);
    const int page = transfer->GetPage();
    const int index = transfer->GetRecordIndex();
    Click(transfer->GetExpandBox());
    transfer = TransferRow(page, index);
    ASSERT_NE(transfer, nullptr);
    ASSERT_TRUE(transfer->GetTransfer()->IsExpanded());
    const int lines = transfer->GetRowCount();
    ASSERT_GE(lines, 4);

    // Down until the transfer is the first row.
    for (int i = 0; i < 30 && Pane()->GetRows().front()->GetRecordIndex() != index; ++i)
        Wheel(-1);
    ASSERT_EQ(Pane()->GetRows().front()->GetRecordIndex(), index);
    ASSERT_EQ(Pane()->GetFirstRowOffset(), 0);

    // Each notch goes one line further into it: the line at the offset
    // stands at the top of the window, the transfer's own line above it.
    const int pitch = Settings().m_nRowHeight + 5;
    for (int line = 1; line < lines; ++line) {
        Wheel(-1);
        ASSERT_EQ(Pane()->GetRows().front()->GetRecordIndex(), index) << line;
        EXPECT_EQ(Pane()->GetFirstRowOffset(), line);
        transfer = TransferRow(page, index);
        ASSERT_NE(transfer, nullptr);
        int at = line;
        CTraceRowRenderer* top = transfer->GetRowAtLine(at);
        ASSERT_NE(top, nullptr) << line;
        EXPECT_LE(std::abs(top->GetRect().top - 1), 1) << "line " << line << " at the top";
        EXPECT_LT(transfer->GetRect().top, -pitch * (line - 1)) << "the own line is above the window";
        const wxImage image = Capture("wheel-" + std::to_string(line));
        EXPECT_GT(DarkPixels(image, top->GetHeaderCell().GetValueRect()), 5)
            << "the line at the top is drawn: " << line;
    }
    // One more notch leaves the transfer.
    Wheel(-1);
    EXPECT_NE(Pane()->GetRows().front()->GetRecordIndex(), index);
}

TEST_F(TraceWindowUser, TheWaveFormsNextButtonShowsThePacketInsideTheWindow)
{
    OpenTrace();
    FrameCommand(33310);  // every transfer open
    FrameCommand(33292);  // every transaction open
    // The X cursor on the first control transfer's SETUP packet.
    CTransferRowRenderer* transfer = FirstControlTransfer();
    ASSERT_NE(transfer, nullptr);
    const int index = transfer->GetRecordIndex();
    CTracePosition x;
    x.Set(transfer->GetPage(), index, 15);
    x.SetSplitIndex(0);
    x.SetTransactionIndex(0);
    x.SetPacketIndex(0);
    Pane()->SetXCursor(x);
    Key('W', wxMOD_CONTROL);
    ASSERT_TRUE(Pane()->IsWaveFormShown());
    wxWindow* next = Pane()->GetWaveForm()->FindWindow(CBitViewDlg::IDC_NEXT);
    ASSERT_NE(next, nullptr);
    // Each transaction of the transfer stands in a split of its own: the
    // SETUP's data and handshake, then the first IN's token.
    const int expected[][3] = {{0, 0, 1}, {0, 0, 2}, {1, 0, 0}};
    for (int step = 1; step <= 3; ++step) {
        wxUIActionSimulator sim;
        sim.MouseMove(next->GetScreenPosition() + wxPoint(next->GetSize().x / 2, next->GetSize().y / 2));
        PumpFor(30);
        sim.MouseClick();
        PumpFor(250);
        const CTracePosition* cursor = Pane()->GetXCursor();
        ASSERT_EQ(cursor->GetTransferIndex(), index) << step;
        EXPECT_EQ(cursor->GetSplitIndex(), expected[step - 1][0]) << step;
        EXPECT_EQ(cursor->GetTransactionIndex(), expected[step - 1][1]) << step;
        EXPECT_EQ(cursor->GetPacketIndex(), expected[step - 1][2]) << step;
        Capture("wave-next-" + std::to_string(step));
        const CPoint point = Rows()->GetCursorPoint(*cursor);
        EXPECT_GE(point.y, 0) << "the X cursor's packet is in the window, step " << step;
        EXPECT_LT(point.y, Rows()->GetClientSize().y);
    }
}

TEST_F(TraceWindowUser, GoToAPacketNumberShowsThePacketInsideTheWindow)
{
    OpenTrace();
    // A packet deep inside the last control transfer of the trace, far
    // below the first screen: a later stage's packet after its token.
    CTraceEngine* engine = Pane()->GetTraceEngine();
    ASSERT_NE(engine, nullptr);
    const int packets = engine->GetItemCount(1);
    int number = -1;
    CTracePosition target;
    for (int n = packets - 1; n >= 0 && number < 0; --n) {
        CTracePosition pos;
        pos.Reset();
        pos.SetLevelMask(15);
        engine->PositionFromNumber(pos, 1, n, 15);
        if (pos.IsNull() || pos.GetSplitIndex() < 1 || pos.GetPacketIndex() < 1)
            continue;
        CUSBTransfer* transfer = Pane()->GetTransfer(pos.GetPage(), pos.GetTransferIndex(), CViewerPane::kLoadView);
        if (transfer && transfer->GetType() == CUSBTransfer::TypeControl) {
            number = n;
            target = pos;
        }
    }
    ASSERT_GE(number, 0) << "the example ends with control transfers";
    ASSERT_EQ(Rows()->GetCursorPoint(target).y, -8) << "the packet is not on the first screen";

    // Trace > To Object Number: the Go To dialog; Packet chosen, the
    // number typed, Move X-Cursor ticked, OK clicked.
    int phase = 0;
    wxString typed;
    platform::ScriptedMessageBoxes boxes;
    testsupport::Stepper answer([&] {
        auto* dialog = dynamic_cast<CGoToDlg*>(wxWindow::FindWindowById(CGoToDlg::kDialogId));
        if (!dialog || !dialog->IsModal())
            return false;
        wxUIActionSimulator sim;
        auto clickOn = [&](wxWindow* w) {
            sim.MouseMove(testsupport::ScreenCentre(w));
            PumpFor(30);
            sim.MouseClick();
        };
        switch (phase++) {
        case 0: {
            wxChoice& kinds = dialog->GetKinds();
            const int packet = kinds.FindString("Packet");
            if (packet == wxNOT_FOUND)
                return true;  // the test fails below
            kinds.SetSelection(packet);
            wxCommandEvent changed(wxEVT_CHOICE, kinds.GetId());
            changed.SetEventObject(&kinds);
            kinds.GetEventHandler()->ProcessEvent(changed);
            clickOn(&dialog->GetNumber());
            return false;
        }
        case 1:
            dialog->GetNumber().SelectAll();
            sim.Text(std::to_string(number).c_str());
            return false;
        case 2:
            typed = dialog->GetNumber().GetValue();
            clickOn(dialog->FindWindow(CGoToDlg::kMoveXId));
            return false;
        case 3:
            clickOn(dialog->FindWindow(wxID_OK));
            return false;
        default:
            // Still open: the click was not taken; end it so the test goes on.
            dialog->EndModal(wxID_CANCEL);
            return true;
        }
    });
    FrameCommand(33451);
    ASSERT_EQ(phase, 4) << "the dialog came up and the click on OK closed it";
    EXPECT_EQ(boxes.Count(), 0u);
    PumpFor(150);
    EXPECT_EQ(typed, wxString::Format("%d", number));
    EXPECT_EQ(wxWindow::FindWindowById(CGoToDlg::kDialogId), nullptr) << "the dialog took the number";

    // The X cursor stands on the packet, the packet in the window, drawn.
    const CTracePosition* cursor = Pane()->GetXCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetPage(), target.GetPage());
    EXPECT_EQ(cursor->GetTransferIndex(), target.GetTransferIndex());
    EXPECT_EQ(cursor->GetSplitIndex(), target.GetSplitIndex());
    EXPECT_EQ(cursor->GetTransactionIndex(), target.GetTransactionIndex());
    EXPECT_EQ(cursor->GetPacketIndex(), target.GetPacketIndex());
    const CPoint point = Rows()->GetCursorPoint(*cursor);
    EXPECT_GE(point.y, 0) << "the packet is in the window";
    EXPECT_LT(point.y + Settings().m_nRowHeight, Rows()->GetClientSize().y);
    const wxImage image = Capture("goto");
    EXPECT_GT(DarkPixels(image, CRect(0, point.y, image.GetWidth(), point.y + Settings().m_nRowHeight)), 20)
        << "the packet's line is drawn";
}

// --- headers -----------------------------------------------------------------------------------

TEST_F(TraceWindowUser, HiddenHeadersFillTheWindowAndAScrolledItemKeepsTheCaptionsOfItsTopLine)
{
    OpenTrace();
    const int height = Rows()->GetClientSize().y;
    const int pitch = Settings().m_nRowHeight + 5;
    for (int command : {rowmenus::kHideAllHeaders, rowmenus::kHideRepeatedHeaders}) {
        const CRect first = Pane()->GetRows().front()->GetRect();
        Popup(wxPoint(Rows()->GetClientSize().x - 20, first.top + 5), command);
        const CRect last = Pane()->GetRows().back()->GetRect();
        EXPECT_GT(last.bottom, height - pitch) << "the rows reach the bottom, header mode of " << command;
        const wxImage image = Capture("headers-" + std::to_string(command));
        EXPECT_GT(OtherPixels(image, CRect(0, height - height / 3, image.GetWidth(), height), kBackground, 0xD2D2D2),
                  500)
            << "the lower part of the window shows rows";
    }
    ASSERT_EQ(Settings().m_nHeaderMode, 2);
    // An expanded transfer scrolled part-way: the split on the top line
    // shows its captions.
    CTransferRowRenderer* transfer = FirstControlTransfer();
    ASSERT_NE(transfer, nullptr);
    const int index = transfer->GetRecordIndex();
    const int page = transfer->GetPage();
    Click(transfer->GetExpandBox());
    for (int i = 0; i < 30 && Pane()->GetRows().front()->GetRecordIndex() != index; ++i)
        Wheel(-1);
    ASSERT_EQ(Pane()->GetRows().front()->GetRecordIndex(), index);
    for (int line = 1; line <= 2; ++line) {
        Wheel(-1);
        transfer = TransferRow(page, index);
        ASSERT_NE(transfer, nullptr);
        int at = Pane()->GetFirstRowOffset();
        CTraceRowRenderer* top = transfer->GetRowAtLine(at);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->GetShowHeaders()) << "line " << line;
        EXPECT_EQ(top->GetHeaderCell().GetCellRect().Height(), Settings().m_nRowHeight) << "line " << line;
    }
}

// Trace > Show\Hide Headers: the captions hidden by Hide All Headers or Hide
// Repeated Headers come back, drawn, with Show All Headers; over transfers
// and, with the Trace menu's level entries, over packets.
TEST_F(TraceWindowUser, ShowAllHeadersBringsBackTheCaptionsTheTraceMenuHid)
{
    OpenTrace();
    const int showAll = 33503;
    const int hideTransactions = 33380;
    for (int mask : {15, 1}) {
        if (mask == 1) {
            FrameCommand(33312);
            FrameCommand(hideTransactions);
            ASSERT_EQ(Mask(), 1);
        }
        for (int hide : {33504, 33505}) {
            SCOPED_TRACE(testing::Message() << "level mask " << mask << ", command " << hide);
            FrameCommand(hide);
            ASSERT_EQ(Settings().m_nHeaderMode, hide - showAll);
            size_t hidden = 0;
            for (const auto& row : Pane()->GetRows())
                hidden += row && !row->GetShowHeaders();
            // Over the example's transfers no caption repeats the one above.
            if (hide == 33504 || mask == 1) {
                ASSERT_GT(hidden, 1u) << "the menu hid captions";
            }
            // Over packets Show All Headers is chosen with the mouse.
            if (mask == 1) {
                ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"Trace", "Show\\Hide Headers", "Show All Headers"}));
                PumpFor(150);
            } else {
                FrameCommand(showAll);
            }
            EXPECT_EQ(Settings().m_nHeaderMode, 0);
            const wxImage image = Capture("show-all-" + std::to_string(mask) + "-after-" + std::to_string(hide));
            size_t drawn = 0;
            for (const auto& row : Pane()->GetRows()) {
                ASSERT_NE(row, nullptr);
                EXPECT_TRUE(row->GetShowHeaders()) << "row of record " << row->GetRecordIndex();
                const CRect header = row->GetHeaderCell().GetHeaderRect();
                if (header.bottom < image.GetHeight() && !header.IsRectEmpty())
                    drawn += DarkPixels(image, header) > 5;
            }
            EXPECT_GT(drawn, 2u) << "the captions are drawn again";
        }
    }
}

// --- the scroll bars ---------------------------------------------------------------------------

TEST_F(TraceWindowUser, TheRowsFollowTheThumbsAsTheyAreDraggedAndTheTroughIsClicked)
{
    OpenTrace();
    wxScrollBar* across = Pane()->GetHScrollBar();
    wxScrollBar* down = Pane()->GetVScrollBar();
    const int left = Pane()->GetRows().front()->GetOrigin().x;
    wxUIActionSimulator sim;

    // The horizontal thumb dragged: the rows move while it moves.
    const wxRect h = across->GetScreenRect();
    sim.MouseMove(h.x + 20, h.y + h.height / 2);
    PumpFor(50);
    sim.MouseDown();
    PumpFor(50);
    for (int x = 40; x <= 200; x += 40) {
        sim.MouseMove(h.x + x, h.y + h.height / 2);
        PumpFor(60);
    }
    const int dragged = across->GetThumbPosition();
    EXPECT_GT(dragged, 0);
    Rows()->Redraw();
    EXPECT_EQ(Pane()->GetRows().front()->GetOrigin().x, left - 15 * dragged) << "before the button is released";
    sim.MouseUp();
    PumpFor(100);
    // A click into the trough moves it further.
    sim.MouseMove(h.x + h.width - 30, h.y + h.height / 2);
    PumpFor(50);
    sim.MouseClick();
    PumpFor(200);
    const int clicked = across->GetThumbPosition();
    EXPECT_GT(clicked, dragged);
    Rows()->Redraw();
    EXPECT_EQ(Pane()->GetRows().front()->GetOrigin().x, left - 15 * clicked);

    // The vertical thumb dragged: the rows follow it live.
    const auto first = [&] { return std::make_pair(Pane()->GetRows().front()->GetPage(), Pane()->GetRows().front()->GetRecordIndex()); };
    const auto top = first();
    const wxRect v = down->GetScreenRect();
    sim.MouseMove(v.x + v.width / 2, v.y + 20);
    PumpFor(50);
    sim.MouseDown();
    PumpFor(50);
    for (int y = 60; y <= 240; y += 60) {
        sim.MouseMove(v.x + v.width / 2, v.y + y);
        PumpFor(60);
    }
    EXPECT_GT(down->GetThumbPosition(), 0);
    EXPECT_NE(first(), top) << "the rows moved before the button is released";
    sim.MouseUp();
    PumpFor(100);

    // The wheel: the thumb is drawn where the bar stands, at once.
    auto thumbTop = [&] {
        const wxImage bar = testsupport::CaptureScreen(down->GetScreenRect());
        for (int y = 0; y < bar.GetHeight(); ++y) {
            const int x = bar.GetWidth() / 2;
            if (bar.GetRed(x, y) + bar.GetGreen(x, y) + bar.GetBlue(x, y) < 3 * 160)
                return y;
        }
        return -1;
    };
    int previous = thumbTop();
    for (int i = 0; i < 3; ++i) {
        const int before = down->GetThumbPosition();
        Wheel(-1);
        PumpFor(100);
        const int now = down->GetThumbPosition();
        ASSERT_NE(now, before);
        const int drawn = thumbTop();
        EXPECT_GT(drawn, previous) << "notch " << i << ": the thumb is drawn at its new place";
        previous = drawn;
    }
}

// --- icons and marks ---------------------------------------------------------------------------

TEST_F(TraceWindowUser, RowsDrawTheirLevelIconsAndTheirSelectionAndBookmarkMarks)
{
    OpenTrace();
    wxImage image = Capture("icons");
    // Every row-number cell shows its level's icon in its header line.
    int checked = 0;
    for (auto& row : Pane()->GetRows()) {
        CTraceRowRenderer* shown = nullptr;
        row->GetRowLevel(shown);
        if (!shown || shown->GetRect().bottom >= image.GetHeight() || !shown->GetShowHeaders())
            continue;
        const CCellEditor& number = shown->GetHeaderCell();
        const CDisplayCell& def = const_cast<CCellEditor&>(number).GetCell();
        const CRect header = number.GetHeaderRect();
        EXPECT_GT(NotColourPixels(image, header, def.m_crBackground), 20)
            << "icon in the number cell of " << static_cast<const char*>(number.GetValueText());
        ++checked;
    }
    EXPECT_GE(checked, 5);

    // A rubber band over two rows selects them: each carries the mark.
    const std::vector<viewer::SRowBox> boxes = Rows()->GetRowBoxes();
    ASSERT_GE(boxes.size(), 4u);
    wxUIActionSimulator sim;
    auto centre = [&](const CRect& r) { return Rows()->ClientToScreen(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)); };
    sim.MouseMove(centre(boxes[1].rect));
    PumpFor(30);
    sim.MouseDown();
    PumpFor(30);
    sim.MouseMove(centre(boxes[2].rect));
    PumpFor(60);
    sim.MouseUp();
    PumpFor(200);
    ASSERT_TRUE(Rows()->HasSelection());
    const wxImage before = image;
    image = Capture("selected");
    int marks = 0;
    for (auto& row : Pane()->GetRows()) {
        // The mark's blue appears in a selected row's own line only.
        CRect line = row->GetRect();
        line.bottom = std::min<LONG>(line.bottom, line.top + 2 * Settings().m_nRowHeight + 8);
        const int added = ColourPixels(image, line, kMarkBlue) - ColourPixels(before, line, kMarkBlue);
        if (row->IsSelected())
            marks += added > 5;
        else
            EXPECT_LE(added, 0);
    }
    EXPECT_EQ(marks, 2);
}

TEST_F(TraceWindowUser, ABookmarkFromTheRowPopupTakesItsCommentAndReachesTheTracesList)
{
    OpenTrace();
    CTransferRowRenderer* transfer = FirstControlTransfer();
    ASSERT_NE(transfer, nullptr);
    const int page = transfer->GetPage();
    const int index = transfer->GetRecordIndex();
    CBookmarkList* bookmarks = Pane()->GetBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    const int before = bookmarks->GetCount();

    // The cell popup's Bookmarks on the transfer's number cell: the comment
    // dialog comes up; the comment typed goes with the bookmark.
    testsupport::Stepper answer([&] {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CBookmarkCommentDlg*>(top); dialog && dialog->IsModal()) {
                static_cast<wxTextCtrl*>(dialog->FindWindow(CBookmarkCommentDlg::kCommentId))
                    ->ChangeValue("enumeration starts");
                dialog->OnOK();
                return true;
            }
        return false;
    });
    Popup(wxPoint(transfer->GetHeaderCell().GetValueRect().left + 4, transfer->GetHeaderCell().GetValueRect().top + 4),
          rowmenus::kBookmarks);
    ASSERT_TRUE(answer.Done());
    transfer = TransferRow(page, index);
    ASSERT_NE(transfer, nullptr);
    EXPECT_TRUE(transfer->GetTransfer()->HasBookmark());
    ASSERT_EQ(bookmarks->GetCount(), before + 1);
    CTracePosition listed;
    EXPECT_EQ(std::string(bookmarks->GetAt(before, listed)), "enumeration starts");
    EXPECT_EQ(listed.GetTransferIndex(), index);
    EXPECT_TRUE(m_view->GetDocument()->IsModified());
    // Its mark is drawn beside the expand box.
    transfer = TransferRow(page, index);
    const wxImage image = Capture("bookmark");
    const CRect box = transfer->GetExpandBox();
    EXPECT_GT(ColourPixels(image, CRect(box.right, box.top - 8, box.right + 40, box.bottom + 8), kMarkBlue), 10);
}

// --- cells --------------------------------------------------------------------------------------

TEST_F(TraceWindowUser, LoneTransactionsShowTheirEndpoint)
{
    OpenTrace();
    // A token transaction outside any transfer, shown at the transfer level.
    CTransactionRowRenderer* lone = nullptr;
    for (int i = 0; i < 20 && !lone; ++i) {
        for (auto& row : Pane()->GetRows()) {
            CTraceRowRenderer* shown = nullptr;
            if (row->GetRowLevel(shown) != CTraceRowRenderer::LevelTransaction)
                continue;
            auto* candidate = dynamic_cast<CTransactionRowRenderer*>(shown);
            CUSBTransaction* t = candidate ? candidate->GetTransaction() : nullptr;
            if (t && t->GetPacketCount() > 0 && t->GetPacketAt(0)->HasField(CUSBPacket::FieldEndpoint) &&
                candidate->GetRect().bottom < Rows()->GetClientSize().y) {
                lone = candidate;
                break;
            }
        }
        if (!lone)
            Key(WXK_PAGEDOWN);
    }
    ASSERT_NE(lone, nullptr) << "the example holds lone token transactions";
    CCellEditor* endpoint = lone->FindOwnCell(CUSBPacket::FieldEndpoint);
    ASSERT_NE(endpoint, nullptr);
    const wxImage image = Capture("endpoint");
    EXPECT_GT(DarkPixels(image, endpoint->GetValueRect()), 5) << "its value is drawn";
}

// --- the quick filters --------------------------------------------------------------------------

TEST_F(TraceWindowUser, FilterAllSofPacketsFromTheFilteringToolbarHidesEverySofOfTheTrace)
{
    OpenTrace();
    // Every row of the trace, Home to End a page at a time: the SOFs it
    // shows (lone SOF packets and runs of SOFs) and the rows it shows.
    auto walk = [&](int& rows) {
        Key(WXK_HOME);
        std::set<std::pair<int, int>> seen;
        int sofs = 0;
        for (int step = 0; step < 100; ++step) {
            for (auto& row : Pane()->GetRows()) {
                if (!seen.insert({row->GetPage(), row->GetRecordIndex()}).second)
                    continue;
                CTraceRowRenderer* shown = nullptr;
                row->GetRowLevel(shown);
                auto* packet = dynamic_cast<CPacketRowRenderer*>(shown);
                auto* transaction = dynamic_cast<CTransactionRowRenderer*>(shown);
                sofs += (packet && packet->GetPacket() && packet->GetPacket()->GetPid() == CUSBPacket::PidSof) ||
                        (transaction && transaction->GetTransaction() &&
                         transaction->GetTransaction()->GetType() == CUSBTransaction::TypeSofs);
            }
            const auto last = std::make_pair(Pane()->GetRows().back()->GetPage(), Pane()->GetRows().back()->GetRecordIndex());
            Key(WXK_PAGEDOWN);
            if (std::make_pair(Pane()->GetRows().back()->GetPage(), Pane()->GetRows().back()->GetRecordIndex()) == last)
                break;
        }
        rows = static_cast<int>(seen.size());
        return sofs;
    };
    int all = 0;
    ASSERT_GT(walk(all), 2) << "the example shows SOFs";

    // The Filtering toolbar's button is offered for a trace with SOFs.
    wxAuiToolBar* filtering = nullptr;
    for (wxWindow* child : m_frame->GetChildren())
        if (auto* bar = dynamic_cast<wxAuiToolBar*>(child); bar && bar->FindTool(viewer::MenuIdOfCommand(33328)))
            filtering = bar;
    ASSERT_NE(filtering, nullptr);
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    PumpFor(50);
    EXPECT_TRUE(filtering->GetToolEnabled(viewer::MenuIdOfCommand(33328)));

    FrameCommand(33328);
    EXPECT_NE(Pane()->GetFilterSettings().GetHideSOFs(), 0u);
    int filtered = 0;
    EXPECT_EQ(walk(filtered), 0) << "no SOF is left, the last run of them neither";
    EXPECT_GT(filtered, 5);
    EXPECT_LT(filtered, all);
    // End shows the last item that is no SOF.
    Key(WXK_END);
    CTraceRowRenderer* shown = nullptr;
    Pane()->GetRows().back()->GetRowLevel(shown);
    auto* transaction = dynamic_cast<CTransactionRowRenderer*>(shown);
    EXPECT_FALSE(transaction && transaction->GetTransaction()->GetType() == CUSBTransaction::TypeSofs);

    // The Trace menu's check item shows the filter and takes it off again.
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(viewer::MenuIdOfCommand(33381));
    ASSERT_NE(item, nullptr);
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    PumpFor(50);
    EXPECT_TRUE(item->IsChecked());
    FrameCommand(33381);
    int again = 0;
    EXPECT_GT(walk(again), 2);
    EXPECT_EQ(again, all);
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    PumpFor(50);
    EXPECT_FALSE(item->IsChecked());
}

TEST_F(TraceWindowUser, LoneSplitsShowTheirEndpoint)
{
    OpenTrace();
    // A split outside any transfer, shown at the transfer level.
    CSplitRowRenderer* lone = nullptr;
    for (int i = 0; i < 20 && !lone; ++i) {
        for (auto& row : Pane()->GetRows()) {
            CTraceRowRenderer* shown = nullptr;
            if (row->GetRowLevel(shown) != CTraceRowRenderer::LevelSplit)
                continue;
            auto* candidate = dynamic_cast<CSplitRowRenderer*>(shown);
            if (candidate && candidate->FindOwnCell(CUSBPacket::FieldEndpoint) &&
                candidate->GetRect().bottom < Rows()->GetClientSize().y) {
                lone = candidate;
                break;
            }
        }
        if (!lone)
            Key(WXK_PAGEDOWN);
    }
    ASSERT_NE(lone, nullptr) << "the example holds a lone split with an endpoint cell";
    CCellEditor* endpoint = lone->FindOwnCell(CUSBPacket::FieldEndpoint);
    const wxImage image = Capture("split-endpoint");
    EXPECT_GT(DarkPixels(image, endpoint->GetValueRect()), 5) << "its value is drawn";
}

// --- the example's pages ---------------------------------------------------------------------

TEST_F(TraceWindowUser, NoTransferOfTheExampleIsCutByAPage)
{
    OpenTrace();
    CTransfersDoc* doc = dynamic_cast<CTransfersDoc*>(m_view->GetDocument());
    ASSERT_NE(doc, nullptr);
    // Every control transfer of the example ends with its status stage: no
    // transfer reports an error, no transaction is left without its
    // handshake at a page's edge.
    int controls = 0;
    for (int page = 0; page < Pane()->GetPageCount(); ++page)
        for (int i = 0; i < Pane()->GetTransferCount(page); ++i) {
            CUSBTransfer* transfer = Pane()->GetTransfer(page, i, CViewerPane::kLoadView);
            ASSERT_NE(transfer, nullptr);
            WORD codes[CUSBTransfer::kMaxErrorCodes];
            WORD count = 0;
            transfer->GetErrorCodes(codes, count);
            EXPECT_EQ(count, 0) << "transfer " << i << " of page " << page;
            controls += transfer->GetType() == CUSBTransfer::TypeControl;
        }
    EXPECT_GE(controls, 4);
    EXPECT_GT(Pane()->GetPageCount(), 1) << "the example keeps several pages";
}

// --- search hits ----------------------------------------------------------------------------------

TEST_F(TraceWindowUser, ADataPatternFoundAtTheTransferLevelIsMarkedAndItsBytesHighlighted)
{
    OpenTrace();
    ASSERT_EQ(Mask(), 15);
    // The first data packet of the trace with at least three payload
    // bytes; no packet before it holds three.
    CTracePosition target;
    CString pattern;
    for (int page = 0; page < Pane()->GetPageCount() && target.IsNull(); ++page)
        for (int t = 0; t < Pane()->GetTransferCount(page) && target.IsNull(); ++t) {
            CUSBTransfer* transfer = Pane()->GetTransfer(page, t, CViewerPane::kLoadView);
            for (int s = 0; transfer && s < transfer->GetSplitCount() && target.IsNull(); ++s)
                for (int x = 0; x < transfer->GetSplitAt(s)->GetTransactionCount() && target.IsNull(); ++x) {
                    CUSBTransaction* transaction = transfer->GetSplitAt(s)->GetTransactionAt(x);
                    for (int k = 0; k < transaction->GetPacketCount() && target.IsNull(); ++k) {
                        CUSBPacket* packet = transaction->GetPacketAt(k);
                        if (!packet->IsPacket() || !packet->HasField(CUSBPacket::FieldData) ||
                            packet->GetPayload().GetLength() < 3)
                            continue;
                        // Its second and third bytes: a match that does not
                        // begin the data field.
                        CConvertBases::ByteToHex(packet->GetPayload().GetBytes() + 1, nullptr, pattern, 2);
                        target.SetLevelMask(15);
                        target.SetPage(page);
                        target.SetTransferIndex(t);
                        target.SetSplitIndex(s);
                        target.SetTransactionIndex(x);
                        target.SetPacketIndex(k);
                    }
                }
        }
    ASSERT_FALSE(target.IsNull()) << "the example carries data";
    ASSERT_EQ(pattern.GetLength(), 4);

    // Trace > Search For Data Pattern: the data pattern typed and ended with
    // Return, which OK, the default button, takes.
    int phase = 0;
    wxString typed;
    platform::ScriptedMessageBoxes boxes;
    testsupport::Stepper answer([&] {
        auto* dialog = dynamic_cast<CSearchDataPatternDlg*>(wxWindow::FindWindowById(CSearchDataPatternDlg::kDialogId));
        if (!dialog || !dialog->IsModal())
            return false;
        wxUIActionSimulator sim;
        auto clickOn = [&](wxWindow* w) {
            sim.MouseMove(testsupport::ScreenCentre(w));
            PumpFor(30);
            sim.MouseClick();
        };
        switch (phase++) {
        case 0:
            clickOn(&dialog->GetEdit());
            return false;
        case 1:
            dialog->GetEdit().SelectAll();
            sim.Text(static_cast<const char*>(pattern));
            return false;
        case 2:
            typed = dialog->GetEdit().GetValue();
            sim.Char(WXK_RETURN);
            PumpUntil([&] { return !dialog->IsShown(); }, 5000);
            return false;
        default:
            dialog->EndModal(wxID_CANCEL);
            return true;
        }
    });
    FrameCommand(33285);
    PumpUntil([&] { return phase >= 3; });
    PumpFor(200);
    ASSERT_EQ(phase, 3) << "the dialog came up and Return closed it";
    EXPECT_EQ(typed.Upper(), wxString(static_cast<const char*>(pattern)).Upper());
    EXPECT_EQ(boxes.Count(), 0u) << "found without a message";

    // The hit is the packet. With the data fields opened (Trace menu,
    // "Expand\Close Data Fields") its row is in the window with its mark beside
    // it, and the two matched bytes are drawn highlighted there.
    FrameCommand(33290);
    const CTracePosition hit = Rows()->GetSearchHit();
    EXPECT_EQ(hit.GetPage(), target.GetPage());
    EXPECT_EQ(hit.GetTransferIndex(), target.GetTransferIndex());
    EXPECT_EQ(hit.GetSplitIndex(), target.GetSplitIndex());
    EXPECT_EQ(hit.GetTransactionIndex(), target.GetTransactionIndex());
    EXPECT_EQ(hit.GetPacketIndex(), target.GetPacketIndex());
    const CPoint point = Rows()->GetCursorPoint(hit);
    ASSERT_GE(point.y, 0) << "the hit's packet is shown";
    ASSERT_LT(point.y, Rows()->GetClientSize().y);
    const wxImage image = Capture("search-hit");
    const COLORREF hitMark = RGB(0xF0, 0x90, 0x00);
    EXPECT_GT(ColourPixels(image, CRect(0, point.y - 8, 14, point.y + 9), hitMark), 20) << "the hit's mark";
    EXPECT_EQ(ColourPixels(image, CRect(0, 0, 14, point.y - 9), hitMark), 0) << "one mark only";
    const COLORREF highlight = RGB(0xB0, 0xB0, 0xFF);
    const int highlighted = ColourPixels(image, CRect(0, 0, image.GetWidth(), image.GetHeight()), highlight);
    EXPECT_GT(highlighted, 30) << "the matched bytes";
    EXPECT_EQ(ColourPixels(image, CRect(0, 0, image.GetWidth(), point.y), highlight), 0)
        << "the highlight lies in the hit's packet";
    // It covers the second and third bytes of the payload line: two units
    // of three characters wide less one, starting ten characters into the
    // line ("0000 : " and the first byte's unit).
    int left = image.GetWidth(), right = -1, middle = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (ColourPixels(image, CRect(x, y, x + 1, y + 1), highlight)) {
                left = std::min(left, x);
                right = std::max(right, x);
                middle = y;
            }
    ASSERT_GT(right, left);
    int border = left;
    while (border > 0 && DarkPixels(image, CRect(border, middle, border + 1, middle + 1)) == 0)
        --border;
    const double unit = (right - left + 1) / 5.0;
    EXPECT_NEAR((left - border - 2) / unit, 10.0, 0.6) << "the highlight starts at the second byte";

    // F3: the next hit; the mark and the highlight go with it.
    Key(WXK_F3);
    const CTracePosition next = Rows()->GetSearchHit();
    EXPECT_FALSE(next.IsSameItem(hit)) << "F3 moved on";
    const CPoint nextPoint = Rows()->GetCursorPoint(next);
    ASSERT_GE(nextPoint.y, 0);
    const wxImage after = Capture("search-next");
    EXPECT_GT(ColourPixels(after, CRect(0, nextPoint.y - 8, 14, nextPoint.y + 9), hitMark), 20);
    EXPECT_GT(ColourPixels(after, CRect(0, nextPoint.y, after.GetWidth(), after.GetHeight()), highlight), 30);
}

// --- the rows' dialogs -------------------------------------------------------------------------

// A trace with protocol errors: the mixed session (a data packet with a
// CRC16 error, a token with a CRC5 error, a truncated packet among them).
class TraceWindowErrors : public TraceWindowUser
{
protected:
    void SetUp() override
    {
        TraceWindowUser::SetUp();
        if (HasFatalFailure())
            return;
        m_trace = m_home->Root() / "errors.smp";
        ASSERT_FALSE(capture_test::WriteScriptedTrace(m_trace, capture_test::ScriptMixedSession, 400,
                                                           m_app->GetDocManager()->GetTraceHost()).empty());
    }
};

TEST_F(TraceWindowErrors, AClickOnAProtocolErrorCellListsTheErrors)
{
    OpenTrace();
    // Trace > Hide Transaction Level hides every level above the packets.
    FrameCommand(33380);
    ASSERT_EQ(Mask(), 1);
    CCellEditor* errors = nullptr;
    CPacketRowRenderer* packet = nullptr;
    for (int i = 0; i < 60 && !errors; ++i) {
        for (auto& row : Pane()->GetRows()) {
            auto* p = dynamic_cast<CPacketRowRenderer*>(row.get());
            CCellEditor* cell = p ? p->FindOwnCell(22) : nullptr;
            if (cell && cell->IsVisible() && cell->GetCellRect().bottom < Rows()->GetClientSize().y) {
                errors = cell;
                packet = p;
                break;
            }
        }
        if (!errors)
            Key(WXK_PAGEDOWN);
    }
    ASSERT_NE(errors, nullptr) << "a packet with protocol errors is on screen";
    const int page = packet->GetPage();
    const int index = packet->GetRecordIndex();
    // The cell lies right of the window: the horizontal thumb is dragged
    // until it is in.
    const wxRect h = Pane()->GetHScrollBar()->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(h.x + 10, h.y + h.height / 2);
    PumpFor(30);
    sim.MouseDown();
    PumpFor(30);
    for (int x = 14; x < h.width && errors->GetValueRect().right > Rows()->GetClientSize().x; x += 4) {
        sim.MouseMove(h.x + x, h.y + h.height / 2);
        PumpFor(40);
        Rows()->Redraw();
        packet = dynamic_cast<CPacketRowRenderer*>(
            FindRow([&](CTraceRowRenderer& r) { return r.GetPage() == page && r.GetRecordIndex() == index; }));
        ASSERT_NE(packet, nullptr);
        errors = packet->FindOwnCell(22);
        ASSERT_NE(errors, nullptr);
    }
    sim.MouseUp();
    PumpFor(100);
    ASSERT_LE(errors->GetValueRect().right, Rows()->GetClientSize().x);
    ASSERT_GE(errors->GetValueRect().left, 0);
    WORD codes[32];
    int count = 0;
    packet->GetPacket()->GetErrorList(codes, count);
    ASSERT_GT(count, 0);
    std::vector<std::string> listed;
    testsupport::Stepper read([&] {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CProtocolErrorListDlg*>(top); dialog && dialog->IsModal()) {
                auto* list = static_cast<wxListBox*>(dialog->FindWindow(CProtocolErrorListDlg::kListId));
                for (unsigned i = 0; i < list->GetCount(); ++i)
                    listed.push_back(list->GetString(i).ToStdString());
                dialog->EndModal(wxID_OK);
                return true;
            }
        return false;
    });
    Click(errors->GetValueRect());
    ASSERT_TRUE(read.Done()) << "the Protocol Errors dialog came up";
    ASSERT_EQ(listed.size(), static_cast<size_t>(count));
    EXPECT_EQ(listed[0], std::string(CProtocolErrorListDlg::ItemText(codes[0], ProtocolErrorName(ErrorLevel::Packet, codes[0]))));
}

// A trace that ends with a control transfer.
class TraceWindowEnumeration : public TraceWindowUser
{
protected:
    void SetUp() override
    {
        TraceWindowUser::SetUp();
        if (HasFatalFailure())
            return;
        m_trace = m_home->Root() / "enumeration.smp";
        ASSERT_FALSE(capture_test::WriteScriptedTrace(m_trace, capture_test::ScriptEnumerationSession, 400,
                                                      m_app->GetDocManager()->GetTraceHost())
                         .empty());
    }
};

TEST_F(TraceWindowEnumeration, EndShowsTheLastLineOfAnExpandedLastItem)
{
    OpenTrace();
    // End, a click on the last transfer's expand box, End again: the last
    // line of the open transfer stands at the top.
    Key(WXK_END);
    ASSERT_FALSE(Pane()->GetRows().empty());
    auto* transfer = dynamic_cast<CTransferRowRenderer*>(Pane()->GetRows().back().get());
    ASSERT_NE(transfer, nullptr);
    Click(transfer->GetExpandBox());
    Key(WXK_END);
    CTraceRowRenderer* last = Pane()->GetRows().front().get();
    ASSERT_NE(dynamic_cast<CTransferRowRenderer*>(last), nullptr);
    const int lines = last->GetRowCount();
    ASSERT_GT(lines, 1) << "the last transfer is open";
    EXPECT_EQ(Pane()->GetFirstRowOffset(), lines - 1);
    EXPECT_GT(last->GetRect().bottom, 0) << "the item reaches into the window";
    int at = lines - 1;
    CTraceRowRenderer* top = last->GetRowAtLine(at);
    ASSERT_NE(top, nullptr);
    const wxImage image = Capture("end");
    EXPECT_GT(DarkPixels(image, top->GetHeaderCell().GetValueRect()), 5) << "the last line is drawn";
}

} // namespace

