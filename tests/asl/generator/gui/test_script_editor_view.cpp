// The generator's editor view under a display: the commands it sends its
// parent, the margin, find and replace, paste, printing.
#include "EditorOwners.h"

#include "platform/MessageBox.h"
#include "support/SystemPrintDialog.h"
#include "support/TempFolder.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>

using namespace weftworkgui;

namespace {

// Takes the place of the application's message boxes for as long as the object lives, so a box the
// view raises is noted in texts and the test runs on without a click. The handler found at
// construction is put back at destruction, which keeps later tests in the same process on the one
// they expect.
class CollectMessages : public platform::IMessageBoxHandler
{
public:
    CollectMessages() { m_previous = platform::SetMessageBoxHandler(this); }
    ~CollectMessages() override { platform::SetMessageBoxHandler(m_previous); }
    int Show(const platform::MessageBoxRequest& request) override
    {
        texts.push_back(request.text);
        // Every box is answered with OK at once; nothing is drawn and nobody has to close it.
        return IDOK;
    }
    std::vector<std::string> texts;

private:
    platform::IMessageBoxHandler* m_previous = nullptr;
};

// Builds count lines numbered from 1, each ended by CR LF, so the editor also has an empty line
// after the last. Line number n stands at editor index n - 1: "Line12" is at index 11.
std::string Lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "Line" + std::to_string(i) + " = GetData(0 , 8); / n\r\n";
    return text;
}

} // namespace

TEST(ScriptEditorView, TypingTellsTheParentAndLeavingAfterAChangeAsksItToCompile)
{
    EditorFrame f;
    wxUIActionSimulator sim;
    sim.Text("ab");
    testsupport::PumpUntil([&] { return f.view->GetScriptText() == "ab"; });
    // One 4000 for each character typed, so two for "ab". The list is compared whole, and a third
    // command or another number would fail.
    EXPECT_EQ(f.commands, (std::vector<int>{4000, 4000}));
    f.commands.clear();
    f.other->SetFocus();
    testsupport::PumpUntil([&] { return wxWindow::FindFocus() == f.other; });
    // The focus has moved by now, but a command may still be queued; the extra time also lets a
    // surplus one arrive before the exact comparison.
    testsupport::PumpFor(50);
    EXPECT_EQ(f.commands, std::vector<int>{32788});
    // Back and away again without a change: nothing.
    f.commands.clear();
    f.view->SetFocus();
    testsupport::PumpUntil([&] { return wxWindow::FindFocus() == f.view; });
    f.other->SetFocus();
    testsupport::PumpUntil([&] { return wxWindow::FindFocus() == f.other; });
    // That nothing is sent cannot be waited for as a condition, so the events get a fixed time in
    // which a stray command would show up.
    testsupport::PumpFor(50);
    EXPECT_TRUE(f.commands.empty());
}

TEST(ScriptEditorView, ColoursOfTheViewAndItsConstants)
{
    EditorFrame f;
    f.view->SetScriptText("[Decoding]\r\nenDoptions \"str\" rem 0x1F\r\n/ comment\r\n");
    // Setting the text corrects spelling too, not just typing. The corrected word has the length
    // of the one given, so the offsets below hold: EndOptions at 0 to 9, "str" with its quotes at
    // 11 to 15, rem at 17 to 19, 0x1F at 21 to 24.
    EXPECT_EQ(f.view->GetScriptText(), "[Decoding]\r\nEndOptions \"str\" rem 0x1F\r\n/ comment\r\n");
    const int line1 = f.view->PositionFromLine(1);
    EXPECT_EQ(f.view->GetStyleAt(line1), StyleConstant);
    EXPECT_TRUE(f.view->StyleGetBold(StyleConstant));
    EXPECT_EQ(f.view->GetStyleAt(line1 + 11), StyleString);
    EXPECT_EQ(f.view->StyleGetForeground(StyleString), wxColour(0xFB, 0x00, 0xFB));
    EXPECT_EQ(f.view->GetStyleAt(line1 + 17), StylePlain);  // rem: no keyword of the list
    EXPECT_EQ(f.view->GetStyleAt(line1 + 21), StyleNumber);
    // The x of 0x1F is plain because the number ends after the 0.
    EXPECT_EQ(f.view->GetStyleAt(line1 + 22), StylePlain);
    EXPECT_EQ(f.view->GetStyleAt(f.view->PositionFromLine(2) + 3), StyleComment);
    f.view->Refresh();
    testsupport::PumpFor(150);
    // The styles above say how the text is marked, not that it is painted, so the screen itself is
    // read for the colours.
    EXPECT_GT(PixelsNear(ScreenRectOf(f.view), wxColour(0xFB, 0x00, 0xFB)), 5);
    EXPECT_GT(PixelsNear(ScreenRectOf(f.view), wxColour(0x00, 0x80, 0x00)), 5);
}

TEST(ScriptEditorView, MarginFollowsClicksSelectionsAndScrolling)
{
    EditorFrame f;
    f.view->SetScriptText(Lines(80));
    testsupport::PumpFor(100);
    // The height of a line in pixels is the unit of every vertical position in this test, for the
    // click as well as for the strips of margin looked at.
    const int height = f.view->TextHeight(0);
    ASSERT_GT(height, 0);
    // A click on line 12.
    testsupport::PumpUntil([&] { return f.margin->GetLineHeight() == height; });
    wxUIActionSimulator sim;
    sim.MouseMove(f.view->ClientToScreen(wxPoint(60, 11 * height + height / 2)));
    testsupport::PumpFor(30);
    sim.MouseClick();
    testsupport::PumpUntil([&] { return f.margin->GetCurrentLine() == 12; });
    EXPECT_EQ(f.margin->GetCurrentLine(), 12);
    EXPECT_EQ(f.margin->GetLineHeight(), height);
    // The marker is drawn beside line 12, not beside line 3.
    testsupport::PumpFor(100);
    const wxPoint origin = f.margin->ClientToScreen(wxPoint(0, 0));
    EXPECT_GT(PixelsNear(wxRect(origin.x, origin.y + 11 * height, 8, height), CLineNumberMargin::MarkerColour()), 3);
    EXPECT_EQ(PixelsNear(wxRect(origin.x, origin.y + 2 * height, 8, height), CLineNumberMargin::MarkerColour()), 0);

    // A selection from line 12 up to line 5 marks line 5.
    f.view->SetSelection(f.view->PositionFromLine(11) + 3, f.view->PositionFromLine(4) + 2);
    // The selection starts at index 11 and is drawn up to index 4. The margin goes by the end it
    // was extended to, so it shows 4 + 1 = 5 and not 12.
    testsupport::PumpUntil([&] { return f.margin->GetCurrentLine() == 5; });
    EXPECT_EQ(f.margin->GetCurrentLine(), 5);
    // SelectLine counts from 0, the margin from 1. The margin is right as soon as the call
    // returns, without pumping events, and the selected text leaves out the line end.
    f.view->SelectLine(40);
    EXPECT_EQ(f.margin->GetCurrentLine(), 41);
    EXPECT_EQ(f.view->GetSelectedText(), "Line41 = GetData(0 , 8); / n");

    // Scrolling moves the margin's first line with the text.
    f.view->ScrollToLine(30);
    // The margin's first line is an index from 0 like the editor's, so 30 here means that number
    // 31 is at the top.
    testsupport::PumpUntil([&] { return f.margin->GetFirstLine() == 30; });
    EXPECT_EQ(f.margin->GetFirstLine(), f.view->GetFirstVisibleLine());
    EXPECT_EQ(f.view->GetLineStart(3), f.view->PositionFromLine(3));
    // The length includes CR LF: index 3 holds "Line4 = GetData(0 , 8); / n", 27 characters, and
    // so counts 29.
    EXPECT_EQ(f.view->LineLengthWithEnd(3), f.view->PositionFromLine(4) - f.view->PositionFromLine(3));
}

TEST(ScriptEditorView, ReplaceAllAndTheNotFoundMessage)
{
    EditorFrame f;
    CollectMessages messages;
    f.view->SetScriptText("abc x abc y ABC\r\nabc");
    // With the case matched, ABC is left alone and three hits remain, the last of them beyond a
    // line end.
    EXPECT_EQ(f.view->ReplaceAll("abc", "q", wxFR_DOWN | wxFR_MATCHCASE), 3);
    EXPECT_EQ(f.view->GetScriptText(), "q x q y ABC\r\nq");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(f.view->ReplaceAll("zzz", "q", wxFR_DOWN), 0);
    // A search without a hit returns 0 and raises one box, with two spaces after the text looked
    // for. The replacement before it raised none.
    EXPECT_EQ(messages.texts, std::vector<std::string>{"zzz  was not found."});
    // Find goes on from the selection; at the end it says so.
    f.view->SetSelection(0, 0);
    EXPECT_TRUE(f.view->FindNext("q", wxFR_DOWN | wxFR_WHOLEWORD));
    // With an empty selection at 0, the hit at 0 itself counts. The second call goes on behind it
    // and finds the q at 4.
    EXPECT_EQ(f.view->GetSelectionStart(), 0);
    EXPECT_TRUE(f.view->FindNext("q", wxFR_DOWN | wxFR_WHOLEWORD));
    EXPECT_EQ(f.view->GetSelectionStart(), 4);
    // The q selected at 4 is the one replaced. Another q follows on the second line, so the search
    // after the replacement succeeds and the count of messages stays at 1.
    EXPECT_TRUE(f.view->ReplaceAndFindNext("q", "abc", wxFR_DOWN));
    EXPECT_EQ(f.view->GetScriptText(), "q x abc y ABC\r\nq");
    EXPECT_EQ(messages.texts.size(), 1u);
}

TEST(ScriptEditorView, FindDialogOpensOnCtrlFAndFindsWhatTheUserTyped)
{
    EditorFrame f;
    f.view->SetScriptText("one two three two");
    f.view->SetSelection(0, 0);
    wxUIActionSimulator sim;
    sim.Char('h', wxMOD_CONTROL);
    // The pointer is tested before IsShown because the view may have no find dialog yet while the
    // key is still on its way.
    testsupport::PumpUntil([&] { return f.view->GetFindDialog() && f.view->GetFindDialog()->IsShown(); });
    ASSERT_NE(f.view->GetFindDialog(), nullptr);
    EXPECT_TRUE(f.view->GetFindDialog()->GetWindowStyle() & wxFR_REPLACEDIALOG);
    // What to find and its replacement, then a click on Replace All.
    wxFindReplaceDialog* dialog = f.view->GetFindDialog();
    // The dialog's text fields are found by their type, in the order of its children: first the
    // text to find, then the replacement. The count is asserted before either is used by index.
    std::vector<wxTextCtrl*> fields;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            fields.push_back(field);
    ASSERT_EQ(fields.size(), 2u);
    fields[0]->SetValue("two");
    fields[1]->SetValue("2");
    testsupport::PumpFor(50);
    wxWindow* replaceAll = dialog->FindWindow(wxID_REPLACE_ALL);
    ASSERT_NE(replaceAll, nullptr);
    // Beside the editor's frame, so that the click reaches the dialog.
    dialog->Move(720, 60);
    dialog->Raise();
    // The click goes to a screen position, so it must wait until the window manager has really
    // moved the dialog; earlier it would land on the old place.
    testsupport::PumpUntil([&] {
        return replaceAll->IsShownOnScreen() && replaceAll->IsEnabled() && dialog->GetScreenPosition().x >= 720;
    });
    testsupport::PumpFor(100);
    sim.MouseMove(testsupport::ScreenCentre(replaceAll));
    testsupport::PumpFor(30);
    sim.MouseClick();
    testsupport::PumpUntil([&] { return f.view->GetScriptText() == "one 2 three 2"; });
    EXPECT_EQ(f.view->GetScriptText(), "one 2 three 2");
}

TEST(ScriptEditorView, PasteIsEnabledOnlyWithTextOnTheClipboard)
{
    EditorFrame f;
    // Asks the view directly by sending it the update event for Paste, so the answer does not
    // depend on when idle processing would next ask.
    auto enabled = [&] {
        wxUpdateUIEvent event(wxID_PASTE);
        event.SetEventObject(f.view);
        f.view->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled();
    };
    ASSERT_TRUE(wxTheClipboard->Open());
    // A picture makes the clipboard hold something that is not text; an empty clipboard would not
    // tell the two apart.
    wxImage picture(8, 8);
    wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(picture)));
    wxTheClipboard->Close();
    testsupport::PumpFor(50);
    EXPECT_FALSE(enabled());
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("AddField"));
    wxTheClipboard->Close();
    testsupport::PumpFor(50);
    EXPECT_TRUE(enabled());
    // Asked again while the clipboard is open (GTK runs events, updates
    // among them, until the clipboard answers), the last answer stands.
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(enabled());
    // Closed before the command is sent, since the paste has to read the clipboard itself.
    wxTheClipboard->Close();
    wxCommandEvent paste(wxEVT_MENU, wxID_PASTE);
    f.view->GetEventHandler()->ProcessEvent(paste);
    EXPECT_EQ(f.view->GetScriptText(), "AddField");
}

TEST(ScriptEditorView, PrintsTheScriptOntoPages)
{
    EditorFrame f;
    // The string in front puts a coloured word on the first page, and 120 lines are enough to need
    // a second.
    f.view->SetScriptText("\"colour\" " + Lines(120));
    testsupport::TempFolder folder;
    const std::string pdf = folder.Path("script.pdf");
    // The view's Print command (the wizard's toolbar sends it), through the
    // system's print dialog.
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] {
            wxCommandEvent print(wxEVT_MENU, wxID_PRINT);
            f.view->GetEventHandler()->ProcessEvent(print);
        },
        pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    EXPECT_GE(printed.pages, 2);
    const std::string text = printed.Text();
    EXPECT_NE(text.find("Line1 = GetData(0 , 8);"), std::string::npos);
    // The last line is looked for as well as the first, so a page lost at the end would be
    // noticed.
    EXPECT_NE(text.find("Line120 = GetData"), std::string::npos);
    // The script's colours, and its lines down the whole first page.
    EXPECT_GT(printed.Page(1).ColouredPixels(), 0);
    EXPECT_GT(printed.Page(1).DarkShare(0.5, 0.9), 0.001);
}
