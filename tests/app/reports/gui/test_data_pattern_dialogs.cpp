// The four data pattern generators as a user works them, opened from a
// small owner of the test's own over a block it holds (the data blocks
// editor that opens them comes later): fields typed into, the mode and
// direction buttons, the walking bit's value and slider clicked, OK and
// what the block then holds, and the messages that keep a dialog open.
#include "app/reports/DataPatternDlgs.h"

#include "app/controls/NumericEdit.h"
#include "common/MorvenalEdit.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// A frame with one button that opens a generator over the owner's block
// at the address the editor would give (the block's whole bytes).
class CDataPatternOwner : public wxFrame
{
public:
    // Waits until the frame is really on screen before returning, because the simulated pointer
    // works in screen coordinates: a click aimed at a frame not yet mapped would miss its button.
    CDataPatternOwner() : wxFrame(nullptr, wxID_ANY, "Data blocks", wxPoint(20, 20), wxSize(260, 120))
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_open = new wxButton(this, wxID_ANY, "Generate");
        sizer->Add(m_open, 0, wxALL, 20);
        SetSizer(sizer);
        // The modal dialog runs inside this handler, so result is written only once the dialog has
        // ended. A click made before Opens() has stored a maker does nothing.
        m_open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_makeDialog)
                result = m_makeDialog(*this);
        });
        Show();
        PumpUntil([this] { return IsShownOnScreen(); });
        PumpFor(100);
    }
    // Only stores how to build the dialog; the click builds it. The block is therefore read at
    // opening time, and the dialog lives on the handler's stack until ShowModal returns.
    template <class Dlg>
    void Opens()
    {
        m_makeDialog = [](CDataPatternOwner& owner) {
            Dlg dialog(&owner, owner.block);
            // Whole division drops an unfinished byte: 8 bits give address 1, 12 bits also 1, an
            // empty block 0. For a block of whole bytes this is the position just after its last
            // one.
            dialog.SetAddress(owner.block.GetBitLength() / 8);
            return dialog.ShowModal();
        };
    }
    wxButton* OpenButton() const { return m_open; }

    CDataBlock block;
    // Stays -1 until a dialog has closed, so it can't be mistaken for wxID_OK or wxID_CANCEL.
    int result = -1;

private:
    wxButton* m_open = nullptr;
    std::function<int(CDataPatternOwner&)> m_makeDialog;
};

// Without a point the middle of the client area is clicked. The pumps between move, press and
// return let the toolkit handle each event before the next step depends on it.
void ClickPatternControl(wxWindow* window, wxPoint client = wxDefaultPosition)
{
    if (client == wxDefaultPosition)
        client = wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(client));
    PumpFor(30);
    sim.MouseClick();
    PumpFor(60);
}

// Clicks into an edit and types text in place of what it held.
void TypePatternField(wxTextCtrl* edit, const char* text)
{
    ClickPatternControl(edit);
    // Keys go to whichever window has the focus, so typing before the click has taken effect would
    // land in another field.
    PumpUntil([&] { return edit->HasFocus(); });
    wxUIActionSimulator sim;
    sim.Char(WXK_HOME);
    PumpFor(20);
    // Home, then Shift+End, selects the whole line, so the first character typed replaces it. An
    // empty text types nothing and would leave the old value standing, hence the Delete below.
    sim.Char(WXK_END, wxMOD_SHIFT);
    PumpFor(20);
    if (*text)
        sim.Text(text);
    else
        sim.Char(WXK_DELETE);
    // The outcome of this wait isn't checked: a field that refuses the text only makes it run out,
    // and the caller's own expectations have to notice.
    PumpUntil([&] { return edit->GetValue() == text; });
}

// Turns the block's bit string into hex bytes parted by spaces, "0001000111111010" giving "11 FA".
// Bits left over after the last whole byte are not shown.
std::string BlockBytesText(const CDataBlock& block)
{
    const std::string bits = block.GetDataString().str();
    std::string text;
    for (size_t i = 0; i + 8 <= bits.size(); i += 8) {
        if (!text.empty())
            text += ' ';
        // The search runs on from i through the rest of the string, so a hit at i + 8 or later, or
        // none at all (npos), means this byte is plain binary. A byte with a don't-care bit is
        // kept as its eight characters, because stoi stops at the X and would show "0000001X" as
        // 01.
        text += bits.find_first_not_of("01", i) < i + 8
                    ? bits.substr(i, 8)
                    : std::string(wxString::Format("%02X", std::stoi(bits.substr(i, 8), nullptr, 2)).utf8_str());
    }
    return text;
}

std::vector<std::string> BoxTextsOf(const platform::ScriptedMessageBoxes& boxes)
{
    std::vector<std::string> texts;
    for (const auto& r : boxes.Requests())
        texts.push_back(r.text);
    return texts;
}

class DataPatternDialogs : public testing::Test
{
protected:
    // The frame is not deleted directly: TearDown hands it to DestroyAndWait and checks that it
    // has gone, so no window is left over for the next test.
    void SetUp() override { m_owner = new CDataPatternOwner; }
    void TearDown() override { EXPECT_TRUE(testsupport::DestroyAndWait(m_owner)); }

    template <class Dlg>
    bool Run(const std::function<void(Dlg&)>& steps)
    {
        m_owner->Opens<Dlg>();
        // The maker is set first because the click's handler calls it. That handler doesn't return
        // before the dialog closes, so the steps have to end by closing it, with OK or Cancel.
        return testsupport::WithModalDialog<Dlg>(steps, [this] { ClickPatternControl(m_owner->OpenButton()); });
    }
    template <class T>
    static T* Control(wxWindow& dialog, int id)
    {
        return testsupport::FindChild<T>(&dialog, id);
    }
    // The window found is used unchecked, so the id must belong to a control of this dialog.
    static std::string Label(wxWindow& dialog, int id) { return std::string(dialog.FindWindow(id)->GetLabel().utf8_str()); }

    // Writes from bit 0, lengthening an empty block as needed. byteBits should hold eight
    // characters for bytes to be a true count. Call it before Run, since the dialog's address is
    // taken from the block when it opens.
    void FillBlock(size_t bytes, const char* byteBits)
    {
        std::string bits;
        for (size_t i = 0; i < bytes; ++i)
            bits += byteBits;
        m_owner->block.OverwriteBits(bits.data(), static_cast<DWORD>(bits.size()), 0);
    }

    CDataPatternOwner* m_owner = nullptr;
    // Each test gets its own fixture object, so the recorded requests start empty every time.
    platform::ScriptedMessageBoxes m_boxes;
};

TEST_F(DataPatternDialogs, TheCounterPutsEightCountingBytesAfterTheBlock)
{
    FillBlock(1, "00010001");
    std::string modeTexts;
    ASSERT_TRUE(Run<CCounterPatternDlg>([&](CCounterPatternDlg& d) {
        EXPECT_EQ(d.GetTitle(), "Counter Pattern");
        EXPECT_EQ(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_ADDRESS)->GetValue(), "1");
        EXPECT_EQ(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_COUNT)->GetValue(), "1");
        EXPECT_EQ(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_INITIAL)->GetValue(), "0");
        // The mode button switches its text at each click.
        wxWindow* mode = d.FindWindow(CDataPatternDlg::IDC_MODE);
        modeTexts = Label(d, CDataPatternDlg::IDC_MODE);
        ClickPatternControl(mode);
        PumpUntil([&] { return mode->GetLabel() == "Overwrite Data"; });
        modeTexts += "|" + Label(d, CDataPatternDlg::IDC_MODE);
        ClickPatternControl(mode);
        PumpUntil([&] { return mode->GetLabel() == "Insert Data"; });
        modeTexts += "|" + Label(d, CDataPatternDlg::IDC_MODE);
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_COUNT), "8");
        // Eight values from 250 pass the top of a byte: 250 to 255 are FA to FF, then the count
        // wraps to 00 and 01.
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_INITIAL), "250");
        // Digits only.
        ClickPatternControl(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_COUNT));
        // End puts the caret behind the 8, so a character let through would show as "8x". No
        // change is expected that could be waited for, hence the fixed pause before the value is
        // read.
        wxUIActionSimulator().Char(WXK_END);
        wxUIActionSimulator().Text("x-");
        PumpFor(150);
        EXPECT_EQ(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_COUNT)->GetValue(), "8");
        testsupport::SaveWindowCapture(&d, "counter-pattern.png");
        ClickPatternControl(d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(modeTexts, "Insert Data|Overwrite Data|Insert Data");
    EXPECT_EQ(m_owner->result, wxID_OK);
    // The leading 11 is the byte the block held before: the mode is back at Insert and the address
    // was 1.
    EXPECT_EQ(BlockBytesText(m_owner->block), "11 FA FB FC FD FE FF 00 01");
    EXPECT_TRUE(m_boxes.Requests().empty());
}

TEST_F(DataPatternDialogs, CounterValuesOutsideTheirRangesKeepTheDialogOpen)
{
    FillBlock(2, "00000000");
    bool stillOpen = false;
    ASSERT_TRUE(Run<CCounterPatternDlg>([&](CCounterPatternDlg& d) {
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_INITIAL), "256");
        ClickPatternControl(d.FindWindow(wxID_OK));
        // Each wrong field is put right before the next is tried, so every OK has one fault to
        // report and the order of the messages is fixed.
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_INITIAL), "0");
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_COUNT), "");
        ClickPatternControl(d.FindWindow(wxID_OK));
        // Address 3 lies beyond the two bytes.
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_COUNT), "1");
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_ADDRESS), "3");
        ClickPatternControl(d.FindWindow(wxID_OK));
        PumpFor(100);
        // Read before Cancel, which would hide the dialog whatever the OKs had done.
        stillOpen = d.IsShown();
        ClickPatternControl(d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(m_owner->result, wxID_CANCEL);
    EXPECT_EQ(BoxTextsOf(m_boxes), (std::vector<std::string>{"Please enter an integer between 0 and 255.",
                                                             "Please enter an integer.",
                                                             "Incorrect Position:\nThe position is out of range."}));
    // None of the refused OKs may have written part of a pattern.
    EXPECT_EQ(BlockBytesText(m_owner->block), "00 00");
}

TEST_F(DataPatternDialogs, DefinePatternBoxesFollowEachOtherAndTheHexPatternIsRepeated)
{
    std::string binAfterHex, hexAfterBin, binAfterBin;
    bool addressFocused = false;
    ASSERT_TRUE(Run<CDefinePatternDlg>([&](CDefinePatternDlg& d) {
        EXPECT_EQ(d.GetTitle(), "Define Pattern");
        auto* hex = Control<wxTextCtrl>(d, CDataPatternDlg::IDC_HEX);
        auto* bin = Control<wxTextCtrl>(d, CDataPatternDlg::IDC_BIN);
        EXPECT_EQ(hex->GetValue(), "00");
        EXPECT_EQ(bin->GetValue(), "00000000");
        // Checked before any field is clicked, as typing moves the focus away from where the
        // dialog put it.
        addressFocused = PumpUntil([&] { return wxWindow::FindFocus() == d.FindWindow(CDataPatternDlg::IDC_ADDRESS); });
        TypePatternField(bin, "1X");
        // A hex digit can't express a don't-care bit, so the Hex box shows "?" for it.
        hexAfterBin = hex->GetValue().utf8_string();
        binAfterBin = bin->GetValue().utf8_string();
        TypePatternField(hex, "A");
        binAfterHex = bin->GetValue().utf8_string();
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_REPEAT), "3");
        testsupport::SaveWindowCapture(&d, "define-pattern.png");
        ClickPatternControl(d.FindWindow(wxID_OK));
    }));
    EXPECT_TRUE(addressFocused);
    EXPECT_EQ(hexAfterBin, "?");
    EXPECT_EQ(binAfterBin, "1X");  // not echoed back from the Hex box
    EXPECT_EQ(binAfterHex, "1010");
    EXPECT_EQ(m_owner->result, wxID_OK);
    // The single digit A shows as four bits in the Bin box but is stored as a full byte, 0A, once
    // for each of the three repeats.
    EXPECT_EQ(BlockBytesText(m_owner->block), "0A 0A 0A");
}

TEST_F(DataPatternDialogs, DefinePatternTakesDontCareBitsAndRefusesAnEmptyHexBox)
{
    // A byte of ones makes it plain in the result where the pattern ends and the old data begins.
    FillBlock(1, "11111111");
    bool stillOpen = false;
    ASSERT_TRUE(Run<CDefinePatternDlg>([&](CDefinePatternDlg& d) {
        auto* hex = Control<wxTextCtrl>(d, CDataPatternDlg::IDC_HEX);
        TypePatternField(hex, "");
        ClickPatternControl(d.FindWindow(wxID_OK));
        PumpFor(100);
        stillOpen = d.IsShown();
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_BIN), "1X");
        // The dialog opened at address 1, behind the byte; address 0 puts the pattern in front of
        // it.
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_ADDRESS), "0");
        ClickPatternControl(d.FindWindow(wxID_OK));
    }));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(BoxTextsOf(m_boxes), std::vector<std::string>{"Data Error:\nEnter data into Data Box."});
    EXPECT_EQ(m_owner->result, wxID_OK);
    // "1X" is filled up with zeros on the left to 0000001X, and the old byte moves behind it
    // instead of being overwritten.
    EXPECT_EQ(m_owner->block.GetDataString(), "0000001X11111111");
}

TEST_F(DataPatternDialogs, TheWalkingBitPreviewFollowsValueDirectionAndSlider)
{
    std::string opening, afterDirection, afterValue;
    ASSERT_TRUE(Run<CWalkingBitDlg>([&](CWalkingBitDlg& d) {
        EXPECT_EQ(d.GetTitle(), "Walking Bit ");
        // Joins direction, preview, start bit and slider position into one text, so a single
        // comparison shows whether all of them changed together.
        const auto state = [&] {
            return Label(d, CDataPatternDlg::IDC_DIRECTION) + "|" + Label(d, CDataPatternDlg::IDC_PREVIEW) + "|" +
                   Label(d, CDataPatternDlg::IDC_START_BIT) + "|" +
                   std::to_string(Control<wxSlider>(d, CDataPatternDlg::IDC_SLIDER)->GetValue());
        };
        opening = state();
        ClickPatternControl(d.FindWindow(CDataPatternDlg::IDC_DIRECTION));
        PumpUntil([&] { return Label(d, CDataPatternDlg::IDC_DIRECTION) == "Left -----> Right"; });
        afterDirection = state();
        ClickPatternControl(d.FindWindow(CDataPatternDlg::IDC_WALK_1), wxPoint(8, d.FindWindow(CDataPatternDlg::IDC_WALK_1)->GetClientSize().y / 2));
        PumpUntil([&] { return Label(d, CDataPatternDlg::IDC_PREVIEW) == "10000000"; });
        afterValue = state();
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_REPEAT), "3");
        testsupport::SaveWindowCapture(&d, "walking-bit.png");
        ClickPatternControl(d.FindWindow(wxID_OK));
    }));
    // The slider counts from the left and bits from the right, so position and start bit add up to
    // 7: position 7 is bit 0. The walking value is 0 at first, the one 0 among ones in the
    // preview.
    EXPECT_EQ(opening, "Left <----- Right|11111110|  0|7");
    EXPECT_EQ(afterDirection, "Left -----> Right|01111111|  7|0");
    EXPECT_EQ(afterValue, "Left -----> Right|10000000|  7|0");
    EXPECT_EQ(m_owner->result, wxID_OK);
    // A single 1 starting at bit 7 and moving right gives 10000000, 01000000, 00100000.
    EXPECT_EQ(BlockBytesText(m_owner->block), "80 40 20");
}

TEST_F(DataPatternDialogs, TheWalkingBitStartsWhereTheSliderIsMoved)
{
    std::string atLeftEnd, oneStepRight;
    ASSERT_TRUE(Run<CWalkingBitDlg>([&](CWalkingBitDlg& d) {
        // The slider's knob clicked, then Home: the left end, bit 7.
        auto* slider = Control<wxSlider>(d, CDataPatternDlg::IDC_SLIDER);
        const wxSize size = slider->GetClientSize();
        // The slider opens at 7, its right end, so the knob is sought half the control's height in
        // from the right edge. The click is there to give the slider the keyboard focus.
        ClickPatternControl(slider, wxPoint(size.x - size.y / 2, size.y / 2));
        wxUIActionSimulator sim;
        sim.Char(WXK_HOME);
        PumpUntil([&] { return slider->GetValue() == 0; });
        atLeftEnd = Label(d, CDataPatternDlg::IDC_PREVIEW) + "|" + Label(d, CDataPatternDlg::IDC_START_BIT);
        sim.Char(WXK_RIGHT);
        PumpUntil([&] { return slider->GetValue() == 1; });
        oneStepRight = Label(d, CDataPatternDlg::IDC_PREVIEW) + "|" + Label(d, CDataPatternDlg::IDC_START_BIT);
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_REPEAT), "2");
        ClickPatternControl(d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(atLeftEnd, "01111111|  7");
    EXPECT_EQ(oneStepRight, "10111111|  6");
    // The direction is still right to left, so the 0 goes from bit 6 to bit 7: 10111111 is BF,
    // 01111111 is 7F.
    EXPECT_EQ(BlockBytesText(m_owner->block), "BF 7F");
}

TEST_F(DataPatternDialogs, RandomBytesInsertIntoAFullBlockOnlyInOverwriteMode)
{
    // 1023 bytes is the longest block the dialog's message allows, so inserting anything would
    // exceed it.
    FillBlock(1023, "00000000");
    bool stillOpen = false;
    ASSERT_TRUE(Run<CRandomPatternDlg>([&](CRandomPatternDlg& d) {
        EXPECT_EQ(d.GetTitle(), "Random Pattern");
        EXPECT_EQ(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_ADDRESS)->GetValue(), "1023");
        // From address 0 the sixteen bytes lie wholly inside the block. Inserting them would make
        // 1039 bytes, while overwriting leaves the length at 1023.
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_ADDRESS), "0");
        TypePatternField(Control<wxTextCtrl>(d, CDataPatternDlg::IDC_COUNT), "16");
        ClickPatternControl(d.FindWindow(wxID_OK));
        PumpFor(100);
        stillOpen = d.IsShown();
        ClickPatternControl(d.FindWindow(CDataPatternDlg::IDC_MODE));
        PumpUntil([&] { return Label(d, CDataPatternDlg::IDC_MODE) == "Overwrite Data"; });
        testsupport::SaveWindowCapture(&d, "random-pattern.png");
        ClickPatternControl(d.FindWindow(wxID_OK));
    }));
    EXPECT_TRUE(stillOpen);
    // Just one message: the second OK, after the mode was switched, raised none.
    EXPECT_EQ(BoxTextsOf(m_boxes),
              std::vector<std::string>{"Data Length Error :\nThe Maximum Length value should be 1023 ."});
    EXPECT_EQ(m_owner->result, wxID_OK);
    const std::string bits = m_owner->block.GetDataString().str();
    // Must stop the test on failure, since substr below throws if the string is shorter than its
    // start position.
    ASSERT_EQ(bits.size(), 1023u * 8);
    EXPECT_EQ(bits.find_first_not_of("01"), std::string::npos);
    // The 1007 bytes behind the sixteen must still be the zeros they were filled with.
    EXPECT_EQ(bits.substr(16 * 8), std::string((1023 - 16) * 8, '0'));
    // Sixteen bytes of zeros from a uniform draw would be a fault.
    EXPECT_NE(bits.substr(0, 16 * 8), std::string(16 * 8, '0'));
}

} // namespace
