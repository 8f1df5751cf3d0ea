// A 400 KB device-emulation script compiled and imported into an advanced
// project: the device with many interfaces and endpoints, the tables and a
// command list (goal: under 200 ms on one core).
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/EmulationScript.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Grows the text in two loops: interfaces until half of the target size, then commands until fewer
// than 200 bytes are left. A command block is 141 bytes, so the last one and the closing braces
// still fit and the result stays just under the target. The target must be at least 200, because
// the subtraction is unsigned and would wrap to a huge limit.
std::string BigEmulationScript(size_t bytes)
{
    std::string text = "project\ntitle \"Bench\"\ndevices { device { speed high\n"
                        "  device_descriptor { idVendor 0x1D50 idProduct 0x6018 }\n"
                        "  configuration 1 {\n";
    int n = 0;
    // Half of the script is the device, the other half the commands.
    while (text.size() < bytes / 2) {
        // The remainders keep interface numbers in 0 to 255 and endpoint numbers in 0 to 15,
        // however many blocks the size asks for. Numbers therefore repeat: block 256 is interface
        // 0 with endpoint 0 again.
        text += "    interface " + std::to_string(n % 256) + " { alternate_setting {\n"
                "      interface_descriptor { bNumEndpoints 1 bInterfaceClass 0xFF }\n"
                "      endpoint " + std::to_string(n % 16) + " {\n"
                "        endpoint_descriptor { bmAttributes 2 wMaxPacketSize 512 }\n"
                "        emulation { data 0x0011223344556677 buffer_size 512 handshake ack }\n"
                "      } } }\n";
        ++n;
    }
    text += "  }\n} }\ntables { strings { string { index 1 text \"Maker\" } } }\n"
            "commands { response auto command_list {\n";
    while (text.size() < bytes - 200) {
        text += "  command { name \"C\" speed high\n"
                "    transaction out { token out { endpoint 0b0001 } data_packet data0 { payload 0xA5A5 } handshake ack }\n"
                "  }\n";
    }
    text += "} }\n";
    return text;
}

void BM_ScriptCompileAndImport(benchmark::State& state)
{
    platform::ScriptedMessageBoxes boxes;
    const std::string text = BigEmulationScript(400 * 1024);
    for (auto _ : state) {
        // Script and document are built anew in each pass, since the script is moved into the
        // document. Its error text has to be read before that move.
        auto script = std::make_unique<CScriptInterface>();
        if (!script->CompileText(text.data(), text.size())) {
            state.SkipWithError(script->GetErrorString(0).c_str());
            return;
        }
        CAnalAdvAdvDevModeDoc doc;
        doc.AdoptScript(std::move(script));
        doc.ImportScript();
        benchmark::DoNotOptimize(doc.GetCommandList().GetSize());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScriptCompileAndImport)->Unit(benchmark::kMillisecond);

} // namespace
