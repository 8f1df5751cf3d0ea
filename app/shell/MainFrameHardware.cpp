// The main frame's hardware windows: the hardware status panel that follows
// the frame's lower right corner, and the Self Test dialog of Utility > Self
// Test.
#include "app/shell/MainFrame.h"

#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/HardwarePanelDlg.h"
#include "app/hardware/HwStatusPanel.h"
#include "app/hardware/SelfTestDlg.h"
#include "app/shell/FrameRules.h"
#include "app/shell/HardwarePanelHostOfApp.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/UsbPortHost.h"

namespace {

// How often the shown panel reads the board again.
constexpr int kPanelRefreshMs = 500;

// What the Self Test dialog needs of the program: the application's
// settings and flags, and the frame.
class CSelfTestHostOfApp : public ISelfTestHost
{
public:
    CSelfTestHostOfApp(COstrelvaApp& app, CMainFrame& frame) : m_app(app), m_frame(frame) {}

    int GetBoardType() const override { return m_app.GetSettings().m_nBoardType; }
    int GetBoardVariant() const override { return m_app.GetSettings().m_nBoardVariant; }
    int GetHardwareVersion() const override { return m_app.GetHardwareVersion(); }
    CString GetLowLevelTestDir() const override { return m_app.GetSettings().GetLowLevelTestDir(); }
    CString GetDebugLogDir() const override
    {
        return m_app.GetSettings().IsDebugLogEnabled() ? CUSBSetting::GetDebugLogDir() : CString();
    }
    void SetSelfTestOpen(BOOL open) override { m_app.GetUsbPortHost().m_bSelfTestOpen = open; }
    void StopStatusTimer() override { m_app.GetUsbPortHost().StopStatusTimer(); }
    void StartStatusTimer(UINT ms) override { m_app.GetUsbPortHost().StartStatusTimer(ms); }
    BOOL CloseSampleFilesBeforeProgramming() override { return m_frame.CloseSampleFileBeforeProgramming(CString()); }
    void SetLoadedHardwareMode(DWORD mode) override { m_app.GetSettings().SetLoadedHardwareMode(mode); }
    void BeginBusy() override { m_app.BeginBusy(); }
    void EndBusy() override { m_app.EndBusy(); }
    void HideProgress() override { m_app.HideProgress(); }

private:
    COstrelvaApp& m_app;
    CMainFrame& m_frame;
};

} // namespace

void CMainFrame::BindHardwareWindows()
{
    // The status timer follows the emulated device; the direct USB
    // back-end stops it while it reconnects the board and starts it again
    // once the board is back.
    m_statusTimer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnStatusTimer(); }, m_statusTimer.GetId());
    if (m_pApp) {
        m_pApp->GetUsbPortHost().SetStatusTimerCalls([this] { m_statusTimer.Stop(); },
                                                     [this](UINT ms) { m_statusTimer.Start(static_cast<int>(ms)); });
        if (framerules::StatusTimerRuns(m_pApp->GetSettings().m_nBoardType))
            m_statusTimer.Start(framerules::kStatusTimerMs);
    }

    m_hwStatusPanel = new CHwStatusPanel;
    m_hwStatusPanel->SetRefreshPeriod(kPanelRefreshMs);
    if (m_pApp) {
        m_hwStatusPanel->SetHardware(&m_pApp->GetAnalyzerHardware());
        COstrelvaApp* app = m_pApp;
        m_hwStatusPanel->SetBoardTypeSource([app] { return app->GetSettings().m_nBoardType; });
        m_hwStatusPanel->SetBoardBusySource(
            [app] { return app->GetUsbPortHost().m_bSelfTestOpen || app->GetBusyCount() > 0; });
    }
    m_hwStatusPanel->ShowPanel(this);

    // The panel follows the frame's corner.
    auto follow = [this](wxEvent& e) {
        e.Skip();
        if (m_hwStatusPanel && m_hwStatusPanel->IsShown() && IsShown()) {
            const wxPoint at = HardwarePanelAnchor();
            m_hwStatusPanel->MoveTo(at.x, at.y);
        }
    };
    Bind(wxEVT_SIZE, follow);
    Bind(wxEVT_MOVE, follow);
}

wxPoint CMainFrame::HardwarePanelAnchor() const
{
    const wxRect frame = GetScreenRect();
    return {frame.GetRight() - 15, frame.GetBottom() - 20};
}

void CMainFrame::HideHardwarePanelWithFrame()
{
    if (m_hwStatusPanel && m_hwStatusPanel->IsShown()) {
        m_bHwPanelWentWithFrame = true;
        m_hwStatusPanel->Show(false);
    }
}

void CMainFrame::PlaceHardwarePanelAfterRestore()
{
    if (!m_hwStatusPanel || !m_hwStatusPanel->GetHandle() || IsIconized())
        return;
    const bool bringBack = m_bHwPanelWentWithFrame;
    m_bHwPanelWentWithFrame = false;
    // Hidden meanwhile (by its caller, or because the board stopped
    // answering): it stays hidden whatever the window manager did.
    if (!m_hwStatusPanel->IsShownFlag()) {
        m_hwStatusPanel->HidePanel();
        return;
    }
    // Closed by its own button: the shown flag stays set, the panel stays
    // off the screen.
    if (bringBack)
        m_hwStatusPanel->Show(true);
    if (m_hwStatusPanel->IsShown()) {
        const wxPoint at = HardwarePanelAnchor();
        m_hwStatusPanel->MoveTo(at.x, at.y);
    }
}

void CMainFrame::ShowHardwarePanel(BOOL show)
{
    if (!m_hwStatusPanel)
        return;
    if (show && m_pApp && m_pApp->GetSettings().m_dwRunWord2) {
        const wxPoint at = HardwarePanelAnchor();
        m_hwStatusPanel->PopupAt(at.x, at.y);
    } else {
        m_hwStatusPanel->HidePanel();
    }
}

void CMainFrame::OpenServicePanel()
{
    if (!m_pApp)
        return;
    if (CHardwarePanelDlg* panel = m_servicePanel.get()) {
        panel->Raise();
        return;
    }
    if (!m_servicePanelHost)
        m_servicePanelHost = std::make_unique<CHardwarePanelHostOfApp>(*m_pApp);
    m_servicePanel = new CHardwarePanelDlg(this, m_pApp->GetAnalyzerHardware(), m_servicePanelHost.get());
}

CHardwarePanelDlg* CMainFrame::GetServicePanel() const
{
    return m_servicePanel.get();
}

void CMainFrame::OnSelfTest()
{
    if (!m_pApp)
        return;
    CSelfTestHostOfApp host(*m_pApp, *this);
    CSelfTestDlg dialog(this, m_pApp->GetAnalyzerHardware(), hw::SystemClock(), host);
    dialog.ShowModal();
}
