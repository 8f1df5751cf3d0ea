// The page layout of a printed trace: which items go on which page, where
// each row stands, the horizontal slices of rows wider than a page, the
// header and footer bands and the scale of a printed screen pixel. Nothing
// here needs a printer or a display: the rows are measured (and drawn)
// through IPrintItems, which the printout implements over the row renderers.
//
// A page is laid out from its start (an item, how much of that item's
// height earlier pages already printed, and which horizontal slice): rows
// stand from y = 28 down, 5 units apart, until y reaches the printable
// height (the page height less 56) or the range ends. The start of every
// page is recorded once known, so that any page can be drawn again in any
// order (print preview); pages beyond the last recorded one are laid out on
// demand.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"

#include <functional>
#include <optional>
#include <vector>

namespace viewer {

// Page layout in logical units.
struct SPrintLayout
{
    static constexpr int kHeaderBandBottom = 26;  // the header frame spans 0 to 26
    static constexpr int kBandClear = 28;         // rows are cleared above 28 and in the last 28 units
    static constexpr int kFirstRowY = 28;
    static constexpr int kItemGap = 5;
    static constexpr int kFooterBandHeight = 26;
    static constexpr int kPrintableMargin = 56;   // page height less this: where rows stop
    static constexpr int kBandTextHeight = 18;
    static constexpr int kBandTextTop = 3;
};

// Where a page begins.
struct SPrintPageStart
{
    CTracePosition start;
    // How much of the first item's height earlier pages printed.
    int verticalOffset = 0;
    // 0: the left part of the rows; n: the n-th slice to the right.
    int horizontalPage = 0;
};

// The items of the print range, measured (and drawn) one at a time as they
// print.
class IPrintItems
{
public:
    virtual ~IPrintItems() = default;
    // A page begins: the repeated-header judgement starts again, so the
    // first row of every page shows its header.
    virtual void BeginPage() {}
    // Lays the item out with its top left corner at (x, y), draws it when
    // draw is set, and gives its height and the x of its right end (in page
    // coordinates, x included).
    virtual void PlaceItem(const CTracePosition& pos, int x, int y, bool draw, int& height, int& right) = 0;
    // The next item to print after pos; false when pos is the last one of
    // the trace (or of the selection).
    virtual bool NextItem(const CTracePosition& pos, CTracePosition& next) = 0;
};

// What one page held.
struct SPrintPageResult
{
    int itemCount = 0;
    // The start of the page after it; empty when this is the last page.
    std::optional<SPrintPageStart> next;
};

// The pages of one print job.
class CPrintPaginator
{
public:
    // A new job over the range: every recorded page start is dropped.
    void Begin(const CTracePosition& start, const CTracePosition& end);
    // The drawing rectangle of a page in logical units.
    void SetPageSize(int width, int height);
    int GetPageWidth() const { return m_nWidth; }
    int GetPrintableHeight() const { return m_nHeight - SPrintLayout::kPrintableMargin; }

    // Lays out (and, with draw, draws) the page that begins at start.
    SPrintPageResult LayOutPage(const SPrintPageStart& start, IPrintItems& items, bool draw) const;

    // Page n's start (1 for the first), laying out the pages before it that
    // were not laid out yet; empty when the job has fewer pages.
    std::optional<SPrintPageStart> FindPageStart(int n, IPrintItems& items);
    bool HasPage(int n, IPrintItems& items) { return FindPageStart(n, items).has_value(); }
    // Lays out and draws page n, recording the start of the page after it;
    // false when there is no page n.
    bool PrintPage(int n, IPrintItems& items);
    // The number of pages, laying out every page not laid out yet.
    int CountPages(IPrintItems& items);

    // Drops the recorded page starts.
    void ClearPageStarts();
    int GetRecordedPageCount() const { return static_cast<int>(m_starts.size()); }

private:
    // Records what a layout of page n said about page n + 1.
    void record(int n, const SPrintPageResult& result);

    CTracePosition m_start;
    CTracePosition m_end;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // m_starts[i]: the start of page i + 1.
    std::vector<SPrintPageStart> m_starts;
    // The number of pages once the last one has been laid out; 0 before.
    int m_nLastPage = 0;
};

// The text of the header and footer bands, and where each stands.
struct SBandText
{
    CString text;
    int x = 0;
    int y = 0;
};

struct SPrintBands
{
    static constexpr const char* kMaker = "Tarvenel";
    static constexpr const char* kProduct = "Ostrelva Software";
    static constexpr const char* kDateFormat = "%b %d, %Y";
    static constexpr const char* kPageFormat = "Page %d";
};

// The four band texts of a page with the drawing rectangle (l, t, r, b):
// maker, product and date in the header, the page number in the footer.
// pageNumber counts from the first page of the printed range (1); width
// measures a text in the band font.
std::vector<SBandText> LayOutBands(int l, int t, int r, int b, int pageNumber, const CString& date,
                                   const std::function<int(const CString&)>& width);

// Logical units per printer pixel: with fit-to-page a screen pixel prints
// at half its size (printer inch / (2 x screen inch)); without it a screen
// pixel prints as a whole number of printer pixels (printer inch / screen
// inch, truncated, at least 1).
double PrintScale(int printerPpi, int screenPpi, bool fitToPage);

} // namespace viewer
