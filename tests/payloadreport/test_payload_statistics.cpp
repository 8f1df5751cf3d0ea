// The statistics items of a payload report: counts of distinct count-base
// values and of payload sizes, the way back to an occurrence, and counts
// that do not depend on how the view has regrouped the payloads.
#include "payloadreport/PayLoadStatistics.h"

#include "PayLoadReportFixture.h"

#include "payloadreport/PayLoadRowBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

using tallyratest::CReportUnderTest;
using tallyratest::PatternBytes;
using tallyratest::SPayLoadSpec;

namespace {

void FillStatRequest(CPayLoadStatRequest& request, std::vector<BYTE> params, std::vector<BYTE> subParams,
                     PARAMTYPE kind, int index)
{
    for (BYTE f : params)
        request.m_paramFlags.Add(f);
    for (BYTE f : subParams)
        request.m_subParamFlags.Add(f);
    request.m_countBaseKind = kind;
    request.m_nCountBaseIndex = index;
}

CTallyraSetting StatSetting(std::vector<BYTE> flags, BOOL continuous = FALSE)
{
    CTallyraSetting setting;
    setting.m_nHexBytesPerRow = 16;
    setting.m_bContinuousView = continuous;
    for (BYTE f : flags)
        setting.m_paramFlags.Add(f);
    return setting;
}

std::vector<DWORD> StatValues(const CDWordArray& values)
{
    return std::vector<DWORD>(values.begin(), values.end());
}

} // namespace

TEST(PayLoadStatistics, DistinctTransfersAreCountedAndTheirOccurrencesFound)
{
    // Address 1, endpoint 2: transfers 5, 5 and 6; a payload of another
    // endpoint; one without a transfer number.
    CReportUnderTest report({{{1, 2, 0}, {5, 10}, PatternBytes(1, 8)},
                             {{1, 2, 0}, {5, 11}, PatternBytes(2, 8)},
                             {{1, 2, 0}, {6, 12}, PatternBytes(3, 64)},
                             {{1, 3, 0}, {7, 13}, PatternBytes(4, 8)},
                             {{1, 2, 0}, {}, PatternBytes(5, 8)}});
    CPayLoadRowBuilder builder;
    builder.Attach(&report.Doc());
    builder.Setup(StatSetting({1, 1, 1}), 1);

    CPayLoadStatRequest request;
    FillStatRequest(request, {1, 1, 0}, {0, 0}, ptSubParam, 0);
    builder.CollectStatistics(request);
    ASSERT_EQ(request.m_items.size(), 2u);
    CPayLoadStatItem& item = *request.m_items[0];
    EXPECT_EQ(StatValues(item.m_paramValues), (std::vector<DWORD>{1, 2}));
    EXPECT_EQ(item.m_nCount, 2) << "transfers 5 and 6; the payload without one is not counted";
    EXPECT_EQ(StatValues(item.m_keyList), (std::vector<DWORD>{5, 6}));
    EXPECT_EQ(request.m_items[1]->m_nCount, 1);

    // Occurrence 2 is the third payload: rows 5 to 8 of the separate layout
    // (header, sub-header, 8 bytes, 8 bytes, sub-header, 64 bytes), 4 to 7
    // of the continuous one (the two payloads of 8 share a row); occurrence
    // 3 is not there.
    struct Case
    {
        BOOL continuous;
        int occurrence;
        std::tuple<int, int, int, int> rows;
    };
    const Case cases[] = {
        {FALSE, 2, {5, 0, 8, 15}},
        {TRUE, 2, {4, 0, 7, 15}},
        {FALSE, 1, {2, 0, 2, 7}},
        {FALSE, 3, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        builder.Setup(StatSetting({1, 1, 1}, c.continuous), 1);
        item.m_nCount = c.occurrence;
        item.m_bForward = TRUE;
        const auto found = builder.LocateStatItem(item, request, FALSE);
        EXPECT_EQ(std::make_tuple(found->m_nRow, found->m_nCol, found->m_nEndRow, found->m_nEndCol), c.rows)
            << "occurrence " << c.occurrence << ", continuous " << c.continuous;
        EXPECT_EQ(found->m_nStatus, c.rows == std::make_tuple(-1, -1, -1, -1) ? 1 : 0);
    }
}

TEST(PayLoadStatistics, SizesAreCountedPerSizeAndAMissingFlaggedValueDropsThePayload)
{
    CReportUnderTest report({{{1, 2, 0}, {5, 1}, PatternBytes(1, 8)},
                             {{1, 2, 0}, {5, 2}, PatternBytes(2, 8)},
                             {{1, 2, 0}, {6, 3}, PatternBytes(3, 64)},
                             {{1, 2, 0}, {6}, PatternBytes(4, 8)}});
    CPayLoadRowBuilder builder;
    builder.Attach(&report.Doc());
    builder.Setup(StatSetting({1, 1, 1}), 1);

    // Sub-parameter 1 flagged: the payload that lacks it is not counted.
    CPayLoadStatRequest request;
    FillStatRequest(request, {1, 1, 0}, {0, 1}, ptPayloadSize, -1);
    builder.CollectStatistics(request);
    std::map<std::pair<DWORD, DWORD>, int> counts;  // (sub-parameter 1, size) -> count
    for (const auto& item : request.m_items)
        counts[{item->m_subParamValues[0], item->m_dwPayLoadSize}] = item->m_nCount;
    EXPECT_EQ(counts, (std::map<std::pair<DWORD, DWORD>, int>{{{1, 8}, 1}, {{2, 8}, 1}, {{3, 64}, 1}}));

    // Counted by size alone: two items, 2 payloads of 8 and 1 of 64.
    CPayLoadStatRequest sizes;
    FillStatRequest(sizes, {1, 1, 0}, {0, 1}, ptPayloadSize, -1);
    sizes.m_subParamFlags[1] = 0;
    builder.CollectStatistics(sizes);
    ASSERT_EQ(sizes.m_items.size(), 2u);
    EXPECT_EQ(sizes.m_items[0]->m_dwPayLoadSize, 8u);
    EXPECT_EQ(sizes.m_items[0]->m_nCount, 3) << "the payload without sub-parameter 1 counts here";
    EXPECT_EQ(sizes.m_items[1]->m_dwPayLoadSize, 64u);
    EXPECT_EQ(sizes.m_items[1]->m_nCount, 1);

    // Backward, with the size compared: the last payload of 8 bytes.
    CPayLoadStatItem& eight = *sizes.m_items[0];
    eight.m_nCount = 1;
    eight.m_bForward = FALSE;
    const auto last = builder.LocateStatItem(eight, sizes, TRUE);
    // The payload without sub-parameter 1 sorts behind its transfer's other
    // payload and joins its run: header, sub-header, 8, 8, sub-header, 64
    // bytes in four rows, then it.
    EXPECT_EQ(std::make_tuple(last->m_nRow, last->m_nCol, last->m_nEndRow, last->m_nEndCol),
              std::make_tuple(9, 0, 9, 7));
}

// Whatever parameters the view shows, the counts equal a plain count over
// the payloads as added.
TEST(PayLoadStatistics, CountsEqualAPlainCountWhateverTheViewRegrouped)
{
    std::mt19937 random(1720);
    for (int round = 0; round < 12; ++round) {
        std::vector<SPayLoadSpec> payloads;
        for (int i = 0; i < 60; ++i) {
            SPayLoadSpec p;
            p.params = {static_cast<DWORD>(random() % 3), static_cast<DWORD>(random() % 3), 0};
            p.subParams = {static_cast<DWORD>(random() % 5), static_cast<DWORD>(random() % 2)};
            if (random() % 6 == 0)
                p.subParams.pop_back();
            p.bytes = PatternBytes(i, 1 + static_cast<int>(random() % 3));
            payloads.push_back(p);
        }
        CReportUnderTest report(payloads);
        CPayLoadRowBuilder builder;
        builder.Attach(&report.Doc());
        builder.Setup(StatSetting({1, static_cast<BYTE>(round % 2), static_cast<BYTE>(round % 3 != 0)}), 1);

        const PARAMTYPE kind = static_cast<PARAMTYPE>(round % 3);
        CPayLoadStatRequest request;
    FillStatRequest(request, {1, 0, 0}, {0, 1}, kind, kind == ptParam ? 1 : 0);
        builder.CollectStatistics(request);

        // (parameter 0, sub-parameter 1, size for the size base) -> the
        // distinct count-base values, or the payloads.
        std::map<std::tuple<DWORD, DWORD, DWORD>, std::set<DWORD>> keys;
        std::map<std::tuple<DWORD, DWORD, DWORD>, int> payloadCounts;
        for (const SPayLoadSpec& p : payloads) {
            if (p.subParams.size() < 2)
                continue;
            const DWORD size = kind == ptPayloadSize ? static_cast<DWORD>(p.bytes.size()) : 0;
            const auto at = std::make_tuple(p.params[0], p.subParams[1], size);
            keys[at].insert(kind == ptParam ? p.params[1] : p.subParams[0]);
            ++payloadCounts[at];
        }
        std::map<std::tuple<DWORD, DWORD, DWORD>, int> expected, counted;
        for (const auto& [at, set] : keys)
            expected[at] = kind == ptPayloadSize ? payloadCounts[at] : static_cast<int>(set.size());
        for (const auto& item : request.m_items) {
            const auto at = std::make_tuple(item->m_paramValues[0], item->m_subParamValues[0],
                                            kind == ptPayloadSize ? item->m_dwPayLoadSize : 0u);
            EXPECT_EQ(counted.count(at), 0u) << "one item per combination";
            counted[at] = item->m_nCount;
        }
        EXPECT_EQ(counted, expected) << "round " << round;
    }
}
