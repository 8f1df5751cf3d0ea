/*
 * Wraps a message number and its parameters in an event and queues it for a window.
 */
#include "platform/wx/WindowMessage.h"

#include <wx/window.h>

wxDEFINE_EVENT(EVT_WINDOW_MESSAGE, CWindowMessageEvent);

namespace platform::wx {

bool PostWindowMessage(wxWindow* target, UINT message, WPARAM wParam, LPARAM lParam, wxObject* from)
{
    if (!target)
        return false;
    auto* event = new CWindowMessageEvent(EVT_WINDOW_MESSAGE, message, wParam, lParam);
    event->SetEventObject(from);
    // The queue takes ownership of the event, so it is not deleted here.
    wxQueueEvent(target->GetEventHandler(), event);
    return true;
}

} // namespace platform::wx
