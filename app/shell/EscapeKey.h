// Escape for a whole top-level window. The toolkit hands a key to the
// window that has the keyboard focus; a window without a child that takes
// the focus, or one whose focused child has been hidden, never sees the
// key. This watches the top-level window itself instead.
#pragma once

#include <functional>

class wxTopLevelWindow;

namespace shellkeys {

// Runs action when Escape is pressed while the window is active, whatever
// has the focus in it (nothing included), before any window of it sees the
// key; the key is used up when action returns true and goes on as usual
// when it returns false. The watch lasts as long as the window.
void WatchEscape(wxTopLevelWindow* window, std::function<bool()> action);

} // namespace shellkeys
