#include "app/viewer/ViewerCommands.h"

#include <map>
#include <wx/window.h>

namespace viewer {

namespace {

// The highest id the toolkit takes for menus and windows.
constexpr int kHighestId = 32767;

struct SIdTable
{
    std::map<int, int> wxIdOf;
    std::map<int, int> commandOf;
};

SIdTable& table()
{
    static SIdTable ids;
    return ids;
}

} // namespace

int CommandWxId(int command)
{
    if (command <= kHighestId)
        return command;
    SIdTable& ids = table();
    const auto it = ids.wxIdOf.find(command);
    if (it != ids.wxIdOf.end())
        return it->second;
    // Reserved for the whole run, so no window takes it.
    const int id = wxWindow::NewControlId();
    ids.wxIdOf[command] = id;
    ids.commandOf[id] = command;
    return id;
}

int CommandOfWxId(int wxId)
{
    const SIdTable& ids = table();
    const auto it = ids.commandOf.find(wxId);
    return it == ids.commandOf.end() ? wxId : it->second;
}

} // namespace viewer
