// The value names of the IPCP, IPV6CP and IPv4 fields, one row per value.
#include "decoders/seriallink/PPPTexts.h"

#include <array>

namespace {

// IPCP.
const SOptionRow kIpcpCodeRows[] = {
    {0, 0, 0, "Vendor Specific"},
    {1, 1, 1, "Conf_Req", "Configure_Request"},
    {2, 2, 2, "Conf-Ack", "Configure-Ack"},
    {3, 3, 3, "Conf-Nak", "Configure-Nak"},
    {4, 4, 4, "Conf-Rej", "Configure-Reject"},
    {5, 5, 5, "Term-Req", "Terminate-Request"},
    {6, 6, 6, "Term-Ack", "Terminate-Ack"},
    {7, 7, 7, "Code-Rej", "Code-Reject"},
};

const SOptionRow kIpcpCompSlotRows[] = {
    {0, 0, 0, "No", "Must not be compressed"},
    {1, 1, 1, "Yes", "May be compressed"},
};

const SOptionRow kIpcpTypeRows[] = {
    {1, 1, 1, "IP_Addresses"},
    {2, 2, 2, "IP_Compression_Protocol"},
    {3, 3, 3, "IP_Address"},
    {4, 4, 4, "Mobile_IPv4"},
    {129, 129, 129, "Primary DNS", "Primary DNS Server Address"},
    {130, 130, 130, "Primary NBNS", "Primary NBNS Server Address"},
    {131, 131, 131, "Secondary DNS", "Secondary DNS Server Address"},
    {132, 132, 132, "Secondary NBNS", "Secondary NBNS Server Address"},
};

const SOptionRow kIpcpCompressionRows[] = {
    {0x002D, 0x002D, 0, "Van Jacobson Compressed TCP/IP", "Van Jacobson Compresed TCP/IP"},
    {0x002F, 0x002F, 1, "UnCompresed TCP"},
    {0x0021, 0x0021, 2, "Van Jacobson TCP Header Compresion"},
    {0x0061, 0x0061, 3, "Ip Compresion Protocol"},
};

// IPV6CP.
const SOptionRow kIpv6cpCodeRows[] = {
    {0, 0, 0, "Vendor Specific"},
    {1, 1, 1, "Conf_Req", "Configure_Request"},
    {2, 2, 2, "Conf-Ack", "Configure-Ack"},
    {3, 3, 3, "Conf-Nak", "Configure-Nak"},
    {4, 4, 4, "Conf-Rej", "Configure-Reject"},
    {5, 5, 5, "Term-Req", "Terminate-Request"},
    {6, 6, 6, "Term-Ack", "Terminate-Ack"},
    {7, 7, 7, "Code-Rej", "Code-Reject"},
};

const SOptionRow kIpv6cpTypeRows[] = {
    {1, 1, 1, "IPV6CP-Address"},
    {2, 2, 2, "IPV6CP-Compression Protocol"},
};

// IPv4.
const SOptionRow kIpVersionRows[] = {
    {0, 0, 0, "Reserved"},
    {4, 4, 4, "IP", "Internet Protocol"},
    {5, 5, 5, "Datagram Mode", "ST Datagram Mode"},
    {6, 6, 6, "Simple IP", "Simple Internet Protocol"},
    {7, 7, 7, "Next IP", "The Next Internet"},
    {8, 8, 8, "P-IP", "The P Internet Protocol"},
    {9, 9, 9, "Tuba"},
};

const SOptionRow kIpPrecedenceRows[] = {
    {0, 0, 0, "Routine"},   {1, 1, 1, "Priority"},  {2, 2, 2, "Immediate"},           {3, 3, 3, "Flash"},
    {4, 4, 4, "FlashOver"}, {5, 5, 5, "CRITIC_ECP"}, {6, 6, 6, "INTERNETWORKCONTROL"}, {7, 7, 7, "NETWORKCONTROL"},
};

const SOptionRow kIpDelayRows[] = {{0, 0, 0, "NORMALDELAY"}, {1, 1, 1, "LOWDELAY"}};
const SOptionRow kIpThroughputRows[] = {{0, 0, 0, "NORMALTHROUGHPUT"}, {1, 1, 1, "LOWTHROUGHPUT"}};
const SOptionRow kIpReliabilityRows[] = {{0, 0, 0, "NORMALRELIABILITY"}, {1, 1, 1, "LOWRELIABILITY"}};
const SOptionRow kIpMonetaryRows[] = {{0, 0, 0, "NORMALMONITARYCOST"}, {1, 1, 1, "LOWMONITARYCOST"}};

const SOptionRow kIpFlagsRows[] = {
    {0, 0, 0, "Frag if necessary/Last frag", "Fragment if necessary/Last fragment"},
    {1, 1, 1, "Frag if necessary/More frag", "Fragment if necessary/More fragment"},
    {2, 2, 2, "Don't frag/Last frag", "Do not fragment/Last fragment"},
    {3, 3, 3, "Don't frag/More frag", "Do not fragment/More fragment"},
};

// The IP protocol numbers 0 to 134, then 255; the abbreviation drops the
// word "Protocol".
const SOptionRow kIpProtocolRows[] = {
    {0, 0, 0, "IPv6 Hop-by-Hop", "IPv6 Hop-by-Hop Option"},
    {1, 1, 1, "Int Ctrl Msg", "Internet Control Message Protocol"},
    {2, 2, 2, "Int Grp Mng", "Internet Group Management Protocol"},
    {3, 3, 3, "Gateway to Gateway", "Gateway to Gateway Protocol"},
    {4, 4, 4, "IP in IP encapsulation"},
    {5, 5, 5, "Internet Stream", "Internet Stream Protocol"},
    {6, 6, 6, "Transmission Control", "Transmission Control Protocol"},
    {7, 7, 7, "UCL/CBT", "UCL, CBT"},
    {8, 8, 8, "Exterior Gateway", "Exterior Gateway Protocol"},
    {9, 9, 9, "IGRP"},
    {10, 10, 10, "BBN RCC Monitoring"},
    {11, 11, 11, "Network Voice", "Network Voice Protocol"},
    {12, 12, 12, "PUP"},
    {13, 13, 13, "ARGUS"},
    {14, 14, 14, "Emission Control", "Emission Control Protocol"},
    {15, 15, 15, "Cross Net Debugger"},
    {16, 16, 16, "Chaos"},
    {17, 17, 17, "User Datagram", "User Datagram Protocol"},
    {18, 18, 18, "Transport Multiplexing", "Transport Multiplexing Protocol"},
    {19, 19, 19, "Measurement Subsystems"},
    {20, 20, 20, "Host Monitoring", "Host Monitoring Protocol"},
    {21, 21, 21, "Packet Radio Measurement"},
    {22, 22, 22, "XEROX NS IDP"},
    {23, 23, 23, "Trunk-1"},
    {24, 24, 24, "Trunk-2"},
    {25, 25, 25, "Leaf-1"},
    {26, 26, 26, "Leaf-2"},
    {27, 27, 27, "Reliable Data", "Reliable Data Protocol"},
    {28, 28, 28, "Internet Reliable Transaction", "Internet Reliable Transaction Protocol"},
    {29, 29, 29, "Transport Class 4", "Transport Protocol Class 4"},
    {30, 30, 30, "Network Block Transfer"},
    {31, 31, 31, "Network Services", "Network Services Protocol"},
    {32, 32, 32, "Internodal", "Internodal Protocol"},
    {33, 33, 33, "Sequential Exchange", "Sequential Exchange Protocol"},
    {34, 34, 34, "Third Party Connect", "Third Party Connect Protocol"},
    {35, 35, 35, "IDPR, Inter-Domain Policy Routing", "IDPR, Inter-Domain Policy Routing Protocol"},
    {36, 36, 36, "XTP, Xpress Transfer", "XTP, Xpress Transfer Protocol"},
    {37, 37, 37, "Datagram Delivery", "Datagram Delivery Protocol"},
    {38, 38, 38, "IDPR, Control Message Transport", "IDPR, Control Message Transport Protocol"},
    {39, 39, 39, "TP++ Transport", "TP++ Transport Protocol"},
    {40, 40, 40, "IL Transport", "IL Transport Protocol"},
    {41, 41, 41, "IPv6 over IPv4"},
    {42, 42, 42, "SDRP, Source Demand Routing", "SDRP, Source Demand Routing Protocol"},
    {43, 43, 43, "IPv6 Routing header"},
    {44, 44, 44, "IPv6 Fragment header"},
    {45, 45, 45, "IDRP, Inter-Domain Routing", "IDRP, Inter-Domain Routing Protocol"},
    {46, 46, 46, "RSVP, Reservation", "RSVP, Reservation Protocol"},
    {47, 47, 47, "GRE, General Routing Encapsulation"},
    {48, 48, 48, "MHRP, Mobile Host Routing", "MHRP, Mobile Host Routing Protocol"},
    {49, 49, 49, "BNA"},
    {50, 50, 50, "ESP, Encapsulating Security Payload"},
    {51, 51, 51, "AH, Authentication Header"},
    {52, 52, 52, "Integrated Net Layer Security TUBA"},
    {53, 53, 53, "IP with Encryption"},
    {54, 54, 54, "NARP, NBMA Address Resolution", "NARP, NBMA Address Resolution Protocol"},
    {55, 55, 55, "Minimal Encapsulation", "Minimal Encapsulation Protocol"},
    {56, 56, 56, "TLSP, Transport Layer Security using Krypton", "TLSP, Transport Layer Security Protocol using Krypton"},
    {57, 57, 57, "SKIP"},
    {58, 58, 58, "ICMPv6, Internet Control Message for IPv6", "ICMPv6, Internet Control Message Protocol for IPv6"},
    {59, 59, 59, "IPv6 No Next Header"},
    {60, 60, 60, "Destination Options for IPv6"},
    {61, 61, 61, "Any host internal", "Any host internal protocol"},
    {62, 62, 62, "CFTP"},
    {63, 63, 63, "Any local network"},
    {64, 64, 64, "SATNET and Backroom EXPAK"},
    {65, 65, 65, "Kryptolan"},
    {66, 66, 66, "MIT Remote Virtual Disk", "MIT Remote Virtual Disk Protocol"},
    {67, 67, 67, "Internet Pluribus Packet Core"},
    {68, 68, 68, "Any distributed file system"},
    {69, 69, 69, "SATNET Monitoring"},
    {70, 70, 70, "VISA", "VISA Protocol"},
    {71, 71, 71, "Internet Packet Core Utility"},
    {72, 72, 72, "Computer Network Executive", "Computer Protocol Network Executive"},
    {73, 73, 73, "Computer Heart Beat", "Computer Protocol Heart Beat"},
    {74, 74, 74, "Wang Span Network"},
    {75, 75, 75, "Packet Video", "Packet Video Protocol"},
    {76, 76, 76, "Backroom SATNET Monitoring"},
    {77, 77, 77, "SUN ND-Temporary", "SUN ND PROTOCOL-Temporary"},
    {78, 78, 78, "WIDEBAND Monitoring"},
    {79, 79, 79, "WIDEBAND EXPAK"},
    {80, 80, 80, "ISO-IP"},
    {81, 81, 81, "VMTP, Versatile Message Transaction", "VMTP, Versatile Message Transaction Protocol"},
    {82, 82, 82, "SECURE-VMTP"},
    {83, 83, 83, "VINES"},
    {84, 84, 84, "TTP"},
    {85, 85, 85, "NSFNET-IGP"},
    {86, 86, 86, "Dissimilar Gateway", "Dissimilar Gateway Protocol"},
    {87, 87, 87, "TCF"},
    {88, 88, 88, "EIGRP"},
    {89, 89, 89, "OSPF, Open Shortest Path First Routing", "OSPF, Open Shortest Path First Routing Protocol"},
    {90, 90, 90, "MOSPF, Multicast Open Shortest Path First"},
    {91, 91, 91, "Locus Address Resolution", "Locus Address Resolution Protocol"},
    {92, 92, 92, "MTP, Multicast Transport", "MTP, Multicast Transport Protocol"},
    {93, 93, 93, "AX.25"},
    {94, 94, 94, "IP-within-IP Encapsulation", "IP-within-IP Encapsulation Protocol"},
    {95, 95, 95, "Mobile Internetworking Control", "Mobile Internetworking Control Protocol"},
    {96, 96, 96, "Semaphore Communications Sec. Pro"},
    {97, 97, 97, "EtherIP"},
    {98, 98, 98, "Encapsulation Header"},
    {99, 99, 99, "Any private encryption scheme"},
    {100, 100, 100, "GMTP"},
    {101, 101, 101, "IFMP, Ipsilon Flow Management", "IFMP, Ipsilon Flow Management Protocol"},
    {102, 102, 102, "PNNI over IP"},
    {103, 103, 103, "PIM, Independent Multicast", "PIM, Protocol Independent Multicast"},
    {104, 104, 104, "ARIS"},
    {105, 105, 105, "SCPS"},
    {106, 106, 106, "QNX"},
    {107, 107, 107, "Active Networks"},
    {108, 108, 108, "IPPCP, IP Payload Compression", "IPPCP, IP Payload Compression Protocol"},
    {109, 109, 109, "SNP, Sitara Networks", "SNP, Sitara Networks Protocol"},
    {110, 110, 110, "Compaq Peer", "Compaq Peer Protocol"},
    {111, 111, 111, "IPX in IP"},
    {112, 112, 112, "VRRP, Virtual Router Redundancy", "VRRP, Virtual Router Redundancy Protocol"},
    {113, 113, 113, "PGM, Pragmatic General Multicast"},
    {114, 114, 114, "any 0-hop", "any 0-hop protocol"},
    {115, 115, 115, "L2TP, Level 2 Tunneling", "L2TP, Level 2 Tunneling Protocol"},
    {116, 116, 116, "DDX, D-II Data Exchange"},
    {117, 117, 117, "IATP, Interactive Agent Transfer", "IATP, Interactive Agent Transfer Protocol"},
    {118, 118, 118, "ST, Schedule Transfer"},
    {119, 119, 119, "SRP, SpectraLink Radio", "SRP, SpectraLink Radio Protocol"},
    {120, 120, 120, "UTI"},
    {121, 121, 121, "SMP, Simple Message", "SMP, Simple Message Protocol"},
    {122, 122, 122, "SM"},
    {123, 123, 123, "PTP, Performance Transparency", "PTP, Performance Transparency Protocol"},
    {124, 124, 124, "ISIS over IPv4"},
    {125, 125, 125, "FIRE"},
    {126, 126, 126, "CRTP, Combat Radio Transport", "CRTP, Combat Radio Transport Protocol"},
    {127, 127, 127, "CRUDP, Combat Radio User Datagram"},
    {128, 128, 128, "SSCOPMCE"},
    {129, 129, 129, "IPLT"},
    {130, 130, 130, "SPS, Secure Packet Shield"},
    {131, 131, 131, "PIPE, Private IP Encapsulation within IP"},
    {132, 132, 132, "SCTP, Stream Control Transmission", "SCTP, Stream Control Transmission Protocol"},
    {133, 133, 133, "Fibre Channel"},
    {134, 134, 134, "RSVP-E2E-IGNORE"},
    {255, 255, 255, "Reserved"},
};

// The abbreviation drops the prefixes "Copy:", "Class:" and "Optin:". The
// types are numbered as the option readers take them: RFC 791's Security
// 130 and Loose Source Route 131, RFC 1108's Extended Security 133, and
// Commercial Security 134.
const SOptionRow kIpOptionTypeRows[] = {
    {0, 0, 0, "not copy/control/End of options list", "Copy:not copy/Class:control/Optin:End of options list"},
    {1, 1, 1, "not copy/control/NOP", "Copy:not copy/Class:control/Optin:NOP"},
    {130, 130, 130, "copy/control/Security", "Copy:copy/Class:control/Optin:Security"},
    {131, 131, 131, "copy/control/variable Loose Source Route", "Copy:copy/Class:control/Optin:variable Loose Source Route"},
    {68, 68, 68, "not copy/debuging/variable Time stamp", "Copy:not copy/Class:debuging/Optin:variable Time stamp"},
    {133, 133, 133, "copy/control/Extended Security", "Copy:copy/Class:control/Optin:Extended Security"},
    {134, 134, 134, "copy/control/Commercial Security", "Copy:copy/Class:control/Optin:Commercial Security"},
    {7, 7, 7, "not copy/control/variable Record Route", "Copy:not copy/Class:control/Optin:variable Record Route"},
    {136, 136, 136, "copy/control/Stream Identifier", "Copy:copy/Class:control/Optin:Stream Identifier"},
    {137, 137, 137, "copy/control/variable Strict Source Route", "Copy:copy/Class:control/Optin:variable Strict Source Route"},
    {10, 10, 10, "not copy/control/Experimental Measurement", "Copy:not copy/Class:control/Optin:Experimental Measurement"},
    {11, 11, 11, "not copy/control/MTU Probe", "Copy:not copy/Class:control/Optin:MTU Probe"},
    {12, 12, 12, "not copy/control/MTU Reply", "Copy:not copy/Class:control/Optin:MTU Reply"},
    {205, 205, 205, "copy/debuging/Experimental Flow Control", "Copy:copy/Class:debuging/Optin:Experimental Flow Control"},
    {142, 142, 142, "copy/control/Expermental Access Control", "Copy:copy/Class:control/Optin:Expermental Access Control"},
    {15, 15, 15, "not copy/control/15", "Copy:not copy/Class:control/Optin:15"},
    {144, 144, 144, "copy/control/IMI Traffic Descriptor", "Copy:copy/Class:control/Optin:IMI Traffic Descriptor"},
    {145, 145, 145, "copy/control/Extended Internet Proto", "Copy:copy/Class:control/Optin:Extended Internet Proto"},
    {82, 82, 82, "not copy/debuging/Traceroute. RFC 1393", "Copy:not copy/Class:debuging/Optin:Traceroute. RFC 1393"},
    {147, 147, 147, "copy/control/Address Extension", "Copy:copy/Class:control/Optin:Address Extension"},
    {148, 148, 148, "copy/control/Router Alert", "Copy:copy/Class:control/Optin:Router Alert"},
    {149, 149, 149, "copy/control/Selective Directed Broadcast Mode", "Copy:copy/Class:control/Optin:Selective Directed Broadcast Mode"},
    {150, 150, 150, "copy/control/NSAP Addresses", "Copy:copy/Class:control/Optin:NSAP Addresses"},
    {151, 151, 151, "copy/control/Dynamic Packet State", "Copy:copy/Class:control/Optin:Dynamic Packet State"},
    {152, 152, 152, "copy/control/Upstream Multicast Packet", "Copy:copy/Class:control/Optin:Upstream Multicast Packet"},
    {25, 25, 25, "copy/control/25", "Copy:copy/Class:control/Optin:25"},
    {31, 31, 31, "copy/control/31", "Copy:copy/Class:control/Optin:31"},
};

const SOptionRow kIpSecurityRows[] = {
    {0x0000, 0x0000, 0x0000, "Unclassified"}, {0xF135, 0xF135, 0xF135, "Confidential"},
    {0x789A, 0x789A, 0x789A, "EFTO"},         {0xBC4D, 0xBC4D, 0xBC4D, "MMMM"},
    {0x5E26, 0x5E26, 0x5E26, "PROG"},         {0xAF13, 0xAF13, 0xAF13, "Restricted"},
    {0xD788, 0xD788, 0xD788, "Secret"},       {0x6BC5, 0x6BC5, 0x6BC5, "Top Secret"},
    {0x35E2, 0x35E2, 0x35E2, "Reserved for future use"}, {0x9AF1, 0x9AF1, 0x9AF1, "Reserved for future use"},
    {0x4D78, 0x4D78, 0x4D78, "Reserved for future use"}, {0x24BD, 0x24BD, 0x24BD, "Reserved for future use"},
    {0x135E, 0x135E, 0x135E, "Reserved for future use"}, {0x89AF, 0x89AF, 0x89AF, "Reserved for future use"},
    {0xC4D6, 0xC4D6, 0xC4D6, "Reserved for future use"}, {0xE26B, 0xE26B, 0xE26B, "Reserved for future use"},
};

const SOptionListRows kIpcpLists[] = {
    {6012, 8, kIpcpCodeRows},
    {6029, 8, kIpcpCompSlotRows},
    {6019, 8, kIpcpTypeRows},
    {6026, 16, kIpcpCompressionRows},
};

const SOptionListRows kIpv6cpLists[] = {
    {6140, 8, kIpv6cpCodeRows},
    {6143, 8, kIpv6cpTypeRows},
};

const SOptionListRows kIpLists[] = {
    {6075, 4, kIpVersionRows},      {6077, 3, kIpPrecedenceRows}, {6078, 1, kIpDelayRows},
    {6079, 1, kIpThroughputRows},   {6080, 1, kIpReliabilityRows}, {6081, 1, kIpMonetaryRows},
    {6085, 3, kIpFlagsRows},        {6088, 8, kIpProtocolRows},   {6092, 8, kIpOptionTypeRows},
    {6094, 16, kIpSecurityRows},
};

template <size_t N>
std::span<const SOptionListRows* const> Pointers(const SOptionListRows (&lists)[N])
{
    static const auto pointers = [&] {
        std::array<const SOptionListRows*, N> out{};
        for (size_t i = 0; i < N; ++i)
            out[i] = &lists[i];
        return out;
    }();
    return pointers;
}

} // namespace

std::span<const SOptionListRows* const> PPPIpcpOptions()
{
    return Pointers(kIpcpLists);
}

std::span<const SOptionListRows* const> PPPIpv6cpOptions()
{
    return Pointers(kIpv6cpLists);
}

std::span<const SOptionListRows* const> PPPIpOptions()
{
    return Pointers(kIpLists);
}
