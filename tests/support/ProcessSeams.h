#pragma once
// The process-wide seams (message boxes, clipboard, progress, busy pumping)
// put back to their defaults between the tests of a program that starts the
// shell: a test that left a handler behind (a shell it never ended, a
// handler it put back out of order over the shell's) cannot reach the tests
// after it, whichever tests a shard or filter runs together.
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/wx/Seams.h"

namespace testsupport {

inline void ResetProcessSeams()
{
    // No shell runs between tests: what the toolkit's seams kept as "before"
    // may point at a handler a finished test owned, so it is not used.
    platform::wx::RemoveSeams();
    platform::SetMessageBoxHandler(nullptr);
    platform::SetClipboard(nullptr);
}

} // namespace testsupport
