// CRunEngine: runs a project on the analyzer board and collects the trace.
//
// After a capture the engine knows the window of the ring-shaped sample
// memory that belongs to the capture (write and trigger addresses, whether
// the memory rolled over and the board triggered) and keeps the memory
// images the trace storage reads the board's records into: a sampling and
// a protocol-error image that a fresh page is given (AttachSampleRams), and
// a pair of raw images that hold one upload window of consecutive pages
// (ReadRawImages). The trace storage calls these back page by page, so a
// large capture opens without reading the whole memory at once.
//
// Every record the engine takes from the board goes through ReadImageRange,
// and so through the application's hardware interface; without a board the
// reads fail and the callers report it.
//
// The store reaches the engine through ICaptureMemory (app/capture), which
// also holds the conversions of the older record format.
#pragma once

#include "app/capture/CaptureMemory.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <memory>

class CAnalPrjSettings;
class CAnalyzerHardware;
class CMnemonicSet;
class CSequencer;
class CSplitsFilterData;
class IHwClock;
class IRunHost;
class CHwRam;
class CProtocolErrorRam;
class CSamplingRam;
class CTracePage;
class IExerciserProgramMaker;
class CSplitsFilterData;
class CTraceInventory;
class ICaptureHost;
class ISampleDocument;

class CRunEngine : public ICaptureMemory
{
public:
    explicit CRunEngine(CAnalyzerHardware* hardware = nullptr);
    virtual ~CRunEngine();
    CRunEngine(const CRunEngine&) = delete;
    CRunEngine& operator=(const CRunEngine&) = delete;

    void SetHardware(CAnalyzerHardware* hardware) { m_pHardware = hardware; }
    CAnalyzerHardware* GetHardware() const { return m_pHardware; }
    // Stores the project's settings (not owned); with settings, copies their
    // external clock, clock choice and bus speed code.
    void AttachSettings(CAnalPrjSettings* settings);
    CAnalPrjSettings* GetSettings() const { return m_pSettings; }

    // --- running a project ---------------------------------------------------------------

    // The program around the run and the clock of its waits (not owned;
    // null: no run can be made).
    void SetRunHost(IRunHost* host, IHwClock* clock)
    {
        m_pRunHost = host;
        m_pClock = clock;
    }
    void SetCaptureWarningCheck(BOOL on) { m_bCaptureWarningCheck = on; }
    BOOL GetCaptureWarningCheck() const { return m_bCaptureWarningCheck; }
    void SetRunId(const BYTE id[16]);
    void GetRunId(BYTE id[16]) const;
    // Programs the board from the attached settings and starts the
    // recording: TRUE when the board runs. Any failing step ends it at once.
    BOOL Run();
    // Hides the run indicator; the result of command 165.
    BOOL Stop();
    // TRUE once the board reports the end of the recording (the run flag is
    // then cleared).
    BOOL PollRunEnd();

    // Makes the board hold the configuration the required mode and the
    // speed need, reprogramming it when necessary: TRUE when it does.
    BOOL LoadHardwareMode(int speed, BOOL keepSecondPort);
    // Whether the bitstream file of the speed and mode is the one loaded
    // (file names compared without folder, case or extension).
    BOOL IsBitstreamLoaded(int speed, int mode, const CString& loadedPath);
    // The bitstream file name a board needs for a speed and mode (empty for
    // variant 3 boards).
    static CString BitstreamName(int boardType, int variant, int dualRole, int hardwareVersion, int speed, int mode);
    int GetLoadedSpeed() const { return m_nLoadedSpeed; }

    // Writes the registers and memories of a run, in their fixed order.
    BOOL LoadMemories();
    BOOL LoadRunControl();
    BOOL LoadSampleCount();
    // The port-1 packet memory built from a capture pattern set (padded),
    // and the sequencer memories compiled from a sequencer.
    BOOL LoadPacketMemory(const CMnemonicSet& patterns);
    BOOL LoadSequencer(const CSequencer& sequencer);
    // The run-control word the settings ask for, given the word read back
    // from the board (its memory-module code), the hardware's second-port
    // mode and the speed used.
    static DWORD ComputeRunControl(const CAnalPrjSettings& settings, DWORD previous, BOOL secondPortMode,
                                   int speed, DWORD externalClock, BYTE busSpeedCode);
    // "1X0": value 4, mask 2; the first character is the highest bit.
    static void ParsePatternBits(const CString& text, DWORD& value, DWORD& mask);
    // A timing trigger pattern: character i gives bit i ("X" the mask, "1"
    // the value).
    static void ParseTimingPattern(const CString& text, BYTE& value, BYTE& mask);

    // --- the further loaders of a run (RunLoaders.cpp) ------------------------------------

    // Who expands and compiles the exerciser program of a run (not owned;
    // null: the exerciser memory is left as it is).
    void SetExerciserProgramMaker(IExerciserProgramMaker* maker) { m_pProgramMaker = maker; }
    // The exerciser program memory, and the run's project stored as
    // kTempProjectName in the host's system-data folder.
    BOOL LoadExerciser();
    // The second analyzer port: packet memory, the one-state sequencer that
    // stores its condition, and its sample counts.
    BOOL LoadSecondPortPacketMemory();
    BOOL LoadSecondPortSequencer();
    BOOL LoadSecondPortSampleCount();
    // The performance chip's interval and enables, and its three lookup
    // memories.
    BOOL LoadPerformanceAnalyzer();
    BOOL LoadPerformanceMemories();
    // After an interval: command 180 and the chip's counts; timers in
    // ticks / 60.
    BOOL ReadCountersAndTimers(DWORD counters[4], DWORD timers[4]);
    // The timing analyzer's post-trigger count and trigger patterns.
    BOOL LoadTimingAnalyzer();
    BOOL LoadTimingTriggerPatterns();
    // VBus and operating-current measurement, the keep-alive-at-end bit and
    // the current chip's option.
    BOOL LoadMeasurements();
    // The performance output file of a run that saves its results: the
    // head record, then per sample 16 bytes of counts and 16 of times.
    // FALSE (with a message when not quiet) when it cannot be written.
    BOOL WritePerformanceOutput();
    // Whether the performance chip has an interval ready (1 in
    // simulation): TRUE when the board's status could be read.
    BOOL IsIntervalReady(int& flag);
    // The timing analyzer: 1 while it records, 0 once it stopped (always in
    // simulation), -1 when the board's state cannot be read; for 0 and -1
    // the run flag is cleared.
    int PollTimingAnalyzer();
    // Command 165, the timing chip's pointers and state read back, and the
    // run-control word written without the timing analyzer's bit.
    BOOL StopTimingAnalyzer();
    // The port-1 packet memory without padding (no PING): every pattern's
    // whole bytes as far as the memory reaches (a data-payload search).
    BOOL LoadPacketMemoryUnpadded(const CMnemonicSet& patterns);
    // The hardware filter's memories: the packet memory without the
    // transactions the filter hides and without the tokens of the devices
    // it hides completely (as the inventory holds them; null: every
    // endpoint), and the sequencer compiled to drop the speeds it hides.
    BOOL LoadFilterPacketMemory(const CMnemonicSet& patterns, const CSplitsFilterData& filter,
                                const CTraceInventory* inventory = nullptr);
    BOOL LoadFilterSequencer(const CSequencer& sequencer, const CSplitsFilterData& filter);
    static constexpr const char* kTempProjectName = "CD&TTemp.acp";
    static constexpr const char* kTextMemoryFilled =
        "\tExerciser memory is filled.\n A part of your exerciser program will be discarded.";

    // --- a fresh page's records ---------------------------------------------------------

    // Gives the page the engine's sampling and protocol-error images (made
    // on the first call and kept; they stay the engine's) and fills them
    // with the page's records (ReadPageRecords). FALSE when the board read
    // fails. The argument has no effect.
    BOOL AttachSampleRams(CTracePage* page, int unused = 0) override;
    // Reads the page's records from its first to its last port-1 address
    // into the two images, sets the trigger reference of the trigger page
    // and takes the trigger's time stamp from it, and reads the
    // protocol-error words that belong to those records. The page takes the
    // images' used bytes, the trigger record index and the trigger time.
    // FALSE when a read fails.
    BOOL ReadPageRecords(CTracePage* page);
    // The hardware panel's sampled-data page: at most maxRecords records of
    // the capture's window from its first record on (running on from record
    // 0 past the ring's end), read as AttachSampleRams reads a page. The
    // engine's sampling image, or null when nothing could be read.
    CSamplingRam* ReadSampledPage(DWORD maxRecords);
    // The second port's window of a two-port capture, read into the image:
    // the port-2 chip's capture state placed on half the sample memory,
    // the image reset for the second port's bank, its trigger record set.
    // FALSE when a board access fails.
    BOOL ReadSampleRange(CSamplingRam& image);

    // --- upload windows ----------------------------------------------------------------

    // Reads the records first..last of the sample memory (a range that may
    // wrap round the ring) and their protocol-error words into the two raw
    // images, made on the first call and kept. The result of the second
    // read; FALSE when the first fails.
    BOOL ReadRawImages(DWORD first, DWORD last) override;
    // Deletes the raw images.
    void ReleaseRawImages() override;
    // The raw images of the last upload window; nullptr when there are none.
    CSamplingRam* GetRawSampleImage() const override { return m_pRawSamples.get(); }
    CProtocolErrorRam* GetRawErrorImage() const override { return m_pRawErrors.get(); }

    // --- the capture ---------------------------------------------------------------------

    // The record count of the page's range, first to last address, as the
    // engine reads it: below 1 (a range that wraps) the ring length is
    // added while the trigger and write addresses differ; 0 when both are 0.
    LONG RangeRecordCount(LONG first, LONG last) const override;
    // TRUE when the capture is read as one page: a nonzero extraction mode
    // with the second port off and a sample memory other than 0x40000
    // records.
    BOOL IsSinglePageMode() const;

    // --- the sample file of a finished capture (RunSample.cpp) ---------------------------

    // Makes the temporary trace document an extraction fills and writes.
    using SampleDocumentMaker = std::function<std::unique_ptr<ISampleDocument>()>;
    void SetSampleDocumentMaker(SampleDocumentMaker maker) { m_makeSampleDocument = std::move(maker); }
    // The program around the fresh pages (debug-log folder, silent mode);
    // not owned, nullptr for none.
    void SetCaptureHost(ICaptureHost* host) { m_pCaptureHost = host; }
    // Works out the capture's window, uploads the page headers, decodes the
    // trigger page and the last page and writes the settings' sample output
    // file. Mode 0 reads page by page; another mode reads the window as one
    // page where the memory allows it. TRUE when the file was written.
    BOOL ExtractSample(int mode);
    // The window of the ring that belongs to the capture, from the board's
    // capture state (m_nWindowStart, m_nWindowLast, m_nWindowCount, ...).
    // FALSE when a board access fails.
    BOOL ComputeSampleWindow();
    // Records from address to the nearest record at which a whole item
    // starts: backwards for direction 0, forwards for 1. -1 when the board
    // cannot be read (the search found nothing).
    LONG FindRecordBoundary(LONG address, LONG count, int direction);
    // Adds the capture's pages to the document's store, from the board's
    // page headers; the trigger page (nullptr when none holds the trigger)
    // and the last page come out. FALSE when the board fails.
    BOOL UploadPages(ISampleDocument& document, CTracePage*& triggerPage, CTracePage*& lastPage);
    // The next page header from the board, taken into the page.
    BOOL ReadInventory(CTracePage* page);
    // Simulation: opens the next demonstration sample and saves it as the
    // run's sample output file. TRUE when saved.
    BOOL OpenDemoSample();
    // Simulation: the demonstration timing document "Timing1.tas" of the
    // simulation folder, read and stored as the settings' timing output
    // file (written beside it and renamed over it). TRUE when written.
    BOOL OpenDemoTiming();
    // A timing run's file: FALSE without the timing analyzer in the
    // project. Otherwise the timing memory is read (ReadTimingMemory; a
    // failed read is reported and ends it), a timing document made from it
    // with the packet trace's trigger item code and, when given, the run's
    // link identifier, and stored as the settings' timing output file
    // (written beside it and renamed over it). TRUE when the file was
    // written; the user is told of a failure unless quiet.
    BOOL SaveTimingFile(WORD triggerItemCode = 0, const BYTE* linkId = nullptr);
    // Reads the timing analyzer's window into the hardware's timing-analyzer
    // image from what the timing chip kept when it stopped (trigger and
    // write addresses, triggered and rolled-over flags, end state, the two
    // speed-change positions and the clock ratio): command 165, the window
    // from the pre-trigger share of the memory before the trigger to the
    // record before the write address (running on from record 0 past the
    // ring's end), the image given the positions relative to the window's
    // first record. FALSE when a board access fails.
    BOOL ReadTimingMemory();
    // The exerciser's clock in hertz for a clock choice (4: the measured
    // clock given).
    static DWORD ExerciserClockRate(DWORD clockChoice, BOOL fixedSpeedBoard, BYTE busSpeedCode, DWORD measured);
    // The main items of the page report, each line ended by CR LF.
    CString PageReportMainItems() const;
    // The text of the protocol-error part of the page report.
    static CString PageReportErrors(DWORD errorWord);
    // The interface's protocol-error word as the upload last read it.
    DWORD m_dwProtocolErrorWord = 0;

    LONGLONG GetTriggerTime() const override { return m_nTriggerTime; }
    DWORD GetTriggerAddress() const override { return m_nTriggerAddress; }
    // The board interface's capture number; 0 without a board or in
    // simulation, whose traces the board never holds.
    DWORD GetCaptureGeneration() const override;
    BOOL HoldsCapture(DWORD generation) const override;

    // The capture's window in the sample memory (record addresses).
    DWORD m_nTriggerAddress = 0;
    DWORD m_nWriteAddress = 0;
    DWORD m_nWindowStart = 0;
    DWORD m_nWindowLast = 0;
    DWORD m_nWindowCount = 0;
    BOOL m_bTriggered = FALSE;
    BOOL m_bRolledOver = FALSE;
    // Records of the sample memory at the last run: the ring length.
    DWORD m_nMemorySize = 0;
    DWORD m_nExtractionMode = 0;
    // The trigger record's time stamp (ticks): the trace's base time.
    LONGLONG m_nTriggerTime = 0;
    // Whether the capture recorded the second analyzer port.
    BOOL m_bSecondPort = FALSE;
    // How many records after the trigger the protocol-error memory covers
    // (the port-1 chip's trigger limit).
    DWORD m_nTriggerLimit = kErrorWindow;
    // Copied from the settings.
    BYTE m_nBusSpeedCode = 1;
    DWORD m_bExternalClock = 0;
    DWORD m_nClockChoice = 0;

protected:
    // Reads count records of the board memory that the image stands for,
    // from record first on, into the image (CHwRam::ReadRange), through the
    // interface of the engine's hardware. Every board read of the engine
    // goes through here.
    virtual BOOL ReadImageRange(CHwRam& image, LONG first, LONG count);

    // The board accesses of the extraction, through the engine's hardware.
    // The port-1 chip's capture state: write and trigger addresses, the
    // triggered and rolled-over flags.
    struct SCaptureState
    {
        DWORD write = 0;
        DWORD trigger = 0;
        BOOL triggered = FALSE;
        BOOL rolledOver = FALSE;
    };
    virtual BOOL ReadCaptureState(SCaptureState& state);
    // The same of the port-2 chip.
    virtual BOOL ReadPort2CaptureState(SCaptureState& state);
    // Commands 150, 165 (and others) to the board.
    virtual BOOL SendBoardCommand(BYTE command);
    // Readies the board for the page-header reads.
    virtual BOOL PrepareUpload();
    // The next page header (64 bytes).
    virtual BOOL ReadPageHeader(BYTE* header);
    // Writes the run-control word; with upload set, the run-kind bits ask
    // for the upload first.
    virtual BOOL WriteUploadRunControl(BOOL clearRunKind);
    // Whether the engine's hardware simulates (no board).
    virtual BOOL IsSimulating() const;
    // The interface kind (1 USB: its first page header is dropped).
    virtual int GetInterfaceKind() const;
    // The sample-memory size in records.
    virtual DWORD GetSampleMemorySize() const;
    // The board's endpoint table (4096 bytes of memory 35).
    virtual BOOL ReadEndpointMemory(BYTE* table);

private:
    // Gives an image of the engine room for count records.
    static void ensureDepth(CHwRam& image, LONG count);
    // Reads count records from first on of a ring of `ring` records into
    // the image (ReadImageRange), in two pieces when the window runs past
    // the ring's end, so the records stay in the order they were written.
    BOOL readRingWindow(CHwRam& image, LONGLONG first, LONGLONG count, LONGLONG ring);

    // One register write through the hardware's interface.
    BOOL writeRegister(BYTE group, DWORD address, BYTE value);
    BOOL isFixedSpeedBoard() const;
    // The device emulation's clock in place of the project's (speed, clock
    // choice and external clock) when an emulation runs with its own clock.
    void applyEmulationClock(int& speed);
    // The exerciser, second-port, performance, timing and measurement
    // steps of LoadMemories.
    BOOL loadRunExtras();
    // The sequencer memories, the compiler given a flag word.
    BOOL loadSequencer(const CSequencer& sequencer, BYTE flags);
    // Writes the image to the board when it differs from the kept copy of
    // what was last written: records first.. of count (count < 0: the
    // used records) from board record `at`. The kept copy takes the new
    // contents only once the board has them.
    BOOL writeWhenChanged(CHwRam& image, CHwRam& kept, int at, int count);

    CAnalyzerHardware* m_pHardware = nullptr;
    CAnalPrjSettings* m_pSettings = nullptr;
    IRunHost* m_pRunHost = nullptr;
    IHwClock* m_pClock = nullptr;
    IExerciserProgramMaker* m_pProgramMaker = nullptr;
    BOOL m_bCaptureWarningCheck = TRUE;
    int m_nLoadedSpeed = -1;
    BYTE m_runId[16] = {};
    std::unique_ptr<CSamplingRam> m_pSamples;
    std::unique_ptr<CProtocolErrorRam> m_pErrors;
    std::unique_ptr<CSamplingRam> m_pRawSamples;
    std::unique_ptr<CProtocolErrorRam> m_pRawErrors;
    SampleDocumentMaker m_makeSampleDocument;
    ICaptureHost* m_pCaptureHost = nullptr;
    BOOL writeSampleFile(ISampleDocument& document, const CString& path);
    void appendPageReport(const CString& text, BOOL fresh) const;
};
