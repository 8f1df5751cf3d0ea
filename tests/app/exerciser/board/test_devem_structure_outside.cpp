// A device described through the Device Structure tree (two interfaces, an
// alternate setting with two endpoints, one of them OUT) compiled into the
// simulated board: the configuration set the board then holds, handed to
// tshark as the answer of GET_DESCRIPTOR, dissects to the counts the tree
// keeps, and its wTotalLength is the bytes tshark walks. Skips, saying why,
// without tshark.
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmTree.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"
#include "tests/app/exerciser/board/DevEmFixture.h"

#include <algorithm>

namespace {

using namespace devemtest;

std::vector<long> StructureOutsideNumbers(const testsupport::PdmlPacket& packet, const std::string& field)
{
    std::vector<long> out;
    const auto it = packet.find(field);
    if (it != packet.end())
        for (const auto& f : it->second)
            out.push_back(std::stol(f.show, nullptr, 0));
    return out;
}

TEST_F(DevEmBoard, TheStructureTreesConfigurationDissectsToItsCounts)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the configuration is not checked";

    CAnalAdvDevModeDoc project;
    CDevEmTree tree(project);
    tree.BuildDefault(1);
    CDevEmTree::SNode* configurationItem = tree.Roots().at(0)->children.at(0).get();
    CDevEmTree::SNode* second = tree.AddItem(configurationItem).node;
    ASSERT_NE(second, nullptr);
    CDevEmTree::SNode* alternate = tree.AddItem(second).node;
    ASSERT_NE(alternate, nullptr);
    CDevEmTree::SNode* added = tree.AddItem(alternate).node;
    ASSERT_NE(added, nullptr);
    static_cast<CUSBDesEP*>(added->object)->SetDirectionIn(FALSE);
    tree.UpdateDescriptorCounts();
    const auto* configuration = static_cast<const CUSBDesCfg*>(configurationItem->object);
    const int total = configuration->GetTotalLength();
    ASSERT_EQ(total, 9 + 3 * 9 + 4 * 7);

    CDevEmCompiler compiler(hardware, program);
    compiler.SetSource(&project);
    ASSERT_TRUE(compiler.Compile(TRUE)) << compiler.GetRefusal().c_str();

    // The configuration set where the compiler put it in the descriptor
    // memory: found by its first bytes.
    const Bytes memory = Descriptors(0, 0x8000);
    const Bytes head = {9, 2, static_cast<std::uint8_t>(total & 0xFF), static_cast<std::uint8_t>(total >> 8), 2, 1};
    const auto at = std::search(memory.begin(), memory.end(), head.begin(), head.end());
    ASSERT_NE(at, memory.end()) << "no configuration of two interfaces in the descriptor memory";
    const Bytes set(at, at + total);

    testsupport::UsbmonPcapWriter pcap;
    pcap.ControlTransfer(3, testsupport::Setup(0x80, 6, 0x0200, 0, static_cast<std::uint16_t>(total)), set);
    testsupport::TempFolder temp;
    const std::string file = temp.Path("structure.pcap");
    ASSERT_TRUE(pcap.Save(file));
    const auto packets = testsupport::DissectPdml(tshark, file);
    ASSERT_EQ(packets.size(), 2u);
    const auto& answer = packets[1];
    EXPECT_EQ(StructureOutsideNumbers(answer, "usb.wTotalLength"), (std::vector<long>{total}));
    EXPECT_EQ(StructureOutsideNumbers(answer, "usb.bNumInterfaces"), (std::vector<long>{2}));
    EXPECT_EQ(StructureOutsideNumbers(answer, "usb.bInterfaceNumber"), (std::vector<long>{0, 1, 1}));
    EXPECT_EQ(StructureOutsideNumbers(answer, "usb.bAlternateSetting"), (std::vector<long>{0, 0, 1}));
    EXPECT_EQ(StructureOutsideNumbers(answer, "usb.bNumEndpoints"), (std::vector<long>{1, 1, 2}));
    EXPECT_EQ(StructureOutsideNumbers(answer, "usb.bEndpointAddress"), (std::vector<long>{0x81, 0x82, 0x83, 0x04}));
    long walked = 0;
    for (long length : StructureOutsideNumbers(answer, "usb.bLength"))
        walked += length;
    EXPECT_EQ(walked, total) << "the bytes tshark walked";
}

} // namespace
