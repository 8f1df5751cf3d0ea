// Outside checks of the HID class request and HID class descriptor
// decoders. Class requests go to the HID interfaces of a device in a usbmon
// capture that tshark reads after the configuration descriptor; its usbhid
// dissector names each request and gives ReportType, ReportID, Duration,
// wValue, wIndex and wLength, and the generic USB dissector the bits of
// bmRequestType, which must be what our packet holds. HID descriptors are
// held against usbhid's reading of them inside the configuration descriptor
// (the only place it decodes them), and the country names against the
// whole list tshark keeps. The request codes and descriptor types are also
// held against the kernel's linux/hid.h. Without tshark the first checks
// are skipped.
#include "ClassTestSupport.h"
#include "OutsideChecks.h"

#include "decoders/usbclass/HIDDescriptorSpec.h"
#include "decoders/usbclass/HIDReportSpec.h"
#include "decoders/usbclass/HIDRequestSpec.h"

#include <linux/usb/ch9.h>
// After ch9.h: its descriptor types are built from USB_TYPE_CLASS.
#include <linux/hid.h>

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::PdmlField;
using testsupport::PdmlPacket;
using testsupport::PdmlShow;
using testsupport::PdmlShowName;

CUSBHIDPacket DecodeHidKind(int kind, const Bytes& bytes)
{
    CByteArray array;
    ToByteArray(bytes, array);
    CUSBHIDPacket packet(kind, array);
    const std::string fault = PacketFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// Letters and digits in upper case: "GET_REPORT" and "Get Report" are one.
std::string Folded(const std::string& text)
{
    std::string out;
    for (char c : Letters(text))
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The value of the first field with the id, and whether there is one.
bool HasField(const CUSBHIDPacket& packet, WORD id)
{
    for (int k = 1; k <= packet.GetNumberOfFields(); ++k)
        if (packet.GetFieldId(static_cast<BYTE>(k)) == id)
            return true;
    return false;
}

struct Sent
{
    BYTE code;
    bool in;
    WORD value;
    Bytes data;
};

const Sent kSent[] = {
    {HID_REQ_GET_REPORT, true, 0x0101, {0x01, 0x00, 0x10, 0xF0}},
    {HID_REQ_GET_REPORT, true, 0x0302, {0x02, 0x7F}},
    {HID_REQ_GET_IDLE, true, 0x0003, {0x7D}},
    {HID_REQ_GET_PROTOCOL, true, 0x0000, {0x01}},
    {HID_REQ_SET_REPORT, false, 0x0205, {0x05, 0x03}},
    {HID_REQ_SET_IDLE, false, 0x7D00, {}},
    {HID_REQ_SET_IDLE, false, 0x0004, {}},
    {HID_REQ_SET_PROTOCOL, false, 0x0000, {}},
    {HID_REQ_SET_PROTOCOL, false, 0x0001, {}},
    // Codes the class does not define.
    {0x05, false, 0x1234, {}},
    {0x0C, true, 0x0000, {0x11}},
};

// A HID interface of one report descriptor of the length.
testsupport::UsbInterface HidInterface(BYTE number, const testsupport::UsbBytes& hidDescriptor)
{
    return {number, 0, USB_CLASS_HID, 0, 0, {{static_cast<uint8_t>(0x81 + number), 3, 8, 10}}, hidDescriptor};
}

class HidRequestOutside : public TsharkCheck
{
};

TEST_F(HidRequestOutside, TsharkReadsEveryRequestAsWeDo)
{
    using namespace testsupport;
    constexpr BYTE kDevice = 5;
    const UsbBytes hid = {9, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x34, 0x00};
    UsbmonPcapWriter writer;
    writer.Enumerate(kDevice, DeviceDescriptor(0x1234, 0x0001),
                     ConfigurationDescriptor(1, {HidInterface(0, hid), HidInterface(1, hid)}));
    std::vector<int> frames;
    std::vector<Bytes> sent;
    for (size_t i = 0; i < std::size(kSent); ++i) {
        const Sent& s = kSent[i];
        const Bytes setup =
            ClassSetup(s.code, s.value, static_cast<WORD>(s.data.size()), static_cast<WORD>(i % 2), s.in ? 0xA1 : 0x21);
        sent.push_back(Request(setup, s.data));
        frames.push_back(writer.ControlTransfer(kDevice, UsbBytes(setup.begin(), setup.end()),
                                                UsbBytes(s.data.begin(), s.data.end())));
    }
    const std::vector<PdmlPacket> packets = Dissect(writer, "hid-requests.pcap");
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    for (size_t i = 0; i < std::size(kSent); ++i) {
        const Sent& s = kSent[i];
        SCOPED_TRACE(testing::Message() << "request " << int(s.code) << " wValue 0x" << std::hex << s.value);
        const PdmlPacket& submitted = packets[static_cast<size_t>(frames[i] - 1)];
        const CUSBHIDPacket packet = DecodeHidKind(CUSBHIDPacket::ClassRequestKind, sent[i]);

        // bmRequestType's bits.
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usb.bmRequestType.direction"), nullptr, 0),
                  FieldValue(packet, HidRequestDirection));
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usb.bmRequestType.type"), nullptr, 0),
                  FieldValue(packet, HidRequestType));
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usb.bmRequestType.recipient"), nullptr, 0),
                  FieldValue(packet, HidRequestRecipient));

        // The request by name. usbhid leaves the codes the class does not
        // define undissected.
        const std::string code = PdmlShowName(submitted, "usbhid.setup.bRequest");
        const std::string ours = packet.GetRequestName().c_str();
        const bool defined = (s.code >= HID_REQ_GET_REPORT && s.code <= HID_REQ_GET_PROTOCOL) ||
                             (s.code >= HID_REQ_SET_REPORT && s.code <= HID_REQ_SET_PROTOCOL);
        if (!defined) {
            EXPECT_TRUE(code.empty()) << code;
            EXPECT_EQ(s.code <= 8 ? "Reserved" : "Unknown", ours);
            EXPECT_EQ(sent[i], SideBytes(packet, RequestSide));
            continue;
        }
        ASSERT_FALSE(code.empty()) << "usbhid did not dissect the request";
        EXPECT_EQ(Folded(ShownName(code)), Folded(ours));
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbhid.setup.bRequest"), nullptr, 0),
                  FieldValue(packet, HidRequestCode));

        // wValue as its parts, where usbhid splits it, and whole.
        const std::pair<const char*, WORD> parts[] = {{"usbhid.setup.ReportType", HidRequestReportType},
                                                      {"usbhid.setup.ReportID", HidRequestReportId},
                                                      {"usbhid.setup.Duration", HidRequestDuration}};
        for (const auto& [name, id] : parts) {
            const std::string shown = PdmlShow(submitted, name);
            EXPECT_EQ(!shown.empty(), HasField(packet, id)) << name;
            if (!shown.empty()) {
                EXPECT_EQ(std::stoul(shown, nullptr, 0), FieldValue(packet, id)) << name;
            }
        }
        const std::string value = PdmlShow(submitted, "usbhid.setup.wValue");
        if (!value.empty()) {
            EXPECT_EQ(std::stoul(value, nullptr, 0), SetupWord(packet, 16));
        }
        EXPECT_EQ(s.value, SetupWord(packet, 16));
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbhid.setup.wIndex"), nullptr, 0),
                  FieldValue(packet, HidRequestIndex));
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbhid.setup.wLength"), nullptr, 0),
                  FieldValue(packet, HidRequestLength));
        // Every byte sent is in a field, in order.
        EXPECT_EQ(sent[i], SideBytes(packet, RequestSide));
    }
}

// HID descriptors of many kinds, one per interface of a configuration.
std::vector<Bytes> HidDescriptors()
{
    std::vector<Bytes> out;
    // Every country tshark names, and two it does not.
    for (int country = 0; country <= 37; ++country)
        out.push_back({9, 0x21, static_cast<BYTE>(0x00 + country % 3), 0x01, static_cast<BYTE>(country), 1, 0x22,
                       static_cast<BYTE>(20 + country), static_cast<BYTE>(country % 2)});
    out.push_back({9, 0x21, 0x11, 0x01, 0xFF, 1, 0x22, 0x3F, 0x00});
    // Two and three class descriptors.
    out.push_back({12, 0x21, 0x01, 0x01, 0x21, 2, 0x22, 0x3F, 0x00, 0x23, 0x10, 0x00});
    out.push_back({15, 0x21, 0x11, 0x01, 0x09, 3, 0x22, 0x00, 0x01, 0x23, 0x08, 0x00, 0x23, 0x0C, 0x00});
    return out;
}

TEST_F(HidRequestOutside, TsharkReadsTheHidDescriptorsOfAConfigurationAsWeDo)
{
    using namespace testsupport;
    const std::vector<Bytes> descriptors = HidDescriptors();
    std::vector<UsbInterface> interfaces;
    for (size_t i = 0; i < descriptors.size(); ++i)
        interfaces.push_back(
            HidInterface(static_cast<BYTE>(i), UsbBytes(descriptors[i].begin(), descriptors[i].end())));
    UsbmonPcapWriter writer;
    writer.Enumerate(6, DeviceDescriptor(0x1234, 0x0002), ConfigurationDescriptor(1, interfaces));
    const std::vector<PdmlPacket> packets = Dissect(writer, "hid-descriptors.pcap");
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    // The answer that carries the configuration.
    const PdmlPacket* configuration = nullptr;
    for (const PdmlPacket& packet : packets)
        if (packet.count("usbhid.descriptor.hid.bcdHID"))
            configuration = &packet;
    ASSERT_NE(nullptr, configuration) << "usbhid decoded no HID descriptor";
    const auto shown = [&](const char* name) {
        const auto found = configuration->find(name);
        return found == configuration->end() ? std::vector<PdmlField>() : found->second;
    };
    const std::vector<PdmlField> versions = shown("usbhid.descriptor.hid.bcdHID");
    const std::vector<PdmlField> countries = shown("usbhid.descriptor.hid.bCountryCode");
    const std::vector<PdmlField> counts = shown("usbhid.descriptor.hid.bNumDescriptors");
    const std::vector<PdmlField> types = shown("usbhid.descriptor.hid.bDescriptorType");
    const std::vector<PdmlField> lengths = shown("usbhid.descriptor.hid.wDescriptorLength");
    ASSERT_EQ(descriptors.size(), versions.size());
    ASSERT_EQ(descriptors.size(), countries.size());
    ASSERT_EQ(descriptors.size(), counts.size());
    ASSERT_EQ(types.size(), lengths.size());

    size_t pair = 0;
    for (size_t i = 0; i < descriptors.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "descriptor " << i);
        const CUSBHIDPacket packet = DecodeHidKind(CUSBHIDPacket::ClassDescriptorKind, descriptors[i]);
        EXPECT_STREQ("HID Descriptor", packet.GetRequestName());
        EXPECT_EQ(std::stoul(versions[i].show, nullptr, 0), FieldValue(packet, HidDescVersion));
        EXPECT_EQ(std::stoul(countries[i].show, nullptr, 0), FieldValue(packet, HidDescCountry));
        EXPECT_EQ(std::stoul(counts[i].show, nullptr, 0), FieldValue(packet, HidDescNumDescriptors));
        // The pairs: fields 6 on, a type and a length each.
        for (int k = 6; k + 1 <= packet.GetNumberOfFields(); k += 2, ++pair) {
            ASSERT_LT(pair, types.size());
            CAdvAnlzData type;
            CAdvAnlzData length;
            packet.GetFieldData(static_cast<BYTE>(k), type);
            packet.GetFieldData(static_cast<BYTE>(k + 1), length);
            EXPECT_EQ(HidDescType, packet.GetFieldId(static_cast<BYTE>(k)));
            EXPECT_EQ(HidDescClassLength, packet.GetFieldId(static_cast<BYTE>(k + 1)));
            EXPECT_EQ(std::stoul(types[pair].show, nullptr, 0), type.Cast64Bits());
            EXPECT_EQ(std::stoul(lengths[pair].show, nullptr, 0), length.Cast64Bits());
        }
        EXPECT_EQ(descriptors[i].size() * 8, packet.GetPacketLength());
    }
    EXPECT_EQ(types.size(), pair);
}

TEST_F(HidRequestOutside, CountryNamesAreTsharksByteForByte)
{
    std::string values;
    ASSERT_EQ(0, testsupport::RunProgram({m_tshark, "-G", "values"}, values));
    std::istringstream lines(values);
    std::string line;
    int compared = 0;
    const CUSBHIDPacket packet(CUSBHIDPacket::ClassDescriptorKind);
    while (std::getline(lines, line)) {
        // "V<tab>field<tab>value<tab>name"
        std::vector<std::string> parts;
        std::istringstream columns(line);
        for (std::string part; std::getline(columns, part, '\t');)
            parts.push_back(part);
        if (parts.size() != 4 || parts[0] != "V" || parts[1] != "usbhid.descriptor.hid.bCountryCode")
            continue;
        const auto code = std::stoul(parts[2], nullptr, 0);
        EXPECT_EQ(parts[3], std::string(packet.GetSpec()->GetFieldOptionName(HidDescCountry,
                                                                              CAdvAnlzData(code, 8)).c_str()))
            << code;
        ++compared;
    }
    // Codes 0 to 35; the rest is reserved.
    EXPECT_EQ(36, compared);
    for (ULONGLONG code : {36ull, 100ull, 255ull})
        EXPECT_STREQ("Reserved", packet.GetSpec()->GetFieldOptionName(HidDescCountry, CAdvAnlzData(code, 8)));
}

// --- against the kernel's header --------------------------------------------------------

TEST(HidRequestKernelHeader, RequestCodesAndDescriptorTypesNameTheirRows)
{
    const std::pair<int, const char*> requests[] = {
        {HID_REQ_GET_REPORT, "Get Report"}, {HID_REQ_GET_IDLE, "Get Idle"}, {HID_REQ_GET_PROTOCOL, "Get Protocol"},
        {HID_REQ_SET_REPORT, "Set Report"}, {HID_REQ_SET_IDLE, "Set Idle"}, {HID_REQ_SET_PROTOCOL, "Set Protocol"}};
    for (const auto& [code, name] : requests) {
        const CUSBHIDPacket packet =
            DecodeHidKind(CUSBHIDPacket::ClassRequestKind, ClassSetup(static_cast<BYTE>(code), 0, 0));
        EXPECT_STREQ(name, packet.GetRequestName()) << code;
    }
    const std::pair<int, const char*> types[] = {
        {HID_DT_HID, "HID"}, {HID_DT_REPORT, "Report"}, {HID_DT_PHYSICAL, "Physical"}};
    const CUSBHIDPacket packet(CUSBHIDPacket::ClassDescriptorKind);
    for (const auto& [type, name] : types)
        EXPECT_STREQ(name, packet.GetSpec()->GetFieldOptionName(HidDescType, CAdvAnlzData(type, 8))) << type;
}

} // namespace
