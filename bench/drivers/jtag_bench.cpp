// FPGA programming of an 8 MB XSVF file through the USB device library to a
// simulated high-speed board of the USB 2.0 controller: the file read, its
// translation, the translation file written beside it, and the stream in
// chunks of 4096 bytes with the acknowledgement. Reported in bytes of XSVF
// per second; the simulated firmware's own work (running the byte code on
// its TAP model, nothing recorded) is in the figure. The translation alone
// is measured too.
#include "drivers/usb/JtagProgram.h"
#include "drivers/usb/Quasko.h"

#include "support/TempFolder.h"
#include "support/XsvfWriter.h"
#include "support/boardsim/SimUsbBus.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <memory>

namespace {

// An FPGA configuration as XSVF tools write it: the configuration
// instruction, then the bitstream in DR shifts of 1024 bytes, each followed
// by a status read with expected TDO.
testsupport::XsvfWriter ConfigurationXsvf(std::size_t bytes)
{
    testsupport::XsvfWriter w;
    w.State(0).State(1).RunTest(0).Sir(6, 0x05);
    std::vector<std::uint8_t> chunk(1024);
    std::size_t made = 0;
    for (std::uint32_t n = 0; made < bytes; ++n) {
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<std::uint8_t>(i * 131 + n);
        w.SdrSize(8 * 1024).Sdr(chunk);
        w.Sir(6, 0x04).SdrSize(32).SdrTdo(testsupport::XsvfWriter::Value(0, 4), testsupport::XsvfWriter::Value(n, 4));
        w.Sir(6, 0x05);
        made = w.Content().size();
    }
    w.State(0).Complete();
    return w;
}

const testsupport::XsvfWriter& File()
{
    static const testsupport::XsvfWriter file = ConfigurationXsvf(8u << 20);
    return file;
}

void BM_TranslateXsvf(benchmark::State& state)
{
    const auto& xsvf = File().Content();
    quasko::Fx2JtagProgram program;
    for (auto _ : state) {
        quasko::TranslateXsvf(xsvf.data(), xsvf.size(), program);
        benchmark::DoNotOptimize(program.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * xsvf.size()));
}
BENCHMARK(BM_TranslateXsvf)->Unit(benchmark::kMillisecond);

void BM_ProgramXsvfToSimulatedBoard(benchmark::State& state)
{
    testsupport::TempFolder temp;
    const std::string path = temp.Write("design.xsvf", File().Text());
    boardsim::SimUsbBus bus;
    boardsim::UsbSimulatorScope scope(bus);
    boardsim::BoardSpec spec;
    spec.highSpeed = true;
    auto board = std::make_shared<boardsim::SimBoard>(spec);
    board->KeepLog(false);
    board->EditJtag([](boardsim::Fx2JtagFirmware& f) { f.Record(false); });
    bus.Plug("1-1", board);
    auto attach = reinterpret_cast<decltype(&QuaskoAttachDevice)>(dlsym(scope.Library(), "QuaskoAttachDevice"));
    auto detach = reinterpret_cast<decltype(&QuaskoDetach)>(dlsym(scope.Library(), "QuaskoDetach"));
    auto program =
        reinterpret_cast<decltype(&QuaskoFx2ChipXilinxProgram)>(dlsym(scope.Library(), "QuaskoFx2ChipXilinxProgram"));
    void* device = nullptr;
    if (!attach(&device, "1-1", nullptr)) {
        state.SkipWithError("the simulated board did not attach");
        return;
    }
    for (auto _ : state) {
        if (program(device, path.c_str(), nullptr) != 1) {
            state.SkipWithError("the board did not acknowledge the program");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * File().Content().size()));
    detach(&device);
    bus.Unplug("1-1");
}
BENCHMARK(BM_ProgramXsvfToSimulatedBoard)->Unit(benchmark::kMillisecond);

} // namespace
