// The payload row layout over a report of a million payloads in 5,000
// groups: laying it out (goal: under 1 s), and loading a window of 60 rows
// anywhere in it (goal: under 2 ms), in both layouts.
//
//   taskset -c 2 build/bin/payloadreport_layout_bench --benchmark_min_time=1
//
// The report is written into the temporary folder once and removed at the
// end.
#include "payloadreport/PayLoadRowBuilder.h"
#include "payloadreport/TallyraDoc.h"

#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times laying out a large payload report and loading windows of its rows. The first benchmark to
// call LayoutReport builds the report: synthetic payloads go through the document's engine into a
// temporary file, which is finished and then reopened through the same engine. The benchmarks
// attach row builders of their own to that one document, set them up and count the rows before
// loading any. The report lives until the program exits, when its destructor deletes the file.
constexpr DWORD kLayoutPayloads = 1000000;
constexpr DWORD kLayoutGroups = 5000;

// One report for every benchmark of the program.
class CLayoutBenchReport
{
public:
    CLayoutBenchReport()
    {
        m_path = (std::filesystem::temp_directory_path() /
                  ("ostrelva-bench-" + std::to_string(::getpid()) + "-layout.rpt"))
                     .string();
        m_file = std::make_unique<CFile>(m_path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        m_doc.SetMaxParams(3);
        m_doc.SetMaxSubParams(2);
        CDataReportEngine* engine = m_doc.GetDataReportEnginePtr();
        engine->SetFile(m_file.get());
        CDWordArray params, subParams;
        params.SetSize(3);
        subParams.SetSize(2);
        std::vector<BYTE> bytes(64, 0x5A);
        for (DWORD i = 0; i < kLayoutPayloads; ++i) {
            // The product wraps at 32 bits, which scatters neighbouring payloads over the groups.
            // The three parameters below split g without collisions, since 40 = 20 * 2: payload 1
            // gives g = 761, hence 19, 0 and 2.
            const DWORD g = (i * 2654435761u) % kLayoutGroups;
            params[0] = g / 40;
            params[1] = (g / 2) % 20;
            params[2] = 1 + g % 2;
            subParams[0] = i / 4;  // four payloads a transfer
            subParams[1] = i;
            // Lengths run from 8 to 64 bytes, as i % 57 is at most 56, so they stay within the
            // 64-byte buffer.
            engine->AddDataPayLoad(params, subParams, bytes.data(), 8 + i % 57);
        }
        engine->Finish();
        engine->Open(m_file.get());
    }
    ~CLayoutBenchReport()
    {
        // The engine lets go of the file first, because m_doc is still alive when m_file is
        // destroyed here; the file is gone before its path is removed.
        m_doc.GetDataReportEnginePtr()->SetFile(nullptr);
        m_file.reset();
        std::filesystem::remove(m_path);
    }

    CTallyraDoc& Doc() { return m_doc; }

private:
    std::string m_path;
    std::unique_ptr<CFile> m_file;
    CTallyraDoc m_doc;
};

CLayoutBenchReport& LayoutReport()
{
    static CLayoutBenchReport report;
    return report;
}

CTallyraSetting LayoutBenchSetting(bool continuous)
{
    CTallyraSetting setting;
    setting.m_bContinuousView = continuous;
    for (int i = 0; i < 3; ++i)
        setting.m_paramFlags.Add(1);
    return setting;
}

void BM_LayOutMillionPayloads(benchmark::State& state)
{
    CLayoutBenchReport& report = LayoutReport();
    const CTallyraSetting setting = LayoutBenchSetting(state.range(0) != 0);
    for (auto _ : state) {
        CPayLoadRowBuilder builder;
        builder.Attach(&report.Doc());
        builder.Setup(setting, 1);
        benchmark::DoNotOptimize(builder.CountRows(setting.m_bContinuousView));
    }
    state.counters["payloads/s"] =
        benchmark::Counter(double(kLayoutPayloads) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayOutMillionPayloads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadSixtyRowsAnywhere(benchmark::State& state)
{
    CLayoutBenchReport& report = LayoutReport();
    const CTallyraSetting setting = LayoutBenchSetting(state.range(0) != 0);
    CPayLoadRowBuilder builder;
    builder.Attach(&report.Doc());
    builder.Setup(setting, 1);
    // Counted outside the timed loop. It bounds the random first rows to 0 through rows - 1, so it
    // must not be zero.
    const int rows = builder.CountRows(setting.m_bContinuousView);
    std::mt19937 random(60);
    for (auto _ : state) {
        builder.LoadRows(static_cast<int>(random() % static_cast<unsigned>(rows)), 60);
        benchmark::DoNotOptimize(builder.GetPageItems().size());
    }
}
BENCHMARK(BM_LoadSixtyRowsAnywhere)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
