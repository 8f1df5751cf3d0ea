// The interpreters of hub notifications, printer and HID class requests,
// and AT commands and PPP frames in the encapsulated requests of the
// communication class, over small traces.
#include "app/descriptors/USBDescriptors.h"
#include "app/hld/ClassInterpreters.h"
#include "app/model/HLDFieldBlockList.h"

#include "HLDTestTrace.h"
#include "common/ProtocolPacket.h"
#include "decoders/seriallink/ATCommandSpec.h"
#include "decoders/seriallink/PPPSpec.h"
#include "decoders/usbclass/HIDReportSpec.h"
#include "decoders/usbclass/HubNotificationSpec.h"
#include "decoders/usbclass/PrinterClassSpec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace hldtest;

constexpr BYTE kDevice = 6;

// The caption of each transfer of a trace whose device 6 has one
// assignment of the type.
std::vector<std::string> Captions(int type, const ByteVector& endpoints, const ByteVector& directions,
                                  std::vector<std::unique_ptr<CUSBTransfer>> transfers)
{
    CPageTrace trace;
    for (auto& t : transfers)
        trace.Add(std::move(t));
    CHLDAssginProtocolsData set;
    Assign(set, kDevice, type, endpoints, directions);
    CHLDInterpreterList list;
    list.SetTrace(&trace);
    list.SetAssignments(&set);
    std::vector<std::string> captions;
    for (int i = 0; i < trace.Count(); ++i)
        captions.push_back(CaptionOf(list, i));
    return captions;
}

template <class... T>
std::vector<std::unique_ptr<CUSBTransfer>> Transfers(std::unique_ptr<T>... t)
{
    std::vector<std::unique_ptr<CUSBTransfer>> v;
    (v.push_back(std::move(t)), ...);
    return v;
}

TEST(HubNotificationInterpreter, OnlyTheFirstThreeBytesCount)
{
    const auto captions = Captions(
        3, {1}, {1},
        Transfers(Lone(kDevice, 1, CUSBTransaction::TypeAsyncIn, {0x00, 0x00, 0x00, 0x01}),
                  Lone(kDevice, 1, CUSBTransaction::TypeAsyncIn, {0x00, 0x01}),
                  Lone(kDevice, 1, CUSBTransaction::TypeAsyncIn, {0x02}),
                  Lone(kDevice, 1, CUSBTransaction::TypeAsyncIn, {}),                // no data
                  Lone(kDevice, 1, CUSBTransaction::TypeAsyncOut, {0x02}),           // OUT
                  Lone(kDevice + 1, 1, CUSBTransaction::TypeAsyncIn, {0x02})));      // another device
    EXPECT_EQ(captions, (std::vector<std::string>{"No Changes", "Is Changed", "Is Changed", "-", "-", "-"}));

    // The packet holds at most the first three bytes.
    CPageTrace trace;
    trace.Add(Lone(kDevice, 1, CUSBTransaction::TypeAsyncIn, {0x00, 0x00, 0x00, 0x01}));
    CHLDAssginProtocolsData set;
    Assign(set, kDevice, 3, {1}, {1});
    CHLDInterpreterList list;
    list.SetTrace(&trace);
    list.SetAssignments(&set);
    SPackets packets;
    list.GetAt(0)->InterpretToPackets(TransferAt(0), nullptr, &packets.array);
    ASSERT_EQ(packets.array.GetSize(), 1);
    auto* hub = dynamic_cast<CHubNotificationPacket*>(packets.array[0]);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->GetPacketLength(), 24u);
}

TEST(PrinterInterpreter, DeviceIdRequestAndItsBlock)
{
    const std::string id = "MFG:ACME;MDL:Laser 5;CMD:PCL;";
    ByteVector data = {0x00, static_cast<BYTE>(id.size() + 2)};
    data.insert(data.end(), id.begin(), id.end());
    const ByteVector getDeviceId = {0xA1, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<BYTE>(data.size()), 0x00};
    const auto captions =
        Captions(4, {0}, {0},
                 Transfers(Control(kDevice, getDeviceId, data),
                           Control(kDevice, {0xA1, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}, {0x18}),
                           Control(kDevice, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00})));  // standard
    EXPECT_EQ(captions, (std::vector<std::string>{"Get Device ID", "Get Port Status", "-"}));

    CPageTrace trace;
    trace.Add(Control(kDevice, getDeviceId, data));
    CHLDAssginProtocolsData set;
    Assign(set, kDevice, 4, {0}, {0});
    CHLDInterpreterList list;
    list.SetTrace(&trace);
    list.SetAssignments(&set);
    SPackets packets;
    list.GetAt(0)->InterpretToPackets(TransferAt(0), nullptr, &packets.array);
    ASSERT_EQ(packets.array.GetSize(), 1);
    auto* printer = dynamic_cast<CPrinterClassPacket*>(packets.array[0]);
    ASSERT_NE(printer, nullptr);
    // The block under the row shows the device ID as ASCII text.
    std::string shown;
    for (int n = 1; n <= printer->GetNumberOfFields(); ++n)
        for (int part : {0, 1}) {
            CHLDFieldRow row(n, part);
            row.Build(printer, CHLDFieldRow::FieldMode);
            for (int c = 0; c < row.GetCellCount(); ++c)
                shown += std::string(row.GetCell(c)->GetText().c_str()) + "|";
        }
    EXPECT_NE(shown.find("ASCII Format:\n.." + id), std::string::npos) << shown;
}

const ByteVector kSendEncapsulated(WORD length)
{
    return {0x21, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<BYTE>(length), static_cast<BYTE>(length >> 8)};
}

TEST(EncapsulatedInterpreters, CaptionsAndProtocolTexts)
{
    const ByteVector atz = {'A', 'T', 'Z', '\r'};
    const ByteVector lcp = {0x7E, 0xFF, 0x03, 0xC0, 0x21, 0x01, 0x01, 0x00, 0x04, 0x00, 0x00, 0x7E};
    const ByteVector setLineCoding = {0x21, 0x20, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00};
    const ByteVector lineCoding = {0x80, 0x25, 0x00, 0x00, 0x00, 0x00, 0x08};
    struct Case
    {
        int type;
        ByteVector setup;
        ByteVector data;
        std::string caption;
        std::string protocol;
        int packets;  // the class request's, and the carried message's
    };
    const Case cases[] = {
        {7, kSendEncapsulated(4), atz, "SEND_ENCAPSULATED_COMMAND-ATZ",
         "Communication Class with AT Command", 2},
        {7, setLineCoding, lineCoding, "SET_LINE_CODING", "Communication Class", 1},
        // An encapsulated request without data: no carried caption, an
        // empty carried message.
        {7, kSendEncapsulated(0), {}, "SEND_ENCAPSULATED_COMMAND", "Communication Class with AT Command", 2},
        {8, kSendEncapsulated(static_cast<WORD>(lcp.size())), lcp, "SEND_ENCAPSULATED_COMMAND- PPP Packet",
         "Communication Class with PPP", 2},
        {8, {0xA1, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00}, lcp, "GET_ENCAPSULATED_RESPONSE- PPP Packet",
         "Communication Class with PPP", 2},
        {8, setLineCoding, lineCoding, "SET_LINE_CODING", "Communication Class", 1},
    };
    for (const Case& c : cases) {
        CPageTrace trace;
        trace.Add(Control(kDevice, c.setup, c.data));
        CHLDAssginProtocolsData set;
        Assign(set, kDevice, c.type, {0}, {0});
        CHLDInterpreterList list;
        list.SetTrace(&trace);
        list.SetAssignments(&set);
        EXPECT_EQ(CaptionOf(list, 0), c.caption) << c.type;
        const CHLDTransferInfo* info = list.GetAt(0)->FindItem(TransferAt(0));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(std::string(info->GetProtocolText().c_str()), c.protocol) << c.caption;

        // Packets: the class request, then the carried message when the
        // request carries one.
        SPackets packets;
        list.GetAt(0)->InterpretToPackets(TransferAt(0), nullptr, &packets.array);
        const bool carried = c.packets == 2;
        ASSERT_EQ(packets.array.GetSize(), c.packets) << c.caption;
        if (carried && c.type == 7) {
            EXPECT_NE(dynamic_cast<CATCommandPacket*>(packets.array[1]), nullptr);
        }
        if (carried && c.type == 8) {
            EXPECT_NE(dynamic_cast<CPPPPacket*>(packets.array[1]), nullptr);
        }
    }
}

TEST(HIDInterpreter, DescriptorObjectsByTheRequestedType)
{
    // A keyboard's report descriptor, in part.
    const ByteVector report = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0,
                               0x29, 0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08,
                               0x81, 0x02, 0xC0};
    const ByteVector getReport = {0x81, 0x06, 0x00, 0x22, 0x00, 0x00, static_cast<BYTE>(report.size()), 0x00};
    CPageTrace trace;
    trace.Add(Control(kDevice, getReport, report));
    CHLDAssginProtocolsData set;
    Assign(set, kDevice, 13, {0}, {0});
    CHLDInterpreterList list;
    list.SetTrace(&trace);
    list.SetAssignments(&set);
    CHLDInterpreter* hid = list.GetAt(0);
    ASSERT_NE(hid, nullptr);

    struct Case
    {
        BYTE requested;
        bool decoded;
    };
    for (const Case c : {Case{0x22, true}, Case{0x24, false}, Case{0x02, false}}) {
        CUSBDesNonStandard descriptor;
        descriptor.SetData(report.data(), static_cast<WORD>(report.size()), c.requested);
        SPackets packets;
        hid->InterpretDescriptorObject(TransferAt(0), &packets.array, &descriptor);
        ASSERT_EQ(packets.array.GetSize(), c.decoded ? 1 : 0) << int(c.requested);
        if (!c.decoded)
            continue;
        auto* packet = dynamic_cast<CUSBHIDPacket*>(packets.array[0]);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->GetKind(), CUSBHIDPacket::ReportDescriptorKind);
        EXPECT_GT(packet->GetNumberOfReportItems(), 5);
        const CHLDTransferInfo* info = hid->FindItem(TransferAt(0));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCommand(), packet->GetRequestName());
        EXPECT_FALSE(info->GetCommand().IsEmpty());
    }
    // No descriptor object, or a position of no transfer: nothing.
    SPackets packets;
    hid->InterpretDescriptorObject(TransferAt(0), &packets.array, nullptr);
    CUSBDesNonStandard descriptor;
    descriptor.SetData(report.data(), static_cast<WORD>(report.size()), 0x22);
    hid->InterpretDescriptorObject(TransferAt(4), &packets.array, &descriptor);
    EXPECT_EQ(packets.array.GetSize(), 0);
}

// A class request of the device on its control endpoint is captioned with
// the name of its bRequest; its decoded packet is a class request packet of
// the whole transfer.
TEST(HIDInterpreter, ClassRequestCaptions)
{
    struct Case
    {
        const char* what;
        ByteVector setup;
        ByteVector data;
        BYTE device;
        const char* caption;  // "-": none
    };
    const std::vector<Case> cases = {
        {"GET_REPORT of an input report", {0xA1, 0x01, 0x00, 0x01, 0x00, 0x00, 0x08, 0x00}, {1, 2, 3, 4, 5, 6, 7, 8},
         kDevice, "Get Report"},
        {"GET_IDLE", {0xA1, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}, {0x7D}, kDevice, "Get Idle"},
        {"GET_PROTOCOL", {0xA1, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}, {0x01}, kDevice, "Get Protocol"},
        {"SET_REPORT of an output report", {0x21, 0x09, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00}, {0x02}, kDevice,
         "Set Report"},
        {"SET_IDLE", {0x21, 0x0A, 0x00, 0x7D, 0x00, 0x00, 0x00, 0x00}, {}, kDevice, "Set Idle"},
        {"SET_PROTOCOL", {0x21, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, kDevice, "Set Protocol"},
        {"a reserved request", {0x21, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, kDevice, "Reserved"},
        {"a request past the known ones", {0x21, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, kDevice,
         "Unknown"},
        {"a standard request", {0x80, 0x06, 0x00, 0x22, 0x00, 0x00, 0x40, 0x00}, {0x05, 0x01}, kDevice, "-"},
        {"a class request of another device", {0x21, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, kDevice + 1,
         "-"},
    };
    for (const Case& c : cases) {
        CPageTrace trace;
        trace.Add(Control(c.device, c.setup, c.data));
        CHLDAssginProtocolsData set;
        Assign(set, kDevice, 13, {0}, {0});
        CHLDInterpreterList list;
        list.SetTrace(&trace);
        list.SetAssignments(&set);
        EXPECT_EQ(CaptionOf(list, 0), c.caption) << c.what;
        if (std::string(c.caption) == "-")
            continue;
        SPackets packets;
        list.GetAt(0)->InterpretToPackets(TransferAt(0), nullptr, &packets.array);
        ASSERT_EQ(packets.array.GetSize(), 1) << c.what;
        auto* packet = dynamic_cast<CUSBHIDPacket*>(packets.array[0]);
        ASSERT_NE(packet, nullptr) << c.what;
        EXPECT_EQ(packet->GetKind(), CUSBHIDPacket::ClassRequestKind) << c.what;
        EXPECT_EQ(packet->GetRequestName(), c.caption) << c.what;
        // Setup and data stages are both decoded.
        EXPECT_EQ(packet->GetPacketLength(), 8u * (c.setup.size() + c.data.size())) << c.what;
    }
}

// HID and physical descriptors asked for by GET_DESCRIPTOR become packets of
// their own decoders, captioned with the packet's name, also when cut
// short; an empty one adds nothing.
TEST(HIDInterpreter, HidAndPhysicalDescriptorObjects)
{
    struct Case
    {
        const char* what;
        BYTE requested;
        ByteVector bytes;
        int kind;             // -1: no packet
        const char* caption;
    };
    const std::vector<Case> cases = {
        {"a HID descriptor with one report descriptor", 0x21,
         {0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x3F, 0x00}, CUSBHIDPacket::ClassDescriptorKind,
         "HID Descriptor"},
        {"a HID descriptor cut after its length byte", 0x21, {0x09}, CUSBHIDPacket::ClassDescriptorKind,
         "HID Descriptor"},
        {"an empty HID descriptor", 0x21, {}, -1, ""},
        {"physical descriptor set 0", 0x23, {0x01, 0x02, 0x00}, CUSBHIDPacket::PhysicalDescriptorKind,
         "Physical Descriptor"},
        {"a physical descriptor set with two entries", 0x23, {0x02, 0x22, 0x01, 0x02, 0x03, 0x04},
         CUSBHIDPacket::PhysicalDescriptorKind, "Physical Descriptor"},
        {"an empty physical descriptor", 0x23, {}, -1, ""},
    };
    for (const Case& c : cases) {
        const ByteVector get = {0x81, 0x06, 0x00, c.requested, 0x00, 0x00, static_cast<BYTE>(c.bytes.size()), 0x00};
        CPageTrace trace;
        trace.Add(Control(kDevice, get, c.bytes));
        CHLDAssginProtocolsData set;
        Assign(set, kDevice, 13, {0}, {0});
        CHLDInterpreterList list;
        list.SetTrace(&trace);
        list.SetAssignments(&set);
        CHLDInterpreter* hid = list.GetAt(0);
        CUSBDesNonStandard descriptor;
        descriptor.SetData(c.bytes.data(), static_cast<WORD>(c.bytes.size()), c.requested);
        SPackets packets;
        hid->InterpretDescriptorObject(TransferAt(0), &packets.array, &descriptor);
        const CHLDTransferInfo* info = hid->FindItem(TransferAt(0));
        if (c.kind < 0) {
            EXPECT_EQ(packets.array.GetSize(), 0) << c.what;
            EXPECT_EQ(info, nullptr) << c.what;
            continue;
        }
        ASSERT_EQ(packets.array.GetSize(), 1) << c.what;
        auto* packet = dynamic_cast<CUSBHIDPacket*>(packets.array[0]);
        ASSERT_NE(packet, nullptr) << c.what;
        EXPECT_EQ(packet->GetKind(), c.kind) << c.what;
        EXPECT_EQ(packet->GetPacketLength(), 8u * c.bytes.size()) << c.what;
        ASSERT_NE(info, nullptr) << c.what;
        EXPECT_EQ(info->GetCommand(), c.caption) << c.what;
    }
}

} // namespace
