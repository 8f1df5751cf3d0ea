// Silent mode of the trace storage.
//
// The long storage operations (saving a trace's pages and page table,
// copying its data file, writing the RAM format) show a progress dialog and
// may ask or warn in a message box. While the program runs as an automation
// server no one is there to see or answer them: that is silent mode. It
// changes only what is shown, never what is done: a save in silent mode
// writes everything a visible save writes, and reports failure the same
// way.
#pragma once

#include "platform/Types.h"

// TRUE while the application object runs as an automation server; FALSE
// without an application object.
BOOL IsStorageSilent();
