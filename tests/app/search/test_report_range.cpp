// The statistical report's range choices: the kinds and cursors offered and
// the check of the numbers typed.
#include "app/search/ReportRangeDlg.h"

#include <gtest/gtest.h>

using namespace reportrange;

namespace {

TEST(ReportRange, KindsWithoutItemsAreLeftOutAndCursorsFollowWhatIsSet)
{
    const DWORD maxima[kKindCount] = {0, 120, 40, 0, 7};
    const std::vector<SEntry> kinds = KindEntries(maxima);
    ASSERT_EQ(kinds.size(), 3u);
    // The item data, not the position, names the kind.
    EXPECT_EQ(kinds[0].data, 1);
    EXPECT_STREQ(kinds[0].name, "Packet");
    EXPECT_EQ(kinds[2].data, 4);
    const DWORD none[kKindCount] = {};
    EXPECT_TRUE(KindEntries(none).empty());

    const std::vector<SEntry> cursors = CursorEntries(TRUE, FALSE, TRUE);
    ASSERT_EQ(cursors.size(), 2u);
    EXPECT_STREQ(cursors[0].name, "T-Cursor");
    EXPECT_EQ(cursors[1].data, 1);
    EXPECT_TRUE(CursorEntries(FALSE, FALSE, FALSE).empty());
}

TEST(ReportRange, NumbersThatNameNoItemOfTheirKindAreRefused)
{
    // The maxima are the item counts; the trace numbers its items from 0.
    const DWORD maxima[kKindCount] = {0, 120, 40, 0, 7};
    EXPECT_FALSE(Validate(maxima, 1, 119, 2, 0));
    EXPECT_FALSE(Validate(maxima, 1, 0, 4, 6));
    const auto from = Validate(maxima, 2, 40, 1, 3);
    ASSERT_TRUE(from);
    EXPECT_TRUE(from->from);
    EXPECT_STREQ(from->message, "Enter a non zero number smaller than 40");
    const auto to = Validate(maxima, 1, 3, 4, 7);
    ASSERT_TRUE(to);
    EXPECT_FALSE(to->from);
    EXPECT_STREQ(to->message, "Enter a non zero number smaller than 7");
}

} // namespace
