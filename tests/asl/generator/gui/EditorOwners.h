// Small owners of the script editors for the tests: a dialog with the
// dialog editor and a button after it, and a frame with the editor view,
// its margin and a button to move the focus to; the frame keeps the
// commands the view sends it.
#pragma once

#include "asl/generator/LineNumberMargin.h"
#include "asl/generator/ScriptEditCtrl.h"
#include "asl/generator/ScriptEditorView.h"
#include "support/WxTestSupport.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace weftworkgui {

struct EditDialog
{
    wxDialog* dialog = nullptr;
    CScriptEditCtrl* edit = nullptr;
    wxButton* next = nullptr;

    EditDialog()
    {
        dialog = new wxDialog(nullptr, wxID_ANY, "Expression", wxPoint(40, 40), wxSize(520, 300));
        edit = new CScriptEditCtrl(dialog, wxID_ANY, wxPoint(10, 10), wxSize(480, 200));
        edit->SetUpForAsl();
        next = new wxButton(dialog, wxID_OK, "OK", wxPoint(10, 220));
        dialog->Show();
        dialog->Raise();
        testsupport::PumpUntil([&] { return dialog->IsShownOnScreen(); });
        edit->SetFocus();
        testsupport::PumpUntil([&] { return wxWindow::FindFocus() == edit; });
    }
    ~EditDialog() { testsupport::DestroyAndWait(dialog); }
};

struct EditorFrame
{
    wxFrame* frame = nullptr;
    CLineNumberMargin* margin = nullptr;
    CScriptEditorView* view = nullptr;
    wxButton* other = nullptr;
    std::vector<int> commands;  // what the view sent its parent

    EditorFrame()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Script", wxPoint(30, 30), wxSize(640, 420));
        margin = new CLineNumberMargin(frame, wxID_ANY, wxPoint(0, 0), wxSize(40, 340));
        view = new CScriptEditorView(frame, 10000, wxPoint(40, 0), wxSize(580, 340));
        view->SetUpForGenerator();
        view->SetLineNumberMargin(margin);
        other = new wxButton(frame, wxID_ANY, "Other", wxPoint(10, 350));
        frame->Bind(EVT_SCRIPT_EDITOR_COMMAND, [this](wxCommandEvent& event) { commands.push_back(event.GetInt()); });
        frame->Show();
        frame->Raise();
        testsupport::PumpUntil([&] { return frame->IsShownOnScreen(); });
        view->SetFocus();
        testsupport::PumpUntil([&] { return wxWindow::FindFocus() == view; });
    }
    ~EditorFrame() { testsupport::DestroyAndWait(frame); }
};

// Every character's style.
inline std::vector<int> Styles(wxStyledTextCtrl& text)
{
    std::vector<int> styles;
    for (int i = 0; i < text.GetLength(); ++i)
        styles.push_back(text.GetStyleAt(i));
    return styles;
}

// Once the edit's events are through: the styles (and text) are those a
// colouring of the whole text gives.
inline void ExpectLikeFullRecolouring(CScriptStyledText& text, const std::string& what)
{
    testsupport::PumpUntil([&] { return !text.HasPendingRecolour(); });
    testsupport::PumpFor(30);
    const std::string before = text.GetScriptText();
    const std::vector<int> styles = Styles(text);
    text.ColorAll();
    EXPECT_EQ(text.GetScriptText(), before) << what;
    EXPECT_EQ(Styles(text), styles) << what << ": '" << before << "'";
}

// Whether a screen rectangle shows a colour near this one.
inline int PixelsNear(const wxRect& screenRect, const wxColour& colour, int tolerance = 40)
{
    const wxImage image = testsupport::CaptureScreen(screenRect);
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    int count = 0;
    for (size_t i = 0; i < n; ++i, p += 3)
        if (std::abs(p[0] - colour.Red()) <= tolerance && std::abs(p[1] - colour.Green()) <= tolerance &&
            std::abs(p[2] - colour.Blue()) <= tolerance)
            ++count;
    return count;
}

inline wxRect ScreenRectOf(wxWindow* window)
{
    return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
}

} // namespace weftworkgui
