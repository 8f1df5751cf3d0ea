// The Device Structure page's tree, without a display: the emulated device
// as items (device, configuration, interface, alternate setting, endpoint)
// that point at the descriptor objects of the document, their labels, the
// additions and deletions within the board's limits, the free interface and
// endpoint numbers, and the copy of the shared fields between the two halves
// of a high-speed/full-speed pair. The page mirrors the items in its tree
// control and shows the messages this code returns; the descriptor editor's
// small text tables live here too.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CAnalAdvDevModeDoc;
class CObject;
class CUSBDesEP;
class CUSBDev;

namespace devemtree {

// Item kinds; also the item's image (the selected image is kUnknown).
enum EKind : int
{
    kDevice = 0,
    kQualifier = 1,
    kOtherSpeed = 2,
    kConfiguration = 3,
    kInterface = 4,
    kAlternate = 5,
    kEndpoint = 6,
    kUnknown = 7
};
inline constexpr int kKindCount = 8;

// The kind of a descriptor object (a CUSBDev is a device item).
EKind KindOf(const CObject* object);
// "Device", "Qualifier", ..., "Unkown" (as the descriptor editor names them).
const char* KindName(int kind);

// The descriptor editor's vocabulary.
inline constexpr const char* kGridHeadings[] = {"Offset", "Field", "Size (Byte)", "Value (Hex)", "Description"};
// By the direction bit of bmRequestType.
inline constexpr const char* kRequestDirections[] = {"H->D", "D->H"};
// By the recipient bits; slots 3 and 4 are empty.
inline constexpr const char* kRequestRecipients[] = {"D", "I", "E", "", ""};

// Item labels.
CString DeviceLabel(int speed);
CString ConfigurationLabel(int value);
CString InterfaceLabel(int number);
CString AlternateLabel(int index);
CString EndpointLabel(const CUSBDesEP& endpoint);

// Messages of the page and its panes.
inline constexpr const char* kEndpointLimit = "You cannot add more items because number of endpoints will exceed %d";
inline constexpr const char* kConfigurationLimit = "Maximum allowed Configurations for this device is %d";
inline constexpr const char* kInterfaceLimit = "Maximum allowed Interfaces for this Configuration is %d";
inline constexpr const char* kAlternateLimit = "Maximum allowed Alternative Settings for this interface is %d";
inline constexpr int kMaxConfigurations = 3;
inline constexpr int kMaxInterfaces = 2;
inline constexpr int kMaxAlternates = 4;
inline constexpr const char* kConfigurationValueRange = "Invalid Configuration value. please enter value between 1 and 3";
inline constexpr const char* kDuplicateInterface = "Interface Index %d is already defined, Do you want to duplicate it?";
inline constexpr const char* kSwitchSpeedQuestion = "Switching speeds will clear all previous settings";

// The Add button's text for the selected kind ("&Add Configuration" for a
// device ...); null for a kind that adds nothing.
const char* AddButtonText(int kind);
// The context menu's Add entry for the kind ("Configuration" for a device
// ...); null for a kind that adds nothing.
const char* AddEntryText(int kind);

// Whether a configuration value typed in its pane is accepted (1 to 3).
bool IsConfigurationValue(long value);

// The device pane's speed choices (text, speed code) in their order: the
// OTG dual-role kind offers only "High" and "Full".
struct SSpeedChoice
{
    const char* text;
    int speed;
};
std::vector<SSpeedChoice> SpeedChoices(int projectKind);
// The mode choices: "Real" 0, "Test" 1.
inline constexpr const char* kModeTexts[] = {"Real", "Test"};

// The other device of a high-speed/full-speed pair takes the edited one's
// mode, address and device-descriptor fields 8 to 12 (idVendor, idProduct,
// bcdDevice, iManufacturer, iProduct) and is marked as one of a pair.
// Nothing happens without a second device; returns whether it copied.
bool CopyToTwin(CAnalAdvDevModeDoc& doc, const CUSBDev& edited);

// The OTG section of the device pane, as the device holds it.
struct SOtgSection
{
    // The section is shown in the OTG dual-role kind only.
    bool shown = false;
    // The device's emulation-kind word: 0 peripheral-only, 1 OTG dual-role.
    int deviceType = 0;
    // The OTG descriptor's bmAttributes: bit 1 HNP, bit 0 SRP (B-device).
    bool hnp = false;
    bool srpB = false;
    // The device's own SRP flag (A-device).
    bool srpA = false;
    // The OTG descriptor's respond-to value: 0 data-line pulsing, 1 VBUS
    // pulsing.
    int respondTo = 0;
    // The A-device's Respond To choice: shown for a dual-role device,
    // enabled while its SRP flag is set.
    bool aDeviceShown = false;
    bool aDeviceEnabled = false;
};
// The section for a device of a project kind. In the OTG dual-role kind a
// low-speed device or one of a high-speed/full-speed pair cannot take the
// OTG role: its emulation-kind word is set to 0 (peripheral-only) first.
SOtgSection PrepareOtgSection(int projectKind, CUSBDev& device);
// One bit of the OTG descriptor's bmAttributes (0 SRP, 1 HNP) set or
// cleared, the others kept.
void SetOtgAttribute(CUSBDev& device, int bit, bool on);

} // namespace devemtree

class CDevEmTree
{
public:
    struct SNode
    {
        CObject* object = nullptr;
        devemtree::EKind kind = devemtree::kUnknown;
        CString label;
        bool expanded = false;
        SNode* parent = nullptr;
        std::vector<std::unique_ptr<SNode>> children;

        // The sibling count including this item.
        size_t Siblings() const;
    };
    // What an addition or deletion gives: the new item (or none) and the
    // message the user is shown (empty when none).
    struct SResult
    {
        SNode* node = nullptr;
        CString message;
    };

    // The project kind is the document's (0 easy, 1 OTG dual-role, 2
    // advanced).
    explicit CDevEmTree(CAnalAdvDevModeDoc& doc);
    ~CDevEmTree();

    int ProjectKind() const;
    // 7 endpoints in the easy and advanced kinds, 3 in the OTG kind.
    int EndpointLimit() const;

    const std::vector<std::unique_ptr<SNode>>& Roots() const { return m_roots; }
    // Items again from the document's devices, all expanded.
    void Rebuild();
    // The document's devices become the default device of the speed code
    // (0 high, 1 full, 2 low, 3 a high-speed device and its full-speed
    // half), each filled by AddItem; the items follow.
    void BuildDefault(int speed);
    // The item of an object; none when it has no item.
    SNode* Find(const CObject* object) const;
    // The item or its nearest ancestor of a kind; none when there is none.
    static SNode* Above(SNode* node, devemtree::EKind kind);

    // Adds the child the item's kind adds (a device a configuration, a
    // configuration an interface, an interface an alternate setting, each
    // filled down to one endpoint; an alternate setting an endpoint), or
    // refuses with the limit's message. The counts are then updated.
    SResult AddItem(SNode* item);
    // Why the item cannot be deleted (a device, or the only child of its
    // parent); empty when it can.
    CString DeleteRefusal(const SNode* item) const;
    // The question asked before a deletion.
    CString DeleteQuestion(const SNode* item) const;
    // Removes the item and its object; the following alternate settings of
    // its interface are numbered again. The counts are then updated.
    void DeleteItem(SNode* item);

    // The counts and lengths of the descriptors from what they hold; the
    // endpoints of both devices.
    int UpdateDescriptorCounts();
    // 2 expanded, 1 collapsed: toggled for every item.
    int ToggleExpandAll();
    int GetExpandMode() const { return m_nExpandMode; }

    // Whether another endpoint of the item's configuration has the number
    // in the direction (0 or 3 either, 1 OUT, 2 IN); exclude is skipped.
    bool IsEndpointAddressUsed(const SNode* item, int number, int direction, const CUSBDesEP* exclude = nullptr) const;
    // Whether another interface of the item's configuration has the number.
    bool IsInterfaceNumberUsed(const SNode* interfaceItem, int number) const;
    // The interface takes the number in all its alternate settings and is
    // labelled by it.
    void SetInterfaceNumber(SNode* interfaceItem, int number);
    // The label from the item's object.
    void Relabel(SNode* item);

private:
    SNode* addChild(SNode* parent, CObject* object, devemtree::EKind kind);
    SNode* addConfiguration(SNode* device);
    SNode* addInterface(SNode* configuration);
    SNode* addAlternate(SNode* interfaceItem, bool first);
    SNode* addEndpoint(SNode* alternate);
    void insertDevice(CUSBDev* device);

    CAnalAdvDevModeDoc& m_doc;
    std::vector<std::unique_ptr<SNode>> m_roots;
    int m_nExpandMode = 2;
};
