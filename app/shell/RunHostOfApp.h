// The program side of the run engine: the settings' hardware modes, board
// facts and run flag, the application's quiet and busy state and its
// keep-alive flags, and the frame's services, which the main frame installs
// as handlers (without them nothing is shown). The application object owns
// one and hands it to its run engine.
#pragma once

#include "app/projects/RunHost.h"

#include <functional>

class COstrelvaApp;

class CRunHostOfApp : public IRunHost
{
public:
    explicit CRunHostOfApp(COstrelvaApp& app) : m_app(app) {}

    int GetRequiredHardwareMode() const override;
    int GetLoadedHardwareMode() const override;
    void SetLoadedHardwareMode(int mode) override;
    int GetBoardType() const override;
    int GetBoardVariant() const override;
    int GetDualRoleFlag() const override { return m_nDualRole; }
    void SetDualRoleFlag(int flag) override { m_nDualRole = flag; }
    int GetHardwareVersion() const override;
    CString GetLoadedBitstreamPath() const override;
    void SetRunFlag(BOOL on) override;
    BOOL GetCaptureWarningFlag() const override { return m_bCaptureWarning; }
    void SetCaptureWarningFlag(BOOL on) override { m_bCaptureWarning = on; }
    WORD GetProtocolErrorMask() const override;
    BOOL IsQuiet() const override;
    void ShowMessage(const CString& text) override;
    void EndBusy() override;
    void EnableRunButtons(BOOL on) override;
    void SetKeepAliveAtEnd(BOOL on) override { m_bKeepAliveAtEnd = on; }
    BOOL GetKeepAliveAtEnd() const override { return m_bKeepAliveAtEnd; }
    BOOL GetKeepAliveSecondFlag() const override { return FALSE; }
    BOOL HasMainFrame() const override { return m_bHasFrame; }
    void CloseSampleFileBeforeProgramming() override;
    BOOL IsEmulationActive() const override { return m_isEmulationActive ? m_isEmulationActive() : FALSE; }
    BOOL UpdateEmulationState() override { return m_updateEmulationState ? m_updateEmulationState() : FALSE; }
    BOOL ConfirmEmulationLoss() override;
    BOOL ShowCaptureWarning(int linkCode) override;
    void ShowRunIndicator(BOOL on) override;
    void ShowKeepAliveBar(BOOL on) override;
    CString GetSystemDataDir() const override;
    // Asks the board (bit 0 of its emulation register) and reads the clock
    // the emulation stored in the hardware object.
    BOOL GetEmulationClock(int& externalClock, int& choice, int& speed) override;
    // The Non-Standard Clock Alert while the settings' alert flag is set
    // (View > Show Non-Standard Clock Alert; "don't show again" clears it).
    void AskNonStandardClock(int& externalClock, int& choice, int& speed) override;

    // What the main frame installs: its keep-alive bar, its run indicator
    // (the hardware panel), whether an emulation runs and the refresh of
    // the emulation state that tells the emulation views (TRUE when one was
    // told). The frame takes them away when it goes.
    void SetFrameServices(std::function<void(BOOL)> showKeepAliveBar, std::function<void(BOOL)> showRunIndicator,
                          std::function<BOOL()> isEmulationActive, std::function<BOOL()> updateEmulationState)
    {
        m_bHasFrame = TRUE;
        m_showKeepAliveBar = std::move(showKeepAliveBar);
        m_showRunIndicator = std::move(showRunIndicator);
        m_isEmulationActive = std::move(isEmulationActive);
        m_updateEmulationState = std::move(updateEmulationState);
    }
    void ClearFrameServices()
    {
        SetFrameServices({}, {}, {}, {});
        m_bHasFrame = FALSE;
    }

    // The sample extraction without a board: the user's simulation folder,
    // the demonstration counter, and the frame's opening and saving of
    // documents, which the shell installs (without them nothing opens).
    CString GetSimulationDir() const override;
    int GetDemoCounter() const override { return m_nDemoCounter; }
    void SetDemoCounter(int n) override { m_nDemoCounter = n; }
    BOOL OpenDocumentFile(const CString& path) override { return m_openDocument ? m_openDocument(path) : FALSE; }
    BOOL SaveActiveDocumentAs(const CString& path) override { return m_saveActiveAs ? m_saveActiveAs(path) : FALSE; }
    void SetDocumentServices(std::function<BOOL(const CString&)> open, std::function<BOOL(const CString&)> saveAs)
    {
        m_openDocument = std::move(open);
        m_saveActiveAs = std::move(saveAs);
    }

private:
    COstrelvaApp& m_app;
    int m_nDemoCounter = 1;
    std::function<BOOL(const CString&)> m_openDocument;
    std::function<BOOL(const CString&)> m_saveActiveAs;
    int m_nDualRole = 0;
    BOOL m_bCaptureWarning = TRUE;
    BOOL m_bKeepAliveAtEnd = FALSE;
    BOOL m_bHasFrame = FALSE;
    std::function<void(BOOL)> m_showKeepAliveBar;
    std::function<void(BOOL)> m_showRunIndicator;
    std::function<BOOL()> m_isEmulationActive;
    std::function<BOOL()> m_updateEmulationState;
};
