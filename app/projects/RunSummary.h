// SRunSummary: what the capture run pages record of the last run, for the
// project settings a trace's information header carries.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

struct SRunSummary
{
    // Texts as the run pages showed them; empty when the run had none.
    CString projectMode;
    CString analyzerSpeed;
    CString triggerType;
    CString memorySize;
    CString sampleNumber;
    CString preTrigger;
    CString exerciserSpeed;
    CString externalTrigger;
    CString externalClock;
    CString loopCounter;
    CString secondPortStorage;
    CString partialDeviceAddress;
    CString partialEndpoint;

    BOOL exerciserStarted = FALSE;
    BOOL externalClockOn = FALSE;
    BOOL generateSof = FALSE;
    BOOL secondPort = FALSE;
    BOOL testMode = FALSE;
    BOOL partialCapture = FALSE;

    // Partial payload capture: the transaction type code (0 Out, 1 Any,
    // 2 In, 3 Setup), the first byte kept and the number of bytes.
    int partialType = 1;
    int partialOffset = 0;
    int partialBytes = 0;
};
