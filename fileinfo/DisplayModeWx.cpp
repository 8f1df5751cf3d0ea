// The primary display's mode through the toolkit, for the Linux source of
// system facts. Only a program that runs a GUI application has a display
// to ask; everything else (tests, tools, the automation mode without a
// window) gets no mode.
#include "fileinfo/SystemFacts.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/gdicmn.h>

namespace garnice {

bool QueryToolkitDisplayMode(SDisplayMode& out)
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || !app->IsGUI() || wxDisplay::GetCount() == 0)
        return false;
    wxDisplay display(0u);
    wxVideoMode mode = display.GetCurrentMode();
    wxRect geometry = display.GetGeometry();
    out.width = mode.GetWidth() > 0 ? mode.GetWidth() : geometry.GetWidth();
    out.height = mode.GetHeight() > 0 ? mode.GetHeight() : geometry.GetHeight();
    out.bitsPerPixel = mode.GetDepth() > 0 ? mode.GetDepth() : wxDisplayDepth();
    return out.width > 0 && out.height > 0;
}

} // namespace garnice
