// Command numbers above the toolkit's id limit get one toolkit id each for
// the run, and the id leads back to the number.
#include "app/viewer/ViewerCommands.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ViewerCommands, NumbersAboveTheLimitGetOneToolkitIdEachForTheRun)
{
    // Below the limit a number stands for itself.
    EXPECT_EQ(viewer::CommandWxId(2584), 2584);
    EXPECT_EQ(viewer::CommandOfWxId(2584), 2584);
    std::set<int> ids;
    for (int command : {33103, 33411, 36307, 32768}) {
        SCOPED_TRACE(command);
        const int id = viewer::CommandWxId(command);
        EXPECT_LE(id, 32767);
        EXPECT_NE(id, command);
        EXPECT_EQ(viewer::CommandWxId(command), id) << "the same id every time";
        EXPECT_EQ(viewer::CommandOfWxId(id), command);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 4u);
}

} // namespace
