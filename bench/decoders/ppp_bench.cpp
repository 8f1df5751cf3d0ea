// Decoding PPP frames as the main program does for the data stage of each
// encapsulated command or response: a packet constructed from its bytes.
// The traffic is a dial-up connection's: LCP negotiation, CHAP, IPCP,
// CCP, echoes, then mostly IPv4 datagrams of 40 to 1,500 octets. The goal is a
// million messages a second and more on one core, a message longer than 64
// octets counting once per 64 octets; the figure is items_per_second.
// BM_PppKeptAttributes reports how many attribute records the spec keeps
// after a million varied frames (kept_attributes).
//   build/bin/decoders_bench --benchmark_filter=Ppp --benchmark_min_time=0.5
#include "decoders/seriallink/PPPSpec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes Frame(WORD protocol, BYTE code, BYTE id, const Bytes& data)
{
    const size_t length = 4 + data.size();
    Bytes out = {static_cast<BYTE>(protocol >> 8), static_cast<BYTE>(protocol), code, id,
                 static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Datagram(WORD length, uint32_t seed)
{
    Bytes out = {0x00, 0x21, 0x45, 0x00, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)};
    for (WORD i = 4; i < length; ++i)
        out.push_back(static_cast<BYTE>(seed * 31 + i));
    return out;
}

// A small generator of datagram lengths, the same in every run.
struct Lengths
{
    uint32_t state = 12345;
    WORD Next()
    {
        state = state * 1103515245u + 12345u;
        // Mostly full-sized and small ones, the rest anywhere between.
        const uint32_t r = (state >> 8) % 100;
        if (r < 40)
            return 1500;
        if (r < 60)
            return 40 + static_cast<WORD>((state >> 16) % 24);
        return static_cast<WORD>(40 + (state >> 12) % 1461);
    }
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Message
{
    std::unique_ptr<CByteArray> bytes;
    int64_t items;
};

std::vector<Message> Connection(int datagrams)
{
    const Bytes lcpOptions = {1, 4, 0x05, 0xDC, 3, 5, 0xC2, 0x23, 0x05, 5, 6, 0x12, 0x34, 0x56, 0x78, 7, 2, 8, 2};
    std::vector<Bytes> frames = {
        Frame(0xC021, 1, 1, lcpOptions),
        Frame(0xC021, 1, 1, lcpOptions),
        Frame(0xC021, 2, 1, lcpOptions),
        Frame(0xC021, 2, 1, lcpOptions),
        Frame(0xC223, 1, 1, Concat({{16}, Bytes(16, 0x5A), {'s', 'e', 'r', 'v', 'e', 'r'}})),
        Frame(0xC223, 2, 1, Concat({{16}, Bytes(16, 0xA5), {'a', 'l', 'i', 'c', 'e'}})),
        Frame(0xC223, 3, 1, {'W', 'e', 'l', 'c', 'o', 'm', 'e'}),
        Frame(0x8021, 1, 1, {3, 6, 0, 0, 0, 0, 0x81, 6, 0, 0, 0, 0, 0x83, 6, 0, 0, 0, 0}),
        Frame(0x8021, 3, 1, {3, 6, 10, 0, 0, 1, 0x81, 6, 10, 0, 0, 53, 0x83, 6, 10, 0, 0, 54}),
        Frame(0x8021, 1, 2, {3, 6, 10, 0, 0, 1, 0x81, 6, 10, 0, 0, 53, 0x83, 6, 10, 0, 0, 54}),
        Frame(0x8021, 2, 2, {3, 6, 10, 0, 0, 1, 0x81, 6, 10, 0, 0, 53, 0x83, 6, 10, 0, 0, 54}),
        Frame(0xC021, 9, 3, {0x12, 0x34, 0x56, 0x78}),
        Frame(0xC021, 10, 3, {0x9A, 0xBC, 0xDE, 0xF0}),
        // Compression: Deflate, BSD and MPPE offered, Deflate taken.
        Frame(0x80FD, 1, 4, {26, 4, 0x78, 0x00, 21, 3, 0x2F, 18, 6, 0x01, 0x00, 0x00, 0x40}),
        Frame(0x80FD, 4, 4, {21, 3, 0x2F, 18, 6, 0x01, 0x00, 0x00, 0x40}),
        Frame(0x80FD, 1, 5, {26, 4, 0x78, 0x00}),
        Frame(0x80FD, 2, 5, {26, 4, 0x78, 0x00}),
    };
    Lengths lengths;
    for (int i = 0; i < datagrams; ++i) {
        frames.push_back(Datagram(lengths.Next(), static_cast<uint32_t>(i)));
        if (i % 50 == 49) {
            frames.push_back(Frame(0xC021, 9, static_cast<BYTE>(i), {0x12, 0x34, 0x56, 0x78}));
            frames.push_back(Frame(0xC021, 10, static_cast<BYTE>(i), {0x9A, 0xBC, 0xDE, 0xF0}));
        }
        if (i % 200 == 199)
            frames.push_back(Frame(0x80FD, 14, static_cast<BYTE>(i), {}));
    }
    std::vector<Message> out;
    for (const Bytes& f : frames) {
        auto bytes = std::make_unique<CByteArray>();
        for (BYTE b : f)
            bytes->Add(b);
        out.push_back({std::move(bytes), std::max<int64_t>(1, (static_cast<int64_t>(f.size()) + 63) / 64)});
    }
    return out;
}

void BM_PppConnection(benchmark::State& state)
{
    const auto messages = Connection(400);
    size_t next = 0;
    int64_t items = 0;
    for (auto _ : state) {
        CPPPPacket packet(*messages[next].bytes);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        items += messages[next].items;
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(items);
}
BENCHMARK(BM_PppConnection);

// A million frames of ever other lengths decoded, then the number of
// attribute records the spec keeps.
void BM_PppKeptAttributes(benchmark::State& state)
{
    const auto messages = Connection(20000);
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) {
            CPPPPacket packet(*messages[static_cast<size_t>(i) % messages.size()].bytes);
            benchmark::DoNotOptimize(packet.GetNumberOfFields());
        }
    }
    state.counters["kept_attributes"] =
        static_cast<double>(CAdvAnlzPPPSpec::GetInstance()->GetNumberOfFieldReferences());
    state.SetItemsProcessed(1000000);
}
BENCHMARK(BM_PppKeptAttributes)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
