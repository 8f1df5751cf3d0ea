// What the run engine needs of the program around it: the global settings
// it reads and sets (required and loaded hardware mode, board facts, the
// capture-warning flag, the run flag), the application's flags, and the
// frame's services (closing the sample file, the emulation question, the
// run indicator, the keep-alive bar, the run buttons). The shell implements
// it; tests script it.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class IRunHost
{
public:
    // --- settings ---------------------------------------------------------------------
    // 1 easy capture, 2 advanced capture, 3 easy performance and custom
    // projects, 4 advanced performance; 0 when nobody set one.
    virtual int GetRequiredHardwareMode() const = 0;
    virtual int GetLoadedHardwareMode() const = 0;
    virtual void SetLoadedHardwareMode(int mode) = 0;
    // Board type 0 to 3 (0 and 1 are the fixed-speed boards), variant 0 to 3.
    virtual int GetBoardType() const = 0;
    virtual int GetBoardVariant() const = 0;
    // The dual-role emulation flag as stored; the engine stores a negative
    // value back as 0.
    virtual int GetDualRoleFlag() const = 0;
    virtual void SetDualRoleFlag(int flag) = 0;
    virtual int GetHardwareVersion() const = 0;
    // Path of the bitstream file last loaded.
    virtual CString GetLoadedBitstreamPath() const = 0;
    virtual void SetRunFlag(BOOL on) = 0;
    // Whether the next run may show the capture warning (the user's choice
    // in the warning dialog).
    virtual BOOL GetCaptureWarningFlag() const = 0;
    virtual void SetCaptureWarningFlag(BOOL on) = 0;
    virtual WORD GetProtocolErrorMask() const = 0;

    // --- the application ---------------------------------------------------------------
    // Messages are shown only when not quiet (automation).
    virtual BOOL IsQuiet() const = 0;
    virtual void ShowMessage(const CString& text) = 0;
    virtual void EndBusy() = 0;
    virtual void EnableRunButtons(BOOL on) = 0;
    // The application's keep-alive-at-end flag and its second flag.
    virtual void SetKeepAliveAtEnd(BOOL on) = 0;
    virtual BOOL GetKeepAliveAtEnd() const = 0;
    virtual BOOL GetKeepAliveSecondFlag() const = 0;

    // --- the frame ----------------------------------------------------------------------
    // FALSE when there is no main frame: the frame services below are then
    // skipped.
    virtual BOOL HasMainFrame() const = 0;
    virtual void CloseSampleFileBeforeProgramming() = 0;
    // Whether a device emulation runs (the frame's emulation-stopped flag
    // is clear).
    virtual BOOL IsEmulationActive() const = 0;
    // Refreshes the emulation state; TRUE when an emulation view was told.
    virtual BOOL UpdateEmulationState() = 0;
    // "Hardware programming loses ..." with OK and Cancel; TRUE for OK.
    virtual BOOL ConfirmEmulationLoss() = 0;
    // The capture warning for a link status code; TRUE when its "don't show
    // again" box was left clear.
    virtual BOOL ShowCaptureWarning(int linkCode) = 0;
    virtual void ShowRunIndicator(BOOL on) = 0;
    virtual void ShowKeepAliveBar(BOOL on) = 0;

    // The user's system-data folder, where a run stores its project (""
    // none: the project is not stored).
    virtual CString GetSystemDataDir() const { return CString(); }
    // TRUE while a device emulation runs on the board; then gives the clock
    // it runs on (external clock flag, clock choice, speed).
    virtual BOOL GetEmulationClock(int& externalClock, int& choice, int& speed)
    {
        (void)externalClock;
        (void)choice;
        (void)speed;
        return FALSE;
    }
    // The "Non-Standard Clock Alert" with the emulation's clock, when the
    // user has not turned it off; the user may change the three values.
    virtual void AskNonStandardClock(int& externalClock, int& choice, int& speed)
    {
        (void)externalClock;
        (void)choice;
        (void)speed;
    }
    // --- the sample extraction and its simulation -----------------------------------------
    // Whether an extraction shows its progress (the application's progress
    // option is on and it is not busy).
    virtual BOOL UseExtractionProgress() const { return FALSE; }
    // The user's simulation folder (ends with '/'); "" for none.
    virtual CString GetSimulationDir() const { return CString(); }
    // The application's demonstration counter, 1 to 9.
    virtual int GetDemoCounter() const { return 1; }
    virtual void SetDemoCounter(int) {}
    // Opens a trace file through the main frame; TRUE when it is open.
    virtual BOOL OpenDocumentFile(const CString&) { return FALSE; }
    // Saves the active document under a new name; TRUE when saved.
    virtual BOOL SaveActiveDocumentAs(const CString&) { return FALSE; }

protected:
    ~IRunHost() = default;
};
