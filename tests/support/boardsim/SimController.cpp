/*
 * Answers the requests a USB host sends on endpoint 0 of a simulated board. Descriptors are built
 * afresh from the BoardSpec at each request, so a changed spec shows in the next answer. Control
 * requests read the status word, move bytes in and out of a 64 KiB RAM image, or hold and release
 * the CPU. A RAM load is taken only while the CPU is held, so a loader writes 1 to the CPU-reset
 * register, then its data, then 0. Both entry points log the request before judging it, so refused
 * requests are in the log too.
 */
#include "support/boardsim/SimController.h"

#include "support/boardsim/SimBoard.h"

#include <algorithm>
#include <cstdio>

namespace boardsim {

namespace {

constexpr std::uint8_t kBulk = 2;
constexpr std::uint8_t kInterrupt = 3;
constexpr std::uint8_t kNoPipe = 0xFF;
constexpr std::uint8_t kGetStatus = 0x00;
constexpr std::uint8_t kGetDescriptor = 0x06;

// One endpoint of a layout: the pipe it carries (0-3 in the controller's
// order of the pipes) or, for kNoPipe, its own address; a packet size of 0
// is the speed's.
struct LayoutEndpoint
{
    EndpointLayout layout;
    std::uint8_t interface;
    std::uint8_t pipe;
    std::uint8_t address;
    std::uint8_t attributes;
    std::uint16_t maxPacket;
};

// Interface numbers must run from 0 without a gap within a layout, because the descriptor builder
// stops at the first number that has no rows. The last two rows keep 512 bytes at either speed.
constexpr LayoutEndpoint kLayouts[] = {
    {EndpointLayout::Pipes, 0, 0, 0, kBulk, 0},
    {EndpointLayout::Pipes, 0, 1, 0, kBulk, 0},
    {EndpointLayout::Pipes, 0, 2, 0, kBulk, 0},
    {EndpointLayout::Pipes, 0, 3, 0, kBulk, 0},
    {EndpointLayout::InterruptPipesThenBulk, 0, 0, 0, kInterrupt, 0},
    {EndpointLayout::InterruptPipesThenBulk, 0, 1, 0, kInterrupt, 0},
    {EndpointLayout::InterruptPipesThenBulk, 0, 2, 0, kInterrupt, 0},
    {EndpointLayout::InterruptPipesThenBulk, 0, 3, 0, kInterrupt, 0},
    {EndpointLayout::InterruptPipesThenBulk, 1, kNoPipe, 0x03, kBulk, 512},
    {EndpointLayout::InterruptPipesThenBulk, 1, kNoPipe, 0x83, kBulk, 512},
};

// The pipes' endpoint addresses in the order each controller lists them:
// the USB 2.0 controller data out, commands out, data in, replies in; the
// other controller commands out, replies in, data out, data in.
std::uint8_t PipeAddress(const BoardSpec& spec, int pipe)
{
    static constexpr std::uint8_t usb2[4] = {kDataOut, kCommandOut, kDataInFx2, kResponseIn};
    static constexpr std::uint8_t other[4] = {kCommandOut, kResponseIn, kDataOut, kDataInOther};
    return spec.Fx2() ? usb2[pipe] : other[pipe];
}

std::uint8_t Low(unsigned value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t High(unsigned value)
{
    return static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

} // namespace

// Two-byte fields go out low byte first: bcdUSB 0x0200 becomes 0x00, 0x02.
std::vector<std::uint8_t> DeviceDescriptorOf(const BoardSpec& s)
{
    return {18,           1,           Low(s.bcdUSB),    High(s.bcdUSB),    0xFF, 0xFF, 0xFF, 64, Low(s.vendorId),
            High(s.vendorId), Low(s.productId), High(s.productId), Low(s.bcdDevice), High(s.bcdDevice), 1, 2, 0, 1};
}

// Each interface's endpoints are gathered first, since its 9-byte header, which carries their
// count, has to precede them. The configuration header comes last for the same reason: it needs
// the total length. For the Pipes layout that is 9 + 9 + 4 x 7 = 46 bytes.
std::vector<std::uint8_t> ConfigurationDescriptorOf(const BoardSpec& spec)
{
    std::vector<std::uint8_t> interfaces;
    int count = 0;
    for (int number = 0;; ++number) {
        std::vector<std::uint8_t> endpoints;
        int inInterface = 0;
        for (const LayoutEndpoint& e : kLayouts) {
            if (e.layout != spec.layout || e.interface != number)
                continue;
            const std::uint8_t address = e.pipe == kNoPipe ? e.address : PipeAddress(spec, e.pipe);
            const unsigned size = e.maxPacket ? e.maxPacket : static_cast<unsigned>(spec.PacketSize());
            const std::uint8_t interval = e.attributes == kInterrupt ? 1 : 0;
            endpoints.insert(endpoints.end(), {7, 5, address, e.attributes, Low(size), High(size), interval});
            ++inInterface;
        }
        if (inInterface == 0)
            break;
        interfaces.insert(interfaces.end(), {9, 4, static_cast<std::uint8_t>(number), 0,
                                             static_cast<std::uint8_t>(inInterface), 0xFF, 0, 0, 0});
        interfaces.insert(interfaces.end(), endpoints.begin(), endpoints.end());
        ++count;
    }
    const unsigned total = 9 + static_cast<unsigned>(interfaces.size());
    std::vector<std::uint8_t> config = {9, 2, Low(total), High(total), static_cast<std::uint8_t>(count), 1, 0, 0x80, 50};
    config.insert(config.end(), interfaces.begin(), interfaces.end());
    return config;
}

SimController::SimController() : m_ram(0x10000, 0x00) {}

// Copies at most `length` bytes and returns how many. A host that asks for only the first 9 bytes
// of a configuration still reads the full length in bytes 2 and 3 and can ask again. Other
// descriptors give -1 without a protocol error.
int SimController::GetDescriptor(const BoardSpec& spec, std::uint8_t type, std::uint8_t index, std::uint8_t* buffer,
                                 int length)
{
    m_log.push_back(ControlRequest{0x80, kGetDescriptor, static_cast<std::uint16_t>(type << 8 | index), 0,
                                   static_cast<std::uint16_t>(std::clamp(length, 0, 0xFFFF)), {}});
    std::vector<std::uint8_t> bytes;
    if (type == 1)
        bytes = DeviceDescriptorOf(spec);
    else if (type == 2 && index == 0)
        bytes = ConfigurationDescriptorOf(spec);
    else
        return -1;
    const int n = std::min(std::max(length, 0), static_cast<int>(bytes.size()));
    std::copy(bytes.begin(), bytes.begin() + n, buffer);
    return n;
}

int SimController::Control(const BoardSpec& spec, std::uint8_t requestType, std::uint8_t request,
                           std::uint16_t value, std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                           std::vector<std::string>& errors)
{
    const bool in = (requestType & 0x80) != 0;
    // Data is kept only for writes; on a read the buffer is still to be filled.
    m_log.push_back(ControlRequest{requestType, request, value, index, length,
                                   in ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(data, data + length)});
    if (requestType == 0x80 && request == kGetStatus && value == 0 && index == 0) {
        const std::uint8_t status[2] = {Low(spec.usbStatus), High(spec.usbStatus)};
        const int n = std::min<int>(length, 2);
        std::copy(status, status + n, data);
        return n;
    }
    if ((requestType == 0x40 || requestType == 0xC0) && request == kRamRequest && index == 0) {
        const std::uint16_t cpuReset = spec.Fx2() ? kCpuResetUsb2 : kCpuResetFullSpeed;
        // This has to come before the RAM checks, or a running CPU could never be stopped: the
        // load below is refused while it runs. The byte goes to the CPU state and not into m_ram.
        if (!in && value == cpuReset) {
            if (length != 1 || data[0] > 1) {
                errors.push_back("CPU reset write of " + std::to_string(length) + " bytes");
                return -1;
            }
            m_cpuHeld = data[0] == 1;
            m_cpuWrites.push_back(data[0]);
            return 1;
        }
        // The sum is taken as unsigned so that it cannot wrap at 16 bits: 0xFFF0 with 16 bytes
        // gives 0x10000 and fits, with 17 bytes it is refused whole.
        if (static_cast<unsigned>(value) + length > m_ram.size()) {
            errors.push_back("RAM request past the end at " + Hex4(value));
            return -1;
        }
        // Reads need no held CPU.
        if (in) {
            std::copy(m_ram.begin() + value, m_ram.begin() + value + length, data);
            return length;
        }
        if (!m_cpuHeld) {
            errors.push_back("RAM load at " + Hex4(value) + " while the CPU runs");
            return -1;
        }
        std::copy(data, data + length, m_ram.begin() + value);
        return length;
    }
    char text[96];
    std::snprintf(text, sizeof text, "control request 0x%02X 0x%02X value 0x%04X index 0x%04X", requestType, request,
                  value, index);
    errors.push_back(text);
    return -1;
}

} // namespace boardsim
