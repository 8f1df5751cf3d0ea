#include "app/shell/UsbPortHost.h"

#include "app/hardware/AttachDlg.h"
#include "app/shell/OstrelvaApp.h"
#include "common/MorvenalProgressCtrl.h"

#include <wx/app.h>

void CUsbPortHost::SetStatusTimerCalls(std::function<void()> stop, std::function<void(UINT)> start)
{
    m_stopTimer = std::move(stop);
    m_startTimer = std::move(start);
}

void CUsbPortHost::StopStatusTimer()
{
    if (m_stopTimer)
        m_stopTimer();
}

void CUsbPortHost::StartStatusTimer(UINT ms)
{
    if (m_startTimer)
        m_startTimer(ms);
}

void CUsbPortHost::SetBoardTypeAndVariant(int boardType, int boardVariant)
{
    m_app.GetSettings().m_nBoardType = boardType;
    m_app.GetSettings().m_nBoardVariant = boardVariant;
}

BOOL CUsbPortHost::IsBusy() const
{
    return m_app.GetBusyCount() > 0 ? TRUE : FALSE;
}

void CUsbPortHost::SetBusy(BOOL busy)
{
    if (busy)
        m_app.BeginBusy();
    else
        m_app.EndBusy();
}

void CUsbPortHost::SetProgressRange(int maximum)
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl())
        progress->SetMax(maximum);
}

void CUsbPortHost::StepProgress()
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl())
        progress->Increment();
}

CString CUsbPortHost::GetProgressText() const
{
    CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl();
    return progress ? progress->GetText() : CString();
}

BOOL CUsbPortHost::IsOperationLocked() const
{
    return m_app.IsOperationLocked() ? TRUE : FALSE;
}

int CUsbPortHost::ChooseBoard(int count)
{
    if (m_app.IsAutomationMode())
        return -1;
    return hw::AskWhichBoard(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, count);
}

void CUsbPortHost::OnBoardRemoved()
{
    m_app.GetHwInterface().DetachBoard();
    m_app.HideProgress();
}
