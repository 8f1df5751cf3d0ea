// Compiling a full-speed exerciser program that fills the 131,072-line
// exerciser memory (goal: under 100 ms on one core), and a high-speed one
// of the same length in bus time.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrCompiler.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

namespace {

// SOFs and SETUP, DATA0, ACK transactions in turn until the program's
// lower lane nearly fills the memory (39 lines a SOF, about 109 a transaction).
void FillProgram(CTransferList& list, CExrProgram& program, int lines)
{
    CExrProgramBuilder builder;
    builder.SetProgram(&program);
    int used = 1;
    for (int i = 0; used + 140 < lines; ++i) {
        CUSBSplit* split = list.AddNew()->AppendNewSplit(9, FALSE);
        split->AddTransaction(i % 2 ? 0 : 20, FALSE);
        CUSBTransaction* t = split->GetTransactionAt(0);
        t->SetOptionFlag(FALSE);
        auto add = [&](int pid, bool host) {
            t->AddPacket(pid, TRUE);
            CUSBPacket* p = t->GetPacketAt(t->GetPacketCount() - 1);
            p->SetSpeed(program.GetSpeed());
            p->SetHostPacket(host);
            return p;
        };
        if (i % 2 == 0) {
            builder.SetTokenCRC5(add(CUSBPacket::PidSof, true));
            used += 39;
        } else {
            builder.SetTokenCRC5(add(CUSBPacket::PidSetup, true));
            CUSBPacket* data = add(CUSBPacket::PidData0, true);
            data->SetDataText("8006000100004000", 2);
            builder.FillDataPacket(data);
            add(CUSBPacket::PidAck, false);
            used += 109;
        }
    }
}

void BM_CompileFullMemory(benchmark::State& state)
{
    platform::ScriptedMessageBoxes quiet;
    const BYTE speed = static_cast<BYTE>(state.range(0));
    CTransferList list;
    CExrProgram program(speed);
    FillProgram(list, program, 131072 - 100);
    CExerciserProgramRam image;
    for (auto _ : state) {
        CExrCompiler compiler(&image, &list, &program, nullptr, FALSE);
        benchmark::DoNotOptimize(compiler.Compile());
    }
    state.counters["lines"] = image.GetUsedBytes() / 4;
    state.counters["messages"] = static_cast<double>(quiet.Count());
}
BENCHMARK(BM_CompileFullMemory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
