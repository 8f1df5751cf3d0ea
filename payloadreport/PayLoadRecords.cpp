/*
 * Keeps payload records grouped and sorted, and moves them and their column descriptions to and
 * from an archive. A group owns its payloads and an item type its named values, each deleted
 * through one shared helper. New records go through CSortedInserter, which finds their place by
 * binary search, while records read from an archive keep the stored order. Each Serialize handles
 * both directions, so the write and read branches must list the same fields in the same order.
 */
#include "payloadreport/PayLoadRecords.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

// These schema numbers are separate from the version DWORD that the Serialize methods write, and
// CItemIDCaption writes no such DWORD. A group stores its payloads by calling their Serialize
// directly, so no class record precedes them.
IMPLEMENT_SERIAL(CDataPayLoadInfo, CObject, 0)
IMPLEMENT_SERIAL(CDataPayLoadRpt, CObject, 0)
IMPLEMENT_SERIAL(CItemIDCaption, CObject, VERSIONABLE_SCHEMA | 2)
IMPLEMENT_SERIAL(CItemType, CObject, 0)
IMPLEMENT_SERIAL(CParametesIdNameInfo, CObject, VERSIONABLE_SCHEMA | 2)

namespace {

// Stored size of a payload record without its values: version, length,
// offset, value count.
constexpr ULONGLONG kPayLoadFixedBytes = 16;

// Writes or reads a value array as a DWORD count and the values.
void SerializeValues(CArchive& ar, CDWordArray& values)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(values.GetSize());
        for (DWORD v : values)
            ar << v;
        return;
    }
    DWORD count = 0;
    ar >> count;
    ar.RequireRemaining(count, sizeof(DWORD));
    // Setting the size also drops surplus old values, and the loop overwrites the rest, so callers
    // need not empty the array first.
    values.SetSize(static_cast<INT_PTR>(count));
    for (DWORD& v : values)
        ar >> v;
}

// The two overloads let SortedPlace work on payloads and groups alike.
const CDWordArray& KeyOf(const CDataPayLoadInfo* record)
{
    return record->GetSubParamIDs();
}

const CDWordArray& KeyOf(const CDataPayLoadRpt* group)
{
    return group->GetParamIDs();
}

// The place after the last element whose key is less than or equal to key
// (the array is kept in ascending order; the last and first elements are
// tried first, since records mostly arrive in order).
template <class T>
INT_PTR SortedPlace(const CDWordArray& key, const CTypedPtrArray<CObArray, T*>& target)
{
    INT_PTR n = target.GetSize();
    if (n == 0 || ComparePayLoadKeys(key, KeyOf(target.GetAt(n - 1))) >= 0)
        return n;
    if (ComparePayLoadKeys(key, KeyOf(target.GetAt(0))) < 0)
        return 0;
    // The first element is not above key, the last is: the place lies in
    // (0, n - 1].
    INT_PTR low = 1;
    INT_PTR high = n - 1;
    // With keys 1, 3, 3, 7 and a new key 3, low = 1 and high = 3. The probe at 2 compares equal,
    // so low becomes 3 and the record lands after both equal ones. The probe is always below high,
    // so each pass shrinks the range.
    while (low < high) {
        INT_PTR probe = low + (high - low) / 2;
        if (ComparePayLoadKeys(key, KeyOf(target.GetAt(probe))) < 0)
            high = probe;
        else
            low = probe + 1;
    }
    return low;
}

// Reads an object array whose elements are new objects of cls (a class
// record or a reference to one, then the object), never back references
// to objects read before: each element has one owner.
template <class T>
void ReadOwnedObjects(CArchive& ar, const CRuntimeClass* cls, CTypedPtrArray<CObArray, T*>& target)
{
    DWORD_PTR count = ar.ReadCount();
    // Each element takes at least a two-byte tag, which bounds a believable count.
    ar.RequireRemaining(count, sizeof(WORD));
    for (DWORD_PTR i = 0; i < count; ++i) {
        UINT available = 0;
        const BYTE* tag = ar.Peek(sizeof(WORD), available);
        // The tag is little-endian, so tag[1] holds its top bit, which marks a class record or
        // class reference. A tag without it would be a null or a back reference; the latter would
        // put one object in two slots and have it deleted twice.
        if (available >= sizeof(WORD) && (tag[1] & 0x80) == 0)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        CObject* object = ar.ReadObject(cls);
        if (!object)
            AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        // Adding each object at once gives it an owner, so if a later element throws, those
        // already read are still deleted with the target's owner.
        target.Add(static_cast<T*>(object));
    }
}

// WriteObject stores an object it has met before as a back reference, which ReadOwnedObjects
// refuses. An object must therefore appear only once among the arrays of an archive.
template <class T>
void WriteObjects(CArchive& ar, const CTypedPtrArray<CObArray, T*>& source)
{
    ar.WriteCount(static_cast<DWORD_PTR>(source.GetSize()));
    for (T* object : source)
        ar.WriteObject(object);
}

// Emptying the array after the deletes leaves no dangling pointers, so a second call is harmless.
template <class T>
void DeleteObjects(CTypedPtrArray<CObArray, T*>& objects)
{
    for (T* object : objects)
        delete object;
    objects.RemoveAll();
}

} // namespace

// The comparison is not symmetric: {5} against {5, 2} gives 0, but {5, 2} against {5} gives 1. The
// new key must therefore be the first argument, as in SortedPlace.
int ComparePayLoadKeys(const CDWordArray& a, const CDWordArray& b)
{
    const INT_PTR n = a.GetSize();
    const INT_PTR m = b.GetSize();
    const DWORD* x = a.GetData();
    const DWORD* y = b.GetData();
    for (INT_PTR i = 0; i < n; ++i) {
        if (i >= m)
            return 1;
        if (x[i] != y[i])
            return x[i] > y[i] ? 1 : -1;
    }
    return 0;
}

// The key has to equal the record's own values, because later searches read it back from the
// stored record. The target must already be in order.
INT_PTR CSortedInserter::Insert(const CDWordArray& key, CPayLoadArray& target, CDataPayLoadInfo* record) const
{
    INT_PTR place = SortedPlace(key, target);
    target.InsertAt(place, record);
    return place;
}

INT_PTR CSortedInserter::Insert(const CDWordArray& key, CPayLoadRptArray& target, CDataPayLoadRpt* record) const
{
    INT_PTR place = SortedPlace(key, target);
    target.InsertAt(place, record);
    return place;
}

// --- CDataPayLoadInfo ---------------------------------------------------------------

int CDataPayLoadInfo::GetSubParamID(int index) const
{
    // The cast turns a negative index into a huge one, so one test covers both ends. A stored
    // value of 0xFFFFFFFF also comes back as -1, so only the count tells the two apart.
    if (static_cast<UINT>(index) >= static_cast<UINT>(m_subParamIDs.GetSize()))
        return -1;
    return static_cast<int>(m_subParamIDs[index]);
}

void CDataPayLoadInfo::CopyFrom(const CDataPayLoadInfo& other)
{
    m_dwOffset = other.m_dwOffset;
    m_dwLength = other.m_dwLength;
    // Copy replaces the old values, whereas AddSubParamIDs appends to them.
    m_subParamIDs.Copy(other.m_subParamIDs);
}

void CDataPayLoadInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(0) << m_dwLength << m_dwOffset;
    } else {
        DWORD version = 0;
        // The version is read to step past it and is not examined. Length comes before offset in
        // the stored form.
        ar >> version >> m_dwLength >> m_dwOffset;
        m_subParamIDs.RemoveAll();
    }
    SerializeValues(ar, m_subParamIDs);
}

// --- CDataPayLoadRpt ----------------------------------------------------------------

CDataPayLoadRpt::~CDataPayLoadRpt()
{
    DeleteObjects(m_payLoads);
}

int CDataPayLoadRpt::GetParamID(int index) const
{
    if (static_cast<UINT>(index) >= static_cast<UINT>(m_paramIDs.GetSize()))
        return -1;
    return static_cast<int>(m_paramIDs[index]);
}

CDataPayLoadInfo* CDataPayLoadRpt::GetPayLoad(int index) const
{
    if (m_payLoads.IsEmpty())
        return nullptr;
    return m_payLoads.GetAt(index);
}

void CDataPayLoadRpt::AddPayLoad(const CDWordArray& subParamIDs, DWORD offset, DWORD length)
{
    auto record = std::make_unique<CDataPayLoadInfo>();
    record->SetOffset(offset);
    record->SetLength(length);
    record->AddSubParamIDs(subParamIDs);
    // The unique_ptr keeps the record until the array holds it: if the insertion throws, the
    // record is freed and the total length stays as it was.
    m_inserter.Insert(record->GetSubParamIDs(), m_payLoads, record.get());
    record.release();
    m_dwTotalLength += length;
}

// The group's destructor deletes the record, so the caller must hand over ownership and not put it
// in a second group.
void CDataPayLoadRpt::InsertPayLoad(CDataPayLoadInfo* record)
{
    m_inserter.Insert(record->GetSubParamIDs(), m_payLoads, record);
}

void CDataPayLoadRpt::RemoveAll()
{
    DeleteObjects(m_payLoads);
    m_paramIDs.RemoveAll();
}

void CDataPayLoadRpt::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(0) << m_dwTotalLength;
        SerializeValues(ar, m_paramIDs);
        ar << static_cast<DWORD>(m_payLoads.GetSize());
        for (CDataPayLoadInfo* record : m_payLoads)
            record->Serialize(ar);
        return;
    }
    DWORD version = 0;
    ar >> version >> m_dwTotalLength;
    // The old records are deleted before the new ones are read, since the array holds bare
    // pointers.
    DeleteObjects(m_payLoads);
    SerializeValues(ar, m_paramIDs);
    DWORD count = 0;
    ar >> count;
    // Each record needs at least 16 bytes, so with 160 bytes left a count above 10 is refused.
    ar.RequireRemaining(count, kPayLoadFixedBytes);
    m_payLoads.Reserve(static_cast<INT_PTR>(count));
    for (DWORD i = 0; i < count; ++i) {
        auto record = std::make_unique<CDataPayLoadInfo>();
        record->Serialize(ar);
        // Records are appended as stored, without sorting. A later AddPayLoad finds the right
        // place only if that order is ascending.
        m_payLoads.Add(record.release());
    }
}

// --- descriptions -------------------------------------------------------------------

void CItemIDCaption::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nID << m_strCaption;
    else
        ar >> m_nID >> m_strCaption;
}

CItemType::~CItemType()
{
    DeleteObjects(m_idCaptions);
}

// A linear search, as named values stay in the order they were added; with duplicate ids the
// earliest wins.
const CItemIDCaption* CItemType::FindID(int id) const
{
    for (const CItemIDCaption* item : m_idCaptions)
        if (item->GetID() == id)
            return item;
    return nullptr;
}

void CItemType::RemoveAll()
{
    DeleteObjects(m_idCaptions);
}

void CItemType::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(0) << m_bNamed << m_strCaption;
        WriteObjects(ar, m_idCaptions);
        return;
    }
    DWORD version = 0;
    ar >> version >> m_bNamed >> m_strCaption;
    DeleteObjects(m_idCaptions);
    ReadOwnedObjects(ar, RUNTIME_CLASS(CItemIDCaption), m_idCaptions);
}

CParametesIdNameInfo::~CParametesIdNameInfo()
{
    RemoveAll();
}

void CParametesIdNameInfo::RemoveAll()
{
    DeleteObjects(m_params);
    DeleteObjects(m_subParams);
}

void CParametesIdNameInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(0);
        WriteObjects(ar, m_params);
        WriteObjects(ar, m_subParams);
        return;
    }
    DWORD version = 0;
    ar >> version;
    // Both lists are emptied before either is read, so if reading fails, no old entries remain
    // beside new ones.
    RemoveAll();
    ReadOwnedObjects(ar, RUNTIME_CLASS(CItemType), m_params);
    ReadOwnedObjects(ar, RUNTIME_CLASS(CItemType), m_subParams);
}

// The zeros go in first, so they also precede a minus sign: -42 in width 5 gives 00-42. For 12345
// in width 3, take is 3 and copying starts at text + 2, giving 345. The 24 characters hold the
// longest 64-bit value, 20 with its sign, and the terminator.
void IntToDecimalText(LONGLONG value, char* buffer, int width)
{
    if (!buffer || width <= 0)
        return;
    std::memset(buffer, '0', static_cast<size_t>(width));
    char text[24];
    int length = std::snprintf(text, sizeof text, "%lld", value);
    int take = std::min(length, width);
    std::memcpy(buffer + (width - take), text + (length - take), static_cast<size_t>(take));
}
