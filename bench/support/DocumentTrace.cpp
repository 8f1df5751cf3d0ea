#include "support/DocumentTrace.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/ItemPools.h"
#include "app/projects/RunEngine.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/CaptureSessions.h"
#include "support/SampleTraceFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef OSTRELVA_BENCH_DATA_DIR
#define OSTRELVA_BENCH_DATA_DIR "bench-data"
#endif

namespace bench_support {

namespace {

// Records of the board memory between the starts of two pages.
constexpr int kPageRecords = 0x10000;
constexpr int kDistinctPages = 8;
// Changes whenever the traffic or the way it is written changes, so that
// files of another make are written again.
constexpr const char* kMake = "hub3";

// A board memory that holds pages of the sources one after another, page p
// from kPageRecords x p on: the source order[p] names.
class CSourceRunEngine : public CRunEngine
{
public:
    CSourceRunEngine(const std::vector<SPageSource>& sources, std::vector<size_t> order)
        : m_sources(sources), m_order(std::move(order))
    {
        const DWORD records = static_cast<DWORD>(m_order.size()) * kPageRecords;
        m_nMemorySize = records + kPageRecords;
        m_nWindowStart = 0;
        m_nWindowCount = records;
        m_nWindowLast = records - 1;
        m_nWriteAddress = records;
        m_nTriggerAddress = records - 1;
    }

protected:
    BOOL ReadImageRange(CHwRam& image, LONG first, LONG count) override
    {
        if (count < 0 || count > image.GetDepth())
            return FALSE;
        if (!image.IsAllocated() && !image.Allocate())
            return FALSE;
        const bool samples = dynamic_cast<CSamplingRam*>(&image) != nullptr;
        const int width = samples ? 8 : 4;
        BYTE* out = image.GetBuffer();
        for (LONG i = 0; i < count;) {
            const LONG address = first + i;
            const size_t page = static_cast<size_t>(address / kPageRecords);
            const LONG at = address % kPageRecords;
            // The rest of this page's slot, or of the read.
            const LONG n = std::min<LONG>(count - i, kPageRecords - at);
            const SPageSource* s = page < m_order.size() ? &m_sources[m_order[page]] : nullptr;
            const CHwRam* from = s ? (samples ? static_cast<const CHwRam*>(s->port1.get()) : s->errors.get()) : nullptr;
            const LONG held = from ? std::max<LONG>(0, std::min<LONG>(n, from->GetRecordCount() - at)) : 0;
            BYTE* to = out + static_cast<size_t>(i) * width;
            if (held > 0)
                std::memcpy(to, from->GetBuffer() + static_cast<size_t>(at) * width, static_cast<size_t>(held) * width);
            std::memset(to + static_cast<size_t>(held) * width, 0, static_cast<size_t>(n - held) * width);
            i += n;
        }
        image.SetUsedBytes(count * width);
        return TRUE;
    }

private:
    const std::vector<SPageSource>& m_sources;
    std::vector<size_t> m_order;
};

std::string filePath(int millionPackets, TraceKind kind)
{
    return BenchDataFolder() + "/" + kMake + "-" + std::to_string(millionPackets) + "M-" +
           (kind == TraceKind::Capture ? "capture" : "saved") + ".smp";
}

// Runs write in a child process; TRUE when it exits with 0.
template <typename Write>
bool inChild(Write write)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        _exit(write() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a writing process needs: the program around the documents, message
// boxes that only print, the item pools.
struct SProgram
{
    platform::ConsoleMessageBoxes messages;
    SProgram()
    {
        ProgramHost();
        platform::SetMessageBoxHandler(&messages);
        CreateItemPools(60);
    }
    ~SProgram()
    {
        ReleaseItemPools();
        platform::SetMessageBoxHandler(nullptr);
    }
};

bool writeCapture(const std::string& path, double packets)
{
    SProgram program;
    std::vector<SPageSource> sources = MakeSources(
        [](capture_test::CCaptureBuilder& b, size_t records, unsigned seed) {
            capture_test::ScriptHubTraffic(b, records, seed);
        },
        kDistinctPages, kPageRecords);
    std::vector<SPageSource> stall = MakeSources(
        [](capture_test::CCaptureBuilder& b, size_t records, unsigned) {
            capture_test::ScriptHubTraffic(b, records, 99, true);
        },
        1, kPageRecords);
    double perPage = 0;
    for (const SPageSource& s : sources)
        perPage += s.counts[4];
    perPage /= static_cast<double>(sources.size());
    const size_t stallSource = sources.size();
    sources.push_back(std::move(stall.front()));

    // The pages as the board describes them: their slots and running
    // totals; the page at 97 % of the trace is the one with the STALL.
    const int pages = static_cast<int>(std::ceil(packets / perPage));
    const int stallPage = pages * 97 / 100;
    std::vector<size_t> order;
    CTransfersDoc doc(&ProgramHost());
    DWORD numbers[5] = {};  // transfers, splits, transactions, events, packets
    for (int p = 0; p < pages; ++p) {
        const size_t source = p == stallPage ? stallSource : static_cast<size_t>(p) % kDistinctPages;
        const SPageSource& s = sources[source];
        order.push_back(source);
        auto page = std::make_unique<CTracePage>();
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
        page->m_nPacketCount = page->m_nEndPacket - page->m_nPacketsBefore;
        page->m_nPort1Start = p * kPageRecords;
        page->m_nPort1End = page->m_nPort1Start + s.port1->GetRecordCount() - 1;
        page->m_nEndPage = p == pages - 1 ? 1 : 0;
        page->m_nState = CTracePage::StateOnBoard;
        doc.GetStore().AddPage(page.release());
    }
    CSourceRunEngine engine(sources, order);
    doc.GetStore().SetRunEngine(&engine);
    doc.GetInventory().SetPageCount(pages);
    doc.GetStatistics().Reset(pages);
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    if (!doc.CreateWorkingFile(part.c_str()) || !doc.OnSaveDocument(part.c_str()))
        return false;
    doc.OnCloseDocument();
    double records = 0;
    for (size_t source : order)
        records += sources[source].port1->GetRecordCount();
    std::ofstream(path + ".facts") << pages << ' ' << numbers[4] << ' ' << records;
    std::filesystem::rename(part, path);
    return true;
}

bool writeSaved(const std::string& capture, const std::string& path)
{
    SProgram program;
    CTransfersDoc doc(&ProgramHost());
    // A copy is opened: the capture's file stays as it was written.
    const std::string part = path + ".part";
    std::filesystem::copy_file(capture, part, std::filesystem::copy_options::overwrite_existing);
    if (!doc.OnOpenDocument(part.c_str()) || !doc.OnSaveDocument(part.c_str()))
        return false;
    doc.OnCloseDocument();
    std::filesystem::rename(part, path);
    return true;
}

} // namespace

ITraceDocumentHost& ProgramHost()
{
    static COstrelvaApp* app = [] {
        auto* made = new COstrelvaApp;
        made->GetAnalyzerHardware().SetSimulationMode(TRUE);
        return made;
    }();
    return *app;
}

std::string BenchDataFolder()
{
    const char* env = std::getenv("OSTRELVA_BENCH_DATA");
    const std::string folder = env && *env ? env : OSTRELVA_BENCH_DATA_DIR;
    std::filesystem::create_directories(folder);
    return folder;
}

STraceFacts BenchTrace(int millionPackets, TraceKind kind)
{
    STraceFacts facts;
    facts.path = filePath(millionPackets, kind);
    const std::string capture = filePath(millionPackets, TraceKind::Capture);
    if (!std::filesystem::exists(capture)) {
        std::fprintf(stderr, "writing %s ...\n", capture.c_str());
        if (!inChild([&] { return writeCapture(capture, millionPackets * 1e6); }))
            std::fprintf(stderr, "could not write %s\n", capture.c_str());
    }
    if (kind == TraceKind::Saved && !std::filesystem::exists(facts.path)) {
        std::fprintf(stderr, "writing %s ...\n", facts.path.c_str());
        if (!inChild([&] { return writeSaved(capture, facts.path); }))
            std::fprintf(stderr, "could not write %s\n", facts.path.c_str());
    }
    double records = 0;
    std::ifstream(capture + ".facts") >> facts.pages >> facts.packets >> records;
    facts.recordsPerPacket = facts.packets > 0 ? records / facts.packets : 0;
    return facts;
}

} // namespace bench_support
