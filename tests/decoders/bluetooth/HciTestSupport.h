// Building HCI packets and reading back what the HCI decoder made of them.
#pragma once

#include "decoders/bluetooth/HCISpec.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kelvadectest {

using HciBytes = std::vector<BYTE>;

// The bytes as the array the packets are made from.
struct HciByteArray
{
    explicit HciByteArray(const HciBytes& bytes)
    {
        for (BYTE b : bytes)
            array.Add(b);
    }
    operator const CByteArray&() const { return array; }

    CByteArray array;
};

inline CAdvAnlzData HciBits(const HciBytes& bytes)
{
    return CAdvAnlzData(HciByteArray(bytes).array);
}

struct HciField
{
    WORD id;
    DWORD start;
    DWORD length;
    ULONGLONG value;  // the low 64 bits

    bool operator==(const HciField&) const = default;
};

inline void PrintTo(const HciField& f, std::ostream* os)
{
    *os << "{" << f.id << ", start " << f.start << ", " << f.length << " bits, 0x" << std::hex << f.value << std::dec
        << "}";
}

// The packet's fields in order.
inline std::vector<HciField> HciFieldsOf(const CProtocolPacket& packet)
{
    std::vector<HciField> out;
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
        CAdvAnlzData value;
        packet.GetFieldData(n, value);
        out.push_back({packet.GetFieldId(n), packet.GetFieldStartBit(n), value.GetLength(), value.Cast64Bits()});
    }
    return out;
}

// The fields' ids in order.
inline std::vector<WORD> HciFieldIds(const CProtocolPacket& packet)
{
    std::vector<WORD> out;
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n)
        out.push_back(packet.GetFieldId(n));
    return out;
}

// What the program shows for the field: the abbreviation of the option
// naming its value (or its hexadecimal text).
inline std::string HciShown(const CProtocolPacket& packet, BYTE fieldNumber)
{
    DWORD bytes = 0;
    return packet.GetFieldBriefPattern(fieldNumber, 6, bytes).c_str();
}

// The name of the option of the field id that names the value, as the spec
// gives it; empty when none does.
inline std::string HciOptionName(WORD fieldId, ULONGLONG value, unsigned char bits)
{
    return CHCISpec::GetInstance()->GetFieldOptionName(fieldId, CAdvAnlzData(value, bits)).c_str();
}

inline std::string HciOptionAbbr(WORD fieldId, ULONGLONG value, unsigned char bits)
{
    return CHCISpec::GetInstance()->GetFieldOptionAbbr(fieldId, CAdvAnlzData(value, bits)).c_str();
}

// The label the program gives a command packet: the option of the field
// GetOpCodeOCF names.
inline std::string HciCommandLabel(const CHCIPacket& packet)
{
    const BYTE n = packet.GetFieldIndex(static_cast<WORD>(packet.GetOpCodeOCF()));
    return n ? HciShown(packet, n) : std::string();
}

} // namespace kelvadectest
