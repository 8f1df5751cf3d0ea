// The exerciser program's re-timing and generation: a 100,000-transfer
// full-speed program re-timed as every edit under automatic refresh does
// (goal: under 50 ms on one core), and a program of 255 easy-exerciser
// commands generated (goal: under 10 ms).
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/exerciser/ExrRequestGenerator.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"

#include <benchmark/benchmark.h>

namespace {

// A full-speed program of transfers: an SOF every frame with a bulk OUT
// and a bulk IN between them.
void BuildProgram(CTransferList& list, CExrProgram& program, int transfers)
{
    CExrProgramBuilder builder;
    builder.SetTransferList(&list);
    builder.SetProgram(&program);
    for (int i = 0; i < transfers; ++i) {
        const int kind = i % 3;
        builder.AppendItem(kind == 0 ? CExrProgramBuilder::LevelPacket : CExrProgramBuilder::LevelTransfer,
                           kind == 0 ? static_cast<int>(CUSBPacket::PidSof)
                           : kind == 1 ? static_cast<int>(CUSBTransfer::TypeBulkOut)
                                       : static_cast<int>(CUSBTransfer::TypeBulkIn));
    }
}

void BM_RetimeFullSpeedProgram(benchmark::State& state)
{
    CTransferList list;
    CExrProgram program(1);
    BuildProgram(list, program, static_cast<int>(state.range(0)));
    DWORD speedCode = 0;
    CExrProgramBuilder builder;
    builder.SetTransferList(&list);
    builder.SetProgram(&program);
    builder.SetSpeedCodeTarget(&speedCode);
    builder.SetInsertPosition(-1, -1, -1, -1, -1);
    for (auto _ : state)
        builder.AddItem(CExrProgramBuilder::CommandFullSpeedTiming, -1, -1);
    state.counters["transfers"] = static_cast<double>(list.GetCount());
}
BENCHMARK(BM_RetimeFullSpeedProgram)->Arg(100000)->Unit(benchmark::kMillisecond);

// The renumbering alone, which ends every timing command.
void BM_RenumberProgram(benchmark::State& state)
{
    CTransferList list;
    CExrProgram program(1);
    BuildProgram(list, program, static_cast<int>(state.range(0)));
    CExrProgramBuilder builder;
    builder.SetTransferList(&list);
    builder.SetProgram(&program);
    for (auto _ : state)
        builder.AddItem(CExrProgramBuilder::CommandRenumber, -1, -1);
}
BENCHMARK(BM_RenumberProgram)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GenerateProgram(benchmark::State& state)
{
    const BYTE speed = static_cast<BYTE>(state.range(0));
    CExrCommandList commands(speed);
    for (int i = 0; i < CExrCommandList::kMaxCommands; ++i) {
        CExrCommand command;
        command.m_nDeviceSpeed = speed;
        command.m_nAddress = 2;
        switch (i % 3) {
        case 0:
            command.m_nRequest = 0x8006; // Get Descriptor (device), one IN stage
            command.m_nPacketCount = 1;
            break;
        case 1:
            command.m_nRequest = CExrCommand::kDataOut;
            command.m_nEndpointType = 2;
            command.m_nEndpoint = 1;
            break;
        default:
            command.m_nRequest = CExrCommand::kDataIn;
            command.m_nEndpointType = 3;
            command.m_nEndpoint = 2;
            command.m_nPacketCount = 1;
            break;
        }
        commands.Add(&command);
    }
    CTransferList list;
    CExrProgram program(speed);
    CExrRequestGenerator generator;
    generator.Attach(&list, &program, FALSE);
    generator.SetCommandList(commands, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(generator.Generate());
    state.counters["transfers"] = static_cast<double>(list.GetCount());
}
BENCHMARK(BM_GenerateProgram)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
