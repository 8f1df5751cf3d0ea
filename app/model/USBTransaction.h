// CUSBTransaction: one USB transaction (token, data and handshake packets,
// with the SPLIT and PRE packets that belong to it), the second level of the
// item tree of a trace and of an exerciser program.
//
// A transaction owns its packets (CUSBPacket, from the packet pool) and
// takes its own memory from the transaction pool. Every level of the tree
// is always present: a lone packet or bus event sits alone in a transaction
// of type 20, and the event runs of a trace are transactions of types 28 to
// 31.
//
// Beside the packets a transaction keeps its view state (state word and the
// view's level flags), a caption and bookmark comment, its positions in the
// trace, and its high-level decoding: the interpreter attached to it, the
// caption item of its transfer, the decoded packets and their field-block
// layout, and the errors of a user-defined decoding.
//
// It is stored in archives (Serialize; a loaded record keeps the version it
// was read with and is written back in that layout) and copied through a
// flat clipboard record (WriteToBuffer / ReadFromBuffer).
//
// The row layout (expansion, heights, hit tests) is implemented with the
// transaction and split rows in USBTransactionRows.cpp; the protocol checks
// in USBTransactionChecks.cpp.
#pragma once

#include "app/model/FixedBlockPool.h"
#include "app/model/ItemDecoding.h"
#include "app/model/ItemNumbers.h"
#include "app/model/ItemRowStates.h"
#include "app/model/RareText.h"
#include "app/model/TracePosition.h"
#include "app/model/USBPacket.h"
#include "asl/ErrorHandler.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/SmallArray.h"
#include "platform/Types.h"

class CArchive;
class CDataPattern;
class CDisplaySettings;
class CHLDFieldBlockList;
class CHLDInterpreter;
class CHLDTransferInfo;
class ITransactionRows;

// The packet list of a transaction: pointers to CUSBPacket. Nearly every
// transaction of a trace has one to three packets, held inside the list.
using CUSBPacketArray = CSmallArray<CUSBPacket*, 3>;

// What a transaction's accessors give of its packets, taken in one pass
// (CUSBTransaction::GetFacts).
struct STransactionFacts
{
    int port = -1;            // GetPort
    int speed = -1;           // GetSpeed
    int address = -1;         // GetFieldValue(address)
    int endpoint = -1;        // GetFieldValue(endpoint)
    int handshakePid = 0;     // GetHandshakePid
    int realPackets = 0;      // GetRealPacketCount
    BOOL hasData = FALSE;     // HasDataPacket
    int dataLength = 0;       // GetDataLength
    int byteCount = 0;        // GetByteCount
    double duration = 0.0;    // GetDuration
    double startTime = -1.0;  // GetStartTime
};

class CUSBTransaction : public CPooledObject<CUSBTransaction>, public itemrows::CRowStates<CUSBTransaction>
{
public:
    // Transaction type codes.
    enum Type
    {
        TypeAsyncIn = 0,
        TypeAsyncOut = 1,
        TypeIsoIn = 2,
        TypeIsoOut = 3,
        TypeSetup = 4,
        TypePing = 5,
        TypeBulkInSSplit = 6,
        TypeBulkOutSSplit = 7,
        TypeIsoInSSplit = 8,
        TypeIsoOutSSplit = 9,
        TypeIntInSSplit = 10,
        TypeIntOutSSplit = 11,
        TypeSetupSSplit = 12,
        TypeBulkInCSplit = 13,
        TypeBulkOutCSplit = 14,
        TypeIsoInCSplit = 15,
        TypeIsoOutCSplit = 16,
        TypeIntInCSplit = 17,
        TypeIntOutCSplit = 18,
        TypeSetupCSplit = 19,
        TypeSingle = 20,  // a lone packet or bus event
        TypeAsyncInPre = 21,
        TypeAsyncOutPre = 22,
        TypeSetupPre = 23,
        TypeControlInSSplit = 24,
        TypeControlInCSplit = 25,
        TypeControlOutSSplit = 26,
        TypeControlOutCSplit = 27,
        TypeKeepAlives = 28,
        TypeSofs = 29,
        TypeHighSpeedReset = 30,
        TypeUserDefined = 31
    };

    // Bits of the state word.
    enum State : DWORD
    {
        StateDecodingSet = 0x1,      // decoding-rows state set explicitly
        StateDecodingShown = 0x2,    // decoding rows shown (with StateDecodingSet)
        StateExpandSet = 0x4,        // packet-rows state set explicitly
        StateHidden = 0x8,           // filtered out of the view; never stored
        StateSelected = 0x10,        // selected; never stored
        StateRetry = 0x20,           // the exerciser's Retry option
        StateExpanded = 0x40,        // packet rows shown (with StateExpandSet)
        StateBookmark = 0x80,
        StateFullHeight = 0x100,     // full-height row (with StateHeightSet)
        StateHeightSet = 0x200,      // row height set explicitly
        StateAlwaysFullHeight = 0x400
    };

    // Directions (GetDirection) and token kinds (GetTokenKind).
    enum Direction
    {
        DirectionNone = 0,
        DirectionIn = 1,
        DirectionOut = 2
    };
    enum TokenKind
    {
        TokenNone = 0,
        TokenSetup = 1,
        TokenIn = 2,
        TokenOut = 3
    };

    // The layout version of new archive records.
    static constexpr BYTE kCurrentVersion = 4;
    // The state word of a new transaction: Retry, full height set
    // explicitly.
    static constexpr DWORD kInitialState = 0x320;
    // The kind word of a transaction's clipboard record.
    static constexpr DWORD kClipboardKind = 1;
    // The most protocol error codes GetErrorCodes appends.
    static constexpr int kMaxErrorCodes = 5;
    // The first and last protocol error codes of the transaction level.
    static constexpr int kFirstErrorCode = 32;
    static constexpr int kLastErrorCode = 38;

    // --- construction and lifetime ---------------------------------------------

    // Type 20 without packets (Initialize).
    CUSBTransaction();
    // Initialize, then SetType (type, bBuild).
    CUSBTransaction(int type, BOOL bBuild);
    // Deletes the packets and the decoding.
    ~CUSBTransaction() override;

    // Record version 4, comment-present word 0, state 0x320, caption and
    // comment empty, no interpreter, decoding result, protocol, row or
    // layout, type 20. The packets are left as they are.
    void Initialize();

    // Makes the packet list as long as the source's and copies every packet,
    // then the type, the caption, the state word and the bookmark comment.
    // Level flags, comment-present word, record version, positions, errors
    // and decoding stay.
    CUSBTransaction& operator=(const CUSBTransaction& source);
    void Assign(const CUSBTransaction& source) { *this = source; }
    // Same real packet count, type, caption, state word, comment, and equal
    // packets index by index.
    BOOL IsEqual(const CUSBTransaction& other) const;

    // --- packets --------------------------------------------------------------

    int GetPacketCount() const { return static_cast<int>(m_packets.GetSize()); }
    // Packet i, or nullptr outside 0 to count - 1.
    CUSBPacket* GetPacketAt(int i) const;
    CUSBPacketArray& GetPackets() { return m_packets; }
    const CUSBPacketArray& GetPackets() const { return m_packets; }
    // Deletes every packet.
    void RemoveAllPackets();
    // Deletes packet i; FALSE for a bad index.
    BOOL RemovePacketAt(int i);
    // i < count: copies the packet into packet i; i == count: appends a new
    // copy. FALSE for a bad index or no packet.
    BOOL SetPacketAt(int i, const CUSBPacket* packet);
    // Appends a new packet (code, bPacket: a packet of PID code, else a bus
    // event of event code). Always TRUE.
    BOOL AddPacket(int code, BOOL bPacket);
    // Inserts a new packet at i (i == count appends). FALSE for a bad index.
    BOOL InsertPacketAt(int i, int code, BOOL bPacket);
    // Inserts a packet of the same code and kind at i, then copies the
    // packet into it. FALSE for a bad index or no packet.
    BOOL InsertPacketCopyAt(int i, const CUSBPacket* packet);
    // Stores the type; with bBuild replaces the packets with the type's
    // default packets. Then spaces the packet times.
    void SetType(int type, BOOL bBuild);
    // Gives the packets of a new transaction their times: the second starts
    // 5 us after the end of the first, every later one where the one before
    // it ends.
    void SpacePacketTimes();
    // The index of the first packet of that PID (with bDeviceOnly, among the
    // packets not sent by the host); -1 when none.
    int FindPid(int pid, BOOL bDeviceOnly) const;
    // The index of the first packet that has the field; -1 when none and
    // always for type 20.
    int FindPacketWithField(int field) const;
    // Role 0 the first token (OUT, PING, IN, SETUP), 1 the first data
    // packet, 2 the first handshake (ACK, NYET, NAK, STALL), 3 the first
    // SPLIT or PRE; -1 when none or for another role.
    int FindPacketByRole(int role) const;
    BOOL HasFewerPacketsThan(int n) const { return GetPacketCount() < n; }

    // --- type and names -----------------------------------------------------------

    int GetType() const { return m_nType; }
    // The name of the type; empty when the code has none.
    void GetTypeName(CString& text) const;
    // The type's direction (Direction) and token kind (TokenKind).
    int GetDirection() const;
    int GetTokenKind() const;
    // TRUE for the types whose data the host sends. For type 31 FALSE, after
    // clearing the host mark of a second record that is a Chirp_K event.
    BOOL IsHostDataType();
    // TRUE for the types to which the exerciser's Retry option applies.
    BOOL HasOptionFlag() const;

    // The type-name table in list order: its size, and the name and code of
    // entry i (empty and -1 outside the table).
    static int GetTypeListCount();
    static const char* GetTypeListName(int i);
    static int GetTypeListCode(int i);
    // The name of a type code; empty when the code has none.
    static const char* GetTypeNameOf(int type);

    // --- values taken from the packets ----------------------------------------------

    // Packets that are not bus events.
    int GetRealPacketCount() const;
    // The first packet's speed (the second's when the first is a PRE); -1
    // without one.
    int GetSpeed() const;
    // Every packet's speed; FALSE without packets.
    BOOL SetSpeed(int speed);
    // The first packet's port (1 or 2); -1 without packets.
    int GetPort() const;
    BOOL SetPort(int port);

    // Times in seconds: the first packet's start, the last one's end (time
    // plus length); -1.0 without packets.
    double GetStartTime() const;
    double GetEndTime() const;
    double GetTimeSpan() const;
    // The last packet's time plus its stored duration; 0.0 without packets.
    double GetLastStoredEndTime() const;
    // Start of packet j minus start of packet i; -1.0 when either is not a
    // packet of the transaction.
    double GetPacketGap(int i, int j) const;
    // The packets' bus times with the idle time after each.
    double GetDuration() const;
    // The first packet's time in a time unit (0 s, 1 ms, 2 us, 3 ns, 4 ps),
    // "%.3f"; empty without packets.
    void GetStartTimeText(CString& text, int unit) const;
    // Bytes on the bus.
    int GetByteCount() const;
    // The first handshake's PID (ACK, NAK, STALL, NYET, 19 no response, ERR
    // at high speed); 0 when none and with fewer than 2 packets.
    int GetHandshakePid() const;
    // The handshake packet (as above without 19), or nullptr.
    CUSBPacket* GetHandshakePacket() const;
    // The PID of the first data packet, and its index when asked; 0 when
    // none.
    int FindDataPid(int* index = nullptr) const;
    BOOL HasDataPacket() const;
    // The first data packet's payload length; 0 when none.
    int GetDataLength() const;
    // What the accessors above give, taken in one pass over the packets
    // (for walks that ask all of them of every transaction of a page).
    void GetFacts(STransactionFacts& facts) const;
    // The first data packet's payload with its length and packet index;
    // nullptr, 0 and -1 when none.
    CDataPattern* GetDataPattern(int& length, int& index) const;
    // The first data packet's payload bytes; a payload that refers to a data
    // block is filled from the block first. nullptr and 0 without a data
    // packet, nullptr when a referenced block has no collection to come
    // from.
    const BYTE* GetData(int& length);
    void GetDataBytes(CByteArray& bytes);
    // The field's value from the first packet that has it; -1 when none.
    int GetFieldValue(int field) const;
    // The field's text in a display format from the first packet that has
    // it; for a SOF run (type 29), field 0 gives the first and last frame
    // numbers joined by " -> ".
    void GetFieldText(CString& text, int field, int format) const;
    // Packet field 4 (address) or 5 (endpoint) of every token packet.
    void SetDeviceAddress(int address);
    void SetEndpoint(int endpoint);

    // --- caption, marks and options -------------------------------------------------

    void SetCaption(const CString& caption) { m_caption.SetText(caption); }
    // Captions the transaction by a number ("%d ", the trace's running
    // transaction number) or by the first and last numbers of a run
    // ("%d -> %d"); the text is made only when the caption is asked for.
    void SetCaptionNumber(DWORD number) { m_caption.SetNumber(number); }
    void SetCaptionRange(DWORD first, DWORD last) { m_caption.SetRange(first, last); }
    // The caption; a type-28 run's caption is first rebuilt from the names
    // of its first and last records.
    void GetCaption(CString& text);
    // The caption as a decimal number; -1 when empty or a run's caption.
    int GetCaptionNumber() const;
    void SetBookmark(BOOL bOn) { setState(StateBookmark, bOn); }
    BOOL HasBookmark() const { return testState(StateBookmark); }
    void SetBookmarkComment(const CString& comment) { m_strComment.Set(comment); }
    const CString& GetBookmarkComment() const { return m_strComment.Get(); }
    // The archive word that says the record carries the bookmark comment.
    DWORD GetCommentPresent() const { return m_dwCommentPresent; }
    void SetCommentPresent(DWORD word) { m_dwCommentPresent = word; }
    // Selection: for type 20 the packet's mark.
    BOOL IsSelected() const;
    void SetSelected(BOOL bOn);
    // Hidden by the view filter.
    BOOL IsHidden() const { return testState(StateHidden); }
    void SetHidden(BOOL bOn) { setState(StateHidden, bOn); }
    // The exerciser's Retry option.
    BOOL GetOptionFlag() const { return testState(StateRetry); }
    void SetOptionFlag(BOOL bOn) { setState(StateRetry, bOn); }
    // Exerciser loop marks on the first and the last packet.
    void SetLoopStart(BOOL bOn);
    void SetLoopEnd(BOOL bOn);
    BOOL HasLoopStart() const;
    BOOL HasLoopEnd() const;
    // Whether the transaction completed as its type requires.
    BOOL IsSuccessful() const;
    // The same for a transaction of a type with a handshake PID
    // (GetHandshakePid) that has a handshake packet (GetHandshakePacket) or
    // not.
    static BOOL IsSuccessful(int type, int handshakePid, BOOL hasHandshakePacket);
    // A type-28 run's span from its first to its last record: in bit times
    // ("%.2f") with the span display mode, else in its time unit ("%.3f").
    // Empty for other types.
    void GetSpanText(CString& text) const;
    // The span's time unit (0 s to 4 ps); 4 without packets.
    int GetSpanUnit() const;
    void SetSpanDisplayMode(int mode) { m_nSpanDisplayMode = mode; }
    int GetSpanDisplayMode() const { return m_nSpanDisplayMode; }

    DWORD GetStateWord() const { return m_dwState; }
    void SetStateWord(DWORD state) { m_dwState = state; }
    BYTE GetVersion() const { return m_nVersion; }

    // --- positions ----------------------------------------------------------------

    // Set by the builders of a trace (and the start by SetInterpreter).
    const CTracePosition& GetStartPosition() const { return m_decoding.Get().start; }
    void SetStartPosition(const CTracePosition& position) { m_decoding.Make().start = position; }
    const CTracePosition& GetEndPosition() const { return m_decoding.Get().end; }
    void SetEndPosition(const CTracePosition& position) { m_decoding.Make().end = position; }

    // --- high-level decoding ------------------------------------------------------------

    // Attaches an interpreter at a position. A user-defined interpreter
    // decodes at once and its engine's errors are copied into the
    // transaction's error list; any other is prepared and decodes later
    // (DecodeIfNeeded). bClear drops the previous decoding first.
    void SetInterpreter(const CTracePosition& position, CHLDInterpreter* interpreter, BOOL bClear);
    CHLDInterpreter* GetInterpreter() const { return m_pInterpreter; }
    // Decodes the transaction when an interpreter with a result is attached
    // and nothing is decoded yet.
    void DecodeIfNeeded();
    // Deletes the decoded items and the decoding layout.
    void ClearDecoding();
    // The caption item of the transaction's transfer, or nullptr.
    CHLDTransferInfo* GetDecodingResult() const { return m_pDecodingResult; }
    void SetDecodingProtocol(int code) { m_nDecodingProtocol = code; }
    int GetDecodingProtocol() const { return m_nDecodingProtocol; }
    // The decoded packets; owned by the transaction.
    CObArray& GetDecodedItems() { return m_decoding.Make().items; }
    const CObArray& GetDecodedItems() const { return m_decoding.Get().items; }
    // The field-block layout of the decoding rows; owned. Setting one
    // deletes the one held before (unless it is the same).
    CHLDFieldBlockList* GetDecodingLayout() const { return m_pDecodingLayout; }
    void SetDecodingLayout(CHLDFieldBlockList* layout);
    // The viewer's row that shows the transaction; not owned.
    void SetRowRenderer(ITransactionRows* renderer) { m_pRowRenderer = renderer; }
    ITransactionRows* GetRowRenderer() const { return m_pRowRenderer; }
    // The errors of the transaction's user-defined decoding.
    CErrorHandler& GetErrorHandler() { return m_decoding.Make().errors; }
    const CErrorHandler& GetErrorHandler() const { return m_decoding.Get().errors; }

    // --- protocol checks -------------------------------------------------------------

    // Sets count to 0, then appends the transaction's protocol error codes
    // (32 to 38); codes needs room for kMaxErrorCodes.
    void GetErrorCodes(WORD* codes, WORD& count) const;
    // The name and description of a transaction error code; empty for other
    // codes.
    static const char* GetErrorName(int code);
    static const char* GetErrorDescription(int code);

    // --- archive and clipboard ----------------------------------------------------------

    // The record in the layout of the transaction's version. Loading refuses
    // a later layout and counts that do not fit the archive
    // (CArchiveException).
    void Serialize(CArchive& ar) override;
    // The clipboard record: its size in bytes, and the record itself
    // (GetBufferSize() bytes; returns their number). A type-20 transaction
    // writes the record of its packet.
    DWORD GetBufferSize() const;
    DWORD WriteToBuffer(BYTE* buffer) const;
    // Reads a clipboard record handed over from its size word (the caller
    // has read the kind word before it), from at most available bytes. The
    // record's packets overwrite the packets of the same role. Returns the
    // offset, counted from the kind word, after the last packet record read;
    // 0, and the transaction unchanged, when the record does not fit.
    DWORD ReadFromBuffer(const BYTE* record, DWORD available);

    // --- trigger -----------------------------------------------------------------------

    // Sets the position's packet index to the trigger packet's index among
    // the visible packets (and the trigger); -1 and FALSE when none.
    BOOL FindTriggerPacket(CTracePosition& position) const;

    // --- view state and row layout (USBTransactionRows.cpp) ----------------------------

    // The row states (itemrows::CRowStates): packet rows from level bit 5.
    // These pass on to the packets.
    void SetLevelFlags(BYTE levelFlags);
    void ResetDecodingState(BYTE levelFlags);
    void SetFullHeight(BOOL bOn);
    void ResetRowHeight(BYTE levelFlags);
    int GetDecodingRowCount(const CDisplaySettings* settings);
    int GetRowCount(const CDisplaySettings* settings);
    int GetHeight(const CDisplaySettings* settings, BOOL bFull);
    BOOL HitTest(int& pixels, int& rows, const CDisplaySettings* settings, BOOL bFull);
    BOOL GetRowOffset(int& rows, int& pixels, const CDisplaySettings* settings, BOOL bFull);
    BOOL FindRow(int& rows, CTracePosition& position, const CDisplaySettings* settings);
    int GetRowsHeight(const CDisplaySettings* settings, int firstRow, int& rows);

private:
    // Keeps a transaction's packet list room for the next transaction.
    friend class CItemRecycling;
    friend class itemrows::CRowStates<CUSBTransaction>;
    static constexpr itemrows::SRowStateBits kRowBits{StateExpandSet,   StateExpanded,      LevelTransactionsExpanded,
                                                      StateDecodingSet, StateDecodingShown, StateHeightSet,
                                                      StateFullHeight,  StateAlwaysFullHeight};
    // The caption as GetCaption gives it, without storing it.
    CString effectiveCaption() const;
    // Appends the default packets of a type.
    void buildDefaultPackets(int type);
    // The first data packet, and its index.
    CUSBPacket* firstDataPacket(int* index = nullptr) const;

    // The packets and the type first: every walk over the page reads them.
    CUSBPacketArray m_packets;
    BYTE m_nType = TypeSingle;
    BYTE m_nLevelFlags = 0;
    int m_nSpanDisplayMode = 0;
    CNumberedText m_caption;
    CRareText m_strComment;
    DWORD m_dwCommentPresent = 0;
    DWORD m_dwState = kInitialState;
    BYTE m_nVersion = kCurrentVersion;
    // The decoded items, start and end positions and script errors.
    itemdecoding::CMembers m_decoding;
    CHLDInterpreter* m_pInterpreter = nullptr;
    CHLDTransferInfo* m_pDecodingResult = nullptr;
    int m_nDecodingProtocol = 0;
    ITransactionRows* m_pRowRenderer = nullptr;
    CHLDFieldBlockList* m_pDecodingLayout = nullptr;
};

// A packet (not an event) with a handshake PID (ACK, NYET, NAK, PRE/ERR,
// STALL); FALSE for nullptr.
BOOL IsHandshakePacket(const CUSBPacket* packet);
// A packet (not an event) with a data PID (DATA0, DATA1, DATA2, MDATA);
// FALSE for nullptr.
BOOL IsDataPacket(const CUSBPacket* packet);
// The name of a handshake by the low byte of its PID ("Acknowledged",
// "NYet", "Not Acknowledged", "Error", "Stalled"; else "No Handshake").
const char* HandshakePidName(int pid);
// The direction and token kind of a transaction type.
int TransactionTypeDirection(int type);
int TransactionTypeTokenKind(int type);
