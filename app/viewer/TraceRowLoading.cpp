// Row loading of the trace pane: the renderers of the rows that fit the
// row window, built from the items the engine chooses for the window, never
// from the whole trace, so that the cost follows the window's height and
// not the trace's length.
#include "app/viewer/TraceViewerPane.h"

#include "app/model/BookmarkList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/RowLayout.h"
#include "app/viewer/ViewerTransfersBorder.h"

#include "app/viewer/ViewerHost.h"
#include "common/MorvenalProgressCtrl.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/scrolbar.h>

namespace {

// Packet records a transaction, split or transfer holds.
template <class F>
void forEachPacket(CUSBTransaction* t, F&& f)
{
    for (int p = 0; t && p < t->GetPacketCount(); ++p)
        if (CUSBPacket* packet = t->GetPacketAt(p))
            f(packet, p);
}

// A bookmark's comment and mark on the item it names; the bookmark is
// hidden while the item is filtered out.
template <class Item>
void markBookmark(Item* item, const CString& comment, CBookmarkList& bookmarks, int i)
{
    if (!item)
        return;
    item->SetBookmarkComment(comment);
    bookmarks.SetHidden(i, item->IsHidden());
    item->SetBookmark(TRUE);
}

} // namespace

// --- the rows' edits -----------------------------------------------------------------------------

void CTraceRowEdits::OnRowEdited(BOOL changed)
{
    if (changed && m_pDoc)
        m_pDoc->SetModifiedFlag(TRUE);
}

void CTraceRowEdits::SetRowChanged()
{
    if (m_pDoc)
        m_pDoc->m_bRowChange = 1;
}

// --- the program's progress of long loads -------------------------------------------------------

namespace {

wxFrame* statusFrame()
{
    return wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame) : nullptr;
}

} // namespace

void CAppLoadingProgress::Begin(int maximum)
{
    m_nPosition = 0;
    m_nMaximum = maximum;
    IViewerHost* app = viewerhost::Get();
    if (app)
        app->SetLongOperation(TRUE);
    // The status bar's progress control shows the load, a step per item.
    if (CMorvenalProgressCtrl* progress = app ? app->GetProgressCtrl() : nullptr) {
        progress->Clear();
        progress->Show();
        progress->SetMax(maximum);
        progress->SetText(CTraceViewerPane::kLoadingText);
    } else if (wxFrame* frame = statusFrame(); frame && frame->GetStatusBar()) {
        frame->SetStatusText(CTraceViewerPane::kLoadingText);
    }
    Step();
}

void CAppLoadingProgress::Step()
{
    if (m_nPosition < m_nMaximum)
        ++m_nPosition;
    IViewerHost* app = viewerhost::Get();
    if (CMorvenalProgressCtrl* progress = app ? app->GetProgressCtrl() : nullptr)
        progress->Increment();
}

void CAppLoadingProgress::End()
{
    Step();
    IViewerHost* app = viewerhost::Get();
    if (app)
        app->SetLongOperation(FALSE);
    if (CMorvenalProgressCtrl* progress = app ? app->GetProgressCtrl() : nullptr)
        progress->Hide();
    else if (wxFrame* frame = statusFrame(); frame && frame->GetStatusBar())
        frame->SetStatusText(wxEmptyString);
}

CTraceViewerPane::SItemsAt CTraceViewerPane::ItemsAt(const CTracePosition& at, DWORD mask)
{
    SItemsAt items;
    const int page = at.GetPage();
    switch (mask) {
    case 15:
        items.transfer = GetTransfer(page, at.GetTransferIndex(), kLoadView);
        items.split = items.transfer ? items.transfer->GetSplitAt(at.GetSplitIndex()) : nullptr;
        break;
    case 7:
        items.split = GetSplit(page, at.GetSplitIndex(), kLoadView);
        break;
    case 3:
        items.transaction = GetTransaction(page, at.GetTransactionIndex(), kLoadView);
        break;
    default:
        items.packet = GetPacket(page, at.GetPacketIndex(), kLoadView);
        break;
    }
    if (items.split && at.GetTransactionIndex() != -1)
        items.transaction = items.split->GetTransactionAt(at.GetTransactionIndex());
    if (items.transaction && at.GetPacketIndex() != -1 && mask != 1)
        items.packet = items.transaction->GetPacketAt(at.GetPacketIndex());
    return items;
}

void CTraceViewerPane::FillRows(BOOL redraw, BOOL keepOffset)
{
    // The bookmarks are put on the items they name before the rows are
    // built from them.
    if (CBookmarkList* bookmarks = GetBookmarks(); bookmarks && m_pNavigator) {
        const DWORD mask = static_cast<DWORD>(m_pSettings->m_nVisibleLevels);
        for (int i = 0; i < bookmarks->GetCount(); ++i) {
            CTracePosition marked;
            const CString comment = bookmarks->GetAt(i, marked);
            CTracePosition at;
            m_pNavigator->ConvertLevel(at, marked, mask);
            const SItemsAt items = ItemsAt(at, mask);
            switch (at.GetItemKind()) {
            case kTraceKindTransfer:
                markBookmark(items.transfer, comment, *bookmarks, i);
                break;
            case kTraceKindSplit:
                markBookmark(items.split, comment, *bookmarks, i);
                break;
            case kTraceKindTransaction:
                markBookmark(items.transaction, comment, *bookmarks, i);
                break;
            case kTraceKindPacket:
                markBookmark(items.packet, comment, *bookmarks, i);
                break;
            default:
                break;
            }
        }
    }
    LoadRows(redraw, keepOffset, TRUE);
}

void CTraceViewerPane::SyncBookmark(const CTracePosition& position)
{
    CBookmarkList* bookmarks = GetBookmarks();
    if (!bookmarks || !m_pEngine || !m_pSettings || position.IsNull())
        return;
    // A position of the non-control transfer view names its item of the
    // whole trace.
    CTracePosition at = position;
    DWORD mask = static_cast<DWORD>(m_pSettings->m_nVisibleLevels);
    if (m_pEngine->IsZuvViewActive()) {
        CTracePosition filtered = position;
        filtered.SetLevelMask(CTraceEngine::kMaskZuv);
        m_pEngine->ConvertPosition(at, filtered, CTraceEngine::kMaskTransfer);
        mask = CTraceEngine::kMaskTransfer;
    }
    const SItemsAt items = ItemsAt(at, mask);
    BOOL marked = FALSE;
    CString comment;
    auto take = [&](auto* item) {
        if (item) {
            marked = item->HasBookmark();
            comment = item->GetBookmarkComment();
        }
        return item != nullptr;
    };
    bool found = false;
    switch (at.GetItemKind()) {
    case kTraceKindTransfer:
        found = take(items.transfer);
        break;
    case kTraceKindSplit:
        found = take(items.split);
        break;
    case kTraceKindTransaction:
        found = take(items.transaction);
        break;
    case kTraceKindPacket:
        found = take(items.packet);
        break;
    default:
        break;
    }
    // An entry the filter hides is left as it is.
    if (!found || bookmarks->IsHiddenAt(at))
        return;
    if (marked)
        bookmarks->Add(at, comment);
    else
        bookmarks->Remove(at);
}

void CTraceViewerPane::LoadRows(BOOL redraw, BOOL keepOffset, BOOL)
{
    UpdateCellVisibility();
    m_pRestoredHeaderRow = nullptr;
    ClearRows();
    if (!keepOffset)
        m_nFirstRowOffset = 0;
    CViewerTransfersBorder* window = GetTraceRowWindow();
    if (!window || !m_pVScroll || !m_pSettings)
        return;
    CDisplaySettings& s = *m_pSettings;
    const int mask = s.m_nVisibleLevels;

    window->MeasureRows();
    const int fit = viewer::RowsThatFit(window->GetClientSize().y, s.m_nRowHeight);
    const int total = GetTotalRowCount();
    if (total <= 0) {
        m_pVScroll->SetScrollbar(0, 1, 1, 1);
        if (redraw)
            RefreshRows();
        return;
    }
    const int first = viewer::ClampFirstItem(MapToViewNumber(GetFirstItem()), total);
    m_pVScroll->SetScrollbar(MapToTraceNumber(first), 1, MapToTraceNumber(total - 1) + 1, std::max(1, fit - 1));

    int estimate = 0;
    // Rows without header lines take half the height: the engine fills the
    // window with as many more.
    const BOOL headersHidden = s.m_nHeaderMode == headerrows::kHideAllHeaders ||
                               s.m_nHeaderMode == headerrows::kHideRepeatedHeaders;
    const int count = FindItems(first, fit, estimate, mask, headersHidden);
    {
        const bool progress = viewer::ShowsLoadingProgress(estimate);
        CRowLoadingScope scope(progress ? m_pProgress : nullptr, count + 2);
        const BYTE levelFlags = GetExpandFlags();
        const bool idleShown = !s.IsIdleTimeHidden();
        for (int i = 0; i < count; ++i) {
            scope.Step();
            int page = -1;
            int index = -1;
            CUSBTransfer* transfer = nullptr;
            CUSBSplit* split = nullptr;
            CUSBTransaction* transaction = nullptr;
            CUSBPacket* packet = nullptr;
            switch (mask) {
            case 15:
                transfer = FindTransferAt(i, page, index);
                break;
            case 7:
                split = FindSplitAt(i, page, index);
                break;
            case 3:
                transaction = FindTransactionAt(i, page, index);
                break;
            default:
                packet = FindPacketAt(i, page, index);
                break;
            }
            if (!transfer && !split && !transaction && !packet)
                continue;
            CTracePosition position;
            position.Set(page, index, static_cast<DWORD>(mask));
            const BOOL selected = window->IsInSelection(position, mask);
            // The item takes its selection from the row window and its view
            // flags from the pane.
            auto prepare = [&](auto* item) {
                item->SetSelected(selected);
                item->SetLevelFlags(levelFlags);
            };
            BOOL filteredOut = FALSE;
            // The item decodes itself before its row is laid out.
            if (transfer)
                decodeItem(transfer, position);
            else if (split)
                decodeItem(split, position);
            else if (transaction)
                decodeItem(transaction, position);
            if (transfer) {
                prepare(transfer);
                filteredOut = IsTransferFilteredOut(transfer);
            } else if (split) {
                prepare(split);
                filteredOut = IsSplitFilteredOut(split);
            } else if (transaction) {
                prepare(transaction);
                filteredOut = IsTransactionFilteredOut(transaction);
            } else {
                prepare(packet);
                filteredOut = IsPacketFilteredOut(packet);
            }
            if (idleShown)
                LinkFollowingPackets(position);
            if (filteredOut)
                continue;

            CTraceRowRenderer* row = CreateRowForMask(mask);
            if (!row)
                continue;
            row->SetViewWnd(window->GetRowLink());
            row->SetDisplaySettings(m_pSettings);
            row->SetPidFieldTable(&m_pidFields);
            row->SetOwnerWnd(window->GetRowLink());
            row->SetEditListener(&m_rowEdits);
            // The window's edit box and list, before the item builds the
            // row's sub-rows, which take them over.
            row->SetEditControl(window->GetEditControl());
            row->SetComboBox(&window->GetComboList());
            row->SetRecordIndex(index);
            row->SetPage(page);
            if (transfer) {
                row->SetTransfer(transfer);
                transfer->AttachRowRenderer(dynamic_cast<CTransferRowRenderer*>(row));
            } else if (split) {
                row->SetSplit(split);
                split->SetRowRenderer(static_cast<CSplitRowRenderer*>(row));
            } else if (transaction) {
                row->SetTransaction(transaction);
                transaction->SetRowRenderer(static_cast<CTransactionRowRenderer*>(row));
            } else {
                row->SetPacket(packet);
            }
            if (m_bSearchMatch && !window->GetSearchHit().IsNull())
                MarkSearchMatch(row);
        }
    }
    if (count == 0)
        m_pVScroll->SetScrollbar(0, 1, 1, 1);
    m_bRedecodeOnce = FALSE;

    // Lines of the first item that lie above the window when the scroll
    // position falls inside it.
    if (!keepOffset && !m_rows.empty() && m_rows.front()) {
        CTraceRowRenderer& top = *m_rows.front();
        CTracePosition topPosition;
        topPosition.Set(top.GetPage(), top.GetRecordIndex(), static_cast<DWORD>(mask));
        m_nFirstRowOffset = viewer::FirstRowOffset(top.GetRowCount(), MapToViewNumber(GetFirstItem()),
                                                   ConvertPositionToView(topPosition), top.GetItemCount());
    }
    afterRowsLoaded();
    if (redraw)
        RefreshRows();
}

void CTraceViewerPane::SetSearchMatch(BOOL found, int firstByte, int lastByte)
{
    m_bSearchMatch = found;
    m_nMatchFirst = found ? firstByte : -1;
    m_nMatchLast = found ? lastByte : -1;
}

void CTraceViewerPane::MarkSearchMatch(CTraceRowRenderer* renderer)
{
    CViewerTransfersBorder* window = GetTraceRowWindow();
    if (!m_bSearchMatch || !renderer || !window || !m_pSettings)
        return;
    const CTracePosition& hit = window->GetSearchHit();
    CPacketRowRenderer* row = nullptr;
    auto inTransaction = [&](CTraceRowRenderer* r) -> CPacketRowRenderer* {
        auto* t = dynamic_cast<CTransactionRowRenderer*>(r);
        return t ? t->GetSubRowOf(hit.GetPacketIndex()) : nullptr;
    };
    auto inSplit = [&](CTraceRowRenderer* r) -> CPacketRowRenderer* {
        auto* s = dynamic_cast<CSplitRowRenderer*>(r);
        return s ? inTransaction(s->GetSubRowOf(hit.GetTransactionIndex())) : nullptr;
    };
    auto inTransfer = [&](CTraceRowRenderer* r) -> CPacketRowRenderer* {
        auto* t = dynamic_cast<CTransferRowRenderer*>(r);
        return t ? inSplit(t->GetSubRow(hit.GetSplitIndex())) : nullptr;
    };
    // Indices count within a page: the row must be of the hit's page.
    const bool samePage = renderer->GetPage() == hit.GetPage();
    switch (m_pSettings->m_nVisibleLevels) {
    case 1:
        if (samePage && renderer->GetRecordIndex() == hit.GetPacketIndex())
            row = dynamic_cast<CPacketRowRenderer*>(renderer);
        break;
    case 3:
        if (samePage && renderer->GetRecordIndex() == hit.GetTransactionIndex())
            row = inTransaction(renderer);
        break;
    case 7:
        if (samePage && renderer->GetRecordIndex() == hit.GetSplitIndex())
            row = inSplit(renderer);
        break;
    case 15:
        if (samePage && renderer->GetRecordIndex() == hit.GetTransferIndex())
            row = inTransfer(renderer);
        break;
    default:
        break;
    }
    if (!row || m_nMatchFirst < 0 || m_nMatchLast < m_nMatchFirst)
        return;
    const int perRow = std::max(1, m_pSettings->m_nDataBytesPerRow);
    row->SetHighlight(m_nMatchFirst % perRow, m_nMatchLast - m_nMatchFirst + 1, m_nMatchFirst / perRow);
}

// --- idle-time successors ---------------------------------------------------------------------------

namespace {

// A transfer of this many splits or more is chained as a whole.
constexpr int kLongTransferSplits = 1000;
constexpr int kTransferWrapper = 4;

} // namespace

void CTraceViewerPane::LinkFollowingPackets(const CTracePosition& position)
{
    if (!m_pEngine || !m_pSettings)
        return;
    const int page = position.GetPage();
    // The packet record after the packet a position names (the same
    // position at the packet level, one further, on the next page past the
    // end of its page); nullptr at the end of the trace.
    auto recordAfter = [&](const CTracePosition& at) -> const CUSBPacket* {
        CTracePosition packetLevel;
        m_pEngine->ConvertPosition(packetLevel, at, CTraceEngine::kMaskPacket);
        int p = packetLevel.GetPage();
        int i = packetLevel.GetPacketIndex() + 1;
        if (i >= m_pEngine->GetPageRowCount(p)) {
            ++p;
            i = 0;
        }
        return m_pEngine->GetPacket(p, i, CTraceEngine::HoldBrowse);
    };
    switch (m_pSettings->m_nVisibleLevels) {
    case 1: {
        CUSBPacket* packet = GetPacket(page, position.GetPacketIndex(), kLoadView);
        if (!packet)
            return;
        CTracePosition next;
        m_pEngine->NextPacketRow(next, position, CTraceEngine::kMaskPacket);
        const bool moved = next.GetPage() != position.GetPage() || next.GetPacketIndex() != position.GetPacketIndex();
        packet->SetNextPacket(moved && !next.IsNull()
                                  ? GetPacket(next.GetPage(), next.GetPacketIndex(), kLoadView)
                                  : nullptr);
        return;
    }
    case 3: {
        CUSBTransaction* t = GetTransaction(page, position.GetTransactionIndex(), kLoadView);
        if (!t || t->GetPacketCount() == 0)
            return;
        forEachPacket(t, [&](CUSBPacket* packet, int p) {
            if (p + 1 < t->GetPacketCount())
                packet->SetNextPacket(t->GetPacketAt(p + 1));
        });
        CTracePosition last = position;
        last.SetPacketIndex(t->GetPacketCount() - 1);
        t->GetPacketAt(t->GetPacketCount() - 1)->SetNextPacket(recordAfter(last));
        return;
    }
    case 7: {
        CUSBSplit* s = GetSplit(page, position.GetSplitIndex(), kLoadView);
        if (!s)
            return;
        CUSBPacket* previous = nullptr;
        CTracePosition last = position;
        for (int r = 0; r < s->GetTransactionCount(); ++r)
            forEachPacket(s->GetTransactionAt(r), [&](CUSBPacket* packet, int p) {
                if (previous)
                    previous->SetNextPacket(packet);
                previous = packet;
                last.SetTransactionIndex(r);
                last.SetPacketIndex(p);
            });
        if (previous)
            previous->SetNextPacket(recordAfter(last));
        return;
    }
    case 15: {
        CUSBTransfer* x = GetTransfer(page, position.GetTransferIndex(), kLoadView);
        if (!x || (x->GetType() != kTransferWrapper && !x->IsExpanded()))
            return;
        const bool cutAfterTransactions = x->GetSplitCount() < kLongTransferSplits;
        CUSBPacket* previous = nullptr;
        CTracePosition last = position;
        for (int si = 0; si < x->GetSplitCount(); ++si) {
            CUSBSplit* s = x->GetSplitAt(si);
            for (int r = 0; s && r < s->GetTransactionCount(); ++r) {
                CUSBTransaction* t = s->GetTransactionAt(r);
                forEachPacket(t, [&](CUSBPacket* packet, int p) {
                    if (previous)
                        previous->SetNextPacket(packet);
                    previous = packet;
                    last.SetSplitIndex(si);
                    last.SetTransactionIndex(r);
                    last.SetPacketIndex(p);
                });
                if (cutAfterTransactions && previous) {
                    previous->SetNextPacket(recordAfter(last));
                    previous = nullptr;
                }
            }
        }
        if (previous)
            previous->SetNextPacket(recordAfter(last));
        return;
    }
    default:
        return;
    }
}
