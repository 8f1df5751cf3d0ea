// A simulated board on USB, as the board simulator models it: its identity,
// its 128-byte serial EEPROM, its USB controller (descriptors, requests on
// endpoint 0 and RAM, SimController.h) and, on boards with the USB 2.0
// controller, the controller's 8,192-byte boot EEPROM, written by 0xF1
// packets on its command pipe; and the analyzer behind
// it with every board command of the command protocol: FPGA and processor
// loads, status and configuration, memory settings, memory and RAM status,
// memory dumps, the performance-analysis registers, the exerciser's single
// and burst data (echoing the address), the pattern generator and the
// general register and memory reads and writes, which reach the analyzer
// board core (BoardCore.h): its registers, commands, status and memories.
//
// Commands arrive as packets {opcode, position flag, data} on the data pipe
// (flag 2 the last or only packet, 0 the first of several, 1 a middle one),
// every packet but a command's last exactly the packet size of the speed. The
// board checks what it receives (flags, packet sizes, the data size of each
// opcode, a command sent while a reply is still unread) and answers in
// packets of a 2-byte head and data. Every departure is kept as a protocol
// error, every transfer in the log.
//
// A read that asks less than the board's next packet holds, with a length
// that is not a whole number of packets, fails as USB does (the packet does
// not fit): so a reply longer than asked is seen by the reader.
//
// The simulator is test code: it shares nothing with the product's packet
// code, so that it checks it.
#pragma once

#include "drivers/usb/QuaskoBackend.h"
#include "support/boardsim/BoardCore.h"
#include "support/boardsim/SimController.h"
#include "support/boardsim/SimDirectUsb.h"
#include "support/boardsim/SimJtag.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace boardsim {

// Endpoint addresses of the simulated boards.
constexpr std::uint8_t kCommandOut = 0x01;
constexpr std::uint8_t kDataOut = 0x02;
constexpr std::uint8_t kResponseIn = 0x81;
constexpr std::uint8_t kDataInFx2 = 0x86;
constexpr std::uint8_t kDataInOther = 0x82;

struct BoardSpec
{
    std::uint16_t vendorId = 0x2408;
    std::uint16_t productId = 0x0210;
    std::uint16_t bcdDevice = 0x0120;
    // 0x0200 and later: the USB 2.0 controller (its boot EEPROM, its command
    // pipe); earlier: a full-speed board of the other controller.
    std::uint16_t bcdUSB = 0x0200;
    bool highSpeed = true;
    EndpointLayout layout = EndpointLayout::Pipes;
    std::uint16_t usbStatus = 0x0000;  // the controller's GET_STATUS word
    std::uint8_t featureByte = 0;
    std::uint8_t boardId = 0x21;
    std::array<std::uint8_t, 6> mac{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    std::array<std::uint8_t, 128> eeprom{};
    std::vector<std::uint8_t> bootEeprom = std::vector<std::uint8_t>(8192, 0xFF);

    // --- the analyzer: what its commands answer, and what they changed ----------
    std::uint16_t deviceStatus = 0x0002;
    std::array<std::uint8_t, 10> deviceConfig{0x34, 0x12, 1, 2, 3, 4, 5, 6, 7, 8};
    std::array<std::uint8_t, 42> memoryStatus{};
    std::array<std::uint8_t, 32> ramStatusR{};
    std::array<std::uint8_t, 32> ramStatusT{};
    int ramStatusSize = 32;  // an older board answers 24 bytes
    std::array<std::array<std::uint8_t, 62>, 2> upStream{};
    std::array<std::array<std::uint8_t, 62>, 2> downStream{};
    std::array<std::uint8_t, 62> analyzerInfo{};
    std::uint32_t spartanVersion = 0x00030201;
    std::uint16_t mcsVersion = 0x0107;
    std::uint32_t busInfo = 0x00000480;
    std::uint16_t ptrnGenStatus = 0x0005;
    int ptrnGenRowSize = 4;
    // The byte count GetRealDumpSize answers: entries x 8 unless set.
    std::optional<std::uint32_t> realDumpSize;

    std::array<std::vector<std::uint8_t>, 2> fpga;      // loaded through 0x03 and 0x59
    std::array<std::vector<std::uint8_t>, 2> program;   // loaded through 0x05 and 0x57
    std::vector<std::uint8_t> unusedLoad;               // 0xFE
    std::vector<std::uint8_t> ptrnGenHost;
    std::vector<std::uint8_t> ptrnGenDevice;
    std::array<std::uint8_t, 6> ptrnGenSetting{};
    std::array<std::uint16_t, 2> fpgaId{};
    std::array<std::uint8_t, 2> virtexBus{};
    std::array<std::uint8_t, 8> memorySetting{};
    std::uint16_t controlRegister = 0;
    std::array<std::uint8_t, 6> timeInterval{};
    std::uint16_t frequency = 0;
    std::uint16_t virtexSwitch = 0;
    bool running = false;
    int resets = 0;
    std::array<std::uint8_t, 256> exerciserMemory{};

    // A board on Ethernet (behind SimTcpBoard.h): command packets of 1408
    // bytes; reply packets of 994, or 1402 when the board announces the
    // speed-up mode (feature byte 1); after every full reply buffer (one
    // packet, or 15 in the speed-up mode) it waits for the acknowledgement.
    bool ethernet = false;

    // A board without a MAC in its EEPROM has no network identity: it
    // answers the main program's direct packets (SimDirectUsb.h) instead of
    // the command protocol.
    bool macInEeprom = true;

    bool Fx2() const { return bcdUSB >= 0x0200; }
    int PacketSize() const { return highSpeed ? 512 : 64; }
    bool SpeedUp() const { return ethernet && featureByte == 1; }
    int CommandPacketSize() const { return ethernet ? 1408 : PacketSize(); }
    int ReplyPacketSize() const { return ethernet ? (SpeedUp() ? 1402 : 994) : PacketSize(); }
    int ReplyBufferSize() const { return SpeedUp() ? 15 * 1402 : ReplyPacketSize(); }
    std::uint8_t DataIn() const { return Fx2() ? kDataInFx2 : kDataInOther; }
};

class SimBoard
{
public:
    explicit SimBoard(BoardSpec spec = {}, CoreSpec core = {});

    // The byte of the board's memory at a byte offset (entry x 16 + byte):
    // what a dump returns; a debug dump returns it XOR 0xA5.
    static std::uint8_t MemoryByte(std::uint64_t offset);
    // A byte of the general space never written.
    static std::uint8_t GeneralByte(std::uint32_t group, std::uint32_t address)
    {
        return BoardCore::FreshByte(group, address);
    }
    // The analyzer board core that the general reads and writes reach.
    BoardCore& Core() { return *m_core; }

    // --- what the board is and what it received -------------------------------
    BoardSpec Spec() const;
    std::array<std::uint8_t, 128> Eeprom() const;
    std::vector<std::uint8_t> BootEeprom() const;
    std::array<std::uint8_t, 6> Mac() const;
    // Changes the board (its answers or its state) under its lock.
    void Edit(const std::function<void(BoardSpec&)>& change);
    // Bytes of the general space, as a general read gives them.
    std::vector<std::uint8_t> General(std::uint32_t group, std::uint32_t address, std::size_t count) const;

    struct Transfer
    {
        std::uint8_t endpoint;
        std::vector<std::uint8_t> bytes;  // written, or answered
    };
    std::vector<Transfer> Log() const;
    // The writes on one endpoint, in order.
    std::vector<std::vector<std::uint8_t>> Writes(std::uint8_t endpoint) const;
    // Whole commands of the command protocol, as the board put them together
    // from their packets.
    struct Command
    {
        std::uint8_t opcode;
        std::vector<std::uint8_t> data;
    };
    std::vector<Command> Commands() const;
    // Departures from the protocol the board saw ("EEPROM write of 126 bytes").
    std::vector<std::string> ProtocolErrors() const;
    // Product ids programmed with the product-id command, in order.
    std::vector<std::uint16_t> ProgrammedProductIds() const;
    int ClockManagerResets() const;
    // The bytes a raw load delivered.
    std::vector<std::uint8_t> LoadedBytes() const;
    // The controller: its RAM, whether its CPU is held, the values written
    // to its CPU-reset register, the requests on endpoint 0.
    std::vector<std::uint8_t> Ram() const;
    bool CpuHeld() const;
    std::vector<std::uint8_t> CpuResetWrites() const;
    std::vector<ControlRequest> ControlLog() const;
    // Forgets the transfers, commands, requests on endpoint 0 and protocol
    // errors seen so far, and the core's accesses.
    void ClearLog();
    // Keep every transfer and command in the log (on by default); off for
    // long runs, which then allocate nothing per command.
    void KeepLog(bool keep);

    // The USB 2.0 controller's JTAG firmware (SimJtag.h), which takes the
    // JTAG byte code and the version query on the command pipe: a copy of it,
    // and changes to it under the board's lock.
    Fx2JtagFirmware Jtag() const;
    void EditJtag(const std::function<void(Fx2JtagFirmware&)>& change);

    // The board sends these bytes on its data pipe (as one reply).
    void SendData(std::vector<std::uint8_t> bytes);
    // Replies on the data pipe read to their end so far.
    int RepliesEnded() const;
    // The data bytes a command of this opcode carries when the protocol
    // fixes them (the opcode's size, or the data a general write request
    // announced); nothing for loads, whose size only their packets tell.
    std::optional<std::size_t> CommandDataSize(std::uint8_t opcode) const;

    // --- a board without a network identity (SimDirectUsb.h) -------------------------
    bool Direct() const { return m_direct != nullptr; }
    // Where the caller of the next memory read means it to start.
    void ExpectReadStart(std::uint8_t select, std::uint32_t start);
    // Memory reads that did not start where the board's stream stood.
    std::vector<std::string> ReadDepartures() const;

    // --- faults --------------------------------------------------------------------
    // The next reply arrives in pieces of these sizes (the rest in one).
    void SplitNextReply(std::vector<int> pieces);
    // The next reply lacks its last `missing` bytes.
    void AnswerShort(int missing);
    // The next reply carries `extra` bytes more data than the command asks.
    void AnswerLong(int extra);
    // The exerciser's replies echo another address than asked.
    void EchoWrongAddress(bool wrong);
    // No reply comes at all (reads time out).
    void GoSilent(bool silent);
    // The n-th transfer from now (1 the next) fails: bulk transfers and
    // requests on endpoint 0 other than GET_DESCRIPTOR count.
    void FailTransfer(int n);
    // Every write on the data pipe is load data, each answered by a 2-byte
    // word (0 acknowledges).
    void ExpectRawLoad(bool on, std::uint16_t answer = 0);

    // --- the bus side ----------------------------------------------------------
    // The board was opened anew (attached after a removal or a power cycle):
    // nothing of an earlier exchange is pending.
    void OnOpened();
    std::vector<std::uint8_t> DeviceDescriptor() const;
    std::vector<std::uint8_t> ConfigurationDescriptor() const;
    quasko::TransferStatus Out(std::uint8_t endpoint, const std::uint8_t* data, int length);
    quasko::TransferStatus In(std::uint8_t endpoint, std::uint8_t* buffer, int length, int* done);
    int GetDescriptor(std::uint8_t type, std::uint8_t index, std::uint8_t* buffer, int length);
    int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::uint8_t* data, std::uint16_t length);

private:
    // The data of a reply (heads not included), made when it is read so that
    // long replies cost no copies.
    struct Payload
    {
        enum class Kind
        {
            Bytes,
            Memory,
            DebugMemory,
            General,
        } kind = Kind::Bytes;
        std::vector<std::uint8_t> bytes;  // Bytes
        std::uint64_t base = 0;           // Memory: first byte offset; General: first address
        std::uint32_t group = 0;          // General
        const BoardCore* core = nullptr;  // General
        std::size_t size = 0;             // data bytes, with any extra ones
        std::size_t real = 0;             // data bytes the command asks for
        // Bytes i to i + n - 1 into out.
        void Copy(const BoardSpec& spec, std::size_t i, std::size_t n, std::uint8_t* out) const;
    };
    // One transfer the board has ready on an endpoint.
    struct Reply
    {
        Payload payload;
        bool packets = false;  // data cut into packets with heads
        bool last = true;      // the reply's last piece
        std::uint8_t opcode = 0;
        std::size_t from = 0;  // bytes on the wire of this piece
        std::size_t to = 0;
        // Wire bytes at to at + n - 1 into out.
        void CopyWire(const BoardSpec& spec, int packetSize, std::size_t at, std::size_t n, std::uint8_t* out) const;
    };

    bool TakeFault();
    void Queue(std::vector<Reply>& queue, Reply reply);
    void ReplyBytes(std::vector<Reply>& queue, std::vector<std::uint8_t> bytes);
    void ReplyPackets(std::uint8_t opcode, Payload payload);
    void OnDataPacket(const std::uint8_t* packet, int length);
    void OnCommand(std::uint8_t opcode, const std::vector<std::uint8_t>& data);
    void OnGeneralWrite(const std::vector<std::uint8_t>& data);
    // What the core answered to an access: a failure fails the transfer that
    // carried it, a board that does not answer lets it time out.
    void OnCoreAnswer(BoardCore::Answer answer);
    void OnControllerCommand(const std::uint8_t* data, int length);
    void Error(const std::string& text) { m_errors.push_back(text); }

    mutable std::mutex m_mutex;
    BoardSpec m_spec;
    std::unique_ptr<BoardCore> m_core;
    // The answer of the core to the access of the transfer being handled.
    BoardCore::Answer m_coreAnswer = BoardCore::Answer::Done;
    std::vector<Reply> m_dataIn;
    std::vector<Reply> m_responseIn;
    std::vector<Transfer> m_log;
    bool m_keepLog = true;
    std::vector<Command> m_commands;
    std::vector<std::string> m_errors;
    std::vector<std::uint16_t> m_programmed;
    // A command being put together from its packets.
    bool m_open = false;
    std::uint8_t m_openOpcode = 0;
    std::vector<std::uint8_t> m_openData;
    // The data of a general write announced by its request.
    bool m_generalPending = false;
    std::uint32_t m_generalGroup = 0;
    std::uint32_t m_generalAddress = 0;
    std::uint32_t m_generalCount = 0;
    // The range the last GetRealDumpSize was asked for, and its answer.
    bool m_realAsked = false;
    std::uint32_t m_realStart = 0;
    std::uint32_t m_realEnd = 0;
    std::uint32_t m_realBytes = 0;
    bool m_productIdOpen = false;
    std::uint16_t m_productIdValue = 0;
    int m_dcmResets = 0;
    std::vector<int> m_split;
    int m_short = 0;
    int m_long = 0;
    bool m_wrongEcho = false;
    bool m_silent = false;
    int m_failIn = 0;
    int m_repliesEnded = 0;
    bool m_rawLoad = false;
    std::uint16_t m_rawAnswer = 0;
    std::vector<std::uint8_t> m_loaded;
    SimController m_controller;
    Fx2JtagFirmware m_jtag;
    std::unique_ptr<SimDirectUsb> m_direct;
};

// A board without a network identity: full speed, no MAC in its EEPROM.
BoardSpec DirectBoardSpec();

} // namespace boardsim
