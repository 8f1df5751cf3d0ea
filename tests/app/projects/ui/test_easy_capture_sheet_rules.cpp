// Which page of the easy capture project's notebook comes up first.
#include "app/projects/ui/AnalCapSheet.h"

#include <gtest/gtest.h>

namespace {

TEST(EasyCaptureSheetRules, TheRememberedPageElseTheSettingsPageElseTheFirst)
{
    struct SCase
    {
        std::vector<capsheet::EPage> present;
        DWORD remembered;
        std::optional<capsheet::EPage> first;
    };
    const std::vector<capsheet::EPage> all{capsheet::PageTrigger, capsheet::PageExerciserProgram,
                                           capsheet::PageSettings, capsheet::PageNote};
    const SCase cases[] = {
        {all, capsheet::PageExerciserProgram, capsheet::PageExerciserProgram},
        {all, capsheet::PageNote, capsheet::PageNote},
        {all, capsheet::PageTrigger, capsheet::PageTrigger},
        // A page the project remembers but the sheet has not, or no page
        // at all: the settings page.
        {all, 7, capsheet::PageSettings},
        {{capsheet::PageTrigger, capsheet::PageNote}, capsheet::PageExerciserProgram, capsheet::PageTrigger},
        {{capsheet::PageTrigger, capsheet::PageSettings}, capsheet::PageNote, capsheet::PageSettings},
        {{}, capsheet::PageNote, std::nullopt},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(FirstActivePage(c.present, c.remembered), c.first) << c.remembered << " of " << c.present.size();
}

} // namespace
