// The program side of a device search from the device view: the board and
// its simulation folder, the application's quiet and busy state, the
// message boxes and the clock. Without a board (simulation) a search reads
// the prepared scan file of the simulation folder. The search's capture
// runs on a board (saving the scan project, running it and reading the
// capture back) are not wired to the run engine yet: a search on a board
// says so and finds nothing.
#pragma once

#include "app/descriptors/ScanHost.h"

class COstrelvaApp;

class CScanHostOfApp : public IScanHost
{
public:
    static constexpr const char* kTextBoardSearchMissing =
        "Device searches on the board are not available yet in this version of Ostrelva.";

    explicit CScanHostOfApp(COstrelvaApp* app) : m_pApp(app) {}

    BOOL IsScanInProgress() const { return m_bScanInProgress; }
    void SetScanInProgress(BOOL on) { m_bScanInProgress = on; }

    BOOL SaveScanProject(const CScanProgram& program) override;
    void ResetProjectCounter() override {}
    void SetAnalyzerSpeed(BYTE) override {}
    void SetExerciserSpeed(BYTE) override {}
    void SetKeepGeneratingSOFs(BOOL) override {}
    BOOL GetKeepGeneratingSOFsState() override { return FALSE; }
    BOOL StartRun() override;
    BOOL StopRun() override { return FALSE; }
    BOOL ExtractSample(const CString&) override { return FALSE; }
    BOOL LoadSampleTransfers(const CString&, std::vector<SScanTransfer>&) override { return FALSE; }
    BOOL LoadHardwareMode(BYTE, int) override { return FALSE; }
    void KeepLoadedHardwareMode() override {}
    int NextSampleNumber() override { return m_nSample++; }
    void ResetSampleCounter() override { m_nSample = 0; }
    BOOL IsExerciserDone() override;
    BYTE GetLinkSpeed() override;
    void SendStopCommand() override {}
    int GetBoardType() override;
    BYTE GetAnalyzerSpeedSetting() override;
    BOOL IsSimulation() override;
    BOOL ReadSimulatedScan(CUSBDevScanner& scanner, BOOL highSpeed) override;
    BOOL CloseSampleDocument() override { return TRUE; }
    CString GetScanDescriptorDir() override;
    BOOL DeleteScratchFile(const CString& path) override;
    BOOL IsQuiet() override;
    BOOL IsAutomationServer() override;
    void SetAutomationError() override {}
    void MessageBox(const CString& text) override;
    BOOL IsOperationLocked() override { return FALSE; }
    void BeginBusy() override;
    void EndBusy() override;
    BOOL IsBusyWithOtherOperation() override { return FALSE; }
    void ClearScanInProgress() override { m_bScanInProgress = FALSE; }
    void SetExtractionShowsProgress(BOOL) override {}
    void ShowWaitCursor(BOOL on) override;
    void ClearProgress() override {}
    void ShowProgress() override {}
    void HideProgress() override {}
    void SetProgressText(const CString&) override {}
    DWORD GetTickCount() override;
    void Pause(DWORD ms) override;

private:
    COstrelvaApp* m_pApp;
    BOOL m_bScanInProgress = FALSE;
    int m_nSample = 0;
};
