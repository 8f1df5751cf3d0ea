/*
 * Fills a custom project's notebook with the pages its template asks for. A table shared by all
 * sheets gives each page kind a maker function and a tab title; AddPages plans the pages, calls
 * the makers in order and records in m_kinds the kind of each page it got. The position in m_kinds
 * is the tab's index, and the lookups by kind and by selection rest on that match. The index of
 * the active tab is kept in the project's settings, and m_bAdding keeps the sheet's own filling
 * from overwriting it.
 */
#include "app/projects/ui/CustomPrjSheet.h"

#include "app/projects/capture/AnalAdvPASettings.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/sequencer/AnalSeqPage.h"
#include "app/sequencer/AnalTAPage.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/AnalExpsPage.h"
#include "app/projects/ui/AnalExrPage.h"
#include "app/projects/ui/ExrPageMaker.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/projects/ui/PacketsPage.h"
#include "app/projects/ui/ProjectPages.h"
#include "app/projects/ui/NotePage.h"
#include "app/projects/ui/PerfSettingPages.h"
#include "app/projects/ui/SettingPage.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"

#include <wx/app.h>

#include <algorithm>
#include <array>

using namespace customprj;

namespace {

// One row of the page table. An empty maker means that the sheet leaves this kind of page out.
struct SPageKind
{
    CCustomPrjSheet::PageMaker maker;
    wxString title;
};

// Returns null when the project's settings are not of the capture kind. AddPages takes null from a
// maker as "no such page here", and the makers below use the same answer.
wxWindow* makeEasyCapturePage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    auto* capture = dynamic_cast<CAnalCapSettings*>(context.settings);
    return capture ? new CAnalCapDlg(sheet, context.doc, capture) : nullptr;
}

wxWindow* makeSequencerPage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    if (!context.settings)
        return nullptr;
    SSeqPageSettings settings;
    // The page is given pointers into the project's settings, so the settings must outlive it. The
    // board type, in contrast, is read once, when the page is made.
    settings.sequencer = &context.settings->m_sequencer;
    settings.patterns = &context.settings->m_capturePatterns;
    settings.boardType = context.settings->GetEnvironment().boardType;
    settings.setModified = context.markModified;
    return AddSequencerPage(sheet, settings);
}

// The Timing Analyzer page over the project's timing fields; the window's
// protocol analyzer controls (its view, when it has them) follow its choice.
wxWindow* makeTimingAnalyzerPage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    CAnalPrjSettings* settings = context.settings;
    if (!settings)
        return nullptr;
    STAPageSettings page;
    page.fields = {&settings->m_bTimingAnalyzer,  &settings->m_bProtocolAnalyzer,       &settings->m_dwTimingOption,
                   &settings->m_timingPatterns,   &settings->m_highSpeedTimingPatterns, &settings->m_strTimingOutput,
                   &settings->m_bExternalClock};
    // The custom mode holds only when there is no program frame to ask, as in a window made
    // outside the program.
    page.mode = tapage::modeCustom;
    if (IProjectFrame* frame = projectwindowhost::Frame())
        page.mode = frame->GetOperatingMode();
    // Speed and file path are passed as functions, so the page gets the settings' values at the
    // time it asks and not those from when it was made.
    page.analyzerSpeed = [settings] { return settings->GetAnalyzerSpeed(); };
    page.timingFilePath = [settings] { return settings->GetTimingFilePath(); };
    page.setModified = context.markModified;
    // The sheet's parent is normally the form panel, which implements these controls. With another
    // kind of parent the cast gives null and the page has no controls to switch.
    page.advancedView = dynamic_cast<IProtocolAnalyzerControls*>(sheet->GetParent());
    return AddTimingAnalyzerPage(sheet, page);
}

// The settings page in the template's mode; its exerciser, capture and
// output-trigger controls follow the template's components.
wxWindow* makeSettingsPage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    return projectpages::MakeSettingPage(sheet, context.doc, context.settings, context.settingsMode, context.info);
}

wxWindow* makeNotePage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    return projectpages::MakeNotePage(sheet, context.doc, context.settings);
}

// The packet page over the project's eight patterns; the settings page's
// word of a new data-block file reaches it through the form panel.
wxWindow* makePacketPage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    auto* page = dynamic_cast<CAnalPacketsPage*>(CAnalPacketsPage::Make(sheet, context.doc, context.settings));
    // The handler is bound on the page itself, so it goes with the page and the captured pointer
    // cannot outlive its target.
    if (page)
        page->Bind(wxEVT_MENU, [page](wxCommandEvent&) { page->RefreshDataBlocks(); },
                   CAnalSettingPage::ID_DATA_BLOCKS_CHANGED);
    return page;
}

// The exerciser program editor over the project's program.
wxWindow* makeUsb2ExerciserProgramPage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    return context.settings ? MakeExerciserProgramPage(sheet, context.doc, context.settings) : nullptr;
}

// The easy exerciser's command list is the capture settings'; performance
// projects bring theirs with their own pages.
wxWindow* makeExerciserProgramPage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    if (context.exerciserTarget != EExerciserTarget::Capture)
        return nullptr;
    return projectpages::MakeExerciserProgramPage(sheet, context.doc, context.settings);
}

// The performance pages edit the settings of their own project kind.
wxWindow* makeAdvancedPerformancePage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    auto* settings = dynamic_cast<CAnalAdvPASettings*>(context.settings);
    return settings ? new CAnalAdvPASettingPage(sheet, context.doc, settings) : nullptr;
}

wxWindow* makeEasyPerformancePage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    auto* settings = dynamic_cast<CAnalPASettings*>(context.settings);
    return settings ? new CAnalPASettingPage(sheet, context.doc, settings) : nullptr;
}

wxWindow* makeExpressionsPage(CCustomPrjSheet* sheet, const SCustomPageContext& context)
{
    return context.settings ? new CAnalExpsPage(sheet, context.doc, context.settings) : nullptr;
}

// The table is built on the first call and lives until the program ends. Callers get a reference,
// so a row changed by SetPageMaker is seen by every later reader.
std::array<SPageKind, PageCount>& pageKinds()
{
    // The pages that come later set their makers here, one row each; until
    // then their places stay empty.
    static std::array<SPageKind, PageCount> kinds = [] {
        // Rows are placed by their EPage value, so their order here does not matter; the order of
        // the tabs comes from PageOrder in AddPages.
        std::array<SPageKind, PageCount> made;
        made[PageEasyCapture] = {&makeEasyCapturePage, CAnalCapDlg::kTitle};
        made[PageSequencer] = {&makeSequencerPage, "Sequencer"};
        made[PageTimingAnalyzer] = {&makeTimingAnalyzerPage, "Timing Analyzer"};
        made[PageSettings] = {&makeSettingsPage, CAnalSettingPage::kTitle};
        made[PageNote] = {&makeNotePage, CAnalNotePage::kTitle};
        made[PagePacket] = {&makePacketPage, CAnalPacketsPage::kTitle};
        made[PageUsb2ExerciserProgram] = {&makeUsb2ExerciserProgramPage, CAnalExrSplitsPage::kTitle};
        made[PageExerciserProgram] = {&makeExerciserProgramPage, CAnalExrPage::kTitle};
        made[PageAdvancedPerformanceSettings] = {&makeAdvancedPerformancePage, CAnalAdvPASettingPage::kTitle};
        made[PageEasyPerformanceSettings] = {&makeEasyPerformancePage, CAnalPASettingPage::kTitle};
        made[PageExpressions] = {&makeExpressionsPage, CAnalExpsPage::kTitle};
        return made;
    }();
    return kinds;
}

} // namespace

// Replaces the row of a page kind, title included. Sheets already filled keep their pages until
// AddPages runs again, and a page value outside the table is ignored.
void CCustomPrjSheet::SetPageMaker(EPage page, PageMaker maker, const wxString& title)
{
    if (page >= 0 && page < PageCount)
        pageKinds()[page] = {std::move(maker), title};
}

bool CCustomPrjSheet::HasPageMaker(EPage page)
{
    return page >= 0 && page < PageCount && static_cast<bool>(pageKinds()[page].maker);
}

// Returns a copy of the maker, so a caller can keep it and still use it after the row is replaced.
// A page outside the table gives an empty function, which must not be called.
CCustomPrjSheet::PageMaker CCustomPrjSheet::GetPageMaker(EPage page)
{
    return page >= 0 && page < PageCount ? pageKinds()[page].maker : PageMaker();
}

wxString CCustomPrjSheet::GetPageTitle(EPage page)
{
    return page >= 0 && page < PageCount ? pageKinds()[page].title : wxString();
}

// The notebook starts empty. Pages come only with AddPages, which needs the document's settings
// and template to be in place.
CCustomPrjSheet::CCustomPrjSheet(wxWindow* parent, CCustomPrjDoc* doc) : wxNotebook(parent, wxID_ANY), m_pDoc(doc)
{
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CCustomPrjSheet::OnPageChanged, this);
}

CCustomPrjSheet::~CCustomPrjSheet() = default;

// Can be called again to rebuild the sheet: the old page windows are destroyed first, so pointers
// to them must not be kept across the call.
void CCustomPrjSheet::AddPages()
{
    // Set before the old pages go, because both deleting and adding pages can raise page changes,
    // and OnPageChanged would store those as the user's choice. Each way out of the method has to
    // clear it again.
    m_bAdding = true;
    DeleteAllPages();
    m_kinds.clear();
    if (!m_pDoc) {
        m_bAdding = false;
        return;
    }
    CCustomPrjData& data = m_pDoc->GetData();
    const CCustomPrjTemplateInfo& info = data.GetTemplateInfo();
    const SPagePlan plan = PlanPages(info);
    SCustomPageContext context;
    context.doc = m_pDoc;
    context.settings = data.GetSettings();
    context.info = &info;
    context.settingsMode = plan.settingsMode;
    context.exerciserTarget = plan.exerciserTarget;
    CCustomPrjDoc* doc = m_pDoc;
    // Captures the document and not the sheet or the context, since the context is a local that
    // ends with this method while pages may keep the function.
    context.markModified = [doc] { doc->SetModifiedFlag(TRUE); };
    const DWORD remembered = context.settings ? context.settings->m_dwProjectWord : 0;

    for (EPage page : PageOrder(plan, info)) {
        const SPageKind& kind = pageKinds()[page];
        wxWindow* window = kind.maker ? kind.maker(this, context) : nullptr;
        if (!window)
            continue;
        // A maker may already have added its window to the notebook. Adding it a second time would
        // give two tabs for one page and shift the indexes after it.
        if (FindPage(window) == wxNOT_FOUND)
            AddPage(window, kind.title);
        // Recorded only for pages that were made, which keeps m_kinds in step with the tabs. If
        // the plan gives three kinds and the second has no page, the third is stored at 1, and its
        // tab index is 1 too.
        m_kinds.push_back(page);
    }
    // With no answer the notebook keeps the selection it made itself while the pages were added.
    if (const auto active = ActivePageAfterAdd(m_kinds, remembered))
        SetSelection(*active);
    // Adding pages reports changes of its own: the project keeps the page it
    // remembered until the user picks another.
    if (context.settings)
        context.settings->m_dwProjectWord = remembered;
    m_bAdding = false;
    // Making the pages may have called markModified, and filling the sheet is not a change by the
    // user. The mark is cleared even if it was set before the call.
    m_pDoc->SetModifiedFlag(FALSE);
}

std::optional<EPage> CCustomPrjSheet::GetActivePageKind() const
{
    const int at = GetSelection();
    // The selection is negative when the notebook has no pages. It can also be ahead of m_kinds
    // while AddPages runs, because a tab is added before its kind is recorded.
    if (at < 0 || static_cast<size_t>(at) >= m_kinds.size())
        return std::nullopt;
    return m_kinds[static_cast<size_t>(at)];
}

wxWindow* CCustomPrjSheet::GetPageWindow(EPage page) const
{
    // The place of the kind in m_kinds is used directly as the tab index. A kind that the template
    // lacks, or whose maker gave no page, yields null.
    const auto it = std::find(m_kinds.begin(), m_kinds.end(), page);
    return it == m_kinds.end() ? nullptr : GetPage(static_cast<size_t>(it - m_kinds.begin()));
}

void CCustomPrjSheet::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Page changes travel up from child windows, so a notebook inside one of the pages would also
    // arrive here; its index means nothing for this sheet.
    if (event.GetEventObject() != this || m_bAdding || !m_pDoc)
        return;
    const int at = GetSelection();
    // Stores the tab's index, not its EPage value: picking the third tab stores 2. The document is
    // not marked as modified for this, so looking at another page alone does not count as a
    // change.
    if (CAnalPrjSettings* settings = m_pDoc->GetData().GetSettings(); settings && at >= 0)
        settings->m_dwProjectWord = static_cast<DWORD>(at);
}
