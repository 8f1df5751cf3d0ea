// The device view's trees as texts: the descriptor tree of one device, the
// device tree of a scan, and the page plan of the descriptor tree's
// printout.
#include "app/descriptors/DescriptorTreeText.h"
#include "app/descriptors/USBDev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using devview::STreeItem;

// The tree as indented lines ("  " per level), one string each.
std::vector<std::string> Lines(const std::vector<STreeItem>& roots)
{
    // Depth 0 gives no indent and depth 2 gives four spaces, so one comparison of strings checks
    // both the text and the nesting of a tree.
    std::vector<std::string> lines;
    for (const devview::STreeLine& line : devview::VisibleLines(roots))
        lines.push_back(std::string(2 * line.depth, ' ') + line.text.str());
    return lines;
}

// Keeps the lines that name a branch and drops the fields, telling them apart by the " : " between
// a field's label and value. "Alternative Setting 0" stays and "Alternative Setting : 00" goes.
// The indent is kept, so the nesting is still compared. A branch whose text held " : " would be
// lost here.
std::vector<std::string> Branches(const std::vector<STreeItem>& roots)
{
    std::vector<std::string> names;
    for (const std::string& line : Lines(roots))
        if (line.find(" : ") == std::string::npos)
            names.push_back(line);
    return names;
}

// A device with one configuration of one interface with one alternate
// setting of two endpoints (0x82 bulk IN, 0x01 bulk OUT); bcdUSB 0x0110.
void FillDevice(CUSBDev& device)
{
    // Words are stored low byte first: 0x10, 0x01 is USB version 0110, 0xB4, 0x04 is vendor 04b4
    // and 0x02, 0x10 is product 1002. The string indexes 1, 2, 3 differ so that swapped fields
    // show up. The last byte announces the one configuration added below.
    const BYTE descriptor[18] = {18, 1, 0x10, 0x01, 0, 0, 0, 64, 0xB4, 0x04, 0x02, 0x10, 0, 1, 1, 2, 3, 1};
    device.GetDeviceDescriptor()->Parse(descriptor, 18);
    // The total length in bytes 2 and 3 must match the array: 9 for the configuration, 9 for the
    // interface and 7 for each of two endpoints make 32. Change it along with the data when a
    // descriptor is added.
    const BYTE configuration[] = {9, 2, 32, 0, 1, 1, 0, 0x80, 50,  9,    4, 0, 0, 2, 8, 6,
                                  0x50, 0, 7, 5, 0x82, 2, 64, 0, 0, 7, 5, 0x01, 2, 64, 0, 0};
    // The size is the full 32 bytes, the same as the total length the data announces.
    WORD remaining = sizeof configuration;
    device.GetDeviceDescriptor()->AddConfiguration()->Parse(configuration, remaining);
}

TEST(DescriptorTreeText, ADeviceShowsEveryFieldUnderItsBranch)
{
    // Speeds 1, 1 make a full-speed device, so the device descriptor is the only root; the next
    // test uses 0, 0 for high speed.
    CUSBDev device(1, 1);
    FillDevice(device);
    // Values are hexadecimal without a prefix: length 18 reads 12, packet size 64 reads 40 and
    // power 50 reads 32. Bytes take two digits and words four, but an endpoint address is one
    // digit without its direction bit, so 0x82 reads 2. A lone alternate setting has no number and
    // its branch text ends in a space, while the endpoints are numbered from 0.
    const std::vector<std::string> expected = {
        "Device Descriptor",
        "  Length : 12",
        "  Descriptor Type : 01",
        "  USB Version : 0110",
        "  Device Class : 00",
        "  Device SubClass : 00",
        "  Device Protocol : 00",
        "  Maximum Packet Size : 40",
        "  Vendor ID : 04b4",
        "  Product ID : 1002",
        "  Device Release Number : 0100",
        "  Manufacturer Index : 01",
        "  Product Index : 02",
        "  Serial No. : 03",
        "  Number Of Configurations : 01",
        "  Configuration Descriptor",
        "    Length : 09",
        "    Descriptor Type : 02",
        "    Total Length : 0020",
        "    Number of Interfaces : 01",
        "    Configuration Value : 01",
        "    Configuration Index : 00",
        "    Attributes : 80",
        "    Maximum Power : 32",
        "    Interface Descriptor",
        "      Alternative Setting ",
        "        Length : 09",
        "        Descriptor Type : 04",
        "        Number of Interfaces : 00",
        "        Alternative Setting : 00",
        "        EndPoints Number : 02",
        "        Interface Class : 08",
        "        Interface SubClass : 06",
        "        Interface Protocol : 50",
        "        Interface : 00",
        "        EndPoint Descriptor0",
        "          Length : 07",
        "          Descriptor Type : 05",
        "          EndPoint Address : 2",
        "          Attributes : 02",
        "          Maximum Packet Size : 0040",
        "          Interval : 00",
        "        EndPoint Descriptor1",
        "          Length : 07",
        "          Descriptor Type : 05",
        "          EndPoint Address : 1",
        "          Attributes : 02",
        "          Maximum Packet Size : 0040",
        "          Interval : 00",
    };
    // The whole list is compared, so a missing, extra or reordered line fails as well as a wrong
    // value.
    EXPECT_EQ(Lines(devview::DescriptorTreeItems(&device)), expected);
    EXPECT_TRUE(devview::DescriptorTreeItems(nullptr).empty());
}

// Which roots and branches a device gets, by its kind and by what its
// records hold.
TEST(DescriptorTreeText, RootsAndBranchesFollowTheDeviceKindAndItsCounts)
{
    // A full-speed device: no qualifier whatever its qualifier record holds.
    CUSBDev full(1, 1);
    FillDevice(full);
    // Fields count from 1, so this sets the qualifier's length to 10, the size of a real
    // qualifier. The device descriptor must still be the only root.
    full.GetDeviceQualifier()->SetField(1, 10);
    EXPECT_EQ(devview::DescriptorTreeItems(&full).size(), 1u);

    // High speed: the qualifier root last, with its nine items.
    CUSBDev high(0, 0);
    // Nothing is put into the qualifier record here: the speed alone must bring its root into the
    // tree.
    FillDevice(high);
    const auto highRoots = devview::DescriptorTreeItems(&high);
    // An assertion rather than an expectation, because the lines below index the second root.
    ASSERT_EQ(highRoots.size(), 2u);
    EXPECT_EQ(highRoots[1].text, CString("Device Qualifier Descriptor"));
    ASSERT_EQ(highRoots[1].children.size(), 9u);
    // A search for the label that may only match at position 0 is a "starts with" test; the value
    // after the label is left open.
    EXPECT_EQ(highRoots[1].children[7].text.str().rfind("Number Of Configuration : ", 0), 0u);
    EXPECT_EQ(highRoots[1].children[8].text.str().rfind("Reserved : ", 0), 0u);

    // A hub: its class descriptor above the device descriptor.
    CUSBHubDev hub(1, 1);
    FillDevice(hub);
    // Field 4 is the device class, after length, type and USB version, and 9 is the USB class code
    // of hubs.
    hub.GetDeviceDescriptor()->SetField(4, 9);
    // Four ports, characteristics 0xA9, 0x00 read as 00a9, then 50 and 100, which appear as 32 and
    // 64. The closing mask byte 0xFF is shown with four digits as 00ff.
    const BYTE hubClass[9] = {9, 0x29, 4, 0xA9, 0x00, 50, 100, 0x00, 0xFF};
    hub.GetHubDescriptor()->Parse(hubClass, 9);
    const auto hubRoots = devview::DescriptorTreeItems(&hub);
    ASSERT_EQ(hubRoots.size(), 2u);
    EXPECT_EQ(hubRoots[0].text, CString("Hub Class Descriptor"));
    EXPECT_EQ(hubRoots[1].text, CString("Device Descriptor"));
    std::vector<std::string> hubItems;
    for (const STreeItem& item : hubRoots[0].children)
        hubItems.push_back(item.text.str());
    EXPECT_EQ(hubItems, (std::vector<std::string>{"Length : 09", "Type : 29", "Number of Ports : 04",
                                                  "Hub Characteristics : 00a9", "Power On To Power Good : 32",
                                                  "Hub Control Current : 64", "Device Removeable : 00",
                                                  "Port Power Control Mask : 00ff"}));

    // Two configurations announced, one held: one branch, numbered.
    CUSBDev two(1, 1);
    FillDevice(two);
    // The announced count decides whether the branch gets a number and the held records decide how
    // many branches there are. With 2 announced and 1 held, "Configuration Descriptor0" appears
    // alone.
    two.GetDeviceDescriptor()->SetNumConfigurations(2);
    // An interface of two alternate settings: both numbered.
    CUSBDesInt* interface = two.GetDeviceDescriptor()->GetConfiguration(0)->GetInterface(0);
    // The added setting has no endpoints, so "Alternative Setting 1" ends the list with no branch
    // below it.
    interface->AddAlternate();
    EXPECT_EQ(Branches(devview::DescriptorTreeItems(&two)),
              (std::vector<std::string>{"Device Descriptor", "  Configuration Descriptor0", "    Interface Descriptor",
                                        "      Alternative Setting 0", "        EndPoint Descriptor0",
                                        "        EndPoint Descriptor1", "      Alternative Setting 1"}));
}

// The scan of a five-port full-speed hub with devices on ports 2 and 5.
TEST(DescriptorTreeText, TheDeviceTreeShowsHubsPortsAndDevices)
{
    auto hub = std::make_unique<CUSBHubDev>(1, 1);
    hub->SetDeviceAddress(2);
    hub->GetDeviceDescriptor()->SetField(4, 9);
    hub->GetDeviceDescriptor()->SetVendorId(0x0451);
    hub->GetDeviceDescriptor()->SetProductId(0x2046);
    // The third byte sets five ports, and the hub's item must get exactly that many children.
    const BYTE hubClass[9] = {9, 0x29, 5, 0xA9, 0x00, 50, 100, 0x00, 0xFF};
    hub->GetHubDescriptor()->Parse(hubClass, 9);
    // Ports are written as the tree labels them, from 1, but SetPortDevice takes an index from 0:
    // port 2 goes to index 1.
    for (const auto& [port, address, product] : {std::tuple{2, 3, 0x1002}, std::tuple{5, 4, 0x2002}}) {
        auto device = std::make_unique<CUSBDev>(1, 1);
        device->SetDeviceAddress(static_cast<BYTE>(address));
        device->GetDeviceDescriptor()->SetVendorId(0x04B4);
        device->GetDeviceDescriptor()->SetProductId(static_cast<WORD>(product));
        // The hub takes ownership here and the local pointer is empty afterwards, so the address
        // and IDs have to be set before this call.
        hub->SetPortDevice(port - 1, std::move(device));
    }
    STreeItem root;
    ASSERT_TRUE(devview::DeviceTreeItems(hub.get(), root));
    // A device's line stands in place of its port's label, so Port2 and Port5 are missing. IDs
    // lose their leading zeros: 0x0451 reads 451.
    EXPECT_EQ(Lines({root}), (std::vector<std::string>{"Exerciser", "  VID=451 PID=2046", "    Port1",
                                                       "    VID=4b4 PID=1002", "    Port3", "    Port4",
                                                       "    VID=4b4 PID=2002"}));
    // An item's data is the device address for hubs and devices, 0 for the root and 500 for an
    // empty port. USB addresses end at 127, so 500 cannot clash with a device.
    EXPECT_EQ(root.data, 0u);
    EXPECT_EQ(root.image, devview::ImageExerciser);
    const STreeItem& hubItem = root.children.at(0);
    EXPECT_EQ(hubItem.data, 2u);
    EXPECT_EQ(hubItem.image, devview::ImageHub);
    const std::vector<std::pair<unsigned, int>> ports = {{500, devview::ImageEmptyPort},
                                                         {3, devview::ImageDevice},
                                                         {500, devview::ImageEmptyPort},
                                                         {500, devview::ImageEmptyPort},
                                                         {4, devview::ImageDevice}};
    ASSERT_EQ(hubItem.children.size(), ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(hubItem.children[i].data, ports[i].first) << i;
        EXPECT_EQ(hubItem.children[i].image, ports[i].second) << i;
    }
    // The root filled above is passed again on purpose: a null hub must return false and also
    // clear the old children.
    EXPECT_FALSE(devview::DeviceTreeItems(nullptr, root));
    EXPECT_TRUE(root.children.empty());
}

// 55 lines a page; a range that starts past page 1 prints that page's lines
// and numbers its pages from 1.
TEST(DescriptorTreeText, PrintPagesTakeTheLinesOfTheirPageNumbers)
{
    // An empty tree still counts as one page. 54 lines fit on one page, and 120 lines need three,
    // of 55, 55 and 10.
    EXPECT_EQ(devview::PrintPageCount(0), 1);
    EXPECT_EQ(devview::PrintPageCount(54), 1);
    EXPECT_EQ(devview::PrintPageCount(120), 3);
    struct SCase
    {
        // Both page numbers count from 1 and the range includes its last page.
        int lines, from, to;
        std::vector<std::vector<int>> pages;  // first line, line count, number, of
    };
    const SCase cases[] = {
        {120, 1, 3, {{0, 55, 1, 3}, {55, 55, 2, 3}, {110, 10, 3, 3}}},
        {120, 2, 3, {{55, 55, 1, 2}, {110, 10, 2, 2}}},
        {120, 3, 3, {{110, 10, 1, 1}}},
        {10, 1, 1, {{0, 10, 1, 1}}},
        {10, 2, 1, {}},
    };
    // Each page is flattened to four integers in the order the table uses, so that the vectors
    // compare directly.
    for (const SCase& c : cases) {
        std::vector<std::vector<int>> got;
        for (const devview::SPrintPage& p : devview::PrintPages(c.lines, c.from, c.to))
            got.push_back({p.firstLine, p.lineCount, p.number, p.of});
        EXPECT_EQ(got, c.pages) << c.lines << " " << c.from << "-" << c.to;
    }
}

} // namespace
