// The program side of the direct back-ends (USB and the parallel port): the
// USB-attached and run-armed flags, the self-test dialog's state, the
// memory-progress flag, the user's cancel, the stored identity of the
// attached board, the main frame's status timer (reached through the calls
// the main frame installs), the status-bar progress control and the Attach
// dialog. The application object owns one and hands it to both back-ends.
#pragma once

#include "app/hardware/HwUsbPort.h"

#include <functional>

class COstrelvaApp;

class CUsbPortHost : public IUsbPortHost
{
public:
    explicit CUsbPortHost(COstrelvaApp& app) : m_app(app) {}

    BOOL IsUsbAttached() const override { return m_bUsbAttached; }
    void SetUsbAttached(BOOL attached) override { m_bUsbAttached = attached; }
    void ClearRunArmed() override { m_bRunArmed = FALSE; }
    BOOL IsSelfTestOpen() const override { return m_bSelfTestOpen; }
    void StopStatusTimer() override;
    void StartStatusTimer(UINT ms) override;
    std::array<BYTE, 16> GetBoardIdentity() const override { return m_identity; }
    void SetBoardIdentity(const std::array<BYTE, 16>& identity) override { m_identity = identity; }
    void SetBoardTypeAndVariant(int boardType, int boardVariant) override;
    BOOL IsMemoryProgress() const override { return m_bMemoryProgress; }
    BOOL IsBusy() const override;
    void SetBusy(BOOL busy) override;
    void SetProgressRange(int maximum) override;
    void StepProgress() override;
    CString GetProgressText() const override;
    BOOL IsOperationLocked() const override;
    // The Attach dialog over the main window; no board in automation mode.
    int ChooseBoard(int count) override;
    void OnBoardRemoved() override;

    // The main frame's status timer: stopped, and started with a period.
    void SetStatusTimerCalls(std::function<void()> stop, std::function<void(UINT)> start);

    BOOL m_bRunArmed = FALSE;
    BOOL m_bSelfTestOpen = FALSE;
    BOOL m_bMemoryProgress = TRUE;

private:
    COstrelvaApp& m_app;
    BOOL m_bUsbAttached = FALSE;
    std::array<BYTE, 16> m_identity{};
    std::function<void()> m_stopTimer;
    std::function<void(UINT)> m_startTimer;
};
