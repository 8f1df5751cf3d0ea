// Outside check of the PPP decoder: the frames of each test packet written
// into a pcap file of link type 9 (PPP without address and control octets),
// one record per frame, which tshark dissects. Our frame split must give
// back the frames written, our "PPP Header" tshark's protocol, our CHAP
// fields its CHAP fields, our EAP header its EAP header, and our LCP and CCP
// fields, options and their sub-octet bits its LCP and CCP fields, field
// name by field name in order; our IPCP and IPV6CP options and IPv4 header
// and options likewise (tshark run with the TOS octet read as RFC 791 lays
// it out), and the source and destination addresses in display format 6
// tshark's. Without tshark the check is skipped.
//
// tshark 4.0 throws on a Prefix-Elision option and on a Quality-Protocol
// option with data; those are checked against worked tables only.
#include "PppTestSupport.h"

#include "support/ChildProcess.h"
#include "support/LinkPcap.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::PdmlShow;

// Copies the characters as octets, with no terminator or length added. An argument given as a
// literal with an escape, such as "\x01user", gives octet 1 followed by the four letters.
PppBytes Text(const std::string& text)
{
    return PppBytes(text.begin(), text.end());
}

// Makes n octets that rise by one from the first value and wrap from 255 to 0, so neighbouring
// octets differ and a split that is off by an octet shows up in a comparison.
PppBytes Counting(size_t n, BYTE from)
{
    PppBytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<BYTE>(from + i);
    return out;
}

// Builds a CHAP packet with the value-and-name layout, which the packets here use for Codes 1 and
// 2. The name carries no length of its own and simply runs to the end of the packet, so its end
// follows from the control header's Length.
PppBytes ChapValue(BYTE code, BYTE id, const PppBytes& value, const std::string& name)
{
    // The size goes into one octet, so the value can have at most 255 octets. The name has no such
    // limit, which the packet with a 300-letter name relies on.
    PppBytes data = {static_cast<BYTE>(value.size())};
    data.insert(data.end(), value.begin(), value.end());
    data.insert(data.end(), name.begin(), name.end());
    return PppFrame(PppProtocolChap, PppControl(code, id, data));
}

// An IPv4 datagram of the length carrying TCP, with a valid header.
PppBytes Datagram(WORD length, BYTE id)
{
    // Fills the whole datagram first and then lays the header over its start, so payload octet k
    // holds (id + k) mod 256. The length must be at least 20, or the header copy would write past
    // the end.
    PppBytes out = Counting(length, id);
    // The two checksum octets are zero here because the sum below runs over the whole header, and
    // anything else in them would be counted in. The length is split high octet first: 576 is
    // 0x0240 and gives 0x02, 0x40.
    const BYTE header[20] = {0x45, 0, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length), 0, id, 0x40, 0,
                             64,   6, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2};
    std::copy(std::begin(header), std::end(header), out.begin());
    // Adds the header as ten 16-bit words, high octet first. For length 40 and id 1 the sum is
    // 0xD932, whose complement 0x26CD is stored as 0x26, 0xCD.
    unsigned sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum += (out[i] << 8) | out[i + 1];
    // Folds the carries above 16 bits back into the low word, as one's complement addition needs;
    // the loop repeats because a fold can itself carry.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    // The complement is taken over the full unsigned value, and the casts keep just the octet
    // wanted, so the set upper bits do no harm.
    out[10] = static_cast<BYTE>(~sum >> 8);
    out[11] = static_cast<BYTE>(~sum);
    return out;
}

// An IPv4 datagram with the options (a whole number of words) and eight
// octets of payload; TOS 0xB8, Don't Fragment.
PppBytes OptionDatagram(const PppBytes& options, BYTE protocol, BYTE id)
{
    // The total is written into one octet below, with the high octet fixed at zero, so it must
    // stay under 256. The four-bit header length is the tighter bound: at most 40 octets of
    // options.
    const size_t total = 20 + options.size() + 8;
    // The first octet is version 4 and a header length in words. Options of 32 octets give 0x45 +
    // 8 = 0x4D, which is 13 words or 52 octets, and a total of 60. The checksum is the fixed
    // 0x1234 rather than a computed one, so it serves to compare the field as it stands.
    PppBytes out = {static_cast<BYTE>(0x45 + options.size() / 4), 0xB8, 0, static_cast<BYTE>(total), 0, id, 0x40,
                    0, 64, protocol, 0x12, 0x34, 10, 0, 0, 1, 192, 168, 7, 9};
    out.insert(out.end(), options.begin(), options.end());
    const PppBytes payload = Counting(8, 0xA0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The test packets, each a list of frames: a dial-up connection's
// negotiation, authentication by CHAP and by EAP, and traffic.
std::vector<std::vector<PppBytes>> Packets()
{
    // One option list for both a Code 1 and a Code 2 packet. Each option is a type, a length that
    // counts the type and length octets too, and the data: 1, 4, 0x05, 0xDC is type 1 with two
    // octets of data.
    const PppBytes lcpOptions = {1, 4, 0x05, 0xDC, 3, 5, 0xC2, 0x23, 0x05, 5, 6, 0x12, 0x34, 0x56, 0x78, 7, 2, 8, 2};
    // Each inner list is joined and decoded as a single packet but written to the capture as
    // separate records. Lists with more than one frame therefore put the frame split to the test,
    // while lists of one frame check that nothing is split wrongly.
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
        // IPCP: every option with fields of its own; IPV6CP; IPv4 datagrams
        // with options (End of Option List last: tshark reads no further).
        {PppFrame(PppProtocolIpcp, PppControl(1, 4, {3, 6, 10, 0, 0, 1, 129, 6, 0, 0, 0, 0, 130, 6, 1, 2, 3, 4, 131, 6,
                                                     8, 8, 4, 4, 132, 6, 5, 6, 7, 8, 4, 6, 192, 168, 1, 1, 2, 6, 0,
                                                     0x2D, 15, 1})),
         PppFrame(PppProtocolIpcp, PppControl(2, 5, {2, 21, 0, 0x61, 0, 15, 0, 15, 1, 0, 0, 5, 0, 168, 1, 2, 2, 2, 3,
                                                     3, 7})),
         PppFrame(PppProtocolIpcp, PppControl(5, 6, {})), PppFrame(PppProtocolIpcp, PppControl(6, 6, {}))},
        {PppFrame(PppProtocolIpv6cp, PppControl(1, 1, {1, 10, 0x02, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55, 2, 4,
                                                       0x12, 0x34})),
         PppFrame(PppProtocolIpv6cp, PppControl(2, 2, {2, 17, 0, 0x61, 0, 15, 0, 15, 1, 0, 0, 5, 0, 168, 3, 3, 9})),
         PppFrame(PppProtocolIpv6cp, PppControl(3, 3, {1, 10, 0, 0, 0, 0, 0, 0, 0, 1}))},
        {PppFrame(PppProtocolIp, OptionDatagram({7, 7, 4, 1, 2, 3, 4, 68, 12, 5, 0x01, 10, 0, 0, 1, 0, 0, 0, 2, 131, 7,
                                                 8, 9, 9, 9, 9, 136, 4, 0x12, 0x34, 1, 0},
                                                17, 5)),
         PppFrame(PppProtocolIp, OptionDatagram({148, 4, 0, 0, 68, 12, 13, 0x10, 0, 0, 0, 1, 0, 0, 0, 2}, 134, 6)),
         PppFrame(PppProtocolIp, OptionDatagram({130, 11, 0xF1, 0x35, 0, 1, 0, 2, 0, 0, 3, 0}, 2, 7)),
         // A route used up (Pointer past Length): tshark shows the header's
         // destination, not the route's last address.
         PppFrame(PppProtocolIp, OptionDatagram({137, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0}, 2, 8))},
        // LCP: every option type with fields of its own, one option a frame
        // where tshark wants them alone, the Code's other layouts.
        {PppFrame(PppProtocolLcp, PppControl(1, 7, {0, 8, 0, 0, 0x14, 1, 0xAA, 0xBB, 1, 4, 0x05, 0xDC, 2, 6, 0xFF, 0x00,
                                                    0x0A, 0x01, 3, 5, 0xC2, 0x23, 0x05, 4, 4, 0xC0, 0x25})),
         PppFrame(PppProtocolLcp, PppControl(2, 7, {3, 6, 0xC0, 0x27, 1, 2, 5, 6, 0xDE, 0xAD, 0xBE, 0xEF, 7, 2, 8, 2,
                                                    9, 3, 3, 10, 3, 4})),
         PppFrame(PppProtocolLcp, PppControl(3, 8, {11, 4, 7, 1, 13, 5, 0, 0x41, 0x42, 17, 4, 0x06, 0x40})),
         PppFrame(PppProtocolLcp, PppControl(4, 9, {23, 4, 0, 7, 27, 4, 2, 4, 19, 6, 1, 9, 8, 7})),
         PppFrame(PppProtocolLcp,
                  PppControl(1, 10, {28, 9, 0, 0, 0, 106, 'e', 'n', 'g', 0, 6, 0, 0, 0x14, 2, 22, 4, 0, 1}))},
        {PppFrame(PppProtocolLcp, PppControl(10, 11, {1, 2, 3, 4, 5, 6})),
         PppFrame(PppProtocolLcp, PppControl(11, 12, {9, 8, 7, 6})), PppFrame(PppProtocolLcp, PppControl(5, 13, {1, 2})),
         PppFrame(PppProtocolLcp, PppControl(6, 13, {})), PppFrame(PppProtocolLcp, PppControl(14, 1, {0x33}))},
        // CCP: every option with a layout of its own and some without.
        {PppFrame(PppProtocolCcp, PppControl(1, 1, {0, 7, 0, 0, 1, 2, 0xEE, 17, 5, 0, 1, 3, 18, 6, 0x01, 0, 0, 0xE1,
                                                    21, 3, 0x2F, 23, 6, 0x01, 0x02, 2, 1, 24, 4, 0xB3, 0x10})),
         PppFrame(PppProtocolCcp, PppControl(2, 1, {25, 3, 2, 26, 4, 0x78, 0x03, 19, 4, 1, 2, 1, 2, 18, 6, 0, 0, 0, 0x50})),
         PppFrame(PppProtocolCcp, PppControl(4, 2, {26, 4, 0xF5, 0xFE, 21, 3, 0xCC, 24, 4, 0x5F, 0xFF, 25, 3, 1})),
         PppFrame(PppProtocolCcp, PppControl(14, 3, {})), PppFrame(PppProtocolCcp, PppControl(15, 3, {})),
         PppFrame(PppProtocolCcp, PppControl(5, 4, {7, 7}))},
    };
}

// Pads to four digits because the result is compared as text: 0x21 must come out as "0x0021", both
// against tshark's value and in the protocol branches of the test. Values are expected to fit 16
// bits.
std::string Hex16(ULONGLONG value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
    return text;
}

// Bytes as tshark shows them: two hex digits each, joined by colons.
std::string BytesShown(const CAdvAnlzData& captured)
{
    // Stays empty for a value without octets. Otherwise 0x0A, 0x01 becomes "0a:01".
    std::string out;
    for (DWORD i = 0; i < captured.GetByteCount(); ++i) {
        // Exactly enough for a colon, two digits and the terminator.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02x", i ? ":" : "", captured[i]);
        out += hex;
    }
    return out;
}

// Takes the octets as characters unchanged, with no escaping, so a value compares equal to
// tshark's text only where tshark prints the characters as they are.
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
    // Filled last by OurFrames, from the decoded packet and not from the test's input, so that
    // comparing it with the frame written says something about the decoder.
    PppBytes bytes;
    // Kept in decoding order with repeated ids, since a frame can hold the same kind of option
    // field several times. The first entry is the PPP Header and, in the control protocols, the
    // second is the Code; the checks below depend on both positions.
    std::vector<std::pair<WORD, CAdvAnlzData>> fields;
    // Gives the first field with the id and ignores later ones, so it suits headers and CHAP
    // fields, which occur once, and not options. The CHAP value comes out as hex octets, a field
    // asked for as text as characters, and everything else as a decimal number.
    std::string Field(WORD id, bool text = false) const
    {
        for (const auto& [fieldId, value] : fields)
            if (fieldId == id)
                return text                  ? TextShown(PppCapturedBits(value))
                       : id == PppChapValue ? BytesShown(PppCapturedBits(value))
                                            : std::to_string(value.Cast64Bits());
        // A marker instead of an empty string, so that a field we did not decode differs from one
        // tshark shows as empty. The CHAP check also expects this text where there must be no
        // message.
        return "(none)";
    }
};

// How tshark shows a value.
enum class Shown
{
    // Plain decimal without padding, also used for fields of a few bits.
    Dec,
    // The number in this name and the next two is the count of hex digits, padded with zeros. It
    // has to agree with the width tshark prints, since values are compared as strings.
    Hex2,
    Hex4,
    Hex8,
    Bytes,
    Text,
    Ip,     // a dotted quad
    Words   // a count of 32-bit words as octets
};

// Turns one decoded value into the text tshark should print for it. The style comes from the table
// row, not from the value, so a wrong style in a row shows up as a mismatch even when the bits
// agree.
std::string ShownAs(const CAdvAnlzData& value, Shown shown)
{
    char text[16];
    switch (shown) {
    case Shown::Dec:
        return std::to_string(value.Cast64Bits());
    case Shown::Hex2:
        std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(value.Cast8Bits()));
        return text;
    case Shown::Hex4:
        return Hex16(value.Cast16Bits());
    case Shown::Hex8:
        std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value.Cast32Bits()));
        return text;
    case Shown::Bytes:
        return BytesShown(PppCapturedBits(value));
    case Shown::Text:
        return TextShown(PppCapturedBits(value));
    case Shown::Ip: {
        const DWORD v = value.Cast32Bits();
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        return text;
    }
    case Shown::Words:
        // The header length field counts words where tshark prints octets: 5 is shown as "20" and
        // 13 as "52".
        return std::to_string(value.Cast64Bits() * 4);
    }
    // Reached just for a value outside the enumeration, as each case above returns.
    return {};
}

// Which of the Code's layouts a row of LcpCcpNames applies to.
enum class Layout
{
    // The row is checked whatever the Code is, as for the header fields that all packets of the
    // protocol share.
    Any,
    Options,   // Codes 1 to 4
    Magic,     // LCP Codes 9 to 11 (12 and 13 tshark reads further)
    Data       // every other Code
};

// Ties decoded field ids to one tshark field name and the way it prints. A decoded field that no
// row mentions is not compared by name, so a new field needs a row here to be covered.
struct NameRow
{
    Layout layout;
    // More than one id where tshark uses a single name for fields that we keep apart. Their values
    // are gathered in the order they stand in the frame, not in the order of this list.
    std::vector<WORD> ids;
    // The key looked up in the dissected packet. It must match letter for letter, as in
    // "ccp.opt.History"; a misspelt name finds nothing and fails only if the frame has a value of
    // ours for it.
    const char* tshark;
    Shown shown;
};

// Our field ids and the tshark field that shows the same octets or bits.
const std::vector<NameRow>& LcpNames()
{
    // Built once on the first call and kept, so the returned reference stays valid. The order of
    // the rows does not matter, because each is checked by itself. PppLcpData and
    // PppLcpMagicNumber stand in several rows, since tshark names the same field differently by
    // layout; the layout column keeps those rows from applying together.
    static const std::vector<NameRow> rows = {
        {Layout::Any, {PppLcpCode}, "ppp.code", Shown::Dec},
        {Layout::Any, {PppLcpId}, "ppp.identifier", Shown::Dec},
        {Layout::Any, {PppLcpLength}, "ppp.length", Shown::Dec},
        {Layout::Options, {PppLcpType}, "lcp.opt.type", Shown::Dec},
        {Layout::Options, {PppLcpDataLength}, "lcp.opt.length", Shown::Dec},
        {Layout::Options, {PppLcpVendorOui}, "lcp.opt.oui", Shown::Dec},
        {Layout::Options, {PppLcpVendorKind}, "lcp.opt.kind", Shown::Dec},
        {Layout::Options, {PppLcpVendorValues, PppLcpAuthData, PppLcpEndpointAddress}, "lcp.opt.data", Shown::Bytes},
        {Layout::Options, {PppLcpMru}, "lcp.opt.mru", Shown::Dec},
        // The one option of unnamed data here is the character map.
        {Layout::Options, {PppLcpData}, "lcp.opt.asyncmap", Shown::Hex8},
        {Layout::Options, {PppLcpAuthProtocol}, "lcp.opt.auth_protocol", Shown::Hex4},
        {Layout::Options, {PppLcpAuthAlgorithm}, "lcp.opt.algorithm", Shown::Dec},
        {Layout::Options, {PppLcpQualityProtocol}, "lcp.opt.quality_protocol", Shown::Hex4},
        {Layout::Options, {PppLcpMagicNumber}, "lcp.opt.magic_number", Shown::Hex8},
        {Layout::Options, {PppLcpFcsAlternatives}, "lcp.opt.fcs_alternatives", Shown::Hex2},
        {Layout::Options, {PppLcpPadMaximum}, "lcp.opt.maximum", Shown::Dec},
        {Layout::Options, {PppLcpNumberedWindow}, "lcp.opt.window", Shown::Dec},
        {Layout::Options, {PppLcpNumberedAddress}, "lcp.opt.hdlc_address", Shown::Bytes},
        {Layout::Options, {PppLcpCallbackOperation}, "lcp.opt.operation", Shown::Dec},
        {Layout::Options, {PppLcpCallbackMessage}, "lcp.opt.message", Shown::Bytes},
        {Layout::Options, {PppLcpMrru}, "lcp.opt.mrru", Shown::Dec},
        {Layout::Options, {PppLcpEndpointClass}, "lcp.opt.ep_disc_class", Shown::Dec},
        {Layout::Options, {PppLcpMpPlus}, "lcp.opt.unused", Shown::Bytes},
        {Layout::Options, {PppLcpLinkDiscriminator}, "lcp.opt.link_discrim", Shown::Dec},
        {Layout::Options, {PppLcpHeaderCode}, "lcp.opt.code", Shown::Dec},
        {Layout::Options, {PppLcpHeaderClass}, "lcp.opt.max_susp_classes", Shown::Dec},
        {Layout::Options, {PppCharacterSet}, "lcp.opt.MIBenum", Shown::Dec},
        {Layout::Options, {PppLanguage}, "lcp.opt.language_tag", Shown::Text},
        {Layout::Magic, {PppLcpMagicNumber}, "lcp.magic_number", Shown::Hex8},
        {Layout::Magic, {PppLcpData}, "lcp.data", Shown::Bytes},
        {Layout::Data, {PppLcpData}, "ppp.data", Shown::Bytes},
    };
    return rows;
}

const std::vector<NameRow>& CcpNames()
{
    // PppCcpData has a row for the Data layout alone, so in Codes 1 to 4 option data without a
    // field of its own is not compared by name; the frame's bytes still cover it. The two history
    // ids share a tshark name and therefore a row.
    static const std::vector<NameRow> rows = {
        {Layout::Any, {PppCcpCode}, "ppp.code", Shown::Dec},
        {Layout::Any, {PppCcpId}, "ppp.identifier", Shown::Dec},
        {Layout::Any, {PppCcpLength}, "ppp.length", Shown::Dec},
        {Layout::Options, {PppCcpType}, "ccp.opt.type", Shown::Dec},
        {Layout::Options, {PppCcpDataLength}, "ccp.opt.length", Shown::Dec},
        {Layout::Options, {PppCcpOui}, "ccp.opt.oui", Shown::Dec},
        {Layout::Options, {PppCcpSubtype}, "ccp.opt.subtype", Shown::Dec},
        {Layout::Options, {PppCcpLzsHistory, PppCcpDcpHistory}, "ccp.opt.history_count", Shown::Dec},
        {Layout::Options, {PppCcpLzsCheckMode}, "ccp.opt.cm", Shown::Dec},
        {Layout::Options, {PppCcpDcpCheckMode}, "ccp.opt.check_mode", Shown::Dec},
        {Layout::Options, {PppCcpDcpProcessMode}, "ccp.opt.process_mode", Shown::Dec},
        {Layout::Options, {PppCcpBsdVersion}, "ccp.opt.vd.vers", Shown::Dec},
        {Layout::Options, {PppCcpBsdDictionary}, "ccp.opt.vd.dict", Shown::Dec},
        {Layout::Options, {PppCcpDeflateWindow}, "ccp.opt.window", Shown::Dec},
        {Layout::Options, {PppCcpDeflateMethod}, "ccp.opt.method", Shown::Dec},
        {Layout::Options, {PppCcpDeflateMbz}, "ccp.opt.mbz", Shown::Dec},
        {Layout::Options, {PppCcpDeflateCheck}, "ccp.opt.chk", Shown::Dec},
        {Layout::Options, {PppCcpMvrcaFe}, "ccp.opt.fe", Shown::Dec},
        {Layout::Options, {PppCcpMvrcaP}, "ccp.opt.p", Shown::Dec},
        {Layout::Options, {PppCcpMvrcaHistory}, "ccp.opt.History", Shown::Dec},
        {Layout::Options, {PppCcpMvrcaContexts}, "ccp.opt.contexts", Shown::Dec},
        {Layout::Options, {PppCcpMppH}, "ccp.opt.supported_bits.h", Shown::Dec},
        {Layout::Options, {PppCcpMppM}, "ccp.opt.supported_bits.m", Shown::Dec},
        {Layout::Options, {PppCcpMppS}, "ccp.opt.supported_bits.s", Shown::Dec},
        {Layout::Options, {PppCcpMppL}, "ccp.opt.supported_bits.l", Shown::Dec},
        {Layout::Options, {PppCcpMppD}, "ccp.opt.supported_bits.d", Shown::Dec},
        {Layout::Options, {PppCcpMppC}, "ccp.opt.supported_bits.c", Shown::Dec},
        {Layout::Options, {PppCcpDceMode}, "ccp.opt.mode", Shown::Dec},
        {Layout::Data, {PppCcpData}, "ppp.data", Shown::Bytes},
    };
    return rows;
}

const std::vector<NameRow>& IpcpNames()
{
    // There are no rows for the Data layout, so a packet with Code 5 or 6 has just its Code,
    // identifier and length compared. The parameters of the compression option use ids that the
    // IPV6CP table shares.
    static const std::vector<NameRow> rows = {
        {Layout::Any, {PppIpcpCode}, "ppp.code", Shown::Dec},
        {Layout::Any, {PppIpcpId}, "ppp.identifier", Shown::Dec},
        {Layout::Any, {PppIpcpLength}, "ppp.length", Shown::Dec},
        {Layout::Options, {PppIpcpType}, "ipcp.opt.type", Shown::Dec},
        {Layout::Options, {PppIpcpOptionLength}, "ipcp.opt.length", Shown::Dec},
        {Layout::Options, {PppIpcpAddress}, "ipcp.opt.ip_address", Shown::Ip},
        {Layout::Options, {PppIpcpPrimaryDns}, "ipcp.opt.pri_dns_address", Shown::Ip},
        {Layout::Options, {PppIpcpSecondaryDns}, "ipcp.opt.sec_dns_address", Shown::Ip},
        {Layout::Options, {PppIpcpPrimaryNbns}, "ipcp.opt.pri_nbns_address", Shown::Ip},
        {Layout::Options, {PppIpcpSecondaryNbns}, "ipcp.opt.sec_nbns_address", Shown::Ip},
        {Layout::Options, {PppIpcpMobileHome}, "ipcp.opt.mobilenodehomeaddress", Shown::Ip},
        {Layout::Options, {PppIpcpCompression}, "ipcp.opt.compress_proto", Shown::Hex4},
        {Layout::Options, {PppIpcpMaxSlotId}, "ipcp.opt.max_slot_id", Shown::Dec},
        {Layout::Options, {PppIpcpCompSlotId}, "ipcp.opt.comp_slot_id", Shown::Dec},
        {Layout::Options, {PppIphcTcpSpace}, "ipcp.opt.tcp_space", Shown::Dec},
        {Layout::Options, {PppIphcNonTcpSpace}, "ipcp.opt.non_tcp_space", Shown::Dec},
        {Layout::Options, {PppIphcFMaxPeriod}, "ipcp.opt.f_max_period", Shown::Dec},
        {Layout::Options, {PppIphcFMaxTime}, "ipcp.opt.f_max_time", Shown::Dec},
        {Layout::Options, {PppIphcMaxHeader}, "ipcp.opt.max_header", Shown::Dec},
        {Layout::Options, {PppIphcSubType}, "ipcp.opt.iphc.type", Shown::Dec},
        {Layout::Options, {PppIphcSubLength}, "ipcp.opt.iphc.length", Shown::Dec},
        {Layout::Options, {PppIphcSubParameters}, "ipcp.opt.iphc.param", Shown::Dec},
    };
    return rows;
}

// tshark shows the compression option of IPV6CP, and its parameters, as
// IPCP's.
const std::vector<NameRow>& Ipv6cpNames()
{
    // The option type and length have no rows, because tshark puts them under two different
    // prefixes depending on the option. The test pairs them up itself after using this table.
    static const std::vector<NameRow> rows = {
        {Layout::Any, {PppIpv6cpCode}, "ppp.code", Shown::Dec},
        {Layout::Any, {PppIpv6cpId}, "ppp.identifier", Shown::Dec},
        {Layout::Any, {PppIpv6cpLength}, "ppp.length", Shown::Dec},
        {Layout::Options, {PppIpv6cpInterfaceId}, "ipv6cp.interface_identifier", Shown::Bytes},
        {Layout::Options, {PppIpv6cpCompression}, "ipcp.opt.compress_proto", Shown::Hex4},
        {Layout::Options, {PppIphcTcpSpace}, "ipcp.opt.tcp_space", Shown::Dec},
        {Layout::Options, {PppIphcMaxHeader}, "ipcp.opt.max_header", Shown::Dec},
        {Layout::Options, {PppIphcSubType}, "ipcp.opt.iphc.type", Shown::Dec},
        {Layout::Options, {PppIphcSubLength}, "ipcp.opt.iphc.length", Shown::Dec},
        {Layout::Options, {PppIphcSubParameters}, "ipcp.opt.iphc.param", Shown::Dec},
    };
    return rows;
}

const std::vector<NameRow>& IpNames()
{
    // IPv4 has no Code, so each row must be Layout::Any. ExpectNamesAsTshark still works out a
    // layout from the second field of the frame, and a row with any other layout would be taken or
    // skipped by a number that has nothing to do with it.
    static const std::vector<NameRow> rows = {
        {Layout::Any, {PppIpVersion}, "ip.version", Shown::Dec},
        {Layout::Any, {PppIpIhl}, "ip.hdr_len", Shown::Words},
        {Layout::Any, {PppIpPrecedence}, "ip.tos.precedence", Shown::Dec},
        {Layout::Any, {PppIpDelay}, "ip.tos.delay", Shown::Dec},
        {Layout::Any, {PppIpThroughput}, "ip.tos.throughput", Shown::Dec},
        {Layout::Any, {PppIpReliability}, "ip.tos.reliability", Shown::Dec},
        {Layout::Any, {PppIpMonetary}, "ip.tos.cost", Shown::Dec},
        {Layout::Any, {PppIpTotalLength}, "ip.len", Shown::Dec},
        {Layout::Any, {PppIpIdentification}, "ip.id", Shown::Hex4},
        {Layout::Any, {PppIpFlags}, "ip.flags", Shown::Hex2},
        {Layout::Any, {PppIpFragmentOffset}, "ip.frag_offset", Shown::Dec},
        {Layout::Any, {PppIpTtl}, "ip.ttl", Shown::Dec},
        {Layout::Any, {PppIpProtocol}, "ip.proto", Shown::Dec},
        {Layout::Any, {PppIpChecksum}, "ip.checksum", Shown::Hex4},
        {Layout::Any, {PppSourceAddress}, "ip.src", Shown::Ip},
        {Layout::Any, {PppDestinationAddress}, "ip.dst", Shown::Ip},
        {Layout::Any, {PppIpOptionType}, "ip.opt.type", Shown::Dec},
        {Layout::Any, {PppIpOptionLength}, "ip.opt.len", Shown::Dec},
        {Layout::Any, {PppIpPointer}, "ip.opt.ptr", Shown::Dec},
        {Layout::Any, {PppIpOverflow}, "ip.opt.overflow", Shown::Dec},
        {Layout::Any, {PppIpFlag}, "ip.opt.flag", Shown::Hex2},
        {Layout::Any, {PppIpTimeStamp}, "ip.opt.time_stamp", Shown::Dec},
        {Layout::Any, {PppIpInternetAddress}, "ip.opt.time_stamp_addr", Shown::Ip},
        {Layout::Any, {PppIpStreamId}, "ip.opt.sid", Shown::Dec},
        {Layout::Any, {PppIpSecurity}, "ip.opt.sec_rfc791_sec", Shown::Hex4},
        {Layout::Any, {PppIpCompartments}, "ip.opt.sec_rfc791_comp", Shown::Dec},
    };
    return rows;
}

// Each row's values in the frame, ours and tshark's, in order.
void ExpectNamesAsTshark(const OurFrame& f, const testsupport::PdmlPacket& t, const std::vector<NameRow>& rows,
                         bool lcp, size_t frame)
{
    // Field 0 is the PPP Header and field 1 the Code. A frame with nothing after the header counts
    // as Code 0 and gets the Data layout.
    const ULONGLONG code = f.fields.size() > 1 ? f.fields[1].second.Cast64Bits() : 0;
    // Codes 9 to 11 carry a magic number in LCP only, hence the flag: the same Code in another
    // protocol falls through to Data, as Code 14 does in both LCP and CCP.
    const Layout layout = code >= 1 && code <= 4 ? Layout::Options
                          : lcp && code >= 9 && code <= 11 ? Layout::Magic
                                                           : Layout::Data;
    for (const NameRow& row : rows) {
        if (row.layout != Layout::Any && row.layout != layout)
            continue;
        // Gathers every value of the row in frame order. For the LCP request with identifier 7 the
        // row of option types gives "0", "1", "2", "3", "4" and the row of lengths "8", "4", "6",
        // "5", "4".
        std::vector<std::string> ours;
        for (const auto& [id, value] : f.fields)
            if (std::find(row.ids.begin(), row.ids.end(), id) != row.ids.end())
                ours.push_back(ShownAs(value, row.shown));
        std::vector<std::string> theirs;
        // A name that tshark did not use leaves the list empty. That agrees with a field we did
        // not decode either, so absence on one side alone is a failure.
        const auto found = t.find(row.tshark);
        if (found != t.end())
            for (const testsupport::PdmlField& field : found->second)
                theirs.push_back(field.show);
        // Compares whole lists, so a missing, extra or reordered option fails as well as a wrong
        // value. It does not stop the test, and the remaining rows are still reported.
        EXPECT_EQ(theirs, ours) << "frame " << frame << " " << row.tshark;
    }
}

// Cuts the flat field list of a decoded packet back into frames, first by field id and then by bit
// position. It relies on the fields following one another without gaps or overlaps, because a
// frame's start is the sum of the lengths before it.
std::vector<OurFrame> OurFrames(const CPPPPacket& packet)
{
    std::vector<OurFrame> frames;
    // Where each frame starts in the captured bits.
    std::vector<DWORD> starts;
    // Counted in bits, since fields can be smaller than an octet.
    DWORD at = 0;
    // Field numbers start at 1 and are passed as a BYTE. The counter itself is an int, so it does
    // not wrap round while it is compared with the count.
    for (int n = 1; n <= packet.GetNumberOfFields(); ++n) {
        CAdvAnlzData value;
        packet.GetFieldData(static_cast<BYTE>(n), value);
        const WORD id = packet.GetFieldId(static_cast<BYTE>(n));
        // A PPP Header opens a new frame. The test for an empty list opens one for any other first
        // field too, so that back() below is always valid.
        if (id == PppHeader || frames.empty()) {
            frames.emplace_back();
            starts.push_back(at);
        }
        frames.back().fields.emplace_back(id, value);
        at += value.GetLength();
    }
    // Adds the end of the last frame as one more start, which lets the loop below take starts[i +
    // 1] for every frame. With no fields there is this one entry and no frame to cut.
    starts.push_back(at);
    const CAdvAnlzData captured = PppCapturedFields(packet);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Frames of 6 and 10 octets have the starts 0, 48 and 128, so the second is cut as 80 bits
        // from bit 48.
        const CAdvAnlzData bits = captured.GetBits(starts[i], starts[i + 1] - starts[i]);
        for (DWORD k = 0; k < bits.GetByteCount(); ++k)
            frames[i].bytes.push_back(bits[k]);
    }
    return frames;
}

TEST(PppOutside, TsharkSplitsAndReadsTheFramesAsWeDo)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the PPP decoder "
                        "is skipped";
    // Stands at the scope of the test because the capture is written into it and tshark reads it
    // from there later.
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());

    const auto packets = Packets();
    testsupport::LinkPcapWriter writer(testsupport::kLinkTypePpp);
    std::vector<OurFrame> ours;
    // The addresses of the datagrams as display format 6 shows them.
    std::vector<std::string> shownAddresses;
    // Feeds the same frames down two paths: one record each for tshark, and end to end for our
    // decoder. The decoder gets no record boundaries, so finding them is its own work.
    for (size_t k = 0; k < packets.size(); ++k) {
        PppBytes joined;
        for (const PppBytes& frame : packets[k]) {
            writer.Packet(testsupport::LinkBytes(frame.begin(), frame.end()));
            joined.insert(joined.end(), frame.begin(), frame.end());
        }
        const auto packet = DecodePpp(joined);
        for (int n = 1; n <= packet->GetNumberOfFields(); ++n) {
            const WORD id = packet->GetFieldId(static_cast<BYTE>(n));
            // Needed by the call as an output; its value is not used.
            DWORD bytes = 0;
            if (id == PppSourceAddress || id == PppDestinationAddress)
                shownAddresses.push_back(packet->GetFieldBriefPattern(static_cast<BYTE>(n), 6, bytes).c_str());
        }
        // The frame count must be right before anything else, as one frame too many or too few
        // would pair all later frames with the wrong records.
        std::vector<OurFrame> frames = OurFrames(*packet);
        ASSERT_EQ(packets[k].size(), frames.size()) << "packet " << k;
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(packets[k][i], frames[i].bytes) << "packet " << k << " frame " << i;
        // Appended in the order the records were written, so that ours[i] and dissected[i] are the
        // same frame. The last loop depends on this.
        ours.insert(ours.end(), frames.begin(), frames.end());
    }
    const std::string capture = folder.Path("ppp.pcap");
    ASSERT_TRUE(writer.Save(capture));
    const auto dissected = testsupport::DissectPdml(tshark, capture, {"-o", "ip.decode_tos_as_diffserv:FALSE"});
    // Guards the indexing below: with unequal counts the two lists could not be paired.
    ASSERT_EQ(ours.size(), dissected.size());
    std::vector<std::string> tsharkAddresses;
    for (const auto& t : dissected) {
        // Takes addresses from plain IPv4 frames alone, source before destination as in the
        // header. Our list takes every source and destination field, so decoding one under another
        // protocol would make the lists differ.
        if (PdmlShow(t, "ppp.protocol") == "0x0021") {
            tsharkAddresses.push_back(PdmlShow(t, "ip.src"));
            tsharkAddresses.push_back(PdmlShow(t, "ip.dst"));
        }
    }
    EXPECT_EQ(tsharkAddresses, shownAddresses);

    for (size_t i = 0; i < ours.size(); ++i) {
        // A frame from OurFrames holds at least the field that opened it, so field 0 can be read
        // without a check.
        const OurFrame& f = ours[i];
        const auto& t = dissected[i];
        const std::string protocol = Hex16(f.fields[0].second.Cast16Bits());
        // Stops the test on a mismatch because the branches below choose the tshark names by our
        // protocol. Protocols without a branch, such as 0x8031, have just this number and their
        // bytes checked.
        ASSERT_EQ(protocol, PdmlShow(t, "ppp.protocol")) << "frame " << i + 1;
        if (protocol == "0xc223") {
            EXPECT_EQ(PdmlShow(t, "chap.code"), f.Field(PppChapCode)) << "frame " << i + 1;
            EXPECT_EQ(PdmlShow(t, "chap.identifier"), f.Field(PppChapIdentifier)) << "frame " << i + 1;
            EXPECT_EQ(PdmlShow(t, "chap.length"), f.Field(PppChapLength)) << "frame " << i + 1;
            // Codes 1 and 2 have a size, a value and a name; the other Codes have a message in
            // their place.
            const bool value = f.Field(PppChapCode) == "1" || f.Field(PppChapCode) == "2";
            if (value) {
                EXPECT_EQ(PdmlShow(t, "chap.value_size"), f.Field(PppChapValueSize)) << "frame " << i + 1;
                EXPECT_EQ(PdmlShow(t, "chap.value"), f.Field(PppChapValue)) << "frame " << i + 1;
                EXPECT_EQ(PdmlShow(t, "chap.name"), f.Field(PppChapName, true)) << "frame " << i + 1;
            } else if (!PdmlShow(t, "chap.message").empty()) {
                // The message is compared only where tshark shows one. The Code 3 packet without
                // data goes to the branch below, where we must not have decoded a message field
                // either, not even an empty one.
                EXPECT_EQ(PdmlShow(t, "chap.message"), f.Field(PppChapMessage, true)) << "frame " << i + 1;
            } else {
                EXPECT_EQ("(none)", f.Field(PppChapMessage)) << "frame " << i + 1;
            }
        } else if (protocol == "0xc021") {
            // tshark adds this entry when a dissector cannot read a packet to its end. Checking it
            // first tells a badly built test packet apart from a real difference in the fields.
            EXPECT_TRUE(t.find("_ws.malformed") == t.end()) << "frame " << i + 1;
            ExpectNamesAsTshark(f, t, LcpNames(), true, i + 1);
        } else if (protocol == "0x80fd") {
            EXPECT_TRUE(t.find("_ws.malformed") == t.end()) << "frame " << i + 1;
            ExpectNamesAsTshark(f, t, CcpNames(), false, i + 1);
        } else if (protocol == "0x8021") {
            EXPECT_TRUE(t.find("_ws.malformed") == t.end()) << "frame " << i + 1;
            ExpectNamesAsTshark(f, t, IpcpNames(), false, i + 1);
        } else if (protocol == "0x8057") {
            EXPECT_TRUE(t.find("_ws.malformed") == t.end()) << "frame " << i + 1;
            ExpectNamesAsTshark(f, t, Ipv6cpNames(), false, i + 1);
            // The option types and lengths: interface identifiers tshark
            // shows as IPV6CP's, compression options as IPCP's.
            for (const auto& [type, prefix] : {std::pair<ULONGLONG, std::string>{1, "ipv6cp"}, {2, "ipcp"}}) {
                // These two hide the outer list of frames inside the loop. They hold type and
                // length in turn, for the one option type of this pass.
                std::vector<std::string> ours;
                std::vector<std::string> theirs;
                // The length is taken from the field right after the type, so the loop stops one
                // field short of the end.
                for (size_t k = 0; k + 1 < f.fields.size(); ++k) {
                    // For the first IPV6CP frame the pass for type 1 collects "1", "10" and the
                    // pass for type 2 collects "2", "4".
                    if (f.fields[k].first == PppIpv6cpType && f.fields[k].second.Cast64Bits() == type) {
                        ours.push_back(std::to_string(type));
                        ours.push_back(std::to_string(f.fields[k + 1].second.Cast64Bits()));
                    }
                }
                const auto types = t.find(prefix + ".opt.type");
                const auto lengths = t.find(prefix + ".opt.length");
                // Without the names the list stays empty, which is right for a frame that lacks
                // this option: our list is then empty too.
                if (types != t.end() && lengths != t.end()) {
                    for (size_t k = 0; k < types->second.size() && k < lengths->second.size(); ++k) {
                        theirs.push_back(types->second[k].show);
                        theirs.push_back(lengths->second[k].show);
                    }
                }
                EXPECT_EQ(theirs, ours) << "frame " << i + 1 << " " << prefix;
            }
        } else if (protocol == "0x0021") {
            ExpectNamesAsTshark(f, t, IpNames(), false, i + 1);
        } else if (protocol == "0xc227") {
            // Our decoder gives the EAP header the field ids of LCP, so these are looked up here.
            // The EAP type and data are covered by the comparison of bytes alone.
            EXPECT_EQ(PdmlShow(t, "eap.code"), f.Field(PppLcpCode)) << "frame " << i + 1;
            EXPECT_EQ(PdmlShow(t, "eap.id"), f.Field(PppLcpId)) << "frame " << i + 1;
            EXPECT_EQ(PdmlShow(t, "eap.len"), f.Field(PppLcpLength)) << "frame " << i + 1;
        }
    }
}

// The name of an option type, in small letters: ours without its "Copy:"
// and "Class:" parts and the word "variable", tshark's option number name
// ("...0 0011 = Number: Loose source route (3)"). Where the two names differ
// in more than that, ours stands for both.
std::string OptionTypeName(std::string name, bool tshark)
{
    if (tshark) {
        // The last " (" is the one before the number, so a name with brackets of its own keeps
        // them: "Number: End of Option List (EOL) (0)" gives "End of Option List (EOL)". The 8
        // skips "Number: ". If either mark is missing the text is left whole and will fail the
        // comparison visibly.
        const size_t from = name.find("Number: ");
        const size_t to = name.rfind(" (");
        name = from == std::string::npos || to == std::string::npos || to < from ? name
                                                                                 : name.substr(from + 8, to - from - 8);
    } else {
        // Cuts up to and including the six characters of "Optin:", spelt as in our names; without
        // that mark nothing is removed.
        name.erase(0, name.find("Optin:") == std::string::npos ? 0 : name.find("Optin:") + 6);
        // Searching backwards from position 0 tests for a prefix only, so the word is dropped at
        // the start of the name and nowhere else.
        if (name.rfind("variable ", 0) == 0)
            name.erase(0, 9);
    }
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Pairs of tshark's name and ours, in small letters because they are looked up after the
    // lowering above. No name on the right also stands on the left, so a replaced name is not
    // replaced again.
    static const std::pair<const char*, const char*> reviewed[] = {
        {"end of option list (eol)", "end of options list"},
        {"no-operation (nop)", "nop"},
        {"commercial ip security option", "commercial security"},
    };
    for (const auto& [theirs, ours] : reviewed)
        if (name == theirs)
            name = ours;
    return name;
}

// Every option type that we name tshark names alike, by the same number,
// and a type that tshark does not know (132) we leave unnamed; its fields
// in the frames above.
TEST(PppOutside, TsharkNamesTheIpOptionTypesWeName)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the IPv4 option "
                        "names is skipped";
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    // Each list becomes the options of one datagram and must be a whole number of four-octet
    // words; trailing 0 or 1 octets fill up those that would not be.
    const std::vector<PppBytes> options = {
        {130, 11, 0xF1, 0x35, 0, 1, 0, 2, 0, 0, 3, 0},
        {131, 7, 4, 1, 2, 3, 4, 0},
        {132, 4, 0, 0},
        {137, 7, 4, 1, 2, 3, 4, 0},
        {133, 4, 0, 0, 134, 4, 0, 0},
        {7, 7, 4, 1, 2, 3, 4, 68, 12, 5, 0x01, 10, 0, 0, 1, 0, 0, 0, 2, 136, 4, 0x12, 0x34, 148, 4, 0, 0, 1, 1, 1, 1, 1},
    };
    testsupport::LinkPcapWriter writer(testsupport::kLinkTypePpp);
    std::vector<std::vector<std::pair<std::string, std::string>>> ours;
    for (size_t k = 0; k < options.size(); ++k) {
        const PppBytes frame = PppFrame(PppProtocolIp, OptionDatagram(options[k], 2, static_cast<BYTE>(k + 1)));
        writer.Packet(testsupport::LinkBytes(frame.begin(), frame.end()));
        const auto packet = DecodePpp(frame);
        std::vector<std::pair<std::string, std::string>> named;
        for (int n = 1; n <= packet->GetNumberOfFields(); ++n) {
            if (packet->GetFieldId(static_cast<BYTE>(n)) != PppIpOptionType)
                continue;
            CAdvAnlzData value;
            packet->GetFieldData(static_cast<BYTE>(n), value);
            // Asks for the name from the type value alone, so the check covers our name table
            // apart from the option's other fields.
            const std::string name = CAdvAnlzPPPSpec::GetInstance()->GetFieldOptionName(PppIpOptionType, value).c_str();
            // A type without a name is left out of the list. The frame with type 132 therefore
            // passes only if tshark's list comes out empty as well.
            if (!name.empty())
                named.emplace_back(std::to_string(value.Cast64Bits()), OptionTypeName(name, false));
        }
        // Added even when empty, so that entry k still belongs to record k.
        ours.push_back(named);
    }
    const std::string capture = folder.Path("ip-options.pcap");
    ASSERT_TRUE(writer.Save(capture));
    const auto dissected = testsupport::DissectPdml(tshark, capture, {"-o", "ip.decode_tos_as_diffserv:FALSE"});
    ASSERT_EQ(ours.size(), dissected.size());
    for (size_t k = 0; k < dissected.size(); ++k) {
        const auto& t = dissected[k];
        std::vector<std::pair<std::string, std::string>> theirs;
        // The number comes from the whole type octet and the name from the label of its number
        // part. Both lists have to be present, or the frame counts as having no named options.
        const auto types = t.find("ip.opt.type");
        const auto numbers = t.find("ip.opt.type.number");
        if (types != t.end() && numbers != t.end()) {
            // The two lists are joined by position, so they must be equally long; otherwise a name
            // would be put beside another option's number.
            ASSERT_EQ(types->second.size(), numbers->second.size()) << "frame " << k + 1;
            for (size_t i = 0; i < types->second.size(); ++i)
                theirs.emplace_back(types->second[i].show, OptionTypeName(numbers->second[i].showName, true));
        }
        // Compares pairs of number and name in order, so a right name under a wrong number fails
        // too.
        EXPECT_EQ(theirs, ours[k]) << "frame " << k + 1;
    }
    // The Security option's and the source routes' fields as tshark reads
    // them are held in TsharkSplitsAndReadsTheFramesAsWeDo; 132's Length and
    // data tshark does not split.
}

} // namespace
