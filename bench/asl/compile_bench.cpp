// Compiling ASL scripts: a script of 5,000 lines in the shape users write
// (protocol part with endpoints and a control transfer, option and range
// blocks, a decoding block of fields, data, conditions, loops and
// sub-fields, a descriptor section), compiled whole by the engine on one
// core. The goal is under 50 ms a compile.
//
//   build/bin/asl_bench --benchmark_filter=Compile
#include "asl/UDDInterpreterEngine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

int CountLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

std::string CompileScriptText(int lines)
{
    std::string text = "[ProductName = QELT]\r\nProtocolName = \"Bulk Only Transport\"\r\n"
                       "ProtocolTransferRequirement\r\n{\r\n"
                       "  Endpoint = BulkOut { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 512 "
                       "Direction = Out }\r\n"
                       "  Endpoint = BulkIn { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 512 "
                       "Direction = In }\r\n"
                       "  USBControlTransfer { ControlType = Class ControlRequest = 0xFE, 0xFF }\r\n"
                       "}\r\nProtocolTransferDefinition\r\n{\r\n"
                       "  ProtocolCommand = BulkOut MCS = 31\r\n  ProtocolData = BulkIn, BulkOut IsOptional\r\n"
                       "  ProtocolStatus = BulkIn MSS = 13\r\n}\r\nEnd\r\n[Decoding]\r\nDefineOptions\r\n";
    for (int i = 0; i < 100; ++i)
        text += "  Op" + std::to_string(i) + " = (\"Read\", 0x28; \"Write\", 0x2A; \"Vendor\", 0xC0 - 0xFF);\r\n";
    text += "EndOptions\r\nValidRanges\r\n";
    for (int i = 0; i < 100; ++i)
        text += "  Len" + std::to_string(i) + " = (1, 0x40);\r\n";
    text += "EndValidRanges\r\n{\r\n";
    for (int n = 0; CountLines(text) < lines - 12; ++n) {
        const std::string i = std::to_string(n);
        text += "  /* block " + i + " */\r\n";
        text += "  Sig" + i + " = AddField(CurPos, 32, \"Signature\", \"dCBWSignature %X\", CurPos, \"Sig\");\r\n";
        text += "  Tag" + i + " = AddField(CurPos, 32, \"Tag\", \"dCBWTag\", \"Tag\", LSBLEFT);\r\n";
        text += "  n" + i + " = GetData(StartOf(Tag" + i + ") + 32, 8);\r\n";
        text += "  if (ValueOf(Sig" + i + ") <> 0x43425355) and not EOD then\r\n  {\r\n";
        text += "    Flags" + i + " = AddField(CurPos, 8, \"Flags\", \"bmCBWFlags\", \"F\");\r\n";
        text += "    SubFieldOf(Flags" + i + ") { Dir" + i + " = AddField(0, 1, \"Dir\", \"d\", \"D\"); Res" + i +
                " = AddField(1, 7, \"Res\", \"r\", \"R\"); }\r\n";
        text += "  }\r\n  else\r\n  {\r\n";
        text += "    repeat Count = ValueOf(n" + i + ") { Item" + i +
                " = AddField(CurPos, 8, \"Item%d\", CurPos / 8, \"i\", \"I\"); }\r\n";
        text += "  }\r\n";
    }
    text += "  SetTableHeader(\"CBW\");\r\n}\r\nEnd\r\n[USB Descriptors]\r\nCls = GetInterfaceClass;\r\n"
            "Descriptor(0x24)\r\n{\r\n  Len = AddField(0, 8, \"Length\", \"l\", \"L\");\r\n"
            "  Kind = AddField(8, 8, \"Kind\", \"k\", \"K\");\r\n}\r\nEnd\r\n";
    return text;
}

class CompileScriptFile
{
public:
    CompileScriptFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrelva-asl-compile-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_folder = pattern;
        m_path = m_folder + "/bench.asl";
        m_text = CompileScriptText(5000);
        std::ofstream(m_path, std::ios::binary) << m_text;
    }
    ~CompileScriptFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    const std::string& Path() const { return m_path; }
    int Lines() const { return CountLines(m_text); }

private:
    std::string m_folder;
    std::string m_path;
    std::string m_text;
};

void BM_CompileScript(benchmark::State& state)
{
    static const CompileScriptFile file;
    for (auto _ : state) {
        CUDDInterpreterEngine engine;
        engine.Reset();
        engine.LoadAndCompileScript(file.Path().c_str(), "", 0);
        if (engine.GetNumberOfErrors() != 0) {
            const CErrorHandler& errors = *engine.GetErrorHandler();
            static std::string message;
            message = "the script has errors, the first " + std::to_string(errors.GetErrorCode(0)) + " in line " +
                      std::to_string(errors.GetErrorLineNumber(0));
            state.SkipWithError(message.c_str());
            return;
        }
        engine.Reset();
    }
    state.counters["lines"] = file.Lines();
}
BENCHMARK(BM_CompileScript)->Unit(benchmark::kMillisecond);

} // namespace
