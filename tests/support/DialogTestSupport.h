// Helpers for tests of dialogs under a display: find a control by id, send
// it the command event a user's action sends, and keep a picture of a
// window when OSTRELVA_TEST_CAPTURE_DIR names a folder.
#pragma once

#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/window.h>

namespace testsupport {

template <typename T>
T* FindChild(wxWindow* parent, int id)
{
    auto* w = dynamic_cast<T*>(parent->FindWindow(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

inline void SendCommand(wxWindow* control, wxEventType type, int selection = 0)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(selection);
    control->GetEventHandler()->ProcessEvent(event);
}

inline void SaveWindowCapture(wxWindow* window, const char* name)
{
    const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR");
    if (!dir)
        return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    PumpFor(200);
    CaptureScreen(window->GetScreenRect()).SaveFile(wxString(dir) + "/" + name, wxBITMAP_TYPE_PNG);
}

} // namespace testsupport
