// IPCP and IPV6CP frames: the layouts the Code chooses, the address,
// compression and header compression options, options whose Length
// disagrees with what they carry, and the check of each.
#include "PppTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kelvadectest;

// One row of the tables that RunCases works through. A row holds what goes in, the packet without
// its protocol number, and what must come out: the fields in decoding order and the error codes.
struct ControlCase
{
    // Streamed into the assertions of RunCases, so that a failure inside the shared loop can be
    // traced to its row.
    const char* name;
    // The packet (Code onwards).
    PppBytes packet;
    // The fields after Code, Id and Length.
    std::vector<PppField> fields;
    // The error codes in the order the check reports them, compared as a whole list. An empty list
    // also means that the frame's result must be 1.
    std::vector<WORD> errors;
};

// Builds an expected field. The width is in bits and the value is the field's octets with the
// high-order one first, so the octets 10, 0, 0, 53 are written as width 32 and value 0x0A000035. A
// field that is cut short is expected with the width that was really there, as in AddressCutShort:
// 16 bits, 0x0A00.
PppField PppIpcpF(WORD id, DWORD width, ULONGLONG value = 0)
{
    return {id, width, value};
}

// Wraps options in a packet of Code 1 and Id 1, the Code whose data is read as options. The
// packet's Length covers the four header octets and the options, so a row that needs a Length at
// odds with its octets writes the packet out by hand, as AddressCutShort does.
PppBytes PppIpcpReq(const PppBytes& options)
{
    return PppControl(1, 1, options);
}

// Runs the cases as frames of the protocol; codeId and lengthId name the
// header fields.
void RunCases(WORD protocol, WORD codeId, WORD lengthId, const std::vector<ControlCase>& cases)
{
    for (const ControlCase& c : cases) {
        const PppBytes frame = PppFrame(protocol, c.packet);
        const auto packet = DecodePpp(frame);
        std::vector<PppField> fields = PppFields(*packet);
        // Guards the indexing and the erase below, which need the protocol, Code, Id and Length
        // fields. ASSERT_GE returns from this function when it fails, so the rows after a failing
        // one are not run.
        ASSERT_GE(fields.size(), 4u) << c.name;
        // Field 0 is the protocol number, which puts Code at 1, Id at 2 and Length at 3. These two
        // lines compare ids, not values: they show that the header was read with the fields of the
        // right protocol.
        EXPECT_EQ(codeId, fields[1].id) << c.name;
        EXPECT_EQ(lengthId, fields[3].id) << c.name;
        // Drops the protocol and the three header fields so that the remainder lines up with the
        // row's list, which starts after Length.
        fields.erase(fields.begin(), fields.begin() + 4);
        // Compares whole lists, so a surplus, missing or reordered field fails the row as well as
        // a wrong width or value.
        EXPECT_EQ(c.fields, fields) << c.name;
        EXPECT_EQ(c.errors, PppErrors(*packet)) << c.name;
        // PppResult is given the frame's octets, not the packet decoded above. It must be 1
        // exactly for the rows that expect no error.
        EXPECT_EQ(c.errors.empty() ? 1 : 0, PppResult(frame)) << c.name;
    }
}

// The IP header compression parameters: TCP_SPACE 15, NON_TCP_SPACE 15,
// F_MAX_PERIOD 256, F_MAX_TIME 5, MAX_HEADER 168.
const PppBytes kIphcParameters = {0, 15, 0, 15, 1, 0, 0, 5, 0, 168};
// The octets of kIphcParameters as five 16-bit fields, in the same order; the pair 1, 0 gives 256.
// The two lists must be changed together. An option that carries them has a Length of 14: Type,
// Length, two octets of compression protocol and these ten.
const std::vector<PppField> kIphcFields = {PppIpcpF(PppIphcTcpSpace, 16, 15), PppIpcpF(PppIphcNonTcpSpace, 16, 15),
                                           PppIpcpF(PppIphcFMaxPeriod, 16, 256), PppIpcpF(PppIphcFMaxTime, 16, 5),
                                           PppIpcpF(PppIphcMaxHeader, 16, 168)};

// Joins two lists of expected fields. The head is taken by value, so the caller's list stays as it
// was and calls can be nested, as the suboption rows do to put fields on both sides of
// kIphcFields.
std::vector<PppField> With(std::vector<PppField> head, const std::vector<PppField>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(PppIpcp, CodesOptionsAndTheirChecks)
{
    const auto T = [](BYTE type) { return PppIpcpF(PppIpcpType, 8, type); };
    // The option's Length octet as it was sent, even where it is wrong: AddressOfLengthTen expects
    // 10 here although the address takes four octets.
    const auto L = [](BYTE length) { return PppIpcpF(PppIpcpOptionLength, 8, length); };
    // Lengths in the rows count the option's own Type and Length octets.
    // HeaderCompressionSuboptions has 20, which is 14 plus suboptions of 2 and 4.
    // SuboptionPastTheOption has 17, which leaves three octets for a suboption that claims four,
    // so its parameters are 8 bits wide, not 16. AddressCutShort declares a packet of 10 octets
    // but holds 8, so half of the address is read. CodeNine carries octets that look like the
    // start of an address option, yet they stay plain data because the Code is not one that has
    // options.
    RunCases(PppProtocolIpcp, PppIpcpCode, PppIpcpLength,
             {
                 {"Address", PppIpcpReq({3, 6, 10, 0, 0, 1}), {T(3), L(6), PppIpcpF(PppIpcpAddress, 32, 0x0A000001)}, {}},
                 {"NameServers", PppIpcpReq({129, 6, 10, 0, 0, 53, 130, 6, 0, 0, 0, 0, 131, 6, 1, 2, 3, 4, 132, 6, 0, 0, 0, 9}),
                  {T(129), L(6), PppIpcpF(PppIpcpPrimaryDns, 32, 0x0A000035), T(130), L(6), PppIpcpF(PppIpcpPrimaryNbns, 32, 0),
                   T(131), L(6), PppIpcpF(PppIpcpSecondaryDns, 32, 0x01020304), T(132), L(6), PppIpcpF(PppIpcpSecondaryNbns, 32, 9)},
                  {}},
                 {"MobileIpv4", PppIpcpReq({4, 6, 192, 168, 1, 1}), {T(4), L(6), PppIpcpF(PppIpcpMobileHome, 32, 0xC0A80101)}, {}},
                 {"IpAddresses", PppIpcpReq({1, 10, 1, 2, 3, 4, 5, 6, 7, 8}),
                  {T(1), L(10), PppIpcpF(PppIpcpData, 64, 0x0102030405060708)}, {}},
                 {"VanJacobson", PppIpcpReq({2, 6, 0, 0x2D, 15, 1}),
                  {T(2), L(6), PppIpcpF(PppIpcpCompression, 16, 0x2D), PppIpcpF(PppIpcpMaxSlotId, 8, 15), PppIpcpF(PppIpcpCompSlotId, 8, 1)},
                  {}},
                 {"VanJacobsonCompSlotTwo", PppIpcpReq({2, 6, 0, 0x2D, 15, 2}),
                  {T(2), L(6), PppIpcpF(PppIpcpCompression, 16, 0x2D), PppIpcpF(PppIpcpMaxSlotId, 8, 15), PppIpcpF(PppIpcpCompSlotId, 8, 2)},
                  {PppErrorIpcpCompSlot}},
                 // The slots are read whatever the Length says; the two
                 // octets after them are left over inside the Length.
                 {"VanJacobsonOfLengthEight", PppIpcpReq({2, 8, 0, 0x2D, 15, 1, 0xAA, 0xBB}),
                  {T(2), L(8), PppIpcpF(PppIpcpCompression, 16, 0x2D), PppIpcpF(PppIpcpMaxSlotId, 8, 15), PppIpcpF(PppIpcpCompSlotId, 8, 1),
                   PppIpcpF(PppUnexpectedField, 16, 0xAABB)},
                  {PppErrorWidth}},
                 {"OtherCompressionProtocol", PppIpcpReq({2, 6, 0x12, 0x34, 0xAA, 0xBB}),
                  {T(2), L(6), PppIpcpF(PppIpcpCompression, 16, 0x1234), PppIpcpF(PppIpcpData, 16, 0xAABB)}, {}},
                 {"HeaderCompression", PppIpcpReq(Joined({{2, 14, 0, 0x61}, kIphcParameters})),
                  With({T(2), L(14), PppIpcpF(PppIpcpCompression, 16, 0x61)}, kIphcFields), {}},
                 // Suboptions: Type, Length (its octets), Length - 2 octets.
                 {"HeaderCompressionSuboptions", PppIpcpReq(Joined({{2, 20, 0, 0x61}, kIphcParameters, {1, 2, 2, 4, 0xAB, 0xCD}})),
                  With(With({T(2), L(20), PppIpcpF(PppIpcpCompression, 16, 0x61)}, kIphcFields),
                       {PppIpcpF(PppIphcSubType, 8, 1), PppIpcpF(PppIphcSubLength, 8, 2), PppIpcpF(PppIphcSubType, 8, 2),
                        PppIpcpF(PppIphcSubLength, 8, 4), PppIpcpF(PppIphcSubParameters, 16, 0xABCD)}),
                  {}},
                 // A suboption longer than the option: its parameters stop
                 // where the option ends, the next option is read as one.
                 {"SuboptionPastTheOption", PppIpcpReq(Joined({{2, 17, 0, 0x61}, kIphcParameters, {1, 4, 0xAB, 3, 6, 10, 0, 0, 1}})),
                  With(With({T(2), L(17), PppIpcpF(PppIpcpCompression, 16, 0x61)}, kIphcFields),
                       {PppIpcpF(PppIphcSubType, 8, 1), PppIpcpF(PppIphcSubLength, 8, 4), PppIpcpF(PppIphcSubParameters, 8, 0xAB), T(3), L(6),
                        PppIpcpF(PppIpcpAddress, 32, 0x0A000001)}),
                  {PppErrorWidth}},
                 {"HeaderCompressionTooShort", PppIpcpReq({2, 8, 0, 0x61, 0, 15, 0, 15}),
                  {T(2), L(8), PppIpcpF(PppIpcpCompression, 16, 0x61), PppIpcpF(PppIphcTcpSpace, 16, 15), PppIpcpF(PppIphcNonTcpSpace, 16, 15)},
                  {PppErrorWidth, PppErrorMissingField}},
                 // The address takes 32 bits whatever the Length; the
                 // octets left inside the packet's Length are one field.
                 {"AddressOfLengthTen", PppIpcpReq({3, 10, 10, 0, 0, 1, 9, 9, 9, 9}),
                  {T(3), L(10), PppIpcpF(PppIpcpAddress, 32, 0x0A000001), PppIpcpF(PppUnexpectedField, 32, 0x09090909)},
                  {PppErrorIpcpLength}},
                 // An unknown type's value is passed over: the option after
                 // it is checked.
                 {"UnknownTypeThenAddress", PppIpcpReq({200, 6, 1, 2, 3, 4, 3, 6, 10, 0, 0, 1}),
                  {T(200), L(6), PppIpcpF(PppUnexpectedField, 32, 0x01020304), T(3), L(6), PppIpcpF(PppIpcpAddress, 32, 0x0A000001)},
                  {PppErrorIpcpType, PppErrorIpcpNoRule}},
                 {"AddressCutShort", PppBytes{1, 1, 0, 10, 3, 6, 10, 0}, {T(3), L(6), PppIpcpF(PppIpcpAddress, 16, 0x0A00)},
                  {PppErrorWidth}},
                 {"RequestOfFour", PppIpcpReq({}), {}, {}},
                 // The other Codes carry their data as one field.
                 {"TerminateRequest", PppControl(5, 1, {1, 2}), {PppIpcpF(PppIpcpData, 16, 0x0102)}, {}},
                 {"TerminateAck", PppControl(6, 1, {}), {}, {}},
                 {"CodeReject", PppControl(7, 1, {1, 1, 0, 4}), {PppIpcpF(PppIpcpData, 32, 0x01010004)}, {}},
                 {"CodeNine", PppControl(9, 1, {3, 6}), {PppIpcpF(PppIpcpData, 16, 0x0306)}, {PppErrorIpcpCode}},
                 {"VendorSpecific", PppControl(0, 1, {0, 0, 0, 1, 0, 0x10, 0x20, 5, 0xEE}),
                  {PppIpcpF(PppIpcpMagicNumber, 32, 1), PppIpcpF(PppIpcpOui, 24, 0x001020), PppIpcpF(PppIpcpKind, 8, 5),
                   PppIpcpF(PppIpcpValues, 8, 0xEE)},
                  {}},
                 {"VendorSpecificOfTwelve", PppControl(0, 1, {0, 0, 0, 1, 0, 0x10, 0x20, 5}),
                  {PppIpcpF(PppIpcpMagicNumber, 32, 1), PppIpcpF(PppIpcpOui, 24, 0x001020), PppIpcpF(PppIpcpKind, 8, 5)}, {}},
                 {"VendorSpecificOfEight", PppControl(0, 1, {0, 0, 0, 1}), {PppIpcpF(PppIpcpMagicNumber, 32, 1)},
                  {PppErrorIpcpLength, PppErrorMissingField}},
             });
}

// Kept out of the RunCases tables because that function stops at a frame with fewer than four
// fields.
TEST(PppIpcp, AFrameWithoutInformationIsMissingItsHeader)
{
    const auto packet = DecodePpp(PppFrame(PppProtocolIpcp, {}));
    // The one field is the protocol number.
    EXPECT_EQ(1, packet->GetNumberOfFields());
    EXPECT_EQ((std::vector<WORD>{PppErrorMissingField}), PppErrors(*packet));
    // The protocol number alone is enough to mark the packet as IPCP, even with nothing after it.
    EXPECT_EQ(PppMaskIpcp, packet->GetProtocolsMask());
}

TEST(PppIpv6cp, CodesOptionsAndTheirChecks)
{
    // IPV6CP has field ids of its own for Type and Length, so these two helpers differ from those
    // of the IPCP test only in the ids. The header compression parameters share their ids with
    // IPCP, which is why kIphcFields serves both tests.
    const auto T = [](BYTE type) { return PppIpcpF(PppIpv6cpType, 8, type); };
    const auto L = [](BYTE length) { return PppIpcpF(PppIpv6cpDataLength, 8, length); };
    // A complete option, with its Type 1 and Length 10 ahead of the eight octets of the
    // identifier, so rows can join it before or after other options.
    const PppBytes id = {1, 10, 0x02, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55};
    const PppField idField = PppIpcpF(PppIpv6cpInterfaceId, 64, 0x021122FFFE334455);
    // The identifier's width follows the option's Length, unlike the IPCP address:
    // IdentifierOfLengthSix leaves 6 - 2 = 4 octets and so expects 32 bits and a width error. Code
    // 0 also differs from IPCP, since its data is one field here and is not split into magic
    // number, OUI and kind.
    RunCases(PppProtocolIpv6cp, PppIpv6cpCode, PppIpv6cpLength,
             {
                 {"InterfaceIdentifier", PppIpcpReq(id), {T(1), L(10), idField}, {}},
                 // The identifier's octets count: the option after it is in
                 // the Length and is checked.
                 {"IdentifierThenCompression", PppIpcpReq(Joined({id, {2, 6, 0x12, 0x34, 0xAA, 0xBB}})),
                  {T(1), L(10), idField, T(2), L(6), PppIpcpF(PppIpv6cpCompression, 16, 0x1234), PppIpcpF(PppIpv6cpData, 16, 0xAABB)},
                  {}},
                 {"CompressionWithoutParameters", PppIpcpReq({2, 4, 0x12, 0x34}), {T(2), L(4), PppIpcpF(PppIpv6cpCompression, 16, 0x1234)},
                  {}},
                 {"HeaderCompression", PppIpcpReq(Joined({{2, 14, 0, 0x61}, kIphcParameters})),
                  With({T(2), L(14), PppIpcpF(PppIpv6cpCompression, 16, 0x61)}, kIphcFields), {}},
                 {"HeaderCompressionSuboption", PppIpcpReq(Joined({{2, 17, 0, 0x61}, kIphcParameters, {5, 3, 0x7F}})),
                  With(With({T(2), L(17), PppIpcpF(PppIpv6cpCompression, 16, 0x61)}, kIphcFields),
                       {PppIpcpF(PppIphcSubType, 8, 5), PppIpcpF(PppIphcSubLength, 8, 3), PppIpcpF(PppIphcSubParameters, 8, 0x7F)}),
                  {}},
                 // An unknown type's data is one field, passed over.
                 {"TypeThreeThenIdentifier", PppIpcpReq(Joined({{3, 4, 0xAA, 0xBB}, id})),
                  {T(3), L(4), PppIpcpF(PppIpv6cpData, 16, 0xAABB), T(1), L(10), idField}, {PppErrorIpv6cpType}},
                 {"IdentifierOfLengthSix", PppIpcpReq({1, 6, 1, 2, 3, 4}), {T(1), L(6), PppIpcpF(PppIpv6cpInterfaceId, 32, 0x01020304)},
                  {PppErrorWidth}},
                 // A Length octet below 2 ends the options.
                 {"LengthOctetOne", PppIpcpReq({1, 1, 0xAA}), {T(1), L(1), PppIpcpF(PppUnexpectedField, 8, 0xAA)}, {PppErrorWidth}},
                 {"RequestOfFour", PppIpcpReq({}), {}, {}},
                 {"TerminateAck", PppControl(6, 1, {0xAB}), {PppIpcpF(PppIpv6cpData, 8, 0xAB)}, {}},
                 {"VendorSpecificCode", PppControl(0, 1, {1, 10}), {PppIpcpF(PppIpv6cpData, 16, 0x010A)}, {}},
                 {"CodeNine", PppControl(9, 1, {}), {}, {PppErrorIpv6cpCode}},
             });
}

TEST(PppIpv6cp, OptionsOfOneFrameDoNotRunIntoTheNext)
{
    // Two Configure-Requests of one interface identifier each: each frame's
    // check ends with its own options.
    const PppBytes frame = PppFrame(PppProtocolIpv6cp, PppIpcpReq({1, 10, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Nothing separates the two frames, so the second one is found from the Length of the first: 4
    // header octets and an option of 10 make 14.
    const auto packet = DecodePpp(Joined({frame, frame}));
    // Seven fields for each frame: protocol, Code, Id, Length, then the option's Type, Length and
    // identifier.
    EXPECT_EQ(14, packet->GetNumberOfFields());
    EXPECT_TRUE(PppErrors(*packet).empty());
    // The result is a single value for both frames together, so it is 1 here because neither of
    // them breaks a rule.
    EXPECT_EQ(1, PppResult(Joined({frame, frame})));
}

} // namespace
