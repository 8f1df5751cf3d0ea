/*
 * Assigns decoding scripts to a device's endpoints on top of CEndpointAssignment, which keeps the
 * configuration and the assigned rows. AssignScript checks the device and the script, lets
 * FitScriptEndpoints compare the script's declared endpoints with the selected ones, and then
 * assigns through the base. Where they differ, the script file is rewritten and ReloadScript
 * brings the list's record up to date. FitWithEditor leads to the same assignment through the
 * editor. Both fitting paths pass checkEndpoints first, since the records they write take type and
 * packet size from the configuration.
 */
#include "app/hld/OlderAssignment.h"

#include "app/capture/TraceInventory.h"
#include "app/hld/ScriptLogPath.h"
#include "app/hld/UDDScriptList.h"
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDTransferRequirement.h"
#include "asl/generator/WeftworkData.h"

#include <algorithm>

namespace hldolder {

using hldassign::SEndpointRow;
using hldassign::SMessages;
using scriptendpoints::SEndpointRecord;

CString EndpointAlertText(int address)
{
    CString text;
    // The mask keeps a negative int to two hex digits: -1 prints as 0xFF.
    text.Format("Endpoints of device address 0x%.2X have to defined in Endpoint setting dialog.", address & 0xFF);
    return text;
}

// Constructor and destructor are defined here because the unique_ptr needs the full
// CUDDInterpreterEngine to delete it, and the header only declares that class.
COlderAssignment::COlderAssignment() = default;
COlderAssignment::~COlderAssignment() = default;

void COlderAssignment::Collect(const CTraceInventory* inventory)
{
    // The pointer is kept, not owned: EndpointItems reads through it later, so the inventory has
    // to stay alive until another Collect replaces it.
    m_pInventory = inventory;
    m_base.GetConfig().SetInventory(inventory);
    m_base.Collect(inventory);
}

std::vector<SEndpointRow> COlderAssignment::EndpointItems(int device) const
{
    std::vector<SEndpointRow> items;
    const int a = m_base.GetDeviceAddress(device);
    // USB device addresses have seven bits, so a value above 127 names no device and gives an
    // empty list, as does a missing inventory.
    if (!m_pInventory || a > 127)
        return items;
    // The order of the list follows from the loops: by endpoint number, and IN before OUT within a
    // number.
    for (int e = 0; e < 16; ++e) {
        for (int direction : {hldassign::kDirIn, hldassign::kDirOut}) {
            // The inventory's kinds: 2 IN, 3 OUT.
            if (!m_pInventory->IsEndpointDirectionPresent(a, e, direction + 1))
                continue;
            SEndpointRow row;
            row.endpoint = e;
            row.direction = direction;
            if (e == 0)
                row.label = "0x00 (CTRL)";
            else
                row.label.Format("0x%.2X (%s)", e, direction == hldassign::kDirIn ? "IN" : "OUT");
            items.push_back(row);
            // Leaves the direction loop after the first hit, so endpoint 0 seen both ways is
            // listed once, with direction IN.
            if (e == 0)
                break;
        }
    }
    return items;
}

CString COlderAssignment::KindText(int row) const
{
    const auto& rows = m_base.GetAssignedRows();
    // A row outside the list, such as -1 for no selection, gives an empty text.
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return CString();
    return rows[static_cast<size_t>(row)].entry->GetProtocolType() == CHLDProtocolEndPoints::kUserDefined
               ? kUserDefined
               : kPreDefined;
}

bool COlderAssignment::CanFitEndpoints(int record) const
{
    const CUDDScriptList* scripts = m_base.GetScriptList();
    const CUDDScriptInfo* script = scripts ? scripts->GetAt(record) : nullptr;
    if (!script || !script->m_bCompiled)
        return false;
    // Only a list of exactly one endpoint 0 is refused: {0} gives false, while {0, 2} and an empty
    // list give true.
    return !(script->m_aEndpoints.GetSize() == 1 && script->m_aEndpoints[0] == 0);
}

bool COlderAssignment::checkEndpoints(int device, const std::vector<SEndpointRow>& selected, IOlderAssignmentUi& ui)
{
    // The whole selection is searched for endpoint 0 before the second loop, so no alert opens for
    // a selection that is refused anyway.
    for (const SEndpointRow& row : selected)
        if (row.endpoint == 0) {
            ui.Message(SMessages::kZeroNotSuitable, CString());
            return false;
        }
    const int address = m_base.GetDeviceAddress(device);
    CEndpointConfig& config = m_base.GetConfig();
    for (const SEndpointRow& row : selected) {
        if (config.IsEndpointAssigned(address, row.endpoint, row.direction))
            continue;
        // The alert works on copies, and the real data changes only where a copy comes back
        // different.
        CEndpointConfig configCopy;
        configCopy.CopyFrom(config);
        CHLDAssginProtocolsData assignmentsCopy;
        assignmentsCopy.CopyFrom(m_base.GetAssignments());
        ui.RunAlert(address, configCopy, assignmentsCopy);
        if (configCopy.IsDifferent(config)) {
            // The inventory pointer is read before the copy and set again after it, so the
            // configuration keeps its own inventory whatever CopyFrom does with that pointer.
            const CTraceInventory* inventory = config.GetInventory();
            config.CopyFrom(configCopy);
            config.SetInventory(inventory);
        }
        if (assignmentsCopy != m_base.GetAssignments()) {
            m_base.GetAssignments().CopyFrom(assignmentsCopy);
            // The row list is derived from the assignments, so it is rebuilt as soon as they are
            // replaced.
            m_base.RebuildAssignedRows();
        }
        // The first undefined endpoint ends the check, even if the alert has just defined it: the
        // user has to start the action again.
        return false;
    }
    return true;
}

// Turns the selection into script wording, in the same order. An IN row of endpoint 2 with
// configured type 2 and packet size 512 becomes "2", "Bulk", "512", "In". The id stays empty until
// Bind takes it from the script.
std::vector<SEndpointRecord> COlderAssignment::records(int device, const std::vector<SEndpointRow>& selected)
{
    const int address = m_base.GetDeviceAddress(device);
    const CEndpointConfig& config = m_base.GetConfig();
    std::vector<SEndpointRecord> out;
    for (const SEndpointRow& row : selected)
        out.push_back(scriptendpoints::MakeRecord(row.endpoint, config.GetType(address, row.endpoint, row.direction),
                                                  config.GetMaxPacketSize(address, row.endpoint, row.direction),
                                                  row.direction));
    return out;
}

bool COlderAssignment::FitWithEditor(int device, int record, const std::vector<SEndpointRow>& selected,
                                     IOlderAssignmentUi& ui)
{
    const CUDDScriptList* scripts = m_base.GetScriptList();
    const CUDDScriptInfo* script = scripts ? scripts->GetAt(record) : nullptr;
    if (!script || !checkEndpoints(device, selected, ui))
        return false;
    std::vector<SEndpointRecord> picked = records(device, selected);
    scriptendpoints::CScriptEndpointsEditor editor;
    editor.SetScriptPath(script->m_strScriptPath);
    // The editor gets a pointer to the local list, which therefore has to outlive the call of
    // Edit.
    editor.SetEndpoints(&picked);
    const int result = editor.Edit(ui);
    if (result == scriptendpoints::kCancel)
        return false;
    // An exchange confirmed with Close also reloads the script, but the function then returns
    // false, because only Assign goes on to the assignment.
    if (editor.GetModifiedResult() && !ReloadScript(device, record, ui))
        return false;
    // The editor bound the endpoints just now: the script is assigned
    // without fitting it again.
    return result == scriptendpoints::kAssign && assign(device, record, selected, ui);
}

bool COlderAssignment::FitScriptEndpoints(int device, int record, const std::vector<SEndpointRow>& selected,
                                          IOlderAssignmentUi& ui)
{
    const CUDDScriptList* scripts = m_base.GetScriptList();
    const CUDDScriptInfo* script = scripts ? scripts->GetAt(record) : nullptr;
    if (!script)
        return false;
    auto countMessage = [&ui](int n) {
        CString message;
        message.Format(scriptendpoints::kCountMessage, n);
        ui.Message(message, CString());
    };
    // More than two endpoints are refused before anything is compiled, so the message takes its
    // count from the record.
    if (selected.size() > 2) {
        countMessage(static_cast<int>(script->m_aEndpoints.GetSize()));
        return false;
    }
    if (!checkEndpoints(device, selected, ui))
        return false;
    // With two OUT endpoints the direction cannot tell which one belongs to which identifier, so
    // the user decides in the editor. FitWithEditor makes the assignment itself, and the false
    // returned here keeps AssignScript from making it a second time.
    if (selected.size() == 2 && selected[0].direction == hldassign::kDirOut &&
        selected[1].direction == hldassign::kDirOut) {
        FitWithEditor(device, record, selected, ui);
        return false;
    }
    const CString path = script->m_strScriptPath;
    // Compiled from the file again, because the comparison needs types and packet sizes, and the
    // rewrite needs the text positions held by this model.
    CWeftworkData model;
    model.LoadAndCompileScript(path, CString(), 0);
    model.UpdateAssignedEndpoints();
    const int n = model.GetEndPointNo();
    if (n != static_cast<int>(selected.size())) {
        countMessage(n);
        return false;
    }
    std::vector<SEndpointRecord> declared;
    for (int i = 0; i < n; ++i) {
        const CEndPoint* e = model.GetEndPoint(i);
        declared.push_back({e->m_strId, e->m_strNumber, e->m_strType, e->m_strDirection, e->m_strMaxPacketSize});
    }
    const std::vector<SEndpointRecord> bound = scriptendpoints::Bind(declared, records(device, selected));
    // Identifiers are left out of the comparison, since Bind copies them from the declaration.
    // Case does not count: "bulk" equals "Bulk", and the file is then left alone.
    bool equal = bound.size() == declared.size();
    for (size_t i = 0; equal && i < bound.size(); ++i)
        equal = bound[i].number.CompareNoCase(declared[i].number.c_str()) == 0 &&
                bound[i].type.CompareNoCase(declared[i].type.c_str()) == 0 &&
                bound[i].direction.CompareNoCase(declared[i].direction.c_str()) == 0 &&
                bound[i].maxPacketSize.CompareNoCase(declared[i].maxPacketSize.c_str()) == 0;
    if (equal)
        return true;
    // An unreadable script is not assigned either: its endpoints were not
    // fitted.
    if (scriptendpoints::CScriptEndpointsEditor::WriteTransferRequirement(path, bound, model, ui) != 1)
        return false;
    // The file now declares other endpoints than the record holds, so the record is refreshed
    // before the caller assigns it.
    return ReloadScript(device, record, ui);
}

bool COlderAssignment::ReloadScript(int device, int record, IOlderAssignmentUi& ui)
{
    CUDDScriptList* scripts = m_base.GetScriptList();
    CUDDScriptInfo* script = scripts ? scripts->GetAt(record) : nullptr;
    if (!script)
        return false;
    // The engine is created at the first reload and kept for later ones, which is why Reset comes
    // before each compilation.
    if (!m_pEngine)
        m_pEngine = std::make_unique<CUDDInterpreterEngine>(ZEMProductUSB);
    const CString path = script->m_strScriptPath;
    m_pEngine->Reset();
    m_pEngine->LoadAndCompileScript(path, hld::ScriptLogPath(path), 1);
    const bool compiled = m_pEngine->GetNumberOfErrors() == 0;
    // The old lists are emptied first, so without extraction parameters the record ends up with no
    // endpoints rather than outdated ones.
    script->m_aEndpoints.RemoveAll();
    script->m_aDirections.RemoveAll();
    script->m_aEndpointIds.RemoveAll();
    if (const CUDDUSBExtractionParameters* parameters = m_pEngine->GetUDDUSBExtractionParameters())
        parameters->GetUsedEndpoint(script->m_aEndpoints, script->m_aDirections, script->m_aEndpointIds);
    script->m_bCompiled = compiled ? 1 : 0;
    if (!compiled) {
        ui.Message(kScriptHasErrors, CString());
        return false;
    }
    // The device's assignments of the script were made for its old
    // endpoints: they go and have to be made again.
    const BYTE address = m_base.GetDeviceAddress(device);
    // A removal changes the list being walked, so the search starts over with a freshly fetched
    // list after each one and ends with a pass that finds nothing. Rows of the same script on
    // other addresses stay.
    for (bool found = true; found;) {
        found = false;
        const auto& rows = m_base.GetAssignedRows();
        for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
            if (rows[static_cast<size_t>(r)].address == address &&
                rows[static_cast<size_t>(r)].protocol == script->m_strProtocolName) {
                m_base.RemoveAssignedRow(r);
                found = true;
                break;
            }
    }
    return true;
}

bool COlderAssignment::assign(int device, int record, const std::vector<SEndpointRow>& selected,
                              IOlderAssignmentUi& ui)
{
    // An empty text from the base means success; any other text is the reason for the refusal and
    // is shown.
    const CString refusal = m_base.AssignUserDefined(device, record, selected);
    if (!refusal.IsEmpty())
        ui.Message(refusal, CString());
    return refusal.IsEmpty();
}

bool COlderAssignment::AssignScript(int device, int record, const std::vector<SEndpointRow>& selected,
                                    IOlderAssignmentUi& ui)
{
    const CUDDScriptList* scripts = m_base.GetScriptList();
    const CUDDScriptInfo* script = scripts ? scripts->GetAt(record) : nullptr;
    CString refusal;
    if (device < 0 || device >= m_base.GetDeviceCount())
        refusal = SMessages::kNoDevice;
    else if (!script)
        refusal = SMessages::kNoProtocol;
    else if (!script->m_bCompiled)
        refusal = SMessages::kScriptHasError;
    if (!refusal.IsEmpty()) {
        ui.Message(refusal, CString());
        return false;
    }
    if (selected.empty()) {
        if (!ui.AskYesNo(SMessages::kSelectScriptEndpoint))
            return false;
        // The script's own endpoints: its data endpoints, or endpoint 0
        // when it declares no other.
        std::vector<SEndpointRow> declared;
        // Endpoints {0, 1, 2} give rows for 1 and 2. A direction list shorter than the endpoint
        // list is tolerated: the missing direction becomes 0.
        for (INT_PTR i = 0; i < script->m_aEndpoints.GetSize(); ++i)
            if (script->m_aEndpoints[i] != 0)
                declared.push_back({script->m_aEndpoints[i],
                                    i < script->m_aDirections.GetSize() ? script->m_aDirections[i] : 0, CString()});
        if (declared.empty() && script->m_aEndpoints.GetSize() > 0)
            declared.push_back({0, script->m_aDirections.GetSize() ? script->m_aDirections[0] : 0, CString()});
        // These rows come from the script itself, so there is nothing to fit.
        return assign(device, record, declared, ui);
    }
    // The script is known to be compiled here, so a false answer means that it works on endpoint 0
    // alone. Such a script accepts just one selected row, endpoint 0.
    if (CanFitEndpoints(record)) {
        if (!FitScriptEndpoints(device, record, selected, ui))
            return false;
    } else if (selected.size() != 1 || selected[0].endpoint != 0) {
        ui.Message(SMessages::kOnlyZero, CString());
        return false;
    }
    return assign(device, record, selected, ui);
}

} // namespace hldolder
