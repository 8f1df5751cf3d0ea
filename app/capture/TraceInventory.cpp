/*
 * Answers what a trace holds (addresses, endpoints, speeds, PIDs, types, events, errors) and
 * gathers the data behind the answers. A presence query typically asks a finished delegate
 * collection first, then the merged page statistics once they are complete, and until then the bit
 * masks of the merged summary. FillFromPages supplies that data: it lists endpoints from the item
 * words, merges the summaries the pages carry and builds pages when those say nothing. Page flags
 * record whose statistics have been merged and so decide which source a query uses. Endpoint
 * tables and content indexes are made separately, on request, and kept until removed.
 */
#include "app/capture/TraceInventory.h"

#include "app/capture/PageMemoryDecoder.h"
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/StatisticsCollection.h"
#include "app/capture/StatisticsSource.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/model/EndpointTable.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/Progress.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Transaction types of each direction.
constexpr int kInTypes[] = {2, 0, 6, 8, 10, 13, 15, 17, 21, 24, 25};
// listEndpoint tests against kInTypes alone, so a type outside that list, SETUP types included, is
// entered without the IN bit.
constexpr int kOutTypes[] = {3, 1, 7, 9, 11, 14, 16, 18, 22, 26, 27};
constexpr int kSetupTypes[] = {4, 12, 19, 23};
constexpr int kPlainTypes[] = {0, 1, 2, 3, 4, 5};

// The NAK PID of USB, passed as the handshake to match when a delegate collection is asked for
// NAKed transactions.
constexpr int kNakPid = 10;

// Gives GetEndpointList something to return by reference for an address out of range; being
// static, it outlives the call.
const CByteArray& emptyList()
{
    static const CByteArray empty;
    return empty;
}

} // namespace

CTraceInventory::CTraceInventory() = default;

// The endpoint tables are held as raw pointers owned by this object, so they are deleted here by
// hand.
CTraceInventory::~CTraceInventory()
{
    RemoveEndpointTables();
}

// Null until the delegate's collection is complete, which makes callers fall through to the
// inventory's own data. It is asked again on each query, so answers move over to the collection as
// soon as it finishes.
const CStatisticsCollection* CTraceInventory::readyDelegate() const
{
    if (m_pDelegate && m_pDelegate->IsComplete())
        return m_pDelegate->GetTotalStatistics();
    return nullptr;
}

// Decides whether a query may trust the statistics or has to use the summary. With three pages of
// which two are flagged the answer is FALSE; a trace of no page or one page counts as complete
// whatever its flag says.
BOOL CTraceInventory::HasCompleteStatistics() const
{
    if (readyDelegate())
        return TRUE;
    if (m_bStatisticsOnly == 1)
        return FALSE;
    if (m_pageFlags.GetSize() < 2)
        return TRUE;
    return m_nPagesFlagged == m_pageFlags.GetSize() ? TRUE : FALSE;
}

// --- queries --------------------------------------------------------------------------------

BOOL CTraceInventory::IsAddressPresent(int address) const
{
    if (const CStatisticsCollection* total = readyDelegate())
        return total->HasRecordKey4(address);
    if (HasCompleteStatistics())
        return m_statistics.IsAddressPresent(address);
    return m_summary.IsAddressSet(address);
}

// Without a delegate the address is checked first, then its list is searched with the direction
// bit masked off, so an IN or an OUT entry is enough.
BOOL CTraceInventory::IsEndpointPresent(int address, int endpoint) const
{
    if (const CStatisticsCollection* total = readyDelegate())
        return total->HasRecordKey45(address, endpoint);
    if (!IsAddressPresent(address))
        return FALSE;
    for (BYTE entry : GetEndpointList(address)) {
        if ((entry & 0x0F) == endpoint)
            return TRUE;
    }
    return FALSE;
}

// Kind 1 looks for endpoint 0 in either direction and ignores the endpoint argument; kinds 2 and 3
// look for that endpoint as IN and as OUT. An address of kAddressCount or more stands for any
// address: the collection gets -1 for it, and the lists are searched from the first to the last.
BOOL CTraceInventory::IsEndpointDirectionPresent(int address, int endpoint, int kind) const
{
    if (const CStatisticsCollection* total = readyDelegate())
        return total->HasRecordKey45_8(address >= kAddressCount ? -1 : address, endpoint, kind);
    if (address < 0)
        return FALSE;
    const int first = address >= kAddressCount ? 0 : address;
    const int last = address >= kAddressCount ? kAddressCount - 1 : address;
    for (int a = first; a <= last; ++a) {
        for (BYTE entry : m_endpointLists[a]) {
            const int ep = entry & 0x0F;
            const bool in = (entry & kEndpointIn) != 0;
            switch (kind) {
            case 1:
                if (ep == 0)
                    return TRUE;
                break;
            case 2:
                if (ep == endpoint && in)
                    return TRUE;
                break;
            case 3:
                if (ep == endpoint && !in)
                    return TRUE;
                break;
            default:
                break;
            }
        }
    }
    return FALSE;
}

BOOL CTraceInventory::IsSpeedPresent(int speed) const
{
    if (const CStatisticsCollection* total = readyDelegate())
        return total->HasSpeed(speed);
    if (HasCompleteStatistics())
        return m_statistics.IsSpeedPresent(speed);
    // The summary has bits for speeds 0 to 2 only; the range check also keeps the shift below from
    // being negative or too wide.
    if (speed < 0 || speed > 2)
        return FALSE;
    return (m_summary.GetSpeeds() >> speed) & 1u ? TRUE : FALSE;
}

BOOL CTraceInventory::IsPortPresent(int port) const
{
    if (const CStatisticsCollection* total = readyDelegate()) {
        if (total->HasPortTraffic(port))
            return TRUE;
        if (HasCompleteStatistics())
            return total->HasRecord(-1, port, -1);
        if (port != 1 && port != 2)
            return FALSE;
        return (m_summary.GetPorts() >> (port - 1)) & 1u ? TRUE : FALSE;
    }
    return m_statistics.IsPortPresent(port);
}

BOOL CTraceInventory::IsTransactionTypePresent(int type) const
{
    if (const CStatisticsCollection* total = readyDelegate())
        return total->HasRecordMatching(type, -1, -1, -1, -1, -1, -1);
    if (HasCompleteStatistics())
        return m_statistics.IsTransactionTypePresent(type);
    // The type masks are 32 bits wide, so a type outside 0 to 31 is turned away before the shift.
    // A type counts as present when one of the three speeds has its bit.
    if (type < 0 || type > 31)
        return FALSE;
    for (int s = 0; s < CTraceContentSummary::kSpeedCount; ++s) {
        if ((m_summary.GetTypeMask(s) >> type) & 1u)
            return TRUE;
    }
    return FALSE;
}

// The argument is the PID less one, whereas the masks and the collection use the PID itself: SOF,
// PID 5, is asked for with n = 4 and tested as bit 5. The argument -1 therefore means PID 0.
BOOL CTraceInventory::IsPidPresent(int n) const
{
    if (const CStatisticsCollection* total = readyDelegate())
        return total->HasRecord(n + 1, -1, -1);
    if (HasCompleteStatistics())
        return m_statistics.IsPidPresent(n);
    const int bit = n + 1;
    if (bit < 0 || bit > 15)
        return FALSE;
    for (int s = 0; s < CTraceContentSummary::kSpeedCount; ++s) {
        if ((m_summary.GetPidMask(s) >> bit) & 1u)
            return TRUE;
    }
    return FALSE;
}

BOOL CTraceInventory::IsEventPresent(int index) const
{
    // The index is a position in the event table, while the summary mask and the collection go by
    // event code, so it is translated first; a negative code means there is no such entry.
    const int code = CTraceContentStatistics::EventCodeAt(index);
    if (code < 0)
        return FALSE;
    if (const CStatisticsCollection* total = readyDelegate()) {
        // The collection keeps chirp K, chirp J and SE0 under their own
        // codes; the chirp code of the table stands for all of them.
        return total->HasEvent(code, -1) || total->HasEventGroup(code);
    }
    if (HasCompleteStatistics())
        return m_statistics.IsEventIndexPresent(index);
    return (m_summary.GetEventMask() >> code) & 1u ? TRUE : FALSE;
}

BOOL CTraceInventory::HasNakTransactions() const
{
    if (const CStatisticsCollection* total = readyDelegate())
        return total->HasRecordMatching(-1, -1, -1, -1, -1, kNakPid, -1);
    if (HasCompleteStatistics())
        return m_statistics.HasNakTransactions();
    // NAKed IN, OUT, PING or SETUP transactions at any speed.
    for (int s = 0; s < CTraceContentSummary::kSpeedCount; ++s) {
        // The high four bits of a direction byte are the NAKed forms, for instance 0x20 for a
        // NAKed OUT, so one test covers the four directions.
        if (m_summary.GetDirectionByte(s) & 0xF0)
            return TRUE;
    }
    return FALSE;
}

BOOL CTraceInventory::HasErrorKind(DWORD bit, int kind) const
{
    if (const CStatisticsCollection* total = readyDelegate())
        return total->HasError(static_cast<int>(bit), kind);
    if (HasCompleteStatistics())
        return m_statistics.HasErrorKind(bit, kind);
    // The board's mask does not tell kinds apart, so until the statistics are complete the kind
    // has no influence on the answer.
    return (m_dwBoardErrorMask & bit) != 0 ? TRUE : FALSE;
}

BOOL CTraceInventory::anyTypePresent(const int* types, int n) const
{
    for (int i = 0; i < n; ++i) {
        if (IsTransactionTypePresent(types[i]))
            return TRUE;
    }
    return FALSE;
}

// Types 0 to 5 are looked up one by one when statistics can answer; otherwise the summary's own
// flag for transactions that are not split is used.
BOOL CTraceInventory::HasPlainTransactions() const
{
    if (readyDelegate() || HasCompleteStatistics())
        return anyTypePresent(kPlainTypes, static_cast<int>(std::size(kPlainTypes)));
    return m_summary.GetPlainTransactions() != 0 ? TRUE : FALSE;
}

BOOL CTraceInventory::HasInTransactions() const
{
    return anyTypePresent(kInTypes, static_cast<int>(std::size(kInTypes)));
}

BOOL CTraceInventory::HasOutTransactions() const
{
    return anyTypePresent(kOutTypes, static_cast<int>(std::size(kOutTypes)));
}

BOOL CTraceInventory::HasSetupTransactions() const
{
    return anyTypePresent(kSetupTypes, static_cast<int>(std::size(kSetupTypes)));
}

BOOL CTraceInventory::HasNonDataPids() const
{
    // PIDs run from 0 to 16 and are passed less one, as IsPidPresent expects. PID 16 can be found
    // only through the collection or complete statistics, since the summary's masks end at bit 15.
    for (int pid = 0; pid <= 16; ++pid) {
        if (!CUSBPacket::IsDataPid(pid) && IsPidPresent(pid - 1))
            return TRUE;
    }
    return FALSE;
}

// Speed codes run from fastest to slowest (0 high, 1 full, 2 low), so the first one present is the
// answer; 3 means that none was seen.
int CTraceInventory::GetFastestSpeed() const
{
    for (int speed = 0; speed < 3; ++speed) {
        if (IsSpeedPresent(speed))
            return speed;
    }
    return 3;
}

// Searches downwards, so with 127 in use and 126 free the result is 126; -1 means that no address
// is free.
int CTraceInventory::GetHighestFreeAddress() const
{
    for (int address = kAddressCount - 1; address >= 0; --address) {
        if (!IsAddressPresent(address))
            return address;
    }
    return -1;
}

// Counts endpoint numbers, not directions: an endpoint with both IN and OUT traffic adds one, so
// the result is at most 16.
int CTraceInventory::CountEndpoints(int address) const
{
    if (address < 0 || address > 128)
        return 0;
    int count = 0;
    for (int ep = 0; ep < 16; ++ep) {
        if (IsEndpointPresent(address, ep))
            ++count;
    }
    return count;
}

// --- endpoint tables -------------------------------------------------------------------------

CEndpointTable* CTraceInventory::GetEndpointTable(int i) const
{
    return (i >= 0 && i < GetEndpointTableCount()) ? m_endpointTables.GetAt(i) : nullptr;
}

// The inventory takes ownership of the table and deletes it in RemoveEndpointTables; a null
// pointer is not added.
void CTraceInventory::AddEndpointTable(CEndpointTable* table)
{
    if (table)
        m_endpointTables.Add(table);
}

// Deletes the tables before emptying the array, which holds bare pointers. Pointers obtained from
// GetEndpointTable are invalid afterwards.
void CTraceInventory::RemoveEndpointTables()
{
    for (CEndpointTable* table : m_endpointTables)
        delete table;
    m_endpointTables.RemoveAll();
}

// The largest packet size over the tables for this endpoint, 0 when there are no tables.
int CTraceInventory::GetMaxOverTables(BYTE address, BYTE endpoint) const
{
    int largest = 0;
    for (const CEndpointTable* table : m_endpointTables)
        largest = std::max<int>(largest, table->GetMaxPacketSize(address, endpoint));
    return largest;
}

BOOL CTraceInventory::AnyTableHas(BYTE address, BYTE endpoint) const
{
    for (const CEndpointTable* table : m_endpointTables) {
        if (table->Contains(address, endpoint))
            return TRUE;
    }
    return FALSE;
}

namespace {

// Brings page p's words into memory; a page whose words cannot be read is
// reported and left out. FALSE unless the words are in memory.
bool holdWords(CTraceStore& store, int p)
{
    // Starts as false and is set inside the callback, so a read that fails part way leaves it
    // false. A plain FALSE from the store gives the same result without a damage report.
    bool held = false;
    const CString damage = ReadingFailure([&] { held = store.HoldPageWords(p) != FALSE; });
    if (!damage.IsEmpty())
        store.ReportDamagedPage(p, damage);
    return held;
}

} // namespace

// Makes the tables once: if there are some already the call does nothing, so they must be removed
// before they can be made afresh. A page whose words cannot be read still adds an empty table,
// while a null page adds none.
void CTraceInventory::BuildEndpointTables(CTraceStore* store)
{
    if (GetEndpointTableCount() > 0)
        return;
    const int pages = store ? store->GetPageCount() : 0;
    for (int p = 0; p < pages; ++p) {
        const CTracePage* page = store->GetPage(p);
        if (!page)
            continue;
        // The page's words are read from the file while the table is made;
        // a page whose words cannot be read is left out (its table empty).
        auto table = std::make_unique<CEndpointTable>();
        // Remembered before the words are brought in, because it also decides whether they are let
        // go after the loop. Words that were in memory beforehand are left there.
        const bool inFile = page->AreWordsInFile();
        if (inFile && store && !holdWords(*store, p)) {
            m_endpointTables.Add(table.release());
            continue;
        }
        const int count = page->GetItemWordCount();
        for (int n = 0; n < count; ++n) {
            ULONGLONG word = 0;
            const int wordClass = page->GetItemWord(n, word);
            const int type = CPageMemoryDecoder::WordType(word);
            // Transactions are entered under their own address and endpoint. Single data packets
            // share one entry at 128/16, which lies outside device addresses 0 to 127 and
            // endpoints 0 to 15 and so cannot collide with a real one.
            if (wordClass == CPageMemoryDecoder::ClassTransaction && type < CPageMemoryDecoder::kTypeSofRun) {
                const auto address = static_cast<BYTE>(CPageMemoryDecoder::WordAddress(word));
                const auto endpoint = static_cast<BYTE>(CPageMemoryDecoder::WordEndpoint(word));
                const auto length = static_cast<WORD>(CPageMemoryDecoder::WordPayloadLength(word));
                // Lookups take an endpoint's first entry: it keeps the
                // largest payload.
                const int i = table->Find(address, endpoint);
                // Payloads of 8, 64 and 32 bytes for one endpoint add an entry with 8, replace it
                // with 64 and leave it at 64. The stored type is that of the transaction with the
                // largest payload, the earliest one on a tie.
                if (i < 0)
                    table->Add(address, endpoint, length, static_cast<WORD>(type));
                else if (length > table->GetMaxPacketSize(address, endpoint))
                    table->SetAt(i, address, endpoint, length, static_cast<WORD>(type));
            } else if (wordClass == CPageMemoryDecoder::ClassPacket && (type & 3) == 3 && !table->Contains(128, 16)) {
                // The data PIDs are 3, 7, 11 and 15.
                table->Add(128, 16, 0, 4);
            }
        }
        // Pairs with holdWords above; the unreadable page has already left through the continue
        // and has nothing to release.
        if (inFile && store)
            store->ReleasePageWords(p);
        m_endpointTables.Add(table.release());
    }
}

// Works only for a store held by the board and returns FALSE otherwise. Once built, the indexes
// are kept and later calls return TRUE at once, until RemovePageContentIndexes clears them.
BOOL CTraceInventory::BuildPageContentIndexes(CTraceStore* store)
{
    if (m_bContentIndexes)
        return TRUE;
    if (!store || !store->IsHeldByBoard())
        return FALSE;
    const int pages = store->GetPageCount();
    m_contentIndexes.clear();
    m_contentIndexes.reserve(static_cast<size_t>(std::max(0, pages)));
    for (int p = 0; p < pages; ++p) {
        auto index = std::make_unique<CPageContentIndex>();
        const CTracePage* page = store->GetPage(p);
        const bool inFile = page && page->AreWordsInFile();
        if (page && (!inFile || holdWords(*store, p))) {
            const int count = page->GetItemWordCount();
            // The handshakes the words leave out, in word order.
            const std::vector<DWORD>& unrecorded = page->GetUnrecordedHandshakes();
            // An entry holds a word index in its upper 28 bits and a handshake in the low four:
            // 0x5A means word 5, handshake 10. The iterator moves only forward together with n, so
            // the list has to be in ascending word order.
            auto nextUnrecorded = unrecorded.begin();
            for (int n = 0; n < count; ++n) {
                ULONGLONG word = 0;
                const int wordClass = page->GetItemWord(n, word);
                const int type = CPageMemoryDecoder::WordType(word);
                if (wordClass == CPageMemoryDecoder::ClassTransaction && type < CPageMemoryDecoder::kTypeSofRun) {
                    int handshake = CPageMemoryDecoder::WordHandshake(word);
                    // Passes over entries of earlier words, such as those that were not
                    // transactions and therefore did not use theirs.
                    while (nextUnrecorded != unrecorded.end() && (*nextUnrecorded >> 4) < static_cast<DWORD>(n))
                        ++nextUnrecorded;
                    // An entry for exactly this word replaces the handshake taken from the word
                    // itself.
                    if (nextUnrecorded != unrecorded.end() && (*nextUnrecorded >> 4) == static_cast<DWORD>(n))
                        handshake = static_cast<int>(*nextUnrecorded & 0xF);
                    index->Add(static_cast<BYTE>(CPageMemoryDecoder::WordAddress(word)),
                               static_cast<BYTE>(CPageMemoryDecoder::WordEndpoint(word)), handshake,
                               static_cast<BYTE>(TransactionTypeTokenKind(type)),
                               CPageMemoryDecoder::WordPayloadLength(word));
                } else if (wordClass == CPageMemoryDecoder::ClassPacket && (type & 3) == 3) {
                    // A handshake value outside the table: kind 6, as the
                    // report looks such items up.
                    index->Add(CPageContentIndex::kOutsideAddress, CPageContentIndex::kOutsideEndpoint, -1,
                               CPageContentIndex::kOtherToken, 0);
                }
            }
            if (inFile)
                store->ReleasePageWords(p);
        }
        // An index is added even for a null or unreadable page, so that a position in the vector
        // stays equal to the page number GetPageContentIndex is asked for.
        m_contentIndexes.push_back(std::move(index));
    }
    m_bContentIndexes = TRUE;
    return TRUE;
}

const CPageContentIndex* CTraceInventory::GetPageContentIndex(int page) const
{
    return page >= 0 && static_cast<size_t>(page) < m_contentIndexes.size()
               ? m_contentIndexes[static_cast<size_t>(page)].get()
               : nullptr;
}

// The flag is cleared with the indexes; otherwise the next build would return TRUE without making
// anything.
void CTraceInventory::RemovePageContentIndexes()
{
    m_contentIndexes.clear();
    m_bContentIndexes = FALSE;
}

// --- building -----------------------------------------------------------------------------------

void CTraceInventory::SetPageCount(int n)
{
    // Emptied before it is resized so that no old flag survives: the counter restarts at 0 and has
    // to match the number of nonzero flags.
    m_pageFlags.RemoveAll();
    m_nPagesFlagged = 0;
    if (n > 0)
        m_pageFlags.SetSize(n);
}

// The new page starts unmerged. With three of three pages flagged, this makes it three of four,
// and queries not served by a delegate stop treating the statistics as complete.
void CTraceInventory::AddPageFlag()
{
    m_pageFlags.Add(0);
}

BOOL CTraceInventory::IsPageMerged(int page) const
{
    return (page >= 0 && page < GetPageFlagCount() && m_pageFlags[page] != 0) ? TRUE : FALSE;
}

// Summaries are combined by OR, so merging the same page twice does no harm; unlike the statistics
// they need no page flag.
void CTraceInventory::MergePageSummary(const CTraceContentSummary& summary)
{
    m_summary.MergeFrom(summary);
}

// Statistics are added up, so a page must go in only once: a page whose flag is set, or whose
// index has no flag, is ignored.
void CTraceInventory::MergePageStatistics(const CTraceContentStatistics& stats)
{
    const int page = stats.GetPageIndex();
    if (page < 0 || page >= GetPageFlagCount() || m_pageFlags[page] != 0)
        return;
    // Flag and counter change together, since HasCompleteStatistics compares the counter with the
    // number of flags.
    m_pageFlags[page] = 1;
    ++m_nPagesFlagged;
    m_statistics.Add(stats);
}

// Replaces the lists by the contents of a presence table and clears the statistics' transfer
// records. A null table leaves the lists empty.
void CTraceInventory::BuildEndpointLists(const BYTE* table)
{
    for (CByteArray& list : m_endpointLists)
        list.RemoveAll();
    m_statistics.ClearTransferRecords();
    if (!table)
        return;
    for (int address = 0; address < kAddressCount; ++address) {
        for (int ep = 0; ep < 16; ++ep) {
            // The table has 16 bytes per row, one for each endpoint, and two rows per address, OUT
            // first and then IN. For address 5 and endpoint 1 the IN byte is at 11 * 16 + 1 = 177
            // and the OUT byte at 10 * 16 + 1 = 161.
            const BYTE in = table[(((address * 2 + 1) % 512) * 16) + ep];
            const BYTE out = table[(((address * 2) % 512) * 16) + ep];
            if (in)
                m_endpointLists[address].Add(static_cast<BYTE>(ep | kEndpointIn));
            if (out)
                m_endpointLists[address].Add(static_cast<BYTE>(ep));
        }
    }
}

// Returns FALSE only when the user cancels the page build; an unreadable page does not make it
// fail.
BOOL CTraceInventory::FillFromPages(CTraceStore& store, const char* progressText, int threads)
{
    const int pages = store.GetPageCount();
    // Taken before the lists are touched, because the last step, too, may fill them only if they
    // were empty on entry.
    const bool listsEmpty = !anyEndpointListed();
    if (listsEmpty) {
        store.LearnWordKinds(threads);
        for (int p = 0; p < pages; ++p) {
            const CTracePage* page = store.GetPage(p);
            if (!page)
                continue;
            page->VisitWordKinds([this](ULONGLONG word) {
                if (CPageMemoryDecoder::WordClassOf(word) != CPageMemoryDecoder::ClassTransaction)
                    return;
                const int type = CPageMemoryDecoder::WordType(word);
                // Kinds of word that differ in other fields may name the same endpoint again;
                // listEndpoint drops the repeats.
                if (type < CPageMemoryDecoder::kTypeSofRun)
                    listEndpoint(CPageMemoryDecoder::WordAddress(word), CPageMemoryDecoder::WordEndpoint(word), type);
            });
        }
    }

    // An inventory that knows its trace keeps what it knows. One that
    // does not first takes the summaries the page records carry, which
    // costs no page build; pages are built only when those are empty too.
    // A summary knows the trace by any of its parts: a capture of SOFs
    // alone, as its board described its pages, names no device but its
    // PIDs and speeds. Complete trace statistics answer the inventory's
    // questions, but not the view filter's about each page: they alone do
    // not spare the build of the pages' summaries.
    const auto knowsTrace = [this] {
        bool known = m_summary.GetSpeeds() != 0 || m_summary.GetEventMask() != 0;
        for (DWORD flag : m_pageFlags)
            known = known || flag != 0;
        for (int s = 0; s < CTraceContentSummary::kSpeedCount && !known; ++s)
            known = (m_summary.GetPidMask(s) | m_summary.GetErrantMask(s)) != 0;
        for (int a = 0; a < kAddressCount && !known; ++a)
            known = m_summary.IsAddressSet(a) != FALSE;
        return known;
    };
    // The test is a lambda because it runs twice: here, and again after the merge to see whether
    // the page summaries brought anything.
    if (!knowsTrace()) {
        for (int p = 0; p < pages; ++p)
            if (const CTracePage* page = store.GetPage(p))
                MergePageSummary(page->GetSummary());
    }
    if (!knowsTrace() && !buildFromPages(store, progressText, threads))
        return FALSE;

    // Pages without item words (a trace of the oldest layout): the
    // transactions the statistics counted.
    if (listsEmpty && !anyEndpointListed()) {
        // A nonzero count at some speed and handshake class is enough to list the endpoint; the
        // direction follows from the type.
        for (const CTraceDeviceStatistics* device : m_statistics.GetDevices(CTraceDeviceStatistics::KindTransaction))
            for (int type = 0; type < CTraceDeviceStatistics::kTypeCount; ++type)
                for (int speed = 0; speed < CTraceDeviceStatistics::kSpeedCount; ++speed)
                    for (int h = 0; h < CTraceDeviceStatistics::kHandshakeClassCount; ++h)
                        if (device->GetTransactionCount(type, speed, h))
                            listEndpoint(device->GetAddress(), device->GetEndpoint(), type);
    }
    return TRUE;
}

namespace {

// What the building of one page gives: its statistics and its summary made
// again from them.
struct SBuiltPage
{
    // Released as soon as it has been merged, so finished statistics do not pile up for the whole
    // trace.
    std::unique_ptr<CTraceContentStatistics> statistics;
    // While the page's windows are counted.
    std::unique_ptr<CTraceStatisticsBuilder> builder;
    // Kept until the whole build is over, since it is copied into the page only when nothing was
    // cancelled.
    CTraceContentSummary summary;
    // Set (last) by the thread that built the page.
    std::atomic<bool> ready{false};
};

} // namespace

// The walk fills one slot per page, and finished slots are merged into the inventory in page
// order. The pages' own summaries are replaced at the very end, so a cancel can restore the
// earlier state.
BOOL CTraceInventory::buildFromPages(CTraceStore& store, const char* progressText, int threads)
{
    const int pages = store.GetPageCount();
    // What a cancel gives back.
    const CTraceContentSummary summaryBefore = m_summary;
    CTraceContentStatistics statisticsBefore;
    statisticsBefore.Add(m_statistics);
    // Clears the page flags, without which MergePageStatistics would refuse pages that had been
    // merged before.
    SetPageCount(pages);

    // Sized once and not resized: the slots contain an atomic and cannot be moved, and the workers
    // keep references into the vector.
    std::vector<SBuiltPage> built(static_cast<size_t>(pages));
    auto finish = [&](int p, SBuiltPage& b, const CTraceStatisticsBuilder& builder) {
        b.statistics->SetPageIndex(p);
        // Works on a copy of the page's summary, which is then refreshed from the new statistics;
        // the page itself stays unchanged for now.
        b.summary = store.GetPage(p)->GetSummary();
        builder.RefreshSummary(*b.statistics, b.summary);
        // Stored last with release order. Whoever reads true with acquire order then also sees the
        // finished statistics and summary.
        b.ready.store(true, std::memory_order_release);
    };
    auto build = [&](int p, const CTransferList* transfers) {
        SBuiltPage& b = built[static_cast<size_t>(p)];
        b.statistics = std::make_unique<CTraceContentStatistics>();
        CTraceStatisticsBuilder builder;
        builder.Compute(transfers, *b.statistics);
        finish(p, b, builder);
    };
    // A page's windows come one after the other from one worker.
    auto countWindow = [&](const CTraceStore::SPageWindow& window, const CTransferList& transfers) {
        SBuiltPage& b = built[static_cast<size_t>(window.page)];
        // The first window of a page creates its statistics and builder, and later windows go on
        // with the same ones. With three windows, the first begins the page, all three add
        // transfers, and the third ends it.
        if (window.first == 0) {
            b.statistics = std::make_unique<CTraceContentStatistics>();
            b.builder = std::make_unique<CTraceStatisticsBuilder>();
            b.builder->BeginPage(*b.statistics);
        }
        b.builder->AddTransfers(transfers, *b.statistics);
        if (window.last) {
            b.builder->EndPage(*b.statistics);
            finish(window.page, b, *b.builder);
            b.builder.reset();
        }
    };
    // A page read back from the sample file: counted from the walk of its
    // transactions, no item built.
    auto countPage = [&](int p, CSplitTransferBuilder* grouped) {
        SBuiltPage& b = built[static_cast<size_t>(p)];
        b.statistics = std::make_unique<CTraceContentStatistics>();
        CTraceStatisticsBuilder builder;
        builder.BeginPage(*b.statistics);
        // Without grouped transactions the page is still begun, ended and marked ready with empty
        // counts; otherwise the merge would stop in front of it.
        if (grouped) {
            grouped->WalkTransactions([&](const STransactionVisit& v) { builder.AddVisit(v, *b.statistics); });
            builder.EndVisits(*b.statistics);
        }
        builder.EndPage(*b.statistics);
        finish(p, b, builder);
    };
    // The pages' statistics are merged in page order as they come, and let
    // go; their summaries wait for the end.
    int merged = 0;
    auto mergeReady = [&] {
        // Stops at the first page that is not ready: with pages 0, 1 and 3 done, 0 and 1 are
        // merged and 3 waits for 2.
        while (merged < pages && built[static_cast<size_t>(merged)].ready.load(std::memory_order_acquire)) {
            SBuiltPage& b = built[static_cast<size_t>(merged)];
            MergePageSummary(b.summary);
            MergePageStatistics(*b.statistics);
            b.statistics.reset();
            ++merged;
        }
    };

    std::unique_ptr<platform::IProgress> progress;
    if (progressText && pages > 0)
        progress = platform::OpenProgress({progressText, static_cast<UINT>(pages)});
    bool cancelled = false;
    bool whole = false;
    try {
        // A window at a time, so that the items a worker builds stay in
        // the processor's cache while they are counted and let go.
        const auto step = [&](int done, int) {
            // Merging comes before the progress display, so it also happens when no progress is
            // shown. Returning false after a cancel tells the walk to stop.
            mergeReady();
            if (!progress)
                return true;
            progress->SetPos(static_cast<UINT>(done));
            cancelled = progress->IsCancelled();
            return !cancelled;
        };
        const int window = m_nWalkWindowPackets > 0 ? m_nWalkWindowPackets : CTraceStore::kWalkWindowPackets;
        // The first walk can take a page either as transactions or as windows, and so receives
        // both callbacks; the second uses windows alone.
        whole = (m_bCountsWithoutItems
                     ? store.WalkPageTransactionsOrWindows(0, pages - 1, threads, countPage, countWindow, step, window)
                     : store.WalkPageWindows(0, pages - 1, threads, countWindow, step, window)) != FALSE;
    } catch (const CException&) {
        // A page whose data cannot be read: the pages not merged yet are
        // taken one at a time below, without it.
        whole = false;
    }
    // Picks up pages that became ready after the last progress step.
    mergeReady();
    // Without the whole walk (a damaged page stopped it), the pages not
    // built yet one at a time; a page that cannot be read is left out.
    for (int p = merged; !whole && !cancelled && p < pages; ++p) {
        SBuiltPage& b = built[static_cast<size_t>(p)];
        // A worker may have finished pages beyond the one that stopped the walk; those are merged
        // as they are and not built a second time.
        if (!b.ready.load(std::memory_order_acquire)) {
            constexpr WORD kHold = 0x0008;
            CTracePage* page = store.GetPage(p);
            // A page whose transfers are already in memory is neither loaded nor released here,
            // since others may be using it.
            const bool inMemory = page->GetTransfers() != nullptr;
            try {
                if (!inMemory && !store.LoadPage(p, kHold))
                    continue;
            } catch (const CException&) {
                // The continue skips the release further down, so the hold is given up here.
                page->Unlock(kHold);
                continue;
            }
            build(p, page->GetTransfers());
            if (!inMemory) {
                page->Unlock(kHold);
                store.ReleasePage(p);
            }
        }
        // Pages left out above do not get this far and keep a flag of 0. In a trace of ten pages
        // with one unreadable, nine are flagged and the statistics do not count as complete.
        MergePageSummary(b.summary);
        MergePageStatistics(*b.statistics);
        b.statistics.reset();
    }
    // Catches a cancel made after the last step, including during the one-at-a-time loop, which
    // does not ask for it. It has to come before the progress object is destroyed.
    if (progress && progress->IsCancelled())
        cancelled = true;
    progress.reset();

    if (cancelled) {
        m_summary = summaryBefore;
        // Add accumulates, so the partly merged counts are removed before the saved ones are put
        // back. The flags are reset as well, so that a later attempt can merge from page 0 again.
        m_statistics.RemoveAll();
        m_statistics.Add(statisticsBefore);
        SetPageCount(pages);
        return FALSE;
    }
    for (int p = 0; p < pages; ++p) {
        // Pages that were left out keep the summary they had.
        if (built[static_cast<size_t>(p)].ready.load(std::memory_order_acquire))
            store.GetPage(p)->GetSummary() = built[static_cast<size_t>(p)].summary;
    }
    return TRUE;
}

bool CTraceInventory::anyEndpointListed() const
{
    for (const CByteArray& list : m_endpointLists)
        if (!list.IsEmpty())
            return true;
    return false;
}

// Adds an endpoint and direction to the address's list unless present. On endpoint 0 a SETUP of
// type 4 is entered as 0 and an IN of type 2 as kEndpointIn, so a control endpoint can have two
// entries.
void CTraceInventory::listEndpoint(int address, int endpoint, int transactionType)
{
    if (address < 0 || address >= kAddressCount)
        return;
    const bool in = std::find(std::begin(kInTypes), std::end(kInTypes), transactionType) != std::end(kInTypes);
    const auto entry = static_cast<BYTE>((endpoint & 0x0F) | (in ? kEndpointIn : 0));
    CByteArray& list = m_endpointLists[address];
    if (std::find(list.begin(), list.end(), entry) == list.end())
        list.Add(entry);
}

const CByteArray& CTraceInventory::GetEndpointList(int address) const
{
    return (address >= 0 && address < kAddressCount) ? m_endpointLists[address] : emptyList();
}

// --- record ---------------------------------------------------------------------------------------

void CTraceInventory::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // A record is written in the current layout even if it was loaded from an older one, so
        // after saving the object no longer counts as coming from an older file.
        m_dwVersion = kCurrentVersion;
        m_bOlderFile = FALSE;
        ar << m_dwVersion << static_cast<DWORD>(m_pageFlags.GetSize());
        for (DWORD flag : m_pageFlags)
            ar << flag;
        ar << m_dwBoardErrorMask;
        for (CByteArray& list : m_endpointLists)
            list.Serialize(ar);
        m_statistics.Serialize(ar);
        m_summary.Serialize(ar);
        return;
    }

    DWORD version = 0;
    DWORD count = 0;
    ar >> version;
    // A record of a later layout cannot be read field by field.
    if (version > kCurrentVersion)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    ar >> count;
    // Each flag takes four bytes, so a count of 1000 needs 4000 bytes still in the archive. The
    // check stands before SetSize so that a damaged count cannot cause a huge allocation.
    ar.RequireRemaining(count, 4);
    m_pageFlags.RemoveAll();
    m_nPagesFlagged = 0;
    m_pageFlags.SetSize(count);
    for (DWORD& flag : m_pageFlags) {
        ar >> flag;
        // The number of merged pages is not in the record; it is counted again from the flags.
        m_nPagesFlagged += flag != 0 ? 1 : 0;
    }
    ar >> m_dwBoardErrorMask;
    // Records of versions 2 to 5 have one more 32-bit value here. It is dropped, but must be read
    // to keep the following fields aligned.
    if (version >= 2 && version <= 5) {
        DWORD unused = 0;
        ar >> unused;
    }
    for (CByteArray& list : m_endpointLists) {
        // Lists are in the record from version 15 on. For older ones they are emptied, which lets
        // FillFromPages fill them from the pages.
        if (version >= 15)
            list.Serialize(ar);
        else
            list.RemoveAll();
    }
    m_statistics.RemoveAll();
    m_statistics.Serialize(ar);
    m_summary.Reset();
    m_summary.Serialize(ar);
    // Set after the other parts have been read, so an exception on the way leaves the version and
    // the older-file flag as they were.
    m_dwVersion = version;
    m_bOlderFile = version != kCurrentVersion ? TRUE : FALSE;
}
