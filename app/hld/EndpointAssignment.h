// What the "Endpoint & High Level Interpretation Assignment" dialog works
// on, without its window: the devices and endpoints the trace shows, the
// settings it proposes for endpoints the configuration does not know, the
// device's non-control (ZUV) mark and no-break choice, the endpoint edits,
// and the built-in decoders assigned to endpoints. It edits its own copies
// of the endpoint configuration and the decoder assignments; the opener
// takes them back after OK.
#pragma once

#include "app/exerciser/EndpointConfig.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "platform/CString.h"

#include <array>
#include <functional>
#include <vector>

class CTraceInventory;
class CUDDInterpreterEngine;
class CUDDScriptInfo;
class CUDDScriptList;

namespace hldassign {

// Endpoint grid types (the configuration's codes): "Control", "Iso",
// "Bulk", "Interrupt".
inline constexpr const char* kTypeNames[] = {"Control", "Iso", "Bulk", "Interrupt"};
inline constexpr const char* kIntXferNames[] = {"Single", "Multiple"};
// Direction codes of the endpoint rows.
constexpr int kDirIn = 1;
constexpr int kDirOut = 2;
constexpr int kDirSetup = 3;
// ZUV marks of the device rows.
constexpr int kMarkOff = 0;
constexpr int kMarkOn = 1;
constexpr int kMarkNone = 4;

// The built-in protocols in the order the protocol list shows them.
inline constexpr int kProtocolOrder[] = {0, 1, 14, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

struct SMessages
{
    static constexpr const char* kNoDevice = "There is not any selected device address";
    static constexpr const char* kNoProtocol = "There is not any selected protocol.";
    static constexpr const char* kNoEndpoint = "There is not any selected endpoint.";
    static constexpr const char* kOnlyZero = "For this assignment select only zero endpoint.";
    static constexpr const char* kSelectOne = "Select an Endpoint for Assignment.";
    static constexpr const char* kZeroNotSuitable = "Zero endpoint is not suitable for this assignment.";
    static constexpr const char* kAssigned =
        "Endpoint number 0x%.2X is assigned to another protocol, remove it, then add.";
    static constexpr const char* kAssignedWithDirection =
        "Endpoint number 0x%.2X with direction %s is assigned to another protocol, remove it, then add.";
    static constexpr const char* kScriptHasError = "Script has error";
    static constexpr const char* kSelectScriptEndpoint = "Please select Endpoint from Endpoint list.";
    static constexpr const char* kSelectCount = "Please select %d Endpoint from Endpoint list";
    static constexpr const char* kSelectCountKeys = " by holding Ctrl or Shift key.";
    static constexpr const char* kSetupNotSuitable = "Setup endpoint is not suitable for this assignment.";
    static constexpr const char* kDuplicateName =
        "A ProtocolName with the %s name already exists.Specify a different ProtocolName.";
    static constexpr const char* kScriptErrors = "%s script has errors.";
    static constexpr const char* kRemoveUsedScript = "To remove this script, the script removes from assigned protocol.";
    static constexpr const char* kRemoveAllScripts = "Do you want to remove all scripts?";
    static constexpr const char* kRemoveAllUsed = "To remove All, some script removes from assigned protocols.";
    static constexpr const char* kEndpointUsed =
        "This Endpoint is used for HLD assignment and HLD assignment will be removed.";
};

// What adding a script file did: the record's index in the registry (-1:
// not added) and the message to show (empty: none).
struct SScriptAdded
{
    int record = -1;
    bool compiled = false;
    CString message;
};

struct SEndpointRow
{
    int endpoint = 0;
    int direction = kDirSetup;
    CString label;
};

// An endpoint as a device's configuration descriptor describes it.
struct SDescribedEndpoint
{
    BYTE address = 0;
    BYTE endpoint = 0;
    int direction = kDirIn;  // kDirIn or kDirOut
    BYTE type = 0;           // bmAttributes' transfer type: 0 Control, 1 Iso, 2 Bulk, 3 Interrupt
};

// The endpoints that the bytes of a configuration descriptor (as a device
// answered GET_DESCRIPTOR) describe, in their order. The walk stops at a
// descriptor shorter than its header or cut off by the end of the bytes.
std::vector<SDescribedEndpoint> EndpointsOfConfiguration(BYTE address, const BYTE* bytes, size_t size);

struct SAssignedRow
{
    BYTE address = 0;
    CHLDProtocolEndPoints* entry = nullptr;
    CString addressText;
    CString endpointsText;
    CString protocol;
    CString kind;
};

class CEndpointAssignment
{
public:
    // The name of a built-in protocol type; empty outside 0 to 14.
    static CString ProtocolName(int type);
    // The size proposed for an endpoint: from the largest payload seen and
    // the speeds the trace holds.
    static int ProposedMaxPacketSize(int largestPayload, bool handshakeSeen, bool highSpeed, bool fullSpeed);

    // Learns the devices and endpoints of the trace (nullptr: none).
    void Collect(const CTraceInventory* inventory);
    // The endpoints the trace's configuration descriptors describe: an
    // endpoint without an entry is proposed with its described type (the
    // first description of it counts); the others as bulk when they
    // answered with handshakes, else as isochronous.
    void SetDescribedEndpoints(const std::vector<SDescribedEndpoint>& endpoints);

    CEndpointConfig& GetConfig() { return m_config; }
    CHLDAssginProtocolsData& GetAssignments() { return m_assignments; }

    int GetDeviceCount() const { return static_cast<int>(m_devices.size()); }
    BYTE GetDeviceAddress(int device) const;
    bool HasDataEndpoints(int device) const;

    int GetZuvMark(int device) const;
    // Sets or clears the defined flag of every entry of the device (its
    // endpoints get their entries first).
    void SetZuvMark(int device, bool on);
    bool IsNoBreak(int device) const;
    void SetNoBreak(int device, bool on);
    // Any device marked: the trace's non-control transfers are shown.
    bool GetZuvSummary() const;

    // The endpoint rows of the device; every data endpoint without an
    // entry gets a proposed one, not yet defined.
    std::vector<SEndpointRow> EndpointRows(int device);
    void SetEndpointType(int device, const SEndpointRow& row, int type);
    void SetEndpointMaxPacketSize(int device, const SEndpointRow& row, int size);
    void SetEndpointIntXfer(int device, const SEndpointRow& row, int multiple);

    // Assigns built-in protocol type to the selected endpoint rows of the
    // device; an empty text, or the refusal's message.
    CString AssignPreDefined(int device, int type, const std::vector<SEndpointRow>& selected);
    // The assigned list's rows (built-in entries; a script's rows need the
    // script registry).
    const std::vector<SAssignedRow>& GetAssignedRows() const { return m_rows; }
    void RemoveAssignedRow(int row);
    void RemoveAllAssignments();
    void RebuildAssignedRows();

    // --- decoding scripts ---------------------------------------------------------
    // The program's script registry, which script commands change at once
    // (Cancel or not); nullptr: no scripts.
    void SetScriptList(CUDDScriptList* scripts) { m_pScripts = scripts; }
    CUDDScriptList* GetScriptList() const { return m_pScripts; }
    // Whether the protocol list shows the name: a built-in protocol's or a
    // registered script's (case counts).
    bool IsProtocolNameListed(const CString& name) const;
    // Compiles the script file with engine (its log written beside it) and
    // registers it, unless its protocol name is listed already ("No Name"
    // may repeat). A script that compiled with errors is registered too,
    // and says so.
    SScriptAdded AddScript(CUDDInterpreterEngine& engine, const CString& path);
    // The assigned rows that use the script (its path, case counting).
    std::vector<int> CollectScriptRows(const CString& path) const;
    // Removes registry record index and, with its rows, the assignments
    // that use it.
    void RemoveScript(int record);
    // Empties the registry and removes every script assignment row.
    void RemoveAllScripts();
    // Assigns registry record `record` to the selected endpoint rows of the
    // device, in the order the grid gives them; an empty text, or the
    // refusal's message.
    CString AssignUserDefined(int device, int record, const std::vector<SEndpointRow>& selected);
    // Fits the script's data endpoints (number not 0) onto the selected
    // rows, into out (a copy of the script's endpoints with the data slots
    // rewritten); the script's own record is left as it is. An empty text,
    // or the refusal's message.
    // The endpoint guard: 2 when no script assignment of the device (of a
    // registered script) uses the row's endpoint in its direction, as the
    // assignment holds it; else the user is asked (confirm), and 0 when
    // the assignment was removed, 1 when the user refused.
    int IsEndpointChangeAllowed(int device, const SEndpointRow& row, const std::function<bool()>& confirm);
    static CString MapScriptEndpoints(const CUDDScriptInfo& script, const std::vector<SEndpointRow>& selected,
                                      SUserAssignment& out);

private:
    struct SDevice
    {
        BYTE address = 0;
        bool hasData = false;
    };
    // seen[address][endpoint][kind], kinds 1 SETUP, 2 IN, 3 OUT.
    bool seen(int address, int endpoint, int kind) const
    {
        return m_seen[static_cast<size_t>(address)][static_cast<size_t>(endpoint)][static_cast<size_t>(kind)];
    }
    void addRow(BYTE address, CHLDProtocolEndPoints* entry);
    // The type an endpoint without an entry is proposed with.
    BYTE proposedType(BYTE address, int endpoint, int direction) const;

    std::vector<SDevice> m_devices;
    std::array<std::array<std::array<bool, 4>, 16>, 128> m_seen{};
    std::array<std::array<WORD, 16>, 128> m_maxPacket{};
    // The endpoint answered with handshakes: proposed as bulk, else as
    // isochronous.
    std::array<std::array<bool, 16>, 128> m_handshake{};
    // described[address][endpoint][direction - 1]: the described type + 1,
    // 0 when no descriptor described it.
    std::array<std::array<std::array<BYTE, 2>, 16>, 128> m_described{};
    CEndpointConfig m_config;
    CHLDAssginProtocolsData m_assignments;
    std::vector<SAssignedRow> m_rows;
    CUDDScriptList* m_pScripts = nullptr;
};

} // namespace hldassign
