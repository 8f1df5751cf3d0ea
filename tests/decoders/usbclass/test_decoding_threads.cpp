// Every class decoder decoding on four threads at once, through the same
// specs: each packet is what the same message gives on one thread. The
// ThreadSanitizer build (OSTRELVA_SANITIZE_THREAD) runs it to find races on
// what the specs share.
#include "ClassTestSupport.h"

#include "decoders/usbclass/CommunicationClassSpec.h"
#include "decoders/usbclass/CommunicationNotificationSpec.h"
#include "decoders/usbclass/CommunicationWrapperSpec.h"
#include "decoders/usbclass/HIDReportSpec.h"
#include "decoders/usbclass/HubClassSpec.h"
#include "decoders/usbclass/HubNotificationSpec.h"
#include "decoders/usbclass/PrinterClassSpec.h"

#include "support/DecodeOnThreads.h"
#include "support/PacketShown.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::PacketShown;


// A HID report descriptor's packet, its listing too. Each call builds and
// ends a packet, so the threads also make and end the spec they share.
struct CHidReportOfBytes : CUSBHIDPacket
{
    explicit CHidReportOfBytes(const CByteArray& bytes) : CUSBHIDPacket(ReportDescriptorKind, bytes) {}
};

std::string ShownHidReport(const CByteArray& bytes)
{
    std::string out = PacketShown<CHidReportOfBytes>(bytes);
    const CHidReportOfBytes packet(bytes);
    for (int i = 0; i < packet.GetNumberOfReportItems(); ++i)
        out += std::string("|") + packet.GetReportItem(i).c_str();
    return out;
}

// A HID class request, class descriptor and physical descriptor: packets of
// kinds 0, 1 and 3, each call making and ending its kind's spec.
template <int K>
struct CHidOfBytes : CUSBHIDPacket
{
    explicit CHidOfBytes(const CByteArray& bytes) : CUSBHIDPacket(K, bytes) {}
};

using Decoder = std::function<std::string(const CByteArray&)>;

TEST(DecodingThreads, EveryDecoderOnFourThreadsAtOnce)
{
    const std::vector<Decoder> decoders = {PacketShown<CCommunicationClassPacket>,
                                           PacketShown<CCommunicationNotificationPacket>,
                                           PacketShown<CCommunicationWrapperPacket>,
                                           PacketShown<CHubClassPacket>,
                                           PacketShown<CHubNotificationPacket>,
                                           PacketShown<CPrinterClassPacket>,
                                           ShownHidReport,
                                           PacketShown<CHidOfBytes<CUSBHIDPacket::ClassRequestKind>>,
                                           PacketShown<CHidOfBytes<CUSBHIDPacket::ClassDescriptorKind>>,
                                           PacketShown<CHidOfBytes<CUSBHIDPacket::PhysicalDescriptorKind>>};
    // Messages of many lengths, so that the threads make new kept copies
    // (and the hub decoders new named ports) while others look them up.
    std::vector<CByteArray> messages(96);
    for (size_t i = 0; i < messages.size(); ++i) {
        Bytes bytes = ClassSetup(static_cast<BYTE>(i % 0x45), static_cast<WORD>(0x2900 + i), static_cast<WORD>(i),
                                 static_cast<WORD>(i % 4), static_cast<BYTE>(i % 2 ? 0xA1 : 0xA0));
        for (size_t k = 0; k < i; ++k)
            bytes.push_back(static_cast<BYTE>(i * 7 + k));
        if (i % 6 == 0)
            bytes[8 % bytes.size()] = static_cast<BYTE>(i);  // hub descriptors of many ports
        ToByteArray(bytes, messages[i]);
    }

    testsupport::ExpectSameOnFourThreads(messages, decoders);
}

} // namespace
