/*
 * Maps a curve to pixels and back, moves the visible part of it, and words its verdicts for
 * screen, print and text export. InitialWindow builds the SWindow from a curve; zoom, rubber band,
 * cursor and scroll functions then change that window in place, and the drawing and tick functions
 * read it together with a plot rectangle. Its count, valueMax and valueMin are the limits the
 * navigation stays within, so another curve needs a new InitialWindow. Mapping divides by the
 * window's and the plot's extents, so CanMap has to hold first.
 */
#include "app/analysis/CurvePlot.h"

#include "app/analysis/CurveCapture.h"
#include "app/analysis/MeasureFormat.h"

#include <wx/defs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace curveplot {

namespace {

// a * b / c in 64 bits, truncating: a long curve times a wide plot passes
// the range of an int.
int scaled(long long a, long long b, long long c)
{
    // The product comes before the division to keep precision: 800 * 250 / 999 gives 200, while
    // 250 / 999 first would give 0. The divisor must not be zero.
    return static_cast<int>(a * b / c);
}

CString printfText(const char* format, const char* a, const char* b)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return CString(text);
}

} // namespace

SWindow InitialWindow(const CCurveData& curve)
{
    SWindow w;
    int maximum = 0;
    int minimum = 0;
    int maximumAt = 0;
    curve.GetMinMax(&maximum, &minimum, &maximumAt, nullptr);
    w.count = curve.GetCount();
    w.cursor = maximumAt;
    constexpr long long widest = std::numeric_limits<int>::max();
    // The value window reaches a tenth past the extremes and includes zero: samples from -200 to
    // 1000 give -220 to 1100, and samples from 500 to 1000 give 0 to 1100.
    const long long top = maximum > 0 ? std::min(static_cast<long long>(maximum * 1.1), widest) : 0;
    const long long lowest = minimum < 0 ? static_cast<long long>(minimum * 1.1) : 0;
    // Keeps valueMax - valueMin within an int, because the scroll and cursor code subtracts these
    // limits as ints.
    const long long bottom = std::max(lowest, top - widest);
    w.valueMax = static_cast<int>(top);
    w.valueMin = static_cast<int>(bottom);
    w.first = 0;
    // An empty curve gets last = -1, which CanMap refuses.
    w.last = w.count - 1;
    w.top = w.valueMax;
    w.bottom = w.valueMin;
    return w;
}

CRect PlotRect(const CRect& client)
{
    return CRect(client.left + kLeftMargin + 1, client.top, client.right, client.bottom - kBottomMargin);
}

bool CanMap(const SWindow& w, const CRect& plot)
{
    // Two samples and a non-empty plot keep the horizontal divisors above zero. Equal top and
    // bottom values are let through, because YOf handles them itself.
    return w.count >= 2 && w.last > w.first && plot.Width() > 0 && plot.Height() > 0;
}

int XOf(const SWindow& w, const CRect& plot, int index)
{
    // The first visible sample falls on plot.left and the last on plot.right.
    return plot.left + scaled(plot.right - plot.left, index - w.first, w.last - w.first);
}

int YOf(const SWindow& w, const CRect& plot, int raw)
{
    // A value window without height, such as that of an all-zero curve, would divide by zero
    // below; its line lies on the bottom edge.
    if (w.top == w.bottom)
        return plot.bottom;
    const long long y = plot.bottom - (static_cast<long long>(raw) - w.bottom) * (plot.bottom - plot.top) /
                                          (static_cast<long long>(w.top) - w.bottom);
    // Samples outside a zoomed value window still get a position beyond the plot, so lines leave
    // it in the right direction, but no farther than kOffPlot. With values 0 to 100 on a plot from
    // y 0 to 200, raw 50 gives 200 - 50 * 200 / 100 = 100.
    return static_cast<int>(std::clamp<long long>(y, plot.top - kOffPlot, plot.bottom + kOffPlot));
}

int SampleAtX(const SWindow& w, const CRect& plot, int x)
{
    // Inverse of XOf except for truncation: with samples 0 to 999 on 800 pixels, sample 500 is
    // drawn at offset 400, which reads back as 499. The result is not clamped, so an x outside the
    // plot gives an index outside the window.
    return w.first + scaled(w.last - w.first, x - plot.left, plot.Width());
}

bool ZoomIn(SWindow& w)
{
    if (w.count <= 0)
        return false;
    // An eighth of the width on each side of the cursor leaves a quarter of it: 0 to 800 with the
    // cursor at 400 becomes 300 to 500. Below a width of 8 this is 0, both ends meet, and the
    // window stays unchanged.
    const int h = (w.last - w.first) / 8;
    const int first = std::max(w.cursor - h, 0);
    const int last = std::min(w.cursor + h, w.count - 1);
    if (first >= last)
        return false;
    w.first = first;
    w.last = last;
    return true;
}

bool ZoomOut(SWindow& w)
{
    if (w.count <= 0)
        return false;
    // One and a half widths on each side triple the window: 300 to 500 around 400 becomes 100 to
    // 700. Near an end of the curve the cut makes it narrower.
    const int h = 3 * (w.last - w.first) / 2;
    const int first = std::max(w.cursor - h, 0);
    const int last = std::min(w.cursor + h, w.count - 1);
    if (first > last)
        return false;
    w.first = first;
    w.last = last;
    return true;
}

void BestFit(SWindow& w)
{
    if (w.count <= 0)
        return;
    w.first = 0;
    w.last = w.count - 1;
    w.top = w.valueMax;
    w.bottom = w.valueMin;
}

EBand ApplyRubberBand(SWindow& w, const CRect& plot, const CRect& drag)
{
    if (!CanMap(w, plot))
        return EBand::NotARectangle;
    // The drag may run in any direction, so its corners are put in order first.
    const int rectLeft = std::min(drag.left, drag.right);
    const int rectRight = std::max(drag.left, drag.right);
    const int rectTop = std::min(drag.top, drag.bottom);
    const int rectBottom = std::max(drag.top, drag.bottom);
    // Converted with the window still in force; w is written only after every test has passed, so
    // a refused drag leaves the view alone. With samples 0 to 1000 on 500 pixels, a drag from 100
    // to 200 pixels into the plot selects samples 200 to 400.
    int left = w.first + scaled(rectLeft - plot.left, w.last - w.first, plot.Width());
    int right = w.first + scaled(rectRight - plot.left, w.last - w.first, plot.Width());
    if (left >= right)
        return EBand::NotARectangle;
    // Pixels count downward and values upward, so the lower edge of the rectangle gives the lower
    // value.
    int bottom = w.bottom + scaled(plot.bottom - rectBottom, w.top - w.bottom, plot.Height());
    int top = w.bottom + scaled(plot.bottom - rectTop, w.top - w.bottom, plot.Height());
    if (bottom >= top)
        return EBand::NotARectangle;
    // The drag can pass the plot's edges, so the selection is cut to the curve before its size is
    // judged.
    left = std::max(left, 0);
    bottom = std::max(bottom, w.valueMin);
    right = std::min(right, w.count - 1);
    top = std::min(top, w.valueMax);
    // At least 10 samples and 3 raw counts must remain between the edges.
    if (left + 10 > right || bottom + 3 > top)
        return EBand::TooSmall;
    w.first = left;
    w.last = right;
    w.bottom = bottom;
    w.top = top;
    return EBand::Applied;
}

SCursorMove MoveCursor(SWindow& w, const CCurveData& curve, int index)
{
    SCursorMove move;
    // The two end samples cannot take the cursor, and the curve's own count guards the GetSample
    // call below. A refused index changes neither cursor nor window.
    if (index < 1 || index > w.count - 2 || index >= curve.GetCount())
        return move;
    const int width = w.last - w.first;
    // Within a twentieth of the width from an edge, the window slides one sample and keeps its
    // width: in 0 to 200 the margin is 10, so index 190 gives 1 to 201 if the curve has a sample
    // 201.
    if (index >= w.last - width / 20 && w.last + 1 < w.count) {
        ++w.first;
        ++w.last;
        move.shiftedTime = true;
    } else if (index <= w.first + width / 20 && w.first >= 1) {
        --w.first;
        --w.last;
        move.shiftedTime = true;
    }
    // The value window follows inside the full value range only, so that
    // the vertical bar keeps a position for it.
    const int height = w.top - w.bottom;
    const int raw = curve.GetSample(index);
    if (raw >= w.top - height / 20 && w.top < w.valueMax) {
        ++w.top;
        ++w.bottom;
        move.shiftedValue = true;
    } else if (raw <= w.bottom + height / 20 && w.bottom > w.valueMin) {
        --w.top;
        --w.bottom;
        move.shiftedValue = true;
    }
    w.cursor = index;
    move.moved = true;
    return move;
}

namespace {

SScrollBar barOf(int hidden, int position)
{
    SScrollBar bar;
    bar.hidden = std::max(hidden, 0);
    // A page is a tenth of the hidden part and at least 1. The range is chosen so that the
    // farthest position, range - page + 1, equals hidden: for 1000 hidden, 1099 - 100 + 1 = 1000.
    bar.page = std::max(bar.hidden / 10, 1);
    bar.range = bar.page + bar.hidden - 1;
    bar.position = position;
    bar.enabled = bar.hidden > 0;
    return bar;
}

} // namespace

SScrollBar HorzBar(const SWindow& w)
{
    // Both window ends are visible, hence the + 1: 1000 samples seen from 100 to 299 leave 800
    // hidden at position 100.
    return barOf(w.count - (w.last - w.first + 1), w.first);
}

SScrollBar VertBar(const SWindow& w)
{
    // Positions count down from the highest value, so 0 shows valueMax at the top.
    return barOf((w.valueMax - w.valueMin) - (w.top - w.bottom), w.valueMax - w.top);
}

int ScrollTarget(const SScrollBar& bar, EScroll action, int trackPosition)
{
    int position = bar.position;
    switch (action) {
    case EScroll::LineUp:
        position -= 1;
        break;
    case EScroll::LineDown:
        position += 1;
        break;
    case EScroll::PageUp:
        position -= bar.page;
        break;
    case EScroll::PageDown:
        position += bar.page;
        break;
    case EScroll::Track:
        position = trackPosition;
        break;
    case EScroll::Top:
        position = 0;
        break;
    case EScroll::Bottom:
        position = bar.hidden;
        break;
    }
    // Every action ends within the bar, so the steps above need no limits of their own. clamp
    // needs hidden to be at least 0, which barOf ensures.
    return std::clamp(position, 0, bar.hidden);
}

bool ScrollHorzTo(SWindow& w, int position)
{
    position = std::clamp(position, 0, HorzBar(w).hidden);
    if (position == w.first)
        return false;
    // The width is taken before first changes; reading it afterwards would stretch or shrink the
    // window.
    const int width = w.last - w.first;
    w.first = position;
    w.last = position + width;
    return true;
}

bool ScrollVertTo(SWindow& w, int position)
{
    position = std::clamp(position, 0, VertBar(w).hidden);
    // With valueMax 1100, position 100 puts the top at 1000.
    const int top = w.valueMax - position;
    if (top == w.top)
        return false;
    const int height = w.top - w.bottom;
    w.top = top;
    w.bottom = top - height;
    return true;
}

EKeyAction KeyAction(int keyCode, bool control, bool cursorShown)
{
    // With Control held, each key is settled in this block, so Control with an arrow key does
    // nothing.
    if (control) {
        switch (keyCode) {
        case 'R':
            return EKeyAction::ToggleInfo;
        case 'U':
            return EKeyAction::ToggleCursor;
        case 'G':
            return EKeyAction::ToggleGrid;
        case 'B':
            return EKeyAction::BestFit;
        case WXK_NUMPAD_ADD:
        case WXK_ADD:
        case '+':
        case '=':
            return EKeyAction::ZoomIn;
        case WXK_NUMPAD_SUBTRACT:
        case WXK_SUBTRACT:
        case '-':
            return EKeyAction::ZoomOut;
        default:
            return EKeyAction::None;
        }
    }
    // Left and right move the cursor while it is shown and scroll otherwise; up and down scroll in
    // both cases.
    switch (keyCode) {
    case WXK_LEFT:
        return cursorShown ? EKeyAction::CursorLeft : EKeyAction::ScrollLeft;
    case WXK_RIGHT:
        return cursorShown ? EKeyAction::CursorRight : EKeyAction::ScrollRight;
    case WXK_UP:
        return EKeyAction::ScrollUp;
    case WXK_DOWN:
        return EKeyAction::ScrollDown;
    default:
        return EKeyAction::None;
    }
}

bool KeyScroll(SWindow& w, EKeyAction action)
{
    const bool horizontal = action == EKeyAction::ScrollLeft || action == EKeyAction::ScrollRight;
    if (!horizontal && action != EKeyAction::ScrollUp && action != EKeyAction::ScrollDown)
        return false;
    const SScrollBar bar = horizontal ? HorzBar(w) : VertBar(w);
    // With nothing hidden the page is 1 and the range 0, so there is nowhere to scroll.
    if (bar.page >= bar.range)
        return false;
    // Left and up lower the position, towards the first sample and the highest value.
    const int step = (action == EKeyAction::ScrollLeft || action == EKeyAction::ScrollUp) ? -10 : 10;
    const int position = std::clamp(bar.position + step, 0, bar.hidden);
    return horizontal ? ScrollHorzTo(w, position) : ScrollVertTo(w, position);
}

// Draws the visible samples with few strokes: samples falling on one pixel column become a single
// vertical line, and neighbours at the same height a single horizontal one. Spikes narrower than a
// pixel still show, since the column's extremes are drawn.
void PlotCurve(const CCurveData& curve, const SWindow& w, const CRect& plot, IStrokeSink& sink)
{
    const int count = curve.GetCount();
    if (count == 0 || w.first < 0 || w.first >= count || !CanMap(w, plot))
        return;
    // The window can reach past the curve it is drawn with, so the end is cut to the samples there
    // are.
    const int last = std::min(w.last, count - 1);
    auto pointOf = [&](int i, int& x, int& y) {
        x = XOf(w, plot, i);
        y = YOf(w, plot, curve.GetSample(i));
    };
    int x = 0;
    int y = 0;
    pointOf(w.first, x, y);
    sink.MoveTo(x, y);
    // The pending column: its x, the y it started at, its extent, and the
    // x span of a flat run.
    int columnX = x;
    int lastY = y;
    int minY = y;
    int maxY = y;
    int flatFirst = x;
    int flatLast = x;
    // Draws the pending flat run, then the column from its least to its greatest y. The pen is
    // then put back on the column's last sample, so that the next line starts from the real point;
    // previous must be that sample's index.
    auto flush = [&](int previous) {
        if (flatLast > flatFirst)
            sink.LineTo(flatLast, lastY);
        if (minY != maxY) {
            sink.MoveTo(columnX, minY);
            sink.LineTo(columnX, maxY);
            int px = 0;
            int py = 0;
            pointOf(previous, px, py);
            sink.MoveTo(px, py);
        }
    };
    for (int i = w.first + 1; i <= last; ++i) {
        pointOf(i, x, y);
        // A sample joins on the same x, or on the same y while the column has no height. For the
        // points (10,5), (11,5), (12,5), (12,9), (13,4), the first four join; the fifth flushes a
        // line to (12,5) and a vertical from 5 to 9 at x 12, and then connects (12,9) to (13,4).
        if (x == columnX || (y == lastY && minY == maxY)) {
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            flatFirst = std::min(flatFirst, x);
            flatLast = std::max(flatLast, x);
            columnX = x;
            continue;
        }
        flush(i - 1);
        sink.LineTo(x, y);
        // The sample just drawn starts the next column and flat run.
        columnX = flatFirst = flatLast = x;
        lastY = minY = maxY = y;
    }
    // The last column's extent, then the last sample.
    flush(last);
    pointOf(last, x, y);
    sink.LineTo(x, y);
}

std::vector<STick> TimeTicks(const CCurveData& curve, const SWindow& w, const CRect& plot)
{
    std::vector<STick> ticks;
    if (!CanMap(w, plot))
        return ticks;
    // Starts at 1, so no label falls on the plot's corner. Each label is the time of the sample
    // under the tick, found as in SampleAtX.
    for (int j = 1; j <= plot.Width() / kTickSpacing; ++j) {
        const int x = plot.left + j * kTickSpacing;
        ticks.push_back({x, curve.FormatSampleTime(w.first + scaled(x - plot.left, w.last - w.first, plot.Width()))});
    }
    return ticks;
}

std::vector<STick> ValueTicks(const CCurveData& curve, const SWindow& w, const CRect& plot)
{
    std::vector<STick> ticks;
    if (!CanMap(w, plot))
        return ticks;
    for (int j = 1; j <= plot.Height() / kTickSpacing; ++j) {
        // Value ticks count up from the bottom edge, where w.bottom lies.
        const int y = plot.bottom - j * kTickSpacing;
        ticks.push_back({y, curve.FormatSampleValue(w.bottom + scaled(plot.bottom - y, w.top - w.bottom, plot.Height()))});
    }
    return ticks;
}

CRect InfoBoxArea(const CRect& client)
{
    // A fixed 260 by 490 pixel box tied to the upper right corner, whatever the client's size.
    return CRect(client.right - 275, client.top + 10, client.right - 15, client.top + 500);
}

SVerdict InrushVerdict(const CCurveData& curve)
{
    SVerdict verdict;
    // Judges the whole curve and not the zoomed part, so zooming does not change the verdict.
    verdict.charge = curve.GetAreaUnderCurve(0, curve.GetCount() - 1);
    // The area of fewer than two samples is -1: no charge to judge.
    if (curve.GetCount() < 2) {
        verdict.charge = 0.0;
        verdict.judged = false;
        return verdict;
    }
    verdict.pass = CMeasureFormat::GetInrushCompliance(0, verdict.charge, verdict.text) != FALSE;
    return verdict;
}

CString BarVerdictText(const SVerdict& verdict)
{
    if (!verdict.judged)
        return CString(kNoVerdictBar);
    return CString((verdict.pass ? std::string("In Rush Pass. \n") : std::string("In Rush Failur. \n")) +
                   verdict.text.str() + (verdict.pass ? " (Pass)" : " (Fail)"));
}

std::vector<CString> BarVerdictTexts()
{
    std::vector<CString> texts{CString(kNoVerdictBar)};
    // Charges that pass, pass on the supply's word, fail with a waiver
    // and fail outright.
    for (double charge : {0.0, 45e-6, 100e-6, 1.0}) {
        // Each charge, in coulombs, takes the same path as a measured one, so these texts follow
        // changes to the compliance wording or to BarVerdictText.
        SVerdict verdict;
        verdict.charge = charge;
        verdict.pass = CMeasureFormat::GetInrushCompliance(0, charge, verdict.text) != FALSE;
        texts.push_back(BarVerdictText(verdict));
    }
    return texts;
}

CString CursorXText(const CCurveData& curve, int index)
{
    // TimeOf would accept any index, but this test matches the one in CursorYText, so both texts
    // are empty together.
    if (index < 0 || index >= curve.GetCount())
        return CString();
    return CString(" X : " + CMeasureFormat().FormatValue(curve.TimeOf(index), "s").str());
}

CString CursorYText(const CCurveData& curve, int index, const char* unit)
{
    // GetSample does not check its index, so this test must come before it.
    if (index < 0 || index >= curve.GetCount())
        return CString();
    return CString(" Y : " + CMeasureFormat().FormatValue(curve.ValueOf(curve.GetSample(index)), unit).str());
}

CString InfoAreaText(const SVerdict& verdict)
{
    return CString("Area Under curve = " + CMeasureFormat().FormatValue(verdict.charge, "C").str());
}

CString InfoVerdictText(const SVerdict& verdict)
{
    if (!verdict.judged)
        return CString("No Verdict. \n");
    return verdict.pass ? CString("Inrush Pass. \n") : CString("Inrush Failure. \n");
}

CString InfoExtremesText(const CCurveData& curve)
{
    // Both values are in thousandths of the unit. The temporary strings behind the c_str pointers
    // live until the call has returned.
    return printfText("Minimum = %s \nMaximum = %s ", curve.FormatSampleValue(curve.GetMinimum()).c_str(),
                      curve.FormatSampleValue(curve.GetMaximum()).c_str());
}

std::vector<CString> PrintedResults(const CCurveData& curve)
{
    // The verdict is computed anew from the curve, so the printed charge and result belong to the
    // same samples as the extremes.
    const SVerdict verdict = InrushVerdict(curve);
    return {
        CString("The Result is as Below : "),
        CString("Area Under the Curve Is : " + CMeasureFormat().FormatValue(verdict.charge, "C").str()),
        CString(!verdict.judged ? "No Verdict." : verdict.pass ? "Inrush Pass." : "Inrush Failure."),
        printfText("Minimum = %s And Maximum = %s ", curve.FormatSampleValue(curve.GetMinimum()).c_str(),
                   curve.FormatSampleValue(curve.GetMaximum()).c_str()),
    };
}

CString PrintHeading(const CString& date)
{
    return CString("Tarvenel" + std::string(39, ' ') + "Ostrelva Software" + std::string(25, ' ') + date.str());
}

CString InrushTextHeading()
{
    const std::string dashes(64, '-');
    // Lines end in CR LF like those of CCurveData::TextLine, so heading and rows form one
    // consistent text.
    return CString("Tarvenel  -  Ostrelva Software  Output File For Inrush : \r\n\r\n\r\n" + dashes + "\r\n" +
                   "      Time (us)                             Current (mA)\r\n" + dashes + "\r\n");
}

SDroopVerdict DroopVerdict(double peakToPeakMillivolts)
{
    return SDroopVerdict{peakToPeakMillivolts, curvecapture::DroopPasses(peakToPeakMillivolts)};
}

double DroopPeakToPeakMillivolts(const CCurveData& curve)
{
    // The value offset cancels out in a difference and is left out. The cast keeps the subtraction
    // from overflowing an int. At 1/272 V a count, 89 counts are 327.2 mV and pass, while 90 are
    // 330.9 mV and fail.
    return (static_cast<double>(curve.GetMaximum()) - curve.GetMinimum()) * curve.m_dValueScale * 1000.0;
}

CString DroopVoltageText(const CCurveData& curve)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f",
                  (static_cast<double>(curve.GetBaselineAverage()) - curve.GetMinimum()) * curve.m_dValueScale * 1000.0);
    return CString(text);
}

std::vector<CString> DroopInfoLines(const CCurveData& curve, const SDroopVerdict& verdict,
                                    const CString& droopVoltage)
{
    // The pass line comes from the verdict handed in and is not worked out again from the curve,
    // so the caller must pass the two that belong together.
    return {
        CString("Maximum = " + curve.FormatSampleValue(curve.GetMaximum()).str() + " mV"),
        CString("Minimum = " + curve.FormatSampleValue(curve.GetMinimum()).str() + " mV"),
        CString(verdict.pass ? "VBus Droop Pass." : "VBus Droop Fail."),
        CString("Droop Voltage = " + droopVoltage.str() + " mV"),
    };
}

std::vector<CString> DroopPrintedResults(const CCurveData& curve, const CString& droopVoltage)
{
    return {
        CString("The Result is as Below : "),
        CString("Minimum = " + curve.FormatSampleValue(curve.GetMinimum()).str()),
        CString("Maximum = " + curve.FormatSampleValue(curve.GetMaximum()).str() + " "),
        CString("Droop Voltage = " + droopVoltage.str()),
    };
}

CString DroopTextHeading()
{
    const std::string dashes(64, '-');
    return CString("Tarvenel  -  Ostrelva Software  Output File For VBus Droop : \r\n\r\n\r\n" + dashes + "\r\n" +
                   "      Time (us)                             Voltage (mV)\r\n" + dashes + "\r\n");
}

int PrintFactor(int printableWidth, int clientWidth)
{
    if (clientWidth <= 0)
        return 1;
    // Whole factors only, rounded down so that the enlarged picture still fits the page: 4800 over
    // 1000 gives 4. A page narrower than the window gives 1.
    return std::max(printableWidth / clientWidth, 1);
}

} // namespace curveplot
