// The recognition passes of the timing extraction: the hardware's event
// codes turned into bus events, the full- and low-speed packets decoded
// from the receiver's runs, and the signalling checks (bit widths, jitter,
// bit stuffing, sync, skew, end-of-packet length, gaps between packets).
#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The packet fields' ids, as the timing document stores them.
using Field = CTAPacketField;

// Error kinds.
enum EErrorKind : BYTE
{
    ErrInvalidEop = 0,
    ErrFalseEop = 1,
    ErrBitWidth = 2,
    ErrBitStuff = 3,
    ErrBadSync = 4,
    ErrJitterNT = 5,
    ErrJitterPT = 6,
    ErrEndToEnd = 7,
    ErrInterPacket = 8,
    ErrSkew = 9,
};

// PIDs.
enum EPid : int
{
    PidOut = 1,
    PidAck = 2,
    PidData0 = 3,
    PidPing = 4,
    PidSof = 5,
    PidNyet = 6,
    PidData2 = 7,
    PidSplit = 8,
    PidIn = 9,
    PidNak = 10,
    PidData1 = 11,
    PidPre = 12,
    PidSetup = 13,
    PidStall = 14,
    PidMData = 15,
};

struct SFieldLayout
{
    BYTE id;
    int bits;  // 0: the Data field, all bits but the last 16
};

// The fields after the PID, by PID.
std::vector<SFieldLayout> fieldLayout(int pid)
{
    switch (pid) {
    case PidOut:
    case PidPing:
    case PidIn:
    case PidSetup:
        return {{Field::FieldCheck, 4}, {Field::FieldDeviceAddress, 7}, {Field::FieldEndpoint, 4},
                {Field::FieldCrc5, 5}};
    case PidAck:
    case PidNyet:
    case PidNak:
    case PidPre:
    case PidStall:
        return {{Field::FieldCheck, 4}};
    case PidData0:
    case PidData2:
    case PidData1:
    case PidMData:
        return {{Field::FieldCheck, 4}, {Field::FieldData, 0}, {Field::FieldCrc16, 16}};
    case PidSof:
        return {{Field::FieldCheck, 4}, {Field::FieldFrame, 11}, {Field::FieldCrc5, 5}};
    case PidSplit:
        return {{Field::FieldCheck, 4}, {Field::FieldHubAddress, 7}, {Field::FieldSC, 1}, {Field::FieldHubPort, 7},
                {Field::FieldS, 1},     {Field::FieldE, 1},          {Field::FieldET, 2}, {Field::FieldCrc5, 5}};
    default:
        return {};
    }
}

bool isData(int pid)
{
    return pid == PidData0 || pid == PidData1 || pid == PidData2 || pid == PidMData;
}

bool isHandshake(int pid)
{
    return pid == PidAck || pid == PidNyet || pid == PidNak || pid == PidStall;
}

// The error a gap between two packets is measured for, and the longest
// gap allowed; none when the pair is not checked.
struct SGapRule
{
    BYTE kind;
    int limit;
};
const SGapRule* gapRule(int previous, int next)
{
    static const SGapRule endToEnd{ErrEndToEnd, 112};
    static const SGapRule interPacket{ErrInterPacket, 270};
    if ((previous == PidOut || previous == PidSetup) && isData(next))
        return &endToEnd;
    if (previous == PidSplit && (next == PidOut || next == PidIn || next == PidSetup))
        return &endToEnd;
    if ((isData(previous) || previous == PidPing) && isHandshake(next))
        return &interPacket;
    if (previous == PidIn && (isData(next) || isHandshake(next)))
        return &interPacket;
    return nullptr;
}

// A bit decoded from the receiver's runs: the sample it is read at and its
// value.
struct SBit
{
    int sample;
    int value;
};

} // namespace

int CTAExtractor::lastSample() const
{
    return std::max(m_data.GetSampleCount() - 1, 0);
}

// The receiver's idle (J) level: 1 on a full-speed device, 0 otherwise.
int CTAExtractor::deviceJLevel(int sample) const
{
    return m_data.GetDeviceSpeedAt(sample) == CTAExtractedData::SpeedFull ? 1 : 0;
}

// --- the hardware-event pass -----------------------------------------------------------

void CTAExtractor::RecognizeEvents()
{
    int stretchStart = 0;
    bool preamble = false;
    BOOL failed = FALSE;
    const int n = static_cast<int>(m_hardware.size());
    for (int i = 0; i < n; ++i) {
        int code = m_hardware[static_cast<size_t>(i)].code;
        int end = m_hardware[static_cast<size_t>(i)].end;
        const int nextCode = i + 1 < n ? m_hardware[static_cast<size_t>(i + 1)].code : -1;
        bool skipNext = false;
        if (!preamble) {
            // A packet run with low-speed sampling after it and full-speed
            // before it is a preamble: the packet ends after its 16 bits.
            if (code == HwPacket && m_data.GetSamplingSpeedAt(end + 16) == CTAExtractedData::SpeedLow &&
                m_data.GetSamplingSpeedAt(end - 16) == CTAExtractedData::SpeedFull) {
                end = FindBitsEnd(stretchStart, end);
                preamble = true;
            } else {
                end = AdjustEventEnd(end, code);
            }
        } else {
            preamble = false;
            if (code == HwEop) {
                const int next = i + 1 < n ? m_hardware[static_cast<size_t>(i + 1)].end : end;
                end = FindIdleAfterPreamble(stretchStart, next);
                code = HwIdle;
                skipNext = true;
            } else if (code == HwIdle) {
                end = FindIdleAfterPreamble(stretchStart, end);
            }
        }
        // Nothing goes back before the stretch: a refined end never lies
        // before the stretch's start less one.
        end = std::max(end, stretchStart - 1);

        bool skip = false;
        switch (code) {
        case HwPacket:
            if (nextCode == HwResume)
                skip = true;
            else if (stretchStart == 0)
                m_data.AddEvent(end, CTAEvent::UnKnown);
            else if (end < stretchStart)
                failed = TRUE;  // no sample left for a packet
            else {
                failed = DecodeFsLsPacket(stretchStart, end) ? FALSE : TRUE;
                CheckSkew(stretchStart, end);
            }
            break;
        case HwEop:
        case HwEopLow:
            if (nextCode == HwPacket)
                skip = true;
            else {
                m_data.AddEvent(end, CTAEvent::EOP);
                if (end >= stretchStart)
                    CheckEop(stretchStart, end, failed);
            }
            break;
        case HwIdle:
            m_data.AddEvent(end, CTAEvent::Idle);
            break;
        case HwSession:
            m_data.AddEvent(end, CTAEvent::Session);
            break;
        case HwResume:
            m_data.AddEvent(end, CTAEvent::Resume);
            if (end >= stretchStart)
                CheckSkew(stretchStart, end);
            break;
        case HwReset:
            if (m_data.GetEventCount() > 0 && m_data.GetEvent(m_data.GetEventCount() - 1)->GetCode() == CTAEvent::KeepAlive)
                m_data.RemoveEventAt(m_data.GetEventCount() - 1);
            m_data.AddEvent(end, CTAEvent::Reset);
            break;
        case HwChirpJ:
            m_data.AddEvent(end, CTAEvent::ChirpJ);
            break;
        case HwChirpK:
            m_data.AddEvent(end, CTAEvent::ChirpK);
            break;
        case HwSrp:
            m_data.AddEvent(end, CTAEvent::SRP);
            break;
        case HwDisconnect:
            if (m_data.GetEventCount() > 0 && m_data.GetEvent(m_data.GetEventCount() - 1)->GetCode() == CTAEvent::Reset)
                m_data.RemoveEventAt(m_data.GetEventCount() - 1);
            m_data.AddEvent(end, CTAEvent::Disconnect);
            break;
        case HwKeepAlive:
            m_data.AddEvent(end, CTAEvent::KeepAlive);
            break;
        case HwConnect:
            m_data.AddEvent(end, CTAEvent::Connect);
            break;
        case HwSuspend:
            m_data.AddEvent(end, CTAEvent::Suspend);
            break;
        default:
            m_data.AddEvent(end, CTAEvent::UnKnown);
            break;
        }
        if (!skip)
            stretchStart = end + 1;
        if (skipNext)
            ++i;
    }
}

// --- end refinements -------------------------------------------------------------------

int CTAExtractor::AdjustEventEnd(int e, int code)
{
    const int last = lastSample();
    const int low = std::max(e - 24, 0);
    const int high = e < last ? std::min(e + 8, last) : e;
    auto se0 = [this](int x) { return m_data.GetDPlus(x) == 0 && m_data.GetDMinus(x) == 0; };
    switch (code) {
    case HwPacket:
        // The sample before the first SE0 run of more than 4 samples.
        for (int x = low; x <= e - 1; ++x) {
            if (!se0(x))
                continue;
            int y = x;
            while (y <= last && se0(y))
                ++y;
            if (y - x > 4)
                return x - 1;
            x = y;
        }
        return e;
    case HwResume: {
        const int k = 1 - deviceJLevel(e);
        for (int x = std::max(e - 16, 0); x <= e - 1; ++x)
            if (m_data.GetRcv(x) == k)
                return x;
        return e;
    }
    case HwEop:
    case HwReset:
    case HwEopLow:
    case HwKeepAlive:
        // Scanning down: the top of the first SE0 run of more than 4.
        for (int x = high; x >= low; --x) {
            if (!se0(x))
                continue;
            int y = x;
            while (y >= 0 && se0(y))
                --y;
            if (x - y > 4)
                return x;
            x = y + 1;
        }
        return high == last ? high : low;
    case HwIdle: {
        const int j = deviceJLevel(e);
        for (int x = low; x <= high - 1; ++x)
            if (m_data.GetRcv(x) != j || se0(x))
                return x - 1;
        return high == last ? high : low;
    }
    default:
        return e;
    }
}

int CTAExtractor::FindBitsEnd(int s, int e)
{
    const int limit = e + 16;
    int bits = 0;
    for (int a = s; a <= limit;) {
        const int end = RunEnd(2, a, limit);
        const int length = end - a;
        if (length >= 6) {
            bits += (length + 1) / kSamplesPerBit;
            const int r = CheckResidue(a, end, kSamplesPerBit, 4);
            if (r >= 8 && r <= 14)
                ++bits;
            if (bits >= 16)
                return end;
        }
        a = end + 1;
    }
    return e;
}

int CTAExtractor::FindIdleAfterPreamble(int s, int e)
{
    int high = 0;
    for (int x = s; x <= e + 15 && x <= lastSample(); ++x) {
        if (m_data.GetRcv(x)) {
            ++high;
            continue;
        }
        if (high > 4)
            return x - 1;
        high = 0;
    }
    return e;
}

// --- the full/low-speed packet ---------------------------------------------------------

BOOL CTAExtractor::DecodeFsLsPacket(int s, int e)
{
    constexpr int spb = kSamplesPerBit;
    const bool full = m_data.GetDeviceSpeedAt(s) == CTAExtractedData::SpeedFull;
    const int tolerance = 5;
    const int jitterTolerance = full ? 4 : 7;

    // The bus clock: the first 7 samples of every cell.
    for (int c = s; c < e; c += spb)
        m_data.AddClockPhase(c, c + 6);

    // Bits from the receiver's runs: each run is a 0 (the change) and then
    // a 1 for every further cell (NRZI); after six 1s the next change is a
    // stuffed bit.
    std::vector<SBit> bits;
    int ones = 0;
    int previousStart = -1;
    for (int a = s; a <= e;) {
        const int end = RunEnd(2, a, e);
        const int length = end - a;
        const int start = a;
        a = end + 1;
        if (length < 3)
            continue;  // a glitch
        if (previousStart >= 0)
            CheckPairedJitter(previousStart, end, spb, jitterTolerance);
        previousStart = start;
        const int r = CheckResidue(start, end, spb, tolerance);
        const int n = (length + 1) / spb + (r >= 10 && r <= 14 ? 1 : 0);
        if (n > 1)
            m_data.AddOneBits(start + spb, end);
        if (n >= 8)
            for (int k = 1; k <= (n - 1) / 6; ++k) {
                const int at = start + 105 + 90 * (k - 1);
                m_data.AddError(at, at + spb, ErrBitStuff);
            }
        int first = 0;
        if (ones >= 6) {
            ones = 0;
            if (n == 1)
                continue;  // the stuffed zero
            first = 1;
        }
        for (int k = first; k < n; ++k) {
            const int at = k == n - 1 ? end : start + spb * (k + 1) - 1;
            const int value = m_data.IsOneBit(at) ? 1 : 0;
            bits.push_back({at, value});
            ones = value ? ones + 1 : 0;
        }
    }
    if (bits.size() < 12)
        return FALSE;

    auto valueOf = [&](size_t from, int count) {
        int v = 0;
        for (int i = 0; i < count; ++i)
            v |= bits[from + static_cast<size_t>(i)].value << i;
        return v;
    };
    CByteArray bytes;
    const int sync = valueOf(0, 8);
    bytes.Add(static_cast<BYTE>(sync));
    m_data.AddPacketField(s, bits[7].sample, Field::FieldSynch, &bytes);
    if (sync != 0x80)
        m_data.AddError(s, bits[7].sample, ErrBadSync);
    const int pid = valueOf(8, 4);
    bytes.RemoveAll();
    bytes.Add(static_cast<BYTE>(pid));
    m_data.AddPacketField(bits[7].sample + 1, bits[11].sample, Field::FieldPid, &bytes);
    m_data.AddPacketEvent(e, static_cast<BYTE>(pid));

    size_t at = 12;
    int fieldStart = bits[11].sample + 1;
    for (const SFieldLayout& layout : fieldLayout(pid)) {
        const int remaining = static_cast<int>(bits.size() - at);
        const int n = layout.id == Field::FieldData ? remaining - 16 : layout.bits;
        if (n < 0 || n > remaining) {
            m_data.AddPacketField(fieldStart, e, layout.id);
            return FALSE;
        }
        bytes.RemoveAll();
        int current = 0;
        if (layout.id == Field::FieldCrc5 || layout.id == Field::FieldCrc16) {
            // Transmission order, the first bit the most significant.
            for (int k = 0; k < n; ++k) {
                current |= bits[at + static_cast<size_t>(k)].value << ((n - 1 - k) % 8);
                if (k % 8 == 7 || k == n - 1) {
                    bytes.Add(static_cast<BYTE>(current));
                    current = 0;
                }
            }
        } else {
            // The most significant byte first, bit 0 the earliest bit.
            for (int k = n - 1; k >= 0; --k) {
                current |= bits[at + static_cast<size_t>(k)].value << (k % 8);
                if (k % 8 == 0) {
                    bytes.Add(static_cast<BYTE>(current));
                    current = 0;
                }
            }
        }
        const int fieldEnd = n > 0 ? bits[at + static_cast<size_t>(n) - 1].sample : fieldStart - 1;
        m_data.AddPacketField(fieldStart, fieldEnd, layout.id, &bytes);
        at += static_cast<size_t>(n);
        fieldStart = fieldEnd + 1;
    }

    // Bits left over after the layout: the packet ends at its last bit used
    // and is reported as not decoded cleanly.
    const int lastUsed = bits[at - 1].sample;
    if (pid == PidPre || e - lastUsed < 7)
        return TRUE;
    m_data.SetLastEventEnd(lastUsed);
    m_data.RemoveErrorsAfter(lastUsed);
    return FALSE;
}

// --- checks ----------------------------------------------------------------------------

int CTAExtractor::RunEnd(int mode, int a, int limit)
{
    if (mode == 2) {
        const int level = m_data.GetRcv(a);
        for (int x = a + 1; x <= limit; ++x)
            if (m_data.GetRcv(x) != level)
                return x - 1;
        return limit;
    }
    const int line = mode == 0 ? CTAExtractedData::LineDPlus : CTAExtractedData::LineDMinus;
    const int level = m_data.GetBit(line, a);
    // The first real change: a different level at a + 1 or a + 2 is
    // ignored.
    int c = a + 3;
    while (c <= limit && m_data.GetBit(line, c) == level)
        ++c;
    if (c > limit)
        return limit;
    if (c == limit)
        return c - 1;
    // The line settles where two samples in a row agree.
    for (int x = c + 1; x <= limit; ++x)
        if (m_data.GetBit(line, x - 1) == m_data.GetBit(line, x))
            return x - 2;
    return c - 1;
}

int CTAExtractor::CheckResidue(int a, int e, int spb, int tolerance)
{
    const int r = (e - a + 1) % spb;
    if (r < 2)
        return r + spb;
    if (r >= spb - 1)
        return r;
    const bool changes = e < lastSample() && m_data.GetRcv(e + 1) != m_data.GetRcv(e);
    if (r > tolerance) {
        if (r >= spb - tolerance) {
            if (changes)
                m_data.AddError(e + 1, e - r + spb, ErrJitterNT);
            return r;
        }
        m_data.AddError(e - r + 1, e, ErrBitWidth);
        return r + spb;
    }
    if (changes)
        m_data.AddError(e - r, e, ErrJitterNT);
    return r + spb;
}

void CTAExtractor::CheckPairedJitter(int a, int e, int spb, int tolerance)
{
    if (e >= lastSample() || m_data.GetRcv(e + 1) == m_data.GetRcv(e))
        return;
    const int r = (e - a + 1) % spb;
    if (r <= 1 || r >= spb - 1)
        return;
    if (r <= tolerance)
        m_data.AddError(e - r, e, ErrJitterPT);
    else if (r >= spb - tolerance)
        m_data.AddError(e + 1, e - r + spb, ErrJitterPT);
}

void CTAExtractor::CheckSkew(int s, int e)
{
    const int last = lastSample();
    bool first = true;
    for (int a = s; a < e;) {
        int plus = RunEnd(0, a, e);
        int minus = RunEnd(1, a, e);
        if (first) {
            // A short first run is the tail of what came before.
            if (plus - a < 5 && plus < e)
                plus = RunEnd(0, plus + 1, e);
            if (minus - a < 5 && minus < e)
                minus = RunEnd(1, minus + 1, e);
            first = false;
        }
        const int early = std::min(plus, minus), late = std::max(plus, minus);
        if (late - early > 2 && late < last &&
            m_data.GetDPlus(plus + 1) != m_data.GetDPlus(plus) && m_data.GetDMinus(minus + 1) != m_data.GetDMinus(minus))
            m_data.AddError(early + 1, late, ErrSkew);
        a = late + 1;
    }
}

void CTAExtractor::CheckEop(int s, int e, BOOL failed)
{
    if (failed)
        m_data.AddError(s, e, ErrFalseEop);
    const double duration = m_data.GetTimeBetween(s, e);
    const bool full = m_data.GetSamplingSpeedAt(s) == CTAExtractedData::SpeedFull;
    const double period = CTAExtractedData::GetPeriod(full ? CTAExtractedData::SpeedFull : CTAExtractedData::SpeedLow);
    const double shortest = (full ? 13 : 14) * period, longest = (full ? 33 : 35) * period;
    // A little slack for the rounding of the periods' sums.
    constexpr double kSlack = 1e-12;
    if (duration < shortest - kSlack || duration > longest + kSlack)
        m_data.AddError(s, e, ErrInvalidEop);
}

// --- gaps between packets --------------------------------------------------------------

void CTAExtractor::CheckPacketGaps()
{
    for (int i = 1; i + 1 < m_data.GetEventCount(); ++i) {
        const CTAEvent* eop = m_data.GetEvent(i);
        const CTAEvent* before = m_data.GetEvent(i - 1);
        const CTAEvent* after = m_data.GetEvent(i + 1);
        if (eop->GetCode() != CTAEvent::EOP || !before->IsPacket() || !after->IsPacket())
            continue;
        const SGapRule* rule = gapRule(before->GetCode() - CTAEvent::kPacket, after->GetCode() - CTAEvent::kPacket);
        const long long gap = static_cast<long long>(after->GetEnd()) - eop->GetEnd();
        if (rule && gap > rule->limit)
            m_data.AddError(eop->GetEnd() + 1, after->GetEnd(), rule->kind);
    }
}
