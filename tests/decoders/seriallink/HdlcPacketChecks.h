// What every packet the HDLC-like framing decoder makes must be, whatever
// the input: shared by the tests and the fuzz target.
#pragma once

#include "common/ProtocolPacket.h"
#include "decoders/seriallink/HDLCSpec.h"

#include <string>
#include <vector>

namespace kelvadectest {

// The octets of octet-stuffed framing with the escapes removed: 0x7D and
// the whole octet after it are that octet XOR 0x20, a last 0x7D stays as
// it is, and the bits of a last partial octet follow as they are.
inline CAdvAnlzData HdlcUnescaped(const CAdvAnlzData& data)
{
    CByteArray octets;
    const DWORD whole = data.GetLength() / 8;
    for (DWORD i = 0; i < whole; ++i) {
        if (data[i] == 0x7D && i + 1 < whole)
            octets.Add(static_cast<BYTE>(data[++i] ^ 0x20));
        else
            octets.Add(data[i]);
    }
    const DWORD rest = data.GetLength() % 8;
    if (rest)
        octets.Add(static_cast<BYTE>(data[whole] & ((1u << rest) - 1)));
    return CAdvAnlzData(octets, static_cast<DWORD>(octets.GetSize()) * 8 - (rest ? 8 - rest : 0));
}

// The first way the packet decoded from data in the framing breaks the
// rules, or empty:
// - at most CAdvAnlzPacket::MaxFields fields, of the decoder's ids, none
//   empty, each with an attribute whose start bit is where it lies and
//   whose length is its own;
// - "Data" only first; a flag holds 0x7E in 8 bits; an address 0xFF right
//   after a flag; a control right after an address; an FCS right after
//   information, an address, a control or a flag, and followed by nothing
//   or a flag;
// - in octet-stuffed framing the fields joined are the data without its
//   escapes: nothing is lost;
// - only the check's codes are recorded, 0xB4 exactly when no flag is
//   there, 0xB5 exactly when no FCS is, and result is 1 exactly when no
//   code is.
inline std::string HdlcPacketFault(const CProtocolPacket& packet, const CAdvAnlzData& data, int framing, int result)
{
    const int fields = packet.GetNumberOfFields();
    if (fields > CAdvAnlzPacket::MaxFields)
        return "more fields than a packet holds";
    DWORD at = 0;
    WORD previous = 0;
    bool flag = false;
    bool fcs = false;
    for (int n = 1; n <= fields; ++n) {
        const BYTE k = static_cast<BYTE>(n);
        const std::string field = "field " + std::to_string(n);
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(k);
        if (!attr)
            return field + " has no attribute";
        if (attr->m_dwStartBit != at)
            return field + " starts at " + std::to_string(attr->m_dwStartBit) + ", not " + std::to_string(at);
        const DWORD length = packet.GetFieldLength(k);
        if (attr->m_dwLength != length || length == 0)
            return field + "'s attribute has another length, or none";
        at += length;
        const WORD id = packet.CProtocolPacket::GetFieldId(k);
        CAdvAnlzData value;
        packet.CProtocolPacket::GetFieldData(k, value);
        const ULONGLONG number = value.Cast64Bits();
        switch (id) {
        case HdlcData:
            if (n != 1)
                return field + " is data before the first flag, after another field";
            break;
        case HdlcFlag:
            if (length != 8 || number != 0x7E)
                return field + " is a flag of another value";
            flag = true;
            break;
        case HdlcAddress:
            if (previous != HdlcFlag || length != 8 || number != 0xFF)
                return field + " is an address elsewhere than after a flag, or not 0xFF";
            break;
        case HdlcControl:
            if (previous != HdlcAddress)
                return field + " is a control elsewhere than after an address";
            break;
        case HdlcFcs:
            if (previous != HdlcInformation && previous != HdlcAddress && previous != HdlcControl &&
                previous != HdlcFlag)
                return field + " is an FCS after field " + std::to_string(previous);
            fcs = true;
            break;
        case HdlcInformation:
            break;
        default:
            return field + " has id " + std::to_string(id);
        }
        if (previous == HdlcFcs && id != HdlcFlag && !(id == HdlcInformation && n == CAdvAnlzPacket::MaxFields))
            return field + " follows an FCS";
        previous = id;
    }
    if (framing != HdlcBitStuffed) {
        CAdvAnlzData joined;
        packet.GetPacketData(joined);
        if (joined != HdlcUnescaped(data))
            return "the fields joined are not the data without its escapes";
    }
    CWordArray errors;
    packet.GetPErrors(errors);
    bool noFlag = false;
    bool noFcs = false;
    for (INT_PTR i = 0; i < errors.GetSize(); ++i) {
        switch (errors[i]) {
        case HdlcErrorNoFlag:
            noFlag = true;
            break;
        case HdlcErrorNoFcs:
            noFcs = true;
            break;
        case HdlcErrorLastField:
        case HdlcErrorOtherField:
        case HdlcErrorFieldLength:
            break;
        default:
            return "error code " + std::to_string(errors[i]);
        }
    }
    if (noFlag == flag || noFcs == fcs)
        return "0xB4 or 0xB5 recorded against the fields";
    if (result != (errors.GetSize() == 0 ? 1 : 0))
        return "result " + std::to_string(result) + " with " + std::to_string(errors.GetSize()) + " codes";
    return {};
}

// Decodes the input in both framings into one packet, whole and cut to a
// bit count that is not a whole number of bytes (the last byte's low three
// bits say how many bits to drop); the first broken rule, or empty.
inline std::string HdlcInputFault(const BYTE* bytes, size_t size)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(size));
    for (size_t i = 0; i < size; ++i)
        array[static_cast<INT_PTR>(i)] = bytes[i];
    std::vector<CAdvAnlzData> inputs;
    inputs.emplace_back(array);
    if (size > 0 && (bytes[size - 1] & 7) != 0)
        inputs.emplace_back(array, static_cast<DWORD>(size * 8 - (bytes[size - 1] & 7)));
    CProtocolPacket packet;
    CAdvAnlzHDLCSpec& spec = *CAdvAnlzHDLCSpec::GetInstance();
    for (const CAdvAnlzData& data : inputs) {
        for (int framing : {HdlcOctetStuffed, HdlcBitStuffed}) {
            const std::string fault = HdlcPacketFault(packet, data, framing, spec.InterpretPacketData(data, packet, framing));
            if (!fault.empty())
                return (framing == HdlcBitStuffed ? "bit-stuffed: " : "octet-stuffed: ") + fault;
        }
    }
    return {};
}

} // namespace kelvadectest
