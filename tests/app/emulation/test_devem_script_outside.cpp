// The example script imported and its device's descriptors checked against
// tshark: the device descriptor and the configuration set the import built
// are written as the answers of GET_DESCRIPTOR requests in a usbmon
// capture, and what tshark reads of them must be the values the script
// gives. Skips, saying why, without tshark.
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "platform/MessageBox.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Collects the values of a field in the order the packet holds them, since a field repeats when a
// descriptor kind does, as with two endpoints. A packet without the field gives an empty list.
std::vector<long> ScriptOutsideNumbers(const testsupport::PdmlPacket& packet, const std::string& field)
{
    std::vector<long> out;
    const auto it = packet.find(field);
    // Base 0 makes stol go by the prefix, so "0x1d50" is read as hexadecimal and "64" as decimal.
    if (it != packet.end())
        for (const auto& f : it->second)
            out.push_back(std::stol(f.show, nullptr, 0));
    return out;
}

// For fields expected once: takes the first value, or -1 when there is none. No expected value
// below is negative, so a missing field cannot pass as a match.
long ScriptOutsideNumber(const testsupport::PdmlPacket& packet, const std::string& field)
{
    const std::vector<long> all = ScriptOutsideNumbers(packet, field);
    return all.empty() ? -1 : all.front();
}

TEST(DevEmScriptOutside, TsharkReadsTheExampleScriptsDescriptors)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the descriptors are not checked";
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    const std::string script = std::string(resources ? resources : "resources") + "/examples/Device Emulation Script.txt";

    platform::ScriptedMessageBoxes boxes;
    CAnalAdvDevModeDoc doc;
    // The order matters: the script is compiled first, a default device is loaded, and the import
    // then works on both. The device checked below is the one the document holds after that.
    ASSERT_TRUE(doc.CompileScript(CString(script))) << "the example script does not compile";
    doc.LoadDefaultDevice(1);
    doc.ImportScript();
    ASSERT_NE(doc.GetFirstDevice(), nullptr);
    // Taken by reference only after the null check above, which ends the test on failure.
    CUSBDesDev& device = *doc.GetFirstDevice()->GetDeviceDescriptor();
    ASSERT_EQ(device.GetConfigurationCount(), 1);

    // The configuration set as a device sends it: the configuration, each
    // interface's alternate settings with their endpoints.
    CUSBDesCfg& cfg = *device.GetConfiguration(0);
    // The first 9 bytes are the configuration descriptor itself. The interface object adds no
    // bytes of its own, because each alternate setting is sent as an interface descriptor carrying
    // the interface's number.
    testsupport::UsbBytes set(cfg.GetBytes(), cfg.GetBytes() + 9);
    for (int i = 0; i < cfg.GetInterfaceCount(); ++i) {
        for (int a = 0; a < cfg.GetInterface(i)->GetAlternateCount(); ++a) {
            CUSBDesAlt& alt = *cfg.GetInterface(i)->GetAlternate(a);
            set.insert(set.end(), alt.GetBytes(), alt.GetBytes() + CUSBDesAlt::kSize);
            for (int e = 0; e < alt.GetEndpointCount(); ++e)
                set.insert(set.end(), alt.GetEndpoint(e)->GetBytes(), alt.GetEndpoint(e)->GetBytes() + CUSBDesEP::kSize);
        }
    }
    // One configuration, one alternate setting and two endpoints: 9 + 9 + 2 * 7 = 32.
    ASSERT_EQ(set.size(), 32u) << "the script's wTotalLength";

    testsupport::UsbmonPcapWriter pcap;
    // 0x80 is a standard request from device to host and 6 is GET_DESCRIPTOR. The high byte of the
    // next value picks the descriptor type, 1 for the device here and 2 for the configuration
    // below. A device descriptor is 18 bytes long.
    pcap.ControlTransfer(5, testsupport::Setup(0x80, 6, 0x0100, 0, 18),
                         testsupport::UsbBytes(device.GetBytes(), device.GetBytes() + 18));
    // The requested length equals the size of the set, so the answer is complete and not a
    // shortened one.
    pcap.ControlTransfer(5, testsupport::Setup(0x80, 6, 0x0200, 0, static_cast<uint16_t>(set.size())), set);
    testsupport::TempFolder temp;
    const std::string file = temp.Path("script-descriptors.pcap");
    ASSERT_TRUE(pcap.Save(file));
    const auto packets = testsupport::DissectPdml(tshark, file);
    // usbmon records a submission and a completion for each transfer, so two transfers give four
    // packets. The answers are in the completions, at indexes 1 and 3.
    ASSERT_EQ(packets.size(), 4u);

    // The values written in the example script.
    const auto& dev = packets[1];
    EXPECT_EQ(ScriptOutsideNumber(dev, "usb.bcdUSB"), 0x0200);
    EXPECT_EQ(ScriptOutsideNumber(dev, "usb.bDeviceClass"), 0xFF);
    EXPECT_EQ(ScriptOutsideNumber(dev, "usb.bMaxPacketSize0"), 64);
    EXPECT_EQ(ScriptOutsideNumber(dev, "usb.idVendor"), 0x1D50);
    EXPECT_EQ(ScriptOutsideNumber(dev, "usb.idProduct"), 0x6018);
    EXPECT_EQ(ScriptOutsideNumber(dev, "usb.bcdDevice"), 0x0100);
    EXPECT_EQ(ScriptOutsideNumber(dev, "usb.iManufacturer"), 1);
    EXPECT_EQ(ScriptOutsideNumber(dev, "usb.iProduct"), 2);
    EXPECT_EQ(ScriptOutsideNumber(dev, "usb.bNumConfigurations"), 1);

    const auto& configuration = packets[3];
    EXPECT_EQ(ScriptOutsideNumber(configuration, "usb.wTotalLength"), 32);
    EXPECT_EQ(ScriptOutsideNumber(configuration, "usb.bNumInterfaces"), 1);
    EXPECT_EQ(ScriptOutsideNumber(configuration, "usb.bConfigurationValue"), 1);
    // Comparing whole lists also proves the count: a second interface descriptor would make the
    // list longer and fail here.
    EXPECT_EQ(ScriptOutsideNumbers(configuration, "usb.bInterfaceNumber"), (std::vector<long>{0}));
    EXPECT_EQ(ScriptOutsideNumbers(configuration, "usb.bNumEndpoints"), (std::vector<long>{2}));
    EXPECT_EQ(ScriptOutsideNumbers(configuration, "usb.bInterfaceClass"), (std::vector<long>{0xFF}));
    // Bit 7 of the address is the direction: 0x81 is endpoint 1 IN, 0x02 is endpoint 2 OUT, in the
    // order the script's endpoints were written to the set.
    EXPECT_EQ(ScriptOutsideNumbers(configuration, "usb.bEndpointAddress"), (std::vector<long>{0x81, 0x02}));
    EXPECT_EQ(ScriptOutsideNumbers(configuration, "usb.wMaxPacketSize"), (std::vector<long>{64, 64}));
}

} // namespace
