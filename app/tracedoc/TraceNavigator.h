// CTraceNavigator: the trace document's keeper of the user's place in the
// trace. It holds where the sample file's page table lies, which is also
// where the next page's memories are written, and converts item positions
// between the level masks the viewer shows (1 packets, 3 transactions, 7
// splits, 15 transfers).
//
// A conversion never changes the page: every item of a page is reached
// through that page's own lists, fetched through the trace engine, which
// builds the page when it is not in memory.
#pragma once

#include "app/model/BookmarkList.h"
#include "app/model/TracePosition.h"
#include "platform/Types.h"

class CArchive;
class CTraceEngine;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;

class CTraceNavigator
{
public:
    // Holder bit of the pages the navigator reads.
    static constexpr WORD kBrowseBits = 0x0002;

    CTraceNavigator();
    virtual ~CTraceNavigator();
    CTraceNavigator(const CTraceNavigator&) = delete;
    CTraceNavigator& operator=(const CTraceNavigator&) = delete;

    void SetEngine(CTraceEngine* engine) { m_pEngine = engine; }
    CTraceEngine* GetEngine() const { return m_pEngine; }

    // The file position of the sample file's page table; -1 while there is
    // none. Page memories are written there, and the offset moves past each
    // page written, so that the table always follows the pages.
    LONG GetPageTableOffset() const { return m_nPageTableOffset; }
    void SetPageTableOffset(LONG offset) { m_nPageTableOffset = offset; }
    // The same value as the unsigned offset the page writes read and
    // advance.
    DWORD* GetNextFreeDataOffset() { return reinterpret_cast<DWORD*>(&m_nPageTableOffset); }

    BYTE GetLevelMask() const { return m_nLevelMask; }
    void SetLevelMaskByte(BYTE mask) { m_nLevelMask = mask; }

    // --- the navigator record of the sample file ----------------------------------

    // The record version written.
    static constexpr DWORD kVersion = 4;

    // The record: u32 version, the X, Y and trigger cursors, the fourth and
    // fifth positions, four u32 words, the analyzer speed, level mask and
    // view flags bytes, the page-table offset (u32; its file position is
    // remembered) and the show-non-control-transfers flag (u32, read only
    // from records above version 3). A record below version 3 sets view
    // flag 4.
    void Serialize(CArchive& ar);
    // Stores offset and rewrites it where the record holds it, leaving the
    // archive where it was.
    void PatchPageTableOffset(LONG offset, CArchive& ar);
    // Back to an empty navigator: no engine, no bookmarks, positions reset,
    // words 0, no page-table offset, view flags 4.
    void Reset();
    // Where the record's page-table offset lies in the file; -1 for none.
    LONG GetOffsetPosition() const { return m_nOffsetPosition; }

    CTracePosition& GetXCursor() { return m_xCursor; }
    CTracePosition& GetYCursor() { return m_yCursor; }
    CTracePosition& GetTriggerCursor() { return m_triggerCursor; }
    void SetXCursor(const CTracePosition& pos) { m_xCursor = pos; }
    void SetYCursor(const CTracePosition& pos) { m_yCursor = pos; }
    void SetTriggerCursor(const CTracePosition& pos) { m_triggerCursor = pos; }
    CBookmarkList& GetBookmarks() { return m_bookmarks; }
    BYTE GetAnalyzerSpeed() const { return m_nAnalyzerSpeed; }
    void SetAnalyzerSpeed(BYTE speed) { m_nAnalyzerSpeed = speed; }
    BYTE GetViewFlags() const { return m_nViewFlags; }
    void SetViewFlags(BYTE flags) { m_nViewFlags = flags; }
    // The document's show-non-control-transfers flag as the record holds it.
    DWORD GetShowNonControlTransfers() const { return m_dwShowNonControl; }
    void SetShowNonControlTransfers(DWORD show) { m_dwShowNonControl = show; }
    // Totals of the trace's packet-level records, transactions, splits and
    // transfers (the record's four words).
    DWORD m_dwWords[4] = {};

    // The same item as pos under mask (1, 3, 7 or 15). A position on page
    // -1 comes back unchanged; one already under mask is copied; a pair of
    // masks outside these four gives a reset position. When the item or its
    // match cannot be found the input's indices are kept. The result always
    // carries mask (except for page -1).
    void ConvertLevel(CTracePosition& out, const CTracePosition& pos, DWORD mask);

    // The twelve conversions between the four masks. Each leaves out as a
    // copy of pos when the item cannot be found; the caller sets the mask.
    void PacketToTransaction(CTracePosition& out, const CTracePosition& pos);
    void PacketToSplit(CTracePosition& out, const CTracePosition& pos);
    void PacketToTransfer(CTracePosition& out, const CTracePosition& pos);
    void TransactionToPacket(CTracePosition& out, const CTracePosition& pos);
    void TransactionToSplit(CTracePosition& out, const CTracePosition& pos);
    void TransactionToTransfer(CTracePosition& out, const CTracePosition& pos);
    void SplitToPacket(CTracePosition& out, const CTracePosition& pos);
    void SplitToTransaction(CTracePosition& out, const CTracePosition& pos);
    void SplitToTransfer(CTracePosition& out, const CTracePosition& pos);
    void TransferToPacket(CTracePosition& out, const CTracePosition& pos);
    void TransferToTransaction(CTracePosition& out, const CTracePosition& pos);
    void TransferToSplit(CTracePosition& out, const CTracePosition& pos);

private:
    // The items a position names, fetched through the engine; nullptr when
    // an index is out of range. A packet-level position with a negative
    // index names the page's first row.
    CUSBPacket* packetAt(const CTracePosition& pos);
    CUSBTransaction* transactionAt(const CTracePosition& pos);
    CUSBSplit* splitAt(const CTracePosition& pos);
    CUSBTransaction* transactionOfTransfer(const CTracePosition& pos);
    CUSBSplit* splitOfTransfer(const CTracePosition& pos);
    CUSBPacket* packetOfTransfer(const CTracePosition& pos);
    // The index of a packet in the page's time-ordered packet list; -1.
    int findInPacketList(int page, const CUSBPacket* packet);
    // Points out at the packet's row of the page's packet list, every other
    // index -1; out is left as it is when the packet is not in the list.
    void setPacketRow(CTracePosition& out, int page, const CUSBPacket* packet);

    CTraceEngine* m_pEngine = nullptr;
    LONG m_nPageTableOffset = -1;
    LONG m_nOffsetPosition = -1;
    BYTE m_nLevelMask = 15;
    BYTE m_nViewFlags = 4;
    BYTE m_nAnalyzerSpeed = 1;
    DWORD m_dwShowNonControl = 0;
    CBookmarkList m_bookmarks;
    CTracePosition m_xCursor;
    CTracePosition m_yCursor;
    CTracePosition m_triggerCursor;
    CTracePosition m_fourth;
    CTracePosition m_fifth;
};
