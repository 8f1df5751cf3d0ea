/*
 * Counts payloads into summary items and finds the payload behind an item's n-th count.
 * CollectStatistics walks groups and their records, builds a key from the flagged values, and adds
 * to the matching item of the request or appends a new one. LocateStatItem walks the table with
 * the same filters, forward or backward, until its running count reaches the item's m_nCount. What
 * is skipped or counted has to stay alike in the two methods, or an item would lead to the wrong
 * payload.
 */
#include "payloadreport/PayLoadStatistics.h"

#include "payloadreport/DataReportEngine.h"
#include "payloadreport/PayLoadRecords.h"
#include "payloadreport/PayLoadRowBuilder.h"

#include <unordered_map>
#include <unordered_set>

namespace {

// The engine works on its full, ungrouped list while this lives.
class CRawTableScope
{
public:
    // Tied to a scope so that UseRawTable(FALSE) also runs if an allocation throws during the
    // count.
    explicit CRawTableScope(CDataReportEngine* engine) : m_pEngine(engine) { m_pEngine->UseRawTable(TRUE); }
    ~CRawTableScope() { m_pEngine->UseRawTable(FALSE); }
    CRawTableScope(const CRawTableScope&) = delete;
    CRawTableScope& operator=(const CRawTableScope&) = delete;

private:
    CDataReportEngine* m_pEngine;
};

// Mixes the values in order, so {1, 2} and {2, 1} normally hash apart. Equal hashes cost time but
// not correctness, since the map still compares whole keys.
struct StatKeyHash
{
    size_t operator()(const std::vector<DWORD>& key) const noexcept
    {
        size_t h = 1469598103934665603ull;
        for (DWORD v : key)
            h = (h ^ v) * 1099511628211ull;
        return h;
    }
};

// The flagged values of a record's list, in index order; false when one of
// them is missing (-1).
template <class Get>
bool FlaggedValues(const CByteArray& flags, Get get, CDWordArray& out)
{
    // Clearing first lets callers reuse one array. Flags {1, 0, 1} over values 7, -1, 3 give {7,
    // 3}: an unflagged gap does not matter. After false, out holds a partial list; with no flags
    // set it is empty and the result is true.
    out.RemoveAll();
    for (INT_PTR i = 0; i < flags.GetSize(); ++i) {
        if (!flags[i])
            continue;
        const int value = get(static_cast<int>(i));
        if (value == -1)
            return false;
        out.Add(static_cast<DWORD>(value));
    }
    return true;
}

bool SameValues(const CDWordArray& a, const CDWordArray& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool CountsKeys(PARAMTYPE kind)
{
    return kind == ptParam || kind == ptSubParam;
}

} // namespace

void CPayLoadRowBuilder::CollectStatistics(CPayLoadStatRequest& request)
{
    if (!m_pEngine)
        return;
    CRawTableScope raw(m_pEngine);
    const PARAMTYPE kind = request.m_countBaseKind;
    // Items by their values (and size), and the keys each has seen: the same
    // result as comparing with every item in list order, at any size.
    std::unordered_map<std::vector<DWORD>, size_t, StatKeyHash> itemOf;
    std::vector<std::unordered_set<DWORD>> keysOf;
    // Items already in the request are taken up and counted on. keysOf runs parallel to m_items,
    // so it grows even for a duplicate key, for which emplace keeps the earlier index.
    for (size_t i = 0; i < request.m_items.size(); ++i) {
        const CPayLoadStatItem& item = *request.m_items[i];
        // One key joins the parameter values, the sub-parameter values and, for the size base, the
        // size, as in {7, 3, 5, 64}. This stays unambiguous while a request's items share the same
        // flags.
        std::vector<DWORD> key(item.m_paramValues.begin(), item.m_paramValues.end());
        key.insert(key.end(), item.m_subParamValues.begin(), item.m_subParamValues.end());
        if (kind == ptPayloadSize)
            key.push_back(item.m_dwPayLoadSize);
        itemOf.emplace(std::move(key), i);
        keysOf.emplace_back(item.m_keyList.begin(), item.m_keyList.end());
    }

    CDWordArray params, subParams;
    std::vector<DWORD> key;
    const CPayLoadRptArray& table = *m_pEngine->GetDataPayLoadTable();
    for (const CDataPayLoadRpt* group : table) {
        if (!FlaggedValues(request.m_paramFlags, [group](int i) { return group->GetParamID(i); }, params))
            continue;
        for (const CDataPayLoadInfo* record : group->GetPayLoads()) {
            if (!FlaggedValues(request.m_subParamFlags, [record](int i) { return record->GetSubParamID(i); },
                               subParams))
                continue;
            int countKey = 0;
            if (kind == ptParam)
                countKey = group->GetParamID(request.m_nCountBaseIndex);
            else if (kind == ptSubParam)
                countKey = record->GetSubParamID(request.m_nCountBaseIndex);
            // A payload that lacks the count base creates no item and adds to none.
            if (CountsKeys(kind) && countKey == -1)
                continue;
            key.assign(params.begin(), params.end());
            key.insert(key.end(), subParams.begin(), subParams.end());
            if (kind == ptPayloadSize)
                key.push_back(record->GetLength());
            auto found = itemOf.find(key);
            if (found != itemOf.end()) {
                CPayLoadStatItem& item = *request.m_items[found->second];
                item.m_nKey = countKey;
                // insert reports true the first time a value is seen: count-base values 4, 4, 9
                // end as m_nCount 2 and m_keyList {4, 9}.
                if (!CountsKeys(kind)) {
                    ++item.m_nCount;
                } else if (keysOf[found->second].insert(static_cast<DWORD>(countKey)).second) {
                    ++item.m_nCount;
                    item.m_keyList.Add(static_cast<DWORD>(countKey));
                }
                continue;
            }
            auto item = std::make_unique<CPayLoadStatItem>();
            item->m_paramValues.Copy(params);
            item->m_subParamValues.Copy(subParams);
            item->m_dwPayLoadSize = record->GetLength();
            item->m_nKey = countKey;
            item->m_nCount = 1;
            keysOf.emplace_back();
            if (CountsKeys(kind)) {
                item->m_keyList.Add(static_cast<DWORD>(countKey));
                keysOf.back().insert(static_cast<DWORD>(countKey));
            }
            // The index is taken before push_back, when the size equals the new item's position.
            // key is copied because the loop reuses its buffer.
            itemOf.emplace(key, request.m_items.size());
            request.m_items.push_back(std::move(item));
        }
    }
}

// Replays the count: item.m_nCount goes in as n, and m_keyList is rebuilt on the way. A count
// below 1 or beyond what the table holds leaves the position at -1 and statusNotFound.
std::unique_ptr<CPayLoadPosition> CPayLoadRowBuilder::LocateStatItem(CPayLoadStatItem& item,
                                                                    const CPayLoadStatRequest& request,
                                                                    BOOL compareSize)
{
    auto position = std::make_unique<CPayLoadPosition>();
    position->m_nRow = position->m_nCol = position->m_nEndRow = position->m_nEndCol = -1;
    position->m_nStatus = CPayLoadPosition::statusNotFound;
    item.m_keyList.RemoveAll();
    if (!m_pEngine)
        return position;
    const PARAMTYPE kind = request.m_countBaseKind;
    const CPayLoadRptArray& table = *m_pEngine->GetDataPayLoadTable();
    const int groups = static_cast<int>(table.GetSize());
    std::unordered_set<DWORD> seen;
    int running = 0;
    CDWordArray values;
    for (int gi = 0; gi < groups; ++gi) {
        const CDataPayLoadRpt* group = table[item.m_bForward ? gi : groups - 1 - gi];
        if (!FlaggedValues(request.m_paramFlags, [group](int i) { return group->GetParamID(i); }, values) ||
            !SameValues(values, item.m_paramValues))
            continue;
        const int count = group->GetPayLoadCount();
        for (int pi = 0; pi < count; ++pi) {
            const CDataPayLoadInfo* record = group->GetPayLoad(item.m_bForward ? pi : count - 1 - pi);
            if (!FlaggedValues(request.m_subParamFlags, [record](int i) { return record->GetSubParamID(i); },
                               values) ||
                !SameValues(values, item.m_subParamValues))
                continue;
            // With compareSize off, payloads of different sizes count together for the size base.
            if (compareSize && kind == ptPayloadSize && record->GetLength() != item.m_dwPayLoadSize)
                continue;
            if (CountsKeys(kind)) {
                const int key = kind == ptParam ? group->GetParamID(request.m_nCountBaseIndex)
                                                : record->GetSubParamID(request.m_nCountBaseIndex);
                // A payload without the count base is not counted (as
                // CollectStatistics does not count it).
                if (key == -1)
                    continue;
                if (seen.insert(static_cast<DWORD>(key)).second)
                    item.m_keyList.Add(static_cast<DWORD>(key));
                // A repeated value leaves running unchanged. For values 4, 4, 9 and n = 2 the
                // third payload is returned, the one that brings in the second distinct value.
                running = static_cast<int>(item.m_keyList.GetSize());
            } else {
                ++running;
            }
            if (running != item.m_nCount)
                continue;
            position->m_nStatus = CPayLoadPosition::statusFound;
            if (m_bContinuous) {
                // Record positions count from 1, the returned ones from 0.
                position->m_nRow = record->GetContFirstRow() - 1;
                position->m_nCol = record->GetContFirstCol() - 1;
                position->m_nEndRow = record->GetContLastRow() - 1;
                position->m_nEndCol = record->GetContLastCol() - 1;
            } else {
                position->m_nRow = record->GetSepFirstRow() - 1;
                position->m_nCol = 0;
                position->m_nEndRow = record->GetSepLastRow() - 1;
                // Here a payload takes whole rows, so the range ends at the last column of its end
                // row; m_nEndRow must be set first because GetRowWidth is asked for it.
                position->m_nEndCol = GetRowWidth(position->m_nEndRow) - 1;
            }
            return position;
        }
    }
    return position;
}
