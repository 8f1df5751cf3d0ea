// The meters' conversions, statistics and texts: the readings worked out by
// hand, and every raw value against numpy computing the same conversions in
// the same precisions (binary64 for the current, 32-bit floats for VBus and
// the running average).
#include "app/analysis/MeterReadings.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using meter::EKind;

// Exposes the exact bit pattern, so a comparison catches a difference in the last place that a
// tolerance would hide. Copying the bytes is the defined way to do this; reading the float through
// an integer pointer is not.
std::uint32_t MeterFloatBits(float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Both conversions truncate to whole units, while the voltage label rounds. The two can therefore
// disagree in the last digit for the same raw value.
TEST(MeterReadings, CurrentAndVBusConversionsByHand)
{
    struct Case
    {
        WORD raw;
        int boardType;
        int milliamps;
    };
    // Board types 2 and 3 share one scale, 0 and 1 another. 2652 counts are 1000 mA on the first,
    // and 255 * 1000 / 331.5 = 769.23 gives 769 on the second. One count is 0.38 mA or 3.02 mA,
    // hence 0 and 3.
    const Case current[] = {
        {2652, 2, 1000}, {2652, 3, 1000}, {255, 0, 769}, {255, 1, 769}, {1, 0, 3}, {1, 1, 3},
        {0, 2, 0},       {1, 2, 0},       {65535, 3, 24711},
    };
    for (const Case& c : current)
        EXPECT_EQ(meter::OperatingCurrentMilliamps(c.raw, c.boardType), c.milliamps)
            << "raw " << c.raw << " board " << c.boardType;

    struct VCase
    {
        WORD raw;
        int millivolts;
        const char* label;
    };
    // 272 counts make one volt, so 1360 is 5 V. A raw value of 1 is 0.003676 V: the millivolts
    // truncate to 3 while the label rounds to 0.004.
    const VCase vbus[] = {
        {1360, 5000, "5.000 V"}, {1428, 5250, "5.250 V"}, {2040, 7500, "7.500 V"}, {1, 3, "0.004 V"}, {0, 0, "0.000 V"},
    };
    for (const VCase& c : vbus) {
        const meter::SVBus v = meter::VBusOf(c.raw);
        EXPECT_EQ(v.millivolts, c.millivolts) << c.raw;
        EXPECT_EQ(meter::VBusValueText(v.volts), c.label) << c.raw;
    }
}

TEST(MeterReadings, SuspendAndUnconfiguredConversionsByHand)
{
    struct Case
    {
        WORD raw;
        int microamps;
    };
    // Up to 166 the calibrated count is negative or below one uA.
    for (const Case& c : {Case{0, 0}, Case{165, 0}, Case{166, 0}, Case{167, 2}, Case{1000, 1360}})
        EXPECT_EQ(meter::SuspendCurrentMicroamps(c.raw), c.microamps) << c.raw;

    struct VccCase
    {
        WORD raw;
        float vcc;
        float pullUp;
        int microamps;
    };
    // The pull-up part is Vcc * 880 / (R + 13.2), added to the raw part before a single
    // truncation. In the first row 3.0166 + 299.3197 = 302.34 gives 302. A raw value of 0 gives 0
    // whatever the two entries are.
    const VccCase vcc[] = {
        {1, 5.0f, 1.5f, 302},                 // trunc(3.0166 + 4400 / 14.7)
        {0, 5.0f, 1.5f, 0},                   // no reading, no pull-up current
        {0, 5.5f, 0.1f, 0},                   //
        {1, 5.0f, meter::kOpenPullUp, 3},     // Open: nothing flows through the pull-up
        {255, 3.3f, 15.0f, 872},              // 769.23 + 102.98
    };
    for (const VccCase& c : vcc)
        EXPECT_EQ(meter::SuspendVccMicroamps(c.raw, c.vcc, c.pullUp), c.microamps) << c.raw << " " << c.vcc;

    // The simulated chip's 23 counts.
    for (int board : {0, 1, 2, 3})
        EXPECT_EQ(meter::UnconfiguredCurrentMilliamps(23, board), board > 1 ? 8 : 69) << board;

    // Spacing is part of each expected text: the Vcc meter's value has no space before its unit,
    // the other two have one.
    EXPECT_EQ(meter::SuspendValueText(1360), "1360 uA");
    EXPECT_EQ(meter::SuspendVccValueText(302), "302uA");
    EXPECT_EQ(meter::UnconfiguredValueText(8), "8 mA");
    EXPECT_EQ(meter::CurrentLegend(302, "uA"), "Current = 302 uA");
    EXPECT_EQ(meter::AverageLegend(2.5f, "mA"), "Avg = 2.500 mA");
    EXPECT_EQ(meter::MaximumLegend(69, "mA"), "Max = 69 mA");
}

// The parsers report acceptance through their result and hand the number back through the
// reference, so both are checked.
TEST(MeterReadings, VccAndPullUpEntries)
{
    struct Case
    {
        const char* text;
        bool accepted;
        float vcc;
    };
    // Both ends of the range, 1.5 and 5.5, are accepted, and a hundredth beyond either is refused.
    // Signs, leading spaces, trailing letters and a second point are refused rather than partly
    // read.
    const Case vcc[] = {
        {"5.5", true, 5.5f}, {"1.5", true, 1.5f}, {"3.3", true, 3.3f}, {"5.51", false, 0},  {"1.49", false, 0},
        {"5a", false, 0},    {"1..5", false, 0},  {"1.5.", false, 0},  {"-3", false, 0},   {"", false, 0},
        {" 5", false, 0},
    };
    for (const Case& c : vcc) {
        // Lies outside the accepted range, so a refused entry that still wrote its number would
        // show.
        float v = -1.0f;
        EXPECT_EQ(meter::ParseVcc(c.text, v), c.accepted) << "'" << c.text << "'";
        if (c.accepted)
            EXPECT_FLOAT_EQ(v, c.vcc) << c.text;
        else
            EXPECT_EQ(v, -1.0f) << "a refused entry leaves the value";
    }
    // The vcc field holds the expected resistance in this table. The upper end, 15, is accepted; 0
    // is not.
    const Case pullUp[] = {
        {"15", true, 15.0f}, {"0.1", true, 0.1f}, {"1.5", true, 1.5f}, {"0", false, 0},    {"16", false, 0},
        {"15.01", false, 0}, {"", false, 0},      {"1k", false, 0},    {"1.2.3", false, 0},
    };
    // Passing false means the text counts. Refused rows check the result alone, not what is left
    // in r.
    for (const Case& c : pullUp) {
        float r = -1.0f;
        EXPECT_EQ(meter::ParsePullUp(c.text, false, r), c.accepted) << "'" << c.text << "'";
        if (c.accepted) {
            EXPECT_FLOAT_EQ(r, c.vcc) << c.text;
        }
    }
    // Open ignores the edit's text.
    float r = 0.0f;
    // With the open flag set the call succeeds and stores the open constant, even for text that
    // would otherwise be refused.
    EXPECT_TRUE(meter::ParsePullUp("garbage", true, r));
    EXPECT_EQ(r, meter::kOpenPullUp);
    // The character check passes an empty text although both parsers refuse it, so it can't
    // replace them as a test for a usable entry. Exponents fail it.
    EXPECT_TRUE(meter::IsNumberText(""));
    EXPECT_TRUE(meter::IsNumberText(".5"));
    EXPECT_FALSE(meter::IsNumberText("1e3"));
}

TEST(MeterReadings, StatisticsAndTexts)
{
    // The x10 range multiplies what is shown, never the reading itself.
    EXPECT_EQ(meter::OperatingValueText(123, false), "Value = 123 mA");
    // Labels and spacing differ between these functions, as in "Value x10 = " and "Current x10= ",
    // so they can't share one format string without changing the output.
    EXPECT_EQ(meter::OperatingValueText(123, true), "Value x10 = 1230 mA");
    EXPECT_EQ(meter::OperatingCurrentLegend(123, true), "Current x10= 1230 mA");
    EXPECT_EQ(meter::OperatingCurrentLegend(123, false), "Current = 123 mA");
    // The average is multiplied before formatting: 12.5 becomes 125.000 with the range on.
    EXPECT_EQ(meter::OperatingAverageLegend(12.5f, false), "Avg = 12.500 mA");
    EXPECT_EQ(meter::OperatingAverageLegend(12.5f, true), "Avg x10 = 125.000 mA");
    EXPECT_EQ(meter::OperatingMaximumLegend(77, true), "Max x10 = 770 mA");
    EXPECT_EQ(meter::OperatingMaximumLegend(77, false), "Max = 77 mA");

    // VBus: the average legend is a whole number of millivolts.
    EXPECT_EQ(meter::VBusAverageLegend(5003), "Avg = 5.003 V");
    // The maximum legend takes millivolts, as the average one does, while the current legend below
    // takes volts.
    EXPECT_EQ(meter::VBusMaximumLegend(5250), "Max = 5.250 V");
    EXPECT_EQ(meter::VBusCurrentLegend(meter::VBusOf(1360).volts), "Current = 5.000 V");

    // Add updates the mean from the previous mean and the sample count, without keeping the
    // readings. Here it goes 10, 15, 20, 20. A fresh object must start with no samples, so that
    // the first reading becomes the average.
    meter::SStatistics stats;
    for (int v : {10, 20, 30, 20})
        stats.Add(v);
    EXPECT_FLOAT_EQ(stats.average, 20.0f);
    EXPECT_EQ(stats.maximum, 30);
    EXPECT_EQ(stats.samples, 4u);

    // Samples are 250 ms apart, so index 4 is the first label in seconds. Index 0 uses the
    // microsecond form.
    const char* const labels[] = {"0.000us", "250ms", "500ms", "750ms", "1.000s", "1.250s"};
    for (DWORD n = 0; n < 6; ++n)
        EXPECT_EQ(meter::TimeLabel(n), labels[n]) << n;
}

// Lines are compared whole, so double spaces and the placing of colons count. The kind decides
// which fields of the state reach the page.
TEST(MeterReadings, PrintedLinesAndHeader)
{
    // The operating meter prints from value and x10; labelText keeps its default here.
    meter::SPrintState op;
    op.value = 123;
    EXPECT_EQ(meter::PrintLines(EKind::OperatingCurrent, op),
              (std::vector<CString>{"Operating Current Measurement Results :", "Measured Value: = 123 mA",
                                    "Maximum Allowable Value : 500 mA", "Maximum Measurable Value :  769 mA",
                                    "Measuring Resolution Value : 2.7 mA"}));
    // The flag scales the printed limits and the resolution along with the reading: 500 becomes
    // 5000 and 2.7 becomes 27.0.
    op.x10 = true;
    EXPECT_EQ(meter::PrintLines(EKind::OperatingCurrent, op),
              (std::vector<CString>{"Operating Current Measurement Results :", "Measured Value x10: = 1230 mA",
                                    "Maximum Allowable Value x10 : 5000 mA", "Maximum Measurable Value x10 :  7690 mA",
                                    "Measuring Resolution Value x10: 27.0 mA"}));

    // Before any reading the label shows its template: the page says 0 V.
    meter::SPrintState vbus;
    // The template stands for "no reading yet" and must be recognised by PrintLines, otherwise the
    // placeholder itself would be printed.
    vbus.labelText = meter::ConstantsOf(EKind::VBus).labelTemplate;
    const std::vector<CString> before = meter::PrintLines(EKind::VBus, vbus);
    EXPECT_EQ(before, (std::vector<CString>{"VBus Measurement Results :", "Measured Value : 0 V",
                                            "Maximum Allowable Value : 5.25 V", "Maximum Measurable Value : 7.5 V",
                                            "Measuring Resolution Value : 30 V"}));
    // Any other label text is printed as it stands, so the page repeats what the window shows.
    vbus.labelText = "5.000 V";
    EXPECT_EQ(meter::PrintLines(EKind::VBus, vbus)[1], "Measured Value : 5.000 V");

    // The suspend and unconfigured meters print 0 in their unit before a
    // reading; the Vcc meter prints its accepted entries first.
    meter::SPrintState suspend;
    suspend.labelText = meter::ConstantsOf(EKind::SuspendCurrent).labelTemplate;
    EXPECT_EQ(meter::PrintLines(EKind::SuspendCurrent, suspend),
              (std::vector<CString>{"Suspend Current Measurement Results :", "Measured Value : 0 uA",
                                    "Maximum Allowable Value : 2500 uA", "Maximum Measurable Value :  2500 uA",
                                    "Measuring Resolution Value : 10 uA"}));
    // The two entry lines push the measured value from index 1 to index 3. An open pull-up has no
    // wording of its own and prints as its stored number, 99999.000.
    meter::SPrintState vcc;
    vcc.labelText = "302uA";
    vcc.vcc = 5.0f;
    vcc.pullUp = meter::kOpenPullUp;
    EXPECT_EQ(meter::PrintLines(EKind::SuspendCurrentVcc, vcc),
              (std::vector<CString>{"Suspend Current Measurement Results :", "Vcc : 5.000 (V)",
                                    "R Pull-Up : 99999.000 (KOhm)", "Measured Value : 302uA",
                                    "Maximum Allowable Value : 2500 uA", "Maximum Measurable Value :  769 uA",
                                    "Measuring Resolution Value : 207.0 uA"}));
    meter::SPrintState unconfigured;
    unconfigured.labelText = meter::ConstantsOf(EKind::UnconfiguredCurrent).labelTemplate;
    EXPECT_EQ(meter::PrintLines(EKind::UnconfiguredCurrent, unconfigured),
              (std::vector<CString>{"UnConfigured Current Measurement Results : ", "Measured Value : 0 mA",
                                    "Maximum Allowable Value : 100 mA", "Maximum Measurable Value :  769 mA",
                                    "Measuring Resolution Value : 2.7 mA"}));

    std::tm when{};
    // tm counts years from 1900 and months from 0, so 11 is December.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 7;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;
    // A negative value lets mktime work out daylight saving itself. The fields are local time and
    // the header shows local time, so the expected hour holds in any time zone.
    when.tm_isdst = -1;
    EXPECT_EQ(meter::PageHeaderText(std::mktime(&when)),
              "Tarvenel                            Ostrelva Software              Dec 07, 2026 at 09:05:03");
    // The trailing space belongs to the text.
    EXPECT_EQ(meter::PageNumberText(1), "Page 1 of 1 ");
}

// The output read back has two parts: 65536 lines of six columns, one for each raw value, then one
// line for each reading of the series. Both are read from the same stream, so the checks must
// follow that order.
TEST(MeterReadings, EveryRawValueAndARunningAverageAgreeWithNumpy)
{
    const std::string python = "/usr/bin/python3";
    if (::access(python.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no " << python;

    // A scripted series of millivolt readings for the running average.
    std::vector<int> series;
    // A fixed seed and unsigned arithmetic, which wraps by definition, repeat the same series on
    // each run. The shift drops the low bits, which vary least in such a generator, and the
    // remainder keeps readings between 0 and 7500.
    std::uint32_t seed = 160;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        series.push_back(static_cast<int>((seed >> 8) % 7501));
    }
    const std::string inputPath = testing::TempDir() + "meter_series.txt";
    {
        // The inner scope closes the file before Python reads it.
        std::ofstream input(inputPath);
        for (int v : series)
            input << v << '\n';
    }
    // Precision and order of operations must mirror the C++ side, because truncation can turn a
    // last-bit difference into a whole unit. That is why the script multiplies by reciprocals,
    // keeps the voltage in 32-bit floats, and takes 3.3 through a 32-bit float before widening it.
    // Voltages and averages are printed as bit patterns so that no decimal conversion comes
    // between the two sides.
    const char* script = "import sys\n"
                         "import numpy as np\n"
                         "raw = np.arange(65536)\n"
                         "two = np.trunc(raw.astype(np.float64) * 1000.0 * (1.0 / 2652.0)).astype(np.int64)\n"
                         "one = np.trunc(raw.astype(np.float64) * 1000.0 * (1.0 / 331.5)).astype(np.int64)\n"
                         "volts = raw.astype(np.float32) * np.float32(1.0 / 272.0)\n"
                         "mv = np.trunc(volts * np.float32(1000.0)).astype(np.int64)\n"
                         "vb = volts.view(np.uint32)\n"
                         "cal = np.maximum(raw.astype(np.float64) * 1.33 - 220.0, 0.0)\n"
                         "sus = np.trunc(cal * 1000.0 * 0.0012254901960784314).astype(np.int64)\n"
                         "vcc = np.float64(np.float32(3.3))\n"
                         "pu = raw.astype(np.float64) * 1000.0 * (1.0 / 331.5) + vcc * 880.0 / (1.5 + 13.2)\n"
                         "vs = np.where(raw == 0, 0, np.trunc(pu)).astype(np.int64)\n"
                         "out = []\n"
                         "for r in range(65536):\n"
                         "    out.append('%d %d %d %d %d %d' % (two[r], one[r], vb[r], mv[r], sus[r], vs[r]))\n"
                         "avg = np.float32(0.0)\n"
                         "n = 0\n"
                         "for line in open(sys.argv[1]):\n"
                         "    v = np.float32(int(line))\n"
                         "    avg = np.float32((v + np.float32(n) * avg) / (np.float32(n) + np.float32(1.0)))\n"
                         "    n += 1\n"
                         "    out.append('%d' % np.array([avg], dtype=np.float32).view(np.uint32)[0])\n"
                         "print('\\n'.join(out))\n";
    std::string out;
    const int rc = testsupport::RunProgram({python, "-c", script, inputPath}, out);
    // Without Python the test is skipped, but a script that fails, for instance because numpy
    // can't be imported, fails it.
    ASSERT_EQ(rc, 0) << "the comparison needs numpy (python3-numpy)";
    std::istringstream lines(out);

    int wrong = 0;
    // The counter is an int because a 16-bit WORD would wrap to 0 before reaching 65536.
    for (int r = 0; r < 65536; ++r) {
        long long two = 0, one = 0, bits = 0, mv = 0, sus = 0, vcc = 0;
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << r;
        // The extraction order must match the column order of the script's format string.
        std::istringstream(line) >> two >> one >> bits >> mv >> sus >> vcc;
        const WORD raw = static_cast<WORD>(r);
        const meter::SVBus v = meter::VBusOf(raw);
        // Boards 2 and 0 stand for their pairs; types 3 and 1 are covered by the hand-worked
        // table.
        const bool same = meter::OperatingCurrentMilliamps(raw, 2) == two &&
                          meter::OperatingCurrentMilliamps(raw, 0) == one && MeterFloatBits(v.volts) == bits &&
                          v.millivolts == mv && meter::SuspendCurrentMicroamps(raw) == sus &&
                          meter::SuspendVccMicroamps(raw, 3.3f, 1.5f) == vcc;
        // Each mismatch is counted, but the first four alone are printed, so a wrong constant
        // doesn't flood the log with thousands of failures.
        if (!same && ++wrong < 5)
            ADD_FAILURE() << "raw " << r << ": numpy says " << line;
    }
    EXPECT_EQ(wrong, 0);

    meter::SStatistics stats;
    for (size_t i = 0; i < series.size(); ++i) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << i;
        // Added before the comparison, since the script prints its average after taking in the
        // same reading.
        stats.Add(series[i]);
        // Stops at the first difference, because each average feeds the next and later mismatches
        // would just repeat it.
        ASSERT_EQ(MeterFloatBits(stats.average), std::stoull(line)) << "reading " << i;
    }
}

} // namespace
