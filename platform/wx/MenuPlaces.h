// Places in the main frame's menus where a view puts its own items while it
// is active (Print, Export, Save As Text before the File menu's first
// separator, ahead of the recent files and Exit).
#pragma once

#include <cstddef>

class wxMenu;
class wxMenuBar;

namespace platform::wx {

// The bar's menu titled `title` (with its mnemonic, "&File"); nullptr
// without a bar or such a menu.
wxMenu* MenuTitled(wxMenuBar* bar, const char* title);

// The position of the menu's first separator, where its own items end; its
// item count when it has none.
size_t FirstSeparator(const wxMenu& menu);

} // namespace platform::wx
