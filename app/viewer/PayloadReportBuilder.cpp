/*
 * Fills a payload report with the data bytes of the transactions the user chose by address,
 * endpoint, token and handshake, within an optional range. Run keeps a fixed order: save the
 * trace, mark which combinations occur, show the chooser, read the range, then count and walk the
 * pages. markAvailable picks the source of page facts, content indexes or statistics, and the page
 * test later reads the same one to skip pages. walkPage reads a page through the store or through
 * its built items, and both ways end in addPayload, which makes the final selection.
 */
#include "app/viewer/PayloadReportBuilder.h"

#include "app/capture/PageContentIndex.h"
#include "app/capture/PageTransactionWalk.h"
#include "app/capture/StatisticsCollection.h"
#include "app/capture/TraceInventory.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/model/ItemPools.h"
#include "app/model/ItemRecycling.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/reports/DataReportRangeChoice.h"
#include "app/tracedoc/NCXTransfers.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TraceStatistics.h"
#include "app/tracedoc/TransfersDoc.h"
#include "payloadreport/DataReportEngine.h"
#include "payloadreport/TallyraDoc.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <algorithm>
#include <utility>

namespace payloadreport {

// A bad address or endpoint gives the whole default combination, not a default for one field, so
// data outside transactions lands in a single place. Within the limits an unknown token kind
// becomes 4: address 5, endpoint 1 and kind 7 give 5, 1 and 4.
SCombination CombinationOf(int address, int endpoint, int tokenKind, int handshakePid)
{
    SCombination c;
    if (address < 0 || address > 127 || endpoint < 0 || endpoint > 15)
        return c;  // outside transactions: 128, 16, 4, 6
    c.address = static_cast<BYTE>(address);
    c.endpoint = static_cast<BYTE>(endpoint);
    c.tokenKind = static_cast<BYTE>(tokenKind >= 0 && tokenKind < 4 ? tokenKind : 4);
    c.handshakeKind = CPageContentIndex::HandshakeKind(handshakePid);
    return c;
}

CString ReportPathOf(const CString& samplePath)
{
    // Counts on a three-letter extension: "run.abc" becomes "run.rpt". A path shorter than three
    // characters gives just "rpt".
    const int keep = std::max(0, samplePath.GetLength() - 3);
    return samplePath.Left(keep) + "rpt";
}

} // namespace payloadreport

namespace {

using payloadreport::CombinationOf;
using payloadreport::SCombination;

bool payloadIsDataPid(int pid)
{
    // The USB data PIDs DATA0, DATA1, DATA2 and MDATA, in that order. Callers mask off the upper
    // nibble first.
    return pid == 3 || pid == 11 || pid == 7 || pid == 15;
}

// The combination a statistics record of a transaction stands for; a
// record without an address or endpoint counts only when it carries data
// (a lone data packet), as the content index files those.
bool payloadStatisticCombination(const CTransactionStatistic& record, SCombination& c)
{
    const int address = record.GetDeviceAddress();
    const int endpoint = record.GetEndpoint();
    // c stays as it was when the address or endpoint is out of range. Whether a page has data
    // outside transactions is worked out by payloadLoneData instead.
    if (address > 127 || endpoint > 15)
        return false;
    c = CombinationOf(address, endpoint, record.GetTokenKind(),
                      record.GetHandshake() == 255 ? 0 : record.GetHandshake());
    return true;
}

// Whether a page's statistics count more data packets than transactions
// with data: data packets outside transactions, which the report files
// under address 128 and endpoint 16.
bool payloadLoneData(const CStatisticsCollection& page)
{
    ULONGLONG packets = 0;
    for (int i = 0; i < page.GetPacketCount(); ++i)
        if (payloadIsDataPid(page.GetPacketAt(i)->GetPid() & 0xF))
            packets += page.GetPacketAt(i)->GetCount();
    ULONGLONG transactions = 0;
    for (int i = 0; i < page.GetTransactionCount(); ++i) {
        const CTransactionStatistic& record = *page.GetTransactionAt(i);
        if (record.HasData() && record.GetDeviceAddress() <= 127 && record.GetEndpoint() <= 15)
            transactions += record.GetCount();
    }
    // Only totals are compared: 10 data packets against 8 transactions with data mean that some
    // data stands alone.
    return packets > transactions;
}

bool payloadSelected(const CDataReportRangeChoice& choice, const SCombination& c)
{
    return choice.IsSelected(c.address, c.endpoint, c.tokenKind, c.handshakeKind) != 0;
}

// Whether (transfer, split, transaction) lies at or after a start position
// naming an item at the transfer, split or transaction level of its page.
bool payloadAtOrAfter(const CTracePosition& start, int t, int s, int x)
{
    // Compares transfer, then split, then transaction; a negative index in the start takes in the
    // whole item above it. For start 4, 1, 2 the item 4, 1, 1 is out, while 4, 2, 0 and 5, 0, 0
    // are in. Comparing the page is left to the caller.
    if (t != start.GetTransferIndex())
        return t > start.GetTransferIndex();
    if (start.GetSplitIndex() < 0)
        return true;
    if (s != start.GetSplitIndex())
        return s > start.GetSplitIndex();
    return start.GetTransactionIndex() < 0 || x >= start.GetTransactionIndex();
}

// The mirror of payloadAtOrAfter, with the end itself included: an end naming only transfer 4
// takes in that transfer's last transaction too.
bool payloadAtOrBefore(const CTracePosition& end, int t, int s, int x)
{
    if (t != end.GetTransferIndex())
        return t < end.GetTransferIndex();
    if (end.GetSplitIndex() < 0)
        return true;
    if (s != end.GetSplitIndex())
        return s < end.GetSplitIndex();
    return end.GetTransactionIndex() < 0 || x <= end.GetTransactionIndex();
}

CString payloadCursorName(int cursor)
{
    return cursor >= 0 && cursor < 3 ? datareportrange::kCursorNames[static_cast<size_t>(cursor)] : "";
}

CString payloadLevelName(int level)
{
    return level >= 0 && level < datareportrange::kLevels ? datareportrange::kLevelNames[static_cast<size_t>(level)]
                                                          : "";
}

} // namespace

CPayloadReportBuilder::CPayloadReportBuilder()
{
    m_start.Reset();
    m_end.Reset();
}

CPayloadReportBuilder::~CPayloadReportBuilder() = default;

// Keeps plain pointers, so the engine, trace and report have to outlive the builder's use of them.
// Run returns FALSE until this was called and a chooser is set.
void CPayloadReportBuilder::Setup(CTraceEngine& engine, CTransfersDoc& trace, CTallyraDoc& report)
{
    m_pEngine = &engine;
    m_pTrace = &trace;
    m_pReport = &report;
}

// False ends Run before the chooser is shown. A saver, when set, replaces the document's own save;
// without one the document must already have a file name, as none is asked for here.
bool CPayloadReportBuilder::saveFirst()
{
    if (m_pEngine->IsTraceSaved())
        return true;
    if (AfxMessageBox(payloadreport::kSaveFirstQuestion, MB_OKCANCEL) != IDOK)
        return false;
    if (m_saver)
        return m_saver();
    const wxString path = m_pTrace->GetFilename();
    return !path.empty() && m_pTrace->OnSaveDocument(path);
}

bool CPayloadReportBuilder::markAvailable()
{
    CDataReportRangeChoice& choice = *m_pChoice;
    CTraceStore* store = m_pEngine->GetStore();
    const int pages = m_pEngine->GetPageCount();
    CTraceInventory& inventory = m_pTrace->GetInventory();
    // Without a store held by the board, or when its indexes cannot be built, the statistics below
    // are used instead. The flag is kept for storePageHasSelectedPayload, which has to read the
    // source that was filled here.
    m_bContentIndex = store && store->IsHeldByBoard() && inventory.BuildPageContentIndexes(store);
    if (m_bContentIndex) {
        for (int p = 0; p < pages; ++p) {
            const CPageContentIndex* index = inventory.GetPageContentIndex(p);
            for (int a = 0; index && a < index->GetCount(); ++a) {
                const CContentAddressRecord* address = index->GetAt(a);
                for (int e = 0; e < address->GetCount(); ++e) {
                    const CContentEndpointRecord* endpoint = address->GetAt(e);
                    for (BYTE kind : endpoint->GetHandshakeKinds())
                        choice.SetPresent(address->GetAddress(), endpoint->GetEndpoint(), endpoint->GetTokenKind(),
                                          kind, 1);
                }
            }
        }
        return true;
    }
    CTraceStatistics& statistics = m_pTrace->GetStatistics();
    statistics.SetTraceEngine(m_pEngine);
    if (!statistics.Build(nullptr, nullptr, payloadreport::kAnalyzingText, TRUE))
        return false;
    for (int p = 0; p < statistics.GetPageCount(); ++p) {
        const CStatisticsCollection* page = statistics.GetPage(p);
        for (int i = 0; page && i < page->GetTransactionCount(); ++i) {
            SCombination c;
            if (payloadStatisticCombination(*page->GetTransactionAt(i), c))
                choice.SetPresent(c.address, c.endpoint, c.tokenKind, c.handshakeKind, 1);
        }
        if (page && payloadLoneData(*page)) {
            // The default combination is also what CombinationOf gives for data outside
            // transactions, so the mark set here and the test in addPayload agree.
            const SCombination lone;
            choice.SetPresent(lone.address, lone.endpoint, lone.tokenKind, lone.handshakeKind, 1);
        }
    }
    return true;
}

bool CPayloadReportBuilder::readRange()
{
    const CDataReportRangeChoice& choice = *m_pChoice;
    CTraceNavigator& navigator = m_pTrace->GetNavigator();
    m_start.Reset();
    m_end.Reset();
    CString text;
    switch (choice.GetRangeMode()) {
    case datareportrange::kNumberRange: {
        const int fromLevel = choice.GetLevelChoice(true);
        const int toLevel = choice.GetLevelChoice(false);
        const int from = static_cast<int>(choice.GetItemNumber(true));
        const int to = static_cast<int>(choice.GetItemNumber(false));
        // Both ends are looked up before either is tested, so that one message can name two
        // invalid numbers.
        m_pEngine->PositionFromNumber(m_start, fromLevel, from, 15);
        m_pEngine->PositionFromNumber(m_end, toLevel, to, 15);
        if (m_start.IsNull())
            text.Format("Invalid start %s number %d", payloadLevelName(fromLevel).c_str(), from);
        if (m_end.IsNull()) {
            CString second;
            second.Format("Invalid end %s number %d", payloadLevelName(toLevel).c_str(), to);
            text = text.IsEmpty() ? second : text + " and \t\n" + second;
        }
        if (m_bFiltered) {
            if (!m_start.IsNull())
                m_start.SetLevelMask(CTraceEngine::kMaskZuv);
            if (!m_end.IsNull())
                m_end.SetLevelMask(CTraceEngine::kMaskZuv);
        }
        break;
    }
    case datareportrange::kCursorRange: {
        CTracePosition* cursors[3] = {navigator.GetTriggerCursor(), navigator.GetXCursor(), navigator.GetYCursor()};
        const int from = choice.GetCursorChoice(true);
        const int to = choice.GetCursorChoice(false);
        // The bounds are tested first in each line, which keeps the array access within the three
        // cursors.
        const bool fromHidden = from < 0 || from > 2 || cursors[from]->IsNull();
        const bool toHidden = to < 0 || to > 2 || cursors[to]->IsNull();
        if (fromHidden && toHidden)
            text.Format("%s and %s are hidden", payloadCursorName(from).c_str(), payloadCursorName(to).c_str());
        else if (fromHidden || toHidden)
            text.Format("%s is hidden", payloadCursorName(fromHidden ? from : to).c_str());
        else if (m_bFiltered) {
            // The cursors name the view's items already.
            m_start = *cursors[from];
            m_end = *cursors[to];
            m_start.SetLevelMask(CTraceEngine::kMaskZuv);
            m_end.SetLevelMask(CTraceEngine::kMaskZuv);
        } else {
            navigator.ConvertLevel(m_start, *cursors[from], 15);
            navigator.ConvertLevel(m_end, *cursors[to], 15);
        }
        break;
    }
    default:
        break;
    }
    if (!text.IsEmpty()) {
        AfxMessageBox(text, MB_OK);
        return false;
    }
    // Run goes from the start page up to the end page, so a range given backward, say from page 9
    // to page 4, would otherwise cover nothing. When no range was chosen both positions stay null
    // and the whole trace is taken.
    if (!m_start.IsNull() && !m_end.IsNull() && m_start > m_end)
        std::swap(m_start, m_end);
    return true;
}

// Lets Run skip a page without reading its items. TRUE may still yield nothing, as addPayload
// tests each transaction, but FALSE drops the page from the report. covered is the page's weight
// in the progress: 1 for a store page, 4 for a view page that spans store pages 5 to 8.
BOOL CPayloadReportBuilder::PageHasSelectedPayload(int page, int& covered) const
{
    covered = 1;
    if (!m_pChoice || !m_pEngine || !m_pTrace)
        return FALSE;
    if (!m_bFiltered)
        return storePageHasSelectedPayload(page);
    const CNCXTransfer* view = m_pEngine->GetZuvPage(page);
    if (!view)
        return FALSE;
    const int first = view->m_nFirstStorePage;
    const int last = view->m_nLastStorePage;
    covered = std::max(1, last - first + 1);
    for (int s = std::max(0, first); s <= last; ++s)
        if (storePageHasSelectedPayload(s))
            return TRUE;
    return FALSE;
}

BOOL CPayloadReportBuilder::storePageHasSelectedPayload(int page) const
{
    const CDataReportRangeChoice& choice = *m_pChoice;
    if (m_bContentIndex) {
        const CPageContentIndex* index = m_pTrace->GetInventory().GetPageContentIndex(page);
        if (!index || !index->HasData())
            return FALSE;
        for (int a = 0; a < index->GetCount(); ++a) {
            const CContentAddressRecord* address = index->GetAt(a);
            // Data outside transactions lets the page through whatever was chosen; addPayload
            // still drops it when that combination is not selected.
            if (address->GetAddress() == CPageContentIndex::kOutsideAddress)
                return TRUE;
            for (int e = 0; e < address->GetCount(); ++e) {
                const CContentEndpointRecord* endpoint = address->GetAt(e);
                for (BYTE kind : endpoint->GetHandshakeKinds())
                    if (choice.IsSelected(address->GetAddress(), endpoint->GetEndpoint(), endpoint->GetTokenKind(),
                                          kind))
                        return TRUE;
            }
        }
        return FALSE;
    }
    const CStatisticsCollection* statistics = m_pTrace->GetStatistics().GetPage(page);
    if (!statistics)
        return FALSE;
    // Transaction records also stand for transactions without data, so a page with no data packet
    // is ruled out before they are compared with the choice.
    bool data = false;
    for (int i = 0; i < statistics->GetPacketCount() && !data; ++i)
        data = payloadIsDataPid(statistics->GetPacketAt(i)->GetPid() & 0xF);
    if (!data)
        return FALSE;
    if (payloadLoneData(*statistics) && payloadSelected(choice, SCombination()))
        return TRUE;
    for (int i = 0; i < statistics->GetTransactionCount(); ++i) {
        SCombination c;
        if (payloadStatisticCombination(*statistics->GetTransactionAt(i), c) && payloadSelected(choice, c))
            return TRUE;
    }
    return FALSE;
}

// bytes is a callable that sets the length and returns the data. It is asked only after the
// combination has passed the choice, so nothing is fetched for unselected transactions. Null or
// empty data adds nothing.
template <class Bytes>
void CPayloadReportBuilder::addPayload(int address, int endpoint, int handshakePid, int type, int transferNumber,
                                       int captionNumber, Bytes&& bytes)
{
    const SCombination c = CombinationOf(address, endpoint, TransactionTypeTokenKind(type), handshakePid);
    if (!payloadSelected(*m_pChoice, c))
        return;
    int length = 0;
    const BYTE* data = bytes(length);
    if (!data || length <= 0)
        return;
    CDWordArray params;
    params.SetSize(3);
    // The report gets the address and endpoint as passed in, not those of c: an address of -1 is
    // stored as 0xFFFFFFFF, while the choice was asked about 128.
    params[0] = static_cast<DWORD>(address);
    params[1] = static_cast<DWORD>(endpoint);
    // The direction stays -1 without an address and is 3 for endpoint 0 whatever the type; other
    // endpoints take it from the transaction's type.
    int direction = -1;
    if (address >= 0)
        direction = endpoint == 0 ? 3 : TransactionTypeDirection(type);
    params[2] = static_cast<DWORD>(direction);
    CDWordArray subParams;
    subParams.SetSize(4);
    subParams[0] = static_cast<DWORD>(transferNumber);
    subParams[1] = static_cast<DWORD>(captionNumber);
    subParams[2] = static_cast<DWORD>(handshakePid);
    subParams[3] = static_cast<DWORD>(type);
    m_pReport->AddDataPayLoad(params, subParams, data, static_cast<DWORD>(length));
}

void CPayloadReportBuilder::addTransaction(CUSBTransaction& transaction, int transferNumber)
{
    // Most transactions carry no data: asked first, before all the facts.
    if (!transaction.HasDataPacket())
        return;
    STransactionFacts facts;
    transaction.GetFacts(facts);
    if (!facts.hasData)
        return;
    addPayload(facts.address, facts.endpoint, facts.handshakePid, transaction.GetType(), transferNumber,
               transaction.GetCaptionNumber(), [&](int& length) { return transaction.GetData(length); });
}

// Reads a page without building its items. After false, walkPage reads the page again through its
// items, so false has to mean that no payload was added, or data would be in the report twice.
bool CPayloadReportBuilder::walkStoredTransactions(int page)
{
    CTraceStore* store = m_pEngine->GetStore();
    if (!store)
        return false;
    if (!m_pWalk)
        m_pWalk = std::make_unique<CPageTransactionWalk>();
    // The limits apply on the first and last page of the range only; pages between them are taken
    // whole. A range within one page has both limits on it.
    const bool onStart = !m_start.IsNull() && page == m_start.GetPage();
    const bool onEnd = !m_end.IsNull() && page == m_end.GetPage();
    constexpr BYTE kNone = CTransactionRecognizer::kNone;
    return store->WalkPageTransactions(page, *m_pWalk, [&](const STransactionVisit& v) {
        const CTransactionRecognizer::SFacts& facts = *v.facts;
        if (facts.data == kNone)
            return;
        if (onStart && !payloadAtOrAfter(m_start, v.transfer, v.split, v.transaction))
            return;
        if (onEnd && !payloadAtOrBefore(m_end, v.transfer, v.split, v.transaction))
            return;
        // kNone for the address or endpoint becomes -1, which CombinationOf turns into the
        // combination for data outside transactions.
        addPayload(facts.address == kNone ? -1 : facts.address, facts.endpoint == kNone ? -1 : facts.endpoint,
                   facts.handshake, facts.type, v.transferNumber, v.captionNumber,
                   [&](int& length) { return m_pWalk->GetPayload(v, length); });
    }) != FALSE;
}

void CPayloadReportBuilder::walkPage(int page)
{
    // A store page not in memory is read through its transactions alone;
    // one the viewer holds built, and the pages of the non-control transfer
    // view, through their items.
    if (!m_bFiltered && walkStoredTransactions(page))
        return;
    // The page is asked for under HoldDataReport, and the release object in Run lets it go under
    // the same hold. The page number counts view pages in the filtered view and store pages
    // otherwise.
    CTransferList* list = m_bFiltered ? m_pEngine->LoadZuvPageTransient(page, CTraceEngine::HoldDataReport)
                                      : m_pEngine->GetPageTransfers(page, CTraceEngine::HoldDataReport, FALSE);
    if (!list)
        return;
    const bool onStart = !m_start.IsNull() && page == m_start.GetPage();
    const bool onEnd = !m_end.IsNull() && page == m_end.GetPage();
    for (int t = 0; t < list->GetCount(); ++t) {
        // Passes over whole transfers early; the finer limits within the first and last transfer
        // are tested in the inner loop.
        if (onStart && t < m_start.GetTransferIndex())
            continue;
        if (onEnd && t > m_end.GetTransferIndex())
            break;
        CUSBTransfer* transfer = list->GetAt(t);
        const int number = transfer->GetType() == 4 ? -1 : transfer->GetNumber();
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            CUSBSplit* split = transfer->GetSplitAt(s);
            for (int x = 0; x < split->GetTransactionCount(); ++x) {
                if (onStart && !payloadAtOrAfter(m_start, t, s, x))
                    continue;
                if (onEnd && !payloadAtOrBefore(m_end, t, s, x))
                    continue;
                addTransaction(*split->GetTransactionAt(x), number);
            }
        }
    }
}

// TRUE means that the walk reached its end, even when no page matched. A refused step, a cancel or
// a full report file gives FALSE. The view flag and a fresh choice are set first because later
// steps read both.
BOOL CPayloadReportBuilder::Run()
{
    if (!m_pEngine || !m_pTrace || !m_pReport || !m_chooser)
        return FALSE;
    m_bFiltered = m_pEngine->IsZuvViewActive() != FALSE;
    m_pChoice = std::make_unique<CDataReportRangeChoice>();
    if (!saveFirst())
        return FALSE;
    if (!markAvailable())
        return FALSE;
    CDataReportRangeChoice& choice = *m_pChoice;
    // Counts and cursors go into the choice before the chooser gets it. A negative count is passed
    // as 0.
    for (int level = 0; level < datareportrange::kLevels; ++level)
        choice.SetLevelCount(level, std::max(0, m_pEngine->GetItemCount(level)));
    CTraceNavigator& navigator = m_pTrace->GetNavigator();
    choice.SetCursorsAvailable(!navigator.GetXCursor()->IsNull(), !navigator.GetYCursor()->IsNull(),
                               !navigator.GetTriggerCursor()->IsNull());
    if (!m_chooser(choice))
        return FALSE;
    if (!readRange())
        return FALSE;

    int first = 0;
    int last = (m_bFiltered ? m_pEngine->GetZuvPageCount() : m_pEngine->GetPageCount()) - 1;
    // Both ends must be set to narrow the pages. With no pages at all last is -1, so neither loop
    // runs and the report is finished with nothing added.
    if (!m_start.IsNull() && !m_end.IsNull()) {
        first = m_start.GetPage();
        last = m_end.GetPage();
    }
    // A first pass adds up the weights to give the progress its total. The walk below repeats the
    // same test and weights, so pages of weight 4, 4 and 2 bring done to 10, the total.
    int total = 0;
    for (int p = first; p <= last; ++p) {
        int covered = 0;
        if (PageHasSelectedPayload(p, covered))
            total += covered;
    }
    std::unique_ptr<platform::IProgress> progress;
    if (total > payloadreport::kProgressAbovePages)
        progress = platform::OpenProgress({payloadreport::kPreparingText, static_cast<UINT>(total), true});
    // The report reads each page's items once and counts nothing: the pages
    // it builds go without their flat facts (and go again after use).
    struct SNoFacts
    {
        CTraceStore* store;
        bool was;
        // Puts back the setting that was found, not simply true, on each way out of Run, including
        // the early returns and an exception.
        ~SNoFacts()
        {
            if (store)
                store->SetPagesBuildFacts(was);
        }
    } noFacts{m_pEngine->GetStore(), m_pEngine->GetStore() ? m_pEngine->GetStore()->PagesBuildFacts() : true};
    if (noFacts.store)
        noFacts.store->SetPagesBuildFacts(false);
    // Each page is let go before the next is built: the next one's items
    // take the memory of the last one's, still in the processor's cache,
    // and their lists the room of the last one's lists.
    const CItemBlockCaches caches(true);
    // Both objects have to last for the whole walk, so they stand outside the loop. They go in
    // reverse order at the end, the recycling before the block caches.
    const CItemRecycling recycling;
    try {
        int done = 0;
        for (int p = first; p <= last && total > 0; ++p) {
            int covered = 0;
            if (!PageHasSelectedPayload(p, covered))
                continue;
            done += covered;
            // A view page lets go of its store pages with it.
            struct SPageRelease
            {
                // The object is made after the page test, so a skipped page is not released. It
                // ends with each pass of the loop, which lets the page go before the next one, on
                // a cancel and when an exception leaves the loop.
                CTraceEngine* engine;
                int page;
                bool view;
                ~SPageRelease()
                {
                    if (view)
                        engine->UnloadZuvPage(page, CTraceEngine::HoldDataReport);
                    else
                        engine->ReleasePage(page, CTraceEngine::HoldDataReport);
                }
            } release{m_pEngine, p, m_bFiltered};
            walkPage(p);
            if (progress && done % 20 != 0) {
                platform::PumpBusy();
                progress->SetPos(static_cast<UINT>(done));
                platform::PumpBusy();
                if (progress->IsCancelled()) {
                    progress->Close();
                    // A cancelled report is finished too, with the payloads added so far; FALSE
                    // tells the caller that the walk did not reach its end.
                    m_pReport->Finish();
                    return FALSE;
                }
            }
        }
    } catch (const CReportSizeException& e) {
        // The report file cannot pass 4 GB: what was added so far stays.
        if (progress)
            progress->Close();
        // The page being read has already been released when the handler runs. The report is
        // finished before the message box, so it does not stay open while the user reads.
        m_pReport->Finish();
        AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_pReport->Finish();
    if (progress)
        progress->Close();
    return TRUE;
}
