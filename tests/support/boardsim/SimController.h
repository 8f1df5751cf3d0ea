// The USB controller of a simulated board: its descriptors, built from a
// table of endpoint layouts; the requests it answers on endpoint 0 (the
// descriptors, GET_STATUS, the vendor request that loads and reads its RAM);
// its 64 KiB RAM, which takes loads only while its CPU is held in reset.
//
// The board's command pipes (and the boot EEPROM they write) are SimBoard's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace boardsim {

struct BoardSpec;

// How a board's endpoints are laid out (the rows of the layout table).
enum class EndpointLayout
{
    // One interface: the four pipes as bulk endpoints of the speed's size.
    Pipes,
    // A first interface with the four pipes as interrupt endpoints (no bulk
    // endpoint), a second with a bulk pair of 512 bytes.
    InterruptPipesThenBulk,
};

// A request on endpoint 0 as the board received it.
struct ControlRequest
{
    std::uint8_t requestType;
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
    std::uint16_t length;
    std::vector<std::uint8_t> data;  // what went to the board
};

// The controller's vendor request that writes (host to device) or reads its
// RAM at wValue, and the CPU-reset register it writes through: 1 holds the
// CPU, 0 lets it run.
constexpr std::uint8_t kRamRequest = 0xA0;
constexpr std::uint16_t kCpuResetFullSpeed = 0x7F92;  // the other controller
constexpr std::uint16_t kCpuResetUsb2 = 0xE600;       // the USB 2.0 controller

std::vector<std::uint8_t> DeviceDescriptorOf(const BoardSpec& spec);
std::vector<std::uint8_t> ConfigurationDescriptorOf(const BoardSpec& spec);

class SimController
{
public:
    SimController();

    // GET_DESCRIPTOR: the bytes answered (at most length), or -1.
    int GetDescriptor(const BoardSpec& spec, std::uint8_t type, std::uint8_t index, std::uint8_t* buffer,
                      int length);
    // Any other request: the bytes moved, or -1 for a stall. Departures from
    // what the controller takes go to errors.
    int Control(const BoardSpec& spec, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                std::uint16_t index, std::uint8_t* data, std::uint16_t length, std::vector<std::string>& errors);

    const std::vector<std::uint8_t>& Ram() const { return m_ram; }
    bool CpuHeld() const { return m_cpuHeld; }
    // The values written to the CPU-reset register, in order.
    const std::vector<std::uint8_t>& CpuResetWrites() const { return m_cpuWrites; }
    const std::vector<ControlRequest>& Log() const { return m_log; }
    void ClearLog() { m_log.clear(); }

private:
    std::vector<std::uint8_t> m_ram;
    bool m_cpuHeld = false;
    std::vector<std::uint8_t> m_cpuWrites;
    std::vector<ControlRequest> m_log;
};

} // namespace boardsim
