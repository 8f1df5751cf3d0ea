/*
 * Turns the parsed USB descriptors of a device, and the devices found by a scan, into trees of
 * plain STreeItem values, then flattens and paginates such trees for printing. Descriptor branches
 * are built top down, from configuration to interface to alternate setting to endpoint; each
 * helper fills in one item and returns it for its caller to attach. The scan tree is built by
 * recursion through the hubs' ports. The items hold text and numbers but no pointers to the device
 * objects, and no state is kept between calls.
 */
#include "app/descriptors/DescriptorTreeText.h"

#include "app/descriptors/USBDev.h"
#include "platform/CString.h"

#include <algorithm>

namespace devview {
namespace {

// The field labels of each record, in field-number order.
const char* const kDeviceLabels[] = {"Length : ",
                                     "Descriptor Type : ",
                                     "USB Version : ",
                                     "Device Class : ",
                                     "Device SubClass : ",
                                     "Device Protocol : ",
                                     "Maximum Packet Size : ",
                                     "Vendor ID : ",
                                     "Product ID : ",
                                     "Device Release Number : ",
                                     "Manufacturer Index : ",
                                     "Product Index : ",
                                     "Serial No. : ",
                                     "Number Of Configurations : "};
const char* const kConfigurationLabels[] = {"Length : ",
                                            "Descriptor Type : ",
                                            "Total Length : ",
                                            "Number of Interfaces : ",
                                            "Configuration Value : ",
                                            "Configuration Index : ",
                                            "Attributes : ",
                                            "Maximum Power : "};
// The position in the table is what ties a label to its value: entry 0 goes with field number 1,
// so "Interface : " at the end labels field 9. Reordering, inserting or dropping an entry shifts
// the labels after it onto other fields.
const char* const kAlternateLabels[] = {"Length : ",
                                        "Descriptor Type : ",
                                        "Number of Interfaces : ",
                                        "Alternative Setting : ",
                                        "EndPoints Number : ",
                                        "Interface Class : ",
                                        "Interface SubClass : ",
                                        "Interface Protocol : ",
                                        "Interface : "};
const char* const kEndpointLabels[] = {"Length : ",           "Descriptor Type : ",     "EndPoint Address : ",
                                       "Attributes : ",       "Maximum Packet Size : ", "Interval : "};
const char* const kHubLabels[] = {"Length : ",
                                  "Type : ",
                                  "Number of Ports : ",
                                  "Hub Characteristics : ",
                                  "Power On To Power Good : ",
                                  "Hub Control Current : ",
                                  "Device Removeable : ",
                                  "Port Power Control Mask : "};
const char* const kQualifierLabels[] = {"Length : ",
                                        "Descriptor Type : ",
                                        "USB Version : ",
                                        "Device Class : ",
                                        "Device Sub Class : ",
                                        "Device Protocol : ",
                                        "Maximum Packet Size : ",
                                        "Number Of Configuration : ",
                                        "Reserved : "};

// N is deduced from the label table, so the table's length alone decides how many leaves are added
// and how far the field numbers passed to GetHexText run. A longer table therefore needs a record
// that knows the extra number.
template <typename Record, size_t N>
void addFields(STreeItem& parent, const Record& record, const char* const (&labels)[N])
{
    for (size_t i = 0; i < N; ++i)
        parent.children.push_back({CString(labels[i]) + record.GetHexText(static_cast<int>(i + 1)), 0, -1, {}});
}

// "Name" alone when there is one of them, else "Name<index>".
CString branchName(const char* name, int index, int count)
{
    // Callers pass a zero-based index, so two endpoints become "EndPoint Descriptor0" and
    // "EndPoint Descriptor1", while a single one stays "EndPoint Descriptor".
    return count > 1 ? FormatString("%s%d", name, index) : CString(name);
}

STreeItem endpointItem(const CUSBDesEP& endpoint, int index, int count)
{
    // Data 0 and image -1 mark an item of the descriptor tree, which uses neither icons nor item
    // data.
    STreeItem item{branchName("EndPoint Descriptor", index, count), 0, -1, {}};
    addFields(item, endpoint, kEndpointLabels);
    return item;
}

STreeItem alternateItem(const CUSBDesAlt& alternate, int index, int count)
{
    STreeItem item{branchName("Alternative Setting ", index, count), 0, -1, {}};
    // The fields go in before the endpoints, so the leaves of the setting itself stand above its
    // child branches.
    addFields(item, alternate, kAlternateLabels);
    const int endpoints = alternate.GetNumEndpoints();
    for (int i = 0; i < endpoints; ++i) {
        // A missing endpoint is skipped without renumbering: with three expected and the second
        // absent, the branches are numbered 0 and 2.
        if (const CUSBDesEP* endpoint = alternate.GetEndpoint(i))
            item.children.push_back(endpointItem(*endpoint, i, endpoints));
    }
    return item;
}

STreeItem configurationItem(const CUSBDesCfg& configuration, int index, int count)
{
    STreeItem item{branchName("Configuration Descriptor", index, count), 0, -1, {}};
    addFields(item, configuration, kConfigurationLabels);
    const int interfaces = configuration.GetNumInterfaces();
    for (int i = 0; i < interfaces; ++i) {
        const CUSBDesInt* interface = configuration.GetInterface(i);
        if (!interface)
            continue;
        // An interface has no field leaves of its own; the branch only groups its alternate
        // settings, whose records carry the interface fields.
        STreeItem branch{branchName("Interface Descriptor", i, interfaces), 0, -1, {}};
        const int alternates = interface->GetAlternateCount();
        for (int a = 0; a < alternates; ++a) {
            if (const CUSBDesAlt* alternate = interface->GetAlternate(a))
                branch.children.push_back(alternateItem(*alternate, a, alternates));
        }
        item.children.push_back(std::move(branch));
    }
    return item;
}

// Adds the device and, for a hub, everything below it. The object's runtime type, not IsHub(),
// decides between the hub and device icons and whether ports are walked.
void addDevice(STreeItem& parent, CUSBDev& device)
{
    auto* hub = dynamic_cast<CUSBHubDev*>(&device);
    STreeItem item{device.GetVidPidText(), device.GetDeviceAddress(), hub ? ImageHub : ImageDevice, {}};
    if (hub) {
        const int ports = hub->GetPortCount();
        // Each port yields one child in port order, so position shows the port even where a
        // device's text replaces the port name. Lookup is zero-based but the label is one-based:
        // an empty index 2 reads "Port3". kEmptyPortData (500) lies above the highest USB device
        // address, 127, so it can't be mistaken for one.
        for (int i = 0; i < ports; ++i) {
            if (CUSBDev* child = hub->GetPortDevice(i))
                addDevice(item, *child);
            else
                item.children.push_back({FormatString("Port%d", i + 1), kEmptyPortData, ImageEmptyPort, {}});
        }
    }
    // The item is moved into the parent only once its subtree is complete; children added to it
    // after this would not reach the tree.
    parent.children.push_back(std::move(item));
}

// Writes a parent before its children and finishes each child's subtree before the next sibling,
// which is the top-to-bottom order of a fully expanded tree.
void addLines(std::vector<STreeLine>& lines, const STreeItem& item, int depth)
{
    lines.push_back({item.text, depth});
    for (const STreeItem& child : item.children)
        addLines(lines, child, depth + 1);
}

} // namespace

std::vector<STreeItem> DescriptorTreeItems(CUSBDev* device)
{
    std::vector<STreeItem> roots;
    if (!device)
        return roots;
    const CUSBDesDev& descriptor = *device->GetDeviceDescriptor();
    STreeItem deviceItem{"Device Descriptor", 0, -1, {}};
    addFields(deviceItem, descriptor, kDeviceLabels);
    const int configurations = descriptor.GetNumConfigurations();
    for (int i = 0; i < configurations; ++i) {
        if (const CUSBDesCfg* configuration = descriptor.GetConfiguration(i))
            deviceItem.children.push_back(configurationItem(*configuration, i, configurations));
    }
    // A hub's class descriptor stands above the device descriptor.
    if (device->IsHub()) {
        // Both the hub flag and the CUSBHubDev type are needed, as the hub descriptor is reachable
        // only through that type; otherwise the branch is left out.
        if (auto* hub = dynamic_cast<CUSBHubDev*>(device)) {
            STreeItem hubItem{"Hub Class Descriptor", 0, -1, {}};
            addFields(hubItem, *hub->GetHubDescriptor(), kHubLabels);
            roots.push_back(std::move(hubItem));
        }
    }
    roots.push_back(std::move(deviceItem));
    if (device->IsHighSpeed()) {
        STreeItem qualifier{"Device Qualifier Descriptor", 0, -1, {}};
        addFields(qualifier, *device->GetDeviceQualifier(), kQualifierLabels);
        roots.push_back(std::move(qualifier));
    }
    return roots;
}

bool DeviceTreeItems(CUSBDev* attached, STreeItem& root)
{
    // Cleared before the null check, so a caller reusing an item never keeps an old tree when the
    // result is false.
    root = STreeItem{};
    if (!attached)
        return false;
    root = STreeItem{"Exerciser", 0, ImageExerciser, {}};
    addDevice(root, *attached);
    return true;
}

std::vector<STreeLine> VisibleLines(const std::vector<STreeItem>& roots)
{
    std::vector<STreeLine> lines;
    for (const STreeItem& root : roots)
        addLines(lines, root, 0);
    return lines;
}

int PrintPageCount(int itemCount)
{
    // A negative count is treated as zero, and the result is at least 1: 0 items give 1 page, 60
    // give 2.
    return std::max(itemCount, 0) / kPrintLinesPerPage + 1;
}

std::vector<SPrintPage> PrintPages(int lineCount, int fromPage, int toPage)
{
    std::vector<SPrintPage> pages;
    // A start below 1 is raised before the range is tested and counted, so -2 to 2 gives two
    // pages, and 0 to 0 gives none.
    fromPage = std::max(fromPage, 1);
    if (toPage < fromPage)
        return pages;
    const int of = toPage - fromPage + 1;
    for (int page = fromPage; page <= toPage; ++page) {
        SPrintPage p;
        p.firstLine = (page - 1) * kPrintLinesPerPage;
        p.lineCount = std::clamp(lineCount - p.firstLine, 0, kPrintLinesPerPage);
        // Keeps the start of a page past the end at the line count, so its empty range still lies
        // within the list of lines.
        p.firstLine = std::min(p.firstLine, std::max(lineCount, 0));
        p.number = page - fromPage + 1;
        p.of = of;
        pages.push_back(p);
    }
    return pages;
}

} // namespace devview
