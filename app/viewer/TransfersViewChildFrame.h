// CTransfersViewChildFrame: the child frame of a trace document. Its
// client area is a splitter of two rows: the trace view's window above and
// the statistical-report row below, hidden when the frame opens and shown
// by the Statistical Report command. It refuses to close while a trace
// document is busy reading or writing its sample file; a close asked for
// while a trace is saved on a worker is carried out once the save ended.
#pragma once

#include "app/controls/ChildFrame.h"
#include "app/controls/SplitterWndEx.h"
#include "platform/Types.h"

class CSTRFormView;
class CTransfersView;

class CTransfersViewChildFrame : public CChildFrame
{
public:
    // The initial share of the view's row, in percent of the client height.
    static constexpr int kViewPercent = 85;
    static constexpr int kReportPercent = 15;

    CTransfersViewChildFrame(wxDocument* document, CTransfersView* view, wxAuiMDIParentFrame* parent);
    ~CTransfersViewChildFrame() override;

    // Builds the splitter and both rows for a client area of size; false
    // when the splitter or a row cannot be made.
    bool OnCreateClient(const wxSize& size);
    // The initial heights of the two rows for a client height (integer
    // shares that drop the remainder).
    static int ViewRowHeight(int clientHeight) { return clientHeight * kViewPercent / 100; }
    static int ReportRowHeight(int clientHeight) { return clientHeight * kReportPercent / 100; }

    // Shows the report row when hidden, hides it when shown.
    void ToggleReportPane();
    BOOL IsReportPaneShown() const { return m_bReportShown; }
    CSplitterWndEx& GetSplitter() { return *m_pSplitter; }
    // The view's window (row 0) and the report row's window (row 1).
    wxWindow* GetViewWindow() const;
    wxWindow* GetReportWindow() const;
    // The statistical report form of the report row.
    CSTRFormView* GetReportForm() const;
    // TRUE when no open trace document is busy with its sample file.
    static BOOL NoTraceDocumentBusy();
    // TRUE while an open trace document writes its file on a worker.
    static BOOL AnyTraceSavingInBackground();
    // Whether a close put off until a save ended can be carried out now:
    // no trace is busy and the program's main loop runs idle on its own
    // (no modal dialog, no busy pump or other yield, whose caller is still
    // at work, is running).
    static bool CanCarryOutPutOffClose();

private:
    void OnClose(wxCloseEvent& event);
    void OnIdle(wxIdleEvent& event);

    CTransfersView* m_pView;
    CSplitterWndEx* m_pSplitter = nullptr;
    BOOL m_bReportShown = FALSE;
    // A close that arrived while a trace was saved on a worker.
    bool m_bCloseWhenSaved = false;
};
