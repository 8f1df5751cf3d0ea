// Turns the timing analyzer's memory into a timing document's samples: the
// time scale, the segments sampled at high and at full or low speed, the
// lines unpacked from their records, the speed stretches, the display
// positions of a capture of mixed sampling, and the summary of what
// occurs. (The recognition of events, packets and errors in the samples is
// not built yet: their lists stay empty.)
#pragma once

#include "platform/Types.h"

#include <vector>

class CTAExtractedData;
class CTAReportData;

// The timing memory as the board left it.
struct STAMemory
{
    // 4-byte records, count of them.
    const BYTE* records = nullptr;
    int count = 0;
    // The record of the trigger, counted from the first record.
    int trigger = 0;
    // 0: the last records were sampled at high speed.
    BYTE finalSampling = 0;
    // Where the sampling switched to high and to full/low speed (-1: no
    // switch).
    int highSpeedSwitch = -1;
    int fullLowSwitch = -1;
    WORD calibration = 0;
};

class CTAExtractor
{
public:
    // The conversion; data and report are filled from scratch.
    static void Extract(const STAMemory& memory, CTAExtractedData& data, CTAReportData& report);
    // 1 when the first byte's samples come first in time in the records
    // first .. first + n - 1 of a high-speed segment, 0 when the second's.
    static int DetectHsPhase(const STAMemory& memory, int first, int n);
    // 16 samples of two alternate-phase bytes.
    static WORD Interleave(BYTE x, BYTE y, int phase);
};
