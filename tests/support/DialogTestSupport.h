// Helpers for tests of dialogs under a display: find a control by id, send
// it the command event a user's action sends, and keep a picture of a
// window when OSTRELVA_TEST_CAPTURE_DIR names a folder.
#pragma once

#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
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

// Saves a picture read back before into the capture folder, when one is set.
inline void SaveImageCapture(const wxImage& image, const char* name)
{
    const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR");
    if (!dir || !image.IsOk())
        return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    image.SaveFile(wxString(dir) + "/" + name, wxBITMAP_TYPE_PNG);
}

// Compares two pictures of the same size band by band: horizontal bands of
// bandHeight pixels, the columns left of fromX left out. A band differs when
// more than 2 % of its pixels differ by more than 48 in a colour (thin lines
// such as a cursor's stay inside that). Returns the differing bands, one
// line each, or an empty text when every band agrees.
inline std::string BandsThatDiffer(const wxImage& a, const wxImage& b, int bandHeight, int fromX)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return "the pictures are not of one size";
    std::string differing;
    const int width = a.GetWidth();
    for (int top = 0; top < a.GetHeight(); top += bandHeight) {
        const int bottom = std::min(a.GetHeight(), top + bandHeight);
        size_t pixels = 0;
        size_t changed = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = fromX; x < width; ++x) {
                const unsigned char* p = a.GetData() + (static_cast<size_t>(y) * width + x) * 3;
                const unsigned char* q = b.GetData() + (static_cast<size_t>(y) * width + x) * 3;
                ++pixels;
                if (std::abs(p[0] - q[0]) > 48 || std::abs(p[1] - q[1]) > 48 || std::abs(p[2] - q[2]) > 48)
                    ++changed;
            }
        if (pixels && changed * 50 > pixels)
            differing += "band " + std::to_string(top) + ".." + std::to_string(bottom) + ": " +
                         std::to_string(changed) + " of " + std::to_string(pixels) + " pixels differ\n";
    }
    return differing;
}

} // namespace testsupport
