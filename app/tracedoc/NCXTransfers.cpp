/*
 * Gathers the transactions of one endpoint into longer transfers, for devices whose configuration
 * is complete, and cuts the trace into pages of such transfers. Build runs through the store pages
 * once, keeps running totals and hands finished pages to the engine; LoadPage later puts together
 * the transfer list of one page. The row queries walk the content index instead and keep their own
 * record of what is open. Open state lives in m_pending, m_open and m_walk, emptied around the
 * passes; this works because a page before the last is closed only while nothing is pending.
 */
#include "app/tracedoc/NCXTransfers.h"

#include "app/capture/TransferList.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/model/CapturedPayload.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/capture/TraceStore.h"
#include "app/model/DisplaySettings.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/Archive.h"
#include "platform/Progress.h"

#include <algorithm>
#include <memory>

namespace {

// USB packet ids as four-bit values: NAK is binary 1010, STALL is 1110.
constexpr int kPidNak = 10;
constexpr int kPidStall = 14;
// Transaction types: a lone packet or bus event, and PING (which keeps a
// transfer open whatever its data length).
constexpr int kTransactionLone = 20;
constexpr int kTransactionPing = 5;

} // namespace

// --- CNCXTransfer ------------------------------------------------------------------------------

CNCXTransfer::~CNCXTransfer()
{
    delete m_pAssembled;
}

// Takes over the list and deletes the one held before, unless it is the same list. The entry
// numbers are not touched here.
void CNCXTransfer::SetTransfers(CTransferList* list)
{
    if (list != m_pAssembled)
        delete m_pAssembled;
    m_pAssembled = list;
}

// Deletes the list whatever locks are set, then unlocks with a full 16-bit mask. DropIfFree is the
// way in that respects a lock.
void CNCXTransfer::ReleaseTransfers()
{
    delete m_pAssembled;
    m_pAssembled = nullptr;
    m_numbers.clear();
    Unlock(0xFFFF);
}

// Forgets the list without deleting it, so the caller must have the pointer already and see to its
// deletion. A locked page refuses and keeps everything.
BOOL CNCXTransfer::DetachTransfers()
{
    if (IsLocked())
        return FALSE;
    m_pAssembled = nullptr;
    m_numbers.clear();
    return TRUE;
}

BOOL CNCXTransfer::DropIfFree()
{
    if (IsLocked() || !m_pAssembled)
        return FALSE;
    ReleaseTransfers();
    return TRUE;
}

// -1 stands for an index out of range and also for an entry that LoadPage left without a number.
int CNCXTransfer::GetEntryNumber(int i) const
{
    return i >= 0 && i < static_cast<int>(m_numbers.size()) ? m_numbers[static_cast<size_t>(i)] : -1;
}

// The record is a version word, eight DWORDs, two zero bytes and thirteen more DWORDs: 2 + 32 + 2
// + 52 = 88 bytes. Both branches must keep the same order. The totals before the page go
// transfers, splits, transactions, but those at its end go transactions, transfers, splits.
void CNCXTransfer::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const WORD version = kVersion;
        ar << version;
        // The last item index is stored one higher: 311 is written as 312, and -1 as 0. Loading
        // takes the one off again.
        ar << static_cast<DWORD>(m_nPageIndex) << static_cast<DWORD>(m_nFirstItemIndex)
           << static_cast<DWORD>(m_nLastItemIndex + 1) << static_cast<DWORD>(m_nPacketsBefore)
           << static_cast<DWORD>(m_nEventsBefore) << static_cast<DWORD>(m_nTransfersBefore)
           << static_cast<DWORD>(m_nSplitsBefore) << static_cast<DWORD>(m_nTransactionsBefore);
        ar << static_cast<BYTE>(0) << static_cast<BYTE>(0);
        ar << static_cast<DWORD>(m_nPort1Start) << static_cast<DWORD>(m_nPort1End);
        ar << static_cast<DWORD>(m_nEndPacket) << static_cast<DWORD>(m_nEndEvent)
           << static_cast<DWORD>(m_nEndTransaction) << static_cast<DWORD>(m_nEndTransfer)
           << static_cast<DWORD>(m_nEndSplit);
        ar << static_cast<DWORD>(m_nFirstTransfer) << static_cast<DWORD>(m_nFirstStorePage)
           << static_cast<DWORD>(m_nLastTransfer) << static_cast<DWORD>(m_nLastStorePage)
           << static_cast<DWORD>(m_nZuvStart) << static_cast<DWORD>(m_nZuvEnd);
        return;
    }
    WORD version = 0;
    ar >> version;
    DWORD v[23] = {};
    BYTE flags[2] = {};
    for (int i = 0; i < 8; ++i)
        ar >> v[i];
    ar >> flags[0] >> flags[1];
    for (int i = 8; i < 21; ++i)
        ar >> v[i];
    auto s = [&](int i) { return static_cast<int>(v[i]); };
    m_nPageIndex = s(0);
    m_nFirstItemIndex = s(1);
    m_nLastItemIndex = s(2) - 1;
    m_nPacketsBefore = s(3);
    m_nEventsBefore = s(4);
    m_nTransfersBefore = s(5);
    m_nSplitsBefore = s(6);
    m_nTransactionsBefore = s(7);
    m_nPort1Start = s(8);
    m_nPort1End = 0;  // the second word of the pair reads as 0
    m_nEndPacket = s(10);
    m_nEndEvent = s(11);
    m_nEndTransaction = s(12);
    m_nEndTransfer = s(13);
    m_nEndSplit = s(14);
    m_nFirstTransfer = s(15);
    m_nFirstStorePage = s(16);
    m_nLastTransfer = s(17);
    m_nLastStorePage = s(18);
    m_nZuvStart = s(19);
    m_nZuvEnd = s(20);
}

// --- CNCXTransfers -------------------------------------------------------------------------------

CNCXTransfers::~CNCXTransfers() = default;

BOOL CNCXTransfers::isComplete(int address) const
{
    return m_pConfig && m_pConfig->IsCompleteDevice(address);
}

// Address and endpoint are cut to the 7 and 4 bits USB gives them. Without a configuration the key
// is still filled and the type is kTypeNone.
void CNCXTransfers::keyOf(const CUSBTransaction* x, SKey& key, int& handshake, int& configType) const
{
    key.address = static_cast<BYTE>(x->GetFieldValue(CUSBPacket::FieldAddress) & 0x7F);
    key.endpoint = static_cast<BYTE>(x->GetFieldValue(CUSBPacket::FieldEndpoint) & 0x0F);
    key.direction = static_cast<BYTE>(x->GetDirection());
    handshake = x->GetHandshakePid();
    configType = m_pConfig ? m_pConfig->GetType(key.address, key.endpoint, key.direction) : CEndpointConfig::kTypeNone;
}

// In USB a data packet shorter than the endpoint's maximum ends a transfer, so a full one means
// that more may follow. With a maximum of 64, a payload of 64 is full; 10 or 0 is short.
BOOL CNCXTransfers::isFull(const CUSBTransaction* x, const SKey& key) const
{
    return m_pConfig && x->GetDataLength() == m_pConfig->GetMaxPacketSize(key.address, key.endpoint, key.direction);
}

// applyKeyRules stores a key only after this search has failed, so a key is listed once at most.
int CNCXTransfers::findPending(const SKey& key) const
{
    for (size_t i = 0; i < m_pending.size(); ++i) {
        const SKey& k = m_pending[i];
        if (k.address == key.address && k.endpoint == key.endpoint && k.direction == key.direction)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// A gathered transfer takes a further split with the payload bytes the
// split moved on the transfer's kind of endpoint.
void GatherSplit(CUSBTransfer* owner, CUSBSplit* split)
{
    owner->AddSplit(split);
    owner->SetBytesTransferred(owner->GetBytesTransferred() +
                               capturedpayload::OfSplit(*split, owner->GetEndpointKind()));
}

// The key of an open assembled transfer: its first transaction's.
const CUSBTransaction* firstTransaction(const CUSBTransfer* t)
{
    const CUSBSplit* split = t ? t->GetSplitAt(0) : nullptr;
    return split ? split->GetTransactionAt(0) : nullptr;
}

} // namespace

// Ends what is open on a device, except on interrupt endpoints. It goes through both lists because
// the build fills m_pending and LoadPage fills m_open. The loops run backwards so that an erase
// does not shift entries still to be visited.
void CNCXTransfers::dropNonInterrupt(int address)
{
    if (!m_pConfig)
        return;
    for (int i = static_cast<int>(m_pending.size()) - 1; i >= 0; --i) {
        const SKey& k = m_pending[static_cast<size_t>(i)];
        if (k.address == address &&
            m_pConfig->GetType(k.address, k.endpoint, k.direction) != CEndpointConfig::kTypeInterrupt)
            m_pending.erase(m_pending.begin() + i);
    }
    for (int i = static_cast<int>(m_open.size()) - 1; i >= 0; --i) {
        const CUSBTransaction* x = firstTransaction(m_open[static_cast<size_t>(i)]);
        if (!x)
            continue;
        SKey k{};
        int h = 0;
        int c = 0;
        keyOf(x, k, h, c);
        if (k.address == address && c != CEndpointConfig::kTypeInterrupt)
            m_open.erase(m_open.begin() + i);
    }
}

// Sorts a stored transfer for the gathering rules and closes open ones on the way: on a complete
// device, a transfer that already has a type, or a real split, ends the open non-interrupt
// transfers. It therefore has to be called in trace order. x can also be set with KindOther, for a
// lone packet, so it is meant for use with KindKeyed.
CNCXTransfers::Kind CNCXTransfers::classify(const CUSBTransfer* t, const CUSBTransaction*& x)
{
    x = nullptr;
    const int address = t->GetDeviceAddress();
    if (!isComplete(address))
        return KindOther;
    if (t->GetType() != CUSBTransfer::TypeNone) {
        dropNonInterrupt(address);
        return KindOther;
    }
    const CUSBSplit* split = t->GetSplitAt(0);
    if (!split)
        return KindOther;
    if (split->GetType() != CUSBSplit::TypePlain) {
        dropNonInterrupt(address);
        return KindRealSplit;
    }
    x = split->GetTransactionAt(0);
    return x && x->GetType() != kTransactionLone ? KindKeyed : KindOther;
}

// Tells whether the stored transfer adds one to the count of gathered transfers. The call changes
// m_pending, so it must not be repeated for the same transfer.
BOOL CNCXTransfers::applyRules(const CUSBTransfer* t)
{
    const CUSBTransaction* x = nullptr;
    const Kind kind = classify(t, x);
    if (kind != KindKeyed)
        return kind == KindRealSplit ? TRUE : FALSE;
    // Runs of SOFs, keep-alives and resets are never gathered.
    if (x->GetType() >= CUSBTransaction::TypeSofs)
        return FALSE;
    SKey key{};
    int h = 0;
    int c = 0;
    keyOf(x, key, h, c);
    return applyKeyRules(key, h, c, isFull(x, key), x->GetType() == kTransactionPing);
}

// The rules on a key alone, shared by both builds. With a maximum of 64, payloads of 64, 64 and 10
// bytes go like this: the first is new and full, so its key is stored and the answer is TRUE; the
// second finds the key and gives FALSE; the third is short, erases the key and gives FALSE. Three
// transactions count as one transfer.
BOOL CNCXTransfers::applyKeyRules(const SKey& key, int h, int c, BOOL full, BOOL ping)
{
    const int address = key.address;
    const int pending = findPending(key);
    const bool isNew = pending < 0;
    if (h == kPidStall) {
        if (c == CEndpointConfig::kTypeInterrupt)
            dropNonInterrupt(address);
        return isNew ? TRUE : FALSE;
    }
    if (isNew) {
        // In this branch no key was found, so the drop cannot upset the position in pending that
        // the erase below uses.
        if (c != CEndpointConfig::kTypeInterrupt && !m_pConfig->IsNoBreakAddress(address))
            dropNonInterrupt(address);
        // A NAK moves no data and starts nothing, though it has already ended the device's other
        // transfers just above.
        if (h == kPidNak)
            return FALSE;
    }
    // A NAK or PING brings no payload and would look short; these tests keep it from ending the
    // transfer.
    if (!isNew && !full && h != kPidNak && !ping)
        m_pending.erase(m_pending.begin() + pending);
    // Such an endpoint gives one transfer for each transaction, so its key is not stored even when
    // the packet is full.
    if (c == CEndpointConfig::kTypeInterrupt && m_pConfig->IsSingleTransaction(key.address, key.endpoint, key.direction))
        return isNew ? TRUE : FALSE;
    if (isNew) {
        // A short first packet is a whole transfer by itself and leaves no key behind.
        if ((h != kPidNak && full) || ping)
            m_pending.push_back(key);
        return TRUE;
    }
    return FALSE;
}

// --- building the pages -------------------------------------------------------------------------

// The running totals of a build and the page it is filling.
struct CNCXTransfers::SBuild
{
    CTraceEngine* engine = nullptr;
    std::unique_ptr<CNCXTransfer> page;
    // True from the start, because the constructor has already set the first page to begin at
    // transfer 0 of store page 0.
    bool started = true;
    // These totals run from the start of the trace; rowsSince starts over with each page.
    int packets = 0;
    int events = 0;
    int transactions = 0;
    int splits = 0;
    int controls = 0;
    int zuv = 0;
    int rowsSince = 0;

    explicit SBuild(CTraceEngine* e) : engine(e), page(std::make_unique<CNCXTransfer>())
    {
        page->m_nZuvStart = 0;
        page->m_nFirstTransfer = 0;
        page->m_nFirstStorePage = 0;
    }
    // Marks where a page begins, at the first item after the last close. It waits for that item
    // because it may lie in a later store page.
    void begin(int index, int storePage)
    {
        if (started)
            return;
        page->m_nFirstTransfer = index;
        page->m_nFirstStorePage = storePage;
        started = true;
    }
    // Ends the page with the running totals and starts the next one with the same values, so pages
    // join without a gap. With 300 packets and 12 events so far, the last item index is 311 and
    // the next page begins at 312.
    void close(int lastIndex, int lastStorePage)
    {
        page->m_nEndPacket = packets;
        page->m_nEndEvent = events;
        page->m_nEndTransaction = transactions;
        page->m_nEndSplit = splits;
        page->m_nEndTransfer = controls;
        page->m_nLastItemIndex = packets + events - 1;
        page->m_nLastTransfer = lastIndex;
        page->m_nLastStorePage = lastStorePage;
        page->m_nZuvEnd = zuv;
        page->m_nState = CTracePage::StateReleased;
        // The engine takes the page over here, so its fields must be complete before this call.
        engine->AddZuvPage(page.release());
        page = std::make_unique<CNCXTransfer>();
        page->m_nPacketsBefore = packets;
        page->m_nEventsBefore = events;
        page->m_nTransactionsBefore = transactions;
        page->m_nSplitsBefore = splits;
        page->m_nTransfersBefore = controls;
        page->m_nFirstItemIndex = packets + events;
        page->m_nZuvStart = zuv;
        // Stays false until another item comes, so a cut at the very last item leaves no empty
        // page behind it.
        started = false;
        rowsSince = 0;
    }
};

// One store page that fails the tests sends the whole build through the transfer lists, so the two
// ways are not mixed within a trace. A trace without pages gives FALSE.
BOOL CNCXTransfers::IsIndexMode() const
{
    if (!m_pEngine)
        return FALSE;
    const int pages = m_pEngine->GetPageCount();
    for (int p = 0; p < pages; ++p) {
        const CTracePage* page = m_pEngine->GetPage(p);
        if (!page || page->GetItemWordCount() <= 0)
            return FALSE;
        // The index groups split transactions by its own cut, which may
        // take in transactions that the trace's split items leave out: its
        // records then no longer stand one for one for the page's transfers.
        if (page->m_dwDecoderFlags & CPageMemoryDecoder::kFlagSplitSeen)
            return FALSE;
    }
    return pages > 0 ? TRUE : FALSE;
}

// Keeps the answers for the 128 possible device addresses, so an index walk needs one table
// look-up for a record. The table is cleared before the configuration is tested, so no address
// stays complete from an earlier one.
void CNCXTransfers::computeCompleteness()
{
    m_complete.fill(false);
    if (!m_pConfig)
        return;
    for (int a = 0; a < 128; ++a)
        m_complete[static_cast<size_t>(a)] = m_pConfig->IsCompleteDevice(a) != FALSE;
}

BOOL CNCXTransfers::Build()
{
    return IsIndexMode() ? BuildFromIndex() : BuildFromTransfers();
}

// Null means a trace short enough to build without a display; such a build cannot be cancelled
// either.
std::unique_ptr<platform::IProgress> CNCXTransfers::openProgress(int storePages) const
{
    if (storePages <= kQuietPages)
        return nullptr;
    return platform::OpenProgress(platform::ProgressOptions(kTextLoading, static_cast<UINT>(storePages), true));
}

BOOL CNCXTransfers::stepCancelled(platform::IProgress& progress) const
{
    platform::PumpBusy();
    progress.StepIt();
    return progress.IsCancelled() ? TRUE : FALSE;
}

// The frame around both builds. walkPage goes through one store page and returns its item count,
// which after the last page gives the end of the final page. Earlier pages are thrown away before
// the configuration is looked at, so a trace without a complete device ends up with none.
BOOL CNCXTransfers::buildPages(const std::function<int(int storePage, SBuild& build)>& walkPage)
{
    m_pending.clear();
    if (!m_pEngine)
        return FALSE;
    m_pEngine->ClearZuvPages();
    if (!m_pConfig || !m_pConfig->HasCompleteDevice())
        return FALSE;
    computeCompleteness();

    SBuild b(m_pEngine);
    const int storePages = m_pEngine->GetPageCount();
    auto progress = openProgress(storePages);
    int lastCount = 0;
    for (int p = 0; p < storePages; ++p) {
        lastCount = walkPage(p, b);
        // A cancelled build gives up the pages made so far, so that a part of the trace is not
        // taken for the whole.
        if (progress && stepCancelled(*progress)) {
            m_pEngine->ClearZuvPages();
            m_pending.clear();
            return FALSE;
        }
    }
    // The final page is closed whatever its size, even with transfers still open. There is none to
    // close when the last cut fell on the last item.
    if (b.started && storePages > 0)
        b.close(lastCount - 1, storePages - 1);
    m_pending.clear();
    return m_pEngine->HasZuvPages();
}

// A page is cut only with nothing pending, so a gathered transfer does not run over into the next
// page, and LoadPage and walkPage can start a page with nothing open. A page grows past kPageRows
// for as long as some transfer stays open.
void CNCXTransfers::closeWhenFull(SBuild& b, int i, int p)
{
    if (b.rowsSince >= kPageRows && m_pending.empty())
        b.close(i, p);
}

BOOL CNCXTransfers::BuildFromTransfers()
{
    return buildPages([this](int p, SBuild& b) {
        CTransferList* list = m_pEngine->GetPageTransfers(p, CTraceEngine::HoldZuvBuilder, FALSE);
        const int count = list ? list->GetCount() : 0;
        for (int i = 0; list && i < list->GetCount(); ++i) {
            const CUSBTransfer* t = list->GetAt(i);
            if (!t)
                continue;
            b.begin(i, p);
            if (applyRules(t))
                ++b.zuv;
            if (t->GetType() == CUSBTransfer::TypeControl)
                ++b.controls;
            // A plain split merely wraps its transactions and is not counted. A lone packet or
            // event is not counted as a transaction either, but it still adds to the packets or
            // events and to the rows.
            for (int s = 0; s < t->GetSplitCount(); ++s) {
                const CUSBSplit* split = t->GetSplitAt(s);
                if (split->GetType() != CUSBSplit::TypePlain)
                    ++b.splits;
                for (int r = 0; r < split->GetTransactionCount(); ++r) {
                    const CUSBTransaction* x = split->GetTransactionAt(r);
                    if (x->GetType() != kTransactionLone)
                        ++b.transactions;
                    for (int k = 0; k < x->GetPacketCount(); ++k) {
                        if (x->GetPacketAt(k)->IsPacket())
                            ++b.packets;
                        else
                            ++b.events;
                    }
                    b.rowsSince += x->GetPacketCount();
                }
            }
            // Asked after all counts of this transfer are in, so a page closed here takes the
            // transfer in whole.
            closeWhenFull(b, i, p);
        }
        m_pEngine->ReleasePage(p, CTraceEngine::HoldZuvBuilder);
        return count;
    });
}

BOOL CNCXTransfers::BuildFromIndex()
{
    return buildPages([this](int p, SBuild& b) {
        CTracePage* store = m_pEngine->GetPage(p);
        // Noted before indexedPage, which may bring the words into memory and so hide where they
        // came from.
        const bool inFile = store && store->AreWordsInFile();
        store = indexedPage(p);
        const int count = store ? store->GetTopCount() : 0;
        for (int i = 0; i < count; ++i) {
            SIndexRecord r;
            ULONGLONG w = 0;
            const int cls = store->GetTopWord(i, w);
            // A word that gives no record is passed over, but i still counts it: the page limits
            // are positions in the index, not numbers of records.
            if (!decodeRecord(store, i, cls, w, r))
                continue;
            b.begin(i, p);
            if (applyIndexRules(r))
                ++b.zuv;
            b.packets += r.packets;
            b.events += r.events;
            b.transactions += r.transactions;
            b.splits += r.realSplits;
            b.controls += r.controls;
            b.rowsSince += r.packets + r.events;
            closeWhenFull(b, i, p);
        }
        // Words brought in from the file for the build go back there.
        if (inFile && m_pEngine->GetStore())
            m_pEngine->GetStore()->ReleasePageWords(p);
        return count;
    });
}

BOOL CNCXTransfers::isCompleteIndexed(int address) const
{
    return address >= 0 && address < 128 && m_complete[static_cast<size_t>(address)] ? TRUE : FALSE;
}

// Does for an index record what applyRules does for a stored transfer. A split counts as an item
// of its own; a control transfer gives FALSE and goes into the build's control total instead. On a
// complete device both end the open non-interrupt transfers.
BOOL CNCXTransfers::applyIndexRules(const SIndexRecord& r)
{
    const BOOL complete = isCompleteIndexed(r.address);
    switch (r.kind) {
    case SIndexRecord::KindTransaction:
        if (!complete || r.run)
            return FALSE;
        return applyKeyRules({static_cast<BYTE>(r.address), r.endpoint, r.direction}, r.handshake, r.configType,
                             r.full, r.ping);
    case SIndexRecord::KindSplit:
        if (!complete)
            return FALSE;
        dropNonInterrupt(r.address);
        return TRUE;
    case SIndexRecord::KindTransfer:
        if (complete)
            dropNonInterrupt(r.address);
        return FALSE;
    default:
        return FALSE;
    }
}

// Finds the open gathered transfer that t goes on with. Without one, isNew tells the caller to
// make a transfer around t, and complete that it needs no place in m_open. Null with isNew FALSE
// means that t is listed as it stands.
CUSBTransfer* CNCXTransfers::findOwner(CUSBTransfer* t, BOOL& isNew, BOOL& complete)
{
    isNew = FALSE;
    complete = FALSE;
    const int address = t->GetDeviceAddress();
    const CUSBTransaction* x = nullptr;
    const Kind kind = classify(t, x);
    if (kind == KindRealSplit)
        isNew = TRUE;
    // Runs of SOFs, keep-alives and the like are never gathered.
    if (kind != KindKeyed || x->GetType() >= 28)
        return nullptr;
    SKey key{};
    int h = 0;
    int c = 0;
    keyOf(x, key, h, c);
    int found = -1;
    // m_open holds transfers and no keys, so each key is taken again from the transfer's first
    // transaction.
    for (size_t i = 0; i < m_open.size() && found < 0; ++i) {
        const CUSBTransaction* o = firstTransaction(m_open[i]);
        SKey k{};
        int oh = 0;
        int oc = 0;
        if (o) {
            keyOf(o, k, oh, oc);
            if (k.address == key.address && k.endpoint == key.endpoint && k.direction == key.direction)
                found = static_cast<int>(i);
        }
    }
    CUSBTransfer* owner = found >= 0 ? m_open[static_cast<size_t>(found)] : nullptr;
    isNew = found < 0 ? TRUE : FALSE;
    const bool noBreak = m_pConfig->IsNoBreakAddress(address) != FALSE;
    // A NAK or STALL with nothing open begins no transfer. On a non-interrupt endpoint it still
    // ends the device's others, unless the address is a no-break one.
    if (!owner && (h == kPidNak || h == kPidStall)) {
        if (c != CEndpointConfig::kTypeInterrupt && !noBreak)
            dropNonInterrupt(address);
        isNew = FALSE;
        return nullptr;
    }
    // The STALL ends the open transfer without joining it; isNew is already FALSE, so t is listed
    // by itself.
    if (owner && h == kPidStall) {
        m_open.erase(m_open.begin() + found);
        return nullptr;
    }
    const bool shortEnd = h != kPidNak && h != kPidStall && x->GetType() != kTransactionPing && !isFull(x, key);
    // Only the entry in m_open goes. The transfer itself is in the list being built, and the
    // caller still adds this last split to it.
    if (owner && shortEnd)
        m_open.erase(m_open.begin() + found);
    if (!owner && shortEnd)
        complete = TRUE;
    // A transfer that goes on leaves the others open, a new one ends them. With a bulk transfer
    // open on endpoint 1, a new one on endpoint 2 of the same device closes it, and the next data
    // on endpoint 1 begins another transfer.
    if (!owner && c != CEndpointConfig::kTypeInterrupt && !noBreak)
        dropNonInterrupt(address);
    if (c == CEndpointConfig::kTypeInterrupt && m_pConfig->IsSingleTransaction(key.address, key.endpoint, key.direction))
        complete = TRUE;
    return owner;
}

// Returns t itself, or a newly allocated transfer around t's first split, which the caller must
// pass to a list with AddMade. The type follows the endpoint's configured kind and the split's
// direction; whatever is not isochronous, bulk or interrupt becomes TypeControl.
CUSBTransfer* CNCXTransfers::makeTransfer(CUSBTransfer* t, BOOL create) const
{
    if (!create)
        return t;
    auto* made = new CUSBTransfer;
    CUSBSplit* split = t->GetSplitAt(0);
    made->AddSplit(split);
    int type = CUSBTransfer::TypeControl;
    if (split && m_pConfig) {
        const bool in = split->GetDirection() == 1;
        const CUSBTransaction* x = split->GetTransactionAt(0);
        const int c = x ? m_pConfig->GetType(x->GetFieldValue(CUSBPacket::FieldAddress) & 0x7F,
                                             x->GetFieldValue(CUSBPacket::FieldEndpoint) & 0x0F, x->GetDirection())
                        : CEndpointConfig::kTypeNone;
        switch (c) {
        case CEndpointConfig::kTypeIsochronous:
            type = in ? CUSBTransfer::TypeIsoIn : CUSBTransfer::TypeIsoOut;
            break;
        case CEndpointConfig::kTypeBulk:
            type = in ? CUSBTransfer::TypeBulkIn : CUSBTransfer::TypeBulkOut;
            break;
        case CEndpointConfig::kTypeInterrupt:
            type = in ? CUSBTransfer::TypeIntIn : CUSBTransfer::TypeIntOut;
            break;
        default:
            break;
        }
    }
    // The type goes in before the byte count, which asks the transfer for its endpoint kind.
    made->SetType(type, FALSE);
    made->SetBytesTransferred(split ? capturedpayload::OfSplit(*split, made->GetEndpointKind()) : 0);
    return made;
}

// first is the start in the first list and last the end in the last one. With three lists, first
// 40 and last 5, it takes the first list from 40 on, the whole second list and entries 0 to 5 of
// the third; a single list gets both limits. The caller owns the result, which is null when no
// lists are given.
CTransferList* CNCXTransfers::LoadPage(const std::vector<CTransferList*>& lists, int first, int last, int number,
                                      std::vector<int>* numbers)
{
    if (lists.empty())
        return nullptr;
    m_pending.clear();
    m_open.clear();
    auto* list = new CTransferList;
    // Marked as borrowed because it mixes transfers of the store lists with ones made here, which
    // go in through AddMade.
    list->SetBorrowed(TRUE);
    if (numbers)
        numbers->clear();
    const size_t n = lists.size();
    for (size_t j = 0; j < n; ++j) {
        CTransferList* store = lists[j];
        if (!store)
            continue;
        const int from = j == 0 ? first : 0;
        const int to = j == n - 1 ? std::min(last, store->GetCount() - 1) : store->GetCount() - 1;
        for (int i = std::max(from, 0); i <= to; ++i) {
            CUSBTransfer* t = store->GetAt(i);
            if (!t)
                continue;
            BOOL isNew = FALSE;
            BOOL complete = FALSE;
            // A continuation gives its split to the owner and makes no entry, so a position in
            // this list is not a position in the store's list.
            if (CUSBTransfer* owner = findOwner(t, isNew, complete)) {
                if (CUSBSplit* split = t->GetSplitAt(0))
                    GatherSplit(owner, split);
                continue;
            }
            CUSBTransfer* entry = makeTransfer(t, isNew);
            if (entry != t)
                list->AddMade(entry);
            else
                list->Add(entry);
            int entryNumber = -1;
            // Entries with a type use up numbers; the rest get -1, which keeps numbers parallel to
            // the list. Starting at 7, a control transfer, a lone packet and a gathered bulk
            // transfer get 7, -1 and 8.
            if (entry->GetType() != CUSBTransfer::TypeNone) {
                entryNumber = number++;
                if (entry != t)
                    entry->SetDefaultNumber(static_cast<DWORD>(entryNumber));
            }
            if (numbers)
                numbers->push_back(entryNumber);
            if (isNew && !complete)
                m_open.push_back(entry);
        }
    }
    // The entries point to transfers of the list that now passes to the caller, so they must not
    // outlast this call.
    m_open.clear();
    return list;
}

// --- the content index --------------------------------------------------------------------------

namespace {

// Fields of the group words (class 3 and 4) that the page memory decoder
// makes.
int splitWordTransactions(ULONGLONG w)
{
    // Bits 26 to 35, so at most 1023 transactions; the packet count follows in bits 36 to 47, at
    // most 4095.
    return static_cast<int>((w >> 26) & 0x3FF);
}
int splitWordPackets(ULONGLONG w)
{
    return static_cast<int>((w >> 36) & 0xFFF);
}
int transferWordSplits(ULONGLONG w)
{
    // Bits 25 to 35 count splits, 36 to 49 transactions and 50 to 63 packets: at most 2047, 16383
    // and 16383. The layout differs from the split word's, so the class has to be known before a
    // word is read.
    return static_cast<int>((w >> 25) & 0x7FF);
}
int transferWordTransactions(ULONGLONG w)
{
    return static_cast<int>((w >> 36) & 0x3FFF);
}
int transferWordPackets(ULONGLONG w)
{
    return static_cast<int>((w >> 50) & 0x3FFF);
}

bool isSplitTransactionType(int type)
{
    return CPageMemoryDecoder::IsStartSplitType(type) || CPageMemoryDecoder::IsCompleteSplitType(type);
}

} // namespace

// Returns the store page with its words in memory, fetching them through the store when they are
// still in the file. Null tells the caller to pass the page over.
CTracePage* CNCXTransfers::indexedPage(int storePage)
{
    CTracePage* page = m_pEngine ? m_pEngine->GetPage(storePage) : nullptr;
    if (!page)
        return nullptr;
    if (page->AreWordsInFile()) {
        CTraceStore* store = m_pEngine->GetStore();
        try {
            if (!store || !store->HoldPageWords(storePage))
                return nullptr;
        } catch (const CArchiveException&) {
            // A damaged words part: the page is passed over.
            return nullptr;
        }
    }
    return page;
}

int CNCXTransfers::GetIndexRecordCount(int storePage)
{
    const CTracePage* page = indexedPage(storePage);
    return page ? page->GetTopCount() : 0;
}

// A missing page goes on as ClassNone, for which decodeRecord gives FALSE and leaves r at its
// defaults.
BOOL CNCXTransfers::GetIndexRecord(int storePage, int i, SIndexRecord& r)
{
    r = SIndexRecord();
    const CTracePage* page = indexedPage(storePage);
    ULONGLONG w = 0;
    const int cls = page ? page->GetTopWord(i, w) : CPageMemoryDecoder::ClassNone;
    return decodeRecord(page, i, cls, w, r);
}

// Turns one top word into the counts and key fields that the gathering rules need, without loading
// a transfer. i must be the position of w in this page, since a control transfer looks up its
// group by it.
BOOL CNCXTransfers::decodeRecord(const CTracePage* page, int i, int cls, ULONGLONG w, SIndexRecord& r) const
{
    r = SIndexRecord();
    switch (cls) {
    case CPageMemoryDecoder::ClassEvent:
        r.kind = SIndexRecord::KindEvent;
        r.events = 1;
        return TRUE;
    case CPageMemoryDecoder::ClassPacket:
        r.kind = SIndexRecord::KindPacket;
        r.packets = 1;
        return TRUE;
    case CPageMemoryDecoder::ClassTransaction: {
        r.type = CPageMemoryDecoder::WordType(w);
        r.address = CPageMemoryDecoder::WordAddress(w);
        r.transactions = 1;
        if (r.type >= CPageMemoryDecoder::kTypeSofRun && r.type <= CPageMemoryDecoder::kTypeChirpRun) {
            // A run: its items are SOF packets, or keep-alives and resets,
            // which are bus events.
            r.kind = SIndexRecord::KindTransaction;
            r.run = TRUE;
            // In a run the payload-length field holds the number of items: a SOF run with 8 there
            // is one transaction of 8 packets.
            const int items = CPageMemoryDecoder::WordPayloadLength(w);
            if (r.type == CPageMemoryDecoder::kTypeSofRun)
                r.packets = items;
            else
                r.events = items;
            return TRUE;
        }
        r.packets = CPageMemoryDecoder::WordPacketCount(w);
        if (r.type == CUSBTransaction::TypeSetup || r.type == CUSBTransaction::TypeSetupPre) {
            // A control transfer cut short to its SETUP stage.
            r.kind = SIndexRecord::KindTransfer;
            r.controls = 1;
            return TRUE;
        }
        if (isSplitTransactionType(r.type)) {
            // A split transaction alone in its group.
            r.kind = SIndexRecord::KindSplit;
            r.realSplits = 1;
            return TRUE;
        }
        r.kind = SIndexRecord::KindTransaction;
        r.endpoint = static_cast<BYTE>(CPageMemoryDecoder::WordEndpoint(w) & 0x0F);
        r.direction = static_cast<BYTE>(TransactionTypeDirection(r.type));
        r.handshake = CPageMemoryDecoder::WordHandshake(w);
        r.ping = r.type == kTransactionPing ? TRUE : FALSE;
        if (m_pConfig) {
            r.configType = m_pConfig->GetType(r.address, r.endpoint, r.direction);
            // Without a payload the length counts as 0, whatever the field holds.
            const int length = CPageMemoryDecoder::WordHasPayload(w) ? CPageMemoryDecoder::WordPayloadLength(w) : 0;
            r.full = length == m_pConfig->GetMaxPacketSize(r.address, r.endpoint, r.direction) ? TRUE : FALSE;
        }
        return TRUE;
    }
    case CPageMemoryDecoder::ClassSplit:
        // Endpoint and direction stay at their defaults, since the rules use only the address of a
        // split.
        r.kind = SIndexRecord::KindSplit;
        r.address = CPageMemoryDecoder::WordAddress(w);
        r.realSplits = 1;
        r.transactions = splitWordTransactions(w);
        r.packets = splitWordPackets(w);
        return TRUE;
    case CPageMemoryDecoder::ClassControlTransfer: {
        r.kind = SIndexRecord::KindTransfer;
        r.address = CPageMemoryDecoder::WordAddress(w);
        r.controls = 1;
        r.transactions = transferWordTransactions(w);
        r.packets = transferWordPackets(w);
        // Members that are split groups of several words are real splits;
        // a member of one word is a plain split unless it is a split
        // transaction.
        if (transferWordSplits(w) > 0 && page) {
            const CItemGroups::CGroup group = page->GetTransferGroups().GetAt(i);
            for (INT_PTR m = 0; m < group.GetSize(); ++m) {
                ULONGLONG sw = 0;
                const int sc = page->GetDecoder().GetSplitWord(group.GetAt(m), sw);
                if (sc == CPageMemoryDecoder::ClassSplit ||
                    (sc == CPageMemoryDecoder::ClassTransaction &&
                     isSplitTransactionType(CPageMemoryDecoder::WordType(sw))))
                    ++r.realSplits;
            }
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// --- the walk -----------------------------------------------------------------------------------

void CNCXTransfers::DropNonInterruptWalk(int address)
{
    // Applies the rule of dropNonInterrupt to the walk's own entries, so a row query leaves
    // m_pending and m_open alone. It runs backwards for the same reason.
    if (!m_pConfig)
        return;
    for (int i = static_cast<int>(m_walk.size()) - 1; i >= 0; --i) {
        const SKey& k = m_walk[static_cast<size_t>(i)].key;
        if (k.address == address &&
            m_pConfig->GetType(k.address, k.endpoint, k.direction) != CEndpointConfig::kTypeInterrupt)
            m_walk.erase(m_walk.begin() + i);
    }
}

void CNCXTransfers::resetWalk()
{
    m_walk.clear();
}

// Does for an index record what findOwner does for a stored transfer. TRUE fills owner with the
// open item that the record continues. After FALSE, isNew and complete tell walkPage whether to
// add an entry to m_walk; this method only removes entries.
BOOL CNCXTransfers::FindOwnerInIndex(const SIndexRecord& r, SWalkOpen& owner, BOOL& isNew, BOOL& complete)
{
    isNew = FALSE;
    complete = FALSE;
    if (!isCompleteIndexed(r.address))
        return FALSE;
    if (r.kind == SIndexRecord::KindTransfer) {
        DropNonInterruptWalk(r.address);
        return FALSE;
    }
    if (r.kind == SIndexRecord::KindSplit) {
        DropNonInterruptWalk(r.address);
        isNew = TRUE;
        // A split transfer keeps to itself: no later plain transaction of
        // a device behind a hub continues it.
        complete = TRUE;
        return FALSE;
    }
    if (r.kind != SIndexRecord::KindTransaction || r.run)
        return FALSE;
    const int address = r.address;
    int found = -1;
    for (size_t i = 0; i < m_walk.size() && found < 0; ++i) {
        const SKey& k = m_walk[i].key;
        if (k.address == address && k.endpoint == r.endpoint && k.direction == r.direction)
            found = static_cast<int>(i);
    }
    const bool noBreak = m_pConfig->IsNoBreakAddress(address) != FALSE;
    const int c = r.configType;
    const int h = r.handshake;
    if (found < 0 && (h == kPidNak || h == kPidStall)) {
        if (c != CEndpointConfig::kTypeInterrupt && !noBreak)
            DropNonInterruptWalk(address);
        return FALSE;
    }
    if (found >= 0 && h == kPidStall) {
        m_walk.erase(m_walk.begin() + found);
        return FALSE;
    }
    const bool shortEnd = h != kPidNak && h != kPidStall && !r.ping && !r.full;
    if (found >= 0) {
        // Copied out first, because the erase below would destroy the entry.
        owner = m_walk[static_cast<size_t>(found)];
        if (shortEnd)
            m_walk.erase(m_walk.begin() + found);
        return TRUE;
    }
    isNew = TRUE;
    if (shortEnd)
        complete = TRUE;
    if (c != CEndpointConfig::kTypeInterrupt && !noBreak)
        DropNonInterruptWalk(address);
    if (c == CEndpointConfig::kTypeInterrupt && m_pConfig->IsSingleTransaction(address, r.endpoint, r.direction))
        complete = TRUE;
    return FALSE;
}

// The row queries begin here. It fills the completeness table anew, as the configuration may have
// changed since the build, and it makes sure of the engine and the configuration, which the walk
// then uses without testing them.
BOOL CNCXTransfers::walkReady()
{
    resetWalk();
    if (!m_pEngine || !m_pConfig || !m_pConfig->HasCompleteDevice())
        return FALSE;
    computeCompleteness();
    return TRUE;
}

BOOL CNCXTransfers::isRecordHidden(int storePage, int index)
{
    return m_pEngine->IsIndexRecordHidden(storePage, index);
}

// Visits the index records of one page in trace order and gives each the ordinal of its item,
// counted from 0 within the page. Say item 0 opens at row 0 with 3 rows and item 1 takes rows 3 to
// 5; a record at row 6 that continues item 0 then comes with ordinal 0, itemRow 0 and recordRow 6.
// A visitor that returns false stops the walk, and the result is then false.
template <class Visit>
bool CNCXTransfers::walkPage(int z, Visit visit)
{
    const CNCXTransfer* page = m_pEngine->GetZuvPage(z);
    if (!page)
        return true;
    resetWalk();
    int row = page->GetFirstRow();
    int ordinal = -1;
    for (int s = page->m_nFirstStorePage; s >= 0 && s <= page->m_nLastStorePage; ++s) {
        const CTracePage* store = indexedPage(s);
        if (!store)
            continue;
        const int count = store->GetTopCount();
        const int from = s == page->m_nFirstStorePage ? std::max(page->m_nFirstTransfer, 0) : 0;
        const int to = s == page->m_nLastStorePage ? std::min(page->m_nLastTransfer, count - 1) : count - 1;
        for (int i = from; i <= to; ++i) {
            ULONGLONG w = 0;
            SIndexRecord r;
            const int cls = store->GetTopWord(i, w);
            if (!decodeRecord(store, i, cls, w, r))
                continue;
            SWalkRecord v;
            // Points to a local variable, so a visitor must not keep it past its call.
            v.record = &r;
            v.storePage = s;
            v.index = i;
            v.recordRow = row;
            SWalkOpen owner{};
            BOOL isNew = FALSE;
            BOOL complete = FALSE;
            if (FindOwnerInIndex(r, owner, isNew, complete)) {
                v.ordinal = owner.ordinal;
                v.itemRow = owner.row;
                v.continues = true;
                v.made = owner.made;
            } else {
                v.ordinal = ++ordinal;
                v.itemRow = row;
                v.isNew = isNew != FALSE;
                // Entered before the visit, so that GetRows can find the entry and give it the
                // transfer it makes.
                if (isNew && !complete) {
                    m_walk.push_back({{static_cast<BYTE>(r.address), r.endpoint, r.direction}, row, ordinal, nullptr});
                    v.open = true;
                }
            }
            row += r.Rows();
            if (!visit(v))
                return false;
        }
    }
    return true;
}

int CNCXTransfers::GetItemRow(int z, int ordinal)
{
    if (!walkReady())
        return -1;
    int answer = -1;
    // The first record met with this ordinal is the one that opens the item, so the walk can stop
    // there.
    walkPage(z, [&](const SWalkRecord& v) {
        if (v.ordinal != ordinal)
            return true;
        answer = v.itemRow;
        return false;
    });
    resetWalk();
    return answer;
}

int CNCXTransfers::GetNextRow(int z, int ordinal)
{
    if (!walkReady())
        return -1;
    int answer = -1;
    for (int p = z; p >= 0 && p < m_pEngine->GetZuvPageCount() && answer < 0; ++p) {
        walkPage(p, [&](const SWalkRecord& v) {
            // Ordinals start over in each page, so they are compared in page z alone. If an item's
            // first record is hidden, a later shown one still answers with the item's first row.
            if ((p == z && v.ordinal <= ordinal) || isRecordHidden(v.storePage, v.index))
                return true;
            answer = v.itemRow;
            return false;
        });
    }
    resetWalk();
    return answer;
}

int CNCXTransfers::lastShownBefore(int z, int ordinal, int& row)
{
    // The shown item of the highest ordinal below `ordinal` (any with -1).
    int best = -1;
    walkPage(z, [&](const SWalkRecord& v) {
        // New ordinals rise through the page, so the first item opened at or past the limit ends
        // the search.
        if (ordinal >= 0 && v.ordinal >= ordinal && !v.continues)
            return false;
        if (ordinal >= 0 && v.ordinal >= ordinal)
            return true;
        // A continuation can bring back an older item after a newer one; the comparison keeps the
        // highest ordinal, not the one seen last.
        if (v.ordinal > best && !isRecordHidden(v.storePage, v.index)) {
            best = v.ordinal;
            row = v.itemRow;
        }
        return true;
    });
    return best;
}

// Goes back page by page until one has a shown item. row is written only when one is found, so the
// caller's preset value is the answer for none: -1 in GetPrevRow, the given row in GetRowBefore.
void CNCXTransfers::lastShownFrom(int z, int ordinal, int& row)
{
    if (lastShownBefore(z, ordinal, row) >= 0)
        return;
    for (int p = std::min(z, m_pEngine->GetZuvPageCount()) - 1; p >= 0; --p)
        if (lastShownBefore(p, -1, row) >= 0)
            return;
}

int CNCXTransfers::GetPrevRow(int z, int ordinal)
{
    if (!walkReady())
        return -1;
    int row = -1;
    lastShownFrom(z, ordinal, row);
    resetWalk();
    return row;
}

int CNCXTransfers::GetRowBefore(int row)
{
    if (!walkReady())
        return row;
    const int z = m_pEngine->FindZuvPageOfRow(row);
    const CNCXTransfer* page = m_pEngine->GetZuvPage(z);
    if (!page || row < page->GetFirstRow() || row > page->GetLastRow()) {
        resetWalk();
        return row;
    }
    // The item that holds the row.
    int holder = -1;
    // A row inside a continuing record belongs to an item that opened earlier, so the search goes
    // back from that item's ordinal.
    walkPage(z, [&](const SWalkRecord& v) {
        if (row >= v.recordRow && row < v.recordRow + v.record->Rows()) {
            holder = v.ordinal;
            return false;
        }
        return true;
    });
    int answer = row;
    if (holder >= 0)
        lastShownFrom(z, holder, answer);
    resetWalk();
    return answer;
}

CNCXTransfers::CRowList::CRowList() : made(new CTransferList)
{
    made->SetBorrowed(TRUE);
}

CNCXTransfers::CRowList::~CRowList()
{
    // Entries can point to transfers held in made, so they must not be used after the row list is
    // gone.
    delete made;
}

// Tells GetRows whether a transfer it has listed can still gain splits. Open items without a made
// transfer were not listed and do not count.
BOOL CNCXTransfers::IsOpenTransferListed(const CRowList& rows) const
{
    for (const SWalkOpen& open : m_walk) {
        if (!open.made)
            continue;
        for (const SRowEntry& e : rows.entries) {
            if (e.item == open.made)
                return TRUE;
        }
    }
    return FALSE;
}

BOOL CNCXTransfers::GetPageItems(int z, std::vector<SPageItem>& items, std::vector<SPageRecord>* records)
{
    items.clear();
    if (records)
        records->clear();
    if (!walkReady() || !m_pEngine->GetZuvPage(z)) {
        resetWalk();
        return FALSE;
    }
    walkPage(z, [&](const SWalkRecord& v) {
        if (v.ordinal < 0)
            return true;
        const auto o = static_cast<size_t>(v.ordinal);
        // New ordinals rise by one, so items can be indexed by ordinal; a continuing record finds
        // its item already there and adds its rows to it.
        if (o >= items.size()) {
            items.resize(o + 1);
            items[o].itemRow = v.itemRow;
        }
        items[o].rows += v.record->Rows();
        // One shown record is enough to make the whole item count as shown.
        if (items[o].hidden && !isRecordHidden(v.storePage, v.index))
            items[o].hidden = false;
        if (records)
            records->push_back({v.ordinal, v.storePage, v.index, v.record->Rows()});
        return true;
    });
    resetWalk();
    return TRUE;
}

// startRow is also a result: it becomes the first row of the first listed item, which can lie
// above the row asked for. budget limits the summed height and maxItems the number of items, 0
// meaning no limit; the list runs on over later pages until one is reached.
std::unique_ptr<CNCXTransfers::CRowList> CNCXTransfers::GetRows(int& startRow, const CDisplaySettings* settings,
                                                                int budget, BOOL fixedExtent, int maxItems)
{
    auto rows = std::make_unique<CRowList>();
    if (!walkReady())
        return rows;
    const int first = m_pEngine->FindZuvPageOfRow(startRow < 0 ? 0 : startRow);
    if (first < 0) {
        resetWalk();
        return rows;
    }
    int fixed = 0;
    if (settings) {
        const bool compact = settings->m_nViewMode == 1 || settings->m_nViewMode == 2;
        // A row height of 20 gives 25, or 15 in the compact views.
        fixed = (compact ? settings->m_nRowHeight / 2 : settings->m_nRowHeight) + 5;
    }
    int extent = 0;
    bool full = false;
    for (int z = first; z < m_pEngine->GetZuvPageCount() && !full; ++z) {
        const CNCXTransfer* page = m_pEngine->GetZuvPage(z);
        int number = page->GetFirstNumber();
        // The item holding the start row, in the first page.
        int fromOrdinal = 0;
        if (z == first) {
            fromOrdinal = -1;
            // Looks for the record that covers the start row: one at row 10 with 3 rows covers 12,
            // since 13 is above 12. If it continues an item, the list begins with that older item.
            walkPage(z, [&](const SWalkRecord& v) {
                if (v.recordRow + v.record->Rows() > startRow) {
                    fromOrdinal = v.ordinal;
                    return false;
                }
                return true;
            });
            if (fromOrdinal < 0)
                continue;
        }
        // Walks the page again from its beginning, because the items above the start row also use
        // up numbers.
        walkPage(z, [&](const SWalkRecord& v) {
            const bool listedItem = v.ordinal >= fromOrdinal;
            CUSBTransfer* store = nullptr;
            if (v.continues) {
                // A gathered transfer that the list holds takes the split.
                if (v.made && listedItem) {
                    store = m_pEngine->GetTransfer(v.storePage, v.index, CTraceEngine::HoldBrowse);
                    if (store && store->GetSplitAt(0))
                        GatherSplit(v.made, store->GetSplitAt(0));
                }
                // Once the list is full, the walk goes on only while a listed transfer is open, so
                // that its remaining splits are still gathered.
                return !(full && !IsOpenTransferListed(*rows));
            }
            const bool numbered = v.isNew || v.record->kind == SIndexRecord::KindTransfer;
            // Counted before the tests below, so an item that is skipped or hidden uses up its
            // number and later items keep theirs.
            const int itemNumber = numbered ? number++ : -1;
            if (full)
                return IsOpenTransferListed(*rows) ? true : false;
            if (!listedItem || isRecordHidden(v.storePage, v.index))
                return true;
            store = m_pEngine->GetTransfer(v.storePage, v.index, CTraceEngine::HoldBrowse);
            if (!store)
                return true;
            CUSBTransfer* item = store;
            if (v.isNew) {
                item = makeTransfer(store, TRUE);
                rows->made->AddMade(item);
                item->SetDefaultNumber(static_cast<DWORD>(itemNumber));
                if (v.open) {
                    // Hands the made transfer to the walk's entry; later continuations of the item
                    // then bring it along in v.made.
                    for (SWalkOpen& open : m_walk) {
                        if (open.ordinal == v.ordinal)
                            open.made = item;
                    }
                }
            }
            if (rows->entries.empty())
                startRow = v.itemRow;
            rows->entries.push_back({v.ordinal, z, item});
            extent += fixedExtent ? fixed : item->GetRowHeight(settings);
            // The item that passes the budget is still listed: at 25 each and a budget of 100,
            // four items reach exactly 100 and the fifth, at 125, ends the list.
            if (extent > budget || (maxItems > 0 && static_cast<int>(rows->entries.size()) >= maxItems))
                full = true;
            return true;
        });
    }
    // The walk's entries may point to transfers that belong to rows, so they are dropped before
    // rows is handed out.
    resetWalk();
    return rows;
}
