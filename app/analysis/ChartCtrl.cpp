/*
 * Paints a live line chart and runs its context menu. Points and switches go into the model, which
 * holds the state; the methods that change what is shown then ask for a repaint instead of drawing
 * at once. Each paint measures the texts, builds a new layout from the model and the window size,
 * and draws from those two. Create has to succeed before points are fed in, because it sizes the
 * model and binds the paint and menu handlers.
 */
#include "app/analysis/ChartCtrl.h"

#include "app/controls/CommandIds.h"
#include "platform/wx/Text.h"

#include <wx/dc.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

const CMorvenalChart::SMenuEntry CMorvenalChart::kChartMenu[7] = {
    {ID_CHART_AREA, "&Area"}, {ID_CHART_BAR, "&Bar"},   {ID_CHART_GRID, "&Grid"},
    {ID_CHART_LEGEND, "&Legend"}, {ID_CHART_LINE, "&Line"}, {ID_CHART_PIE, "&Pie"},
    {ID_CHART_UNDERLINE, "&Underline"},
};

namespace {

// A scale text: whole numbers without decimals.
wxString scaleText(double value)
{
    // The tolerance absorbs rounding left by the division arithmetic. On a scale of 0 to 100 in 10
    // divisions, k = 3 gives "30"; on 0 to 25, k = 1 gives "2.50".
    if (std::fabs(value - std::round(value)) < 1e-9)
        return wxString::Format("%lld", static_cast<long long>(std::llround(value)));
    return wxString::FromCDouble(value, 2);
}

} // namespace

// On false the model and margins are left as they were and no handler is bound. A margin of 250 is
// cut to 100, a negative one to 0.
bool CMorvenalChart::Create(wxWindow* parent, int seriesCount, int margin, int maxLegendWidth)
{
    // wxAutoBufferedPaintDC in onPaint needs this style; it also stops the system from erasing the
    // window before a paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The whole layout depends on the window size, so a resize has to repaint everything and not
    // just the newly exposed strip.
    if (!wxWindow::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE))
        return false;
    m_model.Create(seriesCount);
    m_nMargin = std::clamp(margin, 0, 100);
    m_nMaxLegendWidth = std::max(maxLegendWidth, 0);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { onPaint(); });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
        // A menu opened from the keyboard carries no position and is placed at the window's
        // centre. A mouse position arrives in screen coordinates and is converted, since PopupMenu
        // expects client ones.
        const wxPoint at = e.GetPosition() == wxDefaultPosition ? wxPoint(GetClientSize().x / 2, GetClientSize().y / 2)
                                                                 : ScreenToClient(e.GetPosition());
        ShowChartMenu(at);
    });
    for (const SMenuEntry& entry : kChartMenu) {
        const int command = entry.command;
        // The id goes through the same WxId mapping as in ShowChartMenu; if the two differed, a
        // chosen entry would not reach its handler.
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) { RunChartCommand(command); },
             commandids::WxId(command));
    }
    return true;
}

// Passing redraw as 0 lets a caller append several points and leave the repaint to a later call.
// Refresh only marks the window, so several calls in a row normally end in one paint.
void CMorvenalChart::GoForward(const CString& label, const int64_t* values, int redraw)
{
    m_model.GoForward(label, values);
    if (redraw)
        Refresh(false);
}

void CMorvenalChart::SetGrid(BOOL show)
{
    m_model.SetGrid(show != FALSE);
    Refresh(false);
}

void CMorvenalChart::SetLegend(BOOL show)
{
    m_model.SetLegend(show != FALSE);
    Refresh(false);
}

void CMorvenalChart::ShowChartMenu(const wxPoint& at)
{
    // The menu can live on the stack because PopupMenu returns only after the menu has been
    // dismissed.
    wxMenu menu;
    for (const SMenuEntry& entry : kChartMenu)
        menu.Append(commandids::WxId(entry.command), entry.label);
    PopupMenu(&menu, at);
}

// Grid and Legend switch on and do not toggle: choosing one again leaves it shown. Hiding them
// takes SetGrid or SetLegend with FALSE.
void CMorvenalChart::RunChartCommand(int command)
{
    // Area, Bar, Line, Pie and Underline are offered and change nothing.
    if (command == ID_CHART_GRID)
        SetGrid(TRUE);
    else if (command == ID_CHART_LEGEND)
        SetLegend(TRUE);
}

wxColour CMorvenalChart::SeriesColour(int s)
{
    static const unsigned char kColours[chart::kMaxSeries][3] = {
        {0, 0, 255},   {220, 0, 0},   {0, 150, 0},   {200, 0, 200}, {230, 130, 0}, {0, 150, 160},
        {110, 40, 160}, {140, 80, 20}, {120, 120, 0}, {0, 0, 110},  {240, 90, 150}, {90, 90, 90},
    };
    // An index outside the table takes the nearest end, so 12 gets the colour of series 11.
    const auto& c = kColours[static_cast<size_t>(std::clamp(s, 0, chart::kMaxSeries - 1))];
    return wxColour(c[0], c[1], c[2]);
}

// Later steps paint over earlier ones: background, grid, frame and scale texts, point labels,
// lines, marks, legend. The font is set first because every measurement below depends on it.
void CMorvenalChart::Draw(wxDC& dc, const wxSize& size)
{
    dc.SetFont(GetFont().IsOk() ? GetFont() : *wxNORMAL_FONT);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const double low = m_model.GetScaleLow();
    const double high = m_model.GetScaleHigh();
    const int divisions = m_model.GetScaleDivisions();

    // Measure the texts the layout leaves room for.
    const int textHeight = dc.GetCharHeight();
    int scaleWidth = 0;
    // Uses the same expression as the drawing loop further down, so the room reserved fits the
    // texts that are drawn.
    for (int k = 0; k <= divisions; ++k)
        scaleWidth = std::max(scaleWidth, dc.GetTextExtent(scaleText(low + (high - low) * k / divisions)).x);
    int legendWidth = 0;
    if (m_model.IsLegendShown() && m_model.GetSeriesNo() > 0) {
        for (int s = 0; s < m_model.GetSeriesNo(); ++s)
            legendWidth = std::max(legendWidth, dc.GetTextExtent(platform::wx::ToWx(m_model.GetShownLegend(s))).x);
        // The extra width holds the colour patch and the gaps. With a text height of 16 and a
        // widest text of 80 the column is 102 wide: a patch of 12, text from 18 to 98, and 4
        // pixels to spare.
        legendWidth = std::min(legendWidth + textHeight + 6, m_nMaxLegendWidth);
    }
    // The layout holds a reference to the model and so cannot be assigned; emplace destroys the
    // old one and builds the new one in place.
    m_layout.emplace(m_model, size.x, size.y, m_nMargin, textHeight, scaleWidth, legendWidth);
    const chart::CChartLayout& layout = *m_layout;
    const chart::SChartRect& plot = layout.Plot();

    // Grid: a line at each division of the scale and at each point's slot.
    // The lines are filled rectangles a pixel wide, which stay on whole
    // pixels where a drawn line would be smoothed over two.
    if (m_model.IsGridShown()) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(GridColour()));
        // The first and last divisions are left out because the plot's frame already runs along
        // them; the slot loop below does the same.
        for (int k = 1; k < divisions; ++k)
            dc.DrawRectangle(plot.left, layout.YOfDivision(k), plot.Width(), 1);
        for (int slot = 1; slot < m_model.GetHItemsNo() - 1; ++slot)
            dc.DrawRectangle(layout.XOfSlot(slot), plot.top, 1, plot.Height());
    }
    // The plot's frame and the scale's texts.
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The frame lies one pixel outside the plot on each side, so it covers no plotted value.
    dc.DrawRectangle(plot.left - 1, plot.top - 1, plot.Width() + 2, plot.Height() + 2);
    dc.SetTextForeground(*wxBLACK);
    for (int k = 0; k <= divisions; ++k) {
        const wxString text = scaleText(low + (high - low) * k / divisions);
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, plot.left - 4 - extent.x, layout.YOfDivision(k) - extent.y / 2);
    }

    // The points: the labels below the plot, each series' line and marks.
    const auto& points = m_model.GetPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        const wxString label = platform::wx::ToWx(points[i].label);
        if (label.empty())
            continue;
        const wxSize extent = dc.GetTextExtent(label);
        const int x = layout.XOfSlot(layout.SlotOfPoint(static_cast<int>(i)));
        // The label is centred under its slot and then pushed inside the picture: 60 pixels wide
        // at x = 490 in a width of 500, it starts at 440 instead of 460. The inner max keeps the
        // upper bound from falling below 0, which clamp requires.
        dc.DrawText(label, std::clamp(x - extent.x / 2, 0, std::max(size.x - extent.x, 0)), plot.bottom + 4);
    }
    for (int s = 0; s < m_model.GetSeriesNo(); ++s) {
        const wxColour colour = SeriesColour(s);
        dc.SetPen(wxPen(colour, 2));
        // Starts at 1 since each segment joins a point to the one before it; a single point gets a
        // mark but no line.
        for (size_t i = 1; i < points.size(); ++i) {
            const int slot = layout.SlotOfPoint(static_cast<int>(i));
            dc.DrawLine(layout.XOfSlot(slot - 1), layout.YOfValue(static_cast<double>(points[i - 1].values[s])),
                        layout.XOfSlot(slot), layout.YOfValue(static_cast<double>(points[i].values[s])));
        }
    }
    // Marks get a pass of their own after all lines, so that no series' line crosses another's
    // mark.
    for (int s = 0; s < m_model.GetSeriesNo(); ++s) {
        const wxColour colour = SeriesColour(s);
        dc.SetPen(wxPen(colour));
        dc.SetBrush(wxBrush(colour));
        for (size_t i = 0; i < points.size(); ++i) {
            const int x = layout.XOfSlot(layout.SlotOfPoint(static_cast<int>(i)));
            const int y = layout.YOfValue(static_cast<double>(points[i].values[s]));
            dc.DrawRectangle(x - kMarkHalf, y - kMarkHalf, 2 * kMarkHalf + 1, 2 * kMarkHalf + 1);
        }
    }

    // The legend: a patch of the series' colour and its text.
    if (m_model.IsLegendShown() && legendWidth > 0) {
        const chart::SChartRect& legend = layout.Legend();
        // Texts wider than the capped column are cut at its edge. The region is removed
        // afterwards, so that the caller's device context is not left clipped.
        dc.SetClippingRegion(legend.left, legend.top, legend.Width(), legend.Height());
        for (int s = 0; s < m_model.GetSeriesNo(); ++s) {
            const int top = layout.LegendEntryTop(s);
            dc.SetPen(wxPen(SeriesColour(s)));
            dc.SetBrush(wxBrush(SeriesColour(s)));
            dc.DrawRectangle(legend.left, top + 2, textHeight - 4, textHeight - 4);
            dc.DrawText(platform::wx::ToWx(m_model.GetShownLegend(s)), legend.left + textHeight + 2, top);
        }
        dc.DestroyClippingRegion();
    }
}

void CMorvenalChart::onPaint()
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientSize());
}
