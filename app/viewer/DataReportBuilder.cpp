#include "app/viewer/DataReportBuilder.h"

#include "app/capture/TraceContentSummary.h"
#include "app/capture/TraceInventory.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/ItemRecycling.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/reports/DataReportDoc.h"
#include "app/reports/DataReportSpool.h"
#include "app/search/TraceSearcher.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerTransfersBorder.h"
#include "platform/Progress.h"

#include <array>
#include <map>
#include <mutex>

namespace {

constexpr int kBeforeFirst = -5;

void toPageStart(CTracePosition& pos, int page)
{
    pos.SetPage(page);
    pos.SetLevelMask(CTraceEngine::kMaskTransfer);
    pos.SetTransferIndex(kBeforeFirst);
    pos.SetSplitIndex(kBeforeFirst);
    pos.SetTransactionIndex(kBeforeFirst);
    pos.SetPacketIndex(kBeforeFirst);
}

CTracePosition transactionPosition(int page, int transfer, int split, int transaction)
{
    CTracePosition pos;
    pos.SetPage(page);
    pos.SetLevelMask(CTraceEngine::kMaskTransfer);
    pos.SetTransferIndex(transfer);
    pos.SetSplitIndex(split);
    pos.SetTransactionIndex(transaction);
    pos.SetPacketIndex(-1);
    return pos;
}


// Whether a page may hold data packets outside any transaction: its
// summary marks a data PID (the errant mask does not mark every lone data
// packet, so the page's own PIDs count too), or tells nothing of the
// page's packets at all.
bool mayHoldErrantData(const CTraceEngine& engine, int page)
{
    const CTracePage* p = engine.GetPage(page);
    if (!p)
        return false;
    const CTraceContentSummary& summary = p->GetSummary();
    constexpr WORD dataPids = (1u << CUSBPacket::PidData0) | (1u << CUSBPacket::PidData2) |
                              (1u << CUSBPacket::PidData1) | (1u << CUSBPacket::PidMData);
    bool known = false;
    for (int speed = 0; speed < CTraceContentSummary::kSpeedCount; ++speed) {
        const WORD pids = summary.GetPidMask(speed) | summary.GetErrantMask(speed);
        if (pids & dataPids)
            return true;
        known = known || pids != 0;
    }
    return !known;
}

// The page a build reads entries from. Finding an entry's packet row holds
// the page as the viewer's rows do, and the viewer lets such holds go only
// when it next lays out its rows: a build that walks the whole trace lets
// go the holds it made itself when it leaves a page, so that the pages it
// read do not pile up in memory; a page the viewer held before keeps its
// hold.
struct SRowHold
{
    CTraceEngine& engine;
    int page = -1;
    bool heldBefore = false;

    SRowHold(CTraceEngine& e, int p) : engine(e) { Enter(p); }
    ~SRowHold() { Leave(); }
    SRowHold(const SRowHold&) = delete;
    SRowHold& operator=(const SRowHold&) = delete;

    void Enter(int p)
    {
        Leave();
        page = p;
        const CTracePage* tracePage = engine.GetPage(p);
        heldBefore = tracePage && (tracePage->GetLockBits() & CTraceEngine::HoldBrowse) != 0;
    }
    void Leave()
    {
        if (page >= 0 && !heldBefore)
            engine.ReleasePage(page, CTraceEngine::HoldBrowse);
        page = -1;
    }
};

// The transaction a match of the search names in its page's transfers;
// none when the position names a transfer or split alone.
CUSBTransaction* transactionAt(CTransferList& list, const CTracePosition& pos)
{
    CUSBTransfer* transfer = list.GetAt(pos.GetTransferIndex());
    CUSBSplit* split = nullptr;
    if (transfer && pos.GetSplitIndex() >= 0 && pos.GetSplitIndex() < transfer->GetSplitCount())
        split = transfer->GetSplitAt(pos.GetSplitIndex());
    if (split && pos.GetTransactionIndex() >= 0 && pos.GetTransactionIndex() < split->GetTransactionCount())
        return split->GetTransactionAt(pos.GetTransactionIndex());
    return nullptr;
}

// A data packet that belongs to no transaction: a lone packet's transfer
// (no transfer type, one plain split, one transaction of one packet).
CUSBTransaction* loneDataPacketOf(CUSBTransfer* transfer)
{
    if (!transfer || transfer->GetType() != CUSBTransfer::TypeNone || transfer->GetSplitCount() < 1)
        return nullptr;
    CUSBSplit* split = transfer->GetSplitAt(0);
    if (!split || split->GetType() != CUSBSplit::TypePlain || split->GetTransactionCount() < 1)
        return nullptr;
    CUSBTransaction* transaction = split->GetTransactionAt(0);
    if (!transaction || transaction->GetType() != CUSBTransaction::TypeSingle)
        return nullptr;
    const CUSBPacket* packet = transaction->GetPacketAt(0);
    if (!packet || !packet->IsPacket() || !CUSBPacket::IsDataPid(packet->GetPid()))
        return nullptr;
    return transaction;
}

// What a worker gathers of one page: its entries in the order the walk
// meets them, with copies of their payloads (the page's items go when the
// visit ends).
struct SGatheredPage
{
    struct SItem
    {
        int block = 0;
        DWORD packet = 0;
        size_t offset = 0;
        DWORD length = 0;
    };
    std::vector<SItem> items;
    std::vector<BYTE> bytes;
};

} // namespace

SDataReportTrace DataReportTraceOf(CTraceViewerPane& pane, CDisplaySettings* settings)
{
    SDataReportTrace trace;
    trace.engine = pane.GetTraceEngine();
    trace.settings = settings;
    if (CViewerTransfersBorder* rows = pane.GetTraceRowWindow())
        trace.selection = rows->GetSelection();
    return trace;
}

const std::vector<int>& CDataReportBuilder::TransactionTypeOrder()
{
    static const std::vector<int> order = {0,  1,  2,  3,  4,  21, 22, 23, 5,  6,  7,  8,  9,  10, 11, 12,
                                           13, 14, 15, 16, 17, 18, 19, 24, 25, 26, 27, 29, 28, 30, 31, 20};
    return order;
}

void CDataReportBuilder::prepareReportSearch(CSearchPattern& criterion)
{
    // Every transaction type, in the search's order, carrying a data payload.
    criterion.m_bTransactionTypes = TRUE;
    const std::vector<int>& order = TransactionTypeOrder();
    for (size_t i = 0; i < criterion.m_transactionTypeSlots.size(); ++i)
        criterion.m_transactionTypeSlots[i] = order[i];
    criterion.m_bDeviceEndpointSearch = TRUE;
    criterion.m_nLevelMask = 15;
    criterion.m_bForward = TRUE;
}

CDataReportBuilder::CDataReportBuilder(CDataReportDoc& doc) : m_doc(doc) {}

bool CDataReportBuilder::stopped() const
{
    return m_doc.IsStopRequested() != FALSE;
}

void CDataReportBuilder::pump()
{
    m_doc.FlushReport();
    ++m_nPumps;
    platform::PumpBusy();
}

void CDataReportBuilder::linesAdded()
{
    if (m_linesAdded)
        m_linesAdded();
}

void CDataReportBuilder::endBusy()
{
    // Stop Report ended the busy state when it stopped the report.
    if (m_doc.IsStopRequested() && m_doc.IsComplete())
        return;
    if (m_endBusy)
        m_endBusy();
}

BOOL CDataReportBuilder::Build(BOOL, BYTE)
{
    if (m_doc.IsStopRequested())
        return TRUE;
    if (m_beginBusy)
        m_beginBusy();
    CTraceEngine* engine = m_trace.engine;
    if (!engine) {
        endBusy();
        return FALSE;
    }
    // The report covers every item, filtered out of the view or not.
    struct SFilteringBack
    {
        CDisplaySettings* settings;
        int value;
        ~SFilteringBack()
        {
            if (settings)
                settings->m_nViewerFiltering = value;
        }
    } filteringBack{m_trace.settings, m_trace.settings ? m_trace.settings->m_nViewerFiltering : 0};
    if (m_trace.settings)
        m_trace.settings->m_nViewerFiltering = 0;

    m_bSaved = engine->IsTraceSaved() != FALSE;
    m_nPumpInterval = m_bSaved ? kPumpInterval : 1;
    engine->ReleaseSearchPage();
    // Without its file the report has nowhere to go.
    if (!m_doc.OpenReportFile()) {
        m_doc.SetComplete(TRUE);
        endBusy();
        return FALSE;
    }
    m_doc.SetBuilding(TRUE);
    linesAdded();
    const BOOL built = m_doc.GetReportMode() == CDataReportDoc::ModeSelection ? buildSelection() : buildSearched();
    engine->ReleaseSearchPage();
    m_doc.FlushReport();
    m_doc.SetBuilding(FALSE);
    endBusy();
    // No more lines come, whichever way the build ended.
    m_doc.SetComplete(TRUE);
    linesAdded();
    return built && !stopped();
}

BOOL CDataReportBuilder::buildSelection()
{
    CTraceEngine& engine = *m_trace.engine;
    CTraceInventory* inventory = engine.GetInventory();
    if (!inventory)
        return TRUE;
    const int levels = m_trace.settings ? m_trace.settings->m_nVisibleLevels : 15;
    for (int a = 0; a < CDataReportDoc::kDeviceCount; ++a) {
        if (!inventory->IsAddressPresent(a))
            continue;
        for (int e = 0; e < 16; ++e) {
            if (!inventory->IsEndpointPresent(a, e))
                continue;
            bool newBlock = true;
            for (const viewer::SRowKey& row : m_trace.selection) {
                if (stopped())
                    return FALSE;
                // Only a row of the transfer level names a transfer.
                if (levels != 15 || row.index < 0)
                    continue;
                const SRowHold rowHold(engine, row.page);
                CUSBTransfer* transfer = engine.GetTransfer(row.page, row.index, CTraceEngine::HoldDataReport);
                for (int j = 0; transfer && j < transfer->GetSplitCount(); ++j) {
                    if (stopped())
                        return FALSE;
                    CUSBSplit* split = transfer->GetSplitAt(j);
                    for (int k = 0; split && k < split->GetTransactionCount(); ++k) {
                        if (stopped())
                            return FALSE;
                        CUSBTransaction* transaction = split->GetTransactionAt(k);
                        if (!transaction || transaction->GetFieldValue(4) != a || transaction->GetFieldValue(5) != e)
                            continue;
                        const ULONGLONG before = m_doc.GetWritePosition();
                        m_doc.AddTransaction(transaction, transactionPosition(row.page, row.index, j, k),
                                             newBlock ? TRUE : FALSE);
                        if (m_doc.GetWritePosition() != before) {
                            newBlock = false;
                            ++m_nReported;
                        }
                    }
                }
                engine.ReleasePage(row.page, CTraceEngine::HoldDataReport);
            }
        }
    }
    return TRUE;
}

BOOL CDataReportBuilder::buildSearched()
{
    CTraceEngine& engine = *m_trace.engine;
    // A trace the board still holds is searched by the board when it has a
    // search of its own, an endpoint at a time; the engine's page walk
    // serves otherwise.
    const bool board = !m_bSaved && engine.GetHardwareSearch();
    if (!board)
        return buildInOnePass();
    CTraceSearcher searcher;
    CSearchPattern& criterion = searcher.GetCriterion();
    prepareReportSearch(criterion);
    CTraceInventory* inventory = engine.GetInventory();
    const bool devicesOnly = m_doc.GetReportMode() == CDataReportDoc::ModeSelectedDevices;
    for (int a = 0; inventory && a < CDataReportDoc::kDeviceCount; ++a) {
        if (!inventory->IsAddressPresent(a) || (devicesOnly && !m_doc.IsDeviceSelected(a)))
            continue;
        for (int e = 0; e < 16; ++e) {
            if (!inventory->IsEndpointPresent(a, e))
                continue;
            criterion.m_strAddress.Format("%02X", a);
            char bits[5] = {static_cast<char>('0' + ((e >> 3) & 1)), static_cast<char>('0' + ((e >> 2) & 1)),
                            static_cast<char>('0' + ((e >> 1) & 1)), static_cast<char>('0' + (e & 1)), 0};
            criterion.m_strEndpoint = bits;
            criterion.m_nLastFoundOffset = -1;
            if (board && !engine.PrepareHardwareSearch(searcher))
                return FALSE;
            if (stopped())
                return FALSE;
            CTracePosition pos;
            toPageStart(pos, 0);
            engine.ReleaseSearchPage();
            CTransferList* list = nullptr;
            if (!engine.SearchPage(searcher, list, pos) || !list)
                continue;
            SRowHold rowHold(engine, pos.GetPage());
            bool newBlock = true;
            while (true) {
                criterion.m_pPage = list;
                bool done = false;
                while (!searcher.MatchItem(pos)) {
                    if (stopped())
                        return FALSE;
                    const int next = pos.GetPage() + 1;
                    if (next >= engine.GetPageCount()) {
                        done = true;
                        break;
                    }
                    if (!m_bSaved)
                        pump();
                    rowHold.Leave();
                    engine.ReleaseSearchPage();
                    toPageStart(pos, next);
                    criterion.m_nLastFoundOffset = -1;
                    list = nullptr;
                    if (!engine.SearchPage(searcher, list, pos) || !list) {
                        done = true;
                        break;
                    }
                    rowHold.Enter(pos.GetPage());
                    criterion.m_pPage = list;
                    if (!m_bSaved)
                        pump();
                    if (stopped())
                        return FALSE;
                }
                if (done)
                    break;
                if (stopped())
                    return FALSE;
                CUSBTransaction* transaction = transactionAt(*list, pos);
                if (transaction && transaction->GetType() != CUSBTransaction::TypeSingle) {
                    const ULONGLONG before = m_doc.GetWritePosition();
                    m_doc.AddTransaction(transaction, pos, newBlock ? TRUE : FALSE);
                    if (m_doc.GetWritePosition() != before) {
                        newBlock = false;
                        if (m_nReported++ % m_nPumpInterval == 0) {
                            pump();
                            if (m_doc.IsComplete())
                                return FALSE;
                            linesAdded();
                        }
                    }
                }
                criterion.m_nLastFoundOffset = -1;
            }
        }
    }
    engine.ReleaseSearchPage();
    return addErrantPackets();
}

void CDataReportBuilder::forEachLoneDataPacket(int p,
                                               const std::function<void(int transfer, CUSBTransaction*)>& take)
{
    CTraceEngine& engine = *m_trace.engine;
    if (!mayHoldErrantData(engine, p))
        return;
    const int n = engine.GetPageTransferCount(p);
    for (int i = 0; i < n; ++i)
        if (CUSBTransaction* transaction =
                loneDataPacketOf(engine.GetTransfer(p, i, CTraceEngine::HoldDataReport)))
            take(i, transaction);
    engine.ReleasePage(p, CTraceEngine::HoldDataReport);
}

BOOL CDataReportBuilder::addErrantPackets()
{
    CTraceEngine& engine = *m_trace.engine;
    bool first = true;
    const int pages = engine.GetPageCount();
    for (int p = 0; p < pages; ++p) {
        if (stopped())
            return FALSE;
        SRowHold rowHold(engine, p);
        forEachLoneDataPacket(p, [&](int i, CUSBTransaction* transaction) {
            const ULONGLONG before = m_doc.GetWritePosition();
            m_doc.AddTransaction(transaction, transactionPosition(p, i, 0, 0), first ? TRUE : FALSE);
            if (m_doc.GetWritePosition() != before) {
                first = false;
                ++m_nReported;
            }
        });
        if (p % kErrantPumpPages == 0) {
            pump();
            if (m_doc.IsComplete())
                return FALSE;
            linesAdded();
        }
    }
    return TRUE;
}

// Report all and report selected devices on a trace the engine walks page
// by page: every endpoint's transactions and the lone data packets are
// gathered in one walk, each page built once (a search per endpoint built
// every page once per endpoint), and written block by block when the walk
// ends. A stop keeps what was gathered up to it: each block then holds its
// endpoint's payloads up to where the walk stopped.
BOOL CDataReportBuilder::buildInOnePass()
{
    CTraceEngine& engine = *m_trace.engine;
    constexpr int kEndpoints = 16;
    constexpr int kLoneBlock = CDataReportDoc::kDeviceCount * kEndpoints;
    std::array<bool, kLoneBlock> wanted{};
    bool any = false;
    if (CTraceInventory* inventory = engine.GetInventory()) {
        const bool devicesOnly = m_doc.GetReportMode() == CDataReportDoc::ModeSelectedDevices;
        for (int a = 0; a < CDataReportDoc::kDeviceCount; ++a) {
            if (!inventory->IsAddressPresent(a) || (devicesOnly && !m_doc.IsDeviceSelected(a)))
                continue;
            for (int e = 0; e < kEndpoints; ++e)
                if (inventory->IsEndpointPresent(a, e))
                    any = wanted[static_cast<size_t>(a * kEndpoints + e)] = true;
        }
    }

    // Transactions of any address and endpoint.
    CTraceSearcher searcher;
    CSearchPattern& criterion = searcher.GetCriterion();
    prepareReportSearch(criterion);

    // Nearly every page holds a match: the pages are built one by one as
    // the walk reaches them, not first tested ahead on worker threads.
    struct SSearchThreadsBack
    {
        CTraceEngine& engine;
        int threads;
        ~SSearchThreadsBack() { engine.SetSearchThreads(threads); }
    } searchThreadsBack{engine, engine.GetSearchThreads()};
    engine.SetSearchThreads(CTraceEngine::kSearchPageByPage);
    // Each page's items are let go before the next page is built: their
    // memory serves the next page's items.
    CItemRecycling recycling;

    CDataReportSpool spool(m_doc.GetTempDir().str());
    const int pages = engine.GetPageCount();
    int loneFrom = 0;
    bool interrupted = false;
    // A saved trace: its pages are built on worker threads.
    const bool onWorkers = m_bSaved && engine.GetStore();
    if (onWorkers)
        interrupted = !gatherOnWorkers(wanted.data(), kLoneBlock, spool);
    // The lone packets of the pages up to `last`, in page order.
    auto gatherLone = [&](int last) {
        for (; loneFrom <= last && loneFrom < pages && !interrupted; ++loneFrom) {
            const int p = loneFrom;
            if (stopped()) {
                interrupted = true;
                return;
            }
            SRowHold rowHold(engine, p);
            forEachLoneDataPacket(p, [&](int i, CUSBTransaction* transaction) {
                int address = 0;
                int endpoint = 0;
                CDataReportSpool::SEntry entry;
                if (m_doc.DescribeTransaction(transaction, transactionPosition(p, i, 0, 0), address, endpoint, entry)) {
                    spool.Add(kLoneBlock, entry);
                    ++m_nReported;
                }
            });
            rowHold.Leave();
            if (p % kErrantPumpPages == 0) {
                pump();
                if (m_doc.IsComplete())
                    interrupted = true;
            }
        }
    };

    CTracePosition pos;
    toPageStart(pos, 0);
    engine.ReleaseSearchPage();
    CTransferList* list = nullptr;
    // The page being searched.
    SRowHold rowHold(engine, -1);
    if (!onWorkers && any && !stopped() && engine.SearchPage(searcher, list, pos) && list) {
        rowHold.Enter(pos.GetPage());
        gatherLone(pos.GetPage());
        while (!interrupted) {
            criterion.m_pPage = list;
            bool done = false;
            while (!interrupted && !searcher.MatchItem(pos)) {
                if (stopped()) {
                    interrupted = true;
                    break;
                }
                const int next = pos.GetPage() + 1;
                if (next >= pages) {
                    done = true;
                    break;
                }
                if (!m_bSaved)
                    pump();
                rowHold.Leave();
                engine.ReleaseSearchPage();
                toPageStart(pos, next);
                criterion.m_nLastFoundOffset = -1;
                list = nullptr;
                if (!engine.SearchPage(searcher, list, pos) || !list) {
                    done = true;
                    break;
                }
                rowHold.Enter(pos.GetPage());
                gatherLone(pos.GetPage());
                criterion.m_pPage = list;
                if (!m_bSaved)
                    pump();
                if (stopped())
                    interrupted = true;
            }
            if (done || interrupted || stopped()) {
                interrupted = interrupted || (!done && stopped());
                break;
            }
            CUSBTransaction* transaction = transactionAt(*list, pos);
            if (transaction && transaction->GetType() != CUSBTransaction::TypeSingle) {
                int address = 0;
                int endpoint = 0;
                CDataReportSpool::SEntry entry;
                if (m_doc.DescribeTransaction(transaction, pos, address, endpoint, entry) && address >= 0 &&
                    address < CDataReportDoc::kDeviceCount && endpoint >= 0 && endpoint < kEndpoints &&
                    wanted[static_cast<size_t>(address * kEndpoints + endpoint)]) {
                    spool.Add(address * kEndpoints + endpoint, entry);
                    if (m_nReported++ % m_nPumpInterval == 0) {
                        pump();
                        if (m_doc.IsComplete())
                            interrupted = true;
                    }
                }
            }
            criterion.m_nLastFoundOffset = -1;
        }
    }
    rowHold.Leave();
    engine.ReleaseSearchPage();
    if (!interrupted && !onWorkers)
        gatherLone(pages - 1);

    // The blocks in address and endpoint order, the lone packets last.
    int current = -1;
    spool.Replay([&](int block, const CDataReportSpool::SEntry& entry) {
        const bool lone = block == kLoneBlock;
        m_doc.AddEntry(lone ? -1 : block / kEndpoints, lone ? -1 : block % kEndpoints, entry,
                       block != current ? TRUE : FALSE);
        current = block;
        return true;
    });
    linesAdded();
    return interrupted || stopped() ? FALSE : TRUE;
}

BOOL CDataReportBuilder::gatherOnWorkers(const bool* wanted, int loneBlock, CDataReportSpool& spool)
{
    CTraceEngine& engine = *m_trace.engine;
    CTraceStore& store = *engine.GetStore();
    const int pages = engine.GetPageCount();
    constexpr int kEndpoints = 16;
    // Read here, before the workers start: the rows of each page at the
    // packet level, and which pages may hold lone data packets.
    std::vector<int> rows(static_cast<size_t>(std::max(pages, 0)));
    std::vector<char> errant(rows.size());
    for (int p = 0; p < pages; ++p) {
        rows[static_cast<size_t>(p)] = engine.GetPageRowCount(p);
        errant[static_cast<size_t>(p)] = mayHoldErrantData(engine, p) ? 1 : 0;
    }
    // Entries name their data packet's row when the report converts
    // positions (as the document does for the entries it is handed).
    IDataReportSource* source = m_doc.GetSource();
    const bool packetRows = source && source->GetLevelNavigator();

    std::mutex lock;
    std::map<int, SGatheredPage> ready;
    // On a worker (or here, for a page in memory): what the report's search
    // finds in the page, then its lone data packets.
    auto visit = [&](int p, CTransferList& list) {
        SGatheredPage gathered;
        auto add = [&](int block, CUSBTransaction* transaction) {
            int n = 0;
            const BYTE* data = transaction->GetData(n);
            if (!data || n <= 0)
                return;
            int index = -1;
            transaction->FindDataPid(&index);
            DWORD packet = static_cast<DWORD>(index);
            if (packetRows) {
                // The row of the packet in the page's time order, as the
                // navigator finds it.
                list.BuildPacketList();
                const int row = list.FindPacketByTime(transaction->GetPacketAt(index));
                if (row >= 0 && row < rows[static_cast<size_t>(p)])
                    packet = static_cast<DWORD>(row);
            }
            gathered.items.push_back({block, packet, gathered.bytes.size(), static_cast<DWORD>(n)});
            gathered.bytes.insert(gathered.bytes.end(), data, data + n);
        };
        CTraceSearcher searcher;
        CSearchPattern& criterion = searcher.GetCriterion();
        prepareReportSearch(criterion);
        criterion.m_pPage = &list;
        CTracePosition pos;
        toPageStart(pos, p);
        while (searcher.MatchItem(pos)) {
            CUSBTransaction* transaction = transactionAt(list, pos);
            if (transaction && transaction->GetType() != CUSBTransaction::TypeSingle) {
                const int address = transaction->GetFieldValue(4);
                const int endpoint = transaction->GetFieldValue(5);
                if (address >= 0 && address < CDataReportDoc::kDeviceCount && endpoint >= 0 &&
                    endpoint < kEndpoints && wanted[address * kEndpoints + endpoint])
                    add(address * kEndpoints + endpoint, transaction);
            }
            criterion.m_nLastFoundOffset = -1;
        }
        if (errant[static_cast<size_t>(p)])
            for (int i = 0; i < list.GetCount(); ++i)
                if (CUSBTransaction* transaction = loneDataPacketOf(list.GetAt(i)))
                    add(loneBlock, transaction);
        std::lock_guard guard(lock);
        ready.emplace(p, std::move(gathered));
    };

    // Here: the pages finished so far, in page order, into the spool.
    int next = 0;
    bool interrupted = false;
    auto take = [&] {
        while (!interrupted) {
            SGatheredPage page;
            {
                std::lock_guard guard(lock);
                const auto it = ready.find(next);
                if (it == ready.end())
                    break;
                page = std::move(it->second);
                ready.erase(it);
            }
            for (const SGatheredPage::SItem& item : page.items) {
                CDataReportSpool::SEntry entry;
                entry.page = static_cast<DWORD>(next);
                entry.packet = item.packet;
                entry.data = page.bytes.data() + item.offset;
                entry.length = item.length;
                spool.Add(item.block, entry);
                if (m_nReported++ % m_nPumpInterval == 0) {
                    pump();
                    if (m_doc.IsComplete())
                        interrupted = true;
                }
            }
            if (++next % kErrantPumpPages == 0) {
                pump();
                if (m_doc.IsComplete())
                    interrupted = true;
            }
            if (stopped())
                interrupted = true;
        }
        return !interrupted;
    };
    if (stopped())
        return FALSE;
    store.WalkPages(0, pages - 1, 0, visit, [&](int, int) { return take(); });
    take();
    return !interrupted && next >= pages;
}
