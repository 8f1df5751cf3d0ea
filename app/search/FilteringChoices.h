// What the Filtering dialog lists, checks and enables, and what it stores
// in the filter settings it edits: the packet fields, the trace's devices
// and their endpoints, and the item kinds, speeds and ports the trace
// holds. Plain code: the dialog shows these states and passes the user's
// clicks back.
#pragma once

#include "app/capture/SplitsFilterData.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

class CTraceInventory;

namespace filtering {

// Check box ids of the dialog.
enum BoxId
{
    kKeepAlives = 2891,
    kEops = 3250,
    kSofs = 2897,
    kChirps = 2934,
    kNonData = 2735,
    kNaked = 2736,
    kIn = 2892,
    kOut = 2893,
    kSetup = 2894,
    kNonSplit = 2895,
    kPort1 = 2577,
    kPort2 = 2578,
    kHighSpeed = 2581,
    kFullSpeed = 2582,
    kLowSpeed = 2583,
};

// The fifteen check boxes in the order the dialog binds them, with their
// texts.
struct SBoxRow
{
    int id;
    const char* text;
};
extern const SBoxRow kBoxes[15];

// The message shown when the SOFs box is cleared while non-data packets
// are hidden.
constexpr const char* kSofsStayHidden = "Non Data Packets are filtered, so SOFs will not be viewed";

enum CheckState
{
    kUnchecked = 0,
    kChecked = 1,
    kIndeterminate = 2
};

struct SFieldItem
{
    int id;
    CString name;
    bool checked;
};

struct SDeviceItem
{
    BYTE address;
    CString text;
    int state;
};

struct SEndpointItem
{
    BYTE endpoint;
    CString text;
    bool checked;
};

struct SBoxState
{
    int id;
    bool checked;
    bool enabled;
};

class CFilteringChoices
{
public:
    // Edits filter (kept by the caller) for the trace of the inventory
    // (may be null: nothing is listed or enabled).
    CFilteringChoices(CSplitsFilterData& filter, const CTraceInventory* inventory);

    // The dialog opens: lists filled, boxes checked and enabled, the first
    // device selected.
    void Open();

    const std::vector<SFieldItem>& Fields() const { return m_fields; }
    const std::vector<SDeviceItem>& Devices() const { return m_devices; }
    const std::vector<SEndpointItem>& Endpoints() const { return m_endpoints; }
    const std::vector<SBoxState>& Boxes() const { return m_boxes; }
    const SBoxState* Box(int id) const;
    int SelectedDevice() const { return m_nSelected; }

    void SetFieldChecked(int index, bool checked);
    // A device chosen in the list (selection change, double click).
    void SelectDevice(int index);
    // The user's click or space key on a device's check box: it toggles
    // between checked and unchecked only (an indeterminate device becomes
    // checked), the device is selected and its endpoints follow.
    void ToggleDevice(int index);
    // An endpoint's check changed: the flags follow, and the device's check
    // shows whether all, none or some of its listed endpoints are hidden.
    void SetEndpointChecked(int index, bool checked);
    // A check box clicked; false when the click was refused (the SOFs box
    // stays checked while non-data packets are hidden: the caller shows
    // kSofsStayHidden).
    bool SetBoxChecked(int id, bool checked);
    // Unchecks everything and shows every endpoint of every address in the
    // edited settings; the other flags change only on OK.
    void ResetAll();
    // OK: the fields and check boxes are stored in the settings.
    void Take();

private:
    SBoxState* box(int id);
    void fillEndpoints();

    CSplitsFilterData& m_filter;
    const CTraceInventory* m_pInventory;
    std::vector<SFieldItem> m_fields;
    std::vector<SDeviceItem> m_devices;
    std::vector<SEndpointItem> m_endpoints;
    std::vector<SBoxState> m_boxes;
    int m_nSelected = -1;
};

} // namespace filtering
