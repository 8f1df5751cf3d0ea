// The main frame: an AUI MDI parent frame under the document manager, with
// the File, Window and Help menus and a status bar. It sets up the trace
// item pools from the cache-memory setting when it is constructed and
// releases them when its window is destroyed.
#pragma once

#include <wx/defs.h>  // before the AUI header, which tests the build options

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

using CMainFrameBase = wxDocParentFrameAny<wxAuiMDIParentFrame>;

class CMainFrame : public CMainFrameBase
{
public:
    explicit CMainFrame(wxDocManager* manager);
    ~CMainFrame() override;

    // The title of the main window.
    static constexpr const char* kTitle = "Ostrelva";

private:
    void BuildMenus();

    // The menu id of Tools > Compare Files.
    int m_compareFilesId = wxID_ANY;
    // The menu id of Tools > Display Setting.
    int m_displaySettingId = wxID_ANY;
    void OnAbout(wxCommandEvent& event);
    // Edits the application's display settings and saves them on OK.
    void OnDisplaySetting(wxCommandEvent& event);
};
