// Page searches of the trace engine: which pages can hold what a walk, a
// search command, a filtered save or a class-level interpreter looks for,
// decided from the pages' own records before a page is built.
//
// Pages still in the analyzer's memory of a fresh capture are judged by
// the summary the board delivered for them.
#include "app/tracedoc/TraceEngine.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TransferList.h"

#include <algorithm>

namespace {

constexpr int kPidNak = 10;
constexpr int kPidStall = 14;
constexpr int kTransactionPing = 5;
// The transfer index that stands for a whole page in the device walks.
constexpr int kWholePage = -2;

} // namespace

int CTraceEngine::NextRelevantPage(int page)
{
    for (int p = page + 1; p < GetPageCount(); ++p) {
        if (p >= 0 && IsPageRelevant(p))
            return p;
    }
    return -1;
}

int CTraceEngine::PreviousRelevantPage(int page)
{
    for (int p = std::min(page, GetPageCount()) - 1; p >= 0; --p) {
        if (IsPageRelevant(p))
            return p;
    }
    return -1;
}

void CTraceEngine::BuildRelevanceMap(const CSplitsFilterData* filter, CByteArray& map)
{
    const int pages = GetPageCount();
    map.SetSize(pages);
    for (int p = 0; p < pages; ++p) {
        CTracePage* page = GetPage(p);
        BYTE relevant = 1;
        if (filter && page) {
            if (quickTest(p, filter))
                relevant = 1;
            else if (page->GetItemWordCount() > 0)
                relevant = page->AnyVisible(*filter) ? 1 : 0;
            else
                relevant = summaryTest(p, filter) ? 1 : 0;
        }
        map[p] = relevant;
    }
}

BOOL CTraceEngine::SearchPage(const CTraceSearchDefinition& definition, CTransferList*& list, CTracePosition& pos)
{
    list = nullptr;
    const int step = definition.IsForward() ? 1 : -1;
    for (int p = pos.GetPage(); p >= 0 && p < GetPageCount(); p += step) {
        if (!definition.PageMayMatch(*m_pStore, p))
            continue;
        if (!EnsurePageLoaded(p, HoldSearch, TRUE))
            continue;
        list = m_pStore->GetPageTransfers(p);
        pos.SetPage(p);
        if (m_nSearchPage >= 0 && m_nSearchPage != p)
            ReleaseSearchPage();
        m_nSearchPage = p;
        return TRUE;
    }
    return FALSE;
}

void CTraceEngine::FindNextDeviceTransferUld(CTracePosition& out, const CTracePosition& pos,
                                             const SUldCriteria& criteria)
{
    CTracePosition at;
    ConvertPosition(at, pos, kMaskTransfer);
    out = CTracePosition();
    out.SetPage(-1);
    if (at.GetPage() < 0)
        return;
    int index = at.GetTransferIndex() + 1;
    for (int p = at.GetPage(); p >= 0 && p < GetPageCount(); p = NextRelevantPage(p), index = 0) {
        const int count = GetPageTransferCount(p);
        for (int i = index; i < count; ++i) {
            const CUSBTransfer* t = GetTransfer(p, i, HoldBrowse);
            const CUSBSplit* split = t ? t->GetSplitAt(0) : nullptr;
            if (!split || split->GetFieldValue(4) != criteria.address)
                continue;
            const int endpoint = split->GetFieldValue(5);
            const int direction = split->GetDirection();
            if (t->GetType() == CUSBTransfer::TypeNone && direction == criteria.direction &&
                endpoint == criteria.endpoint) {
                if (split->GetHandshake() == kPidNak)
                    continue;
                out.Set(p, i, kMaskTransfer);
                out.SetSplitIndex(0);
                if (split->GetType() == CUSBSplit::TypePlain)
                    out.SetTransactionIndex(0);
                return;
            }
            const bool otherDirection = t->GetType() == CUSBTransfer::TypeNone &&
                                        (endpoint == criteria.endpoint || endpoint == criteria.secondEndpoint);
            if ((otherDirection || t->GetType() != CUSBTransfer::TypeNone) && criteria.stop)
                return;
        }
    }
}

namespace {

// Whether a transfer of the device is an answer of the user-defined
// decoding's device search.
bool deviceAnswer(const CUSBTransfer* t)
{
    if (t->GetType() != CUSBTransfer::TypeNone)
        return true;
    const CUSBSplit* split = t->GetSplitAt(0);
    if (!split)
        return false;
    if (split->GetType() == CUSBSplit::TypePlain) {
        const CUSBTransaction* x = split->GetTransactionAt(0);
        const int h = x ? x->GetHandshakePid() : 0;
        return x && x->GetType() != kTransactionPing && h != kPidNak && h != kPidStall;
    }
    const int h = split->GetHandshake();
    return h != kPidNak && h != kPidStall;
}

} // namespace

void CTraceEngine::deviceTransfer(CTracePosition& out, const CTracePosition& pos, int address, bool forward)
{
    CTracePosition at;
    ConvertPosition(at, pos, kMaskTransfer);
    out = CTracePosition();
    out.SetPage(-1);
    int p = at.GetPage();
    int i = at.GetTransferIndex() + (forward ? 1 : -1);
    while (p >= 0 && p < GetPageCount()) {
        const int count = GetPageTransferCount(p);
        if (i == kWholePage)
            i = forward ? 0 : count - 1;
        for (; i >= 0 && i < count; i += forward ? 1 : -1) {
            const CUSBTransfer* t = GetTransfer(p, i, HoldBrowse);
            const CUSBSplit* split = t ? t->GetSplitAt(0) : nullptr;
            if (!split || split->GetFieldValue(4) != address || !deviceAnswer(t))
                continue;
            out.Set(p, i, kMaskTransfer);
            if (t->GetType() == CUSBTransfer::TypeNone)
                out.SetSplitIndex(0);
            return;
        }
        p = forward ? NextRelevantPage(p) : PreviousRelevantPage(p);
        i = kWholePage;
    }
}

void CTraceEngine::FindNextDeviceTransfer(CTracePosition& out, const CTracePosition& pos, int address, int endpoint)
{
    (void)endpoint;
    deviceTransfer(out, pos, address, true);
}

void CTraceEngine::FindPreviousDeviceTransfer(CTracePosition& out, const CTracePosition& pos, int address,
                                              int endpoint)
{
    (void)endpoint;
    deviceTransfer(out, pos, address, false);
}
