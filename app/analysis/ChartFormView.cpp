/*
 * Connects a chart document to its control and its window. OnCreate builds the frame and an empty
 * panel; CreateChart later puts the control into that panel, and until then updates are ignored.
 * After that, OnUpdate has the document scale one column or all ten and pushes them into the
 * control through PlotPoint. The panel's destruction, not the view's, triggers the message that
 * the chart has closed.
 */
#include "app/analysis/ChartFormView.h"

#include "app/analysis/ChartCtrl.h"
#include "app/analysis/ChartDoc.h"
#include "platform/wx/ViewFrame.h"

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <array>
#include <vector>

wxDEFINE_EVENT(EVT_CHART_CLOSED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CChartFormView, wxView);

namespace {

CChartFormView::FrameMaker& frameMaker()
{
    // A local static is constructed on first use, so SetFrameMaker works even when called during
    // static initialisation.
    static CChartFormView::FrameMaker maker;
    return maker;
}

// What the control is made with: the space kept around the chart and the
// widest its legend may grow, in pixels.
constexpr int kChartMargin = 25;
constexpr int kChartLegendWidth = 500;

} // namespace

void CChartFormView::SetFrameMaker(FrameMaker maker)
{
    frameMaker() = std::move(maker);
}

CChartDoc* CChartFormView::GetChartDoc() const
{
    return dynamic_cast<CChartDoc*>(GetDocument());
}

// Returns false for a document that is not a CChartDoc, before any window is made. The id is
// copied early because the destroy handler needs it when the document may be gone.
bool CChartFormView::OnCreate(wxDocument* doc, long)
{
    auto* chartDoc = dynamic_cast<CChartDoc*>(doc);
    if (!chartDoc)
        return false;
    m_nChartId = chartDoc->GetChartId();
    wxFrame* frame = frameMaker() ? frameMaker()(doc, this) : nullptr;
    // Also reached when a frame maker is set but returns null.
    if (!frame)
        frame = new wxDocChildFrame(doc, this, wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame), wxID_ANY,
                                    doc->GetUserReadableName(), wxDefaultPosition, wxSize(500, 300));
    SetFrame(frame);
    m_pPanel = new wxPanel(frame, wxID_ANY);
    m_pPanel->SetSizer(new wxBoxSizer(wxVERTICAL));
    // The view may be gone before its window (the frame goes at the next
    // idle time): the handler keeps only the id and the window.
    m_pPanel->Bind(wxEVT_DESTROY, [panel = m_pPanel, id = m_nChartId](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events travel up from child windows, so the chart control's own end arrives here
        // too; without this test one chart could be reported closed more than once.
        if (event.GetEventObject() == panel)
            SendChartClosed(id);
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPanel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
    frame->Show(true);
    OnInitialUpdate();
    return true;
}

void CChartFormView::OnInitialUpdate()
{
    m_bInInitialUpdate = true;
    OnUpdate(nullptr, nullptr);
    m_bInInitialUpdate = false;
    // Set only after the first update, so OnUpdate has two reasons to ignore it: the flag and the
    // missing document.
    m_pChartDoc = GetChartDoc();
}

void CChartFormView::OnUpdate(wxView*, wxObject*)
{
    if (m_bInInitialUpdate || !m_pChart || !m_pChartDoc)
        return;
    // Incremental mode appends a single point and lets the control shift its history; the other
    // mode replaces all ten points on each update.
    if (m_pChartDoc->GetFullRedraw() == 0) {
        // The creator keeps the newest point in column 0.
        PlotPoint(0);
        return;
    }
    // Column 0 the oldest point shown, column 9 the newest.
    if (m_pChartDoc->GetSeriesCount() < 10)
        ResetChart();
    for (int p = 0; p < chart::kPoints; ++p)
        PlotPoint(p);
}

// If the base class refuses to close, nothing is torn down and the pointers stay valid. Otherwise
// they are only cleared, not deleted, because the windows belong to their parents.
bool CChartFormView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    platform::wx::CloseViewFrame(*this, deleteWindow);
    m_pPanel = nullptr;
    m_pChart = nullptr;
    return true;
}

void CChartFormView::CreateChart()
{
    CChartDoc* doc = m_pChartDoc ? m_pChartDoc : GetChartDoc();
    if (m_pChart || !m_pPanel || !doc)
        return;
    m_pChartDoc = doc;
    m_pChart = new CMorvenalChart;
    // Has to come before the setters: it resets the model and sets the series count, which decides
    // how many legends are copied.
    m_pChart->Create(m_pPanel, doc->GetSeriesCount(), kChartMargin, kChartLegendWidth);
    m_pChart->SetHItemsNo(chart::kPoints);
    m_pChart->SetKeyLegends(doc->GetLegends());
    m_pChart->SetVerticalScale(0, doc->GetMaximum(), 10.0);
    // The control fills the view, now and after every resize.
    m_pPanel->GetSizer()->Add(m_pChart, 1, wxEXPAND);
    m_pPanel->Layout();
    // Needs m_pChart and m_pChartDoc, both set above; without them it would return and the chart
    // would start with no points.
    ResetChart();
}

void CChartFormView::ResetChart()
{
    if (!m_pChart || !m_pChartDoc)
        return;
    const int n = m_pChart->GetSeriesNo();
    std::array<CString, chart::kMaxSeries> legends;
    // Series beyond the document's current count get an empty legend, for which the control shows
    // the key text instead.
    for (int s = 0; s < n; ++s)
        legends[static_cast<size_t>(s)] = m_pChartDoc->GetLegend(s);
    m_pChart->SetLegends(legends.data());
    const std::vector<int64_t> zeros(static_cast<size_t>(chart::kMaxSeries), 0);
    // As many points as the chart shows, so every older one is pushed out and a flat line at zero
    // remains.
    for (int i = 0; i < chart::kPoints; ++i)
        m_pChart->GoForward(CString(), zeros.data(), 1);
}

void CChartFormView::PlotPoint(int p)
{
    if (!m_pChart || !m_pChartDoc || p < 0 || p >= chart::kPoints)
        return;
    // The count comes from the control, not the document, because GoForward reads exactly that
    // many values. The two can differ if the document's count changes after CreateChart.
    const int n = m_pChart->GetSeriesNo();
    const std::vector<int64_t> values =
        m_pChartDoc->ScalePoint(p, m_pChart->GetScaleHigh(), m_pChart->GetScaleLow(), n);
    std::array<CString, chart::kMaxSeries> legends;
    for (int s = 0; s < n; ++s)
        legends[static_cast<size_t>(s)] = m_pChartDoc->GetLegend(s);
    m_pChart->SetLegends(legends.data());
    m_pChart->GoForward(m_pChartDoc->m_strLabels[static_cast<size_t>(p)], values.data(), 1);
}

void CChartFormView::SendChartClosed(int chartId)
{
    // The creators learn through the main window that the chart is gone.
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // While the main window is being torn down there is no one left to tell.
    if (!top || top->IsBeingDeleted())
        return;
    auto* closed = new wxCommandEvent(EVT_CHART_CLOSED);
    closed->SetInt(chartId);
    // Queued, not processed here, because the call comes from within a window's destruction; the
    // handler runs later from the event loop. The queue takes ownership of the event.
    wxQueueEvent(top->GetEventHandler(), closed);
}
