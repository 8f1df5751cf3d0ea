// What the project windows (the easy, advanced and custom projects' form
// views, their sheets, pages and run hosts) ask of the program:
// IProjectWindowHost, the application object's side (the run engine, the
// board, the busy count and operation lock, the status line's progress and
// the settings they read and set), IProjectFrame, the main frame's side
// (closing and opening the capture's documents, its bars and hardware
// panel, the operating mode), and IProjectDocuments, the document
// manager's templates.
//
// The shell implements them: the application object is the host, the main
// frame the frame, the program's document manager the documents. The
// windows find them as the current application, the top window and its
// document manager; without them (tests that make none) a window runs
// nothing and changes only itself.
#pragma once

#include "app/descriptors/ScanHost.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>

class CAnalyzerHardware;
class CDisplaySettings;
class CMorvenalProgressCtrl;
class CRunEngine;
class wxDocManager;
class wxDocTemplate;
class wxDocument;
class wxFrame;

class IProjectWindowHost
{
public:
    // The engine that runs projects on the board, and the board.
    virtual CRunEngine& GetRunEngine() = 0;
    virtual CAnalyzerHardware& GetAnalyzerHardware() = 0;
    // The program's display settings (the packet pages' fonts and cells).
    virtual CDisplaySettings* GetDisplaySettings() = 0;
    virtual int GetBoardType() const = 0;
    virtual CString GetUserSystemDataDir() const = 0;
    // The folder of the easy performance projects' ready-made measurements
    // (ends with '/').
    virtual CString GetEasyPerformanceDir() const = 0;

    // Long operations: commands stay disabled while the count is not 0.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    virtual int GetBusyCount() const = 0;
    virtual BYTE LockOperation() = 0;
    virtual BYTE IsOperationLocked() const = 0;
    // The status bar's progress control (nullptr: none).
    virtual CMorvenalProgressCtrl* GetProgressCtrl() const = 0;

    // The settings the windows read and set.
    virtual DWORD GetRequiredHardwareMode() const = 0;
    virtual void SetRequiredHardwareMode(DWORD mode) = 0;
    virtual DWORD GetBoardStateWord() const = 0;
    virtual int GetAnalyzerSpeed() const = 0;
    virtual CString GetSimulationDir() const = 0;

    // A scan host for the device searches of one exerciser page.
    virtual std::shared_ptr<IProjectScanHost> MakeScanHost() = 0;

protected:
    ~IProjectWindowHost() = default;
};

class IProjectFrame
{
public:
    // Before a run writes a sample (timing) file: the open document of
    // that file is closed; FALSE when the user keeps it.
    virtual BOOL CloseSampleFileBeforeProgramming(const CString& path) = 0;
    virtual void CloseTimingFileBeforeProgramming(const CString& path) = 0;
    // A capture's trace document was opened.
    virtual void OnNewCaptureDocument(wxDocument* doc) = 0;
    virtual void MinimizeAllChildFrames(BOOL minimize) = 0;
    virtual void ShowKeepAliveToolBar(BOOL show) = 0;
    virtual void ShowHardwarePanel(BOOL show) = 0;
    // The operating mode (Advanced, Easy, Custom: modes::EMode).
    virtual int GetOperatingMode() const = 0;

protected:
    ~IProjectFrame() = default;
};

class IProjectDocuments
{
public:
    // The template of the capture's documents: the trace, or the timing
    // analyzer's.
    virtual wxDocTemplate* GetCaptureTemplate(bool timing) const = 0;
    // Opens a data blocks file in its window, quietly.
    virtual void OpenDataBlocksFile(const CString& path) = 0;

protected:
    ~IProjectDocuments() = default;
};

namespace projectwindowhost {

// The current application object as the windows' host; nullptr when there
// is none (or it is not the program's).
IProjectWindowHost* Get();
// The program's main frame when it is the top window, and the same frame
// as a window; nullptr otherwise.
IProjectFrame* Frame();
wxFrame* FrameWindow();
// The document manager of the main frame; nullptr without one.
IProjectDocuments* FrameDocuments();
// The program's document manager; nullptr when it is not the program's.
IProjectDocuments* Documents();

} // namespace projectwindowhost
