// The sequencer page's text control: a styled text control that shows the
// sequencer text with its marker glyphs and colours, read-only unless the
// page opens an item for typing. Positions of the page are offsets into the
// 8-bit sequencer text (one byte a character); the control converts them.
#pragma once

#include "platform/CString.h"

#include <wx/stc/stc.h>

#include <vector>

class CSeqTextCtrl : public wxStyledTextCtrl
{
public:
    CSeqTextCtrl(wxWindow* parent, wxWindowID id);

    // Every style takes the face and size; colours and weights stay.
    void SetEditorFont(const wxFont& font);
    const wxFont& GetEditorFont() const { return m_font; }

    // Replaces the whole text with redrawing frozen; the caret and the top
    // line stay where they were as far as the new text allows.
    void SetModelText(const CString& text, const std::vector<CString>& stateNames);
    CString GetModelText();
    // Replaces text[start, end) (offsets of the sequencer text).
    void ReplaceModelRange(int start, int end, const CString& text);
    // Colours the whole text again.
    void Recolour();
    void SetStateNames(const std::vector<CString>& names) { m_stateNames = names; }

    int ToModel(int position);
    int ToPosition(int offset);
    int GetModelCaret() { return ToModel(GetCurrentPos()); }
    void SetModelCaret(int offset);
    // The client point of an offset's character (its top left).
    wxPoint PointOfOffset(int offset) { return PointFromPosition(ToPosition(offset)); }

private:
    wxFont m_font;
    std::vector<CString> m_stateNames;
};
