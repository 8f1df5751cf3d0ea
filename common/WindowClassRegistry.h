// Windows created by class name.
//
// A control class registers a window class name with a factory, so that a
// container that only knows the name (a status bar told to hold an
// "XDropMenuBtn") can create one.
#pragma once

#include "platform/Types.h"

#include <functional>
#include <string>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/window.h>

namespace framlet {

// Creates a window as a child of parent; nullptr when creation fails.
// style: the window style word (WS_VISIBLE shows the window).
using WindowFactory = std::function<wxWindow*(wxWindow* parent, wxWindowID id, const wxString& title,
                                              const wxRect& rect, DWORD style)>;

// Registers a class name. False (the earlier factory kept) when the name is
// registered already.
bool RegisterWindowClass(const std::string& name, WindowFactory factory);
bool IsWindowClassRegistered(const std::string& name);

// A new window of the named class; nullptr when the name is not registered
// or the window cannot be created.
wxWindow* CreateWindowOfClass(const std::string& name, wxWindow* parent, const wxString& title, DWORD style,
                              const wxRect& rect, wxWindowID id);

} // namespace framlet
