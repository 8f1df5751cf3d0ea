// CAnalyzerHardware: the object through which the main program drives an
// analyzer board at the level of runs. It owns the board's chips, knows
// whether the program runs without hardware (simulation) and reaches the
// board only through the application's hardware interface.
#pragma once

#include "app/hardware/CurrentChip.h"
#include "platform/Types.h"

class CArchive;
class CHwInterface;

class CAnalyzerHardware
{
public:
    CAnalyzerHardware();
    virtual ~CAnalyzerHardware();

    CAnalyzerHardware(const CAnalyzerHardware&) = delete;
    CAnalyzerHardware& operator=(const CAnalyzerHardware&) = delete;

    // The hardware interface every board access goes through; handed on to
    // the chips.
    void SetInterface(CHwInterface* pInterface);
    CHwInterface* GetInterface() const { return m_pInterface; }

    // 1 while the program runs without hardware: board access is skipped.
    BOOL IsSimulationMode() const { return m_bSimulation; }
    // Sets the flag and hands it to the chips.
    void SetSimulationMode(BOOL on);

    // The board's time counter: ((b6 AND 31) x 65536 + b5 x 256 + b4) x 10
    // from registers (10, 4), (10, 5) and (10, 6); 0 in simulation or when a
    // read fails.
    DWORD GetTimeCounter();

    // The two one-shot measurement latches: the first query after a reset
    // reads the current chip's status once and answers 1 when its bit 5 (the
    // VBus-measurement option) is set; later queries answer from the latch.
    // Each answers 0 while the other latch holds an answer. Latch A serves
    // the VBus voltage, latch B the VBus current.
    DWORD QueryLatchA();
    DWORD QueryLatchB();
    void ResetLatchA();
    void ResetLatchB();

    // 1 when the current chip's data-trigger record has kind 31, data mode 0
    // and the multiple-transaction flag set.
    BOOL IsPatternTriggerKind31() const;

    CCurrentChip& GetCurrentChip() { return m_currentChip; }
    const CCurrentChip& GetCurrentChip() const { return m_currentChip; }

private:
    DWORD queryLatch(DWORD& latch, DWORD& valid, DWORD otherValid);

    CHwInterface* m_pInterface = nullptr;
    CCurrentChip m_currentChip;
    BOOL m_bSimulation = FALSE;
    DWORD m_nLatchA = 0;
    DWORD m_bLatchAValid = 0;
    DWORD m_nLatchB = 0;
    DWORD m_bLatchBValid = 0;
};
