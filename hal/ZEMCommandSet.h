// The packet layer of the analyzer command layer: the table of board
// commands (one descriptor per opcode: whether the command carries data to
// the board, whether it expects data back, and how much), and the cutting of
// a command's data into command packets and of a reply into its data.
//
// A command packet is {opcode, position flag, data}: flag 2 marks the last
// (or only) packet of a command, 0 the first of several, 1 a middle one; a
// command without data is the two bytes {opcode, 2}. Every packet but the
// last is exactly the send packet size. A reply is a run of packets, each a
// 2-byte head (not read here) and data, every one but the last the receive
// packet size.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"

// One board command; the table's sizes of 0 mean the size is given per call.
struct SCommandDescriptor
{
    BYTE opcode;
    int hasSendData;
    DWORD sendSize;
    DWORD sendPosition;
    int hasRecvData;
    LONGLONG recvSize;  // only the low 32 bits are used
    LONGLONG recvPosition;
};

// The board's opcodes, named for the operation that sends them.
enum ZemOpcode : BYTE
{
    ZEM_OP_STARTUP_REQUEST = 0x01,
    ZEM_OP_LOAD_FPGA_1 = 0x03,
    ZEM_OP_LOAD_FPGA_2 = 0x59,
    ZEM_OP_VIRTEX_BUS = 0x04,
    ZEM_OP_LOAD_PROGRAM_1 = 0x05,
    ZEM_OP_LOAD_PROGRAM_2 = 0x57,
    ZEM_OP_START_DEVICE = 0x07,
    ZEM_OP_STOP_DEVICE = 0x09,
    ZEM_OP_GET_DEVICE_STATUS = 0x0B,
    ZEM_OP_GET_DEVICE_CONFIG = 0x0D,
    ZEM_OP_SET_DEVICE_CONFIG = 0x0F,
    ZEM_OP_UNUSED_STATUS = 0x11,
    ZEM_OP_SET_MEMORY_SETTING = 0x13,
    ZEM_OP_GET_SEEPROM = 0x15,
    ZEM_OP_SET_SEEPROM = 0x17,
    ZEM_OP_GET_REAL_DUMP_SIZE = 0x55,
    ZEM_OP_DUMP_BLOCK = 0x1B,
    ZEM_OP_UPDATE_MEMORY_STATUS = 0x1D,
    ZEM_OP_RAM_STATUS_R = 0x6B,
    ZEM_OP_RAM_STATUS_T = 0x6D,
    ZEM_OP_RESET_DEVICE = 0x1F,
    ZEM_OP_DEBUG_DUMP_BLOCK = 0xFC,
    ZEM_OP_UNUSED_LOAD = 0xFE,
    ZEM_OP_SET_FPGA_ID_1 = 0x41,
    ZEM_OP_SET_FPGA_ID_2 = 0x61,
    ZEM_OP_GET_FPGA_ID_1 = 0x43,
    ZEM_OP_GET_FPGA_ID_2 = 0x63,
    ZEM_OP_PA_UP_STREAM_1 = 0x45,
    ZEM_OP_PA_UP_STREAM_2 = 0x67,
    ZEM_OP_PA_DOWN_STREAM_1 = 0x47,
    ZEM_OP_PA_DOWN_STREAM_2 = 0x69,
    ZEM_OP_PA_SET_CTRL_REG = 0x49,
    ZEM_OP_PA_GET_CTRL_REG = 0x4B,
    ZEM_OP_PA_SET_TIME_INTERVAL = 0x4D,
    ZEM_OP_SET_MAC_ADDRESS = 0x51,
    ZEM_OP_GET_SPARTAN_VER = 0x53,
    ZEM_OP_GET_MCS_VERSION = 0x81,
    ZEM_OP_SET_HW_FREQUENCY = 0x65,
    ZEM_OP_GET_ANALYZER_INFO = 0x71,
    ZEM_OP_EX_READ_SINGLE = 0x30,
    ZEM_OP_EX_WRITE_SINGLE = 0x32,
    ZEM_OP_EX_READ_BURST = 0x34,
    ZEM_OP_EX_WRITE_BURST = 0x36,
    ZEM_OP_SET_PTRN_GEN_SETTING = 0x21,
    ZEM_OP_GET_PTRN_GEN_SETTING = 0x23,
    ZEM_OP_GET_PTRN_GEN_STATUS = 0x25,
    ZEM_OP_LOAD_PTRN_GEN_HOST = 0x27,
    ZEM_OP_DUMP_PTRN_GEN_HOST = 0x29,
    ZEM_OP_LOAD_PTRN_GEN_DEVICE = 0x2B,
    ZEM_OP_DUMP_PTRN_GEN_DEVICE = 0x2D,
    ZEM_OP_GENERAL_READ = 0x5D,
    ZEM_OP_GENERAL_WRITE = 0x5F,
    ZEM_OP_GET_ANALYZER_BUS_INFO = 0x73,
    ZEM_OP_SWITCH_VIRTEX = 0x83,
};

// ParseRecvPackets: the packets carry more data than the command asked for.
constexpr DWORD ZEM_CMD_E_REPLY_OVERRUN = 0x31;

class CZEMCommandSet
{
public:
    CZEMCommandSet() = default;
    CZEMCommandSet(const CZEMCommandSet&) = delete;
    CZEMCommandSet& operator=(const CZEMCommandSet&) = delete;

    // One row of the command table: a size of 0 with the direction's flag
    // set is given per call.
    struct TableRow
    {
        BYTE opcode;
        int hasSend;
        DWORD sendSize;
        int hasRecv;
        DWORD recvSize;
    };
    static constexpr int kTableSize = 54;
    static const TableRow kTable[kTableSize];

    // Appends the table's descriptors, in order, with positions 0.
    void BuildTable();
    void AddCommand(BYTE opcode, int hasSend, DWORD sendSize, int hasReceive, DWORD receiveSizeLow,
                    DWORD receiveSizeHigh);
    // Selects the first descriptor of the opcode; non-zero sizes replace the
    // descriptor's (and stay for later selections). 1, or 0 when the opcode
    // is not in the table.
    int SelectCommand(BYTE opcode, DWORD sendSize, DWORD receiveSizeLow, DWORD receiveSizeHigh);
    void SetSendData(const BYTE* data) { m_sendData = data; }
    void SetRecvData(BYTE* data) { m_recvData = data; }
    void SetSendSizes(DWORD packetSize, DWORD packetDataSize, DWORD bufferSize, DWORD dataSize);
    void SetRecvSizes(DWORD packetSize, DWORD packetDataSize, DWORD bufferSize, DWORD dataSize);

    // Fills `out` (send buffer size bytes) with the next packets of the
    // selected command; the bytes to write, 0 when nothing is left.
    DWORD BuildSendPackets(int first, BYTE* out);
    // Stores the data of `length` received bytes at the receive position.
    // 0, or ZEM_CMD_E_REPLY_OVERRUN (nothing stored past the receive size)
    // when they carry more than the command asked for.
    DWORD ParseRecvPackets(const BYTE* in, DWORD length);
    // The selected command's receive size, 0 when it has no receive data.
    LONGLONG GetRecvSize() const;

    void SetForceAck() { m_forceAck = 1; }
    int IsForceAck() const { return m_forceAck; }

    BYTE GetCurrentOpcode() const { return m_opcode; }
    int GetCommandCount() const { return static_cast<int>(m_table.GetSize()); }
    const SCommandDescriptor& GetDescriptor(int index) const { return m_table[index]; }

private:
    SCommandDescriptor* Current();

    BYTE m_opcode = 0;
    CArray<SCommandDescriptor, const SCommandDescriptor&> m_table;
    int m_current = -1;
    const BYTE* m_sendData = nullptr;
    BYTE* m_recvData = nullptr;
    DWORD m_sendPacketSize = 0;
    DWORD m_sendPacketDataSize = 0;
    DWORD m_sendBufferSize = 0;
    DWORD m_sendDataSize = 0;
    DWORD m_recvPacketSize = 0;
    DWORD m_recvPacketDataSize = 0;
    DWORD m_recvBufferSize = 0;
    DWORD m_recvDataSize = 0;
    int m_forceAck = 0;
};
