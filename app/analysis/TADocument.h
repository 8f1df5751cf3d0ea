// The timing analyzer's capture as its file keeps it ("tas", a plain
// archive without a signature header): the sampled lines, the stretches
// sampled at each speed, the recognised events, packet fields and signalling
// errors, the summary of what occurs, and the link to the packet trace of
// the same run.
//
// This holds what a capture run stores; the recognition of events, packets
// and errors in the samples and the window that shows them are not built
// yet, so their lists are written empty.
#pragma once

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <array>

class CArchive;

// A range of samples, first and last inclusive.
class CTABound : public CObject
{
    DECLARE_SERIAL(CTABound)
public:
    CTABound() = default;
    CTABound(int start, int end) : m_nEnd(end), m_nStart(start) {}
    int GetStart() const { return m_nStart; }
    int GetEnd() const { return m_nEnd; }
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
    CTAEvent() = default;
    CTAEvent(int end, BYTE code) : CTASequentialBound(end), m_nCode(code) {}
    BYTE GetCode() const { return m_nCode; }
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
    CTAPacketField() = default;
    CTAPacketField(int start, int end, BYTE id) : CTABound(start, end), m_nFieldId(id) {}
    BYTE GetFieldId() const { return m_nFieldId; }
    const CByteArray& GetValue() const { return m_value; }
    void SetValue(const CByteArray* value);
    // start, end, field id, a 32-bit byte count and the bytes; reading
    // appends to the value.
    void Serialize(CArchive& ar) override;

private:
    BYTE m_nFieldId = 0;
    CByteArray m_value;
};

// An object array that owns its records.
class CTARecordArray : public CObArray
{
public:
    CTARecordArray() = default;
    CTARecordArray(const CTARecordArray&) = delete;
    CTARecordArray& operator=(const CTARecordArray&) = delete;
    ~CTARecordArray() override { DeleteAll(); }
    void DeleteAll();
};

// What occurs in a capture: 59 flag words (16 PIDs, 13 events, 10 error
// kinds, 16 field ids, 4 speeds).
class CTAReportData : public CObject
{
    DECLARE_SERIAL(CTAReportData)
public:
    static constexpr int kPids = 16, kEvents = 13, kErrors = 10, kFields = 16, kSpeeds = 4;
    static constexpr int kWords = kPids + kEvents + kErrors + kFields + kSpeeds;

    void Reset() { m_words.fill(0); }
    void SetPid(int i, DWORD flag) { set(0, kPids, i, flag); }
    void SetEvent(int i, DWORD flag) { set(kPids, kEvents, i, flag); }
    void SetError(int i, DWORD flag) { set(kPids + kEvents, kErrors, i, flag); }
    void SetField(int i, DWORD flag) { set(kPids + kEvents + kErrors, kFields, i, flag); }
    void SetSpeed(int i, DWORD flag) { set(kPids + kEvents + kErrors + kFields, kSpeeds, i, flag); }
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

// The samples of the three lines and what was derived from them.
class CTAExtractedData : public CObject
{
    DECLARE_SERIAL(CTAExtractedData)
public:
    static constexpr int kErrorKinds = 10;
    enum ELine
    {
        LineDPlus = 0,
        LineDMinus = 1,
        LineRcv = 2,
    };

    // Appends a byte of 8 samples to a line (sample i: bit i mod 8).
    void AddSample(int line, BYTE samples);
    void AddSamplingStretch(int end, BYTE speed);
    void AddDeviceSpeedStretch(int end, BYTE speed);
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

    int GetSampleCount() const { return m_nSampleCount; }
    int GetTrigger() const { return m_nTrigger; }
    int GetDisplayLength() const { return m_nDisplayLength; }
    int GetDisplayTrigger() const { return m_nDisplayTrigger; }
    BYTE GetFastestSampling() const { return m_nFastestSampling; }
    DWORD IsMixedSampling() const { return m_bMixedSampling; }
    double GetTimeScale() const { return m_dTimeScale; }
    const CByteArray& GetLine(int line) const { return m_lines[static_cast<size_t>(line)]; }
    // The sample's bit; 1 outside the capture.
    int GetBit(int line, int sample) const;
    const CTARecordArray& GetSamplingStretches() const { return m_samplingSpeeds; }
    const CTARecordArray& GetDeviceSpeedStretches() const { return m_deviceSpeeds; }
    const CTARecordArray& GetEvents() const { return m_events; }
    const CTARecordArray& GetFields() const { return m_fields; }
    const CTARecordArray& GetErrors(int kind) const { return m_errors[static_cast<size_t>(kind)]; }

    // The three lines, the six lists and the ten error lists as object
    // arrays, then the counts, positions, fastest sampling, mixed flag and
    // time scale.
    void Serialize(CArchive& ar) override;

private:
    int m_nSampleCount = 0;
    int m_nTrigger = 0;
    int m_nDisplayLength = 0;
    int m_nDisplayTrigger = 0;
    BYTE m_nFastestSampling = 0;
    DWORD m_bMixedSampling = 0;
    CTARecordArray m_clock;
    CTARecordArray m_samplingSpeeds;
    CTARecordArray m_deviceSpeeds;
    CTARecordArray m_oneBits;
    CTARecordArray m_events;
    CTARecordArray m_fields;
    std::array<CTARecordArray, kErrorKinds> m_errors;
    std::array<CByteArray, 3> m_lines;
    double m_dTimeScale = 0.0;
};

// A bookmark of the timing window.
struct STABookmark
{
    int position = 0;
    char name[52] = {};
};

// The timing-analyzer document.
class CTADoc : public CObject
{
    DECLARE_SERIAL(CTADoc)
public:
    static constexpr int kMaxBookmarks = 500;

    CTAExtractedData& GetExtractedData() { return m_data; }
    CTAReportData& GetReportData() { return m_report; }
    const CTAExtractedData& GetExtractedData() const { return m_data; }
    const CTAReportData& GetReportData() const { return m_report; }
    void SetTriggerItemCode(WORD code) { m_nTriggerItemCode = code; }
    WORD GetTriggerItemCode() const { return m_nTriggerItemCode; }
    // The packet trace's link identifier (a GUID's 16 bytes); linked from
    // then on.
    void SetLink(const BYTE id[16]);
    void GetLinkId(BYTE id[16]) const;
    BOOL IsLinked() const { return m_bLinked ? TRUE : FALSE; }
    std::vector<STABookmark>& GetBookmarks() { return m_bookmarks; }

    // The extracted data, the report flags, the link id (u32, u16, u16, 8
    // bytes), the trigger item code (u16), the linked flag (u32) and the
    // bookmarks (a u32 count, then 60 bytes each: position, name, and 4
    // bytes of no meaning). A bookmark count above 500 either way reads
    // none.
    void Serialize(CArchive& ar) override;

private:
    CTAExtractedData m_data;
    CTAReportData m_report;
    WORD m_nTriggerItemCode = 0;
    std::array<BYTE, 16> m_linkId{};
    DWORD m_bLinked = 0;
    std::vector<STABookmark> m_bookmarks;
};
