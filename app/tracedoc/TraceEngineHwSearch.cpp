// The engine's page searches over pages the analyzer still holds: the board
// scans its own memory between the first address of one page and the last
// of another, and the engine maps the address it finds back to its page.
#include "app/tracedoc/TraceEngine.h"

#include "app/capture/TraceInventory.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/model/DisplaySettings.h"

#include <algorithm>

// Turns questions about the next or previous matching page into address-range scans, each run with
// a condition loaded beforehand through the board interface. The prepare methods all clear every
// prepared flag first and only then load their own condition, so a scan must follow the prepare it
// belongs to. Forward questions take one scan up to the last page; backward ones split the range
// again and again. The relevance walks store the filter's answers as page marks, while the device
// walks use the board only from the first page it still holds.
void CTraceEngine::SetHardwareSearch(ITraceHwSearch* search)
{
    m_pHwSearch = search;
    InvalidateHardwareSearch();
}

void CTraceEngine::InvalidateHardwareSearch()
{
    // At most one of these flags is set at a time, because each stands for the condition loaded
    // last. A flag left over from an earlier condition would let a scan run with the wrong one.
    m_bHwSearchPrepared = FALSE;
    m_bHwFilterPrepared = FALSE;
    m_bUldSearchPrepared = FALSE;
    m_bUddSearchPrepared = FALSE;
    m_pHwDefinition = nullptr;
}

int CTraceEngine::PrepareHardwareSearch(const CTraceSearchDefinition& definition)
{
    InvalidateHardwareSearch();
    // The definition is remembered by address only. If the prepare fails, the flag stays FALSE, so
    // the stored pointer alone does not count as prepared.
    m_pHwDefinition = &definition;
    if (!m_pHwSearch || !m_pHwSearch->PrepareSearch(definition, FALSE))
        return 0;
    m_bHwSearchPrepared = TRUE;
    return 1;
}

int CTraceEngine::PrepareHardwareSearchVariant(const CTraceSearchDefinition& definition)
{
    InvalidateHardwareSearch();
    m_pHwDefinition = &definition;
    if (!m_pHwSearch || !m_pHwSearch->PrepareSearch(definition, TRUE))
        return 0;
    m_bHwSearchPrepared = TRUE;
    return 1;
}

// Returns 0 with the address in found, -1 for no hit or an unusable page range, and -2 for another
// failure of the search scan. Both end pages are included, so first may equal last.
int CTraceEngine::scanPages(int first, int last, HwScan kind, DWORD& found)
{
    if (!m_pHwSearch || !m_pStore || first < 0 || last < first || last >= GetPageCount())
        return -1;
    const DWORD start = static_cast<DWORD>(m_pStore->GetPageStartAddress(first));
    const DWORD end = static_cast<DWORD>(m_pStore->GetPageEndAddress(last));
    switch (kind) {
    case HwScan::Filter:
        found = m_pHwSearch->FindFiltered(start, end);
        // For this kind and the next two, address 0 means that nothing was found; these scans
        // therefore have no -2 outcome.
        return found ? 0 : -1;
    case HwScan::Device:
        found = m_pHwSearch->FindDevice(start, end);
        return found ? 0 : -1;
    case HwScan::TwoParty:
        found = m_pHwSearch->FindTwoParty(start, end);
        return found ? 0 : -1;
    case HwScan::Search:
        break;
    }
    const int result = m_pHwSearch->FindSearch(start, end, found);
    // Results other than 0 and -1 are folded into -2, so callers can tell a scan that found
    // nothing from one that did not work.
    return result == 0 ? 0 : result == -1 ? -1 : -2;
}

// A scan reports one hit per range, so the last page is found by bisection, upper half first. With
// hits in pages 2 and 5 of 0 to 7, the scans cover 0-7, 4-7, 6-7 (none), 4-5 and 5, and the result
// is 5.
int CTraceEngine::lastPageWithHit(int first, int last, HwScan kind)
{
    DWORD found = 0;
    const int r = scanPages(first, last, kind, found);
    if (r != 0)
        return r;
    if (first == last)
        return first;
    const int middle = first + (last - first) / 2;
    const int upper = lastPageWithHit(middle + 1, last, kind);
    // An upper result of -2 also goes straight up. Searching the lower half after a failure could
    // report an earlier page as the last one.
    if (upper != -1)
        return upper;
    return lastPageWithHit(first, middle, kind);
}

// Returns a page, -1 when no page matches or the position has no valid page, and -2 when the board
// could not be prepared or the scan failed. The position's own page takes part in both directions.
int CTraceEngine::SearchPageHw(const CTraceSearchDefinition& definition, const CTracePosition& pos)
{
    if (!m_pHwSearch)
        return -2;
    // Compares the object, not its contents: the same definition changed in place is loaded again
    // only after InvalidateHardwareSearch.
    if (!m_bHwSearchPrepared || m_pHwDefinition != &definition) {
        const BOOL ok = m_pHwSearch->UsesVariant(definition) ? PrepareHardwareSearchVariant(definition)
                                                             : PrepareHardwareSearch(definition);
        if (!ok)
            return -2;
    }
    const int count = GetPageCount();
    const int p = pos.GetPage();
    if (p < 0 || p >= count)
        return -1;
    if (definition.IsForward()) {
        DWORD found = 0;
        const int r = scanPages(p, count - 1, HwScan::Search, found);
        if (r != 0)
            return r;
        const int page = m_pStore->FindPageOfAddress(static_cast<int>(found));
        return page >= 0 ? page : -1;
    }
    return lastPageWithHit(0, p, HwScan::Search);
}

// Loads the view filter unless it is still the loaded condition. This relies on every other
// prepare clearing m_bHwFilterPrepared.
BOOL CTraceEngine::prepareHwFilter()
{
    if (m_bHwFilterPrepared)
        return TRUE;
    InvalidateHardwareSearch();
    if (!m_pHwSearch || !m_pViewFilter)
        return FALSE;
    const CTraceInventory* inventory = GetInventory();
    const int fastest = inventory ? inventory->GetFastestSpeed() : 1;
    // A negative copy means that no mask is set; 15 then stands in for it.
    const UINT mask = m_nVisibleMaskCopy < 0 ? 15u : static_cast<UINT>(m_nVisibleMaskCopy);
    if (!m_pHwSearch->PrepareFilter(*m_pViewFilter, mask, static_cast<BYTE>(fastest)))
        return FALSE;
    m_bHwFilterPrepared = TRUE;
    return TRUE;
}

// Loads a filter given by the caller in place of the view's. m_bHwFilterPrepared stays FALSE, so
// the next prepareHwFilter loads the view filter again and does not scan with this one.
bool CTraceEngine::prepareBoardFilter(const CSplitsFilterData& filter)
{
    if (!m_pHwSearch)
        return false;
    InvalidateHardwareSearch();
    const CTraceInventory* inventory = GetInventory();
    const int fastest = inventory ? inventory->GetFastestSpeed() : 1;
    return m_pHwSearch->PrepareFilter(filter, 15, static_cast<BYTE>(fastest)) != FALSE;
}

// The page count, not -1, stands for no match, and also for a filter that could not be prepared.
// Pass -1 to start at page 0.
int CTraceEngine::FindMatchingPageHw(int after)
{
    const int count = GetPageCount();
    if (!m_pViewFilter || after >= count - 1)
        return count;
    // With this setting at 0 pages are not filtered, so the neighbouring page is the answer and
    // the board is not asked.
    if (m_pSettings && m_pSettings->m_nViewerFiltering == 0)
        return after + 1;
    if (!prepareHwFilter())
        return count;
    DWORD found = 0;
    if (scanPages(after + 1, count - 1, HwScan::Filter, found) != 0)
        return count;
    const int page = m_pStore->FindPageOfAddress(static_cast<int>(found));
    return page >= 0 ? page : count;
}

// Fills one entry per page: 1 relevant, 0 not relevant, -1 not known. When it returns false, all
// entries are still -1.
bool CTraceEngine::boardPageRelevance(std::vector<signed char>& relevant)
{
    const int pages = GetPageCount();
    relevant.assign(static_cast<size_t>(std::max(pages, 0)), -1);
    if (!IsHeldByBoard() || !m_pViewFilter || (m_pSettings && m_pSettings->m_nViewerFiltering == 0))
        return false;
    if (!prepareHwFilter())
        return false;
    const bool nakHidden = m_pViewFilter->GetHideNAKedTransactions() != 0;
    // The board answers the first page with a match from a page on: the
    // pages before it have none. -1 until asked.
    int boardHit = -1;
    for (int p = 0; p < pages; ++p) {
        const CTracePage* page = GetPage(p);
        if (quickTest(p, &m_filterCopy)) {
            relevant[static_cast<size_t>(p)] = 1;
            continue;
        }
        // A page in memory answers for itself.
        if (!page || page->GetTransfers())
            continue;
        // One answer serves all pages up to the hit. If the scan from page 0 finds page 4, pages 0
        // to 3 need no scan, and the next one starts at page 5 at the earliest.
        if (boardHit < p) {
            DWORD found = 0;
            boardHit = scanPages(p, pages - 1, HwScan::Filter, found) == 0
                           ? m_pStore->FindPageOfAddress(static_cast<int>(found))
                           : pages;
            // An address that maps to no page at or after p is taken as no further hit; otherwise
            // the same scan would be repeated for each remaining page.
            if (boardHit < p)
                boardHit = pages;
        }
        // A NAKed transaction's handshake may begin the page after it.
        const bool before = nakHidden && boardHit < pages && p == boardHit - 1;
        relevant[static_cast<size_t>(p)] = boardHit == p || before ? 1 : 0;
    }
    return true;
}

// Looks at pages 0 to before - 1 and returns -1 where none matches, unlike the forward search,
// which returns the page count.
int CTraceEngine::FindMatchingPageBeforeHw(int before)
{
    if (!m_pViewFilter || before < 1)
        return -1;
    if (m_pSettings && m_pSettings->m_nViewerFiltering == 0)
        return before - 1;
    if (!prepareHwFilter())
        return -1;
    const int page = lastPageWithHit(0, before - 1, HwScan::Filter);
    return page >= 0 ? page : -1;
}

int CTraceEngine::NextRelevantPageHw(int page)
{
    const int count = GetPageCount();
    const bool nakHidden = m_pViewFilter && m_pViewFilter->GetHideNAKedTransactions();
    for (int p = page + 1; p < count; ++p) {
        if (p < 0)
            continue;
        if (!m_pStore->IsFilterMatchValid(p)) {
            // The search looks after the page it is given, so p - 1 makes p itself a candidate.
            const int found = FindMatchingPageHw(p - 1);
            if (found < 0)
                return -1;
            if (found < count) {
                m_pStore->SetFilterMatch(found, 1);
                // A NAKed transaction's handshake may begin the next page.
                if (nakHidden && found != p)
                    m_pStore->SetFilterMatch(found - 1, 1);
            }
            // The pages passed over are marked as misses, so later walks need no scan for them.
            // With p 3, found 6 and NAKs hidden, pages 3 and 4 get 0 while 5 and 6 get 1, and the
            // walk returns 5.
            for (int q = p; q < found && q < count; ++q)
                if (!(nakHidden && q == found - 1 && found != p))
                    m_pStore->SetFilterMatch(q, 0);
        }
        // Validity is asked again because the search above need not have marked p: with NAKs
        // hidden and no hit, the last page stays unmarked.
        if (m_pStore->IsFilterMatchValid(p) && m_pStore->GetFilterMatch(p))
            return p;
    }
    return -1;
}

int CTraceEngine::PreviousRelevantPageHw(int page)
{
    const bool nakHidden = m_pViewFilter && m_pViewFilter->GetHideNAKedTransactions();
    for (int p = std::min(page, GetPageCount()) - 1; p >= 0; --p) {
        if (!m_pStore->IsFilterMatchValid(p)) {
            const int found = FindMatchingPageBeforeHw(p + 1);
            // Only unmarked pages are filled in, so marks set by an earlier walk survive. With p 6
            // and found 2, pages 6 to 3 become 0 and page 2 becomes 1.
            for (int q = p; q > found && q >= 0; --q)
                if (!m_pStore->IsFilterMatchValid(q))
                    m_pStore->SetFilterMatch(q, 0);
            if (found >= 0) {
                m_pStore->SetFilterMatch(found, 1);
                if (nakHidden && found != 0 && found != p)
                    m_pStore->SetFilterMatch(found - 1, 1);
            }
        }
        if (m_pStore->IsFilterMatchValid(p) && m_pStore->GetFilterMatch(p))
            return p;
    }
    return -1;
}

int CTraceEngine::devicePageAfter(int page, bool twoParty)
{
    const int count = GetPageCount();
    if (page + 1 >= count || page + 1 < 0)
        return -1;
    DWORD found = 0;
    if (scanPages(page + 1, count - 1, twoParty ? HwScan::TwoParty : HwScan::Device, found) != 0)
        return -1;
    return m_pStore->FindPageOfAddress(static_cast<int>(found));
}

// Reuses the loaded condition only for the same address and endpoint. Callers test m_pHwSearch
// first, as it is used here unchecked.
BOOL CTraceEngine::prepareUddSearch(int address, int endpoint)
{
    if (m_bUddSearchPrepared && m_nUddAddress == address && m_nUddEndpoint == endpoint)
        return TRUE;
    InvalidateHardwareSearch();
    const CTraceInventory* inventory = GetInventory();
    const int fastest = inventory ? inventory->GetFastestSpeed() : 1;
    if (!m_pHwSearch->PrepareDevice(static_cast<BYTE>(fastest), static_cast<BYTE>(address),
                                    static_cast<BYTE>(endpoint)))
        return FALSE;
    m_bUddSearchPrepared = TRUE;
    m_nUddAddress = address;
    m_nUddEndpoint = endpoint;
    return TRUE;
}

int CTraceEngine::FindUddPageHw(int page, int address, int endpoint)
{
    if (!m_pHwSearch || !prepareUddSearch(address, endpoint))
        return -1;
    return devicePageAfter(page, false);
}

int CTraceEngine::FindUddPageBeforeHw(int before, int address, int endpoint)
{
    if (!m_pHwSearch || before < 1 || !prepareUddSearch(address, endpoint))
        return -1;
    // scanPages refuses a last page beyond the trace, so before is capped: 12 in a trace of 10
    // pages searches pages 0 to 9.
    const int page = lastPageWithHit(0, std::min(before, GetPageCount()) - 1, HwScan::Device);
    return page >= 0 ? page : -1;
}

int CTraceEngine::FindUldPageHw(int page, const SUldCriteria& criteria)
{
    if (!m_pHwSearch)
        return -1;
    const SUldCriteria& c = m_uldCriteria;
    // All five fields take part, since a difference in any one of them needs a new condition on
    // the board.
    const bool same = c.address == criteria.address && c.direction == criteria.direction &&
                      c.endpoint == criteria.endpoint && c.secondEndpoint == criteria.secondEndpoint &&
                      c.stop == criteria.stop;
    if (!m_bUldSearchPrepared || !same) {
        InvalidateHardwareSearch();
        const CTraceInventory* inventory = GetInventory();
        const int fastest = inventory ? inventory->GetFastestSpeed() : 1;
        // Without an inventory the limit is 127, the highest address USB gives a device.
        const int free = inventory ? inventory->GetHighestFreeAddress() : 127;
        if (!m_pHwSearch->PrepareTwoParty(static_cast<BYTE>(fastest), criteria, static_cast<BYTE>(free)))
            return -1;
        m_bUldSearchPrepared = TRUE;
        m_uldCriteria = criteria;
    }
    return devicePageAfter(page, true);
}

// A page still being read counts as on the board. A saved trace has none, whatever state its pages
// show.
bool CTraceEngine::pageOnBoard(int p) const
{
    if (!m_pHwSearch || !m_pStore || IsTraceSaved())
        return false;
    const CTracePage* page = GetPage(p);
    return page && (page->m_nState == CTracePage::StateOnBoard || page->m_nState == CTracePage::StateReading);
}

int CTraceEngine::NextUddPage(int page, int address, int endpoint)
{
    for (int p = std::max(page + 1, 0); p < GetPageCount(); ++p) {
        // From the first page the board still holds, its scan answers for
        // the rest of the trace.
        if (pageOnBoard(p))
            return FindUddPageHw(p - 1, address, endpoint);
        // Tests the address only, not the endpoint, so a page returned from here is a candidate
        // that the caller still has to look through.
        if (pageMayHoldDevice(p, address))
            return p;
    }
    return -1;
}

int CTraceEngine::PreviousUddPage(int page, int address, int endpoint)
{
    for (int p = std::min(page, GetPageCount()) - 1; p >= 0; --p) {
        // The board then answers for everything from page 0 up to p. Passing p + 1 keeps p in the
        // range, since the search stops one page before its argument.
        if (pageOnBoard(p))
            return FindUddPageBeforeHw(p + 1, address, endpoint);
        if (pageMayHoldDevice(p, address))
            return p;
    }
    return -1;
}

int CTraceEngine::NextUldPage(int page, const SUldCriteria& criteria)
{
    for (int p = std::max(page + 1, 0); p < GetPageCount(); ++p) {
        if (pageOnBoard(p))
            return FindUldPageHw(p - 1, criteria);
        if (pageMayHoldDevice(p, criteria.address))
            return p;
    }
    return -1;
}
