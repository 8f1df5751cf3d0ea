// What every packet the OBEX decoder makes must be, whatever the input:
// shared by the tests and the fuzz target.
#pragma once

#include "common/AdvAnlzTools.h"
#include "common/ProtocolPacket.h"
#include "decoders/seriallink/OBEXSpec.h"

#include <string>

namespace kelvadectest {

// The fields that hold a number sent most significant octet first, stored
// with their octets reversed.
inline bool ObexFieldReversed(WORD id)
{
    return id == ObexPacketLength || id == ObexMaxPacketLength || id == ObexHeaderLength || id == ObexCount ||
           id == ObexObjectLength || id == ObexConnectionId;
}

// The first way the packet decoded from data breaks the rules, or empty:
// - at most CAdvAnlzPacket::MaxFields fields, of the decoder's ids;
// - every field has an attribute whose start bit is where the field lies
//   and whose length is the field's; each field holds the data's bits
//   there (the octets of a number reversed, unless the data ends inside
//   it), and the fields together hold the whole data: nothing is lost;
// - "UnExpeced Data" is only ever the last field; the first field is the
//   opcode;
// - the format is the first octet for a code the decoder knows, 0x5F for
//   any other, 0 without data;
// - only the check's codes are recorded, and result is 1 exactly when none
//   is.
inline std::string ObexPacketFault(const CProtocolPacket& packet, const CAdvAnlzData& data, int result)
{
    const int fields = packet.GetNumberOfFields();
    if (fields > CAdvAnlzPacket::MaxFields)
        return "more fields than a packet holds";
    DWORD at = 0;
    for (int n = 1; n <= fields; ++n) {
        const BYTE k = static_cast<BYTE>(n);
        const std::string field = "field " + std::to_string(n);
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(k);
        if (!attr)
            return field + " has no attribute";
        if (attr->m_dwStartBit != at)
            return field + " starts at " + std::to_string(attr->m_dwStartBit) + ", not " + std::to_string(at);
        if (attr->m_dwLength != packet.GetFieldLength(k) || attr->m_dwLength == 0)
            return field + "'s attribute has another length, or none";
        const WORD id = packet.CProtocolPacket::GetFieldId(k);
        if (id < ObexFirstField || id > ObexLastField)
            return field + " has id " + std::to_string(id);
        if (id == ObexUnexpectedData && n != fields)
            return field + " is unexpected data before the last field";
        if ((n == 1) != (id == ObexOpCode))
            return field + " has id " + std::to_string(id) + (n == 1 ? " first" : " after the first");
        CAdvAnlzData value;
        packet.CProtocolPacket::GetFieldData(k, value);
        if (ObexFieldReversed(id) && value.GetLength() > 8 && value.GetLength() % 8 == 0)
            value = CAdvAnlzTools().RevertByteOrder(value);
        if (value != data.GetBits(at, attr->m_dwLength))
            return field + " does not hold the data's bits";
        at += attr->m_dwLength;
    }
    if (at != data.GetLength())
        return "the fields hold " + std::to_string(at) + " of " + std::to_string(data.GetLength()) + " bits";

    const BYTE first = data.GetBits(0, 8).Cast8Bits();
    const BYTE format =
        data.GetLength() == 0 ? 0 : CAdvAnlzOBEXSpec::IsKnownCode(first) ? first : ObexUnknownFormat;
    if (packet.GetPacketFormat() != format)
        return "format " + std::to_string(packet.GetPacketFormat()) + ", not " + std::to_string(format);
    CWordArray errors;
    packet.GetPErrors(errors);
    for (INT_PTR i = 0; i < errors.GetSize(); ++i) {
        switch (errors[i]) {
        case ObexErrorNoField:
        case ObexErrorOtherField:
        case ObexErrorFieldLength:
        case ObexErrorUnknownOpCode:
        case ObexErrorUnknownHeader:
        case ObexErrorConnectFlags:
        case ObexErrorMaxPacketLength:
            break;
        default:
            return "error code " + std::to_string(errors[i]);
        }
    }
    if (result != (errors.GetSize() == 0 ? 1 : 0))
        return "result " + std::to_string(result) + " with " + std::to_string(errors.GetSize()) + " codes";
    return {};
}

// Decodes the input as one OBEX message, whole and cut to a bit count that
// is not a whole number of bytes (the last byte's low three bits say how
// many bits to drop) decoded again into the same packet; the first broken
// rule, or empty.
inline std::string ObexInputFault(const BYTE* bytes, size_t size)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(size));
    for (size_t i = 0; i < size; ++i)
        array[static_cast<INT_PTR>(i)] = bytes[i];
    const CAdvAnlzData whole(array);
    COBEXPacket packet;
    const std::string found = ObexPacketFault(packet, whole, packet.RestructBy(whole));
    if (!found.empty() || size == 0 || (bytes[size - 1] & 7) == 0)
        return found;
    const CAdvAnlzData cut(array, static_cast<DWORD>(size * 8 - (bytes[size - 1] & 7)));
    return ObexPacketFault(packet, cut, packet.RestructBy(cut));
}

} // namespace kelvadectest
