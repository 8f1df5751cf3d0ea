// Decoding ATAPI command blocks as the main program does (a packet
// constructed from the command block followed by its data): named commands
// of 10 and 12 bytes, one the SCSI decoder reads on the same spec, and an
// unknown code, mixed. The goal is a million commands a second and more on
// one core; the figure is items_per_second.
//   build/bin/decoders_bench --benchmark_filter=Atapi
#include "decoders/massstorage/AtapiProtocolSpec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_AtapiCommandBlocks(benchmark::State& state)
{
    const std::vector<std::vector<BYTE>> blocks = {
        {0x28, 0, 0, 0, 0x10, 0, 0, 0, 0x01, 0},
        {0xA1, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0x46, 0x02, 0, 0, 0, 0, 0, 0, 0x08, 0},
        {0xBE, 0x04, 0, 0, 0, 0x20, 0, 0, 0x01, 0xF8, 0, 0},
        {0xAC, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0},
        {0x00, 0, 0, 0, 0, 0},
        {0xC5, 0x0A, 1, 2, 3, 4},
        {0x43, 0x02, 0, 0, 0, 0, 0, 0, 0x0C, 0},
    };
    std::vector<CByteArray> messages(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        for (BYTE b : blocks[i])
            messages[i].Add(b);
    size_t next = 0;
    for (auto _ : state) {
        CATAPIPacket packet(messages[next]);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtapiCommandBlocks);

// The recording, playback and control commands with their data phases:
// capacity, configuration, event status, disc information, performance
// and mechanism status returned, a format list, a streaming descriptor and
// event parameters sent, and blocks without data. A message longer than
// 64 bytes counts once per 64 bytes.
void BM_AtapiRecordingCommands(benchmark::State& state)
{
    const std::vector<std::vector<BYTE>> blocks = {
        {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0x43, 0x21, 0x00, 0x00, 0x08, 0x00},
        {0x46, 0x02, 0, 0, 0, 0, 0, 0, 0x14, 0, 0, 0, 0, 0x0C, 0, 0, 0, 0x12, 0x00, 0x1F, 0x07, 0x04, 3, 0, 0, 0},
        {0x4A, 0x01, 0, 0, 0x10, 0, 0, 0, 0x08, 0, 0x00, 0x06, 0x04, 0x5E, 0x02, 0x02, 0x00, 0x00},
        {0x51, 0, 0, 0, 0, 0, 0, 0, 0x32, 0, 0x00, 0x30, 0x1E, 1, 2, 3, 4, 0xE0, 0x20, 0, 0, 0, 0xCA, 0xFE,
         0xF0, 0x0D, 0, 1, 0x3A, 0x20, 0, 0x47, 0x3B, 0x12, 1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0, 2,
         1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        {0xAC, 0x00, 0, 0, 0x10, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0x8C,
         0, 5, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5},
        {0xBD, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0, 0, 0x21, 0x10, 0, 0x12, 0x34, 2, 0, 4, 0x80, 0, 0, 0},
        {0x04, 0x11, 0, 0, 0, 0, 0x00, 0x0A, 0, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00},
        {0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0, 0x05, 0, 0, 0, 0, 0, 0, 0x10, 0, 1, 0, 0, 0, 0, 0x20, 0,
         0, 0, 3, 0xE8, 0, 0, 0x40, 0, 0, 0, 7, 0xD0},
        {0xA2, 0x01, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 6, 0x01, 0, 0x01, 0x01, 0x00, 0x02},
        {0x2A, 0x18, 1, 2, 3, 4, 0, 0, 0x20, 0},
        {0xBE, 0x04, 0, 0, 0, 0x20, 0, 0, 0x01, 0xF8, 0, 0},
        {0xA1, 0x11, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0},
    };
    std::vector<CByteArray> messages(blocks.size());
    std::vector<int64_t> weights(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (BYTE b : blocks[i])
            messages[i].Add(b);
        weights[i] = static_cast<int64_t>((blocks[i].size() + 63) / 64);
    }
    size_t next = 0;
    int64_t items = 0;
    for (auto _ : state) {
        CATAPIPacket packet(messages[next]);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        items += weights[next];
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(items);
}
BENCHMARK(BM_AtapiRecordingCommands);

} // namespace
