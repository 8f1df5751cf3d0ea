#include "app/emulation/ui/DevEmTrafficPage.h"

#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/exerciser/ExrProgramEditing.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/projects/AnalPrjSettings.h"

#include <wx/sizer.h>

namespace {

// The least area of the program editor.
const wxSize kTrafficLeastSize(320, 200);

} // namespace

CDevEmTrafficPage::CDevEmTrafficPage(wxWindow* parent, CAnalAdvDevModeDoc* doc)
    : CDevEmPage(parent, StartSize(parent, kTrafficLeastSize)), m_pDoc(doc)
{
    // The program page is made at the sheet's size (a new panel's own size
    // is a few pixels), and never shrinks below its least area.
    SetMinSize(kTrafficLeastSize);
    CAnalPrjSettings* settings = doc ? &doc->GetSettings() : nullptr;
    markEmulation();
    m_pPage = new CAnalExrSplitsPage(this, doc, settings);
    m_pPage->SetMinSize(kTrafficLeastSize);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPage, 1, wxEXPAND);
    SetSizer(sizer);
}

CExrProgramPane* CDevEmTrafficPage::GetProgramPane() const
{
    return m_pPage ? m_pPage->GetPane() : nullptr;
}

void CDevEmTrafficPage::markEmulation()
{
    // The program is the host's side of an emulated dual-role device (the
    // mark is no part of the file: a load clears it).
    if (m_pDoc)
        m_pDoc->GetSettings().m_bDeviceEmulation = 1;
}

void CDevEmTrafficPage::OnSetActive()
{
    markEmulation();
    if (m_pDoc && m_pPage)
        m_pPage->OnSetActive();
}

void CDevEmTrafficPage::OnApply()
{
    markEmulation();
    if (m_pDoc && m_pPage)
        m_pPage->OnApply();
}

void CDevEmTrafficPage::RefreshEditor()
{
    CExrProgramPane* pane = GetProgramPane();
    if (!m_pDoc || !pane)
        return;
    markEmulation();
    m_pPage->OnApply();
    pane->SetXCursor(exreditor::ProgramPosition(-1));
    pane->ClearEditHistory();
}

void CDevEmTrafficPage::DropRows()
{
    if (CExrProgramPane* pane = GetProgramPane())
        pane->ClearRows();
}

void CDevEmTrafficPage::OnRelease()
{
    if (m_pPage)
        m_pPage->ReleaseProject();
    m_pDoc = nullptr;
}
