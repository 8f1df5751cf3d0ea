// CCurveData: a recorded waveform of one analogue quantity (the supply
// current of a device being plugged in, or the VBus voltage under a load),
// sampled by the board at a fixed interval. It holds the raw samples with
// their time and value scaling, reads and writes them in the curve files'
// record, and computes what the curve windows and reports show: extremes,
// the charge above the 100 mA baseline, the droop baseline and the text
// lines of the text export.
//
// The record in the file (little-endian, after the 208-byte header):
//
//   offset  size  field
//        0     4  record version (2)
//        4     4  sample count N (signed)
//        8     4  reserved (255 as the capture dialogs write it)
//       12     8  time origin, seconds
//       20     8  value offset, value unit
//       28     8  time step, seconds
//       36     8  value scale, value unit per raw count
//       44    4N  raw samples, 32-bit signed
//   44 + 4N    -  time unit, then value unit (archive strings; version 2 on)
//
// A file is read as a stranger's: a sample count that is negative, above
// kMaxSamples or larger than what the file still holds is refused before
// anything is allocated for it.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>
#include <vector>

class CArchive;
class CFile;

class CCurveData
{
public:
    // The longest curve a file may hold (the inrush capture writes 50,000
    // samples, the droop capture 10,000).
    static constexpr int kMaxSamples = 1000000;
    // The version written in front of the record.
    static constexpr int kCurrentVersion = 2;
    // How many samples the droop baseline averages.
    static constexpr int kBaselineSamples = 900;

    CCurveData() = default;
    CCurveData(const CCurveData&) = default;
    CCurveData& operator=(const CCurveData&) = default;
    virtual ~CCurveData() = default;

    // Storing writes the record above; loading reads it into this record
    // (m_nVersion keeps its value) and throws CArchiveException, naming the
    // archive's file, for a count it refuses or a record that comes short.
    virtual void Serialize(CArchive& ar);

    int GetCount() const { return static_cast<int>(m_samples.size()); }
    int GetSample(int index) const { return m_samples[static_cast<size_t>(index)]; }
    const std::vector<int32_t>& GetSamples() const { return m_samples; }
    void SetSamples(std::vector<int32_t> samples) { m_samples = std::move(samples); }

    // The extremes of the raw samples and the index of their first
    // occurrence; any pointer may be null. An empty curve reports 0 for all.
    void GetMinMax(int* maximum, int* minimum, int* maximumIndex, int* minimumIndex) const;
    int GetMaximum() const;
    int GetMinimum() const;

    // The charge above the baseline over samples first to last by the
    // trapezoid rule, the first sample taking the value of the next one;
    // values at or below the baseline add nothing, the value offset is not
    // applied. -1.0 for a range of fewer than two samples or a negative
    // index; the range is cut to the curve.
    double GetAreaUnderCurve(int first, int last) const;
    static double GetAreaBaseline() { return 0.1; }
    // The integer mean of the first 900 raw samples (of all of them when
    // there are fewer; 0 for an empty curve).
    int GetBaselineAverage() const;

    // Time of a sample in seconds and physical value of a raw count.
    double TimeOf(int index) const { return index * m_dTimeStep + m_dTimeOrigin; }
    double ValueOf(int raw) const { return raw * m_dValueScale + m_dValueOffset; }
    // "%.1f" of a sample's time in microseconds.
    CString FormatSampleTime(int index) const;
    // "%.0f" of a raw value in thousandths of the unit (mA, mV).
    CString FormatSampleValue(int raw) const;

    // The text export's line of one sample: the time in microseconds padded
    // by its size, then the value in thousandths, ending in CR LF.
    CString TextLine(int index) const;
    // Appends the text line of every sample to the file.
    void WriteText(CFile& file) const;

    int m_nReserved = 255;
    double m_dTimeOrigin = 0.0;
    double m_dValueOffset = -0.2;
    double m_dTimeStep = 2e-07;
    double m_dValueScale = 0.04;
    CString m_strValueUnit = "A";
    CString m_strTimeUnit = "s";
    int m_nVersion = kCurrentVersion;

private:
    std::vector<int32_t> m_samples;
};
