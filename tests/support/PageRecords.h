// Page records of the sample file's page table, in every version, as bytes
// for the tests of the trace page and the trace store.
#pragma once

#include "support/ArchiveBytes.h"

#include <cstring>
#include <string>

namespace testsupport {

inline Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The record of a constructed (empty) content summary, version 7.
inline Bytes EmptySummaryRecord()
{
    return Concat({Le32(7), Le32(0), Le32(0), {0, 0, 0},               // endpoints, addresses, ports, speeds, directions
                   Le32(0), Le32(0), Le32(0),                           // transaction-type masks
                   Le16(0), Le16(0), Le16(0), Le16(0), Le16(0), Le16(0),  // PID and errant masks
                   Le32(0), Le32(0),                                    // event mask, protocol-error mask
                   Bytes(16, 0), {0, 0, 0},                             // address set, direction bytes
                   Le16(0), Le16(0xEFFF),                               // highest, lowest SOF frame
                   Le32(0), Le32(0),                                    // plain transactions, key count
                   Le32(0), Le32(0), Le32(0), Le32(0), Le32(0), Le16(0)});
}

inline constexpr ULONGLONG kWord0 = 0x1122334455667788ULL;
inline constexpr ULONGLONG kWord1 = 0x0102030405060708ULL;

// A page record of a version (state 8, data at 0x1000, port-1 addresses
// 0x40 to 0x7F, ...), page index 2 and items 100 to 199 unless others are
// given.
inline Bytes PageRecord(DWORD version, int filterMatchValid = 1, DWORD pageIndex = 2, int firstItem = 100,
                        int lastItem = 199)
{
    Bytes b = Concat({Le32(version), Le32(pageIndex), Le32(static_cast<DWORD>(firstItem)),
                      Le32(static_cast<DWORD>(lastItem)),
                      Le32(10), Le32(11), Le32(12), Le32(13), Le32(14),  // packets, events, transfers, splits, transactions before
                      {8}, Le32(0x1000), {0x02}, Le32(0x40), Le32(0x7F)});
    if (version >= 1)
        b = Concat({b, Le32(1), Le32(static_cast<DWORD>(filterMatchValid))});
    if (version >= 2)
        b = Concat({b, Le32(20), Le32(21), Le32(22), Le32(23), Le32(24)});
    if (version >= 3)
        b = Concat({b, Le32(30), Le32(31), Le32(32)});
    if (version >= 4)
        b = Concat({b, Le32(0x200), Le32(0x80), Le32(0x100), Le32(3), Le32(0xFFFFFFFB), Le32(7), Le32(1), Le32(0),
                    Le32(0x1C0), Le32(0x40)});
    if (version >= 5)
        b = Concat({b, Le16(4), Le16(9)});
    b = Concat({b, EmptySummaryRecord()});
    if (version >= 4) {
        Bytes words(16);
        std::memcpy(words.data(), &kWord0, 8);
        std::memcpy(words.data() + 8, &kWord1, 8);
        b = Concat({b, Le16(16), words,
                    // split groups {0, 1} and {1}: the class once, then by reference
                    Le16(2), Le16(0xFFFF), Le16(0), Le16(10), Text("CWordArray"), Le16(2), Le16(0), Le16(1),
                    Le16(0x8001), Le16(1), Le16(1),
                    // transfer groups {0, 1}
                    Le16(1), Le16(0x8001), Le16(2), Le16(0), Le16(1)});
    }
    return b;
}

} // namespace testsupport
