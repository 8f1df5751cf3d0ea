// The speed and chip tests checked against tshark: each simulated board's
// descriptors, written as a usbmon capture of their GET_DESCRIPTOR requests,
// are read by tshark, and what it reads of bcdUSB and of the endpoints
// (wMaxPacketSize, bmAttributes) gives the answers the library must give.
#include "QuaskoTestSupport.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <map>

namespace {

using namespace quaskotest;
using testsupport::PdmlPacket;

// What tshark read of one device.
struct Reading
{
    std::string bcdUSB;                              // "0x0200"
    std::vector<std::pair<int, int>> endpoints;      // maximum packet size, transfer type
};

std::vector<std::string> Shows(const PdmlPacket& packet, const std::string& field)
{
    std::vector<std::string> out;
    const auto it = packet.find(field);
    if (it != packet.end()) {
        for (const testsupport::PdmlField& f : it->second)
            out.push_back(f.show);
    }
    return out;
}

// The answers tshark's reading calls for: a board whose bcdUSB has major
// version 2 is the USB 2.0 controller's, fast when its first endpoint takes
// 512 bytes; any other board is fast when its first bulk endpoint does.
std::pair<int, int> Expected(const Reading& r)
{
    const bool usb2Chip = r.bcdUSB.size() == 6 && r.bcdUSB.compare(0, 4, "0x02") == 0;
    int fast = 0;
    if (usb2Chip) {
        fast = !r.endpoints.empty() && r.endpoints.front().first == 512;
    } else {
        for (const auto& [size, type] : r.endpoints) {
            if (type == 2) {
                fast = size == 512;
                break;
            }
        }
    }
    return {fast, usb2Chip ? 1 : 0};
}

using QuaskoDescriptorsOutside = QuaskoFixture;

TEST_F(QuaskoDescriptorsOutside, TsharksReadingOfTheDescriptorsGivesTheSpeedAndChipAnswers)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the descriptors are not checked";

    testsupport::UsbmonPcapWriter writer;
    std::map<int, std::pair<int, int>> answers;  // by device address: speed test, chip test
    std::map<int, const char*> names;
    int address = 2;
    for (const DescriptorSet& set : kDescriptorSets) {
        const std::string path = "9-" + std::to_string(address);
        void* device = nullptr;
        auto board = PlugAttached(path, BoardOf(set), &device);
        answers[address] = {q.InterfaceIsUSB2(device), q.InterfaceIsFX2Chip(device)};
        names[address] = set.name;
        const Bytes deviceDescriptor = board->DeviceDescriptor();
        const Bytes configuration = board->ConfigurationDescriptor();
        const auto devAddress = static_cast<std::uint8_t>(address);
        writer.ControlTransfer(devAddress, testsupport::Setup(0x80, 6, 0x0100, 0, 18), deviceDescriptor);
        writer.ControlTransfer(devAddress,
                               testsupport::Setup(0x80, 6, 0x0200, 0, static_cast<std::uint16_t>(configuration.size())),
                               configuration);
        ++address;
    }
    testsupport::TempFolder temp;
    const std::string capture = temp.Path("descriptors.pcap");
    ASSERT_TRUE(writer.Save(capture));

    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(tshark, capture);
    ASSERT_EQ(packets.size(), static_cast<size_t>(writer.Frames())) << "tshark could not read " << capture;
    std::map<int, Reading> readings;
    for (const PdmlPacket& packet : packets) {
        const std::string device = testsupport::PdmlShow(packet, "usb.device_address");
        if (device.empty())
            continue;
        Reading& r = readings[std::stoi(device)];
        if (const std::string bcd = testsupport::PdmlShow(packet, "usb.bcdUSB"); !bcd.empty())
            r.bcdUSB = bcd;
        const std::vector<std::string> sizes = Shows(packet, "usb.wMaxPacketSize");
        const std::vector<std::string> attributes = Shows(packet, "usb.bmAttributes");
        ASSERT_EQ(sizes.size(), attributes.size());
        for (size_t i = 0; i < sizes.size(); ++i)
            r.endpoints.emplace_back(std::stoi(sizes[i]), std::stoi(attributes[i], nullptr, 16) & 0x03);
    }
    ASSERT_EQ(readings.size(), answers.size());
    for (const auto& [device, reading] : readings) {
        SCOPED_TRACE(names[device]);
        ASSERT_FALSE(reading.bcdUSB.empty());
        ASSERT_FALSE(reading.endpoints.empty());
        EXPECT_EQ(answers[device], Expected(reading)) << "bcdUSB " << reading.bcdUSB;
    }
}

} // namespace
