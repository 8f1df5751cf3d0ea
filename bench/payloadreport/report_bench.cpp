// The payload report store: a million payloads over 5,000 groups added and
// finished (goal: under 2 s on one core), regrouped (goal: under 1 s), and
// a group's bytes read back (goal: at the speed of reading the file; a
// group whose payloads lie apart is read a span at a time, the bytes
// between its payloads dropped, when they are few).
//
//   taskset -c 2 build/bin/payloadreport_bench --benchmark_min_time=1
//
// The reports are written into the temporary folder and removed afterwards.
#include "payloadreport/DataReportEngine.h"

#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr DWORD kPayloads = 1000000;
constexpr DWORD kGroups = 5000;
constexpr DWORD kPayloadBytes = 16;

std::string BenchReportPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("ostrelva-bench-") + std::to_string(::getpid()) +
                                                      "-" + name))
        .string();
}

// Device address, endpoint and direction of payload i: the groups come in a
// scattered order, as traffic of many devices interleaves.
void BenchParams(DWORD i, CDWordArray& params)
{
    const DWORD g = (i * 2654435761u) % kGroups;
    params[0] = g / 40;
    params[1] = (g / 2) % 20;
    params[2] = 1 + g % 2;
}

// Transfer, transaction, handshake and type of payload i, rising with i.
void BenchSubParams(DWORD i, CDWordArray& subParams)
{
    subParams[0] = i / 8;
    subParams[1] = i;
    subParams[2] = 2;
    subParams[3] = i % 3;
}

// Builds the report of kPayloads payloads into path.
void BuildBenchReport(const std::string& path, DWORD payloads, DWORD payloadBytes,
                      void (*params)(DWORD, CDWordArray&))
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    CDataReportEngine engine;
    engine.SetFile(&file);
    CDWordArray p, s;
    p.SetSize(3);
    s.SetSize(4);
    std::vector<BYTE> bytes(payloadBytes, 0x5A);
    for (DWORD i = 0; i < payloads; ++i) {
        params(i, p);
        BenchSubParams(i, s);
        bytes[0] = static_cast<BYTE>(i);
        engine.AddDataPayLoad(p, s, bytes.data(), payloadBytes);
    }
    engine.Finish();
}

void BM_BuildMillionPayloads(benchmark::State& state)
{
    const std::string path = BenchReportPath("build.rpt");
    for (auto _ : state)
        BuildBenchReport(path, kPayloads, kPayloadBytes, BenchParams);
    state.counters["payloads/s"] = benchmark::Counter(double(kPayloads) * state.iterations(), benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}
BENCHMARK(BM_BuildMillionPayloads)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenMillionPayloads(benchmark::State& state)
{
    const std::string path = BenchReportPath("open.rpt");
    BuildBenchReport(path, kPayloads, kPayloadBytes, BenchParams);
    for (auto _ : state) {
        CFile file(path.c_str(), CFile::modeRead);
        CDataReportEngine engine;
        engine.Open(&file);
        benchmark::DoNotOptimize(engine.GetPayLoadCount());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenMillionPayloads)->Unit(benchmark::kMillisecond)->Iterations(3);

// Hiding the direction (flags 1, 1, 0) merges the groups pairwise; hiding
// all but the device address merges 40 groups into each.
void BM_RegroupMillionPayloads(benchmark::State& state)
{
    const std::string path = BenchReportPath("regroup.rpt");
    BuildBenchReport(path, kPayloads, kPayloadBytes, BenchParams);
    CFile file(path.c_str(), CFile::modeRead);
    CDataReportEngine engine;
    engine.Open(&file);
    CByteArray flags;
    flags.Add(1);
    flags.Add(state.range(0) ? 1 : 0);
    flags.Add(0);
    for (auto _ : state) {
        engine.Regroup(flags);
        benchmark::DoNotOptimize(engine.GetDataPayLoadTable()->GetSize());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_RegroupMillionPayloads)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// A group's bytes against the file read straight through: a report of 64 MB
// of 1,024-byte payloads, 48 groups of 1 MB interleaved (argument 0: one of
// them) and one group of 16 MB in one piece (argument 1).
void OneBigGroupParams(DWORD i, CDWordArray& params)
{
    const bool big = i >= 48 * 1024;
    params[0] = big ? 99 : i % 48;
    params[1] = 1;
    params[2] = 1;
}

void BM_ReadGroupBytes(benchmark::State& state)
{
    const std::string path = BenchReportPath("read.rpt");
    BuildBenchReport(path, 64 * 1024, 1024, OneBigGroupParams);
    CFile file(path.c_str(), CFile::modeRead);
    CDataReportEngine engine;
    engine.Open(&file);
    CDWordArray key;
    key.Add(state.range(0) ? 99 : 7);
    key.Add(1);
    key.Add(1);
    ULONGLONG length = 0;
    for (auto _ : state) {
        auto bytes = engine.GetDataPayLoadRecord(key, &length);
        benchmark::DoNotOptimize(bytes.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(length) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGroupBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A group whose payloads alternate with another's (two devices' traffic
// interleaved): 16 MB of 1,024-byte payloads, each 1,024 bytes from the
// next.
void TwoGroupsParams(DWORD i, CDWordArray& params)
{
    params[0] = 5 + i % 2;
    params[1] = 1;
    params[2] = 1;
}

void BM_ReadInterleavedGroupBytes(benchmark::State& state)
{
    const std::string path = BenchReportPath("interleaved.rpt");
    BuildBenchReport(path, 32 * 1024, 1024, TwoGroupsParams);
    CFile file(path.c_str(), CFile::modeRead);
    CDataReportEngine engine;
    engine.Open(&file);
    CDWordArray key;
    key.Add(5);
    key.Add(1);
    key.Add(1);
    ULONGLONG length = 0;
    for (auto _ : state) {
        auto bytes = engine.GetDataPayLoadRecord(key, &length);
        benchmark::DoNotOptimize(bytes.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(length) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadInterleavedGroupBytes)->Unit(benchmark::kMillisecond);

void BM_ReadFileStraight(benchmark::State& state)
{
    const std::string path = BenchReportPath("straight.rpt");
    BuildBenchReport(path, 16 * 1024, 1024, OneBigGroupParams);
    std::vector<BYTE> buffer(1 << 20);
    ULONGLONG total = 0;
    for (auto _ : state) {
        CFile file(path.c_str(), CFile::modeRead);
        total = 0;
        while (UINT got = file.Read(buffer.data(), static_cast<UINT>(buffer.size())))
            total += got;
    }
    state.SetBytesProcessed(static_cast<int64_t>(total) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadFileStraight)->Unit(benchmark::kMillisecond);

} // namespace
