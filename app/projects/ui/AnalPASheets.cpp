/*
 * Builds the two project notebooks from tables that map each page kind to a maker function and a
 * title. Each sheet class has one table, made on first use and shared by its sheets, so
 * SetPageMaker changes what the next BuildPages makes and leaves pages already built alone.
 * CPerfSheet keeps m_kinds parallel to the notebook's pages: position i shows kind m_kinds[i], and
 * lookups in both directions go through it. The settings object's project word holds a position,
 * read when the pages are built and written by OnPageChanged on later page changes.
 */
#include "app/projects/ui/AnalPASheets.h"

#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/projects/capture/AnalAdvPASettings.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/ui/AnalExpsPage.h"
#include "app/projects/ui/AnalExrPage.h"
#include "app/projects/ui/ExrPageMaker.h"
#include "app/projects/ui/NotePage.h"
#include "app/projects/ui/PacketsPage.h"
#include "app/projects/ui/PerfSettingPages.h"
#include "app/projects/ui/ProjectPages.h"
#include "app/projects/ui/SettingPage.h"

#include <algorithm>

namespace {

wxWindow* makeSettingsPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings, int kind)
{
    return projectpages::MakeSettingPage(parent, doc, settings, kind, nullptr, false);
}

std::vector<CPerfSheet::SPageKind>& advancedKinds()
{
    static std::vector<CPerfSheet::SPageKind> kinds = [] {
        std::vector<CPerfSheet::SPageKind> made(pasheet::AdvPageCount);
        // Indexed by the enumeration, so the tab order follows the enum and not the order of these
        // assignments.
        made[pasheet::AdvPackets] = {&CAnalPacketsPage::Make, CAnalPacketsPage::kTitle};
        made[pasheet::AdvExerciserProgram] = {
            [](wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings) -> wxWindow* {
                return settings ? MakeExerciserProgramPage(parent, doc, settings) : nullptr;
            },
            CAnalExrSplitsPage::kTitle};
        made[pasheet::AdvExpressions] = {[](wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings) -> wxWindow* {
                                             return settings ? new CAnalExpsPage(parent, doc, settings) : nullptr;
                                         },
                                         CAnalExpsPage::kTitle};
        made[pasheet::AdvPerformanceOptions] = {
            [](wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings) -> wxWindow* {
                // A maker receives only the base class pointer. A null pointer or settings of
                // another class make the cast null, and the page is left out instead of working on
                // the wrong data.
                auto* advanced = dynamic_cast<CAnalAdvPASettings*>(settings);
                return advanced ? new CAnalAdvPASettingPage(parent, doc, advanced) : nullptr;
            },
            CAnalAdvPASettingPage::kTitle};
        made[pasheet::AdvSettings] = {[](wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings) {
                                          return makeSettingsPage(parent, doc, settings,
                                                                  pasheet::kAdvancedSettingsKind);
                                      },
                                      CAnalSettingPage::kTitle};
        made[pasheet::AdvNote] = {&projectpages::MakeNotePage, CAnalNotePage::kTitle};
        return made;
    }();
    return kinds;
}

std::vector<CPerfSheet::SPageKind>& easyKinds()
{
    static std::vector<CPerfSheet::SPageKind> kinds = [] {
        std::vector<CPerfSheet::SPageKind> made(pasheet::EasyPageCount);
        made[pasheet::EasyPerformanceOptions] = {
            [](wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings) -> wxWindow* {
                auto* easy = dynamic_cast<CAnalPASettings*>(settings);
                return easy ? new CAnalPASettingPage(parent, doc, easy) : nullptr;
            },
            CAnalPASettingPage::kTitle};
        made[pasheet::EasyExerciserProgram] = {&projectpages::MakeExerciserProgramPage, CAnalExrPage::kTitle};
        made[pasheet::EasySettings] = {[](wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings) {
                                           return makeSettingsPage(parent, doc, settings, pasheet::kEasySettingsKind);
                                       },
                                       CAnalSettingPage::kTitle};
        made[pasheet::EasyNote] = {&projectpages::MakeNotePage, CAnalNotePage::kTitle};
        return made;
    }();
    return kinds;
}

} // namespace

// --- both sheets ------------------------------------------------------------------------

CPerfSheet::CPerfSheet(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings, std::vector<SPageKind>& kinds,
                       int settingsKind)
    : wxNotebook(parent, wxID_ANY), m_pDoc(doc), m_pSettings(settings), m_pageKinds(kinds),
      m_settingsKind(settingsKind)
{
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CPerfSheet::OnPageChanged, this);
}

CPerfSheet::~CPerfSheet() = default;

// Can be called again on a sheet that has pages: the old windows are destroyed and m_kinds is
// refilled from scratch. A kind without a maker or window shifts the later ones down. With no
// packets page, for instance, m_kinds becomes 1, 2, 3, 4, 5 and position 0 shows the exerciser
// program.
void CPerfSheet::BuildPages()
{
    m_bBuilding = true;
    DeleteAllPages();
    m_kinds.clear();
    // Read before any page is made or shown, since this value is written back at the end. Without
    // settings it counts as 0, the first page.
    const DWORD remembered = m_pSettings ? m_pSettings->m_dwProjectWord : 0;
    for (size_t i = 0; i < m_pageKinds.size(); ++i) {
        const SPageKind& kind = m_pageKinds[i];
        wxWindow* window = kind.maker ? kind.maker(this, m_pDoc, m_pSettings) : nullptr;
        if (!window)
            continue;
        // A maker may already have put its window into the notebook; adding it a second time would
        // give it two tabs and break the match with m_kinds.
        if (FindPage(window) == wxNOT_FOUND)
            AddPage(window, kind.title);
        m_kinds.push_back(static_cast<int>(i));
    }
    // The settings page first, so that its window has been shown once, then
    // the page the project remembers when the sheet has one at that place.
    // Both through the changed event, so that the page shown hears it.
    const auto settings = std::find(m_kinds.begin(), m_kinds.end(), m_settingsKind);
    if (settings != m_kinds.end())
        SetSelection(static_cast<size_t>(settings - m_kinds.begin()));
    // An out-of-range position, such as 6 in a sheet of 6 pages, leaves the settings page in
    // front.
    if (remembered < GetPageCount())
        SetSelection(remembered);
    // The word keeps its value across a rebuild, even one that is out of range now: m_bBuilding
    // keeps OnPageChanged from writing, and this line undoes any write by a page.
    if (m_pSettings)
        m_pSettings->m_dwProjectWord = remembered;
    m_bBuilding = false;
}

std::optional<int> CPerfSheet::GetActivePageKind() const
{
    const int at = GetSelection();
    // An empty notebook answers wxNOT_FOUND, which is negative. The upper bound matters while
    // BuildPages runs, as AddPage can select the first page before its kind is in m_kinds.
    if (at < 0 || static_cast<size_t>(at) >= m_kinds.size())
        return std::nullopt;
    return m_kinds[static_cast<size_t>(at)];
}

wxWindow* CPerfSheet::GetPageWindow(int kind) const
{
    const auto it = std::find(m_kinds.begin(), m_kinds.end(), kind);
    return it == m_kinds.end() ? nullptr : GetPage(static_cast<size_t>(it - m_kinds.begin()));
}

void CPerfSheet::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Page-changed events are command events and climb up from a notebook inside a page, so only
    // this sheet's own are taken. Those of a rebuild must not overwrite the remembered position.
    if (event.GetEventObject() != this || m_bBuilding || !m_pSettings)
        return;
    if (const int at = GetSelection(); at >= 0)
        m_pSettings->m_dwProjectWord = static_cast<DWORD>(at);
}

// --- the advanced sheet -----------------------------------------------------------------

CAnalAdvPASheet::CAnalAdvPASheet(wxWindow* parent, wxDocument* doc, CAnalAdvPASettings* settings)
    : CPerfSheet(parent, doc, settings, advancedKinds(), pasheet::AdvSettings)
{
}

std::optional<pasheet::EAdvPage> CAnalAdvPASheet::GetActivePage() const
{
    const auto kind = GetActivePageKind();
    return kind ? std::optional<pasheet::EAdvPage>(static_cast<pasheet::EAdvPage>(*kind)) : std::nullopt;
}

void CAnalAdvPASheet::SetPageMaker(pasheet::EAdvPage page, PageMaker maker, const wxString& title)
{
    // The count itself is refused along with negative values; the call then changes nothing.
    if (page >= 0 && page < pasheet::AdvPageCount)
        advancedKinds()[page] = {std::move(maker), title};
}

CPerfSheet::PageMaker CAnalAdvPASheet::GetPageMaker(pasheet::EAdvPage page)
{
    // Hands out a copy, which a caller can keep and give back to SetPageMaker later. A page out of
    // range gets an empty function.
    return page >= 0 && page < pasheet::AdvPageCount ? advancedKinds()[page].maker : PageMaker();
}

wxString CAnalAdvPASheet::GetPageTitle(pasheet::EAdvPage page)
{
    return page >= 0 && page < pasheet::AdvPageCount ? advancedKinds()[page].title : wxString();
}

// --- the easy sheet ---------------------------------------------------------------------

CAnalPASheet::CAnalPASheet(wxWindow* parent, wxDocument* doc, CAnalPASettings* settings)
    : CPerfSheet(parent, doc, settings, easyKinds(), pasheet::EasySettings)
{
}

std::optional<pasheet::EEasyPage> CAnalPASheet::GetActivePage() const
{
    const auto kind = GetActivePageKind();
    return kind ? std::optional<pasheet::EEasyPage>(static_cast<pasheet::EEasyPage>(*kind)) : std::nullopt;
}

void CAnalPASheet::SetPageMaker(pasheet::EEasyPage page, PageMaker maker, const wxString& title)
{
    if (page >= 0 && page < pasheet::EasyPageCount)
        easyKinds()[page] = {std::move(maker), title};
}

CPerfSheet::PageMaker CAnalPASheet::GetPageMaker(pasheet::EEasyPage page)
{
    return page >= 0 && page < pasheet::EasyPageCount ? easyKinds()[page].maker : PageMaker();
}

wxString CAnalPASheet::GetPageTitle(pasheet::EEasyPage page)
{
    return page >= 0 && page < pasheet::EasyPageCount ? easyKinds()[page].title : wxString();
}
