// CAnalNotePage: the "Project Note" page of the analyzer project windows:
// the date and time of the note's last change above a multi-line rich text
// control holding the note. Every keystroke writes the note and the time
// into the project settings and marks the project modified; the shown
// date and time follow the next time the page becomes active. The page
// prints the note (wrapped at the page's width, on as many pages as it
// takes) and writes it as text for its window's Print and Export, and
// takes its window's Copy, Cut and Paste.
#pragma once

#include "app/projects/capture/ProjectPageActions.h"

#include <functional>
#include <wx/panel.h>

class CAnalPrjSettings;
class wxDocument;
class wxTextCtrl;

class CAnalNotePage : public wxPanel, public CProjectPageActions
{
public:
    static constexpr const char* kTitle = "Project Note";
    static constexpr const char* kTextInvalid = "Note's format is invalid";
    enum : int
    {
        ID_NOTE = 1277,
        ID_DATE = 1368,
        ID_TIME = 1366
    };

    CAnalNotePage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings);
    ~CAnalNotePage() override;

    // The page became the active one: the date and time shown again.
    void OnSetActive();
    wxTextCtrl* GetNoteEdit() const { return m_pNote; }
    wxTextCtrl* GetDateEdit() const { return m_pDate; }
    wxTextCtrl* GetTimeEdit() const { return m_pTime; }

    // The note's context menu: Undo, Cut, Copy, Paste, Select All.
    static const std::vector<std::pair<int, const char*>>& ContextMenuItems();

    bool CanPrint() const override { return true; }
    void Print() override;
    wxPrintout* MakePrintout() override;
    bool CanExport() const override { return true; }
    bool SaveAsText(const CString& path, CString& error) override;
    bool CanEdit() const override { return true; }
    void Copy() override;
    void Cut() override;
    void Paste() override;

private:
    void onNoteChanged(wxCommandEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    void showTime();

    wxDocument* m_pDoc;
    CAnalPrjSettings* m_pSettings;
    wxTextCtrl* m_pNote = nullptr;
    wxTextCtrl* m_pDate = nullptr;
    wxTextCtrl* m_pTime = nullptr;
};
