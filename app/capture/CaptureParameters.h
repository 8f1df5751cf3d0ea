// The capture parameters a stored trace keeps for rebuilding its items, in
// the order the trace keeps them: VBus voltage, VBus current, VBus flag,
// sampling clock, sampling flag, a sixth value the decoders do not read,
// then the data-marking settings of the transaction recognizer.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

struct SCaptureParameters
{
    float m_fVBusVoltage = -1.0f;  // -1.0 when not measured
    float m_fVBusCurrent = -1.0f;  // -1.0 when not measured
    DWORD m_nVBusFlag = 0;
    DWORD m_nSamplingClock = 0;  // Hz
    DWORD m_nSamplingFlag = 0;
    DWORD m_nSixth = 0;
    DWORD m_nDataMarkEnable = 0;
    DWORD m_nDataMarkMode = 0;  // 0 OUT, 1 all, 2 IN, 3 SETUP transactions
    CString m_strAddressPattern;
    CString m_strEndpointPattern;
};
