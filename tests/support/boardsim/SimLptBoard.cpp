#include "support/boardsim/SimLptBoard.h"

namespace boardsim {

namespace {

constexpr std::uint8_t kFrameBits = 0x21;
constexpr std::uint8_t kFrameReleased = 0x01;
constexpr std::uint8_t kBoardDrives = 0x20;
constexpr std::uint8_t kAddressStrobe = 0x08;  // driven while clear
constexpr std::uint8_t kDataStrobe = 0x02;     // driven while clear
constexpr std::uint8_t kCommandStrobe = 0x04;  // driven while set
constexpr std::uint8_t kByteTaken = 0x10;
constexpr std::uint8_t kRunEnded = 0x40;
constexpr std::uint8_t kSampleBusy = 0x80;
constexpr std::uint8_t kConfigDone = 0x01;
constexpr std::uint8_t kConfigState = 0x02;
constexpr int kConfigCommand = 135;

} // namespace

SimLptBoard::SimLptBoard(const CoreSpec& spec) : m_core(spec) {}

void SimLptBoard::StatusErrorAtByte(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statusErrorAt = n;
}

int SimLptBoard::LoadClocks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clocks;
}

bool SimLptBoard::Loading() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode == Mode::Loading;
}

std::vector<std::string> SimLptBoard::ProtocolErrors() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

void SimLptBoard::Error(const std::string& text)
{
    m_errors.push_back(text);
}

std::uint8_t SimLptBoard::StatusRegister(const CoreSpec& spec) const
{
    std::uint8_t value = spec.status & BoardCore::kBoardConfigured;
    if (spec.status & 0x02)
        value |= kRunEnded;
    if (!(spec.status & 0x04))
        value |= kSampleBusy;
    return value;
}

void SimLptBoard::PortClosed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_mode == Mode::Loading)
        m_mode = Mode::Idle;
    m_addressBytes = 0;
    m_guardLow.reset();
}

bool SimLptBoard::Write(std::uint32_t offset, std::uint8_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (offset) {
    case 0:
        m_data = value;
        m_dataWritten = true;
        return true;
    case 2: return OnControl(value);
    default: Error("write of port offset " + std::to_string(offset)); return false;
    }
}

bool SimLptBoard::Read(std::uint32_t offset, std::uint8_t* value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (offset) {
    case 0: {
        if (!(m_control & kBoardDrives)) {
            Error("data register read while the port drives the data lines");
            *value = m_data;
            return true;
        }
        if (m_latched) {
            *value = *m_latched;
            return true;
        }
        if (!Taken(m_core.ReadDataLines()))
            return false;
        if (m_lastCommand == kConfigCommand) {
            const CoreSpec spec = m_core.Spec();
            *value = static_cast<std::uint8_t>(((spec.configState & 0x20) ? kConfigState : 0) |
                                               ((spec.status & BoardCore::kBoardConfigured) ? kConfigDone : 0));
        } else {
            *value = m_core.DataLines();
        }
        return true;
    }
    case 1:
        if (m_mode == Mode::Loading) {
            *value = m_loadFailed ? 0 : kByteTaken;
            return true;
        }
        if (!Taken(m_core.Read(BoardCore::kControlGroup, BoardCore::kStatusAddress, 1)))
            return false;
        *value = StatusRegister(m_core.Spec());
        return true;
    case 2: *value = m_control; return true;
    default: Error("read of port offset " + std::to_string(offset)); return false;
    }
}

bool SimLptBoard::OnControl(std::uint8_t value)
{
    const std::uint8_t old = m_control;
    m_control = value;
    const bool frameBefore = !(old & kFrameReleased);
    const bool frame = !(value & kFrameReleased);
    if ((value & kFrameBits) != 0 && (value & kFrameBits) != kFrameBits)
        Error("frame lines apart");
    if (!frameBefore && frame)
        m_addressBytes = 0;
    bool ok = true;

    if ((old & kAddressStrobe) && !(value & kAddressStrobe)) {
        if (!frame) {
            Error("address strobe outside a frame");
        } else if (m_addressBytes >= 4) {
            Error("more than four address bytes");
        } else {
            m_address[m_addressBytes++] = m_data;
            if (m_addressBytes == 4) {
                if (m_mode == Mode::Loading)
                    Error("address phase during a bitstream load");
                m_group = m_address[3];
                m_at = m_address[0] | (m_address[1] << 8) | (static_cast<std::uint32_t>(m_address[2]) << 16);
                m_mode = Mode::Register;
                m_latched.reset();
            }
        }
    }

    if ((old & kDataStrobe) && !(value & kDataStrobe)) {
        if (frame) {
            if (m_mode == Mode::Loading) {
                if (m_dataWritten) {
                    m_load.push_back(m_data);
                    if (m_statusErrorAt > 0 && --m_statusErrorAt == 0)
                        m_loadFailed = true;
                } else {
                    ++m_clocks;
                }
            } else if (m_mode == Mode::Register) {
                ok = Taken(m_core.Write(m_group, m_at, &m_data, 1));
                ++m_at;
            } else {
                Error("data written without an address");
            }
        } else if (m_guardLow) {
            // The pulse between the guard's two bytes.
        } else if (m_mode == Mode::Register) {
            m_latched.reset();
            ok = Taken(m_core.Read(m_group, m_at, 1));
            if (ok) {
                std::uint8_t byte = 0;
                m_core.Peek(m_group, m_at, &byte, 1);
                m_latched = byte;
            }
            ++m_at;
        } else if (m_mode == Mode::Idle) {
            Error("read cycle without an address");
        }
        m_dataWritten = false;
    }

    if (!(old & kCommandStrobe) && (value & kCommandStrobe)) {
        if (!frame)
            Error("command strobe outside a frame");
        else
            ok = OnCommand(m_data) && ok;
    }

    if (frameBefore && !frame && m_addressBytes > 0 && m_addressBytes < 4)
        Error("address phase of " + std::to_string(m_addressBytes) + " bytes");
    return ok;
}

bool SimLptBoard::OnCommand(std::uint8_t command)
{
    bool ok = true;
    if (m_guardLow) {
        const std::uint16_t guard = *m_guardLow;
        m_guardLow.reset();
        if (command == (guard >> 8)) {
            if (m_mode == Mode::Loading)
                ok = EndLoad();
            m_mode = Mode::Loading;
            m_loadGuard = guard;
            m_load.clear();
            m_clocks = 0;
            m_loadFailed = false;
            m_latched.reset();
            return ok;
        }
        // Not a guard after all: the first byte was a command of its own.
        ok = Taken(m_core.Command(static_cast<std::uint8_t>(guard)));
    }
    if (command == (kBoardGuard & 0xFF) || command == (kExpansionGuard & 0xFF)) {
        m_guardLow = command == (kBoardGuard & 0xFF) ? kBoardGuard : kExpansionGuard;
        return ok;
    }
    if (m_mode == Mode::Loading)
        ok = EndLoad() && ok;
    ok = Taken(m_core.Command(command)) && ok;
    m_mode = Mode::Commanded;
    m_lastCommand = command;
    m_latched.reset();
    return ok;
}

bool SimLptBoard::EndLoad()
{
    m_mode = Mode::Idle;
    if (m_loadFailed)
        return true;  // the FPGA refused the bitstream: nothing reaches the board
    const std::uint8_t group =
        m_loadGuard == kBoardGuard ? BoardCore::kBoardBitstreamGroup : BoardCore::kExpansionBitstreamGroup;
    return Taken(m_core.Write(group, 0, m_load.data(), m_load.size()));
}

} // namespace boardsim
