#include "app/viewer/ViewerTransfersBorder.h"

#include "app/capture/TracePage.h"
#include "app/render/TraceRowRenderer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewerPane.h"

CViewerTransfersBorder::CViewerTransfersBorder() = default;

CViewerTransfersBorder::~CViewerTransfersBorder() = default;

void CViewerTransfersBorder::AttachPane(CViewerPane* pane)
{
    CViewerTransfers::AttachPane(pane);
    m_pTracePane = dynamic_cast<CTraceViewerPane*>(pane);
}

void CViewerTransfersBorder::Redraw()
{
    CViewerTransfers::Redraw();
    // The time texts follow every cursor move, scroll and level change.
    if (m_pTracePane)
        m_pTracePane->UpdateCursorTexts();
}

void CViewerTransfersBorder::MarkItem(int flags, BOOL set, const CTracePosition* position)
{
    if (!m_pTracePane)
        return;
    const CTracePosition* at = position ? position : m_pTracePane->GetXCursor();
    CTraceEngine* engine = m_pTracePane->GetTraceEngine();
    if (!at || at->IsNull() || !engine)
        return;
    CTracePosition whole;
    engine->ConvertPosition(whole, *at, CTraceEngine::kMaskTransfer);
    whole.SetLevelMask(CTraceEngine::kMaskTransfer);
    if (CTracePage* page = engine->GetPage(whole.GetPage()))
        page->GetFlaggedPositions().SetFlag(whole, flags, set);
}

void CViewerTransfersBorder::OnDoubleClick(UINT flags, const CPoint& point)
{
    if (!m_pPane)
        return;
    if ((flags & viewer::kMouseLeft) && (flags & viewer::kMouseControl))
        return;
    // The first row that takes the double click reacts (it opens or closes
    // its item, or a field of it); the rows are rebuilt when its lines
    // changed.
    for (auto& row : m_pPane->GetRows()) {
        if (!row)
            continue;
        CTraceRowRenderer* hit = nullptr;
        if (!row->HitTest(point.x, point.y, hit))
            continue;
        const int before = row->GetRowCount();
        row->OnRowDoubleClick(flags, point.x, point.y);
        // A bookmark comment edited on the row goes into the trace's list.
        m_pTracePane->SyncBookmark(PositionAt(point.x, point.y));
        if (row->GetRowCount() != before)
            m_pPane->FillRows(TRUE, FALSE);
        else
            Redraw();
        return;
    }
    Redraw();
}
