// The serial-link decoders (AT, PPP, OBEX, HDLC-like framing) decoding on
// four threads at once, through the same specs: each packet is what the
// same message gives on one thread.
#include "AtTestSupport.h"

#include "decoders/seriallink/HDLCSpec.h"
#include "decoders/seriallink/OBEXSpec.h"
#include "decoders/seriallink/PPPSpec.h"

#include "support/DecodeOnThreads.h"
#include "support/PacketShown.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// What a packet shows: names, counts, errors, and per field its id,
// position, length, value and name.
std::string Shown(const CProtocolPacket& packet)
{
    std::string out = std::to_string(packet.GetNumberOfFields()) + "/" + std::to_string(packet.GetNumberOfPErrors());
    if (const auto* names = dynamic_cast<const CReqRespProtocolPacket*>(&packet))
        out += std::string("|") + names->GetRequestName().c_str() + "|" + names->GetResponseName().c_str();
    out += testsupport::FieldsShown(packet);
    return out;
}

std::string ShownAt(const std::string& text)
{
    const CATCommandPacket packet{TextBytes(text)};
    std::string out = Shown(packet) + "|" + std::to_string(packet.GetATPacketFormat());
    for (WORD entry : CommandList(packet))
        out += "," + std::to_string(entry);
    return out;
}
std::string ShownPpp(const std::string& text) { return Shown(CPPPPacket{TextBytes(text)}); }
std::string ShownObex(const std::string& text) { return Shown(COBEXPacket{TextBytes(text)}); }
std::string ShownHdlc(const std::string& text, int framing)
{
    CProtocolPacket packet;
    const CAdvAnlzData data = BitsOf(text);
    CAdvAnlzHDLCSpec::GetInstance()->InterpretPacketData(data, packet, framing);
    return Shown(packet);
}

using Decoder = std::function<std::string(const std::string&)>;

TEST(SerialLinkThreads, FourThreadsDecodeAsOne)
{
    const std::vector<Decoder> decoders = {ShownAt, ShownPpp, ShownObex, [](const std::string& t) { return ShownHdlc(t, 0); },
                                [](const std::string& t) { return ShownHdlc(t, 1); }};
    const std::vector<std::string> pieces = {
        "ATE0V1\r", "ATD5551234;\r", "\r\nOK\r\n", "\r\nCONNECT 9600\r\n", "+++", "A/", "ATA\r",
        "AT&C1\\N3%C1*X0\r", "ATDX12\r", "AT+CHLD=?\r", "AT+vgs=15\r",
        std::string("\xC2\x23\x01\x07\x00\x0A\x02\xAB\xCD\x41", 10),  // CHAP challenge
        std::string("\x80\x00\x10\x00\x00\x07\x01\x02\x03", 9),       // OBEX put
        std::string("\x7E\xFF\x03\xC0\x21\x7D\x5E\x12\x34\x7E", 10),  // framed, one escape
        std::string("\xA0\x00\x03", 3), "hello",
        std::string("\xC0\x21\x01\x02\x00\x0B\x01\x04\x05\xDC\x03\x05\xC2\x23\x05", 15),  // LCP request
        std::string("\x80\xFD\x01\x03\x00\x0B\x1A\x04\x78\x00\x15\x03\x2F", 13),  // CCP request
        std::string("\x80\x21\x01\x04\x00\x10\x03\x06\x0A\x00\x00\x01\x02\x06\x00\x2D\x0F\x01", 18),  // IPCP request
        std::string("\x80\x57\x01\x05\x00\x0E\x01\x0A\x02\x11\x22\xFF\xFE\x33\x44\x55", 16),  // IPV6CP request
        std::string("\x00\x21\x46\xB8\x00\x1A\x12\x34\x40\x00\x40\x11\xAB\xCD\x0A\x00\x00\x01"
                    "\xC0\xA8\x07\x09\x88\x04\x12\x34\x04\x01",
                    28)};  // IPv4 datagram with a stream identifier
    // Messages of many lengths and mixes, so that the threads make new kept
    // copies while others look them up.
    std::vector<std::string> messages;
    for (size_t i = 0; i < 64; ++i) {
        std::string text;
        for (size_t k = 0; k <= i % 5; ++k)
            text += pieces[(i * 7 + k * 3) % pieces.size()];
        text += std::string(i % 9, static_cast<char>(i * 13));
        messages.push_back(text);
    }

    testsupport::ExpectSameOnFourThreads(messages, decoders);
}

} // namespace
