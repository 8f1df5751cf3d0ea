// What the protocol assignment sheet works on, without its windows: the
// devices of the trace, the built-in decoders and the registered scripts
// assigned to a device, the assignment list's rows, and the scripts that
// removing a script takes with it. It keeps the rules of the newer
// assignment dialog (CEndpointAssignment) with fewer checks: a script is
// assigned with the endpoints it declares, and any direction of an endpoint
// counts as taken.
#pragma once

#include "app/hld/EndpointAssignment.h"

#include <vector>

namespace uliassign {

inline constexpr const char* kDuplicateName =
    "A ProtocolName with the name you specified already exists.Specify a different ProtocolName.";
inline constexpr const char* kScriptErrors = "This script has errors.";
inline constexpr const char* kSelectItemToRemove = "Select item to remove.";
inline constexpr const char* kPreDefined = "Pre-defined";
inline constexpr const char* kUserDefined = "User-defined";

struct SRow
{
    BYTE address = 0;
    CHLDProtocolEndPoints* entry = nullptr;
    CString texts[4];  // address, endpoints, protocol, kind
};

class CULIAssignment
{
public:
    hldassign::CEndpointAssignment& Base() { return m_base; }
    void Collect(const CTraceInventory* inventory);
    void SetScriptList(CUDDScriptList* scripts) { m_base.SetScriptList(scripts); }
    CUDDScriptList* GetScriptList() const { return m_base.GetScriptList(); }

    // The present addresses and, per address, its present endpoints 0 to
    // 15, as the pages list them.
    std::vector<int> Addresses() const;
    std::vector<int> Endpoints(int address) const;

    // The assignment list: one row per entry of every device.
    const std::vector<SRow>& Rows() const { return m_rows; }
    void FillAssignmentList();

    // Add with the pre-defined page active: the address (-1 none), the
    // protocol type (-1 none) and the selected endpoints in ascending
    // order. Empty, or the refusal's message.
    CString AddPreDefined(int address, int type, const std::vector<int>& endpoints);
    // Add with the user-defined page active: the script record (-1 none).
    CString AddUserDefined(int address, int record);
    void Remove(int row);
    void RemoveAll();
    // Drops the script assignments whose script is not registered or did
    // not compile, and the devices left empty; then fills the list.
    void PurgeScripts();

    // The rows of user-defined entries of the script (path compared as
    // written).
    std::vector<int> CollectScriptUses(const CString& path) const;
    // Removes registry record `record` (or every record) with the
    // assignments that use it.
    void RemoveScript(int record);
    void RemoveAllScripts();
    // Adds a script file: compiled, refused when its protocol name is in
    // the script list already. The record's index (-1: not added) and the
    // message to show.
    hldassign::SScriptAdded AddScript(CUDDInterpreterEngine& engine, const CString& path);

private:
    int device(int address) const;

    hldassign::CEndpointAssignment m_base;
    const CTraceInventory* m_pInventory = nullptr;
    std::vector<SRow> m_rows;
};

} // namespace uliassign
