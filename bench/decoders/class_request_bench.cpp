// Decoding communication-device class requests of mixed codes, as the
// main program does for each control transfer of an interface given to the
// decoder: a packet constructed from the transfer's bytes. The goal is a
// million requests a second and more on one core; the figure is
// items_per_second.
//   build/bin/decoders_bench --benchmark_min_time=0.5
#include "decoders/usbclass/CommunicationClassSpec.h"
#include "decoders/usbclass/CommunicationWrapperSpec.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes Request(BYTE requestType, BYTE code, WORD value, const Bytes& data)
{
    Bytes out = {requestType, code, static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), 0, 0,
                 static_cast<BYTE>(data.size()), static_cast<BYTE>(data.size() >> 8)};
    for (BYTE b : data)
        out.push_back(b);
    return out;
}

// What a modem and a network adapter send while they work: line settings,
// control lines, AT commands and their answers, breaks, filters,
// statistics.
std::vector<std::unique_ptr<CByteArray>> MixedRequests()
{
    const std::vector<Bytes> requests = {
        Request(0x21, 0x20, 0, {0x00, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x08}),
        Request(0xA1, 0x21, 0, {0x00, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x08}),
        Request(0x21, 0x22, 0x0003, {}),
        Request(0x21, 0x00, 0, {'A', 'T', '+', 'C', 'G', 'M', 'I', '\r'}),
        Request(0xA1, 0x01, 0, {'\r', '\n', 'O', 'K', '\r', '\n'}),
        Request(0x21, 0x22, 0x0000, {}),
        Request(0x21, 0x23, 0x00FA, {}),
        Request(0x21, 0x43, 0x000E, {}),
        Request(0xA1, 0x44, 0x0001, {0x10, 0x27, 0x00, 0x00}),
        Request(0x21, 0x02, 0x0001, {0x02, 0x00}),
        Request(0xA1, 0x35, 0, {14, 0, 1, 0, 0, 0x80, 0, 0, 0, 0x80, 5, 1, 0, 0x80}),
        Request(0x21, 0x40, 0, {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}),
    };
    std::vector<std::unique_ptr<CByteArray>> out;
    for (const Bytes& r : requests) {
        auto bytes = std::make_unique<CByteArray>();
        for (BYTE b : r)
            bytes->Add(b);
        out.push_back(std::move(bytes));
    }
    return out;
}

void BM_ClassRequestPackets(benchmark::State& state)
{
    const auto requests = MixedRequests();
    size_t next = 0;
    for (auto _ : state) {
        CCommunicationClassPacket packet(*requests[next]);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        next = next + 1 == requests.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassRequestPackets);

// The same requests decoded again into one packet.
void BM_ClassRequestsIntoOnePacket(benchmark::State& state)
{
    const auto requests = MixedRequests();
    std::vector<CAdvAnlzData> bits;
    for (const auto& r : requests)
        bits.emplace_back(*r);
    CCommunicationClassPacket packet;
    size_t next = 0;
    for (auto _ : state) {
        packet.RestructBy(bits[next]);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        next = next + 1 == bits.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassRequestsIntoOnePacket);

void BM_WrapperPackets(benchmark::State& state)
{
    CByteArray bytes;
    for (BYTE b : {0x0C, 0x00, 0x01, 0x02, 1, 2, 3, 4, 5, 6, 7, 8})
        bytes.Add(b);
    for (auto _ : state) {
        CCommunicationWrapperPacket packet(bytes);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WrapperPackets);

} // namespace
