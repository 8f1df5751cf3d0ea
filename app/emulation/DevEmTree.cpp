/*
 * Keeps a tree of items in step with the USB descriptor objects of a document and supplies the
 * labels, limits and messages that go with them. Rebuild makes items for descriptors that exist,
 * while BuildDefault and AddItem create the descriptor object first and then its item through
 * addChild, which labels it. AddItem fills each new branch down to one endpoint; DeleteItem
 * removes the object and then the item. A successful change ends by updating the descriptor
 * counts. Items own their child items but hold plain pointers to descriptors, so descriptors added
 * or removed by other means call for a Rebuild.
 */
#include "app/emulation/DevEmTree.h"

#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmStructure.h"

#include <algorithm>

namespace devemtree {

// The casts are tried in turn and the first that succeeds decides. A cast also succeeds for a
// derived class, so a class added later must be tested ahead of its base. Null and classes not
// listed both give kUnknown.
EKind KindOf(const CObject* object)
{
    // A qualifier and an other-speed configuration are tested before the
    // classes they resemble.
    if (!object)
        return kUnknown;
    if (dynamic_cast<const CUSBDesDevQualifier*>(object))
        return kQualifier;
    if (dynamic_cast<const CUSBDev*>(object))
        return kDevice;
    if (dynamic_cast<const CUSBDesOtherSpeedCfg*>(object))
        return kOtherSpeed;
    if (dynamic_cast<const CUSBDesCfg*>(object))
        return kConfiguration;
    if (dynamic_cast<const CUSBDesInt*>(object))
        return kInterface;
    if (dynamic_cast<const CUSBDesAlt*>(object))
        return kAlternate;
    if (dynamic_cast<const CUSBDesEP*>(object))
        return kEndpoint;
    return kUnknown;
}

const char* KindName(int kind)
{
    // The order of the names must follow EKind, since the kind is the index. Numbers outside the
    // range fall back to the last entry, so callers may pass an unchecked kind.
    static const char* const names[kKindCount] = {"Device",    "Qualifier",           "Other Speed", "Configuration",
                                                  "Interface", "Alternative Setting", "Endpoint",    "Unkown"};
    return names[kind >= 0 && kind < kKindCount ? kind : kUnknown];
}

CString DeviceLabel(int speed)
{
    static const char* const labels[] = {"Device - High Speed", "Device - Full Speed", "Device - Low Speed"};
    // Only the speed codes of a single device have a label. Code 3, which SpeedChoices uses for a
    // high-speed/full-speed pair, gives an empty string.
    return speed >= 0 && speed <= 2 ? CString(labels[speed]) : CString();
}

CString ConfigurationLabel(int value)
{
    return FormatString("Configuration %d", value);
}

CString InterfaceLabel(int number)
{
    return FormatString("Interface %d", number);
}

CString AlternateLabel(int index)
{
    return FormatString("Alternative Setting %d", index);
}

CString EndpointLabel(const CUSBDesEP& endpoint)
{
    // The index is the transfer type as bmAttributes codes it: 0 control, 1 isochronous, 2 bulk, 3
    // interrupt. Type 2 on an IN endpoint gives "Endpoint (Bulk-In)".
    static const char* const types[] = {"Control", "Iso", "Bulk", "Interrupt"};
    return FormatString("Endpoint (%s-%s)", types[endpoint.GetTransferType()], endpoint.IsIn() ? "In" : "Out");
}

const char* AddButtonText(int kind)
{
    // These four kinds are the ones AddItem can extend, and AddEntryText repeats the same list. A
    // kind added to one of the three belongs in all of them. The ampersand marks the keyboard
    // mnemonic of the button.
    switch (kind) {
    case kDevice: return "&Add Configuration";
    case kConfiguration: return "&Add Interface";
    case kInterface: return "&Add Alternative Setting";
    case kAlternate: return "&Add Endpoint";
    default: return nullptr;
    }
}

const char* AddEntryText(int kind)
{
    switch (kind) {
    case kDevice: return "Configuration";
    case kConfiguration: return "Interface";
    case kInterface: return "Alternative Setting";
    case kAlternate: return "Endpoint";
    default: return nullptr;
    }
}

bool IsConfigurationValue(long value)
{
    // The upper bound equals kMaxConfigurations, so the values that addConfiguration hands out,
    // which are counts from 1 to 3, pass as well.
    return value >= 1 && value <= 3;
}

std::vector<SSpeedChoice> SpeedChoices(int projectKind)
{
    if (projectKind == CAnalAdvDevModeDoc::KindOtg)
        return {{"High", 0}, {"Full", 1}};
    // Code 3 asks for a pair of devices and is no speed of a single one: insertDevice skips a
    // device whose speed is above 2.
    return {{"High\\Full", 3}, {"High", 0}, {"Full", 1}, {"Low", 2}};
}

bool CopyToTwin(CAnalAdvDevModeDoc& doc, const CUSBDev& edited)
{
    CUSBDev* first = doc.GetFirstDevice();
    CUSBDev* second = doc.GetSecondDevice();
    if (!first || !second)
        return false;
    // The twin is found by comparing addresses, so edited must be one of the document's two
    // devices itself. A copy of the second device would match neither and make the second its own
    // source's bystander while the first is overwritten.
    CUSBDev* twin = &edited == first ? second : first;
    twin->SetDeviceMode(edited.GetDeviceMode());
    twin->SetDeviceAddress(edited.GetDeviceAddress());
    // Type 1 marks the half of a pair; PrepareOtgSection tests for a nonzero type to keep such a
    // device out of the OTG role.
    twin->SetDeviceType(1);
    // Field numbers count from 1 in descriptor order, so 8 is idVendor and 12 is iProduct. Fields
    // outside this range, such as bcdUSB and the configuration count, stay as the twin has them.
    for (int field = 8; field <= 12; ++field)
        twin->GetDeviceDescriptor()->SetField(field, static_cast<WORD>(edited.GetDeviceDescriptor()->GetField(field)));
    return true;
}

SOtgSection PrepareOtgSection(int projectKind, CUSBDev& device)
{
    // Outside the OTG kind the section goes back with its defaults, hidden and all off, and the
    // device is left untouched.
    SOtgSection section;
    if (projectKind != CAnalAdvDevModeDoc::KindOtg)
        return section;
    section.shown = true;
    // This may change the device although the caller only asks for a view of it. It has to come
    // before the reads below, because section.deviceType is taken from the word being reset and
    // decides whether the A-device choice is shown.
    if (device.GetDeviceSpeed() == SpeedLow || device.GetDeviceType() != 0)
        device.SetOtgDeviceType(0);
    const BYTE attributes = device.GetOTGDescriptor()->GetAttributes();
    // Any stored value other than 1 is reported as 0, so the result can serve directly as a
    // two-way choice.
    section.deviceType = device.GetOtgDeviceType() == 1 ? 1 : 0;
    section.srpB = (attributes & 1) != 0;
    section.hnp = (attributes & 2) != 0;
    // The A-device's SRP flag comes from the device's own option, while srpB above comes from the
    // descriptor. The two can differ, and SetOtgAttribute changes only the descriptor's.
    section.srpA = device.GetOtgOption() != 0;
    section.respondTo = device.GetOTGDescriptor()->GetValue() != 0 ? 1 : 0;
    section.aDeviceShown = section.deviceType == 1;
    section.aDeviceEnabled = section.aDeviceShown && section.srpA;
    return section;
}

void SetOtgAttribute(CUSBDev& device, int bit, bool on)
{
    CUSBDesOTG* otg = device.GetOTGDescriptor();
    // Bit 1 gives the mask 2: attributes of 1 become 3 when it is switched on, and 3 becomes 1
    // when it is switched off. The casts bring the results back to a byte after integer promotion.
    const BYTE mask = static_cast<BYTE>(1u << bit);
    const BYTE attributes = on ? static_cast<BYTE>(otg->GetAttributes() | mask)
                               : static_cast<BYTE>(otg->GetAttributes() & ~mask);
    otg->SetFieldValue(3, attributes);
}

} // namespace devemtree

using namespace devemtree;

size_t CDevEmTree::SNode::Siblings() const
{
    // A root has no parent and counts as 1 even when a second device stands beside it.
    return parent ? parent->children.size() : 1;
}

CDevEmTree::CDevEmTree(CAnalAdvDevModeDoc& doc) : m_doc(doc) {}

CDevEmTree::~CDevEmTree() = default;

int CDevEmTree::ProjectKind() const
{
    return m_doc.GetEmulationKind();
}

int CDevEmTree::EndpointLimit() const
{
    return CDevEmStructure::EndpointLimit(ProjectKind());
}

// Creates the item for an object that already exists and hangs it under the parent, or among the
// roots when the parent is null. The returned pointer stays valid while the lists grow, because
// each item is held by its own unique_ptr; it ends when the item is erased or the roots are
// cleared.
CDevEmTree::SNode* CDevEmTree::addChild(SNode* parent, CObject* object, EKind kind)
{
    auto node = std::make_unique<SNode>();
    node->object = object;
    node->kind = kind;
    node->parent = parent;
    node->expanded = true;
    // The plain pointer is taken before the move below, which leaves node empty.
    SNode* raw = node.get();
    (parent ? parent->children : m_roots).push_back(std::move(node));
    // Labelling comes after the insertion because an alternate setting finds its index by
    // searching for itself among its parent's children.
    Relabel(raw);
    return raw;
}

void CDevEmTree::Relabel(SNode* item)
{
    switch (item->kind) {
    case kDevice:
        item->label = DeviceLabel(static_cast<CUSBDev*>(item->object)->GetDeviceSpeed());
        break;
    case kConfiguration:
        // Byte 5 of a configuration descriptor is bConfigurationValue. addConfiguration writes it
        // as field 5; offset and field number agree here because wTotalLength, the third field,
        // takes two bytes.
        item->label = ConfigurationLabel(static_cast<CUSBDesCfg*>(item->object)->GetBytes()[5]);
        break;
    case kInterface: {
        const CUSBDesAlt* first = static_cast<CUSBDesInt*>(item->object)->GetAlternate(0);
        // An interface without an alternate setting yet shows 0 until its
        // first one gives it its number.
        item->label = InterfaceLabel(first ? first->GetInterfaceNumber() : 0);
        break;
    }
    case kAlternate: {
        const auto& siblings = item->parent->children;
        const auto at = std::find_if(siblings.begin(), siblings.end(), [item](const auto& n) { return n.get() == item; });
        item->label = AlternateLabel(static_cast<int>(at - siblings.begin()));
        break;
    }
    case kEndpoint:
        item->label = EndpointLabel(*static_cast<CUSBDesEP*>(item->object));
        break;
    default:
        break;
    }
}

void CDevEmTree::insertDevice(CUSBDev* device)
{
    // A missing second device arrives here as null, so Rebuild can pass both devices without a
    // test of its own.
    if (!device || device->GetDeviceSpeed() > 2)
        return;
    SNode* deviceItem = addChild(nullptr, device, kDevice);
    CUSBDesDev* descriptor = device->GetDeviceDescriptor();
    for (int c = 0; c < descriptor->GetConfigurationCount(); ++c) {
        CUSBDesCfg* configuration = descriptor->GetConfiguration(c);
        SNode* configurationItem = addChild(deviceItem, configuration, kConfiguration);
        for (int i = 0; i < configuration->GetInterfaceCount(); ++i) {
            CUSBDesInt* itf = configuration->GetInterface(i);
            SNode* interfaceItem = addChild(configurationItem, itf, kInterface);
            for (int a = 0; a < itf->GetAlternateCount(); ++a) {
                CUSBDesAlt* alternate = itf->GetAlternate(a);
                SNode* alternateItem = addChild(interfaceItem, alternate, kAlternate);
                for (int e = 0; e < alternate->GetEndpointCount(); ++e)
                    addChild(alternateItem, alternate->GetEndpoint(e), kEndpoint);
            }
        }
    }
}

void CDevEmTree::Rebuild()
{
    // This destroys the old items, so pointers from Find or AddItem must not be used afterwards;
    // look the objects up again with Find.
    m_roots.clear();
    insertDevice(m_doc.GetFirstDevice());
    insertDevice(m_doc.GetSecondDevice());
    UpdateDescriptorCounts();
    m_nExpandMode = 2;
}

void CDevEmTree::BuildDefault(int speed)
{
    m_roots.clear();
    m_doc.LoadDefaultDevice(speed);
    for (CUSBDev* device : {m_doc.GetFirstDevice(), m_doc.GetSecondDevice()}) {
        if (!device)
            continue;
        // The configurations that came with the default device are dropped so that AddItem builds
        // the only one, with an interface, an alternate setting and an endpoint.
        device->GetDeviceDescriptor()->RemoveAllConfigurations();
        // The descriptor's speed is set before AddItem creates anything below it.
        device->GetDeviceDescriptor()->SetSpeed(device->GetDeviceSpeed());
        AddItem(addChild(nullptr, device, kDevice));
    }
    UpdateDescriptorCounts();
    m_nExpandMode = 2;
}

CDevEmTree::SNode* CDevEmTree::Find(const CObject* object) const
{
    // An explicit stack replaces recursion. The order of the visit does not matter as long as an
    // object has one item.
    std::vector<SNode*> stack;
    for (const auto& root : m_roots)
        stack.push_back(root.get());
    while (!stack.empty()) {
        SNode* node = stack.back();
        stack.pop_back();
        if (node->object == object)
            return node;
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return nullptr;
}

CDevEmTree::SNode* CDevEmTree::Above(SNode* node, EKind kind)
{
    while (node && node->kind != kind)
        node = node->parent;
    return node;
}

int CDevEmTree::UpdateDescriptorCounts()
{
    // The returned endpoint total is what AddItem compares with EndpointLimit before it creates
    // anything.
    return CDevEmStructure(m_doc).UpdateDescriptorCounts();
}

CDevEmTree::SNode* CDevEmTree::addConfiguration(SNode* device)
{
    CUSBDev* dev = static_cast<CUSBDev*>(device->object);
    CUSBDesDev* descriptor = dev->GetDeviceDescriptor();
    CUSBDesCfg* configuration = descriptor->AddConfiguration();
    configuration->SetSpeed(dev->GetDeviceSpeed());
    // The count is read after AddConfiguration, so the first configuration gets the value 1 and
    // the second 2. The value must be written before addChild, which reads it back for the label.
    configuration->SetFieldValue(5, static_cast<DWORD>(descriptor->GetConfigurationCount()));
    return addChild(device, configuration, kConfiguration);
}

CDevEmTree::SNode* CDevEmTree::addInterface(SNode* configuration)
{
    auto* cfg = static_cast<CUSBDesCfg*>(configuration->object);
    CUSBDesInt* itf = cfg->AddInterface();
    itf->SetSpeed(cfg->GetSpeed());
    // The item is labelled 0 at this point, as it has no alternate setting; addAlternate with
    // first set then gives the real number and label.
    return addChild(configuration, itf, kInterface);
}

CDevEmTree::SNode* CDevEmTree::addAlternate(SNode* interfaceItem, bool first)
{
    auto* itf = static_cast<CUSBDesInt*>(interfaceItem->object);
    // The count is taken before the addition, so it is the index of the new setting: 0 for the
    // first.
    const int index = itf->GetAlternateCount();
    CUSBDesAlt* alternate = itf->AddAlternate();
    alternate->SetSpeed(itf->GetSpeed());
    alternate->SetFieldValue(4, static_cast<DWORD>(index)); // bAlternateSetting
    if (first) {
        // The smallest of 0 and 1 that no other interface of the
        // configuration uses; 2 when both are.
        int number = 0;
        while (number < 2 && IsInterfaceNumberUsed(interfaceItem, number))
            ++number;
        // The new alternate setting already belongs to the interface here, so SetInterfaceNumber
        // reaches it along with the label.
        SetInterfaceNumber(interfaceItem, number);
    } else if (index > 0) {
        // All alternate settings of an interface carry one bInterfaceNumber, so a later setting
        // copies it from the first.
        alternate->SetFieldValue(3, itf->GetAlternate(0)->GetInterfaceNumber());
    }
    return addChild(interfaceItem, alternate, kAlternate);
}

CDevEmTree::SNode* CDevEmTree::addEndpoint(SNode* alternate)
{
    const int limit = EndpointLimit();
    int number = 1;
    // Takes the lowest number that no endpoint of the configuration uses in either direction. With
    // 1 and 2 in use the result is 3. The search ends at the limit, and it runs before the new
    // endpoint exists so that this one cannot count itself.
    while (number < limit && IsEndpointAddressUsed(alternate, number, 0))
        ++number;
    SNode* device = Above(alternate, kDevice);
    const BYTE speed = device ? static_cast<CUSBDev*>(device->object)->GetDeviceSpeed() : 3;
    CUSBDesEP* endpoint = static_cast<CUSBDesAlt*>(alternate->object)->AddEndpoint();
    endpoint->SetNumber(number);
    endpoint->SetSpeedDefaults(speed);
    return addChild(alternate, endpoint, kEndpoint);
}

CDevEmTree::SResult CDevEmTree::AddItem(SNode* item)
{
    SResult result;
    if (!item)
        return result;
    const int limit = EndpointLimit();
    // The test holds for every kind, since each addition brings exactly one new endpoint. It runs
    // before any change, so a refusal leaves tree and descriptors as they were.
    if (UpdateDescriptorCounts() >= limit) {
        result.message = FormatString(kEndpointLimit, limit);
        return result;
    }
    switch (item->kind) {
    case kDevice: {
        auto* dev = static_cast<CUSBDev*>(item->object);
        if (dev->GetDeviceDescriptor()->GetConfigurationCount() >= kMaxConfigurations) {
            result.message = FormatString(kConfigurationLimit, kMaxConfigurations);
            return result;
        }
        result.node = addConfiguration(item);
        // The calls nest from the inside out: interface, first alternate setting, endpoint. Each
        // returns the item that the next one hangs its object under, while result.node stays the
        // configuration the user asked for.
        addEndpoint(addAlternate(addInterface(result.node), true));
        break;
    }
    case kConfiguration:
        if (item->children.size() >= static_cast<size_t>(kMaxInterfaces)) {
            result.message = FormatString(kInterfaceLimit, kMaxInterfaces);
            return result;
        }
        result.node = addInterface(item);
        addEndpoint(addAlternate(result.node, true));
        break;
    case kInterface:
        if (item->children.size() >= static_cast<size_t>(kMaxAlternates)) {
            result.message = FormatString(kAlternateLimit, kMaxAlternates);
            return result;
        }
        result.node = addAlternate(item, false);
        addEndpoint(result.node);
        break;
    case kAlternate:
        result.node = addEndpoint(item);
        break;
    default:
        return result;
    }
    item->expanded = true;
    UpdateDescriptorCounts();
    return result;
}

CString CDevEmTree::DeleteRefusal(const SNode* item) const
{
    // Null is refused too and named by the kUnknown text. DeleteItem uses this same test, so the
    // message and the actual refusal cannot drift apart.
    if (!item || item->kind == kDevice || item->Siblings() < 2)
        return CString("You have not permission to delete this ") + KindName(item ? item->kind : kUnknown) +
               " Descriptor.";
    return CString();
}

CString CDevEmTree::DeleteQuestion(const SNode* item) const
{
    return CString("Do you want to delete the ") + KindName(item ? item->kind : kUnknown) + " Descriptor.";
}

void CDevEmTree::DeleteItem(SNode* item)
{
    if (!item || !item->parent || !DeleteRefusal(item).IsEmpty())
        return;
    SNode* parent = item->parent;
    // The descriptor goes first, because its pointer is read from the item, which the erase below
    // destroys. A kind without a case returns before either is touched.
    switch (item->kind) {
    case kConfiguration:
        static_cast<CUSBDev*>(parent->object)
            ->GetDeviceDescriptor()
            ->RemoveConfiguration(static_cast<CUSBDesCfg*>(item->object));
        break;
    case kInterface:
        static_cast<CUSBDesCfg*>(parent->object)->RemoveInterface(static_cast<CUSBDesInt*>(item->object));
        break;
    case kAlternate:
        static_cast<CUSBDesInt*>(parent->object)->RemoveAlternate(static_cast<CUSBDesAlt*>(item->object));
        break;
    case kEndpoint:
        static_cast<CUSBDesAlt*>(parent->object)->RemoveEndpoint(static_cast<CUSBDesEP*>(item->object));
        break;
    default:
        return;
    }
    auto& siblings = parent->children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [item](const auto& n) { return n.get() == item; }));
    if (parent->kind == kInterface) {
        // The alternate settings after it move up one index.
        for (size_t a = 0; a < siblings.size(); ++a) {
            // With settings 0, 1 and 2, deleting 1 leaves the old 2 in slot 1; its
            // bAlternateSetting and its label both become 1.
            static_cast<CUSBDesAlt*>(siblings[a]->object)->SetFieldValue(4, static_cast<DWORD>(a));
            Relabel(siblings[a].get());
        }
    }
    UpdateDescriptorCounts();
}

int CDevEmTree::ToggleExpandAll()
{
    m_nExpandMode = m_nExpandMode == 2 ? 1 : 2;
    std::vector<SNode*> stack;
    for (const auto& root : m_roots)
        stack.push_back(root.get());
    while (!stack.empty()) {
        SNode* node = stack.back();
        stack.pop_back();
        // The flag is set on every item, so expansions made one by one are overwritten.
        node->expanded = m_nExpandMode == 2;
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return m_nExpandMode;
}

bool CDevEmTree::IsEndpointAddressUsed(const SNode* item, int number, int direction, const CUSBDesEP* exclude) const
{
    // The cast is needed because Above takes a plain pointer; the result is only read. An item
    // above the configuration level has no configuration to search and gives false.
    const SNode* configuration = Above(const_cast<SNode*>(item), kConfiguration);
    if (!configuration)
        return false;
    // The search goes through the descriptor objects rather than the items, over every interface
    // and alternate setting of this one configuration. Other configurations may use the same
    // numbers.
    const auto* cfg = static_cast<const CUSBDesCfg*>(configuration->object);
    for (int i = 0; i < cfg->GetInterfaceCount(); ++i) {
        const CUSBDesInt* itf = cfg->GetInterface(i);
        for (int a = 0; a < itf->GetAlternateCount(); ++a) {
            const CUSBDesAlt* alternate = itf->GetAlternate(a);
            for (int e = 0; e < alternate->GetEndpointCount(); ++e) {
                const CUSBDesEP* endpoint = alternate->GetEndpoint(e);
                if (endpoint == exclude || endpoint->GetNumber() != number)
                    continue;
                if (direction == 0 || direction == 3 || (direction == 1 && !endpoint->IsIn()) ||
                    (direction == 2 && endpoint->IsIn()))
                    return true;
            }
        }
    }
    return false;
}

bool CDevEmTree::IsInterfaceNumberUsed(const SNode* interfaceItem, int number) const
{
    const SNode* configuration = interfaceItem ? interfaceItem->parent : nullptr;
    if (!configuration)
        return false;
    for (const auto& other : configuration->children) {
        if (other.get() == interfaceItem)
            continue;
        // Looking at the first alternate setting is enough, since the others share its number. An
        // interface without one holds no number yet and is passed over.
        const CUSBDesAlt* first = static_cast<const CUSBDesInt*>(other->object)->GetAlternate(0);
        if (first && first->GetInterfaceNumber() == number)
            return true;
    }
    return false;
}

void CDevEmTree::SetInterfaceNumber(SNode* interfaceItem, int number)
{
    auto* itf = static_cast<CUSBDesInt*>(interfaceItem->object);
    for (int a = 0; a < itf->GetAlternateCount(); ++a)
        itf->GetAlternate(a)->SetFieldValue(3, static_cast<DWORD>(number));
    interfaceItem->label = InterfaceLabel(number);
}
