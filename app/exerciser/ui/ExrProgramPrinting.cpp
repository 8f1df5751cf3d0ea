/*
 * Prints a program's transfers as rows on numbered pages, each framed by a header band and a page
 * number. Preparation has to run first: it lays out the visible transfers with temporary
 * renderers, keeps their row counts and derives the page layout from the totals. Drawing a page
 * then uses those counts and that layout to find its transfers and place their rows. Both steps
 * set up the device context through the same helper, so measured and drawn sizes share one unit.
 * The display settings are the printout's own copy, adjusted for printing while the pane keeps its
 * own.
 */
#include "app/exerciser/ui/ExrProgramPrinting.h"

#include "app/capture/TransferList.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "app/render/TransferRowRenderer.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <ctime>

#include <wx/dc.h>
#include <wx/font.h>

CExrProgramPrintout::CExrProgramPrintout(CExrProgramPane* pane, const wxString& title)
    : wxPrintout(title), m_pPane(pane)
{
    if (pane && pane->GetDisplaySettings())
        m_settings.Copy(*pane->GetDisplaySettings());
    m_settings.SetViewerKind(101);
    m_settings.SetTraceMode(FALSE);
    m_settings.m_nVisibleLevels = 15;
}

CExrProgramPrintout::~CExrProgramPrintout() = default;

// Builds a fresh renderer for one transfer, wired to the pane's tables but to the printout's
// settings. The pane must not be null here; both callers check it first. The caller owns the
// result.
std::unique_ptr<CTraceRowRenderer> CExrProgramPrintout::rowFor(CUSBTransfer* transfer, int index)
{
    CExrProgramPane* pane = m_pPane.get();
    auto row = std::make_unique<CTransferRowRenderer>();
    if (CExrProgramWnd* canvas = pane->GetCanvas()) {
        row->SetViewWnd(canvas->GetRowLink());
        row->SetOwnerWnd(canvas->GetRowLink());
        row->m_pProgramBuilder = &canvas->GetBuilder();
    }
    row->SetDisplaySettings(&m_settings);
    row->SetPidFieldTable(&pane->GetPidFieldTable());
    row->SetEndpointTable(pane->GetEndpointTable());
    if (pane->GetProgramRecord())
        row->SetDataBlockList(pane->GetProgramRecord()->GetDataBlocks());
    row->SetRecordIndex(index);
    row->SetPage(0);
    row->SetTransfer(transfer);
    return row;
}

// Returns the page size in logical units and scales the context to match. With a ratio of 6, a
// page 4800 printer pixels wide becomes 800 units.
void CExrProgramPrintout::prepareDC(wxDC& dc, int& width, int& height)
{
    int printerX = 0, printerY = 0, screenX = 0, screenY = 0;
    GetPPIPrinter(&printerX, &printerY);
    GetPPIScreen(&screenX, &screenY);
    const int ratioX = exrprint::DpiRatio(printerX, screenX);
    const int ratioY = exrprint::DpiRatio(printerY, screenY);
    int mmW = 0, mmH = 0;
    GetPageSizeMM(&mmW, &mmH);
    int pageW = exrprint::PageSidePixels(mmW, printerX);
    int pageH = exrprint::PageSidePixels(mmH, printerY);
    int dcW = 0, dcH = 0;
    dc.GetSize(&dcW, &dcH);
    // Without a usable page size in millimetres, the context's own size stands in for both sides.
    if (pageW <= 0 || pageH <= 0) {
        pageW = dcW;
        pageH = dcH;
    }
    width = pageW / ratioX;
    height = pageH / ratioY;
    // A preview draws the page smaller than the printer would.
    int pixW = 0, pixH = 0;
    GetPageSizePixels(&pixW, &pixH);
    // For a 4800 pixel page previewed on a 1200 pixel context this is 0.25; with a ratio of 6 the
    // scale is 1.5, so 800 units fill exactly 1200 pixels.
    const double shrinkX = pixW > 0 && dcW > 1 ? static_cast<double>(dcW) / pixW : 1.0;
    const double shrinkY = pixH > 0 && dcH > 1 ? static_cast<double>(dcH) / pixH : 1.0;
    dc.SetUserScale(ratioX * shrinkX, ratioY * shrinkY);
    dc.SetDeviceOrigin(0, 0);
    // Needed for every page, since drawFrame leaves a different font selected.
    dc.SetFont(m_settings.GetFont());
}

void CExrProgramPrintout::OnPreparePrinting()
{
    // Results of an earlier preparation are dropped first, so an early return leaves no stale
    // counts behind.
    m_layout = exrprint::SLayout();
    m_rowCounts.clear();
    CExrProgramPane* pane = m_pPane.get();
    wxDC* dc = GetDC();
    CTransferList* list = pane ? pane->GetProgramList() : nullptr;
    if (!dc || !list)
        return;
    int width = 0, height = 0;
    prepareDC(*dc, width, height);
    // The rows' character size and height, measured on the printer (on
    // the copy of the settings only).
    wxCoord cx = 0, cy = 0;
    dc->GetTextExtent("D", &cx, &cy);
    m_settings.SetCharSize(cx, cy);
    // The inner height is at least 21: a text height of 16 gives 42, one of 30 gives 64.
    m_settings.m_nRowHeight = 2 * std::max(static_cast<int>(cy) + 2, 21);
    int total = 0;
    int widest = 0;
    for (int t = 0; t < list->GetCount(); ++t) {
        CUSBTransfer* transfer = list->GetAt(t);
        if (!transfer || transfer->IsHidden()) {
            // A zero keeps the counts aligned with the list's indexes; OnPrintPage skips such
            // entries.
            m_rowCounts.push_back(0);
            continue;
        }
        // The transfer's current renderer is remembered and put back before the temporary one is
        // destroyed at the end of the pass; otherwise the transfer would be left pointing at a
        // deleted object.
        ITransferRows* shown = transfer->GetRowRenderer();
        std::unique_ptr<CTraceRowRenderer> row = rowFor(transfer, t);
        transfer->AttachRowRenderer(dynamic_cast<CTransferRowRenderer*>(row.get()));
        row->Layout(0, 0);
        const int rows = std::max(1, row->GetRowCount());
        row->LayoutRows(0, 0, 0, rows);
        // The furthest right edge of any transfer goes into the page count, as wide rows continue
        // on further page columns.
        widest = std::max(widest, static_cast<int>(row->GetRect().right));
        transfer->AttachRowRenderer(shown);
        m_rowCounts.push_back(rows);
        total += rows;
    }
    m_nPageWidth = width;
    m_layout = exrprint::CountPages(width, height, m_settings.m_nRowHeight + exrprint::kRowGap, total, widest);
}

bool CExrProgramPrintout::OnBeginDocument(int startPage, int endPage)
{
    // A preview begins its document at page 0 (its print data name no
    // range): its pages count from the first all the same.
    m_nFirstPage = std::max(startPage, 1);
    return wxPrintout::OnBeginDocument(startPage, endPage);
}

bool CExrProgramPrintout::HasPage(int page)
{
    return page >= 1 && page <= m_layout.PageCount();
}

void CExrProgramPrintout::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo)
{
    const int n = m_layout.PageCount();
    *minPage = n > 0 ? 1 : 0;
    *maxPage = n;
    *selPageFrom = n > 0 ? 1 : 0;
    *selPageTo = n;
}

bool CExrProgramPrintout::OnPrintPage(int page)
{
    CExrProgramPane* pane = m_pPane.get();
    wxDC* dc = GetDC();
    CTransferList* list = pane ? pane->GetProgramList() : nullptr;
    if (!dc || !list || !HasPage(page))
        return false;
    int width = 0, height = 0;
    prepareDC(*dc, width, height);
    const exrprint::SBand band = exrprint::BandOfPage(page, m_layout);
    const exrprint::SItems items = exrprint::ItemsOfBand(m_rowCounts, band.firstRow, band.lastRow);
    const int pitch = m_settings.m_nRowHeight + exrprint::kRowGap;
    // Each further column moves the rows one page width left: with a width of 800, column 1 draws
    // from x = -800.
    const int shift = band.column * width;
    int drawn = 0;
    for (int t = items.first; t >= 0 && t <= items.last && t < list->GetCount(); ++t) {
        CUSBTransfer* transfer = list->GetAt(t);
        // A transfer added since the rows were counted has no entry and is treated as having no
        // rows.
        const int rows = t < static_cast<int>(m_rowCounts.size()) ? m_rowCounts[static_cast<size_t>(t)] : 0;
        if (!transfer || rows == 0)
            continue;
        ITransferRows* shown = transfer->GetRowRenderer();
        std::unique_ptr<CTraceRowRenderer> row = rowFor(transfer, t);
        transfer->AttachRowRenderer(dynamic_cast<CTransferRowRenderer*>(row.get()));
        // The offset is the number of rows of the first transfer that precede this page. With an
        // offset of 2 the transfer starts two pitches above the first row's place, so its third
        // row lands there.
        const int y = pitch * (drawn - items.offset) + exrprint::kFirstRowTop;
        row->Layout(-shift, y);
        row->LayoutRows(-shift, y, 0, rows);
        row->PaintRows(*dc, 0, rows);
        transfer->AttachRowRenderer(shown);
        drawn += rows;
    }
    // Has to come after the rows: its white rectangles cover the parts of transfers that spill
    // above or below the page's own rows.
    drawFrame(*dc, width, height, page);
    return true;
}

void CExrProgramPrintout::drawFrame(wxDC& dc, int width, int height, int page)
{
    const int pitch = m_settings.m_nRowHeight + exrprint::kRowGap;
    const wxFont font(wxFontInfo(wxSize(0, 18)).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
    dc.SetFont(font);
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetTextBackground(*wxWHITE);
    dc.SetTextForeground(*wxBLACK);
    // The header band, and what ran below the page's last whole row.
    dc.DrawRectangle(0, exrprint::kHeaderTop, width + 5, exrprint::kFirstRowTop - exrprint::kHeaderTop);
    const int bottomOfRows = pitch * m_layout.rowsPerPage + exrprint::kFirstRowTop;
    // Reaches 20 units past the right and bottom edges, so nothing of a cut row shows at the
    // margin.
    dc.DrawRectangle(0, bottomOfRows, width + 20, height + 20 - bottomOfRows);
    char date[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, exrprint::kDateFormat, &local);
    wxCoord w = 0, h = 0;
    dc.DrawText(exrprint::kMaker, 0, 0);
    dc.GetTextExtent(exrprint::kProduct, &w, &h);
    // Centred on the page: a text 200 wide on a width of 800 starts at 300.
    dc.DrawText(exrprint::kProduct, width / 2 - w / 2, 0);
    dc.GetTextExtent(date, &w, &h);
    dc.DrawText(date, width - w, 0);
    const wxString number = platform::wx::ToWx(exrprint::PageNumberText(page, m_nFirstPage));
    dc.GetTextExtent(number, &w, &h);
    dc.DrawText(number, width - w, height - h);
}
