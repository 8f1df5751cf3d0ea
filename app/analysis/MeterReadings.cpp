/*
 * Carries a meter's reading from raw count to screen and paper. A conversion turns the raw word
 * into whole milliamps, microamps or millivolts; the running statistics and the text functions
 * work on such converted values, not on raw counts. Typed Vcc and pull-up entries are checked and
 * parsed here before they can serve the Vcc conversion. The printed page is assembled from a state
 * the caller fills in. Apart from the statistics object, which the caller owns, nothing is
 * remembered between calls.
 */
#include "app/analysis/MeterReadings.h"

#include "app/analysis/MeasureFormat.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace meter {

namespace {

// ConstantsOf indexes this table by the enum's number, so the rows must stay in the order of
// EKind; a new kind needs its row at the same position and a larger array size.
const std::array<SConstants, 5> kMeters{{
    {EKind::OperatingCurrent, 1001, 2773, 769, "Operating Current", 769, 500, 200, 150, 500, 300,
     "Operating Current Measurement", "Value = 0 mA"},
    {EKind::SuspendCurrent, 1002, 2772, 2500, "Suspend Current", 2500, 2500, 340, 150, 450, 300,
     "Suspend Current Measurement", "Value =  0uA"},
    {EKind::SuspendCurrentVcc, 1002, 2772, 255, "Suspend Current", 2500, 500, 340, 150, 450, 300,
     "Suspend Current Measurement", "Value =  0uA"},
    {EKind::UnconfiguredCurrent, 1003, 1001, 769, "Unconfigured Current", 500, 500, 200, 150, 500, 300,
     "UnConfigured Current Measurement", "Value= 0mA"},
    {EKind::VBus, 1003, 2984, 7500, "VBus Current", 7500, 7500, 200, 150, 500, 300, "VBus Measurement",
     "Value = 0 V"},
}};

// The raw-to-mA factors of the two-byte and the one-byte boards.
constexpr double kTwoByteFactor = 0.0003770739064856712;
constexpr double kOneByteFactor = 0.0030165912518853697;
// The float nearest 1/272, the volts of one VBus count.
constexpr float kVoltsPerCount = 0.0036764706f;
constexpr float kMilli = 0.001f;

// The values go on to a printf-style format, so each must match its conversion. That is why
// callers widen floats to double and cast where a type could differ.
CString formatted(const char* format, auto... values)
{
    CString text;
    text.Format(format, values...);
    return text;
}

} // namespace

const SConstants& ConstantsOf(EKind kind)
{
    // The index is not checked, so kind must be one of the enumerators. The reference points into
    // the static table and stays valid for the whole run.
    return kMeters[static_cast<size_t>(kind)];
}

int OperatingCurrentMilliamps(WORD raw, int boardType)
{
    // Board type selects the scale, and the result is cut rather than rounded: raw 100 gives 301
    // mA on board type 1 (301.66) and 37 mA on type 2 (37.7).
    const double k = boardType > 1 ? kTwoByteFactor : kOneByteFactor;
    return static_cast<int>(static_cast<double>(raw) * 1000.0 * k);
}

int SuspendCurrentMicroamps(WORD raw)
{
    // The offset swallows small counts: raw 165 gives 219.45 - 220, below zero, and reads 0. Raw
    // 200 gives 46, then 56.37, shown as 56 uA.
    double x = static_cast<double>(raw) * 1.33 - 220.0;
    if (x < 0.0)
        x = 0.0;
    return static_cast<int>(x * 1000.0 * 0.0012254901960784314);
}

int SuspendVccMicroamps(WORD raw, float vcc, float pullUpKOhm)
{
    const double base = static_cast<double>(raw) * 1000.0 * kOneByteFactor;
    // A raw 0 returns before the pull-up term is added; otherwise an idle input would show the
    // pull-up's current alone, about 299 uA at 5 V and 1.5 kOhm.
    if (raw == 0)
        return static_cast<int>(base);
    // Raw 10 at 5 V and 1.5 kOhm: 30.17 + 4400 / 14.7 = 329.49, cut to 329 uA. With the Open value
    // of 99999 kOhm the added term shrinks to about 0.04 uA. The 13.2 also keeps the divisor above
    // zero for any accepted pull-up.
    return static_cast<int>(base + static_cast<double>(vcc) * 880.0 / (static_cast<double>(pullUpKOhm) + 13.2));
}

int UnconfiguredCurrentMilliamps(WORD raw, int boardType)
{
    return OperatingCurrentMilliamps(raw, boardType);
}

SVBus VBusOf(WORD raw)
{
    // Both steps stay in float; moving them to double could change the truncated millivolts where
    // a product falls close to a whole number. Raw 1000 gives about 3.676 V and 3676 mV.
    const float volts = static_cast<float>(raw) * kVoltsPerCount;
    const float millivolts = volts * 1000.0f;
    return {volts, static_cast<int>(millivolts)};
}

void SStatistics::Add(int value)
{
    // The count must still be the one before this reading, so it is raised last. Readings 100 and
    // 200 give (100 + 0) / 1 = 100, then (200 + 1 x 100) / 2 = 150.
    const float n = static_cast<float>(samples);
    average = (static_cast<float>(value) + n * average) / (n + 1.0f);
    // The larger of the two, the value when equal, kept in 16 bits.
    maximum = static_cast<WORD>(static_cast<int>(maximum) > value ? maximum : value);
    ++samples;
}

CString TimeLabel(DWORD sample)
{
    // One sample is one polling tick, so this must agree with kTickMs in the header. The sample is
    // widened before multiplying because 18 ticks in nanoseconds already exceed 32 bits. Sample 4
    // gives 1000000000 ns, "1.000s".
    constexpr int64_t kTickNs = 250000000;
    return CMeasureFormat::FormatTime(static_cast<int64_t>(sample) * kTickNs, kTickNs);
}

CString OperatingValueText(int milliamps, bool x10)
{
    return x10 ? formatted("Value x10 = %d mA", milliamps * 10) : formatted("Value = %d mA", milliamps);
}

CString OperatingCurrentLegend(int milliamps, bool x10)
{
    // Widened before the multiplication so that ten times a large reading cannot overflow an int;
    // the format is %lld to match.
    return x10 ? formatted("Current x10= %lld mA", static_cast<long long>(milliamps) * 10)
               : formatted("Current = %d mA", milliamps);
}

CString OperatingAverageLegend(float average, bool x10)
{
    return x10 ? formatted("Avg x10 = %.3f mA", static_cast<double>(average) * 10.0)
               : formatted("Avg = %.3f mA", static_cast<double>(average));
}

CString OperatingMaximumLegend(WORD maximum, bool x10)
{
    return x10 ? formatted("Max x10 = %d mA", maximum * 10) : formatted("Max = %d mA", static_cast<int>(maximum));
}

CString SuspendValueText(int microamps)
{
    return formatted("%d uA", microamps);
}

CString SuspendVccValueText(int microamps)
{
    return formatted("%duA", microamps);
}

CString UnconfiguredValueText(int milliamps)
{
    return formatted("%d mA", milliamps);
}

CString CurrentLegend(int value, const char* unit)
{
    return formatted("Current = %d %s", value, unit);
}

CString AverageLegend(float average, const char* unit)
{
    return formatted("Avg = %.3f %s", static_cast<double>(average), unit);
}

CString MaximumLegend(WORD maximum, const char* unit)
{
    return formatted("Max = %d %s", static_cast<int>(maximum), unit);
}

bool IsNumberText(const CString& text)
{
    // Signs, spaces and exponents are refused, while an empty text or a lone point passes. Those
    // two parse as 0, which the range checks of ParseVcc and ParsePullUp then turn down.
    int points = 0;
    for (char c : text.str()) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    return points <= 1;
}

bool ParseVcc(const CString& text, float& vcc)
{
    if (!IsNumberText(text))
        return false;
    const double v = std::atof(text.c_str());
    // Both ends are accepted. On any refusal vcc is left as it was, so the caller keeps its
    // earlier value.
    if (v < 1.5 || v > 5.5)
        return false;
    vcc = static_cast<float>(v);
    return true;
}

bool ParsePullUp(const CString& text, bool open, float& kOhm)
{
    const CString entry = open ? CString("99999") : text;
    if (!IsNumberText(entry))
        return false;
    const double r = std::atof(entry.c_str());
    // Open skips this check, since 99999 would fail the upper bound. Typed entries may be exactly
    // 15 but not 0, and a refusal leaves kOhm untouched.
    if (!open && (r <= 0.0 || r > 15.0))
        return false;
    kOhm = static_cast<float>(r);
    return true;
}

CString VBusValueText(float volts)
{
    return formatted("%.3f V", static_cast<double>(volts));
}

CString VBusCurrentLegend(float volts)
{
    return formatted("Current = %.3f V", static_cast<double>(volts));
}

CString VBusAverageLegend(int averageMillivolts)
{
    return formatted("Avg = %.3f V", static_cast<double>(static_cast<float>(averageMillivolts) * kMilli));
}

CString VBusMaximumLegend(WORD maximumMillivolts)
{
    return formatted("Max = %.3f V", static_cast<double>(maximumMillivolts) * 0.001);
}

std::vector<CString> PrintLines(EKind kind, const SPrintState& state)
{
    // The value label's text, or the meter's zero while it shows its
    // template (no reading since the window opened).
    auto valueText = [&state](const char* zero) {
        // Works because the label templates contain "Value" while the suspend, Vcc, unconfigured
        // and VBus reading texts do not. A reading text that gained that word would print as zero.
        return state.labelText.Find("Value") >= 0 ? CString(zero) : state.labelText;
    };
    switch (kind) {
    case EKind::OperatingCurrent:
        // The operating meter prints from the stored number, not the label, because its reading
        // texts also begin with "Value". The number is stored unscaled: 37 prints as 370 in the
        // x10 range.
        if (state.x10)
            return {"Operating Current Measurement Results :",
                    formatted("Measured Value x10: = %d mA", state.value * 10),
                    formatted("Maximum Allowable Value x10 : %d mA", 5000),
                    formatted("Maximum Measurable Value x10 :  %d mA", 7690),
                    formatted("Measuring Resolution Value x10: %1.1f mA", 27.0)};
        return {"Operating Current Measurement Results :", formatted("Measured Value: = %d mA", state.value),
                formatted("Maximum Allowable Value : %d mA", 500), formatted("Maximum Measurable Value :  %d mA", 769),
                formatted("Measuring Resolution Value : %1.1f mA", 2.7)};
    case EKind::SuspendCurrent:
        return {"Suspend Current Measurement Results :", "Measured Value : " + valueText("0 uA"),
                formatted("Maximum Allowable Value : %d uA", 2500), formatted("Maximum Measurable Value :  %d uA", 2500),
                formatted("Measuring Resolution Value : %d uA", 10)};
    case EKind::SuspendCurrentVcc:
        return {"Suspend Current Measurement Results :", formatted("Vcc : %5.3f (V)", static_cast<double>(state.vcc)),
                formatted("R Pull-Up : %5.3f (KOhm)", static_cast<double>(state.pullUp)),
                "Measured Value : " + valueText("0 uA"), formatted("Maximum Allowable Value : %d uA", 2500),
                formatted("Maximum Measurable Value :  %d uA", 769),
                formatted("Measuring Resolution Value : %1.1f uA", 207.0)};
    case EKind::UnconfiguredCurrent:
        return {"UnConfigured Current Measurement Results : ", "Measured Value : " + valueText("0 mA"),
                formatted("Maximum Allowable Value : %d mA", 100), formatted("Maximum Measurable Value :  %d mA", 769),
                formatted("Measuring Resolution Value : %1.1f mA", 2.7)};
    case EKind::VBus:
        return {"VBus Measurement Results :", "Measured Value : " + valueText("0 V"),
                formatted("Maximum Allowable Value : %1.2f V", 5.25),
                formatted("Maximum Measurable Value : %1.1f V", 7.5),
                formatted("Measuring Resolution Value : %d V", 30)};
    }
    // Reached only by a kind outside the enumerators; the page then has no lines.
    return {};
}

CString PageHeaderText(std::time_t when)
{
    CString maker = "Tarvenel";
    // Padding to a fixed width makes the text after it start in the same column whatever the
    // length of the name.
    while (maker.GetLength() < 36)
        maker += " ";
    char date[64] = {};
    std::tm local{};
    localtime_r(&when, &local);
    // Month names as the C locale writes them, whatever the user's locale.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_mon counts from 0 and so indexes the names directly, while tm_year counts from 1900 and
    // needs the offset.
    std::snprintf(date, sizeof date, "%s %02d, %04d at %02d:%02d:%02d", kMonths[local.tm_mon % 12], local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return maker + "Ostrelva Software" + "              " + date;
}

CString PageNumberText(int page)
{
    return formatted("Page %d of %d ", page, page);
}

} // namespace meter
