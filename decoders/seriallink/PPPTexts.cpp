#include "decoders/seriallink/PPPTexts.h"

namespace {

constexpr DWORD kVar = 65535;      // the widest variable field, in bits
constexpr DWORD kAll = 0xFFFFFFFF;  // the field of the bits left over

// Start bits are a field's place in a typical frame counted from the
// protocol number; decoded fields carry where they were read. A variable
// field has its minimum and maximum after its default width.
const SFieldRow kPPPFields[] = {
    // The protocol number of every frame.
    {6000, "PPP Header", nullptr, "PPP Header", 0, 16},
    // A frame of a protocol the decoder does not read.
    {6001, "Undefined Code", nullptr, "Undefined Code", 16, 8},
    {6002, "Undefined Id", nullptr, "Undefined Id", 24, 8},
    {6003, "Undefined Length", nullptr, "Undefined Length", 32, 16},
    {6004, "Undefined Field", nullptr, "Undefined Field", 48, 8, kVar},
    // CHAP.
    {6005, "Code", nullptr, "Code", 16, 8},
    {6006, "Identifier", "Id", "Id", 24, 8},
    {6007, "Length", nullptr, "Length", 32, 16},
    {6008, "Value size", nullptr, "This field is one octet and indicates the length of the Value field.", 40, 8},
    {6009, "Value", nullptr,
     "The Value field is one or more octets: the challenge value, a variable stream of octets changed with every "
     "Challenge, or the response value calculated from it.",
     48, 8, kVar},
    {6010, "Name", nullptr, "The Name field is one or more octets representing the identification of the system "
                            "transmitting the packet.",
     56, 8, kVar},
    {6011, "Message", nullptr, "The Message field is zero or more octets of human-readable text; it does not "
                               "affect the operation of the protocol.",
     56, 8, kVar},
    // IPCP.
    {6012, "Code", nullptr, "Code", 16, 8},
    {6013, "Id", nullptr, "Id", 24, 8},
    {6014, "Length", nullptr, "Length", 32, 16},
    {6015, "Magic Number", "Magic number", "Four octets chosen to detect a looped-back link.", 16, 32},
    {6016, "OUI", nullptr, "three octets.  The vendor's Organizationally Unique Identifier.", 24, 24},
    {6017, "Kind", nullptr, "One octet: the vendor's sub-type of the OUI; each OUI chooses its own values.", 32, 8},
    {6018, "Values", nullptr, "Values;Zero or more octets", 16, 0, kVar},
    {6019, "Option Type", "Option type", "Option Type", 24, 8},
    {6020, "Length", nullptr, "Length", 32, 8},
    {6021, "Primary DNS Address", "Primary DNS",
     "The address of the primary DNS server for the local peer; all zero asks the peer to supply it.", 32, 32},
    {6022, "Secondary DNS Address", "Secondary DNS",
     "The address of the secondary DNS server for the local peer; all zero asks the peer to supply it.", 16, 32},
    {6023, "Primary NBNS Address", "Primary NBNS",
     "Negotiates the address of the primary NBNS server for the local end; a peer answers an invalid request with "
     "the address it wants used.",
     24, 32},
    {6024, "Secondary NBNS Address", "Secondary NBNS",
     "The address of the secondary NBNS server for the local peer; all zero asks the peer to supply it.", 32, 32},
    {6025, "Mobile Node's Home Address", nullptr, "Mobile Node's Home Address", 24, 32},
    {6026, "IP Compression Protocol", "IP comp protocol", "IP compression protocol", 32, 16},
    {6027, "Data", nullptr, "Data", 32, 0, kVar},
    {6028, "Max Slot ID", "Max_Slot_ID",
     "One octet: the largest slot identifier, one less than the number of slots.", 24, 8},
    {6029, "Comp Slot ID", "Comp_slot_ID", "One octet: whether the slot identifier may be compressed.", 32, 8},
    {6030, "IP Address", "IP_Address",
     "Negotiates the IP address of the local end: the address wanted, or a request that the peer supply one.", 32,
     32},
    {6031, "TCP Space", "TCP_SPACE", "Two octets: the largest context identifier for TCP.", 24, 16},
    {6032, "Non TCP Space", "NON_TCP_SPACE",
     "Two octets: the largest context identifier for non-TCP, carried in the compressed non-TCP and uncompressed "
     "headers.",
     32, 16},
    {6033, "F Max Period", "F_MAX_PERIOD",
     "The largest number of compressed non-TCP headers sent between two full headers.", 32, 16},
    {6034, "F Max Time", "F_MAX_TIME",
     "The longest time in seconds from the last full header to a compressed non-TCP header.", 32, 16},
    {6035, "Max Header", "MAX_HEADER", "The largest header size in octets that may be compressed.", 32, 16},
    {6036, "Suboption Type", "Suboption TYPE", "Suboption TYPE", 32, 16},
    {6037, "Suboption Length", nullptr,
     "The length of the whole suboption, its type and length octets included.", 32, 16},
    {6038, "Suboption Parameters", nullptr, "Suboption Parameters", 32, 16},
    // Van Jacobson TCP/IP (6040 is read by nothing).
    {6039, "Data", nullptr, "Data", 16, 624},
    {6040, "Data", nullptr, "Data", 16, 320},
    // LCP; the header also for EAP frames.
    {6041, "Lcp Code", nullptr, "Specifies the function to be performed", 16, 8},
    {6042, "Lcp Id", nullptr, "Used to match requests and replies.", 24, 8},
    {6043, "Lcp Length", nullptr, "Size of the packet including the header.", 32, 16},
    {6044, "Lcp Type", nullptr, "Lcp Type", 48, 8},
    {6045, "Lcp Data Length", nullptr, "Lcp Data Length", 56, 8},
    {6046, "Lcp Data", nullptr,
     "Zero or more octets, as many as the Length field gives; they may hold LCP options.", 64, 8, kVar},
    {6047, "Lcp Type Vendor Specific OUI", "OUI", "The vendor's Organizationally Unique Identifier.", 64, 32},
    {6048, "Lcp Type Vendor Specific Kind", "Kind",
     "The vendor's sub-type of the OUI; each OUI chooses its own values.", 96, 8},
    {6049, "Lcp Type Vendor Specific Values", "Values", "Lcp Type Vendor Specific Values", 104, 8, kVar},
    {6050, "Lcp Type MRU", "MRU",
     "Two octets: the largest number of Information and Padding octets a frame may carry, the framing, protocol "
     "field, FCS and transparency octets not counted.",
     64, 16},
    {6051, "Lcp Type Authenticatio Protocol", "Athn-Prtcl", "c023 (hex) for Password Authentication Protocol.", 64,
     16},
    {6052, "Lcp Type Authenticatio Protocol Data", "Data", "Lcp Type Authenticatio Protocol Data", 80, 8, kVar},
    {6053, "Lcp Type Authenticatio Protocol Algorithm", "Algorithm", "One octet: the one-way hash method.", 80, 8},
    {6054, "Lcp Type Magic Number", "Magic Number",
     "Four octets chosen to detect a looped-back link; zero until the option has been negotiated.", 64, 32},
    {6055, "Lcp Type Quality Protocol", "Qlty-Prtcl",
     "Two octets: the link-quality monitoring protocol, given by its PPP protocol number.", 64, 16},
    {6056, "Lcp Type Quality Protocol Data", "Data",
     "Zero or more octets of data for the link-quality monitoring protocol.", 80, 8, kVar},
    {6057, "Lcp Type FCS Alternative Options", "FCS-Options",
     "Asks the peer for another FCS format, or for none.", 64, 8},
    {6058, "Lcp Type Self Describing Pad Maximume", "Maximume",
     "The Maximum-Pad-Value: self-describing padding uses the values 1 up to it.", 64, 8},
    {6059, "Lcp Type Call Back operation", "operation", "One octet: what the Message field holds.", 64, 8},
    {6060, "Lcp Type Call Back Message", "Message",
     "Zero or more octets whose format the Operation field sets; site or application specific.", 72, 8, kVar},
    {6061, "Multilink Max-Receive-Reconstructed-Unit ", "MMRRU",
     "Two octets: the largest number of Information octets in a reassembled packet.", 64, 16},
    {6062, "Multilink Endpoint Discriminator Class", nullptr, "One octet: the identifier address space.", 64, 8},
    {6063, "Multilink Endpoint Discriminator Address", nullptr,
     "One or more octets: the identifier address within the class.", 72, 8},
    {6064, "MP+  Option", "Option", "The Multilink Protocol Plus configuration option.", 64, 16},
    {6065, "Link Disciminator for BACP", "LD-BACP",
     "Two octets: an identifier unique among the links of a multilink bundle.", 64, 16},
    {6066, "Prefix Elision Class", "Class",
     "The class number; class 0 gives a prefix common to all fragments when no class format was negotiated.", 64,
     8},
    {6067, "Prefix Elision Prefix length", "Prefix-length", "Prefix Elision Prefix length", 72, 8},
    {6068, "Prefix Elision Prefix", "Prefix-Elision-Prefix",
     "The prefix the peer expects on every packet of the class, which its fragments do not carry.", 80, 8, kVar},
    {6069, "Multilink Header Code", "Code", "Multilink Header Code", 64, 8},
    {6070, "Multilink Header Suspendable Class", "Suspendable Class", "Multilink Header Suspendable Class", 72, 8},
    {6071, "Internationalization Language ", "Intr-Language ",
     "Language tags are case-insensitive and should be sent in lower case.", 96, 8},
    {6072, "Internationalization MBI Enum ", "MBI Enum ",
     "An integer naming a character set of the IANA charset registry.", 64, 32},
    {6073, "Numbered Mode - Window Field ", "Window",
     "The window size of numbered mode: how many frames may be sent before an acknowledgement, 1 to 7.", 64, 8},
    {6074, "Numbered Mode - Address Field ", "Address",
     "An HDLC address as in ISO 3309; ISO 7776 names 1 and 3 for single-link and 7 and 15 for multi-link "
     "operation.",
     72, 8},
    // The IPv4 datagram.
    {6075, "Version", "Ver", "Specifies the format of the IP packet header.", 0, 4},
    {6076, "Internet Header Lerngth", "IHL", "The length of the IP header in 32-bit words, at least 5.", 4, 4},
    {6077, "TOS , Precedence", "TOS_P",
     "The type-of-service parameters for handling the datagram in transit.", 8, 3},
    {6078, "TOS , Delay", "TOS_D", "TOS, Minimize delay", 11, 1},
    {6079, "TOS , Throuput", "TOS_T", "TOS, Maximize throughput", 12, 1},
    {6080, "TOS , Raliability", "TOS_R", "TOS, Maximize reliability", 13, 1},
    {6081, "TOS , Monitary", "TOS_M", "TOS, Minimize monetary cost", 14, 1},
    {6082, "TOS , Reserved", "TOS_R", "TOS ,Reserved", 15, 1},
    {6083, "Total of Datagram Length", "TotLen", "Contains the length of the datagram", 16, 16},
    {6084, "Identification", nullptr, "Used to identify the fragments of one datagram from those of another.", 32,
     16},
    {6085, "Flags", nullptr, "Flags", 48, 3},
    {6086, "Fragment Offset", "FragOffset", "Used to direct the reassembly of a fragmented datagram.", 51, 13},
    {6087, "Time To Live", "TTL",
     "The datagram's lifetime: a datagram whose count reaches zero is discarded.", 64, 8},
    {6088, "Protocol", nullptr, "This field specifies the next encapsulated protocol.", 72, 8},
    {6089, "Header Checksum", "HdrChecksum", "A 16 bit one's complement checksum of the IP header and IP options.",
     80, 16},
    {6090, "Source IP Address", "SrcIPAddr", "IP address of the sender.", 96, 32},
    {6091, "Distination IP Address", "DistIPAddr", "IP address of the intended receiver.", 128, 32},
    {6092, "Option Type", nullptr, "OPtion Type", 160, 8},
    {6093, "Length", nullptr, "Length", 168, 8},
    {6094, "Security", "SSS", "Security", 176, 16},
    {6095, "Compartments", "CCC", "Compartments", 182, 16},
    {6096, "Handeling Restrictions", "HHH", "Handeling Restrictions", 198, 16},
    {6097, "Transmission Control Code", "TCC", "Transmission Control Code", 214, 24},
    {6098, "Pointer", nullptr, "Pointer", 176, 8},
    {6099, "Route Data", "RouteData", "Route Data", 184, 32},
    {6100, "Stream ID", "StreamID", "Stream ID", 184, 16},
    {6101, "Overflow", "Oflw", "Overflow", 184, 4},
    {6102, "Flag", nullptr, "Flag", 188, 4},
    {6103, "Internet Address", "IntAddr", "Internet Address", 192, 32},
    {6104, "Time Stamp", "TimeStamp", "Time Stamp", 224, 32},
    {6105, "Data", nullptr, "Data", 160, 65535},
    // CCP.
    {6106, "Ccp Code", nullptr, "Ccp Code", 16, 8},
    {6107, "Ccp Id", nullptr,
     "Changed whenever the Data field changes and whenever a valid reply has been received.", 24, 8},
    {6108, "Ccp Length", nullptr, "Ccp Length", 32, 16},
    {6109, "Ccp Type", nullptr, "Ccp Type", 48, 8},
    {6110, "Ccp Data Length", nullptr, "Ccp Data Length", 56, 8},
    {6111, "Ccp Data", nullptr, "Ccp Data", 64, 8, kVar},
    {6112, "OUI", nullptr,
     "Marks the option as proprietary to the vendor; bits in canonical order, most significant octet first.", 64,
     24},
    {6113, "Subtype", nullptr,
     "The vendor's compression type for the OUI; each OUI chooses its own values.", 88, 8},
    {6114, "Values", nullptr, "Zero or more octets of data for the vendor's compression protocol.", 96, 8, kVar},
    {6115, "History Count", nullptr,
     "Two octets, most significant first: the largest number of compression histories.", 64, 16},
    {6116, "Check Mode", nullptr,
     "Support of LCB, CRC or sequence checking; bit-mapped in two sub-fields.", 80, 8},
    {6117, "History", nullptr,
     "One octet: the largest compression history as a power of 2, from 12 to 15.", 64, 8},
    {6118, "Version", nullptr,
     "Zero or more octets of further configuration; a peer that does not implement it answers with a "
     "Configure-Nak without it.",
     72, 8},
    {6119, "BSD Vers", "Vers", "Must be the binary number 001.", 64, 3},
    {6120, "BSD Dict", "Dict", "The largest code size in bits, 9 to 16 (12 is common).", 67, 5},
    {6121, "History Count", nullptr,
     "Two octets, most significant first: the largest number of compression histories.", 64, 16},
    {6122, "Check mode", nullptr,
     "Support of LCB and/or sequence checking; check mode 0 (None) is not used with history counts above zero.",
     80, 8},
    {6123, "Proccess mode", nullptr, "The Process Mode specifies how uncompressed packets are handled.", 88, 8},
    {6124, "MVRCA  FE", "FE", "Negotiates features specific to this compression algorithm.", 64, 2},
    {6125, "MVRCA P", "P", "1: packet-by-packet compression for context 0; 0: not supported.", 66, 1},
    {6126, "MVRCA History", "History", "The size of the compression history buffer.", 67, 5},
    {6127, "MVRCA Context", "Context",
     "The number of contexts, each with a history buffer of the size given.", 72, 8},
    {6128, "DCE mode", "mode",
     "The mode: 1 Mode-1 (no further negotiation), 2 Mode-2 (full PPP negotiation and state machine).", 64, 8},
    {6129, "Deflate Window", "Window", "The largest window the decompressor will allocate.", 64, 4},
    {6130, "Deflate Method", "Method",
     "Binary 1000: compression method 8, deflate with a window of up to 32K.", 68, 4},
    {6131, "Deflate MBZ", "MBZ", "Must be all 0 bits.", 72, 6},
    {6132, "Deflate Chk", "Chk", "Must be 00 to specify sequence number check method.", 78, 2},
    {6133, "MPP-H", "H", "Stateless mode (0x01 in the most significant octet).", 71, 1},
    {6134, "MPP-M", "M", "56-bit session keys (0x80 in the least significant octet).", 88, 1},
    {6135, "MPP-S", "S", "128-bit session keys (0x40 in the least significant octet).", 89, 1},
    {6136, "MPP-L", "L", "40-bit session keys (0x20 in the least significant octet).", 90, 1},
    {6137, "MPP-D", "D", "An obsolete bit that should not be accepted.", 91, 1},
    {6138, "MPP-C", "C", "The 'C' bit is used by MPPC", 95, 1},
    {6139, "MPP-Undefined", "MPP-UNDEFINED", "MPP-UNDEFINED", 64, 1},
    // IPV6CP (6148 to 6156 are read by nothing).
    {6140, "IPV6CP Code", nullptr, "IPV6CP Code", 16, 8},
    {6141, "IPV6CP Id", nullptr, "IPV6CP Id", 24, 8},
    {6142, "IPV6CP Length", nullptr, "IPV6CP Length", 32, 16},
    {6143, "IPV6CP Option", nullptr, "IPV6CP Option", 48, 8},
    {6144, "IPV6CP Data Length", nullptr, "IPV6CP Data Length", 56, 8},
    {6145, "IPV6CP Data", nullptr, "IPV6CP Data", 64, 8, kVar},
    {6146, "IPV6CP Interface Identifier", nullptr,
     "The 64-bit interface identifier, likely unique on the link, or zero.", 64, 64},
    {6147, "IPV6CP Compression-Protocol", nullptr,
     "Two octets: the IPv6 compression protocol wanted.", 64, 16},
    {6148, "IP_Address", nullptr, "IP_Address", 32, 32},
    {6149, "TCP Space", "TCP_SPACE", "Two octets: the largest context identifier for TCP.", 24, 16},
    {6150, "Non TCP Space", "NON_TCP_SPACE",
     "Two octets: the largest context identifier for non-TCP, carried in the compressed non-TCP and uncompressed "
     "headers.",
     32, 16},
    {6151, "F Max Period", "F_MAX_PERIOD",
     "The largest number of compressed non-TCP headers sent between two full headers.", 32, 16},
    {6152, "F Max Time", "F_MAX_TIME",
     "The longest time in seconds from the last full header to a compressed non-TCP header.", 32, 16},
    {6153, "Max Header", "MAX_HEADER", "The largest header size in octets that may be compressed.", 32, 16},
    {6154, "Suboption TYPE", nullptr, "Suboption TYPE", 32, 16},
    {6155, "Suboption Length", nullptr,
     "The length of the whole suboption, its type and length octets included.", 32, 16},
    {6156, "Suboption Parameters", nullptr, "Suboption Parameters", 32, 16},
    // The bits left over after a frame list or an option list.
    {6157, "Unexpected Field", "Unexp", "Unexpected Field", 0, 0, kAll},
};

// "UnKnown" fills the gaps between the named protocols.
const SOptionRow kProtocolRows[] = {
    {0x0000, 0x0020, 6, "UnKnown"}, {0x0021, 0x0021, 3, "IP"},     {0x0022, 0x8020, 6, "UnKnown"},
    {0x8021, 0x8021, 4, "IPCP"},    {0x8022, 0x8056, 6, "UnKnown"}, {0x8057, 0x8057, 5, "IPV6CP"},
    {0x8058, 0x80FC, 6, "UnKnown"}, {0x80FD, 0x80FD, 1, "CCP"},    {0x80FE, 0xC020, 6, "UnKnown"},
    {0xC021, 0xC021, 0, "LCP"},     {0xC022, 0xC222, 6, "UnKnown"}, {0xC223, 0xC223, 2, "CHAP"},
    {0xC224, 0xFFFF, 6, "UnKnown"},
};

const SOptionRow kChapCodeRows[] = {
    {1, 1, 1, "Challenge"},
    {2, 2, 2, "Response"},
    {3, 3, 3, "Success"},
    {4, 4, 4, "Failure"},
};

// LCP: option types, codes and the one named authentication protocol.
const SOptionRow kLcpTypeRows[] = {
    {0, 0, 0, "Vendor Specific"},
    {1, 1, 1, "MRU", "Maximume Recive Unit"},
    {3, 3, 2, "Authentication Protocol", "Authentication-Protocol"},
    {4, 4, 3, "Quality Protocol", "Quality-Protocol"},
    {5, 5, 4, "Magic Number "},
    {7, 7, 5, "Protocol-Field-Compression", "Protocol-field-compression"},
    {8, 8, 6, "ACFC", "Address-and-control-field-compression"},
    {9, 9, 7, "FCS Alternatives"},
    {10, 10, 8, "Self-Describing-Pad"},
    {13, 13, 9, "Call Back"},
    {15, 15, 10, "Compound Frames"},
    {17, 17, 12, "MMRRU", "Multilink Max-Receive-Reconstructed-Unit "},
    {18, 18, 11, "MSSNHF", "Multilink Short Sequence Number Header Format"},
    {19, 19, 13, "MED", "Multilink Endpoint Discriminator"},
    {22, 22, 14, "MP+ Option"},
    {23, 23, 15, "Link Disciminator for BACP"},
    {26, 26, 16, "Prefix Elision"},
    {27, 27, 17, "Multilink Header Format"},
    {28, 28, 18, "Internationalization"},
    {29, 29, 19, "Simple Data Link"},
    {11, 11, 20, "Numbered Mode"},
};

const SOptionRow kLcpCodeRows[] = {
    {0, 0, 0, "Vend-Spec", "Vendor Specific"},
    {1, 1, 1, "Conf-Req", "Configure Request"},
    {2, 2, 2, "Conf-Ack", "Configure ACK"},
    {3, 3, 3, "Conf-Nack", "Configure NACK"},
    {4, 4, 4, "Conf-Reject", "Configure Reject"},
    {5, 5, 5, "Terminate-Req", "Terminate Request"},
    {6, 6, 6, "Terminate-Ack", "Terminate ACK"},
    {7, 7, 7, "Code-Reject"},
    {8, 8, 8, "Protocol-Reject"},
    {9, 9, 9, "Echo-Req", "Echo Request"},
    {10, 10, 10, "Echo-Reply", "Echo Reply"},
    {11, 11, 11, "Discard-Req", "Discard Request"},
    {12, 12, 12, "Identification"},
    {13, 13, 13, "Time-Remaining", "Time Remaining"},
};

const SOptionRow kLcpAuthProtocolRows[] = {
    {0xC223, 0xC223, 0, "CHAP"},
};

// CCP: codes, option types and the DCE modes.
const SOptionRow kCcpCodeRows[] = {
    {0, 0, 0, "Vend-Spec", "Vendor Specific"},
    {1, 1, 1, "Conf-Req", "Configure Request"},
    {2, 2, 2, "Conf-Ack", "Configure ACK"},
    {3, 3, 3, "Conf-Nack", "Configure NACK"},
    {4, 4, 4, "Conf-Reject", "Configure Reject"},
    {5, 5, 5, "Terminate-Req", "Terminate Request"},
    {6, 6, 6, "Terminate-Ack", "Terminate ACK"},
    {7, 7, 7, "Code-Reject"},
    {14, 14, 14, "Reset Request"},
    {15, 15, 15, "Reset Reply"},
};

const SOptionRow kCcpTypeRows[] = {
    {0, 0, 0, "OUI"},      {1, 1, 9, "P_TYPE1"},   {2, 2, 10, "P_TYPE2"}, {3, 3, 11, "P_JUMPER"},
    {16, 16, 12, "PPC"},   {17, 17, 1, "LZS"},     {18, 18, 8, "MPP"},    {19, 19, 2, "FZA"},
    {20, 20, 13, "BIT_COMP"}, {21, 21, 3, "BSD"},  {23, 23, 4, "LZS_DCP"}, {24, 24, 5, "MVRCA"},
    {25, 25, 6, "DCE"},    {26, 26, 7, "DEFLATE"},
};

const SOptionRow kCcpDceModeRows[] = {
    {1, 1, 0, "MODE1", "No Additional Negotiation"},
    {2, 2, 1, "MODE2", "Full PPP Negotiation and State Machine"},
};

const SOptionListRows kProtocolOptions{6000, 16, kProtocolRows};
const SOptionListRows kLcpTypeOptions{6044, 8, kLcpTypeRows};
const SOptionListRows kLcpCodeOptions{6041, 8, kLcpCodeRows};
const SOptionListRows kLcpAuthProtocolOptions{6051, 16, kLcpAuthProtocolRows};
const SOptionListRows kCcpCodeOptions{6106, 8, kCcpCodeRows};
const SOptionListRows kCcpTypeOptions{6109, 8, kCcpTypeRows};
const SOptionListRows kCcpDceModeOptions{6128, 8, kCcpDceModeRows};
const SOptionListRows kChapCodeOptions{6005, 8, kChapCodeRows};

} // namespace

std::span<const SFieldRow> PPPFieldRows()
{
    return kPPPFields;
}

const SOptionListRows& PPPProtocolOptions()
{
    return kProtocolOptions;
}

const SOptionListRows& PPPChapCodeOptions()
{
    return kChapCodeOptions;
}

std::span<const SOptionListRows* const> PPPLcpOptions()
{
    static const SOptionListRows* const lists[] = {&kLcpTypeOptions, &kLcpCodeOptions, &kLcpAuthProtocolOptions};
    return lists;
}

std::span<const SOptionListRows* const> PPPCcpOptions()
{
    static const SOptionListRows* const lists[] = {&kCcpCodeOptions, &kCcpTypeOptions, &kCcpDceModeOptions};
    return lists;
}
