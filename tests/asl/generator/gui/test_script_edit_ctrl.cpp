// The dialog editor under a display, with real keys: colouring as the user
// types, case correction, each kind of edit recolouring what it touched,
// the Tab key.
#include "EditorOwners.h"

#include <wx/clipbrd.h>

using namespace weftworkgui;

TEST(ScriptEditCtrl, TypedKeywordTakesItsListSpellingAndIsDrawnBlue)
{
    EditDialog d;
    wxUIActionSimulator sim;
    sim.Text("x = addfield ");
    testsupport::PumpUntil([&] { return d.edit->GetScriptText() == "x = AddField "; });
    EXPECT_EQ(d.edit->GetScriptText(), "x = AddField ");
    EXPECT_EQ(d.edit->GetStyleAt(4), StyleKeyword);
    EXPECT_EQ(d.edit->GetStyleAt(0), StylePlain);
    EXPECT_EQ(d.edit->StyleGetForeground(StyleKeyword), wxColour(0, 0, 255));
    EXPECT_FALSE(d.edit->StyleGetBold(StyleKeyword));
    d.edit->Refresh();
    testsupport::PumpFor(150);
    EXPECT_GT(PixelsNear(ScreenRectOf(d.edit), wxColour(0, 0, 255)), 10);

    // Case-sensitive: the word stays as typed, in no colour.
    d.edit->SetScriptText("");
    d.edit->SetCaseSensitive(true);
    sim.Text("addfield ");
    testsupport::PumpUntil([&] { return d.edit->GetLength() == 9; });
    testsupport::PumpFor(50);
    EXPECT_EQ(d.edit->GetScriptText(), "addfield ");
    EXPECT_EQ(d.edit->GetStyleAt(0), StylePlain);
    d.edit->Refresh();
    testsupport::PumpFor(150);
    EXPECT_EQ(PixelsNear(ScreenRectOf(d.edit), wxColour(0, 0, 255)), 0);
}

TEST(ScriptEditCtrl, EveryKindOfEditLeavesTheStylesOfAFullRecolouring)
{
    EditDialog d;
    wxUIActionSimulator sim;
    d.edit->SetScriptText("If a then\r\nx = GetData(0 , 8); / note\r\nRepeat Count = 2\r\n\"text\" 12");
    auto at = [&](int line, int column) { return d.edit->PositionFromLine(line) + column; };

    // Typed: a slash opens a comment to the line end.
    d.edit->SetSelection(at(0, 3), at(0, 3));
    sim.Char('/');
    ExpectLikeFullRecolouring(*d.edit, "typed slash");
    EXPECT_EQ(d.edit->GetStyleAt(at(0, 6)), StyleComment) << d.edit->GetScriptText();
    // Backspace takes it out again.
    sim.Char(WXK_BACK);
    ExpectLikeFullRecolouring(*d.edit, "backspace");
    EXPECT_EQ(d.edit->GetStyleAt(at(0, 5)), StyleKeyword);  // then
    // Delete of the line end joins the comment's line with the next.
    d.edit->SetSelection(d.edit->GetLineEndPosition(1), d.edit->GetLineEndPosition(1));
    sim.Char(WXK_DELETE);
    ExpectLikeFullRecolouring(*d.edit, "delete");
    const int repeat = static_cast<int>(d.edit->GetScriptText().find("noteRepeat"));
    ASSERT_GT(repeat, 0) << d.edit->GetScriptText();
    EXPECT_EQ(d.edit->GetStyleAt(repeat + 4), StyleComment);

    // Cut, then paste elsewhere (a move), then paste again.
    d.edit->SetSelection(at(0, 0), at(0, 2));  // "If"
    sim.Char('x', wxMOD_CONTROL);
    ExpectLikeFullRecolouring(*d.edit, "cut");
    d.edit->SetSelection(d.edit->GetLength(), d.edit->GetLength());
    sim.Char('v', wxMOD_CONTROL);
    ExpectLikeFullRecolouring(*d.edit, "paste after cut");
    EXPECT_EQ(d.edit->GetStyleAt(d.edit->GetLength() - 1), StyleKeyword);
    d.edit->SetSelection(0, 0);
    sim.Char('v', wxMOD_CONTROL);
    ExpectLikeFullRecolouring(*d.edit, "paste");
    EXPECT_EQ(d.edit->GetStyleAt(0), StyleKeyword);

    // A paste of several lines that opens a string in the middle of one.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject("\"a\r\nendpoint "));
        wxTheClipboard->Close();
    }
    d.edit->SetSelection(at(1, 0), at(1, 0));
    sim.Char('v', wxMOD_CONTROL);
    ExpectLikeFullRecolouring(*d.edit, "multi-line paste");
    EXPECT_NE(d.edit->GetScriptText().find("\"a\r\nEndpoint "), std::string::npos);
}

TEST(ScriptEditCtrl, TabInsertsATabAndCtrlTabLeavesForTheDialog)
{
    EditDialog d;
    d.edit->SetScriptText("ab\r\ncd");
    d.edit->SetSelection(0, 6);  // both lines: a tab replaces them, no indent
    wxUIActionSimulator sim;
    sim.Char(WXK_TAB);
    testsupport::PumpUntil([&] { return d.edit->GetScriptText() == "\t"; });
    EXPECT_EQ(d.edit->GetScriptText(), "\t");
    EXPECT_EQ(wxWindow::FindFocus(), d.edit);
    sim.Char(WXK_TAB, wxMOD_CONTROL);
    testsupport::PumpUntil([&] { return wxWindow::FindFocus() == d.next; });
    EXPECT_EQ(wxWindow::FindFocus(), d.next);
    EXPECT_EQ(d.edit->GetScriptText(), "\t");
}
