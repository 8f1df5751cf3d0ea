// The viewer data report: building one from a trace, and reading one line
// of a large report as the window does for each row it draws.
//
//   BM_BuildReportAll: a "Report All" report (every device address and
//     endpoint, then the data packets that belong to no transaction) of a
//     trace of realistic mixed traffic (a high-speed bus with a hub, a disk,
//     split transactions, control reads; about 4.8 capture records a
//     packet; support/DocumentTrace.h), opened through the document as the
//     program opens it. The figure is the trace's packets over the build
//     time. The trace's pages are built on the store's worker threads, so
//     it grows with the cores given: unpinned it is the program's speed on
//     this machine, under `taskset -c N` one core's. Aim: 2 M packets/s.
//     Argument: million packets.
//   BM_PayloadReport: the trace window's Report > Data Report (a payload
//     report, CPayloadReportBuilder) over the same trace opened from its
//     file, the command's steps as the program takes them: the trace
//     statistics built for the whole trace (the trace is not on the board),
//     the choice, the walk of the pages that may hold a selected payload.
//     First argument: million packets; second: 0 every combination chosen,
//     1 only the STALLed transactions (one page of the trace holds one:
//     every other page is skipped unbuilt). The figure is the trace's
//     packets over the report's time. Aim: 5 M packets/s on one core.
//   BM_ReadOneLine: one line anywhere in a report of 1,000,000 entries
//     (100 blocks of 10,000 entries of 8 to 64 bytes, 20 bytes a line),
//     read from its file; lines at random, a fresh line each time. Aim:
//     under 1 ms a line.
//
//   build/bin/data_report_bench
#include "app/model/DisplaySettings.h"
#include "app/model/ItemPools.h"
#include "app/reports/DataReportDoc.h"
#include "app/reports/DataReportRangeChoice.h"
#include "app/reports/QELTTallyraDoc.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/DataReportBuilder.h"
#include "app/viewer/PayloadReportBuilder.h"
#include "platform/CString.h"
#include "support/DocumentTrace.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class CBenchReportSource : public IDataReportSource
{
public:
    explicit CBenchReportSource(ILevelNavigator* navigator) : m_navigator(navigator) {}
    ILevelNavigator* GetLevelNavigator() override { return m_navigator; }

private:
    ILevelNavigator* m_navigator;
};

std::string benchFolder()
{
    const fs::path folder = fs::path(bench_support::BenchDataFolder()) / "data-report";
    fs::create_directories(folder);
    return folder.string() + "/";
}

void BM_BuildReportAll(benchmark::State& state)
{
    const bench_support::STraceFacts trace =
        bench_support::BenchTrace(static_cast<int>(state.range(0)), bench_support::TraceKind::Saved);
    CreateItemPools(60);
    const std::string folder = benchFolder();
    double packets = 0;
    double reported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CTransfersDoc>(&bench_support::ProgramHost());
        if (!doc->OnOpenDocument(trace.path.c_str())) {
            state.SkipWithError("the trace did not open");
            break;
        }
        CDisplaySettings settings;
        settings.m_nVisibleLevels = 15;
        doc->GetEngine().SetDisplaySettings(&settings);
        doc->GetNavigator().SetEngine(&doc->GetEngine());
        CBenchReportSource source(&doc->GetNavigator());
        CDataReportDoc report;
        report.SetTempDir(CString(folder.c_str()));
        report.SetFileNumber(CDataReportDoc::FreeFileNumber(CString(folder.c_str())));
        report.SetSource(&source);
        report.SetReportMode(CDataReportDoc::ModeAll);
        CDataReportBuilder builder(report);
        builder.SetTrace({&doc->GetEngine(), &settings, {}});
        packets = trace.packets;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!builder.Build(TRUE, 15))
            state.SkipWithError("the build failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.PauseTiming();
        reported = builder.GetReportedCount();
        doc->GetEngine().SetDisplaySettings(nullptr);
        doc->CloseSampleFile();
        doc.reset();
        state.ResumeTiming();
    }
    ReleaseItemPools();
    state.counters["packets"] = packets;
    state.counters["reported"] = reported;
    state.counters["records/packet"] = trace.recordsPerPacket;
    state.counters["packets/s"] = benchmark::Counter(packets * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildReportAll)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Only the STALLed transactions of every address and endpoint chosen.
void payloadChooseStalls(CDataReportRangeChoice& choice)
{
    choice.SetAllAddresses(false);
    for (int a = 0; a < static_cast<int>(choice.GetAddressItems().size()); ++a) {
        choice.ChooseAddress(a, false);
        for (int e = 0; e < static_cast<int>(choice.GetEndpointItems().size()); ++e) {
            choice.ChooseEndpoint(e, false);
            const auto& handshakes = choice.GetHandshakeItems();
            for (int h = 0; h < static_cast<int>(handshakes.size()); ++h)
                if (handshakes[size_t(h)].data == 2 && handshakes[size_t(h)].check == datareportrange::kUnchecked)
                    choice.ToggleHandshake(h);
        }
    }
}

void BM_PayloadReport(benchmark::State& state)
{
    const bench_support::STraceFacts trace =
        bench_support::BenchTrace(static_cast<int>(state.range(0)), bench_support::TraceKind::Saved);
    const bool stallsOnly = state.range(1) != 0;
    CreateItemPools(60);
    const std::string folder = benchFolder();
    const std::string path = folder + "payload.rpt";
    double packets = 0;
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CTransfersDoc>(&bench_support::ProgramHost());
        if (!doc->OnOpenDocument(trace.path.c_str())) {
            state.SkipWithError("the trace did not open");
            break;
        }
        CDisplaySettings settings;
        settings.m_nVisibleLevels = 15;
        doc->GetEngine().SetDisplaySettings(&settings);
        doc->GetNavigator().SetEngine(&doc->GetEngine());
        packets = trace.packets;
        double seconds = 0;
        {
            CQELTTallyraDoc report;
            report.SetTallyraFilePathName(path.c_str());
            CPayloadReportBuilder builder;
            builder.Setup(doc->GetEngine(), *doc, report);
            builder.SetChooser([stallsOnly](CDataReportRangeChoice& choice) {
                choice.Open();
                if (stallsOnly)
                    payloadChooseStalls(choice);
                return true;
            });
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            if (!builder.Run())
                state.SkipWithError("the report was not built");
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
            state.PauseTiming();
        }
        std::error_code error;
        bytes = double(fs::file_size(path, error));
        doc->GetEngine().SetDisplaySettings(nullptr);
        doc->CloseSampleFile();
        doc.reset();
        state.ResumeTiming();
    }
    ReleaseItemPools();
    fs::remove(path);
    state.counters["packets"] = packets;
    state.counters["report bytes"] = bytes;
    state.counters["packets/s"] = benchmark::Counter(packets * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PayloadReport)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({10, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A report file of 100 blocks of 10,000 entries, written once.
std::string millionEntryReport()
{
    const std::string path = benchFolder() + "million.vdr";
    if (fs::exists(path))
        return path;
    std::ofstream out(path + ".part", std::ios::binary);
    std::mt19937 random(7);
    std::vector<char> payload(64);
    auto le = [&out](unsigned v) {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        out.write(b, 4);
    };
    for (int block = 0; block < 100; ++block) {
        std::vector<unsigned> lengths(10000);
        unsigned long total = 0;
        for (unsigned& n : lengths) {
            n = 8 + random() % 57;
            total += n;
        }
        char fields[6];
        std::snprintf(fields, sizeof fields, "%-3d%-2d", block % 128, block % 16);
        for (char& c : fields)
            if (c == ' ')
                c = '\0';
        out.write(fields, 5);
        char digits[11];
        std::snprintf(digits, sizeof digits, "%010lu", total);
        out.write(digits, 10);
        le(10000);
        for (int e = 0; e < 10000; ++e) {
            le(unsigned(block));
            le(unsigned(e));
            le(lengths[size_t(e)]);
            for (unsigned i = 0; i < lengths[size_t(e)]; ++i)
                payload[i] = char(random());
            out.write(payload.data(), lengths[size_t(e)]);
        }
    }
    out.close();
    fs::rename(path + ".part", path);
    return path;
}

void BM_ReadOneLine(benchmark::State& state)
{
    const std::string path = millionEntryReport();
    CDataReportDoc report;
    if (!report.OpenReport(path.c_str())) {
        state.SkipWithError("the report did not open");
        return;
    }
    report.SetBytesPerRow(20);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> line(0, report.GetLineCount() - 1);
    char buffer[datareport::kLineBufferSize + 1];
    CReportLineEntryArray entries;
    int kind = 0, length = 0, offset = 0, entry = 0;
    for (auto _ : state) {
        const char* got = report.GetLine(line(random), buffer, &kind, &length, &offset, &entries, &entry);
        benchmark::DoNotOptimize(got);
    }
    state.counters["lines"] = report.GetLineCount();
}
BENCHMARK(BM_ReadOneLine)->Unit(benchmark::kMicrosecond);

} // namespace
