// What every packet the AT command decoder makes must be, whatever the
// input: shared by the tests and the fuzz target.
#pragma once

#include "common/ProtocolPacket.h"
#include "decoders/seriallink/ATCommandSpec.h"

#include <cctype>
#include <map>
#include <string>

namespace kelvadectest {

// The text a field or option value holds, one character a byte.
inline std::string TextOf(const CAdvAnlzData& value)
{
    std::string text;
    for (DWORD i = 0; i < value.GetByteCount(); ++i)
        text += static_cast<char>(value[i]);
    return text;
}

// The option numbers of the command bodies and responses by their text.
inline const std::map<std::string, WORD>& AtOptionNumbers()
{
    static const std::map<std::string, WORD> numbers = [] {
        std::map<std::string, WORD> out;
        const CAdvAnlzATCommandSpec& spec = *CAdvAnlzATCommandSpec::GetInstance();
        for (WORD field : {AtCommandBody, AtResponse})
            if (const CFieldOptionArray* options = spec.GetFieldOptions(field))
                for (const SFieldOption* option : *options)
                    out[TextOf(option->m_Lowest)] = option->m_wOptionId;
        return out;
    }();
    return numbers;
}

// The first way the packet decoded from data breaks the rules, or empty:
// - at most CAdvAnlzPacket::MaxFields fields, of the decoder's ids, which
//   the request and response counts add up to; no response flag;
// - every field has an attribute whose start bit is where the field lies
//   and whose length is the field's; the fields joined are the whole data;
// - the command list has one entry per command body, response, unknown
//   command and unexpected response, in their order: the option number of
//   the body (ATA for the answer command A; for a "+" command its own text
//   where that has one, else the name before its "=" or "?") or of the
//   response's text before its parameters, 294 and 295 for NO CARRIER and
//   NO DIALTONE, 21504 and 21508 for unknown data; a lone symbol of
//   " ) * - : @ that a command follows is unknown without an entry;
// - dial parameters, known or not, follow the dial command D;
// - a format is chosen exactly when something was recognised, a lone
//   symbol was unknown or the packet has several elements; 0x8D is recorded exactly when unknown
//   data is there or a command body follows something else than its
//   line's prefix or the command before it (a repeat inside a line), 0x8E
//   exactly when unknown dial parameters are, and no other code.
inline std::string AtPacketFault(const CATCommandPacket& packet, const CAdvAnlzData& data)
{
    const int fields = packet.GetNumberOfFields();
    if (fields > CAdvAnlzPacket::MaxFields)
        return "more fields than a packet holds";
    if (packet.GetNumberOfRequestFields() + packet.GetNumberOfResponseFields() != fields)
        return "counts " + std::to_string(packet.GetNumberOfRequestFields()) + " + " +
               std::to_string(packet.GetNumberOfResponseFields()) + " for " + std::to_string(fields) + " fields";
    if (packet.GetHasResponse() != 0)
        return "response flag set";
    CWordArray list;
    packet.GetCommandList(list);
    INT_PTR entry = 0;
    bool unknown = false;
    bool unknownDial = false;
    bool loneSymbol = false;
    std::string previousText;
    WORD previous = 0;
    DWORD at = 0;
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
        if (id < AtFirstField || id > AtLastField)
            return "field " + std::to_string(n) + " has id " + std::to_string(id);
        if (id == AtCommandBody && previous != AtCommandPrefix && previous != AtCommandBody &&
            previous != AtDialParameters)
            unknown = true;
        CAdvAnlzData value;
        packet.GetFieldData(k, value);
        std::string text = TextOf(value);
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if ((id == AtDialParameters || id == AtUnknownDialParameters) &&
            (previous != AtCommandBody || previousText != "D"))
            return "field " + std::to_string(n) + ": dial parameters without the dial command";
        previous = id;
        previousText = text;
        const auto number = [](const std::string& key) -> WORD {
            const auto it = AtOptionNumbers().find(key);
            return it == AtOptionNumbers().end() ? 0xFFFF : it->second;
        };
        WORD expected = 0;
        switch (id) {
        case AtCommandBody:
            expected = number(text == "A" ? "ATA" : text);
            if (expected == 0xFFFF && !text.empty() && text[0] == '+')
                expected = number(text.substr(0, text.find_first_of("=?")));
            break;
        case AtResponse:
            if (text == "NO CARRIER" || text == "NO DIALTONE")
                expected = text == "NO CARRIER" ? 294 : 295;
            else if (text[0] == '+')
                expected = number(text.substr(0, text.find(':') + 1));
            else
                expected = number(text.substr(0, text.find(' ')));
            break;
        case AtUnknownCommand:
            unknown = true;
            if (n < fields && text.size() == 1 && std::string("\")*-:@").find(text[0]) != std::string::npos &&
                value.GetLength() == 8) {
                loneSymbol = true;
                continue;
            }
            expected = id;
            break;
        case AtUnexpectedResponse:
            expected = id;
            unknown = true;
            break;
        case AtUnknownDialParameters:
            unknownDial = true;
            continue;
        default:
            continue;
        }
        if (entry >= list.GetSize())
            return "no command list entry for field " + std::to_string(n);
        if (list[entry] != expected)
            return "command list entry " + std::to_string(entry) + " is " + std::to_string(list[entry]) + ", not " +
                   std::to_string(expected);
        ++entry;
    }
    if (entry != list.GetSize())
        return "command list entries without their fields";
    CAdvAnlzData joined;
    packet.GetPacketData(joined);
    if (!(joined == data))
        return "the fields joined are not the data";

    const WORD format = packet.GetATPacketFormat();
    if (format != AtNoFormat && format >= AtFormatCount)
        return "format " + std::to_string(format);
    if ((format == AtNoFormat) != (list.GetSize() == 0 && !loneSymbol && format != AtFormatMultiple))
        return "format " + std::to_string(format) + " for " + std::to_string(list.GetSize()) + " entries";
    CWordArray errors;
    packet.GetPErrors(errors);
    bool unexpectedCode = false;
    bool dialCode = false;
    for (INT_PTR i = 0; i < errors.GetSize(); ++i) {
        if (errors[i] == AtErrorUnexpectedField)
            unexpectedCode = true;
        else if (errors[i] == AtErrorUnknownDial)
            dialCode = true;
        else
            return "error code " + std::to_string(errors[i]);
    }
    if (unexpectedCode != unknown)
        return unknown ? "unknown data or a stray command without 0x8D" : "0x8D without unknown data";
    if (dialCode != unknownDial)
        return unknownDial ? "unknown dial parameters without 0x8E" : "0x8E without unknown dial parameters";
    const std::string name = packet.GetRequestName().c_str();
    if (data.GetLength() > 0 && name != "AT Command" && name != "AT Command Response" &&
        name != "AT Command And AT Command Response" && name != "Unexpected Data")
        return "request name \"" + name + "\"";
    return {};
}

// Decodes the input as AT text, whole and cut to a bit count that is not a
// whole number of bytes (the first byte's low three bits say how many bits
// to drop) decoded again into the same packet; the first broken rule, or
// empty.
inline std::string AtInputFault(const BYTE* bytes, size_t size)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(size));
    for (size_t i = 0; i < size; ++i)
        array[static_cast<INT_PTR>(i)] = bytes[i];
    CATCommandPacket packet(array);
    const std::string found = AtPacketFault(packet, CAdvAnlzData(array));
    if (!found.empty() || size == 0 || (bytes[0] & 7) == 0)
        return found;
    const CAdvAnlzData cut(array, static_cast<DWORD>(size * 8 - (bytes[0] & 7)));
    packet.RestructBy(cut);
    return AtPacketFault(packet, cut);
}

} // namespace kelvadectest
