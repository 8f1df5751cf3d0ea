// Outside check of the OBEX decoder: an object-push session written into a
// pcapng file of user link type 147, each request marked as sent and each
// response as received, which tshark reads with its OBEX dissector (it
// pairs a response with its request, so it knows a Connect response). Its
// opcode or response code, final bit, length, Connect and SetPath fields
// and each header's identifier, length and value must be ours. Without
// tshark the check is skipped.
#include "ObexTestSupport.h"

#include "support/ChildProcess.h"
#include "support/LinkPcap.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::LinkBytes;
using testsupport::LinkDirection;

void Add16(LinkBytes& b, size_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

LinkBytes FourOctets(uint8_t id, uint32_t value)
{
    LinkBytes b{id};
    Add16(b, value >> 16);
    Add16(b, value & 0xFFFF);
    return b;
}

// A text header (encoding 00): the text in UTF-16, big-endian, with its
// terminating null; an empty text has no value at all.
LinkBytes Text(uint8_t id, const std::string& text)
{
    LinkBytes b{id};
    Add16(b, text.empty() ? 3 : 3 + 2 * (text.size() + 1));
    if (text.empty())
        return b;
    for (char c : text) {
        b.push_back(0);
        b.push_back(static_cast<uint8_t>(c));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// A byte-sequence header (encoding 01).
LinkBytes Bytes(uint8_t id, size_t octets)
{
    LinkBytes b{id};
    Add16(b, 3 + octets);
    for (size_t i = 0; i < octets; ++i)
        b.push_back(static_cast<uint8_t>('a' + i % 26));
    return b;
}

// A message: its code, the fields after the length and the headers, the
// length filled in.
LinkBytes Message(uint8_t code, LinkBytes fields, std::initializer_list<LinkBytes> headers = {})
{
    LinkBytes b{code, 0, 0};
    b.insert(b.end(), fields.begin(), fields.end());
    for (const LinkBytes& h : headers)
        b.insert(b.end(), h.begin(), h.end());
    b[1] = static_cast<uint8_t>(b.size() >> 8);
    b[2] = static_cast<uint8_t>(b.size());
    return b;
}

struct Exchange
{
    LinkBytes bytes;
    LinkDirection direction;
};

std::vector<Exchange> ObjectPushSession()
{
    const LinkDirection sent = LinkDirection::Outbound;
    const LinkDirection received = LinkDirection::Inbound;
    const LinkBytes connection = FourOctets(0xCB, 0x10002);
    const LinkBytes success = Message(0xA0, {});
    return {
        {Message(0x80, {0x10, 0x00, 0x20, 0x00}, {FourOctets(0xC0, 1), FourOctets(0xC3, 300)}), sent},
        {Message(0xA0, {0x10, 0x00, 0x10, 0x00}, {connection}), received},
        {Message(0x02, {}, {connection, Text(0x01, "card.vcf"), FourOctets(0xC3, 300), Bytes(0x48, 300)}), sent},
        {Message(0x90, {}), received},
        {Message(0x82, {}, {connection, Bytes(0x49, 3)}), sent},
        {success, received},
        {Message(0x85, {0x02, 0x00}, {connection, Text(0x01, "inbox")}), sent},
        {Message(0xA0, {}, {connection}), received},
        {Message(0x85, {0x03, 0x00}, {connection}), sent},
        {Message(0xC4, {}), received},
        {Message(0x83, {}, {connection, Text(0x01, "list.txt"), Text(0x05, "the list")}), sent},
        {Message(0xA0, {}, {FourOctets(0xC3, 40), Bytes(0x49, 40)}), received},
        {Message(0x02, {}, {connection, Text(0x01, ""), LinkBytes{0xB5, 0x07}, FourOctets(0xC4, 0x01020304), Bytes(0x48, 2)}),
         sent},
        {Message(0x90, {}), received},
        {Message(0xFF, {}, {connection}), sent},
        {success, received},
        {Message(0x81, {}, {connection}), sent},
        {success, received},
    };
}

std::string Hex2(ULONGLONG v)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02llx", v);
    return text;
}

// The octets of a field's value: as tshark shows a byte sequence, as the
// text a UTF-16 value holds (up to its null), and as the number they form
// most significant first.
std::string ByteSequence(const CAdvAnlzData& v)
{
    std::string out;
    char octet[4];
    for (DWORD i = 0; i < v.GetByteCount(); ++i) {
        std::snprintf(octet, sizeof octet, "%02x", v[i]);
        out += (out.empty() ? "" : ":") + std::string(octet);
    }
    return out;
}

std::string Utf16Text(const CAdvAnlzData& v)
{
    std::string out;
    for (DWORD i = 0; i + 1 < v.GetByteCount(); i += 2) {
        if (v[i] == 0 && v[i + 1] == 0)
            break;
        out += static_cast<char>(v[i + 1]);
    }
    return out;
}

std::string BigEndianNumber(const CAdvAnlzData& v)
{
    ULONGLONG n = 0;
    for (DWORD i = 0; i < v.GetByteCount(); ++i)
        n = n << 8 | v[i];
    return std::to_string(n);
}

// Reads tshark's occurrences of each field in order.
class ShownFields
{
public:
    explicit ShownFields(const testsupport::PdmlPacket& packet) : m_packet(packet) {}

    // The next occurrence of the field; "(none)" when there is no more.
    std::string Next(const std::string& field)
    {
        const auto it = m_packet.find(field);
        const size_t at = m_taken[field]++;
        return it == m_packet.end() || at >= it->second.size() ? "(none)" : it->second[at].show;
    }

private:
    const testsupport::PdmlPacket& m_packet;
    std::map<std::string, size_t> m_taken;
};

TEST(ObexOutside, TsharkReadsAnObjectPushAsWeDo)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the OBEX decoder "
                        "is skipped";
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());

    const std::vector<Exchange> session = ObjectPushSession();
    testsupport::LinkPcapngWriter writer(testsupport::kLinkTypeUser0);
    for (const Exchange& e : session)
        writer.Packet(e.bytes, e.direction);
    const std::string capture = folder.Path("obex.pcapng");
    ASSERT_TRUE(writer.Save(capture));
    const auto packets =
        testsupport::DissectPdml(tshark, capture, testsupport::TsharkUserLinkType(testsupport::kLinkTypeUser0, "obex"));
    ASSERT_EQ(session.size(), packets.size());

    for (size_t i = 0; i < session.size(); ++i) {
        const std::string frame = "frame " + std::to_string(i + 1);
        CByteArray bytes;
        for (uint8_t b : session[i].bytes)
            bytes.Add(b);
        int result = -1;
        const auto packet = DecodeObexBits(CAdvAnlzData(bytes), &result);
        EXPECT_EQ(1, result) << frame << ": " << ::testing::PrintToString(ObexErrors(*packet));
        ShownFields shown(packets[i]);
        const bool request = session[i].direction == LinkDirection::Outbound;
        BYTE headerId = 0;
        int checked = 0;
        for (int n = 1; n <= packet->GetNumberOfFields(); ++n) {
            const BYTE k = static_cast<BYTE>(n);
            CAdvAnlzData value;
            packet->CProtocolPacket::GetFieldData(k, value);
            const ULONGLONG number = value.Cast64Bits();
            const WORD id = packet->CProtocolPacket::GetFieldId(k);
            const std::string at = frame + ", field " + std::to_string(n);
            ++checked;
            switch (id) {
            case ObexOpCode:
                EXPECT_EQ(Hex2(number & 0x7F), shown.Next(request ? "obex.opcode" : "obex.resp_code")) << at;
                EXPECT_EQ(std::to_string(number >> 7), shown.Next("obex.final_flag")) << at;
                break;
            case ObexPacketLength:
                EXPECT_EQ(std::to_string(number), shown.Next("obex.pkt_len")) << at;
                break;
            case ObexVersion:
                EXPECT_EQ(Hex2(number), shown.Next("obex.version")) << at;
                break;
            case ObexFlags:
                EXPECT_EQ(Hex2(number), shown.Next("obex.flags")) << at;
                break;
            case ObexMaxPacketLength:
                EXPECT_EQ(std::to_string(number), shown.Next("obex.max_pkt_len")) << at;
                break;
            case ObexSetPathFlags:
                EXPECT_EQ(Hex2(number), shown.Next("obex.flags")) << at;
                EXPECT_EQ(std::to_string(number & 1), shown.Next("obex.set_path_flags_0")) << at;
                EXPECT_EQ(std::to_string(number >> 1 & 1), shown.Next("obex.set_path_flags_1")) << at;
                break;
            case ObexSetPathConstants:
                EXPECT_EQ(Hex2(number), shown.Next("obex.constants")) << at;
                break;
            case ObexHeaderId:
                headerId = static_cast<BYTE>(number);
                EXPECT_EQ(Hex2(number), shown.Next("obex.header.id")) << at;
                break;
            case ObexHeaderLength:
                // A one-octet header's value stands in its length field.
                EXPECT_EQ(std::to_string(number),
                          shown.Next(headerId >> 6 == 2 ? "obex.header.value.byte" : "obex.header.length"))
                    << at;
                break;
            case ObexCount:
                EXPECT_EQ(std::to_string(number), shown.Next("obex.count")) << at;
                break;
            case ObexObjectLength:
                EXPECT_EQ(std::to_string(number), shown.Next("obex.length")) << at;
                break;
            case ObexConnectionId:
                EXPECT_EQ(std::to_string(number), shown.Next("obex.connection_id")) << at;
                break;
            case ObexData:
                if (headerId >> 6 == 3)
                    EXPECT_EQ(BigEndianNumber(value), shown.Next("obex.header.value.long")) << at;
                else if (headerId == 0x01)
                    EXPECT_EQ(Utf16Text(value), shown.Next("obex.name")) << at;
                else if (headerId >> 6 == 0)
                    EXPECT_EQ(Utf16Text(value), shown.Next("obex.header.value.unicode")) << at;
                else
                    EXPECT_EQ(ByteSequence(value), shown.Next("obex.header.value.byte_sequence")) << at;
                break;
            default:
                ADD_FAILURE() << at << ": field " << id;
                break;
            }
        }
        // Nothing of tshark's is left over.
        for (const char* field : {"obex.header.id", "obex.header.length", "obex.version", "obex.connection_id"})
            EXPECT_EQ("(none)", shown.Next(field)) << frame << ": " << field;
        EXPECT_GT(checked, 1) << frame;
    }
}

} // namespace
