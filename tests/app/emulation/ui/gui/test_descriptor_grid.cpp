// The descriptor grid under a display: its layout fitting its texts, and
// values typed in hexadecimal over a cell, stored in the descriptor, Tab
// going on to the next value.
#include "app/descriptors/USBDescriptors.h"
#include "app/emulation/ui/DescriptorGridCtrl.h"
#include "app/controls/InPlaceEdits.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

TEST(DescriptorGrid, ShowsADeviceDescriptorWholeAndTabWalksTheValuesItStores)
{
    const BYTE bytes[18] = {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0xB4, 0x04, 0x03, 0x10, 0x00, 0x01, 1, 2, 3, 1};
    CUSBDesDev device;
    device.Parse(bytes, sizeof bytes);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Descriptor", wxPoint(40, 40), wxSize(760, 560));
    auto* grid = new CDescriptorGridCtrl(frame, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND);
    frame->SetSizer(sizer);
    grid->SetDescriptor(&device);
    EXPECT_EQ(grid->GetDescriptor(), &device);
    ASSERT_EQ(grid->GetNumberRows(), 14);
    EXPECT_EQ(grid->GetNumberCols(), 5);
    EXPECT_EQ(grid->GetCellValue(6, 3), "40");
    EXPECT_EQ(grid->GetCellTextColour(6, 3), wxColour(0, 0, 255));
    EXPECT_NE(grid->GetCellTextColour(1, 3), wxColour(0, 0, 255));  // the type: grey, not edited

    // Nothing is cut: each heading line and cell text fits its column, and
    // each row holds its wrapped description (at least 20 pixels a line of
    // the layout: bDeviceClass has two).
    wxClientDC dc(grid);
    dc.SetFont(grid->GetLabelFont());
    for (int c = 0; c < 5; ++c)
        for (const wxString& line : wxSplit(grid->GetColLabelValue(c), '\n'))
            EXPECT_LE(dc.GetTextExtent(line).x, grid->GetColSize(c) - 4) << line;
    EXPECT_EQ(grid->GetColLabelValue(3), "Value\n(Hex)");
    EXPECT_GE(grid->GetColLabelSize(), 2 * dc.GetCharHeight());
    dc.SetFont(grid->GetDefaultCellFont());
    for (int r = 0; r < grid->GetNumberRows(); ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(dc.GetTextExtent(grid->GetCellValue(r, c)).x, grid->GetColSize(c)) << r << "," << c;
        wxGridCellAttr* attr = grid->GetOrCreateCellAttr(r, 4);
        wxGridCellRenderer* renderer = attr->GetRenderer(grid, r, 4);
        EXPECT_GE(grid->GetRowSize(r), renderer->GetBestHeight(*grid, *attr, dc, r, 4, grid->GetColSize(4))) << r;
        renderer->DecRef();
        attr->DecRef();
    }
    EXPECT_GE(grid->GetRowSize(3), 40);

    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return grid->IsShownOnScreen(); }));
    PumpFor(200);
    grid->GetGridWindow()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;

    // A double click on the descriptor type opens no editor.
    auto clickCell = [&](int row, int col) {
        wxRect rect = grid->CellToRect(row, col);
        sim.MouseMove(grid->GetGridWindow()->ClientToScreen(grid->CalcScrolledPosition(rect.GetPosition()) +
                                                            wxPoint(rect.width / 2, rect.height / 2)));
        PumpFor(50);
        sim.MouseDblClick();
        PumpFor(150);
    };
    clickCell(1, 3);
    EXPECT_EQ(grid->GetEditor(), nullptr);

    // bMaxPacketSize0: typed as 1f over the cell, Tab: stored as 31, shown
    // as 1F, and the next value the user can change (idVendor) opens.
    clickCell(6, 3);
    ASSERT_NE(grid->GetEditor(), nullptr) << "a double click opened no editor";
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetEditor() == nullptr; }));
    grid->GetGridWindow()->SetFocus();
    PumpFor(50);
    sim.Text("1f");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetEditor() != nullptr; })) << "typing opened no editor";
    PumpFor(50);
    sim.Char(WXK_TAB);
    ASSERT_TRUE(PumpUntil([&] { return device.GetMaxPacketSize0() == 31; })) << "the value was not stored";
    EXPECT_EQ(grid->GetCellValue(6, 3), "1F");
    EXPECT_NE(grid->GetCellValue(6, 4).Find("31"), wxNOT_FOUND) << grid->GetCellValue(6, 4);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetEditor() && grid->GetEditor()->GetRow() == 8; }))
        << "Tab did not open the next value's editor";
    // Typed over its whole text; Enter ends it there.
    PumpFor(50);
    sim.Text("abcd");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(7, 3) == "ABCD"; })) << grid->GetCellValue(7, 3);
    PumpFor(100);
    EXPECT_EQ(grid->GetEditor(), nullptr);

    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        testsupport::CaptureScreen(frame->GetScreenRect())
            .SaveFile(wxString::FromUTF8(dir) + "/descriptor-grid.png", wxBITMAP_TYPE_PNG);
    const auto census = testsupport::CountColours(testsupport::CaptureScreen(grid->GetScreenRect()));
    EXPECT_GE(census.colours, 3u);
    testsupport::DestroyAndWait(frame);
}

} // namespace
