// The project windows' settings and note pages as the shell makes them
// (the board facts and the services of the program handed in), and the
// routes of a project window's File > Export and Edit > Copy, Cut and Paste
// to its active page.
#pragma once

#include "app/projects/capture/SettingPageRules.h"

#include <functional>
#include <vector>

class CAnalPrjSettings;
class CCustomPrjTemplateInfo;
class wxDocument;
class wxFrame;
class wxMenuItem;
class wxWindow;

namespace projectpages {

// The settings page of a project of the kind given (settingpage::EProjectKind);
// in a custom project with its template, whose components decide which
// controls are on. Without secondPortControls the second port's controls
// stay off (the performance projects' sheets).
wxWindow* MakeSettingPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings, int kind,
                          const CCustomPrjTemplateInfo* templateInfo = nullptr, bool secondPortControls = true);
wxWindow* MakeNotePage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings);

// Calls onShown each time the book control a page lies on (its parent)
// brings the page to the front; nothing when the parent is no book.
void CallWhenShown(wxWindow* page, wxWindow* parent, std::function<void()> onShown);

// The command number of Export.
constexpr int kExportCommand = 1003;
constexpr const char* kExportFilter = "Text File (*.txt)|*.txt||";

// Export of a page: whether it offers it now, and the Save dialog (title
// "Export") then the page's text file; a file that could not be written is
// told with the page's reason where it gives one.
bool CanExportPage(wxWindow* page);
void ExportPage(wxWindow* page, wxWindow* dialogParent);

// Binds Export, Copy, Cut and Paste on a project window's frame and puts
// Print, Print Preview and Export into the main window's File menu while
// that window is the active one (the view takes Print and Print Preview:
// CProjectFormView::bindPagePrinting).
class CPageCommandRoutes
{
public:
    // activePage: the window of the page the project window shows now;
    // modified: marks the project modified (after Cut and Paste).
    CPageCommandRoutes(wxFrame* frame, std::function<wxWindow*()> activePage, std::function<void()> modified);
    ~CPageCommandRoutes();
    CPageCommandRoutes(const CPageCommandRoutes&) = delete;
    CPageCommandRoutes& operator=(const CPageCommandRoutes&) = delete;

    // The project window became active (true) or gave that up.
    void Install(bool install);
    // A further File menu item of the window, put in and taken out with the
    // others (its command is bound by the window).
    void AddFileItem(int id, const char* text, const char* help);
    // A further Edit menu item, at the top of that menu (in the order added,
    // a separator below them).
    void AddEditItem(int id, const char* text, const char* help);
    // The active page's Export: a Save dialog, then the page's text file.
    void Export();

private:
    wxFrame* m_pFrame;
    std::function<wxWindow*()> m_activePage;
    std::function<void()> m_modified;
    wxMenuItem* m_pPrintItem = nullptr;
    wxMenuItem* m_pExportItem = nullptr;
    wxMenuItem* m_pPreviewItem = nullptr;
    struct SMenuItem
    {
        int id;
        const char* text;
        const char* help;
        wxMenuItem* item = nullptr;
    };
    void addItem(std::vector<SMenuItem>& items, int id, const char* text, const char* help);
    std::vector<SMenuItem> m_fileItems;
    std::vector<SMenuItem> m_editItems;
    wxMenuItem* m_pEditSeparator = nullptr;
};

} // namespace projectpages
