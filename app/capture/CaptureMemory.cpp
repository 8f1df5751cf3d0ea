#include "app/capture/CaptureMemory.h"

#include "app/hardware/MemoryImages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRecordBytes = 8;
constexpr int kErrorBytes = 4;

} // namespace

void ICaptureMemory::ExpandWordPairs(CHwRam& target, const CHwRam& source, int, int n)
{
    BYTE* out = target.GetBuffer();
    const BYTE* in = source.GetBuffer();
    const int units = std::min({std::max(n, 0), in ? source.GetBufferBytes() / 2 : 0,
                                out ? target.GetBufferBytes() / kErrorBytes : 0});
    for (int i = 0; i < units; ++i) {
        const BYTE lo = in[2 * i];
        const BYTE hi = in[2 * i + 1];
        if (lo == 0 && hi == 0)
            continue;
        out[kErrorBytes * i] = lo;
        out[kErrorBytes * i + 1] = hi;
    }
    target.SetUsedBytes(n < 1 ? 0 : kErrorBytes * n);
}

void ICaptureMemory::ExpandPacketRecords(CHwRam& target, const CHwRam& source, int expected, int sourceBytes)
{
    BYTE* out = target.GetBuffer();
    const BYTE* in = source.GetBuffer();
    const int size = in ? std::clamp(sourceBytes, 0, source.GetBufferBytes()) : 0;
    const int slots = out ? target.GetBufferBytes() / kRecordBytes : 0;
    // The low nibble of a record's second byte: 0 a packet record, which
    // its further data bytes follow as 2-byte units whose second byte has a
    // low nibble of 0 as well.
    auto kind = [&](int at) { return at < size ? (in[at] & 0x0F) : 0x0F; };
    int offset = 0;
    int slot = 0;
    while (offset < size && slot < slots) {
        BYTE* record = out + static_cast<size_t>(slot++) * kRecordBytes;
        const int take = std::min(7, size - offset);
        std::memcpy(record, in + offset, static_cast<size_t>(take));
        const bool packet = kind(offset + 1) == 0;
        offset += 7;
        if (!packet)
            continue;
        while (size - offset >= 2 && kind(offset + 1) == 0 && slot < slots) {
            BYTE* unit = out + static_cast<size_t>(slot++) * kRecordBytes;
            unit[0] = in[offset];
            unit[1] = static_cast<BYTE>(unit[1] & 0xF0);
            offset += 2;
        }
    }
    target.SetUsedBytes(expected);
}
