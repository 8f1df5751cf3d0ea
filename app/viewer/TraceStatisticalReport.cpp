// The trace view's Statistical Report command: the range asked for,
// counted by the trace statistics, and its report shown in the pane below
// the trace; the same command hides the pane again.
#include "app/capture/TraceInventory.h"
#include "app/model/DisplaySettings.h"
#include "app/search/ReportRangeDlg.h"
#include "app/search/StatisticalReport.h"
#include "app/tracedoc/TraceDocumentHost.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TraceStatistics.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceGoTo.h"
#include "app/viewer/TraceViewCommands.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/TransfersViewChildFrame.h"
#include "common/ResourceImages.h"
#include "platform/MessageBox.h"
#include "statreport/STRFormView.h"

#include <utility>

#include <wx/imaglist.h>

namespace {

constexpr int kStatisticalReportCommand = 33220;

// The tab icons, drawn once when no image file names them: a coloured bar
// per page.
wxBitmap pageIcon(int pageId)
{
    const int id = statreport::PageIcon(pageId);
    wxBitmap bitmap = framlet::LoadBitmapResource(static_cast<UINT>(id), wxSize(32, 16));
    if (bitmap.IsOk())
        return bitmap;
    static const unsigned char colours[8][3] = {{200, 80, 80},  {80, 160, 80}, {80, 80, 200}, {200, 160, 60},
                                                {120, 80, 160}, {200, 60, 60}, {60, 160, 160}, {128, 128, 128}};
    wxImage image(32, 16);
    const unsigned char* c = colours[pageId & 7];
    image.SetRGB(wxRect(0, 0, 32, 16), 255, 255, 255);
    image.SetRGB(wxRect(4, 4, 24, 8), c[0], c[1], c[2]);
    image.SetMaskColour(255, 255, 255);
    framlet::RegisterImageResource(static_cast<UINT>(id), image);
    return wxBitmap(image);
}

// The n-th item of the counted range that a report row's key cells name.
CTracePosition findReportRow(const CTraceStatistics& st, int pageId, int levels, int n, const std::vector<int>& c)
{
    const DWORD mask = static_cast<DWORD>(levels);
    auto at = [&](size_t i) { return i < c.size() ? c[i] : -1; };
    switch (pageId) {
    case statreport::PageEvents:
        return st.FindEventItem(n, at(0), at(1), mask);
    case statreport::PagePackets:
        return st.FindPacketItem(n, at(0), at(1), at(2), mask);
    case statreport::PageTransactions:
        return st.FindTransactionItem(n, at(0), at(1), at(2), at(3), at(4), at(5), at(6), -1, mask);
    case statreport::PageSplits:
        return st.FindSplitItem(n, at(0), at(1), at(2), at(3), mask);
    case statreport::PageTransfers:
        // Cells: kind, speed, address, recipient, direction, request, status.
        return st.FindTransferItem(n, -1, at(1), at(2), at(5), at(0), at(3), at(4), at(6), mask);
    case statreport::PageErrors:
        return st.FindErrorItem(n, at(0), at(1), mask);
    default: {
        CTracePosition none;
        none.Reset();
        return none;
    }
    }
}

// The report's selected row, as the jump takes it.
viewer::SReportSelection selectionOf(CSTRReportData& report)
{
    viewer::SReportSelection selection;
    CSTRReportItems& items = report.GetReportData();
    CSTRReportDataItem* page = items.GetPage(items.m_nSearchSelectedPage);
    if (!page || items.m_nSelectedRowIndex < 0)
        return selection;
    selection.page = items.m_nSearchSelectedPage;
    selection.pageId = page->GetPageID();
    selection.objectNumber = items.m_nSearchObjectNum;
    selection.selectedCursor = items.m_nSelectedCursor;
    // The copies taken when the row was picked: a column the user hid
    // since (or hid to fold rows) is not a key of the jump.
    for (const auto& cell : items.m_searchSelectedRow) {
        viewer::SReportCell entry;
        entry.present = cell->GetFilterPass();
        entry.value = cell->GetCellValType() == vtInteger ? cell->GetCellData().m_nValue : 0;
        selection.row.push_back(entry);
    }
    return selection;
}

CString cursorName(int cursor)
{
    return cursor >= 0 && cursor < 3 ? reportrange::kCursorNames[cursor] : "";
}

} // namespace

CReportRangeDlg* CTransfersView::GetReportRangeDialog()
{
    if (!m_pRangeDlg)
        m_pRangeDlg = std::make_unique<CReportRangeDlg>(GetFrame());
    return m_pRangeDlg.get();
}

void CTransfersView::OnStatisticalReport()
{
    CTransfersViewChildFrame* frame = GetChildFrame();
    CTraceViewerPane* pane = GetPane();
    if (!frame || !m_pDoc || !pane)
        return;
    if (frame->IsReportPaneShown()) {
        frame->ToggleReportPane();
        return;
    }
    CTraceEngine& engine = m_pDoc->GetEngine();
    if (!engine.IsTraceSaved()) {
        if (AfxMessageBox("Sample should be saved before report\nPress OK to save sample", MB_OKCANCEL) != IDOK)
            return;
        const wxString path = m_pDoc->GetFilename();
        if (path.empty() || !m_pDoc->OnSaveDocument(path))
            return;
    }

    CReportRangeDlg& range = *GetReportRangeDialog();
    for (int kind = 0; kind < reportrange::kKindCount; ++kind)
        range.SetMaximum(kind, static_cast<DWORD>(std::max(0, engine.GetItemCount(kind))));
    CTraceNavigator& navigator = m_pDoc->GetNavigator();
    const CTracePosition* cursors[3] = {navigator.GetTriggerCursor(), navigator.GetXCursor(),
                                        navigator.GetYCursor()};
    range.SetCursorsSet(!cursors[1]->IsNull(), !cursors[2]->IsNull(), !cursors[0]->IsNull());
    if (range.ShowModal() != wxID_OK)
        return;

    CTracePosition start;
    CTracePosition end;
    switch (range.GetRangeMode()) {
    case reportrange::kCursors: {
        const int from = range.GetCursor(TRUE);
        const int to = range.GetCursor(FALSE);
        const bool fromHidden = from > 2 || cursors[from]->IsNull();
        const bool toHidden = to > 2 || cursors[to]->IsNull();
        CString text;
        if (fromHidden && toHidden)
            text.Format("%s and %s are hidden", cursorName(from).c_str(), cursorName(to).c_str());
        else if (fromHidden || toHidden)
            text.Format("%s is hidden", cursorName(fromHidden ? from : to).c_str());
        if (!text.IsEmpty()) {
            AfxMessageBox(text, MB_OK);
            return;
        }
        navigator.ConvertLevel(start, *cursors[from], 15);
        navigator.ConvertLevel(end, *cursors[to], 15);
        break;
    }
    case reportrange::kNumbers: {
        const int fromKind = range.GetKind(TRUE);
        const int toKind = range.GetKind(FALSE);
        engine.PositionFromNumber(start, fromKind, static_cast<int>(range.GetNumber(TRUE)), 15);
        engine.PositionFromNumber(end, toKind, static_cast<int>(range.GetNumber(FALSE)), 15);
        // Numbers count the items the filtered view shows.
        const CDisplaySettings* settings = pane->GetDisplaySettings();
        if (settings && settings->m_nViewerFiltering &&
            pane->GetFilterSettings().HidesAnythingPresent(FALSE, &m_pDoc->GetInventory())) {
            if (!start.IsNull())
                start.SetLevelMask(31);
            if (!end.IsNull())
                end.SetLevelMask(31);
        }
        CString text;
        if (start.IsNull())
            text.Format("Invalid start %s number %d", reportrange::kKindNames[fromKind],
                        static_cast<int>(range.GetNumber(TRUE)));
        if (end.IsNull()) {
            CString second;
            second.Format("Invalid end %s number %d", reportrange::kKindNames[toKind],
                          static_cast<int>(range.GetNumber(FALSE)));
            text = text.IsEmpty() ? second : text + " and \t\n" + second;
        }
        if (!text.IsEmpty()) {
            AfxMessageBox(text, MB_OK);
            return;
        }
        break;
    }
    default:
        break;
    }
    if (!start.IsNull() && !end.IsNull() && start > end)
        std::swap(start, end);

    CTraceStatistics& statistics = m_pDoc->GetStatistics();
    statistics.SetTraceEngine(&engine);
    const bool whole = start.IsNull() || end.IsNull();
    if (!statistics.Build(whole ? nullptr : &start, whole ? nullptr : &end, CString(), TRUE))
        return;
    const CPageStatistics* result = statistics.GetResult();
    CSTRFormView* form = frame->GetReportForm();
    if (!result || !form)
        return;
    frame->ToggleReportPane();
    if (ITraceDocumentHost* host = m_pDoc->GetHost()) {
        form->GetReportData().SetPathNameCfgFile(host->GetStsReportCfgPath());
        form->GetReportData().SetUserDataDir(host->GetUserDataFolder());
    }
    const std::vector<int> pages = statreport::FillStatisticalReport(form->GetReportData(), *result, true);
    auto* images = new wxImageList(32, 16, true, 6);
    for (int id : pages)
        images->Add(pageIcon(id));
    form->SetImageList(images);
    form->OnInitialUpdate();
}

void BindStatisticalReportCommand(CTransfersView& view)
{
    // The report's go-to: the picked row's n-th item under the chosen cursor.
    if (wxWindow* frame = view.GetFrame())
        frame->Bind(EVT_STR_GOTO, [&view](wxCommandEvent& event) {
            CTransfersViewChildFrame* child = view.GetChildFrame();
            CTransfersDoc* doc = view.GetTraceDocument();
            CSTRFormView* form = child ? child->GetReportForm() : nullptr;
            if (!form || !doc || !view.GetMenus()) {
                event.Skip();
                return;
            }
            const CTraceStatistics& statistics = doc->GetStatistics();
            view.GetMenus()->GoToReportRow(
                selectionOf(form->GetReportData()),
                [&statistics](int pageId, int levels, int n, const std::vector<int>& cells) {
                    return findReportRow(statistics, pageId, levels, n, cells);
                });
        });
    // The report's "X" button and Esc hide the report's row.
    if (wxWindow* frame = view.GetFrame())
        frame->Bind(EVT_STR_CLOSE, [&view](wxCommandEvent&) {
            if (CTransfersViewChildFrame* child = view.GetChildFrame(); child && child->IsReportPaneShown())
                child->ToggleReportPane();
        });
    const int menuId = viewer::MenuIdOfCommand(kStatisticalReportCommand);
    view.Bind(wxEVT_MENU, [&view](wxCommandEvent&) { view.OnStatisticalReport(); }, menuId);
    view.Bind(
        wxEVT_UPDATE_UI,
        [&view](wxUpdateUIEvent& event) {
            event.Enable(view.GetPane() != nullptr);
            if (event.IsCheckable())
                event.Check(view.IsReportPaneShown() != FALSE);
        },
        menuId);
}
