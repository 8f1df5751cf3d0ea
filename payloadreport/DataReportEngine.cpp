/*
 * Builds, reads back and serves a report file of payload bytes followed by a table of the groups
 * that refer to them. While building, SetFile comes first, AddDataPayLoad collects bytes in a
 * buffer and enters records in the current table, and Finish writes the table and then the offset
 * that leads to it. While viewing, Open checks the table against the file and fills the raw table,
 * after which lookups go through FindGroup and bytes through ReadAt. Regroup fills a second table
 * with copies, so the raw one survives each change of view. m_pCurrent selects which of the two
 * the other methods work on.
 */
#include "payloadreport/DataReportEngine.h"

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Progress.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <typeinfo>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CReportSizeException, CException)

namespace {

// The class record that opens the group table, and the tag of each further
// group (a reference to class index 1).
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kGroupClassTag = 0x8001;
constexpr char kGroupClassName[] = "CDataPayLoadRpt";
// Leaves out the terminating zero, so 15, the length that goes into the file before the name.
constexpr WORD kGroupClassNameLength = sizeof kGroupClassName - 1;
// Fewest bytes a group takes in the table: its tag, version, total length,
// parameter count and payload count.
constexpr ULONGLONG kGroupMinBytes = 2 + 4 + 4 + 4 + 4;
// The first payload follows the directory offset.
constexpr ULONGLONG kPayLoadStart = 4;
// Payload bytes gathered before they go to the file.
constexpr size_t kPendingBytes = 1u << 20;
// A group's payloads that lie this close together in the file are read in
// one call, the bytes between them read and dropped: a call costs about as
// much as copying that many bytes.
constexpr ULONGLONG kReadThroughGap = 16u << 10;
// Such a read goes through a scratch window of at most this size, which
// stays in the processor's cache.
constexpr ULONGLONG kReadWindow = 1u << 20;

// Consumes exactly what WriteGroupTag puts out, which leaves the archive at the start of the
// group's record. The class is checked before the schema, so a foreign class is reported as
// badClass whatever its schema says.
void ReadGroupTag(CArchive& ar, bool first)
{
    WORD tag = 0;
    ar >> tag;
    if (!first) {
        if (tag != kGroupClassTag)
            AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        return;
    }
    WORD schema = 0;
    WORD nameLength = 0;
    if (tag == kNewClassTag)
        ar >> schema >> nameLength;
    // The length has to match before the name is read, since the buffer below holds exactly that
    // many characters.
    if (tag != kNewClassTag || nameLength != kGroupClassNameLength)
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    char name[kGroupClassNameLength];
    ar.EnsureRead(name, kGroupClassNameLength);
    if (std::memcmp(name, kGroupClassName, kGroupClassNameLength) != 0)
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    if (schema != 0)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
}

// The counterpart of ReadGroupTag; only the first group of a table carries the class name, so the
// caller has to pass first as true once, for the first group written.
void WriteGroupTag(CArchive& ar, bool first)
{
    if (!first) {
        ar << kGroupClassTag;
        return;
    }
    ar << kNewClassTag << static_cast<WORD>(0) << kGroupClassNameLength;
    ar.Write(kGroupClassName, kGroupClassNameLength);
}

// A group's key with the hidden parameters' values as 0. A parameter
// without a flag counts as shown.
std::vector<DWORD> MaskedKey(const CDataPayLoadRpt& group, const CByteArray& shownFlags)
{
    // Values {7, 3, 9} with flags {1, 0} give {7, 0, 9}. The number of values is kept, so groups
    // of different widths never get equal masked keys.
    const CDWordArray& values = group.GetParamIDs();
    std::vector<DWORD> key(values.begin(), values.end());
    for (size_t j = 0; j < key.size() && j < static_cast<size_t>(shownFlags.GetSize()); ++j)
        if (shownFlags[static_cast<INT_PTR>(j)] == 0)
            key[j] = 0;
    return key;
}

// Whether a merged group's payloads can be put in order by one stable sort
// with the same result as inserting the later ones one by one: the first
// `sortedRun` records are in order and every record has the same number
// of values (the key comparison is then a total order).
bool CanSortAtOnce(const CPayLoadArray& records, INT_PTR sortedRun)
{
    if (records.IsEmpty())
        return true;
    const INT_PTR width = records.GetAt(0)->GetSubParamIDs().GetSize();
    for (const CDataPayLoadInfo* record : records)
        if (record->GetSubParamIDs().GetSize() != width)
            return false;
    // Comparing neighbours is enough, because with equal widths the comparison is a total order.
    for (INT_PTR i = 1; i < sortedRun; ++i)
        if (ComparePayLoadKeys(records.GetAt(i)->GetSubParamIDs(), records.GetAt(i - 1)->GetSubParamIDs()) < 0)
            return false;
    return true;
}

// Moves the progress of Regroup along, letting the user interface breathe
// a few hundred times over the whole run rather than at every payload.
class RegroupProgress
{
public:
    // The stride is at least 1, so the modulo in Step never divides by zero. A total of 10000
    // gives a stride of 20 and 500 updates; a total of 300 gives a stride of 1 and an update at
    // each payload.
    explicit RegroupProgress(UINT total)
        : m_progress(platform::OpenProgress({CDataReportEngine::kRegroupText, total, false})),
          m_stride(std::max<UINT>(1, total / 500))
    {
    }
    // Closing in the destructor also takes the window down when Regroup is left by an exception.
    ~RegroupProgress() { m_progress->Close(); }

    void Step()
    {
        ++m_done;
        if (m_done % m_stride == 0)
            Show();
    }
    // Shows the final count unless the last Step did so already: with 1003 payloads and a stride
    // of 2, the last update came at 1002.
    void Finish()
    {
        if (m_done % m_stride != 0)
            Show();
    }

private:
    void Show()
    {
        platform::PumpBusy();
        m_progress->SetPos(m_done);
        platform::PumpBusy();
    }

    std::unique_ptr<platform::IProgress> m_progress;
    UINT m_stride;
    UINT m_done = 0;
};

} // namespace

CString CReportSizeException::GetErrorMessage() const
{
    CString message;
    message.Format("%s cannot take more payload data: a payload report file holds at most 4 GB.",
                   m_strFileName.IsEmpty() ? "The payload report" : m_strFileName.c_str());
    return message;
}

// Takes one round per 32-bit value, not per byte. The result is used for lookups in memory only
// and never reaches the report file.
size_t CDataReportEngine::KeyHash::operator()(std::span<const DWORD> key) const noexcept
{
    // FNV-1a over the values.
    size_t h = 1469598103934665603ull;
    for (DWORD v : key) {
        h ^= v;
        h *= 1099511628211ull;
    }
    return h;
}

// The number of slots has to be a power of two, because SlotOf wraps with a mask; Grow keeps that
// by doubling. With a width of 0 the key array stays empty and all keys are equal.
void CDataReportEngine::CGroupIndex::Reset(size_t width)
{
    m_width = width;
    m_used = 0;
    m_groups.assign(64, nullptr);
    m_keys.assign(64 * width, 0);
}

// Returns the slot that holds the key or, when it is absent, the free slot where it belongs.
// Probing moves on by one and wraps: with 64 slots, a key that finds slot 63 taken by another goes
// on to slot 0. The loop ends only because Add keeps at least half of the slots free, and no
// single entry is ever removed, so a chain has no holes.
size_t CDataReportEngine::CGroupIndex::SlotOf(const DWORD* key) const
{
    const size_t mask = m_groups.size() - 1;
    size_t slot = KeyHash()(std::span<const DWORD>(key, m_width)) & mask;
    while (m_groups[slot] && !std::equal(key, key + m_width, m_keys.data() + slot * m_width))
        slot = (slot + 1) & mask;
    return slot;
}

// Before the first Reset there are no slots, and the mask in SlotOf would be meaningless.
CDataPayLoadRpt* CDataReportEngine::CGroupIndex::Find(const DWORD* key) const
{
    if (m_groups.empty())
        return nullptr;
    return m_groups[SlotOf(key)];
}

void CDataReportEngine::CGroupIndex::Add(const DWORD* key, CDataPayLoadRpt* group)
{
    if (m_groups.empty())
        Reset(m_width);
    // Keeps the table at most half full: with 64 slots the 33rd entry makes 66 > 64 and doubles it
    // first. This has to come before SlotOf, as growing moves the entries to other slots.
    if (2 * (m_used + 1) > m_groups.size())
        Grow();
    const size_t slot = SlotOf(key);
    if (m_groups[slot])
        return;
    m_groups[slot] = group;
    std::copy(key, key + m_width, m_keys.begin() + static_cast<std::ptrdiff_t>(slot * m_width));
    ++m_used;
}

// Slots depend on the table size, so each entry is added anew from the old arrays. m_used restarts
// at 0 because Add counts again; the old entries fill at most a quarter of the doubled table, so
// these calls don't grow it again.
void CDataReportEngine::CGroupIndex::Grow()
{
    std::vector<CDataPayLoadRpt*> groups;
    std::vector<DWORD> keys;
    groups.swap(m_groups);
    keys.swap(m_keys);
    m_groups.assign(groups.size() * 2, nullptr);
    m_keys.assign(m_groups.size() * m_width, 0);
    m_used = 0;
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i])
            Add(keys.data() + i * m_width, groups[i]);
}

CDataReportEngine::CDataReportEngine() : m_pCurrent(&m_rawGroups) {}

// Bytes still in m_pending are dropped, not written; a build has to end with Finish to be
// readable. The file is borrowed and left open.
CDataReportEngine::~CDataReportEngine()
{
    DeleteGroups(m_rawGroups);
    DeleteGroups(m_mergedGroups);
}

void CDataReportEngine::DeleteGroups(CPayLoadRptArray& table)
{
    for (CDataPayLoadRpt* group : table)
        delete group;
    table.RemoveAll();
}

// Payload offsets count on from the file's current position. A new report has to start at position
// 0, because Finish patches the directory offset there and the placeholder goes in front of the
// first payload.
void CDataReportEngine::SetFile(CFile* file)
{
    m_pFile = file;
    m_pending.clear();
    m_pendingStart = file ? file->GetPosition() : 0;
}

// Sets both cached numbers back to "not known yet", and empties the index because it points to the
// groups just deleted. m_pCurrent stays as it is.
void CDataReportEngine::DeleteAll()
{
    DeleteGroups(m_rawGroups);
    DeleteGroups(m_mergedGroups);
    m_index.Reset(0);
    m_rawKeyLength = -1;
    m_nPayLoadCount = -1;
}

void CDataReportEngine::IndexRawGroup(CDataPayLoadRpt* group)
{
    const CDWordArray& key = group->GetParamIDs();
    const int length = static_cast<int>(key.GetSize());
    if (m_rawKeyLength == -1) {
        m_rawKeyLength = length;
        m_index.Reset(static_cast<size_t>(length));
    } else if (m_rawKeyLength != length) {
        // Once widths are mixed they stay so until DeleteAll: keys of 3, 3 and 2 values lead from
        // -1 to 3, 3 and then -2, and the index remains empty from there on.
        m_rawKeyLength = -2;
        m_index.Reset(0);
    }
    if (m_rawKeyLength >= 0)
        m_index.Add(key.GetData(), group);
}

void CDataReportEngine::FlushPending()
{
    if (m_pending.empty())
        return;
    // Other reads may have moved the file position, so it is set before each write. m_pendingStart
    // advances only after the write returns; if that throws, the bytes and their place are kept.
    m_pFile->Seek(static_cast<LONGLONG>(m_pendingStart), CFile::begin);
    m_pFile->Write(m_pending.data(), static_cast<UINT>(m_pending.size()));
    m_pendingStart += m_pending.size();
    m_pending.clear();
}

void CDataReportEngine::AddDataPayLoad(const CDWordArray& params, const CDWordArray& subParams, const BYTE* data,
                                       DWORD length)
{
    if (!m_pFile)
        AfxThrowFileException(CFileException::invalidFile);
    CDataPayLoadRpt* group = FindGroup(params);
    // The first payload of a new file follows the placeholder of the
    // directory offset.
    const bool first = m_pCurrent->IsEmpty();
    const ULONGLONG offset = m_pendingStart + m_pending.size() + (first ? sizeof(DWORD) : 0);
    // The sum is 64-bit and cannot wrap. At offset 0xFFFFFFF0 a payload of 15 bytes just fits and
    // one of 16 is refused, before the buffer or a table has changed.
    if (offset + length > kMaxFileOffset)
        throw CReportSizeException(m_pFile ? m_pFile->GetFilePath().c_str() : nullptr);

    // The four extra bytes leave room for the placeholder, whether or not this is the first
    // payload.
    if (m_pending.size() + sizeof(DWORD) + length > kPendingBytes)
        FlushPending();
    if (first)
        m_pending.insert(m_pending.end(), sizeof(DWORD), 0);
    // A payload larger than the buffer goes straight to the file. The flush comes first because
    // the placeholder may have just been put into the buffer and belongs in front of these bytes.
    if (length > kPendingBytes) {
        FlushPending();
        m_pFile->Seek(static_cast<LONGLONG>(m_pendingStart), CFile::begin);
        m_pFile->Write(data, length);
        m_pendingStart += length;
    } else if (length) {
        m_pending.insert(m_pending.end(), data, data + length);
    }

    // The record is entered only after the bytes were taken, so a failed write leaves no record
    // pointing to them.
    if (group) {
        group->AddPayLoad(subParams, static_cast<DWORD>(offset), length);
        return;
    }
    auto created = std::make_unique<CDataPayLoadRpt>();
    created->AddParamIDs(params);
    created->AddPayLoad(subParams, static_cast<DWORD>(offset), length);
    // The unique_ptr stays the owner until the insertion has returned, so an exception from it
    // doesn't lose the group.
    m_inserter.Insert(created->GetParamIDs(), *m_pCurrent, created.get());
    CDataPayLoadRpt* added = created.release();
    if (m_pCurrent == &m_rawGroups)
        IndexRawGroup(added);
}

void CDataReportEngine::Finish()
{
    if (!m_pFile) {
        DeleteAll();
        return;
    }
    // The order of steps matters: payload bytes, then the table behind them, and the offset at
    // position 0 last. Until that final write the file still begins with 0, which Open takes for
    // an empty report.
    FlushPending();
    m_pFile->Seek(static_cast<LONGLONG>(m_pendingStart), CFile::begin);
    const ULONGLONG directory = m_pendingStart;
    {
        CArchive ar(m_pFile, CArchive::store, 4096);
        ar.WriteCount(static_cast<DWORD_PTR>(m_pCurrent->GetSize()));
        bool first = true;
        for (CDataPayLoadRpt* group : *m_pCurrent) {
            WriteGroupTag(ar, first);
            group->Serialize(ar);
            first = false;
        }
        // The archive buffers its output, so it has to be closed before the file position moves
        // back to the start.
        ar.Close();
    }
    m_pFile->Seek(0, CFile::begin);
    // Fits 32 bits because AddDataPayLoad refuses payloads that end higher. When a new file got no
    // payload this is 0, and writing it over the start of the table yields an empty report.
    const DWORD directoryOffset = static_cast<DWORD>(directory);
    m_pFile->Write(&directoryOffset, sizeof directoryOffset);
    m_pFile->Flush();
    m_pendingStart = m_pFile->GetPosition();
    DeleteAll();
}

void CDataReportEngine::Open(CFile* file)
{
    m_pFile = file;
    m_pending.clear();
    DeleteAll();
    m_pCurrent = &m_rawGroups;
    m_pSaved = nullptr;

    const CString name = file->GetFilePath();
    const ULONGLONG fileLength = file->GetLength();
    file->SeekToBegin();
    DWORD directory = 0;
    if (fileLength < sizeof directory || file->Read(&directory, sizeof directory) != sizeof directory)
        AfxThrowArchiveException(CArchiveException::endOfFile, name);
    m_pendingStart = file->GetPosition();
    // A build that never finished leaves the offset 0: an empty report.
    if (directory == 0)
        return;
    if (directory < kPayLoadStart)
        AfxThrowArchiveException(CArchiveException::badIndex, name);
    if (directory > fileLength)
        AfxThrowArchiveException(CArchiveException::endOfFile, name);

    try {
        file->Seek(directory, CFile::begin);
        CArchive ar(file, CArchive::load, 4096);
        const DWORD_PTR count = ar.ReadCount();
        // Checked before Reserve, so that the count read from the file cannot ask for more memory
        // than the file justifies: 1000 groups need at least 18000 bytes.
        ar.RequireRemaining(count, kGroupMinBytes);
        m_rawGroups.Reserve(static_cast<INT_PTR>(count));
        const ULONGLONG area = directory - kPayLoadStart;
        ULONGLONG used = 0;
        for (DWORD_PTR i = 0; i < count; ++i) {
            ReadGroupTag(ar, i == 0);
            auto group = std::make_unique<CDataPayLoadRpt>();
            group->Serialize(ar);
            for (const CDataPayLoadInfo* record : group->GetPayLoads()) {
                const ULONGLONG offset = record->GetOffset();
                const ULONGLONG length = record->GetLength();
                used += length;
                // The running total catches payloads that overlap. With the directory at 104 the
                // area is 100 bytes; two records of 60 bytes at offset 4 each lie inside it, but
                // together make 120 and are refused. This also bounds what GetDataPayLoadRecord
                // allocates for a group.
                if (offset < kPayLoadStart || offset + length > directory || used > area)
                    AfxThrowArchiveException(CArchiveException::badIndex, name);
            }
            m_rawGroups.Add(group.release());
        }
        ar.Close();
    } catch (...) {
        // Groups read before the failure are dropped too, so no partial table remains.
        DeleteAll();
        throw;
    }
    for (CDataPayLoadRpt* group : m_rawGroups)
        IndexRawGroup(group);
}

CDataPayLoadRpt* CDataReportEngine::GetDataPayLoadRpt(int index) const
{
    if (index < 0 || m_pCurrent->IsEmpty())
        return nullptr;
    return m_pCurrent->GetAt(index);
}

CDataPayLoadRpt* CDataReportEngine::FindGroup(const CDWordArray& params) const
{
    const INT_PTR given = params.GetSize();
    if (m_pCurrent == &m_rawGroups && m_rawKeyLength >= 0) {
        // The index reads m_rawKeyLength values from params, so a shorter array must not get
        // there.
        if (given < m_rawKeyLength)
            return nullptr;
        return m_index.Find(params.GetData());
    }
    // The merged table and raw groups of mixed width have no index. Own values {1, 2} match params
    // {1, 2, 5}, but not {1}. A merged group carries all the values of its first raw group, hidden
    // ones included, and is found only by those.
    for (CDataPayLoadRpt* group : *m_pCurrent) {
        const CDWordArray& own = group->GetParamIDs();
        if (own.GetSize() > given)
            continue;
        if (std::equal(own.begin(), own.end(), params.begin()))
            return group;
    }
    return nullptr;
}

void CDataReportEngine::ReadAt(ULONGLONG offset, BYTE* buffer, ULONGLONG count)
{
    // Payloads added a moment ago may still be in the buffer; they have to be in the file before
    // it is read.
    FlushPending();
    // A plain file is read in place (one call per piece); other files
    // through their own seek and read.
    const bool plain = typeid(*m_pFile) == typeid(CFile) && m_pFile->m_hFile != CFile::hFileNull;
    if (!plain)
        m_pFile->Seek(static_cast<LONGLONG>(offset), CFile::begin);
    while (count > 0) {
        // A piece of at most 1 GiB fits the UINT that Read takes. Either way of reading may return
        // fewer bytes than asked, so the loop goes on until count is used up.
        const size_t piece = static_cast<size_t>(std::min<ULONGLONG>(count, 1u << 30));
        ssize_t got;
        if (plain) {
            got = ::pread(m_pFile->m_hFile, buffer, piece, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                CFileException::ThrowOsError(errno, m_pFile->GetFilePath());
        } else {
            got = m_pFile->Read(buffer, static_cast<UINT>(piece));
        }
        if (got == 0)
            AfxThrowFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath());
        buffer += got;
        offset += static_cast<ULONGLONG>(got);
        count -= static_cast<ULONGLONG>(got);
    }
}

std::unique_ptr<BYTE[]> CDataReportEngine::GetDataPayLoadRecord(const CDWordArray& params, ULONGLONG* length)
{
    if (length)
        *length = 0;
    const CDataPayLoadRpt* group = FindGroup(params);
    if (!group)
        return nullptr;
    ULONGLONG total = 0;
    for (const CDataPayLoadInfo* record : group->GetPayLoads())
        total += record->GetLength();
    // A group whose payloads are all empty still gives a non-null pointer, with a length of 0,
    // which tells it apart from a group that was not found.
    auto bytes = std::make_unique_for_overwrite<BYTE[]>(static_cast<size_t>(std::max<ULONGLONG>(total, 1)));
    // Neighbouring payloads are read in one call: those that follow each
    // other straight into place, those with a few bytes between them through
    // the scratch window, from which each is copied into place.
    const CPayLoadArray& payloads = group->GetPayLoads();
    std::vector<BYTE> window;
    ULONGLONG at = 0;
    INT_PTR first = 0;  // the span's first payload
    ULONGLONG spanStart = 0, spanEnd = 0;
    bool gaps = false;
    // Delivers the payloads from first up to, but not including, end, and moves at past them. An
    // empty span holds only payloads of length 0, so there is nothing to read.
    auto readSpan = [&](INT_PTR end) {
        if (spanEnd == spanStart)
            return;
        if (!gaps) {
            ReadAt(spanStart, bytes.get() + at, spanEnd - spanStart);
            at += spanEnd - spanStart;
            return;
        }
        window.resize(static_cast<size_t>(spanEnd - spanStart));
        ReadAt(spanStart, window.data(), spanEnd - spanStart);
        for (INT_PTR i = first; i < end; ++i) {
            const CDataPayLoadInfo* payload = payloads[i];
            std::memcpy(bytes.get() + at, window.data() + (payload->GetOffset() - spanStart), payload->GetLength());
            at += payload->GetLength();
        }
    };
    // Payloads of 100 bytes at 4, 50 at 104 and 200 at 1000: the second follows directly, the
    // third after a gap of 846 bytes. All join one span from 4 to 1200, read in one call, of which
    // 350 bytes are copied out.
    for (INT_PTR i = 0; i < payloads.GetSize(); ++i) {
        const ULONGLONG offset = payloads[i]->GetOffset();
        const ULONGLONG end = offset + payloads[i]->GetLength();
        // Payloads lie in the group's order, which may run backwards in the file. Testing offset
        // >= spanEnd first keeps the unsigned subtraction from wrapping in that case; such a
        // payload starts a new span.
        const bool joins = spanEnd > spanStart && offset >= spanEnd && offset - spanEnd <= kReadThroughGap;
        const bool gapped = gaps || offset > spanEnd;
        // The size limit applies only to spans with gaps, as a span without them needs no window
        // and may grow to any length.
        if (!joins || (gapped && end - spanStart > kReadWindow)) {
            readSpan(i);
            first = i;
            spanStart = offset;
            spanEnd = end;
            gaps = false;
            continue;
        }
        gaps = gapped;
        spanEnd = end;
    }
    readSpan(payloads.GetSize());
    if (length)
        *length = total;
    return bytes;
}

std::unique_ptr<BYTE[]> CDataReportEngine::GetDataPayLoadRecordData(DWORD offset, int length)
{
    if (length < 1)
        return nullptr;
    auto bytes = std::make_unique_for_overwrite<BYTE[]>(static_cast<size_t>(length));
    ReadAt(offset, bytes.get(), static_cast<ULONGLONG>(length));
    return bytes;
}

int CDataReportEngine::GetPayLoadCount() const
{
    int count = 0;
    for (const CDataPayLoadRpt* group : *m_pCurrent)
        count += group->GetPayLoadCount();
    return count;
}

void CDataReportEngine::UseRawTable(BOOL raw)
{
    // Only one table is remembered, so calls have to come in pairs: after a second TRUE in a row
    // the kept table is the raw one itself. FALSE without an earlier TRUE changes nothing.
    if (raw) {
        m_pSaved = m_pCurrent;
        m_pCurrent = &m_rawGroups;
    } else if (m_pSaved) {
        m_pCurrent = m_pSaved;
    }
}

void CDataReportEngine::Regroup(const CByteArray& shownFlags)
{
    // The raw table is current while the merging runs and stays so if it fails; the switch to the
    // merged table is the last step.
    m_pCurrent = &m_rawGroups;
    DeleteGroups(m_mergedGroups);
    if (std::all_of(shownFlags.begin(), shownFlags.end(), [](BYTE flag) { return flag != 0; }))
        return;

    if (m_nPayLoadCount < 0) {
        m_nPayLoadCount = 0;
        for (const CDataPayLoadRpt* group : m_rawGroups)
            m_nPayLoadCount += group->GetPayLoadCount();
    }
    RegroupProgress progress(static_cast<UINT>(m_nPayLoadCount));

    // Each merged group, found by the masked key of its first raw group,
    // with the number of records that came from that first group (they are
    // in order already; the others still need their places).
    struct Merged
    {
        CDataPayLoadRpt* group;
        INT_PTR firstRun;
    };
    std::unordered_map<std::vector<DWORD>, size_t, KeyHash, KeyEqual> byKey;
    std::vector<Merged> merged;
    try {
        for (const CDataPayLoadRpt* raw : m_rawGroups) {
            // The value is an index, not a pointer, because merged moves its elements as it grows.
            // merged.size() is the place that the push_back below fills for a new key.
            auto [place, created] = byKey.try_emplace(MaskedKey(*raw, shownFlags), merged.size());
            if (created) {
                auto group = std::make_unique<CDataPayLoadRpt>();
                group->AddParamIDs(raw->GetParamIDs());
                // From here on m_mergedGroups owns the group, and release comes only afterwards: a
                // failing Add leaves it to the unique_ptr, a failing push_back to the handler
                // below.
                m_mergedGroups.Add(group.get());
                merged.push_back({group.release(), raw->GetPayLoadCount()});
            }
            CDataPayLoadRpt* target = merged[place->second].group;
            target->PayLoadsForReordering().Reserve(target->GetPayLoadCount() + raw->GetPayLoadCount());
            for (const CDataPayLoadInfo* record : raw->GetPayLoads()) {
                // Records are copied because the raw table keeps its own for UseRawTable and the
                // next Regroup.
                auto copy = std::make_unique<CDataPayLoadInfo>();
                copy->CopyFrom(*record);
                target->AddToTotalLength(copy->GetLength());
                target->AppendPayLoad(copy.release());
                progress.Step();
            }
        }

        // The records of the later groups go after every record of equal or
        // lower key, in their arrival order.
        for (const Merged& m : merged) {
            // When only one raw group went in, the size equals firstRun and the order is already
            // right.
            CPayLoadArray& records = m.group->PayLoadsForReordering();
            if (records.GetSize() == m.firstRun)
                continue;
            if (CanSortAtOnce(records, m.firstRun)) {
                // Stability keeps arrival order among equal keys: a first run of 1, 3, 5 followed
                // by 3, 2 becomes 1, 2, 3, 3, 5, with the first run's 3 ahead of the later one.
                std::stable_sort(records.begin(), records.end(),
                                 [](const CDataPayLoadInfo* a, const CDataPayLoadInfo* b) {
                                     return ComparePayLoadKeys(a->GetSubParamIDs(), b->GetSubParamIDs()) < 0;
                                 });
                continue;
            }
            // Otherwise the table is cut back to the first run and the rest inserted singly; later
            // has to hold those pointers, since the cut removes them from the table.
            std::vector<CDataPayLoadInfo*> later(records.begin() + m.firstRun, records.end());
            records.SetSize(m.firstRun);
            for (CDataPayLoadInfo* record : later)
                m.group->InsertPayLoad(record);
        }
    } catch (...) {
        DeleteGroups(m_mergedGroups);
        throw;
    }
    progress.Finish();
    m_pCurrent = &m_mergedGroups;
}
