// The descriptor grid under a display: its layout, and a value typed in
// hexadecimal stored in the descriptor.
#include "app/descriptors/USBDescriptors.h"
#include "app/shell/DescriptorGridCtrl.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

TEST(DescriptorGrid, ShowsADeviceDescriptorAndStoresATypedValue)
{
    const BYTE bytes[18] = {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0xB4, 0x04, 0x03, 0x10, 0x00, 0x01, 1, 2, 3, 1};
    CUSBDesDev device;
    device.Parse(bytes, sizeof bytes);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Descriptor", wxPoint(40, 40), wxSize(700, 480));
    auto* grid = new CDescriptorGridCtrl(frame, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND);
    frame->SetSizer(sizer);
    grid->SetDescriptor(&device);
    EXPECT_EQ(grid->GetDescriptor(), &device);
    ASSERT_EQ(grid->GetNumberRows(), 14);
    EXPECT_EQ(grid->GetNumberCols(), 5);
    EXPECT_EQ(grid->GetColLabelValue(3), "Value (Hex)");
    EXPECT_EQ(grid->GetColSize(4), 350);
    EXPECT_EQ(grid->GetRowSize(3), 40);  // bDeviceClass: two lines
    EXPECT_EQ(grid->GetCellValue(6, 3), "40");
    EXPECT_EQ(grid->GetCellTextColour(6, 3), wxColour(0, 0, 255));
    EXPECT_NE(grid->GetCellTextColour(1, 3), wxColour(0, 0, 255));  // the type: grey, read only
    EXPECT_TRUE(grid->IsReadOnly(1, 3));
    EXPECT_FALSE(grid->IsReadOnly(2, 3));
    EXPECT_TRUE(grid->IsReadOnly(2, 4));

    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return grid->IsShownOnScreen(); }));
    PumpFor(200);
    grid->SetFocus();
    grid->GetGridWindow()->SetFocus();
    PumpFor(100);

    // The descriptor type opens no editor.
    grid->SetGridCursor(1, 3);
    EXPECT_FALSE(grid->CanEnableCellControl());
    grid->SetGridCursor(2, 3);
    EXPECT_TRUE(grid->CanEnableCellControl());

    // bMaxPacketSize0: typed as 1f, stored as 31, shown as 1F.
    grid->SetGridCursor(6, 3);
    PumpFor(50);
    wxUIActionSimulator sim;
    sim.Text("1f");
    ASSERT_TRUE(PumpUntil([&] { return grid->IsCellEditControlShown(); })) << "typing opened no editor";
    PumpFor(50);
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return device.GetMaxPacketSize0() == 31; })) << "the value was not stored";
    EXPECT_EQ(grid->GetCellValue(6, 3), "1F");
    EXPECT_NE(grid->GetCellValue(6, 4).Find("31"), wxNOT_FOUND) << grid->GetCellValue(6, 4);

    PumpFor(100);
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        testsupport::CaptureScreen(frame->GetScreenRect())
            .SaveFile(wxString::FromUTF8(dir) + "/descriptor-grid.png", wxBITMAP_TYPE_PNG);
    const auto census = testsupport::CountColours(testsupport::CaptureScreen(grid->GetScreenRect()));
    EXPECT_GE(census.colours, 3u);
    testsupport::DestroyAndWait(frame);
}

} // namespace
