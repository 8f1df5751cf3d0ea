// CAnalExrSplitsPage: the "Exerciser Program" page of the advanced capture
// and custom project sheets. It is a frame for the program editor pane,
// which it lays over its whole area; it binds the pane to the project's
// program whenever the page becomes active and passes the sheet's and the
// form view's commands (full screen, the end of a cell edit, the view
// switch around saving, clearing the program) on to the pane.
#pragma once

#include "app/sequencer/ProjectPageCommands.h"

#include <wx/panel.h>

class CAnalPrjSettings;
class CExrProgramPane;
class CTransferList;
class wxBookCtrlEvent;
class wxDocument;
class wxNotebook;

class CAnalExrSplitsPage : public wxPanel, public IProjectPageCommands
{
public:
    static constexpr const char* kTitle = "Exerciser Program";

    // The page over a project's settings; document is marked modified
    // after edits (may be null).
    CAnalExrSplitsPage(wxWindow* parent, wxDocument* document, CAnalPrjSettings* settings);
    ~CAnalExrSplitsPage() override;

    CExrProgramPane* GetPane() const { return m_pPane; }
    CAnalPrjSettings* GetSettings() const { return m_pSettings; }

    // The page became active: the pane is bound to the program again,
    // keeping the user's Add or Insert choice.
    void OnSetActive();
    // Binds the pane to the program, refreshes the rows and sets the speed
    // box from the program's speed.
    bool OnApply();
    // The page is left: an edit in progress is committed.
    bool OnKillActive();
    void EndCellEdit();
    void ToggleFullScreen();
    // Around saving a project shown split by split: saving 1 shows it
    // transfer by transfer while it is written, 0 restores the split view.
    void SetSaveView(bool saving);
    // Empties the program.
    void ClearProgram();
    // The project closes: the pane drops the program's rows while the
    // program is still there.
    void ReleaseProject() override;

    // The project window's commands: Undo, Redo, Full Screen, Paste, Import
    // Program, Print, Print Preview and Export.
    bool CanDoPageCommand(pagecmd::ECommand command) const override;
    void DoPageCommand(pagecmd::ECommand command) override;
    // Export: the program's transfers as text (false when not written).
    bool ExportPageText(const CString& path) override;

private:
    void onPageChanged(wxBookCtrlEvent& event);
    void onPageChanging(wxBookCtrlEvent& event);
    // File > Print and Print Preview of the program.
    void printProgram();
    void previewProgram();

    // The sheet the page is in (nullptr outside a notebook).
    wxNotebook* m_pSheet = nullptr;
    CAnalPrjSettings* m_pSettings = nullptr;
    CExrProgramPane* m_pPane = nullptr;
};

// Makes the page under a notebook; the sheets' page makers call it.
CAnalExrSplitsPage* MakeExerciserProgramPage(wxWindow* parent, wxDocument* document, CAnalPrjSettings* settings);
