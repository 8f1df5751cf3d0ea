// Capture decoding speed: records of the board's capture memory decoded into
// packets per second, and into complete transfers per second, over a
// capture of a few million packets of mixed traffic (full-speed control
// transfers, high-speed bulk with PING, NYET and trailer runs, split
// transactions, isochronous data, SOFs, bus events).
//
// The capture is a run of full sampling-memory pages (0x40000 records
// each), as the trace builder meets them: each page is attached, indexed
// and then read item by item into one reused packet. Sixteen distinct pages
// are generated once and taken in turn, so that the pages do not all sit in
// the processor's cache.
#include "app/capture/RawRecordDecoder.h"
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TransferList.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "support/CaptureSessions.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kDistinctPages = 16;
constexpr double kCapturePackets = 3e6;

struct Capture
{
    std::vector<std::unique_ptr<CSamplingRam>> pages;
    CProtocolErrorRam errors;  // one word per record, all clear
    size_t packetsPerRound = 0;  // packets of the distinct pages together
    int pageCount = 0;           // pages of the whole capture
};

const Capture& GetCapture()
{
    static const std::unique_ptr<Capture> capture = [] {
        auto owned = std::make_unique<Capture>();
        Capture& c = *owned;
        for (int i = 0; i < kDistinctPages; ++i) {
            capture_test::CCaptureBuilder b;
            capture_test::ScriptTraffic(b, 0x40000, static_cast<unsigned>(i + 1));
            auto ram = std::make_unique<CSamplingRam>();
            b.Install(*ram, 1);
            for (const capture_test::SBuiltItem& item : b.Items(1))
                c.packetsPerRound += item.isPacket;
            c.pages.push_back(std::move(ram));
        }
        c.errors.Allocate();
        c.errors.Clear();
        c.errors.SetUsedBytes(c.errors.GetMemorySize());
        const double perPage = static_cast<double>(c.packetsPerRound) / kDistinctPages;
        c.pageCount = static_cast<int>(kCapturePackets / perPage) + 1;
        return owned;
    }();
    return *capture;
}

// Attach, index and read every item of every page of the capture.
void BM_DecodeCapture(benchmark::State& state)
{
    const Capture& capture = GetCapture();
    CRawRecordDecoder decoder;
    CUSBPacket packet;
    double records = 0;
    double packets = 0;
    for (auto _ : state) {
        for (int page = 0; page < capture.pageCount; ++page) {
            CSamplingRam& ram = *capture.pages[static_cast<size_t>(page % kDistinctPages)];
            decoder.AttachStored(nullptr, const_cast<CProtocolErrorRam*>(&capture.errors), &ram, nullptr);
            decoder.BuildIndexes(1, TRUE);
            const DWORD items = decoder.GetItemCount(1);
            for (DWORD i = 0; i < items; ++i) {
                decoder.ReadItem(i, &packet, 1);
                packets += packet.IsPacket();
            }
            records += ram.GetRecordCount();
        }
        benchmark::DoNotOptimize(packets);
    }
    state.counters["records/s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
    state.counters["packets"] = static_cast<double>(packets) / static_cast<double>(state.iterations());
    state.counters["pages"] = capture.pageCount;
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_DecodeCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole chain, page by page as the trace store builds a trace: each
// page's builder continues the numbering of the page before, its transfers
// go into the page's transfer list, which is let go before the next page.
// The item pools are set up as the program sets them up.
void BM_BuildTransfers(benchmark::State& state)
{
    const Capture& capture = GetCapture();
    CreateItemPools(60);
    double records = 0;
    double transfers = 0;
    double packets = 0;
    for (auto _ : state) {
        DWORD numbers[5] = {0, 0, 0, 0, 0};
        CTransferList list;
        for (int page = 0; page < capture.pageCount; ++page) {
            CSamplingRam& ram = *capture.pages[static_cast<size_t>(page % kDistinctPages)];
            CSplitTransferBuilder builder(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
            builder.BuildStored(nullptr, const_cast<CProtocolErrorRam*>(&capture.errors), &ram, nullptr);
            const int count = static_cast<int>(builder.GetTransferCount());
            list.AllocateTransfers(count);
            for (int i = 0; i < count; ++i)
                builder.GetTransfer(i, list.GetAt(i));
            numbers[0] = builder.GetNextControlNumber();
            numbers[1] = builder.GetNextSplitNumber();
            numbers[2] = builder.GetNextTransactionNumber();
            numbers[3] = builder.GetNextEventNumber();
            numbers[4] = builder.GetNextPacketNumber();
            records += ram.GetRecordCount();
            transfers += count;
            list.RemoveAll();
        }
        packets += numbers[4];
        benchmark::DoNotOptimize(numbers);
    }
    ReleaseItemPools();
    state.counters["records/s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["transfers/s"] = benchmark::Counter(transfers, benchmark::Counter::kIsRate);
    state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
    state.counters["packets"] = packets / static_cast<double>(state.iterations());
    state.counters["pages"] = capture.pageCount;
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_BuildTransfers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The indexing walks alone (count, then index), per page.
void BM_IndexPages(benchmark::State& state)
{
    const Capture& capture = GetCapture();
    CRawRecordDecoder decoder;
    double records = 0;
    int page = 0;
    for (auto _ : state) {
        CSamplingRam& ram = *capture.pages[static_cast<size_t>(page++ % kDistinctPages)];
        decoder.AttachStored(nullptr, nullptr, &ram, nullptr);
        decoder.BuildIndexes(1, TRUE);
        benchmark::DoNotOptimize(decoder.GetItemCount(1));
        records += ram.GetRecordCount();
    }
    state.counters["records/s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IndexPages)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
