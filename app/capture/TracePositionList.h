// CTracePositionList: the state a user gives single items of a page, kept
// by item position while the page's items are released and built again.
//
// Each entry is a position with a set of flag bits: bit 1 (value 2) the
// item's rows are expanded, bit 2 (value 4) its decoding rows are shown. An
// entry whose flags become 0 is removed. The list is not saved with the
// page.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CTransferList;

class CTracePositionEntry : public CObject
{
public:
    // Reset position (page 0, all indices -1), no flags.
    CTracePositionEntry();
    ~CTracePositionEntry() override = default;

    // Sets or clears bit (0 to 31; others are ignored).
    void SetFlag(int bit, BOOL on);
    BOOL TestFlag(int bit) const;
    const CTracePosition& GetPosition() const { return m_position; }
    void SetPosition(const CTracePosition& position) { m_position = position; }
    DWORD GetFlags() const { return m_dwFlags; }
    BOOL IsEmpty() const { return m_dwFlags == 0; }

private:
    CTracePosition m_position;
    DWORD m_dwFlags = 0;
};

class CTracePositionList : public CObject
{
public:
    // Flag bits of an entry.
    static constexpr int kFlagExpanded = 1;
    static constexpr int kFlagDecodingShown = 2;

    CTracePositionList() = default;
    // Deletes every entry.
    ~CTracePositionList() override;
    CTracePositionList(const CTracePositionList&) = delete;
    CTracePositionList& operator=(const CTracePositionList&) = delete;

    // Finds the entry naming the same item as pos (CTracePosition::IsSameItem
    // by the entry's mask). Not found: with on a new entry is appended,
    // without nothing happens. Found: the bit is set or cleared, and an
    // entry left without flags is deleted.
    void SetFlag(const CTracePosition& pos, int bit, BOOL on);
    // Index of the entry naming the same item as pos, or -1.
    int Find(const CTracePosition& pos) const;
    // The position of entry i; a reset position outside the list.
    CTracePosition GetPosition(int i) const;
    // Bit of entry i; 0 outside the list.
    BOOL TestFlag(int i, int bit) const;
    int GetCount() const { return static_cast<int>(m_entries.GetSize()); }
    // Deletes every entry.
    void RemoveAll();

    // Sets or clears a bit on every entry whose position names an item of a
    // kind (TraceItemKind); entries left without flags are removed.
    void SetFlagForKind(int kind, int bit, BOOL on);

    // Applies the entries to the items of a built page: rows expanded (bit
    // 1) and decoding rows shown (bit 2) for transfers, splits and
    // transactions, payload expanded (bit 1) for packets. Positions whose
    // item is missing are skipped.
    void ApplyTo(CTransferList& transfers) const;

private:
    CTracePositionEntry* entryAt(int i) const;

    CTypedPtrArray<CObArray, CTracePositionEntry*> m_entries;
};
