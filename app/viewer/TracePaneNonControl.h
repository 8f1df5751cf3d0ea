// The non-control transfers view of a trace pane: when it is built, kept,
// rebuilt or switched off, what the user is asked first, and where the
// trigger cursor goes meanwhile. The decisions act on an INonControlHost
// (the pane, its document, the engine and the two questions), so they run
// without a window; the pane's own host is in TracePaneFiltering.cpp.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CDisplaySettings;
class CEndpointConfig;
class CTraceInventory;

namespace noncontrol {

// The answers of the "Save Confirm" question.
struct SSaveAnswer
{
    bool yes = false;
    bool dontShowAgain = false;
    bool alwaysSave = false;
};

class INonControlHost
{
public:
    virtual ~INonControlHost() = default;

    // --- the pane ---
    // Drops the rows (they point at items the view is about to replace).
    virtual void ClearRows() = 0;
    // Rebuilds the rows from the top of the window.
    virtual void FillRows() = 0;
    // The transfer level is shown again (the pane's Show/Hide Transfers).
    virtual void ShowTransfers() = 0;
    virtual CTracePosition GetTriggerCursor() = 0;
    virtual void SetTriggerCursor(const CTracePosition& position) = 0;

    // --- the engine's non-control view ---
    virtual BOOL HasViewPages() = 0;
    virtual void ClearViewPages() = 0;
    virtual void BuildViewPages() = 0;
    // Pages exist, all four levels are shown and the view is switched on.
    virtual BOOL IsViewActive() = 0;
    // The same item under another mask (31: into the view; a position
    // marked 31 converted to 15: the whole trace's).
    virtual void ConvertPosition(CTracePosition& out, const CTracePosition& position, DWORD mask) = 0;
    virtual BOOL IsTraceSaved() = 0;

    // --- the document ---
    virtual BOOL IsShown() = 0;
    // Switches the view on or off for this trace; asDefault: later traces
    // open with the same choice.
    virtual void SetShown(BOOL shown, BOOL asDefault) = 0;
    virtual BOOL IsConfigChanged() = 0;
    virtual void SetConfigChanged(BOOL changed) = 0;
    virtual void SetModified() = 0;
    // Saves the trace under its own path; FALSE when that failed.
    virtual BOOL SaveTrace() = 0;

    // --- the questions ---
    // The "ZUV Assignment Warning" with the addresses and their complete
    // flags; TRUE when the user asked not to see it again.
    virtual BOOL WarnIncomplete(const CByteArray& addresses, const CByteArray& complete) = 0;
    virtual SSaveAnswer AskSave() = 0;
};

// The device addresses 0 to 127 that the trace holds, except those whose
// only endpoint is endpoint 0, appended to addresses.
void DataDeviceAddresses(const CTraceInventory& inventory, CByteArray& addresses);

// What the view's decisions read besides the host.
struct SNonControlContext
{
    CEndpointConfig& config;
    const CTraceInventory* inventory;
    // The application's display settings: the questions' answers, the
    // visible-level mask.
    CDisplaySettings& appSettings;
};

// Builds, keeps or drops the view after the document's show flag or its
// endpoint configuration changed (or the level changed).
void ApplyNonControlTransfers(INonControlHost& host, const SNonControlContext& context);

// After a capture opened a new trace: the view is built only for a saved
// trace, so the user is asked to save it first (or the view goes off).
void PrepareNonControlTransfersAfterCapture(INonControlHost& host, const SNonControlContext& context);

} // namespace noncontrol

class CHLDAssginProtocolsData;

namespace noncontrol {

// What the assignment dialog's OK changed.
struct SAssignmentTaken
{
    bool configChanged = false;
    bool assignmentsChanged = false;
};

// Hands the dialog's configuration and assignments back: each that differs
// is copied into the trace's and into the application's (which later
// traces take). The application's copy keeps no link to this trace's
// inventory, which goes with the trace.
SAssignmentTaken TakeAssignment(const CEndpointConfig& editedConfig, const CHLDAssginProtocolsData& editedAssignments,
                                CEndpointConfig& traceConfig, CHLDAssginProtocolsData& traceAssignments,
                                CEndpointConfig* appConfig, CHLDAssginProtocolsData* appAssignments);

} // namespace noncontrol

#include <functional>

class CString;

namespace noncontrol {

// What a trace takes of the application when a view of it opens: the
// application's endpoint configuration when the trace has none, the
// application's decoder assignments when the trace has none.
struct SApplicationSetup
{
    CEndpointConfig& config;
    const CEndpointConfig* appConfig;
    const CTraceInventory* inventory;
    CHLDAssginProtocolsData& assignments;
    const CHLDAssginProtocolsData* appAssignments;
    // Whether a decoding script can be used (user-defined assignments).
    std::function<bool(const CString& scriptPath)> scriptUsable;
};

// Takes them in: a saved trace keeps of the configuration only what it
// holds and fits the assignments to it, the trace is marked modified when it
// took anything, and the non-control view is built (or goes off) as the
// configuration now says.
void TakeApplicationSetup(INonControlHost& host, const SApplicationSetup& setup);

} // namespace noncontrol
