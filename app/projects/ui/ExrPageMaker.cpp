/*
 * Picks the command list and device scanner out of the project's settings and wraps the program's
 * services in callbacks for the exerciser page. The page reaches the hardware and the frame
 * through these callbacks, which look up the application at each call and have a fallback when
 * there is none. The scan host is the exception: it is made once, here, and shared by the search
 * callbacks.
 */
#include "app/projects/ui/ExrPageMaker.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/ui/AnalExrPage.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/ui/ProjectWindowHost.h"

#include <memory>
#include <wx/app.h>

namespace projectpages {

wxWindow* MakeExerciserProgramPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings)
{
    // The easy exerciser's command list and scanned devices are those of
    // the project's kind: an easy capture or an easy performance project.
    CExrCommandList* commands = nullptr;
    CUSBDevScanner* scanner = nullptr;
    if (auto* capture = dynamic_cast<CAnalCapSettings*>(settings)) {
        commands = &capture->m_ExrCommandList;
        scanner = &capture->m_DevScanner;
    } else if (auto* performance = dynamic_cast<CAnalPASettings*>(settings)) {
        commands = &performance->m_ExrCommandList;
        scanner = &performance->m_DevScanner;
    }
    // Settings of another type have no command list, and the caller gets no page.
    if (!commands)
        return nullptr;
    const SProjectEnvironment& environment = settings->GetEnvironment();
    SExrPageServices services;
    services.boardType = environment.boardType;
    services.fixedSpeedBoard = environment.fixedSpeedBoard != FALSE;
    // Asked at each call, so a speed changed after the page was made is seen. Without an
    // application the answer is 1.
    services.appAnalyzerSpeed = [] {
        IProjectWindowHost* app = projectwindowhost::Get();
        return static_cast<BYTE>(app ? app->GetAnalyzerSpeed() : 1);
    };
    // Without an application there is no hardware to ask, and the page is told it is in
    // simulation.
    services.isSimulation = [] {
        IProjectWindowHost* app = projectwindowhost::Get();
        return !app || app->GetAnalyzerHardware().IsSimulationMode();
    };
    services.simulationFolder = [] {
        IProjectWindowHost* app = projectwindowhost::Get();
        return app ? app->GetSimulationDir() : CString();
    };
    // One scan host for the page's searches: the scanned devices keep it.
    IProjectWindowHost* program = projectwindowhost::Get();
    // The callbacks hold copies of this shared pointer, so the host lives as long as any of them
    // does. The scanner is given only the plain pointer and does not keep the host alive.
    std::shared_ptr<IProjectScanHost> host = program ? program->MakeScanHost() : nullptr;
    services.searchDevices = [host](CUSBDevScanner& scanner, BYTE speed) {
        if (!host)
            return false;
        scanner.SetScanHost(host.get());
        // The devices, then their configurations, so that a chosen device
        // offers its endpoints.
        return scanner.FindDevices(speed) && scanner.Scan();
    };
    services.probeSpeed = [host](CUSBDevScanner& scanner) {
        if (!host)
            return static_cast<BYTE>(1);
        scanner.SetScanHost(host.get());
        BYTE speed = 1;
        // A failed request gives 1, whatever value was left in the variable.
        return scanner.RunRequests(speed) ? speed : static_cast<BYTE>(1);
    };
    // Called with true before a search and with false after it. The two calls must pair up: the
    // first hides the keep-alive tool bar and sets the scan bit, and only the second undoes both.
    services.searching = [host](bool on) {
        IProjectWindowHost* app = projectwindowhost::Get();
        IProjectFrame* frame = projectwindowhost::Frame();
        if (host)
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
    // The page gets pointers into the settings object, so the settings must outlive it.
    return new CAnalExrPage(parent, doc, settings, commands, scanner, std::move(services));
}

} // namespace projectpages
