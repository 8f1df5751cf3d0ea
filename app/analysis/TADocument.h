// The timing analyzer's capture as its file keeps it ("tas", a plain
// archive without a signature header): the sampled lines, the stretches
// sampled at each speed, the recognised events, packet fields and signalling
// errors, the summary of what occurs, and the link to the packet trace of
// the same run; with the display state of its window and the program-wide
// display configuration ("TA.cfg").
//
// Every question the timing window asks of a sample (levels, line state,
// speed, the event, field or error there, times, display positions, the
// drawing flags of its rows) is answered here, without a display.
#pragma once

#include "app/analysis/TASearch.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

class CArchive;

// --- name tables -----------------------------------------------------------------------------

// One row per code.
struct STANameRow
{
    int code;
    const char* text;
};

namespace tanames {

// Bus event codes 0 to 12 ("EOP" ... "UnKnown").
std::span<const STANameRow> Events();
// Error kinds 0 to 9.
std::span<const STANameRow> Errors();
// PIDs 0 to 15, and 16 for user-defined items.
std::span<const STANameRow> Pids();
// Packet field ids 0 to 27.
std::span<const STANameRow> Fields();
// The text of a code; nullptr when the table has no row for it.
const char* Find(std::span<const STANameRow> table, int code);
// The text of a code; "UnKnown" when the table has no row for it.
const char* NameOr(std::span<const STANameRow> table, int code);
// "High-Speed", "Full-Speed", "Low-Speed" for 0 to 2, else "Unknown-Speed".
const char* SpeedText(int speed);
// "J", "K", "SE0", "SE1" for line states 0 to 3, else "".
const char* LineStateText(int state);

} // namespace tanames

// --- records ---------------------------------------------------------------------------------

// A range of samples, first and last inclusive.
class CTABound : public CObject
{
    DECLARE_SERIAL(CTABound)
public:
    CTABound() = default;
    CTABound(int start, int end) : m_nEnd(end), m_nStart(start) {}
    int GetStart() const { return m_nStart; }
    int GetEnd() const { return m_nEnd; }
    BOOL Contains(int sample) const { return sample >= m_nStart && sample <= m_nEnd ? TRUE : FALSE; }
    // start, end (32-bit each).
    void Serialize(CArchive& ar) override;

protected:
    int m_nEnd = 0;
    int m_nStart = 0;
};

// A stretch of samples: it begins one sample after the stretch before it.
class CTASequentialBound : public CObject
{
    DECLARE_SERIAL(CTASequentialBound)
public:
    CTASequentialBound() = default;
    explicit CTASequentialBound(int end) : m_nEnd(end) {}
    int GetEnd() const { return m_nEnd; }
    void SetEnd(int end) { m_nEnd = end; }
    void Serialize(CArchive& ar) override;

protected:
    // end (32-bit), then the stretch's byte code.
    void serializeWithCode(CArchive& ar, BYTE& code);
    int m_nEnd = 0;
};

// A bus event (code below 100) or a packet (100 + its PID).
class CTAEvent : public CTASequentialBound
{
    DECLARE_SERIAL(CTAEvent)
public:
    static constexpr BYTE kPacket = 100;
    enum ECode : BYTE
    {
        EOP = 0,
        Idle = 1,
        Resume = 2,
        Reset = 3,
        Suspend = 4,
        KeepAlive = 5,
        Disconnect = 6,
        ChirpJ = 7,
        ChirpK = 8,
        Connect = 9,
        Session = 10,
        SRP = 11,
        UnKnown = 12,
    };
    CTAEvent() = default;
    CTAEvent(int end, BYTE code) : CTASequentialBound(end), m_nCode(code) {}
    BYTE GetCode() const { return m_nCode; }
    BOOL IsPacket() const { return m_nCode >= kPacket ? TRUE : FALSE; }
    void Serialize(CArchive& ar) override { serializeWithCode(ar, m_nCode); }

private:
    BYTE m_nCode = 0;
};

// A stretch at one speed: 0 high, 1 full, 2 low, 3 not yet known.
class CTASpeed : public CTASequentialBound
{
    DECLARE_SERIAL(CTASpeed)
public:
    CTASpeed() = default;
    CTASpeed(int end, BYTE speed) : CTASequentialBound(end), m_nSpeed(speed) {}
    BYTE GetSpeed() const { return m_nSpeed; }
    void Serialize(CArchive& ar) override { serializeWithCode(ar, m_nSpeed); }

private:
    BYTE m_nSpeed = 0;
};

// A signalling error of kind 0 to 9.
class CTAError : public CTABound
{
    DECLARE_SERIAL(CTAError)
public:
    CTAError() = default;
    CTAError(int start, int end, BYTE kind) : CTABound(start, end), m_nKind(kind) {}
    BYTE GetKind() const { return m_nKind; }
    void Serialize(CArchive& ar) override;

private:
    BYTE m_nKind = 0;
};

// A decoded packet field with its value bytes.
class CTAPacketField : public CTABound
{
    DECLARE_SERIAL(CTAPacketField)
public:
    enum EField : BYTE
    {
        FieldHSynch = 0,
        FieldSynch = 1,
        FieldPid = 2,
        FieldCheck = 3,
        FieldDeviceAddress = 4,
        FieldEndpoint = 5,
        FieldFrame = 6,
        FieldData = 7,
        FieldHubAddress = 8,
        FieldSC = 9,
        FieldHubPort = 10,
        FieldS = 11,
        FieldE = 12,
        FieldET = 13,
        FieldCrc5 = 14,
        FieldCrc16 = 15,
    };
    // Longest text GetText gives; a longer one is cut and ends in "...]".
    static constexpr int kMaxText = 100;

    CTAPacketField() = default;
    CTAPacketField(int start, int end, BYTE id) : CTABound(start, end), m_nFieldId(id) {}
    BYTE GetFieldId() const { return m_nFieldId; }
    const CByteArray& GetValue() const { return m_value; }
    // Empties the value, then copies the bytes given (none: stays empty).
    void SetValue(const CByteArray* value);
    // The field as the diagram shows it: its name ("DevAddr" for the device
    // address), the PID's name for the PID field, then "[0x" and the bytes
    // in hex (the Data field's from the last to the first) and "]".
    CString GetText() const;
    // start, end, field id, a 32-bit byte count and the bytes; reading
    // appends to the value.
    void Serialize(CArchive& ar) override;

private:
    BYTE m_nFieldId = 0;
    CByteArray m_value;
};

// An object array that owns its records, all of one class. Reading takes
// only records of that class, each new (no reference to an object read
// before), so every record has exactly one owner.
class CTARecordArray : public CObArray
{
public:
    explicit CTARecordArray(const CRuntimeClass* holds) : m_pHolds(holds) {}
    CTARecordArray(const CTARecordArray&) = delete;
    CTARecordArray& operator=(const CTARecordArray&) = delete;
    ~CTARecordArray() override { DeleteAll(); }
    void DeleteAll();
    void RemoveAndDelete(INT_PTR index);
    const CRuntimeClass* GetRecordClass() const { return m_pHolds; }
    // A 16-bit count (0xFFFF and 32 bits from 0xFFFF on), then each record
    // with its class tag.
    void Serialize(CArchive& ar) override;

private:
    const CRuntimeClass* m_pHolds;
};

template <class T, CRuntimeClass* Holds>
class CTATypedArray : public CTARecordArray
{
public:
    CTATypedArray() : CTARecordArray(Holds) {}
    T* At(INT_PTR i) const { return static_cast<T*>(GetAt(i)); }
    T* Last() const { return IsEmpty() ? nullptr : static_cast<T*>(GetAt(GetSize() - 1)); }
    T* Append(T* record)
    {
        Add(record);
        return record;
    }
};

using CTABoundArray = CTATypedArray<CTABound, RUNTIME_CLASS(CTABound)>;
using CTASpeedArray = CTATypedArray<CTASpeed, RUNTIME_CLASS(CTASpeed)>;
using CTAEventArray = CTATypedArray<CTAEvent, RUNTIME_CLASS(CTAEvent)>;
using CTAPacketFieldArray = CTATypedArray<CTAPacketField, RUNTIME_CLASS(CTAPacketField)>;
using CTAErrorArray = CTATypedArray<CTAError, RUNTIME_CLASS(CTAError)>;

// What occurs in a capture: 59 flag words (16 PIDs, 13 events, 10 error
// kinds, 16 field ids, 4 speeds).
class CTAReportData : public CObject
{
    DECLARE_SERIAL(CTAReportData)
public:
    static constexpr int kPids = 16, kEvents = 13, kErrors = 10, kFields = 16, kSpeeds = 4;
    static constexpr int kWords = kPids + kEvents + kErrors + kFields + kSpeeds;

    CTAReportData() = default;
    CTAReportData& operator=(const CTAReportData& other)
    {
        m_words = other.m_words;
        return *this;
    }
    void Reset() { m_words.fill(0); }
    void SetPid(int i, DWORD flag) { set(0, kPids, i, flag); }
    void SetEvent(int i, DWORD flag) { set(kPids, kEvents, i, flag); }
    void SetError(int i, DWORD flag) { set(kPids + kEvents, kErrors, i, flag); }
    void SetField(int i, DWORD flag) { set(kPids + kEvents + kErrors, kFields, i, flag); }
    void SetSpeed(int i, DWORD flag) { set(kPids + kEvents + kErrors + kFields, kSpeeds, i, flag); }
    DWORD GetPid(int i) const { return get(0, kPids, i); }
    DWORD GetEvent(int i) const { return get(kPids, kEvents, i); }
    DWORD GetError(int i) const { return get(kPids + kEvents, kErrors, i); }
    DWORD GetField(int i) const { return get(kPids + kEvents + kErrors, kFields, i); }
    DWORD GetSpeed(int i) const { return get(kPids + kEvents + kErrors + kFields, kSpeeds, i); }
    DWORD GetWord(int i) const { return i >= 0 && i < kWords ? m_words[static_cast<size_t>(i)] : 0; }
    void Serialize(CArchive& ar) override;

private:
    void set(int base, int size, int i, DWORD flag)
    {
        if (i >= 0 && i < size)
            m_words[static_cast<size_t>(base + i)] |= flag;
    }
    DWORD get(int base, int size, int i) const
    {
        return i >= 0 && i < size ? m_words[static_cast<size_t>(base + i)] : 0;
    }
    std::array<DWORD, kWords> m_words{};
};

// --- the extracted data ---------------------------------------------------------------------

// The samples of the three lines and what was derived from them.
//
// Sample positions are 32-bit indices, 0 the first sample. Display
// positions lay all samples on one axis whose unit is the period of the
// fastest sampling in the capture: in a capture of mixed sampling a sample
// taken at a slower rate takes the rates' ratio of positions (8, or 64 for
// a low-speed sample under high-speed sampling).
class CTAExtractedData : public CObject
{
    DECLARE_SERIAL(CTAExtractedData)
public:
    static constexpr int kErrorKinds = 10;
    static constexpr BYTE kNone = 255;
    enum ELine
    {
        LineDPlus = 0,
        LineDMinus = 1,
        LineRcv = 2,
    };
    enum ELineState : BYTE
    {
        StateJ = 0,
        StateK = 1,
        StateSE0 = 2,
        StateSE1 = 3,
    };
    enum ESpeed : BYTE
    {
        SpeedHigh = 0,
        SpeedFull = 1,
        SpeedLow = 2,
        SpeedUnknown = 3,
    };
    // The lists ClearList names.
    enum EList
    {
        ListClock = 0,
        ListSamplingSpeed = 1,
        ListDeviceSpeed = 2,
        ListOneBits = 3,
        ListEvents = 4,
        ListFields = 5,
        ListErrors = 6,  // 6 to 15: error kinds 0 to 9
    };
    // Drawing flags of a row at a sample.
    enum EFlag
    {
        FlagStart = 1,
        FlagContent = 2,
        FlagEnd = 4,
        FlagPacket = 8,
    };

    CTAExtractedData();

    // --- building ---
    // Appends a byte of 8 samples to a line (sample i: bit i mod 8).
    void AddSample(int line, BYTE samples);
    void AddClockPhase(int start, int end);
    void AddOneBits(int start, int end);
    void AddSamplingStretch(int end, BYTE speed);
    void AddDeviceSpeedStretch(int end, BYTE speed);
    void AddEvent(int end, BYTE code);
    void AddPacketEvent(int end, BYTE pid) { AddEvent(end, static_cast<BYTE>(CTAEvent::kPacket + pid)); }
    // Lengthens the last event when it has the same code, when an unknown
    // stretch follows an EOP, or when Idle goes on into a high-speed SE0;
    // otherwise appends. An end at or before the last event's end adds
    // nothing (the event would be empty or out of time order).
    void AddOrExtendEvent(int end, BYTE code);
    void AddPacketField(int start, int end, BYTE fieldId, const CByteArray* bytes = nullptr);
    void AddError(int start, int end, BYTE kind);
    // Deletes the errors of every kind that start after the sample.
    void RemoveErrorsAfter(int sample);
    void RemoveEventAt(int index);
    // Moves the end of the last event (nothing when there is none).
    void SetLastEventEnd(int end)
    {
        if (CTAEvent* last = m_events.Last())
            last->SetEnd(end);
    }
    // Empties one list (EList; 6 + kind for an error list).
    void ClearList(int list);
    // Puts the range lists (clock, one bits, fields, errors) in order of
    // their starts, keeping the order of equal starts: passes over
    // different stretches append them out of time order.
    void SortRangesByStart();
    // Appends the range records (clock, one bits, fields, errors) to
    // other's lists, which then own them, and empties these lists.
    void MoveRangesTo(CTAExtractedData& other);
    void SetSampleCount(int n) { m_nSampleCount = n; }
    void SetTrigger(int sample) { m_nTrigger = sample; }
    void SetDisplayInfo(DWORD mixed, int length, int trigger)
    {
        m_bMixedSampling = mixed;
        m_nDisplayLength = length;
        m_nDisplayTrigger = trigger;
    }
    void SetFastestSampling(BYTE code) { m_nFastestSampling = code; }
    void SetTimeScale(double scale) { m_dTimeScale = scale; }
    // Trades every field with other's.
    void Swap(CTAExtractedData& other) noexcept;

    // --- getters ---
    int GetSampleCount() const { return m_nSampleCount; }
    // The trigger sample; 1 when it is 0.
    int GetTrigger() const { return m_nTrigger == 0 ? 1 : m_nTrigger; }
    int GetDisplayLength() const { return m_nDisplayLength; }
    int GetDisplayTrigger() const { return m_nDisplayTrigger; }
    BYTE GetFastestSampling() const { return m_nFastestSampling; }
    DWORD IsMixedSampling() const { return m_bMixedSampling; }
    double GetTimeScale() const { return m_dTimeScale; }
    const CByteArray& GetLine(int line) const { return m_lines[static_cast<size_t>(line)]; }
    const CTASpeedArray& GetSamplingStretches() const { return m_samplingSpeeds; }
    const CTASpeedArray& GetDeviceSpeedStretches() const { return m_deviceSpeeds; }
    const CTABoundArray& GetClockPhases() const { return m_clock; }
    const CTABoundArray& GetOneBits() const { return m_oneBits; }
    const CTAEventArray& GetEvents() const { return m_events; }
    const CTAPacketFieldArray& GetFields() const { return m_fields; }
    // The error list of a kind 0 to 9 (nullptr for another kind).
    const CTAErrorArray* GetErrorList(int kind) const;
    int GetErrorCount(int kind) const;
    const CTASpeed* GetSamplingStretch(int index) const;
    int GetSamplingStretchCount() const { return static_cast<int>(m_samplingSpeeds.GetSize()); }
    int GetEventCount() const { return static_cast<int>(m_events.GetSize()); }
    const CTAEvent* GetEvent(int index) const;
    int GetFieldCount() const { return static_cast<int>(m_fields.GetSize()); }
    const CTAPacketField* GetField(int index) const;
    // The first sample of event i (the end of the one before plus one).
    int GetEventStart(int index) const;

    // --- samples and states ---
    // The sample's bit; 1 outside the capture.
    int GetBit(int line, int sample) const;
    int GetDPlus(int sample) const { return GetBit(LineDPlus, sample); }
    int GetDMinus(int sample) const { return GetBit(LineDMinus, sample); }
    int GetRcv(int sample) const { return GetBit(LineRcv, sample); }
    // J, K, SE0 or SE1 by the lines and the device's speed (a low-speed
    // device swaps J and K; in a high-speed stretch SE1 reads as SE0);
    // 255 outside the capture.
    BYTE GetLineState(int sample) const;
    // The line state that holds on at least two of the three samples of a
    // high-speed bit cell from the sample on; 255 when none does.
    BYTE GetHsBitState(int sample) const;
    // The NRZI value of the high-speed bit cell at the sample: 1 when its
    // state is the state of the cell before, 0 otherwise and below sample 3.
    int GetHsBitValue(int sample) const;
    // The length in cells of the high-speed SYNC from the sample (K, J, K,
    // ... ending in two Ks: 32 cells, or at least 12 when it breaks off
    // early with the repeated K); 0 when there is none.
    int CheckHsSync(int sample) const;
    // The PID and its check bits from the 8 cells at the sample (the cell
    // before counts as K); FALSE when a cell is neither J nor K.
    BOOL DecodeHsPid(int sample, int* pid, int* check) const;
    // Follows alternating chirps from the cell at the sample after a first
    // chirp of the given state (J or K) ended, up to the stretch's end,
    // records Chirp_K and Chirp_J events at their ends and returns the
    // sample where the walk stopped.
    int DecodeChirpSequence(int sample, int stretchEnd, BYTE state);
    // The speed of the stretch holding the sample; 255 when none does.
    BYTE GetSamplingSpeedAt(int sample) const;
    BYTE GetDeviceSpeedAt(int sample) const;
    const char* GetSpeedText(int sample) const { return tanames::SpeedText(GetSamplingSpeedAt(sample)); }
    int GetClockLevel(int sample) const { return FindRange(m_clock, sample) >= 0 ? 1 : 0; }
    BOOL IsOneBit(int sample) const { return FindRange(m_oneBits, sample) >= 0 ? TRUE : FALSE; }

    // --- events, fields and errors ---
    // The first event whose end is at or after the sample; -1 after the
    // last.
    int FindEventIndex(int sample) const;
    // 255 outside the capture or with no event.
    BYTE GetEventCodeAt(int sample) const;
    // The packet field's text inside a packet, else the event's name.
    CString GetEventText(int sample, int* flag = nullptr) const;
    int FindFieldIndex(int sample) const { return FindRange(m_fields, sample); }
    CString GetFieldText(int sample) const;
    // The error of that kind holding the sample; -1 when none.
    int FindErrorIndex(int kind, int sample) const;
    // The start of the next (or, backward, the previous) error of a kind;
    // -1 when none.
    int FindNextErrorStart(int kind, int sample, BOOL forward) const;
    int GetEventMidpoint(int sample) const;
    // Gives the errors holding the sample their display rows, each kind
    // keeping the row it had at the sample asked before.
    void AssignErrorRows(int sample);
    // The name of the error kind shown in a row at the sample.
    CString GetErrorRowText(int sample, int row);
    // The error shown in a row after the last assignment (nullptr: none).
    const CTAError* GetErrorInRow(int row) const;

    // --- timing and display positions ---
    static double GetPeriod(int speed);
    // Seconds between two display positions (negative when b is before a).
    double GetDisplayTimeBetween(int a, int b) const;
    // Seconds from sample a to sample b over the sampling stretches
    // (negative when b is before a).
    double GetTimeBetween(int a, int b) const;
    // The sample the given time after (before, when negative) the sample.
    int GetSampleAtTime(int sample, double seconds) const;
    // The display positions a sample of that speed takes: 1 at the fastest
    // sampling, else the rates' ratio (8, or 64 for low under high speed).
    int GetDisplayFactor(BYTE speed) const;
    // The display positions of all sampling stretches.
    int ComputeDisplayLength() const;
    // The sample at a display position; in a slower stretch *stretched is
    // the positions the sample takes and *sub the position within it.
    int DisplayToSample(int position, int* sub = nullptr, int* stretched = nullptr) const;
    int SampleToDisplay(int sample) const;

    // --- the link to a packet trace ---
    // A trace item code as an event code of this capture.
    static int MapItemCode(int itemCode);
    // The trace item code of the event at the sample (EOP and Idle look at
    // the event before).
    int GetItemCodeAt(int sample) const;
    int FindItemAfterTrigger(int itemCode) const;
    int FindItemFromEnd(int itemCode) const;
    int FindNearestItem(int sample, int itemCode) const;

    // --- drawing flags (EFlag); 0 outside the capture ---
    int GetSpeedFlags(int sample) const;
    int GetLineFlags(int sample) const;
    int GetEventFlags(int sample) const;
    int GetErrorRowFlags(int sample, int row);

    // The three lines, the six lists and the ten error lists as object
    // arrays, then the counts, positions, fastest sampling, mixed flag and
    // time scale. Loading reads into fresh lists that replace these only
    // when the whole record was read.
    void Serialize(CArchive& ar) override;

    // The range of a list holding the sample; -1 when none.
    static int FindRange(const CTARecordArray& ranges, int sample);
    // The first stretch whose end is at or after the sample; -1 when none.
    static int FindStretch(const CTARecordArray& stretches, int sample);

private:
    // Reads the stream into this fresh object.
    void load(CArchive& ar);
    BOOL inCapture(int sample) const { return sample >= 0 && sample < m_nSampleCount ? TRUE : FALSE; }
    int stretchStart(const CTASpeedArray& list, int index) const;
    CTARecordArray* list(int number);
    int findNearestOfCode(int from, int mapped, int step) const;

    // The errors shown in display rows 0 to 9 at the row sample, with their
    // kinds, and the row of each kind (0xFF none).
    std::array<const CTAError*, kErrorKinds> m_rowSlots{};
    std::array<BYTE, kErrorKinds> m_rowKinds{};
    std::array<BYTE, kErrorKinds> m_rowMap{};
    int m_nRowSample = -1;
    int m_nSampleCount = 0;
    int m_nTrigger = 0;
    int m_nDisplayLength = 0;
    int m_nDisplayTrigger = 0;
    BYTE m_nFastestSampling = 0;
    DWORD m_bMixedSampling = 0;
    CTABoundArray m_clock;
    CTASpeedArray m_samplingSpeeds;
    CTASpeedArray m_deviceSpeeds;
    CTABoundArray m_oneBits;
    CTAEventArray m_events;
    CTAPacketFieldArray m_fields;
    std::array<CTAErrorArray, kErrorKinds> m_errors;
    std::array<CByteArray, 3> m_lines;
    double m_dTimeScale = 0.0;
};

// --- display state --------------------------------------------------------------------------

// The program-wide display configuration of the timing windows ("TA.cfg").
class CTAViewerConfig : public CObject
{
    DECLARE_SERIAL(CTAViewerConfig)
public:
    static constexpr const char* kFileName = "TA.cfg";
    static constexpr int kSignals = 12;
    static constexpr int kColours = 37;
    static constexpr int kOptions = 7;
    static constexpr int kMinColumnWidth = 1, kMaxColumnWidth = 301;
    static constexpr int kMinRowHeight = 1, kMaxRowHeight = 95;
    // The option words, numbered 1 to 7.
    enum EOption
    {
        OptionWorkingCursor = 1,    // 1 the X cursor, 0 the Y cursor
        OptionBookmarkMovesX = 2,
        OptionBookmarkMovesY = 3,
        OptionShowValues = 4,
        OptionDiffInClocks = 5,
        OptionShowGrid = 6,
        OptionShowSamplingClock = 7,
    };

    CTAViewerConfig();
    // Takes the displayed signals and their count, the row height, option
    // words 1, 4, 5 and 7, the colours and the expanded flags; option words
    // 2, 3 and 6, the column width and the zoom mode stay.
    CTAViewerConfig& operator=(const CTAViewerConfig& other);
    // The 36 default colours (the 33rd stays as it is).
    void SetDefaultColors();

    int GetDisplayedCount() const { return m_nDisplayedCount; }
    void SetDisplayedCount(int count) { m_nDisplayedCount = count; }
    int GetDisplayedEntry(int position) const;
    void SetDisplayedEntry(int position, int signal);
    DWORD GetOption(int number) const;
    void SetOption(int number, DWORD value);
    DWORD GetExpanded(int signal) const;
    void SetExpanded(int signal, DWORD value);
    int GetColumnWidth() const { return m_nColumnWidth; }
    void SetColumnWidth(int width) { m_nColumnWidth = width; }
    int GetRowHeight() const { return m_nRowHeight; }
    void SetRowHeight(int height) { m_nRowHeight = height; }
    COLORREF GetColour(int index) const;
    void SetColour(int index, COLORREF colour);
    int GetZoomMode() const { return m_nZoomMode; }
    void SetZoomMode(int mode) { m_nZoomMode = mode; }

    // The TA.cfg record: displayed count, the displayed signals, option
    // words 5 and 6, column width and row height, option words 1, 4, 7, 2
    // and 3, the zoom mode (a byte), the 37 colours and the 12 expanded
    // flags. A displayed count below 0 or above 12 shows "Invalid Sample
    // file" and reads nothing further; a record that ends early changes
    // nothing and throws.
    void Serialize(CArchive& ar) override;
    // Whether the last record read was refused for its signal count.
    BOOL WasLastReadRefused() const { return m_bRefused ? TRUE : FALSE; }

private:
    void copyAll(const CTAViewerConfig& other);

    std::array<int, kSignals> m_displayed{};
    int m_nDisplayedCount = 8;
    std::array<DWORD, kOptions> m_options{};
    std::array<DWORD, kSignals> m_expanded{};
    int m_nColumnWidth = 60;
    int m_nRowHeight = 30;
    std::array<COLORREF, kColours> m_colours{};
    int m_nZoomMode = 0;
    bool m_bRefused = false;
};

// One signal row of a timing window.
struct CTASignal
{
    enum EKind : WORD
    {
        KindBookmark = 14,
        KindLineState = 15,
        KindNamedStretches = 16,
        KindError = 17,
        KindLevel = 2,
    };
    char name[30] = {};
    WORD kind = 0;
    WORD shown = 1;
    WORD secondSize = 0;
    WORD height = 0;
    DWORD expanded = 0;
};

// A bookmark at a display position, with a name of at most 51 characters.
struct CTABookmark
{
    static constexpr int kNameBytes = 52;
    int position = 0;
    char name[kNameBytes] = {};
    void SetName(const char* text);
};

// The display state of one timing document: its twelve signals and their
// order, its bookmarks, the displayed signals (kept in the program's
// configuration and shared by every timing window) and the zoom's samples
// per column.
class CTASampleDisplayer : public CObject
{
    DECLARE_SERIAL(CTASampleDisplayer)
public:
    enum ESignal
    {
        SignalBusClock = 0,
        SignalBusSpeed = 1,
        SignalDPlus = 2,
        SignalDMinus = 3,
        SignalRcv = 4,
        SignalData = 5,
        SignalLineStatus = 6,
        SignalEvents = 7,
        SignalErrors1 = 8,
        SignalErrors2 = 9,
        SignalErrors3 = 10,
        SignalBookmark = 11,
    };
    static constexpr int kSignals = CTAViewerConfig::kSignals;
    static constexpr int kMaxBookmarks = 500;
    static constexpr int kBookmarkBytes = 60;

    // Without a configuration the displayer keeps one of its own.
    explicit CTASampleDisplayer(CTAViewerConfig* config = nullptr);
    // Takes the signal order, the signals it names and the configuration.
    CTASampleDisplayer& operator=(const CTASampleDisplayer& other);

    // Fills a signal (its expanded flag from the configuration) and adds
    // its index to the signal order.
    void AddSignal(const char* name, WORD kind, WORD shown, WORD secondSize, WORD height, int index);
    // Sets up the twelve signals.
    void SetUpSignals();
    const CTASignal* GetSignal(int index) const;
    int GetOrderEntry(int i) const;
    int GetSignalCount() const { return m_nSignalCount; }

    // The displayed signals: at most 12 entries.
    int GetDisplayedCount() const;
    const CTASignal* GetDisplayedSignal(int position) const;
    int GetDisplayedIndex(int position) const;
    int FindDisplayed(int signal) const;
    BOOL IsDisplayed(int signal) const { return FindDisplayed(signal) >= 0 ? TRUE : FALSE; }
    void AppendDisplayed(int signal);
    // Shifts the entries from the position on one place up; a position
    // past the end appends.
    void InsertDisplayed(int position, int signal);
    void RemoveDisplayed(int position);
    void ClearDisplayed();

    std::vector<CTABookmark>& GetBookmarks() { return m_bookmarks; }
    const std::vector<CTABookmark>& GetBookmarks() const { return m_bookmarks; }
    // The name of the first bookmark at the display position, "" when none.
    CString GetBookmarkName(int position) const;
    void RenameBookmark(const char* oldName, const char* newName);

    int GetSamplesPerColumn() const { return m_nSamplesPerColumn; }
    void SetSamplesPerColumn(int n) { m_nSamplesPerColumn = n > 0 ? n : 1; }
    // The control bar's colour, once the view has set it.
    BOOL HasBarColour() const { return m_bBarColourSet ? TRUE : FALSE; }
    COLORREF GetBarColour() const { return m_crBar; }
    void SetBarColour(COLORREF colour)
    {
        m_crBar = colour;
        m_bBarColourSet = true;
    }
    CTAViewerConfig& GetConfig() { return *m_pConfig; }
    const CTAViewerConfig& GetConfig() const { return *m_pConfig; }

    // The bookmarks: a 32-bit count, then 60 bytes each (position, name and
    // 4 bytes of no meaning, written 0). A count above 500 either way reads
    // none and sets option word 1 of the configuration.
    void Serialize(CArchive& ar) override;
    // Reads the bookmarks into a list of the caller's (Serialize's reading).
    void ReadBookmarks(CArchive& ar, std::vector<CTABookmark>& into);

private:
    std::array<CTASignal, kSignals> m_signals{};
    int m_nSignalCount = 0;
    std::array<int, kSignals> m_order{};
    std::vector<CTABookmark> m_bookmarks;
    COLORREF m_crBar = 0;
    bool m_bBarColourSet = false;
    int m_nSamplesPerColumn = 1;
    std::unique_ptr<CTAViewerConfig> m_ownConfig;
    CTAViewerConfig* m_pConfig;
};

// --- the document ------------------------------------------------------------------------------

// The timing-analyzer document: the capture, the summary, the link to the
// packet trace of the same run and the display state.
class CTADoc : public CObject
{
    DECLARE_SERIAL(CTADoc)
public:
    static constexpr int kMaxBookmarks = CTASampleDisplayer::kMaxBookmarks;

    // The configuration is the program's (not owned); without one the
    // document keeps a configuration of its own.
    explicit CTADoc(CTAViewerConfig* config = nullptr);

    CTAExtractedData& GetExtractedData() { return m_data; }
    CTAReportData& GetReportData() { return m_report; }
    const CTAExtractedData& GetExtractedData() const { return m_data; }
    const CTAReportData& GetReportData() const { return m_report; }
    CTASampleDisplayer& GetDisplay() { return m_display; }
    const CTASampleDisplayer& GetDisplay() const { return m_display; }
    void SetTriggerItemCode(WORD code) { m_nTriggerItemCode = code; }
    WORD GetTriggerItemCode() const { return m_nTriggerItemCode; }
    // The packet trace's link identifier (a GUID's 16 bytes, its words
    // little-endian); linked from then on.
    void SetLink(const BYTE id[16]);
    void SetLink(DWORD data1, WORD data2, WORD data3, DWORD data4Low, DWORD data4High);
    void GetLinkId(BYTE id[16]) const;
    BOOL IsLinked() const { return m_bLinked ? TRUE : FALSE; }
    std::vector<CTABookmark>& GetBookmarks() { return m_display.GetBookmarks(); }
    // The search criteria of this document's window and the search over
    // its extracted data.
    CTASearchCriteria& GetSearchCriteria() { return m_criteria; }
    const CTASearcher& GetSearcher() const { return m_searcher; }

    int GetDisplayLength() const { return m_data.GetDisplayLength(); }
    int GetDisplayTrigger() const { return m_data.GetDisplayTrigger(); }
    int GetSampleCount() const { return m_data.GetSampleCount(); }
    int GetTrigger() const { return m_data.GetTrigger(); }

    // What a signal row shows at a display position: its level (-1 outside
    // the display), its text and its drawing flags (EFlag).
    int GetSignalLevel(int signal, int position) const;
    CString GetSignalText(int signal, int position, int* flag = nullptr);
    int GetEdgeFlags(int signal, int position);
    // Seconds from display position a to b (negative when b is before a).
    double GetTimeBetween(int a, int b) const { return m_data.GetDisplayTimeBetween(a, b); }

    // The extracted data, the report flags, the link id (u32, u16, u16, 8
    // bytes), the trigger item code (u16), the linked flag (u32) and the
    // bookmarks. Loading reads everything into fresh parts that replace the
    // document's only when the whole file was read.
    void Serialize(CArchive& ar) override;

private:
    CTASampleDisplayer m_display;
    CTAExtractedData m_data;
    CTAReportData m_report;
    WORD m_nTriggerItemCode = 0;
    std::array<BYTE, 16> m_linkId{};
    DWORD m_bLinked = 0;
    CTASearchCriteria m_criteria;
    CTASearcher m_searcher{&m_criteria, &m_data};
};
