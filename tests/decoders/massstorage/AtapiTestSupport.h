// Decoding ATAPI commands with their data and reading back single fields.
#pragma once

#include "AtapiPacketChecks.h"
#include "ScsiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvadectest {

// The packet of a command and its data, decoded from the bytes as the main
// program does, checked against the rules every packet keeps.
inline CATAPIPacket AtapiDecode(const ScsiBytes& bytes)
{
    CByteArray array;
    ScsiToArray(bytes, array);
    CATAPIPacket packet(array);
    const std::string fault = AtapiPacketFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// The k-th field (from 1) with the id: its length and value; an id of 0
// when there is none.
inline FieldSeen FieldOf(const CProtocolPacket& packet, WORD id, int k = 1)
{
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
        if (packet.GetFieldId(n) == id && --k == 0) {
            CAdvAnlzData value;
            packet.GetFieldData(n, value);
            return {id, value.GetLength(), value.Cast64Bits()};
        }
    }
    return {0, 0, 0};
}

} // namespace kelvadectest
