/*
 * Keeps a styled text control coloured while its text changes. An edit reaches onModified, which
 * only widens the range of pending lines and queues one RecolourPending for when the event is
 * over; that hands the range to ColorLineRange, which scans the lines, respells words and applies
 * the styles. m_bColouring marks changes the class makes itself, so that they are not taken for
 * edits. The rule setters leave text already shown as it is until a colouring pass such as
 * ColorAll.
 */
#include "asl/generator/ScriptEditCtrl.h"

#include <algorithm>

wxColour ColourOfColorref(uint32_t colorref)
{
    // The lowest byte is red: 0xFF0000 splits into red 0, green 0 and blue 255, which is blue.
    return wxColour(static_cast<unsigned char>(colorref & 0xFF), static_cast<unsigned char>((colorref >> 8) & 0xFF),
                    static_cast<unsigned char>((colorref >> 16) & 0xFF));
}

CScriptStyledText::CScriptStyledText(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style)
    : wxStyledTextCtrl(parent, id, pos, size, style)
{
    // These are only stored here; Initialize passes them to the control.
    m_looks[StylePlain] = {0x000000, false};
    m_looks[StyleComment] = {0x008000, false};
    m_looks[StyleNumber] = {0xFF00FF, false};
    m_looks[StyleString] = {0xFF00FF, false};
    m_looks[StyleKeyword] = {0xFF0000, false};
    m_looks[StyleConstant] = {0x000000, true};
    // The control colours nothing itself: the styles are ours.
    SetLexer(wxSTC_LEX_CONTAINER);
    Bind(wxEVT_STC_MODIFIED, &CScriptStyledText::onModified, this);
    // Leaves out style changes, so colouring does not report itself as a modification.
    SetModEventMask(wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT);
}

void CScriptStyledText::Initialize()
{
    wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New"));
    if (!font.IsOk())
        font = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, *wxBLACK);
    StyleSetBackground(wxSTC_STYLE_DEFAULT, *wxWHITE);
    // Copies the default style to all the others. It must come after the default font and colours
    // are set and before setLook, whose colours it would wipe out.
    StyleClearAll();
    for (int style = 0; style < ScriptStyleCount; ++style)
        setLook(static_cast<ScriptStyle>(style), m_looks[style].colorref, m_looks[style].bold);
    SetTabWidth(4);
    SetUseTabs(true);
    SetEOLMode(wxSTC_EOL_CRLF);
    for (int margin = 0; margin < 5; ++margin)
        SetMarginWidth(margin, 0);
}

// The copy in m_looks is what GetLook returns and what Initialize applies again after resetting
// the styles.
void CScriptStyledText::setLook(ScriptStyle style, uint32_t colorref, bool bold)
{
    m_looks[style] = {colorref, bold};
    StyleSetForeground(style, ColourOfColorref(colorref));
    StyleSetBold(style, bold);
}

void CScriptStyledText::SetCaseSensitive(bool on)
{
    m_rules.SetCaseSensitive(on);
}

void CScriptStyledText::SetCaseCorrection(bool on)
{
    m_rules.SetCaseCorrection(on);
}

void CScriptStyledText::SetStringDelimiters(const std::string& delimiters)
{
    m_rules.SetStringDelimiters(delimiters);
}

void CScriptStyledText::SetCommentChars(char first, char second)
{
    m_rules.SetCommentChars(first, second);
}

void CScriptStyledText::SetCommentWord(const std::string& word)
{
    m_rules.SetCommentWord(word);
}

void CScriptStyledText::AddKeywords(const std::string& words)
{
    m_rules.AddKeywords(words);
}

void CScriptStyledText::AddConstants(const std::string& words)
{
    m_rules.AddConstants(words);
}

void CScriptStyledText::ColorAll()
{
    // The full pass covers the pending lines too; a flush already queued then finds nothing to do.
    m_pendingFirst = m_pendingLast = -1;
    ColorLineRange(0, GetLineCount() - 1);
}

void CScriptStyledText::ColorLines(int a, int b)
{
    ColorLineRange(LineFromPosition(std::min(a, b)), LineFromPosition(std::max(a, b)));
}

// Works on whole lines, since the scanner has to start at a line start. Line numbers out of range
// are pulled to the nearest existing line, and a last line before the first is raised to it.
void CScriptStyledText::ColorLineRange(int firstLine, int lastLine)
{
    const int lines = GetLineCount();
    firstLine = std::clamp(firstLine, 0, lines - 1);
    lastLine = std::clamp(lastLine, firstLine, lines - 1);
    const int from = PositionFromLine(firstLine);
    // The last line has no following line start, so the text length ends the range.
    const int to = lastLine + 1 < lines ? PositionFromLine(lastLine + 1) : GetLength();
    if (from >= to)
        return;
    // Must be set before the replacements below, which raise modification events and would
    // otherwise queue another pass.
    m_bColouring = true;
    // Raw bytes, because the control's positions count bytes and the offsets of the runs have to
    // match them in non-ASCII text.
    const wxCharBuffer raw = GetTextRangeRaw(from, to);
    const std::string text(raw.data(), static_cast<size_t>(to - from));
    std::vector<CColouringRules::SRun> runs;
    std::vector<CColouringRules::SCorrection> corrections;
    m_rules.Scan(text, runs, corrections);
    // The list spelling replaces a word typed in another case; it is as long
    // as the word, so the runs stay where they are.
    for (const CColouringRules::SCorrection& correction : corrections) {
        // Scan's offsets count from the start of the range: a correction of 8 characters at 10 in
        // a range starting at 100 replaces 110 to 118.
        SetTargetRange(from + correction.from, from + correction.from + static_cast<int>(correction.spelling.size()));
        ReplaceTargetRaw(correction.spelling.data(), static_cast<int>(correction.spelling.size()));
    }
    // Styling follows the replacements because newly inserted text does not keep the old style.
    // Each SetStyling goes on where the last one stopped, which works only because the runs leave
    // no gaps.
    StartStyling(from);
    for (const CColouringRules::SRun& run : runs)
        SetStyling(run.to - run.from, run.style);
    m_bColouring = false;
}

void CScriptStyledText::onModified(wxStyledTextEvent& event)
{
    event.Skip();
    if (m_bColouring)
        return;
    const int type = event.GetModificationType();
    if (!(type & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)))
        return;
    const int position = event.GetPosition();
    const int first = LineFromPosition(position);
    // An insertion may span several lines; after a deletion only the line where the text closed up
    // is left to recolour.
    const int last = (type & wxSTC_MOD_INSERTTEXT) ? LineFromPosition(position + event.GetLength()) : first;
    if (m_pendingFirst < 0) {
        m_pendingFirst = first;
        m_pendingLast = last;
    } else {
        // Lines an edit adds or removes above the pending end move it.
        if (first <= m_pendingLast)
            m_pendingLast = std::max(m_pendingLast + event.GetLinesAdded(), first);
        m_pendingFirst = std::min(m_pendingFirst, first);
        m_pendingLast = std::max(m_pendingLast, last);
    }
    // The text cannot change while the control reports a change: the
    // recolouring (and its case corrections) runs once the edit is through.
    if (!m_bFlushQueued) {
        // However many edits arrive before the flush runs, one call handles them all.
        m_bFlushQueued = true;
        CallAfter([this] {
            m_bFlushQueued = false;
            RecolourPending();
        });
    }
    // Runs before the recolouring, so an override still sees words in the case they were typed.
    OnScriptTextChanged();
}

void CScriptStyledText::RecolourPending()
{
    if (m_pendingFirst < 0)
        return;
    const int first = m_pendingFirst, last = m_pendingLast;
    // Cleared before colouring, so the range is handled once.
    m_pendingFirst = m_pendingLast = -1;
    ColorLineRange(first, last);
}

std::string CScriptStyledText::GetScriptText() const
{
    auto* self = const_cast<CScriptStyledText*>(this);
    const int length = self->GetLength();
    const wxCharBuffer raw = self->GetTextRangeRaw(0, length);
    // The explicit length keeps zero bytes inside the text.
    return std::string(raw.data(), static_cast<size_t>(length));
}

void CScriptStyledText::SetScriptText(const std::string& text)
{
    // Hides the clearing and the insertion from onModified, so that one ColorAll and one
    // OnScriptTextChanged stand for the whole change. ColorAll may respell words, so GetScriptText
    // can differ in case from what was passed in.
    m_bColouring = true;
    ClearAll();
    AddTextRaw(text.data(), static_cast<int>(text.size()));
    m_bColouring = false;
    SetSelection(0, 0);
    ColorAll();
    OnScriptTextChanged();
}

// A negative or too large end means the end of the text, so (0, -1) selects everything; ends in
// reverse order are swapped.
void CScriptStyledText::SelectRange(int from, int to)
{
    const int length = GetLength();
    if (to < 0 || to > length)
        to = length;
    from = std::clamp(from, 0, length);
    SetSelection(std::min(from, to), std::max(from, to));
}

void CScriptStyledText::GetSelectedRange(int& from, int& to) const
{
    from = GetSelectionStart();
    to = GetSelectionEnd();
}

// With nothing selected this inserts at the caret. The change goes through onModified like typing,
// so it is recoloured and reported.
void CScriptStyledText::ReplaceSelectedText(const std::string& text)
{
    const int from = GetSelectionStart();
    SetTargetRange(from, GetSelectionEnd());
    ReplaceTargetRaw(text.data(), static_cast<int>(text.size()));
    const int end = from + static_cast<int>(text.size());
    SetSelection(end, end);
}

int CScriptStyledText::LineStartOffset(int line) const
{
    if (line <= 0)
        return 0;
    if (line >= GetLineCount())
        return -1;
    return PositionFromLine(line);
}

int CScriptStyledText::CurrentLineNumber() const
{
    return LineFromPosition(GetSelectionStart()) + 1;
}

std::string CScriptStyledText::LineText(int line) const
{
    auto* self = const_cast<CScriptStyledText*>(this);
    const int from = PositionFromLine(line);
    const int to = GetLineEndPosition(line);
    if (from < 0 || to <= from)
        return {};
    const wxCharBuffer raw = self->GetTextRangeRaw(from, to);
    return std::string(raw.data(), static_cast<size_t>(to - from));
}

// wxWANTS_CHARS is what lets Tab reach onKeyDown instead of moving the focus in the dialog.
CScriptEditCtrl::CScriptEditCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CScriptStyledText(parent, id, pos, size, wxWANTS_CHARS | wxBORDER_SUNKEN)
{
    Initialize();
    Bind(wxEVT_KEY_DOWN, &CScriptEditCtrl::onKeyDown, this);
}

// The words are added to those already listed, and text already in the control needs a ColorAll
// afterwards.
void CScriptEditCtrl::SetUpForAsl()
{
    SetCaseSensitive(false);
    SetStringDelimiters("\"");
    SetCommentChars('/', 0);
    AddKeywords(kAslKeywordList);
}

void CScriptEditCtrl::onKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_TAB && !event.ShiftDown() && !event.AltDown()) {
        if (event.ControlDown()) {
            // Ctrl+Tab belongs to the dialog.
            Navigate(wxNavigationKeyEvent::IsForward);
            return;
        }
        // A selection, even one over several lines, is replaced by the tab and not indented.
        // Shift+Tab and Alt+Tab are passed on below.
        ReplaceSelectedText("\t");
        return;
    }
    event.Skip();
}
