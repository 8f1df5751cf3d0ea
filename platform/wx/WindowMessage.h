// A window message posted to a window: a message number and its two
// parameters, delivered later from the event loop as an
// EVT_WINDOW_MESSAGE event.
//
//   platform::wx::PostWindowMessage(parent, WM_USER + 5, 1, 0);
//   parent->Bind(EVT_WINDOW_MESSAGE, [](CWindowMessageEvent& e) { ... e.GetMessage() ... });
#pragma once

#include "platform/Types.h"

#include <wx/event.h>

class wxWindow;

class CWindowMessageEvent : public wxEvent
{
public:
    CWindowMessageEvent(wxEventType type, UINT message, WPARAM wParam, LPARAM lParam)
        : wxEvent(0, type), m_message(message), m_wParam(wParam), m_lParam(lParam)
    {
    }
    wxEvent* Clone() const override { return new CWindowMessageEvent(*this); }

    UINT GetMessage() const { return m_message; }
    WPARAM GetWParam() const { return m_wParam; }
    LPARAM GetLParam() const { return m_lParam; }

private:
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

wxDECLARE_EVENT(EVT_WINDOW_MESSAGE, CWindowMessageEvent);

namespace platform::wx {

// Queues the message for the window (nothing when there is none); from is
// the event's object. Returns whether it was queued.
bool PostWindowMessage(wxWindow* target, UINT message, WPARAM wParam, LPARAM lParam, wxObject* from = nullptr);

} // namespace platform::wx
