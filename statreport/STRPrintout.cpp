/*
 * Prints the report as one tall table cut into printer pages. The constructor takes the texts and
 * their extent from the report, OnPreparePrinting turns that extent into pages across and down,
 * and OnPrintPage draws the table shifted so that the wanted part falls on the paper. Preparation
 * has to come before any page is asked for, since the page counts and character size are set
 * there. The header and footer go over the table last.
 */
#include "statreport/STRPrintout.h"

#include "platform/MessageBox.h"

#include <algorithm>
#include <numeric>

#include <wx/dc.h>

CSTRPrintout::CSTRPrintout(CSTRReportItems& report, const std::tm& date)
    : wxPrintout("Statistical Report")
    , m_date(date)
    , m_output(strout::SelectOutput(report))
    , m_extent(strout::MeasureForPrint(report))
    , m_product(report.m_strProductName.IsEmpty() ? strout::kDefaultProduct
                                                  : static_cast<const char*>(report.m_strProductName))
{
}

wxFont CSTRPrintout::PrintFont()
{
    return wxFont(wxFontInfo(wxSize(0, 18)).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
}

void CSTRPrintout::prepareDC(wxDC& dc)
{
    // One logical unit is one pixel of the screen, on paper as in the
    // preview.
    MapScreenSizeToPage();
    dc.SetFont(PrintFont());
}

void CSTRPrintout::OnPreparePrinting()
{
    // Reset first, so a preparation that fails below does not keep the page count of an earlier
    // one.
    m_pages = {};
    m_noPrinter = false;
    int ppiX = 0;
    int ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    int screenX = 0;
    int screenY = 0;
    GetPPIScreen(&screenX, &screenY);
    int widthMM = 0;
    int heightMM = 0;
    GetPageSizeMM(&widthMM, &heightMM);
    wxDC* dc = GetDC();
    if (!dc || ppiX <= 0 || ppiY <= 0 || screenX <= 0 || screenY <= 0 || widthMM <= 0 || heightMM <= 0) {
        m_noPrinter = true;
        AfxMessageBox(strout::kNoPrinterMessage, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The mapping and the font have to be in place before measuring, because the text extent
    // depends on both.
    prepareDC(*dc);
    const wxSize x = dc->GetTextExtent("X");
    m_charW = x.x;
    m_charH = x.y;
    // The page in screen pixels: millimetres at the screen's resolution.
    const int pageWidth = static_cast<int>(widthMM * screenX / 25.4);
    // A height of 297 mm on a 96 ppi screen gives 297 * 96 / 25.4, cut down to 1122 pixels.
    const int pageHeight = static_cast<int>(heightMM * screenY / 25.4);
    m_pages = strout::CalculatePages(m_extent, pageWidth, pageHeight, m_charW, m_charH);
}

void CSTRPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    const int count = m_pages.Count();
    *minPage = count > 0 ? 1 : 0;
    *maxPage = count;
    *pageFrom = *minPage;
    *pageTo = count;
}

bool CSTRPrintout::HasPage(int page)
{
    return page >= 1 && page <= m_pages.Count();
}

bool CSTRPrintout::OnBeginDocument(int startPage, int endPage)
{
    // The footer counts from the first page printed.
    m_firstPage = std::max(startPage, 1);
    return wxPrintout::OnBeginDocument(startPage, endPage);
}

bool CSTRPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page))
        return false;
    prepareDC(*dc);
    const wxRect area = GetLogicalPageRect();
    drawTable(*dc, page, area);
    writeHeaderAndFooter(*dc, page, area);
    return true;
}

void CSTRPrintout::drawTable(wxDC& dc, int page, const wxRect& area)
{
    // Pages run across first, then down: with 2 across, page 3 gives across 0 and down 1, the left
    // part of the second strip.
    const int across = (page - 1) % m_pages.across;
    const int down = (page - 1) / m_pages.across;
    const int x0 = area.x + 10 - across * area.width;
    // Each strip moves the table up by 63 less than the page height, which leaves room for the
    // header and footer bands. With area.y 0 and a height of 1000, the second strip starts at 21 -
    // 937 = -916.
    int y = area.y + 21 - down * (area.height - 63);
    const int rowHeight = m_charH + 6;
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const auto drawRow = [&](const strout::SOutputPage& out, const auto& textOf) {
        int left = x0;
        for (size_t i = 0; i < out.columns.size(); ++i) {
            const int width = m_charW * out.charWidths[i];
            // Rows wholly off this printed page are skipped.
            if (y + rowHeight >= area.y && y <= area.GetBottom() && left + width >= area.x && left <= area.GetRight()) {
                dc.DrawRectangle(left, y, width, rowHeight);
                const wxRect inside(left + 3, y + 3, std::max(width - 6, 0), std::max(rowHeight - 6, 0));
                // The clip ends with this block, so long text is cut at its cell and the next
                // cell's frame is drawn whole.
                wxDCClipper clip(dc, inside);
                dc.DrawText(textOf(i), inside.x, inside.y);
            }
            left += width;
        }
        // Skipped rows still move y on; otherwise the rows after them would land too high.
        y += rowHeight;
    };
    for (const strout::SOutputPage& out : m_output) {
        // Each report page takes an empty row, a title row and a heading row before its data, so 5
        // data rows fill 8 row heights.
        y += rowHeight;
        dc.DrawText(wxString::FromUTF8(out.header + ":"), x0, y + 3);
        y += rowHeight;
        drawRow(out, [&](size_t i) { return wxString::From8BitData(out.headers[i].c_str()); });
        for (const auto& row : out.rows)
            drawRow(out, [&](size_t i) { return wxString::From8BitData(row[i].text.c_str()); });
    }
}

void CSTRPrintout::writeHeaderAndFooter(wxDC& dc, int page, const wxRect& area)
{
    const int L = area.x;
    const int T = area.y;
    const int R = area.GetRight() + 1;
    const int B = area.GetBottom() + 1;
    const int charH = m_charH;
    const auto corners = [](int left, int top, int right, int bottom) {
        // right and bottom lie just outside the rectangle, while wxRect counts its second point as
        // inside, hence the - 1.
        return wxRect(wxPoint(left, top), wxPoint(right - 1, bottom - 1));
    };
    // The bands are cleared with white rectangles: a background set on a
    // printer's DC fills the whole page under the table, and it prints
    // black.
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(wxPen(*wxWHITE, 1));
    dc.DrawRectangle(corners(L - 20, T - 20, R + 20, charH + 6));
    dc.DrawRectangle(corners(L - 20, B - charH - 6, R + 20, B + 20));
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.DrawRectangle(corners(L, T, R, charH + 4));
    dc.DrawRectangle(corners(L, B - charH - 4, R, B));
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(strout::kPrintMaker, 3, 1);
    const wxString product = wxString::From8BitData(m_product.c_str());
    dc.DrawText(product, (R - L) / 2 - dc.GetTextExtent(product).x / 2, 1);
    const wxString date = strout::PrintDate(m_date);
    dc.DrawText(date, R - dc.GetTextExtent(date).x - L - 3, 1);
    const wxString footer = strout::PageFooter(page, m_firstPage);
    dc.DrawText(footer, R - dc.GetTextExtent(footer).x - 3, B - charH - 3);
}
