// The program side of a device view: its searches' scan host
// (CScanHostOfApp), the analyzer board's exerciser scan bit, and the main
// frame's keep-alive tool bar and File menu. The document templates hand
// one to each device view they make.
#pragma once

#include "app/descriptors/ui/DeviceViewHost.h"

class COstrelvaApp;

class CDeviceViewHostOfApp : public IDeviceViewHost
{
public:
    // app may be nullptr (no application object): the scan host then has
    // none either, and the board is left alone.
    explicit CDeviceViewHostOfApp(COstrelvaApp* app) : m_pApp(app) {}

    std::unique_ptr<IProjectScanHost> MakeScanHost() override;
    void SetExerciserScanBit(bool on) override;
    // The main frame's, when it is the top window.
    void ShowKeepAliveToolBar(bool show) override;
    wxMenu* GetFileMenu() override;

private:
    COstrelvaApp* m_pApp;
};
