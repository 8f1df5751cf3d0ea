// Steps run one after another inside whatever event loop runs (a modal
// dialog's), and real mouse clicks at a window's points.
#pragma once

#include "support/DialogTestSupport.h"
#include "support/WxTestSupport.h"

#include <chrono>
#include <functional>
#include <wx/dialog.h>
#include <vector>
#include <wx/uiaction.h>

namespace devtest {

// The dialog is ended with Cancel when a step waits longer than 60 s, so
// that a step that never holds fails the test instead of hanging it.
class Steps
{
public:
    Steps(wxDialog* dialog, std::vector<std::function<bool()>> steps)
        : m_steps(std::move(steps)),
          m_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(60)),
          m_stepper([this, dialog] {
              while (m_next < m_steps.size() && m_steps[m_next]()) {
                  ++m_next;
                  m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              }
              if (m_next != m_steps.size() && std::chrono::steady_clock::now() > m_deadline) {
                  ADD_FAILURE() << "the dialog's steps stopped before step " << m_next;
                  if (dialog->IsModal())
                      dialog->EndModal(wxID_CANCEL);
                  return true;
              }
              return m_next == m_steps.size();
          })
    {
    }
    bool Done() const { return m_next == m_steps.size(); }
    size_t Reached() const { return m_next; }

private:
    std::vector<std::function<bool()>> m_steps;
    std::chrono::steady_clock::time_point m_deadline;
    size_t m_next = 0;
    testsupport::Stepper m_stepper;
};

// A real click at a point of a window's client area.
inline void ClickAt(wxWindow* window, const wxPoint& client, bool ctrl = false)
{
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(client));
    testsupport::PumpFor(30);
    if (ctrl)
        sim.KeyDown(WXK_CONTROL);
    sim.MouseClick();
    if (ctrl)
        sim.KeyUp(WXK_CONTROL);
    testsupport::PumpFor(60);
}

inline void ClickCentre(wxWindow* window)
{
    ClickAt(window, wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
}

// Whether a rectangle of the screen shows a colour near this one.
inline bool ShowsColour(const wxRect& screenRect, const wxColour& colour, int tolerance = 24)
{
    const wxImage image = testsupport::CaptureScreen(screenRect);
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < n; ++i, p += 3)
        if (std::abs(p[0] - colour.Red()) <= tolerance && std::abs(p[1] - colour.Green()) <= tolerance &&
            std::abs(p[2] - colour.Blue()) <= tolerance)
            return true;
    return false;
}

} // namespace devtest
