// What the device view asks of the program around it: the scan host of its
// searches, the analyzer's exerciser scan bit and the frame's keep-alive
// tool bar around a search, and the frame's File menu, where the view puts
// its Print item while it is active.
//
// The shell implements it and hands one to each device view its document
// template makes. A view without one (made outside the program) shows and
// prints its scan, and a search finds nothing.
#pragma once

#include "app/descriptors/ScanHost.h"

#include <memory>

class wxMenu;

class IDeviceViewHost
{
public:
    virtual ~IDeviceViewHost() = default;

    // The program side of the view's searches, kept for the view's life.
    virtual std::unique_ptr<IProjectScanHost> MakeScanHost() = 0;
    // The analyzer board's exerciser scan bit: set while a search runs,
    // cleared after it.
    virtual void SetExerciserScanBit(bool on) = 0;
    // Hidden while a search runs, shown again after it.
    virtual void ShowKeepAliveToolBar(bool show) = 0;
    // The frame's File menu; nullptr when there is none.
    virtual wxMenu* GetFileMenu() = 0;
};
