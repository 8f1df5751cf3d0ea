// What the analyzer hardware object and its chips need of the program
// around them, handed in by whoever makes them: the settings they read and
// set, the application's keep-alive flag and busy state, the operation lock
// that stops a long board operation, the status-bar progress control and
// the simulation folder. The application object implements it in the
// program; tests hand in their own.
//
// Without a host, a program with no board identified holds: board type 3,
// nothing is shown, nothing is locked, no simulation folder.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class IAnalyzerHost
{
public:
    // --- settings --------------------------------------------------------------------
    // Board type 0 to 3 (3 until a board is identified); types 0 and 1 are
    // the fixed-speed boards.
    virtual int GetBoardType() const = 0;
    // The settings' programming-in-progress flag.
    virtual void SetHardwareProgramming(BOOL on) = 0;
    // The folder of the recorded files read without a board, ending with
    // '/'.
    virtual CString GetSimulationDir() const = 0;

    // --- the application -----------------------------------------------------------
    // The keep-alive generation flag; clearing it also hides the main
    // frame's keep-alive toolbar.
    virtual void SetKeepAlive(BOOL on) = 0;
    // Ends the application's busy state after a failed board programming.
    virtual void EndBusy() = 0;
    // Nonzero once the user asked the running operation to stop.
    virtual BOOL IsOperationLocked() const = 0;

    // --- the status-bar progress control ----------------------------------------------
    virtual void ShowProgress(int range, const char* text) = 0;
    virtual void StepProgress() = 0;
    virtual void HideProgress() = 0;

protected:
    ~IAnalyzerHost() = default;
};

namespace hw {

// The host of a program without a board identified (see above).
IAnalyzerHost& DefaultAnalyzerHost();

// Whether a board type has a fixed speed (types 0 and 1).
inline BOOL IsFixedSpeedBoardType(int boardType)
{
    return boardType < 2 ? TRUE : FALSE;
}

} // namespace hw
