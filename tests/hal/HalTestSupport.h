// Shared set-up of the hardware access layer's tests: a simulated USB bus
// and parallel ports under the driver libraries, the layer's pauses counted
// instead of waited, and its logs in a temporary folder.
#pragma once

#include "hal/HalTypes.h"
#include "hal/ZEMLog.h"
#include "support/TempFolder.h"
#include "support/boardsim/SimParallelPort.h"
#include "support/boardsim/SimUsbBus.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <vector>

namespace haltest {

using boardsim::BoardSpec;
using boardsim::SimBoard;

// A board with the USB 2.0 controller at high or full speed.
inline BoardSpec Fx2Board(bool highSpeed)
{
    BoardSpec spec;
    spec.bcdUSB = 0x0200;
    spec.highSpeed = highSpeed;
    for (int i = 0; i < 128; ++i)
        spec.eeprom[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
    return spec;
}

// A full-speed board of the other controller.
inline BoardSpec OtherBoard()
{
    BoardSpec spec = Fx2Board(false);
    spec.bcdUSB = 0x0110;
    spec.bcdDevice = 0x0100;
    return spec;
}

// Records the layer's pauses instead of waiting.
class PauseRecorder
{
public:
    PauseRecorder()
    {
        m_previous = vantrel::SetPauseHandler([this](DWORD ms) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pauses.push_back(ms);
        });
    }
    ~PauseRecorder() { vantrel::SetPauseHandler(std::move(m_previous)); }

    std::vector<DWORD> Pauses() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pauses;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pauses.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<DWORD> m_pauses;
    vantrel::PauseHandler m_previous;
};

// A simulated bus under the USB library, pauses recorded, logs kept in a
// temporary folder.
class UsbFixture : public ::testing::Test
{
protected:
    UsbFixture() : m_scope(m_bus) { CZEMLog::SetDataRoot(m_temp.Root().c_str()); }
    ~UsbFixture() override { CZEMLog::SetDataRoot(nullptr); }

    std::shared_ptr<SimBoard> Plug(const std::string& path, const BoardSpec& spec)
    {
        auto board = std::make_shared<SimBoard>(spec);
        m_bus.Plug(path, board);
        return board;
    }

    // An entry point of the USB library as the system loaded it.
    template <typename F>
    F Quasko(const char* name)
    {
        return reinterpret_cast<F>(dlsym(m_scope.Library(), name));
    }

    // The data the busy table holds for a path (1 when a living process
    // published it).
    int BusyData(const std::string& path, BYTE mac[6], WORD* productId)
    {
        return Quasko<int (*)(const char*, BYTE*, WORD*)>("QuaskoGetBusyDeviceData")(path.c_str(), mac, productId);
    }

    testsupport::TempFolder m_temp;
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_scope;
    PauseRecorder m_pauses;
};

// Simulated parallel ports under the port I/O library.
class PortFixture : public ::testing::Test
{
protected:
    PortFixture() : m_scope(m_ports) { CZEMLog::SetDataRoot(m_temp.Root().c_str()); }
    ~PortFixture() override { CZEMLog::SetDataRoot(nullptr); }

    testsupport::TempFolder m_temp;
    boardsim::SimParallelPort m_ports;
    boardsim::PortSimulatorScope m_scope;
    PauseRecorder m_pauses;
};

} // namespace haltest
