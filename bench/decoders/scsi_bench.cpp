// Decoding SCSI commands with their data as the main program does (a
// packet constructed from the command block followed by the data stage):
// INQUIRY with 36 bytes of standard inquiry data, REQUEST SENSE with 18
// bytes of sense data, MODE SENSE(10), REPORT LUNS with two LUNs. The goal
// is a million commands a second and more on one core, a command longer
// than 64 bytes counting once per 64 bytes; the figure is items_per_second.
// allocs_per_command counts the heap allocations of one command's decoding.
//   build/bin/decoders_bench --benchmark_filter=Scsi
#include "decoders/massstorage/ScsiProtocolSpec.h"

#include "bench/support/CountAllocations.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using ScsiBenchBytes = std::vector<BYTE>;

struct SScsiMessage
{
    CByteArray bytes;
    int64_t units;
};

std::vector<std::unique_ptr<SScsiMessage>> ScsiMessages(const std::vector<ScsiBenchBytes>& messages)
{
    std::vector<std::unique_ptr<SScsiMessage>> out;
    for (const ScsiBenchBytes& m : messages) {
        auto message = std::make_unique<SScsiMessage>();
        for (BYTE b : m)
            message->bytes.Add(b);
        message->units = std::max<int64_t>(1, static_cast<int64_t>((m.size() + 63) / 64));
        out.push_back(std::move(message));
    }
    return out;
}

ScsiBenchBytes Joined(ScsiBenchBytes head, const ScsiBenchBytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

void BM_ScsiCommandsWithData(benchmark::State& state)
{
    ScsiBenchBytes inquiry(36, ' ');
    inquiry[0] = 0x00;
    inquiry[1] = 0x80;
    inquiry[2] = 0x04;
    inquiry[3] = 0x02;
    inquiry[4] = 31;
    const ScsiBenchBytes sense = {0x70, 0, 0x06, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x28, 0, 0, 0, 0, 0};
    const auto messages = ScsiMessages({
        Joined({0x12, 0, 0, 0, 36, 0}, inquiry),
        Joined({0x03, 0, 0, 0, 18, 0}, sense),
        {0x5A, 0x08, 0x3F, 0, 0, 0, 0, 0x00, 0xC0, 0},
        Joined({0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0},
               {0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}),
    });
    size_t next = 0;
    int64_t units = 0;
    const long long allocationsBefore = benchsupport::g_allocations;
    for (auto _ : state) {
        const SScsiMessage& message = *messages[next];
        CSCSIProtocolPacket packet(message.bytes);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        units += message.units;
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(units);
    state.counters["allocs_per_command"] =
        static_cast<double>(benchsupport::g_allocations - allocationsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScsiCommandsWithData);

} // namespace
