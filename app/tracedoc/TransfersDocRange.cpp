// Saving a range or the filtered data: a new, smaller trace is built in
// fresh engine objects; its pages' transfer lists go into a working file,
// which Serialize then copies into the new sample file as its page data.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TracePage.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

constexpr const auto& kCursorNames = SSaveRangeChoice::kCursorNames;
constexpr const auto& kLevelNames = SSaveRangeChoice::kLevelNames;
constexpr DWORD kMaskTransfer = 15;
// Rows of a selection that make one output page.
constexpr int kChunkRows = 100;
// Above this many steps a build shows its progress.
constexpr int kProgressSteps = 100;
// The holder bit of the saves.
constexpr WORD kSaveBits = 1;

constexpr int kPidNak = 0xA;
constexpr int kPidSof = 5;
constexpr int kEventKeepAlive = 0xC;
constexpr int kTypeLoneItem = 0x14;
constexpr int kTypeSof = 0x1D;
constexpr int kTypeKeepAlive = 0x1E;

// The output pages of a build and the working file their lists go to.
class COutputPages
{
public:
    COutputPages(CTransfersDoc::SFreshTrace& fresh, CFile& working)
        : m_fresh(fresh)
        , m_working(working)
    {
    }

    // A new page that continues the numbers of the page before.
    CTracePage* Begin()
    {
        auto page = std::make_unique<CTracePage>();
        page->m_nState = CTracePage::StateBuilt;
        page->SetTransfers(new CTransferList(m_fresh.speed));
        if (const CTracePage* before = m_fresh.store.GetPage(m_fresh.store.GetPageCount() - 1)) {
            page->m_nPacketsBefore = before->m_nEndPacket;
            page->m_nEventsBefore = before->m_nEndEvent;
            page->m_nTransactionsBefore = before->m_nEndTransaction;
            page->m_nSplitsBefore = before->m_nEndSplit;
            page->m_nTransfersBefore = before->m_nEndTransfer;
            page->m_nFirstItemIndex = before->m_nLastItemIndex + 1;
        }
        page->m_nEndPacket = page->m_nPacketsBefore;
        page->m_nEndEvent = page->m_nEventsBefore;
        page->m_nEndTransaction = page->m_nTransactionsBefore;
        page->m_nEndSplit = page->m_nSplitsBefore;
        page->m_nEndTransfer = page->m_nTransfersBefore;
        page->m_nLastItemIndex = page->m_nFirstItemIndex - 1;
        // The page's items are numbered on from the items before them. The
        // running numbers go on from page to page: runs of SOFs, keep-alives
        // and resets are counted among the transactions but take no
        // transaction number of their own, so the transaction count and the
        // next number differ once a run was met.
        if (!m_bNumbered)
            m_numbers = {static_cast<DWORD>(page->m_nTransfersBefore), static_cast<DWORD>(page->m_nSplitsBefore),
                         static_cast<DWORD>(page->m_nTransactionsBefore), static_cast<DWORD>(page->m_nPacketsBefore),
                         static_cast<DWORD>(page->m_nEventsBefore)};
        m_bNumbered = true;
        m_page = page.get();
        m_fresh.store.AddPage(page.release());
        m_fresh.inventory.AddPageFlag();
        return m_page;
    }
    CTracePage* Current() const { return m_page; }

    // A copy of the transfer appended to the page, numbered for its place
    // and counted.
    CUSBTransfer* Add(const CUSBTransfer& transfer)
    {
        CUSBTransfer* copy = m_page->GetTransfers()->AddNew();
        copy->Assign(transfer);
        Take(*copy);
        return copy;
    }
    // A transfer the page's list holds now: its items take the numbers of
    // their place in the new trace, and the page counts them.
    void Take(CUSBTransfer& transfer)
    {
        transfer.Renumber(m_numbers);
        Count(transfer);
    }
    void Count(const CUSBTransfer& transfer)
    {
        const int packets = transfer.GetRealPacketCount();
        const int events = transfer.GetEventCount();
        m_page->m_nEndPacket += packets;
        m_page->m_nEndEvent += events;
        // Every transaction but a lone item's wrapper, runs included.
        const int transactions = transfer.GetRealTransactionCount();
        m_page->m_nEndTransaction += transactions;
        m_page->m_nEndSplit += transfer.GetRealSplitCount();
        m_page->m_nEndTransfer += transfer.GetType() != 4 ? 1 : 0;
        m_page->m_nPacketCount += packets;
        m_page->m_nLastItemIndex += packets + events;
        CTraceNavigator& n = m_fresh.navigator;
        n.SetWord(0, n.GetWord(0) + static_cast<DWORD>(packets + events));
        n.SetWord(1, n.GetWord(1) + static_cast<DWORD>(transactions));
        n.SetWord(2, n.GetWord(2) + static_cast<DWORD>(transfer.GetRealSplitCount()));
        n.SetWord(3, n.GetWord(3) + (transfer.GetType() != 4 ? 1u : 0u));
    }

    // Writes the page's list to the working file and lets the list go: the
    // page is read back from the sample file like any written page.
    void Finish()
    {
        const int p = m_fresh.store.GetPageCount() - 1;
        m_fresh.store.ComputePageStatistics(p);
        m_fresh.store.RefreshPageSummary(p);
        m_fresh.inventory.MergePageSummary(m_page->GetSummary());
        // The new trace's statistics count the page while its list is here.
        m_fresh.statistics.AddPage(p, m_page->GetTransfers());
        m_page->m_dwDataOffset = static_cast<DWORD>(m_working.GetPosition());
        {
            CArchive ar(&m_working, CArchive::store, 4096);
            m_page->GetTransfers()->Serialize(ar);
            ar.Close();
        }
        m_working.Flush();
        m_page->SetTransfers(nullptr);
        m_page->m_nState = CTracePage::StateReleased;
    }

private:
    CTransfersDoc::SFreshTrace& m_fresh;
    CFile& m_working;
    CTracePage* m_page = nullptr;
    SItemNumbers m_numbers;
    bool m_bNumbered = false;
};

// The progress of a long build: shown above kProgressSteps steps; TRUE
// when the user cancelled.
class CBuildProgress
{
public:
    CBuildProgress(int steps, const char* text)
    {
        if (steps > kProgressSteps)
            m_progress = platform::OpenProgress({text, static_cast<UINT>(steps), TRUE});
    }
    bool Step(int index)
    {
        if (!m_progress)
            return false;
        platform::PumpBusy();
        m_progress->SetPos(static_cast<UINT>(index));
        platform::PumpBusy();
        return m_progress->IsCancelled();
    }
    bool IsShown() const { return m_progress != nullptr; }

private:
    std::unique_ptr<platform::IProgress> m_progress;
};

void showMessage(const CString& text)
{
    platform::ShowMessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

bool holdsPosition(const CTracePosition& trigger, int page, int transfer)
{
    return !trigger.IsNull() && trigger.GetPage() == page && trigger.GetTransferIndex() == transfer;
}

// Creates the working file that takes the fresh trace's page lists and
// empties the fresh trace for a new build. False when the file cannot be
// made.
bool startFreshTrace(CTransfersDoc::SFreshTrace& fresh, CFile& working, const char* workingFile)
{
    if (!working.Open(workingFile, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return false;
    fresh.inventory.SetPageCount(0);
    fresh.navigator.Reset();
    fresh.navigator.SetEngine(&fresh.engine);
    return true;
}

} // namespace

BOOL CTransfersDoc::resolveRange(CTracePosition& from, CTracePosition& to)
{
    // In the non-control view the cursors and numbers name the view's
    // assembled transfers: converted with the view's level mask, they give
    // the store's transfers that carry them.
    const bool zuv = m_engine.IsZuvViewActive() != FALSE;
    auto toTransferLevel = [this, zuv](CTracePosition& out, CTracePosition pos) {
        if (zuv)
            pos.SetLevelMask(CTraceEngine::kMaskZuv);
        m_engine.ConvertPosition(out, pos, kMaskTransfer);
    };
    if (m_nSaveRangeKind == RangeCursors) {
        const int fromChoice = std::clamp(m_rangeChoice.fromCursor, 0, 2);
        const int toChoice = std::clamp(m_rangeChoice.toCursor, 0, 2);
        auto cursor = [this](int choice) -> CTracePosition& {
            return *(choice == 0 ? m_navigator.GetTriggerCursor()
                                 : (choice == 1 ? m_navigator.GetXCursor() : m_navigator.GetYCursor()));
        };
        const bool fromHidden = cursor(fromChoice).IsNull();
        const bool toHidden = cursor(toChoice).IsNull();
        if (fromHidden || toHidden) {
            CString text;
            if (fromHidden && toHidden)
                text.Format("%s and %s are hidden", kCursorNames[fromChoice], kCursorNames[toChoice]);
            else
                text.Format("%s is hidden", kCursorNames[fromHidden ? fromChoice : toChoice]);
            showMessage(text);
            return FALSE;
        }
        CTracePosition start = cursor(fromChoice);
        CTracePosition end = cursor(toChoice);
        if (zuv) {
            // A whole assembled transfer runs from its first split to its
            // last.
            if (start.GetSplitIndex() < 0)
                start.SetSplitIndex(0);
            if (end.GetSplitIndex() < 0) {
                const CUSBTransfer* t = m_engine.GetZuvTransfer(end.GetPage(), end.GetTransferIndex(), kSaveBits);
                end.SetSplitIndex(t ? std::max(0, t->GetSplitCount() - 1) : 0);
                m_engine.UnloadZuvPage(end.GetPage(), kSaveBits);
            }
        }
        toTransferLevel(from, start);
        toTransferLevel(to, end);
    } else {
        const int fromLevel = std::clamp(m_rangeChoice.fromLevel, 0, 4);
        const int toLevel = std::clamp(m_rangeChoice.toLevel, 0, 4);
        CTracePosition start;
        CTracePosition end;
        m_engine.PositionFromNumber(start, fromLevel, m_rangeChoice.fromNumber, kMaskTransfer);
        m_engine.PositionFromNumber(end, toLevel, m_rangeChoice.toNumber, kMaskTransfer);
        CString startText;
        CString endText;
        if (start.IsNull())
            startText.Format("Invalid start %s number %d", kLevelNames[fromLevel], m_rangeChoice.fromNumber);
        if (end.IsNull())
            endText.Format("Invalid end %s number %d", kLevelNames[toLevel], m_rangeChoice.toNumber);
        if (!startText.IsEmpty() || !endText.IsEmpty()) {
            showMessage(!startText.IsEmpty() && !endText.IsEmpty() ? startText + " and \t\n" + endText
                                                                   : startText + endText);
            return FALSE;
        }
        toTransferLevel(from, start);
        toTransferLevel(to, end);
    }
    if (to < from)
        std::swap(from, to);
    return TRUE;
}

BOOL CTransfersDoc::SaveSelectedSamples(SFreshTrace& fresh, const char* workingFile)
{
    CFile working;
    if (!startFreshTrace(fresh, working, workingFile))
        return FALSE;
    COutputPages out(fresh, working);

    if (m_nSaveRangeKind == RangeSelected) {
        const int rows = static_cast<int>(m_selection.size());
        const int chunks = (rows + kChunkRows - 1) / kChunkRows;
        CBuildProgress progress(chunks, "Saving Selected Samples ...");
        // A transfer is taken once, however many of its rows are selected
        // and in whichever chunks they fall.
        std::set<std::pair<int, int>> taken;
        for (int c = 0; c < chunks; ++c) {
            out.Begin();
            for (int r = c * kChunkRows; r < std::min(rows, (c + 1) * kChunkRows); ++r) {
                const auto [page, index] = m_selection[static_cast<size_t>(r)];
                CTracePosition row;
                row.Set(page, index, m_navigator.GetLevelMask());
                CTracePosition pos;
                m_navigator.ConvertLevel(pos, row, kMaskTransfer);
                if (pos.GetTransferIndex() < 0 || !taken.insert({pos.GetPage(), pos.GetTransferIndex()}).second)
                    continue;
                if (const CUSBTransfer* t = m_engine.GetTransfer(pos.GetPage(), pos.GetTransferIndex(), kSaveBits))
                    out.Add(*t);
                m_engine.ReleasePage(pos.GetPage(), kSaveBits);
            }
            out.Finish();
            if (progress.Step(c))
                return FALSE;
        }
        return TRUE;
    }

    CTracePosition from;
    CTracePosition to;
    if (!resolveRange(from, to))
        return FALSE;

    const int first = from.GetPage();
    const int last = to.GetPage();
    CBuildProgress progress(last - first, "Saving Data ...");
    for (int p = first; p <= last; ++p) {
        out.Begin();
        const int count = m_engine.GetPageTransferCount(p);
        const int begin = p == first ? std::max(0, from.GetTransferIndex()) : 0;
        const int endIndex = p == last ? std::min(count - 1, to.GetTransferIndex()) : count - 1;
        for (int t = begin; t <= endIndex; ++t) {
            if (const CUSBTransfer* transfer = m_engine.GetTransfer(p, t, kSaveBits))
                out.Add(*transfer);
        }
        out.Finish();
        m_engine.ReleasePage(p, kSaveBits);
        if (progress.Step(p - first))
            return FALSE;
    }
    return TRUE;
}

BOOL CTransfersDoc::SaveFilteredDataAs(const char* path, const SFilterOptions& options)
{
    m_filterOptions = options;
    CString target(path);
    if (CString(target.Right(4)).CompareNoCase(".smp") != 0)
        target += ".smp";
    m_nSaveMode = SaveFiltered;
    const BOOL saved = OnSaveDocument(target);
    (void)saved;
    return m_bSaveSucceeded;
}

void CTransfersDoc::filterTransactions(CUSBTransfer& transfer, const CTracePosition* trigger) const
{
    const SFilterOptions& o = m_filterOptions;
    for (int s = transfer.GetSplitCount() - 1; s >= 0; --s) {
        CUSBSplit* split = transfer.GetSplitAt(s);
        bool doomed = false;
        for (int r = split->GetTransactionCount() - 1; r >= 0; --r) {
            const CUSBTransaction* tr = split->GetTransactionAt(r);
            if (trigger && trigger->GetSplitIndex() == s && trigger->GetTransactionIndex() == r)
                continue;
            const int type = tr->GetType();
            if ((o.hideNaked && tr->GetHandshakePid() == kPidNak) || (o.hideKeepAlives && type == kTypeKeepAlive) ||
                (o.hideSofs && type == kTypeSof)) {
                split->RemoveAt(r);
                continue;
            }
            // A lone keep-alive or SOF takes its whole split with it.
            if (type == kTypeLoneItem && tr->GetPacketCount() > 0) {
                const CUSBPacket* item = tr->GetPacketAt(0);
                if ((o.hideKeepAlives && !item->IsPacket() && item->GetEventCode() == kEventKeepAlive) ||
                    (o.hideSofs && item->IsPacket() && item->GetPid() == kPidSof))
                    doomed = doomed || r == 0;
            }
        }
        if (doomed || split->GetTransactionCount() == 0)
            transfer.RemoveSplitAt(s);
    }
}

void CTransfersDoc::FilterTriggerTransfer(CUSBTransfer& transfer, const CTracePosition& trigger, int sourceIndex)
{
    for (int s = transfer.GetSplitCount() - 1; s >= 0; --s) {
        CUSBSplit* split = transfer.GetSplitAt(s);
        const bool holds = trigger.GetTransferIndex() == sourceIndex && trigger.GetSplitIndex() == s;
        if (!holds) {
            transfer.RemoveSplitAt(s);
            continue;
        }
        for (int r = split->GetTransactionCount() - 1; r >= 0; --r) {
            if (r != trigger.GetTransactionIndex())
                split->RemoveAt(r);
        }
    }
}

BOOL CTransfersDoc::SaveFilteredData(SFreshTrace& fresh, const char* workingFile)
{
    CFile working;
    if (!startFreshTrace(fresh, working, workingFile))
        return FALSE;
    COutputPages out(fresh, working);

    CTracePosition trigger;
    m_navigator.ConvertLevel(trigger, *m_navigator.GetTriggerCursor(), kMaskTransfer);
    const SFilterOptions& o = m_filterOptions;
    const int pages = m_store.GetPageCount();
    CBuildProgress progress(pages, "Saving Filtered Data ...");
    bool anyTaken = false;
    for (int p = 0; p < pages; ++p) {
        // An output page is begun by the first transfer a source page gives
        // it, so that no page stays empty.
        bool pageOpen = false;
        const int count = m_engine.GetPageTransferCount(p);
        for (int t = 0; t < count; ++t) {
            const CUSBTransfer* source = m_engine.GetTransfer(p, t, kSaveBits);
            if (!source)
                continue;
            const bool holdsTrigger = holdsPosition(trigger, p, t);
            auto copy = std::make_unique<CUSBTransfer>();
            copy->Assign(*source);
            const BYTE address = copy->GetDeviceAddress();
            if (std::find(o.devices.begin(), o.devices.end(), address) != o.devices.end()) {
                if (!holdsTrigger)
                    continue;
                FilterTriggerTransfer(*copy, trigger, t);
            }
            filterTransactions(*copy, holdsTrigger ? &trigger : nullptr);
            if (copy->GetSplitCount() == 0)
                continue;
            if (!pageOpen) {
                out.Begin();
                pageOpen = true;
            }
            CTransferList* list = out.Current()->GetTransfers();
            CUSBTransfer* kept = copy.release();
            list->Add(kept);
            out.Take(*kept);
            if (holdsTrigger) {
                CTracePosition at = trigger;
                at.SetPage(fresh.store.GetPageCount() - 1);
                at.SetTransferIndex(list->GetCount() - 1);
                fresh.navigator.SetTriggerCursor(at);
            }
        }
        m_engine.ReleasePage(p, kSaveBits);
        if (pageOpen) {
            out.Finish();
            anyTaken = true;
        }
        if (progress.Step(p))
            return FALSE;
    }
    if (!anyTaken) {
        showMessage("Nothing to save, all data is filtered.");
        return FALSE;
    }
    return TRUE;
}
