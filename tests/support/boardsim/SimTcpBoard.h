// A simulated board on Ethernet: the board of SimBoard.h behind its own TCP
// server on the command port, one connection at a time (a new one replaces
// the last, as when the computer attaches again).
//
// The board takes the byte stream apart into command packets: packets
// before a command's last are full (1408 bytes); a last packet is as long as
// its opcode's data (SimBoard::CommandDataSize); a load's last packet, whose
// size nothing in the protocol gives, is what arrived with its head (the
// computer sends every packet by itself).
//
// Replies flow back as the board made them, one receive buffer at a time:
// after every full buffer (994 bytes, or 21,030 in the speed-up mode) the
// board sends nothing more until the computer acknowledged it with the
// bytes 00 00; each reply starts a fresh count. Anything else where the
// acknowledgement is due, and an acknowledgement where none is due, are
// kept as errors.
//
// Test code: it shares nothing with the product's packet code.
#pragma once

#include "support/boardsim/SimBoard.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace boardsim {

class SimTcpBoard
{
public:
    // The listening socket is made by the calling thread, in its network
    // namespace, on address:port (port 0: one the system chooses). The board
    // is switched to the Ethernet sizes.
    explicit SimTcpBoard(std::shared_ptr<SimBoard> board, const char* address = "127.0.0.1",
                         std::uint16_t port = 0);
    ~SimTcpBoard();
    SimTcpBoard(const SimTcpBoard&) = delete;
    SimTcpBoard& operator=(const SimTcpBoard&) = delete;

    bool Listening() const { return m_listen >= 0; }
    std::uint16_t Port() const { return m_port; }
    SimBoard& Board() const { return *m_board; }

    // Connections accepted so far.
    int Connections() const;
    // Waits up to 2 s until `count` connections were accepted.
    bool AwaitConnections(int count) const;
    // Acknowledgements received after full buffers.
    int Acknowledgements() const;
    // The board waits for an acknowledgement now.
    bool AwaitingAcknowledgement() const;
    // Departures from the stream's rules ("packet of 0x0B while an
    // acknowledgement is due").
    std::vector<std::string> Errors() const;
    // The board closes the connection (its link goes); returns once it did.
    void DropConnection();

private:
    void Loop();
    void CloseConnection();
    // Takes whole packets and acknowledgements out of the input.
    void TakeInput();
    // Sends what the board has ready, up to the next full buffer.
    void SendReplies();
    bool SendAll(const std::uint8_t* bytes, std::size_t length);

    std::shared_ptr<SimBoard> m_board;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    int m_conn = -1;
    bool m_drop = false;
    std::vector<std::uint8_t> m_input;
    std::size_t m_openData = 0;  // data bytes of the command being put together
    bool m_open = false;
    std::size_t m_sentInBuffer = 0;
    bool m_awaitingAck = false;
    int m_connections = 0;
    int m_acks = 0;
    std::vector<std::string> m_errors;
};

} // namespace boardsim
