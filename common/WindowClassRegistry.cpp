/*
 * Keeps one process-wide map from class names to window factories behind a mutex; creating a
 * window looks up the name and runs the factory found.
 */
#include "common/WindowClassRegistry.h"

#include <map>
#include <mutex>

namespace framlet {

namespace {

struct Registry
{
    std::mutex mutex;
    std::map<std::string, WindowFactory> factories;
};

Registry& registry()
{
    // Built on the first call, so classes can register during static initialization, whatever
    // order the source files are initialized in.
    static Registry* r = new Registry;  // kept to the end of the process
    return *r;
}

} // namespace

bool RegisterWindowClass(const std::string& name, WindowFactory factory)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.factories.emplace(name, std::move(factory)).second;
}

bool IsWindowClassRegistered(const std::string& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.factories.count(name) != 0;
}

wxWindow* CreateWindowOfClass(const std::string& name, wxWindow* parent, const wxString& title, DWORD style,
                              const wxRect& rect, wxWindowID id)
{
    WindowFactory factory;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        const auto it = r.factories.find(name);
        if (it == r.factories.end())
            return nullptr;
        // Copied so that the factory runs without the lock; one that creates or registers another
        // class would otherwise block on the mutex.
        factory = it->second;
    }
    return factory ? factory(parent, id, title, rect, style) : nullptr;
}

} // namespace framlet
