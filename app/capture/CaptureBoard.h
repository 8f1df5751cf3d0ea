// The board a live capture was recorded on, as its decoders read it when
// they attach: the analyzer hardware object (time counter, VBus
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
