// Progress windows and the busy pump over wx.
#pragma once

#include "platform/Progress.h"

class wxWindow;

namespace platform::wx {

// Opens a progress dialog: a modeless window with the message line, a bar
// (none when the maximum is 0) and, when allowed, a Cancel button. Cancel
// (or Escape) marks it cancelled, shows "Operation canceled by user." and
// hides it; the window's close box (present only with Cancel) hides it
// without cancelling.
std::unique_ptr<IProgress> OpenWxProgress(const ProgressOptions& options);

// The busy pump: runs every pending event of the user interface, dropping
// commands (menus, toolbars, accelerators, buttons and other controls),
// mouse clicks and movement, keys, context menus, scroll-bar and mouse-wheel
// events that are not aimed at an open progress dialog.
void PumpBusyWx();

// True when the window belongs to an open progress dialog.
bool IsInsideProgressDialog(const wxWindow* window);

// Progress windows of the program's own (a top-level window, or a window
// inside one that keeps working while the pump runs) let their input, and
// that of the windows inside them, through the busy pump while they are
// registered.
void AddProgressWindow(const wxWindow* window);
void RemoveProgressWindow(const wxWindow* window);

// Lets the window system map and paint without handing user input to the
// program (input of other categories waits for the next full pump).
void YieldForPainting();

// The name given to progress dialogs (for tests that look them up).
inline constexpr const char* kProgressDialogName = "ostrelva-progress";

} // namespace platform::wx
