// The board and the settings a live capture was recorded with, as its
// decoders read them when they attach.
//
// SCaptureBoard: the board a live capture was recorded on: the analyzer
// hardware object (time counter, VBus
// measurements, data marking; nullptr when there is none) and whether the
// board is a fixed-speed one (board types 0 and 1: the user chooses the
// analyzer speed, and the sampling rates are those of full and low speed).
// Whoever runs the capture hands it in; a trace read from a file takes the
// same facts from its stored capture parameters instead.
#pragma once

#include "platform/Types.h"

class CAnalyzerHardware;

struct SCaptureBoard
{
    CAnalyzerHardware* hardware = nullptr;
    BOOL fixedSpeedBoard = FALSE;
};

// SCaptureSettings: what the decoders read of the project's settings: the
// external clock switch (the sampling flag), the analyzer speed, the
// sampling-rate choice (0 to 3 a rate of the list, 4 the board's time
// counter) and the rate list (the bus speed code; 2 the low-speed list).
// Whoever runs the capture hands it in, from the project's settings
// (CAnalPrjSettings::GetCaptureSettings); the defaults are those of a
// project's fresh settings.
struct SCaptureSettings
{
    DWORD externalClock = 0;
    BYTE analyzerSpeed = 1;
    BYTE clockChoice = 0;
    BYTE busSpeedCode = 1;
};
