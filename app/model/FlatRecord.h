// Flat records: the byte images of packets, transactions, splits, transfers
// and data patterns that copy and paste exchange. Numbers are stored
// little-endian, the machine's own order, so they are copied as they are.
//
// Transaction, split and transfer records start with the same head: a kind
// word, the record's size (counted from the kind word), an item count, the
// comment's length and the comment. Offsets inside such a record count from
// its kind word.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "flat records are copied in the machine's byte order");

namespace flatrecord {

inline DWORD ReadDword(const BYTE* p)
{
    DWORD v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void WriteDword(BYTE* p, DWORD v)
{
    std::memcpy(p, &v, sizeof v);
}

// Reads numbers and bytes from a record of a known size. A read that would
// pass the end fails and moves nothing.
class Reader
{
public:
    Reader(const BYTE* p, DWORD size) : m_p(p), m_left(size) {}

    template <typename T>
    bool get(T& v)
    {
        if (m_left < sizeof(T))
            return false;
        std::memcpy(&v, m_p, sizeof(T));
        m_p += sizeof(T);
        m_left -= sizeof(T);
        return true;
    }
    bool bytes(void* out, DWORD n)
    {
        if (m_left < n)
            return false;
        if (n)
            std::memcpy(out, m_p, n);
        m_p += n;
        m_left -= n;
        return true;
    }
    const BYTE* pos() const { return m_p; }
    DWORD left() const { return m_left; }
    // Passes over n bytes; n must not exceed left().
    void skip(DWORD n)
    {
        m_p += n;
        m_left -= n;
    }

private:
    const BYTE* m_p;
    DWORD m_left;
};

// Writes numbers and bytes into a buffer the caller has sized.
class Writer
{
public:
    explicit Writer(BYTE* p) : m_p(p) {}

    template <typename T>
    void put(T v)
    {
        std::memcpy(m_p, &v, sizeof(T));
        m_p += sizeof(T);
    }
    void bytes(const void* data, DWORD n)
    {
        if (n)
            std::memcpy(m_p, data, n);
        m_p += n;
    }
    BYTE* pos() const { return m_p; }
    void skip(DWORD n) { m_p += n; }

private:
    BYTE* m_p;
};

// The head of a transaction, split or transfer record as read.
struct ListHead
{
    const BYTE* base = nullptr;  // the kind word
    DWORD size = 0;
    DWORD count = 0;
    DWORD commentLength = 0;

    CString Comment() const
    {
        return CString(reinterpret_cast<const char*>(base + 16), static_cast<int>(commentLength));
    }
};

// Writes the head; returns where the record goes on, after the comment.
inline BYTE* WriteListHead(BYTE* buffer, DWORD kind, DWORD size, DWORD count, const CString& comment)
{
    const DWORD commentLength = static_cast<DWORD>(comment.GetLength());
    WriteDword(buffer, kind);
    WriteDword(buffer + 4, size);
    WriteDword(buffer + 8, count);
    WriteDword(buffer + 12, commentLength);
    if (commentLength)
        std::memcpy(buffer + 16, comment.c_str(), commentLength);
    return buffer + 16 + commentLength;
}

// Reads the head of a record given from its size word (the caller has read
// the kind word before it) with `available` bytes from there. False when
// fewer than 4 bytes are given, the size is below the record's fixed size
// or beyond the bytes given, or the comment is longer than the record
// leaves room for.
inline bool ReadListHead(const BYTE* record, DWORD available, DWORD fixedSize, ListHead& head)
{
    if (!record || available < 4)
        return false;
    const DWORD size = ReadDword(record);
    if (size < fixedSize || size - 4 > available)
        return false;
    const BYTE* base = record - 4;
    const DWORD commentLength = ReadDword(base + 12);
    if (commentLength > size - fixedSize)
        return false;
    head.base = base;
    head.size = size;
    head.count = ReadDword(base + 8);
    head.commentLength = commentLength;
    return true;
}

} // namespace flatrecord
