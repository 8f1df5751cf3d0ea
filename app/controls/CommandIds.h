// The wx ids of the program's command numbers: one table for the whole run,
// shared by the main frame, which builds its menus and toolbars from its
// command rows (app/shell/ShellCommands.h), and by every window that binds
// or sends a command. wx menu ids must stay at or below 32767, so each
// number gets an id from wx's allocator the first time it is asked for;
// the standard commands keep wx's own ids, so that text controls and stock
// labels know them.
#pragma once

namespace commandids {

// The standard commands' numbers.
enum : int
{
    ID_APP_EXIT = 57665,
    ID_EDIT_CUT = 57635,
    ID_EDIT_COPY = 57634,
    ID_EDIT_PASTE = 57637,
    ID_HELP_FINDER = 57667,  // Help > Help Topics
    ID_APP_ABOUT = 57664,
};

// The wx id of a command number (the same id for the whole run).
int WxId(int command);
// The command number of a wx id handed out by WxId; 0 when none.
int CommandOf(int wxId);

} // namespace commandids
