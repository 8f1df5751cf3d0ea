// The whole capture chain on real low- and full-speed traffic: records of a
// saved trace to complete transfers, through the trace store building every
// page from the sample file and releasing it again, as a walk over the whole
// trace does (statistics, inventory, search, saving).
//
// The traffic is a firmware download at full speed with its SOFs, polls,
// control transfers and a low-speed device behind a hub: about 4.3 records
// a packet, over five million packets. The figure a user feels comes first:
// packets per second.
//
//   build/bin/chain_bench
//
// OSTRELVA_CHAIN_PACKETS sets a smaller trace for runs under a profiler
// (valgrind --tool=callgrind counts instructions whatever the machine's load).
//
// BM_TsharkSameTraffic times /usr/bin/tshark reading the same traffic as a
// pcap of link type 288 (USB 2.0 packets), so that the chain's packets per
// second and tshark's come from one run. tshark inherits the process's
// affinity: under taskset -c N both run on the same core.
#include "SampleTrace.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/model/ItemPools.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

double tracePackets()
{
    const char* text = std::getenv("OSTRELVA_CHAIN_PACKETS");
    const double packets = text ? std::strtod(text, nullptr) : 0;
    return packets > 0 ? packets : 5.1e6;
}

struct STrace
{
    std::string path;
    DWORD tableOffset = 0;
    double records = 0;
};

// One sample file per page size, written on first use and removed at exit.
const STrace& GetTrace(int pageRecords)
{
    static std::map<int, STrace> traces;
    auto it = traces.find(pageRecords);
    if (it != traces.end())
        return it->second;
    const int distinct = std::max(2, std::min(16, 0x400000 / pageRecords));
    STrace t;
    t.path = capture_bench::TempPath(("ostrelva-chain-" + std::to_string(pageRecords)).c_str());
    t.tableOffset = capture_bench::WriteSampleFile(capture_test::ScriptFullSpeedTraffic, pageRecords, distinct,
                                                   tracePackets(), t.path);
    static struct SRemover
    {
        ~SRemover()
        {
            for (const auto& [size, trace] : traces)
                std::remove(trace.path.c_str());
        }
    } remover;
    return traces.emplace(pageRecords, t).first->second;
}

struct SPcap
{
    std::string path;
    double packets = 0;
};

// The traffic of GetTrace(pageRecords) as a pcap of link type 288: the same
// scripted pages (seeds 1 on) in turn, each page's stamps after the last
// one's, until it holds as many packets. Written on first use and removed
// at exit.
const SPcap& GetPcap(int pageRecords)
{
    static std::map<int, SPcap> pcaps;
    auto it = pcaps.find(pageRecords);
    if (it != pcaps.end())
        return it->second;
    const int distinct = std::max(2, std::min(16, 0x400000 / pageRecords));
    std::vector<capture_test::CCaptureBuilder> pages(static_cast<size_t>(distinct));
    for (int i = 0; i < distinct; ++i)
        capture_test::ScriptFullSpeedTraffic(pages[static_cast<size_t>(i)], static_cast<size_t>(pageRecords),
                                             static_cast<unsigned>(i + 1));
    std::vector<BYTE> bytes;
    capture_test::CCaptureBuilder::AppendPcapHeader(bytes);
    SPcap pcap;
    LONGLONG ticks = 0;
    for (size_t p = 0; pcap.packets < tracePackets(); ++p) {
        const capture_test::CCaptureBuilder& page = pages[p % pages.size()];
        pcap.packets += static_cast<double>(page.AppendPcapRecords(bytes, 1, -1, ticks));
        // The next page starts a millisecond after this one's last item.
        ticks += page.Items(1).back().busStart + capture_test::kTicksPerSecond / 1000;
    }
    pcap.path = (std::filesystem::temp_directory_path() /
                 ("ostrelva-chain-" + std::to_string(pageRecords) + "-" + std::to_string(getpid()) + ".pcap"))
                    .string();
    if (FILE* out = std::fopen(pcap.path.c_str(), "wb")) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
            pcap.packets = 0;
        std::fclose(out);
    } else {
        pcap.packets = 0;
    }
    static struct SRemover
    {
        ~SRemover()
        {
            for (const auto& [size, written] : pcaps)
                std::remove(written.path.c_str());
        }
    } remover;
    return pcaps.emplace(pageRecords, pcap).first->second;
}

// Page faults of the whole process so far (memory first touched).
double pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// Processor time of the whole process, all threads.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void report(benchmark::State& state, double packets, double records, int pages)
{
    state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
    state.counters["records/s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["records/packet"] = packets > 0 ? records / packets : 0;
    state.counters["packets"] = packets / static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
}

// Opens the trace of the benchmark's page size and walks it once an
// iteration with walk(store); reports the trace's packets and records per
// second, and per second of processor time of all threads together (what
// one core gives, whatever else the machine runs), and the page faults of
// a walk (memory touched for the first time).
template <class Walk>
void runWalks(benchmark::State& state, Walk&& walk)
{
    const STrace& trace = GetTrace(static_cast<int>(state.range(0)));
    CreateItemPools(60);
    double packets = 0;
    double records = 0;
    double cpu = 0;
    double faults = 0;
    int pages = 0;
    {
        CTransfersDoc doc;
        CFile file;
        capture_bench::OpenSampleTrace(doc, file, trace.path, trace.tableOffset);
        CTraceStore& store = doc.GetStore();
        pages = store.GetPageCount();
        const double cpuStart = processSeconds();
        const double faultsStart = pageFaults();
        for (auto _ : state) {
            walk(store);
            for (int p = 0; p < pages; ++p) {
                const CTracePage* page = store.GetPage(p);
                packets += page->m_nEndPacket - page->m_nPacketsBefore;
                records += page->m_nPort1End - page->m_nPort1Start + 1;
            }
        }
        cpu = processSeconds() - cpuStart;
        faults = (pageFaults() - faultsStart) / static_cast<double>(state.iterations());
        doc.SetSampleFile(nullptr);
    }
    ReleaseItemPools();
    report(state, packets, records, pages);
    state.counters["packets/cpu_s"] = cpu > 0 ? packets / cpu : 0;
    state.counters["page_faults"] = faults;
}

// Every page built from the file and released, one after the other.
void BM_ChainSerial(benchmark::State& state)
{
    runWalks(state, [](CTraceStore& store) {
        for (int p = 0; p < store.GetPageCount(); ++p) {
            store.LoadPage(p, CTracePage::kLockNumbering);
            CTracePage* page = store.GetPage(p);
            benchmark::DoNotOptimize(page->GetTransfers()->GetCount());
            page->Unlock(CTracePage::kLockNumbering);
            store.ReleasePage(p);
        }
    });
}
BENCHMARK(BM_ChainSerial)->Arg(0x10000)->Arg(0x100000)->Arg(0x400000)->Unit(benchmark::kMillisecond);

// tshark over the same traffic (GetPcap of the page size), once an
// iteration: `tshark -r <pcap> -n`, its output to /dev/null, started
// without a shell. The iteration's time is the child's wall time, from
// spawn to exit, its start-up included; packets/cpu_s divides by its user
// and system time.
void BM_TsharkSameTraffic(benchmark::State& state)
{
    static const char* const kTshark = "/usr/bin/tshark";
    if (access(kTshark, X_OK) != 0) {
        state.SkipWithError("/usr/bin/tshark is not installed");
        return;
    }
    const SPcap& pcap = GetPcap(static_cast<int>(state.range(0)));
    if (pcap.packets <= 0) {
        state.SkipWithError("the pcap could not be written");
        return;
    }
    std::string path = pcap.path;
    char* argv[] = {const_cast<char*>(kTshark), const_cast<char*>("-r"), path.data(), const_cast<char*>("-n"),
                    nullptr};
    double packets = 0;
    double cpu = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        const int spawned = posix_spawn(&child, kTshark, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("tshark could not be started");
            return;
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tshark failed");
            return;
        }
        state.SetIterationTime(wall.count());
        cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        packets += pcap.packets;
    }
    state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
    state.counters["packets"] = pcap.packets;
    state.counters["packets/cpu_s"] = cpu > 0 ? packets / cpu : 0;
}
BENCHMARK(BM_TsharkSameTraffic)->Arg(0x100000)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same walk through the store's WalkPages: pages built on worker
// threads (1, 2, 4, 8), each visited and let go.
void BM_ChainWalk(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(1));
    std::atomic<long> transfers{0};
    runWalks(state, [&](CTraceStore& store) {
        store.WalkPages(0, store.GetPageCount() - 1, threads,
                        [&](int, CTransferList& list) { transfers += list.GetCount(); });
    });
    benchmark::DoNotOptimize(transfers.load());
    state.counters["threads"] = threads;
}
BENCHMARK(BM_ChainWalk)
    ->ArgsProduct({{0x10000, 0x100000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The walk a window of transfers at a time (WalkPageWindows), whose memory
// does not grow with the page size; pages up to 0x400000 records.
void BM_ChainWindows(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(1));
    std::atomic<long> transfers{0};
    runWalks(state, [&](CTraceStore& store) {
        store.WalkPageWindows(0, store.GetPageCount() - 1, threads,
                              [&](const CTraceStore::SPageWindow&, CTransferList& list) {
                                  transfers += list.GetCount();
                              });
    });
    benchmark::DoNotOptimize(transfers.load());
    state.counters["threads"] = threads;
}
BENCHMARK(BM_ChainWindows)
    ->ArgsProduct({{0x10000, 0x100000, 0x400000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
