// When the unpinned project bar hides itself: each row is a run of mouse
// events and the verdict of the last one.
#include "app/projects/AutoHideRule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rule = CAutoHideRule;

// Plays each row's mouse events into a rule of its own and compares the last verdict and the
// outside count that is left. That count links the events of a row: moves off the bar raise it,
// while a move on the bar or a hide sets it back to 0.
struct SEvent
{
    Rule::EMouse kind;
    bool onBar;
    // A row that gives no count sends its event once.
    int times = 1;
};

TEST(AutoHideRule, VerdictsOfMouseRuns)
{
    struct SCase
    {
        const char* what;
        bool pinned;
        std::vector<SEvent> events;
        Rule::EVerdict last;
        int countAfter;
    };
    const SCase cases[] = {
        {"20 moves outside keep the bar", false, {{Rule::OTHER, false, 20}}, Rule::PASS, 20},
        {"the 21st hides it", false, {{Rule::OTHER, false, 21}}, Rule::HIDE_AND_PASS, 0},
        {"a move inside starts again", false,
         {{Rule::OTHER, false, 20}, {Rule::OTHER, true}, {Rule::OTHER, false, 20}}, Rule::PASS, 20},
        {"a left press outside hides at once", false, {{Rule::LEFT_PRESS, false}}, Rule::HIDE_AND_PASS, 0},
        {"a left press inside keeps it", false, {{Rule::OTHER, false, 5}, {Rule::LEFT_PRESS, true}}, Rule::PASS, 0},
        {"a press on its own border is swallowed", false, {{Rule::BORDER_PRESS, true}}, Rule::SWALLOW, 0},
        {"a press on another border hides it", false, {{Rule::OTHER, false, 3}, {Rule::BORDER_PRESS, false}},
         Rule::HIDE_AND_PASS, 0},
        {"pinned: everything passes", true,
         {{Rule::OTHER, false, 40}, {Rule::LEFT_PRESS, false}, {Rule::BORDER_PRESS, true}}, Rule::PASS, 0},
    };
    for (const SCase& c : cases) {
        // The rule must be new for each row. The first row leaves a count of 20, so with a shared
        // rule the first outside move of the next row would already hide the bar.
        Rule rule;
        rule.SetPinned(c.pinned);
        Rule::EVerdict verdict = Rule::PASS;
        for (const SEvent& e : c.events)
            for (int i = 0; i < e.times; ++i)
                verdict = rule.OnMouse(e.kind, e.onBar);
        EXPECT_EQ(verdict, c.last) << c.what;
        EXPECT_EQ(rule.GetOutsideCount(), c.countAfter) << c.what;
    }
}

} // namespace
