/*
 * Keeps a table of command descriptors and uses the selected one to cut outgoing data into packets
 * and to collect the data of a reply. The table is built first; the packet sizes and data pointers
 * must be set and a command selected before packets are built or parsed. Progress lives in the
 * selected descriptor's send and receive positions, so a long transfer can be spread over several
 * calls, and selecting the command again starts it over. The data buffers belong to the caller and
 * must stay valid during those calls.
 */
#include "hal/ZEMCommandSet.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr BYTE kFlagFirst = 0;
constexpr BYTE kFlagMiddle = 1;
constexpr BYTE kFlagLast = 2;
// Marks a table size that the caller has to supply through SelectCommand; until then the
// descriptor's size is 0.
constexpr DWORD kGiven = 0;

} // namespace

// Opcode, data to the board (size), data back (size); a size of 0 under a
// set flag is given per call.
const CZEMCommandSet::TableRow CZEMCommandSet::kTable[kTableSize] = {
    {ZEM_OP_STARTUP_REQUEST, 0, 0, 1, 8},
    {ZEM_OP_LOAD_FPGA_1, 1, kGiven, 0, 0},
    {ZEM_OP_LOAD_FPGA_2, 1, kGiven, 0, 0},
    {ZEM_OP_VIRTEX_BUS, 1, 2, 0, 0},
    {ZEM_OP_LOAD_PROGRAM_1, 1, kGiven, 0, 0},
    {ZEM_OP_LOAD_PROGRAM_2, 1, kGiven, 0, 0},
    {ZEM_OP_START_DEVICE, 0, 0, 0, 0},
    {ZEM_OP_STOP_DEVICE, 0, 0, 0, 0},
    {ZEM_OP_GET_DEVICE_STATUS, 0, 0, 1, 2},
    {ZEM_OP_GET_DEVICE_CONFIG, 0, 0, 1, 10},
    {ZEM_OP_SET_DEVICE_CONFIG, 1, 10, 0, 0},
    {ZEM_OP_UNUSED_STATUS, 0, 0, 1, 2},
    {ZEM_OP_SET_MEMORY_SETTING, 1, 8, 0, 0},
    {ZEM_OP_GET_SEEPROM, 0, 0, 1, 128},
    {ZEM_OP_SET_SEEPROM, 1, 128, 0, 0},
    {ZEM_OP_GET_REAL_DUMP_SIZE, 1, 8, 1, 4},
    {ZEM_OP_DUMP_BLOCK, 1, 8, 1, kGiven},
    {ZEM_OP_UPDATE_MEMORY_STATUS, 0, 0, 1, 42},
    {ZEM_OP_RAM_STATUS_R, 0, 0, 1, 32},
    {ZEM_OP_RAM_STATUS_T, 0, 0, 1, 32},
    {ZEM_OP_RESET_DEVICE, 0, 0, 0, 0},
    {ZEM_OP_DEBUG_DUMP_BLOCK, 1, 8, 1, kGiven},
    {ZEM_OP_UNUSED_LOAD, 1, kGiven, 0, 0},
    {ZEM_OP_SET_FPGA_ID_1, 1, 2, 0, 0},
    {ZEM_OP_SET_FPGA_ID_2, 1, 2, 0, 0},
    {ZEM_OP_GET_FPGA_ID_1, 0, 0, 1, 2},
    {ZEM_OP_GET_FPGA_ID_2, 0, 0, 1, 2},
    {ZEM_OP_PA_UP_STREAM_1, 0, 0, 1, 62},
    {ZEM_OP_PA_UP_STREAM_2, 0, 0, 1, 62},
    {ZEM_OP_PA_DOWN_STREAM_1, 0, 0, 1, 62},
    {ZEM_OP_PA_DOWN_STREAM_2, 0, 0, 1, 62},
    {ZEM_OP_PA_SET_CTRL_REG, 1, 2, 0, 0},
    {ZEM_OP_PA_GET_CTRL_REG, 0, 0, 1, 2},
    {ZEM_OP_PA_SET_TIME_INTERVAL, 1, 6, 0, 0},
    {ZEM_OP_SET_MAC_ADDRESS, 1, 6, 0, 0},
    {ZEM_OP_GET_SPARTAN_VER, 0, 0, 1, 4},
    {ZEM_OP_GET_MCS_VERSION, 0, 0, 1, 2},
    {ZEM_OP_SET_HW_FREQUENCY, 1, 2, 0, 0},
    {ZEM_OP_GET_ANALYZER_INFO, 0, 0, 1, 62},
    {ZEM_OP_EX_READ_SINGLE, 1, 2, 1, 2},
    {ZEM_OP_EX_WRITE_SINGLE, 1, 2, 0, 0},
    {ZEM_OP_EX_READ_BURST, 1, 2, 1, 256},
    {ZEM_OP_EX_WRITE_BURST, 1, 62, 0, 0},
    {ZEM_OP_SET_PTRN_GEN_SETTING, 1, 6, 0, 0},
    {ZEM_OP_GET_PTRN_GEN_SETTING, 0, 0, 1, 6},
    {ZEM_OP_GET_PTRN_GEN_STATUS, 0, 0, 1, 2},
    {ZEM_OP_LOAD_PTRN_GEN_HOST, 1, kGiven, 0, 0},
    {ZEM_OP_DUMP_PTRN_GEN_HOST, 1, 8, 1, kGiven},
    {ZEM_OP_LOAD_PTRN_GEN_DEVICE, 1, kGiven, 0, 0},
    {ZEM_OP_DUMP_PTRN_GEN_DEVICE, 1, 8, 1, kGiven},
    {ZEM_OP_GENERAL_READ, 1, 14, 1, kGiven},
    {ZEM_OP_GENERAL_WRITE, 1, 14, 0, 0},
    {ZEM_OP_GET_ANALYZER_BUS_INFO, 0, 0, 1, 4},
    {ZEM_OP_SWITCH_VIRTEX, 1, 2, 0, 0},
};

// Appends without clearing: a second call would only add duplicates that SelectCommand never
// reaches, since it stops at the first match.
void CZEMCommandSet::BuildTable()
{
    for (const TableRow& row : kTable)
        AddCommand(row.opcode, row.hasSend, row.sendSize, row.hasRecv, row.recvSize, 0);
}

void CZEMCommandSet::AddCommand(BYTE opcode, int hasSend, DWORD sendSize, int hasReceive, DWORD receiveSizeLow,
                                DWORD receiveSizeHigh)
{
    SCommandDescriptor d{};
    d.opcode = opcode;
    d.hasSendData = hasSend;
    d.sendSize = sendSize;
    d.hasRecvData = hasReceive;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    d.recvSize = static_cast<LONGLONG>(static_cast<ULONGLONG>(receiveSizeHigh) << 32 | receiveSizeLow);
    m_table.Add(d);
}

int CZEMCommandSet::SelectCommand(BYTE opcode, DWORD sendSize, DWORD receiveSizeLow, DWORD receiveSizeHigh)
{
    // The old selection is dropped before the search, so after an unknown opcode Current() is null
    // and no packets are built. The force-ack mark is dropped too, so SetForceAck has to come
    // after the selection it is meant for.
    m_forceAck = 0;
    m_opcode = 0;
    m_current = -1;
    for (INT_PTR i = 0; i < m_table.GetSize(); ++i) {
        if (m_table[i].opcode != opcode)
            continue;
        SCommandDescriptor& d = m_table[i];
        m_opcode = opcode;
        m_current = static_cast<int>(i);
        // A size of 0 means "keep what is there", which may be the size given at an earlier
        // selection and not the table's own.
        if (sendSize != 0) {
            d.sendSize = sendSize;
            d.hasSendData = 1;
        }
        if (receiveSizeLow != 0 || receiveSizeHigh != 0) {
            d.recvSize = static_cast<LONGLONG>(static_cast<ULONGLONG>(receiveSizeHigh) << 32 | receiveSizeLow);
            d.hasRecvData = 1;
        }
        d.sendPosition = 0;
        d.recvPosition = 0;
        return 1;
    }
    return 0;
}

// The selection is kept as an index, so it stays good when AddCommand makes the table grow.
SCommandDescriptor* CZEMCommandSet::Current()
{
    return m_current >= 0 && m_current < m_table.GetSize() ? &m_table[m_current] : nullptr;
}

// BuildSendPackets relies on packetSize being packetDataSize plus the 2 head bytes, and on
// bufferSize being a whole number of packets.
void CZEMCommandSet::SetSendSizes(DWORD packetSize, DWORD packetDataSize, DWORD bufferSize, DWORD dataSize)
{
    m_sendPacketSize = packetSize;
    m_sendPacketDataSize = packetDataSize;
    m_sendBufferSize = bufferSize;
    m_sendDataSize = dataSize;
}

void CZEMCommandSet::SetRecvSizes(DWORD packetSize, DWORD packetDataSize, DWORD bufferSize, DWORD dataSize)
{
    m_recvPacketSize = packetSize;
    m_recvPacketDataSize = packetDataSize;
    m_recvBufferSize = bufferSize;
    m_recvDataSize = dataSize;
}

DWORD CZEMCommandSet::BuildSendPackets(int first, BYTE* out)
{
    SCommandDescriptor* d = Current();
    if (!d || !out)
        return 0;
    // A command without data has no position to advance, so `first` alone tells whether its two
    // bytes are still to be sent; the follow-up call returns 0 and ends the caller's loop.
    if (!d->hasSendData) {
        if (!first)
            return 0;
        out[0] = d->opcode;
        out[1] = kFlagLast;
        return 2;
    }
    const DWORD p = m_sendPacketSize;
    const DWORD dataPerPacket = m_sendPacketDataSize;
    // Sizes that cannot hold a packet's head and data carry nothing.
    if (m_sendBufferSize == 0 || dataPerPacket == 0 || p < dataPerPacket + 2 || !m_sendData)
        return 0;
    // Both values count data only. With 63 bytes, packets of 64 and 62 data bytes each, the first
    // call writes one packet with flag 0 and stops, as 64 >= 63. The next call, with `first` 0,
    // writes the last byte under flag 2 and returns 3; a third returns 0.
    const DWORD left = d->sendSize - d->sendPosition;
    DWORD n = 0;
    // The stop test compares the bytes written (heads included) with the
    // data bytes left when the call began: a buffer may end before the
    // command's last packet, which the next call then carries.
    while (n < left) {
        // While full packets are written, n is a multiple of p, so this head and the data copied
        // to n + 2 belong to the same packet.
        BYTE* packet = out + (n / p) * p;
        packet[0] = d->opcode;
        if (first) {
            packet[1] = kFlagFirst;
            first = 0;
        } else {
            packet[1] = kFlagMiddle;
        }
        const DWORD rest = d->sendSize - d->sendPosition;
        DWORD chunk = dataPerPacket;
        // This overrides the flag set above, so a command that fits into one packet goes out as
        // last and not as first.
        if (rest <= dataPerPacket) {
            packet[1] = kFlagLast;
            chunk = rest;
        }
        std::memcpy(out + n + 2, m_sendData + d->sendPosition, chunk);
        n += 2 + chunk;
        d->sendPosition += chunk;
        // Tested only after a packet is written: a buffer of 512 with packets of 64 takes exactly
        // eight.
        if (n >= m_sendBufferSize)
            break;
    }
    return n;
}

DWORD CZEMCommandSet::ParseRecvPackets(const BYTE* in, DWORD length)
{
    SCommandDescriptor* d = Current();
    if (!d || length == 0)
        return 0;
    const DWORD p = m_recvPacketSize;
    if (p <= 2 || !in)
        return ZEM_CMD_E_REPLY_OVERRUN;
    const ULONGLONG wanted = static_cast<DWORD>(d->recvSize);
    // Rounded up so that a short last packet counts: 70 bytes in packets of 64 make two, of 64 and
    // 6 bytes, carrying 62 and 4 bytes of data. A reply split over several calls must be split at
    // packet boundaries, because each call expects a head at in[0].
    const DWORD packets = (length + p - 1) / p;
    for (DWORD i = 0; i < packets; ++i) {
        const DWORD size = i + 1 < packets || length % p == 0 ? p : length % p;
        if (size <= 2)
            continue;
        // Held at 0 once the receive size is reached, since the unsigned subtraction would
        // otherwise wrap to a huge room.
        const ULONGLONG room = wanted > static_cast<ULONGLONG>(d->recvPosition)
                                   ? wanted - static_cast<ULONGLONG>(d->recvPosition)
                                   : 0;
        // A packet that does not fit is refused whole; the packets before it stay stored and the
        // receive position keeps counting them.
        const DWORD data = size - 2;
        // Nothing is stored past the receive size, whatever the board sent.
        if (data > room || !m_recvData)
            return ZEM_CMD_E_REPLY_OVERRUN;
        std::memcpy(m_recvData + d->recvPosition, in + static_cast<size_t>(i) * p + 2, data);
        d->recvPosition += data;
    }
    return 0;
}

// Repeats the range check of Current(), which is not const and cannot be called here.
LONGLONG CZEMCommandSet::GetRecvSize() const
{
    if (m_current < 0 || m_current >= m_table.GetSize())
        return 0;
    const SCommandDescriptor& d = m_table[m_current];
    return d.hasRecvData ? d.recvSize : 0;
}
