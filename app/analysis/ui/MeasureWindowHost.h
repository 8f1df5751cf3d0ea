// What the measurement windows of this folder (the meter and curve-capture
// dialogs, the curve windows) ask of the program: IMeasureWindowHost, the
// application object's side beyond what the project windows ask (the status
// line's progress, the live charts, the settings' folders and run flag, the
// documents of the measurement templates), and ICurveFrame, the main
// frame's side (the curve windows' bars).
//
// The shell implements them: the application object is the host, the main
// frame the curve frame. Without them (tests that make none) a curve window
// shows no bar.
#pragma once

#include "app/projects/ProjectEnvironment.h"
#include "app/projects/ui/ProjectWindowHost.h"

class CChartDoc;
class wxAuiToolBar;
class wxDocTemplate;
class wxDocument;
class wxString;

// The documents the measurement windows open: a live chart, and the two
// kinds of curve.
enum class EMeasureDocument
{
    Chart,
    InrushCurve,
    VBusDroopCurve
};

class IMeasureWindowHost : public IProjectWindowHost
{
public:
    // The status line's progress goes.
    virtual void HideProgress() = 0;
    // The open chart document whose chart id is chartId; nullptr when the
    // user closed it.
    virtual CChartDoc* FindChartDocument(int chartId) = 0;
    // The settings' folders (each ends with '/') and the board's kind.
    virtual CString GetUserDataDir() const = 0;
    virtual CString GetSuspendCurrentDir() const = 0;
    virtual CString GetUnconfiguredCurrentDir() const = 0;
    virtual BOOL IsFixedSpeedBoard() const = 0;
    // The environment a measurement project runs in, and the settings' run
    // flag while it runs.
    virtual SProjectEnvironment GetProjectEnvironment() const = 0;
    virtual void SetRunFlag(BOOL on) = 0;
    // The template of a measurement document, and a document of it opened
    // (path empty and wxDOC_NEW: a new one); nullptr when there is none.
    virtual wxDocTemplate* GetMeasureTemplate(EMeasureDocument kind) const = 0;
    virtual wxDocument* OpenMeasureDocument(EMeasureDocument kind, const wxString& path, long flags) = 0;

protected:
    ~IMeasureWindowHost() = default;
};

// The bars of the curve windows: their buttons, the cursor's readouts and
// the verdict.
namespace curvebar {
enum : int
{
    Inrush,
    VBusDroop
};
} // namespace curvebar

class ICurveFrame
{
public:
    // The bar (curvebar::) shown or hidden, and the bar itself.
    virtual void ShowCurveBar(int bar, bool show) = 0;
    virtual wxAuiToolBar* GetCurveBar(int bar) = 0;

protected:
    ~ICurveFrame() = default;
};

namespace measurewindowhost {

// The main frame as the curve windows' frame when it is the top window;
// nullptr otherwise.
ICurveFrame* CurveFrame();

} // namespace measurewindowhost
