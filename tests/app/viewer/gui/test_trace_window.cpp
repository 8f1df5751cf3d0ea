// The trace window under a display: the example trace opens from the shell
// in its child frame, its rows are read back from the screen (pixels) and
// from the rows (texts), and an item opens down to its packets and closes
// again by click and by key. With OSTRELVA_TEST_CAPTURE_DIR set the
// pictures are saved as PNG files.
#include "app/model/ColourRef.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/shell/DocManager.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/TransfersViewChildFrame.h"
#include "app/viewer/ViewerTransfersBorder.h"
#include "platform/MessageBox.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <wx/scrolbar.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

void saveCapture(const wxImage& image, const char* name)
{
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/" + name, wxBITMAP_TYPE_PNG);
}

bool pixelIs(const wxImage& image, int x, int y, COLORREF c)
{
    return image.GetRed(x, y) == GetRValue(c) && image.GetGreen(x, y) == GetGValue(c) &&
           image.GetBlue(x, y) == GetBValue(c);
}

// Pixels darker than mid grey inside a rectangle: the strokes of texts.
int darkPixels(const wxImage& image, const CRect& r)
{
    int n = 0;
    for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(image.GetHeight(), static_cast<int>(r.bottom)); ++y)
        for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(image.GetWidth(), static_cast<int>(r.right));
             ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 100)
                ++n;
    return n;
}

class TraceWindowTest : public testsupport::CTraceShellTest
{
protected:
    CTraceViewerPane* Pane() const { return m_view->GetPane(); }
    CViewerTransfers* Rows() const { return Pane()->GetRowWindow(); }

    wxImage Capture(const char* name)
    {
        Rows()->Redraw();
        testsupport::PumpFor(150);
        const wxImage image = testsupport::CaptureScreen(Rows()->GetScreenRect());
        saveCapture(image, name);
        return image;
    }

    void Click(const CRect& r)
    {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetPosition(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        press.SetLeftDown(true);
        press.SetEventObject(Rows());
        Rows()->GetEventHandler()->ProcessEvent(press);
        wxMouseEvent release(wxEVT_LEFT_UP);
        release.SetPosition(press.GetPosition());
        release.SetEventObject(Rows());
        Rows()->GetEventHandler()->ProcessEvent(release);
        testsupport::PumpFor(50);
    }

    void Key(int code)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetEventObject(Rows());
        Rows()->GetEventHandler()->ProcessEvent(key);
        testsupport::PumpFor(50);
    }

    // The first top row that passes a test.
    CTraceRowRenderer* FindRow(const std::function<bool(CTraceRowRenderer&)>& test) const
    {
        for (auto& row : Pane()->GetRows())
            if (row && test(*row))
                return row.get();
        return nullptr;
    }

    CTraceRowRenderer* RowOf(int page, int index) const
    {
        return FindRow([&](CTraceRowRenderer& r) { return r.GetPage() == page && r.GetRecordIndex() == index; });
    }

};

TEST_F(TraceWindowTest, TheTraceOpensInItsFrameAndItsRowsAreDrawn)
{
    ASSERT_NE(Open(), nullptr);
    // The document was made with the application object around it, and
    // handed it on to its store.
    auto* doc = dynamic_cast<CTransfersDoc*>(m_view->GetDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetHost(), static_cast<ITraceDocumentHost*>(m_app->GetApplication()));
    EXPECT_EQ(doc->GetStore().GetCaptureHost(), doc->GetHost());
    // The frame: a child of the main frame, its splitter with the report row
    // hidden and the view's window shown, the pane filling that window.
    auto* frame = m_view->GetChildFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetParent() != nullptr, true);
    EXPECT_FALSE(frame->IsReportPaneShown());
    EXPECT_FALSE(frame->GetReportWindow()->IsShown());
    EXPECT_TRUE(frame->GetViewWindow()->IsShown());
    EXPECT_EQ(Pane()->GetSize(), frame->GetViewWindow()->GetClientSize());
    EXPECT_EQ(frame->GetSplitter().GetPaneId(0, 0), 59648);

    // Rows were loaded for the window only, each laid out under the last.
    ASSERT_FALSE(Pane()->GetRows().empty());
    EXPECT_LE(static_cast<int>(Pane()->GetRows().size()), Pane()->GetVisibleRowCount() + 2);
    const std::vector<viewer::SRowBox> boxes = Rows()->GetRowBoxes();
    ASSERT_GE(boxes.size(), 3u);
    for (size_t i = 1; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i].rect.top, boxes[i - 1].rect.bottom + viewer::kRowGap) << i;
    // Rows start right of the margin: 30 + 1 at horizontal position 0.
    EXPECT_EQ(Pane()->GetRows().front()->GetOrigin().x, 31);

    const wxImage image = Capture("trace-window.png");
    ASSERT_TRUE(image.IsOk());
    // The margin band (right of the cursor icons) and its grey line, the
    // background under the last row when the rows end above the bottom.
    const int bandY = boxes[1].rect.top + 3;
    EXPECT_TRUE(pixelIs(image, 22, bandY, CViewerTransfers::kMarginFill));
    EXPECT_TRUE(pixelIs(image, viewer::kMarginBandRight, bandY, 0x808080));
    // The cursors of the trace: the trigger, X and Y cursors all start on
    // the first packet, drawn as icons on the band at its row.
    const CPoint cursor = Rows()->GetCursorPoint(*Pane()->GetXCursor());
    ASSERT_EQ(cursor.x, 1);
    int iconPixels = 0;
    for (int y = cursor.y - 8; y < cursor.y + 8; ++y)
        for (int x = 1; x < 20; ++x)
            iconPixels += pixelIs(image, x, y, CViewerTransfers::kMarginFill) ? 0 : 1;
    EXPECT_GT(iconPixels, 20);

    // Texts: every row shows its number and its type; what the cells hold
    // is drawn where they lie.
    int checked = 0;
    for (auto& row : Pane()->GetRows()) {
        // The row that draws the cells: a wrapper passes to its one sub-row.
        CTraceRowRenderer* shown = row.get();
        if (auto* transfer = dynamic_cast<CTransferRowRenderer*>(shown);
            transfer && transfer->GetTransfer()->GetType() == CUSBTransfer::TypeNone)
            shown = transfer->GetSubRow(0);
        if (auto* split = dynamic_cast<CSplitRowRenderer*>(shown); split && split->IsTransparent(true))
            shown = split->GetSubRow(0);
        if (auto* t = dynamic_cast<CTransactionRowRenderer*>(shown); t && !t->HasOwnLine())
            shown = t->GetSubRow(0);
        if (!shown || shown->GetRect().bottom >= image.GetHeight())
            continue;
        const CCellEditor& number = shown->GetHeaderCell();
        EXPECT_FALSE(number.GetValueText().IsEmpty());
        EXPECT_GT(darkPixels(image, number.GetValueRect()), 5) << number.GetValueText().c_str();
        EXPECT_GT(darkPixels(image, shown->GetFieldEditor()->GetValueRect()), 5);
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST_F(TraceWindowTest, ATransferOpensDownToItsPacketsAndClosesAgain)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(Pane()->GetDisplaySettings()->m_nVisibleLevels, 15) << "the trace opens at the transfer level";
    // The first control transfer on screen (the enumeration's Get
    // Descriptor), closed.
    auto* transfer = static_cast<CTransferRowRenderer*>(FindRow([](CTraceRowRenderer& r) {
        auto* t = dynamic_cast<CTransferRowRenderer*>(&r);
        return t && t->GetTransfer() && t->GetTransfer()->GetType() == CUSBTransfer::TypeControl;
    }));
    ASSERT_NE(transfer, nullptr) << "no control transfer on screen";
    const int page = transfer->GetPage();
    const int index = transfer->GetRecordIndex();
    ASSERT_FALSE(transfer->GetTransfer()->IsExpanded());
    ASSERT_EQ(transfer->GetRowCount(), 1);
    const size_t rowsBefore = Pane()->GetRows().size();
    auto again = [&] { return static_cast<CTransferRowRenderer*>(RowOf(page, index)); };

    // A click on its expand box opens it: its setup, data and status
    // transactions show under it.
    Click(transfer->GetExpandBox());
    transfer = again();
    ASSERT_NE(transfer, nullptr);
    ASSERT_TRUE(transfer->GetTransfer()->IsExpanded());
    ASSERT_GT(transfer->GetRowCount(), 1);
    CSplitRowRenderer* split = transfer->GetSubRow(0);
    ASSERT_NE(split, nullptr);
    CTransactionRowRenderer* setup = split->GetSubRow(0);
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(setup->HasOwnLine());
    EXPECT_EQ(setup->GetSubRowCount(), 0);
    EXPECT_GT(setup->GetRect().top, transfer->GetRect().top);

    // A click on the setup transaction's box opens it to its packets, drawn
    // below it.
    Click(setup->GetExpandBox());
    transfer = again();
    ASSERT_NE(transfer, nullptr);
    setup = transfer->GetSubRow(0)->GetSubRow(0);
    ASSERT_TRUE(setup->GetTransaction()->IsExpanded());
    ASSERT_GT(setup->GetSubRowCount(), 0);
    CPacketRowRenderer* packet = setup->GetSubRow(0);
    ASSERT_NE(packet, nullptr);
    EXPECT_GT(packet->GetRect().top, setup->GetRect().top);
    EXPECT_FALSE(packet->GetHeaderCell().GetValueText().IsEmpty());
    const wxImage open = Capture("trace-opened.png");
    if (packet->GetRect().bottom < open.GetHeight()) {
        EXPECT_GT(darkPixels(open, packet->GetFieldEditor()->GetValueRect()), 5);
    }
    // The X cursor went to the transaction clicked.
    EXPECT_EQ(Pane()->GetXCursor()->GetTransferIndex(), index);
    EXPECT_EQ(Pane()->GetXCursor()->GetTransactionIndex(), 0);

    // "-" closes the transaction at the X cursor, a second click the
    // transfer: the window shows what it showed before.
    Key('-');
    transfer = again();
    ASSERT_NE(transfer, nullptr);
    EXPECT_FALSE(transfer->GetSubRow(0)->GetSubRow(0)->GetTransaction()->IsExpanded());
    EXPECT_EQ(transfer->GetSubRow(0)->GetSubRow(0)->GetSubRowCount(), 0);
    Click(transfer->GetExpandBox());
    transfer = again();
    ASSERT_NE(transfer, nullptr);
    EXPECT_FALSE(transfer->GetTransfer()->IsExpanded());
    EXPECT_EQ(transfer->GetRowCount(), 1);
    EXPECT_EQ(Pane()->GetRows().size(), rowsBefore);
    // "+" opens the transfer at the X cursor again.
    Click(transfer->GetHeaderCell().GetValueRect());
    Key('+');
    transfer = again();
    ASSERT_NE(transfer, nullptr);
    EXPECT_TRUE(transfer->GetTransfer()->IsExpanded());
}

TEST_F(TraceWindowTest, TheReportRowShowsAndHidesWithItsHeight)
{
    ASSERT_NE(Open(), nullptr);
    CTransfersViewChildFrame* frame = m_view->GetChildFrame();
    wxWindow* report = frame->GetReportWindow();
    frame->ToggleReportPane();
    testsupport::PumpFor(100);
    EXPECT_TRUE(frame->IsReportPaneShown());
    EXPECT_TRUE(report->IsShown());
    const int height = report->GetSize().y;
    EXPECT_GT(height, 0);
    frame->ToggleReportPane();
    testsupport::PumpFor(100);
    EXPECT_FALSE(report->IsShown());
    EXPECT_EQ(Pane()->GetSize(), frame->GetViewWindow()->GetClientSize());
    frame->ToggleReportPane();
    testsupport::PumpFor(100);
    EXPECT_EQ(report->GetSize().y, height);
}

TEST_F(TraceWindowTest, ClosingTheWindowClosesTheTrace)
{
    ASSERT_NE(Open(), nullptr);
    wxWeakRef<wxWindow> frame(m_view->GetChildFrame());
    ASSERT_TRUE(frame);
    frame->Close();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !frame; }));
    EXPECT_EQ(m_app->GetDocManager()->GetDocumentsVector().size(), 0u);
    m_view = nullptr;
}

} // namespace
