/*
 * Shows the 8-bit sequencer text as UTF-8 and converts between two ways of counting it: a model
 * offset counts characters, a control position counts UTF-8 bytes. Text goes in through ToDisplay
 * and comes back through FromDisplay. SetModelText and ReplaceModelRange lift the read-only state
 * for the change, put it back and end up in Recolour, which reads the new text and m_stateNames,
 * so both must be in place by then.
 */
#include "app/sequencer/SeqTextCtrl.h"

#include "app/sequencer/SeqTextColouring.h"

using namespace seqpage;

CSeqTextCtrl::CSeqTextCtrl(wxWindow* parent, wxWindowID id)
    : wxStyledTextCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN)
{
    SetCodePage(wxSTC_CP_UTF8);
    SetLexer(wxSTC_LEX_CONTAINER);
    for (int margin = 0; margin < 5; ++margin)
        SetMarginWidth(margin, 0);
    SetWrapMode(wxSTC_WRAP_NONE);
    SetTabWidth(4);
    UsePopUp(wxSTC_POPUP_NEVER);
    SetUndoCollection(false);
    // A new state's first line can become the top line even near the end.
    SetEndAtLastLine(false);
    // The page's own Ctrl keys (Add State, Add Else If, Font, Full Screen,
    // Delete All) are not the control's.
    for (int key : {'T', 'E', 'F', 'U', 'A'}) {
        CmdKeyClear(key, wxSTC_KEYMOD_CTRL);
        CmdKeyClear(key, wxSTC_KEYMOD_CTRL | wxSTC_KEYMOD_SHIFT);
    }
    SetEditorFont(wxFont(wxFontInfo(11).Family(wxFONTFAMILY_ROMAN)));
    SetReadOnly(true);
}

void CSeqTextCtrl::SetEditorFont(const wxFont& font)
{
    m_font = font;
    StyleSetFont(wxSTC_STYLE_DEFAULT, m_font);
    // StyleClearAll copies the default style over all others, so it runs after the default has its
    // font and before the loop sets colours and weights.
    StyleClearAll();
    for (int s = 0; s < StyleCount; ++s) {
        const SStyleLook& look = StyleLook(static_cast<Style>(s));
        StyleSetFont(s, m_font);
        StyleSetForeground(s, wxColour(look.red, look.green, look.blue));
        StyleSetBold(s, look.bold);
    }
    Colourise(0, -1);
    Recolour();
}

int CSeqTextCtrl::ToModel(int position)
{
    return CountCharacters(0, position);
}

int CSeqTextCtrl::ToPosition(int offset)
{
    if (offset <= 0)
        return 0;
    const int length = GetLength();
    // PositionRelative gives 0 when the count runs past the end, which would send an offset beyond
    // the text to its start.
    if (offset >= CountCharacters(0, length))
        return length;
    return PositionRelative(0, offset);
}

void CSeqTextCtrl::SetModelCaret(int offset)
{
    const int position = ToPosition(offset);
    SetSelection(position, position);
}

CString CSeqTextCtrl::GetModelText()
{
    const wxCharBuffer utf8 = GetTextRaw();
    return FromDisplay(std::string(utf8.data() ? utf8.data() : ""));
}

void CSeqTextCtrl::SetModelText(const CString& text, const std::vector<CString>& stateNames)
{
    m_stateNames = stateNames;
    // The caret is kept as a model offset, because glyphs of another byte length before it would
    // shift its byte position.
    const int caret = GetModelCaret();
    const int top = GetFirstVisibleLine();
    const bool readOnly = GetReadOnly();
    Freeze();
    SetReadOnly(false);
    SetTextRaw(ToDisplay(text).c_str());
    SetReadOnly(readOnly);
    Recolour();
    SetFirstVisibleLine(top);
    SetModelCaret(caret);
    Thaw();
}

void CSeqTextCtrl::ReplaceModelRange(int start, int end, const CString& text)
{
    const bool readOnly = GetReadOnly();
    SetReadOnly(false);
    SetTargetStart(ToPosition(start));
    SetTargetEnd(ToPosition(end));
    ReplaceTargetRaw(ToDisplay(text).c_str());
    SetReadOnly(readOnly);
    Recolour();
}

void CSeqTextCtrl::Recolour()
{
    const CString text = GetModelText();
    const std::vector<BYTE> styles = ColourStyles(text, m_stateNames);
    StartStyling(0);
    // Runs of one style; a marker glyph takes the bytes of its UTF-8 form.
    int i = 0;
    const int n = text.GetLength();
    while (i < n) {
        int j = i;
        while (j < n && styles[static_cast<size_t>(j)] == styles[static_cast<size_t>(i)])
            ++j;
        // SetStyling counts bytes, so the run is measured in positions: a lone ⊕ has j - i = 1 but
        // takes 3 bytes.
        const int bytes = ToPosition(j) - ToPosition(i);
        SetStyling(bytes, styles[static_cast<size_t>(i)]);
        i = j;
    }
}
