// The PPP decoder: the frames a CDC encapsulated command or response carries
// (a 16-bit protocol number, most significant octet first, then the frame's
// information; no flags, address, control or FCS) become the fields of a
// packet, frame after frame, with the protocols met kept as a mask.
//
//   CAdvAnlzPPPSpec  the process-wide spec: field ids 6000 to 6157, their
//                    texts, the named protocol numbers and CHAP codes, the
//                    decoding and the check
//   CPPPPacket       one decoded message and its protocol mask;
//                    constructing it from bytes decodes them
//
// The frame loop takes each frame's length from information octets 2 and 3
// (the Length of a control protocol, the Total Length of an IPv4 datagram),
// hands the frame's information to the reader of its protocol, and goes on
// after what the reader took: what a reader leaves unread is read again as
// the next frame. A Van Jacobson compressed frame has no length and takes
// the rest of the data. Bits left over after the last frame (up to 16)
// become one "Unexpected Field"; so does the rest of the data when the
// packet holds as many fields as it can. Every field lies where its bits
// were read, end to end; a field wider than an octet holds the number sent,
// its octets reversed (one that ends in a partial octet is kept as read).
// Fields that share one octet (CCP's BSD, MVRCA, Deflate and MPPC/MPPE
// bits) take it from its most significant bit down, each holding the number
// its bits form, laid end to end where the octet was; an octet cut short
// keeps its bits as read (tests join them back with PppCapturedFields).
//
// Readers: LCP (0xC021) and CCP (0x80FD): Code, Identifier and Length, then
// as the Code says: Configure-Request, -Ack, -Nak and -Reject a list of
// options (Type, Length, data, each type's data as its fields), LCP's
// Echo-Request and -Reply, Discard-Request, Identification and
// Time-Remaining a Magic-Number and the rest as "Lcp Data", any other Code
// its data as one "Lcp Data" or "Ccp Data" field; CHAP (0xC223), EAP (0xC227: its header as LCP's, its Type and
// data as one "Lcp Data"), Van Jacobson compressed and uncompressed TCP/IP
// (0x002D, 0x002F: one "Data" field); every other protocol is read as an
// undefined frame (Code, Id, Length, the rest).
//
// The check walks the fields frame by frame and records the protocol errors
// of PppError; the decoding returns 1 when it found none. The decode keeps
// its state in the call; the spec keeps the attributes its packets point to
// without a lock: decode on one thread at a time.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

#include <initializer_list>
#include <utility>

// The spec's field ids of note (the catalogue holds 6000 to 6157).
enum PPPField : WORD
{
    PppHeader = 6000,
    PppUndefinedCode = 6001,
    PppUndefinedId = 6002,
    PppUndefinedLength = 6003,
    PppUndefinedField = 6004,
    PppChapCode = 6005,
    PppChapIdentifier = 6006,
    PppChapLength = 6007,
    PppChapValueSize = 6008,
    PppChapValue = 6009,
    PppChapName = 6010,
    PppChapMessage = 6011,
    PppIpcpCode = 6012,
    PppIpcpId = 6013,
    PppIpcpLength = 6014,
    PppIpcpMagicNumber = 6015,
    PppIpcpOui = 6016,
    PppIpcpKind = 6017,
    PppIpcpValues = 6018,
    PppIpcpType = 6019,
    PppIpcpOptionLength = 6020,
    PppIpcpPrimaryDns = 6021,
    PppIpcpSecondaryDns = 6022,
    PppIpcpPrimaryNbns = 6023,
    PppIpcpSecondaryNbns = 6024,
    PppIpcpMobileHome = 6025,
    PppIpcpCompression = 6026,
    PppIpcpData = 6027,
    PppIpcpMaxSlotId = 6028,
    PppIpcpCompSlotId = 6029,
    PppIpcpAddress = 6030,
    PppIphcTcpSpace = 6031,
    PppIphcNonTcpSpace = 6032,
    PppIphcFMaxPeriod = 6033,
    PppIphcFMaxTime = 6034,
    PppIphcMaxHeader = 6035,
    PppIphcSubType = 6036,
    PppIphcSubLength = 6037,
    PppIphcSubParameters = 6038,
    PppVjData = 6039,
    PppLcpCode = 6041,
    PppLcpId = 6042,
    PppLcpLength = 6043,
    PppLcpType = 6044,
    PppLcpDataLength = 6045,
    PppLcpData = 6046,
    PppLcpVendorOui = 6047,
    PppLcpVendorKind = 6048,
    PppLcpVendorValues = 6049,
    PppLcpMru = 6050,
    PppLcpAuthProtocol = 6051,
    PppLcpAuthData = 6052,
    PppLcpAuthAlgorithm = 6053,
    PppLcpMagicNumber = 6054,
    PppLcpQualityProtocol = 6055,
    PppLcpQualityData = 6056,
    PppLcpFcsAlternatives = 6057,
    PppLcpPadMaximum = 6058,
    PppLcpCallbackOperation = 6059,
    PppLcpCallbackMessage = 6060,
    PppLcpMrru = 6061,
    PppLcpEndpointClass = 6062,
    PppLcpEndpointAddress = 6063,
    PppLcpMpPlus = 6064,
    PppLcpLinkDiscriminator = 6065,
    PppLcpPrefixClass = 6066,
    PppLcpPrefixLength = 6067,
    PppLcpPrefix = 6068,
    PppLcpHeaderCode = 6069,
    PppLcpHeaderClass = 6070,
    PppLanguage = 6071,
    PppCharacterSet = 6072,
    PppLcpNumberedWindow = 6073,
    PppLcpNumberedAddress = 6074,
    PppIpVersion = 6075,
    PppIpIhl = 6076,
    PppIpPrecedence = 6077,
    PppIpDelay = 6078,
    PppIpThroughput = 6079,
    PppIpReliability = 6080,
    PppIpMonetary = 6081,
    PppIpTosReserved = 6082,
    PppIpTotalLength = 6083,
    PppIpIdentification = 6084,
    PppIpFlags = 6085,
    PppIpFragmentOffset = 6086,
    PppIpTtl = 6087,
    PppIpProtocol = 6088,
    PppIpChecksum = 6089,
    PppSourceAddress = 6090,
    PppDestinationAddress = 6091,
    PppIpOptionType = 6092,
    PppIpOptionLength = 6093,
    PppIpSecurity = 6094,
    PppIpCompartments = 6095,
    PppIpHandling = 6096,
    PppIpTcc = 6097,
    PppIpPointer = 6098,
    PppIpRouteData = 6099,
    PppIpStreamId = 6100,
    PppIpOverflow = 6101,
    PppIpFlag = 6102,
    PppIpInternetAddress = 6103,
    PppIpTimeStamp = 6104,
    PppIpData = 6105,
    PppCcpCode = 6106,
    PppCcpId = 6107,
    PppCcpLength = 6108,
    PppCcpType = 6109,
    PppCcpDataLength = 6110,
    PppCcpData = 6111,
    PppCcpOui = 6112,
    PppCcpSubtype = 6113,
    PppCcpValues = 6114,
    PppCcpLzsHistory = 6115,
    PppCcpLzsCheckMode = 6116,
    PppCcpFzaHistory = 6117,
    PppCcpFzaVersion = 6118,
    PppCcpBsdVersion = 6119,
    PppCcpBsdDictionary = 6120,
    PppCcpDcpHistory = 6121,
    PppCcpDcpCheckMode = 6122,
    PppCcpDcpProcessMode = 6123,
    PppCcpMvrcaFe = 6124,
    PppCcpMvrcaP = 6125,
    PppCcpMvrcaHistory = 6126,
    PppCcpMvrcaContexts = 6127,
    PppCcpDceMode = 6128,
    PppCcpDeflateWindow = 6129,
    PppCcpDeflateMethod = 6130,
    PppCcpDeflateMbz = 6131,
    PppCcpDeflateCheck = 6132,
    PppCcpMppH = 6133,
    PppCcpMppM = 6134,
    PppCcpMppS = 6135,
    PppCcpMppL = 6136,
    PppCcpMppD = 6137,
    PppCcpMppC = 6138,
    PppCcpMppUndefined = 6139,
    PppIpv6cpCode = 6140,
    PppIpv6cpId = 6141,
    PppIpv6cpLength = 6142,
    PppIpv6cpType = 6143,
    PppIpv6cpDataLength = 6144,
    PppIpv6cpData = 6145,
    PppIpv6cpInterfaceId = 6146,
    PppIpv6cpCompression = 6147,
    PppUnexpectedField = 6157,
    PppFirstField = PppHeader,
    PppLastField = PppUnexpectedField
};

// Protocol numbers with a reader or a mask bit of their own.
enum PPPProtocol : WORD
{
    PppProtocolIp = 0x0021,
    PppProtocolVjCompressed = 0x002D,
    PppProtocolVjUncompressed = 0x002F,
    PppProtocolIpcp = 0x8021,
    PppProtocolIpv6cp = 0x8057,
    PppProtocolCcp = 0x80FD,
    PppProtocolLcp = 0xC021,
    PppProtocolChap = 0xC223,
    PppProtocolEap = 0xC227
};

// The protocol mask's bits.
enum PPPMask : WORD
{
    PppMaskLcp = 0x02,
    PppMaskCcp = 0x04,
    PppMaskChap = 0x08,
    PppMaskIp = 0x10,
    PppMaskIpcp = 0x20,
    PppMaskIpv6cp = 0x40
};

// The protocol errors the check records.
enum PPPError : WORD
{
    PppErrorMissingField = 0x35,  // the packet's fields end where a rule needs one
    PppErrorOtherField = 0x36,    // the field in a rule's place has another id
    PppErrorWidth = 0x37,         // a field is not as wide as the rule requires
    PppErrorFieldsLeft = 0x39,    // fields after the last frame checked
    PppErrorProtocolNumber = 0xBE,  // most significant octet odd or least significant even
    PppErrorChapCode = 0xBF,      // a CHAP Code other than 1 to 4
    PppErrorLcpCode = 0xC8,       // an LCP Code above 13
    PppErrorLcpType = 0xCA,       // an LCP option Type above 30
    PppErrorLcpEmptyOption = 0xCB,  // an option that carries no data with a Length other than 2
    PppErrorCcpCode = 0xE6,       // a CCP Code above 15
    PppErrorCcpLength = 0xE7,     // the CCP options and the Length disagree
    PppErrorIpValue = 0xD2,       // an IPv4 Version, IHL, Flags, Protocol, time-stamp Flag or option type out of range
    PppErrorIpcpCode = 0xDC,      // an IPCP Code above 7
    PppErrorIpcpLength = 0xDD,    // an IPCP Length, or an option's Length, that breaks its rule
    PppErrorIpcpType = 0xDE,      // an IPCP option type outside 1 to 4 and 129 to 132
    PppErrorIpcpCompSlot = 0xDF,  // a "Comp Slot ID" above 1
    PppErrorIpcpNoRule = 0xE0,    // an IPCP option type without a rule (as 0xDE)
    PppErrorIpv6cpCode = 0xF0,    // an IPV6CP Code above 7
    PppErrorIpv6cpType = 0xF2     // an IPV6CP option type above 2
};

class CAdvAnlzPPPSpec : public CFieldBlockSpec<CAdvAnlzPPPSpec>
{
public:
    ~CAdvAnlzPPPSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the frames of the data into the packet and checks them; sets
    // the protocol mask when the packet is a CPPPPacket. 1 when the check
    // found no broken rule, else 0 (empty data: no field, 0x35, 0).
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;
    // Records the protocol errors of the decoded packet afresh; returns the
    // number of rules broken (each time, even when its code was recorded
    // already).
    BYTE CheckProtocol(CProtocolPacket& packet) const;

    // The mask bit of a protocol number, 0 for one without.
    static WORD GetProtocolMask(WORD protocol);
    // The named protocol numbers whose bits the mask holds, in the order of
    // the protocol-number names (IP, IPCP, IPV6CP, CCP, LCP, CHAP).
    void GetProtocolList(WORD mask, CWordArray& protocols) const;

    // The layer lists 6072 before 6071; 0 outside 0 to 157.
    WORD GetLayerFieldId(int index) const override;

private:
    friend class CSingleProtocolSpec<CAdvAnlzPPPSpec>;

    // A decoding under way: where it reads, where the frame's information
    // ends, and whether the packet is full.
    struct SDecoding
    {
        SDecoding(const CAdvAnlzData& data, CProtocolPacket& packet)
            : cursor(data, packet), end(data.GetLength()), limit(data.GetLength())
        {
        }
        DWORD At() const { return cursor.startBit; }
        // The bits of the frame's information not yet read.
        DWORD Left() const { return limit > At() ? limit - At() : 0; }

        SFieldCursor cursor;
        const DWORD end;
        DWORD limit;
        bool full = false;
    };

    // A check under way: the packet, its field count and the one-based
    // position of the next field to examine.
    struct SCheck
    {
        CProtocolPacket& packet;
        int fields;
        int p = 1;
        int Remaining() const { return fields - (p - 1); }
        WORD Id() const;
        DWORD Width() const;
        // The number the field at p holds (its low 32 bits).
        DWORD Value() const;
        // Records the code; returns 1, the rule counted.
        int Raise(WORD code) const;
    };

    // The four fields of a frame read as an undefined one.
    struct SFrameIds
    {
        WORD code;
        WORD id;
        WORD length;
        WORD data;
    };
    static const SFrameIds kUndefinedIds;
    static const SFrameIds kEapIds;

    // Made by GetInstance only.
    CAdvAnlzPPPSpec();

    // Reads the field from the front of the frame's information with width
    // bits (0: the catalogue's), fewer when the information ends first,
    // reversing the octets of a number sent most significant first; the
    // field is appended even when no bit is left. When the packet has room
    // for one more field only and data would be left after it, that field
    // is an "Unexpected Field" of the rest of the data. Returns the bits
    // read; number receives the value's low 64 bits.
    DWORD ReadField(SDecoding& d, WORD fieldId, DWORD width = 0, ULONGLONG* number = nullptr);

    DWORD ReadPPPHeader(SDecoding& d, WORD& protocol);
    // The reader of the protocol.
    DWORD ReadFrame(SDecoding& d, WORD protocol);
    DWORD ReadUnDefinedPacket(SDecoding& d, const SFrameIds& ids);
    DWORD ReadEAPPacket(SDecoding& d);
    DWORD ReadCompTCPIPPacket(SDecoding& d);
    DWORD ReadUncompTCPIPPacket(SDecoding& d);
    DWORD ReadCHAPPacket(SDecoding& d);
    DWORD ReadLCPPacket(SDecoding& d);
    // One option's data; b is its declared data length in bits (the Length
    // octet less 2, times 8, wrapping below 0).
    void ReadLCPOption(SDecoding& d, BYTE type, DWORD b);
    void ReadLCPPrefixElisionFields(SDecoding& d, DWORD b);
    DWORD ReadCCPPacket(SDecoding& d);
    void ReadCCPOption(SDecoding& d, BYTE type, DWORD b);
    // A field of one octet's bits: its fields, as wide as listed, taken from
    // the octet's most significant bit down, each holding the number its bits
    // form. Fewer than 8 bits left: the fields take them as captured. Each
    // field after the first is read only while bits are left.
    void ReadPackedOctet(SDecoding& d, std::initializer_list<std::pair<WORD, DWORD>> fields);
    // The same for the fields of two octets, a number sent most significant
    // octet first (the IPv4 Flags and Fragment Offset). Fewer than 16 bits
    // left: the first octet as ReadPackedOctet would read the fields cut to
    // it, then the bits left as the field they fall in.
    void ReadPackedWord(SDecoding& d, std::initializer_list<std::pair<WORD, DWORD>> fields);

    // IPCP (0x8021), IPV6CP (0x8057) and IPv4 (0x0021).
    DWORD ReadIPCPPacket(SDecoding& d);
    void ReadIPCPOptions(SDecoding& d, DWORD length);
    // The IP header compression parameters of an option of Length L octets,
    // their suboptions bounded by the option.
    void ReadIPCPUnCompressedTCP(SDecoding& d, DWORD optionLength);
    DWORD ReadIPV6CPPacket(SDecoding& d);
    DWORD ReadIPPacket(SDecoding& d);
    void ReadIPOption(SDecoding& d, BYTE type);

    // The check of the frame whose protocol number has just been passed.
    int CheckFrame(SCheck& c, WORD protocol) const;
    int CheckUnDefinedProtocolFields(SCheck& c, const SFrameIds& ids) const;
    // Van Jacobson frames: one "Data" field at least minBits wide.
    int CheckProtocolTCPIP(SCheck& c, DWORD minBits) const;
    int CheckCHAPProtocol(SCheck& c) const;
    // Code, Identifier and Length; false when one is missing or another
    // field stands in its place.
    bool CheckCHAPHeader(SCheck& c, int& broken, WORD& length, BYTE& code) const;
    int CheckCHAPData(SCheck& c, WORD n, BYTE code) const;

    // The field at the position, expected to be id of width bits: a field
    // missing (0x35) or of another id (0x36) ends the walk (ok false, the
    // position kept); one of another width counts (0x37); the width is
    // added to count and the position moves past the field.
    struct SWalk
    {
        SCheck& c;
        DWORD count = 0;
        int broken = 0;
        bool ok = true;
        // Expects the field; its value when it is there.
        DWORD Expect(WORD id, DWORD width);
        bool More() const { return ok; }
        // An option of a fixed layout whose Length octet does not give its
        // Type, Length and dataBits counts as of the wrong width (its reader
        // took the fixed width all the same).
        void FixedLength(DWORD lengthOctet, DWORD dataBits);
    };
    // Code, Identifier and Length of a control protocol's packet; false when
    // a field is missing. length receives the Length.
    bool CheckControlHeader(SWalk& w, const WORD ids[3], BYTE maxCode, WORD codeError, DWORD& length) const;
    int CheckLCPProtocol(SCheck& c) const;
    void CheckLCPOption(SWalk& w, BYTE type, BYTE lengthOctet, DWORD b) const;
    int CheckCCPProtocol(SCheck& c) const;
    void CheckCCPOption(SWalk& w, BYTE type, BYTE lengthOctet, DWORD b) const;

    // Expects the fields in order: one missing raises 0x35, one of another
    // id otherCode; either ends the walk (ok false). Once all are there,
    // one 0x37 when any width differs. values receives their numbers.
    bool ExpectGroup(SWalk& w, std::initializer_list<std::pair<WORD, DWORD>> fields, DWORD* values = nullptr,
                     WORD otherCode = 0x36) const;
    int CheckIPCPProtocol(SCheck& c) const;
    void CheckIPCPOptions(SWalk& w, DWORD length) const;
    void CheckIPCPNonCompressedTCP(SWalk& w, DWORD optionLength) const;
    int CheckIPV6CPProtocol(SCheck& c) const;
    int CheckIPProtocol(SCheck& c) const;

    void InitOptions();
};

class CPPPPacket : public CReqRespProtocolPacket
{
    DECLARE_DYNAMIC(CPPPPacket)

public:
    // An empty packet of the spec, mask 0.
    CPPPPacket();
    // A copy of everything: fields, errors, counts, names and mask.
    CPPPPacket(const CPPPPacket& other);
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CPPPPacket(const CAdvAnlzData& data);
    explicit CPPPPacket(const CByteArray& bytes);
    CPPPPacket& operator=(const CPPPPacket& other);
    ~CPPPPacket() override;

    WORD GetProtocolsMask() const { return m_wProtocolsMask; }
    void AddProtocol(WORD bits) { m_wProtocolsMask = static_cast<WORD>(m_wProtocolsMask | bits); }
    void ClearProtocolsMask() { m_wProtocolsMask = 0; }

    // Radix 6 of a source or destination IPv4 address: the address as a
    // dotted quad (empty when the field holds fewer than four octets);
    // everything else as the base shows it.
    using CReqRespProtocolPacket::GetFieldBriefPattern;
    CString GetFieldBriefPattern(BYTE fieldNumber, unsigned char radix, DWORD& bytes,
                                 BitTextOrder order = BitTextMsbLeft, int byteByByte = 0) const override;
    // Decoded fields are not edited: nothing changes, 0.
    DWORD SetFieldData(BYTE fieldNumber, const CAdvAnlzData& data) override;

private:
    WORD m_wProtocolsMask = 0;
};
