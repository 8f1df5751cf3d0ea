/*
 * Finds the main frame's emulation interface by a checked cast of the application's top window.
 */
#include "app/emulation/ui/DevEmFrame.h"

#include <wx/app.h>
#include <wx/window.h>

namespace devemframe {

IDevEmFrame* Get()
{
    return wxTheApp ? dynamic_cast<IDevEmFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

} // namespace devemframe
