// A simulated board on USB, as the board simulator models it: its identity,
// its 128-byte serial EEPROM, its device descriptor and, on boards with the
// USB 2.0 controller, the controller's boot EEPROM. It answers the command
// packets it receives on its data pipe and the controller's commands on its
// command pipe, checks what it receives, and logs every transfer.
//
// The simulator is test code: it shares nothing with the product's packet
// code, so that it checks it.
#pragma once

#include "drivers/usb/QuaskoBackend.h"

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace boardsim {

struct BoardSpec
{
    std::uint16_t vendorId = 0x2408;
    std::uint16_t productId = 0x0210;
    std::uint16_t bcdDevice = 0x0120;
    // 0x0200 and later: the USB 2.0 controller (its boot EEPROM, its command
    // pipe); earlier: a full-speed board of the other controller.
    std::uint16_t bcdUSB = 0x0200;
    bool highSpeed = true;
    std::uint8_t featureByte = 0;
    std::uint8_t boardId = 0x21;
    std::array<std::uint8_t, 6> mac{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    std::array<std::uint8_t, 128> eeprom{};
    std::vector<std::uint8_t> bootEeprom = std::vector<std::uint8_t>(8192, 0xFF);

    bool Fx2() const { return bcdUSB >= 0x0200; }
    int PacketSize() const { return highSpeed ? 512 : 64; }
};

// Endpoint addresses of the simulated boards.
constexpr std::uint8_t kCommandOut = 0x01;
constexpr std::uint8_t kDataOut = 0x02;
constexpr std::uint8_t kResponseIn = 0x81;
constexpr std::uint8_t kDataInFx2 = 0x86;
constexpr std::uint8_t kDataInOther = 0x82;

class SimBoard
{
public:
    explicit SimBoard(BoardSpec spec = {});

    // --- what the board is and what it received -------------------------------
    BoardSpec Spec() const;
    std::array<std::uint8_t, 128> Eeprom() const;
    std::vector<std::uint8_t> BootEeprom() const;
    std::array<std::uint8_t, 6> Mac() const;

    struct Transfer
    {
        std::uint8_t endpoint;
        std::vector<std::uint8_t> bytes;  // written, or answered
    };
    std::vector<Transfer> Log() const;
    // The writes on one endpoint, in order.
    std::vector<std::vector<std::uint8_t>> Writes(std::uint8_t endpoint) const;
    // Departures from the protocol the board saw ("EEPROM write of 126 bytes").
    std::vector<std::string> ProtocolErrors() const;
    // Product ids programmed with the product-id command, in order.
    std::vector<std::uint16_t> ProgrammedProductIds() const;
    int ClockManagerResets() const;
    // The bytes a raw load delivered.
    std::vector<std::uint8_t> LoadedBytes() const;
    void ClearLog();

    // The board sends these bytes on its data pipe (as one reply).
    void SendData(std::vector<std::uint8_t> bytes);

    // --- faults --------------------------------------------------------------------
    // The next reply arrives in pieces of these sizes (the rest in one).
    void SplitNextReply(std::vector<int> pieces);
    // The next reply lacks its last `missing` bytes.
    void AnswerShort(int missing);
    // No reply comes at all (reads time out).
    void GoSilent(bool silent);
    // The n-th transfer from now (1 the next) fails.
    void FailTransfer(int n);
    // Every write on the data pipe is load data, each answered by a 2-byte
    // word (0 acknowledges).
    void ExpectRawLoad(bool on, std::uint16_t answer = 0);

    // --- the bus side ----------------------------------------------------------
    std::vector<std::uint8_t> DeviceDescriptor() const;
    std::vector<std::uint8_t> ConfigurationDescriptor() const;
    quasko::TransferStatus Out(std::uint8_t endpoint, const std::uint8_t* data, int length);
    quasko::TransferStatus In(std::uint8_t endpoint, std::uint8_t* buffer, int length, int* done);

private:
    bool TakeFault();
    void Reply(std::deque<std::vector<std::uint8_t>>& queue, std::vector<std::uint8_t> bytes);
    void OnDataPacket(const std::uint8_t* packet, int length);
    void OnControllerCommand(const std::uint8_t* data, int length);
    void Error(const std::string& text) { m_errors.push_back(text); }

    mutable std::mutex m_mutex;
    BoardSpec m_spec;
    std::deque<std::vector<std::uint8_t>> m_dataIn;
    std::deque<std::vector<std::uint8_t>> m_responseIn;
    std::vector<Transfer> m_log;
    std::vector<std::string> m_errors;
    std::vector<std::uint16_t> m_programmed;
    std::vector<std::uint8_t> m_eepromWrite;  // an EEPROM write being received
    bool m_eepromWriting = false;
    bool m_productIdOpen = false;
    std::uint16_t m_productIdValue = 0;
    int m_dcmResets = 0;
    std::vector<int> m_split;
    int m_short = 0;
    bool m_silent = false;
    int m_failIn = 0;
    bool m_rawLoad = false;
    std::uint16_t m_rawAnswer = 0;
    std::vector<std::uint8_t> m_loaded;
};

} // namespace boardsim
