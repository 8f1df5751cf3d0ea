// The packet kinds the exerciser's program code tells apart, by PID.
#pragma once

#include "app/model/USBPacket.h"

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

} // namespace exrkinds
