// The demonstration timing document "Timing1.tas" that a timing run without
// a board takes as its timing file: a full-speed bus with start-of-frame
// packets, as the timing analyzer's memory holds it (four bytes a record:
// eight samples each of D+, D- and the receiver, then the speed bits),
// turned into a timing document by the program's own extraction.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

namespace capture_test {

constexpr const char* kDemoTimingName = "Timing1.tas";

// The timing memory of the demonstration: idle bus, then six
// start-of-frame packets for frames 0x2A7 on (15 samples a bit, with the
// hardware's event codes); the trigger at the first packet's sync.
struct SDemoTimingMemory
{
    std::vector<BYTE> records;
    int trigger = 0;
    WORD calibration = 0;
};
SDemoTimingMemory MakeDemoTimingMemory();

// Writes the document; false when the file cannot be written.
bool WriteDemoTiming(const std::string& path);

} // namespace capture_test
