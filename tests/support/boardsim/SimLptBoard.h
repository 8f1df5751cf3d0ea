// An analyzer board behind a parallel port, as the main program's
// parallel-port back-end drives it: the board decodes the port's control
// lines and reaches its BoardCore.
//
// Control register bits (as the port writes them):
// - 0x01 and 0x20 together: the transfer frame, driven while both are
//   clear; bit 0x20 is also the direction of the data lines (clear: the
//   port drives them, set: the board does);
// - 0x08 address strobe, driven while clear: inside a frame it latches the
//   data lines as the next of four address bytes (address bits 0-7, 8-15,
//   16-23, then the group);
// - 0x02 data strobe, driven while clear: inside a frame it writes the byte
//   the port put on the data lines to (group, address) and steps the
//   address; outside a frame it is a read cycle: the board puts the byte at
//   (group, address) on its data lines and steps the address;
// - 0x04 command strobe, driven while set: inside a frame it takes the data
//   lines as a command byte.
// The two guard values' bytes as commands (low byte, then high byte) open a
// bitstream load: each byte then written in a frame goes to the FPGA (a
// data strobe without a byte written since the last is a bare clock), and
// the next command ends the load and hands the bytes to the core.
//
// Status register: 0x10 while the FPGA takes bytes during a load (the
// board bitstream's configured bit otherwise), 0x40 run ended, 0x80 clear
// while a sample is ready. Data lines after command 135: 0x01
// configuration done, 0x02 the configuration state.
//
// Departures from the protocol are kept as protocol errors: an address or
// command strobe outside a frame, a read of the data register while the
// port drives the lines, a data write or read cycle without an address,
// an address phase cut short. A board access that fails or is not answered
// makes the port access that caused it fail, as a port whose adapter has
// gone would.
#pragma once

#include "support/boardsim/BoardCore.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace boardsim {

class SimLptBoard
{
public:
    // The guard values that open a bitstream load (board, expansion memory).
    static constexpr std::uint16_t kBoardGuard = 0xB5A3;
    static constexpr std::uint16_t kExpansionGuard = 0xB5E7;

    explicit SimLptBoard(const CoreSpec& spec = {});

    BoardCore& Core() { return m_core; }

    // The n-th FPGA byte from now on (1 the next) and the ones after it
    // leave the status register's 0x10 clear.
    void StatusErrorAtByte(int n);
    // Bare clocks seen during the last load, and whether one is running.
    int LoadClocks() const;
    bool Loading() const;
    std::vector<std::string> ProtocolErrors() const;

    // --- the port's registers (offsets 0 data, 1 status, 2 control) -----------------
    // False when the access reached the board and the board failed it.
    bool Write(std::uint32_t offset, std::uint8_t value);
    bool Read(std::uint32_t offset, std::uint8_t* value);
    // The port was closed: a load or address phase under way is dropped.
    void PortClosed();

private:
    enum class Mode
    {
        Idle,
        Register,   // an address phase set (group, address)
        Commanded,  // a command put something on the data lines
        Loading,    // the FPGA takes bytes
    };
    bool OnControl(std::uint8_t value);
    bool OnCommand(std::uint8_t command);
    bool EndLoad();
    bool Taken(BoardCore::Answer answer) const { return answer == BoardCore::Answer::Done; }
    void Error(const std::string& text);
    std::uint8_t StatusRegister(const CoreSpec& spec) const;

    mutable std::mutex m_mutex;
    BoardCore m_core;
    std::uint8_t m_control = 0x0C;
    std::uint8_t m_data = 0;
    bool m_dataWritten = false;  // a byte written since the last data strobe
    Mode m_mode = Mode::Idle;
    int m_addressBytes = 0;
    std::uint8_t m_address[4] = {};
    std::uint8_t m_group = 0;
    std::uint32_t m_at = 0;
    std::optional<std::uint8_t> m_latched;  // the byte of the last read cycle
    int m_lastCommand = 0;
    std::optional<std::uint16_t> m_guardLow;  // the guard whose low byte came
    std::uint16_t m_loadGuard = 0;
    std::vector<std::uint8_t> m_load;
    int m_clocks = 0;
    bool m_loadFailed = false;
    int m_statusErrorAt = 0;  // 0: none
    std::vector<std::string> m_errors;
};

} // namespace boardsim
