// The readings of the current and VBus meters as plain code: each meter's
// constants (one row per meter), the conversion of the current chip's raw
// values, the running average and maximum a meter keeps while its chart is
// open, and every text a meter shows or prints. The windows and the
// meters' start and tick steps only carry these out.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>
#include <ctime>
#include <vector>

namespace meter {

enum class EKind : int
{
    OperatingCurrent = 0,
    SuspendCurrent,
    SuspendCurrentVcc,
    UnconfiguredCurrent,
    VBus,
};

// What a meter's window and chart are made of.
struct SConstants
{
    EKind kind;
    int startButton;
    int printButton;
    int progressMaximum;
    const char* chartTitle;
    WORD chartMaximum;
    DWORD chartScaleDivisor;
    // The chart window's place in the frame's client area.
    int chartX, chartY, chartWidth, chartHeight;
    // The window's caption and the value label's text before any reading.
    const char* caption;
    const char* labelTemplate;
};

const SConstants& ConstantsOf(EKind kind);

// Window ids the meters share.
constexpr int kProgressBar = 2602;
constexpr int kValueLabel = 2606;
constexpr int kShowChart = 2731;
// The polling timer's id and period.
constexpr int kTimerId = 0;
constexpr int kTickMs = 250;
// The chip's settling time after a measurement mode was written.
constexpr unsigned kSettleMs = 1000;
// The chart has three series: the reading, the running average, the maximum.
constexpr int kChartSeries = 3;

// --- conversions --------------------------------------------------------------------------

// The operating current in mA of a raw reading: trunc(raw x 1000 x k) in
// binary64, k = 1/2652 on board types above 1, 1/331.5 on the one-byte
// boards.
int OperatingCurrentMilliamps(WORD raw, int boardType);

// The suspend current in uA of a raw reading: the calibrated count
// raw x 1.33 - 220 (0 when negative), then trunc(x x 1000 / 816), in
// binary64.
int SuspendCurrentMicroamps(WORD raw);
// The suspend current of a type-1 board in uA: raw x 1000 / 331.5 plus the
// current through the device's pull-up, Vcc x 880 / (R + 13.2) with Vcc in
// volts and R in kOhm, truncated; 0 for a raw 0 whatever the entries.
int SuspendVccMicroamps(WORD raw, float vcc, float pullUpKOhm);
// The unconfigured device's current in mA: the operating meter's
// conversion.
int UnconfiguredCurrentMilliamps(WORD raw, int boardType);

// VBus: volts as the 32-bit float raw x (the float of 1/272), and the
// millivolts trunc(volts x 1000) taken in 32-bit float.
struct SVBus
{
    float volts;
    int millivolts;
};
SVBus VBusOf(WORD raw);

// The statistics a meter keeps for its chart: the running average (32-bit
// float), the maximum (16 bits) and the number of readings fed since the
// chart was opened.
struct SStatistics
{
    float average = 0.0f;
    WORD maximum = 0;
    DWORD samples = 0;

    // One reading: average = (value + n x average) / (n + 1) in float, the
    // maximum kept, the count raised.
    void Add(int value);
};

// The time label of the n-th reading since the chart opened: "0.000us",
// "250ms", ..., "1.000s".
CString TimeLabel(DWORD sample);

// --- texts -----------------------------------------------------------------------------

// The operating meter's texts in the x1 or the x10 range (every shown
// number ten times the measured one).
CString OperatingValueText(int milliamps, bool x10);
// Legends of the chart's three series.
CString OperatingCurrentLegend(int milliamps, bool x10);
CString OperatingAverageLegend(float average, bool x10);
CString OperatingMaximumLegend(WORD maximum, bool x10);

// The VBus meter's texts: "%.3f V" and the three legends (the average a
// whole number of millivolts).
CString VBusValueText(float volts);
CString VBusCurrentLegend(float volts);
CString VBusAverageLegend(int averageMillivolts);
CString VBusMaximumLegend(WORD maximumMillivolts);

// The suspend, Vcc and unconfigured meters' value labels ("%d uA",
// "%duA", "%d mA") and the legends of the three series in a unit.
CString SuspendValueText(int microamps);
CString SuspendVccValueText(int microamps);
CString UnconfiguredValueText(int milliamps);
CString CurrentLegend(int value, const char* unit);
CString AverageLegend(float average, const char* unit);
CString MaximumLegend(WORD maximum, const char* unit);

// --- the Vcc and pull-up entries --------------------------------------------------------

// The Vcc meter's entries as typed: Vcc, the pull-up, and Open.
struct SVccEntries
{
    CString vcc = "5";
    CString pullUp = "1.5";
    bool open = false;
};
enum class EVccEntry
{
    Vcc,
    PullUp
};

// Digits and points only, at most one point (an empty text counts).
bool IsNumberText(const CString& text);
// Vcc from 1.5 to 5.5 V; false for anything else.
bool ParseVcc(const CString& text, float& vcc);
// The pull-up from above 0 to 15 kOhm; Open stands for 99999 kOhm.
constexpr float kOpenPullUp = 99999.0f;
bool ParsePullUp(const CString& text, bool open, float& kOhm);
const char* const kVccRefused = "Please enter a number between 1.5 and 5.5 for VCC";
const char* const kPullUpRefused = "Please enter a non-zero number smaller than 15 for R Pull-Up";

// --- the printed result page --------------------------------------------------------------

// What a meter's page says: the operating meter formats its stored value
// in its range; the others print their value label's text, "0 V" (or the
// meter's zero) while it still shows its template.
struct SPrintState
{
    int value = 0;
    bool x10 = false;
    CString labelText;
    // The Vcc meter's accepted entries.
    float vcc = 0.0f;
    float pullUp = 0.0f;
};
std::vector<CString> PrintLines(EKind kind, const SPrintState& state);

// The page's header line: the maker padded to 36, the product, 14 spaces,
// the local time as "%b %d, %Y at %H:%M:%S".
CString PageHeaderText(std::time_t when);
// "Page %d of %d " with the page number twice.
CString PageNumberText(int page);

} // namespace meter
