// The kept inputs of the data report's fuzz target, replayed: each report
// file is refused with one message or opened, and what opens reads line by
// line at every row width within its blocks; the seeds, whole reports, open.
#include "tests/app/reports/DataReportChecks.h"
#include "tests/support/KeptInputs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DataReportInputs, KeptInputsReplay)
{
    platform::ScriptedMessageBoxes boxes;
    const int inputs = testsupport::ForEachKeptInput(
        "data-report-regressions", [&](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            bool opened = false;
            EXPECT_NO_THROW(opened = datareportchecks::CheckInput(bytes.data(), bytes.size(), boxes)) << path;
            if (path.filename().string().rfind("seed-", 0) == 0) {
                EXPECT_TRUE(opened) << path;
            }
        });
    ASSERT_GT(inputs, 0) << "the kept inputs are missing";
}

} // namespace
