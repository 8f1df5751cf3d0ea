// What the two direct back-ends (USB and the parallel port) need of the
// program beyond the hardware host: the memory-progress flag and the busy
// mark of long operations, the status-bar progress control, the user's
// cancel, and where the identified board's type and variant are kept.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class IDirectPortHost
{
public:
    // The board identified by its identity byte.
    virtual void SetBoardTypeAndVariant(int boardType, int boardVariant) = 0;
    // Memory transfers show their progress when the flag is set and no
    // longer operation marks the application busy.
    virtual BOOL IsMemoryProgress() const = 0;
    virtual BOOL IsBusy() const = 0;
    virtual void SetBusy(BOOL busy) = 0;
    // The status-bar progress control: its range and steps, and its text.
    virtual void SetProgressRange(int maximum) = 0;
    virtual void StepProgress() = 0;
    virtual CString GetProgressText() const = 0;
    // Set while the user has asked a long board operation to stop.
    virtual BOOL IsOperationLocked() const = 0;

protected:
    ~IDirectPortHost() = default;
};
