/*
 * Wraps the dynamic loader for driver libraries: load by name, look up entries, release, and ask
 * which file an address came from.
 */
#include "hal/DriverLibrary.h"

#include "platform/Paths.h"

#include <dlfcn.h>

namespace vantrel {

std::string VantrelFolder()
{
    Dl_info info{};
    // The function's own address lies in the module that contains this code, so the loader reports
    // that module's file.
    if (dladdr(reinterpret_cast<void*>(&VantrelFolder), &info) == 0 || !info.dli_fname)
        return {};
    return platform::PathFolder(info.dli_fname);
}

void* LoadDriverLibrary(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // RTLD_NOW makes unresolved symbols fail the load here instead of at a later call; RTLD_LOCAL
    // keeps the library's symbols from resolving those of libraries loaded later.
    if (void* module = dlopen(name, RTLD_NOW | RTLD_LOCAL))
        return module;
    const std::string folder = VantrelFolder();
    // A name with a slash is already a path, which dlopen takes without searching, so the folder
    // is not put in front of it.
    if (folder.empty() || std::string(name).find('/') != std::string::npos)
        return nullptr;
    return dlopen(platform::PathJoin(folder, name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool FreeDriverLibrary(void* module)
{
    return module && dlclose(module) == 0;
}

void* DriverEntry(void* module, const char* name)
{
    return module ? dlsym(module, name) : nullptr;
}

std::string DriverFileOf(void* entry)
{
    Dl_info info{};
    if (!entry || dladdr(entry, &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

} // namespace vantrel
