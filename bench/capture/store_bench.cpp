// Memory of a trace walked page by page: a sample file of a capture of
// several million packets is written through the trace store, then every
// page is built from the file (its item tree made from its capture
// memories) and released again, as a viewer scrolling through the whole
// trace does. The resident memory stays bounded by the pages in use,
// whatever the trace's size.
//
// The file is written by a child process, so that the walking process holds
// only what a document that opens the trace holds. Counters: the trace's
// packets, pages and file size; the resident memory (VmRSS of
// /proc/self/status) before the page table is read, after it (the page
// records the document keeps: a page's item words and groups, its summary),
// and its peak while every page is built and released (sampled after every
// page); the growth of the walk over the table; and the process's
// high-water mark (VmHWM). Run with several trace sizes: the walk's growth
// does not follow the size.
//
//   build/bin/store_bench
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/ItemPools.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TransferList.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/CaptureSessions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Records of one page of the capture, and how many distinct pages are
// scripted (then taken in turn).
constexpr int kPageRecords = 0x10000;
constexpr int kDistinctPages = 16;

// A value of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMegabytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::strtod(line.c_str() + n + 1, nullptr) / 1024.0;
    }
    return 0.0;
}

struct SPageSource
{
    std::unique_ptr<CSamplingRam> port1;
    std::unique_ptr<CProtocolErrorRam> errors;
    // How far the page moves each running number: transfers, splits,
    // transactions, events, packets.
    DWORD counts[5] = {};
};

const std::vector<SPageSource>& Sources()
{
    static const std::vector<SPageSource> sources = [] {
        std::vector<SPageSource> out;
        for (int i = 0; i < kDistinctPages; ++i) {
            capture_test::CCaptureBuilder b;
            capture_test::ScriptTraffic(b, kPageRecords, static_cast<unsigned>(i + 1));
            SPageSource s;
            s.port1 = std::make_unique<CSamplingRam>(kPageRecords + 16);
            s.errors = std::make_unique<CProtocolErrorRam>(kPageRecords + 16);
            b.Install(*s.port1, 1);
            b.InstallErrors(*s.errors);
            CSplitTransferBuilder builder(0, 0, 0, 0, 0);
            builder.BuildStored(nullptr, s.errors.get(), s.port1.get(), nullptr);
            CUSBTransfer transfer;
            for (DWORD t = 0; t < builder.GetTransferCount(); ++t)
                builder.GetTransfer(static_cast<LONG>(t), &transfer);
            s.counts[0] = builder.GetNextControlNumber();
            s.counts[1] = builder.GetNextSplitNumber();
            s.counts[2] = builder.GetNextTransactionNumber();
            s.counts[3] = builder.GetNextEventNumber();
            s.counts[4] = builder.GetNextPacketNumber();
            out.push_back(std::move(s));
        }
        return out;
    }();
    return sources;
}

// Writes a sample file of at least `packets` packets: the page data, then
// the page table. The table's offset.
DWORD WriteTrace(CTransfersDoc& doc, CFile& file, double packets)
{
    CTraceStore& store = doc.GetStore();
    const std::vector<SPageSource>& sources = Sources();
    DWORD numbers[5] = {};
    DWORD offset = 0;
    CArchive ar(&file, CArchive::store, 0x10000);
    for (int p = 0; numbers[4] < packets; ++p) {
        const SPageSource& s = sources[static_cast<size_t>(p % kDistinctPages)];
        auto* page = new CTracePage;
        page->m_nTransfersBefore = static_cast<int>(numbers[0]);
        page->m_nSplitsBefore = static_cast<int>(numbers[1]);
        page->m_nTransactionsBefore = static_cast<int>(numbers[2]);
        page->m_nEventsBefore = static_cast<int>(numbers[3]);
        page->m_nPacketsBefore = static_cast<int>(numbers[4]);
        for (int k = 0; k < 5; ++k)
            numbers[k] += s.counts[k];
        page->m_nEndTransfer = static_cast<int>(numbers[0]);
        page->m_nEndSplit = static_cast<int>(numbers[1]);
        page->m_nEndTransaction = static_cast<int>(numbers[2]);
        page->m_nEndEvent = static_cast<int>(numbers[3]);
        page->m_nEndPacket = static_cast<int>(numbers[4]);
        page->m_nFirstItemIndex = page->m_nPacketsBefore + page->m_nEventsBefore;
        page->m_nLastItemIndex = page->m_nEndPacket + page->m_nEndEvent - 1;
        page->m_nPort1Start = p * kPageRecords;
        page->m_nPort1End = page->m_nPort1Start + s.port1->GetRecordCount() - 1;
        page->m_nState = CTracePage::StateReading;
        page->SetPort1Memory(s.port1.get());
        page->SetErrorMemory(s.errors.get());
        store.AddPage(page);
        store.WriteRawPage(page, &ar, &offset);
        page->m_nState = CTracePage::StateReleased;
        page->DetachPort1Memory();
        page->DetachErrorMemory();
    }
    store.WritePageTable(offset, &ar);
    ar.Close();
    return offset;
}

void BM_WalkEveryPage(benchmark::State& state)
{
    const double wanted = static_cast<double>(state.range(0)) * 1e6;
    CreateItemPools(60);
    Sources();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ostrelva-store-bench-" + std::to_string(getpid()) + ".smp"))
            .string();
    const std::string offsetPath = path + ".offset";
    double peak = 0.0;
    double start = 0.0;
    double before = 0.0;
    double packets = 0.0;
    double fileMegabytes = 0.0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const pid_t child = fork();
        if (child == 0) {
            CTransfersDoc writer;
            CFile out(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
            const DWORD offset = WriteTrace(writer, out, wanted);
            out.Close();
            std::ofstream(offsetPath) << offset;
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        DWORD tableOffset = 0;
        std::ifstream(offsetPath) >> tableOffset;
        fileMegabytes = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);

        start = StatusMegabytes("VmRSS");
        CFile file(path.c_str(), CFile::modeReadWrite);
        CTransfersDoc doc;
        doc.SetSampleFile(&file);
        CTraceStore& store = doc.GetStore();
        store.ReadPageTable(tableOffset, nullptr);
        pages = store.GetPageCount();
        before = StatusMegabytes("VmRSS");
        peak = before;
        packets = 0.0;
        state.ResumeTiming();

        for (int p = 0; p < pages; ++p) {
            store.LoadPage(p, CTracePage::kLockNumbering);
            CTransferList* list = store.GetPageTransfers(p);
            list->BuildPacketList();
            packets += list->GetPacketLevelCount();
            store.GetPage(p)->Unlock(CTracePage::kLockNumbering);
            store.ReleasePage(p);
            peak = std::max(peak, StatusMegabytes("VmRSS"));
        }

        state.PauseTiming();
        doc.SetSampleFile(nullptr);
        file.Close();
        std::remove(path.c_str());
        std::remove(offsetPath.c_str());
        state.ResumeTiming();
    }
    ReleaseItemPools();
    state.counters["packets"] = packets;
    state.counters["pages"] = pages;
    state.counters["trace_MB"] = fileMegabytes;
    state.counters["rss_start_MB"] = start;
    state.counters["page_table_MB"] = before - start;
    state.counters["rss_peak_MB"] = peak;
    state.counters["walk_growth_MB"] = peak - before;
    state.counters["VmHWM_MB"] = StatusMegabytes("VmHWM");
    state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkEveryPage)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
