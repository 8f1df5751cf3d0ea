// Which page of the easy capture project's notebook comes up first.
#include "app/projects/ui/AnalCapSheet.h"

#include <gtest/gtest.h>

namespace {

using namespace capsheet;

TEST(EasyCaptureSheetRules, TheRememberedPageElseTheSettingsPageElseTheFirst)
{
    struct SCase
    {
        std::vector<EPage> present;
        DWORD remembered;
        std::optional<EPage> first;
    };
    const std::vector<EPage> all{PageTrigger, PageExerciserProgram, PageSettings, PageNote};
    const SCase cases[] = {
        {all, PageExerciserProgram, PageExerciserProgram},
        {all, PageNote, PageNote},
        {all, PageTrigger, PageTrigger},
        // A page the project remembers but the sheet has not, or no page
        // at all: the settings page.
        {all, 7, PageSettings},
        {{PageTrigger, PageNote}, PageExerciserProgram, PageTrigger},
        {{PageTrigger, PageSettings}, PageNote, PageSettings},
        {{}, PageNote, std::nullopt},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(FirstActivePage(c.present, c.remembered), c.first) << c.remembered << " of " << c.present.size();
}

} // namespace
