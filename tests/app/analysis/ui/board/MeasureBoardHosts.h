// The program around the analyzer hardware and the run engine, as the
// measurements' tests on the simulated board need it: the board type, a
// board that already holds the capture configuration the measurements ask
// for (the engine only tests the board), and nothing shown.
#pragma once

#include "app/hardware/AnalyzerHost.h"
#include "app/projects/RunHost.h"

namespace measureboard {

class AnalyzerHost : public IAnalyzerHost
{
public:
    int boardType = 2;
    int GetBoardType() const override { return boardType; }
    void SetHardwareProgramming(BOOL) override {}
    CString GetSimulationDir() const override { return CString(); }
    void SetKeepAlive(BOOL) override {}
    void EndBusy() override {}
    BOOL IsOperationLocked() const override { return FALSE; }
    void ShowProgress(int, const char*) override {}
    void StepProgress() override {}
    void HideProgress() override {}
};

// The program around the engine: the board already holds the capture
// configuration the meters ask for, so the engine only tests the board.
class RunHost : public IRunHost
{
public:
    int boardType = 2;
    int loaded = 1;
    CString loadedPath = "QELT30B2A.bpf";
    BOOL captureWarning = TRUE;

    int GetRequiredHardwareMode() const override { return 1; }
    int GetLoadedHardwareMode() const override { return loaded; }
    void SetLoadedHardwareMode(int mode) override { loaded = mode; }
    int GetBoardType() const override { return boardType; }
    int GetBoardVariant() const override { return 0; }
    int GetDualRoleFlag() const override { return 0; }
    void SetDualRoleFlag(int) override {}
    int GetHardwareVersion() const override { return 0; }
    CString GetLoadedBitstreamPath() const override { return loadedPath; }
    void SetRunFlag(BOOL) override {}
    BOOL GetCaptureWarningFlag() const override { return captureWarning; }
    void SetCaptureWarningFlag(BOOL on) override { captureWarning = on; }
    WORD GetProtocolErrorMask() const override { return 0x00FF; }
    BOOL IsQuiet() const override { return FALSE; }
    void ShowMessage(const CString&) override {}
    void EndBusy() override {}
    void EnableRunButtons(BOOL) override {}
    void SetKeepAliveAtEnd(BOOL) override {}
    BOOL GetKeepAliveAtEnd() const override { return FALSE; }
    BOOL GetKeepAliveSecondFlag() const override { return FALSE; }
    BOOL HasMainFrame() const override { return TRUE; }
    void CloseSampleFileBeforeProgramming() override {}
    BOOL IsEmulationActive() const override { return FALSE; }
    BOOL UpdateEmulationState() override { return FALSE; }
    BOOL ConfirmEmulationLoss() override { return TRUE; }
    BOOL ShowCaptureWarning(int) override { return TRUE; }
    void ShowRunIndicator(BOOL) override {}
    void ShowKeepAliveBar(BOOL) override {}
};

} // namespace measureboard
