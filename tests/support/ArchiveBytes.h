// Storing into and loading from archive bytes in memory, for golden-byte
// tests of archive records.
//
//   Bytes b = testsupport::StoreBytes([&](CArchive& ar) { table.Serialize(ar); });
//   testsupport::LoadBytes(b, [&](CArchive& ar) { copy.Serialize(ar); });
#pragma once

#include "platform/Archive.h"
#include "platform/File.h"

#include <functional>
#include <vector>

namespace testsupport {

using Bytes = std::vector<BYTE>;

// The bytes that write puts into a storing archive.
inline Bytes StoreBytes(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Runs read over a loading archive of the bytes; returns how many bytes it
// left unread.
inline ULONGLONG LoadBytes(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    read(ar);
    return ar.GetRemaining();
}

// Little-endian 32-bit and 16-bit values as bytes.
inline Bytes Le32(DWORD v)
{
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}
inline Bytes Le16(WORD v)
{
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)};
}

// A short string as the archive stores it: a length byte, then the
// characters (texts under 255 characters).
inline Bytes ShortString(const char* text)
{
    Bytes b;
    for (const char* c = text; *c; ++c)
        b.push_back(static_cast<BYTE>(*c));
    b.insert(b.begin(), static_cast<BYTE>(b.size()));
    return b;
}

// The parts one after another.
inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace testsupport
