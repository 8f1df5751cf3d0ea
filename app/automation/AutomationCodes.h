// The status codes the automation methods return (0 success), one row per
// code as the methods use them.
#pragma once

namespace automation {

enum EStatus : int
{
    StatusOk = 0,
    StatusAttachFailed = 2,       // selecting or attaching the board failed
    StatusNoHardware = 3,         // no live board (absent or simulation), or the board failed
    StatusFileReadFailed = 4,     // opening or reading a project or sample file failed
    StatusFileWriteFailed = 5,    // writing a file failed
    StatusBusy = 7,               // the program is busy with another long operation
    StatusExtractFailed = 12,     // extracting the sample from the board failed
    StatusCaptureRunning = 13,    // the capture has not finished yet
    StatusBadArgument = 14,       // an argument out of range, of the wrong form, or a bad path
};

} // namespace automation
