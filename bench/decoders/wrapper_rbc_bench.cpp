// Decoding what the main program decodes for a mass-storage device of the
// RBC command set: the command and status wrappers of each transfer, and
// the commands with their data (READ (10) with one block, READ CAPACITY,
// WRITE (10) with one block, START STOP UNIT, and an INQUIRY handed to the
// SCSI decoder). The goals are two million wrappers and a million commands
// a second and more on one core, a command longer than 64 bytes counting
// once per 64 bytes; the figure is items_per_second.
//   build/bin/decoders_bench --benchmark_filter='Wrapper|Rbc'
#include "decoders/massstorage/BulkOnlyWrapperSpec.h"
#include "decoders/massstorage/RbcProtocolSpec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using BenchBytes = std::vector<BYTE>;

struct SBenchMessage
{
    CByteArray bytes;
    int64_t units;
};

std::vector<std::unique_ptr<SBenchMessage>> BenchMessages(const std::vector<BenchBytes>& messages)
{
    std::vector<std::unique_ptr<SBenchMessage>> out;
    for (const BenchBytes& m : messages) {
        auto message = std::make_unique<SBenchMessage>();
        for (BYTE b : m)
            message->bytes.Add(b);
        message->units = std::max<int64_t>(1, static_cast<int64_t>((m.size() + 63) / 64));
        out.push_back(std::move(message));
    }
    return out;
}

BenchBytes Joined(BenchBytes head, const BenchBytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

template <class TPacket>
void DecodeAll(benchmark::State& state, const std::vector<std::unique_ptr<SBenchMessage>>& messages)
{
    size_t next = 0;
    int64_t units = 0;
    for (auto _ : state) {
        const SBenchMessage& message = *messages[next];
        TPacket packet(message.bytes);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        units += message.units;
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(units);
}

void BM_BulkOnlyWrappers(benchmark::State& state)
{
    const BenchBytes cbw = {0x55, 0x53, 0x42, 0x43, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x80, 0x00, 0x0A,
                            0x28, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0};
    const BenchBytes csw = {0x55, 0x53, 0x42, 0x53, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    DecodeAll<CMassStorageBulkOnlyWrapperPacket>(state, BenchMessages({cbw, csw}));
}
BENCHMARK(BM_BulkOnlyWrappers);

void BM_RbcCommandsWithData(benchmark::State& state)
{
    BenchBytes inquiry(36, ' ');
    inquiry[0] = 0x0E;
    inquiry[4] = 31;
    DecodeAll<CRBCProtocolPacket>(
        state, BenchMessages({
                   Joined({0x28, 0, 0, 0, 0x10, 0, 0, 0, 1, 0}, BenchBytes(512, 0xA5)),
                   Joined({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0x3A, 0xFF, 0xFF, 0, 0, 2, 0}),
                   Joined({0x2A, 0x08, 0, 0, 0x10, 0, 0, 0, 1, 0}, BenchBytes(512, 0x5A)),
                   {0x1B, 0x01, 0x00, 0x00, 0x13, 0x00},
                   Joined({0x12, 0, 0, 0, 36, 0}, inquiry),
               }));
}
BENCHMARK(BM_RbcCommandsWithData);

} // namespace
