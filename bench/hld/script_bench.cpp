// A script's bulk protocol decoded in a trace: per message a 31-byte
// command on endpoint 1 OUT, 512 bytes of data on endpoint 2 IN in eight
// 64-byte packets (a zero-length packet ends the stage), and a 13-byte
// status on endpoint 3 IN. Each message is collected from its command's
// position and decoded by the engine. Goal: 20,000 messages a second or
// more on one core.
#include "app/hld/UDDHLDInterpreter.h"

#include "app/hld/ScriptCaptures.h"

#include <benchmark/benchmark.h>

namespace {

using namespace hldtest;

constexpr int kMessages = 500;

const char* kEndpoints =
    "  Endpoint = CmdOut { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }\n"
    "  Endpoint = DataIn { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }\n"
    "  Endpoint = StatIn { EndpointNumber = 3 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }\n";

void BM_ScriptMessages(benchmark::State& state)
{
    CScriptTrace t;
    ByteVector command(31, 0);
    command[0] = 0x28;
    for (int i = 0; i < kMessages; ++i) {
        t.trace.Add(BulkOut(1, command));
        for (int p = 0; p < 8; ++p)
            t.trace.Add(BulkIn(2, ByteVector(64, static_cast<BYTE>(p))));
        t.trace.Add(BulkIn(2, {}));
        t.trace.Add(BulkIn(3, ByteVector(13, 0x53)));
    }
    t.Assign(StagedScript(kEndpoints, "  ProtocolCommand = CmdOut\n  ProtocolData = DataIn MDS = 4096\n"
                                      "  ProtocolStatus = StatIn\n"));
    CUDDHLDInterpreter* interpreter = t.Interpreter();
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            SPackets packets;
            interpreter->InterpretToPackets(TransferAt(11 * i), nullptr, &packets.array);
            if (packets.array.GetSize() != 1 || interpreter->GetLastDecodedBytes().GetSize() != 31 + 512 + 13) {
                state.SkipWithError("a message was not decoded whole");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ScriptMessages);

} // namespace
