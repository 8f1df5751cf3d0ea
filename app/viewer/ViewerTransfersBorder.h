// CViewerTransfersBorder: the row window of the trace viewer. It adds to
// the viewers' row window what only a trace needs: the link to its pane as
// a trace pane, the double click on a row (a row opens or closes, the
// rows are rebuilt when that changed the lines), the bookkeeping of item
// marks in the trace's pages and the trace commands of the background
// menu.
#pragma once

#include "app/viewer/ViewerTransfers.h"

class CTraceViewerPane;

class CViewerTransfersBorder : public CViewerTransfers
{
public:
    CViewerTransfersBorder();
    ~CViewerTransfersBorder() override;

    void AttachPane(CViewerPane* pane) override;
    CTraceViewerPane* GetTracePane() const { return m_pTracePane; }

    // The base's drawing, then the pane's status texts.
    void Redraw() override;
    // Records flag bits of an item (NULL: the X cursor's item) in the
    // position list of its page.
    void MarkItem(int flags, BOOL set, const CTracePosition* position) override;
    void OnDoubleClick(UINT flags, const CPoint& point) override;

    // Fit-to-page flag of the next print job.
    BOOL m_bFitToPage = FALSE;

private:
    CTraceViewerPane* m_pTracePane = nullptr;
};
