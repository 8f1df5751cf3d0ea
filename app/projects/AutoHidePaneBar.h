// CAutoHidePaneBar: the side bar that hosts the project-selection pane,
// docked at the main frame's left edge. Its pin button (control 1003)
// shows whether it stays docked; while the mouse holds it (its state flag
// is set) it is not shown on request. The hosted pane is given by the
// project side; the bar only places it below its button.
#pragma once

#include "platform/Types.h"

#include <wx/panel.h>

class wxBitmapButton;
class wxButton;

class CAutoHidePaneBar : public wxPanel
{
public:
    enum
    {
        IDC_PIN = 1003
    };

    CAutoHidePaneBar() = default;
    // The frame the bar docks in and the template of the pane it hosts.
    void SetFrame(wxWindow* frame) { m_pFrame = frame; }
    wxWindow* GetFrame() const { return m_pFrame; }
    void SetHostedPaneId(int id) { m_nHostedPaneId = id; }
    int GetHostedPaneId() const { return m_nHostedPaneId; }

    bool Create(wxWindow* parent, int id);
    // Places a pane (the bar's child) below the pin button.
    void SetHostedPane(wxWindow* pane);
    wxWindow* GetHostedPane() const { return m_pPane; }

    // Set while the mouse holds the bar.
    BOOL GetStateFlag() const { return m_bState; }
    void SetStateFlag(BOOL state) { m_bState = state; }

private:
    wxWindow* m_pFrame = nullptr;
    wxWindow* m_pPane = nullptr;
    wxButton* m_pin = nullptr;
    int m_nHostedPaneId = 0;
    BOOL m_bState = FALSE;
};
