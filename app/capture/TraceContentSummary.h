// CTraceContentSummary: which kinds of traffic a slice of a trace holds,
// without the items themselves: device addresses and endpoints, speeds and
// ports, PIDs (plain and erroneous), transaction types, directions, bus
// events, protocol errors and a list of compact traffic keys.
//
// Every trace page carries one, filled by the page memory decoder or from
// the board's page descriptor; the trace inventory and the content
// statistics carry one for the whole trace. Filter dialogs and the view
// filter ask it what is present, so that a page whose traffic is all hidden
// need not be built.
//
// Traffic key (32 bits): bit 0 answered with NAK, bit 1 carried a payload,
// bit 2 a split transaction, bits 3-5 direction class (0 IN-like, 1
// OUT-like, 2 SETUP-like, 3 PING), bits 6-7 speed code (3 unknown), bits
// 8-15 device address, bits 16-19 endpoint. Records of versions 4 and 5
// keep only the low 16 bits of a key (no endpoint).
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"

class CArchive;
class CSplitsFilterData;

class CTraceContentSummary
{
public:
    // The version new summaries write.
    static constexpr DWORD kCurrentVersion = 7;
    // The lowest SOF frame number of a summary that saw none.
    static constexpr WORD kNoLowestFrame = 0xEFFF;
    // Speeds with their own masks: 0 high, 1 full, 2 low.
    static constexpr int kSpeedCount = 3;

    // Bits of the traffic key.
    static constexpr DWORD kKeyNak = 0x01;
    static constexpr DWORD kKeyPayload = 0x02;
    static constexpr DWORD kKeySplit = 0x04;
    static constexpr int kKeyClassShift = 3;
    static constexpr int kKeySpeedShift = 6;
    static constexpr int kKeyAddressShift = 8;
    static constexpr int kKeyEndpointShift = 16;

    // Direction classes of a key.
    enum KeyClass
    {
        KeyClassIn = 0,
        KeyClassOut = 1,
        KeyClassSetup = 2,
        KeyClassPing = 3
    };

    // Bits of the per-speed direction bytes; the NAKed forms are the plain
    // ones shifted up by four.
    enum DirectionBits : BYTE
    {
        DirIn = 0x01,
        DirOut = 0x02,
        DirPing = 0x04,
        DirSetup = 0x08,
        DirInNak = 0x10,
        DirOutNak = 0x20,
        DirPingNak = 0x40,
        DirSetupNak = 0x80
    };

    // Version 7, everything cleared (Reset), the five extra values 0 and the
    // extra word array empty.
    CTraceContentSummary();
    virtual ~CTraceContentSummary();
    CTraceContentSummary(const CTraceContentSummary& other);
    CTraceContentSummary& operator=(const CTraceContentSummary& other);

    // Clears the keys, both byte lists, the address set, the ports, speeds
    // and directions present, the plain-transactions flag, every mask and
    // the direction bytes; SOF range 0xEFFF/0. The version, the five extra
    // values and the extra word array are left.
    void Reset();

    DWORD GetVersion() const { return m_dwVersion; }
    void SetVersion(DWORD version) { m_dwVersion = version; }

    // --- traffic keys ------------------------------------------------------------

    // The low six bits of a key for a transaction type: direction class and
    // split bit by type, then the payload and NAK bits. PING never carries
    // the payload bit; types outside the class table give class 0 with
    // neither split nor payload bit (the NAK bit is still set when asked).
    static BYTE MakeKeyKind(int type, BOOL payload, BOOL nak);
    // The direction class and split flag of a transaction type; FALSE for
    // types outside the table (class 0, no split).
    static BOOL ClassifyType(int type, int& keyClass, BOOL& split);
    // kind | speed << 6 | address << 8 | endpoint << 16, appended unless
    // present.
    void AddKey(BYTE kind, int speed, int address, int endpoint);
    // Replaces the key list by the other summary's.
    void CopyKeys(const CTraceContentSummary& other);
    int GetKeyCount() const { return static_cast<int>(m_keys.GetSize()); }
    // Key i; 0 outside the list.
    DWORD GetKey(int i) const;

    // --- addresses and endpoints -----------------------------------------------------

    // Appends ep to the endpoint list unless it is there.
    void AddEndpoint(BYTE endpoint);
    const CByteArray& GetEndpointList() const { return m_endpoints; }
    // Sets bit a of the address set; addresses above 127 are ignored.
    void SetAddress(int address);
    BOOL IsAddressSet(int address) const;
    // The 16 bytes of the address set (bit a of byte a / 8).
    const BYTE* GetAddressSet() const { return m_addressSet; }
    // Empties the address list and appends every address of the set,
    // ascending.
    void RebuildAddressList();
    const CByteArray& GetAddressList() const { return m_addresses; }

    // --- presence bits and masks -------------------------------------------------------

    // Bit 0 port 1, bit 1 port 2.
    BYTE GetPorts() const { return m_nPorts; }
    void SetPorts(BYTE ports) { m_nPorts = ports; }
    // Bit 0 high, bit 1 full, bit 2 low speed.
    BYTE GetSpeeds() const { return m_nSpeeds; }
    void SetSpeeds(BYTE speeds) { m_nSpeeds = speeds; }
    // 1 IN-like, 2 OUT-like, 4 PING transactions without NAK, any speed.
    BYTE GetDirections() const { return m_nDirections; }
    void SetDirections(BYTE directions) { m_nDirections = directions; }
    // Nonzero when transactions that are not split transactions occur.
    DWORD GetPlainTransactions() const { return m_dwPlainTransactions; }
    void SetPlainTransactions(DWORD flag) { m_dwPlainTransactions = flag; }

    // Per speed 0 to 2 (other speeds: getters 0, setters ignored).
    DWORD GetTypeMask(int speed) const;
    void SetTypeMask(int speed, DWORD mask);
    WORD GetPidMask(int speed) const;
    void SetPidMask(int speed, WORD mask);
    WORD GetErrantMask(int speed) const;
    void SetErrantMask(int speed, WORD mask);
    BYTE GetDirectionByte(int speed) const;
    void SetDirectionByte(int speed, BYTE bits);

    // Bit e: bus event code e present.
    DWORD GetEventMask() const { return m_dwEventMask; }
    void SetEventMask(DWORD mask) { m_dwEventMask = mask; }
    // OR of the protocol-error words of the slice.
    DWORD GetErrorMask() const { return m_dwErrorMask; }
    void SetErrorMask(DWORD mask) { m_dwErrorMask = mask; }

    // Notes one transaction of a type at a speed (0 to 2): the type's bit in
    // that speed's type mask and its direction bit in that speed's direction
    // byte (the NAKed bit when nak is set); the IN, OUT and PING bits
    // without NAK also go into the directions present. Types without a
    // direction (20, 24 to 31) set only the type bit.
    void NoteTransaction(int type, int speed, BOOL nak);
    // The direction bit (without NAK) of a transaction type; 0 when it has
    // none.
    static BYTE DirectionBitOf(int type);

    // --- SOF frame numbers --------------------------------------------------------------

    WORD GetLowestFrame() const { return m_wLowestFrame; }
    void SetLowestFrame(WORD frame) { m_wLowestFrame = frame; }
    WORD GetHighestFrame() const { return m_wHighestFrame; }
    void SetHighestFrame(WORD frame) { m_wHighestFrame = frame; }
    // Lowers the lowest and raises the highest frame number by one frame.
    void WidenFrameRange(WORD frame);

    // --- values kept for later records ---------------------------------------------------

    // The five 32-bit values and the word array of version-7 records; kept
    // and written back, not interpreted.
    DWORD GetExtraValue(int i) const { return (i >= 0 && i < 5) ? m_dwExtra[i] : 0; }
    void SetExtraValue(int i, DWORD value)
    {
        if (i >= 0 && i < 5)
            m_dwExtra[i] = value;
    }
    CWordArray& GetExtraWords() { return m_extraWords; }
    const CWordArray& GetExtraWords() const { return m_extraWords; }

    // --- queries --------------------------------------------------------------------------

    // TRUE when the SOF PID (5) is set in any speed's PID or errant mask.
    BOOL SofSeenAtAnySpeed() const;
    // Whether any of the summary's traffic passes the view filter.
    BOOL AnyKeyVisible(const CSplitsFilterData& filter) const;
    // A key of that address (and endpoint, unless 255 = any) with the
    // payload bit and without the NAK bit.
    BOOL HasDataTraffic(int address, int endpoint) const;
    // Over the keys of the address: a key of class 0 (dir 1) or class 1
    // (any other dir) with payload and without NAK; with alsoOther also a
    // key of the other of those two classes or of class 2.
    BOOL HasDirectionalTraffic(int dir, int address, BOOL alsoOther) const;

    // ORs the other summary's masks and presence bits into this one: type,
    // PID and errant masks, event mask, speeds, ports and directions
    // present, address set, direction bytes and plain-transactions flag.
    void MergeFrom(const CTraceContentSummary& other);

    // The summary record, in the summary's own version (a loaded summary
    // keeps the version it was read with). Loading checks every count
    // against what the archive still holds before allocating for it
    // (CArchiveException::endOfFile).
    void Serialize(CArchive& ar);

private:
    void copyFrom(const CTraceContentSummary& other);

    CDWordArray m_keys;
    DWORD m_dwVersion = kCurrentVersion;
    CByteArray m_endpoints;
    CByteArray m_addresses;
    BYTE m_addressSet[16] = {};
    BYTE m_nPorts = 0;
    BYTE m_nSpeeds = 0;
    BYTE m_nDirections = 0;
    DWORD m_dwPlainTransactions = 0;
    DWORD m_dwTypeMask[kSpeedCount] = {};
    WORD m_wPidMask[kSpeedCount] = {};
    WORD m_wErrantMask[kSpeedCount] = {};
    DWORD m_dwEventMask = 0;
    DWORD m_dwErrorMask = 0;
    BYTE m_nDirectionBytes[kSpeedCount] = {};
    WORD m_wLowestFrame = kNoLowestFrame;
    WORD m_wHighestFrame = 0;
    DWORD m_dwExtra[5] = {};
    CWordArray m_extraWords;
};
