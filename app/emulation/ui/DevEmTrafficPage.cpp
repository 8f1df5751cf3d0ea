#include "app/emulation/ui/DevEmTrafficPage.h"

#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/exerciser/ExrProgramEditing.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/projects/AnalPrjSettings.h"

#include <wx/sizer.h>

CDevEmTrafficPage::CDevEmTrafficPage(wxWindow* parent, CAnalAdvDevModeDoc* doc) : CDevEmPage(parent), m_pDoc(doc)
{
    CAnalPrjSettings* settings = doc ? &doc->GetSettings() : nullptr;
    // The program is the host's side of an emulated dual-role device.
    if (settings)
        settings->m_bDeviceEmulation = 1;
    m_pPage = new CAnalExrSplitsPage(this, doc, settings);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPage, 1, wxEXPAND);
    SetSizer(sizer);
}

CExrProgramPane* CDevEmTrafficPage::GetProgramPane() const
{
    return m_pPage ? m_pPage->GetPane() : nullptr;
}

void CDevEmTrafficPage::OnSetActive()
{
    if (m_pDoc && m_pPage)
        m_pPage->OnSetActive();
}

void CDevEmTrafficPage::OnApply()
{
    if (m_pDoc && m_pPage)
        m_pPage->OnApply();
}

void CDevEmTrafficPage::RefreshEditor()
{
    CExrProgramPane* pane = GetProgramPane();
    if (!m_pDoc || !pane)
        return;
    m_pPage->OnApply();
    pane->SetXCursor(exreditor::ProgramPosition(-1));
    pane->ClearEditHistory();
}

void CDevEmTrafficPage::OnRelease()
{
    if (m_pPage)
        m_pPage->ReleaseProject();
    m_pDoc = nullptr;
}
