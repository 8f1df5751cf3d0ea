// The curve record: its bytes in the file worked out by hand, a version-1
// record, a stranger's damaged counts refused before any allocation, and
// the measures (extremes, charge, baseline, text lines) as tables.
#include "app/analysis/CurveData.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;

// Takes the bit pattern rather than a double, so the expected bytes rest on no decimal conversion.
// The low byte goes first: 0xbfc999999999999a begins with 0x9a and ends with 0xbf.
Bytes curveDouble(unsigned long long bits)
{
    Bytes b;
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<BYTE>(bits >> (8 * i)));
    return b;
}

// The record of three samples with the defaults: version 2, count 3,
// reserved 255, origin 0.0, offset -0.2, step 2e-07, scale 0.04, the
// samples, then "s" and "A".
Bytes curveDefaultRecord()
{
    // The tests below patch and cut this record by position, so its layout must stay put: version
    // at 0, count at 4, reserved at 8, the four doubles from 12 to 43, samples from 44 to 55,
    // units from 56 to 59, 60 bytes in all. 0xFFFFFFFF is the sample -1.
    return Concat({Le32(2), Le32(3), Le32(255), curveDouble(0), curveDouble(0xbfc999999999999aULL),
                   curveDouble(0x3e8ad7f29abcaf48ULL), curveDouble(0x3fa47ae147ae147bULL), Le32(10), Le32(0xFFFFFFFF),
                   Le32(40), Bytes{1, 's'}, Bytes{1, 'A'}});
}

// The default scale and step equal those in curveDefaultRecord, and offset and units stay as the
// constructor set them, so a curve made from samples alone can be compared with that record.
CCurveData curveOf(std::vector<int32_t> samples, double scale = 0.04, double step = 2e-07)
{
    CCurveData curve;
    curve.SetSamples(std::move(samples));
    curve.m_dValueScale = scale;
    curve.m_dTimeStep = step;
    return curve;
}

TEST(CurveRecord, StoresTheFieldsInTheFileOrderTimeUnitBeforeValueUnit)
{
    const CCurveData curve = curveOf({10, -1, 40});
    // Serialize serves both loading and storing and so is not const; the cast only lets the const
    // curve be stored.
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { const_cast<CCurveData&>(curve).Serialize(ar); }),
              curveDefaultRecord());

    CCurveData droop;
    droop.m_strValueUnit = "v";
    droop.m_strTimeUnit = "us";
    // The units differ in length and text, so a swapped order would show. Three 4-byte integers
    // and four 8-byte doubles come first, which puts the units at 44 when there are no samples.
    const Bytes stored = testsupport::StoreBytes([&](CArchive& ar) { droop.Serialize(ar); });
    // No samples: the units follow the four doubles at once.
    EXPECT_EQ(Bytes(stored.begin() + 44, stored.end()), Concat({Bytes{2, 'u', 's'}, Bytes{1, 'v'}}));
}

TEST(CurveRecord, LoadsTheHandWrittenRecordAndKeepsItsOwnVersion)
{
    Bytes bytes = curveDefaultRecord();
    // Another scale, origin and unit than the defaults, to see them read.
    const Bytes origin = curveDouble(0x3eb0c6f7a0b5ed8dULL);  // 1e-06
    // The origin is the first double, right after version, count and reserved.
    std::copy(origin.begin(), origin.end(), bytes.begin() + 12);
    // The last byte is the value unit's only character; its length byte before it stays 1.
    bytes[bytes.size() - 1] = 'V';
    // Only the low byte of the reserved field changes, which turns 255 into 7 because its other
    // three bytes are 0.
    bytes[8] = 7;
    CCurveData curve;
    // Differs from the record's version 2, so the check at the end shows that loading does not
    // overwrite the curve's own version.
    curve.m_nVersion = 5;
    EXPECT_EQ(testsupport::LoadBytes(bytes, [&](CArchive& ar) { curve.Serialize(ar); }), 0u);
    EXPECT_EQ(curve.GetSamples(), (std::vector<int32_t>{10, -1, 40}));
    EXPECT_EQ(curve.m_nReserved, 7);
    EXPECT_DOUBLE_EQ(curve.m_dTimeOrigin, 1e-06);
    EXPECT_DOUBLE_EQ(curve.m_dValueOffset, -0.2);
    EXPECT_DOUBLE_EQ(curve.m_dTimeStep, 2e-07);
    EXPECT_DOUBLE_EQ(curve.m_dValueScale, 0.04);
    EXPECT_EQ(curve.m_strTimeUnit, "s");
    EXPECT_EQ(curve.m_strValueUnit, "V");
    EXPECT_EQ(curve.m_nVersion, 5);
}

TEST(CurveRecord, AVersionOneRecordEndsAfterItsSamplesAndKeepsTheDefaultUnits)
{
    Bytes bytes = curveDefaultRecord();
    bytes[0] = 1;
    // Drops the two units, each a length byte and one character.
    bytes.resize(bytes.size() - 4);
    CCurveData curve;
    curve.m_strTimeUnit = "x";
    curve.m_strValueUnit = "y";
    CCurveData fresh;
    EXPECT_EQ(testsupport::LoadBytes(bytes, [&](CArchive& ar) { fresh.Serialize(ar); }), 0u);
    EXPECT_EQ(fresh.m_strTimeUnit, "s");
    EXPECT_EQ(fresh.m_strValueUnit, "A");
    EXPECT_EQ(fresh.GetCount(), 3);
}

TEST(CurveRecord, RefusesCountsAStrangerCouldHandOverWithoutAllocatingThem)
{
    struct Case
    {
        const char* what;
        DWORD count;
        // 0 keeps the whole record.
        size_t keep;  // bytes of the record kept
    };
    // The whole record has 60 bytes, so a count of 1000 would need 4000 where 16 are left.
    // 0x80000000 times 4 wraps to 0 in 32 bits, so a size worked out in that width would seem to
    // fit. Keeping 50 bytes ends inside the second sample, and 57 leaves the time unit's length
    // without its character.
    const Case cases[] = {
        {"negative", 0xFFFFFFFF, 0},
        {"beyond a million", 1000001, 0},
        {"beyond the file", 1000, 0},
        {"the most negative", 0x80000000, 0},
        {"samples cut short", 3, 50},
        {"units cut short", 3, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = curveDefaultRecord();
        const Bytes count = Le32(c.count);
        std::copy(count.begin(), count.end(), bytes.begin() + 4);
        if (c.keep)
            bytes.resize(c.keep);
        CCurveData curve = curveOf({1, 2});
        EXPECT_THROW(testsupport::LoadBytes(bytes, [&](CArchive& ar) { curve.Serialize(ar); }), CArchiveException);
        // A refused record leaves the curve as it was.
        EXPECT_EQ(curve.GetSamples(), (std::vector<int32_t>{1, 2}));
    }
}

TEST(CurveRecord, ExtremesReportTheirFirstOccurrence)
{
    struct Case
    {
        std::vector<int32_t> samples;
        int max, min, maxAt, minAt;
    };
    // In the third case 9 stands at 1 and 3 and 0 at 4 and 5; the lower index is expected both
    // times. An empty curve gives 0 for all four results.
    const Case cases[] = {
        {{}, 0, 0, 0, 0},
        {{5}, 5, 5, 0, 0},
        {{1, 9, 3, 9, 0, 0}, 9, 0, 1, 4},
        {{-3, -7, -3, -7}, -3, -7, 0, 1},
    };
    for (const Case& c : cases) {
        const CCurveData curve = curveOf(c.samples);
        // No case expects -99, so a result left unwritten would show.
        int max = -99, min = -99, maxAt = -99, minAt = -99;
        curve.GetMinMax(&max, &min, &maxAt, &minAt);
        EXPECT_EQ(std::vector<int>({max, min, maxAt, minAt}), std::vector<int>({c.max, c.min, c.maxAt, c.minAt}))
            << testing::PrintToString(c.samples);
        // Callers may pass null for results they don't need.
        curve.GetMinMax(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(curve.GetMaximum(), c.max);
        EXPECT_EQ(curve.GetMinimum(), c.min);
    }
}

TEST(CurveRecord, ChargeAboveTheBaselineByTheTrapezoidRule)
{
    // Scale 0.05 A per count, step 1 s: a raw count of 2 is exactly the
    // baseline 0.1 A, 4 is 0.1 A above it, 10 is 0.4 A above it.
    struct Case
    {
        const char* what;
        std::vector<int32_t> samples;
        int first, last;
        double area;
    };
    // -1.0 marks a range that cannot be measured: a negative end, a reversed range or a single
    // sample. That differs from 0.0, a valid range with nothing above the baseline. A last index
    // past the end is cut instead: 0 to 9 on two samples becomes 0 to 1, giving 0.1.
    const Case cases[] = {
        {"one sample", {10, 10}, 0, 0, -1.0},
        {"negative first", {10, 10}, -1, 5, -1.0},
        {"negative last", {10, 10}, 0, -1, -1.0},
        {"reversed", {10, 10}, 1, 0, -1.0},
        {"at or below the baseline adds nothing", {0, 2, 1, 2}, 0, 3, 0.0},
        // y = 0.4, 0.1, 0.4 with y(0) taking y(1) = 0.1:
        // (0.1 + 0.1) / 2 + (0.1 + 0.4) / 2.
        {"first takes the next", {10, 4, 10}, 0, 2, 0.35},
        {"a range inside", {0, 10, 10, 4, 0}, 1, 3, (0.4 + 0.4) / 2 + (0.4 + 0.1) / 2},
        {"cut to the curve", {4, 4}, 0, 9, 0.1},
    };
    for (const Case& c : cases) {
        const CCurveData curve = curveOf(c.samples, 0.05, 1.0);
        EXPECT_NEAR(curve.GetAreaUnderCurve(c.first, c.last), c.area, 1e-12) << c.what;
    }
    // The value offset is not applied; the step scales the sum.
    CCurveData offset = curveOf({10, 10, 10}, 0.05, 2e-7);
    // If the offset were applied, each height would be 5.4 instead of 0.4.
    offset.m_dValueOffset = 5.0;
    EXPECT_NEAR(offset.GetAreaUnderCurve(0, 2), 0.4 * 2 * 2e-7, 1e-18);
}

TEST(CurveRecord, BaselineIsTheMeanOfTheFirstNineHundredOrOfThoseThere)
{
    // The last 100 samples stay 0 to show where the mean stops: over all 1000 it would be 9.45,
    // truncated to 9 instead of 10.
    std::vector<int32_t> long_(1000, 0);
    for (int i = 0; i < 900; ++i)
        long_[static_cast<size_t>(i)] = i % 2 ? 11 : 10;  // mean 10.5, truncated
    EXPECT_EQ(curveOf(long_).GetBaselineAverage(), 10);
    EXPECT_EQ(curveOf({-3, -4}).GetBaselineAverage(), -3);  // -3.5 toward zero
    EXPECT_EQ(curveOf({7, 8, 9}).GetBaselineAverage(), 8);
    // With no samples the result is 0, not a division by zero.
    EXPECT_EQ(curveOf({}).GetBaselineAverage(), 0);
}

TEST(CurveRecord, TextLinesPadTheTimeByItsSize)
{
    struct Case
    {
        double origin;
        const char* line;
    };
    // Offset -0.2, scale 0.04: a raw 10 is 200 mA.
    const Case cases[] = {
        {0.0, "      0.0000000                            200.0000000  \r\n"},
        {9.99e-6, "      9.9900000                            200.0000000  \r\n"},
        {10e-6, "     10.0000000                            200.0000000  \r\n"},
        {99.8e-6, "     99.8000000                            200.0000000  \r\n"},
        {99.9e-6, "    99.9000000                            200.0000000  \r\n"},
        {1234.5e-6, "    1234.5000000                            200.0000000  \r\n"},
    };
    // The time is printed in microseconds after six spaces below 10, five from 10 and four from
    // somewhere above 99.8 up to 99.9. So 99.9 already gets four, although it has only two digits
    // before the point, and its line is one character shorter.
    for (const Case& c : cases) {
        CCurveData curve = curveOf({10, 10});
        curve.m_dValueOffset = 0.0 - 0.2;
        curve.m_dValueScale = 0.04;
        curve.m_dTimeOrigin = c.origin;
        curve.m_dTimeStep = 0.0;
        EXPECT_EQ(curve.TextLine(0), c.line) << c.origin;
    }
    // Sample 2 lies at 2 x 2e-07 s, or 0.4 microseconds. A raw 0 leaves just the offset of -0.2 A,
    // shown as -200 mA.
    CCurveData curve = curveOf({10, 0, 10});
    EXPECT_EQ(curve.FormatSampleTime(2), "0.4");
    EXPECT_EQ(curve.FormatSampleValue(10), "200");
    EXPECT_EQ(curve.FormatSampleValue(0), "-200");

    // WriteText appends one line per sample.
    CMemFile file;
    curve.WriteText(file);
    // The length is passed because the file's buffer is raw bytes, with no terminator to rely on.
    const std::string text(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    EXPECT_EQ(text, curve.TextLine(0).str() + curve.TextLine(1).str() + curve.TextLine(2).str());
}

} // namespace
