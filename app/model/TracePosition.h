// The position of an item in a trace, and the lighter key built from it.
//
// A position names one item: a page, a level mask saying which item levels
// the view shows, and one index per level (-1: no item at that level). The
// index of the highest shown level counts items within the page, each lower
// index counts items within its parent.
//
// Level masks: 1 packets only; 3 transactions and packets; 7 splits,
// transactions and packets; 15 all four levels; 31 all four levels and the
// decoded items (treated as 15 where noted). The "highest level" of a mask
// is the packet level for 1, the transaction level for 3, the split level
// for 7 and the transfer level for 15.
#pragma once

#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;

// Item kinds GetItemKind answers.
enum TraceItemKind
{
    kTraceKindTransfer = 0,
    kTraceKindSplit = 1,
    kTraceKindTransaction = 2,
    kTraceKindPacket = 3,
    kTraceKindNone = 5
};

class CTracePosition
{
public:
    CTracePosition() = default;
    CTracePosition(const CTracePosition&) = default;
    virtual ~CTracePosition() = default;

    // Copies version, page, mask and the four indices.
    CTracePosition& operator=(const CTracePosition& other) = default;

    // Order by (page, transfer, split, transaction, packet index), signed;
    // mask and version are not compared.
    BOOL operator<(const CTracePosition& other) const;
    BOOL operator>(const CTracePosition& other) const;
    // TRUE when the page or any of the four indices differ.
    BOOL operator!=(const CTracePosition& other) const;
    // operator< or IsSameItem.
    BOOL operator<=(const CTracePosition& other) const;

    // Whether the other position names the same item of the view, by this
    // position's mask: 1 page and packet; 3 page, transaction and packet; 7
    // page, split, transaction and packet; 15 and 31 page and all four
    // indices; any other mask FALSE.
    BOOL IsSameItem(const CTracePosition& other) const;
    // Page 0 and all four indices -1 (mask and version unchanged); returns -1.
    int Reset();
    // TRUE when the index of the mask's highest level is negative; FALSE for
    // any other mask (31 included).
    BOOL IsNull() const;
    // The level of the named item, from the deepest level the mask covers
    // upwards (TraceItemKind); kTraceKindNone when none is set or for any
    // other mask.
    int GetItemKind() const;
    // Stores mask and page and puts index into the mask's highest level;
    // for any other mask only mask and page change.
    void Set(int page, int index, DWORD mask);
    // The index of the mask's highest level; -1 for any other mask.
    int GetIndex() const;

    int GetVersion() const { return m_nVersion; }
    void SetVersion(int version) { m_nVersion = version; }
    int GetPage() const { return m_nPage; }
    void SetPage(int page) { m_nPage = page; }
    DWORD GetLevelMask() const { return m_dwLevelMask; }
    void SetLevelMask(DWORD mask) { m_dwLevelMask = mask; }
    int GetTransferIndex() const { return m_nTransfer; }
    void SetTransferIndex(int index) { m_nTransfer = index; }
    int GetSplitIndex() const { return m_nSplit; }
    void SetSplitIndex(int index) { m_nSplit = index; }
    int GetTransactionIndex() const { return m_nTransaction; }
    void SetTransactionIndex(int index) { m_nTransaction = index; }
    int GetPacketIndex() const { return m_nPacket; }
    void SetPacketIndex(int index) { m_nPacket = index; }

    // The record: version and page (only while this object's version is
    // above 0), then the transfer, split, transaction and packet indices,
    // 32-bit each. The mask is not stored.
    void Serialize(CArchive& ar);

private:
    int* highestLevelIndex();
    const int* highestLevelIndex() const;

    int m_nVersion = 1;
    int m_nPage = 0;
    DWORD m_dwLevelMask = 15;
    int m_nTransfer = -1;
    int m_nSplit = -1;
    int m_nTransaction = -1;
    int m_nPacket = -1;
};

// The key of a decoded item: the index of its position's highest shown
// level, the level mask and the page.
class CTraceItemKey : public CObject
{
public:
    CTraceItemKey(int index, DWORD mask, int page) : m_nIndex(index), m_dwLevelMask(mask), m_nPage(page) {}

    // A new key (owned by the caller) with the position's mask and page and
    // the index of its highest level (-1 for any other mask).
    static CTraceItemKey* FromPosition(const CTracePosition& position);

    // Order by page, then by item index; the mask is ignored.
    BOOL IsLess(const CTraceItemKey& other) const;
    BOOL IsGreater(const CTraceItemKey& other) const;
    // Mask, page and item index all equal.
    BOOL IsEqual(const CTraceItemKey& other) const;
    BOOL IsLessOrEqual(const CTraceItemKey& other) const { return IsEqual(other) || IsLess(other); }
    BOOL IsGreaterOrEqual(const CTraceItemKey& other) const { return IsEqual(other) || IsGreater(other); }

    int GetIndex() const { return m_nIndex; }
    DWORD GetLevelMask() const { return m_dwLevelMask; }
    int GetPage() const { return m_nPage; }

private:
    int m_nIndex;
    DWORD m_dwLevelMask;
    int m_nPage;
};
