// The port I/O library's entry points over its back end (PlinvoBackend.h).
#include "drivers/portio/Plinvo.h"

#include "drivers/portio/PlinvoBackend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using plinvo::PortBackend;
using plinvo::PortHandle;

constexpr DWORD kMaxBatch = 1024;
constexpr BYTE kReadFlag = 0x80;
// The value of an extended control register that selects byte (PS/2) mode
// with its interrupts off; the registers of LPT1 to LPT3 in order.
constexpr BYTE kByteMode = 0x35;
constexpr int kControlPositions = 3;
constexpr const char* kDefaultSysfs = "/sys";

// One queued access: the offset (bit 7 set for a read) and the value.
struct BatchEntry
{
    BYTE offset;
    BYTE value;
};

struct PlinvoPort
{
    DWORD resultsCount = 0;
    DWORD resultsCapacity = 0;
    DWORD queued = 0;
    DWORD batchSize = kMaxBatch;
    DWORD portNumber = 0;
    PortHandle device = 0;
    DWORD base = 0;
    BYTE* results = nullptr;
    BatchEntry entries[kMaxBatch] = {};
    DWORD range = 0;
    std::string sysfsRoot = kDefaultSysfs;
};

// One PCI configuration access as the library describes it: the operation
// (0 to 2 reads of 1, 2, 4 bytes; 3 to 5 writes), the bus, the slot word
// (device in bits 0-4, function in bits 5-7), the register and the value.
struct PciRequest
{
    DWORD operation;
    DWORD bus;
    DWORD slot;
    DWORD reg;
    DWORD value;
};

PciRequest MakePciRequest(DWORD operation, WORD pciAddress, DWORD reg, DWORD value)
{
    const DWORD device = (pciAddress >> 3) & 0x1F;
    const DWORD function = pciAddress & 0x07;
    return PciRequest{operation, static_cast<DWORD>(pciAddress >> 8), device | (function << 5), reg, value};
}

// Carries the request out on the device's sysfs configuration file.
bool RunPciRequest(const std::string& root, PciRequest& request)
{
    static constexpr DWORD kSizes[3] = {1, 2, 4};
    const bool write = request.operation >= 3;
    const DWORD index = request.operation % 3;
    if (request.operation > 5)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/bus/pci/devices/0000:%02x:%02x.%x/config", request.bus & 0xFF,
                  request.slot & 0x1F, (request.slot >> 5) & 0x07);
    const int fd = ::open((root + path).c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const size_t size = kSizes[index];
    BYTE bytes[4] = {};
    bool ok = false;
    if (write) {
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<BYTE>(request.value >> (8 * i));
        ok = ::pwrite(fd, bytes, size, request.reg) == static_cast<ssize_t>(size);
    } else {
        ok = ::pread(fd, bytes, size, request.reg) == static_cast<ssize_t>(size);
        if (ok) {
            request.value = 0;
            for (size_t i = 0; i < size; ++i)
                request.value |= static_cast<DWORD>(bytes[i]) << (8 * i);
        }
    }
    ::close(fd);
    return ok;
}

int ReadPci(void* port, DWORD operation, WORD pciAddress, DWORD reg, DWORD* value)
{
    auto* record = static_cast<PlinvoPort*>(port);
    if (!record || !value)
        return 0;
    PciRequest request = MakePciRequest(operation, pciAddress, reg, *value);
    if (!RunPciRequest(record->sysfsRoot, request))
        return 0;
    *value = request.value;
    return 1;
}

int WritePci(void* port, DWORD operation, WORD pciAddress, DWORD reg, DWORD value)
{
    auto* record = static_cast<PlinvoPort*>(port);
    if (!record)
        return 0;
    PciRequest request = MakePciRequest(operation, pciAddress, reg, value);
    return RunPciRequest(record->sysfsRoot, request) ? 1 : 0;
}

std::mutex g_backendMutex;
PortBackend* g_backend = nullptr;

PortBackend& Backend()
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    if (g_backend)
        return *g_backend;
    const char* direct = std::getenv("OSTRELVA_PORTIO_DIRECT");
    return direct && std::strcmp(direct, "1") == 0 ? plinvo::DirectPortBackend() : plinvo::DefaultBackend();
}

PlinvoPort* Record(void* port)
{
    return static_cast<PlinvoPort*>(port);
}

// Sends the queued accesses in order; the values of queued reads go to the
// results buffer while it has room. The queue is emptied whatever happens.
int Flush(PlinvoPort& port)
{
    if (port.queued == 0)
        return 1;
    PortBackend& backend = Backend();
    bool ok = port.device != 0;
    for (DWORD i = 0; ok && i < port.queued; ++i) {
        const BatchEntry& entry = port.entries[i];
        const DWORD offset = entry.offset & ~kReadFlag;
        if (entry.offset & kReadFlag) {
            BYTE value = 0xFF;
            ok = backend.Read(port.device, offset, &value);
            if (ok && port.results && port.resultsCount < port.resultsCapacity)
                port.results[port.resultsCount++] = value;
        } else {
            ok = backend.Write(port.device, offset, entry.value);
        }
    }
    port.queued = 0;
    return ok ? 1 : 0;
}

int Queue(PlinvoPort& port, BYTE offset, BYTE value)
{
    if ((offset & ~kReadFlag) >= port.range)
        return 0;
    port.entries[port.queued++] = BatchEntry{offset, value};
    const DWORD limit = port.batchSize == 0 ? 1 : port.batchSize;
    return port.queued >= limit ? Flush(port) : 1;
}

// Puts the extended control register of each port in byte mode, in order;
// the first register that cannot be opened or claimed ends the sequence.
// What the write itself answers is not looked at.
void SetByteModes(PortBackend& backend)
{
    for (int position = 1; position <= kControlPositions; ++position) {
        const PortHandle control = backend.OpenExtendedControl(position);
        if (!control)
            return;
        DWORD base = 0;
        DWORD range = 0;
        const bool claimed = backend.Range(control, &base, &range);
        if (claimed)
            backend.Write(control, 0, kByteMode);
        backend.Close(control);
        if (!claimed)
            return;
    }
}

// Sets the record back as fresh for port portNumber and opens the port.
int OpenRecord(PlinvoPort& record, int portNumber)
{
    const std::string sysfsRoot = std::move(record.sysfsRoot);
    record = PlinvoPort{};
    record.sysfsRoot = sysfsRoot;
    record.portNumber = static_cast<DWORD>(portNumber);
    record.device = Backend().Open(portNumber);
    return record.device ? 1 : 0;
}

// Releases the port, when one is open; queued accesses are dropped.
void CloseRecord(PlinvoPort& record)
{
    if (record.device)
        Backend().Close(record.device);
    record.device = 0;
    record.base = 0;
    record.range = 0;
    record.queued = 0;
}

} // namespace

extern "C" {

int PlinvoOpen(void** port, int portNumber)
{
    if (!port)
        return 0;
    auto* record = new PlinvoPort;
    *port = record;
    return OpenRecord(*record, portNumber);
}

int PlinvoClose(void* port)
{
    PlinvoPort* record = Record(port);
    if (!record)
        return 0;
    CloseRecord(*record);
    delete record;
    return 1;
}

int PlinvoAttach(void* port)
{
    PlinvoPort* record = Record(port);
    if (!record)
        return 0;
    PortBackend& backend = Backend();
    DWORD base = 0;
    DWORD range = 0;
    const bool claimed = record->device && backend.Range(record->device, &base, &range);
    if (claimed) {
        record->base = base;
        record->range = range;
    }
    SetByteModes(backend);
    return claimed ? 1 : 0;
}

int PlinvoDetach(void* port)
{
    PlinvoPort* record = Record(port);
    if (!record)
        return 0;
    record->base = 0;
    return 1;
}

int PlinvoRead(void* port, DWORD offset, BYTE* value)
{
    PlinvoPort* record = Record(port);
    if (!record || !value || offset >= record->range)
        return 0;
    *value = 0xFF;
    if (record->results)
        return Queue(*record, static_cast<BYTE>(offset | kReadFlag), 0xFF);
    if (!Flush(*record))
        return 0;
    return Backend().Read(record->device, offset, value) ? 1 : 0;
}

int PlinvoWrite(void* port, DWORD offset, BYTE value)
{
    PlinvoPort* record = Record(port);
    if (!record || (offset & ~static_cast<DWORD>(kReadFlag)) >= record->range || offset > 0xFF)
        return 0;
    return Queue(*record, static_cast<BYTE>(offset), value);
}

int PlinvoFlush(void* port)
{
    PlinvoPort* record = Record(port);
    return record ? Flush(*record) : 0;
}

int PlinvoStartBatchedIo(void* port, BYTE* results, DWORD size)
{
    PlinvoPort* record = Record(port);
    if (!record)
        return 0;
    record->results = results;
    record->resultsCapacity = results ? size : 0;
    record->resultsCount = 0;
    return 1;
}

int PlinvoFinishBatchedIo(void* port, DWORD* count)
{
    PlinvoPort* record = Record(port);
    if (!record)
        return 0;
    const int result = Flush(*record);
    if (count)
        *count = record->resultsCount;
    record->results = nullptr;
    record->resultsCapacity = 0;
    record->resultsCount = 0;
    return result;
}

DWORD PlinvoGetBatchSize(void* port)
{
    PlinvoPort* record = Record(port);
    return record ? record->batchSize : 0;
}

int PlinvoSetBatchSize(void* port, DWORD size)
{
    PlinvoPort* record = Record(port);
    if (!record || size > kMaxBatch)
        return 0;
    record->batchSize = size;
    return 1;
}

int PlinvoReadPciByte(void* port, WORD pciAddress, DWORD reg, BYTE* value)
{
    if (!value)
        return 0;
    DWORD v = *value;
    const int result = ReadPci(port, 0, pciAddress, reg, &v);
    if (result)
        *value = static_cast<BYTE>(v);
    return result;
}

int PlinvoReadPciWord(void* port, WORD pciAddress, DWORD reg, WORD* value)
{
    if (!value)
        return 0;
    DWORD v = *value;
    const int result = ReadPci(port, 1, pciAddress, reg, &v);
    if (result)
        *value = static_cast<WORD>(v);
    return result;
}

int PlinvoReadPciDword(void* port, WORD pciAddress, DWORD reg, DWORD* value)
{
    return ReadPci(port, 2, pciAddress, reg, value);
}

int PlinvoWritePciByte(void* port, WORD pciAddress, DWORD reg, BYTE value)
{
    return WritePci(port, 3, pciAddress, reg, value);
}

int PlinvoWritePciWord(void* port, WORD pciAddress, DWORD reg, WORD value)
{
    return WritePci(port, 4, pciAddress, reg, value);
}

int PlinvoWritePciDword(void* port, WORD pciAddress, DWORD reg, DWORD value)
{
    return WritePci(port, 5, pciAddress, reg, value);
}

int PlinvoSetSysfsRoot(void* port, const char* root)
{
    PlinvoPort* record = Record(port);
    if (!record)
        return 0;
    record->sysfsRoot = root ? root : kDefaultSysfs;
    return 1;
}

int PlinvoPhysicalAddress(void* port, UINT_PTR linear, ULONGLONG* physical)
{
    if (!Record(port) || !physical)
        return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return 0;
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    ULONGLONG entry = 0;
    const off_t at = static_cast<off_t>(linear / static_cast<UINT_PTR>(page) * sizeof entry);
    const bool read = ::pread(fd, &entry, sizeof entry, at) == static_cast<ssize_t>(sizeof entry);
    ::close(fd);
    // Bit 63: the page is present; bits 0-54: its frame, zero when the
    // kernel hides frames from this process.
    constexpr ULONGLONG kPresent = 1ULL << 63;
    constexpr ULONGLONG kFrameMask = (1ULL << 55) - 1;
    const ULONGLONG frame = entry & kFrameMask;
    if (!read || !(entry & kPresent) || frame == 0)
        return 0;
    *physical = frame * static_cast<ULONGLONG>(page) + linear % static_cast<UINT_PTR>(page);
    return 1;
}

void PlinvoSetBackend(plinvo::PortBackend* backend)
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = backend;
}

} // extern "C"

// --- the object form ------------------------------------------------------------------

CPlinvo::CPlinvo() : m_port(new PlinvoPort)
{
}

CPlinvo::~CPlinvo()
{
    PlinvoClose(m_port);
}

int CPlinvo::Open(int portNumber)
{
    PlinvoPort& record = *Record(m_port);
    CloseRecord(record);
    return OpenRecord(record, portNumber);
}

int CPlinvo::Close()
{
    CloseRecord(*Record(m_port));
    return 1;
}

int CPlinvo::Attach()
{
    return PlinvoAttach(m_port);
}

int CPlinvo::Detach()
{
    return PlinvoDetach(m_port);
}

int CPlinvo::Read(DWORD offset, BYTE* value)
{
    return PlinvoRead(m_port, offset, value);
}

int CPlinvo::Write(DWORD offset, BYTE value)
{
    return PlinvoWrite(m_port, offset, value);
}

int CPlinvo::Flush()
{
    return PlinvoFlush(m_port);
}

int CPlinvo::StartBatchedIo(BYTE* results, DWORD size)
{
    return PlinvoStartBatchedIo(m_port, results, size);
}

int CPlinvo::FinishBatchedIo(DWORD* count)
{
    return PlinvoFinishBatchedIo(m_port, count);
}

DWORD CPlinvo::GetBatchSize()
{
    return PlinvoGetBatchSize(m_port);
}

int CPlinvo::SetBatchSize(DWORD size)
{
    return PlinvoSetBatchSize(m_port, size);
}

int CPlinvo::ReadPci(WORD pciAddress, DWORD reg, BYTE* value)
{
    return PlinvoReadPciByte(m_port, pciAddress, reg, value);
}

int CPlinvo::ReadPci(WORD pciAddress, DWORD reg, WORD* value)
{
    return PlinvoReadPciWord(m_port, pciAddress, reg, value);
}

int CPlinvo::ReadPci(WORD pciAddress, DWORD reg, DWORD* value)
{
    return PlinvoReadPciDword(m_port, pciAddress, reg, value);
}

int CPlinvo::WritePci(WORD pciAddress, DWORD reg, BYTE value)
{
    return PlinvoWritePciByte(m_port, pciAddress, reg, value);
}

int CPlinvo::WritePci(WORD pciAddress, DWORD reg, WORD value)
{
    return PlinvoWritePciWord(m_port, pciAddress, reg, value);
}

int CPlinvo::WritePci(WORD pciAddress, DWORD reg, DWORD value)
{
    return PlinvoWritePciDword(m_port, pciAddress, reg, value);
}

int CPlinvo::SetSysfsRoot(const char* root)
{
    return PlinvoSetSysfsRoot(m_port, root);
}

extern "C" CPlinvo* PlinvoCreateObject()
{
    return new CPlinvo;
}
