// Outside check of the PPP decoder: the frames of each test packet written
// into a pcap file of link type 9 (PPP without address and control octets),
// one record per frame, which tshark dissects. Our frame split must give
// back the frames written, our "PPP Header" tshark's protocol, our CHAP
// fields its CHAP fields and our EAP header its EAP header. Without tshark
// the check is skipped.
#include "PppTestSupport.h"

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
using testsupport::PdmlShow;

PppBytes Text(const std::string& text)
{
    return PppBytes(text.begin(), text.end());
}

PppBytes Counting(size_t n, BYTE from)
{
    PppBytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<BYTE>(from + i);
    return out;
}

PppBytes ChapValue(BYTE code, BYTE id, const PppBytes& value, const std::string& name)
{
    PppBytes data = {static_cast<BYTE>(value.size())};
    data.insert(data.end(), value.begin(), value.end());
    data.insert(data.end(), name.begin(), name.end());
    return PppFrame(PppProtocolChap, PppControl(code, id, data));
}

// An IPv4 datagram of the length carrying TCP, with a valid header.
PppBytes Datagram(WORD length, BYTE id)
{
    PppBytes out = Counting(length, id);
    const BYTE header[20] = {0x45, 0, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length), 0, id, 0x40, 0,
                             64,   6, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2};
    std::copy(std::begin(header), std::end(header), out.begin());
    unsigned sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum += (out[i] << 8) | out[i + 1];
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    out[10] = static_cast<BYTE>(~sum >> 8);
    out[11] = static_cast<BYTE>(~sum);
    return out;
}

// The test packets, each a list of frames: a dial-up connection's
// negotiation, authentication by CHAP and by EAP, and traffic.
std::vector<std::vector<PppBytes>> Packets()
{
    const PppBytes lcpOptions = {1, 4, 0x05, 0xDC, 3, 5, 0xC2, 0x23, 0x05, 5, 6, 0x12, 0x34, 0x56, 0x78, 7, 2, 8, 2};
    return {
        {PppFrame(PppProtocolLcp, PppControl(1, 1, lcpOptions)), PppFrame(PppProtocolLcp, PppControl(2, 1, lcpOptions))},
        {ChapValue(1, 1, Counting(16, 0x10), "server")},
        {ChapValue(2, 1, Counting(16, 0xA0), "alice"), PppFrame(PppProtocolChap, PppControl(3, 1, Text("Welcome")))},
        {PppFrame(PppProtocolChap, PppControl(4, 2, Text("E=691 R=0"))),
         PppFrame(PppProtocolChap, PppControl(3, 3, {}))},
        {ChapValue(1, 9, Counting(8, 0x41), std::string(300, 'n'))},
        {PppFrame(PppProtocolEap, PppControl(1, 1, {1})), PppFrame(PppProtocolEap, PppControl(2, 1, Text("\x01user"))),
         PppFrame(PppProtocolEap, PppControl(3, 1, {})), PppFrame(PppProtocolEap, PppControl(4, 2, {}))},
        {PppFrame(PppProtocolIpcp, PppControl(1, 3, {3, 6, 0, 0, 0, 0, 0x81, 6, 0, 0, 0, 0})),
         PppFrame(PppProtocolIpcp, PppControl(3, 3, {3, 6, 10, 0, 0, 1, 0x81, 6, 10, 0, 0, 53}))},
        {PppFrame(PppProtocolIp, Datagram(40, 1)), PppFrame(PppProtocolIp, Datagram(576, 2)),
         PppFrame(PppProtocolLcp, PppControl(9, 4, {0x12, 0x34, 0x56, 0x78}))},
        {PppFrame(PppProtocolIp, Datagram(1500, 3))},
        {PppFrame(PppProtocolVjUncompressed, Datagram(40, 4)), PppFrame(PppProtocolVjCompressed, {0x00, 0x12, 0x34})},
        {PppFrame(0x8031, PppControl(1, 1, {0xAA})), PppFrame(PppProtocolCcp, PppControl(1, 5, {0x12, 6, 0, 0, 0, 1}))},
    };
}

std::string Hex16(ULONGLONG value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
    return text;
}

// Bytes as tshark shows them: two hex digits each, joined by colons.
std::string BytesShown(const CAdvAnlzData& captured)
{
    std::string out;
    for (DWORD i = 0; i < captured.GetByteCount(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02x", i ? ":" : "", captured[i]);
        out += hex;
    }
    return out;
}

std::string TextShown(const CAdvAnlzData& captured)
{
    std::string out;
    for (DWORD i = 0; i < captured.GetByteCount(); ++i)
        out += static_cast<char>(captured[i]);
    return out;
}

// One frame as we decoded it: its bytes, and its fields by id as decoded.
struct OurFrame
{
    PppBytes bytes;
    std::vector<std::pair<WORD, CAdvAnlzData>> fields;
    std::string Field(WORD id, bool text = false) const
    {
        for (const auto& [fieldId, value] : fields)
            if (fieldId == id)
                return text                  ? TextShown(PppCapturedBits(value))
                       : id == PppChapValue ? BytesShown(PppCapturedBits(value))
                                            : std::to_string(value.Cast64Bits());
        return "(none)";
    }
};

std::vector<OurFrame> OurFrames(const CPPPPacket& packet)
{
    std::vector<OurFrame> frames;
    for (int n = 1; n <= packet.GetNumberOfFields(); ++n) {
        CAdvAnlzData value;
        packet.GetFieldData(static_cast<BYTE>(n), value);
        const WORD id = packet.GetFieldId(static_cast<BYTE>(n));
        if (id == PppHeader || frames.empty())
            frames.emplace_back();
        const CAdvAnlzData captured = PppCapturedBits(value);
        for (DWORD i = 0; i < captured.GetByteCount(); ++i)
            frames.back().bytes.push_back(captured[i]);
        frames.back().fields.emplace_back(id, value);
    }
    return frames;
}

TEST(PppOutside, TsharkSplitsAndReadsTheFramesAsWeDo)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the PPP decoder "
                        "is skipped";
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());

    const auto packets = Packets();
    testsupport::LinkPcapWriter writer(testsupport::kLinkTypePpp);
    std::vector<OurFrame> ours;
    for (size_t k = 0; k < packets.size(); ++k) {
        PppBytes joined;
        for (const PppBytes& frame : packets[k]) {
            writer.Packet(testsupport::LinkBytes(frame.begin(), frame.end()));
            joined.insert(joined.end(), frame.begin(), frame.end());
        }
        const auto packet = DecodePpp(joined);
        std::vector<OurFrame> frames = OurFrames(*packet);
        ASSERT_EQ(packets[k].size(), frames.size()) << "packet " << k;
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(packets[k][i], frames[i].bytes) << "packet " << k << " frame " << i;
        ours.insert(ours.end(), frames.begin(), frames.end());
    }
    const std::string capture = folder.Path("ppp.pcap");
    ASSERT_TRUE(writer.Save(capture));
    const auto dissected = testsupport::DissectPdml(tshark, capture);
    ASSERT_EQ(ours.size(), dissected.size());

    for (size_t i = 0; i < ours.size(); ++i) {
        const OurFrame& f = ours[i];
        const auto& t = dissected[i];
        const std::string protocol = Hex16(f.fields[0].second.Cast16Bits());
        ASSERT_EQ(protocol, PdmlShow(t, "ppp.protocol")) << "frame " << i + 1;
        if (protocol == "0xc223") {
            EXPECT_EQ(PdmlShow(t, "chap.code"), f.Field(PppChapCode)) << "frame " << i + 1;
            EXPECT_EQ(PdmlShow(t, "chap.identifier"), f.Field(PppChapIdentifier)) << "frame " << i + 1;
            EXPECT_EQ(PdmlShow(t, "chap.length"), f.Field(PppChapLength)) << "frame " << i + 1;
            const bool value = f.Field(PppChapCode) == "1" || f.Field(PppChapCode) == "2";
            if (value) {
                EXPECT_EQ(PdmlShow(t, "chap.value_size"), f.Field(PppChapValueSize)) << "frame " << i + 1;
                EXPECT_EQ(PdmlShow(t, "chap.value"), f.Field(PppChapValue)) << "frame " << i + 1;
                EXPECT_EQ(PdmlShow(t, "chap.name"), f.Field(PppChapName, true)) << "frame " << i + 1;
            } else if (!PdmlShow(t, "chap.message").empty()) {
                EXPECT_EQ(PdmlShow(t, "chap.message"), f.Field(PppChapMessage, true)) << "frame " << i + 1;
            } else {
                EXPECT_EQ("(none)", f.Field(PppChapMessage)) << "frame " << i + 1;
            }
        } else if (protocol == "0xc227") {
            EXPECT_EQ(PdmlShow(t, "eap.code"), f.Field(PppLcpCode)) << "frame " << i + 1;
            EXPECT_EQ(PdmlShow(t, "eap.id"), f.Field(PppLcpId)) << "frame " << i + 1;
            EXPECT_EQ(PdmlShow(t, "eap.len"), f.Field(PppLcpLength)) << "frame " << i + 1;
        }
    }
}

} // namespace
