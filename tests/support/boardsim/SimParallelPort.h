// Simulated parallel ports LPT1 to LPT3 with the boards behind them, put
// under the port I/O library (libplinvo.so, as the system loaded it by name)
// in place of ppdev for as long as a PortSimulatorScope lives.
//
// A port has a data register (what the port drives, or, with control bit 5
// set, what the board drives), a status register and a control register.
// Boards identify themselves in one of two handshakes:
// - the first kind drives its identity byte once the control register is
//   written 0xFB and then 0xFF;
// - the second kind latches 0xE1 written to the data register while the
//   port drives the lines, and drives its identity byte after control bit 2
//   has gone high and low again and bit 5 turns the lines round.
// An analyzer board of the main program's parallel-port back-end
// (SimLptBoard) answers a port's registers instead when connected.
// Each port's extended control register opens as a port of its own.
// Every register access is logged.
#pragma once

#include "drivers/portio/PlinvoBackend.h"
#include "support/boardsim/SimLptBoard.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace boardsim {

enum class Handshake
{
    First,
    Second,
};

struct EppBoardSpec
{
    std::uint8_t boardId = 0xA6;
    Handshake handshake = Handshake::First;
};

class SimParallelPort final : public plinvo::PortBackend
{
public:
    SimParallelPort();

    // A board behind LPT n (1 to 3); no board: the data lines float (0xFF).
    void Connect(int lpt, EppBoardSpec board);
    // An analyzer board driven by the port's control lines behind LPT n.
    void ConnectAnalyzer(int lpt, std::shared_ptr<SimLptBoard> board);
    // The extended control register of LPT n cannot be opened.
    void RefuseExtendedControl(int lpt, bool refused);
    // Another program holds the port: it cannot be opened.
    void HoldElsewhere(int lpt, bool held);
    // Bytes the board sends next through the data register.
    void QueueBoardBytes(int lpt, std::vector<std::uint8_t> bytes);

    struct Access
    {
        int lpt;
        bool write;
        std::uint32_t offset;
        std::uint8_t value;
        bool extendedControl = false;  // the port's extended control register
    };
    std::vector<Access> Log() const;
    // The control register values written on a port, in order.
    std::vector<std::uint8_t> ControlWrites(int lpt) const;
    // Bytes written to the data register of a port.
    std::vector<std::uint8_t> DataWrites(int lpt) const;
    bool IsOpen(int lpt) const;
    void ClearLog();

    // --- the back end -------------------------------------------------------------
    plinvo::PortHandle Open(int portNumber) override;
    void Close(plinvo::PortHandle port) override;
    bool Range(plinvo::PortHandle port, std::uint32_t* base, std::uint32_t* range) override;
    bool Read(plinvo::PortHandle port, std::uint32_t offset, std::uint8_t* value) override;
    bool Write(plinvo::PortHandle port, std::uint32_t offset, std::uint8_t value) override;
    plinvo::PortHandle OpenExtendedControl(int position) override;

private:
    struct Port
    {
        std::optional<EppBoardSpec> board;
        bool held = false;
        bool open = false;
        std::uint8_t data = 0;
        std::uint8_t control = 0x0C;
        std::vector<std::uint8_t> controlHistory;
        bool latchedE1 = false;   // second handshake: 0xE1 seen
        bool strobeHigh = false;  // second handshake: bit 2 went high after it
        bool driving = false;     // the board drives its identity byte
        std::deque<std::uint8_t> pending;
        std::shared_ptr<SimLptBoard> analyzer;
        bool ecrRefused = false;
        bool ecrOpen = false;
    };
    // Handles of the extended control registers: this plus the position.
    static constexpr plinvo::PortHandle kEcrHandles = 0x100;
    bool ExtendedControlWrite(plinvo::PortHandle handle, std::uint32_t offset, std::uint8_t value);
    Port* PortOf(plinvo::PortHandle handle);
    void OnControl(Port& port, std::uint8_t value);

    mutable std::mutex m_mutex;
    std::array<Port, 3> m_ports;
    std::vector<Access> m_log;
};

// Puts the ports under the port I/O library, and takes them away again.
class PortSimulatorScope
{
public:
    explicit PortSimulatorScope(SimParallelPort& ports);
    ~PortSimulatorScope();
    PortSimulatorScope(const PortSimulatorScope&) = delete;
    PortSimulatorScope& operator=(const PortSimulatorScope&) = delete;

private:
    void* m_library = nullptr;
};

} // namespace boardsim
