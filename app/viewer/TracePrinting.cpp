#include "app/viewer/TracePrinting.h"

#include <algorithm>

namespace viewer {

void CPrintPaginator::Begin(const CTracePosition& start, const CTracePosition& end)
{
    m_start = start;
    m_end = end;
    ClearPageStarts();
}

void CPrintPaginator::SetPageSize(int width, int height)
{
    if (width != m_nWidth || height != m_nHeight)
        ClearPageStarts();
    m_nWidth = width;
    m_nHeight = height;
}

void CPrintPaginator::ClearPageStarts()
{
    m_starts.clear();
    m_nLastPage = 0;
}

SPrintPageResult CPrintPaginator::LayOutPage(const SPrintPageStart& page, IPrintItems& items, bool draw) const
{
    SPrintPageResult result;
    const int printable = GetPrintableHeight();
    // A page too small for one row prints nothing.
    if (printable <= SPrintLayout::kFirstRowY || m_nWidth <= 0)
        return result;

    items.BeginPage();
    const int x = -(m_nWidth * page.horizontalPage);
    int y = SPrintLayout::kFirstRowY - page.verticalOffset;
    int drawn = 0;
    int widest = 0;
    int lastHeight = 0;
    CTracePosition pos = page.start;
    CTracePosition last = pos;
    bool endOfItems = false;
    for (;;) {
        int height = 0;
        int right = 0;
        items.PlaceItem(pos, x, y, draw, height, right);
        ++result.itemCount;
        widest = std::max(widest, right - x);
        drawn += height + SPrintLayout::kItemGap;
        lastHeight = height;
        last = pos;
        y += height + SPrintLayout::kItemGap;
        CTracePosition next;
        if (!items.NextItem(pos, next)) {
            endOfItems = true;
            break;
        }
        pos = next;
        if (y >= printable || pos > m_end)
            break;
    }

    if (widest > m_nWidth * (page.horizontalPage + 1)) {
        // The rows go on to the right: the next page is the next slice of
        // the same rows.
        result.next = SPrintPageStart{page.start, page.verticalOffset, page.horizontalPage + 1};
    } else if (drawn - page.verticalOffset > printable) {
        // The last item was cut by the footer: the next page goes on with
        // it, below what this page showed of it. This holds for the trace's
        // last item too.
        result.next =
            SPrintPageStart{last, page.verticalOffset + lastHeight - drawn + printable + SPrintLayout::kItemGap, 0};
    } else if (!endOfItems && !(pos > m_end)) {
        // The next item starts the next page, even when it is the last
        // item of the trace.
        result.next = SPrintPageStart{pos, 0, 0};
    }
    return result;
}

void CPrintPaginator::record(int n, const SPrintPageResult& result)
{
    if (n != static_cast<int>(m_starts.size()) || m_nLastPage)
        return;
    if (result.next)
        m_starts.push_back(*result.next);
    else
        m_nLastPage = n;
}

std::optional<SPrintPageStart> CPrintPaginator::FindPageStart(int n, IPrintItems& items)
{
    if (n < 1 || m_start.IsNull() || m_start > m_end)
        return std::nullopt;
    if (m_starts.empty())
        m_starts.push_back(SPrintPageStart{m_start, 0, 0});
    while (n > static_cast<int>(m_starts.size())) {
        if (m_nLastPage)
            return std::nullopt;
        const int k = static_cast<int>(m_starts.size());
        record(k, LayOutPage(m_starts.back(), items, false));
    }
    return m_starts[static_cast<size_t>(n - 1)];
}

bool CPrintPaginator::PrintPage(int n, IPrintItems& items)
{
    const std::optional<SPrintPageStart> start = FindPageStart(n, items);
    if (!start)
        return false;
    record(n, LayOutPage(*start, items, true));
    return true;
}

int CPrintPaginator::CountPages(IPrintItems& items)
{
    int n = 1;
    while (FindPageStart(n + 1, items))
        ++n;
    return FindPageStart(1, items) ? n : 0;
}

std::vector<SBandText> LayOutBands(int l, int t, int r, int b, int pageNumber, const CString& date,
                                   const std::function<int(const CString&)>& width)
{
    (void)t;
    std::vector<SBandText> out;
    const int y = SPrintLayout::kBandTextTop;
    out.push_back({SPrintBands::kMaker, 5, y});
    const CString product = SPrintBands::kProduct;
    out.push_back({product, (r - l) / 2 - width(product) / 2, y});
    out.push_back({date, r - width(date) - l - 5, y});
    CString page;
    page.Format(SPrintBands::kPageFormat, pageNumber);
    out.push_back({page, r - width(page) - 5, b - SPrintLayout::kFooterBandHeight + SPrintLayout::kBandTextTop});
    return out;
}

double PrintScale(int printerPpi, int screenPpi, bool fitToPage)
{
    if (printerPpi <= 0 || screenPpi <= 0)
        return 1.0;
    if (fitToPage)
        return static_cast<double>(printerPpi) / (2.0 * screenPpi);
    const int whole = printerPpi / screenPpi;
    // A printer coarser than the screen (a 72-point PDF page) would round
    // to nothing: the exact ratio keeps the rows their screen size.
    if (whole < 1)
        return static_cast<double>(printerPpi) / screenPpi;
    return whole;
}

} // namespace viewer
