// What every packet decoded by the ATAPI decoder must be, whatever the
// input: shared by the tests and the fuzz target.
#pragma once

#include "ScsiPacketChecks.h"

#include "common/AdvAnlzTools.h"
#include "decoders/massstorage/AtapiProtocolSpec.h"

#include <string>

namespace kelvadectest {

// The first way the packet decoded from data breaks the rules, or empty:
// - a code the SCSI decoder reads keeps the SCSI rules (ScsiPacketFault);
// - the data a packet shows is the data less the bits a layout skips
//   without a field (AtapiShownBits);
// - otherwise the counts add up to the fields, at most
//   CAdvAnlzPacket::MaxFields, response fields come with the flag, the
//   fields lie end to end from bit 0 with attributes as long as they are and
//   ids of the decoder (or the rest field of a full packet), each holds its
//   bits of the data (as captured or, whole bytes read big-endian,
//   reversed), and nothing lies beyond the data; an unknown code or a
//   command shown whole as "Data" leaves no bit of the data out.
// The data less the bits a layout skips without a field: the reserved bit
// of a DVD layer descriptor (offset 55 of the returned data) and the six
// reserved bits of a DVD structure list's first entry (offsets 40 to 45);
// the returned data starts behind the 12-byte command block, its format is
// the command's eighth byte (0 when the block ends before it).
inline CAdvAnlzData AtapiShownBits(const CAdvAnlzData& data)
{
    if (data.GetLength() < 8 || data.GetBits(0, 8).Cast8Bits() != 0xAD)
        return data;
    const BYTE format = data.GetBits(56, 8).Cast8Bits();
    DWORD from = 96;
    DWORD count = 0;
    if (format == 0x00) {
        from += 55;
        count = 1;
    } else if (format == 0xFF) {
        from += 40;
        count = 6;
    }
    if (count == 0 || from >= data.GetLength())
        return data;
    CAdvAnlzData shown = data.GetBits(0, from);
    if (from + count < data.GetLength())
        shown += data.GetBits(from + count, data.GetLength() - from - count);
    return shown;
}

inline std::string AtapiPacketFault(const CReqRespProtocolPacket& packet, const CAdvAnlzData& captured)
{
    const CAdvAnlzData data = AtapiShownBits(captured);
    const int fields = packet.GetNumberOfFields();
    if (data.GetLength() == 0)
        return fields == 0 ? std::string() : "fields from no data";
    const auto code = static_cast<BYTE>(data.GetBits(0, 8).Cast8Bits());
    if (CATAPISpec::IsHandedToScsi(code))
        return ScsiPacketFault(packet, data);
    if (fields > CAdvAnlzPacket::MaxFields)
        return "more fields than a packet holds";
    if (packet.GetNumberOfRequestFields() + packet.GetNumberOfResponseFields() != fields)
        return "counts " + std::to_string(packet.GetNumberOfRequestFields()) + " + " +
               std::to_string(packet.GetNumberOfResponseFields()) + " for " + std::to_string(fields) + " fields";
    if (packet.GetNumberOfResponseFields() > 0 && !packet.GetHasResponse())
        return "response fields without the response flag";
    DWORD at = 0;
    for (int n = 1; n <= fields; ++n) {
        const auto b = static_cast<BYTE>(n);
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(b);
        if (!attr)
            return "field " + std::to_string(n) + " has no attribute";
        const WORD id = attr->m_wFieldId;
        if ((id < AtapiFirstField || id > AtapiLastField) && id != CProtocolSpec::UnexpectedFieldId)
            return "field " + std::to_string(n) + " has the id " + std::to_string(id);
        if (attr->m_dwStartBit != at)
            return "field " + std::to_string(n) + " starts at " + std::to_string(attr->m_dwStartBit) + ", not " +
                   std::to_string(at);
        if (attr->m_dwLength != packet.GetFieldLength(b))
            return "field " + std::to_string(n) + "'s attribute has another length";
        CAdvAnlzData value;
        packet.GetFieldData(b, value);
        const CAdvAnlzData bits = data.GetBits(at, attr->m_dwLength);
        if (!(value == bits) &&
            !(value.GetLength() > 8 && value.GetLength() % 8 == 0 &&
              CAdvAnlzTools().RevertByteOrder(value) == bits))
            return "field " + std::to_string(n) + " does not hold its bits of the data";
        at += attr->m_dwLength;
    }
    if (at > data.GetLength())
        return "fields beyond the data";
    const CATAPISpec::SCommandRow* command = CATAPISpec::FindCommand(code);
    const bool whole = !command || command->counts == CATAPISpec::Counts::Rest;
    if (whole && at != data.GetLength())
        return "a command shown whole leaves bits out";
    return {};
}

// Decodes the input whole, then cut to a bit count that is not a whole
// number of bytes (the first byte's low three bits say how many bits to
// drop) into the same packet; the first broken rule, or empty.
inline std::string AtapiInputFault(const BYTE* bytes, size_t size)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(size));
    for (size_t i = 0; i < size; ++i)
        array[static_cast<INT_PTR>(i)] = bytes[i];
    const CAdvAnlzData whole(array);
    CATAPIPacket packet(array);
    std::string found = AtapiPacketFault(packet, whole);
    if (!found.empty() || size == 0 || (bytes[0] & 7) == 0)
        return found;
    const CAdvAnlzData cut(array, static_cast<DWORD>(size * 8 - (bytes[0] & 7)));
    packet.RestructBy(cut);
    return AtapiPacketFault(packet, cut);
}

} // namespace kelvadectest
