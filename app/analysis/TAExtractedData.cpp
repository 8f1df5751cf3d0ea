// The timing capture's model: what it answers about a sample, the
// stretches, the event, field and error lists, times and display positions.
#include "app/analysis/TADocument.h"

#include "platform/Archive.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// Keeps a capture as two-level bits, eight samples to a byte, beside lists of records that divide
// or mark the sample axis. Stretches and events store just an end, so each begins after the record
// before it, while clock phases, one-bit runs, fields and errors carry both bounds. Queries find a
// record by binary search, which needs both sorts of list in ascending order. Bus states are
// worked out from the bits and the device speed, and the decoders build on those states. Sampling
// stretches also drive times and display positions, and error rows are cached for one sample at a
// time.
IMPLEMENT_SERIAL(CTAExtractedData, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

// Sampling periods in seconds by speed code: 1.44 GHz, 180 MHz, 22.5 MHz.
constexpr double kPeriods[] = {6.944444444444445e-10, 5.555555555555556e-9, 4.444444444444445e-8};

// The trace's item codes of the bus events 2 to 12 (index: event code).
constexpr int kItemCodeOfEvent[] = {16, 16, 4, 6, 15, 12, 11, 27, 26, 14, 3, 8, 16};

// The sample after a stretch's end (a file may hold any end).
int after(int end)
{
    // Saturates at INT32_MAX, because adding one there would overflow a signed int.
    return end == INT32_MAX ? end : end + 1;
}

} // namespace

CTAExtractedData::CTAExtractedData()
{
    // 0xFF marks an error kind that has no row yet; AssignErrorRows tests for it.
    m_rowMap.fill(0xFF);
}

// --- building ----------------------------------------------------------------------------------------

void CTAExtractedData::AddSample(int line, BYTE samples)
{
    // A line number outside the range is dropped silently. The byte holds eight samples, the
    // earliest in the lowest bit, as GetBit reads them. The sample count does not change here.
    if (line >= LineDPlus && line <= LineRcv)
        m_lines[static_cast<size_t>(line)].Add(samples);
}

void CTAExtractedData::AddClockPhase(int start, int end)
{
    // Appended as it comes. Ranges added out of order need SortRangesByStart before a search by
    // FindRange.
    m_clock.Append(new CTABound(start, end));
}

void CTAExtractedData::AddOneBits(int start, int end)
{
    m_oneBits.Append(new CTABound(start, end));
}

// Takes no start: the stretch begins after the end of the one added before. Callers must add
// stretches with ascending ends, or FindStretch's binary search goes astray.
void CTAExtractedData::AddSamplingStretch(int end, BYTE speed)
{
    m_samplingSpeeds.Append(new CTASpeed(end, speed));
}

void CTAExtractedData::AddDeviceSpeedStretch(int end, BYTE speed)
{
    m_deviceSpeeds.Append(new CTASpeed(end, speed));
}

void CTAExtractedData::AddEvent(int end, BYTE code)
{
    m_events.Append(new CTAEvent(end, code));
}

// Keeps the event list contiguous and ascending while a decoder walks forward. An end that does
// not pass the last event's end changes nothing; otherwise the last event grows or a new one
// begins right behind it.
void CTAExtractedData::AddOrExtendEvent(int end, BYTE code)
{
    CTAEvent* last = m_events.Last();
    if (last) {
        if (end <= last->GetEnd())
            return;
        const BYTE was = last->GetCode();
        // Three cases lengthen the last event: the same code again, an unknown piece after an EOP,
        // and a piece after Idle when the cell just behind it reads SE0. In the last case the new
        // code is discarded, whatever it is.
        if (was == code || (code == CTAEvent::UnKnown && was == CTAEvent::EOP) ||
            (was == CTAEvent::Idle && GetHsBitState(after(end)) == StateSE0)) {
            last->SetEnd(end);
            return;
        }
    }
    AddEvent(end, code);
}

void CTAExtractedData::AddPacketField(int start, int end, BYTE fieldId, const CByteArray* bytes)
{
    m_fields.Append(new CTAPacketField(start, end, fieldId))->SetValue(bytes);
}

void CTAExtractedData::AddError(int start, int end, BYTE kind)
{
    // The kind is an unsigned byte, so one upper bound is enough; a kind beyond the lists is
    // ignored.
    if (kind < kErrorKinds)
        m_errors[kind].Append(new CTAError(start, end, kind));
}

// Judges by the start alone: an error that begins at or before the sample stays, even if it ends
// later. The lists are walked backwards so that a removal does not shift the indices still to be
// visited.
void CTAExtractedData::RemoveErrorsAfter(int sample)
{
    for (CTAErrorArray& list : m_errors)
        for (INT_PTR i = list.GetSize() - 1; i >= 0; --i)
            if (list.At(i)->GetStart() > sample)
                list.RemoveAndDelete(i);
    // The rows may have shown one of them.
    m_rowSlots.fill(nullptr);
    // No sample in the capture equals -1, so the next row query assigns the rows afresh.
    m_nRowSample = -1;
}

// The following event takes over the removed one's samples, since its start comes from the
// previous end. With ends 10, 20 and 30, removing index 1 leaves the last event spanning 11 to 30.
// The index is not checked here.
void CTAExtractedData::RemoveEventAt(int index)
{
    m_events.RemoveAndDelete(index);
}

// Maps one number range onto the separate members: fixed numbers for the six single lists, then
// ListErrors plus the kind for the error lists. Any other number gives null, which ClearList takes
// as nothing to do.
CTARecordArray* CTAExtractedData::list(int number)
{
    switch (number) {
    case ListClock:
        return &m_clock;
    case ListSamplingSpeed:
        return &m_samplingSpeeds;
    case ListDeviceSpeed:
        return &m_deviceSpeeds;
    case ListOneBits:
        return &m_oneBits;
    case ListEvents:
        return &m_events;
    case ListFields:
        return &m_fields;
    default:
        if (number >= ListErrors && number < ListErrors + kErrorKinds)
            return &m_errors[static_cast<size_t>(number - ListErrors)];
        return nullptr;
    }
}

void CTAExtractedData::ClearList(int number)
{
    if (CTARecordArray* records = list(number)) {
        records->DeleteAll();
        // The row slots point at error records that have just been deleted, so they must be
        // emptied with them.
        if (number >= ListErrors) {
            m_rowSlots.fill(nullptr);
            m_nRowSample = -1;
        }
    }
}

// Serialize puts loaded data in place through this exchange, so a member missing here would keep
// its old value after a load. The row slots go along with the error lists they point into.
void CTAExtractedData::Swap(CTAExtractedData& other) noexcept
{
    std::swap(m_rowSlots, other.m_rowSlots);
    std::swap(m_rowKinds, other.m_rowKinds);
    std::swap(m_rowMap, other.m_rowMap);
    std::swap(m_nRowSample, other.m_nRowSample);
    std::swap(m_nSampleCount, other.m_nSampleCount);
    std::swap(m_nTrigger, other.m_nTrigger);
    std::swap(m_nDisplayLength, other.m_nDisplayLength);
    std::swap(m_nDisplayTrigger, other.m_nDisplayTrigger);
    std::swap(m_nFastestSampling, other.m_nFastestSampling);
    std::swap(m_bMixedSampling, other.m_bMixedSampling);
    m_clock.Swap(other.m_clock);
    m_samplingSpeeds.Swap(other.m_samplingSpeeds);
    m_deviceSpeeds.Swap(other.m_deviceSpeeds);
    m_oneBits.Swap(other.m_oneBits);
    m_events.Swap(other.m_events);
    m_fields.Swap(other.m_fields);
    for (size_t k = 0; k < m_errors.size(); ++k)
        m_errors[k].Swap(other.m_errors[k]);
    for (size_t l = 0; l < m_lines.size(); ++l)
        m_lines[l].Swap(other.m_lines[l]);
    std::swap(m_dTimeScale, other.m_dTimeScale);
}

// --- getters ----------------------------------------------------------------------------------------------

const CTAErrorArray* CTAExtractedData::GetErrorList(int kind) const
{
    // Null for an unknown kind; the count and the error searches rely on this check instead of
    // making their own.
    return kind >= 0 && kind < kErrorKinds ? &m_errors[static_cast<size_t>(kind)] : nullptr;
}

int CTAExtractedData::GetErrorCount(int kind) const
{
    const CTAErrorArray* errors = GetErrorList(kind);
    return errors ? static_cast<int>(errors->GetSize()) : 0;
}

const CTASpeed* CTAExtractedData::GetSamplingStretch(int index) const
{
    return index >= 0 && index < m_samplingSpeeds.GetSize() ? m_samplingSpeeds.At(index) : nullptr;
}

const CTAEvent* CTAExtractedData::GetEvent(int index) const
{
    return index >= 0 && index < m_events.GetSize() ? m_events.At(index) : nullptr;
}

const CTAPacketField* CTAExtractedData::GetField(int index) const
{
    return index >= 0 && index < m_fields.GetSize() ? m_fields.At(index) : nullptr;
}

// An index equal to the event count is allowed and gives the sample after the last event. With
// ends 10 and 20, index 2 gives 21; index 0 and anything past the count give 0.
int CTAExtractedData::GetEventStart(int index) const
{
    return index <= 0 || index > m_events.GetSize() ? 0 : after(m_events.At(index - 1)->GetEnd());
}

// Has no upper check: the index may be at most the number of stretches, as the record before it is
// read.
int CTAExtractedData::stretchStart(const CTASpeedArray& stretches, int index) const
{
    return index <= 0 ? 0 : after(stretches.At(index - 1)->GetEnd());
}

// --- searches -------------------------------------------------------------------------------------------

int CTAExtractedData::FindRange(const CTARecordArray& ranges, int sample)
{
    // The ranges must be in order of start and must not overlap; their records are cast to
    // CTABound unchecked. A sample in a gap between two ranges gives -1, as does an empty list.
    INT_PTR lo = 0;
    INT_PTR hi = ranges.GetSize() - 1;
    // Settles the empty list and a sample beyond the last range without a search.
    if (hi < 0 || sample > static_cast<const CTABound*>(ranges[hi])->GetEnd())
        return -1;
    while (lo <= hi) {
        const INT_PTR mid = lo + (hi - lo) / 2;
        const auto* range = static_cast<const CTABound*>(ranges[mid]);
        if (sample < range->GetStart())
            hi = mid - 1;
        else if (sample > range->GetEnd())
            lo = mid + 1;
        else
            return static_cast<int>(mid);
    }
    return -1;
}

// Finds the first stretch whose end is not below the sample. With ends 99 and 199, sample 99 gives
// index 0, 100 gives 1 and 200 gives -1. Starts are not stored, so a negative sample lands in
// stretch 0; callers that care test the capture bounds first.
int CTAExtractedData::FindStretch(const CTARecordArray& stretches, int sample)
{
    INT_PTR lo = 0;
    INT_PTR hi = stretches.GetSize();
    while (lo < hi) {
        const INT_PTR mid = lo + (hi - lo) / 2;
        if (static_cast<const CTASequentialBound*>(stretches[mid])->GetEnd() < sample)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < stretches.GetSize() ? static_cast<int>(lo) : -1;
}

// --- samples and states --------------------------------------------------------------------------------

int CTAExtractedData::GetBit(int line, int sample) const
{
    // An unknown line, a sample outside the capture and a sample whose byte was not stored all
    // read as 1.
    if (line < LineDPlus || line > LineRcv || !inCapture(sample))
        return 1;
    const CByteArray& bytes = m_lines[static_cast<size_t>(line)];
    const INT_PTR at = sample / 8;
    if (at >= bytes.GetSize())
        return 1;
    // The lowest bit is the earliest sample: sample 13 is bit 5 of byte 1.
    return (bytes[at] >> (sample % 8)) & 1;
}

// Turns the two line levels into a bus state, which depends on the device speed in force at the
// sample. Outside the capture the answer is kNone.
BYTE CTAExtractedData::GetLineState(int sample) const
{
    if (!inCapture(sample))
        return kNone;
    const int p = GetDPlus(sample);
    const int m = GetDMinus(sample);
    const BYTE device = GetDeviceSpeedAt(sample);
    // With the lines apart, D+ high means J, except at low speed, where the polarity is reversed
    // and it means K.
    if (p != m)
        return (p == 1) == (device == SpeedLow) ? StateK : StateJ;
    if (p == 0)
        return StateSE0;
    // At high speed both lines reading 1 counts as SE0 too, so SE1 arises just at the other
    // speeds.
    return device == SpeedHigh ? StateSE0 : StateSE1;
}

// Takes the majority of three consecutive samples, which make one high-speed bit cell: 1.44 GHz
// over 480 Mbit/s. One disturbed sample is outvoted; three different states give kNone.
BYTE CTAExtractedData::GetHsBitState(int sample) const
{
    if (!inCapture(sample))
        return kNone;
    // The walk asks this for every cell of a long capture: the device
    // speed is looked up once when the cell lies in one stretch, and the
    // lines' bits are read directly.
    const int last = std::min(sample, INT32_MAX - 2) + 2;
    const int stretch = FindStretch(m_deviceSpeeds, sample);
    // The slow path serves a cell that runs past the capture's end, has no device speed or crosses
    // into another speed stretch. Each sample is then judged by itself, and those outside the
    // capture cast no vote.
    if (last >= m_nSampleCount || stretch < 0 || m_deviceSpeeds.At(stretch)->GetEnd() < last) {
        int counts[4] = {};
        for (int i = 0; i < 3 && sample <= INT32_MAX - i; ++i) {
            const BYTE state = GetLineState(sample + i);
            if (state < 4)
                ++counts[state];
        }
        // Two of three votes can belong to one state at most, so the order of the test does not
        // matter.
        for (BYTE state = StateJ; state <= StateSE1; ++state)
            if (counts[state] >= 2)
                return state;
        return kNone;
    }
    const BYTE device = m_deviceSpeeds.At(stretch)->GetSpeed();
    const CByteArray& plusLine = m_lines[LineDPlus];
    const CByteArray& minusLine = m_lines[LineDMinus];
    // Reads like GetBit, without the capture check: the cell is already known to lie inside. A
    // byte that was not stored still reads as 1.
    auto bit = [](const CByteArray& line, int x) {
        const INT_PTR at = x / 8;
        return at < line.GetSize() ? (line[at] >> (x % 8)) & 1 : 1;
    };
    int counts[4] = {};
    for (int x = sample; x <= last; ++x) {
        const int p = bit(plusLine, x);
        const int m = bit(minusLine, x);
        // The same choice as in GetLineState. Change both together, or a cell's state would depend
        // on which path reads it.
        BYTE state;
        if (p != m)
            state = (p == 1) == (device == SpeedLow) ? StateK : StateJ;
        else if (p == 0)
            state = StateSE0;
        else
            state = device == SpeedHigh ? StateSE0 : StateSE1;
        ++counts[state];
    }
    for (BYTE state = StateJ; state <= StateSE1; ++state)
        if (counts[state] >= 2)
            return state;
    return kNone;
}

// Puts the ranges in the order FindRange needs. Stretches and events are left out: their starts
// follow from their neighbours, so they must be added in order. The row slots stay valid, since
// pointers are reordered and no record is moved.
void CTAExtractedData::SortRangesByStart()
{
    auto sort = [](CTARecordArray& list) {
        CObject** first = list.GetData();
        // An empty list may have no storage at all, and there is nothing to sort.
        if (!first)
            return;
        // Stable, so records with equal starts keep the order in which they were added.
        std::stable_sort(first, first + list.GetSize(), [](const CObject* a, const CObject* b) {
            return static_cast<const CTABound*>(a)->GetStart() < static_cast<const CTABound*>(b)->GetStart();
        });
    };
    sort(m_clock);
    sort(m_oneBits);
    sort(m_fields);
    for (CTAErrorArray& list : m_errors)
        sort(list);
}

// Hands the records themselves to the other object, behind those it already has. The joined lists
// are not sorted here, so they are in order only if the moved ranges start later. Stretches,
// events and samples stay.
void CTAExtractedData::MoveRangesTo(CTAExtractedData& other)
{
    auto move = [](CTARecordArray& from, CTARecordArray& to) {
        for (INT_PTR i = 0; i < from.GetSize(); ++i)
            to.Add(from.GetAt(i));
        // Empties the list without deleting, as the records now belong to the other object.
        from.RemoveAll();
    };
    move(m_clock, other.m_clock);
    move(m_oneBits, other.m_oneBits);
    move(m_fields, other.m_fields);
    for (size_t kind = 0; kind < m_errors.size(); ++kind)
        move(m_errors[kind], other.m_errors[kind]);
    // The slots may point at errors that the other object owns from here on and may delete.
    m_rowSlots.fill(nullptr);
    m_nRowSample = -1;
}

// NRZI decoding: a cell equal to the one three samples earlier is a 1, a change is a 0. The first
// three samples have no full cell before them and give 0. Two cells without a majority compare
// equal and so give 1.
int CTAExtractedData::GetHsBitValue(int sample) const
{
    if (sample < 3)
        return 0;
    return GetHsBitState(sample) == GetHsBitState(sample - 3) ? 1 : 0;
}

// Returns the number of sync cells found from the sample on, 12 to 32, or 0 if there is no sync. A
// count below 32 means that the start of the pattern was lost and the closing pair of K came
// early.
int CTAExtractedData::CheckHsSync(int sample) const
{
    // The 32 cells cover samples 0 to 95 from here. At the limit the very last sample is missing,
    // and the two left in that cell must agree.
    if (sample < 0 || sample > m_nSampleCount - 95)
        return 0;
    // Cells 0 to 29 alternate from K; the first that breaks the
    // alternation must repeat the K before it.
    for (int m = 0; m < 30; ++m) {
        const BYTE expected = m % 2 == 0 ? StateK : StateJ;
        const BYTE state = GetHsBitState(sample + 3 * m);
        if (state == expected)
            continue;
        // K in an odd cell repeats the K before it and ends the sync. If cells 0 to 10 alternate
        // and cell 11 is K, the result is 12; a pair that comes earlier is too short and gives 0.
        return state == StateK && m % 2 == 1 && m + 1 >= 12 ? m + 1 : 0;
    }
    // Cell 29 was J, so a full sync goes on with K in cells 30 and 31.
    return GetHsBitState(sample + 90) == StateK && GetHsBitState(sample + 93) == StateK ? 32 : 0;
}

// Reads eight NRZI cells, lowest bit first, and returns the low four as the PID and the high four
// as the check. It does not compare the two halves; that is left to the caller. On FALSE the
// outputs are untouched. The cells J J K J J K K K give 0xD2: PID 2, check 13.
BOOL CTAExtractedData::DecodeHsPid(int sample, int* pid, int* check) const
{
    int bits = 0;
    // The sync pattern ends in K, so the first PID cell is compared with K.
    BYTE before = StateK;
    for (int i = 0; i < 8; ++i) {
        const BYTE state = GetHsBitState(sample + 3 * i);
        if (state != StateJ && state != StateK)
            return FALSE;
        if (state == before)
            bits |= 1 << i;
        before = state;
    }
    if (pid)
        *pid = bits & 0xF;
    if (check)
        *check = bits >> 4;
    return TRUE;
}

// Walks the cells of a chirp sequence, collects where each chirp ends, then adds the events in one
// go. The result is the sample where the sequence stops: before a chirp of wrong length, at the
// last cell before the bus leaves J and K, or at the stretch's end.
int CTAExtractedData::DecodeChirpSequence(int sample, int stretchEnd, BYTE state)
{
    // Chirps last 40 to 60 microseconds: 19200 to 28800 cells.
    constexpr int kShortest = 19200;
    constexpr int kLongest = 28800;
    // The first chirp may have begun before the given sample, so its count starts at the shortest
    // length and a change of state right away is accepted. Later chirps count from 1.
    int counts[2] = {kShortest, kShortest};  // by state: J, K
    BYTE previous = state;
    std::vector<int> ends;
    int position = sample;
    int stop = -1;
    while (position < stretchEnd) {
        const BYTE s = GetHsBitState(position);
        if (s == StateJ || s == StateK) {
            const BYTE other = s == StateJ ? StateK : StateJ;
            if (previous == s) {
                // A chirp that outlasts the limit ends the walk without its end being collected,
                // so it gets no event.
                if (++counts[s] > kLongest) {
                    stop = position - 3 * (counts[s] + 1);
                    break;
                }
            } else if (previous == other) {
                // The chirp just left was too short, so the stop goes one cell before its
                // beginning. With 10 cells counted and the change at 3000, the chirp began at 2970
                // and the stop is 2967.
                if (counts[other] < kShortest) {
                    stop = position - 3 * (counts[other] + 1);
                    break;
                }
                // The chirp ends at the sample before the first cell of the other state.
                ends.push_back(position - 1);
                counts[s] = 1;
            }
        } else {
            // The bus has left J and K. A last chirp of proper length is still collected; one out
            // of range is cut off as above.
            if ((previous == StateJ || previous == StateK) &&
                (counts[previous] < kShortest || counts[previous] > kLongest)) {
                stop = position - 3 * (counts[previous] + 1);
                break;
            }
            ends.push_back(position - 1);
            stop = position - 3;
            break;
        }
        previous = s;
        position += 3;
    }
    // No stop was set, so the walk reached the stretch's end. A chirp still running there has no
    // collected end and gets no event.
    if (stop < 0)
        stop = stretchEnd;
    // The first end is the first chirp's, of the state the sequence began
    // with; the rest alternate.
    bool k = state == StateK;
    for (int end : ends) {
        AddOrExtendEvent(end, k ? CTAEvent::ChirpK : CTAEvent::ChirpJ);
        k = !k;
    }
    return stop;
}

BYTE CTAExtractedData::GetSamplingSpeedAt(int sample) const
{
    // Only the stretch list decides, not the capture bounds: past the last stretch the speed is
    // kNone, while a negative sample gets the first stretch's speed.
    const int i = FindStretch(m_samplingSpeeds, sample);
    return i < 0 ? kNone : m_samplingSpeeds.At(i)->GetSpeed();
}

BYTE CTAExtractedData::GetDeviceSpeedAt(int sample) const
{
    const int i = FindStretch(m_deviceSpeeds, sample);
    return i < 0 ? kNone : m_deviceSpeeds.At(i)->GetSpeed();
}

// --- events, fields and errors ----------------------------------------------------------------------------

int CTAExtractedData::FindEventIndex(int sample) const
{
    return FindStretch(m_events, sample);
}

BYTE CTAExtractedData::GetEventCodeAt(int sample) const
{
    if (!inCapture(sample))
        return kNone;
    const CTAEvent* event = GetEvent(FindEventIndex(sample));
    return event ? event->GetCode() : kNone;
}

CString CTAExtractedData::GetEventText(int sample, int* flag) const
{
    if (!inCapture(sample))
        return CString();
    // The flag is set to -1 for any sample in the capture, even when no event is found; outside
    // the capture it keeps its value.
    if (flag)
        *flag = -1;
    const CTAEvent* event = GetEvent(FindEventIndex(sample));
    if (!event)
        return CString();
    // A packet has no name of its own here: the text is that of the field under the sample, and
    // empty where no field lies.
    if (event->IsPacket())
        return GetFieldText(sample);
    return tanames::NameOr(tanames::Events(), event->GetCode());
}

CString CTAExtractedData::GetFieldText(int sample) const
{
    const CTAPacketField* field = GetField(FindFieldIndex(sample));
    return field ? field->GetText() : CString();
}

int CTAExtractedData::FindErrorIndex(int kind, int sample) const
{
    const CTAErrorArray* errors = GetErrorList(kind);
    return errors ? FindRange(*errors, sample) : -1;
}

// Compares strictly, so that stepping on from an error's own start reaches the next one and does
// not stay put. The first hit is the nearest just when the list is sorted by start. -1 means none
// in that direction.
int CTAExtractedData::FindNextErrorStart(int kind, int sample, BOOL forward) const
{
    const CTAErrorArray* errors = GetErrorList(kind);
    if (!errors)
        return -1;
    const INT_PTR n = errors->GetSize();
    if (forward) {
        for (INT_PTR i = 0; i < n; ++i)
            if (errors->At(i)->GetStart() > sample)
                return errors->At(i)->GetStart();
    } else {
        for (INT_PTR i = n - 1; i >= 0; --i)
            if (errors->At(i)->GetStart() < sample)
                return errors->At(i)->GetStart();
    }
    return -1;
}

int CTAExtractedData::GetEventMidpoint(int sample) const
{
    const int i = FindEventIndex(sample);
    if (i < 0)
        return sample;
    const long long start = GetEventStart(i);
    const long long end = m_events.At(i)->GetEnd();
    // Halves the distance, not the sum, and rounds down: an event from 11 to 20 gives 15. Without
    // an event the sample itself comes back.
    return static_cast<int>((end - start) / 2 + start);
}

// Gives each error kind present at the sample a display row. The result depends on the sample
// asked before, because kinds present at both keep their row and their text does not jump. If
// kinds A and B hold rows 0 and 1 and at the next sample A is gone and C appears, B stays in 1 and
// C takes 0.
void CTAExtractedData::AssignErrorRows(int sample)
{
    m_nRowSample = sample;
    m_rowSlots.fill(nullptr);
    struct SFound
    {
        BYTE kind;
        const CTAError* error;
    };
    std::array<SFound, kErrorKinds> found{};
    int nFound = 0;
    for (int kind = 0; kind < kErrorKinds; ++kind) {
        const int i = FindErrorIndex(kind, sample);
        if (i >= 0)
            found[static_cast<size_t>(nFound++)] = {static_cast<BYTE>(kind), m_errors[static_cast<size_t>(kind)].At(i)};
    }
    std::array<BYTE, kErrorKinds> rows;
    rows.fill(0xFF);
    auto place = [this, &rows](const SFound& f, BYTE row) {
        rows[f.kind] = row;
        m_rowSlots[row] = f.error;
        m_rowKinds[row] = f.kind;
    };
    // A kind that had a row keeps it.
    for (int i = 0; i < nFound; ++i)
        if (m_rowMap[found[static_cast<size_t>(i)].kind] != 0xFF)
            place(found[static_cast<size_t>(i)], m_rowMap[found[static_cast<size_t>(i)].kind]);
    // The others take the lowest free row.
    for (int i = 0; i < nFound; ++i) {
        const SFound& f = found[static_cast<size_t>(i)];
        if (m_rowMap[f.kind] != 0xFF)
            continue;
        // There are as many rows as kinds and each kind takes one, so a free row exists below
        // kErrorKinds.
        BYTE row = 0;
        while (std::find(rows.begin(), rows.end(), row) != rows.end())
            ++row;
        place(f, row);
    }
    // Replaces the whole map, so a kind absent at this sample loses its row and starts anew when
    // it returns.
    m_rowMap = rows;
}

const CTAError* CTAExtractedData::GetErrorInRow(int row) const
{
    return row >= 0 && row < kErrorKinds ? m_rowSlots[static_cast<size_t>(row)] : nullptr;
}

// Not const, as asking for a new sample reassigns the rows. Redrawing samples in another order can
// therefore place the same errors in other rows.
CString CTAExtractedData::GetErrorRowText(int sample, int row)
{
    if (sample != m_nRowSample)
        AssignErrorRows(sample);
    // Must come before the kind is read: an empty slot may still have the kind of an earlier
    // sample beside it.
    if (!GetErrorInRow(row))
        return CString();
    return tanames::NameOr(tanames::Errors(), m_rowKinds[static_cast<size_t>(row)]);
}

// --- timing and display positions -------------------------------------------------------------------

double CTAExtractedData::GetPeriod(int speed)
{
    // An unknown speed has period 0, so its stretch adds no time. GetSampleAtTime relies on this
    // too.
    return speed >= 0 && speed < 3 ? kPeriods[speed] : 0.0;
}

double CTAExtractedData::GetDisplayTimeBetween(int a, int b) const
{
    if (a == b)
        return 0.0;
    // Display positions are all spaced at the fastest rate, so one period suffices. Subtracting as
    // doubles avoids integer overflow, and the sign follows b minus a.
    return (static_cast<double>(b) - static_cast<double>(a)) * GetPeriod(m_nFastestSampling);
}

// Adds up the time stretch by stretch, each at its own period, and is negative when b lies before
// a. From 98 to 101 with a 1.44 GHz stretch ending at 99 and 180 MHz after it, one step of 0.69 ns
// and one of 5.56 ns give 6.25 ns.
double CTAExtractedData::GetTimeBetween(int a, int b) const
{
    if (a == b)
        return 0.0;
    const long long from = std::min(a, b);
    const long long to = std::max(a, b);
    int i = FindStretch(m_samplingSpeeds, static_cast<int>(from));
    if (i < 0)
        return 0.0;
    double total = 0.0;
    long long current = from;
    for (const int n = GetSamplingStretchCount(); i < n && current < to; ++i) {
        const CTASpeed* stretch = m_samplingSpeeds.At(i);
        // Time past the last stretch is not counted, as there is no period for it.
        const long long last = std::min<long long>(stretch->GetEnd(), to);
        if (last > current)
            total += static_cast<double>(last - current) * GetPeriod(stretch->GetSpeed());
        // The step across the boundary into the next stretch is not counted.
        current = std::max<long long>(current, static_cast<long long>(stretch->GetEnd()) + 1);
    }
    return b < a ? -total : total;
}

// The counterpart of GetTimeBetween: goes forward or back by a time and crosses stretch boundaries
// at no cost, as that one does. From sample 90 in a 1.44 GHz stretch ending at 99, 20 ns uses up
// 6.25 ns, goes on at 100, and at 180 MHz the other 13.75 ns make 2 whole steps: 102.
int CTAExtractedData::GetSampleAtTime(int sample, double seconds) const
{
    if (seconds == 0.0 || std::isnan(seconds))
        return sample;
    const int n = GetSamplingStretchCount();
    if (n == 0)
        return sample;
    const int lastSample = std::max(m_nSampleCount - 1, 0);
    int i = FindStretch(m_samplingSpeeds, sample);
    long long current = sample;
    if (seconds > 0) {
        if (i < 0)
            return lastSample;
        double remaining = seconds;
        for (;;) {
            const CTASpeed* stretch = m_samplingSpeeds.At(i);
            const double period = GetPeriod(stretch->GetSpeed());
            // A stretch of unknown speed has a rest of 0, below any remaining time, and is passed
            // over. The division further down therefore does not meet a period of 0.
            const double rest = static_cast<double>(stretch->GetEnd() - current) * period;
            if (rest < remaining) {
                remaining -= rest;
                if (++i >= n)
                    return lastSample;
                current = static_cast<long long>(stretch->GetEnd()) + 1;
                continue;
            }
            return static_cast<int>(current + static_cast<long long>(remaining / period));
        }
    }
    // Going back from beyond the last stretch starts at that stretch's end; the samples in between
    // take no time.
    if (i < 0) {
        i = n - 1;
        current = std::min<long long>(current, m_samplingSpeeds.At(i)->GetEnd());
    }
    double remaining = -seconds;
    for (;;) {
        const CTASpeed* stretch = m_samplingSpeeds.At(i);
        const double period = GetPeriod(stretch->GetSpeed());
        const double rest = static_cast<double>(current - stretchStart(m_samplingSpeeds, i)) * period;
        // The time reaches back past this stretch's start, so the walk goes on at the end of the
        // one before; past the first stretch it stops at sample 0.
        if (rest < remaining) {
            remaining -= rest;
            if (--i < 0)
                return 0;
            current = m_samplingSpeeds.At(i)->GetEnd();
            continue;
        }
        return static_cast<int>(current - static_cast<long long>(remaining / period));
    }
}

int CTAExtractedData::GetDisplayFactor(BYTE speed) const
{
    // The ratio of the sampling rates: 8 from high to full and from full to
    // low speed, 64 from high to low speed. A speed not known to be slower
    // takes 8, as a slower stretch always did.
    if (speed == m_nFastestSampling)
        return 1;
    // Speed codes rise as the rate falls. Two codes apart, 44.4 ns against 0.694 ns, makes 64; one
    // code apart makes 8.
    if (speed <= SpeedLow && m_nFastestSampling <= SpeedLow && speed > m_nFastestSampling)
        return speed - m_nFastestSampling == 2 ? 64 : 8;
    return 8;
}

// Sums the samples of each stretch times its factor. With ends 99 at the fastest rate and 109 one
// speed slower, the length is 100 + 10 * 8 = 180. A sum beyond int is capped.
int CTAExtractedData::ComputeDisplayLength() const
{
    long long length = 0;
    long long before = -1;
    for (int i = 0, n = GetSamplingStretchCount(); i < n; ++i) {
        const CTASpeed* stretch = m_samplingSpeeds.At(i);
        const long long samples = static_cast<long long>(stretch->GetEnd()) - before;
        if (samples > 0)
            length += samples * GetDisplayFactor(stretch->GetSpeed());
        // A stretch that does not pass the ones before it adds nothing and must not move this mark
        // back, or samples would be counted twice.
        before = std::max<long long>(before, stretch->GetEnd());
    }
    return static_cast<int>(std::min<long long>(length, INT32_MAX));
}

// Finds the sample drawn at a display position, with the place inside a widened sample in sub and
// the widening factor in stretched. Both stay 0 where samples take one position. With 100 samples
// at the fastest rate and a slower stretch of factor 8 behind them, position 125 is sample 103,
// sub 1.
int CTAExtractedData::DisplayToSample(int position, int* sub, int* stretched) const
{
    if (sub)
        *sub = 0;
    if (stretched)
        *stretched = 0;
    if (!m_bMixedSampling || position < 0)
        return position;
    long long first = 0;  // display position of the stretch's first sample
    for (int i = 0, n = GetSamplingStretchCount(); i < n; ++i) {
        const CTASpeed* stretch = m_samplingSpeeds.At(i);
        const long long start = stretchStart(m_samplingSpeeds, i);
        const long long samples = static_cast<long long>(stretch->GetEnd()) - start + 1;
        if (samples <= 0)
            continue;
        const int factor = GetDisplayFactor(stretch->GetSpeed());
        const long long width = samples * factor;
        if (position < first + width) {
            const long long offset = position - first;
            if (factor == 1)
                return static_cast<int>(start + offset);
            if (sub)
                *sub = static_cast<int>(offset % factor);
            if (stretched)
                *stretched = factor;
            return static_cast<int>(start + offset / factor);
        }
        first += width;
    }
    // Positions beyond the last stretch come back unchanged.
    return position;
}

// Gives the first display position of a sample. In the example of DisplayToSample, sample 103
// gives 100 + 3 * 8 = 124, and positions 124 to 131 all lead back to it.
int CTAExtractedData::SampleToDisplay(int sample) const
{
    if (!m_bMixedSampling || sample < 0)
        return sample;
    long long first = 0;
    for (int i = 0, n = GetSamplingStretchCount(); i < n; ++i) {
        const CTASpeed* stretch = m_samplingSpeeds.At(i);
        const long long start = stretchStart(m_samplingSpeeds, i);
        const long long samples = static_cast<long long>(stretch->GetEnd()) - start + 1;
        if (samples <= 0)
            continue;
        const int factor = GetDisplayFactor(stretch->GetSpeed());
        if (sample <= stretch->GetEnd()) {
            const long long at = first + (sample - start) * factor;
            // The product can exceed int in a long slow stretch, so it is computed in 64 bits and
            // clamped.
            return static_cast<int>(std::clamp<long long>(at, INT32_MIN, INT32_MAX));
        }
        first += samples * factor;
    }
    return sample;
}

// --- the link to a packet trace -------------------------------------------------------------------------

int CTAExtractedData::MapItemCode(int itemCode)
{
    // A nonzero second byte marks a packet, whose low byte is added to the packet base. Otherwise
    // the low byte alone chooses the event, and several item codes share one event, so the mapping
    // cannot be reversed.
    if ((itemCode >> 8) & 0xFF)
        return CTAEvent::kPacket + (itemCode & 0xFF);
    switch (itemCode & 0xFF) {
    case 4:
        return CTAEvent::Resume;
    case 6:
        return CTAEvent::Reset;
    case 11:
        return CTAEvent::Disconnect;
    case 12:
        return CTAEvent::KeepAlive;
    case 15:
    case 29:
        return CTAEvent::Suspend;
    case 17:
    case 18:
    case 19:
        return CTAEvent::Session;
    case 20:
    case 21:
        return CTAEvent::Connect;
    case 22:
    case 23:
    case 24:
    case 25:
        return CTAEvent::SRP;
    case 26:
    case 28:
        return CTAEvent::ChirpK;
    case 27:
        return CTAEvent::ChirpJ;
    default:
        return CTAEvent::UnKnown;
    }
}

int CTAExtractedData::GetItemCodeAt(int sample) const
{
    int i = FindEventIndex(sample);
    // EOP and Idle have no item of their own; the event before them stands for the sample.
    while (i >= 0 && (m_events.At(i)->GetCode() == CTAEvent::EOP || m_events.At(i)->GetCode() == CTAEvent::Idle))
        --i;
    if (i < 0)
        return 16;
    const BYTE code = m_events.At(i)->GetCode();
    if (code >= CTAEvent::kPacket)
        return code + 156;
    // The bound keeps the index inside the table for codes between UnKnown and the packets.
    return code <= CTAEvent::UnKnown ? kItemCodeOfEvent[code] : 16;
}

// The search begins with the event that holds the trigger, so the result may lie before the
// trigger itself. If the code maps to no event or none matches, the first event other than EOP and
// Idle is taken; 0 means nothing was found.
int CTAExtractedData::FindItemAfterTrigger(int itemCode) const
{
    const int mapped = MapItemCode(itemCode);
    const int from = FindEventIndex(GetTrigger());
    const int n = GetEventCount();
    if (from < 0)
        return 0;
    if (mapped != CTAEvent::UnKnown)
        for (int i = from; i < n; ++i)
            if (m_events.At(i)->GetCode() == mapped)
                return GetEventStart(i);
    for (int i = from; i < n; ++i) {
        const BYTE code = m_events.At(i)->GetCode();
        if (code != CTAEvent::EOP && code != CTAEvent::Idle)
            return GetEventStart(i);
    }
    return 0;
}

int CTAExtractedData::FindItemFromEnd(int itemCode) const
{
    const int mapped = MapItemCode(itemCode);
    const int n = GetEventCount();
    // Both loops stop at index 1, so the first event is not considered. With no hit the answer is
    // the capture's last sample.
    if (mapped != CTAEvent::UnKnown)
        for (int i = n - 1; i >= 1; --i)
            if (m_events.At(i)->GetCode() == mapped)
                return GetEventStart(i);
    for (int i = n - 1; i >= 1; --i) {
        const BYTE code = m_events.At(i)->GetCode();
        if (code != CTAEvent::EOP && code != CTAEvent::Idle)
            return GetEventStart(i);
    }
    return m_nSampleCount - 1;
}

// Walks from an index in steps of 1 or -1. A start outside the list ends at once with -1, so
// callers need not check neighbours at the edges.
int CTAExtractedData::findNearestOfCode(int from, int mapped, int step) const
{
    for (int i = from; i >= 0 && i < GetEventCount(); i += step)
        if (m_events.At(i)->GetCode() == mapped)
            return i;
    return -1;
}

// Keeps the event at the sample if it has the wanted code, otherwise takes the nearest match on
// either side. With no match the event at the sample stays chosen.
int CTAExtractedData::FindNearestItem(int sample, int itemCode) const
{
    const int mapped = MapItemCode(itemCode);
    int at = FindEventIndex(sample);
    int chosen = at;
    if (at < 0 || m_events.At(at)->GetCode() != mapped) {
        // A sample behind the last event counts as standing just past the list, so the backward
        // search begins with the last event.
        const int here = at < 0 ? GetEventCount() : at;
        const int after = findNearestOfCode(here + 1, mapped, 1);
        const int before = findNearestOfCode(here - 1, mapped, -1);
        if (after >= 0 && before >= 0) {
            // Distances are compared in time, since equal numbers of samples can last differently
            // at other rates. They are measured to the events' starts, and a tie goes to the later
            // one.
            const double toAfter = std::fabs(GetTimeBetween(sample, GetEventStart(after)));
            const double toBefore = std::fabs(GetTimeBetween(sample, GetEventStart(before)));
            chosen = toAfter <= toBefore ? after : before;
        } else if (after >= 0) {
            chosen = after;
        } else if (before >= 0) {
            chosen = before;
        }
    }
    if (chosen <= 0)
        return 0;
    const int start = GetEventStart(chosen);
    if (m_events.At(chosen)->IsPacket()) {
        // A packet is shown from its PID: the field after the one holding
        // the packet's start.
        const int field = FindFieldIndex(start);
        if (const CTAPacketField* pid = GetField(field >= 0 ? field + 1 : -1))
            return pid->GetStart();
    }
    return start;
}

// --- drawing flags ------------------------------------------------------------------------------------------

int CTAExtractedData::GetSpeedFlags(int sample) const
{
    if (!inCapture(sample))
        return 0;
    int flags = FlagContent;
    const BYTE speed = GetSamplingSpeedAt(sample);
    // The test for sample 0 comes first, so the sample before it is not asked for; the end test
    // guards the last sample the same way.
    if (sample == 0 || GetSamplingSpeedAt(sample - 1) != speed)
        flags |= FlagStart;
    if (sample == m_nSampleCount - 1 || GetSamplingSpeedAt(sample + 1) != speed)
        flags |= FlagEnd;
    return flags;
}

int CTAExtractedData::GetLineFlags(int sample) const
{
    if (!inCapture(sample))
        return 0;
    int flags = FlagContent;
    // Compares the raw levels of both lines, not the bus state, so a change of device speed alone
    // draws no edge.
    auto differs = [this, sample](int other) {
        return GetDPlus(other) != GetDPlus(sample) || GetDMinus(other) != GetDMinus(sample);
    };
    if (sample == 0 || differs(sample - 1))
        flags |= FlagStart;
    if (sample == m_nSampleCount - 1 || differs(sample + 1))
        flags |= FlagEnd;
    return flags;
}

int CTAExtractedData::GetEventFlags(int sample) const
{
    if (!inCapture(sample))
        return 0;
    int flags = FlagContent;
    const int i = FindEventIndex(sample);
    if (const CTAEvent* event = GetEvent(i)) {
        if (sample == 0 || sample == GetEventStart(i))
            flags |= FlagStart;
        if (sample == event->GetEnd())
            flags |= FlagEnd;
        // Inside a packet the borders of its fields count as starts and ends as well, so each
        // field is drawn as a box of its own.
        if (event->IsPacket()) {
            flags |= FlagPacket;
            if (const CTAPacketField* field = GetField(FindFieldIndex(sample))) {
                if (sample == field->GetStart())
                    flags |= FlagStart;
                if (sample == field->GetEnd())
                    flags |= FlagEnd;
            }
        }
    }
    // Closes the drawing at the capture's edge even if the event's stored end lies beyond it.
    if (sample == m_nSampleCount - 1)
        flags |= FlagEnd;
    return flags;
}

int CTAExtractedData::GetErrorRowFlags(int sample, int row)
{
    if (!inCapture(sample))
        return 0;
    // The rows must belong to this sample before one is read; the slots hold the errors of the
    // last sample asked for.
    if (sample != m_nRowSample)
        AssignErrorRows(sample);
    const CTAError* error = GetErrorInRow(row);
    if (!error)
        return 0;
    int flags = FlagContent;
    if (sample == 0 || sample == error->GetStart())
        flags |= FlagStart;
    if (sample == error->GetEnd() || sample == m_nSampleCount - 1)
        flags |= FlagEnd;
    return flags;
}

// --- the stream ---------------------------------------------------------------------------------------------

void CTAExtractedData::Serialize(CArchive& ar)
{
    if (!ar.IsStoring()) {
        // Read into fresh data: a record that fails half way changes
        // nothing.
        CTAExtractedData loaded;
        loaded.load(ar);
        // The former contents go into the local object and are destroyed with it.
        Swap(loaded);
        m_rowSlots.fill(nullptr);
        m_rowMap.fill(0xFF);
        m_nRowSample = -1;
        return;
    }
    // The order written here is the file format: load must read the same sequence. The row
    // assignment is not stored, as it follows from the errors.
    for (CByteArray& line : m_lines)
        line.Serialize(ar);
    for (CTARecordArray* records : {static_cast<CTARecordArray*>(&m_clock), static_cast<CTARecordArray*>(&m_samplingSpeeds),
                                    static_cast<CTARecordArray*>(&m_deviceSpeeds), static_cast<CTARecordArray*>(&m_oneBits),
                                    static_cast<CTARecordArray*>(&m_events), static_cast<CTARecordArray*>(&m_fields)})
        records->Serialize(ar);
    for (CTAErrorArray& errors : m_errors)
        errors.Serialize(ar);
    ar << m_nSampleCount << m_nTrigger << m_nDisplayLength << m_nDisplayTrigger << m_nFastestSampling << m_bMixedSampling
       << m_dTimeScale;
}

// Fills this object step by step and may throw midway, so it is meant for a fresh object, as
// Serialize uses it.
void CTAExtractedData::load(CArchive& ar)
{
    for (CByteArray& line : m_lines)
        line.Serialize(ar);
    for (CTARecordArray* records : {static_cast<CTARecordArray*>(&m_clock), static_cast<CTARecordArray*>(&m_samplingSpeeds),
                                    static_cast<CTARecordArray*>(&m_deviceSpeeds), static_cast<CTARecordArray*>(&m_oneBits),
                                    static_cast<CTARecordArray*>(&m_events), static_cast<CTARecordArray*>(&m_fields)})
        records->Serialize(ar);
    for (CTAErrorArray& errors : m_errors)
        errors.Serialize(ar);
    ar >> m_nSampleCount >> m_nTrigger >> m_nDisplayLength >> m_nDisplayTrigger >> m_nFastestSampling >> m_bMixedSampling >>
        m_dTimeScale;
    // A capture holds no fewer than no samples: the positions of its last
    // sample are counted from this number.
    if (m_nSampleCount < 0)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    // A file written when every slower sample took 8 positions: the
    // positions follow the rates' ratio.
    if (m_bMixedSampling) {
        // Needs the stretches, the fastest rate and the mixed flag, so it comes after all reading.
        // The stored length and trigger position are replaced.
        m_nDisplayLength = ComputeDisplayLength();
        m_nDisplayTrigger = SampleToDisplay(m_nTrigger);
    }
}
