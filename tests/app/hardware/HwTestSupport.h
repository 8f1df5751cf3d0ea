// Shared set-up of the hardware interface's tests: a host that writes down
// what the interface and its back-ends tell the program, a clock that counts
// waits instead of sleeping, and the simulated analyzer board reached
// through each back-end the suite knows.
#pragma once

#include "app/hardware/HwHalPort.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/HwInterface.h"
#include "support/TempFolder.h"
#include "support/boardsim/BoardCore.h"
#include "support/boardsim/SimUsbBus.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CZEMDeviceManager;

namespace hwtest {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Board facts and settings as set; everything the program is told, in
// order: "progress <text>", "progress hidden", "wait cursor", "wait cursor
// ended", "close sample file '<path>'", "detached mark cleared",
// "bitstream <name>", "otg selector <n>".
class RecordingHost : public IHwHost
{
public:
    int boardType = 2;
    int boardVariant = 0;
    int otgSelector = 0;
    int hardwareVersion = 0;
    CString systemDataDir;
    BOOL automation = FALSE;
    CString lastBitstream;
    Lines events;

    int GetBoardType() const override { return boardType; }
    int GetBoardVariant() const override { return boardVariant; }
    int GetOtgSelector() const override { return otgSelector; }
    void SetOtgSelector(int selector) override;
    int GetHardwareVersion() const override { return hardwareVersion; }
    CString GetInstallSystemDataDir() const override { return systemDataDir; }
    void SetLastBitstreamName(const CString& name) override;
    void CloseSampleFileBeforeProgramming(const CString& path) override;
    void ClearBoardDetachedMark() override { events.push_back("detached mark cleared"); }
    BOOL IsAutomationMode() const override { return automation; }
    void ShowProgress(const char* text) override { events.push_back(std::string("progress ") + text); }
    void HideProgress() override { events.push_back("progress hidden"); }
    void BeginWaitCursor() override { events.push_back("wait cursor"); }
    void EndWaitCursor() override { events.push_back("wait cursor ended"); }
};

// Time passes only by the waits asked, which are written down.
class FakeClock : public IHwClock
{
public:
    std::vector<DWORD> waits;
    ULONGLONG now = 1000;

    void Wait(DWORD ms) override
    {
        waits.push_back(ms);
        now += ms;
    }
    ULONGLONG Now() override { return now; }
};

// A simulated analyzer board reached through one back-end: the interface
// the product uses, the board core behind the wire, the host and the clock.
class BoardConnection
{
public:
    virtual ~BoardConnection() = default;
    virtual bool Ready() const = 0;
    virtual CHwInterface& Interface() = 0;
    virtual boardsim::BoardCore& Core() = 0;
    RecordingHost& Host() { return m_host; }
    FakeClock& Clock() { return m_clock; }

protected:
    RecordingHost m_host;
    FakeClock m_clock;
};

// A board of the simulator on USB, attached through the device manager and
// a command layer, which the hardware-access-layer back-end owns; the
// interface is of kind 3. The device manager is destroyed with it.
class HalBoard : public BoardConnection
{
public:
    explicit HalBoard(const boardsim::CoreSpec& core = {}, bool highSpeed = true);
    ~HalBoard() override;

    bool Ready() const override { return m_ready; }
    CHwInterface& Interface() override { return m_interface; }
    boardsim::BoardCore& Core() override { return m_board->Core(); }
    CHwHalPort& Port() { return m_port; }
    boardsim::SimBoard& Board() { return *m_board; }
    boardsim::SimUsbBus& Bus() { return m_bus; }
    CZEMDeviceManager* Manager() const;
    // The requests the board received: opcode and data of each command.
    std::vector<std::pair<std::uint8_t, Bytes>> Commands() const;

private:
    testsupport::TempFolder m_folder;
    std::function<void(DWORD)> m_previousPause;
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_scope;
    std::shared_ptr<boardsim::SimBoard> m_board;
    CHwHalPort m_port;
    CHwInterface m_interface;
    bool m_ready = false;
};

// A back-end the board suite runs over.
struct Backend
{
    const char* name;
    std::function<std::unique_ptr<BoardConnection>(const boardsim::CoreSpec&)> connect;
};
std::vector<Backend> Backends();
inline void PrintTo(const Backend& backend, std::ostream* os)
{
    *os << backend.name;
}

} // namespace hwtest
