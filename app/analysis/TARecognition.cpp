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

// --- the passes, merged ------------------------------------------------------------------

void CTAExtractor::RecognizeEvents()
{
    // Each pass builds its own event list (their rules look at the event
    // recorded just before); the lists are then merged by end sample. Where
    // both passes end an event on the same sample the high-speed pass's is
    // kept: the hardware only marks there that a high-speed stretch ended.
    // The range lists are searched by halving, so the high-speed pass's
    // ranges go out of the way while the other pass reads its one bits,
    // and everything is put in time order at the end.
    recognizeHighSpeed();
    std::vector<std::pair<int, BYTE>> highSpeed;
    for (int i = 0; i < m_data.GetEventCount(); ++i)
        highSpeed.emplace_back(m_data.GetEvent(i)->GetEnd(), m_data.GetEvent(i)->GetCode());
    m_data.ClearList(CTAExtractedData::ListEvents);
    const bool slower = std::any_of(m_hardware.begin(), m_hardware.end(),
                                    [](const SHardwareEvent& e) { return e.code != HwHighSpeedEnd; });
    if (highSpeed.empty()) {
        recognizeHardwareEvents();
        return;
    }
    CTAExtractedData highSpeedRanges;
    if (slower)
        m_data.MoveRangesTo(highSpeedRanges);
    recognizeHardwareEvents();
    if (slower) {
        highSpeedRanges.MoveRangesTo(m_data);
        m_data.SortRangesByStart();
    }
    std::vector<std::pair<int, BYTE>> hardware;
    for (int i = 0; i < m_data.GetEventCount(); ++i)
        hardware.emplace_back(m_data.GetEvent(i)->GetEnd(), m_data.GetEvent(i)->GetCode());
    m_data.ClearList(CTAExtractedData::ListEvents);
    size_t h = 0;
    for (const auto& [end, code] : hardware) {
        while (h < highSpeed.size() && highSpeed[h].first <= end)
            m_data.AddEvent(highSpeed[h].first, highSpeed[h].second), ++h;
        if (m_data.GetEventCount() > 0 && m_data.GetEvent(m_data.GetEventCount() - 1)->GetEnd() >= end)
            continue;
        m_data.AddEvent(end, code);
    }
    for (; h < highSpeed.size(); ++h)
        m_data.AddEvent(highSpeed[h].first, highSpeed[h].second);
}

// --- the high-speed pass ---------------------------------------------------------------

void CTAExtractor::recognizeHighSpeed()
{
    using E = CTAExtractedData;
    constexpr int spb = kHsSamplesPerBit;
    // Run lengths in bit cells.
    constexpr long long kChirpShortest = 19200, kChirpLongest = 28800;      // 40 to 60 us
    constexpr long long kSrpShortest = 2400000, kSrpLongest = 4800000;      // 5 to 10 ms
    constexpr long long kResumeShortest = 9600000;                          // 20 ms
    constexpr long long kSuspendShortest = 1440000;                         // 3 ms

    // The walk's position, the previous cell's state and its run carry over
    // from one high-speed stretch to the next.
    int position = 0;
    BYTE previous = m_data.GetHsBitState(0);
    long long run = 0;
    const int stretches = m_data.GetSamplingStretchCount();
    int stretchBefore = -1;
    for (int i = 0; i < stretches; ++i) {
        const CTASpeed* stretch = m_data.GetSamplingStretch(i);
        const int end = stretch->GetEnd();
        if (stretch->GetSpeed() != E::SpeedHigh) {
            stretchBefore = end;
            continue;
        }
        const bool fullAfter = i + 1 < stretches && m_data.GetSamplingStretch(i + 1)->GetSpeed() == E::SpeedFull;
        // The walk starts at the stretch's first sample (a cell reaching
        // back into a slower stretch would mix two samplings); what the run
        // carried over from before the stretch records nothing before it.
        const int first = stretchBefore + 1;
        position = first;
        auto record = [this, first](int end, BYTE code) {
            if (end >= first)
                m_data.AddOrExtendEvent(end, code);
        };
        // Whole cells only; the last whole cell ends the run there.
        while (position + spb - 1 <= end) {
            const BYTE s = m_data.GetHsBitState(position);
            const bool lastCell = position + 2 * spb - 1 > end;
            if (s == previous && !lastCell) {
                ++run;
                position += spb;
                continue;
            }
            const bool chirp = run >= kChirpShortest && run <= kChirpLongest;
            switch (previous) {
            case E::StateJ:
                if (chirp && s == E::StateK)
                    position = m_data.DecodeChirpSequence(position, end, E::StateJ);
                record(position - 1, run >= kSrpShortest && run <= kSrpLongest ? CTAEvent::SRP
                                                                                                : CTAEvent::UnKnown);
                break;
            case E::StateK:
                if (chirp && s == E::StateJ)
                    position = m_data.DecodeChirpSequence(position, end, E::StateK);
                record(position - 1, run >= kResumeShortest && s == E::StateSE0 ? CTAEvent::Resume
                                                                                                 : CTAEvent::UnKnown);
                break;
            case E::StateSE0:
                // Suspend: 3 ms of SE0 up to the last whole cell of a stretch
                // that a full-speed one follows.
                if (run >= kSuspendShortest && lastCell && fullAfter) {
                    record(end, CTAEvent::Suspend);
                } else if (s == E::StateJ || s == E::StateK || s == E::kNone) {
                    // The packet's first K may start a sample either side
                    // of the cell.
                    int p = position;
                    if (m_data.GetLineState(position) == E::StateSE0)
                        p = position + 1;
                    else if (m_data.GetLineState(position - 1) != E::StateSE0)
                        p = position - 1;
                    int stoppedAt = p;
                    bool decoded = false;
                    for (int offset : {0, -1, 1, 2}) {
                        int at = p + offset;
                        BYTE state = E::kNone;
                        if (DecodeHsPacket(at, state)) {
                            position = at - 2;
                            decoded = true;
                            break;
                        }
                        if (offset == 0)
                            stoppedAt = at;
                    }
                    if (!decoded) {
                        record(p - 1, CTAEvent::Idle);
                        if (stoppedAt != p)
                            record(stoppedAt + 2, CTAEvent::UnKnown);
                        position = stoppedAt - 1;
                    }
                }
                break;
            default:
                break;  // SE1 or no state
            }
            previous = s;
            run = 1;
            position += spb;
        }
        // The stretch closes with idle up to its end.
        record(end, CTAEvent::Idle);
        stretchBefore = end;
    }
}

BOOL CTAExtractor::DecodeHsPacket(int& start, BYTE& state)
{
    using E = CTAExtractedData;
    constexpr int spb = kHsSamplesPerBit;
    state = E::kNone;
    const int sync = m_data.CheckHsSync(start);
    if (sync == 0)
        return FALSE;
    int pid = 0;
    int check = 0;
    const BOOL pidRead = m_data.DecodeHsPid(start + spb * sync, &pid, &check);

    // The end of packet: 8 cells (40 after an SOF) in one state, counted
    // from a change between J and K.
    const int eopCells = pidRead && pid == PidSof ? 40 : 8;
    const int last = m_data.GetSampleCount() - 1;
    BYTE before = start < spb ? static_cast<BYTE>(E::StateK) : m_data.GetHsBitState(start - spb);
    int run = 0;
    int eopEnd = -1;
    for (int x = start; x + spb - 1 <= last; x += spb) {
        const BYTE s = m_data.GetHsBitState(x);
        if (s == E::StateSE0 || s == E::StateSE1) {
            start = x - 1;
            state = s;
            return FALSE;
        }
        if (s == E::StateJ || s == E::StateK) {
            if (s == before)
                run = run > 0 ? run + 1 : 0;
            else
                run = before == E::StateJ || before == E::StateK ? 1 : 0;
        } else {
            run = 0;
        }
        before = s;
        if (run >= eopCells) {
            eopEnd = x + spb - 1;
            break;
        }
    }
    if (eopEnd < 0) {
        start = last;
        return FALSE;
    }
    if (!pidRead || (pid & check) != 0) {
        start = eopEnd;
        return FALSE;
    }

    const int packetEnd = eopEnd - spb * eopCells;
    m_data.AddOrExtendEvent(start - 1, CTAEvent::Idle);
    m_data.AddPacketEvent(packetEnd, static_cast<BYTE>(pid));
    CByteArray bytes;
    for (BYTE b : {0x80, 0x00, 0x00, 0x00})
        bytes.Add(b);
    m_data.AddPacketField(start, start + spb * sync - 1, Field::FieldHSynch, &bytes);
    int cursor = spb * sync;
    bytes.RemoveAll();
    bytes.Add(static_cast<BYTE>(pid));
    m_data.AddPacketField(start + cursor, start + cursor + 4 * spb - 1, Field::FieldPid, &bytes);
    cursor += 4 * spb;
    for (const SFieldLayout& layout : fieldLayout(pid)) {
        const int n =
            layout.id == Field::FieldData ? std::max((eopEnd - start - cursor - 71) / spb, 0) : layout.bits;
        const int first = start + cursor;
        bytes.RemoveAll();
        int current = 0;
        if (layout.id == Field::FieldCrc5 || layout.id == Field::FieldCrc16) {
            // From the last cell back to the first, the first cell the
            // most significant bit; no stuffing.
            const int top = layout.id == Field::FieldCrc5 ? 0x10 : 0x80;
            int read = 0;
            for (int k = n - 1; k >= 0; --k) {
                if (m_data.GetHsBitValue(first + spb * k))
                    current |= top >> (k % 8);
                if (++read % 8 == 0) {
                    bytes.Add(static_cast<BYTE>(current));
                    current = 0;
                }
            }
            if (read % 8 != 0)
                bytes.Add(static_cast<BYTE>(current));
        } else {
            // Forward, bit 0 the earliest; the cell after six ones is a
            // stuffed bit and takes no bit position.
            int taken = 0;
            int ones = 0;
            for (int k = 0; k < n; ++k) {
                const int value = m_data.GetHsBitValue(first + spb * k);
                if (ones == 6) {
                    current |= value << (taken % 8);
                    ones = 0;
                    continue;
                }
                current |= value << (taken % 8);
                ones = value ? ones + 1 : 0;
                if (++taken % 8 == 0) {
                    bytes.Add(static_cast<BYTE>(current));
                    current = 0;
                }
            }
            if (taken % 8 != 0)
                bytes.Add(static_cast<BYTE>(current));
        }
        m_data.AddPacketField(first, first + spb * n - 1, layout.id, &bytes);
        cursor += spb * n;
    }
    m_data.AddEvent(eopEnd, CTAEvent::EOP);
    // The cells of value 1; neighbouring ones share a range (a sample is a
    // one bit all the same, with fewer records).
    int ones = -1;
    int x = start;
    for (; x + spb - 1 <= packetEnd; x += spb) {
        if (x >= spb && m_data.GetHsBitValue(x)) {
            if (ones < 0)
                ones = x;
        } else if (ones >= 0) {
            m_data.AddOneBits(ones, x - 1);
            ones = -1;
        }
    }
    if (ones >= 0)
        m_data.AddOneBits(ones, x - 1);
    MarkClock(start, packetEnd, spb);
    start = eopEnd;
    return TRUE;
}

void CTAExtractor::MarkClock(int first, int last, int samplesPerBit)
{
    const int high = std::max(samplesPerBit / 2 - 1, 0);
    for (int c = first; c < last; c += samplesPerBit)
        m_data.AddClockPhase(c, c + high);
}

// --- the hardware-event pass -----------------------------------------------------------

void CTAExtractor::recognizeHardwareEvents()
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
    MarkClock(s, e, spb);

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
    // The extraction records the bus's idle between an end of packet and
    // the next packet as an event of its own; the gap is then measured
    // across it, up to its end (the sample before the next packet starts).
    // A packet right after the end of packet is measured to its own end.
    for (int i = 1; i + 1 < m_data.GetEventCount(); ++i) {
        const CTAEvent* eop = m_data.GetEvent(i);
        const CTAEvent* before = m_data.GetEvent(i - 1);
        if (eop->GetCode() != CTAEvent::EOP || !before->IsPacket())
            continue;
        const CTAEvent* until = m_data.GetEvent(i + 1);
        const CTAEvent* after = until;
        if (until->GetCode() == CTAEvent::Idle) {
            if (i + 2 >= m_data.GetEventCount())
                continue;
            after = m_data.GetEvent(i + 2);
        }
        if (!after->IsPacket())
            continue;
        const SGapRule* rule = gapRule(before->GetCode() - CTAEvent::kPacket, after->GetCode() - CTAEvent::kPacket);
        const long long gap = static_cast<long long>(until->GetEnd()) - eop->GetEnd();
        if (rule && gap > rule->limit)
            m_data.AddError(eop->GetEnd() + 1, until->GetEnd(), rule->kind);
    }
}
