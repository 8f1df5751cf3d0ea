/*
 * Builds the notebook for one project kind by looking up each page of the kind's list in a table
 * of factories, then passes window events on to the pages that were made. Two numberings run side
 * by side: the notebook position, which matches m_pages, and the index in the kind's full list,
 * which is what the document stores. GetActivePageIndex and ShowActivePage translate between them,
 * so a stored index keeps its meaning when some pages are left out.
 */
#include "app/emulation/ui/AnalAdvDevModeSheet.h"

#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/ui/AnalAdvDevModeCmdResp.h"
#include "app/emulation/ui/AnalAdvDevModeGenDesc.h"
#include "app/emulation/ui/AnalAdvDevModePage.h"
#include "app/emulation/ui/AnalAdvDevModeSettingPage.h"
#include "app/emulation/ui/DevEmTrafficPage.h"

#include <algorithm>

const std::vector<CAnalAdvDevModeSheet::SPageRow>& CAnalAdvDevModeSheet::PageTable()
{
    // Built once, on the first call, and shared by all sheets. A maker may return null, which the
    // constructor takes as a page to leave out.
    static const std::vector<SPageRow> rows = {
        {devemform::PageDeviceStructure, CAnalAdvDevModePage::kTitle,
         [](wxWindow* parent, CAnalAdvDevModeDoc* doc) -> CDevEmPage* {
             return doc ? new CAnalAdvDevModePage(parent, doc) : nullptr;
         }},
        {devemform::PageClassRequests, CAnalAdvDevModeGenDesc::kTitle,
         [](wxWindow* parent, CAnalAdvDevModeDoc* doc) -> CDevEmPage* {
             return doc ? new CAnalAdvDevModeGenDesc(parent, doc) : nullptr;
         }},
        {devemform::PageSupportedCommands, CAnalAdvDevModeCmdResp::kTitle,
         [](wxWindow* parent, CAnalAdvDevModeDoc* doc) -> CDevEmPage* {
             // This page needs the advanced document type; for another document, or none, the cast
             // gives null and the page is left out.
             auto* advanced = dynamic_cast<CAnalAdvAdvDevModeDoc*>(doc);
             return advanced ? new CAnalAdvDevModeCmdResp(parent, advanced) : nullptr;
         }},
        {devemform::PageTraffic, CDevEmTrafficPage::kTitle,
         [](wxWindow* parent, CAnalAdvDevModeDoc* doc) -> CDevEmPage* {
             return doc ? new CDevEmTrafficPage(parent, doc) : nullptr;
         }},
        {devemform::PageSettings, CAnalAdvDevModeSettingPage::kTitle,
         [](wxWindow* parent, CAnalAdvDevModeDoc* doc) -> CDevEmPage* {
             return new CAnalAdvDevModeSettingPage(parent, doc);
         }},
    };
    return rows;
}

CAnalAdvDevModeSheet::CAnalAdvDevModeSheet(wxWindow* parent, CAnalAdvDevModeDoc* doc, int kind)
    : wxNotebook(parent, wxID_ANY), m_pDoc(doc), m_nKind(kind)
{
    for (devemform::EPage page : devemform::PagesOfKind(kind)) {
        const auto& table = PageTable();
        const auto row =
            std::find_if(table.begin(), table.end(), [page](const SPageRow& r) { return r.page == page; });
        if (row == table.end())
            continue;
        // A window is added and its kind recorded together, so entry i of m_pages describes
        // notebook page i. The lookups below rely on this.
        if (CDevEmPage* window = row->make(this, doc)) {
            AddPage(window, row->title);
            m_pages.push_back(page);
        }
    }
    // Bound only after the pages are in, so a page change raised while adding them cannot
    // overwrite the document's active page.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CAnalAdvDevModeSheet::OnPageChanged, this);
}

CDevEmPage* CAnalAdvDevModeSheet::GetPageOf(devemform::EPage page) const
{
    const auto at = std::find(m_pages.begin(), m_pages.end(), page);
    return at == m_pages.end() ? nullptr : dynamic_cast<CDevEmPage*>(GetPage(static_cast<size_t>(at - m_pages.begin())));
}

int CAnalAdvDevModeSheet::GetActivePageIndex() const
{
    const int shown = GetSelection();
    // GetSelection gives -1 when no page is selected.
    if (shown < 0 || static_cast<size_t>(shown) >= m_pages.size())
        return 0;
    const std::vector<devemform::EPage>& all = devemform::PagesOfKind(m_nKind);
    // If the kind lists A, B, C and B was not made, C is at notebook position 1 but the result is
    // 2.
    const auto at = std::find(all.begin(), all.end(), m_pages[static_cast<size_t>(shown)]);
    return at == all.end() ? 0 : static_cast<int>(at - all.begin());
}

void CAnalAdvDevModeSheet::ShowActivePage(int index)
{
    if (m_pages.empty())
        return;
    const std::vector<devemform::EPage>& all = devemform::PagesOfKind(m_nKind);
    size_t shown = 0;
    if (index >= 0 && static_cast<size_t>(index) < all.size()) {
        const auto at = std::find(m_pages.begin(), m_pages.end(), all[static_cast<size_t>(index)]);
        if (at != m_pages.end())
            shown = static_cast<size_t>(at - m_pages.begin());
    }
    // ChangeSelection sends no page-changed event, unlike SetSelection, so OnPageChanged does not
    // run and the document's stored index is left alone. The page therefore has to be activated by
    // hand below.
    ChangeSelection(shown);
    if (auto* page = dynamic_cast<CDevEmPage*>(GetPage(shown)))
        page->OnSetActive();
}

void CAnalAdvDevModeSheet::ApplyPages()
{
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CDevEmPage*>(GetPage(i)))
            page->OnApply();
}

void CAnalAdvDevModeSheet::ReleasePages()
{
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CDevEmPage*>(GetPage(i)))
            page->OnRelease();
}

void CAnalAdvDevModeSheet::RefreshTrafficEditor()
{
    if (auto* traffic = dynamic_cast<CDevEmTrafficPage*>(GetPageOf(devemform::PageTraffic)))
        traffic->RefreshEditor();
}

void CAnalAdvDevModeSheet::ShowActivationCaption(const wxString& caption, bool enabled)
{
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CDevEmPage*>(GetPage(i)))
            page->OnActivationCaption(caption, enabled);
}

void CAnalAdvDevModeSheet::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Book events travel up the window tree, so a notebook nested inside a page could also reach
    // this handler; its changes must not count as the sheet's own.
    if (event.GetEventObject() != this)
        return;
    if (auto* page = dynamic_cast<CDevEmPage*>(GetCurrentPage()))
        page->OnSetActive();
    if (m_pDoc)
        m_pDoc->SetActivePage(GetActivePageIndex());
}
