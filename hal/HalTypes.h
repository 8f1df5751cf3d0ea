// Values shared by the classes of the hardware access layer (libvantrel.so).
#pragma once

#include "platform/Types.h"

#include <functional>

// Port types of a board (also the bits of a search port type).
constexpr BYTE ZEM_PORT_SIMULATED = 1;
constexpr BYTE ZEM_PORT_USB = 2;
constexpr BYTE ZEM_PORT_ETHERNET = 4;
constexpr BYTE ZEM_PORT_EPP = 8;
constexpr BYTE ZEM_PORT_SIMULATED2 = 16;
constexpr BYTE ZEM_PORT_REMOTE = 32;

// The identity of a board on its port, passed by value: the port number (USB
// scan index, LPT number 1 to 3, index in a remote server's list) or, for an
// Ethernet board, its IPv4 address (first octet in the lowest byte).
union PortId
{
    DWORD portNumber;
    DWORD ipAddress;
    BYTE bytes[4];
};

inline PortId MakePortId(DWORD value)
{
    PortId id;
    id.portNumber = value;
    return id;
}

// The percentage done of a firmware or FPGA load; the result is not used.
using ZemProgressFunction = int (*)(int percent);

namespace vantrel {

// The layer's pauses (between EEPROM packets, in the parallel-port
// handshake) go through here, so that tests can count them instead of
// waiting. The handler installed before is returned; an empty handler
// sleeps.
using PauseHandler = std::function<void(DWORD milliseconds)>;
PauseHandler SetPauseHandler(PauseHandler handler);
void Pause(DWORD milliseconds);

} // namespace vantrel
