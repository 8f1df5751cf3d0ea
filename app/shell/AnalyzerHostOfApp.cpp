#include "app/shell/AnalyzerHostOfApp.h"

#include "app/shell/OstrelvaApp.h"
#include "common/MorvenalProgressCtrl.h"

int CAnalyzerHostOfApp::GetBoardType() const
{
    return m_app.GetBoardType();
}

void CAnalyzerHostOfApp::SetHardwareProgramming(BOOL on)
{
    m_app.GetSettings().SetHardwareProgramming(on);
}

CString CAnalyzerHostOfApp::GetSimulationDir() const
{
    return m_app.GetSettings().GetSimulationDir();
}

void CAnalyzerHostOfApp::SetKeepAlive(BOOL on)
{
    m_bKeepAlive = on;
    // The settings' board-state word tells the run pages, the device
    // scanner and the keep-alive bar that the exerciser generates SOFs.
    m_app.GetSettings().m_dwBoardStateWord = on ? 1 : 0;
    if (!on && m_hideKeepAliveToolbar)
        m_hideKeepAliveToolbar();
}

void CAnalyzerHostOfApp::EndBusy()
{
    m_app.EndBusy();
}

BOOL CAnalyzerHostOfApp::IsOperationLocked() const
{
    return m_app.IsOperationLocked();
}

void CAnalyzerHostOfApp::ShowProgress(int range, const char* text)
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl()) {
        progress->SetMax(range);
        progress->Clear();
        progress->SetText(text);
        progress->Show();
    }
}

void CAnalyzerHostOfApp::StepProgress()
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl())
        progress->Increment();
}

void CAnalyzerHostOfApp::HideProgress()
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl())
        progress->Show(false);
}
