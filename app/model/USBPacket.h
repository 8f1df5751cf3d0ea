// CUSBPacket: one captured USB packet or one bus event (reset, suspend,
// chirp, an OTG signal and so on), the leaf of the trace item tree.
//
// The same class serves as the packet of an exerciser program, of a trigger
// or search pattern and of a filter, so a packet can carry don't-care bits,
// a name, loop marks and exerciser options beside the captured values.
// Packets take their memory from the packet pool. They are stored in
// archives (Serialize, whose record keeps the version it was read with) and
// copied through a flat byte image (CopyToBuffer / CopyFromBuffer).
//
// Times are kept as 64-bit picoseconds relative to the trace's base time and
// handed out as seconds.
#pragma once

#include "app/model/ConvertBases.h"
#include "app/model/DataPattern.h"
#include "app/model/FixedBlockPool.h"
#include "app/model/ItemNumbers.h"
#include "app/model/RareText.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

class CArchive;
class CDataBlockList;
class CDisplaySettings;

// The raw bytes of a packet: a few in the packet itself (most packets have
// none or a short trailer), more on the heap, all zero when allocated. Like
// a pointer to an array: empty (false) until Allocate.
class CPacketRawBytes
{
public:
    static constexpr size_t kInlineBytes = 8;
    CPacketRawBytes() = default;
    ~CPacketRawBytes() { reset(); }
    CPacketRawBytes(const CPacketRawBytes&) = delete;
    CPacketRawBytes& operator=(const CPacketRawBytes&) = delete;

    // Replaces what it holds by n zero bytes (nothing for 0).
    void Allocate(size_t n)
    {
        reset();
        if (n > kInlineBytes)
            m_where.heap = allocateHeap(n);
        else
            std::memset(m_where.bytes, 0, kInlineBytes);
        m_nSize = n;
    }
    void reset()
    {
        if (m_nSize > kInlineBytes)
            delete[] m_where.heap;
        m_nSize = 0;
    }
    BYTE* get() { return m_nSize == 0 ? nullptr : m_nSize > kInlineBytes ? m_where.heap : m_where.bytes; }
    const BYTE* get() const { return const_cast<CPacketRawBytes*>(this)->get(); }
    BYTE& operator[](size_t i) { return get()[i]; }
    explicit operator bool() const { return m_nSize != 0; }

private:
    static BYTE* allocateHeap(size_t n);
    union {
        BYTE* heap;
        BYTE bytes[kInlineBytes];
    } m_where{};
    size_t m_nSize = 0;
};

class CUSBPacket : public CPooledObject<CUSBPacket>
{
public:
    // Bits of the flags word.
    enum Flags : DWORD
    {
        FlagVBus = 1u << 0,             // VBus flag from the board
        FlagVBusCurrent = 1u << 1,      // VBus current present
        FlagVBusVoltage = 1u << 2,      // VBus voltage present
        FlagHNP = 1u << 3,              // event of OTG host negotiation
        FlagFullHeight = 1u << 4,       // row always drawn at full height
        FlagRowStateSet = 1u << 5,      // FlagRowExpanded is valid
        FlagRowExpanded = 1u << 6,
        FlagDataStateSet = 1u << 7,     // FlagDataExpanded is valid
        FlagTrigger = 1u << 8,          // trigger mark; stored type code valid (non-standard)
        FlagSampling = 1u << 9,         // durations count samples of the sampling clock
        FlagBitStuff = 1u << 10,        // "Has Bit Stuff" of a program's host packet
        FlagHidden = 1u << 11,          // hidden from the viewer (never stored)
        FlagSelected = 1u << 12,        // selected in the viewer (never stored)
        FlagEOP = 1u << 13,             // "Has EOP" of a program's host packet
        FlagDataExpanded = 1u << 14,    // payload over several rows
        FlagHasHSynch = 1u << 15,       // storage presence flags, 15 to 21
        FlagHasBitWidths = 1u << 16,
        FlagHasErrorsLow = 1u << 17,
        FlagHasErrorsHigh = 1u << 18,
        FlagLongDuration = 1u << 19,
        FlagHasSyncDontCare = 1u << 20,
        FlagHasDontCare = 1u << 21,
        FlagBookmark = 1u << 22,
        FlagLoopEnd = 1u << 23,
        FlagLoopStart = 1u << 24,
        FlagHost = 1u << 25,            // sent by the host
        FlagNonStandard = 1u << 26,     // type is code 16 or a stored type code
        FlagPacket = 1u << 27,          // packet (set) or bus event (clear)
        FlagPort2 = 1u << 31
    };
    static constexpr int kSpeedShift = 28;
    static constexpr DWORD kSpeedMask = 7u << kSpeedShift;

    // PID codes, plus the program's own codes 16 and 19.
    enum Pid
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
        PidUserDefined = 16,
        PidNoResponse = 19
    };
    // DATA0, DATA1, DATA2 or MDATA.
    static constexpr bool IsDataPid(int pid)
    {
        return pid == PidData0 || pid == PidData1 || pid == PidData2 || pid == PidMData;
    }

    // Field ids (the packet field-name table; 16 onwards also name further
    // columns of the packet views).
    enum Field
    {
        FieldHSynch = 0,
        FieldSynch = 1,
        FieldPid = 2,
        FieldCheck = 3,
        FieldAddress = 4,
        FieldEndpoint = 5,
        FieldFrame = 6,
        FieldData = 7,
        FieldHubAddress = 8,
        FieldSC = 9,
        FieldHubPort = 10,
        FieldS = 11,
        FieldE = 12,
        FieldET = 13,
        FieldCRC5 = 14,
        FieldCRC16 = 15,
        FieldPort = 16,
        FieldName = 17,
        FieldSpeed = 18,
        FieldType = 19
    };

    // Speed codes.
    enum Speed
    {
        SpeedHigh = 0,
        SpeedFull = 1,
        SpeedLow = 2
    };

    // The newest record version, written by new packets.
    static constexpr BYTE kCurrentVersion = 7;

    // A packet of speed high, port 1, no PID yet (flags 0x0A002460).
    CUSBPacket();
    // The same defaults, then SetPid (code) or, for an event, SetEvent (code).
    CUSBPacket(int code, BOOL bPacket);
    ~CUSBPacket() override;

    // Copies every member but the view-defaults byte, the bookmark-comment
    // flag, the two bits-display switches, the record version, the spare
    // byte and the next-packet link.
    CUSBPacket& operator=(const CUSBPacket& other);

    // Resets every field but the payload, the EOP length and the sampling
    // clock (flags 0x02002460, version 7).
    void Reset();

    // --- kind -------------------------------------------------------------------

    BOOL IsPacket() const { return (m_dwFlags & FlagPacket) ? TRUE : FALSE; }
    // Makes a packet of a PID code (1 to 15, 16 user defined, 19 no response)
    // with the code's default fields and don't-care bits.
    void SetPid(int code);
    // Makes a bus event of an event code.
    void SetEvent(int code);
    // Clears the packet and fills it from the n bytes of a packet as they
    // stood on the wire, PID byte first, at a speed (3: unknown): PID and
    // check nibble, then the PID's fields (CRCs kept in the header's
    // reversed order); the bytes between a data PID and its CRC16, and any
    // byte beyond a PID's fixed fields, become the payload. A packet shorter
    // than its PID's fixed length gets packet error 18 ("Truncated Packet"),
    // a longer one, or a data packet over the largest payload of its PID,
    // packet error 17 ("Packet Size Too Big").
    void SetWireBytes(const BYTE* bytes, int n, int speed);
    // The same from bytes stride apart (byte i at bytes[i * stride]): the
    // bytes of capture records read in place.
    void SetWireBytes(const BYTE* bytes, int n, int speed, size_t stride);
    // The event code of an event; -1 for a packet.
    int GetEventCode() const;
    int GetEvent() const { return GetEventCode(); }
    // -1 for an event; the PID field of a standard packet; for a non-standard
    // packet its stored type code (when set) or 16.
    int GetPid() const;
    // Marks a non-standard packet's stored type code.
    void SetNonStandardPid(int code);
    // The PID of a packet or the code of an event; returns IsPacket().
    BOOL GetTypeCode(int& code) const;
    // 0 for OUT, PING, IN and SETUP; 1 for the data PIDs; 2 for handshakes;
    // 3 for every other code.
    int GetPidKind() const;

    int GetSpeed() const { return static_cast<int>((m_dwFlags & kSpeedMask) >> kSpeedShift); }
    void SetSpeed(int speed)
    {
        m_dwFlags = (m_dwFlags & ~kSpeedMask) | ((static_cast<DWORD>(speed) << kSpeedShift) & kSpeedMask);
    }
    int GetPort() const { return (m_dwFlags & FlagPort2) ? 2 : 1; }
    void SetPort(int port) { setFlag(FlagPort2, port != 1); }

    // --- flags -------------------------------------------------------------------

    BOOL IsHostPacket() const { return testFlag(FlagHost); }
    void SetHostPacket(BOOL b) { setFlag(FlagHost, b); }
    BOOL IsTrigger() const { return testFlag(FlagTrigger); }
    void SetTrigger(BOOL b = TRUE) { setFlag(FlagTrigger, b); }
    void ClearTrigger() { setFlag(FlagTrigger, FALSE); }
    BOOL IsSamplingMode() const { return testFlag(FlagSampling); }
    void SetSamplingMode(BOOL b) { setFlag(FlagSampling, b); }
    BOOL HasBitStuff() const { return testFlag(FlagBitStuff); }
    void SetBitStuff(BOOL b) { setFlag(FlagBitStuff, b); }
    BOOL IsHidden() const { return testFlag(FlagHidden); }
    void SetHidden(BOOL b) { setFlag(FlagHidden, b); }
    BOOL IsSelected() const { return testFlag(FlagSelected); }
    void SetSelected(BOOL b) { setFlag(FlagSelected, b); }
    BOOL HasEOP() const { return testFlag(FlagEOP); }
    void SetEOP(BOOL b) { setFlag(FlagEOP, b); }
    BOOL HasBookmark() const { return testFlag(FlagBookmark); }
    void SetBookmark(BOOL b) { setFlag(FlagBookmark, b); }
    BOOL IsLoopEnd() const { return testFlag(FlagLoopEnd); }
    void SetLoopEnd(BOOL b) { setFlag(FlagLoopEnd, b); }
    BOOL IsLoopStart() const { return testFlag(FlagLoopStart); }
    void SetLoopStart(BOOL b) { setFlag(FlagLoopStart, b); }
    BOOL IsHNP() const { return testFlag(FlagHNP); }
    void SetHNP(BOOL b) { setFlag(FlagHNP, b); }
    BOOL HasVBusFlag() const { return testFlag(FlagVBus); }
    void SetVBusFlag(BOOL b) { setFlag(FlagVBus, b); }
    BOOL HasVBusVoltage() const { return testFlag(FlagVBusVoltage); }
    void SetVBusVoltagePresent(BOOL b) { setFlag(FlagVBusVoltage, b); }
    BOOL HasVBusCurrent() const { return testFlag(FlagVBusCurrent); }
    void SetVBusCurrentPresent(BOOL b) { setFlag(FlagVBusCurrent, b); }
    BOOL IsRowFullHeight() const { return testFlag(FlagFullHeight); }
    void SetRowFullHeight(BOOL b) { setFlag(FlagFullHeight, b); }
    // Bit 0 of the second flags word.
    BOOL HasExtraMark() const { return (m_dwFlags2 & 1u) ? TRUE : FALSE; }
    void SetExtraMark(BOOL b);

    DWORD GetFlags() const { return m_dwFlags; }
    DWORD GetSecondFlags() const { return m_dwFlags2; }

    // --- fields ------------------------------------------------------------------

    // Whether the packet has a field (FALSE for an event).
    BOOL HasField(int id) const;
    // Whether a packet of this PID has a field that its PID decides (not
    // the sync, PID, check, name, type, port and speed fields).
    static BOOL PidHasField(int pid, int id);
    // The value of a field; -1 for an event or an id without a value.
    int GetFieldValue(int id) const;
    // A field's width in bits.
    int GetFieldWidth(int id) const;
    // The text of a field in a display format (0 and 1 decimal, 2 and 3
    // hexadecimal, 4 and 5 binary), don't-care bits as 'X'. Ordinary fields
    // are written most significant bit first and reversed when reverse is
    // set or crcOrder is 0; the CRC fields, which the header keeps in the
    // reverse order, are reversed back when reverse is 0 and crcOrder set.
    CString GetFieldText(int id, int format, BOOL reverse = FALSE, BOOL crcOrder = TRUE) const;
    // Sets a field from decimal, hexadecimal or binary text (the inverse of
    // GetFieldText with its default order); 'X' and 'x' make don't-care
    // bits. FALSE, and nothing changed, for a character the format does not
    // have, an event or a format other than 0 to 5.
    BOOL SetFieldText(int id, const CString& text, int format);
    // Sets a field of the header (0 to 15 but 7) to a number without its
    // text: the same as SetFieldText with the number's decimal text (the
    // field's width of low bits, no don't-care bit). FALSE, and nothing
    // changed, for an event or another id.
    BOOL SetFieldValue(int id, DWORD value);
    // SetFieldText from binary digits.
    BOOL SetFieldBits(int id, const CString& bitText);
    // The whole packet as bit text: the sync field (Synch byte for syncKind 0,
    // HSynch for 1), then every present field 2 to 15 in id order (the
    // payload for the data field), each reversed when reverse is set except
    // the CRC fields. Empty for an event.
    CString GetPacketBits(int syncKind, BOOL reverse) const;
    // TRUE when a present field among 0 to 13 (CRC fields excluded) holds a
    // don't-care bit.
    BOOL HasDontCareField() const;

    // The exerciser's bit-width codes (0: 40 %, 1: 60 %, 2: 80 %, 3: 100 % of
    // a bit time) of positions 0 to 31, and of the second group 0 to 7. 255
    // for an event or a position out of range.
    int GetBitWidthCode(int i) const;
    void SetBitWidthCode(int i, int code);
    int GetSecondBitWidthCode(int i) const;
    void SetSecondBitWidthCode(int i, int code);

    // The header value: low word HSynch, high word PID, check and fields.
    ULONGLONG GetHeader() const { return m_nHeader; }
    DWORD GetHeaderHigh() const { return static_cast<DWORD>(m_nHeader >> 32); }
    DWORD GetHeaderLow() const { return static_cast<DWORD>(m_nHeader); }
    ULONGLONG GetDontCareMask() const { return m_pRare ? m_pRare->dontCare : 0; }
    BYTE GetSyncByte() const { return m_nSync; }
    BYTE GetSyncDontCare() const { return m_pRare ? m_pRare->syncDontCare : 0; }

    // --- payload -------------------------------------------------------------------

    CDataPattern& GetPayload() { return m_payload; }
    const CDataPattern& GetPayload() const { return m_payload; }
    // The payload as text in a display format (0 decimal, 2 and 3
    // hexadecimal, 4 and 5 binary, 7 ASCII).
    CString GetDataText(int format) const;
    // Sets the payload from text; FALSE, and nothing changed, for a
    // character the format does not have.
    BOOL SetDataText(const CString& text, int format);
    // The payload's byte count, times 2 for formats 2 and 3, times 8 for 4
    // and 5.
    int GetDataTextLength(int format) const;
    // The collection a payload that refers to a data block takes its bits
    // from; without one the program's data blocks (ModelHost.h) serve.
    void SetDataBlockList(CDataBlockList* list);
    CDataBlockList* GetDataBlockList() const { return rare().dataBlocks; }
    // The payload bytes: those of the referenced data block when the payload
    // refers to one.
    int GetPayloadByteCount() const;
    // Length in bytes on the wire (data: payload + 3); 0 for an event.
    int GetByteCount() const;
    // Largest legal length in bytes for the PID at the packet's speed.
    int GetMaxLength() const;
    // When cleared, storing writes an empty payload.
    void SetPayloadValid(BOOL b) { m_bPayloadValid = b != FALSE; }

    // --- name and bookmark ------------------------------------------------------------

    // The name: the text set, or the decimal text of the number set.
    CString GetName() const;
    // An empty text is ignored.
    void SetName(const CString& name);
    // Names the packet by a number (the trace's running packet or event
    // number); its text is made only when the name is asked for.
    void SetNameNumber(DWORD number)
    {
        // The one number the word cannot hold is kept as its text.
        if (number == itemnumbers::kNone)
            m_strName = itemnumbers::Text(number);
        m_nNameNumber = number;
    }
    // The name as a decimal number; -1 when the name is empty.
    int GetNameNumber() const;
    const CString& GetBookmarkComment() const { return rare().comment; }
    void SetBookmarkComment(const CString& comment);
    // When 0, a record of version 4 or later keeps no bookmark comment.
    void SetKeepBookmarkComment(BOOL b) { m_bKeepComment = b != FALSE; }

    // --- raw trailer -------------------------------------------------------------------

    // The trailer's length in hexadecimal digits (two per byte).
    int GetRawCount() const { return m_nRawCount; }
    // n bytes become the trailer: the count becomes 2n (n is cut to 127)
    // and the buffer of 2n bytes holds them at its start, zeros after.
    void SetRawBytes(const BYTE* bytes, int n);
    // A copy of the whole trailer buffer; count receives its length.
    std::vector<BYTE> GetRawBytes(int& count) const;
    // The trailer bytes (count / 2 of them), each bit-reversed when asked:
    // decimal (format 0) the value of the first eight, first byte lowest;
    // hexadecimal (2, 3) two digits a byte, binary (4, 5) eight digits a
    // byte, in byte order; other formats an empty text.
    CString GetRawBytesText(int format, BOOL reverse) const;
    // Sets the trailer from decimal (0, 7), binary (4, 5) or hexadecimal
    // (2, 3) text. FALSE, and nothing changed, for a character the format
    // does not have or a trailer longer than 127 bytes.
    BOOL SetRawBytesText(const CString& text, int format);

    // --- errors ----------------------------------------------------------------------

    BOOL HasError(int n) const { return (n >= 0 && n < 32 && (m_dwErrors >> n) & 1u) ? TRUE : FALSE; }
    void AddErrors(DWORD mask) { m_dwErrors |= mask; }
    BOOL HasAllErrors(DWORD mask) const { return (m_dwErrors & mask) == mask ? TRUE : FALSE; }
    BOOL HasErrors() const { return m_dwErrors != 0 ? TRUE : FALSE; }
    DWORD GetErrors() const { return m_dwErrors; }
    int GetErrorCount() const;
    // Adds the errors of a PID used at a speed it is not allowed at, then
    // writes the numbers of all set error bits, ascending, into list (room
    // for 32) and their number into count.
    void GetErrorList(WORD* list, int& count);

    // --- times ------------------------------------------------------------------------

    // The clock of the tick setters in Hz; 0 disables them.
    void SetTimeClock(DWORD hz) { m_nTimeClock = hz; }
    DWORD GetTimeClock() const { return m_nTimeClock; }
    void SetTimeTicks(LONGLONG ticks)
    {
        if (m_nTimeClock)
            m_nTime = TicksToPs(ticks, m_nTimeClock);
    }
    void SetDurationTicks(LONGLONG ticks)
    {
        if (m_nTimeClock)
            m_nDuration = TicksToPs(ticks, m_nTimeClock);
    }
    void SetEOPTicks(LONGLONG ticks)
    {
        if (m_nTimeClock)
            m_nEOPLength = TicksToPs(ticks, m_nTimeClock);
    }
    // Ticks of a clock of hz as picoseconds, rounded toward zero.
    static LONGLONG TicksToPs(LONGLONG ticks, DWORD hz)
    {
        // The capture clock of 60 MHz: 10^12 / (60 * 10^6) = 50000 / 3, the
        // same quotient without a division by a variable.
        constexpr LONGLONG kFits = INT64_MAX / 50000;
        if (hz == 60000000 && ticks >= -kFits && ticks <= kFits)
            return ticks * 50000 / 3;
        return ticksToPs(ticks, hz);
    }
    // Stores the start time; returns the end time (GetDuration + seconds).
    double SetTime(double seconds);
    // The start time in picoseconds, exactly.
    void SetTimePs(LONGLONG picoseconds) { m_nTime = picoseconds; }
    // Decimal seconds; spaces are ignored and a value above 999.99999999 is
    // cut to it. FALSE for a text that is not a number.
    BOOL SetTimeText(const CString& text);
    void SetDuration(double seconds);
    BOOL SetDurationText(const CString& text);
    void SetEOPLength(LONGLONG picoseconds) { m_nEOPLength = picoseconds; }
    void SetSamplingClock(DWORD hz) { m_nSamplingClock = hz; }
    DWORD GetSamplingClock() const { return m_nSamplingClock; }

    // Start time in seconds.
    double GetTime() const;
    LONGLONG GetTimePs() const { return m_nTime; }
    // The stored duration in seconds.
    double GetRawDuration() const;
    LONGLONG GetRawDurationPs() const { return m_nDuration; }
    LONGLONG GetEOPLengthPs() const { return m_nEOPLength; }
    // An event's stored duration; a packet's computed from its bytes.
    double GetDuration() const;
    double GetEndTime() const { return GetTime() + GetDuration(); }
    double GetEndTimeWithEOP() const;
    // Duration plus a positive EOP length, never below 0.
    double GetBusTime() const;
    // The stored duration in bit times (samples in sampling mode).
    double GetDurationBits() const;
    // The stored duration times the sampling clock in sampling mode.
    double GetDurationSamples() const;
    // The largest unit (0 s, 1 ms, 2 us, 3 ns, 4 ps) in which the stored
    // duration (which 0) or the EOP length (1) is at least 1.
    int GetTimeUnit(int which) const;
    // "001.234 567 89" style texts of the start time and of GetDuration.
    CString FormatTime(BOOL grouped) const;
    CString FormatDuration(BOOL grouped) const;
    // The EOP length as bit times (or samples) or in its time unit.
    CString GetEOPText() const;
    void SetIdleInBits(BOOL b) { m_bIdleInBits = b != FALSE; }
    void SetEOPInBits(BOOL b) { m_bEOPInBits = b != FALSE; }

    // The packet that follows this one on the bus, for the idle time.
    void SetNextPacket(const CUSBPacket* next) { m_pNext = next; }
    const CUSBPacket* GetNextPacket() const { return m_pNext; }
    // Seconds from this packet's end (with its EOP) to the next one's start.
    double GetIdleTime() const;
    // "Idle: %.3f(us)" or, with the idle-in-bits switch, "Idle: %.2f Bit(s)".
    CString GetIdleText() const;

    // --- VBus ----------------------------------------------------------------------------

    void SetVBusVoltage(float volts);
    void SetVBusCurrent(float amperes);
    float GetVBusVoltage() const { return rare().vbusVoltage; }
    float GetVBusCurrent() const { return rare().vbusCurrent; }
    CString GetVBusVoltageText() const;
    CString GetVBusCurrentText() const;

    // --- views and rows -------------------------------------------------------------------

    // The type name: an event's name; in brief mode a device packet's kind
    // ("Hand Shake", "Data"); else the PID name.
    void GetTypeName(CString& text, BOOL brief = FALSE) const;
    BOOL IsRowExpanded() const;
    void SetRowExpanded(BOOL b);
    // The viewer's level flags for rows without an explicit state.
    void SetRowDefaults(BYTE defaults);
    BOOL IsDataExpanded() const;
    void SetDataExpanded(BOOL b);
    void SetViewDefaults(BYTE defaults);
    // Stores the viewer's level flags without touching an explicit state.
    void SetLevelFlags(BYTE levelFlags) { m_nViewDefaults = levelFlags; }
    BYTE GetViewDefaults() const { return m_nViewDefaults; }
    // Viewer rows of the packet: 1, or more for an expanded payload. With no
    // settings the program's (ModelHost.h) serve.
    int GetDataRowCount(const CDisplaySettings* pSettings) const;
    // Pixel height of the packet's rows; the first row is half high when
    // collapsed unless bFull.
    int GetRowsHeight(const CDisplaySettings* pSettings, BOOL bFull) const;
    // Finds the row at a pixel offset: TRUE when it lies in this packet (the
    // counter then names it), FALSE with the offset reduced by the packet's
    // height when it lies in a later item.
    BOOL HitTestRows(int& offset, int& rowCounter, const CDisplaySettings* pSettings, BOOL bFull) const;
    // Skips rows, adding their pixel height to the position: TRUE when the
    // rows ran out inside the packet.
    BOOL AdvanceRows(int& rows, int& position, const CDisplaySettings* pSettings, BOOL bFull) const;
    BOOL SkipRows(int& rows, const CDisplaySettings* pSettings, BOOL bFull) const;
    // The height of the packet's row when the counter has reached row, else
    // 0; the counter grows by one (a hidden packet gives 0 and no count).
    int GetRowHeightAt(const CDisplaySettings* pSettings, int row, int& counter) const;

    // --- comparison ----------------------------------------------------------------------

    BOOL IsEqual(const CUSBPacket& other) const;
    // The header high words compared outside both don't-care masks, then the
    // payload against the pattern's payload or its referenced data block.
    BOOL MatchesPattern(const CUSBPacket& pattern) const;

    // --- persistence -----------------------------------------------------------------------

    BYTE GetVersion() const { return m_nVersion; }
    // The record in the layout of the packet's version. Loading refuses a
    // record newer than this program or one that does not fit the archive
    // (CArchiveException).
    void Serialize(CArchive& ar) override;
    // The flat image: GetBufferSize() bytes.
    DWORD GetBufferSize() const;
    void CopyToBuffer(BYTE* buffer) const;
    // Reads a flat image handed over from its size word (offset 4) on, from
    // at most available bytes. FALSE, and the packet unchanged, when the
    // image does not fit.
    BOOL CopyFromBuffer(const BYTE* buffer, DWORD available);

    // --- names -------------------------------------------------------------------------

    // The PID name of a code ("Token Out", ..., 16 "User Defined", 19 "No
    // Response"); empty for other codes.
    static const char* GetPidName(int code);
    // The name of a field id 0 to 27; empty otherwise.
    static const char* GetFieldName(int id);
    // The name of a bus event code as the type name gives it; empty for
    // codes without one.
    static const char* GetEventName(int code);
    // The name and the description of packet error n (0 to 31).
    static const char* GetErrorName(int n);
    static const char* GetErrorDescription(int n);

private:
    // Keeps a packet's payload room for the next packet a walk builds.
    friend class CItemRecycling;
    BOOL testFlag(DWORD bit) const { return (m_dwFlags & bit) ? TRUE : FALSE; }
    void setFlag(DWORD bit, BOOL b)
    {
        if (b)
            m_dwFlags |= bit;
        else
            m_dwFlags &= ~bit;
    }
    // Whether both packets have the same name, however it is held.
    bool sameName(const CUSBPacket& other) const;
    // The data-block collection the payload refers to.
    const CDataBlockList* dataBlocks() const;
    // The field's bits as text, most significant first, 'X' for don't care,
    // in the order the header keeps them; empty for fields without bits.
    CString fieldBits(int id) const;
    // Replaces a field's value and don't-care bits (the field's width of
    // them, in the order the header keeps them).
    void putField(int id, DWORD value, DWORD mask);
    // The flags as stored: presence bits from the values, bits 11 and 12 0.
    DWORD storedFlags() const;
    double bitRate() const;
    CString formatSeconds(double seconds, BOOL grouped) const;
    BOOL setSeconds(const CString& text, double& seconds) const;
    // Height of the first row and of every further row.
    static int rowHeight(const CDisplaySettings* pSettings);
    int firstRowHeight(const CDisplaySettings* pSettings, BOOL bFull) const;
    void replaceRaw(int count);
    // What Reset does, for the setters of this file to inline.
    void resetFields();
    // TicksToPs for any clock and any count of ticks.
    static LONGLONG ticksToPs(LONGLONG ticks, DWORD hz);

    // Values few packets have (program and pattern packets, bookmarks, the
    // trigger's measurements): out of line, made when one is first set to
    // something else than its default, so that building a trace's packets
    // neither writes nor frees them.
    struct SRare
    {
        ULONGLONG dontCare = 0;
        BYTE syncDontCare = 0;
        float vbusVoltage = 0.0f;
        float vbusCurrent = 0.0f;
        CDataBlockList* dataBlocks = nullptr;
        CString comment;
    };
    // The defaults, shared and never written.
    static const SRare& noRare();
    const SRare& rare() const { return m_pRare ? *m_pRare : noRare(); }
    // The rare values for writing, made when missing.
    SRare& rareForWrite();
    // Sets one rare value, making the rare values only for a value other
    // than its default.
    template <class T>
    void setRare(T SRare::*field, const std::type_identity_t<T>& value)
    {
        if (m_pRare || !(value == T{}))
            rareForWrite().*field = value;
    }
    void setDontCare(ULONGLONG mask) { setRare(&SRare::dontCare, mask); }
    void setSyncDontCare(BYTE mask) { setRare(&SRare::syncDontCare, mask); }

    // What counting and searching read of every packet comes first, so
    // that one cache line holds it.
    DWORD m_dwFlags = 0;
    DWORD m_dwErrors = 0;
    ULONGLONG m_nHeader = 0;
    LONGLONG m_nTime = 0;
    LONGLONG m_nDuration = 0;
    const CUSBPacket* m_pNext = nullptr;
    DWORD m_nStoredType = 0;
    DWORD m_dwFlags2 = 0;
    BYTE m_nRawCount = 0;
    BYTE m_nSync = 0;
    BYTE m_nViewDefaults = 0;
    // The number the packet is named by; itemnumbers::kNone when it is
    // named by m_strName.
    DWORD m_nNameNumber = itemnumbers::kNone;
    BYTE m_nVersion = kCurrentVersion;
    BYTE m_nSpare = 0xFF;
    // (bool members: millions of packets, so their size counts.)
    bool m_bKeepComment = false;
    bool m_bIdleInBits = false;
    bool m_bEOPInBits = false;
    LONGLONG m_nEOPLength = 0;
    DWORD m_nTimeClock = 0;
    DWORD m_nSamplingClock = 0;
    DWORD m_nBitWidthA = 0xFFFFFFFFu;
    DWORD m_nBitWidthB = 0xFFFFFFFFu;
    BYTE m_nBitWidthByteA = 0xFF;
    BYTE m_nBitWidthByteB = 0xFF;
    WORD m_wReserved = 0;
    bool m_bPayloadValid = true;
    std::unique_ptr<SRare> m_pRare;
    // m_nRawCount bytes, always initialised (zeros after the bytes set).
    CPacketRawBytes m_pRaw;
    CDataPattern m_payload;
    CRareText m_strName;
};
