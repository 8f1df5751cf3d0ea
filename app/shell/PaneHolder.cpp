#include "app/shell/PaneHolder.h"

#include "app/projects/AutoHidePaneBar.h"
#include "platform/MessageBox.h"

#include <wx/aui/framemanager.h>

CProjectPaneHolder::CProjectPaneHolder() = default;

CProjectPaneHolder::~CProjectPaneHolder() = default;

int CProjectPaneHolder::Create(wxWindow* frame, wxAuiManager& manager, int, int barId, int paneTemplate)
{
    auto* bar = new CAutoHidePaneBar;
    bar->SetFrame(frame);
    bar->SetHostedPaneId(paneTemplate);
    if (!frame || !bar->Create(frame, barId)) {
        delete bar;
        AfxMessageBox(kCreateFailed, MB_OK);
        return -1;
    }
    m_pBar = bar;
    m_pManager = &manager;
    manager.AddPane(bar, wxAuiPaneInfo()
                             .Name(kPaneName)
                             .Caption("Project")
                             .Left()
                             .LeftDockable()
                             .TopDockable(false)
                             .BottomDockable(false)
                             .RightDockable(false)
                             .BestSize(220, 400)
                             .Hide());
    return 0;
}

void CProjectPaneHolder::Show(bool show)
{
    if (!m_pBar || !m_pManager)
        return;
    if (show && m_pBar->GetStateFlag())
        return;
    m_pManager->GetPane(m_pBar).Show(show);
    m_pManager->Update();
}

bool CProjectPaneHolder::IsShown() const
{
    return m_pBar && m_pManager && m_pManager->GetPane(m_pBar).IsShown();
}
