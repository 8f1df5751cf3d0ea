// The port I/O library's entry points over its back end (PlinvoBackend.h).
#include "drivers/portio/Plinvo.h"

#include "drivers/portio/PlinvoBackend.h"

#include <mutex>

namespace {

using plinvo::PortBackend;
using plinvo::PortHandle;

constexpr DWORD kMaxBatch = 1024;
constexpr BYTE kReadFlag = 0x80;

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
};

std::mutex g_backendMutex;
PortBackend* g_backend = nullptr;

PortBackend& Backend()
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    return g_backend ? *g_backend : plinvo::DefaultBackend();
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

} // namespace

extern "C" {

int PlinvoOpen(void** port, int portNumber)
{
    if (!port)
        return 0;
    auto* record = new PlinvoPort;
    record->portNumber = static_cast<DWORD>(portNumber);
    *port = record;
    record->device = Backend().Open(portNumber);
    return record->device ? 1 : 0;
}

int PlinvoClose(void* port)
{
    PlinvoPort* record = Record(port);
    if (!record)
        return 0;
    if (record->device)
        Backend().Close(record->device);
    delete record;
    return 1;
}

int PlinvoAttach(void* port)
{
    PlinvoPort* record = Record(port);
    if (!record || !record->device)
        return 0;
    DWORD base = 0;
    DWORD range = 0;
    if (!Backend().Range(record->device, &base, &range))
        return 0;
    record->base = base;
    record->range = range;
    return 1;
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

// Physical addresses are not given by this build.
int PlinvoPhysicalAddress(DWORD, ULONGLONG*)
{
    return 0;
}

void PlinvoSetBackend(plinvo::PortBackend* backend)
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = backend;
}

} // extern "C"
