// Decoding ATAPI command blocks as the main program does (a packet
// constructed from the command block followed by its data): named commands
// of 10 and 12 bytes, one the SCSI decoder reads on the same spec, and an
// unknown code, mixed. The goal is a million commands a second and more on
// one core; the figure is items_per_second.
//   build/bin/decoders_bench --benchmark_filter=Atapi
#include "decoders/massstorage/AtapiProtocolSpec.h"

#include <benchmark/benchmark.h>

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

} // namespace
