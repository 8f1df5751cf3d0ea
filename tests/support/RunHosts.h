// The program around the analyzer hardware and the run engine, as tests on
// the simulated board hand it in: every answer is a field a test sets, and
// what the engine tells the program is written down in order.
#pragma once

#include "app/hardware/AnalyzerHost.h"
#include "app/projects/RunHost.h"

#include <string>
#include <vector>

namespace testsupport {

// The analyzer's host when nothing is shown and nothing stops a board
// operation: a board type and a simulation folder.
class CQuietAnalyzerHost : public IAnalyzerHost
{
public:
    int boardType = 2;
    CString simulationDir;  // "": none

    int GetBoardType() const override { return boardType; }
    void SetHardwareProgramming(BOOL) override {}
    CString GetSimulationDir() const override { return simulationDir; }
    void SetKeepAlive(BOOL) override {}
    void EndBusy() override {}
    BOOL IsOperationLocked() const override { return FALSE; }
    void ShowProgress(int, const char*) override {}
    void StepProgress() override {}
    void HideProgress() override {}
};

// The run engine's host: the settings it reads and stores are fields, the
// user's answers to its questions too. What it shows, asks or ends is
// written down in `events` ("message <text>", "busy ended", "emulation
// question", "capture warning <code>", "indicator shown"/"indicator
// hidden", "keep-alive bar shown"/"keep-alive bar removed").
class CRecordingRunHost : public IRunHost
{
public:
    int required = 1;
    int loaded = 0;
    int boardType = 2;
    int variant = 0;
    int dualRole = 0;
    int hardwareVersion = 0;
    CString loadedPath;
    BOOL runFlag = FALSE;
    BOOL captureWarning = FALSE;
    WORD errorMask = 0x00FF;
    BOOL quiet = FALSE;
    BOOL keepAliveAtEnd = FALSE;
    BOOL mainFrame = TRUE;
    BOOL emulationActive = FALSE;
    // The answer to the emulation question (TRUE: OK).
    BOOL confirm = TRUE;
    // The capture warning's answer (TRUE: "don't show again" left clear).
    BOOL keepShowing = TRUE;
    CString systemDir;
    std::vector<std::string> events;

    int GetRequiredHardwareMode() const override { return required; }
    int GetLoadedHardwareMode() const override { return loaded; }
    void SetLoadedHardwareMode(int mode) override { loaded = mode; }
    int GetBoardType() const override { return boardType; }
    int GetBoardVariant() const override { return variant; }
    int GetDualRoleFlag() const override { return dualRole; }
    void SetDualRoleFlag(int flag) override { dualRole = flag; }
    int GetHardwareVersion() const override { return hardwareVersion; }
    CString GetLoadedBitstreamPath() const override { return loadedPath; }
    void SetRunFlag(BOOL on) override { runFlag = on; }
    BOOL GetCaptureWarningFlag() const override { return captureWarning; }
    void SetCaptureWarningFlag(BOOL on) override { captureWarning = on; }
    WORD GetProtocolErrorMask() const override { return errorMask; }
    BOOL IsQuiet() const override { return quiet; }
    void ShowMessage(const CString& text) override { events.push_back("message " + text.str()); }
    void EndBusy() override { events.push_back("busy ended"); }
    void EnableRunButtons(BOOL) override {}
    void SetKeepAliveAtEnd(BOOL on) override { keepAliveAtEnd = on; }
    BOOL GetKeepAliveAtEnd() const override { return keepAliveAtEnd; }
    BOOL GetKeepAliveSecondFlag() const override { return FALSE; }
    BOOL HasMainFrame() const override { return mainFrame; }
    void CloseSampleFileBeforeProgramming() override {}
    BOOL IsEmulationActive() const override { return emulationActive; }
    BOOL UpdateEmulationState() override { return FALSE; }
    BOOL ConfirmEmulationLoss() override
    {
        events.push_back("emulation question");
        return confirm;
    }
    BOOL ShowCaptureWarning(int code) override
    {
        events.push_back("capture warning " + std::to_string(code));
        return keepShowing;
    }
    void ShowRunIndicator(BOOL on) override { events.push_back(on ? "indicator shown" : "indicator hidden"); }
    void ShowKeepAliveBar(BOOL on) override { events.push_back(on ? "keep-alive bar shown" : "keep-alive bar removed"); }
    CString GetSystemDataDir() const override { return systemDir; }
};

} // namespace testsupport
