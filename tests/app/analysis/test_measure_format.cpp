// The name parts the project views split output file names into.
#include "app/analysis/MeasureFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(MeasureFormat, NamesSplitAtTheirLastDot)
{
    struct SCase
    {
        const char* name;
        const char* before;
        const char* after;
    };
    const SCase cases[] = {
        {"/home/u/run.smp", "/home/u/run", "smp"},
        {"/home/u/run.one.smp", "/home/u/run.one", "smp"},
        {"run", "run", ""},
        {"", "", ""},
        {"run.", "run", ""},
        {".smp", "", "smp"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CMeasureFormat::GetNameBeforeDot(c.name).str(), c.before) << c.name;
        EXPECT_EQ(CMeasureFormat::GetNameAfterDot(c.name).str(), c.after) << c.name;
    }
}

} // namespace
