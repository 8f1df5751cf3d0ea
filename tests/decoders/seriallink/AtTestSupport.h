// Decoding AT text and reading back what the decoder made of it.
#pragma once

#include "AtPacketChecks.h"

#include "decoders/seriallink/ATCommandSpec.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kelvadectest {

// The bytes of a text, as a data stage hands them to the decoder.
struct TextBytes
{
    explicit TextBytes(const std::string& text)
    {
        for (char c : text)
            bytes.Add(static_cast<BYTE>(c));
    }
    operator const CByteArray&() const { return bytes; }

    CByteArray bytes;
};

inline CAdvAnlzData BitsOf(const std::string& text)
{
    return CAdvAnlzData(TextBytes(text).bytes);
}

// A field: its id and its text (bits of a partial octet as the character
// they make).
struct AtField
{
    WORD id;
    std::string text;
    bool operator==(const AtField&) const = default;
};

inline void PrintTo(const AtField& f, std::ostream* os)
{
    *os << "{" << f.id << ", \"";
    for (char c : f.text) {
        if (c == '\r')
            *os << "\\r";
        else if (c == '\n')
            *os << "\\n";
        else
            *os << c;
    }
    *os << "\"}";
}

inline AtField Prefix(const std::string& text = "AT") { return {AtCommandPrefix, text}; }
inline AtField Switch() { return {AtSwitchToCommandMode, "+++"}; }
inline AtField Repeat(const std::string& text = "A/") { return {AtRepeatLastCommand, text}; }
inline AtField Body(const std::string& text) { return {AtCommandBody, text}; }
inline AtField Unknown(const std::string& text) { return {AtUnknownCommand, text}; }
inline AtField Response(const std::string& text) { return {AtResponse, text}; }
inline AtField Unexpected(const std::string& text) { return {AtUnexpectedResponse, text}; }
inline AtField Cr() { return {AtCarriageReturn, "\r"}; }
inline AtField Lf() { return {AtLineFeed, "\n"}; }

inline std::vector<AtField> AtFields(const CATCommandPacket& packet)
{
    std::vector<AtField> out;
    for (int n = 1; n <= packet.GetNumberOfFields(); ++n) {
        CAdvAnlzData value;
        packet.GetFieldData(static_cast<BYTE>(n), value);
        out.push_back({packet.GetFieldId(static_cast<BYTE>(n)), TextOf(value)});
    }
    return out;
}

inline std::vector<WORD> CommandList(const CATCommandPacket& packet)
{
    CWordArray list;
    packet.GetCommandList(list);
    return std::vector<WORD>(list.begin(), list.end());
}

inline std::vector<WORD> Errors(const CATCommandPacket& packet)
{
    CWordArray codes;
    packet.GetPErrors(codes);
    return std::vector<WORD>(codes.begin(), codes.end());
}

// The packet of the bits, decoded as the main program does, checked
// against the rules every packet keeps.
inline std::unique_ptr<CATCommandPacket> DecodeAtBits(const CAdvAnlzData& bits)
{
    auto packet = std::make_unique<CATCommandPacket>(bits);
    const std::string fault = AtPacketFault(*packet, bits);
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// The same for the bytes of the text.
inline std::unique_ptr<CATCommandPacket> DecodeAt(const std::string& text)
{
    auto packet = std::make_unique<CATCommandPacket>(TextBytes(text).bytes);
    const std::string fault = AtPacketFault(*packet, BitsOf(text));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// What a decoding left in a packet, to compare whole.
struct AtDecoding
{
    std::vector<AtField> fields;
    std::vector<WORD> list;
    WORD format;
    std::string requestName;
    int requestFields;
    int responseFields;
    std::vector<WORD> errors;
    bool operator==(const AtDecoding&) const = default;
};

inline AtDecoding DecodingOf(const CATCommandPacket& packet)
{
    return {AtFields(packet),
            CommandList(packet),
            packet.GetATPacketFormat(),
            packet.GetRequestName().c_str(),
            packet.GetNumberOfRequestFields(),
            packet.GetNumberOfResponseFields(),
            Errors(packet)};
}

inline void PrintTo(const AtDecoding& d, std::ostream* os)
{
    *os << "fields";
    for (const AtField& f : d.fields) {
        *os << " ";
        PrintTo(f, os);
    }
    *os << ", list";
    for (WORD w : d.list)
        *os << " " << w;
    *os << ", format " << d.format << ", \"" << d.requestName << "\", " << d.requestFields << "+"
        << d.responseFields << " fields, errors";
    for (WORD w : d.errors)
        *os << " 0x" << std::hex << w << std::dec;
}

// Text for test names and messages, CR and LF shown as \r and \n.
inline std::string Shown(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

} // namespace kelvadectest
