// The counting behind the statistical summary of a payload report: one item
// per distinct combination of the chosen parameter and sub-parameter values,
// with the number of distinct values of a count base (a parameter or a
// sub-parameter) or the number of payloads of each size, and the way back
// from an item to the payload of its n-th occurrence
// (CPayLoadRowBuilder::CollectStatistics and LocateStatItem).
#pragma once

#include "payloadreport/TallyraDoc.h"

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CPayLoadStatItem : public CObject
{
public:
    CDWordArray m_paramValues;     // the flagged parameters' values, in index order
    CDWordArray m_subParamValues;  // the flagged sub-parameters' values
    DWORD m_dwPayLoadSize = 0;     // the size of the first payload counted in
    int m_nCount = 0;              // distinct count-base values; payloads for the size base
    BOOL m_bForward = TRUE;        // direction of LocateStatItem
    int m_nKey = 0;                // the count-base value of the payload being added
    CDWordArray m_keyList;         // the distinct count-base values seen
};

class CPayLoadStatRequest
{
public:
    CByteArray m_paramFlags;     // one per document parameter: 1 a column of the page
    CByteArray m_subParamFlags;  // the same for sub-parameters
    PARAMTYPE m_countBaseKind = ptParam;
    int m_nCountBaseIndex = 0;
    std::vector<std::unique_ptr<CPayLoadStatItem>> m_items;  // in the order found
};
