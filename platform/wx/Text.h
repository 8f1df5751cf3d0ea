// Text at the GUI boundary: the suite's 8-bit text (Windows-1252 where not
// ASCII) to wxString and back. Every text that reaches a window goes through
// ToWx; every text read from one goes through FromWx.
#pragma once

#include "platform/Encoding.h"

#include <string>
#include <wx/string.h>

namespace platform::wx {

// 8-bit text for display.
wxString ToWx(TextArg text);

// Displayed text as 8-bit text; characters Windows-1252 lacks become '?'.
std::string FromWx(const wxString& text);

// A message for a dialog: as ToWx, with "\r\n" line ends made "\n".
wxString ToWxMessage(TextArg text);

// A file path for display. Paths are UTF-8 on disk; one that is not (an
// 8-bit name from an older file) is shown as 8-bit text.
wxString PathToWx(TextArg path);

// A path typed or chosen in a window, as the file system takes it (UTF-8).
std::string PathFromWx(const wxString& text);

} // namespace platform::wx
