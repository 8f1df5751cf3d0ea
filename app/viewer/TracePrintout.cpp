#include "app/viewer/TracePrintout.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/TraceCursors.h"
#include "app/viewer/TraceHeaderRows.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerPane.h"
#include "app/viewer/ViewerTransfers.h"
#include "platform/Time.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <type_traits>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <wx/gtk/print.h>
#endif

namespace viewer {

namespace {

// A renderer of a row class, while that class is one (the transfer row
// becomes one with the transfer rows).
template <class Row>
std::unique_ptr<CTraceRowRenderer> newRenderer()
{
    if constexpr (std::is_base_of_v<CTraceRowRenderer, Row>)
        return std::make_unique<Row>();
    else
        return nullptr;
}

std::unique_ptr<CTraceRowRenderer> rendererForMask(int mask)
{
    switch (mask) {
    case 1:
        return std::make_unique<CPacketRowRenderer>();
    case 3:
        return std::make_unique<CTransactionRowRenderer>();
    case 7:
        return std::make_unique<CSplitRowRenderer>();
    case 15:
        return newRenderer<CTransferRowRenderer>();
    default:
        return nullptr;
    }
}

} // namespace

// The items of the print range over the pane: one renderer of the visible
// level lays out and draws each item where the page puts it.
class CTracePrintout::CItems : public IPrintItems
{
public:
    CItems(CViewerPane& pane, CDisplaySettings& settings, const std::vector<CTracePosition>& selected)
        : m_pane(pane), m_settings(settings), m_selected(selected)
    {
    }

    void SetDC(wxDC* dc) { m_pDC = dc; }

    // The first row of every page is judged afresh for its header (mode 2).
    void BeginPage() override
    {
        if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane))
            trace->ResetPrintedHeaders();
    }

    void PlaceItem(const CTracePosition& pos, int x, int y, bool draw, int& height, int& right) override
    {
        height = 0;
        right = x;
        const int mask = static_cast<int>(m_settings.m_nVisibleLevels);
        std::unique_ptr<CTraceRowRenderer> row = rendererForMask(mask);
        if (!row)
            return;
        CViewerTransfers* window = m_pane.GetRowWindow();
        if (window) {
            row->SetViewWnd(window->GetRowLink());
            row->SetOwnerWnd(window->GetRowLink());
        }
        row->SetDisplaySettings(&m_settings);
        row->SetPidFieldTable(&m_pane.GetPidFieldTable());
        row->SetPage(pos.GetPage());
        row->SetRecordIndex(pos.GetIndex());
        // An item keeps a link to the row that shows it: the link to the
        // screen's row is put back once the item is printed.
        CUSBTransfer* transfer = nullptr;
        ITransferRows* transferRow = nullptr;
        CUSBSplit* split = nullptr;
        ISplitRows* splitRow = nullptr;
        CUSBTransaction* transaction = nullptr;
        ITransactionRows* transactionRow = nullptr;
        switch (mask) {
        case 1:
            if (CUSBPacket* packet = m_pane.GetPacket(pos.GetPage(), pos.GetIndex(), 2))
                row->SetPacket(packet);
            else
                return;
            break;
        case 3:
            transaction = m_pane.GetTransaction(pos.GetPage(), pos.GetIndex(), 2);
            if (!transaction)
                return;
            transactionRow = transaction->GetRowRenderer();
            row->SetTransaction(transaction);
            transaction->SetRowRenderer(static_cast<CTransactionRowRenderer*>(row.get()));
            break;
        case 7:
            split = m_pane.GetSplit(pos.GetPage(), pos.GetIndex(), 2);
            if (!split)
                return;
            splitRow = split->GetRowRenderer();
            row->SetSplit(split);
            split->SetRowRenderer(static_cast<CSplitRowRenderer*>(row.get()));
            break;
        default:
            transfer = transferAt(pos);
            if (!transfer)
                return;
            transferRow = transfer->GetRowRenderer();
            row->SetTransfer(transfer);
            transfer->AttachRowRenderer(dynamic_cast<CTransferRowRenderer*>(row.get()));
            break;
        }
        // The header line as the header mode has it on screen: every one,
        // none, or those that do not repeat the row above.
        switch (m_settings.m_nHeaderMode) {
        case headerrows::kShowAllHeaders:
        case headerrows::kHideAllHeaders:
            row->SetRowExpanded(m_settings.m_nHeaderMode == headerrows::kShowAllHeaders);
            break;
        default:
            if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane))
                trace->MarkRepeatedHeaderOfRow(row.get());
            break;
        }
        // The rows' own print path: the item's rows placed and painted as
        // one range, cells without fills, no selection or compact-mode
        // marks. The screen layout first builds the sub-rows that the range
        // counts.
        row->Layout(x, y);
        const int rows = row->GetRowCount();
        row->LayoutRows(x, y, 0, rows);
        const CRect rect = row->GetRect();
        height = std::max(0, static_cast<int>(rect.bottom - y));
        right = rect.right;
        if (draw && m_pDC) {
            if (mask == 1)
                static_cast<CPacketRowRenderer*>(row.get())->DrawRowForPrint(*m_pDC, FALSE);
            else
                row->PaintRows(*m_pDC, 0, rows);
        }
        if (transfer)
            transfer->AttachRowRenderer(transferRow);
        if (transaction)
            transaction->SetRowRenderer(transactionRow);
        if (split)
            split->SetRowRenderer(splitRow);
    }

    bool NextItem(const CTracePosition& pos, CTracePosition& next) override
    {
        if (!m_selected.empty()) {
            const auto after = std::upper_bound(m_selected.begin(), m_selected.end(), pos,
                                                [](const CTracePosition& a, const CTracePosition& b) { return a < b; });
            for (auto it = after; it != m_selected.end(); ++it)
                if (!m_pane.IsPositionHidden(*it, 2, TRUE)) {
                    next = *it;
                    return true;
                }
            return false;
        }
        return NextShownItem(pos, next);
    }

    // The shown item after pos, in the non-control transfers view while
    // the pane shows it; false at the end of the trace.
    bool NextShownItem(const CTracePosition& pos, CTracePosition& next)
    {
        if (CTraceEngine* engine = nonControlView())
            engine->NextVisibleZuvTransfer(next, pos.GetPage(), pos.GetIndex());
        else
            next = m_pane.GetNextVisiblePosition(pos);
        return !next.IsNull() && !next.IsSameItem(pos);
    }

private:
    // The engine while the pane shows its non-control transfers view:
    // positions of the transfer level are then the view's.
    CTraceEngine* nonControlView() const
    {
        auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane);
        CTraceEngine* engine = trace ? trace->GetTraceEngine() : nullptr;
        return engine && engine->IsZuvViewActive() ? engine : nullptr;
    }

    CUSBTransfer* transferAt(const CTracePosition& pos)
    {
        CTraceEngine* engine = nonControlView();
        if (!engine)
            return m_pane.GetTransfer(pos.GetPage(), pos.GetIndex(), 2);
        // From the item words the view's items are made per screen: an item
        // on screen is printed as shown (decoded, its tables open or shut
        // by the user), another is made for the print. Either is decoded as
        // the screen decodes it.
        CUSBTransfer* transfer = engine->GetZuvBuilder().IsIndexMode()
                                     ? engine->GetZuvShownItem(pos.GetPage(), pos.GetIndex())
                                     : engine->GetZuvTransfer(pos.GetPage(), pos.GetIndex(),
                                                              tracecursors::HoldBitsOfLoadMode(2));
        if (transfer)
            if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane))
                trace->DecodeShownTransfer(transfer, pos);
        return transfer;
    }

    CViewerPane& m_pane;
    CDisplaySettings& m_settings;
    const std::vector<CTracePosition>& m_selected;
    wxDC* m_pDC = nullptr;
};

CTracePrintout::CTracePrintout(CViewerPane* pane, const SPrintRange& range, bool fitToPage, const wxString& title)
    : wxPrintout(title), m_pPane(pane), m_range(range), m_bFitToPage(fitToPage)
{
    if (pane && pane->GetDisplaySettings())
        m_settings.Copy(*pane->GetDisplaySettings());
    if (pane && pane->GetDisplaySettings())
        m_settings.m_nVisibleLevels = pane->GetDisplaySettings()->m_nVisibleLevels;
}

CTracePrintout::~CTracePrintout() = default;

bool CTracePrintout::beginRange()
{
    CViewerPane* pane = m_pPane.get();
    if (!pane)
        return false;
    m_selected.clear();
    m_start = m_range.start;
    m_end = m_range.end;
    if (m_range.selection) {
        CViewerTransfers* window = pane->GetRowWindow();
        if (!window)
            return false;
        const int mask = static_cast<int>(m_settings.m_nVisibleLevels);
        for (const SRowKey& key : window->GetSelection()) {
            CTracePosition pos;
            pos.Reset();
            pos.Set(key.page, key.index, static_cast<DWORD>(mask));
            m_selected.push_back(pos);
        }
        std::sort(m_selected.begin(), m_selected.end(),
                  [](const CTracePosition& a, const CTracePosition& b) { return a < b; });
        if (m_selected.empty())
            return false;
        m_end = m_selected.back();
        const auto first = std::find_if(m_selected.begin(), m_selected.end(),
                                         [&](const CTracePosition& p) { return !pane->IsPositionHidden(p, 2, TRUE); });
        if (first == m_selected.end())
            return false;
        m_start = *first;
    } else {
        if (m_end < m_start)
            std::swap(m_start, m_end);
        if (m_start.IsNull())
            return false;
        // A first item that the filter hides gives way to the next one.
        if (pane->IsPositionHidden(m_start, 2, TRUE)) {
            CTracePosition next;
            if (!m_items->NextShownItem(m_start, next))
                return false;
            m_start = next;
        }
    }
    return !(m_start > m_end);
}

void CTracePrintout::prepareDC(wxDC& dc, int& width, int& height, bool measure)
{
    int printerX = 0;
    int printerY = 0;
    int screenX = 0;
    int screenY = 0;
    GetPPIPrinter(&printerX, &printerY);
    GetPPIScreen(&screenX, &screenY);
    const double scaleX = PrintScale(printerX, screenX, m_bFitToPage);
    const double scaleY = PrintScale(printerY, screenY, m_bFitToPage);
    // The page in logical units, from the printer's page; a preview draws
    // the page smaller than the printer would, at the same share.
    int pageW = 0;
    int pageH = 0;
    GetPageSizePixels(&pageW, &pageH);
    int dcW = 0;
    int dcH = 0;
    dc.GetSize(&dcW, &dcH);
    if (pageW <= 0 || pageH <= 0) {
        pageW = dcW;
        pageH = dcH;
    }
    width = static_cast<int>(pageW / scaleX);
    height = static_cast<int>(pageH / scaleY);
    const double shrinkX = pageW > 0 && dcW > 1 ? static_cast<double>(dcW) / pageW : 1.0;
    const double shrinkY = pageH > 0 && dcH > 1 ? static_cast<double>(dcH) / pageH : 1.0;
    dc.SetUserScale(scaleX * shrinkX, scaleY * shrinkY);
    dc.SetDeviceOrigin(0, 0);

    // The character size and row height of the printed rows: measured with
    // the viewer font, once a job, so that every page is drawn as it was
    // laid out.
    dc.SetFont(m_settings.GetFont());
    if (!measure)
        return;
    wxCoord cx = 0;
    wxCoord cy = 0;
    dc.GetTextExtent("D", &cx, &cy);
    m_settings.SetCharSize(cx, cy);
    m_settings.m_nRowHeight = 2 * std::max(static_cast<int>(cy) + 2, 21);
}

void CTracePrintout::OnPreparePrinting()
{
    m_nPageCount = 0;
    CViewerPane* pane = m_pPane.get();
    if (!pane)
        return;
    if (!m_items)
        m_items = std::make_unique<CItems>(*pane, m_settings, m_selected);
    if (!beginRange())
        return;
    // A preview prepares before it has a page to draw on: the layout is
    // measured on a small picture at the printer's scale.
    wxBitmap scratch(8, 8);
    wxMemoryDC measuring(scratch);
    wxDC* dc = GetDC() ? GetDC() : &measuring;
    int width = 0;
    int height = 0;
    prepareDC(*dc, width, height, true);
    m_pages.SetPageSize(width, height);
    m_pages.Begin(m_start, m_end);
    // Every page is laid out once here, so that the print dialog and the
    // preview know the page count; the starts are kept for drawing.
    m_items->SetDC(nullptr);
    m_nPageCount = m_pages.CountPages(*m_items);
    keepSystemPageRanges();
}

#ifdef __WXGTK__
namespace {

// The document's pages, as GTK counts them from 0.
gboolean givePageCount(GtkPrintOperation* job, GtkPrintContext*, gpointer pages)
{
    gtk_print_operation_set_n_pages(job, GPOINTER_TO_INT(pages));
    return TRUE;
}

} // namespace
#endif

void CTracePrintout::keepSystemPageRanges()
{
#ifdef __WXGTK__
    // The toolkit's GTK printer tells GTK that the document has as many
    // pages as the chosen ranges hold, and GTK drops the range pages past
    // that count: "3-5" printed page 3 alone, "5-6" nothing. GTK asks for
    // the page count once more before it walks the ranges (its paginate
    // step); the answer is the document's own count.
    auto* native = wxDynamicCast(m_systemPrintData.GetNativeData(), wxGtkPrintNativeData);
    GtkPrintOperation* job = native ? native->GetPrintJob() : nullptr;
    if (job && m_nPageCount > 0)
        g_signal_connect(job, "paginate", G_CALLBACK(givePageCount), GINT_TO_POINTER(m_nPageCount));
#endif
}

bool CTracePrintout::OnBeginDocument(int startPage, int endPage)
{
    m_nFirstPage = startPage;
    return wxPrintout::OnBeginDocument(startPage, endPage);
}

bool CTracePrintout::HasPage(int page)
{
    return page >= 1 && page <= m_nPageCount;
}

void CTracePrintout::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo)
{
    *minPage = m_nPageCount > 0 ? 1 : 0;
    *maxPage = m_nPageCount;
    *selPageFrom = *minPage;
    *selPageTo = m_nPageCount;
}

bool CTracePrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !m_items || !HasPage(page))
        return false;
    int width = 0;
    int height = 0;
    prepareDC(*dc, width, height, false);
    if (width != m_pages.GetPageWidth())
        return false;
    m_items->SetDC(dc);
    dc->SetFont(m_settings.GetFont());
    const bool printed = m_pages.PrintPage(page, *m_items);
    m_items->SetDC(nullptr);
    drawBands(*dc, width, height, page - m_nFirstPage + 1);
    return printed;
}

void CTracePrintout::drawBands(wxDC& dc, int width, int height, int pageNumber)
{
    const int l = 0;
    const int t = 0;
    const int r = width;
    const int b = height;
    const wxFont font(
        wxFontInfo(wxSize(0, SPrintLayout::kBandTextHeight)).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
    dc.SetFont(font);
    dc.SetTextBackground(*wxWHITE);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBrush(*wxWHITE_BRUSH);
    // The bands are cleared of the rows that ran into them.
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawRectangle(l - 20, t - 20, r - l + 40, SPrintLayout::kBandClear - (t - 20));
    dc.DrawRectangle(l - 20, b - SPrintLayout::kBandClear, r - l + 40, SPrintLayout::kBandClear + 20);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(l, t, r - l, SPrintLayout::kHeaderBandBottom - t);
    dc.DrawRectangle(l, b - SPrintLayout::kFooterBandHeight, r - l, SPrintLayout::kFooterBandHeight);
    const CString date = CTime::GetCurrentTime().Format(SPrintBands::kDateFormat);
    auto measure = [&](const CString& text) {
        wxCoord w = 0;
        wxCoord h = 0;
        dc.GetTextExtent(platform::wx::ToWx(text.c_str()), &w, &h);
        return static_cast<int>(w);
    };
    for (const SBandText& text : LayOutBands(l, t, r, b, pageNumber, date, measure))
        dc.DrawText(platform::wx::ToWx(text.text.c_str()), text.x, text.y);
}

void CTracePrintout::OnEndPrinting()
{
    // The printed rows were measured in a copy of the pane's settings and
    // every item got its screen row back: the pane needs no refresh.
}

} // namespace viewer
