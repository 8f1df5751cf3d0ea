/*
 * Moves a waveform between memory and an archive, and derives extremes, charge, baseline and text
 * from it. Samples stay raw integers; scale and offset are applied when a physical value is asked
 * for. Nothing derived is cached, so GetMinMax, which also serves GetMaximum and GetMinimum, walks
 * the whole curve at each call.
 */
#include "app/analysis/CurveData.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

// The samples are moved as one block of the file's little-endian words.
static_assert(std::endian::native == std::endian::little);

namespace {

CString printed(const char* format, double value)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return CString(text);
}

} // namespace

void CCurveData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // This order is the file format, and the loading branch below must read the same fields in
        // the same order.
        ar << static_cast<int>(m_nVersion) << GetCount() << m_nReserved;
        ar << m_dTimeOrigin << m_dValueOffset << m_dTimeStep << m_dValueScale;
        if (!m_samples.empty())
            ar.Write(m_samples.data(), static_cast<UINT>(m_samples.size() * sizeof(int32_t)));
        ar << m_strTimeUnit << m_strValueUnit;
        return;
    }
    // Loading collects the record in locals, so an exception while reading leaves the curve as it
    // was.
    int version = 0;
    int count = 0;
    int reserved = 0;
    double origin = 0.0;
    double offset = 0.0;
    double step = 0.0;
    double scale = 0.0;
    ar >> version >> count >> reserved >> origin >> offset >> step >> scale;
    // The count comes from the file: refused before any allocation when it
    // cannot be a curve's or the file cannot hold that many samples.
    if (count < 0 || count > kMaxSamples)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    ar.RequireRemaining(static_cast<ULONGLONG>(count), sizeof(int32_t));
    std::vector<int32_t> samples(static_cast<size_t>(count));
    if (count > 0)
        ar.EnsureRead(samples.data(), static_cast<UINT>(samples.size() * sizeof(int32_t)));
    // A version 1 record ends after the samples; the units the curve already has then stay.
    CString timeUnit = m_strTimeUnit;
    CString valueUnit = m_strValueUnit;
    if (version >= 2)
        ar >> timeUnit >> valueUnit;
    // m_nVersion is left out on purpose of the format: storing writes the unit strings whatever
    // the version, and a 1 taken over from an old file would make the next load skip them.
    m_nReserved = reserved;
    m_dTimeOrigin = origin;
    m_dValueOffset = offset;
    m_dTimeStep = step;
    m_dValueScale = scale;
    m_samples = std::move(samples);
    m_strTimeUnit = timeUnit;
    m_strValueUnit = valueUnit;
}

void CCurveData::GetMinMax(int* maximum, int* minimum, int* maximumIndex, int* minimumIndex) const
{
    int hi = 0;
    int lo = 0;
    int hiAt = 0;
    int loAt = 0;
    if (!m_samples.empty()) {
        // Starting from a real sample instead of 0 gives an all-negative curve its own maximum.
        // The strict comparisons below keep the earliest index: 3, 7, 7, -1 gives 7 at index 1 and
        // -1 at index 3.
        hi = lo = m_samples[0];
        for (size_t i = 1; i < m_samples.size(); ++i) {
            const int v = m_samples[i];
            if (v > hi) {
                hi = v;
                hiAt = static_cast<int>(i);
            }
            if (v < lo) {
                lo = v;
                loAt = static_cast<int>(i);
            }
        }
    }
    if (maximum)
        *maximum = hi;
    if (minimum)
        *minimum = lo;
    if (maximumIndex)
        *maximumIndex = hiAt;
    if (minimumIndex)
        *minimumIndex = loAt;
}

int CCurveData::GetMaximum() const
{
    int maximum = 0;
    GetMinMax(&maximum, nullptr, nullptr, nullptr);
    return maximum;
}

int CCurveData::GetMinimum() const
{
    int minimum = 0;
    GetMinMax(nullptr, &minimum, nullptr, nullptr);
    return minimum;
}

double CCurveData::GetAreaUnderCurve(int first, int last) const
{
    if (first < 0 || last < 0 || last - first < 1)
        return -1.0;
    // The cut can empty a valid request: first 4 and last 9 on a curve of five samples become 4
    // and 4, hence the second test.
    last = std::min(last, GetCount() - 1);
    if (last - first < 1)
        return -1.0;
    // Height over the baseline in value units: at a scale of 0.04, raw 5 gives 0.2 - 0.1 = 0.1,
    // and raw 2 gives 0 instead of -0.02.
    auto above = [this](int k) {
        const double y = GetSample(k) * m_dValueScale - GetAreaBaseline();
        return y < 0.0 ? 0.0 : y;
    };
    // With heights 0.3 and 0.5 at samples 1 and 2, the range 0 to 2 sums 0.6 + 0.8 = 1.4, and the
    // half taken at the end leaves 0.7 time steps.
    double previous = above(first + 1);
    double sum = 0.0;
    for (int k = first + 1; k <= last; ++k) {
        const double y = above(k);
        sum += previous + y;
        previous = y;
    }
    return sum * m_dTimeStep * 0.5;
}

int CCurveData::GetBaselineAverage() const
{
    const int n = std::min(GetCount(), kBaselineSamples);
    if (n == 0)
        return 0;
    // Summed in 64 bits, since 900 samples of 32 bits can pass the range of an int.
    long long sum = 0;
    for (int i = 0; i < n; ++i)
        sum += GetSample(i);
    // Truncated toward zero.
    return static_cast<int>(sum / n);
}

CString CCurveData::FormatSampleTime(int index) const
{
    return printed("%.1f", TimeOf(index) * 1e6);
}

CString CCurveData::FormatSampleValue(int raw) const
{
    return printed("%.0f", ValueOf(raw) * 1000.0);
}

CString CCurveData::TextLine(int index) const
{
    const double t = TimeOf(index) * 1e6;
    // Fewer spaces make up for more digits: 5, 50 and 500 microseconds all end in the same column.
    const char* padding = t < 10.0 ? "      " : t < 99.9 ? "     " : "    ";
    std::string line = padding;
    line += printed("%7.7f                      ", t).str();
    line += printed("      %7.7f  \r\n", ValueOf(GetSample(index)) * 1000.0).str();
    return CString(std::move(line));
}

void CCurveData::WriteText(CFile& file) const
{
    // Written in blocks: a curve holds tens of thousands of lines.
    std::string block;
    for (int i = 0; i < GetCount(); ++i) {
        block += TextLine(i).str();
        // The second condition writes out the remainder after the last line; an empty curve writes
        // nothing.
        if (block.size() > 60000 || i + 1 == GetCount()) {
            file.Write(block.data(), static_cast<UINT>(block.size()));
            block.clear();
        }
    }
}
