// The program side of a device search from the device view: the board and
// its simulation folder, the application's quiet and busy state, the
// message boxes and the clock. Without a board (simulation) a search reads
// the prepared scan file of the simulation folder. On a board every pass of
// the search writes its request program into the scan project ("Scan.acp"
// of the scan-descriptor folder, read once; a new project's settings when it
// cannot be read), saves it, runs it with the run engine, uploads the
// capture into a scratch sample file and reads the control transfers of its
// first page back.
#pragma once

#include "app/descriptors/ScanHost.h"
#include "app/projects/ui/ProjectWindowHost.h"

#include <memory>

class COstrelvaApp;
class CAnalAdvCapDoc;
class CExrRequestGenerator;

class CScanHostOfApp : public IProjectScanHost
{
public:

    static constexpr const char* kScanProjectName = "Scan.acp";

    explicit CScanHostOfApp(COstrelvaApp* app);
    ~CScanHostOfApp() override;

    // The scan project, read from the scan-descriptor folder on first use;
    // a missing or unreadable file gives a new scan project (one message
    // names the file).
    CAnalAdvCapDoc& GetScanProject();
    // A new project set for the runs of a search: each pass records its
    // whole traffic from the run's start, without a trigger.
    static void SetUpScanProject(CAnalAdvCapDoc& project);

    BOOL IsScanInProgress() const { return m_bScanInProgress; }
    void SetScanInProgress(BOOL on) override { m_bScanInProgress = on; }

    BOOL SaveScanProject(const CScanProgram& program) override;
    void ResetProjectCounter() override { m_nProject = 0; }
    void SetAnalyzerSpeed(BYTE speed) override;
    void SetExerciserSpeed(BYTE speed) override;
    void SetKeepGeneratingSOFs(BOOL on) override;
    BOOL GetKeepGeneratingSOFsState() override;
    BOOL StartRun() override;
    BOOL StopRun() override;
    BOOL ExtractSample(const CString& path) override;
    BOOL LoadSampleTransfers(const CString& path, std::vector<SScanTransfer>& transfers) override;
    BOOL LoadHardwareMode(BYTE speed, int flag) override;
    void KeepLoadedHardwareMode() override;
    int NextSampleNumber() override { return m_nSample++; }
    void ResetSampleCounter() override { m_nSample = 0; }
    BOOL IsExerciserDone() override;
    BYTE GetLinkSpeed() override;
    void SendStopCommand() override;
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
    BOOL writeProject(const CString& path);

    COstrelvaApp* m_pApp;
    BOOL m_bScanInProgress = FALSE;
    int m_nSample = 0;
    int m_nProject = 0;
    std::unique_ptr<CAnalAdvCapDoc> m_pProject;
    std::unique_ptr<CExrRequestGenerator> m_pGenerator;
};
