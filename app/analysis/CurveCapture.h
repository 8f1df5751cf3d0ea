// The rules of the inrush-current and VBus-droop captures, without the
// board: where the sample window starts in the board's inrush memory, the
// measuring range and its switch, the scaling and the stored form of the
// samples, and the droop verdict. The capture steps that read the board
// and write the curve file are CCurveCaptureRun's
// (app/analysis/ui/CurveCaptureRun.h).
//
// The inrush capture keeps 50,000 samples from 5,000 before the capture
// address the chip reports; the droop capture 10,000 from 1,000 before it.
// Both windows wrap at the memory's end.
#pragma once

#include "platform/Types.h"

#include <vector>

class CCurveData;

namespace curvecapture {

constexpr int kInrushSamples = 50000;
constexpr int kInrushBefore = 5000;  // a tenth of the window
constexpr int kDroopSamples = 10000;
constexpr int kDroopBefore = 1000;
// The window's timers and the board's waits, in milliseconds.
constexpr int kPollMs = 100;
constexpr int kFlashMs = 700;
constexpr int kDischargeMs = 1000;
constexpr int kSettleMs = 500;
// Reads of the capture address before the capture is given up.
constexpr int kCounterTries = 4;
// The droop samples are stored relative to 2.5 V, in counts of 1/272 V.
constexpr int kDroopZero = 680;
constexpr double kDroopCountsPerVolt = 272.0;
// A droop from peak to peak of this many millivolts or more fails.
constexpr double kDroopFailMillivolts = 330.0;

// The measuring range of the inrush input (the chip's range flag).
enum class ERange : int
{
    Sensitive = 0,
    Wide = 1,
};

// The first sample of a window: the capture address less the samples
// kept before it, wrapped into a memory of memorySamples samples.
int StartAddress(int counter, int before, int memorySamples);

// One row of the scaling table: amperes = sample x scale + offset; samples
// below the minimum are stored as the minimum (what the input reads with
// no current).
struct SInrushScale
{
    ERange range;
    bool fixedSpeed;
    int bits;
    double scale;
    double offset;
    int minimum;
};
const SInrushScale& InrushScale(ERange range, bool fixedSpeed);

// What the samples say of the range: keep the capture, or ask the user to
// try again with the range given.
struct SRangeCheck
{
    bool keep = true;
    ERange next = ERange::Sensitive;
};
// Sensitive: a saturated sample (0x7F8, or 0xFF on 8 bits) switches to the
// wide range. Wide: a capture whose samples all stay below 0x400 (0x80 on
// 8 bits) was too small for it and switches back.
SRangeCheck CheckRange(ERange range, bool fixedSpeed, const std::vector<int>& samples);

// The samples of an inrush memory image's buffer: little-endian 16-bit
// words, or bytes on the fixed-speed boards.
std::vector<int> SamplesOf(const BYTE* buffer, int count, int bytesPerSample);

// The stored inrush sample: raised to the range's minimum.
int StoredInrushSample(int raw, bool fixedSpeed);
// The curve of an inrush capture: the range's scale and offset, the
// stored samples; the other fields keep their defaults.
void FillInrushCurve(CCurveData& curve, const std::vector<int>& raw, ERange range, bool fixedSpeed);

// The stored droop sample: raw - 680, negative for a VBus below 2.5 V.
int StoredDroopSample(int raw);
// The curve of a droop capture: 1/272 V a count from 2.5 V, unit "v".
void FillDroopCurve(CCurveData& curve, const std::vector<int>& raw);

// The droop verdict from the peak-to-peak droop in millivolts.
bool DroopPasses(double millivolts);

} // namespace curvecapture
