// What the hardware interface and its back-ends need of the program around
// them, handed in by whoever makes them: the board facts and settings they
// read, the main frame's marks, the user-interface seam of long board
// operations, and the clock every wait goes through. The application object
// implements the host in the program; tests hand in their own, and a clock
// that counts waits instead of sleeping.
//
// Without a host, the defaults of a program with no board identified yet
// hold: board type 3, variant 3, OTG selector 0, hardware version 0, no
// install folder, not in automation mode, and nothing is shown.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class IHwHost
{
public:
    // --- board facts and settings ------------------------------------------------
    // Board type and variant, 0 to 3 (3 until a board is identified).
    virtual int GetBoardType() const = 0;
    virtual int GetBoardVariant() const = 0;
    // The OTG dual-role selector: 1 while an OTG dual-role device emulation
    // is active, 0 for the others (negative until one is chosen).
    virtual int GetOtgSelector() const = 0;
    virtual void SetOtgSelector(int selector) = 0;
    // The board's hardware version number (0 until known).
    virtual int GetHardwareVersion() const = 0;
    // The installation's "SystemData" folder, ending with '/'.
    virtual CString GetInstallSystemDataDir() const = 0;
    // The name, then the path, of the bitstream last loaded into the board.
    virtual void SetLastBitstreamName(const CString& name) = 0;

    // --- the main frame ------------------------------------------------------------
    // Before the board is programmed: lets the user save and close a trace
    // document of that path (the answer is not used).
    virtual void CloseSampleFileBeforeProgramming(const CString& path) = 0;
    // A bitstream was loaded: the board is no longer marked detached.
    virtual void ClearBoardDetachedMark() = 0;

    // --- user interface of long board operations --------------------------------------
    // Running as an automation server: no message boxes.
    virtual BOOL IsAutomationMode() const = 0;
    // The status-bar progress control: cleared and shown with a text, and
    // hidden again.
    virtual void ShowProgress(const char* text) = 0;
    virtual void HideProgress() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

protected:
    ~IHwHost() = default;
};

// Every wait of the board operations: fixed pauses before register reads,
// and the polling loops, which end after a time limit.
class IHwClock
{
public:
    virtual void Wait(DWORD ms) = 0;
    // Milliseconds of a steady clock.
    virtual ULONGLONG Now() = 0;

protected:
    ~IHwClock() = default;
};

namespace hw {

// The host of a program without a board identified (see above).
IHwHost& DefaultHost();
// The system's steady clock; Wait sleeps.
IHwClock& SystemClock();

} // namespace hw
