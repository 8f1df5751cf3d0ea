// CTraceStore: the page table of one trace, and everything that moves pages
// between the board, memory and the sample file.
//
// The store keeps the trace's pages (CTracePage) in order. It keeps every
// page's data as the page's raw capture memories, written to the sample
// file; a page's item tree is built on demand from them (BuildPage) and
// released again (ReleasePage), so that a trace of any length needs memory
// only for the pages in use. Items are numbered per level across pages:
// each page's builder continues from the end numbers of the pages before
// it. The store finds the page of an item index, of a capture address or of
// an item number, and saves the pages' memories, the page table and the
// copy of a working data file into the sample file.
//
// A fresh capture's pages live on the board until they are read: through
// the run engine, page by page (AttachSampleRams) or a window of pages at a
// time (UploadPage, whose views point into the engine's memory without
// copying it).
//
// Long operations show progress through the platform's progress seam and
// keep the display alive through its busy pump after every page; while the
// program runs as an automation server they show nothing but do the same
// work.
//
// The trace document owns the store and wires it (SetDocument) and hands it
// the program around it (SetCaptureHost, CaptureHost.h: the board, silent
// mode, the log folder); the trace engine sets its run engine, sample file
// and display flags.
#pragma once

#include "app/capture/PageWordsFile.h"
#include "app/capture/TraceContentStatistics.h"
#include "app/model/TracePosition.h"
#include "platform/Collections.h"
#include "platform/Types.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CAnalyzerHardware;
class CArchive;
class CFile;
class CPageTransactionWalk;
class CProtocolErrorRam;
class CSamplingRam;
class CSplitTransferBuilder;
class CSplitsFilterData;
class CTraceContentSummary;
class CTraceInventory;
class CTracePage;
class CTransferList;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;
struct SCaptureParameters;
class ICaptureHost;
class ICaptureMemory;
class ILevelNavigator;
struct STransactionVisit;
class IStatisticsSource;
namespace platform {
class IProgress;
}

class CTraceStore : public IPageWordsFile
{
public:
    // Item levels of the numbering operations.
    enum Level
    {
        LevelEvent = 0,
        LevelPacket = 1,
        LevelTransaction = 2,
        LevelSplit = 3,
        LevelTransfer = 4
    };

    // Depths (records) of the views a page's memories are read back into:
    // LoadRawPage's and ReloadRawPage's. A view grows for a larger page.
    static constexpr int kLoadViewDepth = 0x100000;
    static constexpr int kReloadViewDepth = 0x10000;
    // The largest page a board delivers: its whole sample memory, in
    // records. Page data claiming more cannot come from a capture.
    static constexpr DWORD kMaxPageRecords = 0x4000000;
    // An upload window covers pages of one block of this many records...
    static constexpr DWORD kUploadBlock = 1u << 21;
    // ...and at most this many bytes of 8-byte records.
    static constexpr DWORD kUploadWindowBytes = 0x100000;
    // The page table read shows progress above this many pages.
    static constexpr DWORD kProgressPageCount = 5000;
    // The data offset a page table records for a page whose memories were
    // never written: reading that page back is refused.
    static constexpr DWORD kNoData = 0xFFFFFFFF;
    // The diagnostic hex dump of ReloadRawPage, in the user's log folder.
    static constexpr const char* kReloadLogName = "HwRam_Load.txt";

    // Texts shown by the long operations.
    static constexpr const char* kTextSaving = "Saving in Progress...";
    static constexpr const char* kTextSavingTable = "Saving Data ...";
    static constexpr const char* kTextLoadingTable = "Loading file information...";
    static constexpr const char* kTextSavingRam = "Saving RAM Format in Progress...";
    static constexpr const char* kTextNoBoard =
        "You can't save the Trace; Turning off the hardware corrupts captured Sample.";
    static constexpr const char* kTextCannotCreate = "Failed to create output file";
    static constexpr const char* kCaptionWarning = "Warning";

    // An empty table, trigger position reset, upload window -1/-1, no file,
    // no run engine, no capture host and no view settings.
    CTraceStore();
    // Deletes every page and the store's memory views.
    virtual ~CTraceStore();
    CTraceStore(const CTraceStore&) = delete;
    CTraceStore& operator=(const CTraceStore&) = delete;

    // --- wiring ------------------------------------------------------------------

    // The program around the store (not owned): the analyzer hardware that
    // a fresh capture's pages are read through, silent mode, the log folder,
    // the idle flag. nullptr for none (CaptureHost.h says what that means).
    void SetCaptureHost(ICaptureHost* host) { m_pHost = host; }
    ICaptureHost* GetCaptureHost() const { return m_pHost; }
    // The owning document's navigator and inventory (not owned); nullptr
    // for none.
    void SetDocumentParts(ILevelNavigator* navigator, CTraceInventory* inventory);
    ILevelNavigator* GetNavigator() const { return m_pNavigator; }
    // The trace statistics (not owned; nullptr for none): every page the
    // store reads from the board or saves is counted into them, once.
    void SetStatistics(IStatisticsSource* statistics) { m_pStatistics = statistics; }
    IStatisticsSource* GetStatistics() const { return m_pStatistics; }
    // The capture conditions the builders read (not owned); nullptr for the
    // builders' defaults.
    void SetCaptureInfo(const SCaptureParameters* info) { m_pCaptureInfo = info; }
    // The run engine that holds a fresh capture's memories (not owned);
    // nullptr for a trace read from a file. The number of the capture the
    // memory holds at that moment is kept with it.
    void SetRunEngine(ICaptureMemory* engine);
    ICaptureMemory* GetRunEngine() const { return m_pRunEngine; }
    // TRUE while the run engine's board still holds this trace's capture,
    // saved in the file or not.
    BOOL IsHeldByBoard() const;
    // The open sample file (not owned); nullptr when none.
    void SetSampleFile(CFile* file) { m_pSampleFile = file; }
    CFile* GetSampleFile() const { return m_pSampleFile; }
    // The file whose page table the pages' item words kept in the file are
    // read back from (not owned); nullptr: the sample file. The document
    // names its own file, which a save leaves alone while it writes the new
    // one.
    void SetWordsFile(CFile* file) { m_pWordsFile = file; }
    // What a page's data in the sample file are: the analyzer's memory
    // records (kFormRecords, files of version "3") or one transfer list
    // record (kFormTransfers, files of version "2": range and filtered
    // saves).
    static constexpr BYTE kFormTransfers = 0;
    static constexpr BYTE kFormRecords = 1;
    void SetPageForm(BYTE form) { m_nPageForm = form; }
    BYTE GetPageForm() const { return m_nPageForm; }
    // The level flags handed to every item the store gives out.
    void SetDisplayFlags(BYTE flags) { m_nDisplayFlags = flags; }
    BYTE GetDisplayFlags() const { return m_nDisplayFlags; }
    // 1 packet view, 3 transaction view, 7 split view, else transfer view.
    BYTE GetViewLevelMask() const { return m_nViewLevelMask; }
    // The view filter handed to the transfer lists.
    void SetViewSettings(const CSplitsFilterData* settings) { m_pViewSettings = settings; }
    const CSplitsFilterData* GetViewSettings() const { return m_pViewSettings; }
    // Whether the walks (WalkPages, WalkPageWindows) fill each list's flat
    // facts from the file's pages. Off: a walk counts or searches each page
    // once, and filling the facts costs more than reading them saves (a
    // trace's open took 849 ns of processor time a packet with them, 616
    // without). Pages the store builds and keeps always get them.
    void SetWalksBuildFacts(bool build) { m_bWalksBuildFacts = build; }
    // Whether the pages the store builds and keeps get their flat facts (on
    // unless turned off). A caller that reads each page's items once and
    // never counts or searches them (a payload report) turns it off while
    // it loads them, and lets go of the pages it built; a page built
    // without facts is counted and searched by its items.
    // (A page may be built on a saving worker while the flag is read.)
    void SetPagesBuildFacts(bool build) { m_bPagesBuildFacts.store(build, std::memory_order_relaxed); }
    bool PagesBuildFacts() const { return m_bPagesBuildFacts.load(std::memory_order_relaxed); }

    // --- the table -----------------------------------------------------------------

    void DeleteAllPages();
    // Appends the page (owned from then on) and sets its index.
    void AddPage(CTracePage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }
    // Page p; nullptr outside the table.
    CTracePage* GetPage(int p) const;

    // --- page access by index (outside the table: 0, nullptr or -1) ------------------

    int GetFirstItemIndex(int p) const;
    int GetLastItemIndex(int p) const;
    int GetItemCountOfPage(int p) const;
    int GetPageStartAddress(int p) const;
    int GetPageEndAddress(int p) const;
    CTransferList* GetPageTransfers(int p) const;
    CTraceContentSummary* GetPageSummary(int p) const;
    // Counts of the page's transfer list; 0 when it is not built.
    int GetTransferCount(int p) const;
    int GetSplitCount(int p) const;
    int GetTransactionCount(int p) const;
    // The item (after building the time-ordered list of its level), with
    // its level flags set from the display flags; nullptr when missing.
    CUSBTransfer* GetTransfer(int p, int i);
    CUSBSplit* GetSplit(int p, int i);
    CUSBTransaction* GetTransaction(int p, int i);
    CUSBPacket* GetPacket(int p, int i);
    int GetVisibleItemCount(int p) const;
    void SetVisibleItemCount(int p, int n);
    void SetFilterMatch(int p, int value);
    void InvalidateFilterMatch(int p);
    int GetFilterMatch(int p) const;
    BOOL IsFilterMatchValid(int p) const;
    // TRUE for states 3, 4, 5 and 7.
    BOOL IsPageBuilt(int p) const;
    // TRUE when no page lives only on the board (state 1).
    BOOL AreAllPagesSaved() const;
    // The document's trace inventory; nullptr without a document.
    CTraceInventory* GetViewFilterSource() const;

    // --- searches ----------------------------------------------------------------

    // The page holding a packet-level item index; -1 for an index outside
    // the trace (negative, or above the last page's last item).
    int FindPageOfItem(int itemIndex) const;
    // The first page whose port-1 address range holds addr (a range that
    // wraps round the ring holds every address from its start up and from 0
    // to its end); -1 when none.
    int FindPageOfAddress(int addr) const;

    // --- building and releasing ----------------------------------------------------

    // Locks the page with lockBits and builds it; with lockBits exactly 2
    // the page's flagged positions are applied after a build. FALSE outside
    // the table, and for a page whose data cannot be read (see below).
    BOOL LoadPage(int p, WORD lockBits);
    // A page whose data in the sample file cannot be read (a damaged file)
    // is left out: it loads as nothing, unlocked, and is not read again.
    // The reason (the file layer's message, naming the file) is handed to
    // the report once; the document shows it.
    using PageDamageReport = std::function<void(int page, const CString& reason)>;
    void SetPageDamageReport(PageDamageReport report) { m_damageReport = std::move(report); }
    BOOL IsPageDamaged(int p) const;
    // Leaves page p out as damaged, handing the reason to the report unless
    // the page was left out before.
    void ReportDamagedPage(int p, const CString& reason);
    // Builds the page's items: from the file (states 4 and 8, and a written
    // page whose items were unloaded), or from the board through the run
    // engine (state 1, and an unwritten page whose items were unloaded), in
    // which case the page is written at once when a file is at hand. A
    // fresh page whose memory cannot be had raises CUserException; damaged
    // page data in the file raises CArchiveException. TRUE.
    BOOL BuildPage(CTracePage* page);
    // Writes an unwritten page first (FALSE when that fails), releases the
    // items (state 8) and drops the memory references. FALSE when the page
    // is locked or not built.
    BOOL ReleasePage(int p);
    // Releases the items whatever the state; FALSE when locked.
    BOOL UnloadPage(int p);
    // Applies the page's flagged positions to its items.
    void ApplyFlaggedPositions(CTracePage* page);
    // Sets or clears a flag bit, on every page, of every flagged position of
    // an item kind (TraceItemKind).
    void SetFlagForKind(int kind, int bit, BOOL on);
    // The view level mask 7, 3 or 1, building that list on every page whose
    // items are in memory.
    void SetSplitView();
    void SetTransactionView();
    void SetPacketView();
    // Applies and clears the page's pending expand requests.
    void ApplyPendingExpand(CTracePage* page);
    // Applies the view filter to a page in memory that waits for it; FALSE
    // when the page is not in memory or out of the table.
    BOOL ApplyViewFilter(int p);
    // Filters a page in memory that waits for it at once with settings; a
    // page not in memory is marked to be filtered when it is built.
    void RequestViewFilter(int p, const CSplitsFilterData* settings);
    void SetFilterPending(int p, BOOL on);

    // --- numbering by level (Level) ---------------------------------------------------

    // TRUE when the page's before and end numbers of the level differ.
    BOOL PageHasLevel(int p, int level) const;
    // The first page at or after (at or before) p having the level; -1.
    int FindPageWithLevelForward(int p, int level) const;
    int FindPageWithLevelBackward(int p, int level) const;
    // The number of the page's first (last) numbered item of the level,
    // loading the page with lock bit 2; -1 when it has none.
    int GetFirstNumberOnPage(int p, int level);
    int GetLastNumberOnPage(int p, int level);
    // How many numbered items of the level the trace holds.
    int GetItemCountOfLevel(int level);
    // The page between first and last holding number n of the level; -1
    // when n lies outside the numbers present.
    int FindPageOfNumber(int first, int last, int level, int n);
    // The item numbered n of the level as a position under mask (1, 3, 7
    // or 15); a reset position when there is none.
    void PositionFromNumber(CTracePosition& outPos, int level, int n, DWORD mask);
    int GetPacketCountOfPage(int p) const;
    int GetEventCountOfPage(int p) const;

    // --- positions -------------------------------------------------------------------

    // The same item under the view level mask, through the navigator.
    void ConvertPosition(CTracePosition& outPos, const CTracePosition& pos);
    // The position before pos at the level its mask names.
    void GetPreviousPosition(CTracePosition& outPos, const CTracePosition& pos) const;
    // The item that carries the trigger mark; all indices -1 when no page
    // holds it.
    const CTracePosition& GetTriggerPosition() const { return m_triggerPosition; }

    // --- saving and loading (in the order of the sample file) ----------------------------

    // Writes the memories of every page not yet written, uploading the
    // pages still on the board; *offsetPtr (the navigator's next free data
    // offset without one) moves past them. FALSE on failure or cancel; a
    // failed board read raises CUserException after cleaning up.
    BOOL SaveAll(CArchive* archive, DWORD* offsetPtr);
    // Writes, into another archive, every page's data: a written page's
    // bytes copied from the sample file, an unwritten one's after reading
    // its memory from the board (then released). FALSE when a page cannot
    // be written.
    BOOL WritePages(CArchive* archive, DWORD* offsetPtr);
    // The page table at offset: u32 page count, then each page's record,
    // an unwritten page recorded as state 4 and a page in memory as 8.
    // Without an archive one is made over the sample file. FALSE on cancel.
    BOOL WritePageTable(DWORD offset, CArchive* archive);
    // Reads the page table at offset, replacing the table. A count or page
    // index the file cannot hold, or pages whose records do not fit each
    // other or the file (item indexes not rising from 0 page by page, a
    // page's counts below those before it, data outside the file), raise
    // CArchiveException (badIndex) naming the file; the table is then empty.
    // The pages keep their item words and groups in the file
    // (CTracePage::KeepWordsInFile): the table in memory costs a few
    // kilobytes a page.
    BOOL ReadPageTable(DWORD offset, CArchive* archive);
    // The page table last written is the one the pages' words are read from
    // now (after the document made the file it was written into its own):
    // every page takes the place its words were written at, and keeps them
    // in the file from then on.
    void UseWrittenPageTable();
    // Brings page p's item words and groups into memory from the file (TRUE
    // when they are in memory then; FALSE when the page or its file is not
    // there); ReleasePageWords lets them go again while the file keeps them.
    // Damaged bytes raise CArchiveException.
    BOOL HoldPageWords(int p);
    void ReleasePageWords(int p);
    // Reads page's record part from the file the words are kept in, without
    // moving that file's position.
    void ReadWordsPart(const CTracePage& page, std::vector<BYTE>& part) const override;
    // Learns the distinct words of every page whose words are only in the
    // file and not yet looked at (CTracePage::LearnWordKinds), on `threads`
    // threads (0: all cores): before a view filter asks every page.
    void LearnWordKinds(int threads = 0) const;
    // Appends the working data file at path to the archive, moving every
    // page's data offset by *offsetPtr. FALSE when the file cannot be read.
    BOOL AppendDataFile(CArchive* archive, DWORD* offsetPtr, const char* path);

    // --- raw page memories ---------------------------------------------------------------

    // Writes the page's memories at *offsetPtr (the navigator's next free
    // data offset without one) into the archive or, without one, into the
    // sample file. TRUE when written or already written (states 7 and 8);
    // FALSE when neither an archive nor a sample file is at hand.
    BOOL WriteRawPage(CTracePage* page, CArchive* archive, DWORD* offsetPtr);
    // Reads the page's memories (or, in the transfer-list form, its list)
    // back from the sample file and builds its items. Damaged page data
    // raises CArchiveException. TRUE.
    BOOL LoadRawPage(CTracePage* page);
    // Reads the page's memories back into views and, when the user's log
    // folder exists, appends a hex dump of its port-1 bytes to
    // "HwRam_Load.txt" there. FALSE without a sample file or without the
    // log.
    BOOL ReloadRawPage(CTracePage* page);
    // Points the page's memories at its slice of the run engine's upload
    // window, reading a new window from the board when the page lies outside
    // the last one. FALSE when the sample memory size is unknown; a failed
    // board read raises CUserException.
    BOOL UploadPage(CTracePage* page);
    // Writes the RAM-format file of a fresh capture: an 8-byte header (u32
    // trigger address, u32 0), then the port-1 memory of every upload
    // window in page order. FALSE without a run engine, when the file
    // cannot be created, a board read fails or the user cancels.
    BOOL SaveRamFormat(const char* path);
    // The first and last page of the last upload window; -1/-1 for none.
    int GetUploadFirst() const { return m_nUploadFirst; }
    int GetUploadLast() const { return m_nUploadLast; }

    // --- walking the whole trace -----------------------------------------------------------

    // The lock bit a walk holds on a page it visits on the calling thread.
    static constexpr WORD kWalkLock = 0x0400;
    // What a walk hands over for each page: its index and its transfers,
    // built as LoadPage builds them.
    using PageVisitor = std::function<void(int page, CTransferList& transfers)>;
    // The progress of a walk: pages done, pages in all. FALSE cancels.
    using WalkProgress = std::function<bool(int done, int total)>;
    // Builds every page from first to last once, hands its transfers to
    // visit and lets them go again. Pages read back from the sample file
    // are independent of each other: they are built on `threads` worker
    // threads (0: one per core), each with its own file handle, page images
    // and item block caches, and visit runs on those threads, for different
    // pages at the same time (it keeps what it learns per page; the pages
    // themselves are left as they are). Pages whose items are in memory, and
    // fresh pages still on the board, are visited on the calling thread. The
    // calling thread waits, calling progress after pages finish and at least
    // every 50 ms; when progress gives FALSE no page is started any more and
    // WalkPages gives FALSE once the pages under way are done. An error of a
    // page (damaged data) is raised on the calling thread once the workers
    // stopped. TRUE when every page was visited.
    BOOL WalkPages(int first, int last, int threads, const PageVisitor& visit, const WalkProgress& progress = {});

    // Where a window of a page's transfers lies in the page.
    struct SPageWindow
    {
        int page = 0;
        // The page's index of the window's first transfer.
        int first = 0;
        // The page's last window.
        BOOL last = FALSE;
    };
    // What a windowed walk hands over: a window of a page's transfers, in
    // order, numbered and filtered as LoadPage builds them; the list's
    // first numbers are those of the window. Its time-ordered lists are not
    // built.
    using WindowVisitor = std::function<void(const SPageWindow& window, CTransferList& transfers)>;
    // The packets (and bus events) a window holds: a window ends with the
    // transfer that reaches them. A window's items (about 700 bytes a
    // packet) then stay in a core's own cache while the visitor reads them.
    static constexpr int kWalkWindowPackets = 256;
    // The walk of WalkPages, a window at a time: every page read back from
    // the sample file is grouped once (its tables, which follow its
    // records), then its transfers are built a window of about
    // windowPackets packets at a time, visited and let go, so that the
    // memory of a walk does not grow with the page size. Every page gives at
    // least one window (an empty one when it has no transfers). Pages whose
    // items are in memory are visited whole as one window; fresh pages on
    // the board and pages kept as transfer lists are built whole through
    // LoadPage, visited as one window and released. Threads, progress,
    // cancel and errors as WalkPages.
    BOOL WalkPageWindows(int first, int last, int threads, const WindowVisitor& visit,
                         const WalkProgress& progress = {}, int windowPackets = kWalkWindowPackets);
    // The same over the pages listed, the workers taking them in the
    // list's order (a search walks the pages ahead of it first).
    BOOL WalkPageWindows(const std::vector<int>& pages, int threads, const WindowVisitor& visit,
                         const WalkProgress& progress = {}, int windowPackets = kWalkWindowPackets);

    // What the counting walk hands over for a page read back from the
    // sample file: the page's builder after a walk-only grouping that
    // gathered the facts of its items (CSplitTransferBuilder::SetWalkOnly),
    // whose transactions the visitor walks; nullptr for a page without
    // port-1 data (no transfers).
    using TransactionPageVisitor = std::function<void(int page, CSplitTransferBuilder* builder)>;
    // WalkPageWindows, but a page read back from the sample file that does
    // not hold the trigger is grouped without building an item and handed
    // to visitPage instead, on the same threads; the other pages come a
    // window at a time as WalkPageWindows gives them.
    BOOL WalkPageTransactionsOrWindows(int first, int last, int threads, const TransactionPageVisitor& visitPage,
                                       const WindowVisitor& visitWindow, const WalkProgress& progress = {},
                                       int windowPackets = kWalkWindowPackets);

    // The images a page's memories are read back into (port 1, protocol
    // errors, and the older packed formats before they are expanded).
    struct SPageImages
    {
        std::unique_ptr<CSamplingRam> port1;
        std::unique_ptr<CProtocolErrorRam> errors;
        std::unique_ptr<CProtocolErrorRam> errorConversion;
        std::unique_ptr<CSamplingRam> recordConversion;
        SPageImages();
        ~SPageImages();
        SPageImages(SPageImages&&) noexcept;
    };
    // Reads the page's memories from the file into the images (made, or
    // deepened, as the page needs; at least viewDepth records). port1 and
    // errors receive the images that hold them, as each is read (errors
    // stays nullptr when the page has no error words). A page without
    // port-1 bytes reads nothing. Damaged page data raises
    // CArchiveException.
    static void ReadPageMemories(CFile& file, const CTracePage& page, int viewDepth, SPageImages& images,
                                 CSamplingRam*& port1, CProtocolErrorRam*& errors);

    // --- a page's transactions without its items ----------------------------------------

    // Visits the transactions of page p in the order and with the numbers
    // its built transfers give them (CSplitTransferBuilder::WalkTransactions)
    // without building an item: its memories are read back from the sample
    // file into the walk's images and grouped by the walk's builder. FALSE,
    // and nothing visited, for a page not read back so: its items are in
    // memory, it is kept as transfer lists, or it holds the trigger (its
    // build places the trigger position); the caller builds such a page.
    // TRUE otherwise, also for a page whose data is damaged (reported as
    // LoadPage reports it, nothing visited). The page is left as it is; the
    // walk's state is the caller's own. Reads the store's sample file: on
    // the thread that loads pages.
    BOOL WalkPageTransactions(int p, CPageTransactionWalk& walk,
                              const std::function<void(const STransactionVisit&)>& visit);

    // --- page statistics -----------------------------------------------------------------

    // Creates the page's content statistics and computes them from its
    // transfers.
    void ComputePageStatistics(int p);
    // Rebuilds the page's content summary from its statistics.
    void RefreshPageSummary(int p);

private:
    // The busy pump after a page, the progress position, and the pump
    // again; TRUE when the user cancelled.
    static bool stepProgress(platform::IProgress* progress, UINT position);
    // Long storage operations clear the program's idle flag.
    void clearIdleFlag();
    // What the capture host says: silent mode (FALSE without a host), its
    // analyzer hardware, the speed new transfer lists record (1 without a
    // host), the viewer's filtering switch (on without a host).
    BOOL isSilent() const;
    CAnalyzerHardware* hardware() const;
    BYTE listSpeed() const;
    BOOL viewerFilteringOn() const;
    // Builds the page's items from its port-1 and error memories.
    void buildItems(CTracePage* page);
    // Builds the transfers of the page's memories into the list.
    void buildTransfers(CProtocolErrorRam* errors, CSamplingRam* port1, CSplitTransferBuilder& builder,
                        CTransferList& list) const;
    // Numbers a list read back from the file starts with, and the
    // time-ordered list of the view's level.
    void prepareReadList(const CTracePage& page, CTransferList& list) const;
    // A page the walk builds on a worker: from the file, without items in
    // memory.
    BOOL isWalkedFromFile(const CTracePage& page) const;
    // A page read back from the sample file's capture memories, without
    // items in memory (on disk or not).
    BOOL isReadBack(const CTracePage& page) const;
    // What a walk's thread reads pages with, kept from page to page: the
    // file, the page images and a transfer builder (whose tables keep their
    // memory).
    struct SWalkWorker;
    // The walk of WalkPages and WalkPageWindows: fromFile(p, worker) runs on
    // the workers for the pages isWalkedFromFile takes, own(p) here for the
    // others.
    using FilePageWalk = std::function<void(int p, SWalkWorker& worker)>;
    using OwnPageWalk = std::function<void(int p)>;
    BOOL walk(const std::vector<int>& pages, int threads, const FilePageWalk& fromFile, const OwnPageWalk& own,
              const WalkProgress& progress);
    // The pages from first to last that the store holds.
    std::vector<int> pageRange(int first, int last) const;
    // Reads page p's memories from the file into the images and groups its
    // transfers with the builder, numbered on from the page's numbers
    // before: the port-1 memory read (nullptr when the page has none, and
    // nothing grouped). Without markErrors the packets are read without the
    // page's protocol errors when it has none (an all-clear memory).
    CSamplingRam* groupPage(int p, CFile& file, SPageImages& images, CSplitTransferBuilder& builder,
                            bool markErrors = true) const;
    // Visits page p's transfers a window at a time.
    void visitWindows(int p, SWalkWorker& worker, int windowPackets, const WindowVisitor& visit) const;
    // The walk of WalkPageWindows; with visitPage, pages read back without
    // the trigger go to it grouped walk-only.
    BOOL walkWindows(const std::vector<int>& pages, int threads, const TransactionPageVisitor* visitPage,
                     const WindowVisitor& visitWindow, const WalkProgress& progress, int windowPackets);
    // Groups page p walk-only and hands it to visit.
    void visitTransactions(int p, SWalkWorker& worker, const TransactionPageVisitor& visit) const;
    // Writes an unwritten page's memories; the memories of a fresh page are
    // read again first when the run engine's images no longer hold them.
    BOOL writeUnwritten(CTracePage* page, CArchive* archive, DWORD* offsetPtr);
    // The page's data: its transfer list record, or its memories.
    void writeTransferList(CTracePage* page, CArchive& ar);
    void writeMemories(CTracePage* page, CArchive& ar);
    // Reads the page's transfer list record from the sample file.
    void loadTransferList(CTracePage* page);
    // Copies a written page's bytes from the sample file into the archive
    // at *offsetPtr; the page's data offset becomes that place. Data the
    // sample file does not hold raises CArchiveException.
    BOOL copyWrittenPage(CTracePage* page, CArchive* archive, DWORD* offsetPtr);
    // Reads the page's memories from the sample file into the views.
    BOOL loadRawMemories(CTracePage* page, int viewDepth);
    // The last page of the upload window that starts with page p; the
    // window may reach the last page only with toLastPage.
    int uploadWindowEnd(int p, BOOL toLastPage) const;
    // The sample memory size the host's analyzer reports; -1 when unknown.
    int sampleMemorySize() const;
    // Views of the store: made (or given their own buffer again) for a
    // page of the given bytes, in simulation mode.
    CSamplingRam& ownedPort1View(int depth, ULONGLONG bytes);
    CProtocolErrorRam& ownedErrorView(int depth, ULONGLONG bytes);
    // Deletes the views, detaching every page that refers to them.
    void deleteViews();
    // Releases the run engine's upload memories and forgets the views.
    void releaseUploadMemories();
    // Counts a page that was read from the board or is being saved into the
    // trace statistics, unless they hold it already: from its items, or,
    // for a page that has only its memories (uploaded to be written), from
    // items built for the count and let go again.
    void countStatistics(CTracePage* page);
    // Sets the view's level mask and builds the matching time-ordered list
    // of every page in memory.
    void setViewLevel(BYTE mask, void (CTransferList::*build)());
    // Applies the view filter to the page's items when the page waits for
    // it, and clears the wait; the page has items.
    void applyPendingFilter(CTracePage* page, const CSplitsFilterData* settings);
    // The first page from p on (step 1) or back (step -1) that has items
    // of the level.
    int findPageWithLevel(int p, int level, int step) const;
    // The archive the page table is written or read through, at offset: the
    // caller's, flushed first, or else one of the store's own on the sample
    // file, held by own; nullptr without either.
    CArchive* tableArchive(DWORD offset, CArchive* archive, UINT mode, std::unique_ptr<CArchive>& own);
    // The file the pages' words kept in the file are read from.
    CFile* wordsFile() const { return m_pWordsFile ? m_pWordsFile : m_pSampleFile; }
    // The page's number of a level: before and end.
    static int beforeNumber(const CTracePage& page, int level);
    static int endNumber(const CTracePage& page, int level);
    // Walks the page's tree for its first or last numbered item of a level.
    int numberOnPage(int p, int level, BOOL last);
    // Refuses (CArchiveException) pages whose records do not fit each other
    // or a file of fileLength bytes (0: unknown).
    void checkPageTable(const std::vector<std::unique_ptr<CTracePage>>& pages, ULONGLONG fileLength,
                        const CString& fileName) const;

    BYTE m_nDisplayFlags = 0;
    BYTE m_nPageForm = kFormRecords;
    BYTE m_nViewLevelMask = 15;
    ILevelNavigator* m_pNavigator = nullptr;
    CTraceInventory* m_pInventory = nullptr;
    IStatisticsSource* m_pStatistics = nullptr;
    CFile* m_pSampleFile = nullptr;
    CFile* m_pWordsFile = nullptr;
    // Reads of words parts from a file without a descriptor of its own (a
    // file in memory) seek it: one at a time.
    mutable std::mutex m_wordsReadLock;
    CTypedPtrArray<CObArray, CTracePage*> m_pages;
    CTracePosition m_triggerPosition;
    ICaptureMemory* m_pRunEngine = nullptr;
    DWORD m_nCaptureGeneration = 0;
    ICaptureHost* m_pHost = nullptr;
    CTraceStatisticsBuilder m_statisticsBuilder;
    const CSplitsFilterData* m_pViewSettings = nullptr;
    bool m_bWalksBuildFacts = false;
    std::atomic<bool> m_bPagesBuildFacts{true};
    int m_nUploadFirst = -1;
    int m_nUploadLast = -1;
    SPageImages m_images;
    const SCaptureParameters* m_pCaptureInfo = nullptr;
    // The page whose records the run engine's sampling images hold now.
    const CTracePage* m_pBoardPage = nullptr;
    // Pages found damaged, and who is told.
    std::vector<int> m_damagedPages;
    PageDamageReport m_damageReport;
};
