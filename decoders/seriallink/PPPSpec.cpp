#include "decoders/seriallink/PPPSpec.h"

#include "common/AdvAnlzTools.h"
#include "decoders/seriallink/PPPTexts.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CPPPPacket, CReqRespProtocolPacket)

namespace {

const CFieldBlock kPPPFieldBlock(PPPFieldRows());

// The layer position of the two Internationalization fields, which the
// layer lists in the order the option carries them.
constexpr int kCharacterSetIndex = PppLanguage - PppFirstField;

} // namespace

const CAdvAnlzPPPSpec::SFrameIds CAdvAnlzPPPSpec::kUndefinedIds{PppUndefinedCode, PppUndefinedId, PppUndefinedLength,
                                                                PppUndefinedField};
const CAdvAnlzPPPSpec::SFrameIds CAdvAnlzPPPSpec::kEapIds{PppLcpCode, PppLcpId, PppLcpLength, PppLcpData};

// --- CAdvAnlzPPPSpec ------------------------------------------------------------------------

CAdvAnlzPPPSpec::CAdvAnlzPPPSpec() : CFieldBlockSpec(kPPPFieldBlock)
{
    InitOptions();
}

CAdvAnlzPPPSpec::~CAdvAnlzPPPSpec() = default;

void CAdvAnlzPPPSpec::InitOptions()
{
    // The protocol numbers first, then the lists of each protocol.
    AddFieldOptionList(NewOptionList(PPPProtocolOptions()));
    for (const SOptionListRows* list : PPPLcpOptions())
        AddFieldOptionList(NewOptionList(*list));
    AddFieldOptionList(NewOptionList(PPPChapCodeOptions()));
    for (const SOptionListRows* list : PPPIpcpOptions())
        AddFieldOptionList(NewOptionList(*list));
    for (const SOptionListRows* list : PPPIpv6cpOptions())
        AddFieldOptionList(NewOptionList(*list));
    for (const SOptionListRows* list : PPPIpOptions())
        AddFieldOptionList(NewOptionList(*list));
    for (const SOptionListRows* list : PPPCcpOptions())
        AddFieldOptionList(NewOptionList(*list));
}

WORD CAdvAnlzPPPSpec::GetLayerFieldId(int index) const
{
    if (index == kCharacterSetIndex)
        return PppCharacterSet;
    if (index == kCharacterSetIndex + 1)
        return PppLanguage;
    return Block().IdAt(index);
}

WORD CAdvAnlzPPPSpec::GetProtocolMask(WORD protocol)
{
    switch (protocol) {
    case PppProtocolIp:
        return PppMaskIp;
    case PppProtocolIpcp:
        return PppMaskIpcp;
    case PppProtocolIpv6cp:
        return PppMaskIpv6cp;
    case PppProtocolCcp:
        return PppMaskCcp;
    case PppProtocolLcp:
        return PppMaskLcp;
    case PppProtocolChap:
        return PppMaskChap;
    default:
        return 0;
    }
}

void CAdvAnlzPPPSpec::GetProtocolList(WORD mask, CWordArray& protocols) const
{
    protocols.RemoveAll();
    const CFieldOptionArray* options = GetFieldOptions(PppHeader);
    if (!options)
        return;
    for (const SFieldOption* option : *options) {
        const WORD protocol = option->m_Highest.Cast16Bits();
        if (GetProtocolMask(protocol) & mask)
            protocols.Add(protocol);
    }
}

int CAdvAnlzPPPSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* reqResp = StartDecoding(packet);
    auto* ppp = dynamic_cast<CPPPPacket*>(&packet);
    if (ppp)
        ppp->ClearProtocolsMask();

    SDecoding d(data, packet);
    WORD mask = 0;
    // Every pass after the first starts with more than 16 bits left, so the
    // protocol number takes 16 of them and the loop ends.
    while (d.At() < d.end && !d.full) {
        d.limit = d.end;
        WORD protocol = 0;
        // Less than an octet has no protocol number: it is left over.
        // A packet that holds no more fields took the rest as its last.
        if (ReadPPPHeader(d, protocol) == 0 || d.full)
            break;
        // The frame's length: information octets 2 and 3, most significant
        // first, as far as they are there.
        const CAdvAnlzData lengthBits = data.GetBits(d.At() + 16, 16);
        const DWORD n = lengthBits.GetLength();
        DWORD length = 0;
        if (n == 16)
            length = (DWORD{lengthBits[0]} << 8) | lengthBits[1];
        else if (n > 8)
            length = (DWORD{lengthBits[0]} << (n - 8)) | (lengthBits[1] & ((1u << (n - 8)) - 1));
        else if (n > 0)
            length = lengthBits[0] & ((1u << n) - 1);
        d.limit = d.At() + std::min(length * 8, d.end - d.At());
        ReadFrame(d, protocol);
        mask = static_cast<WORD>(mask | GetProtocolMask(protocol));
        if (d.At() + 16 >= d.end)
            break;
    }
    d.limit = d.end;
    if (!d.full && d.At() < d.end)
        ReadField(d, PppUnexpectedField, d.end - d.At());
    if (ppp)
        ppp->AddProtocol(mask);
    if (reqResp)
        reqResp->SetNumberOfRequestFields(packet.GetNumberOfFields());
    return CheckProtocol(packet) == 0 ? 1 : 0;
}

DWORD CAdvAnlzPPPSpec::ReadField(SDecoding& d, WORD fieldId, DWORD width, ULONGLONG* number)
{
    if (number)
        *number = 0;
    const SSpecFieldAttr* defaults = GetDefaultFieldAttr(fieldId);
    if (d.full || !defaults)
        return 0;
    DWORD bits = std::min(width ? width : defaults->m_dwLength, d.Left());
    const DWORD rest = d.end - d.At();
    if (d.cursor.packet.GetNumberOfFields() >= CAdvAnlzPacket::MaxFields - 1 && bits < rest) {
        // The packet's last field takes the rest of the data.
        d.full = true;
        fieldId = PppUnexpectedField;
        bits = rest;
    }
    // A number sent most significant octet first is held with its octets
    // reversed; bits that end in a partial octet make no such number.
    const FieldByteOrder order = bits > 8 && bits % 8 == 0 ? FieldBytesReversed : FieldBytesAsCaptured;
    return ReadNextField(d.cursor, fieldId, bits, order, number) ? bits : 0;
}

DWORD CAdvAnlzPPPSpec::ReadPPPHeader(SDecoding& d, WORD& protocol)
{
    if (d.Left() < 8)
        return 0;
    ULONGLONG number = 0;
    const DWORD bits = ReadField(d, PppHeader, 0, &number);
    if (bits)
        protocol = static_cast<WORD>(number);
    return bits;
}

DWORD CAdvAnlzPPPSpec::ReadFrame(SDecoding& d, WORD protocol)
{
    switch (protocol) {
    case PppProtocolChap:
        return ReadCHAPPacket(d);
    case PppProtocolLcp:
        return ReadLCPPacket(d);
    case PppProtocolCcp:
        return ReadCCPPacket(d);
    case PppProtocolEap:
        return ReadEAPPacket(d);
    case PppProtocolVjCompressed:
        return ReadCompTCPIPPacket(d);
    case PppProtocolVjUncompressed:
        return ReadUncompTCPIPPacket(d);
    case PppProtocolIpcp:
        return ReadIPCPPacket(d);
    case PppProtocolIpv6cp:
        return ReadIPV6CPPacket(d);
    case PppProtocolIp:
        return ReadIPPacket(d);
    default:
        return ReadUnDefinedPacket(d, kUndefinedIds);
    }
}

DWORD CAdvAnlzPPPSpec::ReadUnDefinedPacket(SDecoding& d, const SFrameIds& ids)
{
    const DWORD start = d.At();
    ReadField(d, ids.code, 8);
    if (d.Left() >= 8)
        ReadField(d, ids.id, 8);
    if (d.Left() >= 8) {
        ULONGLONG length = 0;
        ReadField(d, ids.length, 16, &length);
        // Computed in 32 bits: a Length below 4 asks for more than there
        // is, that is all that is left; 4 asks for the catalogue's width,
        // of which nothing is left.
        ReadField(d, ids.data, (static_cast<DWORD>(length) - 4) * 8);
    }
    return d.At() - start;
}

// --- the check ----------------------------------------------------------------------------------

WORD CAdvAnlzPPPSpec::SCheck::Id() const
{
    return packet.GetFieldId(static_cast<BYTE>(p));
}

DWORD CAdvAnlzPPPSpec::SCheck::Width() const
{
    return packet.GetFieldLength(static_cast<BYTE>(p));
}

DWORD CAdvAnlzPPPSpec::SCheck::Value() const
{
    CAdvAnlzData value;
    packet.GetFieldData(static_cast<BYTE>(p), value);
    return value.Cast32Bits();
}

int CAdvAnlzPPPSpec::SCheck::Raise(WORD code) const
{
    packet.AddPError(code);
    return 1;
}

BYTE CAdvAnlzPPPSpec::CheckProtocol(CProtocolPacket& packet) const
{
    packet.ClearPErrors();
    SCheck c{packet, packet.GetNumberOfFields()};
    int count = 0;
    if (c.fields == 0)
        return static_cast<BYTE>(c.Raise(PppErrorMissingField));
    // The first frame is checked whatever follows its protocol number (a
    // frame check that finds its fields missing may leave the position at
    // the last field, which is the first one in a packet of one field);
    // another frame starts wherever a protocol number and at least one
    // more field remain (a Van Jacobson frame has a single field).
    do {
        if (c.Id() != PppHeader)
            count += c.Raise(PppErrorOtherField);
        if (c.Width() != 16)
            return static_cast<BYTE>(count + c.Raise(PppErrorWidth));
        const DWORD protocol = c.Value();
        if ((protocol & 0x100) != 0 || (protocol & 0x01) == 0)
            count += c.Raise(PppErrorProtocolNumber);
        ++c.p;
        count += CheckFrame(c, static_cast<WORD>(protocol));
    } while (c.p < c.fields);
    // Checked to the end, or to a last field left over.
    if (c.p != c.fields && c.p != c.fields + 1)
        count += c.Raise(PppErrorFieldsLeft);
    return static_cast<BYTE>(std::min(count, 255));
}

int CAdvAnlzPPPSpec::CheckFrame(SCheck& c, WORD protocol) const
{
    switch (protocol) {
    case PppProtocolChap:
        return CheckCHAPProtocol(c);
    case PppProtocolLcp:
        return CheckLCPProtocol(c);
    case PppProtocolCcp:
        return CheckCCPProtocol(c);
    case PppProtocolEap:
        return CheckUnDefinedProtocolFields(c, kEapIds);
    case PppProtocolVjCompressed:
        // At least the change mask, the TCP checksum and one more octet.
        return CheckProtocolTCPIP(c, 3 * 8);
    case PppProtocolVjUncompressed:
        // At least an IPv4 and a TCP header.
        return CheckProtocolTCPIP(c, 40 * 8);
    case PppProtocolIpcp:
        return CheckIPCPProtocol(c);
    case PppProtocolIpv6cp:
        return CheckIPV6CPProtocol(c);
    case PppProtocolIp:
        return CheckIPProtocol(c);
    default:
        return CheckUnDefinedProtocolFields(c, kUndefinedIds);
    }
}

int CAdvAnlzPPPSpec::CheckUnDefinedProtocolFields(SCheck& c, const SFrameIds& ids) const
{
    if (c.Remaining() < 4) {
        c.p = c.fields;
        return c.Raise(PppErrorMissingField);
    }
    int broken = 0;
    DWORD length = 0;
    DWORD widths = 0;
    const WORD expected[4] = {ids.code, ids.id, ids.length, ids.data};
    const DWORD expectedWidth[3] = {8, 8, 16};
    DWORD dataWidth = 0;
    for (int i = 0; i < 4; ++i, ++c.p) {
        if (c.Id() != expected[i])
            broken += c.Raise(PppErrorOtherField);
        const DWORD width = c.Width();
        widths += width;
        if (i < 3 && width != expectedWidth[i])
            broken += c.Raise(PppErrorWidth);
        if (i == 2)
            length = c.Value();
        if (i == 3)
            dataWidth = width;
    }
    if (dataWidth != length * 8 - 32)
        broken += c.Raise(PppErrorWidth);
    if (widths != length * 8)
        broken += c.Raise(PppErrorWidth);
    return broken;
}

// --- CPPPPacket ---------------------------------------------------------------------------------

CPPPPacket::CPPPPacket() : CReqRespProtocolPacket(CAdvAnlzPPPSpec::GetInstance())
{
}

CPPPPacket::CPPPPacket(const CPPPPacket& other) : CReqRespProtocolPacket(other)
{
    m_wProtocolsMask = other.m_wProtocolsMask;
}

CPPPPacket::CPPPPacket(const CAdvAnlzData& data) : CPPPPacket()
{
    RestructBy(data);
}

CPPPPacket::CPPPPacket(const CByteArray& bytes) : CPPPPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CPPPPacket& CPPPPacket::operator=(const CPPPPacket& other)
{
    if (this == &other)
        return *this;
    CReqRespProtocolPacket::operator=(other);
    m_wProtocolsMask = other.m_wProtocolsMask;
    return *this;
}

CPPPPacket::~CPPPPacket() = default;

CString CPPPPacket::GetFieldBriefPattern(BYTE fieldNumber, unsigned char radix, DWORD& bytes, BitTextOrder order,
                                         int byteByByte) const
{
    const WORD id = GetFieldId(fieldNumber);
    if (radix == 6 && (id == PppSourceAddress || id == PppDestinationAddress)) {
        CAdvAnlzData value;
        GetFieldData(fieldNumber, value);
        return CAdvAnlzTools().IpAddress(value);
    }
    return CReqRespProtocolPacket::GetFieldBriefPattern(fieldNumber, radix, bytes, order, byteByByte);
}

DWORD CPPPPacket::SetFieldData(BYTE /*fieldNumber*/, const CAdvAnlzData& /*data*/)
{
    return 0;
}
