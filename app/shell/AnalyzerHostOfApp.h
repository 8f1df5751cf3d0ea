// The program side of the analyzer hardware object: the settings' board
// type, programming flag and simulation folder, the application's
// keep-alive flag, busy state and operation lock, and the status-bar
// progress control. The application object owns one and hands it to its
// analyzer hardware object.
#pragma once

#include "app/hardware/AnalyzerHost.h"

#include <functional>

class COstrelvaApp;

class CAnalyzerHostOfApp : public IAnalyzerHost
{
public:
    explicit CAnalyzerHostOfApp(COstrelvaApp& app) : m_app(app) {}

    int GetBoardType() const override;
    void SetHardwareProgramming(BOOL on) override;
    CString GetSimulationDir() const override;
    // Keeps the flag, also as the settings' board-state word; clearing it
    // hides the keep-alive toolbar through the call the main frame installs.
    void SetKeepAlive(BOOL on) override;
    void EndBusy() override;
    BOOL IsOperationLocked() const override;
    void ShowProgress(int range, const char* text) override;
    void StepProgress() override;
    void HideProgress() override;

    BOOL IsKeepAlive() const { return m_bKeepAlive; }
    void SetKeepAliveToolbarHider(std::function<void()> hide) { m_hideKeepAliveToolbar = std::move(hide); }

private:
    COstrelvaApp& m_app;
    BOOL m_bKeepAlive = FALSE;
    std::function<void()> m_hideKeepAliveToolbar;
};
