// CUSBTransfer: a control, isochronous, bulk or interrupt transfer, the top
// of the item tree of a trace and of an exerciser program.
//
// A transfer owns its splits (CUSBSplit), which own their transactions
// (CUSBTransaction), which own their packets (CUSBPacket). Every level is
// always present: a plain transaction sits in a split of the plain type 9,
// and an item that belongs to no transfer sits in a transfer of type 4.
// Deleting a transfer returns every block of its tree to the item pools.
//
// Transfers take their memory from the transfer pool. They are stored in
// archives (Serialize; a loaded record keeps its version and is written
// back in that layout) and copied through a flat byte record (WriteRecord /
// ReadRecord), the clipboard form of copied program items.
//
// The operations are spread over several files by topic: the structure,
// values, times, payload, errors, records and decoding (USBTransfer.cpp);
// the setup packet of control transfers with its texts and descriptors
// (USBTransferRequest.cpp); the reshaping of program transfers
// (USBTransferProgram.cpp); the display state and row layout.
#pragma once

#include "app/model/DataPattern.h"
#include "app/model/FixedBlockPool.h"
#include "app/model/ItemDecoding.h"
#include "app/model/ItemNumbers.h"
#include "app/model/RareText.h"
#include "app/model/TracePosition.h"
#include "app/model/USBSplit.h"
#include "asl/ErrorHandler.h"
#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CArchive;
class CDataBlockList;
class CDescriptorTable;
class CDisplaySettings;
class CEndpointTable;
class CExrClassReqCodes;
class CFile;
class CHLDFieldBlockList;
class CHLDInterpreter;
class CHLDTransferInfo;
class CUSBPacket;
class CUSBTransaction;
class ITransferProgram;
class ITransferRows;

// The split list of a transfer: pointers to CUSBSplit.
using CUSBSplitList = CSmallArray<CObject*, 1>;

class CUSBTransfer : public CPooledObject<CUSBTransfer>
{
public:
    // Transfer type codes.
    enum Type
    {
        TypeControl = 0,
        TypeIsochronous = 1,
        TypeBulk = 2,
        TypeInterrupt = 3,
        TypeNone = 4,  // one item outside any transfer
        TypeIsoIn = 5,
        TypeIsoOut = 6,
        TypeBulkIn = 7,
        TypeBulkOut = 8,
        TypeIntIn = 9,
        TypeIntOut = 10,
        TypeSplitControl = 11,
        TypeSplitIsoIn = 12,
        TypeSplitIsoOut = 13,
        TypeSplitBulkIn = 14,
        TypeSplitBulkOut = 15,
        TypeSplitIntIn = 16,
        TypeSplitIntOut = 17
    };

    // Bits of the state word.
    enum State : DWORD
    {
        StateDecodingSet = 0x1,       // decoding-rows state set explicitly
        StateChildSet = 0x2,          // child-rows state set explicitly
        StateDecodingShown = 0x4,     // decoding rows shown (with StateDecodingSet)
        StateHidden = 0x8,            // filtered out of the view (never stored)
        StateSelected = 0x10,         // never stored
        StateChildShown = 0x40,       // child rows shown (with StateChildSet)
        StateBookmark = 0x80,
        StateFullHeight = 0x100,      // full-height row (with StateHeightSet)
        StateHeightSet = 0x200,       // row height set explicitly
        StateAlwaysFullHeight = 0x400,
        StateTransferData = 0x1000,   // the program transfer carries its payload as one block
        StateUseDataBlock = 0x2000    // ... taken from a data block
    };
    // The state word of a new transfer.
    static constexpr DWORD kInitialState = 0x300;

    // Protocol error codes of a transfer (the transfer level of the shared
    // numbering, after the transaction and split codes).
    enum ErrorCode
    {
        ErrorInvalidPayload = 43,  // named, never produced by the checks
        ErrorStatusStage = 44,
        ErrorNoStatusStage = 45,
        ErrorDataStageSpeed = 46,
        ErrorStatusStageSpeed = 47
    };
    static constexpr int kFirstErrorCode = 43;
    // Room GetErrorCodes needs in the caller's array.
    static constexpr int kMaxErrorCodes = 5;

    // The record version new transfers write.
    static constexpr BYTE kCurrentVersion = 6;
    // Kind word of the flat record.
    static constexpr DWORD kRecordKind = 3;

    // Setup field kinds: the ids of the transfer level's display cells.
    enum FieldKind
    {
        KindFeature = 1,
        KindDescriptorType = 2,
        KindDescriptorIndex = 3,
        KindInterface = 4,
        KindDeviceAddress = 5,
        KindConfiguration = 6,
        KindAlternateSetting = 7,
        KindEndpoint = 8,
        KindHubPort = 9,
        KindPort = 16,
        KindName = 17,
        KindSpeed = 18,
        KindTransferType = 19,
        KindStartTime = 20,
        KindDuration = 21,
        KindBytesTransferred = 27,
        KindRequestDirection = 33,
        KindRequestType = 34,
        KindRequestRecipient = 35,
        KindValue = 37,
        KindIndex = 40,
        KindLength = 41,
        KindDataBlock = '*',     // 42
        KindDataPattern = '+'    // 43
    };

    CUSBTransfer();
    // Deletes the whole tree below the transfer (back to the pools).
    ~CUSBTransfer() override;
    CUSBTransfer(const CUSBTransfer&) = delete;
    CUSBTransfer& operator=(const CUSBTransfer&) = delete;

    // Version 6, state 0x300, type 4, names and comment empty, no decoding,
    // no renderer, bytes transferred 0, data cleared, owner words 0.
    void Initialize();

    // Makes this transfer a copy of source: the split list (splits copied
    // index by index), the type, state word, bookmark comment, default name,
    // bytes transferred, data, owner words and origin.
    void Assign(const CUSBTransfer& source);
    // Equal split counts, types, state words, comments, default names, bytes
    // transferred and data, and equal splits index by index.
    bool operator==(const CUSBTransfer& other) const;
    bool operator!=(const CUSBTransfer& other) const { return !(*this == other); }

    // --- splits ----------------------------------------------------------------

    int GetSplitCount() const { return static_cast<int>(m_splits.GetSize()); }
    // Split i, or nullptr outside the list.
    CUSBSplit* GetSplitAt(int i) const;
    // Where the list of splits lies (for asking the memory for it ahead).
    const void* GetSplitListData() const { return m_splits.GetData(); }
    // Appends an existing split; the transfer owns it from then on.
    void AddSplit(CUSBSplit* split);
    // Appends a new pooled split of a type (built with its default
    // transactions when bBuild) and returns it.
    CUSBSplit* AppendNewSplit(int splitType, BOOL bBuild);
    // Inserts a new split of a type, built, at index; FALSE outside 0..count.
    BOOL InsertNewSplit(int index, int splitType);
    // Inserts an existing split at index (owned from then on); FALSE, and the
    // split not taken, outside 0..count or for a null split.
    BOOL InsertSplit(int index, CUSBSplit* split);
    // Copies split into the split at index; at index == count appends a new
    // split of its type and copies into it. FALSE for a null split or an
    // index outside 0..count.
    BOOL SetSplitAt(int index, const CUSBSplit* split);
    // Deletes split index; FALSE outside the list.
    BOOL RemoveSplitAt(int index);
    // Deletes every split, the descriptor object and the data.
    void RemoveAllSplits();
    // Empties the split list without deleting the splits, for a list that
    // only borrowed them (a view that wraps splits it does not own).
    void DetachSplits();

    // --- names, marks and values taken from the children -------------------------

    // The assigned name when it is set, else the default name.
    CString GetName() const;
    CString GetDefaultName() const { return m_defaultName.Get(); }
    void SetDefaultName(const CString& name) { m_defaultName.SetText(name); }
    // Names the transfer by a number (the trace's running transfer number);
    // its text is made only when the name is asked for.
    void SetDefaultNumber(DWORD number) { m_defaultName.SetNumber(number); }
    const CString& GetAssignedName() const { return m_strAssignedName.Get(); }
    void SetAssignedName(const CString& name);
    void SetAssignedNameFlag(BOOL value) { m_bAssignedName = value; }
    BOOL HasAssignedName() const { return m_bAssignedName; }
    // The leading decimal number of GetName (-1 when the name is empty).
    int GetNumber() const;
    // Names the transfer's items for their place in a trace, taking the
    // next numbers and advancing them: a transfer other than a lone-item
    // wrapper (type 4) takes the next transfer number as its default name;
    // a split other than a plain-transaction wrapper (type 9) the next
    // split number; a transaction the next transaction number ("%d "),
    // except a lone item (none), a run of SOFs or of bus events ("%d ->
    // %d" of its first and last packet or event); each packet the next
    // packet number, each bus event the next event number.
    void Renumber(SItemNumbers& next);
    // The same for the assigned name.
    int GetAssignedNumber() const;
    const CString& GetBookmarkComment() const { return m_strComment.Get(); }
    void SetBookmarkComment(const CString& comment) { m_strComment.Set(comment); }

    int GetType() const { return m_nType; }
    // Control transfers: types 0 and 11.
    static BOOL IsControlType(int type);
    // The OUT program types, which carry a payload of their own in
    // transfer-data mode: 6, 8, 10, 13, 15, 17.
    static BOOL IsOutProgramType(int type);
    BYTE GetVersion() const { return m_nVersion; }
    DWORD GetState() const { return m_dwState; }
    void SetState(DWORD state) { m_dwState = state; }
    DWORD GetOwnerWord(int i) const { return (i == 0 || i == 1) ? m_dwOwner[i] : 0; }
    void SetOwnerWord(int i, DWORD value)
    {
        if (i == 0 || i == 1)
            m_dwOwner[i] = value;
    }
    // The transfer of another list that this one was made from (a program's
    // split view; never stored, copied by Assign); nullptr when none.
    CUSBTransfer* GetOrigin() const { return m_pOrigin; }
    void SetOrigin(CUSBTransfer* origin) { m_pOrigin = origin; }
    // The user-defined class of the device (0xFFFF none), by which its class
    // requests are named; set by the program editor from its endpoint
    // table, never stored, copied by Assign.
    WORD GetClassId() const { return m_wClassId; }
    void SetClassId(WORD id) { m_wClassId = id; }
    // The archive word that says the record carries the bookmark comment.
    DWORD GetCommentPresent() const { return m_bCommentPresent; }
    void SetCommentPresent(DWORD word) { m_bCommentPresent = word; }
    // Set after loading a transfer-data OUT transfer that takes its payload
    // from a data block: the data still has to be fetched.
    BOOL IsDataBlockPending() const { return m_bDataBlockPending; }
    void SetDataBlockPending(BOOL b) { m_bDataBlockPending = b ? 1 : 0; }
    BOOL IsHidden() const { return (m_dwState & StateHidden) ? TRUE : FALSE; }
    void SetHidden(BOOL b);

    // Speed code of the first split; 0xFF without splits.
    BYTE GetSpeed() const;
    // Analyzer port (1 or 2) of the first split; 0xFF without splits.
    BYTE GetPort() const;
    // FALSE without splits.
    BOOL SetPort(int port);
    // Packet fields 4 and 5 of the first split; 0xFF without splits.
    BYTE GetDeviceAddress() const;
    BYTE GetEndpoint() const;
    // 1 IN, 2 OUT. Control transfers go by bmRequestType bit 7 (0 without
    // setup data), the others by their first split; 0xFF without splits.
    BYTE GetDirection() const;
    BOOL IsOutTransfer() const;

    int GetPacketCount() const;
    // Splits that are not of the plain type.
    int GetRealSplitCount() const;
    // Transactions that are not lone-item wrappers (type 20): the count a
    // page's end numbers add up. Runs of SOFs, keep-alives and resets are
    // among them, though Renumber gives them no transaction number.
    int GetRealTransactionCount() const;
    // Packets that are not bus events, and bus events.
    int GetRealPacketCount() const;
    int GetEventCount() const;

    // Clears the bookmark of every split, transaction and packet below the
    // transfer (not the transfer's own).
    void ClearBookmarks();
    // Clears the hidden mark of the transfer and of everything below it.
    void ClearMarks();

    // --- times (seconds) -------------------------------------------------------------

    // Start of split 0; -1.0 without splits.
    double GetStartTime() const;
    // Sum of the splits' durations; -1.0 without splits.
    double GetDuration() const;
    CString GetStartTimeText(BOOL bGrouped) const;
    CString GetDurationText(BOOL bGrouped) const;
    // The absolute value with 8 decimals, left-padded with '0' to 12
    // characters; bGrouped inserts blanks after the milliseconds and the
    // microseconds (1.25 reads "001.250 000 00"); negative values get '-'.
    static CString FormatSeconds(double seconds, BOOL bGrouped);
    // Start and end of the item that the position's split, transaction and
    // packet indices name in this transfer (the deepest index in range);
    // without a position the transfer's own start and end.
    double GetItemStartTime(const CTracePosition* position) const;
    double GetItemEndTime(const CTracePosition* position) const;
    // Idle time before the first data-stage item of a control transfer; 0.0
    // when there is none or it carries no data.
    double GetSetupToDataGap() const;

    // --- payload ------------------------------------------------------------------------

    // The payload of the splits that carry accepted data (setup, control IN
    // and control OUT splits, or those ending with ACK or NYET); bAll takes
    // every split.
    void GetData(CByteArray& bytes, BOOL bAll) const;
    // Type 0 only: GetData over splits 1 to count - 1.
    void GetDataStage(CByteArray& bytes) const;
    int GetDataStageLength() const;
    // Type 0 only (else length 0): the accepted payload of the data and
    // status stages; unless bLengthOnly it is copied into buffer, which
    // must hold the length.
    void GetControlDataStage(DWORD& length, BYTE* buffer, BOOL bLengthOnly) const;
    // The same into a byte array.
    void GetControlDataStage(CByteArray& bytes) const;
    // TRUE when the transfer did not end with a good handshake.
    BOOL IsIncomplete() const;

    // --- protocol errors -----------------------------------------------------------------

    // Sets count to 0, then appends the transfer's protocol error codes (43
    // to 47); codes needs room for kMaxErrorCodes. Only control transfers
    // (type 0) are checked.
    void GetErrorCodes(WORD* codes, WORD& count) const;
    // The text the renderers show for a transfer error code; empty for
    // other codes.
    static const char* GetErrorText(int code);

    // --- high-level decoding ------------------------------------------------------------

    // Decodes the transfer with an interpreter (null clears the decoding).
    void DecodeHighLevel(CHLDInterpreter* interpreter, const CTracePosition& position, BOOL bClear);
    // Decodes a transfer of the non-control view, gathered from the trace's
    // lone transactions, as the message that starts at its first
    // transaction: position is that transaction's transfer in the trace.
    // The splits are left alone: they belong to the trace's own transfers,
    // which decode them at their own positions.
    void DecodeGathered(CHLDInterpreter* interpreter, const CTracePosition& position, BOOL bClear);
    // The decoded items, decoded on first use when a result exists.
    CObArray& GetDecodedItems();
    // Deletes the decoded items and the decoding layout.
    void ClearDecoding();
    CHLDTransferInfo* GetDecodingResult() const { return m_pDecodingResult; }
    CHLDInterpreter* GetInterpreter() const { return m_pInterpreter; }
    // The interpreter that decoded the transfer, and its caption: a lone
    // item decodes in its split (a plain split in its transaction).
    CHLDInterpreter* GetDecodingInterpreter() const;
    CHLDTransferInfo* GetLoneDecodingResult() const;
    void SetDecodingInfo(DWORD info);
    DWORD GetDecodingInfo() const { return m_dwDecodingInfo; }
    CErrorHandler& GetErrorHandler() { return m_decoding.Make().errors; }
    const CErrorHandler& GetErrorHandler() const { return m_decoding.Get().errors; }
    // The position of the transfer's class-level item: level mask 31 and,
    // for plain splits, the split that carries the command (a mass-storage
    // status wrapper for IN transfers).
    void GetHighLevelItemPosition(CTracePosition& position) const;
    // The cached layout of the decoding rows (owned).
    CHLDFieldBlockList* GetDecodingLayout() const { return m_pDecodingLayout; }
    void SetDecodingLayout(CHLDFieldBlockList* layout);

    const CTracePosition& GetStartPosition() const { return m_decoding.Get().start; }
    void SetStartPosition(const CTracePosition& position) { m_decoding.Make().start = position; }
    const CTracePosition& GetEndPosition() const { return m_decoding.Get().end; }
    void SetEndPosition(const CTracePosition& position) { m_decoding.Make().end = position; }

    // The row object of the viewer that shows the transfer (not owned); each
    // split gets the renderer's sub-row at its index.
    void AttachRowRenderer(ITransferRows* renderer);
    ITransferRows* GetRowRenderer() const { return m_pRowRenderer; }

    // --- records ---------------------------------------------------------------------------

    // The archive record in the layout of the transfer's version. Loading
    // refuses counts the archive cannot hold (CArchiveException).
    void Serialize(CArchive& ar) override;
    // Flat record: kind 3 and size, then the transfer and its splits; a
    // transfer of type 4 writes its first split's record instead.
    DWORD GetRecordSize() const;
    // Writes GetRecordSize() bytes; returns their number.
    DWORD WriteRecord(BYTE* buffer) const;
    // Reads a record handed over from its size word (offset 4) on, from at
    // most available bytes. Returns the bytes read counted from the kind, or
    // 0 (the transfer then empty) when the record does not fit.
    DWORD ReadRecord(const BYTE* buffer, DWORD available);

    // --- control requests ----------------------------------------------------------------

    // bmRequestType bit 7, bits 6-5 and bits 4-0; 0xFF without setup data.
    BYTE GetSetupDirection() const;
    BYTE GetSetupType() const;
    // The transfer's payload, split by split: the split transactions of the
    // setup and control stages always, a plain-transaction split the data
    // of its transactions answered ACK or NYET, other splits when their
    // last handshake is ACK or NYET; with bAll every transaction's data.
    void GetPayload(CByteArray& bytes, BOOL bAll) const;
    // A control transfer's payload after its setup split (ACK or NYET
    // only); empty for other transfers or fewer than two splits.
    void GetDataStagePayload(CByteArray& bytes) const;
    BYTE GetSetupRecipient() const;
    // bmRequestType; found is cleared without setup data.
    BYTE GetSetupRequestType(BOOL* found = nullptr) const;
    // bRequest; 0xFF without it.
    BYTE GetSetupRequest(BOOL* found = nullptr) const;
    // bmRequestType x 256 + bRequest; 0xFFFF without them.
    WORD GetSetupRequestWord(BOOL* found = nullptr) const;
    // Low byte of wValue: 0xFF without 3 bytes.
    BYTE GetSetupValueLow() const;
    // Low byte of wValue: 0xFFFF without 4 bytes.
    WORD GetSetupValueSelector() const;
    // High byte of wValue; 0xFF without 4 bytes.
    BYTE GetSetupDescriptorType() const;
    // Low byte of wIndex; 0xFFFF without 6 bytes.
    WORD GetSetupIndexLow() const;
    // wValue, wIndex, wLength; 0xFFFF without their bytes.
    WORD GetSetupValue(BOOL* found = nullptr) const;
    WORD GetSetupIndex(BOOL* found = nullptr) const;
    WORD GetSetupLength(BOOL* found = nullptr) const;
    // Set Configuration: its wValue; other requests: the first data-stage
    // byte; 0xFFFF when there is none.
    WORD GetConfigurationValue() const;
    // Set Interface: its wValue; other requests: the first data-stage byte;
    // 0xFFFF when there is none.
    WORD GetAlternateSetting() const;

    // The standard request name ("Get Descriptor"), the kind of a
    // non-standard request ("Class Type Request"), or "--".
    CString GetRequestName() const;
    // Whether a row of a setup field kind applies to the transfer.
    BOOL HasSetupField(int kind) const;
    // The text of a setup field kind in a display format (0 decimal, 4 and
    // 5 binary, others hexadecimal), bit-reversed when asked.
    CString GetFieldText(int kind, int format, BOOL bReversed) const;
    // bRequest as a number with its standard or class request name.
    CString GetRequestText(int format, const CExrClassReqCodes* classCodes) const;
    // "IN Endpoint " or "OUT Endpoint " and the endpoint number in base.
    static CString GetEndpointText(BYTE endpointAddress, int base);
    // The caption of the decoded data stage ("Device Descriptor", "Device
    // Status" ...); empty when the request has none.
    CString GetDescriptorCaption() const;
    // The descriptor or status object of a standard request's data stage,
    // built on first use and owned by the transfer; nullptr when none.
    CObject* GetStandardDescriptor();
    // The setup packet's payload as text, and its replacement.
    CString GetSetupDataText(int format) const;
    BOOL SetSetupDataText(const CString& text, int format);

    // Names of the standard request vocabulary.
    static const char* GetRequestDirectionName(int code);
    static const char* GetRequestTypeName(int code);
    static const char* GetRequestRecipientName(int code);
    // The name of a standard bRequest code; nullptr for other codes.
    static const char* GetStandardRequestName(int code);
    // Setup field labels by kind 1 to 9; empty otherwise.
    static const char* GetSetupFieldLabel(int kind);
    // Descriptor type names ("Device", "HID Class-Report" ...); nullptr for
    // types without a name.
    static const char* GetDescriptorTypeName(int type);

    // --- program transfers ----------------------------------------------------------------

    // Stores the type; with bBuild replaces the splits by the type's default
    // children. Bytes transferred becomes 0 (-1 for built control transfers).
    void SetType(int type, BOOL bBuild);
    // Turns a program type into its split form when the first split is a
    // real split.
    void ConvertToSplitType();
    BOOL IsSplitTransfer() const;
    CString GetTypeName() const;
    CString GetDirectionText() const;
    // 1 isochronous, 2 bulk, 3 interrupt (types 5 to 10), else 0.
    int GetEndpointKind() const;
    int GetTotalBytes() const;
    CString GetSplitCountText() const;
    void SetBytesTransferred(int n) { m_nBytesTransferred = n; }
    int GetBytesTransferred() const { return m_nBytesTransferred; }
    CString GetBytesTransferredText(int format) const;
    void SetTransferDataMode(BOOL on);
    BOOL IsTransferDataMode() const { return (m_dwState & StateTransferData) ? TRUE : FALSE; }
    void SetUseDataBlock(BOOL on);
    BOOL UsesDataBlock() const { return (m_dwState & StateUseDataBlock) ? TRUE : FALSE; }
    CDataPattern& GetDataPattern() { return m_data; }
    const CDataPattern& GetDataPattern() const { return m_data; }
    void SetLoopStart(BOOL on);
    BOOL IsLoopStart() const;
    void SetLoopEnd(BOOL on);
    BOOL IsLoopEnd() const;
    // Sets packet field 4 or 5 of every token packet below the transfer.
    void SetDeviceAddress(int address);
    void SetEndpoint(int endpoint);
    // Marks whether the data packets keep a payload of their own (not when
    // the transfer takes its data from a data block).
    void MarkDataPackets();
    // Reshapes a control transfer's data and status stages to wLength and
    // the direction; asks the user first unless bAsk is FALSE.
    void UpdateDataStage(int maxPacketSize, BOOL bAsk = TRUE);
    // Makes as many data items as bytes transferred needs.
    void ApplyBytesTransferred(int maxPacketSize, BOOL bAsk, ITransferProgram* builder);
    // Makes exactly n data items, without asking.
    void SetTransactionCount(int n);
    // Offers to take bytes transferred from the data length; TRUE when it
    // did.
    BOOL SyncBytesTransferredFromData();
    // Cuts the payload into the data transactions.
    void RebuildDataStage(const CDataBlockList* dataBlocks, const CEndpointTable* endpointTable,
                          ITransferProgram* builder);

    // --- display state and row layout ------------------------------------------------------

    BOOL HasBookmark() const;
    void SetBookmark(BOOL on);
    BOOL IsSelected() const;
    void SetSelected(BOOL on);
    BOOL IsExpanded() const;
    void SetExpanded(BOOL on, BOOL bForce = FALSE);
    void ResetExpandState(BYTE levelFlags);
    void SetLevelFlags(BYTE levelFlags);
    BYTE GetLevelFlags() const { return m_nLevelFlags; }
    BOOL IsDecodingExpanded() const;
    void SetDecodingExpanded(BOOL on, BOOL bForce = FALSE);
    void ResetDecodingState(BYTE levelFlags);
    BOOL IsFullHeight() const;
    void SetFullHeight(BOOL on);
    void ResetRowHeight(BYTE levelFlags);
    void SetAlwaysFullHeight(BOOL on);
    BOOL IsAlwaysFullHeight() const;

    int GetRowHeight(const CDisplaySettings* settings) const;
    int GetDecodingRowCount(const CDisplaySettings* settings);
    int GetDescriptorRowCount(const CDisplaySettings* settings);
    BOOL HasDecodingRows(const CDisplaySettings* settings);
    int GetRowCount(const CDisplaySettings* settings, CDescriptorTable* table);
    int GetRowsHeight(const CDisplaySettings* settings, int firstRow);
    BOOL HitTest(int& pixels, int& rows, const CDisplaySettings* settings, BOOL bFull);
    BOOL GetRowOffset(int& rows, int& pixels, const CDisplaySettings* settings, BOOL bFull);
    BOOL FindRow(int& rows, CTracePosition& position, const CDisplaySettings* settings);
    void ExportDecodingText(CFile* file, const CDisplaySettings* settings);
    BOOL LocateTrigger(CTracePosition& position) const;

private:
    // Keeps a transfer's split list room for the next transfer.
    friend class CItemRecycling;
    // The setup packet of split 0 and its length (0 without one).
    const BYTE* setupBytes(int& length) const;
    // The split list entries, without bounds checks beyond the list's own.
    CUSBSplit* splitAt(int i) const { return static_cast<CUSBSplit*>(m_splits.GetAt(i)); }
    // A new pooled split of a type.
    static CUSBSplit* newSplit(int splitType, BOOL bBuild);
    // Deletes the descriptor object.
    void deleteDescriptor();
    // The program builder of the row renderer, or nullptr.
    ITransferProgram* rendererBuilder() const;
    // Refreshes the program through a builder (nothing without one).
    void refreshProgram(ITransferProgram* builder);
    // Appends the default data item of a program type (nothing for types
    // without one).
    void appendDataItem();
    // Appends a status or data stage split of a direction (1 IN, 2 OUT) to
    // a control transfer, or inserts it at index.
    void insertControlStage(int index, int direction);
    // The direction (1 IN, 2 OUT) of a control transfer's split i.
    int stageDirection(int i) const;

    BYTE m_nLevelFlags = 0;
    BYTE m_nType = TypeNone;
    DWORD m_dwOwner[2] = {0, 0};
    CUSBTransfer* m_pOrigin = nullptr;
    WORD m_wClassId = 0xFFFF;
    BYTE m_bDataBlockPending = 0;
    BYTE m_nVersion = kCurrentVersion;
    DWORD m_bCommentPresent = 0;
    // Nearly every transfer of a trace holds one split.
    CUSBSplitList m_splits;
    DWORD m_dwState = kInitialState;
    CRareText m_strComment;
    CNumberedText m_defaultName;
    CObject* m_pDescriptor = nullptr;
    // The decoded items, start and end positions and script errors.
    itemdecoding::CMembers m_decoding;
    CHLDInterpreter* m_pInterpreter = nullptr;
    CHLDTransferInfo* m_pDecodingResult = nullptr;
    DWORD m_dwDecodingInfo = 0;
    ITransferRows* m_pRowRenderer = nullptr;
    CHLDFieldBlockList* m_pDecodingLayout = nullptr;
    CRareText m_strAssignedName;
    BOOL m_bAssignedName = FALSE;
    int m_nBytesTransferred = 0;
    CDataPattern m_data;
};
