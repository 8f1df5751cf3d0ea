// Decoding packets with a compiled ASL script: 20 AddField statements and
// two conditions over a 64-byte transfer, decoded into a new packet each
// time by one engine on one core. Expressions are read again at every
// evaluation. The goal is 100,000 packets a second or more.
//
//   build/bin/asl_bench --benchmark_filter=Decode
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDPacket.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string DecodeScriptText()
{
    std::string text = "[ProductName = QELT]\r\nProtocolName = \"Bench\"\r\nEnd\r\n[Decoding]\r\n"
                       "DefineOptions Op = (\"Read\", 0x28; \"Write\", 0x2A); EndOptions\r\n"
                       "ValidRanges Len = (1, 0x40); EndValidRanges\r\n{\r\n"
                       "  Op = AddField(0, 8, \"Operation\", \"op %X\", CurPos, \"Op\");\r\n"
                       "  Len = AddField(CurPos, 8, \"Length\", \"len %d\", ValueOf(Op), \"Len\");\r\n";
    for (int i = 0; i < 8; ++i)
        text += "  A" + std::to_string(i) + " = AddField(CurPos, 16, \"Word " + std::to_string(i) +
                "\", \"w\", \"W\");\r\n";
    text += "  if (ValueOf(Op) = 0x28) and not EOD then\r\n  {\r\n";
    for (int i = 0; i < 5; ++i)
        text += "    R" + std::to_string(i) + " = AddField(CurPos, 32, \"Read %d\", CurPos, \"r\", \"R\");\r\n";
    text += "  }\r\n  if ValueOf(Len) > 0x10 then\r\n  {\r\n";
    for (int i = 0; i < 5; ++i)
        text += "    T" + std::to_string(i) + " = AddField(CurPos, 8, \"Tail\", \"t\", \"T\", LSBLEFT);\r\n";
    text += "  }\r\n}\r\nEnd\r\n";
    return text;
}

class DecodeScriptFile
{
public:
    DecodeScriptFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrelva-asl-decode-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_folder = pattern;
        m_path = m_folder + "/bench.asl";
        std::ofstream(m_path, std::ios::binary) << DecodeScriptText();
    }
    ~DecodeScriptFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

void BM_DecodePacket(benchmark::State& state)
{
    static const DecodeScriptFile file;
    CUDDInterpreterEngine engine;
    engine.Reset();
    engine.LoadAndCompileScript(file.Path().c_str(), "", 0);
    if (engine.GetNumberOfErrors() != 0) {
        static std::string message;
        message = "the script has errors, the first " + std::to_string(engine.GetErrorHandler()->GetErrorCode(0)) +
                  " in line " + std::to_string(engine.GetErrorHandler()->GetErrorLineNumber(0));
        state.SkipWithError(message.c_str());
        return;
    }
    CByteArray bytes;
    for (int i = 0; i < 64; ++i)
        bytes.Add(static_cast<BYTE>(i == 0 ? 0x28 : i == 1 ? 0x20 : i));
    const CAdvAnlzData data(bytes);
    int fields = 0;
    for (auto _ : state) {
        CUDDPacket packet;
        if (!engine.InterpretPacket(data, packet)) {
            state.SkipWithError("a decoding stopped");
            return;
        }
        fields = packet.GetNumberOfFileds();
        benchmark::DoNotOptimize(fields);
    }
    state.counters["fields"] = fields;
    state.counters["packets/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    engine.Reset();
}
BENCHMARK(BM_DecodePacket);

} // namespace
