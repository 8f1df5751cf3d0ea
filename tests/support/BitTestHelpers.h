// Helpers for tests of bit strings: a bit string's bytes and bits as
// vectors, and bit strings made from them.
#pragma once

#include "common/AdvAnlzData.h"

#include <cstddef>
#include <vector>

namespace testsupport {

using Bytes = std::vector<BYTE>;
using Bits = std::vector<int>;

// The bytes of the bit string.
inline Bytes bytesOf(const CAdvAnlzData& d)
{
    Bytes b(d.GetByteCount());
    d.GetStream(b.data());
    return b;
}

// The first bits of the bytes.
inline CAdvAnlzData fromBytes(const Bytes& bytes, DWORD bits)
{
    CByteArray a;
    for (BYTE b : bytes)
        a.Add(b);
    return CAdvAnlzData(a, bits);
}

// Each bit of the bit string, first bit first.
inline Bits bitsOf(const CAdvAnlzData& d)
{
    Bits v;
    for (DWORD i = 0; i < d.GetLength(); ++i)
        v.push_back(d.GetBit(i));
    return v;
}

// A bit string of the bits, first bit first.
inline CAdvAnlzData fromBits(const Bits& bits)
{
    CAdvAnlzData d;
    d.Resize(static_cast<DWORD>(bits.size()));
    for (size_t i = 0; i < bits.size(); ++i)
        d.SetBits(bits[i], static_cast<DWORD>(i), static_cast<DWORD>(i + 1));
    return d;
}

} // namespace testsupport
