/*
 * Keeps the rows of the assignment list in step with the protocol assignments that m_base holds.
 * Collect() hands over the trace first; after that the methods that add, remove or purge change
 * the assignments through m_base and then rebuild or clear m_rows. Each row holds a raw pointer to
 * its assignment entry, so code that changes the assignments by another way must call
 * FillAssignmentList() before the rows are used again. Callers name a device by its address, and
 * device() turns that into the index m_base works with.
 */
#include "app/hld/ULIAssignment.h"

#include "app/capture/TraceInventory.h"
#include "app/hld/ScriptLogPath.h"
#include "app/hld/UDDScriptList.h"
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDTransferRequirement.h"

#include <algorithm>

namespace uliassign {

using hldassign::SMessages;

void CULIAssignment::Collect(const CTraceInventory* inventory)
{
    m_pInventory = inventory;
    m_base.GetConfig().SetInventory(inventory);
    m_base.Collect(inventory);
}

std::vector<int> CULIAssignment::Addresses() const
{
    std::vector<int> out;
    for (int d = 0; d < m_base.GetDeviceCount(); ++d)
        out.push_back(m_base.GetDeviceAddress(d));
    return out;
}

// Without an inventory, or with an address outside 0 to 127 such as the -1 for "nothing selected",
// the loop never starts and the result is empty.
std::vector<int> CULIAssignment::Endpoints(int address) const
{
    std::vector<int> out;
    for (int e = 0; m_pInventory && address >= 0 && address < 128 && e < 16; ++e)
        if (m_pInventory->IsEndpointPresent(address, e))
            out.push_back(e);
    return out;
}

int CULIAssignment::device(int address) const
{
    for (int d = 0; d < m_base.GetDeviceCount(); ++d)
        if (m_base.GetDeviceAddress(d) == address)
            return d;
    return -1;
}

// Rows follow device order and then entry order, and a row's position is the number that Remove()
// and CollectScriptUses() use. An entry with endpoints 1 and 2 on address 5 gives the texts "0x05"
// and "0x01, 0x02".
void CULIAssignment::FillAssignmentList()
{
    m_rows.clear();
    CHLDAssginProtocolsData& set = m_base.GetAssignments();
    const CUDDScriptList* scripts = GetScriptList();
    for (int d = 0; d < set.GetDeviceCount(); ++d) {
        CHLDDeviceProtocols* held = set.GetDevice(d);
        for (int i = 0; i < held->GetCount(); ++i) {
            SRow row;
            row.address = held->GetAddress();
            row.entry = held->GetProtocol(i);
            row.texts[0].Format("0x%.2X", row.address);
            for (int k = 0; k < row.entry->GetEndpointCount(); ++k) {
                BYTE direction = 0;
                CString one;
                one.Format(k ? ", 0x%.2X" : "0x%.2X", row.entry->GetEndpoint(k, direction));
                row.texts[1] += one;
            }
            const bool script = row.entry->GetProtocolType() == CHLDProtocolEndPoints::kUserDefined;
            // A script entry stores only its path, so its name comes from the registry. When no
            // record has that path, the row stays and its protocol text is empty.
            const CUDDScriptInfo* record = script && scripts ? scripts->FindByPath(row.entry->GetScriptPath()) : nullptr;
            row.texts[2] = script ? (record ? record->m_strProtocolName : CString())
                                  : hldassign::CEndpointAssignment::ProtocolName(row.entry->GetProtocolType());
            row.texts[3] = script ? kUserDefined : kPreDefined;
            m_rows.push_back(row);
        }
    }
}

// The checks run in the order device, protocol, endpoints, and the first failure decides the
// message. Types 0 to 14 pass. The rows are refilled only when m_base accepts the assignment.
CString CULIAssignment::AddPreDefined(int address, int type, const std::vector<int>& endpoints)
{
    if (address < 0 || device(address) < 0)
        return SMessages::kNoDevice;
    if (type < 0 || type > 14)
        return SMessages::kNoProtocol;
    if (endpoints.empty())
        return SMessages::kNoEndpoint;
    std::vector<hldassign::SEndpointRow> rows;
    for (int e : endpoints)
        rows.push_back({e, 0, CString()});
    const CString refusal = m_base.AssignPreDefined(device(address), type, rows);
    if (refusal.IsEmpty())
        FillAssignmentList();
    return refusal;
}

CString CULIAssignment::AddUserDefined(int address, int record)
{
    if (address < 0 || device(address) < 0)
        return SMessages::kNoDevice;
    const CUDDScriptInfo* script = GetScriptList() ? GetScriptList()->GetAt(record) : nullptr;
    if (!script)
        return SMessages::kNoProtocol;
    if (!script->m_bCompiled)
        return SMessages::kScriptHasError;
    // This list holds the devices that have assignments, which is separate from the trace's
    // devices searched by device(). One endpoint already taken on this address refuses the whole
    // script, and the message names the first such endpoint found.
    CHLDAssginProtocolsData& set = m_base.GetAssignments();
    for (int d = 0; d < set.GetDeviceCount(); ++d) {
        CHLDDeviceProtocols* held = set.GetDevice(d);
        if (held->GetAddress() != address)
            continue;
        for (int i = 0; i < held->GetCount(); ++i)
            for (INT_PTR k = 0; k < script->m_aEndpoints.GetSize(); ++k)
                if (held->GetProtocol(i)->IsEndpointAssigned(script->m_aEndpoints[k], 0)) {
                    CString message;
                    message.Format(SMessages::kAssigned, script->m_aEndpoints[k]);
                    return message;
                }
    }
    SUserAssignment assignment;
    assignment.endpoints.Copy(script->m_aEndpoints);
    assignment.directions.Copy(script->m_aDirections);
    assignment.identifiers.Copy(script->m_aEndpointIds);
    assignment.scriptPath = script->m_strScriptPath;
    set.AddUserProtocol(static_cast<BYTE>(address), assignment);
    FillAssignmentList();
    return CString();
}

void CULIAssignment::Remove(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    // Copied because the refill below clears m_rows. The entry pointer is used before that, while
    // it still points into the assignments.
    const SRow removed = m_rows[static_cast<size_t>(row)];
    m_base.GetAssignments().RemoveProtocol(removed.address, *removed.entry);
    FillAssignmentList();
}

void CULIAssignment::RemoveAll()
{
    if (m_base.GetAssignments().GetDeviceCount() == 0)
        return;
    m_base.GetAssignments().RemoveAll();
    m_rows.clear();
}

void CULIAssignment::PurgeScripts()
{
    // Without a script list the test fails for every path, so no script counts as usable.
    const CUDDScriptList* scripts = GetScriptList();
    m_base.GetAssignments().PurgeScriptAssignments(
        [scripts](const CString& path) { return scripts && scripts->IsUsable(path); });
    FillAssignmentList();
}

std::vector<int> CULIAssignment::CollectScriptUses(const CString& path) const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].entry->GetProtocolType() == CHLDProtocolEndPoints::kUserDefined &&
            m_rows[i].entry->GetScriptPath() == path)
            out.push_back(static_cast<int>(i));
    return out;
}

void CULIAssignment::RemoveScript(int record)
{
    // This class changes the assignments directly, past m_base's own row list, so that list is
    // rebuilt before m_base works out what goes with the script.
    m_base.RebuildAssignedRows();
    m_base.RemoveScript(record);
    FillAssignmentList();
}

void CULIAssignment::RemoveAllScripts()
{
    m_base.RebuildAssignedRows();
    m_base.RemoveAllScripts();
    FillAssignmentList();
}

// The script is compiled before the duplicate test because its protocol name is known only from
// the compiled result. A script with errors is still registered, marked as not compiled, and
// AddUserDefined() then refuses to assign it.
hldassign::SScriptAdded CULIAssignment::AddScript(CUDDInterpreterEngine& engine, const CString& path)
{
    hldassign::SScriptAdded added;
    CUDDScriptList* scripts = GetScriptList();
    if (!scripts)
        return added;
    engine.Reset();
    engine.LoadAndCompileScript(path, hld::ScriptLogPath(path), 1);
    const CUDDUSBExtractionParameters* parameters = engine.GetUDDUSBExtractionParameters();
    CString name = parameters ? parameters->GetProtocolName() : CString();
    if (name.IsEmpty())
        name = CUDDScriptList::kNoName;
    // Scripts without a name share kNoName and are exempt from this test, so several of them can
    // be registered side by side.
    for (int i = 0; i < scripts->GetCount(); ++i)
        if (name != CUDDScriptList::kNoName && scripts->GetAt(i)->m_strProtocolName == name) {
            added.message = kDuplicateName;
            return added;
        }
    CByteArray numbers, directions;
    if (parameters)
        parameters->GetUsedEndpoint(numbers, directions);
    added.compiled = engine.GetNumberOfErrors() == 0;
    added.record = scripts->Add(name, path, added.compiled ? 1 : 0, numbers, directions);
    if (!added.compiled)
        added.message = kScriptErrors;
    return added;
}

} // namespace uliassign
