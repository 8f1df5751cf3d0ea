#include "app/shell/DeviceViewHostOfApp.h"

#include "app/hardware/AnalyzerHardware.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ScanHostOfApp.h"

#include <wx/app.h>
#include <wx/menu.h>

namespace {

CMainFrame* mainFrame()
{
    return wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), CMainFrame) : nullptr;
}

} // namespace

std::unique_ptr<IProjectScanHost> CDeviceViewHostOfApp::MakeScanHost()
{
    return std::make_unique<CScanHostOfApp>(m_pApp);
}

void CDeviceViewHostOfApp::SetExerciserScanBit(bool on)
{
    if (!m_pApp)
        return;
    if (on)
        m_pApp->GetAnalyzerHardware().SetExerciserScanBit();
    else
        m_pApp->GetAnalyzerHardware().ClearExerciserScanBit();
}

void CDeviceViewHostOfApp::ShowKeepAliveToolBar(bool show)
{
    if (CMainFrame* frame = mainFrame())
        frame->ShowKeepAliveToolBar(show ? TRUE : FALSE);
}

wxMenu* CDeviceViewHostOfApp::GetFileMenu()
{
    CMainFrame* frame = mainFrame();
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    const int at = bar ? bar->FindMenu("&File") : wxNOT_FOUND;
    return at == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(at));
}
