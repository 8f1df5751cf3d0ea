// What the "Endpoint Setting" dialog works on, without its window: the
// device addresses and endpoints a trace shows, the endpoint entries the
// user defines (type, maximum packet size, single or multiple interrupt
// transactions), the no-break mark per address, and the guard that asks
// before an endpoint a script assignment uses goes. It edits its own
// copies of the endpoint configuration and the decoder assignments; the
// opener takes them back after OK.
//
// "Single" is the configuration's single-transaction flag set, as the
// newer assignment dialog stores it.
#pragma once

#include "app/exerciser/EndpointConfig.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "platform/CString.h"

#include <array>
#include <functional>
#include <vector>

class CTraceInventory;
class CUDDScriptList;

namespace epsetting {

inline constexpr const char* kInvalidSize = "Invalid maximum packet size.\nPlease enter non-zero number smaller than 1025.";
inline constexpr const char* kAssignedBefore =
    "Selected endpoint is assigned before.\nPlease remove previous assigned endpoint.";
inline constexpr const char* kEndpointUsed =
    "This Endpoint is used for HLD assignment and HLD assignment will be removed.";
inline constexpr const char* kBreak = "Break On Non-INT Eps";
inline constexpr const char* kNoBreak = "Do Not Break On Non-INT Eps";
inline constexpr const char* kDirectionNames[] = {"NONE", "IN", "OUT", "SETUP"};
inline constexpr const char* kTypeNames[] = {"Control", "Isochronous", "Bulk", "Interrupt"};
// The type list: its rows' texts and type codes.
inline constexpr const char* kTypeListNames[] = {"Bulk", "Interrupt", "Isochronous"};
inline constexpr int kTypeListCodes[] = {2, 3, 1};

struct SEndpointItem
{
    int endpoint = 0;
    int direction = 0;  // 1 IN, 2 OUT
    CString label;
};

// What the controls hold when Add or Modify runs.
struct SEndpointValues
{
    int address = 0xFF;
    int endpoint = 0;
    int direction = 0;
    int type = 2;
    int maxPacketSize = 8;
    bool single = true;
};

class CEndpointSettingModel
{
public:
    static bool IsSizeValid(int size) { return size >= 1 && size <= 1024; }

    // Learns which endpoints the trace shows in which direction.
    void SetTraceInventory(const CTraceInventory* inventory);
    // Copies the opener's configuration in.
    void SetEndpointConfig(const CEndpointConfig& config);
    CEndpointConfig& GetConfig() { return m_config; }
    CHLDAssginProtocolsData& GetAssignments() { return m_assignments; }
    // The program's script registry, whose scripts name the endpoints they
    // use (not owned; nullptr: none).
    void SetScriptList(const CUDDScriptList* scripts) { m_pScripts = scripts; }

    // The addresses the trace shows with at least one endpoint 1 to 15.
    const std::vector<int>& Addresses() const { return m_addresses; }
    // The endpoints 1 to 15 of the address, IN and OUT as seen, labelled
    // "0x0A (IN)".
    std::vector<SEndpointItem> EndpointItems(int address) const;
    // "Do Not Break On Non-INT Eps" for a marked address, else "Break On
    // Non-INT Eps".
    CString DetectionText(int address) const;
    void SetNoBreak(int address, bool on);

    // The assigned list: one row per defined entry of the configuration.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // The texts of row r: address, endpoint, type, size, detection.
    std::array<CString, 5> RowTexts(int r) const;
    SEndpointValues RowValues(int r) const;

    // The refusal's message, or empty when done; add and modify refuse a
    // size outside 1 to 1024 and an endpoint defined already (or absent
    // from the trace). Modify with every value as the row had does
    // nothing; a change of size, type or detection alone skips the
    // duplicate test. confirm asks the user before a script assignment
    // that uses the endpoint goes (false: nothing changes).
    CString Add(const SEndpointValues& values);
    CString Modify(int row, const SEndpointValues& values, const std::function<bool()>& confirm);
    // False when the user kept the entry.
    bool Remove(int row, const std::function<bool()>& confirm);
    bool RemoveAll(const std::function<bool()>& confirm);
    // The guard for row's entry (row -1: for all entries): true when the
    // change may go on; a script assignment that uses the endpoint is
    // removed after the user agreed.
    bool ConfirmRemoval(int row, const std::function<bool()>& confirm);

private:
    void rebuildRows();
    int entryOf(int row) const { return m_rows[static_cast<size_t>(row)]; }
    bool scriptUses(const CHLDProtocolEndPoints& entry, int endpoint, int direction) const;

    // seen[address][endpoint][direction 1 IN, 2 OUT]
    std::array<std::array<std::array<bool, 3>, 16>, 128> m_seen{};
    std::vector<int> m_addresses;
    CEndpointConfig m_config;
    CHLDAssginProtocolsData m_assignments;
    const CUDDScriptList* m_pScripts = nullptr;
    // Configuration entry index of each assigned row.
    std::vector<int> m_rows;
};

} // namespace epsetting
