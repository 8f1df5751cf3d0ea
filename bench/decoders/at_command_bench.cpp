// Decoding AT command lines and responses as the main program does for the
// data stage of each encapsulated command or response: a packet constructed
// from its bytes. The traffic is a modem's and a hands-free audio gateway's:
// lines of one to six commands (letters, &, \, %, symbols), dial lines,
// hands-free and identification commands after +, result codes,
// hands-free indications. The goal is a million messages a second and more on one
// core; the figure is items_per_second.
//   build/bin/decoders_bench --benchmark_filter=At --benchmark_min_time=0.5
#include "decoders/seriallink/ATCommandSpec.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::unique_ptr<CByteArray>> Messages()
{
    const std::vector<std::string> texts = {
        "ATZ\r",
        "\r\nOK\r\n",
        "ATE0V1Q0X4\r",
        "\r\nOK\r\n",
        "ATM1L2\r",
        "\r\nOK\r\n",
        "ATDT5551234\r",
        "\r\nCONNECT 115200\r\n",
        "+++",
        "\r\nOK\r\n",
        "ATH0\r",
        "\r\nNO CARRIER\r\n",
        "\r\nRING\r\n",
        "ATA\r",
        "\r\n+CIEV: 2,1\r\n",
        "\r\n+CIEV: 3,0\r\n",
        "\r\n+VGS: 9\r\n",
        "ATI6\r",
        "\r\nERROR\r\n",
        "ATE0V1\r",
        "AT&F&C1&D2\\N3%C1\r",
        "\r\nOK\r\n",
        "ATDT*99#\r",
        "\r\nCONNECT\r\n",
        "AT+CHLD=?\r",
        "\r\n+CHLD: (0,1,2,3)\r\n",
        "AT+CMER=3,0,0,1\r",
        "AT+VGS=9\r",
        "AT-Q1*H0\r",
        "AT+GMI\r",
    };
    std::vector<std::unique_ptr<CByteArray>> out;
    for (const std::string& text : texts) {
        auto bytes = std::make_unique<CByteArray>();
        for (char c : text)
            bytes->Add(static_cast<BYTE>(c));
        out.push_back(std::move(bytes));
    }
    return out;
}

void BM_AtCommandPackets(benchmark::State& state)
{
    const auto messages = Messages();
    size_t next = 0;
    for (auto _ : state) {
        CATCommandPacket packet(*messages[next]);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtCommandPackets);

// The same messages decoded again into one packet.
void BM_AtCommandsIntoOnePacket(benchmark::State& state)
{
    const auto messages = Messages();
    std::vector<CAdvAnlzData> bits;
    for (const auto& m : messages)
        bits.emplace_back(*m);
    CATCommandPacket packet;
    size_t next = 0;
    for (auto _ : state) {
        packet.RestructBy(bits[next]);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        next = next + 1 == bits.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtCommandsIntoOnePacket);

} // namespace
