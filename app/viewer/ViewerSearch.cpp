/*
 * Runs a viewer's search over a trace, page by page, and decides which matches may be shown. Start
 * and StartDataPattern prepare the criterion and the start position; they, like the later Next and
 * Previous, then go through step, which fetches a page's list from the view, matches inside it and
 * passes over hidden hits. The position stays in the search object between calls, and
 * m_bViewPosition tells whether it counts items of the filtered view or of the whole trace.
 * CEngineSearchView answers the view's questions from a trace engine, using the engineview
 * functions to convert positions between the two.
 */
#include "app/viewer/ViewerSearch.h"

#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceInventory.h"
#include "app/capture/TransferList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/search/HwSearchLimits.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/MessageBox.h"

namespace viewersearch {

namespace {

// Negative, so it can never equal the index of a real item, which counts from 0.
constexpr int kBeforeFirst = -5;

} // namespace

bool ShouldWarnFilteredSamples(bool hasEngine, bool filterEffective, bool filteringOn)
{
    return hasEngine && filterEffective && filteringOn;
}

// --- what the engine tells ------------------------------------------------------------

namespace engineview {

bool IsFilterActive(CTraceEngine& engine)
{
    return engine.IsZuvViewActive() != FALSE;
}

// An inventory is trusted only if it reports at least one port or speed; an empty one is treated
// like none, and the filter is then compared with a default-constructed one.
bool IsFilterEffective(CTraceEngine& engine)
{
    const CSplitsFilterData* filter = engine.GetViewFilter();
    if (!filter)
        return false;
    const CTraceInventory* inventory = engine.GetInventory();
    const bool known = inventory && (inventory->IsPortPresent(1) || inventory->IsPortPresent(2) ||
                                     inventory->IsSpeedPresent(0) || inventory->IsSpeedPresent(1) ||
                                     inventory->IsSpeedPresent(2));
    if (known)
        return filter->HidesAnythingPresent(FALSE, inventory) != 0;
    // Without an inventory of the trace: whether the filter hides items at
    // all (hidden columns hide none).
    CSplitsFilterData items = *filter;
    // Works on the copy, so the view's own filter keeps its hidden columns while they no longer
    // count as a difference here.
    for (int field = 0; field < 64; ++field)
        items.SetFieldHidden(field, 0);
    return items.IsDifferent(CSplitsFilterData()) != FALSE;
}

// With the filter active, whatever mask the position has is replaced by the view's mark before the
// conversion. Without it, a position with the view's or the transfer mask is only relabelled, and
// one with another mask is converted. A null position stays null.
void ToWholeTrace(CTraceEngine& engine, CTracePosition& position)
{
    if (position.IsNull())
        return;
    CTracePosition from = position;
    if (IsFilterActive(engine)) {
        // A position of the filtered view carries the view's mark.
        from.SetLevelMask(CTraceEngine::kMaskZuv);
    } else if (from.GetLevelMask() == CTraceEngine::kMaskZuv || from.GetLevelMask() == CTraceEngine::kMaskTransfer) {
        // A full position of the trace already.
        position.SetLevelMask(CTraceEngine::kMaskTransfer);
        return;
    }
    CTracePosition whole;
    engine.ConvertPosition(whole, from, CTraceEngine::kMaskTransfer);
    whole.SetLevelMask(CTraceEngine::kMaskTransfer);
    position = whole;
}

// The result is labelled with the transfer mask, not the view's, so the label alone does not tell
// a view position from a whole-trace one. Callers must remember which they hold; CViewerSearch
// does it in m_bViewPosition.
void ToFilteredView(CTraceEngine& engine, CTracePosition& position)
{
    if (position.IsNull() || !IsFilterActive(engine))
        return;
    CTracePosition whole = position;
    // The label is set on a copy because the engine reads the source's mask to know which
    // numbering it is given.
    whole.SetLevelMask(CTraceEngine::kMaskTransfer);
    CTracePosition view;
    engine.ConvertPosition(view, whole, CTraceEngine::kMaskZuv);
    view.SetLevelMask(CTraceEngine::kMaskTransfer);
    position = view;
}

} // namespace engineview

// --- over the engine --------------------------------------------------------------------

bool CEngineSearchView::IsFilterActive()
{
    return engineview::IsFilterActive(m_engine);
}

void CEngineSearchView::ToWholeTrace(CTracePosition& position)
{
    engineview::ToWholeTrace(m_engine, position);
}

void CEngineSearchView::ToFilteredView(CTracePosition& position)
{
    engineview::ToFilteredView(m_engine, position);
}

bool CEngineSearchView::IsTraceSaved()
{
    return m_engine.IsTraceSaved() != FALSE;
}

// An unsaved trace counts as held without asking the engine further. HasEngine comes first because
// the other two calls use the engine.
bool CEngineSearchView::IsHeldByBoard()
{
    return HasEngine() && (!IsTraceSaved() || m_engine.IsHeldByBoard());
}

void CEngineSearchView::CriterionChanged()
{
    m_engine.InvalidateHardwareSearch();
}

bool CEngineSearchView::IsFilterEffective()
{
    return engineview::IsFilterEffective(m_engine);
}

// Without display settings, filtering counts as on, so the warning about filtered samples is not
// lost.
bool CEngineSearchView::IsFilteringOn()
{
    const CDisplaySettings* settings = m_engine.GetDisplaySettings();
    return !settings || settings->m_nViewerFiltering != 0;
}

int CEngineSearchView::GetPageCount()
{
    return m_engine.GetPageCount();
}

// Returns nullptr both when the engine finds no page and when the progress callback stopped it.
// The caller has to ask IsCancelled to tell the two apart. The position is passed by reference and
// may come back on another page.
CTransferList* CEngineSearchView::GetSearchSource(CTraceSearcher& searcher, CTracePosition& position)
{
    CTransferList* list = nullptr;
    // While the engine builds pages ahead, the user interface runs.
    const auto progress = [this] {
        BetweenPages();
        return !IsCancelled();
    };
    if (!m_engine.SearchPage(searcher, list, position, progress))
        return nullptr;
    return list;
}

// --- the search ------------------------------------------------------------------------

void CViewerSearch::beforeFirstItem(CTracePosition& position)
{
    // Only the mask and the four indexes change; the page stays, so callers set the page
    // themselves.
    position.SetLevelMask(0x1f);
    position.SetTransferIndex(kBeforeFirst);
    position.SetSplitIndex(kBeforeFirst);
    position.SetTransactionIndex(kBeforeFirst);
    position.SetPacketIndex(kBeforeFirst);
}

// Follows the last item down each level and stores counts, one past the last index. If a page has
// 4 transfers, the last with 2 splits, the last of those with 3 transactions, and the last of
// those with 2 packets, the indexes become 4, 2, 3, 2. Where a level is empty the descent stops
// and the deeper indexes stay -1; a null list gives 0, -1, -1, -1.
void CViewerSearch::pastLastItem(const CTransferList* list, CTracePosition& position)
{
    position.SetLevelMask(0x1f);
    const int transfers = list ? list->GetCount() : 0;
    position.SetTransferIndex(transfers);
    position.SetSplitIndex(-1);
    position.SetTransactionIndex(-1);
    position.SetPacketIndex(-1);
    const CUSBTransfer* transfer = transfers ? list->GetAt(transfers - 1) : nullptr;
    if (!transfer)
        return;
    position.SetSplitIndex(transfer->GetSplitCount());
    const CUSBSplit* split = transfer->GetSplitCount() ? transfer->GetSplitAt(transfer->GetSplitCount() - 1) : nullptr;
    if (!split)
        return;
    position.SetTransactionIndex(split->GetTransactionCount());
    const CUSBTransaction* transaction =
        split->GetTransactionCount() ? split->GetTransactionAt(split->GetTransactionCount() - 1) : nullptr;
    if (transaction)
        position.SetPacketIndex(transaction->GetPacketCount());
}

// startIsNull means the search began at an end of the trace and not at a cursor, so a first hit
// has nothing to go back to and the opposite button goes off. A cancelled result changes no flag.
void CViewerSearch::applyFlags(int result, bool startIsNull)
{
    switch (result) {
    case kFoundForward:
        m_bNextEnabled = true;
        if (startIsNull)
            m_bPreviousEnabled = false;
        break;
    case kFoundBackward:
        m_bPreviousEnabled = true;
        if (startIsNull)
            m_bNextEnabled = false;
        break;
    case kNothingForward:
    case kNothingBackward:
        m_bNextEnabled = false;
        m_bPreviousEnabled = false;
        break;
    default:
        break;
    }
}

// Begins a new search and returns the result of its first step. The flags and the criterion are
// touched only after the filter question, so cancelling that question leaves the previous search
// usable.
int CViewerSearch::Start(int startPoint, const CTracePosition* trigger, const CTracePosition* x,
                         const CTracePosition* y)
{
    m_bBeganFiltered = false;
    m_view.EndEditing();
    if (!ConfirmFilteredSamples())
        return kCancelled;
    m_bNextEnabled = false;
    m_bPreviousEnabled = false;
    m_searcher.SetCriterion(m_dialogCriterion);
    // With this bit of the view's level mask clear, transaction types take no part in the match.
    if (!(m_view.GetLevelMask() & 2))
        m_searcher.GetCriterion().m_bTransactionTypes = FALSE;
    // Has to follow the changes to the criterion and precede the first page request, since the
    // engine drops its earlier hardware search here.
    m_view.CriterionChanged();
    m_searcher.m_nStartPoint = startPoint;
    const bool forward = m_searcher.GetCriterion().m_bForward != FALSE;
    bool startIsNull = true;
    if (startPoint == kFromEnd) {
        m_bViewPosition = false;
        if (forward) {
            m_position = CTracePosition();
            m_position.SetPage(0);
            beforeFirstItem(m_position);
        } else {
            // A trace without pages gives page 0 here, which step then finds outside the page
            // count and reports as no match unless cancelled.
            const int last = std::max(0, m_view.GetPageCount() - 1);
            m_position = CTracePosition();
            m_position.SetPage(last);
            m_searcher.m_bLastPage = TRUE;
            // Past the end: the page's items are counted once it is loaded.
            m_position.SetLevelMask(0x1f);
            m_position.SetTransferIndex(0x7FFFFFFF);
            if (m_view.IsFilterActive())
                m_bBeganFiltered = true;
        }
    } else {
        // Any start point other than the end, the trigger or X takes the Y cursor.
        const CTracePosition* cursor = startPoint == kFromTrigger ? trigger : startPoint == kFromX ? x : y;
        if (!cursor || cursor->IsNull()) {
            m_view.ReportNoMatch();
            return forward ? kNothingForward : kNothingBackward;
        }
        // The cursor is a position of the view: the step converts it.
        m_position = *cursor;
        m_bViewPosition = true;
        startIsNull = false;
    }
    m_searcher.m_nLastHitLevel = -1;
    const int result = forward ? Next() : Previous();
    // Runs after step has set the flags its own way. A forward hit from the start of the trace
    // leaves step with Previous on, and this turns it off and Next on; from a cursor both end up
    // on.
    applyFlags(result, startIsNull);
    return result;
}

// Returns false only for Cancel. Yes switches filtering off before the search goes on, and No
// searches with the filter still on.
bool CViewerSearch::ConfirmFilteredSamples()
{
    if (!ShouldWarnFilteredSamples(m_view.HasEngine(), m_view.IsFilterEffective(), m_view.IsFilteringOn()))
        return true;
    switch (platform::ShowMessageBox(kFilteredSamplesText, kFilteredSamplesCaption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL:
        return false;
    case IDYES:
        // Next and Previous belong to a search with the filter on.
        ClearFlags();
        m_view.SwitchFilteringOff();
        return true;
    default:
        return true;
    }
}

int CViewerSearch::StartDataPattern(const CString& hexPattern, BYTE option)
{
    m_bPreviousEnabled = false;
    // The direction is taken from the criterion now in the searcher, so it must be read before
    // SetCriterion replaces that criterion below.
    const bool forward = m_searcher.GetCriterion().m_bForward != FALSE;
    m_dataCriterion.SetDataPatternHex(hexPattern);
    m_dataCriterion.m_nOption = option;
    m_dataCriterion.m_nKind = 1;
    m_dataCriterion.m_bForward = forward ? TRUE : FALSE;
    if (!ConfirmFilteredSamples())
        return kCancelled;
    // This test comes before the searcher's criterion and position are replaced, so a pattern that
    // does not fit leaves both as they were.
    if (m_view.IsHeldByBoard()) {
        // The analyzer searches a trace it still holds.
        CSearchPattern check;
        check.SetDataPatternHex(hexPattern);
        check.m_nOption = option;
        check.m_nKind = 1;
        if (!hwsearch::FitsDataSearch(check)) {
            AfxMessageBox(kHardwareSearchText, MB_ICONEXCLAMATION);
            m_bPreviousEnabled = false;
            return kCancelled;
        }
    }
    m_searcher.SetCriterion(m_dataCriterion);
    m_view.CriterionChanged();
    m_searcher.m_nLastHitLevel = -1;
    m_position = CTracePosition();
    m_position.SetPage(0);
    beforeFirstItem(m_position);
    m_bViewPosition = false;
    const int result = forward ? Next() : Previous();
    m_bButtonsEnabled = true;
    // Overrides what step did: after a forward hit step has turned Previous on, but a new data
    // search offers only Next.
    m_bPreviousEnabled = false;
    switch (result) {
    case kFoundForward:
        m_bNextEnabled = true;
        break;
    case kFoundBackward:
        m_bPreviousEnabled = true;
        break;
    case kNothingForward:
        m_bNextEnabled = false;
        break;
    case kNothingBackward:
        m_bPreviousEnabled = false;
        break;
    default:
        break;
    }
    return result;
}

int CViewerSearch::Next()
{
    return step(true);
}

int CViewerSearch::Previous()
{
    return step(false);
}

// Looks for one hit from m_position in the given direction, crossing pages as needed. It leaves
// the position on the hit, from which the following call goes on.
int CViewerSearch::step(bool forward)
{
    m_nPagesSearched = 0;
    m_view.BeginProgress();
    const bool filtered = m_view.IsFilterActive();
    // A position of the view becomes a whole-trace one; one the search made
    // itself (a search that began filtered from the end among them) is one
    // already.
    if (m_bViewPosition)
        m_view.ToWholeTrace(m_position);
    // Cleared once the position is converted, or a later step would convert it a second time. It
    // is set again only when a hit is translated into the filtered view.
    m_bViewPosition = false;
    m_view.EndEditing();
    int result = forward ? kNothingForward : kNothingBackward;
    CSearchPattern& criterion = m_searcher.GetCriterion();
    criterion.m_bForward = forward ? TRUE : FALSE;
    // Copied after the direction is set but before transaction types are dropped, so putting it
    // back after the walk keeps the direction and undoes the drop made for this step.
    const CSearchPattern kept = criterion;
    if (!(m_view.GetLevelMask() & 2))
        criterion.m_bTransactionTypes = FALSE;
    const int pageCount = m_view.GetPageCount();
    bool cancelled = false;
    bool found = false;

    // The placeholder index and the start page must be read before GetSearchSource, which may move
    // the position.
    const bool pastEnd = !forward && m_position.GetTransferIndex() == 0x7FFFFFFF;
    const int startPage = m_position.GetPage();
    CTransferList* list = m_view.GetSearchSource(m_searcher, m_position);
    if (list && m_position.GetPage() != startPage) {
        // The source passed over pages (the board's scan, or pages that
        // cannot match): the new page is searched whole.
        if (forward)
            beforeFirstItem(m_position);
        else
            pastLastItem(list, m_position);
    } else if (list && pastEnd) {
        pastLastItem(list, m_position);
    }
    while (true) {
        // Tested before the no-match case, because a cancelled fetch also yields a null list and
        // must not be reported as no match.
        if (!list && m_view.IsCancelled()) {
            // Cancelled while the engine walked the pages ahead.
            m_view.EndProgress();
            return kCancelled;
        }
        if (!list || m_position.GetPage() < 0 || m_position.GetPage() >= pageCount) {
            beforeFirstItem(m_position);
            m_view.EndProgress();
            m_view.ReportNoMatch();
            break;
        }
        ++m_nPagesSearched;
        if (m_position.GetPage() == pageCount - 1)
            m_searcher.m_bLastPage = TRUE;
        criterion.m_pPage = list;
        // The page's hits, the ones the view hides passed over.
        while (m_searcher.MatchItem(m_position)) {
            if (m_view.IsCancelled()) {
                cancelled = true;
                break;
            }
            // The level mask is changed on a copy, since the matcher goes on from m_position after
            // a hidden hit. The hit is passed over if it is hidden either under its own mask or
            // under the levels the view shows.
            CTracePosition shown = m_position;
            shown.SetLevelMask(m_view.GetLevelMask());
            if (m_view.IsPositionHidden(m_position) || m_view.IsPositionHidden(shown))
                continue;
            // The hit, shown where the filtered view has it, is the next
            // step's start.
            if (filtered) {
                m_view.ToFilteredView(m_position);
                m_bViewPosition = true;
            }
            // A hit inside a payload (the criterion kept its offset) marks
            // the bytes found and opens the packet's data field.
            const int offset = criterion.m_nLastFoundOffset;
            // The range includes its last byte: a 3-byte pattern found at offset 4 marks bytes 4
            // to 6.
            if (offset >= 0 && criterion.GetPatternByteCount() > 0)
                m_view.MarkMatchedBytes(offset, offset + criterion.GetPatternByteCount() - 1);
            else
                m_view.MarkMatchedBytes(-1, -1);
            m_searcher.m_nLastHitLevel = offset >= 0 ? offset : -1;
            m_view.ShowHit(m_position, m_searcher.m_nLastHitLevel);
            found = true;
            break;
        }
        // Catches a cancel raised while the matcher ran to the end of the page without a hit,
        // which the test inside the loop does not see.
        if (!cancelled && m_view.IsCancelled())
            cancelled = true;
        if (cancelled) {
            m_view.EndProgress();
            return kCancelled;
        }
        if (found)
            break;
        // On to the next page in the search direction.
        m_view.BetweenPages();
        if (m_view.IsCancelled()) {
            m_view.EndProgress();
            return kCancelled;
        }
        // From page 0 backward this gives -1, and from the last page forward it gives pageCount;
        // both end the search.
        const int next = m_position.GetPage() + (forward ? 1 : -1);
        if (next < 0 || next >= pageCount) {
            m_view.EndProgress();
            m_view.ReportNoMatch();
            if (!forward)
                m_searcher.m_bBeginningReached = TRUE;
            break;
        }
        m_position.SetPage(next);
        if (forward)
            beforeFirstItem(m_position);
        else
            m_position.SetTransferIndex(0x7FFFFFFF);
        // The offset and hit level belong to the page just left and must not carry over to the
        // next one.
        criterion.m_nLastFoundOffset = -1;
        m_searcher.m_nLastHitLevel = -1;
        list = m_view.GetSearchSource(m_searcher, m_position);
        // Passes over pages the view cannot use. The page is read from the position each time
        // because the fetch may itself have moved it. Running off either end clears the list,
        // which the code below turns into a page outside the range, so the next round of the loop
        // ends the walk.
        while (list && !m_view.IsPageUsable(m_position.GetPage())) {
            const int skip = m_position.GetPage() + (forward ? 1 : -1);
            if (skip < 0 || skip >= pageCount) {
                list = nullptr;
                break;
            }
            m_position.SetPage(skip);
            list = m_view.GetSearchSource(m_searcher, m_position);
        }
        // The position is set again from the list received, because counting back from the end
        // needs the loaded items and the page may differ from the one asked for.
        if (list) {
            if (forward)
                beforeFirstItem(m_position);
            else
                pastLastItem(list, m_position);
        } else {
            // A page that yields no list ends the walk.
            m_position.SetPage(pageCount);
        }
    }
    if (found) {
        m_bButtonsEnabled = true;
        result = forward ? kFoundForward : kFoundBackward;
    }
    m_searcher.SetCriterion(kept);
    // A hit turns on the button for the opposite direction, and finding nothing turns off the
    // button for the direction searched. The button of a successful direction is left as it was;
    // Start and StartDataPattern set it.
    if (result == kFoundForward)
        m_bPreviousEnabled = true;
    else if (result == kNothingForward)
        m_bNextEnabled = false;
    else if (result == kFoundBackward)
        m_bNextEnabled = true;
    else if (result == kNothingBackward)
        m_bPreviousEnabled = false;
    // The no-match paths have already called this before leaving the loop, so a view's EndProgress
    // must accept a second call.
    m_view.EndProgress();
    m_view.RefillRows();
    return result;
}

} // namespace viewersearch
