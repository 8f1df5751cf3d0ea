/*
 * Deactivates a view and, on request, destroys its frame; deactivation happens even when false is
 * returned.
 */
#include "platform/wx/ViewFrame.h"

#include <wx/docview.h>
#include <wx/window.h>

namespace platform::wx {

bool CloseViewFrame(wxView& view, bool deleteWindow)
{
    view.Activate(false);
    wxWindow* frame = view.GetFrame();
    if (!deleteWindow || !frame)
        return false;
    frame->Destroy();
    view.SetFrame(nullptr);
    return true;
}

} // namespace platform::wx
