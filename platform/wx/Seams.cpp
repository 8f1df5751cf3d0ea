/*
 * Connects the platform layer's replaceable handlers to their wx versions and later restores the
 * earlier ones. A single static record holds the wx handler objects, the previous handlers and the
 * flag that makes repeated calls to InstallSeams or RemoveSeams harmless.
 */
#include "platform/wx/Seams.h"

#include "platform/wx/Clipboard.h"
#include "platform/wx/MessageBox.h"
#include "platform/wx/Progress.h"

#include "platform/App.h"
#include "platform/ThreadCalls.h"

#include <wx/app.h>

#include <wx/clipbrd.h>
#include <wx/utils.h>

namespace platform::wx {
namespace {

struct Installed
{
    bool active = false;
    WxMessageBoxes messageBoxes;
    WxClipboard clipboard;
    IMessageBoxHandler* previousMessageBoxes = nullptr;
    IClipboard* previousClipboard = nullptr;
    ProgressFactory previousProgress;
    BusyPump previousPump;
    WaitCursorHandler previousWaitCursor;
    CallPoster previousCallPoster;
};

Installed& installed()
{
    // Static, because the platform layer is handed pointers to the message box and clipboard
    // members and may use them until RemoveSeams.
    static Installed state;
    return state;
}

} // namespace

void InstallSeams()
{
    Installed& s = installed();
    if (s.active)
        return;
    s.previousMessageBoxes = SetMessageBoxHandler(&s.messageBoxes);
    s.previousClipboard = SetClipboard(&s.clipboard);
    s.previousProgress = SetProgressFactory(&OpenWxProgress);
    s.previousPump = SetBusyPump(&PumpBusyWx);
    // wx counts nested busy cursors, but this handler is a plain switch: two calls with true
    // followed by one with false leave the normal cursor.
    s.previousWaitCursor = SetWaitCursorHandler([](bool busy) {
        if (busy && !wxIsBusy())
            wxBeginBusyCursor();
        else if (!busy)
            while (wxIsBusy())
                wxEndBusyCursor();
    });
    // Calls posted to the main thread (a board removed) run from the event loop.
    s.previousCallPoster = SetThreadCallPoster([](PostedCall call) {
        // Without an application object there is no queue to post to, and the call is dropped.
        if (wxTheApp)
            wxTheApp->CallAfter(std::move(call));
    });
    s.active = true;
}

void RemoveSeams()
{
    Installed& s = installed();
    if (!s.active)
        return;
    // What we put on the clipboard stays there after the program ends when
    // a clipboard manager takes it.
    if (wxTheClipboard)
        wxTheClipboard->Flush();
    SetMessageBoxHandler(s.previousMessageBoxes);
    SetClipboard(s.previousClipboard);
    SetProgressFactory(std::move(s.previousProgress));
    SetBusyPump(std::move(s.previousPump));
    SetWaitCursorHandler(std::move(s.previousWaitCursor));
    SetThreadCallPoster(std::move(s.previousCallPoster));
    s.active = false;
}

} // namespace platform::wx
