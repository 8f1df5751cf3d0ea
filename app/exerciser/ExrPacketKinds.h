// The packet kinds the exerciser's program code tells apart, by PID.
#pragma once

#include "app/model/USBPacket.h"
#include "platform/CString.h"

#include <charconv>
#include <cstring>

namespace exrkinds {

inline bool IsToken(int pid)
{
    return pid == CUSBPacket::PidOut || pid == CUSBPacket::PidPing || pid == CUSBPacket::PidIn ||
           pid == CUSBPacket::PidSetup;
}

inline bool IsHandshake(int pid)
{
    return pid == CUSBPacket::PidAck || pid == CUSBPacket::PidNyet || pid == CUSBPacket::PidNak ||
           pid == CUSBPacket::PidStall;
}

inline bool IsData(int pid)
{
    return pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1 || pid == CUSBPacket::PidData2 ||
           pid == CUSBPacket::PidMData;
}

// The PID of a packet record; -1 for a bus event or null.
inline int PidOf(const CUSBPacket* record)
{
    return record && record->IsPacket() ? record->GetPid() : -1;
}

// A number as decimal text.
inline CString DecimalText(unsigned value)
{
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return CString(text, static_cast<int>(end - text));
}

// Sets a field of a packet to a value as its decimal text does: a header
// field directly (its don't-care bits cleared), any other through the text.
inline void SetFieldValue(CUSBPacket* packet, int field, unsigned value)
{
    if (!packet->SetFieldValue(field, value))
        packet->SetFieldText(field, DecimalText(value), 0);
}

} // namespace exrkinds
