// Decoding communication-device class requests, notifications and hub class
// requests of mixed codes, as the main program does for each transfer given
// to a decoder: a packet constructed from the transfer's bytes. The goal is
// a million messages a second and more on one core; the figure is
// items_per_second.
//   build/bin/decoders_bench --benchmark_min_time=0.5
#include "decoders/usbclass/CommunicationClassSpec.h"
#include "decoders/usbclass/CommunicationNotificationSpec.h"
#include "decoders/usbclass/CommunicationWrapperSpec.h"
#include "decoders/usbclass/HubClassSpec.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes Request(BYTE requestType, BYTE code, WORD value, const Bytes& data, WORD index = 0)
{
    Bytes out = {requestType,
                 code,
                 static_cast<BYTE>(value),
                 static_cast<BYTE>(value >> 8),
                 static_cast<BYTE>(index),
                 static_cast<BYTE>(index >> 8),
                 static_cast<BYTE>(data.size()),
                 static_cast<BYTE>(data.size() >> 8)};
    for (BYTE b : data)
        out.push_back(b);
    return out;
}

std::vector<std::unique_ptr<CByteArray>> ByteArrays(const std::vector<Bytes>& messages)
{
    std::vector<std::unique_ptr<CByteArray>> out;
    for (const Bytes& m : messages) {
        auto bytes = std::make_unique<CByteArray>();
        for (BYTE b : m)
            bytes->Add(b);
        out.push_back(std::move(bytes));
    }
    return out;
}

// Packets of the type constructed from the messages in turn.
template <class TPacket>
void DecodePackets(benchmark::State& state, const std::vector<std::unique_ptr<CByteArray>>& messages)
{
    size_t next = 0;
    for (auto _ : state) {
        TPacket packet(*messages[next]);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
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
    return ByteArrays(requests);
}

void BM_ClassRequestPackets(benchmark::State& state)
{
    DecodePackets<CCommunicationClassPacket>(state, MixedRequests());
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

// What a serial adapter and a network adapter send up their notification
// endpoints: mostly UART state, then answers ready, link state and speed.
void BM_NotificationPackets(benchmark::State& state)
{
    DecodePackets<CCommunicationNotificationPacket>(
        state, ByteArrays({
                   Request(0xA1, 0x20, 0, {0x03, 0x00}),
                   Request(0xA1, 0x20, 0, {0x43, 0x00}),
                   Request(0xA1, 0x01, 0, {}),
                   Request(0xA1, 0x20, 0, {0x02, 0x00}),
                   Request(0xA1, 0x00, 1, {}),
                   Request(0xA1, 0x2A, 0, {0x00, 0x84, 0xD7, 0x17, 0x00, 0x84, 0xD7, 0x17}),
                   Request(0xA1, 0x28, 0x0105, {0x00, 0x08, 0x0A, 0x05}),
                   Request(0xA1, 0x20, 0, {0x00, 0x00}),
               }));
}
BENCHMARK(BM_NotificationPackets);

// A four-port hub coming up and being polled: its descriptor and status,
// power and reset of its ports, their status and the changes cleared.
void BM_HubRequestPackets(benchmark::State& state)
{
    DecodePackets<CHubClassPacket>(
        state, ByteArrays({
                   Request(0xA0, 0x06, 0x2900, {9, 0x29, 4, 0x09, 0x00, 50, 100, 0x00, 0xFF}),
                   Request(0xA0, 0x00, 0, {0x01, 0x00, 0x00, 0x00}),
                   Request(0x23, 0x03, 8, {}, 1),
                   Request(0xA3, 0x00, 0, {0x01, 0x01, 0x01, 0x00}, 1),
                   Request(0x23, 0x01, 16, {}, 1),
                   Request(0x23, 0x03, 4, {}, 1),
                   Request(0xA3, 0x00, 0, {0x03, 0x05, 0x10, 0x00}, 1),
                   Request(0x23, 0x01, 20, {}, 1),
                   Request(0x23, 0x08, 0x8000 | (0x45 << 4) | 1, {}, 1),
                   Request(0x23, 0x09, 0, {}, 1),
               }));
}
BENCHMARK(BM_HubRequestPackets);

} // namespace
