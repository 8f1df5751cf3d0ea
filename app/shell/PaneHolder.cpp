/*
 * Makes the project selection bar inside a given frame and passes show and hide requests to it;
 * until Create succeeds, Show does nothing and IsShown returns false.
 */
#include "app/shell/PaneHolder.h"

#include "app/shell/ProjectSelectBar.h"
#include "platform/MessageBox.h"

#include <wx/aui/framemanager.h>
#include <wx/aui/tabmdi.h>

CProjectPaneHolder::CProjectPaneHolder() = default;

CProjectPaneHolder::~CProjectPaneHolder() = default;

int CProjectPaneHolder::Create(wxWindow* frame, wxAuiManager& manager, int, int barId, int paneTemplate)
{
    if (!frame) {
        AfxMessageBox(kCreateFailed, MB_OK);
        return -1;
    }
    // The unpinned bar floats over the documents area.
    wxWindow* client = nullptr;
    // With any other kind of frame, client stays null and the bar is still made.
    if (auto* mdi = dynamic_cast<wxAuiMDIParentFrame*>(frame))
        client = mdi->GetClientWindow();
    m_pBar = new CProjectSelectBar(frame, manager, client, barId);
    m_nPaneTemplate = paneTemplate;
    return 0;
}

void CProjectPaneHolder::Show(bool show)
{
    if (!m_pBar)
        return;
    // Only a repeated show stops here; a hide is passed on even when already hidden.
    if (show && m_pBar->IsBarShown())
        return;
    m_pBar->ShowBar(show, false);
}

bool CProjectPaneHolder::IsShown() const
{
    return m_pBar && m_pBar->IsBarShown();
}
