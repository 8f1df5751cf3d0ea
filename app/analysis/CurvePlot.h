// The curve window's arithmetic, apart from any window: which samples and
// raw values the plot shows, where a sample lands in the plot, the zoom,
// the rubber band, the cursor and its following window, the scroll bars and
// keys, the curve's strokes with one vertical stroke per pixel column, the
// axis ticks, and the texts of the read-outs, the verdict and the text
// export. The curve view (app/analysis/ui/CurveView.h) draws and routes input
// through these.
#pragma once

#include "app/analysis/CurveData.h"

#include "platform/CString.h"
#include "platform/Geometry.h"

#include <vector>

namespace curveplot {

// Pixels below the plot for the time axis, left of it for the value axis.
constexpr int kBottomMargin = 40;
constexpr int kLeftMargin = 60;
// Ticks, grid lines and axis labels stand this many pixels apart.
constexpr int kTickSpacing = 50;
// How far beyond the plot's top or bottom a value outside the window is
// placed: its line leaves the plot, and the pixel stays an int after the
// printed page's scaling.
constexpr int kOffPlot = 100000;

// The visible window of a curve: samples first to last, raw values bottom
// to top, inside the full value range valueMin to valueMax; cursor is the
// sample under the crosshair.
struct SWindow
{
    int count = 0;
    int first = 0;
    int last = 0;
    int bottom = 0;
    int top = 0;
    int valueMin = 0;
    int valueMax = 0;
    int cursor = 0;
};

// The window a curve opens with: the whole curve and the cursor on the
// first largest sample. The value range runs from 1.1 times the smallest
// sample (0 when none lies below 0: a droop under 2.5 V is stored below 0)
// to 1.1 times the largest (0 when none lies above 0), computed in 64 bits;
// a range wider than an int can count (a stranger's samples near 2^31)
// keeps its top and gives up the bottom's excess, so every difference of
// two values inside the range fits an int.
SWindow InitialWindow(const CCurveData& curve);

// The plot inside a client rectangle: right of the value axis' strip and
// above the time axis' strip.
CRect PlotRect(const CRect& client);

// Whether samples can be placed in the plot: two samples or more, a window
// of more than one sample and a plot of some width and height. A curve of
// one sample, or a window too small for a plot, draws no curve and takes no
// mouse input.
bool CanMap(const SWindow& w, const CRect& plot);
// The x of a sample and the y of a raw value (integer arithmetic,
// truncating; a value far outside the window lands at most kOffPlot pixels
// beyond the plot's edge). Only with CanMap.
int XOf(const SWindow& w, const CRect& plot, int index);
int YOf(const SWindow& w, const CRect& plot, int raw);
// The sample under an x of the plot. Only with CanMap.
int SampleAtX(const SWindow& w, const CRect& plot, int x);

// Zoom centred on the cursor's sample; the value window is kept. In is
// refused (false) unless the new first sample stays below the new last.
bool ZoomIn(SWindow& w);
bool ZoomOut(SWindow& w);
// The whole curve and the full value range.
void BestFit(SWindow& w);

// A dragged rectangle (in client pixels, any corners) made the window.
enum class EBand
{
    NotARectangle,  // no samples or no counts across: a click (the cursor moves)
    TooSmall,       // under 10 samples wide or 3 counts high: ignored
    Applied,        // the rectangle is the new window
};
EBand ApplyRubberBand(SWindow& w, const CRect& plot, const CRect& drag);

// What moving the cursor changed.
struct SCursorMove
{
    bool moved = false;         // the cursor stands on the new sample
    bool shiftedTime = false;   // the window moved one sample
    bool shiftedValue = false;  // the value window moved one count
};
// Moves the cursor to a sample, never onto the first or the last one; near
// the window's edges the window follows by one sample and one count.
SCursorMove MoveCursor(SWindow& w, const CCurveData& curve, int index);

// A scroll bar's setting: positions 0 to hidden (hidden samples or counts),
// a page of a tenth of them (at least 1), the range's top page + hidden - 1.
struct SScrollBar
{
    int hidden = 0;
    int page = 1;
    int range = 0;
    int position = 0;
    bool enabled = false;
};
SScrollBar HorzBar(const SWindow& w);
SScrollBar VertBar(const SWindow& w);

enum class EScroll
{
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    Track,
    Top,
    Bottom,
};
// The position a scroll action leads to, inside 0 .. hidden.
int ScrollTarget(const SScrollBar& bar, EScroll action, int trackPosition);
// Moves the window to a bar position keeping its size; false when it stays.
bool ScrollHorzTo(SWindow& w, int position);
bool ScrollVertTo(SWindow& w, int position);

enum class EKeyAction
{
    None,
    ToggleInfo,
    ToggleCursor,
    ToggleGrid,
    BestFit,
    ZoomIn,
    ZoomOut,
    CursorLeft,
    CursorRight,
    ScrollLeft,
    ScrollRight,
    ScrollUp,
    ScrollDown,
};
// What a key does (wx key codes): Ctrl+R, U, G, B, plus and minus; the
// arrows move the cursor by one sample while it is shown, else scroll by
// ten.
EKeyAction KeyAction(int keyCode, bool control, bool cursorShown);
// The key scrolls by ten positions within 0 .. hidden; nothing while the bar
// has fewer than two hidden positions. False when the window stays.
bool KeyScroll(SWindow& w, EKeyAction action);

// Receives the curve's strokes.
class IStrokeSink
{
public:
    virtual ~IStrokeSink() = default;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
};
// The strokes of the visible part of the curve: samples sharing a pixel
// column become one vertical stroke and flat runs one horizontal line, so
// the strokes follow the plot's width, not the number of samples. Nothing
// for an empty curve, a first sample outside it or a window CanMap refuses.
void PlotCurve(const CCurveData& curve, const SWindow& w, const CRect& plot, IStrokeSink& sink);

// A tick of an axis: its pixel (x for time, y for value) and its label.
struct STick
{
    int pixel = 0;
    CString label;
};
std::vector<STick> TimeTicks(const CCurveData& curve, const SWindow& w, const CRect& plot);
std::vector<STick> ValueTicks(const CCurveData& curve, const SWindow& w, const CRect& plot);

// The information box's rectangle while it is shown, in client pixels.
CRect InfoBoxArea(const CRect& client);

// --- results ---
// The charge over the whole curve and whether it complies (limit set 0),
// with the compliance text.
// A curve of fewer than two samples carries no charge to judge: it is not
// judged and does not pass.
struct SVerdict
{
    double charge = 0.0;
    bool judged = true;
    bool pass = false;
    CString text;
};
SVerdict InrushVerdict(const CCurveData& curve);
// The bar's verdict box, two lines: "In Rush Pass. \n" + text + " (Pass)",
// "In Rush Failur. \n" + text + " (Fail)", or kNoVerdictBar.
constexpr const char* kNoVerdictBar = "No Verdict. \nThe curve holds too few samples to judge.";
CString BarVerdictText(const SVerdict& verdict);
// Every text the bar's verdict box may be given (one for each kind of
// verdict, the longest compliance texts among them): the box is made wide
// enough for their lines.
std::vector<CString> BarVerdictTexts();
// The read-outs of the cursor's sample: " X : " and its time in seconds,
// " Y : " and its value in amperes.
// The value's unit is the inrush curve's amperes unless another is given
// (a droop curve reads in its own unit).
CString CursorXText(const CCurveData& curve, int index);
CString CursorYText(const CCurveData& curve, int index, const char* unit = "A");
// The information box's lines; the verdict's reads "No Verdict. \n" for a
// curve not judged.
CString InfoAreaText(const SVerdict& verdict);
CString InfoVerdictText(const SVerdict& verdict);
CString InfoExtremesText(const CCurveData& curve);
// The printed result lines, top to bottom.
std::vector<CString> PrintedResults(const CCurveData& curve);
// The printed page's heading, dated.
CString PrintHeading(const CString& date);

// The text export's heading, before the sample lines.
CString InrushTextHeading();

// --- droop results ---
// The droop curve's verdict: the droop from peak to peak in millivolts
// (the document's) and whether it passes.
struct SDroopVerdict
{
    double millivolts = 0.0;
    bool pass = false;
};
SDroopVerdict DroopVerdict(double peakToPeakMillivolts);
// The droop from peak to peak, (maximum - minimum) x scale x 1000, and the
// droop from the baseline, (baseline average - minimum) x scale x 1000 as
// "%.0f", in millivolts; computed in doubles, so samples far apart (a
// stranger's file) give their true distance.
double DroopPeakToPeakMillivolts(const CCurveData& curve);
CString DroopVoltageText(const CCurveData& curve);
// The droop information box's lines, top to bottom: "Maximum = %s mV",
// "Minimum = %s mV", the verdict ("VBus Droop Pass." or "VBus Droop
// Fail."), "Droop Voltage = %s mV" with the document's baseline droop.
std::vector<CString> DroopInfoLines(const CCurveData& curve, const SDroopVerdict& verdict,
                                    const CString& droopVoltage);
// The printed result lines of a droop curve.
std::vector<CString> DroopPrintedResults(const CCurveData& curve, const CString& droopVoltage);
// The droop text export's heading.
CString DroopTextHeading();

// The horizontal factor of the printed page: printer pixels per view pixel
// across, so the plot spans the printable width (at least 1).
int PrintFactor(int printableWidth, int clientWidth);

} // namespace curveplot
