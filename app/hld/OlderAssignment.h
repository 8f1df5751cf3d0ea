// What the "High Level Interpretation Assignment" dialog works on, without
// its window: the rules of the newer assignment dialog (CEndpointAssignment)
// with plain endpoint lists, scripts assigned apart from the built-in
// decoders, and scripts fitted to the chosen endpoints by rewriting their
// endpoint declarations (CScriptEndpointsEditor) and compiling them again.
// Windows it opens go through IOlderAssignmentUi.
#pragma once

#include "app/hld/EndpointAssignment.h"
#include "app/hld/ScriptEndpointsEditor.h"

#include <memory>
#include <vector>

class CTraceInventory;
class CUDDInterpreterEngine;

namespace hldolder {

inline constexpr const char* kSelectItemToRemove = "Select item to remove.";
inline constexpr const char* kScriptHasErrors = "This script has errors.";
inline constexpr const char* kPreDefined = "Pre-defined";
inline constexpr const char* kUserDefined = "User-defined";

// "Endpoints of device address 0x12 have to defined in Endpoint setting
// dialog." for address 18.
CString EndpointAlertText(int address);

class IOlderAssignmentUi : public scriptendpoints::IScriptEndpointsUi
{
public:
    virtual bool AskYesNo(const CString& text) = 0;
    // The endpoint alert for the address, over copies of the
    // configuration and the assignments that the alert may change.
    virtual void RunAlert(int address, CEndpointConfig& config, CHLDAssginProtocolsData& assignments) = 0;
};

class COlderAssignment
{
public:
    COlderAssignment();
    ~COlderAssignment();

    hldassign::CEndpointAssignment& Base() { return m_base; }
    void Collect(const CTraceInventory* inventory);
    void SetScriptList(CUDDScriptList* scripts) { m_base.SetScriptList(scripts); }

    // The endpoint list of the device: every endpoint 0 to 15 seen IN or
    // OUT, endpoint 0 once as "0x00 (CTRL)", others as "0x0A (IN)"; no
    // SETUP items.
    std::vector<hldassign::SEndpointRow> EndpointItems(int device) const;
    // The assigned list's type text of a row ("Pre-defined" or
    // "User-defined").
    CString KindText(int row) const;

    // Whether "Endpoints" may fit the script of record: compiled without
    // errors and not on endpoint 0 alone.
    bool CanFitEndpoints(int record) const;

    // "Add To Assigned List" of the scripts; messages and questions go to
    // ui. True when assigned.
    bool AssignScript(int device, int record, const std::vector<hldassign::SEndpointRow>& selected,
                      IOlderAssignmentUi& ui);
    // "Endpoints": the script endpoints editor for the record's script over
    // the selected endpoints. True when the script was assigned (the
    // editor's Assign).
    bool FitWithEditor(int device, int record, const std::vector<hldassign::SEndpointRow>& selected,
                       IOlderAssignmentUi& ui);
    // Compares the script's endpoints with the selected ones and rewrites
    // the script where they differ. True when they match (now).
    bool FitScriptEndpoints(int device, int record, const std::vector<hldassign::SEndpointRow>& selected,
                            IOlderAssignmentUi& ui);
    // Compiles the record's script again; compiled: the record takes its
    // endpoints and the device's rows of the script go. Otherwise the
    // message "This script has errors.".
    bool ReloadScript(int device, int record, IOlderAssignmentUi& ui);

private:
    // False after a refusal's message, or after the alert for an endpoint
    // the configuration does not define.
    bool checkEndpoints(int device, const std::vector<hldassign::SEndpointRow>& selected, IOlderAssignmentUi& ui);
    std::vector<scriptendpoints::SEndpointRecord> records(int device,
                                                          const std::vector<hldassign::SEndpointRow>& selected);
    // The user-defined assignment, after its own checks, with a message
    // for a refusal.
    bool assign(int device, int record, const std::vector<hldassign::SEndpointRow>& selected, IOlderAssignmentUi& ui);

    hldassign::CEndpointAssignment m_base;
    const CTraceInventory* m_pInventory = nullptr;
    std::unique_ptr<CUDDInterpreterEngine> m_pEngine;
};

} // namespace hldolder
