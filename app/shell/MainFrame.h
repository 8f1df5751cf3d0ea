// The main frame: an AUI MDI parent frame under the document manager, with
// the File, Window and Help menus and a status bar.
#pragma once

#include <wx/defs.h>  // before the AUI header, which tests the build options

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

using CMainFrameBase = wxDocParentFrameAny<wxAuiMDIParentFrame>;

class CMainFrame : public CMainFrameBase
{
public:
    explicit CMainFrame(wxDocManager* manager);

    // The title of the main window.
    static constexpr const char* kTitle = "Ostrelva";

private:
    void BuildMenus();
    void OnAbout(wxCommandEvent& event);
};
