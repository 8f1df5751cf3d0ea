/*
 * Prepares and runs four kinds of search in the analyzer's memory: by criterion, by view filter,
 * by device and endpoint, and between two parties. A Prepare method builds a new definition from
 * m_parts, hands it the settings and programs it; the matching Find method then asks that same
 * definition for the next hit between start and end. The Prepare call must therefore come first,
 * and it replaces the definition of its own kind while the other three stay.
 */
#include "app/search/HwTraceSearch.h"

#include "app/model/SearchPattern.h"
#include "app/search/TraceSearcher.h"

CHwTraceSearch::CHwTraceSearch(const SHwSearchParts& parts) : m_parts(parts) {}

CHwTraceSearch::~CHwTraceSearch() = default;

CSearchPattern CHwTraceSearch::DataSearchCriterion(const CSearchPattern& criterion)
{
    // The slot is the place in the packet list and the value is the PID code: slot 6 takes 3 for
    // DATA0, slot 7 takes 11 for DATA1. Working on a copy leaves the caller's criterion as it is.
    CSearchPattern copy = criterion;
    copy.m_pidSlots[6] = 3;
    copy.m_pidSlots[7] = 11;
    copy.m_pidSlots[8] = 7;
    copy.m_pidSlots[9] = 15;
    copy.m_bDataPattern = TRUE;
    return copy;
}

BOOL CHwTraceSearch::UsesVariant(const CTraceSearchDefinition& definition) const
{
    // The variant is the data search; a definition that is not a CTraceSearcher has none.
    const auto* searcher = dynamic_cast<const CTraceSearcher*>(&definition);
    return searcher && searcher->GetCriterion().m_bDataPattern ? TRUE : FALSE;
}

BOOL CHwTraceSearch::PrepareSearch(const CTraceSearchDefinition& definition, BOOL variant)
{
    // Cleared first so that a success leaves no text from an earlier failure.
    m_strError.Empty();
    const auto* searcher = dynamic_cast<const CTraceSearcher*>(&definition);
    if (!searcher) {
        m_strError = "Hardware not found.";
        return FALSE;
    }
    m_pSearch = std::make_unique<CHwSearchDefinition>(m_parts);
    const BOOL ok = variant ? m_pSearch->ProgramDataSearch(DataSearchCriterion(searcher->GetCriterion()))
                            : m_pSearch->ProgramPatternSearch(searcher->GetCriterion());
    if (!ok)
        m_strError = m_pSearch->GetError();
    return ok;
}

int CHwTraceSearch::FindSearch(DWORD start, DWORD end, DWORD& found)
{
    // -1 means that no search was prepared; the three other Find methods answer 0 in that case.
    if (!m_pSearch)
        return -1;
    return m_pSearch->FindNext(start, end, &found);
}

BOOL CHwTraceSearch::PrepareFilter(const CSplitsFilterData& filter, UINT levelMask, BYTE fastestSpeed)
{
    m_pFilter = std::make_unique<CHwFilterDefinition>(m_parts);
    m_pFilter->SetFilter(&filter);
    m_pFilter->SetLevelMask(levelMask);
    m_pFilter->SetFastestSpeed(fastestSpeed);
    return m_pFilter->LoadAndProgram();
}

DWORD CHwTraceSearch::FindFiltered(DWORD start, DWORD end)
{
    return m_pFilter ? m_pFilter->FindNext(start, end) : 0;
}

BOOL CHwTraceSearch::PrepareDevice(BYTE fastestSpeed, BYTE address, BYTE endpoint)
{
    m_pDevice = std::make_unique<CUddSearchDefinition>(m_parts);
    m_pDevice->SetFastestSpeed(fastestSpeed);
    m_pDevice->SetAddress(address);
    m_pDevice->SetEndpoint(endpoint);
    return m_pDevice->LoadAndProgram();
}

DWORD CHwTraceSearch::FindDevice(DWORD start, DWORD end)
{
    return m_pDevice ? m_pDevice->FindNext(start, end) : 0;
}

BOOL CHwTraceSearch::PrepareTwoParty(BYTE fastestSpeed, const SUldCriteria& criteria, BYTE secondAddress)
{
    m_pTwoParty = std::make_unique<CUldSearchDefinition>(m_parts);
    m_pTwoParty->SetFastestSpeed(fastestSpeed);
    m_pTwoParty->SetDirection(static_cast<BYTE>(criteria.direction));
    m_pTwoParty->SetAddressA(static_cast<BYTE>(criteria.address));
    m_pTwoParty->SetAddressB(secondAddress);
    m_pTwoParty->SetEndpointA(static_cast<BYTE>(criteria.endpoint));
    m_pTwoParty->SetEndpointB(static_cast<BYTE>(criteria.secondEndpoint));
    // The stop flag: the other party's traffic to the device ends the
    // search, so its patterns take the device's own address.
    m_pTwoParty->SetUseA(criteria.stop);
    return m_pTwoParty->LoadAndProgram();
}

DWORD CHwTraceSearch::FindTwoParty(DWORD start, DWORD end)
{
    return m_pTwoParty ? m_pTwoParty->FindNext(start, end) : 0;
}
