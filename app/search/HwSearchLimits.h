// What the analyzer's own search can take. A trace that still lives in the
// analyzer's memory is searched by the board: the criterion becomes at most
// eight packet patterns of its packet-recognition memory. A data search
// uses three user-defined packet patterns, each the data PID byte followed
// by 1026 bytes: the data pattern at the start of the payload, the pattern
// after one don't-care byte, and the pattern's first byte repeated.
#pragma once

#include "platform/Types.h"

class CSearchPattern;

namespace hwsearch {

// Packet patterns the board's recognition memory holds.
constexpr int kMaxPatternSlots = 8;
// Bytes of a user-defined pattern after its PID byte.
constexpr int kUserPatternBytes = 1026;
// The patterns a data search programs.
constexpr int kDataSearchSlots = 3;

// Whether the board's data search can look for the criterion's data
// pattern: a pattern of at least one byte that still fits after the
// don't-care byte of the second pattern.
BOOL FitsDataSearch(const CSearchPattern& criterion);

} // namespace hwsearch
