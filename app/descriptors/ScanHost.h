// What a device scan needs of the program around it: the scan project and
// its settings, the run engine, the board, the application's counters,
// folders and flags, its messages, busy state and progress text, and the
// clock of the waits. The application implements it; tests answer it from a
// simulated device tree.
#pragma once

#include "app/descriptors/ScanProgram.h"
#include "platform/CString.h"

class CUSBDevScanner;

class IScanHost
{
public:
    virtual ~IScanHost() = default;

    // --- scan project ----------------------------------------------------------------
    // Puts the program into the scan project's exerciser program and saves
    // the project ("Scan.acp" and its numbered copy in the scan-descriptor
    // folder); FALSE when a file cannot be written (the host reported it).
    virtual BOOL SaveScanProject(const CScanProgram& program) = 0;
    virtual void ResetProjectCounter() = 0;
    virtual void SetAnalyzerSpeed(BYTE speed) = 0;
    virtual void SetExerciserSpeed(BYTE speed) = 0;
    // The settings' keep-generating-SOFs flag, and the application's state.
    virtual void SetKeepGeneratingSOFs(BOOL on) = 0;
    virtual BOOL GetKeepGeneratingSOFsState() = 0;

    // --- run engine ------------------------------------------------------------------
    virtual BOOL StartRun() = 0;
    virtual BOOL StopRun() = 0;
    // Uploads the capture into the sample file at path (the settings'
    // sample name is put back afterwards only on success).
    virtual BOOL ExtractSample(const CString& path) = 0;
    // Reads page 0 of the sample at path and closes it (the scratch sample
    // is deleted); FALSE when it cannot be opened.
    virtual BOOL LoadSampleTransfers(const CString& path, std::vector<SScanTransfer>& transfers) = 0;
    virtual BOOL LoadHardwareMode(BYTE speed, int flag) = 0;
    // The required hardware mode becomes the one loaded now.
    virtual void KeepLoadedHardwareMode() = 0;
    virtual int NextSampleNumber() = 0;
    virtual void ResetSampleCounter() = 0;

    // --- board -----------------------------------------------------------------------
    virtual BOOL IsExerciserDone() = 0;
    virtual BYTE GetLinkSpeed() = 0;
    virtual void SendStopCommand() = 0;
    // Board types 0 to 3; 0 and 1 are the fixed-speed boards.
    virtual int GetBoardType() = 0;
    // The application's analyzer speed setting (0 high speed).
    virtual BYTE GetAnalyzerSpeedSetting() = 0;
    virtual BOOL IsSimulation() = 0;
    // Without hardware: reads the prepared scan file of the simulation
    // folder ("ScanHighSpeed.sdv" for high speed, else "ScanFullSpeed.sdv")
    // into the scanner when its header says a scan file of version "3" or
    // lower.
    virtual BOOL ReadSimulatedScan(CUSBDevScanner& scanner, BOOL highSpeed) = 0;
    // Asks to close a sample document the board's programming would affect;
    // FALSE when the user keeps it.
    virtual BOOL CloseSampleDocument() = 0;

    // --- files -----------------------------------------------------------------------
    // The scan-descriptor folder, ending with a separator.
    virtual CString GetScanDescriptorDir() = 0;
    // Deletes a scratch file; FALSE when it cannot be deleted.
    virtual BOOL DeleteScratchFile(const CString& path) = 0;

    // --- application -----------------------------------------------------------------
    virtual BOOL IsQuiet() = 0;
    virtual BOOL IsAutomationServer() = 0;
    virtual void SetAutomationError() = 0;
    virtual void MessageBox(const CString& text) = 0;
    // The user asked the long operation to stop.
    virtual BOOL IsOperationLocked() = 0;
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    // Busy with another long operation than a device-view search.
    virtual BOOL IsBusyWithOtherOperation() = 0;
    virtual void ClearScanInProgress() = 0;
    virtual void SetExtractionShowsProgress(BOOL on) = 0;
    virtual void ShowWaitCursor(BOOL on) = 0;
    virtual void ClearProgress() = 0;
    virtual void ShowProgress() = 0;
    virtual void HideProgress() = 0;
    virtual void SetProgressText(const CString& text) = 0;

    // --- clock -----------------------------------------------------------------------
    virtual DWORD GetTickCount() = 0;
    // Blocks for ms milliseconds (the pauses that let a text be read).
    virtual void Pause(DWORD ms) = 0;
};

// A device search's host as the windows that start searches hold it (the
// exerciser page, the device view): the program's scan host, told while a
// search runs.
class IProjectScanHost : public IScanHost
{
public:
    virtual void SetScanInProgress(BOOL on) = 0;
};
