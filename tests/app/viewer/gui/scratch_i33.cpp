/*
 * Drives the trace viewer's rows through expansion, wheel scrolling, header modes and scroll bar
 * drags, and reports what happened as printed lines and PNG pictures for a person to read. The
 * assertions cover just an opened trace and, for the expansion, a control transfer to click. Each
 * test calls Open() first, because the helpers reach the pane through the view. Input is mostly
 * simulated pointer and key events, so the event loop is pumped after a step before the state is
 * printed or captured.
 */
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerTransfersBorder.h"
#include "support/RealInput.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/scrolbar.h>
#include <wx/uiaction.h>

namespace {

class Scratch : public testsupport::CTraceShellTest
{
protected:
    CTraceViewerPane* Pane() const { return m_view->GetPane(); }
    CViewerTransfers* Rows() const { return Pane()->GetRowWindow(); }
    // Asks the rows to redraw and pumps the loop before grabbing the screen, since a capture taken
    // straight away could still show the earlier painting. The returned image is the same one that
    // was saved.
    wxImage Capture(const std::string& name)
    {
        Rows()->Redraw();
        testsupport::PumpFor(150);
        const wxImage image = testsupport::CaptureScreen(Rows()->GetScreenRect());
        image.SaveFile("/tmp/i33cap/" + name + ".png", wxBITMAP_TYPE_PNG);
        return image;
    }
    // Takes a rectangle in the row window's client coordinates and clicks its middle: left 10 and
    // right 30 give x 20. The pump between move and press lets the window handle the motion first.
    void Click(const CRect& r)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(Rows()->ClientToScreen(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
        testsupport::PumpFor(50);
        sim.MouseClick();
        testsupport::PumpFor(150);
    }
    // Prints the pane's own row offset beside the scroll bar's thumb position so the two can be
    // compared after a step, then the page, record index, vertical extent and line count of the
    // rows the pane holds now.
    void Dump(const char* what)
    {
        printf("== %s offset=%d bar=%d\n", what, Pane()->GetFirstRowOffset(), Pane()->GetVScrollBar()->GetThumbPosition());
        for (auto& row : Pane()->GetRows()) {
            CRect r = row->GetRect();
            printf("  row p%d i%d rect %d..%d lines %d\n", row->GetPage(), row->GetRecordIndex(), (int)r.top, (int)r.bottom,
                   row->GetRowCount());
        }
    }
};

TEST_F(Scratch, Explore)
{
    ASSERT_NE(Open(), nullptr);
    Dump("open");
    CTraceRowRenderer* first = nullptr;
    for (auto& row : Pane()->GetRows()) {
        // The pane's rows are of several renderer classes; the cast gives null for those that are
        // not transfers, and they are passed over.
        auto* t = dynamic_cast<CTransferRowRenderer*>(row.get());
        if (t && t->GetTransfer()->GetType() == CUSBTransfer::TypeControl) {
            first = t;
            break;
        }
    }
    ASSERT_NE(first, nullptr);
    Click(first->GetExpandBox());
    Dump("expanded");
    Capture("s1-expanded");
    // scroll so the expanded transfer is at the top
    wxUIActionSimulator sim;
    // The point lies 300 right and 200 down from the rows' top left corner on screen. The click
    // there gives the rows the keyboard focus that the End key needs later.
    sim.MouseMove(Rows()->GetScreenRect().GetPosition() + wxPoint(300, 200));
    testsupport::PumpFor(50);
    for (int i = 0; i < 4; ++i) {
        sim.MouseClick(wxMOUSE_BTN_LEFT);  // focus
        testsupport::PumpFor(50);
        break;
    }
    for (int i = 0; i < 6; ++i) {
        // This wheel event is built by hand and handed to the pane's handler, so the pointer
        // position plays no part. A rotation of -120 over a delta of 120 is one notch down, at
        // three lines a notch.
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = -120;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        Pane()->GetEventHandler()->ProcessEvent(wheel);
        testsupport::PumpFor(100);
        Dump("wheel");
        Capture("s2-wheel" + std::to_string(i));
    }
    // A simulated key goes to the window that has the focus, not to the one under the pointer.
    sim.Char(WXK_END);
    testsupport::PumpFor(200);
    Dump("end");
    Capture("s3-end");
}

} // namespace
namespace {
TEST_F(Scratch, Headers)
{
    ASSERT_NE(Open(), nullptr);
    Pane()->SetHeaderMode(1);
    testsupport::PumpFor(100);
    Dump("hide all");
    Capture("h1-hideall");
    // The mode is changed on the same open pane, so the second picture shows mode 2 as reached
    // from mode 1.
    Pane()->SetHeaderMode(2);
    testsupport::PumpFor(100);
    Dump("hide rep");
    Capture("h2-hiderep");
}
}
namespace {
TEST_F(Scratch, Bars)
{
    ASSERT_NE(Open(), nullptr);
    wxScrollBar* h = Pane()->GetHScrollBar();
    wxScrollBar* v = Pane()->GetVScrollBar();
    // Both rectangles are read once and used for all later pointer positions, so the window must
    // not move or change size during the test.
    wxRect hr = h->GetScreenRect();
    wxRect vr = v->GetScreenRect();
    printf("h %d,%d %dx%d pos %d range %d thumb %d\n", hr.x, hr.y, hr.width, hr.height, h->GetThumbPosition(), h->GetRange(), h->GetThumbSize());
    printf("v %d,%d %dx%d pos %d range %d thumb %d\n", vr.x, vr.y, vr.width, vr.height, v->GetThumbPosition(), v->GetRange(), v->GetThumbSize());
    wxUIActionSimulator sim;
    // drag h thumb
    sim.MouseMove(hr.x + 25, hr.y + hr.height / 2);
    testsupport::PumpFor(50);
    sim.MouseDown();
    testsupport::PumpFor(50);
    // The offsets run 25, 45 and so on to 285, 14 moves in all. Small steps with a pump after each
    // deliver motion events while the button is down, as a hand drag does.
    for (int x = 25; x < 300; x += 20) {
        sim.MouseMove(hr.x + x, hr.y + hr.height / 2);
        testsupport::PumpFor(30);
    }
    // Printed with the button still held and again after the release, which tells whether the rows
    // follow the thumb during the drag or move when it ends.
    printf("during drag h pos %d origin %d\n", h->GetThumbPosition(), (int)Pane()->GetRows().front()->GetOrigin().x);
    sim.MouseUp();
    testsupport::PumpFor(100);
    printf("after drag h pos %d origin %d\n", h->GetThumbPosition(), (int)Pane()->GetRows().front()->GetOrigin().x);
    Capture("b1-hdrag");
    // trough click h
    sim.MouseMove(hr.x + hr.width - 30, hr.y + hr.height / 2);
    testsupport::PumpFor(50);
    sim.MouseClick();
    testsupport::PumpFor(150);
    printf("after trough h pos %d origin %d\n", h->GetThumbPosition(), (int)Pane()->GetRows().front()->GetOrigin().x);
    // v drag
    sim.MouseMove(vr.x + vr.width / 2, vr.y + 20);
    testsupport::PumpFor(50);
    sim.MouseDown();
    testsupport::PumpFor(50);
    for (int y = 20; y < 200; y += 20) {
        sim.MouseMove(vr.x + vr.width / 2, vr.y + y);
        testsupport::PumpFor(30);
        printf(" drag v pos %d first p%d i%d\n", v->GetThumbPosition(), Pane()->GetRows().front()->GetPage(), Pane()->GetRows().front()->GetRecordIndex());
    }
    sim.MouseUp();
    testsupport::PumpFor(100);
    printf("after v drag pos %d first p%d i%d\n", v->GetThumbPosition(), Pane()->GetRows().front()->GetPage(), Pane()->GetRows().front()->GetRecordIndex());
    // wheel
    int seen = 0, seenPane = 0;
    // Skip() passes the event on to the handlers bound before this one; without it the counting
    // would swallow the wheel and the rows would not scroll.
    Rows()->Bind(wxEVT_MOUSEWHEEL, [&](wxMouseEvent& e) { ++seen; printf("rows wheel %d\n", e.GetWheelRotation()); e.Skip(); });
    Pane()->Bind(wxEVT_MOUSEWHEEL, [&](wxMouseEvent& e) { ++seenPane; e.Skip(); });
    for (int i = 0; i < 3; ++i) {
        sim.MouseMove(Rows()->GetScreenRect().x + 300, Rows()->GetScreenRect().y + 200);
        testsupport::PumpFor(30);
        testsupport::WheelAt(Rows()->GetScreenRect().GetPosition() + wxPoint(300, 200), -1);
        testsupport::PumpFor(150);
        // The native GTK adjustment is read as well, to compare its value with the position
        // wxWidgets reports. This ties the test to the GTK port.
        GtkAdjustment* adj = gtk_range_get_adjustment(GTK_RANGE(v->GetHandle()));
        printf("seen %d pane %d\n", seen, seenPane);
        {
            wxImage bar = testsupport::CaptureScreen(v->GetScreenRect());
            bar.SaveFile("/tmp/i33cap/vbar" + std::to_string(i) + ".png", wxBITMAP_TYPE_PNG);
            int top = -1, bottom = -1;
            // Scans the bar's middle column and keeps the first and last dark pixel as the drawn
            // thumb. Dark means a colour sum below 480: a grey of 150 gives 450 and counts, one of
            // 200 gives 600 and does not.
            for (int y = 0; y < bar.GetHeight(); ++y) {
                int x = bar.GetWidth() / 2;
                int lum = bar.GetRed(x, y) + bar.GetGreen(x, y) + bar.GetBlue(x, y);
                if (lum < 3 * 160) { if (top < 0) top = y; bottom = y; }
            }
            printf("thumb drawn %d..%d of %d\n", top, bottom, bar.GetHeight());
            // A longer wait before the second capture shows whether the drawn thumb still changes
            // after the wheel step has been handled.
            testsupport::PumpFor(600);
            bar = testsupport::CaptureScreen(v->GetScreenRect());
            top = -1;
            for (int y = 0; y < bar.GetHeight(); ++y) {
                int x = bar.GetWidth() / 2;
                int lum = bar.GetRed(x, y) + bar.GetGreen(x, y) + bar.GetBlue(x, y);
                if (lum < 3 * 160) { if (top < 0) top = y; bottom = y; }
            }
            printf("later thumb drawn %d..%d of %d\n", top, bottom, bar.GetHeight());
        }
        printf("wheel v pos %d gtk %f first p%d i%d\n", v->GetThumbPosition(), gtk_adjustment_get_value(adj), Pane()->GetRows().front()->GetPage(), Pane()->GetRows().front()->GetRecordIndex());
    }
}
}
