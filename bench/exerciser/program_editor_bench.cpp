// The program editor on long programs: a screen of rows rebuilt as the
// pane's row refresh after a scroll does it (the row totals kept from the
// last change, the transfer that holds the scroll position, a row renderer
// for each transfer on screen) in a 100,000-transfer program (goal: under
// 10 ms); the recount of the row totals that a change of the program costs
// once; and 999 transfers added by one Add with the repeat count at 999
// (goal: under 1 s).
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/exerciser/ExrProgramEditing.h"
#include "app/exerciser/ExrProgramRows.h"
#include "app/model/DisplaySettings.h"
#include "app/model/PidFieldTable.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "app/render/TransferRowRenderer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using B = CExrProgramBuilder;

void BuildProgram(CTransferList& list, CExrProgram& program, int transfers)
{
    CExrProgramBuilder builder;
    builder.SetTransferList(&list);
    builder.SetProgram(&program);
    // An SOF every frame between a control and a bulk OUT transfer (a new
    // item looks back to the last SOF for its frame number).
    for (int i = 0; i < transfers; ++i) {
        const int kind = i % 3;
        if (kind == 0)
            builder.AppendItem(B::LevelPacket, CUSBPacket::PidSof);
        else
            builder.AppendItem(B::LevelTransfer, kind == 1 ? CUSBTransfer::TypeControl : CUSBTransfer::TypeBulkOut);
    }
}

void BM_ScreenOfRows(benchmark::State& state)
{
    CTransferList list;
    CExrProgram program(1);
    BuildProgram(list, program, static_cast<int>(state.range(0)));
    CDisplaySettings settings;
    settings.SetViewerKind(CDisplaySettings::ProgramEditor);
    CPidFieldTable table;
    table.Build();
    constexpr int kScreenRows = 30;
    int position = 0;
    // Counted by the refresh that followed the last change.
    exreditor::CProgramRows counts;
    counts.Count(list, &settings);
    for (auto _ : state) {
        counts.EnsureCounted(list, &settings);
        const int total = counts.Total();
        position = exreditor::ClampScrollPosition((position + 7919) % total, total, kScreenRows);
        int offset = 0;
        const int first = counts.TransferOfRow(position, offset);
        std::vector<std::unique_ptr<CTransferRowRenderer>> rows;
        for (int t = first; t >= 0 && t < first + kScreenRows && t < list.GetCount(); ++t) {
            auto row = std::make_unique<CTransferRowRenderer>();
            row->SetDisplaySettings(&settings);
            row->SetPidFieldTable(&table);
            row->SetRecordIndex(t);
            row->SetTransfer(list.GetAt(t));
            rows.push_back(std::move(row));
        }
        for (auto& row : rows)
            row->SetTransfer(nullptr);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ScreenOfRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The recount after a change of the program (an edit, an item opened).
void BM_RecountRows(benchmark::State& state)
{
    CTransferList list;
    CExrProgram program(1);
    BuildProgram(list, program, static_cast<int>(state.range(0)));
    CDisplaySettings settings;
    settings.SetViewerKind(CDisplaySettings::ProgramEditor);
    exreditor::CProgramRows counts;
    for (auto _ : state) {
        counts.Invalidate();
        counts.EnsureCounted(list, &settings);
        benchmark::DoNotOptimize(counts.Total());
    }
}
BENCHMARK(BM_RecountRows)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RepeatedAdd(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CTransferList list;
        CExrProgram program(1);
        CExrProgramBuilder builder;
        CExrEditHistory history;
        DWORD speedCode = B::CommandFullSpeedTiming;
        builder.SetTransferList(&list);
        builder.SetProgram(&program);
        builder.SetSpeedCodeTarget(&speedCode);
        builder.SetAutoRefresh(1);
        history.Attach(&list);
        exreditor::SEditTarget target{&list, &builder, &history, 0};
        CTracePosition current = exreditor::ProgramPosition(-1);
        state.ResumeTiming();
        exreditor::AddOrInsert(target, {B::CommandAdd, B::LevelTransfer, CUSBTransfer::TypeBulkIn},
                               static_cast<int>(state.range(0)), current);
        state.PauseTiming();
        if (list.GetCount() != state.range(0))
            state.SkipWithError("the adds did not all arrive");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RepeatedAdd)->Arg(999)->Unit(benchmark::kMillisecond);

} // namespace
