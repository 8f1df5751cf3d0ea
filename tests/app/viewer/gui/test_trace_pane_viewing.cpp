// The trace pane over the example trace, opened from the shell as the user
// opens it: it scrolls with its scroll bar and the mouse wheel, switches
// levels, moves the X cursor where the user clicks and shows the cursor
// times in its labels; what it draws changes with each. With
// OSTRELVA_TEST_CAPTURE_DIR set the pictures are saved as PNG files.
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "app/render/BitViewDlg.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TraceRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/shell/DocManager.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerTransfers.h"
#include "platform/MessageBox.h"
#include "platform/wx/WindowMessage.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <wx/scrolbar.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

class TracePaneTest : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("OSTRELVA_RESOURCES"), nullptr);
        CTraceShellTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(Open(), nullptr);
        m_doc = dynamic_cast<CTransfersDoc*>(m_view->GetDocument());
        m_pane = m_view->GetPane();
        ASSERT_NE(m_doc, nullptr);
    }

    std::string Label(int id)
    {
        auto* label = dynamic_cast<wxStaticText*>(m_pane->GetControl(id));
        return label ? std::string(label->GetLabel().utf8_str()) : std::string("(none)");
    }
    int Bar() { return m_pane->GetVScrollBar()->GetThumbPosition(); }
    // Page and index of the first row's item.
    std::pair<int, int> FirstItem()
    {
        auto& rows = m_pane->GetRows();
        if (rows.empty() || !rows.front())
            return {-1, -1};
        return {rows.front()->GetPage(), rows.front()->GetRecordIndex()};
    }
    // A request of the scroll bar, as the bar sends it.
    void Scroll(wxEventType type, int position = 0)
    {
        wxScrollBar* bar = m_pane->GetVScrollBar();
        wxScrollEvent event(type, bar->GetId(), position, wxVERTICAL);
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
        testsupport::PumpFor(100);
    }
    // What the row window shows now.
    wxImage Rows()
    {
        wxWindow* rows = m_pane->GetRowWindow();
        rows->Refresh();
        rows->Update();
        testsupport::PumpFor(150);
        const wxImage image =
            testsupport::CaptureScreen(wxRect(rows->GetScreenPosition(), rows->GetClientSize()));
        if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
            image.SaveFile(wxString::FromUTF8(dir) + "/trace-pane-" + std::to_string(++m_shots) + ".png",
                           wxBITMAP_TYPE_PNG);
        return image;
    }
    static bool Same(const wxImage& a, const wxImage& b)
    {
        return a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
    }

    CTransfersDoc* m_doc = nullptr;
    CTraceViewerPane* m_pane = nullptr;
    int m_shots = 0;
};

TEST_F(TracePaneTest, TheScrollBarMovesTheRowsThroughTheTrace)
{
    ASSERT_FALSE(m_pane->GetRows().empty());
    const wxImage top = Rows();
    EXPECT_GT(testsupport::CountColours(top).colours, 3u);
    const auto first = FirstItem();
    // A page down shows later items and moves the bar.
    Scroll(wxEVT_SCROLL_PAGEDOWN);
    EXPECT_GT(FirstItem(), first);
    EXPECT_GT(Bar(), 0);
    const wxImage paged = Rows();
    EXPECT_FALSE(Same(top, paged));
    // The bottom shows the last item; the top the first again.
    Scroll(wxEVT_SCROLL_BOTTOM);
    EXPECT_EQ(Bar(), m_pane->GetVScrollBar()->GetRange() - 1);
    const auto last = FirstItem();
    EXPECT_GT(last, FirstItem() == first ? first : std::make_pair(-1, -1));
    Scroll(wxEVT_SCROLL_LINEDOWN);
    EXPECT_EQ(FirstItem(), last);
    Scroll(wxEVT_SCROLL_TOP);
    EXPECT_EQ(FirstItem(), first);
    EXPECT_EQ(Bar(), 0);
    EXPECT_TRUE(Same(top, Rows()));
    // Line steps walk item by item.
    Scroll(wxEVT_SCROLL_LINEDOWN);
    Scroll(wxEVT_SCROLL_LINEDOWN);
    EXPECT_GT(FirstItem(), first);
    Scroll(wxEVT_SCROLL_LINEUP);
    Scroll(wxEVT_SCROLL_LINEUP);
    EXPECT_EQ(FirstItem(), first);
    // The thumb dropped half way lands half way.
    const int range = m_pane->GetVScrollBar()->GetRange();
    Scroll(wxEVT_SCROLL_THUMBRELEASE, range / 2);
    EXPECT_GT(FirstItem(), first);
    EXPECT_LT(FirstItem(), last);
}

TEST_F(TracePaneTest, LevelCommandsSwitchTheRowsBetweenLevels)
{
    CDisplaySettings* settings = m_pane->GetDisplaySettings();
    const int start = settings->m_nVisibleLevels;
    ASSERT_TRUE(start == 7 || start == 15);
    const wxImage before = Rows();
    // Packets only: the Show/Hide Transactions button of the main frame's
    // Filtering toolbar reaches the pane of the active trace view.
    wxCommandEvent button(wxEVT_MENU, viewer::MenuIdOfCommand(33313));
    button.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(button);
    testsupport::PumpFor(100);
    EXPECT_EQ(settings->m_nVisibleLevels, 1);
    EXPECT_EQ(m_doc->GetNavigator().GetLevelMask(), 1);
    ASSERT_FALSE(m_pane->GetRows().empty());
    EXPECT_NE(dynamic_cast<CPacketRowRenderer*>(m_pane->GetRows().front().get()), nullptr);
    EXPECT_FALSE(Same(before, Rows()));
    // Transactions over their packets.
    m_pane->OnShowHideTransactions();
    EXPECT_EQ(settings->m_nVisibleLevels, 3);
    ASSERT_FALSE(m_pane->GetRows().empty());
    EXPECT_NE(dynamic_cast<CTransactionRowRenderer*>(m_pane->GetRows().front().get()), nullptr);
    // Splits over them (the View menu's "Hide Split Level" item).
    wxCommandEvent item(wxEVT_MENU, viewer::MenuIdOfCommand(33379));
    item.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(item);
    EXPECT_EQ(settings->m_nVisibleLevels, 7);
    ASSERT_FALSE(m_pane->GetRows().empty());
    EXPECT_NE(dynamic_cast<CSplitRowRenderer*>(m_pane->GetRows().front().get()), nullptr);
    // Transfers: shown when transfer rows can be drawn, else the splits
    // stand in.
    m_pane->OnShowHideTransfers();
    EXPECT_EQ(settings->m_nVisibleLevels, CViewerPane::TransferRowsAvailable() ? 15 : 7);
    EXPECT_FALSE(m_pane->GetRows().empty());
    // Scrolling works at every level, the mouse wheel's too.
    m_pane->OnShowHideTransactions();
    const auto first = FirstItem();
    Scroll(wxEVT_SCROLL_PAGEDOWN);
    EXPECT_GT(FirstItem(), first);
    const auto paged = FirstItem();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -3 * 120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    m_pane->GetEventHandler()->ProcessEvent(wheel);
    testsupport::PumpFor(100);
    EXPECT_GT(FirstItem(), paged);
    // Looking at a trace another way changes nothing to save.
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(TracePaneTest, AClickMovesTheXCursorAndTheLabelsShowTheTimes)
{
    // Both cursors start on the trigger: no difference.
    EXPECT_EQ(Label(CViewerPane::IdLabelXT), "X-T : 0.000 pS");
    EXPECT_EQ(Label(CViewerPane::IdLabelXY), "X-Y : 0.000 pS");
    EXPECT_EQ(Label(CViewerPane::IdLabelYT), "Y-T : 0.000 pS");
    // A click on the fifth row puts the X cursor there.
    auto& rows = m_pane->GetRows();
    ASSERT_GE(rows.size(), 6u);
    const CRect rect = rows[4]->GetRect();
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(rect.left + 30, rect.top + 3));
    press.SetEventObject(m_pane->GetRowWindow());
    m_pane->GetRowWindow()->GetEventHandler()->ProcessEvent(press);
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetPosition(press.GetPosition());
    release.SetEventObject(m_pane->GetRowWindow());
    m_pane->GetRowWindow()->GetEventHandler()->ProcessEvent(release);
    testsupport::PumpFor(100);
    const CTracePosition x = *m_pane->GetXCursor();
    EXPECT_EQ(x.GetPage(), rows[4]->GetPage());
    const std::string xt = Label(CViewerPane::IdLabelXT);
    EXPECT_EQ(xt.rfind("X-T : ", 0), 0u) << xt;
    EXPECT_NE(xt, "X-T : 0.000 pS");
    EXPECT_NE(xt, "X-T : ----");
    EXPECT_EQ(xt, std::string(m_pane->GetCursors()->GetXTText()));
    // X after the trigger: positive; X-Y the same difference.
    EXPECT_NE(xt.substr(6, 1), "-");
    EXPECT_EQ(Label(CViewerPane::IdLabelXY).substr(6), xt.substr(6));
    EXPECT_EQ(Label(CViewerPane::IdLabelYT), "Y-T : 0.000 pS");
    // The labels are drawn: blue text above the rows.
    wxWindow* xtWindow = m_pane->GetControl(CViewerPane::IdLabelXT);
    xtWindow->Update();
    testsupport::PumpFor(150);
    const wxImage labels = testsupport::CaptureScreen(xtWindow->GetScreenRect());
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        labels.SaveFile(wxString::FromUTF8(dir) + "/trace-pane-labels.png", wxBITMAP_TYPE_PNG);
    int blue = 0;
    for (int y = 0; y < labels.GetHeight(); ++y)
        for (int x = 0; x < labels.GetWidth(); ++x)
            if (labels.GetBlue(x, y) > 150 && labels.GetRed(x, y) < 100 && labels.GetGreen(x, y) < 100)
                ++blue;
    EXPECT_GT(blue, 20);
    // The labels stand in one line, apart.
    wxWindow* yt = m_pane->GetControl(CViewerPane::IdLabelYT);
    wxWindow* xtLabel = m_pane->GetControl(CViewerPane::IdLabelXT);
    EXPECT_EQ(yt->GetPosition().y, xtLabel->GetPosition().y);
    EXPECT_GE(xtLabel->GetPosition().x, yt->GetPosition().x + yt->GetSize().x);
    // The wave form's N button steps the X cursor on by one packet.
    // The wave form's N button steps the X cursor on packet by packet;
    // the label follows (close packets can read the same to the microsecond).
    const CTracePosition clicked = *m_pane->GetXCursor();
    ASSERT_TRUE(m_pane->OnWaveFormNextPacket());
    EXPECT_TRUE(clicked < *m_pane->GetXCursor());
    for (int i = 0; i < 20 && Label(CViewerPane::IdLabelXT) == xt; ++i)
        ASSERT_TRUE(m_pane->OnWaveFormNextPacket());
    EXPECT_NE(Label(CViewerPane::IdLabelXT), xt);
    EXPECT_EQ(Label(CViewerPane::IdLabelXT), std::string(m_pane->GetCursors()->GetXTText()));
    // The labels keep their texts across level changes.
    m_pane->OnShowHideTransactions();
    EXPECT_EQ(Label(CViewerPane::IdLabelXT).rfind("X-T : ", 0), 0u);
    EXPECT_NE(Label(CViewerPane::IdLabelXT), "X-T : ----");
}

TEST_F(TracePaneTest, CtrlWShowsTheWaveFormOfTheXCursorsPacketAndItsButtonsStepIt)
{
    auto pressCtrlW = [&] {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = 'W';
        key.SetControlDown(true);
        key.SetEventObject(m_pane->GetRowWindow());
        m_pane->GetRowWindow()->GetEventHandler()->ProcessEvent(key);
        testsupport::PumpFor(150);
    };
    // Transactions over their packets (from transfers or splits alike).
    m_pane->OnShowHideSplits();
    ASSERT_EQ(m_pane->GetDisplaySettings()->m_nVisibleLevels, 3);
    const int rowsHeight = m_pane->GetRowsRect().Height();
    pressCtrlW();
    ASSERT_TRUE(m_pane->IsWaveFormShown());
    CBitViewDlg* wave = m_pane->GetWaveForm();
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->IsShown());
    // The rows make room for it.
    EXPECT_LT(m_pane->GetRowsRect().Height(), rowsHeight);
    // The cursors came from the transfer or split level: N moves on from
    // the trigger all the same.
    EXPECT_TRUE(m_pane->OnWaveFormNextPacket());
    // From the first packet of a transaction of three packets, its N button
    // (the message it posts) moves the X cursor on.
    CTracePosition start;
    for (auto& row : m_pane->GetRows()) {
        auto* t = dynamic_cast<CTransactionRowRenderer*>(row.get());
        if (t && t->GetTransaction() && t->GetTransaction()->GetPacketCount() >= 3) {
            start.Set(row->GetPage(), row->GetRecordIndex(), 3);
            start.SetPacketIndex(0);
            break;
        }
    }
    ASSERT_FALSE(start.IsNull());
    m_pane->SetXCursor(start);
    const CTracePosition before = *m_pane->GetXCursor();
    // Pages are built again as the window moves: packets are compared by
    // their time stamps.
    auto packetTime = [&](const CTracePosition& at) {
        const CUSBPacket* packet = m_pane->GetCursors()->GetPacketAtPosition(at);
        return packet ? packet->GetTime() : -1.0;
    };
    const double first = packetTime(before);
    ASSERT_GE(first, 0.0);
    auto press = [&](UINT message) {
        platform::wx::PostWindowMessage(m_pane, message, 0, 0, wave);
        testsupport::PumpFor(150);
        return packetTime(*m_pane->GetXCursor());
    };
    const double next = press(CBitViewDlg::WM_BITVIEW_NEXT_PACKET);
    EXPECT_GT(next, first);
    EXPECT_GT(press(CBitViewDlg::WM_BITVIEW_NEXT_PACKET), next);
    // P goes back the same way.
    EXPECT_EQ(press(CBitViewDlg::WM_BITVIEW_PREVIOUS_PACKET), next);
    // Ctrl+W again hides it and the rows take the room back.
    pressCtrlW();
    EXPECT_FALSE(m_pane->IsWaveFormShown());
    EXPECT_FALSE(wave->IsShown());
    EXPECT_EQ(m_pane->GetRowsRect().Height(), rowsHeight);
}

TEST_F(TracePaneTest, HeaderModesShowHideOrThinOutTheHeaderRows)
{
    // Packets only: runs of SOFs and of tokens share their captions.
    m_pane->OnShowHideTransactions();
    ASSERT_EQ(m_pane->GetDisplaySettings()->m_nVisibleLevels, 1);
    auto headers = [&] {
        std::string marks;
        for (auto& row : m_pane->GetRows())
            marks += row->GetShowHeaders() ? 'H' : '-';
        return marks;
    };
    m_pane->SetHeaderMode(2);
    const std::string repeated = headers();
    ASSERT_GE(repeated.size(), 4u);
    EXPECT_EQ(repeated[0], 'H') << repeated;
    EXPECT_NE(repeated.find('-'), std::string::npos) << repeated;
    EXPECT_NE(repeated.find('H', 1), std::string::npos) << repeated;
    const wxImage thin = Rows();
    m_pane->SetHeaderMode(0);
    EXPECT_EQ(headers(), std::string(headers().size(), 'H'));
    EXPECT_TRUE(m_pane->GetExpandFlags() & headerrows::kHeaderRowsShown);
    EXPECT_FALSE(Same(thin, Rows()));
    m_pane->SetHeaderMode(1);
    EXPECT_EQ(headers(), std::string(headers().size(), '-'));
    EXPECT_FALSE(m_pane->GetExpandFlags() & headerrows::kHeaderRowsShown);
    // A scrolled window judges its rows again, from a first row with its
    // header.
    m_pane->SetHeaderMode(2);
    Scroll(wxEVT_SCROLL_PAGEDOWN);
    const std::string scrolled = headers();
    EXPECT_EQ(scrolled[0], 'H');
    m_pane->ApplyHeaderMode();
    EXPECT_EQ(headers(), scrolled);
}

} // namespace
