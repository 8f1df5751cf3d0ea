#include "payloadreport/TallyraPrint.h"

#include "payloadreport/TallyraView.h"

#include <algorithm>

#include <wx/datetime.h>
#include <wx/dc.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <wx/gtk/print.h>
#endif

namespace payloadprint {

SLayout Layout(int pageWidth, int pageHeight, int rowHeight, int dataWidth, int totalRows)
{
    SLayout layout;
    if (pageWidth <= 0 || rowHeight <= 0)
        return layout;
    // A page too low for a row still takes one.
    layout.rowsPerPage = std::max((pageHeight - 100) / rowHeight, 1);
    layout.across = std::max((dataWidth + 20 + pageWidth - 1) / pageWidth, 1);
    layout.down = (std::max(totalRows, 0) + layout.rowsPerPage - 1) / layout.rowsPerPage;
    layout.pages = layout.across * layout.down;
    return layout;
}

SPage PageOf(int n, int across)
{
    across = std::max(across, 1);
    return {n / across, n % across};
}

SStrips PrintStrips(int dataEnd, int pageWidth, int painterLeft)
{
    SStrips strips;
    strips.content = std::max(dataEnd, pageWidth);
    strips.centre = std::max(pageWidth - std::max(painterLeft, 0), 0);
    return strips;
}

std::string PageText(int n)
{
    return "Page " + std::to_string(n);
}

} // namespace payloadprint

CTallyraPrintout::CTallyraPrintout(CTallyraView& view) : wxPrintout(payloadprint::kTitle), m_view(view) {}

void CTallyraPrintout::mapPage(int& width, int& height)
{
    // One logical unit a screen pixel, on any printer.
    MapScreenSizeToPage();
    const wxRect page = GetLogicalPageRect();
    width = page.width;
    height = page.height;
}

void CTallyraPrintout::OnPreparePrinting()
{
    int width = 0, height = 0;
    mapPage(width, height);
    m_layout = m_view.PrintLayout(width, height);
    keepSystemPageRanges();
}

#ifdef __WXGTK__
namespace {

// The report's pages, as GTK counts them.
gboolean tallyraGivePageCount(GtkPrintOperation* job, GtkPrintContext*, gpointer pages)
{
    gtk_print_operation_set_n_pages(job, GPOINTER_TO_INT(pages));
    return TRUE;
}

} // namespace
#endif

void CTallyraPrintout::keepSystemPageRanges()
{
#ifdef __WXGTK__
    // The toolkit's GTK printer tells GTK that the document has as many
    // pages as the chosen ranges hold, and GTK drops the range's pages
    // past that count ("4-6" of six pages printed nothing). GTK asks for
    // the count again before it walks the ranges: the answer is the
    // report's own.
    auto* native = wxDynamicCast(m_systemPrintData.GetNativeData(), wxGtkPrintNativeData);
    GtkPrintOperation* job = native ? native->GetPrintJob() : nullptr;
    if (job && m_layout.pages > 0)
        g_signal_connect(job, "paginate", G_CALLBACK(tallyraGivePageCount), GINT_TO_POINTER(m_layout.pages));
#endif
}

bool CTallyraPrintout::HasPage(int page)
{
    return page >= 1 && page <= m_layout.pages;
}

void CTallyraPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = 1;
    *maxPage = std::max(m_layout.pages, 1);
    *pageFrom = 1;
    *pageTo = std::max(m_layout.pages, 1);
}

bool CTallyraPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page))
        return false;
    int width = 0, height = 0;
    mapPage(width, height);
    m_view.PrintPage(*dc, page - 1, m_layout, width, height);
    return true;
}

void CTallyraPrintout::OnEndPrinting()
{
    m_view.EndPrinting();
}
