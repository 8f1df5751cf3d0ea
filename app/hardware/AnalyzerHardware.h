// CAnalyzerHardware: the object through which the main program drives an
// analyzer board at the level of runs. It owns the board's chips, knows
// whether the program runs without hardware (simulation) and reaches the
// board only through the application's hardware interface.
#pragma once

#include "app/hardware/CurrentChip.h"
#include "platform/CString.h"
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

    // Whether the recording has ended: 1 in simulation; otherwise the
    // interface's run-ended status, 1 or 0, and -1 when the status cannot be
    // read (the board is lost: pollers stop waiting and report it).
    int GetStatusBit();
    // The interface's sample-ready flag into flag; in simulation flag := 1.
    // FALSE, flag unchanged, when the status cannot be read.
    BOOL GetSampleReadyFlag(int& flag);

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

    // The capture memory size: 0x20000 in second-port mode; else 0x2000000
    // in simulation; else by the memory-module code read from the board (0
    // 0x1000000, 1 0x2000000, 2 0x4000000, 3 0x40000), -1 when it cannot be
    // read. With unit 0 the value is also kept (GetKeptSampleMemorySize).
    int GetSampleMemorySize(int unit = 0);
    int GetKeptSampleMemorySize() const { return m_nSampleMemorySize; }
    // Second-port mode forces the small memory layout; set from the
    // project's second-analyzer-port setting before the size is asked.
    void SetPort2Mode(BOOL on) { m_bPort2Mode = on; }
    BOOL IsPort2Mode() const { return m_bPort2Mode; }
    // The last memory-module code: 0, 1, 2 a module of 16, 32 or 64 MB is
    // fitted, 3 none (or second-port mode).
    BYTE GetMemoryModuleCode() const { return m_nMemoryModuleCode; }

    // Whether the board answers: in simulation TRUE; otherwise command 0,
    // five writes of 0x5A to register (11, 2) and five reads of it, the
    // last of which must give 0x5A, then the same with 0xA5. On success the
    // sample memory size is asked and kept. FALSE on a failed access or a
    // wrong value.
    BOOL TestBoardAccess();
    // The same test without asking the memory size.
    BOOL TestRegisterAccess();

    // Connect (attach) or disconnect (detach) the device under test: bit 0
    // of register (10, 1) cleared or set, starting from the byte of (10, 2)
    // as read, or from 0 without reading on a fixed-speed board. The
    // write's result; 0 when the read fails; nonzero without doing anything
    // in simulation.
    BOOL AttachDeviceUnderTest(BOOL fixedSpeedBoard);
    BOOL DetachDeviceUnderTest(BOOL fixedSpeedBoard);

    CCurrentChip& GetCurrentChip() { return m_currentChip; }
    const CCurrentChip& GetCurrentChip() const { return m_currentChip; }

    // Data marking: the trace builder marks the data packets of the
    // transactions that match. Enable; mode (0 OUT, 1 all, 2 IN, 3 SETUP
    // transactions); the device address and endpoint patterns, texts of
    // hexadecimal or binary digits with "X" for any digit.
    DWORD m_nDataMarkEnable = 0;
    DWORD m_nDataMarkMode = 1;
    CString m_strDataMarkAddress = "XX";
    CString m_strDataMarkEndpoint = "XXXX";

private:
    DWORD queryLatch(DWORD& latch, DWORD& valid, DWORD otherValid);
    BOOL testRegisters();
    BOOL switchDeviceUnderTest(BOOL fixedSpeedBoard, BOOL detach);

    CHwInterface* m_pInterface = nullptr;
    CCurrentChip m_currentChip;
    BOOL m_bSimulation = FALSE;
    BOOL m_bPort2Mode = FALSE;
    BYTE m_nMemoryModuleCode = 0;
    int m_nSampleMemorySize = 0x40000;
    DWORD m_nLatchA = 0;
    DWORD m_bLatchAValid = 0;
    DWORD m_nLatchB = 0;
    DWORD m_bLatchBValid = 0;
};
