// CArchive: the binary archive of the suite's files.
//
// Writes and reads the framework's published archive format byte for byte:
// - scalars little-endian at their natural size (bool and BYTE 1 byte,
//   WORD/short 2, int/UINT/LONG/DWORD/float 4, LONGLONG/ULONGLONG/double 8);
//   the C++ type `long` is refused at compile time since its size differs
//   between the platforms the files move between;
// - strings as a length prefix (1 byte below 255; 0xFF then a 16-bit length
//   below 0xFFFE; 0xFF 0xFFFF then a 32-bit length) followed by the 8-bit
//   characters; strings stored in the 16-bit form (0xFF 0xFFFE marker) are
//   read too;
// - counts as 16 bits, or 0xFFFF then 32 bits;
// - objects through WriteObject/ReadObject with class and object tags:
//   0x0000 null, 0xFFFF new class (16-bit schema, 16-bit name length, name)
//   then the object's own data, 0x8000|n a class already stored, n an object
//   already stored, 0x7FFF then a 32-bit tag for indexes of 0x7FFF and more.
//   Classes and objects share one index sequence starting at 1.
//
// Writing is buffered; Flush writes the buffer out. On a loading archive,
// Flush gives back the bytes read ahead, so the file's position is the
// archive's position again and the caller may seek the file and go on.
#pragma once

#include "platform/CString.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

class CFile;

class CArchive
{
public:
    enum Mode
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,
        bNoByteSwap = 4
    };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    // Closes the archive (flushing a storing one) unless bNoFlushOnDelete was
    // given or it was closed or aborted already. Errors at this point are
    // swallowed: call Close() to see them.
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const { return m_cur == m_max; }
    CFile* GetFile() const { return m_pFile; }

    // Flushes and detaches from the file (the file stays open).
    void Close();
    // Detaches from the file without flushing.
    void Abort();
    void Flush();

    // Raw bytes. Read returns how many bytes were read (fewer at the end of
    // the file); Write throws on failure.
    UINT Read(void* data, UINT count);
    void Write(const void* data, UINT count);
    // Reads exactly count bytes or throws CArchiveException::endOfFile.
    void EnsureRead(void* data, UINT count);

    // Bytes that can still be read: those buffered plus the rest of the file.
    // Lets readers check a length taken from a file before allocating it.
    // Over a file that cannot seek (a pipe, a socket) the rest is unknown and
    // this is nUnknownRemaining, which every length passes; readers of such
    // files take what they read as it arrives.
    ULONGLONG GetRemaining() const;
    // The place in the file of the next byte read or written (for a file
    // that can seek).
    ULONGLONG GetPosition() const;
    // Loading: makes at least `wanted` bytes readable in the buffer at once
    // (fewer only at the end of the file, and never more than the buffer
    // holds), and gives where they start and how many there are; Skip then
    // moves past n of them. For fast scans of long runs of small records.
    const BYTE* Peek(UINT wanted, UINT& available);
    void Skip(UINT n);
    // Loading: moves past n bytes, buffered or not; those beyond the buffer
    // are sought past in a file that can seek, else read and dropped.
    // Throws CArchiveException::endOfFile when fewer are left.
    void SkipAhead(ULONGLONG n);
    // Loading: reads at most `bytes` from the file at a time beyond what a
    // read needs (0: as much as the buffer holds); gives the setting before.
    // Smaller reads pay off where SkipAhead passes long runs of bytes.
    UINT SetReadSize(UINT bytes);
    // Throws CArchiveException::endOfFile, naming the archive's file, when
    // count items of itemSize bytes each cannot be in what is left to read:
    // a count taken from a file is checked before anything is allocated
    // for it.
    void RequireRemaining(ULONGLONG count, ULONGLONG itemSize) const;
    static constexpr ULONGLONG nUnknownRemaining = ~0ULL;

    // Text lines. WriteString writes the characters as they are (no
    // terminator, no newline added). ReadString reads up to a newline, which
    // is dropped together with a carriage return before it; FALSE when
    // nothing was left to read.
    void WriteString(const char* text);
    BOOL ReadString(CString& line);
    // Reads at most maxLength - 1 characters or up to and including a
    // newline (a CR LF pair becomes "\n"); nullptr at the end of the file.
    char* ReadString(char* buffer, UINT maxLength);

    // --- scalars -------------------------------------------------------------
    CArchive& operator<<(bool v) { return put(static_cast<BYTE>(v ? 1 : 0)); }
    CArchive& operator<<(char v) { return put(static_cast<BYTE>(v)); }
    CArchive& operator<<(signed char v) { return put(static_cast<BYTE>(v)); }
    CArchive& operator<<(unsigned char v) { return put(v); }
    CArchive& operator<<(short v) { return put(v); }
    CArchive& operator<<(unsigned short v) { return put(v); }
    CArchive& operator<<(int v) { return put(v); }
    CArchive& operator<<(unsigned int v) { return put(v); }
    CArchive& operator<<(long long v) { return put(v); }
    CArchive& operator<<(unsigned long long v) { return put(v); }
    CArchive& operator<<(float v) { return put(v); }
    CArchive& operator<<(double v) { return put(v); }
    CArchive& operator<<(long) = delete;
    CArchive& operator<<(unsigned long) = delete;
    // A text goes in the string form (a pointer must not become a bool).
    CArchive& operator<<(const char* text);
    // Other pointers than objects have no archive form.
    template <typename T>
        requires(!std::is_base_of_v<CObject, T>)
    CArchive& operator<<(T*) = delete;

    CArchive& operator>>(bool& v)
    {
        BYTE b;
        get(b);
        v = b != 0;
        return *this;
    }
    CArchive& operator>>(char& v) { return get(v); }
    CArchive& operator>>(signed char& v) { return get(v); }
    CArchive& operator>>(unsigned char& v) { return get(v); }
    CArchive& operator>>(short& v) { return get(v); }
    CArchive& operator>>(unsigned short& v) { return get(v); }
    CArchive& operator>>(int& v) { return get(v); }
    CArchive& operator>>(unsigned int& v) { return get(v); }
    CArchive& operator>>(long long& v) { return get(v); }
    CArchive& operator>>(unsigned long long& v) { return get(v); }
    CArchive& operator>>(float& v) { return get(v); }
    CArchive& operator>>(double& v) { return get(v); }
    CArchive& operator>>(long&) = delete;
    CArchive& operator>>(unsigned long&) = delete;

    // --- strings ---------------------------------------------------------------
    void WriteStringLength(DWORD length);
    // The length of the next string. *wide is set when a 16-bit string
    // follows (its character count is returned).
    DWORD ReadStringLength(bool* wide);

    // --- counts ----------------------------------------------------------------
    void WriteCount(DWORD_PTR count);
    DWORD_PTR ReadCount();

    // --- objects ---------------------------------------------------------------
    void WriteObject(const CObject* object);
    // Reads an object (or a reference to one read before, or null). When
    // requested is given, the object must be of that class or derived from
    // it, else CArchiveException::badClass.
    CObject* ReadObject(const CRuntimeClass* requested);
    // Only serializable classes (a schema other than 0xFFFF) are written,
    // else CNotSupportedException; reading one that is not gives
    // CArchiveException::badClass.
    void WriteClass(const CRuntimeClass* cls);
    // The class read; its stored schema goes to *schema when given, else it
    // is kept for GetObjectSchema.
    CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr,
                             DWORD* objectTag = nullptr);
    // Writes or reads a class reference. When loading, the schema the file
    // stored for the class is kept for GetObjectSchema.
    void SerializeClass(const CRuntimeClass* cls);
    // Enters an object into the archive's table without writing or reading
    // it, so later references to it are written or resolved as back
    // references. A null object takes no index.
    void MapObject(const CObject* object);
    // Objects nothing refers back to, in long runs (the many small records
    // of a table). Storing: writes the class of a new object of cls (its
    // class record the first time, a reference after) and gives the object
    // its index, as WriteObject does, without remembering it: the caller
    // then writes the object's fields, and the object is never written as a
    // back reference. Loading: gives the object whose class was just read
    // its index, as ReadObject does, without keeping it: a later reference
    // to it is refused (CArchiveException::badIndex). Such indices take no
    // memory of the archive's table.
    void WriteNewObjectClass(const CRuntimeClass* cls);
    void MapUnsharedObject(DWORD count = 1);
    // Loading: the index the class read last under cls has in the table, so
    // that a scan can tell a reference to it by its tag; 0 when none was
    // read.
    DWORD GetLoadedClassIndex(const CRuntimeClass* cls) const;
    // The schema stored for the object (or class) being loaded; (UINT)-1
    // once asked.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }
    void SetStoreParams(UINT /*hashSize*/ = 2053, UINT /*blockSize*/ = 128) {}
    void SetLoadParams(UINT /*growBy*/ = 1024) {}

    // The document the archive belongs to, for objects that need it.
    void* m_pDocument = nullptr;
    // The file's name, for the messages of exceptions.
    CString m_strFileName;

    // Tag values of the object format.
    static constexpr WORD wNullTag = 0;
    static constexpr WORD wNewClassTag = 0xFFFF;
    static constexpr WORD wClassTag = 0x8000;
    static constexpr WORD wBigObjectTag = 0x7FFF;
    static constexpr DWORD dwBigClassTag = 0x80000000u;
    static constexpr DWORD nMaxMapCount = 0x3FFFFFFEu;

private:
    template <typename T>
    CArchive& put(T v)
    {
        static_assert(sizeof(T) <= 8);
        if (m_nMode & load)
            fail(CArchiveException::readOnly);
        if (m_cur + sizeof(T) > m_max)
            flushForWrite(sizeof(T));
        std::memcpy(m_cur, &v, sizeof(T));  // the machine is little-endian
        m_cur += sizeof(T);
        return *this;
    }
    template <typename T>
    CArchive& get(T& v)
    {
        if (!(m_nMode & load))
            fail(CArchiveException::writeOnly);
        if (m_cur + sizeof(T) > m_max)
            fillBuffer(sizeof(T));
        std::memcpy(&v, m_cur, sizeof(T));
        m_cur += sizeof(T);
        return *this;
    }

    void requireStoring() const;
    void requireLoading() const;
    // Writes the buffer out so that at least needed bytes fit.
    void flushForWrite(UINT needed);
    // Reads ahead until at least needed bytes are buffered, else throws
    // endOfFile.
    void fillBuffer(UINT needed);
    // How many bytes the next read of the file may ask for when the buffer
    // must hold `needed` in all.
    UINT readRoom(UINT needed) const;
    void checkCount() const;
    [[noreturn]] void fail(int cause) const;

    struct LoadEntry
    {
        CRuntimeClass* cls = nullptr;  // set for class entries
        UINT schema = 0;               // the schema the file stored for cls
        CObject* object = nullptr;     // set for object entries
        bool referenced = false;       // read back as a reference already
    };

    CFile* m_pFile;
    UINT m_nMode;
    bool m_closed = false;
    BYTE* m_buf;
    std::unique_ptr<BYTE[]> m_ownedBuf;
    UINT m_bufSize;
    UINT m_readSize = 0;
    BYTE* m_cur;
    BYTE* m_max;

    // Storing: index of every object and class written (1-based, shared).
    std::unordered_map<const void*, DWORD> m_storeMap;
    // Loading: entry per index; index 0 is the null object. Indices of
    // unshared objects (MapUnsharedObject) have no entry: they are kept as
    // runs (first index, count), in order.
    std::vector<LoadEntry> m_loadArray;
    std::vector<std::pair<DWORD, DWORD>> m_unsharedRuns;
    // The entry of a load index; nullptr for an index not given out or
    // given to an unshared object.
    LoadEntry* loadEntry(DWORD index);
    DWORD m_nMapCount = 1;
    // Whether the file can tell its position and length: -1 not asked yet.
    mutable int m_seekable = -1;
    UINT m_nObjectSchema = static_cast<UINT>(-1);
};

// Strings in the archive's string form.
CArchive& operator<<(CArchive& ar, const CString& s);
CArchive& operator>>(CArchive& ar, CString& s);

// Objects.
inline CArchive& operator<<(CArchive& ar, const CObject* object)
{
    ar.WriteObject(object);
    return ar;
}
inline CArchive& operator>>(CArchive& ar, CObject*& object)
{
    object = ar.ReadObject(nullptr);
    return ar;
}
inline CArchive& operator>>(CArchive& ar, const CObject*& object)
{
    object = ar.ReadObject(nullptr);
    return ar;
}
