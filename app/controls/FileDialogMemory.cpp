#include "app/controls/FileDialogMemory.h"

#include <atomic>

namespace {

std::atomic<IFileDialogMemory*> g_memory{nullptr};

} // namespace

namespace filedialogmemory {

IFileDialogMemory* Get()
{
    return g_memory.load();
}

IFileDialogMemory* Install(IFileDialogMemory* memory)
{
    return g_memory.exchange(memory);
}

} // namespace filedialogmemory
