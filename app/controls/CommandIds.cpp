#include "app/controls/CommandIds.h"

#include <map>
#include <wx/defs.h>
#include <wx/window.h>

namespace commandids {

namespace {

struct SIdTable
{
    std::map<int, int> toWx;
    std::map<int, int> toCommand;
};

SIdTable& idTable()
{
    static SIdTable table = [] {
        SIdTable t;
        // The standard commands keep wx's ids, so that text controls and
        // stock labels know them.
        const std::pair<int, int> standard[] = {
            {ID_EDIT_CUT, wxID_CUT}, {ID_EDIT_COPY, wxID_COPY}, {ID_EDIT_PASTE, wxID_PASTE},
            {ID_HELP_FINDER, wxID_HELP}, {ID_APP_EXIT, wxID_EXIT}, {ID_APP_ABOUT, wxID_ABOUT},
        };
        for (const auto& [command, id] : standard) {
            t.toWx[command] = id;
            t.toCommand[id] = command;
        }
        return t;
    }();
    return table;
}

} // namespace

int WxId(int command)
{
    SIdTable& table = idTable();
    const auto found = table.toWx.find(command);
    if (found != table.toWx.end())
        return found->second;
    // Small numbers (the device menu's 6 to 9) would clash with wx's own
    // ids as well: every number goes through the allocator.
    const int id = wxWindow::NewControlId();
    table.toWx[command] = id;
    table.toCommand[id] = command;
    return id;
}

int CommandOf(int wxId)
{
    const SIdTable& table = idTable();
    const auto found = table.toCommand.find(wxId);
    return found == table.toCommand.end() ? 0 : found->second;
}

} // namespace commandids
