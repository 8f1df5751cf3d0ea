#include "app/tracedoc/NCXTransfers.h"

#include "app/capture/TransferList.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/Archive.h"

#include <algorithm>
#include <memory>

namespace {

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

void CNCXTransfer::SetTransfers(CTransferList* list)
{
    if (list != m_pAssembled)
        delete m_pAssembled;
    m_pAssembled = list;
}

void CNCXTransfer::ReleaseTransfers()
{
    delete m_pAssembled;
    m_pAssembled = nullptr;
    m_numbers.clear();
    Unlock(0xFFFF);
}

BOOL CNCXTransfer::DropIfFree()
{
    if (IsLocked() || !m_pAssembled)
        return FALSE;
    ReleaseTransfers();
    return TRUE;
}

int CNCXTransfer::GetEntryNumber(int i) const
{
    return i >= 0 && i < static_cast<int>(m_numbers.size()) ? m_numbers[static_cast<size_t>(i)] : -1;
}

void CNCXTransfer::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const WORD version = kVersion;
        ar << version;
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

void CNCXTransfers::keyOf(const CUSBTransaction* x, SKey& key, int& handshake, int& configType) const
{
    key.address = static_cast<BYTE>(x->GetFieldValue(CUSBPacket::FieldAddress) & 0x7F);
    key.endpoint = static_cast<BYTE>(x->GetFieldValue(CUSBPacket::FieldEndpoint) & 0x0F);
    key.direction = static_cast<BYTE>(x->GetDirection());
    handshake = x->GetHandshakePid();
    configType = m_pConfig ? m_pConfig->GetType(key.address, key.endpoint, key.direction) : CEndpointConfig::kTypeNone;
}

BOOL CNCXTransfers::isFull(const CUSBTransaction* x, const SKey& key) const
{
    return m_pConfig && x->GetDataLength() == m_pConfig->GetMaxPacketSize(key.address, key.endpoint, key.direction);
}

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

// The key of an open assembled transfer: its first transaction's.
const CUSBTransaction* firstTransaction(const CUSBTransfer* t)
{
    const CUSBSplit* split = t ? t->GetSplitAt(0) : nullptr;
    return split ? split->GetTransactionAt(0) : nullptr;
}

} // namespace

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

BOOL CNCXTransfers::applyRules(const CUSBTransfer* t)
{
    const int address = t->GetDeviceAddress();
    const CUSBTransaction* x = nullptr;
    const Kind kind = classify(t, x);
    if (kind != KindKeyed)
        return kind == KindRealSplit ? TRUE : FALSE;
    SKey key{};
    int h = 0;
    int c = 0;
    keyOf(x, key, h, c);
    const int pending = findPending(key);
    const bool isNew = pending < 0;
    if (h == kPidStall) {
        if (c == CEndpointConfig::kTypeInterrupt)
            dropNonInterrupt(address);
        return isNew ? TRUE : FALSE;
    }
    if (isNew) {
        if (c != CEndpointConfig::kTypeInterrupt && !m_pConfig->IsNoBreakAddress(address))
            dropNonInterrupt(address);
        if (h == kPidNak)
            return FALSE;
    }
    if (!isNew && !isFull(x, key) && h != kPidNak && x->GetType() != kTransactionPing)
        m_pending.erase(m_pending.begin() + pending);
    if (c == CEndpointConfig::kTypeInterrupt && m_pConfig->IsSingleTransaction(key.address, key.endpoint, key.direction))
        return isNew ? TRUE : FALSE;
    if (isNew) {
        if ((h != kPidNak && isFull(x, key)) || x->GetType() == kTransactionPing)
            m_pending.push_back(key);
        return TRUE;
    }
    return FALSE;
}

void CNCXTransfers::Build()
{
    m_pending.clear();
    if (!m_pEngine)
        return;
    m_pEngine->ClearZuvPages();
    if (!m_pConfig || !m_pConfig->HasCompleteDevice())
        return;

    int packets = 0;
    int events = 0;
    int transactions = 0;
    int splits = 0;
    int controls = 0;
    int zuv = 0;
    int rowsSince = 0;
    auto page = std::make_unique<CNCXTransfer>();
    page->m_nZuvStart = 0;
    page->m_nFirstTransfer = 0;
    page->m_nFirstStorePage = 0;
    bool started = true;

    auto close = [&](int lastTransfer, int lastStorePage) {
        page->m_nEndPacket = packets;
        page->m_nEndEvent = events;
        page->m_nEndTransaction = transactions;
        page->m_nEndSplit = splits;
        page->m_nEndTransfer = controls;
        page->m_nLastItemIndex = packets + events - 1;
        page->m_nLastTransfer = lastTransfer;
        page->m_nLastStorePage = lastStorePage;
        page->m_nZuvEnd = zuv;
        page->m_nState = CTracePage::StateReleased;
        m_pEngine->AddZuvPage(page.release());
        page = std::make_unique<CNCXTransfer>();
        page->m_nPacketsBefore = packets;
        page->m_nEventsBefore = events;
        page->m_nTransactionsBefore = transactions;
        page->m_nSplitsBefore = splits;
        page->m_nTransfersBefore = controls;
        page->m_nFirstItemIndex = packets + events;
        page->m_nZuvStart = zuv;
        started = false;
        rowsSince = 0;
    };

    const int storePages = m_pEngine->GetPageCount();
    int lastCount = 0;
    for (int p = 0; p < storePages; ++p) {
        CTransferList* list = m_pEngine->GetPageTransfers(p, CTraceEngine::HoldZuvBuilder, FALSE);
        lastCount = list ? list->GetCount() : 0;
        for (int i = 0; list && i < list->GetCount(); ++i) {
            const CUSBTransfer* t = list->GetAt(i);
            if (!t)
                continue;
            if (!started) {
                page->m_nFirstTransfer = i;
                page->m_nFirstStorePage = p;
                started = true;
            }
            if (applyRules(t))
                ++zuv;
            if (t->GetType() == CUSBTransfer::TypeControl)
                ++controls;
            for (int s = 0; s < t->GetSplitCount(); ++s) {
                const CUSBSplit* split = t->GetSplitAt(s);
                if (split->GetType() != CUSBSplit::TypePlain)
                    ++splits;
                for (int r = 0; r < split->GetTransactionCount(); ++r) {
                    const CUSBTransaction* x = split->GetTransactionAt(r);
                    if (x->GetType() != kTransactionLone)
                        ++transactions;
                    for (int k = 0; k < x->GetPacketCount(); ++k) {
                        if (x->GetPacketAt(k)->IsPacket())
                            ++packets;
                        else
                            ++events;
                    }
                    rowsSince += x->GetPacketCount();
                }
            }
            if (rowsSince >= kPageRows && m_pending.empty())
                close(i, p);
        }
        m_pEngine->ReleasePage(p, CTraceEngine::HoldZuvBuilder);
    }
    if (started && storePages > 0)
        close(lastCount - 1, storePages - 1);
    m_pending.clear();
}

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
    if (!owner && (h == kPidNak || h == kPidStall)) {
        if (c != CEndpointConfig::kTypeInterrupt && !noBreak)
            dropNonInterrupt(address);
        isNew = FALSE;
        return nullptr;
    }
    if (owner && h == kPidStall) {
        m_open.erase(m_open.begin() + found);
        return nullptr;
    }
    const bool shortEnd = h != kPidNak && h != kPidStall && x->GetType() != kTransactionPing && !isFull(x, key);
    if (owner && shortEnd)
        m_open.erase(m_open.begin() + found);
    if (!owner && shortEnd)
        complete = TRUE;
    if (!owner && c != CEndpointConfig::kTypeInterrupt && !noBreak)
        dropNonInterrupt(address);
    if (c == CEndpointConfig::kTypeInterrupt && m_pConfig->IsSingleTransaction(key.address, key.endpoint, key.direction))
        complete = TRUE;
    return owner;
}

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
    made->SetType(type, FALSE);
    return made;
}

CTransferList* CNCXTransfers::LoadPage(const std::vector<CTransferList*>& lists, int first, int last, int number,
                                      std::vector<int>* numbers)
{
    if (lists.empty())
        return nullptr;
    m_pending.clear();
    m_open.clear();
    auto* list = new CTransferList;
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
            if (CUSBTransfer* owner = findOwner(t, isNew, complete)) {
                if (CUSBSplit* split = t->GetSplitAt(0))
                    owner->AddSplit(split);
                continue;
            }
            CUSBTransfer* entry = makeTransfer(t, isNew);
            if (entry != t)
                list->AddMade(entry);
            else
                list->Add(entry);
            int entryNumber = -1;
            if (entry->GetType() != CUSBTransfer::TypeNone) {
                entryNumber = number++;
                if (entry != t)
                    entry->SetDefaultName(FormatString("%d", entryNumber));
            }
            if (numbers)
                numbers->push_back(entryNumber);
            if (isNew && !complete)
                m_open.push_back(entry);
        }
    }
    m_open.clear();
    return list;
}
