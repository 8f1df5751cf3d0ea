// The trace view's command table and its update rules, without a window.
#include "app/viewer/TraceViewCommands.h"

#include "app/capture/SplitsFilterData.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace viewer;

TEST(TraceViewCommands, EveryIdHasOneRowAndATextAndTwoIdsOfOneActionShareIt)
{
    std::set<int> ids;
    for (const STraceViewCommand& command : TraceViewCommands()) {
        EXPECT_TRUE(ids.insert(command.id).second) << command.id;
        EXPECT_NE(std::string(command.text), "") << command.id;
    }
    EXPECT_EQ(FindTraceViewCommand(33295)->action, FindTraceViewCommand(33290)->action);
    EXPECT_EQ(FindTraceViewCommand(33381)->action, TraceAction::FilterSofs);
    EXPECT_EQ(std::string(FindTraceViewCommand(33328)->text), "Filter All  SOF Packets");
    EXPECT_EQ(FindTraceViewCommand(1), nullptr);
}

TEST(TraceViewCommands, UpdateRulesEnableCheckAndChooseImagesFromTheState)
{
    struct SCase
    {
        const char* name;
        int id;
        std::function<void(STraceViewState&)> set;
        SCommandUi expected;
    };
    auto ui = [](bool enabled, int checked = -1, ImageBar bar = ImageBar::None, int image = -1) {
        return SCommandUi{enabled, checked, bar, image};
    };
    const SCase cases[] = {
        {"zoom in below the limit", 33307, [](STraceViewState& s) { s.fontHeight = -17; }, ui(true)},
        {"zoom in at 18", 33307, [](STraceViewState& s) { s.fontHeight = -18; }, ui(false)},
        {"zoom in at positive 18", 33307, [](STraceViewState& s) { s.fontHeight = 18; }, ui(false)},
        {"zoom out above the limit", 33308, [](STraceViewState& s) { s.fontHeight = -6; }, ui(true)},
        {"zoom out at 5", 33308, [](STraceViewState& s) { s.fontHeight = -5; }, ui(false)},
        {"interpret data at packet level", 33410, [](STraceViewState& s) { s.levelMask = 1; },
         ui(false, -1, ImageBar::Expand, 9)},
        {"interpret data open", 33410, [](STraceViewState& s) { s.expandFlags = 0x08; },
         ui(true, -1, ImageBar::Expand, 8)},
        {"splits of a full-speed trace", 33312,
         [](STraceViewState& s) {
             s.notHighSpeed = true;
             s.levelMask = 15;
         },
         ui(false, -1, ImageBar::Filter, 4)},
        {"split level hidden", 33379, [](STraceViewState& s) { s.levelMask = 3; },
         ui(true, 1, ImageBar::Filter, 13)},
        {"transfer level shown", 33378, [](STraceViewState& s) { s.levelMask = 15; },
         ui(true, 0, ImageBar::Filter, 3)},
        {"transactions hidden", 33313, [](STraceViewState& s) { s.levelMask = 1; }, ui(true, -1, ImageBar::Filter, 14)},
        {"SOFs hidden", 33381,
         [](STraceViewState& s) {
             s.sofsPresent = true;
             s.sofsHidden = true;
         },
         ui(true, 1, ImageBar::Filter, 15)},
        {"no SOFs in the trace", 33328, [](STraceViewState&) {}, ui(false, -1, ImageBar::Filter, 6)},
        {"SOFs while filtering is off", 33328,
         [](STraceViewState& s) {
             s.sofsPresent = true;
             s.filteringEnabled = false;
         },
         ui(false, -1, ImageBar::Filter, 6)},
        {"keep alives hidden", 33330,
         [](STraceViewState& s) {
             s.keepAlivesPresent = true;
             s.keepAlivesHidden = true;
         },
         ui(true, -1, ImageBar::Filter, 17)},
        {"filtering off", 33357, [](STraceViewState& s) { s.filteringEnabled = false; },
         ui(true, -1, ImageBar::Filter, 18)},
        {"disable filtering item", 33377, [](STraceViewState& s) { s.filteringEnabled = false; }, ui(true, 1)},
        {"device filter while filtering is off", 33338, [](STraceViewState& s) { s.filteringEnabled = false; },
         ui(false)},
        {"transfers expanded", 33310, [](STraceViewState& s) { s.expandFlags = 0x80; },
         ui(true, -1, ImageBar::Expand, 6)},
        {"data fields closed", 33295, [](STraceViewState&) {}, ui(true, -1, ImageBar::Expand, 1)},
        {"idle time shown", 33512, [](STraceViewState& s) { s.idleTimeShown = true; },
         ui(true, -1, ImageBar::Filter, 19)},
        {"non-control transfers hidden", 33646, [](STraceViewState&) {}, ui(true, -1, ImageBar::Filter, 11)},
        {"copy with a hidden X cursor", 57634,
         [](STraceViewState& s) {
             s.xCursorSet = true;
             s.xCursorHidden = true;
         },
         ui(false)},
        {"copy with the X cursor", 57634, [](STraceViewState& s) { s.xCursorSet = true; }, ui(true)},
        {"go to an unset Y cursor", 33449, [](STraceViewState&) {}, ui(false)},
        {"RAM format of an old trace", 33690, [](STraceViewState&) {}, ui(false)},
        {"RAM format of the last capture", 33690, [](STraceViewState& s) { s.canSaveRamFormat = true; }, ui(true)},
        {"NRZI without an exporter", 33604, [](STraceViewState&) {}, ui(false)},
        {"report shown", 33220, [](STraceViewState& s) { s.reportPaneShown = true; }, ui(true, 1)},
        {"paste", 57637, [](STraceViewState& s) { s.xCursorSet = true; }, ui(false)},
        {"no rule", 33302, [](STraceViewState&) {}, ui(true)},
    };
    for (const SCase& c : cases) {
        STraceViewState state;
        c.set(state);
        const SCommandUi got = UpdateTraceViewCommand(c.id, state);
        EXPECT_EQ(got.enabled, c.expected.enabled) << c.name;
        EXPECT_EQ(got.checked, c.expected.checked) << c.name;
        EXPECT_EQ(got.bar, c.expected.bar) << c.name;
        EXPECT_EQ(got.image, c.expected.image) << c.name;
    }
}

TEST(TraceViewCommands, TheSofToggleRefusesWhileNonDataPacketsAreHidden)
{
    platform::ScriptedMessageBoxes boxes;
    CSplitsFilterData filter;
    EXPECT_TRUE(ToggleSofFilter(filter));
    EXPECT_TRUE(filter.GetHideSOFs());
    filter.SetHideNonDataPackets(1);
    EXPECT_FALSE(ToggleSofFilter(filter));
    EXPECT_TRUE(filter.GetHideSOFs());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, SFilterToggleTexts::kSofsStayHidden);
    filter.SetHideSOFs(0);
    EXPECT_TRUE(ToggleSofFilter(filter));  // hiding them is still allowed

    ToggleNakFilter(filter);
    ToggleKeepAliveFilter(filter);
    EXPECT_TRUE(filter.GetHideNAKedTransactions());
    EXPECT_TRUE(filter.GetHideKeepAlives());
    ToggleKeepAliveFilter(filter);
    EXPECT_FALSE(filter.GetHideKeepAlives());
}
