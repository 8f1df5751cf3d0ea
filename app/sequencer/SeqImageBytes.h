// Little-endian 32-bit values of the sequencer's flat images.
#pragma once

#include "platform/Types.h"

namespace seqimage {

inline void PutLe32(BYTE* out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<BYTE>(v >> (8 * i));
}

inline DWORD GetLe32(const BYTE* in)
{
    return static_cast<DWORD>(in[0]) | static_cast<DWORD>(in[1]) << 8 | static_cast<DWORD>(in[2]) << 16 |
           static_cast<DWORD>(in[3]) << 24;
}

} // namespace seqimage
