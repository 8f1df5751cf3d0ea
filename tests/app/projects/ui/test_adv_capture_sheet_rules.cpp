// Which page of the advanced capture project's notebook comes up first: the
// remembered kind, else the settings page (its slot 4), else the first.
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/projects/ui/AnalCapSheet.h"

#include <gtest/gtest.h>

namespace {

using namespace advcapsheet;

TEST(AdvCaptureSheetRules, TheRememberedPageElseTheSettingsPageElseTheFirst)
{
    struct SCase
    {
        std::vector<int> present;
        DWORD remembered;
        std::optional<int> first;
    };
    const std::vector<int> all{PagePackets, PageSequencer, PageExerciserProgram, PageTimingAnalyzer, PageSettings,
                               PageNote};
    const SCase cases[] = {
        {all, PageNote, PageNote},
        {all, PagePackets, PagePackets},
        {all, 9, PageSettings},
        // The remembered packets page is not built: the settings page, and
        // without it the first page there is.
        {{PageSequencer, PageSettings, PageNote}, PagePackets, PageSettings},
        {{PageSequencer, PageTimingAnalyzer}, PagePackets, PageSequencer},
        {{}, PageNote, std::nullopt},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(capsheet::FirstActiveSlot(c.present, c.remembered, PageSettings), c.first)
            << c.remembered << " of " << c.present.size();
}

} // namespace
