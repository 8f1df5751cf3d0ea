// CChartFormView: the window of a chart document. It holds the chart
// control, which the creator has it build (CreateChart) once document and
// view exist, and feeds it from the document on every update: the newest
// point (column 0) in incremental mode, all ten columns in full-redraw
// mode, scaled by the document's scale mode (CChartDoc::ScalePoint).
//
// When its window goes, the view tells the program's main window which
// chart closed (EVT_CHART_CLOSED with the chart id), so that the creators
// stop feeding it. Its frame is made by the frame maker the program sets
// (its MDI child frame); without one, a plain document frame.
#pragma once

#include <wx/docview.h>
#include <wx/event.h>

#include <cstdint>
#include <functional>

class CChartDoc;
class CMorvenalChart;
class wxPanel;

// Sent to the main window when a chart's window goes; GetInt() is the
// chart id.
wxDECLARE_EVENT(EVT_CHART_CLOSED, wxCommandEvent);

class CChartFormView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CChartFormView);

public:
    using FrameMaker = std::function<wxFrame*(wxDocument* doc, wxView* view)>;
    static void SetFrameMaker(FrameMaker maker);

    CChartFormView() = default;

    bool OnCreate(wxDocument* doc, long flags) override;
    // The form's first update, at the end of OnCreate: its OnUpdate is
    // ignored (the chart does not exist yet); the document is remembered.
    void OnInitialUpdate();
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool deleteWindow) override;

    // Builds the chart control over the view: the document's series count
    // and legends, ten points, the scale from 0 to the document's maximum;
    // then ten empty points. A second call does nothing.
    void CreateChart();
    // The legends again, and ten empty points.
    void ResetChart();
    // Scales the document's column p and appends it to the chart.
    void PlotPoint(int p);

    CChartDoc* GetChartDoc() const;
    // The chart control; nullptr until CreateChart.
    CMorvenalChart* GetChart() const { return m_pChart; }
    wxPanel* GetPanel() const { return m_pPanel; }

    // Tells the program's main window that the chart of that id closed.
    static void SendChartClosed(int chartId);

private:

    CMorvenalChart* m_pChart = nullptr;
    wxPanel* m_pPanel = nullptr;
    CChartDoc* m_pChartDoc = nullptr;
    bool m_bInInitialUpdate = false;
    // Kept for the closing message, which may come after the document.
    int m_nChartId = -1;
};
