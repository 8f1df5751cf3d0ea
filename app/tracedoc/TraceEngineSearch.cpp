// Page searches of the trace engine: which pages can hold what a walk, a
// search command, a filtered save or a class-level interpreter looks for,
// decided from the pages' own records before a page is built.
//
// Pages still in the analyzer's memory of a fresh capture are judged by
// the summary the board delivered for them.
//
// A search that has to build pages tests the pages ahead of it a window at
// a time on the store's walk (memory flat in the page size, all cores) and
// builds whole only the first page that holds a match, so that it finds
// the hit the page-by-page search finds.
#include "app/tracedoc/TraceEngine.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceStatistics.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int kPidNak = 10;
constexpr int kPidStall = 14;
constexpr int kTransactionPing = 5;
// The transfer index that stands for a whole page in the device walks.
constexpr int kWholePage = -2;
// What the search's walk of the pages ahead gives besides a page.
constexpr int kWalkCancelled = -2;
constexpr int kWalkFailed = -3;

} // namespace

int CTraceEngine::NextRelevantPage(int page)
{
    for (int p = page + 1; p < GetPageCount(); ++p) {
        if (p >= 0 && IsPageRelevant(p))
            return p;
    }
    return -1;
}

int CTraceEngine::PreviousRelevantPage(int page)
{
    for (int p = std::min(page, GetPageCount()) - 1; p >= 0; --p) {
        if (IsPageRelevant(p))
            return p;
    }
    return -1;
}

void CTraceEngine::BuildRelevanceMap(const CSplitsFilterData* filter, CByteArray& map)
{
    const int pages = GetPageCount();
    map.SetSize(pages);
    if (filter && m_pStore)
        m_pStore->LearnWordKinds();
    InvalidateHardwareSearch();
    // Pages the board still holds are judged by its filter scan, which
    // answers the first page with a match from a page on; -1 until asked.
    int boardHit = -1;
    int boardReady = 0;  // 1 programmed, -1 refused: the summaries judge
    for (int p = 0; p < pages; ++p) {
        CTracePage* page = GetPage(p);
        BYTE relevant = 1;
        if (filter && page) {
            if (quickTest(p, filter)) {
                relevant = 1;
            } else if (page->GetItemWordCount() > 0) {
                relevant = page->AnyVisible(*filter) ? 1 : 0;
            } else if (pageOnBoard(p) && boardReady >= 0 &&
                       (boardReady == 1 || (boardReady = prepareBoardFilter(*filter) ? 1 : -1) == 1)) {
                if (boardHit < p) {
                    DWORD found = 0;
                    boardHit = scanPages(p, pages - 1, HwScan::Filter, found) == 0
                                   ? m_pStore->FindPageOfAddress(static_cast<int>(found))
                                   : pages;
                    if (boardHit < p)
                        boardHit = pages;
                }
                relevant = boardHit == p ? 1 : 0;
            } else {
                relevant = summaryTest(p, filter) ? 1 : 0;
            }
        }
        map[p] = relevant;
    }
    InvalidateHardwareSearch();
}

BOOL CTraceEngine::pageMayMatch(const CTraceSearchDefinition& definition, int p) const
{
    if (!definition.PageMayMatch(*m_pStore, p))
        return FALSE;
    if (m_pStatistics && m_pStatistics->IsComplete())
        if (const CStatisticsCollection* page = m_pStatistics->GetPage(p))
            return definition.StatisticsMayMatch(*page);
    return TRUE;
}

BOOL CTraceEngine::SearchPage(const CTraceSearchDefinition& definition, CTransferList*& list, CTracePosition& pos,
                              const std::function<bool()>& progress)
{
    list = nullptr;
    if (IsHeldByBoard()) {
        // The board still holds the trace: it finds the page.
        const int page = SearchPageHw(definition, pos);
        if (page < 0)
            return FALSE;
        const bool wasLoaded = m_pStore->GetPageTransfers(page) != nullptr;
        if (!EnsurePageLoaded(page, HoldSearch, TRUE))
            return FALSE;
        list = m_pStore->GetPageTransfers(page);
        pos.SetPage(page);
        if (!wasLoaded) {
            if (m_nSearchPage >= 0 && m_nSearchPage != page)
                ReleaseSearchPage();
            m_nSearchPage = page;
        }
        return TRUE;
    }
    const int step = definition.IsForward() ? 1 : -1;
    bool walkAhead = m_nSearchThreads != kSearchPageByPage && definition.MaySkipUnmatchedPages(pos);
    int p = pos.GetPage();
    while (p >= 0 && p < GetPageCount()) {
        if (!pageMayMatch(definition, p)) {
            p += step;
            continue;
        }
        if (walkAhead && !m_pStore->GetPageTransfers(p)) {
            // The candidates to build, up to the next page in memory (searched
            // as it is) or the end of the trace.
            std::vector<int> candidates;
            int q = p;
            for (; q >= 0 && q < GetPageCount() && !m_pStore->GetPageTransfers(q); q += step) {
                if (pageMayMatch(definition, q))
                    candidates.push_back(q);
            }
            // Where the search runs to the end of the trace its last
            // candidate is searched whole all the same: how the search ends
            // follows from the last page it searched.
            const bool toEnd = q < 0 || q >= GetPageCount();
            const int last = toEnd ? candidates.back() : -1;
            if (toEnd)
                candidates.pop_back();
            const int found = firstMatchingPage(definition, candidates, progress);
            if (found == kWalkCancelled)
                return FALSE;
            if (found == kWalkFailed) {
                // A page the workers could not build: page by page, as the
                // search meets it.
                walkAhead = false;
                continue;
            }
            if (found < 0 && !toEnd) {
                p = q;
                continue;
            }
            p = found >= 0 ? found : last;
        }
        if (!EnsurePageLoaded(p, HoldSearch, TRUE)) {
            p += step;
            continue;
        }
        list = m_pStore->GetPageTransfers(p);
        pos.SetPage(p);
        if (m_nSearchPage >= 0 && m_nSearchPage != p)
            ReleaseSearchPage();
        m_nSearchPage = p;
        return TRUE;
    }
    return FALSE;
}

int CTraceEngine::firstMatchingPage(const CTraceSearchDefinition& definition, const std::vector<int>& candidates,
                                    const std::function<bool()>& progress)
{
    const size_t count = candidates.size();
    if (count == 0)
        return -1;
    std::vector<int> order(static_cast<size_t>(GetPageCount()), -1);
    for (size_t i = 0; i < count; ++i)
        order[static_cast<size_t>(candidates[i])] = static_cast<int>(i);
    // Per candidate: its last window visited; the first candidate (in the
    // search's order) known to hold a match.
    std::vector<std::atomic<bool>> done(count);
    std::atomic<size_t> first{count};
    auto visit = [&](const CTraceStore::SPageWindow& window, CTransferList& transfers) {
        const size_t i = static_cast<size_t>(order[static_cast<size_t>(window.page)]);
        // A page after a known match cannot be the first one any more.
        if (i < first.load() && definition.WindowMayMatch(transfers)) {
            size_t known = first.load();
            while (i < known && !first.compare_exchange_weak(known, i)) {
            }
        }
        if (window.last)
            done[i] = true;
    };
    // The walk stops once every candidate before the first match is done.
    bool cancelled = false;
    size_t finished = 0;
    auto report = [&](int, int) {
        if (progress && !progress()) {
            cancelled = true;
            return false;
        }
        while (finished < count && done[finished])
            ++finished;
        return finished < first.load();
    };
    try {
        const int window = m_nSearchWindowPackets > 0 ? m_nSearchWindowPackets : CTraceStore::kWalkWindowPackets;
        m_pStore->WalkPageWindows(candidates, m_nSearchThreads, visit, report, window);
    } catch (...) {
        return kWalkFailed;
    }
    if (cancelled)
        return kWalkCancelled;
    const size_t found = first.load();
    return found < count ? candidates[found] : -1;
}

void CTraceEngine::FindNextDeviceTransferUld(CTracePosition& out, const CTracePosition& pos,
                                             const SUldCriteria& criteria)
{
    CTracePosition at;
    ConvertPosition(at, pos, kMaskTransfer);
    out = CTracePosition();
    out.SetPage(-1);
    if (at.GetPage() < 0)
        return;
    int index = at.GetTransferIndex() + 1;
    for (int p = at.GetPage(); p >= 0 && p < GetPageCount(); p = NextUldPage(p, criteria), index = 0) {
        const int count = GetPageTransferCount(p);
        for (int i = index; i < count; ++i) {
            const CUSBTransfer* t = GetTransfer(p, i, HoldBrowse);
            const CUSBSplit* split = t ? t->GetSplitAt(0) : nullptr;
            if (!split || split->GetFieldValue(4) != criteria.address)
                continue;
            const int endpoint = split->GetFieldValue(5);
            const int direction = split->GetDirection();
            if (t->GetType() == CUSBTransfer::TypeNone && direction == criteria.direction &&
                endpoint == criteria.endpoint) {
                if (split->GetHandshake() == kPidNak)
                    continue;
                out.Set(p, i, kMaskTransfer);
                out.SetSplitIndex(0);
                if (split->GetType() == CUSBSplit::TypePlain)
                    out.SetTransactionIndex(0);
                return;
            }
            const bool otherDirection = t->GetType() == CUSBTransfer::TypeNone &&
                                        (endpoint == criteria.endpoint || endpoint == criteria.secondEndpoint);
            if ((otherDirection || t->GetType() != CUSBTransfer::TypeNone) && criteria.stop)
                return;
        }
    }
}

bool CTraceEngine::pageMayHoldDevice(int p, int address) const
{
    const CTracePage* candidate = GetPage(p);
    if (!candidate)
        return false;
    // A content index that lists no address at all cannot say: the page is
    // looked at.
    const CTraceContentSummary& summary = candidate->GetSummary();
    const BYTE* set = summary.GetAddressSet();
    const bool listsAddresses = std::any_of(set, set + 16, [](BYTE b) { return b != 0; });
    return !listsAddresses || summary.IsAddressSet(address);
}

int CTraceEngine::NextDevicePage(int page, int address, int step) const
{
    for (int p = page + step; p >= 0 && p < GetPageCount(); p += step)
        if (pageMayHoldDevice(p, address))
            return p;
    return -1;
}

namespace {

// Whether a transfer of the device is an answer of the user-defined
// decoding's device search.
bool deviceAnswer(const CUSBTransfer* t)
{
    if (t->GetType() != CUSBTransfer::TypeNone)
        return true;
    const CUSBSplit* split = t->GetSplitAt(0);
    if (!split)
        return false;
    if (split->GetType() == CUSBSplit::TypePlain) {
        const CUSBTransaction* x = split->GetTransactionAt(0);
        const int h = x ? x->GetHandshakePid() : 0;
        return x && x->GetType() != kTransactionPing && h != kPidNak && h != kPidStall;
    }
    const int h = split->GetHandshake();
    return h != kPidNak && h != kPidStall;
}

} // namespace

void CTraceEngine::deviceTransfer(CTracePosition& out, const CTracePosition& pos, int address, int endpoint,
                                  bool forward)
{
    CTracePosition at;
    ConvertPosition(at, pos, kMaskTransfer);
    out = CTracePosition();
    out.SetPage(-1);
    int p = at.GetPage();
    int i = at.GetTransferIndex() + (forward ? 1 : -1);
    while (p >= 0 && p < GetPageCount()) {
        const int count = GetPageTransferCount(p);
        if (i == kWholePage)
            i = forward ? 0 : count - 1;
        for (; i >= 0 && i < count; i += forward ? 1 : -1) {
            const CUSBTransfer* t = GetTransfer(p, i, HoldBrowse);
            const CUSBSplit* split = t ? t->GetSplitAt(0) : nullptr;
            if (!split || split->GetFieldValue(4) != address || !deviceAnswer(t))
                continue;
            if (endpoint != 0xFF && split->GetFieldValue(5) != endpoint)
                continue;
            out.Set(p, i, kMaskTransfer);
            if (t->GetType() == CUSBTransfer::TypeNone)
                out.SetSplitIndex(0);
            return;
        }
        p = forward ? NextUddPage(p, address, endpoint) : PreviousUddPage(p, address, endpoint);
        i = kWholePage;
    }
}

void CTraceEngine::FindNextDeviceTransfer(CTracePosition& out, const CTracePosition& pos, int address, int endpoint)
{
    deviceTransfer(out, pos, address, endpoint, true);
}

void CTraceEngine::FindPreviousDeviceTransfer(CTracePosition& out, const CTracePosition& pos, int address,
                                              int endpoint)
{
    deviceTransfer(out, pos, address, endpoint, false);
}
