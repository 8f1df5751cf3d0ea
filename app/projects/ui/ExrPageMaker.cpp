#include "app/projects/ui/ExrPageMaker.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/ui/AnalExrPage.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ScanHostOfApp.h"

#include <memory>
#include <wx/app.h>

namespace projectpages {

wxWindow* MakeExerciserProgramPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings)
{
    auto* capture = dynamic_cast<CAnalCapSettings*>(settings);
    if (!capture)
        return nullptr;
    const SProjectEnvironment& environment = capture->GetEnvironment();
    SExrPageServices services;
    services.boardType = environment.boardType;
    services.fixedSpeedBoard = environment.fixedSpeedBoard != FALSE;
    services.appAnalyzerSpeed = [] {
        COstrelvaApp* app = COstrelvaApp::Get();
        return static_cast<BYTE>(app ? app->GetSettings().GetAnalyzerSpeed() : 1);
    };
    services.isSimulation = [] {
        COstrelvaApp* app = COstrelvaApp::Get();
        return !app || app->GetAnalyzerHardware().IsSimulationMode();
    };
    services.simulationFolder = [] {
        COstrelvaApp* app = COstrelvaApp::Get();
        return app ? app->GetSettings().GetSimulationDir() : CString();
    };
    // One scan host for the page's searches: the scanned devices keep it.
    auto host = std::make_shared<CScanHostOfApp>(COstrelvaApp::Get());
    services.searchDevices = [host](CUSBDevScanner& scanner, BYTE speed) {
        scanner.SetScanHost(host.get());
        // The devices, then their configurations, so that a chosen device
        // offers its endpoints.
        return scanner.FindDevices(speed) && scanner.Scan();
    };
    services.probeSpeed = [host](CUSBDevScanner& scanner) {
        scanner.SetScanHost(host.get());
        BYTE speed = 1;
        return scanner.RunRequests(speed) ? speed : static_cast<BYTE>(1);
    };
    services.searching = [host](bool on) {
        COstrelvaApp* app = COstrelvaApp::Get();
        auto* frame = wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), CMainFrame) : nullptr;
        host->SetScanInProgress(on ? TRUE : FALSE);
        if (frame)
            frame->ShowKeepAliveToolBar(on ? FALSE : TRUE);
        if (app) {
            if (on)
                app->GetAnalyzerHardware().SetExerciserScanBit();
            else
                app->GetAnalyzerHardware().ClearExerciserScanBit();
        }
    };
    return new CAnalExrPage(parent, doc, capture, std::move(services));
}

} // namespace projectpages
