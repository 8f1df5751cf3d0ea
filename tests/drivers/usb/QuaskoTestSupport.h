// The USB device library as the system loads it by name, over the board
// simulator: its entry points looked up one by one, and a fixture with a
// simulated bus under the library.
#pragma once

#include "drivers/usb/Quasko.h"

#include "support/boardsim/SimUsbBus.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quaskotest {

using boardsim::BoardSpec;
using boardsim::SimBoard;
using Bytes = std::vector<std::uint8_t>;

struct Api
{
    explicit Api(void* library)
    {
#define OST_BIND(name) name = reinterpret_cast<decltype(name)>(dlsym(library, "Quasko" #name))
        OST_BIND(Search);
        OST_BIND(GetUSBDeviceFileName);
        OST_BIND(AttachDevice);
        OST_BIND(Attach);
        OST_BIND(Detach);
        OST_BIND(Read);
        OST_BIND(Write);
        OST_BIND(GetBusyDeviceData);
        OST_BIND(SetBusyDeviceData);
        OST_BIND(Reset);
        OST_BIND(LockDevice);
        OST_BIND(UnlockDevice);
        OST_BIND(InterfaceIsUSB2);
        OST_BIND(InterfaceIsFX2Chip);
        OST_BIND(GetDeviceDescriptor);
        OST_BIND(GetConfigSize);
        OST_BIND(GetConfig);
        OST_BIND(ReadDeviceStatus);
        OST_BIND(ResetDevice);
        OST_BIND(GetDriverVersion);
        OST_BIND(DoEP0ControlTransfer);
        OST_BIND(DownloadFirmware);
        OST_BIND(DownloadFx2ChipFirmware);
        OST_BIND(Fx2ChipXilinxProgram);
        OST_BIND(Fx2ChipXilinxVersion);
        OST_BIND(SetBackend);
        OST_BIND(GetLastError);
#undef OST_BIND
        PropPages = reinterpret_cast<decltype(PropPages)>(dlsym(library, "EnumPropPages"));
    }
    decltype(&QuaskoSearch) Search;
    decltype(&QuaskoGetUSBDeviceFileName) GetUSBDeviceFileName;
    decltype(&QuaskoAttachDevice) AttachDevice;
    decltype(&QuaskoAttach) Attach;
    decltype(&QuaskoDetach) Detach;
    decltype(&QuaskoRead) Read;
    decltype(&QuaskoWrite) Write;
    decltype(&QuaskoGetBusyDeviceData) GetBusyDeviceData;
    decltype(&QuaskoSetBusyDeviceData) SetBusyDeviceData;
    decltype(&QuaskoReset) Reset;
    decltype(&QuaskoLockDevice) LockDevice;
    decltype(&QuaskoUnlockDevice) UnlockDevice;
    decltype(&QuaskoInterfaceIsUSB2) InterfaceIsUSB2;
    decltype(&QuaskoInterfaceIsFX2Chip) InterfaceIsFX2Chip;
    decltype(&QuaskoGetDeviceDescriptor) GetDeviceDescriptor;
    decltype(&QuaskoGetConfigSize) GetConfigSize;
    decltype(&QuaskoGetConfig) GetConfig;
    decltype(&QuaskoReadDeviceStatus) ReadDeviceStatus;
    decltype(&QuaskoResetDevice) ResetDevice;
    decltype(&QuaskoGetDriverVersion) GetDriverVersion;
    decltype(&QuaskoDoEP0ControlTransfer) DoEP0ControlTransfer;
    decltype(&QuaskoDownloadFirmware) DownloadFirmware;
    decltype(&QuaskoDownloadFx2ChipFirmware) DownloadFx2ChipFirmware;
    decltype(&QuaskoFx2ChipXilinxProgram) Fx2ChipXilinxProgram;
    decltype(&QuaskoFx2ChipXilinxVersion) Fx2ChipXilinxVersion;
    decltype(&QuaskoSetBackend) SetBackend;
    decltype(&QuaskoGetLastError) GetLastError;
    decltype(&::EnumPropPages) PropPages;

    // The code of the calling thread's last failure, and its text.
    std::pair<int, std::string> LastError() const
    {
        char text[512] = {};
        const int code = GetLastError(text, sizeof text);
        return {code, text};
    }
};

// A board of the USB 2.0 controller (bcdUSB 0x0200) or of the other one
// (0x0110).
inline BoardSpec Board(bool fx2, bool highSpeed = false, std::uint16_t vendor = 0x2408)
{
    BoardSpec spec;
    spec.bcdUSB = fx2 ? 0x0200 : 0x0110;
    spec.highSpeed = highSpeed;
    spec.vendorId = vendor;
    return spec;
}

// The descriptor sets the library's speed and chip tests are tried on.
struct DescriptorSet
{
    const char* name;
    std::uint16_t bcdUSB;
    bool highSpeed;
    boardsim::EndpointLayout layout;
};

inline BoardSpec BoardOf(const DescriptorSet& set)
{
    BoardSpec spec = Board(set.bcdUSB >= 0x0200, set.highSpeed);
    spec.bcdUSB = set.bcdUSB;
    spec.layout = set.layout;
    return spec;
}

constexpr DescriptorSet kDescriptorSets[] = {
    {"OtherFullSpeed", 0x0110, false, boardsim::EndpointLayout::Pipes},
    {"OtherBulkInSecondInterface", 0x0110, false, boardsim::EndpointLayout::InterruptPipesThenBulk},
    {"Usb2HighSpeed", 0x0200, true, boardsim::EndpointLayout::Pipes},
    {"Usb2FullSpeed", 0x0200, false, boardsim::EndpointLayout::Pipes},
    {"Usb2InterruptFirst", 0x0200, false, boardsim::EndpointLayout::InterruptPipesThenBulk},
};

class QuaskoFixture : public ::testing::Test
{
protected:
    QuaskoFixture() : m_scope(m_bus), q(m_scope.Library()) {}

    std::shared_ptr<SimBoard> Plug(const std::string& path, const BoardSpec& spec)
    {
        auto board = std::make_shared<SimBoard>(spec);
        m_bus.Plug(path, board);
        return board;
    }

    // Plugs a board at `path` and attaches it; the board is detached and
    // unplugged when the test ends (the test leaves *device attached).
    std::shared_ptr<SimBoard> PlugAttached(const std::string& path, const BoardSpec& spec, void** device)
    {
        auto board = Plug(path, spec);
        EXPECT_EQ(q.AttachDevice(device, path.c_str(), nullptr), 1) << path;
        m_attached.push_back({path, *device});
        return board;
    }

    void TearDown() override
    {
        for (auto& [path, device] : m_attached) {
            q.Detach(&device);
            m_bus.Unplug(path);
        }
    }

    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_scope;
    Api q;
    std::vector<std::pair<std::string, void*>> m_attached;
};

} // namespace quaskotest
