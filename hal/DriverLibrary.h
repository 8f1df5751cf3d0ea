// Loading a driver-interface library by name at run time (dlopen) and
// binding its entry points one by one (dlsym); such a library is never
// linked.
#pragma once

#include <string>

namespace vantrel {

// The library's handle, or null when it cannot be loaded. The search is the
// system's, and the folder of libvantrel.so itself.
void* LoadDriverLibrary(const char* name);
// Releases one load of the library; false when that fails.
bool FreeDriverLibrary(void* module);
// The address of an entry point, or null.
void* DriverEntry(void* module, const char* name);
// Binds one entry point to a typed slot; false when it is missing.
template <typename T>
bool BindEntry(void* module, const char* name, T& slot)
{
    slot = reinterpret_cast<T>(DriverEntry(module, name));
    return slot != nullptr;
}
// The file a loaded library came from, "" when unknown.
std::string DriverFileOf(void* entry);
// The folder of libvantrel.so.
std::string VantrelFolder();

} // namespace vantrel
