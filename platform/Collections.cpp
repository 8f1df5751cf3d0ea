/*
 * Holds the non-template part of the collections: the exceptions and archive helpers their
 * templates call, and the runtime-class definitions of the named collections. On loading,
 * Serialize passes the stored count to checkStoredCount before it makes elements; plain data then
 * arrives through readRaw.
 */
#include "platform/Collections.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

// Raw elements are written as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the archive forms are little-endian");

namespace collections_detail {

namespace {

// Largest piece handed to CArchive::Write/Read at once.
constexpr size_t kMaxPiece = 0x40000000;

} // namespace

void throwIndex(const char* what, INT_PTR index, INT_PTR size)
{
    throw std::out_of_range(std::string(what) + ": index " + std::to_string(index) + " outside 0.." +
                            std::to_string(size));
}

// For failures without an index: a bad POSITION, or an empty list, where the message is just the
// method's name.
void throwInvalid(const char* message)
{
    throw std::out_of_range(message);
}

void checkStoredCount(CArchive& ar, DWORD_PTR count, ULONGLONG minSize)
{
    // Count and size are passed on separately, so no product that could overflow is formed here.
    ar.RequireRemaining(count, minSize);
}

void writeRaw(CArchive& ar, const void* data, size_t bytes)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    // The length is cast to UINT below, so larger blocks must be split: 0x50000000 bytes go out as
    // 0x40000000 and then 0x10000000. Zero bytes write nothing.
    while (bytes) {
        size_t n = std::min(bytes, kMaxPiece);
        ar.Write(p, static_cast<UINT>(n));
        p += n;
        bytes -= n;
    }
}

void readRaw(CArchive& ar, void* data, size_t bytes)
{
    BYTE* p = static_cast<BYTE*>(data);
    while (bytes) {
        size_t n = std::min(bytes, kMaxPiece);
        ar.EnsureRead(p, static_cast<UINT>(n));
        p += n;
        bytes -= n;
    }
}

} // namespace collections_detail

// The framework stores its collections with schema 0.
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
