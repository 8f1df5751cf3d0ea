// What every packet the PPP decoder makes must be, whatever the input:
// shared by the tests and the fuzz target.
#pragma once

#include "common/ProtocolPacket.h"
#include "decoders/seriallink/PPPSpec.h"

#include <string>
#include <vector>

namespace kelvadectest {

// The bits of a field as they were captured: a field of whole octets wider
// than one octet holds them reversed.
inline CAdvAnlzData PppCapturedBits(const CAdvAnlzData& value)
{
    const DWORD bits = value.GetLength();
    if (bits <= 8 || bits % 8 != 0)
        return value;
    CByteArray bytes;
    bytes.SetSize(static_cast<INT_PTR>(bits / 8));
    for (DWORD i = 0; i < bits / 8; ++i)
        bytes[static_cast<INT_PTR>(i)] = value[bits / 8 - 1 - i];
    return CAdvAnlzData(bytes);
}

// The captured bits of the packet's fields joined. A field of whole octets
// wider than one octet holds them reversed; the fields that share one octet
// (they start at an octet's first bit and fill it exactly) hold the numbers
// its bits form, the first from its most significant bits, and so do those
// that share two octets sent most significant first (IPv4's Flags and
// Fragment Offset); any other field
// holds its bits as captured.
inline CAdvAnlzData PppCapturedFields(const CProtocolPacket& packet)
{
    const int fields = packet.GetNumberOfFields();
    std::vector<CAdvAnlzData> values(static_cast<size_t>(fields));
    for (int n = 1; n <= fields; ++n)
        packet.GetFieldData(static_cast<BYTE>(n), values[static_cast<size_t>(n - 1)]);
    CAdvAnlzData joined;
    DWORD at = 0;
    for (size_t i = 0; i < values.size();) {
        const DWORD width = values[i].GetLength();
        if (at % 8 == 0 && width % 8 != 0) {
            DWORD sum = 0;
            size_t j = i;
            while (j < values.size() && (sum == 0 || sum % 8 != 0) && sum < 16)
                sum += values[j++].GetLength();
            if (sum == 8 || sum == 16) {
                DWORD number = 0;
                DWORD offset = 0;
                for (size_t k = i; k < j; ++k) {
                    const DWORD w = values[k].GetLength();
                    number |= (values[k].Cast32Bits() & ((1u << w) - 1)) << (sum - offset - w);
                    offset += w;
                }
                if (sum == 16)
                    joined += CAdvAnlzData(number >> 8, 8);
                joined += CAdvAnlzData(number & 0xFF, 8);
                at += sum;
                i = j;
                continue;
            }
        }
        joined += PppCapturedBits(values[i]);
        at += width;
        ++i;
    }
    return joined;
}

// The first way the packet decoded from data breaks the rules, or empty:
// - at most CAdvAnlzPacket::MaxFields fields, all of them request fields,
//   of the decoder's ids;
// - every field has an attribute whose start bit is where the field lies
//   and whose length is the field's; the fields, as captured
//   (PppCapturedFields), joined are the whole data;
// - the protocol mask holds the bits of the protocol numbers read, no
//   other;
// - only the decoder's codes are recorded, and some code when the data is
//   empty.
inline std::string PppPacketFault(const CPPPPacket& packet, const CAdvAnlzData& data)
{
    const int fields = packet.GetNumberOfFields();
    if (fields > CAdvAnlzPacket::MaxFields)
        return "more fields than a packet holds";
    if (packet.GetNumberOfRequestFields() != fields || packet.GetNumberOfResponseFields() != 0)
        return "request fields " + std::to_string(packet.GetNumberOfRequestFields()) + " of " +
               std::to_string(fields);
    DWORD at = 0;
    WORD mask = 0;
    for (int n = 1; n <= fields; ++n) {
        const BYTE k = static_cast<BYTE>(n);
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(k);
        if (!attr)
            return "field " + std::to_string(n) + " has no attribute";
        if (attr->m_dwStartBit != at)
            return "field " + std::to_string(n) + " starts at " + std::to_string(attr->m_dwStartBit) + ", not " +
                   std::to_string(at);
        if (attr->m_dwLength != packet.GetFieldLength(k))
            return "field " + std::to_string(n) + "'s attribute has another length";
        at += attr->m_dwLength;
        const WORD id = packet.GetFieldId(k);
        if (id < PppFirstField || id > PppLastField)
            return "field " + std::to_string(n) + " has id " + std::to_string(id);
        CAdvAnlzData value;
        packet.GetFieldData(k, value);
        if (id == PppHeader)
            mask = static_cast<WORD>(mask | CAdvAnlzPPPSpec::GetProtocolMask(value.Cast16Bits()));
    }
    if (!(PppCapturedFields(packet) == data))
        return "the fields joined are not the data";
    if (packet.GetProtocolsMask() != mask)
        return "mask " + std::to_string(packet.GetProtocolsMask()) + " for the protocols' " + std::to_string(mask);
    CWordArray errors;
    packet.GetPErrors(errors);
    for (INT_PTR i = 0; i < errors.GetSize(); ++i) {
        switch (errors[i]) {
        case PppErrorMissingField:
        case PppErrorOtherField:
        case PppErrorWidth:
        case PppErrorFieldsLeft:
        case PppErrorProtocolNumber:
        case PppErrorChapCode:
        case PppErrorLcpCode:
        case PppErrorLcpType:
        case PppErrorLcpEmptyOption:
        case PppErrorCcpCode:
        case PppErrorCcpLength:
        case PppErrorIpValue:
        case PppErrorIpcpCode:
        case PppErrorIpcpLength:
        case PppErrorIpcpType:
        case PppErrorIpcpCompSlot:
        case PppErrorIpcpNoRule:
        case PppErrorIpv6cpCode:
        case PppErrorIpv6cpType:
            break;
        default:
            return "error code " + std::to_string(errors[i]);
        }
    }
    if (fields == 0 && errors.GetSize() == 0)
        return "no field and no error";
    return {};
}

// Decodes the input as PPP frames, whole and cut to a bit count that is not
// a whole number of bytes (the first byte's low three bits say how many
// bits to drop) decoded again into the same packet, and a copy of the
// packet; the first broken rule, or empty.
inline std::string PppInputFault(const BYTE* bytes, size_t size)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(size));
    for (size_t i = 0; i < size; ++i)
        array[static_cast<INT_PTR>(i)] = bytes[i];
    CPPPPacket packet(array);
    std::string found = PppPacketFault(packet, CAdvAnlzData(array));
    if (found.empty())
        found = PppPacketFault(CPPPPacket(packet), CAdvAnlzData(array));
    if (!found.empty() || size == 0 || (bytes[0] & 7) == 0)
        return found;
    const CAdvAnlzData cut(array, static_cast<DWORD>(size * 8 - (bytes[0] & 7)));
    packet.RestructBy(cut);
    return PppPacketFault(packet, cut);
}

} // namespace kelvadectest
