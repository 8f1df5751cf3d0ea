// IPv4 datagrams: the header's fields and their rules, the options within
// the header length, the payload, and datagrams whose lengths disagree;
// the value names of the header fields.
#include "PppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <tuple>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

CAdvAnlzPPPSpec& PppIpSpec()
{
    return *CAdvAnlzPPPSpec::GetInstance();
}

PppField F(WORD id, DWORD width, ULONGLONG value = 0)
{
    return {id, width, value};
}

struct IpHeader
{
    BYTE versionIhl = 0x45;
    BYTE tos = 0;
    WORD flagsOffset = 0;
    BYTE protocol = 6;
};

// A datagram: the header (IHL from the options' length unless given), the
// options, the payload; Total Length counts them all.
PppBytes IpDatagram(const PppBytes& options, const PppBytes& payload, IpHeader h = {})
{
    if (h.versionIhl == 0x45)
        h.versionIhl = static_cast<BYTE>(0x40 | (5 + options.size() / 4));
    const size_t total = 20 + options.size() + payload.size();
    PppBytes out = {h.versionIhl, h.tos, static_cast<BYTE>(total >> 8), static_cast<BYTE>(total), 0x12, 0x34,
                    static_cast<BYTE>(h.flagsOffset >> 8), static_cast<BYTE>(h.flagsOffset), 64, h.protocol, 0xAB, 0xCD,
                    10, 0, 0, 1, 192, 168, 7, 9};
    return Joined({out, options, payload});
}

std::vector<PppField> FieldsAfterHeader(const CPPPPacket& packet)
{
    std::vector<PppField> fields = PppFields(packet);
    // The protocol number and the 17 header fields.
    fields.erase(fields.begin(), fields.begin() + std::min<size_t>(fields.size(), 18));
    return fields;
}

TEST(PppIp, TheHeaderFieldsHoldTheNumbersOfTheirBits)
{
    // TOS 0xB5: precedence 5, delay 1, throughput 0, reliability 1,
    // monetary 0, reserved 1; flags 2 (do not fragment), offset 0x0123.
    const PppBytes datagram = IpDatagram({}, {0xEE}, {0x45, 0xB5, 0x4123, 17});
    const auto packet = DecodePpp(PppFrame(PppProtocolIp, datagram));
    const std::vector<PppField> fields = PppFields(*packet);
    ASSERT_EQ(19u, fields.size());
    const std::vector<PppField> expected = {
        F(PppHeader, 16, 0x21),        F(PppIpVersion, 4, 4),          F(PppIpIhl, 4, 5),
        F(PppIpPrecedence, 3, 5),      F(PppIpDelay, 1, 1),            F(PppIpThroughput, 1, 0),
        F(PppIpReliability, 1, 1),     F(PppIpMonetary, 1, 0),         F(PppIpTosReserved, 1, 1),
        F(PppIpTotalLength, 16, 21),   F(PppIpIdentification, 16, 0x1234), F(PppIpFlags, 3, 2),
        F(PppIpFragmentOffset, 13, 0x0123), F(PppIpTtl, 8, 64),        F(PppIpProtocol, 8, 17),
        F(PppIpChecksum, 16, 0xABCD),  F(PppSourceAddress, 32, 0x0A000001), F(PppDestinationAddress, 32, 0xC0A80709),
        F(PppIpData, 8, 0xEE)};
    EXPECT_EQ(expected, fields);
    EXPECT_TRUE(PppErrors(*packet).empty());
    EXPECT_EQ(PppMaskIp, packet->GetProtocolsMask());

    // The addresses in display format 6 are dotted quads.
    DWORD bytes = 0;
    EXPECT_EQ("10.0.0.1", std::string(packet->GetFieldBriefPattern(17, 6, bytes).c_str()));
    EXPECT_EQ("192.168.7.9", std::string(packet->GetFieldBriefPattern(18, 6, bytes).c_str()));
}

TEST(PppIp, HeaderValueRules)
{
    struct Row
    {
        const char* name;
        IpHeader header;
        bool passes;
    };
    const Row rows[] = {
        {"Ordinary", {0x45, 0, 0, 6}, true},
        {"Version5", {0x55, 0, 0, 6}, true},
        {"Version0", {0x05, 0, 0, 6}, true},
        {"Version2", {0x25, 0, 0, 6}, false},
        {"Version12", {0xC5, 0, 0, 6}, false},
        {"Ihl4", {0x44, 0, 0, 6}, false},
        {"ReservedFlag", {0x45, 0, 0x8000, 6}, false},
        {"MoreFragments", {0x45, 0, 0x2000, 6}, true},
        {"Protocol134", {0x45, 0, 0, 134}, true},
        {"Protocol135", {0x45, 0, 0, 135}, false},
        {"Protocol255", {0x45, 0, 0, 255}, true},
    };
    for (const Row& row : rows) {
        const auto packet = DecodePpp(PppFrame(PppProtocolIp, IpDatagram({}, {1, 2}, row.header)));
        EXPECT_EQ(row.passes ? std::vector<WORD>{} : std::vector<WORD>{PppErrorIpValue}, PppErrors(*packet))
            << row.name;
    }
}

TEST(PppIp, OptionsWithinTheHeaderLengthThenThePayload)
{
    struct Row
    {
        const char* name;
        PppBytes options;
        std::vector<PppField> fields;
        std::vector<WORD> errors;
    };
    const auto T = [](BYTE type) { return F(PppIpOptionType, 8, type); };
    const auto L = [](BYTE length) { return F(PppIpOptionLength, 8, length); };
    const PppField payload = F(PppIpData, 24, 0x040102);
    const std::vector<Row> rows = {
        // No options: a payload that begins with 4 (or 0) is data.
        {"None", {}, {payload}, {}},
        {"NopsAndEnd", {1, 1, 0, 0}, {T(1), T(1), T(0), T(0), payload}, {}},
        {"RecordRoute", {7, 7, 4, 1, 2, 3, 4, 0}, {T(7), L(7), F(PppIpPointer, 8, 4), F(PppIpRouteData, 32, 0x01020304), T(0), payload}, {}},
        // A route Length past the options: the route data stops where
        // they end.
        {"RouteOfLengthEleven", {7, 11, 4, 1, 2, 3, 4, 0}, {T(7), L(11), F(PppIpPointer, 8, 4), F(PppIpRouteData, 40, 0x0102030400), payload}, {PppErrorWidth}},
        {"Security", {130, 11, 0xF1, 0x35, 0, 1, 0, 2, 0, 0, 3, 0},
         {T(130), L(11), F(PppIpSecurity, 16, 0xF135), F(PppIpCompartments, 16, 1), F(PppIpHandling, 16, 2), F(PppIpTcc, 24, 3), T(0), payload},
         {}},
        {"SecurityOfLengthTen", {130, 10, 0xF1, 0x35, 0, 1, 0, 2, 0, 3, 0, 0},
         {T(130), L(10), F(PppIpSecurity, 16, 0xF135), F(PppIpCompartments, 16, 1), F(PppIpHandling, 16, 2), F(PppIpTcc, 16, 3), T(0), T(0), payload},
         {PppErrorWidth}},
        // Loose Source Route is 131, as RFC 791 numbers it.
        {"LooseSourceRoute", {131, 7, 4, 1, 2, 3, 4, 1}, {T(131), L(7), F(PppIpPointer, 8, 4), F(PppIpRouteData, 32, 0x01020304), T(1), payload}, {}},
        {"StreamIdentifier", {136, 4, 0x12, 0x34}, {T(136), L(4), F(PppIpStreamId, 16, 0x1234), payload}, {}},
        {"TimeStampsOnly", {68, 12, 13, 0x10, 0, 0, 0, 1, 0, 0, 0, 2},
         {T(68), L(12), F(PppIpPointer, 8, 13), F(PppIpOverflow, 4, 1), F(PppIpFlag, 4, 0), F(PppIpTimeStamp, 32, 1), F(PppIpTimeStamp, 32, 2), payload},
         {}},
        {"TimeStampWithAddress", {68, 12, 5, 0x01, 10, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0},
         {T(68), L(12), F(PppIpPointer, 8, 5), F(PppIpOverflow, 4, 0), F(PppIpFlag, 4, 1), F(PppIpInternetAddress, 32, 0x0A000001), F(PppIpTimeStamp, 32, 2), T(0), T(0), T(0), T(0), payload},
         {}},
        {"TimeStampFlagTwo", {68, 8, 5, 0x02, 1, 2, 3, 4}, {T(68), L(8), F(PppIpPointer, 8, 5), F(PppIpOverflow, 4, 0), F(PppIpFlag, 4, 2), F(PppIpData, 32, 0x01020304), payload}, {PppErrorIpValue}},
        {"RouterAlert", {148, 4, 0, 0}, {T(148), L(4), F(PppIpData, 16, 0), payload}, {}},
        // An unknown type: the rest of the options is one field.
        {"UnknownType", {99, 4, 0, 0}, {T(99), F(PppIpData, 24, 0x040000), payload}, {PppErrorIpValue}},
        {"LengthOne", {148, 1, 0, 0}, {T(148), L(1), F(PppIpData, 16, 0), payload}, {PppErrorWidth}},
    };
    for (const Row& row : rows) {
        const PppBytes frame = PppFrame(PppProtocolIp, IpDatagram(row.options, {4, 1, 2}));
        const auto packet = DecodePpp(frame);
        EXPECT_EQ(row.fields, FieldsAfterHeader(*packet)) << row.name;
        EXPECT_EQ(row.errors, PppErrors(*packet)) << row.name;
        EXPECT_EQ(row.errors.empty() ? 1 : 0, PppResult(frame)) << row.name;
    }
}

TEST(PppIp, LengthsThatDisagreeKeepEveryOctetAndAreReported)
{
    struct Row
    {
        const char* name;
        PppBytes bytes;
        std::vector<WORD> errors;
    };
    const PppBytes full = IpDatagram({}, {1, 2, 3, 4});
    PppBytes longTotal = full;
    longTotal[3] = 200;  // Total Length past the data
    PppBytes bigIhl = IpDatagram({}, {1, 1, 1, 1});
    bigIhl[0] = 0x4F;  // 40 octets of options, 4 No Operations there
    PppBytes cut(full.begin(), full.begin() + 10);  // ends after Protocol
    PppBytes shortTotal = full;
    shortTotal[3] = 12;  // the frame ends inside the header
    const std::vector<Row> rows = {
        {"TotalLengthPastTheData", longTotal, {}},
        {"IhlPastTheData", bigIhl, {PppErrorMissingField}},
        {"CutAfterProtocol", cut, {PppErrorMissingField}},
        {"TotalLengthInsideTheHeader", shortTotal, {PppErrorMissingField}},
    };
    for (const Row& row : rows) {
        const auto packet = DecodePpp(PppFrame(PppProtocolIp, row.bytes));
        const std::vector<WORD> errors = PppErrors(*packet);
        for (WORD code : row.errors)
            EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), code)) << row.name << " " << code;
        if (row.errors.empty()) {
            EXPECT_TRUE(errors.empty()) << row.name;
        }
    }
}

TEST(PppIp, ADatagramBetweenFramesEndsWhereItsTotalLengthSays)
{
    const PppBytes lcp = PppFrame(PppProtocolLcp, PppControl(1, 1, {}));
    const PppBytes ip = PppFrame(PppProtocolIp, IpDatagram({1, 1, 1, 0}, {0xC0, 0x21}));
    const auto packet = DecodePpp(Joined({lcp, ip, lcp}));
    const std::vector<PppField> fields = PppFields(*packet);
    ASSERT_GE(fields.size(), 4u);
    EXPECT_EQ((PppField{PppIpData, 16, 0xC021}), fields[fields.size() - 5]);
    EXPECT_EQ((PppField{PppHeader, 16, 0xC021}), fields[fields.size() - 4]);
    EXPECT_TRUE(PppErrors(*packet).empty());
    EXPECT_EQ(PppMaskLcp | PppMaskIp, packet->GetProtocolsMask());
}

// --- value names ------------------------------------------------------------------------------

std::string Name(WORD field, ULONGLONG value, unsigned char width)
{
    return PppIpSpec().GetFieldOptionName(field, CAdvAnlzData(value, width)).c_str();
}

std::string Abbr(WORD field, ULONGLONG value, unsigned char width)
{
    return PppIpSpec().GetFieldOptionAbbr(field, CAdvAnlzData(value, width)).c_str();
}

TEST(PppIpNames, ControlProtocolListsInOrder)
{
    struct Row
    {
        WORD field;
        unsigned char width;
        std::vector<std::tuple<ULONGLONG, WORD, const char*, const char*>> values;
    };
    const std::vector<std::tuple<ULONGLONG, WORD, const char*, const char*>> codes = {
        {0, 0, "Vendor Specific", "Vendor Specific"}, {1, 1, "Configure_Request", "Conf_Req"},
        {2, 2, "Configure-Ack", "Conf-Ack"},          {3, 3, "Configure-Nak", "Conf-Nak"},
        {4, 4, "Configure-Reject", "Conf-Rej"},       {5, 5, "Terminate-Request", "Term-Req"},
        {6, 6, "Terminate-Ack", "Term-Ack"},          {7, 7, "Code-Reject", "Code-Rej"}};
    const std::vector<Row> lists = {
        {PppIpcpCode, 8, codes},
        {PppIpcpCompSlotId, 8, {{0, 0, "Must not be compressed", "No"}, {1, 1, "May be compressed", "Yes"}}},
        {PppIpcpType, 8,
         {{1, 1, "IP_Addresses", "IP_Addresses"},
          {2, 2, "IP_Compression_Protocol", "IP_Compression_Protocol"},
          {3, 3, "IP_Address", "IP_Address"},
          {4, 4, "Mobile_IPv4", "Mobile_IPv4"},
          {129, 129, "Primary DNS Server Address", "Primary DNS"},
          {130, 130, "Primary NBNS Server Address", "Primary NBNS"},
          {131, 131, "Secondary DNS Server Address", "Secondary DNS"},
          {132, 132, "Secondary NBNS Server Address", "Secondary NBNS"}}},
        {PppIpcpCompression, 16,
         {{0x2D, 0, "Van Jacobson Compresed TCP/IP", "Van Jacobson Compressed TCP/IP"},
          {0x2F, 1, "UnCompresed TCP", "UnCompresed TCP"},
          {0x21, 2, "Van Jacobson TCP Header Compresion", "Van Jacobson TCP Header Compresion"},
          {0x61, 3, "Ip Compresion Protocol", "Ip Compresion Protocol"}}},
        {PppIpv6cpCode, 8, codes},
        {PppIpv6cpType, 8,
         {{1, 1, "IPV6CP-Address", "IPV6CP-Address"},
          {2, 2, "IPV6CP-Compression Protocol", "IPV6CP-Compression Protocol"}}},
    };
    for (const Row& list : lists) {
        const CFieldOptionArray* options = PppIpSpec().GetFieldOptions(list.field);
        ASSERT_NE(nullptr, options) << list.field;
        ASSERT_EQ(static_cast<INT_PTR>(list.values.size()), options->GetSize()) << list.field;
        for (size_t i = 0; i < list.values.size(); ++i) {
            const auto& [value, number, name, abbr] = list.values[i];
            EXPECT_EQ(name, Name(list.field, value, list.width)) << list.field << " " << value;
            EXPECT_EQ(abbr, Abbr(list.field, value, list.width)) << list.field << " " << value;
            EXPECT_EQ(number, (*options)[static_cast<INT_PTR>(i)]->m_wOptionId) << list.field << " " << value;
        }
    }
}

// The name without the word "Protocol" in any letter case and the blank
// before it.
std::string WithoutProtocol(std::string name)
{
    std::string lower = name;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (size_t at; (at = lower.find("protocol")) != std::string::npos;) {
        const size_t from = at > 0 && lower[at - 1] == ' ' ? at - 1 : at;
        name.erase(from, at + 8 - from);
        lower.erase(from, at + 8 - from);
    }
    return name;
}

TEST(PppIpNames, ProtocolNumbersAndOptionTypes)
{
    const CFieldOptionArray* protocols = PppIpSpec().GetFieldOptions(PppIpProtocol);
    ASSERT_NE(nullptr, protocols);
    ASSERT_EQ(136, protocols->GetSize());
    for (INT_PTR i = 0; i < protocols->GetSize(); ++i) {
        const SFieldOption* option = (*protocols)[i];
        const ULONGLONG value = i < 135 ? static_cast<ULONGLONG>(i) : 255;
        EXPECT_EQ(value, option->m_Highest.Cast64Bits());
        EXPECT_EQ(value, option->m_wOptionId);
        const std::string name = Name(PppIpProtocol, value, 8);
        const std::string abbr = Abbr(PppIpProtocol, value, 8);
        if (value > 2 && value != 7) {
            EXPECT_EQ(WithoutProtocol(name), abbr) << value;
        }
    }
    const std::pair<ULONGLONG, const char*> named[] = {
        {0, "IPv6 Hop-by-Hop Option"}, {6, "Transmission Control Protocol"}, {17, "User Datagram Protocol"},
        {77, "SUN ND PROTOCOL-Temporary"}, {134, "RSVP-E2E-IGNORE"}, {255, "Reserved"}};
    for (const auto& [value, name] : named)
        EXPECT_EQ(name, Name(PppIpProtocol, value, 8)) << value;
    EXPECT_EQ("Transmission Control", Abbr(PppIpProtocol, 6, 8));
    EXPECT_EQ("SUN ND-Temporary", Abbr(PppIpProtocol, 77, 8));
    EXPECT_EQ("UCL/CBT", Abbr(PppIpProtocol, 7, 8));
    EXPECT_EQ("Int Ctrl Msg", Abbr(PppIpProtocol, 1, 8));
    EXPECT_EQ("", Name(PppIpProtocol, 135, 8));
    EXPECT_EQ("", Abbr(PppIpProtocol, 254, 8));

    const CFieldOptionArray* types = PppIpSpec().GetFieldOptions(PppIpOptionType);
    ASSERT_NE(nullptr, types);
    ASSERT_EQ(27, types->GetSize());
    const ULONGLONG order[] = {0,   1,   130, 131, 68,  133, 134, 7,   136, 137, 10,  11,  12, 205,
                               142, 15,  144, 145, 82,  147, 148, 149, 150, 151, 152, 25,  31};
    for (INT_PTR i = 0; i < 27; ++i) {
        const ULONGLONG value = order[i];
        EXPECT_EQ(value, (*types)[i]->m_Highest.Cast64Bits()) << i;
        std::string name = Name(PppIpOptionType, value, 8);
        ASSERT_EQ(0u, name.find("Copy:")) << value;
        for (const char* prefix : {"Copy:", "Class:", "Optin:"})
            name.erase(name.find(prefix), std::string(prefix).size());
        EXPECT_EQ(name, Abbr(PppIpOptionType, value, 8)) << value;
    }
}

// Each option type is named after the option its fields are read as:
// Security 130 and Loose Source Route 131 as RFC 791 numbers them; 132, read
// as a Length and its data, has no name.
TEST(PppIpNames, AnOptionTypeNamesTheOptionItsFieldsAreReadAs)
{
    const struct
    {
        PppBytes option;
        const char* name;
        std::vector<WORD> fields;
    } rows[] = {
        {{130, 11, 0xF1, 0x35, 0, 1, 0, 2, 0, 0, 3, 0},
         "Copy:copy/Class:control/Optin:Security",
         {PppIpOptionLength, PppIpSecurity, PppIpCompartments, PppIpHandling, PppIpTcc}},
        {{131, 7, 4, 1, 2, 3, 4, 1},
         "Copy:copy/Class:control/Optin:variable Loose Source Route",
         {PppIpOptionLength, PppIpPointer, PppIpRouteData}},
        {{132, 4, 0, 0}, "", {PppIpOptionLength, PppIpData}},
        {{137, 7, 4, 1, 2, 3, 4, 1},
         "Copy:copy/Class:control/Optin:variable Strict Source Route",
         {PppIpOptionLength, PppIpPointer, PppIpRouteData}},
        {{133, 4, 0, 0}, "Copy:copy/Class:control/Optin:Extended Security", {PppIpOptionLength, PppIpData}},
        {{134, 4, 0, 0}, "Copy:copy/Class:control/Optin:Commercial Security", {PppIpOptionLength, PppIpData}},
        {{135, 4, 0, 0}, "", {PppIpOptionLength, PppIpData}},
    };
    for (const auto& row : rows) {
        const BYTE type = row.option[0];
        const auto packet = DecodePpp(PppFrame(PppProtocolIp, IpDatagram(row.option, {4, 1, 2})));
        const std::vector<PppField> fields = FieldsAfterHeader(*packet);
        ASSERT_GE(fields.size(), 2u) << int{type};
        EXPECT_EQ((PppField{PppIpOptionType, 8, type}), fields.front());
        std::vector<WORD> read;
        for (size_t k = 1; k + 1 < fields.size() && fields[k].id != PppIpOptionType; ++k)
            read.push_back(fields[k].id);
        EXPECT_EQ(row.fields, read) << int{type};
        EXPECT_EQ(row.name, Name(PppIpOptionType, type, 8)) << int{type};
        // What the packet shows for the type: the abbreviation, or the
        // number in hexadecimal (radix 2).
        std::string abbr = row.name;
        for (const char* prefix : {"Copy:", "Class:", "Optin:"})
            if (const size_t at = abbr.find(prefix); at != std::string::npos)
                abbr.erase(at, std::string(prefix).size());
        DWORD bytes = 0;
        const std::string shown = packet->GetFieldBriefPattern(19, 6, bytes).c_str();
        EXPECT_EQ(abbr.empty() ? std::string(packet->GetFieldBriefPattern(19, 2, bytes).c_str()) : abbr, shown)
            << int{type};
    }
}

TEST(PppIpNames, HeaderFieldLists)
{
    const std::tuple<WORD, ULONGLONG, unsigned char, const char*, const char*> rows[] = {
        {PppIpVersion, 4, 4, "Internet Protocol", "IP"},
        {PppIpVersion, 9, 4, "Tuba", "Tuba"},
        {PppIpVersion, 3, 4, "", ""},
        {PppIpVersion, 10, 4, "", ""},
        {PppIpPrecedence, 5, 3, "CRITIC_ECP", "CRITIC_ECP"},
        {PppIpDelay, 0, 1, "NORMALDELAY", "NORMALDELAY"},
        {PppIpThroughput, 1, 1, "LOWTHROUGHPUT", "LOWTHROUGHPUT"},
        {PppIpReliability, 1, 1, "LOWRELIABILITY", "LOWRELIABILITY"},
        {PppIpMonetary, 0, 1, "NORMALMONITARYCOST", "NORMALMONITARYCOST"},
        {PppIpTosReserved, 0, 1, "", ""},
        {PppIpFlags, 2, 3, "Do not fragment/Last fragment", "Don't frag/Last frag"},
        {PppIpSecurity, 0xD788, 16, "Secret", "Secret"},
        {PppIpSecurity, 0xE26B, 16, "Reserved for future use", "Reserved for future use"},
    };
    for (const auto& [field, value, width, name, abbr] : rows) {
        EXPECT_EQ(name, Name(field, value, width)) << field << " " << value;
        EXPECT_EQ(abbr, Abbr(field, value, width)) << field << " " << value;
    }
    const CFieldOptionArray* security = PppIpSpec().GetFieldOptions(PppIpSecurity);
    ASSERT_NE(nullptr, security);
    EXPECT_EQ(16, security->GetSize());
}

} // namespace
