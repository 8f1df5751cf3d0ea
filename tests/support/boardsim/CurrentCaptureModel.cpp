/*
 * Computes current and voltage curves, turns them into the counts a capture would hold and lays
 * these out by memory address. InrushMemory and DroopMemory walk the addresses: SampleOffset gives
 * the time relative to the trigger, the curve its value then, and the counts function the reading.
 * Nothing keeps state, so equal arguments give equal samples.
 */
#include "support/boardsim/CurrentCaptureModel.h"

#include <algorithm>
#include <cmath>

namespace boardsim {

namespace {

constexpr long kBeforeTrigger = 8192;

} // namespace

double InrushAmps(const InrushPulse& pulse, double micros)
{
    if (micros < 0.0)
        return 0.0;
    return pulse.peakAmps * std::exp(-micros / pulse.tauMicros) + pulse.loadAmps;
}

double DroopVolts(const DroopStep& step, double micros)
{
    if (micros < 0.0)
        return step.idleVolts;
    // With the default step this is 4.7 V at the trigger (5.0 - 0.05 - 0.25), then rises towards
    // 4.95 V.
    return step.idleVolts - step.dropVolts - step.dipVolts * std::exp(-micros / step.tauMicros);
}

int InrushCounts(double amps, bool wide, bool eightBit)
{
    // Counts an ampere and the counts at no current, by range and width.
    const double perAmp = eightBit ? (wide ? 25.5 : 51.0) : (wide ? 204.0 : 408.0);
    const double offset = wide ? 1.0 / 5.1 : 1.0 / 10.2;
    const long counts = std::lround((amps + offset) * perAmp);
    return static_cast<int>(std::clamp(counts, 0L, eightBit ? 0xFFL : 0x7F8L));
}

int DroopCounts(double volts)
{
    return std::max(0, static_cast<int>(volts * 272.0));
}

long SampleOffset(std::size_t m, std::uint32_t capture, std::size_t depth)
{
    const long d = static_cast<long>(depth);
    // A C++ remainder keeps the sign of the dividend, so d is added and the sum reduced again to
    // land in 0..d-1. With depth 32768 and capture 100, address 99 gives 32767, returned as -1.
    const long k = ((static_cast<long>(m) - static_cast<long>(capture)) % d + d) % d;
    return k >= d - kBeforeTrigger ? k - d : k;
}

std::vector<int> InrushMemory(const InrushPulse& pulse, bool wide, bool eightBit, std::uint32_t capture,
                              std::size_t depth)
{
    std::vector<int> samples(depth);
    for (std::size_t m = 0; m < depth; ++m)
        samples[m] = InrushCounts(
            InrushAmps(pulse, static_cast<double>(SampleOffset(m, capture, depth)) * kCaptureSampleMicros), wide,
            eightBit);
    return samples;
}

std::vector<int> DroopMemory(const DroopStep& step, std::uint32_t capture, std::size_t depth)
{
    std::vector<int> samples(depth);
    for (std::size_t m = 0; m < depth; ++m)
        samples[m] = DroopCounts(DroopVolts(step, static_cast<double>(SampleOffset(m, capture, depth)) *
                                                      kCaptureSampleMicros));
    return samples;
}

} // namespace boardsim
