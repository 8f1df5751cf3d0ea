// The engine's page searches over pages the board still holds: a scripted
// memory search answers each address range with the first (or no) record
// of a list of hits, and records the ranges it was asked.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/model/DisplaySettings.h"
#include "app/tracedoc/TraceEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class ScriptedHwSearch : public ITraceHwSearch
{
public:
    std::vector<DWORD> hits;  // record addresses that match
    std::vector<std::pair<DWORD, DWORD>> ranges;
    std::vector<std::string> calls;
    bool prepareOk = true;
    int cancelAt = -1;  // the scan (counted from 0) that the user cancels

    BOOL UsesVariant(const CTraceSearchDefinition&) const override { return variant; }
    BOOL PrepareSearch(const CTraceSearchDefinition&, BOOL v) override
    {
        calls.push_back(v ? "prepare data search" : "prepare search");
        return prepareOk;
    }
    int FindSearch(DWORD start, DWORD end, DWORD& found) override
    {
        if (static_cast<int>(ranges.size()) == cancelAt) {
            ranges.emplace_back(start, end);
            return -2;
        }
        return scan(start, end, found) ? 0 : -1;
    }
    BOOL PrepareFilter(const CSplitsFilterData&, UINT mask, BYTE speed) override
    {
        calls.push_back("prepare filter " + std::to_string(mask) + " " + std::to_string(speed));
        return prepareOk;
    }
    DWORD FindFiltered(DWORD start, DWORD end) override
    {
        DWORD found = 0;
        return scan(start, end, found) ? found : 0;
    }
    BOOL variant = FALSE;
    BOOL PrepareDevice(BYTE, BYTE address, BYTE endpoint) override
    {
        calls.push_back("prepare device " + std::to_string(address) + " " + std::to_string(endpoint));
        return prepareOk;
    }
    DWORD FindDevice(DWORD start, DWORD end) override { return FindFiltered(start, end); }
    BOOL PrepareTwoParty(BYTE, const SUldCriteria& c, BYTE second) override
    {
        calls.push_back("prepare two-party " + std::to_string(c.address) + " " + std::to_string(second));
        return prepareOk;
    }
    DWORD FindTwoParty(DWORD start, DWORD end) override { return FindFiltered(start, end); }

private:
    bool scan(DWORD start, DWORD end, DWORD& found)
    {
        ranges.emplace_back(start, end);
        for (DWORD h : hits)
            if (h >= start && h <= end) {
                found = h;
                return true;
            }
        return false;
    }
};

class Definition : public CTraceSearchDefinition
{
public:
    BOOL forward = TRUE;
    BOOL IsForward() const override { return forward; }
    BOOL PageMayMatch(const CTraceStore&, int) const override { return TRUE; }
};

// Eight pages on the board: page p holds records 100p .. 100p + 99.
class BoardPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int p = 0; p < 8; ++p) {
            auto* page = new CTracePage;
            page->m_nPort1Start = 100 * p;
            page->m_nPort1End = 100 * p + 99;
            store.AddPage(page);
        }
        engine.SetStore(&store);
        engine.SetDisplaySettings(&settings);
        engine.SetViewFilter(&filter);
        engine.SetHardwareSearch(&hw);
    }
    CTracePosition At(int page)
    {
        CTracePosition pos;
        pos.SetPage(page);
        return pos;
    }
    CTraceStore store;
    CDisplaySettings settings;
    CSplitsFilterData filter;
    CTraceEngine engine;
    ScriptedHwSearch hw;
};

TEST_F(BoardPages, TheTraceIsStillOnTheBoard)
{
    EXPECT_FALSE(engine.IsTraceSaved());
}

TEST_F(BoardPages, SearchForwardScansToTheEndAndTakesThePageOfTheHit)
{
    Definition d;
    hw.hits = {250, 730};
    EXPECT_EQ(engine.SearchPageHw(d, At(1)), 2);
    EXPECT_EQ(hw.ranges, (std::vector<std::pair<DWORD, DWORD>>{{100, 799}}));
    EXPECT_EQ(hw.calls, std::vector<std::string>{"prepare search"});
    // Prepared once for the same definition.
    EXPECT_EQ(engine.SearchPageHw(d, At(3)), 7);
    EXPECT_EQ(hw.calls.size(), 1u);
    hw.hits.clear();
    EXPECT_EQ(engine.SearchPageHw(d, At(3)), -1);
    // A position beyond the last page: nothing.
    EXPECT_EQ(engine.SearchPageHw(d, At(8)), -1);
}

TEST_F(BoardPages, SearchBackwardFindsTheLastPageWithAHitUpperHalfFirst)
{
    Definition d;
    d.forward = FALSE;
    hw.hits = {50, 310, 420};
    EXPECT_EQ(engine.SearchPageHw(d, At(6)), 4);
    // 0..6 whole, then 4..6 (hit: 420), then 6..6 (none), 4..5, 5..5, 4..4.
    ASSERT_GE(hw.ranges.size(), 2u);
    EXPECT_EQ(hw.ranges[0], (std::pair<DWORD, DWORD>{0, 699}));
    EXPECT_EQ(hw.ranges[1], (std::pair<DWORD, DWORD>{400, 699}));
    hw.ranges.clear();
    EXPECT_EQ(engine.SearchPageHw(d, At(3)), 3);
    EXPECT_EQ(engine.SearchPageHw(d, At(0)), 0);
    hw.hits = {};
    EXPECT_EQ(engine.SearchPageHw(d, At(7)), -1);
}

TEST_F(BoardPages, ACancelledOrUnpreparedSearchEndsWithoutAPage)
{
    Definition d;
    hw.hits = {250};
    hw.cancelAt = 0;
    EXPECT_EQ(engine.SearchPageHw(d, At(0)), -2);
    hw.prepareOk = false;
    engine.InvalidateHardwareSearch();
    EXPECT_EQ(engine.SearchPageHw(d, At(0)), -2);
    EXPECT_FALSE(engine.IsHardwareSearchPrepared());
    // The data search takes the other preparation.
    hw.prepareOk = true;
    hw.variant = TRUE;
    engine.InvalidateHardwareSearch();
    hw.cancelAt = -1;
    EXPECT_EQ(engine.SearchPageHw(d, At(0)), 2);
    EXPECT_EQ(hw.calls.back(), "prepare data search");
}

TEST_F(BoardPages, FilterPagesFromTheBoard)
{
    hw.hits = {120, 640};
    EXPECT_EQ(engine.FindMatchingPageHw(0), 1);
    EXPECT_EQ(engine.FindMatchingPageHw(1), 6);
    EXPECT_EQ(engine.FindMatchingPageHw(6), 8) << "none after: the page count";
    EXPECT_EQ(engine.FindMatchingPageHw(7), 8);
    EXPECT_EQ(hw.calls, std::vector<std::string>{"prepare filter 15 1"}) << "prepared once";
    EXPECT_EQ(engine.FindMatchingPageBeforeHw(6), 1);
    EXPECT_EQ(engine.FindMatchingPageBeforeHw(7), 6);
    EXPECT_EQ(engine.FindMatchingPageBeforeHw(1), -1);
    EXPECT_EQ(engine.FindMatchingPageBeforeHw(0), -1);
    // Preparing a search forgets the filter.
    Definition d;
    engine.PrepareHardwareSearch(d);
    engine.FindMatchingPageHw(0);
    EXPECT_EQ(hw.calls.back(), "prepare filter 15 1");
    // With the filter switch off, the very next page.
    settings.m_nViewerFiltering = 0;
    hw.ranges.clear();
    EXPECT_EQ(engine.FindMatchingPageHw(2), 3);
    EXPECT_EQ(engine.FindMatchingPageBeforeHw(2), 1);
    EXPECT_TRUE(hw.ranges.empty());
}

} // namespace

namespace {

TEST_F(BoardPages, RelevantPagesLearnedFromTheBoardAreRemembered)
{
    filter.SetHideSOFs(1);
    hw.hits = {340, 650};
    EXPECT_EQ(engine.NextRelevantPageHw(0), 3);
    // Pages 1 and 2 are known not to be relevant now, 3 is.
    EXPECT_TRUE(store.IsFilterMatchValid(1));
    EXPECT_EQ(store.GetFilterMatch(1), 0);
    EXPECT_EQ(store.GetFilterMatch(2), 0);
    EXPECT_EQ(store.GetFilterMatch(3), 1);
    const size_t scans = hw.ranges.size();
    EXPECT_EQ(engine.NextRelevantPageHw(3), 6);
    EXPECT_EQ(engine.NextRelevantPageHw(6), -1);
    // Walking back over known pages asks the board nothing more.
    const size_t after = hw.ranges.size();
    EXPECT_GT(after, scans);
    EXPECT_EQ(engine.PreviousRelevantPageHw(6), 3);
    EXPECT_EQ(hw.ranges.size(), after);
}

TEST_F(BoardPages, WithNakedTransactionsHiddenThePageBeforeAHitIsRelevantToo)
{
    filter.SetHideNAKedTransactions(1);
    hw.hits = {540};
    EXPECT_EQ(engine.NextRelevantPageHw(0), 4);
    EXPECT_EQ(store.GetFilterMatch(4), 1);
    EXPECT_EQ(store.GetFilterMatch(3), 0);
    EXPECT_EQ(store.GetFilterMatch(5), 1);
    EXPECT_EQ(engine.PreviousRelevantPageHw(7), 5);
}

} // namespace

namespace {

TEST_F(BoardPages, DevicePagesForTheDecodersPreparedOncePerDevice)
{
    hw.hits = {150, 420};
    EXPECT_EQ(engine.FindUddPageHw(0, 5, 2), 1);
    EXPECT_EQ(engine.FindUddPageHw(1, 5, 2), 4);
    EXPECT_EQ(engine.FindUddPageHw(4, 5, 2), -1);
    EXPECT_EQ(engine.FindUddPageHw(7, 5, 2), -1) << "from the last page: nothing";
    EXPECT_EQ(hw.calls, std::vector<std::string>{"prepare device 5 2"});
    EXPECT_EQ(engine.FindUddPageHw(0, 6, 2), 1);
    EXPECT_EQ(hw.calls.back(), "prepare device 6 2");

    SUldCriteria criteria;
    criteria.address = 3;
    EXPECT_EQ(engine.FindUldPageHw(2, criteria), 4);
    EXPECT_EQ(hw.calls.back(), "prepare two-party 3 127");
    // The device search was forgotten: asked again, it is prepared again.
    EXPECT_EQ(engine.FindUddPageHw(0, 6, 2), 1);
    EXPECT_EQ(hw.calls.back(), "prepare device 6 2");
    hw.prepareOk = false;
    criteria.endpoint = 4;
    EXPECT_EQ(engine.FindUldPageHw(0, criteria), -1);
}

} // namespace

namespace {

// The walks of the decoders and the filtered save over a trace whose first
// pages were read already while the rest stays on the board.
class PartlyReadPages : public BoardPages
{
protected:
    void SetUp() override
    {
        BoardPages::SetUp();
        for (int p = 0; p < 3; ++p) {
            store.GetPage(p)->m_nState = CTracePage::StateReleased;
            // Pages read already say through their content index whether
            // device 5 is on them: only page 1 holds it.
            if (p == 1)
                store.GetPage(p)->GetSummary().SetAddress(5);
            else
                store.GetPage(p)->GetSummary().SetAddress(9);
        }
    }
};

TEST_F(PartlyReadPages, DeviceWalksUseTheIndexThenTheBoardsScan)
{
    hw.hits = {150, 420, 610};
    // From page 0 the index answers page 1; from page 1 page 2's index
    // says no, page 3 is on the board: the scan from page 3 finds page 4.
    EXPECT_EQ(engine.NextUddPage(0, 5, 2), 1);
    EXPECT_TRUE(hw.ranges.empty()) << "a page read already is not scanned";
    EXPECT_EQ(engine.NextUddPage(1, 5, 2), 4);
    ASSERT_EQ(hw.ranges.size(), 1u);
    EXPECT_EQ(hw.ranges[0], std::make_pair(DWORD(300), DWORD(799)));
    EXPECT_EQ(engine.NextUddPage(4, 5, 2), 6);
    EXPECT_EQ(engine.NextUddPage(6, 5, 2), -1);
    EXPECT_EQ(hw.calls, std::vector<std::string>{"prepare device 5 2"}) << "prepared once for the device";

    SUldCriteria criteria;
    criteria.address = 5;
    EXPECT_EQ(engine.NextUldPage(0, criteria), 1);
    EXPECT_EQ(engine.NextUldPage(1, criteria), 4);
    EXPECT_EQ(hw.calls.back(), "prepare two-party 5 127");
}

TEST_F(PartlyReadPages, BackwardTheBoardFindsTheLastPageWithTheDeviceUpperHalfFirst)
{
    hw.hits = {150, 420, 610};
    // From the end: the pages on the board before page 7 are scanned by
    // halves, the last hit (page 6) wins.
    EXPECT_EQ(engine.PreviousUddPage(7, 5, 2), 6);
    ASSERT_FALSE(hw.ranges.empty());
    EXPECT_EQ(hw.ranges[0], std::make_pair(DWORD(0), DWORD(699)));
    EXPECT_EQ(hw.ranges[1], std::make_pair(DWORD(400), DWORD(699))) << "the upper half first";
    // From page 3 down the read pages' index answers: page 1.
    hw.ranges.clear();
    EXPECT_EQ(engine.PreviousUddPage(3, 5, 2), 1);
    EXPECT_TRUE(hw.ranges.empty());
    hw.hits.clear();
    EXPECT_EQ(engine.PreviousUddPage(7, 5, 2), -1) << "nothing on the board, nothing before";
}

TEST_F(PartlyReadPages, TheFilteredSaveAsksTheBoardForThePagesItHolds)
{
    CSplitsFilterData saveFilter;
    saveFilter.SetHideNAKedTransactions(TRUE);
    hw.hits = {420, 610};
    CByteArray map;
    engine.BuildRelevanceMap(&saveFilter, map);
    ASSERT_EQ(map.GetSize(), 8);
    // Pages on the board: relevant exactly where the board's filter scan
    // finds a match (pages 4 and 6), each scan starting after the last hit.
    for (int p = 3; p < 8; ++p)
        EXPECT_EQ(map[p], (p == 4 || p == 6) ? 1 : 0) << "page " << p;
    EXPECT_EQ(hw.calls, std::vector<std::string>{"prepare filter 15 1"});
    ASSERT_EQ(hw.ranges.size(), 3u);
    EXPECT_EQ(hw.ranges[0], std::make_pair(DWORD(300), DWORD(799)));
    EXPECT_EQ(hw.ranges[1], std::make_pair(DWORD(500), DWORD(799)));
    EXPECT_EQ(hw.ranges[2], std::make_pair(DWORD(700), DWORD(799)));
}

} // namespace
