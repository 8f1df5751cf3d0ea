// The port I/O library's entry points, bound by name from a loaded
// libplinvo.so (the library is never linked).
#pragma once

#include "drivers/portio/Plinvo.h"
#include "hal/DriverLibrary.h"

namespace vantrel {

struct SPlinvoEntryPoints
{
    void* module = nullptr;
    decltype(&PlinvoOpen) open = nullptr;
    decltype(&PlinvoClose) close = nullptr;
    decltype(&PlinvoAttach) attach = nullptr;
    decltype(&PlinvoDetach) detach = nullptr;
    decltype(&PlinvoRead) read = nullptr;
    decltype(&PlinvoWrite) write = nullptr;
    decltype(&PlinvoFlush) flush = nullptr;
    decltype(&PlinvoFinishBatchedIo) finishBatchedIo = nullptr;
    decltype(&PlinvoGetBatchSize) getBatchSize = nullptr;
    decltype(&PlinvoSetBatchSize) setBatchSize = nullptr;
    decltype(&PlinvoStartBatchedIo) startBatchedIo = nullptr;
    decltype(&PlinvoPhysicalAddress) physicalAddress = nullptr;

    // Binds the entry points of module in this order, stopping at the first
    // that is missing (it and those after it stay null); true when all exist.
    bool Bind(void* library)
    {
        module = library;
        return BindEntry(module, "PlinvoOpen", open) && BindEntry(module, "PlinvoClose", close) &&
               BindEntry(module, "PlinvoAttach", attach) && BindEntry(module, "PlinvoDetach", detach) &&
               BindEntry(module, "PlinvoRead", read) && BindEntry(module, "PlinvoWrite", write) &&
               BindEntry(module, "PlinvoFlush", flush) &&
               BindEntry(module, "PlinvoFinishBatchedIo", finishBatchedIo) &&
               BindEntry(module, "PlinvoGetBatchSize", getBatchSize) &&
               BindEntry(module, "PlinvoSetBatchSize", setBatchSize) &&
               BindEntry(module, "PlinvoStartBatchedIo", startBatchedIo) &&
               BindEntry(module, "PlinvoPhysicalAddress", physicalAddress);
    }
};

} // namespace vantrel
