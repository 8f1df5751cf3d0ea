/*
 * Builds the notebook of project pages from a table of makers shared by the whole program and
 * keeps track of which page is active. AddPages runs the makers in kind order and records the
 * kinds that gave a window in m_kinds, whose positions must match the tabs. Lookups turn a kind
 * into a tab position through that list, and a page change writes the active kind into the
 * settings. The sheet holds plain pointers to the document and settings, as do the pages'
 * callbacks, so both must outlive it.
 */
#include "app/projects/ui/AnalAdvCapSheet.h"

#include "app/projects/ui/NotePage.h"
#include "app/projects/ui/SettingPage.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/sequencer/AnalSeqPage.h"
#include "app/sequencer/AnalTAPage.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/model/DisplaySettings.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/projects/ui/PacketsPage.h"
#include "app/projects/ui/ProjectPages.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"

#include <wx/app.h>

#include <algorithm>
#include <array>

namespace {

// An empty maker means the kind has no page: AddPages passes over it and the title goes unused.
struct SPageKind
{
    CAnalAdvCapSheet::PageMaker maker;
    wxString title;
};

// The Sequencer page over the project's sequencer and capture patterns, for
// the program's board type, in the trace display's font; each change marks
// the project.
wxWindow* makeSequencerPage(wxWindow* parent, CAnalAdvCapDoc* doc, CAnalPrjSettings* settings)
{
    // The page is added to a book control, so another kind of parent, or missing settings, yields
    // null and AddPages leaves the kind out.
    auto* sheet = dynamic_cast<wxBookCtrlBase*>(parent);
    if (!sheet || !settings)
        return nullptr;
    SSeqPageSettings page;
    // The page gets addresses inside the settings and edits them in place; there is no copy to
    // write back, and the settings must live as long as the page.
    page.sequencer = &settings->m_sequencer;
    page.patterns = &settings->m_capturePatterns;
    // Without a program window the board type and font keep the defaults of SSeqPageSettings, and
    // the page is still made.
    if (IProjectWindowHost* app = projectwindowhost::Get()) {
        page.boardType = app->GetBoardType();
        page.font = app->GetDisplaySettings()->GetFont();
    }
    if (doc)
        page.setModified = [doc] { doc->SetModifiedFlag(TRUE); };
    return AddSequencerPage(sheet, page);
}

// The Timing Analyzer page over the project's timing fields, in the
// program's mode; the project window's protocol analyzer output follows its
// choice.
wxWindow* makeTimingAnalyzerPage(wxWindow* parent, CAnalAdvCapDoc* doc, CAnalPrjSettings* settings)
{
    auto* sheet = dynamic_cast<wxBookCtrlBase*>(parent);
    if (!sheet || !settings)
        return nullptr;
    STAPageSettings page;
    // These too are addresses of the project's own fields, so the page's edits land directly in
    // the settings.
    page.fields = {&settings->m_bTimingAnalyzer,  &settings->m_bProtocolAnalyzer,       &settings->m_dwTimingOption,
                   &settings->m_timingPatterns,   &settings->m_highSpeedTimingPatterns, &settings->m_strTimingOutput,
                   &settings->m_bExternalClock};
    if (IProjectFrame* frame = projectwindowhost::Frame())
        page.mode = frame->GetOperatingMode();
    // Passed as functions because the speed and path can change while the page is open; each call
    // reads the settings as they are then.
    page.analyzerSpeed = [settings] { return settings->GetAnalyzerSpeed(); };
    page.timingFilePath = [settings] { return settings->GetTimingFilePath(); };
    if (doc)
        page.setModified = [doc] { doc->SetModifiedFlag(TRUE); };
    // The sheet's parent is the form panel in the project window, which implements the protocol
    // analyzer switch. Under any other parent the cast gives null.
    page.advancedView = dynamic_cast<CAnalAdvCapFormPanel*>(sheet->GetParent());
    return AddTimingAnalyzerPage(sheet, page);
}

// The exerciser program editor over the project's program.
wxWindow* makeExerciserProgramPage(wxWindow* parent, CAnalAdvCapDoc* doc, CAnalPrjSettings* settings)
{
    return settings ? MakeExerciserProgramPage(parent, doc, settings) : nullptr;
}

// The table is a function-local static, built on the first call, so it is ready whenever it is
// first asked for. Callers get a reference, which lets SetPageMaker replace an entry for the
// sheets filled afterwards.
std::array<SPageKind, advcapsheet::PageCount>& pageKinds()
{
    // The packets, exerciser program, settings and note
    // pages set their makers here when they come; until then their places
    // stay empty.
    static std::array<SPageKind, advcapsheet::PageCount> kinds = [] {
        std::array<SPageKind, advcapsheet::PageCount> made;
        // The packets page reads the project's data-block file again when
        // the form panel passes on the word that the data blocks changed.
        made[advcapsheet::PagePackets] = {[](wxWindow* parent, CAnalAdvCapDoc* doc, CAnalPrjSettings* settings) {
                                              wxWindow* window = CAnalPacketsPage::Make(parent, doc, settings);
                                              // The handler is bound on the page itself and goes
                                              // away with it, so the captured pointer does not
                                              // outlast the page.
                                              if (auto* page = dynamic_cast<CAnalPacketsPage*>(window))
                                                  page->Bind(wxEVT_MENU, [page](wxCommandEvent&) { page->RefreshDataBlocks(); },
                                                             CAnalSettingPage::ID_DATA_BLOCKS_CHANGED);
                                              return window;
                                          },
                                          CAnalPacketsPage::kTitle};
        made[advcapsheet::PageSequencer] = {&makeSequencerPage, "Sequencer"};
        made[advcapsheet::PageExerciserProgram] = {&makeExerciserProgramPage, "Exerciser Program"};
        made[advcapsheet::PageTimingAnalyzer] = {&makeTimingAnalyzerPage, "Timing Analyzer"};
        made[advcapsheet::PageSettings] = {[](wxWindow* parent, CAnalAdvCapDoc* doc, CAnalPrjSettings* settings) {
                                               return projectpages::MakeSettingPage(parent, doc, settings,
                                                                                    advcapsheet::kSettingsPageMode);
                                           },
                                           CAnalSettingPage::kTitle};
        made[advcapsheet::PageNote] = {[](wxWindow* parent, CAnalAdvCapDoc* doc, CAnalPrjSettings* settings) {
                                           return projectpages::MakeNotePage(parent, doc, settings);
                                       },
                                       CAnalNotePage::kTitle};
        return made;
    }();
    return kinds;
}

} // namespace

// PageCount is itself a value of EPage, 6, one past the last entry, so the range test is needed
// even with a typed argument; such a call is ignored. Sheets already filled keep their pages until
// AddPages runs again.
void CAnalAdvCapSheet::SetPageMaker(advcapsheet::EPage page, PageMaker maker, const wxString& title)
{
    if (page >= 0 && page < advcapsheet::PageCount)
        pageKinds()[page] = {std::move(maker), title};
}

// A page out of range gives an empty maker, the same answer as for a kind without one.
CAnalAdvCapSheet::PageMaker CAnalAdvCapSheet::GetPageMaker(advcapsheet::EPage page)
{
    return page >= 0 && page < advcapsheet::PageCount ? pageKinds()[page].maker : PageMaker();
}

wxString CAnalAdvCapSheet::GetPageTitle(advcapsheet::EPage page)
{
    return page >= 0 && page < advcapsheet::PageCount ? pageKinds()[page].title : wxString();
}

CAnalAdvCapSheet::CAnalAdvCapSheet(wxWindow* parent, CAnalAdvCapDoc* doc, CAnalPrjSettings* settings)
    : wxNotebook(parent, wxID_ANY), m_pDoc(doc), m_pSettings(settings)
{
    // Bound before any page exists, so changes reported while AddPages runs reach OnPageChanged
    // too; that is why AddPages saves and restores the remembered page.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CAnalAdvCapSheet::OnPageChanged, this);
}

CAnalAdvCapSheet::~CAnalAdvCapSheet() = default;

void CAnalAdvCapSheet::AddPages()
{
    // Tabs and m_kinds are emptied together, since a leftover kind would shift every lookup that
    // follows.
    DeleteAllPages();
    m_kinds.clear();
    // Read before the first page goes in, as the changes reported during adding can overwrite the
    // project word.
    const DWORD remembered = m_pSettings ? m_pSettings->m_dwProjectWord : 0;
    for (int i = 0; i < advcapsheet::PageCount; ++i) {
        const SPageKind& kind = pageKinds()[i];
        wxWindow* window = kind.maker ? kind.maker(this, m_pDoc, m_pSettings) : nullptr;
        if (!window)
            continue;
        // Recorded only for kinds that gave a window, which keeps positions aligned with the tabs.
        // If kind 2 has none, m_kinds becomes 0, 1, 3, 4, 5 and the Timing Analyzer is tab 2.
        m_kinds.push_back(static_cast<advcapsheet::EPage>(i));
        // A maker may have added the page itself, as the sequencer's does; adding it again would
        // give the window two tabs.
        if (FindPage(window) == wxNOT_FOUND)
            AddPage(window, kind.title);
    }
    const std::vector<int> slots(m_kinds.begin(), m_kinds.end());
    if (const auto first = capsheet::FirstActiveSlot(slots, remembered, advcapsheet::PageSettings)) {
        // The slot found is a kind, while SetSelection wants a tab position. With kinds 0, 1, 3,
        // 4, 5, the settings page, kind 4, is at position 3.
        const auto at = std::find(slots.begin(), slots.end(), *first) - slots.begin();
        // Through the changed event, so that the page shown hears it (the
        // Sequencer page draws its text then).
        SetSelection(static_cast<size_t>(at));
    }
    // Adding pages reports changes of its own: the project keeps the page it
    // remembered until the user picks another.
    if (m_pSettings)
        m_pSettings->m_dwProjectWord = remembered;
}

std::optional<advcapsheet::EPage> CAnalAdvCapSheet::GetActivePageKind() const
{
    const int at = GetSelection();
    // Covers an empty notebook, where the selection is -1, and the moment when a maker has added
    // its tab but the kind is not yet in m_kinds.
    if (at < 0 || static_cast<size_t>(at) >= m_kinds.size())
        return std::nullopt;
    return m_kinds[static_cast<size_t>(at)];
}

bool CAnalAdvCapSheet::HasPage(advcapsheet::EPage page) const
{
    return std::find(m_kinds.begin(), m_kinds.end(), page) != m_kinds.end();
}

wxWindow* CAnalAdvCapSheet::GetPageWindow(advcapsheet::EPage page) const
{
    const auto it = std::find(m_kinds.begin(), m_kinds.end(), page);
    return it == m_kinds.end() ? nullptr : GetPage(static_cast<size_t>(it - m_kinds.begin()));
}

// SetSelection sends the changing event, which the page being left can veto. The result therefore
// comes from the page active afterwards, not from the call having been made.
bool CAnalAdvCapSheet::ShowPage(advcapsheet::EPage page)
{
    const auto it = std::find(m_kinds.begin(), m_kinds.end(), page);
    if (it == m_kinds.end())
        return false;
    SetSelection(static_cast<size_t>(it - m_kinds.begin()));
    return GetActivePageKind() == page;
}

void CAnalAdvCapSheet::OnPageChanged(wxBookCtrlEvent& event)
{
    // Notebook events climb from child windows, so a notebook inside a page could arrive here as
    // well; its changes must not alter the remembered page. The event is skipped in both cases so
    // that other handlers get it.
    if (event.GetEventObject() == this)
        rememberActive();
    event.Skip();
}

// Stores the kind, not the tab position: with the exerciser program left out, picking tab 2 stores
// 3. Nothing is written when no page is active.
void CAnalAdvCapSheet::rememberActive()
{
    if (const auto kind = GetActivePageKind(); kind && m_pSettings)
        m_pSettings->m_dwProjectWord = static_cast<DWORD>(*kind);
}
