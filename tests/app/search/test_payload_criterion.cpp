// The payload criterion of a search: the pattern, the payload length under
// each compare operator, both combined by And or Or; repeated Next Match
// reports further occurrences in one payload, and a packet that Or reports
// by its length only once.
#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/search/TraceSearcher.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::AppendPlain;
using Hits = std::vector<std::pair<int, int>>;  // transfer, found offset

// One OUT transaction per transfer, with these payloads.
const std::vector<std::vector<BYTE>> kPayloads = {
    {}, {0x01, 0x02}, {0xCA, 0xFE, 0x00, 0xCA, 0xFE}, {0x01, 0x02, 0x03}};

std::unique_ptr<CTransferList> Page()
{
    auto list = std::make_unique<CTransferList>();
    for (const auto& payload : kPayloads) {
        CUSBTransfer* transfer = list->AddNew();
        transfer->SetType(CUSBTransfer::TypeBulkOut, FALSE);
        AppendPlain(*transfer, CUSBTransaction::TypeAsyncOut, payload, CUSBPacket::SpeedFull);
    }
    return list;
}

// Next Match from the start of the page until nothing more is found.
Hits NextUntilTheEnd(CTraceSearcher& searcher, CTransferList& list)
{
    searcher.GetCriterion().m_pPage = &list;
    CTracePosition pos;
    pos.SetLevelMask(0x1f);
    pos.SetTransferIndex(-1);
    pos.SetSplitIndex(-1);
    pos.SetTransactionIndex(-1);
    pos.SetPacketIndex(-1);
    Hits hits;
    while (searcher.MatchItem(pos) && hits.size() < 20)
        hits.emplace_back(pos.GetTransferIndex(), searcher.GetCriterion().m_nLastFoundOffset);
    return hits;
}

TEST(CompareOperators, ComparePayloadLengthWithTheEnteredOne)
{
    struct Case
    {
        int op;
        int payload;
        bool expected;
    };
    const Case cases[] = {{0, 3, true},  {1, 2, true},  {1, 3, false}, {2, 3, true},  {2, 2, false},
                          {3, 3, true},  {3, 2, false}, {3, 1, false}, {4, 2, true},  {4, 1, false},
                          {5, 1, true},  {5, 2, false}, {5, 3, false}, {6, 2, true},  {6, 3, false},
                          {7, 2, false}, {-1, 2, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CTraceSearcher::CompareByOperator(c.op, 2, c.payload) != FALSE, c.expected)
            << "operator " << c.op << ", payload of " << c.payload << " bytes against 2";
}

TEST(PayloadCriterion, RepeatedNextMatchReportsWhatEachModeSelects)
{
    struct Case
    {
        std::string name;
        int mode, op, combination, length;
        const char* pattern;
        Hits expected;
    };
    const std::vector<Case> cases = {
        {"pattern twice in one payload", 0, 1, 0, 1, "CAFE", {{2, 0}, {2, 3}}},
        {"pattern with a don't-care digit", 0, 1, 0, 1, "0X02", {{1, 0}, {3, 0}}},
        {"empty payload by length 0", 1, 1, 0, 0, "", {{0, -1}}},
        {"longer than 2 bytes", 1, 3, 0, 2, "", {{2, -1}, {3, -1}}},
        {"at most 2 bytes", 1, 6, 0, 2, "", {{0, -1}, {1, -1}}},
        {"any length", 1, 0, 0, 0, "", {{0, -1}, {1, -1}, {2, -1}, {3, -1}}},
        {"pattern and length 3", 2, 1, 0, 3, "0102", {{3, 0}}},
        {"pattern or length 0", 2, 1, 1, 0, "CAFE", {{0, -1}, {2, 0}, {2, 3}}},
        // A payload of the length that also holds the pattern: its
        // occurrences, then not again by its length.
        {"pattern or length 5", 2, 1, 1, 5, "CAFE", {{2, 0}, {2, 3}}},
        {"unknown mode", 3, 1, 0, 1, "CAFE", {}},
    };
    auto list = Page();
    for (const Case& c : cases) {
        CTraceSearcher searcher;
        CSearchPattern& criterion = searcher.GetCriterion();
        criterion.SetDataPatternHex(c.pattern);
        criterion.m_nMatchMode = c.mode;
        criterion.m_nCompareOperator = c.op;
        criterion.m_nCombination = c.combination;
        criterion.m_nLength = c.length;
        EXPECT_EQ(NextUntilTheEnd(searcher, *list), c.expected) << c.name;
    }
}

} // namespace
