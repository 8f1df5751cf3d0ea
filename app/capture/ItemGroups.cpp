#include "app/capture/ItemGroups.h"

#include "platform/Archive.h"
#include "platform/Collections.h"

#include <algorithm>
#include <cstring>
#include <vector>

CItemGroups::CGroup CItemGroups::GetAt(INT_PTR i) const
{
    const size_t slot = static_cast<size_t>(i);
    const DWORD begin = slot == 0 ? 0 : (m_ends[slot - 1] & ~kNullSlot);
    const DWORD end = m_ends[slot] & ~kNullSlot;
    return CGroup(m_indices.data() + begin, static_cast<INT_PTR>(end - begin));
}

void CItemGroups::Add(const WORD* indices, INT_PTR count)
{
    if (count > 0)
        m_indices.insert(m_indices.end(), indices, indices + count);
    m_ends.push_back(static_cast<DWORD>(m_indices.size()));
}

void CItemGroups::AddNull()
{
    m_ends.push_back(static_cast<DWORD>(m_indices.size()) | kNullSlot);
}

void CItemGroups::RemoveAll()
{
    // The memory goes too: a page's groups are dropped when it is let go.
    std::vector<WORD>().swap(m_indices);
    std::vector<DWORD>().swap(m_ends);
}

size_t CItemGroups::GetMemoryBytes() const
{
    return m_indices.capacity() * sizeof(WORD) + m_ends.capacity() * sizeof(DWORD);
}

void CItemGroups::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_ends.size()));
        for (INT_PTR i = 0; i < GetSize(); ++i) {
            if (IsNull(i)) {
                ar.WriteObject(nullptr);
                continue;
            }
            const CGroup group = GetAt(i);
            ar.WriteNewObjectClass(RUNTIME_CLASS(CWordArray));
            ar.WriteCount(static_cast<DWORD_PTR>(group.GetSize()));
            ar.Write(group.GetData(), static_cast<UINT>(group.GetSize() * sizeof(WORD)));
        }
        return;
    }

    RemoveAll();
    const DWORD_PTR count = ar.ReadCount();
    ar.RequireRemaining(count, 2);  // every element takes a tag of 2 bytes at least
    m_ends.reserve(static_cast<size_t>(count));
    for (DWORD_PTR i = 0; i < count; ++i) {
        DWORD objectTag = 0;
        UINT schema = 0;
        if (!ar.ReadClass(RUNTIME_CLASS(CWordArray), &schema, &objectTag)) {
            // A null slot; a reference to an object read before would give
            // the group two owners in the file's own terms: refused.
            if (objectTag != 0)
                AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
            AddNull();
            continue;
        }
        ar.MapUnsharedObject();
        readGroup(ar);
    }
}

void CItemGroups::readGroup(CArchive& ar)
{
    const DWORD_PTR n = ar.ReadCount();
    ar.RequireRemaining(n, sizeof(WORD));
    const size_t at = m_indices.size();
    m_indices.resize(at + static_cast<size_t>(n));
    ar.EnsureRead(m_indices.data() + at, static_cast<UINT>(n * sizeof(WORD)));
    m_ends.push_back(static_cast<DWORD>(m_indices.size()));
}

void CItemGroups::ReadStoredPart(CArchive& ar)
{
    RemoveAll();
    const DWORD_PTR count = ar.ReadCount();
    ar.RequireRemaining(count, 2);
    m_ends.reserve(static_cast<size_t>(count));
    for (DWORD_PTR i = 0; i < count; ++i) {
        WORD tag = 0;
        ar >> tag;
        if (tag == CArchive::wNullTag) {
            AddNull();
            continue;
        }
        if (tag == CArchive::wNewClassTag) {
            UINT schema = 0;
            const CRuntimeClass* cls = CRuntimeClass::Load(ar, &schema);
            if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CWordArray)))
                AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        } else if (tag == CArchive::wBigObjectTag) {
            DWORD big = 0;
            ar >> big;
            if (!(big & CArchive::dwBigClassTag))
                AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        } else if (!(tag & CArchive::wClassTag)) {
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        }
        readGroup(ar);
    }
}

void CItemGroups::CheckIndices(const CArchive& ar, INT_PTR below) const
{
    DWORD begin = 0;
    for (DWORD end : m_ends) {
        end &= ~kNullSlot;
        INT_PTR previous = -1;
        for (DWORD k = begin; k < end; ++k) {
            const INT_PTR index = m_indices[k];
            if (index <= previous || index >= below)
                AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
            previous = index;
        }
        begin = end;
    }
}

namespace {

WORD le16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

DWORD le32(const BYTE* p)
{
    DWORD v = 0;
    std::memcpy(&v, p, 4);  // little-endian
    return v;
}

// Indices rising and below `below`, else badIndex.
void checkRising(const CArchive& ar, const BYTE* indices, DWORD_PTR n, INT_PTR below)
{
    INT_PTR previous = -1;
    for (DWORD_PTR k = 0; k < n; ++k) {
        const INT_PTR index = le16(indices + 2 * k);
        if (index <= previous || index >= below)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        previous = index;
    }
}

} // namespace

INT_PTR CItemGroups::ScanStored(CArchive& ar, INT_PTR below)
{
    // Bytes looked at in the archive's buffer at once: small, so that an
    // archive reading a little at a time reads little beyond the record.
    constexpr UINT kScanWindow = 0x1000;
    // Nothing is kept for the slots: a count beyond what the file holds
    // ends at its end (CArchiveException::endOfFile).
    const DWORD_PTR count = ar.ReadCount();
    // The tag of a reference to the word array's class in this archive,
    // once known: most groups start with it and are taken straight from the
    // archive's buffer, a buffer at a time.
    WORD classTag = 0;
    DWORD unshared = 0;
    for (DWORD_PTR i = 0; i < count;) {
        if (classTag != 0) {
            UINT available = 0;
            const BYTE* start = ar.Peek(kScanWindow, available);
            const BYTE* p = start;
            const BYTE* const end = start + available;
            const DWORD single = classTag | 1u << 16;
            while (i < count) {
                // Most groups hold one index: runs of their 6 bytes are
                // taken in a tight loop.
                const DWORD_PTR fits = static_cast<DWORD_PTR>(end - p) / 6;
                const BYTE* const singlesEnd = p + 6 * std::min<DWORD_PTR>(count - i, fits);
                const BYTE* const runStart = p;
                while (p < singlesEnd && le32(p) == single && static_cast<INT_PTR>(le16(p + 4)) < below)
                    p += 6;
                const DWORD_PTR run = static_cast<DWORD_PTR>(p - runStart) / 6;
                unshared += static_cast<DWORD>(run);
                i += run;
                if (i == count || end - p < 4 || le16(p) != classTag)
                    break;
                const DWORD_PTR n = le16(p + 2);
                if (n == 0xFFFF || static_cast<DWORD_PTR>(end - p - 4) < 2 * n)
                    break;
                checkRising(ar, p + 4, n, below);
                p += 4 + 2 * n;
                ++unshared;
                ++i;
            }
            ar.Skip(static_cast<UINT>(p - start));
            if (i == count)
                break;
            // Progress: the buffer is filled again from where the scan
            // stopped (a group cut by the buffer's end then comes whole).
            if (p != start)
                continue;
        }
        // Anything else goes the archive's own way: a null slot, a class
        // record, a big tag, a group longer than the buffer.
        ar.MapUnsharedObject(unshared);
        unshared = 0;
        DWORD objectTag = 0;
        UINT schema = 0;
        ++i;
        if (!ar.ReadClass(RUNTIME_CLASS(CWordArray), &schema, &objectTag)) {
            if (objectTag != 0)
                AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
            continue;
        }
        ar.MapUnsharedObject();
        if (classTag == 0) {
            const DWORD index = ar.GetLoadedClassIndex(RUNTIME_CLASS(CWordArray));
            if (index != 0 && index < CArchive::wBigObjectTag)
                classTag = static_cast<WORD>(CArchive::wClassTag | index);
        }
        const DWORD_PTR n = ar.ReadCount();
        ar.RequireRemaining(n, sizeof(WORD));
        std::vector<BYTE> indices(static_cast<size_t>(2 * n));
        ar.EnsureRead(indices.data(), static_cast<UINT>(indices.size()));
        checkRising(ar, indices.data(), n, below);
    }
    ar.MapUnsharedObject(unshared);
    return static_cast<INT_PTR>(count);
}
