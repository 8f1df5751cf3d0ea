// The USB device library's entry points over its back end (QuaskoBackend.h).
#include "drivers/usb/Quasko.h"

#include "drivers/usb/BusyTable.h"
#include "drivers/usb/FirmwareFiles.h"
#include "drivers/usb/JtagProgram.h"
#include "drivers/usb/QuaskoBackend.h"

#include <syslog.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef QUASKO_VERSION_MAJOR
#error "the build gives the library's version"
#endif

#define QUASKO_TEXT2(x) #x
#define QUASKO_TEXT(x) QUASKO_TEXT2(x)
#define QUASKO_VERSION_TEXT                                                                                  \
    QUASKO_TEXT(QUASKO_VERSION_MAJOR)                                                                        \
    "." QUASKO_TEXT(QUASKO_VERSION_MINOR) "." QUASKO_TEXT(QUASKO_VERSION_PATCH) "." QUASKO_TEXT(QUASKO_VERSION_BUILD)

// The library's version, kept in a section of its own so that a reader can
// take it from the file without loading it: NUL-terminated key and value
// texts in pairs, the key the path of the value in the version data.
extern "C" __attribute__((section(".ostrelva_version"), used)) const char kQuaskoVersionData[] =
    "\\VarFileInfo\\Translation\0"
    "040904B0\0"
    "\\StringFileInfo\\040904B0\\FileVersion\0" QUASKO_VERSION_TEXT "\0"
    "\\StringFileInfo\\040904B0\\ProductName\0"
    "Quasko\0";

namespace {

using quasko::BusyTable;
using quasko::DeviceHandle;
using quasko::HexRecord;
using quasko::TransferStatus;
using quasko::UsbBackend;
using quasko::UsbDeviceEntry;

constexpr BYTE kDescriptorDevice = 1;
constexpr BYTE kDescriptorConfiguration = 2;
constexpr BYTE kDescriptorInterface = 4;
constexpr BYTE kDescriptorEndpoint = 5;
constexpr BYTE kTransferTypeBulk = 2;
constexpr BYTE kRequestGetStatus = 0x00;
constexpr BYTE kStandardIn = 0x80;  // standard request to the device, device to host
constexpr BYTE kVendorOut = 0x40;   // vendor request to the device, host to device
constexpr BYTE kVendorIn = 0xC0;
// Every transfer of a board ends after this long without it.
constexpr unsigned kTransferTimeoutMs = 2000;
constexpr DWORD kFx2ChunkFullSpeed = 4096;
constexpr DWORD kFx2ChunkHighSpeed = 32768;
// The largest write on endpoint 0 of a board without the USB 2.0 controller.
constexpr WORD kEp0WriteLimit = 4096;
// The USB 2.0 controller's boot image goes in packets of this many bytes.
constexpr BYTE kBootWriteCommand = 0xF1;
constexpr size_t kBootPacketData = 60;

struct Endpoint
{
    BYTE address = 0;
    WORD maxPacket = 0;
};

// The device record handed to callers. Its first field is the handle that
// device notifications name.
struct QuaskoDevice
{
    DWORD handle = 0;
    int index = -1;
    char path[1024] = {};
    bool fx2 = false;                 // the USB 2.0 controller's board
    DeviceHandle device = 0;          // the back end's device
    Endpoint endpoints[4];            // the first interface's endpoints, in order
    unsigned timeoutMs = kTransferTimeoutMs;
    QuaskoNotifyTarget* notify = nullptr;
};

// Endpoint positions of the pipes. A board with the USB 2.0 controller lists
// bulk data out, commands out, bulk data in, replies in; the others list the
// pipes in their own order: commands out, replies in, data out, data in.
struct PipeMap
{
    int write0, read1, write2, read2;
};
constexpr PipeMap kFx2Pipes{1, 3, 0, 2};
constexpr PipeMap kOwnPipes{0, 1, 2, 3};

struct Library
{
    std::mutex backendMutex;
    UsbBackend* backend = nullptr;

    // Attached records, for device notifications.
    std::mutex registryMutex;
    std::vector<QuaskoDevice*> attached;
    std::atomic<DWORD> nextHandle{0x51A0};

    // Last board index of the USB 2.0 controller kind, fixed by QuaskoSearch.
    std::atomic<int> lastFx2Index{-1};

    // One lock per channel, shared by every board of the process.
    std::mutex write0, read1, write2, read2;
};

Library& Lib()
{
    static Library lib;
    return lib;
}

// Process-wide statistics of the transfers of boards without the USB 2.0
// controller, written to the debug log when the library is unloaded.
struct Statistics
{
    std::atomic<DWORD> largestRead{0};
    std::atomic<DWORD> largestWrite{0};
    std::atomic<unsigned long long> totalRead{0};
    std::atomic<unsigned long long> totalWritten{0};
};
Statistics g_statistics;

void Raise(std::atomic<DWORD>& largest, DWORD value)
{
    DWORD seen = largest.load();
    while (value > seen && !largest.compare_exchange_weak(seen, value)) {
    }
}

void WriteDebugLog(const char* line)
{
    if (const char* file = std::getenv("OSTRELVA_QUASKO_DEBUG_LOG"); file && *file) {
        if (std::FILE* out = std::fopen(file, "a")) {
            std::fprintf(out, "%s\n", line);
            std::fclose(out);
        }
        return;
    }
    syslog(LOG_USER | LOG_DEBUG, "%s", line);
}

__attribute__((destructor)) void WriteStatistics()
{
    char line[160];
    std::snprintf(line, sizeof line, "Max Read Size %u; Max Write Size %u",
                  static_cast<unsigned>(g_statistics.largestRead.load()),
                  static_cast<unsigned>(g_statistics.largestWrite.load()));
    WriteDebugLog(line);
    std::snprintf(line, sizeof line, "Total Read %llu; Total Writen %llu", g_statistics.totalRead.load(),
                  g_statistics.totalWritten.load());
    WriteDebugLog(line);
}

// The lock of QuaskoLockDevice: one holder thread at a time, which may take
// it again.
class DeviceLock
{
public:
    void Lock()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::thread::id me = std::this_thread::get_id();
        m_free.wait(lock, [&] { return m_depth == 0 || m_holder == me; });
        m_holder = me;
        ++m_depth;
    }
    bool Unlock()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_depth == 0 || m_holder != std::this_thread::get_id())
            return false;
        if (--m_depth == 0) {
            m_holder = {};
            m_free.notify_one();
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    std::thread::id m_holder;
    int m_depth = 0;
};

DeviceLock& TheDeviceLock()
{
    static DeviceLock lock;
    return lock;
}

// Why the calling thread's last attach, download or programming failed.
struct LastError
{
    int code = QUASKO_ERROR_NONE;
    std::string text;
};
thread_local LastError t_lastError;

void SetLastError(int code, std::string text)
{
    t_lastError.code = code;
    t_lastError.text = std::move(text);
}

void ClearLastError()
{
    SetLastError(QUASKO_ERROR_NONE, {});
}

// The reason a board could not be opened, for the user.
void SetOpenError(const quasko::OpenFailure& failure, const std::string& path)
{
    const std::string node = failure.node.empty() ? "the board at " + path : failure.node;
    switch (failure.error) {
    case quasko::OpenError::Access:
        SetLastError(QUASKO_ERROR_ACCESS, "permission denied on " + node);
        break;
    case quasko::OpenError::Busy:
        SetLastError(QUASKO_ERROR_IN_USE, node + " is held by another program or driver");
        break;
    case quasko::OpenError::NotFound:
        SetLastError(QUASKO_ERROR_GONE, "the board at " + path + " is no longer on the bus");
        break;
    case quasko::OpenError::None:
    case quasko::OpenError::Other:
        SetLastError(QUASKO_ERROR_OPEN, node + " could not be opened");
        break;
    }
}

void OnRemoved(DeviceHandle device)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.registryMutex);
    for (QuaskoDevice* record : lib.attached) {
        if (record->device != device || !record->notify || !record->notify->notify)
            continue;
        const QuaskoBroadcastHandle header{sizeof(QuaskoBroadcastHandle), QUASKO_DEVTYP_HANDLE, 0, record->handle};
        record->notify->notify(record->notify->context, QUASKO_DEVICE_REMOVE_COMPLETE, &header);
    }
}

UsbBackend& Backend()
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.backendMutex);
    if (!lib.backend) {
        lib.backend = &quasko::DefaultBackend();
        lib.backend->SetRemovalHandler(OnRemoved);
    }
    return *lib.backend;
}

bool IsFx2Entry(const UsbDeviceEntry& e)
{
    return e.vendorId == QUASKO_VENDOR_ID && e.bcdUSB >= 0x0200;
}

bool IsOwnEntry(const UsbDeviceEntry& e)
{
    return e.vendorId == QUASKO_VENDOR_ID && e.bcdUSB < 0x0200;
}

// Orders "1-4.2" by bus, then port by port, as numbers.
bool PathBefore(const std::string& a, const std::string& b)
{
    auto numbers = [](const std::string& path) {
        std::vector<unsigned long> out;
        unsigned long value = 0;
        bool any = false;
        for (char c : path) {
            if (c >= '0' && c <= '9') {
                value = value * 10 + static_cast<unsigned long>(c - '0');
                any = true;
            } else if (any) {
                out.push_back(value);
                value = 0;
                any = false;
            }
        }
        if (any)
            out.push_back(value);
        return out;
    };
    const auto na = numbers(a), nb = numbers(b);
    return na != nb ? na < nb : a < b;
}

// The boards of each kind, in bus-port order.
void ListBoards(std::vector<std::string>& fx2, std::vector<std::string>& own)
{
    std::vector<UsbDeviceEntry> present = Backend().Enumerate();
    std::sort(present.begin(), present.end(),
              [](const UsbDeviceEntry& a, const UsbDeviceEntry& b) { return PathBefore(a.path, b.path); });
    for (const UsbDeviceEntry& e : present) {
        if (IsFx2Entry(e))
            fx2.push_back(e.path);
        else if (IsOwnEntry(e))
            own.push_back(e.path);
    }
}

bool PathOfIndex(int index, std::string& path)
{
    if (index < 0)
        return false;
    std::vector<std::string> fx2, own;
    ListBoards(fx2, own);
    const int lastFx2 = Lib().lastFx2Index.load();
    if (index > lastFx2) {
        const size_t member = static_cast<size_t>(index - lastFx2 - 1);
        if (member >= own.size())
            return false;
        path = own[member];
    } else {
        if (static_cast<size_t>(index) >= fx2.size())
            return false;
        path = fx2[static_cast<size_t>(index)];
    }
    return true;
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The endpoints of the first interface, from the configuration descriptor.
bool ReadEndpoints(UsbBackend& backend, QuaskoDevice& record)
{
    BYTE head[9] = {};
    if (backend.GetDescriptor(record.device, kDescriptorConfiguration, 0, head, 9) < 9)
        return false;
    const int total = std::min<int>(head[2] | head[3] << 8, 4096);
    std::vector<BYTE> config(static_cast<size_t>(std::max(total, 9)));
    const int got = backend.GetDescriptor(record.device, kDescriptorConfiguration, 0, config.data(),
                                          static_cast<int>(config.size()));
    if (got < 9)
        return false;
    int found = 0;
    bool inFirstInterface = false;
    for (int pos = 0; pos + 1 < got && config[static_cast<size_t>(pos)] >= 2;
         pos += config[static_cast<size_t>(pos)]) {
        const BYTE length = config[static_cast<size_t>(pos)];
        const BYTE type = config[static_cast<size_t>(pos) + 1];
        if (type == kDescriptorInterface) {
            if (inFirstInterface)
                break;
            inFirstInterface = true;
        } else if (type == kDescriptorEndpoint && inFirstInterface && length >= 7 && pos + 7 <= got && found < 4) {
            const BYTE* e = &config[static_cast<size_t>(pos)];
            record.endpoints[found].address = e[2];
            record.endpoints[found].maxPacket = static_cast<WORD>(e[4] | e[5] << 8);
            ++found;
        }
    }
    return found == 4;
}

QuaskoDevice* OpenRecord(void* device)
{
    auto* record = static_cast<QuaskoDevice*>(device);
    return record && record->device ? record : nullptr;
}

int Attach(void** device, const std::string& path, int index, bool fx2, QuaskoNotifyTarget* notify)
{
    UsbBackend& backend = Backend();
    BusyTable& table = BusyTable::Instance();
    if (table.Check(path) != BusyTable::State::Free) {
        SetLastError(QUASKO_ERROR_IN_USE, "the board at " + path + " is in use by another program of the suite");
        return 0;
    }
    auto* record = new QuaskoDevice;
    record->index = index;
    std::strncpy(record->path, path.c_str(), sizeof record->path - 1);
    record->fx2 = fx2;
    quasko::OpenFailure failure;
    record->device = backend.Open(path, failure);
    if (!record->device) {
        SetOpenError(failure, path);
        delete record;
        return 0;
    }
    if (!ReadEndpoints(backend, *record) || !table.Claim(path)) {
        SetLastError(QUASKO_ERROR_OPEN, "the board at " + path + " does not answer as a board of the suite");
        backend.Close(record->device);
        delete record;
        return 0;
    }
    ClearLastError();
    Library& lib = Lib();
    record->handle = ++lib.nextHandle;
    record->notify = notify;
    {
        std::lock_guard<std::mutex> lock(lib.registryMutex);
        lib.attached.push_back(record);
    }
    *device = record;
    return 1;
}

const PipeMap& Pipes(const QuaskoDevice& record)
{
    return record.fx2 ? kFx2Pipes : kOwnPipes;
}

// One transfer of the whole length: a board without the USB 2.0 controller.
bool WholeTransfer(QuaskoDevice& record, const Endpoint& endpoint, BYTE* buffer, DWORD length)
{
    int moved = 0;
    const TransferStatus status = Backend().BulkTransfer(record.device, endpoint.address, buffer,
                                                         static_cast<int>(length), &moved, record.timeoutMs);
    return status == TransferStatus::Ok && static_cast<DWORD>(moved) == length;
}

// Transfers in chunks until every byte moved or a transfer failed, timed
// out or moved nothing; the bytes moved. A board with the USB 2.0 controller.
DWORD ChunkedTransfer(QuaskoDevice& record, const Endpoint& endpoint, DWORD chunkLimit, BYTE* buffer, DWORD length)
{
    UsbBackend& backend = Backend();
    DWORD total = 0;
    while (total < length) {
        const DWORD chunk = std::min(length - total, chunkLimit);
        int moved = 0;
        const TransferStatus status = backend.BulkTransfer(record.device, endpoint.address, buffer + total,
                                                           static_cast<int>(chunk), &moved, record.timeoutMs);
        total += static_cast<DWORD>(std::clamp(moved, 0, static_cast<int>(chunk)));
        if (status != TransferStatus::Ok || moved <= 0)
            break;
    }
    return total;
}

DWORD Fx2DataChunk(const QuaskoDevice& record)
{
    return record.endpoints[kFx2Pipes.write2].maxPacket == 64 ? kFx2ChunkFullSpeed : kFx2ChunkHighSpeed;
}

// One transfer of the JTAG stream on pipe 0: on the USB 2.0 controller's
// board straight on its command endpoint, else through the pipe's write.
bool JtagSend(QuaskoDevice& record, const BYTE* data, DWORD length)
{
    if (!record.fx2) {
        DWORD done = 0;
        return QuaskoWrite(&record, 0, data, length, &done) && done == length;
    }
    int moved = 0;
    const TransferStatus status = Backend().BulkTransfer(record.device, record.endpoints[kFx2Pipes.write0].address,
                                                         const_cast<BYTE*>(data), static_cast<int>(length), &moved,
                                                         record.timeoutMs);
    return status == TransferStatus::Ok && static_cast<DWORD>(moved) == length;
}

// One read of up to `limit` bytes on pipe 1: the bytes that came, or -1.
int JtagReceive(QuaskoDevice& record, BYTE* buffer, int limit)
{
    const Endpoint& endpoint = record.endpoints[Pipes(record).read1];
    int moved = 0;
    const TransferStatus status =
        Backend().BulkTransfer(record.device, endpoint.address, buffer, limit, &moved, record.timeoutMs);
    return status == TransferStatus::Ok ? std::clamp(moved, 0, limit) : -1;
}

// Streams a JTAG program to the board's firmware and checks its
// acknowledgement. progress hears the percentage sent after each chunk.
bool StreamJtagProgram(QuaskoDevice& record, const quasko::Fx2JtagProgram& program, QuaskoProgressFn progress)
{
    const std::size_t chunk = quasko::JtagChunkSize(!record.fx2, QuaskoInterfaceIsUSB2(&record) == 1);
    const std::size_t total = program.size();
    for (std::size_t sent = 0; sent < total;) {
        const std::size_t n = std::min(chunk, total - sent);
        if (!JtagSend(record, program.data() + sent, static_cast<DWORD>(n)))
            return false;
        sent += n;
        if (progress)
            progress(static_cast<int>(static_cast<unsigned long long>(sent) * 100 / total));
    }
    BYTE answer[sizeof quasko::kJtagAcknowledgement] = {};
    if (!record.fx2) {
        DWORD done = 0;
        if (!QuaskoRead(&record, 1, answer, sizeof answer, &done) || done != sizeof answer)
            return false;
    } else if (JtagReceive(record, answer, sizeof answer) != static_cast<int>(sizeof answer)) {
        return false;
    }
    return std::memcmp(answer, quasko::kJtagAcknowledgement, sizeof answer) == 0;
}

} // namespace

extern "C" {

int QuaskoSearch()
{
    std::vector<std::string> fx2, own;
    ListBoards(fx2, own);
    const int fx2Count = static_cast<int>(fx2.size());
    Lib().lastFx2Index = fx2Count - 1;
    const int ownCount = static_cast<int>(own.size());
    return ownCount >= 1000 ? fx2Count : fx2Count + ownCount;
}

int QuaskoGetUSBDeviceFileName(int index, char* name)
{
    std::string path;
    if (!name || !PathOfIndex(index, path) || path.size() >= 1024)
        return 0;
    std::memcpy(name, path.c_str(), path.size() + 1);
    return 1;
}

int QuaskoAttach(void** device, int index, QuaskoNotifyTarget* notify)
{
    ClearLastError();
    if (!device)
        return 0;
    if (OpenRecord(*device))
        return 1;
    *device = nullptr;
    std::string path;
    if (!PathOfIndex(index, path)) {
        SetLastError(QUASKO_ERROR_GONE, "there is no board " + std::to_string(index) + " on the bus");
        return 0;
    }
    return Attach(device, path, index, index <= Lib().lastFx2Index.load(), notify);
}

int QuaskoAttachDevice(void** device, const char* devicePath, QuaskoNotifyTarget* notify)
{
    ClearLastError();
    if (!device)
        return 0;
    if (OpenRecord(*device))
        return 1;
    *device = nullptr;
    if (!devicePath || !*devicePath)
        return 0;
    const std::string wanted(devicePath);
    std::vector<std::string> fx2, own;
    ListBoards(fx2, own);
    const int lastFx2 = Lib().lastFx2Index.load();
    for (size_t m = 0; m < own.size(); ++m) {
        if (SameNoCase(own[m], wanted))
            return Attach(device, own[m], lastFx2 + static_cast<int>(m) + 1, false, notify);
    }
    for (size_t m = 0; m < fx2.size(); ++m) {
        if (SameNoCase(fx2[m], wanted))
            return Attach(device, fx2[m], static_cast<int>(m), true, notify);
    }
    SetLastError(QUASKO_ERROR_GONE, "the board at " + wanted + " is no longer on the bus");
    return 0;
}

int QuaskoDetach(void** device)
{
    if (!device)
        return 0;
    QuaskoDevice* record = OpenRecord(*device);
    if (!record)
        return 0;
    Library& lib = Lib();
    {
        // After this no notification of the record is in flight.
        std::lock_guard<std::mutex> lock(lib.registryMutex);
        lib.attached.erase(std::remove(lib.attached.begin(), lib.attached.end(), record), lib.attached.end());
    }
    Backend().Close(record->device);
    const bool released = BusyTable::Instance().Release(record->path);
    delete record;
    *device = nullptr;
    return released ? 1 : 0;
}

int QuaskoRead(void* device, int pipe, BYTE* buffer, DWORD length, DWORD* done)
{
    QuaskoDevice* record = OpenRecord(device);
    if (record && !record->fx2)
        Raise(g_statistics.largestRead, length);
    if (!record || !buffer || !done || (pipe != 1 && pipe != 2))
        return 0;
    Library& lib = Lib();
    const PipeMap& map = Pipes(*record);
    std::lock_guard<std::mutex> lock(pipe == 1 ? lib.read1 : lib.read2);
    *done = 0;
    if (length == 0)
        return 1;
    const Endpoint& endpoint = record->endpoints[pipe == 1 ? map.read1 : map.read2];
    if (!record->fx2) {
        if (!WholeTransfer(*record, endpoint, buffer, length))
            return 0;
        *done = length;
        g_statistics.totalRead += length;
        return 1;
    }
    const Endpoint& reference = record->endpoints[pipe == 1 ? map.read1 : map.write2];
    const DWORD chunk = reference.maxPacket == 64 ? kFx2ChunkFullSpeed : kFx2ChunkHighSpeed;
    *done = ChunkedTransfer(*record, endpoint, chunk, buffer, length);
    // A read that fell short failed; the count tells what came.
    return *done == length ? 1 : 0;
}

int QuaskoWrite(void* device, int pipe, const BYTE* buffer, DWORD length, DWORD* done)
{
    QuaskoDevice* record = OpenRecord(device);
    if (record && !record->fx2)
        Raise(g_statistics.largestWrite, length);
    if (!record || !buffer || !done || (pipe != 0 && pipe != 2))
        return 0;
    Library& lib = Lib();
    const PipeMap& map = Pipes(*record);
    std::lock_guard<std::mutex> lock(pipe == 0 ? lib.write0 : lib.write2);
    *done = 0;
    if (length == 0)
        return 1;
    const Endpoint& endpoint = record->endpoints[pipe == 0 ? map.write0 : map.write2];
    // The transfers only read what they send.
    BYTE* data = const_cast<BYTE*>(buffer);
    if (!record->fx2) {
        if (!WholeTransfer(*record, endpoint, data, length))
            return 0;
        *done = length;
        g_statistics.totalWritten += length;
        return 1;
    }
    const DWORD chunk = pipe == 0 ? kFx2ChunkFullSpeed : Fx2DataChunk(*record);
    if (ChunkedTransfer(*record, endpoint, chunk, data, length) != length)
        return 0;
    *done = length;
    return 1;
}

int QuaskoGetDeviceDescriptor(void* device, BYTE* buffer, int size)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record || !buffer || size <= 0)
        return 0;
    const int wanted = record->fx2 ? std::min(size, 18) : std::min(size, 0xFFFF);
    return Backend().GetDescriptor(record->device, kDescriptorDevice, 0, buffer, wanted) > 0 ? 1 : 0;
}

int QuaskoGetConfigSize(void* device, DWORD* size)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record || !size)
        return 0;
    *size = 0;
    if (record->fx2) {
        *size = 9;
        return 1;
    }
    BYTE head[9] = {};
    if (Backend().GetDescriptor(record->device, kDescriptorConfiguration, 0, head, 9) < 9)
        return 0;
    *size = static_cast<DWORD>(head[2] | head[3] << 8);
    return 1;
}

int QuaskoGetConfig(void* device, BYTE* buffer, DWORD size)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record || !buffer || size == 0)
        return 0;
    const int wanted = static_cast<int>(std::min<DWORD>(size, record->fx2 ? 9 : 0xFFFF));
    return Backend().GetDescriptor(record->device, kDescriptorConfiguration, 0, buffer, wanted) > 0 ? 1 : 0;
}

int QuaskoReadDeviceStatus(void* device, DWORD* status)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record)
        return 0;
    UsbBackend& backend = Backend();
    if (record->fx2) {
        BYTE head[9] = {};
        if (backend.GetDescriptor(record->device, kDescriptorConfiguration, 0, head, 9) < 9)
            return 0;
        return head[4] == 1 ? 1 : 0;
    }
    if (!status)
        return 0;
    BYTE word[2] = {};
    if (backend.ControlTransfer(record->device, kStandardIn, kRequestGetStatus, 0, 0, word, 2, record->timeoutMs) !=
        2)
        return 0;
    *status = static_cast<DWORD>(word[0] | word[1] << 8);
    return 1;
}

int QuaskoResetDevice(void* device)
{
    QuaskoDevice* record = OpenRecord(device);
    return record && Backend().Reset(record->device) ? 1 : 0;
}

int QuaskoGetDriverVersion(void* device, DWORD* a, DWORD* b, DWORD* c)
{
    if (!a || !b || !c)
        return 0;
    *a = *b = *c = 0;
    QuaskoDevice* record = OpenRecord(device);
    if (!record)
        return 0;
    *a = QUASKO_VERSION_MAJOR;
    if (!record->fx2) {
        // The first, second and fourth of the version's four numbers.
        *b = QUASKO_VERSION_MINOR;
        *c = QUASKO_VERSION_BUILD;
    }
    return 1;
}

int QuaskoDoEP0ControlTransfer(void* device, int direction, BYTE request, WORD value, WORD index, WORD length,
                               BYTE* buffer)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record || (length > 0 && !buffer))
        return 0;
    const bool toDevice = record->fx2 ? direction == 1 : (direction & 1) != 0;
    if (toDevice && !record->fx2 && length > kEp0WriteLimit)
        return 0;
    const int moved = Backend().ControlTransfer(record->device, toDevice ? kVendorOut : kVendorIn, request, value,
                                                index, buffer, length, record->timeoutMs);
    return toDevice ? moved == length : moved >= 0;
}

int QuaskoInterfaceIsUSB2(void* device)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record)
        return 0;
    if (record->fx2)
        return record->endpoints[kFx2Pipes.write2].maxPacket == 512 ? 1 : 0;
    // The first bulk endpoint of the configuration decides: each interface
    // descriptor is followed by as many descriptors as it has endpoints.
    BYTE config[256] = {};
    const int got = Backend().GetDescriptor(record->device, kDescriptorConfiguration, 0, config, sizeof config);
    if (got < 9)
        return 0;
    const int total = std::min<int>(config[2] | config[3] << 8, got);
    auto at = [&](int pos) { return pos < total ? config[pos] : BYTE{0}; };
    int pos = config[0];
    while (pos < total && at(pos) > 0) {
        int endpoints = at(pos + 4);
        pos += at(pos);
        for (; endpoints > 0 && pos < total && at(pos) > 0; --endpoints) {
            if (at(pos + 1) == kDescriptorEndpoint && (at(pos + 3) & 0x03) == kTransferTypeBulk)
                return (at(pos + 4) | at(pos + 5) << 8) == 512 ? 1 : 0;
            pos += at(pos);
        }
    }
    return 0;
}

int QuaskoInterfaceIsFX2Chip(void* device)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record)
        return 0;
    if (record->fx2)
        return 1;
    BYTE descriptor[18] = {};
    if (Backend().GetDescriptor(record->device, kDescriptorDevice, 0, descriptor, 18) < 4)
        return 0;
    return descriptor[3] == 0x02 ? 1 : 0;
}

int QuaskoDownloadFirmware(void* device, const char* file)
{
    ClearLastError();
    // The USB 2.0 controller loads its firmware from its own EEPROM.
    if (QuaskoInterfaceIsFX2Chip(device))
        return 1;
    QuaskoDevice* record = OpenRecord(device);
    if (!record)
        return 0;
    std::string text;
    std::vector<HexRecord> records;
    if (!quasko::ReadWholeFile(file, text, quasko::kHexFileLimit)) {
        SetLastError(QUASKO_ERROR_FILE, std::string(file ? file : "") +
                                            " is no firmware file: not a regular file, unreadable or larger than " +
                                            std::to_string(quasko::kHexFileLimit) + " bytes");
        return 0;
    }
    if (!quasko::ParseHexRecords(text, records)) {
        SetLastError(QUASKO_ERROR_FILE, std::string(file) + " holds no valid Intel HEX records");
        return 0;
    }
    UsbBackend& backend = Backend();
    auto load = [&](WORD address, const BYTE* data, BYTE length) {
        return backend.ControlTransfer(record->device, kVendorOut, quasko::kRamLoadRequest, address, 0,
                                       const_cast<BYTE*>(data), length, record->timeoutMs) == length;
    };
    BYTE hold = quasko::kCpuHold;
    if (!load(quasko::kCpuResetRegister, &hold, 1))
        return 0;
    for (const HexRecord& r : records) {
        if (r.type == quasko::kHexEndOfFile)
            break;
        // A load that fails leaves the CPU held: half a program is not run.
        if (r.length > 0 && !load(r.Address(), r.data, r.length))
            return 0;
    }
    BYTE run = quasko::kCpuRun;
    return load(quasko::kCpuResetRegister, &run, 1) ? 1 : 0;
}

int QuaskoDownloadFx2ChipFirmware(void* device, const char* file, QuaskoProgressFn progress)
{
    ClearLastError();
    if (!QuaskoInterfaceIsFX2Chip(device))
        return 0;
    std::vector<BYTE> image;
    BYTE firstByte = 0xFF;
    if (!quasko::ReadBootImage(file, image, firstByte)) {
        SetLastError(QUASKO_ERROR_FILE,
                     std::string(file ? file : "") + " is no boot image: not a regular file, empty or unreadable");
        return 0;
    }
    auto exchange = [device](const BYTE* packet, DWORD length) {
        DWORD done = 0;
        BYTE answer[2];
        return QuaskoWrite(device, 0, packet, length, &done) && QuaskoRead(device, 1, answer, 2, &done);
    };
    BYTE packet[4 + kBootPacketData];
    for (size_t offset = 0; offset < image.size(); offset += kBootPacketData) {
        const size_t n = std::min(kBootPacketData, image.size() - offset);
        packet[0] = kBootWriteCommand;
        packet[1] = static_cast<BYTE>(n);
        packet[2] = static_cast<BYTE>(offset >> 8);
        packet[3] = static_cast<BYTE>(offset);
        std::memcpy(packet + 4, image.data() + offset, n);
        if (!exchange(packet, static_cast<DWORD>(4 + n)))
            return 0;
        if (progress)
            progress(static_cast<int>((offset + n) * 100 / image.size()));
    }
    // The first byte last: only now can the board boot the image.
    const BYTE closing[6] = {kBootWriteCommand, 2, 0, 0, firstByte, image[1]};
    return exchange(closing, sizeof closing) ? 1 : 0;
}

int QuaskoFx2ChipXilinxProgram(void* device, const char* file, QuaskoProgressFn progress)
{
    ClearLastError();
    if (!QuaskoInterfaceIsFX2Chip(device) || !file)
        return 0;
    try {
        std::string xsvf;
        quasko::Fx2JtagProgram program;
        // A program the translation refuses sends nothing; the library shows
        // no message: the reason is its last error, and goes to its debug log.
        if (!quasko::ReadWholeFile(file, xsvf, quasko::kXsvfMaxFile)) {
            SetLastError(QUASKO_ERROR_FILE, std::string(file) +
                                                " is no XSVF file: not a regular file, unreadable or larger than " +
                                                std::to_string(quasko::kXsvfMaxFile >> 20) + " MiB");
            WriteDebugLog(t_lastError.text.c_str());
            return 0;
        }
        quasko::XsvfError refusal;
        if (!quasko::TranslateXsvf(reinterpret_cast<const BYTE*>(xsvf.data()), xsvf.size(), program, &refusal)) {
            SetLastError(QUASKO_ERROR_XSVF, refusal.message + " (" + file + ", byte " +
                                                std::to_string(refusal.offset) + ")");
            WriteDebugLog(t_lastError.text.c_str());
            return 0;
        }
        // The translation file is a by-product beside the input; the board
        // gets the program from memory, so a folder that refuses it stops
        // nothing. An input named like its translation (".hex") is kept.
        const std::string translation = quasko::TranslationPathOf(file);
        std::error_code error;
        if (translation != file && !std::filesystem::equivalent(translation, file, error))
            quasko::WriteTranslationFile(translation, program);
        return StreamJtagProgram(*OpenRecord(device), program, progress) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        SetLastError(QUASKO_ERROR_XSVF, std::string("there is no memory for the program of ") + file);
        return 0;
    }
}

int QuaskoGetLastError(char* text, int size)
{
    if (text && size > 0) {
        const size_t n = std::min(t_lastError.text.size(), static_cast<size_t>(size) - 1);
        std::memcpy(text, t_lastError.text.data(), n);
        text[n] = '\0';
    }
    return t_lastError.code;
}

int QuaskoFx2ChipXilinxVersion(void* device, DWORD* version)
{
    if (!version || !QuaskoInterfaceIsFX2Chip(device))
        return 0;
    QuaskoDevice& record = *OpenRecord(device);
    if (!StreamJtagProgram(record, quasko::JtagVersionProgram(), nullptr))
        return 0;
    BYTE query = quasko::kJtagVersionQuery;
    JtagSend(record, &query, 1);
    BYTE answer[quasko::kJtagVersionAnswerLimit];
    const int got = JtagReceive(record, answer, quasko::kJtagVersionAnswerLimit);
    if (got < quasko::kJtagVersionAnswerMinimum)
        return 0;
    *version = quasko::DecodeJtagVersion(answer);
    return 1;
}

int QuaskoGetBusyDeviceData(const char* devicePath, BYTE* mac, WORD* value)
{
    if (!devicePath || !*devicePath)
        return 0;
    if (mac)
        std::memset(mac, 0, 6);
    return BusyTable::Instance().Get(devicePath, mac, value) ? 1 : 0;
}

int QuaskoSetBusyDeviceData(const char* devicePath, const BYTE* mac, WORD value)
{
    if (!devicePath || !*devicePath)
        return 0;
    return BusyTable::Instance().Set(devicePath, mac, value) ? 1 : 0;
}

int QuaskoLockDevice(void*)
{
    TheDeviceLock().Lock();
    return 0;
}

int QuaskoUnlockDevice(void*)
{
    return TheDeviceLock().Unlock() ? 1 : 0;
}

int QuaskoReset(int flag, int index)
{
    BusyTable& table = BusyTable::Instance();
    if (flag) {
        // Boards held by living processes stay theirs.
        table.ReleaseEnded();
        return 0;
    }
    std::string path;
    if (!PathOfIndex(index, path))
        return 0;
    return table.Release(path) ? 1 : 0;
}

int EnumPropPages(void*, QuaskoAddPageFn, std::intptr_t)
{
    return 1;
}

void QuaskoSetBackend(quasko::UsbBackend* backend)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.backendMutex);
    if (lib.backend)
        lib.backend->SetRemovalHandler(nullptr);
    lib.backend = backend;  // null: the default, made when next needed
    if (lib.backend)
        lib.backend->SetRemovalHandler(OnRemoved);
}

} // extern "C"
