// Mass-storage commands captioned and decoded with their data stages, and
// Bluetooth ACL packets reassembled from four transfers each, over a page
// of bulk traffic. Goal for mass storage: 100,000 commands a second or more
// on one core.
#include "app/hld/HCIInterpreter.h"
#include "app/hld/MassStorageInterpreter.h"

#include "app/hld/HLDTestTrace.h"

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

using namespace hldtest;

constexpr int kCommands = 1000;

// Per command: an INQUIRY wrapper on endpoint 2 OUT, 36 bytes of data on
// endpoint 1 IN (after a NAK), and the status wrapper.
void fillStorage(CPageTrace& trace)
{
    ByteVector cbw = {'U', 'S', 'B', 'C', 1, 0, 0, 0, 36, 0, 0, 0, 0x80, 0, 6, 0x12, 0, 0, 0, 36, 0};
    cbw.resize(31, 0);
    const ByteVector csw = {'U', 'S', 'B', 'S', 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < kCommands; ++i) {
        trace.Add(Lone(5, 2, CUSBTransaction::TypeAsyncOut, cbw));
        auto nak = Lone(5, 1, CUSBTransaction::TypeAsyncIn, {});
        SetHandshake(*nak, CUSBPacket::PidNak);
        trace.Add(std::move(nak));
        trace.Add(Lone(5, 1, CUSBTransaction::TypeAsyncIn, ByteVector(36, static_cast<BYTE>(i))));
        trace.Add(Lone(5, 1, CUSBTransaction::TypeAsyncIn, csw));
    }
}

void BM_MassStorageCommands(benchmark::State& state)
{
    CPageTrace trace;
    fillStorage(trace);
    CHLDAssginProtocolsData set;
    Assign(set, 5, 0, {1, 2}, {1, 2});
    CHLDInterpreterList list;
    list.SetTrace(&trace);
    list.SetAssignments(&set);
    for (auto _ : state) {
        list.Rebuild();
        CHLDInterpreter* interpreter = list.GetAt(0);
        for (int i = 0; i < kCommands; ++i) {
            interpreter->Interpret(TransferAt(4 * i));
            interpreter->Interpret(TransferAt(4 * i + 3));
            SPackets packets;
            interpreter->InterpretToPackets(TransferAt(4 * i), nullptr, &packets.array);
            benchmark::DoNotOptimize(packets.array.GetSize());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_MassStorageCommands);

// ACL packets of 4 + 222 bytes in fragments of 64, 64, 64 and 34 bytes.
void BM_HciAclReassembly(benchmark::State& state)
{
    CPageTrace trace;
    ByteVector packet = {0x2A, 0x20, 222, 0};
    packet.resize(226, 0x5C);
    for (int i = 0; i < kCommands; ++i)
        for (size_t at = 0; at < packet.size(); at += 64)
            trace.Add(Lone(7, 2, CUSBTransaction::TypeAsyncIn,
                           ByteVector(packet.begin() + static_cast<std::ptrdiff_t>(at),
                                      packet.begin() + static_cast<std::ptrdiff_t>(std::min(packet.size(), at + 64)))));
    CHLDAssginProtocolsData set;
    Assign(set, 7, 11, {2}, {0});
    CHLDInterpreterList list;
    list.SetTrace(&trace);
    list.SetAssignments(&set);
    auto* hci = dynamic_cast<CHLDHCIInterpreter*>(list.GetAt(0));
    CByteArray bytes;
    for (auto _ : state)
        for (int i = 0; i < kCommands; ++i)
            benchmark::DoNotOptimize(hci->GatherACL(TransferAt(4 * i), bytes));
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_HciAclReassembly);

} // namespace
