// Command numbers above the toolkit's id limit get one toolkit id each for
// the run, the main frame's id of the same number, and the id leads back
// to the number.
#include "app/viewer/ViewerCommands.h"
#include "app/shell/ShellCommands.h"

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
    // A viewer handler and the main frame's button of a number meet: the
    // Viewer View bar's Full Screen reaches the pane's binding.
    EXPECT_EQ(viewer::CommandWxId(33353), shellcmd::WxId(33353));
    EXPECT_EQ(viewer::CommandOfWxId(shellcmd::WxId(33512)), 33512);
}

} // namespace
