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
#include <vector>

class CTraceInventory;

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
};

struct SEndpointRow
{
    int endpoint = 0;
    int direction = kDirSetup;
    CString label;
};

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

    std::vector<SDevice> m_devices;
    std::array<std::array<std::array<bool, 4>, 16>, 128> m_seen{};
    std::array<std::array<WORD, 16>, 128> m_maxPacket{};
    // The endpoint answered with handshakes: proposed as bulk, else as
    // isochronous.
    std::array<std::array<bool, 16>, 128> m_handshake{};
    CEndpointConfig m_config;
    CHLDAssginProtocolsData m_assignments;
    std::vector<SAssignedRow> m_rows;
};

} // namespace hldassign
