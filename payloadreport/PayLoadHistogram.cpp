/*
 * Tallies how often each byte value occurs in a report's rows and shows the 256 tallies as a chart
 * that scrolls sideways. The geometry lives in free functions, so drawing, scrolling and the mouse
 * test all work from the same offsets. The dialog renders the visible slice into a bitmap, and the
 * paint handler only copies that bitmap. Each change of size, position or mark bars therefore has
 * to run drawChart before it refreshes the window. The counts are read through a pointer on every
 * redraw, so they must outlive the dialog.
 */
#include "payloadreport/PayLoadHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace payloadhist {

// With 16 bytes per row a window holds 65536 rows, about 1 MB of payload at a time. The lower
// bound of 1 keeps the loop advancing when a row is longer than 1048576 bytes. A window that
// yields no bytes adds nothing, and counting goes on with the next one.
Counts CountBytes(CPayLoadRowBuilder& builder, int totalRows, int bytesPerRow)
{
    Counts counts{};
    if (totalRows <= 0 || bytesPerRow <= 0)
        return counts;
    const int window = std::max(1048576 / bytesPerRow, 1);
    for (int first = 0; first < totalRows; first += window) {
        const int last = std::min(first + window, totalRows) - 1;
        SPayLoadSelection rows;
        rows.m_nStartRow = first;
        rows.m_nStartCol = 0;
        rows.m_nEndRow = last;
        // End row and end column are both inclusive, hence the two subtractions of 1; a last row
        // of width 0 gives column 0 rather than -1.
        rows.m_nEndCol = std::max(builder.GetRowWidth(last) - 1, 0);
        if (!builder.RowsToSelection(rows, FALSE) || !rows.m_pBytes)
            continue;
        for (ULONGLONG i = 0; i < rows.m_nByteCount; ++i)
            ++counts[rows.m_pBytes[i]];
    }
    return counts;
}

// The factor 0.05 is one over kScrollUnit, so the two must change together. A client 906 wide
// gives ceil(84.7) + 1 = 86; the extra step brings the axis arrow, which ends at 2610, into view.
int ScrollMaximum(int clientWidth)
{
    return static_cast<int>(std::ceil((kChartWidth - clientWidth) * 0.05)) + 1;
}

// The 100 pixels are the margins of 50 above and 50 below the bars. A largest count of 1000 in a
// height of 300 gives 5 counts per pixel.
std::optional<float> Scale(int largest, int height)
{
    if (largest <= 0 || height - 100 <= 0)
        return std::nullopt;
    return static_cast<float>(largest) / static_cast<float>(height - 100);
}

// Rounding up keeps rare values visible: at 5 counts per pixel, a count of 1 becomes ceil(0.2) = 1
// pixel. The scale must come from a successful Scale call, so it is above 0.
int BarHeight(int count, float scale)
{
    return count > 0 ? static_cast<int>(std::ceil(static_cast<float>(count) / scale)) : 0;
}

std::vector<std::pair<int, int>> CountTicks(int height, float scale)
{
    std::vector<std::pair<int, int>> ticks;
    std::optional<int> last;
    // Candidates lie 20 pixels apart, but each tick is placed again from its truncated count so
    // that label and height agree. At scale 0.03, y = 20 gives count 0 again and is skipped, while
    // y = 40 gives count 1, drawn at ceil(33.3) = 34 pixels.
    for (int y = 0; y <= height - 90; y += 20) {
        const int v = static_cast<int>(static_cast<float>(y) * scale);
        if (last && *last == v)
            continue;
        last = v;
        ticks.emplace_back(static_cast<int>(std::ceil(static_cast<float>(v) / scale)), v);
    }
    return ticks;
}

std::optional<int> ValueAt(int x, int y, int xOffset, int top, int bottom)
{
    // The left 50 pixels of the client give no value even when the chart is scrolled and bars pass
    // beneath them.
    if (x < 50 || y > bottom - 50 || y < top + 50)
        return std::nullopt;
    const int k = (x - xOffset - 50) / 10;
    // The sign is tested separately because integer division turns -5 / 10 into 0. Each slot is 10
    // wide and its bar covers about the first 6: with xOffset -40, x = 75 falls in slot 6 and is
    // within its limit of 76, while x = 78 is in the gap.
    if (x - xOffset - 50 < 0 || k > 255 || x > xOffset + 10 * k + 56)
        return std::nullopt;
    return k;
}

std::string TipText(int value, int count)
{
    char text[80];
    std::snprintf(text, sizeof text, " Byte Value = 0x%X\n Byte Count = %i\n", value, count);
    return text;
}

} // namespace payloadhist

// --- the dialog ----------------------------------------------------------------------------

CPayLoadHistogramDlg::CPayLoadHistogramDlg(wxWindow* parent, const payloadhist::Counts* counts)
    : wxDialog(parent, wxID_ANY, "Histogram", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX),
      m_pCounts(counts)
{
    m_pChart = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxWANTS_CHARS);
    // The paint handler covers the whole client with the bitmap, so a separate background erase
    // would only cause flicker.
    m_pChart->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pMarkBars = new wxButton(m_pChart, idMarkBars, "Hide Mark Bars");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pChart, 1, wxEXPAND);
    SetSizer(sizer);
    SetClientSize(FromDIP(wxSize(906, 306)));
    for (int c : *m_pCounts)
        m_nLargest = std::max(m_nLargest, c);
    m_tip.Create(m_pChart);
    m_tip.Enable(true);

    m_pChart->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        // A paint handler must create its wxPaintDC even when there is no picture yet, or the
        // system may keep asking for a repaint.
        wxPaintDC dc(m_pChart);
        if (m_picture.IsOk())
            dc.DrawBitmap(m_picture, 0, 0);
    });
    m_pChart->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        onSize();
    });
    m_pChart->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        const wxSize client = m_pChart->GetClientSize();
        // This must be the same shift drawChart uses for X, or the tip would name a different bar
        // from the one drawn.
        const int xOffset = -payloadhist::kScrollUnit * m_nPosition;
        if (const std::optional<int> k = payloadhist::ValueAt(e.GetX(), e.GetY(), xOffset, 0, client.y))
            m_tip.Set(e.GetPosition(), payloadhist::TipText(*k, (*m_pCounts)[static_cast<size_t>(*k)]));
    });
    m_pChart->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        const int maximum = payloadhist::ScrollMaximum(m_pChart->GetClientSize().x);
        int to = m_nPosition;
        switch (e.GetKeyCode()) {
        case WXK_END:
            to = maximum;
            break;
        case WXK_HOME:
            to = 0;
            break;
        case WXK_LEFT:
            to = m_nPosition > 0 ? m_nPosition - 1 : 0;
            break;
        case WXK_RIGHT:
            to = m_nPosition < maximum ? m_nPosition + 1 : maximum;
            break;
        default:
            break;
        }
        // Every target chosen above is already within 0 to maximum, as scrollTo expects. Other
        // keys redraw at the unchanged position.
        scrollTo(to);
        e.Skip();
    });
    for (const wxEventTypeTag<wxScrollWinEvent>& type :
         {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
          wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        m_pChart->Bind(type, [this](wxScrollWinEvent& e) {
            const int maximum = payloadhist::ScrollMaximum(m_pChart->GetClientSize().x);
            const wxEventType t = e.GetEventType();
            int to = m_nPosition;
            if (t == wxEVT_SCROLLWIN_LINEUP)
                to = m_nPosition - 1;
            else if (t == wxEVT_SCROLLWIN_LINEDOWN)
                to = m_nPosition + 1;
            else if (t == wxEVT_SCROLLWIN_PAGEUP)
                to = m_nPosition - 10;
            else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
                to = m_nPosition + 10;
            else if (t == wxEVT_SCROLLWIN_TOP)
                to = 0;
            else if (t == wxEVT_SCROLLWIN_BOTTOM)
                to = maximum;
            else
                to = e.GetPosition();
            // Line and page steps can leave the range, for example -1 from a line up at position
            // 0, and scrollTo does not check.
            scrollTo(std::clamp(to, 0, maximum));
        });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_bMarkBars = !m_bMarkBars;
        m_pMarkBars->SetLabel(m_bMarkBars ? "Hide Mark Bars" : "Show Mark Bars");
        drawChart();
        m_pChart->Refresh(false);
    }, idMarkBars);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        m_tip.Hide();
        EndModal(wxID_CANCEL);
    });
    // The chart needs its size from the sizer before the first picture is made. The focus then
    // goes to the chart because the key handler is bound there.
    Layout();
    onSize();
    m_pChart->SetFocus();
}

CPayLoadHistogramDlg::~CPayLoadHistogramDlg()
{
    // This body runs before the base class destroys the child windows, so the tip goes while the
    // chart it was created on still exists.
    m_tip.DestroyWindow();
}

void CPayLoadHistogramDlg::onSize()
{
    const wxSize client = m_pChart->GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    const wxSize button = m_pMarkBars->GetSize();
    m_pMarkBars->Move(client.x - button.x - 10, 11);
    const int maximum = payloadhist::ScrollMaximum(client.x);
    // A wider client lowers the maximum, so the old position is clamped before it reaches the
    // scrollbar. With a thumb of 1, a range of maximum + 1 makes maximum the last reachable
    // position.
    m_nPosition = std::clamp(m_nPosition, 0, maximum);
    m_pChart->SetScrollbar(wxHORIZONTAL, m_nPosition, 1, maximum + 1);
    drawChart();
    m_pChart->Refresh(false);
}

// Callers pass a position already in range. The shift is part of the picture, so the chart is
// drawn again instead of moving the window's pixels.
void CPayLoadHistogramDlg::scrollTo(int position)
{
    m_nPosition = position;
    m_pChart->SetScrollPos(wxHORIZONTAL, m_nPosition);
    drawChart();
    m_pChart->Refresh(false);
}

void CPayLoadHistogramDlg::drawChart()
{
    const wxSize client = m_pChart->GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    if (!m_picture.IsOk() || m_picture.GetSize() != client)
        m_picture.Create(client, 24);
    wxMemoryDC dc(m_picture);
    const int X = -payloadhist::kScrollUnit * m_nPosition;
    const int top = 0, bottom = client.y, height = bottom - top;
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    const wxColour textColour(200, 200, 200);
    dc.SetTextForeground(textColour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS).Bold()));
    dc.DrawText("Byte Count", 20, top + 10);
    dc.DrawText("Byte Value", client.x / 2, bottom - 25);
    dc.SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));

    dc.SetPen(wxPen(textColour, 1));
    // One connected line draws both axes: the upper arrow head, down to the origin, right to the
    // end, then the second arrow head. Some points repeat because the line has to return to each
    // tip.
    const wxPoint axes[9] = {{X + 45, top + 35},   {X + 50, top + 30},      {X + 55, top + 35},
                             {X + 50, top + 30},   {X + 50, bottom - 50},   {X + 2610, bottom - 50},
                             {X + 2605, bottom - 45}, {X + 2610, bottom - 50}, {X + 2605, bottom - 55}};
    dc.DrawLines(9, axes);
    // Labels are 5 values, or 50 pixels, apart; the last, at x = 2600, is 51 * 5 = 255, shown as
    // FF.
    for (int x = 50, value = 0; x <= 2600; x += 50, value += 5) {
        dc.DrawLine(X + x, bottom - 50, X + x, bottom - 45);
        dc.DrawText(wxString::Format("%X", value), X + x, bottom - 40);
    }
    // Nothing to scale (every count 0, or a chart too low): no bars.
    const std::optional<float> scale = payloadhist::Scale(m_nLargest, height);
    if (!scale)
        return;
    for (const auto& [pixels, value] : payloadhist::CountTicks(height, *scale)) {
        dc.DrawLine(X + 50, bottom - pixels - 50, X + 45, bottom - pixels - 50);
        dc.DrawText(wxString::Format("%i", value), X + 10, bottom - pixels - 55);
    }
    const wxColour even(210, 230, 5), odd(80, 190, 196);
    for (int b = 0; b < 256; ++b) {
        const int h = payloadhist::BarHeight((*m_pCounts)[static_cast<size_t>(b)], *scale);
        if (h == 0)
            continue;
        const wxColour& colour = b % 2 ? odd : even;
        // The bar's centre: a 6 pixel pen around 53 covers roughly 50 to 56, the span ValueAt
        // accepts. Change both together.
        const int x = X + 53 + 10 * b;
        // The mark runs the full plot height in the bar's colour, so even a bar 1 pixel high can
        // be found. It is drawn first so that the bar covers it.
        if (m_bMarkBars) {
            wxPen mark(colour, 1, wxPENSTYLE_DOT_DASH);
            dc.SetPen(mark);
            dc.DrawLine(x, bottom - 50, x, top + 50);
        }
        wxPen bar(colour, 6);
        // The default round cap would extend the line by half the pen width at each end and make
        // low bars look too tall.
        bar.SetCap(wxCAP_BUTT);
        dc.SetPen(bar);
        dc.DrawLine(x, bottom - 50, x, bottom - 50 - h);
    }
}
