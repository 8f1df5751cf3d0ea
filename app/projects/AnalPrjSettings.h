// CAnalPrjSettings: the common part of every analyzer project's settings.
// It carries what the run engine needs to program the board for one run and
// what the capture decoders read back when they turn the capture into a
// trace: the analyzer speed and the clock choices.
#pragma once

#include "platform/Types.h"

class CAnalPrjSettings
{
public:
    // The analyzer speed is the program's, handed in by the creator; on
    // boards that choose their speed themselves (not fixed-speed ones) it is
    // 3 (automatic). The default is that of a program that has not met its
    // board: speed 1 on a board that chooses its speed, so 3.
    explicit CAnalPrjSettings(int programSpeed = 1, BOOL fixedSpeedBoard = FALSE);
    virtual ~CAnalPrjSettings();

    CAnalPrjSettings(const CAnalPrjSettings&) = delete;
    CAnalPrjSettings& operator=(const CAnalPrjSettings&) = delete;

    // 0 high speed, 1 full or low speed, 3 automatic.
    virtual BYTE GetAnalyzerSpeed() const { return m_nAnalyzerSpeed; }
    // Stores the speed and returns it.
    virtual BYTE SetAnalyzerSpeed(BYTE speed)
    {
        m_nAnalyzerSpeed = speed;
        return m_nAnalyzerSpeed;
    }

    // Nonzero: the exerciser runs on the external or non-standard clock,
    // and the capture's durations count samples of that clock.
    DWORD m_bExternalClock = 0;
    // Clock selection, written to the board as is: 0 to 3 a fixed rate, 4
    // the external clock.
    BYTE m_nClockChoice = 0;
    // Exerciser bus speed code: 0, 1, 2 or 4; 2 selects the low clock rates.
    BYTE m_nBusSpeedCode = 1;

private:
    BYTE m_nAnalyzerSpeed = 1;
};
