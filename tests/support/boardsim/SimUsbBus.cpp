#include "support/boardsim/SimUsbBus.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace boardsim {

namespace {

// A busy table of the test program's own, set before the library first
// maps one.
char g_busyTableName[64];

[[maybe_unused]] const bool g_ownBusyTable = [] {
    std::snprintf(g_busyTableName, sizeof g_busyTableName, "/ostrelva-test-busy-%d", static_cast<int>(getpid()));
    setenv("OSTRELVA_QUASKO_BUSY_TABLE", g_busyTableName, 1);
    std::atexit([] { shm_unlink(g_busyTableName); });
    return true;
}();

} // namespace

SimUsbBus::SimUsbBus() = default;

SimUsbBus::~SimUsbBus() = default;

void SimUsbBus::Plug(const std::string& path, std::shared_ptr<SimBoard> board)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boards[path] = std::move(board);
    m_addresses[path] = ++m_nextAddress;
}

void SimUsbBus::DenyAccess(const std::string& path, bool deny)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (deny)
        m_denied.insert(path);
    else
        m_denied.erase(path);
}

std::string SimUsbBus::NodeOf(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_addresses.find(path);
    char node[40];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", std::atoi(path.c_str()),
                  it == m_addresses.end() ? 0 : it->second);
    return node;
}

void SimUsbBus::Unplug(const std::string& path)
{
    std::vector<quasko::DeviceHandle> gone;
    std::function<void(quasko::DeviceHandle)> handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_boards.find(path);
        if (it == m_boards.end())
            return;
        for (const auto& [handle, opened] : m_open) {
            if (opened.board == it->second)
                gone.push_back(handle);
        }
        m_boards.erase(it);
        handler = m_onRemoved;
    }
    if (!handler)
        return;
    std::thread events([&] {
        for (quasko::DeviceHandle handle : gone)
            handler(handle);
    });
    events.join();
}

std::shared_ptr<SimBoard> SimUsbBus::BoardAt(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_boards.find(path);
    return it == m_boards.end() ? nullptr : it->second;
}

int SimUsbBus::ResetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resets;
}

std::vector<quasko::UsbDeviceEntry> SimUsbBus::Enumerate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<quasko::UsbDeviceEntry> entries;
    for (const auto& [path, board] : m_boards) {
        const BoardSpec spec = board->Spec();
        entries.push_back(quasko::UsbDeviceEntry{path, spec.vendorId, spec.productId, spec.bcdUSB});
    }
    return entries;
}

quasko::DeviceHandle SimUsbBus::Open(const std::string& path, quasko::OpenFailure& failure)
{
    const std::string node = NodeOf(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_boards.find(path);
    if (it == m_boards.end()) {
        failure = quasko::OpenFailure{quasko::OpenError::NotFound, {}};
        return 0;
    }
    if (m_denied.count(path)) {
        failure = quasko::OpenFailure{quasko::OpenError::Access, node};
        return 0;
    }
    // One claim of the interface at a time, as the kernel allows.
    for (const auto& [handle, opened] : m_open) {
        if (opened.board == it->second) {
            failure = quasko::OpenFailure{quasko::OpenError::Busy, node};
            return 0;
        }
    }
    failure = quasko::OpenFailure{};
    const quasko::DeviceHandle handle = ++m_next;
    m_open[handle] = Opened{path, it->second};
    it->second->OnOpened();
    return handle;
}

void SimUsbBus::Close(quasko::DeviceHandle device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.erase(device);
}

std::shared_ptr<SimBoard> SimUsbBus::Attached(quasko::DeviceHandle device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_open.find(device);
    if (it == m_open.end())
        return nullptr;
    const auto present = m_boards.find(it->second.path);
    // A board unplugged (or plugged again as another) no longer answers
    // this opening.
    if (present == m_boards.end() || present->second != it->second.board)
        return nullptr;
    return it->second.board;
}

int SimUsbBus::GetDescriptor(quasko::DeviceHandle device, std::uint8_t type, std::uint8_t index,
                             std::uint8_t* buffer, int length)
{
    const std::shared_ptr<SimBoard> board = Attached(device);
    if (!board || length < 0)
        return -1;
    return board->GetDescriptor(type, index, buffer, length);
}

int SimUsbBus::ControlTransfer(quasko::DeviceHandle device, std::uint8_t requestType, std::uint8_t request,
                               std::uint16_t value, std::uint16_t index, std::uint8_t* buffer, std::uint16_t length,
                               unsigned)
{
    const std::shared_ptr<SimBoard> board = Attached(device);
    if (!board)
        return -1;
    return board->Control(requestType, request, value, index, buffer, length);
}

quasko::TransferStatus SimUsbBus::BulkTransfer(quasko::DeviceHandle device, std::uint8_t endpoint,
                                               std::uint8_t* buffer, int length, int* done, unsigned)
{
    *done = 0;
    const std::shared_ptr<SimBoard> board = Attached(device);
    if (!board)
        return quasko::TransferStatus::NoDevice;
    if (endpoint & 0x80)
        return board->In(endpoint, buffer, length, done);
    const quasko::TransferStatus status = board->Out(endpoint, buffer, length);
    if (status == quasko::TransferStatus::Ok)
        *done = length;
    return status;
}

bool SimUsbBus::Reset(quasko::DeviceHandle device)
{
    if (!Attached(device))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_resets;
    return true;
}

void SimUsbBus::SetRemovalHandler(std::function<void(quasko::DeviceHandle)> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onRemoved = std::move(handler);
}

UsbSimulatorScope::UsbSimulatorScope(SimUsbBus& bus)
{
    m_library = dlopen(OSTRELVA_DRIVER_DIR "/libquasko.so", RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        throw std::runtime_error(std::string("libquasko.so: ") + dlerror());
    auto setBackend = reinterpret_cast<void (*)(quasko::UsbBackend*)>(dlsym(m_library, "QuaskoSetBackend"));
    if (!setBackend)
        throw std::runtime_error("libquasko.so has no QuaskoSetBackend");
    setBackend(&bus);
}

UsbSimulatorScope::~UsbSimulatorScope()
{
    auto setBackend = reinterpret_cast<void (*)(quasko::UsbBackend*)>(dlsym(m_library, "QuaskoSetBackend"));
    if (setBackend)
        setBackend(nullptr);
    dlclose(m_library);
}

} // namespace boardsim
