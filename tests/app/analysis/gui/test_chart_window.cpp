// A chart window as its creators open it and a user meets it: a chart made
// through the chart template and fed ten points shows them where the scale
// puts them (the picture read back), a right click opens the chart menu,
// whose Grid draws the grid, the window offers no Save, and closing it
// clears a meter dialog's Show Chart check through the main frame.
#include "app/analysis/ChartCtrl.h"
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// A chart's creator as the meters and the performance runs are: it opens a
// chart through the chart template, keeps its id, and on each reading
// finds the chart by id, writes column 0 and updates the views.
class CChartTestOwner
{
public:
    CChartTestOwner(COstrelvaWxApp& app, int series, WORD maximum, int mode, DWORD divisor) : m_app(app)
    {
        wxDocument* doc =
            app.GetDocManager()->OpenWithTemplate(ostrelva::TemplateChart, wxString(), wxDOC_NEW);
        auto* chart = dynamic_cast<CChartDoc*>(doc);
        if (!chart)
            return;
        chart->SetTitle("Operating Current Chart");
        m_nId = chart->GetChartId();
        chart->SetSeriesCount(series);
        chart->SetMaximum(maximum);
        chart->SetFullRedraw(0);
        chart->m_nScaleMode = mode;
        chart->m_nScaleDivisor = divisor;
        for (int s = 0; s < series; ++s)
            chart->SetLegend(s, "Series " + std::to_string(s));
        if (auto* view = dynamic_cast<CChartFormView*>(chart->GetFirstView()))
            view->CreateChart();
    }
    int Id() const { return m_nId; }
    CChartDoc* Doc() const { return m_app.GetApplication()->FindChartDocument(m_nId); }
    CChartFormView* View() const
    {
        CChartDoc* doc = Doc();
        return doc ? dynamic_cast<CChartFormView*>(doc->GetFirstView()) : nullptr;
    }
    // One reading: the values of the series, and the point's label.
    void Feed(const std::vector<int64_t>& values, const std::string& label)
    {
        CChartDoc* doc = Doc();
        if (!doc)
            return;
        for (size_t s = 0; s < values.size(); ++s)
            doc->m_values[s][0] = values[s];
        doc->m_strLabels[0] = CString(label);
        doc->UpdateAllViews();
    }

private:
    COstrelvaWxApp& m_app;
    int m_nId = -1;
};

// A meter dialog's part in a chart's life: its Show Chart check, cleared
// when the frame tells it that its chart closed.
class CChartWatchDialog : public wxDialog
{
public:
    CChartWatchDialog(wxWindow* parent, int chartId) : wxDialog(parent, wxID_ANY, "Meter"), m_nChartId(chartId)
    {
        m_pCheck = new wxCheckBox(this, wxID_ANY, "Show Chart");
        m_pCheck->SetValue(true);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_pCheck, 0, wxALL, 10);
        SetSizerAndFit(sizer);
        Bind(EVT_CHART_CLOSED, [this](wxCommandEvent& e) {
            if (e.GetInt() == m_nChartId)
                m_pCheck->SetValue(false);
        });
    }
    bool IsChecked() const { return m_pCheck->GetValue(); }

private:
    wxCheckBox* m_pCheck;
    int m_nChartId;
};

class ChartWindow : public testsupport::CTraceShellTest
{
protected:
    void TearDown() override
    {
        CloseFrame();
        testsupport::CTraceShellTest::TearDown();
    }

    // The chart once it is on screen and drawn.
    CMorvenalChart* Shown(const CChartTestOwner& owner)
    {
        CChartFormView* view = owner.View();
        CMorvenalChart* chart = view ? view->GetChart() : nullptr;
        if (!chart)
            return nullptr;
        PumpUntil([&] { return chart->IsShownOnScreen() && chart->GetClientSize().y > 150 && chart->GetLastLayout(); });
        PumpFor(300);
        return chart;
    }
    static wxImage Picture(CMorvenalChart* chart)
    {
        chart->Refresh();
        chart->Update();
        PumpFor(200);
        return testsupport::CaptureScreen(chart->GetScreenRect());
    }
    // Whether the pixel at (x, y) of the picture has the colour.
    static bool Is(const wxImage& image, int x, int y, const wxColour& colour)
    {
        return x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() &&
               image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
               image.GetBlue(x, y) == colour.Blue();
    }
    static size_t CountColour(const wxImage& image, const wxColour& colour)
    {
        size_t n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                n += Is(image, x, y, colour);
        return n;
    }
};

TEST_F(ChartWindow, AChartFedTenPointsShowsThemWhereTheScalePutsThem)
{
    // As the operating-current meter: a fixed full scale of 500 drawn up to
    // 100, so a reading shows at a fifth of its value and above 500 at the
    // top.
    CChartTestOwner owner(*m_app, 2, 100, CChartDoc::ScaleFixed, 500);
    ASSERT_NE(owner.Doc(), nullptr);
    CMorvenalChart* chart = Shown(owner);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetModel().GetPoints().size(), 10u) << "ten empty points at first";

    std::vector<std::vector<int64_t>> expected;
    for (int i = 0; i < 10; ++i) {
        const int64_t rising = 50 * i;
        const int64_t jumping = i % 2 ? 600 : 250;
        owner.Feed({rising, jumping}, std::to_string(i));
        expected.push_back({rising / 5, i % 2 ? 100 : 50});
    }
    const wxImage picture = Picture(chart);
    testsupport::SaveWindowCapture(chart, "chart-ten-points.png");
    ASSERT_TRUE(chart->GetLastLayout());
    const std::optional<chart::CChartLayout>& layout = chart->GetLastLayout();
    const auto& points = chart->GetModel().GetPoints();
    ASSERT_EQ(points.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(points[i].label, std::to_string(i).c_str());
        EXPECT_EQ(points[i].values, expected[i]) << "point " << i;
        const int x = layout->XOfSlot(i);
        for (int s = 0; s < 2; ++s) {
            // The centre of the point's mark, and a pixel inside its edge.
            const int y = layout->YOfValue(static_cast<double>(expected[i][s]));
            EXPECT_TRUE(Is(picture, x, y, CMorvenalChart::SeriesColour(s))) << "series " << s << " point " << i;
            EXPECT_TRUE(Is(picture, x + CMorvenalChart::kMarkHalf - 1, y - CMorvenalChart::kMarkHalf + 1,
                           CMorvenalChart::SeriesColour(s)));
        }
    }
    // The scale's top is the plot's top: the clipped readings stand there.
    EXPECT_EQ(layout->YOfValue(100), layout->Plot().top);
    EXPECT_TRUE(Is(picture, layout->XOfSlot(9), layout->Plot().top, CMorvenalChart::SeriesColour(1)));
    EXPECT_TRUE(Is(picture, layout->XOfSlot(0), layout->Plot().bottom, CMorvenalChart::SeriesColour(0)));

    // An eleventh reading moves every point one slot to the left.
    owner.Feed({450, 250}, "10");
    const wxImage moved = Picture(chart);
    EXPECT_EQ(points.front().label, "1");
    EXPECT_TRUE(Is(moved, layout->XOfSlot(8), layout->YOfValue(90), CMorvenalChart::SeriesColour(0)));
    EXPECT_TRUE(Is(moved, layout->XOfSlot(9), layout->YOfValue(90), CMorvenalChart::SeriesColour(0)));

    // A full redraw plots the ten columns, the oldest first.
    CChartDoc* doc = owner.Doc();
    doc->SetFullRedraw(1);
    for (int p = 0; p < 10; ++p) {
        doc->m_values[0][p] = 5 * p;
        doc->m_values[1][p] = 500;
        doc->m_strLabels[p] = CString("c" + std::to_string(p));
    }
    doc->UpdateAllViews();
    ASSERT_EQ(points.size(), 10u);
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(points[p].label, ("c" + std::to_string(p)).c_str());
        EXPECT_EQ(points[p].values, (std::vector<int64_t>{p, 100}));
    }
    const wxImage redrawn = Picture(chart);
    EXPECT_TRUE(Is(redrawn, layout->XOfSlot(9), layout->YOfValue(9), CMorvenalChart::SeriesColour(0)));
    EXPECT_TRUE(Is(redrawn, layout->XOfSlot(0), layout->YOfValue(100), CMorvenalChart::SeriesColour(1)));

    // Ids come from the program's counter, and the window saves nothing.
    CChartTestOwner second(*m_app, 1, 100, CChartDoc::ScaleRelative, 0);
    EXPECT_EQ(second.Id(), owner.Id() + 1);
    EXPECT_EQ(m_app->GetApplication()->FindChartDocument(second.Id() + 1), nullptr);
    ASSERT_NE(second.Doc(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_app->GetDocManager()->GetCurrentDocument() == second.Doc(); }));
    EXPECT_FALSE(ChooseMenu(m_frame, {"File", "Save"})) << "a chart offers no Save";
    EXPECT_FALSE(ChooseMenu(m_frame, {"File", "Save As..."}));
}

TEST_F(ChartWindow, ARightClickOpensTheChartMenuWhoseGridDrawsTheGrid)
{
    CChartTestOwner owner(*m_app, 3, 769, CChartDoc::ScaleFixed, 500);
    CMorvenalChart* chart = Shown(owner);
    ASSERT_NE(chart, nullptr);
    for (int i = 0; i < 10; ++i)
        owner.Feed({100 * i, 50 * i, 500}, std::to_string(i));
    const wxImage before = Picture(chart);
    ASSERT_FALSE(chart->GetModel().IsGridShown());
    EXPECT_LT(CountColour(before, CMorvenalChart::GridColour()), 20u) << "no grid yet";
    EXPECT_GT(CountColour(before, CMorvenalChart::SeriesColour(2)), 100u) << "the third series' line and legend";

    std::vector<wxString> labels;
    const chart::SChartRect& plot = chart->GetLastLayout()->Plot();
    testsupport::UseDropDownMenu(
        chart, wxPoint((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2),
        [&](wxMenu* menu) -> std::vector<int> {
            if (!menu)
                return {};
            for (wxMenuItem* item : menu->GetMenuItems())
                labels.push_back(item->GetItemLabelText());
            // Down to the third entry, Grid.
            return {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
        },
        wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(labels, (std::vector<wxString>{"Area", "Bar", "Grid", "Legend", "Line", "Pie", "Underline"}));
    ASSERT_TRUE(PumpUntil([&] { return chart->GetModel().IsGridShown(); }));
    const wxImage after = Picture(chart);
    testsupport::SaveWindowCapture(chart, "chart-grid.png");
    const std::optional<chart::CChartLayout>& layout = chart->GetLastLayout();
    EXPECT_GT(CountColour(after, CMorvenalChart::GridColour()), 500u) << "the grid's lines";
    // A grid line runs through the plot at every tenth of the scale.
    EXPECT_TRUE(Is(after, layout->Plot().left + 3, layout->YOfDivision(5), CMorvenalChart::GridColour()));
}

TEST_F(ChartWindow, ClosingAChartClearsItsMetersCheckThroughTheMainFrame)
{
    // The chart is drawn before the other opens in front of it.
    CChartTestOwner owner(*m_app, 3, 769, CChartDoc::ScaleFixed, 500);
    ASSERT_NE(Shown(owner), nullptr);
    CChartTestOwner other(*m_app, 3, 769, CChartDoc::ScaleFixed, 500);
    auto* meter = new CChartWatchDialog(m_frame, owner.Id());
    auto* otherMeter = new CChartWatchDialog(m_frame, other.Id() + 100);
    m_frame->AddMeterDialog(meter);
    m_frame->AddMeterDialog(otherMeter);
    meter->Show();
    otherMeter->Show();
    ASSERT_TRUE(PumpUntil([&] { return meter->IsShownOnScreen(); }));

    // The user closes the chart windows (Window > Close All).
    ASSERT_TRUE(ChooseMenu(m_frame, {"Window", "Close All"}));
    ASSERT_TRUE(PumpUntil([&] { return !meter->IsChecked(); })) << "the meter was not told";
    EXPECT_EQ(owner.Doc(), nullptr) << "the creator finds its chart no more";
    PumpFor(200);
    EXPECT_TRUE(otherMeter->IsChecked()) << "another chart's meter keeps its check";
    testsupport::DestroyAndWait(meter);
    testsupport::DestroyAndWait(otherMeter);
}

} // namespace
