#include "app/tracedoc/TraceEngine.h"

#include "app/capture/TraceContentSummary.h"
#include "app/capture/TraceInventory.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TransfersDoc.h"

CTraceEngine::CTraceEngine(CDisplaySettings* settings, const CSplitsFilterData* viewFilter)
    : m_pSettings(settings), m_pViewFilter(viewFilter)
{
    m_nFilterSwitchCopy = filterSwitchOn();
    m_zuvBuilder.SetEngine(this);
}

CTraceEngine::~CTraceEngine()
{
    dropRowKeys();
    ClearZuvPages();
    m_remembered.RemoveAll();
}

// --- links ---------------------------------------------------------------------------------------

void CTraceEngine::SetStore(CTraceStore* store)
{
    m_pStore = store;
    m_nAllBuilt = -1;
    if (m_pStore)
        m_pStore->SetViewSettings(m_pViewFilter);
}

void CTraceEngine::SetDocument(CTransfersDoc* doc)
{
    m_pDocument = doc;
    if (m_pStore && doc)
        m_pStore->SetDocumentParts(&doc->GetNavigator(), &doc->GetInventory());
}

void CTraceEngine::SetDisplaySettings(CDisplaySettings* settings)
{
    m_pSettings = settings;
    m_bFilterDirty = TRUE;
}

void CTraceEngine::SetViewFilter(const CSplitsFilterData* filter)
{
    m_pViewFilter = filter;
    if (m_pStore)
        m_pStore->SetViewSettings(filter);
    m_bFilterDirty = TRUE;
}

CTraceInventory* CTraceEngine::GetInventory() const
{
    return m_pDocument ? &m_pDocument->GetInventory() : (m_pStore ? m_pStore->GetViewFilterSource() : nullptr);
}

int CTraceEngine::visibleMask() const
{
    return m_pSettings ? m_pSettings->m_nVisibleLevels : 15;
}

BOOL CTraceEngine::filterSwitchOn() const
{
    return !m_pSettings || m_pSettings->m_nViewerFiltering != 0 ? TRUE : FALSE;
}

// --- page access -----------------------------------------------------------------------------------

int CTraceEngine::GetPageCount() const
{
    return m_pStore ? m_pStore->GetPageCount() : 0;
}

CTracePage* CTraceEngine::GetPage(int page) const
{
    return m_pStore ? m_pStore->GetPage(page) : nullptr;
}

void CTraceEngine::remember(int page)
{
    if (!IsRemembered(page))
        m_remembered.Add(static_cast<UINT>(page));
}

void CTraceEngine::forget(int page)
{
    for (INT_PTR i = m_remembered.GetSize() - 1; i >= 0; --i) {
        if (m_remembered[i] == static_cast<UINT>(page))
            m_remembered.RemoveAt(i);
    }
}

BOOL CTraceEngine::IsRemembered(int page) const
{
    for (INT_PTR i = 0; i < m_remembered.GetSize(); ++i) {
        if (m_remembered[i] == static_cast<UINT>(page))
            return TRUE;
    }
    return FALSE;
}

int CTraceEngine::EnsurePageLoaded(int page, WORD bits, BOOL remember)
{
    CTracePage* p = GetPage(page);
    if (!p)
        return 0;
    if (m_bFilterDirty)
        RecomputePageRelevance();
    if (p->GetTransfers()) {
        p->Lock(bits);
        if (remember)
            this->remember(page);
        return 1;
    }
    if (!m_pStore->LoadPage(page, bits) || !p->GetTransfers())
        return 0;
    // Marks that the filter left for the page's load.
    if (m_pViewFilter)
        m_pStore->ApplyViewFilter(page);
    if (remember)
        this->remember(page);
    return 1;
}

int CTraceEngine::EnsureVisiblePageLoaded(int page, WORD bits)
{
    if (!GetPage(page))
        return 0;
    if (m_bFilterDirty)
        RecomputePageRelevance();
    if (!IsPageRelevant(page))
        return 0;
    return EnsurePageLoaded(page, bits, TRUE);
}

CTransferList* CTraceEngine::GetPageTransfers(int page, WORD bits, BOOL remember)
{
    if (!EnsurePageLoaded(page, bits, remember))
        return nullptr;
    return m_pStore->GetPageTransfers(page);
}

CUSBTransfer* CTraceEngine::GetTransfer(int page, int index, WORD bits)
{
    if (!EnsurePageLoaded(page, bits, TRUE))
        return nullptr;
    return m_pStore->GetTransfer(page, index);
}

CUSBSplit* CTraceEngine::GetSplit(int page, int index, WORD bits)
{
    if (!EnsurePageLoaded(page, bits, TRUE))
        return nullptr;
    return m_pStore->GetSplit(page, index);
}

CUSBTransaction* CTraceEngine::GetTransaction(int page, int index, WORD bits)
{
    if (!EnsurePageLoaded(page, bits, TRUE))
        return nullptr;
    return m_pStore->GetTransaction(page, index);
}

CUSBPacket* CTraceEngine::GetPacket(int page, int index, WORD bits)
{
    if (!EnsurePageLoaded(page, bits, TRUE))
        return nullptr;
    return m_pStore->GetPacket(page, index);
}

int CTraceEngine::GetPageTransferCount(int page)
{
    return EnsurePageLoaded(page, HoldBrowse, TRUE) ? m_pStore->GetTransferCount(page) : 0;
}

int CTraceEngine::GetPageSplitCount(int page)
{
    if (!EnsurePageLoaded(page, HoldBrowse, TRUE))
        return 0;
    if (CTransferList* list = m_pStore->GetPageTransfers(page))
        list->BuildSplitList();
    return m_pStore->GetSplitCount(page);
}

int CTraceEngine::GetPageTransactionCount(int page)
{
    if (!EnsurePageLoaded(page, HoldBrowse, TRUE))
        return 0;
    if (CTransferList* list = m_pStore->GetPageTransfers(page))
        list->BuildTransactionList();
    return m_pStore->GetTransactionCount(page);
}

int CTraceEngine::GetPagePacketSpan(int page) const
{
    return m_pStore ? m_pStore->GetPacketCountOfPage(page) : 0;
}

int CTraceEngine::GetPageEventSpan(int page) const
{
    return m_pStore ? m_pStore->GetEventCountOfPage(page) : 0;
}

int CTraceEngine::GetPageRowCount(int page) const
{
    return m_pStore ? m_pStore->GetItemCountOfPage(page) : 0;
}

BOOL CTraceEngine::releaseStorePage(int page)
{
    CTracePage* p = GetPage(page);
    if (!p || p->IsLocked())
        return FALSE;
    // The non-control view's rows made from the item words borrow this
    // page's splits: the page stays while they are shown.
    if (zuvRowsBorrow(page))
        return FALSE;
    // An assembled page of the non-control view lists this page's splits:
    // the page stays until the view's page is let go.
    for (INT_PTR i = 0; i < m_loadedZuv.GetSize(); ++i) {
        const CNCXTransfer* z = GetZuvPage(static_cast<int>(m_loadedZuv[i]));
        if (z && z->HasTransfers() && z->m_nFirstStorePage <= page && page <= z->m_nLastStorePage)
            return FALSE;
    }
    // Edited items of a page written to the file cannot go back into the
    // page's capture memories: such a page stays in memory (its edits are
    // saved with the document) rather than being dropped and read back
    // unedited.
    if (p->IsModified() && p->GetTransfers() && p->m_nState == CTracePage::StateWritten)
        return FALSE;
    return m_pStore->ReleasePage(page);
}

BOOL CTraceEngine::ReleasePage(int page, WORD bits)
{
    CTracePage* p = GetPage(page);
    if (!p)
        return FALSE;
    p->Unlock(bits);
    if (p->IsLocked())
        return FALSE;
    const BOOL released = releaseStorePage(page);
    if (released)
        forget(page);
    return released;
}

void CTraceEngine::HoldSearchPage(int page)
{
    m_nSearchPage = page;
    if (CTracePage* p = GetPage(page))
        p->Lock(HoldSearch);
}

int CTraceEngine::ReleaseSearchPage()
{
    if (m_nSearchPage < 0)
        return m_nSearchPage;
    int result = 0;
    if (m_nSearchPage < GetPageCount())
        result = ReleasePage(m_nSearchPage, HoldSearch);
    m_nSearchPage = -1;
    return result;
}

BOOL CTraceEngine::IsTraceSaved() const
{
    return !m_pStore || m_pStore->AreAllPagesSaved();
}

BOOL CTraceEngine::IsHeldByBoard() const
{
    if (!m_pHwSearch || !m_pStore)
        return FALSE;
    return !IsTraceSaved() || m_pStore->IsHeldByBoard();
}

void CTraceEngine::ReleaseUnheldPages()
{
    for (INT_PTR i = m_remembered.GetSize() - 1; i >= 0; --i) {
        const int page = static_cast<int>(m_remembered[i]);
        CTracePage* p = GetPage(page);
        if (!p) {
            m_remembered.RemoveAt(i);
            continue;
        }
        if (p->IsLocked())
            continue;
        releaseStorePage(page);
        m_remembered.RemoveAt(i);
    }
}

void CTraceEngine::DecodeRememberedPages(const std::function<CHLDInterpreter*(const CTracePosition&)>& interpreterOf)
{
    for (INT_PTR i = 0; i < m_remembered.GetSize(); ++i) {
        const int page = static_cast<int>(m_remembered[i]);
        CTracePage* p = GetPage(page);
        CTransferList* transfers = p ? p->GetTransfers() : nullptr;
        if (!transfers)
            continue;
        for (int t = 0; t < transfers->GetCount(); ++t) {
            CUSBTransfer* transfer = transfers->GetAt(t);
            if (!transfer)
                continue;
            CTracePosition position;
            position.Set(page, t, kMaskTransfer);
            transfer->DecodeHighLevel(interpreterOf ? interpreterOf(position) : nullptr, position, TRUE);
        }
    }
}

void CTraceEngine::ClearRememberedHolds(WORD bits)
{
    for (INT_PTR i = 0; i < m_remembered.GetSize(); ++i) {
        if (CTracePage* p = GetPage(static_cast<int>(m_remembered[i])))
            p->Unlock(bits);
    }
}

void CTraceEngine::ClearHoldsEverywhere(WORD bits)
{
    for (INT_PTR i = 0; i < m_loadedZuv.GetSize(); ++i) {
        CNCXTransfer* z = GetZuvPage(static_cast<int>(m_loadedZuv[i]));
        if (!z)
            continue;
        z->Unlock(bits);
        for (int s = z->m_nFirstStorePage; s >= 0 && s <= z->m_nLastStorePage; ++s) {
            if (CTracePage* p = GetPage(s))
                p->Unlock(bits);
        }
    }
    ClearRememberedHolds(bits);
}

void CTraceEngine::ReleaseAllUnheld()
{
    for (INT_PTR i = m_loadedZuv.GetSize() - 1; i >= 0; --i) {
        CNCXTransfer* z = GetZuvPage(static_cast<int>(m_loadedZuv[i]));
        if (!z || z->DropIfFree() || !z->HasTransfers())
            m_loadedZuv.RemoveAt(i);
    }
    ReleaseUnheldPages();
}

// --- the store's own operations -------------------------------------------------------------------

void CTraceEngine::SetLevelFlagsByte(BYTE flags)
{
    if (m_pStore)
        m_pStore->SetDisplayFlags(flags);
}

BYTE CTraceEngine::GetTopLevel() const
{
    return m_pStore ? m_pStore->GetViewLevelMask() : static_cast<BYTE>(kMaskTransfer);
}

void CTraceEngine::PrepareSplitLists()
{
    if (m_pStore)
        m_pStore->SetSplitView();
}

void CTraceEngine::PrepareTransactionLists()
{
    if (m_pStore)
        m_pStore->SetTransactionView();
}

void CTraceEngine::PreparePacketLists()
{
    if (m_pStore)
        m_pStore->SetPacketView();
}

void CTraceEngine::ApplyToPositionLists(int kind, int bit, BOOL on)
{
    if (m_pStore)
        m_pStore->SetFlagForKind(kind, bit, on);
}

void CTraceEngine::AddPage(CTracePage* page)
{
    m_nAllBuilt = -1;
    if (m_pStore)
        m_pStore->AddPage(page);
}

BOOL CTraceEngine::SaveTrace(CArchive* archive, DWORD* offset)
{
    return m_pStore ? m_pStore->SaveAll(archive, offset) : FALSE;
}

BOOL CTraceEngine::WriteCapturedPages(CArchive* archive, DWORD* offset)
{
    return m_pStore ? m_pStore->WritePages(archive, offset) : FALSE;
}

BOOL CTraceEngine::CopyPagesToFile(CArchive* archive, DWORD* offset, const char* workingFile)
{
    return m_pStore ? m_pStore->AppendDataFile(archive, offset, workingFile) : FALSE;
}

BOOL CTraceEngine::ReadPageTable(DWORD offset, CArchive* archive)
{
    if (!m_pStore)
        return FALSE;
    m_remembered.RemoveAll();
    m_nSearchPage = -1;
    m_bFilterDirty = TRUE;
    m_nAllBuilt = -1;
    return m_pStore->ReadPageTable(offset, archive);
}

BOOL CTraceEngine::SaveRamImage(const char* path)
{
    return m_pStore ? m_pStore->SaveRamFormat(path) : FALSE;
}

// --- view filter and page relevance ----------------------------------------------------------------

BOOL CTraceEngine::filterHidesAnything() const
{
    if (!m_pViewFilter || !filterSwitchOn())
        return FALSE;
    // Asked for every page: answered once per filter copy.
    if (m_nFilterHides < 0)
        m_nFilterHides = m_filterCopy.HidesAnythingPresent(FALSE, GetInventory()) ? 1 : 0;
    return m_nFilterHides ? TRUE : FALSE;
}

BOOL CTraceEngine::allPagesBuilt() const
{
    // Once every page is built the trace stays so until pages are added.
    if (m_nAllBuilt != 1 || m_nAllBuiltPages != GetPageCount()) {
        m_nAllBuilt = IsTraceSaved() ? 1 : 0;
        m_nAllBuiltPages = GetPageCount();
    }
    return m_nAllBuilt == 1 ? TRUE : FALSE;
}

BOOL CTraceEngine::refreshFilterCopy()
{
    if (!m_bFilterDirty || !m_pViewFilter)
        return FALSE;
    const int mask = visibleMask();
    bool maskChanged = false;
    if (m_nVisibleMaskCopy == -1 || ((mask == 1 || m_nVisibleMaskCopy == 1) && mask != m_nVisibleMaskCopy)) {
        maskChanged = true;
        m_nVisibleMaskCopy = mask;
    }
    const int switchOn = filterSwitchOn();
    if (!maskChanged && switchOn == m_nFilterSwitchCopy && !m_filterCopy.IsDifferent(*m_pViewFilter)) {
        m_bFilterDirty = FALSE;
        return FALSE;
    }
    m_nLastVisibleMask = -1;
    m_nTotalRowsMask = -1;
    m_bLastTransferCached = FALSE;
    m_filterCopy = *m_pViewFilter;
    m_nFilterSwitchCopy = switchOn;
    m_nFilterHides = -1;

    const int pages = GetPageCount();
    const CTraceInventory* inventory = GetInventory();
    if (filterHidesAnything()) {
        const bool port1Hidden = m_filterCopy.IsPortFiltered(1) != 0;
        const bool port2Hidden = m_filterCopy.IsPortFiltered(2) != 0;
        const bool hasPort1 = !inventory || inventory->IsPortPresent(1);
        const bool hasPort2 = !inventory || inventory->IsPortPresent(2);
        if ((port1Hidden && port2Hidden) || (port1Hidden && !hasPort2) || (port2Hidden && !hasPort1)) {
            for (int p = 0; p < pages; ++p)
                m_pStore->SetFilterMatch(p, 0);
        } else {
            const bool unbuilt = !allPagesBuilt();
            for (int p = 0; p < pages; ++p) {
                m_pStore->InvalidateFilterMatch(p);
                if (unbuilt && quickTest(p, &m_filterCopy))
                    m_pStore->SetFilterMatch(p, 1);
            }
        }
    } else {
        for (int p = 0; p < pages; ++p)
            m_pStore->SetFilterMatch(p, 1);
    }
    m_bFilterDirty = FALSE;
    return TRUE;
}

void CTraceEngine::markPageFilter(int page, BOOL relevant)
{
    CTracePage* p = GetPage(page);
    if (!p)
        return;
    if (relevant) {
        if (p->GetTransfers()) {
            p->GetTransfers()->ApplyFilter(m_pViewFilter, GetInventory(), filterSwitchOn());
            m_pStore->SetFilterPending(page, FALSE);
        } else {
            m_pStore->SetFilterPending(page, TRUE);
        }
        m_pStore->SetVisibleItemCount(page, GetPageRowCount(page));
    } else {
        m_pStore->SetFilterPending(page, TRUE);
        m_pStore->SetVisibleItemCount(page, 0);
    }
}

void CTraceEngine::RecomputePageRelevance()
{
    if (!m_pStore)
        return;
    if (!refreshFilterCopy())
        return;
    const BOOL built = allPagesBuilt();
    // A trace the board still holds is judged by the board's filter scans,
    // but for the pages in memory; every other page is asked, the words of
    // those kept in the file looked at on all cores first.
    std::vector<signed char> byBoard;
    const bool boardJudged = filterHidesAnything() && boardPageRelevance(byBoard);
    if (filterHidesAnything())
        m_pStore->LearnWordKinds();
    for (int p = 0; p < GetPageCount(); ++p) {
        if (boardJudged && byBoard[static_cast<size_t>(p)] >= 0) {
            m_pStore->SetFilterMatch(p, byBoard[static_cast<size_t>(p)]);
            markPageFilter(p, byBoard[static_cast<size_t>(p)]);
            continue;
        }
        markPageFilter(p, built ? builtPageTest(p) : generalTest(p));
    }
    if (IsZuvViewActive())
        ReapplyFilterToZuvPages();
}

int CTraceEngine::IsPageRelevant(int page)
{
    if (!GetPage(page))
        return 0;
    if (m_bFilterDirty && m_pViewFilter)
        RecomputePageRelevance();
    if (allPagesBuilt())
        return builtPageTest(page);
    return generalTest(page);
}

int CTraceEngine::builtPageTest(int page)
{
    if (m_pStore->IsFilterMatchValid(page))
        return m_pStore->GetFilterMatch(page);
    CTracePage* p = GetPage(page);
    int relevant = 1;
    if (filterHidesAnything()) {
        // The page's item words, when it has them, answer exactly; else its
        // summary.
        relevant = p->GetItemWordCount() > 0 ? (p->AnyVisible(m_filterCopy) ? 1 : 0) : summaryTest(page, &m_filterCopy);
    }
    m_pStore->SetFilterMatch(page, relevant);
    return relevant;
}

int CTraceEngine::generalTest(int page)
{
    if (m_pStore->IsFilterMatchValid(page))
        return m_pStore->GetFilterMatch(page);
    if (!m_pStore->IsPageBuilt(page)) {
        // Pages still in the analyzer's memory: what their summary says
        // (the board's page descriptor filled it).
        const int relevant = summaryTest(page, &m_filterCopy);
        m_pStore->SetFilterMatch(page, relevant);
        return relevant;
    }
    return builtPageTest(page);
}

int CTraceEngine::summaryTest(int page, const CSplitsFilterData* filter) const
{
    const CTracePage* p = GetPage(page);
    if (!filter || !p)
        return 1;
    if (filter == &m_filterCopy && !filterHidesAnything())
        return 1;
    const CTraceContentSummary& sum = p->GetSummary();
    const bool port1Hidden = filter->IsPortFiltered(1) != 0;
    const bool port2Hidden = filter->IsPortFiltered(2) != 0;
    const BYTE ports = sum.GetPorts();
    if (port1Hidden && port2Hidden)
        return 0;
    if (ports != 0 && ((port1Hidden && !(ports & 2)) || (port2Hidden && !(ports & 1))))
        return 0;
    for (int code = 0; code < 16; ++code) {
        if ((sum.GetEventMask() & (1u << code)) && !filter->IsBusEventFiltered(code))
            return 1;
    }
    bool anySpeed = false;
    bool anyShownSpeed = false;
    bool anyPid = false;
    for (int speed = 0; speed < CTraceContentSummary::kSpeedCount; ++speed) {
        const WORD pids = sum.GetPidMask(speed);
        if (!(sum.GetSpeeds() & (1u << speed)) && pids == 0)
            continue;
        anySpeed = true;
        if (filter->IsSpeedFiltered(static_cast<BYTE>(speed)))
            continue;
        anyShownSpeed = true;
        for (int pid = 0; pid < 16; ++pid) {
            if ((pids & (1u << pid)) && !filter->IsPacketFiltered(pid))
                anyPid = true;
        }
    }
    if (anySpeed && !anyShownSpeed)
        return 0;
    if (anySpeed && !anyPid)
        return 0;
    // What the summary cannot decide (addresses, transaction kinds) the
    // page's items will: the page counts as relevant.
    return 1;
}

int CTraceEngine::quickTest(int page, const CSplitsFilterData* filter) const
{
    const CTracePage* p = GetPage(page);
    if (!filter || !p)
        return 1;
    const CTraceContentSummary& sum = p->GetSummary();
    // Packets without a device address (the summary's errant masks): the
    // data PIDs, and all the others but SOF.
    constexpr WORD kDataPids = 0x8888;
    constexpr WORD kSof = 1u << CUSBPacket::PidSof;
    auto presentAtShownSpeed = [&](auto mask) {
        for (int speed = 0; speed < CTraceContentSummary::kSpeedCount; ++speed) {
            if (mask(speed) && !filter->IsSpeedFiltered(static_cast<BYTE>(speed)))
                return true;
        }
        return false;
    };
    const bool outHidden = filter->IsPacketFiltered(CUSBPacket::PidOut) != 0;
    const bool sofHidden = filter->IsPacketFiltered(CUSBPacket::PidSof) != 0;
    if (!outHidden && !sofHidden && presentAtShownSpeed([&](int speed) { return sum.GetPidMask(speed) & kSof; }))
        return 1;
    const bool port1Hidden = filter->IsPortFiltered(1) != 0;
    const bool port2Hidden = filter->IsPortFiltered(2) != 0;
    const BYTE ports = sum.GetPorts();
    if ((port1Hidden && port2Hidden) || (ports != 0 && ((port1Hidden && !(ports & 2)) || (port2Hidden && !(ports & 1)))))
        return 0;
    const DWORD events = sum.GetEventMask();
    for (int code = 0; code < 32; ++code) {
        if (!(events & (1u << code)))
            continue;
        if ((code != 7 && code != 12) || !filter->IsBusEventFiltered(code))
            return 1;
    }
    if (presentAtShownSpeed([&](int speed) { return sum.GetErrantMask(speed) & kDataPids; }))
        return 1;
    if (outHidden)
        return 0;
    return presentAtShownSpeed([&](int speed) { return sum.GetErrantMask(speed) & ~(kDataPids | kSof); }) ? 1 : 0;
}

int CTraceEngine::GetVisibleRowTotal() const
{
    int total = 0;
    for (int p = 0; p < GetPageCount(); ++p)
        total += m_pStore->GetVisibleItemCount(p);
    return total;
}

int CTraceEngine::VisibleRowToRow(int n) const
{
    int visible = 0;
    int rows = 0;
    for (int p = 0; p < GetPageCount(); ++p) {
        const int v = m_pStore->GetVisibleItemCount(p);
        if (visible + v > n)
            return n + rows - visible;
        visible += v;
        rows += GetPageRowCount(p);
    }
    return 0;
}

int CTraceEngine::FindPageOfRow(int n) const
{
    int rows = 0;
    for (int p = 0; p < GetPageCount(); ++p) {
        rows += GetPageRowCount(p);
        if (rows > n)
            return p;
    }
    return 0;
}
