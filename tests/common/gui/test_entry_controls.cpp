// The entry controls and the note as a user meets them: typing into a
// hexadecimal entry keeps only its digits (and X where the radix has it),
// the context menu's Format submenu rewrites the value in binary, and the
// note shows its time stamp at once and stamps a changed text on closing.
#include "common/AfxFunctions.h"
#include "common/NoteDlg.h"
#include "common/XMorvenalEdit.h"
#include "platform/Clipboard.h"
#include "platform/wx/WindowMessage.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>
#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ScreenCentre;
using testsupport::Stepper;

class EntryControls : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Entry", wxPoint(50, 50), wxSize(360, 200));
        m_panel = new wxPanel(m_frame);
        m_edit = new CXMorvenalEdit(m_panel, 1006, wxEmptyString, wxPoint(20, 20), wxSize(160, -1));
        m_frame->Show();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_edit->IsShownOnScreen(); }));
        testsupport::PumpFor(100);
    }

    void TearDown() override
    {
        EXPECT_TRUE(testsupport::DestroyAndWait(m_frame));
    }

    // Gives the edit the keyboard: the pointer rests on it (without a
    // window manager the keyboard follows the pointer) and it has the focus.
    void Focus()
    {
        wxUIActionSimulator sim;
        sim.MouseMove(ScreenCentre(m_edit));
        testsupport::PumpUntil([&] { return wxGetMousePosition() == ScreenCentre(m_edit); });
        m_edit->SetFocus();
        testsupport::PumpUntil([&] { return m_edit->HasFocus(); });
    }

    // Types the text; the last character must be one the radix admits, so
    // that its arrival shows that every key before it was handled.
    wxString Type(const char* text)
    {
        const wxString last(text[std::strlen(text) - 1]);
        wxUIActionSimulator sim;
        sim.Text(text);
        testsupport::PumpUntil([&] { return m_edit->GetValue().EndsWith(last); });
        return m_edit->GetValue();
    }

    // Ctrl and a letter, as the toolkit delivers the key to the edit.
    void PressCtrl(int letter)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = letter;
        event.m_controlDown = true;
        event.SetEventObject(m_edit);
        m_edit->ProcessWindowEvent(event);
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    CXMorvenalEdit* m_edit = nullptr;
};

TEST_F(EntryControls, HexEntryKeepsOnlyItsDigitsAndXWhereTheRadixHasIt)
{
    m_edit->Initialize(RadixHexX, 16, 0, TRUE, BitTextMsbLeft);
    Focus();
    EXPECT_EQ(Type("1g2Xz?4"), "12X4") << "letters outside the radix and '?' are refused, X admitted";
    EXPECT_TRUE(m_edit->IsDataEntered());
    // The typing becomes the value when the value is asked for.
    EXPECT_STREQ(m_edit->GetDataFromEngine(RadixBinX).c_str(), "00010010XXXX0100");
    EXPECT_FALSE(m_edit->IsDataEntered());

    // Ctrl+V pastes through the same radix check as the menu's Paste.
    platform::ScopedClipboard clipboard;
    m_edit->SetSelection(0, 2);
    clipboard.Get().SetText("zz");
    PressCtrl('V');
    EXPECT_EQ(m_edit->GetValue(), "12X4");
    clipboard.Get().SetText("F");
    PressCtrl('V');
    EXPECT_EQ(m_edit->GetValue(), "FX4");
    EXPECT_STREQ(m_edit->GetDataFromEngine(RadixHexX).c_str(), "FX4") << "a paste commits";

    // Without the X form, X is refused too.
    m_edit->SetWindowTextA("");
    m_edit->Initialize(RadixHex, 16, 0, TRUE, BitTextMsbLeft);
    EXPECT_EQ(Type("aXb"), "ab");
}

TEST_F(EntryControls, CtrlXCutsOnlyTheSelection)
{
    m_edit->Initialize(RadixHexX, 16, 0, TRUE, BitTextMsbLeft);
    m_edit->SetWindowTextA("12AB");
    platform::ScopedClipboard clipboard;
    clipboard.Get().SetText("kept");

    // Nothing selected, the caret at the start: nothing is cut.
    m_edit->SetSelection(0, 0);
    PressCtrl('X');
    EXPECT_EQ(m_edit->GetValue(), "12AB");
    EXPECT_EQ(clipboard.Get().GetText(), std::optional<std::string>("kept"));
    EXPECT_FALSE(m_edit->IsDataEntered());

    m_edit->SetSelection(1, 3);
    PressCtrl('X');
    EXPECT_EQ(m_edit->GetValue(), "1B");
    EXPECT_EQ(clipboard.Get().GetText(), std::optional<std::string>("2A"));
    EXPECT_TRUE(m_edit->IsDataEntered());
}

// Opens the protected members that the owner of a control would reach.
class PostingEdit : public CXMorvenalEdit
{
public:
    using CXMorvenalEdit::CXMorvenalEdit;
    using CXMorvenalEdit::PostMsgToParent;
};

TEST_F(EntryControls, MessagesPostedToTheParentArriveLater)
{
    auto* edit = new PostingEdit(m_panel, 1007, wxEmptyString, wxPoint(20, 60), wxSize(160, -1));
    std::vector<std::tuple<UINT, WPARAM, LPARAM, wxObject*>> received;
    m_panel->Bind(EVT_WINDOW_MESSAGE, [&](CWindowMessageEvent& event) {
        received.emplace_back(event.GetMessage(), event.GetWParam(), event.GetLParam(), event.GetEventObject());
    });
    edit->PostMsgToParent(0x0400 + 5, 7, -2);
    EXPECT_TRUE(received.empty()) << "posted, not sent";
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !received.empty(); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::make_tuple(UINT(0x0405), WPARAM(7), LPARAM(-2), static_cast<wxObject*>(edit)));
}

TEST_F(EntryControls, ContextMenuFormatRewritesTheValueInBinary)
{
    m_edit->Initialize(RadixHexX, 8, 8, TRUE, BitTextMsbLeft);
    m_edit->EnableSetStaticFrameText(TRUE);
    m_edit->SetWindowTextA("A5");
    ASSERT_EQ(m_edit->GetIndicator() == nullptr || !m_edit->GetIndicator()->IsShown(), true);

    std::vector<wxString> labels;
    bool hexChecked = false;
    bool undoEnabled = true;
    int opened = 0;
    m_edit->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        wxMenu* menu = event.GetMenu();
        if (menu && menu->FindItem(framlet::RadixEntryMenuId(framlet::ID_POPUP_UNDO))) {
            ++opened;
            labels.clear();
            for (wxMenuItem* item : menu->GetMenuItems())
                labels.push_back(item->GetItemLabelText());
            undoEnabled = menu->IsEnabled(framlet::RadixEntryMenuId(framlet::ID_POPUP_UNDO));
            hexChecked = menu->IsChecked(framlet::RadixEntryMenuId(framlet::ID_POPUP_FORMAT_HEX));
        }
        event.Skip();
    });

    wxUIActionSimulator sim;
    {
        int ticks = 0;
        // Up from the top wraps to the last item, Format; Right opens it on
        // its first item, Bin.
        Stepper choose([&] {
            if (opened < 1 || ++ticks < 4)
                return false;
            sim.Char(WXK_UP);
            sim.Char(WXK_RIGHT);
            sim.Char(WXK_RETURN);
            return true;
        });
        sim.MouseMove(ScreenCentre(m_edit));
        testsupport::PumpUntil([&] { return wxGetMousePosition() == ScreenCentre(m_edit); });
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_edit->GetRadix() == RadixBinX; }))
            << "the Format submenu's Bin did not reach the control";
    }
    const std::vector<wxString> expected = {"Undo",   "", "Cut", "Copy", "Paste", "Delete",
                                            "", "Select All", "", "Format"};
    EXPECT_EQ(labels, expected);
    EXPECT_FALSE(undoEnabled);
    EXPECT_TRUE(hexChecked) << "the current radix is checked";

    EXPECT_EQ(m_edit->GetValue(), "10100101");
    ASSERT_NE(m_edit->GetIndicator(), nullptr);
    EXPECT_TRUE(m_edit->GetIndicator()->IsShown());
    EXPECT_EQ(m_edit->GetIndicator()->GetLabel(), "(B)");
    EXPECT_GT(m_edit->GetIndicator()->GetPosition().x, m_edit->GetRect().GetRight());

    // Without the Format submenu the menu ends with Select All.
    m_edit->EnableAllFormatMenu(FALSE);
    std::unique_ptr<wxMenu> menu(m_edit->CreateContextMenu());
    ASSERT_EQ(menu->GetMenuItemCount(), 8u);
    EXPECT_EQ(menu->FindItemByPosition(7)->GetId(), framlet::RadixEntryMenuId(framlet::ID_POPUP_SELECTALL));
}

// --- the note ---------------------------------------------------------------------------

CNoteDlg* openNote()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* note = dynamic_cast<CNoteDlg*>(window); note && note->IsShownOnScreen())
            return note;
    return nullptr;
}

// Runs the note on text and stamp; `act` is called once the note shows and
// tells whether it closed the note (a note left open is cancelled).
bool RunNote(CString& text, CString& stamp, wxDocument* document, const std::function<bool(CNoteDlg*)>& act)
{
    bool acted = false;
    int ticks = 0;
    Stepper step([&] {
        CNoteDlg* note = openNote();
        if (!note || ++ticks < 4)
            return false;
        acted = act(note);
        if (openNote())
            note->EndModal(wxID_CANCEL);
        return true;
    });
    AfxDoNoteDlg(&text, &stamp, document);
    return acted;
}

TEST(NoteDialog, ShowsTheTimeStampAtOnceAndStampsAChangedText)
{
    CString text("meeting notes");
    CString stamp;
    wxDocument document;
    const CString before = framlet::FormatNoteTimeStamp(CTime::GetCurrentTime());

    // Opened with an empty stamp it shows the current time; closing it by
    // its close mark without a change keeps text, stamp and document.
    CString shown;
    size_t stampColours = 0;
    const bool closedByMark = RunNote(
        text, stamp, &document,
        [&](CNoteDlg* note) {
            shown = stamp;
            const wxSize client = note->GetClientSize();
            testsupport::PumpFor(100);
            const wxImage stampArea = testsupport::CaptureScreen(
                wxRect(note->ClientToScreen(wxPoint(0, client.y - 13)), wxSize(120, 12)));
            stampColours = testsupport::CountColours(stampArea).colours;
            wxUIActionSimulator sim;
            const wxPoint mark = note->ClientToScreen(wxPoint(client.x - 8, 8));
            sim.MouseMove(mark);
            testsupport::PumpUntil([&] { return wxGetMousePosition() == mark; });
            sim.MouseClick();
            return testsupport::PumpUntil([&] { return openNote() == nullptr; });
        });
    EXPECT_TRUE(closedByMark) << "a click on the close mark closes the note";
    EXPECT_FALSE(shown.IsEmpty());
    const CString after = framlet::FormatNoteTimeStamp(CTime::GetCurrentTime());
    EXPECT_TRUE(shown == before || shown == after) << shown.c_str();
    EXPECT_GT(stampColours, 1u) << "the time stamp is drawn at the bottom";
    EXPECT_EQ(stamp, shown);
    EXPECT_EQ(text, CString("meeting notes"));
    EXPECT_FALSE(document.IsModified());

    // A changed text is stored and stamped, and the document is modified.
    const CString old("January 01 2001, 00:00:00");
    stamp = old;
    RunNote(text, stamp, &document, [&](CNoteDlg* note) {
        note->GetEdit()->AppendText("\nsecond line");
        return false;
    });
    EXPECT_EQ(text, CString("meeting notes\r\nsecond line"));
    EXPECT_NE(stamp, old);
    EXPECT_TRUE(document.IsModified());
}

// Brightness of a colour, 0 to 255.
int luminance(const wxImage& image, int x, int y)
{
    return (image.GetRed(x, y) * 299 + image.GetGreen(x, y) * 587 + image.GetBlue(x, y) * 114) / 1000;
}

// The darkest brightness in a rectangle of the image.
int darkest(const wxImage& image, const wxRect& rect)
{
    int least = 255;
    for (int y = rect.y; y < rect.GetBottom(); ++y)
        for (int x = rect.x; x < rect.GetRight(); ++x)
            least = std::min(least, luminance(image, x, y));
    return least;
}

TEST(NoteDialog, ReadsAsALightNoteWithDarkText)
{
    CString text("meeting notes");
    CString stamp("March 05 2024, 14:03:59");
    wxImage shot;
    RunNote(text, stamp, nullptr, [&](CNoteDlg* note) {
        note->GetEdit()->SetInsertionPoint(0);  // no caret blinking at the text's end
        testsupport::PumpFor(200);
        shot = testsupport::CaptureScreen(wxRect(note->ClientToScreen(wxPoint(0, 0)), note->GetClientSize()));
        return false;
    });
    ASSERT_TRUE(shot.IsOk());
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        shot.SaveFile(wxString::FromUTF8(dir) + "/note.png", wxBITMAP_TYPE_PNG);
    const int w = shot.GetWidth();
    const int h = shot.GetHeight();

    // The paper between the drag strip and the field is light, and the
    // field's background is the same paper.
    const int paper = luminance(shot, w / 2, 15);
    EXPECT_GT(paper, 200) << "the note is dark";
    const wxPoint emptyField(w - 30, 40);
    EXPECT_EQ(shot.GetRed(w / 2, 15), shot.GetRed(emptyField.x, emptyField.y));
    EXPECT_EQ(shot.GetGreen(w / 2, 15), shot.GetGreen(emptyField.x, emptyField.y));
    EXPECT_EQ(shot.GetBlue(w / 2, 15), shot.GetBlue(emptyField.x, emptyField.y));

    // The note's text and its time stamp are written dark on it.
    EXPECT_LT(darkest(shot, wxRect(0, 18, 120, 18)), 80) << "the text does not stand out";
    EXPECT_LT(darkest(shot, wxRect(0, h - 14, 120, 13)), 80) << "the time stamp does not stand out";
}

} // namespace
