// What a trace document needs of the program around it, beyond what its
// store needs (CaptureHost.h): the viewer's display settings and view
// filter that its engine and navigator read, the analyzer speed it records,
// whether it may show message boxes, the user's temporary folder, and the
// program's part of the information header it writes.
//
// Whoever makes a document hands it its host (the program's document
// template hands the application object, which implements this); the
// document hands the host on to its parts when it makes them. Without a
// host a document works as one made by a tool: no display settings or view
// filter, speed 1, not quiet, the temporary folder under the user's data
// folder, and the information header's defaults.
#pragma once

#include "app/capture/CaptureHost.h"
#include "platform/CString.h"

class CDisplaySettings;
class CUDDScriptList;
class ITraceHwSearch;
class CSplitsFilterData;
struct SHeaderFillSources;

class ITraceDocumentHost : public ICaptureHost
{
public:
    // The viewer's display settings; nullptr for none.
    virtual CDisplaySettings* GetDisplaySettings() = 0;
    // The program-wide view filter (what the trace views hide); nullptr for
    // none.
    virtual CSplitsFilterData* GetViewFilter() = 0;
    // Whether no message box may be shown.
    virtual bool IsQuiet() const = 0;
    // The user's temporary folder (ends with '/'), "" while the program has
    // not placed its folders.
    virtual CString GetTempDir() const = 0;
    // Fills the program's part of the information header: the settings and
    // state, the board and its interface. The document's part is left.
    virtual void FillHeaderSources(SHeaderFillSources& sources) = 0;
    // The program's registry of decoding scripts, which an opened trace
    // brings up to date and keeps its script assignments to; nullptr for
    // none (the assignments are then left as the file holds them).
    virtual CUDDScriptList* GetScriptRegistry() { return nullptr; }
    // The analyzer's memory search for traces still on the board (null:
    // their pages are built and searched).
    virtual ITraceHwSearch* GetHardwareSearch() { return nullptr; }
    // Where the statistical report keeps its columns' choices (STSReport.cfg)
    // and the user's data folder its outputs start in; "" for none.
    virtual CString GetStsReportCfgPath() const { return CString(); }
    virtual CString GetUserDataFolder() const { return CString(); }

protected:
    ~ITraceDocumentHost() = default;
};
