/*
 * Builds the full script editor on the shared styled control: a line number margin, find and
 * replace, printing and notices to the parent window. Each edit sends ScriptChanged to the parent
 * at once and sets a flag; losing the focus with the flag set sends CompileScript. Painting and
 * selection updates feed the margin, if one is attached. Find, replace and their dialog share
 * m_findData, which F3 reads to repeat the search, and printing lays the text out twice, first to
 * find the page starts and then to draw.
 */
#include "asl/generator/ScriptEditorView.h"

#include "platform/MessageBox.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/printdlg.h>

#include <algorithm>
#include <memory>

wxDEFINE_EVENT(EVT_SCRIPT_EDITOR_COMMAND, wxCommandEvent);

namespace {

// The printout of a script editor: the text as the editor styles it, page
// after page, with margins of half an inch.
class CScriptPrintout : public wxPrintout
{
public:
    explicit CScriptPrintout(wxStyledTextCtrl* text) : wxPrintout("Script"), m_pText(text) {}

    // Lays the text out without drawing and notes where each page starts; HasPage and OnPrintPage
    // depend on this list. Without a DC the list stays empty and no page is printed.
    void OnPreparePrinting() override
    {
        m_pageStarts.clear();
        wxDC* dc = GetDC();
        if (!dc)
            return;
        wxRect render, page;
        rects(render, page);
        const int length = m_pText->GetLength();
        int position = 0;
        // The body runs at least once, so an empty script still has one page.
        do {
            m_pageStarts.push_back(position);
            // FormatRange returns the position where the next page begins. If it makes no progress
            // the loop has to stop, or it would add pages without end.
            const int next = m_pText->FormatRange(false, position, length, dc, dc, render, page);
            if (next <= position)
                break;
            position = next;
        } while (position < length);
    }

    bool HasPage(int page) override { return page >= 1 && page <= static_cast<int>(m_pageStarts.size()); }

    void GetPageInfo(int* minPage, int* maxPage, int* selFrom, int* selTo) override
    {
        *minPage = *selFrom = 1;
        *maxPage = *selTo = std::max(1, static_cast<int>(m_pageStarts.size()));
    }

    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc || !HasPage(page))
            return false;
        wxRect render, page_rect;
        rects(render, page_rect);
        // Uses the same rectangles as the measuring pass, so the page breaks fall where they were
        // counted. The range runs to the end of the text, and the page's height cuts it off.
        m_pText->FormatRange(true, m_pageStarts[static_cast<size_t>(page - 1)], m_pText->GetLength(), dc, dc, render,
                             page_rect);
        return true;
    }

private:
    // The page and the printed area inside its margins, in the units the
    // control lays text out in (the screen's).
    void rects(wxRect& render, wxRect& page)
    {
        // Sets the scale of the DC, so it must come before the page rectangle is read in logical
        // units.
        MapScreenSizeToPage();
        page = GetLogicalPageRect();
        int ppiX = 0, ppiY = 0;
        GetPPIScreen(&ppiX, &ppiY);
        if (ppiX <= 0)
            ppiX = ppiY = 96;
        render = page;
        // Half the pixels per inch is half an inch: at 96 this takes 48 units off each side.
        render.Deflate(ppiX / 2, ppiY / 2);
    }

    wxStyledTextCtrl* m_pText;
    // Page p starts at text position m_pageStarts[p - 1].
    std::vector<int> m_pageStarts;
};

} // namespace

CScriptEditorView::CScriptEditorView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CScriptStyledText(parent, id, pos, size, wxBORDER_SUNKEN | wxHSCROLL | wxVSCROLL)
{
    Initialize();
    // These replace the looks of the base class, where numbers share the colour of strings; here
    // numbers are black. They follow Initialize, which sets up the styles.
    SetLook(StyleKeyword, 0xFF0000, false);
    SetLook(StyleConstant, 0x000000, true);
    SetLook(StyleComment, 0x008000, false);
    SetLook(StyleNumber, 0x000000, false);
    SetLook(StyleString, 0xFB00FB, false);
    SetCaseSensitive(false);
    SetStringDelimiters("\"");
    SetCommentChars('\'', 0);
    SetCommentWord("rem");
    AddKeywords(kAslKeywordList);
    AddConstants(kScriptEditorConstants);
    SetWrapMode(wxSTC_WRAP_NONE);

    Bind(wxEVT_KILL_FOCUS, &CScriptEditorView::onKillFocus, this);
    Bind(wxEVT_STC_UPDATEUI, &CScriptEditorView::onUpdateUi, this);
    // Repainting also follows scrolling and resizing, so the margin keeps up with the first
    // visible line.
    Bind(wxEVT_STC_PAINTED, [this](wxStyledTextEvent& event) {
        UpdateMargin();
        event.Skip();
    });
    // The modifiers are compared exactly, so Ctrl+Shift+F, for one, goes on to the control. F3 is
    // also passed on while there is no search text yet.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (event.GetModifiers() == wxMOD_CONTROL && (key == 'F' || key == 'H')) {
            ShowFindDialog(key == 'H');
            return;
        }
        if (event.GetModifiers() == wxMOD_CONTROL && key == 'P') {
            Print();
            return;
        }
        if (event.GetModifiers() == wxMOD_NONE && key == WXK_F3 && !m_findData.GetFindString().empty()) {
            FindNext(m_findData.GetFindString(), m_findData.GetFlags());
            return;
        }
        event.Skip();
    });
    // Bound without an id, so onCommand gets every menu command that comes here and must skip
    // those it does not know.
    Bind(wxEVT_MENU, &CScriptEditorView::onCommand, this);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(ClipboardHasText()); }, wxID_PASTE);
}

CScriptEditorView::~CScriptEditorView()
{
    // The dialog holds a pointer to m_findData and its events are bound to this view, so it must
    // not outlive the view.
    if (m_pFindDialog)
        m_pFindDialog->Destroy();
}

// Changes the comment character from the constructor's apostrophe to a slash. The keywords are
// appended a second time, which alters no lookup because the first copy is found; the constants
// stay.
void CScriptEditorView::SetUpForGenerator()
{
    SetCaseSensitive(false);
    SetStringDelimiters("\"");
    SetCommentChars('/', 0);
    SetCommentWord("rem");
    AddKeywords(kAslKeywordList);
}

// Null detaches the margin, after which UpdateMargin and UpdateCurrentLine do nothing.
void CScriptEditorView::SetLineNumberMargin(CLineNumberMargin* margin)
{
    m_pMargin = margin;
    UpdateMargin();
}

void CScriptEditorView::sendParent(int command)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    wxCommandEvent event(EVT_SCRIPT_EDITOR_COMMAND, GetId());
    event.SetEventObject(this);
    event.SetInt(command);
    // The parent's handler runs before this returns.
    parent->GetEventHandler()->ProcessEvent(event);
}

void CScriptEditorView::OnScriptTextChanged()
{
    // During an edit this runs inside the control's modification event, so the parent's handler
    // must not change the text here.
    sendParent(ScriptChanged);
    m_bChangedSinceFocus = true;
}

void CScriptEditorView::onKillFocus(wxFocusEvent& event)
{
    m_nSavedCaret = GetSelectionEnd();
    if (m_bChangedSinceFocus) {
        // Cleared before the parent is told, so a change its handler makes to the script counts
        // towards the next compile.
        m_bChangedSinceFocus = false;
        sendParent(CompileScript);
    }
    event.Skip();
}

void CScriptEditorView::onUpdateUi(wxStyledTextEvent& event)
{
    UpdateMargin();
    event.Skip();
}

// Hands over line height and first visible line before UpdateCurrentLine, which also does the
// repaint of the margin.
void CScriptEditorView::UpdateMargin()
{
    if (!m_pMargin)
        return;
    m_nLineHeight = TextHeight(0);
    m_pMargin->SetLineHeight(m_nLineHeight);
    m_pMargin->SetFirstLine(GetFirstVisibleLine());
    UpdateCurrentLine();
}

void CScriptEditorView::UpdateCurrentLine()
{
    if (!m_pMargin)
        return;
    m_pMargin->SetCurrentLine(CurrentLineNumber());
    m_pMargin->Refresh(false);
}

int CScriptEditorView::LineLengthWithEnd(int line) const
{
    if (line < 0 || line >= GetLineCount())
        return 0;
    return LineStartOffset(line + 1) >= 0 ? LineStartOffset(line + 1) - LineStartOffset(line)
                                          : GetLength() - LineStartOffset(line);
}

// Unlike LineStartOffset, a line past the last gives the end of the text and not -1.
int CScriptEditorView::GetLineStart(int line) const
{
    if (line <= 0)
        return 0;
    const int start = LineStartOffset(line);
    return start >= 0 ? start : GetLength();
}

// Leaves the line end out of the selection. A line past the last puts the caret at the end of the
// text, a negative one at the start.
void CScriptEditorView::SelectLine(int line)
{
    const int start = GetLineStart(line);
    const int end = line >= 0 && line < GetLineCount() ? GetLineEndPosition(line) : start;
    SetSelection(start, end);
    EnsureCaretVisible();
    UpdateCurrentLine();
}

int CScriptEditorView::findFrom(const wxString& what, int flags, int from, bool down)
{
    int searchFlags = 0;
    if (flags & wxFR_MATCHCASE)
        searchFlags |= wxSTC_FIND_MATCHCASE;
    if (flags & wxFR_WHOLEWORD)
        searchFlags |= wxSTC_FIND_WHOLEWORD;
    // A search whose end lies before its start runs backwards, which is how the upward search
    // works.
    return down ? FindText(from, GetLength(), what, searchFlags) : FindText(from, 0, what, searchFlags);
}

void CScriptEditorView::notFound(const wxString& what)
{
    // A cleared flag swallows one message and is then set again.
    if (!m_bShowNotFound) {
        m_bShowNotFound = true;
        return;
    }
    const wxString text = wxString::Format("%s %s", what, " was not found.");
    AfxMessageBox(text.utf8_str().data(), MB_OK | MB_ICONINFORMATION);
    m_bShowNotFound = true;
}

bool CScriptEditorView::FindNext(const wxString& what, int flags)
{
    if (what.empty())
        return false;
    const bool down = (flags & wxFR_DOWN) != 0;
    // Starting beyond the current selection in the search direction keeps the match just found
    // from being found again. The search does not wrap round.
    const int found = findFrom(what, flags, down ? GetSelectionEnd() : GetSelectionStart(), down);
    if (found < 0) {
        notFound(what);
        return false;
    }
    // Positions count bytes, so the length is taken in UTF-8, where "é" counts 2.
    const int length = static_cast<int>(what.utf8_str().length());
    SetSelection(down ? found : found, found + length);
    EnsureCaretVisible();
    UpdateCurrentLine();
    SetFocus();
    return true;
}

// Replaces only if the selection is exactly one match under the given flags; otherwise the call
// just moves to the next match. The search afterwards goes down whatever direction the flags ask
// for.
bool CScriptEditorView::ReplaceAndFindNext(const wxString& what, const wxString& with, int flags)
{
    const int from = GetSelectionStart();
    const int to = GetSelectionEnd();
    if (to > from && findFrom(what, flags, from, true) == from &&
        from + static_cast<int>(what.utf8_str().length()) == to) {
        const wxScopedCharBuffer replacement = with.utf8_str();
        ReplaceSelectedText(std::string(replacement.data(), replacement.length()));
    }
    return FindNext(what, flags | wxFR_DOWN);
}

int CScriptEditorView::ReplaceAll(const wxString& what, const wxString& with, int flags)
{
    if (what.empty())
        return 0;
    if (findFrom(what, flags, 0, true) >= 0)
        m_bShowNotFound = false;
    int searchFlags = 0;
    if (flags & wxFR_MATCHCASE)
        searchFlags |= wxSTC_FIND_MATCHCASE;
    if (flags & wxFR_WHOLEWORD)
        searchFlags |= wxSTC_FIND_WHOLEWORD;
    const wxScopedCharBuffer replacement = with.utf8_str();
    int count = 0;
    // Groups the replacements so that one undo takes them all back.
    BeginUndoAction();
    SetSearchFlags(searchFlags);
    SetTargetRange(0, GetLength());
    while (SearchInTarget(what) >= 0) {
        ReplaceTargetRaw(replacement.data(), static_cast<int>(replacement.length()));
        ++count;
        // Goes on after the inserted text, so replacing "a" by "aa" in "aba" ends with 2
        // replacements and "aabaa" and does not find its own output.
        SetTargetRange(GetTargetEnd(), GetLength());
    }
    EndUndoAction();
    if (count == 0)
        notFound(what);
    m_bShowNotFound = true;
    return count;
}

void CScriptEditorView::ShowFindDialog(bool replace)
{
    // Find and Replace differ in a style fixed at creation, so an open dialog is replaced by a new
    // one.
    if (m_pFindDialog) {
        m_pFindDialog->Destroy();
        m_pFindDialog = nullptr;
    }
    // A selection within one line becomes the search text; one over several lines leaves the
    // previous text in place.
    if (GetSelectionEnd() > GetSelectionStart() && LineFromPosition(GetSelectionStart()) ==
                                                       LineFromPosition(GetSelectionEnd()))
        m_findData.SetFindString(GetSelectedText());
    m_pFindDialog = new wxFindReplaceDialog(this, &m_findData, replace ? "Replace" : "Find",
                                            replace ? wxFR_REPLACEDIALOG : 0);
    // The toolkit makes the frame the dialog's parent: the view listens to
    // the dialog itself.
    m_pFindDialog->Bind(wxEVT_FIND, &CScriptEditorView::onFindEvent, this);
    m_pFindDialog->Bind(wxEVT_FIND_NEXT, &CScriptEditorView::onFindEvent, this);
    m_pFindDialog->Bind(wxEVT_FIND_REPLACE, &CScriptEditorView::onFindEvent, this);
    m_pFindDialog->Bind(wxEVT_FIND_REPLACE_ALL, &CScriptEditorView::onFindEvent, this);
    m_pFindDialog->Bind(wxEVT_FIND_CLOSE, &CScriptEditorView::onFindEvent, this);
    m_pFindDialog->Show();
}

void CScriptEditorView::onFindEvent(wxFindDialogEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_FIND_CLOSE) {
        if (m_pFindDialog)
            m_pFindDialog->Destroy();
        // Forgetting the pointer keeps ShowFindDialog and the destructor from destroying the
        // dialog again.
        m_pFindDialog = nullptr;
        return;
    }
    if (type == wxEVT_FIND || type == wxEVT_FIND_NEXT)
        FindNext(event.GetFindString(), event.GetFlags());
    else if (type == wxEVT_FIND_REPLACE)
        ReplaceAndFindNext(event.GetFindString(), event.GetReplaceString(), event.GetFlags());
    else if (type == wxEVT_FIND_REPLACE_ALL)
        ReplaceAll(event.GetFindString(), event.GetReplaceString(), event.GetFlags());
}

bool CScriptEditorView::ClipboardHasText()
{
    // GTK answers the question of the clipboard's formats while events run,
    // and an update of the Paste command among them asks again: while the
    // clipboard is open the last answer stands.
    static bool hasText = false;
    if (wxTheClipboard->IsOpened())
        return hasText;
    // Opens the clipboard until the function returns. If that fails the answer is no, and the
    // stored answer stays as it was.
    wxClipboardLocker lock;
    if (!lock)
        return false;
    hasText = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT);
    return hasText;
}

void CScriptEditorView::onCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case wxID_FIND:
        ShowFindDialog(false);
        break;
    case wxID_REPLACE:
        ShowFindDialog(true);
        break;
    case wxID_PRINT:
        Print();
        break;
    case wxID_PREVIEW:
        PrintPreview();
        break;
    case wxID_PASTE:
        // Asked again here, as the clipboard may have changed since the command was last enabled.
        if (ClipboardHasText())
            Paste();
        break;
    default:
        event.Skip();
    }
}

// The caller owns the result: Print holds it in a unique_ptr, and PrintPreview hands it to the
// preview object.
wxPrintout* CScriptEditorView::CreatePrintout()
{
    return new CScriptPrintout(this);
}

void CScriptEditorView::Print()
{
    wxPrinter printer;
    std::unique_ptr<wxPrintout> printout(CreatePrintout());
    // The last argument asks for the print dialog before printing.
    printer.Print(this, printout.get(), true);
}

void CScriptEditorView::PrintPreview()
{
    // One printout draws the preview, the other prints from the preview window. The preview owns
    // both, so deleting it on failure frees them.
    auto* preview = new wxPrintPreview(CreatePrintout(), CreatePrintout());
    if (!preview->IsOk()) {
        delete preview;
        return;
    }
    auto* frame = new wxPreviewFrame(preview, wxGetTopLevelParent(this), "Print Preview");
    // Builds the frame's canvas and control bar, so it has to run before Show.
    frame->Initialize();
    frame->Show();
}
