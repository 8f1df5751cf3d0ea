// The inrush and droop captures' rules as tables: where the sample window
// starts, the range switch, the stored minimum, the scaling by range and
// board, the droop samples and verdict, the droop texts, and a curve file
// as the captures write it, byte for byte.
#include "app/analysis/CurveCapture.h"
#include "app/analysis/CurveData.h"
#include "app/analysis/CurvePlot.h"
#include "app/analysis/ui/CurveCaptureRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace curvecapture;

TEST(CurveCaptureRules, TheWindowStartsBeforeTheCaptureAddressAndWraps)
{
    struct Row
    {
        int counter, before, memory, start;
    };
    const Row rows[] = {
        {3000, kInrushBefore, 65536, 63536},
        {500, kDroopBefore, 65536, 65036},
        {5000, kInrushBefore, 65536, 0},
        {20000, kInrushBefore, 65536, 15000},
        {0, kDroopBefore, 65536, 64536},
    };
    for (const Row& r : rows)
        EXPECT_EQ(StartAddress(r.counter, r.before, r.memory), r.start) << r.counter << " - " << r.before;
}

TEST(CurveCaptureRules, TheRangeSwitchesOnASaturatedOrTooSmallCapture)
{
    struct Row
    {
        ERange range;
        bool fixedSpeed;
        std::vector<int> samples;
        bool keep;
        ERange next;
    };
    const ERange S = ERange::Sensitive;
    const ERange W = ERange::Wide;
    const Row rows[] = {
        // Sensitive: only the saturated value itself asks again, in the wide range.
        {S, false, {40, 0x7F7, 60}, true, S},
        {S, false, {40, 0x7F8, 60}, false, W},
        {S, true, {5, 0xFE}, true, S},
        {S, true, {5, 0xFF}, false, W},
        // Wide: a capture that stays small asks again, in the sensitive range.
        {W, false, {40, 0x3FF}, false, S},
        {W, false, {40, 0x400}, true, W},
        {W, true, {5, 0x7F}, false, S},
        {W, true, {5, 0x80}, true, W},
    };
    for (const Row& r : rows) {
        const SRangeCheck check = CheckRange(r.range, r.fixedSpeed, r.samples);
        EXPECT_EQ(check.keep, r.keep) << static_cast<int>(r.range) << " " << r.fixedSpeed << " " << r.samples[1];
        EXPECT_EQ(check.next, r.next) << static_cast<int>(r.range) << " " << r.fixedSpeed << " " << r.samples[1];
    }
}

TEST(CurveCaptureRules, ScalesOffsetsAndTheStoredMinimumByRangeAndBoard)
{
    struct Row
    {
        ERange range;
        bool fixedSpeed;
        int bits;
        double scale;
        double offset;
        int minimum;
    };
    // The doubles nearest to 1/51, 1/408, 1/25.5, 1/204, -1/10.2, -1/5.1.
    const Row rows[] = {
        {ERange::Sensitive, true, 8, 0.0196078431372549, -0.09803921568627451, 5},
        {ERange::Sensitive, false, 16, 0.0024509803921568627, -0.09803921568627451, 40},
        {ERange::Wide, true, 8, 0.0392156862745098, -0.19607843137254902, 5},
        {ERange::Wide, false, 16, 0.004901960784313725, -0.19607843137254902, 40},
    };
    for (const Row& r : rows) {
        const SInrushScale& s = InrushScale(r.range, r.fixedSpeed);
        EXPECT_EQ(s.bits, r.bits);
        EXPECT_EQ(s.scale, r.scale) << r.bits;
        EXPECT_EQ(s.offset, r.offset) << r.bits;
        EXPECT_EQ(s.minimum, r.minimum);
    }
    EXPECT_EQ(StoredInrushSample(12, false), 40);
    EXPECT_EQ(StoredInrushSample(3, true), 5);
    EXPECT_EQ(StoredInrushSample(41, false), 41);
    EXPECT_EQ(StoredInrushSample(6, true), 6);

    // The record takes the table's row and the raised samples; no current
    // reads 0 A.
    CCurveData curve;
    FillInrushCurve(curve, {12, 40, 448}, ERange::Sensitive, false);
    EXPECT_EQ(curve.GetSamples(), (std::vector<int32_t>{40, 40, 448}));
    EXPECT_NEAR(curve.ValueOf(40), 0.0, 1e-12);
    EXPECT_NEAR(curve.ValueOf(448), 1.0, 1e-12);
    EXPECT_EQ(curve.m_dTimeStep, 2e-07);
    EXPECT_EQ(curve.m_strValueUnit, "A");
}

TEST(CurveCaptureRules, DroopSamplesAreStoredFromHalfTheBusAndReadInVolts)
{
    CCurveData curve;
    // 5.0 V, 2.5 V, and a bus below 2.5 V, which stays below it.
    FillDroopCurve(curve, {1360, 680, 600});
    EXPECT_EQ(curve.GetSamples(), (std::vector<int32_t>{680, 0, -80}));
    EXPECT_NEAR(curve.ValueOf(680), 5.0, 1e-12);
    EXPECT_NEAR(curve.ValueOf(0), 2.5, 1e-12);
    EXPECT_NEAR(curve.ValueOf(-80), 2.5 - 80.0 / 272.0, 1e-12);
    EXPECT_EQ(curve.m_strValueUnit, "v");
    EXPECT_EQ(curve.m_dValueOffset, 2.5);
    EXPECT_EQ(curve.m_dValueScale, 0.003676470588235294);

    EXPECT_FALSE(DroopPasses(330.0));
    EXPECT_TRUE(DroopPasses(329.9));
    EXPECT_TRUE(curveplot::DroopVerdict(329.9).pass);
    EXPECT_FALSE(curveplot::DroopVerdict(330.0).pass);
}

// The box's verdict comes from peak to peak, its "Droop Voltage" from the
// baseline the document gives: a curve whose first samples lie below its
// maximum shows two different droops.
TEST(CurveCaptureRules, TheDroopTextsNameTheExtremesTheVerdictAndTheBaselineDroop)
{
    CCurveData curve;
    std::vector<int> raw(1000, 1360);
    raw[950] = 1380;  // the maximum, after the baseline's 900 samples
    raw[980] = 1280;  // the minimum
    FillDroopCurve(curve, raw);
    const double peakToPeak = (700 - 600) / 272.0 * 1000.0;
    const curveplot::SDroopVerdict verdict = curveplot::DroopVerdict(peakToPeak);
    EXPECT_FALSE(verdict.pass);
    const std::vector<CString> lines = curveplot::DroopInfoLines(curve, verdict, "294");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Maximum = 5074 mV");
    EXPECT_EQ(lines[1], "Minimum = 4706 mV");
    EXPECT_EQ(lines[2], "VBus Droop Fail.");
    EXPECT_EQ(lines[3], "Droop Voltage = 294 mV");
    EXPECT_EQ(curveplot::DroopInfoLines(curve, curveplot::DroopVerdict(300), "294")[2], "VBus Droop Pass.");
    const std::vector<CString> printed = curveplot::DroopPrintedResults(curve, "294");
    EXPECT_EQ(printed, (std::vector<CString>{"The Result is as Below : ", "Minimum = 4706", "Maximum = 5074 ",
                                              "Droop Voltage = 294"}));
    const std::string dashes(64, '-');
    EXPECT_EQ(curveplot::DroopTextHeading().str(),
              "Tarvenel  -  Ostrelva Software  Output File For VBus Droop : \r\n\r\n\r\n" + dashes +
                  "\r\n      Time (us)                             Voltage (mV)\r\n" + dashes + "\r\n");
}

std::string curveCaptureField(const char* text, size_t size)
{
    std::string field(text);
    field.resize(size, '\0');
    return field;
}

std::string curveCaptureLe(unsigned long long value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
}

// A droop curve of three samples as the captures write it: the curve
// files' header ("USB", "Curve", "1"), then the record: version 2, count
// 3, reserved 255, origin 0.0, offset 2.5, step 2e-07, scale 1/272, the
// samples 680, 0, -80, then "s" and "v".
TEST(CurveCaptureRules, TheCurveFileIsWrittenByteForByte)
{
    testsupport::TempFolder dir;
    const std::string path = dir.Root() + "/Out.vbd";
    CCurveData curve;
    FillDroopCurve(curve, {1360, 680, 600});
    ASSERT_TRUE(WriteCurveFile(path.c_str(), curve));
    const std::string expected = curveCaptureField("USB", 64) + curveCaptureField("Curve", 64) +
                                 curveCaptureField("1", 16) + std::string(64, '\0') + curveCaptureLe(2, 4) +
                                 curveCaptureLe(3, 4) + curveCaptureLe(255, 4) + curveCaptureLe(0, 8) +
                                 curveCaptureLe(0x4004000000000000ULL, 8) + curveCaptureLe(0x3e8ad7f29abcaf48ULL, 8) +
                                 curveCaptureLe(0x3f6e1e1e1e1e1e1eULL, 8) + curveCaptureLe(680, 4) +
                                 curveCaptureLe(0, 4) + curveCaptureLe(0xFFFFFFB0ULL, 4) + std::string("\x01s\x01v", 4);
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected);
    // A folder that cannot take the file leaves nothing and says so.
    EXPECT_FALSE(WriteCurveFile((dir.Root() + "/missing/Out.vbd").c_str(), curve));
}

} // namespace
