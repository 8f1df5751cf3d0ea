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

std::uint32_t MeterFloatBits(float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

TEST(MeterReadings, CurrentAndVBusConversionsByHand)
{
    struct Case
    {
        WORD raw;
        int boardType;
        int milliamps;
    };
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
    const VCase vbus[] = {
        {1360, 5000, "5.000 V"}, {1428, 5250, "5.250 V"}, {2040, 7500, "7.500 V"}, {1, 3, "0.004 V"}, {0, 0, "0.000 V"},
    };
    for (const VCase& c : vbus) {
        const meter::SVBus v = meter::VBusOf(c.raw);
        EXPECT_EQ(v.millivolts, c.millivolts) << c.raw;
        EXPECT_EQ(meter::VBusValueText(v.volts), c.label) << c.raw;
    }
}

TEST(MeterReadings, StatisticsAndTexts)
{
    // The x10 range multiplies what is shown, never the reading itself.
    EXPECT_EQ(meter::OperatingValueText(123, false), "Value = 123 mA");
    EXPECT_EQ(meter::OperatingValueText(123, true), "Value x10 = 1230 mA");
    EXPECT_EQ(meter::OperatingCurrentLegend(123, true), "Current x10= 1230 mA");
    EXPECT_EQ(meter::OperatingCurrentLegend(123, false), "Current = 123 mA");
    EXPECT_EQ(meter::OperatingAverageLegend(12.5f, false), "Avg = 12.500 mA");
    EXPECT_EQ(meter::OperatingAverageLegend(12.5f, true), "Avg x10 = 125.000 mA");
    EXPECT_EQ(meter::OperatingMaximumLegend(77, true), "Max x10 = 770 mA");
    EXPECT_EQ(meter::OperatingMaximumLegend(77, false), "Max = 77 mA");

    // VBus: the average legend is a whole number of millivolts.
    EXPECT_EQ(meter::VBusAverageLegend(5003), "Avg = 5.003 V");
    EXPECT_EQ(meter::VBusMaximumLegend(5250), "Max = 5.250 V");
    EXPECT_EQ(meter::VBusCurrentLegend(meter::VBusOf(1360).volts), "Current = 5.000 V");

    meter::SStatistics stats;
    for (int v : {10, 20, 30, 20})
        stats.Add(v);
    EXPECT_FLOAT_EQ(stats.average, 20.0f);
    EXPECT_EQ(stats.maximum, 30);
    EXPECT_EQ(stats.samples, 4u);

    const char* const labels[] = {"0.000us", "250ms", "500ms", "750ms", "1.000s", "1.250s"};
    for (DWORD n = 0; n < 6; ++n)
        EXPECT_EQ(meter::TimeLabel(n), labels[n]) << n;
}

TEST(MeterReadings, PrintedLinesAndHeader)
{
    meter::SPrintState op;
    op.value = 123;
    EXPECT_EQ(meter::PrintLines(EKind::OperatingCurrent, op),
              (std::vector<CString>{"Operating Current Measurement Results :", "Measured Value: = 123 mA",
                                    "Maximum Allowable Value : 500 mA", "Maximum Measurable Value :  769 mA",
                                    "Measuring Resolution Value : 2.7 mA"}));
    op.x10 = true;
    EXPECT_EQ(meter::PrintLines(EKind::OperatingCurrent, op),
              (std::vector<CString>{"Operating Current Measurement Results :", "Measured Value x10: = 1230 mA",
                                    "Maximum Allowable Value x10 : 5000 mA", "Maximum Measurable Value x10 :  7690 mA",
                                    "Measuring Resolution Value x10: 27.0 mA"}));

    // Before any reading the label shows its template: the page says 0 V.
    meter::SPrintState vbus;
    vbus.labelText = meter::ConstantsOf(EKind::VBus).labelTemplate;
    const std::vector<CString> before = meter::PrintLines(EKind::VBus, vbus);
    EXPECT_EQ(before, (std::vector<CString>{"VBus Measurement Results :", "Measured Value : 0 V",
                                            "Maximum Allowable Value : 5.25 V", "Maximum Measurable Value : 7.5 V",
                                            "Measuring Resolution Value : 30 V"}));
    vbus.labelText = "5.000 V";
    EXPECT_EQ(meter::PrintLines(EKind::VBus, vbus)[1], "Measured Value : 5.000 V");

    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 7;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;
    when.tm_isdst = -1;
    EXPECT_EQ(meter::PageHeaderText(std::mktime(&when)),
              "Tarvenel                            Ostrelva Software              Dec 07, 2026 at 09:05:03");
    EXPECT_EQ(meter::PageNumberText(1), "Page 1 of 1 ");
}

TEST(MeterReadings, EveryRawValueAndARunningAverageAgreeWithNumpy)
{
    const std::string python = "/usr/bin/python3";
    if (::access(python.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no " << python;

    // A scripted series of millivolt readings for the running average.
    std::vector<int> series;
    std::uint32_t seed = 160;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        series.push_back(static_cast<int>((seed >> 8) % 7501));
    }
    const std::string inputPath = testing::TempDir() + "meter_series.txt";
    {
        std::ofstream input(inputPath);
        for (int v : series)
            input << v << '\n';
    }
    const char* script = "import sys\n"
                         "import numpy as np\n"
                         "raw = np.arange(65536)\n"
                         "two = np.trunc(raw.astype(np.float64) * 1000.0 * (1.0 / 2652.0)).astype(np.int64)\n"
                         "one = np.trunc(raw.astype(np.float64) * 1000.0 * (1.0 / 331.5)).astype(np.int64)\n"
                         "volts = raw.astype(np.float32) * np.float32(1.0 / 272.0)\n"
                         "mv = np.trunc(volts * np.float32(1000.0)).astype(np.int64)\n"
                         "vb = volts.view(np.uint32)\n"
                         "out = []\n"
                         "for r in range(65536):\n"
                         "    out.append('%d %d %d %d' % (two[r], one[r], vb[r], mv[r]))\n"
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
    ASSERT_EQ(rc, 0) << "the comparison needs numpy (python3-numpy)";
    std::istringstream lines(out);

    int wrong = 0;
    for (int r = 0; r < 65536; ++r) {
        long long two = 0, one = 0, bits = 0, mv = 0;
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << r;
        std::istringstream(line) >> two >> one >> bits >> mv;
        const WORD raw = static_cast<WORD>(r);
        const meter::SVBus v = meter::VBusOf(raw);
        const bool same = meter::OperatingCurrentMilliamps(raw, 2) == two &&
                          meter::OperatingCurrentMilliamps(raw, 0) == one && MeterFloatBits(v.volts) == bits &&
                          v.millivolts == mv;
        if (!same && ++wrong < 5)
            ADD_FAILURE() << "raw " << r << ": numpy says " << line;
    }
    EXPECT_EQ(wrong, 0);

    meter::SStatistics stats;
    for (size_t i = 0; i < series.size(); ++i) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << i;
        stats.Add(series[i]);
        ASSERT_EQ(MeterFloatBits(stats.average), std::stoull(line)) << "reading " << i;
    }
}

} // namespace
