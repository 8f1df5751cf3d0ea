// The progress window of long operations and the search's delayed
// "Search" window as the user meets them: the bar drawn in dark blue for the
// position's share and wiped when the position wraps, a window with text
// only, Cancel pressed with the mouse while the operation pumps, the close
// box, and a search window that shows only after its delay.
#include "app/shell/ProgressDlg.h"
#include "app/controls/SearchProgressDlg.h"
#include "platform/Progress.h"
#include "platform/wx/Seams.h"
#include "platform/wx/Text.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <vector>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::ScreenCentre;

class ProgressDialogs : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::wx::InstallSeams();
        m_previous = platform::SetProgressFactory(&CProgressDlg::Open);
    }
    void TearDown() override
    {
        platform::SetProgressFactory(std::move(m_previous));
        platform::wx::RemoveSeams();
        PumpFor(50);
    }

    // The share of the bar's pixels drawn in the bar's dark blue, and of
    // those drawn white.
    static std::pair<double, double> BarShares(wxWindow* bar)
    {
        const wxSize size = bar->GetClientSize();
        const wxImage image = testsupport::CaptureScreen(wxRect(bar->ClientToScreen(wxPoint(0, 0)), size));
        size_t blue = 0, white = 0, all = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x, ++all) {
                const unsigned char r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
                if (r == CProgressDlg::kBarRed && g == CProgressDlg::kBarGreen && b == CProgressDlg::kBarBlue)
                    ++blue;
                else if (r == 255 && g == 255 && b == 255)
                    ++white;
            }
        return {all ? double(blue) / all : 0.0, all ? double(white) / all : 0.0};
    }

    static void ClickAt(const wxPoint& screen)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(screen);
        PumpUntil([&] { return wxGetMousePosition() == screen; });
        sim.MouseClick();
    }

    platform::ProgressFactory m_previous;
};

TEST_F(ProgressDialogs, BarGrowsWithThePositionAndIsWipedWhenItWraps)
{
    auto opened = platform::OpenProgress({"Saving Data ...", 10});
    auto* dlg = dynamic_cast<CProgressDlg*>(opened.get());
    ASSERT_NE(dlg, nullptr) << "the shell's factory gives the program's own window";
    wxDialog* window = dlg->GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    auto* text = dynamic_cast<wxStaticText*>(window->FindWindow(CProgressDlg::kTextId));
    wxWindow* bar = window->FindWindow(CProgressDlg::kBarId);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(text->GetLabel(), "Saving Data ...");
    EXPECT_TRUE(window->GetTitle().empty());

    struct Step
    {
        UINT pos;        // given to SetPos
        UINT shown;      // the position afterwards
        double blue;     // share of the bar in dark blue
    };
    const std::vector<Step> steps = {
        {5, 5, 0.5}, {10, 10, 1.0}, {11, 0, 0.0}, {3, 3, 0.3}, {22, 0, 0.0},
    };
    for (const Step& step : steps) {
        dlg->SetPos(step.pos);
        PumpFor(60);
        EXPECT_EQ(dlg->GetPos(), step.shown) << "SetPos(" << step.pos << ")";
        const auto [blue, white] = BarShares(bar);
        EXPECT_NEAR(blue, step.blue, 0.08) << "SetPos(" << step.pos << ")";
        EXPECT_NEAR(blue + white, 1.0, 0.08) << "the rest of the bar is white";
    }
    // Stepping past the end wraps to an empty bar.
    dlg->SetPos(10);
    dlg->StepIt();
    PumpFor(60);
    EXPECT_EQ(dlg->GetPos(), 0u);
    EXPECT_NEAR(BarShares(bar).first, 0.0, 0.02);
}

TEST_F(ProgressDialogs, WithoutMaximumOnlyTheTextShowsAndPositionsCountToOne)
{
    CProgressDlg dlg(0, FALSE);
    dlg.SetText("Loading Data Report information...");
    wxDialog* window = dlg.GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    EXPECT_FALSE(window->FindWindow(CProgressDlg::kBarId)->IsShown());
    EXPECT_FALSE(window->FindWindow(wxID_CANCEL)->IsShown());
    EXPECT_TRUE(window->FindWindow(CProgressDlg::kTextId)->IsShown());
    dlg.SetPos(3);
    EXPECT_EQ(dlg.GetRange(), 1u);
    EXPECT_EQ(dlg.GetPos(), 1u);

    // Without Cancel, Escape and the close box do nothing.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, window->GetId());
    close.SetCanVeto(true);
    window->ProcessWindowEvent(close);
    EXPECT_TRUE(close.GetVeto());
    wxUIActionSimulator().Char(WXK_ESCAPE);
    PumpFor(100);
    EXPECT_EQ(dlg.GetWindow(), window);
    EXPECT_TRUE(window->IsShown());
    EXPECT_FALSE(dlg.IsCancelled());
}

TEST_F(ProgressDialogs, CancelClickedWhileTheOperationPumpsStopsIt)
{
    CProgressDlg dlg(100, TRUE);
    dlg.SetText("Preparing Statistical Report...");
    wxDialog* window = dlg.GetWindow();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    wxWindow* cancel = window->FindWindow(wxID_CANCEL);
    ASSERT_TRUE(cancel->IsShown());

    ClickAt(ScreenCentre(cancel));
    // The operation's loop: one step, the busy pump, the flag.
    UINT steps = 0;
    while (!dlg.IsCancelled() && steps < 500) {
        dlg.StepIt();
        platform::PumpBusy();
        ++steps;
        wxMilliSleep(5);
    }
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_TRUE(PumpUntil([&] { return dlg.GetWindow() == nullptr; })) << "Cancel destroys the window";
    EXPECT_TRUE(dlg.IsCancelled()) << "the flag outlives the window";
    dlg.StepIt();  // ignored without a window
}

TEST_F(ProgressDialogs, CloseBoxWithCancelAllowedClosesWithoutCancelling)
{
    CProgressDlg dlg(10, TRUE);
    wxDialog* window = dlg.GetWindow();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    window->Close();
    EXPECT_TRUE(PumpUntil([&] { return dlg.GetWindow() == nullptr; }));
    EXPECT_FALSE(dlg.IsCancelled());
}

class SearchProgress : public ProgressDialogs
{
protected:
    void SetUp() override
    {
        ProgressDialogs::SetUp();
        m_dlg = new CSearchProgressDlg();
        m_dlg->SetCancelHandler([this](UINT message) { m_cancels.push_back(message); });
    }
    void TearDown() override
    {
        EXPECT_TRUE(testsupport::DestroyAndWait(m_dlg));
        ProgressDialogs::TearDown();
    }

    CSearchProgressDlg* m_dlg = nullptr;
    std::vector<UINT> m_cancels;
};

TEST_F(SearchProgress, HiddenBeforeTheDelayEndsItNeverShows)
{
    EXPECT_EQ(m_dlg->GetTitle(), "Search");
    EXPECT_EQ(m_dlg->GetText(), "Search is in progress ...");
    bool shown = false;
    m_dlg->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        shown = shown || event.IsShown();
        event.Skip();
    });
    m_dlg->ShowDelayed(150);
    PumpFor(50);
    m_dlg->Hide();
    PumpFor(300);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(m_dlg->IsShown());
}

TEST_F(SearchProgress, ShowsAfterItsDelayAndCancelHidesItAndTellsTheSearchOnce)
{
    m_dlg->SetText("Please wait while preparing Trig information");
    m_dlg->ShowDelayed(100);
    EXPECT_TRUE(m_dlg->IsWaiting());
    EXPECT_FALSE(m_dlg->IsShown());
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->IsShownOnScreen(); }));
    EXPECT_FALSE(m_dlg->IsWaiting());
    PumpFor(100);

    ClickAt(ScreenCentre(m_dlg->FindWindow(wxID_CANCEL)));
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->IsCancelled() != FALSE; }));
    EXPECT_FALSE(m_dlg->IsShown());
    EXPECT_EQ(m_cancels, std::vector<UINT>{CSearchProgressDlg::WM_SEARCH_CANCEL});
    EXPECT_EQ(CSearchProgressDlg::WM_SEARCH_CANCEL, 1189u);

    // A window manager may tell the window was shown once more after the
    // Cancel: the Cancel holds.
    wxShowEvent late(m_dlg->GetId(), true);
    late.SetEventObject(m_dlg);
    m_dlg->HandleWindowEvent(late);
    PumpFor(100);
    EXPECT_TRUE(m_dlg->IsCancelled());
    EXPECT_FALSE(m_dlg->IsShown());

    // Reused: a new wait clears the flag.
    m_dlg->ShowDelayed(5000);
    EXPECT_FALSE(m_dlg->IsCancelled());
    m_dlg->Hide();
    EXPECT_EQ(m_cancels.size(), 1u);
}

} // namespace
