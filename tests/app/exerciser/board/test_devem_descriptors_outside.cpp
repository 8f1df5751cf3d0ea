// The descriptor sets the device-emulation compiler leaves in the
// descriptor memory, read back from the simulated board and handed to
// tshark as the answers of GET_DESCRIPTOR requests: they dissect to the
// device models' fields. Skips, saying why, without tshark.
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"
#include "tests/app/exerciser/board/DevEmFixture.h"

namespace {

using namespace devemtest;

// Collects the values of a field in the order of the dissection, for fields that occur once per
// descriptor. A missing field gives an empty list, so the comparison fails with a readable
// message.
std::vector<std::string> Shows(const testsupport::PdmlPacket& packet, const std::string& field)
{
    std::vector<std::string> out;
    const auto it = packet.find(field);
    if (it != packet.end())
        for (const auto& f : it->second)
            out.push_back(f.show);
    return out;
}

TEST_F(DevEmBoard, DescriptorSetsDissectInTshark)
{
    // An empty path means the program was not found; the test then skips before it touches the
    // board.
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed";
    doc.first->SetDeviceType(1);
    doc.second = FullSpeedDevice();
    doc.second->SetDeviceSpeed(0);
    doc.second->SetDeviceType(1);
    // Gives the high-speed device descriptor 64 where the full-speed one has 16, so mixed-up
    // memory areas show in the dissection.
    doc.second->GetDeviceDescriptor()->SetFieldValue(7, 64);
    CDevEmCompiler compiler(hardware, program);
    compiler.SetSource(&doc);
    ASSERT_TRUE(compiler.Compile(TRUE));

    // Full speed: device descriptor and configuration 1; high speed the same.
    testsupport::UsbmonPcapWriter pcap;
    for (std::uint32_t base : {0x1000u, 0x1800u}) {
        // GET_DESCRIPTOR for the device descriptor, with the answer taken from the board's memory
        // and not from the model.
        pcap.ControlTransfer(3, testsupport::Setup(0x80, 6, 0x0100, 0, 18), Descriptors(base, 18));
        // The slot of configuration value 1, 0x1200 above the device descriptor at either speed.
        // The request below still asks for index 0, because hosts count configurations by
        // position.
        const std::uint32_t set = base == 0x1000u ? 0x2200u : 0x2A00u;
        pcap.ControlTransfer(3, testsupport::Setup(0x80, 6, 0x0200, 0, 57), Descriptors(set, 57));
    }
    testsupport::TempFolder temp;
    const std::string file = temp.Path("descriptors.pcap");
    ASSERT_TRUE(pcap.Save(file));
    const auto packets = testsupport::DissectPdml(tshark, file);
    // Two speeds with two transfers each, and a submission and a completion per transfer. The
    // indexes below rely on this count.
    ASSERT_EQ(packets.size(), 8u);
    for (int speed = 0; speed < 2; ++speed) {
        // Descriptors are in the completions, the odd packets: device at 1 and 5, configuration at
        // 3 and 7.
        const auto& device = packets[static_cast<size_t>(4 * speed + 1)];
        const auto& configuration = packets[static_cast<size_t>(4 * speed + 3)];
        EXPECT_EQ(testsupport::PdmlShow(device, "usb.idVendor"), "0x1234");
        EXPECT_EQ(testsupport::PdmlShow(device, "usb.idProduct"), "0x5678");
        EXPECT_EQ(testsupport::PdmlShow(device, "usb.bMaxPacketSize0"), speed == 0 ? "16" : "64");
        EXPECT_EQ(testsupport::PdmlShow(configuration, "usb.bConfigurationValue"), "1");
        EXPECT_EQ(testsupport::PdmlShow(configuration, "usb.bNumInterfaces"), "2");
        // Interface 1 appears twice, once for each alternate setting.
        EXPECT_EQ(Shows(configuration, "usb.bInterfaceNumber"), (std::vector<std::string>{"0", "1", "1"}));
        EXPECT_EQ(Shows(configuration, "usb.bEndpointAddress"), (std::vector<std::string>{"0x01", "0x82", "0x83"}));
        EXPECT_EQ(Shows(configuration, "usb.bInterval"), (std::vector<std::string>{"0", "0", "10"}));
    }
}

} // namespace
