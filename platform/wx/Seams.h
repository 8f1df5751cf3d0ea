// Installs the wx implementations of the platform seams: message boxes,
// progress windows, the busy pump, the wait cursor and the clipboard. The GUI program calls
// InstallSeams once its wxApp exists and RemoveSeams before it ends.
#pragma once

namespace platform::wx {

void InstallSeams();

// Puts back what was installed before InstallSeams.
void RemoveSeams();

} // namespace platform::wx
