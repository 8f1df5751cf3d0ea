#include "app/viewer/ViewerCommands.h"

#include "app/controls/CommandIds.h"

namespace viewer {

namespace {

// The highest id the toolkit takes for menus and windows.
constexpr int kHighestId = 32767;

} // namespace

int CommandWxId(int command)
{
    if (command <= kHighestId)
        return command;
    // The main frame's table: a toolbar button or menu item of the frame
    // and a handler bound here get the same id for a number.
    return commandids::WxId(command);
}

int CommandOfWxId(int wxId)
{
    // Ids of the allocator are negative; the others stand for themselves.
    const int command = wxId < 0 ? commandids::CommandOf(wxId) : 0;
    return command > kHighestId ? command : wxId;
}

} // namespace viewer
