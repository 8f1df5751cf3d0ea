// Shared set-up of the hardware interface's tests: a host that writes down
// what the interface and its back-ends tell the program, a clock that counts
// waits instead of sleeping, and the simulated analyzer board reached
// through each back-end the suite knows.
#pragma once

#include "app/hardware/AttachHost.h"
#include "app/hardware/HwHalPort.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwLptPort.h"
#include "app/hardware/HwUsbPort.h"
#include "support/TempFolder.h"
#include "support/boardsim/BoardCore.h"
#include "support/boardsim/SimParallelPort.h"
#include "support/boardsim/SimUsbBus.h"

#include <array>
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
    // Memory reads the board streamed from elsewhere than the caller meant
    // (only a wire whose reads carry no start has any).
    virtual Lines ReadDepartures() const { return {}; }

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

// What the direct USB back-end tells the program, in order: "usb attached",
// "usb detached", "run armed cleared", "status timer stopped", "status
// timer started <ms>", "identity stored", "board <type> <variant>", "busy",
// "not busy", "range <n>", "choose of <n>", "board removed".
class RecordingUsbHost : public IUsbPortHost
{
public:
    BOOL attached = FALSE;
    BOOL selfTestOpen = FALSE;
    BOOL memoryProgress = FALSE;
    BOOL busy = FALSE;
    int steps = 0;
    CString progressText;
    BOOL operationLocked = FALSE;
    std::array<BYTE, 16> identity{};
    int boardType = -1;
    int boardVariant = -1;
    // The answer of the board question; a chooser, when set, answers instead.
    int choice = 0;
    std::function<int(int)> chooser;
    std::function<void()> onRemoved;
    // Called after each progress step with the steps so far.
    std::function<void(int)> onStep;
    Lines events;

    BOOL IsUsbAttached() const override { return attached; }
    void SetUsbAttached(BOOL on) override;
    void ClearRunArmed() override { events.push_back("run armed cleared"); }
    BOOL IsSelfTestOpen() const override { return selfTestOpen; }
    void StopStatusTimer() override { events.push_back("status timer stopped"); }
    void StartStatusTimer(UINT ms) override { events.push_back("status timer started " + std::to_string(ms)); }
    std::array<BYTE, 16> GetBoardIdentity() const override { return identity; }
    void SetBoardIdentity(const std::array<BYTE, 16>& id) override;
    void SetBoardTypeAndVariant(int type, int variant) override;
    BOOL IsMemoryProgress() const override { return memoryProgress; }
    BOOL IsBusy() const override { return busy; }
    void SetBusy(BOOL on) override;
    void SetProgressRange(int maximum) override { events.push_back("range " + std::to_string(maximum)); }
    void StepProgress() override
    {
        ++steps;
        if (onStep)
            onStep(steps);
    }
    CString GetProgressText() const override { return progressText; }
    BOOL IsOperationLocked() const override { return operationLocked; }
    int ChooseBoard(int count) override;
    void OnBoardRemoved() override;
    // The events, without the attached flag's changes.
    Lines Told() const;
};

// The direct USB back-end as the board suite uses it: tells the simulated
// board where each memory read is meant to start, so that a read the board
// would stream from elsewhere is kept (SimBoard::ReadDepartures).
class StartTellingPort : public CHwPort
{
public:
    StartTellingPort(CHwUsbPort& port, boardsim::SimBoard& board, IHwHost* host, IHwClock* clock)
        : CHwPort(0, host, clock), m_port(port), m_board(board)
    {
    }
    int LoadFpga(const CString& path, int speed) override { return m_port.LoadFpga(path, speed); }
    int LoadExpansionFpga(const CString& path) override { return m_port.LoadExpansionFpga(path); }
    BOOL WriteRam(BYTE select, DWORD start, DWORD count, const BYTE* data, const CString& name, BOOL busy,
                  const CString& text) override
    {
        return m_port.WriteRam(select, start, count, data, name, busy, text);
    }
    BOOL ReadRam(BYTE select, DWORD start, DWORD count, BYTE* data, const CString& name, BOOL busy,
                 const CString& text) override
    {
        m_board.ExpectReadStart(select, start);
        return m_port.ReadRam(select, start, count, data, name, busy, text);
    }
    BOOL WriteRegister(BYTE group, DWORD address, BYTE value) override
    {
        return m_port.WriteRegister(group, address, value);
    }
    BOOL ReadRegister(BYTE group, DWORD address, BYTE& value) override
    {
        return m_port.ReadRegister(group, address, value);
    }
    BOOL ReadRegisterSlow(BYTE group, DWORD address, BYTE& value) override
    {
        return m_port.ReadRegisterSlow(group, address, value);
    }
    BOOL WriteCommand(BYTE command) override { return m_port.WriteCommand(command); }
    BOOL ReadStatus(BYTE& status) override { return m_port.ReadStatus(status); }
    BOOL ReadBoardId(BYTE& id) override { return m_port.ReadBoardId(id); }
    BOOL LatchCaptureInfo() override { return m_port.LatchCaptureInfo(); }
    BOOL ReadCaptureInfo(BYTE* record) override { return m_port.ReadCaptureInfo(record); }
    BOOL Attach(int index) override { return m_port.Attach(index); }
    BOOL Detach() override { return m_port.Detach(); }

private:
    CHwUsbPort& m_port;
    boardsim::SimBoard& m_board;
};

// Boards without a network identity on the simulated bus ("1-1", "1-2",
// ...), the first attached through the direct USB back-end as start-up
// detection does it; the interface is of kind 1 and the board's identity is
// stored.
class UsbBoard : public BoardConnection
{
public:
    explicit UsbBoard(const boardsim::CoreSpec& core = {}, int boards = 1, bool tellStarts = true);
    ~UsbBoard() override;

    bool Ready() const override { return m_ready; }
    CHwInterface& Interface() override { return m_interface; }
    boardsim::BoardCore& Core() override { return m_boards[0]->Core(); }
    Lines ReadDepartures() const override { return m_boards[0]->ReadDepartures(); }
    CHwUsbPort& Port() { return *m_port; }
    RecordingUsbHost& UsbHost() { return m_usbHost; }
    boardsim::SimBoard& Board(int i = 0) { return *m_boards[static_cast<size_t>(i)]; }
    std::shared_ptr<boardsim::SimBoard> BoardPtr(int i) { return m_boards[static_cast<size_t>(i)]; }
    boardsim::SimUsbBus& Bus() { return m_bus; }
    static std::string PathOf(int i) { return "1-" + std::to_string(i + 1); }
    // A board with a serial EEPROM of its own (identity bytes from seed).
    static std::shared_ptr<boardsim::SimBoard> MakeBoard(const boardsim::CoreSpec& core, int seed);

private:
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_scope;
    std::vector<std::shared_ptr<boardsim::SimBoard>> m_boards;
    RecordingUsbHost m_usbHost;
    std::unique_ptr<CHwUsbPort> m_port;
    std::unique_ptr<StartTellingPort> m_telling;
    CHwInterface m_interface;
    bool m_ready = false;
};

// An analyzer board behind a simulated parallel port (LPT2 unless said),
// found by the parallel-port back-end's detection over LPT1 to LPT3; the
// interface is of kind 2. The board's protocol errors are checked when it
// goes.
class LptBoard : public BoardConnection
{
public:
    explicit LptBoard(const boardsim::CoreSpec& core = {}, int lpt = 2);
    ~LptBoard() override;

    bool Ready() const override { return m_ready; }
    CHwInterface& Interface() override { return m_interface; }
    boardsim::BoardCore& Core() override { return m_board->Core(); }
    CHwLptPort& Port() { return *m_port; }
    RecordingUsbHost& PortHost() { return m_portHost; }
    boardsim::SimLptBoard& Board() { return *m_board; }
    boardsim::SimParallelPort& Ports() { return m_ports; }

private:
    boardsim::SimParallelPort m_ports;
    boardsim::PortSimulatorScope m_scope;
    std::shared_ptr<boardsim::SimLptBoard> m_board;
    RecordingUsbHost m_portHost;
    std::unique_ptr<CHwLptPort> m_port;
    CHwInterface m_interface;
    bool m_ready = false;
};

// A back-end the board suite runs over.
struct Backend
{
    const char* name;
    std::function<std::unique_ptr<BoardConnection>(const boardsim::CoreSpec&)> connect;
    // Whether a bitstream load reads back the board's configured bit (the
    // direct USB wire starts the board without asking).
    bool checksConfigured = true;
    // Whether a memory read tells the board where it starts (the direct USB
    // wire streams from where the last read stopped).
    bool readsCarryStart = true;
    // What the wire puts after a bitstream's own bytes (the parallel port
    // sends one pad byte).
    Bytes bitstreamTail;
};
std::vector<Backend> Backends();
inline void PrintTo(const Backend& backend, std::ostream* os)
{
    *os << backend.name;
}

// What the attach records in the program.
class TestAttachHost : public IAttachHost
{
public:
    CString deviceText, systemData, cfg;
    int deviceIndex = -100, portNumber = -100;
    BYTE portType = 0xEE;
    WORD productId = 0;
    int boardType = -1, boardVariant = -1;

    void SetDeviceIdText(const CString& text) override { deviceText = text; }
    void SetDeviceIndex(int index) override { deviceIndex = index; }
    void SetPortNumber(int number) override { portNumber = number; }
    int GetPortNumber() const override { return portNumber; }
    void SetPortType(BYTE type) override { portType = type; }
    void SetBoardProductId(WORD id) override { productId = id; }
    void SetBoardTypeAndVariant(int type, int variant) override
    {
        boardType = type;
        boardVariant = variant;
    }
    CString GetUserSystemDataDir() const override { return systemData; }
    CString GetCfgDir() const override { return cfg; }
    CString GetDownloadAddress() const override { return "file:///usr/share/ostrelva/README.md"; }
};

// A user's system-data folder under root with the board list and messages
// the program ships in its "Inf" folder, and an empty "Cfg" folder; the
// host's folders point there.
void MakeUserSystemData(const std::string& root, TestAttachHost& host);

} // namespace hwtest
