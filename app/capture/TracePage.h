// CTracePage: one page of a trace.
//
// A trace is cut into pages. A page knows where its slice of the analyzer's
// capture memory lies (a range of the port-1 address ring), how many items
// of each level came before it and end with it, whether its items are built
// in memory or written to the sample file, and what kinds of traffic it
// holds. While the page is built it owns its item tree (a CTransferList);
// releasing the page frees the tree again, so a trace of any length needs
// memory only for the pages in use. It also owns its port-2 memory, content
// summary, content statistics, flagged positions, and the page memory
// decoder with the item words and groups it builds. The port-1 and
// protocol-error memories are buffers of the trace store or of the run
// engine: the page only refers to them.
//
// The trace store keeps the pages in order, drives their states and writes
// and reads their records; the run engine creates the pages of a fresh
// capture and fills each from the board's page record (SetFromBoardPage).
#pragma once

#include "app/capture/ItemGroups.h"
#include "app/capture/PageWordsFile.h"
#include "app/capture/PageMemoryDecoder.h"
#include "app/capture/TraceContentSummary.h"
#include "app/capture/TracePositionList.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class CArchive;
class CProtocolErrorRam;
class CSamplingRam;
class CSplitsFilterData;
class CTraceContentStatistics;
class CTransferList;
class ICaptureHost;

class CTracePage : public CObject
{
public:
    // The page-record version new pages write.
    static constexpr DWORD kCurrentVersion = 5;
    // Bits of the summary's ports present.
    static constexpr BYTE kPort1Present = 0x1;
    static constexpr BYTE kPort2Present = 0x2;

    // Page states (the 8-bit state member).
    enum State : BYTE
    {
        // The page's records exist only in the board memory of a fresh
        // capture.
        StateOnBoard = 1,
        // The page's memory is being read from the board.
        StateReading = 2,
        // Items built in memory; the page's memories are not yet written to
        // the sample file.
        StateBuilt = 3,
        // The page table recorded the page while it was built and unwritten;
        // read back like StateReleased.
        StateRecorded = 4,
        // A second code of StateBuilt: items built in memory, memories not
        // yet written. Nothing gives a page this state; a page that has it
        // (from a caller or an older program) is treated exactly as
        // StateBuilt: it counts as built, its items are in memory, it must
        // be written before it is released, and the page table records it
        // as StateRecorded.
        StateBuiltUnwritten = 5,
        // Memories written to the sample file, items in memory.
        StateWritten = 7,
        // Memories written to the sample file, items released.
        StateReleased = 8
    };
    // States 3 and 5: built, memories not yet written.
    static BOOL IsBuiltUnwrittenState(BYTE state) { return state == StateBuilt || state == StateBuiltUnwritten; }
    // States 3, 5 and 7: the page's items are in memory.
    static BOOL IsInMemoryState(BYTE state) { return IsBuiltUnwrittenState(state) || state == StateWritten; }

    // Pending flags: requests waiting for the page's items to be in memory.
    static constexpr BYTE kPendingTransferExpand = 0x80;
    static constexpr BYTE kPendingSplitExpand = 0x40;
    static constexpr BYTE kPendingTransactionExpand = 0x20;
    static constexpr BYTE kPendingPacketExpand = 0x10;
    static constexpr BYTE kPendingRowHeights = 0x04;
    static constexpr BYTE kPendingViewFilter = 0x02;
    static constexpr BYTE kPendingTransferDataExpand = 0x01;

    // The lock bit the store's numbering operations take; the trace engine
    // uses further bits of its own.
    static constexpr WORD kLockNumbering = 0x0002;

    // Bytes of the board's page descriptor that SetFromBoardPage reads.
    static constexpr size_t kBoardPageRecordSize = 0x3C;
    // Device addresses the descriptor has room for.
    static constexpr int kBoardPageAddresses = 8;

    // The name of the page report in the debug-log folder.
    static constexpr const char* kPageReportName = "PagesReportLog.txt";

    // Version 5, page index -1, state 1, record format 1, start-record
    // index -1, every other value 0 or empty; an empty flagged-positions
    // list; the decoder pointed at the page.
    CTracePage();
    // Frees the port-2 memory, the statistics, the flagged positions, the
    // transfers and the groups.
    ~CTracePage() override;
    CTracePage(const CTracePage&) = delete;
    CTracePage& operator=(const CTracePage&) = delete;

    // The page record, in the page's own version: a page read from an older
    // file is written back in that version. Reading a record of a later
    // version than 5 raises CArchiveException::badSchema; every count read is
    // checked against what the archive still holds. After reading, the
    // filter-match cache is invalid.
    void Serialize(CArchive& ar) override;
    // Reads the page record as Serialize does, with the same checks, but
    // leaves the item words and groups in the file (KeepWordsInFile) without
    // ever holding them: the page table's fast read. Without a place in the
    // file (an archive over a stream) they are read into memory.
    void ReadKeepingWordsInFile(CArchive& ar);
    DWORD GetVersion() const { return m_dwVersion; }

    // Fills the page from the board's page descriptor (kBoardPageRecordSize
    // bytes): end-page flag, port-1 end address, the five end numbers, the
    // content summary's addresses, PIDs, errant PIDs, events, speeds,
    // directions, transaction types and ports, and the end idle-event
    // number. An end address of 0 stands for the end of the memory: the
    // sample memory size of the capture host's analyzer (0 without one).
    // When the host has a debug-log folder, the page report is appended to
    // "PagesReportLog.txt" there. FALSE, and nothing changed, for a
    // descriptor shorter than kBoardPageRecordSize.
    BOOL SetFromBoardPage(const BYTE* record, size_t length, BOOL twoPorts);
    // The program around a fresh capture's page, handed in by whoever fills
    // it from the board (not owned; nullptr for none).
    void SetCaptureHost(ICaptureHost* host) { m_pHost = host; }

    // End address minus start address; when the start lies above the end
    // (the range wraps round the ring), that difference plus ringSize.
    LONG GetPort1Span(LONG ringSize) const;

    // --- holding the items ----------------------------------------------------------

    void Lock(WORD bits) { m_wLockBits = static_cast<WORD>(m_wLockBits | bits); }
    virtual void Unlock(WORD bits) { m_wLockBits = static_cast<WORD>(m_wLockBits & ~bits); }
    BOOL IsLocked() const { return m_wLockBits != 0 ? TRUE : FALSE; }
    WORD GetLockBits() const { return m_wLockBits; }
    // Releases the transfers (TRUE) unless a lock bit is set (FALSE, nothing
    // changes).
    BOOL Unload();
    // Deletes the transfers, with every item they own, and clears all lock
    // bits.
    void ReleaseTransfers();

    // The page's item tree while it is built, else nullptr. SetTransfers
    // takes ownership, deleting a list the page held before.
    CTransferList* GetTransfers() const { return m_pTransfers; }
    void SetTransfers(CTransferList* transfers);

    // --- memories -------------------------------------------------------------------------

    // Port-1 and error memories: buffers of the store or the run engine,
    // only referred to.
    CSamplingRam* GetPort1Memory() const { return m_pPort1; }
    void SetPort1Memory(CSamplingRam* memory) { m_pPort1 = memory; }
    CProtocolErrorRam* GetErrorMemory() const { return m_pErrors; }
    void SetErrorMemory(CProtocolErrorRam* memory) { m_pErrors = memory; }
    void DetachPort1Memory() { m_pPort1 = nullptr; }
    void DetachErrorMemory() { m_pErrors = nullptr; }
    // The port-2 memory is owned: SetPort2Memory deletes the one held before.
    CSamplingRam* GetPort2Memory() const { return m_pPort2; }
    void SetPort2Memory(CSamplingRam* memory);
    void DeletePort2Memory();
    // Lets go of all three memories: the port-1 and error memories are
    // detached, the port-2 memory deleted.
    void DropMemories()
    {
        DetachPort1Memory();
        DetachErrorMemory();
        DeletePort2Memory();
    }

    // --- what the page holds ------------------------------------------------------------

    CTraceContentSummary& GetSummary() { return m_summary; }
    const CTraceContentSummary& GetSummary() const { return m_summary; }
    // The content statistics, created on demand; nullptr until created.
    CTraceContentStatistics* GetStatistics() const { return m_pStatistics; }
    CTraceContentStatistics& CreateStatistics();
    void DeleteStatistics();
    CTracePositionList& GetFlaggedPositions() { return *m_pFlagged; }
    const CTracePositionList& GetFlaggedPositions() const { return *m_pFlagged; }

    // The page memory decoder's results: item words (8 bytes each), split
    // groups and transfer groups (groups of item indices).
    CByteArray& GetItemWords() { return m_itemWords; }
    const CByteArray& GetItemWords() const { return m_itemWords; }
    CItemGroups& GetSplitGroups() { return m_splitGroups; }
    const CItemGroups& GetSplitGroups() const { return m_splitGroups; }
    CItemGroups& GetTransferGroups() { return m_transferGroups; }
    const CItemGroups& GetTransferGroups() const { return m_transferGroups; }
    // Deletes every split and transfer group and empties the item words
    // (also a copy kept in the file: the page has no words then).
    void ClearRecordGroups();
    CPageMemoryDecoder& GetDecoder() { return m_decoder; }
    const CPageMemoryDecoder& GetDecoder() const { return m_decoder; }

    // The handshake PIDs the decoder saw but left out of the item words (a
    // split transaction of three packets keeps bits 26-29 at 0, as the view
    // filter and the transfer groups read them), in word order: each entry
    // is the word's index times 16 plus the PID. Kept in memory only, for
    // the words the last Build made (while the board holds the capture);
    // not part of the page record.
    static DWORD MakeUnrecordedHandshake(int word, int pid)
    {
        return static_cast<DWORD>(word) << 4 | static_cast<DWORD>(pid & 0xF);
    }
    const std::vector<DWORD>& GetUnrecordedHandshakes() const { return m_unrecordedHandshakes; }
    void SetUnrecordedHandshakes(std::vector<DWORD> handshakes) { m_unrecordedHandshakes = std::move(handshakes); }

    // --- item words kept in the file ----------------------------------------------------------
    //
    // A page read from a sample file keeps its item words and groups in the
    // file, not in memory: they take about as much as the rest of the trace's
    // table together. The page still answers what the trace needs of them
    // without them (how many words, split groups and top-level items, whether
    // a view filter leaves any word visible, which devices and endpoints the
    // words name: the distinct words as the filter sees them); the store reads
    // the words and groups back when something needs them whole (writing the
    // page table, CTraceStore::HoldPageWords).

    // Where the record part (item words, split groups, transfer groups) of a
    // page record starts in the file, and its bytes; kNoPlace for none.
    static constexpr ULONGLONG kNoPlace = ~0ull;
    ULONGLONG GetWordsPlace() const { return m_nWordsPlace; }
    ULONGLONG GetWordsBytes() const { return m_nWordsBytes; }
    // The place the last write of the page record put that part at
    // (kNoPlace before any).
    ULONGLONG GetWrittenWordsPlace() const { return m_nWrittenWordsPlace; }
    ULONGLONG GetWrittenWordsBytes() const { return m_nWrittenWordsBytes; }
    // The words and groups now lie at place (bytes long) in the file the
    // store reads them from.
    void SetWordsPlace(ULONGLONG place, ULONGLONG bytes);
    // TRUE while the words and groups are only in the file.
    BOOL AreWordsInFile() const { return m_bWordsInFile; }
    // Lets the words and groups go from memory, keeping the answers above;
    // FALSE (nothing changes) when the file holds no copy (no place).
    BOOL KeepWordsInFile();
    // Reads the words and groups back from the record part as the file holds
    // it (bytes read from GetWordsPlace). Damaged bytes raise
    // CArchiveException and leave the words in the file.
    void RestoreWords(const BYTE* part, size_t bytes);
    // Calls visit for every item word, or, while they are in the file, for
    // each distinct word as the view filter sees it (its class, speed, type,
    // address, endpoint, handshake and payload flag), in the order first
    // seen: what the inventory's endpoint lists learn is the same.
    void VisitWordKinds(const std::function<void(ULONGLONG word)>& visit) const;
    // Heap bytes of the words and groups in memory.
    size_t GetWordsMemoryBytes() const;
    // The file the words are read back from for the filter's answers and
    // VisitWordKinds: the distinct words of a page read from a file are
    // learnt from there when first asked, not while the table is read.
    void SetWordsFile(const IPageWordsFile* file) { m_pWordsFile = file; }
    // Learns the distinct words now when they are only in the file; FALSE
    // when they cannot be read (the filter then takes the page as showing
    // something, and its build reports the damage). Safe from several
    // threads at once.
    BOOL LearnWordKinds() const;
    // Whether the distinct words are in memory (or the words themselves).
    BOOL KnowsWordKinds() const;

    void SetModified(BOOL modified) { m_bModified = modified; }
    BOOL IsModified() const { return m_bModified; }

    // --- the page memory decoder's operations ------------------------------------------------

    // Empties the words and groups, then lets the decoder build them.
    void Build();
    // The counts and the filter answer also while the words are in the file;
    // the words themselves (GetTopWord, GetItemWord, IsHidden) only while
    // they are in memory (ClassNone, FALSE otherwise).
    int GetTopCount() const;
    int GetSplitCount() const;
    int GetItemWordCount() const;
    BOOL AnyVisible(const CSplitsFilterData& filter) const;
    int GetTopWord(int n, ULONGLONG& word) const { return m_decoder.GetTopWord(n, word); }
    int GetItemWord(int n, ULONGLONG& word) const { return m_decoder.GetItemWord(n, word); }
    BOOL IsHidden(int n, const CSplitsFilterData& filter) const { return m_decoder.IsHidden(n, filter); }

    // --- the page's values (in the order of the page's members) -----------------------------

    // Position in the store's page table.
    int m_nPageIndex = -1;
    // Indices over the whole trace of the page's first and last packet-level
    // item (packets and bus events counted together).
    int m_nFirstItemIndex = 0;
    int m_nLastItemIndex = 0;
    // First and last record address of the page in the port-1 ring; the end
    // may lie below the start.
    int m_nPort1Start = 0;
    int m_nPort1End = 0;
    // Packet-level items the trace engine shows under its view filter.
    int m_nVisibleItemCount = 0;
    // Nonzero when the capture recorded both analyzer ports.
    int m_nTwoPorts = 0;
    // The previous page's end numbers of the five item kinds (0 on the
    // first page); the builders number the page's items on from these.
    int m_nPacketsBefore = 0;
    int m_nEventsBefore = 0;
    int m_nTransactionsBefore = 0;
    int m_nSplitsBefore = 0;
    int m_nTransfersBefore = 0;
    BYTE m_nState = StateOnBoard;
    // Byte offset in the sample file of the page's written memories.
    DWORD m_dwDataOffset = 0;
    // Pending flags (kPending...).
    BYTE m_nPending = 0;
    // The board's running totals of the five item kinds at the end of the
    // page.
    int m_nEndPacket = 0;
    int m_nEndEvent = 0;
    int m_nEndTransaction = 0;
    int m_nEndTransfer = 0;
    int m_nEndSplit = 0;
    // Nonzero when the trigger address lies inside the page.
    int m_nTrigger = 0;
    // Nonzero on the page the board marked as the last one.
    int m_nEndPage = 0;
    // Running total of bus events with idle at the end of the page (25
    // bits).
    int m_nEndIdleEvent = 0;
    // Packets and idle events of this page alone.
    int m_nPacketCount = 0;
    int m_nIdleEventCount = 0;
    // Cached answer of the decoder whether any item passes the view filter,
    // and whether the cache is valid.
    int m_nFilterMatch = 0;
    int m_nFilterMatchValid = 0;
    // Drops the cached answer, the one read with the page too: it is no
    // longer written as valid.
    void InvalidateFilterMatch()
    {
        m_nFilterMatchValid = 0;
        m_nReadFilterMatchValid = 0;
    }
    // Bit 0 a split transaction was seen, bit 1 a SETUP (set by the
    // decoder's record walk).
    DWORD m_dwDecoderFlags = 0;
    // Sizes in bytes of the three memories as written in the sample file.
    DWORD m_dwPort1Bytes = 0;
    DWORD m_dwPort2Bytes = 0;
    DWORD m_dwErrorBytes = 0;
    // The port-1 memory's stored base time: its low 32 bits, which read
    // back sign-extended (GetStoredBaseTime).
    LONG m_nStoredBaseTime = 0;
    LONGLONG GetStoredBaseTime() const { return static_cast<LONGLONG>(m_nStoredBaseTime); }
    // The port-1 memory's start-record index; -1 for none.
    int m_nStartRecord = -1;
    // Nonzero when the error memory holds a nonzero word (it is then
    // written).
    int m_nHasErrors = 0;
    // Sizes the port-1 and error memories take after conversion from the
    // older record format.
    DWORD m_dwPort1ExpandedSize = 0;
    DWORD m_dwErrorExpandedSize = 0;
    // Bus-event records and packets the decoder's record walk met. The page
    // record holds 16 bits of each: larger counts are written as 0xFFFF.
    DWORD m_dwWalkEvents = 0;
    DWORD m_dwWalkPackets = 0;
    // 1: 8-byte port records and 32-bit error words; 0: the older format,
    // 7-byte port records and 16-bit error words.
    int m_nRecordFormat = 1;

private:
    // The record part: item words, split groups, transfer groups.
    void serializeWords(CArchive& ar);
    // The distinct words as the view filter sees them, from the words in
    // memory.
    void collectWordKinds();
    // Reads the record part without keeping it: its counts and word kinds.
    void scanWords(CArchive& ar, ULONGLONG place);
    void writeReport(const BYTE* record, int oldEndIdleEvent, int addressCount) const;

    DWORD m_dwVersion = kCurrentVersion;
    // The filter-match valid flag as the record read held it. Reading
    // ignores that flag, so a page whose cache is invalid writes it back as
    // read: a record read and written again stays the same byte for byte.
    int m_nReadFilterMatchValid = 0;
    CTraceContentSummary m_summary;
    CSamplingRam* m_pPort1 = nullptr;
    CSamplingRam* m_pPort2 = nullptr;
    CProtocolErrorRam* m_pErrors = nullptr;
    CTransferList* m_pTransfers = nullptr;
    CByteArray m_itemWords;
    CItemGroups m_splitGroups;
    CItemGroups m_transferGroups;
    std::vector<DWORD> m_unrecordedHandshakes;
    // The words kept in the file: where, what the page answers without them.
    ULONGLONG m_nWordsPlace = kNoPlace;
    ULONGLONG m_nWordsBytes = 0;
    ULONGLONG m_nWrittenWordsPlace = kNoPlace;
    ULONGLONG m_nWrittenWordsBytes = 0;
    BOOL m_bWordsInFile = FALSE;
    int m_nFileWordCount = 0;
    int m_nFileSplitGroups = 0;
    int m_nFileTransferGroups = 0;
    // The distinct words, once known (m_bKindsKnown); learnt under
    // m_kindsLock from m_pWordsFile.
    mutable std::vector<ULONGLONG> m_wordKinds;
    mutable std::atomic<bool> m_bKindsKnown{false};
    mutable std::mutex m_kindsLock;
    const IPageWordsFile* m_pWordsFile = nullptr;
    // The words in memory are those the file holds (read back, not built):
    // letting them go keeps what is known of their kinds.
    bool m_bWordsFromFile = false;
    // Set while ReadKeepingWordsInFile reads.
    bool m_bScanWords = false;
    CTraceContentStatistics* m_pStatistics = nullptr;
    CTracePositionList* m_pFlagged = nullptr;
    ICaptureHost* m_pHost = nullptr;
    WORD m_wLockBits = 0;
    BOOL m_bModified = FALSE;
    CPageMemoryDecoder m_decoder;
};
