#include "support/boardsim/SimBoard.h"

#include <algorithm>
#include <cstdio>

namespace boardsim {

using quasko::TransferStatus;

namespace {

constexpr std::uint8_t kOpIdentity = 0x01;
constexpr std::uint8_t kOpEepromRead = 0x15;
constexpr std::uint8_t kOpEepromWrite = 0x17;
constexpr std::uint8_t kOpSetMac = 0x51;
constexpr std::uint8_t kOpClockReset = 0x1F;
constexpr std::uint8_t kOpProductId = 0x5B;
constexpr std::uint8_t kOpBootRead = 0xF2;
constexpr std::uint8_t kOpBootWrite = 0xF1;

std::string Hex(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

} // namespace

SimBoard::SimBoard(BoardSpec spec) : m_spec(std::move(spec)) {}

BoardSpec SimBoard::Spec() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spec;
}

std::array<std::uint8_t, 128> SimBoard::Eeprom() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spec.eeprom;
}

std::vector<std::uint8_t> SimBoard::BootEeprom() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spec.bootEeprom;
}

std::array<std::uint8_t, 6> SimBoard::Mac() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spec.mac;
}

std::vector<SimBoard::Transfer> SimBoard::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

std::vector<std::vector<std::uint8_t>> SimBoard::Writes(std::uint8_t endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::vector<std::uint8_t>> writes;
    for (const Transfer& t : m_log) {
        if (t.endpoint == endpoint)
            writes.push_back(t.bytes);
    }
    return writes;
}

std::vector<std::string> SimBoard::ProtocolErrors() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

std::vector<std::uint16_t> SimBoard::ProgrammedProductIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_programmed;
}

int SimBoard::ClockManagerResets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dcmResets;
}

std::vector<std::uint8_t> SimBoard::LoadedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loaded;
}

void SimBoard::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

void SimBoard::SendData(std::vector<std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply(m_dataIn, std::move(bytes));
}

void SimBoard::SplitNextReply(std::vector<int> pieces)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_split = std::move(pieces);
}

void SimBoard::AnswerShort(int missing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_short = missing;
}

void SimBoard::GoSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = silent;
}

void SimBoard::FailTransfer(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failIn = n;
}

void SimBoard::ExpectRawLoad(bool on, std::uint16_t answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rawLoad = on;
    m_rawAnswer = answer;
}

std::vector<std::uint8_t> SimBoard::DeviceDescriptor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const BoardSpec& s = m_spec;
    return {18,
            1,
            static_cast<std::uint8_t>(s.bcdUSB),
            static_cast<std::uint8_t>(s.bcdUSB >> 8),
            0xFF,
            0xFF,
            0xFF,
            64,
            static_cast<std::uint8_t>(s.vendorId),
            static_cast<std::uint8_t>(s.vendorId >> 8),
            static_cast<std::uint8_t>(s.productId),
            static_cast<std::uint8_t>(s.productId >> 8),
            static_cast<std::uint8_t>(s.bcdDevice),
            static_cast<std::uint8_t>(s.bcdDevice >> 8),
            1,
            2,
            0,
            1};
}

std::vector<std::uint8_t> SimBoard::ConfigurationDescriptor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int mps = m_spec.PacketSize();
    std::vector<std::uint8_t> config = {9, 2, 46, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 4, 0xFF, 0, 0, 0};
    // The USB 2.0 controller lists data out, commands out, data in, replies
    // in; the other controller commands out, replies in, data out, data in.
    const std::uint8_t order[4] = {m_spec.Fx2() ? kDataOut : kCommandOut, m_spec.Fx2() ? kCommandOut : kResponseIn,
                                   m_spec.Fx2() ? kDataInFx2 : kDataOut, m_spec.Fx2() ? kResponseIn : kDataInOther};
    for (std::uint8_t address : order) {
        const std::vector<std::uint8_t> endpoint = {7, 5, address, 2, static_cast<std::uint8_t>(mps),
                                                    static_cast<std::uint8_t>(mps >> 8), 0};
        config.insert(config.end(), endpoint.begin(), endpoint.end());
    }
    return config;
}

bool SimBoard::TakeFault()
{
    if (m_failIn > 0 && --m_failIn == 0)
        return true;
    return false;
}

void SimBoard::Reply(std::deque<std::vector<std::uint8_t>>& queue, std::vector<std::uint8_t> bytes)
{
    if (m_silent)
        return;
    if (m_short > 0) {
        const size_t missing = std::min(bytes.size(), static_cast<size_t>(m_short));
        bytes.erase(bytes.end() - static_cast<long>(missing), bytes.end());
        m_short = 0;
    }
    size_t at = 0;
    for (int piece : m_split) {
        const size_t size = std::min(static_cast<size_t>(piece), bytes.size() - at);
        queue.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
        at += size;
    }
    m_split.clear();
    if (at < bytes.size())
        queue.emplace_back(bytes.begin() + static_cast<long>(at), bytes.end());
}

TransferStatus SimBoard::Out(std::uint8_t endpoint, const std::uint8_t* data, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (TakeFault())
        return TransferStatus::Failed;
    m_log.push_back(Transfer{endpoint, std::vector<std::uint8_t>(data, data + length)});
    if (endpoint == kDataOut) {
        if (m_rawLoad) {
            m_loaded.insert(m_loaded.end(), data, data + length);
            Reply(m_dataIn, {static_cast<std::uint8_t>(m_rawAnswer), static_cast<std::uint8_t>(m_rawAnswer >> 8)});
            return TransferStatus::Ok;
        }
        // Command packets back to back, every one but the last full.
        const int size = m_spec.PacketSize();
        for (int at = 0; at < length; at += size)
            OnDataPacket(data + at, std::min(size, length - at));
        return TransferStatus::Ok;
    }
    if (endpoint == kCommandOut) {
        if (!m_spec.Fx2())
            Error("controller command to a board without the USB 2.0 controller");
        else
            OnControllerCommand(data, length);
        return TransferStatus::Ok;
    }
    Error("write to endpoint " + Hex(endpoint));
    return TransferStatus::Failed;
}

TransferStatus SimBoard::In(std::uint8_t endpoint, std::uint8_t* buffer, int length, int* done)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    *done = 0;
    if (TakeFault())
        return TransferStatus::Failed;
    const std::uint8_t dataIn = m_spec.Fx2() ? kDataInFx2 : kDataInOther;
    std::deque<std::vector<std::uint8_t>>* queue = endpoint == dataIn ? &m_dataIn
                                                   : endpoint == kResponseIn ? &m_responseIn
                                                                             : nullptr;
    if (!queue) {
        Error("read from endpoint " + Hex(endpoint));
        return TransferStatus::Failed;
    }
    if (queue->empty())
        return TransferStatus::TimedOut;
    std::vector<std::uint8_t>& front = queue->front();
    const size_t n = std::min(front.size(), static_cast<size_t>(std::max(length, 0)));
    std::copy(front.begin(), front.begin() + static_cast<long>(n), buffer);
    m_log.push_back(Transfer{endpoint, std::vector<std::uint8_t>(front.begin(), front.begin() + static_cast<long>(n))});
    if (n < front.size())
        front.erase(front.begin(), front.begin() + static_cast<long>(n));
    else
        queue->pop_front();
    *done = static_cast<int>(n);
    return TransferStatus::Ok;
}

void SimBoard::OnDataPacket(const std::uint8_t* packet, int length)
{
    if (length < 2) {
        Error("command packet of " + std::to_string(length) + " byte");
        return;
    }
    const std::uint8_t op = packet[0];
    const std::uint8_t flag = packet[1];
    const std::uint8_t* data = packet + 2;
    const int n = length - 2;
    const int size = m_spec.PacketSize();
    switch (op) {
    case kOpIdentity: {
        if (flag != (m_spec.highSpeed ? 2 : 1))
            Error("identity request with flag " + Hex(flag));
        std::vector<std::uint8_t> reply = {kOpIdentity, 0x00, m_spec.featureByte, m_spec.boardId};
        reply.insert(reply.end(), m_spec.mac.begin(), m_spec.mac.end());
        Reply(m_dataIn, reply);
        break;
    }
    case kOpEepromRead: {
        if (flag != 2)
            Error("EEPROM read with flag " + Hex(flag));
        std::vector<std::uint8_t> reply;
        const size_t data = static_cast<size_t>(size - 2);
        for (size_t at = 0; at < m_spec.eeprom.size(); at += data) {
            reply.push_back(kOpEepromRead);
            reply.push_back(0x00);
            const size_t chunk = std::min(data, m_spec.eeprom.size() - at);
            reply.insert(reply.end(), m_spec.eeprom.data() + at, m_spec.eeprom.data() + at + chunk);
        }
        Reply(m_dataIn, reply);
        break;
    }
    case kOpEepromWrite:
        if (flag == 0 || (flag == 2 && !m_eepromWriting)) {
            if (m_eepromWriting)
                Error("EEPROM write restarted");
            m_eepromWrite.clear();
            m_eepromWriting = true;
        } else if (!m_eepromWriting) {
            Error("EEPROM write continued without a first packet");
            return;
        }
        if (flag != 2 && length != size)
            Error("EEPROM write packet of " + std::to_string(length) + " bytes before the last");
        m_eepromWrite.insert(m_eepromWrite.end(), data, data + n);
        if (flag == 2) {
            m_eepromWriting = false;
            if (m_eepromWrite.size() == 128)
                std::copy(m_eepromWrite.begin(), m_eepromWrite.end(), m_spec.eeprom.begin());
            else
                Error("EEPROM write of " + std::to_string(m_eepromWrite.size()) + " bytes");
        }
        break;
    case kOpSetMac:
        if (flag != 2 || n != 6)
            Error("MAC command with flag " + Hex(flag) + " and " + std::to_string(n) + " bytes");
        else
            std::copy(data, data + 6, m_spec.mac.begin());
        break;
    case kOpClockReset:
        if (flag != 1)
            Error("clock manager reset with flag " + Hex(flag));
        else
            ++m_dcmResets;
        break;
    case kOpProductId:
        if (flag == 1) {
            m_productIdOpen = true;
        } else if (flag == 2 && n == 2 && m_productIdOpen) {
            m_productIdValue = static_cast<std::uint16_t>(data[0] | data[1] << 8);
        } else if (flag == 3 && m_productIdOpen) {
            m_productIdOpen = false;
            m_programmed.push_back(m_productIdValue);
        } else {
            Error("product id command with flag " + Hex(flag));
        }
        break;
    default:
        Error("unknown opcode " + Hex(op));
        break;
    }
}

void SimBoard::OnControllerCommand(const std::uint8_t* data, int length)
{
    if (length >= 4 && data[0] == kOpProductId && data[1] == 0x02) {
        m_programmed.push_back(static_cast<std::uint16_t>(data[2] | data[3] << 8));
        return;
    }
    if (length == 4 && data[0] == kOpBootRead) {
        const int count = data[1];
        const size_t address = static_cast<size_t>(data[2] << 8 | data[3]);
        std::vector<std::uint8_t> reply = {data[0], data[1], data[2], data[3]};
        for (int i = 0; i < count; ++i) {
            const size_t at = address + static_cast<size_t>(i);
            reply.push_back(at < m_spec.bootEeprom.size() ? m_spec.bootEeprom[at] : 0xFF);
        }
        Reply(m_responseIn, reply);
        return;
    }
    if (length >= 4 && data[0] == kOpBootWrite && length == 4 + data[1]) {
        const size_t address = static_cast<size_t>(data[2] << 8 | data[3]);
        for (int i = 0; i < data[1]; ++i) {
            if (address + static_cast<size_t>(i) < m_spec.bootEeprom.size())
                m_spec.bootEeprom[address + static_cast<size_t>(i)] = data[4 + i];
            else
                Error("boot EEPROM write past its end");
        }
        Reply(m_responseIn, {kOpBootWrite, 0x00});
        return;
    }
    Error("controller command " + (length > 0 ? Hex(data[0]) : std::string("(empty)")));
}

} // namespace boardsim
