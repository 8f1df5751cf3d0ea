// CProjectPaneHolder: the main frame's holder of the project side bar. It
// creates the bar docked at the frame's left edge (an AUI pane) and shows
// or hides it when the operating mode changes.
#pragma once

#include <memory>

class CAutoHidePaneBar;
class wxAuiManager;
class wxWindow;

class CProjectPaneHolder
{
public:
    static constexpr const char* kPaneName = "ProjectBar";
    static constexpr const char* kCreateFailed = "Failed to create status bar\n";

    CProjectPaneHolder();
    virtual ~CProjectPaneHolder();

    // Creates the bar from its template and id, hosting the pane template,
    // docked at the left of the frame that the manager manages. 0 on
    // success; -1 (after a message) when the bar cannot be made.
    int Create(wxWindow* frame, wxAuiManager& manager, int ignored, int barId, int paneTemplate);
    // Shows or hides the bar; a request to show is ignored while the bar's
    // state flag is set.
    void Show(bool show);
    bool IsShown() const;
    CAutoHidePaneBar* GetPaneBar() const { return m_pBar; }

private:
    wxAuiManager* m_pManager = nullptr;
    // A child window of the frame: the frame destroys it.
    CAutoHidePaneBar* m_pBar = nullptr;
};
