// What every packet decoded by the bulk-only wrapper and RBC decoders must
// be, whatever the input: shared by the tests and the fuzz target.
#pragma once

#include "ScsiPacketChecks.h"

#include "common/AdvAnlzTools.h"
#include "common/ProtocolPacket.h"
#include "decoders/massstorage/BulkOnlyWrapperSpec.h"
#include "decoders/massstorage/RbcProtocolSpec.h"

#include <algorithm>
#include <string>

namespace kelvadectest {

// The rules the fields of both decoders keep: the counts add up to the
// fields; the fields lie end to end from bit 0, each attribute as long as
// its field, each id in [first, last]; each field holds its bits of the
// data, as captured or, for whole bytes read big-endian, reversed.
inline std::string LaidOutFault(const CReqRespProtocolPacket& packet, const CAdvAnlzData& data, WORD first,
                                WORD last)
{
    const int fields = packet.GetNumberOfFields();
    if (packet.GetNumberOfRequestFields() + packet.GetNumberOfResponseFields() != fields)
        return "counts " + std::to_string(packet.GetNumberOfRequestFields()) + " + " +
               std::to_string(packet.GetNumberOfResponseFields()) + " for " + std::to_string(fields) + " fields";
    if (packet.GetNumberOfResponseFields() > 0 && !packet.GetHasResponse())
        return "response fields without the response flag";
    DWORD at = 0;
    for (int n = 1; n <= fields; ++n) {
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(static_cast<BYTE>(n));
        if (!attr)
            return "field " + std::to_string(n) + " has no attribute";
        if (attr->m_wFieldId < first || attr->m_wFieldId > last)
            return "field " + std::to_string(n) + " has the id " + std::to_string(attr->m_wFieldId);
        if (attr->m_dwStartBit != at)
            return "field " + std::to_string(n) + " starts at " + std::to_string(attr->m_dwStartBit) + ", not " +
                   std::to_string(at);
        if (attr->m_dwLength != packet.GetFieldLength(static_cast<BYTE>(n)))
            return "field " + std::to_string(n) + "'s attribute has another length";
        CAdvAnlzData value;
        packet.GetFieldData(static_cast<BYTE>(n), value);
        const CAdvAnlzData captured = data.GetBits(at, attr->m_dwLength);
        if (!(value == captured) &&
            !(value.GetLength() > 8 && value.GetLength() % 8 == 0 &&
              CAdvAnlzTools().RevertByteOrder(value) == captured))
            return "field " + std::to_string(n) + " does not hold its bits of the data";
        at += attr->m_dwLength;
    }
    return {};
}

// A wrapper packet: request fields only, no response; the signature alone
// unless it is a CBW's or a CSW's, and then every bit of the wrapper that
// the data holds, nothing after it.
inline std::string WrapperPacketFault(const CReqRespProtocolPacket& packet, const CAdvAnlzData& data)
{
    std::string fault = LaidOutFault(packet, data, BotFirstField, BotLastField);
    if (!fault.empty())
        return fault;
    if (packet.GetNumberOfResponseFields() != 0 || packet.GetHasResponse())
        return "a wrapper with a response";
    const auto signature = data.GetBits(0, 32).Cast32Bits();
    const bool named = data.GetLength() > 32 && (signature == BotCbwSignature || signature == BotCswSignature);
    const DWORD size = !named ? 32 : signature == BotCbwSignature ? 248 : 104;
    if (packet.GetPacketLength() != std::min(size, data.GetLength()))
        return "the wrapper covers " + std::to_string(packet.GetPacketLength()) + " bits of " +
               std::to_string(data.GetLength());
    return {};
}

// An RBC packet: a handed-over command keeps the SCSI decoder's rules;
// every other covers all of the data.
inline std::string RbcPacketFault(const CReqRespProtocolPacket& packet, const CAdvAnlzData& data)
{
    if (packet.GetNumberOfFields() > 0 && packet.GetFieldId(1) == ScsiOperationCode)
        return ScsiPacketFault(packet, data);
    std::string fault = LaidOutFault(packet, data, RbcFirstField, RbcLastField);
    if (!fault.empty())
        return fault;
    if (packet.GetPacketLength() != data.GetLength())
        return "the command covers " + std::to_string(packet.GetPacketLength()) + " bits of " +
               std::to_string(data.GetLength());
    return {};
}

// Decodes the input as a wrapper and as an RBC command, whole and cut to a
// bit count that is not a whole number of bytes (the last byte's low three
// bits say how many bits to drop), again into the same packets; the first
// broken rule, or empty.
inline std::string WrapperAndRbcInputFault(const BYTE* bytes, size_t size)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(size));
    for (size_t i = 0; i < size; ++i)
        array[static_cast<INT_PTR>(i)] = bytes[i];
    const CAdvAnlzData whole(array);
    CMassStorageBulkOnlyWrapperPacket wrapper(array);
    CRBCProtocolPacket command(array);
    std::string found = WrapperPacketFault(wrapper, whole);
    if (found.empty())
        found = RbcPacketFault(command, whole);
    if (!found.empty() || size == 0 || (bytes[size - 1] & 7) == 0)
        return found;
    const CAdvAnlzData cut(array, static_cast<DWORD>(size * 8 - (bytes[size - 1] & 7)));
    wrapper.RestructBy(cut);
    command.RestructBy(cut);
    found = WrapperPacketFault(wrapper, cut);
    if (found.empty())
        found = RbcPacketFault(command, cut);
    return found;
}

} // namespace kelvadectest
