// Decoded packets as text, for golden files: the inputs of a sample script
// and what each decodes into.
//
//   input 28 02 AA                     (packet data, bytes in order)
//   descriptor 24 02 02 FF: 05 24 06   (type, class, subclass, protocol: data)
//   result 1
//   name "Read"
//   field ID START LENGTH msbleft|lsbleft DATA "name" "description" "abbreviation"
//         [option "..."] [header "..."] [separated]
//     field ...                          (sub-fields two spaces further in)
//   error CODE LINE                      (the engine's list after the decoding)
//   protocol-error CODE "field name"
//
// DATA is the field's value in hexadecimal, most significant digit first,
// "-" when it has no bits. Packets are separated by an empty line.
#pragma once

#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDPacket.h"

#include <sstream>
#include <string>
#include <vector>

namespace asltest {

inline std::string Quoted(const CString& text)
{
    return "\"" + text.str() + "\"";
}

inline void DumpFields(const CUDDPacket& packet, const CFieldArray& fields, CByteArray& path, int depth,
                       std::string& out)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const CField& f = *fields[i];
        path.Add(static_cast<BYTE>(i));
        const CAdvAnlzData data = f.GetSubFieldData();
        const std::string hex = data.GetLength() == 0 ? "-" : data.ToString(RadixHex, BitTextMsbLeft).str();
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + "field " + f.GetId().str() + " " +
               std::to_string(f.GetStartBit()) + " " + std::to_string(f.GetLength()) + " " +
               (f.GetBitOrder() == msbleft ? "msbleft " : "lsbleft ") + hex + " " + Quoted(f.GetName()) + " " +
               Quoted(f.GetDescription()) + " " + Quoted(f.GetAbbreviation());
        const CString option = packet.GetFieldOption(path);
        if (!option.IsEmpty())
            out += " option " + Quoted(option);
        if (!f.GetHeader().IsEmpty())
            out += " header " + Quoted(f.GetHeader());
        if (f.GetViewAsSeparatedTable())
            out += " separated";
        out += "\n";
        DumpFields(packet, f.GetArrayOfSubfields(), path, depth + 1, out);
        path.SetSize(path.GetSize() - 1);
    }
}

inline std::string DumpPacket(int result, const CUDDPacket& packet, const CErrorHandler& errors)
{
    std::string out = "result " + std::to_string(result) + "\nname " + Quoted(packet.GetPacketName()) + "\n";
    CByteArray path;
    DumpFields(packet, packet.GetArrayOfFields(), path, 0, out);
    for (int i = 0; i < errors.GetNumberOfErrors(); ++i)
        out += "error " + std::to_string(errors.GetErrorCode(i)) + " " +
               std::to_string(errors.GetErrorLineNumber(i)) + "\n";
    for (int i = 0; i < packet.GetNumberOfProtocolError(); ++i)
        out += "protocol-error " + std::to_string(packet.GetProtocolErrorCode(i)) + " " +
               Quoted(packet.GetProtocolErrorFieldName(i)) + "\n";
    return out;
}

inline std::vector<BYTE> HexBytes(const std::string& text)
{
    std::vector<BYTE> bytes;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        bytes.push_back(static_cast<BYTE>(std::stoul(word, nullptr, 16)));
    return bytes;
}

inline CAdvAnlzData DataOf(const std::vector<BYTE>& bytes)
{
    CByteArray array;
    for (BYTE b : bytes)
        array.Add(b);
    return CAdvAnlzData(array);
}

// Decodes what one "input" or "descriptor" line asks for and returns that
// line followed by the dump; an empty text for any other line.
inline std::string DecodeLine(CUDDInterpreterEngine& engine, const std::string& line)
{
    CUDDPacket packet;
    int result = 0;
    if (line.rfind("input ", 0) == 0) {
        result = engine.InterpretPacket(DataOf(HexBytes(line.substr(6))), packet);
    } else if (line.rfind("descriptor ", 0) == 0) {
        const size_t colon = line.find(':');
        const std::vector<BYTE> head = HexBytes(line.substr(11, colon - 11));
        if (colon == std::string::npos || head.size() != 4)
            return line + "\n(a descriptor line needs type, class, subclass and protocol before a colon)\n";
        result = engine.InterpretDescriptor(DataOf(HexBytes(line.substr(colon + 1))), packet, head[0], head[1],
                                            head[2], head[3]);
    } else {
        return std::string();
    }
    return line + "\n" + DumpPacket(result, packet, *engine.GetErrorHandler());
}

} // namespace asltest
