// CScriptEditorView: the script editor of the generator's form: it colours
// the script as CScriptEditCtrl does, drives a line-number margin, offers
// find and replace, printing and paste, and tells its parent window by
// events (EVT_SCRIPT_EDITOR_COMMAND, the command in GetInt()) when the
// text changed (ScriptChanged, each change) and when the user left it after
// a change (CompileScript, the generator's Compile command).
#pragma once

#include "asl/generator/LineNumberMargin.h"
#include "asl/generator/ScriptEditCtrl.h"

#include <wx/fdrepdlg.h>
#include <wx/print.h>

wxDECLARE_EVENT(EVT_SCRIPT_EDITOR_COMMAND, wxCommandEvent);

class CScriptEditorView : public CScriptStyledText
{
public:
    enum ParentCommand : int
    {
        ScriptChanged = 4000,
        CompileScript = 32788
    };
    // The view's own command ids (its keys: Ctrl+F find, Ctrl+H replace,
    // F3 find next, Ctrl+P print; the toolkit's ids).
    // The constants the view adds to the keyword colouring.
    static const char* Constants() { return kScriptEditorConstants; }

    CScriptEditorView(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize);
    ~CScriptEditorView() override;

    // The generator's set-up: "/" starts a comment (in place of the
    // apostrophe), the comment word "rem", the ASL keywords once more.
    void SetUpForGenerator();

    void SetLineNumberMargin(CLineNumberMargin* margin);
    CLineNumberMargin* GetLineNumberMargin() const { return m_pMargin; }
    // Selects the line (from 0) and makes it the margin's current line.
    void SelectLine(int line);
    int GetLineStart(int line) const;
    // The line's characters with its line end (0 past the last line).
    int LineLengthWithEnd(int line) const;
    // The margin's first line, line height and current line from the text.
    void UpdateMargin();
    void UpdateCurrentLine();
    // The parent's Compile command.
    void Compile() { sendParent(CompileScript); }

    // Find and replace, as the dialog's buttons do them. flags: wxFR_DOWN,
    // wxFR_WHOLEWORD, wxFR_MATCHCASE. False (after the not-found message)
    // when the text does not occur.
    bool FindNext(const wxString& what, int flags);
    bool ReplaceAndFindNext(const wxString& what, const wxString& with, int flags);
    // The number of replacements; the not-found message when none.
    int ReplaceAll(const wxString& what, const wxString& with, int flags);
    // Opens the find (or find-and-replace) dialog.
    void ShowFindDialog(bool replace);
    wxFindReplaceDialog* GetFindDialog() const { return m_pFindDialog; }

    // Whether the clipboard holds text (Paste is enabled then).
    static bool ClipboardHasText();

    // A printout of the text, with margins of half an inch.
    wxPrintout* CreatePrintout();
    void Print();
    void PrintPreview();

protected:
    void OnScriptTextChanged() override;

private:
    void sendParent(int command);
    void notFound(const wxString& what);
    int findFrom(const wxString& what, int flags, int from, bool down);
    void onKillFocus(wxFocusEvent& event);
    void onUpdateUi(wxStyledTextEvent& event);
    void onFindEvent(wxFindDialogEvent& event);
    void onCommand(wxCommandEvent& event);

    int m_nSavedCaret = 0;
    bool m_bChangedSinceFocus = false;
    CLineNumberMargin* m_pMargin = nullptr;
    bool m_bShowNotFound = true;
    int m_nLineHeight = 18;
    wxFindReplaceData m_findData{wxFR_DOWN};
    wxFindReplaceDialog* m_pFindDialog = nullptr;
};
