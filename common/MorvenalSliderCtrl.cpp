/*
 * Draws a slider and turns mouse, wheel and keys into positions and events. ComputeLayout places
 * channel, thumb and ticks in along/across coordinates; painting and hit testing both take it
 * through CurrentLayout, so a click lands on what is seen, and Turn swaps the axes for a vertical
 * control. User input goes through MoveTo, which clamps, stores, repaints and sends events, while
 * SetPos and SetRange change the position without any event. The bevel shades in m_derived are a
 * cache that GetColors must rebuild whenever the thumb colour changes.
 */
#include "common/MorvenalSliderCtrl.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

wxIMPLEMENT_DYNAMIC_CLASS(CMorvenalSliderCtrl, wxControl);

namespace {

// ComputeLayout and DoGetBestSize both add up these sizes, so a change here moves the drawing and
// the preferred size together.
constexpr int kMargin = 2;       // room for the focus rectangle
constexpr int kThumbLength = 11; // along the channel
constexpr int kThumbThickness = 20;
constexpr int kTickLength = 4;
constexpr int kTickGap = 2;
constexpr int kChannelThickness = 10;
constexpr int kSelRangeChannelThickness = 14;

wxColour ToWxColour(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF SystemColor(wxSystemColour index)
{
    const wxColour c = wxSystemSettings::GetColour(index);
    return RGB(c.Red(), c.Green(), c.Blue());
}

// Halfway from a to b, per channel, truncating towards a.
COLORREF Halfway(COLORREF a, COLORREF b)
{
    auto mid = [](int x, int y) { return x + (y - x) / 2; };
    return RGB(mid(GetRValue(a), GetRValue(b)), mid(GetGValue(a), GetGValue(b)), mid(GetBValue(a), GetBValue(b)));
}

// Drawing in along/across coordinates, turned for a vertical slider.
struct Turn
{
    bool vertical;
    wxPoint P(int along, int across) const { return vertical ? wxPoint(across, along) : wxPoint(along, across); }
    // Width and height swap along with the corner: (55, 2, 11, 20) becomes (2, 55, 20, 11).
    wxRect R(const wxRect& r) const { return vertical ? wxRect(r.y, r.x, r.height, r.width) : r; }
};

// wxDC::DrawLine leaves out the end point, so callers pass an end one past the last pixel wanted:
// 24 to 28 colours 24 through 27.
void Line(wxDC& dc, const Turn& turn, const wxColour& colour, int a0, int c0, int a1, int c1)
{
    dc.SetPen(wxPen(colour));
    dc.DrawLine(turn.P(a0, c0), turn.P(a1, c1));
}

void Point(wxDC& dc, const Turn& turn, const wxColour& colour, int a, int c)
{
    dc.SetPen(wxPen(colour));
    dc.DrawPoint(turn.P(a, c));
}

} // namespace

// --- arithmetic ----------------------------------------------------------------------

COLORREF CMorvenalSliderCtrl::LightenColor(COLORREF c, int n)
{
    // The test is made per channel, so the hue can shift: 220, 100, 100 with n = 51 becomes 220,
    // 151, 151. 204 still rises to 255, while 205 stays.
    auto up = [n](int v) { return v + n < 256 ? v + n : v; };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

COLORREF CMorvenalSliderCtrl::DarkenColor(COLORREF c, int n)
{
    // With n = 51, a channel of 51 drops to 0 but one of 50 stays at 50.
    auto down = [n](int v) { return v >= n ? v - n : v; };
    return RGB(down(GetRValue(c)), down(GetGValue(c)), down(GetBValue(c)));
}

CMorvenalSliderCtrl::DerivedColors CMorvenalSliderCtrl::DeriveColors(COLORREF thumb, COLORREF shadow,
                                                                     COLORREF darkShadow, COLORREF face,
                                                                     COLORREF highlight)
{
    DerivedColors d;
    d.light1 = LightenColor(thumb, 51);
    // The second shade starts from the first, not from the thumb. A grey of 192 gives light1 243,
    // and light2 is 243 too because another 51 would overflow; dark1 is 141 and dark2 90.
    d.light2 = LightenColor(d.light1, 51);
    d.dark1 = DarkenColor(thumb, 51);
    d.dark2 = DarkenColor(d.dark1, 51);
    d.outerGroove = Halfway(shadow, darkShadow);
    d.innerGroove = Halfway(face, shadow);
    d.highlight = highlight;
    return d;
}

// Maps a value to the pixel of the thumb's centre. With travel 7..112 and range 0..100, value 50
// is 52.5 pixels along, rounded to 53, so the result is 60. An empty or reversed range, or no room
// to travel, puts the thumb at travelStart.
int CMorvenalSliderCtrl::PixelFromValue(int travelStart, int travelEnd, int min, int max, int pos)
{
    if (max <= min || travelEnd <= travelStart)
        return travelStart;
    pos = std::clamp(pos, min, max);
    // Each operand becomes a double before the subtraction, so a range wider than an int does not
    // overflow.
    const double share = (static_cast<double>(pos) - min) / (static_cast<double>(max) - min);
    return travelStart + static_cast<int>(std::lround(share * (travelEnd - travelStart)));
}

// The inverse of PixelFromValue, to the nearest value: pixel 60 in travel 7..112 gives 53 / 105 of
// 0..100, which rounds back to 50. When the range has more values than the travel has pixels, some
// values cannot be reached by dragging: in 0..1000 the first pixel step goes from 0 to 10.
int CMorvenalSliderCtrl::ValueFromPixel(int travelStart, int travelEnd, int min, int max, int pixel)
{
    if (max <= min || travelEnd <= travelStart)
        return min;
    // A pointer dragged past either end keeps the value at that end.
    pixel = std::clamp(pixel, travelStart, travelEnd);
    const double share = static_cast<double>(pixel - travelStart) / (travelEnd - travelStart);
    return min + static_cast<int>(std::lround(share * (static_cast<double>(max) - min)));
}

// Works across first, then along. For 120 by 30 pixels, no tick side given, range 0..100 and value
// 50, the thumb is (55, 2, 11, 20), the channel (4, 4, 112, 10) and the far ticks start at 24.
CMorvenalSliderCtrl::Layout CMorvenalSliderCtrl::ComputeLayout(int along, int across, long style, int min, int max,
                                                               int pos)
{
    const bool both = (style & wxSL_BOTH) != 0;
    // wxSL_BOTTOM and wxSL_RIGHT are not tested, since the far side is what remains when neither
    // wxSL_TOP, wxSL_LEFT nor wxSL_BOTH is set. At least one side is therefore on.
    const bool nearTicks = both || (style & (wxSL_TOP | wxSL_LEFT)) != 0;
    const bool farTicks = both || !nearTicks;
    const int tickBand = kTickLength + kTickGap;

    Layout layout;
    // Room for ticks is set aside even without wxSL_AUTOTICKS, so that style does not move the
    // thumb.
    const int available = across - 2 * kMargin - (nearTicks ? tickBand : 0) - (farTicks ? tickBand : 0);
    // In a control too thin for it the thumb keeps 4 pixels and may run over the margins; in a
    // thick one it stops at kThumbThickness and start centres it.
    const int thickness = std::clamp(available, 4, kThumbThickness);
    const int start = kMargin + (nearTicks ? tickBand : 0) + std::max(0, (available - thickness) / 2);

    // Half a thumb is kept free at each end, so the thumb stays inside the margins: at 120 pixels
    // its centre travels from 7 to 112 and its last pixel is 117.
    layout.travelStart = kMargin + kThumbLength / 2;
    layout.travelEnd = std::max(layout.travelStart, along - kMargin - 1 - kThumbLength / 2);
    const int centre = PixelFromValue(layout.travelStart, layout.travelEnd, min, max, pos);
    layout.thumb = wxRect(centre - kThumbLength / 2, start, kThumbLength, thickness);

    // The channel runs through the middle of the thumb's body (its point,
    // when it has one, left out).
    const int point = both ? 0 : kThumbLength / 2;
    // A point on the near side takes up the first pixels of the thumb, so the body begins after
    // it; a point on the far side leaves the start alone.
    const int bodyStart = (nearTicks && !both) ? start + point : start;
    const int bodyCentre = bodyStart + (thickness - point) / 2;
    const int channel =
        std::min(thickness, (style & wxSL_SELRANGE) ? kSelRangeChannelThickness : kChannelThickness);
    // The channel reaches 3 pixels beyond the thumb's centre at both ends of the travel; the 7 is
    // those two threes plus the pixel at travelEnd itself.
    layout.channel = wxRect(layout.travelStart - 3, bodyCentre - channel / 2,
                            layout.travelEnd - layout.travelStart + 7, channel);
    layout.nearTicks = nearTicks ? start - kTickGap - kTickLength : -1;
    layout.farTicks = farTicks ? start + thickness + kTickGap : -1;
    return layout;
}

// --- the control -----------------------------------------------------------------------

CMorvenalSliderCtrl::CMorvenalSliderCtrl(wxWindow* parent, wxWindowID id, int value, int minValue, int maxValue,
                                         const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, value, minValue, maxValue, pos, size, style);
}

CMorvenalSliderCtrl::~CMorvenalSliderCtrl() = default;

bool CMorvenalSliderCtrl::Create(wxWindow* parent, wxWindowID id, int value, int minValue, int maxValue,
                                 const wxPoint& pos, const wxSize& size, long style)
{
    // OnPaint covers the whole client area through wxAutoBufferedPaintDC, which needs this
    // background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator,
                           "CMorvenalSliderCtrl"))
        return false;
    m_crSelection = SystemColor(wxSYS_COLOUR_HIGHLIGHT);
    m_crChannel = SystemColor(wxSYS_COLOUR_WINDOW);
    m_crThumb = SystemColor(wxSYS_COLOUR_BTNFACE);
    // Has to come after m_crThumb is set, because the shades are worked out from it.
    GetColors();
    m_min = minValue;
    m_max = maxValue;
    // A fifth of the range: 20 for 0..100. For 0..3 the division gives 0, so 1 is used and paging
    // still moves.
    m_pageSize = std::max(1, (maxValue - minValue) / 5);
    // The bounds are put in order first because std::clamp is undefined when the lower one is
    // greater. SetRange, SetPos and MoveTo do the same, so a reversed range is accepted.
    m_pos = std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max));

    Bind(wxEVT_PAINT, &CMorvenalSliderCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CMorvenalSliderCtrl::OnLeftDown, this);
    // The second of two quick clicks arrives as a double click instead of a button press; without
    // this binding, fast clicking in the channel would lose every other page step.
    Bind(wxEVT_LEFT_DCLICK, &CMorvenalSliderCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CMorvenalSliderCtrl::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CMorvenalSliderCtrl::OnMotion, this);
    Bind(wxEVT_MOUSEWHEEL, &CMorvenalSliderCtrl::OnWheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CMorvenalSliderCtrl::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CMorvenalSliderCtrl::OnKeyDown, this);
    // OnPaint draws the focus rectangle from HasFocus, so gaining or losing focus needs a repaint.
    // Skip lets the default focus handling go on.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    });
    SetInitialSize(size);
    return true;
}

wxSize CMorvenalSliderCtrl::DoGetBestSize() const
{
    const long style = GetWindowStyle();
    const bool both = (style & wxSL_BOTH) != 0;
    // Adds back what ComputeLayout takes off, which leaves exactly kThumbThickness for the thumb:
    // 30 across with ticks on one side, 36 with both.
    const int across = 2 * kMargin + kThumbThickness + (kTickLength + kTickGap) * (both ? 2 : 1);
    return IsVertical() ? wxSize(across, 120) : wxSize(120, across);
}

CMorvenalSliderCtrl::DerivedColors CMorvenalSliderCtrl::ColorsFor(COLORREF thumb)
{
    return DeriveColors(thumb, SystemColor(wxSYS_COLOUR_BTNSHADOW), SystemColor(wxSYS_COLOUR_3DDKSHADOW),
                        SystemColor(wxSYS_COLOUR_BTNFACE), SystemColor(wxSYS_COLOUR_BTNHIGHLIGHT));
}

// Despite its name this returns nothing: it refreshes m_derived. System colours are read at this
// moment, so the stored shades keep them until Create or a colour setter runs again.
void CMorvenalSliderCtrl::GetColors()
{
    m_derived = ColorsFor(m_crThumb);
}

void CMorvenalSliderCtrl::SetChannelColor(COLORREF color)
{
    m_crChannel = color;
    GetColors();
    Refresh();
}

void CMorvenalSliderCtrl::SetThumbColor(COLORREF color)
{
    m_crThumb = color;
    GetColors();
    Refresh();
    Update();
}

void CMorvenalSliderCtrl::SetSelectionColor(COLORREF color)
{
    m_crSelection = color;
    GetColors();
    Refresh();
    Update();
}

// Pulls the position into the new range without sending an event. Page size, tick frequency and
// selection stay as they were, and without redraw the old picture remains until something else
// repaints.
void CMorvenalSliderCtrl::SetRange(int min, int max, BOOL redraw)
{
    m_min = min;
    m_max = max;
    m_pos = std::clamp(m_pos, std::min(min, max), std::max(min, max));
    if (redraw)
        Refresh();
}

// For the program's own changes: no event is sent, so an event handler may call it without setting
// off another round. MoveTo is the counterpart for user input.
void CMorvenalSliderCtrl::SetPos(int pos)
{
    pos = std::clamp(pos, std::min(m_min, m_max), std::max(m_min, m_max));
    if (pos != m_pos) {
        m_pos = pos;
        Refresh();
    }
}

// The ends are stored as given. OnPaint holds them to the range when drawing, and draws nothing
// unless start is less than end.
void CMorvenalSliderCtrl::SetSelection(int start, int end)
{
    m_selStart = start;
    m_selEnd = end;
    Refresh();
}

void CMorvenalSliderCtrl::ClearSel(BOOL redraw)
{
    // Equal ends mean no selection to OnPaint.
    m_selStart = m_selEnd = 0;
    if (redraw)
        Refresh();
}

// A frequency of 0 or less leaves only the ticks at the two ends.
void CMorvenalSliderCtrl::SetTicFreq(int freq)
{
    m_ticFreq = freq;
    Refresh();
}

int CMorvenalSliderCtrl::SetPageSize(int size)
{
    return std::exchange(m_pageSize, size);
}

int CMorvenalSliderCtrl::SetLineSize(int size)
{
    return std::exchange(m_lineSize, size);
}

bool CMorvenalSliderCtrl::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    // The channel colour and the grip lines depend on the enabled state.
    Refresh();
    return changed;
}

// Worked out anew on each call from the current size, style and position, so nothing needs
// updating on a resize. For a vertical slider the height is the along length.
CMorvenalSliderCtrl::Layout CMorvenalSliderCtrl::CurrentLayout() const
{
    const wxSize size = GetClientSize();
    return IsVertical() ? ComputeLayout(size.y, size.x, GetWindowStyle(), m_min, m_max, m_pos)
                        : ComputeLayout(size.x, size.y, GetWindowStyle(), m_min, m_max, m_pos);
}

// --- painting --------------------------------------------------------------------------

void CMorvenalSliderCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();

    const Turn turn{IsVertical()};
    const Layout layout = CurrentLayout();
    const long style = GetWindowStyle();
    const bool enabled = IsEnabled();

    // Tick marks.
    if ((style & wxSL_AUTOTICKS) && m_max > m_min) {
        const wxColour tick = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
        const int span = layout.travelEnd - layout.travelStart;
        const long long range = static_cast<long long>(m_max) - m_min;
        // Inner ticks are dropped when they would be less than 3 pixels apart on average. With 105
        // pixels for 0..100, a frequency of 1 gives 105 < 300 and only the ends are drawn; a
        // frequency of 3 gives 315 and all are.
        const bool dense = m_ticFreq <= 0 || static_cast<long long>(span) * m_ticFreq < 3 * range;
        auto drawTick = [&](int value) {
            const int at = PixelFromValue(layout.travelStart, layout.travelEnd, m_min, m_max, value);
            if (layout.nearTicks >= 0)
                Line(dc, turn, tick, at, layout.nearTicks, at, layout.nearTicks + kTickLength);
            if (layout.farTicks >= 0)
                Line(dc, turn, tick, at, layout.farTicks, at, layout.farTicks + kTickLength);
        };
        // The ends are drawn apart from the loop, which stays strictly between them, so the
        // maximum has its tick even when the frequency does not divide the range: 0..100 by 30
        // gives 0, 30, 60, 90 and 100. The loop counts in 64 bits, so stepping past a maximum near
        // the int limit cannot overflow.
        drawTick(m_min);
        if (!dense)
            for (long long v = static_cast<long long>(m_min) + m_ticFreq; v < m_max; v += m_ticFreq)
                drawTick(static_cast<int>(v));
        drawTick(m_max);
    }

    // Channel: a disabled control draws it in the button face colour for
    // now, keeping the colour it was given.
    const COLORREF face = SystemColor(wxSYS_COLOUR_BTNFACE);
    wxRect channel = layout.channel;
    // Any range but 0..0 gets a channel one pixel smaller on each side, for example 110 by 8
    // instead of 112 by 10.
    if (!(m_min == 0 && m_max == 0)) {
        channel.y += 1;
        channel.height -= 2;
        channel.x += 1;
        channel.width -= 2;
    }
    if (channel.width > 0 && channel.height > 0) {
        dc.SetPen(wxPen(ToWxColour(m_derived.outerGroove)));
        dc.SetBrush(wxBrush(ToWxColour(enabled ? m_crChannel : face)));
        // Two corners of radius 2 need four pixels of height; a thinner channel is drawn square.
        if (channel.height >= 4)
            dc.DrawRoundedRectangle(turn.R(channel), 2);
        else
            dc.DrawRectangle(turn.R(channel));
        const int l = channel.x, t = channel.y;
        const int r = channel.x + channel.width - 1, b = channel.y + channel.height - 1;
        const wxColour inner = ToWxColour(m_derived.innerGroove);
        const wxColour light = ToWxColour(m_derived.highlight);
        // The groove shade on the near edges and the highlight on the far ones, just inside the
        // outline, make the channel look sunken.
        Line(dc, turn, inner, l + 2, t + 1, r - 1, t + 1);
        Line(dc, turn, inner, l + 1, t + 2, l + 1, b - 1);
        Line(dc, turn, light, l + 2, b - 1, r - 1, b - 1);
        Line(dc, turn, light, r - 1, t + 2, r - 1, b - 1);

        // Drawn whenever a selection is set, with or without wxSL_SELRANGE; that style only makes
        // the channel thicker.
        if (m_selStart < m_selEnd) {
            const int s = PixelFromValue(layout.travelStart, layout.travelEnd, m_min, m_max, m_selStart);
            const int e = PixelFromValue(layout.travelStart, layout.travelEnd, m_min, m_max, m_selEnd);
            // Keeps clear of the groove lines. A selection of 20..60 in 0..100 over travel 7..112
            // has its ends at 28 and 70 and fills pixels 30 to 68. Very short selections come out
            // with no width and are skipped.
            const wxRect selection(s + 2, channel.y + 2, e - s - 3, channel.height - 4);
            if (selection.width > 0 && selection.height > 0) {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(ToWxColour(m_crSelection)));
                dc.DrawRectangle(turn.R(selection));
            }
        }
    }

    // Thumb: drawn darker while pressed.
    const COLORREF thumbColor = m_pressed ? DarkenColor(m_crThumb, 51) : m_crThumb;
    // The stored shades belong to the unpressed colour, so a pressed thumb gets its own set for
    // this paint. m_derived is left alone and is right again on release.
    const DerivedColors shades = m_pressed ? ColorsFor(thumbColor) : m_derived;
    const wxColour thumb = ToWxColour(thumbColor);
    const wxColour light1 = ToWxColour(shades.light1), light2 = ToWxColour(shades.light2);
    const wxColour dark1 = ToWxColour(shades.dark1), dark2 = ToWxColour(shades.dark2);
    const wxRect& tr = layout.thumb;
    // r and b are the last pixels inside the thumb, not one past it.
    const int l = tr.x, t = tr.y, r = tr.x + tr.width - 1, b = tr.y + tr.height - 1;
    const int cx = tr.x + tr.width / 2, d = tr.width / 2;
    const bool both = (style & wxSL_BOTH) != 0;
    // Must agree with the side ComputeLayout chose, or the point would face away from the ticks
    // and the channel would miss the middle of the body.
    const bool pointsNear = !both && (style & (wxSL_TOP | wxSL_LEFT)) != 0;

    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWFRAME)));
    dc.SetBrush(wxBrush(thumb));
    // The stretch across the thumb that the grip lines may use; the two pointed shapes below
    // shorten it at the end with the point.
    int bodyStart = t + 3, bodyEnd = b - 3;
    if (both) {
        dc.DrawRoundedRectangle(turn.R(tr), 2);
        Line(dc, turn, light1, l + 1, t + 1, r, t + 1);
        Line(dc, turn, light1, l + 1, t + 1, l + 1, b);
        Line(dc, turn, dark1, l + 1, b - 1, r, b - 1);
        Line(dc, turn, dark1, r - 1, t + 1, r - 1, b);
        // The corner pixels come after the edge lines because they replace the pixels where two
        // edges meet.
        Point(dc, turn, light2, l + 1, t + 1);
        Point(dc, turn, thumb, r - 1, t + 1);
        Point(dc, turn, dark2, r - 1, b - 1);
        Point(dc, turn, thumb, l + 1, b - 1);
    } else if (!pointsNear) {
        // For a thumb at (55, 2, 11, 20) the corners are (55, 2), (65, 2), (65, 16), the tip (60,
        // 21) and (55, 16).
        const wxPoint shape[] = {turn.P(l, t), turn.P(r, t), turn.P(r, b - d), turn.P(cx, b), turn.P(l, b - d)};
        dc.DrawPolygon(5, shape);
        Line(dc, turn, light1, l + 1, t + 1, r, t + 1);
        Line(dc, turn, light1, l + 1, t + 1, l + 1, b - d + 1);
        // Slanted edges take the stronger shades light2 and dark2, which sets the point off from
        // the straight sides.
        Line(dc, turn, light2, l + 1, b - d, cx, b - 1);
        Line(dc, turn, dark1, r - 1, t + 1, r - 1, b - d + 1);
        Line(dc, turn, dark2, r - 1, b - d, cx, b - 1);
        bodyEnd = b - d - 1;
    } else {
        // The mirror image of the shape above, with the tip at the near edge.
        const wxPoint shape[] = {turn.P(cx, t), turn.P(r, t + d), turn.P(r, b), turn.P(l, b), turn.P(l, t + d)};
        dc.DrawPolygon(5, shape);
        Line(dc, turn, light1, l + 1, t + d, l + 1, b);
        Line(dc, turn, light2, l + 1, t + d, cx, t + 1);
        Line(dc, turn, dark1, l + 1, b - 1, r, b - 1);
        Line(dc, turn, dark1, r - 1, t + d, r - 1, b);
        Line(dc, turn, dark2, r - 1, t + d, cx, t + 1);
        bodyStart = t + d + 1;
    }

    // Grip lines along the middle of an enabled thumb.
    if (enabled && tr.height >= 6 && bodyEnd - bodyStart >= 2) {
        // The grip takes half the body, centred. A far-pointing thumb from 2 to 21 has its body
        // from 5 to 15, so length is 5 and from is 7: a light pixel at 7 and lines over 8 to 11.
        const int length = std::max(2, (bodyEnd - bodyStart) / 2);
        const int from = bodyStart + (bodyEnd - bodyStart - length) / 2;
        // Seven lines start 2 pixels in from the left edge, which centres them in the 11-pixel
        // thumb: 57 to 63 around centre 60.
        const int lines = tr.width > 9 ? 7 : 4;
        for (int k = 1; k <= lines; ++k) {
            const int a = l + 1 + k;
            Line(dc, turn, (k % 2) ? light1 : dark2, a, from + 1, a, from + length);
            Point(dc, turn, light2, a, from);
        }
    }

    // Comes last so that the rest of the drawing does not cover it.
    if (HasFocus())
        wxRendererNative::Get().DrawFocusRect(this, dc, GetClientRect());
}

// --- mouse and keyboard ------------------------------------------------------------------

void CMorvenalSliderCtrl::SendScroll(wxEventType type)
{
    // The event carries m_pos as it is now, so callers store the new position first. Handlers run
    // before this returns.
    wxScrollEvent event(type, GetId(), m_pos, IsVertical() ? wxVERTICAL : wxHORIZONTAL);
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

// A scroll event goes out even if clamping left the position where it was; wxEVT_SLIDER follows
// only a real change. Pressing Down at the maximum thus sends LINEDOWN and CHANGED but no
// wxEVT_SLIDER.
void CMorvenalSliderCtrl::MoveTo(int pos, wxEventType scrollType)
{
    pos = std::clamp(pos, std::min(m_min, m_max), std::max(m_min, m_max));
    const bool changed = pos != m_pos;
    m_pos = pos;
    Refresh();
    SendScroll(scrollType);
    // While the thumb is dragged CHANGED is held back; OnLeftUp sends it once at the end.
    if (scrollType != wxEVT_SCROLL_THUMBTRACK)
        SendScroll(wxEVT_SCROLL_CHANGED);
    if (changed) {
        wxCommandEvent event(wxEVT_SLIDER, GetId());
        // Read after the scroll handlers have run, so if one of them called SetPos, this event
        // reports the position it set.
        event.SetInt(m_pos);
        event.SetEventObject(this);
        ProcessWindowEvent(event);
    }
}

void CMorvenalSliderCtrl::OnLeftDown(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    SetFocus();
    const Layout layout = CurrentLayout();
    const int along = IsVertical() ? event.GetY() : event.GetX();
    const int across = IsVertical() ? event.GetX() : event.GetY();
    const int centre = layout.thumb.x + layout.thumb.width / 2;
    if (layout.thumb.Contains(along, across)) {
        m_pressed = true;
        // Remembering where the thumb was gripped keeps it from jumping to the pointer. Pressed at
        // 63 with the centre at 60, the offset is 3; moving to 70 then puts the centre at 67,
        // which is value 57 in 0..100 over travel 7..112.
        m_grabOffset = along - centre;
        // Capture keeps motion and release coming when the pointer leaves the control. wxWidgets
        // does not allow a window to capture twice, hence the test.
        if (!HasCapture())
            CaptureMouse();
        Refresh();
    } else if (along < centre) {
        MoveTo(m_pos - m_pageSize, wxEVT_SCROLL_PAGEUP);
    } else {
        MoveTo(m_pos + m_pageSize, wxEVT_SCROLL_PAGEDOWN);
    }
}

void CMorvenalSliderCtrl::OnMotion(wxMouseEvent& event)
{
    if (!m_pressed)
        return;
    const Layout layout = CurrentLayout();
    const int along = (IsVertical() ? event.GetY() : event.GetX()) - m_grabOffset;
    const int pos = ValueFromPixel(layout.travelStart, layout.travelEnd, m_min, m_max, along);
    // Pointer moves that stay within the same value send nothing.
    if (pos != m_pos)
        MoveTo(pos, wxEVT_SCROLL_THUMBTRACK);
}

void CMorvenalSliderCtrl::OnLeftUp(wxMouseEvent&)
{
    // A release after a click in the channel ends here, since MoveTo has already sent its events.
    if (!m_pressed)
        return;
    // Cleared before the events go out, so handlers that ask IsThumbPressed see the drag as over.
    m_pressed = false;
    if (HasCapture())
        ReleaseMouse();
    Refresh();
    SendScroll(wxEVT_SCROLL_THUMBRELEASE);
    SendScroll(wxEVT_SCROLL_CHANGED);
}

// The capture is already gone, so there is nothing to release. The position stays where the drag
// left it and no closing scroll events are sent. wxWidgets expects a window that captures the
// mouse to handle this event.
void CMorvenalSliderCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_pressed = false;
    Refresh();
}

void CMorvenalSliderCtrl::OnWheel(wxMouseEvent& event)
{
    if (!IsEnabled() || event.GetWheelRotation() == 0)
        return;
    // Only the direction counts: however large the rotation, one event moves one line size.
    // Turning the wheel forward lowers the value.
    if (event.GetWheelRotation() > 0)
        MoveTo(m_pos - m_lineSize, wxEVT_SCROLL_LINEUP);
    else
        MoveTo(m_pos + m_lineSize, wxEVT_SCROLL_LINEDOWN);
}

void CMorvenalSliderCtrl::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_UP:
        MoveTo(m_pos - m_lineSize, wxEVT_SCROLL_LINEUP);
        break;
    case WXK_RIGHT:
    case WXK_DOWN:
        MoveTo(m_pos + m_lineSize, wxEVT_SCROLL_LINEDOWN);
        break;
    case WXK_PAGEUP:
        MoveTo(m_pos - m_pageSize, wxEVT_SCROLL_PAGEUP);
        break;
    case WXK_PAGEDOWN:
        MoveTo(m_pos + m_pageSize, wxEVT_SCROLL_PAGEDOWN);
        break;
    case WXK_HOME:
        // MoveTo clamps, so the line and page keys above need no bounds check of their own; here
        // the ends are passed directly.
        MoveTo(m_min, wxEVT_SCROLL_TOP);
        break;
    case WXK_END:
        MoveTo(m_max, wxEVT_SCROLL_BOTTOM);
        break;
    default:
        // Keys not used here, such as Tab, go on to the default handling; those handled above stop
        // here.
        event.Skip();
        break;
    }
}
