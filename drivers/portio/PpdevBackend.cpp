// The port I/O library's back end over Linux ppdev: LPT n is
// /dev/parport(n-1), claimed for this process alone and run in EPP mode.
// Offsets 0, 1 and 2 are the data, status and control registers (the control
// register's direction bit goes through PPDATADIR); 3 and 4 are EPP address
// and data cycles.
//
// The extended control register of LPT n stands for byte (PS/2) mode of
// /dev/parport(n-1): when this process holds that port, a write of 0x35
// sets the mode through ppdev; a port held by nobody here is left alone
// (the library never claims a port it was not asked to open). A register
// whose device file cannot be opened cannot be opened either.
#include "drivers/portio/PlinvoBackend.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace plinvo {

namespace {

constexpr DWORD kOffsets = 5;
constexpr BYTE kDirectionBit = 0x20;
constexpr PortHandle kControlHandles = PortHandle{1} << 40;
constexpr DWORD kControlOffset = 0x402;
constexpr BYTE kByteMode = 0x35;

class PpdevBackend final : public PortBackend
{
public:
    PortHandle Open(int portNumber) override
    {
        if (portNumber < 1 || portNumber > 3)
            return 0;
        char name[32];
        std::snprintf(name, sizeof name, "/dev/parport%d", portNumber - 1);
        const int fd = ::open(name, O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return 0;
        int mode = IEEE1284_MODE_EPP;
        if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
            ::close(fd);
            return 0;
        }
        ioctl(fd, PPSETMODE, &mode);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ports[fd] = Port{portNumber, 0};
        return static_cast<PortHandle>(fd) + 1;
    }

    PortHandle OpenExtendedControl(int position) override
    {
        if (position < 1 || position > 3)
            return 0;
        char name[32];
        std::snprintf(name, sizeof name, "/dev/parport%d", position - 1);
        if (::access(name, R_OK | W_OK) != 0)
            return 0;
        return kControlHandles + static_cast<PortHandle>(position);
    }

    void Close(PortHandle port) override
    {
        if (port > kControlHandles)
            return;
        const int fd = Fd(port);
        if (fd < 0)
            return;
        ioctl(fd, PPRELEASE);
        ::close(fd);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ports.erase(fd);
    }

    bool Range(PortHandle port, DWORD* base, DWORD* range) override
    {
        if (port > kControlHandles) {
            *range = 1;
            *base = BaseAddress(static_cast<int>(port - kControlHandles)) + kControlOffset;
            return true;
        }
        const int fd = Fd(port);
        if (fd < 0)
            return false;
        *range = kOffsets;
        *base = BaseAddress(PortNumber(fd));
        return true;
    }

    bool Read(PortHandle port, DWORD offset, BYTE* value) override
    {
        const int fd = Fd(port);
        if (fd < 0)
            return false;
        unsigned char byte = 0xFF;
        bool ok = false;
        switch (offset) {
        case 0:
            ok = ioctl(fd, PPRDATA, &byte) == 0;
            break;
        case 1:
            ok = ioctl(fd, PPRSTATUS, &byte) == 0;
            break;
        case 2:
            ok = ioctl(fd, PPRCONTROL, &byte) == 0;
            byte = static_cast<unsigned char>((byte & ~kDirectionBit) | Direction(fd));
            break;
        case 3:
        case 4:
            ok = EppCycle(fd, offset == 3) && ::read(fd, &byte, 1) == 1;
            break;
        default:
            break;
        }
        *value = byte;
        return ok;
    }

    bool Write(PortHandle port, DWORD offset, BYTE value) override
    {
        if (port > kControlHandles)
            return offset == 0 && value == kByteMode && SetByteMode(static_cast<int>(port - kControlHandles));
        const int fd = Fd(port);
        if (fd < 0)
            return false;
        unsigned char byte = value;
        switch (offset) {
        case 0:
            return ioctl(fd, PPWDATA, &byte) == 0;
        case 2: {
            int reverse = (value & kDirectionBit) ? 1 : 0;
            if (ioctl(fd, PPDATADIR, &reverse) != 0)
                return false;
            SetDirection(fd, value & kDirectionBit);
            unsigned char lines = static_cast<unsigned char>(value & 0x0F);
            return ioctl(fd, PPWCONTROL, &lines) == 0;
        }
        case 3:
        case 4:
            return EppCycle(fd, offset == 3) && ::write(fd, &byte, 1) == 1;
        default:
            return false;
        }
    }

private:
    struct Port
    {
        int number;
        BYTE direction;
    };

    static DWORD BaseAddress(int portNumber)
    {
        char name[64];
        std::snprintf(name, sizeof name, "/proc/sys/dev/parport/parport%d/base-addr", portNumber - 1);
        std::ifstream in(name);
        unsigned long value = 0;
        return in >> value ? static_cast<DWORD>(value) : 0;
    }

    // Byte mode on the port this process holds; nothing to do elsewhere.
    bool SetByteMode(int portNumber)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [fd, port] : m_ports) {
            if (port.number == portNumber) {
                int mode = IEEE1284_MODE_BYTE;
                return ioctl(fd, PPSETMODE, &mode) == 0;
            }
        }
        return true;
    }

    static bool EppCycle(int fd, bool address)
    {
        int mode = IEEE1284_MODE_EPP | (address ? IEEE1284_ADDR : 0);
        return ioctl(fd, PPSETMODE, &mode) == 0;
    }

    int Fd(PortHandle port)
    {
        if (port == 0)
            return -1;
        const int fd = static_cast<int>(port - 1);
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ports.count(fd) ? fd : -1;
    }

    int PortNumber(int fd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ports[fd].number;
    }

    BYTE Direction(int fd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ports[fd].direction;
    }

    void SetDirection(int fd, BYTE direction)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ports[fd].direction = direction;
    }

    std::mutex m_mutex;
    std::map<int, Port> m_ports;
};

} // namespace

PortBackend& DefaultBackend()
{
    static PpdevBackend backend;
    return backend;
}

} // namespace plinvo
