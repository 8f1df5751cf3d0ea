// Decoding HID class requests, HID class descriptors and physical
// descriptors as the main program does (a packet of the kind constructed
// from each message's bytes), while another packet of each kind keeps the
// kind's spec alive, as the program's open views do. The goal is a million
// messages a second and more on one core, a message longer than 64 bytes
// counting once per 64 bytes; the figure is items_per_second.
//   build/bin/decoders_bench --benchmark_filter='HidClass'
#include "decoders/usbclass/HIDReportSpec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

struct SMessage
{
    CByteArray bytes;
    int64_t units;
};

std::vector<SMessage> Messages(const std::vector<Bytes>& sources)
{
    std::vector<SMessage> out(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        for (BYTE b : sources[i])
            out[i].bytes.Add(b);
        out[i].units = std::max<int64_t>(1, static_cast<int64_t>((sources[i].size() + 63) / 64));
    }
    return out;
}

void DecodeKind(benchmark::State& state, int kind, const std::vector<Bytes>& sources)
{
    const std::vector<SMessage> messages = Messages(sources);
    const CUSBHIDPacket keeper(kind);
    size_t next = 0;
    int64_t units = 0;
    for (auto _ : state) {
        const SMessage& message = messages[next];
        CUSBHIDPacket packet(kind, message.bytes);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        units += message.units;
        next = (next + 1) % messages.size();
    }
    state.SetItemsProcessed(units);
}

// Get Report with its report, Set Report, Get Idle, Set Idle, Get and Set
// Protocol, a reserved code.
const std::vector<Bytes> kRequests = {
    {0xA1, 0x01, 0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x01, 0x00, 0x10, 0xF0, 0x00, 0x00, 0x00, 0x00},
    {0x21, 0x09, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x03},
    {0xA1, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x7D},
    {0x21, 0x0A, 0x00, 0x7D, 0x00, 0x00, 0x00, 0x00},
    {0xA1, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01},
    {0x21, 0x0B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x21, 0x05, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00},
};

// One, two and three class descriptors.
const std::vector<Bytes> kDescriptors = {
    {0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x3F, 0x00},
    {0x0C, 0x21, 0x11, 0x01, 0x21, 0x02, 0x22, 0x3F, 0x00, 0x23, 0x10, 0x00},
    {0x0F, 0x21, 0x01, 0x01, 0x09, 0x03, 0x22, 0x00, 0x01, 0x23, 0x08, 0x00, 0x23, 0x0C, 0x00},
};

// Set 0 alone, a set of two and of five designator entries.
const std::vector<Bytes> kPhysical = {
    {0x02, 0x06, 0x00},
    {0x02, 0x06, 0x00, 0x20, 0x01, 0x25, 0x11, 0x40},
    {0x05, 0x0C, 0x00, 0x41, 0x11, 0x20, 0x12, 0x00, 0x13, 0x00, 0x14, 0x00, 0x15, 0x00},
};

void BM_HidClassRequests(benchmark::State& state)
{
    DecodeKind(state, CUSBHIDPacket::ClassRequestKind, kRequests);
}
BENCHMARK(BM_HidClassRequests);

void BM_HidClassDescriptors(benchmark::State& state)
{
    DecodeKind(state, CUSBHIDPacket::ClassDescriptorKind, kDescriptors);
}
BENCHMARK(BM_HidClassDescriptors);

void BM_HidClassPhysicalDescriptors(benchmark::State& state)
{
    DecodeKind(state, CUSBHIDPacket::PhysicalDescriptorKind, kPhysical);
}
BENCHMARK(BM_HidClassPhysicalDescriptors);

} // namespace
