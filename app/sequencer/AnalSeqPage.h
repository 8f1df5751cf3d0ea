// The "Sequencer" page of the analyzer project sheets: the project's
// trigger sequencer edited in place as coloured block text. The caret's
// item is worked out by seqpage::CSeqPageLogic; the page shows the choice
// list at the item, filters the keys, commits a typed item before any other
// command and refuses to be left while an item does not go in or a rule
// goes to a state that does not exist.
//
// Buttons and keys: Add State (Ctrl+T), Add Else If (Ctrl+E), Delete,
// Delete All (Ctrl+A), Font (Ctrl+F), Full View (Ctrl+U; Escape leaves it).
// The project window that holds the sheet routes its Edit > Copy, Cut and
// Paste, File > Print and Export to the page while it is the active page;
// the page takes their keys itself too (Ctrl+C, Ctrl+X and Shift+Del,
// Ctrl+V), ahead of the editor control, which would copy or paste text.
#pragma once

#include "app/sequencer/ProjectPageCommands.h"
#include "app/sequencer/PagePrinting.h"
#include "app/sequencer/SeqPageLogic.h"
#include "platform/CString.h"

#include <wx/font.h>
#include <wx/panel.h>

#include <functional>
#include <memory>

class CMnemonicSet;
class CSequencer;
class CSeqTextCtrl;
class wxBookCtrlBase;
class wxButton;
class wxKeyEvent;
class wxSizeEvent;
class wxTopLevelWindow;
class wxListBox;

// What a project hands its Sequencer page.
struct SSeqPageSettings
{
    // The project's sequencer, edited in place (required).
    CSequencer* sequencer = nullptr;
    // The project's capture patterns, whose names the conditions use; the
    // names are read again each time the page is shown. nullptr: "Name1"
    // to "Name8".
    const CMnemonicSet* patterns = nullptr;
    // The board type (2 and more: timer/counter units and OTG events).
    int boardType = 2;
    // Called after every change (the project document's modified flag).
    std::function<void()> setModified;
    // The editor's font (the trace display's); the control's own when
    // invalid.
    wxFont font;
};

class CAnalSeqPage : public wxPanel, public IProjectPageCommands, private seqpage::IPageUi
{
public:
    // Button ids.
    enum : int
    {
        idAddElseIf = 1862,
        idAddState = 1863,
        idDelete = 1864,
        idFont = 1865,
        idFullScreen = 1866,
        idDeleteAll = 1868,
        idChoiceList = 1792,
        idEditor = 1859,
        idMarker = 1861,
    };

    CAnalSeqPage(wxWindow* parent, const SSeqPageSettings& settings);
    ~CAnalSeqPage() override;

    // Rebuilds the text from the sequencer (after the project was loaded
    // again).
    void RebuildView();
    // Hides the choice list and commits the typed item; then refuses when a
    // rule goes to a state that does not exist. Shows the message and
    // returns FALSE when the page must not be left.
    BOOL CanLeave();
    // Applies a typed item; FALSE (after its message) when it does not go in.
    BOOL CommitPendingEdit();
    // Called when the page is shown (names refreshed, text drawn).
    void OnSetActive();

    // The commands of the buttons and keys.
    void AddState();
    void AddElseIf();
    void Delete();
    void DeleteAll();
    void ChooseFont();
    void ToggleFullScreen();
    bool IsFullScreen() const { return m_fullScreen; }

    // Edit commands of the project window: one state through the clipboard
    // (format "Sequencer Page"). Nothing happens in full view.
    bool CanCopy() const;
    bool CanCut() const;
    bool CanPaste() const;
    void Copy();
    void Cut();
    void Paste();
    // The print dialog, then the text 60 lines a page.
    void Print();
    // Asks for a text file ("Export") and writes the text export into it;
    // a file that cannot be written is named in a message.
    void Export();
    // Writes the text export (header, date, cleaned text); the platform's
    // file exception when the file cannot be written.
    void ExportText(const CString& path);
    // In tests: a job that fails before any dialog (no printer) instead of
    // the toolkit's printer.
    pageprint::PrintRunner m_print;

    // The project window's commands: Cut, Copy, Paste, Print and Export.
    bool CanDoPageCommand(pagecmd::ECommand command) const override;
    void DoPageCommand(pagecmd::ECommand command) override;
    bool ExportPageText(const CString& path) override;

    seqpage::CSeqPageLogic& GetLogic() { return *m_logic; }
    CSeqTextCtrl* GetEditor() const { return m_editor; }
    wxListBox* GetChoiceList() const { return m_list; }
    wxButton* GetButton(int id) const;
    wxWindow* GetMarker() const { return m_marker; }
    // The marker's top within the marker strip.
    int GetMarkerY() const { return m_markerY; }
    bool IsPending() const { return m_pending; }

private:
    int AskStateIndex(int proposed) override;

    void layout();
    void redrawAll();
    void status(const char* text);
    void placeMarker(int offset);
    void enterItem(int offset, bool click, bool openList);
    void showList(bool wholeItem, bool afterOperand);
    void hideList();
    void applyChoice();
    CString itemText() const;
    void onCharHook(wxKeyEvent& event);
    void onEditorKeyDown(wxKeyEvent& event);
    void onEditorKeyUp(wxKeyEvent& event);
    void onEditorClick();
    void caretMoved(bool openList);
    void refreshNames();
    void onFrameSize(wxSizeEvent& event);
    // Shows the current state with the caret and the marker at its name.
    void showCurrentState();

    SSeqPageSettings m_settings;
    std::unique_ptr<seqpage::CSeqPageLogic> m_logic;
    wxPanel* m_body = nullptr;
    CSeqTextCtrl* m_editor = nullptr;
    wxListBox* m_list = nullptr;
    wxWindow* m_marker = nullptr;
    int m_markerY = 0;
    wxButton* m_buttons[6] = {};
    bool m_fullScreen = false;
    bool m_activated = false;
    // The item under edit.
    bool m_pending = false;
    int m_itemStart = 0;
    bool m_wholeItem = true;
    bool m_afterOperand = false;
    int m_termStart = 0;
    // The end of a term chosen by a click; -1: the term runs to the caret.
    int m_termEnd = -1;
    int m_openParens = 0;
    // While the page fills the frame: the frame and the windows hidden.
    wxTopLevelWindow* m_fullScreenFrame = nullptr;
    std::vector<wxWindow*> m_hiddenForFullScreen;
};

// Adds a Sequencer page to a project's sheet (as its last page, titled
// "Sequencer"); the page checks its items when the user leaves it for
// another page of the sheet.
CAnalSeqPage* AddSequencerPage(wxBookCtrlBase* sheet, const SSeqPageSettings& settings);
