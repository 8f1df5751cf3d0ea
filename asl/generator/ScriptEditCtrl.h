// The script editors: styled text controls that colour an ASL script as
// the user types (keywords, constants, comments, numbers and strings each
// in their colour and bold flag, given as 0x00BBGGRR), correct the case of
// keywords and constants to their list spelling, and recolour, after each
// edit, the lines it touched (a token never crosses a line end, so the
// touched lines are all that can change).
//
// CScriptStyledText is what both editors share; CScriptEditCtrl is the
// editor of dialogs (Tab inserts a tab, Ctrl+Tab moves on in the dialog).
#pragma once

#include "asl/generator/ScriptColouring.h"
#include "asl/generator/ScriptEditor.h"

#include <wx/stc/stc.h>

#include <string>

// 0x00BBGGRR as a colour.
wxColour ColourOfColorref(uint32_t colorref);

class CScriptStyledText : public wxStyledTextCtrl, public IScriptEditor
{
public:
    CScriptStyledText(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0);

    // Set-up (the owner calls them once): the monospaced font, tab stops,
    // CR LF for new lines, no margins of the control's own.
    void Initialize();
    void SetCaseSensitive(bool on);
    void SetCaseCorrection(bool on);
    void SetStringDelimiters(const std::string& delimiters);
    void SetCommentChars(char first, char second);
    void SetCommentWord(const std::string& word);
    void AddKeywords(const std::string& words);
    void AddConstants(const std::string& words);
    void SetKeywordColor(uint32_t colorref, bool bold) { setLook(StyleKeyword, colorref, bold); }
    void SetConstantColor(uint32_t colorref, bool bold) { setLook(StyleConstant, colorref, bold); }
    void SetCommentColor(uint32_t colorref, bool bold) { setLook(StyleComment, colorref, bold); }
    void SetNumberColor(uint32_t colorref, bool bold) { setLook(StyleNumber, colorref, bold); }
    void SetStringColor(uint32_t colorref, bool bold) { setLook(StyleString, colorref, bold); }
    void SetLook(ScriptStyle style, uint32_t colorref, bool bold) { setLook(style, colorref, bold); }
    SStyleLook GetLook(ScriptStyle style) const { return m_looks[style]; }
    const CColouringRules& Rules() const { return m_rules; }

    // Colouring: everything, the lines that hold positions a to b, or the
    // lines from..to (0-based, inclusive).
    void ColorAll();
    void ColorLines(int a, int b);
    void ColorLineRange(int firstLine, int lastLine);
    // Recolours now the lines edits touched since the last pass (it also
    // runs by itself once the edit's events are through).
    void RecolourPending();
    bool HasPendingRecolour() const { return m_pendingFirst >= 0; }

    // IScriptEditor.
    std::string GetScriptText() const override;
    void SetScriptText(const std::string& text) override;
    void SelectRange(int from, int to) override;
    void GetSelectedRange(int& from, int& to) const override;
    void ReplaceSelectedText(const std::string& text) override;
    int LineStartOffset(int line) const override;
    int CurrentLineNumber() const override;

    // The text of a line without its line end.
    std::string LineText(int line) const;

protected:
    // Called after each change of the text by an edit (not by colouring).
    virtual void OnScriptTextChanged() {}

private:
    void setLook(ScriptStyle style, uint32_t colorref, bool bold);
    void onModified(wxStyledTextEvent& event);

    CColouringRules m_rules;
    SStyleLook m_looks[ScriptStyleCount];
    bool m_bColouring = false;
    int m_pendingFirst = -1, m_pendingLast = -1;
    bool m_bFlushQueued = false;
};

class CScriptEditCtrl : public CScriptStyledText
{
public:
    CScriptEditCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);

    // The generator's set-up: not case-sensitive, strings in double quotes,
    // "/" starts a line comment, the ASL keywords.
    void SetUpForAsl();

private:
    void onKeyDown(wxKeyEvent& event);
};
