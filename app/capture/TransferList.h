// CTransferList: the transfers of one trace page or of one exerciser
// program, in order. The list owns its transfers; deleting one returns its
// whole item tree to the pools.
//
// On demand it builds three flat lists of all splits, all transactions and
// all packets (with the bus events) of its transfers in time order, which
// the viewers walk a page by. They point into the transfers' trees and are
// emptied whenever transfers are deleted.
//
// It also keeps the DATA0/DATA1 toggles of a program right: per device
// address and endpoint the data packets alternate, and a setup restarts the
// sequence.
#pragma once

#include "app/capture/PageFacts.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "app/model/TracePosition.h"

#include <vector>

class CSplitsFilterData;
class CTraceInventory;
class CTracePosition;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

class CTransferList : public CObject
{
public:
    // Form words of the stream: the full form of the old single-list
    // layout; any other value is the compact form.
    static constexpr DWORD kFormFull = 1;
    static constexpr DWORD kFormCompact = 3;
    static constexpr const char* kTextLoopError = "Error in Loop(s) ";

    // An empty list whose full form records the speed (the program's
    // analyzer speed, handed in by the creator; full speed by default).
    explicit CTransferList(BYTE speed = 1);
    // Deletes the transfers; a borrowing list deletes only those it made.
    ~CTransferList() override;

    // The stream of the list: the compact form (form word, count) or the
    // full form (three cursors in their short form, form word, count,
    // speed byte, option word, level mask), then every transfer. Loading
    // the full form replaces the form word; loading the compact form keeps
    // it. Counts are checked against what the archive still holds.
    void Serialize(CArchive& ar) override;
    DWORD GetForm() const { return m_dwForm; }
    void SetForm(DWORD form) { m_dwForm = form; }
    CTracePosition& GetCursor(int i);
    // The full form's option word (kept as read and written back; nothing
    // here reads it), speed and level mask bytes.
    DWORD GetOption() const { return m_dwOption; }
    BYTE GetSpeed() const { return m_nSpeed; }
    void SetSpeed(BYTE speed) { m_nSpeed = speed; }
    BYTE GetStoredLevelMask() const { return m_nLevelMask; }

    // A list of the non-control view: its transfers' splits (and the store
    // transfers it lists) belong to other lists. Such a list owns only the
    // transfers it made itself (AddMade), whose borrowed splits are detached
    // before they are deleted.
    void SetBorrowed(BOOL borrowed) { m_bBorrowed = borrowed; }
    BOOL IsBorrowed() const { return m_bBorrowed; }
    void AddMade(CUSBTransfer* transfer);
    // Deletes the transfers made for the list after detaching their splits,
    // and empties the list without touching the transfers of others.
    void ReleaseBorrowed();

    // Loop markers of a program: the balance of loop starts and ends in
    // tree order, stopping at 2 (a loop inside a loop) or below 0 (an end
    // without start); with a position, the faulty marker's indices. With
    // report, a balance other than 0 shows "Error in Loop(s) ".
    int CheckLoops(BOOL report);
    int CheckLoops(int& transfer, int& split, int& transaction, int& packet, BOOL report);
    CTransferList(const CTransferList&) = delete;
    CTransferList& operator=(const CTransferList&) = delete;

    int GetCount() const { return static_cast<int>(m_transfers.GetSize()); }
    // Transfer i; nullptr outside 0 to count - 1.
    CUSBTransfer* GetAt(int i) const;
    // The last transfer; nullptr when the list is empty.
    CUSBTransfer* GetLast() const { return GetAt(GetCount() - 1); }
    // Appends or inserts an existing transfer; the list owns it afterwards.
    // InsertAt clamps the index to 0..count.
    void Add(CUSBTransfer* transfer);
    void InsertAt(int i, CUSBTransfer* transfer);
    // A new empty pooled transfer appended, or inserted at i (nullptr, and
    // nothing created, when i is negative or above the count).
    CUSBTransfer* AddNew();
    CUSBTransfer* InsertNew(int i);
    // Deletes transfer i and removes its slot; nothing outside the list.
    void RemoveAt(int i);
    // Deletes every transfer.
    void RemoveAll();
    // Deletes every transfer, then makes n slots, each holding a new empty
    // pooled transfer.
    void AllocateTransfers(int n);
    // Makes the list a copy of another: as many transfers, each a copy of
    // the other's at the same index.
    void Copy(const CTransferList& other);

    // --- flat facts of the items ----------------------------------------------------

    // Takes the facts of transfers up to end (not included; -1 all of them)
    // that the facts do not hold yet, right after those transfers were
    // built. Only a list whose items are built and then only read (a trace
    // page or a window of one) takes facts; inserting or removing a
    // transfer, or correcting data toggles, drops them.
    void AppendFacts(int end = -1);
    // The facts of every transfer of the list, or nullptr when they do not
    // cover them all (never taken, dropped since, or a transfer missing a
    // child).
    const CPageFacts* GetFacts() const;
    // Drops the facts, keeping their room.
    void DropFacts();
    // Makes room in the facts for a page of as many items of each level.
    void ReserveFacts(size_t transfers, size_t splits, size_t transactions, size_t packets)
    {
        m_facts.Reserve(transfers, splits, transactions, packets);
    }

    // --- time-ordered lists ------------------------------------------------------

    // Builds the list of that level in time order over transfers from..to
    // (all of them without arguments): splits by the start of their first
    // transaction (-1.0 for an empty split), transactions by their start,
    // packets and bus events by their time. Equal times come in the reverse
    // of tree order. A list is built only while it is empty; from and to
    // are swapped when from > to and cut to the last transfer; nothing is
    // built when either is negative or there are no transfers.
    void BuildSplitList();
    void BuildTransactionList();
    void BuildPacketList();
    void BuildSplitList(int from, int to);
    void BuildTransactionList(int from, int to);
    void BuildPacketList(int from, int to);
    // Entry i of a time list; nullptr outside it.
    CUSBSplit* GetSplitByTime(int i) const;
    CUSBTransaction* GetTransactionByTime(int i) const;
    CUSBPacket* GetPacketByTime(int i) const;
    // The place of a packet (or bus event) in the packet list, found by its
    // time; -1 when the list does not hold it.
    int FindPacketByTime(const CUSBPacket* packet) const;
    // The entries of the time lists.
    int GetSplitCount() const { return static_cast<int>(m_splitsByTime.size()); }
    int GetTransactionCount() const { return static_cast<int>(m_transactionsByTime.size()); }
    int GetPacketLevelCount() const { return static_cast<int>(m_packetsByTime.size()); }
    // Empties the time lists (pointers only).
    void RemoveTimeLists();

    // Transfers from index from on, and entries of a time list from from
    // on, that the view filter has not hidden; 0 when from is past the end.
    int CountVisibleTransfers(int from) const;
    int CountVisibleSplits(int from) const;
    int CountVisibleTransactions(int from) const;
    int CountVisiblePackets(int from) const;
    // Rows of the packet time list from from on: one per visible packet,
    // one more when every row is expanded or the packet's row is.
    int CountPacketRows(int from, BOOL bAllExpanded) const;

    // --- view filter --------------------------------------------------------------

    // Marks the items the filter hides: while the viewer's filtering is
    // enabled (filteringOn, the caller's display settings say so) and the
    // filter hides something the trace (its inventory) holds, every
    // transfer is marked, else every hidden mark is cleared.
    // A transfer is hidden outright by its port, or (a transfer of another
    // type than 4) by the address and endpoint of its first split; a split
    // (of another type than 9) by its address and endpoint; a transaction
    // by its address and endpoint (not type 20), its type or a NAK
    // handshake; an item hidden outright hides everything below it. An item
    // not hidden outright is hidden exactly when all its children are (a
    // packet by its PID or speed, a bus event by its code). The filter
    // becomes the list's current filter.
    void ApplyFilter(const CSplitsFilterData* filter, const CTraceInventory* inventory, BOOL filteringOn);
    // Whether ApplyFilter would mark anything: an active filter that hides
    // something the trace holds.
    static bool FilterHides(const CSplitsFilterData* filter, const CTraceInventory* inventory, BOOL filteringOn);
    // ApplyFilter on items just built, which carry no marks yet, with what
    // FilterHides answered: with nothing to hide it leaves them as they are.
    void ApplyFilterToNewItems(const CSplitsFilterData* filter, bool hides);
    const CSplitsFilterData* GetFilter() const { return m_pFilter; }
    // Says that the list's items were just built or read and carry no
    // hidden marks, so that a filter that hides nothing has nothing to
    // clear. Adding a transfer, or a filter that marks, forgets it.
    void NoteUnmarked() { m_bUnmarked = true; }

    // --- expand states ------------------------------------------------------------

    // Hand the view's level flags to every item of a level: the level's bit
    // set expands the item, clear collapses it (a flags byte of 0 keeps its
    // state), and the user's own choice for the row is forgotten. Transfer
    // rows (0x80), transfer decoding rows (0x08), split rows (0x40),
    // transaction rows (0x20), packet data (0x10); ResetRowHeights resets
    // the transfers' row heights from bit 0x04. Each returns the transfer
    // count.
    int SetTransferExpandFlags(BYTE flags);
    int SetTransferDataExpandFlags(BYTE flags);
    int SetSplitExpandFlags(BYTE flags);
    int SetTransactionExpandFlags(BYTE flags);
    int SetPacketExpandFlags(BYTE flags);
    int ResetRowHeights(BYTE flags);

    // Where the item numbers of the list run from: the page's first packet,
    // bus event, transaction and split numbers.
    DWORD m_nFirstPacket = 0;
    DWORD m_nFirstEvent = 0;
    DWORD m_nFirstTransaction = 0;
    DWORD m_nFirstSplit = 0;

    // Corrects the data toggles of the data packets: each sequence starts at
    // DATA0 (mode 0), DATA1 (mode 1) or the first data packet of the
    // endpoint (mode 2). While the toggle scope flag is set the whole list
    // is corrected whatever index says; while it is clear only transfer
    // index is, and an index of -1 does nothing. Nonzero when nothing had
    // to be changed.
    int UpdateDataToggles(int index, int mode);
    // The toggle walk: with fix 0 it only checks and gives the position of
    // the first mismatch (0 returned); with fix 1 it corrects the packets
    // in its scope. Returns 1 when no packet was wrong (fix 0) or changed
    // (fix 1), else 0.
    int ProcessDataToggles(CTracePosition* position, BOOL fix, int mode, int index);
    // Checks the DATA0/DATA1 sequence (of the whole list while the toggle
    // scope flag is set, else of transfer `from`): TRUE when no toggle is
    // wrong, else FALSE with the first wrong one's position.
    BOOL CheckDataToggles(CTracePosition* position, int from);
    // The item of a kind (0 bus event, 1 packet, 2 transaction, 3 split, 4
    // transfer) whose running number is `number`; an unset position (page 0,
    // level mask 15, indices -1) when there is none.
    CTracePosition FindItemByNumber(int kind, int number) const;

    // Set: toggle corrections cover the whole list (set at construction).
    // (The program's data-toggle mode is its project settings'.)
    BOOL m_bToggleScope = TRUE;

private:
    // Marks what the filter hides when it hides anything (the filter becomes
    // the list's).
    void markFiltered(const CSplitsFilterData* filter, bool hides);

    BOOL m_bBorrowed = FALSE;
    std::vector<CUSBTransfer*> m_made;
    DWORD m_dwForm = kFormCompact;
    DWORD m_dwOption = 1;
    BYTE m_nSpeed = 1;
    BYTE m_nLevelMask = 15;
    std::vector<CTracePosition> m_cursors;

    // Clamps a transfer range; FALSE when nothing is to be built.
    BOOL clampRange(int& from, int& to) const;

    CTypedPtrArray<CObArray, CUSBTransfer*> m_transfers;
    const CSplitsFilterData* m_pFilter = nullptr;
    // No item of the list carries a hidden mark (NoteUnmarked).
    bool m_bUnmarked = false;
    std::vector<CUSBSplit*> m_splitsByTime;
    std::vector<CUSBTransaction*> m_transactionsByTime;
    std::vector<CUSBPacket*> m_packetsByTime;
    CPageFacts m_facts;
    bool m_bFactsTaken = false;
};
