// CUSBSplit: a split transaction, the third level of the item tree.
//
// A split groups the start-split and complete-split transactions with which
// a high-speed host drives a full- or low-speed device through a hub,
// together with the transaction the hub performed on the full- or low-speed
// side when the analyzer saw it on its second port. Transfers (CUSBTransfer)
// own splits; a split owns its transactions (CUSBTransaction), which own
// their packets. Every level is always present: a transaction that belongs
// to no split transaction sits alone in a split of the plain type 9.
//
// Splits take their memory from the split pool, the transactions they
// create from the transaction pool. They are stored in archives (Serialize;
// a loaded record keeps its version and is written back in that layout) and
// copied through a flat byte record (WriteToBuffer / ReadFromBuffer), the
// clipboard form of copied program items.
//
// The operations are spread over two files: the structure, values, data,
// errors, records and decoding (USBSplit.cpp); the display state and row
// layout (USBSplitRows.cpp).
#pragma once

#include "app/model/FixedBlockPool.h"
#include "app/model/ItemDecoding.h"
#include "app/model/ItemNumbers.h"
#include "app/model/ItemRowStates.h"
#include "app/model/RareText.h"
#include "app/model/TracePosition.h"
#include "asl/ErrorHandler.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/SmallArray.h"
#include "platform/Types.h"

#include <memory>

class CArchive;
class CDisplaySettings;
class CHLDFieldBlockList;
class CHLDInterpreter;
class CHLDTransferInfo;
class CUSBTransaction;
class ISplitRows;

// The transaction list of a split: pointers to CUSBTransaction.
using CUSBTransactionList = CSmallArray<CObject*, 1>;

class CUSBSplit : public CPooledObject<CUSBSplit>, public itemrows::CRowStates<CUSBSplit>
{
public:
    // Split type codes.
    enum Type
    {
        TypeBulkIn = 0,
        TypeBulkOut = 1,
        TypeIsoIn = 2,
        TypeIsoOut = 3,
        TypeIntIn = 4,
        TypeIntOut = 5,
        TypeSetup = 6,
        TypeControlIn = 7,
        TypeControlOut = 8,
        TypePlain = 9  // the wrapper of one plain transaction ("User Defined")
    };
    static constexpr int kTypeCount = 10;

    // Bits of the state word (they differ from the transaction's).
    enum State : DWORD
    {
        StateFullHeight = 0x1,        // full-height row (with StateHeightSet)
        StateDecodingSet = 0x2,       // decoding-rows state set explicitly
        StateDecodingShown = 0x4,     // decoding rows shown (with StateDecodingSet)
        StateChildSet = 0x8,          // transaction-rows state set explicitly
        StateHidden = 0x10,           // filtered out of the view (never stored)
        StateSelected = 0x20,         // never stored
        StateChildShown = 0x40,       // transaction rows shown (with StateChildSet)
        StateBookmark = 0x80,
        StateHeightSet = 0x100,       // row height set explicitly
        StateAlwaysFullHeight = 0x200,
        StateCommentStored = 0x400    // the record carries the bookmark comment
    };
    // The state word of a new split: drawn at full height.
    static constexpr DWORD kInitialState = 0x101;

    // The transfer state word: the flags of a single-item transfer whose
    // split this is, with the bits of the transfer's own state word. Bit 11
    // is always set in it.
    static constexpr DWORD kTransferStateMark = 0x800;
    static constexpr DWORD kInitialTransferState = 0xB00;

    // Protocol error codes of a split (the split level of the shared
    // numbering, after the transaction codes 32 to 38).
    enum ErrorCode
    {
        ErrorStartSplitSmash = 39,
        ErrorCompleteSplitSmash = 40,
        ErrorEndpointHalt = 41,
        ErrorFullLowSpeedSmash = 42
    };
    static constexpr int kFirstErrorCode = 39;
    static constexpr int kErrorCodeCount = 4;

    // The record version new splits write.
    static constexpr BYTE kCurrentVersion = 5;
    // Kind word of the flat record.
    static constexpr DWORD kRecordKind = 2;

    // Type 9 with no transactions.
    CUSBSplit();
    // A split of a type, built with its default transactions when bBuild.
    CUSBSplit(int type, BOOL bBuild);
    // Deletes the transactions (back to their pool) and the decoding.
    ~CUSBSplit() override;
    CUSBSplit(const CUSBSplit&) = delete;

    // Version 5, transfer state 0xB00, state 0x101, type 9, texts empty, no
    // decoding, no row renderer.
    void Initialize();

    // Makes this split a copy of source: the transaction list (transactions
    // copied index by index), the type, caption, state word and bookmark
    // comment.
    CUSBSplit& operator=(const CUSBSplit& source);
    void Assign(const CUSBSplit& source) { *this = source; }
    // Equal transaction counts, types, captions, state words, comments and
    // equal transactions index by index.
    BOOL IsEqual(const CUSBSplit& other) const;

    // --- transactions --------------------------------------------------------------

    int GetTransactionCount() const { return static_cast<int>(m_transactions.GetSize()); }
    // Transaction i, or nullptr outside the list.
    CUSBTransaction* GetTransactionAt(int i) const;
    // Where the list of transactions lies (for asking the memory for it
    // ahead).
    const void* GetTransactionListData() const { return m_transactions.GetData(); }
    // Deletes every transaction.
    void RemoveAll();
    // Deletes transaction i; FALSE outside the list.
    BOOL RemoveAt(int i);
    // Appends a new pooled transaction of a type (with its default packets
    // when bBuild).
    BOOL AddTransaction(int type, BOOL bBuild);
    // Inserts a new pooled transaction at i; FALSE outside 0..count.
    BOOL InsertTransactionAt(int i, int type, BOOL bBuild);
    // Copies transaction into transaction i; at i == count appends a new
    // transaction of its type first. FALSE for a null transaction or an
    // index outside 0..count.
    BOOL SetTransactionAt(int i, const CUSBTransaction* transaction, BOOL bBuild);
    // Stores the type; with bBuild replaces the transactions by the type's
    // default transactions, built with their default packets.
    void SetType(int type, BOOL bBuild);

    // --- type and values taken from the transactions -----------------------------------

    int GetType() const { return m_nType; }
    // The type's name ("Bulk IN Split" ...); empty for other codes.
    void GetTypeName(CString& text) const;
    static const char* GetTypeName(int type);
    // 1 IN, 2 OUT, 0 setup and other codes; type 9 takes its first
    // transaction's direction.
    int GetDirection() const;
    // TRUE for the OUT and setup split types (1, 3, 5, 6).
    BOOL IsHostDataType() const;
    // The first transaction's speed and port; -1 without transactions.
    int GetSpeed() const;
    int GetPort() const;
    // FALSE without transactions.
    BOOL SetPort(int port);
    BOOL SetSpeed(int speed);
    // Times in seconds: start of the first transaction and end of the last
    // (-1.0 without transactions); the sum of the transactions' spans
    // (-1.0 without transactions); the last transaction's stored end (0.0
    // without transactions).
    double GetStartTime() const;
    double GetEndTime() const;
    double GetTimeSpan() const;
    double GetLastStoredEndTime() const;
    // Packets and bus events, packets only, bus events only, and the
    // transactions that are not lone-item wrappers (type 20).
    int GetPacketCount() const;
    int GetRealPacketCount() const;
    int GetEventCount() const;
    int GetRealTransactionCount() const;
    // The last transaction's handshake PID; 0 without transactions.
    int GetHandshake() const;
    // The first value of a packet field other than -1 among the
    // transactions; -1 when none.
    int GetFieldValue(int field) const;
    // The first transaction that has a packet with the field; -1 when none.
    int FindTransactionWithField(int field) const;
    void SetDeviceAddress(int address);
    void SetEndpoint(int endpoint);
    // The PID of the split's data packet, with its transaction and packet
    // indices: the last transaction for the IN splits (0, 2, 4, 7), the
    // first for the others; 0 without transactions.
    int FindDataPid(int* transactionIndex, int* packetIndex) const;
    // Whether the split completed: the IN splits (0, 4, 7) when the last
    // transaction returned data (no handshake), the OUT and setup splits
    // (1, 5, 6, 8) when it was acknowledged, isochronous splits always, the
    // plain split as its transaction.
    BOOL IsSuccessful() const;
    // The same for a split of a type whose last transaction has a handshake
    // PID (GetHandshakePid) and whose first one is successful or not.
    static BOOL IsSuccessful(int type, int lastHandshakePid, BOOL firstSuccessful);

    // --- data -----------------------------------------------------------------------------

    // The payload of the first transaction that yields one; with bAckedOnly
    // only transactions that carried accepted data count (see the source).
    // nullptr and length 0 when none.
    const BYTE* GetData(int& length, BOOL bAckedOnly) const;
    // The payloads of all transactions one after another: their total
    // length, and with bCopy a new buffer holding them (nullptr without).
    std::unique_ptr<BYTE[]> GetAllData(int& length, BOOL bCopy) const;
    // The accepted payloads as bytes (every payload with bAll).
    void GetDataBytes(CByteArray& bytes, BOOL bAll) const;
    // The sum of the transactions' data lengths, counting only transactions
    // answered with ACK or NYET unless bAll.
    int GetDataLength(BOOL bAll) const;

    // --- caption and marks ----------------------------------------------------------------

    void SetCaption(const CString& caption) { m_caption.SetText(caption); }
    // Captions the split by a number (the trace's running split number);
    // its text is made only when the caption is asked for.
    void SetCaptionNumber(DWORD number) { m_caption.SetNumber(number); }
    CString GetCaption() const { return m_caption.Get(); }
    // The caption as a decimal number; -1 when it is empty.
    int GetCaptionNumber() const { return m_caption.Value(); }
    BOOL HasBookmark() const { return (m_dwState & StateBookmark) ? TRUE : FALSE; }
    void SetBookmark(BOOL on) { setState(StateBookmark, on); }
    const CString& GetBookmarkComment() const { return m_strComment.Get(); }
    void SetBookmarkComment(const CString& comment) { m_strComment.Set(comment); }
    // For type 9 the transaction's selection, else the split's own.
    BOOL IsSelected() const;
    void SetSelected(BOOL on);
    BOOL IsHidden() const { return (m_dwState & StateHidden) ? TRUE : FALSE; }
    void SetHidden(BOOL on) { setState(StateHidden, on); }
    DWORD GetState() const { return m_dwState; }
    void SetState(DWORD state) { m_dwState = state; }
    // The flags of a single-item transfer kept in the split; bit 11 stays
    // set.
    DWORD GetTransferState() const { return m_dwTransferState; }
    void SetTransferState(DWORD state) { m_dwTransferState = state | kTransferStateMark; }
    BYTE GetVersion() const { return m_nVersion; }
    // Exerciser loop marks on the first packet of the first transaction and
    // the last packet of the last transaction.
    void SetLoopStart(BOOL on);
    BOOL IsLoopStart() const;
    void SetLoopEnd(BOOL on);
    BOOL IsLoopEnd() const;

    const CTracePosition& GetStartPosition() const { return m_decoding.Get().start; }
    void SetStartPosition(const CTracePosition& position) { m_decoding.Make().start = position; }
    const CTracePosition& GetEndPosition() const { return m_decoding.Get().end; }
    void SetEndPosition(const CTracePosition& position) { m_decoding.Make().end = position; }

    // --- high-level decoding --------------------------------------------------------------

    // Attaches an interpreter at a position (type 9 hands it to its
    // transaction). A user-defined-decoding interpreter decodes at once;
    // any other one later, on DecodeIfNeeded.
    void SetInterpreter(const CTracePosition& position, CHLDInterpreter* interpreter, BOOL bClear);
    CHLDInterpreter* GetInterpreter() const { return m_pInterpreter; }
    // Decodes the split into its decoded items when an interpreter with a
    // record for it is attached and nothing is decoded yet.
    void DecodeIfNeeded();
    // Deletes the decoded items and the decoding layout (and clears the row
    // renderer's pointer to it).
    void ClearDecoding();
    CObArray& GetDecodedItems() { return m_decoding.Make().items; }
    const CObArray& GetDecodedItems() const { return m_decoding.Get().items; }
    CHLDTransferInfo* GetDecodingResult() const { return m_pDecodingResult; }
    int GetDecodingProtocol() const { return m_nDecodingProtocol; }
    // Type 9 hands the code to its transaction.
    void SetDecodingProtocol(int code);
    // The cached layout of the decoding rows (owned).
    CHLDFieldBlockList* GetDecodingLayout() const { return m_pDecodingLayout; }
    CErrorHandler& GetErrorHandler() { return m_decoding.Make().errors; }
    const CErrorHandler& GetErrorHandler() const { return m_decoding.Get().errors; }

    // The row object of the viewer that shows the split (not owned); each
    // transaction gets the renderer's sub-row at its index.
    void SetRowRenderer(ISplitRows* renderer);
    ISplitRows* GetRowRenderer() const { return m_pRowRenderer; }

    // --- protocol errors ---------------------------------------------------------------------

    // Room for the codes the renderers ask for.
    static constexpr int kMaxErrorCodes = 12;
    // Appends the split's protocol error codes (39 to 42) to codes, at most
    // capacity of them; count starts at 0. A split can produce one code per
    // transaction and one more (GetMaxErrorCodeCount).
    void GetErrorCodes(WORD* codes, WORD& count, int capacity = kMaxErrorCodes) const;
    int GetMaxErrorCodeCount() const { return GetTransactionCount() + 1; }
    // The name and description of a split error code; empty for other
    // codes.
    static const char* GetErrorName(int code);
    static const char* GetErrorDescription(int code);

    // --- records -------------------------------------------------------------------------------

    // The archive record in the layout of the split's version. Loading
    // refuses a count the archive cannot hold (CArchiveException).
    void Serialize(CArchive& ar) override;
    // Flat record: kind 2 and size, then the split and its transactions; a
    // split of type 9 writes its transaction's record instead.
    DWORD GetBufferSize() const;
    // Writes GetBufferSize() bytes; returns their number.
    DWORD WriteToBuffer(BYTE* buffer) const;
    // Reads a record handed over from its size word (offset 4) on, from at
    // most available bytes. Returns the offset after the last transaction
    // record counted from the kind, or 0, the split unchanged, when the
    // record does not fit or has a later layout. The records' transactions
    // overwrite the split's at the same index; the state word stays, but
    // for the hidden and selected marks, which are cleared.
    DWORD ReadFromBuffer(const BYTE* buffer, DWORD available);

    // --- trigger -------------------------------------------------------------------------------

    // Sets the position's transaction and packet indices to the trigger
    // packet, counting visible transactions; both -1 and FALSE when the split
    // holds none.
    BOOL FindTriggerPacket(CTracePosition& position) const;

    // --- display state and row layout ------------------------------------------------------------

    // The row states (itemrows::CRowStates): transaction rows from level
    // bit 6. These pass on to the transactions: the view's level flags,
    // the decoding state, the row height.
    void SetLevelFlags(BYTE levelFlags);
    void ResetDecodingState(BYTE levelFlags);
    void SetFullHeight(BOOL on);
    void ResetRowHeight(BYTE levelFlags);
    // The transfer-level expand bits of the transfer state word, from level
    // bit 7.
    void ResetTransferExpandState(BYTE levelFlags);

    // Whether the split has a row of its own (not the plain wrapper, and the
    // split level shown).
    BOOL HasOwnRow(const CDisplaySettings* settings) const;
    // Rows of the decoded items.
    int GetDecodingRowCount(const CDisplaySettings* settings);
    // Rows of the split: its own row, its decoding rows and, when expanded,
    // the rows of its visible transactions.
    int GetRowCount(const CDisplaySettings* settings);
    // Pixel height of those rows; bFull draws the own row at full height.
    int GetHeight(const CDisplaySettings* settings, BOOL bFull);
    // Finds the row at a pixel offset: TRUE when it lies in this split (rows
    // then names it), FALSE with the pixels and rows of the split used up.
    BOOL HitTest(int& pixels, int& rows, const CDisplaySettings* settings, BOOL bFull);
    // Adds the heights of the rows before a row index: TRUE when the row
    // counter ran out inside the split.
    BOOL GetRowOffset(int& rows, int& pixels, const CDisplaySettings* settings, BOOL bFull);
    // Walks rows; when the row lies in a transaction the position's
    // transaction index names it (else -1). TRUE when the row lies in the
    // split.
    BOOL FindRow(int& rows, CTracePosition& position, const CDisplaySettings* settings);
    // Height of the rows from row firstRow on, counting rows in rows (rows
    // before firstRow add no height); the own row follows the row mode.
    int GetRowsHeight(const CDisplaySettings* settings, int firstRow, int& rows);

private:
    // Keeps a split's transaction list room for the next split.
    friend class CItemRecycling;
    friend class itemrows::CRowStates<CUSBSplit>;
    static constexpr itemrows::SRowStateBits kRowBits{StateChildSet,    StateChildShown,    LevelSplitsExpanded,
                                                      StateDecodingSet, StateDecodingShown, StateHeightSet,
                                                      StateFullHeight,  StateAlwaysFullHeight};
    CUSBTransaction* transactionAt(int i) const;
    // A new pooled transaction.
    static CUSBTransaction* newTransaction(int type, BOOL bBuild);
    // Whether transaction i counts as carrying accepted data.
    BOOL carriesAcceptedData(const CUSBTransaction* transaction) const;

    BYTE m_nLevelFlags = 0;
    BYTE m_nType = TypePlain;
    BYTE m_nVersion = kCurrentVersion;
    DWORD m_dwTransferState = kInitialTransferState;
    // Nearly every split of a trace holds one transaction.
    CUSBTransactionList m_transactions;
    DWORD m_dwState = kInitialState;
    CRareText m_strComment;
    CNumberedText m_caption;
    // The decoded items, start and end positions and script errors.
    itemdecoding::CMembers m_decoding;
    CHLDInterpreter* m_pInterpreter = nullptr;
    CHLDTransferInfo* m_pDecodingResult = nullptr;
    int m_nDecodingProtocol = 0;
    ISplitRows* m_pRowRenderer = nullptr;
    CHLDFieldBlockList* m_pDecodingLayout = nullptr;
};
