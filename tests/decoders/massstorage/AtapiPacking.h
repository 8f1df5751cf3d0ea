// Building ATAPI command blocks and their data from the standard's byte and
// bit offsets, independently of the decoder: each field is put at its
// offset (bit n of the stream is bit n mod 8 of byte n div 8), a number of
// whole bytes that the command set sends most significant byte first
// written in that order, any other field bit by bit as captured.
#pragma once

#include "ScsiTestSupport.h"

#include <vector>

namespace kelvadectest {

// One field of a layout: where it stands in the stream (operation code at
// bit 0), its length, whether it goes most significant byte first, and its
// value; kAutoValue takes a value of the test's own making.
struct AtapiSpot
{
    static constexpr ULONGLONG kAutoValue = ~ULONGLONG{0};

    WORD id;
    DWORD offset;
    DWORD bits;
    bool msb = false;
    ULONGLONG value = kAutoValue;
};

// Mixed bits that fill every field differently, so that a field read one
// bit off or in the wrong byte order shows.
inline ULONGLONG AtapiAutoValue(size_t index, DWORD bits)
{
    ULONGLONG v = 0x9E3779B97F4A7C15ull * (index + 1);
    v ^= v >> 29;
    v *= 0xBF58476D1CE4E5B9ull;
    v ^= v >> 32;
    return bits >= 64 ? v : v & ((ULONGLONG{1} << bits) - 1);
}

// The values of the spots, auto ones filled in.
inline std::vector<ULONGLONG> AtapiSpotValues(const std::vector<AtapiSpot>& spots)
{
    std::vector<ULONGLONG> values;
    for (size_t i = 0; i < spots.size(); ++i)
        values.push_back(spots[i].value == AtapiSpot::kAutoValue ? AtapiAutoValue(i, spots[i].bits)
                                                                 : spots[i].value);
    return values;
}

// The bytes of the spots (fields of more than 64 bits get their low 64 bits
// and zeros above), at least size bytes long.
inline ScsiBytes AtapiPack(const std::vector<AtapiSpot>& spots, size_t size = 0)
{
    const std::vector<ULONGLONG> values = AtapiSpotValues(spots);
    ScsiBytes bytes(size, 0);
    auto put = [&bytes](DWORD bit, bool on) {
        if (bytes.size() <= bit / 8)
            bytes.resize(bit / 8 + 1, 0);
        if (on)
            bytes[bit / 8] = static_cast<BYTE>(bytes[bit / 8] | (1u << (bit % 8)));
    };
    for (size_t i = 0; i < spots.size(); ++i) {
        const AtapiSpot& s = spots[i];
        const ULONGLONG v = values[i];
        if (s.msb && s.offset % 8 == 0 && s.bits % 8 == 0 && s.bits > 8) {
            const DWORD count = s.bits / 8;
            for (DWORD k = 0; k < count; ++k) {
                const DWORD shift = 8 * (count - 1 - k);
                const BYTE b = shift < 64 ? static_cast<BYTE>(v >> shift) : 0;
                for (DWORD j = 0; j < 8; ++j)
                    put(s.offset + 8 * k + j, (b >> j) & 1);
            }
        } else {
            for (DWORD j = 0; j < s.bits; ++j)
                put(s.offset + j, j < 64 && ((v >> j) & 1));
        }
    }
    return bytes;
}

} // namespace kelvadectest
