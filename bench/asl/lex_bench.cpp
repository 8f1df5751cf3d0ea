// Lexing ASL scripts: a script of about 8 MB in the shape the generator
// writes (protocol part, options, valid ranges, decoding statements with
// comments and strings), cut into tokens to its end on one core. The goal is
// 50 MB/s or more (bytes_per_second).
//
//   build/bin/asl_bench --benchmark_min_time=0.5
#include "asl/ErrorHandler.h"
#include "asl/Lexical.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string ScriptText(size_t bytes)
{
    std::string text =
        "ProtocolName = \"Bulk Only Transport\";\r\n"
        "ProtocolTransferRequirement\r\n{\r\n"
        "  EndPoint BulkOut { EndPointNumber = 2, EndPointType = Bulk, MaximumPacketSize = 512, Direction = Out }\r\n"
        "  EndPoint BulkIn { EndPointNumber = 1, EndPointType = Bulk, MaximumPacketSize = 512, Direction = In }\r\n"
        "}\r\nEnd\r\nDecoding\r\n{\r\n";
    for (int n = 0; text.size() < bytes; ++n) {
        const std::string i = std::to_string(n);
        text += "  /* block " + i + ": the command wrapper\r\n   * and its fields */\r\n";
        text += "  Signature" + i + " = AddField(0, 32, \"Signature\", \"dCBWSignature\", \"Sig\", MSBLEFT);\r\n";
        text += "  Tag" + i + " = AddField(32, 32, \"Tag\", \"dCBWTag\", \"Tag\");\r\n";
        text += "  If (Signature" + i + " <> 0x43425355) Then\r\n  {\r\n";
        text += "    Length" + i + " = GetData(CurPos, 8);\r\n";
        text += "    Flags" + i + " = AddField(StartOf(Tag" + i + ") + 64, 8, \"Flags\", \"bmCBWFlags\", \"F\", LSBLEFT);\r\n";
        text += "  }\r\n  Else\r\n  {\r\n    Lun" + i + " = AddField(72, 4, \"LUN\", \"bCBWLUN\", \"L\");\r\n  }\r\n";
        text += "  DefineOptions Flags" + i + " 0b0 = \"Out\", 0b1 = \"In\" EndOptions\r\n";
        text += "  ValidRanges Length" + i + " [1, 16] EndValidRanges\r\n";
    }
    text += "}\r\n";
    return text;
}

class ScriptFile
{
public:
    ScriptFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrelva-asl-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_folder = pattern;
        m_path = m_folder + "/bench.asl";
        m_text = ScriptText(8u << 20);
        std::ofstream(m_path, std::ios::binary) << m_text;
    }
    ~ScriptFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    const std::string& Path() const { return m_path; }
    size_t Size() const { return m_text.size(); }

private:
    std::string m_folder;
    std::string m_path;
    std::string m_text;
};

void BM_LexScript(benchmark::State& state)
{
    static const ScriptFile file;
    size_t tokens = 0;
    for (auto _ : state) {
        CErrorHandler errors;
        CLexical lexer;
        lexer.SetErrorHandler(&errors);
        if (!lexer.ReadyScriptFile(file.Path().c_str())) {
            state.SkipWithError("the script did not open");
            return;
        }
        for (CToken token = lexer.GetNextToken(); token != TokEndOfText; token = lexer.GetNextToken())
            ++tokens;
        if (errors.GetNumberOfErrors() != 0) {
            state.SkipWithError("the script has lexical errors");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Size()));
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LexScript)->Unit(benchmark::kMillisecond);

} // namespace
