// Escape for a whole top-level window. The toolkit hands a key to the
// window that has the keyboard focus; a window without a child that takes
// the focus, or one whose focused child has been hidden, never sees the
// key. This watches the top-level window itself instead.
#pragma once

#include <functional>

class wxDialog;
class wxTopLevelWindow;

namespace escapekey {

// Runs action when Escape is pressed while the window is active, whatever
// has the focus in it (nothing included), before any window of it sees the
// key; the key is used up when action returns true and goes on as usual
// when it returns false. The watch lasts as long as the window.
void WatchEscape(wxTopLevelWindow* window, std::function<bool()> action);

// Escape closes the dialog as its close box (Alt+F4) does: its close
// handler decides, and a modal dialog without one ends with wxID_CANCEL.
// The toolkit alone closes a dialog by Escape only through a Cancel (or
// affirmative) button, and only when a child has the focus; this covers a
// dialog without such a button and one where nothing has the focus. A
// control that uses Escape itself takes the key in its own key hook
// first (an in-place editor dropping its edit); a dialog whose escape id
// is wxID_NONE keeps Escape from closing it.
void CloseOnEscape(wxDialog* dialog);

} // namespace escapekey
