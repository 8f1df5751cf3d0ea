// The generator's requests checked against tshark: each request's setup
// bytes, as the generated program carries them, are written as a usbmon
// control transfer to a hub, and what tshark reads of them (request type,
// request, descriptor type and index, the hub class requests' feature
// selectors and ports) must be what the generator was asked for.
#include "ExrProgramReading.h"

#include "app/capture/TransferList.h"
#include "app/exerciser/ExrRequestGenerator.h"
#include "app/projects/ExrProgram.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using G = CExrRequestGenerator;

struct Asked
{
    const char* name;
    std::function<void(G&)> write;
    int requestType;
    int request;
    // Further fields tshark must read, with the values asked for.
    std::map<std::string, int> fields;
};

std::vector<Asked> AskedRequests()
{
    return {
        {"ClearDeviceFeature", [](G& g) { g.ClearDeviceFeature(5, 1, 0); }, 0x00, 1, {{"usb.setup.wFeatureSelector", 1}}},
        {"SetDeviceFeature", [](G& g) { g.SetDeviceFeature(5, 2, 0); }, 0x00, 3, {{"usb.setup.wFeatureSelector", 2}}},
        {"GetConfiguration", [](G& g) { g.GetConfiguration(5); }, 0x80, 8, {{"usb.setup.wLength", 1}}},
        {"SetConfiguration", [](G& g) { g.SetConfiguration(5, 1); }, 0x00, 9, {{"usb.bConfigurationValue", 1}}},
        {"GetInterface", [](G& g) { g.GetInterface(5, 1); }, 0x81, 10, {{"usb.setup.wInterface", 1}}},
        {"GetDeviceStatus", [](G& g) { g.GetDeviceStatus(5, 0); }, 0x80, 0, {{"usb.setup.wLength", 2}}},
        {"SetAddress", [](G& g) { g.SetAddress(5, 9); }, 0x00, 5, {{"usb.device_address", 9}}},
        {"GetDeviceDescriptor", [](G& g) { g.GetDeviceDescriptor(5, 1); }, 0x80, 6,
         {{"usb.bDescriptorType", 1}, {"usb.DescriptorIndex", 0}, {"usb.setup.wLength", 18}}},
        {"GetConfigurationDescriptor", [](G& g) { g.GetConfigurationDescriptor(5, 1, 1); }, 0x80, 6,
         {{"usb.bDescriptorType", 2}, {"usb.DescriptorIndex", 1}, {"usb.setup.wLength", 0xFFFF}}},
        {"GetConfigurationBlock", [](G& g) { g.GetConfigurationBlock(5, 2); }, 0x80, 6,
         {{"usb.bDescriptorType", 2}, {"usb.DescriptorIndex", 2}, {"usb.setup.wLength", 0xFF}}},
        {"GetDeviceQualifier", [](G& g) { g.GetDeviceQualifier(5, 0, 1); }, 0x80, 6,
         {{"usb.bDescriptorType", 6}, {"usb.DescriptorIndex", 0}, {"usb.setup.wLength", 10}}},
        {"ClearHubFeature", [](G& g) { g.ClearHubFeature(5, 1); }, 0x20, 1, {{"usbhub.setup.HubFeatureSelector", 1}}},
        {"SetHubFeature", [](G& g) { g.SetHubFeature(5, 0); }, 0x20, 3, {{"usbhub.setup.HubFeatureSelector", 0}}},
        {"ClearPortFeature", [](G& g) { g.ClearPortFeature(5, 3, 16); }, 0x23, 1,
         {{"usbhub.setup.PortFeatureSelector", 16}, {"usbhub.setup.Port", 3}}},
        {"SetPortFeature", [](G& g) { g.SetPortFeature(5, 2, 4); }, 0x23, 3,
         {{"usbhub.setup.PortFeatureSelector", 4}, {"usbhub.setup.Port", 2}}},
        {"GetHubStatus", [](G& g) { g.GetHubStatus(5); }, 0xA0, 0, {}},
        {"GetPortStatus", [](G& g) { g.GetPortStatus(5, 4); }, 0xA3, 0, {{"usbhub.setup.Port", 4}}},
        {"GetHubDescriptor", [](G& g) { g.GetHubDescriptor(5, 0, 1); }, 0xA0, 6,
         {{"usbhub.setup.DescriptorType", 0x29}, {"usbhub.setup.DescriptorIndex", 0}}},
        {"ClearTTBuffer", [](G& g) { g.ClearTTBuffer(5, 3, 0, 1); }, 0x23, 8,
         {{"usbhub.setup.EP_Num", 3}, {"usbhub.setup.Dev_Addr", 0}, {"usbhub.setup.TT_Port", 1}}},
        {"ResetTT", [](G& g) { g.ResetTT(5, 2); }, 0x23, 9, {{"usbhub.setup.TT_Port", 2}}},
        {"GetTTState", [](G& g) { g.GetTTState(5, 0, 2, 4); }, 0xA3, 10, {{"usbhub.setup.TT_Port", 2}}},
        {"StopTT", [](G& g) { g.StopTT(5, 6); }, 0x23, 11, {{"usbhub.setup.TT_Port", 6}}},
    };
}

int Number(const std::string& text)
{
    return text.empty() ? -1 : static_cast<int>(std::stol(text, nullptr, 0));
}

// The last occurrence's shown value (a request's own fields come after the
// record's: Set Address names the new address as a second device address).
std::string LastShow(const testsupport::PdmlPacket& packet, const std::string& field)
{
    const auto it = packet.find(field);
    return it == packet.end() || it->second.empty() ? std::string() : it->second.back().show;
}

TEST(RequestsOutside, TsharkReadsWhatTheGeneratorWasAskedFor)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the requests are not checked";

    // A hub at address 5, so that tshark reads the class requests as hub
    // requests.
    testsupport::UsbmonPcapWriter writer;
    testsupport::UsbInterface hub{0, 0, 9, 0, 0, {{0x81, 3, 1, 12}}, {}};
    writer.Enumerate(5, testsupport::DeviceDescriptor(0x1234, 0x5678, 9, 0, 1),
                     testsupport::ConfigurationDescriptor(1, {hub}));
    const std::vector<Asked> asked = AskedRequests();
    std::vector<int> frames;
    for (const Asked& a : asked) {
        CTransferList list;
        CExrProgram program(0);
        CExrRequestGenerator generator;
        generator.Attach(&list, &program, FALSE);
        generator.SetSpeedMode(0);
        generator.SetDeviceSpeed(0);
        a.write(generator);
        const std::vector<exrtest::Stage> stages = exrtest::Stages(list);
        ASSERT_FALSE(stages.empty()) << a.name;
        ASSERT_EQ(stages[0].setup.size(), 8u) << a.name;
        const testsupport::UsbBytes setup(stages[0].setup.begin(), stages[0].setup.end());
        frames.push_back(writer.ControlTransfer(static_cast<uint8_t>(stages[0].address), setup));
    }
    testsupport::TempFolder folder;
    const std::string capture = folder.Path("requests.pcap");
    ASSERT_TRUE(writer.Save(capture));
    const std::vector<testsupport::PdmlPacket> packets = testsupport::DissectPdml(tshark, capture);
    ASSERT_EQ(static_cast<int>(packets.size()), writer.Frames());

    for (size_t i = 0; i < asked.size(); ++i) {
        const Asked& a = asked[i];
        const testsupport::PdmlPacket& packet = packets[static_cast<size_t>(frames[i] - 1)];
        EXPECT_EQ(Number(testsupport::PdmlShow(packet, "usb.bmRequestType")), a.requestType) << a.name;
        // Hub class requests carry their bRequest in the hub dissector.
        std::string request = testsupport::PdmlShow(packet, "usbhub.setup.bRequest");
        if (request.empty())
            request = testsupport::PdmlShow(packet, "usb.setup.bRequest");
        EXPECT_EQ(Number(request), a.request) << a.name;
        EXPECT_EQ(Number(testsupport::PdmlShow(packet, "usb.device_address")), 5) << a.name;
        for (const auto& [field, value] : a.fields)
            EXPECT_EQ(Number(LastShow(packet, field)), value) << a.name << " " << field;
    }
}

} // namespace
