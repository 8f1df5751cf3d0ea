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

#include "app/capture/LevelNavigator.h"
#include "app/model/BookmarkList.h"
#include "app/model/TracePosition.h"
#include "platform/Types.h"

class CArchive;
class CDisplaySettings;
class CTraceEngine;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;

class CTraceNavigator : public ILevelNavigator
{
public:
    // Holder bit of the pages the navigator reads.
    static constexpr WORD kBrowseBits = 0x0002;

    // The version of the navigator record.
    static constexpr DWORD kVersion = 4;

    // Bookmarks empty, the five positions at their defaults, level mask 15
    // (also given to the display settings), the view flags taken from the
    // display settings, and the analyzer speed: the program's, handed in by
    // the document (no settings and speed 1 by default).
    explicit CTraceNavigator(CDisplaySettings* settings = nullptr, BYTE analyzerSpeed = 1);
    virtual ~CTraceNavigator();

    // --- cursors, bookmarks and view values ---------------------------------------------

    CTracePosition* GetXCursor() { return &m_xCursor; }
    CTracePosition* GetYCursor() { return &m_yCursor; }
    CTracePosition* GetTriggerCursor() { return &m_triggerCursor; }
    void SetXCursor(const CTracePosition& pos) { m_xCursor = pos; }
    void SetYCursor(const CTracePosition& pos) { m_yCursor = pos; }
    void SetTriggerCursor(const CTracePosition& pos) { m_triggerCursor = pos; }
    CBookmarkList* GetBookmarks() { return &m_bookmarks; }
    void SetAnalyzerSpeed(BYTE speed) { m_nAnalyzerSpeed = speed; }
    BYTE GetAnalyzerSpeed() const { return m_nAnalyzerSpeed; }
    BYTE GetViewFlags() const { return m_nViewFlags; }
    void SetViewFlags(BYTE flags) { m_nViewFlags = flags; }
    void SetShowNonControlTransfers(DWORD show) { m_dwShowNonControl = show; }
    DWORD GetShowNonControlTransfers() const { return m_dwShowNonControl; }
    void SetDisplaySettings(CDisplaySettings* settings) { m_pSettings = settings; }

    // Switches the viewer's level mask and expresses the three cursors
    // under it (in the non-control view's coordinates while that view is
    // shown at mask 15).
    void SetLevelMask(BYTE mask);

    // The navigator record of the sample file: version, the five positions,
    // words 1 to 4, analyzer speed, level mask, view flags, page-table
    // offset (its file position remembered), show-non-control flag (read
    // only from records above version 3). Writing while the non-control
    // view is shown stores the cursors in store coordinates.
    void Serialize(CArchive& ar);
    // Rewrites the page-table offset in the record written before and
    // leaves the archive where it was.
    void PatchPageTableOffset(LONG offset, CArchive& ar);
    LONG GetOffsetPosition() const { return m_nOffsetPosition; }
    // Back to an empty navigator.
    void Reset();
    DWORD GetWord(int i) const { return i >= 0 && i < 4 ? m_dwWords[i] : 0; }
    void SetWord(int i, DWORD value)
    {
        if (i >= 0 && i < 4)
            m_dwWords[i] = value;
    }
    CTracePosition* GetStoredPosition(int i) { return i == 0 ? &m_fourth : &m_fifth; }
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
    DWORD* GetNextFreeDataOffset() override { return reinterpret_cast<DWORD*>(&m_nPageTableOffset); }

    BYTE GetLevelMask() const { return m_nLevelMask; }

    // The same item as pos under mask (1, 3, 7 or 15). A position on page
    // -1 comes back unchanged; one already under mask is copied; a pair of
    // masks outside these four gives a reset position. When the item or its
    // match cannot be found the input's indices are kept. The result always
    // carries mask (except for page -1).
    void ConvertLevel(CTracePosition& out, const CTracePosition& pos, DWORD mask) override;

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

    DWORD m_dwWords[4] = {};
    BYTE m_nViewFlags = 4;
    DWORD m_dwShowNonControl = 0;
    LONG m_nPageTableOffset = -1;
    CDisplaySettings* m_pSettings = nullptr;
    LONG m_nOffsetPosition = -1;
    CTraceEngine* m_pEngine = nullptr;
    CBookmarkList m_bookmarks;
    CTracePosition m_xCursor;
    CTracePosition m_yCursor;
    CTracePosition m_triggerCursor;
    CTracePosition m_fourth;
    CTracePosition m_fifth;
    DWORD m_dwVersion = kVersion;
    BYTE m_nAnalyzerSpeed = 1;
    BYTE m_nLevelMask = 15;
};
