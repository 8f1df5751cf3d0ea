// What every packet decoded by the SCSI decoder must be, whatever the
// input: shared by the tests and the fuzz target.
#pragma once

#include "common/AdvAnlzTools.h"
#include "common/ProtocolPacket.h"
#include "decoders/massstorage/ScsiProtocolSpec.h"

#include <string>

namespace kelvadectest {

// The first way the packet decoded from data breaks the rules, or empty:
// - the request and response counts add up to the fields (none for an
//   operation code cut short, which stands alone), at most
//   CAdvAnlzPacket::MaxFields; response fields come with the response flag;
// - every field's attribute starts where the field lies (end to end from
//   bit 0) and is as long as the field, and carries an id of the decoder
//   (or the rest field of a full packet);
// - each field holds its bits of the data, as captured or, for a field of
//   whole bytes read big-endian, reversed; except the unknown command's "Length" (field 2), which the decoder puts
//   in and which holds the number of whole bytes after the code, mod 256.
inline std::string ScsiPacketFault(const CReqRespProtocolPacket& packet, const CAdvAnlzData& data)
{
    const int fields = packet.GetNumberOfFields();
    if (fields > CAdvAnlzPacket::MaxFields)
        return "more fields than a packet holds";
    // An operation code of fewer than 8 bits stands alone, uncounted.
    const bool shortCode = fields == 1 && packet.GetFieldLength(1) < 8;
    if (shortCode && packet.GetNumberOfRequestFields() + packet.GetNumberOfResponseFields() != 0)
        return "a short operation code counted";
    if (!shortCode && packet.GetNumberOfRequestFields() + packet.GetNumberOfResponseFields() != fields)
        return "counts " + std::to_string(packet.GetNumberOfRequestFields()) + " + " +
               std::to_string(packet.GetNumberOfResponseFields()) + " for " + std::to_string(fields) + " fields";
    if (packet.GetNumberOfResponseFields() > 0 && !packet.GetHasResponse())
        return "response fields without the response flag";
    DWORD at = 0;
    for (int n = 1; n <= fields; ++n) {
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(static_cast<BYTE>(n));
        if (!attr)
            return "field " + std::to_string(n) + " has no attribute";
        const WORD id = attr->m_wFieldId;
        if ((id < ScsiFirstField || id > ScsiLastField) && id != CProtocolSpec::UnexpectedFieldId)
            return "field " + std::to_string(n) + " has the id " + std::to_string(id);
        if (id == CProtocolSpec::UnexpectedFieldId && n != CAdvAnlzPacket::MaxFields)
            return "a rest field before the packet is full";
        if (attr->m_dwStartBit != at)
            return "field " + std::to_string(n) + " starts at " + std::to_string(attr->m_dwStartBit) + ", not " +
                   std::to_string(at);
        if (attr->m_dwLength != packet.GetFieldLength(static_cast<BYTE>(n)))
            return "field " + std::to_string(n) + "'s attribute has another length";
        at += attr->m_dwLength;
    }
    // Each field holds its bits of the data as captured, or, for a field
    // of whole bytes read most significant byte first, those bytes reversed.
    CAdvAnlzData shown = data;
    if (fields >= 2 && packet.GetFieldId(2) == ScsiLength) {
        if (packet.GetRequestName() != "Unknown" || packet.GetFieldLength(2) != 8)
            return "a Length field outside an unknown command";
        const DWORD rest = data.GetLength() > 8 ? data.GetLength() - 8 : 0;
        shown = data.GetBits(0, 8);
        shown += CAdvAnlzData(static_cast<ULONGLONG>((rest / 8) & 0xFF), 8);
        shown += data.GetBits(8, rest);
        if (fields != 3 || at != 16 + rest)
            return "an unknown command that does not show all its bytes";
    }
    for (int n = 1; n <= fields; ++n) {
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(static_cast<BYTE>(n));
        CAdvAnlzData value;
        packet.GetFieldData(static_cast<BYTE>(n), value);
        const CAdvAnlzData captured = shown.GetBits(attr->m_dwStartBit, attr->m_dwLength);
        if (value == captured)
            continue;
        if (value.GetLength() > 8 && value.GetLength() % 8 == 0 && CAdvAnlzTools().RevertByteOrder(value) == captured)
            continue;
        return "field " + std::to_string(n) + " does not hold its bits of the data";
    }
    return {};
}

// Decodes the input as one SCSI command with its data, whole and cut to a
// bit count that is not a whole number of bytes (the first byte's low three
// bits say how many bits to drop) decoded again into the same packet; the
// first broken rule, or empty.
inline std::string ScsiInputFault(const BYTE* bytes, size_t size)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(size));
    for (size_t i = 0; i < size; ++i)
        array[static_cast<INT_PTR>(i)] = bytes[i];
    const CAdvAnlzData whole(array);
    CSCSIProtocolPacket packet(array);
    std::string found = ScsiPacketFault(packet, whole);
    if (!found.empty() || size == 0 || (bytes[0] & 7) == 0)
        return found;
    const CAdvAnlzData cut(array, static_cast<DWORD>(size * 8 - (bytes[0] & 7)));
    packet.RestructBy(cut);
    return ScsiPacketFault(packet, cut);
}

} // namespace kelvadectest
