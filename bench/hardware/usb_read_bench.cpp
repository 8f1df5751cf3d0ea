// A 64 MB memory read through the direct USB back-end, the USB device
// library (loaded by name) and a simulated board without a network identity:
// reported in bytes per second, with the allocations made per piece of
// 3,145,792 bytes once the board is attached (the goal is none: one scratch
// buffer serves every piece).
//
// The simulator's own work (the board core's bytes) is in the figures.
#include "app/hardware/HwUsbPort.h"
#include "bench/support/CountAllocations.h"

#include "support/boardsim/SimUsbBus.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr DWORD kRead = 64u << 20;

// The program around the back-end: the flag it keeps, nothing shown.
class QuietHost : public IUsbPortHost
{
public:
    BOOL attached = FALSE;
    BOOL IsUsbAttached() const override { return attached; }
    void SetUsbAttached(BOOL on) override { attached = on; }
    void ClearRunArmed() override {}
    BOOL IsSelfTestOpen() const override { return FALSE; }
    void StopStatusTimer() override {}
    void StartStatusTimer(UINT) override {}
    std::array<BYTE, 16> GetBoardIdentity() const override { return {}; }
    void SetBoardIdentity(const std::array<BYTE, 16>&) override {}
    void SetBoardTypeAndVariant(int, int) override {}
    BOOL IsMemoryProgress() const override { return FALSE; }
    BOOL IsBusy() const override { return FALSE; }
    void SetBusy(BOOL) override {}
    void SetProgressRange(int) override {}
    void StepProgress() override {}
    CString GetProgressText() const override { return CString(); }
    BOOL IsOperationLocked() const override { return FALSE; }
    int ChooseBoard(int) override { return 0; }
    void OnBoardRemoved() override {}
};

// Module code 0: sampling pages of 16 MB; the read streams over one select
// code's page and on into the fresh bytes behind it.
void BM_UsbMemoryRead64MB(benchmark::State& state)
{
    boardsim::SimUsbBus bus;
    boardsim::UsbSimulatorScope scope(bus);
    boardsim::CoreSpec core;
    core.moduleCode = 0;
    auto board = std::make_shared<boardsim::SimBoard>(boardsim::DirectBoardSpec(), core);
    board->KeepLog(false);
    board->Core().KeepLog(false);
    bus.Plug("1-1", board);
    QuietHost usb;
    CHwUsbPort port(&usb);
    port.SetPortIndex(0);
    if (port.AttachFirstBoard() != 1) {
        state.SkipWithError("the simulated board did not attach");
        return;
    }
    std::vector<BYTE> data(kRead);
    // The first read takes the scratch buffer.
    port.ReadRam(0, 0, 100, data.data(), "Sampling", FALSE, "");
    const long long before = benchsupport::g_allocations;
    long long pieces = 0;
    for (auto _ : state) {
        if (!port.ReadRam(0, 0, kRead, data.data(), "Sampling", FALSE, "")) {
            state.SkipWithError("the read failed");
            return;
        }
        benchmark::DoNotOptimize(data.data());
        pieces += kRead / CHwUsbPort::kReadPiece + 1;
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * kRead);
    state.counters["allocs_per_piece"] =
        static_cast<double>(benchsupport::g_allocations - before) / static_cast<double>(pieces);
}

} // namespace

BENCHMARK(BM_UsbMemoryRead64MB)->Unit(benchmark::kMillisecond);
