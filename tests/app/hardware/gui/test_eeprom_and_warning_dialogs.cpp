// The Serial EEPROM dialog and the capture Warning dialog as a user meets
// them: real clicks on their buttons and check box, the grid's drawn cells
// and the check box's state read back. (The hardware panel that opens the
// EEPROM dialog and the run that warns come later.)
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/CaptureWarningDlg.h"
#include "app/hardware/SerialEepromDlg.h"

#include "../HwTestSupport.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace {

using namespace hwtest;
using testsupport::PumpUntil;
using testsupport::ScreenCentre;
using testsupport::Stepper;
using boardsim::CoreSpec;

// Opens the Serial EEPROM and capture Warning dialogs and works them with the real pointer,
// reading the results from the controls and from screen captures. The EEPROM dialog is modeless,
// so its test clicks and pumps events in turn, with a simulated USB board behind the chip. The
// Warning dialog is modal and blocks in ShowModal, so a Stepper set up beforehand does the
// clicking. A click waits until the pointer has arrived, since it would otherwise land at the old
// position.
void Click(wxWindow* window)
{
    wxUIActionSimulator sim;
    const wxPoint at = ScreenCentre(window);
    sim.MouseMove(at);
    PumpUntil([&] { return wxGetMousePosition() == at; });
    sim.MouseClick();
}

// What the screen shows of the grid's first cells.
wxImage FirstCells(wxGrid* grid)
{
    // Joins rows 0 to 3 of both columns. CellToRect knows nothing of scrolling, so the area is
    // right only while the grid stands at its top.
    const wxRect cells = grid->CellToRect(0, 0).Union(grid->CellToRect(3, 1));
    wxRect onScreen(grid->GetGridWindow()->ClientToScreen(cells.GetTopLeft()), cells.GetSize());
    return testsupport::CaptureScreen(onScreen);
}

TEST(SerialEepromDialog, DumpShowsTheCopyTwoLowerCaseBytesARow)
{
    CoreSpec core;
    // Byte i holds 0xA0 + i, so the 64 bytes read run from a0 to df without a repeat. Beyond them
    // the sum wraps, at i = 96 to 00.
    for (int i = 0; i < 128; ++i)
        core.eeprom[static_cast<size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i);
    UsbBoard board(core);
    ASSERT_TRUE(board.Ready());
    CAnalyzerHardware analyzer;
    analyzer.SetInterface(&board.Interface());
    analyzer.SetSimulationMode(FALSE);
    CSerialEepromChip& chip = analyzer.GetSerialEeprom();
    // Bytes beyond the 64 read show what the copy held.
    std::fill(chip.GetImage(), chip.GetImage() + 128, BYTE{0x5C});

    // Made on the heap because wxWidgets deletes a modeless dialog itself; DestroyAndWait at the
    // end asks for it.
    auto* dialog = new CSerialEepromDlg(chip, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(dialog->GetTitle(), "Serial EEPROM");
    wxGrid* grid = dialog->GetGrid();
    EXPECT_EQ(grid->GetNumberRows(), 64);
    EXPECT_EQ(grid->GetNumberCols(), 2);
    // Lets the empty grid be painted, since its colour count is the measure for the drawn digits
    // later.
    testsupport::PumpFor(100);
    const size_t emptyColours = testsupport::CountColours(FirstCells(grid)).colours;

    Click(testsupport::FindChild<wxButton>(dialog, CSerialEepromDlg::IDC_DUMP));
    ASSERT_TRUE(PumpUntil([&] { return !grid->GetCellValue(0, 0).empty(); }));
    for (int r = 0; r < 64; ++r) {
        for (int c = 0; c < 2; ++c) {
            // Two bytes a row: row 31, column 1 is byte 63 and shows df, the last one read; row
            // 32, column 0 is byte 64 and shows 5c from the old copy.
            const int i = 2 * r + c;
            EXPECT_EQ(grid->GetCellValue(r, c), wxString::Format("%02x", i < 64 ? 0xA0 + i : 0x5C)) << r << c;
        }
    }
    EXPECT_EQ(grid->GetCellValue(0, 0), "a0");
    // The digits are drawn.
    EXPECT_TRUE(PumpUntil([&] { return testsupport::CountColours(FirstCells(grid)).colours > emptyColours; }));
    testsupport::SaveWindowCapture(dialog, "serial-eeprom-dialog.png");

    // Program, Save and Load reach nothing.
    board.Core().ClearLog();
    for (int id : {CSerialEepromDlg::IDC_PROGRAM, CSerialEepromDlg::IDC_SAVE, CSerialEepromDlg::IDC_LOAD})
        Click(testsupport::FindChild<wxButton>(dialog, id));
    // There is no event to wait for when nothing should happen, so the clicks get a fixed time to
    // show an effect.
    testsupport::PumpFor(200);
    EXPECT_TRUE(board.Core().Log().empty());
    EXPECT_TRUE(dialog->IsShown());
    // Byte 63, 0xA0 + 63, is still in the grid, so Load has not replaced the dumped copy.
    EXPECT_EQ(grid->GetCellValue(31, 1), "df");
    EXPECT_TRUE(testsupport::DestroyAndWait(dialog));
}

TEST(CaptureWarningDialog, TextsByVBusStateAndTheCheckBoxReadBack)
{
    struct Case
    {
        int state;
        const char* text;
        // Whether the user ticks the box before OK.
        bool check;
    };
    const Case cases[] = {
        {1, "VBus less than 3.9V, Nothing will be captured except some events.", true},
        {3, "VBus less than 3.9V, Nothing will be captured except some events.", false},
        {16, "Ostrelva Board Failure, Nothing will be captured except some events.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CCaptureWarningDlg dialog(nullptr);
        // Set before ShowModal, as the text shown depends on it.
        dialog.m_nVBusState = c.state;
        bool seen = false;
        Stepper stepper([&] {
            if (!dialog.IsShownOnScreen())
                return false;
            EXPECT_EQ(dialog.GetTitle(), "Warning");
            // The text as shown, wrapped at spaces.
            wxString text = testsupport::FindChild<wxStaticText>(&dialog, CCaptureWarningDlg::IDC_TEXT)->GetLabel();
            // A line break stands where a space was, so turning breaks back into spaces gives the
            // unwrapped sentence.
            text.Replace("\n", " ");
            EXPECT_EQ(text, c.text);
            auto* check = testsupport::FindChild<wxCheckBox>(&dialog, CCaptureWarningDlg::IDC_DONT_SHOW);
            EXPECT_EQ(check->GetLabel(), "&Don't show this message again");
            if (c.check) {
                Click(check);
                // The tick has to be in place before OK is clicked, or the dialog could close
                // without it.
                PumpUntil([&] { return check->GetValue(); });
            }
            const wxImage shot = testsupport::CaptureScreen(dialog.GetScreenRect());
            EXPECT_GT(testsupport::CountColours(shot).colours, 2u);
            if (c.state == 16)
                testsupport::SaveWindowCapture(&dialog, "capture-warning-dialog.png");
            // Ends ShowModal below; without this click the test would hang there.
            Click(testsupport::FindChild<wxButton>(&dialog, wxID_OK));
            seen = true;
            return true;
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        // Guards against a dialog that closed before the checks in the stepper had run.
        EXPECT_TRUE(seen);
        // The flag follows the box in both directions: 1 for the ticked cases, 0 for state 3,
        // where the box is left alone.
        EXPECT_EQ(dialog.m_bDontShowAgain, c.check ? 1 : 0);
    }
    // The other states have no text.
    for (int state : {0, 7, 15, 2})
        EXPECT_EQ(CCaptureWarningDlg::TextFor(state), "") << state;
}

} // namespace
