// What the trace windows (and the windows above them) ask of the program:
// IViewerHost, the application object's side (the program-wide settings
// they show and change, the board, the status line's progress), and
// IViewerFrame, the main frame's side (its viewer menu and bars, the
// display settings applied to every window, the Mnemonics dialog).
//
// The shell implements both: the application object is the host, the main
// frame the frame. The windows find them as the current application and as
// the top window; without them (tests that make neither) they keep
// settings of their own and refresh only themselves.
#pragma once

#include "platform/Types.h"

class CDisplaySettings;
class CEndpointConfig;
class CExrClassesData;
class CHLDAssginProtocolsData;
class CMnemonicSet;
class CMorvenalProgressCtrl;
class CSplitsFilterData;
class CUDDFieldFormatStore;
class CUDDScriptList;
class ITraceDocumentHost;
class wxWindow;

class IViewerHost
{
public:
    // The program's settings the windows start from and change.
    virtual CDisplaySettings* GetDisplaySettings() = 0;
    virtual CSplitsFilterData* GetViewFilter() = 0;
    virtual CExrClassesData& GetExrClasses() = 0;
    virtual CEndpointConfig& GetEndpointConfig() = 0;
    virtual CHLDAssginProtocolsData& GetDecoderAssignments() = 0;
    virtual CUDDScriptList& GetUddScripts() = 0;
    virtual CUDDFieldFormatStore& GetFieldFormats() = 0;
    virtual CMnemonicSet& GetMnemonics() = 0;
    virtual int GetBoardType() const = 0;
    // Started by automation: no progress windows.
    virtual BOOL IsAutomationMode() const = 0;

    // The host of the trace documents the windows make themselves.
    virtual ITraceDocumentHost* GetTraceDocumentHost() = 0;
    // The kind of the hardware interface's back-end; whether the board
    // answers.
    virtual int GetHwInterfaceKind() const = 0;
    virtual BOOL TestBoardAccess() = 0;

    // A long operation (loading a trace's rows) under way, and the status
    // bar's progress control that shows it (nullptr: none).
    virtual void SetLongOperation(BOOL on) = 0;
    virtual CMorvenalProgressCtrl* GetProgressCtrl() const = 0;

protected:
    ~IViewerHost() = default;
};

class IViewerFrame
{
public:
    // The trace views' Report menu and toolbars, while a trace is open.
    virtual void InsertViewerMenu() = 0;
    virtual void RemoveViewerMenu() = 0;
    // Every window takes the program's display settings again (nullptr:
    // as they stand).
    virtual void ApplyDisplaySettings(const CDisplaySettings* settings) = 0;
    virtual void RefreshAllTraceViews() = 0;
    // The Mnemonics dialog; its answer.
    virtual int OpenMnemonics(wxWindow* parent = nullptr) = 0;
    // The image of a button of the viewer's expand bar and filtering bar.
    virtual void SetViewerBarButtonImage(UINT id, int image) = 0;
    virtual void SetFilteringBarButtonImage(UINT id, int image) = 0;
    virtual bool ToggleFullScreen() = 0;
    // Every timing-analyzer view of the run with this link identifier moves
    // its X cursor to the time (seconds from the trace's trigger) and the
    // item code.
    virtual void SyncTimingViewsToTime(double time, int itemCode, const BYTE linkId[16]) = 0;

protected:
    ~IViewerFrame() = default;
};

namespace viewerhost {

// The current application object as the windows' host; nullptr when there
// is none (or it is not the program's).
IViewerHost* Get();
// The program's main frame when it is the top window; nullptr otherwise.
IViewerFrame* Frame();

} // namespace viewerhost
