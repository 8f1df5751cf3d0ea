// The command layer's long transfers through the board simulator on a
// high-speed USB board, as the main program makes them: a full dump of the
// board's memory (16,384,000 bytes, 64,000 entries of 16 bytes a block) and
// a general read of 2 MB (the pieces the memory upload reads). Reported in
// bytes per second, with the allocations made per block (or per read) once
// the board is attached: the goal is none.
//
// The simulator's own work (making the reply bytes) is in the figures.
#include "bench/support/CountAllocations.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMLog.h"
#include "hal/ZEMMAL.h"

#include "support/TempFolder.h"
#include "support/boardsim/SimUsbBus.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <streambuf>

namespace {

constexpr DWORD kEntries = 1024000;  // 16 blocks of 64,000 entries
constexpr DWORD kGeneralRead = 2097152;

// A stream that counts and drops what it is given, as a file on a fast disk
// would take it.
class CountingBuffer : public std::streambuf
{
public:
    long long bytes = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        bytes += n;
        return n;
    }
    int overflow(int c) override
    {
        ++bytes;
        return c;
    }
};

// A scanned and attached high-speed board behind the simulated bus.
struct AttachedBoard
{
    AttachedBoard() : scope(bus)
    {
        CZEMLog::SetDataRoot(folder.Root().c_str());
        folder.Write("Quasko.inf", "; HALTAG_PID=0210\" HALTAG_DESC=Analyzer\" HALTAG_GROUP=1\" "
                                   "HALTAG_ISDUALBOARD=0\" HALTAG_KWT_SUPPORTED=1\"\n");
        folder.Write("EMessages.cfg", "1\n2\n3\n4\n5\n6\nIDE_USB_OPENING\nUSB boards cannot be reached.\n");
        boardsim::BoardSpec spec;
        spec.highSpeed = true;
        board = std::make_shared<boardsim::SimBoard>(spec);
        board->KeepLog(false);
        bus.Plug("1-1", board);
        CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
        dm->SetInfFilePath(folder.Root().c_str());
        dm->SetEMessageFilePath(folder.Root().c_str());
        dm->SetSearchPortType(ZEM_PORT_USB);
        ready = dm->Initialize() == 0 && dm->ScanDevices() == 1;
        mal = std::make_unique<CZEMMAL>();
        ready = ready && mal->Initialize(0, 0) == 0 && dm->SetMAL(0, mal.get()) && mal->AttachDevice(1) == 0;
    }
    ~AttachedBoard()
    {
        mal->ShutDown();
        mal.reset();
        CZEMDeviceManager::KillInstance();
        CZEMLog::SetDataRoot(nullptr);
    }

    testsupport::TempFolder folder;
    boardsim::SimUsbBus bus;
    boardsim::UsbSimulatorScope scope;
    std::shared_ptr<boardsim::SimBoard> board;
    std::unique_ptr<CZEMMAL> mal;
    bool ready = false;
};

void BM_FullMemoryDump(benchmark::State& state)
{
    AttachedBoard a;
    if (!a.ready) {
        state.SkipWithError("the simulated board could not be attached");
        return;
    }
    CountingBuffer sink;
    std::ostream out(&sink);
    // One dump before the timing: whatever is allocated once is.
    a.mal->DumpMemory(&out, 0, kEntries - 1, 0, 0);
    const long long before = benchsupport::g_allocations;
    long long dumps = 0;
    for (auto _ : state) {
        if (a.mal->DumpMemory(&out, 0, kEntries - 1, 0, 0) != 0) {
            state.SkipWithError("the dump failed");
            return;
        }
        ++dumps;
    }
    const double blocks = static_cast<double>(dumps) * (kEntries / CZEMMAL::kEntriesPerBlock);
    state.SetBytesProcessed(dumps * static_cast<long long>(kEntries) * 16);
    state.counters["allocs_per_block"] = static_cast<double>(benchsupport::g_allocations - before) / blocks;
}
BENCHMARK(BM_FullMemoryDump)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GeneralRead2MB(benchmark::State& state)
{
    AttachedBoard a;
    if (!a.ready) {
        state.SkipWithError("the simulated board could not be attached");
        return;
    }
    // A read of memory select 2 from address 0, 2 MB (kind 0, target
    // (address << 8) + select, parameter the byte count).
    const BYTE request[14] = {0, 0, 2, 0, 0, 0, 0x00, 0x00, 0x20, 0x00, 0, 0, 0, 0};
    auto out = std::make_unique<BYTE[]>(kGeneralRead);
    a.mal->GeneralRead(request, out.get(), kGeneralRead);
    const long long before = benchsupport::g_allocations;
    long long reads = 0;
    for (auto _ : state) {
        if (a.mal->GeneralRead(request, out.get(), kGeneralRead) != 0) {
            state.SkipWithError("the read failed");
            return;
        }
        benchmark::DoNotOptimize(out[kGeneralRead - 1]);
        ++reads;
    }
    state.SetBytesProcessed(reads * static_cast<long long>(kGeneralRead));
    state.counters["allocs_per_read"] = static_cast<double>(benchsupport::g_allocations - before) / static_cast<double>(reads);
}
BENCHMARK(BM_GeneralRead2MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
