// The port I/O library's direct back end: the processor's port input and
// output instructions at the standard bases of LPT1 to LPT3 (0x378, 0x278,
// 0x3BC), for ports the kernel's ppdev driver does not serve. The process
// needs the privilege to use I/O ports (root); without it, or on a
// processor without port instructions, no port opens. Chosen only when the
// environment asks for it (OSTRELVA_PORTIO_DIRECT=1).
//
// Offsets 0 to 4 are the data, status and control registers and the EPP
// address and data registers; the extended control register lies at the
// base plus 0x402.
#include "drivers/portio/PlinvoBackend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define OST_PORT_INSTRUCTIONS 1
#endif

namespace plinvo {

namespace {

constexpr DWORD kBases[3] = {0x378, 0x278, 0x3BC};
constexpr DWORD kOffsets = 5;
constexpr DWORD kControlOffset = 0x402;
// Handles: the port number, or this plus the port number for its extended
// control register.
constexpr PortHandle kControlHandles = 0x10;

#ifdef OST_PORT_INSTRUCTIONS

class DirectBackend final : public PortBackend
{
public:
    PortHandle Open(int portNumber) override
    {
        if (portNumber < 1 || portNumber > 3 || ioperm(kBases[portNumber - 1], kOffsets, 1) != 0)
            return 0;
        return static_cast<PortHandle>(portNumber);
    }

    PortHandle OpenExtendedControl(int position) override
    {
        if (position < 1 || position > 3 || ioperm(kBases[position - 1] + kControlOffset, 1, 1) != 0)
            return 0;
        return kControlHandles + static_cast<PortHandle>(position);
    }

    void Close(PortHandle port) override
    {
        DWORD base = 0;
        DWORD range = 0;
        if (Range(port, &base, &range))
            ioperm(base, range, 0);
    }

    bool Range(PortHandle port, DWORD* base, DWORD* range) override
    {
        if (port >= 1 && port <= 3) {
            *base = kBases[port - 1];
            *range = kOffsets;
            return true;
        }
        if (port > kControlHandles && port <= kControlHandles + 3) {
            *base = kBases[port - kControlHandles - 1] + kControlOffset;
            *range = 1;
            return true;
        }
        return false;
    }

    bool Read(PortHandle port, DWORD offset, BYTE* value) override
    {
        DWORD base = 0;
        DWORD range = 0;
        if (!Range(port, &base, &range) || offset >= range)
            return false;
        *value = inb(static_cast<unsigned short>(base + offset));
        return true;
    }

    bool Write(PortHandle port, DWORD offset, BYTE value) override
    {
        DWORD base = 0;
        DWORD range = 0;
        if (!Range(port, &base, &range) || offset >= range)
            return false;
        outb(value, static_cast<unsigned short>(base + offset));
        return true;
    }
};

#else

// No port instructions: nothing opens.
class DirectBackend final : public PortBackend
{
public:
    PortHandle Open(int) override { return 0; }
    PortHandle OpenExtendedControl(int) override { return 0; }
    void Close(PortHandle) override {}
    bool Range(PortHandle, DWORD*, DWORD*) override { return false; }
    bool Read(PortHandle, DWORD, BYTE*) override { return false; }
    bool Write(PortHandle, DWORD, BYTE) override { return false; }
};

#endif

} // namespace

PortBackend& DirectPortBackend()
{
    static DirectBackend backend;
    return backend;
}

} // namespace plinvo
