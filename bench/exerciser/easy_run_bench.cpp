// Stop on an easy capture that runs, to the trace's first rows ready to
// draw: the run flow's last poll, its document timer, the extraction of a
// board whose sample memory is generated on the fly (high-speed SOF packets
// of four records, 4096 of them a page) and the trace opened with the
// rows of its first page decoded. The flow's timers run on a clock the
// benchmark moves; the whole capture is saved only after the first rows
// are drawn, so the save is not part of it.
//
//   BM_StopToFirstRows/<records>: counter pages. Goal: 32 million records
//   in under 1.5 s.
//
//   build/bin/easy_run_bench
#include "app/capture/CaptureHost.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/EasyCaptureRun.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/hardware/CurrentChip.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/RunEngine.h"
#include "app/tracedoc/ExtractionDocument.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Equal to 32 << 20, the largest record count the benchmarks ask for, so that case fills the
// sample memory exactly without rolling over.
constexpr DWORD kRing = 0x2000000;
constexpr DWORD kRecordsPerPacket = 4;
// 16,384 records, so 1 << 20 records make 64 pages and 32 << 20 make 2,048.
constexpr DWORD kRecordsPerPage = 4096 * kRecordsPerPacket;

// A board that recorded `records` records from address 0 on.
class CGeneratedBoard : public CRunEngine
{
public:
    explicit CGeneratedBoard(DWORD records) : m_records(records) {}

protected:
    // Reports a capture that never triggered and never wrapped: the write position is simply the
    // record count.
    BOOL ReadCaptureState(SCaptureState& state) override
    {
        state.write = m_records;
        state.trigger = 0;
        state.triggered = FALSE;
        state.rolledOver = FALSE;
        return TRUE;
    }
    BOOL SendBoardCommand(BYTE) override { return TRUE; }
    // Rewinds the page counter. ReadPageHeader counts on this, as it has no page argument and
    // describes the next page at each call.
    BOOL PrepareUpload() override
    {
        m_nextPage = 0;
        return TRUE;
    }
    // Fills the 64-byte header of the next page and moves on. With 1 << 20 records the first call
    // stores 16,384 as the end record and 4,096 as the packet count, both cumulative; the 64th
    // call sets the first byte to 1 to mark the last page. The minimum cuts the end short when the
    // last page is only partly filled.
    BOOL ReadPageHeader(BYTE* header) override
    {
        std::memset(header, 0, 64);
        const DWORD pages = (m_records + kRecordsPerPage - 1) / kRecordsPerPage;
        const DWORD end = std::min<DWORD>((m_nextPage + 1) * kRecordsPerPage, m_records);
        header[0] = m_nextPage + 1 == pages ? 1 : 0;
        put(header + 4, end);
        put(header + 0x10, end / kRecordsPerPacket);
        // What the page holds, as a board describes it: SOFs at high speed.
        header[0x34] = 0x08;
        ++m_nextPage;
        return TRUE;
    }
    BOOL WriteUploadRunControl(BOOL) override { return TRUE; }
    BOOL IsSimulating() const override { return FALSE; }
    int GetInterfaceKind() const override { return 3; }
    DWORD GetSampleMemorySize() const override { return kRing; }
    BOOL ReadEndpointMemory(BYTE* table) override
    {
        std::memset(table, 0, 4096);
        return TRUE;
    }
    // Makes up the records from their absolute index alone, so any range can be read in any order
    // and repeated reads agree. Nothing of the capture is held in memory beyond the caller's
    // image.
    BOOL ReadImageRange(CHwRam& image, LONG first, LONG count) override
    {
        // The count is checked against the depth before anything is written, and the buffer is
        // allocated on first use. An image already allocated is reused.
        if (count < 0 || count > image.GetDepth() || (!image.IsAllocated() && !image.Allocate()))
            return FALSE;
        BYTE* out = image.GetBuffer();
        // The image's type decides the record size: 8 bytes for sampling memory, 4 zero bytes for
        // any other image.
        const bool samples = dynamic_cast<CSamplingRam*>(&image) != nullptr;
        for (LONG i = 0; i < count; ++i) {
            const ULONGLONG at = static_cast<ULONGLONG>(first) + static_cast<ULONGLONG>(i);
            if (!samples) {
                std::memset(out + static_cast<size_t>(i) * 4, 0, 4);
                continue;
            }
            const DWORD k = static_cast<DWORD>(at % kRecordsPerPacket);
            static constexpr ULONGLONG kBytes[] = {0xA5, 0x01, 0x10, 0x0D00};
            // Packets start 16 time units apart and their records follow one unit apart. Index 5
            // is record 1 of packet 1: time 16 + 1 = 17, value 0x01 in the low 16 bits, so the
            // record is 0x110001.
            const ULONGLONG time = (at / kRecordsPerPacket) * 16 + k;
            const ULONGLONG record = kBytes[k] | (time << 16);
            // Stored low byte first by shifting, so the layout does not depend on the host's byte
            // order.
            for (int b = 0; b < 8; ++b)
                out[static_cast<size_t>(i) * 8 + static_cast<size_t>(b)] = static_cast<BYTE>(record >> (8 * b));
        }
        image.SetUsedBytes(count * (samples ? 8 : 4));
        return TRUE;
    }

private:
    // Writes the value low byte first, for the header fields.
    static void put(BYTE* at, DWORD v)
    {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<BYTE>(v >> (8 * i));
    }
    DWORD m_records;
    DWORD m_nextPage = 0;
};

// The program around the flow: the generated board as its engine, the
// trace opened as the program opens it, timers on a moved clock.
class CBenchRunHost : public IEasyRunHost
{
public:
    explicit CBenchRunHost(CGeneratedBoard& board) : m_board(board) {}
    // Set after construction, because the run itself takes the host as an argument. It must be set
    // before Advance, which calls it without a check.
    CEasyCaptureRun* run = nullptr;
    // Its engine is given the address of the board, so the document has to be closed and released
    // while the board still exists.
    std::unique_ptr<CTransfersDoc> document;
    int firstPageItems = 0;

    // Moves the clock and fires the timers that fall due on the way, in order of time; at equal
    // times the lower id goes first. A timer due exactly at the end still fires, since the search
    // starts from end + 1. A 100 ms timer set at 0 fires at 100 and 200 during Advance(250), and
    // next at 300.
    void Advance(long ms)
    {
        const long end = m_now + ms;
        for (;;) {
            int next = -1;
            long due = end + 1;
            for (const auto& [id, t] : m_timers)
                if (t.first < due) {
                    due = t.first;
                    next = id;
                }
            if (next < 0)
                break;
            // The clock stands at the due time during the callback, so a timer set there counts
            // from that moment and can still fire within the same Advance.
            m_now = due;
            // Rescheduled before the callback, which may kill or reset this very timer; doing it
            // afterwards would bring a killed timer back. The period must be above zero, or the
            // loop would never get past this time.
            m_timers[next].first += m_timers[next].second;
            run->OnTimer(next);
        }
        m_now = end;
    }

    // Setting an id that is already running replaces its due time and period.
    void SetTimer(int id, int ms) override { m_timers[id] = {m_now + ms, ms}; }
    void KillTimer(int id) override { m_timers.erase(id); }
    void SetRequiredHardwareMode(int) override {}
    void LockOperation() override { m_locked = true; }
    bool IsOperationLocked() const override { return m_locked; }
    int GetBusyCount() const override { return m_busy; }
    void BeginBusy() override { ++m_busy; }
    // Clears the whole busy count at once, however many BeginBusy calls came before, and releases
    // the operation lock with it.
    void EndBusy() override
    {
        m_busy = 0;
        m_locked = false;
    }
    void ShowMessage(const CString&) override {}
    bool AskOkCancel(const CString&) override { return false; }
    void ClearUsbDeviceOpen() override {}
    void SetRunButtonText(const char*) override {}
    void EnableRunButton(bool) override {}
    void EnableAbort(bool) override {}
    void ShowTriggerPage() override {}
    void StoreTriggerPageFields() override {}
    void TakeControls() override {}
    void SetWaitCursor(bool) override {}
    void ShowProgress(const char*) override {}
    void StepProgress() override {}
    void HideProgress() override {}
    bool CloseOutputFile(const CString&, bool) override { return true; }
    bool CloseTemplateDocuments(bool) override { return true; }
    // The board is handed to the engine before the document is opened, and the first page is
    // loaded straight after. The item count is kept so that the benchmark can tell a trace with
    // rows from an empty one.
    bool OpenCaptureDocument(const CString& path, bool) override
    {
        document = std::make_unique<CTransfersDoc>(nullptr);
        document->GetEngine().SetStoreOption(&m_board);
        if (!document->OnOpenDocument(path))
            return false;
        // The first screen's rows: the first page's items decoded.
        firstPageItems = document->GetEngine().EnsurePageLoaded(0, CTraceNavigator::kBrowseBits, TRUE);
        return true;
    }
    void MinimiseChildren() override {}
    void MaximiseActiveChild() override {}
    void TileHorizontally() override {}
    void ShowSimulationNotice() override {}
    void YieldToPendingEvents() override {}
    bool IsSimulationMode() const override { return false; }
    bool IsHardwarePresent() override { return true; }
    easyrun::SBoardFacts GetBoardFacts() override { return {static_cast<int>(kRing), 2}; }
    CCapturePatternSettings& CaptureDescription() override { return m_description; }
    CDataTriggerRecord& DataTrigger() override { return m_trigger; }
    bool WriteTempProject(CAnalAdvCapDoc&) override { return true; }
    void AttachSettings(CAnalPrjSettings* settings) override { m_board.AttachSettings(settings); }
    bool StartEngine() override { return true; }
    int GetTimingStatus() override { return 0; }
    // The capture never reports its own end, so it is the second OnRun of the benchmark that stops
    // it.
    bool IsProtocolCaptureComplete() override { return false; }
    void StopEngine() override {}
    void StopTimingCapture() override {}
    bool ExtractSample() override { return m_board.ExtractSample(0) != FALSE; }
    bool SaveTimingSample() override { return false; }
    bool OpenSimulatedSample() override { return false; }
    bool OpenSimulatedTiming() override { return false; }

private:
    CGeneratedBoard& m_board;
    CCapturePatternSettings m_description;
    CDataTriggerRecord m_trigger;
    // Timer id to the next due time and the period, both in milliseconds of the moved clock.
    std::map<int, std::pair<long, int>> m_timers;
    long m_now = 0;
    int m_busy = 0;
    bool m_locked = false;
};

// Times only the stretch from the stop to the first decoded rows. Building the board, starting the
// run and closing the document happen with the timing paused.
void BM_StopToFirstRows(benchmark::State& state)
{
    platform::ScriptedMessageBoxes boxes;
    const DWORD records = static_cast<DWORD>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() / "ostrelva-easy-run-bench.smp").string();
    for (auto _ : state) {
        state.PauseTiming();
        CGeneratedBoard board(records);
        board.SetSampleDocumentMaker([] { return std::make_unique<CExtractionDocument>(nullptr); });
        CAnalCapSettings settings;
        settings.m_bWholeMemory = 1;
        settings.m_strSampleOutput = path.c_str();
        CBenchRunHost host(board);
        CEasyCaptureRun run(settings, host);
        host.run = &run;
        // The first OnRun starts the capture and the clock then moves 250 ms, so the run has been
        // polled before it is stopped.
        run.OnRun();
        host.Advance(250);
        state.ResumeTiming();
        // Stop: the next poll ends the capture, the document timer opens it.
        run.OnRun();
        // These 300 ms exist only on the host's clock and cost no waiting; what is measured is the
        // work done in the timer callbacks.
        host.Advance(100 + 200);
        state.PauseTiming();
        if (!host.document || host.firstPageItems <= 0) {
            state.SkipWithError("the trace did not open");
            break;
        }
        // Closed inside the pass, before the run, host and board of this pass are destroyed.
        host.document->OnCloseDocument();
        host.document.reset();
        state.ResumeTiming();
    }
    std::error_code ec;
    // The error code form does not throw when a file is absent, as after a pass that failed early.
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + "_", ec);
    state.counters["pages"] = static_cast<double>((records + kRecordsPerPage - 1) / kRecordsPerPage);
}
// The fixed iteration count keeps the library from repeating the long untimed set-up until enough
// measured time has gathered.
BENCHMARK(BM_StopToFirstRows)->Arg(1 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program's side of the page store: a board that answers.
class CBenchCaptureHost : public ICaptureHost
{
public:
    CBenchCaptureHost() { m_hardware.SetSimulationMode(TRUE); }
    CAnalyzerHardware* GetAnalyzer() override { return &m_hardware; }
    int GetAnalyzerSpeed() const override { return 0; }
    BOOL IsViewerFilteringOn() const override { return FALSE; }
    CString GetDebugLogDir() const override { return CString(); }
    BOOL IsStorageSilent() const override { return TRUE; }
    void ClearIdleFlag() override {}

private:
    CAnalyzerHardware m_hardware;
};

// The whole capture saved under the output name, as the program saves it
// once the trace is open: every page read from the board and written.
//
//   BM_SaveOpenedCapture/<records>: counter pages.
void BM_SaveOpenedCapture(benchmark::State& state)
{
    platform::ScriptedMessageBoxes boxes;
    const DWORD records = static_cast<DWORD>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() / "ostrelva-easy-run-save-bench.smp").string();
    // Each pass goes through a complete capture and opening first, untimed, so that every save
    // starts from a freshly opened trace.
    for (auto _ : state) {
        state.PauseTiming();
        CGeneratedBoard board(records);
        board.SetSampleDocumentMaker([] { return std::make_unique<CExtractionDocument>(nullptr); });
        CAnalCapSettings settings;
        settings.m_bWholeMemory = 1;
        settings.m_strSampleOutput = path.c_str();
        CBenchRunHost host(board);
        CEasyCaptureRun run(settings, host);
        host.run = &run;
        run.OnRun();
        host.Advance(250);
        run.OnRun();
        host.Advance(100 + 200);
        if (!host.document) {
            state.SkipWithError("the trace did not open");
            break;
        }
        CBenchCaptureHost captureHost;
        // The store gets its capture host only here, ahead of the save; the stop benchmark above
        // opens its trace without one.
        host.document->GetStore().SetCaptureHost(&captureHost);
        state.ResumeTiming();
        // The only call inside the timed stretch. It saves to the same path that the settings
        // named as the sample output.
        const BOOL saved = host.document->OnSaveDocument(path.c_str());
        state.PauseTiming();
        if (!saved) {
            state.SkipWithError("the trace was not saved");
            break;
        }
        host.document->OnCloseDocument();
        host.document.reset();
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + "_", ec);
    state.counters["pages"] = static_cast<double>((records + kRecordsPerPage - 1) / kRecordsPerPage);
}
BENCHMARK(BM_SaveOpenedCapture)->Arg(1 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// Defines main, so this benchmark is a program of its own and cannot be linked with another file
// that defines one.
BENCHMARK_MAIN();
