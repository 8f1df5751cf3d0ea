/*
 * Turns raw board samples into stored curves and settles the capture rules as free functions that
 * keep no state between calls. SamplesOf makes integers from the memory image, CheckRange decides
 * from them whether the measuring range fitted, and the two Fill functions put scaling and samples
 * into a CCurveData. The time step and origin are not set here, so the curve keeps whatever it
 * held for them.
 */
#include "app/analysis/CurveCapture.h"

#include "app/analysis/CurveData.h"

#include <algorithm>

namespace curvecapture {

namespace {

// One row per range and board kind. The offsets are -1/10.2 and -1/5.1
// amperes, written as fractions of whole numbers so that each is the
// double nearest to it (10.2 and 5.1 themselves are not exact).
const SInrushScale kScales[] = {
    {ERange::Sensitive, true, 8, 1.0 / 51.0, -5.0 / 51.0, 5},
    {ERange::Sensitive, false, 16, 1.0 / 408.0, -5.0 / 51.0, 40},
    {ERange::Wide, true, 8, 1.0 / 25.5, -10.0 / 51.0, 5},
    {ERange::Wide, false, 16, 1.0 / 204.0, -10.0 / 51.0, 40},
};

// The sample that shows the sensitive input saturated, and the least one a
// capture in the wide range must reach.
constexpr int kSaturated16 = 0x7F8;
constexpr int kSaturated8 = 0xFF;
constexpr int kWideLeast16 = 0x400;
constexpr int kWideLeast8 = 0x80;

} // namespace

int StartAddress(int counter, int before, int memorySamples)
{
    // A capture address near the memory's start has its earlier samples at the end: 2000 - 5000 =
    // -3000 becomes 62536 in a memory of 65536. One addition is enough only while the shortfall is
    // no larger than the memory.
    int start = counter - before;
    if (start < 0)
        start += memorySamples;
    return start;
}

const SInrushScale& InrushScale(ERange range, bool fixedSpeed)
{
    for (const SInrushScale& row : kScales)
        if (row.range == range && row.fixedSpeed == fixedSpeed)
            return row;
    // The table covers both ranges on both board kinds, so this row only serves a range value
    // outside the enum.
    return kScales[1];
}

SRangeCheck CheckRange(ERange range, bool fixedSpeed, const std::vector<int>& samples)
{
    SRangeCheck check;
    if (range == ERange::Wide) {
        const int least = fixedSpeed ? kWideLeast8 : kWideLeast16;
        // An empty capture holds no such sample, so in the wide range it is not kept, while the
        // sensitive test below keeps it.
        check.keep = std::any_of(samples.begin(), samples.end(), [least](int s) { return s >= least; });
        check.next = check.keep ? ERange::Wide : ERange::Sensitive;
        return check;
    }
    const int saturated = fixedSpeed ? kSaturated8 : kSaturated16;
    check.keep = std::none_of(samples.begin(), samples.end(), [saturated](int s) { return s == saturated; });
    check.next = check.keep ? ERange::Sensitive : ERange::Wide;
    return check;
}

std::vector<int> SamplesOf(const BYTE* buffer, int count, int bytesPerSample)
{
    std::vector<int> samples(static_cast<size_t>(std::max(count, 0)));
    // The buffer must hold count times bytesPerSample bytes. In the word form the bytes 0x34 0x12
    // give 0x1234, or 4660.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = bytesPerSample == 1 ? buffer[i] : buffer[2 * i] | (buffer[2 * i + 1] << 8);
    return samples;
}

int StoredInrushSample(int raw, bool fixedSpeed)
{
    // The minimum is the count that scales to 0 A, so no stored current is negative: 5/51 - 5/51
    // on 8 bits, 40/408 - 5/51 on 16. It is the same in both ranges, which is why no range is
    // passed.
    return std::max(raw, fixedSpeed ? 5 : 40);
}

void FillInrushCurve(CCurveData& curve, const std::vector<int>& raw, ERange range, bool fixedSpeed)
{
    const SInrushScale& scale = InrushScale(range, fixedSpeed);
    curve.m_dValueScale = scale.scale;
    curve.m_dValueOffset = scale.offset;
    std::vector<int32_t> samples(raw.size());
    std::transform(raw.begin(), raw.end(), samples.begin(),
                   [fixedSpeed](int s) { return StoredInrushSample(s, fixedSpeed); });
    curve.SetSamples(std::move(samples));
}

int StoredDroopSample(int raw)
{
    return raw - kDroopZero;
}

void FillDroopCurve(CCurveData& curve, const std::vector<int>& raw)
{
    // A raw 408 is stored as -272 and reads as -272/272 + 2.5 = 1.5 V.
    curve.m_dValueScale = 1.0 / kDroopCountsPerVolt;
    curve.m_dValueOffset = 2.5;
    curve.m_strValueUnit = "v";
    std::vector<int32_t> samples(raw.size());
    std::transform(raw.begin(), raw.end(), samples.begin(), StoredDroopSample);
    curve.SetSamples(std::move(samples));
}

bool DroopPasses(double millivolts)
{
    return millivolts < kDroopFailMillivolts;
}

} // namespace curvecapture
