// The PPP decoder's frame loop and check: frames one after another, the
// protocol mask, undefined, EAP and Van Jacobson frames, what is left over,
// the packet's field limit, and the packet itself.
#include "PppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

CAdvAnlzPPPSpec& PppDecoderSpec()
{
    return *CAdvAnlzPPPSpec::GetInstance();
}

PppField Header(WORD protocol) { return {PppHeader, 16, protocol}; }

// An undefined frame's four fields for a control packet of the data's size.
std::vector<PppField> Undefined(BYTE code, BYTE id, WORD length, DWORD dataBits, ULONGLONG data = 0)
{
    return {{PppUndefinedCode, 8, code}, {PppUndefinedId, 8, id}, {PppUndefinedLength, 16, length},
            {PppUndefinedField, dataBits, data}};
}

// An LCP Configure-Request without options: its header alone.
const std::vector<PppField> LcpRequest = {{PppLcpCode, 8, 1}, {PppLcpId, 8, 1}, {PppLcpLength, 16, 4}};

std::vector<PppField> Fields(std::initializer_list<std::vector<PppField>> parts)
{
    std::vector<PppField> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The header fields of Datagram(length).
std::vector<PppField> ZeroDatagramHeader(WORD length)
{
    return {{PppIpVersion, 4, 4},      {PppIpIhl, 4, 5},         {PppIpPrecedence, 3, 0},     {PppIpDelay, 1, 0},
            {PppIpThroughput, 1, 0},   {PppIpReliability, 1, 0}, {PppIpMonetary, 1, 0},      {PppIpTosReserved, 1, 0},
            {PppIpTotalLength, 16, length}, {PppIpIdentification, 16, 0}, {PppIpFlags, 3, 0},
            {PppIpFragmentOffset, 13, 0}, {PppIpTtl, 8, 0},    {PppIpProtocol, 8, 0},       {PppIpChecksum, 16, 0},
            {PppSourceAddress, 32, 0}, {PppDestinationAddress, 32, 0}};
}

struct FrameCase
{
    const char* name;
    PppBytes bytes;
    std::vector<PppField> fields;
    WORD mask;
    std::vector<WORD> errors;
};

// A datagram of the length: an IPv4 header whose Total Length says so,
// then zeros.
PppBytes Datagram(WORD length)
{
    PppBytes out(length, 0);
    out[0] = 0x45;
    out[2] = static_cast<BYTE>(length >> 8);
    out[3] = static_cast<BYTE>(length);
    return out;
}

std::vector<FrameCase> FrameCases()
{
    const PppBytes lcp = PppFrame(PppProtocolLcp, PppControl(1, 1, {}));
    const PppBytes ipcp = PppFrame(PppProtocolIpcp, PppControl(1, 2, {3, 6, 10, 0, 0, 1}));
    return {
        {"LcpRequestWithoutOption", {0xC0, 0x21, 0x01, 0x01, 0x00, 0x04},
         Fields({{Header(0xC021)}, LcpRequest}), PppMaskLcp, {}},
        {"LcpThenIpcp", Joined({lcp, ipcp}),
         Fields({{Header(0xC021)},
                 LcpRequest,
                 {Header(0x8021), {PppIpcpCode, 8, 1}, {PppIpcpId, 8, 2}, {PppIpcpLength, 16, 10},
                  {PppIpcpType, 8, 3}, {PppIpcpOptionLength, 8, 6}, {PppIpcpAddress, 32, 0x0A000001}}}),
         PppMaskLcp | PppMaskIpcp, {}},
        // The datagram's Total Length is the frame's length.
        {"DatagramThenLcp", Joined({PppFrame(PppProtocolIp, Datagram(28)), lcp}),
         Fields({{Header(0x0021)}, ZeroDatagramHeader(28), {{PppIpData, 64, 0}, Header(0xC021)}, LcpRequest}),
         PppMaskIp | PppMaskLcp, {}},
        // One octet is a protocol number of 8 bits and an empty frame.
        {"OneOctet", {0xC0}, {{PppHeader, 8, 0xC0}, {PppUndefinedCode, 0, 0}}, 0, {PppErrorWidth}},
        // A frame without information: the check ends all the same.
        {"EapWithoutInformation", {0xC2, 0x27}, {Header(0xC227)}, 0, {PppErrorMissingField}},
        {"ChapWithoutInformation", {0xC2, 0x23}, {Header(0xC223)}, PppMaskChap, {PppErrorMissingField}},
        // Up to 16 bits after the last frame are left over, and accepted.
        {"TwoOctetsLeftOver", Joined({lcp, {0xAB, 0xCD}}),
         Fields({{Header(0xC021)}, LcpRequest, {{PppUnexpectedField, 16, 0xABCD}}}), PppMaskLcp, {}},
        {"EvenProtocolNumber", PppFrame(0x0022, PppControl(9, 9, {0x55})),
         Fields({{Header(0x0022)}, Undefined(9, 9, 5, 8, 0x55)}), 0, {PppErrorProtocolNumber}},
        {"OddHighOctet", PppFrame(0x0121, PppControl(9, 9, {})), Fields({{Header(0x0121)}, Undefined(9, 9, 4, 0)}), 0,
         {PppErrorProtocolNumber}},
        // A frame length below 4 cuts the Length field short.
        {"LengthBelowFour", PppFrame(0x8023, {1, 2, 0, 3, 0xEE}),
         Fields({{Header(0x8023)}, {{PppUndefinedCode, 8, 1}, {PppUndefinedId, 8, 2}, {PppUndefinedLength, 8, 0},
                                    {PppUndefinedField, 0, 0}}, {{PppUnexpectedField, 16, 0x03EE}}}),
         0, {PppErrorWidth}},
        // An EAP Success is whole with its four octets; a Request keeps its
        // Type and data, and the frame after it is read as one.
        {"EapSuccess", PppFrame(PppProtocolEap, PppControl(3, 5, {})),
         {Header(0xC227), {PppLcpCode, 8, 3}, {PppLcpId, 8, 5}, {PppLcpLength, 16, 4}, {PppLcpData, 0, 0}}, 0, {}},
        {"EapIdentityThenLcp", Joined({PppFrame(PppProtocolEap, PppControl(1, 1, {1, 'u', 's', 'e', 'r'})), lcp}),
         Fields({{Header(0xC227), {PppLcpCode, 8, 1}, {PppLcpId, 8, 1}, {PppLcpLength, 16, 9},
                  {PppLcpData, 40, 0x0175736572}},
                 {Header(0xC021)},
                 LcpRequest}),
         PppMaskLcp, {}},
        // Van Jacobson frames: one field at least as long as the headers.
        {"UncompressedOf40", PppFrame(PppProtocolVjUncompressed, Datagram(40)),
         {Header(0x002F), {PppVjData, 320, 0}}, 0, {}},
        {"UncompressedOf1500ThenLcp", Joined({PppFrame(PppProtocolVjUncompressed, Datagram(1500)), lcp}),
         Fields({{Header(0x002F), {PppVjData, 12000, 0}, Header(0xC021)}, LcpRequest}), PppMaskLcp, {}},
        {"UncompressedOf39", PppFrame(PppProtocolVjUncompressed, Datagram(39)), {Header(0x002F), {PppVjData, 312, 0}},
         0, {PppErrorWidth}},
        // A compressed frame has no length: it takes the rest of the data,
        // and may come last after other frames.
        {"LcpThenCompressed", Joined({lcp, PppFrame(PppProtocolVjCompressed, {0x05, 0x12, 0x34, 0xC0, 0x21, 1, 2})}),
         Fields({{Header(0xC021)}, LcpRequest, {Header(0x002D), {PppVjData, 56, 0}}}), PppMaskLcp,
         {}},
        {"CompressedOfTwo", PppFrame(PppProtocolVjCompressed, {0x05, 0x12}), {Header(0x002D), {PppVjData, 16, 0x0512}},
         0, {PppErrorWidth}},
    };
}

// Fields compared by id and width, and by value where the value is a number
// the case gives (wide data fields are compared by width).
void ExpectFields(const std::vector<PppField>& expected, const std::vector<PppField>& actual, const char* name)
{
    ASSERT_EQ(expected.size(), actual.size()) << name << ": " << testing::PrintToString(actual);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].id, actual[i].id) << name << " field " << i + 1;
        EXPECT_EQ(expected[i].width, actual[i].width) << name << " field " << i + 1;
        if (expected[i].width <= 64 && expected[i].id != PppVjData) {
            EXPECT_EQ(expected[i].value, actual[i].value) << name << " field " << i + 1;
        }
    }
}

TEST(PppDecoder, FramesTheirFieldsMaskAndErrors)
{
    for (const FrameCase& c : FrameCases()) {
        const auto packet = DecodePpp(c.bytes);
        ExpectFields(c.fields, PppFields(*packet), c.name);
        EXPECT_EQ(c.mask, packet->GetProtocolsMask()) << c.name;
        EXPECT_EQ(c.errors, PppErrors(*packet)) << c.name;
        EXPECT_EQ(c.errors.empty() ? 1 : 0, PppResult(c.bytes)) << c.name;
    }
}

TEST(PppDecoder, BitsOfAPartialOctetAreLeftOverAsRead)
{
    // An LCP frame and 4 bits: the left-over field keeps them as they are.
    const ByteArrayOf bytes({0xC0, 0x21, 0x01, 0x01, 0x00, 0x04, 0x0A});
    const auto packet = DecodePppBits(CAdvAnlzData(bytes.array, 52));
    const std::vector<PppField> fields = PppFields(*packet);
    ASSERT_EQ(5u, fields.size());
    EXPECT_EQ((PppField{PppUnexpectedField, 4, 0x0A}), fields[4]);
    EXPECT_TRUE(PppErrors(*packet).empty());

    // A data field that ends in a partial octet is not turned around.
    const ByteArrayOf cutBytes({0x80, 0x23, 0x01, 0x01, 0x00, 0x08, 0x12, 0x34, 0x56, 0x78});
    const auto cut = DecodePppBits(CAdvAnlzData(cutBytes.array, 76));
    const std::vector<PppField> cutFields = PppFields(*cut);
    ASSERT_EQ(5u, cutFields.size());
    EXPECT_EQ((PppField{PppUndefinedField, 28, 0x8563412}), cutFields[4]);
}

TEST(PppDecoder, EmptyDataGivesNoFieldAndAMissingField)
{
    CPPPPacket packet;
    EXPECT_EQ(0, PppDecoderSpec().InterpretPacketData(CAdvAnlzData(), packet, 0));
    EXPECT_EQ(0, packet.GetNumberOfFields());
    EXPECT_EQ(std::vector<WORD>{PppErrorMissingField}, PppErrors(packet));
    EXPECT_EQ(0, packet.GetProtocolsMask());
}

TEST(PppDecoder, AnEapFrameIsCheckedOverItsOwnFields)
{
    // Within a packet and last in it, an EAP frame breaks no rule; a short
    // one misses fields.
    const PppBytes eap = PppFrame(PppProtocolEap, PppControl(2, 1, {1, 'm', 'e'}));
    EXPECT_TRUE(PppErrors(*DecodePpp(Joined({eap, eap}))).empty());
    const auto shortFrame = DecodePpp(PppFrame(PppProtocolEap, {1}));
    EXPECT_EQ(std::vector<WORD>{PppErrorMissingField}, PppErrors(*shortFrame));
    // A frame whose Length is wrong: the data field is not Length less 4.
    const auto wrongLength = DecodePpp(PppFrame(PppProtocolEap, {1, 1, 0, 9, 1, 'a'}));
    EXPECT_EQ(std::vector<WORD>{PppErrorWidth}, PppErrors(*wrongLength));
}

TEST(PppDecoder, RulesBrokenAreCountedEachTimeAndRecordedOnce)
{
    // Two frames with even protocol numbers and an undefined frame of wrong
    // widths (Length 9, 3 octets of data).
    const PppBytes bytes =
        Joined({PppFrame(0x0022, PppControl(1, 1, {})), PppFrame(0x0024, {1, 1, 0, 9, 1, 2, 3})});
    const auto packet = DecodePpp(bytes);
    EXPECT_EQ((std::vector<WORD>{PppErrorProtocolNumber, PppErrorWidth}), PppErrors(*packet));
    EXPECT_EQ(4, PppDecoderSpec().CheckProtocol(*packet));
}

TEST(PppDecoder, AFrameCutShortLeavesFieldsUnchecked)
{
    // An undefined frame of Code and Id alone (its Length of 2 ends it
    // there), then a protocol number and one octet.
    const auto packet = DecodePpp({0x80, 0x25, 0x01, 0x02, 0x00, 0x02});
    const std::vector<PppField> fields = PppFields(*packet);
    ASSERT_EQ(4u, fields.size());
    EXPECT_EQ((PppField{PppUnexpectedField, 16, 0x0002}), fields[3]);
    EXPECT_EQ(std::vector<WORD>{PppErrorMissingField}, PppErrors(*packet));
}

TEST(PppDecoder, APacketHoldsAtMost254FieldsTheLastTakingTheRest)
{
    // 60 frames of five fields each: the 254th field holds all that the
    // fields before it left, and the check sees it where a frame's field
    // should be.
    PppBytes bytes;
    for (int i = 0; i < 60; ++i)
        bytes = Joined({bytes, PppFrame(0x8031, PppControl(1, static_cast<BYTE>(i), {}))});
    const auto packet = DecodePpp(bytes);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, packet->GetNumberOfFields());
    const std::vector<PppField> fields = PppFields(*packet);
    EXPECT_EQ(PppUnexpectedField, fields.back().id);
    // 50 whole frames and the first three fields of the 51st are there.
    EXPECT_EQ(bytes.size() * 8 - (50 * 48 + 32), fields.back().width);
    EXPECT_FALSE(PppErrors(*packet).empty());

    // Exactly 254 fields: nothing to take over.
    PppBytes whole;
    for (int i = 0; i < 50; ++i)
        whole = Joined({whole, PppFrame(0x8031, PppControl(1, static_cast<BYTE>(i), {}))});
    whole = Joined({whole, PppFrame(PppProtocolVjUncompressed, Datagram(40)),
                    PppFrame(PppProtocolVjCompressed, {1, 2, 3})});
    const auto full = DecodePpp(whole);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, full->GetNumberOfFields());
    EXPECT_EQ((PppField{PppVjData, 24, 0x010203}), PppFields(*full).back());
    EXPECT_EQ(1, PppResult(whole));
}

TEST(PppDecoder, DecodingAgainReplacesFieldsErrorsAndMask)
{
    CPPPPacket packet(ByteArrayOf(PppFrame(0x0022, PppControl(1, 1, {}))).array);
    packet.AddProtocol(PppMaskIpv6cp);
    packet.RestructBy(CAdvAnlzData(ByteArrayOf(PppFrame(PppProtocolLcp, PppControl(1, 1, {}))).array));
    EXPECT_EQ(PppMaskLcp, packet.GetProtocolsMask());
    EXPECT_TRUE(PppErrors(packet).empty());
    EXPECT_EQ(4, packet.GetNumberOfFields());
}

TEST(PppPacket, ACopyHoldsEverything)
{
    const CPPPPacket empty;
    EXPECT_EQ(0, empty.GetNumberOfFields());
    EXPECT_EQ(0, empty.GetProtocolsMask());

    const auto decoded = DecodePpp(Joined({PppFrame(PppProtocolChap, PppControl(3, 1, {})),
                                           PppFrame(0x0022, PppControl(1, 1, {}))}));
    const CPPPPacket copy(*decoded);
    CPPPPacket assigned;
    assigned = *decoded;
    for (const CPPPPacket* p : {&copy, static_cast<const CPPPPacket*>(&assigned)}) {
        EXPECT_EQ(PppFields(*decoded), PppFields(*p));
        EXPECT_EQ(PppErrors(*decoded), PppErrors(*p));
        EXPECT_EQ(PppMaskChap, p->GetProtocolsMask());
        EXPECT_EQ(decoded->GetNumberOfRequestFields(), p->GetNumberOfRequestFields());
        EXPECT_EQ(&PppDecoderSpec(), p->GetSpec());
    }
}

TEST(PppPacket, FieldsAreNotEditedAndTheMaskTakesProtocols)
{
    auto packet = DecodePpp(PppFrame(PppProtocolLcp, PppControl(1, 1, {})));
    EXPECT_EQ(0u, packet->SetFieldData(1, CAdvAnlzData(0x1234, 16)));
    EXPECT_EQ(0xC021u, PppFields(*packet)[0].value);
    packet->AddProtocol(PppMaskChap);
    EXPECT_EQ(PppMaskLcp | PppMaskChap, packet->GetProtocolsMask());
    packet->ClearProtocolsMask();
    EXPECT_EQ(0, packet->GetProtocolsMask());
}

TEST(PppPacket, AddressesShowAsDottedQuads)
{
    CPPPPacket packet(ByteArrayOf(PppFrame(PppProtocolLcp, PppControl(1, 1, {0xAA}))).array);
    // Addresses hold the number sent, as the field reader leaves them.
    packet.AddField(CAdvAnlzData(0xC0A80001, 32), PppDecoderSpec().GetDefaultFieldAttr(PppSourceAddress));
    packet.AddField(CAdvAnlzData(0x0A000002, 32), PppDecoderSpec().GetDefaultFieldAttr(PppDestinationAddress));
    packet.AddField(CAdvAnlzData(0x0A00, 16), PppDecoderSpec().GetDefaultFieldAttr(PppSourceAddress));
    DWORD bytes = 0;
    EXPECT_EQ("192.168.0.1", std::string(packet.GetFieldBriefPattern(6, 6, bytes).c_str()));
    EXPECT_EQ("10.0.0.2", std::string(packet.GetFieldBriefPattern(7, 6, bytes).c_str()));
    EXPECT_EQ("", std::string(packet.GetFieldBriefPattern(8, 6, bytes).c_str()));
    // Other fields show their value names, and addresses in other radixes
    // their number.
    EXPECT_EQ("LCP", std::string(packet.GetFieldBriefPattern(1, 6, bytes).c_str()));
    EXPECT_EQ(std::string(packet.CReqRespProtocolPacket::GetFieldBriefPattern(6, 0, bytes).c_str()),
              std::string(packet.GetFieldBriefPattern(6, 0, bytes).c_str()));
}

} // namespace
