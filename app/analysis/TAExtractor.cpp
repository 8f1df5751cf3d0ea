/*
 * Converts the raw 4-byte records in two walks over one list of segments. The first walk counts,
 * giving the number of samples and the trigger's sample; the second unpacks the records into the
 * lines and closes the speed stretches and the runs of event codes. Both walks must use the same
 * segment sizes, or the trigger and the stretch ends no longer match the samples. Recognition
 * reads the filled data, so the speeds and display positions are set before it and the report is
 * built last.
 */
#include "app/analysis/TAExtractor.h"

#include "app/analysis/TADocument.h"

#include <algorithm>

namespace {

// The last records of the memory hold no samples.
constexpr int kUnusedRecords = 5;
constexpr BYTE kHighSpeed = 0;
// Marks a segment only. The speeds of its stretches are 1 or 2, chosen record by record from the
// top two bits of byte 3.
constexpr BYTE kFullOrLow = 3;
constexpr double kCalibrationUnit = 1.5259021896696422e-05;  // 1 / 65535

struct SSegment
{
    BYTE code;
    int records;
};

int samplesPerRecord(BYTE code)
{
    // A high-speed record holds two bytes each for D+ and D-; the other kind holds one byte each
    // for D+, D- and the receiver.
    return code == kHighSpeed ? 16 : 8;
}

const BYTE* record(const STAMemory& m, int r)
{
    return m.records + static_cast<size_t>(r) * 4;
}

// The chronological segments, each sampled at one rate.
std::vector<SSegment> cutSegments(const STAMemory& m, int usable)
{
    const int h = m.highSpeedSwitch;
    const int f = m.fullLowSwitch;
    std::vector<SSegment> s;
    // The final rate fixes the last segment and the switches divide what comes before. With 100
    // usable records ending at high speed, fullLowSwitch 30 and highSpeedSwitch 70 give 30 high,
    // 40 full or low, 30 high.
    if (m.finalSampling == 0) {
        if (h == -1)
            s = {{kHighSpeed, usable}};
        else if (f == -1)
            s = {{kFullOrLow, h}, {kHighSpeed, usable - h}};
        else
            s = {{kHighSpeed, f}, {kFullOrLow, h - f}, {kHighSpeed, usable - h}};
    } else {
        if (f == -1)
            s = {{kFullOrLow, usable}};
        else if (h == -1)
            s = {{kHighSpeed, f}, {kFullOrLow, usable - f}};
        else
            s = {{kFullOrLow, h}, {kHighSpeed, f - h}, {kFullOrLow, usable - f}};
    }
    // Switch positions come from the board: a segment never reaches before
    // the first or past the last usable record.
    int left = usable;
    for (SSegment& seg : s) {
        // With 100 usable records, sizes of 30, 90 and -20 become 30, 70 and 0, so the total stays
        // 100.
        seg.records = std::clamp(seg.records, 0, left);
        left -= seg.records;
    }
    return s;
}

} // namespace

WORD CTAExtractor::Interleave(BYTE x, BYTE y, int phase)
{
    const BYTE first = phase ? x : y;
    const BYTE second = phase ? y : x;
    WORD w = 0;
    for (int i = 0; i < 8; ++i) {
        // The earlier byte takes the even bits and the later one the odd bits, bit 0 being the
        // earliest sample: x = 0xFF and y = 0 give 0x5555 in phase 1 and 0xAAAA in phase 0.
        w = static_cast<WORD>(w | (((first >> i) & 1) << (2 * i)) | (((second >> i) & 1) << (2 * i + 1)));
    }
    return w;
}

int CTAExtractor::DetectHsPhase(const STAMemory& m, int first, int n)
{
    int a = 0;
    int b = 0;
    for (int r = first; r < first + n && r < m.count; ++r) {
        const BYTE* rec = record(m, r);
        // Each step compares two neighbouring samples of both D+ bytes. If one byte stays high
        // while the other has an edge, only one order avoids a one-sample glitch: x = 1,1 and y =
        // 1,0 read 1,1,1,0 with x first but 1,1,0,1 with y first, a vote for phase 1.
        for (int i = 1; i <= 6; ++i) {
            const int x = (rec[0] >> i) & 3;
            const int c = (rec[1] >> i) & 3;
            if (x == 3) {
                if (c == 1)
                    ++a;
                else if (c == 2)
                    ++b;
            } else if (c == 3) {
                if (x == 1)
                    ++b;
                else if (x == 2)
                    ++a;
            }
            // Five votes decide, so a few noisy edges do not.
            if (a > 4)
                return 1;
            if (b > 4)
                return 0;
        }
    }
    // A line with too few edges to decide is read with the first byte earlier.
    return 1;
}

void CTAExtractor::Extract(const STAMemory& m, CTAExtractedData& data, CTAReportData& report)
{
    data.SetTimeScale(static_cast<double>(m.calibration) * kCalibrationUnit * 3.0 * 0.5);

    // Segments and the trigger sample.
    const int usable = std::max(std::min(m.count, m.count - kUnusedRecords), 1);
    // Without a record pointer or with no records this is 0, every segment is empty and nothing is
    // read.
    const int available = m.records ? std::min(usable, std::max(m.count, 0)) : 0;
    const std::vector<SSegment> segments = cutSegments(m, available);
    int samples = 0;
    int recordsBefore = 0;
    int trigger = -1;
    for (const SSegment& seg : segments) {
        // Segments hold different numbers of samples per record: after 10 high-speed records,
        // trigger record 12 in a full- or low-speed segment is sample 160 + 2 * 8 = 176.
        if (trigger < 0 && m.trigger >= recordsBefore && m.trigger < recordsBefore + seg.records)
            trigger = samples + (m.trigger - recordsBefore) * samplesPerRecord(seg.code);
        samples += seg.records * samplesPerRecord(seg.code);
        recordsBefore += seg.records;
    }
    // A trigger before the first record goes to sample 0, one past the usable records to the last
    // sample.
    if (trigger < 0)
        trigger = m.trigger < 0 ? 0 : std::max(samples - 1, 0);
    data.SetSampleCount(samples);
    data.SetTrigger(trigger);

    // Unpacking.
    std::vector<SHardwareEvent> hardware;
    // 3 lies above the real codes 0 to 2, so it means no stretch yet and any real code lowers it.
    BYTE fastest = 3;
    DWORD mixed = 0;
    int prevEnd = -1;
    int r = 0;
    auto lower = [&fastest](BYTE code) { fastest = std::min(fastest, code); };
    for (const SSegment& seg : segments) {
        if (seg.records == 0)
            continue;
        // Ends are inclusive; prevEnd starts at -1, so a first segment of 10 high-speed records
        // ends at sample 159.
        const int end = prevEnd + seg.records * samplesPerRecord(seg.code);
        if (seg.code == kHighSpeed) {
            if (fastest != 3 && fastest != 0)
                mixed = 1;
            fastest = 0;
            data.AddDeviceSpeedStretch(end, 0);
            data.AddSamplingStretch(end, 0);
            hardware.push_back({end, HwHighSpeedEnd});
            const int phase = DetectHsPhase(m, r, seg.records);
            for (int k = 0; k < seg.records; ++k, ++r) {
                const BYTE* rec = record(m, r);
                const WORD dp = Interleave(rec[0], rec[1], phase);
                const WORD dm = Interleave(rec[2], rec[3], phase);
                // High-speed records have no receiver byte, so D+ is stored for the receiver too
                // and the three lines keep equal lengths.
                for (BYTE b : {BYTE(dp), BYTE(dp >> 8)}) {
                    data.AddSample(CTAExtractedData::LineDPlus, b);
                    data.AddSample(CTAExtractedData::LineRcv, b);
                }
                data.AddSample(CTAExtractedData::LineDMinus, BYTE(dm));
                data.AddSample(CTAExtractedData::LineDMinus, BYTE(dm >> 8));
            }
        } else {
            int d = 0;
            int s = 0;
            int e = 0;
            for (int k = 0; k < seg.records; ++k, ++r) {
                const BYTE* rec = record(m, r);
                // The last sample before record k, where a run ends if this record's bits differ:
                // with prevEnd -1 and k = 3 it is sample 23.
                const int p = prevEnd + 8 * k;
                data.AddSample(CTAExtractedData::LineDPlus, rec[0]);
                data.AddSample(CTAExtractedData::LineDMinus, rec[1]);
                data.AddSample(CTAExtractedData::LineRcv, rec[2]);
                const int sn = (rec[3] >> 6) & 1;
                const int dn = (rec[3] >> 7) & 1;
                const int en = rec[3] & 0x3F;
                // The first record has no predecessor in its segment, so it just loads d, s and e.
                if (k > 0) {
                    if (dn == 1 && sn == 0)
                        mixed = 1;
                    if (dn != d)
                        data.AddDeviceSpeedStretch(p, d ? 1 : 2);
                    if (sn != s) {
                        const BYTE code = s ? 1 : 2;
                        data.AddSamplingStretch(p, code);
                        lower(code);
                    }
                    if (en != e)
                        hardware.push_back({p, e});
                }
                d = dn;
                s = sn;
                e = en;
            }
            // The loop closes a run when the next one begins, so the last run of each kind is
            // closed here.
            data.AddDeviceSpeedStretch(end, d ? 1 : 2);
            const BYTE code = s ? 1 : 2;
            data.AddSamplingStretch(end, code);
            lower(code);
            hardware.push_back({end, e});
        }
        prevEnd = end;
    }

    // Display positions: a sample slower than the fastest sampling takes
    // the rates' ratio of positions.
    data.SetFastestSampling(fastest);
    data.SetDisplayInfo(mixed, samples, trigger);
    if (mixed)
        data.SetDisplayInfo(mixed, data.ComputeDisplayLength(), data.SampleToDisplay(trigger));

    // Events, packets and errors, then what occurs.
    CTAExtractor extractor(data);
    // RecognizeEvents works from these runs, so they must be handed over first.
    extractor.SetHardwareEvents(std::move(hardware));
    extractor.RecognizeEvents();
    extractor.CheckPacketGaps();
    BuildReport(data, report);
}

void CTAExtractor::BuildReport(const CTAExtractedData& data, CTAReportData& report)
{
    report.Reset();
    const CTASpeedArray& stretches = data.GetSamplingStretches();
    for (INT_PTR i = 0; i < stretches.GetSize(); ++i)
        report.SetSpeed(stretches.At(i)->GetSpeed(), 1);
    for (int i = 0; i < data.GetEventCount(); ++i) {
        const BYTE code = data.GetEvent(i)->GetCode();
        // Packet events carry their PID as an offset from kPacket; codes below it are plain bus
        // events.
        if (code >= CTAEvent::kPacket)
            report.SetPid(code - CTAEvent::kPacket, 1);
        else
            report.SetEvent(code, 1);
    }
    for (int i = 0; i < data.GetFieldCount(); ++i)
        report.SetField(data.GetField(i)->GetFieldId(), 1);
    for (int kind = 0; kind < CTAExtractedData::kErrorKinds; ++kind)
        if (data.GetErrorCount(kind) > 0)
            report.SetError(kind, 1);
}
