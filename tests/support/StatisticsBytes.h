// Stored forms of statistic records and collections, written field by field
// for golden-byte tests and for loading statistics with known contents.
//
//   StoredCollection c;
//   c.packets.push_back(PacketRecord(5, 1, 0, 3, 0.1));
//   Bytes total = c.PageStatisticsBytes();
#pragma once

#include "RecordWriter.h"

#include <vector>

namespace testsupport {

inline Bytes EventRecord(BYTE code, BYTE port, DWORD count, double time, WORD version = 0)
{
    return RecordWriter().u16(version).u8(code).u8(port).u32(count).f64(time).bytes;
}

inline Bytes PacketRecord(BYTE pid, BYTE port, BYTE speed, DWORD count, double time, WORD version = 0)
{
    return RecordWriter().u16(version).u8(pid).u8(port).u8(speed).u32(count).f64(time).bytes;
}

struct TransactionFields
{
    BYTE type = 0;
    BYTE port = 1;  // with 0x10 for data
    BYTE speed = 0;
    BYTE address = 0;
    BYTE endpoint = 0;
    BYTE handshake = 2;
    DWORD count = 1;
    BYTE packets = 3;
    WORD dataLength = 0;
    double duration = 0.0;
    double delay = 0.0;
    BYTE tokenKind = 2;
    WORD version = 1;
};

inline Bytes TransactionRecord(const TransactionFields& f)
{
    RecordWriter w;
    w.u16(f.version).u8(f.type).u8(f.port).u8(f.speed).u8(f.address).u8(f.endpoint).u8(f.handshake);
    w.u32(f.count).u8(f.packets).u16(f.dataLength).f64(f.duration).f64(f.delay);
    if (f.version >= 1)
        w.u8(f.tokenKind);
    return w.bytes;
}

inline Bytes SplitRecord(BYTE type, BYTE port, BYTE address, BYTE endpoint, DWORD count)
{
    return RecordWriter().u16(0).u8(type).u8(port).u8(address).u8(endpoint).u32(count).bytes;
}

inline Bytes TransferRecord(BYTE requestType, BYTE request, BYTE port, BYTE speed, BYTE address, BYTE status,
                            DWORD count, DWORD bytes, double time)
{
    return RecordWriter()
        .u16(0)
        .u8(requestType)
        .u8(request)
        .u8(port)
        .u8(speed)
        .u8(address)
        .u8(status)
        .u32(count)
        .u32(bytes)
        .f64(time)
        .bytes;
}

inline Bytes ErrorRecord(BYTE index, BYTE level, DWORD count, WORD version = 0)
{
    return RecordWriter().u16(version).u8(index).u8(level).u32(count).bytes;
}

// A collection's stored form from its parts.
struct StoredCollection
{
    WORD version = 2;
    DWORD collected = 1;
    DWORD page = 0;
    std::vector<Bytes> events, packets, transactions, splits, transfers, errors;
    WORD lowestFrame = 0xEFFF;
    WORD highestFrame = 0;
    double startTime = 0.0;
    double endTime = 0.0;
    DWORD frames[4] = {0, 0, 0, 0};  // high-speed, full-speed frames; their bytes

    Bytes CollectionBytes() const
    {
        RecordWriter w;
        w.u16(version).u32(collected).u32(page);
        for (const std::vector<Bytes>* list : {&events, &packets, &transactions, &splits, &transfers, &errors}) {
            w.u32(static_cast<DWORD>(list->size()));
            for (const Bytes& record : *list)
                w.append(record);
        }
        w.u16(lowestFrame).u16(highestFrame).f64(startTime).f64(endTime);
        for (DWORD v : frames)
            w.u32(v);
        return w.bytes;
    }
    // The form of a merge target: the collection, u16 0, the time-range flag.
    Bytes PageStatisticsBytes(DWORD timeRangeSet = 1) const
    {
        return RecordWriter().append(CollectionBytes()).u16(0).u32(timeRangeSet).bytes;
    }
};

// The trace statistics' stored form: pages empty and collected, the total,
// pages counted.
inline Bytes TraceStatisticsBytes(int pages, const StoredCollection& total, DWORD pagesCounted, WORD version = 0)
{
    RecordWriter w;
    w.u16(version).u32(static_cast<DWORD>(pages));
    for (int p = 0; p < pages; ++p) {
        StoredCollection page;
        page.page = static_cast<DWORD>(p);
        w.append(page.CollectionBytes());
    }
    w.append(total.PageStatisticsBytes()).u32(pagesCounted);
    return w.bytes;
}

} // namespace testsupport
