// The performance analyzer review as a user meets it: View > Performance
// Analyzer Review asks for a player file, the player control panel opens
// with the "Event Count Chart" and "Event Time Chart" windows; real clicks
// on its buttons and a drag of its slider move through the samples, play
// runs on the panel's clock, a chart closed while playing clears its box,
// both charts are drawn, and the panel's close box closes them.
#include "app/analysis/ChartCtrl.h"
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"
#include "app/reports/PlayerControlPanel.h"
#include "app/shell/OstrelvaApp.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// The panel's clock as the test ticks it.
struct SPlayerTestTicks
{
    // The callback the panel gave to Start. The test calls it by hand, so each step of a play
    // happens exactly when the test wants it.
    std::function<void()> tick;
    // True from Start to Stop. Stop leaves tick in place, so this flag, not the callback, tells
    // whether the panel is playing.
    bool running = false;
};

// The panel owns its clock through a unique_ptr, so the test cannot hold the clock itself; both
// sides share the SPlayerTestTicks record instead.
class CPlayerTestClock : public IPlayerClock
{
public:
    explicit CPlayerTestClock(std::shared_ptr<SPlayerTestTicks> ticks) : m_ticks(std::move(ticks)) {}
    // The period is ignored, because nothing here waits for time to pass.
    void Start(int, std::function<void()> tick) override
    {
        m_ticks->tick = std::move(tick);
        m_ticks->running = true;
    }
    void Stop() override { m_ticks->running = false; }

private:
    std::shared_ptr<SPlayerTestTicks> m_ticks;
};

// A run's player file of twelve samples: counters 1000 s + j, timers
// 500 s + j.
std::string WritePlayerRun(const std::string& path)
{
    // Layout: one byte of 1, the sample count, the numbers of counters and timers, eight names,
    // 208 signature bytes, then the samples. That makes 1 + 12 + 39 + 208 + 12 * 32 = 644 bytes.
    std::string bytes(1, '\1');
    // Least significant byte first: 1000 is 0x3E8 and is written E8 03 00 00.
    const auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    le32(12);
    le32(4);
    le32(4);
    // The first four names belong to the counters and the last four to the timers, so name 1 of
    // the time chart is "Reply".
    for (const char* name : {"Setup", "In", "Out", "Nak", "Frame", "Reply", "Bulk", "Idle"}) {
        bytes.push_back(static_cast<char>(std::string(name).size()));
        bytes += name;
    }
    std::string signature(208, '\0');
    signature.replace(0, 3, "USB");
    bytes += signature;
    // A sample holds its four counters, then its four timers. Counter 2 of sample 8 is 1000 * 8 +
    // 100 * 2 = 8200, which the play test expects in a legend.
    for (uint32_t s = 0; s < 12; ++s) {
        for (uint32_t j = 0; j < 4; ++j)
            le32(1000 * s + 100 * j);
        for (uint32_t j = 0; j < 4; ++j)
            le32(500 * s + 50 * j);
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a caller opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

class PlayerPanel : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        m_ticks = std::make_shared<SPlayerTestTicks>();
        // The maker captures its own copy of the shared pointer, not the fixture, and is set
        // before the test opens a panel.
        CPlayerControlPanel::SetClockMaker([ticks = m_ticks] { return std::make_unique<CPlayerTestClock>(ticks); });
    }
    void TearDown() override
    {
        // The maker is static and would otherwise carry over into the next test.
        CPlayerControlPanel::SetClockMaker({});
        // A test that stopped at a failed ASSERT may still have its panel open; it has to go
        // before the frame does.
        if (CPlayerControlPanel* panel = Panel())
            testsupport::DestroyAndWait(panel);
        CloseFrame();
        testsupport::CTraceShellTest::TearDown();
    }
    // wxWidgets deletes a closed top-level window later, from the event loop, so a panel already
    // being deleted is skipped; otherwise a closed panel could still be found.
    static CPlayerControlPanel* Panel()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* panel = dynamic_cast<CPlayerControlPanel*>(window); panel && !panel->IsBeingDeleted())
                return panel;
        return nullptr;
    }
    // Looks the document up by its id on each call, so a closed chart gives null instead of a
    // stale pointer. Without a panel the result is null too.
    CChartDoc* Chart(CPlayerSession::EChart kind) const
    {
        CPlayerControlPanel* panel = Panel();
        return panel ? m_app->GetApplication()->FindChartDocument(panel->Session().ChartId(kind)) : nullptr;
    }
    // Needs an open panel: the result of Panel() is used unchecked.
    void Click(int id) { testsupport::ClickControl(Panel()->FindWindow(id)); }
    std::string SampleText() const
    {
        return dynamic_cast<wxStaticText*>(Panel()->FindWindow(CPlayerControlPanel::kSampleLabelId))
            ->GetLabel()
            .utf8_string();
    }
    // The coloured pixels of a chart's picture: its series' lines and bars.
    static int ColouredPixels(CChartDoc* doc)
    {
        auto* view = doc ? dynamic_cast<CChartFormView*>(doc->GetFirstView()) : nullptr;
        CMorvenalChart* chart = view ? view->GetChart() : nullptr;
        // -1 means there was no chart to look at; it fails the callers' "more than 50" check just
        // as a blank picture does.
        if (!chart || !PumpUntil([&] { return chart->IsShownOnScreen(); }))
            return -1;
        // Refresh marks the chart dirty and Update paints it now; the wait then lets the display
        // catch up before the screen is read.
        chart->Refresh();
        chart->Update();
        PumpFor(200);
        const wxImage image = testsupport::CaptureScreen(chart->GetScreenRect());
        int coloured = 0;
        const unsigned char* p = image.GetData();
        // A grey, black or white pixel has nearly equal channels. (200, 100, 100) differs by 100
        // and counts; (120, 110, 100) differs by 20 and does not.
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
            if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60)
                ++coloured;
        return coloured;
    }

    std::shared_ptr<SPlayerTestTicks> m_ticks;
};

TEST_F(PlayerPanel, TheViewMenuOpensAFileThatTheButtonsSliderAndPlayWalkThrough)
{
    const std::string path = WritePlayerRun((m_home->Root() / "run.paf").string());
    // Registered before the menu is chosen, so the answer is ready when the chooser opens. The
    // lambda refers to path, which lives to the end of the test.
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, path); });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"View", "Performance Analyzer Review"}));
    // The clicks below are real, so the panel must be on the screen first.
    ASSERT_TRUE(PumpUntil([&] { return Panel() && Panel()->IsShownOnScreen(); }));
    CPlayerControlPanel* panel = Panel();
    EXPECT_EQ(panel->GetTitle(), CPlayerControlPanel::kCaption);
    ASSERT_NE(Chart(CPlayerSession::CountChart), nullptr);
    ASSERT_NE(Chart(CPlayerSession::TimeChart), nullptr);
    EXPECT_EQ(Chart(CPlayerSession::CountChart)->GetTitle(), "Event Count Chart");
    EXPECT_EQ(Chart(CPlayerSession::TimeChart)->GetTitle(), "Event Time Chart");
    EXPECT_EQ(Chart(CPlayerSession::TimeChart)->GetFirstView()->GetFrame()->GetLabel(), "Event Time Chart")
        << "the window's tab";
    EXPECT_EQ(Chart(CPlayerSession::TimeChart)->GetLegend(1), CString("Reply(0)"));
    // No sample is current yet, so the label has no number; the end label shows 11, the last index
    // of twelve samples.
    EXPECT_EQ(SampleText(), "Sample: ");
    EXPECT_EQ(dynamic_cast<wxStaticText*>(panel->FindWindow(CPlayerControlPanel::kEndLabelId))->GetLabel(), "11");

    const struct
    {
        int button;
        long long sample;
    } steps[] = {{CPlayerControlPanel::kNextId, 0},       {CPlayerControlPanel::kNextId, 1},
                 {CPlayerControlPanel::kTenForwardId, 11}, {CPlayerControlPanel::kTenBackId, 1},
                 {CPlayerControlPanel::kLastId, 11},       {CPlayerControlPanel::kFirstId, -1}};
    // Each step starts where the one before ended: 0, 1, 1 + 10 = 11, 11 - 10 = 1, 11, and finally
    // -1, the place before the first sample.
    for (const auto& step : steps) {
        Click(step.button);
        EXPECT_EQ(panel->Session().Current(), step.sample) << step.button;
    }

    // The slider's thumb dragged to the middle.
    auto* slider = dynamic_cast<wxSlider*>(panel->FindWindow(CPlayerControlPanel::kSliderId));
    // The simulator takes screen coordinates, not the panel's own.
    const wxRect track = slider->GetScreenRect();
    wxUIActionSimulator sim;
    // The last step went back to the start, so the thumb is grabbed near the left end.
    sim.MouseMove(track.x + 8, track.y + track.height / 2);
    PumpFor(50);
    sim.MouseDown();
    PumpFor(50);
    // Small moves with pumping between them reach the slider as a drag; one jump might not.
    for (int x = track.x + 8; x <= track.x + track.width / 2; x += 10) {
        sim.MouseMove(x, track.y + track.height / 2);
        PumpFor(20);
    }
    sim.MouseUp();
    PumpFor(200);
    // The exact sample depends on the width of the slider and its thumb, so a band around the
    // middle is accepted.
    EXPECT_GT(panel->Session().Current(), 2);
    EXPECT_LT(panel->Session().Current(), 9);
    EXPECT_EQ(SampleText(), "Sample: " + std::to_string(panel->Session().Current()));

    // Play from sample 7: the clock's ticks step with legends; the time
    // chart closed by its window clears its box at the next tick.
    panel->Session().GoTo(7);
    Click(CPlayerControlPanel::kPlayId);
    EXPECT_TRUE(panel->ShowsPause());
    // Calling an empty std::function throws, so the test stops here if play did not start the
    // clock.
    ASSERT_TRUE(m_ticks->running);
    m_ticks->tick();
    EXPECT_EQ(panel->Session().Current(), 8);
    EXPECT_EQ(Chart(CPlayerSession::CountChart)->GetLegend(2), CString("Out(8200)"));
    wxView* timeView = Chart(CPlayerSession::TimeChart)->GetFirstView();
    // Its window's close box.
    ASSERT_NE(timeView->GetFrame(), nullptr);
    timeView->GetFrame()->Close();
    // From here on timeView may point to a deleted view and must not be used.
    ASSERT_TRUE(PumpUntil([&] { return Chart(CPlayerSession::TimeChart) == nullptr; }));
    m_ticks->tick();
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(panel->FindWindow(CPlayerControlPanel::kShowTimeId))->GetValue());
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(panel->FindWindow(CPlayerControlPanel::kShowCountId))->GetValue());
    EXPECT_EQ(panel->Session().Current(), 9);
    // Two more ticks go from 9 over 10 to 11.
    m_ticks->tick();
    m_ticks->tick();
    EXPECT_EQ(panel->Session().Current(), 11);
    EXPECT_FALSE(panel->ShowsPause()) << "the play stops at the last sample";

    // The time chart ticked again, and both drawn.
    Click(CPlayerControlPanel::kShowTimeId);
    ASSERT_NE(Chart(CPlayerSession::TimeChart), nullptr);
    EXPECT_GT(ColouredPixels(Chart(CPlayerSession::CountChart)), 50);
    EXPECT_GT(ColouredPixels(Chart(CPlayerSession::TimeChart)), 50);
    // Without the variable no picture is kept; the checks do not depend on it.
    if (const char* keep = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        testsupport::CaptureScreen(wxRect(0, 0, 1280, 1024)).SaveFile(std::string(keep) + "/player-panel.png",
                                                                       wxBITMAP_TYPE_PNG);

    // The panel's close box closes the charts with it.
    panel->Close();
    // The panel pointer is stale once this holds, so what follows asks the document manager.
    ASSERT_TRUE(PumpUntil([&] { return Panel() == nullptr; }));
    for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
        EXPECT_EQ(dynamic_cast<CChartDoc*>(doc), nullptr);
}

} // namespace
