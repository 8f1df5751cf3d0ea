// CProjectPaneHolder: the main frame's holder of the project selection bar.
// It creates the bar docked (hidden) at the frame's left edge and shows it
// unpinned, or hides it, when the operating mode changes or a command asks
// for it.
#pragma once

#include <memory>

class CProjectSelectBar;
class wxAuiManager;
class wxWindow;

class CProjectPaneHolder
{
public:
    static constexpr const char* kCreateFailed = "Failed to create status bar\n";

    CProjectPaneHolder();
    virtual ~CProjectPaneHolder();

    // Creates the bar with its id in the frame that the manager manages
    // (hosting the pane template's pane once the frame gives it). 0 on
    // success; -1 (after a message) when the bar cannot be made.
    int Create(wxWindow* frame, wxAuiManager& manager, int ignored, int barId, int paneTemplate);
    // Shows the bar unpinned or hides it; a request to show a bar that is
    // already shown changes nothing.
    void Show(bool show);
    bool IsShown() const;
    CProjectSelectBar* GetPaneBar() const { return m_pBar; }
    int GetPaneTemplate() const { return m_nPaneTemplate; }

private:
    // A child window of the frame: the frame destroys it.
    CProjectSelectBar* m_pBar = nullptr;
    int m_nPaneTemplate = 0;
};
