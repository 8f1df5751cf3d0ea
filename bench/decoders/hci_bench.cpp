// Decoding Bluetooth HCI packets as the main program does (a packet
// constructed from each transfer's bytes and its type): link control and
// the commands of every group, ACL data in both directions and SCO data, mixed, and
// events by themselves. The goal
// is a million packets a second and more on one core, a packet longer than
// 64 bytes counting once per 64 bytes; the figure is items_per_second.
//   build/bin/decoders_bench --benchmark_filter=Hci
#include "decoders/bluetooth/HCISpec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

struct SHciMessage
{
    CByteArray bytes;
    HCIPacketType type;
    int64_t units;
};

std::vector<std::unique_ptr<SHciMessage>> HciMessages()
{
    const auto command = [](WORD opcode, const Bytes& parameters) {
        Bytes out = {static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8), static_cast<BYTE>(parameters.size())};
        out.insert(out.end(), parameters.begin(), parameters.end());
        return out;
    };
    const auto acl = [](WORD handle, size_t length) {
        Bytes out = {static_cast<BYTE>(handle), static_cast<BYTE>(0x20 | handle >> 8), static_cast<BYTE>(length),
                     static_cast<BYTE>(length >> 8)};
        for (size_t i = 0; i < length; ++i)
            out.push_back(static_cast<BYTE>(i));
        return out;
    };
    const std::pair<Bytes, HCIPacketType> list[] = {
        {command(0x0401, {0x33, 0x8B, 0x9E, 0x08, 0x00}), HCICommandPacket},
        {command(0x0405, {1, 2, 3, 4, 5, 6, 0x18, 0xCC, 1, 0, 0x23, 0x81, 1}), HCICommandPacket},
        {command(0x0406, {0x01, 0x00, 0x13}), HCICommandPacket},
        {command(0x040D, Bytes(23, 0x31)), HCICommandPacket},
        {command(0x0C03, {}), HCICommandPacket},
        {command(0x1009, {}), HCICommandPacket},
        // Link policy, host controller (a filter and a counted list),
        // status and testing commands.
        {command(0x0803, {0x2A, 0x00, 0x00, 0x08, 0x00, 0x04, 0x01, 0x00, 0x02, 0x00}), HCICommandPacket},
        {command(0x0807, {0x2A, 0x00, 0x00, 0x01, 0x10, 0x20, 0x30, 0x40, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                          0x77, 0x00, 0x01, 0x02, 0x03, 0x04}),
         HCICommandPacket},
        {command(0x0C05, {0x02, 0x01, 0x0C, 0x02, 0x5A, 0xFF, 0xFF, 0x00, 0x01}), HCICommandPacket},
        {command(0x0C35, {0x02, 0x01, 0x00, 0x05, 0x00, 0x02, 0x00, 0x07, 0x00}), HCICommandPacket},
        {command(0x0C26, {0x60, 0x00}), HCICommandPacket},
        {command(0x1405, {0x2A, 0x00}), HCICommandPacket},
        {command(0x1802, {0x01}), HCICommandPacket},
        {command(0xFC01, {0xAA, 0xBB}), HCICommandPacket},
        {command(0x0008, {0x01}), HCICommandPacket},
        {acl(0x0001, 27), HCIAclHostToControllerPacket},
        {acl(0x0002, 8), HCIAclControllerToHostPacket},
        {acl(0x0003, 339), HCIAclControllerToHostPacket},
        {{0x02, 0x00, 0x30, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,
          0xFF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00,
          0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
         HCIScoDataPacket},
    };
    std::vector<std::unique_ptr<SHciMessage>> out;
    for (const auto& [bytes, type] : list) {
        auto message = std::make_unique<SHciMessage>();
        for (BYTE b : bytes)
            message->bytes.Add(b);
        message->type = type;
        message->units = std::max<int64_t>(1, static_cast<int64_t>((bytes.size() + 63) / 64));
        out.push_back(std::move(message));
    }
    return out;
}

void BM_HciMixedPackets(benchmark::State& state)
{
    const std::vector<std::unique_ptr<SHciMessage>> messages = HciMessages();
    size_t next = 0;
    int64_t units = 0;
    for (auto _ : state) {
        const SHciMessage& message = *messages[next];
        CHCIPacket packet(message.bytes, message.type);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        units += message.units;
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(units);
}
BENCHMARK(BM_HciMixedPackets);

// Commands of the link policy, host controller, informational, status and
// testing groups alone; the goal is a million commands a second.
void BM_HciGroupCommands(benchmark::State& state)
{
    std::vector<std::unique_ptr<SHciMessage>> messages = HciMessages();
    std::erase_if(messages, [](const std::unique_ptr<SHciMessage>& message) {
        const BYTE ogf = message->bytes.GetSize() > 1 ? static_cast<BYTE>(message->bytes[1] >> 2) : 0;
        return message->type != HCICommandPacket || ogf < 2 || ogf > 6;
    });
    size_t next = 0;
    for (auto _ : state) {
        CHCIPacket packet(messages[next]->bytes, HCICommandPacket);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HciGroupCommands);

// Events as a controller sends them: mixed codes (records, Command Status,
// vendor and unknown codes) and a Command Complete of every command group;
// the goal is a million events a second, an event longer than 64 bytes
// counting once per 64 bytes.
void BM_HciEvents(benchmark::State& state)
{
    const auto event = [](BYTE code, const Bytes& parameters) {
        Bytes out = {code, static_cast<BYTE>(parameters.size())};
        out.insert(out.end(), parameters.begin(), parameters.end());
        return out;
    };
    const Bytes address = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const auto with = [](Bytes head, const Bytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    Bytes name = {'O', 's', 't', 'r', 'e', 'l', 'v', 'a'};
    name.resize(248, 0);
    const Bytes list[] = {
        event(0x03, with(with({0x00, 0x2A, 0x00}, address), {0x01, 0x00})),
        event(0x05, {0x00, 0x2A, 0x00, 0x13}),
        event(0x02, with(with({0x01}, address), {0x01, 0x02, 0x00, 0x0C, 0x02, 0x5A, 0x34, 0x12})),
        event(0x13, {0x02, 0x01, 0x00, 0x05, 0x00, 0x02, 0x00, 0x07, 0x00}),
        event(0x0F, {0x00, 0x01, 0x05, 0x04}),
        event(0x0F, {0x00, 0x01, 0x01, 0xFC}),
        event(0x0E, {0x01, 0x06, 0x04, 0x00}),
        event(0x0E, {0x01, 0x09, 0x08, 0x00, 0x2A, 0x00, 0x01}),
        event(0x0E, {0x01, 0x03, 0x0C, 0x00}),
        event(0x0E, with({0x01, 0x14, 0x0C, 0x00}, name)),
        event(0x0E, {0x01, 0x01, 0x10, 0x00, 0x01, 0x00, 0x00, 0x01, 0x0A, 0x00, 0x34, 0x12}),
        event(0x0E, {0x01, 0x05, 0x14, 0x00, 0x2A, 0x00, 0xF6}),
        event(0x0E, {0x01, 0x01, 0x18, 0x00, 0x01}),
        event(0x0E, {0x01, 0x01, 0xFC, 0x00}),
        event(0x1D, {0x00, 0x2A, 0x00, 0x18, 0xCC}),
        event(0xFF, {0x01, 0x02, 0x03}),
        event(0x30, {0x01, 0x02}),
    };
    std::vector<std::unique_ptr<SHciMessage>> messages;
    for (const Bytes& bytes : list) {
        auto message = std::make_unique<SHciMessage>();
        for (BYTE b : bytes)
            message->bytes.Add(b);
        message->type = HCIEventPacket;
        message->units = std::max<int64_t>(1, static_cast<int64_t>((bytes.size() + 63) / 64));
        messages.push_back(std::move(message));
    }
    size_t next = 0;
    int64_t units = 0;
    for (auto _ : state) {
        const SHciMessage& message = *messages[next];
        CHCIPacket packet(message.bytes, message.type);
        benchmark::DoNotOptimize(packet.GetNumberOfFields());
        units += message.units;
        next = next + 1 == messages.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(units);
}
BENCHMARK(BM_HciEvents);

} // namespace
