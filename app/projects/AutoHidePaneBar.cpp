/*
 * Stacks a pin button above one replaceable pane in a vertical sizer. Create must succeed before
 * SetHostedPane, which works on the sizer made there.
 */
#include "app/projects/AutoHidePaneBar.h"

#include <wx/button.h>
#include <wx/sizer.h>

bool CAutoHidePaneBar::Create(wxWindow* parent, int id)
{
    if (!wxPanel::Create(parent, id, wxDefaultPosition, wxSize(200, 300)))
        return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pin = new wxButton(this, IDC_PIN, wxString::FromUTF8("\xE2\x87\xA4"), wxDefaultPosition, wxDefaultSize,
                         wxBU_EXACTFIT | wxBORDER_NONE);
    m_pin->SetToolTip("Docked");
    sizer->Add(m_pin, 0, wxALIGN_RIGHT | wxALL, 2);
    SetSizer(sizer);
    // Skipping the event lets the button still handle the press itself.
    m_pin->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        m_bState = TRUE;
        event.Skip();
    });
    m_pin->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        m_bState = FALSE;
        event.Skip();
    });
    return true;
}

void CAutoHidePaneBar::SetHostedPane(wxWindow* pane)
{
    // Detach only takes the old pane out of the layout; it does not destroy it.
    if (m_pPane)
        GetSizer()->Detach(m_pPane);
    m_pPane = pane;
    if (pane)
        GetSizer()->Add(pane, 1, wxEXPAND);
    Layout();
}
