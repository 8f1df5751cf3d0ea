// CHwTraceSearch: the trace engine's way to the analyzer's memory search
// (ITraceHwSearch) over the board search definitions. The search
// definition takes the searcher's criterion (a data search also looks at
// DATA0, DATA1, DATA2 and MDATA packets); the filter definition the view
// filter.
#pragma once

#include "app/search/HwSearchDefinitions.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/CString.h"

#include <memory>

class CSearchPattern;

class CHwTraceSearch : public ITraceHwSearch
{
public:
    explicit CHwTraceSearch(const SHwSearchParts& parts);
    virtual ~CHwTraceSearch();

    SHwSearchParts& Parts() { return m_parts; }
    // Why the last preparation failed (empty after a success).
    const CString& GetLastError() const { return m_strError; }
    // The criterion a data search programs: the criterion with PID slots 6
    // to 9 DATA0, DATA1, DATA2 and MDATA.
    static CSearchPattern DataSearchCriterion(const CSearchPattern& criterion);

    BOOL UsesVariant(const CTraceSearchDefinition& definition) const override;
    BOOL PrepareSearch(const CTraceSearchDefinition& definition, BOOL variant) override;
    int FindSearch(DWORD start, DWORD end, DWORD& found) override;
    BOOL PrepareFilter(const CSplitsFilterData& filter, UINT levelMask, BYTE fastestSpeed) override;
    DWORD FindFiltered(DWORD start, DWORD end) override;
    BOOL PrepareDevice(BYTE fastestSpeed, BYTE address, BYTE endpoint) override;
    DWORD FindDevice(DWORD start, DWORD end) override;
    BOOL PrepareTwoParty(BYTE fastestSpeed, const SUldCriteria& criteria, BYTE secondAddress) override;
    DWORD FindTwoParty(DWORD start, DWORD end) override;

private:
    SHwSearchParts m_parts;
    std::unique_ptr<CHwSearchDefinition> m_pSearch;
    std::unique_ptr<CHwFilterDefinition> m_pFilter;
    std::unique_ptr<CUddSearchDefinition> m_pDevice;
    std::unique_ptr<CUldSearchDefinition> m_pTwoParty;
    CString m_strError;
};
