// How a printed program is laid out: rows of the program in bands of whole
// rows down the pages and, when wider than a page, in column bands across
// further pages (across first), in screen-sized units. A header band at the
// top of each page holds the maker, the product and the date, and the page
// number stands in the lower right corner.
#pragma once

#include "platform/CString.h"

#include <vector>

namespace exrprint {

// Logical units (screen pixels once the DC is scaled).
inline constexpr int kFirstRowTop = 23;
inline constexpr int kHeaderTop = -5;
inline constexpr int kKeptFree = 46;
inline constexpr int kRowGap = 5;
inline constexpr const char* kMaker = "Tarvenel";
inline constexpr const char* kProduct = "Ostrelva Software";
inline constexpr const char* kDateFormat = "%b %d, %Y";
inline constexpr const char* kPageFormat = "Page %d";

// Printer pixels per screen pixel: the ratio of the two resolutions,
// truncated to a whole number (at least 1).
int DpiRatio(int printerDpi, int screenDpi);
// A page side in printer pixels from millimetres.
int PageSidePixels(int millimetres, int printerDpi);

struct SLayout
{
    int rowsPerPage = 0;
    int pagesAcross = 0;
    int pagesDown = 0;
    int PageCount() const { return pagesAcross * pagesDown; }
};

// The layout of totalRows rows of a pitch, the widest widestRow wide, on
// pages of a size (all in logical units). No rows: no pages.
SLayout CountPages(int pageWidth, int pageHeight, int rowPitch, int totalRows, int widestRow);

// Which rows and which column band a page (counted from 1) shows.
struct SBand
{
    int column = 0;
    int firstRow = 0;
    int lastRow = -1;
};
SBand BandOfPage(int page, const SLayout& layout);

// The items a band draws, from their row counts: the item the first row
// falls in with the row's offset inside it, and the item the last row falls
// in (or the last item). first is -1 when the band lies past every row.
struct SItems
{
    int first = -1;
    int offset = 0;
    int last = -1;
};
SItems ItemsOfBand(const std::vector<int>& rowCounts, int firstRow, int lastRow);

// "Page %d" of a page of the range that begins at fromPage.
CString PageNumberText(int page, int fromPage);

} // namespace exrprint
