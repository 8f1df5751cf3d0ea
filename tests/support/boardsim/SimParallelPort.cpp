#include "support/boardsim/SimParallelPort.h"

#include <dlfcn.h>

#include <stdexcept>

namespace boardsim {

namespace {

constexpr std::uint32_t kBases[3] = {0x378, 0x278, 0x3BC};
constexpr std::uint8_t kReverse = 0x20;
constexpr std::uint8_t kInit = 0x04;
constexpr std::uint32_t kEcrOffset = 0x402;

} // namespace

SimParallelPort::SimParallelPort() = default;

void SimParallelPort::Connect(int lpt, EppBoardSpec board)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ports.at(static_cast<size_t>(lpt - 1)).board = board;
}

void SimParallelPort::ConnectAnalyzer(int lpt, std::shared_ptr<SimLptBoard> board)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ports.at(static_cast<size_t>(lpt - 1)).analyzer = std::move(board);
}

void SimParallelPort::RefuseExtendedControl(int lpt, bool refused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ports.at(static_cast<size_t>(lpt - 1)).ecrRefused = refused;
}

void SimParallelPort::HoldElsewhere(int lpt, bool held)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ports.at(static_cast<size_t>(lpt - 1)).held = held;
}

void SimParallelPort::QueueBoardBytes(int lpt, std::vector<std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Port& port = m_ports.at(static_cast<size_t>(lpt - 1));
    port.pending.insert(port.pending.end(), bytes.begin(), bytes.end());
}

std::vector<SimParallelPort::Access> SimParallelPort::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

std::vector<std::uint8_t> SimParallelPort::ControlWrites(int lpt) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::uint8_t> values;
    for (const Access& a : m_log) {
        if (a.lpt == lpt && a.write && a.offset == 2)
            values.push_back(a.value);
    }
    return values;
}

std::vector<std::uint8_t> SimParallelPort::DataWrites(int lpt) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::uint8_t> values;
    for (const Access& a : m_log) {
        if (a.lpt == lpt && a.write && a.offset == 0)
            values.push_back(a.value);
    }
    return values;
}

bool SimParallelPort::IsOpen(int lpt) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ports.at(static_cast<size_t>(lpt - 1)).open;
}

void SimParallelPort::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

plinvo::PortHandle SimParallelPort::Open(int portNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (portNumber < 1 || portNumber > 3)
        return 0;
    Port& port = m_ports[static_cast<size_t>(portNumber - 1)];
    if (port.held || port.open)
        return 0;
    port.open = true;
    return static_cast<plinvo::PortHandle>(portNumber);
}

void SimParallelPort::Close(plinvo::PortHandle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handle > kEcrHandles && handle <= kEcrHandles + 3) {
        m_ports[handle - kEcrHandles - 1].ecrOpen = false;
        return;
    }
    if (Port* port = PortOf(handle)) {
        port->open = false;
        if (port->analyzer)
            port->analyzer->PortClosed();
    }
}

plinvo::PortHandle SimParallelPort::OpenExtendedControl(int position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (position < 1 || position > 3)
        return 0;
    Port& port = m_ports[static_cast<size_t>(position - 1)];
    if (port.ecrRefused || port.ecrOpen)
        return 0;
    port.ecrOpen = true;
    return kEcrHandles + static_cast<plinvo::PortHandle>(position);
}

bool SimParallelPort::ExtendedControlWrite(plinvo::PortHandle handle, std::uint32_t offset, std::uint8_t value)
{
    const size_t index = handle - kEcrHandles - 1;
    if (index >= 3 || !m_ports[index].ecrOpen || offset != 0)
        return false;
    m_log.push_back(Access{static_cast<int>(index + 1), true, kEcrOffset, value, true});
    return true;
}

SimParallelPort::Port* SimParallelPort::PortOf(plinvo::PortHandle handle)
{
    if (handle < 1 || handle > 3 || !m_ports[handle - 1].open)
        return nullptr;
    return &m_ports[handle - 1];
}

bool SimParallelPort::Range(plinvo::PortHandle handle, std::uint32_t* base, std::uint32_t* range)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handle > kEcrHandles && handle <= kEcrHandles + 3) {
        if (!m_ports[handle - kEcrHandles - 1].ecrOpen)
            return false;
        *base = kBases[handle - kEcrHandles - 1] + kEcrOffset;
        *range = 1;
        return true;
    }
    if (!PortOf(handle))
        return false;
    *base = kBases[handle - 1];
    *range = 5;
    return true;
}

void SimParallelPort::OnControl(Port& port, std::uint8_t value)
{
    const std::uint8_t previous = port.control;
    port.control = value;
    port.controlHistory.push_back(value);
    if (!port.board)
        return;
    if (port.board->handshake == Handshake::First) {
        const size_t n = port.controlHistory.size();
        if (n >= 2 && port.controlHistory[n - 2] == 0xFB && port.controlHistory[n - 1] == 0xFF)
            port.driving = true;
        return;
    }
    // Second handshake: bit 2 high, then low, after 0xE1; bit 5 then turns
    // the lines round to the board.
    if (port.latchedE1 && !(previous & kInit) && (value & kInit))
        port.strobeHigh = true;
    else if (port.strobeHigh && (previous & kInit) && !(value & kInit))
        port.driving = true;
}

bool SimParallelPort::Read(plinvo::PortHandle handle, std::uint32_t offset, std::uint8_t* value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Port* port = PortOf(handle);
    if (!port || offset > 4)
        return false;
    if (port->analyzer) {
        std::uint8_t result = 0xFF;
        const bool ok = port->analyzer->Read(offset, &result);
        *value = result;
        m_log.push_back(Access{static_cast<int>(handle), false, offset, result});
        return ok;
    }
    std::uint8_t result = 0xFF;
    if (offset == 2) {
        result = port->control;
    } else if (offset == 0) {
        if (!(port->control & kReverse)) {
            result = port->data;  // the port drives the lines
        } else if (!port->pending.empty()) {
            result = port->pending.front();
            port->pending.pop_front();
        } else if (port->driving && port->board) {
            result = port->board->boardId;
        }
    }
    *value = result;
    m_log.push_back(Access{static_cast<int>(handle), false, offset, result});
    return true;
}

bool SimParallelPort::Write(plinvo::PortHandle handle, std::uint32_t offset, std::uint8_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handle > kEcrHandles)
        return ExtendedControlWrite(handle, offset, value);
    Port* port = PortOf(handle);
    if (!port || offset > 4 || offset == 1)
        return false;
    m_log.push_back(Access{static_cast<int>(handle), true, offset, value});
    if (port->analyzer) {
        port->control = offset == 2 ? value : port->control;
        return port->analyzer->Write(offset, value);
    }
    if (offset == 2) {
        OnControl(*port, value);
    } else if (offset == 0) {
        port->data = value;
        if (value == 0xE1 && !(port->control & kReverse))
            port->latchedE1 = true;
    }
    return true;
}

PortSimulatorScope::PortSimulatorScope(SimParallelPort& ports)
{
    m_library = dlopen(OSTRELVA_DRIVER_DIR "/libplinvo.so", RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        throw std::runtime_error(std::string("libplinvo.so: ") + dlerror());
    auto setBackend = reinterpret_cast<void (*)(plinvo::PortBackend*)>(dlsym(m_library, "PlinvoSetBackend"));
    if (!setBackend)
        throw std::runtime_error("libplinvo.so has no PlinvoSetBackend");
    setBackend(&ports);
}

PortSimulatorScope::~PortSimulatorScope()
{
    auto setBackend = reinterpret_cast<void (*)(plinvo::PortBackend*)>(dlsym(m_library, "PlinvoSetBackend"));
    if (setBackend)
        setBackend(nullptr);
    dlclose(m_library);
}

} // namespace boardsim
