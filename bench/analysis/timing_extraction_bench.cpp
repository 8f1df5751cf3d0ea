// A full timing memory sampled at high speed (262,144 records, over four
// million samples a line) extracted: the lines unpacked, the high-speed
// pass walking every bit cell, the packets decoded and the gaps checked.
// The bus carries IN, 64-byte DATA0 and ACK transactions back to back with
// short idles. Goal: under 1 s on one core.
#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"
#include "support/TimingBusScript.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using capture_test::CTimingBusScript;
using capture_test::CTimingHsScript;

constexpr int kRecords = 262144;
constexpr int kUsableRecords = kRecords - 5;

struct SFullHighSpeedMemory
{
    CTimingHsScript bus;
    std::vector<BYTE> records;

    SFullHighSpeedMemory()
    {
        std::vector<BYTE> payload(64);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<BYTE>(i * 37 + 11);
        const int samples = kUsableRecords * CTimingHsScript::kSamplesPerRecord;
        const int transaction = 3 * (30 + 56 + 8 + 30 + 32 + 8 + 8 * 66 + 16 + 8 + 30 + 40 + 8) + 200;
        while (bus.Position() + transaction < samples) {
            bus.Cells(CTimingHsScript::SE0, 30);
            bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Token(9, 5, 1)));
            bus.Cells(CTimingHsScript::SE0, 30);
            bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::DataPacket(3, payload)));
            bus.Cells(CTimingHsScript::SE0, 30);
            bus.Packet(CTimingHsScript::WithoutSync(CTimingBusScript::Handshake(2)));
        }
        bus.Hold(CTimingHsScript::SE0, samples - bus.Position());
        records = bus.Records();
    }
};

void BM_ExtractFullHighSpeedMemory(benchmark::State& state)
{
    static const SFullHighSpeedMemory memory;
    const STAMemory image = memory.bus.Memory(memory.records, kRecords / 2);
    for (auto _ : state) {
        CTAExtractedData data;
        CTAReportData report;
        CTAExtractor::Extract(image, data, report);
        benchmark::DoNotOptimize(data.GetEventCount());
        state.counters["events"] = data.GetEventCount();
    }
}
BENCHMARK(BM_ExtractFullHighSpeedMemory)->Unit(benchmark::kMillisecond);

} // namespace
