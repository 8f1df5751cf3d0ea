// The trace store: the page table, building and releasing pages, numbering,
// positions, and saving the pages and the page table. The raw page
// memories are in TraceStoreMemories.cpp.
#include "app/capture/TraceStore.h"

#include "app/capture/CaptureHost.h"
#include "app/capture/CaptureMemory.h"
#include "app/capture/LevelNavigator.h"
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/SplitsFilterData.h"
#include "app/capture/StatisticsSource.h"
#include "app/capture/TracePage.h"
#include "app/capture/TracePositionList.h"
#include "app/capture/TransferList.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <unistd.h>
#include <climits>
#include <memory>
#include <vector>

namespace {

constexpr DWORD kMaskPacket = 1;
constexpr DWORD kMaskTransaction = 3;
constexpr DWORD kMaskSplit = 7;
constexpr DWORD kMaskTransfer = 15;

// Types whose items carry no number: lone items and runs of transactions,
// plain splits, non-control transfers.
constexpr int kTransactionLoneItem = 20;
constexpr int kTransactionRunFirst = 29;
constexpr int kTransactionRunLast = 31;
constexpr int kSplitPlain = 9;
constexpr int kTransferOther = 4;

// Buffer sizes of the archives the store makes.
constexpr int kTableBuffer = 4096;
constexpr int kCopyChunk = 0x10000;
// Every page record takes more than this many bytes (the fixed fields of
// version 0 and the smallest content summary).
constexpr ULONGLONG kMinPageRecordBytes = 100;

// Whether a numbered item of the level: its number, or -1.
int numberOfPacket(const CUSBPacket* packet, int level)
{
    if (level == CTraceStore::LevelEvent)
        return packet->IsPacket() ? -1 : packet->GetNameNumber();
    return packet->IsPacket() ? packet->GetNameNumber() : -1;
}

int numberOfTransaction(const CUSBTransaction* t)
{
    const int type = t->GetType();
    if (type == kTransactionLoneItem || (type >= kTransactionRunFirst && type <= kTransactionRunLast))
        return -1;
    return t->GetCaptionNumber();
}

int numberOfSplit(const CUSBSplit* s)
{
    return s->GetType() == kSplitPlain ? -1 : s->GetCaptionNumber();
}

int numberOfTransfer(const CUSBTransfer* t)
{
    return t->GetType() == kTransferOther ? -1 : t->GetNumber();
}

// The items of a tree position: transfer, split, transaction and packet
// indices (-1 below the item's level).
struct STreeItem
{
    int transfer = -1;
    int split = -1;
    int transaction = -1;
    int packet = -1;
};

// Visits the numbered items of a level in tree order (or backwards) until
// the visitor returns true; the tree position of the item it stopped at.
template <typename Visit>
bool walkTree(const CTransferList& list, int level, bool backwards, Visit visit, STreeItem& at)
{
    const int nTransfers = list.GetCount();
    for (int ti = 0; ti < nTransfers; ++ti) {
        const int t = backwards ? nTransfers - 1 - ti : ti;
        const CUSBTransfer* transfer = list.GetAt(t);
        if (level == CTraceStore::LevelTransfer) {
            if (visit(numberOfTransfer(transfer))) {
                at = {t, -1, -1, -1};
                return true;
            }
            continue;
        }
        const int nSplits = transfer->GetSplitCount();
        for (int si = 0; si < nSplits; ++si) {
            const int s = backwards ? nSplits - 1 - si : si;
            const CUSBSplit* split = transfer->GetSplitAt(s);
            if (level == CTraceStore::LevelSplit) {
                if (visit(numberOfSplit(split))) {
                    at = {t, s, -1, -1};
                    return true;
                }
                continue;
            }
            const int nTransactions = split->GetTransactionCount();
            for (int ri = 0; ri < nTransactions; ++ri) {
                const int r = backwards ? nTransactions - 1 - ri : ri;
                const CUSBTransaction* transaction = split->GetTransactionAt(r);
                if (level == CTraceStore::LevelTransaction) {
                    if (visit(numberOfTransaction(transaction))) {
                        at = {t, s, r, -1};
                        return true;
                    }
                    continue;
                }
                const int nPackets = transaction->GetPacketCount();
                for (int pi = 0; pi < nPackets; ++pi) {
                    const int p = backwards ? nPackets - 1 - pi : pi;
                    if (visit(numberOfPacket(transaction->GetPacketAt(p), level))) {
                        at = {t, s, r, p};
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// An item of a page's lists with the store's display flags given to it.
template <typename Item>
Item* withLevelFlags(Item* item, DWORD flags)
{
    if (item)
        item->SetLevelFlags(flags);
    return item;
}

// Item i of one of the list's time-ordered lists, built first.
template <typename Item>
Item* itemByTime(CTransferList* list, void (CTransferList::*build)(), Item* (CTransferList::*byTime)(int) const, int i,
                 DWORD flags)
{
    if (!list)
        return nullptr;
    (list->*build)();
    return withLevelFlags((list->*byTime)(i), flags);
}

} // namespace

void CTraceStore::clearIdleFlag()
{
    if (m_pHost)
        m_pHost->ClearIdleFlag();
}

BOOL CTraceStore::isSilent() const
{
    return m_pHost && m_pHost->IsStorageSilent() ? TRUE : FALSE;
}

CAnalyzerHardware* CTraceStore::hardware() const
{
    return m_pHost ? m_pHost->GetAnalyzer() : nullptr;
}

BYTE CTraceStore::listSpeed() const
{
    return m_pHost ? static_cast<BYTE>(m_pHost->GetAnalyzerSpeed()) : 1;
}

BOOL CTraceStore::viewerFilteringOn() const
{
    return !m_pHost || m_pHost->IsViewerFilteringOn() ? TRUE : FALSE;
}

bool CTraceStore::stepProgress(platform::IProgress* progress, UINT position)
{
    platform::PumpBusy();
    if (!progress)
        return false;
    progress->SetPos(position);
    platform::PumpBusy();
    return progress->IsCancelled();
}

CTraceStore::CTraceStore()
{
    m_triggerPosition.Reset();
}

CTraceStore::~CTraceStore()
{
    DeleteAllPages();
}

// --- wiring and the table ------------------------------------------------------------------

void CTraceStore::SetRunEngine(ICaptureMemory* engine)
{
    m_pRunEngine = engine;
    m_nCaptureGeneration = engine ? engine->GetCaptureGeneration() : 0;
}

BOOL CTraceStore::IsHeldByBoard() const
{
    return m_pRunEngine && m_nCaptureGeneration != 0 && m_pRunEngine->HoldsCapture(m_nCaptureGeneration);
}

void CTraceStore::SetDocumentParts(ILevelNavigator* navigator, CTraceInventory* inventory)
{
    m_pNavigator = navigator;
    m_pInventory = inventory;
}

void CTraceStore::DeleteAllPages()
{
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i)
        delete m_pages[i];
    m_pages.RemoveAll();
    m_damagedPages.clear();
    m_pBoardPage = nullptr;
    m_nUploadFirst = m_nUploadLast = -1;
}

void CTraceStore::AddPage(CTracePage* page)
{
    if (!page)
        return;
    page->SetWordsFile(this);
    page->m_nPageIndex = static_cast<int>(m_pages.Add(page));
}

CTracePage* CTraceStore::GetPage(int p) const
{
    return p >= 0 && p < GetPageCount() ? m_pages[p] : nullptr;
}

// --- page access by index --------------------------------------------------------------------

int CTraceStore::GetFirstItemIndex(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? page->m_nFirstItemIndex : 0;
}

int CTraceStore::GetLastItemIndex(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? page->m_nLastItemIndex : 0;
}

int CTraceStore::GetItemCountOfPage(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? page->m_nLastItemIndex - page->m_nFirstItemIndex + 1 : 0;
}

int CTraceStore::GetPageStartAddress(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? page->m_nPort1Start : 0;
}

int CTraceStore::GetPageEndAddress(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? page->m_nPort1End : 0;
}

CTransferList* CTraceStore::GetPageTransfers(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? page->GetTransfers() : nullptr;
}

CTraceContentSummary* CTraceStore::GetPageSummary(int p) const
{
    CTracePage* page = GetPage(p);
    return page ? &page->GetSummary() : nullptr;
}

int CTraceStore::GetTransferCount(int p) const
{
    const CTransferList* list = GetPageTransfers(p);
    return list ? list->GetCount() : 0;
}

int CTraceStore::GetSplitCount(int p) const
{
    const CTransferList* list = GetPageTransfers(p);
    return list ? list->GetSplitCount() : 0;
}

int CTraceStore::GetTransactionCount(int p) const
{
    const CTransferList* list = GetPageTransfers(p);
    return list ? list->GetTransactionCount() : 0;
}

CUSBTransfer* CTraceStore::GetTransfer(int p, int i)
{
    CTransferList* list = GetPageTransfers(p);
    return withLevelFlags(list ? list->GetAt(i) : nullptr, m_nDisplayFlags);
}

CUSBSplit* CTraceStore::GetSplit(int p, int i)
{
    return itemByTime(GetPageTransfers(p), &CTransferList::BuildSplitList, &CTransferList::GetSplitByTime, i,
                      m_nDisplayFlags);
}

CUSBTransaction* CTraceStore::GetTransaction(int p, int i)
{
    return itemByTime(GetPageTransfers(p), &CTransferList::BuildTransactionList,
                      &CTransferList::GetTransactionByTime, i, m_nDisplayFlags);
}

CUSBPacket* CTraceStore::GetPacket(int p, int i)
{
    return itemByTime(GetPageTransfers(p), &CTransferList::BuildPacketList, &CTransferList::GetPacketByTime, i,
                      m_nDisplayFlags);
}

int CTraceStore::GetVisibleItemCount(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? page->m_nVisibleItemCount : 0;
}

void CTraceStore::SetVisibleItemCount(int p, int n)
{
    if (CTracePage* page = GetPage(p))
        page->m_nVisibleItemCount = n;
}

void CTraceStore::SetFilterMatch(int p, int value)
{
    if (CTracePage* page = GetPage(p)) {
        page->m_nFilterMatch = value;
        page->m_nFilterMatchValid = 1;
    }
}

void CTraceStore::InvalidateFilterMatch(int p)
{
    if (CTracePage* page = GetPage(p))
        page->InvalidateFilterMatch();
}

int CTraceStore::GetFilterMatch(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? page->m_nFilterMatch : 0;
}

BOOL CTraceStore::IsFilterMatchValid(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? (page->m_nFilterMatchValid ? TRUE : FALSE) : TRUE;
}

BOOL CTraceStore::IsPageBuilt(int p) const
{
    const CTracePage* page = GetPage(p);
    if (!page)
        return FALSE;
    return CTracePage::IsInMemoryState(page->m_nState) || page->m_nState == CTracePage::StateRecorded;
}

BOOL CTraceStore::AreAllPagesSaved() const
{
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        if (m_pages[i]->m_nState == CTracePage::StateOnBoard)
            return FALSE;
    }
    return TRUE;
}

CTraceInventory* CTraceStore::GetViewFilterSource() const
{
    return m_pInventory;
}

// --- searches ----------------------------------------------------------------------------------

int CTraceStore::FindPageOfItem(int itemIndex) const
{
    const int count = GetPageCount();
    // An index before the trace names no page, as one after it does.
    if (count == 0 || itemIndex < 0 || itemIndex > m_pages[count - 1]->m_nLastItemIndex)
        return -1;
    int lo = 0;
    int hi = count;
    for (;;) {
        const int mid = (lo + hi) / 2;
        if (hi - lo == 1)
            return itemIndex <= m_pages[lo]->m_nLastItemIndex ? lo : hi;
        const CTracePage* page = m_pages[mid];
        if (itemIndex >= page->m_nFirstItemIndex && itemIndex <= page->m_nLastItemIndex)
            return mid;
        if (itemIndex < page->m_nFirstItemIndex)
            hi = mid;
        else
            lo = mid;
    }
}

int CTraceStore::FindPageOfAddress(int addr) const
{
    for (int p = 0; p < GetPageCount(); ++p) {
        const CTracePage* page = m_pages[p];
        const int start = page->m_nPort1Start;
        const int end = page->m_nPort1End;
        if (start <= end ? (addr >= start && addr <= end) : (addr >= start || (addr >= 0 && addr <= end)))
            return p;
    }
    return -1;
}

// --- building and releasing ----------------------------------------------------------------------

BOOL CTraceStore::LoadPage(int p, WORD lockBits)
{
    CTracePage* page = GetPage(p);
    if (!page || IsPageDamaged(p))
        return FALSE;
    page->Lock(lockBits);
    BOOL built = FALSE;
    const CString damage = ReadingFailure([&] { built = BuildPage(page); });
    if (!damage.IsEmpty()) {
        // What was read of the page goes; the rest of the trace stays.
        page->Unlock(lockBits);
        page->SetTransfers(nullptr);
        page->DropMemories();
        ReportDamagedPage(p, damage);
        return FALSE;
    }
    if (built && lockBits == CTracePage::kLockNumbering)
        ApplyFlaggedPositions(page);
    return built;
}

BOOL CTraceStore::IsPageDamaged(int p) const
{
    return std::find(m_damagedPages.begin(), m_damagedPages.end(), p) != m_damagedPages.end() ? TRUE : FALSE;
}

void CTraceStore::ReportDamagedPage(int p, const CString& reason)
{
    if (IsPageDamaged(p))
        return;
    m_damagedPages.push_back(p);
    if (m_damageReport)
        m_damageReport(p, reason);
}

void CTraceStore::buildItems(CTracePage* page)
{
    auto list = std::make_unique<CTransferList>(listSpeed());
    if (page->GetPort1Memory()) {
        CSplitTransferBuilder builder(static_cast<DWORD>(page->m_nTransfersBefore),
                                      static_cast<DWORD>(page->m_nSplitsBefore),
                                      static_cast<DWORD>(page->m_nTransactionsBefore),
                                      static_cast<DWORD>(page->m_nEventsBefore),
                                      static_cast<DWORD>(page->m_nPacketsBefore));
        buildTransfers(page->GetErrorMemory(), page->GetPort1Memory(), builder, *list);
        const int count = list->GetCount();
        if (page->m_nTrigger) {
            if (count > 0) {
                LONG transfer = m_triggerPosition.GetTransferIndex();
                LONG split = m_triggerPosition.GetSplitIndex();
                LONG transaction = m_triggerPosition.GetTransactionIndex();
                LONG packet = m_triggerPosition.GetPacketIndex();
                builder.FindTrigger(transfer, split, transaction, packet);
                m_triggerPosition.SetTransferIndex(transfer);
                m_triggerPosition.SetSplitIndex(split);
                m_triggerPosition.SetTransactionIndex(transaction);
                m_triggerPosition.SetPacketIndex(packet);
                m_triggerPosition.SetPage(page->m_nPageIndex);
            } else {
                m_triggerPosition.Reset();
                m_triggerPosition.SetPage(-1);
            }
        }
    } else {
        m_triggerPosition.Reset();
        m_triggerPosition.SetPage(-1);
    }
    // Items just built carry no view marks: a filter that hides nothing
    // leaves them as they are.
    list->NoteUnmarked();
    page->SetTransfers(list.release());
}

void CTraceStore::buildTransfers(CProtocolErrorRam* errors, CSamplingRam* port1, CSplitTransferBuilder& builder,
                                 CTransferList& list) const
{
    const CItemBlockCaches caches;
    builder.BuildStored(m_pCaptureInfo, errors, port1, nullptr);
    const int count = static_cast<int>(builder.GetTransferCount());
    list.AllocateTransfers(count);
    const bool facts = PagesBuildFacts();
    if (facts)
        list.ReserveFacts(static_cast<size_t>(count), builder.GetSplitCount(), builder.GetTransactionCount(),
                          builder.GetPacketLevelCount());
    for (int i = 0; i < count; ++i) {
        builder.GetTransfer(i, list.GetAt(i));
        // The flat facts while the transfer's items are still in the caches.
        if (facts)
            list.AppendFacts(i + 1);
    }
}

BOOL CTraceStore::BuildPage(CTracePage* page)
{
    if (!page)
        return FALSE;
    page->DropMemories();

    const BYTE state = page->m_nState;
    const bool noItems = page->GetTransfers() == nullptr;
    if (state == CTracePage::StateRecorded || state == CTracePage::StateReleased ||
        (state == CTracePage::StateWritten && noItems) || (m_nPageForm == kFormTransfers && noItems)) {
        // (A page of transfer lists has no board memories: its list is
        // always in the file.)
        // Written to the file: read back. (A written page whose items were
        // unloaded is read back as well, else it would stay empty.)
        LoadRawPage(page);
        page->m_nState = CTracePage::StateWritten;
    } else if (state == CTracePage::StateOnBoard ||
               (CTracePage::IsBuiltUnwrittenState(state) && noItems)) {
        // A fresh page: its records are on the board (also those of an
        // unwritten page whose items were unloaded).
        if (!m_pRunEngine || !m_pRunEngine->AttachSampleRams(page, 0))
            AfxThrowUserException();
        m_pBoardPage = page;
        page->m_nState = CTracePage::StateReading;
        page->m_nRecordFormat = 1;
        page->m_nState = WriteRawPage(page, nullptr, nullptr) ? CTracePage::StateWritten : CTracePage::StateBuilt;
        buildItems(page);

        CTransferList* list = page->GetTransfers();
        list->m_nFirstPacket = static_cast<DWORD>(page->m_nPacketsBefore);
        list->m_nFirstEvent = static_cast<DWORD>(page->m_nEventsBefore);
        list->m_nFirstTransaction = static_cast<DWORD>(page->m_nTransactionsBefore);
        list->m_nFirstSplit = static_cast<DWORD>(page->m_nSplitsBefore);
        list->BuildPacketList();
        page->m_nLastItemIndex = page->m_nFirstItemIndex + list->GetPacketLevelCount() - 1;
        if (const CTracePage* next = GetPage(page->m_nPageIndex + 1)) {
            if (next->m_nFirstItemIndex != page->m_nLastItemIndex + 1)
                page->m_nLastItemIndex = next->m_nFirstItemIndex - 1;
        }
        switch (m_nViewLevelMask) {
        case kMaskSplit:
            list->BuildSplitList();
            list->BuildTransactionList();
            break;
        case kMaskTransaction:
            list->BuildTransactionList();
            break;
        default:
            break;
        }
        ApplyPendingExpand(page);
        // Read from the board: the page is counted while its items are new.
        countStatistics(page);
    }

    if (page->GetTransfers())
        applyPendingFilter(page, m_pViewSettings);
    return TRUE;
}

BOOL CTraceStore::writeUnwritten(CTracePage* page, CArchive* archive, DWORD* offsetPtr)
{
    // The run engine's images hold the records of the page read last: an
    // earlier fresh page's records are read from the board again before
    // they are written.
    if (m_pRunEngine && m_pBoardPage != page) {
        if (!m_pRunEngine->AttachSampleRams(page, 0))
            AfxThrowUserException();
        m_pBoardPage = page;
    }
    return WriteRawPage(page, archive, offsetPtr);
}

BOOL CTraceStore::ReleasePage(int p)
{
    CTracePage* page = GetPage(p);
    if (!page || page->IsLocked() || !IsPageBuilt(p))
        return FALSE;
    if (CTracePage::IsBuiltUnwrittenState(page->m_nState)) {
        if (!writeUnwritten(page, nullptr, nullptr))
            return FALSE;
        page->m_nState = CTracePage::StateReleased;
        page->SetModified(FALSE);
    } else if (page->m_nState == CTracePage::StateWritten) {
        page->m_nState = CTracePage::StateReleased;
    }
    page->ReleaseTransfers();
    page->DropMemories();
    if (m_pBoardPage == page)
        m_pBoardPage = nullptr;
    return TRUE;
}

BOOL CTraceStore::UnloadPage(int p)
{
    CTracePage* page = GetPage(p);
    if (!page || page->IsLocked())
        return FALSE;
    page->ReleaseTransfers();
    return TRUE;
}

void CTraceStore::ApplyFlaggedPositions(CTracePage* page)
{
    if (!page || !page->GetTransfers() || page->GetFlaggedPositions().GetCount() == 0)
        return;
    page->GetFlaggedPositions().ApplyTo(*page->GetTransfers());
}

void CTraceStore::SetFlagForKind(int kind, int bit, BOOL on)
{
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i)
        m_pages[i]->GetFlaggedPositions().SetFlagForKind(kind, bit, on);
}

void CTraceStore::setViewLevel(BYTE mask, void (CTransferList::*build)())
{
    m_nViewLevelMask = mask;
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        CTracePage* page = m_pages[i];
        if (CTracePage::IsInMemoryState(page->m_nState) && page->GetTransfers())
            (page->GetTransfers()->*build)();
    }
}

void CTraceStore::SetSplitView()
{
    setViewLevel(kMaskSplit, &CTransferList::BuildSplitList);
}

void CTraceStore::SetTransactionView()
{
    setViewLevel(kMaskTransaction, &CTransferList::BuildTransactionList);
}

void CTraceStore::SetPacketView()
{
    setViewLevel(kMaskPacket, &CTransferList::BuildPacketList);
}

void CTraceStore::ApplyPendingExpand(CTracePage* page)
{
    if (!page)
        return;
    CTransferList* list = page->GetTransfers();
    if (list) {
        const BYTE pending = page->m_nPending;
        if (pending & CTracePage::kPendingTransferExpand)
            list->SetTransferExpandFlags(m_nDisplayFlags);
        if (pending & CTracePage::kPendingSplitExpand)
            list->SetSplitExpandFlags(m_nDisplayFlags);
        if (pending & CTracePage::kPendingTransactionExpand)
            list->SetTransactionExpandFlags(m_nDisplayFlags);
        if (pending & CTracePage::kPendingPacketExpand)
            list->SetPacketExpandFlags(m_nDisplayFlags);
        if (pending & CTracePage::kPendingTransferDataExpand)
            list->SetTransferDataExpandFlags(m_nDisplayFlags);
        if (pending & CTracePage::kPendingRowHeights)
            list->ResetRowHeights(m_nDisplayFlags);
    }
    constexpr BYTE kExpandBits = CTracePage::kPendingTransferExpand | CTracePage::kPendingSplitExpand |
                                 CTracePage::kPendingTransactionExpand | CTracePage::kPendingPacketExpand |
                                 CTracePage::kPendingTransferDataExpand | CTracePage::kPendingRowHeights;
    page->m_nPending = static_cast<BYTE>(page->m_nPending & ~kExpandBits);
}

void CTraceStore::applyPendingFilter(CTracePage* page, const CSplitsFilterData* settings)
{
    if (!(page->m_nPending & CTracePage::kPendingViewFilter))
        return;
    page->GetTransfers()->ApplyFilter(settings, GetViewFilterSource(), viewerFilteringOn());
    page->m_nPending = static_cast<BYTE>(page->m_nPending & ~CTracePage::kPendingViewFilter);
}

BOOL CTraceStore::ApplyViewFilter(int p)
{
    CTracePage* page = GetPage(p);
    if (!page || !CTracePage::IsInMemoryState(page->m_nState) || !page->GetTransfers())
        return FALSE;
    applyPendingFilter(page, m_pViewSettings);
    return TRUE;
}

void CTraceStore::RequestViewFilter(int p, const CSplitsFilterData* settings)
{
    CTracePage* page = GetPage(p);
    if (!page)
        return;
    if (CTracePage::IsInMemoryState(page->m_nState) && page->GetTransfers()) {
        applyPendingFilter(page, settings);
        return;
    }
    page->m_nPending = static_cast<BYTE>(page->m_nPending | CTracePage::kPendingViewFilter);
}

void CTraceStore::SetFilterPending(int p, BOOL on)
{
    if (CTracePage* page = GetPage(p)) {
        if (on)
            page->m_nPending = static_cast<BYTE>(page->m_nPending | CTracePage::kPendingViewFilter);
        else
            page->m_nPending = static_cast<BYTE>(page->m_nPending & ~CTracePage::kPendingViewFilter);
    }
}

// --- numbering by level ----------------------------------------------------------------------------

int CTraceStore::beforeNumber(const CTracePage& page, int level)
{
    switch (level) {
    case LevelEvent:
        return page.m_nEventsBefore;
    case LevelPacket:
        return page.m_nPacketsBefore;
    case LevelTransaction:
        return page.m_nTransactionsBefore;
    case LevelSplit:
        return page.m_nSplitsBefore;
    case LevelTransfer:
        return page.m_nTransfersBefore;
    default:
        return 0;
    }
}

int CTraceStore::endNumber(const CTracePage& page, int level)
{
    switch (level) {
    case LevelEvent:
        return page.m_nEndEvent;
    case LevelPacket:
        return page.m_nEndPacket;
    case LevelTransaction:
        return page.m_nEndTransaction;
    case LevelSplit:
        return page.m_nEndSplit;
    case LevelTransfer:
        return page.m_nEndTransfer;
    default:
        return 0;
    }
}

BOOL CTraceStore::PageHasLevel(int p, int level) const
{
    const CTracePage* page = GetPage(p);
    return page && beforeNumber(*page, level) != endNumber(*page, level) ? TRUE : FALSE;
}

int CTraceStore::findPageWithLevel(int p, int level, int step) const
{
    const int count = GetPageCount();
    if (p < 0 || p >= count)
        return -1;
    if (count == 1)
        return endNumber(*m_pages[0], level) != 0 ? 0 : -1;
    for (int i = p; i >= 0 && i < count; i += step) {
        if (PageHasLevel(i, level))
            return i;
    }
    return -1;
}

int CTraceStore::FindPageWithLevelForward(int p, int level) const
{
    return findPageWithLevel(p, level, 1);
}

int CTraceStore::FindPageWithLevelBackward(int p, int level) const
{
    return findPageWithLevel(p, level, -1);
}

int CTraceStore::numberOnPage(int p, int level, BOOL last)
{
    if (!LoadPage(p, CTracePage::kLockNumbering))
        return -1;
    const CTransferList* list = GetPageTransfers(p);
    if (!list)
        return -1;
    int number = -1;
    STreeItem at;
    walkTree(
        *list, level, last != FALSE,
        [&](int n) {
            if (n < 0)
                return false;
            number = n;
            return true;
        },
        at);
    return number;
}

int CTraceStore::GetFirstNumberOnPage(int p, int level)
{
    if (!PageHasLevel(p, level))
        return -1;
    return numberOnPage(p, level, FALSE);
}

int CTraceStore::GetLastNumberOnPage(int p, int level)
{
    return GetPage(p) ? numberOnPage(p, level, TRUE) : -1;
}

int CTraceStore::GetItemCountOfLevel(int level)
{
    for (int p = GetPageCount() - 1; p >= 0; --p) {
        const CTracePage& page = *m_pages[p];
        const int before = beforeNumber(page, level);
        const int end = endNumber(page, level);
        if (before != end || (before == 0 && end == 0))
            return GetLastNumberOnPage(p, level) + 1;
    }
    return 0;
}

int CTraceStore::FindPageOfNumber(int first, int last, int level, int n)
{
    int lo = first;
    int hi = last;
    if (!GetPage(lo) || !GetPage(hi) || lo > hi)
        return -1;
    int lowN = GetFirstNumberOnPage(lo, level);
    int highN = GetLastNumberOnPage(hi, level);
    if (n < lowN || n > highN)
        return -1;
    while (lo != hi) {
        const int mid = (lo + hi) / 2;
        const int m1 = FindPageWithLevelBackward(mid, level);
        const int m2 = FindPageWithLevelForward(mid, level);
        if (m1 >= lo && n >= lowN && n <= GetLastNumberOnPage(m1, level)) {
            hi = m1;
        } else {
            if (m2 < 0 || n < GetFirstNumberOnPage(m2, level))
                return -1;
            lo = m2 == lo ? m2 + 1 : m2;
        }
        if (lo > hi)
            return -1;
        lowN = GetFirstNumberOnPage(lo, level);
        highN = GetLastNumberOnPage(hi, level);
        if (n < lowN)
            return -1;
    }
    return lo;
}

void CTraceStore::PositionFromNumber(CTracePosition& outPos, int level, int n, DWORD mask)
{
    outPos.Reset();
    outPos.SetLevelMask(mask);
    const int first = FindPageWithLevelForward(0, level);
    const int last = FindPageWithLevelBackward(GetPageCount() - 1, level);
    if (first < 0 || last < 0)
        return;
    const int p = FindPageOfNumber(first, last, level, n);
    if (p < 0 || !LoadPage(p, CTracePage::kLockNumbering))
        return;
    CTransferList* list = GetPageTransfers(p);
    if (!list)
        return;
    STreeItem at;
    if (!walkTree(*list, level, false, [n](int number) { return number == n; }, at))
        return;

    // The item and its first descendants, for the rows of the lower masks.
    const CUSBTransfer* transfer = list->GetAt(at.transfer);
    const CUSBSplit* split = transfer->GetSplitAt(at.split < 0 ? 0 : at.split);
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(at.transaction < 0 ? 0 : at.transaction)
                                               : nullptr;
    const CUSBPacket* packet = transaction ? transaction->GetPacketAt(at.packet < 0 ? 0 : at.packet) : nullptr;
    outPos.SetPage(p);
    switch (mask) {
    case kMaskTransfer:
        outPos.SetTransferIndex(at.transfer);
        outPos.SetSplitIndex(at.split);
        outPos.SetTransactionIndex(at.transaction);
        outPos.SetPacketIndex(at.packet);
        break;
    case kMaskSplit:
        list->BuildSplitList();
        for (int i = 0; split && i < list->GetSplitCount(); ++i) {
            if (list->GetSplitByTime(i) == split) {
                outPos.SetSplitIndex(i);
                outPos.SetTransactionIndex(at.transaction);
                outPos.SetPacketIndex(at.packet);
                break;
            }
        }
        break;
    case kMaskTransaction:
        list->BuildTransactionList();
        for (int i = 0; transaction && i < list->GetTransactionCount(); ++i) {
            if (list->GetTransactionByTime(i) == transaction) {
                outPos.SetTransactionIndex(i);
                outPos.SetPacketIndex(at.packet);
                break;
            }
        }
        break;
    case kMaskPacket:
        list->BuildPacketList();
        for (int i = 0; packet && i < list->GetPacketLevelCount(); ++i) {
            if (list->GetPacketByTime(i) == packet) {
                outPos.SetPacketIndex(i);
                break;
            }
        }
        break;
    default:
        break;
    }
}

int CTraceStore::GetPacketCountOfPage(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? page->m_nEndPacket - page->m_nPacketsBefore + 1 : 0;
}

int CTraceStore::GetEventCountOfPage(int p) const
{
    const CTracePage* page = GetPage(p);
    return page ? page->m_nEndEvent - page->m_nEventsBefore + 1 : 0;
}

// --- positions -------------------------------------------------------------------------------------

void CTraceStore::ConvertPosition(CTracePosition& outPos, const CTracePosition& pos)
{
    if (!m_pNavigator) {
        outPos = pos;
        return;
    }
    DWORD mask = m_nViewLevelMask;
    if (mask != kMaskPacket && mask != kMaskTransaction && mask != kMaskSplit)
        mask = kMaskTransfer;
    m_pNavigator->ConvertLevel(outPos, pos, mask);
}

void CTraceStore::GetPreviousPosition(CTracePosition& outPos, const CTracePosition& pos) const
{
    outPos = pos;
    int index = 0;
    switch (pos.GetLevelMask()) {
    case kMaskPacket:
        index = pos.GetPacketIndex();
        break;
    case kMaskTransaction:
        index = pos.GetTransactionIndex();
        break;
    case kMaskSplit:
        index = pos.GetSplitIndex();
        break;
    case kMaskTransfer:
        index = pos.GetTransferIndex();
        break;
    default:
        outPos.Reset();
        return;
    }
    int page = pos.GetPage();
    if (index > 0) {
        --index;
    } else if (page > 0 && page <= GetPageCount()) {
        --page;
        switch (pos.GetLevelMask()) {
        case kMaskPacket:
            index = GetItemCountOfPage(page) - 1;
            break;
        case kMaskTransaction:
            index = GetTransactionCount(page) - 1;
            break;
        case kMaskSplit:
            index = GetSplitCount(page) - 1;
            break;
        default:
            index = GetTransferCount(page) - 1;
            break;
        }
        outPos.SetPage(page);
    } else {
        outPos.Reset();
        return;
    }
    switch (pos.GetLevelMask()) {
    case kMaskPacket:
        outPos.SetPacketIndex(index);
        break;
    case kMaskTransaction:
        outPos.SetTransactionIndex(index);
        break;
    case kMaskSplit:
        outPos.SetSplitIndex(index);
        break;
    default:
        outPos.SetTransferIndex(index);
        break;
    }
}

// --- saving and loading ------------------------------------------------------------------------------

BOOL CTraceStore::SaveAll(CArchive* archive, DWORD* offsetPtr)
{
    m_nUploadFirst = m_nUploadLast = -1;
    clearIdleFlag();
    const BOOL silent = isSilent();
    const int count = GetPageCount();

    bool onBoard = false;
    for (int p = 0; p < count; ++p)
        onBoard = onBoard || m_pages[p]->m_nState == CTracePage::StateOnBoard;
    // Pages that live only on the board need the board. A save in silent
    // mode does the whole work too: only what is shown differs.
    std::unique_ptr<platform::IProgress> progress;
    if (onBoard) {
        CAnalyzerHardware* board = hardware();
        if (!board || !board->TestBoardAccess()) {
            if (!silent)
                platform::ShowMessageBox(kTextNoBoard, nullptr, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (!silent)
            progress = platform::OpenProgress({kTextSaving, static_cast<UINT>(count)});
    }
    deleteViews();

    BOOL result = TRUE;
    try {
        for (int p = 0; p < count; ++p) {
            CTracePage* page = m_pages[p];
            // A page that could not be written keeps its state, and the save
            // reports the failure.
            if (CTracePage::IsBuiltUnwrittenState(page->m_nState)) {
                if (!writeUnwritten(page, archive, offsetPtr)) {
                    result = FALSE;
                    break;
                }
                page->m_nState = CTracePage::StateWritten;
                countStatistics(page);
            } else if (page->m_nState == CTracePage::StateOnBoard) {
                if (!UploadPage(page) || !WriteRawPage(page, archive, offsetPtr)) {
                    result = FALSE;
                    break;
                }
                countStatistics(page);
                page->m_nState = CTracePage::StateReleased;
            }
            if (stepProgress(progress.get(), static_cast<UINT>(p))) {
                result = FALSE;
                break;
            }
        }
    } catch (const CException&) {
        if (archive && archive->GetFile())
            archive->GetFile()->Abort();
        progress.reset();
        releaseUploadMemories();
        throw;
    }
    progress.reset();
    releaseUploadMemories();
    return result;
}

BOOL CTraceStore::WritePages(CArchive* archive, DWORD* offsetPtr)
{
    for (int p = 0; p < GetPageCount(); ++p) {
        CTracePage* page = m_pages[p];
        if (page->m_nState == CTracePage::StateWritten || page->m_nState == CTracePage::StateReleased) {
            if (!copyWrittenPage(page, archive, offsetPtr))
                return FALSE;
        } else if (CTracePage::IsBuiltUnwrittenState(page->m_nState)) {
            // The board's records of the page, read again: the run engine's
            // images may hold another page's by now.
            if (m_pRunEngine) {
                if (!m_pRunEngine->AttachSampleRams(page, 0))
                    AfxThrowUserException();
                m_pBoardPage = page;
            }
            if (!WriteRawPage(page, archive, offsetPtr))
                return FALSE;
            countStatistics(page);
            page->m_nState = CTracePage::StateReleased;
            page->ReleaseTransfers();
            page->DropMemories();
        }
    }
    return TRUE;
}

BOOL CTraceStore::copyWrittenPage(CTracePage* page, CArchive* archive, DWORD* offsetPtr)
{
    // The page's bytes in the sample file are copied as they stand, in
    // whatever record format they were written; the page then names its
    // place in the new file.
    if (!archive || !offsetPtr || !m_pSampleFile)
        return FALSE;
    CFile& source = *m_pSampleFile;
    const ULONGLONG size = static_cast<ULONGLONG>(page->m_dwPort1Bytes) + page->m_dwPort2Bytes +
                           (page->m_nHasErrors ? page->m_dwErrorBytes : 0);
    if (size > 0) {
        source.Flush();
        if (page->m_dwDataOffset == kNoData || page->m_dwDataOffset + size > source.GetLength())
            AfxThrowArchiveException(CArchiveException::endOfFile, source.GetFilePath());
        source.Seek(page->m_dwDataOffset, CFile::begin);
    }
    archive->Flush();
    archive->GetFile()->Seek(*offsetPtr, CFile::begin);
    std::vector<BYTE> chunk(static_cast<size_t>(std::min<ULONGLONG>(size, kCopyChunk)));
    for (ULONGLONG left = size; left > 0;) {
        const UINT n = static_cast<UINT>(std::min<ULONGLONG>(left, chunk.size()));
        if (source.Read(chunk.data(), n) != n)
            AfxThrowArchiveException(CArchiveException::endOfFile, source.GetFilePath());
        archive->Write(chunk.data(), n);
        left -= n;
    }
    archive->Flush();
    page->m_dwDataOffset = *offsetPtr;
    *offsetPtr = static_cast<DWORD>(archive->GetFile()->GetPosition());
    return TRUE;
}

CArchive* CTraceStore::tableArchive(DWORD offset, CArchive* archive, UINT mode, std::unique_ptr<CArchive>& own)
{
    if (archive) {
        archive->Flush();
        archive->GetFile()->Seek(offset, CFile::begin);
        return archive;
    }
    if (!m_pSampleFile)
        return nullptr;
    m_pSampleFile->Seek(offset, CFile::begin);
    own = std::make_unique<CArchive>(m_pSampleFile, mode, kTableBuffer);
    return own.get();
}

BOOL CTraceStore::WritePageTable(DWORD offset, CArchive* archive)
{
    std::unique_ptr<CArchive> own;
    CArchive* ar = tableArchive(offset, archive, CArchive::store, own);
    if (!ar)
        return FALSE;
    const int count = GetPageCount();
    std::unique_ptr<platform::IProgress> progress;
    if (!isSilent())
        progress = platform::OpenProgress({kTextSavingTable, static_cast<UINT>(count)});

    // Words kept in the file are read back page by page as each record is
    // written. Written into that very file, the new table could cover
    // words not read yet: then every page's words are read first.
    const bool intoWordsFile = wordsFile() && ar->GetFile() == wordsFile();
    for (int p = 0; intoWordsFile && p < count; ++p)
        HoldPageWords(p);

    *ar << static_cast<DWORD>(count);
    for (int p = 0; p < count; ++p) {
        CTracePage* page = m_pages[p];
        const bool hold = page->AreWordsInFile();
        if (hold && !HoldPageWords(p))
            AfxThrowArchiveException(CArchiveException::endOfFile, ar->m_strFileName);
        const BYTE state = page->m_nState;
        const DWORD dataOffset = page->m_dwDataOffset;
        // The table records a page as it will be read back: a page in
        // memory as released, an unwritten one as recorded, with no data in
        // the file (reading it back is refused, never fed other bytes).
        if (CTracePage::IsBuiltUnwrittenState(state)) {
            page->m_nState = CTracePage::StateRecorded;
            page->m_dwDataOffset = kNoData;
        } else if (state == CTracePage::StateWritten) {
            page->m_nState = CTracePage::StateReleased;
        }
        try {
            page->Serialize(*ar);
        } catch (...) {
            page->m_nState = state;
            page->m_dwDataOffset = dataOffset;
            throw;
        }
        page->m_nState = state;
        page->m_dwDataOffset = dataOffset;
        if (hold)
            page->KeepWordsInFile();
        if (stepProgress(progress.get(), static_cast<UINT>(p)))
            return FALSE;
    }
    ar->Flush();
    if (own)
        own->Close();
    return TRUE;
}

void CTraceStore::UseWrittenPageTable()
{
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        CTracePage* page = m_pages[i];
        if (page->GetWrittenWordsPlace() == CTracePage::kNoPlace)
            continue;
        page->SetWordsPlace(page->GetWrittenWordsPlace(), page->GetWrittenWordsBytes());
        page->KeepWordsInFile();
    }
}

BOOL CTraceStore::HoldPageWords(int p)
{
    CTracePage* page = GetPage(p);
    if (!page)
        return FALSE;
    if (!page->AreWordsInFile())
        return TRUE;
    CFile* file = wordsFile();
    if (!file)
        return FALSE;
    std::vector<BYTE> part;
    ReadWordsPart(*page, part);
    try {
        page->RestoreWords(part.data(), part.size());
    } catch (const CArchiveException& e) {
        // Read from a copy in memory: the message names the file.
        AfxThrowArchiveException(e.m_cause, file->GetFilePath());
    }
    return TRUE;
}

void CTraceStore::ReadWordsPart(const CTracePage& page, std::vector<BYTE>& part) const
{
    CFile* file = wordsFile();
    if (!file || page.GetWordsPlace() == CTracePage::kNoPlace)
        AfxThrowArchiveException(CArchiveException::endOfFile, file ? file->GetFilePath() : CString());
    const ULONGLONG bytes = page.GetWordsBytes();
    part.resize(static_cast<size_t>(bytes));
    ULONGLONG got = 0;
    if (file->m_hFile != CFile::hFileNull && !file->IsKindOf(RUNTIME_CLASS(CMemFile))) {
        // A positioned read: the file stays where it is for an archive that
        // may be writing or reading it, and other threads read at once.
        while (got < bytes) {
            const ssize_t n = ::pread(file->m_hFile, part.data() + got, static_cast<size_t>(bytes - got),
                                      static_cast<off_t>(page.GetWordsPlace() + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<ULONGLONG>(n);
        }
    } else {
        std::lock_guard guard(m_wordsReadLock);
        const ULONGLONG was = file->GetPosition();
        file->Seek(static_cast<LONGLONG>(page.GetWordsPlace()), CFile::begin);
        got = bytes > 0 ? file->Read(part.data(), static_cast<UINT>(bytes)) : 0;
        file->Seek(static_cast<LONGLONG>(was), CFile::begin);
    }
    if (got != bytes)
        AfxThrowArchiveException(CArchiveException::endOfFile, file->GetFilePath());
}

void CTraceStore::LearnWordKinds(int threads) const
{
    std::vector<const CTracePage*> pages;
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i)
        if (!m_pages[i]->KnowsWordKinds())
            pages.push_back(m_pages[i]);
    if (pages.empty())
        return;
    int workers = threads > 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    workers = std::min<int>(workers, static_cast<int>(pages.size()));
    std::atomic<size_t> next{0};
    auto learn = [&] {
        for (size_t i = next++; i < pages.size(); i = next++)
            pages[i]->LearnWordKinds();
    };
    std::vector<std::thread> pool;
    for (int w = 1; w < workers; ++w)
        pool.emplace_back(learn);
    learn();
    for (std::thread& t : pool)
        t.join();
}

void CTraceStore::ReleasePageWords(int p)
{
    if (CTracePage* page = GetPage(p))
        page->KeepWordsInFile();
}

BOOL CTraceStore::ReadPageTable(DWORD offset, CArchive* archive)
{
    constexpr UINT kTableReadSize = 0x4000;
    std::unique_ptr<CArchive> own;
    CArchive* ar = tableArchive(offset, archive, CArchive::load, own);
    if (!ar)
        return FALSE;
    DeleteAllPages();
    DWORD count = 0;
    *ar >> count;
    ar->RequireRemaining(count, kMinPageRecordBytes);

    std::unique_ptr<platform::IProgress> progress;
    if (count > kProgressPageCount && !isSilent()) {
        progress = platform::OpenProgress({kTextLoadingTable, count});
        platform::PumpBusy();
    }
    // Each page goes to the slot its record names; a record naming a slot
    // outside the table or one already filled is refused.
    std::vector<std::unique_ptr<CTracePage>> slots(count);
    // The records' item words are passed by, not read (the pages learn
    // them from the file when asked): the archive reads a little at a
    // time, so that most of them are sought past.
    struct SReadSize
    {
        CArchive& ar;
        UINT before;
        ~SReadSize() { ar.SetReadSize(before); }
    } readSize{*ar, ar->SetReadSize(kTableReadSize)};
    for (DWORD i = 0; i < count; ++i) {
        auto page = std::make_unique<CTracePage>();
        page->ReadKeepingWordsInFile(*ar);
        const int index = page->m_nPageIndex;
        if (index < 0 || static_cast<DWORD>(index) >= count || slots[static_cast<size_t>(index)])
            AfxThrowArchiveException(CArchiveException::badIndex, ar->m_strFileName);
        slots[static_cast<size_t>(index)] = std::move(page);
        if (progress)
            progress->SetPos(static_cast<UINT>(index) + 1);
    }
    CFile* file = ar->GetFile();
    checkPageTable(slots, file && file->GetLength() > 0 ? file->GetLength() : 0, ar->m_strFileName);
    for (std::unique_ptr<CTracePage>& page : slots)
        AddPage(page.release());
    return TRUE;
}

void CTraceStore::checkPageTable(const std::vector<std::unique_ptr<CTracePage>>& pages, ULONGLONG fileLength,
                                 const CString& fileName) const
{
    auto refuse = [&fileName] { AfxThrowArchiveException(CArchiveException::badIndex, fileName); };
    // The pages' items follow each other from 0: every index, count and
    // the arithmetic on them stays inside 32 bits.
    long long itemsBefore = 0;
    for (const std::unique_ptr<CTracePage>& page : pages) {
        const long long first = page->m_nFirstItemIndex;
        const long long last = page->m_nLastItemIndex;
        if (first < itemsBefore || last < first - 1 || last >= INT_MAX)
            refuse();
        itemsBefore = last + 1;

        const int befores[] = {page->m_nPacketsBefore, page->m_nEventsBefore, page->m_nTransactionsBefore,
                               page->m_nSplitsBefore, page->m_nTransfersBefore};
        const int ends[] = {page->m_nEndPacket, page->m_nEndEvent, page->m_nEndTransaction, page->m_nEndSplit,
                            page->m_nEndTransfer};
        // Records before version 2 hold no end numbers.
        const bool hasEnds = page->GetVersion() >= 2;
        for (size_t k = 0; k < std::size(befores); ++k) {
            if (befores[k] < 0 || (hasEnds && ends[k] < befores[k]))
                refuse();
        }
        if (page->m_nPacketCount < 0 || page->m_nIdleEventCount < 0)
            refuse();

        // Data read from the file lies inside it.
        const BYTE state = page->m_nState;
        const bool inFile = state == CTracePage::StateWritten || state == CTracePage::StateReleased ||
                            (state == CTracePage::StateRecorded && page->m_dwDataOffset != kNoData);
        if (inFile && fileLength > 0 && page->m_dwDataOffset != kNoData) {
            const ULONGLONG size =
                m_nPageForm == kFormTransfers
                    ? 1
                    : static_cast<ULONGLONG>(page->m_dwPort1Bytes) + page->m_dwPort2Bytes +
                          (page->m_nHasErrors ? page->m_dwErrorBytes : 0);
            if (static_cast<ULONGLONG>(page->m_dwDataOffset) + size > fileLength)
                refuse();
        }
    }
}

BOOL CTraceStore::AppendDataFile(CArchive* archive, DWORD* offsetPtr, const char* path)
{
    DWORD* offset = offsetPtr ? offsetPtr : (m_pNavigator ? m_pNavigator->GetNextFreeDataOffset() : nullptr);
    if (!archive || !offset)
        return FALSE;
    CFile source;
    if (!path || !source.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    CArchive in(&source, CArchive::load, kTableBuffer);
    m_nUploadFirst = m_nUploadLast = -1;
    clearIdleFlag();
    // The copy is made in silent mode as well: a save that reports success
    // has written the trace.
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        if (m_pages[i]->m_dwDataOffset != kNoData)
            m_pages[i]->m_dwDataOffset += *offset;
    }
    std::vector<BYTE> chunk(kCopyChunk);
    ULONGLONG left = source.GetLength();
    while (left > 0) {
        const UINT n = static_cast<UINT>(std::min<ULONGLONG>(left, chunk.size()));
        in.EnsureRead(chunk.data(), n);
        archive->Write(chunk.data(), n);
        left -= n;
    }
    archive->Flush();
    *offset = static_cast<DWORD>(archive->GetFile()->GetPosition());
    in.Close();
    source.Close();
    return TRUE;
}

// --- page statistics ---------------------------------------------------------------------------------

void CTraceStore::countStatistics(CTracePage* page)
{
    if (!m_pStatistics || !page)
        return;
    const int p = page->m_nPageIndex;
    if (p < 0 || m_pStatistics->IsPageCollected(p))
        return;
    if (const CTransferList* list = page->GetTransfers()) {
        m_pStatistics->AddPage(p, list);
        return;
    }
    CSamplingRam* port1 = page->GetPort1Memory();
    if (!port1)
        return;
    // The items as BuildPage makes them from the same memories.
    CTransferList list(listSpeed());
    CSplitTransferBuilder builder(static_cast<DWORD>(page->m_nTransfersBefore), static_cast<DWORD>(page->m_nSplitsBefore),
                                  static_cast<DWORD>(page->m_nTransactionsBefore),
                                  static_cast<DWORD>(page->m_nEventsBefore), static_cast<DWORD>(page->m_nPacketsBefore));
    buildTransfers(page->GetErrorMemory(), port1, builder, list);
    prepareReadList(*page, list);
    m_pStatistics->AddPage(p, &list);
}

void CTraceStore::ComputePageStatistics(int p)
{
    CTracePage* page = GetPage(p);
    if (!page)
        return;
    page->DeleteStatistics();
    CTraceContentStatistics& stats = page->CreateStatistics();
    m_statisticsBuilder.Compute(page->GetTransfers(), stats);
    stats.SetPageIndex(p);
}

void CTraceStore::RefreshPageSummary(int p)
{
    CTracePage* page = GetPage(p);
    if (page && page->GetStatistics())
        m_statisticsBuilder.RefreshSummary(*page->GetStatistics(), page->GetSummary());
}
