// Decoding hub status-change reports and printer class requests as the main
// program does (a packet constructed from each message's bytes), and
// messages of ever new lengths, which make the specs keep a copy of the
// attribute of every new field length they meet. The goal is a million
// messages a second and more on one core, a message longer than 64 bytes
// counting once per 64 bytes; the figure is items_per_second.
//   build/bin/decoders_bench --benchmark_filter='Report|Printer|NewLengths'
// BM_EverNewLengths decodes ten million messages and reports the time per
// message over the first and over the tenth million (flat: the kept copies
// are found by key, however many there are) and the copies kept.
#include "decoders/usbclass/CommunicationWrapperSpec.h"
#include "decoders/usbclass/HubNotificationSpec.h"
#include "decoders/usbclass/PrinterClassSpec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#ifndef OST_NEW_LENGTHS_ITERATIONS
#define OST_NEW_LENGTHS_ITERATIONS 10'000'000
#endif

namespace {

using Bytes = std::vector<BYTE>;

// The units a message counts for: one per 64 bytes begun, at least one.
int64_t Units(size_t bytes)
{
    return std::max<int64_t>(1, static_cast<int64_t>((bytes + 63) / 64));
}

struct SMessage
{
    CByteArray bytes;
    int64_t units;
};

std::vector<std::unique_ptr<SMessage>> Messages(const std::vector<Bytes>& messages)
{
    std::vector<std::unique_ptr<SMessage>> out;
    for (const Bytes& m : messages) {
        auto message = std::make_unique<SMessage>();
        for (BYTE b : m)
            message->bytes.Add(b);
        message->units = Units(m.size());
        out.push_back(std::move(message));
    }
    return out;
}

template <class TPacket>
void DecodePackets(benchmark::State& state, const std::vector<std::unique_ptr<SMessage>>& messages)
{
    size_t next = 0;
    int64_t units = 0;
    for (auto _ : state) {
        const SMessage& message = *messages[next];
        TPacket packet(message.bytes);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        units += message.units;
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(units);
}

Bytes Setup(BYTE requestType, BYTE code, WORD value, WORD index, WORD length, const Bytes& data = {})
{
    Bytes out = {requestType,
                 code,
                 static_cast<BYTE>(value),
                 static_cast<BYTE>(value >> 8),
                 static_cast<BYTE>(index),
                 static_cast<BYTE>(index >> 8),
                 static_cast<BYTE>(length),
                 static_cast<BYTE>(length >> 8)};
    for (BYTE b : data)
        out.push_back(b);
    return out;
}

// What hubs of 4, 7 and 15 ports report while devices come and go; now and
// then a hub of many ports.
void BM_HubReportPackets(benchmark::State& state)
{
    DecodePackets<CHubNotificationPacket>(state, Messages({
                                                     {0x02},
                                                     {0x10},
                                                     {0x01},
                                                     {0x04, 0x00},
                                                     {0x00, 0x80},
                                                     {0x22},
                                                     {0x00, 0x01, 0x00, 0x00},
                                                     {0x08},
                                                 }));
}
BENCHMARK(BM_HubReportPackets);

// A printer's day: its port status polled, its device ID read, a reset.
void BM_PrinterRequestPackets(benchmark::State& state)
{
    Bytes id = {0x00, 0x3A};
    for (const char* c = "MFG:ACME;CMD:PCL,PJL,PS;MDL:Laser 5;CLS:PRINTER;DES:Laser"; *c; ++c)
        id.push_back(static_cast<BYTE>(*c));
    DecodePackets<CPrinterClassPacket>(state, Messages({
                                                  Setup(0xA1, 0x01, 0, 0, 1, {0x18}),
                                                  Setup(0xA1, 0x01, 0, 0, 1, {0x18}),
                                                  Setup(0xA1, 0x00, 0, 0, 1023, id),
                                                  Setup(0xA1, 0x01, 0, 0, 1, {0x38}),
                                                  Setup(0x21, 0x02, 0, 0, 0),
                                                  Setup(0xA1, 0x01, 0, 0, 1, {0x18}),
                                              }));
}
BENCHMARK(BM_PrinterRequestPackets);

// Device IDs and wrapper payloads of every length from 0 to 8191 bits and
// hub reports of 1 to 16 bits (hubs of up to 15 ports), in turn, ten million
// messages.
void BM_EverNewLengths(benchmark::State& state)
{
    constexpr DWORD kLengths = 8192;
    CByteArray longest;
    for (BYTE b : Setup(0xA1, 0x00, 0, 0, 0xFFFF))
        longest.Add(b);
    for (DWORD i = 0; i < kLengths / 8; ++i)
        longest.Add(static_cast<BYTE>(i * 13));
    CByteArray wrapperHead;
    std::vector<CAdvAnlzData> deviceIds, wrappers, reports;
    for (DWORD bits = 0; bits < kLengths; ++bits) {
        deviceIds.emplace_back(longest, 64 + bits);
        // The wrapper's size of 0 leaves its payload all that comes.
        CByteArray wrapper;
        for (BYTE b : {0x00, 0x00, 0x01, 0x02})
            wrapper.Add(b);
        for (DWORD i = 0; i < kLengths / 8; ++i)
            wrapper.Add(static_cast<BYTE>(i));
        wrappers.emplace_back(wrapper, 32 + bits);
        reports.emplace_back(longest, 1 + bits % 16);
    }

    using Clock = std::chrono::steady_clock;
    constexpr int64_t kMillion = 1'000'000;
    Clock::time_point blockStart = Clock::now();
    double firstMillionNs = 0;
    double lastMillionNs = 0;
    int64_t message = 0;
    int64_t units = 0;
    for (auto _ : state) {
        const DWORD length = static_cast<DWORD>(message / 3 % kLengths);
        switch (message % 3) {
        case 0: {
            CPrinterClassPacket packet(deviceIds[length]);
            benchmark::DoNotOptimize(packet.GetNumberOfFields());
            units += Units(8 + length / 8);
            break;
        }
        case 1: {
            CCommunicationWrapperPacket packet(wrappers[length]);
            benchmark::DoNotOptimize(packet.GetNumberOfFields());
            units += Units(4 + length / 8);
            break;
        }
        default: {
            CHubNotificationPacket packet(reports[length]);
            benchmark::DoNotOptimize(packet.GetNumberOfFields());
            units += 1;
            break;
        }
        }
        if (++message % kMillion == 0) {
            const Clock::time_point now = Clock::now();
            const double ns = std::chrono::duration<double, std::nano>(now - blockStart).count() / kMillion;
            if (message == kMillion)
                firstMillionNs = ns;
            lastMillionNs = ns;
            blockStart = now;
        }
    }
    state.SetItemsProcessed(units);
    state.counters["ns_per_message_first_million"] = firstMillionNs;
    state.counters["ns_per_message_last_million"] = lastMillionNs;
    state.counters["copies_kept"] = static_cast<double>(
        CPrinterClassSpec::GetInstance()->GetNumberOfFieldReferences() +
        CCommunicationWrapperSpec::GetInstance()->GetNumberOfFieldReferences() +
        CHubNotificationSpec::GetInstance()->GetNumberOfFieldReferences());
}
BENCHMARK(BM_EverNewLengths)->Iterations(OST_NEW_LENGTHS_ITERATIONS)->Unit(benchmark::kMillisecond);

} // namespace
