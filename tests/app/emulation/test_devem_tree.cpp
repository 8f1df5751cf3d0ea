// The Device Structure page's tree without a display: labels, additions
// within the board's limits, deletions and the numbering they leave, the
// free interface and endpoint numbers, the counts, the twin copy of a
// high-speed/full-speed pair and the editor's vocabulary.
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using DevEmTreeNode = CDevEmTree::SNode;

// The labels of the items, depth first, indented two blanks a level.
std::vector<std::string> TreeLabels(const CDevEmTree& tree)
{
    // Indentation makes the depth part of each string, so comparing two lists compares the shape
    // of the trees as well as their labels.
    std::vector<std::string> out;
    // A lambda cannot name itself, so it is handed to itself as the first argument in order to
    // recurse.
    auto walk = [&](auto& self, const DevEmTreeNode& node, int depth) -> void {
        out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + node.label.str());
        for (const auto& child : node.children)
            self(self, *child, depth + 1);
    };
    for (const auto& root : tree.Roots())
        walk(walk, *root, 0);
    return out;
}

// Walks down by child index: {0, 1} is the second child of the first root. The path must hold at
// least one index, as the first is read unchecked. A wrong index makes at() throw instead of
// reading stray memory. The tree keeps ownership, so the pointer is good only until its item is
// deleted or the tree is built anew.
DevEmTreeNode* TreePath(const CDevEmTree& tree, const std::vector<size_t>& path)
{
    auto it = path.begin();
    DevEmTreeNode* node = tree.Roots().at(*it++).get();
    for (; it != path.end(); ++it)
        node = node->children.at(*it).get();
    return node;
}

// Pins the texts and tables the page shows, so that a change of wording or order is noticed
// without opening a window.
TEST(DevEmTree, KindsLabelsAndVocabulary)
{
    EXPECT_EQ(devemtree::KindOf(nullptr), devemtree::kUnknown);
    CUSBDev device;
    CUSBDesDevQualifier qualifier;
    CUSBDesOtherSpeedCfg otherSpeed;
    CUSBDesCfg configuration;
    CUSBDesInt itf;
    CUSBDesAlt alternate;
    CUSBDesEP endpoint;
    CUSBDesDev descriptor;
    // The last row shows that a device descriptor is no item of the tree in its own right: the
    // device is the item, and its descriptor gets the name of the unknown kind.
    const std::pair<const CObject*, const char*> kinds[] = {
        {&device, "Device"},          {&qualifier, "Qualifier"}, {&otherSpeed, "Other Speed"},
        {&configuration, "Configuration"}, {&itf, "Interface"}, {&alternate, "Alternative Setting"},
        {&endpoint, "Endpoint"},      {&descriptor, "Unkown"},
    };
    // KindOf works from the object alone and KindName from the kind, so the two are checked as the
    // chain a label goes through.
    for (const auto& [object, name] : kinds)
        EXPECT_STREQ(devemtree::KindName(devemtree::KindOf(object)), name);

    EXPECT_EQ(devemtree::DeviceLabel(0), "Device - High Speed");
    EXPECT_EQ(devemtree::DeviceLabel(1), "Device - Full Speed");
    EXPECT_EQ(devemtree::DeviceLabel(2), "Device - Low Speed");
    const std::pair<int, const char*> types[] = {{0, "Control"}, {1, "Iso"}, {2, "Bulk"}, {3, "Interrupt"}};
    for (const auto& [type, name] : types) {
        // One endpoint object is changed in place through four types and two directions, so each
        // label must follow the present state and not an earlier one.
        endpoint.SetTransferType(type);
        endpoint.SetDirectionIn(FALSE);
        EXPECT_EQ(devemtree::EndpointLabel(endpoint), CString("Endpoint (") + name + "-Out)");
        endpoint.SetDirectionIn(TRUE);
        EXPECT_EQ(devemtree::EndpointLabel(endpoint), CString("Endpoint (") + name + "-In)");
    }

    EXPECT_STREQ(devemtree::kGridHeadings[3], "Value (Hex)");
    EXPECT_STREQ(devemtree::kRequestDirections[1], "D->H");
    EXPECT_STREQ(devemtree::kRequestRecipients[2], "E");
    EXPECT_STREQ(devemtree::kRequestRecipients[4], "");
    // The allowed values are 1 to 3, with 0 and 4 tried as the nearest ones outside and -1 as a
    // negative. That range matches the three configurations a device may have.
    for (long value : {0L, 4L, -1L})
        EXPECT_FALSE(devemtree::IsConfigurationValue(value)) << value;
    for (long value : {1L, 2L, 3L})
        EXPECT_TRUE(devemtree::IsConfigurationValue(value)) << value;
    // The list depends on the kind of project: four choices for the easy kind, and for OTG just
    // High and Full.
    EXPECT_EQ(devemtree::SpeedChoices(CAnalAdvDevModeDoc::KindEasy).size(), 4u);
    const auto otg = devemtree::SpeedChoices(CAnalAdvDevModeDoc::KindOtg);
    ASSERT_EQ(otg.size(), 2u);
    EXPECT_STREQ(otg[0].text, "High");
    EXPECT_STREQ(otg[1].text, "Full");
}

// Adds at each level in turn. An addition brings along everything beneath it down to an endpoint,
// so no branch of the tree ends early, and each step leaves numbers taken that the next has to
// work around.
TEST(DevEmTree, DefaultTreeAndAddingDownToAnEndpoint)
{
    CAnalAdvDevModeDoc doc;
    CDevEmTree tree(doc);
    tree.BuildDefault(1);
    EXPECT_EQ(TreeLabels(tree), (std::vector<std::string>{"Device - Full Speed", "  Configuration 1", "    Interface 0",
                                                          "      Alternative Setting 0", "        Endpoint (Bulk-In)"}));
    // A node holds its object under a common base type. The cast relies on the fixed depth of the
    // tree: device, configuration, interface, alternate setting, endpoint, so five indexes lead to
    // an endpoint.
    CUSBDesEP* first = static_cast<CUSBDesEP*>(TreePath(tree, {0, 0, 0, 0, 0})->object);
    EXPECT_EQ(first->GetNumber(), 1);

    // A device adds a whole configuration with the next value; its endpoint
    // starts at 1 again, being of another configuration.
    DevEmTreeNode* device = TreePath(tree, {0});
    const auto added = tree.AddItem(device);
    // The result holds a node and a message. Success is a node with an empty message; a refusal at
    // a limit is no node and a text to show.
    ASSERT_NE(added.node, nullptr);
    EXPECT_TRUE(added.message.IsEmpty());
    EXPECT_EQ(added.node->label, "Configuration 2");
    EXPECT_EQ(static_cast<CUSBDesEP*>(TreePath(tree, {0, 1, 0, 0, 0})->object)->GetNumber(), 1);

    // A configuration adds interface 1 (0 is taken) with its endpoint 2.
    DevEmTreeNode* configuration = TreePath(tree, {0, 0});
    const auto itf = tree.AddItem(configuration);
    ASSERT_NE(itf.node, nullptr);
    EXPECT_EQ(itf.node->label, "Interface 1");
    CUSBDesEP* second = static_cast<CUSBDesEP*>(itf.node->children.at(0)->children.at(0)->object);
    EXPECT_EQ(second->GetNumber(), 2) << "the configuration's endpoint 1 is taken";
    // An interface adds alternate setting 1 with the interface's number.
    const auto alternate = tree.AddItem(itf.node);
    ASSERT_NE(alternate.node, nullptr);
    EXPECT_EQ(alternate.node->label, "Alternative Setting 1");
    const auto* alt = static_cast<CUSBDesAlt*>(alternate.node->object);
    EXPECT_EQ(alt->GetInterfaceNumber(), 1);
    EXPECT_EQ(alt->GetAlternateSetting(), 1);
    // Numbers 1 and 2 are in use in this configuration, and the alternate settings of one
    // interface do not share them, so the new endpoint gets 3.
    EXPECT_EQ(static_cast<CUSBDesEP*>(alternate.node->children.at(0)->object)->GetNumber(), 3);
    // Endpoints add nothing.
    EXPECT_EQ(tree.AddItem(alternate.node->children.at(0).get()).node, nullptr);

    // The counts follow: configuration 1 holds 2 interfaces, 3 alternate
    // settings and 3 endpoints.
    const auto* cfg = static_cast<CUSBDesCfg*>(configuration->object);
    // Byte 4 of a configuration descriptor is bNumInterfaces. Reading the raw bytes shows that the
    // count reached the descriptor that is sent, not just the tree.
    EXPECT_EQ(cfg->GetBytes()[4], 2) << "bNumInterfaces";
    // 9 for the configuration, 27 for three alternate settings and 21 for three endpoints make 57
    // bytes.
    EXPECT_EQ(cfg->GetTotalLength(), 9 + 3 * 9 + 3 * 7);
    EXPECT_EQ(doc.GetFirstDevice()->GetDeviceDescriptor()->GetNumConfigurations(), 2);
    EXPECT_EQ(tree.UpdateDescriptorCounts(), 4);

    // A class descriptor "0102" of an alternate setting adds two bytes.
    static_cast<CUSBDesAlt*>(TreePath(tree, {0, 0, 0, 0})->object)->EnableClassDescriptor(TRUE);
    // The text is hexadecimal with two digits a byte, so "0102" stands for the bytes 01 and 02.
    static_cast<CUSBDesAlt*>(TreePath(tree, {0, 0, 0, 0})->object)->SetClassDescriptorText("0102");
    // The descriptor was changed directly and not through the tree, so the tree is asked to count
    // again before the length is read. It goes from 57 to 59.
    tree.UpdateDescriptorCounts();
    EXPECT_EQ(cfg->GetTotalLength(), 9 + 3 * 9 + 3 * 7 + 2);
}

// Fills an alternate setting up to the endpoint limit for three kinds of document, then tries the
// limits that belong to a single parent. The endpoint limit has to be kept out of the way in the
// second part, as it would otherwise refuse first.
TEST(DevEmTree, EachLimitRefusesWithItsMessage)
{
    struct Row
    {
        const char* what;
        // Held by pointer to the base class because the rows use different document classes, and
        // it is the class that decides the limit.
        std::unique_ptr<CAnalAdvDevModeDoc> doc;
        // The limit expected for this kind of document, which is also the number its refusal
        // message must name.
        int endpoints;
    };
    std::vector<Row> rows;
    rows.push_back({"easy", std::make_unique<CAnalAdvDevModeDoc>(), 7});
    rows.push_back({"OTG dual-role", std::make_unique<CAnalAdvOTGDualRoleExrDoc>(), 3});
    rows.push_back({"advanced", std::make_unique<CAnalAdvAdvDevModeDoc>(), 7});
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        CDevEmTree tree(*row.doc);
        tree.BuildDefault(1);
        DevEmTreeNode* alternate = TreePath(tree, {0, 0, 0, 0});
        // Counts from 1 because the default tree already has one endpoint: for a limit of 7 this
        // adds six.
        for (int n = 1; n < row.endpoints; ++n)
            ASSERT_NE(tree.AddItem(alternate).node, nullptr) << n;
        EXPECT_EQ(alternate->children.size(), static_cast<size_t>(row.endpoints));
        // At the limit nothing adds anywhere.
        for (DevEmTreeNode* item : {alternate, TreePath(tree, {0}), TreePath(tree, {0, 0}), TreePath(tree, {0, 0, 0})}) {
            // Refused at each of the four levels, since even a new configuration would bring an
            // endpoint with it. The message is about endpoints whichever item was chosen.
            const auto refused = tree.AddItem(item);
            EXPECT_EQ(refused.node, nullptr);
            EXPECT_EQ(refused.message, FormatString(devemtree::kEndpointLimit, row.endpoints));
        }
        // Endpoint numbers go 1 upwards, never past the limit.
        int last = 0;
        // The loop leaves the number of the last endpoint in the variable. With as many endpoints
        // as the limit allows, a last number equal to the limit shows the numbering did not run
        // past it.
        for (const auto& endpoint : alternate->children)
            last = static_cast<CUSBDesEP*>(endpoint->object)->GetNumber();
        EXPECT_EQ(last, row.endpoints);
    }

    // The per-parent limits, with room for endpoints.
    CAnalAdvDevModeDoc doc;
    CDevEmTree tree(doc);
    tree.BuildDefault(1);
    DevEmTreeNode* device = TreePath(tree, {0});
    // The default configuration and these two make three, using three of the seven endpoints, so
    // the fourth attempt meets the configuration limit and not the endpoint one.
    ASSERT_NE(tree.AddItem(device).node, nullptr);
    ASSERT_NE(tree.AddItem(device).node, nullptr);
    EXPECT_EQ(tree.AddItem(device).message, "Maximum allowed Configurations for this device is 3");
    DevEmTreeNode* configuration = TreePath(tree, {0, 0});
    ASSERT_NE(tree.AddItem(configuration).node, nullptr);
    // Four endpoints are in use by now, still below seven, so this refusal too comes from the
    // limit of the parent.
    EXPECT_EQ(tree.AddItem(configuration).message, "Maximum allowed Interfaces for this Configuration is 2");
    EXPECT_EQ(configuration->children.size(), 2u);
    // A fresh document starts with a single endpoint again, which leaves room for the alternate
    // settings tried next.
    CAnalAdvDevModeDoc other;
    CDevEmTree alternates(other);
    alternates.BuildDefault(1);
    DevEmTreeNode* itf = TreePath(alternates, {0, 0, 0});
    // Three additions to the default one make four, the most an interface may have; the fifth is
    // refused with five endpoints still within the limit.
    for (int n = 1; n < 4; ++n)
        ASSERT_NE(alternates.AddItem(itf).node, nullptr);
    EXPECT_EQ(alternates.AddItem(itf).message, "Maximum allowed Alternative Settings for this interface is 4");
}

TEST(DevEmTree, DeletionsRefusedOrRenumbered)
{
    CAnalAdvDevModeDoc doc;
    CDevEmTree tree(doc);
    tree.BuildDefault(1);
    // In the default tree each item is the only one of its parent, and removing it would leave a
    // level empty. That is why all five paths are refused, each with the name of its kind.
    const std::pair<std::vector<size_t>, const char*> refused[] = {
        {{0}, "You have not permission to delete this Device Descriptor."},
        {{0, 0}, "You have not permission to delete this Configuration Descriptor."},
        {{0, 0, 0}, "You have not permission to delete this Interface Descriptor."},
        {{0, 0, 0, 0}, "You have not permission to delete this Alternative Setting Descriptor."},
        {{0, 0, 0, 0, 0}, "You have not permission to delete this Endpoint Descriptor."},
    };
    for (const auto& [path, message] : refused) {
        DevEmTreeNode* item = TreePath(tree, path);
        EXPECT_EQ(tree.DeleteRefusal(item), message);
        // Deletes in spite of the refusal, as a caller might who did not ask first. DeleteItem has
        // to hold to the rule by itself.
        tree.DeleteItem(item);
    }
    EXPECT_EQ(TreeLabels(tree).size(), 5u) << "a refused deletion removes nothing";

    // Three alternate settings; deleting 1 renumbers the last as 1.
    DevEmTreeNode* itf = TreePath(tree, {0, 0, 0});
    tree.AddItem(itf);
    tree.AddItem(itf);
    DevEmTreeNode* middle = itf->children.at(1).get();
    // An empty refusal means the deletion is allowed; the page then has a question to put to the
    // user.
    EXPECT_TRUE(tree.DeleteRefusal(middle).IsEmpty());
    EXPECT_EQ(tree.DeleteQuestion(middle), "Do you want to delete the Alternative Setting Descriptor.");
    // Remembered before the deletion so the checks can tell that the same object moved up and was
    // not replaced by a new one.
    CUSBDesAlt* last = static_cast<CUSBDesAlt*>(itf->children.at(2)->object);
    // From here on the pointer to the middle item must not be used, as its node is gone.
    tree.DeleteItem(middle);
    ASSERT_EQ(itf->children.size(), 2u);
    EXPECT_EQ(itf->children.at(1)->label, "Alternative Setting 1");
    EXPECT_EQ(itf->children.at(1)->object, last);
    // The number in the descriptor changes along with the label. Otherwise the device would report
    // settings 0 and 2 while the page shows 0 and 1.
    EXPECT_EQ(last->GetAlternateSetting(), 1);
    auto* interfaceObject = static_cast<CUSBDesInt*>(itf->object);
    EXPECT_EQ(interfaceObject->GetAlternateCount(), 2);
    // The length shrinks with the tree: 9 + 18 + 14 = 41 bytes for two alternate settings with an
    // endpoint each.
    EXPECT_EQ(static_cast<CUSBDesCfg*>(TreePath(tree, {0, 0})->object)->GetTotalLength(), 9 + 2 * 9 + 2 * 7);

    // With interface 0 deleted, a new interface takes the free number 0.
    DevEmTreeNode* configuration = TreePath(tree, {0, 0});
    tree.AddItem(configuration);
    EXPECT_EQ(configuration->children.at(1)->label, "Interface 1");
    tree.DeleteItem(configuration->children.at(0).get());
    ASSERT_EQ(configuration->children.size(), 1u);
    // The gap is filled before a higher number is used, but the new interface goes to the end. The
    // children now read Interface 1, Interface 0, so an index no longer equals an interface
    // number.
    EXPECT_EQ(tree.AddItem(configuration).node->label, "Interface 0");
    // The page's duplicate question: does another interface use a number?
    DevEmTreeNode* interfaceOne = configuration->children.at(0).get();
    EXPECT_TRUE(tree.IsInterfaceNumberUsed(interfaceOne, 0));
    // The interface asked about is left out of the search, so keeping its own number 1 does not
    // count as a clash.
    EXPECT_FALSE(tree.IsInterfaceNumberUsed(interfaceOne, 1));
    // Sets the number even though the other interface has 0 as well. The caller is expected to ask
    // IsInterfaceNumberUsed first if duplicates are not wanted.
    tree.SetInterfaceNumber(interfaceOne, 0);
    EXPECT_EQ(interfaceOne->label, "Interface 0");
    // The interface number is stored in the descriptor of each alternate setting, so the change
    // has to reach them too and not stop at the label.
    EXPECT_EQ(static_cast<CUSBDesInt*>(interfaceOne->object)->GetAlternate(0)->GetInterfaceNumber(), 0);
}

TEST(DevEmTree, EndpointAddressesByDirection)
{
    CAnalAdvDevModeDoc doc;
    CDevEmTree tree(doc);
    tree.BuildDefault(1);
    DevEmTreeNode* alternate = TreePath(tree, {0, 0, 0, 0});
    auto* in1 = static_cast<CUSBDesEP*>(alternate->children.at(0)->object);
    ASSERT_TRUE(in1->IsIn());
    // The last number chooses how direction counts. With just an IN endpoint 1 present, 0, 2 and 3
    // find the number taken, while 1 finds it free.
    EXPECT_TRUE(tree.IsEndpointAddressUsed(alternate, 1, 0));
    EXPECT_TRUE(tree.IsEndpointAddressUsed(alternate, 1, 3));
    EXPECT_TRUE(tree.IsEndpointAddressUsed(alternate, 1, 2));
    EXPECT_FALSE(tree.IsEndpointAddressUsed(alternate, 1, 1));
    // Naming an endpoint leaves it out of the search, so one being edited does not clash with its
    // own address.
    EXPECT_FALSE(tree.IsEndpointAddressUsed(alternate, 1, 0, in1));
    // An OUT endpoint 2 still takes number 2 from a new endpoint.
    DevEmTreeNode* added = tree.AddItem(alternate).node;
    auto* second = static_cast<CUSBDesEP*>(added->object);
    ASSERT_EQ(second->GetNumber(), 2);
    second->SetDirectionIn(FALSE);
    // Changing the endpoint object does not touch the node's text, so the label has to be
    // refreshed by hand after such an edit.
    tree.Relabel(added);
    EXPECT_EQ(added->label, "Endpoint (Bulk-Out)");
    // Number 2 is used for OUT alone, yet the new endpoint gets 3: an addition looks for a number
    // free in both directions, though USB would allow 2 IN.
    EXPECT_EQ(static_cast<CUSBDesEP*>(tree.AddItem(alternate).node->object)->GetNumber(), 3);
}

// A pair is two devices in one document, high speed first and full speed second. The copy carries
// shared settings from whichever half was edited to the other and leaves alone what belongs to one
// speed.
TEST(DevEmTree, HighFullPairTwinCopyAndExpandMode)
{
    CAnalAdvDevModeDoc doc;
    CDevEmTree tree(doc);
    tree.BuildDefault(3);
    EXPECT_EQ(TreeLabels(tree),
              (std::vector<std::string>{"Device - High Speed", "  Configuration 1", "    Interface 0",
                                        "      Alternative Setting 0", "        Endpoint (Bulk-In)",
                                        "Device - Full Speed", "  Configuration 1", "    Interface 0",
                                        "      Alternative Setting 0", "        Endpoint (Bulk-In)"}));
    CUSBDev& high = *doc.GetFirstDevice();
    CUSBDev& full = *doc.GetSecondDevice();
    high.SetDeviceMode(1);
    high.SetDeviceAddress(0x2A);
    CUSBDesDev* source = high.GetDeviceDescriptor();
    // Each field gets its own value, 0x41 for field 1 up to 0x4E for field 14, so a copy into the
    // wrong field cannot go unnoticed.
    for (int field = 1; field <= 14; ++field)
        source->SetField(field, static_cast<WORD>(0x40 + field));
    // Read before the copy, as these two fields must come out of it unchanged.
    const DWORD before7 = full.GetDeviceDescriptor()->GetField(7);
    const DWORD before13 = full.GetDeviceDescriptor()->GetField(13);
    // Cleared on purpose: a value other than 0 afterwards shows that the copy set it.
    full.SetDeviceType(0);
    ASSERT_TRUE(devemtree::CopyToTwin(doc, high));
    EXPECT_EQ(full.GetDeviceMode(), 1);
    EXPECT_EQ(full.GetDeviceAddress(), 0x2A);
    EXPECT_NE(full.GetDeviceType(), 0u);
    // Only this range is required to match. Field 7 just before it and field 13 just after it are
    // checked below as not copied, which marks both ends of the range.
    for (int field = 8; field <= 12; ++field)
        EXPECT_EQ(full.GetDeviceDescriptor()->GetField(field), source->GetField(field)) << field;
    EXPECT_EQ(full.GetDeviceDescriptor()->GetField(7), before7) << "bMaxPacketSize0 is the speed's own";
    EXPECT_EQ(full.GetDeviceDescriptor()->GetField(13), before13);
    // Edited on the full-speed half, it goes back the other way.
    full.SetDeviceAddress(0x05);
    // The second argument is the source, and the twin is worked out from it, so passing the
    // full-speed half reverses the direction.
    ASSERT_TRUE(devemtree::CopyToTwin(doc, full));
    EXPECT_EQ(high.GetDeviceAddress(), 0x05);

    tree.BuildDefault(1);
    // The tree was just built as a single device, so there is nothing to copy to and the answer is
    // false. The device is fetched anew because the earlier references belong to the pair.
    EXPECT_FALSE(devemtree::CopyToTwin(doc, *doc.GetFirstDevice())) << "a single device has no twin";

    // Mode 2 is the expanded state a tree starts in and 1 the collapsed one; each toggle returns
    // the new mode.
    EXPECT_EQ(tree.GetExpandMode(), 2);
    EXPECT_EQ(tree.ToggleExpandAll(), 1);
    // One item from the top and one from deep in the tree show that collapsing reaches all levels
    // and does not stop at the roots.
    for (DevEmTreeNode* item : {TreePath(tree, {0}), TreePath(tree, {0, 0, 0, 0})})
        EXPECT_FALSE(item->expanded);
    EXPECT_EQ(tree.ToggleExpandAll(), 2);
    EXPECT_TRUE(TreePath(tree, {0, 0})->expanded);
}

// The document's devices are what counts, and a tree is a view that can be made again from them. A
// second tree over the same document must therefore come out alike.
TEST(DevEmTree, RebuiltFromTheDocumentsDevices)
{
    CAnalAdvDevModeDoc doc;
    CDevEmTree tree(doc);
    tree.BuildDefault(0);
    // The added alternate setting makes the structure differ from the default, so a Rebuild that
    // merely produced a default tree would fail.
    tree.AddItem(TreePath(tree, {0, 0, 0}));
    const auto built = TreeLabels(tree);
    CDevEmTree again(doc);
    again.Rebuild();
    EXPECT_EQ(TreeLabels(again), built);
    // Find leads from a descriptor object back to its node in this tree. The comparison is by
    // address, so it has to be the very same node.
    EXPECT_EQ(again.Find(doc.GetFirstDevice()), again.Roots().at(0).get());
    // Starts at the endpoint of the second alternate setting and climbs until it meets a
    // configuration, passing the alternate setting and the interface on the way.
    EXPECT_EQ(CDevEmTree::Above(TreePath(again, {0, 0, 0, 1, 0}), devemtree::kConfiguration), TreePath(again, {0, 0}));
}

} // namespace

namespace {

// One row for PrepareOtgSection: what is set on the device beforehand, what the section should
// show, and what the call leaves in the device.
struct DevEmOtgSectionCase
{
    const char* name;
    int projectKind;
    BYTE speed;
    // Goes into SetDeviceType; a value of 1 marks the device as one half of a
    // high-speed/full-speed pair.
    DWORD pair;
    DWORD deviceType;
    DWORD srpA;
    // bmAttributes of the OTG descriptor: bit 0 is SRP and bit 1 is HNP, so 2 means HNP without
    // SRP and 3 means both.
    BYTE attributes;
    DWORD respondTo;
    // A default section stands for hidden. Its other members are then not compared.
    devemtree::SOtgSection expected;
    // The OTG type the device should have after the call, kept apart from the input because the
    // call may change it.
    DWORD deviceTypeAfter;
};

} // namespace

// The rows show how the parts depend on each other. The A-device part appears only for OTG type 1
// and is enabled only with SRP as well. Low speed or membership of a pair forces type 0, so that
// part disappears even though SRP stays set.
TEST(DevEmTree, OtgSectionShownOnlyForTheDualRoleKind)
{
    using devemtree::SOtgSection;
    // shown, deviceType, hnp, srpB, srpA, respondTo, aDeviceShown, aDeviceEnabled
    const DevEmOtgSectionCase cases[] = {
        {"easy kind hides it", CAnalAdvDevModeDoc::KindEasy, SpeedFull, 0, 1, 1, 3, 1, SOtgSection{}, 1},
        {"advanced kind hides it", CAnalAdvDevModeDoc::KindAdvanced, SpeedHigh, 0, 1, 0, 0, 0, SOtgSection{}, 1},
        {"dual-role with SRP", CAnalAdvDevModeDoc::KindOtg, SpeedFull, 0, 1, 1, 2, 1,
         SOtgSection{true, 1, true, false, true, 1, true, true}, 1},
        {"dual-role without SRP shows the A-device greyed", CAnalAdvDevModeDoc::KindOtg, SpeedHigh, 0, 1, 0, 1, 0,
         SOtgSection{true, 1, false, true, false, 0, true, false}, 1},
        {"peripheral-only hides the A-device", CAnalAdvDevModeDoc::KindOtg, SpeedFull, 0, 0, 1, 3, 0,
         SOtgSection{true, 0, true, true, true, 0, false, false}, 0},
        {"low speed is made peripheral-only", CAnalAdvDevModeDoc::KindOtg, SpeedLow, 0, 1, 1, 0, 0,
         SOtgSection{true, 0, false, false, true, 0, false, false}, 0},
        {"one of a pair is made peripheral-only", CAnalAdvDevModeDoc::KindOtg, SpeedHigh, 1, 1, 1, 0, 0,
         SOtgSection{true, 0, false, false, true, 0, false, false}, 0},
    };
    for (const DevEmOtgSectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUSBDev device;
        device.SetDeviceSpeed(c.speed);
        // The pair flag and the OTG type set on the next line are two separate settings with
        // similar names; swapping them would make the pair row test something else.
        device.SetDeviceType(c.pair);
        device.SetOtgDeviceType(c.deviceType);
        device.SetOtgOption(c.srpA);
        device.GetOTGDescriptor()->SetFieldValue(3, c.attributes);
        device.GetOTGDescriptor()->SetValue(c.respondTo);
        // Not a mere query: the device is passed to be corrected as well. For the low-speed row it
        // goes in with OTG type 1 and comes out with 0.
        const SOtgSection got = devemtree::PrepareOtgSection(c.projectKind, device);
        EXPECT_EQ(got.shown, c.expected.shown);
        // When the section is hidden the page shows none of the other values, so they are left
        // unchecked.
        if (c.expected.shown) {
            EXPECT_EQ(got.deviceType, c.expected.deviceType);
            EXPECT_EQ(got.hnp, c.expected.hnp);
            EXPECT_EQ(got.srpB, c.expected.srpB);
            EXPECT_EQ(got.srpA, c.expected.srpA);
            EXPECT_EQ(got.respondTo, c.expected.respondTo);
            EXPECT_EQ(got.aDeviceShown, c.expected.aDeviceShown);
            EXPECT_EQ(got.aDeviceEnabled, c.expected.aDeviceEnabled);
        }
        // Runs for hidden sections too. Both rows of other project kinds expect their 1 to stay,
        // so the correction must not touch devices outside the OTG kind.
        EXPECT_EQ(device.GetOtgDeviceType(), c.deviceTypeAfter);
    }

    // HNP and SRP set and clear their own bits of bmAttributes only.
    CUSBDev device;
    // The four upper bits are set beforehand as a marker: a call that wrote the whole byte instead
    // of one bit would lose them.
    device.GetOTGDescriptor()->SetFieldValue(3, 0xF0);
    // Index 1 is HNP, mask 0x02, and index 0 is SRP, mask 0x01. The byte goes from 0xF0 to 0xF2,
    // then 0xF3, and clearing HNP leaves 0xF1 with SRP still set.
    devemtree::SetOtgAttribute(device, 1, true);
    EXPECT_EQ(device.GetOTGDescriptor()->GetAttributes(), 0xF2);
    devemtree::SetOtgAttribute(device, 0, true);
    EXPECT_EQ(device.GetOTGDescriptor()->GetAttributes(), 0xF3);
    devemtree::SetOtgAttribute(device, 1, false);
    EXPECT_EQ(device.GetOTGDescriptor()->GetAttributes(), 0xF1);
}
