// The narrow seam under the port I/O library: opening a port and reading and
// writing its registers, and the extended control register of each port. The library runs over Linux ppdev
// (PpdevBackend.cpp); tests put a board simulator here through
// PlinvoSetBackend.
#pragma once

#include "platform/Types.h"

#include <cstdint>

namespace plinvo {

// A claimed port; 0 is none.
using PortHandle = std::uintptr_t;

class PortBackend
{
public:
    virtual ~PortBackend() = default;

    // Opens LPT `portNumber` (1 to 3) and claims it for this process alone;
    // 0 when it is missing or held elsewhere.
    virtual PortHandle Open(int portNumber) = 0;
    virtual void Close(PortHandle port) = 0;
    // The port's base address and the number of offsets it answers.
    virtual bool Range(PortHandle port, DWORD* base, DWORD* range) = 0;
    virtual bool Read(PortHandle port, DWORD offset, BYTE* value) = 0;
    virtual bool Write(PortHandle port, DWORD offset, BYTE value) = 0;

    // The extended control register of port `position` (1 to 3) as a port
    // of its own, one offset wide (Range, Write at offset 0, Close); 0 when
    // it cannot be opened. A write of 0x35 puts the port in byte (PS/2)
    // mode.
    virtual PortHandle OpenExtendedControl(int position) = 0;
};

// The ppdev back end (one per process).
PortBackend& DefaultBackend();
// The port instructions at the standard bases, for a privileged process
// (DirectBackend.cpp); used instead of ppdev when the environment variable
// OSTRELVA_PORTIO_DIRECT is "1".
PortBackend& DirectPortBackend();

} // namespace plinvo
