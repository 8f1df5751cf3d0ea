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
    StatusTimingPattern = 6,      // the timing trigger asks for SE1 at high speed
    StatusBusy = 7,               // the program is busy with another long operation
    StatusProgramFailed = 8,      // the exerciser program could not be generated
    StatusScratchFailed = 9,      // the run's translated project could not be written
    StatusRunFailed = 10,         // the run could not be started (translation or board)
    StatusExtractFailed = 12,     // extracting the sample from the board failed
    StatusCaptureRunning = 13,    // the capture has not finished yet
    StatusBadArgument = 14,       // an argument out of range, of the wrong form, or a bad path
    StatusScanFailed = 38,        // the device search behind the exerciser port failed
    StatusNoDevice = 39,          // no scanned device at the address, or its descriptors lack the part asked for
    StatusCommandRefused = 40,    // the command list did not take the command (it is full)
    StatusNotHub = 42,            // a hub request to a device that is not a hub
    StatusEmulationCompile = 45,  // compiling the device emulation into the board failed
    StatusEmulationSwitch = 46,   // writing the device emulation's enable bit failed
    StatusEmulationFile = 47,     // opening, reading or writing a device-emulation file failed
    StatusScriptImport = 49,      // the emulation script could not be read or did not compile
    StatusScriptBuild = 50,       // the document could not be built from the compiled script
};

} // namespace automation
