// CItemGroups: groups of item indices, each a list of 16-bit indices, all
// kept in one array: a trace page's split groups and transfer groups.
//
// The page record stores them as the framework's object array of word
// arrays: the group count, then for each group its class (the word array's
// class record the first time, a reference to it after; a null tag for an
// empty slot) and its word array (a count, then the indices). Every group
// is an object of its own in the archive, so it takes an object index there,
// but nothing refers back to a group: reading refuses a reference, and
// writing never makes one. Kept this way a group costs its indices and one
// 32-bit end, not an object and a heap block of its own.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <vector>

class CArchive;

class CItemGroups
{
public:
    // One group: its indices in order.
    class CGroup
    {
    public:
        CGroup() = default;
        CGroup(const WORD* data, INT_PTR size) : m_pData(data), m_nSize(size) {}
        INT_PTR GetSize() const { return m_nSize; }
        BOOL IsEmpty() const { return m_nSize == 0 ? TRUE : FALSE; }
        WORD GetAt(INT_PTR i) const { return m_pData[i]; }
        const WORD* GetData() const { return m_pData; }

    private:
        const WORD* m_pData = nullptr;
        INT_PTR m_nSize = 0;
    };

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_ends.size()); }
    BOOL IsEmpty() const { return m_ends.empty() ? TRUE : FALSE; }
    // Whether slot i holds no group (the record's null tag).
    BOOL IsNull(INT_PTR i) const { return (m_ends[static_cast<size_t>(i)] & kNullSlot) ? TRUE : FALSE; }
    // Group i (empty for a null slot).
    CGroup GetAt(INT_PTR i) const;

    void Add(const WORD* indices, INT_PTR count);
    void Add(const std::vector<WORD>& indices) { Add(indices.data(), static_cast<INT_PTR>(indices.size())); }
    void AddNull();
    void RemoveAll();
    // Heap bytes the groups take.
    size_t GetMemoryBytes() const;

    // The stored record (see the top of this file). Reading replaces the
    // groups; every count is checked against what the archive still holds,
    // and a reference to an object read before is refused
    // (CArchiveException::badIndex).
    void Serialize(CArchive& ar);

    // Reads the stored record again outside the archive that first read it
    // (a page's part kept in the file and read back alone): its class
    // references name that archive's table, so any reference to a class is
    // taken as the word array's. A new class record must name a word array
    // (CArchiveException::badClass); a reference to an object is refused
    // (badIndex).
    void ReadStoredPart(CArchive& ar);

    // Reads a stored record without keeping it, with the checks of
    // Serialize and CheckIndices (indices rising and below `below`); the
    // number of slots. For reading a long table fast.
    static INT_PTR ScanStored(CArchive& ar, INT_PTR below);

    // Refuses (CArchiveException::badIndex) groups whose indices are not
    // rising or not below `below`: then each group names each index once.
    void CheckIndices(const CArchive& ar, INT_PTR below) const;

private:
    static constexpr DWORD kNullSlot = 0x80000000u;

    // A group's word array: count, then the indices.
    void readGroup(CArchive& ar);

    // The indices of every group, one after another.
    std::vector<WORD> m_indices;
    // Per slot: where its group ends in m_indices, with kNullSlot for a null
    // slot.
    std::vector<DWORD> m_ends;
};
