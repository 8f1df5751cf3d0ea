// Decoding OBEX messages as a caller does: a packet constructed from the
// bytes of each. The traffic is an object push: Connect, Put with Name,
// Length and Body headers of up to 4 KB, Get, SetPath, Disconnect, and the
// responses to each. The goal is a million messages a second and more on
// one core, a message longer than 64 octets counting once per 64 octets
// begun; the figure is items_per_second.
//   build/bin/decoders_bench --benchmark_filter=Obex --benchmark_min_time=0.5
#include "decoders/seriallink/OBEXSpec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Add16(Bytes& b, size_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

void Add32(Bytes& b, uint32_t v)
{
    Add16(b, v >> 16);
    Add16(b, v & 0xFFFF);
}

// A message of the code and headers, its length filled in.
Bytes Message(uint8_t code, const Bytes& afterLength, const Bytes& headers)
{
    Bytes b{code, 0, 0};
    b.insert(b.end(), afterLength.begin(), afterLength.end());
    b.insert(b.end(), headers.begin(), headers.end());
    b[1] = static_cast<uint8_t>(b.size() >> 8);
    b[2] = static_cast<uint8_t>(b.size());
    return b;
}

Bytes Name(const std::string& name)
{
    Bytes b{0x01};
    Add16(b, 3 + 2 * (name.size() + 1));
    for (char c : name) {
        b.push_back(0);
        b.push_back(static_cast<uint8_t>(c));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

Bytes Body(uint8_t id, size_t octets)
{
    Bytes b{id};
    Add16(b, 3 + octets);
    for (size_t i = 0; i < octets; ++i)
        b.push_back(static_cast<uint8_t>('a' + i % 26));
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes FourOctets(uint8_t id, uint32_t value)
{
    Bytes b{id};
    Add32(b, value);
    return b;
}

struct Exchange
{
    std::vector<std::unique_ptr<CByteArray>> messages;
    // The items they count for.
    int64_t items = 0;
};

Exchange ObjectPush()
{
    const Bytes connection = FourOctets(0xCB, 1);
    const Bytes success = Message(0xA0, {}, {});
    const std::vector<Bytes> raw = {
        Message(0x80, {0x10, 0x00, 0x20, 0x00}, {}),
        Message(0xA0, {0x10, 0x00, 0x20, 0x00}, connection),
        Message(0x02, {}, Join({connection, Name("card.vcf"), FourOctets(0xC3, 300), Body(0x48, 300)})),
        Message(0x90, {}, {}),
        Message(0x82, {}, Join({connection, Body(0x49, 0)})),
        success,
        Message(0x02, {}, Join({connection, Name("photo.jpg"), FourOctets(0xC3, 12000), Body(0x48, 4000)})),
        Message(0x90, {}, {}),
        Message(0x02, {}, Join({connection, Body(0x48, 4000)})),
        Message(0x90, {}, {}),
        Message(0x82, {}, Join({connection, Body(0x49, 4000)})),
        success,
        Message(0x85, {0x02, 0x00}, Join({connection, Name("inbox")})),
        success,
        Message(0x83, {}, Join({connection, Name("list.txt"), Body(0x42, 10)})),
        Message(0xA0, {}, Join({FourOctets(0xC3, 40), Body(0x49, 40)})),
        Message(0x81, {}, connection),
        success,
    };
    Exchange out;
    for (const Bytes& b : raw) {
        auto bytes = std::make_unique<CByteArray>();
        for (uint8_t c : b)
            bytes->Add(c);
        out.messages.push_back(std::move(bytes));
        out.items += b.size() <= 64 ? 1 : static_cast<int64_t>((b.size() + 63) / 64);
    }
    return out;
}

void BM_ObexObjectPush(benchmark::State& state)
{
    const Exchange exchange = ObjectPush();
    const size_t count = exchange.messages.size();
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            COBEXPacket packet(*exchange.messages[i]);
            benchmark::DoNotOptimize(packet.GetNumberOfFields());
        }
    }
    state.SetItemsProcessed(state.iterations() * exchange.items);
}
BENCHMARK(BM_ObexObjectPush);

} // namespace
