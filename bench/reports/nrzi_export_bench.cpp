// The NRZI export of a full-speed trace of a million packets: the binary
// D+ and D- files (goal: 20 million bit times a second on one core) and the
// text file of one line per record (goal: 200,000 records a second).
#include "app/model/USBPacket.h"
#include "app/reports/NrziWriter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Counts what the export writes without keeping it.
class CNrziCountingSink : public INrziSink
{
public:
    void Write(const char*, size_t size) override { bytes += size; }
    size_t bytes = 0;
};

// The packets of a bulk IN transaction with 64 bytes and of an SOF,
// repeated: IN, DATA0, ACK, SOF.
std::array<std::unique_ptr<CUSBPacket>, 4> nrziBenchPackets()
{
    auto make = [](std::vector<BYTE> bytes) {
        auto p = std::make_unique<CUSBPacket>();
        p->SetWireBytes(bytes.data(), static_cast<int>(bytes.size()), CUSBPacket::SpeedFull);
        p->SetHostPacket(TRUE);
        p->SetDuration(p->GetDuration());
        return p;
    };
    std::vector<BYTE> data = {0xC3};
    for (int i = 0; i < 64; ++i)
        data.push_back(static_cast<BYTE>(i * 37));
    data.push_back(0x12);
    data.push_back(0x34);
    return {make({0x69, 0x05, 0x58}), make(data), make({0xD2}), make({0xA5, 0x01, 0xE8})};
}

void nrziBenchRun(benchmark::State& state, bool text)
{
    auto packets = nrziBenchPackets();
    CNrziWriter::SOptions options;
    options.encoding.text = text;
    options.encoding.nrzi = !text;
    options.textBase = CNrziWriter::PacketBase;
    options.caption = true;
    options.idle = true;
    constexpr long kPackets = 1000000;
    double bitTimes = 0;
    for (auto _ : state) {
        CNrziCountingSink dPlus;
        CNrziCountingSink dMinus;
        CNrziWriter writer(options, dPlus, text ? nullptr : &dMinus);
        LONGLONG time = 0;
        for (long i = 0; i < kPackets; ++i) {
            CUSBPacket& p = *packets[static_cast<size_t>(i % 4)];
            p.SetTimePs(time);
            // 2 us a packet: the packet and some idle.
            time += 2000000;
            writer.Record(p, i % 4 == 0 || i % 4 == 3);
            if (i % 4 == 2 || i % 4 == 3)
                writer.EndTransaction();
        }
        writer.Finish();
        benchmark::DoNotOptimize(dPlus.bytes);
        bitTimes += static_cast<double>(dPlus.bytes) * 8;
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(kPackets) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    if (!text)
        state.counters["bit times/s"] = benchmark::Counter(bitTimes, benchmark::Counter::kIsRate);
}

void BM_NrziBinaryLineFiles(benchmark::State& state)
{
    nrziBenchRun(state, false);
}
BENCHMARK(BM_NrziBinaryLineFiles)->Unit(benchmark::kMillisecond);

void BM_NrziTextPacketBase(benchmark::State& state)
{
    nrziBenchRun(state, true);
}
BENCHMARK(BM_NrziTextPacketBase)->Unit(benchmark::kMillisecond);

} // namespace
