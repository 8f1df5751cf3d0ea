// Outside check of the HDLC-like framing decoder: PPP frames with RFC
// 1662's FCS, octet-stuffed (the default async control character map),
// several to a packet and some without address and control, written into a
// pcapng file of user link type 147, which tshark reads with its raw
// PPP-in-HDLC dissector and a 16-bit FCS. Its un-escaped address, control,
// information (the protocol and the data after it) and FCS must be our
// fields, and its FCS status must say each test frame is well formed.
// Without tshark the check is skipped.
#include "HdlcTestSupport.h"

#include "support/ChildProcess.h"
#include "support/LinkPcap.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// One packet of the capture: the frames it carries, each with its FCS.
std::vector<std::vector<Octets>> Packets()
{
    return {
        {WithFcs({0xFF, 0x03, 0xC0, 0x21, 0x01, 0x01, 0x00, 0x0A, 0x02, 0x06, 0x00, 0x00, 0x00, 0x00})},
        {WithFcs({0xFF, 0x03, 0xC0, 0x21, 0x02, 0x01, 0x00, 0x04}), WithFcs({0xFF, 0x03, 0x80, 0x21, 0x01, 0x07, 0x00,
                                                                           0x0A, 0x03, 0x06, 0xC0, 0xA8, 0x01, 0x7E})},
        // Address and control left out, octets to escape in the data.
        {WithFcs({0xC0, 0x21, 0x09, 0x7D, 0x00, 0x08, 0x7E, 0x7D, 0x11, 0x13})},
        {WithFcs({0xFF, 0x03, 0x00, 0x21, 0x45, 0x00, 0x00, 0x14, 0x1F, 0x3E, 0x00, 0x00, 0x40, 0x01})},
        {WithFcs({0xFF, 0x03, 0xC0, 0x23, 0x01, 0x01, 0x00, 0x05, 0x00}),
         WithFcs({0xFF, 0x03, 0xC2, 0x23, 0x01, 0x02, 0x00, 0x04}), WithFcs({0x80, 0x57, 0x01, 0x03, 0x00, 0x04})},
        // An FCS of 7D 1A, both octets escaped.
        {WithFcs({0xFF, 0x03, 0xC0, 0x21, 0x05, 0x03, 0x00, 0x05, 0x31})},
    };
}

std::string Hex2(ULONGLONG v, int digits)
{
    char text[12];
    std::snprintf(text, sizeof text, "0x%0*llx", digits, v);
    return text;
}

std::string Colons(const CAdvAnlzData& v, DWORD from)
{
    std::string out;
    char octet[4];
    for (DWORD i = from; i < v.GetByteCount(); ++i) {
        std::snprintf(octet, sizeof octet, "%02x", v[i]);
        out += (out.empty() ? "" : ":") + std::string(octet);
    }
    return out;
}

TEST(HdlcOutside, TsharkReadsTheFramesAsWeDo)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the HDLC-like "
                        "framing decoder is skipped";
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());

    const auto packets = Packets();
    testsupport::LinkPcapWriter writer(testsupport::kLinkTypeUser0);
    std::vector<Octets> streams;
    for (const auto& frames : packets) {
        Octets stream;
        for (const Octets& frame : frames) {
            const Octets stuffed = OctetStuffed(frame);
            // One flag between two frames.
            stream.insert(stream.end(), stuffed.begin() + (stream.empty() ? 0 : 1), stuffed.end());
        }
        streams.push_back(stream);
        writer.Packet(stream);
    }
    const std::string capture = folder.Path("hdlc.pcap");
    ASSERT_TRUE(writer.Save(capture));
    std::vector<std::string> options =
        testsupport::TsharkUserLinkType(testsupport::kLinkTypeUser0, "ppp_raw_hdlc");
    // The information after the protocol shown as data.
    for (const char* option : {"-o", "ppp.fcs_type:16-Bit", "--disable-protocol", "lcp", "--disable-protocol",
                               "ipcp", "--disable-protocol", "ip", "--disable-protocol", "pap",
                               "--disable-protocol", "chap", "--disable-protocol", "ipv6cp"})
        options.push_back(option);
    const auto dissected = testsupport::DissectPdml(tshark, capture, options);
    ASSERT_EQ(packets.size(), dissected.size());

    for (size_t p = 0; p < packets.size(); ++p) {
        const auto packet = DecodeHdlc(DataOfOctets(streams[p]), HdlcOctetStuffed);
        const auto& shown = dissected[p];
        const auto occurrence = [&](const char* field, size_t k) {
            const auto it = shown.find(field);
            return it == shown.end() || k >= it->second.size() ? std::string("(none)") : it->second[k].show;
        };
        size_t frame = 0;
        size_t addressed = 0;
        for (int n = 1; n <= packet->GetNumberOfFields(); ++n) {
            const BYTE k = static_cast<BYTE>(n);
            CAdvAnlzData value;
            packet->CProtocolPacket::GetFieldData(k, value);
            const std::string at = "packet " + std::to_string(p + 1) + ", field " + std::to_string(n);
            switch (packet->CProtocolPacket::GetFieldId(k)) {
            case HdlcAddress:
                EXPECT_EQ(Hex2(value.Cast64Bits(), 2), occurrence("ppp.address", addressed)) << at;
                break;
            case HdlcControl:
                EXPECT_EQ(Hex2(value.Cast64Bits(), 2), occurrence("ppp.control", addressed)) << at;
                ++addressed;
                break;
            case HdlcInformation:
                // The protocol, two octets, and the data after it.
                ASSERT_GE(value.GetByteCount(), 2u) << at;
                EXPECT_EQ(Hex2(value[0] << 8 | value[1], 4), occurrence("ppp.protocol", frame)) << at;
                EXPECT_EQ(Colons(value, 2), occurrence("data.data", frame)) << at;
                break;
            case HdlcFcs:
                EXPECT_EQ(Hex2(value.Cast64Bits(), 4), occurrence("ppp.fcs_16", frame)) << at;
                EXPECT_EQ("1", occurrence("ppp.fcs.status", frame)) << at << ": the test frame is not well formed";
                ++frame;
                break;
            default:
                break;
            }
        }
        EXPECT_EQ(packets[p].size(), frame) << "packet " << p + 1;
        EXPECT_EQ("(none)", occurrence("ppp.fcs_16", frame)) << "packet " << p + 1;
    }
}

} // namespace
