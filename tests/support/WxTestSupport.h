// Helpers for GUI tests: run the tests inside the toolkit's event loop, pump
// events until something holds, and read back from the screen what a window
// drew.
#pragma once

#include "support/HangWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace testsupport {

// The longest a test waits for an event it needs (a window shown, a click
// handled, a file written). What a loaded two-core machine takes stays well
// inside it; a wait ends as soon as its event comes, so the limit costs
// nothing when the test passes.
constexpr int kEventLimitMs = 60000;

// Returns once the input sent to the display so far (the simulator's moves,
// clicks and keys) is in the program's queue: a round trip to the X server,
// which has turned the simulated input into events by then. The next pump
// handles that input, however loaded the machine is.
inline void SyncInput()
{
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_sync(display);
}

// Runs every pending event, repeatedly, until done() holds or the time is
// up; the input sent before the call is handled in the first round, however
// short the time. Returns done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kEventLimitMs)
{
    SyncInput();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        wxTheApp->ProcessIdle();
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        wxMilliSleep(5);
    }
}

// Runs every pending event for a while (the input sent before the call
// handled first). Only for what must not happen meanwhile, or for a pause
// with nothing to wait for: a test that needs an event waits for it.
inline void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// Destroys a top-level window and runs events until it is gone. Returns
// whether it went.
inline bool DestroyAndWait(wxWindow* window)
{
    wxWeakRef<wxWindow> alive(window);
    window->Destroy();
    return PumpUntil([&] { return !alive; });
}

// Runs `step` on a timer, inside whatever event loop is running then (a
// pop-up menu's or a modal dialog's included), until it returns true.
class Stepper
{
public:
    explicit Stepper(std::function<bool()> step)
        : m_step(std::move(step))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!m_done && m_step())
                m_done = true;
            else if (!m_done)
                m_timer.StartOnce(50);
        });
        m_timer.StartOnce(50);
    }
    ~Stepper() { m_timer.Stop(); }
    bool Done() const { return m_done; }

private:
    std::function<bool()> m_step;
    wxTimer m_timer;
    bool m_done = false;
};

// The modal dialog of class Dlg that is on screen; nullptr when none is.
template <class Dlg>
Dlg* ShownModal()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<Dlg*>(window); found && found->IsModal() && found->IsShownOnScreen())
            return found;
    return nullptr;
}

// Runs `steps` on the modal dialog of class Dlg once it is on screen, while
// `open` opens it, and closes it when the steps left it open once their
// clicks and keys are handled (a step that failed leaves no dialog behind).
// A dialog not on screen within the event limit counts as not run, and one
// that comes later still while `open` waits for it is closed at once: a
// test never waits on a dialog nobody answers. Waits up to `closeMs` for
// the dialog to go; whether the steps ran.
template <class Dlg>
bool WithModalDialog(const std::function<void(Dlg&)>& steps, const std::function<void()>& open,
                     int closeMs = kEventLimitMs + 10000)
{
    bool ran = false;
    bool opened = false;
    const wxLongLong deadline = wxGetLocalTimeMillis() + kEventLimitMs;
    Stepper stepper([&] {
        Dlg* dialog = ShownModal<Dlg>();
        if (!dialog) {
            if (wxGetLocalTimeMillis() < deadline)
                return false;
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* modal = dynamic_cast<Dlg*>(window); modal && modal->IsModal())
                    modal->EndModal(wxID_CANCEL);
            return opened;
        }
        if (ran || wxGetLocalTimeMillis() >= deadline) {
            dialog->EndModal(wxID_CANCEL);
            return false;
        }
        PumpFor(150);
        steps(*dialog);
        ran = true;
        PumpFor(100);
        if (ShownModal<Dlg>())
            dialog->EndModal(wxID_CANCEL);
        return true;
    });
    open();
    opened = true;
    PumpUntil([&] { return stepper.Done() && !ShownModal<Dlg>(); }, closeMs);
    return ran;
}

// The screen point at the centre of a rectangle of the window's client
// area, or of the whole client area.
inline wxPoint ScreenCentre(wxWindow* window, const wxRect& rect)
{
    return window->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
}

inline wxPoint ScreenCentre(wxWindow* window)
{
    return ScreenCentre(window, wxRect(window->GetClientSize()));
}

// What the screen shows now in a rectangle (screen coordinates). Read
// through GDK: the toolkit's own screen device context keeps the first
// picture it takes of the screen and answers later reads from it.
inline wxImage CaptureScreen(const wxRect& rect)
{
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
    if (!pixbuf)
        return wxImage();
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const guchar* px = pixels + y * stride + x * channels;
            image.SetRGB(x, y, px[0], px[1], px[2]);
        }
    g_object_unref(pixbuf);
    return image;
}

struct ColourCensus
{
    size_t colours = 0;          // distinct colours
    double dominantShare = 1.0;  // share of the pixels in the commonest colour
};

inline ColourCensus CountColours(const wxImage& image)
{
    std::map<unsigned, size_t> counts;
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < n; ++i, p += 3)
        ++counts[(unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2]];
    ColourCensus census;
    census.colours = counts.size();
    size_t most = 0;
    for (const auto& [colour, count] : counts)
        most = std::max(most, count);
    census.dominantShare = n ? double(most) / double(n) : 1.0;
    return census;
}

// An application class for GUI test programs: it starts nothing itself and
// runs the tests from inside its event loop, so that the code under test
// meets a running loop as it does in the program.
template <class Base>
class GuiTestApp : public Base
{
public:
    bool OnInit() override
    {
        this->SetExitOnFrameDelete(false);
        wxInitAllImageHandlers();
        // The program's start runs without a board unless a test asks for
        // the Device Selection Dialog.
        if constexpr (requires(Base& app) { app.SetStartWithoutBoard(true); })
            this->SetStartWithoutBoard(true);
        return true;
    }

    int OnRun() override
    {
        this->CallAfter([this] {
            m_result = RUN_ALL_TESTS();
            this->ExitMainLoop();
        });
        Base::OnRun();
        return m_assertedOutsideTests ? 1 : m_result;
    }

    // A failed toolkit assertion fails the running test, whichever thread
    // it comes from: the toolkit's own answer, a modal dialog, would wait
    // until the test program times out. One outside any test (start-up,
    // shut-down) is written on the error output and fails the program.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func,
                         const wxChar* cond, const wxChar* msg) override
    {
        const wxString text = wxString::Format("toolkit assertion \"%s\" failed in %s (%s:%d): %s", cond, func,
                                               file, line, msg);
        if (testing::UnitTest::GetInstance()->current_test_info()) {
            ADD_FAILURE() << text;
            return;
        }
        std::fprintf(stderr, "%s\n", static_cast<const char*>(text.utf8_str()));
        m_assertedOutsideTests = true;
    }

private:
    int m_result = 1;
    bool m_assertedOutsideTests = false;
};

// Runs a step before each test of the program.
class CBeforeEachTest : public testing::EmptyTestEventListener
{
public:
    explicit CBeforeEachTest(std::function<void()> step) : m_step(std::move(step)) {}
    void OnTestStart(const testing::TestInfo&) override { m_step(); }

private:
    std::function<void()> m_step;
};

// main() of a GUI test program: gtest takes its options, the toolkit gets
// the program name alone. beforeEachTest, when given, runs before every test.
template <class App>
int RunGuiTests(int argc, char** argv, std::function<void()> beforeEachTest = {})
{
    testing::InitGoogleTest(&argc, argv);
    if (beforeEachTest)
        testing::UnitTest::GetInstance()->listeners().Append(new CBeforeEachTest(std::move(beforeEachTest)));
    CHangWatch::Install();
    wxApp::SetInstance(new GuiTestApp<App>);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    return wxEntry(wxArgc, wxArgv);
}

} // namespace testsupport
