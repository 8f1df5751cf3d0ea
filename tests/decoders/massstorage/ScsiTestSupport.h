// Building SCSI commands with their data and reading back what the decoder
// made of them.
#pragma once

#include "ScsiPacketChecks.h"

#include "decoders/massstorage/ScsiProtocolSpec.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvadectest {

using ScsiBytes = std::vector<BYTE>;

// One decoded field: id, where it starts, its length in bits and its value
// (the low 64 bits).
struct FieldSeen
{
    WORD id;
    DWORD length;
    ULONGLONG value;

    bool operator==(const FieldSeen&) const = default;
};

inline void PrintTo(const FieldSeen& f, std::ostream* os)
{
    *os << "{" << f.id << ", " << f.length << " bits, 0x" << std::hex << f.value << std::dec << "}";
}

inline void ScsiToArray(const ScsiBytes& bytes, CByteArray& array)
{
    array.RemoveAll();
    for (BYTE b : bytes)
        array.Add(b);
}

inline CAdvAnlzData ScsiBits(const ScsiBytes& bytes)
{
    CByteArray array;
    ScsiToArray(bytes, array);
    return CAdvAnlzData(array);
}

inline ScsiBytes ScsiJoin(ScsiBytes head, const ScsiBytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The packet of a command and its data, decoded from the bytes as the main
// program does, checked against the rules every packet keeps.
inline CSCSIProtocolPacket ScsiDecode(const ScsiBytes& bytes)
{
    CByteArray array;
    ScsiToArray(bytes, array);
    CSCSIProtocolPacket packet(array);
    const std::string fault = ScsiPacketFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// The fields of one side, in order.
inline std::vector<FieldSeen> ScsiFields(const CReqRespProtocolPacket& packet, FieldSide side)
{
    std::vector<FieldSeen> out;
    const int count = side == RequestSide ? packet.GetNumberOfRequestFields() : packet.GetNumberOfResponseFields();
    for (int k = 1; k <= count; ++k) {
        const BYTE n = packet.GetSideFieldNumber(static_cast<BYTE>(k), side);
        CAdvAnlzData value;
        packet.GetFieldData(n, value);
        out.push_back({packet.GetFieldId(n), value.GetLength(), value.Cast64Bits()});
    }
    return out;
}

// The value of the k-th field (from 1) with the id, as a number; 0 when
// there is none.
inline ULONGLONG ScsiValue(const CProtocolPacket& packet, WORD id, int k = 1)
{
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
        if (packet.GetFieldId(n) == id && --k == 0) {
            CAdvAnlzData value;
            packet.GetFieldData(n, value);
            return value.Cast64Bits();
        }
    }
    return 0;
}

// The number of fields with the id.
inline int ScsiCount(const CProtocolPacket& packet, WORD id)
{
    int count = 0;
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n)
        count += packet.GetFieldId(n) == id;
    return count;
}

// tshark's names of the SPC opcodes (and of the SBC ones it shows for a
// direct-access device), from its value tables; empty when tshark cannot
// be run.
inline std::map<int, std::string> ScsiOpcodeNames(const std::string& tshark)
{
    std::string out;
    std::map<int, std::string> names;
    if (testsupport::RunProgram({tshark, "-G", "values"}, out) != 0)
        return names;
    std::stringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> parts;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            parts.push_back(cell);
        if (parts.size() == 4 && parts[0] == "V" && parts[1] == "scsi.spc.opcode")
            names[std::stoi(parts[2])] = parts[3];
    }
    return names;
}

} // namespace kelvadectest
