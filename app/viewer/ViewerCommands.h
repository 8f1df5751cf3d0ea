// The command ids of the viewer's menus. The toolkit takes menu and window
// ids only below 32767, and many of the viewer's commands have numbers
// above that (33103 View > Full Screen, 33411 Filtering > All Nak'ed
// Transactions, ...). A command keeps its own number in the tables of the
// code; the toolkit id it is given for the run comes from here: numbers
// below the limit stand for themselves, the others get an id of the
// toolkit's allocator on first use, the same one for the rest of the run.
#pragma once

namespace viewer {

// The toolkit id of a command number.
int CommandWxId(int command);
// The command number of a toolkit id; the id itself when it stands for
// itself or was not handed out here.
int CommandOfWxId(int wxId);

} // namespace viewer
