// The USB side of a simulated board without a network identity (no MAC in
// its EEPROM): it answers the main program's direct packets instead of the
// command protocol, and reaches the same board core.
//
// - 11-byte packets on the command endpoint: address (u32), value (u32),
//   group (u8), operation (u16), little-endian.
// - One-byte answers on the reply endpoint (identity, register, slow read
//   after its second packet, status).
// - Bulk data on the data endpoints: memory writes and bitstreams out; the
//   capture information (a leading byte and 62 bytes) and memory reads in.
//   A memory read streams a leading byte and the data, padded to whole
//   64-byte packets.
// - A memory read carries no start: it streams from where the memory's read
//   position stands (the select code picks the memory and its window, a
//   write sets the position to its start, each read advances it). A test
//   may tell where the caller meant to read (ExpectReadStart); a read whose
//   start differs from the position is kept as a departure, and the bytes
//   come from where the caller meant them so the rest of a test still runs.
// - The capture information: a request latches the block (command 180) and
//   sends it. Asked while the run-control word asks for an upload, the
//   request sends the block it holds first and then latches, so the first
//   page descriptor comes with the next read of the data pipe; each such
//   read gets the block and moves on to the next descriptor (the core's
//   upload model), so the caller drops the request's own answer.
// - Bitstreams come between a begin packet, whose guard value the board
//   checks, and an end packet; the bytes then reach the core.
//
// Departures from the protocol are kept as errors (the board's own list).
#pragma once

#include "drivers/usb/QuaskoBackend.h"
#include "support/boardsim/BoardCore.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace boardsim {

// The guard values the board's firmware takes a bitstream behind.
constexpr std::uint16_t kDirectBoardGuard = 0xB5A3;
constexpr std::uint16_t kDirectExpansionGuard = 0xB5E7;

class SimDirectUsb
{
public:
    explicit SimDirectUsb(BoardCore& core) : m_core(core) {}

    quasko::TransferStatus OnCommand(const std::uint8_t* data, int length, std::vector<std::string>& errors);
    quasko::TransferStatus OnData(const std::uint8_t* data, int length, std::vector<std::string>& errors);
    quasko::TransferStatus ReadAnswer(std::uint8_t* buffer, int length, int* done);
    quasko::TransferStatus ReadData(std::uint8_t* buffer, int length, int* done);
    // The board was opened anew: nothing of an earlier exchange is pending.
    void Reset();

    void ExpectReadStart(std::uint8_t select, std::uint32_t start) { m_expected = Expected{select, start}; }
    // "read of select 1 from 8 while the stream stands at 1".
    const std::vector<std::string>& ReadDepartures() const { return m_departures; }
    // Whole packets of the streams and the packets each command sent.
    std::uint64_t StreamedBytes() const { return m_streamed; }

private:
    struct Expected
    {
        std::uint8_t select;
        std::uint32_t start;
    };
    struct Stream
    {
        std::uint8_t lead = 0;
        std::uint8_t group = 0;
        std::uint32_t start = 0;
        std::uint64_t data = 0;  // data bytes after the leading byte
        std::uint64_t total = 0;  // on the wire, padded
        std::uint64_t at = 0;
        std::vector<std::uint8_t> bytes;  // when not a memory read
    };
    void Answer(std::uint8_t value) { m_answers.push_back(value); }
    // The capture-information block as it stands, behind the leading byte.
    Stream CaptureInfoStream() const;
    bool Admit(BoardCore::Answer answer, quasko::TransferStatus& status);

    BoardCore& m_core;
    std::vector<std::uint8_t> m_answers;
    std::optional<Stream> m_stream;
    std::map<std::uint8_t, std::uint32_t> m_readPosition;
    std::optional<Expected> m_expected;
    std::vector<std::string> m_departures;
    // A slow read begun: its target.
    bool m_slowOpen = false;
    std::uint8_t m_slowGroup = 0;
    std::uint32_t m_slowAddress = 0;
    // What the data endpoint's writes carry.
    enum class Out
    {
        None,
        Memory,
        BoardBitstream,
        ExpansionBitstream,
    } m_out = Out::None;
    std::uint8_t m_memory = 0;
    std::uint32_t m_memoryAt = 0;
    std::vector<std::uint8_t> m_bitstream;
    std::uint64_t m_streamed = 0;
};

} // namespace boardsim
