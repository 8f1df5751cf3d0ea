// The simulated USB bus: boards plugged at bus-port paths, put under the USB
// device library (libquasko.so, as the system loaded it by name) in place of
// libusb for as long as a UsbSimulatorScope lives.
//
// Unplugging a board makes its transfers fail and tells the library on a
// thread of its own, as libusb's hotplug events do.
//
// The busy table of every test program is a shared-memory segment of its own
// ("/ostrelva-test-busy-<pid>", removed when the program ends), never the
// user's.
#pragma once

#include "support/boardsim/SimBoard.h"
#include "drivers/usb/QuaskoBackend.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace boardsim {

class SimUsbBus final : public quasko::UsbBackend
{
public:
    SimUsbBus();
    ~SimUsbBus() override;

    void Plug(const std::string& path, std::shared_ptr<SimBoard> board);
    // Removes the board; returns once the library has been told.
    void Unplug(const std::string& path);
    std::shared_ptr<SimBoard> BoardAt(const std::string& path) const;
    int ResetCount() const;
    // Opening the board at path fails as the kernel refuses a user without
    // access to its device node (NodeOf).
    void DenyAccess(const std::string& path, bool deny = true);
    // The device node of a plugged board: "/dev/bus/usb/BBB/DDD", the bus
    // from the path ("2-1.4": 2), the device numbered in plugging order.
    std::string NodeOf(const std::string& path) const;

    // --- the back end -------------------------------------------------------------
    std::vector<quasko::UsbDeviceEntry> Enumerate() override;
    quasko::DeviceHandle Open(const std::string& path, quasko::OpenFailure& failure) override;
    void Close(quasko::DeviceHandle device) override;
    int GetDescriptor(quasko::DeviceHandle device, std::uint8_t type, std::uint8_t index, std::uint8_t* buffer,
                      int length) override;
    int ControlTransfer(quasko::DeviceHandle device, std::uint8_t requestType, std::uint8_t request,
                        std::uint16_t value, std::uint16_t index, std::uint8_t* buffer, std::uint16_t length,
                        unsigned timeoutMs) override;
    quasko::TransferStatus BulkTransfer(quasko::DeviceHandle device, std::uint8_t endpoint, std::uint8_t* buffer,
                                        int length, int* done, unsigned timeoutMs) override;
    bool Reset(quasko::DeviceHandle device) override;
    void SetRemovalHandler(std::function<void(quasko::DeviceHandle)> handler) override;

private:
    struct Opened
    {
        std::string path;
        std::shared_ptr<SimBoard> board;  // the board as it was when opened
    };
    std::shared_ptr<SimBoard> Attached(quasko::DeviceHandle device);

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<SimBoard>> m_boards;
    std::map<quasko::DeviceHandle, Opened> m_open;
    std::map<std::string, int> m_addresses;
    std::set<std::string> m_denied;
    int m_nextAddress = 1;  // 1 is the root hub
    quasko::DeviceHandle m_next = 0;
    int m_resets = 0;
    std::function<void(quasko::DeviceHandle)> m_onRemoved;
};

// Puts the bus under the USB device library, and takes it away again.
class UsbSimulatorScope
{
public:
    explicit UsbSimulatorScope(SimUsbBus& bus);
    ~UsbSimulatorScope();
    UsbSimulatorScope(const UsbSimulatorScope&) = delete;
    UsbSimulatorScope& operator=(const UsbSimulatorScope&) = delete;

    // The library as the system loaded it (for calling it directly).
    void* Library() const { return m_library; }

private:
    void* m_library = nullptr;
};

} // namespace boardsim
