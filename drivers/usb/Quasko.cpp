// The USB device library's entry points over its back end (QuaskoBackend.h).
#include "drivers/usb/Quasko.h"

#include "drivers/usb/BusyTable.h"
#include "drivers/usb/QuaskoBackend.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstring>
#include <mutex>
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
using quasko::TransferStatus;
using quasko::UsbBackend;
using quasko::UsbDeviceEntry;

constexpr BYTE kDescriptorDevice = 1;
constexpr BYTE kDescriptorConfiguration = 2;
constexpr BYTE kDescriptorInterface = 4;
constexpr BYTE kDescriptorEndpoint = 5;
constexpr unsigned kFx2TimeoutMs = 2000;
// No limit is set by the board's own driver; the library keeps one so that
// a board that stops answering does not hold the caller for ever.
constexpr unsigned kOwnTimeoutMs = 5000;
constexpr DWORD kFx2ChunkFullSpeed = 4096;
constexpr DWORD kFx2ChunkHighSpeed = 32768;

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
    if (table.Check(path) != BusyTable::State::Free)
        return 0;
    auto* record = new QuaskoDevice;
    record->index = index;
    std::strncpy(record->path, path.c_str(), sizeof record->path - 1);
    record->fx2 = fx2;
    record->device = backend.Open(path);
    if (!record->device) {
        delete record;
        return 0;
    }
    if (!ReadEndpoints(backend, *record) || !table.Claim(path)) {
        backend.Close(record->device);
        delete record;
        return 0;
    }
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

unsigned TimeoutOf(const QuaskoDevice& record)
{
    return record.fx2 ? kFx2TimeoutMs : kOwnTimeoutMs;
}

// Reads into buffer until `length` bytes came, a short reply ended the
// transfer or an error; chunked on the USB 2.0 controller's boards.
int ReadPipe(QuaskoDevice& record, const Endpoint& endpoint, DWORD chunkLimit, BYTE* buffer, DWORD length, DWORD* done)
{
    UsbBackend& backend = Backend();
    DWORD total = 0;
    while (total < length) {
        const DWORD chunk = std::min(length - total, chunkLimit);
        int moved = 0;
        const TransferStatus status = backend.BulkTransfer(record.device, endpoint.address, buffer + total,
                                                           static_cast<int>(chunk), &moved, TimeoutOf(record));
        total += static_cast<DWORD>(std::max(moved, 0));
        if (status != TransferStatus::Ok) {
            *done = total;
            return total > 0 && status == TransferStatus::TimedOut ? 1 : 0;
        }
        if (static_cast<DWORD>(moved) < chunk)
            break;  // a short reply ends the transfer
    }
    *done = total;
    return 1;
}

int WritePipe(QuaskoDevice& record, const Endpoint& endpoint, DWORD chunkLimit, const BYTE* buffer, DWORD length,
              DWORD* done)
{
    UsbBackend& backend = Backend();
    DWORD sent = 0;
    while (sent < length) {
        const DWORD chunk = std::min(length - sent, chunkLimit);
        int moved = 0;
        const TransferStatus status =
            backend.BulkTransfer(record.device, endpoint.address, const_cast<BYTE*>(buffer) + sent,
                                 static_cast<int>(chunk), &moved, TimeoutOf(record));
        if (status != TransferStatus::Ok || static_cast<DWORD>(moved) != chunk) {
            *done = 0;
            return 0;
        }
        sent += chunk;
    }
    *done = sent;
    return 1;
}

DWORD Fx2DataChunk(const QuaskoDevice& record)
{
    return record.endpoints[kFx2Pipes.write2].maxPacket == 64 ? kFx2ChunkFullSpeed : kFx2ChunkHighSpeed;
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
    if (!device)
        return 0;
    if (OpenRecord(*device))
        return 1;
    *device = nullptr;
    std::string path;
    if (!PathOfIndex(index, path))
        return 0;
    return Attach(device, path, index, index <= Lib().lastFx2Index.load(), notify);
}

int QuaskoAttachDevice(void** device, const char* devicePath, QuaskoNotifyTarget* notify)
{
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
    if (!record || !buffer || !done || (pipe != 1 && pipe != 2))
        return 0;
    Library& lib = Lib();
    const PipeMap& map = Pipes(*record);
    std::lock_guard<std::mutex> lock(pipe == 1 ? lib.read1 : lib.read2);
    *done = 0;
    if (length == 0)
        return 1;
    const Endpoint& endpoint = record->endpoints[pipe == 1 ? map.read1 : map.read2];
    DWORD chunk = length;
    if (record->fx2) {
        const Endpoint& reference = record->endpoints[pipe == 1 ? map.read1 : map.write2];
        chunk = reference.maxPacket == 64 ? kFx2ChunkFullSpeed : kFx2ChunkHighSpeed;
    }
    return ReadPipe(*record, endpoint, chunk, buffer, length, done);
}

int QuaskoWrite(void* device, int pipe, const BYTE* buffer, DWORD length, DWORD* done)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record || !buffer || !done || (pipe != 0 && pipe != 2))
        return 0;
    Library& lib = Lib();
    const PipeMap& map = Pipes(*record);
    std::lock_guard<std::mutex> lock(pipe == 0 ? lib.write0 : lib.write2);
    *done = 0;
    const Endpoint& endpoint = record->endpoints[pipe == 0 ? map.write0 : map.write2];
    DWORD chunk = length;
    if (record->fx2)
        chunk = pipe == 0 ? kFx2ChunkFullSpeed : Fx2DataChunk(*record);
    return WritePipe(*record, endpoint, std::max<DWORD>(chunk, 1), buffer, length, done);
}

int QuaskoGetDeviceDescriptor(void* device, BYTE* buffer, int size)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record || !buffer || size <= 0)
        return 0;
    return Backend().GetDescriptor(record->device, kDescriptorDevice, 0, buffer, std::min(size, 18)) > 0 ? 1 : 0;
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
    if (!record || !buffer)
        return 0;
    const int wanted = record->fx2 ? 9 : static_cast<int>(std::min<DWORD>(size, 0xFFFF));
    return Backend().GetDescriptor(record->device, kDescriptorConfiguration, 0, buffer, wanted) > 0 ? 1 : 0;
}

// The USB 2.0 controller's boards answer whether their configuration has
// exactly one interface; the status word of the other boards is not asked by
// this build.
int QuaskoReadDeviceStatus(void* device, DWORD* /*status*/)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record || !record->fx2)
        return 0;
    BYTE head[9] = {};
    if (Backend().GetDescriptor(record->device, kDescriptorConfiguration, 0, head, 9) < 9)
        return 0;
    return head[4] == 1 ? 1 : 0;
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
    if (!OpenRecord(device))
        return 0;
    *a = QUASKO_VERSION_MAJOR;
    *b = QUASKO_VERSION_MINOR;
    *c = QUASKO_VERSION_PATCH;
    return 1;
}

int QuaskoInterfaceIsUSB2(void* device)
{
    QuaskoDevice* record = OpenRecord(device);
    if (!record)
        return 0;
    if (record->fx2)
        return record->endpoints[kFx2Pipes.write2].maxPacket == 512 ? 1 : 0;
    // The first bulk endpoint of the configuration decides.
    BYTE config[256] = {};
    const int got = Backend().GetDescriptor(record->device, kDescriptorConfiguration, 0, config, sizeof config);
    if (got < 9)
        return 0;
    const int total = std::min<int>(config[2] | config[3] << 8, got);
    for (int pos = config[0]; pos + 7 <= total && config[pos] >= 2; pos += config[pos]) {
        if (config[pos + 1] == kDescriptorEndpoint && (config[pos + 3] & 0x03) == 2)
            return (config[pos + 4] | config[pos + 5] << 8) == 512 ? 1 : 0;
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

// Firmware download and FPGA programming are not sent by this build: they
// answer failure.
int QuaskoDownloadFirmware(void*, const char*)
{
    return 0;
}

int QuaskoDownloadFx2ChipFirmware(void*, const char*, QuaskoProgressFn)
{
    return 0;
}

int QuaskoFx2ChipXilinxProgram(void*, const char*, QuaskoProgressFn)
{
    return 0;
}

int QuaskoFx2ChipXilinxVersion(void*, DWORD*)
{
    return 0;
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
