// Decoding OBEX messages written as hex text and reading back what the
// decoder made of them.
#pragma once

#include "ObexPacketChecks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kelvadectest {

// The bytes of hex text ("80 00 07"; blanks are ignored), appended.
inline void AddObexBytes(CByteArray& bytes, const std::string& hex)
{
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.Add(static_cast<BYTE>(std::stoi(digits.substr(i, 2), nullptr, 16)));
}

inline CAdvAnlzData ObexBits(const std::string& hex)
{
    CByteArray bytes;
    AddObexBytes(bytes, hex);
    return CAdvAnlzData(bytes);
}

// Octets as hex text, "41 42".
inline std::string HexOf(const CAdvAnlzData& value)
{
    std::string out;
    char octet[4];
    for (DWORD i = 0; i < value.GetByteCount(); ++i) {
        std::snprintf(octet, sizeof octet, "%02X", value[i]);
        out += (out.empty() ? "" : " ") + std::string(octet);
    }
    return out;
}

// A field: its id and its value, the number it holds for a field of a
// number (decimal), its octets as hex text for data.
struct ObexField
{
    WORD id;
    std::string value;
    bool operator==(const ObexField&) const = default;
};

inline void PrintTo(const ObexField& f, std::ostream* os)
{
    *os << "{" << f.id << ", \"" << f.value << "\"}";
}

inline bool ObexFieldIsData(WORD id)
{
    return id == ObexData || id == ObexUnexpectedData;
}

inline std::vector<ObexField> ObexFields(const CProtocolPacket& packet)
{
    std::vector<ObexField> out;
    for (int n = 1; n <= packet.GetNumberOfFields(); ++n) {
        CAdvAnlzData value;
        packet.CProtocolPacket::GetFieldData(static_cast<BYTE>(n), value);
        const WORD id = packet.CProtocolPacket::GetFieldId(static_cast<BYTE>(n));
        out.push_back({id, ObexFieldIsData(id) ? HexOf(value) : std::to_string(value.Cast64Bits())});
    }
    return out;
}

inline std::vector<WORD> ObexErrors(const CProtocolPacket& packet)
{
    CWordArray codes;
    packet.GetPErrors(codes);
    return std::vector<WORD>(codes.begin(), codes.end());
}

// The packet of the bytes, decoded through the spec as a caller does,
// checked against the rules every packet keeps; result receives what the
// decoding returned.
inline std::unique_ptr<COBEXPacket> DecodeObexBits(const CAdvAnlzData& bits, int* result = nullptr)
{
    auto packet = std::make_unique<COBEXPacket>();
    const int returned = CAdvAnlzOBEXSpec::GetInstance()->InterpretPacketData(bits, *packet, 0);
    const std::string fault = ObexPacketFault(*packet, bits, returned);
    EXPECT_TRUE(fault.empty()) << fault;
    if (result)
        *result = returned;
    return packet;
}

inline std::unique_ptr<COBEXPacket> DecodeObex(const std::string& hex, int* result = nullptr)
{
    return DecodeObexBits(ObexBits(hex), result);
}

// Field makers for the expectations.
inline ObexField OpCode(int code) { return {ObexOpCode, std::to_string(code)}; }
inline ObexField PktLen(int length) { return {ObexPacketLength, std::to_string(length)}; }
inline ObexField Version(int v) { return {ObexVersion, std::to_string(v)}; }
inline ObexField Flags(int f) { return {ObexFlags, std::to_string(f)}; }
inline ObexField MaxLen(int length) { return {ObexMaxPacketLength, std::to_string(length)}; }
inline ObexField HdrId(int id) { return {ObexHeaderId, std::to_string(id)}; }
inline ObexField HdrLen(int length) { return {ObexHeaderLength, std::to_string(length)}; }
inline ObexField Data(const std::string& hex) { return {ObexData, hex}; }
inline ObexField Count(unsigned n) { return {ObexCount, std::to_string(n)}; }
inline ObexField ObjectLength(unsigned n) { return {ObexObjectLength, std::to_string(n)}; }
inline ObexField ConnectionId(unsigned n) { return {ObexConnectionId, std::to_string(n)}; }
inline ObexField PathFlags(int f) { return {ObexSetPathFlags, std::to_string(f)}; }
inline ObexField PathConstants(int c) { return {ObexSetPathConstants, std::to_string(c)}; }
inline ObexField UnexpectedData(const std::string& hex) { return {ObexUnexpectedData, hex}; }

} // namespace kelvadectest
