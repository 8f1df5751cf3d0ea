/*
 * Fills a notebook with the pages of a capture project and keeps track of which one the user left
 * active. A table shared by all sheets gives a maker and a title for each page kind; AddPages runs
 * through it in order and skips kinds that yield no window. m_kinds runs parallel to the
 * notebook's tabs and turns a tab index into a page kind and back. The settings store the kind,
 * never the tab index, and a page change by the user updates it.
 */
#include "app/projects/ui/AnalCapSheet.h"

#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/ui/NotePage.h"
#include "app/projects/ui/SettingPage.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/AnalExrPage.h"
#include "app/projects/ui/ExrPageMaker.h"
#include "app/projects/ui/ProjectPages.h"

#include <algorithm>

namespace capsheet {

// With slots 0, 2 and 3 present, a remembered 1 and settings slot 2, the first loop finds no match
// and the second returns 2. With only 0 and 3 present the result is 0. A stored word that fits no
// slot, however large, therefore still leads to a page that exists.
std::optional<int> FirstActiveSlot(const std::vector<int>& present, DWORD remembered, int settingsSlot)
{
    if (present.empty())
        return std::nullopt;
    for (int slot : present)
        if (static_cast<DWORD>(slot) == remembered)
            return slot;
    for (int slot : present)
        if (slot == settingsSlot)
            return slot;
    return present.front();
}

std::optional<EPage> FirstActivePage(const std::vector<EPage>& present, DWORD remembered)
{
    const std::vector<int> slots(present.begin(), present.end());
    const auto first = FirstActiveSlot(slots, remembered, PageSettings);
    return first ? std::optional<EPage>(static_cast<EPage>(*first)) : std::nullopt;
}

} // namespace capsheet

namespace {

struct SPageKind
{
    CAnalCapSheet::PageMaker maker;
    wxString title;
};

// The table is built on first use, so SetPageMaker also works during static initialisation. It is
// returned by reference: a replaced maker counts for every later AddPages, while pages already
// made stay.
std::array<SPageKind, capsheet::PageCount>& pageKinds()
{
    static std::array<SPageKind, capsheet::PageCount> kinds = [] {
        std::array<SPageKind, capsheet::PageCount> made;
        made[capsheet::PageTrigger] = {&CAnalCapDlg::Make, CAnalCapDlg::kTitle};
        made[capsheet::PageExerciserProgram] = {&projectpages::MakeExerciserProgramPage, CAnalExrPage::kTitle};
        // The lambda adds the fourth argument, the project kind, which the PageMaker signature has
        // no room for.
        made[capsheet::PageSettings] = {[](wxWindow* parent, CAnalCapDoc* doc, CAnalPrjSettings* settings) {
                                            return projectpages::MakeSettingPage(parent, doc, settings,
                                                                                 settingpage::kindEasyCapture);
                                        },
                                        CAnalSettingPage::kTitle};
        made[capsheet::PageNote] = {[](wxWindow* parent, CAnalCapDoc* doc, CAnalPrjSettings* settings) {
                                        return projectpages::MakeNotePage(parent, doc, settings);
                                    },
                                    CAnalNotePage::kTitle};
        return made;
    }();
    return kinds;
}

} // namespace

// PageCount is itself a value of EPage, so the range must be checked; a page outside it is
// ignored. An empty maker is allowed and makes AddPages leave that kind out.
void CAnalCapSheet::SetPageMaker(capsheet::EPage page, PageMaker maker, const wxString& title)
{
    if (page >= 0 && page < capsheet::PageCount)
        pageKinds()[page] = {std::move(maker), title};
}

CAnalCapSheet::PageMaker CAnalCapSheet::GetPageMaker(capsheet::EPage page)
{
    return page >= 0 && page < capsheet::PageCount ? pageKinds()[page].maker : PageMaker();
}

wxString CAnalCapSheet::GetPageTitle(capsheet::EPage page)
{
    return page >= 0 && page < capsheet::PageCount ? pageKinds()[page].title : wxString();
}

CAnalCapSheet::CAnalCapSheet(wxWindow* parent, CAnalCapDoc* doc, CAnalPrjSettings* settings)
    : wxNotebook(parent, wxID_ANY), m_pDoc(doc), m_pSettings(settings)
{
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CAnalCapSheet::OnPageChanged, this);
}

CAnalCapSheet::~CAnalCapSheet() = default;

void CAnalCapSheet::AddPages()
{
    // Any page present goes first; then the pages in their order.
    DeleteAllPages();
    // Cleared together with the tabs, because entry i must always describe tab i.
    m_kinds.clear();
    const DWORD remembered = m_pSettings ? m_pSettings->m_dwProjectWord : 0;
    for (int i = 0; i < capsheet::PageCount; ++i) {
        const SPageKind& kind = pageKinds()[i];
        wxWindow* window = kind.maker ? kind.maker(this, m_pDoc, m_pSettings) : nullptr;
        if (!window)
            continue;
        // The kind goes in before the tab: AddPage can report a page change at once, and
        // GetActivePageKind then already needs the entry.
        m_kinds.push_back(static_cast<capsheet::EPage>(i));
        AddPage(window, kind.title);
    }
    if (const auto first = capsheet::FirstActivePage(m_kinds, remembered)) {
        // Turns the kind into a tab index. With kinds 0, 2 and 3 present, a remembered 3 is tab 2.
        // ChangeSelection then switches to it without sending page change events.
        const auto at = std::find(m_kinds.begin(), m_kinds.end(), *first) - m_kinds.begin();
        ChangeSelection(static_cast<size_t>(at));
    }
    // Adding pages reports changes of its own: the project keeps the page it
    // remembered until the user picks another.
    if (m_pSettings)
        m_pSettings->m_dwProjectWord = remembered;
}

// An empty notebook reports wxNOT_FOUND, which is -1 and gives no kind.
std::optional<capsheet::EPage> CAnalCapSheet::GetActivePageKind() const
{
    const int at = GetSelection();
    if (at < 0 || static_cast<size_t>(at) >= m_kinds.size())
        return std::nullopt;
    return m_kinds[static_cast<size_t>(at)];
}

bool CAnalCapSheet::HasPage(capsheet::EPage page) const
{
    return std::find(m_kinds.begin(), m_kinds.end(), page) != m_kinds.end();
}

// Callers ask by kind because the tab index shifts when a kind is left out; an absent kind gives
// null.
wxWindow* CAnalCapSheet::GetPageWindow(capsheet::EPage page) const
{
    const auto it = std::find(m_kinds.begin(), m_kinds.end(), page);
    return it == m_kinds.end() ? nullptr : GetPage(static_cast<size_t>(it - m_kinds.begin()));
}

void CAnalCapSheet::OnPageChanged(wxBookCtrlEvent& event)
{
    // Book events climb to parent windows, so one from a notebook inside a page would arrive here
    // too and must not change the remembered page.
    if (event.GetEventObject() == this)
        rememberActive();
    event.Skip();
}

// With kinds 0, 2 and 3 present, choosing the second tab stores 2, not 1. Without an active page
// the stored word stays.
void CAnalCapSheet::rememberActive()
{
    if (const auto kind = GetActivePageKind(); kind && m_pSettings)
        m_pSettings->m_dwProjectWord = static_cast<DWORD>(*kind);
}
