/*
 * Moves bytes between a CFile and typed data through one buffer, and stores object graphs so that
 * shared objects and classes are written once. m_cur and m_max bound the unread bytes when loading
 * and the free room when storing. Scalars, strings and counts sit on that buffer; classes and
 * objects sit on top of them. Both directions number classes and objects in the same order, a map
 * when storing and an array when loading, so a later tag can name an earlier item by index.
 * Close() must run for write errors to reach the caller, because the destructor swallows them.
 */
#include "platform/Archive.h"

#include "platform/File.h"
#include "platform/ReadFailure.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Largest read done through the buffer; bigger reads go to the file.
constexpr UINT kMinBuffer = 128;

} // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : m_pFile(file), m_nMode(mode)
{
    m_bufSize = bufferSize < static_cast<int>(kMinBuffer) ? kMinBuffer : static_cast<UINT>(bufferSize);
    if (buffer) {
        m_buf = static_cast<BYTE*>(buffer);
    } else {
        m_ownedBuf = std::make_unique_for_overwrite<BYTE[]>(m_bufSize);
        m_buf = m_ownedBuf.get();
    }
    m_cur = m_buf;
    // Loading starts with nothing buffered; storing with the whole buffer free.
    m_max = IsLoading() ? m_buf : m_buf + m_bufSize;
    if (file)
        m_strFileName = file->GetFilePath();
    if (IsLoading()) {
        // Reserves place 0: tag 0 means a null object and class index 0 is refused, so real
        // entries begin at 1.
        m_loadArray.push_back(LoadEntry{});
        platform::detail::EnterLoadingArchive(this);
    }
}

CArchive::~CArchive()
{
    // Comes before the early returns so that the registration made in the constructor is undone
    // for closed and aborted archives too.
    if (IsLoading())
        platform::detail::LeaveLoadingArchive(this);
    if (m_closed || !m_pFile)
        return;
    if (m_nMode & bNoFlushOnDelete) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (...) {
        // A destructor must not throw; callers wanting the error call Close().
        m_closed = true;
    }
}

void CArchive::fail(int cause) const
{
    AfxThrowArchiveException(cause, m_strFileName);
}

void CArchive::requireStoring() const
{
    if (IsLoading())
        fail(CArchiveException::readOnly);
}

void CArchive::requireLoading() const
{
    if (IsStoring())
        fail(CArchiveException::writeOnly);
}

void CArchive::Close()
{
    if (m_closed)
        return;
    // Must precede setting m_closed, since Flush does nothing on a closed archive. If it throws,
    // the archive still counts as open.
    Flush();
    m_closed = true;
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_closed = true;
    m_pFile = nullptr;
}

// Storing writes the pending bytes and flushes the file as well. Loading with 128 bytes buffered
// and 28 consumed seeks the file back by 100.
void CArchive::Flush()
{
    if (m_closed || !m_pFile)
        return;
    if (IsStoring()) {
        if (m_cur != m_buf)
            m_pFile->Write(m_buf, static_cast<UINT>(m_cur - m_buf));
        m_cur = m_buf;
        m_pFile->Flush();
    } else {
        // Give back what was read ahead, so the file is where the archive is.
        if (m_max != m_cur)
            m_pFile->Seek(-static_cast<LONGLONG>(m_max - m_cur), CFile::current);
        m_cur = m_max = m_buf;
    }
}

// Empties the buffer into the file without flushing the file itself. Unlike Flush, it throws when
// there is no file, so callers may use m_pFile afterwards.
void CArchive::flushForWrite(UINT needed)
{
    requireStoring();
    if (!m_pFile)
        fail(CArchiveException::genericException);
    if (m_cur != m_buf)
        m_pFile->Write(m_buf, static_cast<UINT>(m_cur - m_buf));
    m_cur = m_buf;
    m_max = m_buf + m_bufSize;
    (void)needed;  // the buffer always holds at least one scalar
}

// Guarantees at least needed unread bytes on return, or throws endOfFile. needed must not exceed
// m_bufSize, as data is gathered only inside the buffer.
void CArchive::fillBuffer(UINT needed)
{
    requireLoading();
    if (!m_pFile)
        fail(CArchiveException::genericException);
    // Move what is left to the front and read as much as the buffer holds.
    UINT left = static_cast<UINT>(m_max - m_cur);
    if (left && m_cur != m_buf)
        std::memmove(m_buf, m_cur, left);
    m_cur = m_buf;
    m_max = m_buf + left;
    // A file may deliver less than asked, so reading goes on until enough has arrived; only a read
    // of 0 bytes counts as the end.
    while (static_cast<UINT>(m_max - m_buf) < needed) {
        UINT got = m_pFile->Read(m_max, readRoom(needed));
        if (got == 0)
            fail(CArchiveException::endOfFile);
        m_max += got;
    }
}

// Uses up the buffer, then makes at most one file read, so the result can be smaller than count.
// EnsureRead turns such a shortfall into an exception.
UINT CArchive::Read(void* data, UINT count)
{
    requireLoading();
    if (count == 0)
        return 0;
    BYTE* out = static_cast<BYTE*>(data);
    UINT done = 0;
    // First what is buffered.
    UINT buffered = static_cast<UINT>(m_max - m_cur);
    UINT n = std::min(buffered, count);
    std::memcpy(out, m_cur, n);
    m_cur += n;
    done += n;
    if (done == count || !m_pFile)
        return done;
    // Large remainders straight from the file, small ones through the buffer.
    UINT rest = count - done;
    // The buffer is empty here, so reading straight into the caller's memory keeps the byte order.
    // With 10 bytes buffered, a 128-byte buffer and count 50, the rest is 40 and the buffer is
    // refilled instead.
    if (rest >= m_bufSize) {
        done += m_pFile->Read(out + done, rest);
        return done;
    }
    m_cur = m_max = m_buf;
    UINT got = m_pFile->Read(m_buf, m_bufSize);
    m_max = m_buf + got;
    n = std::min(got, rest);
    std::memcpy(out + done, m_cur, n);
    m_cur += n;
    done += n;
    return done;
}

void CArchive::EnsureRead(void* data, UINT count)
{
    if (Read(data, count) != count)
        fail(CArchiveException::endOfFile);
}

// With a 128-byte buffer holding 100, writing 60 bytes puts 28 in the buffer, writes out all 128,
// and leaves the other 32 at the front of the emptied buffer.
void CArchive::Write(const void* data, UINT count)
{
    requireStoring();
    if (count == 0)
        return;
    const BYTE* in = static_cast<const BYTE*>(data);
    UINT room = static_cast<UINT>(m_max - m_cur);
    if (count <= room) {
        std::memcpy(m_cur, in, count);
        m_cur += count;
        return;
    }
    // Fill the buffer, write it out, then write big blocks directly.
    std::memcpy(m_cur, in, room);
    m_cur += room;
    in += room;
    count -= room;
    flushForWrite(0);
    if (count >= m_bufSize) {
        m_pFile->Write(in, count);
        return;
    }
    std::memcpy(m_cur, in, count);
    m_cur += count;
}

// Bytes still to be loaded, buffered ones included. A length below the current position counts as
// nothing left in the file rather than wrapping to a huge number.
ULONGLONG CArchive::GetRemaining() const
{
    ULONGLONG buffered = IsLoading() ? static_cast<ULONGLONG>(m_max - m_cur) : 0;
    if (!m_pFile)
        return buffered;
    // A negative m_seekable means not yet tried. The first call probes the file and the answer is
    // kept, so the exception is paid for once.
    if (m_seekable < 0) {
        try {
            m_pFile->GetPosition();
            m_seekable = 1;
        } catch (const CFileException&) {
            m_seekable = 0;
        }
    }
    // Callers compare this result like any other number, so their checks rely on nUnknownRemaining
    // being large.
    if (!m_seekable)
        return nUnknownRemaining;
    ULONGLONG length = m_pFile->GetLength();
    ULONGLONG pos = m_pFile->GetPosition();
    return buffered + (length > pos ? length - pos : 0);
}

// The archive's logical position, not the file's. Loading with the file at 128 and 100 bytes
// unread gives 28; storing with the file at 256 and 10 bytes pending gives 266.
ULONGLONG CArchive::GetPosition() const
{
    const ULONGLONG at = m_pFile ? m_pFile->GetPosition() : 0;
    if (IsLoading())
        return at - static_cast<ULONGLONG>(m_max - m_cur);
    return at + static_cast<ULONGLONG>(m_cur - m_buf);
}

// Looks ahead without consuming; Skip consumes afterwards. The pointer leads into the buffer, so a
// later refill overwrites what it shows. available may be above wanted, or below it at the end of
// the file or when wanted exceeds the buffer size; neither case throws.
const BYTE* CArchive::Peek(UINT wanted, UINT& available)
{
    requireLoading();
    wanted = std::min(wanted, m_bufSize);
    if (static_cast<UINT>(m_max - m_cur) < wanted && m_pFile) {
        const UINT left = static_cast<UINT>(m_max - m_cur);
        if (left && m_cur != m_buf)
            std::memmove(m_buf, m_cur, left);
        m_cur = m_buf;
        m_max = m_buf + left;
        while (static_cast<UINT>(m_max - m_buf) < wanted) {
            const UINT got = m_pFile->Read(m_max, readRoom(wanted));
            if (got == 0)
                break;
            m_max += got;
        }
    }
    available = static_cast<UINT>(m_max - m_cur);
    return m_cur;
}

// Passes over buffered bytes only and never reads the file; SkipAhead handles longer distances.
void CArchive::Skip(UINT n)
{
    if (n > static_cast<UINT>(m_max - m_cur))
        fail(CArchiveException::endOfFile);
    m_cur += n;
}

// How much to ask of the file: all the free room, or with a read size set, that size or the
// missing bytes if more. With 10 bytes held and a read size of 64, needing 20 asks for 64 and
// needing 200 asks for 190, given enough room.
UINT CArchive::readRoom(UINT needed) const
{
    const UINT held = static_cast<UINT>(m_max - m_buf);
    const UINT room = m_bufSize - held;
    if (m_readSize == 0)
        return room;
    return std::min(room, std::max(m_readSize, needed > held ? needed - held : 0u));
}

// Returns the former size so a caller can restore it; 0 removes the limit.
UINT CArchive::SetReadSize(UINT bytes)
{
    return std::exchange(m_readSize, bytes);
}

void CArchive::SkipAhead(ULONGLONG n)
{
    requireLoading();
    const ULONGLONG buffered = static_cast<ULONGLONG>(m_max - m_cur);
    if (n <= buffered) {
        m_cur += n;
        return;
    }
    // Taken before the buffer is dropped, because the result includes the buffered bytes. Without
    // a file it equals them, so the check below throws and m_pFile is valid from there on.
    const ULONGLONG remaining = GetRemaining();
    if (n > remaining)
        fail(CArchiveException::endOfFile);
    // The file already stands past the buffered bytes: skipping 300 with 100 buffered moves it by
    // only 200.
    n -= buffered;
    m_cur = m_max = m_buf;
    if (remaining != nUnknownRemaining) {
        m_pFile->Seek(static_cast<LONGLONG>(n), CFile::current);
        return;
    }
    // Without seeking, the bytes are read into the buffer and discarded. m_cur and m_max stay at
    // its start, so none of them count as unread.
    while (n > 0) {
        const UINT got = m_pFile->Read(m_buf, static_cast<UINT>(std::min<ULONGLONG>(n, m_bufSize)));
        if (got == 0)
            fail(CArchiveException::endOfFile);
        n -= got;
    }
}

void CArchive::RequireRemaining(ULONGLONG count, ULONGLONG itemSize) const
{
    // Counts the buffer already holds need no look at the file (two system
    // calls each, which reading a page table would pay for every group).
    if (itemSize == 0 || (IsLoading() && count <= static_cast<ULONGLONG>(m_max - m_cur) / itemSize))
        return;
    // Divides rather than multiplies, since count * itemSize could wrap: 2^62 items of 8 bytes
    // would come out as 0. With 100 bytes left and 8-byte items, 12 pass and 13 fail.
    if (count > GetRemaining() / itemSize)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

CArchive& CArchive::operator<<(const char* text)
{
    return *this << CString(text);
}

// Writes the bare characters: no length, terminator or line end is added, and a null text writes
// nothing.
void CArchive::WriteString(const char* text)
{
    if (text)
        Write(text, static_cast<UINT>(std::strlen(text)));
}

// Reads up to a newline and drops it along with one carriage return before it. An empty line still
// returns TRUE; FALSE means that no byte was left. A last line without a newline counts as a line.
BOOL CArchive::ReadString(CString& line)
{
    requireLoading();
    line.Empty();
    std::string s;
    bool any = false;
    for (;;) {
        if (m_cur == m_max) {
            if (!m_pFile)
                break;
            m_cur = m_max = m_buf;
            UINT got = m_pFile->Read(m_buf, m_bufSize);
            if (got == 0)
                break;
            m_max = m_buf + got;
        }
        char c = static_cast<char>(*m_cur++);
        any = true;
        if (c == '\n')
            break;
        s += c;
    }
    if (!s.empty() && s.back() == '\r')
        s.pop_back();
    line = s;
    return any ? TRUE : FALSE;
}

// Keeps the newline, unlike the CString overload, and turns "\r\n" into "\n"; a lone '\r' stays.
// At most maxLength - 1 characters are stored, so a longer line continues in the next call.
// Returns nullptr when nothing was stored.
char* CArchive::ReadString(char* buffer, UINT maxLength)
{
    requireLoading();
    if (!buffer || maxLength == 0)
        return nullptr;
    UINT n = 0;
    BYTE c = 0;
    while (n + 1 < maxLength) {
        if (Read(&c, 1) != 1)
            break;
        if (c == '\r') {
            BYTE next = 0;
            if (Read(&next, 1) == 1) {
                if (next == '\n')
                    c = '\n';
                else
                    --m_cur;  // the byte just read is still in the buffer
            }
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n ? buffer : nullptr;
}

// ---------------------------------------------------------------------------
// strings and counts

void CArchive::WriteStringLength(DWORD length)
{
    // Length 254 takes one byte, 255 takes three and 65534 takes seven. The WORD 0xFFFE is kept
    // out of the middle form because ReadStringLength takes it as the mark of a 16-bit string.
    if (length < 255) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << length;
    }
}

DWORD CArchive::ReadStringLength(bool* wide)
{
    if (wide)
        *wide = false;
    BYTE b = 0;
    *this >> b;
    if (b < 0xFF)
        return b;
    WORD w = 0;
    *this >> w;
    if (w == 0xFFFE) {
        // A 16-bit string: its own length prefix follows.
        if (wide)
            *wide = true;
        // Passes nullptr because the nested call would otherwise reset *wide to false.
        return ReadStringLength(nullptr);
    }
    if (w < 0xFFFF)
        return w;
    DWORD d = 0;
    *this >> d;
    return d;
}

void CArchive::WriteCount(DWORD_PTR count)
{
    // 0xFFFF is the escape for the long form, so 65534 takes two bytes and 65535 takes six.
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
    } else {
        *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
    }
}

DWORD_PTR CArchive::ReadCount()
{
    WORD w = 0;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD d = 0;
    *this >> d;
    return d;
}

CArchive& operator<<(CArchive& ar, const CString& s)
{
    ar.WriteStringLength(static_cast<DWORD>(s.GetLength()));
    ar.Write(s.c_str(), static_cast<UINT>(s.GetLength()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& s)
{
    bool wide = false;
    DWORD length = ar.ReadStringLength(&wide);
    // Computed in 64 bits, as doubling a DWORD length of 0x80000000 would wrap to 0 and pass the
    // check below.
    ULONGLONG bytes = static_cast<ULONGLONG>(length) * (wide ? 2 : 1);
    // A length beyond what the file holds is a damaged file, not a reason
    // to allocate gigabytes. Where the rest of the file is unknown (a pipe),
    // the text grows only as its bytes arrive.
    if (bytes > ar.GetRemaining())
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    // Text grows by at most 1 MiB per read, so a false length costs little memory before
    // EnsureRead throws. A text of 2.5 MiB takes three rounds.
    constexpr DWORD kChunk = 1u << 20;
    if (!wide) {
        std::string text;
        for (DWORD done = 0; done < length;) {
            DWORD chunk = std::min(length - done, kChunk);
            text.resize(done + chunk);
            ar.EnsureRead(text.data() + done, chunk);
            done += chunk;
        }
        s = CString(std::move(text));
        return ar;
    }
    // 16-bit characters: keep those of one byte, mark the rest.
    std::string text;
    text.reserve(std::min(length, kChunk));
    for (DWORD i = 0; i < length; ++i) {
        WORD ch = 0;
        ar >> ch;
        text += ch < 0x100 ? static_cast<char>(ch) : '?';
    }
    s = CString(std::move(text));
    return ar;
}

// ---------------------------------------------------------------------------
// objects

void CArchive::checkCount() const
{
    // Called before an index is handed out, which keeps every index below nMaxMapCount.
    if (m_nMapCount >= nMaxMapCount)
        fail(CArchiveException::badIndex);
}

// Gives an object an index without writing or reading anything. Storing ignores an object already
// mapped, while loading appends on each call, so both sides must map the same objects at the same
// points or later indices shift.
void CArchive::MapObject(const CObject* object)
{
    if (IsStoring()) {
        if (object && m_storeMap.find(object) == m_storeMap.end()) {
            checkCount();
            m_storeMap.emplace(object, m_nMapCount++);
        }
    } else if (object) {
        checkCount();
        LoadEntry e;
        e.object = const_cast<CObject*>(object);
        m_loadArray.push_back(e);
        ++m_nMapCount;
    }
}

CArchive::LoadEntry* CArchive::loadEntry(DWORD index)
{
    // Indices before the entry: its array place plus the unshared indices
    // below it.
    DWORD unsharedBelow = 0;
    // Runs are in rising order because they are appended as m_nMapCount grows. With one run of 10
    // starting at 5, index 4 is place 4, index 7 has no entry and index 20 is place 10.
    for (const auto& [first, count] : m_unsharedRuns) {
        if (index < first)
            break;
        if (index < first + count)
            return nullptr;
        unsharedBelow += count;
    }
    const size_t at = static_cast<size_t>(index - unsharedBelow);
    return at < m_loadArray.size() ? &m_loadArray[at] : nullptr;
}

// Takes an index for an object but does not record its address, so no back reference to it can be
// written through this call. MapUnsharedObject is the loading counterpart.
void CArchive::WriteNewObjectClass(const CRuntimeClass* cls)
{
    WriteClass(cls);
    checkCount();
    ++m_nMapCount;
}

void CArchive::MapUnsharedObject(DWORD count)
{
    requireLoading();
    if (count == 0)
        return;
    // Subtracting from the limit avoids the overflow that adding count to m_nMapCount could cause.
    if (count > nMaxMapCount - m_nMapCount)
        fail(CArchiveException::badIndex);
    // Extends the last run when it ends exactly at the next index: a run of 3 from 5 plus 2 more
    // becomes 5 from 5. This keeps the list short for loadEntry, which walks it.
    if (!m_unsharedRuns.empty() && m_unsharedRuns.back().first + m_unsharedRuns.back().second == m_nMapCount)
        m_unsharedRuns.back().second += count;
    else
        m_unsharedRuns.emplace_back(m_nMapCount, count);
    m_nMapCount += count;
}

// Walks the whole array and keeps the last match; 0 means the class was not loaded. With a run of
// 10 starting at 5, place 4 is index 4 and place 5 is index 15.
DWORD CArchive::GetLoadedClassIndex(const CRuntimeClass* cls) const
{
    DWORD found = 0;
    size_t run = 0;
    DWORD unsharedBelow = 0;
    for (size_t at = 0; at < m_loadArray.size(); ++at) {
        // The index of array place at: its place plus the unshared indices
        // before it.
        while (run < m_unsharedRuns.size() && m_unsharedRuns[run].first <= at + unsharedBelow) {
            unsharedBelow += m_unsharedRuns[run].second;
            ++run;
        }
        if (m_loadArray[at].cls == cls)
            found = static_cast<DWORD>(at) + unsharedBelow;
    }
    return found;
}

void CArchive::WriteClass(const CRuntimeClass* cls)
{
    requireStoring();
    if (!cls)
        fail(CArchiveException::badClass);
    if (cls->m_wSchema == 0xFFFF)
        AfxThrowNotSupportedException();  // not a serializable class
    auto it = m_storeMap.find(cls);
    if (it != m_storeMap.end()) {
        DWORD index = it->second;
        // A small index fits in one WORD together with the class bit; from wBigObjectTag on, that
        // tag announces a full DWORD.
        if (index < wBigObjectTag) {
            *this << static_cast<WORD>(wClassTag | index);
        } else {
            *this << wBigObjectTag << static_cast<DWORD>(dwBigClassTag | index);
        }
        return;
    }
    *this << wNewClassTag;
    cls->Store(*this);
    checkCount();
    // A new class takes its index before the object that brought it in. In a fresh archive the
    // first object gets 2 after its class's 1, and a second object of that class gets 3.
    m_storeMap.emplace(cls, m_nMapCount++);
}

// Objects are recognised by address, so they must stay alive while the archive is storing; a new
// object at a reused address would be written as a back reference.
void CArchive::WriteObject(const CObject* object)
{
    requireStoring();
    if (!object) {
        *this << wNullTag;
        return;
    }
    auto it = m_storeMap.find(object);
    if (it != m_storeMap.end()) {
        DWORD index = it->second;
        if (index < wBigObjectTag) {
            *this << static_cast<WORD>(index);
        } else {
            *this << wBigObjectTag << index;
        }
        return;
    }
    WriteClass(object->GetRuntimeClass());
    checkCount();
    // Mapped before Serialize, so an object that leads back to itself is written as a reference
    // instead of recursing forever. ReadObject numbers in the same order.
    m_storeMap.emplace(object, m_nMapCount++);
    const_cast<CObject*>(object)->Serialize(*this);
}

// Reads a tag and returns the class it brings, either new or seen before. For an object tag it
// returns nullptr, hands the tag over in objectTag and leaves requested unchecked, which
// ReadObject then does on the object itself.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema, DWORD* objectTag)
{
    requireLoading();
    WORD tag = 0;
    *this >> tag;
    DWORD obTag;
    if (tag == wBigObjectTag) {
        *this >> obTag;
    } else {
        // Moves the class bit up 16 places, so short and long tags share one form and the test
        // against dwBigClassTag serves both.
        obTag = (static_cast<DWORD>(tag & wClassTag) << 16) | (tag & ~wClassTag & 0xFFFF);
    }

    CRuntimeClass* cls = nullptr;
    UINT storedSchema = static_cast<UINT>(-1);
    if (tag == wNewClassTag) {
        cls = CRuntimeClass::Load(*this, &storedSchema);
        // Only serializable classes are made from a file's class names.
        if (!cls || cls->m_wSchema == 0xFFFF)
            fail(CArchiveException::badClass);
        UINT own = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
        // A versionable class accepts any stored schema and adapts in its Serialize through
        // GetObjectSchema; others must match exactly.
        if (own != storedSchema && !(cls->m_wSchema & VERSIONABLE_SCHEMA))
            fail(CArchiveException::badSchema);
        checkCount();
        LoadEntry e;
        e.cls = cls;
        e.schema = storedSchema;
        m_loadArray.push_back(e);
        ++m_nMapCount;
    } else if (obTag & dwBigClassTag) {
        DWORD index = obTag & ~dwBigClassTag;
        const LoadEntry* entry = index == 0 ? nullptr : loadEntry(index);
        // The array holds classes and objects alike, so an index that leads to an object is
        // refused here, just as ReadObject refuses one that leads to a class.
        if (!entry || !entry->cls)
            fail(CArchiveException::badIndex);
        cls = entry->cls;
        storedSchema = entry->schema;
    } else {
        // Not a class: an object tag (null or a back reference).
        if (objectTag)
            *objectTag = obTag;
        if (schema)
            *schema = static_cast<UINT>(-1);
        return nullptr;
    }

    if (requested && !cls->IsDerivedFrom(requested))
        fail(CArchiveException::badClass);
    if (schema)
        *schema = storedSchema;
    else
        m_nObjectSchema = storedSchema;
    if (objectTag)
        *objectTag = 0;
    return cls;
}

void CArchive::SerializeClass(const CRuntimeClass* cls)
{
    if (IsStoring())
        WriteClass(cls);
    else
        ReadClass(cls);
}

// A new object passes to the caller, but a back reference returns the same pointer again, so
// callers must not delete each result separately.
CObject* CArchive::ReadObject(const CRuntimeClass* requested)
{
    UINT schema = 0;
    DWORD obTag = 0;
    CRuntimeClass* cls = ReadClass(requested, &schema, &obTag);
    if (!cls) {
        if (obTag == 0)
            return nullptr;
        LoadEntry* entry = loadEntry(obTag);
        if (!entry || !entry->object)
            fail(CArchiveException::badIndex);
        LoadEntry& e = *entry;
        if (requested && !e.object->IsKindOf(requested))
            fail(CArchiveException::badClass);
        e.referenced = true;
        return e.object;
    }

    CObject* object = cls->CreateObject();
    if (!object)
        AfxThrowMemoryException();
    checkCount();
    // Kept as an index because nested reads append to m_loadArray, and its growth would invalidate
    // a reference or pointer.
    size_t index = m_loadArray.size();
    LoadEntry e;
    e.object = object;
    m_loadArray.push_back(e);
    ++m_nMapCount;

    // Serialize may read further objects, each setting its own schema, so the outer value is put
    // back on both ways out.
    UINT savedSchema = m_nObjectSchema;
    m_nObjectSchema = schema;
    try {
        object->Serialize(*this);
    } catch (...) {
        m_nObjectSchema = savedSchema;
        // The object never reaches its owner. Free it unless something read
        // since holds a reference to it (then leaking is the safe choice).
        if (!m_loadArray[index].referenced) {
            // Clearing the entry makes a later back reference fail with badIndex rather than
            // return a deleted object.
            m_loadArray[index].object = nullptr;
            delete object;
        }
        throw;
    }
    m_nObjectSchema = savedSchema;
    return object;
}

// Gives the schema once: reading it resets the field, so a second call returns the largest UINT.
// Serialize should keep the value if it needs it again.
UINT CArchive::GetObjectSchema()
{
    UINT s = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return s;
}
