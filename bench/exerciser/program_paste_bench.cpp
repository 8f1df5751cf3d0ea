// Paste and import into an exerciser program at their sizes: 10,000 copied
// transactions pasted after a program's first transfer (goal: under 1 s),
// and a recorded trace of 30,000 transfers on three pages imported, built
// aside and put in place (goal: under 2 s).
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/exerciser/ExrProgramImport.h"
#include "app/exerciser/ExrProgramPaste.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using B = CExrProgramBuilder;
using P = CUSBPacket;

// A recorded transaction: a token and what followed it.
void Recorded(CUSBTransaction& t, int token, int second, int endpoint)
{
    t.RemoveAllPackets();
    t.AddPacket(token, TRUE);
    if (second)
        t.AddPacket(second, TRUE);
    t.SetSpeed(P::SpeedFull);
    t.SetEndpoint(endpoint);
}

void BM_Paste10000Transactions(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<CUSBTransaction>> items;
    std::vector<exrpaste::SRecord> records;
    for (int i = 0; i < n; ++i) {
        const bool in = i % 2 == 0;
        items.push_back(std::make_unique<CUSBTransaction>(in ? 0 : 1, TRUE));
        if (in)
            Recorded(*items.back(), P::PidIn, P::PidNak, 1);
        exrpaste::SRecord r;
        r.level = 1;
        r.transaction = items.back().get();
        records.push_back(r);
    }
    for (auto _ : state) {
        state.PauseTiming();
        CTransferList list;
        CExrProgram program(1);
        CExrProgramBuilder builder;
        builder.SetTransferList(&list);
        builder.SetProgram(&program);
        DWORD code = B::CommandFullSpeedTiming;
        builder.SetSpeedCodeTarget(&code);
        builder.AppendItem(B::LevelPacket, P::PidSof);
        builder.AppendItem(B::LevelPacket, P::PidSof);
        CExrEditHistory history;
        history.Attach(&list);
        CTracePosition at;
        at.SetTransferIndex(0);
        state.ResumeTiming();
        const exrpaste::STarget target{&list, &builder, &history, 1, false, 0, true, &code};
        const exrpaste::SResult result = exrpaste::Paste(target, records, at, true);
        benchmark::DoNotOptimize(result.added);
        state.PauseTiming();
        list.RemoveAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Paste10000Transactions)->Arg(10000)->Unit(benchmark::kMillisecond);

class CMemoryPages : public exrimport::IPages
{
public:
    std::vector<std::unique_ptr<CTransferList>> pages;
    int GetPageCount() override { return static_cast<int>(pages.size()); }
    CTransferList* LoadPage(int page) override { return pages[static_cast<size_t>(page)].get(); }
    void ReleasePage(int) override {}
};

void BM_Import30000Transfers(benchmark::State& state)
{
    const int perPage = static_cast<int>(state.range(0)) / 3;
    CMemoryPages pages;
    for (int p = 0; p < 3; ++p) {
        auto page = std::make_unique<CTransferList>();
        for (int i = 0; i < perPage; ++i) {
            CUSBTransfer* transfer = page->AddNew();
            transfer->SetType(CUSBTransfer::TypeNone, FALSE);
            CUSBSplit* split = transfer->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
            const int kind = i % 3;
            if (kind == 0) {
                split->AddTransaction(CUSBTransaction::TypeSingle, FALSE);
                split->GetTransactionAt(0)->AddPacket(P::PidSof, TRUE);
                split->GetTransactionAt(0)->SetSpeed(P::SpeedFull);
            } else {
                split->AddTransaction(kind == 1 ? 0 : 1, FALSE);
                Recorded(*split->GetTransactionAt(0), kind == 1 ? P::PidIn : P::PidOut,
                         kind == 1 ? P::PidNak : P::PidData0, kind);
            }
        }
        pages.pages.push_back(std::move(page));
    }
    for (auto _ : state) {
        CTransferList program;
        CExrProgram record(1);
        CExrProgramBuilder builder;
        builder.SetProgram(&record);
        DWORD code = B::CommandFullSpeedTiming;
        builder.SetSpeedCodeTarget(&code);
        exrimport::SProgramFacts facts;
        facts.speedCode = code;
        CTransferList aside;
        const exrimport::SResult result = exrimport::Import(pages, facts, builder, aside);
        exrimport::Commit(aside, program, builder, result);
        benchmark::DoNotOptimize(program.GetCount());
        state.PauseTiming();
        program.RemoveAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * perPage * 3);
}
BENCHMARK(BM_Import30000Transfers)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace

