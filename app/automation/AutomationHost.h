// IAutomationHost: what the automation objects ask of the program. The
// objects act on the program's one analyzer hardware object, run engine and
// settings, so every object of one program shares one board and one run;
// the windows they touch (a trace window showing a file they write) and
// the program's end are the host's. The application object of the shell
// implements it; tests hand in their own.
#pragma once

#include "app/projects/ProjectEnvironment.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>

class CAnalyzerHardware;
class IScanHost;
class CRunEngine;
class ITraceDocumentHost;

class IAutomationHost
{
public:
    virtual CAnalyzerHardware& GetAnalyzerHardware() = 0;
    virtual CRunEngine& GetRunEngine() = 0;
    // The host of the windowless trace documents the objects open.
    virtual ITraceDocumentHost* GetTraceDocumentHost() = 0;

    // Settings: the board type (0 to 3), the analyzer speed, whether a
    // hardware mode (FPGA configuration) is loaded, and the mask of the
    // protocol errors the trace checks (bit n: error n is checked).
    virtual int GetBoardType() const = 0;
    virtual int GetAnalyzerSpeed() const = 0;
    virtual BOOL IsHardwareModeLoaded() const = 0;
    virtual DWORD GetProtocolErrorMask() const = 0;
    virtual void SetProtocolErrorMask(DWORD mask) = 0;

    // What a new project takes from the program (the board's speed facts,
    // the user's folders).
    virtual SProjectEnvironment GetProjectEnvironment() const = 0;
    // The settings' check of a file path a client hands in with the
    // extension it must hold: 0 when it passes, 14 when it is refused.
    virtual int CheckFilePath(const char* path, const char* extension, BOOL mustExist) const = 0;
    // The flag a refused file header raises while the program is quiet;
    // opening a project clears it first.
    virtual void ClearHeaderFailure() = 0;
    virtual BOOL HasHeaderFailure() const = 0;

    // The busy count (0: no long operation runs): a run raises it, the end
    // of its capture lowers it again and clears the operation lock.
    virtual int GetBusyCount() const = 0;
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    // The operation lock a stop takes while it ends a capture (the previous
    // state returned), and its release when the stop failed.
    virtual BYTE LockOperation() = 0;
    virtual void ReleaseOperationLock() = 0;
    // The board configuration a run needs (1: the easy capture's).
    virtual void SetRequiredHardwareMode(DWORD mode) = 0;
    // The user's system-data folder, where a run keeps its translated
    // project.
    virtual CString GetUserSystemDataDir() const = 0;
    // Closes every trace window showing the file (nothing when none does),
    // before the file is written anew. FALSE when one stays open because
    // its trace is being saved: the file must not be written meanwhile.
    virtual BOOL CloseWindowsShowing(const CString& path) = 0;
    // A host for a device search behind the exerciser port: the board, the
    // run engine and the folders of the program. The scanned devices keep
    // it, so the caller holds it as long as their tree.
    virtual std::shared_ptr<IScanHost> MakeDeviceScanHost() = 0;
    // Whether the program was started for the automation objects alone (no
    // one sees its windows: nothing may wait on a user's answer).
    virtual BOOL IsAutomationMode() const = 0;
    // The settings' FPGA-variant index of the board's configurations.
    virtual void SetOtgSelector(int selector) = 0;
    // The folder of the device-emulation files.
    virtual CString GetDeviceModeDir() const = 0;
    // The application's wait cursor, shown and removed in pairs.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Ends the program after the delay (the objects' calls have returned
    // by then).
    virtual void QuitAfter(unsigned milliseconds) = 0;
    // The emulated device was switched on or off on the board: a visible
    // program shows the new state (status bar icon, menu) as after its own
    // switch.
    virtual void EmulationSwitched() = 0;

protected:
    ~IAutomationHost() = default;
};
